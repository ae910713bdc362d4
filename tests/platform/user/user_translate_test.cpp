// Key presses become key messages and, through TranslateMessage, the
// characters of the active layout: order, modifiers, dead keys, Alt codes.

#include <gtest/gtest.h>

#include "tests/platform/user/keyboard_fixture.h"

namespace vlx::testing {
namespace {

using platform::headless::Press;

// Presses keys of a simulated keyboard by position name and reads the window's message log to
// check which key and character messages came out. A test chooses a layout with Use, presses
// chords, then compares the logged messages or Typed, which puts a letter before a character for
// the kind of message that carried it. Layout, log and lock-key state carry over from one press to
// the next, so the tables clear the log before each case, and tests that turn on Num Lock or Caps
// Lock turn it off again.
class UserTranslate : public KeyboardFixture {};

TEST_F(UserTranslate, KeyPressGivesKeyDownThenCharacterThenKeyUp) {
    ASSERT_TRUE(Press("AC01"));
    const auto seen = WindowLog().Of(Window, {WM_KEYDOWN, WM_CHAR, WM_KEYUP});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].Msg, UINT(WM_KEYDOWN));
    EXPECT_EQ(seen[0].WParam, WPARAM('A'));
    EXPECT_EQ(seen[1].Msg, UINT(WM_CHAR));
    EXPECT_EQ(seen[1].WParam, WPARAM('a'));
    EXPECT_EQ(seen[2].Msg, UINT(WM_KEYUP));
    // Key data: repeat count 1, scan code 0x1E; the release has the
    // previous-state and transition bits.
    EXPECT_EQ(seen[0].LParam, LPARAM(0x001E0001));
    // The character message carries the key data of the key-down message that produced it.
    EXPECT_EQ(seen[1].LParam, seen[0].LParam);
    // Bits 30 and 31 join the key-down value: 0x001E0001 becomes 0xC01E0001. Cutting to 32 bits
    // keeps sign extension of a 64-bit LPARAM out of the comparison.
    EXPECT_EQ(DWORD(seen[2].LParam), DWORD(0xC01E0001));
}

TEST_F(UserTranslate, ModifierCombinationsTypeWhatTheLayoutsType) {
    struct TCase {
        const char* Layout;
        const char* Chord;
        std::u16string Typed;
    };
    // In Typed, c marks an ordinary character and s one typed with Alt. Ctrl with a letter gives
    // the letter's place in the alphabet, so Ctrl+D is 0x04 and the German Ctrl+Z is 0x1A, with or
    // without Shift. The Russian layout still gives 0x01 for Ctrl on the A key. Ctrl+Alt equals
    // AltGr on the German layout, but types nothing on the US one.
    const TCase cases[] = {
            {"us", "Shift+AC01", u"cA"},
            {"us", "AD06", u"cy"},
            {"us", "Shift+AE02", u"c@"},
            {"us", "Ctrl+AC03", u"c\x04"},
            {"us", "Ctrl+Shift+AC03", u"c\x04"},
            {"us", "Ctrl+AD11", u"c\x1B"},
            {"us", "Alt+AC04", u"sf"},
            {"us", "Alt+Shift+AC04", u"sF"},
            {"us", "Ctrl+Alt+AD01", u""},
            {"us", "Ctrl+AE01", u""},
            {"us", "AC10", u"c;"},
            {"de", "AD06", u"cz"},
            {"de", "AB01", u"cy"},
            {"de", "Shift+AE02", u"c\""},
            {"de", "Shift+AE07", u"c/"},
            {"de", "AC10", u"c\u00F6"},
            {"de", "Shift+AD11", u"c\u00DC"},
            {"de", "AE11", u"c\u00DF"},
            {"de", "AltGr+AD01", u"c@"},
            {"de", "Ctrl+Alt+AD01", u"c@"},
            {"de", "AltGr+AD03", u"c\u20AC"},
            {"de", "AltGr+AE08", u"c["},
            {"de", "AltGr+AE11", u"c\\"},
            {"de", "AltGr+AD12", u"c~"},
            {"de", "AltGr+LSGT", u"c|"},
            {"de", "Ctrl+AD06", u"c\x1A"},
            {"de", "Alt+AD06", u"sz"},
            {"ru", "AC01", u"c\u0444"},
            {"ru", "Ctrl+AC01", u"c\x01"},
            {"fr", "AE02", u"c\u00E9"},
            {"fr", "Shift+AE02", u"c2"},
    };
    for (const TCase& c : cases) {
        Use(c.Layout);
        WindowLog().Clear();
        ASSERT_TRUE(Press(c.Chord)) << c.Chord;
        EXPECT_EQ(Typed(), c.Typed) << c.Layout << " " << c.Chord;
    }
}

TEST_F(UserTranslate, AltKeysAreSystemKeysAndAltGrIsCtrlWithAlt) {
    ASSERT_TRUE(Press("Alt+AC04"));
    // Alt itself is the first system key-down and F the second; no plain WM_KEYDOWN may appear
    // among them.
    EXPECT_EQ(WindowLog().Numbers(Window, {WM_KEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR}),
              (std::vector<UINT>{WM_SYSKEYDOWN, WM_SYSKEYDOWN, WM_SYSCHAR}));
    const auto alt = WindowLog().Of(Window, {WM_SYSKEYDOWN});
    EXPECT_EQ(alt[1].WParam, WPARAM('F'));
    // Bit 29 of the key data is the context code, set while Alt is held.
    EXPECT_NE(alt[1].LParam & (LPARAM(1) << 29), 0);

    Use("de");
    WindowLog().Clear();
    ASSERT_TRUE(Press("AltGr+AD01"));
    const auto downs = WindowLog().Of(Window, {WM_KEYDOWN, WM_SYSKEYDOWN});
    // AltGr alone accounts for two key-downs, an added Ctrl and then the right Alt; the letter is
    // the third.
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_EQ(downs[0].WParam, WPARAM(VK_CONTROL));
    EXPECT_EQ(downs[1].WParam, WPARAM(VK_MENU));
    EXPECT_NE(downs[1].LParam & (LPARAM(1) << 24), 0);  // the right Alt key is an extended key
    // With Ctrl down as well as Alt, the letter is an ordinary key message, not a system one.
    EXPECT_EQ(downs[2].Msg, UINT(WM_KEYDOWN));
    EXPECT_EQ(downs[2].WParam, WPARAM('Q'));
    EXPECT_EQ(GetKeyState(VK_CONTROL) & 0x8000, 0);  // the added Ctrl went up with AltGr
}

TEST_F(UserTranslate, DeadKeysComposeWithTheNextLetter) {
    struct TCase {
        const char* Layout;
        std::vector<const char*> Chords;
        std::u16string Typed;
    };
    const TCase cases[] = {
            {"de", {"TLDE", "AD03"}, u"d^c\u00EA"},
            {"de", {"AE12", "AC01"}, u"d\u00B4c\u00E1"},
            {"de", {"Shift+AE12", "Shift+AD03"}, u"d`c\u00C8"},
            {"de", {"AE12", "SPCE"}, u"d\u00B4c\u00B4"},
            {"de", {"AE12", "AD01"}, u"d\u00B4c\u00B4cq"},
            {"de", {"TLDE", "TLDE"}, u"d^c^c^"},
            {"de", {"TLDE", "Shift+AC01", "AC01"}, u"d^c\u00C2ca"},
            {"fr", {"AD11", "AD03"}, u"d^c\u00EA"},
            {"fr", {"Shift+AD11", "AD08"}, u"d\u00A8c\u00EF"},
    };
    for (const TCase& c : cases) {
        Use(c.Layout);
        WindowLog().Clear();
        // The log is not cleared between the chords of a case, so Typed shows the dead key and its
        // result together.
        for (const char* chord : c.Chords) ASSERT_TRUE(Press(chord)) << chord;
        EXPECT_EQ(Typed(), c.Typed) << c.Layout << " " << c.Chords.front() << " " << c.Chords.back();
    }
}

TEST_F(UserTranslate, AltWithNumericPadDigitsGivesOneCharacter) {
    using platform::headless::KeyCode;
    const uint32_t alt = platform::user::KeycodeOfName("LALT");
    // Holds Alt down across separate digit presses and lets it go at the end. Typed is read after
    // that release, which completes the code.
    auto altCode = [&](std::vector<const char*> keys) {
        WindowLog().Clear();
        KeyCode(alt, true);
        for (const char* k : keys) ASSERT_TRUE(Press(k));
        KeyCode(alt, false);
    };
    ASSERT_TRUE(Press("NMLK"));
    altCode({"KP0", "KP2", "KP3", "KP3"});
    EXPECT_EQ(Typed(), u"c\u00E9");  // ANSI code page 1252
    altCode({"KP1", "KP3", "KP0"});
    EXPECT_EQ(Typed(), u"c\u00E9");  // OEM code page 437
    altCode({"KP6", "KP5"});
    EXPECT_EQ(Typed(), u"cA");
    ASSERT_TRUE(Press("NMLK"));
    altCode({"KP0", "KP2", "KP3", "KP3"});  // without Num Lock the same keys still spell the code
    EXPECT_EQ(Typed(), u"c\u00E9");
    altCode({"HOME"});  // the navigation block is no numeric pad: no code, no character
    EXPECT_EQ(Typed(), u"");
}

TEST_F(UserTranslate, NumericPadFollowsNumLock) {
    ASSERT_TRUE(Press("KP7"));
    EXPECT_EQ(WindowLog().Of(Window, {WM_KEYDOWN}).at(0).WParam, WPARAM(VK_HOME));
    EXPECT_EQ(Typed(), u"");
    ASSERT_TRUE(Press("NMLK"));
    WindowLog().Clear();
    ASSERT_TRUE(Press("KP7"));
    ASSERT_TRUE(Press("KPDL"));
    // The numeric pad digits have consecutive key codes, so this is the code of pad key 7.
    EXPECT_EQ(WindowLog().Of(Window, {WM_KEYDOWN}).at(0).WParam, WPARAM(VK_NUMPAD0 + 7));
    EXPECT_EQ(Typed(), u"c7c.");
    Use("de");
    WindowLog().Clear();
    ASSERT_TRUE(Press("KPDL"));
    // The decimal key follows the layout: a point on the US one, a comma on the German one.
    EXPECT_EQ(Typed(), u"c,");
    ASSERT_TRUE(Press("NMLK"));
}

TEST_F(UserTranslate, CapsLockCapitalisesLetters) {
    ASSERT_TRUE(Press("CAPS"));
    ASSERT_TRUE(Press("AC01"));
    ASSERT_TRUE(Press("Shift+AC01"));
    ASSERT_TRUE(Press("AE01"));
    Use("de");
    ASSERT_TRUE(Press("AC10"));
    ASSERT_TRUE(Press("CAPS"));
    EXPECT_EQ(Typed(), u"cAcac1c\u00D6");
    // The low bit of GetKeyState is the toggle state, not whether the key is down.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
}

TEST_F(UserTranslate, ProgramKeyPressesArriveLikeTypedOnes) {
    keybd_event(VK_RETURN, 0, 0, 0);
    keybd_event(VK_RETURN, 0, KEYEVENTF_KEYUP, 0);
    keybd_event(VK_CAPITAL, 0x3A, KEYEVENTF_EXTENDEDKEY, 0);
    keybd_event(VK_CAPITAL, 0x3A, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
    platform::headless::PumpUntilIdle();
    const auto downs = WindowLog().Of(Window, {WM_KEYDOWN});
    ASSERT_EQ(downs.size(), 2u);
    // The scan code was passed as 0, yet the message carries 0x1C for Return.
    EXPECT_EQ(downs[0].LParam, LPARAM(0x001C0001));
    // KEYEVENTF_EXTENDEDKEY sets bit 24, which turns 0x003A0001 into 0x013A0001.
    EXPECT_EQ(downs[1].LParam, LPARAM(0x013A0001));
    EXPECT_EQ(Typed(), u"c\r");
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    keybd_event(VK_CAPITAL, 0, 0, 0);
    keybd_event(VK_CAPITAL, 0, KEYEVENTF_KEYUP, 0);
    platform::headless::PumpUntilIdle();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
}

TEST_F(UserTranslate, ConsumedKeysAndOtherMessagesGiveNoCharacter) {
    // A key message the program handles without translating it types nothing.
    MSG msg{Window, WM_KEYDOWN, 'A', 0x001E0001, 0, {}};
    // Sending straight to the window bypasses the message loop, so nothing calls TranslateMessage
    // for this key.
    SendMessageW(Window, msg.message, msg.wParam, msg.lParam);
    platform::headless::PumpUntilIdle();
    EXPECT_EQ(Typed(), u"");
    EXPECT_TRUE(TranslateMessage(&msg));
    platform::headless::PumpUntilIdle();
    EXPECT_EQ(Typed(), u"ca");
    MSG other{Window, WM_USER, 'A', 0, 0, {}};
    EXPECT_FALSE(TranslateMessage(&other));
    EXPECT_FALSE(TranslateMessage(nullptr));
}

TEST_F(UserTranslate, UnknownKeycodesAreIgnored) {
    // Values from both ends of the range, up to the largest uint32_t, must be refused without
    // logging a message.
    for (uint32_t keycode : {0u, 7u, 255u, 256u, 0xFFFFFFFFu})
        EXPECT_FALSE(platform::headless::KeyCode(keycode, true)) << keycode;
    EXPECT_TRUE(WindowLog().Of(Window).empty());
    EXPECT_FALSE(Press("NOSUCHKEY"));
    // A modifier with no key after it is not a chord.
    EXPECT_FALSE(Press("Shift+"));
}

TEST_F(UserTranslate, TypingTextGoesThroughTheLayout) {
    const std::u16string text = u"Grüße, Ärger & \u00EAtre @ 10 \u20AC!";
    Use("de");
    ASSERT_TRUE(platform::headless::Type(text));
    std::u16string typed;
    for (const auto& m : WindowLog().Of(Window, {WM_CHAR})) typed += char16_t(m.WParam);
    EXPECT_EQ(typed, text);
    Use("us");
    // Type fails for a character that the active layout cannot produce.
    EXPECT_FALSE(platform::headless::Type(u"\u00FC"));
}

}  // namespace
}  // namespace vlx::testing
