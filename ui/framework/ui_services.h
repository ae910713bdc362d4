#pragma once
// Small services the program's windows share: conversions between pixels,
// twips and points at the screen's resolution scaled by the interface
// percentage (graphics' PixelsPerInch), the cells of the shared glyph strip,
// key-state queries and ISO date-time text.

#include <cstdint>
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

// GetKeyState(key) < 0.
bool IsKeyDown(int32_t virtualKey);
// Shift (bit 0), Ctrl (bit 2), the left (bit 3) and right (bit 4) mouse
// buttons from GetAsyncKeyState.
uint32_t AsyncShiftState();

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
