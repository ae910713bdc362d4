// Events, and waits on any number of kernel objects.

#include "platform/kernel/events.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <string>

#include "platform/kernel/errors.h"

namespace vlx::platform {

// One wait in progress: the objects it waits on point at it.
struct TWaiter {
    std::condition_variable Signal;  // with WaitLock()
    // The condition Block sleeps on, so that a spurious wakeup of Signal does not end the sleep.
    bool Notified = false;           // under WaitLock()
    std::function<void()> Wake;      // set before subscribing, then read-only
};

namespace {

class TEvent final : public TWaitableObject {
public:
    TEvent(bool manualReset, bool signalled) : ManualReset(manualReset), Signalled(signalled) {}
    bool IsSignalled() const override { return Signalled; }
    void Acquire() override {
        // An auto-reset event satisfies one wait per SetEvent: the first waiter to try it under
        // the lock takes it, and the others find it unsignalled.
        if (!ManualReset) Signalled = false;
    }

    const bool ManualReset;
    bool Signalled;
};

// Named events of the process. The names hold weak references: an event
// lives while a handle or a wait holds it.
std::map<std::u16string, std::weak_ptr<TEvent>>& NamedEvents() {
    static auto* names = new std::map<std::u16string, std::weak_ptr<TEvent>>;  // outlives static destructors
    return *names;
}

std::shared_ptr<TEvent> EventOfHandle(HANDLE handle) {
    auto event = LookupKernelObjectOf<TEvent>(handle);
    if (!event) SetLastError(ERROR_INVALID_HANDLE);
    return event;
}

}  // namespace

std::mutex& WaitLock() {
    static auto* lock = new std::mutex;  // outlives static destructors
    return *lock;
}

void WakeWaiters(TWaitableObject& object, std::unique_lock<std::mutex>& held) {
    // Shared references keep the waiters alive while the lock is released, when a TObjectWait may
    // be destroyed and the list of the object may change.
    std::vector<std::shared_ptr<TWaiter>> hooks;
    for (const auto& waiter : object.Waiters) {
        waiter->Notified = true;
        waiter->Signal.notify_all();
        if (waiter->Wake) hooks.push_back(waiter);
    }
    if (hooks.empty()) return;
    held.unlock();
    for (const auto& waiter : hooks) waiter->Wake();
    // The caller gets its lock back as it passed it, but the object's state may have changed in
    // between.
    held.lock();
}

TObjectWait::TObjectWait(DWORD count, const HANDLE* handles, bool waitAll) : WaitAll_(waitAll) {
    // A count of 0 passes here, even with null handles, and gives a wait without objects;
    // WaitForMultipleObjects rejects it beforehand.
    if (count > MAXIMUM_WAIT_OBJECTS || (count && !handles)) {
        Error_ = ERROR_INVALID_PARAMETER;
        return;
    }
    Objects_.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto object = LookupKernelObjectOf<TWaitableObject>(handles[i]);
        if (!object) {
            Error_ = ERROR_INVALID_HANDLE;
            Objects_.clear();
            return;
        }
        // Waiting for all of a set that names one object twice could never
        // be satisfied by a single take.
        if (waitAll && std::find(Objects_.begin(), Objects_.end(), object) != Objects_.end()) {
            Error_ = ERROR_INVALID_PARAMETER;
            Objects_.clear();
            return;
        }
        Objects_.push_back(std::move(object));
    }
}

TObjectWait::~TObjectWait() {
    if (!Waiter_) return;
    std::lock_guard lock(WaitLock());
    for (const auto& object : Objects_) {
        auto& list = object->Waiters;
        // An object named twice in a wait for any holds the waiter twice; remove takes out both
        // entries.
        list.erase(std::remove(list.begin(), list.end(), Waiter_), list.end());
    }
}

void TObjectWait::OnSignal(std::function<void()> wake) {
    // Only the first subscription counts: a second call, or one after Block has subscribed, is
    // ignored. An object that is already signalled does not run the hook, so try the wait after
    // subscribing.
    if (Error_ || Waiter_) return;
    auto waiter = std::make_shared<TWaiter>();
    waiter->Wake = std::move(wake);
    std::lock_guard lock(WaitLock());
    Waiter_ = waiter;
    for (const auto& object : Objects_) object->Waiters.push_back(waiter);
}

DWORD TObjectWait::TryLocked() {
    if (Objects_.empty()) return WAIT_TIMEOUT;
    if (WaitAll_) {
        // Check all before taking any: a wait for all that fails must leave auto-reset events
        // signalled for other waits.
        for (const auto& object : Objects_)
            if (!object->IsSignalled()) return WAIT_TIMEOUT;
        for (const auto& object : Objects_) object->Acquire();
        return WAIT_OBJECT_0;
    }
    // The lowest index wins and only that object is taken. With the second and third of three
    // signalled, the result is WAIT_OBJECT_0 + 1 and the third stays signalled.
    for (size_t i = 0; i < Objects_.size(); ++i) {
        if (Objects_[i]->IsSignalled()) {
            Objects_[i]->Acquire();
            return WAIT_OBJECT_0 + DWORD(i);
        }
    }
    return WAIT_TIMEOUT;
}

DWORD TObjectWait::TryNow() {
    // Unlike Block, this leaves the last error alone; the reason is in Error().
    if (Error_) return WAIT_FAILED;
    std::lock_guard lock(WaitLock());
    return TryLocked();
}

DWORD TObjectWait::Block(DWORD milliseconds) {
    if (Error_) {
        SetLastError(Error_);
        return WAIT_FAILED;
    }
    std::unique_lock lock(WaitLock());
    DWORD result = TryLocked();
    // Without objects nothing could ever wake the wait, so it returns WAIT_TIMEOUT at once, even
    // for INFINITE.
    if (result != WAIT_TIMEOUT || milliseconds == 0 || Objects_.empty()) return result;
    // The lock has been held since the failed try, so no SetEvent can slip in between that try and
    // the subscription. A waiter made by OnSignal is used again.
    if (!Waiter_) {
        Waiter_ = std::make_shared<TWaiter>();
        for (const auto& object : Objects_) object->Waiters.push_back(Waiter_);
    }
    // One fixed deadline for all rounds: a wait of 100 ms that is woken in vain after 60 ms sleeps
    // at most 40 ms more.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        // Cleared under the lock that the sleep below releases, so a later signal cannot be lost.
        Waiter_->Notified = false;
        if (milliseconds == INFINITE) {
            Waiter_->Signal.wait(lock, [this] { return Waiter_->Notified; });
        } else if (!Waiter_->Signal.wait_until(lock, deadline, [this] { return Waiter_->Notified; })) {
            return TryLocked();
        }
        // Being notified is not being satisfied: another wait may have taken the event, or a wait
        // for all may still lack an object.
        result = TryLocked();
        if (result != WAIT_TIMEOUT) return result;
    }
}

}  // namespace vlx::platform

using namespace vlx::platform;

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name) {
    std::shared_ptr<TEvent> event;
    bool existed = false;
    if (name && *name) {
        // Held from lookup to insertion, so that two threads creating the same name get one event.
        std::lock_guard lock(WaitLock());
        auto& names = NamedEvents();
        // Names whose event has died are dropped here, on the next creation of a named event.
        std::erase_if(names, [](const auto& entry) { return entry.second.expired(); });
        auto& slot = names[std::u16string(name)];
        // Empty for a new name, since operator[] has just made the slot. An event found here keeps
        // its own reset mode and state; the arguments are ignored.
        event = slot.lock();
        existed = event != nullptr;
        if (!event) {
            event = std::make_shared<TEvent>(manualReset != FALSE, initialState != FALSE);
            slot = event;
        }
    } else {
        event = std::make_shared<TEvent>(manualReset != FALSE, initialState != FALSE);
    }
    HANDLE handle = RegisterKernelObject(event);
    if (!handle) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Success sets the last error too, because it is how the caller tells a new event from one
    // that existed.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL SetEvent(HANDLE handle) {
    auto event = EventOfHandle(handle);
    if (!event) return FALSE;
    std::unique_lock lock(WaitLock());
    event->Signalled = true;
    WakeWaiters(*event, lock);
    return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
    auto event = EventOfHandle(handle);
    if (!event) return FALSE;
    std::lock_guard lock(WaitLock());
    event->Signalled = false;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    TObjectWait wait(count, handles, waitAll != FALSE);
    return wait.Block(milliseconds);
}
