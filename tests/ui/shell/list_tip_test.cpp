// The list tip lies exactly over its row, and moves left at the screen's
// right edge; a list that shows tips gives one over a cut row only, and the
// tip follows the pointer from row to row.

#include "ui/shell/list_tip.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/forms.h"
#include "ui/framework/themed_list_box.h"

namespace vlx::test {
namespace {

namespace hl = platform::headless;

TEST(ListTip, LiesOverItsRowAndMovesLeftAtTheScreenEdge) {
    struct TCase {
        POINT Origin;
        int32_t Index, Top, TextWidth, ScreenRight;
        RECT Expected;
    };
    // Item height 16, text margin 2, border 1, gap 4.
    const TCase cases[] = {
            {{100, 200}, 0, 0, 50, 1920, {101, 199, 157, 217}},
            {{100, 200}, 5, 3, 50, 1920, {101, 231, 157, 249}},     // the third row shown
            {{1880, 200}, 0, 0, 50, 1920, {1864, 199, 1920, 217}},  // moved left to the edge
            {{10, 200}, 0, 0, 3000, 1920, {0, 199, 3006, 217}},     // wider than the screen: at its left
    };
    for (const TCase& c : cases) {
        const RECT r = ListTipRect(c.Origin, c.Index, c.Top, 16, 2, 1, c.TextWidth, 4, c.ScreenRight);
        EXPECT_EQ(r.left, c.Expected.left);
        EXPECT_EQ(r.top, c.Expected.top);
        EXPECT_EQ(r.right, c.Expected.right);
        EXPECT_EQ(r.bottom, c.Expected.bottom);
    }
}

// Through the application's hints: a list of 120 pixels with a short row,
// a cut row and another short row.
TEST(ListTip, AListShowsTheWholeTextOfACutRowOverIt) {
    hl::MouseMove(1900, 1060);
    auto* app = new TApp();
    auto* form = new TForm(nullptr);
    form->BorderStyle = bsNone;
    form->SetBounds(100, 100, 400, 300);
    auto* list = CreateChildControl<TListBoxEx>(form);
    list->SetBounds(10, 10, 120, 100);
    list->SetItemHeight(16);
    const std::string cut = "A row whose text is far wider than the list";
    for (const std::string& row : {std::string("Short"), cut, std::string("Brief")}) list->Items->Add(row);
    int32_t asked = 0;
    ShowListTips(*list, [&](int32_t row) {
        ++asked;
        return list->Items->Get(row);
    });
    form->Show();
    hl::PumpUntilIdle();
    const POINT origin = list->ClientToScreen(POINT{0, 0});
    const auto shown = [&] {
        THintWindow* hint = app->HintWindow;
        return hint && hint->WindowHandle && IsWindowVisible(hint->WindowHandle);
    };

    // Over the short row: nothing, and the list is asked again soon.
    hl::MouseMove(origin.x + 20, origin.y + 8);
    hl::AdvanceTime(500);
    EXPECT_FALSE(shown());
    EXPECT_EQ(asked, 1);
    // On to the cut row: within the re-show time the tip lies over it.
    hl::MouseMove(origin.x + 20, origin.y + 16 + 8);
    hl::AdvanceTime(100);
    ASSERT_TRUE(shown());
    auto* tip = dynamic_cast<TListBoxHintWindow*>(app->HintWindow);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->Hint, cut);
    RECT r{};
    GetWindowRect(tip->WindowHandle, &r);
    const int32_t border = GetSystemMetrics(SM_CXBORDER);
    EXPECT_EQ(r.left, origin.x + tip->TextMargin - border);
    EXPECT_EQ(r.top, origin.y + 16 - border);
    EXPECT_EQ(r.bottom - r.top, 16 + 2 * border);
    EXPECT_GT(r.right, origin.x + list->GetClientWidth());
    // The same row keeps its tip; the next short row takes it away.
    hl::AdvanceTime(100);
    EXPECT_TRUE(shown());
    hl::MouseMove(origin.x + 20, origin.y + 32 + 8);
    hl::AdvanceTime(100);
    EXPECT_FALSE(shown());
    delete form;
    delete app;
    hl::PumpUntilIdle();
}

}  // namespace
}  // namespace vlx::test
