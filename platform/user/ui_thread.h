#pragma once
// Handing work to the user-interface thread. Windows belong to the thread
// that made them, so other threads never call into them; they queue a
// closure instead, which that thread's message loop runs before it
// retrieves any message (PeekMessageW, GetMessageW and the modal loops all
// run it). A waiting loop wakes for it as for a sent message
// (QS_SENDMESSAGE).

#include <functional>

#include "platform/types.h"

namespace vlx::platform {

// The thread whose message loop runs the program's windows: the first
// thread that gets a message queue (by making a window, posting to itself
// or retrieving messages) or that asks here.
DWORD UiThreadId();
// Runs `work` on the thread `threadId` from its message loop, after the
// work queued before it; safe from any thread. False when that thread has
// no message queue (or has ended).
bool PostToThread(DWORD threadId, std::function<void()> work);
bool PostToUiThread(std::function<void()> work);
// True once the user-interface thread's loop retrieved WM_QUIT: work
// queued after that may never run.
bool UiLoopQuitting();

}  // namespace vlx::platform
