// Scan conversion of polygons and flattening of curves.
//
// Vertices are held in 1/16 pixel (as the Windows interface keeps device
// coordinates in advanced mode) and every crossing of an edge with a row is
// computed exactly in 128-bit integers, so that pixels on an edge fall the
// same way wherever the polygon lies.

#include "platform/gdi/raster.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vlx::platform::gdi {

// Turns polygons into horizontal bands of pixel spans and curves into the points such polygons are
// made of. RasterizePolygons converts vertices to fixed-point edges, sweeps them from top to
// bottom and hands each band to a sink, which may paint it or, as in PolygonsToRegion, append it
// to a region. A row budget bounds the work, and exceeding it makes the conversion fail. The
// flattening functions append to the caller's list and choose their steps from a tolerance, the
// largest gap allowed between curve and chord.
void TPolygons::Add(std::span<const TPointD> polygon) {
    if (polygon.empty()) return;
    Points.insert(Points.end(), polygon.begin(), polygon.end());
    Counts.push_back(static_cast<int>(polygon.size()));
}

namespace {

constexpr int kSub = 16;  // subpixel steps

int64_t ToFixed(double v) {
    // NaN would pass both limit tests below, and converting it to an integer is undefined.
    if (!(v == v)) return 0;  // NaN
    const double limit = double(kCoordLimit) * kSub;
    // Rounds to the nearest sixteenth: 2.3 becomes 37.
    double f = std::round(v * kSub);
    if (f < -limit) f = -limit;
    if (f > limit) f = limit;
    return static_cast<int64_t>(f);
}

struct TEdge {
    int64_t X0, Y0, X1, Y1;  // fixed point, Y0 < Y1
    int Dir;
    // The half-open range lets edges that meet at a vertex count once on its row. An edge from 0.5
    // to 2.5 (8 to 40) covers rows 1 and 2.
    int YStart, YEnd;  // rows y with Y0 <= 16y < Y1
};

// Division truncates towards zero, which already rounds a negative quotient up, so only a positive
// remainder needs the extra step: 7 / 2 gives 4 and -7 / 2 gives -3.
int64_t CeilDiv(__int128 n, __int128 d) {  // d > 0
    __int128 q = n / d;
    if (n % d > 0) ++q;
    return static_cast<int64_t>(q);
}

// The first pixel column at or right of the edge's crossing with row y.
int64_t CrossingPixel(const TEdge& e, int64_t y) {
    const __int128 dy = e.Y1 - e.Y0;
    // The crossing is kept as a fraction over 16 * dy, with no rounding before the final division.
    // For an edge from (0, 0) to (10, 20) at row 5, n is 80 * 160 = 12800 over 320 * 16 = 5120, or
    // 2.5, so the column is 3.
    const __int128 n = __int128(e.X0) * dy + (__int128(y) * kSub - e.Y0) * (e.X1 - e.X0);
    return CeilDiv(n, dy * kSub);
}

struct TCrossing {
    int64_t Pixel;
    int Dir;
};

}  // namespace

bool RasterizePolygons(const TPolygons& polygons, int fillMode, const RECT& limit, TBandSink& sink) {
    if (limit.left >= limit.right || limit.top >= limit.bottom) return true;
    std::vector<TEdge> edges;
    edges.reserve(polygons.Points.size());
    size_t base = 0;
    for (int count : polygons.Counts) {
        // Counts that run past the points end the reading; edges collected so far are still drawn.
        if (count < 0 || base + size_t(count) > polygons.Points.size()) break;
        for (int i = 0; i < count; ++i) {
            const TPointD& a = polygons.Points[base + size_t(i)];
            // The modulo joins the last vertex back to the first.
            const TPointD& b = polygons.Points[base + size_t((i + 1) % count)];
            int64_t x0 = ToFixed(a.X), y0 = ToFixed(a.Y), x1 = ToFixed(b.X), y1 = ToFixed(b.Y);
            // A horizontal edge crosses no row; its neighbours bound the area.
            if (y0 == y1) continue;
            int dir = 1;
            if (y0 > y1) {
                std::swap(x0, x1);
                std::swap(y0, y1);
                // Edges are stored pointing down, so the sign remembers the original direction for
                // the winding count.
                dir = -1;
            }
            TEdge e{x0, y0, x1, y1, dir, 0, 0};
            e.YStart = static_cast<int>(CeilDiv(y0, kSub));
            e.YEnd = static_cast<int>(CeilDiv(y1, kSub));
            // The edge lies between two rows and touches neither.
            if (e.YStart >= e.YEnd) continue;
            edges.push_back(e);
        }
        base += size_t(count);
    }
    if (edges.empty()) return true;
    // Sorted by first row, edges can be admitted below with one running index.
    std::sort(edges.begin(), edges.end(), [](const TEdge& a, const TEdge& b) { return a.YStart < b.YStart; });
    // Rows under slanted edges are converted one by one: refuse at once when
    // they are more than the budget allows.
    int64_t slantedRows = 0, covered = INT64_MIN;
    for (const TEdge& e : edges) {
        if (e.X0 == e.X1) continue;
        // Starting from the rows already covered keeps overlapping edges from counting twice: rows
        // 0 to 10 and then 5 to 12 add 10 + 2 = 12. This depends on the sort above.
        const int64_t from = std::max<int64_t>({e.YStart, limit.top, covered});
        const int64_t to = std::min<int64_t>(e.YEnd, limit.bottom);
        if (to > from) {
            slantedRows += to - from;
            covered = to;
        }
        if (slantedRows > kRowBudget) return false;
    }

    std::vector<const TEdge*> active;
    std::vector<TCrossing> crossings;
    std::vector<TSpan> spans;
    size_t next = 0;
    int64_t budget = kRowBudget;
    int y = std::max<int>(edges.front().YStart, limit.top);
    while (y < limit.bottom) {
        while (next < edges.size() && edges[next].YStart <= y) active.push_back(&edges[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [y](const TEdge* e) { return e->YEnd <= y; }),
                     active.end());
        // The next row at which the set of edges changes.
        int64_t event = next < edges.size() ? edges[next].YStart : int64_t(limit.bottom);
        for (const TEdge* e : active) event = std::min<int64_t>(event, e->YEnd);
        if (active.empty()) {
            if (next >= edges.size()) break;
            // Jumps over the empty rows between separate shapes.
            y = static_cast<int>(std::max<int64_t>(event, y + 1));
            continue;
        }
        // Bands of vertical edges are charged too, one per band. Running out here can come after
        // some bands have reached the sink.
        if (--budget < 0) return false;
        // With vertical edges only, the crossings stay the same until the next event, so a
        // rectangle of whatever height takes one pass.
        const bool vertical = std::all_of(active.begin(), active.end(), [](const TEdge* e) { return e->X0 == e->X1; });
        crossings.clear();
        for (const TEdge* e : active) crossings.push_back(TCrossing{CrossingPixel(*e, y), e->Dir});
        std::sort(crossings.begin(), crossings.end(),
                  [](const TCrossing& a, const TCrossing& b) { return a.Pixel < b.Pixel; });
        spans.clear();
        int winding = 0;
        int64_t start = 0;
        for (const TCrossing& c : crossings) {
            // Two nested squares drawn in the same direction reach a winding of 2 inside: filled
            // under WINDING, a hole under the alternate rule.
            const bool before = fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
            winding += c.Dir;
            const bool after = fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
            if (!before && after) start = c.Pixel;
            if (before && !after) {
                const int64_t x0 = std::max<int64_t>(start, limit.left);
                const int64_t x1 = std::min<int64_t>(c.Pixel, limit.right);
                if (x0 >= x1) continue;
                // Touching spans are merged, so the sink gets spans in order with a gap between
                // them: 0 to 5 and 5 to 9 arrive as 0 to 9.
                if (!spans.empty() && spans.back().X1 >= x0) {
                    spans.back().X1 = std::max<int>(spans.back().X1, int(x1));
                } else {
                    spans.push_back(TSpan{int(x0), int(x1)});
                }
            }
        }
        const int bottom = vertical ? static_cast<int>(std::min<int64_t>(event, limit.bottom)) : y + 1;
        if (!spans.empty()) sink.Band(y, bottom, spans);
        y = std::max(bottom, y + 1);
    }
    return true;
}

namespace {

// Relies on the sweep's order: bands arrive from top to bottom without overlapping.
class TRegionSink final : public TBandSink {
public:
    explicit TRegionSink(TRegion& region) : Region_(region) {}
    void Band(int top, int bottom, std::span<const TSpan> spans) override { Region_.AppendBand(top, bottom, spans); }

private:
    TRegion& Region_;
};

}  // namespace

bool PolygonsToRegion(const TPolygons& polygons, int fillMode, TRegion& out) {
    out = TRegion();
    if (polygons.Empty()) return true;
    double minX = polygons.Points[0].X, maxX = minX, minY = polygons.Points[0].Y, maxY = minY;
    for (const TPointD& p : polygons.Points) {
        minX = std::min(minX, p.X);
        maxX = std::max(maxX, p.X);
        minY = std::min(minY, p.Y);
        maxY = std::max(maxY, p.Y);
    }
    auto clampD = [](double v) { return std::clamp(v, -double(kCoordLimit), double(kCoordLimit)); };
    // Clamped before the conversion to int, which would be undefined for huge values. The extra
    // one is there because right and bottom are exclusive.
    const RECT limit{int(std::floor(clampD(minX))), int(std::floor(clampD(minY))), int(std::ceil(clampD(maxX))) + 1,
                     int(std::ceil(clampD(maxY))) + 1};
    TRegionSink sink(out);
    if (!RasterizePolygons(polygons, fillMode, limit, sink)) {
        // Drops the bands appended before the budget ran out, so a failure leaves no partial
        // region.
        out = TRegion();
        return false;
    }
    return true;
}

// ---- curves

namespace {

constexpr double kPi = 3.14159265358979323846;

// A chord spanning an angle s strays radius * (1 - cos(s / 2)) from the arc, and solving for s
// gives the step. Radius 100 with tolerance 0.25 gives about 0.1414, so a full turn needs 45
// segments.
int SegmentsFor(double radius, double sweep, double tolerance) {
    sweep = std::fabs(sweep);
    if (!(radius > 0) || !(sweep > 0)) return 1;
    if (!(tolerance > 0)) tolerance = 0.25;
    // A tolerance as large as the radius takes quarter turns, which also keeps the argument of
    // acos in range.
    double step = tolerance >= radius ? kPi / 2 : 2 * std::acos(1 - tolerance / radius);
    step = std::max(step, 1e-3);
    double n = std::ceil(sweep / step);
    if (!(n == n)) n = 8;  // NaN
    return static_cast<int>(std::clamp(n, 1.0, 16384.0));
}

}  // namespace

void FlattenEllipse(std::vector<TPointD>& out, double cx, double cy, double rx, double ry, double tolerance) {
    int n = SegmentsFor(std::max(std::fabs(rx), std::fabs(ry)), 2 * kPi, tolerance);
    // Rounds up to a multiple of four, so 45 becomes 48.
    n = std::max(8, (n + 3) / 4 * 4);  // whole quarters keep the figure symmetric
    // The start is not repeated at the end, since polygons close themselves.
    for (int k = 0; k < n; ++k) {
        const double a = 2 * kPi * k / n;
        // Rows count downwards, so subtracting makes growing angles run anticlockwise on screen.
        out.push_back(TPointD{cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
}

void FlattenArc(std::vector<TPointD>& out, double cx, double cy, double rx, double ry, double a0, double sweep,
                double tolerance) {
    const int n = SegmentsFor(std::max(std::fabs(rx), std::fabs(ry)), sweep, tolerance);
    // Both ends are included, n + 1 points in all, so arcs can be joined end to end.
    for (int k = 0; k <= n; ++k) {
        const double a = a0 + sweep * k / n;
        out.push_back(TPointD{cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
}

namespace {

void Bezier(std::vector<TPointD>& out, TPointD p0, TPointD p1, TPointD p2, TPointD p3, double tolerance, int depth) {
    // Flat when both control points lie within the tolerance of the chord.
    const double dx = p3.X - p0.X, dy = p3.Y - p0.Y;
    const double len = std::hypot(dx, dy);
    double d1, d2;
    // A curve that returns to its start has no chord direction, so distances from the start are
    // measured instead.
    if (len < 1e-9) {
        d1 = std::hypot(p1.X - p0.X, p1.Y - p0.Y);
        d2 = std::hypot(p2.X - p0.X, p2.Y - p0.Y);
    } else {
        d1 = std::fabs((p1.X - p0.X) * dy - (p1.Y - p0.Y) * dx) / len;
        d2 = std::fabs((p2.X - p0.X) * dy - (p2.Y - p0.Y) * dx) / len;
    }
    // The depth limit allows at most 65536 pieces, and NaN distances stop the splitting at once.
    // Only the end point is added, so the caller supplies the curve's start.
    if (depth >= 16 || std::max(d1, d2) <= tolerance || !(d1 == d1) || !(d2 == d2)) {
        out.push_back(p3);
        return;
    }
    auto mid = [](TPointD a, TPointD b) { return TPointD{(a.X + b.X) / 2, (a.Y + b.Y) / 2}; };
    // Halving the control polygon repeatedly gives two curves that meet at m, the point at the
    // middle of the parameter range. The first half is flattened first to keep the points in
    // order.
    const TPointD a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
    const TPointD d = mid(a, b), e = mid(b, c);
    const TPointD m = mid(d, e);
    Bezier(out, p0, a, d, m, tolerance, depth + 1);
    Bezier(out, m, e, c, p3, tolerance, depth + 1);
}

}  // namespace

void FlattenBezier(std::vector<TPointD>& out, TPointD p0, TPointD p1, TPointD p2, TPointD p3, double tolerance) {
    Bezier(out, p0, p1, p2, p3, tolerance > 0 ? tolerance : 0.25, 0);
}

void FlattenRoundRect(std::vector<TPointD>& out, double left, double top, double right, double bottom, double w,
                      double h, double tolerance) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    // The width and height given are those of the whole corner ellipse, capped at the rectangle's
    // size so that opposite corners cannot overlap.
    const double rx = std::min(std::fabs(w), right - left) / 2;
    const double ry = std::min(std::fabs(h), bottom - top) / 2;
    if (rx <= 0 || ry <= 0) {
        out.insert(out.end(), {TPointD{left, top}, TPointD{right, top}, TPointD{right, bottom}, TPointD{left, bottom}});
        return;
    }
    // Corners go anticlockwise from the top right; the straight sides come from joining the end of
    // one arc to the start of the next.
    FlattenArc(out, right - rx, top + ry, rx, ry, 0, kPi / 2, tolerance);
    FlattenArc(out, left + rx, top + ry, rx, ry, kPi / 2, kPi / 2, tolerance);
    FlattenArc(out, left + rx, bottom - ry, rx, ry, kPi, kPi / 2, tolerance);
    FlattenArc(out, right - rx, bottom - ry, rx, ry, 3 * kPi / 2, kPi / 2, tolerance);
}

}  // namespace vlx::platform::gdi
