// Stand-in: every function answers as if nothing happened, until this part is built.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

SHORT GetKeyState(int) { return {}; }
SHORT GetAsyncKeyState(int) { return {}; }
BOOL GetKeyboardState(BYTE*) { return {}; }
namespace vlx::platform::user {

void InjectKey(const TKeyInput&) {}
}  // namespace vlx::platform::user
