// Choosing the display driver, and the clock the window layer runs on.

#include "platform/display/display.h"

#include <cstdio>
#include <cstdlib>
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
    auto& driver = Current();
    if (!driver) driver = ChooseDriver();
    return *driver;
}

std::unique_ptr<TDisplayDriver> SetDisplay(std::unique_ptr<TDisplayDriver> driver) {
    auto previous = std::move(Current());
    Current() = std::move(driver);
    return previous;
}

}  // namespace vlx::platform::display

namespace vlx::platform::user {

uint64_t Now() { return display::Display().Now(); }

}  // namespace vlx::platform::user
