// Spelling as you type on a test checker: the word being typed is checked
// once a delimiter ends it, the caret leaves it, text is selected or the
// keyboard rests, never while the caret is still in it; the checked text is
// repainted at once.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/operations/background_spelling.h"
#include "document/paragraph.h"
#include "foundation/settings.h"
#include "proofing/spelling.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_form_keys.h"
#include "ui/docwindow/key_commands.h"

namespace vlx {
namespace {

constexpr int32_t kEnglishUS = 0x0409;

// Accepts only the four exact words in Known, so any other text counts as misspelled: "brwn", or
// the "wo" that is left when "two" loses its first letter.
class TKnownWords final : public TSpellchecker {
public:
    bool CheckWord(std::u16string_view word) override { return Known.count(std::u16string(word)) > 0; }
    std::set<std::u16string> Known{u"one", u"two", u"three", u"brown"};
};

using TMarks = std::vector<std::pair<int32_t, int32_t>>;

struct TypedWordSpelling : ::testing::Test {
    std::unique_ptr<TDoc> doc;
    std::unique_ptr<TDocFormBase> window;
    TDocFormKeys keys;
    TKnownWords checker;
    int32_t savedFlags = 0;

    // The checker and the option go in before Open, so the document is loaded and paginated with
    // both in force. All of SCFlags is saved because the tests change a global that other tests
    // read.
    void SetUp() override {
        SpellcheckManager().InstallSpellchecker(kEnglishUS, &checker);
        savedFlags = GeneralOptions.SCFlags;
        GeneralOptions.SCFlags |= kSpellAsYouType;
        Open();
    }
    // The document is closed while the checker is still registered. The registration is then set
    // to null because the checker is a member of this fixture and dies with it.
    void TearDown() override {
        Close();
        SpellcheckManager().InstallSpellchecker(kEnglishUS, nullptr);
        GeneralOptions.SCFlags = savedFlags;
    }
    // Closes first, so a test can call it once per case and start with no marks or waiting word.
    // The first paragraph is "one two", whose end is offset 7, and \lang1033 equals 0x0409, the
    // language the checker is installed for.
    void Open() {
        Close();
        doc = std::make_unique<TDoc>();
        window = std::make_unique<TDocFormBase>(*doc);
        ASSERT_NE(ReadRtfText(*doc, R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24\lang1033 one two\par three\par})"), 0);
        doc->Form = window.get();
        doc->PaginateToEnd();
    }
    // The order matters: the document drops its pointer to the window before the window is freed,
    // and the window, built on a reference to the document, goes before the document does. On the
    // first Open both are null and nothing happens.
    void Close() {
        if (doc) doc->Form = nullptr;
        window.reset();
        doc.reset();
    }
    void Caret(int32_t par, int32_t offset) { doc->PlaceCaret(TDocPos{par, offset, 0, 0}, 0); }
    void Type(std::u16string_view text) {
        for (char16_t c : text) {
            keys.LastKeyCode = c;
            LRESULT result = 0;
            TypeChar(*doc, keys, c, &result);
        }
    }
    TMarks Marks(int32_t par) {
        TMarks marks;
        for (const TMisspelling& m : doc->Par(par)->GetMisspellings()) marks.emplace_back(m.Pos, m.Length);
        return marks;
    }
    // A step of the spelling timer, ms after the last keystroke.
    void TimerStep(uint64_t ms) {
        // Now is counted from the last keystroke's own tick, so a rest of any length is simulated
        // without waiting. The clock stands still at 0, so no time seems to pass within the step.
        TSpellStepContext context;
        context.Now = SpellPassOf(*doc).LastTypingTick + ms;
        context.IdleMs = ms;
        context.Clock = [] { return uint64_t(0); };
        SpellPassStep(*doc, context);
    }
    // Whether a repaint since the log was cleared covered [from, to) of par.
    bool Repainted(int32_t par, int32_t from, int32_t to) {
        // One range must cover the whole stretch; two ranges that cover it only together do not
        // count. Offsets are compared only where a range starts or ends in par itself, as a range
        // that runs in from an earlier paragraph or on into a later one covers that side anyway.
        for (const TDocRange& r : doc->ViewRequests.RepaintedRanges)
            if (r.Start.Par <= par && r.End.Par >= par && (r.Start.Par < par || r.Start.Offset <= from) &&
                (r.End.Par > par || r.End.Offset >= to))
                return true;
        return false;
    }
};

TEST_F(TypedWordSpelling, TheWordIsCheckedOnceTheCaretLeavesItAndNotBefore) {
    struct TCase {
        const char* Name;
        std::function<void(TypedWordSpelling&)> Act;
        bool Checked;
        bool Repaints;  // the checked text is repainted by the check itself
    };
    // Each case starts from "one two brwn" with the caret at 12, the end of the word that spans 8
    // to 12. Offsets 8 and 10 still touch the word and leave it waiting, while offset 3 or
    // paragraph 1 does not. The two timer cases lie one millisecond apart, on either side of the
    // rest limit.
    const TCase cases[] = {
            {"a space typed after it", [](TypedWordSpelling& t) { t.Type(u" "); }, true, false},
            {"a comma typed after it", [](TypedWordSpelling& t) { t.Type(u","); }, true, false},
            {"the caret in another paragraph", [](TypedWordSpelling& t) { t.Caret(1, 2); }, true, true},
            {"the caret before the word", [](TypedWordSpelling& t) { t.Caret(0, 3); }, true, true},
            {"text selected", [](TypedWordSpelling& t) { t.doc->SelectRange(0, 0, 0, 2, 0); }, true, true},
            {"the keyboard rested five seconds", [](TypedWordSpelling& t) { t.TimerStep(kPendingWordRestMs); }, true,
             true},
            {"the caret inside the word", [](TypedWordSpelling& t) { t.Caret(0, 10); }, false, false},
            {"the caret at its start", [](TypedWordSpelling& t) { t.Caret(0, 8); }, false, false},
            {"a pass step before the rest is over", [](TypedWordSpelling& t) { t.TimerStep(kPendingWordRestMs - 1); },
             false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Open();
        Caret(0, 7);
        Type(u" brwn");
        const std::optional<TDocSpan> word = PendingTypedWord(*doc);
        ASSERT_TRUE(word);
        EXPECT_EQ(word->Pos.Par, 0);
        EXPECT_EQ(word->Pos.Offset, 8);
        EXPECT_EQ(word->Length, 4);
        EXPECT_TRUE(Marks(0).empty());
        // Typing may have asked for repaints of its own, so the log is emptied to leave only those
        // that the act causes.
        doc->ViewRequests.RepaintedRanges.clear();
        c.Act(*this);
        EXPECT_EQ(Marks(0), c.Checked ? (TMarks{{8, 4}}) : TMarks{});
        EXPECT_EQ(PendingTypedWord(*doc).has_value(), !c.Checked);
        // Only a true Repaints is tested; a false one does not assert that nothing was repainted.
        if (c.Repaints) {
            EXPECT_TRUE(Repainted(0, 8, 12));
        }
    }
}

TEST_F(TypedWordSpelling, AKnownWordStaysUnmarkedAndNothingWaitsWithTheOptionOff) {
    struct TCase {
        std::u16string Typed;
        bool On;
        TMarks Marks;
    };
    const TCase cases[] = {
            {u" brown ", true, {}},
            {u" brwn brown ", true, {{8, 4}}},
            {u" brwn ", false, {}},
    };
    for (const TCase& c : cases) {
        Open();
        // Cleared after Open and before the first keystroke, so the whole word is typed with the
        // option off.
        if (!c.On) GeneralOptions.SCFlags &= ~kSpellAsYouType;
        Caret(0, 7);
        // The last character is the closing space, held back to look at the word while it still
        // waits. In " brwn brown " the inner space has already had "brwn" checked by then, so the
        // waiting word is "brown".
        Type(c.Typed.substr(0, c.Typed.size() - 1));
        EXPECT_EQ(PendingTypedWord(*doc).has_value(), c.On);
        Type(c.Typed.substr(c.Typed.size() - 1));
        EXPECT_EQ(Marks(0), c.Marks);
        EXPECT_FALSE(PendingTypedWord(*doc));
        GeneralOptions.SCFlags |= kSpellAsYouType;
    }
}

TEST_F(TypedWordSpelling, AWordCharacterDeletedForwardMakesTheWordAtTheCaretWait) {
    // Offset 4 is the start of "two". Deleting forward there leaves "wo", two characters long,
    // which waits though nothing was typed and is marked once the caret moves to the next
    // paragraph.
    Caret(0, 4);
    ASSERT_TRUE(RunKeyCommand(doc.get(), 3200));
    const std::optional<TDocSpan> word = PendingTypedWord(*doc);
    ASSERT_TRUE(word);
    EXPECT_EQ(word->Pos.Offset, 4);
    EXPECT_EQ(word->Length, 2);
    Caret(1, 0);
    EXPECT_EQ(Marks(0), (TMarks{{4, 2}}));
}

}  // namespace
}  // namespace vlx
