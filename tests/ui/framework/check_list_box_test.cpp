// The check list box: clicks on the check and on the text, Shift and
// Ctrl+Shift ranges with a locked item, the all-box, Space without a
// selection, and states kept by index.

#include <gtest/gtest.h>

#include "platform/user/input.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/check_list_box.h"
#include "ui/framework/forms.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Drives a check list box of ten items through injected mouse and key input and compares the check
// states and the number of check events. Every case starts from the fixture's shown form, and the
// counter receives the list's check event. Clicks go in as screen points worked out from the item
// rectangles. Shift and Ctrl are pressed and let go around a click through this helper, so a key
// left down would change the clicks after it.
void KeyState(int vk, bool down) {
    platform::user::TKeyInput input;
    input.Vk = vk;
    input.Down = down;
    platform::user::InjectKey(input);
}

struct TCheckCounter : TObject {
    int Count = 0;
    void Checked(TObject*) { ++Count; }
};

class CheckListBox : public ::testing::Test {
protected:
    void SetUp() override {
        // Parks the pointer outside the form, which covers 100 to 500 both ways, so that it hovers
        // over no item.
        hl::MouseMove(1900, 1060);
        form = new TForm(nullptr);
        form->SetBounds(100, 100, 400, 400);
        list = CreateChildControl<TCheckListBox>(form);
        list->Name = "Checks";
        list->SetBounds(10, 10, 250, 250);
        for (int i = 0; i < 10; ++i) list->Items->Add("item " + std::to_string(i));
        list->OnClickCheck = {static_cast<TNotifyMethod::TCode>(&TCheckCounter::Checked), &counter};
        form->Show();
        hl::PumpUntilIdle();
    }
    void TearDown() override {
        delete form;
        delete app;
        hl::PumpUntilIdle();
    }
    // A click on item `index`, on its check or on its text.
    void ClickItem(int index, bool onCheck) {
        RECT r;
        list->ItemRect(index, r);
        // ItemRect gives client coordinates. The check point lies just past the middle of the
        // check strip, the text point 60 pixels in, and both are halfway down the row.
        POINT p{onCheck ? r.left + list->CheckWidth / 2 + 1 : r.left + 60, (r.top + r.bottom) / 2};
        ClientToScreen(list->WindowHandle, &p);
        hl::Click(p.x, p.y);
    }
    std::vector<int32_t> States(int n = 10) {
        std::vector<int32_t> out;
        for (int i = 0; i < n; ++i) out.push_back(list->GetChecked(i));
        return out;
    }
    TApp* app = new TApp();
    TForm* form = nullptr;
    TCheckListBox* list = nullptr;
    TCheckCounter counter;
};

TEST_F(CheckListBox, OnlyTheCheckStripTogglesAndFiresTheEvent) {
    ClickItem(1, false);
    EXPECT_EQ(list->GetItemIndex(), 1);
    EXPECT_EQ(list->GetChecked(1), 0);
    EXPECT_EQ(counter.Count, 0);
    ClickItem(1, true);
    EXPECT_EQ(list->GetChecked(1), 1);
    EXPECT_EQ(counter.Count, 1);
    ClickItem(1, true);
    EXPECT_EQ(list->GetChecked(1), 0);
    EXPECT_EQ(counter.Count, 2);
}

TEST_F(CheckListBox, ShiftAndCtrlShiftRangesSkipALockedItem) {
    list->Locked.push_back(4);
    ClickItem(2, false);
    KeyState(VK_SHIFT, true);
    ClickItem(6, true);
    KeyState(VK_SHIFT, false);
    // The click on item 2 set the start of the range, so items 2 to 6 take the check and locked
    // item 4 stays 0. The whole range raises one event.
    EXPECT_EQ(States(), (std::vector<int32_t>{0, 0, 1, 1, 0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(counter.Count, 1);
    list->SetItemIndex(3);
    KeyState(VK_CONTROL, true);
    KeyState(VK_SHIFT, true);
    ClickItem(8, true);
    KeyState(VK_SHIFT, false);
    KeyState(VK_CONTROL, false);
    // Ctrl+Shift inverts the range 3 to 8: 3, 5 and 6 go from 1 to 0, 7 and 8 from 0 to 1, and
    // locked 4 stays.
    EXPECT_EQ(States(), (std::vector<int32_t>{0, 0, 1, 0, 0, 0, 0, 1, 1, 0}));
}

TEST_F(CheckListBox, TheAllBoxCountsALockedGrayedItemAndSetsTheOthers) {
    list->SetChecked(0, 2);
    list->Locked.push_back(0);
    list->AttachAllBox();
    ASSERT_TRUE(list->AllBox);
    EXPECT_EQ(list->AllBox->GetCaption(), "select all");
    EXPECT_FALSE(list->AllBox->GetChecked());
    for (int i = 1; i < 10; ++i) list->SetChecked(i, 1);
    // Item 0 is still grayed, state 2, yet the all-box is checked: a grayed item does not hold it
    // back, an unchecked one does.
    EXPECT_TRUE(list->AllBox->GetChecked());
    list->SetChecked(5, 0);
    EXPECT_FALSE(list->AllBox->GetChecked());
    list->AllBox->Toggle();  // checks it: every unlocked item follows
    EXPECT_EQ(States(), (std::vector<int32_t>{2, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    list->AllBox->Toggle();
    EXPECT_EQ(States(), (std::vector<int32_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(CheckListBox, SpaceNeedsASelectionAndStatesStayWithTheirIndex) {
    list->SetItemIndex(-1);
    char16_t space = u' ';
    list->KeyPress(space);
    EXPECT_EQ(States(), std::vector<int32_t>(10, 0));
    list->SetItemIndex(3);
    // Set again so that this press is a space whatever the first call left in the variable.
    space = u' ';
    list->KeyPress(space);
    EXPECT_EQ(list->GetChecked(3), 1);
    list->Items->Insert(0, "new");
    EXPECT_EQ(list->GetChecked(3), 1);  // by index, not by item
    // An index beyond the items keeps nothing.
    list->SetChecked(1000000, 1);
    // Index 3 was the highest one set, so four states are stored; the far index did not stretch
    // the list.
    EXPECT_EQ(list->States.size(), 4u);
    EXPECT_EQ(list->GetChecked(1000000), 0);
}

}  // namespace
}  // namespace vlx::testing
