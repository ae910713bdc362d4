// The message queue: order of retrieval, re-entrant sends and their limit,
// filters, waking from other threads, the work queue, hot keys.

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <thread>

#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/user/ui_thread.h"
#include "platform/user/window_manager.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

using platform::headless::PumpUntilIdle;

// The tests fill the calling thread's queue by posting, sending, invalidating or simulating input,
// then drain it with PumpUntilIdle or PeekMessageW and compare what came out and in which order.
// The cross-thread tests have a second thread act while the first blocks in a wait or in
// GetMessageW, and join it before reading shared results. There is no fixture here: the tests
// share WindowLog(), and those that set handlers clear them before they end. New windows have
// paints and activation of their own pending, so tests that count or list messages pump or clear
// first.
constexpr UINT kA = WM_USER + 1;
constexpr UINT kB = WM_USER + 2;
constexpr UINT kC = WM_USER + 3;

// On the headless display a wait that nothing ends moves the clock to its end.
void MoveClock(DWORD milliseconds) { MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, 0); }

TEST(UserQueue, PostedMessagesComeInOrderBeforePaintAndTimers) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 100, 100});
    PumpUntilIdle();
    WindowLog().Clear();
    SetTimer(hwnd, 7, 10, nullptr);
    PostMessageW(hwnd, kA, 0, 0);
    InvalidateRect(hwnd, nullptr, FALSE);
    PostMessageW(hwnd, kB, 0, 0);
    // A second invalidation between the posts must neither add a paint nor move it ahead of a
    // later post.
    InvalidateRect(hwnd, nullptr, FALSE);
    PostMessageW(hwnd, kC, 0, 0);
    // MoveClock passes a wake mask of 0, so the waiting posts and the pending paint do not cut the
    // wait short.
    MoveClock(35);  // three periods late: the timer still fires once
    PumpUntilIdle();
    // The order follows the kind of message, not the time it arose: the posts as posted, then one
    // paint for both invalidations, then the timer that was set first.
    EXPECT_EQ(WindowLog().Numbers(hwnd, {kA, kB, kC, WM_PAINT, WM_TIMER}),
              (std::vector<UINT>{kA, kB, kC, WM_PAINT, WM_TIMER}));
    DestroyWindow(hwnd);
}

TEST(UserQueue, SendFromAHandlerReentersAndReturnsItsResult) {
    HWND outer = MakeTopLevel(RECT{0, 0, 100, 100});
    HWND other = MakeTopLevel(RECT{0, 0, 100, 100});
    auto& log = WindowLog();
    log.Handlers[{outer, kA}] = [&](HWND hwnd, WPARAM, LPARAM) {
        // Both sends run to their end inside this handler before it goes on. Their answers 4 and 2
        // combine to 4 * 10 + 2 = 42.
        const LRESULT fromOther = SendMessageW(other, kB, 0, 0);
        const LRESULT fromSelf = SendMessageW(hwnd, kC, 0, 0);
        return fromOther * 10 + fromSelf;
    };
    log.Handlers[{other, kB}] = [](HWND, WPARAM, LPARAM) { return LRESULT(4); };
    log.Handlers[{outer, kC}] = [](HWND, WPARAM, LPARAM) { return LRESULT(2); };
    log.Clear();
    EXPECT_EQ(SendMessageW(outer, kA, 0, 0), 42);
    // Messages are logged on entry, so kA stands before the two it sends although it finishes
    // last.
    EXPECT_EQ(log.Numbers(nullptr, {kA, kB, kC}), (std::vector<UINT>{kA, kB, kC}));
    // A posted message dispatched by a nested loop inside a handler.
    log.Handlers[{outer, kB}] = [](HWND, WPARAM, LPARAM) {
        // The nested loop takes kC for the other window while kB is still being handled. It cannot
        // meet kB again, since that message has already left the queue.
        PumpUntilIdle();
        return LRESULT(0);
    };
    PostMessageW(outer, kB, 0, 0);
    PostMessageW(other, kC, 0, 0);
    log.Clear();
    PumpUntilIdle();
    EXPECT_EQ(log.Numbers(nullptr, {kB, kC}), (std::vector<UINT>{kB, kC}));
    // Done by hand, because the first handler refers to local variables of this test.
    log.Handlers.clear();
    DestroyWindow(outer);
    DestroyWindow(other);
}

// A window whose kA handler sends kA to itself without end; answers how
// deep it got and the error that stopped it.
struct TRecursion {
    int Deepest = 0;
    // The first error seen while the sends unwind, so it comes from the innermost call, the one
    // that was refused.
    DWORD Error = 0;
    // Answer to an ordinary send made after the recursion has unwound; 5 shows that the limit does
    // not stay in force.
    LRESULT AfterwardsResult = 0;
};

TRecursion RecurseWithoutEnd() {
    TRecursion r;
    HWND hwnd = MakeTopLevel(RECT{0, 0, 10, 10}, WS_POPUP);
    WindowLog().Handlers[{hwnd, kA}] = [&r](HWND self, WPARAM depth, LPARAM) {
        r.Deepest = std::max(r.Deepest, int(depth));
        // Cleared before each send so that an old error cannot be mistaken for the one that stops
        // the recursion.
        SetLastError(0);
        const LRESULT result = SendMessageW(self, kA, depth + 1, 0);
        // The innermost call returns first and stores its error; the outer ones find it set and
        // leave it alone.
        if (!r.Error) r.Error = GetLastError();
        return result;
    };
    WindowLog().Handlers[{hwnd, kB}] = [](HWND, WPARAM, LPARAM) { return LRESULT(5); };
    SendMessageW(hwnd, kA, 1, 0);
    r.AfterwardsResult = SendMessageW(hwnd, kB, 0, 0);
    // The kA handler holds a reference to the local r, so it has to go before this function
    // returns.
    WindowLog().Handlers.clear();
    WindowLog().Clear();
    DestroyWindow(hwnd);
    return r;
}

TEST(UserQueue, EndlessSendRecursionStopsWithStackOverflowError) {
    // Asked for on this thread first, before the second thread below makes a window.
    platform::UiThreadId();
    // The depth limit on an ordinary stack.
    const TRecursion main = RecurseWithoutEnd();
    EXPECT_GE(main.Deepest, 1000);
    EXPECT_EQ(main.Error, ERROR_STACK_OVERFLOW);
    EXPECT_EQ(main.AfterwardsResult, 5);

    // The stack limit on a small stack, long before the depth limit.
    TRecursion small;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // The stack size is the reason for using pthreads here: std::thread has no way to set it.
    pthread_attr_setstacksize(&attr, 768 * 1024);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        *static_cast<TRecursion*>(arg) = RecurseWithoutEnd();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, &small), 0);
    // The join also makes it valid to read small, which the thread fills through the pointer
    // passed to it.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_GT(small.Deepest, 10);
    // Stopping at a smaller depth than on the ordinary stack shows that the remaining stack ended
    // the recursion, not the depth limit.
    EXPECT_LT(small.Deepest, main.Deepest);
    EXPECT_EQ(small.Error, ERROR_STACK_OVERFLOW);
    EXPECT_EQ(small.AfterwardsResult, 5);
}

TEST(UserQueue, PeekMessageFiltersByWindowAndRange) {
    HWND top = MakeTopLevel(RECT{0, 0, 100, 100});
    HWND child = MakeChild(top, RECT{0, 0, 50, 50});
    HWND other = MakeTopLevel(RECT{0, 0, 100, 100});
    PumpUntilIdle();  // the new windows' first paints and activation
    // As a filter, -1 selects messages posted to the thread itself, whose window is null.
    const HWND threadOnly = reinterpret_cast<HWND>(intptr_t(-1));
    struct TCase {
        HWND Filter;
        UINT Min, Max;
        // Window and message of each retrieval; what the filter holds back is not listed.
        std::vector<std::pair<HWND, UINT>> Expected;  // retrieved in this order
    };
    const TCase cases[] = {
            {nullptr, 0, 0, {{top, kA}, {child, kB}, {other, kC}, {nullptr, kA}}},
            {top, 0, 0, {{top, kA}, {child, kB}}},  // a window and its children
            {child, 0, 0, {{child, kB}}},
            {threadOnly, 0, 0, {{nullptr, kA}}},
            {nullptr, kB, kC, {{child, kB}, {other, kC}}},
            {nullptr, kC, kA, {{top, kA}, {other, kC}, {nullptr, kA}}},  // reversed: all but what lies between
    };
    for (const TCase& c : cases) {
        PostMessageW(top, kA, 0, 0);
        PostMessageW(child, kB, 0, 0);
        PostMessageW(other, kC, 0, 0);
        // This message has no window, so a window filter skips it while a null filter lets it
        // through.
        PostThreadMessageW(GetCurrentThreadId(), kA, 0, 0);
        std::vector<std::pair<HWND, UINT>> got;
        MSG msg;
        while (PeekMessageW(&msg, c.Filter, c.Min, c.Max, PM_REMOVE)) got.emplace_back(msg.hwnd, msg.message);
        EXPECT_EQ(got, c.Expected) << "case " << (&c - cases);
        // Takes out what the filter left behind, so that the next case starts with an empty queue.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    }
    // WM_QUIT comes through any filter, once.
    PostQuitMessage(3);
    MSG msg;
    // The filter asks for kB of the child, yet WM_QUIT gets through it.
    ASSERT_TRUE(PeekMessageW(&msg, child, kB, kB, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    // Taking WM_QUIT with PM_REMOVE used it up. Left pending, it would end the message loops of
    // later tests.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(top);
    DestroyWindow(other);
}

TEST(UserQueue, MessagesOfDestroyedWindowsAreDropped) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 100, 100});
    HWND survivor = MakeTopLevel(RECT{0, 0, 100, 100});
    // A window that destroys itself while handling a posted message.
    WindowLog().Handlers[{hwnd, kA}] = [](HWND self, WPARAM, LPARAM) {
        DestroyWindow(self);
        return LRESULT(0);
    };
    PostMessageW(hwnd, kA, 0, 0);
    // Still queued when the handler of kA destroys the window, so it must vanish, while the
    // survivor's kC behind it still arrives.
    PostMessageW(hwnd, kB, 0, 0);
    PostMessageW(survivor, kC, 0, 0);
    WindowLog().Clear();
    PumpUntilIdle();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(WindowLog().Numbers(nullptr, {kA, kB, kC}), (std::vector<UINT>{kA, kC}));
    EXPECT_FALSE(PostMessageW(hwnd, kA, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // Stands for a message taken from the queue before its window died. Dispatching it must fail
    // with an error and reach no handler.
    MSG stale{hwnd, kA, 0, 0, 0, {}};
    EXPECT_EQ(DispatchMessageW(&stale), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    WindowLog().Handlers.clear();
    DestroyWindow(survivor);
}

TEST(UserQueue, InputComesAfterPostsAndMovesMerge) {
    using platform::user::PostInput;
    using platform::user::WindowOf;
    HWND hwnd = MakeTopLevel(RECT{0, 0, 100, 100});
    HWND other = MakeTopLevel(RECT{0, 0, 100, 100});
    PumpUntilIdle();
    auto& w = *WindowOf(hwnd);
    auto& o = *WindowOf(other);
    // A move replaces an earlier one still waiting at the end of the input for the same window.
    // Positions 1, 2 and 3 become 3, even across the post of kA, which does not wait among the
    // input. The button press keeps 4 apart from 3, the move for the other window keeps 6 apart
    // from 4, and 6 and 7 become 7.
    PostInput(w, WM_MOUSEMOVE, 0, MAKELPARAM(1, 1), POINT{1, 1}, 0);
    PostInput(w, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2), POINT{2, 2}, 0);
    PostMessageW(hwnd, kA, 0, 0);
    PostInput(w, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3), POINT{3, 3}, 0);
    PostInput(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3), POINT{3, 3}, 0);
    PostInput(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(4, 4), POINT{4, 4}, 0);
    PostInput(o, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 5), POINT{5, 5}, 0);
    PostInput(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(6, 6), POINT{6, 6}, 0);
    PostInput(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(7, 7), POINT{7, 7}, 0);
    std::vector<std::tuple<HWND, UINT, int>> got;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        got.emplace_back(msg.hwnd, msg.message, msg.message == kA ? 0 : msg.pt.x);
    const std::vector<std::tuple<HWND, UINT, int>> expected = {
            {hwnd, kA, 0},           {hwnd, WM_MOUSEMOVE, 3},  {hwnd, WM_LBUTTONDOWN, 3},
            {hwnd, WM_MOUSEMOVE, 4}, {other, WM_MOUSEMOVE, 5}, {hwnd, WM_MOUSEMOVE, 7},
    };
    EXPECT_EQ(got, expected);
    DestroyWindow(hwnd);
    DestroyWindow(other);
}

TEST(UserQueue, APostingQueueHasABound) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 100, 100});
    PumpUntilIdle();  // the new window's first paint and activation
    int posted = 0;
    while (posted < 20000 && PostMessageW(hwnd, kA, 0, 0)) ++posted;
    // The loop above would go on to 20000, so the queue's limit is what stopped it at 10000.
    EXPECT_EQ(posted, 10000);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    // Each accepted message is still there and is dispatched once; the refused one left no trace.
    EXPECT_EQ(PumpUntilIdle(), 10000);
    // Draining the queue makes room again, so reaching the limit has no lasting effect.
    EXPECT_TRUE(PostMessageW(hwnd, kA, 0, 0));
    PumpUntilIdle();
    DestroyWindow(hwnd);
}

TEST(UserQueue, BroadcastsReachTopLevelWindowsOnly) {
    HWND a = MakeTopLevel(RECT{0, 0, 100, 100});
    HWND b = MakeTopLevel(RECT{0, 0, 100, 100}, WS_POPUP);  // hidden ones too
    HWND child = MakeChild(a, RECT{0, 0, 10, 10});
    WindowLog().Clear();
    EXPECT_TRUE(PostMessageW(HWND_BROADCAST, kA, 0, 0));
    // The sent kB arrives during this call, ahead of the posted kA, which waits for the pump. The
    // checks below therefore count messages and do not compare their order.
    SendMessageW(HWND_BROADCAST, kB, 0, 0);
    EXPECT_TRUE(SendNotifyMessageW(HWND_BROADCAST, kC, 0, 0));
    PumpUntilIdle();
    for (HWND hwnd : {a, b}) EXPECT_EQ(WindowLog().Numbers(hwnd, {kA, kB, kC}).size(), 3u);
    EXPECT_TRUE(WindowLog().Numbers(child, {kA, kB, kC}).empty());
    // A start value that differs from the handler's 17 shows that the result was really written.
    DWORD_PTR result = 99;
    WindowLog().Handlers[{a, kA}] = [](HWND, WPARAM, LPARAM) { return LRESULT(17); };
    EXPECT_TRUE(SendMessageTimeoutW(a, kA, 0, 0, SMTO_NORMAL, 100, &result));
    EXPECT_EQ(result, 17u);
    WindowLog().Handlers.clear();
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(UserQueue, QueueStatusTellsWhatArrivedAndWhatWaits) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 100, 100});
    PumpUntilIdle();
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
    PostMessageW(hwnd, kA, 0, 0);
    // The high word tells what waits in the queue, the low word what has arrived since the last
    // query. The query itself resets the low word, so the same call on the next line finds it
    // zero.
    EXPECT_EQ(GetQueueStatus(QS_POSTMESSAGE), (QS_POSTMESSAGE << 16) | QS_POSTMESSAGE);
    EXPECT_EQ(GetQueueStatus(QS_POSTMESSAGE), QS_POSTMESSAGE << 16);  // no longer new
    // A message that was looked at is not new: a wait without
    // MWMO_INPUTAVAILABLE does not end for it, one with it does.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_ALLINPUT, 0), WAIT_TIMEOUT);
    // With no handles given, the message result is WAIT_OBJECT_0 plus a count of 0.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_OBJECT_0);
    PumpUntilIdle();
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
    InvalidateRect(hwnd, nullptr, FALSE);
    EXPECT_EQ(HIWORD(GetQueueStatus(QS_PAINT)), QS_PAINT);
    // GetInputState tells of mouse and keyboard input, so a pending paint does not count.
    EXPECT_FALSE(GetInputState());
    PumpUntilIdle();
    DestroyWindow(hwnd);
}

// What another thread does while this one waits in MsgWaitForMultipleObjects.
TEST(UserQueue, MsgWaitWakesForEventsPostsAndWorkFromOtherThreads) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 100, 100});
    PumpUntilIdle();
    // An auto-reset event: the wait it ends also resets it, so it cannot end the waits of the
    // later cases.
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const DWORD self = GetCurrentThreadId();
    struct TCase {
        // Kinds of message that may end the wait, besides the event.
        DWORD Mask;
        std::function<void()> Act;  // on the other thread
        DWORD Expected;
    };
    std::atomic<int> ran{0};
    // One handle is waited for, so WAIT_OBJECT_0 means the event and WAIT_OBJECT_0 + 1 a message.
    // Work handed over with PostToThread and notifications from another thread both count as
    // QS_SENDMESSAGE.
    const TCase cases[] = {
            {QS_ALLINPUT, [&] { SetEvent(event); }, WAIT_OBJECT_0},
            {QS_POSTMESSAGE, [&] { PostMessageW(hwnd, kA, 0, 0); }, WAIT_OBJECT_0 + 1},
            {QS_POSTMESSAGE, [&] { PostThreadMessageW(self, kB, 0, 0); }, WAIT_OBJECT_0 + 1},
            {QS_SENDMESSAGE, [&] { platform::PostToThread(self, [&] { ++ran; }); }, WAIT_OBJECT_0 + 1},
            // A send from another thread is refused; a notification is run by this thread's loop.
            {QS_SENDMESSAGE,
             [&] {
                 EXPECT_EQ(SendMessageW(hwnd, kB, 0, 0), 0);
                 EXPECT_EQ(GetLastError(), ERROR_WINDOW_OF_OTHER_THREAD);
                 EXPECT_TRUE(SendNotifyMessageW(hwnd, kC, 0, 0));
             },
             WAIT_OBJECT_0 + 1},
    };
    WindowLog().Clear();
    for (const TCase& c : cases) {
        std::thread other([&c] {
            // Gives the other side time to block, so that the act has to wake it and is not simply
            // found waiting.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            c.Act();
        });
        EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, c.Mask), c.Expected);
        other.join();
        // Runs the work and takes the messages of this case, so that the next wait begins with
        // nothing pending.
        PumpUntilIdle();
    }
    EXPECT_EQ(ran.load(), 1);
    // kB is missing because its cross-thread send was refused, and the kB posted to the thread has
    // no window. kC reached the handler through the loop.
    EXPECT_EQ(WindowLog().Numbers(hwnd, {kA, kB, kC}), (std::vector<UINT>{kA, kC}));
    CloseHandle(event);
    DestroyWindow(hwnd);
}

TEST(UserQueue, APostFromAnotherThreadWakesGetMessage) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 100, 100});
    PumpUntilIdle();
    std::thread poster([hwnd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        PostMessageW(hwnd, kA, 7, 0);
    });
    MSG msg;
    // Compared with TRUE itself, since GetMessageW answers -1 on failure, which would also pass as
    // true.
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), TRUE);
    poster.join();
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.message, kA);
    EXPECT_EQ(msg.wParam, 7u);
    DestroyWindow(hwnd);
}

TEST(UserQueue, WorkFromAnotherThreadRunsOnTheUiThreadAndWakesGetMessage) {
    const DWORD ui = platform::UiThreadId();
    EXPECT_EQ(ui, GetCurrentThreadId());
    std::vector<int> order;
    DWORD ranOn = 0;
    std::thread worker([&] {
        // The answer names the user-interface thread whichever thread asks.
        EXPECT_EQ(platform::UiThreadId(), ui);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        platform::PostToUiThread([&] { order.push_back(1); });
        platform::PostToUiThread([&] {
            order.push_back(2);
            ranOn = GetCurrentThreadId();
            // A quit message goes to the thread that calls this, so it ends the right loop only
            // because the work runs on the user-interface thread.
            PostQuitMessage(9);
        });
    });
    MSG msg;
    // Work is not a message: GetMessageW runs both pieces inside its wait and returns only when
    // the second has posted WM_QUIT.
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), FALSE);  // waits for the work, which ends the loop
    worker.join();
    EXPECT_EQ(msg.wParam, 9u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(ranOn, ui);
    EXPECT_TRUE(platform::UiLoopQuitting());
    // An id without a thread is refused, and the work is not kept.
    EXPECT_FALSE(platform::PostToThread(0x7FFFFFF0, [] {}));
}

TEST(UserQueue, AWorkerThreadHasALoopOfItsOwn) {
    platform::UiThreadId();  // this thread is the user-interface thread
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD workerId = 0;
    DWORD workRanOn = 0;
    std::vector<WPARAM> received;
    std::thread worker([&] {
        workerId = GetCurrentThreadId();
        MSG msg;
        // Posting to a thread without a queue fails, so the queue has to exist before the event
        // tells the other side to start.
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // makes the queue
        SetEvent(ready);
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) received.push_back(msg.wParam);
    });
    // The time limit keeps the test from hanging if the worker does not get this far.
    ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
    for (WPARAM i = 1; i <= 3; ++i) {
        // The pause lets the worker go back to waiting, so that each post has to wake it again.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_TRUE(PostThreadMessageW(workerId, kA, i, 0));
    }
    EXPECT_TRUE(platform::PostToThread(workerId, [&] { workRanOn = GetCurrentThreadId(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // WM_QUIT makes GetMessageW answer 0 and ends the worker's loop. It is posted last, after the
    // three messages and the work have had time to arrive.
    EXPECT_TRUE(PostThreadMessageW(workerId, WM_QUIT, 0, 0));
    // received and workRanOn are plain variables written by the worker, so they are read only
    // after the join.
    worker.join();
    EXPECT_EQ(received, (std::vector<WPARAM>{1, 2, 3}));
    EXPECT_EQ(workRanOn, workerId);
    CloseHandle(ready);
}

TEST(UserQueue, AnEndedThreadTakesNoMoreWork) {
    DWORD id = 0;
    std::thread t([&id] {
        id = GetCurrentThreadId();
        PostThreadMessageW(id, kA, 0, 0);  // makes its queue
    });
    t.join();
    // The thread's queue went away with it, so its id is refused for work and for messages, though
    // both were possible while it ran.
    EXPECT_FALSE(platform::PostToThread(id, [] {}));
    EXPECT_FALSE(PostThreadMessageW(id, kA, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST(UserQueue, RegisteredHotKeyArrivesAsWmHotKey) {
    HWND hwnd = MakeTopLevel(RECT{0, 0, 100, 100});
    HWND other = MakeTopLevel(RECT{0, 0, 100, 100});
    using platform::user::TakeHotKey;
    ASSERT_TRUE(RegisterHotKey(hwnd, 50, 0, VK_ESCAPE));
    // MOD_NOREPEAT is not part of the combination, so this counts as the plain Escape key that the
    // first window already holds.
    EXPECT_FALSE(RegisterHotKey(other, 51, MOD_NOREPEAT, VK_ESCAPE));  // the combination is taken
    EXPECT_EQ(GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);
    EXPECT_TRUE(RegisterHotKey(other, 51, MOD_CONTROL, VK_ESCAPE));
    WindowLog().Clear();
    // TakeHotKey simulates the key press and answers whether a registration matched. The modifiers
    // must match exactly, so Shift with Escape finds none.
    EXPECT_TRUE(TakeHotKey(VK_ESCAPE, 0));
    EXPECT_TRUE(TakeHotKey(VK_ESCAPE, MOD_CONTROL));
    EXPECT_FALSE(TakeHotKey(VK_ESCAPE, MOD_SHIFT));
    PumpUntilIdle();
    const auto seen = WindowLog().Of(nullptr, {WM_HOTKEY});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].Hwnd, hwnd);
    EXPECT_EQ(seen[0].WParam, 50u);
    // The low word holds the modifiers and the high word the key.
    EXPECT_EQ(seen[0].LParam, MAKELPARAM(0, VK_ESCAPE));
    EXPECT_EQ(seen[1].Hwnd, other);
    EXPECT_EQ(seen[1].LParam, MAKELPARAM(MOD_CONTROL, VK_ESCAPE));

    EXPECT_TRUE(UnregisterHotKey(hwnd, 50));
    // The same id a second time fails because the first call removed the registration.
    EXPECT_FALSE(UnregisterHotKey(hwnd, 50));
    EXPECT_EQ(GetLastError(), ERROR_HOTKEY_NOT_REGISTERED);
    EXPECT_FALSE(TakeHotKey(VK_ESCAPE, 0));
    // A destroyed window's hot keys go with it.
    DestroyWindow(other);
    EXPECT_FALSE(TakeHotKey(VK_ESCAPE, MOD_CONTROL));
    // The combination belonged to the destroyed window and is free again, so another window can
    // register it.
    EXPECT_TRUE(RegisterHotKey(hwnd, 52, MOD_CONTROL, VK_ESCAPE));
    DestroyWindow(hwnd);
}

}  // namespace
}  // namespace vlx::testing
