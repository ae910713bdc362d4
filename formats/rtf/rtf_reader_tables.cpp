// The RTF reader's tables, borders and shading. A table is a run of table
// paragraphs; each cell ends with a paragraph whose last position is a
// cell-end code, each row with a paragraph that holds only a row-end code
// whose value is the row's TTableRow.

#include <algorithm>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/table_geometry.h"
#include "formats/rtf/rtf_reader_objects.h"
#include "formats/rtf/rtf_reader_state.h"

namespace vlx {

void TRtfTableStateDeleter::operator()(TRtfTableState* p) const { delete p; }

TRtfTableStatePtr NewRtfTableState(TRtfReadState& r) {
    return TRtfTableStatePtr(new TRtfTableState(r.Doc, r.Read.PendingBorders));
}

namespace {

using W = TRtfWord;

constexpr int32_t kMaxReadCellMarks = 63;

// Cell and row marks count only in text: not in skipped text, a field
// instruction or a header table.
bool MarksIgnored(const TRtfReadState& r) {
    return r.Skipping() || (r.Flags & kRtfFieldInstruction) || r.InHeaderTable;
}

// \cell: a cell-end code (at most 63 a row), otherwise a paragraph mark;
// either way a new paragraph begins.
void CellMark(TRtfReadState& r) {
    if (MarksIgnored(r)) return;
    TRtfTableState& t = *r.TableState;
    if (!r.Doc.OpenOptions.NoTables && t.CellMarks < kMaxReadCellMarks) {
        r.Read.Par->AppendCode(kEscCellEnd, 0);
        ++t.CellMarks;
    } else {
        RtfAppendSpecial(r, kCharParEnd);
    }
    RtfNewParagraph(r);
}

void RowMark(TRtfReadState& r) {
    if (r.Doc.OpenOptions.NoTables || MarksIgnored(r)) return;
    TRtfTableState& t = *r.TableState;
    TTableRow& row = *t.Row;
    // Cells whose marks are missing stay without a cell paragraph: the
    // codes the spec appends here are dropped again with the text below.
    t.CellMarks = std::max(t.CellMarks, row.CellCount);
    AddMissingRowCells(row, t.CellMarks);
    TPar& par = *r.Read.Par;
    par.Text->SetSize(0);
    par.Length = 0;
    par.Format.InTable = 1;
    par.AppendCode(kEscRowEnd, int32_t(row.Handle));
    t.GiveRowToDocument();
    r.Read.TablesRead = true;
    // The next row inherits everything until \trowd.
    auto next = std::make_unique<TTableRow>();
    CopyRowRecord(*next, row);
    t.SetRow(std::move(next));
    t.CellMarks = 0;
    RtfNewParagraph(r);
}

// Paragraph border side words arm a border of the pending border set.
bool ParagraphBorderWord(TRtfReadState& r, TRtfWord word) {
    int32_t side;
    switch (word) {
        case W::Brdrl: side = kBorderLeft; break;
        case W::Brdrt: side = kBorderTop; break;
        case W::Brdrr: side = kBorderRight; break;
        case W::Brdrb: side = kBorderBottom; break;
        case W::Brdrbtw: side = kBorderInside; break;
        default: return false;
    }
    r.TableState->Arm(TRtfArmedRecord::Paragraph, side);
    r.Flags |= kRtfBorderPending;
    return true;
}

}  // namespace

void DispatchRtfTableWord(TRtfReadState& r, TRtfWord word, TParFormat& par) {
    TRtfTableState& t = *r.TableState;
    const int32_t param = r.Param();
    switch (word) {
        case W::Intbl:
            if (!r.Doc.OpenOptions.NoTables) {
                par.InTable = 1;
                r.Read.TablesRead = true;
            }
            return;
        case W::Cell: CellMark(r); return;
        case W::Row: RowMark(r); return;
        case W::Trowd: t.NewRow(); return;
        case W::Cellx:
            if (r.Doc.OpenOptions.NoTables) {
                t.Disarm();
            } else {
                AddRowCell(t, param);
            }
            return;
        // Paragraph shading.
        case W::Shading: r.Shading = param; return;
        case W::Cfpat: r.PatternColour = RtfColour(r, param); return;
        case W::Cbpat: {
            const int32_t colour = RtfColour(r, param);
            if (r.Shading == 0 && r.PatternColour == kAutoColor && colour != kAutoColor) par.Shading = colour;
            return;
        }
        default: break;
    }
    if (ParagraphBorderWord(r, word)) return;
    const int32_t colour = RtfColour(r, param);
    if (ApplyBorderValueWord(t, word, param, colour)) return;
    ApplyTableWord(t, word, param, colour);
}

}  // namespace vlx
