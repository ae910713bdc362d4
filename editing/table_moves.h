#pragma once
// Moves of the caret from cell to cell (the Tab keys), the row added by
// Tab in a table's last cell, and stepping off a row's end before typing.

#include <cstdint>

namespace vlx {

class TDoc;

// Moves to the next cell of the table of paragraph i (the first cell of
// the next row after a row's last cell); after the table's last cell a
// new row copying the last one's properties is added and the caret goes
// into it. The target cell's text is selected (the caret alone in an
// empty cell).
void NextCellOrNewRow(TDoc& doc, int32_t i);
// Moves to the previous cell (the last cell of the previous row from a
// row's first cell) and selects it as NextCellOrNewRow does; nothing
// moves from the table's first cell. Returns the paragraph moved to.
int32_t SelectPreviousCell(TDoc& doc, int32_t i);
// While the caret stands on a row's end paragraph it moves to the start of
// the next shown paragraph (called before typing). Reports false.
bool StepOffRowEnd(TDoc& doc);

}  // namespace vlx
