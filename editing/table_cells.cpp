// Changing the cell structure of a table: merging a block of cells into one,
// splitting cells into columns and rows, deleting cells, rows or the whole
// table, and splitting a table in two before a row.
//
// The paragraphs and the row records change in separate steps: a cell's
// paragraphs are regrouped by turning end marks between paragraph marks and
// end-of-cell marks and by moving whole paragraphs, and the records are
// stored through FormatRow/FormatRows. Every command ends with the table's
// normalisation.

#include "editing/table_cells.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/box.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/table_geometry.h"
#include "document/text_support.h"
#include "document/undo_steps.h"
#include "editing/paragraph_commands.h"
#include "foundation/list.h"
#include "foundation/message_boxes.h"
#include "foundation/numeric.h"
#include "graphics/format_attributes.h"
#include "graphics/format_records.h"

namespace vlx {

namespace {

constexpr char kLimitMessage[] = "This operation would exceed the maximum number of columns in a table row.";

// A cell stores only its right edge. Its left edge is the neighbour's right one, or the row's for
// cell 0, which is why changing one RightEdge also moves the next cell's start.
int32_t LeftEdgeOfCell(const TTableRow& row, int32_t c) { return c == 0 ? row.LeftEdge : row.Cells[c - 1].RightEdge; }

// The first paragraph of the row after the row holding paragraph p, or -1
// at the table's end.
int32_t NextRowStart(const TDoc& doc, int32_t p) {
    const int32_t next = RowEndPar(doc, p) + 1;
    return next < doc.Pars.Count && SameTable(doc, p, next) ? next : -1;
}

// The mark that ends a paragraph is its last character, so Length - 1 is its offset and the
// paragraph's text lies before it.
int32_t EndMarkPos(const TDoc& doc, int32_t par) { return doc.Par(par)->Length - 1; }

bool EndsCell(const TDoc& doc, int32_t par) { return doc.Par(par)->LastChar() == kPlainCellEnd; }

// An empty cell paragraph for a content stream: the character format, the
// end-of-cell mark and a break with the paragraph format.
void AppendEmptyCell(TMemory& stream, const TCharFormat& chars, TParFormat par) {
    // The format comes by value so that table membership can be forced on: the source paragraph
    // may not have it, and a cell paragraph without it would fall out of the table.
    par.InTable = 1;
    AppendCharFormatCodes(stream, chars, &DefaultCharFormat());
    AppendCodeEscape(stream, kEscCellEnd, 0);
    AppendParBreakRecord(stream, par);
}

// Removes the paragraphs first..last, a whole cell, from its row; the
// row's other cells keep their paragraphs. The row record is the caller's.
void DeleteCellPars(TDoc& doc, int32_t first, int32_t last) {
    // In SetMarkKind kind 2 makes an ordinary paragraph mark and 4 an end-of-cell mark. Turning
    // the cell's last mark into a paragraph mark first merges it with the next cell, so the
    // deletion does not have to cross a cell boundary.
    if (!IsRowEndPar(doc, last + 1)) {
        // The cell's paragraphs join the next cell, whose first paragraph
        // keeps its format, and go with the joining mark.
        SetMarkKind(doc, last, EndMarkPos(doc, last), 2);
        vlx::DeleteRange(doc, TDocPos{first, 0}, kDeleteKeepLastFormat, TDocPos{last + 1, 0});
    } else if (first > RowFirstPar(doc, first)) {
        // The row's last cell: the previous cell's last paragraph takes the
        // cell's end mark.
        SetMarkKind(doc, first - 1, EndMarkPos(doc, first - 1), 2);
        // Deletes from the previous cell's last mark up to, but not including, the doomed cell's
        // end mark, which then closes the previous cell. If the cell is the only one of its row,
        // neither branch applies and its paragraphs stay.
        vlx::DeleteRange(doc, TDocPos{first - 1, EndMarkPos(doc, first - 1)}, 0, TDocPos{last, EndMarkPos(doc, last)});
    }
}

// The empty cell paragraph e and the cell first..last below it (e < first)
// change places; the empty paragraph's new index.
int32_t SwapEmptyCellDown(TDoc& doc, int32_t e, int32_t first, int32_t last) {
    // With the empty cell at 4 and the other at 7 to 8, the first move puts the text at 4 to 5 and
    // the empty cell at 6; the second moves paragraph 6 in front of 9, so it ends at 8, which is
    // last. What lay between keeps its order.
    const int32_t count = last - first + 1;
    MoveParagraphsTo(doc, first, last, e);
    MoveParagraphsTo(doc, e + count, e + count, last + 1);
    return last;
}

// Moves the paragraphs first..last out of their cell into the cell whose
// first paragraph is target (after them in the document): they go in front
// of its paragraphs, and an empty cell's placeholder paragraph goes. The
// giving cell keeps at least the paragraph before first.
void MoveParsIntoCell(TDoc& doc, int32_t first, int32_t last, int32_t target) {
    TDocRange cell;
    GetCellRange(doc, target, cell);
    // Asked before the move, because afterwards the target cell holds the moved paragraphs and no
    // longer looks empty.
    const bool emptyTarget = IsEmptyCell(doc, cell);
    // When the cell's last paragraph leaves, the end-of-cell mark must stay behind. The paragraph
    // before first takes it over, and the leaving one becomes an ordinary paragraph inside the
    // target cell.
    if (EndsCell(doc, last)) {
        SetMarkKind(doc, first - 1, EndMarkPos(doc, first - 1), 4);
        SetMarkKind(doc, last, EndMarkPos(doc, last), 2);
    }
    MoveParagraphsTo(doc, first, last, target);
    // The paragraphs come from above the target, so its index does not change and the last moved
    // one lands right before it. Deleting that one's mark lets it run into the empty placeholder,
    // whose end-of-cell mark then closes the cell.
    const int32_t moved = target - 1;
    if (emptyTarget) vlx::DeleteRange(doc, TDocPos{moved, EndMarkPos(doc, moved)}, 0, TDocPos{target, 0});
}

// Shares of p paragraphs over n pieces: piece a gets p div n, one more for
// the first p mod n pieces, at least 1.
std::vector<int32_t> Shares(int32_t p, int32_t n) {
    std::vector<int32_t> shares(static_cast<size_t>(n));
    // 7 paragraphs over 3 pieces give 3, 2, 2. 2 over 4 give 1, 1, 1, 1, which adds up to more
    // than there are, so callers have to stop at the cell's last paragraph themselves.
    for (int32_t a = 0; a < n; ++a) shares[size_t(a)] = std::max(1, p / n + (a < p % n ? 1 : 0));
    return shares;
}

// Inserts n empty cells right after the cell ending with paragraph last,
// with the given formats. The cell's own paragraphs stay where they are.
void AddEmptyCellsAfter(TDoc& doc, int32_t last, int32_t n, const TCharFormat& chars, const TParFormat& format) {
    if (n <= 0) return;
    // The new marks go in front of the cell's end mark, which then closes
    // the last new cell: a row's end paragraph takes no insertion.
    TMemory stream;
    // For n = 2 the stream holds an end mark for the old text and one empty cell, and the old end
    // mark closes the second new cell. That makes n breaks in all, the count given to
    // InsertContent, and the last character format is for the cell closed by the old mark.
    AppendCodeEscape(stream, kEscCellEnd, 0);
    AppendParBreakRecord(stream, doc.Par(last)->Format);
    for (int32_t k = 1; k < n; ++k) AppendEmptyCell(stream, chars, format);
    AppendCharFormatCodes(stream, chars, &DefaultCharFormat());
    vlx::InsertContent(doc, stream, TDocPos{last, EndMarkPos(doc, last)}, 0, uint8_t(doc.StoryOfPar(last)), n);
}

// The laid-out height of a cell (twips), 0 when layout has no box for it.
int32_t LaidOutCellHeight(TDoc& doc, const TTableRow& row, int32_t c, int32_t tablePar) {
    // Boxes exist only for laid-out pages, so pagination is first driven to just past the table,
    // or to the document's last paragraph.
    doc.PaginateToPar(std::min(TableLastPar(doc, tablePar) + 1, doc.Pars.Count - 1));
    // The box is found by the address of its cell record. The row must therefore be the document's
    // own record; a copy from CopyOfRow would never match.
    const TTableCell* wanted = &row.Cells[c];
    for (int32_t pg = 0; pg < doc.PageCount(); ++pg) {
        std::vector<TBox*> stack{doc.PageAt(pg)};
        while (!stack.empty()) {
            TBox* box = stack.back();
            stack.pop_back();
            if (box->Kind == kKindCellBox && static_cast<const TCellBox*>(box)->Cell == wanted) return box->Height();
            for (int32_t k = 0; k < box->ChildCount(); ++k) stack.push_back(box->Child(k));
        }
    }
    return 0;
}

void ClearPostSelection(TDoc& doc) {
    // The selection is emptied both in the post actions and in the document, so that neither keeps
    // ranges over cells which may no longer exist.
    doc.CurrentPostActions().Selection->Clear();
    doc.Selection->Clear();
}

void CaretAfterEdit(TDoc& doc, int32_t par) {
    const TDocPos pos{std::clamp(par, 0, doc.Pars.Count - 1), 0, 0, 0};
    doc.Caret = pos;
    doc.CurrentPostActions().Caret = pos;
}

}  // namespace

TSplitDimensions& SplitDimensions() {
    static TSplitDimensions dimensions;
    return dimensions;
}

// The codes come from CheckMergeCells: 8 for a selection of row ends alone, 46 once more than one
// cell is selected. Other values, such as that of a freshly reset region, take the default text.
std::u16string MergeReasonText(int32_t reason) {
    switch (reason) {
        case 8: return u"the selected fragment in the active document contains only \"end of row\" characters";
        case 46: return u"selected cells cannot be merged";
        default: return u"the current selection doesn't contain multiple cells";
    }
}

// ---- merging ----

void CheckMergeCells(const TDoc& doc, TMergeRegion& region) {
    // Collects for each table row the left and right edges of the selected cells and then tests
    // whether they form a rectangle without gaps. A selection outside a table or within a single
    // cell returns with the region as it was reset.
    region = TMergeRegion{};
    if (!doc.HasSelection() || !SelectionInTable(doc)) return;
    TPooledFragment cut(SplitRangesAtRows(doc, *doc.Selection));
    if (IsEmptyFragment(cut.get())) {
        region.Reason = 8;
        return;
    }
    const int32_t firstCell = CellFirstPar(doc, cut->GetRange(0)->Start.Par);
    bool single = true;
    for (const TDocRange& r : cut->Ranges())
        single = single && IsTablePar(doc, r.Start.Par) && IsTablePar(doc, r.End.Par) &&
                 CellFirstPar(doc, r.Start.Par) == firstCell && CellFirstPar(doc, r.End.Par) == firstCell;
    if (single) return;
    // The reason is set in advance and Ok starts as 1; the checks below only lower Ok. The reason
    // thus stays 46 even for a region that can be merged, and callers must look at Ok first.
    region.Reason = 46;
    region.Ok = 1;

    // The rows' positions in the table; a merged cell spans the rows of its
    // covered cells, which is where layout draws its box.
    const std::vector<int32_t> starts = TableRowStarts(doc, firstCell);
    auto rowIndexOf = [&](int32_t par) {
        // The binary search relies on the row starts being in ascending order. A paragraph whose
        // row is not among them gives -1, which add turns into a refusal.
        const auto at = std::lower_bound(starts.begin(), starts.end(), RowFirstPar(doc, par));
        return at != starts.end() && *at == RowFirstPar(doc, par) ? int32_t(at - starts.begin()) : -1;
    };
    std::map<int32_t, std::vector<std::pair<int32_t, int32_t>>> rows;
    int32_t lastListed = -1;
    auto add = [&](int32_t index, int32_t left, int32_t right) {
        if (index < 0) {
            region.Ok = 0;
            return;
        }
        // A row may repeat or follow the lowest row listed so far directly. After rows 2 and 3,
        // row 5 leaves a gap and the region is refused.
        if (lastListed >= 0 && index > lastListed + 1) region.Ok = 0;
        auto& spans = rows[index];
        const std::pair<int32_t, int32_t> span{left, right};
        // Spans are kept sorted and free of duplicates, because a cell can be reported more than
        // once. The sorting lets the test below take the outer edges from front and back.
        if (std::find(spans.begin(), spans.end(), span) == spans.end())
            spans.insert(std::upper_bound(spans.begin(), spans.end(), span), span);
        lastListed = std::max(lastListed, index);
    };
    for (const TDocRange& r : cut->Ranges()) {
        if (!SameTable(doc, r.Start.Par, firstCell) || !SameTable(doc, r.End.Par, firstCell)) {
            region.Ok = 0;
            break;
        }
        for (int32_t p = r.Start.Par; p <= r.End.Par;) {
            TDocRange cell;
            GetCellRange(doc, p, cell);
            // The step to the next cell comes before the checks, so that the continue statements
            // below cannot stall the loop.
            p = cell.End.Par + 1;
            if (IsRowEndPar(doc, cell.Start.Par)) continue;
            const TTableRow* row = TableRowOf(doc, cell.Start.Par);
            const int32_t c = CellIndexOfPar(doc, cell.Start.Par);
            // Covered cells are left out here, as the first cell of their merge enters their rows
            // below. Selecting only the covered part therefore yields no spans, and an empty map
            // is refused.
            if (!row || c >= CellCountOf(*row) || IsCovered(row->Cells[c])) continue;
            const int32_t left = LeftEdgeOfCell(*row, c);
            const int32_t right = row->Cells[c].RightEdge;
            const int32_t index = rowIndexOf(cell.Start.Par);
            add(index, left, right);
            if (row->Cells[c].MergeFirst) {
                std::vector<int32_t> below;
                VMergeContinuationCells(doc, cell.Start.Par, below);
                for (size_t k = 0; k < below.size(); ++k) add(index + 1 + int32_t(k), left, right);
            }
        }
    }
    if (rows.empty()) region.Ok = 0;
    if (!region.Ok) return;
    // The first row sets the outer edges, and the others must match them exactly with touching
    // spans. Spans 0-1000 and 1000-3000 above 0-3000 pass; 0-1000 and 2000-3000 fail because of
    // the gap.
    const auto& firstSpans = rows.begin()->second;
    const int32_t left = firstSpans.front().first;
    const int32_t right = firstSpans.back().second;
    for (const auto& [index, spans] : rows) {
        if (spans.front().first != left || spans.back().second != right) region.Ok = 0;
        for (size_t k = 1; k < spans.size(); ++k)
            if (spans[k].first != spans[k - 1].second) region.Ok = 0;
    }
    if (!region.Ok) return;
    region.Left = left;
    region.Right = right;
    region.FirstRow = rows.begin()->first;
    region.LastRow = rows.rbegin()->first;
}

// Plans all rows on copies first, then joins the cells within each row from the bottom up, stores
// the records in one request, and finally moves the lower rows' text into the top cell. A region
// that fails CheckMergeCells ends the call without a change.
void MergeCells(TDoc& doc) {
    TStateFlag merging(doc, kStateTableEditRunning);
    TMergeRegion region;
    CheckMergeCells(doc, region);
    if (!region.Ok) return;
    TPooledFragment cut(SplitRangesAtRows(doc, *doc.Selection));
    const int32_t remembered = cut->GetRange(0)->Start.Par;
    const int32_t tableFirst = TableFirstPar(doc, remembered);
    const std::vector<int32_t> starts = TableRowStarts(doc, tableFirst);
    if (region.LastRow >= int32_t(starts.size())) return;
    const int32_t rowCount = region.LastRow - region.FirstRow + 1;

    // Row is the document's record and Block the copy that is edited. Block has to live until
    // FormatRows has run, since the request holds plain pointers to it.
    struct TRowMerge {
        TTableRow* Row;
        std::unique_ptr<TTableRow> Block;
        int32_t First;  // the merge's first and last cell
        int32_t Last;
        int32_t Height;  // the height the row keeps, 0 none
    };
    std::vector<TRowMerge> merges;
    for (int32_t k = region.FirstRow; k <= region.LastRow; ++k) {
        TTableRow* row = TableRowOf(doc, starts[size_t(k)]);
        if (!row || CellCountOf(*row) == 0) return;
        const int32_t n = CellCountOf(*row);
        int32_t last = n - 1;
        for (int32_t c = 0; c < n; ++c)
            if (AlmostEqual(row->Cells[c].RightEdge, region.Right)) {
                last = c;
                break;
            }
        // The first cell of the merge is the first whose right edge lies beyond the region's left
        // edge. With Left at 1000 and right edges 1000, 2500 and 4000 that is cell 1, as cell 0
        // merely touches the edge.
        int32_t first = 0;
        for (int32_t c = 0; c < n; ++c)
            if (DeltaBeyondTolerance(row->Cells[c].RightEdge, region.Left) > 0) {
                first = c;
                break;
            }
        first = std::min(first, last);
        // A row whose cells all end up merged keeps its laid-out height.
        int32_t height = 0;
        // This concerns rows without a height rule in a merge of several rows, when the cells
        // outside the region are merged already. Measuring must happen in this planning loop,
        // while the layout still matches the unchanged records.
        if (row->HeightRule == 0 && rowCount > 1) {
            bool outsideMerged = true;
            for (int32_t c = 0; c < n; ++c)
                if ((c < first || c > last) && !row->Cells[c].Merged) outsideMerged = false;
            for (int32_t c = first; outsideMerged && c <= last; ++c)
                if (!row->Cells[c].Merged) {
                    height = LaidOutCellHeight(doc, *row, c, tableFirst);
                    break;
                }
        }
        merges.push_back({row, CopyOfRow(*row), first, last, height});
    }

    // The rows from the last: the texts of the merged cells flow together
    // into the first cell of the merge.
    for (int32_t k = rowCount; k-- > 0;) {
        // The row starts were taken before any deletion. They stay correct because the loop works
        // upwards and paragraphs vanish only below the rows still to come.
        TRowMerge& m = merges[size_t(k)];
        const int32_t rowFirst = starts[size_t(region.FirstRow + k)];
        TTableRow& block = *m.Block;
        if (m.Height > 0) block.HeightRule = m.Height;
        if (m.Last > m.First) {
            bool kept = false;
            // From right to left, empty cells are deleted. The rightmost one with content keeps
            // its end-of-cell mark, and those before it get paragraph marks. Cells A, empty, B
            // become one cell with A and B as paragraphs.
            for (int32_t c = m.Last; c >= m.First; --c) {
                TDocRange cell;
                NthCellRange(doc, rowFirst, c, cell);
                const bool empty = IsEmptyCell(doc, cell) && !(doc.Par(cell.Start.Par)->Flags & kParFlowsAround);
                // The leftmost cell is spared when nothing was kept to its right, so that one
                // paragraph with an end mark remains for the merged cell. Paragraphs flagged
                // kParFlowsAround do not count as empty.
                if (empty && !(c == m.First && !kept)) {
                    DeleteCellPars(doc, cell.Start.Par, cell.End.Par);
                    continue;
                }
                if (kept) SetMarkKind(doc, cell.End.Par, EndMarkPos(doc, cell.End.Par), 2);
                kept = true;
            }
            block.Cells[m.First].RightEdge = block.Cells[m.Last].RightEdge;
            if (k == 0) block.Cells[m.First].Borders[kBorderRight] = block.Cells[m.Last].Borders[kBorderRight];
            const int32_t n = CellCountOf(block);
            const int32_t gone = m.Last - m.First;
            // With 5 cells and a merge of 1 to 3, two cells go: cell 4 moves to place 2, places 3
            // and 4 are reset, and the count becomes 3. This keeps the record in step with the
            // cells left in the text.
            for (int32_t c = m.Last + 1; c < n; ++c) block.Cells[c - gone] = block.Cells[c];
            for (int32_t c = n - gone; c < n; ++c) block.Cells[c] = TTableCell{};
            block.CellCount = n - gone;
        }
        // The merged cell is marked in each of the rows, but only the top row's has MergeFirst.
        // The lower ones are covered cells, which continue it.
        block.Cells[m.First].Merged = 1;
        block.Cells[m.First].MergeFirst = k == 0 ? 1 : 0;
    }
    // The merged cell's lower edge is that of the bottom row, so its bottom border is copied to
    // the cells above, the first cell of the merge among them.
    const TBorder bottom = merges.back().Block->Cells[merges.back().First].Borders[kBorderBottom];
    for (int32_t k = 0; k + 1 < rowCount; ++k)
        merges[size_t(k)].Block->Cells[merges[size_t(k)].First].Borders[kBorderBottom] = bottom;

    TFormatRowsParams request;
    request.TablePar = tableFirst;
    request.Pos = doc.Caret;
    for (const TRowMerge& m : merges) {
        request.Rows.push_back(m.Row->Handle);
        request.NewFormats.push_back(m.Block.get());
    }
    doc.FormatRows(request);

    // The lower rows' texts move up into the merged cell.
    for (int32_t k = 1; k < rowCount; ++k) {
        // Moving text shifts paragraph indexes, so the row starts and both cells are looked up
        // afresh on each round.
        const std::vector<int32_t> now = TableRowStarts(doc, tableFirst);
        TDocRange top, lower;
        NthCellRange(doc, now[size_t(region.FirstRow)], merges[0].First, top);
        NthCellRange(doc, now[size_t(region.FirstRow + k)], merges[size_t(k)].First, lower);
        if (IsRowEndPar(doc, top.Start.Par) || IsRowEndPar(doc, lower.Start.Par) || IsEmptyCell(doc, lower)) continue;
        // With an empty top cell the two cells just change places. The lower row gets the empty
        // paragraph and no blank paragraph is left in front of the text.
        if (IsEmptyCell(doc, top)) {
            SwapEmptyCellDown(doc, top.Start.Par, lower.Start.Par, lower.End.Par);
            continue;
        }
        // Otherwise the top cell's end becomes a paragraph mark, an empty cell is put in front of
        // the lower text to stay behind in its row, and that text, now one index further, moves
        // up. Its own end-of-cell mark then closes the merged cell.
        SetMarkKind(doc, top.End.Par, EndMarkPos(doc, top.End.Par), 2);
        TCharFormat chars;
        doc.CharFormatAt(TDocPos{lower.Start.Par, 0, 0, 0}, chars);
        TMemory stream;
        AppendEmptyCell(stream, chars, doc.Par(lower.Start.Par)->Format);
        vlx::InsertContent(doc, stream, TDocPos{lower.Start.Par, 0, 0, 0}, 0, uint8_t(doc.StoryOfPar(lower.Start.Par)),
                           1);
        // The lower cell's paragraphs, now after the new empty one.
        MoveParagraphsTo(doc, lower.Start.Par + 1, lower.End.Par + 1, top.End.Par + 1);
    }

    doc.NormalizeTable(tableFirst);
    ClearPostSelection(doc);
    // The remembered index may now lie in a different paragraph or outside the table, so it is
    // tested before use. From a covered cell the caret goes to the first cell of the merge.
    if (remembered < doc.Pars.Count && IsTablePar(doc, remembered) && !IsRowEndPar(doc, remembered)) {
        const int32_t cell = VMergeOriginPar(doc, CellFirstPar(doc, remembered));
        CaretAfterEdit(doc, cell);
    } else {
        CaretAfterEdit(doc, std::min(tableFirst, doc.Pars.Count - 1));
    }
}

// ---- splitting ----

bool InsertRowAfterForSplit(TDoc& doc, int32_t r, int32_t x) {
    // The index r must be the paragraph right after a row's end and in the same story. A row at
    // the very end of the document is refused, since the insertion needs a paragraph to go in
    // front of.
    if (r <= 0 || r >= doc.Pars.Count || !IsRowEndPar(doc, r - 1) || doc.StoryOfPar(r) != doc.StoryOfPar(r - 1))
        return false;
    TTableRow* above = TableRowOf(doc, r - 1);
    if (!above || CellCountOf(*above) == 0) return false;
    const int32_t aboveFirst = RowFirstPar(doc, r - 1);
    const int32_t n = CellCountOf(*above);

    // The new row copies the one above, with all cells covered except the one ending at x. Below,
    // the other unmerged cells above become merge starts. For three cells split at the middle one,
    // the outer two thus span both rows and look unchanged.
    auto row = CopyOfRow(*above);
    row->CellCount = n;
    for (int32_t c = 0; c < n; ++c) {
        TTableCell& cell = row->Cells[c];
        const bool atX = AlmostEqual(cell.RightEdge, x);
        cell.Merged = atX ? 0 : 1;
        cell.MergeFirst = 0;
    }
    TCharFormat chars;
    doc.CharFormatAt(TDocPos{aboveFirst, 0, 0, 0}, chars);
    const TParFormat& format = doc.Par(aboveFirst)->Format;
    TMemory stream;
    for (int32_t c = 0; c < n; ++c) AppendEmptyCell(stream, chars, format);
    AppendCharFormatCodes(stream, chars, &DefaultCharFormat());
    AppendCodeEscape(stream, kEscRowEnd, int32_t(row->Handle));
    AppendParBreakRecord(stream, TableCellParFormat());
    TIncomingObjects incoming(doc);
    incoming.Add(std::move(row));
    // The count is n cell breaks and one for the row end. The row-end code names the new record by
    // its handle, so the record is registered with incoming before the content goes in.
    vlx::InsertContent(doc, stream, TDocPos{r, 0, 0, 0}, 0, uint8_t(doc.StoryOfPar(r)), n + 1);
    incoming.Keep();

    auto block = CopyOfRow(*above);
    for (int32_t c = 0; c < n; ++c) {
        TTableCell& cell = block->Cells[c];
        if (!cell.Merged && !AlmostEqual(cell.RightEdge, x)) cell.Merged = cell.MergeFirst = 1;
    }
    doc.FormatRow(*above, aboveFirst, *block);
    return true;
}

void SplitCellIntoColumns(TDoc& doc, int32_t i, int32_t columns) {
    if (columns < 2 || !IsTablePar(doc, i) || IsRowEndPar(doc, i)) return;
    // The cell and the covered cells continuing it, from the bottom.
    std::vector<int32_t> cells{CellFirstPar(doc, i)};
    std::vector<int32_t> below;
    VMergeContinuationCells(doc, i, below);
    for (int32_t p = RowEndPar(doc, i) + 1, k = 0; k < int32_t(below.size()); ++k, p = RowEndPar(doc, p) + 1) {
        TDocRange cell;
        NthCellRange(doc, p, below[size_t(k)], cell);
        cells.push_back(cell.Start.Par);
    }
    // From the bottom up, because new paragraphs in a lower row do not disturb the indexes of the
    // rows above. A row that would exceed kMaxRowCells is passed over.
    for (size_t k = cells.size(); k-- > 0;) {
        const int32_t first = cells[k];
        TTableRow* row = TableRowOf(doc, first);
        const int32_t c = CellIndexOfPar(doc, first);
        if (!row || c >= CellCountOf(*row) || CellCountOf(*row) + columns - 1 > kMaxRowCells) continue;
        TDocRange range;
        GetCellRange(doc, first, range);
        const int32_t pars = range.End.Par - range.Start.Par + 1;

        // The paragraphs: pieces of consecutive paragraphs, end marks at the
        // pieces' ends; pieces beyond the paragraphs get empty cells.
        const std::vector<int32_t> shares = Shares(pars, columns);
        // 5 paragraphs over 3 columns give shares 2, 2, 1, so first + 1 and first + 3 get
        // end-of-cell marks, and the last piece keeps the cell's own. The break stops before the
        // cell's last paragraph, which already has its mark.
        int32_t end = first - 1;
        for (int32_t a = 0; a + 1 < columns; ++a) {
            end += shares[size_t(a)];
            if (end >= range.End.Par) break;
            SetMarkKind(doc, end, EndMarkPos(doc, end), 4);
        }
        if (pars < columns) {
            TCharFormat chars;
            doc.CharFormatAt(TDocPos{first, 0, 0, 0}, chars);
            AddEmptyCellsAfter(doc, range.End.Par, columns - pars, chars, doc.Par(first)->Format);
        }

        // The record: C - 1 copies of the cell after it, the width shared.
        auto block = CopyOfRow(*row);
        const int32_t n = CellCountOf(*row);
        const int32_t added = columns - 1;
        // Cells are read from the unchanged record and written to the copy, so the places that
        // overlap cannot overwrite one another.
        for (int32_t e = n - 1; e > c; --e) block->Cells[e + added] = row->Cells[e];
        for (int32_t e = 1; e <= added; ++e) block->Cells[c + e] = row->Cells[c];
        const int32_t right = row->Cells[c].RightEdge;
        const int32_t left = LeftEdgeOfCell(*row, c);
        if (right != kUndefined32 && left != kUndefined32) {
            const int32_t w = int32_t((int64_t(right) - left) / columns);
            // Edges are counted back from the right one, which therefore stays exact. From 1000 to
            // 2000 in 3 columns w is 333, the edges are 1334, 1667 and 2000, and the first column
            // takes the spare unit.
            for (int32_t e = 0; e < columns; ++e) block->Cells[c + e].RightEdge = right - (columns - 1 - e) * w;
        }
        block->CellCount = n + added;
        doc.FormatRow(*row, first, *block);
    }
}

// Checks the column limit, then splits the selected cells from last to first, into rows before
// columns, and selects the resulting pieces. It returns false only when the limit was exceeded,
// and nothing has been changed by then.
bool SplitCells(TDoc& doc) {
    const TSplitDimensions dims = SplitDimensions();
    const int32_t columns = std::clamp(dims.Columns, 1, kMaxRowCells);
    const int32_t rowsWanted = std::clamp(dims.Rows, 1, kMaxRowCells);
    if (columns == 1 && rowsWanted == 1) return true;
    std::vector<int32_t> starts;
    // Covered cells and row ends are dropped: a covered cell is handled through the first cell of
    // its merge, and a row end has nothing to split.
    for (const int32_t s : SelectedCellStarts(doc))
        if (IsTablePar(doc, s) && !IsRowEndPar(doc, s) && !IsVMergeContinuation(doc, s)) starts.push_back(s);
    if (starts.empty()) return true;

    // Every row that gets cells must hold them: checked before any change.
    if (columns > 1) {
        // Cells split in the same row add up: two cells into 3 columns each add 4 cells to it.
        // Rows covered by a merged cell are counted too, since SplitCellIntoColumns widens those
        // as well.
        std::map<int32_t, int32_t> added;  // row first paragraph -> new cells
        for (const int32_t s : starts) {
            added[RowFirstPar(doc, s)] += columns - 1;
            std::vector<int32_t> below;
            VMergeContinuationCells(doc, s, below);
            for (int32_t p = RowEndPar(doc, s) + 1, k = 0; k < int32_t(below.size()); ++k, p = RowEndPar(doc, p) + 1)
                added[p] += columns - 1;
        }
        for (const auto& [rowFirst, n] : added) {
            const TTableRow* row = TableRowOf(doc, rowFirst);
            if (row && CellCountOf(*row) + n > kMaxRowCells) {
                ShowMsg(kLimitMessage, kMsgInformation, kButtonsOK);
                return false;
            }
        }
    }

    const int32_t tableFirst = TableFirstPar(doc, starts.front());
    TStateFlag splitting(doc, kStateTableEditRunning);
    TPooledFragment selection(AcquireFragment());
    selection->SetCount(0);
    {
        // Between the steps paragraphs and row records are not yet in their final shape, so
        // normalising is held off for this block and done once after it.
        TStateFlag noNormalize(doc, kStateNoTableNormalize);
        // What the post-action selection covers: per split cell, its rows (by
        // record) and its horizontal extent.
        struct TCovered {
            // Rows are remembered by their record, because paragraph indexes found now would be
            // shifted by the cells still to be split above them.
            std::vector<const TTableRow*> Rows;
            int32_t Left;
            int32_t Right;
        };
        std::vector<TCovered> covered;
        // Working backwards keeps the entries of starts that are still to come valid.
        for (size_t k = starts.size(); k-- > 0;) {
            const int32_t s = starts[k];
            TTableRow* row = TableRowOf(doc, s);
            const int32_t ci = CellIndexOfPar(doc, s);
            if (!row || ci >= CellCountOf(*row)) continue;
            // The right edge identifies the split cell in the other rows, where the same column
            // may have a different cell index.
            const int32_t x = row->Cells[ci].RightEdge;
            TCovered extent{{}, LeftEdgeOfCell(*row, ci), x};
            std::vector<int32_t> pieceCells{s};  // first paragraphs of the pieces' cells

            if (rowsWanted > 1) {
                std::vector<int32_t> below;
                VMergeContinuationCells(doc, s, below);
                const int32_t span = 1 + int32_t(below.size());
                std::vector<int32_t> spanRows{RowFirstPar(doc, s)};
                for (int32_t j = 1; j < span; ++j) spanRows.push_back(RowEndPar(doc, spanRows.back()) + 1);
                // Rows enough for the pieces, after the rows of the span, from
                // the bottom so that the rows above keep their places.
                if (span < rowsWanted) {
                    // The missing rows are spread over the rows of the span. With a span of 2 and
                    // 5 rows wanted, 3 are missing: the upper row gets 2 new ones below it and the
                    // lower row 1.
                    for (int32_t j = span; j-- > 0;) {
                        const int32_t more =
                                span == 1 ? rowsWanted - 1
                                          : (rowsWanted - span) / span + (j < (rowsWanted - span) % span ? 1 : 0);
                        int32_t at = spanRows[size_t(j)];
                        for (int32_t m = 0; m < more; ++m) {
                            if (!InsertRowAfterForSplit(doc, RowEndPar(doc, at) + 1, x)) break;
                            at = RowEndPar(doc, at) + 1;
                        }
                    }
                }
                const int32_t rowsAfter = std::max(rowsWanted - 1, span - 1);
                std::vector<int32_t> rowsNow{RowFirstPar(doc, s)};
                for (int32_t j = 0; j < rowsAfter; ++j) {
                    const int32_t next = NextRowStart(doc, rowsNow.back());
                    if (next < 0) break;
                    rowsNow.push_back(next);
                }
                TDocRange cell;
                GetCellRange(doc, s, cell);
                const int32_t pars = cell.End.Par - cell.Start.Par + 1;
                const std::vector<int32_t> shares = Shares(pars, rowsWanted);
                int32_t piece = 1;
                const int32_t spanNow = int32_t(rowsNow.size());
                for (int32_t j = 1; j < spanNow && piece <= rowsWanted - 1; ++j) {
                    // If there are no more rows than pieces, each row starts one. Otherwise the
                    // row nearest to the even division does: 3 pieces over 5 rows give 0.6, 1.2,
                    // 1.8 and 2.4 for rows 1 to 4, so the pieces begin at rows 0, 2 and 3. On
                    // equal distance the later row is taken.
                    bool starts = spanNow <= rowsWanted;
                    if (!starts) {
                        const double here = double(j) * rowsWanted / spanNow;
                        const double next = double(j + 1) * rowsWanted / spanNow;
                        starts = Round(here) == piece &&
                                 !(Round(next) == piece && std::fabs(piece - next) <= std::fabs(piece - here));
                    }
                    if (!starts) continue;
                    TTableRow* pieceRow = TableRowOf(doc, rowsNow[size_t(j)]);
                    const int32_t pc = pieceRow ? CellAtEdge(*pieceRow, x) : -1;
                    if (pc < 0) continue;
                    auto block = CopyOfRow(*pieceRow);
                    // Marking the cell as the start of a merge ends the one above it, and the
                    // covered rows below now continue this piece.
                    block->Cells[pc].MergeFirst = block->Cells[pc].Merged = 1;
                    doc.FormatRow(*pieceRow, rowsNow[size_t(j)], *block);
                    TDocRange target;
                    NthCellRange(doc, rowsNow[size_t(j)], pc, target);
                    // The piece's paragraphs follow piece 0's share in the cell.
                    TDocRange source;
                    // The source is read again because earlier pieces have shortened it. Hence
                    // from is the same each time: with shares 2, 2, 1 piece 1 takes s + 2 to s +
                    // 3, and then piece 2 finds its paragraph at s + 2. At least one paragraph
                    // stays, as MoveParsIntoCell requires.
                    GetCellRange(doc, s, source);
                    const int32_t left = source.End.Par - source.Start.Par + 1;
                    if (left > shares[0]) {
                        const int32_t from = s + shares[0];
                        const int32_t to = std::min(from + shares[size_t(piece)] - 1, source.End.Par);
                        MoveParsIntoCell(doc, from, to, target.Start.Par);
                    }
                    ++piece;
                }
                // The pieces' first paragraphs, after the moves.
                rowsNow.assign(1, RowFirstPar(doc, s));
                for (int32_t j = 0; j < rowsAfter; ++j) {
                    const int32_t next = NextRowStart(doc, rowsNow.back());
                    if (next < 0) break;
                    rowsNow.push_back(next);
                }
                for (size_t j = 1; j < rowsNow.size(); ++j) {
                    const TTableRow* r = TableRowOf(doc, rowsNow[j]);
                    const int32_t pc = r ? CellAtEdge(*r, x) : -1;
                    if (pc < 0 || !r->Cells[pc].MergeFirst) continue;
                    TDocRange target;
                    NthCellRange(doc, rowsNow[j], pc, target);
                    pieceCells.push_back(target.Start.Par);
                }
                for (const int32_t p : rowsNow) extent.Rows.push_back(TableRowOf(doc, p));
            } else {
                extent.Rows.push_back(row);
                std::vector<int32_t> below;
                VMergeContinuationCells(doc, s, below);
                for (int32_t p = RowEndPar(doc, s) + 1, j = 0; j < int32_t(below.size());
                     ++j, p = RowEndPar(doc, p) + 1)
                    extent.Rows.push_back(TableRowOf(doc, p));
            }
            // The pieces are divided from the last to the first, which keeps the noted paragraphs
            // of the earlier ones valid. SplitCellIntoColumns follows a piece into its covered
            // rows by itself.
            if (columns > 1)
                for (size_t j = pieceCells.size(); j-- > 0;) SplitCellIntoColumns(doc, pieceCells[j], columns);
            covered.push_back(std::move(extent));
        }

        // The split cells with all their pieces, and the caret at the first.
        for (const int32_t p : TableRowStarts(doc, tableFirst)) {
            const TTableRow* row = TableRowOf(doc, p);
            if (!row) continue;
            for (const TCovered& c : covered) {
                if (std::find(c.Rows.begin(), c.Rows.end(), row) == c.Rows.end()) continue;
                for (int32_t e = 0; e < CellCountOf(*row); ++e) {
                    // A cell belongs to the result if it lies within the old cell's horizontal
                    // extent, with tolerance for small differences between edges. This picks up
                    // all the new columns without knowing their indexes.
                    if (DeltaBeyondTolerance(LeftEdgeOfCell(*row, e), c.Left) < 0 ||
                        DeltaBeyondTolerance(row->Cells[e].RightEdge, c.Right) > 0)
                        continue;
                    TDocRange cell;
                    NthCellRange(doc, p, e, cell);
                    if (!IsRowEndPar(doc, cell.Start.Par)) selection->Add(cell);
                }
            }
        }
        CaretAfterEdit(doc, starts.front());
        if (selection->Count() > 0) {
            selection->Normalize();
            doc.CurrentPostActions().Selection->Assign(*selection);
        }
    }
    // Runs after the block above has ended and with it the hold on normalising. If this call asks
    // for it, the selection just prepared is dropped again.
    if (doc.NormalizeTable(tableFirst) & 1) ClearPostSelection(doc);
    return true;
}

// ---- deleting ----

void DeleteCells(TDoc& doc, int32_t kind) {
    const int32_t at = doc.SelStartPos().Par;
    if (!IsTablePar(doc, at) || kind < 0 || kind > 3) return;
    const int32_t tableFirst = TableFirstPar(doc, at);
    bool tableGone = false;
    {
        TStateFlag noNormalize(doc, kStateNoTableNormalize);
        TStateFlag editing(doc, kStateTableEditRunning);
        auto wholeRow = [&](int32_t p) {
            TDocRange row;
            GetRowRange(doc, p, row);
            return row;
        };
        if (kind == 2 || kind == 3) {
            TPooledFragment doomed(AcquireFragment());
            doomed->SetCount(0);
            if (kind == 3) {
                TDocRange table;
                GetTableRange(doc, at, table);
                doomed->Add(table);
            } else if (doc.HasSelection()) {
                TPooledFragment cut(SplitRangesAtRows(doc, *doc.Selection));
                // A selection of row ends alone leaves nothing after the cut. The original ranges
                // are then used, so that its rows can still be deleted.
                const TCompoundFragment& ranges = IsEmptyFragment(cut.get()) ? *doc.Selection : *cut;
                for (const TDocRange& r : ranges.Ranges()) {
                    if (!IsTablePar(doc, r.Start.Par) || !IsTablePar(doc, r.End.Par)) continue;
                    doomed->Add(TDocRange{wholeRow(r.Start.Par).Start, wholeRow(r.End.Par).End});
                }
            } else {
                doomed->Add(wholeRow(doc.Caret.Par));
            }
            if (doomed->Count() == 0) return;
            doomed->Normalize();
            TDocRange table;
            GetTableRange(doc, at, table);
            // Decided before the deletion, while the table's bounds can still be compared.
            // Normalize has joined the ranges, so a single range with the table's first and last
            // paragraph means nothing of it will remain.
            tableGone = doomed->Count() == 1 && doomed->GetRange(0)->Start.Par == table.Start.Par &&
                        doomed->GetRange(0)->End.Par == table.End.Par;
            const int32_t caretPar = doomed->GetRange(0)->Start.Par;
            DeleteRanges(doc, *doomed, 0);
            CaretAfterEdit(doc, caretPar);
        } else {
            TPooledFragment ranges(AcquireFragment());
            if (doc.HasSelection()) {
                TPooledFragment cut(SplitRangesAtRows(doc, *doc.Selection));
                ranges->Assign(*cut);
            } else {
                ranges->SetRange(doc.Caret.Par, doc.Caret.Offset, doc.Caret.Par, doc.Caret.Offset);
            }
            // Row ends are no cells.
            for (int32_t k = ranges->Count(); k-- > 0;) {
                const TDocRange r = *ranges->GetRange(k);
                if (!IsTablePar(doc, r.Start.Par) || IsRowEndPar(doc, r.Start.Par) ||
                    !SameTable(doc, r.Start.Par, at)) {
                    if (ranges->Count() > 1)
                        ranges->Delete(k);
                    else
                        return;
                }
            }
            doc.NormalizeSelection(*ranges);
            ExpandRangesToCells(doc, *ranges);
            if (kind == 1) {
                // A merged cell goes with the covered cells below it.
                const int32_t count = ranges->Count();
                for (int32_t k = 0; k < count; ++k) {
                    const int32_t p = ranges->GetRange(k)->Start.Par;
                    std::vector<int32_t> below;
                    VMergeContinuationCells(doc, p, below);
                    for (int32_t q = RowEndPar(doc, p) + 1, j = 0; j < int32_t(below.size());
                         ++j, q = RowEndPar(doc, q) + 1) {
                        TDocRange cell;
                        NthCellRange(doc, q, below[size_t(j)], cell);
                        ranges->Add(cell);
                    }
                }
                ranges->Normalize();
                ExpandRangesToCells(doc, *ranges);
            }
            // Runs of cells that fill a row are the row.
            struct TItem {
                TDocRange Range;
                bool Row;
            };
            std::vector<TItem> items;
            for (int32_t k = 0; k < ranges->Count();) {
                const TDocRange r = *ranges->GetRange(k);
                const int32_t rowFirst = RowFirstPar(doc, r.Start.Par);
                const int32_t rowEnd = RowEndPar(doc, r.Start.Par);
                if (r.Start.Par == rowFirst && r.Start.Offset == 0) {
                    int32_t j = k;
                    // Ranges that follow one another within the row are joined. With cells at
                    // paragraphs 10, 11 and 12 and the row end at 13, three selected cells reach
                    // rowEnd - 1 and count as the row, so that no row without cells is left
                    // behind.
                    while (j + 1 < ranges->Count() &&
                           ranges->GetRange(j + 1)->Start.Par <= ranges->GetRange(j)->End.Par + 1 &&
                           ranges->GetRange(j + 1)->Start.Par < rowEnd)
                        ++j;
                    if (ranges->GetRange(j)->End.Par >= rowEnd - 1) {
                        items.push_back({wholeRow(r.Start.Par), true});
                        k = j + 1;
                        continue;
                    }
                }
                items.push_back({r, false});
                ++k;
            }
            if (items.empty()) return;
            const int32_t caretPar = items.front().Range.Start.Par;
            int32_t caretAfter = caretPar;
            // The items are worked off from the last, so the paragraph indexes of the earlier ones
            // still hold.
            for (size_t k = items.size(); k-- > 0;) {
                const TItem& item = items[k];
                const int32_t first = item.Range.Start.Par;
                if (item.Row) {
                    vlx::DeleteRange(doc, TDocPos{first, 0}, 0,
                                     TDocPos{item.Range.End.Par, doc.ParLength(item.Range.End.Par)});
                    continue;
                }
                const int32_t last = item.Range.End.Par;
                TTableRow* row = TableRowOf(doc, first);
                const int32_t c = CellIndexOfPar(doc, first);
                if (!row || c >= CellCountOf(*row)) continue;
                if (kind == 1) {
                    // The row gets narrower; the later cells keep their widths.
                    auto block = CopyOfRow(*row);
                    const int32_t n = CellCountOf(*row);
                    const int32_t right = row->Cells[c].RightEdge;
                    const int32_t left = LeftEdgeOfCell(*row, c);
                    const int32_t width = right == kUndefined32 || left == kUndefined32 ? 0 : right - left;
                    // Later cells move one place down and their edges left by the deleted width.
                    // With edges 1000, 2500 and 4000, deleting cell 1 takes off 1500, so the last
                    // cell ends at 2500 and is still 1500 wide.
                    for (int32_t e = c + 1; e < n; ++e) {
                        block->Cells[e - 1] = row->Cells[e];
                        if (block->Cells[e - 1].RightEdge != kUndefined32) block->Cells[e - 1].RightEdge -= width;
                    }
                    block->Cells[n - 1] = TTableCell{};
                    block->CellCount = n - 1;
                    // The row's start is found before the paragraphs go, since first may
                    // afterwards belong to another cell.
                    const int32_t rowFirst = RowFirstPar(doc, first);
                    DeleteCellPars(doc, first, last);
                    doc.FormatRow(*row, rowFirst, *block);
                    continue;
                }
                // Shifting up: the deleted cell's text goes, and its empty
                // cell sinks to the bottom of its column while the cells
                // below (same left edge, same right edge, not covered) move
                // up one row.
                const int32_t left = LeftEdgeOfCell(*row, c);
                const int32_t right = row->Cells[c].RightEdge;
                // A cell that is already one bare mark needs no deletion. Otherwise everything in
                // front of its last mark goes, which leaves one empty paragraph that can be
                // swapped as a whole.
                if (doc.ParLength(last) > 1 || last > first)
                    vlx::DeleteRange(doc, TDocPos{first, 0}, 0, TDocPos{last, EndMarkPos(doc, last)});
                int32_t empty = first;
                // Each match swaps the empty cell with the one below it. Setting p to the row now
                // holding the empty cell continues the walk from there. Rows without a matching
                // cell are skipped and do not end the walk.
                for (int32_t p = NextRowStart(doc, empty); p >= 0; p = NextRowStart(doc, p)) {
                    const TTableRow* r = TableRowOf(doc, p);
                    int32_t e = 0;
                    while (r && e < CellCountOf(*r) &&
                           !(LeftEdgeOfCell(*r, e) == left && AlmostEqual(r->Cells[e].RightEdge, right) &&
                             !IsCovered(r->Cells[e])))
                        ++e;
                    if (!r || e >= CellCountOf(*r)) continue;
                    TDocRange below;
                    NthCellRange(doc, p, e, below);
                    if (IsRowEndPar(doc, below.Start.Par)) continue;
                    empty = SwapEmptyCellDown(doc, empty, below.Start.Par, below.End.Par);
                    p = RowFirstPar(doc, empty);
                }
                caretAfter = first;
            }
            CaretAfterEdit(doc, kind == 0 ? caretAfter : std::min(caretPar, doc.Pars.Count - 1));
        }
    }
    // Normalising waits until both flags above have been dropped, and is left out when the whole
    // table went, because tableFirst would then point at other text.
    if (!tableGone && tableFirst < doc.Pars.Count && IsTablePar(doc, tableFirst)) doc.NormalizeTable(tableFirst);
    ClearPostSelection(doc);
}

// ---- splitting a table ----

void SplitTable(TDoc& doc) {
    // Closes the merges that cross the split line and then inserts an ordinary paragraph in front
    // of the selection's row. That paragraph lies outside any table and so parts the rows. At the
    // table's first row it simply ends up ahead of the table.
    const int32_t at = doc.SelStartPos().Par;
    if (!IsTablePar(doc, at)) return;
    const int32_t rowFirst = RowFirstPar(doc, at);
    TTableRow* row = TableRowOf(doc, rowFirst);
    if (!row) return;
    // Covered cells start merges of their own: the merges above end here.
    const int32_t tableFirst = TableFirstPar(doc, rowFirst);
    bool changed = false;
    auto block = CopyOfRow(*row);
    for (int32_t c = 0; c < CellCountOf(*row); ++c) {
        if (!IsCovered(row->Cells[c])) continue;
        // Climbs row by row along the cell's right edge to the start of its merge, passing over
        // covered cells. The lower half takes over that cell's record but keeps its own right
        // edge. If a row has no cell at that edge the search stops, and the cell starts a merge
        // with its own formats.
        for (int32_t p = rowFirst - 1; p >= tableFirst && IsTablePar(doc, p); p = RowFirstPar(doc, p) - 1) {
            const TTableRow* above = TableRowOf(doc, p);
            const int32_t m = above ? CellAtEdge(*above, row->Cells[c].RightEdge) : -1;
            if (m < 0) break;
            if (!above->Cells[m].MergeFirst) continue;
            const int32_t right = block->Cells[c].RightEdge;
            block->Cells[c] = above->Cells[m];
            block->Cells[c].RightEdge = right;
            break;
        }
        block->Cells[c].MergeFirst = block->Cells[c].Merged = 1;
        changed = true;
    }
    if (changed) {
        // The records are stored and normalised while the rows are still one table, with
        // tableFirst as a valid way into it. The paragraph is inserted only afterwards.
        doc.FormatRow(*row, rowFirst, *block);
        doc.NormalizeTable(tableFirst);
    }
    // A paragraph break in front of the row: the new paragraph is an
    // ordinary one.
    const int32_t first = RowFirstPar(doc, rowFirst);
    TParFormat format = doc.Par(first)->Format;
    // The new paragraph copies the format of the row's first paragraph, so table membership has to
    // be cleared, or it would count as part of the table and not divide it.
    format.InTable = 0;
    TCharFormat chars;
    doc.CharFormatAt(TDocPos{first, 0, 0, 0}, chars);
    TMemory stream;
    AppendCharFormatCodes(stream, chars, &DefaultCharFormat());
    AppendCodeEscape(stream, kEscSpecialChar, kCharParEnd);
    AppendParBreakRecord(stream, format);
    vlx::InsertContent(doc, stream, TDocPos{first, 0, 0, 0}, 0, uint8_t(doc.StoryOfPar(first)), 1);
    // The insertion went in front of the row, so first is now the new paragraph's index and the
    // caret stands between the two tables.
    const TDocPos caret{std::clamp(first, 0, doc.Pars.Count - 1), 0, 0, 0};
    doc.Caret = caret;
    doc.CurrentPostActions().Caret = caret;
    doc.CurrentPostActions().Selection->Clear();
    doc.Selection->Clear();
}

}  // namespace vlx
