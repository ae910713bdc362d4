// Combo boxes: the keyboard selection of the open list committed when it
// closes by losing the focus, the drop-down's rows and width, Enter and Esc
// in the open list, items that survive clearing and a new window.

#include <gtest/gtest.h>

#include "platform/user/input.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/combo_box.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/forms.h"
#include "ui/framework/std_controls.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Checks how a combo box keeps its selection, text and items while its list opens, closes and is
// refilled, with a change counter that tells a committed choice from a passing one. The fixture
// builds a form with the combo box, an edit to take the focus away, and a default and a cancel
// button that would notice stray Enter and Esc keys. The form is not shown in SetUp; a case calls
// ShowWithFocus itself, before or after changing the items. Input is injected and the message
// queue is then drained, so the checks see its finished effect.
struct TChanges final : TObject {
    int Changes = 0;
    void Change(TObject*) { ++Changes; }
};

void KeyState(int vk, bool down) {
    platform::user::TKeyInput input;
    input.Vk = vk;
    input.Down = down;
    platform::user::InjectKey(input);
}

class ComboBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFrameworkClasses();
        hl::MouseMove(1900, 1060);
        form = new TForm(nullptr);
        form->SetBounds(100, 100, 420, 300);
        combo = CreateChildControl<TComboBox>(form);
        combo->Name = "Combo";
        combo->SetBounds(10, 10, 150, 25);
        edit = CreateChildControl<TEdit>(form);
        edit->SetBounds(10, 200, 150, 25);
        ok = CreateChildControl<TButton>(form);
        ok->SetBounds(200, 240, 80, 25);
        // Default and Cancel make these two buttons the ones that Enter and Esc reach, and their
        // modal results would show up in the form.
        ok->SetDefault(true);
        ok->ModalResult = mrOk;
        cancel = CreateChildControl<TButton>(form);
        cancel->SetBounds(300, 240, 80, 25);
        cancel->Cancel = true;
        cancel->ModalResult = mrCancel;
        combo->OnChange = {static_cast<TNotifyMethod::TCode>(&TChanges::Change), &changes};
    }
    void TearDown() override {
        delete form;
        delete app;
        hl::PumpUntilIdle();
    }
    // Replaces the items inside one update. With a text given, the rows are all alike, so the
    // width they need does not depend on their count.
    void Fill(int count, const std::string& same = {}) {
        combo->Items->BeginUpdate();
        combo->Items->Clear();
        for (int i = 0; i < count; ++i) combo->Items->Add(same.empty() ? "Item " + std::to_string(i) : same);
        combo->Items->EndUpdate();
    }
    void ShowWithFocus() {
        form->Show();
        app->ProcessMessages();
        // The form must be on screen before the combo box can take the focus, hence the messages
        // are processed between the two.
        combo->SetFocus();
        app->ProcessMessages();
    }
    void Tap(int vk) {
        KeyState(vk, true);
        KeyState(vk, false);
        app->ProcessMessages();
    }
    void ClickAt(TControl* c, int x, int y) {
        const POINT p = c->ClientToScreen(POINT{x, y});
        hl::Click(p.x, p.y);
        app->ProcessMessages();
    }
    // Asks the combo box's window for its row count rather than measuring the list.
    LRESULT Rows() { return SendMessageW(combo->WindowHandle, CB_GETMINVISIBLE, 0, 0); }

    TApp* app = new TApp();
    TForm* form = nullptr;
    TComboBox* combo = nullptr;
    TEdit* edit = nullptr;
    TButton* ok = nullptr;
    TButton* cancel = nullptr;
    TChanges changes;
};

TEST_F(ComboBoxes, DownInTheOpenListThenAClickElsewhereCommitsTheItem) {
    Fill(5);
    ShowWithFocus();
    ASSERT_NE(combo->EditWindow, nullptr);
    EXPECT_TRUE(combo->EditFocused());
    EXPECT_EQ(FindControl(GetFocus()), combo);  // the edit window leads to its combo box
    combo->SetDroppedDown(true);
    app->ProcessMessages();
    ASSERT_TRUE(combo->GetDroppedDown());
    Tap(VK_DOWN);
    Tap(VK_DOWN);
    // Nothing was selected at first, so the two Downs went to item 0 and then item 1. Moving in
    // the open list raises no change; that waits for the close.
    EXPECT_EQ(changes.Changes, 0);
    ClickAt(edit, 5, 5);
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(combo->GetItemIndex(), 1);
    EXPECT_EQ(combo->GetSelectedUtf8Text(), "Item 1");
    EXPECT_EQ(changes.Changes, 1);
}

TEST_F(ComboBoxes, HoveringTheOpenListCommitsNothing) {
    Fill(5);
    ShowWithFocus();
    combo->SetItemIndex(0);
    combo->SetDroppedDown(true);
    app->ProcessMessages();
    RECT list{};
    GetWindowRect(combo->ListWindow, &list);
    // Sweeps the pointer down the open list in steps of 8 pixels, so it passes over the rows
    // without a click.
    for (int y = list.top + 3; y < list.bottom; y += 8) {
        hl::MouseMove(list.left + 10, y);
        app->ProcessMessages();
    }
    ClickAt(edit, 5, 5);
    EXPECT_FALSE(combo->GetDroppedDown());
    EXPECT_EQ(combo->GetItemIndex(), 0);
    // The zero also shows that SetItemIndex raised no change, as the handler was already attached
    // then.
    EXPECT_EQ(changes.Changes, 0);
}

TEST_F(ComboBoxes, TheOpenListShowsUpToDropDownCountRowsAndIsWideEnough) {
    ShowWithFocus();
    combo->SetBounds(10, 10, 20, 25);  // narrower than any item
    Fill(3, "Same");
    combo->SetDroppedDown(true);
    app->ProcessMessages();
    EXPECT_EQ(Rows(), 3);
    // Kept to compare with the longer list: the same text in both leaves the scroll bar as the one
    // difference in width.
    const int32_t threeWide = combo->DropWidth;
    EXPECT_GT(threeWide, combo->Width);
    combo->SetDroppedDown(false);
    Fill(40, "Same");
    combo->SetDroppedDown(true);
    app->ProcessMessages();
    // Forty items are cut to 30 visible rows, which is what brings in the scroll bar.
    EXPECT_EQ(Rows(), 30);
    EXPECT_EQ(combo->DropWidth, threeWide + GetSystemMetrics(SM_CXVSCROLL));  // room for the scroll bar
    RECT list{};
    GetWindowRect(combo->ListWindow, &list);
    EXPECT_EQ(list.right - list.left, combo->DropWidth);
    combo->SetDroppedDown(false);
    // Never narrower than the control; an empty list still opens one row.
    combo->SetBounds(10, 10, 300, 25);
    Fill(0);
    combo->SetDroppedDown(true);
    app->ProcessMessages();
    // With no items to measure, the control's own width of 300 decides.
    EXPECT_EQ(combo->DropWidth, 300);
    EXPECT_EQ(Rows(), 1);
    combo->SetDroppedDown(false);
    // A list of 100,000 items opens its 30 rows and shows its last item.
    Fill(100000);
    combo->SetItemIndex(99999);
    combo->SetDroppedDown(true);
    app->ProcessMessages();
    EXPECT_EQ(Rows(), 30);
    combo->SetDroppedDown(false);
    app->ProcessMessages();
    EXPECT_EQ(combo->GetItemIndex(), 99999);
}

TEST_F(ComboBoxes, EnterAndEscCloseTheOpenListWithoutReachingTheButtons) {
    Fill(4);
    ShowWithFocus();
    int clicks = 0;
    struct TClicks final : TObject {
        int* N;
        void Click(TObject*) { ++*N; }
    } counter;
    counter.N = &clicks;
    ok->OnClick = {static_cast<TNotifyMethod::TCode>(&TClicks::Click), &counter};
    // Both buttons share one counter, so a key that reaches either of them is noticed.
    cancel->OnClick = ok->OnClick;
    for (int key : {VK_ESCAPE, VK_RETURN}) {
        combo->SetDroppedDown(true);
        app->ProcessMessages();
        ASSERT_TRUE(combo->GetDroppedDown());
        Tap(key);
        EXPECT_FALSE(combo->GetDroppedDown()) << key;
        EXPECT_EQ(clicks, 0) << key;
        // A button's click could also close the form through its modal result, so that is checked
        // besides the handler.
        EXPECT_EQ(form->ModalResult, mrNone) << key;
    }
    // Closed, Enter reaches the default button.
    Tap(VK_RETURN);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ComboBoxes, ClearingKeepsTheTextAndItemsSurviveANewWindow) {
    Fill(3);
    ShowWithFocus();
    combo->SetCaption("typed text");
    combo->Items->Clear();
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_EQ(combo->GetCaption(), "typed text");
    Fill(3);
    int value = 7;
    // The address serves as the item's object; it is compared as a pointer further down.
    combo->Items->PutObject(2, &value);
    combo->SetItemIndex(2);
    // The texts Item 0 to Item 2 are in order already, so sorting moves none and index 2 must
    // still mean the same item afterwards.
    combo->SetSorted(true);  // a new window
    EXPECT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(combo->GetItemIndex(), 2);
    EXPECT_EQ(combo->GetSelectedObject(), &value);
    int absent = 0;
    // An object that no item holds clears the selection here, while SelectObjectOrFirst falls back
    // to item 0.
    combo->SelectObject(&absent);
    EXPECT_EQ(combo->GetItemIndex(), -1);
    combo->SelectObjectOrFirst(&absent);
    EXPECT_EQ(combo->GetItemIndex(), 0);
    combo->ReplaceSel(u"!");
    // The inserted text lands at the end of the caption, so its last character is enough to check.
    EXPECT_EQ(combo->GetCaption().back(), '!');
}

}  // namespace
}  // namespace vlx::testing
