// The status bar on the headless display: one paint of a bar 1,920 pixels
// wide with every panel configured (aim: under 0.5 ms), and a million
// SetProgress calls over a range of a million (aim: under 20 ms; only the
// twenty block changes repaint).

#include <benchmark/benchmark.h>

#include "platform/gdi/gdi.h"
#include "platform/user/user_api.h"
#include "ui/shell/status_bar.h"

namespace vlx {
namespace {

HWND MakeHost() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"VlxStatusBarBench";
    RegisterClassW(&wc);
    return CreateWindowExW(0, u"VlxStatusBarBench", u"", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 200, nullptr, nullptr,
                           nullptr, nullptr);
}

void BM_StatusBarPaint1920(benchmark::State& state) {
    HWND host = MakeHost();
    TStatusBar bar(nullptr);
    bar.SetBounds(0, 176, 1920, 24);
    bar.SetParentWindow(host);
    bar.Configured = kAllStatusPanels;
    bar.State.HasDocument = true;
    bar.State.NotificationExists = true;
    bar.State.TargetAmount = 500;
    bar.State.TargetProgress = 120;
    bar.State.Icons = 7;
    bar.SetPanelText(kSbPage, u"Page 12/340   Sec 2/5");
    bar.SetPanelText(kSbModified, u"Modified");
    bar.SetPanelText(kSbInsert, u"Ins");
    bar.SetPanelText(kSbWords, u"Words: 123 456");
    bar.SetPanelText(kSbChars, u"Chars: 654 321");
    bar.SetPanelText(kSbTarget, WritingTargetText(500, 2, 120));
    bar.SetPanelText(kSbZoom, u"100%");
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 1920, 24);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (auto _ : state) bar.PaintTo(dc, 1920, 24);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    bar.SetParentWindow(nullptr);
    DestroyWindow(host);
}
BENCHMARK(BM_StatusBarPaint1920)->Unit(benchmark::kMicrosecond);

void BM_SetProgressMillion(benchmark::State& state) {
    TStatusBar bar(nullptr);
    bar.SetMessage(kStatusProgress, u"Working");
    for (auto _ : state) {
        bar.SetProgressRange(0, 1000000);
        for (int32_t i = 0; i < 1000000; ++i) bar.SetProgress(i);
    }
}
BENCHMARK(BM_SetProgressMillion)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlx
