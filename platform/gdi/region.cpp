// Regions: banded rectangle lists, their set operations, and the region
// functions of the drawing layer.

#include "platform/gdi/region.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/raster.h"

namespace vlx::platform::gdi {

// Takes 64 bits so that callers can pass sums and wide values without narrowing them first; the
// result lies within kCoordLimit on both sides of zero.
int ClampCoord(int64_t v) {
    if (v < -kCoordLimit) return -kCoordLimit;
    if (v > kCoordLimit) return kCoordLimit;
    return static_cast<int>(v);
}

// An empty or inverted rectangle gives the empty region with zero bounds. It is not swapped into
// order here; NormalisedRect does that for callers who want it.
TRegion::TRegion(const RECT& r) {
    if (r.left < r.right && r.top < r.bottom) {
        Rects_.push_back(r);
        Bounds_ = r;
    }
}

int TRegion::Type() const {
    if (Rects_.empty()) return NULLREGION;
    return Rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The test uses <= because bottom is exclusive: a rectangle ending at 10 has no pixel on row 10.
// The binary search gives the size of the list when y is below everything.
size_t TRegion::FirstRectBelow(int y) const {
    // Bands are disjoint and ordered, so bottoms never decrease along the list.
    auto it = std::partition_point(Rects_.begin(), Rects_.end(), [y](const RECT& r) { return r.bottom <= y; });
    return static_cast<size_t>(it - Rects_.begin());
}

// Asks for the spans of the one-pixel range [x, x + 1) on row y; the callback runs only if that
// pixel is covered.
bool TRegion::Contains(int x, int y) const {
    bool inside = false;
    ForEachSpan(y, x, x + 1, [&](int, int) { inside = true; });
    return inside;
}

bool TRegion::Intersects(const RECT& r) const {
    if (r.left >= r.right || r.top >= r.bottom || Rects_.empty()) return false;
    if (r.right <= Bounds_.left || r.left >= Bounds_.right || r.bottom <= Bounds_.top || r.top >= Bounds_.bottom)
        return false;
    // The start index and the loop condition already ensure that the rows overlap, so only the
    // columns are left to test. Touching edges do not count as overlap.
    for (size_t i = FirstRectBelow(r.top); i < Rects_.size() && Rects_[i].top < r.bottom; ++i) {
        const RECT& q = Rects_[i];
        if (q.left < r.right && q.right > r.left) return true;
    }
    return false;
}

bool TRegion::Offset(int dx, int dy) {
    if (Rects_.empty()) return true;
    // The moved bounds are worked out in 64 bits and tested before any rectangle changes, so a
    // refused offset leaves the region as it was. Since the bounds enclose every rectangle,
    // testing them is enough.
    const int64_t l = int64_t(Bounds_.left) + dx, r = int64_t(Bounds_.right) + dx;
    const int64_t t = int64_t(Bounds_.top) + dy, b = int64_t(Bounds_.bottom) + dy;
    if (l < -kCoordLimit || r > kCoordLimit || t < -kCoordLimit || b > kCoordLimit) return false;
    for (RECT& q : Rects_) {
        q.left += dx;
        q.right += dx;
        q.top += dy;
        q.bottom += dy;
    }
    UpdateBounds();
    return true;
}

void TRegion::UpdateBounds() {
    if (Rects_.empty()) {
        Bounds_ = RECT{};
        return;
    }
    // Bands are ordered by y, so the first rectangle has the top and the last one the bottom. Left
    // and right can come from any band and need the full scan.
    RECT b{Rects_.front().left, Rects_.front().top, Rects_.front().right, Rects_.back().bottom};
    for (const RECT& q : Rects_) {
        b.left = std::min(b.left, q.left);
        b.right = std::max(b.right, q.right);
    }
    Bounds_ = b;
}

// Comparing lists is enough to compare areas because the banded form is unique: touching spans are
// joined and equal neighbouring bands merged, so the same set of pixels gives the same rectangles.
bool TRegion::operator==(const TRegion& other) const {
    if (Rects_.size() != other.Rects_.size()) return false;
    for (size_t i = 0; i < Rects_.size(); ++i) {
        const RECT &a = Rects_[i], &b = other.Rects_[i];
        if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
    }
    return true;
}

// Spans must be sorted by X0, since each is compared only with the last one kept; they may overlap
// or touch. Bands without rows or without any non-empty span add nothing, which lets callers pass
// the result of a set operation unchecked.
void TRegion::AppendBand(int top, int bottom, std::span<const TSpan> spans) {
    if (top >= bottom) return;
    // Normalise: drop empty spans and join touching ones.
    std::vector<TSpan> clean;
    clean.reserve(spans.size());
    for (const TSpan& s : spans) {
        if (s.X0 >= s.X1) continue;
        // The <= joins touching spans as well as overlapping ones: (0, 5), (3, 8), (8, 9) become
        // the single span (0, 9). The max keeps a long span from being shortened by one nested in
        // it.
        if (!clean.empty() && s.X0 <= clean.back().X1) {
            clean.back().X1 = std::max(clean.back().X1, s.X1);
        } else {
            clean.push_back(s);
        }
    }
    if (clean.empty()) return;
    // Merge with the previous band when it ends here and has the same spans.
    if (!Rects_.empty() && Rects_.back().bottom == top) {
        size_t start = Rects_.size();
        // Rectangles of one band share their top, so walking back while the top stays the same
        // finds where the last band starts.
        const int prevTop = Rects_.back().top;
        while (start > 0 && Rects_[start - 1].top == prevTop) --start;
        if (Rects_.size() - start == clean.size()) {
            bool same = true;
            for (size_t i = 0; i < clean.size() && same; ++i)
                same = Rects_[start + i].left == clean[i].X0 && Rects_[start + i].right == clean[i].X1;
            if (same) {
                // Growing the old band downwards keeps the list in its unique form; operator== and
                // the COMPLEXREGION answer of Type depend on that. Two bands (0, 0, 8, 5) and (0,
                // 5, 8, 9) become one rectangle (0, 0, 8, 9).
                for (size_t i = start; i < Rects_.size(); ++i) Rects_[i].bottom = bottom;
                Bounds_.bottom = bottom;
                return;
            }
        }
    }
    const bool first = Rects_.empty();
    for (const TSpan& s : clean) Rects_.push_back(RECT{s.X0, top, s.X1, bottom});
    if (first) {
        Bounds_ = RECT{clean.front().X0, top, clean.back().X1, bottom};
    } else {
        // The kept spans are sorted and disjoint, so the first and last hold the extremes. Top
        // never changes here because later bands lie lower.
        Bounds_.left = std::min<LONG>(Bounds_.left, clean.front().X0);
        Bounds_.right = std::max<LONG>(Bounds_.right, clean.back().X1);
        Bounds_.bottom = bottom;
    }
}

namespace {

// A run of Count rectangles starting at First in a region's list, all with the same Top and
// Bottom.
struct TBand {
    int Top, Bottom;
    size_t First, Count;
};

// Groups neighbours with equal top, which is enough because the rectangles of a band are adjacent
// in the list. Each rectangle belongs to exactly one band.
std::vector<TBand> BandsOf(std::span<const RECT> rects) {
    std::vector<TBand> bands;
    for (size_t i = 0; i < rects.size();) {
        size_t j = i;
        while (j < rects.size() && rects[j].top == rects[i].top) ++j;
        bands.push_back(TBand{rects[i].top, rects[i].bottom, i, j - i});
        i = j;
    }
    return bands;
}

// Decides membership of a point in the result from its membership in a and b. The set operations
// differ only here; the sweep around it is the same for all modes.
bool Apply(int mode, bool a, bool b) {
    switch (mode) {
        case RGN_AND: return a && b;
        case RGN_OR: return a || b;
        case RGN_XOR: return a != b;
        case RGN_DIFF: return a && !b;
        default: return a;
    }
}

// Sweeps one band's left and right edges of both regions from left to right, tracking whether the
// position is inside a and inside b, and emits a span whenever the combined state turns off. Both
// inputs must be sorted and disjoint. Either may be empty, and out is cleared first.
void MergeSpans(std::span<const RECT> a, std::span<const RECT> b, int mode, std::vector<TSpan>& out) {
    out.clear();
    size_t i = 0, j = 0;  // event indexes: 2k is the left edge of rect k, 2k+1 its right edge
    const size_t na = a.size() * 2, nb = b.size() * 2;
    bool inA = false, inB = false, inside = false;
    int start = 0;
    // Stands for the edge of a list that has run out, so the other list wins the min. Real edges
    // lie within kCoordLimit and cannot equal it.
    constexpr int kEnd = std::numeric_limits<int>::max();
    while (i < na || j < nb) {
        const int xa = i < na ? (i % 2 == 0 ? a[i / 2].left : a[i / 2].right) : kEnd;
        const int xb = j < nb ? (j % 2 == 0 ? b[j / 2].left : b[j / 2].right) : kEnd;
        const int x = std::min(xa, xb);
        // All edges at x are taken from both lists before the state is judged. With a = [0, 5) and
        // b = [5, 10), RGN_OR sees a end and b begin together at 5, stays inside, and gives one
        // span [0, 10) instead of two.
        while (i < na && (i % 2 == 0 ? a[i / 2].left : a[i / 2].right) == x) {
            inA = (i % 2 == 0);
            ++i;
        }
        while (j < nb && (j % 2 == 0 ? b[j / 2].left : b[j / 2].right) == x) {
            inB = (j % 2 == 0);
            ++j;
        }
        const bool now = Apply(mode, inA, inB);
        if (now && !inside) start = x;
        if (!now && inside) out.push_back(TSpan{start, x});
        inside = now;
    }
}

}  // namespace

// Cuts the plane into horizontal strips at every band edge of either region. Within a strip
// neither region changes, so one pass of MergeSpans settles it, and AppendBand joins equal strips
// again. The inputs are only read and the result is a new region.
TRegion TRegion::Combine(const TRegion& a, const TRegion& b, int mode) {
    if (mode == RGN_COPY) return a;
    // The shortcuts for empty operands return a copy of the operand that decides the result and
    // skip the sweep.
    if (mode == RGN_AND && (a.IsEmpty() || b.IsEmpty())) return TRegion();
    if ((mode == RGN_OR || mode == RGN_XOR) && b.IsEmpty()) return a;
    if ((mode == RGN_OR || mode == RGN_XOR) && a.IsEmpty()) return b;
    if (mode == RGN_DIFF && (a.IsEmpty() || b.IsEmpty())) return a;
    const std::vector<TBand> ba = BandsOf(a.Rects_), bb = BandsOf(b.Rects_);
    // Each region's band edges already come in order: merge them.
    std::vector<int> ya, yb, ys;
    ya.reserve(ba.size() * 2);
    yb.reserve(bb.size() * 2);
    for (const TBand& x : ba) ya.insert(ya.end(), {x.Top, x.Bottom});
    for (const TBand& x : bb) yb.insert(yb.end(), {x.Top, x.Bottom});
    ys.reserve(ya.size() + yb.size());
    std::merge(ya.begin(), ya.end(), yb.begin(), yb.end(), std::back_inserter(ys));
    // Bands that touch contribute the same y twice, as do equal edges of the two regions. For a on
    // rows 0 to 10 and b on 5 to 15, ys becomes 0, 5, 10, 15: a alone, both, then b alone.
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    TRegion result;
    std::vector<TSpan> spans;
    size_t ia = 0, ib = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        const int y0 = ys[k], y1 = ys[k + 1];
        while (ia < ba.size() && ba[ia].Bottom <= y0) ++ia;
        while (ib < bb.size() && bb[ib].Bottom <= y0) ++ib;
        std::span<const RECT> ra, rb;
        // The band found ends below y0, but it may start later, when the strip falls in a gap;
        // then the span stays empty. A band that has started covers the whole strip, as its bottom
        // is also in ys.
        if (ia < ba.size() && ba[ia].Top <= y0) ra = std::span(a.Rects_).subspan(ba[ia].First, ba[ia].Count);
        if (ib < bb.size() && bb[ib].Top <= y0) rb = std::span(b.Rects_).subspan(bb[ib].First, bb[ib].Count);
        // A strip in a gap of both regions adds no band, so the next band does not touch the
        // previous one and AppendBand will not merge across the gap.
        if (ra.empty() && rb.empty()) continue;
        MergeSpans(ra, rb, mode, spans);
        result.AppendBand(y0, y1, spans);
    }
    return result;
}

// Tries the cheap answers first: nothing, the whole region, one overlap, or r itself. The full
// Combine runs only when r really cuts a region of several rectangles.
TRegion TRegion::Intersect(const RECT& r) const {
    if (Rects_.empty() || r.left >= r.right || r.top >= r.bottom) return TRegion();
    if (r.left <= Bounds_.left && r.top <= Bounds_.top && r.right >= Bounds_.right && r.bottom >= Bounds_.bottom)
        return *this;
    // A rectangle, or a rectangle within one of the region's: the overlap.
    if (Rects_.size() == 1)
        return TRegion(RECT{std::max(r.left, Bounds_.left), std::max(r.top, Bounds_.top),
                            std::min(r.right, Bounds_.right), std::min(r.bottom, Bounds_.bottom)});
    // Only the band holding row r.top can contain r, so the loop ends as soon as a rectangle
    // starts below that row.
    for (size_t i = FirstRectBelow(r.top); i < Rects_.size() && Rects_[i].top <= r.top; ++i) {
        const RECT& q = Rects_[i];
        if (q.left <= r.left && q.right >= r.right && q.bottom >= r.bottom) return TRegion(r);
    }
    return Combine(*this, TRegion(r), RGN_AND);
}

namespace {

// Union of rectangles in any order, by a sweep over their tops and bottoms.
TRegion RegionFromRects(std::span<const RECT> input) {
    std::vector<RECT> rects;
    rects.reserve(input.size());
    for (const RECT& r : input) {
        // Clamping can flatten a rectangle that lies wholly outside the range; it is dropped along
        // with empty and inverted ones. Unlike NormalisedRect, nothing is swapped here.
        RECT c{ClampCoord(r.left), ClampCoord(r.top), ClampCoord(r.right), ClampCoord(r.bottom)};
        if (c.left < c.right && c.top < c.bottom) rects.push_back(c);
    }
    std::sort(rects.begin(), rects.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
    std::vector<int> ys;
    for (const RECT& r : rects) ys.insert(ys.end(), {r.top, r.bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    TRegion result;
    std::vector<const RECT*> active;
    std::vector<TSpan> spans;
    size_t next = 0;
    for (size_t k = 0; k + 1 < ys.size(); ++k) {
        // The tops and bottoms of all rectangles are in ys, so a rectangle becomes active exactly
        // at its own top and covers each strip completely until its bottom. The active list points
        // into rects, which must not change during the sweep.
        const int y0 = ys[k], y1 = ys[k + 1];
        while (next < rects.size() && rects[next].top <= y0) active.push_back(&rects[next++]);
        active.erase(std::remove_if(active.begin(), active.end(), [y0](const RECT* r) { return r->bottom <= y0; }),
                     active.end());
        if (active.empty()) continue;
        spans.clear();
        for (const RECT* r : active) spans.push_back(TSpan{r->left, r->right});
        // AppendBand needs spans ordered by X0; overlaps between rectangles are left for it to
        // join.
        std::sort(spans.begin(), spans.end(), [](const TSpan& a, const TSpan& b) { return a.X0 < b.X0; });
        result.AppendBand(y0, y1, spans);
    }
    return result;
}

// Corners may come in any order: (10, 10, 0, 0) becomes (0, 0, 10, 10). Clamping first keeps later
// width and offset arithmetic within 32 bits.
RECT NormalisedRect(int left, int top, int right, int bottom) {
    RECT r{ClampCoord(left), ClampCoord(top), ClampCoord(right), ClampCoord(bottom)};
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

std::shared_ptr<TRegionObject> RegionOf(HRGN h) { return Lookup<TRegionObject>(h); }

}  // namespace

// Takes the region by value so that callers can move theirs in. Running out of memory here is
// reported as a null handle, not as an exception.
HRGN NewRegionHandle(TRegion region) {
    try {
        auto object = std::make_shared<TRegionObject>();
        object->Region = std::move(region);
        return RegisterAs<TRegionObject, HRGN>(std::move(object));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace vlx::platform::gdi

using namespace vlx::platform::gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return NewRegionHandle(TRegion(NormalisedRect(left, top, right, bottom)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    const RECT r = NormalisedRect(left, top, right, bottom);
    // A rectangle without area still yields a valid handle to an empty region; null is kept for
    // failure.
    if (r.left == r.right || r.top == r.bottom) return NewRegionHandle(TRegion());
    // The ellipse inscribed in the rectangle's pixels: with vertices on
    // pixel centres its box runs from left - 0.5 to right - 0.5.
    const double rx = (double(r.right) - r.left) / 2, ry = (double(r.bottom) - r.top) / 2;
    TPolygons shape;
    std::vector<TPointD> pts;
    // For (0, 0, 10, 10) the radii are 5 and the centre is (4.5, 4.5), so the box runs from -0.5
    // to 9.5 and pixels 0 to 9 can be covered.
    FlattenEllipse(pts, r.left + rx - 0.5, r.top + ry - 0.5, rx, ry, 0.2);
    shape.Add(pts);
    TRegion region;
    if (!PolygonsToRegion(shape, WINDING, region)) return nullptr;
    return NewRegionHandle(std::move(region));
}

HRGN CreateEllipticRgnIndirect(const RECT* rect) {
    if (!rect) return nullptr;
    return CreateEllipticRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
    const RECT r = NormalisedRect(left, top, right, bottom);
    if (r.left == r.right || r.top == r.bottom) return NewRegionHandle(TRegion());
    TPolygons shape;
    std::vector<TPointD> pts;
    // The edges move by half a pixel for the same reason as in CreateEllipticRgn. The corner size
    // is made positive in double, where negating the smallest int cannot overflow.
    FlattenRoundRect(pts, r.left - 0.5, r.top - 0.5, r.right - 0.5, r.bottom - 0.5, std::abs(double(width)),
                     std::abs(double(height)), 0.2);
    shape.Add(pts);
    TRegion region;
    if (!PolygonsToRegion(shape, WINDING, region)) return nullptr;
    return NewRegionHandle(std::move(region));
}

HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode) {
    if (!points || !counts || polygons <= 0 || (fillMode != ALTERNATE && fillMode != WINDING)) return nullptr;
    TPolygons shape;
    int64_t total = 0;
    // The counts are checked before any point is read, and the 64-bit total cannot wrap because it
    // is refused once it passes 2^24.
    for (int i = 0; i < polygons; ++i) {
        if (counts[i] < 0) return nullptr;
        total += counts[i];
        if (total > (int64_t(1) << 24)) return nullptr;
    }
    const POINT* p = points;
    std::vector<TPointD> pts;
    // p runs on through all polygons, including those with fewer than three points, which are read
    // but not added. Skipping their points would shift every later polygon.
    for (int i = 0; i < polygons; ++i) {
        pts.clear();
        for (int k = 0; k < counts[i]; ++k, ++p)
            pts.push_back(TPointD{double(ClampCoord(p->x)), double(ClampCoord(p->y))});
        if (pts.size() >= 3) shape.Add(pts);
    }
    TRegion region;
    if (!PolygonsToRegion(shape, fillMode, region)) return nullptr;
    return NewRegionHandle(std::move(region));
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (count < 0) return nullptr;
    const INT counts[1] = {count};
    return CreatePolyPolygonRgn(points, counts, 1, fillMode);
}

HRGN ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data) {
    if (!data || size < sizeof(RGNDATAHEADER)) return nullptr;
    // Only a null or identity transform is accepted; any other fails instead of being ignored.
    if (xform && (xform->eM11 != 1 || xform->eM12 != 0 || xform->eM21 != 0 || xform->eM22 != 1 || xform->eDx != 0 ||
                  xform->eDy != 0))
        return nullptr;
    RGNDATAHEADER header{};
    // The header is copied out, so the caller's buffer need not be aligned for it. The rectangles
    // start at dwSize, which may be larger than the header structure.
    std::memcpy(&header, data, sizeof(header));
    if (header.dwSize < sizeof(RGNDATAHEADER) || header.dwSize > size || header.iType != RDH_RECTANGLES) return nullptr;
    // Computed in 64 bits because nCount times the rectangle size can exceed 32 bits and would
    // then pass the size test wrongly.
    const uint64_t need = uint64_t(header.dwSize) + uint64_t(header.nCount) * sizeof(RECT);
    if (need > size || header.nCount > (1u << 22)) return nullptr;
    try {
        std::vector<RECT> rects(header.nCount);
        if (header.nCount)
            std::memcpy(rects.data(), reinterpret_cast<const uint8_t*>(data) + header.dwSize,
                        header.nCount * sizeof(RECT));
        // The input rectangles may overlap and come in any order, so they go through the sweep and
        // are not stored as a band list directly.
        return NewRegionHandle(RegionFromRects(rects));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    auto r = RegionOf(region);
    if (!r) return FALSE;
    // Replaces the contents of the existing object, so the handle stays the same.
    r->Region = TRegion(NormalisedRect(left, top, right, bottom));
    return TRUE;
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
    auto d = RegionOf(dest);
    auto a = RegionOf(src1);
    if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
    // src2 is not looked at for RGN_COPY, so it may be null or invalid; the other modes need it.
    if (mode == RGN_COPY) {
        d->Region = a->Region;
        return d->Region.Type();
    }
    auto b = RegionOf(src2);
    if (!b) return ERROR;
    try {
        // dest may be the same handle as either source, because Combine finishes its result before
        // the assignment.
        d->Region = TRegion::Combine(a->Region, b->Region, mode);
    } catch (const std::bad_alloc&) {
        return ERROR;
    }
    return d->Region.Type();
}

int OffsetRgn(HRGN region, int dx, int dy) {
    auto r = RegionOf(region);
    if (!r) return ERROR;
    // ERROR here covers both an unknown handle and a move out of the coordinate range; in the
    // second case the region has not moved.
    if (!r->Region.Offset(dx, dy)) return ERROR;
    return r->Region.Type();
}

BOOL PtInRegion(HRGN region, int x, int y) {
    auto r = RegionOf(region);
    return r && r->Region.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
    auto r = RegionOf(region);
    if (!r || !rect) return FALSE;
    return r->Region.Intersects(NormalisedRect(rect->left, rect->top, rect->right, rect->bottom)) ? TRUE : FALSE;
}

int GetRgnBox(HRGN region, RECT* rect) {
    auto r = RegionOf(region);
    if (!r || !rect) return ERROR;
    *rect = r->Region.Bounds();
    return r->Region.Type();
}

BOOL EqualRgn(HRGN a, HRGN b) {
    auto ra = RegionOf(a), rb = RegionOf(b);
    if (!ra || !rb) return ERROR;
    return ra->Region == rb->Region ? TRUE : FALSE;
}

DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data) {
    auto r = RegionOf(region);
    if (!r) return 0;
    const auto rects = r->Region.Rects();
    const uint64_t need = sizeof(RGNDATAHEADER) + uint64_t(rects.size()) * sizeof(RECT);
    if (need > 0xFFFFFFFFu) return 0;
    // A call without a buffer returns the number of bytes to allocate. The second call then fills
    // the buffer, or returns 0 without writing if it is too small.
    if (!data) return DWORD(need);
    if (size < need) return 0;
    RGNDATAHEADER header{};
    header.dwSize = sizeof(RGNDATAHEADER);
    header.iType = RDH_RECTANGLES;
    header.nCount = DWORD(rects.size());
    header.nRgnSize = DWORD(rects.size() * sizeof(RECT));
    header.rcBound = r->Region.Bounds();
    std::memcpy(data, &header, sizeof(header));
    if (!rects.empty())
        std::memcpy(reinterpret_cast<uint8_t*>(data) + sizeof(header), rects.data(), rects.size() * sizeof(RECT));
    // The answer is the size the caller passed, which can be larger than the bytes written.
    return size;
}
