// The table commands that compute new row geometry from the table itself:
// distributing heights and widths evenly, aligning pasted rows.

#include "editing/table_editing.h"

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

// n * k / d rounded half away from zero (d > 0).
int32_t ScaleRounded(int64_t n, int64_t k, int64_t d) {
    // The product is formed in 64 bits, so edge distances cannot overflow it. Integer division
    // cuts toward zero, so negative products are mirrored: 7 * 1 / 2 gives 4 and -7 * 1 / 2 gives
    // -4.
    const int64_t p = n * k;
    const int64_t q = p >= 0 ? (p + d / 2) / d : -((-p + d / 2) / d);
    return int32_t(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

// Cells store only their right edge, so a cell begins where its left neighbour ends. Moving one
// right edge therefore resizes two cells.
int32_t LeftEdgeOfCell(const TTableRow& row, int32_t c) { return c == 0 ? row.LeftEdge : row.Cells[c - 1].RightEdge; }

// The distance from the row's left edge to its last cell's right edge, 0 for a row without cells.
// It can be negative when the edges are out of order, so callers that divide by it check first.
int32_t RowWidth(const TTableRow& row) {
    const int32_t n = CellCountOf(row);
    return n ? int32_t(std::clamp<int64_t>(int64_t(row.Cells[n - 1].RightEdge) - row.LeftEdge, INT32_MIN, INT32_MAX))
             : 0;
}

}  // namespace

// ---- aligning rows to the row above ----

void AlignRowsToRowAbove(TDoc& doc, int32_t i) {
    // Paragraph i must open a row that has another row of the same table directly above it;
    // otherwise nothing changes. The index tests come first because the later calls read
    // paragraphs i and i - 1.
    if (i <= 0 || i >= doc.Pars.Count || !IsTablePar(doc, i) || RowFirstPar(doc, i) != i || !SameTable(doc, i - 1, i))
        return;
    const TTableRow* above = TableRowOf(doc, i - 1);
    if (!above || CellCountOf(*above) == 0) return;
    std::vector<TTableRow*> rows;
    const int32_t last = TableLastPar(doc, i);
    // Collects the rows from i to the table's end, jumping from one row end to the next row's
    // first paragraph. A row without a record abandons the whole command, and a row end lying
    // before p stops the loop, which could otherwise go round forever.
    for (int32_t p = i; p <= last && IsTablePar(doc, p);) {
        TTableRow* row = TableRowOf(doc, p);
        if (!row) return;
        rows.push_back(row);
        const int32_t end = RowEndPar(doc, p);
        if (end < p) break;
        p = end + 1;
    }
    if (rows.empty()) return;
    const TTableRow& model = *rows.front();
    const int32_t n = CellCountOf(model);
    if (n == 0) return;
    // The rows move as one block, so each must have exactly the edges of the first. One differing
    // edge leaves them all as they are.
    for (const TTableRow* row : rows) {
        if (CellCountOf(*row) != n || row->LeftEdge != model.LeftEdge) return;
        for (int32_t c = 0; c < n; ++c)
            if (row->Cells[c].RightEdge != model.Cells[c].RightEdge) return;
    }
    const int32_t aboveCells = CellCountOf(*above);
    const int64_t a = RowWidth(*above);
    const int64_t b = RowWidth(model);
    // With equal cell counts the widths do not matter, as the edges are simply copied. Otherwise
    // the widths must differ by less than a tenth of the upper row's: for 10000, a difference of
    // 999 passes and 1000 does not. A width b of 0 or less is refused because b is the divisor
    // below.
    if (aboveCells != n && (b <= 0 || std::llabs(a - b) >= ScaleRounded(a, 10, 100))) return;

    // These copies own the new formats while the request holds only plain pointers to them, so
    // they must live until FormatRows returns.
    std::vector<std::unique_ptr<TTableRow>> blocks;
    TFormatRowsParams request;
    request.TablePar = i;
    request.Pos = doc.Caret;
    const int32_t oldLast = model.Cells[n - 1].RightEdge;
    const int32_t newLast = above->Cells[aboveCells - 1].RightEdge;
    for (TTableRow* row : rows) {
        auto block = CopyOfRow(*row);
        block->LeftEdge = above->LeftEdge;
        if (aboveCells == n) {
            for (int32_t c = 0; c < n; ++c) block->Cells[c].RightEdge = above->Cells[c].RightEdge;
        } else {
            block->Cells[n - 1].RightEdge = newLast;
            // Inner edges keep their proportional distance from the right edge. With a row above
            // from 0 to 9600 and rows from 0 to 9000 with an edge at 3000, the distance 6000
            // becomes 6400 and the edge lands at 3200. The old edges come from the model, which
            // stays unchanged while the copies are filled.
            for (int32_t c = 0; c < n - 1; ++c)
                block->Cells[c].RightEdge = newLast - ScaleRounded(int64_t(oldLast) - model.Cells[c].RightEdge, a, b);
        }
        request.Rows.push_back(row->Handle);
        request.NewFormats.push_back(block.get());
        blocks.push_back(std::move(block));
    }
    doc.FormatRows(request);
}

// ---- distributing rows and columns ----

std::vector<TRowHeights> MeasureRowHeights(TDoc& doc, const std::vector<TTableRow*>& rows) {
    // One entry per given row, in the same order. A row that is found in no laid-out part keeps
    // its initial entry, which the caller recognises by its part count.
    std::vector<TRowHeights> heights(rows.size());
    if (rows.empty()) return heights;
    TDocRange table;
    // The table is found through the first row's stored range, so that range must be current when
    // this is called.
    const int32_t anyPar = rows.front()->Range.Start.Par;
    if (anyPar < 0 || anyPar >= doc.Pars.Count || !IsTablePar(doc, anyPar)) return heights;
    GetTableRange(doc, anyPar, table);
    // The boxes read below exist only once layout has come this far, so pages are laid out through
    // the paragraph after the table, or the document's last one.
    doc.PaginateToPar(std::min(table.End.Par + 1, doc.Pars.Count - 1));

    auto indexOf = [&](const TTableRow* row) {
        const auto at = std::find(rows.begin(), rows.end(), row);
        return at == rows.end() ? -1 : int32_t(at - rows.begin());
    };
    std::vector<uint8_t> headerSeen(rows.size(), 0);
    // One laid-out part of the table: per row of the list, its largest cell
    // box and its largest cell content.
    auto measurePart = [&](TBox& part) {
        // A height of -1 means the row has no cell box in this part, which keeps it apart from a
        // box of height 0.
        std::vector<int32_t> height(rows.size(), -1), content(rows.size(), 0);
        std::vector<TBox*> stack{&part};
        while (!stack.empty()) {
            TBox* box = stack.back();
            stack.pop_back();
            for (int32_t k = 0; k < box->ChildCount(); ++k) stack.push_back(box->Child(k));
            if (box->Kind != kKindCellBox) continue;
            const auto& cell = static_cast<const TCellBox&>(*box);
            if ((cell.Flags & (kBoxCoveredCell | kBoxRowEnd)) || !cell.Row) continue;
            const int32_t r = indexOf(cell.Row);
            // Skips rows outside the list and header rows already counted in an earlier part. The
            // mark is set only after the whole part has been walked, so all cells of a header's
            // first appearance are still compared.
            if (r < 0 || (cell.Row->HeaderRow && headerSeen[size_t(r)] > 1)) continue;
            height[size_t(r)] = std::max(height[size_t(r)], cell.Height());
            content[size_t(r)] = std::max(content[size_t(r)], cell.ContentHeight);
        }
        for (size_t r = 0; r < rows.size(); ++r) {
            if (height[r] < 0) continue;
            // A header row counts where it first appears, not where it is
            // repeated.
            if (rows[r]->HeaderRow) headerSeen[r] = 2;
            // A row broken across pages adds up over its parts: pieces of 600 and 400 give height
            // 1000 with 2 parts, which DistributeRowsEvenly turns into 500.
            heights[r].Height += height[r];
            heights[r].Content += content[r];
            ++heights[r].Parts;
        }
    };
    for (int32_t pg = 0; pg < doc.PageCount(); ++pg) {
        std::vector<TBox*> stack{doc.PageAt(pg)};
        while (!stack.empty()) {
            TBox* box = stack.back();
            stack.pop_back();
            if (box->Kind == kKindTableBox) {
                // A table box is recognised by the table's first paragraph. The walk does not go
                // below other table boxes.
                if (box->Index == table.Start.Par) measurePart(*box);
                continue;
            }
            // Pushed in reverse so that the first child is taken first; the header rule relies on
            // meeting the parts in order.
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
        for (const int32_t p : TableRowStarts(doc, doc.Caret.Par)) {
            TTableRow* row = TableRowOf(doc, p);
            if (!row) continue;
            // Refreshes the stored range, because MeasureRowHeights and DistributeRowsEvenly find
            // the table through it.
            GetRowRange(doc, p, row->Range);
            rows.push_back(row);
        }
        return rows;
    }
    return SelectedRows(doc);
}

}  // namespace

// Returns the reason the command cannot run, or an empty text when it can. Without a selection the
// whole table counts and needs two rows; with one, the selected rows must be complete, adjacent
// and at least two.
std::u16string DistributeRowsBlocker(const TDoc& doc) {
    const TDocPos at = doc.SelStartPos();
    if (!IsTablePar(doc, at.Par)) return u"the selection is not in a table";
    if (!doc.HasSelection()) {
        if (TableRowStarts(doc, at.Par).size() < 2) return u"the table contains a single row";
        return {};
    }
    TPooledFragment cut(SplitRangesAtRows(doc, *doc.Selection));
    std::vector<TDocRange> ranges;
    if (IsEmptyFragment(cut.get())) {
        // Only row-end marks are selected: their rows must follow each other.
        for (const TDocRange& r : doc.Selection->Ranges()) {
            if (!IsTablePar(doc, r.Start.Par)) return u"nonadjacent rows selected";
            TDocRange row;
            GetRowRange(doc, r.Start.Par, row);
            ranges.push_back(row);
        }
    } else {
        for (TDocRange r : cut->Ranges()) {
            if (!IsTablePar(doc, r.Start.Par) || !IsTablePar(doc, r.End.Par)) return u"nonadjacent rows selected";
            // The covered cells that follow the range in its row count as
            // selected.
            const int32_t rowEnd = RowEndPar(doc, r.End.Par);
            // Moves the end of this local copy over covered cells, stopping before the row end. If
            // a row has paragraphs 10 to 12 and its end at 13, with 12 covered, a range ending
            // with 11 is extended to 12 and passes the whole-row test below.
            while (r.End.Offset == doc.Par(r.End.Par)->Length && r.End.Par + 1 < rowEnd &&
                   IsVMergeContinuation(doc, r.End.Par + 1))
                MakeDocPos(r.End.Par + 1, doc.Par(r.End.Par + 1)->Length, r.End);
            const int32_t first = RowFirstPar(doc, r.Start.Par);
            if (r.Start.Par != first || r.Start.Offset != 0 || r.End.Par != rowEnd - 1 ||
                r.End.Offset != doc.Par(rowEnd - 1)->Length)
                return u"nonadjacent rows selected";
            TDocRange row;
            GetRowRange(doc, first, row);
            ranges.push_back(row);
        }
    }
    // Each row must start right after the previous one's end, so the ranges must also come in
    // ascending order. Two ranges in the same row fail here too.
    for (size_t k = 1; k < ranges.size(); ++k)
        if (ranges[k].Start.Par != ranges[k - 1].End.Par + 1) return u"nonadjacent rows selected";
    if (ranges.size() < 2) return u"only one row selected";
    return {};
}

// Returns the reason the columns cannot be distributed, or an empty text. A selection needs only a
// block of cells; without one every row is spread over its full width, so vertical merges in the
// whole table are examined.
std::u16string DistributeColumnsBlocker(const TDoc& doc) {
    const TDocPos at = doc.SelStartPos();
    if (!IsTablePar(doc, at.Par)) return u"the selection is not in a table";
    if (doc.HasSelection()) {
        TPooledFragment block(SelectedCellBlock(doc));
        if (IsEmptyFragment(block.get())) return u"selected table columns cannot be distributed evenly";
        return {};
    }
    const std::vector<TTableRow*> rows = RowsOfTable(doc, at.Par);
    bool severalCells = false;
    for (const TTableRow* row : rows) severalCells |= CellCountOf(*row) > 1;
    if (!severalCells) return u"all the table rows have a single cell";
    for (size_t r = 0; r < rows.size(); ++r) {
        const TTableRow& head = *rows[r];
        for (int32_t c = 0; c < CellCountOf(head); ++c) {
            // Follows each merge start downward through the covered cells at the same right edge.
            // Every row it reaches needs the same cell count and nearly the same edges as the
            // starting row, since each row is spread on its own and the merged cells would
            // otherwise get different edges.
            if (!head.Cells[c].MergeFirst) continue;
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

void DistributeRowsEvenly(TDoc& doc) {
    const std::vector<TTableRow*> rows = RowsToDistribute(doc);
    if (rows.empty()) return;
    const std::vector<TRowHeights> measured = MeasureRowHeights(doc, rows);
    double sum = 0;
    int32_t tallestContent = 0;
    for (const TRowHeights& m : measured) {
        if (m.Parts <= 0) continue;
        // A row counts with its average height per part, and the tallest content sets a lower
        // limit. Rows of 300, 500 and 700 average 500, but content of 620 in one of them makes the
        // common height 620.
        sum += double(m.Height) / m.Parts;
        tallestContent = std::max(tallestContent, int32_t(RoundHalfUp(double(m.Content) / m.Parts)));
    }
    // The result must not be negative, because the sign of HeightRule carries the kind of rule
    // when it is assigned below.
    const auto common =
            int32_t(std::clamp<int64_t>(std::max<int64_t>(Round(sum / double(rows.size())), tallestContent), 0, 31680));

    std::vector<std::unique_ptr<TTableRow>> blocks;
    TFormatRowsParams request;
    request.TablePar = rows.front()->Range.Start.Par;
    request.Pos = doc.Caret;
    for (TTableRow* row : rows) {
        auto block = CopyOfRow(*row);
        // "Exactly" stays exactly; automatic becomes "at least".
        block->HeightRule = row->HeightRule < 0 ? -common : common;
        request.Rows.push_back(row->Handle);
        request.NewFormats.push_back(block.get());
        blocks.push_back(std::move(block));
    }
    doc.FormatRows(request);
}

// Spreads the selected cells of each row, or all cells of every row, evenly between their outer
// edges. Returns what NormalizeTable returns, or 0 when there is no table or no cell block.
int32_t DistributeColumnsEvenly(TDoc& doc) {
    // Per row: its first paragraph and the span of cells to spread.
    struct TSpan {
        int32_t RowFirst;
        int32_t First;
        int32_t Last;
    };
    std::vector<TSpan> spans;
    const int32_t tablePar = doc.SelStartPos().Par;
    if (!IsTablePar(doc, tablePar)) return 0;
    if (doc.HasSelection()) {
        TPooledFragment block(SelectedCellBlock(doc));
        if (IsEmptyFragment(block.get())) return 0;
        for (const TDocRange& r : block->Ranges())
            spans.push_back(
                    {RowFirstPar(doc, r.End.Par), CellIndexOfPar(doc, r.Start.Par), CellIndexOfPar(doc, r.End.Par)});
    } else {
        for (const int32_t p : TableRowStarts(doc, tablePar))
            if (const TTableRow* row = TableRowOf(doc, p)) spans.push_back({p, 0, CellCountOf(*row) - 1});
    }
    const int32_t tableFirst = TableFirstPar(doc, tablePar);
    std::vector<std::unique_ptr<TTableRow>> blocks;
    TFormatRowsParams request;
    request.TablePar = tableFirst;
    request.Pos = doc.Caret;
    for (const TSpan& span : spans) {
        TTableRow* row = TableRowOf(doc, span.RowFirst);
        // Spans with invalid indexes or a single cell are passed over, so n below is at least 2.
        if (!row || span.First < 0 || span.Last >= CellCountOf(*row) || span.Last <= span.First) continue;
        auto block = CopyOfRow(*row);
        const int32_t a = LeftEdgeOfCell(*row, span.First);
        const int32_t b = row->Cells[span.Last].RightEdge;
        const int32_t n = span.Last - span.First + 1;
        // Only the inner edges move; the span's outer edges, and so the cells beside it, stay put.
        // From 1000 to 5000 with three cells the edges become 2333 and 3667. Each is computed from
        // a, so rounding does not add up.
        for (int32_t k = 1; k < n; ++k)
            block->Cells[span.First + k - 1].RightEdge = a + ScaleRounded(int64_t(b) - a, k, n);
        request.Rows.push_back(row->Handle);
        request.NewFormats.push_back(block.get());
        blocks.push_back(std::move(block));
    }
    if (!request.Rows.empty()) doc.FormatRows(request);
    return doc.NormalizeTable(tableFirst);
}

}  // namespace vlx
