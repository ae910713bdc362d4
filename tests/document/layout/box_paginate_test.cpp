/*
 * Checks how the main text is divided over boxes, columns and pages. Some tests send a whole
 * document through the layout driver and then ask on which page each paragraph landed; others give
 * a range to a single story box, or drive a paginator mark by mark. Paginate moves the start of
 * the range past what it placed, and no page snapshot may be left when it is done. Documents of
 * lines with a fixed height let the expected pages be worked out by counting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/paginator.h"
#include "document/paragraph.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/box_tree.h"
#include "tests/support/layout_checks.h"
#include "tests/support/layout_documents.h"

namespace vlx {
namespace {

// The document laid out into pages by the layout driver, without headers
// and footers.
void LayOut(TDoc& doc, int32_t lastPage = 0x7FFFFFFF) {
    // The settings are global, so the old value is put back for whatever runs next in the process.
    // Page indexes count from 0: a last page of 0 lays out one page, and the default sets no
    // practical limit.
    const bool headers = DocSettings.NoHeadersFooters;
    DocSettings.NoHeadersFooters = true;
    doc.Paginate(0, lastPage);
    DocSettings.NoHeadersFooters = headers;
}

// Reads and paginates in its constructor, so a test can ask for pages at once. The checks are
// EXPECT because the ASSERT macros return from the function and cannot be used in a constructor.
struct TFilled {
    TDoc Doc;
    explicit TFilled(const std::string& rtf) {
        EXPECT_NE(ReadRtfText(Doc, rtf), 0);
        LayOut(Doc);
        EXPECT_TRUE(Doc.PaginationComplete);
    }
    int32_t PageCount() const { return Doc.PageCount(); }
};

// ---- the loop and the text path ----

TEST(BoxPaginateTest, ACollapsedRangePlacesNothingAndMakesNoBox) {
    TDoc doc;
    TPage* page = TPage::Acquire(doc);
    page->Bounds = {0, 0, 12240, 15840};
    TBox* story = test::AddBox(*page, kBoxStory, {0, 0, 9360, 0});
    story->Story = 0;
    TDocRange range;
    // Start and end are the same position, so there is nothing to place. An empty text box made on
    // the way would show up as a child of the story.
    MakeCollapsedRange(0, 0, range);
    EXPECT_EQ(story->Paginate(range), kLayoutNothing);
    EXPECT_EQ(story->ChildCount(), 0);
    EXPECT_TRUE(page->Snapshots.empty());
    page->Release();
}

TEST(BoxPaginateTest, ParagraphsFillPagesInOrderAndTheLastPageEndsTheText) {
    TFilled t(FixedLineRtf(FixedLinePars(20)));
    ASSERT_EQ(t.PageCount(), 3);  // seven lines of 240 twips in 1680
    // 1680 / 240 = 7 lines to a page, so integer division gives the page: paragraph 13 is on page
    // 1 and paragraph 14 opens page 2, which holds the last six.
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(FirstPageOf(t.Doc, i), i / 7) << "paragraph " << i;
}

TEST(BoxPaginateTest, AFullBoxLeavesTheRestOfTheRangeAndAFullPageTakesNothingMore) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, FixedLineRtf(FixedLinePars(10))), 0);
    // Stops after the first page, which is then full with paragraphs 0 to 6.
    LayOut(doc, 0);
    ASSERT_EQ(doc.PageCount(), 1);
    TPage& page = *doc.PageAt(0);
    // Down from the page through its region and column to the column's story box.
    TBox& story = *page.Child(0)->Child(0)->StoryBox(0);
    const std::string before = DumpBoxTree(page);

    // The rest of the text does not fit: nothing moves, the page stays as
    // it was and no snapshot is left behind.
    TDocRange range = MainTextRange(doc);
    // Paragraph 7 is the first that did not fit.
    MakeParStartPos(7, range.Start);
    EXPECT_EQ(story.Paginate(range), kLayoutNothing);
    EXPECT_EQ(range.Start.Par, 7);
    EXPECT_EQ(range.Start.Offset, 0);
    // The dump is text, so it also shows a box that was added and left empty, not only lines that
    // moved.
    EXPECT_EQ(DumpBoxTree(page), before);
    EXPECT_TRUE(page.Snapshots.empty());
}

TEST(BoxPaginateTest, TheResultTellsWhatWasPlacedAndWhichBreakStoppedIt) {
    struct TCase {
        const char* Name;
        std::string Body;
        uint8_t Result;
        int32_t StartPar;  // where the range starts afterwards
    };
    // Nine one-line paragraphs on a page for seven leave the start at paragraph 7. In the section
    // break case paragraph 1 is the lone section mark, so the start is at 2. When everything is
    // placed the test looks for a collapsed range and does not read StartPar.
    const TCase cases[] = {
            {"all placed", FixedLinePars(3), kLayoutAll, 2},
            {"full", FixedLinePars(9), kLayoutPart, 7},
            {"page break", FixedLinePars(1) + "\\pard\\sl-240\\slmult0 A\\page\\par " + FixedLinePars(2),
             kLayoutPageBreak, 2},
            {"section break", FixedLinePars(1) + "\\sect " + FixedLinePars(2), kLayoutSectionBreak, 2},
    };
    for (const TCase& c : cases) {
        TDoc doc;
        ASSERT_NE(ReadRtfText(doc, FixedLineRtf(c.Body)), 0) << c.Name;
        // This first run supplies the bounds and insets of a real page, which the hand-made page
        // below copies.
        LayOut(doc, 0);
        ASSERT_EQ(doc.PageCount(), 1) << c.Name;
        // Paginate again into an empty copy of the first column.
        TPage* page = TPage::Acquire(doc);
        page->Bounds = doc.PageAt(0)->Bounds;
        page->Insets = doc.PageAt(0)->Insets;
        TBox* story = TBox::Acquire(*page, kKindBox);
        story->Flags = kBoxStory;
        story->Story = 0;
        // The story box stands directly on the page, without region or column, so its top has to
        // include the page's inset.
        story->Bounds = {0, page->Insets.Top, 9360, page->Insets.Top};
        page->AddChild(story);
        TDocRange range = MainTextRange(doc);
        const uint8_t result = story->Paginate(range);
        // The break cases name only their break bit, so kLayoutPart and kLayoutAll are masked out
        // on both sides. The cases without a break are compared in full just below.
        EXPECT_EQ(result & ~kLayoutPart & ~kLayoutAll, c.Result & ~kLayoutPart & ~kLayoutAll) << c.Name;
        if (c.Result & (kLayoutAll | kLayoutPart)) {
            EXPECT_EQ(result, c.Result) << c.Name;
        }
        if (c.Result == kLayoutAll) {
            EXPECT_TRUE(IsCollapsedRange(range)) << c.Name;
        } else {
            EXPECT_EQ(range.Start.Par, c.StartPar) << c.Name;
        }
        page->Release();
    }
}

TEST(BoxPaginateTest, BreaksStartTheNextColumnOrPage) {
    // A page break and a section break start a new page; a column break
    // the next column of the same page.
    TFilled pageBreak(FixedLineRtf(FixedLinePars(1) + "\\pard\\sl-240\\slmult0 A\\page B\\par " + FixedLinePars(1)));
    // The break splits paragraph 1: A ends the first page and B starts the second, followed there
    // by paragraph 2.
    EXPECT_EQ(pageBreak.PageCount(), 2);
    EXPECT_EQ(FirstPageOf(pageBreak.Doc, 2), 1);

    TFilled sectionBreak(FixedLineRtf(FixedLinePars(1) + "\\sect " + FixedLinePars(1)));
    EXPECT_EQ(sectionBreak.PageCount(), 2);

    TFilled columnBreak(FixedLineRtf(FixedLinePars(1) + "\\pard\\sl-240\\slmult0 A\\column B\\par " + FixedLinePars(1),
                                     1680, "\\cols2"));
    EXPECT_EQ(columnBreak.PageCount(), 1);
    const TLine* after = columnBreak.Doc.Par(2)->LineAt(0);
    const TLine* before = columnBreak.Doc.Par(0)->LineAt(0);
    // The column boxes are compared because two lines may lie in different text boxes and still be
    // in the same column.
    EXPECT_NE(static_cast<TBox*>(after->Box)->ColumnBox(), static_cast<TBox*>(before->Box)->ColumnBox());
}

// ---- keep with next ----

TEST(BoxPaginateTest, AHeadingThatDoesNotFitWithTheNextParagraphMovesWithIt) {
    // Six lines, then a heading kept with a paragraph: the heading would
    // fit as the seventh line, but the paragraph's first line would not.
    TFilled t(FixedLineRtf(FixedLinePars(6) + FixedLinePars(1, "\\keepn", "Heading") + FixedLinePars(1)));
    // Six lines and the heading make seven, a full page, and the next paragraph would be the
    // eighth. The heading is therefore taken back and opens page 1.
    EXPECT_EQ(FirstPageOf(t.Doc, 6), 1);
    EXPECT_EQ(FirstPageOf(t.Doc, 7), 1);
    // The lines before the heading are not disturbed when it is taken back: they still share one
    // text box.
    EXPECT_EQ(t.Doc.Par(5)->LineAt(0)->Box, t.Doc.Par(0)->LineAt(0)->Box);
}

TEST(BoxPaginateTest, AChainEndsWhenTheFirstLineOfItsSuccessorIsPlaced) {
    // Three paragraphs kept with the next and a long successor after some
    // lines: the chain stays when the successor's first line fits.
    struct TCase {
        int32_t Before;     // one-line paragraphs before the chain
        int32_t ChainPage;  // the page of the chain
    };
    // With three lines before it the chain ends at line six and the successor's first line is the
    // seventh, so all stay. With four before it that line would be the eighth, and the chain moves
    // on with it.
    for (const TCase c : {TCase{3, 0}, TCase{4, 1}}) {
        TFilled t(FixedLineRtf(FixedLinePars(c.Before) + FixedLinePars(3, "\\keepn", "Kept") +
                               "\\pard\\sl-240\\slmult0 " + RepeatedWords(300) + "\\par "));
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(FirstPageOf(t.Doc, c.Before + k), c.ChainPage) << c.Before;
        EXPECT_EQ(FirstPageOf(t.Doc, c.Before + 3), c.ChainPage) << c.Before;
    }
}

TEST(BoxPaginateTest, AChainAtTheTopOfAPageOrLongerThanAPageIsBroken) {
    // A heading that fills a page by itself stays at the top and its
    // successor goes on; a chain longer than a page fills pages in turn.
    TFilled tall(FixedLineRtf("\\pard\\keepn\\sl-240\\slmult0 " + RepeatedWords(400) + "\\par " + FixedLinePars(1)));
    EXPECT_EQ(FirstPageOf(tall.Doc, 0), 0);
    EXPECT_GT(LastPageOf(tall.Doc, 0), 0);
    // The heading's last line and its successor do stay together; only the heading itself is
    // split.
    EXPECT_EQ(FirstPageOf(tall.Doc, 1), LastPageOf(tall.Doc, 0));

    TFilled chain(FixedLineRtf(FixedLinePars(1) + FixedLinePars(20, "\\keepn") + FixedLinePars(1)));
    // 22 one-line paragraphs at seven to a page need four pages, with paragraph 21 on the last.
    // The count is the same whether the chain is broken where it stands or first moves to a new
    // page: 1 + 21 / 7 = 4.
    EXPECT_EQ(chain.PageCount(), 4);
    EXPECT_EQ(FirstPageOf(chain.Doc, 21), 3);
}

TEST(BoxPaginateTest, ABreakInsideAParagraphEndsItsKeepWithNext) {
    struct TCase {
        const char* Name;
        std::string Body;
        bool Kept;
    };
    const TCase cases[] = {
            {"kept", FixedLinePars(1, "\\keepn"), true},
            {"not kept", FixedLinePars(1), false},
            {"page break inside", "\\pard\\keepn A\\page B\\par ", false},
            {"column break inside", "\\pard\\keepn A\\column B\\par ", false},
            {"ends with a section break", "\\pard\\keepn A\\sect ", false},
    };
    for (const TCase& c : cases) {
        TDoc doc;
        // A paragraph is added after each body, so the answer false never comes from the lack of a
        // successor.
        ASSERT_NE(ReadRtfText(doc, FixedLineRtf(c.Body + FixedLinePars(1))), 0) << c.Name;
        TPage* page = TPage::Acquire(doc);
        // The page is never filled: the question is answered from the document's paragraphs.
        EXPECT_EQ(page->IsKeptWithNext(0), c.Kept) << c.Name;
        // Indexes before the first and after the last paragraph are allowed and answer false.
        EXPECT_FALSE(page->IsKeptWithNext(-1));
        EXPECT_FALSE(page->IsKeptWithNext(doc.Pars.Count));
        page->Release();
    }
}

// ---- filled pages keep the relations of layout ----

std::string Dump(const TDoc& doc) {
    std::string dump;
    for (int32_t i = 0; i < doc.PageCount(); ++i) dump += DumpBoxTree(*doc.PageAt(i));
    return dump;
}

// The whole main text is placed, and every page's boxes keep the
// relations and hold a line.
void ExpectFilledWell(TDoc& doc, const std::string& name) {
    EXPECT_TRUE(doc.PaginationComplete) << name;
    // LastPageOf gives -1 for a paragraph that is on no page, so this shows that the story's end
    // was reached.
    EXPECT_NE(LastPageOf(doc, doc.StoryLastPar(kStoryMain)), -1) << name;
    for (int32_t i = 0; i < doc.PageCount(); ++i) {
        TPage* page = doc.PageAt(i);
        EXPECT_EQ(CheckLayoutRelations(*page), "") << name << ", page " << page->Index;
        // A page without a line would mean that pagination made a page and got no further.
        EXPECT_GT(page->LineCount(), 0) << name << ", page " << page->Index;
        EXPECT_TRUE(page->Snapshots.empty()) << name;
    }
}

TEST(BoxPaginateTest, CorpusDocumentsWithTablesAndNotesFillTheSameBoxesTwice) {
    const char* const files[] = {
            "jsword__doc_apachepoi_footnote.doc.rtf",
            "jsword__doc_apachepoi_simple-table.doc.rtf",
            "jsword__doc_apachepoi_table-merges.doc.rtf",
            "jsword__docx_pandoc_tables.docx.rtf",
            "pandoc__footnote.rtf",
            "pandoc__table_simple.rtf",
            "pandoc__table_error_codes.rtf",
            "pandoc__table_nested.rtf",
            "rtfpipe__nested_table_report.rtf",
            "rtfpipe__RtfTestDocument.rtf",
            "formatcorpus__lorem-ipsum.rtf",
    };
    for (const char* file : files) {
        TDoc doc;
        ASSERT_NE(ReadRtfText(doc, ReadFileBytes(std::string(VLX_CORPUS) + "/rtf/" + file)), 0) << file;
        LayOut(doc);
        ExpectFilledWell(doc, file);
        const std::string first = Dump(doc);
        // The second run works on a document that still has the state of the first. The dumps must
        // agree, so nothing left over may influence where lines go.
        LayOut(doc);
        EXPECT_EQ(FirstDifference(first, Dump(doc)), "") << file;
    }
}

TEST(BoxPaginateTest, HostileDocumentsFillEveryPageWithoutLooping) {
    const std::string note = "{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} " + RepeatedWords(900) + "}";
    std::string wideRow = "\\trowd";
    // The right edges add up, so the last cell of the row ends at 63 * 1500 = 94500 twips.
    for (int32_t c = 1; c <= 63; ++c) wideRow += "\\cellx" + std::to_string(c * 1500);
    for (int32_t c = 1; c <= 63; ++c) wideRow += "\\pard\\intbl x\\cell ";
    wideRow += "\\row ";
    // The row asks not to be broken, yet its first cell is higher than a page. It has to be broken
    // all the same, or no page would ever take it.
    const std::string tallRow = "\\trowd\\trkeep\\cellx3000\\cellx6000\\pard\\intbl " + RepeatedWords(1500) +
                                "\\cell\\pard\\intbl y\\cell\\row ";
    struct TCase {
        const char* Name;
        std::string Rtf;
    };
    // The second argument of FixedLineRtf is the height of the page's text area; 180 is less than
    // one line of 240, so every page has to take a line that does not fit.
    const TCase cases[] = {
            {"180 twips of text with a note", FixedLineRtf("\\pard A" + note + " B\\par " + FixedLinePars(3), 180)},
            {"a note longer than a page", FixedLineRtf("\\pard A" + note + " B\\par " + FixedLinePars(30))},
            {"63 cells wider than the page", FixedLineRtf(FixedLinePars(2) + wideRow + wideRow + FixedLinePars(2))},
            {"a row that may not break, taller than a page",
             FixedLineRtf(FixedLinePars(2) + tallRow + FixedLinePars(2))},
            {"a tall row on 180 twips", FixedLineRtf(tallRow + wideRow, 180)},
    };
    for (const TCase& c : cases) {
        TDoc doc;
        ASSERT_NE(ReadRtfText(doc, c.Rtf), 0) << c.Name;
        // A layout that made no progress would not return from here; the checks below add that
        // every page it made holds a line.
        LayOut(doc);
        ExpectFilledWell(doc, c.Name);
    }
}

// ---- marks ----

TEST(BoxPaginateTest, RollingBackToAMarkRestoresThePageTheResultAndTheStart) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, FixedLineRtf(FixedLinePars(4))), 0);
    TPage* page = TPage::Acquire(doc);
    page->Bounds = {0, 0, 12240, 15840};
    TBox* story = test::AddBox(*page, kBoxStory, {0, 0, 9360, 0});
    story->Story = 0;
    TDocRange range = MainTextRange(doc);
    {
        // The paginator works on the test's own range, so rolling back is visible in it. The block
        // ends the paginator while the page still exists, so that what its destructor does can be
        // checked.
        TPaginator p(*story, range);
        p.Result = kLayoutPart;
        p.PushMark(kMarkKeepChain);
        // Set after the mark, as are the next result and the start at paragraph 2; rolling back
        // has to undo all three.
        p.ChainLast = 1;
        p.Result = kLayoutAll;
        range.Start.Par = 2;
        p.PushMark(kMarkTextBox);
        story->AddChild(TBox::Acquire(*story, kKindBox));
        EXPECT_TRUE(p.HasMark(kMarkTextBox));
        // Each mark on the stack has one snapshot of the page.
        EXPECT_EQ(page->Snapshots.size(), 2u);

        // Committing keeps the layout; rolling back to the chain pops the
        // marks above it too.
        p.CommitMark(kMarkTextBox);
        // Committing drops only the snapshot of the mark; the child added after it stays.
        EXPECT_EQ(page->Snapshots.size(), 1u);
        EXPECT_EQ(story->ChildCount(), 1);
        p.PushMark(kMarkTextBox);
        // The chain mark lies below the text box mark, so both go, and the box committed before is
        // removed too, as it was added after the chain mark.
        p.RollBackToMark(kMarkKeepChain);
        EXPECT_FALSE(p.HasMark(kMarkKeepChain));
        EXPECT_FALSE(p.HasMark(kMarkTextBox));
        // The result is the one from the moment the mark was pushed, kLayoutPart, not the
        // kLayoutAll set later.
        EXPECT_EQ(p.Result, kLayoutPart);
        EXPECT_EQ(p.ChainLast, kUndefined32);
        EXPECT_EQ(range.Start.Par, 0);
        EXPECT_EQ(story->ChildCount(), 0);
        EXPECT_TRUE(page->Snapshots.empty());

        // A chain mark left at the end is committed.
        p.PushMark(kMarkKeepChain);
    }
    EXPECT_TRUE(page->Snapshots.empty());
    page->Release();
}

}  // namespace
}  // namespace vlx
