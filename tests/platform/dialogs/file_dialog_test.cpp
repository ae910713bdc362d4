// The open and save dialogs on a fixture folder: the list and the filter,
// several files chosen, the overwrite question, a hook with a child
// template and its notifications, the dialog's messages, and bad input
// (names that are not UTF-8, unreadable folders, link loops, a buffer of
// one character, a large folder).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/dialogs/commdlg_defs.h"
#include "platform/dialogs/file_listing.h"
#include "platform/dialogs/template_writer.h"
#include "platform/kernel/native_path.h"
#include "platform/user/dialog_api.h"
#include "platform/user/input.h"
#include "tests/platform/user/user_test_support.h"

namespace vlx::testing {
namespace {

namespace fs = std::filesystem;
namespace headless = platform::headless;
using namespace platform::dialogs;

// A key as the dialog's loop hands it over, at once: the steps below run
// inside the loop, where queued input would come after their next step.
void Key(HWND dialog, int vk) {
    // The message is aimed at the focused control, or at the dialog if nothing has the focus.
    // IsDialogMessageW then turns Enter into the default button and Escape into Cancel.
    MSG m{GetFocus() ? GetFocus() : dialog, WM_KEYDOWN, WPARAM(vk), 1, 0, {}};
    IsDialogMessageW(dialog, &m);
}
// Used to answer a question box by letter: 'y' or 'n' presses the button with that mnemonic.
void Char(HWND dialog, char16_t c) {
    MSG m{GetFocus() ? GetFocus() : dialog, WM_CHAR, WPARAM(c), 1, 0, {}};
    IsDialogMessageW(dialog, &m);
}

std::u16string U16(const fs::path& p) { return platform::FromNativePath(p.string()); }

// Joins the rows with '|', so one string comparison checks content and order together. Folders
// carry a trailing slash, as in "sub/|a.rtf".
std::u16string ListText(HWND dialog) {
    std::u16string out;
    const HWND list = GetDlgItem(dialog, lst1);
    const LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        // LB_GETTEXT takes no buffer size, so a row must stay below 512 characters.
        char16_t buffer[512] = {};
        SendMessageW(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buffer));
        if (!out.empty()) out += u"|";
        out += buffer;
    }
    return out;
}

std::u16string ItemText(HWND dialog, int id) {
    char16_t buffer[1024] = {};
    GetDlgItemTextW(dialog, id, buffer, 1024);
    return buffer;
}

// Selects the list rows whose text is one of `names`, as a click would.
void SelectRows(HWND dialog, std::initializer_list<std::u16string_view> names) {
    const HWND list = GetDlgItem(dialog, lst1);
    // An extended-selection list takes LB_SETSEL with the row in lParam and adds to the selection;
    // a single-selection list takes LB_SETCURSEL with the row in wParam, where each call replaces
    // the last choice.
    const bool multi = (GetWindowLongPtrW(list, GWL_STYLE) & LBS_EXTENDEDSEL) != 0;
    for (auto name : names) {
        // The message needs a terminated string, which a string_view does not promise.
        const std::u16string text(name);
        const LRESULT row = SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
        ASSERT_GE(row, 0) << std::string(text.begin(), text.end());
        SendMessageW(list, multi ? LB_SETSEL : LB_SETCURSEL, multi ? TRUE : WPARAM(row), multi ? LPARAM(row) : 0);
    }
    // Selecting by message does not notify the parent, so the notification of a real click is sent
    // by hand. Without it the dialog would not learn of the new selection.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(lst1, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

// Sent, not posted: the call returns only after the dialog has handled the command. If that opens
// a question, it returns once the question is closed, which is why such steps call Then()
// beforehand.
void Command(HWND dialog, int id, WORD code = BN_CLICKED) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The index counts from 0 as in the combo box, while nFilterIndex counts from 1: ChooseType(d, 1)
// ends up as filter index 2.
void ChooseType(HWND dialog, int index) {
    SendDlgItemMessageW(dialog, cmb1, CB_SETCURSEL, WPARAM(index), 0);
    Command(dialog, cmb1, CBN_SELCHANGE);
}

// What the hook saw: the message, and for WM_NOTIFY the code and the
// filter index at that moment.
struct THookEvent {
    UINT Msg;
    UINT Code;
    DWORD FilterIndex;
};
// The hook is a plain function pointer and cannot capture a test's locals, so its record and its
// answer are globals that SetUp resets.
std::vector<THookEvent> gHookEvents;
std::function<UINT_PTR(HWND, UINT, WPARAM, LPARAM)> gHookAnswer;

UINT_PTR TestHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // At WM_INITDIALOG lParam is the OPENFILENAMEW itself; in WM_NOTIFY it is an OFNOTIFYW that
    // points to it.
    if (msg == WM_INITDIALOG) gHookEvents.push_back({msg, 0, reinterpret_cast<OPENFILENAMEW*>(lParam)->nFilterIndex});
    if (msg == WM_NOTIFY) {
        const auto* n = reinterpret_cast<const OFNOTIFYW*>(lParam);
        gHookEvents.push_back({msg, n->hdr.code, n->lpOFN->nFilterIndex});
    }
    if (msg == WM_WINDOWPOSCHANGED || msg == WM_DESTROY) gHookEvents.push_back({msg, 0, 0});
    // The event is recorded before the answer runs, so a refused OK still shows up in the list.
    // Without an answer function, 0 leaves the message to the default handling.
    return gHookAnswer ? gHookAnswer(hwnd, msg, wParam, lParam) : 0;
}

// Runs a modal dialog against a fresh folder. The call that opens the dialog blocks the test body,
// so the test queues its steps first, and a helper window runs them from messages that the
// dialog's own loop dispatches. Results go into locals captured by reference, which the test
// checks once the dialog has returned.
class FileDialog : public ::testing::Test {
protected:
    void SetUp() override {
        WindowLog() = TWindowLog{};
        Owner = MakeTopLevel(RECT{50, 50, 750, 550});
        Helper = MakeTopLevel(RECT{800, 50, 850, 100});
        // Runs one step per message. The step leaves the queue before it runs, because it may open
        // a question whose loop enters this handler again, and that call must find the next step
        // in front. A message that arrives with no steps left does nothing.
        WindowLog().Handlers[{Helper, WM_APP}] = [this](HWND, WPARAM, LPARAM) -> LRESULT {
            if (Steps.empty()) return 0;
            auto step = std::move(Steps.front());
            Steps.pop_front();
            Posted = false;
            // The active window is the file dialog or, while a question is open, the question box.
            step(GetActiveWindow());
            if (!Posted && !Steps.empty()) PostMessageW(Helper, WM_APP, 0, 0);
            return 0;
        };
        // The process id keeps test processes running at the same time apart; what an earlier
        // process with the same id left behind is removed first.
        Folder = fs::temp_directory_path() / ("vlx-filedlg-" + std::to_string(getpid()));
        fs::remove_all(Folder);
        fs::create_directories(Folder / "sub");
        // The upper-case extension of notes.RTF checks that filters ignore case, and sub/inner.rtf
        // gives the subfolder something to list.
        for (const char* name : {"a.rtf", "b.rtf", "notes.RTF", "c.txt", "sub/inner.rtf"}) Touch(Folder / name);
        gHookEvents.clear();
        gHookAnswer = nullptr;
        File.fill(0);
    }
    void TearDown() override {
        for (HWND w : {Owner, Helper})
            if (IsWindow(w)) DestroyWindow(w);
        // Lets messages still in the queue run out before the log, and the handler that captures
        // this fixture, is replaced.
        headless::PumpUntilIdle();
        std::error_code ignored;
        // A test may have taken all permissions from "sub", and without them its content could not
        // be removed. The folder may also be gone already, so errors are ignored.
        fs::permissions(Folder / "sub", fs::perms::owner_all, ignored);
        fs::remove_all(Folder, ignored);
        WindowLog() = TWindowLog{};
        gHookAnswer = nullptr;
    }
    static void Touch(const fs::path& p) { std::ofstream(p) << "x"; }
    // Steps run one after the other inside the dialog's loop, each with the
    // active window; a step that opens a question calls Then() first, so
    // that the next step runs inside the question's loop.
    void Script(std::initializer_list<std::function<void(HWND)>> steps) {
        // Has to be called before the dialog is opened: the first message waits in the queue until
        // the dialog's loop picks it up. Steps left from an earlier script are dropped.
        Steps.assign(steps.begin(), steps.end());
        PostMessageW(Helper, WM_APP, 0, 0);
    }
    void Then() {
        Posted = true;
        PostMessageW(Helper, WM_APP, 0, 0);
    }
    // The record points into File and InitialDir of the fixture, so it must not outlive them. Each
    // call assigns InitialDir anew, so use the record from the latest call.
    OPENFILENAMEW Params(DWORD flags) {
        OPENFILENAMEW ofn;
        ofn.hwndOwner = Owner;
        // Pairs of description and patterns; the literal's own terminator supplies the second zero
        // that ends the list. The filter indexes are 1 for RTF, 2 for text and 3 for all files.
        ofn.lpstrFilter = u"Rich Text Format\0*.rtf\0Text\0*.txt;*.text\0All files\0*.*\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = File.data();
        ofn.nMaxFile = DWORD(File.size());
        InitialDir = U16(Folder);
        ofn.lpstrInitialDir = InitialDir.c_str();
        ofn.Flags = flags;
        return ofn;
    }
    std::u16string Path(const char* name) const { return U16(Folder / name); }

    HWND Owner = nullptr, Helper = nullptr;
    fs::path Folder;
    std::u16string InitialDir;
    std::array<char16_t, 4096> File{};
    std::deque<std::function<void(HWND)>> Steps;
    bool Posted = false;
};

TEST_F(FileDialog, OpenListsFoldersFirstAndFollowsTheFileType) {
    std::u16string rtf, txt, all;
    bool ownerDisabled = false;
    Script({[&](HWND d) {
        ownerDisabled = !IsWindowEnabled(Owner);
        rtf = ListText(d);
        ChooseType(d, 1);
        txt = ListText(d);
        ChooseType(d, 2);
        all = ListText(d);
        // Leaves the text filter chosen, so the record should come back with filter index 2.
        ChooseType(d, 1);
        SetFocus(GetDlgItem(d, edt1));
        SetDlgItemTextW(d, edt1, u"c.txt");
        Key(d, VK_RETURN);
    }});
    auto ofn = Params(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER);
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(Owner));
    // Folders are listed under each filter, and *.rtf finds notes.RTF too.
    EXPECT_EQ(rtf, u"sub/|a.rtf|b.rtf|notes.RTF");
    EXPECT_EQ(txt, u"sub/|c.txt");
    EXPECT_EQ(all, u"sub/|a.rtf|b.rtf|c.txt|notes.RTF");
    EXPECT_EQ(std::u16string(File.data()), Path("c.txt"));
    EXPECT_EQ(ofn.nFilterIndex, 2u);
    // Both offsets count characters in the full path: the name "c.txt" is its last 5 and the
    // extension "txt" its last 3.
    EXPECT_EQ(ofn.nFileOffset, Path("c.txt").size() - 5);
    EXPECT_EQ(ofn.nFileExtension, Path("c.txt").size() - 3);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(FileDialog, MultiSelectAnswersTheFolderThenTheNames) {
    std::u16string typed;
    Script({[&](HWND d) {
        SelectRows(d, {u"a.rtf", u"b.rtf", u"notes.RTF"});
        typed = ItemText(d, edt1);
        Command(d, IDOK);
    }});
    auto ofn = Params(OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_EXPLORER);
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(typed, u"\"a.rtf\" \"b.rtf\" \"notes.RTF\"");
    // The folder and each name end with a zero, and one more zero closes the list. The comparison
    // passes the length explicitly because a plain conversion would stop at the first zero.
    const std::u16string expected =
            InitialDir + u'\0' + u"a.rtf" + u'\0' + u"b.rtf" + u'\0' + u"notes.RTF" + u'\0' + u'\0';
    EXPECT_EQ(std::u16string(File.data(), expected.size()), expected);
    // The first name begins right after the folder and its zero.
    EXPECT_EQ(ofn.nFileOffset, InitialDir.size() + 1);

    // One file chosen in the same dialog gives its full path.
    File.fill(0);
    Script({[&](HWND d) {
        SelectRows(d, {u"b.rtf"});
        Command(d, IDOK);
    }});
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(std::u16string(File.data()), Path("b.rtf"));
}

TEST_F(FileDialog, SaveAsksBeforeReplacingAndAddsTheDefaultExtension) {
    std::vector<std::u16string> questions;
    // Makes a step that notes the question's text and answers it. The key is captured by value
    // because the step runs long after this call has returned.
    auto answer = [&](char16_t key) {
        return [&, key](HWND box) {
            char16_t text[1024] = {};
            GetDlgItemTextW(box, 0xFFFF, text, 1024);
            questions.push_back(text);
            Char(box, key);
        };
    };
    Script({[&](HWND d) {
                // The name has no extension; the default one turns it into a.rtf, which exists, so
                // the dialog has to ask.
                SetDlgItemTextW(d, edt1, u"a");
                Then();
                Command(d, IDOK);  // asks; answered No below, the dialog stays
            },
            answer(u'n'),
            [&](HWND d) {
                EXPECT_TRUE(IsWindowVisible(d));
                Then();
                // The edit field still holds the name from the first step, so the same question
                // comes again and is answered Yes this time.
                Command(d, IDOK);
            },
            answer(u'y')});
    auto ofn = Params(OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | OFN_HIDEREADONLY | OFN_EXPLORER);
    ofn.lpstrDefExt = u"rtf";
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(std::u16string(File.data()), Path("a.rtf"));
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], Path("a.rtf") + u" already exists.\nDo you want to replace it?");

    // A new name is taken without a question.
    Script({[&](HWND d) {
        SetDlgItemTextW(d, edt1, u"new.rtf");
        Command(d, IDOK);
    }});
    ASSERT_TRUE(GetSaveFileNameW(&ofn));
    EXPECT_EQ(std::u16string(File.data()), Path("new.rtf"));
    // Still the two questions of the first dialog: new.rtf does not exist, so nothing was asked.
    EXPECT_EQ(questions.size(), 2u);
}

TEST_F(FileDialog, HookWithChildTemplateGetsItsNotificationsInOrder) {
    // A child template: the placeholder at the left, a label right of it.
    platform::user::TDialogTemplate t;
    t.Style = WS_CHILD | DS_CONTROL | DS_3DLOOK;
    t.Cx = 200;
    t.Cy = 90;
    UseMessageFont(t);
    // The placeholder stc32 spans 0 to 120 and the label starts at 130, so the label lies wholly
    // to its right and has to move when the placeholder grows.
    t.Items = {TemplateItem(kStaticAtom, u"", SS_LEFT, 0, 0, 120, 76, stc32),
               TemplateItem(kStaticAtom, u"Preview", SS_LEFT, 130, 4, 60, 9, 500)};
    // The record below points into these bytes, so they have to live until the dialog has
    // returned.
    const auto bytes = WriteDialogTemplate(t);

    std::u16string filePath, folderPath, spec;
    RECT edit{}, label{}, placeholder{};
    HWND child = nullptr;
    gHookAnswer = [&](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> UINT_PTR {
        if (msg == WM_NOTIFY && reinterpret_cast<const OFNOTIFYW*>(lParam)->hdr.code == CDN_FILEOK) {
            // The first OK is refused by the hook.
            static int times = 0;
            // A nonzero DWLP_MSGRESULT keeps the dialog open. The hook must also return TRUE, or
            // the stored result is not used.
            SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, ++times == 1 ? 1 : 0);
            return TRUE;
        }
        // Other messages reach this line too, WM_INITDIALOG first, so the child is known before
        // the first step runs.
        child = hwnd;
        return 0;
    };
    Script({[&](HWND d) {
        // The hook gets the child made from the template; the CDM_ messages go to its parent, the
        // file dialog itself.
        const HWND parent = GetParent(child);
        EXPECT_EQ(parent, d);
        SetDlgItemTextW(d, edt1, u"a.rtf");
        char16_t buffer[600] = {};
        SendMessageW(parent, CDM_GETFILEPATH, 600, reinterpret_cast<LPARAM>(buffer));
        filePath = buffer;
        SendMessageW(parent, CDM_GETFOLDERPATH, 600, reinterpret_cast<LPARAM>(buffer));
        folderPath = buffer;
        SendMessageW(parent, CDM_GETSPEC, 600, reinterpret_cast<LPARAM>(buffer));
        spec = buffer;
        // Too small a buffer: the size it needs.
        EXPECT_EQ(SendMessageW(parent, CDM_GETFOLDERPATH, 2, reinterpret_cast<LPARAM>(buffer)),
                  LRESULT(InitialDir.size() + 1));
        SendMessageW(parent, CDM_SETCONTROLTEXT, IDOK, reinterpret_cast<LPARAM>(u"Take"));
        EXPECT_EQ(ItemText(d, IDOK), u"Take");
        SendMessageW(parent, CDM_HIDECONTROL, stc4, 0);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, stc4)));
        edit = RECT{};
        // Measured before the resize below, and all three in screen coordinates, so they can be
        // compared directly.
        GetWindowRect(GetDlgItem(d, edt1), &edit);
        GetWindowRect(GetDlgItem(child, 500), &label);
        GetWindowRect(GetDlgItem(child, stc32), &placeholder);
        // Causes the CDN_TYPECHANGE in the expected order; index 2 is filter index 3, checked at
        // the end.
        ChooseType(d, 2);
        // Enter on a folder's path changes to it.
        SetFocus(GetDlgItem(d, edt1));
        SetDlgItemTextW(d, edt1, u"sub");
        Key(d, VK_RETURN);
        // Entering a folder clears the typed name, and the list now shows that folder's content.
        EXPECT_EQ(ItemText(d, edt1), u"");
        EXPECT_EQ(ListText(d), u"inner.rtf");
        // Only the size changes; this gives the second WM_WINDOWPOSCHANGED in the expected order.
        SetWindowPos(d, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
        SetDlgItemTextW(d, edt1, u"inner.rtf");
        Command(d, IDOK);  // refused by the hook
        EXPECT_TRUE(IsWindowVisible(d));
        Command(d, IDOK);
    }});
    auto ofn = Params(OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE | OFN_ENABLESIZING | OFN_FILEMUSTEXIST |
                      OFN_HIDEREADONLY);
    ofn.lpfnHook = TestHook;
    // With OFN_ENABLETEMPLATEHANDLE this field carries the address of a template in memory instead
    // of a module.
    ofn.hInstance = reinterpret_cast<HINSTANCE>(const_cast<DLGTEMPLATE*>(bytes.Get()));
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(std::u16string(File.data()), Path("sub/inner.rtf"));
    EXPECT_EQ(filePath, Path("a.rtf"));
    EXPECT_EQ(folderPath, InitialDir);
    EXPECT_EQ(spec, u"a.rtf");
    // The standard controls take the placeholder's place; the label moved
    // right of them.
    EXPECT_LT(edit.right, label.left);
    EXPECT_GE(placeholder.right - placeholder.left, edit.right - edit.left);

    std::vector<UINT> order;
    for (const auto& e : gHookEvents) {
        const UINT m = e.Msg == WM_NOTIFY ? e.Code : e.Msg;
        // One layout pass may move the child several times, so a run of position changes counts as
        // one and the test does not depend on their number.
        if (m == WM_WINDOWPOSCHANGED && !order.empty() && order.back() == WM_WINDOWPOSCHANGED) continue;
        order.push_back(m);
    }
    // In turn: the opening with its first folder, the new file type, the step into "sub", the
    // resize, the refused OK, the accepted OK and the end.
    const std::vector<UINT> expected{WM_INITDIALOG,  WM_WINDOWPOSCHANGED, CDN_INITDONE,        CDN_FOLDERCHANGE,
                                     CDN_TYPECHANGE, CDN_FOLDERCHANGE,    WM_WINDOWPOSCHANGED, CDN_FILEOK,
                                     CDN_FILEOK,     WM_DESTROY};
    EXPECT_EQ(order, expected);
    for (const auto& e : gHookEvents)
        if (e.Msg == WM_NOTIFY && e.Code == CDN_TYPECHANGE) {
            EXPECT_EQ(e.FilterIndex, 3u);
        }
}

// Each case spoils one thing in an otherwise usable record. No steps are queued for them, since
// the call has to fail before a dialog's loop starts.
TEST_F(FileDialog, CancelAndClearFailures) {
    struct TCase {
        const char* Name;
        std::function<void(OPENFILENAMEW&)> Change;
        DWORD Error;
    };
    const TCase cases[] = {
            {"wrong record size", [](OPENFILENAMEW& o) { o.lStructSize = 12; }, CDERR_STRUCTSIZE},
            {"no file buffer", [](OPENFILENAMEW& o) { o.lpstrFile = nullptr; }, CDERR_INITIALIZATION},
            {"a hook flag without a hook", [](OPENFILENAMEW& o) { o.Flags |= OFN_ENABLEHOOK; }, CDERR_NOHOOK},
            {"a template that is not there",
             [](OPENFILENAMEW& o) {
                 o.Flags |= OFN_ENABLETEMPLATE;
                 o.lpTemplateName = u"NO_SUCH_TEMPLATE";
             },
             CDERR_FINDRESFAILURE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto ofn = Params(OFN_EXPLORER);
        c.Change(ofn);
        EXPECT_FALSE(GetOpenFileNameW(&ofn));
        EXPECT_EQ(CommDlgExtendedError(), c.Error);
    }
    // Cancel: FALSE and no error.
    Script({[](HWND d) { Key(d, VK_ESCAPE); }});
    auto ofn = Params(OFN_EXPLORER);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    // Cancel also returns FALSE, so only the zero here tells it from a failure. It also shows that
    // the error of the last case does not linger.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

// The path does not fit, so the call fails and the single character receives the needed length,
// terminator included, instead of text.
TEST_F(FileDialog, BufferOfOneCharacterGetsTheSizeNeeded) {
    char16_t one[1] = {0};
    Script({[&](HWND d) {
        SetDlgItemTextW(d, edt1, u"a.rtf");
        Command(d, IDOK);
    }});
    auto ofn = Params(OFN_EXPLORER | OFN_FILEMUSTEXIST);
    ofn.lpstrFile = one;
    ofn.nMaxFile = 1;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    EXPECT_EQ(size_t(one[0]), Path("a.rtf").size() + 1);
}

TEST_F(FileDialog, NamesThatAreNotUtf8AreShownButNeverChosen) {
    // "bad\xff.rtf" shows as "bad\uFFFD.rtf", which is also a real name here.
    Touch(Folder / "bad\xff.rtf");
    // These three bytes are the valid UTF-8 form of U+FFFD, so this file and the one before show
    // the same text while their names on disk differ.
    Touch(Folder / "bad\xEF\xBF\xBD.rtf");
    fs::create_directory(Folder / "dir\xfe");
    // The link points to itself, so following it never reaches a file.
    fs::create_symlink("loop", Folder / "loop");
    std::u16string listed, typed;
    int warnings = 0;
    auto acknowledge = [&](HWND box) {
        ++warnings;
        Key(box, VK_RETURN);
    };
    Script({[&](HWND d) {
                listed = ListText(d);
                const HWND list = GetDlgItem(d, lst1);
                // The second of the two "bad\uFFFD.rtf" rows is the one with the
                // bad byte (0xFF sorts after the UTF-8 of U+FFFD).
                SendMessageW(list, LB_SETCURSEL, 5, 0);
                Command(d, lst1, LBN_SELCHANGE);
                // Read after the bad row was selected: a name that cannot be turned back into its
                // bytes is not offered in the edit field.
                typed = ItemText(d, edt1);
                SetFocus(list);
                Then();
                Command(d, IDOK);  // refused, with a message
            },
            acknowledge,
            [&](HWND d) {
                SetDlgItemTextW(d, edt1, u"loop");
                Then();
                Command(d, IDOK);  // a link loop is no file: not found
            },
            acknowledge, [](HWND d) { Key(d, VK_ESCAPE); }});
    auto ofn = Params(OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    // All files, so that "loop", which has no extension, is listed as well.
    ofn.nFilterIndex = 3;
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    // Counted from 0, the two equal rows are 4 and 5, and the step above selects row 5.
    EXPECT_EQ(listed, u"dir\uFFFD/|sub/|a.rtf|b.rtf|bad\uFFFD.rtf|bad\uFFFD.rtf|c.txt|loop|notes.RTF");
    EXPECT_EQ(typed, u"");
    EXPECT_EQ(warnings, 2);
    // Both choices were refused and the dialog was cancelled, so the buffer stays empty.
    EXPECT_EQ(File[0], 0);
}

TEST_F(FileDialog, UnreadableAndVanishingFoldersKeepTheDialogUsable) {
    // Permissions do not stop root: then only the vanishing folder is tried.
    const bool permissionsHold = geteuid() != 0;
    if (permissionsHold) fs::permissions(Folder / "sub", fs::perms::none);
    std::u16string folderAfter, message;
    // Runs in the file dialog after the refusal, if there was one. It notes the folder first,
    // because the rest of the step deletes it.
    auto vanish = [&](HWND d) {
        char16_t buffer[600] = {};
        SendMessageW(d, CDM_GETFOLDERPATH, 600, reinterpret_cast<LPARAM>(buffer));
        folderAfter = buffer;
        // The folder goes away while shown: a new type lists nothing.
        fs::permissions(Folder / "sub", fs::perms::owner_all);
        // Removal has to enter "sub", which is why its permissions are given back just before.
        fs::remove_all(Folder);
        ChooseType(d, 2);
        EXPECT_EQ(ListText(d), u"");
        SetDlgItemTextW(d, edt1, u"a.rtf");
        Then();
        Command(d, IDOK);  // not found any more
    };
    auto acknowledge = [&](HWND box) {
        message = ItemText(box, 0xFFFF);
        Key(box, VK_RETURN);
    };
    std::u16string refused;
    if (permissionsHold) {
        // Five steps in two loops: the dialog tries "sub", the box reports the refusal, the dialog
        // loses its folder, the second box reports the missing path, and Escape closes the dialog.
        Script({[&](HWND d) {
                    SetDlgItemTextW(d, edt1, u"sub");
                    Then();
                    Command(d, IDOK);
                },
                [&](HWND box) {
                    refused = ItemText(box, 0xFFFF);
                    Key(box, VK_RETURN);
                },
                vanish, acknowledge, [](HWND d) { Key(d, VK_ESCAPE); }});
    } else {
        Script({vanish, acknowledge, [](HWND d) { Key(d, VK_ESCAPE); }});
    }
    auto ofn = Params(OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    EXPECT_FALSE(GetOpenFileNameW(&ofn));
    if (permissionsHold) {
        EXPECT_EQ(refused, Path("sub") + u" is not accessible.\n\nAccess is denied.");
    }
    // The refused "sub" did not become the current folder.
    EXPECT_EQ(folderAfter, InitialDir);
    EXPECT_EQ(message, Path("a.rtf") + u"\nPath does not exist.\nCheck the path and try again.");
}

TEST_F(FileDialog, FolderOfManyFilesIsListedWhole) {
    const fs::path many = Folder / "many";
    fs::create_directory(many);
    constexpr int kFiles = 100000;
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = (many / ("f" + std::to_string(i) + ".rtf")).string();
        // Each descriptor is closed at once; keeping 100000 open would run into the usual limit
        // per process.
        const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    LRESULT count = 0;
    Script({[&](HWND d) {
        // Counted in the first step, so the whole list has to be there when the dialog starts to
        // handle messages. The folder has no subfolders, so the rows are exactly the files.
        count = SendDlgItemMessageW(d, lst1, LB_GETCOUNT, 0, 0);
        SetDlgItemTextW(d, edt1, u"f99999.rtf");
        Command(d, IDOK);
    }});
    auto ofn = Params(OFN_EXPLORER | OFN_FILEMUSTEXIST);
    // Kept in a local because the record stores only the pointer, which has to stay valid during
    // the call.
    const std::u16string dir = U16(many);
    ofn.lpstrInitialDir = dir.c_str();
    ASSERT_TRUE(GetOpenFileNameW(&ofn));
    EXPECT_EQ(count, kFiles);
    EXPECT_EQ(std::u16string(File.data()), U16(many / "f99999.rtf"));
}

TEST(FileListing, PatternsFiltersPathsAndTypedNames) {
    // The cases pin down the matching: the whole name must match, blanks around ';' do not count,
    // *.* takes names without a dot, '?' stands for exactly one character, an empty list matches,
    // and case is ignored beyond ASCII too.
    const struct {
        const char16_t* Name;
        const char16_t* Patterns;
        bool Matches;
    } patterns[] = {
            {u"a.rtf", u"*.rtf", true},
            {u"A.RTF", u"*.rtf", true},
            {u"a.rtf.bak", u"*.rtf", false},
            {u"a.txt", u"*.rtf; *.txt", true},
            {u"noext", u"*.*", true},
            {u"ab", u"a?", true},
            {u"abc", u"a?", false},
            {u"x", u"", true},
            {u"\u00C9t\u00E9.doc", u"\u00E9*.DOC", true},
    };
    for (const auto& p : patterns) EXPECT_EQ(MatchesPatterns(p.Name, p.Patterns), p.Matches) << int(p.Matches);

    auto pairs = ParseFilter(u"Text\0*.txt\0All\0*.*\0");
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].Patterns, u"*.*");
    // A description without its patterns ends the list.
    EXPECT_EQ(ParseFilter(u"Text\0").size(), 0u);
    EXPECT_TRUE(ParseFilter(nullptr).empty());

    // The relative path is resolved by text alone: ".." drops "a" from /home/u/a and "." adds
    // nothing.
    EXPECT_EQ(AbsolutePath(u"../b/./c.rtf", u"/home/u/a"), u"/home/u/b/c.rtf");
    // Going up from the root stays at the root.
    EXPECT_EQ(AbsolutePath(u"/../..", u"/x"), u"/");
    EXPECT_EQ(FolderOf(u"/a.rtf"), u"/");
    // Ordered from the root down and ending with the path itself.
    EXPECT_EQ(AncestorsOf(u"/home/u"), (std::vector<std::u16string>{u"/", u"/home", u"/home/u"}));
    // With quotes each quoted part is a name and the blanks between are dropped; without quotes
    // the whole text is one name, so its blank is kept.
    EXPECT_EQ(SplitTypedNames(u" \"a b.rtf\" \"c.rtf\" "), (std::vector<std::u16string>{u"a b.rtf", u"c.rtf"}));
    EXPECT_EQ(SplitTypedNames(u"plain name.rtf"), (std::vector<std::u16string>{u"plain name.rtf"}));
}

}  // namespace
}  // namespace vlx::testing
