#include "foundation/settings.h"

namespace vlx {

TGeneralOptions GeneralOptions;

}  // namespace vlx
