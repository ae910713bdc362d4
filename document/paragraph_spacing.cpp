// The space before and after a paragraph as layout uses it: automatic
// spacing becomes 280 twips except where a story, a cell or a list run
// begins or ends; contextual spacing drops it between paragraphs of one
// style; the space before is reduced by the space after above it.
//
// What depends on the box being filled (the top of a page, a box that holds
// no line yet, the line that ends the previous box) is the box layout's to
// apply; here the neighbouring paragraphs of the story stand for it.

#include <algorithm>

#include "document/document.h"
#include "document/list_numbering.h"
#include "document/paragraph.h"

namespace vlx {

namespace {

constexpr int16_t kAutoSpacing = -20;
constexpr int32_t kAutoSpacingTwips = 280;

// A story's neighbours of paragraph i, or -1 at its ends.
struct TNeighbours {
    int32_t Previous = -1;
    int32_t Next = -1;
};

TNeighbours NeighboursOf(const TDoc& doc, int32_t i) {
    TNeighbours n;
    const int32_t story = doc.StoryOfPar(i);
    if (story == kStoryNone) return n;
    if (i > doc.StoryFirstPar(story)) n.Previous = i - 1;
    if (i < doc.StoryLastPar(story) && i + 1 < doc.Pars.Count) n.Next = i + 1;
    return n;
}

bool InTable(const TPar& par) { return par.Format.InTable != 0; }

// The paragraph ends a table cell (or a row).
bool EndsCell(const TPar& par) {
    const char16_t last = par.LastChar();
    return last == kPlainCellEnd || last == kPlainRowEnd;
}

bool SameStyle(const TPar& a, const TPar& b) { return a.Format.Style == b.Format.Style; }

int32_t Positive(int32_t v) { return std::max(v, 0); }

int32_t SpaceAfterOf(const TDoc& doc, int32_t i) {
    const TPar& par = *doc.Pars.Item(i);
    const int32_t v = par.Format.SpaceAfter;
    if (v == 0) return 0;
    const int32_t resolved = v == kAutoSpacing ? kAutoSpacingTwips : Positive(v);
    const int32_t next = NeighboursOf(doc, i).Next;
    const bool cellLast = InTable(par) && EndsCell(par);
    if (next < 0 || cellLast) return v == kAutoSpacing ? 0 : resolved;
    const TPar& following = *doc.Pars.Item(next);
    // Before a table the space always applies.
    if (!InTable(par) && InTable(following)) return resolved;
    if (par.Format.ContextualSpacing && SameStyle(par, following)) return 0;
    if (v == kAutoSpacing && SameListPars(doc, i, next)) return 0;
    return resolved;
}

int32_t SpaceBeforeOf(const TDoc& doc, int32_t i) {
    const TPar& par = *doc.Pars.Item(i);
    const int32_t v = par.Format.SpaceBefore;
    if (v == 0) return 0;
    const int32_t resolved = v == kAutoSpacing ? kAutoSpacingTwips : Positive(v);
    const int32_t previous = NeighboursOf(doc, i).Previous;
    const TPar* above = previous >= 0 ? doc.Pars.Item(previous) : nullptr;
    // After a table the space always applies.
    if (above && InTable(*above) && !InTable(par)) return resolved;
    const bool first = !above || (InTable(par) && EndsCell(*above));
    if (first) return v == kAutoSpacing ? 0 : resolved;
    if (par.Format.ContextualSpacing && SameStyle(par, *above)) return 0;
    if (v == kAutoSpacing && SameListPars(doc, previous, i)) return 0;
    // Spaces between two paragraphs do not add up: the larger one counts.
    return Positive(resolved - SpaceAfterOf(doc, previous));
}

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
    LayoutSpaceBefore = ToField(SpaceBeforeOf(*Doc, i));
    LayoutSpaceAfter = ToField(SpaceAfterOf(*Doc, i));
}

}  // namespace vlx
