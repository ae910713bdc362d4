#pragma once
// TDocFormBase: what layout reads of a document's window. The window framework
// derives its editor window from this record and keeps the fields current
// as the window is sized, scrolled and dragged in; a document without a
// window (TDoc::Form none) lays out by its sections alone. Tests make one
// to lay out as a window of a given size would.

#include <cstdint>

#include "foundation/geometry.h"
#include "foundation/numeric.h"
#include "platform/gdi/gdi.h"

namespace vlx {

class TDoc;

// The view's metrics at the interface's design size, where the interface
// font's capital is 13 pixels high: the gap between pages in print layout,
// and the width of a vertical scroll bar.
inline constexpr int32_t kUIDesignFontHeight = 13;
inline constexpr int32_t kViewPageGap = 10;
inline constexpr int32_t kScrollBarWidth = 17;

// The parts of a scroll bar that the layout driver sets.
struct TScrollBarState {
    int32_t Max = 0;        // pixels
    int32_t LargeStep = 0;  // one page of scrolling, pixels
};

// The drag-state bit of a wrap point being moved or inserted.
inline constexpr uint32_t kDragVertex = 0x08000000;
// The window's state bits of a mouse drag: a mouse selection (0x20), a
// column selection (0x80) and the drags of text, objects, tables and the
// view.
inline constexpr uint32_t kMouseDragBits = 0x0F0506A1;

// A wrap point being dragged: the index of the point it moves, or -n to
// insert a point on segment n (before point n); the point in the 0..21600
// square of the edited shape.
struct TVertexDrag {
    int32_t Index = 0;
    TPoint Point;
};

class TDocFormBase {
public:
    explicit TDocFormBase(TDoc& doc) : Doc(&doc) {}
    virtual ~TDocFormBase() = default;
    TDocFormBase(const TDocFormBase&) = delete;
    TDocFormBase& operator=(const TDocFormBase&) = delete;

    TDoc* Doc;
    // Set by a window that its document frees with itself; a record that
    // its maker keeps (tests) is left alone.
    bool OwnedByDocument = false;

    // Places the scroll bars, rulers and split-view panes in the window and
    // keeps the rest as the view (ClientWidth, ClientHeight, ClientRect).
    // The window does it unless its layout is suspended; a window without
    // controls keeps the sizes it was given.
    virtual void ArrangeControls() {}

    // The interface font's capital height, measured by the window; pixel
    // metrics of the view scale with it.
    int32_t UIFontHeight = kUIDesignFontHeight;
    int32_t ScaleUI(int32_t pixels) const {
        return UIFontHeight == kUIDesignFontHeight ? pixels : MulDiv(pixels, UIFontHeight, kUIDesignFontHeight);
    }
    int32_t PageGap() const { return ScaleUI(kViewPageGap); }  // pixels
    int32_t ScrollBarWidth = kScrollBarWidth;                  // pixels, as the system sizes it
    // The document view inside the window, after the rulers and scroll bars
    // took their room.
    int32_t ClientWidth = 0;  // pixels
    int32_t ClientHeight = 0;
    TRect ClientRect;  // the view in the window's client area
    TScrollBarState HorzScrollRange;
    TScrollBarState VertScrollRange;
    // Set while the layout driver updates the scroll bars, so that their
    // change notifications do not scroll the view again.
    bool ScrollNotificationsSuspended = false;
    // The shape being dragged: the page it is on and its anchor paragraph;
    // -1 for both when none.
    int32_t DragShapePage = -1;
    int32_t DragShapeAnchorPar = -1;
    uint32_t StateBits = 0;  // the window's state bits: its drags, its mouse and its caret
    TVertexDrag VertexDrag;  // valid with kDragVertex
    // A fitted zoom of one or two whole pages asks the view to show the top
    // of the page once the zoom is applied.
    bool WholePageScrollPending = false;
    // Width in twips of the lines of a draft view wrapped to the window: the
    // view's width less its side margins, kept by the window as it is sized.
    int32_t TextWidth = 0;

    // ---- painting and the caret ----
    // The window the view is shown in; none for a view that only paints
    // into the back buffer (tests, rendering without a screen).
    HWND Window = nullptr;
    // The window's device context for painting outside a paint message, and
    // giving it back; a window that is not shown has none.
    virtual HDC GetPaintDC();
    virtual void ReleasePaintDC(HDC dc);
    // The window has the keyboard focus.
    bool HasFocus = false;
    // The system caret: made from the caret bitmap while the window has the
    // focus, at a point of the client area, hidden while the view paints.
    virtual void CreateSystemCaret(int32_t width, int32_t height);
    virtual void DestroySystemCaret();
    virtual void SetSystemCaretPos(TPoint point);
    virtual void ShowSystemCaret(bool show);
    bool CaretCreated = false;
    bool CaretShown = false;
    TPoint CaretPos;
    TPoint CaretSize;
    // Erases the carets and marks the window and its rulers drew by
    // inversion, before the view paints or scrolls over them.
    virtual void ClearFeedback() {}
    // Refreshes the rulers after a repaint.
    virtual void UpdateRulers() {}
    // Whether either ruler of the window is in a drag.
    virtual bool RulerDragging() const { return false; }
    // Called when the view scrolled on its own during a paint (the spotlight
    // centring): the window updates its caret.
    virtual void UpdateCaret() {}

    // ---- what the window follows ----
    // The layout set the scroll ranges (HorzScrollRange, VertScrollRange)
    // and the view's size: the window's scroll bars take them, their page
    // sizes and the scroll position.
    virtual void SyncScrollPages() {}
    // The view's scroll position changed from previous to the document's
    // Scroll: the window moves its pixels (or repaints) unless the document
    // only stores the position, and its scroll bars follow.
    virtual void ViewScrolled(TPoint previous) { (void)previous; }
    // The zoom, the view mode or print preview changed and the pages stand
    // in their new places: the window arranges its controls, repaints and
    // places the caret.
    virtual void ViewChanged() {}
    // The layout is about to be made anew: the window ends its mouse modes
    // (a drag, the capture) first.
    virtual void SendCancelMode() {}
};

}  // namespace vlx
