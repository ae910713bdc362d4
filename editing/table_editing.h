#pragma once
// The table commands that compute new row geometry from the table itself:
// distributing heights and widths evenly, aligning pasted rows. Row
// formats and the repair of a table are the model's (TDoc::FormatRows,
// TDoc::NormalizeTable).

#include <cstdint>
#include <string>
#include <vector>

namespace vlx {

class TDoc;
class TTableRow;

// The rows from the row starting at paragraph i to the table's end take
// the edges of the row above when they match it closely enough.
void AlignRowsToRowAbove(TDoc& doc, int32_t i);
// Gives the selected rows (all rows of the caret's table without a
// selection) one height, from their laid-out heights.
void DistributeRowsEvenly(TDoc& doc);
// Spreads the cells of the selected block (every row of the caret's
// table without a selection) evenly over their span; the result of the
// table's normalisation.
int32_t DistributeColumnsEvenly(TDoc& doc);
// Why the two commands cannot run on the selection now; empty when they
// can.
std::u16string DistributeRowsBlocker(const TDoc& doc);
std::u16string DistributeColumnsBlocker(const TDoc& doc);
// Per row: the laid-out height, the content height (both summed over
// the row's laid-out parts) and the number of parts.
struct TRowHeights {
    int32_t Height = 0;
    int32_t Content = 0;
    int32_t Parts = 0;
};
std::vector<TRowHeights> MeasureRowHeights(TDoc& doc, const std::vector<TTableRow*>& rows);

}  // namespace vlx
