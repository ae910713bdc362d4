#include "foundation/colour_manager.h"

namespace vlx {

namespace {

TColorPalette TheDocumentPalette;

}  // namespace

TColorPalette::TColorPalette() { Load(TColorScheme()); }

void TColorPalette::Load(const TColorScheme& scheme) {
    for (int i = kCount - 1; i >= 0; --i) {
        Entries[i].Color = ColorSchemeEntry(scheme, i);
        Entries[i].Brush = nullptr;
    }
}

TColorPalette& DocumentPalette() { return TheDocumentPalette; }

void InstallColorManager() {
    ColorModeServices().LoadDocumentPalette = [](const TColorScheme& scheme) { TheDocumentPalette.Load(scheme); };
}

TColorPalette* ActivePalette = &TheDocumentPalette;

}  // namespace vlx
