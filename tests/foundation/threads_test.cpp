// Worker threads on the headless display (this test thread is the
// user-interface thread), and the small value routines.

#include "foundation/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "foundation/geometry.h"
#include "foundation/memory.h"
#include "foundation/numeric.h"
#include "platform/kernel/events.h"
#include "platform/kernel/files.h"
#include "platform/kernel/global_memory.h"
#include "platform/user/ui_thread.h"
#include "platform/user/user_api.h"

namespace vlx::testing {
namespace {

// A worker whose Run is given by the test; it reports its destruction and
// the thread that ran it.
class TTestThread : public TThread {
public:
    explicit TTestThread(std::function<void(TTestThread&)> body, HANDLE freed = nullptr)
        : Body(std::move(body)), Freed(freed) {}
    ~TTestThread() override {
        FreedOn = GetCurrentThreadId();
        if (Freed) SetEvent(Freed);
    }

    std::function<void(TTestThread&)> Body;
    HANDLE Freed;
    std::atomic<bool> Started{false};
    std::atomic<bool> Returned{false};
    static inline std::atomic<DWORD> FreedOn{0};

protected:
    void Run() override {
        Started = true;
        Body(*this);
        Returned = true;
    }
};

// Runs the work handed to this thread until event is set.
void RunWorkUntil(HANDLE event) {
    while (MsgWaitForMultipleObjects(1, &event, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

class Threads : public ::testing::Test {
protected:
    void SetUp() override {
        Ui = platform::UiThreadId();
        ASSERT_EQ(Ui, GetCurrentThreadId());
        // The loop's quit is for good in a process; ctest runs each test alone.
        if (platform::UiLoopQuitting()) GTEST_SKIP() << "an earlier test of this process ended the loop";
    }
    DWORD Ui = 0;
};

TEST_F(Threads, SynchronizedWorkAndOnFinishedRunOnTheUiThreadWhileItWaits) {
    std::vector<DWORD> ranOn;
    bool finishedAfterRun = false;
    auto* t = new TTestThread([&](TTestThread& self) {
        for (int i = 0; i < 3; ++i) self.Synchronize([&] { ranOn.push_back(GetCurrentThreadId()); });
        // An exception of the synchronised method stays on the UI thread.
        self.Synchronize([] { throw std::runtime_error("dropped"); });
        self.Synchronize([&] { ranOn.push_back(GetCurrentThreadId()); });
    });
    t->FreeWhenDone = false;
    t->OnFinished = [&](TThread* sender) {
        EXPECT_EQ(sender, t);
        finishedAfterRun = sender->Done() && GetCurrentThreadId() == Ui;
    };
    t->Resume();
    t->WaitFor();
    EXPECT_TRUE(t->Returned);
    EXPECT_TRUE(finishedAfterRun);
    EXPECT_EQ(ranOn, std::vector<DWORD>(4, Ui));
    EXPECT_FALSE(t->StopRequested());
    // Another thread can wait for it too, without running anything.
    std::thread([t] { t->WaitFor(); }).join();
    FreeAndNil(t);
    EXPECT_EQ(t, nullptr);
}

TEST_F(Threads, FreeingARunningThreadStopsItWhileItsSynchronizedWorkStillRuns) {
    HANDLE running = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> synced{0};
    bool sawStop = false;
    auto* t = new TTestThread([&](TTestThread& self) {
        SetEvent(running);
        while (!self.StopRequested()) self.Synchronize([&] { ++synced; });
        sawStop = true;
        // The UI thread is inside the free now; work handed to it still runs.
        self.Synchronize([&] { ++synced; });
    });
    t->FreeWhenDone = false;
    t->Resume();
    ASSERT_EQ(WaitForSingleObject(running, INFINITE), WAIT_OBJECT_0);
    const int before = synced;
    delete t;
    EXPECT_TRUE(sawStop);
    EXPECT_GT(synced, before);
    CloseHandle(running);
}

TEST_F(Threads, TheStartGateHoldsUntilTheLastResumeAndFreeingAHeldThreadEndsIt) {
    struct TCase {
        int ExtraHolds;
        bool Resume;  // open the gate before freeing
    };
    for (const TCase c : {TCase{0, false}, TCase{2, false}, TCase{0, true}, TCase{2, true}}) {
        SCOPED_TRACE(c.ExtraHolds);
        std::atomic<bool> ran{false};
        auto* t = new TTestThread([&](TTestThread&) { ran = true; });
        t->FreeWhenDone = false;
        EXPECT_TRUE(t->Suspended());
        for (int i = 0; i < c.ExtraHolds; ++i) EXPECT_TRUE(t->Suspend());
        for (int i = 0; i < c.ExtraHolds; ++i) t->Resume();
        EXPECT_TRUE(t->Suspended());
        if (c.Resume) {
            t->Resume();
            EXPECT_FALSE(t->Suspended());
            t->WaitFor();
            EXPECT_TRUE(t->Done());
            EXPECT_FALSE(t->Suspend());  // a started thread is never held
            t->Resume();                 // nothing to take away
        }
        // Freeing joins the thread: a held one never ran Run.
        delete t;
        EXPECT_EQ(ran.load(), c.Resume);
    }
}

TEST_F(Threads, AThreadFreedWhenDoneFreesItselfOnItsOwnThreadAfterOnFinished) {
    HANDLE freed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> workerId{0};
    bool finishedOnUi = false;
    auto* t = new TTestThread([&](TTestThread&) { workerId = GetCurrentThreadId(); }, freed);
    EXPECT_TRUE(t->FreeWhenDone);
    t->OnFinished = [&](TThread*) { finishedOnUi = GetCurrentThreadId() == Ui; };
    t->Resume();
    RunWorkUntil(freed);
    EXPECT_TRUE(finishedOnUi);
    EXPECT_EQ(TTestThread::FreedOn.load(), workerId.load());
    CloseHandle(freed);
}

TEST_F(Threads, SynchronizeDoesNothingOnceTheLoopQuits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
            {
                // A call that waits when the quit comes is dropped.
                std::atomic<int> ran{0};
                HANDLE waiting = CreateEventW(nullptr, TRUE, FALSE, nullptr);
                auto* t = new TTestThread([&](TTestThread& self) {
                    SetEvent(waiting);
                    self.Synchronize([&] { ++ran; });
                    self.Synchronize([&] { ++ran; });
                });
                t->FreeWhenDone = false;
                t->Resume();
                WaitForSingleObject(waiting, INFINITE);
                PostQuitMessage(0);
                MSG msg;
                PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE);  // leaves the work queued
                // The thread gives up by itself: nothing here runs its work.
                WaitForSingleObject(t->Handle(), INFINITE);
                PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // runs the dropped call: nothing
                delete t;
                std::exit(ran == 0 && platform::UiLoopQuitting() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
}

TEST(ValueRoutines, PointsRectanglesAndPackedWords) {
    EXPECT_EQ(MakePoint(3, -4), (TPoint{3, -4}));
    EXPECT_EQ(MakePointY(7), (TPoint{0, 7}));
    EXPECT_EQ(MakeRect(1, 2, 3, 4), (TRect{1, 2, 3, 4}));
    EXPECT_EQ(MakeBounds(10, 20, 30, 40), (TRect{10, 20, 40, 60}));
    EXPECT_EQ(MakeBounds(INT32_MAX - 5, INT32_MIN + 5, 10, -10),
              (TRect{INT32_MAX - 5, INT32_MIN + 5, INT32_MAX, INT32_MIN}));
    EXPECT_EQ(MakeSizeRect(30, 40), (TRect{0, 0, 30, 40}));
    EXPECT_EQ(MakeLong(0x1234, 0xABCD), 0xABCD1234u);
}

TEST(ValueRoutines, FreeingIntoNil) {
    struct TCounted : TObject {
        explicit TCounted(int& n) : N(n) {}
        ~TCounted() override { ++N; }
        int& N;
    };
    int frees = 0;
    TCounted* object = new TCounted(frees);
    FreeAndNil(object);
    FreeAndNil(object);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(frees, 1);

    HGLOBAL block = GlobalAlloc(GHND, 16);
    HGLOBAL same = block;
    FreeGlobalAndNil(block);
    FreeGlobalAndNil(block);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(GlobalSize(same), 0u);  // really freed
}

}  // namespace
}  // namespace vlx::testing
