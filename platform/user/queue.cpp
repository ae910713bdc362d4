// The message queue: sending, posting, retrieving and dispatching.

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/display/display.h"
#include "platform/kernel/errors.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

// Nested sends deeper than this end with ERROR_STACK_OVERFLOW instead of
// running the thread out of stack.
constexpr int kMaxSendDepth = 2000;

struct TQueueTable {
    std::mutex Lock;
    std::map<DWORD, std::shared_ptr<TThreadQueue>> Queues;
};

TQueueTable& Queues() {
    static TQueueTable table;
    return table;
}

[[maybe_unused]] std::shared_ptr<TThreadQueue> QueueOfThread(DWORD threadId) {
    auto& table = Queues();
    std::lock_guard lock(table.Lock);
    auto it = table.Queues.find(threadId);
    return it == table.Queues.end() ? nullptr : it->second;
}

bool InFilter(const MSG& m, HWND hwnd, UINT lo, UINT hi) {
    if (hwnd && m.hwnd != hwnd) return false;
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

// Takes the first message of a list that passes the filter.
bool TakeFrom(std::deque<MSG>& list, HWND hwnd, UINT lo, UINT hi, bool remove, MSG& out) {
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!InFilter(*it, hwnd, lo, hi)) continue;
        out = *it;
        if (remove) list.erase(it);
        return true;
    }
    return false;
}

void RunWork(TThreadQueue& queue) {
    for (;;) {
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

}  // namespace

std::shared_ptr<TThreadQueue> CurrentThreadQueue() {
    const DWORD id = GetCurrentThreadId();
    auto& table = Queues();
    std::lock_guard lock(table.Lock);
    auto& queue = table.Queues[id];
    if (!queue) queue = std::make_shared<TThreadQueue>(id);
    return queue;
}

LRESULT SendToWindow(TWindow& window, UINT msg, WPARAM wParam, LPARAM lParam) {
    TThreadQueue& queue = *CurrentThreadQueue();
    if (queue.SendDepth >= kMaxSendDepth) {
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
        queue->Input.push_back(MSG{window.Handle, msg, wParam, lParam, time, screen});
    }
    WakeThread(queue->ThreadId);
}

void WakeThread(DWORD) { display::Display().Wake(); }

void RemoveQueuedMessages(HWND hwnd) {
    auto queue = CurrentThreadQueue();
    std::lock_guard lock(queue->Lock);
    auto gone = [hwnd](const MSG& m) { return m.hwnd == hwnd; };
    queue->Posted.erase(std::remove_if(queue->Posted.begin(), queue->Posted.end(), gone), queue->Posted.end());
    queue->Input.erase(std::remove_if(queue->Input.begin(), queue->Input.end(), gone), queue->Input.end());
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

DWORD GetCurrentThreadId() {
    thread_local const DWORD id = DWORD(syscall(SYS_gettid));
    return id;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TWindow* window = WindowOf(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (window->ThreadId != GetCurrentThreadId()) {
        SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
        return 0;
    }
    return SendToWindow(*window, msg, wParam, lParam);
}

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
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
    {
        std::lock_guard lock(queue->Lock);
        queue->Posted.push_back(MSG{hwnd, msg, wParam, lParam, DWORD(Now()), PointerPosition()});
    }
    WakeThread(queue->ThreadId);
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    auto queue = CurrentThreadQueue();
    std::lock_guard lock(queue->Lock);
    queue->QuitPosted = true;
    queue->QuitCode = exitCode;
}

BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    TThreadQueue& queue = *CurrentThreadQueue();
    display::Display().DispatchEvents();
    RunWork(queue);
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    MSG m;
    bool found = false;
    {
        std::lock_guard lock(queue.Lock);
        found = TakeFrom(queue.Posted, hwnd, filterMin, filterMax, remove, m) ||
                TakeFrom(queue.Input, hwnd, filterMin, filterMax, remove, m);
        if (!found && queue.QuitPosted && (filterMin == 0 && filterMax == 0)) {
            m = MSG{nullptr, WM_QUIT, WPARAM(queue.QuitCode), 0, DWORD(Now()), PointerPosition()};
            if (remove) queue.QuitPosted = false;
            found = true;
        }
    }
    if (!found && (filterMin == 0 || filterMin <= WM_PAINT) && (filterMax == 0 || filterMax >= WM_PAINT)) {
        if (TWindow* w = NextWindowToPaint(queue.ThreadId); w && (!hwnd || w->Handle == hwnd)) {
            m = MSG{w->Handle, WM_PAINT, 0, 0, DWORD(Now()), PointerPosition()};
            found = true;
        }
    }
    if (!found) {
        CaretTick(queue.ThreadId);
        found = TakeDueTimer(queue.ThreadId, hwnd, filterMin, filterMax, remove, m);
    }
    if (!found) {
        PresentDirtyImages();
        return FALSE;
    }
    queue.LastTime = m.time;
    queue.LastPos = m.pt;
    if (msg) *msg = m;
    return TRUE;
}

BOOL GetMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    MSG m;
    while (!PeekMessageW(&m, hwnd, filterMin, filterMax, PM_REMOVE)) WaitMessage();
    if (msg) *msg = m;
    return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
    TThreadQueue& queue = *CurrentThreadQueue();
    {
        std::lock_guard lock(queue.Lock);
        if (!queue.Posted.empty() || !queue.Input.empty() || !queue.Work.empty() || queue.QuitPosted) return TRUE;
    }
    if (ThreadNeedsPaint(queue.ThreadId)) return TRUE;
    const uint64_t deadline = std::min(NextTimerDue(queue.ThreadId), CaretTick(queue.ThreadId));
    if (deadline <= Now()) return TRUE;
    display::Display().WaitForEvents(deadline);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, UINT_PTR(msg->wParam), msg->time);
        return 0;
    }
    TWindow* window = WindowOf(msg->hwnd);
    if (!window) return 0;
    return SendToWindow(*window, msg->message, msg->wParam, msg->lParam);
}

LONG GetMessageTime() { return LONG(CurrentThreadQueue()->LastTime); }

DWORD GetMessagePos() {
    const POINT p = CurrentThreadQueue()->LastPos;
    return DWORD(MAKELPARAM(p.x, p.y));
}

LRESULT SendMessageTimeoutW(HWND, UINT, WPARAM, LPARAM, UINT, UINT, PDWORD_PTR) { return {}; }
BOOL SendNotifyMessageW(HWND, UINT, WPARAM, LPARAM) { return {}; }
BOOL PostThreadMessageW(DWORD, UINT, WPARAM, LPARAM) { return {}; }
DWORD MsgWaitForMultipleObjects(DWORD, const HANDLE*, BOOL, DWORD, DWORD) { return {}; }
DWORD MsgWaitForMultipleObjectsEx(DWORD, const HANDLE*, DWORD, DWORD, DWORD) { return {}; }
DWORD GetQueueStatus(UINT) { return {}; }
BOOL GetInputState() { return {}; }
BOOL InSendMessage() { return {}; }
BOOL ReplyMessage(LRESULT) { return {}; }
