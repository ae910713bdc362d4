#pragma once
// Events and waiting on kernel objects. An event is signalled or not; a
// manual-reset event stays signalled until ResetEvent, an auto-reset event
// releases one wait and turns unsignalled again. Events close with
// CloseHandle (files.h); a wait keeps its objects alive, so closing a handle
// while another thread waits on it is safe. Names are shared within the
// process: a second CreateEventW of a name opens the same event and sets
// ERROR_ALREADY_EXISTS.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/kernel/kernel_objects.h"
#include "platform/types.h"

inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_ABANDONED = 0x00000080;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// WAIT_OBJECT_0 + the index of the first signalled object (waitAll: when all
// are signalled at once, WAIT_OBJECT_0), WAIT_TIMEOUT, or WAIT_FAILED with
// ERROR_INVALID_HANDLE for a handle that names no waitable object and
// ERROR_INVALID_PARAMETER for a count of 0 or above MAXIMUM_WAIT_OBJECTS or
// an object named twice in a wait for all.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

namespace vlx::platform {

struct TWaiter;

// A kernel object that waits can be satisfied by. Its state is read and
// changed only under WaitLock(); a change that may satisfy waits calls
// WakeWaiters.
class TWaitableObject : public TKernelObject {
public:
    virtual bool IsSignalled() const = 0;
    // A satisfied wait takes the object (an auto-reset event turns unsignalled).
    virtual void Acquire() = 0;

    std::vector<std::shared_ptr<TWaiter>> Waiters;  // under WaitLock()
};

// The one lock of every waitable object's state.
std::mutex& WaitLock();
// Wakes every wait on `object`; call it with WaitLock() held after the
// object became signalled. Hooks of the waits (TObjectWait::OnSignal) run after
// the lock is released, so they may take other locks.
void WakeWaiters(TWaitableObject& object, std::unique_lock<std::mutex>& held);

// A wait on a set of objects, for WaitForMultipleObjects and for waits that
// also watch something else (MsgWaitForMultipleObjects watches the message
// queue): look up the handles, try them, and be told when one is signalled.
class TObjectWait {
public:
    TObjectWait(DWORD count, const HANDLE* handles, bool waitAll);
    ~TObjectWait();
    TObjectWait(const TObjectWait&) = delete;
    TObjectWait& operator=(const TObjectWait&) = delete;

    // 0, or the error that makes the wait fail (ERROR_INVALID_HANDLE,
    // ERROR_INVALID_PARAMETER).
    DWORD Error() const { return Error_; }
    // From now on `wake` runs (on the signalling thread, without locks held)
    // whenever one of the objects is signalled.
    void OnSignal(std::function<void()> wake);
    // WAIT_OBJECT_0 + index when the wait is satisfied now (taking the
    // objects), else WAIT_TIMEOUT.
    DWORD TryNow();
    // Blocks until the wait is satisfied or `milliseconds` of real time
    // passed (INFINITE: no limit).
    DWORD Block(DWORD milliseconds);

private:
    DWORD TryLocked();

    std::vector<std::shared_ptr<TWaitableObject>> Objects_;
    bool WaitAll_ = false;
    DWORD Error_ = 0;
    std::shared_ptr<TWaiter> Waiter_;
};

}  // namespace vlx::platform
