// The dialog bases: the button row's places, Esc and the close box clicking
// Cancel once (and a hook keeping the dialog open), help, a pop-up freeing
// itself, and ChooseFromList's heights.

#include <gtest/gtest.h>

#include <functional>

#include "platform/user/help.h"
#include "platform/user/input.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/std_dialogs.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Drives dialogs on the headless display and checks the clicks, results and sizes they leave
// behind. Press injects a key going down and up, and TRecordingDlg logs the button index its hook
// receives. The fixture hangs a script on the app's idle event, so queued actions run while
// ShowModal or ChooseFromList has not yet returned. The expectations then read what was logged or
// captured during that call.
void Press(int vk) {
    for (bool down : {true, false}) {
        platform::user::TKeyInput input;
        input.Vk = vk;
        input.Down = down;
        platform::user::InjectKey(input);
    }
}

// A dialog whose hook records the buttons and can refuse the first Cancel.
class TRecordingDlg : public TStdDlgForm {
public:
    // The client size is set before the row is made, because the buttons' places are measured from
    // the client's right and bottom edges.
    explicit TRecordingDlg(TComponent* owner) : TStdDlgForm(owner) {
        SetClientWidth(300);
        SetClientHeight(200);
        Buttons->CreateButtons();
    }
    // The base goes first so that mrNone, written after it, is the last word and keeps the dialog
    // open.
    void ButtonClicked(TObject* sender, int32_t index) override {
        TStdDlgForm::ButtonClicked(sender, index);
        Clicks.push_back(index);
        // Index 2 is Cancel. The count runs down, so with RefuseCancels = 1 the first Cancel is
        // refused and the second closes the dialog.
        if (index == 2 && RefuseCancels > 0) {
            --RefuseCancels;
            ModalResult = mrNone;
        }
    }
    std::vector<int32_t> Clicks;
    int RefuseCancels = 0;
};

class StdDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        hl::MouseMove(1900, 1060);
        // The event holds a bare pointer to script. TearDown deletes the app before the fixture's
        // members are destroyed, so the pointer never dangles.
        app->OnIdle = {static_cast<TNotifyMethod::TCode>(&TIdleScript::Idle), &script};
    }
    void TearDown() override {
        delete app;
        hl::PumpUntilIdle();
    }
    TApp* app = new TApp();
    TIdleScript script;
};

TEST_F(StdDialogs, TheRowIsRightAlignedWithItsGaps) {
    TRecordingDlg dlg(nullptr);
    const RECT client = dlg.GetClientRect();
    TDlgButton* ok = dlg.Buttons->Buttons[0];
    TDlgButton* cancel = dlg.Buttons->Buttons[2];
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(dlg.Buttons->Buttons[1], nullptr);
    EXPECT_EQ(cancel->Left + cancel->Width, client.right - ScaleUI(8));
    EXPECT_EQ(ok->Left + ok->Width + ScaleUI(6), cancel->Left);
    EXPECT_EQ(cancel->Top + cancel->Height, client.bottom - ScaleUI(8));
    EXPECT_TRUE(ok->Default);
    EXPECT_TRUE(cancel->Cancel);

    // From here the Buttons array is read again; ok and cancel were taken from the earlier row.
    dlg.Buttons->ButtonSet = kDlgOk | kDlgApply | kDlgCancel;
    dlg.Buttons->CreateButtons();
    ASSERT_TRUE(dlg.Buttons->Buttons[1]);
    EXPECT_EQ(dlg.Buttons->Buttons[1]->Left + dlg.Buttons->Buttons[1]->Width + ScaleUI(6),
              dlg.Buttons->Buttons[2]->Left);
    EXPECT_EQ(dlg.Buttons->Buttons[1]->GetCaption(), "Apply");
}

TEST_F(StdDialogs, EscapeAndTheCloseBoxClickCancelOnceAndTheHookMayRefuse) {
    struct TCase {
        const char* Name;
        int Refuse;
        std::function<void(TForm*)> Action;
        std::vector<int32_t> Clicks;
    };
    const TCase cases[] = {
            {"Esc", 0, [](TForm*) { Press(VK_ESCAPE); }, {2}},
            {"the Cancel button",
             0,
             [](TForm* f) { static_cast<TRecordingDlg*>(f)->Buttons->Buttons[2]->Click(); },
             {2}},
            {"the close box", 0, [](TForm* f) { PostMessageW(f->WindowHandle, WM_CLOSE, 0, 0); }, {2}},
            {"Esc refused once", 1, [](TForm*) { Press(VK_ESCAPE); }, {2, 2}},
            {"OK", 0, [](TForm*) { Press(VK_RETURN); }, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordingDlg dlg(nullptr);
        dlg.RefuseCancels = c.Refuse;
        // The action is queued twice, but a closed dialog runs no second one: {2} proves a single
        // click, and {2, 2} needs the refusal. Reset also drops what the previous case left over.
        script.Reset({c.Action, c.Action});
        const TModalResult result = dlg.ShowModal();
        EXPECT_EQ(result, c.Clicks.back() == 0 ? mrOk : mrCancel);
        EXPECT_EQ(dlg.Clicks, c.Clicks);
    }
}

TEST_F(StdDialogs, HelpContextAddsTheButtonAndShowsTheTopic) {
    TRecordingDlg dlg(nullptr);
    dlg.SetHelpContext(37400);
    EXPECT_TRUE(dlg.BorderIcons & biHelp);
    dlg.Show();
    THelpManager::LastTopic = 0;
    HELPINFO info;
    SendMessageW(dlg.WindowHandle, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(THelpManager::LastTopic, 37400);
    // Cleared again so that the second check cannot pass on the first message's topic.
    THelpManager::LastTopic = 0;
    SendMessageW(dlg.WindowHandle, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);  // at once, no help mode
    EXPECT_EQ(THelpManager::LastTopic, 37400);
    EXPECT_EQ(GetCapture(), nullptr);
}

// A global, because the pop-up itself is gone by the time the result is read.
bool gPopupFreed = false;
class TTestPopup : public TPopupStayOnTopForm {
public:
    using TPopupStayOnTopForm::TPopupStayOnTopForm;
    ~TTestPopup() override { gPopupFreed = true; }
};

TEST_F(StdDialogs, APopupFreesItselfWhenAnotherWindowIsActivated) {
    gPopupFreed = false;
    auto* other = new TForm(nullptr);
    other->SetBounds(10, 10, 200, 200);
    other->Show();
    auto* popup = new TTestPopup(nullptr);
    popup->SetBounds(300, 300, 100, 100);
    popup->Show();
    hl::PumpUntilIdle();
    // The pop-up must be active first, or it would have no activation to lose; the check after it
    // shows that gaining activation does not free it.
    SetActiveWindow(popup->WindowHandle);
    hl::PumpUntilIdle();
    EXPECT_FALSE(gPopupFreed);
    SetActiveWindow(other->WindowHandle);
    hl::PumpUntilIdle();
    EXPECT_TRUE(gPopupFreed);
    delete other;
}

TEST_F(StdDialogs, ChooseFromListIsAtLeastFifteenRowsTallAndAtMostTwoThirdsOfTheMonitor) {
    // Three items are raised to 15 rows; a hundred are cut to 1080 * 2 / 3 = 720 pixels.
    for (int count : {3, 100}) {
        SCOPED_TRACE(count);
        std::vector<std::u16string> items;
        for (int i = 0; i < count; ++i)
            items.push_back(u"/home/user/folder " + std::u16string(1, char16_t(u'A' + i % 26)));
        int32_t height = 0, expected = 0;
        // Runs inside ChooseFromList while the list exists, so both heights are copied out here.
        // Enter then accepts item 2, the value returned.
        script.Reset({[&](TForm* f) {
            auto* list = dynamic_cast<TListBox*>(f->FindOwned("List"));
            ASSERT_TRUE(list);
            height = list->Height;
            expected = std::min<int32_t>(1080 * 2 / 3, list->HeightForRows(std::max(15, count)));
            list->SetItemIndex(2);
            Press(VK_RETURN);
        }});
        EXPECT_EQ(ChooseFromList("Folders", items, 1, 0), 2);
        EXPECT_EQ(height, expected);
        if (count == 100) {
            EXPECT_EQ(height, 720);
        }
    }
    script.Reset({[](TForm*) { Press(VK_ESCAPE); }});
    EXPECT_EQ(ChooseFromList("Folders", {u"a", u"b"}, 0, 0), -1);
}

}  // namespace
}  // namespace vlx::testing
