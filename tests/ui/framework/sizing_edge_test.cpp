// The sizing edge of left- and right-aligned controls: the limits while
// dragging and at the release, the sizing cursor only in the grab zone,
// Esc leaving the width and the screen as they were, and a double click.

#include <gtest/gtest.h>

#include "tests/ui/framework/framework_test_support.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Puts one green panel at each side of a white form, gives both a sizing edge limited to widths
// from 50 to 150, and drags those edges with simulated mouse input. Positions are in the panel's
// own coordinates, which may be negative or beyond its width once the pointer leaves it. Drag
// presses and moves but keeps the button down, so a test can look at the line, the capture and the
// pixels in mid-drag before it calls Release or cancels. The two colours let a pixel of the form
// show whether the line is drawn there.
constexpr COLORREF kGreen = 0x00FF00, kWhite = 0xFFFFFF;

struct TEdgeLog final : TObject {
    int DoubleClicks = 0;
    void EdgeDoubleClicked(TObject*) { ++DoubleClicks; }
};

class SizingEdge : public ::testing::Test {
protected:
    void SetUp() override {
        host = MakeHostWindow(100, 100, 400, 200);
        form = new TTestForm(nullptr);
        form->SetBounds(0, 0, 400, 200);
        form->SetColor(int32_t(kWhite));
        scope.Host.Form = form;
        left = MakePanel(alLeft);
        right = MakePanel(alRight);
        // The form gets its window only after both panels are in place, and the pump lets
        // alignment and painting finish before a test aims at an edge.
        form->SetParentWindow(host);
        hl::PumpUntilIdle();
    }
    void TearDown() override {
        delete form;
        DestroyWindow(host);
        hl::PumpUntilIdle();
    }
    // The width of 100 is the starting point that the expected numbers in the tests build on. The
    // edge is made on request and returned by reference, so its limits and handler are set in
    // place.
    TFilled* MakePanel(TAlign align) {
        auto* panel = new TFilled(nullptr);
        panel->SetColor(int32_t(kGreen));
        panel->SetWidth(100);
        panel->SetAlign(align);
        panel->SetParent(form);
        TSizingEdge& edge = panel->MakeSizingEdge();
        edge.Enabled = true;
        edge.MinWidth = 50;
        edge.MaxWidth = 150;
        edge.OnEdgeDblClick = {static_cast<TNotifyMethod::TCode>(&TEdgeLog::EdgeDoubleClicked), &log};
        return panel;
    }
    static void MoveTo(TControl* c, int x, int y) {
        const POINT p = c->ClientToScreen(POINT{x, y});
        hl::MouseMove(p.x, p.y);
        hl::PumpUntilIdle();
    }
    // Leaves the left button down: the caller has to end the drag with Release, even after
    // cancelling it, or the next press would start from a held button.
    static void Drag(TControl* c, int fromX, int toX) {
        hl::AdvanceTime(1000);  // no double click with the press before
        MoveTo(c, fromX, 50);
        hl::MouseDown();
        hl::PumpUntilIdle();
        MoveTo(c, toX, 50);
    }
    static void Release() {
        hl::MouseUp();
        hl::PumpUntilIdle();
    }

    THostScope scope;
    TEdgeLog log;
    HWND host = nullptr;
    TTestForm* form = nullptr;
    TFilled *left = nullptr, *right = nullptr;
};

TEST_F(SizingEdge, TheLimitsHoldWhileDraggingAndAtTheRelease) {
    struct Case {
        const char* Name;
        // LinePos is where the line stands during the drag, Width what the release sets. On the
        // left panel the width is LinePos + 1: from 99 to 129 gives 130. On the right panel moving
        // left widens it: -20 gives 100 + 20 = 120. With minimum 120 above maximum 80, the line
        // stops at 79 by the maximum, but the release applies the minimum and gives 120.
        bool Left;
        int32_t Min, Max, To, LinePos, Width;
    };
    // The left panel's edge is at x 98..99, the right panel's at 0..1.
    const Case cases[] = {
            {"left, within", true, 50, 150, 129, 129, 130},
            {"left, beyond the maximum", true, 50, 150, 300, 149, 150},
            {"left, below the minimum", true, 50, 150, 0, 49, 50},
            {"left, minimum above maximum", true, 120, 80, 150, 79, 120},
            {"right, within", false, 50, 150, -20, -20, 120},
            {"right, beyond the maximum", false, 50, 150, -200, -50, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFilled* panel = c.Left ? left : right;
        // Each release changes the width, so it goes back to 100 first; otherwise the grab points
        // 99 and 0 and the expected results would not fit the next case.
        panel->SetWidth(100);
        hl::PumpUntilIdle();
        TSizingEdge& edge = *panel->SizingEdge;
        edge.MinWidth = c.Min;
        edge.MaxWidth = c.Max;
        Drag(panel, c.Left ? 99 : 0, c.To);
        EXPECT_TRUE(edge.Dragging);
        EXPECT_EQ(edge.LinePos, c.LinePos);
        Release();
        EXPECT_FALSE(edge.Dragging);
        EXPECT_FALSE(edge.LineShown);
        EXPECT_EQ(panel->Width, c.Width);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(SizingEdge, TheSizingCursorShowsOnlyInTheGrabZone) {
    MoveTo(left, 50, 50);
    EXPECT_NE(left->Cursor, crSizeWE);
    MoveTo(left, 98, 50);
    EXPECT_EQ(left->Cursor, crSizeWE);
    EXPECT_EQ(GetCursor(), CursorHandle(crSizeWE));
    // Leaving the zone has to set the cursor back to crNone, not merely stop setting it, or the
    // sizing cursor would stay over the rest of the panel.
    MoveTo(left, 90, 50);
    EXPECT_EQ(left->Cursor, crNone);
    MoveTo(right, 1, 50);
    EXPECT_EQ(right->Cursor, crSizeWE);
    MoveTo(right, 2, 50);
    EXPECT_EQ(right->Cursor, crNone);
}

TEST_F(SizingEdge, EscLeavesTheWidthAndTheScreenAsTheyWere) {
    // x 130 lies outside the 100 wide panel, on the white form between the two panels. The point
    // and its colour are taken before the drag, so the same pixel can be compared while the line
    // is there and after it is gone.
    const POINT at = form->ScreenToClient(left->ClientToScreen(POINT{130, 50}));
    const COLORREF before = Pixel(form, at.x, at.y);
    Drag(left, 99, 130);
    EXPECT_NE(Pixel(form, at.x, at.y), before);       // the inverted line
    SendMessageW(GetCapture(), WM_CANCELMODE, 0, 0);  // what the Esc hot key does
    hl::PumpUntilIdle();
    EXPECT_FALSE(left->SizingEdge->Dragging);
    EXPECT_EQ(Pixel(form, at.x, at.y), before);
    // The button is still down after the cancel. Its release must not apply the dragged position,
    // so the width is checked only after it.
    Release();
    EXPECT_EQ(left->Width, 100);
    // A right button ends the drag the same way.
    Drag(left, 99, 130);
    // Pressed while the left button is still held from Drag.
    hl::MouseDown(1);
    hl::MouseUp(1);
    hl::PumpUntilIdle();
    EXPECT_FALSE(left->SizingEdge->Dragging);
    Release();
    EXPECT_EQ(left->Width, 100);
}

TEST_F(SizingEdge, ADoubleClickOnTheEdgeRunsItsHandlerAndStartsNoDrag) {
    const POINT p = left->ClientToScreen(POINT{99, 50});
    hl::MouseMove(p.x, p.y);
    hl::Click(p.x, p.y);
    // No time is advanced between the two clicks, unlike in Drag, so the second press counts as a
    // double click. The first click moves nothing and leaves the width at 100.
    hl::Click(p.x, p.y);
    hl::PumpUntilIdle();
    EXPECT_EQ(log.DoubleClicks, 1);
    EXPECT_FALSE(left->SizingEdge->Dragging);
    EXPECT_EQ(left->Width, 100);
    EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
}  // namespace vlx::testing
