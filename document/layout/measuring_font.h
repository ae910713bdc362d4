#pragma once
// The heights of the fonts that measure text (TDoc::SelectMeasuringFont).
// A character size comes in half-points, or in sixteenths of half-points
// while lines are filled in layout units (document/layout/doc_units.h), so
// the same rule gives a screen-sized font or one sixteen times larger.

#include <cstdint>

namespace vlx {

class TKerningPairs;
class TPar;
class TSharedFont;

// What measuring and filling lines keep in the document (TDoc::LineLayout).
struct TLineLayoutState {
    // The font SelectMeasuringFont made current and the metrics that line
    // filling reads.
    TSharedFont* MeasuringFont = nullptr;
    TSharedFont* MeasuringScriptFont = nullptr;  // none without kMeasureScriptFont
    int32_t MeasuringAscent = 0;
    int32_t MeasuringDescent = 0;
    TKerningPairs* MeasuringKerning = nullptr;  // none unless loaded
    uint8_t MeasuringLines = 0;                 // a line is measured for the screen: no fit tests
    uint8_t FillingDropCap = 0;                 // the drop-cap line is being filled
    // Box layout fills a paragraph only up to this position when a range
    // ends inside it: a line of CutPar ends there. None outside such a call.
    const TPar* CutPar = nullptr;
    int32_t CutOffset = 0;
    uint8_t BalancingColumns = 0;  // columns are being balanced: no rule moves text off the page
};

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
