#pragma once
// Restyling paragraphs after a change of the style sheet: the part of the
// style operations (ApplyStyle and friends, editing/style_commands.h) that
// the style-sheet step calls on its first run; and the ranges that style and
// page operations work on.

#include <cstdint>

#include "document/selection.h"

namespace vlx {

class TCompoundFragment;
class TDoc;
class TStyle;
class TStyleList;
struct TCharFormat;
struct TParFormat;
struct TDocRange;

// What a restyled paragraph keeps of its own formatting.
enum class TRestyleMode : uint8_t {
    IndexOnly,        // only the style index changes
    KeepDifferences,  // the new style's formats, except where the text differed from the old style
    TakeFormats,      // the new style's formats, as ApplyStyleFormats gives them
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

// Gives every paragraph that the ranges touch, as a whole, the style with
// its formats (overrides replace the style's full formats when given): what
// applying a style with its formats does (ApplyStyle, editing/style_commands.h)
// and what the style-sheet step gives the paragraphs of a changed style.
void ApplyStyleFormats(TDoc& doc, const TCompoundFragment& ranges, const TParFormat* parFormat,
                       const TCharFormat* charFormat, int32_t style);

}  // namespace vlx
