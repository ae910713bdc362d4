#pragma once
// What the character and paragraph formatting operations share with their
// callers: the modes of the paragraph steps, the flags of TDoc::FormatFont,
// the predefined font sizes, the value steps of the size commands, the
// format of new hyperlinks and the program-wide Format Brush.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "document/layout/table_row.h"
#include "document/selection.h"
#include "graphics/format_records.h"

namespace vlx {

class TDoc;

// What StepParagraphProperty (editing/formatting_steps.h) steps.
enum TParagraphStepMode : int32_t {
    kStepLeftIndent = 0,        // the left indent (the first line follows)
    kStepFirstLineOutdent = 1,  // the left indent, the first line staying where it is
    kStepLessSpaceBefore = 2,
    kStepMoreSpaceBefore = 3,
    kStepLessSpaceAfter = 4,
    kStepMoreSpaceAfter = 5,
    kStepPromoteListItem = 6,
    kStepDemoteListItem = 7,
};

// The indent commands step by a quarter inch.
inline constexpr int32_t kIndentStep = 360;

// Flags of TDoc::FormatFont.
inline constexpr int32_t kFormatFontClearKeptSelection = 1;  // also clear the selection of the post-actions
// The format comes from choosing a language on the spelling context menu:
// with nothing selected, the word at the caret takes it even when the
// caret stands at one of its ends.
inline constexpr int32_t kFormatFontLanguageMenu = 2;

// The steps of StepCharAttribute (editing/formatting_steps.h) for the font
// size: to the next predefined size down or up; a step beyond
// kStepToLargerSize scales by (step - kSizeScaleBase) percent.
inline constexpr int32_t kStepToSmallerSize = -2000;
inline constexpr int32_t kStepToLargerSize = 2000;
inline constexpr int32_t kSizeScaleBase = 2000;

// The ranges a formatting operation works on: a copy of the range when one
// is given, else of the selection (the document's when none is given),
// sorted with overlapping ranges merged; an empty selection becomes the
// empty range at the caret.
TPooledFragment FormattingRanges(const TDoc& doc, const TCompoundFragment* selection, const TDocRange* range);

// The predefined font sizes in half points, ascending, without duplicates,
// each 2..2000 (the setting "FontSizes", else 8 to 72 points).
std::span<const int32_t> FontSizeList();

// The new value of character attribute attr (1 size, 19 spacing, 20
// vertical offset) stepped from value by step, clamped to the attribute's
// range; the value itself for any other attribute.
int32_t StepCharValue(int32_t attr, int32_t value, int32_t step);

// The format new hyperlinks take: the underline kind of the setting
// "HLinkULine" and the font colour of "HLinkColor", every other attribute
// undefined.
TCharFormat HyperlinkCharFormat();

// The Format Brush: what "Copy all formatting" took and the brush applies.
// Its character format, paragraph format and style name are the records of
// graphics/format_attributes.h (BrushCharFormat, BrushParRecord), which
// the typing format reads too; the table part is here.
struct TFormatBrush {
    std::vector<std::unique_ptr<TTableRow>> Rows;  // the rows copied, with their cells
    // The table selection copied: 0 none, 1 a block of cells, 2 whole
    // rows, 3 the whole table.
    uint8_t TableKind = 0;
};
TFormatBrush& FormatBrush();

}  // namespace vlx
