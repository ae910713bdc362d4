// Stand-in: every function answers as if nothing happened, until this part is built.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

int GetSystemMetrics(int) { return {}; }
BOOL SystemParametersInfoW(UINT, UINT, PVOID, UINT) { return {}; }
DWORD GetSysColor(int) { return {}; }
HBRUSH GetSysColorBrush(int) { return {}; }
BOOL SetSysColors(int, const int*, const COLORREF*) { return {}; }
UINT GetDpiForSystem() { return {}; }
UINT GetDpiForWindow(HWND) { return {}; }
HMONITOR MonitorFromWindow(HWND, DWORD) { return {}; }
HMONITOR MonitorFromPoint(POINT, DWORD) { return {}; }
HMONITOR MonitorFromRect(const RECT*, DWORD) { return {}; }
BOOL GetMonitorInfoW(HMONITOR, MONITORINFO*) { return {}; }
BOOL EnumDisplayMonitors(HDC, const RECT*, MONITORENUMPROC, LPARAM) { return {}; }
namespace vlx::platform::user {

void DesktopSettingsChanged(bool) {}
}  // namespace vlx::platform::user
