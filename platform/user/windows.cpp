// Windows: the handle table, the tree, creating and destroying.

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/display/display.h"
#include "platform/kernel/errors.h"
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/menu_manager.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

// Handles are 0x20000 + 4 * slot; slot 0 is the desktop window. Slots are
// never reused, so a stale handle finds an empty slot.
constexpr uintptr_t kHandleBase = 0x20000;

// The table owns the windows: each slot holds a shared reference from Register until Unregister
// empties it, while the tree's Children lists hold plain pointers. The index of a slot is what a
// handle encodes.
struct THandleTable {
    // Guards Slots and Live. The mutex is not recursive and MakeDesktop takes it too, so code that
    // may be the first to need the desktop calls Desktop() before locking.
    std::mutex Lock;
    std::vector<std::shared_ptr<TWindow>> Slots;
    // Registered windows without the desktop: MakeDesktop fills its slot without raising this
    // number.
    size_t Live = 0;
};

// The table is built on first use, so it does not depend on the order in which static objects of
// other files are set up.
THandleTable& Handles() {
    static THandleTable table;
    return table;
}

HWND HandleOfSlot(size_t slot) { return reinterpret_cast<HWND>(kHandleBase + slot * 4); }

// Undoes HandleOfSlot by arithmetic alone. 0x2000C gives slot 3, while 0x2000E is refused because
// it is not a multiple of 4 above the base. Success does not mean that the slot exists; callers
// still compare it with the table's size.
bool SlotOfHandle(HWND hwnd, size_t& slot) {
    const auto v = reinterpret_cast<uintptr_t>(hwnd);
    if (v < kHandleBase || (v - kHandleBase) % 4) return false;
    slot = (v - kHandleBase) / 4;
    return true;
}

std::shared_ptr<TWindow> MakeDesktop() {
    auto desktop = std::make_shared<TWindow>();
    desktop->Handle = HandleOfSlot(0);
    desktop->Style = WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    desktop->Created = true;
    auto& table = Handles();
    std::lock_guard lock(table.Lock);
    // Slot 0 belongs to the desktop, which works because Register calls Desktop() before it adds
    // its own entry.
    if (table.Slots.empty()) table.Slots.push_back(desktop);
    return desktop;
}

// Takes the next slot under the lock, so two threads creating windows at once get different
// handles. Desktop() has to run before the lock: its first call locks the same mutex and would
// otherwise deadlock.
std::shared_ptr<TWindow> Register(std::shared_ptr<TWindow> window) {
    Desktop();
    auto& table = Handles();
    std::lock_guard lock(table.Lock);
    window->Handle = HandleOfSlot(table.Slots.size());
    table.Slots.push_back(window);
    ++table.Live;
    return window;
}

void Unregister(TWindow& window) {
    size_t slot;
    if (!SlotOfHandle(window.Handle, slot)) return;
    auto& table = Handles();
    std::lock_guard lock(table.Lock);
    // Comparing the pointer makes a repeated call harmless: once the slot is empty nothing matches
    // and Live is not lowered twice.
    if (slot < table.Slots.size() && table.Slots[slot].get() == &window) {
        table.Slots[slot].reset();
        --table.Live;
    }
}

// Places a new top-level window in the z-order: topmost windows first.
void InsertTopLevel(TWindow& desktop, TWindow* window) {
    auto& list = desktop.Children;
    // The front of the list is the top of the z-order. A topmost window goes to the very front;
    // another one is placed just below the last of the leading topmost windows, so with two
    // topmost windows it lands at index 2.
    auto at = list.begin();
    if (!(window->ExStyle & WS_EX_TOPMOST))
        while (at != list.end() && ((*at)->ExStyle & WS_EX_TOPMOST)) ++at;
    list.insert(at, window);
}

// Takes the window out of its parent's list and clears Parent. Callers that still need the old
// parent must read it first. The window itself is not freed, as the list does not own it.
void Unlink(TWindow& window) {
    if (!window.Parent) return;
    auto& list = window.Parent->Children;
    list.erase(std::remove(list.begin(), list.end(), &window), list.end());
    window.Parent = nullptr;
}

}  // namespace

// Like WindowOf, but the result shares ownership. Use it where messages are sent while the window
// is in use, since a handler may destroy the window and the table would then drop its reference.
std::shared_ptr<TWindow> RefOf(HWND hwnd) {
    size_t slot;
    if (!SlotOfHandle(hwnd, slot)) return nullptr;
    auto& table = Handles();
    if (slot == 0) {
        // Makes sure slot 0 is filled, before the lock is taken because MakeDesktop locks the
        // table itself.
        Desktop();
    }
    std::lock_guard lock(table.Lock);
    if (slot >= table.Slots.size()) return nullptr;
    auto window = table.Slots[slot];
    // Destroyed is set shortly before the slot is emptied; in between, the handle already counts
    // as invalid.
    if (!window || window->Destroyed) return nullptr;
    return window;
}

// Gives a plain pointer that does not keep the window alive. After sending a message or running a
// callback, look the handle up again instead of using the old pointer.
TWindow* WindowOf(HWND hwnd) {
    size_t slot;
    if (!SlotOfHandle(hwnd, slot)) return nullptr;
    auto& table = Handles();
    if (slot == 0) return &Desktop();
    std::lock_guard lock(table.Lock);
    if (slot >= table.Slots.size()) return nullptr;
    TWindow* window = table.Slots[slot].get();
    return window && !window->Destroyed ? window : nullptr;
}

// The first call builds the desktop and registers it in slot 0; the static reference keeps it
// alive from then on.
TWindow& Desktop() {
    static std::shared_ptr<TWindow> desktop = MakeDesktop();
    return *desktop;
}

bool IsTopLevel(const TWindow& window) { return window.Parent == &Desktop(); }

// Climbs until the parent is the desktop. The desktop itself and a window already unlinked have no
// parent and are returned unchanged.
TWindow& TopLevelOf(TWindow& window) {
    TWindow* w = &window;
    while (w->Parent && w->Parent != &Desktop()) w = w->Parent;
    return *w;
}

// The window and its ancestors must all have the visible flag. The walk ends before the desktop,
// whose own flag is not consulted.
bool IsShowing(const TWindow& window) {
    for (const TWindow* w = &window; w && w != &Desktop(); w = w->Parent)
        if (!w->IsVisibleFlag()) return false;
    return true;
}

bool IsEnabledDeep(const TWindow& window) {
    for (const TWindow* w = &window; w && w != &Desktop(); w = w->Parent)
        if (!w->IsEnabledFlag()) return false;
    return true;
}

std::vector<TWindow*> TopLevelWindows() { return Desktop().Children; }

// The gate for calls that change a window: the handle must be live, must not be the desktop and
// must belong to the calling thread. The caller picks the error code for a window of another
// thread.
TWindow* OwnWindow(HWND hwnd, DWORD otherThreadError) {
    TWindow* window = WindowOf(hwnd);
    if (!window || window == &Desktop()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    if (window->ThreadId != GetCurrentThreadId()) {
        SetLastError(otherThreadError);
        return nullptr;
    }
    return window;
}

size_t LiveWindowCount() {
    auto& table = Handles();
    std::lock_guard lock(table.Lock);
    return table.Live;
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

HWND GetDesktopWindow() { return Desktop().Handle; }

BOOL IsWindow(HWND hwnd) { return WindowOf(hwnd) != nullptr; }

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(hwnd, msg, wParam, lParam) : 0;
}

namespace {

// Lookup for calls that only need a valid handle: the desktop and windows of other threads are
// accepted, and the last error is set on failure.
TWindow* AnyWindow(HWND hwnd) {
    TWindow* window = WindowOf(hwnd);
    if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return window;
}

// Copies handles so that a caller can run handlers while it walks them. Changes to the live list
// do not disturb the copy, and because slots are not reused, a handle that died meanwhile resolves
// to nothing rather than to a newer window.
std::vector<HWND> HandlesOf(const std::vector<TWindow*>& windows) {
    std::vector<HWND> out;
    out.reserve(windows.size());
    for (const TWindow* w : windows) out.push_back(w->Handle);
    return out;
}

// A window with WS_CHILD hangs in its parent; others are top-level windows.
bool IsDescendant(const TWindow& ancestor, const TWindow& window) {
    // Starts at the parent, so a window is not its own descendant; SetParent tests that case
    // separately.
    for (const TWindow* w = window.Parent; w; w = w->Parent)
        if (w == &ancestor) return true;
    return false;
}

// The atom of a class name or atom, without disturbing the last error; 0 when unknown.
ATOM ClassAtomOf(LPCWSTR className) {
    const DWORD saved = GetLastError();
    auto cls = FindClass(className);
    SetLastError(saved);
    return cls ? cls->Atom : 0;
}

// The default place and size of an overlapped window: cascading from the
// work area's corner, three quarters of its size.
RECT DefaultOverlappedRect(int x, int y, int width, int height, bool defaultPosition, bool defaultSize) {
    MONITORINFO info;
    RECT work{0, 0, 1024, 768};
    if (GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, 1 /* MONITOR_DEFAULTTOPRIMARY */), &info)) work = info.rcWork;
    static int cascade = 0;
    const int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    // Each default position moves one step right and down and wraps after eight. With a step of 30
    // the fourth window is offset by 90, and the ninth is back at the corner.
    if (defaultPosition) {
        x = work.left + (cascade % 8) * step;
        y = work.top + (cascade % 8) * step;
        ++cascade;
    }
    // On a work area of 1024 by 768 this gives 768 by 576. Position and size are defaulted
    // independently, so a caller can fix one and leave the other open.
    if (defaultSize) {
        width = (work.right - work.left) * 3 / 4;
        height = (work.bottom - work.top) * 3 / 4;
    }
    // A negative width or height becomes an empty extent, which keeps right and bottom from
    // falling before left and top.
    return RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
}

}  // namespace

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // The static initialiser registers the built-in classes once, ahead of the first class lookup,
    // so that even the first window created can be a control or a menu.
    static const bool systemClasses = (RegisterMenuClasses(), RegisterControlClasses(), true);
    (void)systemClasses;
    auto cls = FindClass(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    TWindow* parentWindow = nullptr;
    // For a top-level window the parent argument names an owner and may belong to another thread;
    // for a child it must be a live window of this thread. Passing the desktop counts as passing
    // none, which is why WS_CHILD is then refused.
    if (parent && parent != GetDesktopWindow()) {
        parentWindow = WindowOf(parent);
        if (!parentWindow || parentWindow->Destroying) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if ((style & WS_CHILD) && parentWindow->ThreadId != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
    } else if (style & WS_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool child = (style & WS_CHILD) != 0;
    const bool overlapped = !child && !(style & WS_POPUP);
    // Top-level windows clip their siblings; overlapped windows always have a caption.
    if (!child) style |= WS_CLIPSIBLINGS;
    if (overlapped) style |= WS_CAPTION;
    // WS_CAPTION consists of two bits, one of them WS_BORDER. Comparing with the whole mask keeps
    // a window with just a border from being taken for one with a caption.
    if ((style & WS_CAPTION) == WS_CAPTION || (style & WS_THICKFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        exStyle |= WS_EX_WINDOWEDGE;
    // Minimised or maximised from the start: the window is made normal and
    // then shown in that state.
    const DWORD startState = style & (WS_MINIMIZE | WS_MAXIMIZE);
    style &= ~(WS_MINIMIZE | WS_MAXIMIZE);

    RECT rect;
    // The default placement is for overlapped windows. For popups and children CW_USEDEFAULT in x
    // zeroes both x and y, and in width zeroes both width and height.
    if (overlapped && (x == CW_USEDEFAULT || width == CW_USEDEFAULT)) {
        rect = DefaultOverlappedRect(x, y, width, height, x == CW_USEDEFAULT, width == CW_USEDEFAULT);
    } else {
        if (x == CW_USEDEFAULT) x = 0, y = 0;
        if (width == CW_USEDEFAULT) width = 0, height = 0;
        rect = ClampedWindowRect(x, y, width, height);
    }

    // This local reference keeps the object alive until the function returns. A handler may
    // destroy the window during the messages below, and w can still be read then; the IsWindow
    // checks decide whether creation goes on.
    auto window = std::make_shared<TWindow>();
    window->Class = cls;
    window->Proc = cls->Proc;
    // The window starts hidden even if it was asked to be visible. The local style keeps the bit,
    // so WM_NCCREATE and WM_CREATE see it and the showing happens at the end, after both have
    // succeeded.
    window->Style = style & ~WS_VISIBLE;
    window->ExStyle = exStyle;
    window->Instance = instance;
    window->Extra.assign(size_t(cls->WndExtra), 0);
    window->Queue = CurrentThreadQueue();
    window->ThreadId = GetCurrentThreadId();
    // The menu argument is stored as the window's number; for a child it is the control id that
    // GetDlgItem looks for.
    window->Id = reinterpret_cast<UINT_PTR>(menu);
    // The owner is the top-level window around the given parent, so a popup made with a button as
    // its parent is owned by the button's dialog. It is stored as a handle, which stops resolving
    // when the owner dies.
    if (!child && parentWindow) window->Owner = TopLevelOf(*parentWindow).Handle;
    window->Window = rect;
    window->Client = rect;
    window->NormalRect = rect;
    // Gives the window its handle, so it has to come before the display is told and before the
    // first message is sent.
    Register(window);
    // Balanced by the decrement in FreeWindow, which the failure paths below reach through
    // DestroyWindow.
    ++cls->WindowCount;
    TWindow& w = *window;
    if (child) {
        w.Parent = parentWindow;
        // A new child goes below its siblings: the z-order of a dialog's
        // controls is the order they were made in, and so is the tab order.
        parentWindow->Children.push_back(&w);
        w.UiState = parentWindow->UiState;
    } else {
        w.Parent = &Desktop();
        InsertTopLevel(Desktop(), &w);
        // Focus rectangles and mnemonic underlines show once the keyboard is used.
        w.UiState = UISF_HIDEFOCUS | UISF_HIDEACCEL;
        // A window owned by a topmost window is topmost too.
        if (w.Owner) {
            if (TWindow* owner = WindowOf(w.Owner); owner && (owner->ExStyle & WS_EX_TOPMOST)) {
                // The window was just inserted below the topmost ones. It is taken out and
                // inserted again once the flag is set, because InsertTopLevel chooses the place by
                // that flag.
                auto& list = Desktop().Children;
                list.erase(std::remove(list.begin(), list.end(), &w), list.end());
                w.ExStyle |= WS_EX_TOPMOST;
                InsertTopLevel(Desktop(), &w);
            }
        }
        display::Display().WindowCreated(w.Handle);
    }
    const HWND hwnd = w.Handle;
    // A window that the user can size starts within its tracking limits.
    const SIZE fit = FitTrackingLimits(w, SIZE{rect.right - rect.left, rect.bottom - rect.top});
    if (!IsWindow(hwnd)) return nullptr;
    rect.right = rect.left + fit.cx;
    rect.bottom = rect.top + fit.cy;
    // The fitted size replaces the requested one before the creation structure is filled, so
    // handlers see the final numbers. Client stays equal to the whole window until
    // RecalcClientRect below.
    w.Window = w.Client = w.NormalRect = rect;
    CREATESTRUCTW cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.style = LONG(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // A zero answer refuses the window. DestroyWindow then undoes the registration, the tree link
    // and the class count in the usual way.
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd)) return nullptr;
    w.Created = true;
    RecalcClientRect(w);
    // Here -1 is the refusal, unlike WM_NCCREATE, where it is 0. The client rectangle is computed
    // beforehand so that a handler can lay out its children.
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd)) return nullptr;
    RECT client;
    GetClientRect(hwnd, &client);
    // Width goes in the low 16 bits and height in the high ones: 800 by 600 is sent as 0x02580320.
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(w.Client.left, w.Client.top));
    // The parent is looked up again, as the handlers that ran above may have destroyed it.
    if (child && !(exStyle & WS_EX_NOPARENTNOTIFY) && IsWindow(parent))
        SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, int(w.Id)), reinterpret_cast<LPARAM>(hwnd));
    if (!IsWindow(hwnd)) return nullptr;
    // Visible windows are shown in the requested state. A hidden one just has the state recorded,
    // without being shown, activated or moved in the z-order.
    if ((style & WS_VISIBLE) && startState)
        ShowWindow(hwnd, (startState & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOWMAXIMIZED);
    else if (startState)
        SetMinMaxState(w, (startState & WS_MINIMIZE) ? WS_MINIMIZE : WS_MAXIMIZE, SWP_NOACTIVATE | SWP_NOZORDER);
    else if (style & WS_VISIBLE)
        ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace {

// First pass of a destruction: the window hears WM_DESTROY before its children do. The child list
// is read after the handler has run, so children it made are included and those it destroyed are
// left out.
void SendDestroy(HWND hwnd) {
    auto window = RefOf(hwnd);
    if (!window) return;
    // A window hears WM_DESTROY once, even when a handler destroys its
    // parent while it is being destroyed itself.
    if (!window->DestroySent) {
        window->DestroySent = true;
        SendMessageW(hwnd, WM_DESTROY, 0, 0);
    }
    // A handler may destroy children itself: go by handles.
    for (HWND child : HandlesOf(window->Children)) SendDestroy(child);
}

void FreeProps(TWindow& window) {
    // The list is emptied before the atoms are released. Only properties set by a string name hold
    // a reference on their atom; those set by an atom must not release one.
    auto props = std::move(window.Props);
    window.Props.clear();
    for (const auto& p : props)
        if (!p.Name.empty()) GlobalDeleteAtom(p.Atom);
}

// Second pass: children are freed before their parent, so a window gets WM_NCDESTROY after the
// children it had at that point are gone. A handle that a handler has already freed is skipped.
void FreeWindow(HWND hwnd) {
    // Holds the object to the end of the function; Unregister drops the table's reference while
    // the window is still in use here.
    auto keep = RefOf(hwnd);
    if (!keep) return;
    TWindow& window = *keep;
    for (HWND child : HandlesOf(window.Children)) FreeWindow(child);
    // Sent while the handle still resolves. The clean-up after it also catches timers, queued
    // messages and properties that this last handler leaves behind.
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    ForgetTimers(hwnd);
    ForgetHotKeys(hwnd);
    ForgetCaret(hwnd);
    ForgetPaint(window);
    ForgetMouse(window);
    ForgetMenus(window);
    RemoveQueuedMessages(hwnd);
    FreeProps(window);
    // Children a handler made during the destruction go with it.
    for (HWND child : HandlesOf(window.Children)) FreeWindow(child);
    // Must be read before Unlink, which clears the parent that IsTopLevel compares.
    const bool top = IsTopLevel(window);
    window.Destroyed = true;
    Unlink(window);
    if (window.Class) --window.Class->WindowCount;
    Unregister(window);
    if (top) display::Display().WindowDestroyed(hwnd);
}

}  // namespace

// Works in a fixed order: hide, tell the parent, destroy owned windows, give up focus and
// clipboard, then send WM_DESTROY down the tree and free it from the leaves up. The shared
// reference carries the window through the handlers that run on the way.
BOOL DestroyWindow(HWND hwnd) {
    auto window = RefOf(hwnd);
    if (!window || window.get() == &Desktop()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (window->ThreadId != GetCurrentThreadId()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A handler that destroys the same window again gets success at once, which stops endless
    // recursion; the outer call finishes the work.
    if (window->Destroying) return TRUE;
    window->Destroying = true;
    if (window->IsVisibleFlag())
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    if (window->IsChild() && !(window->ExStyle & WS_EX_NOPARENTNOTIFY) && window->Parent)
        SendMessageW(window->Parent->Handle, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, int(window->Id)),
                     reinterpret_cast<LPARAM>(hwnd));
    // Owned windows go first; each may take others with it, so go by handles.
    if (!window->IsChild())
        for (HWND top : HandlesOf(TopLevelWindows()))
            if (TWindow* owned = WindowOf(top); owned && owned->Owner == hwnd) DestroyWindow(top);
    ForgetFocus(*window);
    // The clipboard's owner renders its delayed formats before it goes.
    ForgetClipboard(*window);
    // Two full passes: every window still in the tree hears WM_DESTROY before the first is freed,
    // so a parent's handler can still read its controls.
    SendDestroy(hwnd);
    FreeWindow(hwnd);
    return TRUE;
}

BOOL IsChild(HWND parent, HWND hwnd) {
    TWindow* p = WindowOf(parent);
    TWindow* w = WindowOf(hwnd);
    if (!p || !w) return FALSE;
    // Climbs only through windows that are children themselves. A popup ends the walk, so being
    // owned does not count, and a window is not a child of itself.
    for (TWindow* c = w; c->IsChild() && c->Parent; c = c->Parent)
        if (c->Parent == p) return TRUE;
    return FALSE;
}

HWND GetParent(HWND hwnd) {
    TWindow* w = AnyWindow(hwnd);
    if (!w || w == &Desktop()) return nullptr;
    if (w->IsChild()) return w->Parent ? w->Parent->Handle : nullptr;
    // A popup reports its owner, provided that the handle still resolves. An overlapped window
    // gets null even if it has an owner; GetWindow with GW_OWNER tells that one.
    if (w->Style & WS_POPUP) return WindowOf(w->Owner) ? w->Owner : nullptr;
    return nullptr;
}

HWND SetParent(HWND hwnd, HWND newParent) {
    TWindow* w = OwnWindow(hwnd);
    if (!w) return nullptr;
    TWindow* target = &Desktop();
    if (newParent && newParent != GetDesktopWindow()) {
        target = AnyWindow(newParent);
        if (!target) return nullptr;
        // Moving a window into itself or its own subtree would close a loop in the parent chain,
        // and the upward walks would not end. Both windows must also belong to the same thread.
        if (target == w || IsDescendant(*w, *target) || target->ThreadId != w->ThreadId || target->Destroying) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    TWindow* old = w->Parent;
    const HWND oldHandle = old ? old->Handle : nullptr;
    // Nothing changes in this case, not even the z-order.
    if (old == target) return oldHandle;
    const bool visible = w->IsVisibleFlag();
    // Reported as hidden while still linked in the old place, and as shown again once it is in the
    // new one. The visible flag is read beforehand to pair the two calls.
    if (visible) WindowShowChanged(*w, false);
    // Noted now, because Unlink clears the parent.
    const bool wasTop = old == &Desktop();
    Unlink(*w);
    w->Parent = target;
    // The window keeps its position numbers, now in the new parent's client
    // coordinates, and comes to the top of its new siblings.
    if (target == &Desktop()) {
        w->Id = 0;
        InsertTopLevel(Desktop(), w);
        // A window that becomes top-level gets an image and is announced to the display. One that
        // moves under a parent gives up its image and its owner, and the display hears of it only
        // if it was top-level before.
        EnsureImage(*w);
        display::Display().WindowCreated(hwnd);
    } else {
        target->Children.insert(target->Children.begin(), w);
        w->Owner = nullptr;
        w->Image.reset();
        if (wasTop) display::Display().WindowDestroyed(hwnd);
    }
    if (visible) WindowShowChanged(*w, true);
    return oldHandle;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    TWindow* w = AnyWindow(hwnd);
    if (!w || w == &Desktop()) return nullptr;
    switch (flags) {
        case GA_PARENT: return w->Parent ? w->Parent->Handle : nullptr;
        case GA_ROOT: return TopLevelOf(*w).Handle;
        case GA_ROOTOWNER: {
            // Alternates between climbing to the top-level window and stepping to its owner. For a
            // button in a dialog owned by a frame, this goes to the dialog, then to the frame, and
            // ends there if the frame has no owner.
            TWindow* root = &TopLevelOf(*w);
            // Owners never form a cycle: each is made before the windows it owns.
            for (TWindow* owner = WindowOf(root->Owner); owner && owner != root; owner = WindowOf(owner->Owner))
                root = &TopLevelOf(*owner);
            return root->Handle;
        }
        default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    TWindow* w = AnyWindow(hwnd);
    if (!w) return nullptr;
    auto sibling = [w](int step) -> HWND {
        if (!w->Parent) return nullptr;
        const auto& list = w->Parent->Children;
        auto it = std::find(list.begin(), list.end(), w);
        if (it == list.end()) return nullptr;
        // The index is signed so that stepping before the first sibling gives -1 and fails the
        // range check instead of wrapping. A step of 1 goes down the z-order, -1 goes up.
        const auto index = ptrdiff_t(it - list.begin()) + step;
        return index >= 0 && index < ptrdiff_t(list.size()) ? list[size_t(index)]->Handle : nullptr;
    };
    switch (cmd) {
        case GW_HWNDFIRST:
            return w->Parent && !w->Parent->Children.empty() ? w->Parent->Children.front()->Handle : nullptr;
        case GW_HWNDLAST:
            return w->Parent && !w->Parent->Children.empty() ? w->Parent->Children.back()->Handle : nullptr;
        case GW_HWNDNEXT: return sibling(1);
        case GW_HWNDPREV: return sibling(-1);
        case GW_OWNER: return !w->IsChild() && WindowOf(w->Owner) ? w->Owner : nullptr;
        case GW_CHILD: return w->Children.empty() ? nullptr : w->Children.front()->Handle;
        case GW_ENABLEDPOPUP:
            // Walks from the top of the z-order, so the uppermost visible and enabled window owned
            // by this one is found.
            for (TWindow* top : Desktop().Children)
                if (top->Owner == hwnd && top->IsVisibleFlag() && top->IsEnabledFlag()) return top->Handle;
            return nullptr;
        default: SetLastError(ERROR_INVALID_GW_COMMAND); return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd) {
    TWindow* w = hwnd ? AnyWindow(hwnd) : &Desktop();
    if (!w || w->Children.empty()) return nullptr;
    return w->Children.front()->Handle;
}

HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName) {
    if (parent == HWND_MESSAGE) return nullptr;  // no message-only windows here
    TWindow* p = parent ? AnyWindow(parent) : &Desktop();
    if (!p) return nullptr;
    // Zero stands for any class. A class name that was given but is unknown fails at once rather
    // than matching everything.
    ATOM atom = 0;
    if (className) {
        atom = ClassAtomOf(className);
        if (!atom) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
    }
    const std::u16string title = windowName ? FoldedName(windowName) : std::u16string();
    const auto handles = HandlesOf(p->Children);
    auto it = handles.begin();
    if (childAfter) {
        // The search resumes after this window, so passing the previous result back in lists all
        // matches in turn. It must be a direct child of the parent.
        it = std::find(handles.begin(), handles.end(), childAfter);
        if (it == handles.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        ++it;
    }
    for (; it != handles.end(); ++it) {
        TWindow* w = WindowOf(*it);
        if (!w) continue;
        if (atom && (!w->Class || w->Class->Atom != atom)) continue;
        // Tests the argument, not the folded title, so a null name accepts any text while an empty
        // one is still compared. The stored text is read directly; no message is sent to the
        // window.
        if (windowName && FoldedName(w->Text) != title) continue;
        return w->Handle;
    }
    return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    return FindWindowExW(nullptr, nullptr, className, windowName);
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The list is copied first and each handle is checked again before its call, as a callback may
    // destroy windows that are still to come. A zero from the callback ends the walk and makes the
    // result FALSE.
    for (HWND hwnd : HandlesOf(TopLevelWindows()))
        if (IsWindow(hwnd) && !proc(hwnd, lParam)) return FALSE;
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (!parent) return EnumWindows(proc, lParam);
    TWindow* p = AnyWindow(parent);
    if (!p || !proc) return FALSE;
    // Every descendant, each followed by its own descendants, taken before
    // the first call so that windows made or destroyed meanwhile do not
    // disturb the walk.
    std::vector<HWND> all;
    // A lambda cannot name itself, so it receives itself as an argument to recurse. If A holds A1
    // and B is A's next sibling, the order is A, A1, B.
    auto collect = [&all](auto& self, const TWindow& w) -> void {
        for (const TWindow* c : w.Children) {
            all.push_back(c->Handle);
            self(self, *c);
        }
    };
    collect(collect, *p);
    for (HWND hwnd : all)
        if (IsWindow(hwnd) && !proc(hwnd, lParam)) return FALSE;
    return TRUE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (HWND hwnd : HandlesOf(TopLevelWindows())) {
        TWindow* w = WindowOf(hwnd);
        if (w && w->ThreadId == threadId && !proc(hwnd, lParam)) return FALSE;
    }
    return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    TWindow* w = AnyWindow(hwnd);
    if (!w) return 0;
    // The id of this process is given for every valid window, the desktop included; the desktop
    // reports thread 0.
    if (processId) *processId = DWORD(getpid());
    return w == &Desktop() ? 0 : w->ThreadId;
}

namespace {

// Indices that hold pointers, which 32-bit window longs cannot carry.
bool PointerIndex(int index) { return index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT; }

bool ReadExtra(const TWindow& w, int index, void* out, size_t width) {
    // The index is compared with the size before the subtraction, which would wrap around
    // otherwise. With 8 extra bytes, a 4-byte read at index 4 fits, but an 8-byte read there is
    // refused.
    if (index < 0 || size_t(index) > w.Extra.size() || w.Extra.size() - size_t(index) < width) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    // Extra bytes may be addressed at any offset, aligned or not, so the value is copied rather
    // than read through a cast pointer.
    std::memcpy(out, w.Extra.data() + index, width);
    return true;
}

bool WriteExtra(TWindow& w, int index, const void* in, size_t width) {
    if (index < 0 || size_t(index) > w.Extra.size() || w.Extra.size() - size_t(index) < width) {
        SetLastError(ERROR_INVALID_INDEX);
        return false;
    }
    std::memcpy(w.Extra.data() + index, in, width);
    return true;
}

LONG_PTR GetLong(HWND hwnd, int index) {
    TWindow* w = AnyWindow(hwnd);
    if (!w) return 0;
    switch (index) {
        case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->Proc);
        case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->Instance);
        case GWLP_HWNDPARENT: {
            // Parent for a child, owner for the rest. The handle is resolved once more, so an
            // owner that has died reads as null.
            const HWND parent = w->IsChild() ? (w->Parent ? w->Parent->Handle : nullptr) : w->Owner;
            return reinterpret_cast<LONG_PTR>(WindowOf(parent) ? parent : nullptr);
        }
        case GWLP_ID: return LONG_PTR(w->Id);
        case GWL_STYLE: return LONG_PTR(w->Style);
        case GWL_EXSTYLE: return LONG_PTR(w->ExStyle);
        case GWLP_USERDATA: return w->UserData;
        default: {
            LONG_PTR value = 0;
            // Other negative indices end up here too and are refused by the range check, leaving
            // the value 0.
            ReadExtra(*w, index, &value, sizeof value);
            return value;
        }
    }
}

// Style changes go through WM_STYLECHANGING, which may alter the new
// style, and WM_STYLECHANGED. The frame is not recomputed: the caller
// follows with SetWindowPos(SWP_FRAMECHANGED) as on the original system.
DWORD ChangeStyle(HWND hwnd, int index, DWORD value) {
    // The result is used unchecked, so hwnd must be valid on entry; SetLong makes sure of it with
    // OwnWindow. Holding the reference also keeps field usable after the handlers have run.
    auto keep = RefOf(hwnd);
    DWORD& field = index == GWL_STYLE ? keep->Style : keep->ExStyle;
    STYLESTRUCT ss{field, value};
    // The topmost bit cannot be changed this way, because it has to agree with the window's place
    // in the z-order. It is taken from the current style here, and again below in case the handler
    // altered it.
    if (index == GWL_EXSTYLE) ss.styleNew = (ss.styleNew & ~WS_EX_TOPMOST) | (field & WS_EX_TOPMOST);
    const DWORD old = field;
    if (old == ss.styleNew) return old;
    SendMessageW(hwnd, WM_STYLECHANGING, WPARAM(index), reinterpret_cast<LPARAM>(&ss));
    if (keep->Destroyed) return old;
    if (index == GWL_EXSTYLE) ss.styleNew = (ss.styleNew & ~WS_EX_TOPMOST) | (field & WS_EX_TOPMOST);
    // The handler could write to this member as well, so the true old value is put back before
    // WM_STYLECHANGED.
    ss.styleOld = old;
    field = ss.styleNew;
    SendMessageW(hwnd, WM_STYLECHANGED, WPARAM(index), reinterpret_cast<LPARAM>(&ss));
    return old;
}

// Returns the previous value, or 0 on failure. As 0 can also be a real previous value, callers
// need the last error to tell the two apart. The width matters only for indices into the extra
// bytes.
LONG_PTR SetLong(HWND hwnd, int index, LONG_PTR value, size_t extraWidth) {
    TWindow* w = OwnWindow(hwnd);
    if (!w) return 0;
    LONG_PTR old = 0;
    switch (index) {
        case GWLP_WNDPROC:
            old = reinterpret_cast<LONG_PTR>(w->Proc);
            if (value)
                w->Proc = reinterpret_cast<WNDPROC>(value);
            else
                SetLastError(ERROR_INVALID_PARAMETER), old = 0;
            return old;
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(w->Instance);
            w->Instance = reinterpret_cast<HINSTANCE>(value);
            return old;
        case GWLP_HWNDPARENT: {
            // The owner of a top-level window (never a cycle, never itself).
            if (w->IsChild()) return reinterpret_cast<LONG_PTR>(w->Parent ? w->Parent->Handle : nullptr);
            old = reinterpret_cast<LONG_PTR>(WindowOf(w->Owner) ? w->Owner : nullptr);
            const HWND owner = reinterpret_cast<HWND>(value);
            TWindow* o = WindowOf(owner);
            if (owner && (!o || o == &Desktop())) {
                SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                return 0;
            }
            // Owners are kept as top-level windows, as in CreateWindowExW, so a control passed
            // here stands for the window around it.
            HWND root = o ? TopLevelOf(*o).Handle : nullptr;
            // Follows the owners upwards from the new one. If A owns B and A is to be owned by B,
            // the walk goes B, then A, meets the window itself and is refused.
            for (TWindow* up = WindowOf(root); up; up = WindowOf(up->Owner))
                if (up == w) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return 0;
                }
            w->Owner = root;
            return old;
        }
        case GWLP_ID:
            old = LONG_PTR(w->Id);
            w->Id = UINT_PTR(value);
            return old;
        case GWL_STYLE:
        case GWL_EXSTYLE: return LONG_PTR(ChangeStyle(hwnd, index, DWORD(value)));
        case GWLP_USERDATA:
            old = w->UserData;
            w->UserData = value;
            return old;
        default: {
            if (extraWidth == sizeof(LONG)) {
                LONG previous = 0;
                const LONG v = LONG(value);
                // The read checks the range for the same index and width, so the write after it
                // cannot fail.
                if (!ReadExtra(*w, index, &previous, sizeof previous)) return 0;
                WriteExtra(*w, index, &v, sizeof v);
                return previous;
            }
            if (!ReadExtra(*w, index, &old, sizeof old)) return 0;
            WriteExtra(*w, index, &value, sizeof value);
            return old;
        }
    }
}

}  // namespace

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) { return GetLong(hwnd, index); }

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    return SetLong(hwnd, index, value, sizeof(LONG_PTR));
}

LONG GetWindowLongW(HWND hwnd, int index) {
    if (PointerIndex(index)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // Extra bytes are read here at LONG width. GetLong reads a whole LONG_PTR and would refuse the
    // last LONG of the extra bytes for lack of room.
    if (index >= 0) {
        TWindow* w = AnyWindow(hwnd);
        LONG value = 0;
        if (w) ReadExtra(*w, index, &value, sizeof value);
        return value;
    }
    return LONG(GetLong(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    if (PointerIndex(index)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    // The width makes SetLong touch only a LONG of the extra bytes, leaving the neighbouring ones
    // alone.
    return LONG(SetLong(hwnd, index, value, sizeof(LONG)));
}

int GetDlgCtrlID(HWND hwnd) {
    TWindow* w = AnyWindow(hwnd);
    if (!w) return 0;
    if (!w->IsChild()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return int(w->Id);
}

HWND GetDlgItem(HWND dialog, int id) {
    TWindow* d = AnyWindow(dialog);
    if (!d) return nullptr;
    // Looks at direct children only, in z-order from the top; if two share an id, the upper one is
    // returned.
    for (TWindow* c : d->Children)
        if (int(c->Id) == id) return c->Handle;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

// ---- properties: named by a string (kept as an atom, case does not
// matter) or by an atom.

namespace {

// Looks a name up without creating an atom. A result of 0 for a string means that no such atom
// exists, so no property can be stored under it. The last error is kept, since a missing property
// is no failure.
ATOM PropAtom(LPCWSTR name) {
    if (!name) return 0;
    if (IS_INTRESOURCE(name)) return ATOM(reinterpret_cast<uintptr_t>(name));
    const DWORD saved = GetLastError();
    const ATOM atom = GlobalFindAtomW(name);
    SetLastError(saved);
    return atom;
}

}  // namespace

BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
    TWindow* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ATOM atom = PropAtom(name);
    // Replacing the value of an existing property takes no further reference on the atom, so one
    // release on removal stays correct.
    if (atom)
        for (auto& p : w->Props)
            if (p.Atom == atom) {
                p.Data = data;
                return TRUE;
            }
    TWindowProp prop;
    if (IS_INTRESOURCE(name)) {
        if (!atom) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        prop.Atom = atom;
    } else {
        // A string name holds a reference on its atom until the property goes.
        prop.Atom = GlobalAddAtomW(name);
        if (!prop.Atom) return FALSE;
        // A name that is not empty marks the property as holding an atom reference; FreeProps and
        // RemovePropW go by it.
        prop.Name = name;
    }
    prop.Data = data;
    w->Props.push_back(std::move(prop));
    return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
    TWindow* w = AnyWindow(hwnd);
    const ATOM atom = PropAtom(name);
    if (!w || !atom) return nullptr;
    for (const auto& p : w->Props)
        if (p.Atom == atom) return p.Data;
    return nullptr;
}

HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
    TWindow* w = OwnWindow(hwnd);
    const ATOM atom = PropAtom(name);
    if (!w || !atom) return nullptr;
    for (auto it = w->Props.begin(); it != w->Props.end(); ++it) {
        if (it->Atom != atom) continue;
        const HANDLE data = it->Data;
        // Both values are copied out first, since erasing the entry invalidates the iterator.
        const bool counted = !it->Name.empty();
        w->Props.erase(it);
        if (counted) GlobalDeleteAtom(atom);
        return data;
    }
    return nullptr;
}

// ---- text: through WM_GETTEXT and WM_SETTEXT, so that controls answer
// with their own text.

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // Terminated before anything can fail, so the caller gets an empty string for a bad handle.
    buffer[0] = 0;
    if (!AnyWindow(hwnd)) return 0;
    const LRESULT n = SendMessageW(hwnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buffer));
    // The handler is not relied on to terminate the text or to report a sensible length. With a
    // size of 16 the result is at most 15 characters.
    buffer[size - 1] = 0;
    return int(std::clamp<LRESULT>(n, 0, size - 1));
}

int GetWindowTextLengthW(HWND hwnd) {
    if (!AnyWindow(hwnd)) return 0;
    return int(std::max<LRESULT>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0), 0));
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!OwnWindow(hwnd)) return FALSE;
    const BOOL done = SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
    // The handler may have destroyed the window, so it is looked up again. The display hears of
    // changes to top-level windows only.
    if (TWindow* w = WindowOf(hwnd); w && IsTopLevel(*w)) display::Display().WindowChanged(hwnd);
    return done;
}
