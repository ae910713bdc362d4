// The mouse and the keyboard: the windowed control's preprocessing, the
// routing of mouse messages to window-less children, the framework's
// capture, clicks, the cancel-mode protocol, popup menus, and the key path
// through the focused control, its form and the hot-key manager.

#include "ui/framework/controls.h"
#include "ui/framework/framework_host.h"
#include "ui/framework/themes.h"

namespace vlx {

// ---------------------------------------------------------------- capture

TControl* GetCaptureControl() {
    TWinControl* windowed = FindControl(GetCapture());
    if (!windowed) return nullptr;
    // Windows knows only the parent's window as holder of the capture; CaptureControl names the
    // window-less child behind it. The parent test ignores a child left over from a capture by
    // another window.
    if (CaptureControl && CaptureControl->Parent == windowed) return CaptureControl;
    return windowed;
}

void SetCaptureControl(TControl* control) {
    // The old capture, its Esc hot key and the window-less holder are dropped first; CaptureMouse
    // registers the hot key again for the new holder. With nullptr this is a plain release.
    ReleaseCapture();
    if (THotKeyTarget* hotKeys = FrameworkHotKeys()) hotKeys->UnregisterEscHotKey();
    CaptureControl = nullptr;
    if (!control) return;
    if (auto* windowed = dynamic_cast<TWinControl*>(control)) {
        windowed->CaptureMouse();
    } else if (control->Parent) {
        // Set before the parent captures, so that RouteMouse finds the child with the first
        // captured message. A window-less control without a parent gets no capture.
        CaptureControl = control;
        control->Parent->CaptureMouse();
    }
}

void TWinControl::CaptureMouse() {
    SetCapture(GetHandle());
    if (THotKeyTarget* hotKeys = FrameworkHotKeys()) hotKeys->RegisterEscHotKey();
}

void TWinControl::ReleaseMouse() {
    // If another window has the capture, the Esc hot key belongs to that one and must stay
    // registered.
    if (!WindowHandle || GetCapture() != WindowHandle) return;
    ReleaseCapture();
    if (THotKeyTarget* hotKeys = FrameworkHotKeys()) hotKeys->UnregisterEscHotKey();
}

bool TControl::GetMouseCapture() { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool value) {
    // Acting only on a change keeps a control that does not hold the capture from taking it away
    // from the one that does.
    if (GetMouseCapture() != value) SetCaptureControl(value ? this : nullptr);
    THotKeyTarget* hotKeys = FrameworkHotKeys();
    // Runs even if the capture was lost earlier without a release, in which case SetCaptureControl
    // was not called above.
    if (!value && hotKeys) hotKeys->UnregisterEscHotKey();
}

TWinControl* FindControlAtScreenPos(POINT screen) {
    HWND window = WindowFromPoint(screen);
    if (!window || GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return nullptr;
    // The point may lie on a native window inside a control, so the parents are climbed to the
    // nearest window that belongs to one.
    for (; window; window = GetParent(window))
        if (TWinControl* control = FindControl(window)) return control;
    return nullptr;
}

TControl* FindControlAtPoint(POINT screen, bool allowDisabled) {
    TWinControl* windowed = FindControlAtScreenPos(screen);
    if (!windowed) return nullptr;
    POINT p = windowed->ScreenToClient(screen);
    if (TControl* child = windowed->ControlAtPos(p, allowDisabled)) return child;
    // WindowFromPoint passes over disabled windows and reports the parent, so disabled windowed
    // children are looked up here by their bounds. The search runs from the end of the list: of
    // two that overlap, the later one wins.
    if (allowDisabled && windowed->WinControls) {
        auto& list = *windowed->WinControls;
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            RECT bounds = (*it)->GetBoundsRect();
            if (!(*it)->Enabled && PtInRect(&bounds, p)) return *it;
        }
    }
    return windowed;
}

// ---------------------------------------------------------------- mouse handlers of TControl

namespace {

void SendCancelMode(TControl* control, TControl* sender) {
    if (TWinControl* form = FormOfControl(control)) FrameworkHost().SendCancelMode(form, sender);
}

}  // namespace

#define VLX_MOUSE_ARGS ShiftStateFromKeys(m.WParam), MessageX(m), MessageY(m)

void TControl::WMLButtonDown(TMessage& m) {
    SendCancelMode(this, this);
    DefaultHandler(m);
    // The capture comes before MouseDown because a handler may start a drag there; taking it
    // afterwards would pull the mouse away from the drag's capture window.
    if (ControlStyle & csCaptureMouse) SetMouseCapture(true);
    // Arms the click: WMLButtonUp fires Click only if the press was seen by this control.
    if (ControlStyle & csClickEvents) ControlState |= cstClicked;
    MouseDown(mbLeft, VLX_MOUSE_ARGS);
}

void TControl::WMLButtonDblClk(TMessage& m) {
    SendCancelMode(this, this);
    DefaultHandler(m);
    if (ControlStyle & csCaptureMouse) SetMouseCapture(true);
    // cstClicked is not set here, so the release after the second press fires no further Click.
    // DblClick itself runs while the button is still down and may free the control.
    if (ControlStyle & csClickEvents) {
        auto alive = AliveToken();
        DblClick();
        if (!*alive) return;
    }
    MouseDown(mbLeft, ShiftStateFromKeys(m.WParam) | ssDouble, MessageX(m), MessageY(m));
}

void TControl::WMRButtonDown(TMessage& m) {
    DefaultHandler(m);
    MouseDown(mbRight, VLX_MOUSE_ARGS);
}

void TControl::WMRButtonDblClk(TMessage& m) {
    DefaultHandler(m);
    MouseDown(mbRight, ShiftStateFromKeys(m.WParam) | ssDouble, MessageX(m), MessageY(m));
}

void TControl::WMMButtonDown(TMessage& m) {
    DefaultHandler(m);
    MouseDown(mbMiddle, VLX_MOUSE_ARGS);
}

void TControl::WMMButtonDblClk(TMessage& m) {
    DefaultHandler(m);
    MouseDown(mbMiddle, ShiftStateFromKeys(m.WParam) | ssDouble, MessageX(m), MessageY(m));
}

void TControl::WMMouseMove(TMessage& m) {
    DefaultHandler(m);
    MouseMove(VLX_MOUSE_ARGS);
}

void TControl::WMLButtonUp(TMessage& m) {
    LastMouseUpControl = this;
    DefaultHandler(m);
    if (ControlStyle & csCaptureMouse) SetMouseCapture(false);
    if (ControlState & cstClicked) {
        // Cleared before Click, so that another release handled while Click runs cannot fire it
        // twice.
        ControlState &= ~cstClicked;
        RECT client = GetClientRect();
        // Click may free this control: LastMouseUpControl tells.
        if (PtInRect(&client, POINT{MessageX(m), MessageY(m)})) Click();
    }
    // Besides a freed control, this catches a release handled during Click, say in a dialog it
    // shows: that one leaves the variable null, and MouseUp is skipped here.
    if (LastMouseUpControl != this) return;
    LastMouseUpControl = nullptr;
    MouseUp(mbLeft, VLX_MOUSE_ARGS);
}

void TControl::WMRButtonUp(TMessage& m) {
    auto alive = AliveToken();
    MouseUp(mbRight, VLX_MOUSE_ARGS);
    // Default handling of a right release makes Windows send WM_CONTEXTMENU, so it runs only if no
    // menu was shown here. A non-zero Result suppresses both.
    if (*alive && m.Result == 0 && !ShowPopupMenu(POINT{MessageX(m), MessageY(m)})) DefaultHandler(m);
}

void TControl::WMMButtonUp(TMessage& m) {
    DefaultHandler(m);
    MouseUp(mbMiddle, VLX_MOUSE_ARGS);
}

#undef VLX_MOUSE_ARGS

void TControl::WMNCLButtonDown(TMessage& m) {
    SendCancelMode(this, this);
    DefaultHandler(m);
}

void TControl::WMCancelMode(TMessage& m) {
    DefaultHandler(m);
    // After a cancel only the holder of the capture has a press to undo.
    if (!GetMouseCapture()) return;
    SetMouseCapture(false);
    // The press is finished with a release at (-1, -1), which lies outside the client area: the
    // pressed state ends and MouseUp runs, but no Click.
    if (ControlState & cstLButtonDown) Perform(WM_LBUTTONUP, 0, PointToLParam(-1, -1));
}

bool TControl::ShowPopupMenu(POINT position) {
    TControl* owner = this;
    TComponent* menu = nullptr;
    // Climbs to the nearest control that has a menu, and stops below a parent marked
    // csOwnPopupOnly, whose menu is not for its children.
    while (owner) {
        menu = owner->GetPopupMenu();
        if (menu) break;
        if (!owner->Parent || (owner->Parent->ControlStyle & csOwnPopupOnly)) break;
        owner = owner->Parent;
    }
    if (!menu) return false;
    SendCancelMode(this, nullptr);
    // position is in this control's coordinates even when the menu came from a parent, so it is
    // this control that converts it.
    FrameworkHost().PopupMenu(menu, owner, ClientToScreen(position));
    return true;
}

// ---------------------------------------------------------------- the windowed control's preprocessing

bool TWinControl::RouteMouse(TMessage& m) {
    TControl* target = nullptr;
    // A window with the capture gets the mouse from everywhere, so what lies under the point does
    // not matter: the capturing child receives the message, or the window itself if it captured on
    // its own behalf.
    if (WindowHandle && GetCapture() == WindowHandle) {
        if (CaptureControl && CaptureControl->Parent == this) target = CaptureControl;
    } else {
        target = ControlAtPos(POINT{MessageX(m), MessageY(m)}, false);
    }
    if (!target) return false;
    // Moves the point into the child's coordinates: for a child at Left 30, Top 10, a message at
    // (35, 12) arrives as (5, 2), and a captured one at (20, 5) as (-10, -5).
    m.Result = target->Perform(m.Msg, m.WParam, PointToLParam(MessageX(m) - target->Left, MessageY(m) - target->Top));
    return true;
}

void TWinControl::WndProc(TMessage& m) {
    switch (m.Msg) {
        case WM_SETFOCUS:
            // A false answer from the host ends the message here, before the control's own focus
            // handling.
            if (TWinControl* form = FormOfControl(this); form && !FrameworkHost().FormFocusChanged(form, this)) return;
            break;
        case WM_KILLFOCUS:
            if (ControlState & cstFocusing) return;
            break;
        case WM_CANCELMODE:
            // Windows sends the cancel only to the window, so it is handed on to the window-less
            // holder first. That one releases the capture, and the window then finds nothing left
            // to cancel.
            if (WindowHandle && GetCapture() == WindowHandle && CaptureControl && CaptureControl->Parent == this)
                CaptureControl->Perform(WM_CANCELMODE);
            break;
        case WM_NCHITTEST: {
            TControl::WndProc(m);
            // HTTRANSPARENT would send the mouse to a window underneath. Where a window-less child
            // lies, this window has to keep it, since the child gets its mouse messages only
            // through RouteMouse.
            if (m.Result == HTTRANSPARENT && WindowHandle) {
                POINT p{MessageX(m), MessageY(m)};
                ::ScreenToClient(WindowHandle, &p);
                if (ControlAtPos(p, false)) m.Result = HTCLIENT;
            }
            return;
        }
        default:
            if (m.Msg >= WM_KEYDOWN && m.Msg <= 0x108) {
                // A control being dragged ignores its keys until the drag ends.
                if (Dragging()) return;
            } else if (m.Msg >= WM_MOUSEMOVE && m.Msg <= WM_MBUTTONDBLCLK) {
                // The sizing edge comes before the children, so a child that reaches to the edge
                // cannot block resizing.
                if (SizingEdgeBefore(m)) return;
                if (RouteMouse(m)) return;
            }
            break;
    }
    if (!SizingEdge) {
        TControl::WndProc(m);
        return;
    }
    // Only SizingEdgeAfter touches the control after its handlers have run, so the token is made
    // just for this path.
    auto alive = AliveToken();
    TControl::WndProc(m);
    if (*alive) SizingEdgeAfter(m);
}

// ---------------------------------------------------------------- keys

void TWinControl::KeyDown(uint16_t& key, TShiftState shift) { OnKeyDown(this, key, shift); }
void TWinControl::KeyUp(uint16_t& key, TShiftState shift) { OnKeyUp(this, key, shift); }
void TWinControl::KeyPress(char16_t& key) { OnKeyPress(this, key); }

namespace {

// The WM_GETDLGCODE bit by which a control claims a key of the reflected
// key-down (0: the key has no class).
LRESULT KeyClassBit(uint16_t key) {
    switch (key) {
        case VK_CANCEL:
        case VK_RETURN:
        case kVkExecute: return DLGC_WANTALLKEYS;
        case VK_TAB: return DLGC_WANTTAB;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN: return DLGC_WANTARROWS;
        default: return 0;
    }
}

// The form of a control when it is another control than the form itself.
TWinControl* PreviewingForm(TWinControl* control) {
    TWinControl* form = FormOfControl(control);
    return form && form != control ? form : nullptr;
}

}  // namespace

bool TWinControl::DoKeyDown(TMessage& m) {
    if (TWinControl* form = PreviewingForm(this); form && FrameworkHost().FormKeyPreview(form, m)) return true;
    uint16_t key = MessageKey(m);
    TShiftState shift = ShiftStateFromKeyData(m.LParam);
    auto alive = AliveToken();
    KeyDown(key, shift);
    // A handler consumes the key by setting it to 0. A freed control also answers true, which
    // keeps the callers from running DefaultHandler on it.
    if (key == 0 || !*alive) return true;
    // A handler may replace the key; only the low 16 bits are rewritten, so default handling sees
    // the new key.
    m.WParam = (m.WParam & ~WPARAM(0xFFFF)) | key;
    // The menu key without modifiers opens the popup menu at the control's top left corner; the
    // key still goes on to default handling.
    if (key == VK_APPS && shift == 0) ShowPopupMenu(POINT{0, 0});
    return false;
}

bool TWinControl::DoKeyUp(TMessage& m) {
    if (TWinControl* form = PreviewingForm(this); form && FrameworkHost().FormKeyPreview(form, m)) return true;
    uint16_t key = MessageKey(m);
    auto alive = AliveToken();
    KeyUp(key, ShiftStateFromKeyData(m.LParam));
    if (key == 0 || !*alive) return true;
    m.WParam = (m.WParam & ~WPARAM(0xFFFF)) | key;
    return false;
}

bool TWinControl::DoKeyPress(TMessage& m) {
    if (TWinControl* form = PreviewingForm(this); form && FrameworkHost().FormKeyPreview(form, m)) return true;
    char16_t key = char16_t(m.WParam & 0xFFFF);
    auto alive = AliveToken();
    KeyPress(key);
    if (key == 0 || !*alive) return true;
    m.WParam = (m.WParam & ~WPARAM(0xFFFF)) | key;
    return false;
}

void TWinControl::WMKeyDown(TMessage& m) {
    // Read before the handlers run, since DoKeyDown may write a replacement into WParam.
    uint16_t key = MessageKey(m);
    // The control may be freed by its key handler (DoKeyDown then answers
    // that the key was consumed): only the form is touched afterwards.
    TWinControl* form = FormOfControl(this);
    if (!DoKeyDown(m)) DefaultHandler(m);
    if (form) form->UpdateUIState(key);
}

void TWinControl::WMKeyUp(TMessage& m) {
    if (!DoKeyUp(m)) DefaultHandler(m);
}

void TWinControl::WMChar(TMessage& m) {
    if (!DoKeyPress(m)) DefaultHandler(m);
}

void TWinControl::UpdateUIState(uint16_t key) {
    TWinControl* form = FormOfControl(this);
    if (!form || !form->WindowHandle) return;
    // VK_LEFT, VK_UP, VK_RIGHT and VK_DOWN are consecutive codes, so the range covers exactly the
    // four arrows.
    bool navigation = key == VK_TAB || (key >= VK_LEFT && key <= VK_DOWN);
    if (navigation) {
        if (ThemesActive) {
            // A set bit means that focus rectangles are hidden. Testing it first limits the
            // repaint of the whole form to the first navigation key; later ones find the bit
            // cleared.
            if (form->Perform(WM_QUERYUISTATE) & UISF_HIDEFOCUS) {
                form->Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
                form->Invalidate();
            }
        } else {
            form->Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
        }
    } else if (key == VK_MENU) {
        if (ThemesActive) {
            if (form->Perform(WM_QUERYUISTATE) & UISF_HIDEACCEL) {
                // Under themes, Alt reveals the focus rectangles together with the underlined
                // accelerators; without themes it reveals the accelerators alone.
                form->Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
                form->Invalidate();
            }
        } else {
            form->Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL), 0);
        }
    }
}

// The reflected key-down, offered by the message loop before the key is
// translated: the control's parents, the form's dialog keys and, for
// controls that pass keys through, the hot-key manager. Non-zero drops the
// key.
void TWinControl::FNKeyDown(TMessage& m) {
    uint16_t key = MessageKey(m);
    // Preset to "drop", so each early return below swallows the key; a key nobody took is let
    // through by the 0 at the end.
    m.Result = 1;
    UpdateUIState(key);
    if (Perform(FM_CHILDKEY, key, LPARAM(this)) != 0) return;
    LRESULT classBit = KeyClassBit(key);
    bool dialogKey = key == VK_ESCAPE;
    // Esc is offered to the form in any case. Enter, Tab and the arrows are offered only if the
    // control claims them neither through FM_WANTSPECIALKEY nor through its dialog code: a control
    // answering DLGC_WANTTAB keeps Tab. Keys without a class, such as letters, skip the form.
    if (!dialogKey && classBit != 0 && Perform(FM_WANTSPECIALKEY, key, 0) == 0)
        dialogKey = (Perform(WM_GETDLGCODE) & classBit) == 0;
    if (dialogKey) {
        if (TWinControl* form = FormOfControl(this); form && form->Perform(FM_DIALOGKEY, key, m.LParam) != 0) return;
    }
    if (HotKeysPassThrough && key != VK_RETURN && key != VK_DELETE) {
        // The manager gets a copy under the ordinary message number, because m carries the
        // reflected one. Without a manager the copy's Result stays 0 and the key goes through.
        TMessage keyMessage{WM_KEYDOWN, m.WParam, m.LParam, 0};
        if (THotKeyTarget* hotKeys = FrameworkHotKeys()) hotKeys->KeyDown(keyMessage);
        m.Result = keyMessage.Result;
        return;
    }
    m.Result = 0;
}

void TWinControl::FNSysKeyDown(TMessage& m) {
    uint16_t key = MessageKey(m);
    m.Result = 1;
    UpdateUIState(key);
    if (Perform(FM_CHILDKEY, key, LPARAM(this)) != 0) return;
    // Unlike in FNKeyDown, the control is not asked whether it claims the key: system keys go to
    // the form directly.
    if (TWinControl* form = FormOfControl(this); form && form->Perform(FM_DIALOGKEY, key, m.LParam) != 0) return;
    if (HotKeysPassThrough) {
        TMessage keyMessage{WM_SYSKEYDOWN, m.WParam, m.LParam, 0};
        if (THotKeyTarget* hotKeys = FrameworkHotKeys()) hotKeys->SysKeyDown(keyMessage);
        m.Result = keyMessage.Result;
        return;
    }
    m.Result = 0;
}

void TWinControl::FNChar(TMessage& m) {
    m.Result = 1;
    // A control that wants characters keeps them, so typing into it cannot trigger the form's
    // accelerators.
    if (!(Perform(WM_GETDLGCODE) & DLGC_WANTCHARS)) {
        if (TWinControl* form = FormOfControl(this); form && form->Perform(FM_DIALOGCHAR, m.WParam, m.LParam) != 0)
            return;
    }
    m.Result = 0;
}

void TWinControl::FNSysChar(TMessage& m) {
    if (MessageKey(m) == VK_SPACE) return;  // the system menu is left to the window layer
    TWinControl* form = FormOfControl(this);
    m.Result = form ? form->Perform(FM_DIALOGCHAR, m.WParam, m.LParam) : 0;
    // The manager comes second: it sees the character only if the form did not take it or there is
    // no form.
    if (m.Result == 0 && HotKeysPassThrough) {
        TMessage keyMessage{WM_SYSCHAR, m.WParam, m.LParam, 0};
        if (THotKeyTarget* hotKeys = FrameworkHotKeys()) hotKeys->SysChar(keyMessage);
        m.Result = keyMessage.Result;
    }
}

void TWinControl::FNKeyUp(TMessage& m) {
    switch (MessageKey(m)) {
        case VK_CANCEL:
        case VK_TAB:
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
        case kVkExecute: m.Result = Perform(FM_WANTSPECIALKEY, m.WParam, 0); break;
        default: m.Result = 0; break;
    }
}

bool ReflectKeyMessage(const MSG& msg) {
    // While a window of this thread has the mouse capture, keys are not reflected and take the
    // normal way through the message loop.
    if (msg.message < WM_KEYDOWN || msg.message > 0x108 || GetCapture()) return false;
    if (!FindControl(msg.hwnd)) return false;
    // The offset turns the message into its reflected twin, handled by FNKeyDown, FNChar and the
    // others. True tells the caller to drop the original.
    return SendMessageW(msg.hwnd, FN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

// The keyboard menu of a secondary window goes to the form, which hands it
// to the main form.
void TWinControl::WMSysCommand(TMessage& m) {
    uint16_t key = LOWORD(m.LParam);
    // Windows uses the low four bits of WParam internally, hence the mask. Space and '-' open
    // window menus and stay with default handling, as do all commands while the window is
    // minimized or the mouse is captured.
    if ((m.WParam & 0xFFF0) == SC_KEYMENU && key != VK_SPACE && key != u'-' && WindowHandle &&
        !IsIconic(WindowHandle) && !GetCapture()) {
        TWinControl* form = FormOfControl(this);
        // The message is passed by address, so the receiver can fill in its Result; a non-zero
        // answer means it was dealt with.
        if (form && form->Perform(FM_APPSYSCOMMAND, 0, LPARAM(&m)) != 0) return;
    }
    DefaultHandler(m);
}

}  // namespace vlx
