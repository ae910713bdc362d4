#include "foundation/colour_manager.h"

namespace vlx {

namespace {

TColorPalette TheDocumentPalette;

// Making a colour mode current loads the document palette from its scheme.
[[maybe_unused]] const bool kPaletteFollowsColorMode = [] {
    ColorModeServices().LoadDocumentPalette = [](const TColorScheme& scheme) { TheDocumentPalette.Load(scheme); };
    return true;
}();

}  // namespace

TColorPalette::TColorPalette() { Load(TColorScheme()); }

void TColorPalette::Load(const TColorScheme& scheme) {
    for (int i = kCount - 1; i >= 0; --i) {
        Entries[i].Color = ColorSchemeEntry(scheme, i);
        Entries[i].Brush = nullptr;
    }
}

TColorPalette& DocumentPalette() { return TheDocumentPalette; }

TColorPalette* ActivePalette = &TheDocumentPalette;

}  // namespace vlx
