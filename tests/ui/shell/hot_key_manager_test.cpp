// The hot-key manager: the built-in table, the user's keys, one- and
// two-stroke keys, AltGr, Alt+keypad codes, Alt+X and the unavailable
// message.

#include "ui/shell/hot_key_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/document.h"
#include "document/layout/doc_form.h"
#include "foundation/message_boxes.h"
#include "foundation/value_scope.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/command_names.h"
#include "ui/shell/commands.h"

namespace vlx {
namespace {

// Checks how the hot-key manager looks up keys, stores the user's changes and turns keystrokes
// into commands. The table tests work on plain managers; the keystroke tests use a fixture with an
// open document whose command handlers, message box and code entry just record what reaches them.
// A key is one number: modifiers in the low byte, the first stroke above them and an optional
// second stroke above that, so 0x594B04 is Ctrl+K, Y. User records are searched before the
// built-in table. A first stroke leaves a pending key in the manager, so the order of strokes
// within a test matters.
constexpr int32_t kCtrl = kHotKeyModCtrl;
constexpr int32_t kAlt = kHotKeyModAlt;
constexpr int32_t kShift = kHotKeyModShift;

// Packs each word as four bytes, lowest first: 0x4E04 becomes 04 4E 00 00. Taking int64_t and
// shifting it as unsigned lets -1 come out as four FF bytes.
std::vector<uint8_t> Value(std::initializer_list<int64_t> words) {
    std::vector<uint8_t> bytes;
    for (int64_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint64_t(w) >> (8 * i)));
    return bytes;
}

// A manager of its own with an open document: the commands that run are
// recorded instead of run.
struct THotKeyFixture : ::testing::Test {
    THotKeyManager manager;
    TDoc doc;
    // Declared after the document it refers to, so it is destroyed before it.
    TDocFormBase window{doc};
    std::vector<int32_t> ran;
    std::vector<std::string> messages;
    std::vector<std::string> codes;
    // Kept as members so that the replaced handlers, and the message hook below, last for the
    // whole test and not just for SetUp.
    std::vector<std::unique_ptr<TValueScope<TBlockHandler>>> handlers;
    std::unique_ptr<TValueScope<std::function<int32_t(std::string_view, uint8_t, uint16_t)>>> boxes;

    void SetUp() override {
        ASSERT_NE(ReadRtfText(doc, R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 one two\par three\par})"), 0);
        doc.Form = &window;
        ActivateDocument(&doc);
        // One handler serves a whole block of ids, so replacing a few is enough: 3280 and 4220
        // both arrive at the handler found through 3000, and the recorded number is the exact
        // command.
        for (int32_t id : {100, 3000, 6000, 9000, 12000, 90000, 100000})
            handlers.push_back(std::make_unique<TValueScope<TBlockHandler>>(
                    *TCommandManager::HandlerOf(id),
                    TBlockHandler([this](TCommandManager&, int32_t command) { ran.push_back(command); })));
        boxes = std::make_unique<TValueScope<std::function<int32_t(std::string_view, uint8_t, uint16_t)>>>(
                MessageBoxHook, [this](std::string_view text, uint8_t, uint16_t) {
                    messages.emplace_back(text);
                    return kResultOK;
                });
        manager.Environment.DocumentActive = [] { return true; };
        manager.Environment.EnterCharCode = [this](std::string_view code) { codes.emplace_back(code); };
    }
    void TearDown() override {
        // Key state outlives the fixture. If a test stopped with right Alt down, later strokes
        // would be taken for AltGr.
        platform::user::SetKeyDown(VK_RMENU, false);
        doc.Form = nullptr;
        // The active document is a global pointer to a member of this fixture and must be cleared
        // before that member is destroyed.
        ActivateDocument(nullptr);
    }
    // Gives 1 when the manager consumes the stroke and 0 when it is left for normal handling.
    int32_t Stroke(int32_t mods, int32_t vk) { return manager.HandleKey(uint8_t(mods), uint16_t(vk)); }
    LRESULT SysKey(UINT msg, int32_t vk) {
        // Bit 29 of lParam is the context code that Windows sets while Alt is down. The result
        // starts at 0, so a 1 must come from the manager.
        TMessage m{msg, WPARAM(vk), LPARAM(1) << 29, 0};
        if (msg == WM_SYSKEYDOWN) manager.WMSysKeyDown(m);
        if (msg == WM_SYSKEYUP) manager.WMSysKeyUp(m);
        return m.Result;
    }
};

TEST(HotKeyTable, TheResourceHoldsTheDefaultKeysByCommand) {
    const THotKeyManager manager;
    // Two arrays of equal length, a key and its command at the same index, ordered by command so
    // that the keys of one command stand together.
    ASSERT_EQ(manager.DefaultKeys.size(), 169u);
    ASSERT_EQ(manager.DefaultCommands.size(), 169u);
    EXPECT_TRUE(std::is_sorted(manager.DefaultCommands.begin(), manager.DefaultCommands.end()));
    struct TCase {
        int32_t Key;
        int32_t Command;
    };
    const TCase cases[] = {{0x4E04, 100},
                           {0x7601, 880},
                           {0x594B04, 3280},
                           {MakeHotKey(kAlt, VK_CLEAR), 4220},
                           {MakeHotKey(kCtrl, (VK_NUMPAD0 + 5)), 3740},
                           {MakeHotKey(0, VK_F1), 100000},
                           {MakeHotKey(kCtrl, VK_PRIOR), 4225},
                           {MakeHotKey(kAlt, 0x3D), 4120},
                           {MakeHotKey(kCtrl, 'K'), 0},
                           {MakeHotKey(kCtrl | kShift, 'K', 'U'), 3925},
                           {MakeHotKey(kCtrl, 'Q', 0), 9260},
                           {MakeHotKey(kCtrl | kAlt | kShift, 'Q'), -1}};
    // Three kinds of answer: a command id, 0 for a first stroke that needs a second one, such as
    // Ctrl+K, and -1 for a key nobody has. A second stroke of 0 is the same as a single-stroke
    // key, as the Ctrl+Q case shows.
    for (const TCase& c : cases) EXPECT_EQ(manager.FindCommand(c.Key), c.Command) << std::hex << c.Key;
    EXPECT_EQ(manager.GetKeys(3860), (std::vector<int32_t>{MakeHotKey(kCtrl, 'Y'), MakeHotKey(kCtrl | kShift, 'Z'),
                                                           MakeHotKey(kAlt | kShift, VK_BACK)}));
    EXPECT_TRUE(manager.IsPrefixKey(MakeHotKey(kAlt | kShift, 'K')));
    // Key 0 stands for no key and must not start a two-stroke sequence.
    EXPECT_FALSE(manager.IsPrefixKey(0));
    EXPECT_EQ(manager.KeyToText(0x594B04), "Ctrl+K, Y");
    EXPECT_EQ(manager.KeyToText(MakeHotKey(kCtrl | kShift, (VK_F1 + 4))), "Ctrl+Shift+F5");
    // The caption has room for one key: command 180 also answers to F2, but Ctrl+S is shown.
    EXPECT_EQ(manager.MenuCaption(180, "&Save"), "&Save\tCtrl+S");
}

TEST(HotKeyTable, UserRecordsComeFirstAndDamagedValuesAreDroppedWhole) {
    const int32_t ctrlN = 0x4E04;
    const int32_t ctrlO = 0x4F04;
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Value;
        bool Valid;
        int32_t CtrlN;  // FindCommand(Ctrl+N)
        int32_t CtrlO;
    };
    // A value is a run of records, each a command, a count and that many keys, closed by a zero
    // word. A record replaces all built-in keys of its command, so count 0 for 100 leaves Ctrl+N
    // without an owner. One bad record discards the whole value and the defaults apply. The huge
    // count matters because 0x40000000 words of four bytes is 2^32 bytes, which wraps to 0 in 32
    // bits.
    const TCase cases[] = {
            {"none", Value({0}), true, 100, 120},
            {"empty value", {}, true, 100, 120},
            {"count 0", Value({100, 0, 0}), true, -1, 120},
            {"Ctrl+N given to Open", Value({120, 2, ctrlN, ctrlO, 0}), true, 120, 120},
            {"two records", Value({100, 1, ctrlO, 120, 1, ctrlN, 0}), true, 120, 100},
            {"record past the end", Value({120, 3, ctrlN, ctrlO, 0}), false, 100, 120},
            {"header cut", Value({120, 0}), false, 100, 120},
            {"negative count", Value({120, -1, 0}), false, 100, 120},
            {"huge count", Value({120, 0x40000000, 0}), false, 100, 120},
            {"no terminator", Value({120, 1, ctrlN}), false, 100, 120},
            {"odd size", {1, 0, 0}, false, 100, 120},
            {"key with a fourth byte", Value({120, 1, 0x7F004E04, 0}), false, 100, 120},
            {"two records of one command", Value({120, 0, 120, 0, 0}), false, 100, 120},
    };
    for (const TCase& c : cases) {
        THotKeyManager manager;
        // Gives the manager an earlier change, so the check on 140 below shows that even a refused
        // value clears what was there.
        manager.SetKeys(140, {});  // replaced by the value, whatever it is
        EXPECT_EQ(manager.SetOverridesValue(c.Value), c.Valid) << c.Name;
        EXPECT_EQ(manager.FindCommand(ctrlN), c.CtrlN) << c.Name;
        EXPECT_EQ(manager.FindCommand(ctrlO), c.CtrlO) << c.Name;
        EXPECT_EQ(manager.GetKeys(140), manager.GetDefaultKeys(140)) << c.Name;
        // A valid value is written back byte for byte. The empty one is left out because it comes
        // back as a single zero word.
        if (c.Valid && !c.Value.empty()) {
            EXPECT_EQ(manager.OverridesValue(), c.Value) << c.Name;
        }
    }
    THotKeyManager manager;
    manager.AddKey(3280, 0x4E04);
    manager.RemoveKey(180, MakeHotKey(0, (VK_F1 + 1)));
    // Changing a command starts its record from the built-in keys: 180 keeps Ctrl+S after losing
    // F2, and 3280 keeps Ctrl+K, Y before the new Ctrl+N. Records are written in command order,
    // although 3280 was changed first.
    EXPECT_EQ(manager.OverridesValue(), Value({180, 1, 0x5304, 3280, 2, 0x594B04, 0x4E04, 0}));
    // Ctrl+N is still in the built-in table for 100, but the user's record wins.
    EXPECT_EQ(manager.FindCommand(0x4E04), 3280);
    EXPECT_EQ(manager.FindCommand(MakeHotKey(0, (VK_F1 + 1))), -1);
    manager.ResetCommand(180);
    EXPECT_EQ(manager.FindCommand(MakeHotKey(0, (VK_F1 + 1))), 180);
}

TEST(HotKeyTable, ReservedAndFreeKeys) {
    for (int32_t key : {MakeHotKey(0, VK_ESCAPE), MakeHotKey(kCtrl, VK_HOME), 0x7302, 0x2002, 0x7304, 0x7504, 0x7901,
                        MakeHotKey(kShift, 'K', VK_F10)})
        EXPECT_TRUE(IsReservedHotKey(key)) << std::hex << key;
    // The same keys as above with other modifiers: Home is reserved with Ctrl but not with Alt,
    // and F4 with Ctrl but not with Ctrl+Shift.
    for (int32_t key : {MakeHotKey(kAlt, VK_HOME), MakeHotKey(kCtrl, 'N'), MakeHotKey(kCtrl | kShift, (VK_F1 + 3))})
        EXPECT_FALSE(IsReservedHotKey(key)) << std::hex << key;
    THotKeyManager manager;
    // A key given to a font must count as taken, just like a command's key.
    manager.AddParamHotKey(kParamFont, u"Arial", MakeHotKey(kCtrl | kAlt, 'A'));
    std::vector<int32_t> free;
    manager.ListFreeKeys(free, true);
    auto has = [&](int32_t key) { return std::find(free.begin(), free.end(), key) != free.end(); };
    EXPECT_FALSE(has(MakeHotKey(kCtrl, 'N')));
    EXPECT_FALSE(has(MakeHotKey(kCtrl | kAlt, 'A')));
    // Ctrl+K, Y belongs to a command, while Ctrl+K, Q is offered: a prefix in use does not block
    // its unused second strokes.
    EXPECT_FALSE(has(MakeHotKey(kCtrl, 'K', 'Y')));
    EXPECT_TRUE(has(MakeHotKey(kCtrl, 'K', 'Q')));
    EXPECT_TRUE(has(MakeHotKey(0, VK_F11)));
    EXPECT_FALSE(has(MakeHotKey(0, 'Q')));  // no plain letters
}

TEST_F(THotKeyFixture, TwoStrokeKeysKeepTheirPrefixAcrossModifierKeys) {
    const int32_t deleteWord = 3280;
    // The first stroke is consumed and remembered without running anything.
    EXPECT_EQ(Stroke(kCtrl, 'K'), 1);
    EXPECT_EQ(Stroke(0, 'Y'), 1);
    EXPECT_EQ(Stroke(kCtrl, 'K'), 1);
    // Pressing Ctrl or Shift sends keystrokes of its own. They return 0 and must not end the
    // prefix, or holding Ctrl for the second stroke would break the sequence.
    EXPECT_EQ(Stroke(kCtrl, VK_CONTROL), 0);
    EXPECT_EQ(Stroke(kCtrl | kShift, VK_SHIFT), 0);
    // After the prefix, Y counts with or without Ctrl. On its own Ctrl+Y belongs to command 3860,
    // so the pending stroke has to be looked at first.
    EXPECT_EQ(Stroke(kCtrl, 'Y'), 1);
    EXPECT_EQ(ran, (std::vector<int32_t>{deleteWord, deleteWord}));
    // An unknown second stroke is consumed and ends the prefix.
    EXPECT_EQ(Stroke(kCtrl, 'K'), 1);
    EXPECT_EQ(Stroke(0, 'Q'), 1);
    EXPECT_EQ(manager.PendingKey, 0);
    // The same letter is now left for typing, which shows that the failed sequence is over.
    EXPECT_EQ(Stroke(0, 'Q'), 0);
    EXPECT_EQ(ran.size(), 2u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(THotKeyFixture, AltGrNeverFiresAndClearIsKeypadFive) {
    // Windows reports AltGr as Ctrl plus right Alt. Firing hot keys then would swallow characters
    // typed with AltGr, so even Ctrl+N, which has a command, returns 0 while the key is down.
    platform::user::SetKeyDown(VK_RMENU, true);
    EXPECT_EQ(Stroke(kCtrl | kAlt, 'F'), 0);
    EXPECT_EQ(Stroke(kCtrl, 'N'), 0);
    platform::user::SetKeyDown(VK_RMENU, false);
    EXPECT_TRUE(ran.empty());
    // Keypad 5 sends VK_CLEAR when Num Lock is off. The built-in table has 3740 under Ctrl with
    // numpad 5, and it must be reached this way too.
    EXPECT_EQ(Stroke(kCtrl, VK_CLEAR), 1);
    EXPECT_EQ(Stroke(kAlt, VK_CLEAR), 1);
    EXPECT_EQ(ran, (std::vector<int32_t>{3740, 4220}));
}

TEST_F(THotKeyFixture, UnavailableCommandsAreReportedExceptTheSilentOnes) {
    doc.PushState(kStateReadOnly);
    // The stroke is consumed although the command does not run, so it cannot go on to other
    // handling.
    EXPECT_EQ(Stroke(kCtrl, 'Z'), 1);  // undo: silent
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Stroke(kCtrl, 'K'), 1);
    EXPECT_EQ(Stroke(0, 'Y'), 1);
    // Done before the ASSERT below, which would leave the test early with the read-only state
    // still pushed.
    doc.PopState();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "The \"" + GetCommandName(3280, kNameNoFallback) +
                                   "\" command is currently unavailable because the active document was opened as "
                                   "read-only.");
    EXPECT_TRUE(ran.empty());
}

TEST_F(THotKeyFixture, AltKeypadDigitsAndAltXGoToTheCodeEntry) {
    // Pressing Num Lock flips its state. If that turned it off, the block below flips it again, so
    // it ends up on whatever it was before. The low bit of GetKeyState is the toggle state.
    platform::user::SetKeyDown(VK_NUMLOCK, true);
    platform::user::SetKeyDown(VK_NUMLOCK, false);
    if ((GetKeyState(VK_NUMLOCK) & 1) == 0) {
        platform::user::SetKeyDown(VK_NUMLOCK, true);
        platform::user::SetKeyDown(VK_NUMLOCK, false);
    }
    // The digits 1, 6 and 5 are gathered while Alt is down; both the press and the release are
    // consumed.
    for (int32_t key : {(VK_NUMPAD0 + 1), (VK_NUMPAD0 + 6), (VK_NUMPAD0 + 5)}) {
        EXPECT_EQ(SysKey(WM_SYSKEYDOWN, key), 1);
        EXPECT_TRUE(manager.AltNumpad);
        EXPECT_EQ(SysKey(WM_SYSKEYUP, key), 1);
    }
    EXPECT_TRUE(codes.empty());
    // Releasing Alt hands over the gathered code, yet returns 0 so that the release still gets its
    // normal handling.
    EXPECT_EQ(SysKey(WM_SYSKEYUP, VK_MENU), 0);
    // Twenty digits: a bounded code, refused by the entry.
    for (int i = 0; i < 20; ++i) SysKey(WM_SYSKEYDOWN, VK_NUMPAD9);
    SysKey(WM_SYSKEYUP, VK_MENU);
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0], "165");
    EXPECT_LE(codes[1].size(), 10u);
    // Alt+X goes to the code entry as the text X as long as no command owns the key.
    EXPECT_EQ(SysKey(WM_SYSKEYDOWN, 'X'), 1);
    EXPECT_EQ(codes.back(), "X");
    // Once a command has Alt+X, the command runs instead and the count of codes stays at three.
    manager.SetKeys(100, {MakeHotKey(kAlt, 'X')});
    EXPECT_EQ(SysKey(WM_SYSKEYDOWN, 'X'), 1);
    EXPECT_EQ(codes.size(), 3u);
    EXPECT_EQ(ran, std::vector<int32_t>{100});
    // Num Lock was on for the test, so one more press turns it off for the tests that follow.
    platform::user::SetKeyDown(VK_NUMLOCK, true);
    platform::user::SetKeyDown(VK_NUMLOCK, false);
}

TEST_F(THotKeyFixture, F1OnAHintOpensItsTopicAndCtrlDigitsTryQuickMarks) {
    int32_t opened = 0;
    // While a hint offers a help topic, F1 opens that topic and its own command 100000 does not
    // run.
    manager.Environment.HintHelpTopic = [] { return 77; };
    manager.Environment.OpenHelpTopic = [&](int32_t topic) { opened = topic; };
    EXPECT_EQ(Stroke(0, VK_F1), 1);
    EXPECT_EQ(opened, 77);
    manager.Environment.HintHelpTopic = nullptr;
    EXPECT_EQ(Stroke(0, VK_F1), 1);
    std::vector<int32_t> marks;
    // The callback's result tells whether the mark exists. Ctrl+3 stops there, while Ctrl+1 gets
    // false and goes on to command 9180.
    manager.Environment.GoToQuickMark = [&](int32_t digit) {
        marks.push_back(digit);
        return digit == 3;
    };
    EXPECT_EQ(Stroke(kCtrl, '3'), 1);
    EXPECT_EQ(Stroke(kCtrl, '1'), 1);  // quick mark 1 is empty: single line spacing
    EXPECT_EQ(marks, (std::vector<int32_t>{3, 1}));
    // The F1 on the hint and Ctrl+3 are missing here because they were used up before the command
    // lookup.
    EXPECT_EQ(ran, (std::vector<int32_t>{100000, 9180}));
}

TEST_F(THotKeyFixture, SymbolAndParameterKeysAndGarbageLines) {
    // Only the first line is usable. The others lack a font name, carry the code 12, have text for
    // a number, have no tabs at all, or hold 70000, which is beyond 16 bits.
    manager.SymbolHotKeys = {u"Symbol\t65\t" + Utf8ToUtf16(std::to_string(MakeHotKey(kCtrl | kAlt, 'S'))),
                             u"\t65\t1",
                             u"Symbol\t12\t1",
                             u"Symbol\tx\t1",
                             u"garbage",
                             u"Symbol\t70000\t5"};
    EXPECT_EQ(Stroke(kCtrl | kAlt, 'S'), 1);
    // Handling the stroke has dropped the five unusable lines from the list.
    EXPECT_EQ(manager.SymbolHotKeys.size(), 1u);
    int32_t character = 0;
    std::u16string font;
    // Returns the index of the matching line and fills in its character and font.
    EXPECT_EQ(manager.FindSymbolByKey(MakeHotKey(kCtrl | kAlt, 'S'), character, font), 0);
    EXPECT_EQ(font, u"Symbol");
    EXPECT_EQ(character, 65);
    manager.AddParamHotKey(kParamFontSize, u"14", MakeHotKey(kCtrl | kAlt, 'W'));
    manager.ComplexCmdHotKeys[kParamFont].push_back(u"bad line");
    int32_t index = 0;
    EXPECT_EQ(manager.FindParamHotKey(kParamFontSize, u"14", index), MakeHotKey(kCtrl | kAlt, 'W'));
    EXPECT_EQ(index, 0);
    // A line without a key part does not match, even when the value asked for is the same text;
    // the result is 0, no key.
    EXPECT_EQ(manager.FindParamHotKey(kParamFont, u"bad line", index), 0);
    EXPECT_EQ(Stroke(kCtrl | kAlt, 'W'), 1);
}

TEST_F(THotKeyFixture, TheMainWindowsHotKeyMessages) {
    // The message carries the id of the registered hot key, and the command ends up in the same
    // recorded handlers as a keystroke.
    manager.HotKeyMessage(THotKeyManager::kShowNextMisspelling);
    EXPECT_EQ(ran, std::vector<int32_t>{845});
    // Esc while a window holds the capture ends the capture.
    HWND window =
            CreateWindowExW(0, u"STATIC", u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    SetCapture(window);
    manager.RegisterEscHotKey();
    HWND told = nullptr;
    // The callback receives the window that held the capture, so the manager has to read it before
    // releasing the capture.
    manager.EscCancelsCapture = [&](HWND capture) { told = capture; };
    manager.HotKeyMessage(THotKeyManager::kEscHotKeyId);
    EXPECT_EQ(told, window);
    EXPECT_EQ(GetCapture(), nullptr);
    // Esc is registered for one use: handling it ends the registration, so the next part registers
    // it again.
    EXPECT_FALSE(manager.EscRegistered());
    // During a long operation it asks the operation to stop.
    manager.RegisterEscHotKey();
    manager.LongOperationRunning = true;
    SetActiveWindow(window);
    manager.HotKeyMessage(THotKeyManager::kEscHotKeyId);
    // The manager just sets a flag here; the running operation has to look at it and stop by
    // itself.
    EXPECT_TRUE(manager.LongOperationStopped);
    EXPECT_FALSE(manager.EscRegistered());
    DestroyWindow(window);
}

TEST(HotKeyTexts, CommandNamesShowTheEffectiveKeys) {
    EXPECT_EQ(GetHotKeyText(180), "Ctrl+S");
    // This changes the process-wide manager, unlike the tests with a manager of their own, so the
    // command must be reset below or later tests would see Ctrl+Alt+S.
    HotKeyManager().SetKeys(180, {MakeHotKey(kCtrl | kAlt, 'S')});
    EXPECT_EQ(GetHotKeyText(180), "Ctrl+Alt+S");
    HotKeyManager().ResetCommand(180);
    EXPECT_EQ(CaptionWithHotKey("Save", 0x5304), "Save (Ctrl+S)");
    // Without a caption the key stands alone, with no brackets; with key 0 the caption is returned
    // unchanged.
    EXPECT_EQ(CaptionWithHotKey("", 0x5304), "Ctrl+S");
    EXPECT_EQ(CaptionWithHotKey("Save", 0), "Save");
}

}  // namespace
}  // namespace vlx
