#pragma once
// Formats and objects at the selection: the character and paragraph format
// common to everything selected (an attribute that differs anywhere holds
// its undefined value), the format of the character at a position with the
// adjustments at field boundaries, the format that typed text gets, and the
// small range and object queries of the document model. The members are
// TDoc's (document.h, block "caret, selection and the text at hand").
//
// The format at offset a is the format of the character before it; at
// offset 0 that of the first character.

#include <cstdint>

#include "graphics/format_records.h"

namespace vlx {

// What TDoc::CollectSelectedShapes gathers.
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

}  // namespace vlx
