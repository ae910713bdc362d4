// The folder picker: the folder's path in a box, its sub-folders in a list.
// Selecting a sub-folder puts its path in the box, a double click (or
// Enter in the list) opens it, "Up" goes to the parent; OK answers the
// folder in the box, which must exist. Folders whose names are not UTF-8
// are shown but cannot be chosen or opened.

#include "platform/dialogs/folder_picker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/dialogs/file_listing.h"
#include "platform/dialogs/template_writer.h"
#include "platform/kernel/native_path.h"
#include "platform/user/beep.h"
#include "platform/user/control_defs.h"
#include "platform/user/dialog_api.h"
#include "platform/user/message_box.h"

namespace vlx::platform {

namespace {

using namespace dialogs;

// PickFolder builds a dialog template in memory, runs it as a modal dialog and hands back the
// chosen path only when the dialog ends with IDOK. One TPicker on its stack holds the state;
// WM_INITDIALOG stores its address in the dialog, and PickerOf fetches it for later messages. Open
// replaces the current folder, its entries and the list rows together, and Selected maps a row
// back to its entry. A double click and Up lead to Open, while Ok checks the path in the box and
// ends the dialog.
constexpr int kPromptId = 1001;
constexpr int kPathId = 1002;
constexpr int kListId = 1003;
constexpr int kUpId = 1004;
// Counted in UTF-16 units; it caps the starting path, what the box accepts and what BoxText reads.
constexpr size_t kMaxPath = 8192;

struct TPicker {
    std::u16string Prompt;
    // The folder whose sub-folders are listed. The box may hold another path, after a selection or
    // typing.
    std::u16string Folder;
    // Each list row stores an index into this vector, so the rows and the vector have to be
    // replaced together.
    std::vector<TFileEntry> Folders;
    // Set by Ok just before the dialog ends with IDOK; PickFolder reads it only after that result.
    std::u16string Chosen;
};

// Null until WM_INITDIALOG has stored the pointer, which is why WM_COMMAND tests it first.
TPicker* PickerOf(HWND dialog) { return reinterpret_cast<TPicker*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

// stat follows links, so a link to a folder counts as a folder.
bool IsFolder(const std::u16string& path) {
    std::string native;
    struct stat st {};
    return ToNativePath(path, native) && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::u16string BoxText(HWND dialog) {
    const HWND box = GetDlgItem(dialog, kPathId);
    const int length = std::min<int>(GetWindowTextLengthW(box), int(kMaxPath));
    // One unit more than the length leaves room for the NUL; the text is then cut at its first
    // NUL, in case fewer characters were copied than announced.
    std::u16string text(size_t(length) + 1, u'\0');
    GetWindowTextW(box, text.data(), length + 1);
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

void Warn(HWND dialog, const std::u16string& text) {
    MessageBoxW(dialog, text.c_str(), u"Browse for Folder", MB_OK | MB_ICONEXCLAMATION);
}

// Lists into locals first, so a folder that cannot be read leaves the picker and its list as they
// were. `quiet` drops the warning while starting folders are being tried.
bool Open(HWND dialog, TPicker& p, const std::u16string& folder, bool quiet = false) {
    std::string native;
    std::vector<TFileEntry> entries;
    int error = 0;
    if (!ToNativePath(folder, native) || !ListFolder(native, u"", false, entries, error)) {
        if (!quiet) Warn(dialog, folder + u" is not accessible.");
        return false;
    }
    // The empty pattern list lets every file through as well, so the files are removed here.
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const TFileEntry& e) { return !e.Folder; }),
                  entries.end());
    p.Folder = folder;
    p.Folders = std::move(entries);
    const HWND list = GetDlgItem(dialog, kListId);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < p.Folders.size(); ++i) {
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(p.Folders[i].Display.c_str()));
        if (at < 0) break;
        // Selected reads this index back to find the entry behind a row.
        SendMessageW(list, LB_SETITEMDATA, WPARAM(at), LPARAM(i));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    SetDlgItemTextW(dialog, kPathId, p.Folder.c_str());
    EnableWindow(GetDlgItem(dialog, kUpId), p.Folder != u"/");
    return true;
}

// The pointer goes into p.Folders and is dead once Open has succeeded; null means no row is
// selected.
const TFileEntry* Selected(HWND dialog, const TPicker& p) {
    const LRESULT row = SendDlgItemMessageW(dialog, kListId, LB_GETCURSEL, 0, 0);
    if (row < 0) return nullptr;
    const LRESULT i = SendDlgItemMessageW(dialog, kListId, LB_GETITEMDATA, WPARAM(row), 0);
    return i >= 0 && size_t(i) < p.Folders.size() ? &p.Folders[size_t(i)] : nullptr;
}

void EnterSelected(HWND dialog, TPicker& p) {
    const TFileEntry* e = Selected(dialog, p);
    if (!e) return;
    if (!e->ValidName) {
        Warn(dialog, u"The name of this folder is not valid text; it cannot be chosen.");
        return;
    }
    // JoinPath builds a new string before Open replaces both p.Folder and the entry `e` points to.
    Open(dialog, p, JoinPath(p.Folder, e->Display));
}

void Ok(HWND dialog, TPicker& p) {
    // Enter in the list arrives as IDOK too, and the focus tells it from the OK button: with a row
    // selected it opens that folder instead of ending the dialog.
    if (GetFocus() == GetDlgItem(dialog, kListId) && Selected(dialog, p)) {
        EnterSelected(dialog, p);
        return;
    }
    const std::u16string typed = BoxText(dialog);
    if (typed.empty()) {
        MessageBeep(0);
        return;
    }
    // Relative text counts from the listed folder: "../b" typed while "/home/a" is listed gives
    // "/home/b".
    const std::u16string path = AbsolutePath(typed, p.Folder);
    // Display has U+FFFD where the name's bytes are not UTF-8, so a path made from it does not
    // spell the real name. This catches the box text a selection left there and gives the true
    // reason.
    if (const TFileEntry* e = Selected(dialog, p); e && !e->ValidName && typed == JoinPath(p.Folder, e->Display)) {
        Warn(dialog, u"The name of this folder is not valid text; it cannot be chosen.");
        return;
    }
    if (!IsFolder(path)) {
        Warn(dialog, path + u"\nThe folder does not exist.");
        return;
    }
    p.Chosen = path;
    EndDialog(dialog, IDOK);
}

INT_PTR PickerProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    TPicker* p = PickerOf(dialog);
    switch (msg) {
        case WM_INITDIALOG: {
            // The address PickFolder passed to DialogBoxIndirectParamW; the value read at the top
            // is not yet set for this message.
            p = reinterpret_cast<TPicker*>(lParam);
            SetWindowLongPtrW(dialog, DWLP_USER, lParam);
            SetDlgItemTextW(dialog, kPromptId, p->Prompt.c_str());
            SendDlgItemMessageW(dialog, kPathId, EM_LIMITTEXT, kMaxPath, 0);
            // The start, else its nearest ancestor that can be read, else home.
            std::u16string start = p->Folder;
            bool opened = false;
            // For an unreadable "/a/b/c" this tries "/a/b", "/a" and "/". The root has no parent
            // to go on to, so the loop must stop there.
            while (!start.empty() && !(opened = Open(dialog, *p, start, true))) {
                if (start == u"/") break;
                start = FolderOf(start);
            }
            if (!opened) {
                const char* home = std::getenv("HOME");
                if (!(home && *home && Open(dialog, *p, FromNativePath(home), true))) Open(dialog, *p, u"/", true);
            }
            SetFocus(GetDlgItem(dialog, kListId));
            // FALSE keeps the focus set on the list; TRUE would let the dialog manager choose the
            // control.
            return FALSE;
        }
        case WM_COMMAND: {
            if (!p) return FALSE;
            const int id = LOWORD(wParam);
            const WORD code = HIWORD(wParam);
            if (id == kListId && code == LBN_SELCHANGE) {
                // Only the box changes here; p->Folder stays, so the rows still belong to the
                // listed folder.
                if (const TFileEntry* e = Selected(dialog, *p))
                    SetDlgItemTextW(dialog, kPathId, JoinPath(p->Folder, e->Display).c_str());
            } else if (id == kListId && code == LBN_DBLCLK) {
                EnterSelected(dialog, *p);
            } else if (id == kUpId && code == BN_CLICKED) {
                if (p->Folder != u"/") Open(dialog, *p, FolderOf(p->Folder));
            } else if (id == IDOK) {
                Ok(dialog, *p);
            } else if (id == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
            } else {
                return FALSE;
            }
            return TRUE;
        }
        default: return FALSE;
    }
}

}  // namespace

// `folder` is written only on OK, so a cancelled dialog leaves the caller's value as it was.
bool PickFolder(HWND owner, std::u16string_view prompt, std::u16string& folder) {
    TPicker p;
    p.Prompt = std::u16string(prompt.substr(0, 1024));
    std::u16string start(folder.substr(0, kMaxPath));
    // An empty start becomes the working directory, a relative one is joined to it, and an
    // absolute one only has "." and ".." resolved. Open's climb through the parents needs an
    // absolute path.
    if (start.empty() || start.front() != u'/') {
        char buffer[4096];
        const std::u16string cwd = getcwd(buffer, sizeof buffer) ? FromNativePath(buffer) : u"/";
        start = start.empty() ? cwd : AbsolutePath(start, cwd);
    } else {
        start = AbsolutePath(start, u"/");
    }
    p.Folder = start;
    if (!owner) owner = GetActiveWindow();

    user::TDialogTemplate t;
    t.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | DS_CENTER;
    t.Cx = 220;
    t.Cy = 200;
    t.Title = u"Browse for Folder";
    UseMessageFont(t);
    t.Items = {
            TemplateItem(kStaticAtom, u"", SS_LEFT | SS_NOPREFIX, 7, 7, 206, 18, kPromptId),
            TemplateItem(kEditAtom, u"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 28, 206, 13, kPathId),
            TemplateItem(kListBoxAtom, u"",
                         LBS_NOTIFY | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7,
                         45, 206, 124, kListId),
            TemplateItem(kButtonAtom, u"&Up", BS_PUSHBUTTON | WS_TABSTOP, 7, 178, 50, 14, kUpId),
            TemplateItem(kButtonAtom, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 107, 178, 50, 14, IDOK),
            TemplateItem(kButtonAtom, u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 163, 178, 50, 14, IDCANCEL),
    };
    const auto bytes = WriteDialogTemplate(t);
    // The call returns only after the dialog has ended, so `bytes` and `p` on this stack outlive
    // every use by PickerProc.
    const INT_PTR r = DialogBoxIndirectParamW(nullptr, bytes.Get(), owner, PickerProc, reinterpret_cast<LPARAM>(&p));
    if (r != IDOK) return false;
    folder = p.Chosen;
    return true;
}

}  // namespace vlx::platform
