#pragma once
// The palette of screen colours that painting reads: 15 entries of the
// current colour mode (0 auto text, 1 selection, 2 special symbol, 3 page
// background, 4 page margin border, 5 interpage space, 6 page border, 7 ruler
// background, 8 ruler left/right margin, 9 ruler core, 10 ruler text, 11 ruler
// tab position, 12 ruler greyed tab position, 13 ruler new tab position, 14
// page margin).
//
// The document palette takes the scheme of the colour mode made current
// (ApplyColorMode, colour_modes.h); the print preview palette and the
// brushes come with the rest of the colour manager.

#include "foundation/colour_modes.h"
#include "foundation/object.h"
#include "platform/gdi/gdi.h"

namespace vlx {

class TPaletteColor final : public TObject {
public:
    HBRUSH Brush = nullptr;
    COLORREF Color = 0;
};

class TColorPalette final : public TObject {
public:
    static constexpr int kCount = kSchemeEntryCount;
    // The default colours of every entry.
    TColorPalette();
    // Each entry's colour from the scheme (ColorSchemeEntry), from the last
    // entry down; the cached brushes are dropped (the brush cache keeps them).
    void Load(const TColorScheme& scheme);
    TPaletteColor Entries[kCount];
};

// The palette of documents on screen, loaded by ApplyColorMode.
TColorPalette& DocumentPalette();
// The palette that painting uses at the moment.
extern TColorPalette* ActivePalette;

// Start-up: making a colour mode current (ApplyColorMode) loads the
// document palette from the mode's scheme. Until then the palette keeps the
// default colours.
void InstallColorManager();

}  // namespace vlx
