#pragma once
// The heights of the fonts that measure text (TDoc::SelectMeasuringFont).
// A character size comes in half-points, or in sixteenths of half-points
// while lines are filled in layout units (document/layout/doc_units.h), so
// the same rule gives a screen-sized font or one sixteen times larger.

#include <cstdint>

namespace vlx {

// The largest character height the measuring fonts ask for, in pixels of
// the height's own resolution; far beyond any size a format can hold.
inline constexpr int32_t kMaxMeasuringHeight = 1 << 22;

// The logical-font height (negative: the em, not the cell) of a size of
// half-points at dpi pixels per inch. The layout height rounds half up and
// is at least 3 pixels; the screen height rounds as MulDiv does and is at
// least 1 pixel. A size of 0 or below, or undefined, gives the least height.
int32_t MeasuringFontHeight(int32_t size, int32_t dpi, bool layoutHeight);

// The size of a superscript or subscript: 65 % of the size, 52 % when small
// capitals are measured at 80 %.
int32_t ScriptFontSize(int32_t size, bool smallCaps);

}  // namespace vlx
