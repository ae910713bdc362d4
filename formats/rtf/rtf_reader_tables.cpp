// The RTF reader's tables, borders and shading.
//
// Not read yet: a cell mark ends a paragraph, so the cells' text stays
// apart; every other row, cell, border and shading word changes nothing.

#include "document/layout/table_row.h"
#include "formats/rtf/rtf_reader_state.h"

namespace vlx {

struct TRtfTableState {};

void TRtfTableStateDeleter::operator()(TRtfTableState* p) const { delete p; }

TRtfTableStatePtr NewRtfTableState(TRtfReadState&) { return TRtfTableStatePtr(new TRtfTableState); }

void InitCellRecord(TTableCell& cell) { cell = TTableCell{}; }

void DispatchRtfTableWord(TRtfReadState& r, TRtfWord word, TParFormat&) {
    if (word == TRtfWord::Cell && !r.Skipping() && !(r.Flags & kRtfFieldInstruction)) RtfNewParagraph(r);
}

}  // namespace vlx
