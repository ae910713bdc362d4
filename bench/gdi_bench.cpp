// Speed of the drawing layer on page-sized DIBs: filling, inverting and
// blitting 2,000 x 3,000 pixels, and the halftone stretch of an A4 page
// scanned at 300 dpi down to screen size.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/gdi/gdi.h"

namespace {

// Times single drawing calls on 32-bit DIB sections held in memory DCs. Each benchmark builds its
// own surfaces, sets up brushes, clip regions or stretch modes before the loop, and times only the
// drawing. A surface owns its DC and bitmap, and puts back the bitmap the DC started with before
// deleting its own, since GDI does not delete a bitmap that is still selected. Rates are reported
// in pixels where a benchmark sets them.
struct TSurface32 {
    TSurface32(int width, int height) : Width(width), Height(height) {
        DC = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the DIB top-down, so pixel (x, y) is Bits[y * width + x]; rows
        // of 32-bit pixels need no padding.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        Bitmap = CreateDIBSection(DC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        Bits = static_cast<uint32_t*>(bits);
        Old = SelectObject(DC, Bitmap);
        // Scatters colours over the surface without a random generator, the top byte kept zero: i
        // = 1 gives 0x9E3779B1, stored as 0x3779B1. Surfaces of equal size therefore start with
        // equal pixels.
        for (int64_t i = 0; i < int64_t(width) * height; ++i) Bits[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    }
    ~TSurface32() {
        SelectObject(DC, Old);
        DeleteObject(Bitmap);
        DeleteDC(DC);
    }
    int Width, Height;
    HDC DC;
    HBITMAP Bitmap;
    HGDIOBJ Old;
    uint32_t* Bits;
};

constexpr int kW = 2000, kH = 3000;

void BM_FillRect(benchmark::State& state) {
    TSurface32 s(kW, kH);
    HBRUSH brush = CreateSolidBrush(RGB(200, 100, 50));
    const RECT all{0, 0, kW, kH};
    for (auto _ : state) FillRect(s.DC, &all, brush);
    state.SetItemsProcessed(state.iterations() * kW * kH);
    DeleteObject(brush);
}
BENCHMARK(BM_FillRect)->Unit(benchmark::kMillisecond);

void BM_InvertRect(benchmark::State& state) {
    TSurface32 s(kW, kH);
    const RECT all{0, 0, kW, kH};
    for (auto _ : state) InvertRect(s.DC, &all);
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_InvertRect)->Unit(benchmark::kMillisecond);

void BM_PatInvert(benchmark::State& state) {
    TSurface32 s(kW, kH);
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 255));
    SelectObject(s.DC, brush);
    // XOR with a white brush flips every colour bit, the same result InvertRect gives, but reached
    // through the selected brush.
    for (auto _ : state) PatBlt(s.DC, 0, 0, kW, kH, PATINVERT);
    state.SetItemsProcessed(state.iterations() * kW * kH);
    SelectObject(s.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}
BENCHMARK(BM_PatInvert)->Unit(benchmark::kMillisecond);

void BM_BitBlt(benchmark::State& state) {
    TSurface32 src(kW, kH), dest(kW, kH);
    const DWORD rop = DWORD(state.range(0));
    for (auto _ : state) BitBlt(dest.DC, 0, 0, kW, kH, src.DC, 0, 0, rop);
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
// Each Arg is a run of its own and reaches the function as state.range(0), the raster operation to
// use.
BENCHMARK(BM_BitBlt)->Arg(SRCCOPY)->Arg(SRCINVERT)->Arg(0x00E20746)->Unit(benchmark::kMillisecond);

void BM_BitBltWithinClip(benchmark::State& state) {
    TSurface32 src(kW, kH), dest(kW, kH);
    HRGN clip = CreateEllipticRgn(0, 0, kW, kH);
    SelectClipRgn(dest.DC, clip);
    for (auto _ : state) BitBlt(dest.DC, 0, 0, kW, kH, src.DC, 0, 0, SRCCOPY);
    // Counts the whole rectangle although the ellipse lets only about 79% of it through, which
    // keeps the rate on the same basis as BM_BitBlt.
    state.SetItemsProcessed(state.iterations() * kW * kH);
    DeleteObject(clip);
}
BENCHMARK(BM_BitBltWithinClip)->Unit(benchmark::kMillisecond);

void BM_StretchBltHalftonePage(benchmark::State& state) {
    TSurface32 page(2480, 3508), screen(794, 1123);
    SetStretchBltMode(screen.DC, HALFTONE);
    for (auto _ : state) StretchBlt(screen.DC, 0, 0, 794, 1123, page.DC, 0, 0, 2480, 3508, SRCCOPY);
    // Counts source pixels, 8,699,840 a pass, because halftone averages about 3.1 x 3.1 of them
    // into each screen pixel.
    state.SetItemsProcessed(state.iterations() * 2480 * 3508);
}
BENCHMARK(BM_StretchBltHalftonePage)->Unit(benchmark::kMillisecond);

void BM_StretchBltColorOnColorPage(benchmark::State& state) {
    TSurface32 page(2480, 3508), screen(794, 1123);
    SetStretchBltMode(screen.DC, COLORONCOLOR);
    for (auto _ : state) StretchBlt(screen.DC, 0, 0, 794, 1123, page.DC, 0, 0, 2480, 3508, SRCCOPY);
    // Counts the 891,662 destination pixels instead, so compare this benchmark with the halftone
    // one by time, not by rate.
    state.SetItemsProcessed(state.iterations() * 794 * 1123);
}
BENCHMARK(BM_StretchBltColorOnColorPage)->Unit(benchmark::kMillisecond);

void BM_EllipseAndPolygon(benchmark::State& state) {
    TSurface32 s(kW, kH);
    HBRUSH brush = CreateSolidBrush(RGB(20, 120, 220));
    SelectObject(s.DC, brush);
    const POINT star[5] = {{1000, 0}, {1600, 2900}, {0, 1000}, {2000, 1000}, {400, 2900}};
    // The star's edges cross; WINDING fills its centre too, where ALTERNATE would leave a hole.
    SetPolyFillMode(s.DC, WINDING);
    for (auto _ : state) {
        Ellipse(s.DC, 0, 0, kW, kH);
        Polygon(s.DC, star, 5);
    }
    SelectObject(s.DC, GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}
BENCHMARK(BM_EllipseAndPolygon)->Unit(benchmark::kMillisecond);

}  // namespace
