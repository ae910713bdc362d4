// Stand-in: the frame metrics at 96 dpi and the primary monitor, until this part is built.

#include "platform/display/display.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXEDGE:
        case SM_CYEDGE: return 2;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return 3;
        case SM_CXFRAME:
        case SM_CYFRAME:
        case SM_CXPADDEDBORDER: return 4;
        case SM_CYCAPTION: return 23;
        case SM_CYSMCAPTION: return 19;
        case SM_CXSIZE: return 36;
        case SM_CYSIZE: return 22;
        case SM_CYMENU: return 20;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL: return 17;
        case SM_CXMINTRACK: return 136;
        case SM_CYMINTRACK: return 39;
        case SM_CXMINIMIZED: return 160;
        case SM_CYMINIMIZED: return 28;
        default: return 0;
    }
}
BOOL SystemParametersInfoW(UINT, UINT, PVOID, UINT) { return {}; }
DWORD GetSysColor(int) { return {}; }
HBRUSH GetSysColorBrush(int) { return {}; }
BOOL SetSysColors(int, const int*, const COLORREF*) { return {}; }
UINT GetDpiForSystem() { return {}; }
UINT GetDpiForWindow(HWND) { return {}; }
HMONITOR MonitorFromWindow(HWND, DWORD) { return reinterpret_cast<HMONITOR>(uintptr_t(1)); }
HMONITOR MonitorFromPoint(POINT, DWORD) { return reinterpret_cast<HMONITOR>(uintptr_t(1)); }
HMONITOR MonitorFromRect(const RECT*, DWORD) { return reinterpret_cast<HMONITOR>(uintptr_t(1)); }
BOOL GetMonitorInfoW(HMONITOR, MONITORINFO* info) {
    if (!info) return FALSE;
    for (const auto& m : vlx::platform::display::Display().Monitors()) {
        if (!m.Primary) continue;
        info->rcMonitor = m.Area;
        info->rcWork = m.Work;
        info->dwFlags = 1;
        return TRUE;
    }
    return FALSE;
}
BOOL EnumDisplayMonitors(HDC, const RECT*, MONITORENUMPROC, LPARAM) { return {}; }
namespace vlx::platform::user {

void DesktopSettingsChanged(bool) {}
}  // namespace vlx::platform::user
