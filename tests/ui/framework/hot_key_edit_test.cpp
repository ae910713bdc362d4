// The hot-key field: shift names while held, keys that are and are not
// recorded, two-stroke shortcuts, and Enter and Esc kept from the buttons.

#include <gtest/gtest.h>

#include "foundation/hot_key_text.h"
#include "platform/user/input.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/forms.h"
#include "ui/framework/hot_key_edit.h"
#include "ui/framework/std_controls.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Injects a single press or release and handles no messages, so the caller must run
// ProcessMessages before it checks the field.
void KeyState(int vk, bool down) {
    platform::user::TKeyInput input;
    input.Vk = vk;
    input.Down = down;
    platform::user::InjectKey(input);
}

// Ctrl+K begins two-stroke shortcuts.
struct TChordKeys final : THotKeyTarget {
    // The tests need only the answer about the prefix, so the other members of the interface do
    // nothing.
    void RegisterEscHotKey() override {}
    void UnregisterEscHotKey() override {}
    void KeyDown(TMessage&) override {}
    void SysKeyDown(TMessage&) override {}
    void SysChar(TMessage&) override {}
    // A hot key holds its modifiers in the low bits and the key code from bit 8. The comparison is
    // exact, so Ctrl+Shift+K is no prefix.
    bool IsChordPrefix(int32_t key) const override { return key == (kHotKeyCtrl | ('K' << 8)); }
};

class HotKeyFields : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterFrameworkClasses();
        // Installed before the field is created and used. The pointer refers to a member of the
        // fixture, so TearDown has to clear it.
        SetFrameworkHotKeys(&chords);
        form = new TForm(nullptr);
        form->SetBounds(100, 100, 300, 200);
        field = CreateChildControl<THotKey>(form);
        field->SetBounds(10, 10, 150, 24);
        ok = CreateChildControl<TButton>(form);
        ok->SetBounds(10, 100, 80, 25);
        // A default button and a cancel button are present so that Enter and Esc would have
        // something to click if the field let them through.
        ok->SetDefault(true);
        ok->ModalResult = mrOk;
        cancel = CreateChildControl<TButton>(form);
        cancel->SetBounds(100, 100, 80, 25);
        cancel->Cancel = true;
        cancel->ModalResult = mrCancel;
        form->Show();
        app->ProcessMessages();
        // The focus is set only after the form's own showing has been processed.
        field->SetFocus();
        app->ProcessMessages();
    }
    void TearDown() override {
        // The form goes before the application, and the hot-key target is removed once no field is
        // left to ask it.
        delete form;
        delete app;
        SetFrameworkHotKeys(nullptr);
        hl::PumpUntilIdle();
    }
    // Processes messages after every single press or release, so a test can see the text while a
    // modifier is still held.
    void Key(int vk, bool down) {
        KeyState(vk, down);
        app->ProcessMessages();
    }
    // Injects the whole stroke, the modifiers enclosing the key, and processes it in one go.
    void Press(int vk, std::initializer_list<int> modifiers = {}) {
        for (int m : modifiers) KeyState(m, true);
        KeyState(vk, true);
        KeyState(vk, false);
        for (int m : modifiers) KeyState(m, false);
        app->ProcessMessages();
    }
    std::string Text() { return field->GetCaption(); }

    TChordKeys chords;
    TApp* app = new TApp();
    TForm* form = nullptr;
    THotKey* field = nullptr;
    TButton* ok = nullptr;
    TButton* cancel = nullptr;
};

TEST_F(HotKeyFields, HeldShiftKeysShowTheirNamesInOrder) {
    EXPECT_EQ(Text(), "(None)");
    Key(VK_CONTROL, true);
    EXPECT_EQ(Text(), "Ctrl+");
    Key(VK_SHIFT, true);
    EXPECT_EQ(Text(), "Ctrl+Shift+");
    Key(VK_SHIFT, false);
    EXPECT_EQ(Text(), "Ctrl+");
    Key(VK_CONTROL, false);
    EXPECT_EQ(Text(), "(None)");
    // Modifiers alone change the shown text but record nothing.
    EXPECT_EQ(field->HotKey, 0);
}

TEST_F(HotKeyFields, ShortcutsAreRecordedButTypingKeysAndLockKeysAreNot) {
    struct TCase {
        const char* Name;
        int Key;
        std::initializer_list<int> Modifiers;
        int32_t HotKey;
    };
    const TCase cases[] = {
            {"Shift+A", 'A', {VK_SHIFT}, 0},
            {"A", 'A', {}, 0},
            {"Ctrl+A", 'A', {VK_CONTROL}, kHotKeyCtrl | ('A' << 8)},
            {"Alt+A", 'A', {VK_MENU}, kHotKeyAlt | ('A' << 8)},
            {"F5", VK_F1 + 4, {}, (VK_F1 + 4) << 8},
            {"Ctrl+Space", VK_SPACE, {VK_CONTROL}, kHotKeyCtrl | (VK_SPACE << 8)},
            {"Esc", VK_ESCAPE, {}, 0},
            {"Caps Lock", VK_CAPITAL, {}, 0},
            {"Num Lock", VK_NUMLOCK, {}, 0},
            {"Scroll Lock", VK_SCROLL, {}, 0},
    };
    for (const TCase& c : cases) {
        // Cleared so that a key which is not recorded reads 0 and not the result of the case
        // before it.
        field->SetHotKey(0);
        Press(c.Key, c.Modifiers);
        EXPECT_EQ(field->HotKey, c.HotKey) << c.Name;
        EXPECT_EQ(Text(), c.HotKey ? HotKeyToText(c.HotKey) : std::string("(None)")) << c.Name;
        // The low bit of the key state is the toggle. A lock key is pressed again so that it does
        // not stay on for later cases.
        if (GetKeyState(VK_CAPITAL) & 1) Press(VK_CAPITAL);  // toggles back
        if (GetKeyState(VK_NUMLOCK) & 1) Press(VK_NUMLOCK);
        if (GetKeyState(VK_SCROLL) & 1) Press(VK_SCROLL);
    }
    EXPECT_EQ(FindControl(GetFocus()), field);
    EXPECT_EQ(form->ModalResult, mrNone);  // Esc clicked no button
}

TEST_F(HotKeyFields, TwoStrokeShortcutsAndLeavingAfterThePrefix) {
    const int32_t prefix = kHotKeyCtrl | ('K' << 8);
    Press('K', {VK_CONTROL});
    EXPECT_TRUE(field->ChordPending);
    EXPECT_EQ(Text(), HotKeyToText(prefix) + ", ");
    // A plain B is accepted as the second stroke, although a letter without Ctrl or Alt is not
    // recorded as a first one.
    Press('B');
    EXPECT_FALSE(field->ChordPending);
    // The second key sits from bit 16, above the prefix: 'B' is 0x42 and adds 0x420000.
    EXPECT_EQ(field->HotKey, prefix | ('B' << 16));
    EXPECT_EQ(Text(), HotKeyToText(prefix | ('B' << 16)));
    // Only the prefix, then the field loses the focus: nothing is kept.
    Press('K', {VK_CONTROL});
    ok->SetFocus();
    app->ProcessMessages();
    // The earlier Ctrl+K, B is gone too: starting a new stroke does not bring the old shortcut
    // back when it is abandoned.
    EXPECT_EQ(field->HotKey, 0);
    EXPECT_EQ(Text(), "(None)");
    // Without two-stroke entry the prefix records nothing.
    field->AllowChord = false;
    field->SetFocus();
    app->ProcessMessages();
    // Ctrl+K still counts as a prefix, so it is ignored instead of being recorded as a one-stroke
    // shortcut such as Ctrl+A.
    Press('K', {VK_CONTROL});
    EXPECT_EQ(field->HotKey, 0);
}

TEST_F(HotKeyFields, EnterAndEscClickNoButtonWhileTheFieldHasTheFocus) {
    int clicks = 0;
    struct TClicks final : TObject {
        int* N;
        void Click(TObject*) { ++*N; }
    } counter;
    counter.N = &clicks;
    ok->OnClick = {static_cast<TNotifyMethod::TCode>(&TClicks::Click), &counter};
    // Both buttons share one handler and counter, so a click on either would show.
    cancel->OnClick = ok->OnClick;
    Press(VK_RETURN);
    Press(VK_ESCAPE);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(FindControl(GetFocus()), field);
    Press(VK_TAB);  // Tab is a key the field may record
    // The focus staying put shows that Tab did not move on to the buttons.
    EXPECT_EQ(FindControl(GetFocus()), field);
}

}  // namespace
}  // namespace vlx::testing
