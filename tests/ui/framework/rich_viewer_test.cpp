// The caret-markup viewer: its space adjustment, runs of markup, word
// wrapping and narrowing, and texts that end in a caret.

#include <gtest/gtest.h>

#include <memory>

#include "ui/framework/app.h"
#include "ui/framework/rich_viewer.h"

namespace vlx::testing {
namespace {

// Each test gets its own application and viewer. The application is declared first, so it exists
// when the viewer is constructed.
class RichViewer : public ::testing::Test {
protected:
    void TearDown() override { delete app; }
    TApp* app = new TApp();
    std::unique_ptr<TRichViewer> viewer = std::make_unique<TRichViewer>(nullptr);
};

TEST_F(RichViewer, SpacesBeforePunctuationAndAfterArticlesDoNotBreak) {
    struct TCase {
        const char16_t* Text;
        bool BuiltIn;
        const char16_t* Adjusted;
    };
    // Each replaced space becomes one no-break space, so the length stays the same: both spaces of
    // "Stop  !" are kept. BuiltIn adds the rule for articles, which ignores case. A caret counts
    // like punctuation, but the space after the tag in "x ^b y" stays breakable.
    const TCase cases[] = {
            {u"Name : value", false, u"Name\u00A0: value"},
            {u"Stop  !", false, u"Stop\u00A0\u00A0!"},
            {u"Open a file", true, u"Open a\u00A0file"},
            {u"Open a file", false, u"Open a file"},
            {u"Save THE document as An RTF", true, u"Save THE\u00A0document as An\u00A0RTF"},
            {u"x ^b y", false, u"x\u00A0^b y"},
            {u"", true, u""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RichViewerText(c.Text, c.BuiltIn), c.Adjusted) << std::u16string(c.Text).size();
}

TEST_F(RichViewer, TagsSwitchTheMarkupOfRuns) {
    viewer->SetBounds(0, 0, 2000, 100);
    // The second ^b turns bold off again, ^R gives colour 1 and ^d returns to the default state.
    // Five tags thus cut the text into six runs.
    viewer->SetText(u"plain^bbold^bafter^xnothing^Rred^dend");
    ASSERT_EQ(viewer->Lines.size(), 1u);
    const auto runs = viewer->LineRuns(0);
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_EQ(runs[0].Text, u"plain");
    EXPECT_FALSE(runs[0].State.Bold);
    EXPECT_EQ(runs[1].Text, u"bold");
    EXPECT_TRUE(runs[1].State.Bold);
    EXPECT_EQ(runs[2].Text, u"after");
    EXPECT_FALSE(runs[2].State.Bold);
    // An unknown tag is skipped with its character and changes nothing.
    EXPECT_EQ(runs[3].Text, u"nothing");
    // The unknown ^x still starts a new run, though its state equals that of the run before.
    EXPECT_EQ(runs[3].State, TRVState{});
    EXPECT_EQ(runs[4].Text, u"red");
    EXPECT_EQ(runs[4].State.Colour, 1);
    EXPECT_EQ(runs[5].State, TRVState{});
    EXPECT_GT(viewer->LineHeight, 0);
}

TEST_F(RichViewer, LinesBreakAtSpacesAndTheLineBreakTag) {
    viewer->SetBounds(0, 0, 2000, 100);
    viewer->SetText(u"one^ptwo^p^pthree");
    // Two line breaks in a row leave an empty line between them: "one", "two", "", "three".
    ASSERT_EQ(viewer->Lines.size(), 4u);
    EXPECT_EQ(viewer->LineRuns(1)[0].Text, u"two");
    EXPECT_TRUE(viewer->LineRuns(2).empty());
    // A word without spaces wider than the control is one line.
    viewer->SetBounds(0, 0, 30, 100);
    viewer->SetText(u"averyveryverylongwordwithoutanyspaces");
    EXPECT_EQ(viewer->Lines.size(), 1u);
    // Narrow: one word a line, no line wider than the room unless it is one word.
    viewer->SetBounds(0, 0, 80, 100);
    viewer->SetText(u"a few short words to wrap here and there");
    EXPECT_GT(viewer->Lines.size(), 2u);
    // Wrapping must use up some text on each line, or it would never reach the end.
    for (const TRVLine& line : viewer->Lines) EXPECT_GT(line.Length, 0);
}

// The viewer may get narrower only as long as its number of lines stays the same, here two.
TEST_F(RichViewer, FitWidthNarrowsUntilAThirdLineWouldAppear) {
    viewer->SetBounds(0, 0, 400, 100);
    viewer->SetText(u"Please click on the relevant button above to choose your default answer to this message.");
    ASSERT_EQ(viewer->Lines.size(), 2u);
    viewer->FitWidth(20);
    const int32_t fitted = viewer->Width;
    EXPECT_LT(fitted, 400);
    EXPECT_EQ(viewer->Lines.size(), 2u);
    // One pixel less brings the third line, which shows that FitWidth went as far as it could.
    // SetBounds wraps the text anew by itself.
    viewer->SetBounds(0, 0, fitted - 1, 100);
    EXPECT_EQ(viewer->Lines.size(), 3u);
    // A minimum above the width changes nothing.
    viewer->SetBounds(0, 0, 400, 100);
    viewer->FitWidth(500);
    EXPECT_EQ(viewer->Width, 400);
}

// A caret at the end has no tag character after it, and a reader that skips two characters
// regardless would run past the text.
TEST_F(RichViewer, TextsEndingInACaretAreBounded) {
    viewer->SetBounds(0, 0, 100, 100);
    for (const char16_t* text : {u"^", u"end^", u"^^^^^", u"^b^", u"word ^", u"^p^"}) {
        viewer->SetText(text);
        size_t covered = 0;
        // A line's Length counts the markup too, so the lines together must cover the text
        // exactly: "end^" covers 4 characters, although its run shows 3.
        for (const TRVLine& line : viewer->Lines) covered += size_t(line.Length);
        EXPECT_EQ(covered, viewer->GetText().size()) << std::u16string(text).size();
        for (size_t i = 0; i < viewer->Lines.size(); ++i)
            for (const auto& run : viewer->LineRuns(i)) EXPECT_EQ(run.Text.find(u'^'), std::u16string::npos);
    }
    viewer->SetText(u"end^");
    EXPECT_EQ(viewer->LineRuns(0)[0].Text, u"end");
}

}  // namespace
}  // namespace vlx::testing
