/*
 * Keeps the drawing colours of documents as palettes of plain RGB values with brushes made on
 * demand. One palette follows the current colour mode and a second, built on first use from a
 * fixed table, serves print preview; ActivePalette points at the one in use. Loading a palette
 * replaces its colours and forgets its brushes, and Reload does so for both palettes before it
 * asks for a relayout. The rest turns colours into display names and adjusts them to contrast with
 * a background.
 */
#include "graphics/colour_manager.h"

#include <algorithm>
#include <iterator>

#include "foundation/format.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "graphics/canvas.h"
#include "graphics/drawing_helpers.h"
#include "graphics/format_records.h"

namespace vlx {

namespace {

TColorPalette TheDocumentPalette;

// The paper colours of print preview (kSchemeUnset: the entry's default).
// Entry 1 carries flags in its high byte; the palette keeps only the colour.
constexpr uint32_t kPreviewScheme[kSchemeEntryCount] = {
        0x000000,   0xFFF1CDA8, 0x000000,   0xFFFFFF,   0xB0B0B0,   0x808080,   0x000000, 0xFFFFFFFF,
        0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0x000000,
};

// Colours adjusted for the page move in steps of 32 per channel.
constexpr int32_t kContrastStep = 32;

}  // namespace

// ColorName searches this table by halving, so rows must stay in ascending order of colour value;
// a row out of place can make itself or others unfindable. Values hold red in the low byte, so
// 0x0045FF is red 255, green 69, blue 0.
const TNamedColor NamedColors[kNamedColorCount] = {
        {0x000000, "Black"},
        {0x000080, "Maroon"},
        {0x00008B, "Dark Red"},
        {0x0000FF, "Red"},
        {0x0045FF, "Orange Red"},
        {0x006400, "Dark Green"},
        {0x008000, "Green"},
        {0x008080, "Olive"},
        {0x008CFF, "Dark Orange"},
        {0x00A5FF, "Orange"},
        {0x00D7FF, "Gold"},
        {0x00FC7C, "Lawn Green"},
        {0x00FF00, "Lime"},
        {0x00FF7F, "Chartreuse"},
        {0x00FFFF, "Yellow"},
        {0x0B86B8, "Dark Golden Rod"},
        {0x13458B, "Saddle Brown"},
        {0x1E69D2, "Chocolate"},
        {0x20A5DA, "Golden Rod"},
        {0x2222B2, "Fire Brick"},
        {0x228B22, "Forest Green"},
        {0x238E6B, "Olive Drab"},
        {0x2A2AA5, "Brown"},
        {0x2D52A0, "Sienna"},
        {0x2F6B55, "Dark Olive Green"},
        {0x2FFFAD, "Green Yellow"},
        {0x32CD32, "Lime Green"},
        {0x32CD9A, "Yellow Green"},
        {0x3C14DC, "Crimson"},
        {0x3F85CD, "Peru"},
        {0x4763FF, "Tomato"},
        {0x4F4F2F, "Dark Slate Gray"},
        {0x507FFF, "Coral"},
        {0x578B2E, "Sea Green"},
        {0x5C5CCD, "Indian Red"},
        {0x60A4F4, "Sandy Brown"},
        {0x696969, "Dim Gray"},
        {0x6BB7BD, "Dark Khaki"},
        {0x701919, "Midnight Blue"},
        {0x71B33C, "Medium Sea Green"},
        {0x7280FA, "Salmon"},
        {0x7A96E9, "Dark Salmon"},
        {0x7AA0FF, "Light Salmon"},
        {0x7FFF00, "Spring Green"},
        {0x800000, "Navy"},
        {0x800080, "Purple"},
        {0x808000, "Teal"},
        {0x808080, "Gray"},
        {0x8080F0, "Light Coral"},
        {0x82004B, "Indigo"},
        {0x8515C7, "Medium Violet Red"},
        {0x87B8DE, "Burly Wood"},
        {0x8B0000, "Dark Blue"},
        {0x8B008B, "Dark Magenta"},
        {0x8B3D48, "Dark Slate Blue"},
        {0x8B8B00, "Dark Cyan"},
        {0x8CB4D2, "Tan"},
        {0x8CE6F0, "Khaki"},
        {0x8F8FBC, "Rosy Brown"},
        {0x8FBC8F, "Dark Sea Green"},
        {0x908070, "Slate Gray"},
        {0x90EE90, "Light Green"},
        {0x9314FF, "Deep Pink"},
        {0x9370DB, "Pale Violet Red"},
        {0x98FB98, "Pale Green"},
        {0x993366, "Rebecca Purple"},
        {0x998877, "Light Slate Gray"},
        {0x9AFA00, "Medium Spring Green"},
        {0xA09E5F, "Cadet Blue"},
        {0xA9A9A9, "Dark Gray"},
        {0xAAB220, "Light Sea Green"},
        {0xAACD66, "Medium Aqua Marine"},
        {0xAAE8EE, "Pale Golden Rod"},
        {0xADDEFF, "Navajo White"},
        {0xB3DEF5, "Wheat"},
        {0xB469FF, "Hot Pink"},
        {0xB48246, "Steel Blue"},
        {0xB5E4FF, "Moccasin"},
        {0xB9DAFF, "Peach Puff"},
        {0xC0C0C0, "Silver"},
        {0xC1B6FF, "Light Pink"},
        {0xC4E4FF, "Bisque"},
        {0xCBC0FF, "Pink"},
        {0xCC3299, "Dark Orchid"},
        {0xCCD148, "Medium Turquoise"},
        {0xCD0000, "Medium Blue"},
        {0xCD5A6A, "Slate Blue"},
        {0xCDEBFF, "Blanched Almond"},
        {0xCDFAFF, "Lemon Chiffon"},
        {0xD0E040, "Turquoise"},
        {0xD1CE00, "Dark Turquoise"},
        {0xD2FAFA, "Light Golden Rod Yellow"},
        {0xD30094, "Dark Violet"},
        {0xD355BA, "Medium Orchid"},
        {0xD3D3D3, "Light Gray"},
        {0xD4FF7F, "Aquamarine"},
        {0xD5EFFF, "Papaya Whip"},
        {0xD670DA, "Orchid"},
        {0xD7EBFA, "Antique White"},
        {0xD8BFD8, "Thistle"},
        {0xDB7093, "Medium Purple"},
        {0xDCDCDC, "Gainsboro"},
        {0xDCF5F5, "Beige"},
        {0xDCF8FF, "Cornsilk"},
        {0xDDA0DD, "Plum"},
        {0xDEC4B0, "Light Steel Blue"},
        {0xE0FFFF, "Light Yellow"},
        {0xE16941, "Royal Blue"},
        {0xE1E4FF, "Misty Rose"},
        {0xE22B8A, "Blue Violet"},
        {0xE6D8AD, "Light Blue"},
        {0xE6E0B0, "Powder Blue"},
        {0xE6F0FA, "Linen"},
        {0xE6F5FD, "Old Lace"},
        {0xEBCE87, "Sky Blue"},
        {0xED9564, "Cornflower Blue"},
        {0xEE687B, "Medium Slate Blue"},
        {0xEE82EE, "Violet"},
        {0xEEEEAF, "Pale Turquoise"},
        {0xEEF5FF, "Sea Shell"},
        {0xF0FAFF, "Floral White"},
        {0xF0FFF0, "Honey Dew"},
        {0xF0FFFF, "Ivory"},
        {0xF5F0FF, "Lavender Blush"},
        {0xF5F5F5, "White Smoke"},
        {0xFACE87, "Light Sky Blue"},
        {0xFAE6E6, "Lavender"},
        {0xFAFAFF, "Snow"},
        {0xFAFFF5, "Mint Cream"},
        {0xFF0000, "Blue"},
        {0xFF00FF, "Magenta"},
        {0xFF901E, "Dodger Blue"},
        {0xFFBF00, "Deep Sky Blue"},
        {0xFFF8F0, "Alice Blue"},
        {0xFFF8F8, "Ghost White"},
        {0xFFFF00, "Aqua"},
        {0xFFFFE0, "Light Cyan"},
        {0xFFFFF0, "Azure"},
        {0xFFFFFF, "White"},
};

// The handle comes from the shared solid brush cache, which keeps it until the graphics shutdown,
// so callers must not delete it. The mask keeps the value non-negative, since a negative colour
// would name a system colour.
HBRUSH TPaletteColor::GetBrush() {
    if (!Brush) Brush = GetSolidBrush(int32_t(Color & 0xFFFFFF));
    return Brush;
}

// An unloaded scheme gives the palette usable colours from the start, before any colour mode is
// loaded.
TColorPalette::TColorPalette() { Load(TColorScheme()); }

// Safe to repeat on a palette in use: both fields of each entry are overwritten, and pointers to
// the palette stay valid.
void TColorPalette::Load(const TColorScheme& scheme) {
    for (int i = kCount - 1; i >= 0; --i) {
        // A palette colour is a plain RGB value: flags in a scheme word's
        // high byte would make it read as a system colour.
        Entries[i].Color = ColorSchemeEntry(scheme, i) & 0xFFFFFF;
        // The old brush has the old colour, so GetBrush must fetch another. Dropping the pointer
        // leaks nothing, because the brush cache owns the handle.
        Entries[i].Brush = nullptr;
    }
}

TColorPalette& DocumentPalette() { return TheDocumentPalette; }

// Hooks the document palette into the colour mode services. The hook only loads colours: it leaves
// ActivePalette and the preview palette alone and starts no relayout.
void InstallColorManager() {
    ColorModeServices().LoadDocumentPalette = [](const TColorScheme& scheme) { TheDocumentPalette.Load(scheme); };
}

TColorPalette* ActivePalette = &TheDocumentPalette;

// Builds the palette on the first call and returns the same one afterwards. The reference is good
// only until the next Reload, which replaces the object.
TColorPalette& TColorManager::PreviewPalette() {
    if (!Preview_) {
        TColorScheme scheme;
        for (int i = 0; i < kSchemeEntryCount; ++i) scheme.Colors[i] = int32_t(kPreviewScheme[i]);
        Preview_ = std::make_unique<TColorPalette>();
        Preview_->Load(scheme);
    }
    return *Preview_;
}

void TColorManager::UseDocumentPalette() { ActivePalette = &TheDocumentPalette; }

// Only the pointer moves, here and in UseDocumentPalette; neither starts a relayout.
void TColorManager::UsePreviewPalette() { ActivePalette = &PreviewPalette(); }

// Takes the colours of the current mode. A preview palette that was never needed is not built
// here.
void TColorManager::Reload() {
    TheDocumentPalette.Load(ColorModes().CurrentMode->Scheme);
    if (Preview_) {
        // Must be read before the reset, which frees the palette; otherwise ActivePalette would be
        // left pointing at freed memory.
        const bool active = ActivePalette == Preview_.get();
        Preview_.reset();
        TColorPalette& preview = PreviewPalette();
        if (active) ActivePalette = &preview;
    }
    // Comes last so that the layout already sees the new colours; skipped when no handler is set.
    if (RelayoutAllDocuments) RelayoutAllDocuments();
}

// Tries the automatic colour, then an exact match in NamedColors, then falls back to the three
// channel numbers.
std::u16string TColorManager::ColorName(COLORREF color) const {
    if (color == COLORREF(kAutoColor)) return TxtW(TText::ColorAuto);
    const TNamedColor* end = NamedColors + kNamedColorCount;
    // Finds the first row not below the colour, which need not be equal to it: 0x0045FE lands on
    // Orange Red (0x0045FF), fails the equality test and is shown as 254, 69, 0. A colour above
    // the last row gives end, which must not be read.
    const TNamedColor* found =
            std::lower_bound(NamedColors, end, color, [](const TNamedColor& row, COLORREF c) { return row.Color < c; });
    if (found != end && found->Color == color) return Utf8ToUtf16(found->Name);
    return FormatW(TxtW(TText::ColorRgb), {int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)});
}

COLORREF TColorManager::ContrastColor(COLORREF color) const {
    return EnsureContrast(color, PaletteColor(kPalPageBackground), kContrastStep);
}

// Only the background is checked for the automatic value; color goes on to EnsureContrast as
// given.
COLORREF TColorManager::ContrastColorAgainst(COLORREF color, COLORREF background) const {
    // The automatic background is the page's.
    if (background == COLORREF(kAutoColor)) background = PaletteColor(kPalPageBackground);
    return EnsureContrast(color, background, kContrastStep);
}

// The manager is made on the first call. The document palette and ActivePalette live outside it
// and do not depend on that call.
TColorManager& ColorManager() {
    static TColorManager manager;
    return manager;
}

}  // namespace vlx
