// Stand-in: every function answers as if nothing happened, until this part is built.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

HWND SetCapture(HWND) { return {}; }
BOOL ReleaseCapture() { return {}; }
HWND GetCapture() { return {}; }
BOOL GetCursorPos(POINT*) { return {}; }
BOOL SetCursorPos(int, int) { return {}; }
BOOL ClipCursor(const RECT*) { return {}; }
BOOL GetClipCursor(RECT*) { return {}; }
UINT GetDoubleClickTime() { return {}; }
BOOL SetDoubleClickTime(UINT) { return {}; }
BOOL SwapMouseButton(BOOL) { return {}; }
BOOL TrackMouseEvent(TRACKMOUSEEVENT*) { return {}; }
BOOL DragDetect(HWND, POINT) { return {}; }
namespace vlx::platform::user {

void ForgetMouse(TWindow&) {}
WPARAM MouseKeyFlags() { return {}; }
void SetKeyDown(int, bool) {}
POINT PointerPosition() { return {}; }
void InjectMouse(const TMouseInput&) {}
}  // namespace vlx::platform::user
