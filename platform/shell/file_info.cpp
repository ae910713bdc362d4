/*
 * Makes the small or large icon for a file name. SHGetFileInfoW converts the name, works out the
 * pixel size from the screen's dpi and asks the display driver for a picture; where there is none,
 * StandInIcon paints a page whose band depends on the extension. Either picture is a TIconImage of
 * 0xAARRGGBB pixels, row by row from the top, which IconOf turns into an icon handle for the
 * caller to destroy. No state is kept here between calls.
 */
#include "platform/shell/file_info.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/gdi/gdi_api.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/native_path.h"
#include "platform/user/user_api.h"

namespace {

using vlx::platform::display::TIconImage;

// The extension of the name's last component, lower case, with its dot;
// empty for none.
std::string ExtensionOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    // A dot that starts the name, as in "/home/.profile", or stands in a folder, as in "/a.b/c",
    // gives no extension; "/a/Letter.RTF" gives ".rtf".
    if (dot == std::string::npos || dot <= start) return {};
    std::string extension = path.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return extension;
}

// The colour of the band of the stand-in page of a type.
uint32_t BandColourOf(const std::string& extension) {
    struct TBand {
        const char* Extension;
        uint32_t Rgb;
    };
    static constexpr TBand kBands[] = {{".rtf", 0x005AC8}, {".doc", 0x283C96}, {".docx", 0x283C96},
                                       {".dot", 0x283C96}, {".odt", 0x008CC8}, {".wri", 0x783CA0},
                                       {".txt", 0x6E6E6E}, {".htm", 0xDC6400}, {".html", 0xDC6400}};
    for (const TBand& band : kBands)
        if (extension == band.Extension) return band.Rgb;
    return 0x969696;
}

// A page with a band in the type's colour: white, framed in grey, its
// upper right corner folded.
TIconImage StandInIcon(const std::string& extension, int size) {
    TIconImage image;
    image.Width = image.Height = size;
    image.Pixels.assign(size_t(size) * size_t(size), 0);
    const int left = size / 8, right = size - size / 8 - 1, fold = std::max(2, size / 4);
    const uint32_t frame = 0xFF606060, paper = 0xFFFFFFFF, band = 0xFF000000 | BandColourOf(extension);
    const int bandTop = size / 3, bandBottom = bandTop + std::max(2, size / 4);
    for (int y = 0; y < size; ++y)
        for (int x = left; x <= right; ++x) {
            // The folded corner: outside the page above its diagonal.
            const int intoCorner = x - (right - fold);
            // At size 16, column 10 loses row 0 and column 13 loses rows 0 to 3; the next row of
            // each is the frame's diagonal. Skipped pixels stay 0, fully transparent.
            if (intoCorner > 0 && y < intoCorner) continue;
            const bool edge = x == left || x == right || y == 0 || y == size - 1 || (intoCorner > 0 && y == intoCorner);
            uint32_t c = edge ? frame : paper;
            if (!edge && y >= bandTop && y < bandBottom) c = band;
            image.Pixels[size_t(y) * size_t(size) + size_t(x)] = c;
        }
    return image;
}

// An icon of the picture: its colour with premultiplied alpha, and an
// empty mask.
HICON IconOf(const TIconImage& image) {
    // The copy loop below writes one bitmap pixel per entry of Pixels, so the count must match the
    // bitmap's size exactly.
    if (image.Width <= 0 || image.Height <= 0 || image.Pixels.size() != size_t(image.Width) * size_t(image.Height))
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = image.Width;
    // A negative height makes the rows run from the top, as in Pixels. Rows of 32-bit pixels have
    // no padding, so one index serves both.
    info.bmiHeader.biHeight = -image.Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP color = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!color || !bits) {
        if (color) DeleteObject(color);
        return nullptr;
    }
    auto* out = static_cast<uint32_t*>(bits);
    for (size_t i = 0; i < image.Pixels.size(); ++i) {
        const uint32_t p = image.Pixels[i], a = p >> 24;
        // Adding 127 rounds to the nearest value: 0x80FF6400 becomes 0x80803200, as 255 gives 128
        // and 100 gives 50.
        const auto premultiplied = [a](uint32_t c) { return (c * a + 127) / 255; };
        out[i] = (a << 24) | (premultiplied((p >> 16) & 0xFF) << 16) | (premultiplied((p >> 8) & 0xFF) << 8) |
                 premultiplied(p & 0xFF);
    }
    // Rows of the 1-bit mask fill whole 16-bit words: a width of 20 takes (20 + 15) / 16 = 2
    // words, 4 bytes.
    const std::vector<uint8_t> zeros(size_t((image.Width + 15) / 16) * 2 * size_t(image.Height), 0);
    HBITMAP mask = CreateBitmap(image.Width, image.Height, 1, 1, zeros.data());
    ICONINFO icon{};
    icon.fIcon = TRUE;
    icon.hbmColor = color;
    icon.hbmMask = mask;
    HICON result = mask ? CreateIconIndirect(&icon) : nullptr;
    // Win32's CreateIconIndirect copies both bitmaps, so these are deleted whether or not the icon
    // was made.
    DeleteObject(color);
    if (mask) DeleteObject(mask);
    return result;
}

}  // namespace

DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD, SHFILEINFOW* info, UINT infoSize, UINT flags) {
    if (!info || infoSize != sizeof(SHFILEINFOW) || !(flags & SHGFI_ICON)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Cleared before the steps that can fail below, so that their failure leaves no old handle
    // behind.
    info->hIcon = nullptr;
    std::string name;
    if (!vlx::platform::ToNativePath(path, name)) return 0;
    // 16 or 32 pixels at 96 dpi, scaled to the screen.
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    const int base = (flags & SHGFI_SMALLICON) ? 16 : 32;
    // Adding 48 rounds to the nearest pixel: 16 at 100 dpi gives 1648 / 96 = 17. At 960 dpi, 32
    // gives 320 and is cut to 256.
    const int size = std::clamp(int((int64_t(base) * std::clamp(dpi, 48, 960) + 48) / 96), 8, 256);
    std::optional<TIconImage> image = vlx::platform::display::Display().FileTypeIcon(name, size);
    if (!image) image = StandInIcon(ExtensionOf(name), size);
    info->hIcon = IconOf(*image);
    if (!info->hIcon) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return 1;
}
