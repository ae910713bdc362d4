// Timers of windows and threads on the headless clock.

#include <gtest/gtest.h>

#include "platform/kernel/errors.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

using platform::headless::AdvanceTime;
using platform::headless::PumpUntilIdle;

// (id, clock time) of each WM_TIMER a window received.
std::vector<std::pair<UINT_PTR, DWORD>> Fired(HWND hwnd) {
    std::vector<std::pair<UINT_PTR, DWORD>> out;
    for (const auto& m : WindowLog().Of(hwnd, {WM_TIMER})) out.emplace_back(m.WParam, DWORD(m.LParam));
    return out;
}

// Records the message time of each WM_TIMER in its LParam slot of the log.
void RecordTimes(HWND hwnd) {
    WindowLog().Handlers[{hwnd, WM_TIMER}] = [](HWND, WPARAM, LPARAM) {
        WindowLog().Seen.back().LParam = LPARAM(GetMessageTime());
        return LRESULT(0);
    };
}

TEST(UserTimers, FireInOrderAtTheirPeriods) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 100, 100});
    PumpUntilIdle();
    RecordTimes(hwnd);
    const DWORD t0 = DWORD(platform::headless::Now());
    EXPECT_EQ(SetTimer(hwnd, 1, 30, nullptr), 1u);
    EXPECT_EQ(SetTimer(hwnd, 2, 50, nullptr), 2u);
    WindowLog().Clear();
    AdvanceTime(150);
    const std::vector<std::pair<UINT_PTR, DWORD>> expected = {
            {1, t0 + 30},  {2, t0 + 50},  {1, t0 + 60},  {1, t0 + 90},
            {2, t0 + 100}, {1, t0 + 120}, {1, t0 + 150}, {2, t0 + 150},  // a tie: the older timer first
    };
    EXPECT_EQ(Fired(hwnd), expected);
    WindowLog().Handlers.clear();
    DestroyWindow(hwnd);
}

TEST(UserTimers, AKilledTimerNeverFires) {
    struct TCase {
        const char* Name;
        std::function<void(HWND)> Arrange;  // after timers 1 (10 ms) and 2 (10 ms) are set
        size_t Fires1, Fires2;              // over 100 ms
    };
    const TCase cases[] = {
            {"killed before due", [](HWND h) { KillTimer(h, 2); }, 10, 0},
            {"kills itself in its handler",
             [](HWND h) {
                 WindowLog().Handlers[{h, WM_TIMER}] = [](HWND self, WPARAM id, LPARAM) {
                     if (id == 2) {
                         EXPECT_TRUE(KillTimer(self, 2));
                     }
                     return LRESULT(0);
                 };
             },
             10, 1},
            {"killed by the other's handler while both are due",
             [](HWND h) {
                 WindowLog().Handlers[{h, WM_TIMER}] = [](HWND self, WPARAM id, LPARAM) {
                     if (id == 1) KillTimer(self, 2);
                     return LRESULT(0);
                 };
             },
             10, 0},
            {"replaced by a longer period", [](HWND h) { SetTimer(h, 2, 50, nullptr); }, 10, 2},
    };
    for (const TCase& c : cases) {
        HWND hwnd = MakeTopLevel(RECT{0, 0, 100, 100});
        PumpUntilIdle();
        SetTimer(hwnd, 1, 10, nullptr);
        SetTimer(hwnd, 2, 10, nullptr);
        c.Arrange(hwnd);
        WindowLog().Clear();
        AdvanceTime(100);
        size_t fires[3] = {};
        for (const auto& f : Fired(hwnd)) ++fires[f.first];
        EXPECT_EQ(fires[1], c.Fires1) << c.Name;
        EXPECT_EQ(fires[2], c.Fires2) << c.Name;
        WindowLog().Handlers.clear();
        DestroyWindow(hwnd);
    }
}

TEST(UserTimers, ALateTimerFiresOnceAndTheLoopWaitsForTheNext) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 100, 100});
    PumpUntilIdle();
    RecordTimes(hwnd);
    const DWORD t0 = DWORD(platform::headless::Now());
    SetTimer(hwnd, 5, 0, nullptr);  // 0 means the minimum period, 10 ms
    WindowLog().Clear();
    // A wait that nothing ends moves the headless clock: 45 ms pass unattended.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 45, 0);
    PumpUntilIdle();
    EXPECT_EQ(Fired(hwnd), (std::vector<std::pair<UINT_PTR, DWORD>>{{5, t0 + 45}}));
    // GetMessageW waits exactly until the next one, a full period later.
    MSG msg;
    ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.time, t0 + 55);
    EXPECT_TRUE(KillTimer(hwnd, 5));
    EXPECT_FALSE(KillTimer(hwnd, 5));
    WindowLog().Handlers.clear();
    DestroyWindow(hwnd);
    EXPECT_FALSE(KillTimer(hwnd, 5));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

struct TCallbackLog {
    std::vector<std::pair<HWND, UINT_PTR>> Calls;
    bool KillInside = false;
};
TCallbackLog& Callbacks() {
    static TCallbackLog log;
    return log;
}
void TimerCallback(HWND hwnd, UINT msg, UINT_PTR id, DWORD) {
    EXPECT_EQ(msg, WM_TIMER);
    Callbacks().Calls.emplace_back(hwnd, id);
    if (Callbacks().KillInside) KillTimer(hwnd, id);
}

TEST(UserTimers, ThreadTimersAndCallbacks) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 100, 100});
    PumpUntilIdle();
    // Thread timers get ids of their own; the id given only picks one to replace.
    const UINT_PTR a = SetTimer(nullptr, 0, 10, TimerCallback);
    const UINT_PTR b = SetTimer(nullptr, 0, 25, TimerCallback);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(SetTimer(nullptr, b, 20, TimerCallback), b);
    EXPECT_EQ(SetTimer(hwnd, 3, 20, TimerCallback), 3u);
    WindowLog().Clear();
    AdvanceTime(40);
    const std::vector<std::pair<HWND, UINT_PTR>> expected = {{nullptr, a}, {nullptr, a}, {nullptr, b}, {hwnd, 3},
                                                             {nullptr, a}, {nullptr, a}, {nullptr, b}, {hwnd, 3}};
    EXPECT_EQ(Callbacks().Calls, expected);
    EXPECT_TRUE(WindowLog().Of(hwnd, {WM_TIMER}).empty());  // the callback, not the window, gets them

    // A callback that kills its own timer runs once.
    Callbacks() = {};
    Callbacks().KillInside = true;
    AdvanceTime(100);
    EXPECT_EQ(Callbacks().Calls.size(), 3u);
    EXPECT_FALSE(KillTimer(nullptr, a));

    // A WM_TIMER made up by a program calls no function that no timer has.
    Callbacks() = {};
    SetTimer(hwnd, 4, 1000, nullptr);
    PostMessageW(hwnd, WM_TIMER, 4, reinterpret_cast<LPARAM>(&TimerCallback));
    PumpUntilIdle();
    EXPECT_TRUE(Callbacks().Calls.empty());
    DestroyWindow(hwnd);
}

}  // namespace
}  // namespace vlx::testing
