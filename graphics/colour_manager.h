#pragma once
// The palette of screen colours that painting reads: 15 entries of the
// current colour mode (0 auto text, 1 selection, 2 special symbol, 3 page
// background, 4 page margin border, 5 interpage space, 6 page border, 7 ruler
// background, 8 ruler left/right margin, 9 ruler core, 10 ruler text, 11 ruler
// tab position, 12 ruler greyed tab position, 13 ruler new tab position, 14
// page margin).
//
// The document palette takes the scheme of the colour mode made current
// (ApplyColorMode, colour_modes.h); print preview paints with a palette of
// paper colours. The colour manager also names colours for the user
// interface and adjusts colours to contrast with the page background.

#include <functional>
#include <memory>
#include <string>

#include "foundation/colour_modes.h"
#include "foundation/object.h"
#include "platform/gdi/gdi.h"

namespace vlx {

// Palette entries by role.
enum TPaletteEntry : int32_t {
    kPalAutoText = 0,
    kPalSelection = 1,
    kPalSpecialSymbol = 2,
    kPalPageBackground = 3,
    kPalPageMarginBorder = 4,
    kPalInterpageSpace = 5,
    kPalPageBorder = 6,
    kPalRulerBackground = 7,
    kPalRulerMargin = 8,
    kPalRulerCore = 9,
    kPalRulerText = 10,
    kPalRulerTab = 11,
    kPalRulerGreyedTab = 12,
    kPalRulerNewTab = 13,
    kPalPageMargin = 14,
};

class TPaletteColor final : public TObject {
public:
    // The shared solid brush of Color (GetSolidBrush), cached on first use.
    HBRUSH GetBrush();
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
// The colour of an entry of the active palette.
inline COLORREF PaletteColor(int32_t entry) { return ActivePalette->Entries[entry].Color; }

class TColorManager final : public TObject {
public:
    // The print preview palette (paper colours), made on first call.
    TColorPalette& PreviewPalette();
    void UseDocumentPalette();
    void UsePreviewPalette();
    // The document palette takes the current colour mode's scheme again; a
    // print preview palette is made anew; every open document is laid out
    // again and repainted (system colours changed).
    void Reload();
    // "Auto" for the automatic colour, the name of a named colour, else
    // "RGB(r,g,b)".
    std::u16string ColorName(COLORREF color) const;
    // EnsureContrast against the active palette's page background, step 32.
    COLORREF ContrastColor(COLORREF color) const;
    // The same against background (the automatic colour meaning the page
    // background).
    COLORREF ContrastColorAgainst(COLORREF color, COLORREF background) const;

    // Lays every open document out again and repaints it; Reload runs it.
    // Set by the document windows' owner.
    std::function<void()> RelayoutAllDocuments;

private:
    std::unique_ptr<TColorPalette> Preview_;
};
TColorManager& ColorManager();

// The named colours: 139 rows sorted by value.
struct TNamedColor {
    COLORREF Color;
    const char* Name;
};
inline constexpr int32_t kNamedColorCount = 139;
extern const TNamedColor NamedColors[kNamedColorCount];

// Start-up: making a colour mode current (ApplyColorMode) loads the
// document palette from the mode's scheme. Until then the palette keeps the
// default colours.
void InstallColorManager();

}  // namespace vlx
