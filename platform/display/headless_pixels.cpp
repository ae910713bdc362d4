// Stand-in: no pixels to read back until this part is built.

#include "platform/display/headless.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::headless {

COLORREF ClientPixel(HWND, int, int) { return CLR_INVALID; }
std::shared_ptr<gdi::TBitmap> WindowImage(HWND) { return {}; }
bool SaveWindowPng(HWND, const std::string&) { return {}; }
int PresentCount(HWND) { return {}; }

}  // namespace vlx::platform::headless
