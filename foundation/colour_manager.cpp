#include "foundation/colour_manager.h"

#include "foundation/canvas.h"

namespace vlx {

namespace {

// Defaults: a word with a non-zero high byte is a literal colour (its low
// 24 bits); else a system colour index (8 window text, 5 window).
constexpr uint32_t kSchemeDefaults[TColorPalette::kCount] = {8,          0xFFF7DFC8, 8,          5,          0xFFB0B0B0,
                                                             0xFFF8F8F8, 0xFFA0A0A0, 0xFFF0F0F0, 0xFFC0C0C0, 5,
                                                             8,          8,          0xFFA0A0A0, 0xFF0000FF, 5};

TColorPalette DocumentPalette;

}  // namespace

TColorPalette::TColorPalette() {
    for (int i = 0; i < kCount; ++i) {
        const uint32_t v = kSchemeDefaults[i];
        Entries[i].Color = (v >> 24) ? (v & 0xFFFFFF) : ColorToRGB(int32_t(0x80000000u | v));
    }
}

TColorPalette* ActivePalette = &DocumentPalette;

}  // namespace vlx
