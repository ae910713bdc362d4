/*
 * Paginates RTF documents and checks where paragraphs, notes, sections and tables end up. Many
 * tests use lines of fixed height, seven to a page by default, so that the expected page of a
 * paragraph is plain arithmetic; others run corpus files or generated documents and check general
 * rules instead. TLaidOut reads, lays out and checks a document in one go, and the test then
 * queries it or paginates parts of it again. A rebuilt layout is compared with an earlier one
 * through text dumps of the box trees. Page numbers in the code count from 0, and -1 stands for a
 * paragraph that is on no page.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/layout_checks.h"
#include "tests/support/layout_documents.h"

namespace vlx {
namespace {

// Every page passes the layout relations and knows its number.
void CheckPages(TDoc& doc) {
    // A page's Index has to agree with its place in the document also after a partial rebuild,
    // since the tests fetch pages by that place.
    for (int32_t i = 0; i < doc.PageCount(); ++i) {
        TPage& page = *doc.PageAt(i);
        EXPECT_EQ(page.Index, i);
        EXPECT_EQ(CheckLayoutRelations(page), "") << "page " << i;
    }
    EXPECT_EQ(CheckEveryParagraphPlaced(doc), "");
}

// Joining the box trees of the pages into one string lets two layouts be compared even after the
// page objects of the first are gone. The tests pass two dumps to FirstDifference, which gives an
// empty string when they agree.
std::string DumpPages(const TDoc& doc) {
    std::string dump;
    for (int32_t i = 0; i < doc.PageCount(); ++i) dump += DumpBoxTree(*doc.PageAt(i));
    return dump;
}

// Holds a document laid out to its end without headers and footers. The global switch is on only
// while the constructor paginates, so a later Paginate call by a test runs with it off again. The
// checks are EXPECTs because gtest's ASSERT macros return from the function and cannot be used in
// a constructor; a failed read therefore does not stop the test body.
struct TLaidOut {
    TDoc Doc;
    explicit TLaidOut(const std::string& rtf) {
        DocSettings.NoHeadersFooters = true;
        EXPECT_NE(ReadRtfText(Doc, rtf), 0);
        Doc.PaginateToEnd();
        DocSettings.NoHeadersFooters = false;
        EXPECT_TRUE(Doc.PaginationComplete);
        CheckPages(Doc);
    }
};

// ---- pages of the main text ----

TEST(DocPaginateTest, PagesHoldSevenLinesEachAndCountTheDocument) {
    // Twenty lines split into 7 + 7 + 6, so paragraph 6 is the last on page 0 and paragraph 7 the
    // first on page 1.
    TLaidOut t(FixedLineRtf(FixedLinePars(20)));
    EXPECT_EQ(t.Doc.PageCount(), 3);
    EXPECT_EQ(t.Doc.NotedPageCount, 3);
    EXPECT_EQ(FirstPageOf(t.Doc, 0), 0);
    EXPECT_EQ(FirstPageOf(t.Doc, 6), 0);
    EXPECT_EQ(FirstPageOf(t.Doc, 7), 1);
    EXPECT_EQ(FirstPageOf(t.Doc, 19), 2);
    // The page is its 1680 twips of text plus 1440 for the top and bottom margins together.
    EXPECT_EQ(t.Doc.PageAt(0)->Height(), 1680 + 1440);
    EXPECT_EQ(t.Doc.PageAt(0)->Width(), 12240);
}

TEST(DocPaginateTest, AParagraphLongerThanAPageGoesOnOnTheNextPages) {
    TLaidOut t(FixedLineRtf(FixedLinePars(3) + "\\pard\\sl-240\\slmult0 " + RepeatedWords(400) + "\\par " +
                            FixedLinePars(1)));
    // The exact number of wrapped lines depends on the fonts, so the checks are bounds: the long
    // paragraph covers at least three pages, and its successor starts on its last page or on the
    // one after.
    EXPECT_EQ(FirstPageOf(t.Doc, 3), 0);
    EXPECT_GE(LastPageOf(t.Doc, 3), 2);
    EXPECT_GE(FirstPageOf(t.Doc, 4), LastPageOf(t.Doc, 3));
    EXPECT_LE(FirstPageOf(t.Doc, 4), LastPageOf(t.Doc, 3) + 1);
    EXPECT_EQ(t.Doc.PageCount(), LastPageOf(t.Doc, 4) + 1);
}

TEST(DocPaginateTest, TwoColumnsHoldTwiceTheLinesOfAPage) {
    // Two columns of seven lines take 14 paragraphs a page, so 30 paragraphs fill 14 + 14 + 2.
    TLaidOut t(FixedLineRtf(FixedLinePars(30), 1680, "\\sectd\\cols2\\colsx720"));
    EXPECT_EQ(t.Doc.PageCount(), 3);
    EXPECT_EQ(FirstPageOf(t.Doc, 13), 0);
    EXPECT_EQ(FirstPageOf(t.Doc, 14), 1);
    // Below a page the box tree goes region, then columns; the lines hang on the columns or
    // deeper.
    const TBox& region = *t.Doc.PageAt(0)->Child(0);
    ASSERT_EQ(region.ChildCount(), 2);
    EXPECT_EQ(region.Child(0)->Column, 0);
    EXPECT_EQ(region.Child(1)->Column, 1);
    // Each column reaches half way into the gap: the text of both is
    // (12240 - 2880 - 720) / 2 wide.
    for (int32_t c = 0; c < 2; ++c) {
        const TBox& column = *region.Child(c);
        EXPECT_EQ(column.Width() - column.Insets.Left - column.Insets.Right, 4320) << c;
    }
    // The columns meet without a gap between the boxes; the space between the two texts comes from
    // their insets.
    EXPECT_EQ(region.Child(0)->Bounds.Right, region.Child(1)->Bounds.Left);
}

TEST(DocPaginateTest, AnEmptyDocumentHasOnePage) {
    TDoc doc;
    doc.InitNewDocument();
    doc.PaginateToEnd();
    EXPECT_TRUE(doc.PaginationComplete);
    EXPECT_EQ(doc.PageCount(), 1);
    // Even without text there is a paragraph 0, and it must get a line on the page so that a
    // position in the document has somewhere to stand.
    EXPECT_TRUE(doc.Par(0)->IsPlaced());
}

TEST(DocPaginateTest, PaginatingFromAPageKeepsTheEarlierPagesAndStopsAfterTheLastAsked) {
    TLaidOut t(FixedLineRtf(FixedLinePars(70)));
    ASSERT_EQ(t.Doc.PageCount(), 10);
    const std::string whole = DumpPages(t.Doc);
    std::vector<TPage*> kept;
    for (int32_t i = 0; i < 3; ++i) kept.push_back(t.Doc.PageAt(i));
    // Both arguments are page indexes and the second is included: pages 3 to 5 are built, which
    // leaves six pages and an unfinished layout although ten are needed.
    t.Doc.Paginate(3, 5);
    EXPECT_EQ(t.Doc.PageCount(), 6);
    EXPECT_FALSE(t.Doc.PaginationComplete);
    // Comparing pointers shows that pages 0 to 2 are the same objects, not equal ones built anew.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(t.Doc.PageAt(i), kept[size_t(i)]);
    // Paragraphs of the pages not built again have no box.
    EXPECT_EQ(FirstPageOf(t.Doc, 41), 5);
    // Six pages of seven lines hold paragraphs 0 to 41, so 42 is the first one left without a box.
    EXPECT_EQ(FirstPageOf(t.Doc, 42), -1);
    // Going on from the partial layout must give the same boxes as the single run at the start.
    t.Doc.PaginateToEnd();
    EXPECT_TRUE(t.Doc.PaginationComplete);
    EXPECT_EQ(FirstDifference(DumpPages(t.Doc), whole), "");
}

TEST(DocPaginateTest, EveryParagraphAPageBreakGivesAPageEach) {
    std::string body;
    for (int32_t i = 0; i < 12; ++i) body += "\\pard\\sl-240\\slmult0 \\page\\par ";
    TLaidOut t(FixedLineRtf(body));
    // Twelve breaks end twelve pages. The upper bound leaves room for one more page, for the
    // paragraph mark that follows the last break.
    EXPECT_GE(t.Doc.PageCount(), 12);
    EXPECT_LE(t.Doc.PageCount(), 13);
}

// ---- sections ----

// The region of the page that holds paragraph i's first line.
const TBox* RegionOf(const TDoc& doc, int32_t i) {
    const TPar& par = *doc.Par(i);
    // A paragraph that has no lines yet, or whose first line is on no box, gives null, which the
    // caller checks before using the result.
    if (par.LineCount() == 0 || !par.LineAt(0)->Box) return nullptr;
    // The line may sit deep inside the region, so the walk goes up through the parents until it
    // meets the region flag; it gives null when it runs out of parents.
    const TBox* box = static_cast<const TBox*>(par.LineAt(0)->Box);
    while (box && !(box->Flags & kBoxRegion)) box = box->Parent;
    return box;
}

TEST(DocPaginateTest, ATwoColumnSectionEndingMidPageIsBalancedAndTheNextSectionFollowsBelow) {
    // Six one-line paragraphs in two columns, then a continuous section of
    // one column.
    TLaidOut t(FixedLineRtf(FixedLinePars(6) + "\\sect\\sectd\\sbknone\\cols1" + FixedLinePars(3), 1680,
                            "\\sectd\\cols2\\colsx720"));
    ASSERT_EQ(t.Doc.PageCount(), 1);
    const TBox* first = RegionOf(t.Doc, 0);
    // Paragraph 6 is the section break.
    const TBox* second = RegionOf(t.Doc, 7);
    ASSERT_TRUE(first && second);
    ASSERT_NE(first, second);
    ASSERT_EQ(first->ChildCount(), 2);
    // Paragraphs 0 to 5 are split three and three. The section break is the seventh line, counted
    // in the second column but adding no height there, which is why the region stays below 4 * 240
    // = 960 twips.
    EXPECT_EQ(first->Child(0)->LineCount(), 3);
    EXPECT_EQ(first->Child(1)->LineCount(), 4);  // with the section break beside the last line
    EXPECT_EQ(FirstPageOf(t.Doc, 3), 0);
    // Paragraph 3 is the first in the second column, so it shares the region with paragraph 0
    // although it stands in another column.
    EXPECT_EQ(RegionOf(t.Doc, 3), first);
    // Both columns end at the region's bottom; the next region starts there.
    EXPECT_LT(first->Height(), 4 * 240);
    EXPECT_GE(second->Bounds.Top, first->Bounds.Bottom);
    EXPECT_EQ(second->ChildCount(), 1);
    EXPECT_EQ(FirstPageOf(t.Doc, 9), 0);
}

TEST(DocPaginateTest, EvenAndOddSectionBreaksLeaveABlankPageWhenNeeded) {
    // SecondStartsOn is a page index counted from 0, so an odd index is an even page number:
    // "\sbkeven" expects 1 or 3, "\sbkodd" expects 2.
    struct TCase {
        const char* Break;
        int32_t FirstPars;  // paragraphs of the first section (seven a page)
        int32_t SecondStartsOn;
    };
    const TCase cases[] = {
            {"\\sbkeven", 3, 1},   // page 2 is even: no blank page
            {"\\sbkeven", 10, 3},  // the first section ends on page 2: page 3 stays blank
            {"\\sbkodd", 3, 2},    // page 2 stays blank, the section starts on page 3
            {"\\sbkodd", 10, 2},  {"\\sbkpage", 3, 1},
    };
    for (const TCase& c : cases) {
        TLaidOut t(FixedLineRtf(FixedLinePars(c.FirstPars) + "\\sect\\sectd" + c.Break + FixedLinePars(2)));
        // The first paragraph of the second section is found by comparing sections, so the test
        // need not know how many paragraphs the break itself takes.
        int32_t second = 0;
        while (second < t.Doc.Pars.Count && t.Doc.SectionOfPar(second) == t.Doc.SectionOfPar(0)) ++second;
        EXPECT_EQ(FirstPageOf(t.Doc, second), c.SecondStartsOn) << c.Break << " " << c.FirstPars;
        // Two one-line paragraphs fit on the page where the section starts, so it is also the last
        // page.
        EXPECT_EQ(t.Doc.PageCount(), c.SecondStartsOn + 1) << c.Break << " " << c.FirstPars;
        // Walks the pages between the end of the first section's text and the start of the second.
        // With "\sbkeven" and 10 paragraphs the text ends on page 1, so page 2 is checked; where
        // no blank page is due, the loop does not run.
        for (int32_t n = LastPageOf(t.Doc, c.FirstPars - 1) + 1; n < c.SecondStartsOn; ++n)
            EXPECT_EQ(t.Doc.PageAt(n)->LineCount(), 0) << c.Break << " page " << n;
        EXPECT_EQ(t.Doc.SectionOfPage(c.SecondStartsOn), t.Doc.SectionOfPar(second));
        EXPECT_EQ(t.Doc.SectionOfPage(0), t.Doc.SectionOfPar(0));
    }
}

TEST(DocPaginateTest, ZeroWidthColumnsAndTinyPagesStillEnd) {
    TDoc doc;
    ASSERT_NE(
            ReadRtfText(doc, FixedLineRtf(FixedLinePars(20, "", "Some words in a line") + RepeatedWords(50) + "\\par")),
            0);
    // The columns are changed directly in the section after reading and before the first layout.
    // With EqualColumns off, the widths come from the column entries, and these are all reset to
    // their defaults.
    TSection& section = *doc.FirstSection();
    section.Format.ColumnCount = 3;
    section.Format.EqualColumns = 0;
    for (TColumnEntry& column : section.Format.Columns) column = TColumnEntry{};
    doc.PaginateToEnd();
    EXPECT_TRUE(doc.PaginationComplete);
    EXPECT_GE(doc.PageCount(), 1);
    // The bound is generous on purpose: it does not fix a page count but catches a layout that
    // moves on to new pages without placing much text.
    EXPECT_LE(doc.PageCount(), 400);
}

// ---- notes ----

std::string Footnote(const std::string& text) {
    // The mark stands twice, once in the text as the reference and once at the start of the note
    // itself. Both get their number from \chftn.
    return "{\\super\\chftn}{\\footnote\\pard\\plain\\sl-240\\slmult0{\\super\\chftn} " + text + "}";
}
// Differs from a footnote by \ftnalt, which makes the reader file the note under the endnote
// story.
std::string Endnote(const std::string& text) {
    return "{\\super\\chftn}{\\footnote\\ftnalt\\pard\\plain\\sl-240\\slmult0{\\super\\chftn} " + text + "}";
}

TEST(DocPaginateTest, AFootnoteThatDoesNotFitGoesOnFirstOnTheNextPage) {
    // The third line refers to a note of several lines: what does not fit
    // waits for the next page, where it comes before the page's text.
    TLaidOut t(FixedLineRtf(FixedLinePars(2) + "\\pard\\sl-240\\slmult0 Ref" + Footnote(RepeatedWords(60)) + "\\par " +
                            FixedLinePars(12)));
    // Notes share the document's paragraph numbering with the main text, so a note's page is
    // looked up with the same functions once the first paragraph of its story is known.
    const int32_t note = t.Doc.StoryFirstPar(kStoryFootnotes);
    ASSERT_GT(t.Doc.StoryParCounts[kStoryFootnotes], 0);
    EXPECT_EQ(FirstPageOf(t.Doc, 2), 0);
    EXPECT_EQ(FirstPageOf(t.Doc, note), 0);
    const int32_t last = LastPageOf(t.Doc, note);
    EXPECT_GE(last, 1);
    // The page after the reference's: the rest of the note, then main text.
    const TPage& next = *t.Doc.PageAt(1);
    EXPECT_GT(next.LineCount(StoryBit(kStoryFootnotes)), 0);
    // The note's remainder is a child of the column itself and the last of its children.
    const TBox& column = *next.Child(0)->Child(0);
    ASSERT_GE(column.ChildCount(), 1);
    EXPECT_EQ(column.Child(column.ChildCount() - 1)->Story, kStoryFootnotes);
    // Nothing may be left over for a third page: the note ends on page 1, so no rest is waiting
    // when that page is finished.
    EXPECT_EQ(next.PendingFootnotes, nullptr);
    // Two paragraphs, the one with the reference and twelve more give indexes 0 to 14, so 14 is
    // the end of the main text.
    EXPECT_EQ(t.Doc.PageCount(), LastPageOf(t.Doc, 14) + 1);
    EXPECT_EQ(LastPageOf(t.Doc, note), 1);
}

TEST(DocPaginateTest, EndnotesGoToTheDocumentEndOrTheEndOfTheirSection) {
    // Main paragraphs by index: 0 holds the first reference, 1 and 2 are plain, 3 is the section
    // break, 4 holds the second reference, 5 and 6 are plain.
    const std::string body = "\\pard\\sl-240\\slmult0 One" + Endnote("First note.") + "\\par " + FixedLinePars(2) +
                             "\\sect\\sectd\\sbkpage\\pard\\sl-240\\slmult0 Two" + Endnote("Second note.") + "\\par " +
                             FixedLinePars(2);
    {
        TLaidOut t(FixedLineRtf(body, 1680, "\\enddoc\\aenddoc"));
        const int32_t notes = t.Doc.StoryFirstPar(kStoryEndnotes);
        ASSERT_EQ(t.Doc.StoryParCounts[kStoryEndnotes], 2);
        const int32_t lastMain = t.Doc.StoryLastPar(kStoryMain);
        // With notes at the document end, both follow the last main paragraph, including the one
        // referred to in the first section.
        EXPECT_EQ(FirstPageOf(t.Doc, notes), LastPageOf(t.Doc, lastMain));
        EXPECT_EQ(FirstPageOf(t.Doc, notes + 1), LastPageOf(t.Doc, lastMain));
    }
    {
        TLaidOut t(FixedLineRtf(body, 1680, "\\endnotes\\aendnotes\\sectd\\endnhere"));
        const int32_t notes = t.Doc.StoryFirstPar(kStoryEndnotes);
        ASSERT_EQ(t.Doc.StoryParCounts[kStoryEndnotes], 2);
        // With notes at the section end, the first note stays on page 0 below its own section and
        // the second goes with the section that starts on page 1.
        EXPECT_EQ(FirstPageOf(t.Doc, notes), 0);
        EXPECT_EQ(FirstPageOf(t.Doc, 4), 1);  // paragraph 3 is the section break
        EXPECT_EQ(FirstPageOf(t.Doc, notes + 1), 1);
    }
}

TEST(DocPaginateTest, EndnotesFollowTextThatEndsWithAPageBreak) {
    TLaidOut t(FixedLineRtf(
            "\\pard\\sl-240\\slmult0 Ref" + Endnote("The note.") + "\\par\\pard\\sl-240\\slmult0 End\\page", 1680,
            "\\enddoc\\aenddoc"));
    const int32_t note = t.Doc.StoryFirstPar(kStoryEndnotes);
    ASSERT_EQ(t.Doc.StoryParCounts[kStoryEndnotes], 1);
    // The break at the end of the text must not close the layout before the note is placed. The
    // note may land on a page of its own, so the test asks only that it has a page and that this
    // page is the last.
    EXPECT_NE(FirstPageOf(t.Doc, note), -1);
    EXPECT_EQ(t.Doc.PageCount(), FirstPageOf(t.Doc, note) + 1);
}

// ---- draft view ----

TEST(DocPaginateTest, DraftPagesAreOneTallColumnWithTheNotesAtTheEnd) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, FixedLineRtf(FixedLinePars(30) + "\\pard Ref" + Footnote("A note.") + "\\par")), 0);
    // The view mode is set before the first layout, because it decides the page size and whether
    // the text is split over pages.
    doc.SetViewMode(kViewDraft);
    doc.PaginateToEnd();
    ASSERT_EQ(doc.PageCount(), 1);
    const TPage& page = *doc.PageAt(0);
    EXPECT_EQ(page.Height(), 126720);
    // The text keeps the width it has on paper, 12240 - 2880 = 9360, and 360 twips are added on
    // either side as insets.
    EXPECT_EQ(page.Width(), 9360 + 720);
    const TBox& column = *page.Child(0)->Child(0);
    // The draft column carries kNoStory where a column of a printed page carries its number from 0
    // up.
    EXPECT_EQ(column.Column, kNoStory);
    EXPECT_EQ(column.Insets.Left, 360);
    EXPECT_EQ(column.Insets.Right, 360);
    EXPECT_EQ(FirstPageOf(doc, doc.StoryFirstPar(kStoryFootnotes)), 0);
}

// ---- positions ----

TEST(DocPaginateTest, PaginateToPosOfAHeaderParagraphEnds) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, FixedLineRtf("{\\header\\pard\\plain Head\\par}" + FixedLinePars(30))), 0);
    const int32_t header = doc.StoryFirstPar(kStoryHeaderFooter);
    ASSERT_GT(doc.StoryParCounts[kStoryHeaderFooter], 0);
    TDocPos pos{header, 0, 0, 0};
    // A header paragraph does not turn up in the flow of the main text, so there is no page at
    // which the search could stop early. It has to end with the whole document laid out and the
    // position on page 0.
    doc.PaginateToPos(pos, kLineEarlier);
    EXPECT_TRUE(doc.PaginationComplete);
    EXPECT_GE(doc.PageCount(), 5);
    EXPECT_NE(LastPageOf(doc, doc.StoryLastPar(kStoryMain)), -1);
    EXPECT_EQ(pos.Page, 0);
}

TEST(DocPaginateTest, FreeingTheLayoutGivesThePagesBack) {
    TLaidOut t(FixedLineRtf(FixedLinePars(30)));
    ASSERT_EQ(t.Doc.PageCount(), 5);
    // The pool is shared by all documents, so its free count is only meaningful as a difference,
    // taken here while the five pages are in use.
    const int32_t before = BoxPoolFreeCount(kKindPage);
    t.Doc.FreeLayout();
    EXPECT_EQ(t.Doc.PageCount(), 0);
    EXPECT_FALSE(t.Doc.PaginationComplete);
    EXPECT_EQ(BoxPoolFreeCount(kKindPage), before + 5);
    // The lines of the paragraphs go together with the pages, not just the boxes.
    EXPECT_EQ(t.Doc.Par(0)->LineCount(), 0);
    t.Doc.PaginateToEnd();
    EXPECT_EQ(t.Doc.PageCount(), 5);
    t.Doc.ClearContent();
    EXPECT_EQ(t.Doc.PageCount(), 0);
    // The second layout needed five pages and ClearContent returned five, so the count is the same
    // as after the first release. A higher or lower one would mean a page lost or returned twice.
    EXPECT_EQ(BoxPoolFreeCount(kKindPage), before + 5);
}

// ---- real documents ----

TEST(DocPaginateTest, EveryCorpusDocumentLaysOutAndRebuildsTheSamePagesFromTheMiddle) {
    std::vector<std::string> files;
    const std::string folder = std::string(VLX_CORPUS) + "/rtf/";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".rtf") files.push_back(entry.path().filename().string());
    // Directory order is unspecified, so sorting keeps the order of files, and of failure
    // messages, the same between runs.
    std::sort(files.begin(), files.end());
    // A missing or nearly empty corpus would let the loop below pass without testing anything.
    ASSERT_GT(files.size(), 20u);
    for (const std::string& file : files) {
        TDoc doc;
        // Files for which the reader returns 0 are skipped: this test is about layout, not about
        // what can be read.
        if (ReadRtfText(doc, ReadFileBytes(folder + file)) == 0) continue;
        doc.PaginateToEnd();
        ASSERT_TRUE(doc.PaginationComplete) << file;
        ASSERT_GE(doc.PageCount(), 1) << file;
        CheckPages(doc);
        const int32_t last = doc.StoryLastPar(kStoryMain);
        EXPECT_NE(LastPageOf(doc, last), -1) << file;
        // The pages from the middle on, built again, are the same.
        const std::string whole = DumpPages(doc);
        const int32_t count = doc.PageCount();
        // 0x7FFFFFFF is the largest int32_t, used as "no last page". A document of one page is
        // rebuilt from page 0, since 1 / 2 is 0.
        doc.Paginate(count / 2, 0x7FFFFFFF);
        EXPECT_EQ(doc.PageCount(), count) << file;
        EXPECT_EQ(FirstDifference(DumpPages(doc), whole), "") << file;
    }
}

TEST(DocPaginateTest, ADocumentJustReadLaysOutItsListParagraphsWithTheirLabels) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, ReadFileBytes(std::string(VLX_CORPUS) + "/rtf/jsword__doc_apachepoi_Lists.doc.rtf")), 0);
    doc.PaginateToEnd();
    int32_t listPars = 0;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        // A paragraph of length 1 holds nothing but its mark, so it is left out along with
        // paragraphs that are in no list.
        if (par.Format.List == 0 || par.Length <= 1) continue;
        ++listPars;
        ASSERT_TRUE(par.Label()) << i;
        EXPECT_GT(par.Label()->Length, 0) << i;
        ASSERT_GT(par.LineCount(), 0) << i;
        EXPECT_TRUE(par.LineAt(0)->CarriesListLabel()) << i;
    }
    // Guards the loop above, which would pass silently if the reader stopped assigning lists.
    EXPECT_GT(listPars, 20);
    EXPECT_FALSE(doc.ListLabelsStale);
}

TEST(DocPaginateTest, GeneratedAndHostileDocumentsEndWithEveryParagraphPlaced) {
    for (const bool hostile : {false, true}) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            // The shift generator would stay at 0 forever if it started there. Multiplying the
            // seeds 1 to 6 by an odd constant cannot give 0 in 32 bits, and a given seed repeats
            // the same document on each run.
            uint32_t state = seed * 2654435761u;
            const auto next = [&state] {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                return state;
            };
            TDoc doc;
            ASSERT_NE(ReadRtfText(doc, MixedDocumentRtf(next, 6, hostile)), 0) << seed;
            doc.PaginateToEnd();
            ASSERT_TRUE(doc.PaginationComplete) << seed << " " << hostile;
            CheckPages(doc);
            EXPECT_NE(LastPageOf(doc, doc.StoryLastPar(kStoryMain)), -1) << seed << " " << hostile;
            // Notes are checked one by one because the main text can be complete while a note that
            // was carried forward never found a page.
            for (int32_t i = doc.StoryFirstPar(kStoryFootnotes); i <= doc.StoryLastPar(kStoryFootnotes); ++i)
                EXPECT_NE(LastPageOf(doc, i), -1) << seed << " " << hostile << " note " << i;
            const std::string whole = DumpPages(doc);
            doc.Paginate(doc.PageCount() / 3, 0x7FFFFFFF);
            EXPECT_EQ(FirstDifference(DumpPages(doc), whole), "") << seed << " " << hostile;
        }
    }
}

// A generated table whose rows alternate vertical merges between its two
// columns: a row whose cells all start or continue merges has no height of
// its own, and the next row starts at its top. Both rows' end marks stood
// on the same spot; the later one now goes right of the earlier one.
TEST(DocPaginateTest, RowsStartingAtTheSameTopKeepTheirEndMarksApart) {
    // The number sequence of mt19937 for a given seed is fixed by the C++ standard, so this seed
    // gives the same table everywhere.
    std::mt19937 random(11);
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, MixedDocumentRtf([&random] { return uint32_t(random()); }, 30, false)), 0);
    // The limit of 201 pages keeps a layout that does not end from hanging the test. The document
    // has to fit within it, as CheckPages wants every paragraph placed.
    doc.Paginate(0, 200);
    ASSERT_GT(doc.PageCount(), 3);
    CheckPages(doc);
}

TEST(DocPaginateTest, PagesTooShortForANoteAndItsSeparatorStillPlaceEverything) {
    const std::string note = Footnote(RepeatedWords(300));
    const std::string tallRow = "\\trowd\\trkeep\\cellx3000\\cellx6000\\pard\\intbl " + RepeatedWords(800) +
                                "\\cell\\pard\\intbl y\\cell\\row ";
    // In the first case the page has 180 twips for text, less than one line of 240, so a line must
    // be placed although it does not fit. In the last one \trkeep forbids splitting the row, yet
    // it has to go somewhere when no page can hold it.
    const struct {
        const char* Name;
        std::string Rtf;
    } cases[] = {
            {"180 twips of text with a long note",
             FixedLineRtf("\\pard A" + note + " B\\par " + FixedLinePars(3), 180)},
            {"a note longer than a page", FixedLineRtf("\\pard A" + note + " B\\par " + FixedLinePars(30))},
            {"a row that may not break, taller than a page",
             FixedLineRtf(FixedLinePars(2) + tallRow + FixedLinePars(2))},
    };
    for (const auto& c : cases) {
        TLaidOut t(c.Rtf);
        EXPECT_NE(LastPageOf(t.Doc, t.Doc.StoryLastPar(kStoryMain)), -1) << c.Name;
        for (int32_t i = t.Doc.StoryFirstPar(kStoryFootnotes); i <= t.Doc.StoryLastPar(kStoryFootnotes); ++i)
            EXPECT_NE(LastPageOf(t.Doc, i), -1) << c.Name;
    }
}

// A table row of two cells (props before the row's cells, cellProps
// before each cell's edge).
std::string TableRow(const std::string& a, const std::string& b, const std::string& props = "",
                     const std::string& cellProps = "") {
    // \cellx closes the definition of a cell, so cellProps is written before both edges. A cell's
    // text may contain \par and so hold several paragraphs.
    return "\\trowd" + props + cellProps + "\\cellx3000" + cellProps + "\\cellx6000\\pard\\intbl " + a +
           "\\cell\\pard\\intbl " + b + "\\cell\\row ";
}

TEST(DocPaginateTest, TablesWithOverlongCellsOrDamagedRowsPlaceAllTheirText) {
    const std::string tall = RepeatedWords(800);
    // Marked \intbl but with neither \cell nor \row, so it claims to be in a table that is never
    // formed.
    const std::string lone = "\\pard\\intbl Lone " + RepeatedWords(40) + "\\par ";
    // Three cells merged down over two rows; the last two are squeezed to
    // the same edge at the reader's limit, the middle one longer than a page.
    const std::string squeezed =
            "\\trowd\\clvmgf\\cellx2000\\clvmgf\\cellx40000\\clvmgf\\cellx40000\\pard\\intbl a\\cell\\pard\\intbl " +
            tall +
            "\\cell\\pard\\intbl c\\cell\\row \\trowd\\clvmrg\\cellx2000\\clvmrg\\cellx40000\\clvmrg\\cellx40000"
            "\\pard\\intbl\\cell\\pard\\intbl\\cell\\pard\\intbl\\cell\\row ";
    // Seventy cells in one row: more than a row's record holds.
    std::string manyCells = "\\trowd";
    // The right edges go up in steps of 120 twips, from 120 to 8400, so the cells are narrow but
    // do not overlap.
    for (int32_t c = 1; c <= 70; ++c) manyCells += "\\cellx" + std::to_string(c * 120);
    for (int32_t c = 1; c <= 70; ++c) manyCells += "\\pard\\intbl " + std::to_string(c) + "\\cell";
    manyCells += "\\row ";
    // A row left open after sixty-three cells: the reader gives the cells of
    // the next row paragraph marks where their cell marks would go.
    std::string openRow;
    // There is neither \trowd nor \row here, so these cells have no defined edges and the row is
    // still open when the next text arrives.
    for (int32_t c = 1; c <= 63; ++c) openRow += "\\pard\\intbl " + std::to_string(c) + "\\cell";
    const struct {
        const char* Name;
        std::string Body;
    } cases[] = {
            {"a first cell longer than a page", FixedLinePars(2) + TableRow(tall, "y") + FixedLinePars(2)},
            {"a cell longer than a page ends the text", FixedLinePars(2) + TableRow(tall, "y")},
            {"a second cell longer than a page ends the text", FixedLinePars(2) + TableRow("y", tall)},
            {"a cell of many paragraphs ends the text",
             FixedLinePars(2) + TableRow(FixedLinePars(30, "\\intbl") + "z", "y")},
            {"a row that may not break ends the text", FixedLinePars(5) + TableRow(tall, "y", "\\trkeep")},
            {"a merged cell longer than two pages", FixedLinePars(2) + TableRow(tall, "y\\par z", "", "\\clvmgf") +
                                                            TableRow("", "", "", "\\clvmrg") + TableRow("a", "b") +
                                                            FixedLinePars(2)},
            {"merged cells squeezed to one edge", FixedLinePars(2) + squeezed + FixedLinePars(2)},
            {"a lone table paragraph", FixedLinePars(2) + lone + FixedLinePars(2)},
            {"a lone table paragraph ends the text", FixedLinePars(2) + lone},
            {"a lone table paragraph longer than a page",
             FixedLinePars(2) + "\\pard\\intbl " + tall + "\\par " + FixedLinePars(2)},
            {"a lone cell",
             FixedLinePars(2) + "\\pard\\intbl Lone " + RepeatedWords(40) + "\\cell " + FixedLinePars(2)},
            {"a last row never closed", FixedLinePars(2) + TableRow("a", "b") + "\\pard\\intbl c\\cell\\pard\\intbl " +
                                                RepeatedWords(300) + "\\par " + FixedLinePars(2)},
            {"a row of more cells than a row may have", FixedLinePars(2) + manyCells + FixedLinePars(2)},
            {"a cell without its end mark, then a cell longer than a page",
             FixedLinePars(1) + "\\trowd\\cellx3000\\pard\\intbl a\\par\\row " + TableRow("d", tall) +
                     FixedLinePars(2)},
            {"a row without cell marks after a row never closed, then a cell longer than a page",
             openRow + "\\pard\\par \\trowd\\cellx3000\\pard\\intbl a\\cell\\row " + TableRow("d", tall)},
            {"a row never closed before another table", FixedLinePars(2) + "\\pard\\intbl a\\cell\\pard\\intbl " +
                                                                RepeatedWords(300) + "\\par " + TableRow("b", "c") +
                                                                FixedLinePars(2)},
    };
    for (const auto& c : cases) {
        // The checks inside TLaidOut do not know the case, so the trace adds its name to their
        // failures as well.
        SCOPED_TRACE(c.Name);
        TLaidOut t(FixedLineRtf(c.Body));
        // The last page holds text (a cell may end after its row's end
        // mark); built again from the middle, the pages are the same.
        int32_t lastPage = -1;
        // The highest page is taken over all main paragraphs, because the last paragraph by index
        // need not be the one that reaches furthest down.
        for (int32_t i = 0; i <= t.Doc.StoryLastPar(kStoryMain); ++i)
            lastPage = std::max(lastPage, LastPageOf(t.Doc, i));
        EXPECT_EQ(t.Doc.PageCount(), lastPage + 1);
        const std::string whole = DumpPages(t.Doc);
        t.Doc.Paginate(t.Doc.PageCount() / 2, 0x7FFFFFFF);
        EXPECT_EQ(FirstDifference(DumpPages(t.Doc), whole), "");
    }
}

TEST(DocPaginateTest, MirroredMarginsSwapOnEveryOtherPage) {
    TLaidOut t(FixedLineRtf(FixedLinePars(20), 1680, "\\margmirror\\sectd\\margl2000\\margr1000"));
    ASSERT_EQ(t.Doc.PageCount(), 3);
    for (int32_t n = 0; n < 3; ++n) {
        const TBox& column = *t.Doc.PageAt(n)->Child(0)->Child(0);
        // The section's own margins, 2000 left and 1000 right, hold on pages 0 and 2; page 1 has
        // them exchanged.
        EXPECT_EQ(column.Insets.Left, n % 2 ? 1000 : 2000) << n;
        EXPECT_EQ(column.Insets.Right, n % 2 ? 2000 : 1000) << n;
    }
}

TEST(DocPaginateTest, FootnoteNumbersRestartOnEachPageWhenTheSectionSaysSo) {
    const std::string ref = "\\pard\\sl-240\\slmult0 Ref" + Footnote("Note.") + "\\par ";
    // References are paragraphs 0, 2 and 11. The first two share page 0, where their notes also
    // take room, and the third comes two pages later.
    const std::string body = ref + FixedLinePars(1) + ref + FixedLinePars(8) + ref;  // pages 0, 0 and 2
    // Looks at the first line of each main paragraph and takes its last mark, which is enough here
    // as a reference paragraph has one line with one note.
    const auto numbers = [](TDoc& doc) {
        std::vector<int32_t> result;
        for (int32_t i = 0; i <= doc.StoryLastPar(kStoryMain); ++i) {
            const TPar& par = *doc.Par(i);
            if (par.LineCount() > 0 && par.LineAt(0)->LastFootnoteMark())
                result.push_back(par.LineAt(0)->LastFootnoteMark()->Number);
        }
        return result;
    };
    TLaidOut continuous(FixedLineRtf(body));
    EXPECT_EQ(numbers(continuous.Doc), (std::vector<int32_t>{1, 2, 3}));
    TLaidOut perPage(FixedLineRtf(body, 1680, "\\sectd\\sftnrstpg"));
    ASSERT_GE(perPage.Doc.PageCount(), 2);
    // The count goes back to 1 on the third reference's page, while the two on page 0 still count
    // on from each other.
    EXPECT_EQ(numbers(perPage.Doc), (std::vector<int32_t>{1, 2, 1}));
}

TEST(DocPaginateTest, NewPageMetricsDropThePagesAndTheNextLayoutTakesTheNewSize) {
    TLaidOut t(FixedLineRtf(FixedLinePars(20)));
    ASSERT_EQ(t.Doc.PageCount(), 3);
    TPageParams params = t.Doc.FirstSection()->PageParams;
    params[kPageHeight] += 1680;  // fourteen lines a page
    t.Doc.FirstSection()->SetPageParams(params);
    // The pages are dropped here and not rebuilt: the count stays 0 until the next pagination, so
    // callers must not keep page pointers across this call.
    t.Doc.RecalcPageMetrics();
    EXPECT_EQ(t.Doc.PageCount(), 0);
    EXPECT_FALSE(t.Doc.PaginationComplete);
    t.Doc.PaginateToEnd();
    EXPECT_EQ(t.Doc.PageCount(), 2);
    // The text area grew to 3360 twips, fourteen lines, which puts the twenty paragraphs on 14 +
    // 6.
    EXPECT_EQ(t.Doc.PageAt(0)->Height(), 1680 * 2 + 1440);
}

TEST(DocPaginateTest, PagesBuiltAgainAfterAnEditMatchALayoutFromScratch) {
    uint32_t state = 77;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, MixedDocumentRtf(next, 60, false)), 0);
    doc.PaginateToEnd();
    ASSERT_GE(doc.PageCount(), 8);
    // A paragraph in the middle grows by a few lines.
    int32_t edited = doc.StoryLastPar(kStoryMain) / 2;
    while (IsTablePar(doc, edited)) ++edited;
    const int32_t page = FirstPageOf(doc, edited);
    ASSERT_GE(page, 1);
    doc.Par(edited)->AppendText(u" " + std::u16string(60, u'x') + u" and some more words to wrap");
    // The lines are made anew from the changed text before paginating, so that the rebuilt pages
    // place the longer paragraph.
    doc.Par(edited)->Reformat(false, 0);
    // Starts one page before the edited paragraph, which is why that paragraph must not be on page
    // 0. The pages ahead of it stay as they were.
    doc.Paginate(page - 1, 0x7FFFFFFF);
    ASSERT_TRUE(doc.PaginationComplete);
    const std::string rebuilt = DumpPages(doc);
    // Drops pages and lines, so the second dump owes nothing to the partial rebuild.
    doc.FreeLayout();
    doc.PaginateToEnd();
    EXPECT_EQ(FirstDifference(rebuilt, DumpPages(doc)), "");
}

TEST(DocPaginateTest, AHeaderBeingEditedKeepsItsLinesThroughPagination) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, FixedLineRtf("{\\header\\pard\\plain Head\\par}" + FixedLinePars(30))), 0);
    TField* header = doc.FirstSection()->HeaderFooter[kHeaderOdd];
    ASSERT_NE(header, nullptr);
    const int32_t par = doc.StoryFirstPar(kStoryHeaderFooter);
    // The header gets its lines by hand, at the body's text width of 12240 - 2880 = 9360 twips,
    // before it is declared as being edited.
    doc.Par(par)->Reformat(true, 9360);
    ASSERT_GT(doc.Par(par)->LineCount(), 0);
    const TLine* line = doc.Par(par)->LineAt(0);
    doc.HeaderFooterText = header;
    doc.PaginateToEnd();
    EXPECT_TRUE(doc.PaginationComplete);
    EXPECT_EQ(doc.HeaderFooterText, header);
    ASSERT_GT(doc.Par(par)->LineCount(), 0);
    // The same pointer means the line survived, not that an equal one was made. An editor holding
    // on to this line could otherwise be left with one that is gone.
    EXPECT_EQ(doc.Par(par)->LineAt(0), line);
    doc.HeaderFooterText = nullptr;
}

TEST(DocPaginateTest, PaginateToPosFillsThePageOfTheLine) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, FixedLineRtf(FixedLinePars(100))), 0);
    TDocPos pos{30, 0, 0, 0};
    doc.PaginateToPos(pos, kLineEarlier);
    // At seven lines a page, page 4 holds paragraphs 28 to 34.
    EXPECT_EQ(pos.Page, 4);
    EXPECT_EQ(pos.Line, 0);
    // Two pages, then four more.
    EXPECT_FALSE(doc.PaginationComplete);
    // The first step reaches only paragraph 13. The second goes to paragraph 41, past the target,
    // so the layout stops one page beyond it and well short of the fifteen pages that 100
    // paragraphs need.
    EXPECT_EQ(doc.PageCount(), 6);
}

}  // namespace
}  // namespace vlx
