#pragma once
// The headless display: deterministic and in memory. Its clock moves only
// when a test advances it or a message loop waits for a timer; pointer and
// key input are injected by the test; windows' pixels are read back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display/display.h"
#include "platform/gdi/objects.h"

namespace vlx::platform::display {

std::unique_ptr<TDisplayDriver> MakeHeadlessDisplay();

}  // namespace vlx::platform::display

namespace vlx::platform::headless {

// The clock.
uint64_t Now();
void AdvanceTime(uint64_t milliseconds);  // then delivers what became due (PumpUntilIdle)

// The monitors the display reports: unless a test sets others, one monitor
// of the drawing layer's screen size (1920 x 1080 until SetScreenSize, or
// the size the environment's VLX_HEADLESS_SCREEN gives, "1280x1024") at
// the screen's dpi; an empty list goes back to that monitor at 1920 x 1080.
// WM_DISPLAYCHANGE and WM_SETTINGCHANGE follow.
void SetMonitors(std::vector<display::TMonitor> monitors);

// Pointer input at screen coordinates; each call delivers what it caused
// (PumpUntilIdle).
void MouseMove(int x, int y);
void MouseDown(int button = 0);  // 0 left, 1 right, 2 middle, at the pointer
void MouseUp(int button = 0);
void Click(int x, int y, int button = 0);
void Wheel(int delta, bool horizontal = false);
// A key press or release by virtual key (the keyboard proper builds on this).
void Key(int vk, bool down);

// Retrieves and dispatches the calling thread's messages, paints and due
// timers until nothing is left; answers how many were dispatched. Stops
// after `limit` (a window that never validates repaints forever).
int PumpUntilIdle(int limit = 100000);

// A window's pixel at client coordinates (any window, child or top-level);
// CLR_INVALID outside its top-level window's image.
COLORREF ClientPixel(HWND hwnd, int x, int y);
// The whole image of a top-level window (non-client area included), for
// saving or comparing.
std::shared_ptr<gdi::TBitmap> WindowImage(HWND top);
// Saves a top-level window's image as PNG (UTF-8 path); tests call it when
// they fail.
bool SaveWindowPng(HWND hwnd, const std::string& path);
// How many times the image of a top-level window was handed to the display.
int PresentCount(HWND top);

// The desktop's clipboard (headless_clipboard.cpp). Another program copies
// these types with their bytes (nothing: it empties the clipboard); the
// program hears of it at once.
void CopyFromOtherProgram(std::vector<std::pair<std::string, std::string>> typesAndBytes);
// What the program offers the desktop now (empty while another program's
// copy is there), and the bytes another program pasting one type would get.
std::vector<std::string> OfferedTypes();
std::optional<std::string> PasteInOtherProgram(const std::string& mime);
// Files dropped from another program at a screen point: a uri list made of
// the paths (file URIs), or the uri list as given. Delivers what it caused.
bool DropFiles(POINT screen, const std::vector<std::string>& paths);
bool DropUriList(POINT screen, const std::string& uriList);
// Drag and drop with another program (headless_drag.cpp). As a drop
// target: its window covers the screen outside the program's windows and
// takes the effect given (0 none; move wins over copy, Ctrl asks for copy);
// on a drop it reads the wanted type's bytes into Received. A silent window
// never answers a drop; one that fails the drop reads but confirms nothing.
struct TOtherProgramTarget {
    DWORD Effect = 0;
    std::string WantedType;
    bool Silent = false;
    bool FailsDrop = false;
    // What it saw of the program's drag.
    std::vector<std::string> Offered;
    int Overs = 0;
    int Leaves = 0;
    bool Dropped = false;
    std::optional<std::string> Received;
};
TOtherProgramTarget& OtherProgramTarget();
// As a drag source: its drag of these types and bytes (empty: the drag
// going on) is over a screen point with the keys held now and the left
// button down, allowing these effects; answers the effect the program's
// window there takes. The drop, and the drag leaving the program's windows.
DWORD DragFromOtherProgram(POINT screen, std::vector<std::pair<std::string, std::string>> typesAndBytes, DWORD allowed);
DWORD DropFromOtherProgram(POINT screen);
void OtherProgramDragLeaves();
// The keyboard through the active layout, each call delivering what it
// caused (PumpUntilIdle). A key by XKB keycode; false for unknown ones.
bool KeyCode(uint32_t keycode, bool down);
// Presses the keys of a chord in order and releases them in reverse: XKB
// key names ("AD01", "RALT", "KP0") or "Shift", "Ctrl", "Alt", "AltGr",
// joined by '+' ("Shift+AD01"). False, with nothing pressed, when a name
// is unknown.
bool Press(std::string_view chord);
// Types a text: each character by its key, with Shift, AltGr or Ctrl as the
// layout needs, and accented letters without a key of their own by a dead
// key and the letter. False when a character cannot be typed (typing stops
// before it).
bool Type(std::u16string_view text);
// The input method: a composition string with its cursor, a committed
// text, a cancelled composition.
void Compose(std::u16string_view text, int cursor);
void CommitComposition(std::u16string_view text);
void CancelComposition();

}  // namespace vlx::platform::headless
