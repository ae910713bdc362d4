// Key input at scale: key presses through the queue, TranslateMessage and
// dispatch to a window procedure, per key event (a press or a release).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "platform/user/input.h"
#include "platform/user/keyboard_layout.h"
#include "platform/user/user_api.h"

namespace {

using namespace vlx::platform;

// Injects key presses and releases by keycode and drains the message queue after each one, so an
// iteration covers two complete trips from input to window procedure. The window must hold the
// focus, as key messages go to the focused window. The procedure counts the resulting character
// messages in this global, which is reset before the loop and reported as a counter.
int64_t gChars = 0;

LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CHAR || msg == WM_DEADCHAR) ++gChars;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND MakeFocusedWindow() {
    // Chooses the headless display before this function makes its first window call.
    setenv("VLX_DISPLAY", "headless", 1);
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc;
        wc.lpfnWndProc = CountingProc;
        wc.lpszClassName = u"VlxKeysBench";
        RegisterClassW(&wc);
        registered = true;
    }
    HWND hwnd = CreateWindowExW(0, u"VlxKeysBench", u"", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                nullptr, nullptr);
    SetFocus(hwnd);
    return hwnd;
}

void Deliver() {
    MSG msg;
    // TranslateMessage posts character messages back to the queue, so the same loop picks them up
    // before PeekMessageW finds it empty.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Keys by XKB name, pressed and released in turn (Shift and dead keys are
// keys of their own here).
void TypeKeys(benchmark::State& state, const char* layout, std::initializer_list<const char*> names) {
    user::UseKeyboardLayouts(layout);
    HWND hwnd = MakeFocusedWindow();
    std::vector<uint32_t> keys;
    for (const char* name : names) keys.push_back(user::KeycodeOfName(name));
    gChars = 0;
    size_t next = 0;
    for (auto _ : state) {
        const uint32_t key = keys[next];
        // Steps through the list and wraps: with ten keys, index 9 is followed by 0.
        next = next + 1 == keys.size() ? 0 : next + 1;
        user::InjectKeycode(key, true);
        Deliver();
        user::InjectKeycode(key, false);
        Deliver();
    }
    // Counts the press and the release separately: 500,000 iterations give 1,000,000 items.
    state.SetItemsProcessed(state.iterations() * 2);
    state.counters["chars"] = double(gChars);
    DestroyWindow(hwnd);
}

void BM_KeyEventsThroughTranslateAndDispatch(benchmark::State& state) {
    TypeKeys(state, "us", {"AD01", "AD02", "AD03", "LFSH", "AD04", "LFSH", "AE01", "SPCE", "AC05", "AB07"});
}
BENCHMARK(BM_KeyEventsThroughTranslateAndDispatch)->Iterations(500000)->Unit(benchmark::kNanosecond);

void BM_KeyEventsOnGermanLayoutWithDeadKeys(benchmark::State& state) {
    // On the German layout AE12 is the dead acute and TLDE the dead circumflex, each followed by a
    // letter it combines with (AD03 is e, AC01 is a). A dead key's WM_DEADCHAR adds to the count
    // as well.
    TypeKeys(state, "de", {"AE12", "AD03", "TLDE", "AC01", "LFSH", "AD01", "LFSH", "AC10", "SPCE", "AB01"});
}
BENCHMARK(BM_KeyEventsOnGermanLayoutWithDeadKeys)->Iterations(500000)->Unit(benchmark::kNanosecond);

}  // namespace
