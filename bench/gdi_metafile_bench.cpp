// Speed of metafiles: a drawing of a few thousand records (polygons,
// curves, ellipses, wide and styled lines, pattern fills, bitmaps, clip
// regions, paths, saved states) recorded once, then played into a
// page-sized DIB (A4 at 200 dpi), recorded, and converted to the Windows
// format.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

// Builds one fixed drawing of 1,120 small figures and measures three uses of it as an enhanced
// metafile. Draw issues the GDI calls, Record runs it against a metafile DC and hands back the
// finished handle, and the benchmarks play that into a TPage, repeat the recording, or convert it.
// The pseudo-random numbers start from the same seed on each call, so every recording holds the
// same figures. Whoever calls Record must delete the handle.
constexpr int kPageW = 1654, kPageH = 2339;

// Target for playback, owning its DC and bitmap. The pixel pointer is not kept, because the page
// is only drawn to through the DC.
struct TPage {
    TPage() {
        DC = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kPageW;
        info.bmiHeader.biHeight = -kPageH;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        Bitmap = CreateDIBSection(DC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        Old = SelectObject(DC, Bitmap);
    }
    ~TPage() {
        SelectObject(DC, Old);
        DeleteObject(Bitmap);
        DeleteDC(DC);
    }
    HDC DC;
    HBITMAP Bitmap;
    HGDIOBJ Old;
};

// A drawing in 0.01 mm (the picture is 210 x 297 mm), made of many small
// figures in a grid.
void Draw(HDC dc) {
    // The mapping mode comes first: the window and viewport extents are ignored in the fixed-scale
    // modes. With these extents 21,000 units span 794 device units, so a figure 600 wide covers
    // about 23.
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowExtEx(dc, 21000, 29700, nullptr);
    SetViewportExtEx(dc, 794, 1123, nullptr);
    uint32_t seed = 12345;
    auto next = [&](int n) {
        // The multiplication wraps at 32 bits by design. The low bits of such a generator repeat
        // quickly, so the lowest eight are dropped before the remainder gives a value from 0 to n
        // - 1; n must be positive.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(n));
    };
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 32;
    info.bmiHeader.biHeight = 32;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> pixels(32 * 32);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    const LOGBRUSH penBrush{BS_SOLID, RGB(20, 90, 160), 0};
    // A geometric pen's width is in logical units, so 40 means 0.4 mm and scales with the picture.
    HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 40, &penBrush, 0, nullptr);
    HPEN dashed = CreatePen(PS_DASH, 1, RGB(200, 0, 0));
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 120, 0));
    for (int row = 0; row < 40; ++row) {
        for (int col = 0; col < 28; ++col) {
            // Cells are 720 apart and figures at most 600 wide, so neighbours do not overlap. The
            // last cell starts at (19740, 28380) and ends at (20340, 28980), inside the 21000 x
            // 29700 window.
            const int x = 300 + col * 720, y = 300 + row * 720;
            HBRUSH fill = CreateSolidBrush(RGB(next(256), next(256), next(256)));
            SelectObject(dc, fill);
            SelectObject(dc, (row + col) % 2 ? wide : dashed);
            // A row has 28 cells, four more than a multiple of eight, so each row starts four
            // kinds further on: row 0 with case 0, row 1 with case 4. Each kind occurs 140 times.
            switch ((row * 28 + col) % 8) {
                case 0: {
                    POINT star[5];
                    for (int k = 0; k < 5; ++k) star[k] = POINT{x + next(600), y + next(600)};
                    SetPolyFillMode(dc, col % 2 ? WINDING : ALTERNATE);
                    Polygon(dc, star, 5);
                    break;
                }
                case 1: Ellipse(dc, x, y, x + 600, y + 500); break;
                case 2: {
                    // PolyBezier takes a start point and three more for each curve, so seven
                    // points make two joined curves.
                    POINT curve[7];
                    for (int k = 0; k < 7; ++k) curve[k] = POINT{x + next(600), y + next(600)};
                    PolyBezier(dc, curve, 7);
                    break;
                }
                case 3:
                    SelectObject(dc, hatch);
                    RoundRect(dc, x, y, x + 600, y + 600, 150, 150);
                    break;
                case 4:
                    StretchDIBits(dc, x, y, 600, 600, 0, 0, 32, 32, pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
                    break;
                case 5: {
                    // The saved state confines the clip to this cell. Without the restore, later
                    // cells would be clipped to an area they lie outside of, and nothing more
                    // would show.
                    SaveDC(dc);
                    IntersectClipRect(dc, x + 100, y + 100, x + 500, y + 500);
                    Pie(dc, x, y, x + 600, y + 600, x + 600, y, x, y);
                    RestoreDC(dc, -1);
                    break;
                }
                case 6: {
                    BeginPath(dc);
                    MoveToEx(dc, x, y, nullptr);
                    LineTo(dc, x + 600, y + 100);
                    LineTo(dc, x + 300, y + 600);
                    // Closing the figure joins the last line to the first at (x, y) instead of
                    // leaving two line ends. The path must be ended before it can be stroked and
                    // filled, which also uses it up.
                    CloseFigure(dc);
                    EndPath(dc);
                    StrokeAndFillPath(dc);
                    break;
                }
                default: {
                    POINT line[12];
                    for (int k = 0; k < 12; ++k) line[k] = POINT{x + k * 50, y + next(600)};
                    Polyline(dc, line, 12);
                    break;
                }
            }
            // Takes out the cell's brush, or the hatch of case 3, so that fill can be deleted; the
            // pens stay in use until after the loops.
            SelectObject(dc, GetStockObject(WHITE_BRUSH));
            DeleteObject(fill);
        }
    }
    SelectObject(dc, GetStockObject(BLACK_PEN));
    DeleteObject(wide);
    DeleteObject(dashed);
    DeleteObject(hatch);
}

HENHMETAFILE Record() {
    // The frame is in 0.01 mm and matches the window extents in Draw, so one logical unit is 0.01
    // mm of the picture.
    const RECT frame{0, 0, 21000, 29700};
    HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    Draw(recorder);
    return CloseEnhMetaFile(recorder);
}

void BM_PlayComplexEmfOnPage(benchmark::State& state) {
    TPage page;
    HENHMETAFILE emf = Record();
    const RECT all{0, 0, kPageW - 1, kPageH - 1};
    for (auto _ : state) {
        // Clearing is part of the measured time; it gives each playback the same white page.
        PatBlt(page.DC, 0, 0, kPageW, kPageH, WHITENESS);
        PlayEnhMetaFile(page.DC, emf, &all);
    }
    state.counters["bytes"] = double(GetEnhMetaFileBits(emf, 0, nullptr));
    DeleteEnhMetaFile(emf);
}
BENCHMARK(BM_PlayComplexEmfOnPage)->Unit(benchmark::kMillisecond);

void BM_RecordComplexEmf(benchmark::State& state) {
    for (auto _ : state) DeleteEnhMetaFile(Record());
}
BENCHMARK(BM_RecordComplexEmf)->Unit(benchmark::kMillisecond);

void BM_ConvertToWindowsFormat(benchmark::State& state) {
    HENHMETAFILE emf = Record();
    std::vector<BYTE> bytes;
    for (auto _ : state) {
        // The call without a buffer returns the size needed and the second one fills it. Both are
        // timed.
        bytes.resize(GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, nullptr));
        GetWinMetaFileBits(emf, UINT(bytes.size()), bytes.data(), MM_ANISOTROPIC, nullptr);
    }
    DeleteEnhMetaFile(emf);
}
BENCHMARK(BM_ConvertToWindowsFormat)->Unit(benchmark::kMillisecond);

}  // namespace
