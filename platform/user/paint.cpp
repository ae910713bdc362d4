// Stand-in: every function answers as if nothing happened, until this part is built.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

HDC BeginPaint(HWND, PAINTSTRUCT*) { return {}; }
BOOL EndPaint(HWND, const PAINTSTRUCT*) { return {}; }
BOOL InvalidateRect(HWND, const RECT*, BOOL) { return {}; }
BOOL InvalidateRgn(HWND, HRGN, BOOL) { return {}; }
BOOL ValidateRect(HWND, const RECT*) { return {}; }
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

TWindow* NextWindowToPaint(DWORD) { return {}; }
bool ThreadNeedsPaint(DWORD) { return {}; }
void WindowGeometryChanged(TWindow&, const RECT&, const RECT&, UINT) {}
void WindowShowChanged(TWindow&, bool) {}
void EnsureImage(TWindow&) {}
void PresentDirtyImages() {}
gdi::TRegion VisibleRegion(const TWindow&, bool, bool, bool) { return {}; }
void ForgetPaint(TWindow&) {}
}  // namespace vlx::platform::user
