// The RTF reader's fields, bookmarks, index entries, pictures and shapes.
//
// Not read yet: a field, an embedded object and their results are read as
// ordinary groups, so the result text stays; every other destination of
// this part is skipped whole, and binary data after \bin is passed over.

#include "formats/rtf/rtf_reader_state.h"

namespace vlx {

struct TRtfObjectState {};

void TRtfObjectStateDeleter::operator()(TRtfObjectState* p) const { delete p; }

TRtfObjectStatePtr NewRtfObjectState(TRtfReadState&) { return TRtfObjectStatePtr(new TRtfObjectState); }

TField* CreateFieldFromInstruction(TDocReadState&, std::u16string_view) { return nullptr; }

bool FieldStartsInCurrentPar(TDocReadState&, TField*) { return false; }

void DispatchRtfObjectWord(TRtfReadState& r, TRtfWord word) {
    if (word == TRtfWord::Bin) RtfSkipBytes(r, r.Param());
}

void ReadRtfObjectDestination(TRtfReadState& r, TRtfWord word) {
    switch (word) {
        case TRtfWord::Field:
        case TRtfWord::Fldrslt:
        case TRtfWord::Object:
        case TRtfWord::Result:
            ReadRtfGroupContent(r, true);
            break;
        default:
            SkipRtfGroupRest(r);
            break;
    }
}

}  // namespace vlx
