/*
 * Runs the application object: its window, the message loop, hints, topmost windows and the
 * disabling of the thread's other windows while the application window is disabled. Run repeats
 * HandleMessage, which handles one message or, with the queue empty, makes an idle pass and waits.
 * Controls reach the object through the TAppHost that the constructor installs and the destructor
 * removes. theApp, terminated and focusChanges are shared by the methods and the free functions,
 * and the constructor admits one application object at a time.
 */
#include "ui/framework/app.h"

#include <algorithm>
#include <exception>

#include "foundation/exception.h"
#include "foundation/message_boxes.h"
#include "foundation/unicode.h"
#include "platform/kernel/folders.h"
#include "platform/user/menu_api.h"
#include "platform/user/ui_thread.h"
#include "ui/framework/forms.h"
#include "ui/framework/menus.h"
#include "ui/framework/message_dlg.h"

namespace vlx {

namespace {

// Cleared as the destructor's last step, so that controls destroyed during the shutdown still find
// the object.
TApp* theApp = nullptr;
bool terminated = false;
uint32_t focusChanges = 0;

// The controls' host while the application object lives: the object
// itself and the forms.
class TAppHost final : public TFrameworkHost {
public:
    void ReportException(TObject* sender) override {
        if (theApp)
            theApp->ReportException(sender);
        else
            TFrameworkHost::ReportException(sender);
    }
    void HintMouseMove(TControl* control, TMessage& message) override {
        if (theApp) theApp->HintMouseMove(control, message);
    }
    void ControlDestroying(TControl* control) override {
        if (theApp) theApp->ControlDestroying(control);
    }
    HWND AppWindow() override { return theApp ? theApp->Handle : nullptr; }
    bool IsForm(const TComponent* component) const override { return dynamic_cast<const TForm*>(component) != nullptr; }
    // A component that is not a TForm has no say: the focus change is then accepted.
    bool FormFocusChanged(TWinControl* form, TWinControl* control) override {
        auto* f = dynamic_cast<TForm*>(form);
        return f ? f->FocusChanged(control) : true;
    }
    void FocusControl(TWinControl* form, TWinControl* control) override {
        auto* f = dynamic_cast<TForm*>(form);
        if (!f) return;
        // On a form that is neither active nor showing, the control is only noted as the active
        // one and the system focus stays where it is.
        if (f->Active || f->Showing) {
            if (HWND window = control->GetHandle()) ::SetFocus(window);
        } else {
            f->SetActiveControl(control);
        }
    }
    void RemoveFocus(TWinControl* form, TWinControl* control, bool removing) override {
        if (auto* f = dynamic_cast<TForm*>(form)) f->ControlRemoved(control, removing);
    }
    bool PreviewKey(TWinControl* form, TMessage& keyMessage) override {
        auto* f = dynamic_cast<TForm*>(form);
        return f && f->PreviewKey(keyMessage);
    }
    bool FormKeyPreview(TWinControl* form, TMessage& m) override {
        auto* f = dynamic_cast<TForm*>(form);
        if (!f || !f->KeyPreview) return false;
        switch (m.Msg) {
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN: return f->DoKeyDown(m);
            case WM_KEYUP:
            case WM_SYSKEYUP: return f->DoKeyUp(m);
            case WM_CHAR:
            case WM_SYSCHAR: return f->DoKeyPress(m);
            default: return false;
        }
    }
    bool PopupMenu(TComponent* menu, TControl* popupComponent, POINT screen) override {
        auto* popup = dynamic_cast<TPopupMenu*>(menu);
        if (!popup) return false;
        popup->PopupComponent = popupComponent;
        popup->Popup(screen.x, screen.y);
        return true;
    }
    void SendCancelMode(TWinControl* form, TControl* sender) override {
        if (auto* f = dynamic_cast<TForm*>(form)) f->CancelModes(sender);
    }
};

// Built at first use and alive until the program ends, so it outlives the application object whose
// constructor hands out its address.
TAppHost& AppHost() {
    static TAppHost host;
    return host;
}

// The timer belongs to no window, so the tick has to find the application object itself; a tick
// after its end does nothing.
void HintTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    if (theApp) theApp->HintTimerFired();
}

void ShowErrorBox(std::string_view text) { ShowMsg(text, kMsgError, kButtonsOK); }

bool IsTopmost(HWND window) { return (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

}  // namespace

bool DropDownActivating = false;
bool FocusMessagesOn = true;

TApp* Application() { return theApp; }
bool AppTerminated() { return terminated; }
uint32_t FocusChangeCount() { return focusChanges; }
void SetFocusChangeCount(uint32_t value) { focusChanges = value; }
// SendFocusNotification compares this count before and after a message to learn whether the focus
// moved meanwhile.
void NoteFocusChange() { ++focusChanges; }

// ---------------------------------------------------------------- life cycle

TApp::TApp() {
    // Tested before anything is set, so a refused second object leaves the state of the first
    // untouched.
    if (theApp) throw Exception("The application object exists already");
    theApp = this;
    terminated = false;
    HintWindow = new THintWindow(nullptr);
    HintWindow->SetColor(clInfoBk);
    windowProc = BindWindowProc([this](TMessage& m) { WndProc(m); });
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW registered{};
    if (!GetClassInfoW(instance, u"TApp", &registered)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.hInstance = instance;
        wc.lpszClassName = u"TApp";
        RegisterClassW(&wc);
    }
    // The application's window owns the forms and stands for the whole
    // program; it has no size and no caption (a caption would give it the
    // desktop's smallest window size), so it never covers anything.
    Handle = CreateWindowExW(0, u"TApp", u"", WS_POPUP | WS_SYSMENU | WS_CLIPSIBLINGS | WS_MINIMIZEBOX, 0, 0, 0, 0,
                             nullptr, nullptr, instance, nullptr);
    // The class uses DefWindowProcW, so the messages sent during creation went there; WndProc sees
    // messages only from here on.
    if (Handle) AttachWindowProc(Handle, windowProc);
    SetFrameworkHost(&AppHost());
}

// The order of the steps matters. The forms go while HintWindow, the host and theApp are still
// valid, because a dying control comes back through ControlDestroying, which may call CancelHint.
// The bound procedure is released only after the window that used it is gone.
TApp::~TApp() {
    RemoveMessageBoxes();
    Active = false;
    CancelHint();
    // Forms still alive go first (the main form last), each leaving the list.
    while (!Forms.empty()) delete Forms.back();
    delete HintWindow;
    HintWindow = nullptr;
    if (Handle) {
        // Detached first, so that the messages sent by DestroyWindow do not run WndProc on an
        // object being taken down.
        AttachWindowProc(Handle, nullptr);
        DestroyWindow(Handle);
        Handle = nullptr;
    }
    ReleaseWindowProc(windowProc);
    windowProc = nullptr;
    delete disabledWindows;
    disabledWindows = nullptr;
    SetFrameworkHost(nullptr);
    theApp = nullptr;
}

void TApp::SetTitle(std::string_view title) {
    Title = std::string(title);
    if (Handle) SetWindowTextW(Handle, Utf8ToUtf16(Title).c_str());
}

// ---------------------------------------------------------------- the loop

bool TApp::ProcessOneMessage() {
    MSG msg{};
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    // WM_QUIT counts as a message handled, so HandleMessage returns without idling or waiting and
    // Run sees the flag.
    if (msg.message == WM_QUIT) {
        terminated = true;
        return true;
    }
    OnMessage(msg);
    if (HintWindow) {
        TMessage m{msg.message, msg.wParam, msg.lParam, 0};
        if (HintControl && HintWindow->IsHintMsg(m)) CancelHint();
    }
    // Only a message that neither step has taken is translated and dispatched; a key taken by one
    // of them therefore produces no WM_CHAR.
    if (!TranslateMdiAccelerator(msg) && !ForwardKeyMessage(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

// Empties the queue without an idle pass or a wait. Exceptions are left to the caller, unlike in
// Run.
void TApp::ProcessMessages() {
    while (ProcessOneMessage()) {
        if (terminated) break;
    }
}

// Mouse enter and leave are derived from the cursor's position at each idle pass. While a control
// holds the capture, only that control is told, though MouseControl still follows the cursor.
void TApp::Idle() {
    POINT p{};
    GetCursorPos(&p);
    TControl* control = FindControlAtPoint(p, true);
    TControl* capture = GetCaptureControl();
    if (control != MouseControl) {
        if (MouseControl && (!capture || capture == MouseControl)) MouseControl->Perform(FM_MOUSELEAVE);
        // The leave handler may have destroyed the new control; look again.
        control = FindControlAtPoint(p, true);
        MouseControl = control;
        if (MouseControl && (!capture || capture == MouseControl)) MouseControl->Perform(FM_MOUSEENTER);
    }
    if (!MouseControl) CancelHint();
    // Other exception types pass through to the caller; in the main loop Run catches them.
    try {
        OnIdle(this);
        // A copy, so that handlers may leave during the walk; one that left
        // before its turn is not called.
        const std::vector<TNotifyMethod> handlers = idleHandlers;
        // A handler added during the walk is not in the copy and waits for the next pass.
        for (const TNotifyMethod& handler : handlers)
            if (std::any_of(idleHandlers.begin(), idleHandlers.end(),
                            [&](const TNotifyMethod& h) { return h.Code == handler.Code && h.Data == handler.Data; }))
                handler(this);
    } catch (const Exception&) {
        ReportException(this);
    }
}

// A handler added twice is called twice in a pass; RemoveIdleHandler takes out one entry at a
// time, matched by code and object.
void TApp::AddIdleHandler(TNotifyMethod handler) { idleHandlers.push_back(handler); }

void TApp::RemoveIdleHandler(TNotifyMethod handler) {
    auto it = std::find_if(idleHandlers.begin(), idleHandlers.end(),
                           [&](const TNotifyMethod& h) { return h.Code == handler.Code && h.Data == handler.Data; });
    if (it != idleHandlers.end()) idleHandlers.erase(it);
}

void TApp::HandleMessage() {
    if (ProcessOneMessage()) return;
    Idle();
    // WaitMessage blocks until new input comes, so the idle pass is not repeated in a busy loop.
    // An idle handler may itself have taken WM_QUIT through ProcessMessages; waiting then could
    // block for good.
    if (!terminated) WaitMessage();
}

void TApp::Run() {
    // Running on a display: messages show in the program's message box.
    InstallMessageBoxes();
    while (!terminated) {
        // Caught inside the loop, so that one failed message does not end the program.
        try {
            HandleMessage();
        } catch (...) {
            ReportException(this);
        }
    }
}

bool TApp::TranslateMdiAccelerator(MSG& msg) {
    if (!MainForm || MainForm->FormStyle != fsMDIForm || !MainForm->ClientHandle || CustomizingToolbars) return false;
    if (!ActiveForm || ActiveForm->FormStyle != fsMDIChild) return false;
    // Ctrl+Shift+Tab without Alt is kept from TranslateMDISysAccel and goes on as an ordinary key.
    // A negative GetKeyState means that the key is down.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) < 0 &&
        GetKeyState(VK_MENU) >= 0)
        return false;
    return TranslateMDISysAccel(MainForm->ClientHandle, &msg) != 0;
}

// Offers a key message to the control first, sent with FN_BASE added; a nonzero answer means that
// the key is used up and is not dispatched. While a window of the thread holds the capture,
// nothing is offered.
bool TApp::ForwardKeyMessage(MSG& msg) {
    if (msg.message < WM_KEYDOWN || msg.message > 0x108 || GetCapture()) return false;
    HWND target = msg.hwnd;
    // Keys that go to the MDI client window are offered to the main form instead.
    if (MainForm && MainForm->ClientHandle && target == MainForm->ClientHandle) target = MainForm->WindowHandle;
    if (!FindControl(target)) return false;
    return SendMessageW(target, FN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

// ---------------------------------------------------------------- windows

void TApp::Minimize() {
    if (!Handle || IsIconic(Handle)) return;
    // Balanced by the RestoreTopmosts in Restore; the IsIconic test above keeps a repeated call
    // from pushing a second time.
    PushTopmostsBack(false);
    SetActiveWindow(Handle);
    ShowWindow(Handle, SW_MINIMIZE);
}

void TApp::Restore() {
    if (!Handle || !IsIconic(Handle)) return;
    SetActiveWindow(Handle);
    ShowWindow(Handle, SW_RESTORE);
    // Only a main form that is both iconic and hidden is shown here; one that is visible keeps its
    // state.
    if (MainForm && MainForm->WindowHandle && IsIconic(MainForm->WindowHandle) &&
        !IsWindowVisible(MainForm->WindowHandle))
        ShowWindow(MainForm->WindowHandle, SW_SHOWNORMAL);
    RestoreTopmosts();
    // ControlDestroying clears FocusedControl when its control goes, so the pointer can still be
    // used after the time spent minimised.
    if (FocusedControl && FocusedControl->WindowHandle) ::SetFocus(FocusedControl->WindowHandle);
}

void TApp::BringPopupToFront() {
    if (!Handle) return;
    HWND popup = GetLastActivePopup(Handle);
    // GetLastActivePopup gives back Handle itself when there is no popup to bring forward.
    if (popup && popup != Handle && IsWindowVisible(popup) && IsWindowEnabled(popup)) SetForegroundWindow(popup);
}

// Calls nest: only the outermost one scans and takes the topmost style away, the others just raise
// topmostLevel. After two pushes, one RestoreTopmosts leaves the level at 1 and the windows still
// pushed back.
void TApp::PushTopmostsBack(bool includeHidden) {
    if (Handle && topmostLevel == 0) {
        struct TScan {
            TApp* App;
            bool IncludeHidden;
            std::vector<HWND> Found;
        } scan{this, includeHidden, {}};
        EnumWindows(
                [](HWND window, LPARAM data) -> BOOL {
                    auto& s = *reinterpret_cast<TScan*>(data);
                    if (GetWindow(window, GW_OWNER) != s.App->Handle) return TRUE;
                    const bool visible = IsWindowVisible(window) != 0;
                    const bool isMain = s.App->MainForm && s.App->MainForm->WindowHandle == window;
                    // The scan runs down the Z order, where topmost windows come first, so the
                    // first owned window that is not topmost ends it. Without IncludeHidden, a
                    // hidden window or the main form ends it too.
                    if (!IsTopmost(window) || (!s.IncludeHidden && (!visible || isMain))) return FALSE;
                    s.Found.push_back(window);
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&scan));
        // Each window is put at the head of the ordinary ones, so going from the lowest to the
        // highest keeps their order among themselves.
        for (auto it = scan.Found.rbegin(); it != scan.Found.rend(); ++it)
            SetWindowPos(*it, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
        topmostWindows = std::move(scan.Found);
    }
    ++topmostLevel;
}

void TApp::RestoreTopmosts() {
    // A restore without a push before it, such as the first activation at start-up, changes
    // nothing.
    if (topmostLevel <= 0) return;
    if (--topmostLevel > 0) return;
    // Lowest first again, to keep the order; a window destroyed since the push is passed over.
    for (auto it = topmostWindows.rbegin(); it != topmostWindows.rend(); ++it)
        if (IsWindow(*it)) SetWindowPos(*it, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    topmostWindows.clear();
}

void TApp::UpdateWindowVisibility() {
    if (!Handle) return;
    // The forms' Visible field decides, not the state of their windows; the application window is
    // then touched only when it differs.
    bool anyVisible = std::any_of(Forms.begin(), Forms.end(), [](TForm* f) { return f->Visible; });
    const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE;
    bool shown = IsWindowVisible(Handle) != 0;
    if (anyVisible && !shown)
        SetWindowPos(Handle, nullptr, 0, 0, 0, 0, flags | SWP_SHOWWINDOW);
    else if (!anyVisible && shown)
        SetWindowPos(Handle, nullptr, 0, 0, 0, 0, flags | SWP_HIDEWINDOW);
}

void TApp::AddWindowHook(TWindowHook hook) { windowHooks.push_back(hook); }

void TApp::RemoveWindowHook(TWindowHook hook) {
    auto it = std::find_if(windowHooks.begin(), windowHooks.end(),
                           [&](const TWindowHook& h) { return h.Code == hook.Code && h.Data == hook.Data; });
    if (it != windowHooks.end()) windowHooks.erase(it);
}

// Must be called while an exception is being handled: it throws that exception again to sort it by
// type. Without one it returns at once, since a bare throw would then end the program.
void TApp::ReportException(TObject* sender) {
    if (!std::current_exception()) return;
    // A window that still holds the capture would keep the mouse from the message box.
    if (HWND capture = GetCapture()) SendMessageW(capture, WM_CANCELMODE, 0, 0);
    // EAbort ends an action without a message. OnException replaces the message box for Exception
    // only; the other types go straight to the box.
    try {
        throw;
    } catch (const EAbort&) {
    } catch (const Exception& e) {
        if (OnException)
            OnException(sender, e);
        else
            ShowErrorBox(e.what());
    } catch (const std::exception& e) {
        ShowErrorBox(e.what());
    } catch (...) {
        ShowErrorBox("Unknown exception");
    }
}

void TApp::ControlDestroying(TControl* control) {
    // The fields have different pointer types, so each is compared as a TControl*. A field of this
    // object that can point to a control must be cleared here, or it is left pointing to a
    // destroyed one.
    auto clear = [control](auto*& field) {
        if (field && static_cast<TControl*>(field) == control) field = nullptr;
    };
    clear(MainForm);
    clear(MouseControl);
    clear(FocusedControl);
    clear(ActiveForm);
    clear(ActivatedForm);
    if (HintControl == control) CancelHint();
}

// ---------------------------------------------------------------- hints

void TApp::HintMouseMove(TControl* control, const TMessage& m) {
    // The halves are signed: 0xFFFB is -5, not 65531, as happens when the mouse is left of or
    // above the control.
    POINT local{int16_t(LOWORD(m.LParam)), int16_t(HIWORD(m.LParam))};
    POINT screen = control->ClientToScreen(local);
    TControl* at = FindControlAtPoint(screen, true);
    // A control without hint text cancels another control's hint, but is accepted when no hint
    // control is set, because its FM_HINTSHOW handler may still supply a text.
    if (!at || (at->Hint.empty() && HintControl && at != HintControl)) {
        CancelHint();
        return;
    }
    if (at == HintControl) return;
    // CancelHint clears the flag, so it is carried over by hand: after a control whose hint was
    // shown, the next one waits only kHintShortPause.
    bool recently = hintShownRecently;
    CancelHint();
    hintShownRecently = recently;
    HintControl = at;
    StartHintTimer(recently ? kHintShortPause : kHintPause, 0);
}

// One timer serves two ends: kind 0 tries to show a hint when it fires, kind 1 hides the one
// shown. Starting either stops the other.
void TApp::StartHintTimer(uint32_t period, uint8_t kind) {
    StopHintTimer();
    hintTimerKind = kind;
    hintTimerId = SetTimer(nullptr, 0, period, &HintTimerProc);
}

void TApp::StopHintTimer() {
    if (hintTimerId) KillTimer(nullptr, hintTimerId);
    hintTimerId = 0;
}

void TApp::HideHintWindow() {
    if (HintWindow && HintWindow->WindowHandle && IsWindowVisible(HintWindow->WindowHandle))
        ShowWindow(HintWindow->WindowHandle, SW_HIDE);
    shownHintData = 0;
}

void TApp::CancelHint() {
    HideHintWindow();
    HintControl = nullptr;
    hintShownRecently = false;
    StopHintTimer();
}

void TApp::HintTimerFired() {
    uint8_t kind = hintTimerKind;
    // SetTimer repeats until it is killed; stopping it here makes each start fire once.
    StopHintTimer();
    if (kind == 1) {
        // HintControl is kept, unlike in CancelHint, so HintMouseMove does not start the same hint
        // again while the mouse moves on within the control.
        HideHintWindow();
        return;
    }
    POINT p{};
    GetCursorPos(&p);
    ActivateHint(p);
}

void TApp::ActivateHint(POINT screen) {
    hintShownRecently = false;
    THintInfo info;
    // Things may have changed during the pause, so all is tested again: the cursor must still be
    // over HintControl, with a window of this thread active and no capture.
    if (HintControl && IsAppWindowActive() && FindControlAtPoint(screen, true) == HintControl && !GetCapture()) {
        TControl* control = HintControl;
        info.HintControl = control;
        info.HintWindowClass = &THintWindow::ClassInfo();
        info.HintPos = screen;
        // With a cursor height of 32 the hint starts 96 / 5 = 19 pixels below the cursor's
        // position.
        info.HintPos.y += GetSystemMetrics(SM_CYCURSOR) * 3 / 5;
        HWND mainWindow = MainForm ? MainForm->WindowHandle : nullptr;
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        GetMonitorInfoW(MonitorFromWindow(mainWindow, MONITOR_DEFAULTTOPRIMARY), &mi);
        info.HintMaxWidth = (mi.rcMonitor.right - mi.rcMonitor.left) / 2;
        info.CursorPos = control->ScreenToClient(screen);
        info.HideTimeout = kHintHidePause;
        info.HintStr = control->Hint;
        // The FM_HINTSHOW handler may destroy the control or cancel the hint. In both cases
        // nothing more is done here, not even a timer started.
        auto alive = control->AliveToken();
        LRESULT answer = control->Perform(FM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info));
        if (!*alive || HintControl != control) return;
        // An answer of 0 allows the hint; any other refuses it.
        hintShownRecently = answer == 0;
        if (answer == 0 && !info.HintStr.empty()) {
            if (info.HintWindowClass && info.HintWindowClass->Create &&
                &HintWindow->GetClassInfo() != info.HintWindowClass) {
                // The old window is deleted only once the new one exists, so HintWindow stays
                // usable when none could be made.
                if (auto* made = dynamic_cast<THintWindow*>(info.HintWindowClass->Create(nullptr))) {
                    delete HintWindow;
                    HintWindow = made;
                }
            }
            RECT r = HintWindow->CalcHintRect(info.HintMaxWidth, info.HintStr);
            POINT origin = control->ClientToScreen(POINT{0, 0});
            auto offset = [&r](int32_t dx, int32_t dy) {
                r.left += dx;
                r.right += dx;
                r.top += dy;
                r.bottom += dy;
            };
            if (info.KeepPosition) {
            } else if (info.ShowBeside) {
                offset(control->Width + origin.x + 5, info.BesideAtCursorHeight ? screen.y : origin.y);
                // No room on the right, so the hint goes left of the control. With the control at
                // 1700, 150 wide, and a hint 200 wide on a 1920 monitor, it would span 1855 to
                // 2055; the shift of -360 makes that 1495 to 1695.
                if (r.right > mi.rcMonitor.right - 2) offset(origin.x - 5 - r.right, 0);
            } else if (info.ShowAbove) {
                offset(info.HintPos.x, origin.y - (r.bottom - r.top) - 5);
            } else {
                offset(info.HintPos.x, info.HintPos.y);
            }
            // When the control is asked again and gives the same nonzero HintData, the window on
            // screen is left as it is. A HintData of 0 is activated each time.
            if (shownHintData == 0 || shownHintData != info.HintData) {
                HintWindow->SetColor(clInfoBk);
                shownHintData = info.HintData;
                HintWindow->ActivateHint(r, info.HintStr);
            }
            // Without a reshow time the hide timer is started, with at least 1 ms. Otherwise
            // control goes on below, where the timer is set to ask the control again.
            if (info.ReshowTimeout == 0) {
                StartHintTimer(uint32_t(std::max(info.HideTimeout, 1)), 1);
                return;
            }
        } else {
            // Nothing to show here now: a hint shown for another part of
            // the control goes.
            HideHintWindow();
        }
    }
    // Also reached after a refusal, so a control can refuse a hint now and still be asked again
    // later.
    if (info.ReshowTimeout > 0) {
        StartHintTimer(uint32_t(info.ReshowTimeout), 0);
        return;
    }
    CancelHint();
}

// ---------------------------------------------------------------- the window procedure

void TApp::WndProc(TMessage& m) {
    try {
        // Walked by index and with a copy of each hook, because a hook may add or remove hooks and
        // so move the elements. A hook that sets handled ends the message with the result it left
        // in it.
        for (size_t i = 0; i < windowHooks.size(); ++i) {
            bool handled = false;
            TWindowHook hook = windowHooks[i];
            hook(m, handled);
            if (handled) return;
        }
        auto defaultHandling = [&] { m.Result = DefWindowProcW(Handle, m.Msg, m.WParam, m.LParam); };
        switch (m.Msg) {
            case WM_SETFOCUS:
                // Posted rather than done here, so that the focus moves on only after the current
                // change is finished.
                PostMessageW(Handle, FM_ENTER, 0, 0);
                defaultHandling();
                return;
            case FM_ENTER:
                // The focus may have gone elsewhere before the posted message arrived; it is moved
                // only if the application window still has it.
                if (!IsIconic(Handle) && GetFocus() == Handle) {
                    if (HWND front = FindFrontWindow(nullptr)) ::SetFocus(front);
                }
                return;
            case WM_ENABLE:
                if (m.WParam) {
                    RestoreTopmosts();
                    EnableWindows(disabledWindows);
                    disabledWindows = nullptr;
                    defaultHandling();
                } else {
                    defaultHandling();
                    // A list still held is not replaced: a second scan would find only windows
                    // still enabled, and those disabled first would never be enabled again.
                    if (!disabledWindows) disabledWindows = DisableOtherWindows(Handle);
                    PushTopmostsBack(true);
                }
                return;
            case WM_CLOSE:
                if (MainForm) MainForm->Close();
                return;
            case WM_ERASEBKGND: m.Result = DefWindowProcW(Handle, WM_ICONERASEBKGND, m.WParam, m.LParam); return;
            case WM_ENDSESSION:
                // A zero WParam means that the session is not ending after all.
                if (m.WParam) std::exit(0);
                return;
            case WM_ACTIVATEAPP:
                if (terminated) return;
                defaultHandling();
                Active = m.WParam != 0;
                // Leaving the program pushes the topmost windows back and coming back restores
                // them, on the same count that Minimize and WM_ENABLE use.
                if (Active) {
                    RestoreTopmosts();
                    PostMessageW(Handle, FM_ACTIVATE, 0, 0);
                } else {
                    PushTopmostsBack(false);
                    PostMessageW(Handle, FM_DEACTIVATE, 0, 0);
                }
                return;
            case WM_FONTCHANGE:
            case WM_THEMECHANGED:
                if (MainForm) MainForm->Perform(m.Msg, 0, 0);
                return;
            case WM_SYSCOMMAND:
                // The system uses the low four bits of WParam itself, so they are masked off
                // before comparing.
                switch (m.WParam & 0xFFF0) {
                    case SC_MINIMIZE: Minimize(); return;
                    case SC_RESTORE: Restore(); return;
                    default: defaultHandling(); return;
                }
            case FM_APPSYSCOMMAND:
                if (MainForm && MainForm->WindowHandle && IsWindowEnabled(MainForm->WindowHandle) &&
                    IsWindowVisible(MainForm->WindowHandle)) {
                    // The main form has the focus just for the length of the command, and
                    // FocusMessagesOn is off until the focus is back. The command may destroy the
                    // window that had the focus, hence the IsWindow test.
                    FocusMessagesOn = false;
                    HWND saved = GetFocus();
                    ::SetFocus(MainForm->WindowHandle);
                    MainForm->Perform(WM_SYSCOMMAND, m.WParam, m.LParam);
                    if (saved && IsWindow(saved)) ::SetFocus(saved);
                    FocusMessagesOn = true;
                    m.Result = 1;
                }
                return;
            case FM_WINDOWHOOK:
                if (auto* hook = reinterpret_cast<const TWindowHook*>(m.LParam)) {
                    // WParam 0 adds the hook, any other value removes it. The list keeps a copy,
                    // so the sender's structure need not outlive the message.
                    if (m.WParam == 0)
                        AddWindowHook(*hook);
                    else
                        RemoveWindowHook(*hook);
                }
                return;
            default:
                if (m.Msg >= WM_CTLCOLORMSGBOX && m.Msg <= WM_CTLCOLORSTATIC) {
                    // The colour request goes back to the control that it concerns, whose handle
                    // is in LParam, and that control's answer is returned.
                    m.Result = SendMessageW(reinterpret_cast<HWND>(m.LParam), FN_BASE + m.Msg, m.WParam, m.LParam);
                    return;
                }
                defaultHandling();
        }
    } catch (...) {
        // An exception during FM_APPSYSCOMMAND skips the line that turns this on again.
        FocusMessagesOn = true;
        ReportException(this);
    }
}

// ---------------------------------------------------------------- utilities

std::vector<HWND>* DisableOtherWindows(HWND except) {
    struct TScan {
        HWND Except;
        std::vector<HWND>* List;
    } scan{except, new std::vector<HWND>()};
    EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM data) -> BOOL {
                auto& s = *reinterpret_cast<TScan*>(data);
                // Only windows enabled at this moment are listed, so one that was disabled before
                // stays so when EnableWindows goes through the list.
                if (window != s.Except && IsWindowVisible(window) && IsWindowEnabled(window)) {
                    s.List->insert(s.List->begin(), window);
                    EnableWindow(window, FALSE);
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&scan));
    // The caller owns the list; EnableWindows deletes it.
    return scan.List;
}

void EnableWindows(std::vector<HWND>* list) {
    if (!list) return;
    // A window may have been destroyed while the list was held, so each handle is tested first.
    for (HWND window : *list)
        if (IsWindow(window)) EnableWindow(window, TRUE);
    delete list;
}

HWND FindFrontWindow(HWND skip) {
    struct TScan {
        HWND Skip;
        HWND App;
        HWND Normal = nullptr;
        HWND Topmost = nullptr;
    } scan{skip, theApp ? theApp->Handle : nullptr};
    EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM data) -> BOOL {
                auto& s = *reinterpret_cast<TScan*>(data);
                if (window == s.Skip || window == s.App || !IsWindowVisible(window) || !IsWindowEnabled(window))
                    return TRUE;
                // A topmost window is only the second choice: the first one is noted and the scan
                // goes on until an ordinary window turns up. With neither, the result is null.
                if (IsTopmost(window)) {
                    if (!s.Topmost) s.Topmost = window;
                    return TRUE;
                }
                s.Normal = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&scan));
    return scan.Normal ? scan.Normal : scan.Topmost;
}

bool SendFocusNotification(HWND window, uint32_t msg) {
    uint32_t before = focusChanges;
    SendMessageW(window, msg, 0, 0);
    // False means that the focus moved again while the message was handled.
    return focusChanges == before;
}

bool IsAppWindowActive() {
    // GetActiveWindow knows only the calling thread's windows and gives null while another program
    // is active.
    HWND active = GetActiveWindow();
    return active && GetWindowThreadProcessId(active, nullptr) == GetCurrentThreadId();
}

TForm* ActiveMdiChild() {
    if (!theApp || !theApp->MainForm || theApp->MainForm->FormStyle != fsMDIForm) return nullptr;
    return theApp->MainForm->ActiveMDIChild();
}

void FocusMainForm() {
    if (!theApp || !theApp->MainForm) return;
    // In an MDI program the active child gets the focus rather than the frame around it.
    if (TForm* child = ActiveMdiChild()) {
        child->SetFocus();
        return;
    }
    theApp->MainForm->SetFocus();
}

namespace {

// Remembers which bound procedure belongs to which window, so that DestroyUtilityWindow can
// release it.
std::vector<std::pair<HWND, TBoundWindowProc*>>& UtilityWindows() {
    static std::vector<std::pair<HWND, TBoundWindowProc*>> list;
    return list;
}

}  // namespace

HWND CreateUtilityWindow(TWindowMethod method) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW registered{};
    bool known = GetClassInfoW(instance, u"TPUtilWindow", &registered) != 0;
    // A class of this name with another window procedure is registered anew, so that new windows
    // start with DefWindowProcW.
    if (known && registered.lpfnWndProc != &DefWindowProcW) {
        UnregisterClassW(u"TPUtilWindow", instance);
        known = false;
    }
    if (!known) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.hInstance = instance;
        wc.lpszClassName = u"TPUtilWindow";
        RegisterClassW(&wc);
    }
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, u"TPUtilWindow", u"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  instance, nullptr);
    // Without a method the window keeps DefWindowProcW and is not listed; DestroyUtilityWindow
    // then merely destroys it.
    if (window && method) {
        TBoundWindowProc* proc = BindWindowProc(std::move(method));
        AttachWindowProc(window, proc);
        UtilityWindows().push_back({window, proc});
    }
    return window;
}

void DestroyUtilityWindow(HWND window) {
    auto& list = UtilityWindows();
    auto it = std::find_if(list.begin(), list.end(), [window](auto& e) { return e.first == window; });
    if (it != list.end()) {
        // Detached before the release and before DestroyWindow, so that no closing message runs a
        // method whose binding is gone.
        AttachWindowProc(window, nullptr);
        ReleaseWindowProc(it->second);
        list.erase(it);
    }
    DestroyWindow(window);
}

}  // namespace vlx
