#pragma once
// Small helpers of table geometry and cell borders, shared by table editing
// and table layout. Lengths are twips.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "graphics/format_records.h"

namespace vlx {

class TDoc;
class TList;
class TTableRow;
struct TTableCell;

// Cell edges closer than 4 twips are the same edge.
inline bool AlmostEqual(int32_t a, int32_t b) {
    const int64_t d = int64_t(a) - b;
    return d > -4 && d < 4;
}
// a - b when the two are more than 3 twips apart, else 0.
inline int32_t DeltaBeyondTolerance(int32_t a, int32_t b) { return AlmostEqual(a, b) ? 0 : int32_t(int64_t(a) - b); }
// The first value of edges (integers), searched from the last item, that is
// AlmostEqual to x; x when none is.
int32_t SnapToEdges(int32_t x, const TList& edges);
int32_t SnapToEdges(int32_t x, std::span<const int32_t> edges);

void CopyCellBorders(const TTableCell& cell, TTableCell& target);
void SetAllCellBorders(TTableCell& cell);

// Gives equal widths to the cells of rows with unplaced cells, rescales rows
// of relative width to the first row's preferred width, and records the
// width every row was fitted to. rows holds TTableRow objects.
void FillAutoCellWidths(TList& rows, int32_t width, bool keepWidths);

// Which of two touching cell borders is drawn: 1 a, -1 b, 0 no preference.
// The cells, when given, break ties between equally wide borders.
int32_t CompareCellBorders(const TBorder& a, const TBorder& b, const TTableCell* cellA, const TTableCell* cellB);

// Copies every value of a row record but its handle and its links to the
// neighbouring rows (those belong to the row's place in its table).
void CopyRowRecord(TTableRow& dest, const TTableRow& source);
// A new row record holding such a copy.
std::unique_ptr<TTableRow> CopyOfRow(const TTableRow& source);

// A cell that continues a vertical merge from the row above.
bool IsCovered(const TTableCell& cell);
// The index of the row's cell whose right edge is the same as x; -1.
int32_t CellAtEdge(const TTableRow& row, int32_t x);

// The rows of the table holding paragraph i, first to last.
std::vector<TTableRow*> RowsOfTable(const TDoc& doc, int32_t i);

}  // namespace vlx
