/*
 * Checks how a text box on a page takes the lines of paragraphs: stacking and growing, stopping
 * part way, spacing, keep rules, breaks, drop caps, table cells and footnotes. The fixture builds
 * a page, region, column and story box by hand; a test puts paragraphs into the main story, makes
 * the page, opens a text box and calls LayOut on it with a document range. LayOut answers with
 * result bits and moves the start of the range to the first text it did not place, so the tests
 * read both and then the lines and boxes. A range left over from one page can be passed on to a
 * box of the next.
 */
#include <gtest/gtest.h>

#include <string>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/layout/box_fill.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "tests/document/paragraph_test_util.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// As a space before or after this is not a distance of -20: the automatic spacing test below gets
// 280 out of it.
constexpr int16_t kAuto = -20;

const std::u16string kWords =
        u"Text boxes fill with the lines of their paragraphs while the page gives them room, and the rest "
        u"goes on to the next box.";

// A page with one column and its main-text story box; text boxes are
// stacked in the story box. The page's text height is given in lines of
// the plain test paragraph.
class BoxFillTest : public testing::Test {
protected:
    // AddPar appends to the story, so it has to be empty for the first paragraph of a test to have
    // index 0.
    BoxFillTest() { test::ClearStories(Doc); }
    ~BoxFillTest() override {
        // This body runs before the members are destroyed, so the page is released while Doc still
        // exists. A test that releases its last page itself must set Page to null, or the page
        // would be released twice.
        if (Page) Page->Release();
    }

    // The old content is cleared first, so paragraph indexes in the test count from the start of
    // the RTF text. True when the reader returns anything but 0.
    bool Read(const std::string& rtf) {
        Doc.ClearContent();
        return ReadRtfText(Doc, rtf) != 0;
    }
    // The end mark comes after the text because it closes the paragraph, and it takes a position
    // of its own. The reference lets a caller set further formatting before the layout; LayOut
    // reads the format only when it is called.
    TPar& Add(const std::u16string& text, int32_t before = 0, int32_t after = 0) {
        TPar* par = Doc.AddPar(kStoryMain);
        par->AppendText(text);
        par->AppendSpecialChar(kCharParEnd);
        par->Format.SpaceBefore = int16_t(before);
        par->Format.SpaceAfter = int16_t(after);
        return *par;
    }
    // The height of one plain line at the column's width.
    int32_t LineHeight() {
        // release() takes the probe away from its smart pointer, so it must be deleted below,
        // after the height has been copied out of its line. Doc is set by hand before the runs are
        // resolved, since the probe is not added through AddPar.
        TPar& probe = *Doc.NewPar().release();
        probe.AppendText(u"x");
        probe.AppendSpecialChar(kCharParEnd);
        probe.Doc = &Doc;
        probe.ResolveRuns();
        probe.FormatLines(0, kWidth, nullptr);
        const int32_t h = probe.LineAt(0)->Height;
        delete &probe;
        return h;
    }
    // The bounds include both margins, so exactly textHeight is left between the insets: 500 gives
    // a page 3380 high with 1440 above and below. Page and the box pointers are overwritten, so
    // the caller must first release the previous page or keep its own pointer to it.
    void MakePage(int32_t textHeight) {
        Page = TPage::Acquire(Doc);
        Page->Bounds = {0, 0, 12240, 2 * kMargin + textHeight};
        Page->Insets = {0, kMargin, 0, kMargin};
        // Bounds are relative to the parent, which is why the column and the story start at top 0
        // although the region lies below the margin. Each box starts with bottom equal to top,
        // without height, and grows as text goes in.
        Region = AddBox(*Page, kBoxRegion, {0, kMargin, 12240, kMargin});
        Column = AddBox(*Region, kBoxColumn, {1440, 0, 1440 + kWidth, 0});
        Story = AddBox(*Column, kBoxStory, {0, 0, kWidth, 0});
        Story->Story = kStoryMain;
    }
    // Starts where the last child of the story box ends, or at 0 in an empty one, and has no
    // height yet. The bottom is read at this moment, so the box above should be filled before the
    // next one is made.
    TBox* NewTextBox() {
        const int32_t top = Story->ChildCount() ? Story->Child(Story->ChildCount() - 1)->Bounds.Bottom : 0;
        TBox* box = AddBox(*Story, kBoxText, {0, top, kWidth, top});
        box->Story = kStoryMain;
        return box;
    }
    // Acquire names the parent but AddChild is what puts the box into the tree; flags and bounds
    // are set in between, so the parent receives a finished box. Tests release only the page, not
    // the boxes made here.
    static TBox* AddBox(TBox& parent, uint32_t flags, TRect bounds) {
        TBox* box = TBox::Acquire(parent, kKindBox);
        box->Flags = flags;
        box->Bounds = bounds;
        parent.AddChild(box);
        return box;
    }
    // Lays paragraphs from..to into the box one call each, as pagination
    // does, until one does not finish; the last result.
    uint8_t LayOutPars(TBox& box, int32_t from, int32_t to, TDocRange& range) {
        // This is also the answer when from is greater than to; range is then left as it was.
        uint8_t result = kLayoutNothing;
        for (int32_t p = from; p <= to; ++p) {
            // The range is built anew for each paragraph, so after the loop it tells where the
            // last call stopped and nothing about earlier paragraphs.
            MakeDocRange(p, 0, p, Doc.Par(p)->Length, range);
            result = box.LayOut(range);
            // A break bit stops the loop even beside kLayoutAll: the paragraph is placed, but what
            // follows belongs to another column or page.
            if (!(result & kLayoutAll) || (result & kLayoutBreaks)) break;
        }
        return result;
    }
    int32_t PlacedLines(const TPar& par) const {
        int32_t n = 0;
        // A line that no box has taken has a null Box; the comparison counts as 1 for each line
        // that was taken.
        for (int32_t i = 0; i < par.LineCount(); ++i) n += par.LineAt(i)->Box != nullptr;
        return n;
    }

    // Both are in twips, 1440 to the inch. The width is small enough for kWords to wrap into
    // several lines.
    static constexpr int32_t kMargin = 1440;
    static constexpr int32_t kWidth = 4000;
    TDoc Doc;
    TPage* Page = nullptr;
    TBox* Region = nullptr;
    TBox* Column = nullptr;
    TBox* Story = nullptr;
};

TEST_F(BoxFillTest, LinesStackInTheBoxWhichGrowsWithThem) {
    Add(kWords);
    Add(u"Short.");
    MakePage(20 * LineHeight());
    TBox& box = *NewTextBox();
    TDocRange range;
    ASSERT_EQ(LayOutPars(box, 0, 1, range), kLayoutAll);
    // Both paragraphs are done, so the start stands at index 2, one past the last paragraph.
    EXPECT_EQ(range.Start.Par, 2);
    const int32_t lines = box.Lines.Count;
    // More than two lines for two paragraphs means that the first one wrapped, so the loop below
    // sees lines of the same paragraph and of different ones.
    ASSERT_GT(lines, 2);
    // The sum of the heights so far must be the top of the next line. There is no gap between
    // paragraphs outside the lines, as their spacing is part of the line heights.
    int32_t y = 0;
    for (int32_t i = 0; i < lines; ++i) {
        const TLine& line = *box.LineAt(i);
        EXPECT_EQ(line.Top, y);
        EXPECT_EQ(line.Box, &box);
        EXPECT_EQ(line.BoxIndex, i);
        y += line.Height;
    }
    EXPECT_EQ(box.ContentHeight, y);
    EXPECT_GE(box.Height(), y);
    // Snapshots are taken to undo a layout; one left over would mean that a trial was neither kept
    // nor undone.
    EXPECT_TRUE(Page->Snapshots.empty());
}

TEST_F(BoxFillTest, AParagraphLongerThanThePageStopsInsideItAndGoesOnInTheNextBox) {
    TPar& par = Add(kWords + kWords + kWords);
    // Three lines of room for a paragraph of more lines, so the call has to stop inside it.
    MakePage(3 * LineHeight());
    TBox& box = *NewTextBox();
    TDocRange range;
    MakeDocRange(0, 0, 0, par.Length, range);
    ASSERT_EQ(box.LayOut(range), kLayoutPart);
    EXPECT_EQ(box.Lines.Count, 3);
    EXPECT_EQ(range.Start.Par, 0);
    EXPECT_EQ(range.Start.Offset, par.LineAt(3)->First);
    EXPECT_LE(box.ContentHeight, box.Height());

    // The rest fills a fresh page from the line that did not fit.
    Page->Release();
    MakePage(100 * LineHeight());
    TBox& next = *NewTextBox();
    ASSERT_EQ(next.LayOut(range), kLayoutAll);
    EXPECT_EQ(next.LineAt(0), par.LineAt(3));
    EXPECT_EQ(next.LineAt(0)->Top, 0);
}

TEST_F(BoxFillTest, AFullBoxPlacesNothingAndTheRangeStays) {
    Add(kWords);
    Add(u"Does not fit.");
    MakePage(LineHeight());
    TBox& box = *NewTextBox();
    TDocRange range;
    // Without widow control only the room decides how many lines stay.
    Doc.Par(0)->Format.WidowControl = 0;
    // The first paragraph needs more than one line, so the loop ends with it and the second is
    // never tried here.
    EXPECT_EQ(LayOutPars(box, 0, 1, range), kLayoutPart);
    TDocRange second;
    // A range of its own tries the second paragraph in the box that is already full. The copy
    // shows afterwards that a call that places nothing leaves the start alone.
    MakeDocRange(1, 0, 1, Doc.Par(1)->Length, second);
    const TDocRange before = second;
    EXPECT_EQ(box.LayOut(second), kLayoutNothing);
    EXPECT_EQ(second.Start.Par, before.Start.Par);
    EXPECT_EQ(second.Start.Offset, before.Start.Offset);
}

TEST_F(BoxFillTest, PageAndColumnBreaksEndTheCallAfterTheirLine) {
    struct TCase {
        TSpecialChar Break;
        uint8_t Bit;
    };
    for (const TCase c : {TCase{kCharPageBreak, kLayoutPageBreak}, TCase{kCharColumnBreak, kLayoutColumnBreak}}) {
        test::ClearStories(Doc);
        TPar& par = *Doc.AddPar(kStoryMain);
        par.AppendText(u"Before");
        par.AppendSpecialChar(c.Break);
        par.AppendText(u"after");
        par.AppendSpecialChar(kCharParEnd);
        // There is room for twenty lines, so only the break can end the call after the first.
        MakePage(20 * LineHeight());
        TBox& box = *NewTextBox();
        TDocRange range;
        MakeDocRange(0, 0, 0, par.Length, range);
        const uint8_t result = box.LayOut(range);
        // kLayoutPart is set as well because text of the range is left after the break.
        EXPECT_EQ(result, kLayoutPart | c.Bit);
        EXPECT_EQ(box.Lines.Count, 1);
        // The six letters of the word take offsets 0 to 5 and the break offset 6, on the same
        // line; the rest starts at 7.
        EXPECT_EQ(range.Start.Offset, 7);
        Page->Release();
        Page = nullptr;
    }
}

// ---- spacing ----

TEST_F(BoxFillTest, AutomaticSpacingCountsOnceBetweenParagraphsAndNotAtTheBoxStart) {
    // All three paragraphs ask for automatic space on both sides, so each inner gap is asked for
    // twice.
    for (int32_t i = 0; i < 3; ++i) Add(u"Automatic.", kAuto, kAuto);
    MakePage(20 * LineHeight());
    TBox& box = *NewTextBox();
    TDocRange range;
    ASSERT_EQ(LayOutPars(box, 0, 2, range), kLayoutAll);
    EXPECT_EQ(Doc.Par(0)->LayoutSpaceBefore, 0);
    EXPECT_EQ(Doc.Par(0)->LayoutSpaceAfter, 280);
    // 280 below the first and 280 above the second: 280 between them.
    EXPECT_EQ(Doc.Par(1)->LayoutSpaceBefore, 0);
    EXPECT_EQ(Doc.Par(1)->LayoutSpaceAfter, 280);
    EXPECT_EQ(Doc.Par(2)->LayoutSpaceAfter, 0);  // the story's last
    EXPECT_EQ(box.LineAt(1)->Top - box.LineAt(0)->Top, box.LineAt(0)->Height);
    EXPECT_EQ(box.LineAt(0)->Height - box.LineAt(2)->Height, 280);
}

TEST_F(BoxFillTest, ContextualSpacingKeepsOnlyTheOuterSpaces) {
    // Without a paragraph above, the first of the pair would stand at the top of the page and lose
    // its 200 for that reason instead.
    Add(u"Filler.");
    for (int32_t i = 0; i < 2; ++i) {
        TPar& par = Add(u"Same style.", 200, 300);
        par.Format.Style = 1;
        par.Format.ContextualSpacing = 1;
    }
    MakePage(20 * LineHeight());
    TBox& box = *NewTextBox();
    TDocRange range;
    ASSERT_EQ(LayOutPars(box, 0, 2, range), kLayoutAll);
    EXPECT_EQ(Doc.Par(1)->LayoutSpaceBefore, 200);
    // Neither the 300 below the first nor the 200 above the second is used, since both have the
    // same style and ask for contextual spacing.
    EXPECT_EQ(Doc.Par(1)->LayoutSpaceAfter, 0);
    EXPECT_EQ(Doc.Par(2)->LayoutSpaceBefore, 0);
    // A fixed space after stays on the story's last paragraph, unlike the automatic one in the
    // test before.
    EXPECT_EQ(Doc.Par(2)->LayoutSpaceAfter, 300);
}

TEST_F(BoxFillTest, NoSpaceBeforeAtTheTopOfAPageUnlessThePageWasAskedFor) {
    struct TCase {
        bool PageBreakBefore;
        int32_t Expected;
    };
    for (const TCase c : {TCase{false, 0}, TCase{true, 400}}) {
        test::ClearStories(Doc);
        Add(u"First.");
        Add(u"Second.", 400).Format.PageBreakBefore = c.PageBreakBefore;
        MakePage(20 * LineHeight());
        TBox& box = *NewTextBox();
        TDocRange range;
        // The range starts at the second paragraph, which makes it the first text on this page
        // although it is not the first of the story.
        MakeDocRange(1, 0, 1, Doc.Par(1)->Length, range);
        // No break bit is set in either case: on a page without text the page break before is
        // already satisfied and must not ask for another page.
        ASSERT_EQ(box.LayOut(range), kLayoutAll);
        EXPECT_EQ(Doc.Par(1)->LayoutSpaceBefore, c.Expected);
        Page->Release();
        Page = nullptr;
    }
}

TEST_F(BoxFillTest, APageBreakBeforeEndsAPageThatHoldsText) {
    Add(u"First.");
    Add(u"Second.").Format.PageBreakBefore = 1;
    MakePage(20 * LineHeight());
    TBox& box = *NewTextBox();
    TDocRange range;
    const uint8_t result = LayOutPars(box, 0, 1, range);
    // This is the answer of the second call. The break comes before any of its lines, so nothing
    // is placed and the start stays on the paragraph.
    EXPECT_EQ(result, kLayoutNothing | kLayoutPageBreak);
    EXPECT_EQ(range.Start.Par, 1);
    EXPECT_EQ(box.Lines.Count, 1);
}

TEST_F(BoxFillTest, TheLastLineGoesWithoutItsSpaceAfterAtTheBottomOfThePage) {
    Add(u"Filler.");
    Add(u"Last line.", 0, 600);
    // The two lines fit exactly. With its 600 below, the last line would be 600 too high for the
    // page, and it is still placed.
    MakePage(2 * LineHeight());
    TBox& box = *NewTextBox();
    TDocRange range;
    ASSERT_EQ(LayOutPars(box, 0, 1, range), kLayoutAll);
    EXPECT_EQ(box.Lines.Count, 2);
    EXPECT_EQ(range.Start.Par, 2);
}

// ---- widows, orphans and keeping lines together ----

// A filler line, then a paragraph of n lines with the rule, on a page of
// room lines; what of the paragraph the box took.
struct TKeepCase {
    const char* Name;
    int32_t Lines;  // of the paragraph
    int32_t Room;   // page height in lines
    bool Widow;
    bool Together;
    int32_t Placed;  // lines of the paragraph placed
};

TEST_F(BoxFillTest, WidowOrphanAndKeepTogetherMoveLinesOnAsTheRulesSay) {
    // The filler takes one line of the room. In the first case three of four lines would fit, but
    // the fourth would stand alone on the next page, so the third goes with it and two stay. With
    // three lines and room for two, moving one more would leave a single line behind, so only the
    // last goes. In the fourth case a single line would fit, and it moves with the others.
    const TKeepCase cases[] = {
            {"four lines, last does not fit: two move", 4, 4, true, false, 2},
            {"three lines are not checked for widows", 3, 3, true, false, 2},
            {"without widow control the last line moves alone", 4, 4, false, false, 3},
            {"a first line alone at the bottom moves", 4, 2, true, false, 0},
            {"keep together moves the paragraph", 3, 3, false, true, 0},
            {"everything fits", 4, 5, true, true, 4},
    };
    for (const TKeepCase& c : cases) {
        SCOPED_TRACE(c.Name);
        test::ClearStories(Doc);
        Add(u"Filler.");
        const int32_t height = LineHeight();
        TPar& par = Add(u"");
        // One word per line: each line holds a word too wide for two.
        par.Text->Size = 0;
        par.Length = 0;
        for (int32_t i = 0; i < c.Lines; ++i) {
            // Line breaks make the lines, not the column width: four lines are four words with
            // three breaks between them.
            if (i > 0) par.AppendSpecialChar(kCharLineBreak);
            par.AppendText(u"Line");
        }
        par.AppendSpecialChar(kCharParEnd);
        par.Format.WidowControl = c.Widow;
        par.Format.KeepTogether = c.Together;
        MakePage(c.Room * height);
        TBox& box = *NewTextBox();
        TDocRange range;
        LayOutPars(box, 0, 1, range);
        ASSERT_EQ(par.LineCount(), c.Lines);
        EXPECT_EQ(PlacedLines(par), c.Placed);
        const int32_t expectedStart = c.Placed == c.Lines ? 0 : par.LineAt(c.Placed)->First;
        EXPECT_EQ(range.Start.Par, c.Placed == c.Lines ? 2 : 1);
        EXPECT_EQ(range.Start.Offset, expectedStart);
        // Also holds for the cases in which lines were moved on.
        EXPECT_TRUE(Page->Snapshots.empty());
        Page->Release();
        Page = nullptr;
    }
}

TEST_F(BoxFillTest, AtTheTopOfAPageNoRuleMovesAParagraphAway) {
    TPar& par = Add(kWords + kWords);
    par.Format.WidowControl = 1;
    par.Format.KeepTogether = 1;
    // Only one line fits. If the rules applied here, no page of this height would ever take the
    // paragraph and pagination could not go on.
    MakePage(LineHeight());
    TBox& box = *NewTextBox();
    TDocRange range;
    MakeDocRange(0, 0, 0, par.Length, range);
    EXPECT_EQ(box.LayOut(range), kLayoutPart);
    EXPECT_EQ(box.Lines.Count, 1);
}

// ---- cut paragraphs, lone section breaks, line numbers ----

TEST_F(BoxFillTest, ARangeEndingInsideAParagraphEndsItsLineThereAndTheRestFollowsLater) {
    TPar& par = Add(kWords);
    MakePage(20 * LineHeight());
    TBox& box = *NewTextBox();
    TDocRange range;
    // The range ends at offset 9, inside the paragraph. kLayoutAll speaks of the range, not of the
    // paragraph.
    MakeDocRange(0, 0, 0, 9, range);
    ASSERT_EQ(box.LayOut(range), kLayoutAll);
    ASSERT_EQ(box.Lines.Count, 1);
    EXPECT_EQ(box.LineAt(0)->Count, 9);
    EXPECT_EQ(range.Start.Offset, 9);

    // The second range starts exactly where the first ended, so its text begins a new line even if
    // it would have fitted on the cut one.
    MakeDocRange(0, 9, 0, par.Length, range);
    ASSERT_EQ(box.LayOut(range), kLayoutAll);
    EXPECT_EQ(box.LineAt(1)->First, 9);
    // LineLayout belongs to the document and outlives the call, so the cut must be forgotten once
    // the paragraph's end has been laid out.
    EXPECT_EQ(Doc.LineLayout.CutPar, nullptr);

    // Laid out whole again, the paragraph breaks where its text does.
    Page->Release();
    MakePage(20 * LineHeight());
    TBox& again = *NewTextBox();
    MakeDocRange(0, 0, 0, par.Length, range);
    ASSERT_EQ(again.LayOut(range), kLayoutAll);
    // The forced end at 9 came from the range; it must not stay in the paragraph's lines.
    EXPECT_GT(again.LineAt(0)->Count, 9);
}

TEST_F(BoxFillTest, LineNumbersRestartOnEveryPageOrRunOn) {
    struct TCase {
        int32_t Restart;
        int32_t SecondPageFirst;
    };
    // With restart 0 every page begins at the start number, 5. With 2 the count runs on: the first
    // page holds 5 and 6, so the second begins with 7.
    for (const TCase c : {TCase{0, 5}, TCase{2, 7}}) {
        test::ClearStories(Doc);
        TSection& section = *Doc.FirstSection();
        section.PageParams[kLineNumberStep] = 1;
        section.PageParams[kLineNumberStart] = 5;
        section.PageParams[kLineNumberRestart] = c.Restart;
        TPar& par = Add(kWords + kWords);
        MakePage(2 * LineHeight());
        TBox& box = *NewTextBox();
        TDocRange range;
        MakeDocRange(0, 0, 0, par.Length, range);
        ASSERT_EQ(box.LayOut(range), kLayoutPart);
        EXPECT_EQ(box.LineAt(0)->LineNumber, 5);
        EXPECT_EQ(box.LineAt(1)->LineNumber, 6);
        // MakePage overwrites Page, so the first page is kept here; it stays alive while the
        // second is laid out, and both are released below.
        TPage* first = Page;
        MakePage(2 * LineHeight());
        TBox& next = *NewTextBox();
        // Whether the rest fits into two lines does not matter here, only that something was
        // placed.
        ASSERT_NE(next.LayOut(range) & (kLayoutPart | kLayoutAll), 0);
        EXPECT_EQ(next.LineAt(0)->LineNumber, c.SecondPageFirst);
        first->Release();
        Page->Release();
        Page = nullptr;
    }
}

TEST_F(BoxFillTest, ALoneSectionBreakTakesNoHeight) {
    ASSERT_TRUE(Read("{\\rtf1\\ansi Text\\par\\sect\\pard More\\par}"));
    // The second paragraph holds nothing but the section mark.
    ASSERT_EQ(Doc.Par(1)->Length, 1);
    MakePage(20 * LineHeight());
    TBox& box = *NewTextBox();
    TDocRange range;
    const uint8_t result = LayOutPars(box, 0, 1, range);
    EXPECT_EQ(result, kLayoutAll | kLayoutSectionBreak);
    ASSERT_EQ(box.Lines.Count, 2);
    EXPECT_EQ(box.ContentHeight, box.LineAt(0)->Height);
    // The mark's line has no height, so it shares its top with the line before and adds nothing to
    // the content height.
    EXPECT_EQ(box.LineAt(1)->Top, box.LineAt(0)->Top);
    EXPECT_TRUE(box.LineAt(0)->Flags & kLineBeforeSectionMark);
    EXPECT_TRUE(box.LineAt(1)->Flags & kLineLoneSectionBreak);
}

TEST_F(BoxFillTest, ADropCapTakesItsLinesInABoxAndTheTextBesideItMovesRight) {
    auto field = std::make_unique<TField>(kFieldDropCap, 0);  // outlives the document
    auto* data = new TDropCapData;
    // Three lines high, so several lines of text have to stand beside the cap.
    data->Height = 3 * LineHeight();
    data->Distance = 100;
    field->Object = data;
    Doc.Fields.Add(field.get());
    TPar& par = *Doc.AddPar(kStoryMain);
    // The two escapes carry the field's handle and enclose the W; that is how the paragraph's text
    // refers to the field. The words after it are long enough to run on below the cap.
    test::Fill(par, {test::Esc(kEscFieldStart, field->Handle), test::Txt(u"W"), test::Esc(kEscFieldEnd, field->Handle),
                     test::Txt(kWords + kWords), test::EndMark()});
    par.ResolveRuns();
    ASSERT_TRUE(par.Flags & kParHasDropCap);
    MakePage(40 * LineHeight());
    TBox& box = *NewTextBox();
    TDocRange range;
    MakeDocRange(0, 0, 0, par.Length, range);
    ASSERT_EQ(box.LayOut(range), kLayoutAll);

    // The cap gets a box of its own inside the text box and takes the paragraph's first line
    // there; the text box's own list starts with the text beside it.
    ASSERT_EQ(box.ChildCount(), 1);
    const TBox& cap = *box.Child(0);
    EXPECT_TRUE(cap.Flags & kBoxDropCap);
    EXPECT_EQ(cap.Height(), data->Height);
    ASSERT_EQ(cap.Lines.Count, 1);
    EXPECT_EQ(cap.LineAt(0), par.LineAt(0));
    // Beside the cap the lines start right of it; below it at the margin.
    const TLine& beside = *box.LineAt(0);
    const TLine& below = *box.LineAt(box.Lines.Count - 1);
    // Makes sure the last line really lies below the cap, or the comparison of the two left edges
    // would show nothing.
    ASSERT_GE(below.Top, cap.Bounds.Bottom);
    EXPECT_GT(beside.Positions[0], below.Positions[0]);
    EXPECT_LT(beside.Top, cap.Bounds.Bottom);
    // Doc belongs to the fixture and still exists when the local pointer deletes the field at the
    // end of the test, so the field is taken out of its list first.
    Doc.Fields.Remove(field.get());
}

TEST_F(BoxFillTest, CoveredCellsAndRowEndsTakeTheirLinesWithoutRoom) {
    for (const uint32_t kind : {uint32_t(kBoxCoveredCell), uint32_t(kBoxRowEnd)}) {
        test::ClearStories(Doc);
        Add(kWords);
        MakePage(20 * LineHeight());
        TBox* table = TBox::Acquire(*Story, kKindTableBox);
        table->Flags = kBoxTable;
        table->Bounds = {0, 0, kWidth, 0};
        Story->AddChild(table);
        TBox* cell = TBox::Acquire(*table, kKindCellBox);
        cell->Flags = kBoxCell | kBoxStory | kind;
        cell->Bounds = {0, 0, kWidth, 0};
        // No height is allowed at all. In these two kinds of cell the limit does not stop the
        // text, so the whole wrapped paragraph goes in.
        cell->MaxHeight = 0;
        table->AddChild(cell);
        TBox& text = *AddBox(*cell, kBoxText, {0, 0, kWidth, 0});
        text.Story = kStoryMain;
        TDocRange range;
        MakeDocRange(0, 0, 0, Doc.Par(0)->Length, range);
        EXPECT_EQ(text.LayOut(range), kLayoutAll);
        EXPECT_EQ(text.Lines.Count, Doc.Par(0)->LineCount());
        Page->Release();
        Page = nullptr;
    }
}

// ---- footnotes ----

// A filler paragraph, then one whose only line refers to a footnote of
// noteWords words.
std::string NoteDocument(int32_t noteWords, const char* page = "") {
    // The note mark appears twice in the RTF, once in the main text and once inside the note; the
    // page argument is inserted before the first paragraph.
    std::string note;
    for (int32_t i = 0; i < noteWords; ++i) note += "word ";
    return std::string("{\\rtf1\\ansi") + page +
           "\\pard Filler.\\par\\pard Ref{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} " + note + "}\\par}";
}

// Footnote boxes are children of the column, next to the story box, and are known by their story.
int32_t FootnoteLines(TBox& column) {
    int32_t n = 0;
    for (int32_t i = 0; i < column.ChildCount(); ++i)
        if (column.Child(i)->Story == kStoryFootnotes) n += column.Child(i)->LineCount();
    return n;
}

TEST_F(BoxFillTest, ALineWhoseFootnoteDoesNotFitMovesOnWithIt) {
    ASSERT_TRUE(Read(NoteDocument(3)));
    // The text of the note belongs to another story and does not count here.
    ASSERT_EQ(Doc.StoryParCounts[kStoryMain], 2);
    const int32_t height = LineHeight();
    // Both main lines would fit, but the 100 left over are too little for the note of the second.
    MakePage(2 * height + 100);
    TBox& box = *NewTextBox();
    TDocRange range;
    EXPECT_EQ(LayOutPars(box, 0, 1, range), kLayoutNothing);
    EXPECT_EQ(range.Start.Par, 1);
    EXPECT_EQ(box.Lines.Count, 1);
    // The line had to be tried together with its note; undoing it must also leave no note lines,
    // no pending note and no snapshot.
    EXPECT_EQ(FootnoteLines(*Column), 0);
    EXPECT_FALSE(HasPendingNotes(Page->PendingFootnotes.get()));
    EXPECT_TRUE(Page->Snapshots.empty());

    // On the next page the line comes first and its note with it.
    Page->Release();
    MakePage(10 * height);
    // This page is made by hand, so its next note is set by hand as well; placing the one note
    // moves it on to 2.
    Page->NextFootnote = 1;
    TBox& next = *NewTextBox();
    MakeDocRange(1, 0, 1, Doc.Par(1)->Length, range);
    EXPECT_EQ(next.LayOut(range), kLayoutAll);
    EXPECT_EQ(next.Lines.Count, 1);
    EXPECT_GT(FootnoteLines(*Column), 0);
    EXPECT_FALSE(HasPendingNotes(Page->PendingFootnotes.get()));
    EXPECT_EQ(Page->NextFootnote, 2);
}

TEST_F(BoxFillTest, AtTheTopOfAPageTheLineStaysAndItsLongNoteContinuesLater) {
    ASSERT_TRUE(Read(NoteDocument(200)));
    MakePage(3 * LineHeight());
    TBox& box = *NewTextBox();
    TDocRange range;
    MakeDocRange(1, 0, 1, Doc.Par(1)->Length, range);
    // Nothing stands above the line, so moving it would gain no room. It stays, the note fills
    // what is left, and the rest of the note is pending. The result speaks only of the main text.
    EXPECT_EQ(box.LayOut(range), kLayoutAll);
    EXPECT_EQ(box.Lines.Count, 1);
    EXPECT_GT(FootnoteLines(*Column), 0);
    EXPECT_TRUE(HasPendingNotes(Page->PendingFootnotes.get()));
    EXPECT_TRUE(Page->Snapshots.empty());
}

TEST_F(BoxFillTest, OnAPageTooShortForTheSeparatorTheFirstLinesNoteStillStartsBesideIt) {
    ASSERT_TRUE(Read(NoteDocument(3)));
    // Little room must not leave the line without its note: the result is the same as on a higher
    // page, with at least one note line in the column.
    MakePage(180);
    TBox& box = *NewTextBox();
    TDocRange range;
    MakeDocRange(1, 0, 1, Doc.Par(1)->Length, range);
    EXPECT_EQ(box.LayOut(range), kLayoutAll);
    EXPECT_EQ(box.Lines.Count, 1);
    EXPECT_GT(FootnoteLines(*Column), 0);
}

}  // namespace
}  // namespace vlx
