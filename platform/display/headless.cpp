// The headless display: a virtual clock, one monitor, and input that tests
// inject.

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/display/headless.h"
#include "platform/gdi/dc.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::display {

namespace {

class THeadlessDisplay final : public TDisplayDriver {
public:
    std::string_view Name() const override { return "headless"; }

    uint64_t Now() override {
        std::lock_guard lock(Lock_);
        return Clock_;
    }

    // Nothing on this display happens by itself: a wait with a deadline
    // moves the clock there; without one it waits for another thread's post.
    void WaitForEvents(uint64_t deadline) override {
        std::unique_lock lock(Lock_);
        if (Woken_) {
            Woken_ = false;
            return;
        }
        if (deadline != UINT64_MAX) {
            if (deadline > Clock_) Clock_ = deadline;
            return;
        }
        Wake_.wait(lock, [this] { return Woken_; });
        Woken_ = false;
    }

    void Wake() override {
        {
            std::lock_guard lock(Lock_);
            Woken_ = true;
        }
        Wake_.notify_all();
    }

    std::vector<TMonitor> Monitors() override {
        std::lock_guard lock(Lock_);
        if (Monitors_.empty()) {
            const SIZE screen = gdi::ScreenSize();
            TMonitor m;
            m.Area = RECT{0, 0, screen.cx, screen.cy};
            m.Work = m.Area;
            m.Primary = true;
            m.Dpi = gdi::ScreenDpi();
            m.Name = u"\\\\.\\DISPLAY1";
            return {m};
        }
        return Monitors_;
    }

    TInterfaceFont InterfaceFont() override { return TInterfaceFont{u"Segoe UI", 9}; }

    void Advance(uint64_t ms) {
        std::lock_guard lock(Lock_);
        Clock_ += ms;
    }
    void SetMonitors(std::vector<TMonitor> monitors) {
        std::lock_guard lock(Lock_);
        Monitors_ = std::move(monitors);
    }

private:
    std::mutex Lock_;
    std::condition_variable Wake_;
    bool Woken_ = false;
    uint64_t Clock_ = 1000;  // not 0, so that "never" and "at start" differ
    std::vector<TMonitor> Monitors_;
};

}  // namespace

std::unique_ptr<TDisplayDriver> MakeHeadlessDisplay() {
    // VLX_HEADLESS_SCREEN=WxH gives the screen another size, so that a run
    // can be compared with one on a desktop of that size.
    if (const char* size = std::getenv("VLX_HEADLESS_SCREEN")) {
        int width = 0, height = 0;
        if (std::sscanf(size, "%dx%d", &width, &height) == 2 && width >= 320 && height >= 200 && width <= 16384 &&
            height <= 16384)
            gdi::SetScreenSize(width, height);
    }
    return std::make_unique<THeadlessDisplay>();
}

}  // namespace vlx::platform::display

namespace vlx::platform::headless {

namespace {
display::THeadlessDisplay* Headless() { return dynamic_cast<display::THeadlessDisplay*>(&display::Display()); }
}  // namespace

uint64_t Now() { return display::Display().Now(); }

// The clock moves from one due time (timer or caret blink) to the next up to
// the end, and the loop runs at each, as a real loop waiting for them would.
void AdvanceTime(uint64_t milliseconds) {
    auto* h = Headless();
    if (!h) {
        PumpUntilIdle();
        return;
    }
    const DWORD thread = GetCurrentThreadId();
    const uint64_t end = h->Now() + milliseconds;
    for (;;) {
        PumpUntilIdle();
        const uint64_t now = h->Now();
        uint64_t next = std::min(user::NextTimerDue(thread), user::CaretTick(thread));
        if (next <= now) next = now + 1;  // something due that the pump left: step on
        if (next > end) break;
        h->Advance(next - now);
    }
    h->Advance(end - h->Now());
    PumpUntilIdle();
}

void SetMonitors(std::vector<display::TMonitor> monitors) {
    if (monitors.empty()) gdi::SetScreenSize(1920, 1080);
    if (auto* h = Headless()) h->SetMonitors(std::move(monitors));
    user::DesktopSettingsChanged(false);
}

int PumpUntilIdle(int limit) {
    int count = 0;
    MSG msg;
    while (count < limit && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(int(msg.wParam));
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        ++count;
    }
    return count;
}

}  // namespace vlx::platform::headless
