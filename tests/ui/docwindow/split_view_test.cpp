// The split view: the bar's drag in half-percent steps with its hint, the
// limits, a cancelled drag, the other pane's clicks and wheel, closing by a
// double click, a drag from another program, and the commands.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "foundation/memory.h"
#include "foundation/settings.h"
#include "platform/ole/drag_drop.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/split_view.h"

namespace vlx::testing {
namespace {

// Drives a split document window with window messages and direct calls, then checks the pane
// rectangles, the stored ratio and the other pane's picture. Tests that need a standard split
// begin with SplitWindow. The document's own caret and scroll belong to the live pane, while
// doc.SplitPane holds those of the other pane; switching panes exchanges the two. Ratios count
// hundredths of a percent, so 5000 is the middle. A derived fixture fixes the view options for the
// tests that compare pictures or follow jumps.
class SplitView : public DocWindowTest {
protected:
    // A document split side by side in a client area 404 pixels wide.
    TDocForm& SplitWindow() {
        TDoc& doc = Open(ParagraphsRtf(200));
        TDocForm& form = Form(doc);
        // The bar takes 4 pixels and leaves 400 for the panes, so one percent is 4 pixels and a
        // ratio of 5000 gives each side 200. The pixel numbers in the tests rest on this width.
        form.SetClientSize(404, 300);
        hl::PumpUntilIdle();
        SplitSideBySide() = true;
        doc.SplitPosition = 5000;
        ToggleSplit(form);
        hl::PumpUntilIdle();
        // EXPECT and not ASSERT, because a failed ASSERT returns without a value, which a function
        // returning a reference cannot do.
        EXPECT_TRUE(form.Split.On);
        EXPECT_NE(form.Resizer, nullptr);
        EXPECT_NE(form.InactivePane, nullptr);
        return form;
    }
    void TearDown() override {
        // The direction is shared by all windows and outlives the test. The command test relies on
        // false here: its first split must not be side by side.
        SplitSideBySide() = false;
        DocWindowTest::TearDown();
    }
    // Mouse messages carry x in the low word and y in the high word, each as a signed 16-bit
    // number. A position left of the window survives this: -600 travels as 0xFDA8.
    static LPARAM At(int32_t x, int32_t y) { return MAKELPARAM(uint16_t(int16_t(x)), uint16_t(int16_t(y))); }
};

TEST_F(SplitView, DraggingTheBarThirtyPixelsRightOfTheMiddleGivesFiftySevenAndAHalfPercent) {
    TDocForm& form = SplitWindow();
    TSVResizer& bar = *form.Resizer;
    EXPECT_EQ(bar.Left, 200);
    EXPECT_EQ(form.PaneRect.Width(), 200);
    HWND h = bar.WindowHandle;
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, At(2, 10));
    EXPECT_TRUE(bar.Dragging);
    EXPECT_EQ(bar.HintText, "50%");
    // The button went down at x = 2, so x = 32 is an offset of 30 pixels: (200 + 30) / 400 = 57.5
    // %.
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, At(32, 10));
    EXPECT_EQ(bar.FeedbackPos, 30);
    EXPECT_EQ(bar.HintText, "57.5%");
    // The band keeps to half-percent steps: two pixels are 0.5 %.
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, At(33, 10));
    // An offset of 31 pixels would be 57.75 %, or 5775, which is no multiple of 50. The feedback
    // position must have moved to a whole step instead.
    EXPECT_EQ(bar.RatioForOffset(bar.FeedbackPos) % 50, 0);
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, At(32, 10));
    SendMessageW(h, WM_LBUTTONUP, 0, At(32, 10));
    hl::PumpUntilIdle();
    EXPECT_FALSE(bar.Dragging);
    EXPECT_FALSE(bar.FeedbackShown);
    // The ratio reaches the document when the button is released. The other pane then begins
    // behind the live pane and the bar, at 230 + 4 = 234.
    EXPECT_EQ(form.Doc->SplitPosition, 5750);
    EXPECT_EQ(form.PaneRect.Width(), 230);
    EXPECT_EQ(form.InactivePaneRect.Left, 234);
}

TEST_F(SplitView, TheFarLeftGivesTwentyPercentAndACancelledDragLeavesTheRatio) {
    TDocForm& form = SplitWindow();
    TSVResizer& bar = *form.Resizer;
    HWND h = bar.WindowHandle;
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, At(2, 10));
    // The pointer asks for 602 pixels to the left, but the ratio stops at the lower limit: 20 % of
    // 400 is 80 pixels, only 120 left of the start.
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, At(-600, 10));
    EXPECT_EQ(bar.RatioForOffset(bar.FeedbackPos), 2000);
    EXPECT_EQ(bar.HintText, "20%");
    // The cancel ends the drag without storing anything. The button release that follows finds no
    // drag, so it must not store the 20 % shown last.
    SendMessageW(h, WM_CANCELMODE, 0, 0);
    EXPECT_FALSE(bar.Dragging);
    EXPECT_FALSE(bar.FeedbackShown);
    SendMessageW(h, WM_LBUTTONUP, 0, At(-600, 10));
    hl::PumpUntilIdle();
    EXPECT_EQ(form.Doc->SplitPosition, 5000);
    // The decimal is shown only when it is not zero.
    EXPECT_EQ(TSVResizer::RatioText(3750), "37.5%");
    EXPECT_EQ(TSVResizer::RatioText(8000), "80%");
}

TEST_F(SplitView, AClickOrTheWheelOnTheOtherPaneMakesItLiveAndADoubleClickOnTheBarCloses) {
    TDocForm& form = SplitWindow();
    ASSERT_FALSE(form.Split.CaretInSecond);
    // After the switch the live rectangle is the right-hand one, starting at 200 + 4 = 204. The
    // InactivePane window now stands for the left pane, so the next press on it switches back.
    SendMessageW(form.InactivePane->WindowHandle, WM_RBUTTONDOWN, MK_RBUTTON, At(20, 20));
    EXPECT_TRUE(form.Split.CaretInSecond);
    EXPECT_EQ(form.PaneRect.Left, 204);
    EXPECT_TRUE(App->HintControl == nullptr);
    SendMessageW(form.InactivePane->WindowHandle, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
    EXPECT_FALSE(form.Split.CaretInSecond);

    // The wheel over the other pane: it becomes live and scrolls.
    POINT p{form.InactivePaneRect.Left + 20, form.InactivePaneRect.Top + 20};
    ClientToScreen(form.WindowHandle, &p);
    hl::MouseMove(p.x, p.y);
    // This is the first pane's position, read before the switch. It can be compared with the
    // second pane's because both start at the same place and neither has scrolled yet.
    const int32_t before = form.Doc->Scroll.Y;
    // The wheel's distance is a signed number in the high word of WPARAM, and the position is in
    // screen coordinates, unlike that of the button messages. One notch of -120 moves the text
    // down by 48.
    SendMessageW(form.InactivePane->WindowHandle, WM_MOUSEWHEEL, WPARAM(uint16_t(int16_t(-120))) << 16, At(p.x, p.y));
    hl::PumpUntilIdle();
    EXPECT_TRUE(form.Split.CaretInSecond);
    EXPECT_EQ(form.Doc->Scroll.Y, before + 48);

    SendMessageW(form.Resizer->WindowHandle, WM_LBUTTONDBLCLK, MK_LBUTTON, At(2, 10));
    hl::PumpUntilIdle();
    // The bar is hidden and not destroyed, so form.Resizer can still be read. The live pane gets
    // the whole width back, including the bar's 4 pixels.
    EXPECT_FALSE(form.Split.On);
    EXPECT_FALSE(form.Resizer->Visible);
    EXPECT_EQ(form.PaneRect.Width(), 404);
}

TEST_F(SplitView, TextDraggedFromAnotherProgramIntoTheOtherPaneMakesItLiveAndDropsThere) {
    TDocForm& form = SplitWindow();
    ASSERT_FALSE(form.Split.CaretInSecond);
    POINT p{form.InactivePaneRect.Left + 40, form.InactivePaneRect.Top + 10};
    ClientToScreen(form.WindowHandle, &p);
    const DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    hl::DragFromOtherProgram(p, {{"text/plain;charset=utf-8", "dropped"}}, allowed);
    EXPECT_TRUE(form.Split.CaretInSecond);
    // The window under the pointer is the live pane now, and it takes the drag.
    p.x += 2;
    EXPECT_NE(hl::DragFromOtherProgram(p, {}, allowed), DWORD(DROPEFFECT_NONE));
    EXPECT_NE(hl::DropFromOtherProgram(p), DWORD(DROPEFFECT_NONE));
    std::u16string top;
    // The drop falls 10 pixels below the top of an unscrolled pane, so the text must be near the
    // start. Searching 20 paragraphs avoids fixing the exact place.
    for (int32_t i = 0; i < 20; ++i) top += TextBetween(*form.Doc, ParRange(*form.Doc, i), 0);
    EXPECT_NE(top.find(u"dropped"), std::u16string::npos);
}

TEST_F(SplitView, TheCommandsSplitSwapSwitchAndTurnThePanes) {
    TDoc& doc = Open(ParagraphsRtf(50));
    TDocForm& form = Form(doc);
    doc.SplitPosition = 99999;  // from a file: kept within the limits
    EXPECT_TRUE(RunSplitCommand(form, 8125));
    EXPECT_TRUE(form.Split.On);
    EXPECT_EQ(doc.SplitPosition, 8000);
    EXPECT_FALSE(form.Split.SideBySide);
    // The live pane moves to the second place and keeps its share, so the ratio is mirrored: 10000
    // - 8000 = 2000.
    EXPECT_TRUE(RunSplitCommand(form, 8126));
    EXPECT_TRUE(form.Split.CaretInSecond);
    EXPECT_EQ(doc.SplitPosition, 2000);
    EXPECT_TRUE(RunSplitCommand(form, 8130));
    EXPECT_TRUE(form.Split.SideBySide);
    EXPECT_TRUE(RunSplitCommand(form, 8133));
    EXPECT_FALSE(form.Split.CaretInSecond);
    EXPECT_FALSE(RunSplitCommand(form, 8127));
    // The other pane paints the live view's picture.
    hl::PumpUntilIdle();
    EXPECT_FALSE(doc.State(kStateInactivePaneStale));
    EXPECT_TRUE(RunSplitCommand(form, 8128));
    EXPECT_FALSE(form.Split.On);
}

TEST_F(SplitView, EveryRatioSwitchedWhileTheDocumentIsEditedKeepsBothPanes) {
    TDocForm& form = SplitWindow();
    TDoc& doc = *form.Doc;
    struct TText : TMemory {
        explicit TText(std::u16string_view s) { AppendWideString(s); }
    } text(u"x");
    for (int32_t ratio = 0; ratio <= 10000; ratio += 50) {
        form.SplitBarMoved(ratio);
        // The direction is read after the move, so the sizes belong to the layout just made. A
        // flip at the end of a round takes effect with the next move.
        const bool across = form.Split.SideBySide;
        const int32_t a = across ? form.PaneRect.Width() : form.PaneRect.Height();
        const int32_t b = across ? form.InactivePaneRect.Width() : form.InactivePaneRect.Height();
        const int32_t room = (across ? form.ClientArea().Width() : form.ClientArea().Height()) - 4;
        EXPECT_EQ(a + b, room) << ratio;
        // Ratios near 0 and 10000 lie outside the limits and must be brought back. Side by side
        // the smaller pane keeps at least 400 / 5 = 80 pixels; one above the other, 296 / 5 = 59.
        EXPECT_GE(std::min(a, b), room / 5) << ratio;
        if (ratio % 500 == 0) {
            SwitchPane(form, false);
            doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&text), 0);
            if (ratio % 1000 == 0) form.Split.SideBySide = !across;
        }
        hl::PumpUntilIdle();
    }
}

// The other pane's picture as 32-bit pixels.
std::vector<uint32_t> PanePixels(const TDocForm& form) {
    const int32_t w = form.Split.ImageWidth, h = form.Split.ImageHeight;
    std::vector<uint32_t> pixels(size_t(std::max(w, 0)) * size_t(std::max(h, 0)));
    if (!form.Split.Image || pixels.empty()) return pixels;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height asks for the rows from top to bottom. At 32 bits a pixel the rows need no
    // padding, so the buffer holds exactly w * h values.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = CreateCompatibleDC(nullptr);
    GetDIBits(dc, form.Split.Image, 0, UINT(h), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    return pixels;
}

// Switches dimming and following off for each test, so that pictures keep their plain colours and
// a jump stays in its pane until the test sets the flag itself. The earlier flags are put back
// afterwards.
class SplitPanes : public SplitView {
protected:
    void SetUp() override {
        SplitView::SetUp();
        SavedFlags = ViewOptions.Flags;
        ViewOptions.Flags &= ~(kViewDimInactivePane | kViewFollowIntoNextPane);
    }
    void TearDown() override {
        ViewOptions.Flags = SavedFlags;
        SplitView::TearDown();
    }
    int32_t SavedFlags = 0;
};

TEST_F(SplitPanes, BothPanesStartAtTheSamePlaceAndScrollingTheLiveOneLeavesTheOthersPicture) {
    TDocForm& form = SplitWindow();
    TDoc& doc = *form.Doc;
    EXPECT_EQ(doc.SplitPane->PaneScroll.Y, doc.Scroll.Y);
    EXPECT_EQ(doc.SplitPane->PaneCaret.Par, doc.Caret.Par);
    RenderInactivePane(form);
    // The picture is as large as the pane.
    EXPECT_EQ(form.Split.ImageWidth, form.InactivePaneRect.Width());
    EXPECT_EQ(form.Split.ImageHeight, form.InactivePaneRect.Height());
    const std::vector<uint32_t> before = PanePixels(form);
    doc.ScrollTo({doc.Scroll.X, doc.Scroll.Y + 600});
    hl::PumpUntilIdle();
    EXPECT_EQ(doc.SplitPane->PaneScroll.Y, 0);
    EXPECT_EQ(PanePixels(form), before);
    // Painted again from its own state, the other pane still shows the top.
    RenderInactivePane(form);
    EXPECT_EQ(PanePixels(form), before);
    EXPECT_GT(doc.Scroll.Y, 0);
}

TEST_F(SplitPanes, SwitchingExchangesThePanesStatesAndAnEditShowsAtTheOtherPanesPlace) {
    TDocForm& form = SplitWindow();
    TDoc& doc = *form.Doc;
    // The live pane goes down to paragraph 150; the other stays at the top.
    doc.PlaceCaretAt(150, 3, kCaretCollapse, kLineEarlier);
    hl::PumpUntilIdle();
    const int32_t lowY = doc.Scroll.Y;
    // With a position of 0, the exchange checked below could not be told from no exchange.
    ASSERT_GT(lowY, 0);
    SwitchPane(form, false);
    hl::PumpUntilIdle();
    EXPECT_EQ(doc.Caret.Par, 0);
    EXPECT_EQ(doc.Scroll.Y, 0);
    EXPECT_EQ(doc.SplitPane->PaneCaret.Par, 150);
    EXPECT_EQ(doc.SplitPane->PaneScroll.Y, lowY);
    // An edit at the top; back in the other pane, its place is kept.
    struct TText : TMemory {
        explicit TText(std::u16string_view s) { AppendWideString(s); }
    } text(u"Edited ");
    doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&text), 0);
    hl::PumpUntilIdle();
    SwitchPane(form, false);
    hl::PumpUntilIdle();
    EXPECT_EQ(doc.Caret.Par, 150);
    EXPECT_EQ(doc.Caret.Offset, 3);
    EXPECT_EQ(doc.Scroll.Y, lowY);
    EXPECT_EQ(doc.SplitPane->PaneCaret.Par, 0);
    // The seven characters of "Edited " were typed at offset 0, so the caret left behind stands at
    // 7. No paragraph was added, so the other caret keeps number 150.
    EXPECT_EQ(doc.SplitPane->PaneCaret.Offset, 7);
    EXPECT_EQ(RangeText(doc, TDocSpan{{0, 0, 0, 0}, 7}, 0), u"Edited ");
}

TEST_F(SplitPanes, APaneWhoseCaretParagraphWentAwayTakesTheLiveCaret) {
    TDocForm& form = SplitWindow();
    TDoc& doc = *form.Doc;
    doc.PlaceCaretAt(20, 2, kCaretCollapse, kLineEarlier);
    // This caret names a paragraph 40 past the end of the list, as could remain after a large
    // deletion. Rendering has to replace it with the live caret before the pane is used.
    doc.SplitPane->PaneCaret = TDocPos{doc.Pars.Count + 40, 5, 0, 0};
    doc.SplitPane->Clear();
    RenderInactivePane(form);
    EXPECT_EQ(doc.SplitPane->PaneCaret.Par, 20);
    EXPECT_EQ(doc.SplitPane->PaneCaret.Offset, 2);
    // The live pane is untouched.
    EXPECT_EQ(doc.Caret.Par, 20);
    SwitchPane(form, false);
    EXPECT_EQ(doc.Caret.Par, 20);
}

TEST_F(SplitPanes, TwoSwapsRestoreTheRatioAndTinyPanesAreBounded) {
    TDocForm& form = SplitWindow();
    TDoc& doc = *form.Doc;
    // Both limits, the middle and values between them: a rounding loss in either swap would show
    // as a ratio that does not come back.
    for (const int32_t ratio : {2000, 3750, 5000, 6150, 8000}) {
        doc.SplitPosition = ratio;
        SwapPanes(form);
        SwapPanes(form);
        EXPECT_EQ(doc.SplitPosition, ratio);
    }
    // Sides of 1 and 2 pixels are smaller than the 4-pixel bar and leave the panes no room; 9
    // pixels leave 5 to share.
    for (const int32_t side : {1, 2, 9}) {
        form.SetClientSize(side, side);
        hl::PumpUntilIdle();
        RenderInactivePane(form);
        SwitchPane(form, false);
        hl::PumpUntilIdle();
        // A pane with room gets a picture of its own size.
        if (form.InactivePaneRect.Width() > 0 && form.InactivePaneRect.Height() > 0) {
            EXPECT_EQ(form.Split.ImageWidth, form.InactivePaneRect.Width()) << side;
        }
    }
}

TEST_F(SplitPanes, UnsplittingInDraftWrappedViewWrapsTheTextToTheWholeWindowAgain) {
    std::string rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 80; ++i) rtf += "word ";
    TDoc& doc = Open(rtf + "\\par}");
    TDocForm& form = Form(doc);
    form.SetClientSize(404, 300);
    doc.SetViewMode(kViewDraftWrapped);
    hl::PumpUntilIdle();
    const int32_t whole = doc.Par(0)->LineCount();
    SplitSideBySide() = true;
    doc.SplitPosition = 5000;
    ToggleSplit(form);
    hl::PumpUntilIdle();
    doc.Relayout();
    hl::PumpUntilIdle();
    EXPECT_GT(doc.Par(0)->LineCount(), whole);  // the narrower pane wraps more
    // No Relayout call follows this time: removing the split has to wrap the text to the full
    // width by itself.
    ToggleSplit(form);
    hl::PumpUntilIdle();
    EXPECT_FALSE(form.Split.On);
    EXPECT_EQ(doc.Par(0)->LineCount(), whole);
}

TEST_F(SplitPanes, ADimmedPaneHasFiveSixthsOfEveryChannel) {
    TDocForm& form = SplitWindow();
    RenderInactivePane(form);
    const std::vector<uint32_t> plain = PanePixels(form);
    ASSERT_FALSE(plain.empty());
    ViewOptions.Flags |= kViewDimInactivePane;
    RenderInactivePane(form);
    const std::vector<uint32_t> dim = PanePixels(form);
    ASSERT_EQ(dim.size(), plain.size());
    // A step of 97 does not divide the row width of 200, so the samples fall in changing columns.
    // The division drops the remainder: 255 becomes 1275 / 6 = 212. The top byte is not compared.
    for (size_t i = 0; i < plain.size(); i += 97)
        for (const int shift : {0, 8, 16})
            ASSERT_EQ((dim[i] >> shift) & 0xFF, ((plain[i] >> shift) & 0xFF) * 5 / 6) << i;
}

TEST_F(SplitPanes, AJumpFollowsIntoTheOtherPaneWhenTheOptionIsOn) {
    TDocForm& form = SplitWindow();
    TDoc& doc = *form.Doc;
    doc.FollowIntoOtherPane();
    EXPECT_FALSE(form.Split.CaretInSecond);
    ViewOptions.Flags |= kViewFollowIntoNextPane;
    doc.PlaceCaretAt(30, 0, kCaretCollapse, kLineEarlier);
    // Following takes the caret along, whereas SwitchPane would bring back the other pane's own
    // caret in paragraph 0. Both panes therefore end in paragraph 30.
    doc.FollowIntoOtherPane();
    EXPECT_TRUE(form.Split.CaretInSecond);
    // The selection stays with the jump; the pane left keeps its place.
    EXPECT_EQ(doc.Caret.Par, 30);
    EXPECT_EQ(doc.SplitPane->PaneCaret.Par, 30);
}

}  // namespace
}  // namespace vlx::testing
