// Windows: the handle table, the tree, creating and destroying.

#include <algorithm>
#include <mutex>

#include "platform/kernel/errors.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

// Handles are 0x20000 + 4 * slot; slot 0 is the desktop window. Slots are
// never reused, so a stale handle finds an empty slot.
constexpr uintptr_t kHandleBase = 0x20000;

struct THandleTable {
    std::mutex Lock;
    std::vector<std::shared_ptr<TWindow>> Slots;
    size_t Live = 0;
};

THandleTable& Handles() {
    static THandleTable table;
    return table;
}

HWND HandleOfSlot(size_t slot) { return reinterpret_cast<HWND>(kHandleBase + slot * 4); }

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
    if (table.Slots.empty()) table.Slots.push_back(desktop);
    return desktop;
}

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
    if (slot < table.Slots.size() && table.Slots[slot].get() == &window) {
        table.Slots[slot].reset();
        --table.Live;
    }
}

// Places a new top-level window in the z-order: topmost windows first.
void InsertTopLevel(TWindow& desktop, TWindow* window) {
    auto& list = desktop.Children;
    auto at = list.begin();
    if (!(window->ExStyle & WS_EX_TOPMOST))
        while (at != list.end() && ((*at)->ExStyle & WS_EX_TOPMOST)) ++at;
    list.insert(at, window);
}

void Unlink(TWindow& window) {
    if (!window.Parent) return;
    auto& list = window.Parent->Children;
    list.erase(std::remove(list.begin(), list.end(), &window), list.end());
    window.Parent = nullptr;
}

}  // namespace

std::shared_ptr<TWindow> RefOf(HWND hwnd) {
    size_t slot;
    if (!SlotOfHandle(hwnd, slot)) return nullptr;
    auto& table = Handles();
    if (slot == 0) {
        Desktop();
    }
    std::lock_guard lock(table.Lock);
    if (slot >= table.Slots.size()) return nullptr;
    auto window = table.Slots[slot];
    if (!window || window->Destroyed) return nullptr;
    return window;
}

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

TWindow& Desktop() {
    static std::shared_ptr<TWindow> desktop = MakeDesktop();
    return *desktop;
}

bool IsTopLevel(const TWindow& window) { return window.Parent == &Desktop(); }

TWindow& TopLevelOf(TWindow& window) {
    TWindow* w = &window;
    while (w->Parent && w->Parent != &Desktop()) w = w->Parent;
    return *w;
}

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

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    auto cls = FindClass(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    TWindow* parentWindow = nullptr;
    if (parent && parent != GetDesktopWindow()) {
        parentWindow = WindowOf(parent);
        if (!parentWindow) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
    } else if (style & WS_CHILD) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto window = std::make_shared<TWindow>();
    window->Class = cls;
    window->Proc = cls->Proc;
    window->Style = style & ~WS_VISIBLE;
    window->ExStyle = exStyle;
    window->Instance = instance;
    window->Extra.assign(size_t(cls->WndExtra), 0);
    window->Queue = CurrentThreadQueue();
    window->ThreadId = GetCurrentThreadId();
    if (style & WS_CHILD) {
        window->Id = reinterpret_cast<UINT_PTR>(menu);
    } else if (parentWindow) {
        window->Owner = TopLevelOf(*parentWindow).Handle;
    }
    if (x == CW_USEDEFAULT) x = (style & WS_CHILD) ? 0 : 100, y = (style & WS_CHILD) ? 0 : 100;
    if (width == CW_USEDEFAULT) width = (style & WS_CHILD) ? 0 : 800, height = (style & WS_CHILD) ? 0 : 600;
    window->Window = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    window->Client = window->Window;
    window->NormalRect = window->Window;
    Register(window);
    ++cls->WindowCount;
    TWindow& w = *window;
    if (style & WS_CHILD) {
        w.Parent = parentWindow;
        parentWindow->Children.insert(parentWindow->Children.begin(), &w);
    } else {
        w.Parent = &Desktop();
        InsertTopLevel(Desktop(), &w);
    }
    const HWND hwnd = w.Handle;
    CREATESTRUCTW cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = LONG(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    if (!SendMessageW(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    w.Created = true;
    RecalcClientRect(w);
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd)) return nullptr;
    RECT client;
    GetClientRect(hwnd, &client);
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(w.Client.left, w.Client.top));
    if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY) && parentWindow)
        SendMessageW(parent, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, int(w.Id)), reinterpret_cast<LPARAM>(hwnd));
    if (!IsWindow(hwnd)) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace {

void SendDestroy(TWindow& window) {
    SendMessageW(window.Handle, WM_DESTROY, 0, 0);
    const auto children = window.Children;
    for (TWindow* child : children)
        if (auto ref = RefOf(child->Handle)) SendDestroy(*ref);
}

void FreeWindow(TWindow& window) {
    const auto children = window.Children;
    for (TWindow* child : children)
        if (auto ref = RefOf(child->Handle)) FreeWindow(*ref);
    SendMessageW(window.Handle, WM_NCDESTROY, 0, 0);
    ForgetTimers(window.Handle);
    ForgetHotKeys(window.Handle);
    ForgetCaret(window.Handle);
    ForgetPaint(window);
    ForgetMouse(window);
    RemoveQueuedMessages(window.Handle);
    window.Destroyed = true;
    Unlink(window);
    if (window.Class) --window.Class->WindowCount;
    Unregister(window);
}

}  // namespace

BOOL DestroyWindow(HWND hwnd) {
    auto window = RefOf(hwnd);
    if (!window || window.get() == &Desktop()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (window->Destroying) return TRUE;
    window->Destroying = true;
    if (window->IsVisibleFlag())
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
    if (window->IsChild() && !(window->ExStyle & WS_EX_NOPARENTNOTIFY) && window->Parent)
        SendMessageW(window->Parent->Handle, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, int(window->Id)),
                     reinterpret_cast<LPARAM>(hwnd));
    // Owned windows go first.
    for (TWindow* top : TopLevelWindows())
        if (top->Owner == hwnd) DestroyWindow(top->Handle);
    ForgetFocus(*window);
    ForgetClipboard(*window);
    SendDestroy(*window);
    FreeWindow(*window);
    return TRUE;
}

BOOL IsChild(HWND, HWND) { return {}; }
HWND GetParent(HWND) { return {}; }
HWND SetParent(HWND, HWND) { return {}; }
HWND GetAncestor(HWND, UINT) { return {}; }
HWND GetWindow(HWND, UINT) { return {}; }
HWND GetTopWindow(HWND) { return {}; }
HWND FindWindowW(LPCWSTR, LPCWSTR) { return {}; }
HWND FindWindowExW(HWND, HWND, LPCWSTR, LPCWSTR) { return {}; }
BOOL EnumWindows(WNDENUMPROC, LPARAM) { return {}; }
BOOL EnumChildWindows(HWND, WNDENUMPROC, LPARAM) { return {}; }
BOOL EnumThreadWindows(DWORD, WNDENUMPROC, LPARAM) { return {}; }
DWORD GetWindowThreadProcessId(HWND, LPDWORD) { return {}; }
LONG GetWindowLongW(HWND, int) { return {}; }
LONG SetWindowLongW(HWND, int, LONG) { return {}; }
LONG_PTR GetWindowLongPtrW(HWND, int) { return {}; }
LONG_PTR SetWindowLongPtrW(HWND, int, LONG_PTR) { return {}; }
int GetDlgCtrlID(HWND) { return {}; }
HWND GetDlgItem(HWND, int) { return {}; }
BOOL SetPropW(HWND, LPCWSTR, HANDLE) { return {}; }
HANDLE GetPropW(HWND, LPCWSTR) { return {}; }
HANDLE RemovePropW(HWND, LPCWSTR) { return {}; }
int GetWindowTextW(HWND, LPWSTR, int) { return {}; }
int GetWindowTextLengthW(HWND) { return {}; }
BOOL SetWindowTextW(HWND, LPCWSTR) { return {}; }
