// Lines that flow around exclusion areas: whether the next position still
// fits the current row of segments, and how far the row must give way when
// it does not.

#include <algorithm>
#include <climits>
#include <vector>

#include "document/document.h"
#include "document/layout/doc_units.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "foundation/numeric.h"

namespace vlx {

namespace {

// The last exclusion that the rectangle meets, or none.
const TRect* LastMet(const std::vector<TRect>& exclusions, const TRect& r) {
    for (auto it = exclusions.rbegin(); it != exclusions.rend(); ++it)
        if (Meets(*it, r)) return &*it;
    return nullptr;
}

// The segment rectangles as they were before a call, kept to put them back.
std::vector<TRect>& SavedSegments() {
    static thread_local std::vector<TRect> saved;
    return saved;
}

}  // namespace

bool TLine::FitsBand(TWrapContext& wrap, std::optional<int32_t> x, int32_t ascent, int32_t descent,
                     int32_t textAscent) {
    if (!Par || wrap.Segments.empty()) return true;
    const TDoc* doc = Par->Doc;
    const int32_t c = x ? LogicalWidthToTwips(MulDiv(*x, 1440, ScreenPixelsPerInch()), doc) : wrap.RightLimit;
    TRect& last = wrap.Segments.back();
    wrap.MinSegmentWidth = c - last.Left;

    // Past the right limit a row that already has a height is complete.
    const bool beyond = c > wrap.RightLimit;
    if (beyond && wrap.RowHeight > 0) {
        wrap.X = wrap.RightLimit;
        return false;
    }

    std::vector<TRect>& saved = SavedSegments();
    saved.assign(wrap.Segments.begin(), wrap.Segments.end());

    // The row is as tall as its tallest segment needs; in a bordered
    // paragraph the line that may be the last one carries the bottom border.
    const bool grew = ascent > Ascent || descent > Descent || textAscent > TextAscent;
    // (Only the end mark may follow the position being placed.)
    const bool mayBeLast = First + Count + 2 >= Par->Length && Par->BorderSpaceBelow() > 0;
    if (grew || mayBeLast) {
        const int32_t height = HeightFor(std::max(Ascent, ascent), std::max(Descent, descent),
                                         std::max(TextAscent, textAscent), mayBeLast, false);
        wrap.RowHeight = std::max(wrap.RowHeight, height);
    }

    last.Right = std::max(last.Right, c);
    if (last.Right == last.Left) ++last.Right;
    for (TRect& s : wrap.Segments) s.Bottom = s.Top + wrap.RowHeight;

    bool fits = true;
    for (size_t i = 0; i + 1 < wrap.Segments.size() && fits; ++i) {
        if (LastMet(wrap.Exclusions, wrap.Segments[i])) {
            // An earlier segment of the row runs into an exclusion: the
            // whole row has to move down.
            wrap.X = INT_MAX;
            fits = false;
        }
    }
    if (fits) {
        TRect probe = last;
        if (beyond) probe.Left = 0;
        if (const TRect* met = LastMet(wrap.Exclusions, probe)) {
            fits = false;
            // Go on right of it and of every exclusion that a one-twip
            // probe of the row's height meets there.
            int32_t nextX = met->Right;
            for (;;) {
                const TRect slit{nextX, last.Top, nextX + 1, last.Top + wrap.RowHeight};
                const TRect* blocking = LastMet(wrap.Exclusions, slit);
                if (!blocking || blocking->Right <= nextX) break;
                nextX = blocking->Right;
            }
            wrap.X = nextX;
        }
    }
    if (!fits) wrap.Segments.assign(saved.begin(), saved.end());
    return fits;
}

}  // namespace vlx
