#pragma once
// Questions about the tables of the document's text: is a paragraph in a
// table or a row's end, which cell, row and table hold it, where a cell's
// edges lie, and the cells a range or a column span covers. The answers
// come from the paragraphs' formats and marks and the rows' records
// (document/table_queries.cpp tells how a table is stored).
//
// Each question takes the document it is asked of: IsTablePar(doc, i).

#include <cstdint>
#include <vector>

namespace vlx {

class TCompoundFragment;
class TDoc;
class TList;
class TTableRow;
struct TDocRange;

bool IsTablePar(const TDoc& doc, int32_t i);
bool IsRowEndPar(const TDoc& doc, int32_t i);
int32_t CellIndexOfPar(const TDoc& doc, int32_t i);
void GetCellRange(const TDoc& doc, int32_t i, TDocRange& range);
int32_t CellFirstPar(const TDoc& doc, int32_t i);
int32_t CellLastPar(const TDoc& doc, int32_t i);
bool SameCell(const TDoc& doc, int32_t i, int32_t j);
// Left and right edge in twips; both 0x3FFFFFFF for a row's end.
void GetCellEdges(const TDoc& doc, int32_t i, int32_t& left, int32_t& right);
void GetRowRange(const TDoc& doc, int32_t i, TDocRange& range);
int32_t RowFirstPar(const TDoc& doc, int32_t i);
int32_t RowEndPar(const TDoc& doc, int32_t i);
TTableRow* TableRowOf(const TDoc& doc, int32_t i);
void GetTableRange(const TDoc& doc, int32_t i, TDocRange& range);
// The range of the table holding paragraph i; with a list, the table's
// row records are appended to it in row order (a row whose end paragraph
// carries no record adds none).
void GetTableRows(const TDoc& doc, int32_t i, TList* rows, TDocRange& range);
int32_t TableFirstPar(const TDoc& doc, int32_t i);
// The first paragraphs of the rows of the table holding paragraph i, in
// order; the walk ends at a row that no row end closes.
std::vector<int32_t> TableRowStarts(const TDoc& doc, int32_t i);
int32_t TableLastPar(const TDoc& doc, int32_t i);
bool SameTable(const TDoc& doc, int32_t i, int32_t j);
bool IsVMergeContinuation(const TDoc& doc, int32_t i);
// Cell n (0-based) of the row whose first paragraph is r.
void NthCellRange(const TDoc& doc, int32_t r, int32_t n, TDocRange& range);
// A cell range of one paragraph holding only its end mark.
bool IsEmptyCell(const TDoc& doc, const TDocRange& range);
// For a paragraph of a covered cell, the first paragraph of the cell where
// its merge starts (the table's first paragraph when none is found);
// otherwise i.
int32_t VMergeOriginPar(const TDoc& doc, int32_t i);
// When the cell of i starts a vertical merge: the indexes of the covered
// cells continuing it, one per following row, in row order; else none.
void VMergeContinuationCells(const TDoc& doc, int32_t i, std::vector<int32_t>& cells);
// The sorted distinct edges (row left edges and cell right edges) of the
// table of paragraph i, or of the given rows. With merge, edges within the
// tolerance of each other are one: the more frequent stays (the smaller on
// equal counts).
std::vector<int32_t> GetTableGrid(const TDoc& doc, int32_t i, const std::vector<TTableRow*>* rows, bool merge);
// The table of the selection start (the caret without a selection).
void CurrentTableRows(const TDoc& doc, TList* rows, TDocRange& range);
// The rows the selection touches (the caret's row without one), each once
// in order of appearance, with their Range stored.
std::vector<TTableRow*> SelectedRows(const TDoc& doc);
// The first paragraphs of the cells the selection touches, each once.
std::vector<int32_t> SelectedCellStarts(const TDoc& doc);
// A new fragment (the caller releases it) cut at row boundaries, the rows'
// end paragraphs left out.
TCompoundFragment* SplitRangesAtRows(const TDoc& doc, const TCompoundFragment& fragment);
// Widens the ranges to whole cells, one range per cell; ranges starting in
// the same cell are joined.
void ExpandRangesToCells(const TDoc& doc, TCompoundFragment& fragment);
// A new fragment (the caller releases it) of the cells of the table's rows
// fromRow..toRow (0-based; kUndefined32 for all) that meet x1..x2.
TCompoundFragment* CellsInColumnSpan(const TDoc& doc, const TDocRange& table, int32_t fromRow, int32_t x1, int32_t x2,
                                     int32_t toRow);
// A new fragment (the caller releases it): the selection as a rectangular
// block of whole cells in consecutive rows, or one empty range when it is
// not one.
TCompoundFragment* SelectedCellBlock(const TDoc& doc);
// What the selection is in its table: 0 none (not in one table, or text),
// 1 a block of cells, 2 whole rows, 3 the whole table.
int32_t TableSelectionKind(const TDoc& doc);

// Look-ups that made long walks, kept in the document (TDoc::TableCaches)
// until the paragraphs or the rows change (TDoc::ClearTableCaches): rows
// and cells spanning more than kCachedSpan paragraphs, and every table with
// its rows. Searched from the most recent entry back; each holds at most
// kCacheEntries entries.
struct TTableCaches {
    struct TSpan {
        int32_t First = 0;
        int32_t Last = 0;
        int32_t Index = 0;  // cells: the cell's index in its row
    };
    struct TTable {
        int32_t First = 0;
        int32_t Last = 0;
        std::vector<TTableRow*> Rows;
    };
    static constexpr int32_t kCachedSpan = 64;
    static constexpr size_t kCacheEntries = 32;
    std::vector<TSpan> Rows;
    std::vector<TSpan> Cells;
    std::vector<TTable> Tables;
    // The paragraph count the caches were filled at: a different count
    // means they are stale whoever forgot to clear them.
    int32_t ParCount = -1;
};

}  // namespace vlx
