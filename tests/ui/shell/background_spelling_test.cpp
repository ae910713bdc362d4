// The background spelling pass on a test checker: the states 1, 5 and the
// end states 2, 3 and 4, the marks it leaves, the skip of paragraphs
// already checked, the restart by an edit, and the language check: no scan
// after a clean pass, none for documents of 20,000 paragraphs, the number of
// checkers each end state needs, No as a final answer, and the re-marking
// that leaves text of the no-proofing language alone in one undo step; the
// gate of the main window's spelling timer.

#include "document/operations/background_spelling.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/state_flags.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "graphics/format_records.h"
#include "proofing/spelling.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/background_spelling.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_timers.h"
#include "ui/shell/proofing_commands.h"

namespace vlx::testing {
namespace {

constexpr int32_t kEnglishUS = 0x0409;
constexpr int32_t kGerman = 0x0407;

class TWordsChecker final : public TSpellchecker {
public:
    bool CheckWord(std::u16string_view word) override { return Known.count(std::u16string(word)) > 0; }
    std::set<std::u16string> Known;
};

class BackgroundSpellingTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        English.Known = {u"The", u"quick", u"brown", u"fox", u"jumps", u"over", u"the", u"lazy", u"dog"};
        German.Known = {u"Der", u"schnelle", u"braune", u"Fuchs", u"springt", u"über", u"den", u"faulen", u"Hund"};
        SpellcheckManager().InstallSpellchecker(kEnglishUS, &English);
        savedFlags = GeneralOptions.SCFlags;
        savedAnswer = GeneralOptions.OptMsg[kLanguageQuestionMessage];
    }
    void TearDown() override {
        SpellcheckManager().InstallSpellchecker(kEnglishUS, nullptr);
        SpellcheckManager().InstallSpellchecker(kGerman, nullptr);
        GeneralOptions.SCFlags = savedFlags;
        GeneralOptions.OptMsg[kLanguageQuestionMessage] = savedAnswer;
        MessageBoxHook = nullptr;
        PendingWork[kSpellStepSuspended] = 0;
        if (DocDispatcher()) DocDispatcher()->Active = nullptr;
        DocWindowTest::TearDown();
    }
    static std::string Rtf(const std::string& body, int32_t language = kEnglishUS) {
        return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\\lang" + std::to_string(language) + " " + body + "}";
    }
    // A context whose clock stands still: one step checks pieces up to the
    // end of the text, or scans every paragraph.
    TSpellStepContext Context() {
        TSpellStepContext c;
        c.Now = Now;
        c.IdleMs = 60000;
        c.Clock = [] { return uint64_t(0); };
        c.UserLanguage = kEnglishUS;
        c.AskLanguage = [this](int32_t language) {
            Asked.push_back(language);
            return Answer;
        };
        return c;
    }
    // Steps until the pass has ended (at most limit steps); the steps taken.
    int32_t RunPass(TDoc& doc, TSpellStepContext c, int32_t limit = 100) {
        int32_t steps = 0;
        while (SpellingState(doc) == kSpellRunning && steps < limit) {
            SpellPassStep(doc, c);
            ++steps;
        }
        return steps;
    }
    // Steps with the clock moving on a second a step until the scan asked
    // or gave up.
    void RunScan(TDoc& doc) {
        for (int32_t i = 0; i < 60 && SpellPassOf(doc).WrongLanguage; ++i) {
            Now += 1000;
            SpellPassStep(doc, Context());
        }
    }

    TWordsChecker English, German;
    uint64_t Now = 100000;
    std::vector<int32_t> Asked;
    bool Answer = false;
    int32_t savedFlags = 0;
    uint8_t savedAnswer = 0;
};

TEST_F(BackgroundSpellingTest, ThePassRunsFromNotStartedToTheStateOfWhatItFound) {
    SpellcheckManager().InstallSpellchecker(kGerman, nullptr);
    struct TCase {
        std::string Body;
        uint8_t State;
        int32_t MarkAt;  // the misspelling's offset, -1 none
        bool NoLanguageMark;
    };
    const TCase cases[] = {
            {"The quick brown fox\\par jumps over the lazy dog", kSpellClean, -1, false},
            {"The quick brwn fox\\par jumps over the lazy dog", kSpellMisspellings, 10, false},
            {"The quick {\\lang1024 brwn} fox\\par jumps over the lazy dog", kSpellNoLanguage, -1, true},
            {"The quick {\\lang1031 braune} fox\\par jumps over the lazy dog", kSpellNoLanguage, -1, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Body);
        TDoc& doc = Open(Rtf(c.Body), false);
        EXPECT_EQ(SpellingState(doc), kSpellNotStarted);
        RestartSpelling(doc);
        EXPECT_EQ(SpellingState(doc), kSpellRunning);
        // One piece a step: the first paragraph, then the second.
        TSpellStepContext oneByOne = Context();
        oneByOne.Clock = nullptr;
        EXPECT_EQ(SpellPassStep(doc, oneByOne), TSpellStep::kChecked);
        EXPECT_EQ(SpellingState(doc), kSpellRunning);
        RunPass(doc, oneByOne);
        EXPECT_EQ(SpellingState(doc), c.State);
        bool noLanguage = false;
        const auto marks = doc.Par(0)->GetMisspellings(&noLanguage);
        if (c.MarkAt < 0) {
            EXPECT_TRUE(marks.empty());
        } else {
            ASSERT_EQ(marks.size(), 1u);
            EXPECT_EQ(marks[0].Pos, c.MarkAt);
            EXPECT_EQ(marks[0].Length, 4);
        }
        EXPECT_EQ(noLanguage, c.NoLanguageMark);
        EXPECT_TRUE(doc.Par(0)->SpellCheckCovers(0, doc.Par(0)->Length - 1));
    }
}

TEST_F(BackgroundSpellingTest, AnEditStartsThePassAgainAndCheckedParagraphsAreSkippedInThousands) {
    std::string body;
    for (int32_t i = 0; i < 3000; ++i) body += "The quick fox\\par ";
    TDoc& doc = Open(Rtf(body + "the lazy dgo"), false);
    RestartSpelling(doc);
    RunPass(doc, Context());
    EXPECT_EQ(SpellingState(doc), kSpellMisspellings);
    // A change restarts the pass; the unchanged paragraphs are skipped a
    // thousand at a time and give their findings again.
    doc.SelectRange(0, 0, 0, 0, 0);
    TMemory typed;
    typed.AppendWideString(u"lazy ");
    doc.PerformCmdData(kCmdTypeText, reinterpret_cast<intptr_t>(&typed));
    EXPECT_EQ(SpellingState(doc), kSpellRunning);
    TSpellStepContext oneByOne = Context();
    oneByOne.Clock = nullptr;
    EXPECT_EQ(SpellPassStep(doc, oneByOne), TSpellStep::kChecked);  // the changed paragraph
    // 3,000 paragraphs left: two steps of 1,024 and the rest in the last.
    EXPECT_EQ(SpellPassStep(doc, oneByOne), TSpellStep::kSkipped);
    EXPECT_EQ(SpellPassOf(doc).Pos.Par, 1 + kSpellSkipPars);
    EXPECT_EQ(SpellPassStep(doc, oneByOne), TSpellStep::kSkipped);
    EXPECT_EQ(SpellPassStep(doc, oneByOne), TSpellStep::kCompleted);
    EXPECT_EQ(SpellingState(doc), kSpellMisspellings);
}

TEST_F(BackgroundSpellingTest, ACleanPassNeverStartsTheLanguageScan) {
    SpellcheckManager().InstallSpellchecker(kGerman, &German);
    TDoc& doc = Open(Rtf("The quick brown fox\\par jumps over the lazy dog"), false);
    RestartSpelling(doc);
    RunPass(doc, Context());
    EXPECT_EQ(SpellingState(doc), kSpellClean);
    EXPECT_FALSE(SpellPassOf(doc).WrongLanguage);
    RunScan(doc);
    EXPECT_TRUE(Asked.empty());
}

TEST_F(BackgroundSpellingTest, TheScanNeedsOneCheckerAfterWordsWithoutLanguageAndTwoAfterMisspellings) {
    SpellcheckManager().InstallSpellchecker(kGerman, nullptr);
    TDoc& misspelt = Open(Rtf("Der schnelle braune Fuchs"), false);
    RestartSpelling(misspelt);
    RunPass(misspelt, Context());
    EXPECT_EQ(SpellingState(misspelt), kSpellMisspellings);
    EXPECT_FALSE(SpellPassOf(misspelt).WrongLanguage);

    TDoc& unmarked = Open(Rtf("{\\lang1024 Der schnelle braune Fuchs}"), false);
    RestartSpelling(unmarked);
    RunPass(unmarked, Context());
    EXPECT_EQ(SpellingState(unmarked), kSpellNoLanguage);
    EXPECT_TRUE(SpellPassOf(unmarked).WrongLanguage);

    // With a second checker the misspelt document is suspected too.
    SpellcheckManager().InstallSpellchecker(kGerman, &German);
    SpellPassStep(misspelt, Context());  // a new checker: the pass runs again
    RunPass(misspelt, Context());
    EXPECT_EQ(SpellingState(misspelt), kSpellMisspellings);
    EXPECT_TRUE(SpellPassOf(misspelt).WrongLanguage);
}

TEST_F(BackgroundSpellingTest, ADocumentOfTwentyThousandParagraphsIsNeverAsked) {
    SpellcheckManager().InstallSpellchecker(kGerman, &German);
    std::string body;
    for (int32_t i = 0; i < 20000; ++i) body += "Hund\\par ";
    TDoc& doc = Open(Rtf(body), false);
    RestartSpelling(doc);
    RunPass(doc, Context());
    EXPECT_EQ(SpellingState(doc), kSpellMisspellings);
    EXPECT_FALSE(SpellPassOf(doc).WrongLanguage);
    RunScan(doc);
    EXPECT_TRUE(Asked.empty());
}

// German text marked as English, a run of it marked as not proofed.
std::string GermanMarkedEnglish() {
    std::string body;
    for (int32_t i = 0; i < 12; ++i) body += "Der schnelle braune Fuchs springt \\par ";
    return body + "{\\lang1024 Hund den faulen} Hund";
}

TEST_F(BackgroundSpellingTest, NoToTheLanguageQuestionIsFinal) {
    SpellcheckManager().InstallSpellchecker(kGerman, &German);
    TDoc& doc = Open(Rtf(GermanMarkedEnglish()), false);
    RestartSpelling(doc);
    RunPass(doc, Context());
    EXPECT_EQ(SpellingState(doc), kSpellMisspellings);
    ASSERT_TRUE(SpellPassOf(doc).WrongLanguage);
    RunScan(doc);
    ASSERT_EQ(Asked, std::vector<int32_t>{kGerman});
    EXPECT_EQ(doc.CharAttrAtParPos(0, 1, kCharLanguage), kEnglishUS);
    // The next pass finds the same, and nobody asks again.
    RestartSpelling(doc);
    RunPass(doc, Context());
    EXPECT_FALSE(SpellPassOf(doc).WrongLanguage);
    RunScan(doc);
    EXPECT_EQ(Asked.size(), 1u);
}

TEST_F(BackgroundSpellingTest, YesRemarksTheTextButNotTheUnproofedRunInOneUndoStep) {
    SpellcheckManager().InstallSpellchecker(kGerman, &German);
    TDoc& doc = Open(Rtf(GermanMarkedEnglish()), false);
    doc.DefaultLanguage = kEnglishUS;
    RestartSpelling(doc);
    RunPass(doc, Context());
    // The scan waits for rest from the keyboard before it loads checkers.
    TSpellStepContext busy = Context();
    busy.IdleMs = kScanLoadRestMs - 1;
    EXPECT_EQ(SpellPassStep(doc, busy), TSpellStep::kNothing);
    Answer = true;
    RunScan(doc);
    ASSERT_EQ(Asked, std::vector<int32_t>{kGerman});
    const int32_t last = doc.Pars.Count - 1;
    EXPECT_EQ(doc.CharAttrAtParPos(0, 1, kCharLanguage), kGerman);
    EXPECT_EQ(doc.CharAttrAtParPos(last, 1, kCharLanguage), kNoProofingLanguage);
    EXPECT_EQ(doc.CharAttrAtParPos(last, doc.ParLength(last) - 1, kCharLanguage), kGerman);
    EXPECT_EQ(doc.DefaultLanguage, kGerman);
    doc.Undo();
    EXPECT_EQ(doc.CharAttrAtParPos(0, 1, kCharLanguage), kEnglishUS);
    EXPECT_EQ(doc.CharAttrAtParPos(last, doc.ParLength(last) - 1, kCharLanguage), kEnglishUS);
    EXPECT_EQ(doc.DefaultLanguage, kEnglishUS);
}

TEST_F(BackgroundSpellingTest, TheTimerStepWaitsForItsGate) {
    TDoc& doc = Open(Rtf("The quick brwn fox"), false);
    DocDispatcher()->Active = &doc;
    GeneralOptions.SCFlags |= kSpellAsYouType;
    RestartSpelling(doc);
    struct TCase {
        const char* Name;
        std::function<void(bool on)> Set;
    };
    const TCase closed[] = {
            {"spelling as you type off",
             [](bool on) {
                 if (on)
                     GeneralOptions.SCFlags &= ~kSpellAsYouType;
                 else
                     GeneralOptions.SCFlags |= kSpellAsYouType;
             }},
            {"print preview", [&](bool on) { doc.PrintPreview = on ? 1 : 0; }},
            {"read-only", [&](bool on) { doc.StateFlags[kStateReadOnly] = on ? 1 : 0; }},
            {"the checker's own check", [](bool on) { PendingWork[kSpellStepSuspended] = on ? 1 : 0; }},
    };
    for (const TCase& c : closed) {
        SCOPED_TRACE(c.Name);
        c.Set(true);
        EXPECT_FALSE(BackgroundSpellingAllowed());
        for (int32_t i = 0; i < 5; ++i) BackgroundSpellStep();
        EXPECT_EQ(SpellingState(doc), kSpellRunning);
        c.Set(false);
    }
    // Open now, unless the process has grown past the memory ceiling.
    const bool roomy = ResidentMemoryBytes() < kSpellingMemoryCeiling;
    EXPECT_EQ(BackgroundSpellingAllowed(), roomy);
    if (!roomy) return;
    for (int32_t i = 0; i < 20 && SpellingState(doc) == kSpellRunning; ++i) BackgroundSpellStep();
    EXPECT_EQ(SpellingState(doc), kSpellMisspellings);
    DocDispatcher()->Active = nullptr;
    EXPECT_FALSE(BackgroundSpellingAllowed());
}

}  // namespace
}  // namespace vlx::testing
