// Every id of the file, edit and view blocks, run in the whole program on the
// headless display: on a small document, with no document and on a
// read-only document. Nothing crashes; a command that changes the document
// leaves exactly one undo step, which gives the document back; a command
// that is not available changes nothing; a read-only document keeps its
// text. Dialogs are cancelled as soon as they show, questions answered
// Cancel or No.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "document/document.h"
#include "document/model_dump.h"
#include "document/state_flags.h"
#include "foundation/message_boxes.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "graphics/canvas.h"
#include "graphics/pictures/bitmaps.h"
#include "platform/shell/shell_open.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/framework/app.h"
#include "ui/framework/forms.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"
#include "ui/shell/project_commands.h"
#include "ui/shell/save_commands.h"
#include "ui/shell/save_pictures.h"
#include "ui/shell/startup.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// Cancels every modal form at its first idle moment.
struct TDialogCanceller : TObject {
    int32_t Cancelled = 0;
    // Runs as the application's idle handler. A form that already has a result is left alone, so
    // its own answer is kept and it is not counted twice.
    void Idle(TObject*) {
        TForm* form = FormOfWindow(GetActiveWindow());
        if (form && (form->FormState & fsModal) && form->ModalResult == mrNone) {
            form->ModalResult = mrCancel;
            ++Cancelled;
        }
    }
};

// The commands that end the program (Exit, Factory settings, the portable
// installation): each closes the main window, which ends the walk.
bool EndsTheProgram(int32_t id) { return id == 360 || id == 647 || id == 660; }

// Run() starts the real program and calls a test's function once the main window is shown; Walk()
// is such a function, going through command ids inside the running program. The counters are
// members so that a test can check them after Run() has returned.
class ProgramCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folder.
        // Whatever an earlier process with the same id left behind is removed next.
        folder = fs::temp_directory_path() / ("vlx-walk-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        settings = folder / "Vellumix.ini";
        // An empty settings file, which Run() names on the command line.
        std::ofstream(settings) << "";
        file = folder / "walk.rtf";
        // Reopen() writes the same text when the file has gone, so a change here belongs there
        // too.
        std::ofstream(file) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 One {\\b bold} word.\\par "
                               "Second paragraph here.\\par Third.\\par}";
    }
    void TearDown() override {
        UninstallDocDispatcher();
        // With an error code, a file that cannot be deleted does not throw out of the teardown.
        std::error_code error;
        fs::remove_all(folder, error);
    }

    // Handles what a command has posted, without waiting when the queue is empty. The limit of 50
    // keeps windows that go on posting messages from holding up the walk.
    void Pump() {
        MSG msg;
        for (int32_t i = 0; i < 50 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            if (msg.message == WM_QUIT) break;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // Gives the walked document, active, for the next command. It is reused while it is still open
    // and otherwise opened again from the file; null means that opening failed.
    TDoc* Reopen(bool readOnly) {
        const std::u16string name = Utf8ToUtf16(file.string());
        if (TDoc* doc = FindOpenDocument(name, true)) {
            ActivateDocument(doc);
            return doc;
        }
        // A command may have deleted or moved the file.
        if (!fs::exists(file))
            std::ofstream(file) << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 One {\\b bold} word.\\par "
                                   "Second paragraph here.\\par Third.\\par}";
        // The read-only flag is set just for this one opening. It is cleared again before the
        // result is looked at, so a failed opening does not leave it set.
        if (readOnly) DispatcherStateFlags |= kDispatchReadOnly;
        const bool opened = DocDispatcher()->OpenFile(name);
        DispatcherStateFlags &= uint16_t(~kDispatchReadOnly);
        if (!opened) return nullptr;
        TDoc* doc = FindOpenDocument(name, true);
        if (doc) ActivateDocument(doc);
        return doc;
    }

    // Closes every document but the walked one, without asking.
    void CloseOthers(const TDoc* keep) {
        // Closing changes the dispatcher's list of documents, so they are collected first and
        // closed in a second loop. With null for keep, all of them are closed.
        std::vector<TDoc*> others;
        for (TDoc* doc : DocDispatcher()->Documents())
            if (doc != keep) others.push_back(doc);
        for (TDoc* doc : others) {
            doc->SetModified(false);
            DocDispatcher()->CloseDocument(doc, false);
        }
    }

    // Takes each id of the inclusive ranges through the same steps: prepare the document, dump it,
    // run the command, dump it again and undo any change. A failed ASSERT leaves only this
    // function, so Run() still closes the program, but the remaining ids are not run.
    void Walk(const std::vector<std::pair<int32_t, int32_t>>& ranges, bool withDocument, bool readOnly) {
        for (const auto& [first, last] : ranges)
            for (int32_t id = first; id <= last; ++id) {
                if (EndsTheProgram(id)) continue;
                // Adds the command id to each failure reported during this turn of the loop.
                SCOPED_TRACE("command " + std::to_string(id));
                TDoc* doc = nullptr;
                if (withDocument) {
                    doc = Reopen(readOnly);
                    ASSERT_NE(doc, nullptr);
                    // An earlier command may have opened further documents, and this one must not
                    // act on them.
                    CloseOthers(doc);
                } else {
                    CloseOthers(nullptr);
                    ASSERT_EQ(ActiveDocument(), nullptr);
                }
                const std::string before = doc ? DumpDocument(*doc) : std::string();
                const int32_t undoBefore = doc ? doc->UndoIndex : 0;
                // Asked before the command runs, since running it may change whether it is
                // available.
                const bool enabled = CommandManager().IsCommandEnabled(id);
                ExecuteCommand(id);
                // Work that the command posted has to be done before the second dump, or its
                // change would be blamed on the next id.
                Pump();
                ++ran;
                // The command may have closed the document, in which case doc must not be touched
                // any more. It is looked up by name for that reason.
                if (!doc || !FindOpenDocument(Utf8ToUtf16(file.string()), true)) continue;
                // 7410 is run when the command left the document in header and footer mode, before
                // the dump is taken.
                if (doc->HeaderFooterMode()) ExecuteCommand(7410);
                const std::string after = DumpDocument(*doc);
                if (after == before) continue;
                ++changed;
                EXPECT_TRUE(enabled) << "a command that is not available changed the document";
                if (readOnly) {
                    EXPECT_TRUE(TCommandManager::IsReadOnlyException(id)) << "a read-only document changed:\n"
                                                                          << before << "\n----\n"
                                                                          << after;
                    // Commands exempt from the read-only rule are not held to the undo check
                    // below.
                    continue;
                }
                // Neither no step nor two steps will do: the single Undo() below has to take back
                // the whole change.
                ASSERT_EQ(doc->UndoIndex, undoBefore + 1) << "a change is one undo step";
                doc->Undo();
                ASSERT_EQ(DumpDocument(*doc), before) << "undo gives the document back";
                // The text is back as it was, so the document should not count as unsaved for the
                // commands that follow.
                doc->SetModified(false);
            }
    }

    // Returns the program's exit code. ProgramMain() comes back only after the main window has
    // been closed, so everything set up here, including the lambdas that capture by reference,
    // lives as long as the program runs.
    int Run(const std::function<void()>& whileShown) {
        std::vector<std::string> args = {"vellumix", "-sfn", settings.string(), file.string()};
        // Holds pointers into the strings of args, which therefore must not change from here on.
        std::vector<const char*> argv;
        for (const std::string& a : args) argv.push_back(a.c_str());
        // The file dialogs that the start-up installs are put back afterwards.
        const TValueScope open(AskOpenFileNames, AskOpenFileNames);
        // Each of these scopes sets a variable to the value it already has; the point is the
        // restoring at the end.
        const TValueScope save(ChooseSaveFileName, ChooseSaveFileName);
        const TValueScope pictures(ChoosePictureFileName, ChoosePictureFileName);
        const TValueScope projectOpen(ChooseProjectOpenName, ChooseProjectOpenName);
        const TValueScope projectSave(ChooseProjectSaveName, ChooseProjectSaveName);
        const TValueScope zipSave(ChooseZipSaveName, ChooseZipSaveName);
        // No other program starts (the mail commands, links, help pages).
        struct TNoPrograms {
            platform::TProgramLauncher Saved = platform::SetProgramLauncher(
                    [](const std::vector<std::string>&, bool) { return DWORD(ERROR_SUCCESS); });
            ~TNoPrograms() { platform::SetProgramLauncher(Saved); }
        } noPrograms;
        // The replacements are made in this hook and not before ProgramMain(), because the
        // start-up installs its own dialogs and would overwrite them.
        const TValueScope shown(
                StartupShownHook, std::function<void(HWND)>([&](HWND hwnd) {
                    // The file dialogs are cancelled, the other dialogs at
                    // their first idle moment.
                    ChooseSaveFileName = [](TDoc&, TSaveDialogRequest&) { return false; };
                    AskOpenFileNames = [](std::vector<std::u16string>&, int32_t&, bool&) { return false; };
                    ChoosePictureFileName = [](TPictureSaveRequest&) { return false; };
                    ChooseProjectOpenName = [](std::u16string&) { return false; };
                    ChooseProjectSaveName = [](std::u16string&) { return false; };
                    ChooseZipSaveName = [](std::u16string&) { return false; };
                    // The handler is a pair of code and object. The object is a member of the
                    // fixture, so it outlives the program run.
                    Application()->OnIdle = {static_cast<TNotifyMethod::TCode>(&TDialogCanceller::Idle), &canceller};
                    whileShown();
                    // Nothing is left to save at the end.
                    for (TDoc* doc : DocDispatcher()->Documents()) doc->SetModified(false);
                    // Posted, not sent, so the window closes from the message loop after this hook
                    // has returned.
                    PostMessageW(hwnd, WM_CLOSE, 0, 0);
                }));
        const TValueScope messages(MessageBoxHook, std::function<int32_t(std::string_view, uint8_t, uint16_t)>(
                                                           [&](std::string_view text, uint8_t, uint16_t buttons) {
                                                               ++shownMessages;
                                                               lastMessage = text;
                                                               // Cancel is preferred where it is offered, then No,
                                                               // then OK. With buttons 10 both bits are set and the
                                                               // answer is Cancel; with 2 it is No.
                                                               return (buttons & 8)   ? kResultCancel
                                                                      : (buttons & 2) ? kResultNo
                                                                                      : kResultOK;
                                                           }));
        return ProgramMain(int(argv.size()), argv.data());
    }

    fs::path folder, settings, file;
    TDialogCanceller canceller;
    int32_t shownMessages = 0;
    std::string lastMessage;
    // Counts commands that were run, whether or not there was a document to compare afterwards.
    int64_t ran = 0;
    int64_t changed = 0;
};

// Inclusive ranges of 2900, 1501 and 3000 ids, 7401 together. Without the three that end the
// program 7398 are left, so more than 7000 runs show that the walk was not cut short.
const std::vector<std::pair<int32_t, int32_t>> kWalked = {{100, 2999}, {3000, 4500}, {6000, 8999}};

TEST_F(ProgramCommands, EveryCommandOnADocumentLeavesOneUndoStep) {
    EXPECT_EQ(Run([&] { Walk(kWalked, true, false); }), 0);
    EXPECT_GT(ran, 7000);
    EXPECT_GT(changed, 20);  // the walk reached commands that edit
}

TEST_F(ProgramCommands, EveryCommandWithoutADocument) {
    // Without a document Walk() has nothing to compare, so this checks that the commands can be
    // run, that none of them keeps the walk from going on, and that the program ends with 0.
    EXPECT_EQ(Run([&] { Walk(kWalked, false, false); }), 0);
    EXPECT_GT(ran, 7000);
}

TEST_F(ProgramCommands, EveryCommandOnAReadOnlyDocumentKeepsItsText) {
    // The number of changes is not checked here, since a read-only document is expected to stay as
    // it is apart from the exempt commands.
    EXPECT_EQ(Run([&] { Walk(kWalked, true, true); }), 0);
    EXPECT_GT(ran, 7000);
}

// Full screen covers the monitor without a frame; leaving it gives every
// window its place back.
TEST_F(ProgramCommands, FullScreenEntersAndLeavesWithEveryPlaceRestored) {
    auto placementOf = [](HWND window) {
        WINDOWPLACEMENT p{};
        // Windows requires the structure's length to be filled in before the call.
        p.length = sizeof(p);
        GetWindowPlacement(window, &p);
        // The show state and the normal rectangle go into one tuple, so that a single comparison
        // covers both.
        return std::tuple(p.showCmd, p.rcNormalPosition.left, p.rcNormalPosition.top, p.rcNormalPosition.right,
                          p.rcNormalPosition.bottom);
    };
    EXPECT_EQ(Run([&] {
                  ExecuteCommand(1006);  // a second document window
                  Pump();
                  const HWND main = MainForm()->Handle();
                  std::vector<HWND> windows;
                  for (TDoc* doc : DocDispatcher()->Documents()) windows.push_back(DocWindowHandle(*doc));
                  // Inside the lambda a failed ASSERT ends only the lambda; Run() still posts the
                  // close message, so the program does not stay open.
                  ASSERT_EQ(windows.size(), 2u);
                  ASSERT_NE(windows[0], nullptr);
                  // The places are taken before full screen is entered, as there is nothing else
                  // to compare with after leaving it.
                  auto mainBefore = placementOf(main);
                  std::vector<decltype(mainBefore)> before;
                  for (HWND w : windows) before.push_back(placementOf(w));

                  ExecuteCommand(7000);
                  Pump();
                  EXPECT_TRUE(MainForm()->FullScreen);
                  EXPECT_EQ(CommandManager().IsCommandChecked(7000), 1);
                  EXPECT_EQ(GetWindowLongW(main, GWL_STYLE) & WS_CAPTION, 0);
                  MONITORINFO monitor{};
                  monitor.cbSize = sizeof(monitor);
                  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor));
                  RECT r{};
                  GetWindowRect(main, &r);
                  // The window must fill the whole monitor rectangle, not just the work area that
                  // leaves room for the taskbar.
                  EXPECT_EQ(r.left, monitor.rcMonitor.left);
                  EXPECT_EQ(r.top, monitor.rcMonitor.top);
                  EXPECT_EQ(r.right, monitor.rcMonitor.right);
                  EXPECT_EQ(r.bottom, monitor.rcMonitor.bottom);

                  // The same command leaves full screen again, so the checked state and the
                  // caption must both turn back.
                  ExecuteCommand(7000);
                  Pump();
                  EXPECT_FALSE(MainForm()->FullScreen);
                  EXPECT_EQ(CommandManager().IsCommandChecked(7000), 0);
                  EXPECT_NE(GetWindowLongW(main, GWL_STYLE) & WS_CAPTION, 0);
                  EXPECT_EQ(placementOf(main), mainBefore);
                  for (size_t i = 0; i < windows.size(); ++i) EXPECT_EQ(placementOf(windows[i]), before[i]) << i;
              }),
              0);
}

// The program's shutdown lets go of the screen; the next start in the same
// process gets it back, and bitmaps can be made again.
TEST_F(ProgramCommands, AProgramRunLeavesTheScreenForTheNextStart) {
    // Starts the program and closes it straight away, so that its whole shutdown has run before
    // the screen is asked for again.
    ASSERT_EQ(Run([] {}), 0);
    InitGraphics();
    ASSERT_NE(ScreenDC, nullptr);
    TBitmap bitmap;
    EXPECT_NO_THROW(bitmap.SetSize(8, 8));
    EXPECT_EQ(bitmap.GetWidth(), 8);
}

}  // namespace
}  // namespace vlx
