#pragma once
// TDocForm: what layout reads of a document's window. The window framework
// derives its editor window from this record and keeps the fields current
// as the window is sized, scrolled and dragged in; a document without a
// window (TDoc::Form none) lays out by its sections alone. Tests make one
// to lay out as a window of a given size would.

#include <cstdint>

#include "foundation/geometry.h"

namespace vlx {

class TDoc;

// The parts of a scroll bar that the layout driver sets.
struct TScrollBarState {
    int32_t Max = 0;        // pixels
    int32_t LargeStep = 0;  // one page of scrolling, pixels
};

class TDocForm {
public:
    explicit TDocForm(TDoc& doc) : Doc(&doc) {}
    virtual ~TDocForm() = default;
    TDocForm(const TDocForm&) = delete;
    TDocForm& operator=(const TDocForm&) = delete;

    TDoc* Doc;
    // The document view inside the window, after the rulers and scroll bars
    // took their room.
    int32_t ClientWidth = 0;  // pixels
    int32_t ClientHeight = 0;
    TRect ClientRect;  // the view in the window's client area
    TScrollBarState HorzScrollBar;
    TScrollBarState VertScrollBar;
    // Set while the layout driver updates the scroll bars, so that their
    // change notifications do not scroll the view again.
    bool ScrollNotificationsSuspended = false;
    // The shape being dragged: the page it is on and its anchor paragraph;
    // -1 for both when none.
    int32_t DragShapePage = -1;
    int32_t DragShapeAnchorPar = -1;
    uint32_t DragFlags = 0;  // the window's drag-state bits
    // Width in twips of the lines of a draft view wrapped to the window: the
    // view's width less its side margins, kept by the window as it is sized.
    int32_t TextWidth = 0;
};

}  // namespace vlx
