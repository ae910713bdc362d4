// Timers of windows and of threads. A timer is due at a clock time; the
// queue makes WM_TIMER from the earliest due timer only when nothing else
// waits, and the next period counts from that moment, so a timer that is
// late fires once and never piles up.

#include <algorithm>

#include "platform/kernel/errors.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

std::vector<TTimer>::iterator FindTimer(std::vector<TTimer>& timers, HWND hwnd, UINT_PTR id) {
    return std::find_if(timers.begin(), timers.end(),
                        [hwnd, id](const TTimer& t) { return t.Hwnd == hwnd && t.Id == id; });
}

}  // namespace

bool TakeDueTimer(DWORD threadId, HWND filter, UINT filterMin, UINT filterMax, bool remove, MSG& msg) {
    if (threadId != GetCurrentThreadId()) return false;
    auto& timers = ThisThreadQueue().Timers;
    const uint64_t now = Now();
    TTimer* due = nullptr;
    for (TTimer& t : timers) {
        if (t.Due > now || (due && t.Due >= due->Due)) continue;
        if (!PassesFilter(t.Hwnd, WM_TIMER, filter, filterMin, filterMax)) continue;
        due = &t;
    }
    if (!due) return false;
    msg = MSG{due->Hwnd, WM_TIMER, WPARAM(due->Id), reinterpret_cast<LPARAM>(due->Proc), DWORD(now), PointerPosition()};
    if (remove) due->Due = now + due->Period;
    return true;
}

uint64_t NextTimerDue(DWORD threadId) {
    if (threadId != GetCurrentThreadId()) return UINT64_MAX;
    uint64_t next = UINT64_MAX;
    for (const TTimer& t : ThisThreadQueue().Timers) next = std::min(next, t.Due);
    return next;
}

uint64_t NextTimerDueFor(HWND filter, UINT filterMin, UINT filterMax) {
    uint64_t next = UINT64_MAX;
    for (const TTimer& t : ThisThreadQueue().Timers)
        if (t.Due < next && PassesFilter(t.Hwnd, WM_TIMER, filter, filterMin, filterMax)) next = t.Due;
    return next;
}

bool IsLiveTimerProc(HWND hwnd, UINT_PTR id, TIMERPROC proc) {
    auto& timers = ThisThreadQueue().Timers;
    const auto it = FindTimer(timers, hwnd, id);
    return it != timers.end() && it->Proc == proc;
}

void ForgetTimers(HWND hwnd) {
    if (!hwnd) return;
    std::erase_if(ThisThreadQueue().Timers, [hwnd](const TTimer& t) { return t.Hwnd == hwnd; });
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (hwnd && !OwnWindow(hwnd, ERROR_WINDOW_OF_OTHER_THREAD)) return 0;
    TThreadQueue& queue = ThisThreadQueue();
    auto& timers = queue.Timers;
    const UINT period = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    auto it = FindTimer(timers, hwnd, id);
    if (!hwnd && (id == 0 || it == timers.end())) {
        // A thread timer gets an id of its own unless it replaces one.
        do {
            id = queue.NextThreadTimerId++;
            if (id == 0) id = queue.NextThreadTimerId++;
        } while (FindTimer(timers, nullptr, id) != timers.end());
        it = timers.end();
    }
    const uint64_t due = Now() + period;
    if (it == timers.end()) {
        timers.push_back(TTimer{hwnd, id, period, proc, due});
    } else {
        it->Period = period;
        it->Proc = proc;
        it->Due = due;
    }
    // A loop about to wait must wake for this timer.
    queue.WaitTimerDue = std::min(queue.WaitTimerDue, due);
    return hwnd && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    if (hwnd && !OwnWindow(hwnd, ERROR_WINDOW_OF_OTHER_THREAD)) return FALSE;
    auto& timers = ThisThreadQueue().Timers;
    const auto it = FindTimer(timers, hwnd, id);
    if (it == timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    timers.erase(it);
    return TRUE;
}
