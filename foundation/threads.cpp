// Worker threads: the start gate, handing work to the user-interface thread,
// waiting without blocking that thread's work, and stopping on free.

#include "foundation/threads.h"

#include <chrono>

#include "foundation/assert.h"
#include "platform/kernel/events.h"
#include "platform/kernel/files.h"
#include "platform/kernel/kernel_objects.h"
#include "platform/user/ui_thread.h"
#include "platform/user/user_api.h"

namespace vlx {

// The waitable side of a system thread: signalled, for good, when the
// thread has ended.
class TThread::TEnd final : public platform::TWaitableObject {
public:
    bool IsSignalled() const override { return Ended; }
    void Acquire() override {}

    void Signal() {
        std::unique_lock lock(platform::WaitLock());
        Ended = true;
        platform::WakeWaiters(*this, lock);
    }

    bool Ended = false;  // under WaitLock()
};

namespace {

// One closure handed to the user-interface thread by Synchronize. The
// waiting thread may give up on it while it is still queued (the loop is
// quitting); it then never runs.
struct TSyncCall {
    enum class TState { Queued, Running, Finished, Dropped };

    std::function<void()> Method;
    std::mutex Lock;
    std::condition_variable Changed;
    TState State = TState::Queued;  // under Lock
};

// How often a thread waiting in Synchronize looks whether the loop is
// quitting, which nothing signals.
constexpr auto kQuitPoll = std::chrono::milliseconds(50);

void RunDiscardingExceptions(const std::function<void()>& method) {
    // The waiting thread must go on whatever the method does.
    try {
        method();
    } catch (...) {}
}

bool OnUiThread() { return GetCurrentThreadId() == platform::UiThreadId(); }

}  // namespace

TThread::TThread() : End_(std::make_shared<TEnd>()) {
    // Thread objects are made on the user-interface thread; this records it
    // when nothing did before, and gives it its message queue, so that work
    // handed to it before its loop first looks is kept for the loop.
    if (platform::UiThreadId() == GetCurrentThreadId()) GetQueueStatus(0);
    Handle_ = platform::RegisterKernelObject(End_);
    try {
        System_ = std::thread([this] { Main(); });
    } catch (...) {
        CloseHandle(Handle_);
        throw;
    }
    SystemId_ = System_.get_id();
}

TThread::~TThread() {
    // The system thread was joined or detached by operator delete; an
    // object that was not made with new cannot be freed before its thread.
    VLX_ASSERT(!System_.joinable());
    CloseHandle(Handle_);
}

void TThread::operator delete(TThread* thread, std::destroying_delete_t) {
    thread->StopAndJoin();
    thread->~TThread();
    ::operator delete(thread);
}

void TThread::StopAndJoin() {
    if (std::this_thread::get_id() == SystemId_) {
        // Freed by its own thread (FreeWhenDone): it cannot wait for itself.
        VLX_ASSERT(Done());
        System_.detach();
        return;
    }
    {
        std::lock_guard lock(Lock_);
        Freeing_ = true;
        if (!Done_) StopRequested_ = true;
        // A thread still held at its gate is let through to end at once.
        Holds_ = 0;
    }
    GateChanged_.notify_all();
    WaitFor();
    System_.join();
}

void TThread::Main() {
    bool run;
    {
        std::unique_lock lock(Lock_);
        GateChanged_.wait(lock, [this] { return Holds_ == 0; });
        Started_ = true;
        run = !StopRequested_;
    }
    // Kept here: a thread that frees itself still signals its end.
    const std::shared_ptr<TEnd> end = End_;
    if (run) {
        // An exception leaving the thread would end the program.
        RunDiscardingExceptions([this] { Run(); });
        bool freeSelf;
        {
            std::lock_guard lock(Lock_);
            freeSelf = FreeWhenDone && !Freeing_;
            Done_ = true;
        }
        if (OnFinished) Synchronize([this] { CallOnFinished(); });
        if (freeSelf) delete this;
    }
    end->Signal();
}

bool TThread::Suspended() const {
    std::lock_guard lock(Lock_);
    return Holds_ > 0;
}

bool TThread::Suspend() {
    std::lock_guard lock(Lock_);
    if (Started_ || Freeing_) return false;
    ++Holds_;
    return true;
}

void TThread::Resume() {
    {
        std::lock_guard lock(Lock_);
        if (Holds_ == 0 || --Holds_ > 0) return;
    }
    GateChanged_.notify_all();
}

void TThread::Synchronize(const std::function<void()>& method) {
    if (!method || platform::UiLoopQuitting()) return;
    if (OnUiThread()) {
        RunDiscardingExceptions(method);
        return;
    }
    auto call = std::make_shared<TSyncCall>();
    call->Method = method;
    const bool queued = platform::PostToUiThread([call] {
        {
            std::lock_guard lock(call->Lock);
            if (call->State == TSyncCall::TState::Dropped) return;
            call->State = TSyncCall::TState::Running;
        }
        RunDiscardingExceptions(call->Method);
        {
            std::lock_guard lock(call->Lock);
            call->State = TSyncCall::TState::Finished;
        }
        call->Changed.notify_all();
    });
    if (!queued) return;
    std::unique_lock lock(call->Lock);
    while (call->State != TSyncCall::TState::Finished) {
        if (call->State == TSyncCall::TState::Queued && platform::UiLoopQuitting()) {
            call->State = TSyncCall::TState::Dropped;
            return;
        }
        call->Changed.wait_for(lock, kQuitPoll);
    }
}

void TThread::WaitFor() {
    if (std::this_thread::get_id() == SystemId_) return;
    if (!OnUiThread()) {
        WaitForSingleObject(Handle_, INFINITE);
        return;
    }
    while (MsgWaitForMultipleObjects(1, &Handle_, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        // Peeking runs the work handed to this thread, a Synchronize of the
        // ending thread among it; messages stay queued.
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void TThread::CallOnFinished() {
    if (OnFinished) OnFinished(this);
}

}  // namespace vlx
