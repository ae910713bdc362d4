// Speed of the standard controls on the headless display: 100,000 strings
// added to a sorted list box with redraw off (aim: under 150 ms), a
// character typed in the middle of a 1 MB multi-line edit and repainted
// (aim: under 2 ms), and a page down in a virtual list of 1,000,000 items
// with its repaint (aim: under 1 ms).

#include <benchmark/benchmark.h>

#include <string>

#include "platform/display/headless.h"
#include "platform/user/control_defs.h"
#include "platform/user/user_api.h"

namespace {

namespace headless = vlx::platform::headless;

// Drives list boxes and a multi-line edit with the window messages an application would send,
// under a plain popup parent. Where painting is to be measured, the queue is pumped until idle
// inside the timed loop; the sorted list instead turns redraw off and times the insertions. The
// window class is registered once in a static initialiser, because several benchmarks call this
// and a second registration of the same name would fail.
HWND Parent() {
    static const ATOM atom = [] {
        WNDCLASSW wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"VlxControlsBench";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    return CreateWindowExW(0, u"VlxControlsBench", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                           nullptr, nullptr);
}

HWND Child(HWND parent, LPCWSTR cls, DWORD style) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 400, 500, parent, nullptr, nullptr,
                           nullptr);
}

void BM_SortedListAdd100k(benchmark::State& state) {
    const HWND parent = Parent();
    std::vector<std::u16string> words;
    uint32_t seed = 12345;
    for (int i = 0; i < 100000; ++i) {
        std::u16string w;
        for (int k = 0; k < 8; ++k) {
            // A linear congruential generator whose 32-bit product wraps by design. The letter
            // comes from the bits above 16, as the low bits of such a generator repeat after short
            // periods.
            seed = seed * 1103515245 + 12345;
            w.push_back(char16_t(u'a' + (seed >> 16) % 26));
        }
        words.push_back(std::move(w));
    }
    for (auto _ : state) {
        state.PauseTiming();
        // A new list for each iteration makes the sorted insertion start from empty again;
        // creating and destroying it are left out of the timing.
        const HWND list = Child(parent, u"LISTBOX", LBS_SORT | WS_VSCROLL);
        state.ResumeTiming();
        SendMessageW(list, WM_SETREDRAW, FALSE, 0);
        for (const auto& w : words) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        state.PauseTiming();
        DestroyWindow(list);
        state.ResumeTiming();
    }
    DestroyWindow(parent);
}
BENCHMARK(BM_SortedListAdd100k)->Unit(benchmark::kMillisecond);

void BM_TypeInMegabyteEdit(benchmark::State& state) {
    const HWND parent = Parent();
    const HWND edit = Child(parent, u"EDIT", ES_MULTILINE | WS_VSCROLL);
    // The size counts UTF-16 units: at least 1,048,576 of them, about 2 MB in memory.
    std::u16string text;
    while (text.size() < 1024 * 1024) text += u"The quick brown fox jumps over the lazy dog and runs far away.\r\n";
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    // Equal start and end give an empty selection, so the typed character is inserted at the
    // middle and replaces nothing.
    SendMessageW(edit, EM_SETSEL, text.size() / 2, text.size() / 2);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
    SetFocus(edit);
    headless::PumpUntilIdle();
    for (auto _ : state) {
        // The text is not reset, so it grows by one character per iteration.
        SendMessageW(edit, WM_CHAR, u'x', 1);
        headless::PumpUntilIdle();
    }
    DestroyWindow(parent);
}
BENCHMARK(BM_TypeInMegabyteEdit)->Unit(benchmark::kMicrosecond);

void BM_PageVirtualList(benchmark::State& state) {
    const HWND parent = Parent();
    // LBS_NODATA makes the list keep a count without item data. It requires an owner-drawn
    // fixed-height list and is what permits LB_SETCOUNT.
    const HWND list = Child(parent, u"LISTBOX", LBS_NODATA | LBS_OWNERDRAWFIXED | WS_VSCROLL);
    SendMessageW(list, LB_SETCOUNT, 1000000, 0);
    SetFocus(list);
    headless::PumpUntilIdle();
    for (auto _ : state) {
        SendMessageW(list, WM_KEYDOWN, VK_NEXT, 1);
        headless::PumpUntilIdle();
        // Jumps back to the top 1,000 items before the end, so that a page down still has
        // somewhere to go. The jump is timed, and its repaint falls into the next iteration.
        if (SendMessageW(list, LB_GETCARETINDEX, 0, 0) >= 999000) SendMessageW(list, WM_KEYDOWN, VK_HOME, 1);
    }
    DestroyWindow(parent);
}
BENCHMARK(BM_PageVirtualList)->Unit(benchmark::kMicrosecond);

}  // namespace
