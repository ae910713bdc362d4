// Stand-in: every function answers as if nothing happened, until this part is built.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

BOOL CreateCaret(HWND, HBITMAP, int, int) { return {}; }
BOOL DestroyCaret() { return {}; }
BOOL ShowCaret(HWND) { return {}; }
BOOL HideCaret(HWND) { return {}; }
BOOL SetCaretPos(int, int) { return {}; }
BOOL GetCaretPos(POINT*) { return {}; }
UINT GetCaretBlinkTime() { return {}; }
BOOL SetCaretBlinkTime(UINT) { return {}; }
namespace vlx::platform::user {

void CaretHideForPaint(TWindow&) {}
void CaretShowAfterPaint(TWindow&) {}
uint64_t CaretTick(DWORD) { return {}; }
void ForgetCaret(HWND) {}
}  // namespace vlx::platform::user
