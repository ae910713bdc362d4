#pragma once
// A 32-bit top-down DIB section selected into a memory DC, with its pixels
// readable as 0x00RRGGBB, for drawing tests.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/gdi/gdi.h"

namespace vlx::platform::test {

inline BITMAPINFO Info32(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

class TCanvas32 {
public:
    TCanvas32(int width, int height, COLORREF fill = RGB(255, 255, 255)) : Width(width), Height(height) {
        DC = CreateCompatibleDC(nullptr);
        const BITMAPINFO info = Info32(width, -height);
        void* bits = nullptr;
        Bitmap = CreateDIBSection(DC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        Bits = static_cast<uint32_t*>(bits);
        Old = SelectObject(DC, Bitmap);
        Fill(fill);
    }
    ~TCanvas32() {
        SelectObject(DC, Old);
        DeleteObject(Bitmap);
        DeleteDC(DC);
    }
    TCanvas32(const TCanvas32&) = delete;
    TCanvas32& operator=(const TCanvas32&) = delete;

    void Fill(COLORREF c) {
        const uint32_t v = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
        for (int i = 0; i < Width * Height; ++i) Bits[i] = v;
    }
    // The pixel as COLORREF (red in the low byte), the fourth byte ignored.
    COLORREF At(int x, int y) const {
        const uint32_t v = Bits[y * Width + x];
        return RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v));
    }
    // Pixels of colour c inside [x0, x1) x [y0, y1).
    int Count(COLORREF c, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += At(x, y) == c;
        return n;
    }
    int Count(COLORREF c) const { return Count(c, 0, 0, Width, Height); }

    int Width, Height;
    HDC DC = nullptr;
    HBITMAP Bitmap = nullptr;
    HGDIOBJ Old = nullptr;
    uint32_t* Bits = nullptr;
};

inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kRed = RGB(255, 0, 0);
inline constexpr COLORREF kGreen = RGB(0, 255, 0);
inline constexpr COLORREF kBlue = RGB(0, 0, 255);

}  // namespace vlx::platform::test
