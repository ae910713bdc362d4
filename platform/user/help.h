#pragma once
// Help requests (WM_HELP) from F1 and from the caption's help button.

#include "platform/user/user_defs.h"

namespace vlx::platform::user {

// Sends WM_HELP about `hwnd` to it (HELPINFO_WINDOW, its control id).
void SendHelp(HWND hwnd, POINT mouse);
// DefWindowProcW's WM_HELP: to the parent of a child, the owner of a
// top-level window.
LRESULT DefHelp(HWND hwnd, WPARAM wParam, LPARAM lParam);
// Context-help mode: the next click on the window or one of its controls
// sends WM_HELP about what was clicked; Esc, the right button or a lost
// capture end the mode without help.
void ContextHelpLoop(HWND hwnd);

}  // namespace vlx::platform::user
