// Tables and hidden paragraphs, as the caret and the selection see them.
//
// A table paragraph carries the table byte of its paragraph format. A cell
// ends with a paragraph whose last character is the end-of-cell mark (4); a
// row ends with a paragraph of its own that holds only the end-of-row mark
// (5), whose escape carries the row's TTableRow. Tables never reach from one
// story into the next. Every walk stays inside the paragraph's story, so a
// table whose last row was never closed ends where its table paragraphs end.

#include <algorithm>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/table_geometry.h"
#include "document/text_support.h"
#include "foundation/list.h"

namespace vlx {

namespace {

inline constexpr int32_t kNoEdge = 0x3FFFFFFF;
// Cells of a row without its record stand this far apart.
inline constexpr int32_t kFallbackCellWidth = 1440;

bool EndsCellOrRow(const TPar& par) {
    const char16_t last = par.LastChar();
    return last == kPlainCellEnd || last == kPlainRowEnd;
}

}  // namespace

// Only TDoc derives from this class (its constructor is TDoc's alone), so
// the object is always the base of a document.
const TDoc& TDocTableQueries::Doc() const { return static_cast<const TDoc&>(*this); }

bool TDocTableQueries::IsTablePar(int32_t i) const {
    const TDoc& doc = Doc();
    return i >= 0 && i < doc.Pars.Count && doc.Par(i)->Format.InTable > 0;
}

bool TDocTableQueries::IsRowEndPar(int32_t i) const {
    const TDoc& doc = Doc();
    return IsTablePar(i) && doc.Par(i)->Length == 1 && doc.Par(i)->LastChar() == kPlainRowEnd;
}

int32_t TDocTableQueries::CellIndexOfPar(int32_t i) const {
    const TDoc& doc = Doc();
    const int32_t first = doc.StoryFirstPar(doc.StoryOfPar(i));
    int32_t n = 0;
    for (int32_t p = i - 1; p >= first && IsTablePar(p) && !IsRowEndPar(p); --p)
        if (doc.Par(p)->LastChar() == kPlainCellEnd) ++n;
    return n;
}

void TDocTableQueries::GetCellRange(int32_t i, TDocRange& range) const {
    const TDoc& doc = Doc();
    const int32_t story = doc.StoryOfPar(i);
    const int32_t storyFirst = doc.StoryFirstPar(story);
    const int32_t storyLast = std::min(doc.StoryLastPar(story), doc.Pars.Count - 1);
    int32_t first = i;
    if (!IsRowEndPar(i))
        while (first > storyFirst && IsTablePar(first - 1) && !EndsCellOrRow(*doc.Par(first - 1))) --first;
    int32_t last = i;
    while (last < storyLast && IsTablePar(last + 1) && !EndsCellOrRow(*doc.Par(last))) ++last;
    MakeDocRange(first, 0, last, doc.Par(last)->Length, range);
}

int32_t TDocTableQueries::CellFirstPar(int32_t i) const {
    TDocRange r;
    GetCellRange(i, r);
    return r.Start.Par;
}

int32_t TDocTableQueries::CellLastPar(int32_t i) const {
    TDocRange r;
    GetCellRange(i, r);
    return r.End.Par;
}

bool TDocTableQueries::SameCell(int32_t i, int32_t j) const {
    return IsTablePar(i) && IsTablePar(j) && CellFirstPar(i) == CellFirstPar(j);
}

void TDocTableQueries::GetCellEdges(int32_t i, int32_t& left, int32_t& right) const {
    left = right = kNoEdge;
    if (!IsTablePar(i) || IsRowEndPar(i)) return;
    const int32_t index = CellIndexOfPar(i);
    const TTableRow* row = TableRowOf(i);
    if (!row) {
        left = index * kFallbackCellWidth;
        right = left + kFallbackCellWidth;
        return;
    }
    if (index >= row->CellCount || index >= kMaxRowCells) return;
    left = index == 0 ? row->LeftEdge : row->Cells[index - 1].RightEdge;
    right = row->Cells[index].RightEdge;
}

void TDocTableQueries::GetRowRange(int32_t i, TDocRange& range) const {
    const TDoc& doc = Doc();
    const int32_t story = doc.StoryOfPar(i);
    const int32_t storyFirst = doc.StoryFirstPar(story);
    const int32_t storyLast = std::min(doc.StoryLastPar(story), doc.Pars.Count - 1);
    int32_t first = i;
    while (first > storyFirst && IsTablePar(first - 1) && !IsRowEndPar(first - 1)) --first;
    int32_t end = i;
    while (!IsRowEndPar(end) && end < storyLast && IsTablePar(end + 1)) ++end;
    MakeDocRange(first, 0, end, doc.Par(end)->Length, range);
}

int32_t TDocTableQueries::RowFirstPar(int32_t i) const {
    TDocRange r;
    GetRowRange(i, r);
    return r.Start.Par;
}

int32_t TDocTableQueries::RowEndPar(int32_t i) const {
    TDocRange r;
    GetRowRange(i, r);
    return r.End.Par;
}

TTableRow* TDocTableQueries::TableRowOf(int32_t i) const {
    const int32_t end = RowEndPar(i);
    if (!IsRowEndPar(end)) return nullptr;
    const TPar& par = *Doc().Par(end);
    const int32_t at = par.OffsetOfPos(0);
    if (at >= par.Text->Size || ItemSizeAt(*par.Text, at) != kEscapeSize) return nullptr;
    if (EscapeCode(par.Text->Data + at) != kEscRowEnd) return nullptr;
    return HandleTo<TTableRow>(THandle(EscapeValue(par.Text->Data + at)));
}

void TDocTableQueries::GetTableRange(int32_t i, TDocRange& range) const {
    const TDoc& doc = Doc();
    const int32_t story = doc.StoryOfPar(i);
    const int32_t storyFirst = doc.StoryFirstPar(story);
    const int32_t storyLast = std::min(doc.StoryLastPar(story), doc.Pars.Count - 1);
    int32_t first = i;
    while (first > storyFirst && IsTablePar(first - 1)) --first;
    int32_t last = i;
    while (last < storyLast && IsTablePar(last + 1)) ++last;
    MakeDocRange(first, 0, last, doc.Par(last)->Length, range);
}

void TDocTableQueries::GetTableRows(int32_t i, TList* rows, TDocRange& range) const {
    GetTableRange(i, range);
    if (!rows || !IsTablePar(i)) return;
    for (int32_t p = range.Start.Par; p <= range.End.Par;) {
        const int32_t end = RowEndPar(p);
        if (TTableRow* row = TableRowOf(end)) rows->Add(row);
        // A row that is never closed ends the table.
        if (end < p) break;
        p = end + 1;
    }
}

int32_t TDocTableQueries::TableFirstPar(int32_t i) const {
    TDocRange r;
    GetTableRange(i, r);
    return r.Start.Par;
}

int32_t TDocTableQueries::TableLastPar(int32_t i) const {
    TDocRange r;
    GetTableRange(i, r);
    return r.End.Par;
}

bool TDocTableQueries::SameTable(int32_t i, int32_t j) const {
    return IsTablePar(i) && IsTablePar(j) && TableFirstPar(i) == TableFirstPar(j);
}

bool TDocTableQueries::IsVMergeContinuation(int32_t i) const {
    if (!IsTablePar(i) || IsRowEndPar(i)) return false;
    const TTableRow* row = TableRowOf(i);
    if (!row) return false;
    const int32_t index = CellIndexOfPar(i);
    if (index >= row->CellCount || index >= kMaxRowCells) return false;
    return row->Cells[index].Merged && !row->Cells[index].MergeFirst;
}

TCompoundFragment* TDocTableQueries::SplitRangesAtRows(const TCompoundFragment& fragment) const {
    const TDoc& doc = Doc();
    TPooledFragment result(CloneFragment(fragment));
    doc.NormalizeSelection(*result);
    for (int32_t i = result->Count() - 1; i >= 0; --i) {
        TDocRange r = *result->GetRange(i);
        if (r.Start.Par < 0 || r.End.Par >= doc.Pars.Count) continue;
        if (r.Start.Par == r.End.Par && r.End.Offset < doc.Par(r.End.Par)->Length) continue;
        while (IsTablePar(r.End.Par) && r.Start.Par < RowFirstPar(r.End.Par)) {
            TDocRange row;
            GetRowRange(r.End.Par, row);
            TDocRange part;
            part.Start = row.Start;
            if (row.End.Par == r.End.Par)
                MakeDocPos(r.End.Par - 1, doc.Par(r.End.Par - 1)->Length, part.End);
            else
                part.End = r.End;
            if (PosBefore(part.Start, part.End)) result->Insert(i + 1, part);
            MakeDocPos(row.Start.Par - 1, doc.Par(row.Start.Par - 1)->Length, r.End);
        }
        if (IsRowEndPar(r.End.Par) && RowEndPar(r.End.Par) == r.End.Par) {
            if (r.Start.Par < r.End.Par)
                MakeDocPos(r.End.Par - 1, doc.Par(r.End.Par - 1)->Length, r.End);
            else
                r.End.Offset = r.Start.Offset = 0;
        }
        if (PosAfter(r.Start, r.End)) r.End = r.Start;
        *result->GetRange(i) = r;
    }
    result->Normalize();
    return result.release();
}

TCompoundFragment* TDocTableQueries::CellsInColumnSpan(const TDocRange& table, int32_t fromRow, int32_t x1, int32_t x2,
                                                       int32_t toRow) const {
    TPooledFragment result(AcquireFragment());
    result->SetCount(0);
    if (table.Start.Par < 0 || table.End.Par >= Doc().Pars.Count) {
        result->Clear();
        return result.release();
    }
    auto d = [](int32_t a, int32_t b) { return DeltaBeyondTolerance(a, b); };
    int32_t rowIndex = 0;
    for (int32_t p = table.Start.Par; p <= table.End.Par && IsTablePar(p); ++rowIndex) {
        const int32_t rowEnd = RowEndPar(p);
        const bool wanted = fromRow == kUndefined32 || (rowIndex >= fromRow && rowIndex <= toRow);
        for (int32_t c = p; wanted && c <= rowEnd;) {
            TDocRange cell;
            GetCellRange(c, cell);
            int32_t l, r;
            GetCellEdges(c, l, r);
            const bool meets = (d(l, x1) >= 0 && d(l, x2) < 0) || (d(r, x1) > 0 && d(r, x2) <= 0) ||
                               (d(l, x1) < 0 && d(r, x2) > 0) || (x1 == kNoEdge && l == kNoEdge);
            if (meets) result->Add(cell);
            c = cell.End.Par + 1;
        }
        p = rowEnd + 1;
    }
    if (result->Count() == 0) result->Clear();
    return result.release();
}

// Headings do not collapse yet: no block is hidden, and a paragraph is
// hidden only when its cell is covered by a vertical merge.
int32_t TDoc::UpdateCollapsedBlocks() { return 0; }

bool TDoc::IsParHidden(int32_t i) const { return IsVMergeContinuation(i); }

int32_t TDoc::NearestVisiblePar(int32_t i) const { return i; }

}  // namespace vlx
