// The space before and after a paragraph as layout uses it: automatic
// spacing becomes 280 twips except where a story, a cell, a box or a list
// run begins or ends; contextual spacing drops it between paragraphs of one
// style; the space before is reduced by the space after above it and
// vanishes at the top of a page.

#include "document/layout/paragraph_spacing.h"

#include <algorithm>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/list_numbering.h"
#include "document/paragraph.h"
#include "document/section.h"

namespace vlx {

namespace {

constexpr int32_t kAutoSpacingTwips = 280;

bool InTable(const TPar& par) { return par.Format.InTable != 0; }

// The paragraph ends a table cell (or a row).
bool EndsCell(const TPar& par) {
    const char16_t last = par.LastChar();
    return last == kPlainCellEnd || last == kPlainRowEnd;
}

bool SameStyle(const TPar& a, const TPar& b) { return a.Format.Style == b.Format.Style; }

int32_t Resolved(int32_t v) { return v == kAutoSpacing ? kAutoSpacingTwips : std::max(v, 0); }

// The nearest visible paragraph of the story before i, or -1.
int32_t PreviousVisible(const TDoc& doc, int32_t i) {
    const int32_t story = doc.StoryOfPar(i);
    if (story == kStoryNone) return -1;
    const int32_t first = doc.StoryFirstPar(story);
    for (int32_t p = i - 1; p >= first; --p)
        if (!doc.IsParHidden(p)) return p;
    return -1;
}

// The next paragraph of the story after i, or -1.
int32_t NextInStory(const TDoc& doc, int32_t i) {
    const int32_t story = doc.StoryOfPar(i);
    if (story == kStoryNone) return -1;
    return i < doc.StoryLastPar(story) && i + 1 < doc.Pars.Count ? i + 1 : -1;
}

int32_t SpaceAfterOf(const TDoc& doc, int32_t i) {
    const TPar& par = *doc.Pars.Item(i);
    const int32_t v = par.Format.SpaceAfter;
    if (v == 0) return 0;
    const int32_t resolved = Resolved(v);
    const int32_t next = NextInStory(doc, i);
    const bool cellLast = InTable(par) && EndsCell(par);
    if (next < 0 || cellLast) return v == kAutoSpacing ? 0 : resolved;
    const TPar& following = *doc.Pars.Item(next);
    // Before a table the space always applies.
    if (!InTable(par) && InTable(following)) return resolved;
    if (par.Format.ContextualSpacing && SameStyle(par, following)) return 0;
    if (v == kAutoSpacing && SameListPars(doc, i, next)) return 0;
    return resolved;
}

// The paragraph's last line ends with a break that starts a page.
bool EndsWithPageStart(const TPar& par) {
    const int32_t n = par.LineCount();
    if (n == 0) return false;
    const TLine& line = *par.LineAt(n - 1);
    return line.EndsWithPageBreak() && line.Par->CharAt(line.First + line.Count - 1) != kCharColumnBreak;
}

int32_t SpaceBeforeOf(const TDoc& doc, int32_t i, const TSpacingPlace* place) {
    const TPar& par = *doc.Pars.Item(i);
    const int32_t v = par.Format.SpaceBefore;
    if (v == 0) return 0;
    const int32_t resolved = Resolved(v);
    const int32_t previous = PreviousVisible(doc, i);
    const TPar* above = previous >= 0 ? doc.Pars.Item(previous) : nullptr;
    const bool cellFirst = InTable(par) && (!above || EndsCell(*above) || !InTable(*above));
    const bool first = !above || cellFirst;

    int32_t before;
    const bool afterTable = place ? place->FollowsTable && !place->InCell : above && InTable(*above) && !InTable(par);
    if (afterTable) {
        // After a table the space always applies.
        before = resolved;
    } else if (!first && par.Format.ContextualSpacing && SameStyle(par, *above)) {
        before = 0;
    } else if (v == kAutoSpacing && (place ? !place->BoxHasLines : first)) {
        before = 0;
    } else if (v == kAutoSpacing && above && SameListPars(doc, previous, i)) {
        before = 0;
    } else {
        before = resolved;
    }

    // Spaces between two paragraphs do not add up: the larger one counts.
    if (!place) {
        if (!first && !afterTable) before = std::max(before - SpaceAfterOf(doc, previous), 0);
        return before;
    }
    if (place->Draft) {
        if (!first) before = std::max(before - above->LayoutSpaceAfter, 0);
        return before;
    }
    if (place->BoxHasLines) before = std::max(before - place->AboveSpaceAfter, 0);
    // No space at the top of a page, unless the paragraph asked for the
    // page or a break above started it.
    if (place->PageTop && above && !par.Format.PageBreakBefore && !EndsWithPageStart(*above)) before = 0;
    return before;
}

}  // namespace

void ResolveParSpacing(const TDoc& doc, int32_t i, const TSpacingPlace* place, int32_t& before, int32_t& after) {
    before = SpaceBeforeOf(doc, i, place);
    after = SpaceAfterOf(doc, i);
}

namespace {

int16_t ToField(int32_t twips) { return int16_t(std::clamp<int32_t>(twips, 0, INT16_MAX)); }

}  // namespace

void TPar::ResolveLayoutSpacing() {
    const int32_t i = Doc && !IsLabel() ? Index() : -1;
    if (i < 0) {
        // A paragraph on its own begins and ends its story.
        LayoutSpaceBefore = Format.SpaceBefore == kAutoSpacing ? 0 : ToField(Format.SpaceBefore);
        LayoutSpaceAfter = Format.SpaceAfter == kAutoSpacing ? 0 : ToField(Format.SpaceAfter);
        return;
    }
    int32_t before = 0;
    int32_t after = 0;
    ResolveParSpacing(*Doc, i, nullptr, before, after);
    LayoutSpaceBefore = ToField(before);
    LayoutSpaceAfter = ToField(after);
}

}  // namespace vlx
