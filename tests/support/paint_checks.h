#pragma once
// Painting laid-out paragraphs into the shared back buffer and reading its
// pixels back, for the painting tests: lay a paragraph out, paint its lines
// pass by pass as the box painter does, and ask where ink landed and in
// which colours.

#include <cstdint>
#include <vector>

#include "foundation/geometry.h"
#include "platform/gdi/gdi.h"

namespace vlx {

class TDoc;
class TLine;

// Fills the whole back buffer with colour and resets its clip rectangle.
void ClearBackBuffer(COLORREF color = 0xFFFFFF);

// A painted line and the device y of its top.
struct TPaintedLine {
    TLine* Line = nullptr;
    int32_t Y = 0;
};

// Lays paragraph par of doc out for a text width of width twips (unless it
// is laid out already and width is 0), clears the back buffer to white when
// clear is set, and paints every line into the back buffer: pass by pass
// (backgrounds of every line, then text, then decorations) like the box
// painter, the first line's top at y and each line below the one before,
// with x as the device x of the lines' box. Returns the lines and their tops.
std::vector<TPaintedLine> PaintLines(TDoc& doc, int32_t par, int32_t x, int32_t y, uint32_t passes = 7,
                                     int32_t width = 9000, bool clear = true);

// The area the painted lines cover: from x to the right end of the widest
// line (device x of its last boundary) plus slack, from the first top to
// the last bottom.
TRect PaintedArea(const std::vector<TPaintedLine>& lines, int32_t x, int32_t slack = 8);

// The back buffer's pixel at (x, y) as a COLORREF (red in the low byte).
COLORREF PixelColour(int32_t x, int32_t y);

// Whether two colours differ by at most tolerance in every channel.
bool NearColour(COLORREF a, COLORREF b, int32_t tolerance);

// The smallest rectangle of area that holds every pixel differing from
// background by more than tolerance in some channel; empty when none.
TRect InkBounds(const TRect& area, COLORREF background = 0xFFFFFF, int32_t tolerance = 0);

// How many pixels of area lie within tolerance of colour.
int32_t CountColour(const TRect& area, COLORREF color, int32_t tolerance = 0);

// The amount of ink in area: the sum over its pixels of how far each
// channel lies from background's.
int64_t InkSum(const TRect& area, COLORREF background = 0xFFFFFF);

// The rows of area (device y) in which at least minPixels pixels lie within
// tolerance of colour, ascending.
std::vector<int32_t> RowsWithColour(const TRect& area, COLORREF color, int32_t tolerance = 0, int32_t minPixels = 1);

}  // namespace vlx
