/*
 * Runs commands by number against the active document and checks what they change in it and in the
 * shared command manager. The document tests build a TOpenDoc from one small RTF text and activate
 * it before the first command, because a command acts on whichever document is active. Dispatcher,
 * manager and hooks outlive a single test, so temporary values go in through TValueScope or are
 * cleared by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/layout/doc_form.h"
#include "document/paragraph.h"
#include "editing/bookmarks.h"
#include "editing/section_operations.h"
#include "editing/typing.h"
#include "foundation/message_boxes.h"
#include "foundation/value_scope.h"
#include "graphics/style_sheets.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/commands.h"

namespace vlx {
namespace {

constexpr const char* kText =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
        "{\\*\\bkmkstart mark}one{\\*\\bkmkend mark}\\par two\\par three\\par}";

// Window is declared after Doc because it is built on a reference to it. The destructor body runs
// before either member is destroyed, so the document lets go of its window while both still exist.
struct TOpenDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    TOpenDoc() {
        // EXPECT is used because the fatal ASSERT macros return from the function and cannot stand
        // in a constructor.
        EXPECT_NE(ReadRtfText(Doc, kText), 0);
        Doc.Form = &Window;
        Doc.PaginateToEnd();
    }
    ~TOpenDoc() {
        Doc.Form = nullptr;
        // Only this document is deactivated; if another one has become active meanwhile, it stays
        // so.
        if (DocDispatcher()->Active == &Doc) ActivateDocument(nullptr);
    }
};

TEST(CommandDispatch, ZoomIsClampedAndStepsStopAtTheLimit) {
    TOpenDoc d;
    ActivateDocument(&d.Doc);
    for (auto [asked, got] : {std::pair{5, 10}, {900, 500}, {150, 150}}) {
        const TZoomParam zoom{int16_t(asked), 0};
        ExecuteCommandWithParam(kCmdZoom, &zoom);
        EXPECT_EQ(d.Doc.Zoom, got) << asked;
    }
    const TZoomStepParam step{1, {}, 400};
    // The loop leaves the zoom at 150, so a step of 400 up would give 550 and is held at 500. The
    // step down by 25 then gives 475, which shows that the overshoot was not remembered.
    ExecuteCommandWithParam(kCmdZoomStep, &step);
    EXPECT_EQ(d.Doc.Zoom, 500);
    ExecuteCommandWithParam(kCmdZoomStep, &step);
    EXPECT_EQ(d.Doc.Zoom, 500);
    const TZoomStepParam down{0, {}, 25};
    ExecuteCommandWithParam(kCmdZoomStep, &down);
    EXPECT_EQ(d.Doc.Zoom, 475);
}

TEST(CommandDispatch, SideBySideZoomIsPassedOnOnce) {
    TOpenDoc a, b;
    TDocDispatcher& dispatcher = *DocDispatcher();
    const TValueScope side(dispatcher.SideBySide, true);
    dispatcher.SideBySidePair[0] = &a.Doc;
    dispatcher.SideBySidePair[1] = &b.Doc;
    TCommandManager& manager = CommandManager();
    const TValueScope sync(manager.Environment.SyncScrolling, true);
    ActivateDocument(&a.Doc);
    const TZoomParam zoom{200, 0};
    ExecuteCommandWithParam(kCmdZoom, &zoom);
    EXPECT_EQ(a.Doc.Zoom, 200);
    EXPECT_EQ(b.Doc.Zoom, 200);
    EXPECT_EQ(manager.SideBySideZoom, 200);
    EXPECT_TRUE(dispatcher.SideBySide);
    EXPECT_EQ(manager.CommandTargetDocument(), &a.Doc);
    // No scope covers the pair, so its pointers are cleared here, before a and b are destroyed and
    // the dispatcher is left with dangling addresses.
    dispatcher.SideBySidePair[0] = dispatcher.SideBySidePair[1] = nullptr;
    ActivateDocument(nullptr);
}

TEST(CommandDispatch, UnknownStyleAsksAndNoChangesNothing) {
    TOpenDoc d;
    ActivateDocument(&d.Doc);
    std::string asked;
    // The hook captures this by reference, so changing it later changes the reply to the second
    // question without installing a new hook.
    int32_t answer = kResultNo;
    const TValueScope hook(MessageBoxHook, std::function<int32_t(std::string_view, uint8_t, uint16_t)>(
                                                   [&](std::string_view text, uint8_t, uint16_t) {
                                                       asked = text;
                                                       return answer;
                                                   }));
    const int32_t styles = d.Doc.Styles.Count;
    const TTextParam name{u"Fancy"};
    ExecuteCommandWithParam(kCmdStyle, &name);
    EXPECT_NE(asked.find("\"Fancy\""), std::string::npos);
    EXPECT_EQ(d.Doc.Styles.Count, styles);
    answer = kResultYes;
    ExecuteCommandWithParam(kCmdStyle, &name);
    EXPECT_EQ(d.Doc.Styles.Count, styles + 1);
    EXPECT_EQ(d.Doc.Styles.IndexOfName(u"Fancy"), d.Doc.Par(d.Doc.Caret.Par)->Format.Style);
}

TEST(CommandDispatch, DisabledCommandStillStampsTheTime) {
    TCommandManager& manager = CommandManager();
    manager.LastCommandTime = 0;
    ExecuteCommand(kCmdToolbarSeparator);
    EXPECT_GT(manager.LastCommandTime, 0);
    // The same stamp has to fail a limit of 60'000 and pass a limit of 0, even if the clock has
    // not moved on since the command.
    EXPECT_FALSE(manager.SinceLastCommand(60'000));
    EXPECT_TRUE(manager.SinceLastCommand(0));
}

// An address without a scheme passes when it begins with www, while schemes outside the expected
// kinds are refused.
TEST(CommandDispatch, OnlyWebMailAndFileAddressesAreOpened) {
    for (auto [address, open] : {std::pair{u"https://example.org", true},
                                 {u"www.example.org", true},
                                 {u"mailto:a@example.org", true},
                                 {u"file:///tmp/a.rtf", true},
                                 {u"javascript:alert(1)", false},
                                 {u"ms-settings:display", false},
                                 {u"ssh://host", false}})
        EXPECT_EQ(IsOpenableAddress(address), open) << std::u16string_view(address).size();
}

TEST(CommandDispatch, LeavingHeaderFooterThroughABookmarkKeepsTheText) {
    // Both hooks start out empty and are put back when the test ends, so whatever the installation
    // sets does not reach later tests.
    const TValueScope run(RunUiCommandHook(), TRunUiCommand{});
    const TValueScope checked(IsCommandCheckedHook(), TIsCommandChecked{});
    InstallCommandManager();
    TOpenDoc d;
    ActivateDocument(&d.Doc);
    ExecuteCommand(kUiCmdLeaveHeaderFooter);  // enters the header
    ASSERT_TRUE(d.Doc.HeaderFooterMode());
    const std::u16string typed = u"Header text";
    // TypeText takes bytes, so the length is doubled: 11 UTF-16 units make 22 bytes.
    TypeText(d.Doc, {reinterpret_cast<const uint8_t*>(typed.data()), typed.size() * 2}, 0);
    // The field is remembered while the header is being edited, because its range is needed after
    // the jump has left that mode.
    TField* header = d.Doc.HeaderFooterText;
    ASSERT_TRUE(GoToBookmark(d.Doc, u"mark", false, nullptr));
    EXPECT_FALSE(d.Doc.HeaderFooterMode());
    const TDocRange range = d.Doc.FieldRange(*header);
    std::u16string text;
    // End.Par is included, so a header of a single paragraph is still read once.
    for (int32_t i = range.Start.Par; i <= range.End.Par; ++i) {
        TPlainText plain(*d.Doc.Par(i));
        text += plain.Text;
    }
    EXPECT_NE(text.find(typed), std::u16string::npos);
    EXPECT_FALSE(IsCommandChecked(d.Doc, kUiCmdLeaveHeaderFooter));
}

}  // namespace
}  // namespace vlx
