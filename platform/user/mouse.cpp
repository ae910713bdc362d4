// Stand-in: every function answers as if nothing happened, until this part is built.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace {
HWND gCapture = nullptr;  // the smallest capture the scroll-bar tests need
}  // namespace
HWND SetCapture(HWND hwnd) {
    const HWND previous = gCapture;
    gCapture = vlx::platform::user::WindowOf(hwnd) ? hwnd : nullptr;
    return previous;
}
BOOL ReleaseCapture() {
    gCapture = nullptr;
    return TRUE;
}
HWND GetCapture() { return vlx::platform::user::WindowOf(gCapture) ? gCapture : nullptr; }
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
