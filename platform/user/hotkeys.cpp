// Stand-in: every function answers as if nothing happened, until this part is built.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

BOOL RegisterHotKey(HWND, int, UINT, UINT) { return {}; }
BOOL UnregisterHotKey(HWND, int) { return {}; }
namespace vlx::platform::user {

bool TakeHotKey(int, UINT) { return {}; }
void ForgetHotKeys(HWND) {}
}  // namespace vlx::platform::user
