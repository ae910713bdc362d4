#pragma once
// The caret keys: where they take the caret (by characters, words,
// sentences, laid-out lines, paragraphs and the current story) and the move
// itself, with the goal column that Up and Down keep through a run of line
// moves (TEditingState::CaretGoalX).

#include <cstdint>

#include "document/caret.h"
#include "document/position.h"

namespace vlx {

class TDoc;

// The goal column when none is kept.
inline constexpr int32_t kNoCaretGoal = INT32_MIN;

TDocPos CaretMoveTarget(const TDoc& doc, TCaretUnit unit, bool forward, bool extend);
void MoveCaret(TDoc& doc, TCaretUnit unit, bool forward, bool extend);

}  // namespace vlx
