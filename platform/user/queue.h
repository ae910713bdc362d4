#pragma once
// A thread's message queue: posted messages, input, the quit request and
// work handed over from other threads. Other threads may post into it; the
// lock guards only what they touch.

#include <deque>
#include <functional>
#include <mutex>

#include "platform/user/user_defs.h"

namespace vlx::platform::user {

class TThreadQueue {
public:
    explicit TThreadQueue(DWORD threadId) : ThreadId(threadId) {}

    const DWORD ThreadId;

    std::mutex Lock;
    std::deque<MSG> Posted;  // PostMessageW, PostThreadMessageW
    std::deque<MSG> Input;   // mouse and keys, after posted messages
    std::deque<std::function<void()>> Work;
    bool QuitPosted = false;
    int QuitCode = 0;
    // What the thread last retrieved (GetMessageTime, GetMessagePos).
    DWORD LastTime = 0;
    POINT LastPos{};
    int SendDepth = 0;  // nested SendMessageW calls on this thread
};

}  // namespace vlx::platform::user
