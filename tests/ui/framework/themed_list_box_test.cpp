// The themed list boxes: the custom bar appears when the items overflow,
// never with columns, drives and follows the top index; the non-flicker
// list erases only the area below its items.

#include <gtest/gtest.h>

#include "platform/gdi/gdi_api.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/forms.h"
#include "ui/framework/themed_list_box.h"
#include "ui/framework/ui_services.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Puts a list on a shown form, changes it, and compares the bar or the pixels with what the list
// reports. MakeList sizes, fills and paints the list; the bar is brought up to date while
// painting, so a test calls Repaint after changing items or the top index and before reading the
// bar. Each test has its own app and form, and the form is deleted before the app.
class ThemedListBox : public ::testing::Test {
protected:
    void SetUp() override {
        hl::MouseMove(1900, 1060);
        form = new TForm(nullptr);
        form->SetBounds(100, 100, 400, 400);
        form->Show();
        hl::PumpUntilIdle();
    }
    void TearDown() override {
        delete form;
        delete app;
        hl::PumpUntilIdle();
    }
    template <class T>
    T* MakeList(int items) {
        auto* list = CreateChildControl<T>(form);
        // 164 pixels: ten rows of 16 and 4 to spare for the border, so ten items fit and an
        // eleventh overflows.
        list->SetBounds(10, 10, 200, 10 * 16 + 4);
        list->SetItemHeight(16);
        for (int i = 0; i < items; ++i) list->Items->Add("item " + std::to_string(i));
        Repaint(list);
        return list;
    }
    void Repaint(TListBox* list) {
        list->Invalidate();
        hl::PumpUntilIdle();
    }
    TApp* app = new TApp();
    TForm* form = nullptr;
};

TEST_F(ThemedListBox, TheBarAppearsOnOverflowInsideTheListsBorder) {
    auto* list = MakeList<TListBoxEx>(10);
    // The window must not carry the system's own scroll bar beside the custom one.
    EXPECT_EQ(GetWindowLongW(list->WindowHandle, GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_FALSE(list->NeedsScrollBar());
    EXPECT_FALSE(list->ScrollBar->Visible);
    for (int i = 10; i < 30; ++i) list->Items->Add("item " + std::to_string(i));
    // Follows the item count at once, while the bar's Visible waits for the paint below.
    EXPECT_TRUE(list->NeedsScrollBar());
    Repaint(list);
    TScrollBarEx* bar = list->ScrollBar;
    ASSERT_TRUE(bar->Visible);
    // The bar is the list's sibling, not its child, so the places checked below are in the form's
    // coordinates.
    EXPECT_EQ(bar->Parent, form);
    // 164 / 16 gives 10 whole rows. A page step is one less, 9, so one row stays in view as a
    // landmark.
    const int rows = list->Height / list->GetItemHeight();
    EXPECT_EQ(bar->Max, 30);
    EXPECT_EQ(bar->PageSize, rows);
    EXPECT_EQ(bar->LargeChange, rows - 1);
    // Half the difference between outer and client width is one side's border; the bar is expected
    // just inside it.
    const int border = (list->Width - list->GetClientWidth()) / 2;
    EXPECT_EQ(bar->Left, list->Left + list->Width - border - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(bar->Top, list->Top + (list->Height - list->GetClientHeight()) / 2);
    EXPECT_EQ(bar->Height, list->GetClientHeight());
    // Back to few items: hidden on the next paint; the list hidden hides it.
    list->Items->Clear();
    Repaint(list);
    EXPECT_FALSE(bar->Visible);
    for (int i = 0; i < 30; ++i) list->Items->Add("item " + std::to_string(i));
    Repaint(list);
    ASSERT_TRUE(bar->Visible);
    // Hiding a window does not hide its siblings, so the bar has to follow the list by its own
    // logic.
    list->Hide();
    hl::PumpUntilIdle();
    EXPECT_FALSE(bar->Visible);
}

TEST_F(ThemedListBox, AMultiColumnListNeverShowsTheBar) {
    auto* list = MakeList<TListBoxEx>(0);
    list->SetColumns(2);
    // Sixty items are far more than ten rows, so a single-column list would show the bar here.
    for (int i = 0; i < 60; ++i) list->Items->Add("item " + std::to_string(i));
    Repaint(list);
    EXPECT_FALSE(list->ScrollBar->Visible);
}

TEST_F(ThemedListBox, TheBarAndTheWheelScrollAndTheBarFollowsTheTopIndex) {
    auto* list = MakeList<TListBoxEx>(40);
    TScrollBarEx* bar = list->ScrollBar;
    ASSERT_TRUE(bar->Visible);
    // The bar's down arrow.
    const RECT down = bar->PartRects[sbpForwardArrow];
    // The part's rectangle is in the bar's client coordinates; its middle is turned into a screen
    // point for the click.
    POINT p{(down.left + down.right) / 2, (down.top + down.bottom) / 2};
    ClientToScreen(bar->WindowHandle, &p);
    hl::Click(p.x, p.y);
    hl::PumpUntilIdle();
    EXPECT_EQ(list->GetTopIndex(), 1);
    // The wheel over the list scrolls through the bar.
    POINT centre{100, 50};
    ClientToScreen(list->WindowHandle, &centre);
    // The pointer is put over the list first, so that the wheel turn is meant for it; -120 is one
    // notch towards the user.
    hl::MouseMove(centre.x, centre.y);
    hl::Wheel(-120);
    hl::PumpUntilIdle();
    EXPECT_GT(list->GetTopIndex(), 1);
    // The list scrolled on its own: the bar follows on the next paint.
    list->SetTopIndex(20);
    Repaint(list);
    EXPECT_EQ(bar->Position, 20);
}

TEST_F(ThemedListBox, TheNonFlickerListErasesOnlyBelowItsItems) {
    auto* list = MakeList<TNonFlickListBox>(3);
    list->BackColor = 0x0000FF;
    const RECT client = list->GetClientRect();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH green = CreateSolidBrush(0x00FF00);
    // Green marks what the erase leaves alone. Three items of 16 pixels end at 48, so row 47 stays
    // green and row 48 takes the back colour, red in COLORREF order.
    FillRect(dc, &client, green);
    DeleteObject(green);
    // A result of 1 tells the system that the background is done, so it does not erase the items
    // itself.
    EXPECT_EQ(SendMessageW(list->WindowHandle, WM_ERASEBKGND, WPARAM(dc), 0), 1);
    const int itemsBottom = 3 * list->GetItemHeight();
    EXPECT_EQ(GetPixel(dc, 5, itemsBottom - 1), COLORREF(0x00FF00));
    EXPECT_EQ(GetPixel(dc, 5, itemsBottom), COLORREF(0x0000FF));
    EXPECT_EQ(GetPixel(dc, client.right - 1, client.bottom - 1), COLORREF(0x0000FF));
    // The default is the system's window colour; the scheme's background on request.
    list->BackColor = kListBackWindow;
    EXPECT_EQ(list->BackgroundColour(), GetSysColor(COLOR_WINDOW));
    list->BackColor = kListBackScheme;
    EXPECT_EQ(list->BackgroundColour(), UIColours().Background);
    // A bitmap cannot be deleted properly while selected into a context, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

}  // namespace
}  // namespace vlx::testing
