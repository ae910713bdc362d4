// The split view: the bar's drag in half-percent steps with its hint, the
// limits, a cancelled drag, the other pane's clicks and wheel, closing by a
// double click, and the commands.

#include <gtest/gtest.h>

#include "document/command_entry.h"
#include "document/document.h"
#include "foundation/memory.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/split_view.h"

namespace vlx::testing {
namespace {

class SplitView : public DocWindowTest {
protected:
    // A document split side by side in a client area 404 pixels wide.
    TDocForm& SplitWindow() {
        TDoc& doc = Open(ParagraphsRtf(200));
        TDocForm& form = Form(doc);
        form.SetClientSize(404, 300);
        hl::PumpUntilIdle();
        SplitSideBySide() = true;
        doc.SplitPosition = 5000;
        ToggleSplit(form);
        hl::PumpUntilIdle();
        EXPECT_TRUE(form.Split.On);
        EXPECT_NE(form.Resizer, nullptr);
        EXPECT_NE(form.InactivePane, nullptr);
        return form;
    }
    void TearDown() override {
        SplitSideBySide() = false;
        DocWindowTest::TearDown();
    }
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
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, At(32, 10));
    EXPECT_EQ(bar.FeedbackPos, 30);
    EXPECT_EQ(bar.HintText, "57.5%");
    // The band keeps to half-percent steps: two pixels are 0.5 %.
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, At(33, 10));
    EXPECT_EQ(bar.RatioForOffset(bar.FeedbackPos) % 50, 0);
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, At(32, 10));
    SendMessageW(h, WM_LBUTTONUP, 0, At(32, 10));
    hl::PumpUntilIdle();
    EXPECT_FALSE(bar.Dragging);
    EXPECT_FALSE(bar.FeedbackShown);
    EXPECT_EQ(form.Doc->SplitPosition, 5750);
    EXPECT_EQ(form.PaneRect.Width(), 230);
    EXPECT_EQ(form.InactivePaneRect.Left, 234);
}

TEST_F(SplitView, TheFarLeftGivesTwentyPercentAndACancelledDragLeavesTheRatio) {
    TDocForm& form = SplitWindow();
    TSVResizer& bar = *form.Resizer;
    HWND h = bar.WindowHandle;
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, At(2, 10));
    SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, At(-600, 10));
    EXPECT_EQ(bar.RatioForOffset(bar.FeedbackPos), 2000);
    EXPECT_EQ(bar.HintText, "20%");
    SendMessageW(h, WM_CANCELMODE, 0, 0);
    EXPECT_FALSE(bar.Dragging);
    EXPECT_FALSE(bar.FeedbackShown);
    SendMessageW(h, WM_LBUTTONUP, 0, At(-600, 10));
    hl::PumpUntilIdle();
    EXPECT_EQ(form.Doc->SplitPosition, 5000);
    EXPECT_EQ(TSVResizer::RatioText(3750), "37.5%");
    EXPECT_EQ(TSVResizer::RatioText(8000), "80%");
}

TEST_F(SplitView, AClickOrTheWheelOnTheOtherPaneMakesItLiveAndADoubleClickOnTheBarCloses) {
    TDocForm& form = SplitWindow();
    ASSERT_FALSE(form.Split.CaretInSecond);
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
    const int32_t before = form.Doc->Scroll.Y;
    SendMessageW(form.InactivePane->WindowHandle, WM_MOUSEWHEEL, WPARAM(uint16_t(int16_t(-120))) << 16, At(p.x, p.y));
    hl::PumpUntilIdle();
    EXPECT_TRUE(form.Split.CaretInSecond);
    EXPECT_EQ(form.Doc->Scroll.Y, before + 48);

    SendMessageW(form.Resizer->WindowHandle, WM_LBUTTONDBLCLK, MK_LBUTTON, At(2, 10));
    hl::PumpUntilIdle();
    EXPECT_FALSE(form.Split.On);
    EXPECT_FALSE(form.Resizer->Visible);
    EXPECT_EQ(form.PaneRect.Width(), 404);
}

TEST_F(SplitView, TheCommandsSplitSwapSwitchAndTurnThePanes) {
    TDoc& doc = Open(ParagraphsRtf(50));
    TDocForm& form = Form(doc);
    doc.SplitPosition = 99999;  // from a file: kept within the limits
    EXPECT_TRUE(RunSplitCommand(form, 8125));
    EXPECT_TRUE(form.Split.On);
    EXPECT_EQ(doc.SplitPosition, 8000);
    EXPECT_FALSE(form.Split.SideBySide);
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

}  // namespace
}  // namespace vlx::testing
