/*
 * Converts integers to and from layout units, by 16 or, when the document has zoomed units on, by
 * a zoom percentage. Each public function picks the factor and hands a rule for non-negative input
 * to Mirrored, which extends it to negatives and saturates the result.
 */
#include "document/layout/doc_units.h"

#include <algorithm>

#include "document/document.h"

namespace vlx {

namespace {

int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The rule for v >= 0, or its mirror image for negative v.
template <class F>
int32_t Mirrored(int64_t v, F&& f) {
    if (v >= 0) return Saturate(f(v));
    // Widened to 64 bits, 1 - v cannot overflow even for INT32_MIN. With Times16, -1 gives 1 - 32
    // = -31.
    return Saturate(1 - f(1 - v));
}

int64_t Times16(int64_t v) { return v * 16; }
// Bit 3 is set for remainders 8 to 15: 23 gives 1, 24 gives 2.
int64_t Div16(int64_t v) { return v / 16 + ((v & 8) ? 1 : 0); }

// v * numerator / denominator, plus 1 when the remainder is 50 or more.
int64_t Scale(int64_t v, int64_t numerator, int64_t denominator) {
    // For negative input, Mirrored turns this 0 into 1.
    if (denominator <= 0) return 0;
    const int64_t p = v * numerator;
    // At zoom 200, LogicalWidthToTwips(1) leaves remainder 100 and gives 1; divisors up to 50
    // always truncate.
    return p / denominator + (p % denominator >= 50 ? 1 : 0);
}

// A null document selects the factor 16.
bool Zoomed(const TDoc* doc) { return doc && doc->ZoomedUnits; }

}  // namespace

int32_t TwipsToLogicalWidth(int32_t value, const TDoc* doc) {
    if (!Zoomed(doc)) return Mirrored(value, Times16);
    const int64_t zoom = doc->Zoom;
    return Mirrored(value, [zoom](int64_t v) { return Scale(v, zoom, 100); });
}

int32_t TwipsToLogicalWidthByLayoutZoom(int32_t value, const TDoc* doc) {
    if (!Zoomed(doc)) return Mirrored(value, Times16);
    const int64_t zoom = doc->LayoutZoom;
    return Mirrored(value, [zoom](int64_t v) { return Scale(v, zoom, 100); });
}

int32_t LogicalWidthToTwips(int32_t value, const TDoc* doc) {
    if (!Zoomed(doc)) return Mirrored(value, Div16);
    const int64_t zoom = doc->Zoom;
    return Mirrored(value, [zoom](int64_t v) { return Scale(v, 100, zoom); });
}

int32_t LogicalWidthToTwipsAtLayoutZoom(int32_t value, const TDoc* doc) {
    if (!Zoomed(doc)) return Mirrored(value, Div16);
    const int64_t zoom = doc->LayoutZoom;
    return Mirrored(value, [zoom](int64_t v) { return Scale(v, 100, zoom); });
}

// Divides by 16 even while a document has zoomed units on.
int32_t LogicalWidthToTwipsNoZoom(int32_t value) { return Mirrored(value, Div16); }

}  // namespace vlx
