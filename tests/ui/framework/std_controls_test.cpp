// The standard controls: a dialog of every kind read from its text form,
// tabbed through and answered by keys as the user types them; buttons,
// check boxes and radio buttons; labels and their mnemonics; scroll bars;
// edits driving a linked list; list boxes.

#include <gtest/gtest.h>

#include <map>

#include "foundation/numeric.h"
#include "foundation/unicode.h"
#include "platform/user/input.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/forms.h"
#include "ui/framework/std_controls.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Builds a complete dialog from a text description and drives it with injected keys and mouse
// input, comparing control state, native window state and a log of events. The fixture stores the
// description in DialogText before a test constructs a TStdDialog, whose constructor reads it
// through StdFormSource and binds the named objects to its fields. Tap queues a key with an
// optional modifier and then runs the application's loop, so focus and state can be checked as
// soon as it returns. The drag test at the end stands apart: it builds its own form and has to
// install and remove the framework host itself.
std::string& DialogText() {
    static std::string text;
    return text;
}

// Passed to ReadForm as a plain function pointer, which can carry no state, so the text comes from
// the static string. The span views that string without copying it, so the text has to stay
// unchanged while a form is being read. Any other class name gets an empty span.
std::span<const uint8_t> StdFormSource(std::string_view name) {
    if (name != "TStdDialog") return {};
    return {reinterpret_cast<const uint8_t*>(DialogText().data()), DialogText().size()};
}

class TStdDialog : public TForm {
public:
    // The null initialisers of the fields run before this body, so they can't overwrite what
    // ReadForm binds. In this body the virtual GetClassInfo also already resolves to this class
    // and its field table.
    explicit TStdDialog(TComponent* owner) : TForm(owner) { ReadForm(&StdFormSource); }
    static const TClassInfo& ClassInfo() {
        // Each string has to equal an object name in kStdDialogText, as that is what ties the
        // object to the member. Inner is listed like the others although it sits inside Group.
        static const TFieldInfo fields[] = {TFieldInfo::Field<&TStdDialog::NameLabel>("NameLabel"),
                                            TFieldInfo::Field<&TStdDialog::Name>("Name"),
                                            TFieldInfo::Field<&TStdDialog::Notes>("Notes"),
                                            TFieldInfo::Field<&TStdDialog::Check>("Check"),
                                            TFieldInfo::Field<&TStdDialog::RadioA>("RadioA"),
                                            TFieldInfo::Field<&TStdDialog::RadioB>("RadioB"),
                                            TFieldInfo::Field<&TStdDialog::List>("List"),
                                            TFieldInfo::Field<&TStdDialog::Bar>("Bar"),
                                            TFieldInfo::Field<&TStdDialog::Group>("Group"),
                                            TFieldInfo::Field<&TStdDialog::Inner>("Inner"),
                                            TFieldInfo::Field<&TStdDialog::Ok>("Ok"),
                                            TFieldInfo::Field<&TStdDialog::Cancel>("Cancel")};
        static const TClassInfo info{"TStdDialog", &TForm::ClassInfo(), {}, {}, fields};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    void WndProc(TMessage& m) override {
        // Makes the timer fire once: it is stopped before OnTick runs, so a handler that pumps
        // messages is not entered again. Without a handler the message goes on to the form as
        // usual.
        if (m.Msg == WM_TIMER && OnTick) {
            StopTimer(1);
            OnTick(this);
            return;
        }
        TForm::WndProc(m);
    }

    TLabel* NameLabel = nullptr;
    TEdit* Name = nullptr;
    TMemo* Notes = nullptr;
    TCheckBox* Check = nullptr;
    TRadioButton* RadioA = nullptr;
    TRadioButton* RadioB = nullptr;
    TListBox* List = nullptr;
    TScrollBar* Bar = nullptr;
    TGroupBox* Group = nullptr;
    TRadioButton* Inner = nullptr;
    TButton* Ok = nullptr;
    TButton* Cancel = nullptr;
    std::function<void(TStdDialog*)> OnTick;
};

// The tests lean on details here. NameLabel stands right before Name and so takes it as its focus
// control; the Tab order is the order of the objects; RadioA and Inner are both checked because
// they have different parents; and Ok and Cancel carry the modal results 1 and 2.
const char* const kStdDialogText = R"(object StdDialog: TStdDialog
  Left = 0
  Top = 0
  Caption = 'Standard controls'
  ClientWidth = 420
  ClientHeight = 300
  object NameLabel: TLabel
    Left = 8
    Top = 8
    Caption = '&Name:'
  end
  object Name: TEdit
    Left = 80
    Top = 8
    Width = 150
    MaxLength = 40
  end
  object Notes: TMemo
    Left = 8
    Top = 40
    Width = 220
    Height = 60
    ReadOnly = True
    ScrollBars = ssVertical
    Text = 'read only'
  end
  object Check: TCheckBox
    Left = 8
    Top = 110
    Caption = '&Keep'
  end
  object RadioA: TRadioButton
    Left = 8
    Top = 135
    Caption = 'Option &A'
    Checked = True
  end
  object RadioB: TRadioButton
    Left = 8
    Top = 155
    Caption = 'Option &B'
  end
  object List: TListBox
    Left = 240
    Top = 8
    Width = 170
    Height = 100
    Items.Strings = (
      'apple'
      'banana'
      'cherry')
  end
  object Bar: TScrollBar
    Left = 240
    Top = 120
    Width = 170
    Max = 50
  end
  object Group: TGroupBox
    Left = 240
    Top = 150
    Width = 170
    Height = 60
    Caption = 'Group'
    object Inner: TRadioButton
      Left = 8
      Top = 20
      Caption = 'Inner'
      Checked = True
    end
  end
  object Ok: TButton
    Left = 250
    Top = 260
    Caption = 'OK'
    Default = True
    ModalResult = 1
  end
  object Cancel: TButton
    Left = 335
    Top = 260
    Caption = 'Cancel'
    Cancel = True
    ModalResult = 2
  end
end
)";

// Keys as the user types them: through the keyboard state and the
// application's loop (which offers dialog keys before translation).
void KeyState(int vk, bool down) {
    platform::user::TKeyInput input;
    input.Vk = vk;
    input.Down = down;
    // Only injects the key. The messages it causes are handled when a loop next runs, either in
    // Tap or inside ShowModal.
    platform::user::InjectKey(input);
}

class StdControls : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the first dialog, whose text names its controls by class.
        RegisterFrameworkClasses();
        DialogText() = kStdDialogText;
        // Parks the pointer far from the 420 by 300 dialog at the origin, so no stray mouse
        // message gets into the event log.
        hl::MouseMove(1900, 1060);
    }
    void TearDown() override {
        delete app;
        hl::PumpUntilIdle();
    }
    // Queues the whole chord before the loop runs: modifier down, key down, key up, modifier up. A
    // modifier of 0 means none.
    void Tap(int vk, int modifier = 0) {
        if (modifier) KeyState(modifier, true);
        KeyState(vk, true);
        KeyState(vk, false);
        if (modifier) KeyState(modifier, false);
        app->ProcessMessages();
    }
    TWinControl* Focus() { return FindControl(GetFocus()); }
    // Created with the fixture, so it exists before any dialog. The dialogs are locals of the test
    // bodies and are gone when TearDown deletes it.
    TApp* app = new TApp();
    TEventLog log;
};

TEST_F(StdControls, ADialogReadFromItsTextFormIsTabbedThroughAndAnsweredByKeys) {
    TStdDialog dialog(nullptr);
    ASSERT_NE(dialog.Ok, nullptr);
    // Read state: the label took the edit after it; items, checks, ranges.
    EXPECT_EQ(dialog.NameLabel->FocusControl, dialog.Name);
    EXPECT_EQ(dialog.List->GetCount(), 3);
    EXPECT_TRUE(dialog.RadioA->Checked);
    // Only the checked button of a radio group is a tab stop, so Tab enters the group at the
    // checked one and then leaves it.
    EXPECT_TRUE(dialog.RadioA->TabStop);
    EXPECT_FALSE(dialog.RadioB->TabStop);
    EXPECT_EQ(dialog.Bar->Max, 50);
    EXPECT_EQ(dialog.Name->MaxLength, 40);
    // Notes, Inner and Cancel are not watched, so passing through the memo leaves no trace in the
    // events compared below.
    for (TControl* c : std::initializer_list<TControl*>{dialog.Check, dialog.RadioA, dialog.RadioB, dialog.List,
                                                        dialog.Ok, dialog.Name})
        log.Watch(c);
    int changes = 0;
    struct TCounter : TObject {
        int* n;
        void Count(TObject*) { ++*n; }
    } counter;
    counter.n = &changes;
    dialog.Name->OnChange = {static_cast<TNotifyMethod::TCode>(&TCounter::Count), &counter};

    // Selecting by code adds no click to the log, though the list is already watched. It also
    // fixes the start, so the first Down goes from item 0 to item 1.
    dialog.List->SetItemIndex(0);
    dialog.Show();
    app->ProcessMessages();
    ASSERT_EQ(Focus(), dialog.Name);
    // A virtual key code, not a character: without Shift it types a small h, and each of the two
    // letters raises OnChange once.
    Tap('H');
    Tap('I');
    EXPECT_EQ(dialog.Name->GetCaption(), "hi");
    EXPECT_EQ(changes, 2);

    Tap(VK_TAB);
    EXPECT_EQ(Focus(), dialog.Notes);
    Tap(VK_TAB);  // Tab leaves a memo
    EXPECT_EQ(Focus(), dialog.Check);
    Tap(VK_SPACE);
    EXPECT_EQ(dialog.Check->State, cbChecked);
    Tap(VK_TAB);  // to the checked radio button; its unchecked sibling is no tab stop
    EXPECT_EQ(Focus(), dialog.RadioA);
    Tap(VK_TAB);
    EXPECT_EQ(Focus(), dialog.List);
    Tap(VK_DOWN);
    EXPECT_EQ(dialog.List->GetItemIndex(), 1);
    Tap(VK_DOWN);
    EXPECT_EQ(dialog.List->GetSelectedUtf8Text(), "cherry");

    // Alt+B focuses the radio button; Space checks it and unchecks its sibling.
    Tap('B', VK_MENU);
    EXPECT_EQ(Focus(), dialog.RadioB);
    Tap(VK_SPACE);
    EXPECT_TRUE(dialog.RadioB->Checked);
    EXPECT_FALSE(dialog.RadioA->Checked);
    EXPECT_TRUE(dialog.Inner->Checked);  // another parent's radio button

    // Alt+N: the label's mnemonic focuses its edit, whose text is selected.
    Tap('N', VK_MENU);
    EXPECT_EQ(Focus(), dialog.Name);
    int32_t start = -1, end = -1;
    dialog.Name->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 2);
    // Alt+K toggles the check box from anywhere.
    Tap('K', VK_MENU);
    EXPECT_EQ(dialog.Check->State, cbUnchecked);

    // The numbers are virtual key codes: 32 is Space, 40 Down, 18 Alt, and 66, 78 and 75 are B, N
    // and K. Alt and the letter reach the control that has the focus, and only then does the
    // mnemonic move it, hence "key List 66" before "enter RadioB". Tab is taken as a dialog key
    // and is never logged. Alt+K both focuses and clicks the box.
    EXPECT_EQ(log.Events,
              (std::vector<std::string>{
                      "enter Name",    "key Name 72", "key Name 73",  "enter Check",   "key Check 32", "click Check",
                      "enter RadioA",  "enter List",  "key List 40",  "click List",    "key List 40",  "click List",
                      "key List 18",   "key List 66", "enter RadioB", "key RadioB 32", "click RadioB", "key RadioB 18",
                      "key RadioB 78", "enter Name",  "key Name 18",  "key Name 75",   "enter Check",  "click Check"}));
    EXPECT_EQ(dialog.ModalResult, mrNone);
}

TEST_F(StdControls, EnterInAReadOnlyMemoReachesTheDefaultButtonAndEscTheCancelButton) {
    struct TCase {
        int Key;
        TModalResult Result;
    };
    for (TCase c : {TCase{VK_RETURN, mrOk}, TCase{VK_ESCAPE, mrCancel}}) {
        TStdDialog dialog(nullptr);
        dialog.SetActiveControl(dialog.Notes);
        // ShowModal does not return until the dialog closes, so the keys have to come from inside
        // its loop; the timer tick is what injects them there.
        dialog.OnTick = [&](TStdDialog*) {
            KeyState(c.Key, true);
            KeyState(c.Key, false);
        };
        dialog.StartTimer(1, 10);
        EXPECT_EQ(dialog.ShowModal(), c.Result) << c.Key;
        // Enter closed the dialog and did not also add a line to the memo.
        EXPECT_EQ(dialog.Notes->GetCaption(), "read only");
    }
}

TEST_F(StdControls, TheDefaultFrameFollowsTheFocusedButton) {
    TStdDialog dialog(nullptr);
    dialog.Show();
    app->ProcessMessages();
    // Reads the style of the native window, not a field of the control, so the frame that the user
    // sees is what gets checked. The window has to exist, which is why the dialog is shown first.
    auto framed = [](TButton* b) {
        return (GetWindowLongPtrW(b->WindowHandle, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    };
    EXPECT_TRUE(framed(dialog.Ok));
    dialog.Cancel->SetFocus();
    app->ProcessMessages();
    EXPECT_TRUE(dialog.Cancel->Active);
    EXPECT_TRUE(framed(dialog.Cancel));
    EXPECT_FALSE(framed(dialog.Ok));
    // Enter now clicks the focused button.
    Tap(VK_RETURN);
    EXPECT_EQ(dialog.ModalResult, mrCancel);
    // The dialog is not modal, so the result stays set after the click and would otherwise carry
    // over. Once the focus is on a control that is no button, the frame goes back to Ok, the
    // Default one.
    dialog.ModalResult = mrNone;
    dialog.Name->SetFocus();
    app->ProcessMessages();
    EXPECT_TRUE(framed(dialog.Ok));
    EXPECT_FALSE(framed(dialog.Cancel));
}

TEST_F(StdControls, AButtonWhoseFocusIsRefusedIsNotClicked) {
    TStdDialog dialog(nullptr);
    // Takes the focus back each time the edit loses it, the way a handler that rejects an input
    // would.
    struct TKeeper : TObject {
        TEdit* Edit;
        void Exit(TObject*) { Edit->SetFocus(); }
    } keeper;
    keeper.Edit = dialog.Name;
    dialog.Name->OnExit = {static_cast<TNotifyMethod::TCode>(&TKeeper::Exit), &keeper};
    log.Watch(dialog.Ok);
    dialog.Show();
    app->ProcessMessages();
    ASSERT_EQ(Focus(), dialog.Name);
    POINT p = dialog.Ok->ClientToScreen(POINT{10, 10});
    hl::MouseMove(p.x, p.y);
    // The press would move the focus to Ok, the edit's exit handler pulls it back, and the button
    // then has to ignore the press: no click, and so no modal result.
    hl::MouseDown();
    hl::MouseUp();
    app->ProcessMessages();
    EXPECT_EQ(Focus(), dialog.Name);
    EXPECT_EQ(dialog.ModalResult, mrNone);
    // The press was dropped; only the release reached the button.
    EXPECT_EQ(log.Events, std::vector<std::string>{"up Ok 0 10,10"});
}

TEST_F(StdControls, CheckBoxStatesFireClicksAndTriStatesRoundTrip) {
    TStdDialog dialog(nullptr);
    TCheckBox* box = dialog.Check;
    log.Watch(box);
    box->SetState(cbChecked);  // by code: OnClick too
    EXPECT_EQ(log.Events, std::vector<std::string>{"click Check"});
    box->SetTriState(kTriStateGrayed);
    EXPECT_EQ(box->State, cbGrayed);
    EXPECT_EQ(box->GetTriState(), kTriStateGrayed);
    // Asks the native button, so the grayed state must have reached the window and not only the
    // State field.
    EXPECT_EQ(SendMessageW(box->GetHandle(), BM_GETCHECK, 0, 0), BST_INDETERMINATE);
    // A value that is none of the three states counts as checked and reads back as 1.
    box->SetTriState(5);
    EXPECT_EQ(box->GetTriState(), 1);
    box->SetTriState(0);
    EXPECT_EQ(box->GetTriState(), 0);
    // Toggle: unchecked, checked, unchecked; with AllowGrayed through grayed.
    box->AllowGrayed = true;
    std::vector<TCheckBoxState> seen;
    for (int i = 0; i < 3; ++i) {
        box->Toggle();
        seen.push_back(box->State);
    }
    EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
    // One click for each change of state: SetState once, SetTriState three times (grayed, checked,
    // unchecked) and Toggle three times make 7.
    EXPECT_EQ(log.Events.size(), 7u);
}

TEST_F(StdControls, CaptionsSizeCheckBoxesAndLabelsWithoutTheirMnemonicMarks) {
    TStdDialog dialog(nullptr);
    // Measures the text literally, ampersands included, in the control's own font. The old font
    // goes back into the shared screen DC before returning.
    auto extent = [&](TControl* c, std::u16string_view text) {
        HGDIOBJ old = SelectObject(ScreenDC, c->Font->GetHandle());
        SIZE size{};
        GetTextExtentPoint32W(ScreenDC, text.data(), int(text.size()), &size);
        SelectObject(ScreenDC, old);
        return size;
    };
    TLabel* label = dialog.NameLabel;
    // Four pixels at 96 dpi, scaled with the screen: 6 at 144 dpi.
    const int32_t margin = MulDiv(4, ScreenLogPixels, 96);
    label->SetCaption("Fish && Chips");
    // The doubled ampersand is shown as a single one, so the width is that of the shorter text.
    EXPECT_EQ(label->Width, extent(label, u"Fish & Chips").cx + margin);
    EXPECT_EQ(label->Height, extent(label, u"Fish & Chips").cy + margin);
    label->SetCaption("&Fish");
    EXPECT_EQ(label->Width, extent(label, u"Fish").cx + margin);
    label->SetCaption("&&&&&&");  // only ampersands: three shown
    EXPECT_EQ(label->Width, extent(label, u"&&&").cx + margin);
    label->SetCaption("&");  // a lone mark: nothing to show, the size stays
    EXPECT_EQ(label->Width, extent(label, u"&&&").cx + margin);

    TCheckBox* box = dialog.Check;
    box->SetCaption("");
    // With no text only the scaled 17 pixels for the box remain; the border widths in the sum
    // below are added only when there is a caption.
    EXPECT_EQ(box->Width, ScaleUI(17));
    box->SetCaption("&Keep");
    RECT r{};
    HGDIOBJ old = SelectObject(ScreenDC, box->Font->GetHandle());
    // DT_CALCRECT measures without drawing and leaves the mnemonic mark out of the width. The
    // rectangle starts at zero, so right and bottom are the text's width and height.
    DrawTextW(ScreenDC, u"&Keep", 5, &r, DT_CALCRECT);
    SelectObject(ScreenDC, old);
    EXPECT_EQ(box->Width, 3 * GetSystemMetrics(SM_CXBORDER) + ScaleUI(17) + r.right);
    EXPECT_EQ(box->Height, 2 * GetSystemMetrics(SM_CYBORDER) + r.bottom);
}

TEST_F(StdControls, ALabelsMnemonicSkipsADisabledLabelAndForgetsAFreedControl) {
    TStdDialog dialog(nullptr);
    dialog.Show();
    app->ProcessMessages();
    dialog.Check->SetFocus();
    app->ProcessMessages();
    dialog.NameLabel->SetEnabled(false);
    Tap('N', VK_MENU);
    EXPECT_EQ(Focus(), dialog.Check);
    dialog.NameLabel->SetEnabled(true);
    // The label has to clear its pointer when its control is freed. The Alt+N below would
    // otherwise follow it into freed memory; now it leaves the focus where it is.
    delete dialog.Name;
    EXPECT_EQ(dialog.NameLabel->FocusControl, nullptr);
    Tap('N', VK_MENU);
    EXPECT_EQ(Focus(), dialog.Check);
}

TEST_F(StdControls, ScrollBarsSwapTheirSizeClampOnceAndTrackBeyond32767) {
    TStdDialog dialog(nullptr);
    TScrollBar* bar = dialog.Bar;
    const int32_t w = bar->Width, h = bar->Height;
    bar->SetKind(sbVertical);
    EXPECT_EQ(bar->Width, h);
    EXPECT_EQ(bar->Height, w);
    EXPECT_TRUE(GetWindowLongPtrW(bar->GetHandle(), GWL_STYLE) & SBS_VERT);
    bar->SetKind(sbHorizontal);

    int changes = 0;
    struct TCounter : TObject {
        int* n;
        void Count(TObject*) { ++*n; }
    } counter;
    counter.n = &changes;
    bar->OnChange = {static_cast<TNotifyMethod::TCode>(&TCounter::Count), &counter};
    // Takes position, minimum and maximum together. 500 in the range 10 to 200 becomes 200 and
    // raises one change, though range and position both changed.
    bar->SetParams(500, 10, 200);
    EXPECT_EQ(bar->Position, 200);
    EXPECT_EQ(changes, 1);
    bar->SetParams(-5, 10, 200);
    EXPECT_EQ(bar->Position, 10);
    EXPECT_EQ(changes, 2);

    bar->SetParams(0, 0, 100000);
    bar->LargeChange = 1000;
    dialog.Show();
    app->ProcessMessages();
    HWND window = bar->WindowHandle;
    // A native scroll bar sends this message to its parent with its own handle in lParam; the
    // dialog has to pass it on to the bar, which moves by LargeChange.
    SendMessageW(dialog.WindowHandle, WM_HSCROLL, SB_PAGEDOWN, LPARAM(window));
    EXPECT_EQ(bar->Position, 1000);
    // Drag the thumb (just after the left arrow) to the far end of a range
    // past 16 bits.
    POINT thumb = bar->ClientToScreen(POINT{GetSystemMetrics(SM_CXHSCROLL) + 4, bar->Height / 2});
    // Position 1000 of 100000 has moved the thumb by about a hundredth of its way, so a point just
    // past the arrow still hits it.
    hl::MouseMove(thumb.x, thumb.y);
    hl::MouseDown();
    hl::MouseMove(thumb.x + 400, thumb.y);
    hl::MouseUp();
    app->ProcessMessages();
    // The scroll message carries only 16 bits of position, so reaching 100000 shows that the bar
    // gets the full value in another way. The 400 pixel move overshoots the 170 pixel bar and
    // stops at its end.
    EXPECT_EQ(bar->Position, 100000);
}

TEST_F(StdControls, AnEditSelectsAllOnTabButNotOnAClickAndKeepsHugeTexts) {
    TStdDialog dialog(nullptr);
    // Lifts the limit of 40 set in the dialog's text, which would cut the huge text further down.
    dialog.Name->SetMaxLength(0);
    dialog.Name->SetCaption("some text");
    dialog.Show();
    app->ProcessMessages();
    dialog.Check->SetFocus();
    app->ProcessMessages();
    // Two steps back from Check: first to the memo, then to the edit. Entering it by key selects
    // all 9 characters.
    Tap(VK_TAB, VK_SHIFT);
    Tap(VK_TAB, VK_SHIFT);
    ASSERT_EQ(Focus(), dialog.Name);
    int32_t start = -1, end = -1;
    dialog.Name->GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 9);

    // Moves the focus away first, so the click has to enter the edit anew; it leaves a caret and
    // no selection.
    dialog.Check->SetFocus();
    app->ProcessMessages();
    POINT p = dialog.Name->ClientToScreen(POINT{2, 4});
    hl::Click(p.x, p.y);
    app->ProcessMessages();
    ASSERT_EQ(Focus(), dialog.Name);
    dialog.Name->GetSel(start, end);
    EXPECT_EQ(start, end);

    // 10 MB pasted: kept whole, with NULs cut where the window cuts them.
    std::u16string huge(10 * 1024 * 1024, u'x');
    // Selecting everything first makes the paste replace the old text, so the length has to be
    // exactly the 10,485,760 characters of the new one.
    dialog.Name->SelectAll();
    dialog.Name->ReplaceSel(huge);
    EXPECT_EQ(GetWindowTextLengthW(dialog.Name->WindowHandle), int(huge.size()));
    dialog.Name->SetMaxLength(5);
    EXPECT_EQ(SendMessageW(dialog.Name->WindowHandle, EM_GETLIMITTEXT, 0, 0), 5);
    dialog.Name->SetReadOnly(true);
    EXPECT_TRUE(GetWindowLongPtrW(dialog.Name->WindowHandle, GWL_STYLE) & ES_READONLY);
}

// An edit linked to a list of names, completing from it, as the font
// dialogs use them.
class TLinked : public TObject {
public:
    // Keeps a reference to the dialog and puts itself into its list's OnClick, so the dialog must
    // outlive it. The refilled list holds "Font 100" to "Font 139" at 0 to 39 and "Garamond" at
    // 40.
    explicit TLinked(TStdDialog& d) : Dialog(d) {
        Dialog.Name->LinkedListBox = Dialog.List;
        Dialog.Name->ControlStyle |= csAutoCompleteFromList;
        Dialog.List->OnClick = {static_cast<TNotifyMethod::TCode>(&TLinked::ListClick), this};
        Dialog.List->Items->Clear();
        for (int i = 0; i < 40; ++i) Dialog.List->Items->Add("Font " + std::to_string(100 + i));
        Dialog.List->Items->Add("Garamond");
    }
    // Copies the selected item into the edit. This is the way back from list to edit: keys typed
    // in the edit move the list's selection, and the click that follows brings the text along.
    void ListClick(TObject*) {
        Dialog.Name->SetWideText(Dialog.List->GetSelectedText());
        ++Clicks;
    }
    TStdDialog& Dialog;
    int Clicks = 0;
};

TEST_F(StdControls, ALinkedEditCompletesFromItsListAndMovesItsSelection) {
    TStdDialog dialog(nullptr);
    TLinked linked(dialog);
    dialog.Show();
    app->ProcessMessages();
    dialog.Name->SetFocus();
    Tap('G');
    Tap('A');
    EXPECT_EQ(dialog.List->GetItemIndex(), 40);
    EXPECT_EQ(dialog.Name->GetCaption(), "Garamond");
    int32_t start = -1, end = -1;
    dialog.Name->GetSel(start, end);
    // The two typed letters stay unselected and the completed rest, 2 to 8, is selected, so the
    // next letter typed would replace it.
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 8);

    // The selection scrolled out of view: Down selects the top item.
    dialog.List->SetTopIndex(5);
    ASSERT_EQ(dialog.List->GetTopIndex(), 5);
    // Item 40 is selected but out of view, so Down starts again at the top visible item, 5, and
    // not after the old selection. With 5 in view the next Down simply goes on to 6.
    Tap(VK_DOWN);
    EXPECT_EQ(dialog.List->GetItemIndex(), 5);
    EXPECT_EQ(dialog.Name->GetCaption(), "Font 105");
    Tap(VK_DOWN);
    EXPECT_EQ(dialog.List->GetItemIndex(), 6);
    EXPECT_EQ(dialog.Name->GetCaption(), "Font 106");

    Tap(VK_END, VK_CONTROL);
    EXPECT_EQ(dialog.List->GetItemIndex(), 40);
    Tap(VK_HOME, VK_CONTROL);
    EXPECT_EQ(dialog.List->GetItemIndex(), 0);
    EXPECT_EQ(dialog.List->GetTopIndex(), 0);
    // Home and End alone move the caret in the edit.
    Tap(VK_END);
    dialog.Name->GetSel(start, end);
    // The caret stands after the 8 characters of "Font 100", and the list keeps its selection at
    // 0.
    EXPECT_EQ(start, 8);
    EXPECT_EQ(end, 8);
    EXPECT_EQ(dialog.List->GetItemIndex(), 0);
    Tap(VK_HOME);
    dialog.Name->GetSel(start, end);
    EXPECT_EQ(end, 0);
}

TEST_F(StdControls, AListKeepsItsItemsTopAndSelectionWhenItsWindowIsMadeAgain) {
    TStdDialog dialog(nullptr);
    TListBox* list = dialog.List;
    list->Items->Clear();
    // The objects are numbers dressed as pointers, starting at 1, so none of them is null and a
    // lost one would show. Item 7 carries 8.
    for (int i = 0; i < 50; ++i) list->Items->AddObject("item " + std::to_string(i), reinterpret_cast<void*>(i + 1));
    list->SetTopIndex(10);
    // Comes after SetTopIndex, and item 12 is then already in view, so selecting it does not
    // scroll the list away from 10.
    list->SetItemIndex(12);
    HWND before = list->WindowHandle;
    list->SetItemHeight(20);  // recreates the window
    list->SetItemHeight(0);   // ignored
    list->SetItemHeight(-3);  // ignored
    // 0 and -3 leave both the height and the window as they were.
    EXPECT_EQ(list->ItemHeight, 20);
    EXPECT_NE(list->GetHandle(), before);
    EXPECT_EQ(list->GetCount(), 50);
    EXPECT_EQ(list->Items->Get(49), "item 49");
    EXPECT_EQ(list->Items->GetObject(7), reinterpret_cast<void*>(8));
    EXPECT_EQ(list->GetTopIndex(), 10);
    EXPECT_EQ(list->GetItemIndex(), 12);
    // A standard list reports its window's item height.
    RECT r{};
    SendMessageW(list->WindowHandle, LB_GETITEMRECT, 0, LPARAM(&r));
    // GetItemHeight answers with what the window measures, which need not be the 20 stored in
    // ItemHeight.
    EXPECT_EQ(list->GetItemHeight(), r.bottom - r.top);
}

TEST_F(StdControls, SetItemIndexInAMultiSelectListSelectsOnlyWithoutASelection) {
    TStdDialog dialog(nullptr);
    TListBox* list = dialog.List;
    list->SetMultiSelect(true);
    ASSERT_EQ(list->GetCount(), 3);
    list->SetItemIndex(1);
    EXPECT_EQ(list->GetSelCount(), 1);
    EXPECT_TRUE(list->GetSelected(1));
    EXPECT_EQ(list->GetItemIndex(), 1);
    // The same index with no selection selects it.
    list->SetSelected(1, false);
    ASSERT_EQ(list->GetSelCount(), 0);
    // Clearing the selection left the current index at 1. Setting that same index again is
    // therefore no empty step: it selects the item.
    list->SetItemIndex(list->GetItemIndex());
    EXPECT_TRUE(list->GetSelected(list->GetItemIndex()));
    // With a selection present it changes nothing.
    list->SetSelected(2, true);
    const int32_t current = list->GetItemIndex();
    // Items 1 and 2 are both selected now, and setting the current index once more must not reduce
    // them to one.
    list->SetItemIndex(current);
    EXPECT_EQ(list->GetSelCount(), 2);
}

TEST_F(StdControls, CtrlAInAnEmptyListIsConsumedAndSelectsAllOtherwise) {
    TStdDialog dialog(nullptr);
    TListBox* list = dialog.List;
    list->SetMultiSelect(true);
    list->SelectAllOnCtrlA = true;
    log.Watch(list);
    KeyState(VK_CONTROL, true);
    // Calls the list's key notification directly, with Ctrl held in the keyboard state; the result
    // 1 means that the key was consumed.
    EXPECT_EQ(list->Perform(FN_BASE + WM_KEYDOWN, 'A', 0), 1);
    EXPECT_EQ(list->GetSelCount(), 3);
    list->Items->Clear();
    EXPECT_EQ(list->Perform(FN_BASE + WM_KEYDOWN, 'A', 0), 1);
    // Ctrl has to come up again, or the tests that follow would run with it held. The empty list
    // consumed the key without a click, so the log has just the one from the full list.
    KeyState(VK_CONTROL, false);
    app->ProcessMessages();
    EXPECT_EQ(log.Events, std::vector<std::string>{"click List"});
}

TEST_F(StdControls, AHundredThousandItemsInAnUpdateBlock) {
    TStdDialog dialog(nullptr);
    TListBox* list = dialog.List;
    list->Items->BeginUpdate();
    for (int i = 0; i < 100000; ++i) list->Items->Add("n" + std::to_string(i));
    list->Items->EndUpdate();
    // The three items from the dialog's text stay in front, which shifts every added one by three.
    EXPECT_EQ(list->GetCount(), 100003);
    list->SetMultiSelect(true);
    list->SelectAllOnCtrlA = true;
    list->SelectAll();
    EXPECT_EQ(list->GetSelCount(), 100003);
    list->SetItemIndex(99999);
    // Moving to a new index drops the full selection and leaves that one item. Index 99999 holds
    // "n99996", as "n0" stands at index 3.
    EXPECT_EQ(list->GetSelCount(), 1);
    EXPECT_EQ(list->GetSelectedUtf8Text(), "n99996");
}

// Counts the drags that start.
struct TDragCounter : TObject {
    int Drags = 0;
    // Leaves the drag object as it was passed in and only counts the start.
    void StartDrag(TObject*, TDragObject*&) { ++Drags; }
};

TEST(StdListDrag, AClickOnASelectedItemStartsADragAndKeepsTheSelection) {
    TTestHost host;
    TDragCounter counter;
    // No fixture here, so the host is installed by hand. It and the counter are declared outside
    // the inner block and outlive the form that uses them.
    SetFrameworkHost(&host);
    {
        HWND top = MakeHostWindow(100, 100, 300, 300);
        auto* form = new TTestForm(nullptr);
        form->ParentWindow = top;
        form->SetBounds(0, 0, 300, 300);
        host.Form = form;
        auto* list = CreateChildControl<TListBox>(form);
        list->SetBounds(10, 10, 150, 150);
        list->SetMultiSelect(true);
        // In this mode a press is enough to start a drag, so each plain click below raises the
        // count by one.
        list->SetDragMode(1);
        list->OnStartDrag = {static_cast<TStartDragEvent::TCode>(&TDragCounter::StartDrag), &counter};
        for (const char* s : {"one", "two", "three", "four"}) list->Items->Add(s);
        form->Show();
        form->HandleNeeded();
        ShowWindow(form->WindowHandle, SW_SHOW);
        hl::PumpUntilIdle();
        list->SetSelected(0, true);
        list->SetSelected(2, true);
        RECT r{};
        list->ItemRect(2, r);
        POINT p = list->ClientToScreen(POINT{r.left + 5, (r.top + r.bottom) / 2});
        // Item 2 is one of two selected items. The click must not reduce the selection to the item
        // under the pointer, or several items could not be dragged together.
        hl::Click(p.x, p.y);
        EXPECT_EQ(counter.Drags, 1);
        EXPECT_EQ(list->GetSelCount(), 2);
        // A click on an unselected item selects it and starts a drag too.
        list->ItemRect(1, r);
        p = list->ClientToScreen(POINT{r.left + 5, (r.top + r.bottom) / 2});
        hl::Click(p.x, p.y);
        EXPECT_EQ(counter.Drags, 2);
        EXPECT_EQ(list->GetSelCount(), 1);
        EXPECT_TRUE(list->GetSelected(1));
        delete form;
        DestroyWindow(top);
    }
    // The host is a local, so the framework has to let go of it before the test returns.
    SetFrameworkHost(nullptr);
    hl::PumpUntilIdle();
}

}  // namespace
}  // namespace vlx::testing
