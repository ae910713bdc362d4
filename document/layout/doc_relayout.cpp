// Keeping the laid-out pages current after edits.

#include "document/document.h"

namespace vlx {

bool TDoc::LinesUniform(int32_t /*i*/) const { return false; }

}  // namespace vlx
