// Stand-in: every function answers as if nothing happened, until this part is built.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

UINT_PTR SetTimer(HWND, UINT_PTR, UINT, TIMERPROC) { return {}; }
BOOL KillTimer(HWND, UINT_PTR) { return {}; }
namespace vlx::platform::user {

bool TakeDueTimer(DWORD, HWND, UINT, UINT, bool, MSG&) { return {}; }
uint64_t NextTimerDue(DWORD) { return {}; }
void ForgetTimers(HWND) {}
}  // namespace vlx::platform::user
