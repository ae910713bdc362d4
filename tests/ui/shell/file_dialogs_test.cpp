// The program's Open and Save dialogs: documents chosen in the open dialog,
// and a name typed without an extension in the save dialog taking the
// chosen type's.

#include "ui/shell/file_dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "document/document.h"
#include "foundation/unicode.h"
#include "platform/dialogs/commdlg_defs.h"
#include "platform/user/dialog_api.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/docwindow/templates.h"
#include "ui/framework/app.h"
#include "ui/framework/common_dialogs.h"
#include "ui/shell/main_window.h"
#include "ui/shell/save_commands.h"

namespace vlx::testing {
namespace {

namespace fs = std::filesystem;
namespace hl = platform::headless;

// What the user does, run inside the dialog's own loop.
std::function<void(HWND)> gUser;

// Runs the stored step once: std::exchange empties gUser before the step starts, so a WM_APP
// dispatched while the step is still working finds nothing to repeat. The step receives the active
// window, which is the dialog as long as the message is dispatched from the dialog's own loop.
LRESULT UserProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_APP) return DefWindowProcW(hwnd, msg, wParam, lParam);
    if (gUser) std::exchange(gUser, nullptr)(GetActiveWindow());
    return 0;
}

// Sends the dialog the notification a control gives its parent, with the id in the low word and
// the code in the high word. Selecting through LB_SETSEL or CB_SETCURSEL raises no notification,
// so the steps send LBN_SELCHANGE or CBN_SELCHANGE through here afterwards.
void Command(HWND dialog, int id, WORD code = BN_CLICKED) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

class FileDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = UserProc;
        wc.lpszClassName = u"VlxFileDialogsUser";
        RegisterClassW(&wc);
        helper = CreateWindowExW(0, u"VlxFileDialogsUser", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folder.
        folder = fs::temp_directory_path() / ("vlx-filedialogs-" + std::to_string(getpid()));
        fs::create_directories(folder);
        for (const char* name : {"a.rtf", "b.rtf", "c.txt"}) std::ofstream(folder / name) << "x";
        InstallFileDialogs();
    }
    void TearDown() override {
        // Both hooks are globals that outlive the fixture, so they are emptied for the tests that
        // follow.
        AskOpenFileNames = nullptr;
        ChooseSaveFileName = nullptr;
        DestroyWindow(helper);
        delete app;
        hl::PumpUntilIdle();
        fs::remove_all(folder);
        gUser = nullptr;
    }
    // Must be called before the dialog is opened, because that call returns only once the dialog
    // has closed. The message is posted, not sent, so it waits in the queue until the dialog's
    // loop takes it. There is room for one step; a second call replaces one that has not run.
    void User(std::function<void(HWND)> step) {
        gUser = std::move(step);
        PostMessageW(helper, WM_APP, 0, 0);
    }
    // An empty name gives the folder itself with a trailing separator, since path / "" appends
    // one.
    std::u16string Path(const char* name) const { return Utf8ToUtf16((folder / name).string()); }

    TApp* app = new TApp();
    HWND helper = nullptr;
    fs::path folder;
};

TEST_F(FileDialogsTest, TheOpenDialogAnswersTheChosenDocuments) {
    ASSERT_TRUE(AskOpenFileNames);
    // Start in the fixture folder: the dialog opens where the last choice was.
    CommonDialogMemory() = TCommonDialogMemory{};
    User([this](HWND d) {
        // Confirming a folder's path moves the dialog there and keeps it open, so the list can
        // then be searched for the two files.
        SetDlgItemTextW(d, edt1, Path("").c_str());
        Command(d, IDOK);
        const HWND list = GetDlgItem(d, lst1);
        for (const char16_t* name : {u"a.rtf", u"b.rtf"})
            SendMessageW(list, LB_SETSEL, TRUE,
                         SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name)));
        Command(d, lst1, LBN_SELCHANGE);
        Command(d, IDOK);
    });
    std::vector<std::u16string> files;
    int32_t filterIndex = kOpenFilterAllDocuments;
    // Starts as true so that the check for false below proves the call wrote it.
    bool readOnly = true;
    ASSERT_TRUE(AskOpenFileNames(files, filterIndex, readOnly));
    EXPECT_EQ(files, (std::vector<std::u16string>{Path("a.rtf"), Path("b.rtf")}));
    EXPECT_EQ(filterIndex, kOpenFilterAllDocuments);
    EXPECT_FALSE(readOnly);
}

TEST_F(FileDialogsTest, ANameWithoutExtensionTakesTheChosenFormats) {
    ASSERT_TRUE(ChooseSaveFileName);
    TDoc doc;
    TSaveDialogRequest request;
    request.Title = u"Save Document As";
    request.FileName = Path("Untitled.rtf");
    // Differs from the format picked in the dialog, so the 2 expected below can only come from the
    // type list.
    request.Format = 0;
    User([](HWND d) {
        // The type list holds the savable formats in their order.
        SendDlgItemMessageW(d, cmb1, CB_SETCURSEL, WPARAM(SaveFilterIndexOfFormat(2) - 1), 0);
        Command(d, cmb1, CBN_SELCHANGE);
        SetDlgItemTextW(d, edt1, u"letter");
        Command(d, IDOK);
    });
    ASSERT_TRUE(ChooseSaveFileName(doc, request));
    EXPECT_EQ(request.Format, 2);
    // The typed "letter" is completed twice: with the folder of the suggested Untitled.rtf and
    // with the extension of format 2.
    EXPECT_EQ(request.FileName, Path("letter.docx"));

    // Cancel answers false and leaves the request alone.
    User([](HWND d) { Command(d, IDCANCEL); });
    EXPECT_FALSE(ChooseSaveFileName(doc, request));
    EXPECT_EQ(request.FileName, Path("letter.docx"));
}

}  // namespace
}  // namespace vlx::testing
