/*
 * Paints a paragraph's lines into the shared service bitmap through GDI and measures the outcome
 * from its pixels. PaintLines returns each line with its top, PaintedArea turns that list into a
 * rectangle, and the measuring functions scan such a rectangle after cutting it to the buffer. GDI
 * may batch drawing calls, so painting ends with a flush and each scan begins with one.
 * PixelColour does not flush, so a caller that has drawn by itself must do so first.
 */
#include "tests/support/paint_checks.h"

#include <algorithm>
#include <cstdlib>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/layout/line_paint.h"
#include "document/paragraph.h"
#include "graphics/back_buffer.h"

namespace vlx {

namespace {

int32_t Channel(COLORREF c, int32_t shift) { return int32_t((c >> shift) & 0xFF); }

// The largest channel difference, not the sum: 0xFFFFFF and 0xF0FFFE differ by 15 in blue and 1 in
// red, giving 15.
int32_t Distance(COLORREF a, COLORREF b) {
    return std::max({std::abs(Channel(a, 0) - Channel(b, 0)), std::abs(Channel(a, 8) - Channel(b, 8)),
                     std::abs(Channel(a, 16) - Channel(b, 16))});
}

// area cut to the back buffer.
TRect InBuffer(const TRect& area) {
    // An area wholly outside the buffer comes out with crossed edges, and the scanning loops then
    // do not run.
    const TServiceBitmap& b = ServiceBitmap();
    return TRect{std::max(area.Left, 0), std::max(area.Top, 0), std::min(area.Right, b.Width),
                 std::min(area.Bottom, b.Height)};
}

}  // namespace

// The flush before the fill keeps drawing still batched from landing on the cleared pixels.
void ClearBackBuffer(COLORREF color) {
    TServiceBitmap& b = ServiceBitmap();
    b.ResetClip();
    ::GdiFlush();
    b.FillBounds(0, 0, b.Width, b.Height, color);
}

// A paragraph that does not exist gives an empty list. The line pointers are the paragraph's own,
// so use them before it is laid out again.
std::vector<TPaintedLine> PaintLines(TDoc& doc, int32_t par, int32_t x, int32_t y, uint32_t passes, int32_t width,
                                     bool clear) {
    std::vector<TPaintedLine> out;
    TPar* p = doc.Par(par);
    if (!p) return out;
    // A positive width always forces a new layout; with width 0 only a paragraph not yet laid out
    // is formatted, at 9000.
    if (width > 0 || !(p->Flags & kParLaidOut)) p->Reformat(true, width > 0 ? width : 9000);
    if (clear) ClearBackBuffer(0xFFFFFF);
    int32_t top = y;
    for (int32_t i = 0; i < p->LineCount(); ++i) {
        TLine* line = p->LineAt(i);
        out.push_back({line, top});
        // With y at 10 and line heights of 16 and 20, the tops are 10 and 26.
        top += line->DeviceHeight();
    }
    const HDC dc = ServiceDC();
    // Passes form the outer loop so that the background of one line cannot cover the text of its
    // neighbour.
    for (const uint32_t pass : {uint32_t(kPassBackground), uint32_t(kPassText), uint32_t(kPassDecorations)}) {
        if (!(passes & pass)) continue;
        for (const TPaintedLine& l : out) l.Line->Paint(dc, x, pass, l.Y);
    }
    ::GdiFlush();
    return out;
}

// Relies on the lines being in top-to-bottom order, as PaintLines returns them; an empty list
// gives an empty rectangle at x.
TRect PaintedArea(const std::vector<TPaintedLine>& lines, int32_t x, int32_t slack) {
    if (lines.empty()) return TRect{x, 0, x, 0};
    int32_t right = x;
    for (const TPaintedLine& l : lines) right = std::max(right, x + l.Line->DeviceX(l.Line->Count));
    const TPaintedLine& last = lines.back();
    return TRect{x, lines.front().Y, right + slack, last.Y + last.Line->DeviceHeight()};
}

// The bitmap keeps red in the high colour byte, so red and blue swap places: 0x112233 becomes
// 0x332211.
COLORREF PixelColour(int32_t x, int32_t y) {
    const uint32_t p = ServiceBitmap().PixelAt(x, y);
    return COLORREF(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16));
}

bool NearColour(COLORREF a, COLORREF b, int32_t tolerance) { return Distance(a, b) <= tolerance; }

TRect InkBounds(const TRect& area, COLORREF background, int32_t tolerance) {
    ::GdiFlush();
    const TRect r = InBuffer(area);
    TRect ink{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t yy = r.Top; yy < r.Bottom; ++yy)
        for (int32_t xx = r.Left; xx < r.Right; ++xx) {
            if (Distance(PixelColour(xx, yy), background) <= tolerance) continue;
            ink.Left = std::min(ink.Left, xx);
            ink.Top = std::min(ink.Top, yy);
            // Right and bottom are exclusive, so a single pixel at (5, 7) gives the rectangle 5,
            // 7, 6, 8.
            ink.Right = std::max(ink.Right, xx + 1);
            ink.Bottom = std::max(ink.Bottom, yy + 1);
        }
    // Without ink the edges keep their inverted start values, which this test detects.
    if (ink.Left > ink.Right) return TRect{};
    return ink;
}

int32_t CountColour(const TRect& area, COLORREF color, int32_t tolerance) {
    ::GdiFlush();
    const TRect r = InBuffer(area);
    int32_t n = 0;
    for (int32_t yy = r.Top; yy < r.Bottom; ++yy)
        for (int32_t xx = r.Left; xx < r.Right; ++xx)
            if (Distance(PixelColour(xx, yy), color) <= tolerance) ++n;
    return n;
}

// A black pixel on white adds 765, so about 2.8 million of them would overflow a 32-bit sum.
int64_t InkSum(const TRect& area, COLORREF background) {
    ::GdiFlush();
    const TRect r = InBuffer(area);
    int64_t sum = 0;
    for (int32_t yy = r.Top; yy < r.Bottom; ++yy)
        for (int32_t xx = r.Left; xx < r.Right; ++xx) {
            const COLORREF c = PixelColour(xx, yy);
            for (const int32_t shift : {0, 8, 16}) sum += std::abs(Channel(c, shift) - Channel(background, shift));
        }
    return sum;
}

std::vector<int32_t> RowsWithColour(const TRect& area, COLORREF color, int32_t tolerance, int32_t minPixels) {
    ::GdiFlush();
    const TRect r = InBuffer(area);
    std::vector<int32_t> rows;
    for (int32_t yy = r.Top; yy < r.Bottom; ++yy) {
        int32_t n = 0;
        for (int32_t xx = r.Left; xx < r.Right; ++xx)
            if (Distance(PixelColour(xx, yy), color) <= tolerance) ++n;
        // The matching pixels need not be adjacent, and a minPixels of 0 lists every scanned row.
        if (n >= minPixels) rows.push_back(yy);
    }
    return rows;
}

}  // namespace vlx
