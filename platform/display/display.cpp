// Choosing the display driver, and the clock the window layer runs on.

#include "platform/display/display.h"

#include "platform/display/headless.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::display {

namespace {
std::unique_ptr<TDisplayDriver>& Current() {
    static std::unique_ptr<TDisplayDriver> driver;
    return driver;
}
}  // namespace

TDisplayDriver& Display() {
    auto& driver = Current();
    if (!driver) driver = MakeHeadlessDisplay();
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
