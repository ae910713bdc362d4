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
    int32_t TableLastPar(int32_t i) const;
    bool SameTable(int32_t i, int32_t j) const;
    bool IsVMergeContinuation(int32_t i) const;
    // A new fragment (the caller releases it) cut at row boundaries, the
    // rows' end paragraphs left out.
    TCompoundFragment* SplitRangesAtRows(const TCompoundFragment& fragment) const;
    // A new fragment (the caller releases it) of the cells of the table's
    // rows fromRow..toRow (0-based; kUndefined32 for all) that meet x1..x2.
    TCompoundFragment* CellsInColumnSpan(const TDocRange& table, int32_t fromRow, int32_t x1, int32_t x2,
                                         int32_t toRow) const;

    TDocTableQueries(const TDocTableQueries&) = delete;
    TDocTableQueries& operator=(const TDocTableQueries&) = delete;

private:
    friend class TDoc;
    TDocTableQueries() = default;
    // The document these questions are asked of.
    const TDoc& Doc() const;
};

}  // namespace vlx
