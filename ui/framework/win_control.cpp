// TWinControl: the window made on demand and bound to the object, showing,
// bounds, painting of the window and its window-less children, reflection
// of notifications to child controls, and colour messages.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/unicode.h"
#include "platform/kernel/folders.h"
#include "ui/framework/controls.h"
#include "ui/framework/custom_controls.h"
#include "ui/framework/framework_host.h"
#include "ui/framework/themes.h"

namespace vlx {

namespace {

// The control whose window is being created: its first message binds it.
TWinControl* CreationControl = nullptr;

// Procedure of the window classes that CreateWnd registers. A new window's first message arrives
// inside CreateWindowExW, before that call returns, so the handle is stored here and not taken
// from the call's result. With no creation under way the message simply gets default handling.
LRESULT InitWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TWinControl* control = CreationControl;
    if (!control) return DefWindowProcW(hwnd, msg, wParam, lParam);
    // Cleared before the message goes on: if handling it makes another window, that window must
    // not bind to this control.
    CreationControl = nullptr;
    control->WindowHandle = hwnd;
    AttachWindowProc(hwnd, control->ObjectInstance);
    // A child window without an id takes its own handle as its id, so the
    // notifications that carry only the id find their control.
    if ((GetWindowLongW(hwnd, GWL_STYLE) & LONG(WS_CHILD)) && GetWindowLongPtrW(hwnd, GWLP_ID) == 0)
        SetWindowLongPtrW(hwnd, GWLP_ID, LONG_PTR(hwnd));
    // FindControl reads this property. Setting it now lets notifications sent during creation
    // already find the control.
    SetPropW(hwnd, MAKEINTATOM(ControlAtom()), control);
    // The first message still has to be handled by the control, and its result must reach Windows:
    // a zero answer to WM_NCCREATE, for example, would make the creation fail.
    return CallBoundWindowProc(control->ObjectInstance, hwnd, msg, wParam, lParam);
}

}  // namespace

// Name of the window property that holds the control pointer. It is "_" and the thread id as eight
// hexadecimal digits, so thread 4660 gives "_00001234"; ten characters with the terminator, which
// fit the buffer. The static is filled once, so the id of the first calling thread stays in use
// for later callers on other threads too.
ATOM ControlAtom() {
    static ATOM atom = [] {
        char name[16];
        std::snprintf(name, sizeof name, "_%.8X", unsigned(GetCurrentThreadId()));
        std::u16string wide = Utf8ToUtf16(name);
        return GlobalAddAtomW(wide.c_str());
    }();
    return atom;
}

// The way back from a window to its object. A window without the property gives null, so callers
// have to test the result. The property is a plain pointer without ownership; WMDestroy takes it
// off the window.
TWinControl* FindControl(HWND window) {
    if (!window) return nullptr;
    return static_cast<TWinControl*>(GetPropW(window, MAKEINTATOM(ControlAtom())));
}

// Without an application window the result is 0, which a caller cannot tell from a handler that
// answered 0.
LRESULT SendAppMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
    HWND app = FrameworkHost().AppWindow();
    return app ? SendMessageW(app, msg, wParam, lParam) : 0;
}

// ---------------------------------------------------------------- life cycle

TWinControl::TWinControl(TComponent* owner) : TControl(owner) {
    // Bound before a window exists, because InitWndProc needs ObjectInstance at the very first
    // message. The lambda holds this, so the binding must not outlive the object.
    ObjectInstance = BindWindowProc([this](TMessage& m) { MainWndProc(m); });
    Brush = new TBrush();
    Brush->SetColor(Color);
}

// The order matters. Focus is moved while the form can still be reached through Parent. The window
// goes next, and Windows destroys the child windows with it. Only then are the child objects
// deleted, and ObjectInstance is released last because the destruction messages still pass through
// it.
TWinControl::~TWinControl() {
    MarkDestroying();
    if (Parent) RemoveFocusFromForm(true);
    // Goes straight to the handle, not through DestroyWnd: the text need not be saved for an
    // object that is going away.
    if (WindowHandle) DestroyWindowHandle();
    // Children go last first; each takes itself out of the lists.
    while (int32_t count = GetControlCount()) delete GetControl(count - 1);
    SetParent(nullptr);
    delete Brush;
    Brush = nullptr;
    ReleaseWindowProc(ObjectInstance);
    ObjectInstance = nullptr;
}

// Entry point for the window's messages. Exceptions end here, since they must not travel through
// the Windows code that called the procedure. Device contexts are freed on both paths, and after
// an exception m.Result keeps what it held at that moment.
void TWinControl::MainWndProc(TMessage& m) {
    try {
        WindowProc(m);
    } catch (...) {
        FreeDeviceContexts();
        FrameworkHost().ReportException(this);
        return;
    }
    FreeDeviceContexts();
}

// GetHandle makes the window, and those of its parents, if they do not exist yet, so sending a
// message can have that side effect. PostWndMessage does the same.
LRESULT TWinControl::SendWndMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(GetHandle(), msg, wParam, lParam);
}

BOOL TWinControl::PostWndMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
    return PostMessageW(GetHandle(), msg, wParam, lParam);
}

// Hands the same message record to the children in order until one sets a non-zero Result, which
// claims the message and keeps it from the later ones. The count is read again on each pass,
// because a handler may change the list.
LRESULT TWinControl::Broadcast(TMessage& m) {
    for (int32_t i = 0; i < GetControlCount(); ++i) {
        TControl* child = GetControl(i);
        child->WindowProc(m);
        if (m.Result != 0) return m.Result;
    }
    return 0;
}

void TWinControl::NotifyControls(uint32_t msg) {
    TMessage m{msg, 0, 0, 0};
    Broadcast(m);
}

// ---------------------------------------------------------------- the window

void TWinControl::CreateParams(TCreateParams& params) {
    params = TCreateParams{};
    params.Caption = Utf8ToUtf16(Text);
    params.Style = WS_CHILD | WS_CLIPSIBLINGS;
    if (ControlStyle & csAcceptsControls) {
        // WS_CLIPCHILDREN keeps this window's painting out of its child windows;
        // WS_EX_CONTROLPARENT lets dialog keyboard navigation go into them.
        params.Style |= WS_CLIPCHILDREN;
        params.ExStyle |= WS_EX_CONTROLPARENT;
    }
    if (!Enabled) params.Style |= WS_DISABLED;
    if (TabStop) params.Style |= WS_TABSTOP;
    params.X = Left;
    params.Y = Top;
    params.Width = Width;
    params.Height = Height;
    // Asking the parent for its handle creates the parent's window first when needed. A control
    // without a Parent object uses the plain window given by SetParentWindow.
    params.WndParent = Parent ? Parent->GetHandle() : ParentWindow;
    params.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    // The procedure put here is the one for default handling. CreateWnd moves it to DefWndProc and
    // registers InitWndProc in its place.
    params.WindowClass.lpfnWndProc = &DefWindowProcW;
    params.WindowClass.hCursor = CursorHandle(crArrow);
    params.WindowClass.hInstance = GetModuleHandleW(nullptr);
    // The window class carries the name of the control's class, cut to 63 characters, so one
    // registration serves its instances.
    params.WinClassName = Utf8ToUtf16(GetClassInfo().Name).substr(0, 63);
}

// Bases the window on an existing class such as a standard control. The class is looked up in this
// module, then among the system classes, then in the given instance. Its procedure arrives in
// params and ends up in DefWndProc, so DefaultHandler runs the original control's behaviour. If no
// lookup succeeds, info stays zeroed and CreateWnd falls back to DefWindowProcW.
void TWinControl::CreateSubClass(TCreateParams& params, LPCWSTR className) {
    HINSTANCE given = params.WindowClass.hInstance;
    WNDCLASSW info{};
    if (!GetClassInfoW(GetModuleHandleW(nullptr), className, &info) && !GetClassInfoW(nullptr, className, &info))
        GetClassInfoW(given, className, &info);
    params.WindowClass = info;
    params.WindowClass.hInstance = given;
    // The copy is registered as a local class of its own, so the global flag and the shared or
    // private device context styles are dropped; its windows then use ordinary device contexts.
    params.WindowClass.style &= ~(CS_GLOBALCLASS | CS_PARENTDC | CS_CLASSDC | CS_OWNDC);
    params.WindowClass.style |= CS_HREDRAW | CS_VREDRAW;
}

void TWinControl::CreateWnd() {
    TCreateParams params;
    CreateParams(params);
    // Must be taken before lpfnWndProc is overwritten with InitWndProc below, or the control would
    // lose its original default procedure.
    DefWndProc = params.WindowClass.lpfnWndProc ? params.WindowClass.lpfnWndProc : &DefWindowProcW;
    HINSTANCE instance = params.WindowClass.hInstance;
    WNDCLASSW registered{};
    bool known = GetClassInfoW(instance, params.WinClassName.c_str(), &registered) != 0;
    // A class of this name with a different procedure would never bind its windows to controls, so
    // it is unregistered and registered anew. One that already uses InitWndProc is reused.
    if (!known || registered.lpfnWndProc != &InitWndProc) {
        if (known) UnregisterClassW(params.WinClassName.c_str(), instance);
        params.WindowClass.lpfnWndProc = &InitWndProc;
        params.WindowClass.lpszClassName = params.WinClassName.c_str();
        if (!RegisterClassW(&params.WindowClass)) return;  // no window; made again on demand
    }
    // Cleared after every attempt, also when creation fails before the
    // window's first message, so no later window binds to this control.
    CreationControl = this;
    try {
        CreateWindowHandle(params);
    } catch (...) {
        CreationControl = nullptr;
        throw;
    }
    CreationControl = nullptr;
    // InitWndProc has set WindowHandle by now; null means that the creation failed.
    if (!WindowHandle) return;
    // The caption went into the window, which holds the text from here on. DestroyWnd reads it
    // back.
    Text.clear();
    // Windows may have changed the requested size or position, so the real rectangle is read back
    // into the fields.
    UpdateBounds();
    Perform(WM_SETFONT, WPARAM(Font->GetHandle()), 1);
}

// On success there is nothing to store, as InitWndProc has already done it. On failure the handle
// is cleared, because a window can be bound by its first message and still be refused later in its
// creation. The null menu argument gives a child window the id 0, which InitWndProc then replaces.
void TWinControl::CreateWindowHandle(const TCreateParams& params) {
    HWND made = CreateWindowExW(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style,
                                params.X, params.Y, params.Width, params.Height, params.WndParent, nullptr,
                                params.WindowClass.hInstance, params.Param);
    if (!made) WindowHandle = nullptr;
}

void TWinControl::CreateHandle() {
    if (WindowHandle) return;
    CreateWnd();
    if (!WindowHandle) return;
    SetPropW(WindowHandle, MAKEINTATOM(ControlAtom()), this);
    if (Parent && Parent->WinControls) {
        // Just below the next windowed sibling that has a window.
        HWND above = HWND_TOP;
        auto& list = *Parent->WinControls;
        auto at = std::find(list.begin(), list.end(), this);
        // Siblings later in the list lie higher. With A, B and C, of which only C has a window, a
        // new window for A is placed directly beneath C. If no later sibling has a window, it goes
        // to the top.
        for (++at; at < list.end(); ++at) {
            if ((*at)->WindowHandle) {
                above = (*at)->WindowHandle;
                break;
            }
        }
        SetWindowPos(WindowHandle, above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void TWinControl::DestroyWnd() {
    // Read while the window still exists: CreateWnd emptied Text, and the next CreateParams takes
    // the caption from it.
    Text = Utf16ToUtf8(GetWideText());
    FreeDeviceContexts();
    DestroyWindowHandle();
}

// WMNCDestroy clears WindowHandle while DestroyWindow runs, hence the local copy. The fields are
// set again afterwards, so the state holds however the messages were handled.
void TWinControl::DestroyWindowHandle() {
    if (!WindowHandle) return;
    HWND window = WindowHandle;
    DestroyWindow(window);
    WindowHandle = nullptr;
    Showing = false;
}

// Children go first, last to first, so that each saves its text in DestroyWnd. Destroying the
// parent's window first would take their windows away with the text still in them. The list is
// copied because the calls may change it.
void TWinControl::DestroyHandle() {
    if (!WindowHandle) return;
    if (WinControls) {
        std::vector<TWinControl*> children = *WinControls;
        for (auto it = children.rbegin(); it != children.rend(); ++it) (*it)->DestroyHandle();
    }
    DestroyWnd();
}

// Without a window there is nothing to do: CreateParams reads the current settings when one is
// made.
void TWinControl::RecreateWnd() {
    if (WindowHandle) Perform(FM_RECREATEWND);
}

// Focus is asked for before the window is gone. Destroying it also resets Showing, so
// UpdateControlState sees a change and shows the new window. The window is made again only if the
// control should be showing, which is why the handle is tested before the focus returns.
void TWinControl::FMRecreateWnd(TMessage&) {
    bool wasFocused = Focused();
    DestroyHandle();
    UpdateControlState();
    if (wasFocused && WindowHandle) ::SetFocus(WindowHandle);
}

// Climbs to the root first and creates windows on the way back down, since a child window needs
// its parent's window to exist.
void TWinControl::HandleNeeded() {
    if (WindowHandle) return;
    if (Parent) Parent->HandleNeeded();
    CreateHandle();
}

// Can still return null when the creation failed.
HWND TWinControl::GetHandle() {
    HandleNeeded();
    return WindowHandle;
}

// Applies only to a control without a Parent object. Moving from one window to another keeps the
// handle; going from or to no window destroys it, and UpdateControlState makes it again if it is
// wanted.
void TWinControl::SetParentWindow(HWND window) {
    if (Parent || ParentWindow == window) return;
    if (WindowHandle && ParentWindow && window) {
        ::SetParent(WindowHandle, window);
        ParentWindow = window;
    } else {
        DestroyHandle();
        ParentWindow = window;
    }
    UpdateControlState();
}

// Does something only when the whole chain above is showing. Under a hidden ancestor it stops,
// because that ancestor's own UpdateShowing will reach this control later. The root must be a form
// or sit in a ParentWindow; a tree attached to neither gets no windows.
void TWinControl::UpdateControlState() {
    TWinControl* top = this;
    while (top->Parent) {
        top = top->Parent;
        if (!top->Showing) return;
    }
    if (FrameworkHost().IsForm(top) || top->ParentWindow) UpdateShowing();
}

// Brings the window in line with Visible. Children are created and shown before this window, so it
// appears with its contents in place. A hidden control keeps its window, and its children are not
// visited. While cstReading is set the control counts as hidden.
void TWinControl::UpdateShowing() {
    bool showIt = Visible && !(ControlState & cstReading);
    if (showIt) {
        if (!WindowHandle) CreateHandle();
        if (WinControls) {
            std::vector<TWinControl*> children = *WinControls;
            for (TWinControl* child : children) child->UpdateShowing();
        }
        // UIS_INITIALIZE lets the last input, mouse or keyboard, decide whether focus rectangles
        // and accelerator underlines are drawn.
        if (WindowHandle) Perform(WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    }
    if (WindowHandle && showIt != Showing) {
        // Set before the message, because FMShowingChanged chooses between showing and hiding by
        // this field.
        Showing = showIt;
        Perform(FM_SHOWINGCHANGED);
    }
}

void TWinControl::FMShowingChanged(TMessage&) {
    if (!WindowHandle) return;
    SetWindowPos(WindowHandle, nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (Showing ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::FMVisibleChanged(TMessage&) {
    // Focus leaves before the window is hidden, so that keys do not go to a control the user
    // cannot see.
    if (!Visible && Parent) RemoveFocusFromForm(false);
    UpdateControlState();
}

void TWinControl::FMEnabledChanged(TMessage&) {
    // Here too the focus moves on first, while the window is still enabled.
    if (!Enabled && Parent) RemoveFocusFromForm(false);
    if (WindowHandle) EnableWindow(WindowHandle, Enabled ? TRUE : FALSE);
}

// The flag is true only from the destructor, where the control goes for good, and false when it is
// just hidden or disabled. A control outside a form is left alone.
void TWinControl::RemoveFocusFromForm(bool removing) {
    if (TWinControl* form = FormOfControl(this)) FrameworkHost().RemoveFocus(form, this, removing);
}

// ---------------------------------------------------------------- bounds

void TWinControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    if (left == Left && top == Top && width == Width && height == Height) return;
    // With a normal window the fields are not written here. SetWindowPos causes
    // WM_WINDOWPOSCHANGED, whose handler calls UpdateBounds, so the fields take the rectangle
    // Windows really granted.
    if (WindowHandle && !IsIconic(WindowHandle)) {
        SetWindowPos(WindowHandle, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        Left = left;
        Top = top;
        Width = width;
        Height = height;
        if (WindowHandle) {
            // A minimised window keeps the new bounds as its normal position.
            WINDOWPLACEMENT placement{};
            placement.length = sizeof placement;
            GetWindowPlacement(WindowHandle, &placement);
            placement.rcNormalPosition = RECT{left, top, left + width, top + height};
            SetWindowPlacement(WindowHandle, &placement);
        }
    }
    RequestAlign();
}

// Copies the window's real rectangle into Left, Top, Width and Height. For a minimised window it
// takes the normal position, as the live rectangle is that of the icon.
void TWinControl::UpdateBounds() {
    if (!WindowHandle) return;
    RECT r{};
    if (IsIconic(WindowHandle)) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(WindowHandle, &placement);
        r = placement.rcNormalPosition;
    } else {
        GetWindowRect(WindowHandle, &r);
        if (GetWindowLongW(WindowHandle, GWL_STYLE) & LONG(WS_CHILD)) {
            if (HWND parent = ::GetParent(WindowHandle)) {
                POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
                // Window rectangles are in screen coordinates, but a child's fields count from its
                // parent's client area. With the parent's client origin at screen (100, 50), a
                // child at screen (130, 70) gets Left 30 and Top 20.
                MapWindowPoints(nullptr, parent, corners, 2);
                r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
            }
        }
    }
    Left = r.left;
    Top = r.top;
    Width = r.right - r.left;
    Height = r.bottom - r.top;
}

RECT TWinControl::GetClientRect() {
    if (!WindowHandle) return TControl::GetClientRect();
    RECT r{};
    ::GetClientRect(WindowHandle, &r);
    return r;
}

POINT TWinControl::GetClientOrigin() {
    if (!WindowHandle) return TControl::GetClientOrigin();
    POINT p{0, 0};
    ::ClientToScreen(WindowHandle, &p);
    return p;
}

void TWinControl::ScrollBy(int32_t dx, int32_t dy) {
    bool visibleWindow = WindowHandle && IsWindowVisible(WindowHandle);
    // Without a rectangle ScrollWindow also moves the child windows, and their move messages
    // update their fields. The loop below must therefore leave them alone in this case and shift
    // only the children without a window.
    if (visibleWindow) ScrollWindow(WindowHandle, dx, dy, nullptr, nullptr);
    for (int32_t i = 0; i < GetControlCount(); ++i) {
        TControl* child = GetControl(i);
        auto* windowed = dynamic_cast<TWinControl*>(child);
        if (!windowed || !windowed->WindowHandle) {
            child->Left += dx;
            child->Top += dy;
        } else if (!visibleWindow) {
            // In a hidden window nothing was scrolled, so each child window is moved by hand, from
            // its actual position converted to client coordinates.
            RECT r{};
            GetWindowRect(windowed->WindowHandle, &r);
            POINT p{r.left, r.top};
            ::ScreenToClient(WindowHandle, &p);
            SetWindowPos(windowed->WindowHandle, nullptr, p.x + dx, p.y + dy, 0, 0,
                         SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
        }
    }
    Realign();
}

void TWinControl::ChangeScale(int32_t m, int32_t d) {
    // Alignment stays off until the children and this control are scaled, so that no layout is
    // computed from a mixture of old and new sizes.
    DisableAlign();
    for (int32_t i = GetControlCount() - 1; i >= 0; --i) GetControl(i)->ChangeScale(m, d);
    TControl::ChangeScale(m, d);
    EnableAlign();
}

void TWinControl::WMWindowPosChanged(TMessage& m) {
    // The fields come first: default handling of this message sends WM_SIZE and WM_MOVE, and their
    // handlers should find the new bounds.
    UpdateBounds();
    DefaultHandler(m);
}

void TWinControl::WMSize(TMessage& m) {
    UpdateBounds();
    DefaultHandler(m);
    // Last, because the children are laid out by the new size.
    Realign();
}

void TWinControl::WMMove(TMessage& m) {
    DefaultHandler(m);
    UpdateBounds();
}

void TWinControl::WMDestroy(TMessage& m) {
    // The property outlives the default handling, so FindControl still works during it.
    DefaultHandler(m);
    if (WindowHandle) RemovePropW(WindowHandle, MAKEINTATOM(ControlAtom()));
}

// The last message a window receives. It also comes when a parent's destruction takes this window
// along, so the handle cannot go stale. DefaultHandler runs first because it passes WindowHandle
// on.
void TWinControl::WMNCDestroy(TMessage& m) {
    DefaultHandler(m);
    WindowHandle = nullptr;
    Showing = false;
}

// ---------------------------------------------------------------- default handling and reflection

void TWinControl::DefaultHandler(TMessage& m) {
    if (!WindowHandle) {
        TControl::DefaultHandler(m);
        return;
    }
    // Windows asks the parent for a child's colours. The seven messages from WM_CTLCOLORMSGBOX to
    // WM_CTLCOLORSTATIC are returned to the asking child with FN_BASE added, and its answer is
    // passed back.
    if (m.Msg >= WM_CTLCOLORMSGBOX && m.Msg <= WM_CTLCOLORSTATIC) {
        m.Result = SendMessageW(reinterpret_cast<HWND>(m.LParam), FN_BASE + m.Msg, m.WParam, m.LParam);
        return;
    }
    // The other half, reached in the child: its own font and brush colours are set on the device
    // context. The returned brush still belongs to Brush, and Windows does not delete it.
    if (m.Msg >= FN_BASE + WM_CTLCOLORMSGBOX && m.Msg <= FN_BASE + WM_CTLCOLORSTATIC) {
        HDC dc = reinterpret_cast<HDC>(m.WParam);
        SetTextColor(dc, ColorToRGB(Font->Color));
        SetBkColor(dc, ColorToRGB(Brush->GetColor()));
        m.Result = reinterpret_cast<LRESULT>(Brush->GetHandle());
        return;
    }
    // CallWindowProcW and not a direct call: the procedure of an existing class may be a special
    // handle instead of a real address.
    m.Result = CallWindowProcW(DefWndProc ? DefWndProc : &DefWindowProcW, WindowHandle, m.Msg, m.WParam, m.LParam);
}

// False means that the window belongs to no control, and the caller then uses default handling.
// True says only that the control was asked, not that it did something.
bool TWinControl::DoControlMsg(HWND window, TMessage& m) {
    TWinControl* control = FindControl(window);
    if (!control) return false;
    m.Result = control->Perform(FN_BASE + m.Msg, m.WParam, m.LParam);
    return true;
}

// Sends a notification back to the child it came from. The messages name the child in different
// places, so the switch first finds the window. Without one, or with a window that is no control,
// the message gets default handling.
void TWinControl::WMReflectedControlMsg(TMessage& m) {
    HWND target = nullptr;
    switch (m.Msg) {
        case WM_NOTIFY:
            // The notification header starts with the notifying window.
            if (m.LParam) std::memcpy(&target, reinterpret_cast<const void*>(m.LParam), sizeof target);
            break;
        case WM_DRAWITEM:
        case WM_MEASUREITEM:
        case WM_DELETEITEM:
        case WM_COMPAREITEM:
            // These messages carry just the control id, which is why InitWndProc gives each child
            // window a non-zero one.
            if (WindowHandle) target = GetDlgItem(WindowHandle, int(m.WParam));
            break;
        case WM_PARENTNOTIFY:
            // Only these two events have a window in LParam. For mouse clicks it holds
            // coordinates, which must not be read as a handle.
            if (LOWORD(m.WParam) == WM_CREATE || LOWORD(m.WParam) == WM_DESTROY)
                target = reinterpret_cast<HWND>(m.LParam);
            break;
        // LParam is null for menu commands and for the window's own scroll bars, so those go to
        // DefaultHandler.
        default: target = reinterpret_cast<HWND>(m.LParam); break;
    }
    if (target && DoControlMsg(target, m)) return;
    DefaultHandler(m);
}

// ---------------------------------------------------------------- painting

void TWinControl::WMPaint(TMessage& m) {
    // A window with children is painted by PaintHandler; one without leaves BeginPaint and
    // EndPaint to its default procedure.
    if ((Controls && !Controls->empty()) || (WinControls && !WinControls->empty()))
        PaintHandler(m);
    else
        DefaultHandler(m);
}

// A device context in WParam means painting into that one, without BeginPaint. Otherwise EndPaint
// must follow on each path, also after an exception, or the area stays invalid and is painted
// again and again.
void TWinControl::PaintHandler(TMessage& m) {
    HDC dc = reinterpret_cast<HDC>(m.WParam);
    PAINTSTRUCT ps{};
    bool began = false;
    if (!dc) {
        dc = BeginPaint(WindowHandle, &ps);
        began = true;
    }
    // Kept in a local, because EndPaint needs the window BeginPaint was given even if WindowHandle
    // changes during the painting.
    HWND window = WindowHandle;
    auto finish = [&] {
        if (began) EndPaint(window, &ps);
    };
    try {
        if (Controls && !Controls->empty()) {
            int saved = SaveDC(dc);
            int clip = SIMPLEREGION;
            for (TControl* child : *Controls) {
                // Visible opaque children cover their whole area, so it is cut out of the clip
                // region and the window does not flicker beneath them. When nothing is left
                // (NULLREGION), the window's own painting is skipped.
                if (!child->Visible || !(child->ControlStyle & csOpaque)) continue;
                clip = ExcludeClipRect(dc, child->Left, child->Top, child->GetRight(), child->GetBottom());
                if (clip == NULLREGION) break;
            }
            if (clip != NULLREGION) PaintWindow(dc);
            // The cut-out areas must be restored first, or the opaque children could not draw
            // themselves.
            RestoreDC(dc, saved);
            PaintControls(dc, nullptr);
            if (clip != NULLREGION) RunAfterPaint(dc);
        } else {
            PaintWindow(dc);
            RunAfterPaint(dc);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TWinControl::PaintWindow(HDC dc) {
    TMessage m{WM_PAINT, WPARAM(dc), 0, 0};
    DefaultHandler(m);
}

// Paints the window-less children in list order, so later ones lie on top. Starting at first
// repaints that child and those above it; if it is not in the list, painting starts from the
// beginning. The list is copied because a paint handler may change it.
void TWinControl::PaintControls(HDC dc, TControl* first) {
    if (!Controls) return;
    std::vector<TControl*> list = *Controls;
    size_t start = 0;
    if (first) {
        auto at = std::find(list.begin(), list.end(), first);
        start = at == list.end() ? 0 : size_t(at - list.begin());
    }
    for (size_t i = start; i < list.size(); ++i) {
        TControl* child = list[i];
        if (!child->Visible) continue;
        RECT bounds = child->GetBoundsRect();
        if (!RectVisible(dc, &bounds)) continue;
        int saved = SaveDC(dc);
        // Lets the child draw from its own (0, 0). For a child at Left 40 the window origin moves
        // to -40, so its x 0 lands on the parent's x 40. RestoreDC undoes this and the clipping
        // before the next child.
        OffsetWindowOrgEx(dc, -child->Left, -child->Top, nullptr);
        IntersectClipRect(dc, 0, 0, child->Width, child->Height);
        child->Perform(WM_PAINT, WPARAM(dc), 0);
        RestoreDC(dc, saved);
    }
}

void TWinControl::RunAfterPaint(HDC dc) {
    // The handler of this control and of each parent up to the root runs, and each is told which
    // control was painted.
    for (TWinControl* c = this; c; c = c->Parent) c->OnAfterPaint(this, dc);
}

void TWinControl::Invalidate() { Perform(FM_INVALIDATE, 0, 0); }

void TWinControl::FMInvalidate(TMessage& m) {
    if (!WindowHandle) return;
    // WParam 1 marks a message on its way up: each parent passes it on but does not invalidate
    // itself. Only the control that started with 0 goes further than the next line.
    if (Parent) Parent->Perform(FM_INVALIDATE, 1, 0);
    if (m.WParam != 0) return;
    // An opaque control covers its whole area, so the background need not be erased first.
    InvalidateRect(WindowHandle, nullptr, (ControlStyle & csOpaque) ? FALSE : TRUE);
    if (ThemesActive)
        for (int32_t i = 0; i < GetControlCount(); ++i) GetControl(i)->Invalidate();
}

void TWinControl::Update() {
    if (WindowHandle) UpdateWindow(WindowHandle);
}

void TWinControl::Repaint() {
    // Invalidate only marks the area; Update then makes Windows send WM_PAINT at once instead of
    // when the queue is empty.
    Invalidate();
    Update();
}

void TWinControl::RepaintWithChildren() {
    Repaint();
    if (WinControls) {
        std::vector<TWinControl*> children = *WinControls;
        for (TWinControl* child : children) child->RepaintWithChildren();
    }
}

// The window is handed back too, because ReleaseDC needs it together with the device context.
HDC TWinControl::GetDeviceContext(HWND& window) {
    window = GetHandle();
    return GetDC(window);
}

bool TWinControl::PaletteChanged(bool foreground) {
    bool result = TControl::PaletteChanged(foreground);
    if (!Visible) return result;
    for (int32_t i = GetControlCount() - 1; i >= 0; --i) {
        bool realized = GetControl(i)->PaletteChanged(foreground);
        result = result || realized;
        // In the foreground the first child from the top that realises a palette ends the search;
        // in the background each child gets its turn.
        if (foreground && realized) break;
    }
    return result;
}

void TWinControl::WMEraseBkgnd(TMessage& m) {
    HDC dc = reinterpret_cast<HDC>(m.WParam);
    if (ThemesActive && Parent && (ControlStyle & csParentBackground)) {
        ThemeServices().PaintParentBackground(WindowHandle, dc, nullptr, false, nullptr);
    } else if (!NoEraseBackground && WindowHandle) {
        RECT r{};
        ::GetClientRect(WindowHandle, &r);
        FillRect(dc, &r, Brush->GetHandle());
    }
    // Reported as erased even when nothing was filled, so that Windows does not treat the
    // background as still to be done.
    m.Result = 1;
}

// ---------------------------------------------------------------- other window messages

int32_t TWinControl::CursorAt(int32_t x, int32_t y) {
    // Window-less children get no WM_SETCURSOR of their own, so the parent looks up theirs. A
    // child with crNone takes this control's cursor.
    int32_t cursor = Cursor;
    if (TControl* child = ControlAtPos(POINT{x, y}, false); child && child->Cursor != crNone) cursor = child->Cursor;
    return cursor;
}

void TWinControl::WMSetCursor(TMessage& m) {
    if (reinterpret_cast<HWND>(m.WParam) == WindowHandle && WindowHandle) {
        // The hit code is signed: HTERROR is -2 but arrives as 65534 in the low word, and the cast
        // restores it.
        int16_t hit = int16_t(LOWORD(m.LParam));
        // A click on a disabled window, as happens while a modal dialog is open. The application's
        // last active popup is brought to the front, so the user sees what is waiting.
        if (hit == HTERROR && HIWORD(m.LParam) == WM_LBUTTONDOWN) {
            if (HWND app = FrameworkHost().AppWindow()) {
                HWND popup = GetLastActivePopup(app);
                if (popup && popup != GetForegroundWindow()) {
                    SetForegroundWindow(popup);
                    return;
                }
            }
        } else if (hit == HTCLIENT) {
            // The message carries no coordinates, so the cursor position is fetched and converted
            // to client coordinates.
            POINT p{0, 0};
            GetCursorPos(&p);
            ::ScreenToClient(WindowHandle, &p);
            if (int32_t cursor = CursorAt(p.x, p.y); cursor != crNone) {
                ::SetCursor(CursorHandle(cursor));
                m.Result = 1;
                return;
            }
        }
    }
    DefaultHandler(m);
}

void TWinControl::WMSysColorChange(TMessage&) {
    // Pens and brushes of system colours are made again with the new colours.
    for (TResourceMan* cache : {FontCache, PenCache, BrushCache})
        if (cache) cache->DropSystemColorHandles();
    // Sent only after the caches are emptied, so that controls repainting in response get the new
    // colours. FMBroadcast takes it on to the children.
    Perform(FM_SYSCOLORCHANGE);
}

void TWinControl::WMFontChange(TMessage&) { Perform(FM_FONTCHANGE); }

void TWinControl::WMQueryNewPalette(TMessage& m) {
    ControlState |= cstPaletteForeground;
    m.Result = PaletteChanged(true) ? 1 : 0;
}

void TWinControl::WMPaletteChanged(TMessage& m) { m.Result = PaletteChanged(false) ? 1 : 0; }

void TWinControl::FMEnter(TMessage&) { OnEnter(this); }
void TWinControl::FMExit(TMessage&) { OnExit(this); }

void TWinControl::FMPassToParent(TMessage& m) {
    // Passes on the same record, not a new message, so a Result set by a parent comes back to the
    // sender.
    if (Parent) Parent->WindowProc(m);
}

void TWinControl::FMBroadcast(TMessage& m) { Broadcast(m); }

void TWinControl::FMColorChanged(TMessage& m) {
    TControl::FMColorChanged(m);
    // Brush must follow Color: WMEraseBkgnd and the reflected colour messages both paint with it.
    Brush->SetColor(Color);
    NotifyControls(FM_PARENTCOLORCHANGED);
}

void TWinControl::FMFontChanged(TMessage& m) {
    TControl::FMFontChanged(m);
    // A window made later gets its font from CreateWnd, so without one nothing is sent.
    if (WindowHandle) Perform(WM_SETFONT, WPARAM(Font->GetHandle()), 0);
}

void TWinControl::FMCursorChanged(TMessage&) {
    // While the mouse is captured, the capturing window decides the cursor.
    if (GetCapture() || !WindowHandle) return;
    POINT p{0, 0};
    GetCursorPos(&p);
    // Imitates the message Windows sends on a mouse move, so the new cursor shows at once if the
    // pointer already rests on this control.
    if (FindControlAtPoint(p, false) == this) Perform(WM_SETCURSOR, WPARAM(WindowHandle), HTCLIENT);
}

// Built once on first use and linked to TControl's table, so messages not listed here are left to
// the base class. FM_CHANGED, FM_CHILDKEY and FM_CONTROLLISTCHANGE climb to the parent, while the
// dialog key, focus and system colour messages go down to the children.
const TMessageTable& TWinControl::Messages() {
    using W = TWinControl;
    static const TMessageTable table(&TControl::Messages(), {On<&W::WMPaint>(WM_PAINT),
                                                             On<&W::FMDrag>(FM_DRAG),
                                                             On<&W::WMEraseBkgnd>(WM_ERASEBKGND),
                                                             On<&W::WMWindowPosChanged>(WM_WINDOWPOSCHANGED),
                                                             On<&W::WMSize>(WM_SIZE),
                                                             On<&W::WMMove>(WM_MOVE),
                                                             On<&W::WMDestroy>(WM_DESTROY),
                                                             On<&W::WMNCDestroy>(WM_NCDESTROY),
                                                             On<&W::WMSetCursor>(WM_SETCURSOR),
                                                             On<&W::WMSysColorChange>(WM_SYSCOLORCHANGE),
                                                             On<&W::WMFontChange>(WM_FONTCHANGE),
                                                             On<&W::WMQueryNewPalette>(WM_QUERYNEWPALETTE),
                                                             On<&W::WMPaletteChanged>(WM_PALETTECHANGED),
                                                             On<&W::WMSysCommand>(WM_SYSCOMMAND),
                                                             On<&W::WMKeyDown>(WM_KEYDOWN),
                                                             On<&W::WMKeyDown>(WM_SYSKEYDOWN),
                                                             On<&W::WMKeyUp>(WM_KEYUP),
                                                             On<&W::WMKeyUp>(WM_SYSKEYUP),
                                                             On<&W::WMChar>(WM_CHAR),
                                                             On<&W::WMReflectedControlMsg>(WM_COMMAND),
                                                             On<&W::WMReflectedControlMsg>(WM_NOTIFY),
                                                             On<&W::WMReflectedControlMsg>(WM_HSCROLL),
                                                             On<&W::WMReflectedControlMsg>(WM_VSCROLL),
                                                             On<&W::WMReflectedControlMsg>(WM_COMPAREITEM),
                                                             On<&W::WMReflectedControlMsg>(WM_DELETEITEM),
                                                             On<&W::WMReflectedControlMsg>(WM_DRAWITEM),
                                                             On<&W::WMReflectedControlMsg>(WM_MEASUREITEM),
                                                             On<&W::WMReflectedControlMsg>(WM_CHARTOITEM),
                                                             On<&W::WMReflectedControlMsg>(WM_VKEYTOITEM),
                                                             On<&W::WMReflectedControlMsg>(WM_PARENTNOTIFY),
                                                             On<&W::FNKeyDown>(FN_BASE + WM_KEYDOWN),
                                                             On<&W::FNKeyUp>(FN_BASE + WM_KEYUP),
                                                             On<&W::FNChar>(FN_BASE + WM_CHAR),
                                                             On<&W::FNSysKeyDown>(FN_BASE + WM_SYSKEYDOWN),
                                                             On<&W::FNSysChar>(FN_BASE + WM_SYSCHAR),
                                                             On<&W::FMEnter>(FM_ENTER),
                                                             On<&W::FMExit>(FM_EXIT),
                                                             On<&W::FMPassToParent>(FM_CHANGED),
                                                             On<&W::FMPassToParent>(FM_CHILDKEY),
                                                             On<&W::FMPassToParent>(FM_CONTROLLISTCHANGE),
                                                             On<&W::FMBroadcast>(FM_DIALOGKEY),
                                                             On<&W::FMBroadcast>(FM_DIALOGCHAR),
                                                             On<&W::FMBroadcast>(FM_FOCUSCHANGED),
                                                             On<&W::FMBroadcast>(FM_SYSCOLORCHANGE),
                                                             On<&W::FMColorChanged>(FM_COLORCHANGED),
                                                             On<&W::FMFontChanged>(FM_FONTCHANGED),
                                                             On<&W::FMCursorChanged>(FM_CURSORCHANGED),
                                                             On<&W::FMInvalidate>(FM_INVALIDATE),
                                                             On<&W::FMRecreateWnd>(FM_RECREATEWND),
                                                             On<&W::FMShowingChanged>(FM_SHOWINGCHANGED),
                                                             On<&W::FMVisibleChanged>(FM_VISIBLECHANGED),
                                                             On<&W::FMEnabledChanged>(FM_ENABLEDCHANGED)});
    return table;
}

}  // namespace vlx
