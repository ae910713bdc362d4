// The view services that the caret and the selection ask for: scrolling
// the caret into view, repainting, the caret shape and the visibility of a
// range (pagination up to a position is the layout driver's,
// document/layout/doc_paginate.cpp). The view painter answers them once it
// exists; until then the document records each request in ViewRequests and
// everything counts as visible.

#include <algorithm>

#include "document/document.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_support.h"

namespace vlx {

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
