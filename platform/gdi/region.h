#pragma once
// Regions as y-x banded rectangle lists: rectangles sorted by top, then
// left; the rectangles of one band share top and bottom, do not touch each
// other, and neighbouring bands with the same spans are merged. This is the
// order GetRegionData reports and the form clipping walks.

#include <span>
#include <vector>

#include "platform/gdi/objects.h"

namespace vlx::platform::gdi {

// Coordinates of regions and devices stay within this range, so that
// widths, offsets and sums never overflow 32 bits.
inline constexpr int kCoordLimit = 1 << 27;
int ClampCoord(int64_t v);

struct TSpan {
    int X0 = 0;
    int X1 = 0;  // exclusive
    bool operator==(const TSpan&) const = default;
};

class TRegion {
public:
    TRegion() = default;
    explicit TRegion(const RECT& r);

    bool IsEmpty() const { return Rects_.empty(); }
    const RECT& Bounds() const { return Bounds_; }
    std::span<const RECT> Rects() const { return Rects_; }
    int Type() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
    bool IsRect() const { return Rects_.size() == 1; }

    bool Contains(int x, int y) const;
    bool Intersects(const RECT& r) const;
    // False when the offset would leave the coordinate range.
    bool Offset(int dx, int dy);

    static TRegion Combine(const TRegion& a, const TRegion& b, int mode);
    TRegion Intersect(const RECT& r) const;

    // Calls f(x0, x1) for the parts of [x0, x1) on row y inside the region.
    template <class F>
    void ForEachSpan(int y, int x0, int x1, F&& f) const {
        if (y < Bounds_.top || y >= Bounds_.bottom || x1 <= Bounds_.left || x0 >= Bounds_.right) return;
        size_t i = FirstRectBelow(y);
        for (; i < Rects_.size() && Rects_[i].top <= y; ++i) {
            const RECT& r = Rects_[i];
            if (r.left >= x1) break;
            const int a = r.left > x0 ? r.left : x0;
            const int b = r.right < x1 ? r.right : x1;
            if (a < b) f(a, b);
        }
    }

    bool operator==(const TRegion& other) const;

    // Appends a band; bands must come in order of y. Identical neighbouring
    // bands are merged.
    void AppendBand(int top, int bottom, std::span<const TSpan> spans);

private:
    size_t FirstRectBelow(int y) const;  // first rectangle whose bottom is below y
    void UpdateBounds();

    std::vector<RECT> Rects_;
    RECT Bounds_{};
};

class TRegionObject final : public TGdiObject {
public:
    static constexpr TObjectKind kKind = TObjectKind::Region;
    TRegionObject() : TGdiObject(kKind) {}
    TRegion Region;
};

HRGN NewRegionHandle(TRegion region);

}  // namespace vlx::platform::gdi
