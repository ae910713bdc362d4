#include "document/backups.h"

namespace vlx {

// For now no copy is made: the caller goes on.
bool MakeBackupCopy(std::u16string_view, int32_t) { return true; }

}  // namespace vlx
