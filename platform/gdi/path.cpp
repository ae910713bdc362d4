// Paths: the figures drawing calls make inside a path bracket, and their
// use for stroking, filling and clipping.

#include "platform/gdi/path.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/paint.h"
#include "platform/gdi/path_api.h"

namespace vlx::platform::gdi {

// Collects the figures of a path bracket on a DC, then spends them on stroking, filling, clipping
// or a region. The Open and Complete flags on the DC's single path object steer everything:
// BeginPath empties the path and opens it, EndPath turns an open path into a finished one, and the
// consuming calls accept a finished path only. Consumers clear the path when done, so a second use
// needs a new bracket. Filling and region conversion share the polygon rasterizer, while stroking
// hands figures one by one to the pen. Every point is counted against one limit before it is
// stored.
bool TPath::Reserve(size_t n) {
    if (n > kMaxPathPoints - Points_) return false;
    Points_ += n;
    return true;
}

bool TPath::Continue(TPointD from, std::span<const TPointD> points) {
    if (points.empty()) return true;
    // The match is exact, with no tolerance: a line starting even slightly away from the last
    // point begins a new figure.
    const bool extend = FigureOpen_ && !Figures.empty() && !Figures.back().Points.empty() &&
                        Figures.back().Points.back().X == from.X && Figures.back().Points.back().Y == from.Y;
    // A new figure also stores its start, so one line from a fresh position costs two points and
    // one that extends costs one.
    if (!Reserve(points.size() + (extend ? 0 : 1))) return false;
    if (!extend) {
        Figures.push_back(TFigure{{from}, false});
        FigureOpen_ = true;
    }
    auto& figure = Figures.back().Points;
    figure.insert(figure.end(), points.begin(), points.end());
    return true;
}

bool TPath::AddOpen(std::span<const TPointD> points) {
    if (points.empty()) return true;
    if (!Reserve(points.size())) return false;
    Figures.push_back(TFigure{{points.begin(), points.end()}, false});
    // The figure stays open, so a later Continue from its last point lengthens it.
    FigureOpen_ = true;
    return true;
}

bool TPath::AddClosed(std::span<const TPointD> points) {
    if (points.empty()) return true;
    if (!Reserve(points.size())) return false;
    Figures.push_back(TFigure{{points.begin(), points.end()}, true});
    FigureOpen_ = false;
    return true;
}

void TPath::CloseFigure() {
    // After MoveTo no figure is open, so closing then leaves the previous figure as it was.
    if (FigureOpen_ && !Figures.empty()) Figures.back().Closed = true;
    FigureOpen_ = false;
}

void TPath::Clear() {
    Open = false;
    Complete = false;
    Figures.clear();
    FigureOpen_ = false;
    Points_ = 0;
}

// The Closed flag plays no part here, because the rasterizer joins the last vertex to the first
// anyway. A lone point encloses nothing and is left out.
TPolygons TPath::Polygons() const {
    TPolygons out;
    for (const TFigure& f : Figures)
        if (f.Points.size() >= 2) out.Add(f.Points);
    return out;
}

TPath* OpenPath(TDeviceContext& dc) { return dc.Path && dc.Path->Open ? dc.Path.get() : nullptr; }

}  // namespace vlx::platform::gdi

using namespace vlx::platform::gdi;

namespace {

// The finished path of a DC, or null (also while the bracket is open).
TPath* FinishedPath(TDeviceContext& dc) {
    return dc.Path && dc.Path->Complete && !dc.Path->Open ? dc.Path.get() : nullptr;
}

// Each figure is stroked on its own, as the call that made it would have
// drawn it.
void Stroke(TDeviceContext& dc, TPainter& painter, const TPath& path) {
    for (const TPath::TFigure& f : path.Figures) {
        if (f.Points.empty()) continue;
        TPenDrawer pen(dc, painter);
        if (!pen.Visible()) return;
        pen.Figure(f.Points, f.Closed);
        pen.Finish();
    }
}

void Fill(TDeviceContext& dc, TPainter& painter, const TPath& path) {
    const TPolygons polygons = path.Polygons();
    if (polygons.Empty()) return;
    // The pen mix is widened to a three-operand code, since the painter combines pattern, source
    // and destination. With no usable brush the interior stays untouched.
    if (!painter.SetBrush(dc.State.Brush.get(), Rop2ToRop3(dc.State.Rop2), dc.State.BkMode == TRANSPARENT)) return;
    RasterizePolygons(polygons, dc.State.PolyFillMode, painter.DeviceClipBox(), painter);
}

enum class TUse { Stroke, Fill, StrokeAndFill };

// Shared body of the three painting calls. The call is recorded only once a finished path is known
// to exist, and the path is used up even when the painter is inactive and nothing reaches the
// target.
BOOL UsePath(HDC hdc, TUse use) {
    auto dc = DCOf(hdc);
    if (!dc) return FALSE;
    TPath* path = FinishedPath(*dc);
    if (!path) return FALSE;
    RecordCall(*dc,
               use == TUse::Stroke ? EMR_STROKEPATH
               : use == TUse::Fill ? EMR_FILLPATH
                                   : EMR_STROKEANDFILLPATH,
               {});
    {
        TPainter painter(*dc);
        if (painter.Active()) {
            // The interior goes first so that the outline lies on top of it.
            if (use != TUse::Stroke) Fill(*dc, painter, *path);
            if (use != TUse::Fill) {
                // Filling closes every figure; so does the outline drawn with it.
                if (use == TUse::StrokeAndFill)
                    for (TPath::TFigure& f : path->Figures) f.Closed = true;
                Stroke(*dc, painter, *path);
            }
        }
    }
    path->Clear();
    return TRUE;
}

// The path's region in device units of the DC; false when there is none.
bool TakeRegion(TDeviceContext& dc, TRegion& out) {
    TPath* path = FinishedPath(dc);
    if (!path) return false;
    const bool ok = PolygonsToRegion(path->Polygons(), dc.State.PolyFillMode, out);
    // The path is spent even when the rasterizer refused it; only an exception leaves it in place.
    path->Clear();
    return ok;
}

}  // namespace

BOOL BeginPath(HDC hdc) {
    auto dc = DCOf(hdc);
    if (!dc) return FALSE;
    try {
        // The object is made once and reused by later brackets.
        if (!dc->Path) dc->Path = std::make_shared<TPath>();
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    RecordCall(*dc, EMR_BEGINPATH, {});
    // Beginning again inside an open bracket, or over a finished path, discards the figures held
    // so far.
    dc->Path->Clear();
    dc->Path->Open = true;
    return TRUE;
}

BOOL EndPath(HDC hdc) {
    auto dc = DCOf(hdc);
    if (!dc || !OpenPath(*dc)) return FALSE;
    RecordCall(*dc, EMR_ENDPATH, {});
    // Both flags change together: OpenPath stops finding the path and FinishedPath starts to. A
    // bracket without figures still counts as finished.
    dc->Path->Open = false;
    dc->Path->Complete = true;
    return TRUE;
}

BOOL AbortPath(HDC hdc) {
    auto dc = DCOf(hdc);
    if (!dc) return FALSE;
    RecordCall(*dc, EMR_ABORTPATH, {});
    if (dc->Path) dc->Path->Clear();
    return TRUE;
}

BOOL CloseFigure(HDC hdc) {
    auto dc = DCOf(hdc);
    if (!dc || !OpenPath(*dc)) return FALSE;
    RecordCall(*dc, EMR_CLOSEFIGURE, {});
    dc->Path->CloseFigure();
    return TRUE;
}

BOOL StrokePath(HDC hdc) { return UsePath(hdc, TUse::Stroke); }
BOOL FillPath(HDC hdc) { return UsePath(hdc, TUse::Fill); }
BOOL StrokeAndFillPath(HDC hdc) { return UsePath(hdc, TUse::StrokeAndFill); }

BOOL FlattenPath(HDC hdc) {
    auto dc = DCOf(hdc);
    if (!dc || !FinishedPath(*dc)) return FALSE;
    // Points were flattened when drawn, so nothing is converted and the path remains available.
    RecordCall(*dc, EMR_FLATTENPATH, {});
    return TRUE;
}

BOOL SelectClipPath(HDC hdc, int mode) {
    auto dc = DCOf(hdc);
    if (!dc || mode < RGN_AND || mode > RGN_COPY || !FinishedPath(*dc)) return FALSE;
    RecordCall(*dc, EMR_SELECTCLIPPATH, {mode});
    TRegion region;
    try {
        if (!TakeRegion(*dc, region)) return FALSE;
        TDeviceContext::TState& s = dc->State;
        if (mode == RGN_COPY || !s.ClipRgn) {
            // Combining with no clip region combines with everything.
            const TRegion all(RECT{-kCoordLimit, -kCoordLimit, kCoordLimit, kCoordLimit});
            // RGN_AND with everything yields the path's region itself, while RGN_DIFF yields all
            // but the path.
            s.ClipRgn = mode == RGN_COPY ? region : TRegion::Combine(all, region, mode);
        } else {
            s.ClipRgn = TRegion::Combine(*s.ClipRgn, region, mode);
        }
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    // Reached only after the new clip region is in place; the failure exits above skip it.
    dc->ClipChanged();
    return TRUE;
}

HRGN PathToRegion(HDC hdc) {
    auto dc = DCOf(hdc);
    if (!dc) return nullptr;
    try {
        TRegion region;
        if (!TakeRegion(*dc, region)) return nullptr;
        return NewRegionHandle(std::move(region));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
