// The manual hyphenation pass, answered by a test dialog.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/model_dump.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/insert_commands.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "proofing/manual_hyphenation.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// Three paragraphs of long words that wrap over several lines; the second
// is marked "Do not hyphenate".
std::string LongWords() {
    std::string words;
    for (int i = 0; i < 5; ++i) words += "international representation characterisation hyphenation ";
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24\\lang1033 " + words + "\\par \\pard\\hyphpar0 " + words +
           "\\par \\pard " + words + "\\par}";
}

struct TOffer {
    std::u16string Word;
    std::vector<int32_t> Points;
    int32_t High = 0;
};

struct THyphenationDoc {
    TDoc Doc;
    TDocFormBase Window{Doc};
    std::vector<TOffer> Offers;
    std::vector<std::string> Messages;
    // The answer to the n-th offer: -1 cancel, 0 no hyphen, 1 the point that
    // fits the line (else the first point).
    std::function<int32_t(size_t)> Answer;

    THyphenationDoc() {
        EXPECT_NE(ReadRtfText(Doc, LongWords()), 0);
        Doc.Form = &Window;
        // No zone: every word at a line end may be split.
        Doc.HyphOptions.Zone = 0;
        Doc.PaginateToEnd();
        Doc.Selection->Clear();
        Doc.Caret = TDocPos{0, 0, 0, 0};
        ManualHyphenationDialogHook = [this](std::u16string_view word, int32_t, const std::vector<int32_t>& points,
                                             int32_t& chosen, int32_t, int32_t high) {
            Offers.push_back({std::u16string(word), points, high});
            const int32_t answer = Answer(Offers.size() - 1);
            if (answer < 0) return false;
            chosen = answer == 0 || points.empty() ? 0 : high > 0 ? high : points.front();
            return true;
        };
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t) {
            Messages.emplace_back(text);
            return kResultOK;
        };
    }
    ~THyphenationDoc() {
        ManualHyphenationDialogHook = nullptr;
        MessageBoxHook = nullptr;
        Doc.Form = nullptr;
    }
    std::string Dump() { return DumpDocument(Doc, kDumpNoTimes); }
    std::u16string Text(int32_t p) {
        TPar& par = *Doc.Par(p);
        const TPlainText plain(par);
        return std::u16string(plain.Text, size_t(par.Length));
    }
    static int32_t Hyphens(const std::u16string& text) {
        return int32_t(std::count(text.begin(), text.end(), char16_t(kCharOptionalHyphen)));
    }
};

TEST(ManualHyphenation, AcceptedPointsGetOptionalHyphensAndDeclinedWordsNone) {
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        THyphenationDoc d;
        d.Answer = [&](size_t) { return accept ? 1 : 0; };
        const std::string before = d.Dump();
        EXPECT_TRUE(HyphenateManually(d.Doc, d.Doc.HyphOptions));
        // Each line end of the two hyphenated paragraphs offered a word.
        ASSERT_GE(d.Offers.size(), 4u);
        int32_t chosen = 0;
        for (const TOffer& offer : d.Offers) {
            ASSERT_FALSE(offer.Points.empty()) << std::string(offer.Word.begin(), offer.Word.end());
            if (accept) {
                // The point that fits the line, when one does, is one of the word's.
                if (offer.High > 0) {
                    EXPECT_TRUE(std::binary_search(offer.Points.begin(), offer.Points.end(), offer.High));
                }
                const size_t at = size_t(offer.High > 0 ? offer.High : offer.Points.front());
                const std::u16string split =
                        offer.Word.substr(0, at) + char16_t(kCharOptionalHyphen) + offer.Word.substr(at);
                EXPECT_NE((d.Text(0) + d.Text(2)).find(split), std::u16string::npos);
                ++chosen;
            }
        }
        EXPECT_EQ(THyphenationDoc::Hyphens(d.Text(0)) + THyphenationDoc::Hyphens(d.Text(2)), chosen);
        EXPECT_EQ(THyphenationDoc::Hyphens(d.Text(1)), 0);
        if (!accept) {
            EXPECT_EQ(d.Dump(), before);
        }
        // The skipped paragraph is reported.
        ASSERT_EQ(d.Messages.size(), 1u);
        EXPECT_NE(d.Messages[0].find("skipped over 1 paragraph(s)"), std::string::npos) << d.Messages[0];
        // Every hyphen is an operation of its own; undoing them all gives
        // the document back.
        while (THyphenationDoc::Hyphens(d.Text(0)) + THyphenationDoc::Hyphens(d.Text(2)) > 0) d.Doc.Undo(false);
        d.Doc.PaginateToEnd();
        EXPECT_EQ(d.Dump(), before);
    }
}

TEST(ManualHyphenation, CancelStopsThePassAndKeepsWhatWasDone) {
    THyphenationDoc d;
    d.Answer = [](size_t n) { return n == 0 ? 1 : -1; };
    EXPECT_FALSE(HyphenateManually(d.Doc, d.Doc.HyphOptions));
    EXPECT_EQ(d.Offers.size(), 2u);
    EXPECT_EQ(THyphenationDoc::Hyphens(d.Text(0)), 1);
    EXPECT_EQ(THyphenationDoc::Hyphens(d.Text(2)), 0);
    EXPECT_TRUE(d.Messages.empty());
}

TEST(ManualHyphenation, AWordLosesItsOwnOptionalHyphensAndTheSelectionLimitsThePass) {
    THyphenationDoc d;
    // First pass: hyphenate the first paragraph at the fitting points.
    d.Doc.Selection->SetRange(0, 0, 0, d.Doc.ParLength(0) - 1);
    d.Answer = [](size_t) { return 1; };
    EXPECT_TRUE(HyphenateManually(d.Doc, d.Doc.HyphOptions));
    const size_t first = d.Offers.size();
    ASSERT_GT(first, 0u);
    EXPECT_EQ(THyphenationDoc::Hyphens(d.Text(0)), int32_t(first));
    EXPECT_EQ(THyphenationDoc::Hyphens(d.Text(2)), 0);
    EXPECT_EQ(d.Messages.at(0), "Hyphenation is complete.");
    // Second pass declining everything: the words offered lose the hyphens.
    d.Doc.Selection->SetRange(0, 0, 0, d.Doc.ParLength(0) - 1);
    d.Answer = [](size_t) { return 0; };
    EXPECT_TRUE(HyphenateManually(d.Doc, d.Doc.HyphOptions));
    EXPECT_GT(d.Offers.size(), first);
    EXPECT_EQ(THyphenationDoc::Hyphens(d.Text(0)), 0);
}

TEST(ManualHyphenation, WithoutADialogNothingChanges) {
    THyphenationDoc d;
    ManualHyphenationDialogHook = nullptr;
    const std::string before = d.Dump();
    EXPECT_FALSE(HyphenateManually(d.Doc, d.Doc.HyphOptions));
    EXPECT_EQ(d.Dump(), before);
}

}  // namespace
}  // namespace vlx
