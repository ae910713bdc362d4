#include "formats/text/text_conversion_prompt.h"

namespace vlx {

std::function<bool(TTextConversionInfo& info)> TextConversionDialogHook;

// Without a dialog the proposed encoding is taken as if the user had
// confirmed it.
bool ShowTextConversionDialog(TTextConversionInfo& info) {
    if (TextConversionDialogHook) return TextConversionDialogHook(info);
    return info.Encoding >= 0;
}

}  // namespace vlx
