// Inserting table structure: new tables, rows, columns and cells.
//
// New cells enter the text as content streams: per cell its character
// format codes, the end-of-cell mark and a paragraph break with the cell's
// paragraph format; per row the end-of-row mark carrying the new row
// record. The row records change through FormatRows, and every command
// ends with the table's normalisation.

#include "editing/table_insert.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/table_geometry.h"
#include "document/text_support.h"
#include "document/undo_steps.h"
#include "editing/editing_state.h"
#include "editing/paragraph_commands.h"
#include "formats/default_table.h"
#include "foundation/list.h"
#include "foundation/message_boxes.h"
#include "graphics/format_attributes.h"
#include "graphics/format_records.h"

namespace vlx {

namespace {

// The most rows the table dialog offers.
constexpr int32_t kMaxNewTableRows = 16384;
// Sharing the selected cells' widths with a new column needs cells wider
// than this after the share (twips).
constexpr int32_t kMinSharedWidth = 179;

// Returns null both when there is no template and when it has no rows, so a caller that gets a
// pointer may take row item 0 without checking the count.
std::shared_ptr<const TDefaultTableTemplate> DefaultTemplate() {
    auto t = DefaultTableTemplate();
    return t && t->Rows && t->Rows->Count > 0 ? t : nullptr;
}

// Which of t template items new item k of n takes: the first the first,
// the last the last, the ones between the template's middle items in order.
int32_t TemplateIndex(int32_t k, int32_t n, int32_t t) {
    // With no template items the result is -1, which callers must rule out before indexing. For
    // five new items and three template items the results are 0, 1, 1, 1, 2. With one template
    // item the middle value t - 2 is -1, and the max brings it back to 0.
    if (t <= 0) return -1;
    if (k == 0) return 0;
    if (k == n - 1) return t - 1;
    return std::max(0, std::min(k, t - 2));
}

// A single undefined right edge makes the whole row count as not laid out. Code that compares
// borders asks this first, since an undefined edge would otherwise enter the arithmetic as a
// number. A row with no cells counts as placed.
bool IsPlaced(const TTableRow& row) {
    for (int32_t c = 0; c < CellCountOf(row); ++c)
        if (row.Cells[c].RightEdge == kUndefined32) return false;
    return true;
}

int32_t CellLeft(const TTableRow& row, int32_t c) { return c == 0 ? row.LeftEdge : row.Cells[c - 1].RightEdge; }

int32_t CellWidth(const TTableRow& row, int32_t c) {
    // The subtraction runs in 64 bits and edges that stand in reverse order give 0, so a width is
    // never negative. The row must be placed: undefined edges are not filtered here.
    return int32_t(std::clamp<int64_t>(int64_t(row.Cells[c].RightEdge) - CellLeft(row, c), 0, INT32_MAX));
}

// The cell whose right edge is x (within the tolerance), -1 none.
int32_t CellEndingAt(const TTableRow& row, int32_t x) {
    for (int32_t c = 0; c < CellCountOf(row); ++c)
        if (AlmostEqual(row.Cells[c].RightEdge, x)) return c;
    return -1;
}

// The slot index at border x: 0 at the row's left edge, j + 1 at cell j's
// right edge; -1 when x is no border of the row.
int32_t SlotAtBorder(const TTableRow& row, int32_t x) {
    // For a row with left edge 0 and right edges 1000 and 2500, x = 0 gives slot 0, x = 1000 gives
    // 1 and x = 2500 gives 2. The last value equals the cell count, so a slot may be one past the
    // last cell and must not be used as a cell index unchecked.
    if (AlmostEqual(row.LeftEdge, x)) return 0;
    const int32_t c = CellEndingAt(row, x);
    return c < 0 ? -1 : c + 1;
}

}  // namespace

// Moves the right edges of cell `from` and of those after it. Cell `from` thereby gets wider by dx
// while the later ones keep their width: edges 1000, 2000, 3000 shifted from cell 1 by 500 become
// 1000, 2500, 3500. Undefined edges stay undefined, and the sum is clamped to the page limits in
// 64 bits. The row's left edge is not touched.
void ShiftCells(TTableRow& row, int32_t from, int32_t dx) {
    for (int32_t c = from; c < CellCountOf(row); ++c)
        if (row.Cells[c].RightEdge != kUndefined32)
            row.Cells[c].RightEdge =
                    int32_t(std::clamp<int64_t>(int64_t(row.Cells[c].RightEdge) + dx, -kMaxPageSize, kMaxPageSize));
}

// Makes room for n cells at index and fills them with copies of the model. It checks no limit: the
// caller must know that count + n fits into kMaxRowCells and that index is at most count. The
// copies carry the model's right edge too, so callers set the new edges afterwards.
void OpenCellSlots(TTableRow& row, int32_t index, int32_t n, const TTableCell& model) {
    const int32_t count = CellCountOf(row);
    // The callers pass a cell of this same row as the model, and the move below may overwrite it,
    // so its value is saved first.
    const TTableCell copy = model;
    // Runs from the last cell back to index, because source and target ranges overlap and a
    // forward loop would overwrite cells before they are moved.
    for (int32_t c = count - 1; c >= index; --c) row.Cells[c + n] = row.Cells[c];
    for (int32_t k = 0; k < n; ++k) row.Cells[index + k] = copy;
    row.CellCount = count + n;
}

namespace {

// A new cell paragraph: its character format codes, the end-of-cell mark
// and the break with its paragraph format.
void AppendCell(TMemory& stream, const TCharFormat& chars, const TParFormat& par) {
    AppendCharFormatCodes(stream, chars, &DefaultCharFormat());
    AppendCodeEscape(stream, kEscCellEnd, 0);
    AppendParBreakRecord(stream, par);
}

// The stream holds only the handle of the row record, not the record itself. The record must
// therefore be handed to the document as well, which the callers do through TIncomingObjects
// before they insert the stream.
void AppendRowEnd(TMemory& stream, const TTableRow& row, const TCharFormat& chars, const TParFormat& par) {
    AppendCharFormatCodes(stream, chars, &DefaultCharFormat());
    AppendCodeEscape(stream, kEscRowEnd, int32_t(row.Handle));
    AppendParBreakRecord(stream, par);
}

// The paragraph format of a new cell: no page break, keeping or keeping
// with the next paragraph; in a table.
TParFormat CellParFormat(TParFormat format) {
    format.KeepWithNext = 0;
    format.KeepTogether = 0;
    format.PageBreakBefore = 0;
    format.InTable = 1;
    return format;
}

// The first paragraph of the row with this record in the table of
// paragraph i; -1 when the table has no such row.
int32_t RowStartOf(const TDoc& doc, int32_t i, const TTableRow* row) {
    // Rows are matched by the identity of their record, not by its values, so a copy made with
    // CopyOfRow is not found here.
    if (!row) return -1;
    for (const int32_t p : TableRowStarts(doc, i))
        if (TableRowOf(doc, p) == row) return p;
    return -1;
}

}  // namespace

// Steps over n cells from the row's first paragraph, a cell being one or more paragraphs. When n
// reaches or passes the number of cells, the result is the row's end paragraph. InsertEmptyCells
// relies on this to recognise an insertion behind the last cell.
int32_t CellStart(const TDoc& doc, int32_t rowFirst, int32_t n) {
    const int32_t end = RowEndPar(doc, rowFirst);
    int32_t p = rowFirst;
    for (int32_t k = 0; k < n && p < end; ++k) p = CellLastPar(doc, p) + 1;
    return std::min(p, end);
}

// Counts the cells from the paragraphs, independently of the CellCount in the row record.
// PushCellsDown uses it to bring the record into line with the text.
int32_t CellsOfRow(const TDoc& doc, int32_t rowFirst) {
    const int32_t end = RowEndPar(doc, rowFirst);
    int32_t n = 0;
    for (int32_t p = rowFirst; p < end; p = CellLastPar(doc, p) + 1) ++n;
    return n;
}

namespace {

void ShowLimitMessage() { ShowMsg(kRowCellLimitMessage, kMsgInformation, kButtonsOK); }

// Only paragraph and offset are taken over, the other two fields of the position become 0. The
// caret is set in the document and in the pending post actions alike, and the selection waiting
// there is cleared so that it does not compete with the new caret.
void SetCaret(TDoc& doc, const TDocPos& pos) {
    doc.Caret = TDocPos{pos.Par, pos.Offset, 0, 0};
    TPostActions& post = doc.CurrentPostActions();
    post.Caret = doc.Caret;
    if (post.Selection) post.Selection->Clear();
}

void ClearPostSelection(TDoc& doc) {
    TPostActions& post = doc.CurrentPostActions();
    if (post.Selection) post.Selection->Clear();
}

}  // namespace

// Adds the cells to the text only. The row record is left as it is, so each caller opens matching
// slots in its copy of the record and stores that afterwards. Returns the first paragraph of the
// first new cell. Paragraph numbers below the insertion point are out of date after the call.
int32_t InsertEmptyCells(TDoc& doc, int32_t rowFirst, int32_t index, int32_t n, const TCharFormat& chars,
                         const TParFormat& par) {
    const int32_t at = CellStart(doc, rowFirst, index);
    const uint8_t story = uint8_t(doc.StoryOfPar(rowFirst));
    TMemory stream;
    // In front of an existing cell the new ones are complete in themselves: each brings its own
    // end mark and break, and the old cell simply moves down by n paragraphs.
    if (!IsRowEndPar(doc, at)) {
        for (int32_t k = 0; k < n; ++k) AppendCell(stream, chars, par);
        doc.InsertContent(stream, TDocPos{at, 0, 0, 0}, 0, story, n);
        return at;
    }
    // Nothing enters a row's end paragraph: the last cell's end mark moves
    // on to the last new cell, and the last cell gets a new one.
    if (at == rowFirst) throw EEditRefused("The row has no cell");
    // The stream goes in just before the final unit of the last cell's last paragraph. For n = 3
    // it holds three end marks with their breaks: the first closes the old last cell, the next two
    // close new cells, and the mark already in the text closes the third. The first break carries
    // the old cell's paragraph format, so that its last paragraph keeps it.
    const int32_t last = at - 1;
    const TParFormat lastFormat = doc.Par(last)->Format;
    AppendCodeEscape(stream, kEscCellEnd, 0);
    AppendParBreakRecord(stream, lastFormat);
    for (int32_t k = 1; k < n; ++k) AppendCell(stream, chars, par);
    doc.InsertContent(stream, TDocPos{last, doc.Par(last)->Length - 1, 0, 0}, 0, story, n);
    return last + 1;
}

namespace {

// Inserts a copy of the source row before the row `before` (after the
// table when none); the new cells are empty and take the formats of the
// source's cells. Returns the new row's first paragraph.
int32_t InsertRowCopy(TDoc& doc, int32_t tablePar, TTableRow& source, TTableRow* before) {
    // Source and target are looked up by record each time, because earlier insertions may have
    // moved the paragraphs. Either lookup failing refuses the command before anything is changed.
    const int32_t sourceFirst = RowStartOf(doc, tablePar, &source);
    if (sourceFirst < 0) throw EEditRefused("The row to copy is not in the table");
    int32_t at;
    // A table that ends its story has no paragraph after it to insert at:
    // the new row goes before the last row, which then moves behind it.
    int32_t lastRow = -1;
    if (before) {
        at = RowStartOf(doc, tablePar, before);
        if (at < 0) throw EEditRefused("The row to insert before is not in the table");
    } else {
        at = TableLastPar(doc, tablePar) + 1;
        // The paragraph after the table can serve as insertion point only if it exists, belongs to
        // the same story and is no table paragraph. Otherwise the insertion point becomes the
        // start of the last row, and lastRow records that the two rows must be exchanged at the
        // end.
        if (at >= doc.Pars.Count || doc.StoryOfPar(at) != doc.StoryOfPar(tablePar) || IsTablePar(doc, at)) {
            if (!IsRowEndPar(doc, at - 1)) throw EEditRefused("The table's last row is not closed");
            at = lastRow = RowFirstPar(doc, at - 1);
        }
    }
    // The new row gets a record of its own, as a row is identified by its record's handle. The
    // horizontal merge flags are kept for a row inserted before another one and cleared for a row
    // appended to the table.
    auto row = std::make_unique<TTableRow>();
    CopyRowRecord(*row, source);
    if (!before)
        for (int32_t c = 0; c < CellCountOf(*row); ++c) row->Cells[c].MergeFirst = row->Cells[c].Merged = 0;
    const int32_t sourceEnd = RowEndPar(doc, sourceFirst);
    TMemory stream;
    int32_t cells = 0;
    // Walks the source cell by cell and takes the formats from the first paragraph of each, so a
    // cell of several paragraphs still yields one empty paragraph. The cell limit ends the walk as
    // well.
    for (int32_t p = sourceFirst; p < sourceEnd && cells < kMaxRowCells; p = CellLastPar(doc, p) + 1, ++cells) {
        TCharFormat chars;
        doc.CharFormatInPar(p, 0, chars);
        AppendCell(stream, chars, doc.Par(p)->Format);
    }
    if (cells == 0) throw EEditRefused("The row has no cell");
    // The record counts the cells the new row has.
    row->CellCount = cells;
    TCharFormat chars;
    doc.CharFormatInPar(sourceEnd, 0, chars);
    AppendRowEnd(stream, *row, chars, doc.Par(sourceEnd)->Format);
    // The record is given to `incoming` before the text that names its handle is inserted. Keep
    // follows only after InsertContent has returned, so an exception in between leaves the record
    // unkept.
    TIncomingObjects incoming(doc);
    incoming.Add(std::move(row));
    doc.InsertContent(stream, TDocPos{at, 0, 0, 0}, 0, uint8_t(doc.StoryOfPar(at)), cells + 1);
    incoming.Keep();
    if (lastRow < 0) return at;
    // The new row takes cells + 1 paragraphs, counting its end paragraph, and the old last row
    // follows it. With a new row of 4 paragraphs at 20 and an old last row of 5, the old one
    // stands at 24 to 28. Moving it to 20 leaves the new row starting at 25, which is the value
    // returned.
    const int32_t lastFirst = at + cells + 1;
    const int32_t lastEnd = RowEndPar(doc, lastFirst);
    MoveParagraphsTo(doc, lastFirst, lastEnd, at);
    return at + (lastEnd - lastFirst + 1);
}

// The result runs parallel to starts, and callers use one index for both. A row without a record
// is therefore refused and not skipped, since skipping would shift all later entries.
std::vector<TTableRow*> RowsOfStarts(const TDoc& doc, const std::vector<int32_t>& starts) {
    std::vector<TTableRow*> rows;
    for (const int32_t p : starts) {
        TTableRow* row = TableRowOf(doc, p);
        if (!row) throw EEditRefused("A row of the table has no record");
        rows.push_back(row);
    }
    return rows;
}

// Hands the changed row copies to FormatRows in one request. Blocks and rows share their index,
// and a null block means that the row stays unchanged. The request holds plain pointers into
// blocks, so the caller keeps ownership and the blocks must live until the call returns.
void StoreBlocks(TDoc& doc, int32_t tablePar, const std::vector<TTableRow*>& rows,
                 const std::vector<std::unique_ptr<TTableRow>>& blocks) {
    TFormatRowsParams request;
    request.TablePar = tablePar;
    request.Pos = doc.Caret;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!blocks[r]) continue;
        request.Rows.push_back(rows[r]->Handle);
        request.NewFormats.push_back(blocks[r].get());
    }
    if (!request.Rows.empty()) doc.FormatRows(request);
}

// The column branch of InsertRowOrColumnAt: a column at border x of the
// table of paragraph tablePar. False when a row would get too many cells.
bool InsertColumnAtBorder(TDoc& doc, int32_t tablePar, int32_t x) {
    // Works in three stages: choose the new column's width, check the cell limit for the rows
    // concerned, then change text and record copies row by row. Every refusal and the limit
    // message come before the first change, so a false result leaves the document as it was.
    const int32_t tableFirst = TableFirstPar(doc, tablePar);
    const std::vector<int32_t> starts = TableRowStarts(doc, tableFirst);
    const std::vector<TTableRow*> rows = RowsOfStarts(doc, starts);
    if (rows.empty()) throw EEditRefused("The table has no rows");
    for (const TTableRow* row : rows)
        if (!IsPlaced(*row)) throw EEditRefused("The table's columns are not laid out yet");

    // The selected cells of the first row share their widths with the new
    // column when they are wide enough and every row has the same cells.
    const TTableRow& first = *rows.front();
    // These gather the selected cells of the first row only: their number, total width, narrowest
    // width and index span. Later the other rows are compared against that span.
    int32_t n = 0, firstIndex = -1, lastIndex = -1;
    int64_t sum = 0;
    int32_t smallest = INT32_MAX;
    const int32_t kind = TableSelectionKind(doc);
    if ((kind == 1 || kind == 3) && doc.HasSelection()) {
        TPooledFragment cut(SplitRangesAtRows(doc, *doc.Selection));
        const int32_t firstEnd = RowEndPar(doc, tableFirst);
        for (const TDocRange& r : cut->Ranges()) {
            // The ranges are cut at row borders, so the first one that starts outside the table's
            // first row ends the collection.
            if (r.Start.Par < tableFirst || r.Start.Par >= firstEnd) break;
            const int32_t a = CellIndexOfPar(doc, r.Start.Par);
            // The range end is held inside the row's cell paragraphs, and the index inside the
            // record's cell count, so that a selection reaching the row end does not yield a cell
            // that is not there.
            const int32_t b = std::min(CellIndexOfPar(doc, std::min(r.End.Par, firstEnd - 1)), CellCountOf(first) - 1);
            for (int32_t c = a; c <= b; ++c) {
                sum += CellWidth(first, c);
                smallest = std::min(smallest, CellWidth(first, c));
                ++n;
                firstIndex = firstIndex < 0 ? c : std::min(firstIndex, c);
                lastIndex = std::max(lastIndex, c);
            }
        }
    }
    // Tests what the narrowest cell keeps after giving up its share of one part in n + 1. With
    // three cells, the narrowest 240 wide, 3 * 240 / 4 = 180 passes; at 239 the integer division
    // gives 179 and the new column takes a neighbour's width instead.
    bool share = n > 0 && int64_t(n) * smallest / (n + 1) > kMinSharedWidth;
    if (share) {
        const int32_t at = SlotAtBorder(first, x);
        if (at < 0) {
            share = false;
        } else {
            // The span reaches back to the border's cell.
            if (at == 0)
                firstIndex = 0;
            else {
                // The new column stands to the right of cell at - 1, so that cell joins those that
                // give up width even if it was not selected. The count and sum are taken again
                // afterwards because the span may have grown, also over cells in between.
                firstIndex = std::min(firstIndex, at - 1);
                lastIndex = std::max(lastIndex, at - 1);
            }
            n = lastIndex - firstIndex + 1;
            sum = 0;
            for (int32_t c = firstIndex; c <= lastIndex; ++c) sum += CellWidth(first, c);
            // One row that lacks a cell of the span, or has a border elsewhere, turns sharing off
            // for the whole table. Shrinking the cells would otherwise pull apart columns that
            // line up now.
            for (size_t r = 1; r < rows.size() && share; ++r) {
                if (CellCountOf(*rows[r]) <= lastIndex) share = false;
                for (int32_t c = firstIndex; c <= lastIndex && share; ++c)
                    share = AlmostEqual(rows[r]->Cells[c].RightEdge, first.Cells[c].RightEdge);
            }
        }
    }
    // The old edges are kept as values, since each row is later compared with them while its own
    // edges are being rewritten.
    std::vector<int32_t> shared;
    if (share)
        for (int32_t c = firstIndex; c <= lastIndex; ++c) shared.push_back(first.Cells[c].RightEdge);

    int32_t w = 0;
    if (share) {
        // The new column gets an equal part of the span: two cells of 2000 give 4000 / 3 = 1333.
        w = int32_t(sum / (n + 1));
    } else {
        // Without sharing, the column is as wide as the narrowest cell left of the border over the
        // rows that have a border at x. At a row's left edge its first cell is measured instead.
        // If no row has a border there, the command is refused.
        int32_t best = INT32_MAX;
        for (const TTableRow* row : rows) {
            const int32_t at = SlotAtBorder(*row, x);
            if (at >= 0 && CellCountOf(*row) > 0) best = std::min(best, CellWidth(*row, std::max(at - 1, 0)));
        }
        if (best == INT32_MAX) throw EEditRefused("No cell border of the table lies there");
        w = best;
    }

    // Every row that gets a cell must have room for it.
    for (const TTableRow* row : rows)
        if (DeltaBeyondTolerance(row->LeftEdge, x) <= 0 && SlotAtBorder(*row, x) >= 0 &&
            CellCountOf(*row) >= kMaxRowCells) {
            ShowLimitMessage();
            return false;
        }

    std::vector<std::unique_ptr<TTableRow>> blocks(rows.size());
    int32_t caretPar = -1;
    // Goes from the last row to the first, because each inserted cell moves the paragraphs below
    // it and the entries of starts for the rows above must stay valid. The caret paragraph is
    // overwritten on each pass and so ends up in the topmost row that got a cell, where no later
    // insertion can displace it.
    for (size_t r = rows.size(); r-- > 0;) {
        auto block = CopyOfRow(*rows[r]);
        TTableRow& b = *block;
        const int32_t count = CellCountOf(b);
        if (DeltaBeyondTolerance(b.LeftEdge, x) > 0) {
            // The row lies right of the new column: it moves right.
            b.LeftEdge += w;
            ShiftCells(b, 0, w);
            blocks[r] = std::move(block);
            continue;
        }
        const int32_t at = SlotAtBorder(b, x);
        if (at < 0) {
            // x lies inside a cell: the cell widens.
            for (int32_t c = 0; c < count; ++c)
                if (DeltaBeyondTolerance(x, CellLeft(b, c)) > 0 && DeltaBeyondTolerance(b.Cells[c].RightEdge, x) > 0) {
                    ShiftCells(b, c, w);
                    break;
                }
            blocks[r] = std::move(block);
            continue;
        }
        if (share) {
            // delta adds up what the cells so far have given up, and each edge moves left by that
            // total. Widths are measured between the old edges, hence oldLeft.
            int64_t delta = 0;
            int32_t oldLeft = b.LeftEdge;
            for (int32_t c = 0; c < count; ++c) {
                const int32_t oldRight = b.Cells[c].RightEdge;
                const bool shrinks =
                        std::any_of(shared.begin(), shared.end(), [&](int32_t e) { return AlmostEqual(e, oldRight); });
                if (shrinks) {
                    const int64_t width = int64_t(oldRight) - oldLeft;
                    // The kept width is width * n / (n + 1), rounded to the nearest unit. For
                    // edges 2000, 4000, 6000 with the first two cells sharing, each keeps 1333 and
                    // gives up 667, so the edges become 1333, 2666, 4666. The new cell of 1333 at
                    // slot 2 then ends at 3999 and the row at 5999, against 6000 before.
                    delta += width - (width * n * 2 + (n + 1)) / (2 * (n + 1));
                }
                b.Cells[c].RightEdge = int32_t(oldRight - delta);
                oldLeft = oldRight;
            }
        }
        // The new cell is modelled on the cell left of the border, or on the first cell when the
        // border is the row's left edge.
        const int32_t model = std::max(at - 1, 0);
        const int32_t modelPar = CellStart(doc, starts[r], model);
        TCharFormat chars;
        doc.CharFormatInPar(modelPar, 0, chars);
        const TParFormat par = doc.Par(modelPar)->Format;
        const int32_t border = CellLeft(b, at);
        OpenCellSlots(b, at, 1, b.Cells[model]);
        // The new cell first gets zero width by ending at the border. The shift that follows
        // starts at the new cell itself, which gives it the width w and moves the cells behind it
        // by the same amount.
        b.Cells[at].RightEdge = border;
        ShiftCells(b, at, w);
        caretPar = InsertEmptyCells(doc, starts[r], at, 1, chars, par);
        blocks[r] = std::move(block);
    }
    StoreBlocks(doc, tableFirst, rows, blocks);
    if (caretPar >= 0) SetCaret(doc, TDocPos{caretPar, 0, 0, 0});
    ClearPostSelection(doc);
    return true;
}

// The scratch marks of the cells while cells are pushed down.
enum TPushMark : uint8_t { kPlain, kToPush, kMoved, kEmpty, kUnmovable };

// The cell's edges; in a row not laid out yet the cells stand 1440 twips
// apart, so that the cells of one index line up.
void EdgesOf(const TTableRow& row, int32_t c, bool placed, int32_t& left, int32_t& right) {
    if (!placed) {
        // Gives every cell index the same column in all rows: cell 2 reaches from 2880 to 4320
        // wherever it occurs.
        left = c * 1440;
        right = left + 1440;
        return;
    }
    left = CellLeft(row, c);
    right = row.Cells[c].RightEdge;
}

// Swaps the empty cell paragraph at e with the cell paragraphs
// first..last above it: the content goes down to e's place, the empty
// paragraph up to the content's.
void SwapDown(TDoc& doc, int32_t first, int32_t last, int32_t e) {
    // The first move puts the empty paragraph above the content, which then occupies first + 1 to
    // last + 1. The target e + 1 of the second move is the place behind the old position of e,
    // unchanged so far because the paragraph moved from there to above. The order of the two calls
    // matters for these numbers.
    MoveParagraphsTo(doc, e, e, first);
    MoveParagraphsTo(doc, first + 1, last + 1, e + 1);
}

// Pushes the selected cells of the table at tableFirst down by as many
// rows as the selection has, adding rows at the table's end.
void PushCellsDown(TDoc& doc, int32_t tableFirst) {
    // Works on a copy of the selection, as the ranges are widened to whole cells and the
    // document's own selection should not change by that. Without a selection the caret's cell is
    // used.
    TPooledFragment cells(AcquireFragment());
    cells->Assign(*doc.Selection);
    if (!doc.HasSelection()) {
        TDocRange cell;
        GetCellRange(doc, doc.Caret.Par, cell);
        cells->SetRange(cell.Start.Par, cell.Start.Offset, cell.End.Par, cell.End.Offset);
    }
    ExpandRangesToCells(doc, *cells);
    // The selected cells by row and index; covered cells are not selected.
    std::vector<int32_t> starts = TableRowStarts(doc, tableFirst);
    std::vector<std::pair<int32_t, int32_t>> selected;
    for (const TDocRange& r : cells->Ranges()) {
        if (!IsTablePar(doc, r.Start.Par) || IsRowEndPar(doc, r.Start.Par)) continue;
        const int32_t first = RowFirstPar(doc, r.Start.Par);
        const auto at = std::find(starts.begin(), starts.end(), first);
        if (at == starts.end()) continue;
        if (IsVMergeContinuation(doc, r.Start.Par)) continue;
        selected.emplace_back(int32_t(at - starts.begin()), CellIndexOfPar(doc, r.Start.Par));
    }
    if (selected.empty()) throw EEditRefused("No cell is selected");
    // The selected cells may share rows, so the distinct rows are counted. That number k is both
    // how many rows are added and how many steps the contents move.
    std::vector<int32_t> selectedRows;
    for (const auto& [r, c] : selected)
        if (std::find(selectedRows.begin(), selectedRows.end(), r) == selectedRows.end()) selectedRows.push_back(r);
    const int32_t k = int32_t(selectedRows.size());
    const int32_t firstSelectedRow = *std::min_element(selectedRows.begin(), selectedRows.end());

    const int32_t oldRows = int32_t(starts.size());
    TTableRow* last = TableRowOf(doc, starts.back());
    if (!last) throw EEditRefused("A row of the table has no record");
    // Each added row copies the same old last row. The rows give the pushed contents empty cells
    // to end in, so that nothing below the selection is overwritten.
    for (int32_t i = 0; i < k; ++i) InsertRowCopy(doc, tableFirst, *last, nullptr);

    // The row starts are read again because appending a row can move the old last row, and the
    // records are then collected for old and new rows together. From here on starts, rows, blocks
    // and marks share one row index.
    starts = TableRowStarts(doc, tableFirst);
    const std::vector<TTableRow*> rows = RowsOfStarts(doc, starts);
    std::vector<std::unique_ptr<TTableRow>> blocks;
    std::vector<std::vector<uint8_t>> marks;
    bool placed = true;
    for (size_t r = 0; r < rows.size(); ++r) {
        blocks.push_back(CopyOfRow(*rows[r]));
        // The record counts the cells the paragraphs hold.
        blocks.back()->CellCount = std::min(CellsOfRow(doc, starts[r]), kMaxRowCells);
        // One row without a layout switches the whole table to columns by cell index, as mixing
        // real edges with assumed ones would not line up.
        placed &= IsPlaced(*blocks.back());
        marks.emplace_back(size_t(blocks.back()->CellCount), int32_t(r) >= oldRows ? kEmpty : kPlain);
    }
    for (const auto& [r, c] : selected)
        if (c < int32_t(marks[size_t(r)].size())) marks[size_t(r)][size_t(c)] = kToPush;
    // Which cells were to be pushed: they stay so when content reaches them.
    std::vector<std::vector<uint8_t>> chosen;
    for (const auto& row : marks) {
        chosen.emplace_back(row.size(), 0);
        for (size_t c = 0; c < row.size(); ++c) chosen.back()[c] = row[c] == kToPush;
    }

    const int32_t rowCount = int32_t(rows.size());
    // Each round moves the contents one step. In a column A, B, C with A and B selected, two rows
    // are added. In round one B pushes C down and takes its place, then A moves into the gap:
    // empty, A, B, C, empty. The cell now holding A was chosen, so round two pushes it again:
    // empty, empty, A, B, C. The selected rows end up empty.
    for (int32_t round = 0; round < k; ++round) {
        // A moved mark only holds for one round: it keeps a cell from receiving content twice in
        // that round. Before the next one such cells become ordinary cells that can be pushed on.
        for (auto& row : marks)
            for (uint8_t& m : row)
                if (m == kMoved) m = kPlain;
        // Lower rows go first, so that a selected cell below has already made room when the one
        // above it looks for a path.
        for (int32_t r = rowCount - 1; r >= 0; --r) {
            for (int32_t c = 0; c < int32_t(marks[size_t(r)].size()); ++c) {
                if (marks[size_t(r)][size_t(c)] != kToPush) continue;
                int32_t left, right;
                EdgesOf(*blocks[size_t(r)], c, placed, left, right);
                // The column path down from the cell to the first empty cell.
                std::vector<std::pair<int32_t, int32_t>> path{{r, c}};
                bool reached = false;
                for (int32_t rr = r + 1; rr < rowCount && !reached; ++rr) {
                    TTableRow& row = *blocks[size_t(rr)];
                    std::vector<uint8_t>& rowMarks = marks[size_t(rr)];
                    // The search starts right of the last cell in this row that is still to be
                    // pushed or has taken content in this round. Contents pushed from neighbouring
                    // cells so keep their order from left to right and do not land in the same
                    // cell.
                    int32_t from = 0;
                    for (int32_t q = 0; q < int32_t(rowMarks.size()); ++q)
                        if (rowMarks[size_t(q)] == kToPush || rowMarks[size_t(q)] == kMoved) from = q + 1;
                    // The first cell that shares an edge with the column or overlaps it wins.
                    // Failing that, the nearest cell ending left of the column is taken, and last
                    // the first usable one. For a column from 2000 to 4000, a cell from 1000 to
                    // 2500 matches because its right edge lies inside. Cells covered by a merge
                    // are passed over.
                    int32_t pick = -1, before = -1, firstCandidate = -1;
                    for (int32_t q = from; q < CellCountOf(row) && pick < 0; ++q) {
                        if (IsCovered(row.Cells[q])) continue;
                        if (firstCandidate < 0) firstCandidate = q;
                        int32_t l, rgt;
                        EdgesOf(row, q, placed, l, rgt);
                        const bool overlaps =
                                (DeltaBeyondTolerance(l, left) <= 0 && DeltaBeyondTolerance(rgt, right) >= 0) ||
                                (DeltaBeyondTolerance(l, left) > 0 && DeltaBeyondTolerance(l, right) < 0) ||
                                (DeltaBeyondTolerance(rgt, left) > 0 && DeltaBeyondTolerance(rgt, right) < 0);
                        if (AlmostEqual(l, left) || AlmostEqual(rgt, right) || overlaps)
                            pick = q;
                        else if (DeltaBeyondTolerance(rgt, left) <= 0)
                            before = q;
                    }
                    if (pick < 0) pick = before >= 0 ? before : firstCandidate;
                    if (pick < 0) {
                        // The row has no cell left: it gets one, unless full.
                        const int32_t count = CellCountOf(row);
                        // A row that is full, or has no cell to take as a model, ends the path
                        // without an empty cell. The selected cell then becomes unmovable and
                        // keeps its content in this and the later rounds.
                        if (count >= kMaxRowCells || count == 0) break;
                        const int32_t lastPar = CellLastPar(doc, CellStart(doc, starts[size_t(rr)], count - 1));
                        TCharFormat chars;
                        doc.CharFormatInPar(lastPar, 0, chars);
                        InsertEmptyCells(doc, starts[size_t(rr)], count, 1, chars, doc.Par(lastPar)->Format);
                        const int32_t width = placed ? CellWidth(row, count - 1) : 0;
                        OpenCellSlots(row, count, 1, row.Cells[count - 1]);
                        // The added cell is as wide as the one before it. In a table not laid out
                        // the copied undefined edge simply stays.
                        if (placed) row.Cells[count].RightEdge = row.Cells[count - 1].RightEdge + width;
                        rowMarks.push_back(kEmpty);
                        // marks and chosen must grow together with the record and the text, as all
                        // of them are read with the same cell index. The new cell was not
                        // selected, so it is not pushed again in a later round.
                        chosen[size_t(rr)].push_back(0);
                        // The new cell added a paragraph, so the starts of the rows below have
                        // moved.
                        starts = TableRowStarts(doc, tableFirst);
                        pick = count;
                    }
                    path.emplace_back(rr, pick);
                    reached = rowMarks[size_t(pick)] == kEmpty;
                }
                if (!reached) {
                    marks[size_t(r)][size_t(c)] = kUnmovable;
                    continue;
                }
                // The contents move one step down the path, from the bottom.
                for (size_t j = path.size() - 1; j > 0; --j) {
                    const auto [ur, uc] = path[j - 1];
                    const auto [lr, lc] = path[j];
                    TTableCell& lower = blocks[size_t(lr)]->Cells[lc];
                    // The cell's properties travel down with its content, but the right edge
                    // belongs to the column position and stays with the lower cell.
                    const int32_t edge = lower.RightEdge;
                    lower = blocks[size_t(ur)]->Cells[uc];
                    lower.RightEdge = edge;
                    uint8_t& lowerMark = marks[size_t(lr)][size_t(lc)];
                    lowerMark = chosen[size_t(lr)][size_t(lc)] ? kToPush : kMoved;
                    const int32_t upperFirst = CellStart(doc, starts[size_t(ur)], uc);
                    const int32_t upperLast = CellLastPar(doc, upperFirst);
                    const int32_t e = CellStart(doc, starts[size_t(lr)], lc);
                    // SwapDown carries exactly one paragraph up from the target, so a target of
                    // several paragraphs would be torn apart. The command refuses instead.
                    if (CellLastPar(doc, e) != e) throw EEditRefused("A cell on the way is not empty");
                    SwapDown(doc, upperFirst, upperLast, e);
                    // The two cells may differ in their number of paragraphs. If the content has
                    // three, the upper row loses two and the lower row gains two, which shifts the
                    // row starts between them.
                    starts = TableRowStarts(doc, tableFirst);
                    marks[size_t(ur)][size_t(uc)] = kEmpty;
                }
            }
        }
    }
    // Only now do the changed records reach the document. Until here the text was rearranged while
    // the record changes were collected in blocks.
    StoreBlocks(doc, tableFirst, rows, blocks);

    // The new empty cells of the selected rows are selected.
    TCompoundFragment& selection = *doc.CurrentPostActions().Selection;
    selection.Clear();
    bool any = false;
    for (int32_t r = firstSelectedRow; r < std::min(firstSelectedRow + k, rowCount); ++r)
        for (int32_t c = 0; c < int32_t(marks[size_t(r)].size()); ++c) {
            if (marks[size_t(r)][size_t(c)] != kEmpty) continue;
            const int32_t p = CellStart(doc, starts[size_t(r)], c);
            const TDocRange cell{TDocPos{p, 0, 0, 0}, TDocPos{p, doc.Par(p)->Length, 0, 0}};
            if (!any)
                *selection.GetRange(0) = cell;
            else
                selection.Add(cell);
            any = true;
        }
}

}  // namespace

// ---- new tables ----

std::unique_ptr<TTableRow> NewTableRow(TDoc& doc, int32_t r, int32_t n, int32_t columns) {
    // The count is limited to what a record can hold before the cells are filled. The row starts
    // with built-in margins and borders, which remain if there is no template. Its cell edges stay
    // undefined, so IsPlaced is false for it until a layout or repair supplies them.
    columns = std::clamp(columns, 0, kMaxRowCells);
    auto row = std::make_unique<TTableRow>();
    row->TableWidth = 5000;
    row->DefaultMargins[0] = 108;
    row->DefaultMargins[2] = 108;
    row->CellCount = columns;
    for (int32_t c = 0; c < columns; ++c) {
        TTableCell& cell = row->Cells[c];
        cell.RightEdge = kUndefined32;
        for (TBorder& b : cell.Borders) b = TBorder{10, 1, kAutoColor, 0, {0, 0, 0}};
    }
    const auto tmpl = DefaultTemplate();
    if (!tmpl) return row;
    const TOwnedList<TTableRow>& rows = *tmpl->Rows;
    // Alignment, left edge and table width come from the first template row for every new row, so
    // that all rows of the table agree. Height rule, header flag, margins and cell properties come
    // from the template row that matches the new row's position.
    const TTableRow& head = *rows.Item(0);
    const TTableRow& chosen = *rows.Item(TemplateIndex(r, n, rows.Count));
    row->Alignment = head.Alignment;
    row->LeftEdge = head.LeftEdge;
    row->TableWidth = head.TableWidth;
    row->NoBreak = chosen.NoBreak;
    row->HeaderRow = chosen.HeaderRow;
    row->HeightRule = chosen.HeightRule;
    std::copy(std::begin(chosen.DefaultMargins), std::end(chosen.DefaultMargins), std::begin(row->DefaultMargins));
    const int32_t templateCells = CellCountOf(chosen);
    for (int32_t c = 0; c < columns && templateCells > 0; ++c) {
        TTableCell& cell = row->Cells[c];
        // Columns are matched like rows: with five columns and three template cells the new cells
        // take template cells 0, 1, 1, 1, 2.
        const TTableCell& model = chosen.Cells[TemplateIndex(c, columns, templateCells)];
        cell.MergeFirst = cell.Merged = 0;
        std::copy(std::begin(model.Margins), std::end(model.Margins), std::begin(cell.Margins));
        cell.VerticalAlignment = model.VerticalAlignment;
        std::copy(std::begin(model.Borders), std::end(model.Borders), std::begin(cell.Borders));
        cell.Shading = model.Shading;
    }
    return row;
}

void InsertTable(TDoc& doc, int32_t rows, int32_t columns, bool join, const TList* templateRows) {
    // All arguments, including each supplied row format, are checked before the document is
    // touched, since the paragraph breaks inserted further down already change the text.
    if (columns < 1 || columns > kMaxRowCells) throw EEditRefused(kRowCellLimitMessage);
    if (rows < 1 || rows > kMaxNewTableRows) throw EEditRefused("A new table has 1 to 16384 rows");
    if (templateRows) {
        if (templateRows->Count < rows) throw EEditRefused("There are fewer row formats than rows");
        for (int32_t r = 0; r < rows; ++r) {
            const TTableRow* block = templateRows->ItemAs<TTableRow>(r);
            if (!block || block->CellCount != columns) throw EEditRefused("A row format does not fit the table");
        }
    }

    // The end of the selection, or the caret.
    TDocPos pos = doc.Caret;
    if (doc.HasSelection()) {
        // The end that lies furthest back among all ranges is used, as the ranges need not be in
        // order. The selected text is kept; the table goes behind it.
        pos = doc.Selection->Ranges().front().End;
        for (const TDocRange& r : doc.Selection->Ranges())
            if (PosAfter(r.End, pos)) pos = r.End;
    }
    if (pos.Par < 0 || pos.Par >= doc.Pars.Count) throw EEditRefused("A position lies outside the document");
    const uint8_t story = uint8_t(doc.StoryOfPar(pos.Par));
    const int32_t storyFirst = doc.StoryFirstPar(story);
    const int32_t storyLast = std::min(doc.StoryLastPar(story), doc.Pars.Count - 1);
    // A position at the end of a paragraph becomes the start of the next one, so no needless empty
    // paragraph is split off. The result may lie behind the story's last paragraph, which is
    // handled below.
    if (pos.Offset >= doc.Par(pos.Par)->Length) pos = TDocPos{pos.Par + 1, 0, 0, 0};
    // Tables do not nest.
    if (pos.Par <= storyLast && IsTablePar(doc, pos.Par)) throw EEditRefused("A table cannot be put into a table");
    const char16_t breakUnit = u'\r';
    const std::span<const uint8_t> parBreak(reinterpret_cast<const uint8_t*>(&breakUnit), sizeof breakUnit);
    // A table has to begin at a paragraph start, so a position inside a paragraph splits it: {7,
    // 4} breaks paragraph 7 and the table starts at 8. At a paragraph start directly below another
    // table, a break is put between the two unless join asks for them to run together. The test
    // against storyFirst keeps the look at the previous paragraph inside the story.
    if (pos.Par <= storyLast && (pos.Offset > 0 || (!join && pos.Par > storyFirst && IsTablePar(doc, pos.Par - 1)))) {
        doc.UpdateTypingFormat(pos, true);
        doc.InsertText(parBreak, pos, 0);
        pos = TDocPos{pos.Par + 1, 0, 0, 0};
    } else if (pos.Par > storyLast) {
        // The story keeps an ordinary paragraph after the table.
        if (IsTablePar(doc, storyLast)) throw EEditRefused("The story ends in a table");
        // The break goes in before the last paragraph's own final unit. This leaves an empty
        // paragraph at storyLast + 1, and the table is inserted in front of it.
        const TDocPos end{storyLast, doc.Par(storyLast)->Length - 1, 0, 0};
        doc.UpdateTypingFormat(end, true);
        doc.InsertText(parBreak, end, 0);
        pos = TDocPos{storyLast + 1, 0, 0, 0};
    }

    TCharFormat chars;
    doc.CharFormatAt(pos, chars);
    TParFormat par = CellParFormat(doc.Par(pos.Par)->Format);
    const auto tmpl = templateRows ? nullptr : DefaultTemplate();
    TMemory stream;
    // One stream collects the whole table while `incoming` takes the row records. Each record is
    // added after its handle has been written, and all of them are kept only when the insertion
    // has succeeded.
    TIncomingObjects incoming(doc);
    for (int32_t r = 0; r < rows; ++r) {
        std::unique_ptr<TTableRow> row;
        const TTableRow* chosen = nullptr;
        if (templateRows) {
            row = CopyOfRow(*templateRows->ItemAs<TTableRow>(r));
        } else {
            row = NewTableRow(doc, r, rows, columns);
            if (tmpl) chosen = tmpl->Rows->Item(TemplateIndex(r, rows, tmpl->Rows->Count));
        }
        for (int32_t c = 0; c < columns; ++c) {
            // The template cell's formats, but the position's font, size,
            // character style and language, and the position's paragraph
            // style, list and breaks; the overrides accumulate.
            const int32_t cells = chosen ? CellCountOf(*chosen) : 0;
            const int32_t pair = cells > 0 ? chosen->Cells[TemplateIndex(c, columns, cells)].FormatPair : -1;
            // The pair is a byte offset to a paragraph format followed directly by a character
            // format. Both must lie completely within the template's data, and the 64-bit sum
            // cannot overflow for a large offset.
            if (pair >= 0 && int64_t(pair) + kParFormatSize + int64_t(sizeof(TCharFormat)) <= tmpl->Formats.Size) {
                TParFormat modelPar;
                TCharFormat modelChars;
                std::memcpy(&modelPar, tmpl->Formats.Data + pair, kParFormatSize);
                std::memcpy(&modelChars, tmpl->Formats.Data + pair + kParFormatSize, sizeof modelChars);
                for (int32_t a = 0; a < kCharAttrCount; ++a)
                    if (a != kCharFont && a != kCharSize && a != kCharStyle && a != kCharLanguage &&
                        modelChars[a] != kUndefined32)
                        chars[a] = modelChars[a];
                for (int32_t a = 0; a < kParAttrCount; ++a)
                    if (a != kParPageBreakBefore && a != kParStyle && a != kParOutlineLevel && a != kParList &&
                        a != kParListLevel && !IsParAttrUndefined(modelPar, a))
                        CopyParAttr(par, a, modelPar);
                // The template's paragraph format may have overwritten the keep settings or the
                // table flag, so the rules for cell paragraphs are applied again.
                par = CellParFormat(par);
            }
            AppendCell(stream, chars, par);
        }
        AppendRowEnd(stream, *row, DefaultCharFormat(), TableCellParFormat());
        incoming.Add(std::move(row));
    }
    // Each row brings one paragraph per cell and one for its end mark: two rows of three columns
    // make 8 paragraphs.
    doc.InsertContent(stream, pos, 0, story, rows * (columns + 1));
    incoming.Keep();
    doc.NormalizeTable(pos.Par);
    SetCaret(doc, pos);
}

// ---- rows ----

void InsertRowOrColumnAt(TDoc& doc) {
    // The request is passed through the editing state and copied here before the document changes.
    // Kind 1 inserts a row; every other value takes the column branch.
    const TTableInsertState state = EditingState(doc).TableInsertState;
    if (!IsTablePar(doc, state.TablePar)) throw EEditRefused("No table is named for the insertion");
    const int32_t tablePar = state.TablePar;
    if (state.Kind != 1) {
        // A false result means the limit message was shown and nothing was inserted, so there is
        // nothing to normalise.
        if (InsertColumnAtBorder(doc, tablePar, state.X)) {
            doc.NormalizeTable(tablePar);
            ClearPostSelection(doc);
        }
        return;
    }
    TTableRow* source = HandleTo<TTableRow>(state.Source);
    TTableRow* before = state.Before == kNoHandle ? nullptr : HandleTo<TTableRow>(state.Before);
    // An empty Before means appending the row to the table. A handle that is set but leads to no
    // row is refused, so that the row does not end up in the wrong place.
    if (!source || (state.Before != kNoHandle && !before)) throw EEditRefused("The row to insert is not known");
    const int32_t at = InsertRowCopy(doc, tablePar, *source, before);
    const int32_t deleted = doc.NormalizeTable(at);
    // Rows the repair deleted may lie above the new row.
    if (!(deleted & 1)) SetCaret(doc, TDocPos{at, 0, 0, 0});
}

int32_t InsertRows(TDoc& doc, bool above) {
    if (!SelectionInTable(doc)) throw EEditRefused("The selection is not in a table");
    std::vector<TTableRow*> rows = SelectedRows(doc);
    if (rows.empty()) throw EEditRefused("The selection is not in a table");
    // Inserting above the first row does not invalidate this number: the new row then starts at
    // the same paragraph and becomes the table's first.
    const int32_t tableFirst = TableFirstPar(doc, rows.front()->Range.Start.Par);
    {
        // The flag holds only for this block. InsertRowOrColumnAt asks for normalisation after
        // every single row, while the repair wanted here is the one call after the block, when all
        // rows are in place.
        TStateFlag hold(doc, kStateNoTableNormalize);
        // Runs of consecutive rows, handled from the last.
        std::vector<std::pair<size_t, size_t>> runs;
        for (size_t k = 0; k < rows.size(); ++k) {
            if (k > 0 && rows[k]->Range.Start.Par == rows[k - 1]->Range.End.Par + 1)
                runs.back().second = k;
            else
                runs.emplace_back(k, k);
        }
        // Selected rows 2, 3 and 5 form the runs 2 to 3 and 5. The later run goes first, so its
        // new rows do not move the rows of the earlier one. A run gets as many new rows as it has,
        // all copied from its first row (above) or its last row (below).
        for (size_t k = runs.size(); k-- > 0;) {
            const auto [from, to] = runs[k];
            TTableRow* source = above ? rows[from] : rows[to];
            TTableRow* before = rows[from];
            if (!above) {
                // The row after the run is the one to insert before. If the run ends the table
                // there is none, and the null pointer makes InsertRowCopy append.
                const int32_t next = rows[to]->Range.End.Par + 1;
                before = next <= TableLastPar(doc, tableFirst) && IsTablePar(doc, next) ? TableRowOf(doc, next)
                                                                                        : nullptr;
            }
            for (size_t i = from; i <= to; ++i) {
                EditingState(doc).TableInsertState =
                        TTableInsertState{1, tableFirst, 0, source->Handle, before ? before->Handle : kNoHandle};
                InsertRowOrColumnAt(doc);
            }
        }
    }
    return doc.NormalizeTable(tableFirst);
}

// ---- columns ----

bool InsertColumns(TDoc& doc, bool left, const TCompoundFragment* fragment, bool checkOnly) {
    if (fragment ? IsEmptyFragment(fragment) || !IsTablePar(doc, fragment->Ranges().front().Start.Par)
                 : !SelectionInTable(doc))
        throw EEditRefused("The selection is not in a table");
    // Without a fragment the column runs through all rows of the table. With one, only the row in
    // which the fragment starts is changed; InsertCells uses this to widen single rows. Slots,
    // width and limit are worked out first, and the text is changed only after checkOnly has
    // returned.
    const int32_t anyPar = fragment ? fragment->Ranges().front().Start.Par : doc.SelStartPos().Par;
    const int32_t tableFirst = TableFirstPar(doc, anyPar);

    // The rows and the selected cells.
    std::vector<int32_t> starts;
    TPooledFragment cut(AcquireFragment());
    cut->Clear();
    bool onRowEnds = false;
    if (fragment) {
        starts.push_back(RowFirstPar(doc, anyPar));
        cut->Assign(*fragment);
        onRowEnds = IsRowEndPar(doc, anyPar);
    } else {
        starts = TableRowStarts(doc, tableFirst);
        if (doc.HasSelection()) {
            cut.reset(SplitRangesAtRows(doc, *doc.Selection));
            onRowEnds = IsEmptyFragment(cut.get());
        } else {
            onRowEnds = IsRowEndPar(doc, doc.Caret.Par);
            if (!onRowEnds) {
                TDocRange cell;
                GetCellRange(doc, doc.Caret.Par, cell);
                cut->SetRange(cell.Start.Par, cell.Start.Offset, cell.End.Par, cell.End.Offset);
            }
        }
    }
    const std::vector<TTableRow*> rows = RowsOfStarts(doc, starts);

    // How many columns, at which edge (or cell index in rows not laid out).
    int32_t n = 1;
    int32_t edge = 0;
    int32_t index = 0;  // the insertion slot in the selection's row
    const TTableRow* selectedRow = nullptr;
    // On row-end marks there is no selected cell to measure. Then n stays 1 and selectedRow null,
    // and each row gets its cell behind the last one.
    if (!onRowEnds) {
        const TDocRange& head = cut->Ranges().front();
        const int32_t rowFirst = RowFirstPar(doc, head.Start.Par);
        selectedRow = TableRowOf(doc, rowFirst);
        if (!selectedRow) throw EEditRefused("A row of the table has no record");
        bool whole = true;
        int32_t lowest = INT32_MAX, highest = -1, count = 0;
        for (const TDocRange& r : cut->Ranges()) {
            if (!IsTablePar(doc, r.Start.Par) || !IsTablePar(doc, r.End.Par)) {
                whole = false;
                continue;
            }
            // A range counts as whole if it starts at the first unit of a cell and ends at the end
            // of a cell. Only if all ranges are whole does the number of cells in the first
            // selected row set the number of new columns. Two whole cells give two columns, while
            // part of a cell gives one.
            whole &= r.Start.Offset == 0 && CellFirstPar(doc, r.Start.Par) == r.Start.Par &&
                     CellLastPar(doc, r.End.Par) == r.End.Par && r.End.Offset >= doc.Par(r.End.Par)->Length;
            if (RowFirstPar(doc, r.Start.Par) != rowFirst) continue;
            const int32_t a = CellIndexOfPar(doc, r.Start.Par);
            const int32_t b = CellIndexOfPar(doc, r.End.Par);
            lowest = std::min(lowest, a);
            highest = std::max(highest, b);
            count += b - a + 1;
        }
        if (highest < 0) throw EEditRefused("The selection is not in a table");
        highest = std::min(highest, CellCountOf(*selectedRow) - 1);
        lowest = std::min(lowest, highest);
        if (whole) n = std::clamp(count, 1, kMaxRowCells);
        index = left ? lowest : highest + 1;
        edge = left ? CellLeft(*selectedRow, lowest) : selectedRow->Cells[highest].RightEdge;
    }
    const bool placed = std::all_of(rows.begin(), rows.end(), [](const TTableRow* r) { return IsPlaced(*r); });

    // Where each row takes the new cells; -1 none.
    std::vector<int32_t> slots(rows.size(), -1);
    for (size_t r = 0; r < rows.size(); ++r) {
        const TTableRow& row = *rows[r];
        const int32_t count = CellCountOf(row);
        if (onRowEnds) {
            slots[r] = count;
        } else if (!placed) {
            // Without a layout the slot is the same cell index in every row, limited to the row's
            // cell count, so a shorter row gets the cells at its end.
            slots[r] = rows[r] == selectedRow || fragment == nullptr ? std::min(index, count) : -1;
        } else {
            const int32_t at = SlotAtBorder(row, edge);
            // The edge must have a cell on the chosen side.
            if (at >= 0 && (left ? at < count : at > 0)) slots[r] = at;
        }
    }
    // Width: the narrowest cell beside the edge on the chosen side.
    int32_t w = 0;
    // When the new cells follow the row ends no border is compared, so the width falls back to
    // that of the last cell in the first row.
    if (placed) {
        int32_t best = INT32_MAX;
        for (size_t r = 0; r < rows.size(); ++r) {
            const int32_t at = slots[r];
            if (at < 0 || onRowEnds) continue;
            best = std::min(best, CellWidth(*rows[r], left ? at : at - 1));
        }
        if (best == INT32_MAX) {
            const TTableRow& head = *rows.front();
            best = CellCountOf(head) > 0 ? CellWidth(head, CellCountOf(head) - 1) : 0;
        }
        w = best;
    }
    // The limit, before anything changes.
    for (size_t r = 0; r < rows.size(); ++r)
        if (slots[r] >= 0 && CellCountOf(*rows[r]) + n > kMaxRowCells) {
            if (!checkOnly) ShowLimitMessage();
            return false;
        }
    // Everything up to here only reads, so a check leaves the document unchanged and reports the
    // limit only by its result, without a message.
    if (checkOnly) return true;

    std::vector<std::unique_ptr<TTableRow>> blocks(rows.size());
    {
        TStateFlag hold(doc, kStateNoTableNormalize);
        // From the last row to the first, so that inserted paragraphs do not invalidate the starts
        // of the rows still to come. Rows without a slot or without a cell to copy keep a null
        // block and are left out by StoreBlocks.
        for (size_t r = rows.size(); r-- > 0;) {
            const int32_t at = slots[r];
            if (at < 0) continue;
            auto block = CopyOfRow(*rows[r]);
            TTableRow& b = *block;
            const int32_t count = CellCountOf(b);
            const int32_t model = onRowEnds ? count - 1 : left ? std::min(at, count - 1) : at - 1;
            if (model < 0) continue;
            // The formats come from the end of the model cell: its last paragraph and the last
            // unit in it.
            const int32_t modelLast = CellLastPar(doc, CellStart(doc, starts[r], model));
            TCharFormat chars;
            doc.CharFormatInPar(modelLast, doc.Par(modelLast)->Length - 1, chars);
            const TParFormat par = doc.Par(modelLast)->Format;
            const int32_t border = CellLeft(b, at);
            OpenCellSlots(b, at, n, b.Cells[model]);
            for (int32_t k = 0; k < n; ++k)
                b.Cells[at + k].RightEdge = placed ? int32_t(int64_t(border) + int64_t(k + 1) * w) : kUndefined32;
            // For a border at 3000, w = 1000 and n = 2 the new cells end at 4000 and 5000. The
            // cells behind them move right by 2000 and keep their widths.
            if (placed) ShiftCells(b, at + n, n * w);
            InsertEmptyCells(doc, starts[r], at, n, chars, par);
            blocks[r] = std::move(block);
        }
        StoreBlocks(doc, tableFirst, rows, blocks);
    }
    doc.NormalizeTable(tableFirst);
    ClearPostSelection(doc);
    return true;
}

bool CanAddColumn(TDoc& doc) {
    const int32_t i = EditingState(doc).TableInsertState.TablePar;
    if (!IsTablePar(doc, i)) return false;
    TList rows;
    TDocRange range;
    // Looks at every row, including those the new column might not reach, so one full row is
    // enough to say no.
    GetTableRows(doc, i, &rows, range);
    for (int32_t r = 0; r < rows.Count; ++r)
        if (CellCountOf(*rows.ItemAs<TTableRow>(r)) > kMaxRowCells - 1) {
            ShowLimitMessage();
            return false;
        }
    return true;
}

// ---- cells ----

void InsertCells(TDoc& doc, bool down) {
    if (!SelectionInTable(doc)) throw EEditRefused("The selection is not in a table");
    const int32_t tableFirst = TableFirstPar(doc, doc.SelStartPos().Par);
    // Pushing down needs a cell to push. With only the caret on a row's end mark there is none, so
    // that case is treated like shifting right.
    if (!down || (!doc.HasSelection() && IsRowEndPar(doc, doc.Caret.Par))) {
        // The selected cells of each row, grouped by row.
        TPooledFragment cut(AcquireFragment());
        cut->Clear();
        if (doc.HasSelection()) {
            cut.reset(SplitRangesAtRows(doc, *doc.Selection));
        } else if (IsRowEndPar(doc, doc.Caret.Par)) {
            cut->SetRange(doc.Caret.Par, 0, doc.Caret.Par, 0);
        } else {
            TDocRange cell;
            GetCellRange(doc, doc.Caret.Par, cell);
            cut->SetRange(cell.Start.Par, cell.Start.Offset, cell.End.Par, cell.End.Offset);
        }
        if (IsEmptyFragment(cut.get())) {
            // Only row-end marks are selected: a cell after each row's last.
            for (int32_t k = 0; k < doc.Selection->Count(); ++k) {
                const TDocPos at = doc.Selection->GetRange(k)->Start;
                if (k == 0)
                    cut->SetRange(at.Par, at.Offset, at.Par, at.Offset);
                else
                    cut->Add(TDocRange{at, at});
            }
        }
        std::vector<TPooledFragment> groups;
        int32_t row = -1;
        for (const TDocRange& r : cut->Ranges()) {
            if (!IsTablePar(doc, r.Start.Par)) continue;
            // Groups consecutive ranges of one row into a fragment, because InsertColumns handles
            // only one row per fragment. The ranges of a row must therefore follow each other.
            const int32_t first = RowFirstPar(doc, r.Start.Par);
            if (first != row || groups.empty()) {
                groups.emplace_back(AcquireFragment());
                groups.back()->Clear();
                *groups.back()->GetRange(0) = r;
                row = first;
            } else {
                groups.back()->Add(r);
            }
        }
        // Every row is tested before the first one changes, so the command does not stop halfway
        // with some rows widened. The test itself shows nothing, which leaves one message for the
        // whole command.
        for (const TPooledFragment& g : groups)
            if (!InsertColumns(doc, true, g.get(), true)) {
                ShowLimitMessage();
                return;
            }
        {
            TStateFlag hold(doc, kStateNoTableNormalize);
            // The fragments hold paragraph numbers from before the change. Working from the last
            // row upwards keeps those of the remaining groups valid.
            for (size_t k = groups.size(); k-- > 0;) InsertColumns(doc, true, groups[k].get(), false);
        }
        doc.NormalizeTable(tableFirst);
        return;
    }
    {
        TStateFlag hold(doc, kStateNoTableNormalize);
        PushCellsDown(doc, tableFirst);
    }
    // The new empty cells stay selected unless the repair deleted rows.
    TPooledFragment emptied(AcquireFragment());
    // The selection is saved as a copy in a fragment of its own, because the repair may alter the
    // pending one. It is put back only if bit 0 of the result is clear, since paragraph numbers
    // would no longer fit after deleted rows.
    emptied->Assign(*doc.CurrentPostActions().Selection);
    const int32_t deleted = doc.NormalizeTable(tableFirst);
    TCompoundFragment& selection = *doc.CurrentPostActions().Selection;
    if (deleted & 1)
        selection.Clear();
    else
        selection.Assign(*emptied);
}

}  // namespace vlx
