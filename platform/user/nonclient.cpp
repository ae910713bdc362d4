// Stand-in: every function answers as if nothing happened, until this part is built.

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

LRESULT DefNcCalcSize(TWindow&, WPARAM, LPARAM) { return {}; }
LRESULT DefNcHitTest(TWindow&, POINT) { return {}; }
void DefNcPaint(TWindow&, HRGN) {}
LRESULT DefNcActivate(TWindow&, WPARAM) { return {}; }
LRESULT DefNcButtonDown(TWindow&, WPARAM, LPARAM) { return {}; }
LRESULT DefSysCommand(TWindow&, WPARAM, LPARAM) { return {}; }
}  // namespace vlx::platform::user
