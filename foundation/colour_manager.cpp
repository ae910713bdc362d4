/*
 * Keeps one process-wide document palette and adjusts colours to stand out against its page
 * background or a given one. The palette starts with the default scheme; InstallColorManager must
 * run before ColorModeServices can load another into it.
 */
#include "foundation/colour_manager.h"

#include "foundation/drawing_helpers.h"
#include "foundation/format_records.h"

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
    // Loading overwrites the palette in place, so ActivePalette sees the new colours while it
    // points there.
    ColorModeServices().LoadDocumentPalette = [](const TColorScheme& scheme) { TheDocumentPalette.Load(scheme); };
}

TColorPalette* ActivePalette = &TheDocumentPalette;

// Colours adjusted for the page move in steps of 32 per channel.
constexpr int32_t kContrastStep = 32;

COLORREF TColorManager::ContrastColor(COLORREF color) const {
    return EnsureContrast(color, PaletteColor(kPalPageBackground), kContrastStep);
}

COLORREF TColorManager::ContrastColorAgainst(COLORREF color, COLORREF background) const {
    // The automatic background is the page's.
    if (background == COLORREF(kAutoColor)) background = PaletteColor(kPalPageBackground);
    return EnsureContrast(color, background, kContrastStep);
}

TColorManager& ColorManager() {
    static TColorManager manager;
    return manager;
}

}  // namespace vlx
