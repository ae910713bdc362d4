// Speed of window painting on the headless display: a 1920 x 1080 window
// invalidated whole and painted through the message loop, BeginPaint (with
// the background erased by the class brush) and EndPaint, 1,000 times.

#include <benchmark/benchmark.h>

#include "platform/display/headless.h"
#include "platform/gdi/gdi_api.h"
#include "platform/user/user_api.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

LRESULT PaintProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wParam, lParam);
    static const HBRUSH brush = CreateSolidBrush(RGB(30, 90, 160));
    PAINTSTRUCT ps;
    const HDC hdc = BeginPaint(hwnd, &ps);
    RECT band = ps.rcPaint;
    band.bottom = band.top + (band.bottom - band.top) / 2;
    FillRect(hdc, &band, brush);
    EndPaint(hwnd, &ps);
    return 0;
}

HWND MakeWindow() {
    static const ATOM atom = [] {
        WNDCLASSW wc;
        wc.lpfnWndProc = PaintProc;
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = u"VlxPaintBench";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    return CreateWindowExW(0, u"VlxPaintBench", u"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                           nullptr, nullptr);
}

void BM_PaintFullWindow(benchmark::State& state) {
    const HWND hwnd = MakeWindow();
    vlx::platform::headless::PumpUntilIdle();
    for (auto _ : state) {
        InvalidateRect(hwnd, nullptr, TRUE);
        vlx::platform::headless::PumpUntilIdle();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
    DestroyWindow(hwnd);
}
BENCHMARK(BM_PaintFullWindow)->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace
