#pragma once
// Worker threads. A TThread runs its Run on a system thread of its own and
// hands results to the user-interface thread with Synchronize, which queues
// a closure for that thread's message loop (never an address in a message)
// and waits until it has run; or through state that a timer there polls.
//
// A thread object is made held at its start gate: Run begins only once
// Resume opens the gate, so the object is complete (the worker class's
// constructor finished, FreeWhenDone and the inputs set) before its thread
// looks at it. A running thread is never suspended at an arbitrary point;
// Run polls StopRequested to stop early.
//
// Freeing the object (delete, FreeAndNil) asks the thread to stop, waits
// for it and joins it before any destructor runs, so Run never sees a
// half-destroyed object; a thread still held at its gate ends without
// running Run. A thread left to free itself (FreeWhenDone) does so on its
// own thread after Run and OnFinished, and detaches instead of joining.
//
// Thread objects are made and freed on the user-interface thread (or, a
// thread freed when done, on its own thread at its end).

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "foundation/object.h"
#include "platform/types.h"

namespace vlx {

class TThread : public TObject {
public:
    TThread();
    ~TThread() override;
    // Stops the thread and joins it (detaches it when called on the thread
    // itself), then destroys and frees the object.
    void operator delete(TThread* thread, std::destroying_delete_t);

    // Called on the user-interface thread after Run has returned (through
    // Synchronize, so not once that thread's loop is quitting).
    std::function<void(TThread* sender)> OnFinished;
    // The object frees itself when its thread ends. A creator that keeps the
    // object clears this before Resume.
    bool FreeWhenDone = true;

    // Set when the object is freed while its thread runs; Run polls it.
    bool StopRequested() const { return StopRequested_.load(); }
    // Set when Run has returned.
    bool Done() const { return Done_.load(); }
    // Held at the start gate.
    bool Suspended() const;
    // A waitable handle, signalled once the system thread has ended; it
    // closes with the object.
    HANDLE Handle() const { return Handle_; }

    // Holds a thread that has not started yet once more (each hold needs a
    // Resume); true then. A thread that has started is not stopped: false.
    bool Suspend();
    // Takes one hold away; the last one opens the start gate.
    void Resume();
    // Runs method on the user-interface thread and returns once it has run;
    // an exception it raises is discarded there. Does nothing once that
    // thread's loop got its quit message; a call still waiting then is
    // dropped unless it already runs. Called on the user-interface thread,
    // it runs method at once.
    void Synchronize(const std::function<void()>& method);
    // Returns when the system thread has ended. On the user-interface
    // thread it keeps running the work handed to that thread meanwhile, so a
    // Synchronize of the ending thread completes. On the thread itself it
    // returns at once.
    void WaitFor();
    void CallOnFinished();

protected:
    // The work of the thread; runs once, after the start gate opened.
    virtual void Run() = 0;

private:
    class TEnd;
    void Main();
    void StopAndJoin();

    mutable std::mutex Lock_;
    std::condition_variable GateChanged_;
    int32_t Holds_ = 1;     // under Lock_
    bool Started_ = false;  // under Lock_: past the gate
    bool Freeing_ = false;  // under Lock_: another thread frees the object
    std::atomic<bool> StopRequested_{false};
    std::atomic<bool> Done_{false};
    std::shared_ptr<TEnd> End_;
    HANDLE Handle_ = nullptr;
    std::thread System_;
    std::thread::id SystemId_;
};

}  // namespace vlx
