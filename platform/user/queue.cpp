// The message queue: sending, posting, retrieving, dispatching and waiting,
// and the work that other threads hand to a thread's loop.

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <map>

#include "platform/display/display.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/events.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "platform/user/ui_thread.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

// Nested sends deeper than this end with ERROR_STACK_OVERFLOW instead of
// running the thread out of stack; so does a send with less than
// kStackReserve of the thread's stack left.
constexpr int kMaxSendDepth = 2000;
constexpr uintptr_t kStackReserve = 256 * 1024;
// A queue holds at most this many posted messages; a runaway poster gets
// ERROR_NOT_ENOUGH_QUOTA instead of eating the memory.
constexpr size_t kMaxPosted = 10000;
// Marks a message posted from another thread: its pointer position is
// read when it is retrieved, on the queue's own thread.
constexpr LONG kPositionUnknown = INT32_MIN;

struct TQueueTable {
    std::mutex Lock;
    std::map<DWORD, std::shared_ptr<TThreadQueue>> Queues;
};

TQueueTable& Queues() {
    static auto* table = new TQueueTable;  // outlives static destructors and thread exits
    return *table;
}

std::atomic<DWORD> UiThread{0};
std::atomic<bool> UiQuitting{false};

std::shared_ptr<TThreadQueue> QueueOfThread(DWORD threadId) {
    auto& table = Queues();
    std::lock_guard lock(table.Lock);
    auto it = table.Queues.find(threadId);
    return it == table.Queues.end() ? nullptr : it->second;
}

// A thread's queue leaves the table when the thread ends; work still
// queued for it is dropped.
struct TQueueOwner {
    std::shared_ptr<TThreadQueue> Queue;
    ~TQueueOwner() {
        if (!Queue) return;
        {
            auto& table = Queues();
            std::lock_guard lock(table.Lock);
            table.Queues.erase(Queue->ThreadId);
        }
        std::deque<std::function<void()>> work;
        {
            std::lock_guard lock(Queue->Lock);
            Queue->Gone = true;
            work.swap(Queue->Work);
            Queue->Posted.clear();
            Queue->Input.clear();
        }
    }
};

thread_local TQueueOwner ThisQueue;

bool IsUiThread(const TThreadQueue& queue) { return queue.ThreadId == UiThread.load(std::memory_order_relaxed); }

// The lowest address of the calling thread's stack, 0 when unknown.
uintptr_t StackLimit() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
    void* base = nullptr;
    size_t size = 0;
    const bool known = pthread_attr_getstack(&attr, &base, &size) == 0;
    pthread_attr_destroy(&attr);
    return known ? reinterpret_cast<uintptr_t>(base) : 0;
}

bool StackNearlyFull() {
    thread_local const uintptr_t limit = StackLimit();
    const auto here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    return limit && here < limit + kStackReserve;
}

// A send now would go deeper than the limits allow.
bool SendRefused() { return ThisThreadQueue().SendDepth >= kMaxSendDepth || StackNearlyFull(); }

bool IsSelfOrDescendant(HWND hwnd, HWND ancestor) {
    if (hwnd == ancestor) return true;
    const TWindow* w = WindowOf(hwnd);
    for (w = w ? w->Parent : nullptr; w && w != &Desktop(); w = w->Parent)
        if (w->Handle == ancestor) return true;
    return false;
}

bool InRange(UINT msg, UINT lo, UINT hi) {
    if (lo == 0 && hi == 0) return true;
    if (lo <= hi) return msg >= lo && msg <= hi;
    return msg >= lo || msg <= hi;  // a reversed range leaves out what lies between
}

// The QS_* kind of a queued input message.
UINT InputKind(UINT msg) {
    if (msg == WM_MOUSEMOVE || msg == WM_NCMOUSEMOVE) return QS_MOUSEMOVE;
    if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) return QS_KEY;
    return QS_MOUSEBUTTON;
}

UINT PostedKind(UINT msg) { return QS_POSTMESSAGE | QS_ALLPOSTMESSAGE | (msg == WM_HOTKEY ? QS_HOTKEY : 0); }

// Takes the first message of a list that passes the filter.
bool TakeFrom(std::deque<MSG>& list, HWND hwnd, UINT lo, UINT hi, bool remove, MSG& out) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!PassesFilter(it->hwnd, it->message, hwnd, lo, hi)) continue;
        out = *it;
        if (remove) list.erase(it);
        return true;
    }
    return false;
}

// Runs the work that was queued when it started; work queued meanwhile
// waits for the next look, so that work that queues more cannot starve
// the messages.
void RunWork(TThreadQueue& queue) {
    size_t count;
    {
        std::lock_guard lock(queue.Lock);
        count = queue.Work.size();
    }
    for (; count > 0; --count) {
        std::function<void()> work;
        {
            std::lock_guard lock(queue.Lock);
            if (queue.Work.empty()) return;
            work = std::move(queue.Work.front());
            queue.Work.pop_front();
        }
        work();
    }
}

void WakeQueue(TThreadQueue& queue) {
    if (IsUiThread(queue)) {
        display::Display().Wake();
        return;
    }
    {
        std::lock_guard lock(queue.Lock);
        queue.Woken = true;
    }
    queue.WakeSignal.notify_all();
}

// Blocks the queue's (calling) thread until it is woken or the clock reaches
// `deadline`. The user-interface thread waits in the display driver, which
// also watches the desktop. Other threads wait for the clock's time in real
// time; the headless clock moves only by the user-interface thread, so
// their timers wait for it.
void WaitOnQueue(TThreadQueue& queue, uint64_t deadline) {
    if (IsUiThread(queue)) {
        display::Display().WaitForEvents(deadline);
        return;
    }
    std::unique_lock lock(queue.Lock);
    const auto woken = [&queue] { return queue.Woken; };
    if (deadline == UINT64_MAX) {
        queue.WakeSignal.wait(lock, woken);
    } else {
        const uint64_t now = Now();
        if (deadline > now) queue.WakeSignal.wait_for(lock, std::chrono::milliseconds(deadline - now), woken);
    }
    queue.Woken = false;
}

// Queues a posted message; false with ERROR_NOT_ENOUGH_QUOTA when the queue
// is full, or when its thread has ended.
bool PostTo(const std::shared_ptr<TThreadQueue>& queue, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const bool own = queue->ThreadId == GetCurrentThreadId();
    const POINT pt = own ? PointerPosition() : POINT{kPositionUnknown, kPositionUnknown};
    {
        std::lock_guard lock(queue->Lock);
        if (queue->Gone || queue->Posted.size() >= kMaxPosted) {
            SetLastError(queue->Gone ? ERROR_INVALID_THREAD_ID : ERROR_NOT_ENOUGH_QUOTA);
            return false;
        }
        queue->Posted.push_back(MSG{hwnd, msg, wParam, lParam, DWORD(Now()), pt});
        queue->ChangeBits |= PostedKind(msg);
    }
    // A thread that posts to itself is not waiting.
    if (!own) WakeQueue(*queue);
    return true;
}

// The kinds of messages the queue holds now (GetQueueStatus's high word).
UINT PresentKindsLocked(const TThreadQueue& queue) {
    UINT kinds = 0;
    for (const MSG& m : queue.Posted) kinds |= PostedKind(m.message);
    for (const MSG& m : queue.Input) kinds |= InputKind(m.message);
    if (queue.QuitPosted) kinds |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (!queue.Work.empty()) kinds |= QS_SENDMESSAGE;
    return kinds;
}

// Paint and timers are looked at on the thread itself.
UINT PaintAndTimerKinds(const TThreadQueue& queue, UINT wanted) {
    UINT kinds = 0;
    if ((wanted & QS_PAINT) && ThreadNeedsPaint(queue.ThreadId)) kinds |= QS_PAINT;
    if ((wanted & QS_TIMER) && NextTimerDue(queue.ThreadId) <= Now()) kinds |= QS_TIMER;
    return kinds;
}

// The top-level windows that a broadcast reaches. The window tree belongs
// to the user-interface thread: broadcasts come from there.
std::vector<HWND> BroadcastTargets() {
    std::vector<HWND> out;
    for (TWindow* w : TopLevelWindows())
        if (!w->Destroying) out.push_back(w->Handle);
    return out;
}

bool IsBroadcast(HWND hwnd) { return hwnd == HWND_BROADCAST; }

}  // namespace

TThreadQueue& ThisThreadQueue() {
    if (!ThisQueue.Queue) ThisQueue.Queue = CurrentThreadQueue();
    return *ThisQueue.Queue;
}

std::shared_ptr<TThreadQueue> CurrentThreadQueue() {
    if (ThisQueue.Queue) return ThisQueue.Queue;
    const DWORD id = GetCurrentThreadId();
    auto queue = std::make_shared<TThreadQueue>(id);
    {
        auto& table = Queues();
        std::lock_guard lock(table.Lock);
        table.Queues[id] = queue;
    }
    DWORD none = 0;
    UiThread.compare_exchange_strong(none, id);
    ThisQueue.Queue = queue;
    return queue;
}

bool PassesFilter(HWND msgHwnd, UINT msg, HWND filter, UINT filterMin, UINT filterMax) {
    if (filter == reinterpret_cast<HWND>(intptr_t(-1))) {
        if (msgHwnd) return false;
    } else if (filter && (!msgHwnd || !IsSelfOrDescendant(msgHwnd, filter))) {
        return false;
    }
    return InRange(msg, filterMin, filterMax);
}

LRESULT SendToWindow(TWindow& window, UINT msg, WPARAM wParam, LPARAM lParam) {
    TThreadQueue& queue = ThisThreadQueue();
    if (SendRefused()) {
        SetLastError(ERROR_STACK_OVERFLOW);
        return 0;
    }
    auto keep = RefOf(window.Handle);
    if (!keep || !window.Proc) return 0;
    ++queue.SendDepth;
    ++window.SendDepth;
    struct TLeave {
        TThreadQueue& Q;
        TWindow& W;
        ~TLeave() {
            --Q.SendDepth;
            --W.SendDepth;
        }
    } leave{queue, window};
    return window.Proc(window.Handle, msg, wParam, lParam);
}

void PostInput(TWindow& window, UINT msg, WPARAM wParam, LPARAM lParam, POINT screen, DWORD time) {
    auto queue = window.Queue;
    if (!queue) return;
    {
        std::lock_guard lock(queue->Lock);
        if (queue->Gone) return;
        const MSG m{window.Handle, msg, wParam, lParam, time, screen};
        // A move that follows a move not yet retrieved replaces it: a slow
        // loop sees where the pointer is now, not every step on the way.
        auto& input = queue->Input;
        const bool move = msg == WM_MOUSEMOVE || msg == WM_NCMOUSEMOVE;
        if (move && !input.empty() && input.back().message == msg && input.back().hwnd == m.hwnd &&
            input.back().wParam == wParam)
            input.back() = m;
        else
            input.push_back(m);
        queue->ChangeBits |= InputKind(msg);
    }
    if (queue->ThreadId != GetCurrentThreadId()) WakeQueue(*queue);
}

void WakeThread(DWORD threadId) {
    if (threadId == UiThread.load(std::memory_order_relaxed)) {
        display::Display().Wake();
        return;
    }
    if (auto queue = QueueOfThread(threadId)) WakeQueue(*queue);
}

void RemoveQueuedMessages(HWND hwnd) {
    TWindow* window = WindowOf(hwnd);
    auto queue = window && window->Queue ? window->Queue : CurrentThreadQueue();
    std::lock_guard lock(queue->Lock);
    auto gone = [hwnd](const MSG& m) { return m.hwnd == hwnd; };
    std::erase_if(queue->Posted, gone);
    std::erase_if(queue->Input, gone);
}

}  // namespace vlx::platform::user

// ---- the work queue

namespace vlx::platform {

DWORD UiThreadId() {
    DWORD none = 0;
    const DWORD self = GetCurrentThreadId();
    if (user::UiThread.compare_exchange_strong(none, self)) return self;
    return none;
}

bool PostToThread(DWORD threadId, std::function<void()> work) {
    auto queue = threadId == GetCurrentThreadId() ? user::CurrentThreadQueue() : user::QueueOfThread(threadId);
    if (!queue || !work) return false;
    {
        std::lock_guard lock(queue->Lock);
        if (queue->Gone) return false;
        queue->Work.push_back(std::move(work));
        queue->ChangeBits |= QS_SENDMESSAGE;
    }
    if (threadId != GetCurrentThreadId()) user::WakeQueue(*queue);
    return true;
}

bool PostToUiThread(std::function<void()> work) { return PostToThread(UiThreadId(), std::move(work)); }

bool UiLoopQuitting() { return user::UiQuitting.load(); }

}  // namespace vlx::platform

using namespace vlx::platform;
using namespace vlx::platform::user;

DWORD GetCurrentThreadId() {
    thread_local const DWORD id = DWORD(syscall(SYS_gettid));
    return id;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsBroadcast(hwnd)) {
        for (HWND target : BroadcastTargets()) SendMessageW(target, msg, wParam, lParam);
        return 0;
    }
    TWindow* window = OwnWindow(hwnd, ERROR_WINDOW_OF_OTHER_THREAD);
    if (!window) return 0;
    return SendToWindow(*window, msg, wParam, lParam);
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT, PDWORD_PTR result) {
    // Sends never cross threads here, so a send cannot hang and the timeout
    // has nothing to limit.
    if (result) *result = 0;
    if (IsBroadcast(hwnd)) {
        for (HWND target : BroadcastTargets())
            if (WindowOf(target) && WindowOf(target)->ThreadId == GetCurrentThreadId())
                SendMessageW(target, msg, wParam, lParam);
        return TRUE;
    }
    TWindow* window = OwnWindow(hwnd, ERROR_WINDOW_OF_OTHER_THREAD);
    if (!window) return 0;
    if (SendRefused()) {
        SetLastError(ERROR_STACK_OVERFLOW);
        return 0;
    }
    const LRESULT r = SendToWindow(*window, msg, wParam, lParam);
    if (result) *result = DWORD_PTR(r);
    return TRUE;
}

BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsBroadcast(hwnd)) {
        for (HWND target : BroadcastTargets()) SendNotifyMessageW(target, msg, wParam, lParam);
        return TRUE;
    }
    auto window = RefOf(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (window->ThreadId == GetCurrentThreadId()) {
        SendToWindow(*window, msg, wParam, lParam);
        return TRUE;
    }
    // Another thread's window gets the message from its own loop, ahead of
    // posted messages, without the sender waiting.
    return PostToThread(window->ThreadId, [hwnd, msg, wParam, lParam] { SendMessageW(hwnd, msg, wParam, lParam); });
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (IsBroadcast(hwnd)) {
        for (HWND target : BroadcastTargets()) PostMessageW(target, msg, wParam, lParam);
        return TRUE;
    }
    std::shared_ptr<TThreadQueue> queue;
    if (!hwnd) {
        queue = CurrentThreadQueue();
    } else {
        auto window = RefOf(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        queue = window->Queue;
    }
    if (!queue) return FALSE;
    return PostTo(queue, hwnd, msg, wParam, lParam) ? TRUE : FALSE;
}

BOOL PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto queue = threadId == GetCurrentThreadId() ? CurrentThreadQueue() : QueueOfThread(threadId);
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return PostTo(queue, nullptr, msg, wParam, lParam) ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
    TThreadQueue& queue = ThisThreadQueue();
    std::lock_guard lock(queue.Lock);
    queue.QuitPosted = true;
    queue.QuitCode = exitCode;
    queue.ChangeBits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (hwnd && hwnd != reinterpret_cast<HWND>(intptr_t(-1)) && !WindowOf(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    TThreadQueue& queue = ThisThreadQueue();
    const bool ui = IsUiThread(queue);
    if (ui) display::Display().DispatchEvents();
    // PM_QS_* choose the kinds to look at; none chosen means all.
    const UINT kinds = (removeFlags >> 16) ? (removeFlags >> 16) : QS_ALLINPUT;
    if (kinds & QS_SENDMESSAGE) RunWork(queue);
    // Raw input becomes messages only once the input before it was taken,
    // so that it finds the capture and focus those messages left.
    if (kinds & QS_INPUT) DeliverPendingInput();
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    MSG m;
    bool found = false;
    {
        std::lock_guard lock(queue.Lock);
        queue.ChangeBits = 0;
        if (kinds & (QS_POSTMESSAGE | QS_HOTKEY)) found = TakeFrom(queue.Posted, hwnd, filterMin, filterMax, remove, m);
        if (!found && (kinds & QS_INPUT)) found = TakeFrom(queue.Input, hwnd, filterMin, filterMax, remove, m);
        // WM_QUIT comes whatever the filter, so that loops with a filter end too.
        if (!found && queue.QuitPosted && (kinds & QS_POSTMESSAGE)) {
            m = MSG{nullptr, WM_QUIT, WPARAM(queue.QuitCode), 0, DWORD(Now()), PointerPosition()};
            if (remove) queue.QuitPosted = false;
            found = true;
        }
    }
    if (!found && (kinds & QS_PAINT) && InRange(WM_PAINT, filterMin, filterMax)) {
        if (TWindow* w = NextWindowToPaint(queue.ThreadId); w && PassesFilter(w->Handle, WM_PAINT, hwnd, 0, 0)) {
            m = MSG{w->Handle, WM_PAINT, 0, 0, DWORD(Now()), PointerPosition()};
            found = true;
        }
    }
    if (!found) {
        CaretTick(queue.ThreadId);
        if (kinds & QS_TIMER) found = TakeDueTimer(queue.ThreadId, hwnd, filterMin, filterMax, remove, m);
    }
    if (!found) {
        queue.PaintSeen = ThreadNeedsPaint(queue.ThreadId);
        queue.WaitTimerDue = (kinds & QS_TIMER) ? NextTimerDueFor(hwnd, filterMin, filterMax) : UINT64_MAX;
        if (ui) PresentDirtyImages();
        return FALSE;
    }
    if (m.pt.x == kPositionUnknown && m.pt.y == kPositionUnknown) m.pt = PointerPosition();
    if (remove && m.message == WM_QUIT && ui) UiQuitting = true;
    queue.LastTime = m.time;
    queue.LastPos = m.pt;
    if (msg) *msg = m;
    return TRUE;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (hwnd && hwnd != reinterpret_cast<HWND>(intptr_t(-1)) && !WindowOf(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    MSG m;
    while (!PeekMessageW(&m, hwnd, filterMin, filterMax, PM_REMOVE)) {
        // The window of the filter went away while waiting.
        if (hwnd && hwnd != reinterpret_cast<HWND>(intptr_t(-1)) && !WindowOf(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return -1;
        }
        WaitMessage();
    }
    if (msg) *msg = m;
    return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
    TThreadQueue& queue = ThisThreadQueue();
    {
        std::lock_guard lock(queue.Lock);
        if (queue.ChangeBits || !queue.Work.empty()) return TRUE;
    }
    // Paint that became owed since the last look (idle work invalidated).
    if (!queue.PaintSeen && ThreadNeedsPaint(queue.ThreadId)) return TRUE;
    const uint64_t deadline = std::min(queue.WaitTimerDue, CaretTick(queue.ThreadId));
    if (deadline <= Now()) return TRUE;
    WaitOnQueue(queue, deadline);
    return TRUE;
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask, DWORD flags) {
    if (count > MAXIMUM_WAIT_OBJECTS - 1 || (flags & ~(MWMO_WAITALL | MWMO_ALERTABLE | MWMO_INPUTAVAILABLE))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    const bool waitAll = (flags & MWMO_WAITALL) != 0;
    TObjectWait objects(count, handles, waitAll);
    if (objects.Error()) {
        SetLastError(objects.Error());
        return WAIT_FAILED;
    }
    auto queue = CurrentThreadQueue();
    const bool ui = IsUiThread(*queue);
    if (count) objects.OnSignal([queue] { WakeQueue(*queue); });
    const uint64_t start = Now();
    const uint64_t deadline = milliseconds == INFINITE ? UINT64_MAX : start + milliseconds;
    for (;;) {
        if (ui) display::Display().DispatchEvents();
        UINT kinds;
        {
            // Without MWMO_INPUTAVAILABLE only what arrived since the thread
            // last looked counts, as the loops written for it expect.
            std::lock_guard lock(queue->Lock);
            kinds = (flags & MWMO_INPUTAVAILABLE) ? PresentKindsLocked(*queue) : queue->ChangeBits;
            if (!queue->Work.empty()) kinds |= QS_SENDMESSAGE;
        }
        kinds |= PaintAndTimerKinds(*queue, wakeMask);
        const bool input = (kinds & wakeMask) != 0;
        if (!waitAll) {
            const DWORD r = objects.TryNow();
            if (r != WAIT_TIMEOUT) return r;
            if (input) return WAIT_OBJECT_0 + count;
        } else if (input) {
            // Waiting for all: every object and input too.
            if (count == 0) return WAIT_OBJECT_0;
            const DWORD r = objects.TryNow();
            if (r != WAIT_TIMEOUT) return r;
        }
        const uint64_t now = Now();
        if (now >= deadline) return WAIT_TIMEOUT;
        uint64_t until = deadline;
        if (wakeMask & QS_TIMER) {
            const uint64_t timer = NextTimerDue(queue->ThreadId);
            if (timer > now) until = std::min(until, timer);
        }
        WaitOnQueue(*queue, until);
    }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask) {
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wakeMask, waitAll ? MWMO_WAITALL : 0);
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        // Only the callback of a live timer is called: a killed timer never
        // fires, and a posted WM_TIMER cannot make the loop call any address.
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        if (IsLiveTimerProc(msg->hwnd, UINT_PTR(msg->wParam), proc))
            proc(msg->hwnd, WM_TIMER, UINT_PTR(msg->wParam), msg->time);
        return 0;
    }
    if (!msg->hwnd) return 0;
    TWindow* window = OwnWindow(msg->hwnd, ERROR_WINDOW_OF_OTHER_THREAD);
    if (!window) return 0;
    return SendToWindow(*window, msg->message, msg->wParam, msg->lParam);
}

LONG GetMessageTime() { return LONG(ThisThreadQueue().LastTime); }

DWORD GetMessagePos() {
    const POINT p = ThisThreadQueue().LastPos;
    return DWORD(MAKELPARAM(p.x, p.y));
}

DWORD GetQueueStatus(UINT flags) {
    TThreadQueue& queue = ThisThreadQueue();
    flags &= QS_ALLINPUT | QS_ALLPOSTMESSAGE;
    UINT present;
    UINT changed;
    {
        std::lock_guard lock(queue.Lock);
        present = PresentKindsLocked(queue);
        changed = queue.ChangeBits;
        queue.ChangeBits &= ~flags;
    }
    const UINT paintAndTimers = PaintAndTimerKinds(queue, flags);
    present |= paintAndTimers;
    changed = (changed | paintAndTimers) & present;
    return (changed & flags) | ((present & flags) << 16);
}

BOOL GetInputState() {
    TThreadQueue& queue = ThisThreadQueue();
    std::lock_guard lock(queue.Lock);
    return (PresentKindsLocked(queue) & (QS_MOUSEBUTTON | QS_KEY)) ? TRUE : FALSE;
}

// Sends never cross threads, so no message is ever handled on behalf of
// another thread waiting for the reply.
BOOL InSendMessage() { return FALSE; }
BOOL ReplyMessage(LRESULT) { return FALSE; }
