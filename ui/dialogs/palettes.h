#pragma once
// The colour palette window, the format palette and the list gallery's
// preview painter, as the toolbar's drop-downs use them.
//
// Until the palettes exist these are stand-ins (docs/pending.md): the
// colour palette shows nothing and chooses nothing unless a hook answers
// for it, the format palette holds no formats, and a list preview is a
// plain sketch of the list's first levels.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/user_defs.h"

namespace vlx {

class TAutoList;

// ---- the colour palette window
struct TColourPaletteRequest {
    int32_t AutomaticColour = 0;   // what "automatic" stands for
    std::u16string AutomaticText;  // "Auto" or "(None)"
    int32_t Current = 0;           // a colour, -1 automatic, -2 undefined
    POINT Position{};              // the window's top left corner (screen)
};
// Shows the palette topmost at the position and handles messages until it
// hides; true with the colour chosen (-1 automatic). Not set: nothing shows.
using TColourPaletteRun = std::function<bool(const TColourPaletteRequest& request, int32_t& chosen)>;
extern TColourPaletteRun ColourPaletteHook;
// The palette window's size for placing it (pixels).
SIZE ColourPaletteSize();

// The colours the colour palette window offers; the first entry stands for
// the automatic colour and is not offered as a choice.
const std::vector<COLORREF>& DefaultColourPalette();

// ---- the format palette
// One format of the palette as other windows see it: its name and its hot
// key (0 for none).
struct TFormatPaletteStyle {
    std::u16string Name;
    int32_t HotKey = 0;
};
// The formats of the palette (the first is the palette's "no format").
std::vector<TFormatPaletteStyle>& FormatPaletteStyles();
int32_t FormatPaletteCount();
// The item height the palette draws its formats with.
int32_t FormatPaletteItemHeight();

// ---- the list gallery's previews
// Draws a preview of the list (nullptr: "None") of a kind (0 bullets, 1
// numbering, 2 outline) into rect; highlighted frames it as the list of
// the caret's paragraph.
void PaintListPreview(HDC dc, const RECT& rect, const TAutoList* list, int32_t kind, bool highlighted);

}  // namespace vlx
