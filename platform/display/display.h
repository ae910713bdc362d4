#pragma once
// The screen behind the window layer. A driver gives the clock that timers
// and the caret run on, waits for events, shows top-level windows' images
// and reports the monitors. "headless" keeps everything in memory (tests,
// printing without a screen); "gtk" shows each top-level window in a GTK
// window. VLX_DISPLAY=headless|gtk chooses; the default is gtk when a
// display is reachable and the driver is built, else headless.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

// The desktop's clipboard as the window layer exchanges it with other
// programs: data under MIME types. The layer maps its formats to types
// (platform/user/clipboard_desktop.cpp); the driver only carries bytes.
class TDesktopClipboard {
public:
    virtual ~TDesktopClipboard() = default;
    // The bytes of one offered type, or nothing when the program no longer has it.
    using TRender = std::function<std::optional<std::string>(const std::string& mime)>;
    // The program took the clipboard and offers these types (none: it
    // holds an empty clipboard). `render` is asked, on the user-interface
    // thread, when another program pastes one of them.
    virtual void Offer(std::vector<std::string> mimeTypes, TRender render) = 0;
    // The types another program's copy offers; empty while the program's
    // own offer (or nothing) is on the clipboard.
    virtual std::vector<std::string> Types() = 0;
    // The bytes of one of those types; nothing when it is not offered, the
    // other program does not answer, or it holds more than `limit` bytes.
    virtual std::optional<std::string> Read(const std::string& mime, size_t limit) = 0;
};

// A drag the program started, while its pointer is outside the program's
// windows: the desktop's drop target there (another program) hears of it.
// Effects and keys are the drag and drop bits (1 copy, 2 move; MK_ keys).
class TDesktopDrag {
public:
    virtual ~TDesktopDrag() = default;
    // The pointer is at a screen point outside the program's windows:
    // answers the effect the window there takes (0: none, or no answer yet).
    virtual DWORD Over(POINT screen, DWORD keyState, DWORD allowed) = 0;
    // The pointer came back into the program, or the drag was cancelled.
    virtual void Leave() = 0;
    // Dropped there: answers the effect the other program confirmed once
    // it took the data (0: refused, failed, or no answer within `timeout`
    // milliseconds).
    virtual DWORD Drop(POINT screen, DWORD keyState, DWORD allowed, uint32_t timeout) = 0;
};

// A small picture: Width x Height pixels 0xAARRGGBB (not premultiplied),
// rows from the top.
struct TIconImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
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
    // A window took the mouse capture (nullptr: released): the desktop's
    // pointer is grabbed meanwhile, so that a click outside the program
    // reaches the capture window (a menu then closes).
    virtual void CaptureChanged(HWND) {}

    // The desktop's clipboard. The default is a clipboard inside the process
    // (the headless display's; platform/display/headless_clipboard.cpp).
    virtual TDesktopClipboard& Clipboard();
    // The program starts dragging data of these types outside its windows;
    // `render` gives their bytes when the other program asks. The default
    // is the headless display's (platform/display/headless_drag.cpp).
    virtual std::unique_ptr<TDesktopDrag> BeginDesktopDrag(std::vector<std::string> mimeTypes,
                                                           TDesktopClipboard::TRender render);
    // The program ended the composition itself (ImmNotifyIME): the input
    // method forgets its composition string.
    virtual void CompositionCancelled() {}
    // The icon the desktop's icon theme shows for the type of a file of that
    // name (UTF-8; the type is guessed from the name alone), size pixels
    // square; none when the desktop has no theme or no icon for it.
    virtual std::optional<TIconImage> FileTypeIcon(std::string_view /*name*/, int /*size*/) { return std::nullopt; }
};

// The driver in use, chosen on first use.
TDisplayDriver& Display();
// Replaces the driver (the GTK start-up, tests); returns the previous one.
std::unique_ptr<TDisplayDriver> SetDisplay(std::unique_ptr<TDisplayDriver> driver);

}  // namespace vlx::platform::display
