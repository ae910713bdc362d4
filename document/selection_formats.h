#pragma once
// Formats and objects at the selection: the character and paragraph format
// common to everything selected (an attribute that differs anywhere holds
// its undefined value), the format of the character at a position with the
// adjustments at field boundaries, the format that typed text gets, and the
// small range and object queries of the document model. The formats are
// TDoc's members (document.h, block "caret, selection and the text at
// hand"); the queries take the document.
//
// The format at offset a is the format of the character before it; at
// offset 0 that of the first character.

#include <cstdint>

#include "document/position.h"
#include "graphics/format_records.h"

namespace vlx {

class TCompoundFragment;
class TDoc;
class TList;
class TShape;

// What CollectSelectedShapes gathers.
enum TShapeCollectOptions : uint32_t {
    kShapesSelectedToo = 0x1,  // the selected and carried shapes too
    kShapesPictures = 0x2,     // in-line pictures and shapes that are not horizontal rules
    kShapesRules = 0x4,        // in-line horizontal rules
};

// The offset that stands for the paragraph's length in CharFormatInPar.
inline constexpr int32_t kAtParLength = 0x7FFFFFFF;

// The tools of the main window's pointer modes that have the last word on
// the typing format: 2 the format brush (its format is BrushCharFormat()),
// 4 the highlighter, 5 the font-colour tool. Set by the main window's
// command handlers; here they are only read.
struct TPointerTools {
    int32_t Mode = 0;
    int32_t HighlighterColor = 0x00FFFF;  // yellow
    int32_t FontColor = 0x0000FF;         // red
};
extern TPointerTools PointerTools;

// ---- objects and ranges of the document (selection_formats.cpp) ----
TShape* ShapeAt(const TDoc& doc, const TDocPos& pos);
// With list, the fields touching the range are handed back in it (a
// pooled list the caller recycles).
bool RangeCutsField(TDoc& doc, const TDocRange& range, bool enclosedCounts, TList** list);
bool RangeHasCellMark(const TDoc& doc, const TDocRange& range);
TCompoundFragment* SelectionOrCaretPar(const TDoc& doc);
// pos := (i, length - 1) or (i, length), i the given paragraph or, when
// negative, the one before pos's; returns the offset.
int32_t PosAtParTextEnd(const TDoc& doc, TDocPos& pos, int32_t par);
int32_t PosAtParEnd(const TDoc& doc, TDocPos& pos, int32_t par);
TDocRange ParRange(const TDoc& doc, int32_t i);
TDocRange WholeDocRange(const TDoc& doc);
TDocRange StoryRange(const TDoc& doc, int32_t story);
TDocRange HeaderFooterRange(const TDoc& doc);
TDocRange CurrentStoryRange(const TDoc& doc);
TDocRange BodyAndNotesRange(const TDoc& doc);
void EditableStoriesFragment(const TDoc& doc, TCompoundFragment& fragment);
TDocRange MainTextRange(const TDoc& doc);

}  // namespace vlx
