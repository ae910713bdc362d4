#pragma once
// The gallery's first page of the control framework: a tree of window-less
// and windowed controls, aligned, under the gallery's window.

#include <ostream>

#include "platform/user/user_api.h"

namespace vlx {

// Builds the page's controls inside host (a top-level window of the
// gallery, which keeps its own size), prints every click, button and focus
// event of the controls on out, one line each ("click Block", "down Block 0
// 10,12", "enter Edit2", ...), and runs the message loop (with the
// framework's key reflection, so Tab walks the focus) until host is
// destroyed or the loop gets WM_QUIT. Returns the exit code of WM_QUIT, 0
// when host went away.
int RunFrameworkGalleryPage(HWND host, std::ostream& out);

}  // namespace vlx
