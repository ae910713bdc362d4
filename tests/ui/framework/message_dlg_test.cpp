// The program's message box, answered by keys and the close box as the user
// answers it, its optional-message check box, and its layout with hostile
// texts.

#include <gtest/gtest.h>

#include "foundation/message_boxes.h"
#include "platform/user/input.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/message_dlg.h"
#include "ui/framework/std_controls.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

void KeyState(int vk, bool down) {
    platform::user::TKeyInput input;
    input.Vk = vk;
    input.Down = down;
    platform::user::InjectKey(input);
}

// Answers the box once it shows, when the application is idle: keys (a
// modifier and a key), a close, or a click on the check box first.
struct TAnswerer : TObject {
    int Modifier = 0;
    int Key = 0;  // 0: the close box
    bool TickFirst = false;
    int Idles = 0;
    TMessageDlgForm* Seen = nullptr;
    std::u16string Caption;
    std::string CheckCaption;

    void Reset() {
        Modifier = Key = Idles = 0;
        TickFirst = false;
        Seen = nullptr;
        Caption.clear();
        CheckCaption.clear();
    }
    void Idle(TObject*) {
        auto* form = dynamic_cast<TMessageDlgForm*>(FindControl(GetActiveWindow()));
        if (++Idles > 50) {  // never hang: close whatever shows
            if (form) PostMessageW(form->WindowHandle, WM_CLOSE, 0, 0);
            return;
        }
        if (!form || form == Seen) return;
        Seen = form;
        Caption = form->GetWideText();
        if (form->Check) CheckCaption = form->Check->GetCaption();
        if (TickFirst && form->Check) form->Check->SetChecked(true);
        if (Key == 0) {
            PostMessageW(form->WindowHandle, WM_CLOSE, 0, 0);
            return;
        }
        if (Modifier) KeyState(Modifier, true);
        KeyState(Key, true);
        KeyState(Key, false);
        if (Modifier) KeyState(Modifier, false);
    }
};

class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        hl::MouseMove(1900, 1060);
        app->OnIdle = {static_cast<TNotifyMethod::TCode>(&TAnswerer::Idle), &answerer};
    }
    void TearDown() override {
        delete app;
        hl::PumpUntilIdle();
    }
    TApp* app = new TApp();
    TAnswerer answerer;
};

TEST_F(MessageBoxes, KeysAndTheCloseBoxAnswer) {
    struct TCase {
        uint16_t Buttons;
        int Modifier, Key;
        int32_t Answer;
    };
    const TCase cases[] = {
            {11, VK_MENU, 'N', 7}, {11, VK_MENU, 'Y', 6}, {11, 0, VK_ESCAPE, 2}, {3, 0, VK_ESCAPE, 7},
            {3, 0, VK_RETURN, 6},  {4, 0, VK_RETURN, 1},  {3, 0, 0, 7},          {4, 0, 0, 1},
            {40, 0, VK_RETURN, 4}, {12, 0, 0, 2},
    };
    for (const TCase& c : cases) {
        answerer.Reset();
        answerer.Modifier = c.Modifier;
        answerer.Key = c.Key;
        TMessageDlgRequest request;
        request.Text = "Save the changes?";
        request.Kind = 3;
        request.Buttons = c.Buttons;
        EXPECT_EQ(MessageDlg(request), c.Answer) << c.Buttons << " " << c.Key;
        EXPECT_EQ(answerer.Caption, u"Confirm");
    }
}

TEST_F(MessageBoxes, TheCheckBoxSwitchesAMessageOffExceptThroughEscape) {
    struct TCase {
        uint16_t Buttons;
        int Key;
        int32_t Answer;
        int32_t Remembered;
        const char* Caption;
    };
    const TCase cases[] = {{3, 'N', 7, 0x81, "Do not a&sk again"},
                           {3, VK_ESCAPE, 7, -1, "Do not a&sk again"},
                           {4, VK_RETURN, 1, 0x82, "Do not &show this message again"}};
    for (const TCase& c : cases) {
        answerer.Reset();
        answerer.Key = c.Key;
        answerer.Modifier = c.Key == 'N' ? VK_MENU : 0;
        answerer.TickFirst = true;
        TMessageDlgRequest request;
        request.Text = "Replace the style?";
        request.Kind = 3;
        request.Buttons = c.Buttons;
        request.Optional = true;
        int32_t remembered = 0;
        EXPECT_EQ(MessageDlg(request, &remembered), c.Answer);
        EXPECT_EQ(remembered, c.Remembered) << c.Key;
        EXPECT_EQ(answerer.CheckCaption, c.Caption);
    }
}

TEST_F(MessageBoxes, TheBoxStaysOnTheScreenWithHostileTexts) {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromWindow(nullptr, MONITOR_DEFAULTTOPRIMARY), &mi);
    const RECT work = mi.rcWork;
    std::string nuls = "before";
    nuls.push_back('\0');
    nuls += "\x01\x1b after";
    const std::string texts[] = {std::string(200000, 'w'), std::string(1 << 20, 'x'),
                                 [] {
                                     std::string s;
                                     for (int i = 0; i < 5000; ++i) s += "line " + std::to_string(i) + "\r";
                                     return s;
                                 }(),
                                 nuls, std::string(300, '&')};
    for (const std::string& text : texts) {
        TMessageDlgRequest request;
        request.Text = text;
        request.Kind = 1;
        request.Buttons = 11;
        TMessageDlgForm form(request);
        EXPECT_LE(form.Width, work.right - work.left) << text.size();
        EXPECT_LE(form.Height, work.bottom - work.top) << text.size();
        EXPECT_GE(form.Left, work.left);
        EXPECT_GE(form.Top, work.top);
        ASSERT_EQ(form.Buttons.size(), 3u);
        for (TButton* b : form.Buttons) EXPECT_LE(b->GetBottom(), form.GetClientHeight());
        const std::u16string shown = form.Label ? form.Label->GetWideText() : form.Memo->GetWideText();
        EXPECT_LE(shown.size(), 2 * kMaxMessageChars + 4);
        EXPECT_EQ(shown.find(u'\0'), std::u16string::npos);
    }
    // The no-break rule and the kind-4 caption.
    EXPECT_EQ(MessageDisplayText("Name : x ? y!"), u"Name\u00A0: x\u00A0? y!");
    TMessageDlgRequest plain;
    plain.Kind = 4;
    plain.Caption = "Own caption";
    plain.Text = "a";
    TMessageDlgForm form(plain);
    EXPECT_EQ(form.GetCaption(), "Own caption");
    EXPECT_EQ(form.Icon, nullptr);
}

TEST_F(MessageBoxes, ShowMsgShowsTheBoxOnceInstalled) {
    MessageBoxHook = nullptr;
    InstallMessageBoxes();
    answerer.Modifier = VK_MENU;
    answerer.Key = 'N';
    EXPECT_EQ(ShowMsg("Overwrite the file?", kMsgConfirmation, kButtonsYesNo), kResultNo);
    EXPECT_EQ(answerer.Caption, u"Confirm");
    RemoveMessageBoxes();
    EXPECT_FALSE(MessageBoxHook);
}

}  // namespace
}  // namespace vlx::testing
