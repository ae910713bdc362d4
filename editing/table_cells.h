#pragma once
// Changing the cell structure of a table: merging a block of cells into one,
// splitting cells into columns and rows, deleting cells, rows or the whole
// table, and splitting a table in two.

#include <cstdint>
#include <string>

namespace vlx {

class TDoc;

// Whether the selection can be merged into one cell, and the block it
// makes: its outer edges and its first and last row (positions in the
// table's row list). Reason, when not ok: 8 only row ends selected, 45
// not several cells, 46 the cells do not form a rectangle.
struct TMergeRegion {
    uint8_t Ok = 0;
    int16_t Reason = 45;
    int32_t Left = 0;
    int32_t Right = 0;
    int32_t FirstRow = 0;
    int32_t LastRow = 0;
};
// Into how many columns and rows "Split cells" splits each selected
// cell (1 to 63 each), kept while the program runs.
struct TSplitDimensions {
    int32_t Columns = 2;
    int32_t Rows = 1;
};

TSplitDimensions& SplitDimensions();
// The text of a merge reason for "This command is currently
// unavailable because %s.".
std::u16string MergeReasonText(int32_t reason);
void CheckMergeCells(const TDoc& doc, TMergeRegion& region);
// Merges the selected block into one cell: the texts flow together in
// order, a block over several rows becomes a vertical merge.
void MergeCells(TDoc& doc);
// Splits every selected cell into the kept split dimensions. False,
// with the limit message shown and nothing changed, when a row would
// get more cells than a row holds.
bool SplitCells(TDoc& doc);
// Inserts before paragraph r a row copying the row above, whose cells
// continue the merges of the row above except the cell at edge x; the
// row above's other cells become merge starts. False when no row can be
// placed there.
bool InsertRowAfterForSplit(TDoc& doc, int32_t r, int32_t x);
// Splits the cell holding paragraph i, and the covered cells continuing
// it below, into the given number of columns.
void SplitCellIntoColumns(TDoc& doc, int32_t i, int32_t columns);
// Deletes the selected cells (kind 0 shifting the cells below up, 1
// shifting the cells right of them left), the selected rows (2) or the
// table (3).
void DeleteCells(TDoc& doc, int32_t kind);

// Ends the table before the row of the selection start: an ordinary
// empty paragraph comes between the two tables (a vertical merge that
// reached into the row starts anew there).
void SplitTable(TDoc& doc);

}  // namespace vlx
