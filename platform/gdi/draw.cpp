// Lines, shapes, rectangle fills, pixels, flood fills, region painting and
// the edge and focus-rectangle helpers.

#include <algorithm>
#include <cmath>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/paint.h"
#include "platform/gdi/path.h"

using namespace vlx::platform::gdi;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTolerance = 0.25;  // device pixels a flattened curve may stray

// NaN becomes 0, and the value is clamped before the cast because converting an out-of-range
// double to int64_t is undefined. Halves round upwards: 2.5 gives 3 and -2.5 gives -2.
int RoundCoord(double v) {
    if (!(v == v)) return 0;
    return ClampCoord(int64_t(std::floor(std::clamp(v, -4.0 * kCoordLimit, 4.0 * kCoordLimit) + 0.5)));
}

std::vector<TPointD> ToDevice(TDeviceContext& dc, const POINT* points, size_t count) {
    std::vector<TPointD> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) out.push_back(dc.DevicePointD(points[i].x, points[i].y));
    return out;
}

// The DC's two-operand mix as a ternary raster code, so that shape and region fills follow
// SetROP2. FillRect and FrameRect bypass this and pass 0xF0 (plain pattern copy) instead.
uint8_t MixRop(const TDeviceContext& dc) { return Rop2ToRop3(dc.State.Rop2); }

// The painter serves twice here: SetBrush gives it the fill, then the rasterizer hands it the
// covered spans. A false result from SetBrush skips the interior, while callers still go on to
// draw the outline.
void FillPolygons(TDeviceContext& dc, TPainter& painter, const TPolygons& polygons, int fillMode) {
    if (polygons.Empty()) return;
    if (!painter.SetBrush(dc.State.Brush.get(), MixRop(dc), dc.State.BkMode == TRANSPARENT)) return;
    RasterizePolygons(polygons, fillMode, painter.DeviceClipBox(), painter);
}

// The interior and the outline of one closed figure, in device coordinates.
void DrawClosed(TDeviceContext& dc, const std::vector<TPointD>& figure) {
    // While a path is open the figure is only added to it, and neither interior nor outline is
    // painted.
    if (TPath* path = OpenPath(dc)) {
        path->AddClosed(figure);
        return;
    }
    TPainter painter(dc);
    if (!painter.Active()) return;
    TPolygons polygons;
    polygons.Add(figure);
    // The interior goes first so that the pen lands on top of it where the two overlap.
    FillPolygons(dc, painter, polygons, ALTERNATE);
    TPenDrawer pen(dc, painter);
    pen.Figure(figure, true);
    pen.Finish();
}

// A box in device coordinates whose edges pass through pixel centres: the
// right and bottom edges of a GDI rectangle are exclusive, so its outline
// runs through right - 1 and bottom - 1. An inside-frame pen moves inwards.
struct TBox {
    double L, T, R, B;
    // False once the edges have crossed, either because the rectangle was empty or because the
    // inset used it up; callers then draw nothing and still report success.
    bool Valid;
};

// Corners may come in either order, since the minimum and maximum are taken after the transform.
// With an identity transform, 10 to 20 and 20 to 10 both give L = 10 and R = 19. A width of one
// gives L == R, which is still valid, and a width of zero gives R = L - 1, which is not.
TBox FigureBox(TDeviceContext& dc, int left, int top, int right, int bottom) {
    const POINT a = dc.DevicePoint(left, top), b = dc.DevicePoint(right, bottom);
    TBox box{double(std::min(a.x, b.x)), double(std::min(a.y, b.y)), double(std::max(a.x, b.x)) - 1,
             double(std::max(a.y, b.y)) - 1, true};
    const TPen* pen = dc.State.Pen.get();
    if (pen && pen->Dash() == PS_INSIDEFRAME && pen->Width > 1) {
        const TMatrix& m = dc.ToDevice();
        // Half of what the pen covers beyond its centre pixel, using the mean of both scales. A
        // pen of width 5 at scale 1 gives (5 - 1) / 2 = 2, so a box from 10 to 19 becomes 12 to 17
        // and the pen covers 10 to 14 and 15 to 19, staying inside. Pens thinner than a device
        // pixel are held at an inset of 0.
        const double inset = std::max(0.0, (pen->Width * (m.ScaleX() + m.ScaleY()) / 2 - 1) / 2);
        box.L += inset;
        box.T += inset;
        box.R -= inset;
        box.B -= inset;
    }
    if (box.R < box.L || box.B < box.T) box.Valid = false;
    return box;
}

// The parameter of an ellipse point on the ray from its centre to (x, y).
double EllipseAngle(double cx, double cy, double rx, double ry, double x, double y) {
    // Multiplying by the opposite radius instead of dividing by its own keeps a zero radius from
    // causing a division by zero. The y term is negated because device y grows downwards, so
    // angles grow counterclockwise on screen. With rx = 20 and ry = 10, a point 20 right of and 10
    // above the centre gives atan2(200, 200), an eighth of a turn.
    return std::atan2(-(y - cy) * rx, (x - cx) * ry);
}

enum class TArcKind { Arc, Pie, Chord };

// Common body of Arc, ArcTo, Pie and Chord. The two radial points only supply angles, so they need
// not lie on the ellipse. `moveCurrent` is set by ArcTo alone: it joins the current position to
// the arc and moves it to the arc's end afterwards.
bool DrawArc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd,
             TArcKind kind, bool moveCurrent) {
    auto dc = DCOf(hdc);
    if (!dc) return false;
    const DWORD recordType = kind == TArcKind::Pie     ? EMR_PIE
                             : kind == TArcKind::Chord ? EMR_CHORD
                             : moveCurrent             ? EMR_ARCTO
                                                       : EMR_ARC;
    // Passed on with the logical arguments before the box is tested, so an empty figure is treated
    // like any other here.
    RecordCall(*dc, recordType, {left, top, right, bottom, xStart, yStart, xEnd, yEnd});
    const TBox box = FigureBox(*dc, left, top, right, bottom);
    const double cx = (box.L + box.R) / 2, cy = (box.T + box.B) / 2;
    const double rx = (box.R - box.L) / 2, ry = (box.B - box.T) / 2;
    const TPointD s = dc->DevicePointD(xStart, yStart), e = dc->DevicePointD(xEnd, yEnd);
    const double a0 = EllipseAngle(cx, cy, rx, ry, s.X, s.Y);
    const double a1 = EllipseAngle(cx, cy, rx, ry, e.X, e.Y);
    bool counter = dc->State.ArcDirection == AD_COUNTERCLOCKWISE;
    const TMatrix& m = dc->ToDevice();
    if (m.M11 * m.M22 - m.M12 * m.M21 < 0) counter = !counter;  // a flipped axis turns the other way
    // Both angles come from atan2, so the raw difference can have the wrong sign for the chosen
    // direction. The loops bring it into (0, 2 pi] for counterclockwise and [-2 pi, 0) for
    // clockwise. From pi/2 to -pi/2 the difference is -pi: clockwise keeps it, counterclockwise
    // turns it into +pi. Equal angles therefore give a full turn, not an empty arc.
    double sweep = a1 - a0;
    if (counter) {
        while (sweep <= 0) sweep += 2 * kPi;
    } else {
        while (sweep >= 0) sweep -= 2 * kPi;
    }
    std::vector<TPointD> points;
    // An invalid box leaves `points` empty. Each later step tests for that, so nothing is drawn,
    // the current position stays put and the call still returns true.
    if (box.Valid) FlattenArc(points, cx, cy, rx, ry, a0, sweep, kTolerance);
    TPainter painter(*dc);
    if (moveCurrent) {
        const TPointD from = dc->DevicePointD(dc->State.CurPos.x, dc->State.CurPos.y);
        // The current position becomes the first point, which yields the connecting line when
        // drawing. The path branch below relies on this order too, as it passes the front as the
        // start and the rest as the continuation.
        if (!points.empty()) points.insert(points.begin(), from);
    }
    TPath* path = OpenPath(*dc);
    if (path && !points.empty()) {
        if (kind == TArcKind::Arc && moveCurrent) {
            path->Continue(points.front(), std::span<const TPointD>(points).subspan(1));
        } else if (kind == TArcKind::Arc) {
            path->AddOpen(points);
        } else {
            // Closing the figure through the centre produces the two radii of a pie; a chord is
            // closed directly from its last point to its first.
            if (kind == TArcKind::Pie) points.push_back(TPointD{cx, cy});
            path->AddClosed(points);
        }
    } else if (painter.Active() && !points.empty()) {
        if (kind == TArcKind::Arc) {
            TPenDrawer pen(*dc, painter);
            pen.Figure(points, false);
            pen.Finish();
        } else {
            if (kind == TArcKind::Pie) points.push_back(TPointD{cx, cy});
            TPolygons polygons;
            polygons.Add(points);
            FillPolygons(*dc, painter, polygons, ALTERNATE);
            TPenDrawer pen(*dc, painter);
            pen.Figure(points, true);
            pen.Finish();
        }
    }
    if (moveCurrent && !points.empty()) {
        // CurPos is kept in logical units, so the device end point goes back through the inverse
        // transform. If the transform cannot be inverted, the current position is left as it was.
        TMatrix inverse;
        if (dc->ToDevice().Invert(inverse)) {
            const TPointD p = inverse.Apply(points.back().X, points.back().Y);
            dc->State.CurPos = POINT{RoundCoord(p.X), RoundCoord(p.Y)};
        }
    }
    return true;
}

// A brush handle, or a system colour index plus one as the window manager allows.
std::shared_ptr<TBrush> BrushOf(HBRUSH brush) {
    // Values 1 to 31 are taken as a system colour index plus one, so 6 stands for index 5
    // (COLOR_WINDOW). Such a brush is a temporary with no handle table entry behind it, kept alive
    // by the returned pointer. Other values, null included, go to the handle lookup, and callers
    // treat a null result as failure.
    const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    if (value >= 1 && value <= 31) {
        auto b = std::make_shared<TBrush>();
        b->SysColorIndex = int(value - 1);
        return b;
    }
    return Lookup<TBrush>(brush);
}

// Device rectangle of a logical one; false when the transform turns it.
bool DeviceRect(TDeviceContext& dc, const RECT& r, RECT& out) {
    if (!dc.ToDevice().AxisAligned()) return false;
    const POINT a = dc.DevicePoint(r.left, r.top), b = dc.DevicePoint(r.right, r.bottom);
    // A negative scale swaps the corners, so they are sorted again; the fill loops need left <=
    // right and top <= bottom.
    out = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return true;
}

// Paints a logical rectangle with the painter's current fill.
void PaintRect(TDeviceContext& dc, TPainter& painter, const RECT& r) {
    // Expects SetBrush or SetColor to have been called on the painter. An axis-aligned rectangle
    // becomes one span per row, with right and bottom exclusive.
    RECT d{};
    if (DeviceRect(dc, r, d)) {
        const RECT box = painter.DeviceClipBox();
        // Rows are limited to the clip box here so that a huge rectangle does not loop over rows
        // that cannot show; columns are passed to Span as they are.
        const LONG top = std::max(d.top, box.top), bottom = std::min(d.bottom, box.bottom);
        for (LONG y = top; y < bottom; ++y) painter.Span(int(y), int(d.left), int(d.right));
        return;
    }
    // A turned rectangle is no longer made of equal rows, so its four corners are rasterized as a
    // polygon.
    TPolygons polygons;
    const TPointD corners[4] = {dc.DevicePointD(r.left, r.top), dc.DevicePointD(r.right, r.top),
                                dc.DevicePointD(r.right, r.bottom), dc.DevicePointD(r.left, r.bottom)};
    polygons.Add(corners);
    RasterizePolygons(polygons, WINDING, painter.DeviceClipBox(), painter);
}

// A region in logical units, as device pixels.
TRegion RegionToDevice(TDeviceContext& dc, const TRegion& region) {
    const TMatrix& m = dc.ToDevice();
    // With unit scale and whole offsets the rectangles can simply be shifted, which keeps them
    // exact. If the shift fails the result is an empty region, so the caller paints nothing.
    if (m.M11 == 1 && m.M22 == 1 && m.AxisAligned() && m.Dx == std::floor(m.Dx) && m.Dy == std::floor(m.Dy)) {
        TRegion r = region;
        if (!r.Offset(int(m.Dx), int(m.Dy))) return TRegion();
        return r;
    }
    TPolygons polygons;
    for (const RECT& q : region.Rects()) {
        // The half-unit shift treats the rectangle's edges as lying between pixel centres while
        // the transform is applied, and the shift below puts it back in device pixels. At scale 2
        // an edge at 3 becomes 2 * 2.5 + 0.5 = 5.5 and one at 5 becomes 9.5, so a width of 2 grows
        // to 4.
        const TPointD corners[4] = {m.Apply(q.left - 0.5, q.top - 0.5), m.Apply(q.right - 0.5, q.top - 0.5),
                                    m.Apply(q.right - 0.5, q.bottom - 0.5), m.Apply(q.left - 0.5, q.bottom - 0.5)};
        TPointD shifted[4];
        for (int i = 0; i < 4; ++i) shifted[i] = TPointD{corners[i].X + 0.5, corners[i].Y + 0.5};
        polygons.Add(shifted);
    }
    TRegion out;
    // WINDING keeps neighbouring boxes joined where scaled edges overlap; an alternating rule
    // would cut holes there.
    PolygonsToRegion(polygons, WINDING, out);
    return out;
}

// The rectangle helpers are recorded as pattern blits, as they paint.
void RecordPatFill(TDeviceContext& dc, const RECT& r, std::shared_ptr<TBrush> brush, DWORD rop) {
    // Does nothing unless the DC is recording, so callers can call it unconditionally. A null
    // brush is valid for operations that need no pattern, as InvertRect shows.
    if (!dc.Recorder) return;
    TMetaBlit blit;
    blit.X = r.left;
    blit.Y = r.top;
    // The subtraction is done in 64 bits because the distance between two extreme 32-bit edges
    // does not fit in an int; the result is clamped afterwards.
    blit.W = int(ClampCoord(int64_t(r.right) - r.left));
    blit.H = int(ClampCoord(int64_t(r.bottom) - r.top));
    blit.Rop = rop;
    blit.Brush = std::move(brush);
    dc.Recorder->Blit(dc, blit);
}

// Works in device pixels with whatever fill the painter already holds. Region rectangles do not
// overlap, so an inverting fill touches each pixel once.
void PaintRegion(TPainter& painter, const TRegion& deviceRegion) {
    const RECT box = painter.DeviceClipBox();
    for (const RECT& q : deviceRegion.Rects()) {
        const LONG top = std::max(q.top, box.top), bottom = std::min(q.bottom, box.bottom);
        for (LONG y = top; y < bottom; ++y) painter.Span(int(y), int(q.left), int(q.right));
    }
}

}  // namespace

// ---- lines

BOOL LineTo(HDC hdc, int x, int y) {
    auto dc = DCOf(hdc);
    if (!dc) return FALSE;
    RecordCall(*dc, EMR_LINETO, {x, y});
    const TPointD points[2] = {dc->DevicePointD(dc->State.CurPos.x, dc->State.CurPos.y), dc->DevicePointD(x, y)};
    if (TPath* path = OpenPath(*dc)) {
        // On failure the function leaves before CurPos changes, so a later LineTo still starts
        // from the old point.
        if (!path->Continue(points[0], std::span<const TPointD>(points + 1, 1))) return FALSE;
    } else {
        TPainter painter(*dc);
        TPenDrawer pen(*dc, painter);
        pen.Figure(points, false);
        pen.Finish();
    }
    // Stored in logical units and transformed only when next used, so a transform changed between
    // two calls also moves the start of the next line.
    dc->State.CurPos = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
    auto dc = DCOf(hdc);
    // Unlike PolylineTo, this neither reads nor moves the current position, and it needs two
    // points of its own to make a line.
    if (!dc || !points || count < 2) return FALSE;
    RecordPoly(*dc, EMR_POLYLINE, points, size_t(count));
    const std::vector<TPointD> device = ToDevice(*dc, points, size_t(count));
    if (TPath* path = OpenPath(*dc)) return path->AddOpen(device) ? TRUE : FALSE;
    TPainter painter(*dc);
    TPenDrawer pen(*dc, painter);
    pen.Figure(device, false);
    pen.Finish();
    return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* points, DWORD count) {
    auto dc = DCOf(hdc);
    if (!dc || !points || count < 1) return FALSE;
    RecordPoly(*dc, EMR_POLYLINETO, points, count);
    std::vector<TPointD> device = ToDevice(*dc, points, count);
    // Taken before CurPos is overwritten below. The path receives it separately through Continue,
    // while the pen needs it as the first point of the figure.
    const TPointD from = dc->DevicePointD(dc->State.CurPos.x, dc->State.CurPos.y);
    if (TPath* path = OpenPath(*dc)) {
        if (!path->Continue(from, device)) return FALSE;
    } else {
        device.insert(device.begin(), from);
        TPainter painter(*dc);
        TPenDrawer pen(*dc, painter);
        pen.Figure(device, false);
        pen.Finish();
    }
    dc->State.CurPos = points[count - 1];
    return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines) {
    auto dc = DCOf(hdc);
    if (!dc || !points || !counts || polylines == 0) return FALSE;
    // All counts are checked before anything is recorded or drawn, so one line with fewer than two
    // points refuses the whole call without side effects. The sum tells the recorder how many
    // points to read.
    size_t total = 0;
    for (DWORD i = 0; i < polylines; ++i) {
        if (counts[i] < 2) return FALSE;
        total += counts[i];
    }
    RecordPolyPoly(*dc, EMR_POLYPOLYLINE, points, total, std::span<const DWORD>(counts, polylines));
    TPath* path = OpenPath(*dc);
    TPainter painter(*dc);
    // One pen drawer takes all the lines, and Finish is called once after the last of them, only
    // when no path is open.
    TPenDrawer pen(*dc, painter);
    const POINT* p = points;
    for (DWORD i = 0; i < polylines; ++i) {
        const std::vector<TPointD> device = ToDevice(*dc, p, counts[i]);
        if (path) {
            if (!path->AddOpen(device)) return FALSE;
        } else {
            pen.Figure(device, false);
        }
        p += counts[i];
    }
    if (!path) pen.Finish();
    return TRUE;
}

namespace {

// Flattens a chain of curves that share end points. `points` holds only what follows `start`, in
// groups of two control points and an end point, and each curve begins at the last point already
// written. Six points give two curves, at i = 0 and i = 3; the callers make sure that the count is
// a multiple of three.
std::vector<TPointD> BezierPoints(TDeviceContext& dc, TPointD start, const POINT* points, DWORD count) {
    std::vector<TPointD> out{start};
    for (DWORD i = 0; i + 2 < count; i += 3) {
        const TPointD p1 = dc.DevicePointD(points[i].x, points[i].y);
        const TPointD p2 = dc.DevicePointD(points[i + 1].x, points[i + 1].y);
        const TPointD p3 = dc.DevicePointD(points[i + 2].x, points[i + 2].y);
        FlattenBezier(out, out.back(), p1, p2, p3, kTolerance);
    }
    return out;
}

}  // namespace

BOOL PolyBezier(HDC hdc, const POINT* points, DWORD count) {
    auto dc = DCOf(hdc);
    // One start point plus three for each curve: 4, 7, 10 and so on are accepted.
    if (!dc || !points || count < 4 || (count - 1) % 3 != 0) return FALSE;
    RecordPoly(*dc, EMR_POLYBEZIER, points, count);
    const std::vector<TPointD> device =
            BezierPoints(*dc, dc->DevicePointD(points[0].x, points[0].y), points + 1, count - 1);
    if (TPath* path = OpenPath(*dc)) return path->AddOpen(device) ? TRUE : FALSE;
    TPainter painter(*dc);
    TPenDrawer pen(*dc, painter);
    pen.Figure(device, false);
    pen.Finish();
    return TRUE;
}

BOOL PolyBezierTo(HDC hdc, const POINT* points, DWORD count) {
    auto dc = DCOf(hdc);
    // The start is the current position, so only whole groups of three are accepted: 3, 6, 9 and
    // so on.
    if (!dc || !points || count < 3 || count % 3 != 0) return FALSE;
    RecordPoly(*dc, EMR_POLYBEZIERTO, points, count);
    const std::vector<TPointD> device =
            BezierPoints(*dc, dc->DevicePointD(dc->State.CurPos.x, dc->State.CurPos.y), points, count);
    if (TPath* path = OpenPath(*dc)) {
        if (!path->Continue(device.front(), std::span<const TPointD>(device).subspan(1))) return FALSE;
    } else {
        TPainter painter(*dc);
        TPenDrawer pen(*dc, painter);
        pen.Figure(device, false);
        pen.Finish();
    }
    // The given end point is used rather than the last flattened one, so no rounding creeps in
    // through the transform.
    dc->State.CurPos = points[count - 1];
    return TRUE;
}

// ---- filled shapes

namespace {

// Shared by Polygon and PolyPolygon, which have already checked that each count is at least 2; the
// casts to size_t below depend on it. The shapes lie one after another in a single point array,
// and `base` walks to the start of each.
BOOL DrawPolygons(TDeviceContext& dc, const POINT* points, const INT* counts, int polygons) {
    TPolygons shapes;
    const POINT* p = points;
    for (int i = 0; i < polygons; ++i) {
        shapes.Add(ToDevice(dc, p, size_t(counts[i])));
        p += counts[i];
    }
    if (TPath* path = OpenPath(dc)) {
        size_t base = 0;
        for (int count : shapes.Counts) {
            if (!path->AddClosed(std::span<const TPointD>(shapes.Points).subspan(base, size_t(count)))) return FALSE;
            base += size_t(count);
        }
        return TRUE;
    }
    TPainter painter(dc);
    // A DC with nothing to paint on is not an error, so the call still succeeds.
    if (!painter.Active()) return TRUE;
    // All polygons are filled in one pass, so the fill mode acts between them: under ALTERNATE a
    // small polygon inside a larger one becomes a hole. The outlines follow on top, one closed
    // figure each.
    FillPolygons(dc, painter, shapes, dc.State.PolyFillMode);
    TPenDrawer pen(dc, painter);
    size_t base = 0;
    for (int count : shapes.Counts) {
        pen.Figure(std::span<const TPointD>(shapes.Points).subspan(base, size_t(count)), true);
        base += size_t(count);
    }
    pen.Finish();
    return TRUE;
}

}  // namespace

BOOL Polygon(HDC hdc, const POINT* points, int count) {
    auto dc = DCOf(hdc);
    if (!dc || !points || count < 2) return FALSE;
    RecordPoly(*dc, EMR_POLYGON, points, size_t(count));
    const INT counts[1] = {count};
    return DrawPolygons(*dc, points, counts, 1);
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const INT* counts, int polygons) {
    auto dc = DCOf(hdc);
    if (!dc || !points || !counts || polygons <= 0) return FALSE;
    size_t total = 0;
    for (int i = 0; i < polygons; ++i) {
        // This also rejects negative counts, which would otherwise turn into enormous sizes in the
        // cast below.
        if (counts[i] < 2) return FALSE;
        total += size_t(counts[i]);
    }
    if (dc->Recorder) {
        // The recorder takes DWORD counts, so they are copied, but only while recording. Running
        // out of memory becomes a plain failure before anything is drawn.
        try {
            const std::vector<DWORD> sizes(counts, counts + polygons);
            RecordPolyPoly(*dc, EMR_POLYPOLYGON, points, total, sizes);
        } catch (const std::bad_alloc&) {
            return FALSE;
        }
    }
    return DrawPolygons(*dc, points, counts, polygons);
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = DCOf(hdc);
    if (!dc) return FALSE;
    RecordCall(*dc, EMR_RECTANGLE, {left, top, right, bottom});
    // A turned rectangle has no box in device pixels, so its corners are transformed one by one
    // and FigureBox, with its exclusive edges and inside-frame inset, is not used.
    if (!dc->ToDevice().AxisAligned()) {
        const POINT corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        DrawClosed(*dc, ToDevice(*dc, corners, 4));
        return TRUE;
    }
    const TBox b = FigureBox(*dc, left, top, right, bottom);
    if (!b.Valid) return TRUE;
    DrawClosed(*dc, {{b.L, b.T}, {b.R, b.T}, {b.R, b.B}, {b.L, b.B}});
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
    auto dc = DCOf(hdc);
    if (!dc) return FALSE;
    RecordCall(*dc, EMR_ROUNDRECT, {left, top, right, bottom, width, height});
    const TBox b = FigureBox(*dc, left, top, right, bottom);
    if (!b.Valid) return TRUE;
    const TMatrix& m = dc->ToDevice();
    std::vector<TPointD> points;
    // Corner sizes arrive in logical units and are scaled to device pixels; taking absolute values
    // lets a negative width or height act like a positive one.
    FlattenRoundRect(points, b.L, b.T, b.R, b.B, std::fabs(width * m.ScaleX()), std::fabs(height * m.ScaleY()),
                     kTolerance);
    DrawClosed(*dc, points);
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = DCOf(hdc);
    if (!dc) return FALSE;
    RecordCall(*dc, EMR_ELLIPSE, {left, top, right, bottom});
    if (!dc->ToDevice().AxisAligned()) {
        // Flattened in logical units, then turned with the transform.
        std::vector<TPointD> logical;
        const double scale = std::max(dc->ToDevice().ScaleX(), dc->ToDevice().ScaleY());
        // The tolerance is divided by the larger scale so that it still means a quarter of a
        // device pixel after the transform: at scale 4 it is 0.0625 logical units. The lower limit
        // of 1e-6 prevents a division by zero.
        FlattenEllipse(logical, (left + right) / 2.0, (top + bottom) / 2.0, std::fabs(right - left) / 2.0,
                       std::fabs(bottom - top) / 2.0, kTolerance / std::max(scale, 1e-6));
        for (TPointD& p : logical) p = dc->DevicePointD(p.X, p.Y);
        DrawClosed(*dc, logical);
        return TRUE;
    }
    const TBox b = FigureBox(*dc, left, top, right, bottom);
    if (!b.Valid) return TRUE;
    std::vector<TPointD> points;
    // Centre and radii come from the box with its exclusive edges already removed: 0 to 10 gives L
    // = 0 and R = 9, hence centre 4.5 and radius 4.5.
    FlattenEllipse(points, (b.L + b.R) / 2, (b.T + b.B) / 2, (b.R - b.L) / 2, (b.B - b.T) / 2, kTolerance);
    DrawClosed(*dc, points);
    return TRUE;
}

BOOL Arc(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    return DrawArc(hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, TArcKind::Arc, false) ? TRUE : FALSE;
}

BOOL ArcTo(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    return DrawArc(hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, TArcKind::Arc, true) ? TRUE : FALSE;
}

BOOL Pie(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    return DrawArc(hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, TArcKind::Pie, false) ? TRUE : FALSE;
}

BOOL Chord(HDC hdc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    return DrawArc(hdc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, TArcKind::Chord, false) ? TRUE : FALSE;
}

// ---- rectangles

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto dc = DCOf(hdc);
    auto b = BrushOf(brush);
    if (!dc || !rect || !b) return 0;
    RecordPatFill(*dc, *rect, b, PATCOPY);
    TPainter painter(*dc);
    // 0xF0 copies the brush whatever the DC's mix mode is. If the brush yields nothing to paint,
    // the call still reports success.
    if (painter.SetBrush(b.get(), 0xF0, false)) PaintRect(*dc, painter, *rect);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    auto dc = DCOf(hdc);
    auto b = BrushOf(brush);
    if (!dc || !rect || !b) return 0;
    if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    const RECT& r = *rect;
    if (dc->Recorder) {
        // The same four strips, in the same order, as are painted below.
        for (const RECT& side :
             {RECT{r.left, r.top, r.right, r.top + 1}, RECT{r.left, r.bottom - 1, r.right, r.bottom},
              RECT{r.left, r.top, r.left + 1, r.bottom}, RECT{r.right - 1, r.top, r.right, r.bottom}})
            RecordPatFill(*dc, side, b, PATCOPY);
    }
    TPainter painter(*dc);
    if (!painter.SetBrush(b.get(), 0xF0, false)) return 1;
    // Each strip is one logical unit thick, so the frame grows with the transform's scale. The
    // strips overlap at the corners, which does not show because 0xF0 overwrites; an inverting
    // fill would cancel itself there.
    PaintRect(*dc, painter, RECT{r.left, r.top, r.right, r.top + 1});
    PaintRect(*dc, painter, RECT{r.left, r.bottom - 1, r.right, r.bottom});
    PaintRect(*dc, painter, RECT{r.left, r.top, r.left + 1, r.bottom});
    PaintRect(*dc, painter, RECT{r.right - 1, r.top, r.right, r.bottom});
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rect) {
    auto dc = DCOf(hdc);
    if (!dc || !rect) return FALSE;
    RecordPatFill(*dc, *rect, nullptr, DSTINVERT);
    TPainter painter(*dc);
    // 0x55 inverts the destination and uses no source colour, so the 0 has no effect, and a second
    // call restores the pixels.
    painter.SetColor(0, 0x55);
    PaintRect(*dc, painter, *rect);
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect) {
    auto dc = DCOf(hdc);
    if (!dc || !rect) return FALSE;
    RECT d{};
    // The dots are laid along rows and columns, so a turned transform is refused before anything
    // is drawn.
    if (!DeviceRect(*dc, *rect, d)) return FALSE;
    if (d.right <= d.left || d.bottom <= d.top) return TRUE;
    // Every other pixel of a one-pixel frame, inverted, so that drawing it
    // again takes it away.
    TPainter painter(*dc);
    painter.SetColor(0, 0x55);
    auto dot = [&](LONG x, LONG y) {
        // The parity comes from device coordinates and not from the rectangle's corner. With its
        // corner at (3, 2) the top row starts with the dot at x = 4, because 3 + 2 is odd.
        if (((x + y) & 1) == 0) painter.Pixel(int(x), int(y));
    };
    for (LONG x = d.left; x < d.right; ++x) dot(x, d.top);
    // With a height of one, top and bottom are the same row, and a second inversion would erase
    // the dots just drawn. The width test in the loop below does the same for a single column, and
    // that loop skips both end rows so that corners are visited once.
    if (d.bottom - 1 > d.top)
        for (LONG x = d.left; x < d.right; ++x) dot(x, d.bottom - 1);
    for (LONG y = d.top + 1; y < d.bottom - 1; ++y) {
        dot(d.left, y);
        if (d.right - 1 > d.left) dot(d.right - 1, y);
    }
    return TRUE;
}

BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags) {
    auto dc = DCOf(hdc);
    if (!dc || !rect) return FALSE;
    // A working copy that each ring shrinks; the caller's rectangle changes only at the end, and
    // only with BF_ADJUST.
    RECT r = *rect;
    TPainter painter(*dc);
    auto side = [&](const RECT& q, int colorIndex) {
        if (dc->Recorder) {
            auto brush = std::make_shared<TBrush>();
            // The record gets a solid brush with the colour looked up now, instead of a system
            // colour index.
            brush->Color = SystemColor(colorIndex);
            RecordPatFill(*dc, q, std::move(brush), PATCOPY);
        }
        painter.SetColor(SystemColor(colorIndex), 0xF0);
        PaintRect(*dc, painter, q);
    };
    // One ring: top and left in one colour, bottom and right in another.
    auto ring = [&](int topLeft, int bottomRight) {
        if (r.right <= r.left || r.bottom <= r.top) return;
        // Bottom and right take their full length, and top and left stop one short where they
        // would meet them, so the shared corners get the bottom-right colour. For 0 to 10 with all
        // four sides, the bottom covers x 0 to 9 and the top only 0 to 8.
        if (flags & BF_BOTTOM) side(RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
        if (flags & BF_RIGHT) side(RECT{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
        if (flags & BF_TOP) side(RECT{r.left, r.top, r.right - ((flags & BF_RIGHT) ? 1 : 0), r.top + 1}, topLeft);
        if (flags & BF_LEFT) side(RECT{r.left, r.top, r.left + 1, r.bottom - ((flags & BF_BOTTOM) ? 1 : 0)}, topLeft);
        // Only sides that were requested move inwards, so the next ring and the middle reach the
        // rectangle's edge wherever a side is absent.
        if (flags & BF_LEFT) ++r.left;
        if (flags & BF_TOP) ++r.top;
        if (flags & BF_RIGHT) --r.right;
        if (flags & BF_BOTTOM) --r.bottom;
    };
    const bool mono = flags & BF_MONO, flat = flags & BF_FLAT;
    // Monochrome wins over flat, and flat over the raised or sunken look; if both the raised and
    // the sunken bit are set, raised is drawn.
    if (edge & BDR_OUTER) {
        if (mono) {
            ring(COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
        } else if (flat) {
            ring(COLOR_BTNSHADOW, COLOR_BTNSHADOW);
        } else if (edge & BDR_RAISEDOUTER) {
            ring((flags & BF_SOFT) ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW);
        } else {
            ring(COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        }
    }
    // Lies inside the outer ring if one was drawn, as that has already shrunk `r`; otherwise it
    // sits on the rectangle's own edge.
    if (edge & BDR_INNER) {
        if (mono) {
            ring(COLOR_WINDOW, COLOR_WINDOW);
        } else if (flat) {
            ring(COLOR_BTNFACE, COLOR_BTNFACE);
        } else if (edge & BDR_RAISEDINNER) {
            ring((flags & BF_SOFT) ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
        } else {
            ring(COLOR_3DDKSHADOW, COLOR_3DLIGHT);
        }
    }
    if ((flags & BF_MIDDLE) && r.right > r.left && r.bottom > r.top) side(r, mono ? COLOR_WINDOW : COLOR_BTNFACE);
    if (flags & BF_ADJUST) *rect = r;
    return TRUE;
}

// ---- pixels

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    auto dc = DCOf(hdc);
    if (!dc) return CLR_INVALID;
    // While recording, no bitmap is touched and no clip is tested. The colour comes back without
    // its high byte, so it cannot be mistaken for CLR_INVALID.
    if (dc->Recorder) {
        RecordCall(*dc, EMR_SETPIXELV, {x, y, int32_t(color)});
        return color & 0x00FFFFFF;
    }
    TBitmap* target = dc->Target();
    if (!target) return CLR_INVALID;
    const POINT p = dc->DevicePoint(x, y);
    // Device points are relative to the DC's origin, while the clip and the surface use the
    // bitmap's own coordinates, so the origin is added before either is used.
    const int tx = p.x + dc->Origin.x, ty = p.y + dc->Origin.y;
    if (!dc->Clip().Contains(tx, ty)) return CLR_INVALID;
    const TPixelFormat& format = target->Surface.Format;
    const uint32_t raw = ColorToRaw(format, dc->ResolveColor(color));
    WritePixel(target->Surface, tx, ty, raw);
    target->MarkDirty(RECT{tx, ty, tx + 1, ty + 1});
    // Converted back from the stored value, so the caller learns the colour actually written,
    // which on a format with few colours may differ from the one requested.
    return RawToColor(format, raw);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
    auto dc = DCOf(hdc);
    if (!dc) return CLR_INVALID;
    TBitmap* target = dc->Target();
    if (!target) return CLR_INVALID;
    const POINT p = dc->DevicePoint(x, y);
    const int tx = p.x + dc->Origin.x, ty = p.y + dc->Origin.y;
    if (!dc->Clip().Contains(tx, ty)) return CLR_INVALID;
    return RawToColor(target->Surface.Format, ReadPixel(target->Surface, tx, ty));
}

// ---- flood fill

BOOL ExtFloodFill(HDC hdc, int x, int y, COLORREF color, UINT type) {
    auto dc = DCOf(hdc);
    if (!dc || (type != FLOODFILLBORDER && type != FLOODFILLSURFACE)) return FALSE;
    // There are no pixels to search while recording, so the call is stored and reported as
    // successful.
    if (dc->Recorder) {
        RecordCall(*dc, EMR_EXTFLOODFILL, {x, y, int32_t(color), int32_t(type)});
        return TRUE;
    }
    TBitmap* target = dc->Target();
    if (!target) return FALSE;
    const TRegion& clip = dc->Clip();
    const TSurface& s = target->Surface;
    const POINT p = dc->DevicePoint(x, y);
    const int sx = p.x + dc->Origin.x, sy = p.y + dc->Origin.y;
    if (!clip.Contains(sx, sy)) return FALSE;
    // In 32-bit pixels the top byte carries no colour, so it is left out of comparisons; otherwise
    // equal colours could look different.
    const uint32_t mask = s.Format.Bpp == 32 ? 0x00FFFFFF : RawMask(s.Format.Bpp);
    const uint32_t want = ColorToRaw(s.Format, dc->ResolveColor(color)) & mask;
    const RECT box = clip.Bounds();
    const int width = box.right - box.left;
    std::vector<std::vector<TSpan>> done(size_t(box.bottom - box.top));  // filled spans per row, sorted
    std::vector<uint32_t> row(static_cast<size_t>(width));
    // No row can have this number, so the first lookup always unpacks. Later lookups unpack again
    // only when the row changes.
    int cachedRow = INT32_MIN;
    auto pixel = [&](int px, int py) {
        if (py != cachedRow) {
            UnpackRow(s, py, box.left, width, row.data());
            cachedRow = py;
        }
        return row[size_t(px - box.left)] & mask;
    };
    auto isDone = [&](int px, int py) {
        const auto& spans = done[size_t(py - box.top)];
        // Finds the first span that starts beyond px; since spans in a row are sorted and
        // disjoint, only the one before it can contain px. With [2,5) and [8,10), px = 6 finds
        // [8,10), steps back to [2,5) and is not done.
        auto it = std::upper_bound(spans.begin(), spans.end(), px, [](int v, const TSpan& sp) { return v < sp.X0; });
        return it != spans.begin() && px < std::prev(it)->X1;
    };
    auto inside = [&](int px, int py) {
        // The bounds test must come first, because isDone and pixel index their arrays relative to
        // the box without checking.
        if (px < box.left || px >= box.right || py < box.top || py >= box.bottom) return false;
        if (!clip.Contains(px, py) || isDone(px, py)) return false;
        const bool same = pixel(px, py) == want;
        // A surface fill spreads over pixels of the given colour; a border fill spreads over
        // everything until it meets that colour.
        return type == FLOODFILLSURFACE ? same : !same;
    };
    if (!inside(sx, sy)) return FALSE;
    struct TSeed {
        int X, Y;
    };
    std::vector<TSeed> stack{{sx, sy}};
    std::vector<std::pair<int, TSpan>> fill;
    // Scanline fill with its own stack, so large areas cannot exhaust the call stack. Each seed
    // grows left and right into a full span, which then seeds the rows above and below.
    while (!stack.empty()) {
        const TSeed seed = stack.back();
        stack.pop_back();
        // A seed may have been covered by another span since it was pushed, so it is tested again.
        if (!inside(seed.X, seed.Y)) continue;
        int l = seed.X, r = seed.X + 1;
        while (inside(l - 1, seed.Y)) --l;
        while (inside(r, seed.Y)) ++r;
        auto& spans = done[size_t(seed.Y - box.top)];
        // Inserted in order of X0, as the binary search in isDone requires.
        spans.insert(std::upper_bound(spans.begin(), spans.end(), l, [](int v, const TSpan& sp) { return v < sp.X0; }),
                     TSpan{l, r});
        // Spans are only collected here. Painting them at once would change the pixels that the
        // search is still comparing.
        fill.emplace_back(seed.Y, TSpan{l, r});
        for (const int ny : {seed.Y - 1, seed.Y + 1}) {
            if (ny < box.top || ny >= box.bottom) continue;
            bool run = false;
            for (int px = l; px < r; ++px) {
                const bool in = inside(px, ny);
                // One seed for each unbroken run is enough, since it will grow over the whole run.
                // If columns 2 to 4 and 7 to 8 qualify, only 2 and 7 are pushed.
                if (in && !run) stack.push_back(TSeed{px, ny});
                run = in;
            }
        }
    }
    // Span expects coordinates relative to the DC, so the origin added at the start is taken off
    // again. The spans are disjoint, so mixes such as XOR act on each pixel only once.
    TPainter painter(*dc);
    if (painter.SetBrush(dc->State.Brush.get(), MixRop(*dc), false))
        for (const auto& [fy, span] : fill)
            painter.Span(fy - dc->Origin.y, span.X0 - dc->Origin.x, span.X1 - dc->Origin.x);
    return TRUE;
}

BOOL FloodFill(HDC hdc, int x, int y, COLORREF color) { return ExtFloodFill(hdc, x, y, color, FLOODFILLBORDER); }

// ---- painting regions

BOOL FillRgn(HDC hdc, HRGN region, HBRUSH brush) {
    auto dc = DCOf(hdc);
    auto r = Lookup<TRegionObject>(region);
    auto b = BrushOf(brush);
    if (!dc || !r || !b) return FALSE;
    if (dc->Recorder) dc->Recorder->PaintRegion(*dc, EMR_FILLRGN, r->Region, b, 0, 0);
    TPainter painter(*dc);
    // Unlike FillRect, this follows the DC's mix mode. The record above keeps the region in
    // logical units; only painting converts it.
    if (painter.SetBrush(b.get(), MixRop(*dc), false)) PaintRegion(painter, RegionToDevice(*dc, r->Region));
    return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN region) {
    auto dc = DCOf(hdc);
    if (!dc || !dc->State.Brush) return FALSE;
    // FillRgn looks the selected brush up again by its handle and also does the recording, so
    // nothing is recorded here.
    return FillRgn(hdc, region, static_cast<HBRUSH>(dc->State.Brush->Handle));
}

BOOL InvertRgn(HDC hdc, HRGN region) {
    auto dc = DCOf(hdc);
    auto r = Lookup<TRegionObject>(region);
    if (!dc || !r) return FALSE;
    if (dc->Recorder) dc->Recorder->PaintRegion(*dc, EMR_INVERTRGN, r->Region, nullptr, 0, 0);
    TPainter painter(*dc);
    painter.SetColor(0, 0x55);
    PaintRegion(painter, RegionToDevice(*dc, r->Region));
    return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height) {
    auto dc = DCOf(hdc);
    auto r = Lookup<TRegionObject>(region);
    auto b = BrushOf(brush);
    if (!dc || !r || !b || width <= 0 || height <= 0) return FALSE;
    if (dc->Recorder) dc->Recorder->PaintRegion(*dc, EMR_FRAMERGN, r->Region, b, width, height);
    const TRegion device = RegionToDevice(*dc, r->Region);
    const TMatrix& m = dc->ToDevice();
    // At least one pixel each way, so that a frame scaled down below a pixel still shows.
    const int w = std::max(1, RoundCoord(width * m.ScaleX())), h = std::max(1, RoundCoord(height * m.ScaleY()));
    // The frame is what the region loses when shrunk by w and h on every side.
    TRegion inner = device;
    // Intersecting the region with copies of itself shifted each way leaves the part at least w
    // and h from its edges. For 0 to 10 and w = 2, the copies 2 to 12 and -2 to 8 leave 2 to 8, so
    // the frame is 0 to 2 and 8 to 10. A region no wider than 2 * w leaves nothing inside and is
    // painted whole.
    for (const auto& [dx, dy] : {std::pair{w, 0}, std::pair{-w, 0}, std::pair{0, h}, std::pair{0, -h}}) {
        TRegion moved = device;
        if (!moved.Offset(dx, dy)) return FALSE;
        inner = TRegion::Combine(inner, moved, RGN_AND);
    }
    TPainter painter(*dc);
    if (painter.SetBrush(b.get(), MixRop(*dc), false)) PaintRegion(painter, TRegion::Combine(device, inner, RGN_DIFF));
    return TRUE;
}
