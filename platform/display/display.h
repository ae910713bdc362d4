#pragma once
// The screen behind the window layer. A driver gives the clock that timers
// and the caret run on, waits for events, shows top-level windows' images
// and reports the monitors. "headless" keeps everything in memory (tests,
// printing without a screen); "gtk" shows each top-level window in a GTK
// window. VLX_DISPLAY=headless|gtk chooses; the default is gtk when a
// display is reachable and the driver is built, else headless.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user/user_defs.h"

namespace vlx::platform::display {

struct TMonitor {
    RECT Area{};  // screen coordinates
    RECT Work{};  // the area without the desktop's panels
    bool Primary = false;
    int Dpi = 96;
    std::u16string Name;  // "\\.\DISPLAY1" style device name
};

// The desktop's interface font and scale, for the non-client metrics.
struct TInterfaceFont {
    std::u16string Face;
    int PointSize = 9;
};

class TDisplayDriver {
public:
    virtual ~TDisplayDriver() = default;
    virtual std::string_view Name() const = 0;

    // Milliseconds on the driver's clock (timers, caret blinking, message times).
    virtual uint64_t Now() = 0;
    // Blocks the calling (user-interface) thread until Wake is called, the
    // desktop has events, or the clock reaches `deadline` (UINT64_MAX: no
    // deadline). The headless driver's clock jumps to the deadline instead
    // of sleeping, so tests never wait for time to pass.
    virtual void WaitForEvents(uint64_t deadline) = 0;
    // Ends a WaitForEvents; safe from any thread.
    virtual void Wake() = 0;
    // Turns the desktop's pending events into input (InjectMouse and the rest).
    virtual void DispatchEvents() {}

    virtual std::vector<TMonitor> Monitors() = 0;
    virtual TInterfaceFont InterfaceFont() = 0;

    // Top-level windows: made, destroyed, shown, hidden, placed, retitled.
    virtual void WindowCreated(HWND) {}
    virtual void WindowDestroyed(HWND) {}
    virtual void WindowChanged(HWND) {}
    // The rectangle `dirty` (window coordinates) of a top-level window's image changed.
    virtual void Present(HWND, const RECT& /*dirty*/) {}
    // The pointer shape over the program's windows.
    virtual void SetCursorShape(HCURSOR) {}
    // The program moved the pointer (SetCursorPos).
    virtual void WarpPointer(POINT) {}
    // The program ended the composition itself (ImmNotifyIME): the input
    // method forgets its composition string.
    virtual void CompositionCancelled() {}
};

// The driver in use, chosen on first use.
TDisplayDriver& Display();
// Replaces the driver (the GTK start-up, tests); returns the previous one.
std::unique_ptr<TDisplayDriver> SetDisplay(std::unique_ptr<TDisplayDriver> driver);

}  // namespace vlx::platform::display
