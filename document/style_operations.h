#pragma once
// Restyling paragraphs after a change of the style sheet: the part of the
// style operations (TDoc::ApplyStyle and friends, document.h) that the
// style-sheet step calls on its first run; and the ranges that style and
// page operations work on.

#include <cstdint>

#include "document/selection.h"

namespace vlx {

class TCompoundFragment;
class TDoc;
class TStyle;
class TStyleList;
struct TDocRange;

// What a restyled paragraph keeps of its own formatting.
enum class TRestyleMode : uint8_t {
    IndexOnly,        // only the style index changes
    KeepDifferences,  // the new style's formats, except where the text differed from the old style
    TakeFormats,      // the new style's formats, as TDoc::ApplyStyle gives them
};

// Gives paragraphs first..last the style `style` of the document's sheet;
// with KeepDifferences oldStyle (resolved through its own sheet) tells what
// the paragraphs' own formatting is.
void RestyleParagraphs(TDoc& doc, int32_t first, int32_t last, int32_t style, TRestyleMode mode,
                       const TStyle* oldStyle);

// The ranges a style or page operation works on: a copy of the range when
// one is given, else of the selection (the document's when none is given),
// sorted with overlaps merged; the caret when they are empty. Refused with
// EEditRefused when a position lies outside the document.
TPooledFragment WorkingRanges(const TDoc& doc, const TCompoundFragment* selection, const TDocRange* range);

// The style sheet of the default template of the document's format, from
// which missing built-in styles are taken before the program's own
// definitions (builtin_styles.cpp). The program has no templates yet: none.
const TStyleList* DefaultTemplateStyles(const TDoc& doc);
// Imports the style with that built-in id from source into the document as
// one style-list change; a heading keeps no list when dropList is set.
// Returns the style's new index, -1 when the source lacks it.
int32_t ImportBuiltInStyle(TDoc& doc, const TStyleList& source, int32_t builtIn, bool dropList);

}  // namespace vlx
