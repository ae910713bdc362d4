// A key pressed on the X server until the window has its WM_CHAR, through
// the GTK display (run under xvfb-run): the median and the 99th percentile
// of the whole trip, the X server's part included. Without an X server the
// benchmark reports that it was skipped.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/display/gtk_display.h"
#include "platform/user/user_api.h"

// Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using namespace vlx;
namespace display = vlx::platform::display;

int gChars = 0;

LRESULT CountChars(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CHAR) ++gChars;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Delivers events until `chars` characters arrived or a second passed.
bool PumpUntilChars(int chars) {
    const uint64_t end = display::Display().Now() + 1000;
    for (;;) {
        Pump();
        if (gChars >= chars) return true;
        if (display::Display().Now() > end) return false;
        display::Display().WaitForEvents(display::Display().Now() + 10);
    }
}

std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[128];
        while (fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    return out;
}

void BM_GtkKeyPressToWmChar(benchmark::State& state) {
    auto gtk = std::getenv("DISPLAY") ? display::MakeGtkDisplay() : nullptr;
    ::Display* x = gtk ? XOpenDisplay(nullptr) : nullptr;
    if (!x) {
        state.SkipWithError("needs an X server (run under xvfb-run)");
        return;
    }
    auto previous = display::SetDisplay(std::move(gtk));
    WNDCLASSW wc{};
    wc.lpfnWndProc = CountChars;
    wc.lpszClassName = u"VlxKeyBench";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, u"VlxKeyBench", u"vlx-key-bench", WS_POPUP | WS_VISIBLE, 10, 10, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
    SetFocus(hwnd);
    // The window takes the X focus once it is mapped.
    std::string id;
    for (int i = 0; i < 100 && id.empty(); ++i) {
        Pump();
        display::Display().WaitForEvents(display::Display().Now() + 20);
        id = Shell("xdotool search --onlyvisible --name '^vlx-key-bench$' 2>/dev/null | head -1");
    }
    Shell("xdotool windowfocus --sync " + id);
    const KeyCode key = 38;  // the key of "a" on a PC keyboard
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        XTestFakeKeyEvent(x, key, True, CurrentTime);
        XTestFakeKeyEvent(x, key, False, CurrentTime);
        XFlush(x);
        if (!PumpUntilChars(gChars + 1)) {
            state.SkipWithError("no WM_CHAR arrived");
            break;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    if (!micros.empty()) {
        std::sort(micros.begin(), micros.end());
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    }
    DestroyWindow(hwnd);
    Pump();
    XCloseDisplay(x);
    display::SetDisplay(std::move(previous));
}
BENCHMARK(BM_GtkKeyPressToWmChar)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
