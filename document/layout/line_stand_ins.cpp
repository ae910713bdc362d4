// Temporary definitions that let line filling link and run before the
// measuring fonts, alignment and band fitting are merged in. Delete this
// file when those land.

#include <algorithm>

#include "document/document.h"
#include "document/layout/doc_units.h"
#include "document/layout/line.h"
#include "document/layout/line_filler.h"
#include "document/paragraph.h"
#include "foundation/font_manager.h"
#include "foundation/numeric.h"

namespace vlx {

// Picks the fonts and metrics that text is measured with, converts character formats to the units
// that choice expects, and turns a line's ascent and descent into a height. It also tests whether
// a line's next position fits its wrap row. Formats go through LoadCharFormat first, since the
// kerning test compares size and threshold in one unit.
void TDoc::SelectMeasuringFont(const TCharFormat& format, uint32_t flags) {
    int32_t size = std::max(format[kCharSize], 0);
    if ((flags & kMeasureSmallCaps) && format[kCharSmallCaps]) size = MulDiv(size, 80, 100);
    const int32_t dpi = ScreenPixelsPerInch();
    // The product is taken in 64 bits so large sizes cannot overflow; size 24 at 96 dpi gives
    // (2304 + 72) / 144 = 16 pixels.
    const int32_t height = std::max(int32_t((int64_t(size) * dpi + 72) / 144), 3);
    MeasuringFont = FontManager().SelectFont(format, -height);
    MeasuringAscent = MeasuringFont ? MeasuringFont->Ascent() : 0;
    MeasuringDescent = MeasuringFont ? MeasuringFont->Descent : 0;
    MeasuringScriptFont = nullptr;
    if ((flags & kMeasureScriptFont) && format[kCharVerticalScript] != 0) {
        const int32_t h = std::max(int32_t((int64_t(MulDiv(size, 6500, 10000)) * dpi + 72) / 144), 3);
        MeasuringScriptFont = FontManager().SelectFont(format, -h);
        // Selecting the script font came in between, so the main font is selected again to be the
        // current one.
        MeasuringFont = FontManager().SelectFont(format, -height);
    }
    MeasuringKerning = nullptr;
    if ((flags & kMeasureKerning) && format[kCharKerning] > 0 && size >= format[kCharKerning])
        MeasuringKerning = FontManager().SelectKerning(format, -height);
}

void TDoc::LoadCharFormat(TCharFormat& format, int32_t offset) {
    LoadSharedCharFormat(offset, format);
    format[kCharSize] = LogicalWidthToTwipsNoZoom(format[kCharSize]);
    // A threshold of 0 or below means no kerning and stays as it is.
    if (format[kCharKerning] > 0) format[kCharKerning] = LogicalWidthToTwipsNoZoom(format[kCharKerning]);
}

void TLine::Align(const char16_t* /*plainText*/) {
    Height = std::max(1, LayoutUnitsToTwips(Par ? Par->Doc : nullptr, Ascent + Descent, ScreenPixelsPerInch()));
}

bool TLine::FitsBand(TWrapContext& wrap, std::optional<int32_t> x, int32_t ascent, int32_t descent,
                     int32_t /*textAscent*/) {
    // Without x the right limit itself is tested, so only an exclusion can refuse the position.
    const int32_t c = x ? LayoutUnitsToTwips(nullptr, *x, ScreenPixelsPerInch()) : wrap.RightLimit;
    if (wrap.Segments.empty()) return c <= wrap.RightLimit;
    TRect& last = wrap.Segments.back();
    const int32_t height = std::max(1, LayoutUnitsToTwips(nullptr, std::max(Ascent, ascent) + std::max(Descent, descent),
                                                          ScreenPixelsPerInch()));
    wrap.RowHeight = std::max(wrap.RowHeight, height);
    for (const TRect& e : wrap.Exclusions) {
        // The probe is at least one unit wide, so an empty segment can still meet an exclusion.
        const TRect probe{last.Left, wrap.Y, std::max(c, last.Left + 1), wrap.Y + wrap.RowHeight};
        // Strict comparisons let edges touch: with an exclusion starting at 500, c = 500 fits and
        // 501 does not.
        if (probe.Left < e.Right && e.Left < probe.Right && probe.Top < e.Bottom && e.Top < probe.Bottom) {
            wrap.X = std::max(wrap.X, e.Right);
            return false;
        }
    }
    if (c > wrap.RightLimit) {
        wrap.X = wrap.RightLimit;
        return false;
    }
    // Reached only on success, so a refused position leaves the segments unchanged.
    last.Right = std::max(last.Right, c);
    for (TRect& s : wrap.Segments) s.Bottom = s.Top + wrap.RowHeight;
    return true;
}

}  // namespace vlx
