/*
 * Checks how the space above and below a paragraph is resolved against its neighbours. Each test
 * passes one spec per paragraph to the fixture, which builds the document and resolves it, then
 * reads the results by paragraph index. Stored formats stay the input; expectations look at the
 * separate layout values.
 */
#include <gtest/gtest.h>

#include <memory>

#include "document/document.h"
#include "document/paragraph.h"

namespace vlx {
namespace {

// Stored in place of a distance to request automatic spacing, which resolves here to 280 or 0
// depending on the neighbours.
constexpr int16_t kAuto = -20;

struct TParSpec {
    int16_t Before, After;
    int16_t Style = 0;
    int8_t Contextual = 0;
    int8_t InTable = 0;
};

// A document whose main text is the paragraphs, each resolved.
class ParagraphSpacingTest : public ::testing::Test {
protected:
    void Make(std::initializer_list<TParSpec> specs) {
        bool first = true;
        for (const TParSpec& s : specs) {
            // A new document already holds paragraph 0; adding one for the first spec too would
            // shift every index the tests use.
            TPar* par = first ? Doc.Par(0) : Doc.AddPar(kStoryMain);
            first = false;
            if (par->Length == 0) {
                par->AppendText(u"x");
                par->AppendSpecialChar(kCharParEnd);
            }
            par->Format.SpaceBefore = s.Before;
            par->Format.SpaceAfter = s.After;
            par->Format.Style = s.Style;
            par->Format.ContextualSpacing = s.Contextual;
            par->Format.InTable = s.InTable;
        }
        // Needs its own pass: the result depends on the following paragraph, which the loop above
        // has not yet created.
        for (int32_t i = 0; i < Doc.Pars.Count; ++i) Doc.Par(i)->ResolveLayoutSpacing();
    }
    int32_t Before(int32_t i) const { return Doc.Par(i)->LayoutSpaceBefore; }
    int32_t After(int32_t i) const { return Doc.Par(i)->LayoutSpaceAfter; }

    TDoc Doc;
};

TEST_F(ParagraphSpacingTest, AutomaticSpacingIsNoneAtTheStoryEndsAndCountsOnceBetween) {
    Make({{kAuto, kAuto}, {kAuto, kAuto}, {kAuto, kAuto}});
    EXPECT_EQ(Before(0), 0);
    EXPECT_EQ(After(0), 280);
    // 280 above and 280 below the gap: only 280 between the paragraphs.
    EXPECT_EQ(Before(1), 0);
    EXPECT_EQ(After(2), 0);
}

TEST_F(ParagraphSpacingTest, TheLargerSpaceCountsBetweenTwoParagraphs) {
    Make({{0, 100}, {300, 0}, {50, 0}});
    EXPECT_EQ(After(0), 100);
    EXPECT_EQ(Before(1), 200);  // 100 + 200 = 300 between them
    EXPECT_EQ(Before(2), 50);
}

TEST_F(ParagraphSpacingTest, ContextualSpacingDropsSpaceBetweenParagraphsOfOneStyle) {
    Make({{0, 200, 1, 1}, {200, 200, 1, 1}, {200, 0, 2, 1}});
    EXPECT_EQ(After(0), 0);
    EXPECT_EQ(Before(1), 0);
    EXPECT_EQ(After(1), 200);  // the next paragraph has another style
    EXPECT_EQ(Before(2), 0);   // reduced by the 200 above it
}

TEST_F(ParagraphSpacingTest, AutomaticSpaceAroundATableApplies) {
    // Unlike plain neighbours, where the second gap side drops to 0, the paragraph after the table
    // keeps its full 280.
    Make({{0, kAuto}, {kAuto, kAuto, 0, 0, 1}, {kAuto, 0}});
    EXPECT_EQ(After(0), 280);
    EXPECT_EQ(Before(2), 280);
}

}  // namespace
}  // namespace vlx
