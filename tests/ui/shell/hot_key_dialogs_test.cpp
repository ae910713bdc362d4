// The hot-key dialogs: the category rows, the refusals, owners named and
// moved, Restore and Restore All, the close question, Cancel, the assigned
// list and the Hot Key and Choose Hot Key dialogs.

#include "ui/shell/hot_key_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/message_boxes.h"
#include "foundation/unicode.h"
#include "graphics/colour_manager.h"
#include "platform/display/headless.h"
#include "platform/user/user_api.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/dialogs/palettes.h"
#include "ui/framework/app.h"
#include "ui/framework/forms.h"
#include "ui/framework/hot_key_edit.h"
#include "ui/framework/std_controls.h"
#include "ui/shell/command_categories.h"
#include "ui/shell/command_names.h"
#include "ui/shell/hot_key_manager.h"

namespace vlx::test {
namespace {

// Drives the hot-key dialogs without a user and checks what they do to the shared hot-key manager.
// Some tests build THotKeysForm directly and call its handlers; others open a dialog modally and
// let steps queued in the idle script press its buttons. Message boxes go to a hook that records
// the text and takes Yes/No replies from a queue. The manager, its symbol and parameter lines and
// the format palette are shared by the tests, so the fixture resets them before and after each
// one.
constexpr int32_t kCtrl = kHotKeyModCtrl, kShift = kHotKeyModShift, kAlt = kHotKeyModAlt;
constexpr int32_t kBold = 12120;
constexpr int32_t kItalic = 12140;
constexpr int32_t kNextMisspelling = THotKeyManager::kShowNextMisspelling;
// The tests count on this key and the next having no owner at first. A built-in command on either
// would bring up an ownership question and upset the message counts below.
const int32_t kCtrlShiftF11 = MakeHotKey(kCtrl | kShift, VK_F11);
const int32_t kCtrlAltF12 = MakeHotKey(kCtrl | kAlt, VK_F12);

// Holds the application, the idle script and the message-box queue. TearDown must run while these
// members still exist, because the hook and the application's idle handler point into the fixture.
class HotKeyDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        MSG pending;
        // A WM_QUIT left in the thread's queue by an earlier test would end the next modal loop at
        // once, so it is taken out before the application is created.
        while (PeekMessageW(&pending, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
        app = std::make_unique<TApp>();
        script.Limit = 400;
        // The script runs from the idle event, so its steps are called while a modal dialog is
        // waiting for input. That is how a test reaches a form that a Show or Run function creates
        // itself.
        app->OnIdle = {static_cast<TNotifyMethod::TCode>(&testing::TIdleScript::Idle), &script};
        Reset();
        // Boxes without Yes and No get OK and use up no answer. A Yes/No box takes the front of
        // Answers, or Yes when the queue is empty, so a test queues answers mainly where it needs
        // a No.
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t buttons) {
            Messages.emplace_back(text);
            if (buttons != kButtonsYesNo) return kResultOK;
            const bool yes = Answers.empty() || Answers.front();
            if (!Answers.empty()) Answers.erase(Answers.begin());
            return yes ? kResultYes : kResultNo;
        };
    }
    void TearDown() override {
        // The hook captures this fixture, so it must be gone before the fixture is destroyed.
        MessageBoxHook = nullptr;
        Reset();
        // The application goes first, while the script that its OnIdle points to is still alive.
        app.reset();
        platform::headless::PumpUntilIdle();
    }
    // Brings the shared manager back to its built-in keys: an empty overrides value is accepted
    // and means no user records. Parameter, symbol and palette keys are kept apart from that value
    // and have to be cleared one by one.
    static void Reset() {
        THotKeyManager& m = HotKeyManager();
        m.SetOverridesValue({});
        for (auto& lines : m.ComplexCmdHotKeys) lines.clear();
        m.SymbolHotKeys.clear();
        FormatPaletteStyles().clear();
    }
    // Gives the selected row the key with the Assign button.
    static void Assign(THotKeysForm& form, int32_t key) {
        form.HotKey->SetHotKey(key);
        // The handler is called by hand so that the form takes note of the new key, as it would
        // after typing, before the click.
        form.HotKeyChange(nullptr);
        form.AssignBtnClick(nullptr);
    }
    // An index past the end gives false, so a missing message shows up as a failed expectation
    // instead of a read outside the vector.
    bool Contains(size_t message, std::string_view part) const {
        return message < Messages.size() && Messages[message].find(part) != std::string::npos;
    }

    std::unique_ptr<TApp> app;
    testing::TIdleScript script;
    std::vector<std::string> Messages;
    std::vector<bool> Answers;  // Yes/No answers in order (Yes when none left)
};

TEST_F(HotKeyDialogs, TheCategoryRowsFillTheCommandList) {
    THotKeysForm form(nullptr);
    // 28 command categories, the All Commands row and four rows for parameter values, 33 in all.
    ASSERT_EQ(form.CatLstBx->GetCount(), 28 + 1 + 4);
    EXPECT_EQ(form.CatLstBx->Items->Get(0), "File");
    EXPECT_EQ(form.CatLstBx->Items->Get(7), "Hyperlink History");
    EXPECT_EQ(form.CatLstBx->Items->Get(form.AllCommandsIndex), "All Commands");
    EXPECT_EQ(form.CatLstBx->Items->Get(form.AllCommandsIndex + 4), "Highlight Colors");
    // The first category is selected and filled, its first row selected.
    EXPECT_EQ(form.Rows.size(), CategoryCommands(0).size());
    EXPECT_EQ(form.CmdLstBx->GetItemIndex(), 0);
    EXPECT_EQ(form.CmdLstBx->Items->Get(0), GetCommandName(100));
    // Fonts: ids above 199999 are left out.
    ASSERT_TRUE(form.SelectCategory(2));
    // Two entries of this category lie above the limit, hence the difference of two.
    EXPECT_EQ(form.Rows.size(), CategoryCommands(2).size() - 2);
    // All Commands: sorted by name, each once.
    ASSERT_TRUE(form.SelectCategory(kAllCommandsCategory));
    std::vector<std::string> names;
    for (const auto& row : form.Rows) names.push_back(GetCommandName(row.Command));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    std::vector<int32_t> ids;
    for (const auto& row : form.Rows) ids.push_back(row.Command);
    // Sorting a copy of the ids puts equal ones side by side, so adjacent_find reaches the end
    // just when no command is listed twice.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    // Sizes and colours.
    ASSERT_TRUE(form.SelectCategory(101));
    EXPECT_EQ(form.CmdLstBx->Items->Get(0), "8 pt");
    ASSERT_TRUE(form.SelectCategory(103));
    EXPECT_EQ(form.CmdLstBx->Items->Get(0), "(None)");
    // The (None) row is counted within the palette's size, not added to it.
    EXPECT_EQ(form.Rows.size(), DefaultColourPalette().size());
}

TEST_F(HotKeyDialogs, TheSystemWideCommandRefusesTwoStrokesAndReservedKeysAreRefused) {
    THotKeysForm form(nullptr);
    ASSERT_TRUE(form.SelectCategory(6));
    ASSERT_TRUE(form.SelectCommand(kNextMisspelling));
    // Ctrl+K, X has two strokes. A system-wide hot key in Windows is a single key with modifiers,
    // so this command cannot take it.
    Assign(form, MakeHotKey(kCtrl, 'K', 'X'));
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Contains(0, "The \"Show next misspelling\" command cannot be associated"));
    const THotKeyManager& m = HotKeyManager();
    // The refusal names the first three entries of DefaultKeys, one to a line after a blank line.
    // The loop below confirms that these are first strokes of two-stroke keys.
    EXPECT_TRUE(Contains(0, "\r\r" + m.KeyToText(m.DefaultKeys[0]) + "\r" + m.KeyToText(m.DefaultKeys[1]) + "\r" +
                                    m.KeyToText(m.DefaultKeys[2])))
            << Messages[0];
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(m.IsPrefixKey(m.DefaultKeys[i]));
    // The refused key must leave the command's keys as they were.
    EXPECT_EQ(HotKeyManager().GetKeys(kNextMisspelling), HotKeyManager().GetDefaultKeys(kNextMisspelling));
    Assign(form, kCtrlShiftF11);
    // Still one message: a single free stroke is taken without a question, added last in the
    // manager and shown last in the form's own list.
    EXPECT_EQ(Messages.size(), 1u);
    EXPECT_EQ(HotKeyManager().GetKeys(kNextMisspelling).back(), kCtrlShiftF11);
    EXPECT_EQ(form.AssignedKeys.back(), kCtrlShiftF11);

    struct TCase {
        int32_t Key;
        bool Reserved;
    };
    // Alt+F4 and Ctrl+Page Up are refused while Alt+Page Up is allowed, so it is the combination
    // that counts and not the key alone.
    const TCase cases[] = {{MakeHotKey(kAlt, (VK_F1 + 3)), true},
                           {MakeHotKey(kCtrl, VK_PRIOR), true},
                           {MakeHotKey(kAlt, VK_PRIOR), false}};
    ASSERT_TRUE(form.SelectCategory(2));
    ASSERT_TRUE(form.SelectCommand(kBold));
    for (const TCase& c : cases) {
        Messages.clear();
        Assign(form, c.Key);
        // Looks for the refusal text rather than for a message of some kind, because an allowed
        // key may still bring up the ownership question, which the hook answers with Yes.
        const bool refused = !Messages.empty() &&
                             Messages[0].find("is reserved. Please choose another hot key.") != std::string::npos;
        EXPECT_EQ(refused, c.Reserved) << HotKeyManager().KeyToText(c.Key);
        const auto keys = HotKeyManager().GetKeys(kBold);
        EXPECT_EQ(std::find(keys.begin(), keys.end(), c.Key) != keys.end(), !c.Reserved);
    }
}

TEST_F(HotKeyDialogs, AnOwnerIsNamedInTheQuestionAndLosesTheKeyOnYes) {
    THotKeyManager& m = HotKeyManager();
    const int32_t boldKey = m.GetKeys(kBold).front();
    // Font sizes are stored in half points: the value 24 is shown as 12 pt in the question.
    m.AddParamHotKey(kParamFontSize, u"24", MakeHotKey(kCtrl | kAlt, '1'));
    m.AddParamHotKey(kParamFont, u"Arial", MakeHotKey(kCtrl | kAlt, '2'));
    // A symbol line is font name, character code and key, separated by tabs, with both numbers in
    // decimal.
    m.SymbolHotKeys.push_back(u"Symbol\t169\t" + Utf8ToUtf16(std::to_string(MakeHotKey(kCtrl | kAlt, '3'))));
    // The entry with the empty name and key 0 stands first, so Quote is at index 1, where it is
    // looked up after the loop.
    FormatPaletteStyles() = {{u"", 0}, {u"Quote", MakeHotKey(kCtrl | kAlt, '4')}};
    struct TCase {
        int32_t Key;
        const char* Owner;
    };
    // One case for each place a key can be held: a command, a font size, a font, a symbol and a
    // palette style.
    const TCase cases[] = {{boldKey, "\"Bold\""},
                           {MakeHotKey(kCtrl | kAlt, '1'), "\"Font size (12 pt)\""},
                           {MakeHotKey(kCtrl | kAlt, '2'), "\"Font (Arial)\""},
                           {MakeHotKey(kCtrl | kAlt, '3'), "\"'Symbol' symbol #169\""},
                           {MakeHotKey(kCtrl | kAlt, '4'), "\"Format Palette item (Quote)\""}};
    THotKeysForm form(nullptr);
    ASSERT_TRUE(form.SelectCategory(2));
    ASSERT_TRUE(form.SelectCommand(kItalic));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Owner);
        // No keeps everything as it was.
        Messages.clear();
        Answers = {false};
        Assign(form, c.Key);
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_TRUE(Contains(0, std::string("is already assigned to the ") + c.Owner));
        EXPECT_TRUE(Contains(0, "to the \"Italic\" command?"));
        // After No the key must still have an owner; the answer may not free it as a side effect.
        EXPECT_EQ(FindHotKeyOwner(c.Key).Kind == THotKeyOwner::None, false);
        // Yes moves it.
        Answers = {true};
        Assign(form, c.Key);
        // The lookup now gives Italic, so the former owner no longer holds the key. Italic gathers
        // the five keys one after another.
        const THotKeyOwner owner = FindHotKeyOwner(c.Key);
        EXPECT_EQ(owner.Kind, THotKeyOwner::Command);
        EXPECT_EQ(owner.Id, kItalic);
    }
    // A symbol or font line disappears when its key is taken, while a palette style stays in place
    // with key 0.
    EXPECT_TRUE(m.SymbolHotKeys.empty());
    EXPECT_EQ(FormatPaletteStyles()[1].HotKey, 0);
    EXPECT_TRUE(m.ComplexCmdHotKeys[kParamFont].empty());
    // A parameterised value holds one key: a second replaces the first.
    ASSERT_TRUE(form.SelectCategory(101));
    // Parameter rows are picked by position, and the click handler is then called so that the form
    // takes up the new row. Row 0 is 8 pt, so row 1 is 9 pt, stored as 18.
    form.CmdLstBx->SetItemIndex(1);
    form.CmdLstBxClick(nullptr);
    Assign(form, MakeHotKey(kCtrl | kAlt | kShift, 'V'));
    Assign(form, MakeHotKey(kCtrl | kAlt | kShift, 'W'));
    int32_t line = -1;
    EXPECT_EQ(m.FindParamHotKey(kParamFontSize, u"18", line), MakeHotKey(kCtrl | kAlt | kShift, 'W'));
    EXPECT_EQ(m.ComplexCmdHotKeys[kParamFontSize].size(), 1u);
}

TEST_F(HotKeyDialogs, RestoreTakesADefaultKeyBackAndRestoreAllKeepsSymbolAndPaletteKeys) {
    THotKeyManager& m = HotKeyManager();
    const int32_t boldKey = m.GetKeys(kBold).front();
    THotKeysForm form(nullptr);
    ASSERT_TRUE(form.SelectCategory(2));
    ASSERT_TRUE(form.SelectCommand(kItalic));
    // Bold owns this key, so the form asks first; with no answer queued the hook says Yes and the
    // key moves.
    Assign(form, boldKey);
    EXPECT_EQ(m.FindCommand(boldKey), kItalic);
    ASSERT_TRUE(form.SelectCommand(kBold));
    EXPECT_TRUE(form.RestoreBtn->Enabled);
    // Restoring Bold also takes its key away from Italic, which is thereby back at its own
    // defaults. With nothing left to restore, the button turns off.
    form.RestoreBtnClick(nullptr);
    EXPECT_EQ(m.FindCommand(boldKey), kBold);
    EXPECT_EQ(m.GetKeys(kItalic), m.GetDefaultKeys(kItalic));
    EXPECT_FALSE(form.RestoreBtn->Enabled);

    // Remove takes the selected assigned key.
    form.AssignedLstBx->SetItemIndex(0);
    form.RmvBtnClick(nullptr);
    // -1 means that no command has the key. The removal is a user change that hides the built-in
    // entry.
    EXPECT_EQ(m.FindCommand(boldKey), -1);

    // One symbol key, one palette key and one font key, to tell which kinds Restore All clears.
    m.SymbolHotKeys.push_back(u"Symbol\t169\t" + Utf8ToUtf16(std::to_string(kCtrlAltF12)));
    FormatPaletteStyles() = {{u"", 0}, {u"Quote", kCtrlShiftF11}};
    m.AddParamHotKey(kParamFont, u"Arial", MakeHotKey(kCtrl | kAlt, '2'));
    // One answer for each of the two Restore All clicks: No, then Yes.
    Answers = {false, true};
    form.RestoreAllBtnClick(nullptr);
    EXPECT_EQ(m.FindCommand(boldKey), -1);  // No changed nothing
    form.RestoreAllBtnClick(nullptr);
    // Message 0 is the ownership question from moving Bold's key to Italic, so the first Restore
    // All question is message 1.
    EXPECT_TRUE(Contains(1, "Do you want to restore the original hot keys of Vellumix?"));
    EXPECT_EQ(m.FindCommand(boldKey), kBold);
    // With no user records the value is just its closing 32-bit zero.
    EXPECT_EQ(m.OverridesValue(), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_TRUE(m.ComplexCmdHotKeys[kParamFont].empty());
    EXPECT_EQ(m.SymbolHotKeys.size(), 1u);
    EXPECT_EQ(FormatPaletteStyles()[1].HotKey, kCtrlShiftF11);
}

TEST_F(HotKeyDialogs, TheAssignButtonFollowsTheKeyAndOkWithAnUnassignedKeyAsks) {
    THotKeysForm form(nullptr);
    ASSERT_TRUE(form.SelectCategory(2));
    ASSERT_TRUE(form.SelectCommand(kBold));
    EXPECT_FALSE(form.AssignBtn->Enabled);
    form.HotKey->SetHotKey(HotKeyManager().GetKeys(kBold).front());
    form.HotKeyChange(nullptr);
    EXPECT_FALSE(form.AssignBtn->Enabled);  // the command has that key already
    form.HotKey->SetHotKey(kCtrlShiftF11);
    form.HotKeyChange(nullptr);
    EXPECT_TRUE(form.AssignBtn->Enabled);
    Answers = {false};
    // Button 0 is OK. The form is not running modally here, so ModalResult alone tells whether the
    // click would have closed it: mrNone keeps it open.
    form.Buttons->Buttons[0]->Click();
    EXPECT_EQ(form.ModalResult, mrNone);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_TRUE(Contains(0, "without assigning the \"Ctrl+Shift+F11\" hot key to the \"Bold\" command?"));
    // Yes accepts losing the typed key, and the same click now closes the form.
    Answers = {true};
    form.Buttons->Buttons[0]->Click();
    EXPECT_EQ(form.ModalResult, mrOk);
}

TEST_F(HotKeyDialogs, CancelRestoresCommandKeysButNotTakenSymbolKeysAndTheSystemKeyIsOffMeanwhile) {
    THotKeyManager& m = HotKeyManager();
    // The system-wide command with a key of its own, registered.
    m.SetKeys(kNextMisspelling, {MakeHotKey(kCtrl | kAlt | kShift, 'M')});
    m.RegisterGlobalHotKeys({kNextMisspelling});
    ASSERT_EQ(m.RegisteredIds, std::vector<int32_t>{kNextMisspelling});
    m.SymbolHotKeys.push_back(u"Symbol\t169\t" + Utf8ToUtf16(std::to_string(kCtrlAltF12)));
    const std::vector<uint8_t> before = m.OverridesValue();
    bool systemKeyOff = false;
    // Cancel runs first because it should leave the command keys as they were for the second pass.
    // OK keeps its changes.
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        script.Reset({[&](TForm* f) {
            auto* form = dynamic_cast<THotKeysForm*>(f);
            ASSERT_TRUE(form);
            // Read inside the step, since the registration is off just while the dialog is open
            // and is back by the time ShowHotKeysDialog returns.
            systemKeyOff = m.RegisteredIds.empty();
            form->SelectCategory(2);
            form->SelectCommand(kBold);
            // On the Cancel pass the key belongs to the symbol line, so the assignment takes it
            // away there after the hook's Yes.
            Assign(*form, ok ? kCtrlShiftF11 : kCtrlAltF12);
            // Added straight to the manager while the dialog is open, to show that Cancel rolls
            // back parameter keys as well as command keys.
            m.AddParamHotKey(kParamFont, u"Arial", MakeHotKey(kCtrl | kAlt, '2'));
            form->Buttons->Buttons[ok ? 0 : 2]->Click();
        }});
        EXPECT_EQ(ShowHotKeysDialog(), ok);
        EXPECT_TRUE(systemKeyOff);
        // The system-wide key must be registered again after either way of closing.
        EXPECT_EQ(m.RegisteredIds, std::vector<int32_t>{kNextMisspelling});
        const auto keys = m.GetKeys(kBold);
        if (ok) {
            EXPECT_EQ(keys.back(), kCtrlShiftF11);
            EXPECT_EQ(m.ComplexCmdHotKeys[kParamFont].size(), 1u);
        } else {
            EXPECT_EQ(m.OverridesValue(), before);
            EXPECT_TRUE(m.ComplexCmdHotKeys[kParamFont].empty());
        }
    }
    // The symbol key taken away on Cancel stays taken away.
    EXPECT_TRUE(m.SymbolHotKeys.empty());
    // Reset does not touch registrations, so the key registered here has to be released before the
    // next test.
    m.UnregisterGlobalHotKeys();
}

TEST_F(HotKeyDialogs, TheAssignedListMarksChangedKeysBoldHasNoDuplicatesAndCopiesAsText) {
    THotKeyManager& m = HotKeyManager();
    // AddKey keeps the built-in keys and puts this one beside them, so the command gives one
    // changed row and one unchanged row.
    m.AddKey(kBold, kCtrlShiftF11);
    m.AddParamHotKey(kParamFontColour, u"255", kCtrlAltF12);
    std::vector<TAssignedHotKeyRow> rows = AssignedHotKeyRows();
    auto find = [&](const std::string& key) {
        return std::find_if(rows.begin(), rows.end(), [&](const TAssignedHotKeyRow& r) { return r.Key == key; });
    };
    const auto added = find("Ctrl+Shift+F11");
    ASSERT_NE(added, rows.end());
    EXPECT_EQ(added->Name, "Bold");
    // The command's name is Bold, but the Bold field is the mark for a changed key. It is set here
    // and clear on the built-in key below.
    EXPECT_TRUE(added->Bold);
    const auto bold = find(m.KeyToText(m.GetDefaultKeys(kBold).front()));
    ASSERT_NE(bold, rows.end());
    EXPECT_FALSE(bold->Bold);
    const auto colour = find("Ctrl+Alt+F12");
    ASSERT_NE(colour, rows.end());
    // The stored value 255 is a colour number, and the row shows the name that the colour manager
    // gives it.
    EXPECT_EQ(colour->Name, "Font color (" + Utf16ToUtf8(ColorManager().ColorName(255)) + ")");
    EXPECT_TRUE(colour->Bold);
    // Commands listed in several categories (3510 in Font and Paragraph) give one row per key.
    for (size_t i = 1; i < rows.size(); ++i) EXPECT_FALSE(rows[i] == rows[i - 1]);
    // The tab sorts below printable characters, so a shorter key text comes before a longer one
    // that starts with it: F1 before F11, whatever the names are.
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.Key + '\t' + a.Name < b.Key + '\t' + b.Name;
    }));
    // A tab separates key and name, and CR LF stands between rows but not after the last.
    EXPECT_EQ(AssignedHotKeysText({{"Ctrl+B", "Bold", false}, {"F1", "Help", false}}), u"Ctrl+B\tBold\r\nF1\tHelp");

    TAssignedHotKeysForm form(rows);
    EXPECT_EQ(form.LstBx->GetCount(), int32_t(rows.size()));
}

TEST_F(HotKeyDialogs, TheHotKeyAndChooseHotKeyDialogsReturnTheirKeys) {
    // Choose Hot Key: the first free key, OK.
    std::vector<int32_t> free;
    HotKeyManager().ListFreeKeys(free, false);
    ASSERT_FALSE(free.empty());
    // The step presses OK without choosing a row, so the result shows which key the dialog selects
    // at first.
    script.Reset({[](TForm* f) { dynamic_cast<TStdDlgForm*>(f)->Buttons->Buttons[0]->Click(); }});
    int32_t key = 0;
    EXPECT_TRUE(ChooseHotKeyDialog(key, false));
    EXPECT_EQ(key, free.front());

    // Hot Key: a reserved key keeps the dialog open; a symbol's key moves on Yes.
    HotKeyManager().SymbolHotKeys.push_back(u"Symbol\t169\t" + Utf8ToUtf16(std::to_string(kCtrlAltF12)));
    // Two steps for one dialog. OK on Alt+F4 is refused and the dialog stays open, so the second
    // step finds the same box and enters the symbol's key. The ownership question then gets the
    // hook's Yes.
    script.Reset({[](TForm* f) {
                      auto* box = dynamic_cast<THotKey*>(f->FindOwned("HotKey"));
                      box->SetHotKey(MakeHotKey(kAlt, (VK_F1 + 3)));
                      dynamic_cast<TStdDlgForm*>(f)->Buttons->Buttons[0]->Click();
                  },
                  [](TForm* f) {
                      dynamic_cast<THotKey*>(f->FindOwned("HotKey"))->SetHotKey(kCtrlAltF12);
                      dynamic_cast<TStdDlgForm*>(f)->Buttons->Buttons[0]->Click();
                  }});
    key = kCtrlShiftF11;
    EXPECT_TRUE(RunHotKeyDialog(key, "Format Palette item (Quote)", true));
    EXPECT_EQ(key, kCtrlAltF12);
    // The refusal comes first and the ownership question second; the Choose Hot Key run above must
    // have shown no box.
    ASSERT_EQ(Messages.size(), 2u);
    EXPECT_TRUE(Contains(0, "is reserved"));
    EXPECT_TRUE(Contains(1, "assigned to the \"'Symbol' symbol #169\" command"));
    EXPECT_TRUE(HotKeyManager().SymbolHotKeys.empty());
    // Clear gives 0.
    script.Reset({[](TForm* f) {
        dynamic_cast<TButton*>(f->FindOwned("ClearBtn"))->Click();
        dynamic_cast<TStdDlgForm*>(f)->Buttons->Buttons[0]->Click();
    }});
    EXPECT_TRUE(RunHotKeyDialog(key, "x", true));
    EXPECT_EQ(key, 0);
}

}  // namespace
}  // namespace vlx::test
