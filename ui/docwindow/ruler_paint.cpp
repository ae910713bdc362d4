// The rulers' painting: the page band, margins and text area, the scale,
// table cells, column gaps, indent markers, tab stops, default tab marks and
// the tab kind selector, all drawn into the shared back buffer and copied to
// the ruler in one block.

#include <algorithm>
#include <cmath>
#include <string>

#include "document/document.h"
#include "foundation/numeric.h"
#include "foundation/tab_tables.h"
#include "foundation/unicode.h"
#include "foundation/units.h"
#include "graphics/back_buffer.h"
#include "graphics/colour_manager.h"
#include "graphics/format_records.h"
#include "platform/gdi/gdi_api.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/ruler.h"
#include "ui/framework/forms.h"
#include "ui/preferences/personalization.h"

namespace vlx {

namespace {

// Positions are summed in 64 bits and then cut to about 16.7 million pixels either way, so adding
// two clamped values still fits an int32_t with plenty to spare.
constexpr int32_t kPixelLimit = 1 << 24;
int32_t ClampPixels(int64_t v) { return int32_t(std::clamp<int64_t>(v, -kPixelLimit, kPixelLimit)); }

COLORREF Colour(int32_t entry) { return PaletteColor(entry); }

// The cast keeps the comparison unsigned. Without it a negative int16_t would be sign-extended and
// could not equal a 16-bit marker with its top bit set.
bool Differs(int16_t v) { return uint16_t(v) == kUndefined16; }

// The numbers' font: the interface face at 7 points, turned for the
// vertical ruler; made on first use and kept.
HFONT NumbersFont(bool vertical) {
    // The two slots, horizontal and vertical, live as long as the process. Callers get a shared
    // handle that they must not delete, and a failed creation leaves the slot null, so the next
    // call tries again.
    static HFONT fonts[2] = {nullptr, nullptr};
    HFONT& font = fonts[vertical ? 1 : 0];
    if (font) return font;
    LOGFONTW lf{};
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    // The face comes from the system's message font. If the query fails or gives an empty name,
    // Segoe UI is used; the count of 9 is its eight characters plus the terminator.
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) &&
        metrics.lfMessageFont.lfFaceName[0])
        std::copy(std::begin(metrics.lfMessageFont.lfFaceName), std::end(metrics.lfMessageFont.lfFaceName),
                  lf.lfFaceName);
    else
        std::copy_n(u"Segoe UI", 9, lf.lfFaceName);
    // A positive height asks GDI for a cell height, not a character height. At 96 DPI this is 7 *
    // 96 / 72, rounded to 9 pixels.
    lf.lfHeight = MulDiv(7, int32_t(GetDpiForSystem()), 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfOutPrecision = OUT_CHARACTER_PRECIS;
    // Angles are in tenths of a degree, so 900 is a quarter turn counterclockwise and the numbers
    // read from bottom to top.
    if (vertical) lf.lfEscapement = lf.lfOrientation = 900;
    font = CreateFontIndirectW(&lf);
    return font;
}

// Twips of hundredths of the unit, as a fraction kept in floating point so
// that subdivisions of a step keep their places.
double TwipsPerHundredth(int32_t unit) { return UnitsToTwips(10000, unit) / 10000.0; }

}  // namespace

// Turns the snapshot's twips and view positions into ruler pixels in Geometry, which the painters
// then read. It has to run again after the snapshot changes and before any painter. The order
// inside matters too: band first, then the margins clamped to it, then the text area between them.
void TRuler::ComputeGeometry() {
    const TRulerSnapshot& s = Snapshot;
    const TRulerMetrics& m = RulerMetrics();
    TRulerGeometry& g = Geometry;
    // The reset also puts CellCount back to its initial value, so cells from an earlier snapshot
    // do not pile up.
    g = TRulerGeometry{};
    // The scale is chosen from the unit and from how many pixels one inch (1440 twips) takes at
    // present, so it follows the zoom.
    g.Scale = RulerScaleFor(s.Unit, Pixels(1440));
    // C is the pixel offset of the current column from the left of the text area, C2 the distance
    // from that column's right edge to the right of the text area. With a text width of 9000, a
    // column at 0 and a width of 4000, C2 is the pixels of 5000 twips. With no valid column the
    // whole text width counts as the column.
    if (s.Column >= 0 && s.Column < s.ColumnCount) {
        g.C = Pixels(s.ColumnLeft[s.Column]);
        g.ColumnWidth = s.ColumnWidth[s.Column];
        g.C2 = Pixels(std::max(0, s.TextWidth - s.ColumnLeft[s.Column] - s.ColumnWidth[s.Column]));
    } else {
        g.ColumnWidth = s.TextWidth;
    }
    // Pulls both margins back from the text area by Edge, so a strip of background shows between
    // them. Empty margins are left alone, and the max and min stop a margin narrower than Edge
    // from turning inside out.
    auto shrink = [&](TRect& lead, TRect& trail) {
        if (Vertical) {
            if (lead.Height() > 0) lead.Bottom = std::max(lead.Top, lead.Bottom - m.Edge);
            if (trail.Height() > 0) trail.Top = std::min(trail.Bottom, trail.Top + m.Edge);
        } else {
            if (lead.Width() > 0) lead.Right = std::max(lead.Left, lead.Right - m.Edge);
            if (trail.Width() > 0) trail.Left = std::min(trail.Right, trail.Left + m.Edge);
        }
    };
    if (!Vertical) {
        TRect& band = g.Band;
        // Moves the page's left edge from view coordinates to the ruler's own and takes off the
        // scroll, so it goes negative once the page is scrolled past the ruler's start.
        band.Left = ClampPixels(int64_t(s.PageRect.Left) + s.View.Left - s.RulerOrigin.X - s.Scroll);
        band.Top = m.BandTop;
        // A negative page width counts as zero. This keeps band.Right from falling below
        // band.Left, which std::clamp below needs for its bounds.
        band.Right = ClampPixels(int64_t(band.Left) + std::max(0, s.PageRect.Width()));
        band.Bottom = m.BandTop + m.BandHeight;
        int32_t lead = s.MarginLeft, trail = s.MarginRight;
        // Draft has no real page margins: the band becomes the text width plus 720 twips, with 360
        // taken off at each end, which leaves the text width between them.
        if (s.Draft) {
            band.Right = ClampPixels(int64_t(band.Left) + Pixels(s.TextWidth + 720));
            lead = trail = 360;
        }
        g.Leading = {band.Left, band.Top, ClampPixels(int64_t(band.Left) + Pixels(lead)), band.Bottom};
        g.Leading.Right = std::clamp(g.Leading.Right, band.Left, band.Right);
        g.Trailing = {ClampPixels(int64_t(band.Right) - Pixels(trail)), band.Top, band.Right, band.Bottom};
        // The trailing margin may not start before the leading one ends. Margins that together
        // exceed the page therefore give a text area of zero width, never a negative one.
        g.Trailing.Left = std::clamp(g.Trailing.Left, g.Leading.Right, band.Right);
        g.Text = {g.Leading.Right, band.Top, g.Trailing.Left, band.Bottom};
        // This must follow the assignment of g.Text, which takes its edges from the unshrunk
        // margins. Shrinking first would widen the text area by Edge on both sides and shift the
        // scale's origin.
        shrink(g.Leading, g.Trailing);
        g.TabBand = {g.Text.Left, 0, g.Text.Right, Height};
        // The boundaries between the caret row's cells.
        const int32_t scaled1 = ScaleMetric(1);
        // CellEdges holds left and right edges in pairs, so the third pass reads entries 4 and 5.
        // The first undefined edge ends the list.
        for (int32_t k = 0; k + 1 < 2 * kRulerMaxCells + 1 && g.CellCount < kRulerMaxCells; k += 2) {
            const int32_t leftEdge = s.CellEdges[k], rightEdge = s.CellEdges[k + 1];
            if (leftEdge == kUndefined32 || rightEdge == kUndefined32) break;
            const int32_t left = ClampPixels(int64_t(g.Text.Left) + g.C + Pixels(leftEdge));
            // Each boundary is at least one scaled pixel wide, so it stays visible when zoomed far
            // out or when both edges coincide.
            const int32_t right = std::max(ClampPixels(int64_t(left) + scaled1),
                                           ClampPixels(int64_t(g.Text.Left) + g.C + Pixels(rightEdge)));
            g.Cells[g.CellCount++] = {left, g.Text.Top, right, g.Text.Bottom};
        }
    } else {
        TRect& band = g.Band;
        band.Left = m.BandTop;
        band.Right = m.BandTop + m.BandHeight;
        band.Top = ClampPixels(int64_t(s.PageRect.Top) + s.View.Top - s.RulerOrigin.Y - s.Scroll);
        // With white space hidden the band begins 100 twips below the page top and is 200 twips
        // shorter than the page. Both margins are empty rectangles at its ends, so the text area
        // fills the band.
        if (s.HideWhiteSpace && !s.HeaderFooter) {
            band.Top = ClampPixels(int64_t(band.Top) + Pixels(100));
            band.Bottom = ClampPixels(int64_t(band.Top) + std::max(0, s.PageRect.Height() - Pixels(200)));
            g.Leading = {band.Left, band.Top, band.Right, band.Top};
            g.Trailing = {band.Left, band.Bottom, band.Right, band.Bottom};
        } else {
            const int32_t h = s.PageHeight;
            band.Bottom = ClampPixels(int64_t(band.Top) + Pixels(h));
            int64_t topEnd, bottomStart;
            // While a header is edited, the text area runs from the header distance down to the
            // top margin. With a header distance of 720 and a top margin of 1440 it covers twips
            // 720 to 1440; if the header distance is the larger, it is empty.
            if (s.HeaderFooter == 1) {
                topEnd = int64_t(band.Top) + Pixels(s.HeaderDistance);
                bottomStart = int64_t(band.Top) + std::max(Pixels(s.MarginTop), Pixels(s.HeaderDistance));
            } else if (s.HeaderFooter == 2) {
                topEnd = int64_t(band.Top) + Pixels(std::min(h - s.MarginBottom, h - s.FooterDistance));
                bottomStart = int64_t(band.Top) + Pixels(h) - Pixels(s.FooterDistance);
            } else {
                topEnd = int64_t(band.Top) + Pixels(s.MarginTop);
                bottomStart = int64_t(band.Top) + Pixels(h) - Pixels(s.MarginBottom);
            }
            // Both edges are held inside the band and in order, so oversized margins shrink the
            // text area to nothing instead of crossing.
            g.Leading = {band.Left, band.Top, band.Right, std::clamp(ClampPixels(topEnd), band.Top, band.Bottom)};
            g.Trailing = {band.Left, std::clamp(ClampPixels(bottomStart), g.Leading.Bottom, band.Bottom), band.Right,
                          band.Bottom};
        }
        g.Text = {band.Left, g.Leading.Bottom, band.Right, g.Trailing.Top};
        shrink(g.Leading, g.Trailing);
        g.TabBand = {};
    }
}

// Computes the geometry, paints the whole ruler into the shared buffer and copies it out in one
// step, so half-drawn states never reach the screen. Without a document or with an empty size it
// does nothing.
void TRuler::PaintSnapshot(HDC dc) {
    if (!Doc || Width <= 0 || Height <= 0) return;
    ComputeGeometry();
    TServiceBitmap& buffer = ServiceBitmap();
    buffer.Grow(Width, Height);
    {
        const TSavedClip saved;
        buffer.SetClipRect({0, 0, Width, Height});
        if (Vertical)
            PaintVertical();
        else
            PaintHorizontal();
    }
    ++PaintCount;
    // A device context passed in takes precedence over the ruler's own canvas. With neither, the
    // buffer is still painted and PaintCount still rises, but nothing is copied.
    HDC target = dc ? dc : (Canvas ? Canvas->GetHandle() : nullptr);
    if (target) BitBlt(target, 0, 0, Width, Height, ServiceDC(), 0, 0, SRCCOPY);
    // The frame goes straight onto the target, so it has to come after the copy, which would
    // otherwise cover it.
    if (target && (PersonalizationHighlight() & kHighlightRulers))
        DrawHighlightFrame(target, Width, Height, RulerMetrics().LineWidth);
}

// Later steps paint over earlier ones. Table boundaries and column gaps cover any numbers and
// ticks beneath them, and indent markers and tab stops lie on top of those.
void TRuler::PaintHorizontal() {
    TServiceBitmap& b = ServiceBitmap();
    const TRulerGeometry& g = Geometry;
    b.FillBounds(0, 0, Width, Height, Colour(kPalRulerBackground));
    // In draft the margins keep the background colour, so only the text area stands out.
    if (!Snapshot.Draft) {
        b.FillRect(g.Leading, Colour(kPalRulerMargin));
        b.FillRect(g.Trailing, Colour(kPalRulerMargin));
    }
    b.FillRect(g.Text, Colour(kPalRulerCore));
    PaintScale();
    PaintTableBoundaries();
    PaintColumnGaps();
    if (!Snapshot.TabsOff) {
        PaintIndentMarkers();
        PaintTabStops();
        PaintDefaultTabMarks();
    }
    // The selector comes last because it refills its strip at the left end and so hides whatever
    // has scrolled under it. It is painted even when TabsOff is set.
    PaintSelector();
}

void TRuler::PaintVertical() {
    TServiceBitmap& b = ServiceBitmap();
    const TRulerGeometry& g = Geometry;
    b.FillBounds(0, 0, Width, Height, Colour(kPalRulerBackground));
    b.FillRect(g.Leading, Colour(kPalRulerMargin));
    b.FillRect(g.Trailing, Colour(kPalRulerMargin));
    b.FillRect(g.Text, Colour(kPalRulerCore));
    PaintScale();
}

// Works outwards from the origin, first forwards and then backwards, drawing the numbers of each
// direction before its ticks. Distances are computed in twips and turned into pixels only at the
// end, so zoom does not affect which marks exist.
void TRuler::PaintScale() {
    const TRulerSnapshot& s = Snapshot;
    const TRulerGeometry& g = Geometry;
    const TRulerMetrics& m = RulerMetrics();
    TServiceBitmap& b = ServiceBitmap();
    HDC dc = ServiceDC();
    // The step is in hundredths of the unit. With 14.4 twips to a hundredth, a step of 100 puts
    // the first number at 1440 twips, and dividing by 100 labels it 1.
    const int32_t step = g.Scale.MajorStep;
    const int32_t sub = g.Scale.Subdivisions;
    const double perHundredth = TwipsPerHundredth(s.Unit);
    const bool halfTicks = UnitHasHalfStepTick(s.Unit);
    const COLORREF text = Colour(kPalRulerText);
    const int32_t lw = m.LineWidth;

    // The origin and the limits of both directions, twips.
    int32_t origin;
    int64_t forward, backward;
    bool both;
    if (!Vertical) {
        const int32_t columnLeft = s.Column >= 0 ? s.ColumnLeft[s.Column] : 0;
        origin = g.Text.Left + g.C;
        // Forwards the scale runs to the right edge of the page, backwards to its left edge. The 1
        // taken off leaves out a mark exactly on the edge: with a left margin of 1440 and the
        // column at 0, the limit is 1439 and the number at 1440 is dropped. Draft counts forwards
        // only.
        forward = s.Draft ? s.TextWidth : int64_t(s.PageWidth) - s.MarginLeft - columnLeft;
        backward = int64_t(columnLeft) + s.MarginLeft - 1;
        both = !s.Draft;
    } else {
        // The distance from the page top to the start of the text area. It must agree with the
        // header and footer cases in ComputeGeometry, or the scale would run past the page or stop
        // short of it.
        int64_t t = s.MarginTop;
        if (s.HeaderFooter == 1) t = s.HeaderDistance;
        if (s.HeaderFooter == 2) t = int64_t(s.PageHeight) - std::max(s.MarginBottom, s.FooterDistance);
        origin = g.Text.Top;
        const bool hidden = s.HideWhiteSpace && !s.HeaderFooter;
        // The 200 twips match the 100 that ComputeGeometry leaves out at each end of the page when
        // white space is hidden.
        forward = hidden ? int64_t(Twips(s.PageRect.Height())) - 200 : int64_t(s.PageHeight) - t;
        backward = t - 1;
        both = !hidden;
    }

    // The device context is shared, so the previous font is kept and selected back at the end.
    HGDIOBJ oldFont = SelectObject(dc, NumbersFont(Vertical));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    // No more numbers or ticks than the ruler can show.
    const int32_t maxSteps = 4096;
    for (int32_t sign : {1, -1}) {
        if (sign < 0 && !both) break;
        const int64_t limit = sign > 0 ? forward : backward;
        if (limit <= 0) continue;
        for (int32_t i = 1; i < maxSteps; ++i) {
            // Each place is worked out from i, not by adding steps, so rounding errors do not
            // build up. With 5.67 twips to a hundredth and a step of 100, the third number is at
            // 1701 twips.
            const int64_t twips = std::llround(double(i) * step * perHundredth);
            if (limit < twips) break;
            const int32_t at = ClampPixels(int64_t(origin) + int64_t(sign) * Pixels(int32_t(twips)));
            // Going forwards, a number 200 pixels past the far end means the rest are out of sight
            // too. Going backwards the loop must go on, because the origin may lie beyond the far
            // end while later numbers come back into view.
            if (at < -kPixelLimit / 2 || (Vertical ? at > Height + 200 : at > Width + 200)) {
                if (sign > 0) break;
            }
            const std::u16string number = Utf8ToUtf16(std::to_string(int64_t(i) * step / 100));
            SIZE size{};
            GetTextExtentPoint32W(dc, number.c_str(), int(number.size()), &size);
            // Both branches centre the number on its mark. Turned text runs upwards from its
            // starting point, so the vertical ruler starts half a length below: a number 20 pixels
            // long at 100 starts at 110 and ends at 90.
            if (!Vertical)
                TextOutW(dc, at - size.cx / 2, (g.Text.Top + g.Text.Bottom - size.cy) / 2 + 1, number.c_str(),
                         int(number.size()));
            else
                TextOutW(dc, (g.Text.Left + g.Text.Right - size.cy) / 2, at + size.cx / 2, number.c_str(),
                         int(number.size()));
        }
        if (sub <= 1) continue;
        for (int32_t i = 1; i < maxSteps * sub; ++i) {
            const int64_t twips = std::llround(double(i) * step * perHundredth / sub);
            // A tick exactly at the limit is drawn on the vertical ruler but not on the horizontal
            // one.
            if (Vertical ? limit < twips : limit <= twips) break;
            // Multiples of sub fall on the major steps, where the numbers already stand.
            if (i % sub == 0) continue;
            // Where the unit has half-step ticks, the middle one gets its own length. With eight
            // subdivisions that is the fourth, the twelfth and so on.
            const int32_t length = halfTicks && i % sub == sub / 2 ? m.BandTop : m.MarkWidth;
            const int32_t at = ClampPixels(int64_t(origin) + int64_t(sign) * Pixels(int32_t(twips)) - lw / 2);
            if (!Vertical)
                b.FillBox(at, (g.Text.Top + g.Text.Bottom - length) / 2, lw, length, text);
            else
                b.FillBox((g.Text.Left + g.Text.Right - length) / 2, at, length, lw, text);
        }
    }
    SelectObject(dc, oldFont);
}

void TRuler::PaintTableBoundaries() {
    for (int32_t k = 0; k < Geometry.CellCount; ++k)
        ServiceBitmap().FillRect(Geometry.Cells[k], Colour(kPalRulerMargin));
}

// Paints the space between neighbouring columns as margin, with a background strip on either side.
// Offsets start at the text area's left edge and not at C, because ColumnLeft is itself measured
// from there.
void TRuler::PaintColumnGaps() {
    const TRulerSnapshot& s = Snapshot;
    if (s.Draft || s.ColumnCount < 2) return;
    const TRulerMetrics& m = RulerMetrics();
    TServiceBitmap& b = ServiceBitmap();
    TRect text = Geometry.Text;
    text.Right = std::max(text.Right, text.Left + 1);
    for (int32_t k = 0; k + 1 < s.ColumnCount; ++k) {
        const int32_t left = ClampPixels(int64_t(text.Left) + Pixels(s.ColumnLeft[k] + s.ColumnWidth[k]));
        // If the next column starts before this one ends, the gap gets zero width instead of a
        // negative one.
        const int32_t right = std::max(left, ClampPixels(int64_t(text.Left) + Pixels(s.ColumnLeft[k + 1])));
        const TRect gap{left, text.Top, right, text.Bottom};
        b.FillBounds(left - m.ColumnStrip, text.Top, left, text.Bottom, Colour(kPalRulerBackground));
        b.FillBounds(right, text.Top, right + m.ColumnStrip, text.Bottom, Colour(kPalRulerBackground));
        b.FillRect(gap, Colour(kPalRulerMargin));
        const int32_t w = gap.Width();
        // Columns of unequal width get a grip of dots in the gap if it is wide enough. Dots sit on
        // every second pixel, so a grip size of 5 gives three rows of three.
        if (!s.EqualColumns && w > m.GripSize) {
            const int32_t cx = (gap.Left + gap.Right) / 2 - m.GripSize / 2 - 1;
            const int32_t cy = (gap.Top + gap.Bottom) / 2 - m.GripSize / 2 - 1;
            for (int32_t dy = 0; dy < m.GripSize; dy += 2)
                for (int32_t dx = 0; dx < m.GripSize; dx += 2) {
                    const int32_t x = cx + dx, y = cy + dy;
                    // Keeps the dots at least one pixel inside the gap on all sides.
                    if (x > gap.Left && x < gap.Right - 1 && y > gap.Top && y < gap.Bottom - 1)
                        b.SetPixel(x, y, Colour(kPalRulerCore));
                }
        }
        // Wider gaps also get a raised line near each end. The second fill covers the left column
        // of a two-pixel light bar but stops one row short, leaving light along its right and
        // bottom. Offsets 3 and 5 leave three free pixels outside both bars.
        if (w > 2 * m.GripSize) {
            for (int32_t x : {gap.Left + 3, gap.Right - 5}) {
                b.FillBounds(x, gap.Top + 3, x + 2, gap.Bottom - 3, Colour(kPalRulerCore));
                b.FillBounds(x, gap.Top + 3, x + 1, gap.Bottom - 4, Colour(kPalRulerBackground));
            }
        }
    }
}

// Kind 0 is a box with its point down, kind 2 a box with its point up, and kind 1 is like kind 2
// with a second box below the band. The x given is the column of the point. A grey marker takes
// the fill colour for its highlight, so it looks flat.
void TRuler::PaintIndentMarker(int32_t kind, int32_t x, bool grey) {
    const TRulerMetrics& m = RulerMetrics();
    TServiceBitmap& b = ServiceBitmap();
    const COLORREF outline = Colour(grey ? kPalRulerGreyedTab : kPalRulerText);
    const COLORREF fill = Colour(kPalRulerMargin);
    const COLORREF light = Colour(grey ? kPalRulerMargin : kPalRulerCore);
    const int32_t w = m.IndentMarkerWidth, h = m.IndentMarkerHeight, half = w / 2;
    // The centre works out as x again. A width of 9 spans x - 4 to x + 4, so an odd width makes
    // the marker symmetrical.
    const int32_t left = x - half, right = left + w, centre = left + half;
    // One row of the triangle: outline pixels at centre -/+ n, highlight and fill between.
    auto triangleRow = [&](int32_t y, int32_t n) {
        b.FillBounds(centre - n, y, centre - n + 1, y + 1, outline);
        b.FillBounds(centre + n, y, centre + n + 1, y + 1, outline);
        b.FillBounds(centre - n + 1, y, std::min(centre + n, centre - n + 2), y + 1, light);
        b.FillBounds(centre - n + 2, y, centre + n, y + 1, fill);
    };
    const int32_t bandBottom = Geometry.Band.Bottom;
    if (kind == 0) {
        const int32_t top = m.FirstLineMarkerTop, bottom = top + h;
        const int32_t boxBottom = bottom - half;
        b.FillBounds(left, top, right, top + 1, outline);
        b.FillBounds(left, top, left + 1, boxBottom, outline);
        b.FillBounds(right - 1, top, right, boxBottom, outline);
        b.FillBounds(left + 1, top + 1, right - 1, boxBottom, fill);
        b.FillBounds(left + 1, top + 1, right - 2, top + 2, light);
        b.FillBounds(left + 1, top + 2, left + 2, boxBottom, light);
        // Rows are laid from the tip upwards, the widest one meeting the lower end of the box.
        for (int32_t n = 0; n < half; ++n) triangleRow(bottom - 1 - n, n);
        return;
    }
    // The other kinds stand on the band's bottom edge, and their rows widen downwards from the
    // tip.
    const int32_t top = bandBottom - h, bottom = bandBottom;
    for (int32_t n = 0; n < half; ++n) triangleRow(top + n, n);
    const int32_t boxTop = top + half;
    b.FillBounds(left, boxTop, left + 1, bottom, outline);
    b.FillBounds(right - 1, boxTop, right, bottom, outline);
    b.FillBounds(left, bottom - 1, right, bottom, outline);
    b.FillBounds(left + 1, boxTop, right - 1, bottom - 1, fill);
    b.FillBounds(left + 1, boxTop, left + 2, bottom - 1, light);
    if (kind == 1) {
        const int32_t boxBottom = bandBottom + m.LeftMarkerBoxHeight;
        b.FrameBounds(left, bandBottom, right, boxBottom, outline);
        b.FillBounds(left + 1, bandBottom + 1, right - 1, boxBottom - 1, fill);
        b.FillBounds(left + 1, bandBottom + 1, right - 1, bandBottom + 2, light);
        b.FillBounds(left + 1, bandBottom + 1, left + 2, boxBottom - 1, light);
    }
}

// Draws the first-line, left and right indent markers. During a drag the old position is drawn
// grey first and the live marker after it, so the live one stays on top where they overlap.
void TRuler::PaintIndentMarkers() {
    const TRulerSnapshot& s = Snapshot;
    const TRulerGeometry& g = Geometry;
    // The first-line indent is relative to the left indent: a left of 720 with a first of -360
    // puts the marker at 360.
    auto firstX = [&](int32_t left, int32_t first) { return ColumnX(left + first); };
    auto rightX = [&](int32_t right) {
        return ClampPixels(int64_t(g.Text.Right) - g.C2 - Pixels(s.ReferenceRight + right));
    };
    const bool dragging = Drag.Kind == kRulerDragIndent;
    // If either value is undefined, both markers are drawn grey at the first paragraph's indents,
    // and the drag state is not consulted.
    if (Differs(s.FirstIndent) || Differs(s.LeftIndent)) {
        PaintIndentMarker(0, firstX(s.FirstParLeftIndent, s.FirstParFirstIndent), true);
        PaintIndentMarker(1, ColumnX(s.FirstParLeftIndent), true);
    } else {
        if (dragging && (Drag.Code == kRulerFirstIndent || Drag.Code == kRulerLeftIndentWithFirst))
            PaintIndentMarker(0, firstX(Drag.StartLeft, Drag.StartFirst), true);
        if (dragging && (Drag.Code == kRulerLeftIndent || Drag.Code == kRulerLeftIndentWithFirst))
            PaintIndentMarker(1, ColumnX(Drag.StartLeft), true);
        // Any indent drag except that of the right marker takes both values from Drag, because
        // moving the left indent alone can move the first-line marker too.
        const bool moved = dragging && Drag.Code != kRulerRightIndent;
        PaintIndentMarker(0, moved ? firstX(Drag.Left, Drag.First) : firstX(s.LeftIndent, s.FirstIndent), false);
        PaintIndentMarker(1, ColumnX(moved ? Drag.Left : s.LeftIndent), false);
    }
    if (Differs(s.RightIndent)) {
        PaintIndentMarker(2, rightX(s.FirstParRightIndent), true);
    } else {
        const bool moved = dragging && Drag.Code == kRulerRightIndent;
        if (moved) PaintIndentMarker(2, rightX(Drag.StartRight), true);
        PaintIndentMarker(2, rightX(moved ? Drag.Right : s.RightIndent), false);
    }
}

// A tab glyph with its top left at (x, y); state 0 normal, 1 grey, 2 new.
static void PaintTabGlyph(int32_t x, int32_t y, int32_t kind, int32_t state) {
    const TRulerMetrics& m = RulerMetrics();
    TServiceBitmap& b = ServiceBitmap();
    // The kind indexes the glyph size tables, so values outside 0 to 4 are brought to the nearest
    // end first.
    kind = std::clamp(kind, 0, 4);
    const COLORREF c = PaletteColor(state == 0 ? kPalRulerTab : state == 1 ? kPalRulerGreyedTab : kPalRulerNewTab);
    const int32_t t = 2 * m.LineWidth, w = m.TabGlyphWidth[kind], h = m.TabGlyphHeight[kind];
    switch (kind) {
        case kTabLeft:
            b.FillBox(x, y, t, h, c);
            b.FillBox(x + t, y + h - t, w - t, t, c);
            break;
        case kTabRight:
            b.FillBox(x + w - t, y, t, h, c);
            b.FillBox(x, y + h - t, w - t, t, c);
            break;
        // Centre and decimal share an upright on a foot; the decimal one adds a square at the top
        // right.
        case kTabCentre:
        case kTabDecimal:
            b.FillBox(x + (w - t) / 2, y, t, h - t, c);
            b.FillBox(x, y + h - t, w, t, c);
            if (kind == kTabDecimal) b.FillBox(x + w - t, y, t, t, c);
            break;
        default: b.FillBox(x, y, t, h, c); break;
    }
}

void TRuler::PaintTabStops() {
    const TRulerSnapshot& s = Snapshot;
    const TRulerMetrics& m = RulerMetrics();
    auto paintStop = [&](int32_t position, int32_t kind, int32_t state) {
        // Clamped here as well, since the glyph height is looked up before PaintTabGlyph does its
        // own clamping.
        kind = std::clamp(kind, 0, 4);
        PaintTabGlyph(ColumnX(position) - TabGlyphAnchor(kind), Geometry.Text.Bottom - m.TabGlyphHeight[kind], kind,
                      state);
    };
    const bool dragging = Drag.Kind == kRulerDragTab;
    if (s.TabTable > 0) {
        if (const TTabTable* table = TabManager().Table(s.TabTable)) {
            for (int32_t i = 0; i < table->Count; ++i) {
                const TTabStop stop = UnpackTabStop(table->Stop(i));
                // A stop being dragged stays in the table, so its old place is shown grey while
                // the live copy is drawn below.
                paintStop(stop.Position, stop.Alignment, dragging && i == Drag.Index ? 1 : 0);
            }
        }
    }
    // Nothing is drawn at the pointer while the drag would remove the stop; only the grey original
    // remains.
    if (dragging && !Drag.Remove) paintStop(Drag.Value, TabStopAlignment(Drag.StopWord), 0);
    if (PhantomShown) paintStop(PhantomPos, SelectedTabKind(), 2);
}

void TRuler::PaintDefaultTabMarks() {
    const TRulerSnapshot& s = Snapshot;
    const TRulerMetrics& m = RulerMetrics();
    // No marks when the tabs are undefined or the marks would be closer than the minimum. The test
    // for a positive interval also protects the division below.
    if (Differs(s.TabTable) || s.DefaultTab <= 0 || Pixels(s.DefaultTab) < m.DefaultTabMinimum) return;
    // The table's last entry is taken as its rightmost stop, so this relies on stops being kept in
    // ascending order.
    int32_t last = 0;
    if (s.TabTable > 0)
        if (const TTabTable* table = TabManager().Table(s.TabTable))
            if (table->Count > 0) last = TabStopPosition(table->Stop(table->Count - 1));
    const int64_t end = int64_t(Geometry.ColumnWidth) - s.ReferenceLeft;
    // The first multiple of the interval strictly beyond the last stop: with 720 and a last stop
    // at 1500 this gives (2 + 1) * 720 = 2160, and a stop at exactly 1440 gives 2160 as well.
    int64_t pos = (int64_t(last) / s.DefaultTab + 1) * s.DefaultTab;
    for (int32_t n = 0; pos <= end && n < 4096; ++n, pos += s.DefaultTab)
        ServiceBitmap().FillBox(ColumnX(int32_t(pos)) - m.LineWidth / 2, Geometry.Text.Bottom, m.LineWidth, m.Edge,
                                Colour(kPalRulerText));
}

// Draws the button at the left end that shows the kind of tab a click would set, as a bevelled box
// with the glyph centred in the strip.
void TRuler::PaintSelector() {
    TServiceBitmap& b = ServiceBitmap();
    const int32_t strip = ScaleUI(24), side = ScaleUI(17);
    b.FillBounds(0, 0, strip, Height, Colour(kPalRulerBackground));
    // At a scale of 100% the box runs from 3 to 20 both ways, inside a strip 24 wide.
    const int32_t left = ScaleUI(3), top = ScaleUI(7) / 2, right = left + side, bottom = top + side;
    b.FrameBounds(left, top, right, bottom - 1, Colour(kPalRulerMargin));
    b.FillBounds(left + 1, top + 1, right - 1, top + 2, Colour(kPalRulerCore));
    b.FillBounds(left + 1, top + 2, left + 2, bottom - 2, Colour(kPalRulerCore));
    b.FillBounds(left, bottom - 1, right, bottom, Colour(kPalRulerCore));
    const int32_t kind = std::clamp<int32_t>(SelectedTabKind(), 0, 4);
    const TRulerMetrics& m = RulerMetrics();
    PaintTabGlyph((strip - m.TabGlyphWidth[kind]) / 2, (strip - m.TabGlyphHeight[kind]) / 2, kind, 0);
}

}  // namespace vlx
