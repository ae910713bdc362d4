// Stand-in: every function answers as if nothing happened, until this part is built.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

int SetScrollInfo(HWND, int, LPCSCROLLINFO, BOOL) { return {}; }
BOOL GetScrollInfo(HWND, int, LPSCROLLINFO) { return {}; }
int SetScrollPos(HWND, int, int, BOOL) { return {}; }
int GetScrollPos(HWND, int) { return {}; }
BOOL SetScrollRange(HWND, int, int, int, BOOL) { return {}; }
BOOL GetScrollRange(HWND, int, int*, int*) { return {}; }
BOOL ShowScrollBar(HWND, int, BOOL) { return {}; }
BOOL EnableScrollBar(HWND, UINT, UINT) { return {}; }
namespace vlx::platform::user {

void PaintWindowScrollBars(TWindow&, HDC) {}
void TrackWindowScrollBar(TWindow&, int, POINT) {}
RECT ScrollBarRect(const TWindow&, int) { return {}; }
}  // namespace vlx::platform::user
