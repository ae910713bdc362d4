#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "tests/formats/rtf_read_util.h"
#include "tests/support/layout_checks.h"

namespace vlx {
namespace {

// Lines of exactly 240 twips and no paragraph spacing on pages whose text
// height is given (1680: seven lines a page), so that the page breaks do
// not depend on font metrics. Headers and footers are left out unless a
// test asks for them.
std::string Rtf(const std::string& body, int32_t textHeight = 1680, const std::string& docProps = "") {
    const int32_t margin = 720;
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh" +
           std::to_string(textHeight + 2 * margin) + "\\margl1440\\margr1440\\margt" + std::to_string(margin) +
           "\\margb" + std::to_string(margin) + docProps + "\\pard\\plain\\sl-240\\slmult0\\sa0\\sb0 " + body + "}";
}

std::string Pars(int32_t n, const std::string& props = "", const std::string& word = "Line") {
    std::string body;
    for (int32_t i = 0; i < n; ++i) body += "\\pard\\sl-240\\slmult0" + props + " " + word + "\\par ";
    return body;
}

std::string LongText(int32_t words) {
    std::string text;
    for (int32_t i = 0; i < words; ++i) text += "word ";
    return text;
}

int32_t PageOfLine(const TLine* line) {
    if (!line || !line->Box) return -1;
    return static_cast<const TBox*>(line->Box)->Page->Index;
}
int32_t FirstPageOf(const TDoc& doc, int32_t i) {
    const TPar& par = *doc.Par(i);
    return par.LineCount() > 0 ? PageOfLine(par.LineAt(0)) : -1;
}
int32_t LastPageOf(const TDoc& doc, int32_t i) {
    const TPar& par = *doc.Par(i);
    return par.LineCount() > 0 ? PageOfLine(par.LineAt(par.LineCount() - 1)) : -1;
}

// Every page passes the layout relations and knows its number.
void CheckPages(TDoc& doc) {
    for (int32_t i = 0; i < doc.PageCount(); ++i) {
        TPage& page = *doc.PageAt(i);
        EXPECT_EQ(page.Index, i);
        EXPECT_EQ(CheckLayoutRelations(page), "") << "page " << i;
    }
}

std::string DumpPages(const TDoc& doc) {
    std::string dump;
    for (int32_t i = 0; i < doc.PageCount(); ++i) dump += DumpBoxTree(*doc.PageAt(i));
    return dump;
}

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
    TLaidOut t(Rtf(Pars(20)));
    EXPECT_EQ(t.Doc.PageCount(), 3);
    EXPECT_EQ(t.Doc.NotedPageCount, 3);
    EXPECT_EQ(FirstPageOf(t.Doc, 0), 0);
    EXPECT_EQ(FirstPageOf(t.Doc, 6), 0);
    EXPECT_EQ(FirstPageOf(t.Doc, 7), 1);
    EXPECT_EQ(FirstPageOf(t.Doc, 19), 2);
    EXPECT_EQ(t.Doc.PageAt(0)->Height(), 1680 + 1440);
    EXPECT_EQ(t.Doc.PageAt(0)->Width(), 12240);
}

TEST(DocPaginateTest, AParagraphLongerThanAPageGoesOnOnTheNextPages) {
    TLaidOut t(Rtf(Pars(3) + "\\pard\\sl-240\\slmult0 " + LongText(400) + "\\par " + Pars(1)));
    EXPECT_EQ(FirstPageOf(t.Doc, 3), 0);
    EXPECT_GE(LastPageOf(t.Doc, 3), 2);
    EXPECT_GE(FirstPageOf(t.Doc, 4), LastPageOf(t.Doc, 3));
    EXPECT_LE(FirstPageOf(t.Doc, 4), LastPageOf(t.Doc, 3) + 1);
    EXPECT_EQ(t.Doc.PageCount(), LastPageOf(t.Doc, 4) + 1);
}

TEST(DocPaginateTest, TwoColumnsHoldTwiceTheLinesOfAPage) {
    TLaidOut t(Rtf(Pars(30), 1680, "\\sectd\\cols2\\colsx720"));
    EXPECT_EQ(t.Doc.PageCount(), 3);
    EXPECT_EQ(FirstPageOf(t.Doc, 13), 0);
    EXPECT_EQ(FirstPageOf(t.Doc, 14), 1);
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
    EXPECT_EQ(region.Child(0)->Bounds.Right, region.Child(1)->Bounds.Left);
}

TEST(DocPaginateTest, AnEmptyDocumentHasOnePage) {
    TDoc doc;
    doc.InitNewDocument();
    doc.PaginateToEnd();
    EXPECT_TRUE(doc.PaginationComplete);
    EXPECT_EQ(doc.PageCount(), 1);
    EXPECT_TRUE(doc.Par(0)->IsPlaced());
}

TEST(DocPaginateTest, PaginatingFromAPageKeepsTheEarlierPagesAndStopsAfterTheLastAsked) {
    TLaidOut t(Rtf(Pars(70)));
    ASSERT_EQ(t.Doc.PageCount(), 10);
    const std::string whole = DumpPages(t.Doc);
    std::vector<TPage*> kept;
    for (int32_t i = 0; i < 3; ++i) kept.push_back(t.Doc.PageAt(i));
    t.Doc.Paginate(3, 5);
    EXPECT_EQ(t.Doc.PageCount(), 6);
    EXPECT_FALSE(t.Doc.PaginationComplete);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(t.Doc.PageAt(i), kept[size_t(i)]);
    // Paragraphs of the pages not built again have no box.
    EXPECT_EQ(FirstPageOf(t.Doc, 41), 5);
    EXPECT_EQ(FirstPageOf(t.Doc, 42), -1);
    t.Doc.PaginateToEnd();
    EXPECT_TRUE(t.Doc.PaginationComplete);
    EXPECT_EQ(FirstDifference(DumpPages(t.Doc), whole), "");
}

TEST(DocPaginateTest, EveryParagraphAPageBreakGivesAPageEach) {
    std::string body;
    for (int32_t i = 0; i < 12; ++i) body += "\\pard\\sl-240\\slmult0 \\page\\par ";
    TLaidOut t(Rtf(body));
    EXPECT_GE(t.Doc.PageCount(), 12);
    EXPECT_LE(t.Doc.PageCount(), 13);
}

TEST(DocPaginateTest, PaginateToPosFillsThePageOfTheLine) {
    TDoc doc;
    ASSERT_NE(ReadRtfText(doc, Rtf(Pars(100))), 0);
    TDocPos pos{30, 0, 0, 0};
    doc.PaginateToPos(pos, kLineEarlier);
    EXPECT_EQ(pos.Page, 4);
    EXPECT_EQ(pos.Line, 0);
    // Two pages, then four more.
    EXPECT_FALSE(doc.PaginationComplete);
    EXPECT_EQ(doc.PageCount(), 6);
}

}  // namespace
}  // namespace vlx
