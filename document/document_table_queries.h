#pragma once
// Questions about the tables of the document's text: is a paragraph in a
// table or a row's end, which cell, row and table hold it, where a cell's
// edges lie, and the cells a range or a column span covers. The answers
// come from the paragraphs' formats and marks and the rows' records
// (document/table_queries.cpp tells how a table is stored).
//
// TDoc inherits these questions (document/document.h), so code asks
// doc.IsTablePar(i); a function that needs only them can take a
// const TDocTableQueries&. Only TDoc derives from this class: the answers
// read the document's paragraphs through it.

#include <cstdint>
#include <vector>

namespace vlx {

class TCompoundFragment;
class TDoc;
class TList;
class TTableRow;
struct TDocRange;

class TDocTableQueries {
public:
    bool IsTablePar(int32_t i) const;
    bool IsRowEndPar(int32_t i) const;
    int32_t CellIndexOfPar(int32_t i) const;
    void GetCellRange(int32_t i, TDocRange& range) const;
    int32_t CellFirstPar(int32_t i) const;
    int32_t CellLastPar(int32_t i) const;
    bool SameCell(int32_t i, int32_t j) const;
    // Left and right edge in twips; both 0x3FFFFFFF for a row's end.
    void GetCellEdges(int32_t i, int32_t& left, int32_t& right) const;
    void GetRowRange(int32_t i, TDocRange& range) const;
    int32_t RowFirstPar(int32_t i) const;
    int32_t RowEndPar(int32_t i) const;
    TTableRow* TableRowOf(int32_t i) const;
    void GetTableRange(int32_t i, TDocRange& range) const;
    // The range of the table holding paragraph i; with a list, the table's
    // row records are appended to it in row order (a row whose end
    // paragraph carries no record adds none).
    void GetTableRows(int32_t i, TList* rows, TDocRange& range) const;
    int32_t TableFirstPar(int32_t i) const;
    // The first paragraphs of the rows of the table holding paragraph i, in
    // order; the walk ends at a row that no row end closes.
    std::vector<int32_t> TableRowStarts(int32_t i) const;
    int32_t TableLastPar(int32_t i) const;
    bool SameTable(int32_t i, int32_t j) const;
    bool IsVMergeContinuation(int32_t i) const;
    // Cell n (0-based) of the row whose first paragraph is r.
    void NthCellRange(int32_t r, int32_t n, TDocRange& range) const;
    // A cell range of one paragraph holding only its end mark.
    bool IsEmptyCell(const TDocRange& range) const;
    // For a paragraph of a covered cell, the first paragraph of the cell
    // where its merge starts (the table's first paragraph when none is
    // found); otherwise i.
    int32_t VMergeOriginPar(int32_t i) const;
    // When the cell of i starts a vertical merge: the indexes of the covered
    // cells continuing it, one per following row, in row order; else none.
    void VMergeContinuationCells(int32_t i, std::vector<int32_t>& cells) const;
    // The sorted distinct edges (row left edges and cell right edges) of the
    // table of paragraph i, or of the given rows. With merge, edges within
    // the tolerance of each other are one: the more frequent stays (the
    // smaller on equal counts).
    std::vector<int32_t> GetTableGrid(int32_t i, const std::vector<TTableRow*>* rows, bool merge) const;
    // The table of the selection start (the caret without a selection).
    void CurrentTableRows(TList* rows, TDocRange& range) const;
    // The rows the selection touches (the caret's row without one), each
    // once in order of appearance, with their Range stored.
    std::vector<TTableRow*> SelectedRows() const;
    // The first paragraphs of the cells the selection touches, each once.
    std::vector<int32_t> SelectedCellStarts() const;
    // A new fragment (the caller releases it) cut at row boundaries, the
    // rows' end paragraphs left out.
    TCompoundFragment* SplitRangesAtRows(const TCompoundFragment& fragment) const;
    // Widens the ranges to whole cells, one range per cell; ranges starting
    // in the same cell are joined.
    void ExpandRangesToCells(TCompoundFragment& fragment) const;
    // A new fragment (the caller releases it) of the cells of the table's
    // rows fromRow..toRow (0-based; kUndefined32 for all) that meet x1..x2.
    TCompoundFragment* CellsInColumnSpan(const TDocRange& table, int32_t fromRow, int32_t x1, int32_t x2,
                                         int32_t toRow) const;
    // A new fragment (the caller releases it): the selection as a
    // rectangular block of whole cells in consecutive rows, or one empty
    // range when it is not one.
    TCompoundFragment* SelectedCellBlock() const;
    // What the selection is in its table: 0 none (not in one table, or
    // text), 1 a block of cells, 2 whole rows, 3 the whole table.
    int32_t TableSelectionKind() const;

    TDocTableQueries(const TDocTableQueries&) = delete;
    TDocTableQueries& operator=(const TDocTableQueries&) = delete;

private:
    friend class TDoc;
    TDocTableQueries() = default;
    // The document these questions are asked of.
    const TDoc& Doc() const;

    // Look-ups that made long walks, kept until the paragraphs or the rows
    // change (TDoc::ClearTableCaches): rows and cells spanning more than
    // kCachedSpan paragraphs, and every table with its rows. Searched from
    // the most recent entry back; each holds at most kCacheEntries entries.
    struct TCachedSpan {
        int32_t First = 0;
        int32_t Last = 0;
        int32_t Index = 0;  // cells: the cell's index in its row
    };
    struct TCachedTable {
        int32_t First = 0;
        int32_t Last = 0;
        std::vector<TTableRow*> Rows;
    };
    static constexpr int32_t kCachedSpan = 64;
    static constexpr size_t kCacheEntries = 32;
    mutable std::vector<TCachedSpan> RowRangeCache;
    mutable std::vector<TCachedSpan> CellRangeCache;
    mutable std::vector<TCachedTable> TableRangeCache;
    // The paragraph count the caches were filled at: a different count
    // means they are stale whoever forgot to clear them.
    mutable int32_t CachedParCount = -1;
    void CheckCaches() const;
    const TCachedSpan* FindSpan(const std::vector<TCachedSpan>& cache, int32_t i) const;
    const TCachedTable* FindTable(int32_t i) const;
    void DropCaches() const;
};

}  // namespace vlx
