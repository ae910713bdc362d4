#pragma once
// Page settings of sections, redefining a style from the formatting at the
// caret, heading levels and locking ranges; each works inside the open
// operation.

#include <cstdint>

namespace vlx {

class TDoc;
class TList;
struct TDocRange;
struct TPageParams;

// Gives the sections that the range (else the selection) touches the
// defined values of the request (ClearPageParams marks the others),
// kept inside the page.
void FormatPage(TDoc& doc, const TPageParams& request, const TDocRange* range);
// Redefines the style (-1: the caret paragraph's) from the formats at
// the caret; with takeFormats its paragraphs take the new formats, else
// they keep theirs.
void UpdateStyle(TDoc& doc, int32_t style, bool takeFormats);

// Gives paragraphs first..last the heading level 0..8 (Heading 1 to 9)
// or 9 (body text): through a heading style where the paragraphs' style
// has a counterpart at that level, else as their own outline level.
void SetHeadingLevel(TDoc& doc, int32_t first, int32_t last, int32_t level);
// With a list of locked-range fields: unlocks them (their text stays).
// Without: locks every range of the selection that is not locked yet.
void LockSelection(TDoc& doc, const TList* fields);

}  // namespace vlx
