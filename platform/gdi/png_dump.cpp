// Saves a bitmap of any depth as a PNG file through Cairo, for tests and
// tools (the program's own PNG codec writes documents' pictures).

#include <cairo.h>

#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/gdi.h"

namespace vlx::platform {

namespace {

bool SaveSurface(const gdi::TSurface& s, const std::string& path) {
    if (s.Width <= 0 || s.Height <= 0 || path.empty()) return false;
    std::vector<uint32_t> pixels(size_t(s.Width) * size_t(s.Height));
    gdi::TSurface rgb;
    rgb.Width = s.Width;
    rgb.Height = s.Height;
    rgb.Stride = s.Width * 4;
    rgb.Bits = reinterpret_cast<uint8_t*>(pixels.data());
    gdi::CopyPixels(s, 0, 0, rgb, 0, 0, s.Width, s.Height);
    cairo_surface_t* surface =
            cairo_image_surface_create_for_data(rgb.Bits, CAIRO_FORMAT_RGB24, s.Width, s.Height, rgb.Stride);
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS &&
                    cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

bool SaveBitmapAsPng(HBITMAP bitmap, const std::string& path) {
    auto b = gdi::BitmapOf(bitmap);
    return b && SaveSurface(b->Surface, path);
}

bool SaveDCAsPng(HDC hdc, const std::string& path) {
    auto dc = gdi::DCOf(hdc);
    gdi::TBitmap* target = dc ? dc->Target() : nullptr;
    return target && SaveSurface(target->Surface, path);
}

}  // namespace vlx::platform
