// The program's message box, answered by keys and the close box as the user
// answers it, its optional-message check box, and its layout with hostile
// texts.

#include <gtest/gtest.h>

#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "graphics/style_sheets.h"
#include "platform/user/input.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/ext_controls.h"
#include "ui/framework/message_dlg.h"
#include "ui/framework/rich_viewer.h"
#include "ui/framework/std_controls.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Feeds one key press or release into the platform's input, so the box gets it through the normal
// message path and not by a direct call.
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
    // Counts idle calls since the last Reset. Past 50 the answerer stops pressing keys and closes
    // the active box instead.
    int Idles = 0;
    // The number of boxes answered since Reset. It tells a question alone (1) from a question
    // followed by a note (2), or from no window at all (0).
    int Forms = 0;
    TMessageDlgForm* Seen = nullptr;
    static constexpr int32_t kHandled = 0x5EE;
    std::u16string Caption;
    std::string CheckCaption;

    // Needed before each new case: the idle count would otherwise run past its limit, and captions
    // from an earlier box would look like those of the next.
    void Reset() {
        Modifier = Key = Idles = Forms = 0;
        TickFirst = false;
        Seen = nullptr;
        Caption.clear();
        CheckCaption.clear();
    }
    // Showing a box blocks the test until it is answered, so the answer has to come from here,
    // called by the application whenever it is idle inside the box's own loop.
    void Idle(TObject*) {
        // The cast gives null when no window is active or the active one is no message box; the
        // call then does nothing and waits for the next idle.
        auto* form = dynamic_cast<TMessageDlgForm*>(FindControl(GetActiveWindow()));
        if (++Idles > 50) {  // never hang: close whatever shows
            if (form) PostMessageW(form->WindowHandle, WM_CLOSE, 0, 0);
            return;
        }
        // A handled box is tagged: the next box may take the freed one's place.
        if (!form || form->Tag == kHandled) return;
        form->Tag = kHandled;
        Seen = form;
        ++Forms;
        // The texts are copied while the box exists, because the test looks at them after the call
        // has returned.
        Caption = form->GetWideText();
        if (form->Check) CheckCaption = form->Check->GetCaption();
        // The box is ticked before the key or the close is sent, as the answer is what ends the
        // box.
        if (TickFirst && form->Check) form->Check->SetChecked(true);
        if (Key == 0) {
            // Posted, not sent: the close is handled after this handler has returned, not in the
            // middle of it.
            PostMessageW(form->WindowHandle, WM_CLOSE, 0, 0);
            return;
        }
        // The modifier goes down before the key and comes up after it, so that Alt and N arrive as
        // a combination.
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
        // The answerer is attached for each test of this fixture, so a box that shows is answered
        // and cannot block the run.
        app->OnIdle = {static_cast<TNotifyMethod::TCode>(&TAnswerer::Idle), &answerer};
    }
    void TearDown() override {
        // The application holds a pointer to the answerer through OnIdle, so it goes first; the
        // answerer is a member and lives until the fixture is destroyed.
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
    // Set 11 gives 7 for No, 6 for Yes and 2 for Escape. Set 3 has no Cancel, so Escape and the
    // close box give 7, and the single button of set 4 gives 1 whichever way the box is closed.
    // Return presses the default button, which is Yes in set 3.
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
    // The answer and the remembered value are separate. No and Escape both answer 7, but No is
    // remembered as 0x81 and Escape gives -1, which means the message stays on. In the stored
    // value 0x80 marks the message as switched off and the low bits name the button: 1 for No, 2
    // for OK.
    const TCase cases[] = {{3, 'N', 7, 0x81, "Do not a&sk again"},
                           {3, VK_ESCAPE, 7, -1, "Do not a&sk again"},
                           {4, VK_RETURN, 1, 0x82, "Do not &show this message again"}};
    for (const TCase& c : cases) {
        answerer.Reset();
        answerer.Key = c.Key;
        // The letter needs Alt to work as an accelerator; Escape and Return are sent alone.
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
    // The NUL is added by itself, because a NUL inside a literal would end the text when it is
    // appended as a C string.
    nuls.push_back('\0');
    nuls += "\x01\x1b after";
    // The texts cover one word too wide for the screen, a megabyte without a break, 5000 short
    // lines ended by carriage returns, control characters and a row of ampersands.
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
        // The layout is done when the form is created, so its size and place can be checked
        // without showing it and without an answer.
        TMessageDlgForm form(request);
        EXPECT_LE(form.Width, work.right - work.left) << text.size();
        EXPECT_LE(form.Height, work.bottom - work.top) << text.size();
        EXPECT_GE(form.Left, work.left);
        EXPECT_GE(form.Top, work.top);
        ASSERT_EQ(form.Buttons.size(), 3u);
        // The buttons must lie within the client area, otherwise a long text could push them out
        // of reach.
        for (TButton* b : form.Buttons) EXPECT_LE(b->GetBottom(), form.GetClientHeight());
        // The message stands in a label or, if the form has none, in a memo.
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
    // The hook is emptied first, so the box seen below can come from nothing but the installation
    // that follows.
    MessageBoxHook = nullptr;
    InstallMessageBoxes();
    answerer.Modifier = VK_MENU;
    answerer.Key = 'N';
    EXPECT_EQ(ShowMsg("Overwrite the file?", kMsgConfirmation, kButtonsYesNo), kResultNo);
    EXPECT_EQ(answerer.Caption, u"Confirm");
    // The hook is global to the program; leaving it set would make messages in later tests open
    // real boxes.
    RemoveMessageBoxes();
    EXPECT_FALSE(MessageBoxHook);
}

TEST_F(MessageBoxes, TickingAnOptionalQuestionShowsTheDetails) {
    TMessageDlgRequest request;
    request.Text = "Replace the style?";
    request.Kind = 3;
    request.Buttons = kButtonsYesNo;
    request.Optional = true;
    TMessageDlgForm form(request);
    ASSERT_NE(form.Details, nullptr);
    EXPECT_FALSE(form.Details->Visible);
    // The closed height is kept for comparison. The hidden details already lie exactly at this
    // height, just below the visible part, so ticking the box has to uncover them by making the
    // form taller.
    const int32_t closed = form.GetClientHeight();
    EXPECT_EQ(form.Details->Top, closed);
    // The text is filled in while the details are still hidden.
    EXPECT_GT(form.Details->Lines.size(), 0u);
    form.Check->SetChecked(true);
    EXPECT_TRUE(form.Details->Visible);
    EXPECT_TRUE(form.DetailsBevel->Visible);
    // The growth is more than the height of the details alone, as there is also space around them.
    EXPECT_GT(form.GetClientHeight(), closed + form.Details->Height);
    EXPECT_EQ(form.DetailsBevel->Width, form.Details->Width + 4);
    form.Check->SetChecked(false);
    // Unticking has to restore the exact height, so that ticking several times does not make the
    // form creep.
    EXPECT_EQ(form.GetClientHeight(), closed);
    EXPECT_FALSE(form.Details->Visible);
    // An OK-only message has no details.
    request.Buttons = kButtonsOK;
    TMessageDlgForm ok(request);
    EXPECT_EQ(ok.Details, nullptr);
    EXPECT_EQ(ok.Check->GetCaption(), "Do not &show this message again");
}

// The answers of the optional messages are kept in the settings; each test
// starts with every message on and leaves them so.
struct TOptionalAnswers {
    TOptionalAnswers() { std::fill(std::begin(GeneralOptions.OptMsg), std::end(GeneralOptions.OptMsg), uint8_t(0)); }
    ~TOptionalAnswers() { std::fill(std::begin(GeneralOptions.OptMsg), std::end(GeneralOptions.OptMsg), uint8_t(0)); }
};

TEST_F(MessageBoxes, AnOptionalMessageSwitchedOffIsAnsweredFromTheSettings) {
    TOptionalAnswers answers;
    MessageBoxHook = nullptr;
    InstallMessageBoxes();
    // Ticked and answered Yes: the box, then the note on switching it back on.
    answerer.TickFirst = true;
    answerer.Key = VK_RETURN;
    // The message is id 1; the file name is put in place of %s.
    EXPECT_EQ(ShowOptionalMsgFmt("%s contains formatting which will be lost.", u"a.rtf", kMsgConfirmation, 1),
              kResultYes);
    EXPECT_EQ(answerer.CheckCaption, "Do not a&sk again");
    // The same settings answer both boxes: Return closes the question with Yes and then the note.
    EXPECT_EQ(answerer.Forms, 2);
    // 0x80 is the mark for switched off plus button 0, which is Yes.
    EXPECT_EQ(GeneralOptions.OptMsg[1], 0x80);
    EXPECT_FALSE(OptionalMsgEnabled(1));
    // From now on the settings answer, without a window.
    answerer.Reset();
    // The text differs from the first call, but the id decides: message 1 is off, so the
    // remembered Yes comes back.
    EXPECT_EQ(ShowOptionalMsg("Save as text?", kMsgConfirmation, 1), kResultYes);
    EXPECT_EQ(answerer.Forms, 0);
    // Ticked but answered with Escape: the message stays on.
    answerer.Reset();
    answerer.TickFirst = true;
    answerer.Key = VK_ESCAPE;
    // Escape gives the same result as No, so the check on OptionalMsgEnabled is what shows that
    // nothing was stored.
    EXPECT_EQ(ShowOptionalMsg("Delete the clip?", kMsgConfirmation, 17), kResultNo);
    EXPECT_EQ(answerer.Forms, 1);
    EXPECT_TRUE(OptionalMsgEnabled(17));
    // A plain message has no check box.
    answerer.Reset();
    answerer.Key = VK_RETURN;
    EXPECT_EQ(ShowMsg("Plain", kMsgInformation, kButtonsOK), kResultOK);
    EXPECT_EQ(answerer.CheckCaption, "");
    RemoveMessageBoxes();
}

TEST(OptionalMessages, TheTableAnswersAndSuppression) {
    TOptionalAnswers answers;
    struct TSeen {
        int Calls = 0;
        uint16_t Buttons = 0;
        uint8_t Optional = kNotOptional;
    } seen;
    int32_t answer = kResultNo;
    // Stands in for the window: it counts the calls, keeps what it was given and returns a fixed
    // answer. It refers to local variables, so it must be removed before the test ends.
    MessageBoxHook = [&](std::string_view, uint8_t, uint16_t buttons) {
        ++seen.Calls;
        seen.Buttons = buttons;
        // Has to be read during the call, because the id is set back to kNotOptional as soon as
        // the message is answered.
        seen.Optional = OptionalMessageShown;
        return answer;
    };
    // Every id has a button set; the ids asked by the program are marked.
    for (int32_t id = 0; id < kOptionalMessageCount; ++id) EXPECT_NE(OptionalMessage(id)->Buttons, 0) << id;
    for (int32_t id : {0, 1, 11, 12, 17, 31, 36, 41, 42, 43}) EXPECT_TRUE(OptionalMessage(id)->Asked) << id;
    EXPECT_EQ(OptionalMessage(5)->Buttons, kButtonsNoIgnore);
    EXPECT_EQ(OptionalMessage(43)->Buttons, kButtonsOK);
    // The table's buttons, the id shown while asked and reset after.
    EXPECT_EQ(ShowOptionalMsg("q", kMsgConfirmation, 35), kResultNo);
    EXPECT_EQ(seen.Buttons, kButtonsYesNoCancel);
    EXPECT_EQ(seen.Optional, 35);
    EXPECT_EQ(OptionalMessageShown, kNotOptional);
    // Switched off: silent, the remembered button's result (Yes gives 6).
    GeneralOptions.OptMsg[36] = 0x80;
    seen = {};
    EXPECT_EQ(ShowOptionalMsg("Delete duplicates?", kMsgConfirmation, 36), kResultYes);
    EXPECT_EQ(seen.Calls, 0);
    // The low bits hold 6, the number of the Ignore button, which message 5 offers.
    GeneralOptions.OptMsg[5] = 0x86;  // Ignore
    EXPECT_EQ(ShowOptionalMsg("Paper?", kMsgInformation, 5), kResultIgnore);
    // A remembered button the message does not have leaves it on.
    GeneralOptions.OptMsg[12] = 0xFF;
    EXPECT_TRUE(OptionalMsgEnabled(12));
    EXPECT_EQ(ShowOptionalMsg("Bookmarks?", kMsgConfirmation, 12), kResultNo);
    EXPECT_EQ(seen.Calls, 1);
    // Ids outside 0..48 are not optional: shown plainly, never read from the
    // answers.
    for (int32_t id : {49, 127, 128, 200, 254}) {
        seen = {};
        EXPECT_TRUE(OptionalMsgEnabled(id));
        EXPECT_EQ(OptionalMessage(id), nullptr);
        // Such an id has no entry in the table, so Yes and No are offered, and the message is
        // shown as not optional.
        EXPECT_EQ(ShowOptionalMsg("q", kMsgConfirmation, uint8_t(id)), kResultNo);
        EXPECT_EQ(seen.Calls, 1);
        EXPECT_EQ(seen.Buttons, kButtonsYesNo);
        EXPECT_EQ(seen.Optional, kNotOptional);
    }
    // The one-shot plain flag.
    GeneralOptions.OptMsg[36] = 0x80;
    // The flag makes the next optional message ask although message 36 is switched off, and that
    // message clears it again.
    NextOptionalMsgPlain = true;
    seen = {};
    EXPECT_EQ(ShowOptionalMsg("q", kMsgConfirmation, 36), kResultNo);
    EXPECT_EQ(seen.Calls, 1);
    EXPECT_FALSE(NextOptionalMsgPlain);
    // Remembering: only a button of the set, never Cancel.
    SwitchOffOptionalMsg(35, 3);
    SwitchOffOptionalMsg(35, 6);
    EXPECT_TRUE(OptionalMsgEnabled(35));
    SwitchOffOptionalMsg(35, 1);
    EXPECT_EQ(GeneralOptions.OptMsg[35], 0x81);
    // While the suppression counter is raised every message answers 2.
    seen = {};
    {
        // Raises the counter for as long as the object lives. Leaving the block lowers it to 0
        // again, and the hook is not called in between.
        TSuppressMessages quiet;
        EXPECT_EQ(ShowMsg("x", kMsgError, kButtonsOK), kResultCancel);
        EXPECT_EQ(ShowOptionalMsg("x", kMsgConfirmation, 17), kResultCancel);
    }
    EXPECT_EQ(seen.Calls, 0);
    EXPECT_EQ(MessageSuppression, 0);
    MessageBoxHook = nullptr;
}

TEST(OptionalMessages, TheStyleReplaceQuestionOffersEveryAnswer) {
    struct TCase {
        int32_t Result;
        TReplaceAnswer Answer;
    };
    const TCase cases[] = {{kResultYes, TReplaceAnswer::Yes},
                           {kResultNo, TReplaceAnswer::No},
                           {kResultYesToAll, TReplaceAnswer::YesToAll},
                           {kResultNoToAll, TReplaceAnswer::NoToAll},
                           {kResultCancel, TReplaceAnswer::Cancel}};
    for (const TCase& c : cases) {
        uint16_t buttons = 0;
        // A new hook is set for each case, since it refers to the case and to the local variable
        // that takes the button set.
        MessageBoxHook = [&](std::string_view, uint8_t, uint16_t set) {
            buttons = set;
            return c.Result;
        };
        // The question must offer all five buttons and turn each result into its own answer, so
        // that the "to all" answers are not mistaken for a single Yes or No.
        EXPECT_EQ(StyleReplaceQuestion(u"Heading 1"), c.Answer);
        EXPECT_EQ(buttons, kButtonsYesNoAllCancel);
    }
    // The last hook still refers to variables of the finished loop, so it is removed before
    // another message can call it.
    MessageBoxHook = nullptr;
}

}  // namespace
}  // namespace vlx::testing
