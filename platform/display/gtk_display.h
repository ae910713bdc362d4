#pragma once
// The GTK display: each top-level window of the program is a GTK window
// showing the window's image; the desktop's input, focus, placement,
// clipboard and dropped files come back as the window layer's input.

#include <memory>

#include "platform/display/display.h"

namespace vlx::platform::display {

// The GTK driver, or nullptr when GTK cannot open the display.
std::unique_ptr<TDisplayDriver> MakeGtkDisplay();

}  // namespace vlx::platform::display
