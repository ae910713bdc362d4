// Moves of the caret from cell to cell (the Tab keys) and the row added by
// Tab in a table's last cell.
//
// A covered cell (one that continues a vertical merge) is never shown: a
// move into it enters the merged cell at the top of the merge instead. The
// document remembers that cell (MergedCellEntry) and the covered cell it
// stands for (CoveredCellPar), so that the next move continues from the row
// the caret came from rather than from the merge's first row.

#include "editing/table_moves.h"

#include <memory>

#include "document/content_stream.h"
#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/table_geometry.h"
#include "document/text_support.h"
#include "editing/editing_state.h"
#include "graphics/format_attributes.h"
#include "graphics/format_records.h"

namespace vlx {

namespace {

void CheckTablePar(const TDoc& doc, int32_t i) {
    if (!IsTablePar(doc, i)) throw EEditRefused("The paragraph is not in a table");
    if (!IsRowEndPar(doc, TableLastPar(doc, i))) throw EEditRefused("The table's last row is not closed");
}

// Where a move from paragraph i starts: from the remembered covered cell
// when i is in the merged cell that was entered from it, else i.
int32_t MoveOrigin(const TDoc& doc, int32_t i) {
    if (IsRowEndPar(doc, i) || CellFirstPar(doc, i) != EditingState(doc).MergedCellEntry) return i;
    const int32_t covered = EditingState(doc).CoveredCellPar;
    // Remembered values that no longer fit the table (an edit moved the
    // paragraphs) are ignored.
    if (!IsTablePar(doc, covered) || !SameTable(doc, i, covered) || !IsVMergeContinuation(doc, covered) ||
        VMergeOriginPar(doc, covered) != EditingState(doc).MergedCellEntry)
        return i;
    return covered;
}

// A covered target is replaced by the merged cell it belongs to, and the
// entry is remembered. False when the merge's origin is itself covered (a
// broken merge): the caller moves on from there.
bool EnterMergedCell(TDoc& doc, int32_t& target, int32_t coveredPar) {
    if (!IsVMergeContinuation(doc, target)) return true;
    EditingState(doc).CoveredCellPar = coveredPar;
    target = VMergeOriginPar(doc, target);
    EditingState(doc).MergedCellEntry = target;
    return !IsVMergeContinuation(doc, target);
}

// Selects the cell's text without its end-of-cell mark, the caret at its
// start; an empty cell gets the caret alone.
void SelectCell(TDoc& doc, int32_t i) {
    TDocRange cell;
    GetCellRange(doc, i, cell);
    const int32_t last = cell.End.Par;
    const int32_t endOffset = doc.Par(last)->Length - 1;
    if (IsEmptyCell(doc, cell)) {
        doc.ClearSelection(kSelectNoRefresh);
        doc.PlaceCaretAt(cell.Start.Par, 0, kCaretCollapse, kLineEarlier);
    } else {
        doc.SelectRange(cell.Start.Par, 0, 0, endOffset, last);
        doc.PlaceCaretAt(cell.Start.Par, 0, 0, kLineEarlier);
    }
    doc.Repaint();
}

// The character format at the start of paragraph i.
TCharFormat FormatAtStart(const TDoc& doc, int32_t i) {
    const TMemory& text = *doc.Par(i)->Text;
    TCharFormat format;
    int32_t at = PosBoundary(text, 0);
    // The attribute escapes in front of the first character apply to it.
    while (at < text.Size && ItemSizeAt(text, at) == kEscapeSize && IsAttributeCode(EscapeCode(text.Data + at)))
        at += kEscapeSize;
    CharFormatAtOffset(text, at, format);
    return format;
}

// Adds a row after the table of paragraph i: the row properties of i's row
// without vertical merges, one empty paragraph per cell with the formats of
// i's cell (the last cell when i is the row's end). Returns the new row's
// first paragraph.
int32_t AddRowAfterTable(TDoc& doc, int32_t i) {
    const int32_t tableLast = TableLastPar(doc, i);
    const int32_t story = doc.StoryOfPar(i);
    if (tableLast + 1 >= doc.Pars.Count || doc.StoryOfPar(tableLast + 1) != story)
        throw EEditRefused("No row can be added to a table that ends its story");
    const TTableRow* source = TableRowOf(doc, i);
    if (!source) throw EEditRefused("The table row has no record");
    const int32_t model = CellFirstPar(doc, IsRowEndPar(doc, i) ? i - 1 : i);
    const int32_t cells = CellCountOf(*source);
    if (cells == 0) throw EEditRefused("The table row has no cells");

    auto row = std::make_unique<TTableRow>();
    CopyRowRecord(*row, *source);
    row->CellCount = cells;
    for (int32_t c = 0; c < cells; ++c) row->Cells[c].MergeFirst = row->Cells[c].Merged = 0;
    row->Changed = 1;

    const TCharFormat chars = FormatAtStart(doc, model);
    TParFormat cellFormat = doc.Par(model)->Format;
    cellFormat.InTable = 1;
    TMemory content;
    for (int32_t c = 0; c < cells; ++c) {
        const TCharFormat& plain = DefaultCharFormat();
        for (int32_t n = 0; n < kCharAttrCount; ++n)
            if (chars[n] != plain[n]) AppendCodeEscape(content, uint8_t(n), chars[n]);
        AppendCodeEscape(content, kEscCellEnd, 0);
        AppendStreamBreak(content, &cellFormat);
    }
    AppendCodeEscape(content, kEscRowEnd, int32_t(row->Handle));
    AppendStreamBreak(content, &TableCellParFormat());
    TIncomingObjects incoming(doc);
    incoming.Add(std::move(row));
    InsertContent(doc, content, TDocPos{tableLast + 1, 0, 0, 0}, 0, uint8_t(story), cells + 1);
    incoming.Keep();
    return tableLast + 1;
}

}  // namespace

void NextCellOrNewRow(TDoc& doc, int32_t i) {
    CheckTablePar(doc, i);
    int32_t from = MoveOrigin(doc, i);
    // A broken merge can send the walk back where it was; each start is
    // visited at most once per paragraph of the table.
    const int32_t tableFirst = TableFirstPar(doc, from);
    const int32_t limit = TableLastPar(doc, from) - tableFirst + 2;
    for (int32_t round = 0; round < limit; ++round) {
        const int32_t rowEnd = RowEndPar(doc, from);
        const bool lastInRow = IsRowEndPar(doc, from) || CellLastPar(doc, from) + 1 == rowEnd;
        if (lastInRow && rowEnd == TableLastPar(doc, from)) {
            const int32_t first = AddRowAfterTable(doc, from);
            EditingState(doc).MergedCellEntry = EditingState(doc).CoveredCellPar = -1;
            doc.Selection->Clear();
            doc.Caret = TDocPos{first, 0, 0, 0};
            TPostActions& post = doc.CurrentPostActions();
            post.Caret = doc.Caret;
            if (post.Selection) post.Selection->Clear();
            return;
        }
        int32_t target = IsRowEndPar(doc, from) ? from + 1 : CellLastPar(doc, from) + 1;
        if (IsRowEndPar(doc, target)) ++target;
        const int32_t covered = CellFirstPar(doc, target);
        if (EnterMergedCell(doc, target, covered)) {
            SelectCell(doc, target);
            return;
        }
        from = target;
    }
}

int32_t SelectPreviousCell(TDoc& doc, int32_t i) {
    CheckTablePar(doc, i);
    int32_t from = MoveOrigin(doc, i);
    const int32_t tableFirst = TableFirstPar(doc, from);
    const int32_t limit = TableLastPar(doc, from) - tableFirst + 2;
    for (int32_t round = 0; round < limit; ++round) {
        const int32_t cellFirst = IsRowEndPar(doc, from) ? from : CellFirstPar(doc, from);
        if (cellFirst == tableFirst) return tableFirst;
        // The previous cell: before a row's first cell lies the previous
        // row's end, and before that its last cell.
        int32_t previous = cellFirst - 1;
        while (previous > tableFirst && IsRowEndPar(doc, previous)) --previous;
        int32_t target = CellFirstPar(doc, previous);
        if (EnterMergedCell(doc, target, CellLastPar(doc, previous))) {
            SelectCell(doc, target);
            return target;
        }
        from = target;
    }
    return from;
}

// ---- typing at a row end ----

bool StepOffRowEnd(TDoc& doc) {
    while (doc.Caret.Par >= 0 && doc.Caret.Par + 1 < doc.Pars.Count && IsRowEndPar(doc, doc.Caret.Par) &&
           doc.StoryOfPar(doc.Caret.Par + 1) == doc.StoryOfPar(doc.Caret.Par)) {
        int32_t next = doc.Caret.Par + 1;
        while (next + 1 < doc.Pars.Count && IsVMergeContinuation(doc, next)) ++next;
        doc.Caret = TDocPos{next, 0, 0, 0};
        doc.SelectionChanged();
    }
    return false;
}

}  // namespace vlx
