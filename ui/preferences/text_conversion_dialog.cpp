#include "ui/preferences/text_conversion_dialog.h"

namespace vlx {

// The dialog does not exist yet: the proposed encoding is taken as if the
// user had confirmed it.
bool ShowTextConversionDialog(TTextConversionInfo& info) { return info.Encoding >= 0; }

}  // namespace vlx
