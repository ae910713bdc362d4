// The clipboard commands through the command manager: cut and paste of a
// word as one undo step each, a clipboard another program holds, and the
// edit commands that are not there yet.

#include "ui/shell/edit_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "document/doc_form.h"
#include "document/doc_transfer.h"
#include "document/document.h"
#include "document/model_dump.h"
#include "document/selection.h"
#include "editing/clipboard_manager.h"
#include "formats/transfer.h"
#include "foundation/message_boxes.h"
#include "foundation/value_scope.h"
#include "platform/user/user_api.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/key_commands.h"
#include "ui/shell/command_names.h"
#include "ui/shell/commands.h"

namespace vlx {
namespace {

constexpr int32_t kDump = kDumpNoTimes;

struct EditCommandsTest : ::testing::Test {
    TDoc Doc;
    TDocFormBase Window{Doc};
    std::vector<std::string> Messages;
    TValueScope<std::function<int32_t(std::string_view, uint8_t, uint16_t)>> Hook{
            MessageBoxHook, [this](std::string_view text, uint8_t, uint16_t) {
                Messages.emplace_back(text);
                return kResultOK;
            }};

    TDocTransfer SavedTransfer = DocTransfer();

    void SetUp() override {
        InstallDocumentTransfer();
        InstallKeyCommands();
        InstallEditCommands();
        ASSERT_NE(ReadRtfText(Doc, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 alpha beta gamma\\par}"), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
        ActivateDocument(&Doc);
    }
    void TearDown() override {
        DocTransfer() = SavedTransfer;
        ActivateDocument(nullptr);
        Doc.Form = nullptr;
        ClipboardManager()->Close();
        if (OpenClipboard(nullptr)) {
            EmptyClipboard();
            CloseClipboard();
        }
    }
    std::u16string Text() {
        TDocRange r = Doc.ParRange(0);
        r.End.Offset -= 1;
        return Doc.TextBetween(r, 0);
    }
};

TEST_F(EditCommandsTest, CutAndPasteAWordAreOneUndoStepEach) {
    const std::string start = DumpDocument(Doc, kDump);
    Doc.SelectRange(0, 6, 0, 11, 0);  // "beta "
    ExecuteCommand(3420);
    EXPECT_EQ(Text(), u"alpha gamma");
    const std::string cut = DumpDocument(Doc, kDump);
    Doc.PlaceCaret(TDocPos{0, 11, 0, 0}, 0);
    ExecuteCommand(3360);
    EXPECT_EQ(Text(), u"alpha gamma beta");
    Doc.Undo();
    EXPECT_EQ(DumpDocument(Doc, kDump), cut);
    Doc.Undo();
    EXPECT_EQ(DumpDocument(Doc, kDump), start);
    EXPECT_TRUE(Messages.empty());

    // Copy leaves the document alone and pastes the same text again.
    Doc.SelectRange(0, 0, 0, 5, 0);
    ExecuteCommand(3340);
    EXPECT_EQ(DumpDocument(Doc, kDump), start);
    Doc.ClearSelection(0);
    Doc.PlaceCaret(TDocPos{0, 0, 0, 0}, 0);
    ExecuteCommand(3360);
    EXPECT_EQ(Text(), u"alpha alpha beta gamma");  // smart paste keeps the words apart
}

TEST_F(EditCommandsTest, AClipboardHeldByAnotherProgramLeavesTheTextAndSaysSo) {
    const TValueScope timeout(ClipboardManager()->CommandTimeout, 20u);
    ClipboardManager()->CopyText(u"on the clipboard", true);
    std::atomic<int> state{0};
    std::thread other([&] {
        state = OpenClipboard(nullptr) ? 1 : 2;
        while (state.load() != 3) std::this_thread::yield();
        CloseClipboard();
    });
    while (state.load() == 0) std::this_thread::yield();
    const std::string start = DumpDocument(Doc, kDump);
    Doc.SelectRange(0, 6, 0, 10, 0);
    for (int32_t id : {3420, 3340, 3360}) {
        ExecuteCommand(id);
        EXPECT_EQ(DumpDocument(Doc, kDump), start) << id;
    }
    state = 3;
    other.join();
    ASSERT_EQ(Messages.size(), 3u);
    for (const std::string& m : Messages) EXPECT_EQ(m, kClipboardBusyMessage);
}

TEST_F(EditCommandsTest, CommandsWithoutTheirDialogSaySoAndChangeNothing) {
    const std::string start = DumpDocument(Doc, kDump);
    for (int32_t id : {3640, 4500, 3580}) {
        Messages.clear();
        ExecuteCommand(id);
        ASSERT_EQ(Messages.size(), 1u) << id;
        EXPECT_NE(Messages[0].find("is not available yet."), std::string::npos) << Messages[0];
        EXPECT_EQ(DumpDocument(Doc, kDump), start) << id;
    }
}

TEST_F(EditCommandsTest, CycleThroughCaseGoesLowerHeadingUpperAndBack) {
    Doc.SelectRange(0, 6, 0, 10, 0);  // "beta"
    for (const char16_t* want : {u"alpha Beta gamma", u"alpha BETA gamma", u"alpha beta gamma"}) {
        ExecuteCommand(4035);
        EXPECT_EQ(Text(), want);
    }
    // Each change is one undo step.
    Doc.Undo();
    EXPECT_EQ(Text(), u"alpha BETA gamma");
}

TEST_F(EditCommandsTest, SelectionCommandsSelectTheWordSentenceAndParagraph) {
    Doc.ClearSelection(0);
    Doc.PlaceCaret(TDocPos{0, 7, 0, 0}, 0);
    ExecuteCommand(3760);
    ASSERT_TRUE(Doc.HasSelection());
    EXPECT_EQ(Doc.TextBetween(*Doc.Selection->GetRange(0), 0).substr(0, 4), u"beta");
    ExecuteCommand(3800);
    EXPECT_EQ(Doc.TextBetween(*Doc.Selection->GetRange(0), 0), u"alpha beta gamma");
    // Browsing by object remembers its kind.
    ExecuteCommand(4234);
    EXPECT_EQ(BrowseTarget, 4);
    ExecuteCommand(4230);
    EXPECT_EQ(BrowseTarget, 0);
}

}  // namespace
}  // namespace vlx
