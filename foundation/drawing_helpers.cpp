/*
 * Provides the geometry, colour and line-painting helpers that need no object of their own. Region
 * helpers turn a rectangle into a temporary region and merge it into the caller's. Colour helpers
 * build on one another: channels are linearized into a luminance, two luminances give a contrast
 * ratio in hundredths, and EnsureContrast searches for a shade by that ratio. DrawWavyLine limits
 * the range to the visible part, has WaveVertices fill a shared buffer and paints it before the
 * buffer is used again.
 */
#include "foundation/drawing_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "foundation/canvas.h"

namespace vlx {

// Tenths of the way from a channel's value to 255 that LightenChannel moves it: 0 changes nothing
// and 10 gives white.
int32_t LightenFactor = 7;

namespace {

// Every colour whose luminance was asked for, kept for the whole run: line
// painting asks for contrasts for every run it paints.
std::unordered_map<uint32_t, float>& LuminanceCache() {
    static std::unordered_map<uint32_t, float> cache;
    return cache;
}

// The vertices of the last wavy line. It grows to the longest wave drawn
// and is never shrunk, so drawing a wave allocates nothing once warm.
std::vector<POINT>& WaveBuffer() {
    static std::vector<POINT> buffer = [] {
        std::vector<POINT> b;
        b.reserve(128);
        return b;
    }();
    return buffer;
}

// The remainder of floored division: always 0..m-1 for m > 0, so that the
// wave's ends align to the phase also left of x = 0.
int32_t FloorMod(int64_t v, int32_t m) {
    // C++ division truncates toward zero, so a negative v leaves a negative remainder: -3 with m =
    // 8 gives -3, which becomes 5.
    const int64_t r = v % m;
    return int32_t(r < 0 ? r + m : r);
}

uint8_t Red(COLORREF c) { return uint8_t(c); }
uint8_t Green(COLORREF c) { return uint8_t(c >> 8); }
uint8_t Blue(COLORREF c) { return uint8_t(c >> 16); }
// Each channel has to be within 0..255 already; a larger or negative value would spill into the
// bits of its neighbours.
COLORREF Rgb(int32_t r, int32_t g, int32_t b) { return COLORREF(uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16); }

}  // namespace

// ---- geometry and regions

void AddPixelToRegion(int32_t x, int32_t y, HRGN region) { AddBoundsToRegion(x, y, x + 1, y + 1, region); }

void AddBoundsToRegion(int32_t left, int32_t top, int32_t right, int32_t bottom, HRGN region) {
    AddRectToRegion(TRect{left, top, right, bottom}, region);
}

// The region must already exist, since the union is written back into it. The right and bottom
// edges are exclusive, which is why AddPixelToRegion passes x + 1 and y + 1.
void AddRectToRegion(const TRect& rect, HRGN region) {
    HRGN part = CreateRectRgn(rect.Left, rect.Top, rect.Right, rect.Bottom);
    if (!part) return;
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
}

void ExcludeRectFromRegion(const TRect& rect, HRGN region) {
    HRGN part = CreateRectRgn(rect.Left, rect.Top, rect.Right, rect.Bottom);
    if (!part) return;
    CombineRgn(region, region, part, RGN_DIFF);
    DeleteObject(part);
}

// Intersects the rectangle in place and returns whether something is left. When nothing is left
// horizontally it returns before Top and Bottom are clipped, so the rectangle is meaningful only
// after true.
bool ClipRectTo(TRect& rect, const TRect& bounds) {
    rect.Left = std::max(rect.Left, bounds.Left);
    rect.Right = std::min(rect.Right, bounds.Right);
    if (rect.Left >= rect.Right) return false;
    rect.Top = std::max(rect.Top, bounds.Top);
    rect.Bottom = std::min(rect.Bottom, bounds.Bottom);
    return rect.Top < rect.Bottom;
}

bool PointsEqual(const TPoint& a, const TPoint& b) { return a.X == b.X && a.Y == b.Y; }

bool PointNearSegment(int32_t x, int32_t y, const TPoint& p1, const TPoint& p2, double tolerance) {
    // Projects the point onto the line and clamps to the segment. For (0,0)-(10,0) and the point
    // (13,4), t is 130 / 100 = 1.3, so p2 is nearest and the distance is 5. The variable length
    // holds the squared length; when it is 0, t = -1 selects p1.
    const int64_t dx = int64_t(p2.X) - p1.X;
    const int64_t dy = int64_t(p2.Y) - p1.Y;
    const int64_t length = dx * dx + dy * dy;
    const float t =
            length == 0 ? -1.0f : float(double(dx * (int64_t(x) - p1.X) + dy * (int64_t(y) - p1.Y)) / double(length));
    double nx = p1.X;
    double ny = p1.Y;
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
    const double v = double(c) / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

float RelativeLuminance(COLORREF color) {
    auto& cache = LuminanceCache();
    const auto found = cache.find(uint32_t(color));
    if (found != cache.end()) return found->second;
    const float value = float(0.2126 * LinearizeChannel(Red(color)) + 0.7152 * LinearizeChannel(Green(color)) +
                              0.0722 * LinearizeChannel(Blue(color)));
    cache.emplace(uint32_t(color), value);
    return value;
}

// The ratio times 100, from 100 for equal luminances to 2100 for black on white; the order of the
// arguments does not matter.
int32_t ContrastRatio(COLORREF a, COLORREF b) {
    long double l1 = RelativeLuminance(a);
    long double l2 = RelativeLuminance(b);
    if (l2 > l1) std::swap(l1, l2);
    // The guard keeps exact ratios (21:1 of black on white) from truncating
    // one below through the rounding of 0.05.
    return int32_t(100.0L * (l1 + 0.05L) / (l2 + 0.05L) + 1e-9L);
}

// A ratio of 350 or more keeps the colour. Otherwise a darker and a lighter candidate move away
// from it by step per channel, for at most six rounds: grey 128 with step 32 tries 96 and 160,
// then 64 and 192. The best candidate so far is returned, even if it stays below 350.
COLORREF EnsureContrast(COLORREF color, COLORREF background, int32_t step) {
    int32_t best = ContrastRatio(color, background);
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
        // The lighter candidate must beat both the best ratio so far and the darker one, so a tie
        // between the two goes to the darker.
        int32_t m = std::max(best, rD);
        if (rL > m) {
            result = lighter;
            m = rL;
        } else if (rD > best) {
            result = darker;
        }
        if (m > 500 || (darker == 0 && lighter == 0xFFFFFF)) break;
        best = m;
    }
    return result;
}

uint8_t LightenChannel(int32_t c) {
    c &= 0xFF;
    // With the factor 7, a channel of 100 becomes 100 + 155 * 7 / 10 = 208.
    return uint8_t(c + (255 - c) * LightenFactor / 10);
}

COLORREF LightenColor(COLORREF color) {
    return Rgb(LightenChannel(Red(color)), LightenChannel(Green(color)), LightenChannel(Blue(color)));
}

// ---- drawing

void FillRectColor(HDC dc, const TRect& rect, COLORREF color) {
    const RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
    ::FillRect(dc, &r, GetSolidBrush(int32_t(color & 0xFFFFFF)));
}

std::span<const POINT> WaveVertices(int32_t x1, int32_t x2, int32_t y, int32_t phase, int32_t period, int32_t amplitude,
                                    int32_t penWidth) {
    auto& points = WaveBuffer();
    points.clear();
    const int32_t p = std::max(period, 2);
    const int32_t half = p / 2;
    // Both ends are widened to whole periods so that the phase decides the shape. With x1 = 10, x2
    // = 20, phase 0 and period 8, start is 8 and end is 24: vertices lie at 8, 12, 16, 20 and 24,
    // with y + amplitude at 8, 16 and 24.
    const int64_t start = int64_t(x1) - FloorMod(int64_t(x1) + phase, p);
    const int64_t end = int64_t(x2) + p - FloorMod(int64_t(x2) + phase, p);
    const bool thick = penWidth > 2 && p > 2 && amplitude > 2;
    const int32_t w2 = penWidth / 2;
    for (int64_t x = start; x <= end; x += half) {
        int32_t vy = FloorMod(x + phase, p) == 0 ? y + amplitude : y - amplitude;
        if (!thick) {
            points.push_back(POINT{int32_t(x), vy});
            continue;
        }
        // A thick pen gets a flat peak of two vertices, pulled toward y by half the pen width so
        // that the stroke does not reach beyond the amplitude.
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
    if (kind != ERROR) {
        // One extra period on each side keeps the cut ends outside the visible area.
        x1 = std::max<int64_t>(x1, int64_t(box.left) - p);
        x2 = std::min<int64_t>(x2, int64_t(box.right) + p);
        if (x2 < x1) return;
    }
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    const bool hadClip = saved && GetClipRgn(dc, saved) == 1;
    const int32_t reach = 2 * amplitude + penWidth;
    // WaveVertices overshoots x1 and x2 to whole periods; this clip trims the overshoot. The
    // caller's clip was copied beforehand and is put back at the end.
    IntersectClipRect(dc, x1, y - reach - 1, x2, y + reach + 2);
    const std::span<const POINT> points = WaveVertices(x1, x2, y, phase, p, amplitude, penWidth);
    HPEN pen = CreatePen(PS_SOLID, penWidth, color & 0xFFFFFF);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polyline(dc, points.data(), int(points.size()));
    // The pen has to leave the DC before it can be deleted.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    // A null region removes the clip, which restores a DC that had none. SelectClipRgn works on a
    // copy, so the saved region can be deleted afterwards.
    SelectClipRgn(dc, hadClip ? saved : nullptr);
    if (saved) DeleteObject(saved);
}

}  // namespace vlx
