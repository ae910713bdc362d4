#pragma once
// Help requests (WM_HELP) from F1 and from the caption's help button.

#include "platform/user/user_defs.h"

// Posted by TranslateMessage for F1 to the window the key went to.
inline constexpr UINT WM_KEYF1 = 0x004D;

// ---- WM_HELP
inline constexpr int HELPINFO_WINDOW = 0x0001;
inline constexpr int HELPINFO_MENUITEM = 0x0002;
struct HELPINFO {
    UINT cbSize = sizeof(HELPINFO);
    int iContextType = HELPINFO_WINDOW;
    int iCtrlId = 0;
    HANDLE hItemHandle = nullptr;  // the control or window the help is for
    DWORD_PTR dwContextId = 0;
    POINT MousePos{};  // screen coordinates
};
using LPHELPINFO = HELPINFO*;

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
