#pragma once
// Scan conversion: closed polygons become rows of pixel spans, and curves
// become polygons. Vertices sit on pixel centres: pixel (x, y) belongs to a
// figure when the point (x, y) lies inside it, points on a left or top edge
// counting as inside and points on a right or bottom edge as outside. So a
// polygon over (0, 0)-(10, 10) covers pixels 0 to 9 each way, the same as
// the rectangle (0, 0, 10, 10).

#include <span>
#include <vector>

#include "platform/gdi/region.h"

namespace vlx::platform::gdi {

struct TPointD {
    double X = 0;
    double Y = 0;
};

// Several closed polygons; Counts[i] points each, in order.
struct TPolygons {
    std::vector<TPointD> Points;
    std::vector<int> Counts;

    void Add(std::span<const TPointD> polygon);
    bool Empty() const { return Points.empty(); }
};

class TBandSink {
public:
    virtual ~TBandSink() = default;
    // Rows top..bottom-1 all hold these spans (sorted, not touching).
    virtual void Band(int top, int bottom, std::span<const TSpan> spans) = 0;
};

// The most rows scan conversion works through before it gives up; bands of
// rows whose edges are all vertical count once.
inline constexpr int64_t kRowBudget = int64_t(1) << 18;

// Scan-converts the polygons inside `limit` with ALTERNATE or WINDING.
// False when the row budget was exceeded (the sink may have had some bands).
bool RasterizePolygons(const TPolygons& polygons, int fillMode, const RECT& limit, TBandSink& sink);

// The region of pixels the polygons cover; false when refused.
bool PolygonsToRegion(const TPolygons& polygons, int fillMode, TRegion& out);

// ---- curves, flattened so that the chord stays within `tolerance` units
// An ellipse with centre (cx, cy) and radii rx, ry, as a closed polygon.
void FlattenEllipse(std::vector<TPointD>& out, double cx, double cy, double rx, double ry, double tolerance);
// Part of an ellipse from angle a0, sweeping `sweep` radians (positive turns
// counter-clockwise on the screen, that is towards negative y). The first
// point is appended too.
void FlattenArc(std::vector<TPointD>& out, double cx, double cy, double rx, double ry, double a0, double sweep,
                double tolerance);
// A cubic Bezier from p0 (not appended) to p3.
void FlattenBezier(std::vector<TPointD>& out, TPointD p0, TPointD p1, TPointD p2, TPointD p3, double tolerance);
// A rectangle with rounded corners of ellipse size w x h, as a closed polygon.
void FlattenRoundRect(std::vector<TPointD>& out, double left, double top, double right, double bottom, double w,
                      double h, double tolerance);

}  // namespace vlx::platform::gdi
