// The manual hyphenation dialog's entry point and its hook.

#include "proofing/manual_hyphenation.h"

namespace vlx {

TManualHyphenationDialog ManualHyphenationDialogHook;

bool ShowManualHyphenationDialog(std::u16string_view word, int32_t language, const std::vector<int32_t>& points,
                                 int32_t& chosen, int32_t low, int32_t high) {
    chosen = 0;
    if (!ManualHyphenationDialogHook) return false;
    return ManualHyphenationDialogHook(word, language, points, chosen, low, high);
}

}  // namespace vlx
