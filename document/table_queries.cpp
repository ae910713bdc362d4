// Tables and hidden paragraphs, as the caret and the selection see them.
//
// A table paragraph carries the table byte of its paragraph format. A cell
// ends with a paragraph whose last character is the end-of-cell mark (4); a
// row ends with a paragraph of its own that holds only the end-of-row mark
// (5), whose escape carries the row's TTableRow. Tables never reach from one
// story into the next. Every walk stays inside the paragraph's story, so a
// table whose last row was never closed ends where its table paragraphs end.

#include <algorithm>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/table_geometry.h"
#include "document/text_support.h"
#include "foundation/list.h"

namespace vlx {

namespace {

// Both edges of a paragraph that has no usable cell. CellsInColumnSpan tests for this value, so a
// span that starts here gathers the ranges without edges.
inline constexpr int32_t kNoEdge = 0x3FFFFFFF;
// Cells of a row without its record stand this far apart.
inline constexpr int32_t kFallbackCellWidth = 1440;

// Looks at the last character alone, so text may stand before the mark.
bool EndsCellOrRow(const TPar& par) {
    const char16_t last = par.LastChar();
    return last == kPlainCellEnd || last == kPlainRowEnd;
}

}  // namespace

// An index below 0 or past the last paragraph gives false, so callers may probe the neighbours of
// a paragraph without a bounds test of their own.
bool IsTablePar(const TDoc& doc, int32_t i) { return i >= 0 && i < doc.Pars.Count && doc.Par(i)->Format.InTable > 0; }

// The length is tested as well: a paragraph with text before the row mark does not count as a row
// end.
bool IsRowEndPar(const TDoc& doc, int32_t i) {
    return IsTablePar(doc, i) && doc.Par(i)->Length == 1 && doc.Par(i)->LastChar() == kPlainRowEnd;
}

// ---- the caches ----

namespace {

using TCachedSpan = TTableCaches::TSpan;
using TCachedTable = TTableCaches::TTable;
constexpr int32_t kCachedSpan = TTableCaches::kCachedSpan;
constexpr size_t kCacheEntries = TTableCaches::kCacheEntries;

// Takes a const document because queries fill and empty the caches too. Storing the paragraph
// count is what makes the emptied caches current again for Caches. Entries in Tables hold pointers
// to row records, so they must be dropped before such a record goes away.
void DropCaches(const TDoc& doc) {
    TTableCaches& caches = doc.TableCaches;
    caches.Rows.clear();
    caches.Cells.clear();
    caches.Tables.clear();
    caches.ParCount = doc.Pars.Count;
}

// The caches, emptied first when the paragraph count moved.
TTableCaches& Caches(const TDoc& doc) {
    // A changed paragraph count is all that is noticed here. An edit that keeps the count but
    // changes table bytes, end marks or row records has to be followed by TDoc::ClearTableCaches,
    // or the queries go on answering from the old spans.
    if (doc.TableCaches.ParCount != doc.Pars.Count) DropCaches(doc);
    return doc.TableCaches;
}

// Searches from the newest entry, with both ends of a span included. The result points into the
// vector, so it holds only until that cache is next added to or emptied.
const TCachedSpan* FindSpan(const std::vector<TCachedSpan>& cache, int32_t i) {
    for (size_t k = cache.size(); k-- > 0;)
        if (cache[k].First <= i && i <= cache[k].Last) return &cache[k];
    return nullptr;
}

// Goes through Caches, so a changed paragraph count empties the tables before the search. The
// pointer has the same short life as the one from FindSpan.
const TCachedTable* FindTable(const TDoc& doc, int32_t i) {
    const std::vector<TCachedTable>& tables = Caches(doc).Tables;
    for (size_t k = tables.size(); k-- > 0;)
        if (tables[k].First <= i && i <= tables[k].Last) return &tables[k];
    return nullptr;
}

template <class T>
void Remember(std::vector<T>& cache, T entry, size_t limit) {
    // The entry that came in first goes first, however often it was used. limit must be at least
    // 1, since erasing from an empty vector is not allowed. Both calls can move entries, so
    // pointers from FindSpan or FindTable into this cache end here.
    if (cache.size() >= limit) cache.erase(cache.begin());
    cache.push_back(std::move(entry));
}

}  // namespace

void TDoc::ClearTableCaches() { DropCaches(*this); }

// ---- one paragraph ----

int32_t CellIndexOfPar(const TDoc& doc, int32_t i) {
    // A cached span carries its cell index, which saves the walk back to the start of the row.
    if (const TCachedSpan* cell = FindSpan(Caches(doc).Cells, i)) return cell->Index;
    const int32_t first = doc.StoryFirstPar(doc.StoryOfPar(i));
    // The index is the number of end-of-cell marks between the row's start and i. In a row whose
    // first cell has two paragraphs and whose second has one, a paragraph of the third cell passes
    // two marks and gets 2. Asked for the row-end paragraph, the walk counts the marks of the
    // whole row, so the result is one past the last cell.
    int32_t n = 0;
    for (int32_t p = i - 1; p >= first && IsTablePar(doc, p) && !IsRowEndPar(doc, p); --p)
        if (doc.Par(p)->LastChar() == kPlainCellEnd) ++n;
    return n;
}

// The range runs from offset 0 of the cell's first paragraph to the full length of its last, so it
// includes the end-of-cell mark. A row-end paragraph comes back as a range of its own, which lets
// callers step through a row with End.Par + 1 and meet the row end as the last stop.
void GetCellRange(const TDoc& doc, int32_t i, TDocRange& range) {
    if (const TCachedSpan* cell = FindSpan(Caches(doc).Cells, i)) {
        MakeDocRange(cell->First, 0, cell->Last, doc.Par(cell->Last)->Length, range);
        return;
    }
    const int32_t story = doc.StoryOfPar(i);
    const int32_t storyFirst = doc.StoryFirstPar(story);
    const int32_t storyLast = std::min(doc.StoryLastPar(story), doc.Pars.Count - 1);
    int32_t first = i;
    // A row end is not joined to the text before it, even when the paragraph before it carries no
    // end mark.
    if (!IsRowEndPar(doc, i))
        while (first > storyFirst && IsTablePar(doc, first - 1) && !EndsCellOrRow(*doc.Par(first - 1))) --first;
    int32_t last = i;
    while (last < storyLast && IsTablePar(doc, last + 1) && !EndsCellOrRow(*doc.Par(last))) ++last;
    MakeDocRange(first, 0, last, doc.Par(last)->Length, range);
    // Long cells alone are remembered; short ones are quick to walk and would push the long ones
    // out. The index is asked for the first paragraph, which no cached span holds yet, so it is
    // counted afresh.
    if (last - first > kCachedSpan)
        Remember(Caches(doc).Cells, TCachedSpan{first, last, CellIndexOfPar(doc, first)}, kCacheEntries);
}

int32_t CellFirstPar(const TDoc& doc, int32_t i) {
    TDocRange r;
    GetCellRange(doc, i, r);
    return r.Start.Par;
}

int32_t CellLastPar(const TDoc& doc, int32_t i) {
    TDocRange r;
    GetCellRange(doc, i, r);
    return r.End.Par;
}

// Two paragraphs share a cell when their cells start at the same paragraph. A row-end paragraph is
// therefore in one cell with itself alone.
bool SameCell(const TDoc& doc, int32_t i, int32_t j) {
    return IsTablePar(doc, i) && IsTablePar(doc, j) && CellFirstPar(doc, i) == CellFirstPar(doc, j);
}

// Both results are kNoEdge for a paragraph outside tables, for a row end, and for a cell beyond
// those its row record describes. Callers have to expect that value.
void GetCellEdges(const TDoc& doc, int32_t i, int32_t& left, int32_t& right) {
    left = right = kNoEdge;
    if (!IsTablePar(doc, i) || IsRowEndPar(doc, i)) return;
    const int32_t index = CellIndexOfPar(doc, i);
    const TTableRow* row = TableRowOf(doc, i);
    if (!row) {
        // Without a record the third cell, index 2, lies from 2880 to 4320.
        left = index * kFallbackCellWidth;
        right = left + kFallbackCellWidth;
        return;
    }
    if (index >= row->CellCount || index >= kMaxRowCells) return;
    // A cell stores its right edge alone. Its left edge is the right edge of the cell before it,
    // or the row's LeftEdge for the first cell.
    left = index == 0 ? row->LeftEdge : row->Cells[index - 1].RightEdge;
    right = row->Cells[index].RightEdge;
}

// The range includes the row-end paragraph when there is one. A row that was not closed ends at
// the last table paragraph of its run, so End.Par has to be tested with IsRowEndPar before it is
// taken for a row end, as TableRowOf does.
void GetRowRange(const TDoc& doc, int32_t i, TDocRange& range) {
    if (const TCachedSpan* row = FindSpan(Caches(doc).Rows, i)) {
        MakeDocRange(row->First, 0, row->Last, doc.Par(row->Last)->Length, range);
        return;
    }
    const int32_t story = doc.StoryOfPar(i);
    const int32_t storyFirst = doc.StoryFirstPar(story);
    const int32_t storyLast = std::min(doc.StoryLastPar(story), doc.Pars.Count - 1);
    int32_t first = i;
    while (first > storyFirst && IsTablePar(doc, first - 1) && !IsRowEndPar(doc, first - 1)) --first;
    int32_t end = i;
    while (!IsRowEndPar(doc, end) && end < storyLast && IsTablePar(doc, end + 1)) ++end;
    MakeDocRange(first, 0, end, doc.Par(end)->Length, range);
    if (end - first > kCachedSpan) Remember(Caches(doc).Rows, TCachedSpan{first, end, 0}, kCacheEntries);
}

int32_t RowFirstPar(const TDoc& doc, int32_t i) {
    TDocRange r;
    GetRowRange(doc, i, r);
    return r.Start.Par;
}

int32_t RowEndPar(const TDoc& doc, int32_t i) {
    TDocRange r;
    GetRowRange(doc, i, r);
    return r.End.Par;
}

// Reads the record's handle from the escape in the row-end paragraph, so it works from whichever
// paragraph of the row is given. The result is null when the row is not closed or when that
// paragraph does not hold a row-end escape.
TTableRow* TableRowOf(const TDoc& doc, int32_t i) {
    const int32_t end = RowEndPar(doc, i);
    if (!IsRowEndPar(doc, end)) return nullptr;
    const TPar& par = *doc.Par(end);
    const int32_t at = par.OffsetOfPos(0);
    // The offset is checked against the text size first, because the item size, the code and the
    // value are read from the text at that offset.
    if (at >= par.Text->Size || ItemSizeAt(*par.Text, at) != kEscapeSize) return nullptr;
    if (EscapeCode(par.Text->Data + at) != kEscRowEnd) return nullptr;
    return HandleTo<TTableRow>(THandle(EscapeValue(par.Text->Data + at)));
}

void GetTableRange(const TDoc& doc, int32_t i, TDocRange& range) { GetTableRows(doc, i, nullptr, range); }

// Rows are added behind what the list already holds; it is not cleared. The table's extent and
// records come from the cache when it knows the table, otherwise from a walk over the neighbouring
// table paragraphs and then from row to row. rows may be null when just the range is wanted, as in
// GetTableRange.
void GetTableRows(const TDoc& doc, int32_t i, TList* rows, TDocRange& range) {
    const TCachedTable* table = IsTablePar(doc, i) ? FindTable(doc, i) : nullptr;
    if (!table) {
        const int32_t story = doc.StoryOfPar(i);
        const int32_t storyFirst = doc.StoryFirstPar(story);
        const int32_t storyLast = std::min(doc.StoryLastPar(story), doc.Pars.Count - 1);
        int32_t first = i;
        while (first > storyFirst && IsTablePar(doc, first - 1)) --first;
        int32_t last = i;
        while (last < storyLast && IsTablePar(doc, last + 1)) ++last;
        // A paragraph outside tables adds no rows, and its range is not cached.
        if (!IsTablePar(doc, i)) {
            MakeDocRange(first, 0, last, doc.Par(last)->Length, range);
            return;
        }
        TCachedTable entry{first, last, {}};
        for (int32_t p = first; p <= last;) {
            const int32_t end = RowEndPar(doc, p);
            // A row without a record leaves no gap, so a position in this list can be lower than
            // the row's number in the table. TableRowStarts counts such rows as well.
            if (TTableRow* row = TableRowOf(doc, end)) entry.Rows.push_back(row);
            // A row that is never closed ends the table.
            if (end < p) break;
            p = end + 1;
        }
        Remember(Caches(doc).Tables, std::move(entry), kCacheEntries);
        // The pointer is taken after Remember, which may have moved the entries; the new entry is
        // the last one.
        table = &doc.TableCaches.Tables.back();
    }
    MakeDocRange(table->First, 0, table->Last, doc.Par(table->Last)->Length, range);
    if (rows) {
        // A table of many rows is handed over in one block, not grown to it.
        const int64_t count = int64_t(rows->Count) + int64_t(table->Rows.size());
        if (count > rows->Capacity && count <= INT32_MAX) rows->SetCapacity(int32_t(count));
        for (TTableRow* row : table->Rows) rows->Add(row);
    }
}

int32_t TableFirstPar(const TDoc& doc, int32_t i) {
    TDocRange r;
    GetTableRange(doc, i, r);
    return r.Start.Par;
}

int32_t TableLastPar(const TDoc& doc, int32_t i) {
    TDocRange r;
    GetTableRange(doc, i, r);
    return r.End.Par;
}

bool SameTable(const TDoc& doc, int32_t i, int32_t j) {
    return IsTablePar(doc, i) && IsTablePar(doc, j) && TableFirstPar(doc, i) == TableFirstPar(doc, j);
}

// False as well for a row end, a row without a record and a cell beyond the record, so callers can
// test neighbouring paragraphs without checking them first.
bool IsVMergeContinuation(const TDoc& doc, int32_t i) {
    if (!IsTablePar(doc, i) || IsRowEndPar(doc, i)) return false;
    const TTableRow* row = TableRowOf(doc, i);
    if (!row) return false;
    const int32_t index = CellIndexOfPar(doc, i);
    if (index >= row->CellCount || index >= kMaxRowCells) return false;
    return row->Cells[index].Merged && !row->Cells[index].MergeFirst;
}

// Cuts the ranges so that a piece inside a table stays within one row and leaves out the row-end
// mark. The given fragment is not changed: the work is done on a copy, which the caller then owns.
TCompoundFragment* SplitRangesAtRows(const TDoc& doc, const TCompoundFragment& fragment) {
    TPooledFragment result(CloneFragment(fragment));
    doc.NormalizeSelection(*result);
    // Runs backwards because cutting inserts pieces behind i, which would shift the ranges still
    // to be done.
    for (int32_t i = result->Count() - 1; i >= 0; --i) {
        TDocRange r = *result->GetRange(i);
        if (r.Start.Par < 0 || r.End.Par >= doc.Pars.Count) continue;
        // A range within one paragraph that stops short of its end neither crosses a row nor takes
        // in a row-end mark.
        if (r.Start.Par == r.End.Par && r.End.Offset < doc.Par(r.End.Par)->Length) continue;
        // Takes the last row off the range until the start lies in the row of the end. With rows
        // at paragraphs 0 to 2 and 3 to 5, a range over both first gives up the piece 3 to 4, and
        // its end moves back to paragraph 2. Later pieces also go in at i + 1, ahead of the
        // earlier ones, so document order is kept.
        while (IsTablePar(doc, r.End.Par) && r.Start.Par < RowFirstPar(doc, r.End.Par)) {
            TDocRange row;
            GetRowRange(doc, r.End.Par, row);
            TDocRange part;
            part.Start = row.Start;
            if (row.End.Par == r.End.Par)
                MakeDocPos(r.End.Par - 1, doc.Par(r.End.Par - 1)->Length, part.End);
            else
                part.End = r.End;
            // A row that holds nothing but its end paragraph gives a part whose end lies before
            // its start, and is left out.
            if (PosBefore(part.Start, part.End)) result->Insert(i + 1, part);
            MakeDocPos(row.Start.Par - 1, doc.Par(row.Start.Par - 1)->Length, r.End);
        }
        // What remains may still end on a row-end mark: in the example above, 0 to 2 becomes 0 to
        // 1. A range lying on the row end alone is collapsed to offset 0.
        if (IsRowEndPar(doc, r.End.Par) && RowEndPar(doc, r.End.Par) == r.End.Par) {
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

// Collects the cells that share width with the span x1 to x2, as one range per cell in document
// order. Rows are counted from 0 and toRow is included. The caller owns the fragment.
TCompoundFragment* CellsInColumnSpan(const TDoc& doc, const TDocRange& table, int32_t fromRow, int32_t x1, int32_t x2,
                                     int32_t toRow) {
    TPooledFragment result(AcquireFragment());
    result->SetCount(0);
    if (table.Start.Par < 0 || table.End.Par >= doc.Pars.Count) {
        result->Clear();
        return result.release();
    }
    auto d = [](int32_t a, int32_t b) { return DeltaBeyondTolerance(a, b); };
    int32_t rowIndex = 0;
    for (int32_t p = table.Start.Par; p <= table.End.Par && IsTablePar(doc, p); ++rowIndex) {
        const int32_t rowEnd = RowEndPar(doc, p);
        // kUndefined32 as fromRow takes the rows of the whole table, and toRow is then not looked
        // at.
        const bool wanted = fromRow == kUndefined32 || (rowIndex >= fromRow && rowIndex <= toRow);
        for (int32_t c = p; wanted && c <= rowEnd;) {
            TDocRange cell;
            GetCellRange(doc, c, cell);
            int32_t l, r;
            GetCellEdges(doc, c, l, r);
            // A cell meets the span when its left or right edge falls inside, or when it reaches
            // over both ends; touching is not enough. For the span 1000 to 3000, a cell from 998
            // to 2000 counts, since 998 is taken as 1000, and so does one from 500 to 4000. A cell
            // from 3000 to 4000 does not. With x1 = kNoEdge the row-end paragraphs are gathered
            // too, so callers may have to filter them out.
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

// r has to be the first paragraph of the row and n counts from 0. The walk takes one cell per
// step, so n = 2 asks GetCellRange three times and keeps the last answer. If r is already past the
// last paragraph, range is left as it was.
void NthCellRange(const TDoc& doc, int32_t r, int32_t n, TDocRange& range) {
    int32_t p = r;
    // A row with fewer cells than asked gives its end paragraph.
    for (int32_t k = 0; k <= n && p < doc.Pars.Count; ++k) {
        GetCellRange(doc, p, range);
        if (IsRowEndPar(doc, range.Start.Par)) break;
        p = range.End.Par + 1;
    }
}

// The one character is the end mark itself.
bool IsEmptyCell(const TDoc& doc, const TDocRange& range) {
    return range.Start.Par == range.End.Par && doc.Par(range.Start.Par)->Length == 1;
}

// Climbs row by row from a covered cell to the cell where its merge starts and gives that cell's
// first paragraph. A paragraph that is not in a covered cell is returned unchanged.
int32_t VMergeOriginPar(const TDoc& doc, int32_t i) {
    if (!IsVMergeContinuation(doc, i)) return i;
    int32_t left, right;
    GetCellEdges(doc, i, left, right);
    const int32_t tableFirst = TableFirstPar(doc, i);
    for (int32_t p = RowFirstPar(doc, i) - 1; p >= tableFirst;) {
        const int32_t rowFirst = RowFirstPar(doc, p);
        const TTableRow* row = TableRowOf(doc, p);
        // The cell above is found by its right edge, not by its index, because rows of one table
        // may be divided into different numbers of cells.
        const int32_t c = row ? CellAtEdge(*row, right) : -1;
        if (c < 0) break;
        if (row->Cells[c].MergeFirst) {
            TDocRange cell;
            NthCellRange(doc, rowFirst, c, cell);
            return cell.Start.Par;
        }
        if (!row->Cells[c].Merged) break;
        // This cell is covered as well, so the search goes on from the end of the row above it.
        p = rowFirst - 1;
    }
    return tableFirst;
}

// Gives cell indexes, not paragraphs: cells[0] is the index in the next row, cells[1] in the row
// after that, with no row skipped. The list stays empty unless i lies in a cell that starts a
// merge.
void VMergeContinuationCells(const TDoc& doc, int32_t i, std::vector<int32_t>& cells) {
    cells.clear();
    if (!IsTablePar(doc, i) || IsRowEndPar(doc, i)) return;
    const TTableRow* row = TableRowOf(doc, i);
    const int32_t index = CellIndexOfPar(doc, i);
    if (!row || index >= CellCountOf(*row) || !row->Cells[index].MergeFirst) return;
    const int32_t right = row->Cells[index].RightEdge;
    const int32_t last = TableLastPar(doc, i);
    for (int32_t p = RowEndPar(doc, i) + 1; p <= last && IsTablePar(doc, p); p = RowEndPar(doc, p) + 1) {
        const TTableRow* next = TableRowOf(doc, p);
        const int32_t c = next ? CellAtEdge(*next, right) : -1;
        // A row without a record, a row with no cell at that edge, or a cell that is not covered
        // ends the merge. A cell that starts a new merge is not covered, so two merges one above
        // the other stay apart.
        if (c < 0 || !IsCovered(next->Cells[c])) break;
        cells.push_back(c);
    }
}

// Gives the distinct cell edges of the table in ascending order, the rows' left edges included. i
// is used just to find the rows when none are passed in.
std::vector<int32_t> GetTableGrid(const TDoc& doc, int32_t i, const std::vector<TTableRow*>* rows, bool merge) {
    std::vector<TTableRow*> own;
    if (!rows) {
        TList list;
        TDocRange range;
        GetTableRows(doc, i, &list, range);
        for (int32_t k = 0; k < list.Count; ++k) own.push_back(list.ItemAs<TTableRow>(k));
        rows = &own;
    }
    // Distinct values with their counts, ascending.
    std::vector<std::pair<int32_t, int32_t>> edges;
    auto add = [&](int32_t x) {
        if (x == kUndefined32) return;
        // Paired with INT32_MIN, x sorts before its own entry whatever the count there, so the
        // search lands on that entry or on the place to insert it.
        auto at = std::lower_bound(edges.begin(), edges.end(), std::pair<int32_t, int32_t>{x, INT32_MIN});
        if (at != edges.end() && at->first == x)
            ++at->second;
        else
            edges.insert(at, {x, 1});
    };
    for (const TTableRow* row : *rows) {
        add(row->LeftEdge);
        for (int32_t c = 0; c < CellCountOf(*row); ++c) add(row->Cells[c].RightEdge);
    }
    if (merge) {
        // From the largest down: of two neighbours within the tolerance the
        // less frequent goes (the larger on equal counts), and the walk
        // goes on below the pair.
        for (size_t k = edges.size(); k >= 2;) {
            if (!AlmostEqual(edges[k - 1].first, edges[k - 2].first)) {
                --k;
                continue;
            }
            // With 1000 counted three times and 1002 once, 1 <= 3 holds and 1002 goes. With the
            // counts the other way round 1000 goes.
            const bool dropUpper = edges[k - 1].second <= edges[k - 2].second;
            edges.erase(edges.begin() + std::ptrdiff_t(dropUpper ? k - 1 : k - 2));
            k = k >= 2 ? k - 2 : 0;
        }
    }
    std::vector<int32_t> grid;
    grid.reserve(edges.size());
    for (const auto& e : edges) grid.push_back(e.first);
    return grid;
}

// The table is the one at the start of the selection, even when the selection reaches beyond it.
void CurrentTableRows(const TDoc& doc, TList* rows, TDocRange& range) {
    GetTableRows(doc, doc.SelStartPos().Par, rows, range);
}

namespace {

// The selection's ranges, or the caret as one range.
std::vector<TDocRange> SelectionRanges(const TDoc& doc) {
    std::vector<TDocRange> ranges;
    if (doc.HasSelection())
        for (const TDocRange& r : doc.Selection->Ranges()) ranges.push_back(r);
    else
        ranges.push_back({doc.Caret, doc.Caret});
    return ranges;
}

}  // namespace

// Gives the records of the rows the selection touches, however little of a row is selected. Rows
// without a record are passed over, and a row met by several ranges is listed once.
std::vector<TTableRow*> SelectedRows(const TDoc& doc) {
    std::vector<TTableRow*> rows;
    for (const TDocRange& r : SelectionRanges(doc)) {
        const int32_t last = std::min(r.End.Par, doc.Pars.Count - 1);
        for (int32_t p = std::max(r.Start.Par, 0); p <= last;) {
            if (!IsTablePar(doc, p)) {
                ++p;
                continue;
            }
            TDocRange range;
            GetRowRange(doc, p, range);
            TTableRow* row = TableRowOf(doc, p);
            if (row && std::find(rows.begin(), rows.end(), row) == rows.end()) {
                // The query writes to the record: its Range is brought up to date for the rows
                // returned here.
                row->Range = range;
                rows.push_back(row);
            }
            p = range.End.Par + 1;
        }
    }
    return rows;
}

// Gives the first paragraph of the cells the selection or the caret touches. Row ends are stepped
// over, and several ranges in one cell give one entry.
std::vector<int32_t> SelectedCellStarts(const TDoc& doc) {
    std::vector<int32_t> starts;
    std::vector<TDocRange> ranges;
    if (doc.HasSelection()) {
        TPooledFragment cut(SplitRangesAtRows(doc, *doc.Selection));
        for (const TDocRange& r : cut->Ranges()) ranges.push_back(r);
    } else {
        ranges.push_back({doc.Caret, doc.Caret});
    }
    for (const TDocRange& r : ranges) {
        const int32_t last = std::min(r.End.Par, doc.Pars.Count - 1);
        for (int32_t p = std::max(r.Start.Par, 0); p <= last;) {
            if (!IsTablePar(doc, p) || IsRowEndPar(doc, p)) {
                ++p;
                continue;
            }
            TDocRange cell;
            GetCellRange(doc, p, cell);
            if (std::find(starts.begin(), starts.end(), cell.Start.Par) == starts.end())
                starts.push_back(cell.Start.Par);
            p = cell.End.Par + 1;
        }
    }
    return starts;
}

// Replaces ranges that start and end in tables by whole cells; others stay as they are. The
// fragment is changed in place, from the last range to the first, so insertions and deletions do
// not disturb the ranges still ahead.
void ExpandRangesToCells(const TDoc& doc, TCompoundFragment& fragment) {
    for (int32_t i = fragment.Count() - 1; i >= 0; --i) {
        TDocRange r = *fragment.GetRange(i);
        if (r.Start.Par < 0 || r.End.Par >= doc.Pars.Count || !IsTablePar(doc, r.Start.Par) ||
            !IsTablePar(doc, r.End.Par))
            continue;
        if (i > 0) {
            TDocRange& previous = *fragment.GetRange(i - 1);
            // Two ranges that start in the same cell would give that cell twice. The later one is
            // folded into the earlier, which is widened to cells when the loop reaches it.
            if (IsTablePar(doc, previous.Start.Par) && SameCell(doc, previous.Start.Par, r.Start.Par)) {
                if (PosAfter(r.End, previous.End)) previous.End = r.End;
                fragment.Delete(i);
                continue;
            }
        }
        // One range per cell from the start's cell to the end's.
        std::vector<TDocRange> cells;
        // Stepping from cell end to cell end also stops at the row-end paragraphs in between,
        // which become ranges of their own. A range from the middle of one cell to the middle of
        // the next but one gives three ranges if no row end lies between.
        for (int32_t p = r.Start.Par; p <= r.End.Par;) {
            TDocRange cell;
            GetCellRange(doc, p, cell);
            cells.push_back(cell);
            p = cell.End.Par + 1;
        }
        *fragment.GetRange(i) = cells.front();
        for (size_t k = 1; k < cells.size(); ++k) fragment.Insert(i + int32_t(k), cells[k]);
    }
}

// Turns the selection into a block of whole cells, one range per row, or gives an empty fragment
// when it does not form one. Covered cells are taken in before the shape is judged, because a
// merge reaching down from the block adds cells the selection itself may not hold. The caller owns
// the fragment in either case.
TCompoundFragment* SelectedCellBlock(const TDoc& doc) {
    TPooledFragment empty(AcquireFragment());
    empty->Clear();
    if (!doc.HasSelection()) return empty.release();
    TPooledFragment block(SplitRangesAtRows(doc, *doc.Selection));
    if (IsEmptyFragment(block.get())) return block.release();
    auto fail = [&] { return empty.release(); };

    // Whole cells only.
    for (const TDocRange& r : block->Ranges()) {
        if (!IsTablePar(doc, r.Start.Par) || !IsTablePar(doc, r.End.Par) || IsRowEndPar(doc, r.End.Par)) return fail();
        if (r.Start.Offset != 0 || CellFirstPar(doc, r.Start.Par) != r.Start.Par) return fail();
        if (r.End.Offset != doc.Par(r.End.Par)->Length || doc.Par(r.End.Par)->LastChar() != kPlainCellEnd)
            return fail();
    }
    // Ranges of one row that only covered cells separate are one.
    for (int32_t i = block->Count() - 1; i > 0; --i) {
        const TDocRange r = *block->GetRange(i);
        TDocRange& previous = *block->GetRange(i - 1);
        int32_t covered = 0;
        // With ranges ending at paragraph 3 and starting at 5, and a covered cell at 4, covered is
        // 1 and 5 - 1 == 3 + 1 joins them. Ranges of different rows are not joined, since the row
        // end between them is not a covered cell and stops the count.
        for (int32_t p = r.Start.Par - 1; p > previous.End.Par && IsVMergeContinuation(doc, p); --p) ++covered;
        if (r.Start.Par - covered == previous.End.Par + 1) {
            previous.End = r.End;
            block->Delete(i);
        }
    }
    block->Normalize();
    // The covered cells below the merges that start in the block belong
    // to it.
    bool mergeMet = false;
    // Gathered apart and added after the loop, because adding to the block while its ranges are
    // being walked could invalidate the walk.
    std::vector<TDocRange> added;
    for (const TDocRange& r : block->Ranges()) {
        for (int32_t p = r.Start.Par; p <= r.End.Par;) {
            TDocRange cell;
            GetCellRange(doc, p, cell);
            const TTableRow* row = TableRowOf(doc, p);
            const int32_t c = CellIndexOfPar(doc, p);
            if (row && c < CellCountOf(*row) && row->Cells[c].MergeFirst) {
                mergeMet = true;
                std::vector<int32_t> below;
                VMergeContinuationCells(doc, p, below);
                // rowFirst moves down one row per entry, in step with the list, which holds one
                // cell index for each row directly below.
                int32_t rowFirst = RowEndPar(doc, p) + 1;
                for (const int32_t k : below) {
                    TDocRange covered;
                    NthCellRange(doc, rowFirst, k, covered);
                    added.push_back(covered);
                    rowFirst = RowEndPar(doc, rowFirst) + 1;
                }
            }
            p = cell.End.Par + 1;
        }
    }
    for (const TDocRange& r : added) block->Add(r);
    block->Normalize();

    bool severalCells = false;
    // At least one range has to reach over more than one cell.
    for (const TDocRange& r : block->Ranges()) severalCells |= !SameCell(doc, r.Start.Par, r.End.Par);
    if (!severalCells) return fail();

    // Consecutive rows; the first range without covered cells; with merges,
    // the same cells in every row.
    auto edgesOf = [&](const TDocRange& r) {
        // The left edge of the first cell, followed by the right edges of the cells in the range:
        // three cells give four values.
        std::vector<int32_t> edges;
        int32_t left, right;
        GetCellEdges(doc, r.Start.Par, left, right);
        edges.push_back(left);
        for (int32_t p = r.Start.Par; p <= r.End.Par; p = CellLastPar(doc, p) + 1) {
            GetCellEdges(doc, p, left, right);
            edges.push_back(right);
        }
        return edges;
    };
    const TDocRange first = *block->GetRange(0);
    for (int32_t p = first.Start.Par; p <= first.End.Par; p = CellLastPar(doc, p) + 1)
        if (IsVMergeContinuation(doc, p)) return fail();
    const std::vector<int32_t> firstEdges = edgesOf(first);
    for (int32_t i = 1; i < block->Count(); ++i) {
        const TDocRange& r = *block->GetRange(i);
        // The row of this range has to begin right after the row end of the range before. A
        // skipped row or a second range in the same row therefore fails.
        if (RowFirstPar(doc, r.Start.Par) != RowEndPar(doc, block->GetRange(i - 1)->End.Par) + 1) return fail();
        // The edges are compared for exact equality here, without the tolerance used elsewhere.
        if (mergeMet && edgesOf(r) != firstEdges) return fail();
    }
    return block.release();
}

namespace {

// The range starts at a cell's start and ends at a cell's end, its
// end-of-cell mark included.
bool IsWholeCellRange(const TDoc& doc, const TDocRange& r) {
    if (r.Start.Offset != 0 || !IsTablePar(doc, r.Start.Par) || !IsTablePar(doc, r.End.Par)) return false;
    if (IsRowEndPar(doc, r.Start.Par) || CellFirstPar(doc, r.Start.Par) != r.Start.Par) return false;
    const TPar& last = *doc.Par(r.End.Par);
    return last.LastChar() == kPlainCellEnd && r.End.Offset >= last.Length;
}

}  // namespace

// Sorts the selection into 0 for none of the kinds below, 1 for a rectangular block of cells, 2
// for whole rows and 3 for the whole table. The tests run from the larger kind to the smaller, so
// a block that fills complete rows is reported as rows, not as cells.
int32_t TableSelectionKind(const TDoc& doc) {
    if (!SelectionInTable(doc)) return 0;
    // The rows of the selection's table, by their first paragraphs.
    const int32_t anchor = doc.HasSelection() ? doc.Selection->GetRange(0)->Start.Par : doc.Caret.Par;
    if (!IsTablePar(doc, anchor)) return 0;
    const std::vector<int32_t> rowFirsts = TableRowStarts(doc, anchor);
    auto rowNumber = [&](int32_t par) {
        const int32_t first = RowFirstPar(doc, par);
        // Row starts ascend, so the position found is the row's number in the table, from 0.
        return int32_t(std::lower_bound(rowFirsts.begin(), rowFirsts.end(), first) - rowFirsts.begin());
    };

    if (!doc.HasSelection()) {
        const TTableRow* row = TableRowOf(doc, anchor);
        // A caret in a row of one cell stands for that row, and for the table when it has no other
        // row.
        if (!row || CellCountOf(*row) != 1) return 0;
        return rowFirsts.size() > 1 ? 2 : 3;
    }
    TPooledFragment cut(SplitRangesAtRows(doc, *doc.Selection));
    // Nothing is left once the row-end marks are cut off. The number of ranges then decides: as
    // many as the table has rows means the whole table.
    if (IsEmptyFragment(cut.get())) return doc.Selection->Count() == int32_t(rowFirsts.size()) ? 3 : 2;

    // Ranges ending at a cell's end take in the covered cells beside them
    // in their row.
    TPooledFragment widened(CloneFragment(*doc.Selection));
    // Without this step a row with a covered cell at its edge would fail the test for whole rows,
    // which wants the row's first paragraph and its last one before the row end.
    bool moved = false;
    for (TDocRange& r : widened->Ranges()) {
        if (r.End.Par < 0 || r.End.Par >= doc.Pars.Count || !IsTablePar(doc, r.End.Par)) continue;
        const TPar& endPar = *doc.Par(r.End.Par);
        if (endPar.LastChar() != kPlainCellEnd || r.End.Offset < endPar.Length) continue;
        const int32_t rowEnd = RowEndPar(doc, r.End.Par);
        // Both ends have to lie in the same row as the cell before the start, so a range over
        // several rows does not grow at its start.
        while (r.Start.Par > 0 && IsVMergeContinuation(doc, r.Start.Par - 1) &&
               RowEndPar(doc, r.Start.Par - 1) == rowEnd && RowEndPar(doc, r.Start.Par) == rowEnd) {
            MakeDocPos(r.Start.Par - 1, 0, r.Start);
            moved = true;
        }
        while (r.End.Par + 1 < rowEnd && IsVMergeContinuation(doc, r.End.Par + 1)) {
            MakeDocPos(r.End.Par + 1, doc.Par(r.End.Par + 1)->Length, r.End);
            moved = true;
        }
    }
    if (moved) cut.reset(SplitRangesAtRows(doc, *widened));
    if (IsEmptyFragment(cut.get())) return 0;

    // Whole rows.
    bool wholeRows = true;
    std::vector<int32_t> rows;
    for (const TDocRange& r : cut->Ranges()) {
        TDocRange row;
        GetRowRange(doc, r.Start.Par, row);
        // The cut leaves the row-end mark out, so a whole row ends one paragraph before it: a row
        // of paragraphs 3 to 6 has to be selected from the start of 3 to the full length of 5.
        const int32_t last = row.End.Par - 1;
        if (r.Start.Par != row.Start.Par || r.Start.Offset != 0 || r.End.Par != last ||
            r.End.Offset < doc.Par(last)->Length) {
            wholeRows = false;
            break;
        }
        if (std::find(rows.begin(), rows.end(), row.Start.Par) == rows.end()) rows.push_back(row.Start.Par);
    }
    // rows holds no row twice, so equal counts mean that the whole table is selected.
    if (wholeRows) return rows.size() == rowFirsts.size() ? 3 : 2;

    // A block: the cells of the selected rows in the column span of the
    // first row's ranges are exactly the cells selected.
    bool wholeCells = true;
    // First paragraphs stand for cells here, so this list can be compared with the one gathered
    // from the column span.
    std::vector<int32_t> selected;
    for (const TDocRange& r : cut->Ranges()) {
        if (!IsWholeCellRange(doc, r)) {
            wholeCells = false;
            break;
        }
        for (int32_t p = r.Start.Par; p <= r.End.Par; p = CellLastPar(doc, p) + 1)
            if (!IsRowEndPar(doc, p)) selected.push_back(CellFirstPar(doc, p));
    }
    if (wholeCells) {
        const TDocRange& first = *cut->GetRange(0);
        const int32_t firstRow = RowFirstPar(doc, first.Start.Par);
        const int32_t fromRow = rowNumber(first.Start.Par);
        const int32_t toRow = rowNumber(cut->GetRange(cut->Count() - 1)->End.Par);
        TDocRange table;
        GetTableRange(doc, anchor, table);
        std::vector<int32_t> gathered;
        int32_t takenFirst = -1;
        int32_t takenLast = -1;
        for (const TDocRange& r : cut->Ranges()) {
            if (RowFirstPar(doc, r.Start.Par) != firstRow) break;
            // A range inside the stretch taken last would gather the same cells again.
            if (r.Start.Par >= takenFirst && r.End.Par <= takenLast) continue;
            takenFirst = CellFirstPar(doc, r.Start.Par);
            takenLast = CellLastPar(doc, r.End.Par);
            int32_t x1, right, left, x2;
            // The span runs from the left edge of the range's first cell to the right edge of its
            // last.
            GetCellEdges(doc, r.Start.Par, x1, right);
            GetCellEdges(doc, r.End.Par, left, x2);
            TPooledFragment cells(CellsInColumnSpan(doc, table, fromRow, x1, x2, toRow));
            for (const TDocRange& c : cells->Ranges())
                if (!IsCollapsedRange(c) && !IsRowEndPar(doc, c.Start.Par)) gathered.push_back(c.Start.Par);
        }
        std::sort(selected.begin(), selected.end());
        selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
        std::sort(gathered.begin(), gathered.end());
        gathered.erase(std::unique(gathered.begin(), gathered.end()), gathered.end());
        // In a table of three columns, two cells selected in one row and only the first in the
        // next give a span that gathers four cells against three selected, so that is no block.
        if (!selected.empty() && gathered == selected) return 1;
    }

    // Whole cells of one single-cell row: that row.
    if (IsCellSelection(doc, cut.get())) {
        const TDocPos& a = cut->GetRange(0)->Start;
        const TDocPos& b = cut->GetRange(cut->Count() - 1)->End;
        const TTableRow* row = TableRowOf(doc, a.Par);
        if (SameCell(doc, a.Par, b.Par) && row && CellCountOf(*row) == 1) return 2;
    }
    return 0;
}

// Gives the first paragraph of the table's rows in ascending order, which the binary search in
// TableSelectionKind relies on. Rows without a record count too, and a last row that was not
// closed is still listed before the walk stops.
std::vector<int32_t> TableRowStarts(const TDoc& doc, int32_t i) {
    TDocRange table;
    GetTableRange(doc, i, table);
    std::vector<int32_t> starts;
    for (int32_t p = table.Start.Par; p <= table.End.Par && IsTablePar(doc, p);) {
        starts.push_back(p);
        const int32_t end = RowEndPar(doc, p);
        if (end < p || !IsRowEndPar(doc, end)) break;
        p = end + 1;
    }
    return starts;
}

}  // namespace vlx
