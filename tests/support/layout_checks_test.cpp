/*
 * Exercises the layout checks by giving each one trees where its relation holds and trees where it
 * is broken. Four tests work on box trees built by hand, so positions and heights are exact; the
 * paragraph placement test paginates a real RTF document and then damages the result. A holding
 * relation must give an empty text, and several broken ones must name the expected box, line or
 * page. Within a test the steps build on one another: a value changed for one expectation stays in
 * force until it is set back, so their order matters.
 */
#include "tests/support/layout_checks.h"

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "foundation/settings.h"
#include "tests/document/caret_test_support.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/box_tree.h"
#include "tests/support/layout_documents.h"

namespace vlx {
namespace {

using test::AddBox;
using test::PlaceLine;
using test::TPageTree;

// Reads the flag straight from the paragraph's format, so the keep chain cases depend on what they
// set there and not on the box's own IsKeptWithNext.
bool KeepFlag(TBox& box, int32_t i) { return box.Doc->Par(i)->Format.KeepWithNext > 0; }

// A page whose column is 480 twips tall, over four paragraphs "abcd" of a
// document (0 .. 3).
struct TSmallPage {
    // Must stay declared before Tree, whose initializer takes T.Doc.
    test::TCaretDoc T;
    TPageTree Tree{T.Doc};
    TBox* Text;

    // The region's bottom is counted from 1440 and the others from 0, so all of them, with the
    // text box, must change together to keep the height at 480.
    TSmallPage() {
        for (int32_t i = 0; i < 4; ++i) T.Text(u"abcd");
        Tree.Region->Bounds.Bottom = 1440 + 480;
        Tree.Column->Bounds.Bottom = 480;
        Tree.Story->Bounds.Bottom = 480;
        Text = AddBox(*Tree.Story, kBoxText, {0, 0, 9360, 480});
    }
};

TEST(LayoutChecks, LinesMustLieInsideTheirBoxes) {
    TSmallPage p;
    PlaceLine(*p.Text, 0, 0, 240, 0, 2);
    // The second line ends at 240 + 240 = 480, exactly the box's inner height, which still counts
    // as inside.
    TLine& last = PlaceLine(*p.Text, 0, 240, 240, 2);
    EXPECT_EQ(CheckLinesInsideBoxes(*p.Tree.Page), "");

    // The last line's space after may hang below the box, nothing else.
    last.Height = 400;
    // The line now ends at 240 + 400 = 640. Less a space after of 160 that is 480 and fits; with
    // 100 it is 540 and must fail.
    p.T.Doc.Par(0)->LayoutSpaceAfter = 160;
    EXPECT_EQ(CheckLinesInsideBoxes(*p.Tree.Page), "");
    p.T.Doc.Par(0)->LayoutSpaceAfter = 100;
    const std::string below = CheckLinesInsideBoxes(*p.Tree.Page);
    EXPECT_NE(below.find("page 0 > region 0 > column 0 > story 0 > text 0: line 1 of paragraph 0"), std::string::npos)
            << below;
    EXPECT_NE(below.find("ends below the box's inner height 480"), std::string::npos) << below;
    last.Height = 240;

    // Wider than the text width, unless a negative right indent allows it.
    last.Right = 9400;
    EXPECT_NE(CheckLinesInsideBoxes(*p.Tree.Page).find("wider than the box's text width 9360"), std::string::npos);
    // The limit 9400 is 40 beyond the text width; an indent of -100 allows up to 9460.
    p.T.Doc.Par(0)->Format.RightIndent = -100;
    EXPECT_EQ(CheckLinesInsideBoxes(*p.Tree.Page), "");

    last.BoxIndex = 0;
    EXPECT_NE(CheckLinesInsideBoxes(*p.Tree.Page)
                      .find("does not point back at the box at index 1 but at page 0 > "
                            "region 0 > column 0 > story 0 > text 0 index 0"),
              std::string::npos);
}

TEST(LayoutChecks, OnlyTheFirstLineMayPassABoxThatCouldNotGrow) {
    TSmallPage p;
    PlaceLine(*p.Text, 0, 0, 700);  // taller than the column
    EXPECT_NE(CheckLinesInsideBoxes(*p.Tree.Page), "");
    p.Tree.Column->MaxHeight = 480;  // forced growth stopped at the column's limit
    EXPECT_EQ(CheckLinesInsideBoxes(*p.Tree.Page), "");
    PlaceLine(*p.Text, 1, 700, 240);
    EXPECT_NE(CheckLinesInsideBoxes(*p.Tree.Page).find("line 0 of paragraph 1"), std::string::npos);
}

TEST(LayoutChecks, BoxesOfAColumnMustNotOverlap) {
    TSmallPage p;
    TBox* second = AddBox(*p.Tree.Story, kBoxText, {0, 400, 9360, 800});
    const std::string overlap = CheckBoxesDoNotOverlap(*p.Tree.Page);
    EXPECT_NE(overlap.find("story 0 > text 0 (0, 0, 9360, 480) overlaps page 0 > region 0 > column 0 > story 0 > "
                           "text 1 (0, 400, 9360, 800)"),
              std::string::npos)
            << overlap;
    // Moving the top from 400 to 480 removes the 80 twips of overlap; boxes that share an edge do
    // not overlap.
    second->Bounds = {0, 480, 9360, 800};
    EXPECT_EQ(CheckBoxesDoNotOverlap(*p.Tree.Page), "");

    // Cells side by side touch; a covered cell lies under its merged cell.
    TBox* table = AddBox(*p.Tree.Story, kBoxTable, {0, 800, 9360, 1600}, kKindTableBox);
    AddBox(*table, kBoxCell, {0, 0, 3000, 800}, kKindCellBox);
    AddBox(*table, kBoxCell, {3000, 0, 6000, 400}, kKindCellBox);
    // Spans 400 to 800 under the first cell, which covers 0 to 800 at the same width, so only the
    // flag keeps the pair from being reported.
    TBox* covered = AddBox(*table, kBoxCell | kBoxCoveredCell, {0, 400, 3000, 800}, kKindCellBox);
    EXPECT_EQ(CheckBoxesDoNotOverlap(*p.Tree.Page), "");
    covered->Flags &= ~kBoxCoveredCell;
    EXPECT_NE(CheckBoxesDoNotOverlap(*p.Tree.Page).find("table 2 > cell 0"), std::string::npos);
}

TEST(LayoutChecks, AKeepChainEndsABoxOnlyWhenItFillsIt) {
    struct TCase {
        const char* name;
        int32_t firstPar, lastPar;  // the box holds these paragraphs' lines
        bool lastWhole;             // the last paragraph ends in the box
        bool pageBreakAfter;        // paragraph 3 starts with a page break
        bool holds;
    };
    // Paragraphs 1 and 2 keep with the next: the chain is 1, 2 and 3's first line.
    const TCase cases[] = {
            {"ends before the chain", 0, 0, true, false, true},
            {"ends after a kept paragraph", 0, 1, true, false, false},
            {"ends inside a kept paragraph", 0, 2, false, false, false},
            {"ends after the chain's first line", 0, 3, false, false, true},
            {"the chain alone fills the box", 1, 2, true, false, true},
            {"a page break ends the chain", 0, 2, true, true, true},
    };
    for (const TCase& c : cases) {
        TSmallPage p;
        p.T.Doc.Par(1)->Format.KeepWithNext = 1;
        p.T.Doc.Par(2)->Format.KeepWithNext = 1;
        p.T.Doc.Par(3)->Format.PageBreakBefore = c.pageBreakAfter;
        for (int32_t i = c.firstPar; i <= c.lastPar; ++i) {
            // Lines get no height because only which paragraphs the box holds matters here. A last
            // paragraph that is not whole gets a line of 2 positions, fewer than the four letters
            // of its text, so the box ends inside it.
            if (i < c.lastPar || c.lastWhole)
                PlaceLine(*p.Text, i, 0, 0);
            else
                PlaceLine(*p.Text, i, 0, 0, 0, 2);
        }
        const std::string failure = CheckKeepChains(*p.Tree.Page, KeepFlag);
        EXPECT_EQ(failure.empty(), c.holds) << c.name << ": " << failure;
    }
}

TEST(LayoutChecks, EveryParagraphMustHaveItsLinesPlacedAndEveryPageALine) {
    TDoc doc;
    DocSettings.NoHeadersFooters = true;
    ASSERT_NE(ReadRtfText(doc, FixedLineRtf(FixedLinePars(10))), 0);
    doc.PaginateToEnd();
    DocSettings.NoHeadersFooters = false;
    ASSERT_EQ(doc.PageCount(), 2);
    EXPECT_EQ(CheckEveryParagraphPlaced(doc), "");

    // A line that left its box, and a page with nothing on it.
    TLine& line = *doc.Par(8)->LineAt(0);
    // Kept so that the line can be put back before the next check.
    const TLineBox box = line.Box;
    line.Box = nullptr;
    TPage* empty = TPage::Acquire(doc);
    // Pages 0 and 1 exist, so the added page takes index 2, the number the failure must name.
    empty->Index = 2;
    doc.Pages.Add(empty);
    const std::string failure = CheckEveryParagraphPlaced(doc);
    EXPECT_NE(failure.find("line 0 of paragraph 8 (of 1) has no box"), std::string::npos) << failure;
    EXPECT_NE(failure.find("page 2 holds no line"), std::string::npos) << failure;
    line.Box = box;
    // The page leaves the list before the test releases it, so the list never refers to a released
    // page.
    doc.Pages.Delete(2);
    empty->Release();

    // A paragraph never laid out.
    doc.Par(9)->Reformat(false, 0);
    EXPECT_NE(CheckEveryParagraphPlaced(doc).find("paragraph 9 has no lines"), std::string::npos);
}

TEST(LayoutChecks, TheDumpsOfTwoTreesDifferWhereTheirBoxesDo) {
    TPageTree a;
    TPageTree b;
    // The trees are built separately, so equal dumps also show that the text depends on the boxes'
    // contents and not on which objects they are.
    EXPECT_EQ(FirstDifference(DumpBoxTree(*a.Page), DumpBoxTree(*b.Page)), "");
    AddBox(*b.Story, kBoxText, {0, 0, 9360, 240});
    const std::string diff = FirstDifference(DumpBoxTree(*a.Page), DumpBoxTree(*b.Page));
    EXPECT_NE(diff.find("line 5 differs"), std::string::npos) << diff;
    EXPECT_NE(diff.find("(end)"), std::string::npos) << diff;
    EXPECT_NE(diff.find("text flags 8"), std::string::npos) << diff;
}

}  // namespace
}  // namespace vlx
