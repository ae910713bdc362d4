#pragma once
// Paths: what the drawing calls make between BeginPath and EndPath. Figures
// are kept in device coordinates of the DC, curves already flattened, so
// that the transform in force when a figure was drawn is the one it keeps,
// as on Windows. StrokePath, FillPath and SelectClipPath then use the DC's
// pen, brush, fill mode and clip of the moment.

#include <span>
#include <vector>

#include "platform/gdi/raster.h"

namespace vlx::platform::gdi {

class TDeviceContext;

// A path holds at most this many points; drawing beyond it fails.
inline constexpr size_t kMaxPathPoints = size_t(1) << 22;

class TPath final {
public:
    struct TFigure {
        std::vector<TPointD> Points;
        bool Closed = false;
    };

    bool Open = false;      // inside the bracket: drawing adds figures
    bool Complete = false;  // EndPath made a path that waits to be used
    std::vector<TFigure> Figures;

    // Lines from `from` through `points`: they extend the open figure when it
    // ends at `from`, else begin a new figure at `from`. False when the path
    // would grow past its limit.
    bool Continue(TPointD from, std::span<const TPointD> points);
    // A new open or closed figure.
    bool AddOpen(std::span<const TPointD> points);
    bool AddClosed(std::span<const TPointD> points);
    // MoveToEx inside the bracket: the next line begins a new figure.
    void MoveTo() { FigureOpen_ = false; }
    void CloseFigure();
    void Clear();

    size_t PointCount() const { return Points_; }
    // Every figure as a closed polygon, for filling and clipping.
    TPolygons Polygons() const;

private:
    bool Reserve(size_t n);

    bool FigureOpen_ = false;
    size_t Points_ = 0;
};

// The DC's open path bracket, or null when drawing goes to the target.
TPath* OpenPath(TDeviceContext& dc);

}  // namespace vlx::platform::gdi
