#pragma once
// The main window: for now a top-level frame window of its own class with an
// MDI client filling its client area, run by the system's message loop.
// Closing it (its close box, Alt+F4) ends the loop.

#include <string>
#include <string_view>

#include "platform/user/user_defs.h"

namespace vlx {

class TMainForm2 {
public:
    TMainForm2();
    ~TMainForm2();
    TMainForm2(const TMainForm2&) = delete;
    TMainForm2& operator=(const TMainForm2&) = delete;

    HWND Handle() const { return handle; }
    HWND ClientWindow() const { return client; }
    void SetCaption(std::u16string_view caption);
    // SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_MINIMIZE ...
    void Show(int command);
    bool Minimized() const;
    // The start-up message has arrived (the start-up is done).
    bool StartupDone = false;

private:
    static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND handle = nullptr;
    HWND client = nullptr;
};

// The main window while it exists; nullptr before it is made and once it is
// freed.
TMainForm2* MainForm();

// The product name shown in the caption.
inline constexpr std::u16string_view kProductName = u"Vellumix";

// Runs the message loop until the quit message; returns its exit code. An
// exception raised while a message is handled is shown and the loop goes on.
int RunMessageLoop();

}  // namespace vlx
