#pragma once
// A thread's message queue: posted messages, input, the quit request, work
// handed over from other threads, and the thread's timers. Other threads may
// post into it; the lock guards only what they touch (the message lists,
// the work list, the quit request, the change bits and the wake flag).
// Timers and the record of the last retrieval belong to the thread alone.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/user/user_defs.h"

namespace vlx::platform::user {

struct TTimer {
    HWND Hwnd = nullptr;  // nullptr: a thread timer
    UINT_PTR Id = 0;
    UINT Period = 0;  // milliseconds, at least USER_TIMER_MINIMUM
    TIMERPROC Proc = nullptr;
    uint64_t Due = 0;  // clock time of the next WM_TIMER
};

class TThreadQueue {
public:
    explicit TThreadQueue(DWORD threadId) : ThreadId(threadId) {}

    const DWORD ThreadId;

    // ---- under Lock
    std::mutex Lock;
    std::deque<MSG> Posted;  // PostMessageW, PostThreadMessageW
    std::deque<MSG> Input;   // mouse and keys, after posted messages
    std::deque<std::function<void()>> Work;
    bool QuitPosted = false;
    int QuitCode = 0;
    // QS_* kinds that arrived since the thread last looked (PeekMessageW,
    // GetQueueStatus): WaitMessage and MsgWaitForMultipleObjects wake for them.
    UINT ChangeBits = 0;
    // Threads other than the user-interface thread wait here (the
    // user-interface thread waits in the display driver).
    std::condition_variable WakeSignal;
    bool Woken = false;
    bool Gone = false;  // the thread has ended: nothing more is queued

    // ---- the thread's own
    // What the thread last retrieved (GetMessageTime, GetMessagePos).
    DWORD LastTime = 0;
    POINT LastPos{};
    int SendDepth = 0;  // nested SendMessageW calls on this thread
    // What the last PeekMessageW that found nothing left behind: whether a
    // window still needed painting, and when the next timer that its filter
    // admits is due, so that WaitMessage waits only for what is new.
    bool PaintSeen = false;
    uint64_t WaitTimerDue = UINT64_MAX;

    std::vector<TTimer> Timers;      // in the order they were set
    UINT_PTR NextThreadTimerId = 1;  // ids of timers without a window
};

}  // namespace vlx::platform::user
