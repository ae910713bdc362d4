// Table editing: row formats, the repair of a table after a structural
// edit, and the commands that compute new row geometry from the table
// itself (distributing heights and widths evenly, aligning pasted rows).

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/box.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/table_geometry.h"
#include "document/text_support.h"
#include "document/undo_steps.h"
#include "foundation/list.h"
#include "foundation/numeric.h"

namespace vlx {

namespace {

// A new row height when every cell of a row continues a vertical merge
// (at least this many twips).
constexpr int32_t kCoveredRowHeight = 360;

// n * k / d rounded half away from zero (d > 0).
int32_t ScaleRounded(int64_t n, int64_t k, int64_t d) {
    // The product is formed in 64 bits and the sign is taken off before half of d is added,
    // because integer division cuts towards zero. With n = -5, k = 1, d = 2 this gives -((5 + 1) /
    // 2) = -3, the mirror of the 3 that n = 5 gives.
    const int64_t p = n * k;
    const int64_t q = p >= 0 ? (p + d / 2) / d : -((-p + d / 2) / d);
    return int32_t(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// Cells store only their right edges, so a cell begins where its left neighbour ends, and the
// first one at the row's own left edge. The index must be that of an existing cell.
int32_t LeftEdgeOfCell(const TTableRow& row, int32_t c) { return c == 0 ? row.LeftEdge : row.Cells[c - 1].RightEdge; }

// A row without cells has width 0, so a caller that divides by the width must test it first, as
// AlignRowsToRowAbove does.
int32_t RowWidth(const TTableRow& row) {
    const int32_t n = CellCountOf(row);
    return n ? int32_t(std::clamp<int64_t>(int64_t(row.Cells[n - 1].RightEdge) - row.LeftEdge, INT32_MIN, INT32_MAX))
             : 0;
}

bool SameBorder(const TBorder& a, const TBorder& b) {
    return a.Width == b.Width && a.Style == b.Style && a.Color == b.Color && a.Spacing == b.Spacing;
}

bool SameBorders(const TTableCell& a, const TTableCell& b) {
    for (int32_t k = 0; k < 4; ++k)
        if (!SameBorder(a.Borders[k], b.Borders[k])) return false;
    return true;
}

// These are the row objects themselves, not copies. FormatRows changes a row by copying it with
// CopyOfRow and handing the copy to a step, not by writing through these pointers.
std::vector<TTableRow*> RowsOf(const TDoc& doc, int32_t i) {
    TList list;
    TDocRange range;
    doc.GetTableRows(i, &list, range);
    std::vector<TTableRow*> rows;
    rows.reserve(size_t(list.Count));
    for (int32_t k = 0; k < list.Count; ++k) rows.push_back(list.ItemAs<TTableRow>(k));
    return rows;
}

// Whether the two blocks hold the same row properties.
bool SameBlock(const TTableRow& a, const TTableRow& b) {
    // Only properties that GetRowFormatValue can read by index are compared. NormalizeTable leaves
    // out rows that are equal here, so a property outside that index range would not get a row
    // stored.
    for (int32_t i = 0; i < RowFormatValueCount(); ++i)
        if (GetRowFormatValue(a, i) != GetRowFormatValue(b, i)) return false;
    return true;
}

}  // namespace

// ---- row formats ----

void TDoc::FormatRows(const TFormatRowsParams& request) {
    // All refusals come before the first change, so a request that is turned down leaves both
    // paragraphs and rows as they were.
    const int32_t tablePar = request.TablePar;
    if (tablePar < 0 || tablePar >= Pars.Count || !IsTablePar(tablePar))
        throw EEditRefused("The row formats name no table");
    const size_t count = std::min(request.Rows.size(), request.NewFormats.size());
    if (request.Rows.size() != request.NewFormats.size()) throw EEditRefused("The row formats do not match the rows");
    // Only rows of the table are changed, with blocks a row can hold.
    const std::vector<TTableRow*> tableRows = RowsOf(*this, tablePar);
    // Handles are checked against this set, so a handle that leads to a row of another table is
    // refused like one that leads to no row.
    const std::unordered_set<const TTableRow*> inTable(tableRows.begin(), tableRows.end());
    for (size_t k = 0; k < count; ++k) {
        const TTableRow* row = HandleTo<TTableRow>(request.Rows[k]);
        const TTableRow* block = request.NewFormats[k];
        if (!row || !inTable.contains(row) || !block) throw EEditRefused("A row to format is not in the table");
        // The cell count is checked before the edges, since the loop below relies on it to walk
        // the block's cells.
        if (block->CellCount < 0 || block->CellCount > kMaxRowCells)
            throw EEditRefused("This operation would exceed the maximum number of columns in a table row.");
        // Edges as far out as a page reaches, which is what a file can hold.
        bool inside = std::abs(block->LeftEdge) <= kMaxPageSize;
        // An edge of kUndefined32 means "not set" and passes the range check. The snapping further
        // down skips it for the same reason, as it is no position.
        for (int32_t c = 0; c < CellCountOf(*block) && inside; ++c)
            inside = block->Cells[c].RightEdge == kUndefined32 || std::abs(block->Cells[c].RightEdge) <= kMaxPageSize;
        if (!inside) throw EEditRefused("A row edge lies beyond the page");
    }
    // The value -1 leaves the paragraphs' alignment alone; 0 to 3 are handed on as the paragraph
    // alignment.
    if (request.CellAlignment < -1 || request.CellAlignment > 3) throw EEditRefused("The cell alignment is not known");

    if (request.CellAlignment != -1) {
        // Starting from an undefined format leaves the alignment as the one value set for
        // FormatParagraphs to apply.
        TParFormat format = UndefinedParFormat();
        format.Alignment = int8_t(request.CellAlignment);
        if (HasSelection()) {
            // The selection within the cells of the table's rows.
            TPooledFragment cells(AcquireFragment());
            cells->SetCount(0);
            for (const int32_t first : TableRowStarts(tablePar)) {
                const int32_t end = RowEndPar(first);
                // A row whose end mark is its first paragraph has no cell text to align. For the
                // others the range stops at the end of the paragraph before the mark, so the mark
                // itself is not formatted.
                if (end <= first) continue;
                TDocRange row;
                MakeDocRange(first, 0, end - 1, Par(end - 1)->Length, row);
                for (const TDocRange& r : Selection->Ranges()) {
                    // The overlap runs from the later start to the earlier end. It is kept even
                    // when both are the same position, so a selection that only touches an empty
                    // cell still aligns it.
                    TDocRange both{PosAfter(r.Start, row.Start) ? r.Start : row.Start,
                                   PosBefore(r.End, row.End) ? r.End : row.End};
                    if (!PosAfter(both.Start, both.End)) cells->Add(both);
                }
            }
            // A selection wholly outside the table leaves no overlap and aligns nothing; the
            // caret's cell is not used instead.
            if (cells->Count() > 0) {
                cells->Normalize();
                FormatParagraphs(cells.get(), nullptr, format);
            }
        } else if (IsTablePar(Caret.Par) && !IsRowEndPar(Caret.Par)) {
            TDocRange cell;
            GetCellRange(Caret.Par, cell);
            FormatParagraphs(nullptr, &cell, format);
        }
    }

    // The new blocks with their edges on the table's grid.
    const std::vector<int32_t> grid = GetTableGrid(tablePar, nullptr, true);
    // These own the copies, while the request below holds bare pointers to them, so they must live
    // until the step has been built.
    std::vector<std::unique_ptr<TTableRow>> blocks;
    // The request is copied because its blocks are replaced by snapped ones and rows may be added;
    // the caller's blocks stay untouched.
    TFormatRowsParams snapped = request;
    std::unordered_map<const TTableRow*, TTableRow*> newBlockOf;
    for (size_t k = 0; k < count; ++k) {
        auto block = CopyOfRow(*request.NewFormats[k]);
        block->LeftEdge = SnapToEdges(block->LeftEdge, grid);
        for (int32_t c = 0; c < CellCountOf(*block); ++c)
            if (block->Cells[c].RightEdge != kUndefined32)
                block->Cells[c].RightEdge = SnapToEdges(block->Cells[c].RightEdge, grid);
        snapped.NewFormats[k] = block.get();
        newBlockOf[HandleTo<TTableRow>(request.Rows[k])] = block.get();
        blocks.push_back(std::move(block));
    }
    // A covered cell is part of the merged cell above it and wears its
    // look: alignment, shading, padding and side borders, as a file read
    // back gives it. Rows below a changed merge follow it.
    const TTableRow* above = nullptr;
    // The rows are taken from the top down, and each is compared with the new block of the row
    // above where there is one. A changed look therefore travels down through a merge of several
    // rows in a single pass.
    for (TTableRow* row : tableRows) {
        auto found = newBlockOf.find(row);
        const TTableRow* current = found != newBlockOf.end() ? found->second : row;
        if (above) {
            for (int32_t c = 0; c < CellCountOf(*current); ++c) {
                if (!IsCovered(current->Cells[c])) continue;
                // Cells of neighbouring rows belong together by their right edge, not by their
                // index, since the rows may have different numbers of cells.
                const int32_t m = CellAtEdge(*above, current->Cells[c].RightEdge);
                if (m < 0 || !above->Cells[m].Merged) continue;
                const TTableCell& head = above->Cells[m];
                const TTableCell& cell = current->Cells[c];
                // Top and bottom borders are not compared, as they are not copied below either. A
                // covered cell that already matches adds no block, which keeps untouched rows out
                // of the step.
                if (cell.VerticalAlignment == head.VerticalAlignment && cell.Shading == head.Shading &&
                    std::equal(std::begin(cell.Margins), std::end(cell.Margins), std::begin(head.Margins)) &&
                    SameBorder(cell.Borders[kBorderLeft], head.Borders[kBorderLeft]) &&
                    SameBorder(cell.Borders[kBorderRight], head.Borders[kBorderRight]))
                    continue;
                // A row that was not in the request gets a block of its own at its first differing
                // cell. Updating found and current here makes the row's later cells write into
                // that same block instead of adding the row twice.
                if (found == newBlockOf.end()) {
                    auto block = CopyOfRow(*row);
                    snapped.Rows.push_back(row->Handle);
                    snapped.NewFormats.push_back(block.get());
                    found = newBlockOf.emplace(row, block.get()).first;
                    blocks.push_back(std::move(block));
                    current = found->second;
                }
                TTableCell& target = found->second->Cells[c];
                target.VerticalAlignment = head.VerticalAlignment;
                target.Shading = head.Shading;
                std::copy(std::begin(head.Margins), std::end(head.Margins), std::begin(target.Margins));
                target.Borders[kBorderLeft] = head.Borders[kBorderLeft];
                target.Borders[kBorderRight] = head.Borders[kBorderRight];
            }
        }
        // This must be the new block and not the old row, or the next row would compare itself
        // with a look that is about to be replaced.
        above = current;
    }
    auto step = std::make_unique<TFormatRowsOperation>(*this, snapped);
    // When the step has nothing to change, nothing is stored and the table is not normalised
    // either.
    if (step->Empty()) return;
    TSubOperation::Do(std::move(step));
    StoreSelectionInPostActions();
    // NormalizeTable itself ends in FormatRows. It sets kStateNoTableNormalize first, so the
    // nested call made here returns at once and the two do not call each other endlessly.
    if (State(kStateNormalizeAfterRowFormat)) NormalizeTable(tablePar);
}

void TDoc::FormatRow(TTableRow& row, int32_t tablePar, const TTableRow& block) {
    // A request of one row. FormatRows works on its own copy of the block, and the missing
    // alignment request is left at the default of TFormatRowsParams.
    TFormatRowsParams request;
    request.Rows.push_back(row.Handle);
    request.NewFormats.push_back(&block);
    request.TablePar = tablePar;
    request.Pos = Caret;
    FormatRows(request);
}

// ---- normalisation ----

int32_t TDoc::NormalizeTable(int32_t i) {
    if (State(kStateNoTableNormalize) || i < 0 || i >= Pars.Count || !IsTablePar(i)) return 0;
    // The first flag makes a nested NormalizeTable return 0 while this one runs, in particular the
    // one that FormatRows may start at the end.
    TStateFlag noNormalize(*this, kStateNoTableNormalize), tableEdit(*this, kStateTableEditRunning);
    int32_t result = 0;
    const int32_t tableFirst = TableFirstPar(i);
    // The grid is taken while the covered rows are still there, and the same edges then serve all
    // remaining rows.
    const std::vector<int32_t> grid = GetTableGrid(i, nullptr, true);

    // Rows whose every cell is covered go, from the last up.
    const std::vector<int32_t> starts = TableRowStarts(tableFirst);
    // Going upwards keeps the starts still to be visited valid, because a deletion shifts only the
    // paragraphs after it.
    for (size_t k = starts.size(); k-- > 0;) {
        const TTableRow* row = TableRowOf(starts[k]);
        // A row without cells would otherwise pass as "all covered", since the loop below would
        // find no cell that speaks against it.
        if (!row || CellCountOf(*row) == 0) continue;
        bool allCovered = true;
        for (int32_t c = 0; c < CellCountOf(*row) && allCovered; ++c) allCovered = IsCovered(row->Cells[c]);
        if (!allCovered) continue;
        const int32_t end = RowEndPar(starts[k]);
        // A row is deleted whole, up to the start of the paragraph after it.
        if (end + 1 >= Pars.Count || StoryOfPar(end + 1) != StoryOfPar(end)) continue;
        vlx::DeleteRange(*this, TDocPos{starts[k], 0}, 0, TDocPos{end + 1, 0});
        // This is the only bit set in the result: it tells the caller that rows were deleted.
        // Changes of row formats alone leave the result at 0.
        result |= 1;
    }
    // The deletions may have removed the whole table, and the paragraph at its old start may now
    // be ordinary text or not exist.
    if (tableFirst >= Pars.Count || !IsTablePar(tableFirst)) return result;

    // The starts are read again because the deletions above have moved the paragraphs.
    const std::vector<int32_t> rowStarts = TableRowStarts(tableFirst);
    std::vector<TTableRow*> rows;
    for (const int32_t p : rowStarts) rows.push_back(TableRowOf(p));
    const TTableRow* firstRow = rows.empty() ? nullptr : rows.front();
    // The rows' new blocks, worked out from the first row down (a row reads
    // the new block of the row above) and stored as one step.
    std::vector<std::unique_ptr<TTableRow>> blocks(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        TTableRow* row = rows[r];
        if (!row) continue;
        blocks[r] = CopyOfRow(*row);
        TTableRow* block = blocks[r].get();
        const int32_t n = CellCountOf(*block);
        block->CellCount = n;
        block->LeftEdge = SnapToEdges(block->LeftEdge, grid);
        // The first row's default margins are given to all rows, so the table ends up with one set
        // of them.
        if (firstRow)
            std::copy(std::begin(firstRow->DefaultMargins), std::end(firstRow->DefaultMargins),
                      std::begin(block->DefaultMargins));
        for (int32_t c = 0; c < n; ++c)
            if (block->Cells[c].RightEdge != kUndefined32)
                block->Cells[c].RightEdge = SnapToEdges(block->Cells[c].RightEdge, grid);
        // The row above is read as its new block, but the row below as it stands, since its block
        // is not worked out yet. Decisions that depend on the row below are therefore corrected at
        // the end of the next round.
        TTableRow* above = r > 0 ? blocks[r - 1].get() : nullptr;
        const TTableRow* below = r + 1 < rows.size() ? rows[r + 1] : nullptr;
        std::vector<int32_t> newStarts;  // edges of covered cells that start merges now
        for (int32_t c = n - 1; c >= 0; --c) {
            TTableCell& cell = block->Cells[c];
            if (cell.MergeFirst) {
                // The merge's bottom border is that of its last covered cell.
                const TTableCell* last = nullptr;
                // The walk goes down through the covered cells that share this right edge and
                // stops at the first row where there is none, so a later merge in the same column
                // is not taken in.
                for (size_t k = r + 1; k < rows.size() && rows[k]; ++k) {
                    const int32_t m = CellAtEdge(*rows[k], cell.RightEdge);
                    if (m < 0 || !IsCovered(rows[k]->Cells[m])) break;
                    last = &rows[k]->Cells[m];
                }
                if (last) cell.Borders[kBorderBottom] = last->Borders[kBorderBottom];
            } else if (cell.Merged) {
                // A covered cell needs a merged cell above it and no text of
                // its own; otherwise it starts a merge itself.
                bool stays = false;
                if (above) {
                    const int32_t m = CellAtEdge(*above, cell.RightEdge);
                    TDocRange range;
                    NthCellRange(rowStarts[r], c, range);
                    // An example of a covered cell that does not stay: under a merged cell it
                    // holds text of its own. It becomes the start of a merge, so that text is not
                    // hidden under the cell above.
                    stays = m >= 0 && above->Cells[m].Merged && IsEmptyCell(range) && !IsRowEndPar(range.Start.Par);
                    if (stays && !SameBorders(cell, above->Cells[m])) CopyCellBorders(above->Cells[m], cell);
                }
                if (!stays) {
                    cell.MergeFirst = 1;
                    // The edge is remembered because the cell above may have lost its last covered
                    // cell by this, which is settled after the row is done.
                    newStarts.push_back(cell.RightEdge);
                }
            }
            // This also tests cells that were made a start just above. Such a cell with no covered
            // cell below it loses both flags and becomes an ordinary cell.
            if (cell.MergeFirst) {
                const int32_t m = below ? CellAtEdge(*below, cell.RightEdge) : -1;
                if (m < 0 || !IsCovered(below->Cells[m])) cell.MergeFirst = cell.Merged = 0;
            }
        }
        // This counts cells with Merged set, so a cell that starts a merge counts as well as a
        // covered one; anyCovered counts covered cells only. A row without cells is not taken as
        // merged.
        bool allMerged = n > 0;
        bool anyCovered = false;
        for (int32_t c = 0; c < n; ++c) {
            allMerged &= block->Cells[c].Merged != 0;
            anyCovered |= IsCovered(block->Cells[c]);
        }
        // Only a row with automatic height (0) is given one; a height already set, positive or
        // negative, is kept.
        if (block->HeightRule == 0 && allMerged) block->HeightRule = kCoveredRowHeight;
        // Header rows run from the table's first row down.
        if (above) {
            // Under a row that is no header this one cannot be a header either. Under a header
            // row, a covered cell makes this row a header too, so that a merge does not cross the
            // border of the header; otherwise the row keeps its own setting.
            if (!above->HeaderRow)
                block->HeaderRow = 0;
            else if (anyCovered)
                block->HeaderRow = 1;
        }
        // A merge whose only covered cell now starts a merge of its own is
        // no merge any more.
        if (above)
            for (const int32_t edge : newStarts) {
                // Take three rows with one merge, where the middle cell has text. The middle cell
                // starts a merge with the third row's cell, and the top cell, left with nothing
                // covered, loses its flags here. If the cell above is itself covered, it stays
                // part of its own merge.
                const int32_t m = CellAtEdge(*above, edge);
                if (m >= 0 && above->Cells[m].MergeFirst) above->Cells[m].MergeFirst = above->Cells[m].Merged = 0;
            }
    }
    TFormatRowsParams request;
    request.TablePar = tableFirst;
    request.Pos = Caret;
    for (size_t r = 0; r < rows.size(); ++r) {
        // Rows that come out the same are left out, so normalising a table that is already in
        // order stores no step.
        if (!blocks[r] || SameBlock(*blocks[r], *rows[r])) continue;
        request.Rows.push_back(rows[r]->Handle);
        request.NewFormats.push_back(blocks[r].get());
    }
    if (!request.Rows.empty()) FormatRows(request);
    return result;
}

// ---- aligning rows to the row above ----

void TDoc::AlignRowsToRowAbove(int32_t i) {
    // The paragraph must be the first of a row that has another row of the same table before it; i
    // - 1 then lies in that row.
    if (i <= 0 || i >= Pars.Count || !IsTablePar(i) || RowFirstPar(i) != i || !SameTable(i - 1, i)) return;
    const TTableRow* above = TableRowOf(i - 1);
    if (!above || CellCountOf(*above) == 0) return;
    std::vector<TTableRow*> rows;
    const int32_t last = TableLastPar(i);
    for (int32_t p = i; p <= last && IsTablePar(p);) {
        TTableRow* row = TableRowOf(p);
        if (!row) return;
        rows.push_back(row);
        const int32_t end = RowEndPar(p);
        // A row end before the row's start would stop the walk from moving forward, so the loop
        // ends here.
        if (end < p) break;
        p = end + 1;
    }
    if (rows.empty()) return;
    const TTableRow& model = *rows.front();
    const int32_t n = CellCountOf(model);
    if (n == 0) return;
    // All rows from here to the end of the table must share one geometry. A single row that
    // differs leaves the whole table unchanged, as one set of new edges is used for them all.
    for (const TTableRow* row : rows) {
        if (CellCountOf(*row) != n || row->LeftEdge != model.LeftEdge) return;
        for (int32_t c = 0; c < n; ++c)
            if (row->Cells[c].RightEdge != model.Cells[c].RightEdge) return;
    }
    const int32_t aboveCells = CellCountOf(*above);
    const int64_t a = RowWidth(*above);
    const int64_t b = RowWidth(model);
    // With equal cell counts any width is accepted, as the edges are simply copied. Otherwise the
    // widths must differ by less than a tenth of the upper row's: for 9000 above, 8101 to 9899
    // will do. The test of b also keeps the scaling below from dividing by zero.
    if (aboveCells != n && (b <= 0 || std::llabs(a - b) >= ScaleRounded(a, 10, 100))) return;

    std::vector<std::unique_ptr<TTableRow>> blocks;
    TFormatRowsParams request;
    request.TablePar = i;
    request.Pos = Caret;
    const int32_t oldLast = model.Cells[n - 1].RightEdge;
    const int32_t newLast = above->Cells[aboveCells - 1].RightEdge;
    for (TTableRow* row : rows) {
        auto block = CopyOfRow(*row);
        block->LeftEdge = above->LeftEdge;
        if (aboveCells == n) {
            for (int32_t c = 0; c < n; ++c) block->Cells[c].RightEdge = above->Cells[c].RightEdge;
        } else {
            // The last edge is set exactly and the others are scaled by their distance from it.
            // With a = 9000, b = 9600, both rows starting at 0, an old edge at 6400 lies 3200 from
            // the end; that becomes 3000, and the new edge is 6000.
            block->Cells[n - 1].RightEdge = newLast;
            for (int32_t c = 0; c < n - 1; ++c)
                block->Cells[c].RightEdge = newLast - ScaleRounded(int64_t(oldLast) - model.Cells[c].RightEdge, a, b);
        }
        request.Rows.push_back(row->Handle);
        request.NewFormats.push_back(block.get());
        blocks.push_back(std::move(block));
    }
    FormatRows(request);
}

// ---- distributing rows and columns ----

std::vector<TDoc::TRowHeights> TDoc::MeasureRowHeights(const std::vector<TTableRow*>& rows) {
    // The result has one entry per row in the order of the list. A row that was not found in the
    // layout keeps Parts at its initial value, which callers must test before dividing.
    std::vector<TRowHeights> heights(rows.size());
    if (rows.empty()) return heights;
    TDocRange table;
    const int32_t anyPar = rows.front()->Range.Start.Par;
    if (anyPar < 0 || anyPar >= Pars.Count || !IsTablePar(anyPar)) return heights;
    GetTableRange(anyPar, table);
    // The boxes measured below exist only for pages that are laid out, so the layout is brought up
    // to the paragraph after the table, or to the document's last one.
    PaginateToPar(std::min(table.End.Par + 1, Pars.Count - 1));

    auto indexOf = [&](const TTableRow* row) {
        const auto at = std::find(rows.begin(), rows.end(), row);
        return at == rows.end() ? -1 : int32_t(at - rows.begin());
    };
    std::vector<uint8_t> headerSeen(rows.size(), 0);
    // One laid-out part of the table: per row of the list, its largest cell
    // box and its largest cell content.
    auto measurePart = [&](TBox& part) {
        // A height of -1 marks a row with no cell in this part, which is different from a row
        // whose cells have height 0.
        std::vector<int32_t> height(rows.size(), -1), content(rows.size(), 0);
        std::vector<TBox*> stack{&part};
        while (!stack.empty()) {
            TBox* box = stack.back();
            stack.pop_back();
            for (int32_t k = 0; k < box->ChildCount(); ++k) stack.push_back(box->Child(k));
            if (box->Kind != kKindCellBox) continue;
            const auto& cell = static_cast<const TCellBox&>(*box);
            // A covered cell belongs to a merge that spans rows and a row-end box holds no cell
            // text, so neither tells the height of its row.
            if ((cell.Flags & (kBoxCoveredCell | kBoxRowEnd)) || !cell.Row) continue;
            const int32_t r = indexOf(cell.Row);
            // The mark is set only after a part is finished, so all cells of a header row are
            // still measured where it first appears.
            if (r < 0 || (cell.Row->HeaderRow && headerSeen[size_t(r)] > 1)) continue;
            height[size_t(r)] = std::max(height[size_t(r)], cell.Height());
            content[size_t(r)] = std::max(content[size_t(r)], cell.ContentHeight);
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            if (height[r] < 0) continue;
            // A header row counts where it first appears, not where it is
            // repeated.
            if (rows[r]->HeaderRow) headerSeen[r] = 2;
            // The heights of the parts are added up, not averaged: a row split over two pages as
            // 300 and 500 gives Height 800 and Parts 2, and DistributeRowsEvenly makes 400 of it.
            heights[r].Height += height[r];
            heights[r].Content += content[r];
            ++heights[r].Parts;
        }
    };
    for (int32_t pg = 0; pg < PageCount(); ++pg) {
        std::vector<TBox*> stack{PageAt(pg)};
        while (!stack.empty()) {
            TBox* box = stack.back();
            stack.pop_back();
            if (box->Kind == kKindTableBox) {
                // All parts of a split table carry the table's first paragraph as their index. The
                // search does not go below a table box; measurePart walks down the matching ones
                // itself.
                if (box->Index == table.Start.Par) measurePart(*box);
                continue;
            }
            // Children are pushed last to first so that they are popped in their own order. Header
            // rows depend on this, as the first part met is the one that counts.
            for (int32_t k = box->ChildCount(); k-- > 0;) stack.push_back(box->Child(k));
        }
    }
    return heights;
}

namespace {

// The rows "Distribute rows evenly" works on: the distinct rows of the
// selection cut at rows (of the selection itself when the cut is empty),
// or every row of the caret's table.
std::vector<TTableRow*> RowsToDistribute(const TDoc& doc) {
    if (!doc.HasSelection()) {
        std::vector<TTableRow*> rows;
        for (const int32_t p : doc.TableRowStarts(doc.Caret.Par)) {
            TTableRow* row = doc.TableRowOf(p);
            if (!row) continue;
            // The stored range is brought up to date here because MeasureRowHeights and
            // DistributeRowsEvenly find the table through the first row's Range.
            doc.GetRowRange(p, row->Range);
            rows.push_back(row);
        }
        return rows;
    }
    return doc.SelectedRows();
}

}  // namespace

std::u16string TDoc::DistributeRowsBlocker() const {
    const TDocPos at = SelStartPos();
    // The result is the reason why the rows cannot be distributed, or an empty text when they can.
    if (!IsTablePar(at.Par)) return u"the selection is not in a table";
    if (!HasSelection()) {
        if (TableRowStarts(at.Par).size() < 2) return u"the table contains a single row";
        return {};
    }
    TPooledFragment cut(SplitRangesAtRows(*Selection));
    std::vector<TDocRange> ranges;
    if (IsEmptyFragment(cut.get())) {
        // Only row-end marks are selected: their rows must follow each other.
        for (const TDocRange& r : Selection->Ranges()) {
            if (!IsTablePar(r.Start.Par)) return u"nonadjacent rows selected";
            TDocRange row;
            GetRowRange(r.Start.Par, row);
            ranges.push_back(row);
        }
    } else {
        for (TDocRange r : cut->Ranges()) {
            if (!IsTablePar(r.Start.Par) || !IsTablePar(r.End.Par)) return u"nonadjacent rows selected";
            // The covered cells that follow the range in its row count as
            // selected.
            const int32_t rowEnd = RowEndPar(r.End.Par);
            // Suppose a row has cells in paragraphs 10 to 12 and its end mark in 13, and 11 and 12
            // are covered. A range ending at the end of 10 is moved to the end of 12 and then
            // passes as a whole row. The loop stops before the end mark.
            while (r.End.Offset == Par(r.End.Par)->Length && r.End.Par + 1 < rowEnd &&
                   IsVMergeContinuation(r.End.Par + 1))
                MakeDocPos(r.End.Par + 1, Par(r.End.Par + 1)->Length, r.End);
            const int32_t first = RowFirstPar(r.Start.Par);
            // After that the range must cover its row or rows from the first cell's start to the
            // last cell's end; a partly selected row is refused.
            if (r.Start.Par != first || r.Start.Offset != 0 || r.End.Par != rowEnd - 1 ||
                r.End.Offset != Par(rowEnd - 1)->Length)
                return u"nonadjacent rows selected";
            TDocRange row;
            GetRowRange(first, row);
            ranges.push_back(row);
        }
    }
    // Each row must begin right after the end of the one before it, so a gap of even one row is
    // refused.
    for (size_t k = 1; k < ranges.size(); ++k)
        if (ranges[k].Start.Par != ranges[k - 1].End.Par + 1) return u"nonadjacent rows selected";
    if (ranges.size() < 2) return u"only one row selected";
    return {};
}

std::u16string TDoc::DistributeColumnsBlocker() const {
    const TDocPos at = SelStartPos();
    if (!IsTablePar(at.Par)) return u"the selection is not in a table";
    if (HasSelection()) {
        // With a selection, the merge checks below are not made; it is enough that the selection
        // forms a block of cells.
        TPooledFragment block(SelectedCellBlock());
        if (IsEmptyFragment(block.get())) return u"selected table columns cannot be distributed evenly";
        return {};
    }
    const std::vector<TTableRow*> rows = RowsOf(*this, at.Par);
    bool severalCells = false;
    for (const TTableRow* row : rows) severalCells |= CellCountOf(*row) > 1;
    if (!severalCells) return u"all the table rows have a single cell";
    for (size_t r = 0; r < rows.size(); ++r) {
        const TTableRow& head = *rows[r];
        for (int32_t c = 0; c < CellCountOf(head); ++c) {
            if (!head.Cells[c].MergeFirst) continue;
            // Each merge is followed downwards from its first cell, and only rows it reaches are
            // compared with the row it starts in. Evenly spread edges would otherwise no longer
            // meet between these rows, and the merge would fall apart. Rows outside merges may
            // differ.
            for (size_t k = r + 1; k < rows.size(); ++k) {
                const TTableRow& row = *rows[k];
                const int32_t m = CellAtEdge(row, head.Cells[c].RightEdge);
                if (m < 0 || !IsCovered(row.Cells[m])) break;
                if (CellCountOf(row) != CellCountOf(head))
                    return u"the table contains vertically merged cells, and the table rows have different number "
                           u"of cells";
                bool same = AlmostEqual(row.LeftEdge, head.LeftEdge);
                for (int32_t e = 0; e < CellCountOf(head) && same; ++e)
                    same = AlmostEqual(row.Cells[e].RightEdge, head.Cells[e].RightEdge);
                if (!same)
                    return u"the table contains vertically merged cells, and cell edges aren't identical in all rows";
            }
        }
    }
    return {};
}

void TDoc::DistributeRowsEvenly() {
    const std::vector<TTableRow*> rows = RowsToDistribute(*this);
    if (rows.empty()) return;
    const std::vector<TRowHeights> measured = MeasureRowHeights(rows);
    double sum = 0;
    int32_t tallestContent = 0;
    for (const TRowHeights& m : measured) {
        if (m.Parts <= 0) continue;
        // A split row counts with the mean height of its parts. Rows without a measured part add
        // nothing, yet they still count in the division by the number of rows below.
        sum += double(m.Height) / m.Parts;
        tallestContent = std::max(tallestContent, int32_t(RoundHalfUp(double(m.Content) / m.Parts)));
    }
    // The mean is raised to the tallest content so that no row becomes too low for its text:
    // heights of 300, 400 and 800 give 500, but a content of 620 in one of them makes it 620 for
    // all.
    const auto common =
            int32_t(std::clamp<int64_t>(std::max<int64_t>(Round(sum / double(rows.size())), tallestContent), 0, 31680));

    std::vector<std::unique_ptr<TTableRow>> blocks;
    TFormatRowsParams request;
    request.TablePar = rows.front()->Range.Start.Par;
    request.Pos = Caret;
    for (TTableRow* row : rows) {
        auto block = CopyOfRow(*row);
        // "Exactly" stays exactly; automatic becomes "at least".
        block->HeightRule = row->HeightRule < 0 ? -common : common;
        request.Rows.push_back(row->Handle);
        request.NewFormats.push_back(block.get());
        blocks.push_back(std::move(block));
    }
    FormatRows(request);
}

int32_t TDoc::DistributeColumnsEvenly() {
    // Per row: its first paragraph and the span of cells to spread.
    struct TSpan {
        int32_t RowFirst;
        int32_t First;
        int32_t Last;
    };
    std::vector<TSpan> spans;
    const int32_t tablePar = SelStartPos().Par;
    if (!IsTablePar(tablePar)) return 0;
    if (HasSelection()) {
        TPooledFragment block(SelectedCellBlock());
        if (IsEmptyFragment(block.get())) return 0;
        // Both indexes are counted within one row, which is found from the end of the range; the
        // last index is included in the span.
        for (const TDocRange& r : block->Ranges())
            spans.push_back({RowFirstPar(r.End.Par), CellIndexOfPar(r.Start.Par), CellIndexOfPar(r.End.Par)});
    } else {
        for (const int32_t p : TableRowStarts(tablePar))
            if (const TTableRow* row = TableRowOf(p)) spans.push_back({p, 0, CellCountOf(*row) - 1});
    }
    const int32_t tableFirst = TableFirstPar(tablePar);
    std::vector<std::unique_ptr<TTableRow>> blocks;
    TFormatRowsParams request;
    request.TablePar = tableFirst;
    request.Pos = Caret;
    for (const TSpan& span : spans) {
        TTableRow* row = TableRowOf(span.RowFirst);
        // A span of one cell has no inner edge to move, and a span that does not fit the row's
        // cells is passed over. The other rows are still done.
        if (!row || span.First < 0 || span.Last >= CellCountOf(*row) || span.Last <= span.First) continue;
        auto block = CopyOfRow(*row);
        const int32_t a = LeftEdgeOfCell(*row, span.First);
        const int32_t b = row->Cells[span.Last].RightEdge;
        const int32_t n = span.Last - span.First + 1;
        // Only inner edges move; the outer edges of the span stay. Each is worked out from the
        // left edge and not from its neighbour, so rounding does not add up: from 0 to 1000 with
        // three cells they lie at 333 and 667.
        for (int32_t k = 1; k < n; ++k)
            block->Cells[span.First + k - 1].RightEdge = a + ScaleRounded(int64_t(b) - a, k, n);
        request.Rows.push_back(row->Handle);
        request.NewFormats.push_back(block.get());
        blocks.push_back(std::move(block));
    }
    if (!request.Rows.empty()) FormatRows(request);
    // The table is normalised even when no row was changed, and the caller gets that result, which
    // tells whether rows were deleted.
    return NormalizeTable(tableFirst);
}

}  // namespace vlx
