// Page controls read from a text form and driven by keys; tab strips; the
// range controls (track bar, progress bar, up-down arrows).

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/hot_key_text.h"
#include "platform/user/input.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/combo_box.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/forms.h"
#include "ui/framework/hot_key_edit.h"
#include "ui/framework/range_controls.h"
#include "ui/framework/std_controls.h"
#include "ui/framework/tab_controls.h"
#include "ui/framework/value_edit.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Builds a four-page dialog from this text and drives it with injected keys, clicks and messages.
// PageFormSource hands the text to ReadForm, which fills TPageDialog's pointers through the field
// table in ClassInfo, so names in the text, the table and the members have to agree. The second
// sheet has no tab, which makes page and tab indexes differ. TCounter counts events, and the
// fixture's Tap and ClickAt let the app process messages after each input so the next line can
// check the outcome.
const char* const kPageDialogText = R"(object PageDialog: TPageDialog
  Left = 0
  Top = 0
  Caption = 'Pages'
  ClientWidth = 400
  ClientHeight = 300
  object Pages: TPageControl
    Left = 8
    Top = 8
    Width = 384
    Height = 240
    ActivePage = General
    object General: TTabSheet
      Caption = 'General'
      object Name: TEdit
        Left = 8
        Top = 8
        Width = 120
      end
      object Notes: TEdit
        Left = 8
        Top = 40
        Width = 120
      end
      object Key: THotKey
        Left = 8
        Top = 72
        Width = 120
      end
    end
    object Hidden: TTabSheet
      Caption = 'Hidden'
      TabVisible = False
      object Secret: TEdit
        Left = 8
        Top = 8
      end
    end
    object View: TTabSheet
      Caption = 'View'
      object Zoom: TComboBox
        Left = 8
        Top = 8
        Width = 150
        Style = csDropDownList
        Items.Strings = (
          '50%'
          '100%'
          '200%')
      end
    end
    object Edit: TTabSheet
      Caption = 'Edit'
      object Slider: TTrackBar
        Left = 8
        Top = 8
        Max = 20
      end
      object Spin: TUpDown
        Left = 200
        Top = 8
      end
      object Measure: TUpDownEdit
        Left = 8
        Top = 60
        Width = 80
        Max = 10000
        Increment = 10
      end
    end
  end
  object Ok: TButton
    Left = 230
    Top = 260
    Caption = 'OK'
    Default = True
    ModalResult = 1
  end
  object Cancel: TButton
    Left = 315
    Top = 260
    Caption = 'Cancel'
    Cancel = True
    ModalResult = 2
  end
end
)";

// Returns a view of the static text without its terminating zero; another class name gets an empty
// span.
std::span<const uint8_t> PageFormSource(std::string_view name) {
    if (name != "TPageDialog") return {};
    return {reinterpret_cast<const uint8_t*>(kPageDialogText), std::strlen(kPageDialogText)};
}

class TPageDialog : public TForm {
public:
    // ReadForm has to run in this body. By now the member initializers have set the pointers to
    // null and GetClassInfo resolves to this class; called from the base constructor, it would
    // reach TForm's version and the initializers would later wipe the pointers.
    explicit TPageDialog(TComponent* owner) : TForm(owner) { ReadForm(&PageFormSource); }
    static const TClassInfo& ClassInfo() {
        // Static like info below, so the table lives as long as the class description built from
        // it. A control added to the form text needs an entry here and a member to be reachable
        // from the tests.
        static const TFieldInfo fields[] = {
                TFieldInfo::Field<&TPageDialog::Pages>("Pages"),    TFieldInfo::Field<&TPageDialog::General>("General"),
                TFieldInfo::Field<&TPageDialog::Hidden>("Hidden"),  TFieldInfo::Field<&TPageDialog::View>("View"),
                TFieldInfo::Field<&TPageDialog::Edit>("Edit"),      TFieldInfo::Field<&TPageDialog::Name>("Name"),
                TFieldInfo::Field<&TPageDialog::Notes>("Notes"),    TFieldInfo::Field<&TPageDialog::Secret>("Secret"),
                TFieldInfo::Field<&TPageDialog::Zoom>("Zoom"),      TFieldInfo::Field<&TPageDialog::Slider>("Slider"),
                TFieldInfo::Field<&TPageDialog::Spin>("Spin"),      TFieldInfo::Field<&TPageDialog::Ok>("Ok"),
                TFieldInfo::Field<&TPageDialog::Cancel>("Cancel"),  TFieldInfo::Field<&TPageDialog::Key>("Key"),
                TFieldInfo::Field<&TPageDialog::Measure>("Measure")};
        static const TClassInfo info{"TPageDialog", &TForm::ClassInfo(), {}, {}, fields};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    TPageControl* Pages = nullptr;
    TTabSheet* General = nullptr;
    TTabSheet* Hidden = nullptr;
    TTabSheet* View = nullptr;
    TTabSheet* Edit = nullptr;
    TEdit* Name = nullptr;
    TEdit* Notes = nullptr;
    TEdit* Secret = nullptr;
    TComboBox* Zoom = nullptr;
    TTrackBar* Slider = nullptr;
    TUpDown* Spin = nullptr;
    TButton* Ok = nullptr;
    TButton* Cancel = nullptr;
    THotKey* Key = nullptr;
    TUpDownEdit* Measure = nullptr;
};

// Derives from TObject so that its methods can be cast to TNotifyMethod::TCode. A handler is the
// pair of that code pointer and this object, so the counter must be alive whenever the event
// fires.
struct TCounter final : TObject {
    int Changes = 0;
    int Clicks = 0;
    void Change(TObject*) { ++Changes; }
    void Click(TObject*) { ++Clicks; }
    TNotifyMethod OnChange() { return {static_cast<TNotifyMethod::TCode>(&TCounter::Change), this}; }
    TNotifyMethod OnClick() { return {static_cast<TNotifyMethod::TCode>(&TCounter::Click), this}; }
};

// Down and up are separate so that a modifier can be held while another key is tapped.
void KeyState(int vk, bool down) {
    platform::user::TKeyInput input;
    input.Vk = vk;
    input.Down = down;
    platform::user::InjectKey(input);
}

class TabControls : public ::testing::Test {
protected:
    void SetUp() override {
        // The form text names classes such as TTabSheet, so they must be registered before a
        // dialog is constructed and reads it.
        RegisterFrameworkClasses();
        hl::MouseMove(1900, 1060);
    }
    void TearDown() override {
        delete app;
        hl::PumpUntilIdle();
    }
    // Holds the modifiers around the key: Tab with Ctrl and Shift goes Ctrl down, Shift down, Tab
    // down, Tab up, Ctrl up, Shift up. Messages are processed only after the last release.
    void Tap(int vk, std::initializer_list<int> modifiers = {}) {
        for (int m : modifiers) KeyState(m, true);
        KeyState(vk, true);
        KeyState(vk, false);
        for (int m : modifiers) KeyState(m, false);
        app->ProcessMessages();
    }
    // Takes a point relative to the control and turns it into the screen point the headless mouse
    // needs.
    void ClickAt(TControl* c, int x, int y) {
        const POINT p = c->ClientToScreen(POINT{x, y});
        hl::Click(p.x, p.y);
        app->ProcessMessages();
    }
    TWinControl* Focus() { return FindControl(GetFocus()); }
    TApp* app = new TApp();
};

TEST_F(TabControls, APageControlReadFromItsFormSkipsHiddenSheetsAndWrapsWithCtrlTab) {
    TPageDialog dialog(nullptr);
    ASSERT_NE(dialog.Pages, nullptr);
    TPageControl* pages = dialog.Pages;
    // Four sheets but three tabs: General, View and Edit have tabs 0, 1 and 2, while Hidden keeps
    // page index 1 and reports tab -1.
    EXPECT_EQ(pages->PageCount(), 4);
    EXPECT_EQ(pages->Tabs->GetCount(), 3);
    EXPECT_EQ(dialog.Hidden->PageIndex(), 1);
    EXPECT_EQ(dialog.Hidden->TabIndex(), -1);
    EXPECT_EQ(dialog.View->TabIndex(), 1);  // shifted down past the hidden sheet
    EXPECT_EQ(dialog.Edit->TabIndex(), 2);
    EXPECT_EQ(pages->Tabs->GetW(1), u"View");
    EXPECT_EQ(pages->Tabs->GetObject(2), dialog.Edit);
    EXPECT_EQ(pages->ActivePage, dialog.General);
    TCounter counter;
    // Hooked after the form is read, so only the four key-driven changes below count: three
    // forward and one back.
    pages->OnChange = counter.OnChange();

    dialog.Show();
    app->ProcessMessages();
    EXPECT_EQ(Focus(), pages);  // the first tab stop
    Tap(VK_TAB);
    ASSERT_EQ(Focus(), dialog.Name);
    EXPECT_TRUE(dialog.General->Visible);
    EXPECT_FALSE(dialog.View->Visible);
    // The page's area lies below the tabs, inside the control.
    EXPECT_GT(dialog.General->Top, 10);
    EXPECT_LT(dialog.General->Top + dialog.General->Height, pages->Height);

    Tap(VK_TAB, {VK_CONTROL});
    EXPECT_EQ(pages->ActivePage, dialog.View);
    EXPECT_EQ(pages->GetTabIndex(), 1);
    EXPECT_EQ(Focus(), dialog.Zoom);  // the focus follows to the new page's first control
    EXPECT_FALSE(dialog.General->Visible);
    Tap(VK_TAB, {VK_CONTROL});
    EXPECT_EQ(pages->ActivePage, dialog.Edit);
    Tap(VK_TAB, {VK_CONTROL});
    EXPECT_EQ(pages->ActivePage, dialog.General);  // wrapped
    // From General at tab 0, going backwards wraps to Edit, the last tab.
    Tap(VK_TAB, {VK_CONTROL, VK_SHIFT});
    EXPECT_EQ(pages->ActivePage, dialog.Edit);  // and back
    EXPECT_EQ(counter.Changes, 4);
    EXPECT_EQ(Focus(), dialog.Slider);

    // Keys on the page's controls: the track bar moves, the up-down is no tab stop.
    TCounter slid;
    dialog.Slider->OnChange = slid.OnChange();
    Tap(VK_RIGHT);
    Tap(VK_END);
    // End goes to the Max of 20 given in the form text.
    EXPECT_EQ(dialog.Slider->Position, 20);
    EXPECT_EQ(slid.Changes, 4);  // each key's code and its end

    // The value edit with its arrows: Tab reaches it, Up steps it.
    ASSERT_NE(dialog.Measure, nullptr);
    dialog.Measure->SetValue(100);
    // One Tab goes from Slider straight to Measure although Spin lies between them in the form
    // text, which shows that Spin is skipped.
    Tap(VK_TAB);
    ASSERT_EQ(Focus(), dialog.Measure);
    Tap(VK_UP);
    // 100 plus the Increment of 10 from the form text.
    EXPECT_EQ(dialog.Measure->Value, 110);
    ASSERT_NE(dialog.Measure->UpDown, nullptr);

    // The hot-key field on the first page records Ctrl+F5.
    Tap(VK_TAB, {VK_CONTROL});
    EXPECT_EQ(pages->ActivePage, dialog.General);
    ASSERT_NE(dialog.Key, nullptr);
    // Focused directly, because changing the page puts the focus on the page's first control, not
    // on this one.
    dialog.Key->SetFocus();
    app->ProcessMessages();
    Tap(VK_F1 + 4, {VK_CONTROL});
    // The modifier bits sit in the low byte and the virtual key above them. F5 is 0x70 + 4 = 0x74,
    // so the key part is 0x7400.
    EXPECT_EQ(dialog.Key->HotKey, kHotKeyCtrl | ((VK_F1 + 4) << 8));
}

TEST_F(TabControls, SheetsOfOtherControlsRenamingAndUpdateBlocks) {
    TPageDialog dialog(nullptr);
    TPageControl* pages = dialog.Pages;
    dialog.Show();
    app->ProcessMessages();
    // A sheet of another page control is ignored.
    auto* other = CreateChildControl<TPageControl>(&dialog);
    auto* stranger = new TTabSheet(&dialog);
    stranger->SetCaption("Stranger");
    // The first sheet given to an empty page control becomes its active page, so other shows
    // stranger while pages keeps General.
    stranger->SetPageControl(other);
    pages->SetActivePage(stranger);
    EXPECT_EQ(pages->ActivePage, dialog.General);
    EXPECT_EQ(other->ActivePage, stranger);
    // Renaming a sheet renames its tab.
    dialog.View->SetCaption("Display");
    EXPECT_EQ(pages->Tabs->GetW(1), u"Display");
    // Showing the hidden sheet's tab shifts the later ones up.
    dialog.Hidden->SetTabVisible(true);
    EXPECT_EQ(dialog.Hidden->TabIndex(), 1);
    EXPECT_EQ(dialog.View->TabIndex(), 2);
    EXPECT_EQ(pages->Tabs->GetW(1), u"Hidden");
    // Tabs added in an update block are laid out once, at its end.
    auto* strip = CreateChildControl<TTabControl>(&dialog);
    strip->SetBounds(8, 250, 200, 40);
    // The window is made first, so that layouts done on creating it are already in the count taken
    // below.
    strip->HandleNeeded();
    const int32_t before = strip->RowLayouts;
    strip->Tabs->BeginUpdate();
    // Six additions leave the counter alone; EndUpdate then adds one layout, not six.
    for (const char* t : {"One", "Two", "Three", "Four", "Five", "Six"}) strip->Tabs->Add(t);
    EXPECT_EQ(strip->RowLayouts, before);
    strip->Tabs->EndUpdate();
    EXPECT_EQ(strip->RowLayouts, before + 1);
    // Six tabs do not fit across 200 pixels, so the strip needs more than one row.
    EXPECT_GT(SendMessageW(strip->WindowHandle, TCM_GETROWCOUNT, 0, 0), 1);
    // The tabs survive a new window.
    strip->RecreateWnd();
    strip->HandleNeeded();
    EXPECT_EQ(strip->Tabs->GetCount(), 6);
    EXPECT_EQ(strip->Tabs->Get(5), "Six");
}

TEST_F(TabControls, UpDownReportsEveryClickUpToItsEnd) {
    TPageDialog dialog(nullptr);
    // Spin lies on the Edit page, which must be in front for clicks at its screen position to
    // reach it.
    dialog.Pages->SetActivePage(dialog.Edit);
    dialog.Show();
    app->ProcessMessages();
    TUpDown* spin = dialog.Spin;
    std::vector<TUpDownButton> clicks;
    spin->OnClick = [&clicks](TObject*, TUpDownButton b) { clicks.push_back(b); };
    SendMessageW(spin->WindowHandle, UDM_SETPOS, 0, MAKELPARAM(32764, 0));
    // The message above goes straight to the window, so the control's own record of the position
    // is brought into line by hand.
    spin->LastPos = 32764;
    // Near the top edge is the up arrow, near the bottom the down arrow. From 32764, three clicks
    // reach 32767, the largest signed 16-bit value; the last two change nothing and are not
    // reported, but the click down is.
    for (int i = 0; i < 5; ++i) ClickAt(spin, spin->Width / 2, 3);
    ClickAt(spin, spin->Width / 2, spin->Height - 3);
    EXPECT_EQ(clicks, (std::vector<TUpDownButton>{btUp, btUp, btUp, btDown}));
}

TEST_F(TabControls, ALoweredProgressMinimumMovesThePosition) {
    TPageDialog dialog(nullptr);
    auto* bar = CreateChildControl<TProgressBar>(&dialog);
    bar->SetRange(10, 100);
    bar->SetPosition(40);
    // Range and position were set before there was a window, so the next check shows that they are
    // carried into it.
    bar->HandleNeeded();
    EXPECT_EQ(bar->GetPosition(), 40);
    bar->SetRange(20, 100);  // raised: the position stays
    EXPECT_EQ(bar->GetPosition(), 40);
    // Not a clamp: 40 would fit in 5 to 100, yet lowering the minimum from 20 to 5 takes the
    // position to 5.
    bar->SetRange(5, 100);
    EXPECT_EQ(bar->GetPosition(), 5);
    EXPECT_EQ(bar->Min, 5);
    // The track bar holds its position to its range, without events.
    TCounter counter;
    dialog.Slider->OnChange = counter.OnChange();
    // The position 50 is cut to the maximum of 20; the range 30 to 40 then lifts that 20 to 30.
    dialog.Slider->SetParams(50, 0, 20);
    EXPECT_EQ(dialog.Slider->Position, 20);
    dialog.Slider->SetRange(30, 40);
    EXPECT_EQ(dialog.Slider->Position, 30);
    EXPECT_EQ(counter.Changes, 0);
}

}  // namespace
}  // namespace vlx::testing
