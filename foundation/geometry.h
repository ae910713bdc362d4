#pragma once
// Points and rectangles of the program's own code (twips, pixels or layout
// units, as the user says), 32-bit signed.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vlx {

struct TPoint {
    int32_t X = 0;
    int32_t Y = 0;

    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;

    int32_t Width() const { return Right - Left; }
    int32_t Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

constexpr TPoint MakePoint(int32_t x, int32_t y) { return TPoint{x, y}; }
// (0, y): in the document, the start of paragraph y.
constexpr TPoint MakePointY(int32_t y) { return TPoint{0, y}; }
constexpr TRect MakeRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return TRect{left, top, right, bottom};
}
// The rectangle of that size at (left, top); a far edge beyond the 32-bit
// range stops at its end.
constexpr TRect MakeBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    return TRect{left, top, int32_t(std::clamp(int64_t(left) + width, lo, hi)),
                 int32_t(std::clamp(int64_t(top) + height, lo, hi))};
}
constexpr TRect MakeSizeRect(int32_t width, int32_t height) { return TRect{0, 0, width, height}; }

// The two rectangles share an area (touching edges do not count).
inline bool Meets(const TRect& a, const TRect& b) {
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The rectangle has no area.
inline bool IsEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// The area a and b share; where they share none, an empty rectangle whose
// right and bottom edges are pulled back to its left and top.
inline TRect Intersection(const TRect& a, const TRect& b) {
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
    r.Right = std::max(r.Right, r.Left);
    r.Bottom = std::max(r.Bottom, r.Top);
    return r;
}

// r moved by (dx, dy), each edge kept within half the 32-bit range so that
// sums of two such values cannot overflow.
inline TRect Shifted(const TRect& r, int64_t dx, int64_t dy) {
    const auto at = [](int32_t v, int64_t d) {
        return int32_t(std::clamp<int64_t>(v + d, INT32_MIN / 2, INT32_MAX / 2));
    };
    return TRect{at(r.Left, dx), at(r.Top, dy), at(r.Right, dx), at(r.Bottom, dy)};
}

}  // namespace vlx
