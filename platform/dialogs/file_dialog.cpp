// The open and save dialogs (GetOpenFileNameW, GetSaveFileNameW): our own
// modal dialog with the folder's list (folders first, then the files of the
// chosen type), a combo of the folder's ancestors and the user's places, an
// up-folder button, the file-name box and the file-type combo. A hook gets
// its own child dialog, made from the caller's template or empty; the
// template's placeholder (stc32) says where the standard controls go.
//
// Names that are not UTF-8 are shown (with U+FFFD) but can never be chosen:
// the answer is UTF-16, and the name it would give belongs to another file.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dialogs/commdlg_defs.h"
#include "platform/dialogs/file_listing.h"
#include "platform/dialogs/template_writer.h"
#include "platform/gdi/gdi_api.h"
#include "platform/kernel/native_path.h"
#include "platform/kernel/resources.h"
#include "platform/shell/special_folders.h"
#include "platform/user/beep.h"
#include "platform/user/dialog_api.h"
#include "platform/user/message_box.h"

namespace vlx::platform::dialogs {

// Runs the modal file dialogs and writes the chosen path into the caller's OPENFILENAMEW. Run
// checks the record and starts the dialog; on WM_INITDIALOG, FileDialogProc fills the controls,
// creates the hook's child and lays everything out. ChangeFolder and Refresh keep the entries, the
// list and the current folder in step, while OnOk interprets the typed text and passes acceptable
// files through CheckFile to Finish. Handlers share one TFileDialog on Run's stack, reached
// through DWLP_USER, and a failure recorded in its Error becomes the thread's error code, which
// the colour dialog sets as well.
thread_local DWORD gExtendedError = 0;

namespace {

using user::TDialogItemTemplate;
using user::TDialogTemplate;

// Also the limit set on the edit box and the cap for the caller's initial file name and folder.
constexpr size_t kMaxTyped = 32768;  // characters read from the file-name box
// A template passed as a memory handle comes without a length, so this is the span given to the
// template reader.
constexpr size_t kMaxInMemoryTemplate = size_t(1) << 20;

// The standard controls in dialog units; the area they take.
constexpr short kAreaW = 284, kAreaH = 186;

// One control that follows the dialog's size. LayOut fills these and Resized applies them.
struct TPlacedControl {
    HWND Hwnd = nullptr;
    RECT Base{};  // at the dialog's first size
    // How the control follows a larger dialog: moves right / down, grows
    // wider / taller.
    bool MoveX = false, MoveY = false, GrowX = false, GrowY = false;
};

// The state of one open dialog, owned by Run. Ofn is the caller's own record, and members such as
// nFilterIndex and Flags are changed in it while the dialog runs.
struct TFileDialog {
    OPENFILENAMEW* Ofn = nullptr;
    bool Save = false;
    std::u16string Title;
    HWND Dialog = nullptr;
    // Stays null when the caller asked for neither a hook nor a template; Notify then does
    // nothing.
    HWND Child = nullptr;
    std::vector<TFilterPair> Filters;
    std::u16string Folder;
    std::u16string TypedPattern;  // a wildcard typed into the file-name box
    // The list rows hold indexes into this vector as their item data, so FillList has to follow
    // each change to it.
    std::vector<TFileEntry> Entries;
    // One folder for each row of the folder combo, in the same order.
    std::vector<std::u16string> ComboFolders;
    std::u16string DefExt;
    std::u16string InitialName;
    // Holds back CDN_FOLDERCHANGE while the first folder is being found; WM_INITDIALOG sends it
    // once the hook's child is ready.
    bool Initialised = false;
    DWORD Error = 0;
    // Layout: the standard controls, the child's controls, the first client size.
    std::vector<TPlacedControl> Placed;
    SIZE FirstClient{};
    // Zero until LayOut has run, and WM_GETMINMAXINFO takes that to mean there is no limit yet.
    SIZE MinTrack{};
};

// Null before WM_INITDIALOG has stored the pointer.
TFileDialog* DialogOf(HWND dialog) { return reinterpret_cast<TFileDialog*>(GetWindowLongPtrW(dialog, DWLP_USER)); }

std::u16string TextOf(HWND hwnd, size_t limit = kMaxTyped) {
    if (!hwnd) return {};
    const int length = std::min<int>(GetWindowTextLengthW(hwnd), int(limit));
    std::u16string text(size_t(length) + 1, u'\0');
    GetWindowTextW(hwnd, text.data(), length + 1);
    // The reported length may be larger than the text copied, so the string is cut at the
    // terminator.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
}

void Warn(TFileDialog& d, const std::u16string& text, UINT icon = MB_ICONEXCLAMATION) {
    MessageBoxW(d.Dialog, text.c_str(), d.Title.c_str(), MB_OK | icon);
}

// ---- hook notifications

LRESULT Notify(TFileDialog& d, UINT code, LPWSTR file = nullptr) {
    if (!d.Child || !IsWindow(d.Child)) return 0;
    OFNOTIFYW n;
    n.hdr.hwndFrom = d.Dialog;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lpOFN = d.Ofn;
    n.pszFile = file;
    // Cleared first so that an answer left from an earlier notification is not read as the answer
    // to this one.
    SetWindowLongPtrW(d.Child, DWLP_MSGRESULT, 0);
    const LRESULT r = SendMessageW(d.Child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
    if (r) return r;
    // A hook may store its answer in DWLP_MSGRESULT and return 0. The window is tested again
    // because the hook may have destroyed the child while handling the message.
    return IsWindow(d.Child) ? GetWindowLongPtrW(d.Child, DWLP_MSGRESULT) : 0;
}

// ---- the list and the folder

std::u16string CurrentPatterns(const TFileDialog& d) {
    if (!d.TypedPattern.empty()) return d.TypedPattern;
    const DWORD index = d.Ofn->nFilterIndex;
    if (index >= 1 && index <= d.Filters.size()) return d.Filters[index - 1].Patterns;
    return {};
}

void FillList(TFileDialog& d) {
    const HWND list = GetDlgItem(d.Dialog, lst1);
    // Drawing is off while the list is rebuilt, so a large folder does not redraw on each added
    // row.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    SendMessageW(list, LB_INITSTORAGE, d.Entries.size(), 0);
    for (size_t i = 0; i < d.Entries.size(); ++i) {
        const auto& e = d.Entries[i];
        // The slash marks a folder on screen only; paths are built from Display, which does not
        // carry it.
        const std::u16string shown = e.Folder ? e.Display + u"/" : e.Display;
        const LRESULT at = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
        // A negative result means the list could not take the row. The rows added so far stay
        // usable.
        if (at < 0) break;
        // Ties the row to its entry, so a selection is looked up by index and not by the shown
        // text.
        SendMessageW(list, LB_SETITEMDATA, WPARAM(at), LPARAM(i));
    }
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void FillFolderCombo(TFileDialog& d) {
    d.ComboFolders = AncestorsOf(d.Folder);
    // Taken before the places are added: the row to select is the last one AncestorsOf returned,
    // and the places follow after it.
    const size_t current = d.ComboFolders.size() - 1;
    auto addPlace = [&](std::u16string place) {
        while (place.size() > 1 && place.back() == u'/') place.pop_back();
        // Trailing slashes are gone by now, so "/home/u/" is recognised as the "/home/u" that may
        // already be among the ancestors.
        if (place.empty() || std::find(d.ComboFolders.begin(), d.ComboFolders.end(), place) != d.ComboFolders.end())
            return;
        std::string native;
        struct stat st {};
        // Only places that exist as folders are offered.
        if (ToNativePath(place, native) && stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            d.ComboFolders.push_back(std::move(place));
    };
    const char* home = getenv("HOME");
    if (home && *home) addPlace(FromNativePath(home));
    addPlace(DesktopFolder());
    std::u16string path;
    if (SpecialFolderPath(CSIDL_PERSONAL, path) == S_OK) addPlace(path);
    addPlace(PicturesFolder());
    const HWND combo = GetDlgItem(d.Dialog, cmb2);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const auto& f : d.ComboFolders) SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.c_str()));
    SendMessageW(combo, CB_SETCURSEL, current, 0);
}

// Builds the warning text from an errno value; codes without a text of their own get the general
// sentence.
std::u16string NotAccessible(const std::u16string& folder, int error) {
    std::u16string why = error == EACCES || error == EPERM ? u"Access is denied."
                         : error == ENOENT                 ? u"The folder does not exist."
                         : error == ELOOP                  ? u"The folder is a loop of links."
                         : error == ENOTDIR                ? u"This is not a folder."
                                                           : u"The folder cannot be read.";
    return folder + u" is not accessible.\n\n" + why;
}

// Lists `folder` and makes it current; false (the old folder kept) when it
// cannot be read.
bool ChangeFolder(TFileDialog& d, const std::u16string& folder, bool quiet = false) {
    std::string native;
    if (!ToNativePath(folder, native)) {
        if (!quiet) Warn(d, NotAccessible(folder, ENOENT));
        return false;
    }
    // Read into a local vector, so that a folder that cannot be read leaves the old list, folder
    // and combo untouched.
    std::vector<TFileEntry> entries;
    int error = 0;
    if (!ListFolder(native, CurrentPatterns(d), (d.Ofn->Flags & OFN_FORCESHOWHIDDEN) != 0, entries, error)) {
        if (!quiet) Warn(d, NotAccessible(folder, error));
        return false;
    }
    // From here on the change cannot be refused. The folder and entries are stored before the list
    // and combo are filled from them.
    d.Folder = folder;
    d.Entries = std::move(entries);
    FillList(d);
    FillFolderCombo(d);
    // The root has no parent to go up to.
    EnableWindow(GetDlgItem(d.Dialog, kUpFolderButton), d.Folder != u"/");
    if (d.Initialised) Notify(d, CDN_FOLDERCHANGE);
    return true;
}

// Lists the current folder again (a new type or pattern).
void Refresh(TFileDialog& d) {
    std::string native;
    std::vector<TFileEntry> entries;
    int error = 0;
    if (ToNativePath(d.Folder, native) &&
        ListFolder(native, CurrentPatterns(d), (d.Ofn->Flags & OFN_FORCESHOWHIDDEN) != 0, entries, error)) {
        d.Entries = std::move(entries);
    } else {
        d.Entries.clear();  // the folder went away: nothing to choose
    }
    FillList(d);
}

std::vector<size_t> SelectedEntries(const TFileDialog& d) {
    const HWND list = GetDlgItem(d.Dialog, lst1);
    std::vector<size_t> out;
    // Turns a row into an entry index through its item data; error results and indexes past the
    // end are dropped.
    auto add = [&](LRESULT row) {
        const LRESULT data = SendMessageW(list, LB_GETITEMDATA, WPARAM(row), 0);
        if (data >= 0 && size_t(data) < d.Entries.size()) out.push_back(size_t(data));
    };
    if (d.Ofn->Flags & OFN_ALLOWMULTISELECT) {
        const LRESULT count = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
        if (count <= 0) return out;
        std::vector<int> rows(static_cast<size_t>(count));
        const LRESULT got = SendMessageW(list, LB_GETSELITEMS, WPARAM(count), reinterpret_cast<LPARAM>(rows.data()));
        for (LRESULT i = 0; i < got; ++i) add(rows[size_t(i)]);
    } else {
        const LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
        if (row >= 0) add(row);
    }
    return out;
}

// A new selection in the list: the chosen files' names go into the
// file-name box (quoted when there are several); a name that cannot be
// chosen empties it.
void SelectionChanged(TFileDialog& d) {
    std::vector<const TFileEntry*> files;
    bool invalid = false;
    for (size_t i : SelectedEntries(d)) {
        const auto& e = d.Entries[i];
        // Folders never go into the name box; when only folders are selected its text stays as it
        // was.
        if (e.Folder) continue;
        if (!e.ValidName) invalid = true;
        files.push_back(&e);
    }
    const HWND edit = GetDlgItem(d.Dialog, edt1);
    if (invalid) {
        SetWindowTextW(edit, u"");
    } else if (files.size() == 1) {
        SetWindowTextW(edit, files.front()->Display.c_str());
    } else if (files.size() > 1) {
        // Files "a.txt" and "b c.txt" become "a.txt" "b c.txt" with the quotes, so a name
        // containing a space stays one name when OnOk splits the text.
        std::u16string text;
        for (const auto* e : files) {
            if (!text.empty()) text.push_back(u' ');
            text += u"\"" + e->Display + u"\"";
        }
        SetWindowTextW(edit, text.c_str());
    }
    // Sent after the box is updated, so a hook that answers with CDM_GETSPEC reads the new names.
    Notify(d, CDN_SELCHANGE);
}

// ---- OK

bool Exists(const std::string& native, struct stat& st) { return stat(native.c_str(), &st) == 0; }

// The part after the last slash: "/a/b.txt" gives "b.txt", and "/a/" gives an empty name, which
// CheckFile refuses.
std::u16string LeafOf(std::u16string_view path) {
    const size_t slash = path.rfind(u'/');
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

// A dot counts only with characters on both sides of it, so ".profile" and "notes." have no
// extension.
bool HasExtension(std::u16string_view leaf) {
    const size_t dot = leaf.rfind(u'.');
    return dot != std::u16string_view::npos && dot > 0 && dot + 1 < leaf.size();
}

// Checks one chosen file; false (after telling the user) when it cannot be
// taken.
bool CheckFile(TFileDialog& d, const std::u16string& path) {
    const DWORD flags = d.Ofn->Flags;
    std::string native;
    if (!ToNativePath(path, native) || LeafOf(path).empty()) {
        Warn(d, path + u"\nThe file name is not valid.");
        return false;
    }
    struct stat st {};
    const bool exists = Exists(native, st);
    if (exists && S_ISDIR(st.st_mode)) {
        Warn(d, path + u"\nThis is a folder.");
        return false;
    }
    if (!exists) {
        struct stat folder {};
        const std::string parent = ParentFolderOf(native);
        const bool folderExists = Exists(parent, folder) && S_ISDIR(folder.st_mode);
        // The parent folder is tested before the file, so a wrong path is reported as such and not
        // as a missing file.
        if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !folderExists) {
            Warn(d, path + u"\nPath does not exist.\nCheck the path and try again.");
            return false;
        }
        if (flags & OFN_FILEMUSTEXIST) {
            Warn(d, path + u"\nFile not found.\nCheck the file name and try again.");
            return false;
        }
        // With none of the must-exist flags set a new name is accepted, even one in a folder that
        // does not exist.
        return true;
    }
    // Asks the system whether this process may write the file; only the save dialog tests it.
    if (d.Save && (flags & OFN_NOREADONLYRETURN) && access(native.c_str(), W_OK) != 0) {
        Warn(d, path + u"\nThis file is set to read-only.\nTry again with a different file name.");
        return false;
    }
    // The question comes last, so the user is asked to replace only a file that has passed the
    // other checks.
    if (d.Save && (flags & OFN_OVERWRITEPROMPT)) {
        const std::u16string question = path + u" already exists.\nDo you want to replace it?";
        if (MessageBoxW(d.Dialog, question.c_str(), u"Confirm Save As", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            return false;
    }
    return true;
}

// Fills the caller's record and closes the dialog, unless the hook objects. Names must already
// have passed CheckFile.
void Finish(TFileDialog& d, const std::u16string& folder, const std::vector<std::u16string>& names) {
    OPENFILENAMEW& ofn = *d.Ofn;
    size_t needed = 0;
    if (!WriteAnswer(folder, names, ofn.lpstrFile, ofn.nMaxFile, needed)) {
        // A buffer that is too small ends the dialog with 0; Run then returns FALSE and reports
        // this code.
        d.Error = FNERR_BUFFERTOOSMALL;
        EndDialog(d.Dialog, 0);
        return;
    }
    // Index of the name in the full path. For "/home/u" it is 7 + 1 = 8, the 'a' of
    // "/home/u/a.txt"; the root already ends in its slash, so there it is 1.
    const size_t folderChars = folder == u"/" ? 1 : folder.size() + 1;
    // Capped because the record's field is only 16 bits wide.
    ofn.nFileOffset = WORD(std::min<size_t>(names.size() == 1 ? folderChars : folder.size() + 1, 0xFFFF));
    ofn.nFileExtension = 0;
    if (names.size() == 1) {
        const size_t dot = names.front().rfind(u'.');
        // Points just past the last dot: in "/home/u/a.txt" the dot is at 1 in the name, so 8 + 1
        // + 1 = 10, the first 't'. Without a dot it stays 0.
        if (dot != std::u16string::npos) ofn.nFileExtension = WORD(std::min<size_t>(folderChars + dot + 1, 0xFFFF));
        // The title is written only when it fits with its terminator; otherwise the caller's
        // buffer is left alone.
        if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > names.front().size()) {
            std::copy(names.front().begin(), names.front().end(), ofn.lpstrFileTitle);
            ofn.lpstrFileTitle[names.front().size()] = 0;
        }
    }
    // With the check box hidden the user had no say, so the caller's OFN_READONLY is kept.
    if (!(ofn.Flags & OFN_HIDEREADONLY)) {
        if (IsDlgButtonChecked(d.Dialog, chx1) == BST_CHECKED)
            ofn.Flags |= OFN_READONLY;
        else
            ofn.Flags &= ~OFN_READONLY;
    }
    // The record is complete before the hook is asked, so the hook can judge or read the final
    // answer.
    if (Notify(d, CDN_FILEOK, ofn.lpstrFile)) return;  // the hook keeps the dialog open
    EndDialog(d.Dialog, 1);
}

// Decides what OK means in this order: open the folder focused in the list, apply a typed
// wildcard, go to a typed folder, and only then accept one or several file names.
void OnOk(TFileDialog& d) {
    const HWND list = GetDlgItem(d.Dialog, lst1);
    std::u16string text = TextOf(GetDlgItem(d.Dialog, edt1));
    const auto selected = SelectedEntries(d);
    // Enter on a folder in the list opens it.
    if (GetFocus() == list && selected.size() == 1 && d.Entries[selected.front()].Folder) {
        const auto& e = d.Entries[selected.front()];
        if (!e.ValidName)
            Warn(d, u"The name of this folder is not valid text; it cannot be opened here.");
        else
            ChangeFolder(d, JoinPath(d.Folder, e.Display));
        return;
    }
    auto names = SplitTypedNames(text);
    // The box may be empty because SelectionChanged cleared it for a name that cannot be chosen.
    // That case gets an explanation, any other only a beep.
    if (names.empty()) {
        const bool invalid =
                std::any_of(selected.begin(), selected.end(), [&](size_t i) { return !d.Entries[i].ValidName; });
        if (invalid)
            Warn(d, u"The name of this file is not valid text; it cannot be chosen.");
        else
            MessageBeep(0);
        return;
    }
    // The save dialog returns a single name, whatever the flag says.
    const bool multi = (d.Ofn->Flags & OFN_ALLOWMULTISELECT) && !d.Save;
    if (names.size() > 1 && !multi) {
        Warn(d, text + u"\nThe file name is not valid.");
        return;
    }
    if (names.size() == 1) {
        const std::u16string& name = names.front();
        const std::u16string full = AbsolutePath(name, d.Folder);
        if (HasWildcards(name)) {
            // A pattern filters the list, in its folder when it names one.
            const std::u16string folder = name.find(u'/') != std::u16string::npos ? FolderOf(full) : d.Folder;
            // ChangeFolder lists with the current pattern, so the new one has to be set first; the
            // old one is kept to put back if the folder cannot be read.
            const std::u16string before = d.TypedPattern;
            d.TypedPattern = LeafOf(full);
            if (folder != d.Folder) {
                if (!ChangeFolder(d, folder)) d.TypedPattern = before;
            } else {
                Refresh(d);
            }
            return;
        }
        std::string native;
        struct stat st {};
        // Tested before the default extension and CheckFile, since CheckFile would refuse a folder
        // instead of opening it.
        if (ToNativePath(full, native) && Exists(native, st) && S_ISDIR(st.st_mode)) {
            // A folder's path opens the folder; the name box is empty
            // before the hook hears of the new folder (it may fill it).
            SetDlgItemTextW(d.Dialog, edt1, u"");
            // After a failure the typed text is put back so that the user can correct it.
            if (!ChangeFolder(d, full)) SetDlgItemTextW(d.Dialog, edt1, name.c_str());
            return;
        }
        std::u16string path = full;
        if (d.Save && !d.DefExt.empty() && !HasExtension(LeafOf(path))) {
            std::string probe;
            // With the default extension "txt", "notes" becomes "notes.txt" unless something
            // called "notes" already exists. CheckFile then sees the final name, so the overwrite
            // question is about the file really returned.
            if (!(ToNativePath(path, probe) && Exists(probe, st))) path += u"." + d.DefExt;
        }
        if (!CheckFile(d, path)) return;
        Finish(d, FolderOf(path), {LeafOf(path)});
        return;
    }
    for (const auto& name : names) {
        // Several names must be plain names in the current folder, as the answer carries just one
        // folder for all of them.
        if (name.find(u'/') != std::u16string::npos || HasWildcards(name)) {
            Warn(d, name + u"\nThe file name is not valid.");
            return;
        }
        // All names are checked before Finish, so one refusal leaves the caller's record
        // unchanged.
        if (!CheckFile(d, JoinPath(d.Folder, name))) return;
    }
    Finish(d, d.Folder, names);
}

// ---- the hook's child dialog

struct TChildLayout {
    RECT Placeholder{};  // in the child's client area
    bool HasPlaceholder = false;
};

// Dialog procedure of the child: hands each message to the caller's hook unchanged. It finds the
// hook through the parent's state, so that must be stored before the child is created. Without a
// hook, FALSE leaves the message to the default handling.
INT_PTR ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const HWND parent = GetParent(hwnd);
    TFileDialog* d = parent ? DialogOf(parent) : nullptr;
    const LPOFNHOOKPROC hook = d && d->Ofn && (d->Ofn->Flags & OFN_ENABLEHOOK) ? d->Ofn->lpfnHook : nullptr;
    if (!hook) return FALSE;
    return INT_PTR(hook(hwnd, msg, wParam, lParam));
}

// The child's template: the caller's (as a control of the dialog) or an
// empty one. nullopt with the error code when it cannot be had.
std::optional<TTemplateBytes> ChildTemplate(const OPENFILENAMEW& ofn, DWORD& error) {
    TDialogTemplate t;
    if (ofn.Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) {
        std::span<const uint8_t> bytes;
        // When both template flags are set, the one in memory is used and the resource name is
        // ignored.
        if (ofn.Flags & OFN_ENABLETEMPLATEHANDLE) {
            if (!ofn.hInstance) {
                error = CDERR_NOHINSTANCE;
                return std::nullopt;
            }
            bytes = std::span(reinterpret_cast<const uint8_t*>(ofn.hInstance), kMaxInMemoryTemplate);
        } else {
            if (!ofn.lpTemplateName) {
                error = CDERR_NOTEMPLATE;
                return std::nullopt;
            }
            const HRSRC found = FindResourceW(ofn.hInstance, ofn.lpTemplateName, u"DIALOG");
            // A missing resource and one that fails to load both end as a null pointer and give
            // the same error code.
            const void* data = found ? LockResource(LoadResource(ofn.hInstance, found)) : nullptr;
            if (!data) {
                error = CDERR_FINDRESFAILURE;
                return std::nullopt;
            }
            bytes = std::span(static_cast<const uint8_t*>(data), SizeofResource(ofn.hInstance, found));
        }
        auto read = user::ReadDialogTemplate(bytes);
        if (!read) {
            error = CDERR_NOTEMPLATE;
            return std::nullopt;
        }
        t = std::move(*read);
        t.Extended = false;
    } else {
        UseMessageFont(t);
    }
    // Whatever the caller's template says, the child becomes a frameless child window. DS_CONTROL
    // lets Tab move between its controls and the dialog's, and WS_CLIPSIBLINGS stops it from
    // painting over the standard controls above it.
    t.Style = (t.Style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME)) | WS_CHILD |
              WS_VISIBLE | DS_CONTROL | WS_CLIPSIBLINGS;
    // LayOut places the child over the client area from the corner, and a child window cannot have
    // a menu.
    t.X = t.Y = 0;
    t.Menu = {};
    return WriteDialogTemplate(t);
}

RECT RectIn(HWND hwnd, HWND parent) {
    RECT r;
    GetWindowRect(hwnd, &r);
    // Converts both corners from screen coordinates into the parent's client area; the RECT is
    // passed as two points.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Only controls listed here are placed by LayOut and followed by Resized, so a control added to
// OuterTemplate needs its id here too.
const int kStandardIds[] = {stc4, cmb2, kUpFolderButton, lst1, stc2, edt1, stc3, cmb1, IDOK, IDCANCEL, chx1};

// Places the standard controls (at the placeholder, or above the child's
// controls), the child over the whole client area, and sizes the dialog.
void LayOut(TFileDialog& d) {
    SIZE area{kAreaW, kAreaH};
    {
        RECT r{0, 0, kAreaW, kAreaH};
        MapDialogRect(d.Dialog, &r);
        area = SIZE{r.right, r.bottom};
    }
    POINT origin{0, 0};
    SIZE client = area;
    std::vector<TPlacedControl> childControls;
    if (d.Child) {
        RECT childClient;
        GetClientRect(d.Child, &childClient);
        const HWND placeholder = GetDlgItem(d.Child, stc32);
        RECT p{0, 0, 0, 0};
        int dx = 0, dy = 0;
        if (placeholder) {
            p = RectIn(placeholder, d.Child);
            // How much the placeholder must grow to hold the standard controls. If it is 400 by
            // 250 and the area 500 by 300, dx is 100 and dy 50; a placeholder already large enough
            // gives 0.
            dx = std::max<int>(0, area.cx - (p.right - p.left));
            dy = std::max<int>(0, area.cy - (p.bottom - p.top));
            origin = POINT{p.left, p.top};
        } else {
            // Without a placeholder the child's controls go below the standard ones.
            p = RECT{0, 0, childClient.right, 0};
            // With p.bottom at 0, each child control with a top of 0 or more counts as below and
            // moves down by the full height of the standard controls.
            dy = area.cy;
        }
        for (HWND c = GetWindow(d.Child, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
            if (c == placeholder) continue;
            RECT r = RectIn(c, d.Child);
            // The same two tests say how far the control moves now and whether it moves when the
            // dialog grows; one that is both right of and below the placeholder moves both ways.
            const bool right = r.left >= p.right && placeholder, below = r.top >= p.bottom;
            OffsetRect(&r, right ? dx : 0, below ? dy : 0);
            MoveWindow(c, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
            childControls.push_back({c, r, right, below, false, false});
        }
        if (placeholder) {
            MoveWindow(placeholder, p.left, p.top, area.cx, area.cy, FALSE);
            ShowWindow(placeholder, SW_HIDE);
        }
        // Large enough for the child grown by dx and dy and also for the standard controls at the
        // placeholder's corner.
        client.cx = std::max<LONG>(LONG(childClient.right + dx), LONG(origin.x + area.cx));
        client.cy = std::max<LONG>(LONG(childClient.bottom + dy), LONG(origin.y + area.cy));
        MoveWindow(d.Child, 0, 0, client.cx, client.cy, FALSE);
    }
    d.Placed.clear();
    for (int id : kStandardIds) {
        const HWND c = GetDlgItem(d.Dialog, id);
        if (!c) continue;
        RECT r = RectIn(c, d.Dialog);
        OffsetRect(&r, origin.x, origin.y);
        MoveWindow(c, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
        // The rectangle after the move becomes the base from which Resized works.
        TPlacedControl placed{c, r};
        switch (id) {
            case cmb2: placed.GrowX = true; break;
            case kUpFolderButton: placed.MoveX = true; break;
            case lst1: placed.GrowX = placed.GrowY = true; break;
            case stc2:
            case stc3:
            case chx1: placed.MoveY = true; break;
            case edt1:
            case cmb1: placed.MoveY = placed.GrowX = true; break;
            case IDOK:
            case IDCANCEL: placed.MoveX = placed.MoveY = true; break;
            default: break;
        }
        d.Placed.push_back(placed);
    }
    // The child covers the client area from its corner, so its controls' coordinates need no
    // conversion and can share one list with the standard ones.
    d.Placed.insert(d.Placed.end(), childControls.begin(), childControls.end());
    d.FirstClient = client;
    const DWORD style = DWORD(GetWindowLongPtrW(d.Dialog, GWL_STYLE));
    const DWORD exStyle = DWORD(GetWindowLongPtrW(d.Dialog, GWL_EXSTYLE));
    // Adds the frame and caption around the wanted client size.
    RECT whole{0, 0, client.cx, client.cy};
    AdjustWindowRectEx(&whole, style, FALSE, exStyle);
    const int w = whole.right - whole.left, h = whole.bottom - whole.top;
    // The first size is also the smallest one allowed, so the controls are not squeezed together.
    d.MinTrack = SIZE{w, h};
    // Centred on the owner, else on the screen, and kept on the screen.
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    RECT over{0, 0, screenW, screenH};
    if (d.Ofn->hwndOwner && IsWindowVisible(d.Ofn->hwndOwner)) GetWindowRect(d.Ofn->hwndOwner, &over);
    // The inner max keeps the upper bound from going below 0 when the dialog is wider than the
    // screen; std::clamp requires its bounds in order.
    const int left = std::clamp<int>((over.left + over.right - w) / 2, 0, std::max(0, screenW - w));
    const int top = std::clamp<int>((over.top + over.bottom - h) / 2, 0, std::max(0, screenH - h));
    // Raises WM_SIZE, and with it Resized, so Placed and FirstClient must already be filled.
    SetWindowPos(d.Dialog, nullptr, left, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A new size: the list and the boxes grow, the buttons and the rows below
// move, the child takes the whole client area.
void Resized(TFileDialog& d, int width, int height) {
    // WM_SIZE also arrives before LayOut has recorded anything.
    if (d.Placed.empty()) return;
    // Growth since the first layout, never negative. From 500 to 620 wide, dx is 120: the list
    // gets 120 wider and the OK button moves 120 to the right.
    const int dx = std::max<int>(0, width - d.FirstClient.cx), dy = std::max<int>(0, height - d.FirstClient.cy);
    if (d.Child && IsWindow(d.Child))
        SetWindowPos(d.Child, nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    for (const auto& p : d.Placed) {
        // A hook may have destroyed some of its own controls by now.
        if (!IsWindow(p.Hwnd)) continue;
        // Worked out from the first rectangle each time, not from the present one, so repeated
        // resizing adds up no drift.
        RECT r = p.Base;
        OffsetRect(&r, p.MoveX ? dx : 0, p.MoveY ? dy : 0);
        if (p.GrowX) r.right += dx;
        if (p.GrowY) r.bottom += dy;
        MoveWindow(p.Hwnd, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
}

// ---- the dialog's messages to the hook (CDM_)

LRESULT CopyOut(const std::u16string& text, WPARAM size, LPARAM buffer) {
    auto* out = reinterpret_cast<LPWSTR>(buffer);
    if (out && size > 0) {
        const size_t n = std::min<size_t>(text.size(), size_t(size) - 1);
        std::copy_n(text.data(), n, out);
        out[n] = 0;
    }
    return LRESULT(text.size() + 1);
}

LRESULT DialogMessage(TFileDialog& d, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case CDM_GETSPEC: return CopyOut(TextOf(GetDlgItem(d.Dialog, edt1)), wParam, lParam);
        case CDM_GETFILEPATH: {
            const std::u16string typed = TextOf(GetDlgItem(d.Dialog, edt1));
            const auto names = SplitTypedNames(typed);
            // A single name is made absolute, which also handles a typed path. Otherwise the raw
            // text is appended to the folder as it stands.
            if (names.size() == 1) return CopyOut(AbsolutePath(names.front(), d.Folder), wParam, lParam);
            return CopyOut(JoinPath(d.Folder, typed), wParam, lParam);
        }
        case CDM_GETFOLDERPATH: return CopyOut(d.Folder, wParam, lParam);
        case CDM_SETCONTROLTEXT: {
            const HWND c = GetDlgItem(d.Dialog, int(wParam));
            if (!c) return 0;
            // A null text empties the control.
            SetWindowTextW(c, lParam ? reinterpret_cast<LPCWSTR>(lParam) : u"");
            return 1;
        }
        case CDM_HIDECONTROL: {
            const HWND c = GetDlgItem(d.Dialog, int(wParam));
            if (!c) return 0;
            ShowWindow(c, SW_HIDE);
            return 1;
        }
        case CDM_SETDEFEXT: {
            const auto* text = reinterpret_cast<LPCWSTR>(lParam);
            // Copied, so the hook need not keep its string. A null pointer clears it, and OnOk
            // then adds no extension.
            d.DefExt = text ? std::u16string(text).substr(0, 64) : std::u16string();
            return 1;
        }
        default: return -1;
    }
}

// ---- the dialog

void Initialise(TFileDialog& d) {
    OPENFILENAMEW& ofn = *d.Ofn;
    SetWindowTextW(d.Dialog, d.Title.c_str());
    if (ofn.Flags & OFN_HIDEREADONLY) ShowWindow(GetDlgItem(d.Dialog, chx1), SW_HIDE);
    CheckDlgButton(d.Dialog, chx1, (ofn.Flags & OFN_READONLY) ? BST_CHECKED : BST_UNCHECKED);
    const HWND types = GetDlgItem(d.Dialog, cmb1);
    for (const auto& f : d.Filters)
        SendMessageW(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.Description.c_str()));
    if (d.Filters.empty()) {
        ofn.nFilterIndex = 0;
    } else {
        // An index outside the list becomes 1 and is written back to the caller's record. This has
        // to come before the first ChangeFolder, which picks its patterns by this index.
        if (ofn.nFilterIndex < 1 || ofn.nFilterIndex > d.Filters.size()) ofn.nFilterIndex = 1;
        SendMessageW(types, CB_SETCURSEL, ofn.nFilterIndex - 1, 0);
    }
    SendMessageW(GetDlgItem(d.Dialog, edt1), EM_LIMITTEXT, kMaxTyped, 0);

    // The first folder: the one in the file buffer, the initial folder, the
    // current folder, home, the root.
    std::u16string typed;
    if (ofn.lpstrFile) {
        // The count stops at nMaxFile, so a buffer without a terminator is not read past its end.
        size_t n = 0;
        while (n < ofn.nMaxFile && n < kMaxTyped && ofn.lpstrFile[n]) ++n;
        typed.assign(ofn.lpstrFile, n);
    }
    std::vector<std::u16string> starts;
    std::u16string cwd;
    {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer)) cwd = FromNativePath(buffer);
    }
    // A path is split into a starting folder and a name: "/tmp/a.txt" starts in "/tmp" with
    // "a.txt" in the box.
    if (typed.find(u'/') != std::u16string::npos && !HasWildcards(typed)) {
        const std::u16string full = AbsolutePath(typed, cwd.empty() ? u"/" : cwd);
        starts.push_back(FolderOf(full));
        typed = LeafOf(full);
    }
    if (ofn.lpstrInitialDir && *ofn.lpstrInitialDir) {
        const std::u16string initial(ofn.lpstrInitialDir, std::min(WideLength(ofn.lpstrInitialDir), kMaxTyped));
        starts.push_back(AbsolutePath(initial, cwd.empty() ? u"/" : cwd));
    }
    // If getcwd failed, this start is left out and relative paths above were taken from the root.
    if (!cwd.empty()) starts.push_back(cwd);
    const char* home = getenv("HOME");
    if (home && *home) starts.push_back(FromNativePath(home));
    starts.push_back(u"/");
    // Tried quietly in order until one can be read; starts that fail bring up no warning.
    for (const auto& start : starts)
        if (ChangeFolder(d, start, true)) break;
    // A wildcard as the initial name filters the list, which has to be read again because the
    // folder was listed by file type.
    if (HasWildcards(typed)) {
        d.TypedPattern = typed;
        Refresh(d);
    }
    SetDlgItemTextW(d.Dialog, edt1, typed.c_str());
}

// Sets the dialog up, then sends each command to the function that handles it. Ending with 1 means
// a chosen file, 0 cancel or a buffer that is too small, and -1 a set-up failure.
INT_PTR FileDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    TFileDialog* d = DialogOf(hwnd);
    switch (msg) {
        case WM_INITDIALOG: {
            d = reinterpret_cast<TFileDialog*>(lParam);
            SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
            d->Dialog = hwnd;
            Initialise(*d);
            const OPENFILENAMEW& ofn = *d->Ofn;
            // A hook without a template gets an empty child, and a template without a hook still
            // shows its controls.
            if (ofn.Flags & (OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) {
                DWORD error = 0;
                const auto bytes = ChildTemplate(ofn, error);
                if (!bytes) {
                    // Recorded before the dialog ends, so Run reports this cause and not the
                    // general dialog failure.
                    d->Error = error;
                    EndDialog(hwnd, -1);
                    return TRUE;
                }
                d->Child = CreateDialogIndirectParamW(nullptr, bytes->Get(), hwnd, ChildProc,
                                                      reinterpret_cast<LPARAM>(d->Ofn));
                if (!d->Child) {
                    d->Error = CDERR_DIALOGFAILURE;
                    EndDialog(hwnd, -1);
                    return TRUE;
                }
                // Under the standard controls: they are drawn and clicked first.
                SetWindowPos(d->Child, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            }
            LayOut(*d);
            // Set only after the layout, so the hook first hears CDN_INITDONE with the controls in
            // place and then the first folder.
            d->Initialised = true;
            Notify(*d, CDN_INITDONE);
            Notify(*d, CDN_FOLDERCHANGE);
            SetFocus(GetDlgItem(hwnd, edt1));
            SendDlgItemMessageW(hwnd, edt1, EM_SETSEL, 0, -1);
            // FALSE because the focus was set here; TRUE would let the system move it to the first
            // control.
            return FALSE;
        }
        case WM_COMMAND: {
            if (!d) return FALSE;
            const int id = LOWORD(wParam);
            const WORD code = HIWORD(wParam);
            if (id == lst1 && code == LBN_SELCHANGE) {
                SelectionChanged(*d);
            } else if (id == lst1 && code == LBN_DBLCLK) {
                const auto selected = SelectedEntries(*d);
                // A double click opens a single folder; on files it acts like OK, using the names
                // the selection put into the box.
                if (selected.size() == 1 && d->Entries[selected.front()].Folder) {
                    const auto& e = d->Entries[selected.front()];
                    if (e.ValidName) ChangeFolder(*d, JoinPath(d->Folder, e.Display));
                } else if (!selected.empty()) {
                    OnOk(*d);
                }
            } else if (id == cmb1 && code == CBN_SELCHANGE) {
                const LRESULT at = SendDlgItemMessageW(hwnd, cmb1, CB_GETCURSEL, 0, 0);
                // Choosing the same type again changes nothing, and a typed wildcard stays in
                // force. A different type replaces the wildcard.
                if (at >= 0 && DWORD(at + 1) != d->Ofn->nFilterIndex) {
                    d->Ofn->nFilterIndex = DWORD(at + 1);
                    d->TypedPattern.clear();
                    Refresh(*d);
                    Notify(*d, CDN_TYPECHANGE);
                }
            } else if (id == cmb2 && code == CBN_SELCHANGE) {
                const LRESULT at = SendDlgItemMessageW(hwnd, cmb2, CB_GETCURSEL, 0, 0);
                if (at >= 0 && size_t(at) < d->ComboFolders.size()) {
                    // A copy, because ChangeFolder rebuilds ComboFolders and a reference into it
                    // would dangle.
                    const std::u16string to = d->ComboFolders[size_t(at)];
                    // If the folder cannot be read, the combo is filled again so that it shows the
                    // current folder and not the refused one.
                    if (to != d->Folder && !ChangeFolder(*d, to)) FillFolderCombo(*d);
                }
            } else if (id == kUpFolderButton && code == BN_CLICKED) {
                if (d->Folder != u"/") ChangeFolder(*d, FolderOf(d->Folder));
            } else if (id == IDOK) {
                OnOk(*d);
            } else if (id == IDCANCEL) {
                EndDialog(hwnd, 0);
            } else {
                return FALSE;
            }
            return TRUE;
        }
        case WM_SIZE:
            if (d && wParam != SIZE_MINIMIZED) Resized(*d, LOWORD(lParam), HIWORD(lParam));
            return FALSE;
        case WM_GETMINMAXINFO:
            if (d && d->MinTrack.cx) {
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                info->ptMinTrackSize = POINT{d->MinTrack.cx, d->MinTrack.cy};
            }
            return FALSE;
        default:
            if (d && msg >= CDM_FIRST && msg <= CDM_SETDEFEXT) {
                // A dialog procedure's return value only says that the message was handled; the
                // sender's result goes through DWLP_MSGRESULT.
                SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, DialogMessage(*d, msg, wParam, lParam));
                return TRUE;
            }
            return FALSE;
    }
}

// Describes the standard controls in dialog units within an area of 284 by 186. LayOut may later
// shift them as a group to the hook's placeholder.
TTemplateBytes OuterTemplate(const TFileDialog& d) {
    TDialogTemplate t;
    // WS_CLIPCHILDREN keeps the dialog's own painting off the controls, which cuts flicker while
    // resizing.
    t.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_3DLOOK | WS_CLIPCHILDREN;
    if (d.Ofn->Flags & OFN_ENABLESIZING) t.Style |= WS_THICKFRAME;
    t.Cx = kAreaW;
    t.Cy = kAreaH;
    t.Title = d.Title;
    UseMessageFont(t);
    // LBS_NOINTEGRALHEIGHT keeps the exact height given; otherwise the list would shrink to whole
    // rows and leave a gap.
    const DWORD listStyle = LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS | WS_VSCROLL | WS_BORDER | WS_TABSTOP |
                            ((d.Ofn->Flags & OFN_ALLOWMULTISELECT) && !d.Save ? LBS_EXTENDEDSEL : 0);
    // The labels precede the controls their mnemonics lead to. The combos' heights of 150 and 100
    // include the opened list, not just the closed box.
    t.Items = {
            TemplateItem(kStaticAtom, u"Look &in:", SS_LEFT, 7, 7, 40, 9, stc4),
            TemplateItem(kComboBoxAtom, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 50, 5, 180, 150, cmb2),
            TemplateItem(kButtonAtom, u"&Up", BS_PUSHBUTTON | WS_TABSTOP, 234, 4, 43, 14, kUpFolderButton),
            TemplateItem(kListBoxAtom, u"", listStyle, 7, 22, 270, 108, lst1),
            TemplateItem(kStaticAtom, u"File &name:", SS_LEFT, 7, 138, 52, 9, stc2),
            TemplateItem(kEditAtom, u"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, 62, 136, 158, 13, edt1),
            TemplateItem(kStaticAtom, u"Files of &type:", SS_LEFT, 7, 155, 52, 9, stc3),
            TemplateItem(kComboBoxAtom, u"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 62, 153, 158, 100, cmb1),
            TemplateItem(kButtonAtom, d.Save ? u"&Save" : u"&Open", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 226, 135,
                         51, 14, IDOK),
            TemplateItem(kButtonAtom, u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 226, 152, 51, 14, IDCANCEL),
            TemplateItem(kButtonAtom, u"Open as &read-only", BS_AUTOCHECKBOX | WS_TABSTOP, 62, 170, 158, 10, chx1),
    };
    return WriteDialogTemplate(t);
}

// Common path of both exported functions: checks the record, builds the state and the template,
// and runs the dialog until it is closed.
BOOL Run(LPOPENFILENAMEW ofn, bool save) {
    gExtendedError = 0;
    if (!ofn) {
        gExtendedError = CDERR_INITIALIZATION;
        return FALSE;
    }
    if (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != OPENFILENAME_SIZE_VERSION_400W) {
        gExtendedError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    // The answer is written into this buffer, so the dialog does not open without one.
    if (!ofn->lpstrFile || ofn->nMaxFile == 0) {
        gExtendedError = CDERR_INITIALIZATION;
        return FALSE;
    }
    if ((ofn->Flags & OFN_ENABLEHOOK) && !ofn->lpfnHook) {
        gExtendedError = CDERR_NOHOOK;
        return FALSE;
    }
    TFileDialog d;
    d.Ofn = ofn;
    d.Save = save;
    d.Filters = ParseFilter(ofn->lpstrFilter);
    if (ofn->lpstrTitle && *ofn->lpstrTitle)
        d.Title.assign(ofn->lpstrTitle, std::min<size_t>(WideLength(ofn->lpstrTitle), 1024));
    else
        d.Title = save ? u"Save As" : u"Open";
    if (ofn->lpstrDefExt) d.DefExt.assign(ofn->lpstrDefExt, std::min<size_t>(WideLength(ofn->lpstrDefExt), 64));
    const TTemplateBytes bytes = OuterTemplate(d);
    // Does not return until the dialog has closed, so the state and the template on this stack
    // frame outlive their use.
    const INT_PTR result =
            DialogBoxIndirectParamW(nullptr, bytes.Get(), ofn->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&d));
    if (result == 1) return TRUE;
    // A cause recorded by the dialog comes first, then the general failure for a negative result;
    // a plain cancel leaves 0.
    gExtendedError = d.Error ? d.Error : result < 0 ? CDERR_DIALOGFAILURE : 0;
    return FALSE;
}

}  // namespace

}  // namespace vlx::platform::dialogs

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) { return vlx::platform::dialogs::Run(ofn, false); }
BOOL GetSaveFileNameW(LPOPENFILENAMEW ofn) { return vlx::platform::dialogs::Run(ofn, true); }
// Gives the calling thread's own value. Both Run and ChooseColorA reset it on entry, so it speaks
// only of the latest dialog on that thread.
DWORD CommDlgExtendedError() { return vlx::platform::dialogs::gExtendedError; }
