// Reading back what the program's windows show: a window's pixels, the
// whole image of a top-level window, saving it, and how often it was
// handed to the display.

#include "platform/display/headless.h"
#include "platform/gdi/gdi.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::headless {

COLORREF ClientPixel(HWND hwnd, int x, int y) {
    user::TWindow* w = user::WindowOf(hwnd);
    if (!w) return CLR_INVALID;
    const auto& image = user::TopLevelOf(*w).Image;
    if (!image || image->Surface.Format.Bpp != 32) return CLR_INVALID;
    const POINT o = user::ClientOriginInImage(*w);
    const int64_t ix = int64_t(o.x) + x, iy = int64_t(o.y) + y;
    if (ix < 0 || iy < 0 || ix >= image->Surface.Width || iy >= image->Surface.Height) return CLR_INVALID;
    const uint8_t* p = image->Surface.Row(int(iy)) + ix * 4;
    return RGB(p[2], p[1], p[0]);
}

std::shared_ptr<gdi::TBitmap> WindowImage(HWND top) {
    user::TWindow* w = user::WindowOf(top);
    return w ? user::TopLevelOf(*w).Image : nullptr;
}

bool SaveWindowPng(HWND hwnd, const std::string& path) {
    auto image = WindowImage(hwnd);
    if (!image) return false;
    // The image is the window's, not a drawing object: it gets a handle
    // only for as long as saving takes.
    const auto handle = gdi::RegisterAs<gdi::TBitmap, HBITMAP>(image);
    const bool ok = handle && SaveBitmapAsPng(handle, path);
    if (handle) gdi::UnregisterObject(handle);
    return ok;
}

int PresentCount(HWND top) {
    user::TWindow* w = user::WindowOf(top);
    return w ? user::TopLevelOf(*w).PresentCount : 0;
}

}  // namespace vlx::platform::headless
