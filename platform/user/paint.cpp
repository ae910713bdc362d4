// Stand-in: every function answers as if nothing happened, until this part is built.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

// Stand-in of the paint owed: a window owes a WM_PAINT from InvalidateRect
// until BeginPaint or ValidateRect, without regions or pixels.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT*) {
    if (auto* w = vlx::platform::user::WindowOf(hwnd)) w->InternalPaint = false;
    return {};
}
BOOL EndPaint(HWND, const PAINTSTRUCT*) { return {}; }
BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    auto* w = vlx::platform::user::WindowOf(hwnd);
    if (!w) return FALSE;
    w->InternalPaint = true;
    return TRUE;
}
BOOL InvalidateRgn(HWND, HRGN, BOOL) { return {}; }
BOOL ValidateRect(HWND hwnd, const RECT*) {
    auto* w = vlx::platform::user::WindowOf(hwnd);
    if (!w) return FALSE;
    w->InternalPaint = false;
    return TRUE;
}
BOOL ValidateRgn(HWND, HRGN) { return {}; }
BOOL UpdateWindow(HWND) { return {}; }
BOOL GetUpdateRect(HWND, RECT*, BOOL) { return {}; }
int GetUpdateRgn(HWND, HRGN, BOOL) { return {}; }
BOOL RedrawWindow(HWND, const RECT*, HRGN, UINT) { return {}; }
int ScrollWindowEx(HWND, int, int, const RECT*, const RECT*, HRGN, RECT*, UINT) { return {}; }
BOOL ScrollWindow(HWND, int, int, const RECT*, const RECT*) { return {}; }
BOOL ScrollDC(HDC, int, int, const RECT*, const RECT*, HRGN, RECT*) { return {}; }
BOOL LockWindowUpdate(HWND) { return {}; }
HDC GetDC(HWND) { return {}; }
HDC GetDCEx(HWND, HRGN, DWORD) { return {}; }
HDC GetWindowDC(HWND) { return {}; }
int ReleaseDC(HWND, HDC) { return {}; }
HWND WindowFromDC(HDC) { return {}; }
int GetWindowRgn(HWND, HRGN) { return {}; }
namespace vlx::platform::user {

namespace {
TWindow* FirstOwingPaint(TWindow& w, DWORD threadId) {
    if (w.Destroyed) return nullptr;
    if (w.InternalPaint && w.ThreadId == threadId) return &w;
    for (auto it = w.Children.rbegin(); it != w.Children.rend(); ++it)
        if (TWindow* found = FirstOwingPaint(**it, threadId)) return found;
    return nullptr;
}
}  // namespace

TWindow* NextWindowToPaint(DWORD threadId) {
    for (TWindow* top : TopLevelWindows())
        if (TWindow* found = FirstOwingPaint(*top, threadId)) return found;
    return nullptr;
}
bool ThreadNeedsPaint(DWORD threadId) { return NextWindowToPaint(threadId) != nullptr; }
void WindowGeometryChanged(TWindow&, const RECT&, const RECT&, UINT) {}
void WindowShowChanged(TWindow&, bool) {}
void EnsureImage(TWindow&) {}
void PresentDirtyImages() {}
gdi::TRegion VisibleRegion(const TWindow&, bool, bool, bool) { return {}; }
void ForgetPaint(TWindow&) {}
}  // namespace vlx::platform::user
