#pragma once
// Applying a style, installing a changed style sheet, built-in styles made
// on demand, page settings of sections, redefining a style from the
// formatting at the caret, heading levels and locking ranges; each works
// inside the open operation.

#include <cstdint>
#include <memory>

namespace vlx {

struct TCharFormat;
class TCompoundFragment;
class TDoc;
class TFormatStyleListInfo;
class TList;
struct TParFormat;
class TStyleList;
struct TDocRange;
struct TPageParams;

// Gives the paragraphs of the selection or range the style: only its
// index, or with withFormats its formats too (overrides replace the
// style's full formats when given).
void ApplyStyle(TDoc& doc, const TCompoundFragment* selection, const TDocRange* range, const TParFormat* parFormat,
                const TCharFormat* charFormat, bool withFormats, int32_t style);
// Installs a changed style sheet and its list definitions; owns info.
void FormatStyleList(TDoc& doc, const TCompoundFragment* selection, const TDocRange* range,
                     std::unique_ptr<TFormatStyleListInfo> info);

// Gives the text its style's character format (which nonzero) or
// paragraph format (0), paragraph group by paragraph group.
void ResetToStyleFormat(TDoc& doc, const TCompoundFragment* selection, const TDocRange* range, int32_t which);

// The index of the document's style with that built-in id (0 Normal, 1
// to 9 the headings ...); a missing one is imported first, as one
// style-list change. -1 when no definition of it is known.
int32_t EnsureBuiltInStyle(TDoc& doc, int32_t builtIn);
// The style sheet of the default template of the document's format, from
// which missing built-in styles are taken before the program's own
// definitions. The program has no templates yet: none.
const TStyleList* DefaultTemplateStyles(const TDoc& doc);
// Imports the style with that built-in id from source into the document as
// one style-list change; a heading keeps no list when dropList is set.
// Returns the style's new index, -1 when the source lacks it.
int32_t ImportBuiltInStyle(TDoc& doc, const TStyleList& source, int32_t builtIn, bool dropList);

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
