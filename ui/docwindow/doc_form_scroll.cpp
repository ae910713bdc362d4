// The document window's scrolling: its scroll bars and the wheel move the
// view; a scroll moves the window's pixels and paints only what it exposed.

#include <algorithm>
#include <cstdlib>

#include "document/document.h"
#include "foundation/numeric.h"
#include "graphics/back_buffer.h"
#include "platform/gdi/gdi_api.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/framework/app.h"

namespace vlx {

namespace {

int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Wheel units per notch.
constexpr int32_t kWheelNotch = 120;

int32_t WheelLines() {
    UINT lines = 3;
    if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
    return lines == UINT(-1) ? -1 : int32_t(std::min<UINT>(lines, 100));
}

// Builds a quarter more pages (at least one) of a document still being
// paginated; false when none came, or none may be built now.
bool PaginateQuarterMore(TDoc& doc) {
    if (doc.PaginationComplete || doc.State(kStatePageFieldUpdates)) return false;
    const int32_t n = doc.Pages.Count;
    doc.Paginate(n, Saturate(int64_t(n) + std::max(1, n / 4)));
    return doc.Pages.Count != n;
}

}  // namespace

void TDocForm::ScrollBarChanged(TObject* sender) {
    if (ScrollNotificationsSuspended || !CanUpdate()) return;
    TDoc& doc = *Doc;
    doc.StateFlags[kStateScrollUntouched] = 0;
    auto* bar = static_cast<TScrollBarEx*>(sender);
    if (bar == VertScrollBar) {
        // Near the end of a document still being paginated: more pages
        // first.
        if (MulDiv(bar->Max, 9, 10) < bar->Position) PaginateQuarterMore(doc);
        doc.ScrollTo({doc.Scroll.X, bar->Position});
    } else if (bar == HorzScrollBar) {
        doc.ScrollTo({bar->Position, doc.Scroll.Y});
    }
}

bool TDocForm::MouseWheel(int32_t delta, TShiftState shift, bool horizontal) {
    if (!CanUpdate() || (Application() && Application()->CustomizingToolbars)) return false;
    TDoc& doc = *Doc;
    // Ctrl: zoom at the pointer by 10 %, larger when the wheel turns away
    // from the user.
    if ((shift & (ssShift | ssCtrl | ssAlt)) == ssCtrl && !horizontal) {
        if (delta == 0) return true;
        POINT p{};
        GetCursorPos(&p);
        if (WindowHandle) ::ScreenToClient(WindowHandle, &p);
        ZoomAtPoint(p.x, p.y, false, delta > 0, kZoomStep10);
        return true;
    }
    const bool shiftOnly = (shift & (ssShift | ssCtrl | ssAlt)) == ssShift;
    const bool plain = (shift & (ssShift | ssCtrl | ssAlt)) == 0;
    if (!plain && !shiftOnly) return false;
    const int32_t direction = delta > 0 ? -1 : 1;
    const int64_t magnitude = std::abs(int64_t(delta));
    if (magnitude == 0) return true;
    const int64_t steps = (magnitude + kWheelNotch - 1) / kWheelNotch;
    const int32_t lines = WheelLines();
    const int32_t pageStep = std::max(1, horizontal ? HorzScrollBar->LargeChange : VertScrollBar->LargeChange);
    for (int64_t i = 0; i < steps; ++i) {
        doc.StateFlags[kStateWheelScrolled] = 1;
        int64_t by;
        if (shiftOnly || lines < 0 || int64_t(lines) * kScrollLineStep >= pageStep)
            by = int64_t(direction) * pageStep;
        else
            by = int64_t(direction) * lines * kScrollLineStep;
        const TPoint to = horizontal ? TPoint{Saturate(doc.Scroll.X + by), doc.Scroll.Y}
                                     : TPoint{doc.Scroll.X, Saturate(doc.Scroll.Y + by)};
        // Pages not yet built lie below the extent: build them, a quarter
        // more at a time, until the view's new bottom is covered.
        while (!horizontal && by > 0 && int64_t(to.Y) + ClientHeight > doc.Extent.Y && PaginateQuarterMore(doc)) {}
        doc.ScrollTo(to);
    }
    return true;
}

void TDocForm::WMMouseWheel(TMessage& m) {
    const int32_t delta = GET_WHEEL_DELTA_WPARAM(m.WParam);
    TShiftState shift = 0;
    if (m.WParam & MK_SHIFT) shift |= ssShift;
    if (m.WParam & MK_CONTROL) shift |= ssCtrl;
    if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    m.Result = MouseWheel(delta, shift, false) ? 0 : 1;
    if (m.Result) DefaultHandler(m);
}

// The document moved its scroll position: the bars follow, and unless the
// document only stores the position the window's pixels move and what the
// move exposed is painted.
void TDocForm::ViewScrolled(TPoint previous) {
    if (!Doc) return;
    TDoc& doc = *Doc;
    SyncScrollPages();
    // Side by side, the other window may scroll along.
    if (SideBySideScrolled && DocDispatcher()->SideBySide && !RenderingInactivePane) SideBySideScrolled(doc);
    if (!CanUpdate() || doc.State(kStateScrollStoreOnly) || RenderingInactivePane) return;
    if (Split.On) doc.StateFlags[kStateInactivePaneStale] = 1;
    if (!WindowHandle || !IsWindowVisible(WindowHandle) || doc.PaintingSuspended) return;
    ClearFeedback();
    const int64_t dx = int64_t(previous.X) - doc.Scroll.X;
    const int64_t dy = int64_t(previous.Y) - doc.Scroll.Y;
    const TRect view = ClientRect;
    const bool wasShown = CaretShown;
    HideCaretIfShown();
    if (std::abs(dx) < view.Width() && std::abs(dy) < view.Height() && !doc.IsSpotlightOn()) {
        const RECT r{view.Left, view.Top, view.Right, view.Bottom};
        HRGN exposed = CreateRectRgn(0, 0, 0, 0);
        ScrollWindowEx(WindowHandle, int(dx), int(dy), &r, &r, exposed, nullptr, 0);
        // The exposed part is painted now, from the back buffer, and is no
        // longer waiting for a paint message.
        ValidateRgn(WindowHandle, exposed);
        RECT box{};
        if (GetRgnBox(exposed, &box) != NULLREGION) {
            if (doc.PaintClipRegion) DeleteObject(doc.PaintClipRegion);
            doc.PaintClipRegion = exposed;
            ServiceBitmap().SetClipRect({box.left, box.top, box.right, box.bottom});
            doc.Paint(nullptr, nullptr);
            ServiceBitmap().ResetClip();
            if (doc.PaintClipRegion == exposed) {
                DeleteObject(exposed);
                doc.PaintClipRegion = nullptr;
            }
        } else {
            DeleteObject(exposed);
        }
    } else {
        doc.Paint(nullptr, nullptr);
    }
    UpdateRulers();
    doc.SetSystemCaretPos();
    if (wasShown) ShowSystemCaret(true);
}

void TDocForm::ViewChanged() {
    if (relayingOut || !CanUpdate() || RenderingInactivePane) return;
    TDoc& doc = *Doc;
    SyncScrollPages();
    if (Split.On) {
        doc.StateFlags[kStateInactivePaneStale] = 1;
        if (InactivePane) InactivePane->Invalidate();
    }
    if (WindowHandle && IsWindowVisible(WindowHandle)) doc.Repaint();
    UpdateCaret();
}

void TDocForm::Relayout() {
    if (!CanUpdate()) return;
    TDoc& doc = *Doc;
    const bool held = relayingOut;
    relayingOut = true;
    ArrangeControls();
    doc.SetZoom(doc.Zoom);
    relayingOut = held;
    doc.Repaint();
    UpdateCaret();
}

void TDocForm::SplitBarMoved(int32_t ratio) {
    if (!Doc) return;
    Doc->SplitPosition = ClampSplitRatio(ratio);
    Doc->StateFlags[kStateInactivePaneStale] = 1;
    Relayout();
    if (InactivePane) InactivePane->Invalidate();
    if (Resizer) Resizer->Invalidate();
}

}  // namespace vlx
