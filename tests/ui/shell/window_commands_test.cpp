// The window and help commands on the headless driver: cascading and
// tiling the document windows, minimising all and putting back only what
// changed, activating documents by number and from the list, side by side
// (no list for two, nothing for one, swapping, tiling directions,
// scrolling together) and the help commands' web pages.

#include "ui/shell/window_commands.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/doc_form.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "platform/user/menu_api.h"
#include "platform/user/user_api.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/framework/std_dialogs.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"

namespace vlx {
namespace {

// The document windows need no behaviour of their own. The default MDI child procedure supplies
// the minimising, maximising and activating that the tests rely on.
LRESULT ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefMDIChildProcW(hwnd, msg, wParam, lParam);
}

// GetWindowRect answers in screen coordinates, while MDI children are placed relative to the
// client window. The rectangle is mapped as two points, its top left and bottom right corners,
// hence the count of 2.
RECT RectIn(HWND window, HWND client) {
    RECT r{};
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Docs, Forms and Windows run in parallel: index i means the same document in all three, and Add
// is what keeps them in step.
struct WindowCommandsTest : ::testing::Test {
    std::unique_ptr<TMainForm2> Form;
    std::vector<std::unique_ptr<TDoc>> Docs;
    std::vector<std::unique_ptr<TDocFormBase>> Forms;
    std::vector<HWND> Windows;
    TDocWindowServices SavedServices;
    std::vector<std::string> Messages;
    std::vector<std::string> ListCaptions;
    int32_t ListAnswer = -1;
    TValueScope<std::function<int32_t(std::string_view, uint8_t, uint16_t)>> Hook{
            MessageBoxHook, [this](std::string_view text, uint8_t, uint16_t) {
                Messages.emplace_back(text);
                return kResultOK;
            }};
    TValueScope<int32_t> Flags{GeneralOptions.Flags, GeneralOptions.Flags};

    void SetUp() override {
        InstallWindowCommands();
        Form = std::make_unique<TMainForm2>();
        WNDCLASSW wc{};
        wc.lpfnWndProc = ChildProc;
        wc.lpszClassName = u"VlxWindowCommandsChild";
        // The result is not checked, because the class may already be registered by an earlier
        // test in the same process.
        RegisterClassW(&wc);
        SavedServices = DocWindowServices();
        // Lets the window commands find the window of a document through the parallel vectors. A
        // document that the fixture did not add has none.
        DocWindowServices().WindowOf = [this](const TDoc& doc) -> HWND {
            for (size_t i = 0; i < Docs.size(); ++i)
                if (Docs[i].get() == &doc) return Windows[i];
            return nullptr;
        };
        // Replaces the modal list, which would wait for a user: it records the caption and gives
        // the prepared answer.
        ChooseDocumentFromList = [this](std::string_view caption, const std::vector<std::u16string>&, int32_t,
                                        int32_t) {
            ListCaptions.emplace_back(caption);
            return ListAnswer;
        };
    }
    void TearDown() override {
        // Side by side ends first, while both documents and their windows still exist. Each
        // document then leaves the dispatcher and drops its form pointer before the forms are
        // freed, and the main form goes last because the child windows live inside it.
        if (DocDispatcher()->SideBySide) DocDispatcher()->SetSideBySide(nullptr, nullptr);
        for (auto& doc : Docs) {
            DocDispatcher()->RemoveDocument(doc.get());
            doc->Form = nullptr;
        }
        Forms.clear();
        for (HWND window : Windows) DestroyWindow(window);
        DocWindowServices() = SavedServices;
        ChooseDocumentFromList = ChooseFromList;
        ActivateDocument(nullptr);
        Form.reset();
    }
    // Builds a document of numbered lines with its own window and registers it. More paragraphs
    // make it taller, which the scrolling test needs.
    TDoc* Add(int32_t paragraphs = 3) {
        Docs.push_back(std::make_unique<TDoc>());
        std::string rtf = "{\\rtf1\\ansi ";
        for (int32_t i = 0; i < paragraphs; ++i) rtf += "line " + std::to_string(i) + "\\par ";
        EXPECT_NE(ReadRtfText(*Docs.back(), rtf + "}"), 0);
        const int32_t n = int32_t(Windows.size());
        // Each window is shifted by 30 across and 20 down: the first is at 10, 10, the second at
        // 40, 30 and the third at 70, 50. Distinct starting places let a test tell whether a
        // window was put back.
        Windows.push_back(CreateMDIWindowW(u"VlxWindowCommandsChild", u"doc", WS_CHILD | WS_VISIBLE, 10 + 30 * n,
                                           10 + 20 * n, 300, 200, Form->ClientWindow(), nullptr, 0));
        TDoc* doc = Docs.back().get();
        // A view of its own, so that it has a size to scroll in.
        Forms.push_back(std::make_unique<TDocFormBase>(*doc));
        Forms.back()->ClientWidth = 400;
        Forms.back()->ClientHeight = 300;
        Forms.back()->ClientRect = {0, 0, 400, 300};
        doc->Form = Forms.back().get();
        DocDispatcher()->AddDocument(doc);
        // Only the first document becomes active here; adding more does not move the activation.
        if (!ActiveDocument()) ActivateDocument(doc);
        return doc;
    }
    RECT Rect(size_t i) { return RectIn(Windows[i], Form->ClientWindow()); }
};

TEST_F(WindowCommandsTest, CascadeAndTilePlaceTheWindows) {
    Add();
    Add();
    ExecuteCommand(90040);  // Tile vertical: side by side
    RECT a = Rect(0), b = Rect(1);
    EXPECT_EQ(a.top, b.top);
    EXPECT_EQ(a.bottom, b.bottom);
    // The windows do not overlap if the smaller right edge is not beyond the larger left edge.
    // Written this way, the check holds whichever window is placed on the left.
    EXPECT_LE(std::min(a.right, b.right), std::max(a.left, b.left));
    ExecuteCommand(90020);  // Tile horizontal: one above the other
    a = Rect(0), b = Rect(1);
    EXPECT_EQ(a.left, b.left);
    EXPECT_EQ(a.right, b.right);
    EXPECT_LE(std::min(a.bottom, b.bottom), std::max(a.top, b.top));
    ExecuteCommand(90000);  // Cascade: same size, stepped
    a = Rect(0), b = Rect(1);
    EXPECT_EQ(a.right - a.left, b.right - b.left);
    EXPECT_NE(a.left, b.left);
    // Either window may come first in the cascade, so only the size of the step is compared; it
    // must be the same across and down.
    EXPECT_EQ(std::abs(b.left - a.left), std::abs(b.top - a.top));
}

TEST_F(WindowCommandsTest, UndoMinimizeAllRestoresOnlyMarkedWindowsThatChanged) {
    Add();
    Add();
    Add();
    ShowWindow(Windows[1], SW_MINIMIZE);  // minimised before: not marked
    // Maximised beforehand, so that undoing has to bring back that state and not merely a normal
    // window.
    ShowWindow(Windows[2], SW_SHOWMAXIMIZED);
    EXPECT_FALSE(CommandManager().IsCommandEnabled(90080));
    ExecuteCommand(90060);
    for (HWND window : Windows) EXPECT_TRUE(IsIconic(window));
    EXPECT_TRUE(CommandManager().IsCommandEnabled(90080));
    // The user restored the first one already: left as it is.
    ShowWindow(Windows[0], SW_SHOWNORMAL);
    // Taken after the restore by hand, so the comparison below shows that undo did not move this
    // window.
    const RECT first = Rect(0);
    ExecuteCommand(90080);
    EXPECT_FALSE(IsIconic(Windows[0]));
    EXPECT_EQ(Rect(0).left, first.left);
    EXPECT_TRUE(IsIconic(Windows[1]));
    EXPECT_TRUE(IsZoomed(Windows[2]));
    // Undo works once: running it uses up the marks, and the command is disabled again.
    EXPECT_FALSE(CommandManager().IsCommandEnabled(90080));
}

TEST_F(WindowCommandsTest, ActivateDocumentByNumberAndFromTheList) {
    TDoc* a = Add();
    TDoc* b = Add();
    ActivateDocument(a);
    EXPECT_FALSE(CommandManager().IsCommandEnabled(90113));
    // Called directly, so that the command's own handling of a number past the last document is
    // tested, apart from the enabled state checked above.
    RunWindowCommand(a, 90113);  // #9 of two: nothing
    EXPECT_EQ(ActiveDocument(), a);
    // The document number is the command less 90104: 90106 is the second document and 90113 the
    // ninth.
    ExecuteCommand(90106);
    EXPECT_EQ(ActiveDocument(), b);
    ListAnswer = 0;
    RunWindowCommand(b, 90100);
    ASSERT_EQ(ListCaptions.size(), 1u);
    EXPECT_EQ(ListCaptions[0], "Activate Window");
    EXPECT_EQ(ActiveDocument(), a);
    // A cancelled list must leave the active document as it is.
    ListAnswer = -1;
    RunWindowCommand(a, 90100);
    EXPECT_EQ(ActiveDocument(), a);
}

TEST_F(WindowCommandsTest, SideBySideWithTwoNeedsNoListWithOneDoesNothing) {
    TDoc* a = Add();
    ActivateDocument(a);
    RunWindowCommand(a, 90400);
    EXPECT_FALSE(DocDispatcher()->SideBySide);
    TDoc* b = Add();
    RunWindowCommand(a, 90400);
    EXPECT_TRUE(ListCaptions.empty());
    ASSERT_TRUE(DocDispatcher()->SideBySide);
    EXPECT_EQ(DocDispatcher()->SideBySidePair[0], a);
    EXPECT_EQ(DocDispatcher()->SideBySidePair[1], b);
    // The same command switches the mode off when it is already on.
    RunWindowCommand(a, 90400);
    EXPECT_FALSE(DocDispatcher()->SideBySide);
    // With three the list chooses; cancelling it changes nothing.
    TDoc* c = Add();
    // ListAnswer is still -1 here, so the list appears but counts as cancelled.
    RunWindowCommand(a, 90400);
    ASSERT_EQ(ListCaptions.size(), 1u);
    EXPECT_EQ(ListCaptions[0], "View Side by Side With ...");
    EXPECT_FALSE(DocDispatcher()->SideBySide);
    // The list leaves out the document the command runs for, so its entries are b and c, and index
    // 1 is c.
    ListAnswer = 1;
    RunWindowCommand(a, 90400);
    ASSERT_TRUE(DocDispatcher()->SideBySide);
    EXPECT_EQ(DocDispatcher()->SideBySidePair[1], c);
}

TEST_F(WindowCommandsTest, SwapAndTilingDirectionsAndPuttingBack) {
    // Starts from the left and right arrangement, whatever the setting was before; the fixture's
    // scope covers the change.
    GeneralOptions.Flags &= ~kGeneralSideBySideHorizontal;
    TDoc* a = Add();
    TDoc* b = Add();
    // Rect(0) stays a's window and Rect(1) b's throughout, since the swap changes the order in the
    // pair and not the fixture's vectors.
    const RECT beforeA = Rect(0), beforeB = Rect(1);
    ActivateDocument(a);
    ExecuteCommand(90400);
    ASSERT_TRUE(DocDispatcher()->SideBySide);
    EXPECT_LT(Rect(0).left, Rect(1).left);
    EXPECT_EQ(CommandManager().IsCommandChecked(90403), 1);
    ExecuteCommand(90406);  // swap
    EXPECT_EQ(DocDispatcher()->SideBySidePair[0], b);
    EXPECT_GT(Rect(0).left, Rect(1).left);
    ExecuteCommand(90402);  // one above the other
    EXPECT_EQ(CommandManager().IsCommandChecked(90402), 1);
    // The swap outlasts the change of direction: b is still first in the pair, so it is now the
    // upper window.
    EXPECT_GT(Rect(0).top, Rect(1).top);
    EXPECT_EQ(Rect(0).left, Rect(1).left);
    ExecuteCommand(90407);
    EXPECT_FALSE(DocDispatcher()->SideBySide);
    // Each window is back where it was, despite the swap.
    EXPECT_EQ(Rect(0).left, beforeA.left);
    EXPECT_EQ(Rect(0).top, beforeA.top);
    EXPECT_EQ(Rect(1).left, beforeB.left);
    EXPECT_EQ(Rect(1).top, beforeB.top);
    EXPECT_FALSE(CommandManager().IsCommandEnabled(90406));
}

TEST_F(WindowCommandsTest, SynchronizedScrollingKeepsTheDifference) {
    GeneralOptions.Flags |= kGeneralSyncScrolling;
    TDoc* a = Add(300);
    TDoc* b = Add(300);
    // Both documents are laid out to the end first, so that their full height is there to scroll
    // through.
    for (TDoc* doc : {a, b}) doc->PaginateToEnd();
    ActivateDocument(a);
    ExecuteCommand(90400);
    ASSERT_TRUE(DocDispatcher()->SideBySide);
    // With a still at the top, this puts b 100 ahead.
    b->ScrollToY(100);
    // Switching it off and on records the difference of now.
    ExecuteCommand(90401);
    EXPECT_EQ(CommandManager().IsCommandChecked(90401), 0);
    // With synchronising off, following a must leave b where it is.
    FollowSideBySideScroll(*a);
    EXPECT_EQ(b->Scroll.Y, 100);
    ExecuteCommand(90401);
    EXPECT_EQ(CommandManager().IsCommandChecked(90401), 1);
    // The recorded difference is 100 - 0 = 100, so a at 500 takes b to 600. It works the other way
    // too: b at 300 takes a to 200.
    a->ScrollToY(500);
    FollowSideBySideScroll(*a);
    EXPECT_EQ(b->Scroll.Y, 600);
    b->ScrollToY(300);
    FollowSideBySideScroll(*b);
    EXPECT_EQ(a->Scroll.Y, 200);
}

TEST_F(WindowCommandsTest, HelpOpensOnlyWebAddressesAndTopics) {
    for (int32_t id = 101120; id <= 101125; ++id) {
        const std::u16string address = WebPageAddress(id);
        EXPECT_TRUE(address.starts_with(u"https://")) << id;
    }
    EXPECT_TRUE(WebPageAddress(100090).starts_with(u"https://"));
    for (const char16_t* refused : {u"file:///usr/bin/xterm", u"/usr/bin/xterm", u"javascript:alert(1)", u"https://a b",
                                    u"ftp://example.org/", u""})
        EXPECT_FALSE(OpenWebPage(refused)) << Utf16ToUtf8(refused);
    // Help topics carry the number of their command, so the topic last asked for can be compared
    // with it directly.
    ExecuteCommand(100070);
    EXPECT_EQ(THelpManager::LastTopic, 100070);
    // With no About box set, the command falls back to the message. The scope holds this for the
    // rest of the test only.
    const TValueScope<std::function<void()>> about(ShowAboutBox, nullptr);
    ExecuteCommand(101220);
    // A count of exactly 1 also shows that the refused addresses and the help topic raised no
    // message.
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("is not available yet"), std::string::npos);
}

}  // namespace
}  // namespace vlx
