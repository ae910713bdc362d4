// The gallery's page of the open dialog: it lists the current folder, and
// the chosen file's path is printed ("open 1 <path>", or "open 0 <error>").

#include "platform/dialogs/commdlg_defs.h"
#include "tools/gallery/gallery.h"

namespace vlx::gallery {

HWND BuildFileDialogPage() {
    WNDCLASSW wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"VlxGalleryFileDialog";
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE + 1));
    RegisterClassW(&wc);
    return CreateWindowExW(0, u"VlxGalleryFileDialog", u"vlxgallery files", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60,
                           500, 400, nullptr, nullptr, nullptr, nullptr);
}

int RunFileDialogPage(HWND main) {
    char16_t file[4096] = {};
    OPENFILENAMEW ofn;
    ofn.hwndOwner = main;
    ofn.lpstrFilter = u"Rich Text Format (*.rtf)\0*.rtf\0All files\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = 4096;
    ofn.lpstrTitle = u"vlxgallery open";
    ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    Say("open shown");
    const BOOL ok = GetOpenFileNameW(&ofn);
    if (ok)
        Say("open 1 %s", Utf8(file).c_str());
    else
        Say("open 0 %u", unsigned(CommDlgExtendedError()));
    DestroyWindow(main);
    return 0;
}

}  // namespace vlx::gallery
