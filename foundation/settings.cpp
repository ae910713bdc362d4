#include "foundation/settings.h"

namespace vlx {

TGeneralOptions GeneralOptions;
TLoadSaveOptions LoadSaveOptions;
TEditOptions EditOptions;

bool ShowFullPathsInMenus() { return false; }

}  // namespace vlx
