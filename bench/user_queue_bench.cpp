// The message queue: posting and dispatching a million messages on one
// thread, and work handed over from another thread.

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "platform/user/ui_thread.h"
#include "platform/user/user_api.h"

namespace {

size_t Handled = 0;

LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER) {
        ++Handled;
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

HWND BenchWindow() {
    static HWND hwnd = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = CountingProc;
        wc.lpszClassName = u"VlxQueueBench";
        RegisterClassW(&wc);
        return CreateWindowExW(0, u"VlxQueueBench", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }();
    return hwnd;
}

// A million messages, posted in batches of a thousand (a queue holds ten
// thousand at most) and each batch retrieved and dispatched.
void BM_PostAndDispatchMillion(benchmark::State& state) {
    const HWND hwnd = BenchWindow();
    for (auto _ : state) {
        Handled = 0;
        for (int batch = 0; batch < 1000; ++batch) {
            for (int i = 0; i < 1000; ++i) PostMessageW(hwnd, WM_USER, WPARAM(i), 0);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        }
        if (Handled != 1000000) state.SkipWithError("messages lost");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1000000);
}
BENCHMARK(BM_PostAndDispatchMillion)->Unit(benchmark::kMillisecond);

// A worker hands 100,000 closures to the user-interface thread, whose loop
// waits for them and runs them.
void BM_WorkFromAnotherThread(benchmark::State& state) {
    BenchWindow();
    const DWORD ui = vlx::platform::UiThreadId();
    constexpr int kCount = 100000;
    for (auto _ : state) {
        std::atomic<int> done{0};
        std::thread worker([&] {
            for (int i = 0; i < kCount; ++i) vlx::platform::PostToThread(ui, [&done] { ++done; });
        });
        MSG msg;
        while (done.load() < kCount) {
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            else if (done.load() < kCount)
                MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
        }
        worker.join();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCount);
}
BENCHMARK(BM_WorkFromAnotherThread)->Unit(benchmark::kMillisecond);

}  // namespace
