// The view services that the caret and the selection ask for: pagination
// up to a position, scrolling the caret into view, repainting, the caret
// shape and the visibility of a range. Layout and the view painter answer
// them once they exist; until then the document records each request in
// ViewRequests and answers as a document that is not laid out: every
// position is on page 0, a paragraph's line is the one its laid-out lines
// give (line 0 when it has none), and everything counts as visible.

#include <algorithm>

#include "document/document.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_support.h"

namespace vlx {

void TDoc::PaginateToPos(TDocPos& pos, int32_t lineChoice) {
    if (pos.Par < 0 || pos.Par >= Pars.Count) return;
    ViewRequests.PaginatedToPar = std::max(ViewRequests.PaginatedToPar, pos.Par);
    pos.Page = 0;
    const TPar* par = Par(pos.Par);
    pos.Line = par->LineCount() > 0 ? par->LineOfChar(pos.Offset, 0, lineChoice == kLineEarlier) : 0;
}

void TDoc::PaginateToPar(int32_t par) { ViewRequests.PaginatedToPar = std::max(ViewRequests.PaginatedToPar, par); }

void TDoc::PaginateToEnd() {
    ViewRequests.PaginatedToEnd = true;
    ViewRequests.PaginatedToPar = std::max(ViewRequests.PaginatedToPar, Pars.Count - 1);
}

int32_t TDoc::ScrollCaretIntoView(int32_t mode) {
    ++ViewRequests.CaretScrolls;
    ViewRequests.LastCaretScrollMode = mode;
    return 0;
}

bool TDoc::IsRangeVisible(const TDocRange& /*range*/) { return true; }

void TDoc::Paint(const TCompoundFragment* changed) {
    if (!changed) {
        ++ViewRequests.WholeRepaints;
        return;
    }
    for (const TDocRange& r : changed->Ranges()) ViewRequests.RepaintedRanges.push_back(r);
}

void TDoc::Repaint() { Paint(nullptr); }

void TDoc::ScheduleRepaint(int32_t /*delay*/) { ++ViewRequests.ScheduledRepaints; }

void TDoc::UpdateCaretShape() { ++ViewRequests.CaretUpdates; }

void TDoc::RequestUiRefresh() { ++ViewRequests.UiRefreshes; }

void TDoc::SpotlightRect(TDocRange& range) const {
    // With a selection its extent; else the caret's paragraph (narrowed to
    // the caret's line once lines exist).
    if (HasSelection()) {
        Selection->GetExtent(range);
        return;
    }
    if (Caret.Par < 0 || Caret.Par >= Pars.Count) {
        ClearRange(range);
        return;
    }
    range = ParRange(Caret.Par);
}

}  // namespace vlx
