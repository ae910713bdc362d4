// vlxgallery PAGE: shows one page of the window layer and prints what it
// receives (see gallery.h). Without a page it lists the pages.

#include <cstdarg>
#include <cstring>

#include "platform/gdi/font.h"
#include "tools/gallery/gallery.h"

namespace vlx::gallery {

namespace {

// Picks a page from a table by its name, builds its window, then either hands control to the
// page's own runner or pumps messages until the window is gone. An entry may end after its
// builder, and the test on Run in main then chooses the message loop. Words after the page name
// are stored before Build is called, so a builder can already read them. Progress goes out through
// Say as "ready" or "failed", then "end".
const TPage kPages[] = {
        {"menus", "a menu bar, sub-menus, check marks and a context menu", BuildMenusPage},
        {"mdi", "a frame with document windows, its window menu and a maximised child", BuildMdiPage},
        {"frame-controls", "frame controls and the glyphs of the Marlett face", BuildFrameControlsPage},
        {"controls", "an edit, a check box, a list box, a combo box and a push button", BuildControlsPage},
        {"dialogs", "a modal dialog from a template driven by the keyboard, then a message box", BuildDialogsPage,
         RunDialogsPage},
        {"framework", "a tree of the control framework's controls, aligned, with focus and clicks", BuildFrameworkPage,
         RunFrameworkPage},
        {"stdcontrols", "a modal form of the framework's standard controls", BuildStdControlsPage, RunStdControlsPage},
        {"messages", "the program's message box asking Yes, No or Cancel", BuildMessagesPage, RunMessagesPage},
        {"forms", "a modal form with a menu, a scroll box and a side pane sized by its edge", BuildFormsPage,
         RunFormsPage},
        {"fields", "two pages: a measurement in centimetres with spin arrows, and a list of zooms", BuildFieldsPage,
         RunFieldsPage},
        {"filedialog", "the open dialog on the current folder; prints the chosen path", BuildFileDialogPage,
         RunFileDialogPage},
        {"preview", "the program's open dialog with the document preview; prints where it stands and the path",
         BuildPreviewPage, RunPreviewPage},
        {"instance", "FILE...: the first start prints the requests it takes; a second hands its files over",
         BuildInstancePage},
};

}  // namespace

// The local static is built on the first call, and the returned reference lets main fill the same
// list that pages read.
std::vector<std::string>& PageArguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::putchar('\n');
    // Piped output is block-buffered, so without the flush a reader would not see a line while the
    // page waits for messages.
    std::fflush(stdout);
}

std::string Utf8(std::u16string_view text) { return platform::gdi::Utf16ToUtf8(text); }

void SayMenuBar(HWND hwnd) {
    HMENU bar = GetMenu(hwnd);
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        RECT r;
        // An item whose rectangle cannot be had is skipped, so the printed indexes may have gaps.
        if (GetMenuItemRect(hwnd, bar, UINT(i), &r)) Say("bar %d %d %d %d %d", i, r.left, r.top, r.right, r.bottom);
    }
}

}  // namespace vlx::gallery

int main(int argc, char** argv) {
    using namespace vlx::gallery;
    const TPage* page = nullptr;
    for (const TPage& p : kPages)
        if (argc > 1 && std::strcmp(argv[1], p.Name) == 0) page = &p;
    if (!page) {
        std::puts("usage: vlxgallery PAGE [ARGUMENT...]");
        for (const TPage& p : kPages) std::printf("  %-16s %s\n", p.Name, p.About);
        return 2;
    }
    // With "instance a.txt b.txt" the list becomes a.txt, b.txt.
    for (int i = 2; i < argc; ++i) PageArguments().push_back(argv[i]);
    const HWND main = page->Build();
    if (!main) {
        Say("failed %s", page->Name);
        return 1;
    }
    Say("ready %s", page->Name);
    if (page->Run) {
        const int code = page->Run(main);
        Say("end");
        return code;
    }
    MSG msg;
    // IsWindow is tested before each wait, since GetMessageW could block for good once the window
    // is destroyed without a quit message.
    while (IsWindow(main) && GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    Say("end");
    return 0;
}
