/*
 * Works out colours and geometry for painting and draws small shapes, through GDI or straight into
 * the back buffer. A contrast check goes from channel look-up to luminance to ratio, and
 * EnsureContrast repeats it over shifted variants of a colour. Waves are computed into one shared
 * vertex buffer, which the next wave overwrites, and stroked by DrawWavyLine; the underline
 * samples use the same path. The routines ending in On pick the target by comparing the DC with
 * the back buffer's. InitDrawingMetrics has to run before underline samples are drawn, since they
 * take their thicknesses and lengths from the tables it fills.
 */
#include "graphics/drawing_helpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "graphics/back_buffer.h"
#include "graphics/canvas.h"
#include "graphics/pictures/bitmaps.h"
#include "platform/user/user_api.h"

namespace vlx {

// Global state, not a parameter: LightenBitmap swaps in its own factor while it builds its table,
// and LightenColor uses whatever value stands here.
int32_t LightenFactor = 7;
// A length of n pixels is read at index n - 1. The entries are zero until InitDrawingMetrics runs,
// and a bar drawn with such a thickness has no height.
int32_t ScaledPixels[kScaledPixelCount] = {};
TUnderlineSampleLengths UnderlineSampleLengths;

namespace {

// The linear value of every channel value, computed once: a luminance is
// then three look-ups, however many colours a document uses (line painting
// asks for contrasts for every run it paints).
const std::array<double, 256>& LinearChannels() {
    // A local static is built on the first call, so nothing depends on the order in which global
    // objects are set up.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int32_t c = 0; c < 256; ++c) t[size_t(c)] = LinearizeChannel(c);
        return t;
    }();
    return table;
}

// The vertices of the last wavy line. It grows to the longest wave drawn
// and is never shrunk, so drawing a wave allocates nothing once warm.
std::vector<POINT>& WaveBuffer() {
    // Room for 128 points holds a thin wave of 127 half periods, or 381 pixels at a half period of
    // 3, before the buffer first has to grow.
    static std::vector<POINT> buffer = [] {
        std::vector<POINT> b;
        b.reserve(128);
        return b;
    }();
    return buffer;
}

// Limits half-period steps, not stored points: a thick wave stores two points for each step, so
// its buffer can reach about twice this number.
constexpr int64_t kMaxWaveVertices = 1 << 20;

// The remainder of floored division: always 0..m-1 for m > 0, so that the
// wave's ends align to the phase also left of x = 0.
int32_t FloorMod(int64_t v, int32_t m) {
    // C++ division truncates toward zero, so -7 % 6 is -1; adding 6 gives 5, the place in the
    // period that x = -7 really has.
    const int64_t r = v % m;
    return int32_t(r < 0 ? r + m : r);
}

// A canvas colour that names a system colour.
constexpr int32_t SystemColorValue(int index) { return int32_t(0x80000000u | uint32_t(index)); }

// The narrowing casts keep eight bits, so no mask is needed here and the high byte of a colour
// reaches none of the three channels.
uint8_t Red(COLORREF c) { return uint8_t(c); }
uint8_t Green(COLORREF c) { return uint8_t(c >> 8); }
uint8_t Blue(COLORREF c) { return uint8_t(c >> 16); }
// Expects each channel to be 0 to 255 already. Nothing is masked, and a larger or negative value
// would spill into its neighbours, which is why EnsureContrast clamps before it calls this.
COLORREF Rgb(int32_t r, int32_t g, int32_t b) { return COLORREF(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16); }

}  // namespace

// ---- geometry and regions

void AddPixelToRegion(int32_t x, int32_t y, HRGN region) { AddBoundsToRegion(x, y, x + 1, y + 1, region); }

// Right and bottom are exclusive, so AddPixelToRegion passes x + 1 and y + 1 to cover a single
// pixel.
void AddBoundsToRegion(int32_t left, int32_t top, int32_t right, int32_t bottom, HRGN region) {
    AddRectToRegion(TRect{left, top, right, bottom}, region);
}

void AddRectToRegion(const TRect& rect, HRGN region) {
    HRGN part = CreateRectRgn(rect.Left, rect.Top, rect.Right, rect.Bottom);
    // When GDI cannot make the temporary region, the target region keeps its former shape.
    if (!part) return;
    // CombineRgn accepts one region as both source and target, so the caller's handle stays the
    // same and only its shape changes.
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
}

// The counterpart of AddRectToRegion: the temporary region is subtracted instead of joined, and it
// is deleted here in the same way.
void ExcludeRectFromRegion(const TRect& rect, HRGN region) {
    HRGN part = CreateRectRgn(rect.Left, rect.Top, rect.Right, rect.Bottom);
    if (!part) return;
    CombineRgn(region, region, part, RGN_DIFF);
    DeleteObject(part);
}

// Asks GDI twice, first for the size in bytes and then for the data, which is a header followed by
// packed RECTs. A null region or a failing call leaves out empty, never with the rectangles of an
// earlier call.
void RegionRects(HRGN region, std::vector<TRect>& out) {
    out.clear();
    if (!region) return;
    const DWORD size = GetRegionData(region, 0, nullptr);
    if (size < sizeof(RGNDATAHEADER)) return;
    std::vector<uint8_t> bytes(size);
    auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
    if (GetRegionData(region, size, data) == 0) return;
    // The count in the header is capped by the number of RECTs that fit behind it, so the loop
    // stays inside the buffer: 64 bytes less a 32-byte header leave room for two.
    const DWORD room = DWORD((size - sizeof(RGNDATAHEADER)) / sizeof(RECT));
    const DWORD count = std::min(data->rdh.nCount, room);
    const auto* rects = reinterpret_cast<const RECT*>(bytes.data() + sizeof(RGNDATAHEADER));
    for (DWORD i = 0; i < count; ++i) out.push_back({rects[i].left, rects[i].top, rects[i].right, rects[i].bottom});
}

// Left and right are already changed when the width test fails, so rect is of no use after false.
// A rect from 0 to 10 against bounds from 20 to 30 becomes left 20, right 10.
bool ClipRectTo(TRect& rect, const TRect& bounds) {
    rect.Left = std::max(rect.Left, bounds.Left);
    rect.Right = std::min(rect.Right, bounds.Right);
    if (rect.Left >= rect.Right) return false;
    rect.Top = std::max(rect.Top, bounds.Top);
    rect.Bottom = std::min(rect.Bottom, bounds.Bottom);
    return rect.Top < rect.Bottom;
}

TPoint MouseScreenPos() {
    POINT p{};
    // GetCursorPos can fail, for instance while another desktop has the input; the caller then
    // gets a default point and no other sign.
    if (!GetCursorPos(&p)) return TPoint{};
    return TPoint{p.x, p.y};
}

bool PointsEqual(const TPoint& a, const TPoint& b) { return a.X == b.X && a.Y == b.Y; }

// Projects the point onto the line through p1 and p2 and measures the distance to the nearest
// place on the segment. For (5, 3) and a segment from (0, 0) to (10, 0), t is 50 / 100 = 0.5, the
// nearest place is (5, 0) and the distance is 3.
bool PointNearSegment(int32_t x, int32_t y, const TPoint& p1, const TPoint& p2, double tolerance) {
    // Widened before subtracting, since the difference of two 32-bit coordinates may not fit in 32
    // bits.
    const int64_t dx = int64_t(p2.X) - p1.X;
    const int64_t dy = int64_t(p2.Y) - p1.Y;
    const int64_t length = dx * dx + dy * dy;
    // A segment of no length would divide by zero; t = -1 sends it to the p1 case, so the distance
    // to that single point is measured.
    const float t =
            length == 0 ? -1.0f : float(double(dx * (int64_t(x) - p1.X) + dy * (int64_t(y) - p1.Y)) / double(length));
    double nx = p1.X;
    double ny = p1.Y;
    // Beyond either end the nearest place is the end point itself: p2 for t above 1, and p1,
    // already set above, for t below 0.
    if (t > 1) {
        nx = p2.X;
        ny = p2.Y;
    } else if (t >= 0) {
        nx = p1.X + double(t) * double(dx);
        ny = p1.Y + double(t) * double(dy);
    }
    return tolerance >= std::hypot(double(x) - nx, double(y) - ny);
}

// ---- colour arithmetic

double LinearizeChannel(int32_t c) {
    // The sRGB curve to linear light: a straight part for dark values and a power curve above it.
    // Channel 10 (0.0392) is the last on the straight part; 0 gives 0 and 255 gives 1.
    const double v = double(c) / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The three weights add up to 1, so black gives 0 and white gives 1.
float RelativeLuminance(COLORREF color) {
    const std::array<double, 256>& lin = LinearChannels();
    return float(0.2126 * lin[Red(color)] + 0.7152 * lin[Green(color)] + 0.0722 * lin[Blue(color)]);
}

// The brighter colour goes on top of the fraction, so the order of the arguments does not matter
// and results run from 100 to 2100. The 0.05 added to both sides keeps the divisor above zero for
// black.
int32_t ContrastRatio(COLORREF a, COLORREF b) {
    long double l1 = RelativeLuminance(a);
    long double l2 = RelativeLuminance(b);
    if (l2 > l1) std::swap(l1, l2);
    // The guard keeps exact ratios (21:1 of black on white) from truncating
    // one below through the rounding of 0.05.
    return int32_t(100.0L * (l1 + 0.05L) / (l2 + 0.05L) + 1e-9L);
}

// Moves a darker and a lighter variant away from color together and keeps the best contrast met.
// Silver 0xC0C0C0 on white with step 32 starts at 181; its darker variants reach 261, 394 and 628,
// so the third round ends the search with 0x606060.
COLORREF EnsureContrast(COLORREF color, COLORREF background, int32_t step) {
    int32_t best = ContrastRatio(color, background);
    // A colour that passes is returned as it came, high byte included, whereas the variants below
    // have a zero high byte.
    if (best >= 350) return color;
    COLORREF darker = color & 0xFFFFFF;
    COLORREF lighter = color & 0xFFFFFF;
    COLORREF result = color;
    for (int round = 0; round < 6; ++round) {
        darker = Rgb(std::max(Red(darker) - step, 0), std::max(Green(darker) - step, 0),
                     std::max(Blue(darker) - step, 0));
        lighter = Rgb(std::min(Red(lighter) + step, 255), std::min(Green(lighter) + step, 255),
                      std::min(Blue(lighter) + step, 255));
        const int32_t rD = ContrastRatio(darker, background);
        const int32_t rL = ContrastRatio(lighter, background);
        // The lighter variant has to beat both the earlier best and the darker one, so on a tie
        // between the two variants the darker wins.
        int32_t m = std::max(best, rD);
        if (rL > m) {
            result = lighter;
            m = rL;
        } else if (rD > best) {
            result = darker;
        }
        // Once started, the search aims past a ratio of 5, not just the 3.5 that would have spared
        // the colour. It also ends when black and white are reached, since neither variant can
        // move further.
        if (m > 500 || (darker == 0 && lighter == 0xFFFFFF)) break;
        best = m;
    }
    return result;
}

// Moves c by LightenFactor tenths of its distance to 255. With factor 7, 55 becomes 55 + 200 * 7 /
// 10 = 195, 0 becomes 178 and 255 stays. Factors from 0 to 10 keep the result within a byte.
uint8_t LightenChannel(int32_t c) {
    c &= 0xFF;
    return uint8_t(c + (255 - c) * LightenFactor / 10);
}

COLORREF LightenColor(COLORREF color) {
    return Rgb(LightenChannel(Red(color)), LightenChannel(Green(color)), LightenChannel(Blue(color)));
}

void LightenBitmap(TBitmap& bitmap, int32_t factor) {
    const int32_t saved = LightenFactor;
    // LightenChannel reads its factor from the global, so the global is replaced just while the
    // table is filled and restored before any of the returns below.
    LightenFactor = factor;
    uint8_t table[256];
    for (int32_t c = 0; c < 256; ++c) table[c] = LightenChannel(c);
    LightenFactor = saved;
    // Must come before the rows are read: the loop counts on three bytes a pixel. All three
    // channels go through the same table, so their order in memory does not matter.
    bitmap.Set24BitFormat();
    const int32_t width = bitmap.GetWidth();
    const int32_t height = bitmap.GetHeight();
    if (width <= 0 || height <= 0) return;
    // Only the pixel bytes are changed; padding at the end of a row stays as it is.
    const size_t rowBytes = size_t(width) * 3;
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* line = bitmap.GetScanLine(row);
        if (!line) return;
        for (size_t i = 0; i < rowBytes; ++i) line[i] = table[line[i]];
    }
}

// ---- drawing

void FillRectColor(HDC dc, const TRect& rect, COLORREF color) {
    // The brush is the shared one from GetSolidBrush, so it is not deleted after the fill.
    const RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
    ::FillRect(dc, &r, GetSolidBrush(int32_t(color & 0xFFFFFF)));
}

std::span<const POINT> WaveVertices(int32_t x1, int32_t x2, int32_t y, int32_t phase, int32_t period, int32_t amplitude,
                                    int32_t penWidth) {
    auto& points = WaveBuffer();
    points.clear();
    // A period below 2 would make the half period 0, and the vertex loop would never advance.
    const int32_t p = std::max(period, 2);
    const int32_t half = p / 2;
    // Rounds x1 down to the start of its period: x1 = 4 with phase 0 and period 6 starts at 0, and
    // x2 = 12 ends at 18, giving seven vertices 3 apart. The sums are 64-bit so that ends near the
    // 32-bit limits do not overflow.
    const int64_t start = int64_t(x1) - FloorMod(int64_t(x1) + phase, p);
    // A wave never holds more than kMaxWaveVertices crests, whatever range
    // it is asked for (DrawWavyLine cuts its range to the visible part).
    const int64_t end = std::min<int64_t>(int64_t(x2) + p - FloorMod(int64_t(x2) + phase, p),
                                          start + int64_t(half) * kMaxWaveVertices);
    const bool thick = penWidth > 2 && p > 2 && amplitude > 2;
    const int32_t w2 = penWidth / 2;
    for (int64_t x = start; x <= end; x += half) {
        int32_t vy = FloorMod(x + phase, p) == 0 ? y + amplitude : y - amplitude;
        if (!thick) {
            points.push_back(POINT{int32_t(x), vy});
            continue;
        }
        // Pulls the crest toward y by half the pen, because a wide stroke reaches that much
        // further out. With y = 10, amplitude 3 and pen 4, the crest at x = 0 moves from 13 to 11
        // and becomes the points (-1, 11) and (3, 11).
        vy = vy < y ? vy + w2 : vy - w2;
        points.push_back(POINT{int32_t(x - (w2 - 1)), vy});
        points.push_back(POINT{int32_t(x + penWidth - 1), vy});
    }
    return points;
}

void DrawWavyLine(HDC dc, int32_t x1, int32_t x2, int32_t y, int32_t phase, int32_t period, int32_t amplitude,
                  int32_t penWidth, COLORREF color) {
    if (!dc || x2 < x1) return;
    const int32_t p = std::max(period, 2);
    // Only the part the DC can show is walked: a wave far wider than the
    // surface costs no more than one across it. The vertices depend only on
    // the phase, so the visible part is the same.
    RECT box{};
    const int kind = GetClipBox(dc, &box);
    if (kind == NULLREGION) return;
    // If the clip box cannot be found, the range stays as asked and only the limit in WaveVertices
    // bounds the work.
    if (kind != ERROR) {
        // One period of slack on both sides keeps the strokes that cross the edge of the visible
        // box.
        x1 = std::max<int64_t>(x1, int64_t(box.left) - p);
        x2 = std::min<int64_t>(x2, int64_t(box.right) + p);
        if (x2 < x1) return;
    }
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn returns 1 only when the DC has a clip region of its own. Otherwise the null
    // region selected at the end takes away the clip set below, which restores the state of having
    // none.
    const bool hadClip = saved && GetClipRgn(dc, saved) == 1;
    const int32_t reach = 2 * amplitude + penWidth;
    // The vertices run past x1 and x2 to whole periods; this clip cuts the wave off at the asked
    // ends as well as holding it to its band.
    IntersectClipRect(dc, x1, y - reach - 1, x2, y + reach + 2);
    const std::span<const POINT> points = WaveVertices(x1, x2, y, phase, p, amplitude, penWidth);
    HPEN pen = CreatePen(PS_SOLID, penWidth, color & 0xFFFFFF);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polyline(dc, points.data(), int(points.size()));
    // A pen must be out of the DC before it can be deleted, so the old one goes back first.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    // SelectClipRgn works with a copy of the region, so the saved handle can be deleted right
    // after.
    SelectClipRgn(dc, hadClip ? saved : nullptr);
    if (saved) DeleteObject(saved);
}

// A dark line with a light one directly below reads as a groove pressed into the surface. The
// canvas pen is left in the highlight colour.
void DrawEtchedLine(TCanvas& canvas, int32_t x1, int32_t x2, int32_t y) {
    canvas.Pen->SetColor(SystemColorValue(COLOR_BTNSHADOW));
    canvas.MoveTo(x1, y);
    canvas.LineTo(x2, y);
    canvas.Pen->SetColor(SystemColorValue(COLOR_BTNHIGHLIGHT));
    canvas.MoveTo(x1, y + 1);
    canvas.LineTo(x2, y + 1);
}

// Right and bottom are exclusive, hence the - 1: a frame from 0 to 10 runs along 0 and 9. The
// canvas pen is left in colour2.
void DrawFrame3D(TCanvas& canvas, const TRect& rect, COLORREF colour1, COLORREF colour2) {
    const POINT topLeft[] = {{rect.Left, rect.Bottom - 1}, {rect.Left, rect.Top}, {rect.Right - 1, rect.Top}};
    const POINT bottomRight[] = {
            {rect.Right - 1, rect.Top}, {rect.Right - 1, rect.Bottom - 1}, {rect.Left, rect.Bottom - 1}};
    canvas.Pen->SetColor(int32_t(colour1 & 0xFFFFFF));
    canvas.Polyline(topLeft, 2);
    canvas.Pen->SetColor(int32_t(colour2 & 0xFFFFFF));
    canvas.Polyline(bottomRight, 2);
}

// The first dot at or after from of a dotted line that starts at start with
// a dot every 5 pixels.
int64_t FirstDotFrom(int64_t start, int64_t from) { return from <= start ? start : start + (from - start + 4) / 5 * 5; }

void DottedHLine(HDC dc, int32_t x1, int32_t x2, int32_t y, COLORREF color) {
    // A line width of zero still gives dots one pixel thick.
    const int32_t u = std::max(UILineWidth, 1);
    // Only the dots the DC can show are walked.
    int64_t first = x1, last = x2;
    RECT box{};
    if (GetClipBox(dc, &box) != ERROR) {
        // Skips to the visible part without leaving the grid of dots: a line from 0 with the box
        // starting at 12 begins at (12 + 4) / 5 * 5 = 15. A line repainted in strips therefore
        // keeps its dots in place.
        first = FirstDotFrom(x1, box.left);
        last = std::min<int64_t>(x2, box.right);
    }
    for (int64_t x = first; x <= last; x += 5)
        for (int32_t n = u - 1; n >= 0; --n) SetPixelV(dc, int32_t(x), y + n, color);
}

// The same walk with the axes exchanged: each dot is u pixels wide and one pixel high.
void DottedVLine(HDC dc, int32_t x, int32_t y1, int32_t y2, COLORREF color) {
    const int32_t u = std::max(UILineWidth, 1);
    int64_t first = y1, last = y2;
    RECT box{};
    if (GetClipBox(dc, &box) != ERROR) {
        first = FirstDotFrom(y1, box.top);
        last = std::min<int64_t>(y2, box.bottom);
    }
    for (int64_t y = first; y <= last; y += 5)
        for (int32_t n = u - 1; n >= 0; --n) SetPixelV(dc, x + n, int32_t(y), color);
}

// The null test keeps a null DC from matching a back buffer whose own DC is null.
bool IsBackBufferDC(HDC dc) { return dc && dc == ServiceBitmap().DC; }

void FillRectOn(HDC dc, const TRect& rect, COLORREF color) {
    if (IsEmpty(rect)) return;
    if (IsBackBufferDC(dc))
        ServiceBitmap().FillRect(rect, color);
    else
        FillRectColor(dc, rect, color);
}

// The pattern argument has an effect only in the back buffer. Both ends are inclusive, so x1 equal
// to x2 still draws, and only a reversed range is dropped.
void PatternHLineOn(HDC dc, int32_t x1, int32_t x2, int32_t y, COLORREF color, int32_t pattern) {
    if (x2 < x1) return;
    if (IsBackBufferDC(dc))
        ServiceBitmap().PatternHLine(x1, x2, y, color, pattern);
    else
        DottedHLine(dc, x1, x2, y, color);
}

void PatternVLineOn(HDC dc, int32_t x, int32_t y1, int32_t y2, COLORREF color, int32_t pattern) {
    if (y2 < y1) return;
    if (IsBackBufferDC(dc))
        ServiceBitmap().PatternVLine(x, y1, y2, color, pattern);
    else
        DottedVLine(dc, x, y1, y2, color);
}

// Reads the scale and line width as they are at the call, so a later change shows only after
// another run. A line width of 2 gives sample lengths of 2, 4, 6 and 8.
void InitDrawingMetrics() {
    for (int32_t k = 0; k < kScaledPixelCount; ++k) ScaledPixels[k] = ScaleByDPI(k + 1);
    const int32_t u = std::max(UILineWidth, 1);
    UnderlineSampleLengths = TUnderlineSampleLengths{u, 2 * u, 3 * u, 4 * u};
}

namespace {

// One piece of an underline sample: a bar from x, len long, cut at the
// rectangle's right edge.
void SamplePiece(TCanvas& canvas, const TRect& rect, int32_t x, int32_t len, int32_t top, int32_t t) {
    // A piece that starts at or past the right edge is dropped. DrawUnderlineSample relies on
    // this, since the last period it draws may lie partly or wholly outside.
    const int32_t right = std::min(x + len, rect.Right);
    if (right <= x) return;
    canvas.FillRect(RECT{x, top, right, top + t});
}

// The pieces of one period of a patterned underline sample, as (offset,
// length) in units of u.
struct TSamplePattern {
    // The period includes the gaps: in kDashDot the dash covers 0 to 8 and the dot 10 to 12, and
    // the next dash starts at 14.
    int32_t Period;
    int32_t Count;
    // Only the first Count rows are used; the rest are zero.
    int32_t Pieces[3][2];
};

// Codes 16 apart share a pattern, such as 4 and 20 or 39 and 55. The second of each pair differs
// only in thickness, which DrawUnderlineSample works out from the code.
const TSamplePattern* SamplePatternOf(int32_t code) {
    static constexpr TSamplePattern kDotted{4, 1, {{0, 2}}};
    static constexpr TSamplePattern kDash{12, 1, {{0, 8}}};
    static constexpr TSamplePattern kDashDot{14, 2, {{0, 8}, {10, 2}}};
    static constexpr TSamplePattern kDashDotDot{18, 3, {{0, 8}, {10, 2}, {14, 2}}};
    static constexpr TSamplePattern kLongDash{20, 1, {{0, 12}}};
    switch (code) {
        case 4:
        case 20: return &kDotted;
        case 7:
        case 23: return &kDash;
        case 9:
        case 25: return &kDashDot;
        case 10:
        case 26: return &kDashDotDot;
        case 39:
        case 55: return &kLongDash;
        default: return nullptr;
    }
}

void SampleText(TCanvas& canvas, const TRect& rect, TText text, bool centred) {
    const std::u16string s = TxtW(text);
    const RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
    // With a clear brush the text is drawn without a filled background. The style is set to solid
    // afterwards, whatever it was before.
    canvas.Brush->SetStyle(bsClear);
    const int32_t y = canvas.CenteredTextTop(r);
    const int32_t x = centred ? rect.Left + (rect.Right - rect.Left - canvas.TextWidth(s)) / 2 : rect.Left;
    canvas.TextOut(x, y, s);
    canvas.Brush->SetStyle(bsSolid);
}

}  // namespace

// Codes 0 and 2 show a text, 1, 3 and 6 solid bars, and 11, 27 and 43 waves. The others go through
// the pattern table, and a code that is not there draws nothing.
void DrawUnderlineSample(TCanvas& canvas, const TRect& rect, int32_t code, bool centred) {
    const TUnderlineSampleLengths& lengths = UnderlineSampleLengths;
    const int32_t u = std::max(lengths.Unit, 1);
    const int32_t middle2 = rect.Top + rect.Bottom;  // twice the middle
    switch (code) {
        case 0: SampleText(canvas, rect, TText::UnderlineNone, centred); return;
        case 2: SampleText(canvas, rect, TText::UnderlineWordsOnly, centred); return;
        case 1:
        case 6: {
            const int32_t t = ScaledPixels[code == 1 ? 0 : 1];
            SamplePiece(canvas, rect, rect.Left, rect.Right - rect.Left, (middle2 - t) / 2, t);
            return;
        }
        case 3: {
            const int32_t t = ScaledPixels[0];
            // Two bars with a gap of the same thickness make a block 3 * t high, which is centred:
            // from top 0 to bottom 20 with t = 1, the bars lie at 8 and 10.
            const int32_t y0 = (middle2 - 3 * t) / 2;
            SamplePiece(canvas, rect, rect.Left, rect.Right - rect.Left, y0 + 2 * t, t);
            SamplePiece(canvas, rect, rect.Left, rect.Right - rect.Left, y0, t);
            return;
        }
        case 11:
        case 27:
        case 43: {
            HDC dc = canvas.GetHandle();
            // The wave is stroked with a GDI pen of its own, so the brush's colour is passed on as
            // a plain RGB value.
            const COLORREF colour = ColorToRGB(canvas.Brush->GetColor());
            const int32_t period = 2 * lengths.WaveHalfPeriod;
            const int32_t y = (middle2 - u) / 2;
            if (code == 43) {
                // The two waves lie around the middle: at unit 1 the spacing is 4, which puts them
                // at y + 2 and y - 2.
                DrawWavyLine(dc, rect.Left, rect.Right, y - 2 + lengths.DoubleWaveSpacing, rect.Left, period, u, u,
                             colour);
                DrawWavyLine(dc, rect.Left, rect.Right, y - 2, rect.Left, period, u, u, colour);
            } else {
                DrawWavyLine(dc, rect.Left, rect.Right, y, rect.Left, period, u, code == 27 ? 2 * u : u, colour);
            }
            return;
        }
        default: break;
    }
    const TSamplePattern* pattern = SamplePatternOf(code);
    if (!pattern) return;
    // Of the codes in the pattern table, 20, 23, 25, 26 and 55 are the thick forms; 39 is the thin
    // long dash despite its high number.
    const int32_t t = code >= 20 && code != 39 ? 2 * u : u;
    const int32_t top = (middle2 - t) / 2;
    const int32_t period = pattern->Period * u;
    // One period more than fits is drawn, and SamplePiece cuts it. At unit 1 a dash-dot across 100
    // pixels has 100 / 14 = 7 whole periods; the eighth starts at 98, its dash is cut to 2 pixels
    // and its dot is dropped.
    const int32_t periods = std::max(rect.Right - rect.Left, 0) / period;
    for (int32_t d = 0; d <= periods; ++d) {
        const int32_t x0 = rect.Left + d * period;
        for (int32_t i = 0; i < pattern->Count; ++i) {
            // The dots are the start-up dot length; dashes are whole units.
            const int32_t len = pattern->Pieces[i][1] == 2 ? lengths.Dot : pattern->Pieces[i][1] * u;
            SamplePiece(canvas, rect, x0 + pattern->Pieces[i][0] * u, len, top, t);
        }
    }
}

}  // namespace vlx
