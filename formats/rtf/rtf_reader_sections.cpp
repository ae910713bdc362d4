// The RTF reader's document settings, sections, headers, footers and notes.
//
// Not read yet: the document, section and note words change nothing, and
// their destinations are skipped whole.

#include "formats/rtf/rtf_reader_state.h"

namespace vlx {

struct TRtfSectionState {};

void TRtfSectionStateDeleter::operator()(TRtfSectionState* p) const { delete p; }

TRtfSectionStatePtr NewRtfSectionState(TRtfReadState&) { return TRtfSectionStatePtr(new TRtfSectionState); }

void DispatchRtfDocumentWord(TRtfReadState&, TRtfWord) {}

void ReadRtfStoryDestination(TRtfReadState& r, TRtfWord) { SkipRtfGroupRest(r); }

}  // namespace vlx
