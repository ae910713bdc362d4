#pragma once
// The manual hyphenation dialog that the manual hyphenation pass asks about
// each word that could be split at a line end.
//
// The dialog itself belongs to the window framework, which installs it as
// ManualHyphenationDialogHook; tests install their own answers. Without a
// hook the dialog counts as cancelled, so the pass changes nothing.

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace vlx {

// Shows the word (caption "Manual Hyphenation: %s" with the language's
// name) with its possible points (each the number of letters before a
// hyphen, ascending), the last point within low..high (the part that fits
// the line) highlighted at first. On OK returns true with chosen set to the
// point the user picked, or 0 for none; false when cancelled.
bool ShowManualHyphenationDialog(std::u16string_view word, int32_t language, const std::vector<int32_t>& points,
                                 int32_t& chosen, int32_t low, int32_t high);

using TManualHyphenationDialog =
        std::function<bool(std::u16string_view word, int32_t language, const std::vector<int32_t>& points,
                           int32_t& chosen, int32_t low, int32_t high)>;
extern TManualHyphenationDialog ManualHyphenationDialogHook;

}  // namespace vlx
