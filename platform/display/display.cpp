// Choosing the display driver, and the clock the window layer runs on.

#include "platform/display/display.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/display/gtk_display.h"
#include "platform/display/headless.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::display {

namespace {
std::unique_ptr<TDisplayDriver>& Current() {
    static std::unique_ptr<TDisplayDriver> driver;
    return driver;
}

// The driver is chosen on first use, which may come from a worker thread
// (a wake-up posted to the interface thread) while that thread asks too:
// one chooses, the other waits for it.
std::mutex& Choosing() {
    static std::mutex m;
    return m;
}
std::atomic<TDisplayDriver*> gDriver{nullptr};

// VLX_DISPLAY=headless|gtk; without it, the desktop when one is reachable.
std::unique_ptr<TDisplayDriver> ChooseDriver() {
    const char* chosen = std::getenv("VLX_DISPLAY");
    const std::string_view name = chosen ? chosen : "";
    if (name == "headless") return MakeHeadlessDisplay();
    const bool reachable = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (name == "gtk" || (name.empty() && reachable)) {
        if (auto gtk = MakeGtkDisplay()) return gtk;
        if (name == "gtk") std::fprintf(stderr, "vellumix: the desktop cannot be opened; running without a screen\n");
    }
    return MakeHeadlessDisplay();
}
}  // namespace

TDisplayDriver& Display() {
    if (TDisplayDriver* driver = gDriver.load(std::memory_order_acquire)) return *driver;
    std::lock_guard lock(Choosing());
    auto& driver = Current();
    if (!driver) driver = ChooseDriver();
    gDriver.store(driver.get(), std::memory_order_release);
    return *driver;
}

std::unique_ptr<TDisplayDriver> SetDisplay(std::unique_ptr<TDisplayDriver> driver) {
    std::lock_guard lock(Choosing());
    auto previous = std::move(Current());
    Current() = std::move(driver);
    gDriver.store(Current().get(), std::memory_order_release);
    return previous;
}

}  // namespace vlx::platform::display

namespace vlx::platform::user {

uint64_t Now() { return display::Display().Now(); }

}  // namespace vlx::platform::user
