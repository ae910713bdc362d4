// Splitting a table in two before the caret's row, which the commands and
// the insertion of a section break in front of a row use. A vertical merge
// that reached into the row starts anew there.

#include <algorithm>

#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/table_geometry.h"
#include "document/text_support.h"
#include "graphics/format_records.h"

namespace vlx {

void TDoc::SplitTable() {
    const int32_t at = SelStartPos().Par;
    if (!IsTablePar(at)) return;
    const int32_t rowFirst = RowFirstPar(at);
    TTableRow* row = TableRowOf(rowFirst);
    if (!row) return;
    // Covered cells start merges of their own: the merges above end here.
    const int32_t tableFirst = TableFirstPar(rowFirst);
    bool changed = false;
    auto block = CopyOfRow(*row);
    for (int32_t c = 0; c < CellCountOf(*row); ++c) {
        if (!IsCovered(row->Cells[c])) continue;
        for (int32_t p = rowFirst - 1; p >= tableFirst && IsTablePar(p); p = RowFirstPar(p) - 1) {
            const TTableRow* above = TableRowOf(p);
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
        FormatRow(*row, rowFirst, *block);
        NormalizeTable(tableFirst);
    }
    // A paragraph break in front of the row: the new paragraph is an
    // ordinary one.
    const int32_t first = RowFirstPar(rowFirst);
    TParFormat format = Par(first)->Format;
    format.InTable = 0;
    TCharFormat chars;
    CharFormatAt(TDocPos{first, 0, 0, 0}, chars);
    TMemory stream;
    AppendCharFormatCodes(stream, chars, &DefaultCharFormat());
    AppendCodeEscape(stream, kEscSpecialChar, kCharParEnd);
    AppendParBreakRecord(stream, format);
    vlx::InsertContent(*this, stream, TDocPos{first, 0, 0, 0}, 0, uint8_t(StoryOfPar(first)), 1);
    const TDocPos caret{std::clamp(first, 0, Pars.Count - 1), 0, 0, 0};
    Caret = caret;
    CurrentPostActions().Caret = caret;
    CurrentPostActions().Selection->Clear();
    Selection->Clear();
}

}  // namespace vlx
