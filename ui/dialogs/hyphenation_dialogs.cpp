#include "ui/dialogs/hyphenation_dialogs.h"

namespace vlx {

int32_t HyphenationOptionsDialog(THyphOptions& /*options*/, int32_t /*language*/) { return kHyphDialogCancel; }

bool CustomizeHyphenationDialog(TLangHyphData& /*data*/, std::u16string_view /*initialText*/) { return false; }

}  // namespace vlx
