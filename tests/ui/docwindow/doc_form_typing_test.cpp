// Typing one character, the character-code entry (Alt+keypad, Alt+X) and
// the edit commands that keys run, on a laid-out document.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/state_flags.h"
#include "document/typing.h"
#include "editing/typing.h"
#include "foundation/memory.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form_keys.h"
#include "ui/docwindow/key_commands.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"

namespace vlx {
namespace {

// Types characters, character codes and key commands into a small document of two paragraphs, "one
// two" and "three", and checks the text, the undo operations and the event sounds they leave. Open
// reads the RTF, attaches the form, paginates and then empties the sound list, so a test sees only
// its own sounds. Type feeds UTF-16 units one by one through TypeChar, while EnterCharCode and
// RunKeyCommand are called directly. The sound list, the overwrite mode and the command handlers
// outlive a test, so changes to them have to be put back.
struct TTypingFixture : ::testing::Test {
    TDoc doc;
    TDocFormBase window{doc};
    TDocFormKeys keys;

    void Open(const char* rtf) {
        ASSERT_NE(ReadRtfText(doc, rtf), 0);
        doc.Form = &window;
        doc.PaginateToEnd();
        PlayedEventSounds().clear();
    }
    void SetUp() override { Open(R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 one two\par three\par})"); }
    void TearDown() override {
        // Members are destroyed in reverse order, window before doc, so the document must let go
        // of the form first.
        doc.Form = nullptr;
        SetOverwriteMode(false);
    }
    std::u16string Text(int32_t par) {
        // The range stops one short of ParLength, which counts the paragraph mark: "three" has
        // length 6 and is read from 0 to 5.
        TDocRange range{{par, 0, 0, 0}, {par, doc.ParLength(par) - 1, 0, 0}};
        return TextBetween(doc, range, 0);
    }
    void Caret(int32_t par, int32_t offset) { doc.PlaceCaret(TDocPos{par, offset, 0, 0}, 0); }
    // Text put in as one plain insertion (not grouped with what follows).
    void Insert(std::u16string_view text) {
        TMemory buffer;
        buffer.AppendWideString(text);
        doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&buffer), 0);
    }
    void Type(std::u16string_view text) {
        // A character above U+FFFF takes two passes, one for each surrogate half. Each pass
        // expects result 1, even when the unit leaves no text, as a lone half does.
        for (char16_t c : text) {
            keys.LastKeyCode = c < 256 ? c : 'A';  // the key-down's virtual key
            LRESULT result = 0;
            TypeChar(doc, keys, c, &result);
            EXPECT_EQ(result, 1);
        }
    }
};

TEST(CharCodeEntry, CodesGiveTheirCharacters) {
    struct TCase {
        const char* Code;
        std::u16string Text;
    };
    // The prefix picks the reading: none means decimal, by the OEM page up to 255 and as the code
    // point above that; a leading 0 means the ANSI page; X means hexadecimal. So 128 gives U+00C7
    // but 0128 gives the euro sign. An empty Text means the code is refused.
    const TCase cases[] = {
            {"165", u"\u00D1"},             // OEM 437
            {"128", u"\u00C7"},             // OEM 437
            {"0128", u"\u20AC"},            // the keyboard language's ANSI code page (1252)
            {"1", u"\u263A"},               // code page 437's glyph of control code 1
            {"8364", u"\u20AC"},            // above 255: the code itself
            {"X0020ac", u"\u20AC"},         // Alt+X
            {"X001f600", u"\U0001F600"},    // Alt+X above U+FFFF: a surrogate pair
            {"0", u""},                     // zero
            {"01", u""},                    // a control code with a "0" prefix
            {"65534", u""},                 // no character
            {"55296", u""},                 // U+D800: half of a pair
            {"X00dfff", u""},               // half of a pair
            {"X00110000", u""},             // beyond Unicode
            {"X0012345678", u""},           // too many digits
            {"99999999999999999999", u""},  // twenty keypad digits
            {"12a", u""},                   // not a number
    };
    // 1033 is the language identifier of US English, whose ANSI code page is 1252.
    for (const TCase& c : cases) EXPECT_EQ(CharCodeText(c.Code, 1033), c.Text) << c.Code;
}

TEST_F(TTypingFixture, AltXConvertsBothWaysInOneUndoStepEach) {
    struct TCase {
        std::u16string Typed;
        std::u16string After;
    };
    // The digits taken end at the caret. In xyz2122 the z is no hex digit, so 2122 is taken; in
    // c1f600 all six are, but C1F600 exceeds 10FFFF, so only 1f600 counts and the c stays. d800 is
    // half of a surrogate pair and stays as typed.
    const TCase cases[] = {
            {u"20ac", u"\u20AC"},        {u"\u20AC", u"20ac"},      {u"41", u"A"},
            {u"1f600", u"\U0001F600"},   {u"\U0001F600", u"1f600"}, {u"xyz2122", u"xyz\u2122"},
            {u"c1f600", u"c\U0001F600"}, {u"d800", u"d800"},
    };
    for (const TCase& c : cases) {
        Caret(1, 0);
        Insert(c.Typed);
        const int32_t operations = doc.Operations.Count;
        EnterCharCode(doc, keys, "X");
        EXPECT_EQ(Text(1), c.After + u"three") << Utf16ToUtf8(c.Typed);
        // d800 changes nothing, so an Undo there would take back the insertion itself.
        if (c.After != c.Typed) {
            EXPECT_EQ(doc.Operations.Count, operations + 1) << Utf16ToUtf8(c.Typed);
            doc.Undo();
        }
        EXPECT_EQ(Text(1), c.Typed + u"three") << Utf16ToUtf8(c.Typed);
        doc.UndoAll();
        EXPECT_EQ(Text(1), u"three");
    }
}

TEST_F(TTypingFixture, KeypadCodesTypeExactlyOneCharacterWithoutSounds) {
    Caret(0, 3);
    EnterCharCode(doc, keys, "0128");
    EnterCharCode(doc, keys, "1");
    EnterCharCode(doc, keys, "65534");
    EXPECT_EQ(Text(0), u"one\u20AC\u263A two");
    EXPECT_TRUE(PlayedEventSounds().empty());
    EXPECT_EQ(doc.Operations.Count, 2);
}

TEST_F(TTypingFixture, SurrogateHalvesTypeOneCharacterOrNothing) {
    Caret(1, 0);
    Type(u"\xD83D\xDE00");
    EXPECT_EQ(Text(1), u"\U0001F600three");
    EXPECT_EQ(doc.Operations.Count, 1);
    Type(std::u16string(1, char16_t(0xDE00)));     // a lone second half
    Type(std::u16string{char16_t(0xD83D), u'a'});  // a first half without its second
    EXPECT_EQ(Text(1), u"\U0001F600athree");
    // Only the a adds to the count: the lone second half is dropped, and so is the first half once
    // a different character follows it.
    EXPECT_EQ(doc.Operations.Count, 2);
    doc.UndoAll();
    EXPECT_EQ(Text(1), u"three");
}

// A stand-in for AutoCorrect: it notes what it was given and puts a "*" at
// the caret.
std::vector<std::pair<intptr_t, int32_t>> AutoCorrectCalls;
// The delimiter just typed arrives in data, and value holds the address of the caret position
// after it. For "one twos." that is the pair '.' and 9, since the text up to and including the
// full stop is nine characters long.
bool MarkingAutoCorrect(TDoc& doc, uint8_t, intptr_t data, int32_t, intptr_t, intptr_t value) {
    AutoCorrectCalls.emplace_back(data, reinterpret_cast<const TDocPos*>(value)->Offset);
    const char16_t star = u'*';
    TypeText(doc, {reinterpret_cast<const uint8_t*>(&star), sizeof star}, 0);
    return false;
}

TEST_F(TTypingFixture, AWordDelimiterRunsAutoCorrectWhenItIsOnAndInstalled) {
    const uint16_t flags = AutocorrectOptions.Flags;
    AutoCorrectCalls.clear();
    SetCommandHandler(25, MarkingAutoCorrect);
    Caret(0, 7);
    // The s is part of the word and triggers nothing; the full stop ends the word and triggers the
    // one call.
    Type(u"s.");
    EXPECT_EQ(Text(0), u"one twos.*");
    EXPECT_EQ(AutoCorrectCalls, (std::vector<std::pair<intptr_t, int32_t>>{{u'.', 9}}));
    EXPECT_EQ(PlayedEventSounds(), std::vector<int32_t>{kSoundAutoCorrect});
    // Switched off: no call.
    AutocorrectOptions.Flags = flags & ~1u;
    Type(u" ");
    EXPECT_EQ(Text(0), u"one twos.* ");
    EXPECT_EQ(AutoCorrectCalls.size(), 1u);
    AutocorrectOptions.Flags = flags;
    // With the flags restored, the missing handler is the only thing that can keep AutoCorrect
    // from running in the last case.
    SetCommandHandler(25, nullptr);
    // Without AutoCorrect installed typing goes on as before.
    Type(u"x ");
    EXPECT_EQ(Text(0), u"one twos.* x ");
}

TEST_F(TTypingFixture, ADelimiterAfterAWordFoundMisspeltSoundsTheMisspelling) {
    TPar& par = *doc.Par(0);
    par.MarkSpellChecked(0, 12);
    // Starts at offset 4 and runs for 3 characters, so it ends at 7, where the caret goes next.
    par.AddMisspelling(4, 3, false);  // "two"
    Caret(0, 7);
    Type(u" ");
    EXPECT_EQ(PlayedEventSounds(), std::vector<int32_t>{kSoundPossibleMisspelling});
    // After a word not found misspelt, or where no check is current: silence.
    PlayedEventSounds().clear();
    // Offset 3 ends "one", which lies in the checked stretch but has no misspelling; this test
    // marks nothing in paragraph 1 as checked.
    Caret(0, 3);
    Type(u",");
    Caret(1, 5);
    Type(u" ");
    EXPECT_TRUE(PlayedEventSounds().empty());
}

TEST_F(TTypingFixture, OverwriteSoundInsideAParagraphOnly) {
    SetOverwriteMode(true);
    Caret(0, 1);
    Type(u"N");
    EXPECT_EQ(Text(0), u"oNe two");
    EXPECT_EQ(PlayedEventSounds(), std::vector<int32_t>{kSoundOvertyping});
    // At the paragraph mark there is nothing to overtype: the s is inserted, the mark survives and
    // no second sound plays.
    Caret(1, 5);
    Type(u"s");
    EXPECT_EQ(Text(1), u"threes");
    EXPECT_EQ(PlayedEventSounds().size(), 1u);
}

TEST_F(TTypingFixture, TheMarginBellRingsNearTheRightEdgeOfLeftAlignedLines) {
    std::string words;
    for (int i = 0; i < 60; ++i) words += "ab ";
    const std::string left = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 )" + words + R"(\par})";
    const std::string centred = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24\qc )" + words + R"(\par})";
    for (const auto& [rtf, rings] : {std::pair{left, true}, std::pair{centred, false}}) {
        TDoc other;
        TDocFormBase otherWindow(other);
        ASSERT_NE(ReadRtfText(other, rtf.c_str()), 0);
        other.Form = &otherWindow;
        other.PaginateToEnd();
        PlayedEventSounds().clear();
        TPar& p = *other.Par(0);
        ASSERT_GT(p.LineCount(), 1);
        const TLine& first = *p.LineAt(0);
        // Typing just before the line's end should ring and typing at offset 1 should not, which
        // leaves one bell for both. The list is built before the loop runs, so a new layout after
        // the first character cannot shift the offsets.
        for (const int32_t offset : {first.First + first.Count - 2, 1}) {
            other.PlaceCaret(TDocPos{0, offset, 0, 0}, 0);
            keys.LastKeyCode = 'a';
            TypeChar(other, keys, u'a', nullptr);
        }
        EXPECT_EQ(PlayedEventSounds(), rings ? std::vector<int32_t>{kSoundMarginBell} : std::vector<int32_t>{});
        other.Form = nullptr;
    }
}

TEST_F(TTypingFixture, TypingOverSeveralRangesUndoesInOneStep) {
    // Three ranges, two of them in one paragraph; typed one character at a
    // time, as the keyboard does.
    const std::u16string first = Text(0);
    const std::u16string second = Text(1);
    // One character replaces the selected text; with three, the later ones must also land in each
    // range and join the same undo step.
    for (const std::u16string typed : {u"x", u"xyz"}) {
        doc.Selection->SetRange(0, 0, 0, 3);                        // "one"
        doc.Selection->Add(TDocRange{{0, 4, 0, 0}, {0, 7, 0, 0}});  // "two"
        doc.Selection->Add(TDocRange{{1, 1, 0, 0}, {1, 3, 0, 0}});  // "hr"
        Type(typed);
        EXPECT_EQ(Text(0), typed + u" " + typed);
        EXPECT_EQ(Text(1), u"t" + typed + u"ee");
        doc.Undo();
        EXPECT_EQ(Text(0), first) << Utf16ToUtf8(typed);
        EXPECT_EQ(Text(1), second) << Utf16ToUtf8(typed);
        EXPECT_EQ(doc.UndoIndex, -1) << Utf16ToUtf8(typed);
        EXPECT_EQ(doc.Selection->Count(), 3);
        doc.Redo();
        EXPECT_EQ(Text(0), typed + u" " + typed);
        doc.UndoAll();
    }
}

TEST_F(TTypingFixture, EnterBackspaceAndDeleteRunAsCommands) {
    Caret(0, 3);
    // Splits the paragraph at offset 3 and leaves the caret at the start of the new one, which is
    // why 3220 can join the two again.
    ASSERT_TRUE(RunKeyCommand(&doc, 3000));
    EXPECT_EQ(Text(0), u"one");
    EXPECT_EQ(Text(1), u" two");
    ASSERT_TRUE(RunKeyCommand(&doc, 3220));  // joins again
    EXPECT_EQ(Text(0), u"one two");
    ASSERT_TRUE(RunKeyCommand(&doc, 3200));
    EXPECT_EQ(Text(0), u"onetwo");
    Caret(0, 6);
    ASSERT_TRUE(RunKeyCommand(&doc, 3200));  // the paragraph mark
    EXPECT_EQ(Text(0), u"onetwothree");
    EXPECT_EQ(PlayedEventSounds(), (std::vector<int32_t>{kSoundDeletion, kSoundDeletion, kSoundDeletion}));
    // A single undo brings back both the space and the paragraph mark, though the caret was placed
    // anew between the two deletions.
    ASSERT_TRUE(RunKeyCommand(&doc, 3880));
    EXPECT_EQ(Text(0), u"one two");
    EXPECT_EQ(Text(1), u"three");
    EXPECT_FALSE(RunKeyCommand(&doc, 3340));
    ASSERT_TRUE(RunKeyCommand(&doc, 3720));
    EXPECT_TRUE(OverwriteMode());
}

}  // namespace
}  // namespace vlx

namespace vlx {
namespace {

TEST_F(TTypingFixture, ReadOnlyDocumentRefusesTheTypingKeys) {
    doc.StateFlags[kStateReadOnly] = 1;
    InstallKeyCommands();
    ActivateDocument(&doc);
    Caret(0, 3);
    // Each id is sent down both paths, through ExecuteCommand and straight to RunKeyCommand, and
    // neither may change the text.
    for (int32_t id : {3000, 3001, 3002, 3003}) {
        ExecuteCommand(id);
        RunKeyCommand(&doc, id);
    }
    // The active document is shared state and would otherwise still refer to doc after the test
    // has destroyed it.
    ActivateDocument(nullptr);
    doc.StateFlags[kStateReadOnly] = 0;
    EXPECT_EQ(Text(0), u"one two");
    EXPECT_EQ(Text(1), u"three");
}

}  // namespace
}  // namespace vlx
