// Large documents lay out page for page as their small equivalents: a long
// table, many sections and many footnotes in one paragraph, each compared
// with a document of the same kind a few pages long, whose page breaks are
// the known ones. (Their speed is measured in bench/layout_scale_bench.cpp.)

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/paragraph.h"
#include "foundation/unicode.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/layout_checks.h"
#include "tests/support/layout_documents.h"

namespace vlx {
namespace {

const char* const kHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}";

std::string TableRtf(int32_t rows) {
    std::string row = "\\trowd";
    for (int32_t c = 0; c < 63; ++c) row += "\\cellx" + std::to_string(150 * (c + 1));
    for (int32_t c = 0; c < 63; ++c) row += "\\intbl c" + std::to_string(c) + "\\cell";
    row += "\\row\n";
    std::string rtf = kHead;
    for (int32_t r = 0; r < rows; ++r) rtf += row;
    return rtf + "\\pard after\\par}";
}

std::string SectionsRtf(int32_t sections) {
    std::string rtf = kHead;
    for (int32_t s = 0; s < sections; ++s) rtf += "x\\sect ";
    return rtf + "end\\par}";
}

std::string FootnotesRtf(int32_t notes) {
    std::string rtf = kHead;
    for (int32_t n = 0; n < notes; ++n) rtf += "{\\fs20 t\\chftn{\\footnote\\pard\\plain\\chftn n}}";
    return rtf + "\\par}";
}

struct TLaidOut {
    TDoc Doc;
    explicit TLaidOut(const std::string& rtf) {
        EXPECT_NE(ReadRtfText(Doc, rtf), 0);
        Doc.PaginateToEnd();
        EXPECT_TRUE(Doc.PaginationComplete);
        for (int32_t i = 0; i < Doc.PageCount(); ++i)
            EXPECT_EQ(CheckLayoutRelations(*Doc.PageAt(i)), "") << "page " << i;
        EXPECT_EQ(CheckEveryParagraphPlaced(Doc), "");
    }
};

// Every page of the small document but its last is laid out in the large
// one as it is in the small one.
void ExpectSamePages(const TDoc& small, const TDoc& large) {
    ASSERT_GT(small.PageCount(), 2);
    ASSERT_GT(large.PageCount(), small.PageCount());
    for (int32_t i = 0; i + 1 < small.PageCount(); ++i)
        EXPECT_EQ(DumpBoxTree(*large.PageAt(i)), DumpBoxTree(*small.PageAt(i))) << "page " << i;
}

TEST(LayoutScaleTest, ALongTableBreaksItsPagesAsAShortOneDoes) {
    const TLaidOut small(TableRtf(100));
    const TLaidOut large(TableRtf(400));
    ExpectSamePages(small.Doc, large.Doc);
    // No row is cut, and each full page holds as many rows as a full page
    // of the small table after its first.
    const int32_t rowPars = 64;
    const auto rowsPerPage = [&](const TDoc& doc, int32_t rows) {
        std::vector<int32_t> counts(size_t(doc.PageCount()), 0);
        for (int32_t r = 0; r < rows; ++r) {
            const int32_t page = FirstPageOf(doc, r * rowPars);
            EXPECT_EQ(LastPageOf(doc, (r + 1) * rowPars - 1), page) << "a row is cut, row " << r;
            if (page >= 0) ++counts[size_t(page)];
        }
        return counts;
    };
    const std::vector<int32_t> smallCounts = rowsPerPage(small.Doc, 100);
    const std::vector<int32_t> largeCounts = rowsPerPage(large.Doc, 400);
    const int32_t smallLast = FirstPageOf(small.Doc, 99 * rowPars);
    const int32_t largeLast = FirstPageOf(large.Doc, 399 * rowPars);
    ASSERT_GT(smallLast, 2);
    ASSERT_GT(largeLast, smallLast);
    const auto [fewest, most] = std::minmax_element(smallCounts.begin() + 1, smallCounts.begin() + smallLast);
    for (int32_t page = 1; page < largeLast; ++page) {
        EXPECT_GE(largeCounts[size_t(page)], *fewest) << "page " << page;
        EXPECT_LE(largeCounts[size_t(page)], *most) << "page " << page;
    }
}

TEST(LayoutScaleTest, EverySectionStartsItsOwnPage) {
    const TLaidOut small(SectionsRtf(20));
    const TLaidOut large(SectionsRtf(600));
    ExpectSamePages(small.Doc, large.Doc);
    ASSERT_EQ(large.Doc.PageCount(), 601);
    for (int32_t i = 0; i <= 600; ++i) ASSERT_EQ(FirstPageOf(large.Doc, i), i);
}

// The note marks of the paragraph's text, in order.
std::vector<const TField*> NoteMarks(const TPar& par) {
    std::vector<const TField*> marks;
    const TMemory& t = *par.Text;
    for (int32_t at = 0; at < t.Size; at += ItemSizeAt(t, at)) {
        if (ItemSizeAt(t, at) != kEscapeSize || EscapeCode(t.Data + at) != kEscFieldStart) continue;
        const TField* field = HandleTo<TField>(THandle(EscapeValue(t.Data + at)));
        if (field && field->Class == kFieldNoteMark) marks.push_back(field);
    }
    return marks;
}

TEST(LayoutScaleTest, FootnotesOfOneLongParagraphAreNumberedAndPlacedInTurn) {
    const TLaidOut small(FootnotesRtf(300));
    const TLaidOut large(FootnotesRtf(2000));
    ExpectSamePages(small.Doc, large.Doc);
    const std::vector<const TField*> marks = NoteMarks(*large.Doc.Par(0));
    ASSERT_EQ(marks.size(), 2000u);
    for (size_t k = 0; k < marks.size(); ++k)
        ASSERT_EQ(marks[k]->MarkText, Utf8ToUtf16(std::to_string(k + 1))) << "mark " << k;
}

}  // namespace
}  // namespace vlx
