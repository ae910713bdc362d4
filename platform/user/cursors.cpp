// Stand-in: every function answers as if nothing happened, until this part is built.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR) { return {}; }
HICON LoadIconW(HINSTANCE, LPCWSTR) { return {}; }
HCURSOR SetCursor(HCURSOR) { return {}; }
HCURSOR GetCursor() { return {}; }
int ShowCursor(BOOL) { return {}; }
HICON CreateIconIndirect(ICONINFO*) { return {}; }
HCURSOR CreateCursor(HINSTANCE, int, int, int, int, const void*, const void*) { return {}; }
HICON CopyIcon(HICON) { return {}; }
BOOL DestroyIcon(HICON) { return {}; }
BOOL DestroyCursor(HCURSOR) { return {}; }
BOOL GetIconInfo(HICON, ICONINFO*) { return {}; }
BOOL DrawIcon(HDC, int, int, HICON) { return {}; }
BOOL DrawIconEx(HDC, int, int, HICON, int, int, UINT, HBRUSH, UINT) { return {}; }
namespace vlx::platform::user {

void SetCursorForHit(TWindow&, LRESULT) {}
LRESULT DefIconMessage(TWindow&, UINT, WPARAM, LPARAM) { return {}; }
}  // namespace vlx::platform::user
