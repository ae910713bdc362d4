#pragma once
// Small services the program's windows share: conversions between pixels,
// twips and points at the screen's resolution scaled by the interface
// percentage (graphics' PixelsPerInch), the cells of the shared glyph strip,
// key-state queries and ISO date-time text.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/date_time.h"
#include "platform/types.h"

namespace vlx {

// MulDiv(value, percent, 100).
int32_t MulDiv100(int32_t value, int32_t percent);
// MulDiv(px, 1440, dpi).
int32_t PixelsToTwips(int32_t px);
// tw × dpi ÷ 1440 towards zero, plus 1 when the remainder is 720 or more.
int32_t TwipsToPixels(int32_t tw);
// q ÷ 144000 plus 1 when q mod 144000 exceeds 71999, q = tw × zoom × dpi.
int32_t TwipsToPixelsAtZoom(int32_t tw, int32_t zoomPercent);
// The negative font height of a size in half-points: −c, or −(c + 1) when
// the remainder of size × dpi ÷ 144 exceeds 71.
int32_t HalfPointsToFontHeight(int32_t halfPoints);

// The cell of glyph `index` in the shared glyph strip: cells 0 to 22 are 16
// pixels wide at 16 × index, the later ones 21 pixels wide at
// 21 × index − 115, all 16 pixels high.
RECT GlyphCellRect(int32_t index);
// A bitmap of glyph `index`'s cell, filled with background, the glyph drawn
// on it (the strip's stand-in: a framed square in a colour of the index);
// off 96 dpi resampled to the scaled cell width and GlyphHeight(). The
// caller deletes it. nullptr for a negative index.
HBITMAP CreateGlyphBitmap(int32_t index, COLORREF background);
// The height of a glyph on the screen: 16 pixels at 96 dpi, scaled.
int32_t GlyphHeight();
// Whether the system runs a high-contrast scheme.
bool HighContrastActive();

// GetKeyState(key) < 0.
bool IsKeyDown(int32_t virtualKey);
// Shift (bit 0), Ctrl (bit 2), the left (bit 3) and right (bit 4) mouse
// buttons from GetAsyncKeyState.
uint32_t AsyncShiftState();

// The pixel metrics the windows share (the hint's are HintInset and
// HintMargin). The drag threshold is the system's, scaled by the interface
// percentage, when first asked for; the others are scaled to the screen's
// resolution then.
struct TSharedMetrics {
    int32_t DragCX = 4;  // the mouse moves this far before a drag starts
    int32_t DragCY = 4;
    int32_t Edge = 2;             // the grab zone of a sizing edge; a menu picture's inset
    int32_t LineWidth = 1;        // the sizing line
    int32_t PopupItemMargin = 6;  // around a popup menu's items
    int32_t SeparatorOffset = 3;  // a menu separator's line below the item's top
};
TSharedMetrics& SharedMetrics();

// The colours of the interface's current colour mode, light until the
// program switches modes.
struct TUIColours {
    COLORREF Text = 0x000000;
    COLORREF Background = 0xFFFFFF;  // of panels and boxes
    COLORREF PressedFace = 0x808080;
    COLORREF HighlightText = 0xFFFFFF;
    COLORREF Accent = 0xFF902A;
    COLORREF Link = 0xFF0000;
    COLORREF HotLink = 0x0000FF;
    COLORREF Grey = 0x808080;
    COLORREF Border = 0xA0A0A0;
    // Menus.
    COLORREF MenuText = 0x000000;
    COLORREF MenuDisabledText = 0x808080;
    COLORREF MenuBackground = 0xF5F5F5;
    COLORREF SelectionText = 0xFFFFFF;
    COLORREF SelectionBackground = 0xD77800;
};
TUIColours& UIColours();

// Plays one of the program's event sounds; the sound manager installs the
// player at start-up (nothing plays until then).
extern std::function<void(int32_t event)> EventSoundPlayer;
void PlayUiEventSound(int32_t event);

// year × 365 + month × 31 + day: orders dates, counts no days.
int32_t DateKey(TDateTime date);
// "2024-03-05T07:08:09.123Z": ":" and "-" removed, a final "Z" dropped, the
// date before "T" (8 digits) and the time after it without its fraction
// (6 digits). False, with `out` unchanged, for any other text or a date or
// time that does not exist.
bool ParseIsoDateTime(std::string_view text, TDateTime& out);
// "%d-%.2d-%.2dT%.2d:%.2d:%.2dZ" of the date-time as it is (no zone
// conversion).
std::string DateTimeToIsoText(TDateTime t);

}  // namespace vlx
