/*
 * Reads small outlines written as RTF into a document, attaches a window and checks which
 * paragraphs a collapsed heading hides. Data runs from the outline string through the RTF reader
 * into the paragraphs' Collapsed flags; UpdateCollapsedBlocks turns those flags into blocks of
 * hidden paragraphs, and the tests compare the blocks, the visibility lookups and the page layout
 * with each other. A window has to be attached for anything to be hidden, and it has to be
 * detached before it is destroyed. The global EditOptions is shared by the tests, so the fixture
 * puts the changed option back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/collapsed_headings.h"
#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "foundation/settings.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// A paragraph of a small outline: "1".."9" a heading of that level, "b" body
// text, "T" a table row of two cells (three paragraphs), "c" a collapsed
// heading of level 1, "d" a collapsed heading of level 2.
std::string OutlineRtf(const std::string& outline) {
    std::string body;
    // Counts outline letters, not paragraphs: in "Tb" the table takes 0, so the body text reads
    // "Text 1" although it is paragraph 3.
    int32_t n = 0;
    for (const char c : outline) {
        const std::string text = "Text " + std::to_string(n++);
        if (c == 'T') {
            body += "\\pard\\trowd\\cellx2000\\cellx4000\\intbl A\\cell B\\cell\\row\\pard ";
        } else if (c == 'b') {
            body += "\\pard " + text + "\\par ";
        } else if (c == 'c' || c == 'd') {
            body += "\\pard\\outlinelevel" + std::to_string(c - 'c') + "\\collapsedh " + text + "\\par ";
        } else {
            // The RTF level is zero-based while the outline digit starts at 1, so "2" writes
            // outlinelevel1; "c" and "d" above give 0 and 1 in the same way.
            body += "\\pard\\outlinelevel" + std::to_string(c - '1') + " " + text + "\\par ";
        }
    }
    // The closing "End" paragraph is body text added to every outline, so expected indexes must
    // count it: "bc" has three paragraphs, and the block under "c" is {2, 2}.
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + body + "\\pard End\\par}";
}

using TBlockList = std::vector<std::pair<int32_t, int32_t>>;

class CollapsedHeadingsTest : public testing::Test {
protected:
    // Window is declared after Doc and so is destroyed first; clearing Form here keeps Doc's own
    // destructor from seeing a pointer to a dead window.
    ~CollapsedHeadingsTest() override {
        Doc.Form = nullptr;
        EditOptions.CollapsibleHeadings = SavedOption;
    }
    // The window is attached after reading and given a fixed client area, so the layout does not
    // depend on a real screen. A failed ASSERT leaves this helper but not the test that called it.
    void Read(const std::string& rtf) {
        ASSERT_NE(ReadRtfText(Doc, rtf), 0);
        Window.ClientWidth = 800;
        Window.ClientHeight = 600;
        Window.ClientRect = {0, 0, 800, 600};
        Doc.Form = &Window;
    }
    void ReadOutline(const std::string& outline) { Read(OutlineRtf(outline)); }
    // Rebuilds the blocks from the flags before listing them, so a test may call it straight after
    // a toggle. The pairs hold the first and last hidden paragraph, both included.
    TBlockList Found() {
        Doc.UpdateCollapsedBlocks();
        std::vector<std::pair<int32_t, int32_t>> out;
        for (const auto& b : CollapsedBlocks(Doc)) out.emplace_back(b.First, b.Last);
        return out;
    }
    // Layout has reached a paragraph when its first line sits in a box and that box leads to a
    // page; a paragraph skipped by the layout fails one of the three conditions.
    bool Placed(int32_t i) {
        const TPar& par = *Doc.Par(i);
        return par.LineCount() > 0 && par.LineAt(0)->Box && PageOfLine(par.LineAt(0));
    }

    // Taken while the fixture is constructed, before a test body can change the option.
    uint8_t SavedOption = EditOptions.CollapsibleHeadings;
    TDoc Doc;
    TDocFormBase Window{Doc};
};

TEST_F(CollapsedHeadingsTest, BlocksRunDownToTheNextHeadingOfTheSameOrAHigherLevel) {
    // A table row is three paragraphs: two cells and the row's end.
    const struct {
        const char* Outline;
        TBlockList Expected;
    } cases[] = {
            {"c2bT1b", {{1, 5}}},          // level-2 headings and tables under a level-1 heading
            {"cb1bcb", {{1, 1}, {5, 6}}},  // each collapsed heading its own block
            {"cdb1b", {{1, 2}}},           // a collapsed level-2 heading inside adds nothing
            {"1db2b", {{2, 2}}},           // a level-2 block ends at the next level-2 heading
            {"cT", {{1, 4}}},              // a heading followed by a table; the last paragraph may be hidden
            {"c1b", {}},                   // the same level follows: nothing under it
            {"bc", {{2, 2}}},              // the body text closing the document goes under it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Outline);
        TDoc doc;
        TDocFormBase window(doc);
        ASSERT_NE(ReadRtfText(doc, OutlineRtf(c.Outline)), 0);
        doc.Form = &window;
        doc.UpdateCollapsedBlocks();
        TBlockList got;
        for (const auto& b : CollapsedBlocks(doc)) got.emplace_back(b.First, b.Last);
        EXPECT_EQ(got, c.Expected);
        for (const auto& [first, last] : got) {
            // The paragraph just above a block is its collapsed heading. It stays visible, and it
            // is where NearestVisiblePar leads from every paragraph of the block, including those
            // under a nested collapsed heading.
            EXPECT_FALSE(doc.IsParHidden(first - 1));
            for (int32_t i = first; i <= last; ++i) {
                EXPECT_TRUE(doc.IsParHidden(i)) << i;
                EXPECT_EQ(doc.NearestVisiblePar(i), first - 1);
            }
        }
        doc.Form = nullptr;
    }
}

TEST_F(CollapsedHeadingsTest, WhichParagraphsCanCollapse) {
    ReadOutline("12b1T11b");
    // 0 "1", 1 "2", 2 b, 3 "1", 4-6 table, 7 "1", 8 "1", 9 b, 10 End.
    const struct {
        int32_t Par;
        bool Can;
    } cases[] = {{0, true},  {1, true}, {2, false}, {3, true},   {4, false},  {6, false},
                 {7, false}, {8, true}, {9, false}, {10, false}, {-1, false}, {99, false}};
    // Paragraph 7 is refused because paragraph 8 has the same level and leaves nothing under it,
    // while 3 qualifies through the table below it. Indexes outside the document, -1 and 99, give
    // false.
    for (const auto& c : cases) EXPECT_EQ(CanCollapseHeading(Doc, c.Par), c.Can) << c.Par;
    // With the option at 2 the feature is off: a heading that qualified a moment ago no longer
    // does, and toggling reports false.
    EditOptions.CollapsibleHeadings = 2;
    EXPECT_FALSE(CanCollapseHeading(Doc, 0));
    EXPECT_FALSE(Doc.IsCollapsibleHeading(0));
    EXPECT_FALSE(ToggleCollapsedHeading(Doc, TDocPos{0, 0, 0, 0}));
}

TEST_F(CollapsedHeadingsTest, LayoutSkipsTheHiddenTextAndTogglingShowsItAgain) {
    // Heading 0, body 1 to 120, heading 121, body 122 and "End" 123. The body must fill more than
    // two pages, or the drop to one page after collapsing would prove little.
    std::string outline = "1";
    for (int32_t i = 0; i < 120; ++i) outline += 'b';
    outline += "1b";
    ReadOutline(outline);
    Doc.PaginateToEnd();
    const int32_t pages = Doc.PageCount();
    ASSERT_GT(pages, 2);
    ASSERT_TRUE(ToggleCollapsedHeading(Doc, TDocPos{0, 0, 0, 0}));
    EXPECT_EQ(Found(), (TBlockList{{1, 120}}));
    EXPECT_EQ(Doc.Caret.Par, 0);
    Doc.PaginateToEnd();
    EXPECT_EQ(Doc.PageCount(), 1);
    EXPECT_TRUE(Placed(0));
    EXPECT_TRUE(Placed(121));
    // First, middle and last paragraph of the block, so that an error at either edge shows.
    for (int32_t i : {1, 60, 120}) EXPECT_FALSE(Placed(i)) << i;
    EXPECT_TRUE(Doc.PaginationDone());
    // Not an edit: nothing to undo, the document is not modified.
    EXPECT_FALSE(Doc.Modified);

    ASSERT_TRUE(ToggleCollapsedHeading(Doc, TDocPos{0, 0, 0, 0}));
    EXPECT_EQ(Found(), TBlockList{});
    Doc.PaginateToEnd();
    // Expanding has to bring back the earlier page count, which shows that the skipped paragraphs
    // are laid out again.
    EXPECT_EQ(Doc.PageCount(), pages);
    for (int32_t i : {1, 60, 120}) EXPECT_TRUE(Placed(i)) << i;
}

TEST_F(CollapsedHeadingsTest, ExpandingTheOuterHeadingLeavesTheInnerCollapsed) {
    ReadOutline("cbdbb1b");
    // 0 c, 1 b, 2 d, 3 b, 4 b, 5 "1", 6 b.
    EXPECT_EQ(Found(), (TBlockList{{1, 4}}));
    ASSERT_TRUE(ToggleCollapsedHeading(Doc, TDocPos{0, 0, 0, 0}));
    // While the outer heading was collapsed, the flag of heading 2 was kept but added no block of
    // its own; now it hides 3 to 4, and heading 2 itself is visible.
    EXPECT_EQ(Found(), (TBlockList{{3, 4}}));
    EXPECT_FALSE(Doc.IsParHidden(2));
    EXPECT_TRUE(Doc.IsParHidden(3));
}

TEST_F(CollapsedHeadingsTest, RevealingAPositionExpandsEveryHeadingHidingIt) {
    ReadOutline("cbdbb1b");
    // Paragraph 3 lies under heading 2 and, through it, under heading 0. Paginating to a position
    // there clears both flags, since clearing one would leave it hidden.
    TDocPos pos{3, 2, 0, 0};
    Doc.PaginateToPos(pos, 0);
    EXPECT_EQ(Found(), TBlockList{});
    EXPECT_EQ(Doc.Par(0)->Format.Collapsed, 0);
    EXPECT_EQ(Doc.Par(2)->Format.Collapsed, 0);
    EXPECT_TRUE(Placed(3));

    // ExpandToReveal opens only what hides the fragment.
    TDoc doc;
    TDocFormBase window(doc);
    ASSERT_NE(ReadRtfText(doc, OutlineRtf("cbbcbb")), 0);
    doc.Form = &window;
    // Paragraphs are 0 c, 1 b, 2 b, 3 c, 4 b, 5 b, 6 End. The range lies in 4, under heading 3
    // alone, so heading 0 keeps its flag; the second call finds nothing left to expand and returns
    // false.
    TDocRange range;
    MakeParRange(4, 0, 1, range);
    TPooledFragment fragment(FragmentFromRange(range));
    EXPECT_TRUE(ExpandToReveal(doc, *fragment));
    EXPECT_EQ(doc.Par(0)->Format.Collapsed, 1);
    EXPECT_EQ(doc.Par(3)->Format.Collapsed, 0);
    EXPECT_FALSE(ExpandToReveal(doc, *fragment));
    doc.Form = nullptr;
}

TEST_F(CollapsedHeadingsTest, AFootnoteWhoseReferenceIsHiddenIsHiddenAndRevealingItExpands) {
    Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 \\pard\\outlinelevel0\\collapsedh Heading\\par "
         "\\pard Body{\\super\\chftn{\\footnote\\pard{\\super\\chftn} The note}} text\\par "
         "\\pard\\outlinelevel0 Next\\par \\pard End\\par}");
    // Footnote paragraphs are stored after the main story, outside the block of main paragraphs
    // under the heading. The note is hidden through its reference in paragraph 1, and revealing
    // the note has to expand the heading above that reference.
    const int32_t note = Doc.StoryFirstPar(kStoryFootnotes);
    ASSERT_GT(note, 0);
    EXPECT_TRUE(Doc.IsParHidden(1));
    EXPECT_TRUE(IsNoteHiddenByCollapse(Doc, note));
    EXPECT_TRUE(Doc.IsParHidden(note));
    TDocRange range;
    MakeParRange(note, 0, 3, range);
    TPooledFragment fragment(FragmentFromRange(range));
    EXPECT_TRUE(ExpandToReveal(Doc, *fragment));
    EXPECT_EQ(Doc.Par(0)->Format.Collapsed, 0);
    EXPECT_FALSE(IsNoteHiddenByCollapse(Doc, note));
    EXPECT_FALSE(Doc.IsParHidden(1));
}

TEST_F(CollapsedHeadingsTest, SwitchingTheFeatureOffClearsEveryFlag) {
    ReadOutline("cbdb1cb");
    // The blocks are {1, 3} and {6, 7}; the nested "d" gives no third one, yet its flag must be
    // cleared too. The second call returns false because no flag is left.
    EXPECT_EQ(Found().size(), 2u);
    EXPECT_TRUE(ClearCollapsedHeadings(Doc));
    for (int32_t i = 0; i < Doc.Pars.Count; ++i) EXPECT_EQ(Doc.Par(i)->Format.Collapsed, 0) << i;
    EXPECT_EQ(Found(), TBlockList{});
    EXPECT_FALSE(ClearCollapsedHeadings(Doc));
}

TEST_F(CollapsedHeadingsTest, ADocumentWithoutAWindowHidesNothing) {
    ReadOutline("cbb1b");
    Doc.Form = nullptr;
    EXPECT_FALSE(Doc.IsParHidden(1));
    // With nothing hidden, a paragraph is its own nearest visible one.
    EXPECT_EQ(Doc.NearestVisiblePar(2), 2);
    Doc.PaginateToEnd();
    EXPECT_TRUE(Placed(1));
    // The flag stays for the file.
    EXPECT_EQ(Doc.Par(0)->Format.Collapsed, 1);
}

TEST_F(CollapsedHeadingsTest, TheFlagIsReadAndWrittenAsRtf) {
    ReadOutline("cb1b");
    EXPECT_EQ(Doc.Par(0)->Format.Collapsed, 1);
    EXPECT_EQ(Doc.Par(2)->Format.Collapsed, 0);
    const std::string saved = SavedRtf(Doc);
    EXPECT_NE(saved.find("\\collapsedh"), std::string::npos);

    // Kept out of files: not restored on reading, not written.
    EditOptions.CollapsibleHeadings = 1;
    TDoc other;
    ASSERT_NE(ReadRtfText(other, OutlineRtf("cb1b")), 0);
    EXPECT_EQ(other.Par(0)->Format.Collapsed, 0);
    // Doc still carries the flag in memory from the first reading, so its absence here comes from
    // the writer.
    EXPECT_EQ(SavedRtf(Doc).find("\\collapsedh"), std::string::npos);
}

TEST_F(CollapsedHeadingsTest, BadInputIsBounded) {
    // The flag on body text, in a table and on the last paragraph hides
    // nothing.
    Read("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 \\pard\\collapsedh Body\\par "
         "\\pard\\trowd\\cellx2000\\intbl\\outlinelevel0\\collapsedh A\\cell\\row "
         "\\pard\\outlinelevel0\\collapsedh Last}");
    EXPECT_EQ(Found(), TBlockList{});
    Doc.PaginateToEnd();
    for (int32_t i = 0; i < Doc.Pars.Count; ++i) EXPECT_FALSE(Doc.IsParHidden(i)) << i;

    // Nine levels nested, each collapsed: one block; revealing the deepest
    // expands all nine.
    std::string nested;
    for (int32_t level = 0; level < 9; ++level)
        nested += "\\pard\\outlinelevel" + std::to_string(level) + "\\collapsedh H\\par ";
    TDoc deep;
    TDocFormBase deepWindow(deep);
    ASSERT_NE(ReadRtfText(deep, "{\\rtf1\\ansi " + nested + "\\pard Body\\par\\pard End\\par}"), 0);
    deep.Form = &deepWindow;
    deep.UpdateCollapsedBlocks();
    ASSERT_EQ(CollapsedBlocks(deep).size(), 1u);
    // Headings 0 to 8, "Body" 9 and "End" 10: the outermost heading's block reaches the end of the
    // document and takes in all the others.
    EXPECT_EQ(CollapsedBlocks(deep)[0].Last, 10);
    TDocPos pos{9, 0, 0, 0};
    deep.PaginateToPos(pos, 0);
    for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(deep.Par(i)->Format.Collapsed, 0) << i;
    deep.Form = nullptr;

    // Ten thousand collapsed headings, each with a paragraph under it.
    std::string many = "{\\rtf1\\ansi ";
    for (int32_t i = 0; i < 10000; ++i) many += "\\pard\\outlinelevel0\\collapsedh H\\par\\pard b\\par ";
    many += "\\pard End\\par}";
    TDoc big;
    TDocFormBase bigWindow(big);
    ASSERT_NE(ReadRtfText(big, many), 0);
    big.Form = &bigWindow;
    // Headings take the even indexes and their text the odd ones, so 19998 is the last heading and
    // 19999 its text. Every heading ends the block before it, giving one block per heading.
    EXPECT_EQ(big.UpdateCollapsedBlocks(), 10000);
    EXPECT_TRUE(big.IsParHidden(19999));
    EXPECT_FALSE(big.IsParHidden(19998));
    EXPECT_EQ(big.NearestVisiblePar(19999), 19998);
    big.PaginateToEnd();
    EXPECT_TRUE(big.PaginationDone());
    big.Form = nullptr;
}

}  // namespace
}  // namespace vlx
