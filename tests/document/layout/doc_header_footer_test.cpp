/*
 * Reads small RTF texts into a document, paginates them and checks the boxes that headers and
 * footers get on the pages. The builder functions return RTF fragments: header and footer groups
 * go in as setup, paragraphs of fixed height as body, so positions and page counts can be worked
 * out by hand. The tests then look at box bounds, at which text a page chose, and at whether
 * header lines hang on a box, which differs between a header merely shown and one being edited.
 */
#include <gtest/gtest.h>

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

namespace vlx {
namespace {

// Pages of 2400 twips of text between one-inch margins, headers and
// footers half an inch from the edges, lines of exactly 240 twips: ten
// lines a page, whatever the fonts measure.
constexpr int32_t kPageHeight = 1440 + 2400 + 1440;

// Setup lands after the page settings and before the first paragraph, so header groups and section
// words in it already apply to the first section.
std::string Rtf(const std::string& setup, const std::string& body) {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh" + std::to_string(kPageHeight) +
           "\\margl1440\\margr1440\\margt1440\\margb1440\\headery720\\footery720" + setup + body + "}";
}

// A negative \sl with \slmult0 asks for exactly 240 twips, so 25 paragraphs make two pages of ten
// lines and one of five. \pard\plain keeps a paragraph from taking over formatting set before it.
std::string Lines(int32_t n, const std::string& word = "Line") {
    std::string body;
    for (int32_t i = 0; i < n; ++i) body += "\\pard\\plain\\sl-240\\slmult0 " + word + "\\par ";
    return body;
}

std::string Block(const std::string& word, const std::string& text, int32_t lines = 1) {
    std::string body = "{\\" + word;
    for (int32_t i = 0; i < lines; ++i) body += "\\pard\\plain\\sl-240\\slmult0 " + text + "\\par ";
    return body + "}";
}

// The first character of a header/footer text.
char16_t TextOf(TDoc& doc, const TField* field) {
    // A page without a field adds a dash to the collected string, so a missing header shows up at
    // its place in the sequence instead of crashing the test.
    if (!field) return u'-';
    return doc.Par(doc.FieldRange(*field).Start.Par)->CharAt(0);
}

TEST(HeaderFooterLayout, HeaderStandsAtItsDistanceAndFooterEndsAtItsDistance) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, Rtf(Block("header", "Head") + Block("footer", "Foot"), Lines(3))), 0);
    doc.PaginateToEnd();
    ASSERT_EQ(doc.PageCount(), 1);
    TPage& page = *doc.PageAt(0);
    ASSERT_NE(page.HeaderBox, nullptr);
    ASSERT_NE(page.FooterBox, nullptr);
    // The single line of text would end at 720 + 240 = 960, but the box is stretched to the
    // margin. The footer mirrors this: it ends at 5280 - 720 = 4560 and starts at 3840.
    EXPECT_EQ(page.HeaderBox->Bounds.Top, 720);
    EXPECT_EQ(page.HeaderBox->Bounds.Bottom, 1440);  // at least down to the top margin
    EXPECT_EQ(page.FooterBox->Bounds.Bottom, kPageHeight - 720);
    EXPECT_EQ(page.FooterBox->Bounds.Top, kPageHeight - 1440);
    EXPECT_TRUE(page.FooterBox->Flags & kBoxFooter);
    EXPECT_EQ(page.Insets.Top, 720);
    EXPECT_EQ(page.Insets.Bottom, 720);
    EXPECT_EQ(page.HeaderBox->MaxHeight, page.HeaderBox->Height());
    // The text is laid out again when painted: nothing keeps its lines.
    EXPECT_EQ(page.HeaderBox->ChildCount(), 0);
    EXPECT_EQ(page.FooterBox->ChildCount(), 0);
    const TPar& head = *doc.Par(doc.FieldRange(*page.HeaderField).Start.Par);
    for (int32_t i = 0; i < head.LineCount(); ++i) EXPECT_EQ(head.LineAt(i)->Box, nullptr);
    // The body starts below the header, at the top margin.
    const TLine* first = page.FirstLine(StoryBit(kStoryMain));
    ASSERT_NE(first, nullptr);
    // The line's top is relative to its box, so it has to be converted before it can be compared
    // with the page margin.
    EXPECT_EQ(static_cast<const TBox*>(first->Box)->PointToPage({0, first->Top}).Y, 1440);
    EXPECT_EQ(CheckLayoutRelations(page), "");
}

TEST(HeaderFooterLayout, FirstOddAndEvenPagesPerSectionWithInheritedTexts) {
    // The first section has a different first page and facing pages; the
    // second (a new page) has no texts of its own and takes the first's.
    // 25 lines each: pages 0-2 and 3-5.
    const std::string setup =
            "\\facingp\\titlepg" + Block("headerf", "F") + Block("headerl", "L") + Block("headerr", "R");
    // "Last" is closed by \sect instead of \par, which makes it the 25th line of the first
    // section. No \sectd follows, so the second section also keeps \titlepg.
    std::string body = Lines(24) + "\\pard\\plain\\sl-240\\slmult0 Last\\sect " + Lines(25);
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, Rtf(setup, body)), 0);
    doc.PaginateToEnd();
    ASSERT_EQ(doc.PageCount(), 6);
    std::u16string seen;
    for (int32_t k = 0; k < doc.PageCount(); ++k) seen += TextOf(doc, doc.PageAt(k)->HeaderField);
    // The side follows the page's number in the document, not in its section: the second section
    // starts on page 4 with F, then page 5 is a right page and page 6 a left one.
    EXPECT_EQ(seen, u"FLRFRL");
}

TEST(HeaderFooterLayout, HeaderTallerThanAThirdIsCutAndTheBodyStillFits) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, Rtf(Block("header", "Tall", 40) + Block("footer", "Tall", 40), Lines(30))), 0);
    doc.PaginateToEnd();
    ASSERT_TRUE(doc.PaginationComplete);
    // A third of the height between the two distances is (5280 - 1440) / 3 = 1280 twips, while
    // forty lines would need 9600. With both texts cut to that, at least 1280 twips remain for the
    // body.
    const int32_t third = (kPageHeight - 720 - 720) / 3;
    for (int32_t k = 0; k < doc.PageCount(); ++k) {
        TPage& page = *doc.PageAt(k);
        ASSERT_NE(page.HeaderBox, nullptr);
        ASSERT_NE(page.FooterBox, nullptr);
        EXPECT_LE(page.HeaderBox->Height(), third);
        EXPECT_LE(page.FooterBox->Height(), third);
        EXPECT_EQ(page.FooterBox->Bounds.Bottom, kPageHeight - 720);
        EXPECT_EQ(CheckLayoutRelations(page), "") << "page " << k;
    }
    // Every body line is placed.
    for (int32_t i = 0; i < doc.StoryParCounts[kStoryMain]; ++i) EXPECT_TRUE(doc.Par(i)->IsPlaced()) << i;
}

TEST(HeaderFooterLayout, EditedHeaderKeepsItsLinesOnItsPage) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, Rtf(Block("header", "Head", 2), Lines(25))), 0);
    doc.PaginateToEnd();
    ASSERT_EQ(doc.PageCount(), 3);
    TPage& page = *doc.PageAt(1);
    const int32_t height = page.HeaderBox->Height();
    // The field and page being edited are recorded before the relayout, which then leaves the two
    // lines attached to the header box of page 1.
    doc.HeaderFooterText = page.HeaderField;
    doc.HeaderFooterPage = 1;
    page.RelayoutHeaderFooter(page.HeaderField);
    EXPECT_EQ(page.HeaderBox->Height(), height);
    EXPECT_EQ(page.HeaderBox->LineCount(), 2);
    const TPar& head = *doc.Par(doc.FieldRange(*page.HeaderField).Start.Par);
    ASSERT_GT(head.LineCount(), 0);
    EXPECT_TRUE(static_cast<const TBox*>(head.LineAt(0)->Box)->HasAncestor(page.HeaderBox));
    EXPECT_EQ(CheckLinesInsideBoxes(page), "");
    page.ClearEditedHeaderFooter();
    EXPECT_EQ(page.HeaderBox->ChildCount(), 0);
    EXPECT_EQ(head.LineAt(0)->Box, nullptr);
    doc.HeaderFooterText = nullptr;
}

TEST(HeaderFooterLayout, SwitchedOffForTheDocumentNoBoxesAreMade) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, Rtf(Block("header", "Head") + Block("footer", "Foot"), Lines(3))), 0);
    // The setting is global, so it is put back before the first ASSERT, which could leave the
    // function and carry it into later tests.
    DocSettings.NoHeadersFooters = true;
    doc.PaginateToEnd();
    DocSettings.NoHeadersFooters = false;
    ASSERT_EQ(doc.PageCount(), 1);
    EXPECT_EQ(doc.PageAt(0)->HeaderBox, nullptr);
    EXPECT_EQ(doc.PageAt(0)->FooterBox, nullptr);
}

}  // namespace
}  // namespace vlx
