#pragma once
// Page settings of sections and redefining a style from the formatting at
// the caret; each works inside the open operation.

#include <cstdint>

namespace vlx {

class TDoc;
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

}  // namespace vlx
