#include "foundation/settings.h"

namespace vlx {

TGeneralOptions GeneralOptions;
TLoadSaveOptions LoadSaveOptions;

bool ShowFullPathsInMenus() { return false; }

}  // namespace vlx
