#pragma once
// Layout units: line layout measures in sixteenths of a screen pixel at
// 100 % zoom, with fonts made sixteen times larger, so that line breaks never
// change with the zoom. These conversions turn whole units (twips, pixels or
// half-points, as the caller uses them) into sixteenths and back.
//
// While a line is measured for the screen the document is in zoomed-units
// mode (TDocViewState::ZoomedUnits): the factor 16 is replaced by the zoom
// percentage, so the same filling code yields device pixels at the zoom.
//
// Rounding, for v >= 0: multiplication by 16 is exact; division by 16 rounds
// half up; the zoomed forms add 1 when the remainder of the division by 100
// (or by the zoom) is 50 or more, whatever the divisor. Negative values are
// mirrored about one half: f(v) = 1 - f(1 - v).

#include <cstdint>

namespace vlx {

class TDoc;

int32_t TwipsToLogicalWidth(int32_t value, const TDoc* doc);
int32_t TwipsToLogicalWidthByLayoutZoom(int32_t value, const TDoc* doc);
int32_t LogicalWidthToTwips(int32_t value, const TDoc* doc);
int32_t LogicalWidthToTwipsAtLayoutZoom(int32_t value, const TDoc* doc);
int32_t LogicalWidthToTwipsNoZoom(int32_t value);

}  // namespace vlx
