// Stand-in: input injected by tests goes nowhere until this part is built.

#include "platform/display/headless.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::headless {

void MouseMove(int, int) {}
void MouseDown(int) {}
void MouseUp(int) {}
void Click(int, int, int) {}
void Wheel(int, bool) {}
void Key(int, bool) {}

}  // namespace vlx::platform::headless
