// Device-independent bitmaps from outside data: a header, its colour table
// and its bits (uncompressed or run-length coded), as a BMP file carries
// them after its file header. Everything the drawing layer does with such
// data must stay within it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi.h"

using namespace vlx::platform::gdi;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader checks that header, table and bits are all there.
    TDibInfo dib;
    if (!ParseBitmapInfo(data, size, DIB_RGB_COLORS, nullptr, dib)) return 0;
    if (uint64_t(dib.ImageBytes) > size - dib.InfoBytes) return 0;
    if (int64_t(dib.Width) * dib.Height > (1 << 22)) return 0;
    // Copies keep the data aligned as a file reader's buffer would be.
    std::vector<uint8_t> info(data, data + dib.InfoBytes);
    std::vector<uint8_t> bits(data + dib.InfoBytes, data + dib.InfoBytes + dib.ImageBytes);
    const auto* bi = reinterpret_cast<const BITMAPINFO*>(info.data());

    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO target{};
    target.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    target.bmiHeader.biWidth = 16;
    target.bmiHeader.biHeight = -16;
    target.bmiHeader.biPlanes = 1;
    target.bmiHeader.biBitCount = 32;
    HBITMAP canvas = CreateDIBSection(dc, &target, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, canvas);
    for (int mode : {COLORONCOLOR, HALFTONE}) {
        SetStretchBltMode(dc, mode);
        StretchDIBits(dc, 0, 0, 16, 16, 0, 0, dib.Width, dib.Height, bits.data(), bi, DIB_RGB_COLORS, SRCCOPY);
        StretchDIBits(dc, 15, 3, -7, 9, -2, 1, dib.Width + 3, -dib.Height, bits.data(), bi, DIB_RGB_COLORS, SRCINVERT);
    }
    SetDIBitsToDevice(dc, -3, 2, DWORD(dib.Width), DWORD(dib.Height), 0, 0, 0, UINT(dib.Height), bits.data(), bi,
                      DIB_RGB_COLORS);
    if (HBITMAP ddb = CreateDIBitmap(dc, &bi->bmiHeader, CBM_INIT, bits.data(), bi, DIB_RGB_COLORS)) {
        std::vector<uint8_t> back(size_t(DibStride(dib.Width, 8)) * size_t(dib.Height));
        struct {
            BITMAPINFOHEADER Header;
            RGBQUAD Colors[256];
        } as8{};
        as8.Header.biSize = sizeof(BITMAPINFOHEADER);
        as8.Header.biWidth = dib.Width;
        as8.Header.biHeight = dib.Height;
        as8.Header.biPlanes = 1;
        as8.Header.biBitCount = 8;
        GetDIBits(dc, ddb, 0, UINT(dib.Height), back.data(), reinterpret_cast<BITMAPINFO*>(&as8), DIB_RGB_COLORS);
        DeleteObject(ddb);
    }
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    return 0;
}
