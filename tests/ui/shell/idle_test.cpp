// The idle handler: files handed over by a second start open one per pass,
// a refusing receiver, two copies in quick succession captured once with
// the second content, and a broken clipboard viewer chain noticed within
// five seconds.

#include "ui/shell/idle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "editing/clipboard_manager.h"
#include "foundation/command_line.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "platform/display/headless.h"
#include "platform/user/user_api.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/framework/instance_channel.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_timers.h"

namespace vlx::test {
namespace {

namespace hl = platform::headless;

class IdleTest : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        HomeFolderSetting = Path("");
        ResetDataFolders();
        SetCommandLine(std::vector<std::u16string>{u"vellumix"});
        InstallDocDispatcher();
        MessageBoxHook = [](std::string_view, uint8_t, uint16_t) { return kResultCancel; };
        IdleState() = TIdleState{};
        MainWindowClock() = TMainWindowClock{};
        LoadSaveOptions.AutoSave = 0;
        // A quit message another test's main window left is not ours.
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
        form = std::make_unique<TMainForm2>();
        StartupCounter = 0;
        savedEditFlags = EditOptions.Flags;
        ClipboardManager()->History.clear();
    }
    void TearDown() override {
        DocDispatcher()->CloseAllDocuments();
        DocDispatcher()->OpenedCount = 0;
        UninstallDocDispatcher();
        form.reset();
        // The main window's end posted the quit message: it goes, so that
        // the next test's messages are delivered.
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
        ClipboardManager()->History.clear();
        EditOptions.Flags = savedEditFlags;
        LoadSaveOptions = TLoadSaveOptions{};
        MessageBoxHook = nullptr;
        HomeFolderSetting.clear();
        ResetDataFolders();
        TKernelFolderTest::TearDown();
    }
    std::unique_ptr<TMainForm2> form;
    int32_t savedEditFlags = 0;
};

TEST_F(IdleTest, ThreeFilesHandedOverOpenInThreeConsecutivePasses) {
    for (const char* name : {"a.rtf", "b.rtf", "c.rtf"}) {
        Put(name, "{\\rtf1 text\\par}");
        EXPECT_EQ(InstanceRequest(2, Path(name)), 1);
    }
    EXPECT_EQ(InstanceRequest(1, u""), 1);
    EXPECT_EQ(InstanceRequest(6, u""), 0);
    EXPECT_EQ(InstanceRequest(9, u""), 0);
    for (size_t pass = 1; pass <= 3; ++pass) {
        AppIdle();
        EXPECT_EQ(DocDispatcher()->Documents().size(), pass);
    }
    AppIdle();
    EXPECT_EQ(DocDispatcher()->Documents().size(), 3u);
    EXPECT_TRUE(IdleState().Requests.empty());
}

TEST_F(IdleTest, ATerminatingOrPrintingReceiverRefusesAndNothingIsQueued) {
    DocFormEnvironment().Terminating = true;
    EXPECT_EQ(InstanceRequest(2, Path("a.rtf")), kRequestRefused);
    DocFormEnvironment().Terminating = false;
    CommandLineSwitches().StartupMode = 2;
    EXPECT_EQ(InstanceRequest(0, u""), kRequestRefused);
    CommandLineSwitches().StartupMode = 0;
    EXPECT_TRUE(IdleState().Requests.empty());
}

TEST_F(IdleTest, TwoQuickCopiesAreCapturedOnceWithTheSecondContent) {
    EditOptions.Flags |= kEditKeepClipboardHistory;
    // The program's own copies reach its viewer at once.
    ClipboardManager()->CopyText(u"first", true);
    NoteUserInput();
    hl::AdvanceTime(20);
    ClipboardManager()->CopyText(u"second", true);
    NoteUserInput();
    hl::AdvanceTime(20);
    EXPECT_TRUE(IdleState().ClipboardChanged);
    AppIdle();
    EXPECT_EQ(IdleState().Captures, 0);
    hl::AdvanceTime(60);
    AppIdle();
    AppIdle();
    EXPECT_EQ(IdleState().Captures, 1);
    ASSERT_EQ(ClipboardManager()->History.size(), 1u);
    EXPECT_EQ(ClipboardManager()->History[0]->Caption, u"\"second\"");
}

TEST_F(IdleTest, AClipboardChangeIsNoticedWhenAnotherProgramBrokeTheViewerChain) {
    EditOptions.Flags |= kEditKeepClipboardHistory;
    AppIdle();
    // Another program joins the chain and passes nothing on.
    const HWND other = CreateWindowExW(0, u"STATIC", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetClipboardViewer(other);
    hl::CopyFromOtherProgram({{"text/plain;charset=utf-8", "from elsewhere"}});
    AppIdle();
    hl::AdvanceTime(4000);
    AppIdle();
    EXPECT_EQ(IdleState().ViewerRejoins, 0);
    hl::AdvanceTime(1500);
    AppIdle();
    EXPECT_EQ(IdleState().ViewerRejoins, 1);
    AppIdle();
    ASSERT_EQ(ClipboardManager()->History.size(), 1u);
    EXPECT_EQ(ClipboardManager()->History[0]->Caption, u"\"from elsewhere\"");
    // Back at the head of the chain: the next change arrives as a
    // notification.
    ClipboardManager()->CopyText(u"again", true);
    EXPECT_TRUE(IdleState().ClipboardChanged);
    DestroyWindow(other);
}

}  // namespace
}  // namespace vlx::test
