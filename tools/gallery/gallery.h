#pragma once
// vlxgallery: one page of what the window layer offers per run, chosen by
// its name on the command line. Each page prints every command and result
// its windows receive, one line each on the standard output, so that tests
// driving it from outside (xdotool under a virtual X server) can follow.
//
// A page is a function that builds its windows and returns; the gallery
// then runs the message loop until the page's window goes. Adding a page:
// write its function and add a row to the table in vlxgallery.cpp.
// A page may run its own message loop (Run), as the control framework's does.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/user/menu_api.h"
#include "platform/user/user_api.h"

namespace vlx::gallery {

struct TPage {
    const char* Name;
    const char* About;
    // Builds the page's windows; answers the main window (the gallery ends
    // when it is destroyed) or nullptr when the page cannot show.
    HWND (*Build)();
    // A page with a message loop of its own runs it here instead of the
    // gallery's (nullptr: the gallery's); answers the exit code.
    int (*Run)(HWND main) = nullptr;
};

// The command line's words after the page's name.
std::vector<std::string>& PageArguments();

// Prints one line (printf style) and flushes it at once.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Utf8(std::u16string_view text);
// The screen rectangles of a window's menu-bar items, printed as
// "bar <index> <left> <top> <right> <bottom>".
void SayMenuBar(HWND hwnd);

// The pages.
HWND BuildMenusPage();
HWND BuildMdiPage();
HWND BuildFrameControlsPage();
HWND BuildControlsPage();  // tools/gallery/controls_page.cpp
// A modal dialog and a message box (tools/gallery/dialogs_page.cpp).
HWND BuildDialogsPage();
int RunDialogsPage(HWND main);
// The open dialog on the current folder (tools/gallery/file_dialog_page.cpp).
HWND BuildFileDialogPage();
int RunFileDialogPage(HWND main);
HWND BuildPreviewPage();  // tools/gallery/preview_pages.cpp
int RunPreviewPage(HWND main);
HWND BuildInstancePage();
// The control framework's page (tools/gallery/framework_page.h).
HWND BuildFrameworkPage();
int RunFrameworkPage(HWND main);
// The framework's standard controls and message box (std_controls_page.cpp).
HWND BuildStdControlsPage();
int RunStdControlsPage(HWND main);
HWND BuildMessagesPage();
int RunMessagesPage(HWND main);
// A modal form with a menu, a scroll box and a sized side pane (forms_page.cpp).
HWND BuildFormsPage();
int RunFormsPage(HWND main);
// Two pages of fields: a measurement with spin arrows and a list (forms_page.cpp).
HWND BuildFieldsPage();
int RunFieldsPage(HWND main);

}  // namespace vlx::gallery
