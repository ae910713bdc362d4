#pragma once
// What a display driver hands the window layer: pointer and key input, and
// what the desktop did to a top-level window. Input is turned into window
// messages here, the same way for every driver, so that tests on the
// headless display see what the desktop would deliver.

#include <cstdint>
#include <string_view>

#include "platform/user/user_defs.h"

namespace vlx::platform::user {

struct TMouseInput {
    enum class TKind { Move, ButtonDown, ButtonUp, Wheel, HWheel };
    TKind Kind = TKind::Move;
    int Button = 0;      // 0 left, 1 right, 2 middle (ButtonDown, ButtonUp)
    POINT Screen{};      // pointer position in screen coordinates
    int WheelDelta = 0;  // multiples of WHEEL_DELTA (120) per notch
};
// Moves the pointer and delivers the input: hit testing, WM_SETCURSOR,
// activation by click, capture, double clicks, wheel to the focus window.
void InjectMouse(const TMouseInput& input);

struct TKeyInput {
    int Vk = 0;    // virtual-key code
    int Scan = 0;  // scan code
    bool Down = true;
    bool Extended = false;
};
// Updates the key state and delivers the key: a registered hot key becomes
// WM_HOTKEY; otherwise WM_KEYDOWN/WM_KEYUP (WM_SYSKEY* with Alt) go to the
// focus window, or to the active window when nothing has the focus.
void InjectKey(const TKeyInput& input);

// The desktop activated or deactivated a top-level window of the program.
void DesktopActivated(HWND top, bool active);
// The desktop asks a top-level window to close (its close button).
void DesktopCloseRequested(HWND top);
// The desktop moved or resized a top-level window (screen coordinates of the whole window).
void DesktopPlaced(HWND top, const RECT& window);
// The screen's monitors, scale or colours changed: metrics are read again
// and WM_SETTINGCHANGE / WM_SYSCOLORCHANGE / WM_DISPLAYCHANGE go to the
// top-level windows.
void DesktopSettingsChanged(bool colors);

// Another program took the desktop's clipboard (display::TDesktopClipboard
// holds what it offers): the program's clipboard now lists what those types
// give, its owner loses it, and viewers and listeners hear of the change.
// While the program holds the clipboard open, this waits until it closes.
// Drivers call these two on the user-interface thread.
void DesktopClipboardChanged();
// Files were dropped at a screen point (a text/uri-list: file URIs, one a
// line). The window there that accepts files, or its nearest ancestor that
// does, gets WM_DROPFILES with a drop handle; false when none takes them.
bool DesktopDroppedFiles(POINT screen, std::string_view uriList);
// A key of the desktop's keyboard by XKB keycode: the active keyboard
// layout gives its virtual key and scan code (the numeric pad by Num Lock),
// and on layouts with AltGr the right Alt key also holds Ctrl down, as
// Windows does. Unknown keycodes are ignored (false).
bool InjectKeycode(uint32_t keycode, bool down);

// The desktop's input method, for the focus window (else the active
// window): a composition string with the cursor in it (UTF-16 offset)
// starts or updates a composition; a committed text ends it with a result
// string; a cancel ends it without one. Strings longer than
// kMaxCompositionLength UTF-16 units are cut there.
inline constexpr size_t kMaxCompositionLength = 4096;
void InjectComposition(std::u16string_view text, int cursor);
void InjectCompositionCommit(std::u16string_view text);
void InjectCompositionCancel();
// Where the input method shows its candidates: the composition window's
// position (ImmSetCompositionWindow) or else the caret, in screen
// coordinates; false when there is no window to compose in.
bool CompositionPosition(POINT& screen);

}  // namespace vlx::platform::user
