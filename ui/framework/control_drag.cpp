/*
 * Runs one in-program drag at a time over the globals below. BeginDrag claims DragControl,
 * DragInitControl obtains the drag object and DragInit takes the mouse capture. From then on the
 * capture window's mouse messages reach DragTo, which finds the control under the cursor and sends
 * it enter, move and leave, and DragDone, which ends the drag by a drop or a cancel. Handlers run
 * in the middle of these steps and may end the drag or free controls, so DragObject, DragControl
 * and alive tokens are checked again after such calls.
 */
#include "ui/framework/control_drag.h"

#include <cstdlib>

#include "ui/framework/app.h"
#include "ui/framework/controls.h"
#include "ui/framework/framework_host.h"
#include "ui/framework/ui_services.h"

namespace vlx {

TControl* DragControl = nullptr;
TDragObject* DragObject = nullptr;
bool DragFreeObject = false;
bool DragActive = false;
TControl* DragTarget = nullptr;
HWND DragTargetWnd = nullptr;
POINT DragStartPos{};
POINT DragPos{};
HCURSOR DragSaveCursor = nullptr;
HWND DragCaptureWnd = nullptr;

namespace {

HWND captureWindow = nullptr;  // the utility window while it exists
bool ending = false;           // DragDone runs

void DragWndProc(TMessage& m) {
    switch (m.Msg) {
        case WM_MOUSEMOVE:
            if (DragObject && captureWindow) {
                // With the capture held, positions arrive in client coordinates of the hidden
                // window and can be negative; DragTo compares and stores screen points.
                POINT p{MessageX(m), MessageY(m)};
                ::ClientToScreen(captureWindow, &p);
                DragTo(p);
            }
            return;
        case WM_LBUTTONUP:
            if (DragObject) DragDone(true);
            return;
        case WM_CANCELMODE:
            // Esc through the program's hot key, or another window took over.
            if (DragObject) DragDone(false);
            return;
        default: m.Result = DefWindowProcW(captureWindow, m.Msg, m.WParam, m.LParam); return;
    }
}

// The control a window answers for point p: itself or a window-less child
// of it; nullptr for windows that are no framework control's.
TControl* FindTargetOfWindow(HWND window, POINT p) {
    TWinControl* control = FindControl(window);
    if (!control) return nullptr;
    TDragRec rec{p, DragObject, nullptr};
    // The answer is only compared with known controls before it is used, so a window that returns
    // some other value yields no target.
    auto* answer =
            reinterpret_cast<TControl*>(SendMessageW(window, FM_DRAG, dmFindTarget, reinterpret_cast<LPARAM>(&rec)));
    if (answer == control) return control;
    if (answer && control->Controls)
        for (TControl* child : *control->Controls)
            if (child == answer) return child;
    return nullptr;
}

LRESULT SendDragMessage(HWND window, TDragMessage kind, TDragObject* object, POINT position, TControl* target) {
    // The target's window may be gone by now; the 0 then reads as a refusal.
    if (!window || !IsWindow(window)) return 0;
    TDragRec rec{position, object, target};
    return SendMessageW(window, FM_DRAG, kind, reinterpret_cast<LPARAM>(&rec));
}

bool DoDragOver(TDragMessage kind) {
    if (!DragTarget) return false;
    return SendDragMessage(DragTargetWnd, kind, DragObject, DragPos, DragTarget) != 0;
}

TControl* DragFindTarget(POINT p, HWND& window) {
    window = WindowFromPoint(p);
    // The record travels as a pointer, which means nothing in another process, so windows of other
    // threads count as no target.
    if (window && GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) window = nullptr;
    if (!window) return nullptr;
    return FindTargetOfWindow(window, p);
}

}  // namespace

// ---------------------------------------------------------------- drag objects

int32_t TDragObject::GetDragCursor(bool accepted, int32_t, int32_t) { return accepted ? crDrag : crNo; }

void TDragObject::Finished(TControl*, int32_t, int32_t, bool) {}

HWND TDragObject::Capture() {
    if (!captureWindow || !IsWindow(captureWindow)) captureWindow = CreateUtilityWindow(&DragWndProc);
    SetCapture(captureWindow);
    return captureWindow;
}

void TDragObject::ReleaseCapture(HWND window) {
    if (!window) return;
    // Another window may have taken the capture meanwhile, and that one must keep it.
    if (GetCapture() == window) ::ReleaseCapture();
    if (window == captureWindow) captureWindow = nullptr;
    DestroyUtilityWindow(window);
}

void TDragControlObject::Finished(TControl* target, int32_t x, int32_t y, bool accepted) {
    if (Control) Control->DoEndDrag(accepted ? target : nullptr, x, y);
}

// ---------------------------------------------------------------- the drag

void DragInitControl(TControl* control, bool immediate) {
    DragControl = control;
    TDragObject* object = nullptr;
    auto alive = control->AliveToken();
    control->DoStartDrag(object);
    if (!*alive || DragControl != control) {
        // The start handler freed the control or ended the drag.
        if (DragControl == control) DragControl = nullptr;
        return;
    }
    // An object supplied by the start handler stays the handler's to free; DragDone deletes only
    // the one made here.
    DragFreeObject = object == nullptr;
    if (!object) object = new TDragControlObject(control);
    DragInit(object, immediate);
}

void DragInit(TDragObject* object, bool immediate) {
    DragObject = object;
    DragTarget = nullptr;
    DragTargetWnd = nullptr;
    GetCursorPos(&DragStartPos);
    DragPos = DragStartPos;
    DragSaveCursor = GetCursor();
    DragActive = immediate;
    DragCaptureWnd = object->Capture();
    // DragActive is already true, so this call skips the threshold and the control under the
    // cursor is entered before the mouse moves.
    if (immediate) DragTo(DragStartPos);
}

void DragTo(POINT p) {
    if (!DragObject) return;
    const TSharedMetrics& metrics = SharedMetrics();
    // Both distances must be below their limits for the drag to stay dormant: with limits of 4, a
    // move by (3, 3) does nothing and one by (4, 0) starts it. Once active, it stays so even back
    // at the start point.
    if (!DragActive && std::abs(p.x - DragStartPos.x) < metrics.DragCX &&
        std::abs(p.y - DragStartPos.y) < metrics.DragCY)
        return;
    DragActive = true;
    HWND window = nullptr;
    TControl* target = DragFindTarget(p, window);
    if (target != DragTarget) {
        // Leave goes out before DragTarget and DragPos change, so the old target gets it with the
        // last position it was told.
        DoDragOver(dmDragLeave);
        if (!DragObject) return;  // a handler ended the drag
        DragTarget = target;
        DragTargetWnd = window;
        DragPos = p;
        DoDragOver(dmDragEnter);
        if (!DragObject) return;
    }
    DragPos = p;
    // Without a target this is false, which gives the refusing cursor over foreign windows and
    // empty desktop.
    const bool accepted = DoDragOver(dmDragMove);
    if (!DragObject) return;
    SetCursor(CursorHandle(DragObject->GetDragCursor(accepted, p.x, p.y)));
}

void DragDone(bool drop) {
    // Handlers called below can call back into here, for example through CancelDrag; the flag
    // makes the inner call return.
    if (!DragObject || ending) return;
    ending = true;
    TDragObject* object = DragObject;
    const bool freeObject = DragFreeObject;
    DragControl = nullptr;
    HWND capture = DragCaptureWnd;
    DragCaptureWnd = nullptr;
    object->ReleaseCapture(capture);
    SetCursor(DragSaveCursor);
    // Converted before any handler runs, because the target may no longer exist when Finished
    // needs the point.
    POINT xy = DragTarget ? DragTarget->ScreenToClient(DragPos) : DragPos;
    // The answer to leave is the target's final word on acceptance. drop is tested last so that a
    // cancelled drag still sends leave; a press released below the threshold has DragActive false,
    // sends none and ends as a cancel.
    const bool accepted = DragActive && DoDragOver(dmDragLeave) && drop;
    // Handlers of the drop see no running drag from here on; the local pointer keeps the object
    // for Finished and the delete.
    DragObject = nullptr;
    TDragMessage kind = dmDragDrop;
    if (!accepted) {
        DragPos = POINT{0, 0};
        xy = POINT{0, 0};
        kind = dmDragCancel;
    }
    // The drop may destroy the target: its destruction clears DragTarget.
    SendDragMessage(DragTargetWnd, kind, object, DragPos, DragTarget);
    // DragTarget is read anew: if the drop destroyed the target, the object is told nullptr
    // although accepted is true.
    object->Finished(DragTarget, xy.x, xy.y, accepted);
    DragTarget = nullptr;
    DragTargetWnd = nullptr;
    DragActive = false;
    if (freeObject) delete object;
    if (THotKeyTarget* hotKeys = FrameworkHotKeys()) hotKeys->UnregisterEscHotKey();
    ending = false;
}

void CancelDrag() {
    if (DragObject) DragDone(false);
    // During the start handler there is no DragObject yet; clearing DragControl is what makes
    // DragInitControl give up.
    DragControl = nullptr;
}

void DragControlDestroying(TControl* control) {
    if (DragTarget == control) {
        DragTarget = nullptr;
        DragTargetWnd = nullptr;
    }
    if (auto* own = dynamic_cast<TDragControlObject*>(DragObject); own && own->Control == control) {
        // Cleared before DragDone so that Finished does not call into a control being destroyed.
        // When the drag is already ending, the outer DragDone completes it.
        own->Control = nullptr;
        if (!ending) DragDone(false);
    }
    if (DragControl == control) DragControl = nullptr;
}

// DragCaptureWnd is null between drags, so a null window has to be ruled out first.
bool IsDragCaptureWindow(HWND window) { return window && DragCaptureWnd == window; }

// ---------------------------------------------------------------- the controls' side

void TControl::BeginDrag(bool immediate) {
    if (DragControl) return;
    DragControl = this;
    if (ControlState & cstLButtonDown) {
        // The press ends here: a pending click fires now, the real release
        // later ends the drag.
        POINT p{};
        GetCursorPos(&p);
        p = ScreenToClient(p);
        auto alive = AliveToken();
        Perform(WM_LBUTTONUP, 0, PointToLParam(p.x, p.y));
        if (!*alive) return;
    }
    // The click fired above may have called CancelDrag, which clears DragControl.
    if (DragControl != this) return;
    DragInitControl(this, immediate);
    // Registered last, since the button-up above can unregister the hot key through
    // SetMouseCapture(false), and only if the start handler or the first DragTo did not end the
    // drag.
    if (DragObject)
        if (THotKeyTarget* hotKeys = FrameworkHotKeys()) hotKeys->RegisterEscHotKey();
}

void TControl::EndDrag(bool drop) {
    if (Dragging()) DragDone(drop);
}

// True from BeginDrag on, even before the threshold is passed, and false again while DragDone
// calls the handlers.
bool TControl::Dragging() const { return DragControl == this; }

LRESULT TControl::DragMsg(const TDragRec& rec, TDragMessage kind) {
    TObject* source = rec.Source;
    // Handlers get the dragged control itself as source, not the wrapper the framework made around
    // it.
    if (auto* own = dynamic_cast<TDragControlObject*>(rec.Source)) source = own->Control;
    const POINT p = ScreenToClient(rec.Pos);
    switch (kind) {
        case dmDragEnter:
        case dmDragLeave:
        case dmDragMove: {
            bool accept = true;
            DragOver(source, p.x, p.y, TDragState(kind), accept);
            return accept ? 1 : 0;
        }
        case dmDragDrop: DragDrop(source, p.x, p.y); return 0;
        default: return 0;
    }
}

void TControl::DragOver(TObject* source, int32_t x, int32_t y, TDragState state, bool& accept) {
    // Without a handler the control refuses; with one, accept starts as true and the handler has
    // to clear it to refuse.
    accept = bool(OnDragOver);
    if (OnDragOver) OnDragOver(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, int32_t x, int32_t y) { OnDragDrop(this, source, x, y); }

void TControl::DoStartDrag(TDragObject*& object) { OnStartDrag(this, object); }

void TControl::DoEndDrag(TControl* target, int32_t x, int32_t y) { OnEndDrag(this, target, x, y); }

void TWinControl::FMDrag(TMessage& m) {
    auto* rec = reinterpret_cast<TDragRec*>(m.LParam);
    if (!rec) return;
    const auto kind = TDragMessage(m.WParam);
    if (kind == dmFindTarget) {
        TControl* child = ControlAtPos(ScreenToClient(rec->Pos), false);
        m.Result = reinterpret_cast<LRESULT>(child ? child : static_cast<TControl*>(this));
        return;
    }
    // Window-less children have no window of their own, so their parent's window receives the
    // message and passes it to Target. A cancel gets this far too, but DragMsg raises no event for
    // it.
    if (kind <= dmDragCancel && rec->Target) m.Result = rec->Target->DragMsg(*rec, kind);
}

}  // namespace vlx
