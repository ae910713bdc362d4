// Stand-in: the double-click and drag rectangles of the system metrics;
// everything else answers as if nothing happened. The metrics part replaces it.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK:
        case SM_CXDRAG:
        case SM_CYDRAG: return 4;
        default: return 0;
    }
}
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
