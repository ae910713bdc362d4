// Built-in styles made on demand, the refusal of edits inside locked ranges
// and the groups of neighbouring paragraphs that share one border box or
// shading band.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/style_operations.h"
#include "document/undo_steps.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace vlx {

// ---- locked ranges ----

void TDoc::RefuseLockedEdit(const TDocPos& start, const TDocPos& end) const {
    // Documents without locked ranges pay only for a look at the field
    // list, not for bringing the index up to date; those that never had
    // one not even for that.
    if (!MayHaveLockedFields) return;
    bool any = false;
    for (int32_t i = 0; i < Fields.Count && !any; ++i) any = Fields.Item(i)->Class == kFieldLocked;
    if (!any) return;
    RebuildFieldIndex();
    // Inserted text goes behind the markers standing at its position: at a
    // locked range's start it lands inside the range, at its end outside.
    const bool insertion = SameDocPos(start, end);
    for (const TDocRange& r : Index.NormalizedLockedRanges.Ranges()) {
        if (IsCollapsedRange(r)) continue;
        const bool inside = insertion ? CompareDocPos(r.Start, start) <= 0 && CompareDocPos(start, r.End) < 0
                                      : CompareDocPos(start, r.End) < 0 && CompareDocPos(r.Start, end) < 0;
        if (inside) throw EEditRefused("The text is locked against changes");
    }
}

// ---- paragraph groups ----

void TDoc::ParGroup(int32_t i, int32_t kind, int32_t& first, int32_t& last) const {
    first = i;
    last = i;
    if (i < 0 || i >= Pars.Count) return;
    const int32_t story = StoryOfPar(i);
    if (story == kStoryNone) return;

    // The bounds the group stays within; in the main text also the section
    // breaks, checked while it grows.
    const bool inTable = IsTablePar(*this, i);
    int32_t lo = StoryFirstPar(story);
    int32_t hi = StoryLastPar(story);
    if (inTable) {
        if (IsRowEndPar(*this, i)) return;
        lo = CellFirstPar(*this, i);
        hi = CellLastPar(*this, i);
    } else if (story == kStoryHeaderFooter) {
        TDocPos pos;
        MakeDocPos(i, 0, pos);
        if (const TField* block = FindFieldOfClassAt(pos, kFieldHeaderFooter)) {
            const TDocRange& r = FieldRange(*block);
            lo = std::max(lo, r.Start.Par);
            hi = std::min(hi, r.End.Par);
        }
    }

    const TParFormat& f = Par(i)->Format;
    auto near = [](int32_t a, int32_t b) { return std::abs(a - b) <= 3; };
    auto matches = [&](int32_t j) {
        if (!inTable && IsTablePar(*this, j)) return false;
        const TParFormat& g = Par(j)->Format;
        if (g.Borders != f.Borders) return false;
        if (kind == 23 && g.Shading < 0) return false;
        if (!near(g.LeftIndent, f.LeftIndent) || !near(g.RightIndent, f.RightIndent)) return false;
        return (g.FirstIndent >= 0 && f.FirstIndent >= 0) || near(g.FirstIndent, f.FirstIndent);
    };
    const bool sections = story == kStoryMain && !inTable;
    while (first > lo && !(sections && Par(first - 1)->SectionBreak()) && matches(first - 1)) --first;
    while (last < hi && !(sections && Par(last)->SectionBreak()) && matches(last + 1)) ++last;
}

}  // namespace vlx
