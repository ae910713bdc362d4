// Events and waits on kernel objects.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/kernel/errors.h"
#include "platform/kernel/events.h"
#include "platform/kernel/files.h"

namespace vlx::testing {
namespace {

// A wait that succeeds resets an auto-reset event, so the next one times out; a manual-reset event
// stays set until ResetEvent.
TEST(Events, ResetKindsDecideWhatAWaitTakes) {
    struct TCase {
        bool ManualReset;
        bool Initial;
        std::vector<DWORD> Waits;  // results of successive WaitForSingleObject(0)
    };
    const TCase cases[] = {
            {false, true, {WAIT_OBJECT_0, WAIT_TIMEOUT}},
            {true, true, {WAIT_OBJECT_0, WAIT_OBJECT_0}},
            {false, false, {WAIT_TIMEOUT}},
            {true, false, {WAIT_TIMEOUT}},
    };
    for (const TCase& c : cases) {
        HANDLE event = CreateEventW(nullptr, c.ManualReset, c.Initial, nullptr);
        ASSERT_NE(event, nullptr);
        for (DWORD expected : c.Waits) EXPECT_EQ(WaitForSingleObject(event, 0), expected) << c.ManualReset;
        // From here both kinds give the same results. The wait has already reset an auto-reset
        // event, while a manual one needs the ResetEvent below before it can time out.
        EXPECT_TRUE(SetEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ResetEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        EXPECT_TRUE(CloseHandle(event));
    }
}

TEST(Events, WaitForMultipleObjectsAnyAndAll) {
    const size_t before = platform::LiveKernelHandleCount();
    HANDLE e[3];
    // Manual-reset events stay signalled through a successful wait, so the same three can be
    // waited on again and again.
    for (HANDLE& h : e) h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The higher index is set first, to show that the order of the array decides and not the order
    // of the SetEvent calls.
    SetEvent(e[2]);
    SetEvent(e[1]);
    EXPECT_EQ(WaitForMultipleObjects(3, e, FALSE, 0), WAIT_OBJECT_0 + 1);  // the lowest signalled index
    EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), WAIT_TIMEOUT);
    SetEvent(e[0]);
    EXPECT_EQ(WaitForMultipleObjects(3, e, TRUE, 0), WAIT_OBJECT_0);

    // A wait for all takes nothing unless it takes everything.
    HANDLE a[2] = {CreateEventW(nullptr, FALSE, TRUE, nullptr), CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    EXPECT_EQ(WaitForMultipleObjects(2, a, TRUE, 0), WAIT_TIMEOUT);
    // The failed wait for both must have left this auto-reset event signalled, or this wait would
    // time out.
    EXPECT_EQ(WaitForSingleObject(a[0], 0), WAIT_OBJECT_0);

    for (HANDLE h : e) CloseHandle(h);
    for (HANDLE h : a) CloseHandle(h);
    EXPECT_EQ(platform::LiveKernelHandleCount(), before);
}

TEST(Events, BadWaitsFail) {
    HANDLE event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    // No handle is created after this close, so its value can't have been handed out again when
    // the waits below use it.
    CloseHandle(closed);
    // One more than the 64 objects a single wait accepts. All entries are the same valid event,
    // which a wait for any allows, so only the count is wrong.
    HANDLE many[65];
    std::fill(std::begin(many), std::end(many), event);
    HANDLE twice[2] = {event, event};
    // The first event is signalled, yet the wait has to fail: a bad handle anywhere in the array
    // counts before any result.
    HANDLE withClosed[2] = {event, closed};
    struct TCase {
        DWORD Count;
        const HANDLE* Handles;
        BOOL WaitAll;
        DWORD Error;
    };
    const TCase cases[] = {
            {0, many, FALSE, ERROR_INVALID_PARAMETER},    {65, many, FALSE, ERROR_INVALID_PARAMETER},
            {2, twice, TRUE, ERROR_INVALID_PARAMETER},    {2, withClosed, FALSE, ERROR_INVALID_HANDLE},
            {1, nullptr, FALSE, ERROR_INVALID_PARAMETER},
    };
    for (const TCase& c : cases) {
        // Cleared for each row, so that an error left by the row before can't pass for this one's.
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.Count, c.Handles, c.WaitAll, 0), WAIT_FAILED) << c.Count;
        EXPECT_EQ(GetLastError(), c.Error) << c.Count;
    }
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);  // twice is fine for any
    EXPECT_FALSE(SetEvent(closed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(event);
}

TEST(Events, AnAutoResetEventReleasesOneWaiterPerSet) {
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<int> released{0};
    auto waiter = [&] {
        // The ten-second limit makes a lost wake-up fail the count below instead of hanging the
        // test.
        if (WaitForSingleObject(event, 10000) == WAIT_OBJECT_0) ++released;
    };
    std::thread a(waiter), b(waiter);
    // It doesn't matter whether a thread is waiting yet: the event stays set until one wait takes
    // it.
    SetEvent(event);
    // One set releases exactly one of the two; the other is still waiting.
    while (released.load() == 0) std::this_thread::yield();
    // Gives a second waiter released by mistake the time to count itself before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(released.load(), 1);
    // Set only after the first release has been seen. Two sets with no wait between them would
    // merge into one and leave a thread waiting.
    SetEvent(event);
    a.join();
    b.join();
    EXPECT_EQ(released.load(), 2);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    // A wait with a timeout that nothing ends.
    EXPECT_EQ(WaitForSingleObject(event, 20), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Events, ANameOpensTheSameEvent) {
    HANDLE first = CreateEventW(nullptr, TRUE, FALSE, u"VlxTestEvent");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // The event already exists, so the call returns another handle to it and the auto-reset
    // argument has no effect.
    HANDLE second = CreateEventW(nullptr, FALSE, FALSE, u"VlxTestEvent");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_NE(first, second);
    SetEvent(second);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    CloseHandle(first);
    CloseHandle(second);
    // Once every handle is closed the name is free again.
    HANDLE third = CreateEventW(nullptr, TRUE, FALSE, u"VlxTestEvent");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Unsignalled, although the earlier event of this name was left set: this is a new object, not
    // the old one found again.
    EXPECT_EQ(WaitForSingleObject(third, 0), WAIT_TIMEOUT);
    CloseHandle(third);
}

}  // namespace
}  // namespace vlx::testing
