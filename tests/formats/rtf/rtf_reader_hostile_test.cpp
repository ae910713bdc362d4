// The RTF reader on hostile documents: control words where they do not
// belong, and words that would reach a record after another word freed or
// replaced it (the sanitizer build fails such a case at the write). Every
// case opens and leaves paragraphs that walk cleanly.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "foundation/unicode.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

struct THostileCase {
    const char* Name;
    const char* Rtf;
    const char* Body;  // the main story's text without its marks (characters below 32)
    int32_t Pars = 1;  // paragraphs of the main story
    int32_t Rows = 0;  // table rows
};

void PrintTo(const THostileCase& c, std::ostream* os) { *os << c.Rtf; }

// Opens rtf and walks the text of every paragraph of every story, as the
// fuzz target does; gives the main story's characters from 32 up.
std::string OpenAndWalk(TDoc& doc, const std::string& rtf) {
    EXPECT_NE(ReadRtfText(doc, rtf), 0);
    std::u16string body;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TPar& par = *doc.Par(i);
        const TPlainText plain(par);
        if (i >= doc.StoryParCounts[kStoryMain]) continue;
        for (int32_t k = 0; k < par.Length; ++k)
            if (plain.Text[k] >= 32) body += plain.Text[k];
    }
    return Utf16ToUtf8(body);
}

std::string CaseName(const ::testing::TestParamInfo<THostileCase>& info) {
    std::string name;
    for (const char* p = info.param.Name; *p; ++p) name += std::isalnum(uint8_t(*p)) ? *p : '_';
    return name;
}

// ---- borders armed on a record that a later word replaces ----

// A side word arms a border of a record for the value words that follow
// (\brdrw, \brdrcf, \brsp and the style words); \trowd frees the row whose
// border was armed.
const THostileCase kArmedCases[] = {
        {"row border then trowd then width", "{\\rtf1 \\trbrdrv\\trowd\\brdrw", ""},
        {"row border then trowd then colour spacing style", "{\\rtf1 \\trbrdrt\\trowd\\brdrcf1\\brsp3\\brdrs x}", "x"},
        {"row border then trowd then double style", "{\\rtf1 \\trbrdrh\\trowd\\brdrdb x}", "x"},
        {"row border then trowd in a group", "{\\rtf1 \\trowd\\trbrdrl{\\trowd\\brdrw5}\\brdrw9 x}", "x"},
        {"row border armed in the style sheet", "{\\rtf1 a{\\stylesheet{\\s1\\trbrdrt;}}\\trowd\\brdrw5 b}", "ab"},
};

class RtfArmedBorderTest : public ::testing::TestWithParam<THostileCase> {};

TEST_P(RtfArmedBorderTest, ValueWordsNeverReachAFreedRecord) {
    const THostileCase& c = GetParam();
    TDoc doc(false);
    EXPECT_EQ(OpenAndWalk(doc, c.Rtf), c.Body);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfArmedBorderTest, ::testing::ValuesIn(kArmedCases), CaseName);

TEST(RtfArmedBorder, ValueWordsAfterARowLeaveItAlone) {
    // The row the document holds keeps the border it was given; a border
    // armed before \trowd is no border of the next row.
    TDoc doc(false);
    OpenAndWalk(doc,
                "{\\rtf1 \\trowd\\trbrdrt\\brdrs\\brdrw10\\cellx100\\trbrdrb\\intbl a\\cell\\row\\brdrw30 "
                "\\trowd\\trbrdrl\\trowd\\brdrw40\\cellx100\\intbl b\\cell\\row}");
    ASSERT_EQ(doc.TableRows.Count, 2);
    const TTableRow& first = *doc.TableRows.Item(0);
    EXPECT_EQ(first.Borders[1].Width, 10);
    EXPECT_EQ(first.Borders[3].Width, 0);
    const TTableRow& second = *doc.TableRows.Item(1);
    EXPECT_EQ(second.Borders[0].Width, 0);
}

// ---- words of the body inside header tables ----

// Paragraph, section, table and story words and text inside the header
// tables leave the body as it was: its text stays whole, in its paragraphs,
// with no section, field or table row of the header tables.
const THostileCase kHeaderCases[] = {
        {"row in the style sheet", "{\\rtf1 ab{\\stylesheet{\\row}}cd\\par}", "abcd"},
        {"row in the style sheet after one letter", "{\\rtf1 b{\\stylesheet{\\row}}x\\par}", "bx"},
        {"marks in a style", "{\\rtf1 ab{\\stylesheet{\\s1\\par\\sect\\cell\\row\\page\\tab\\line x;}}cd\\par}",
         "abcd"},
        {"marks in a style's groups",
         "{\\rtf1 ab{\\stylesheet{\\s1{\\*\\keycode \\row}{\\pn{\\pntxtb \\row\\par}}{\\*\\stloverrides "
         "\\row\\par\\sect}"
         "x;}}cd\\par}",
         "abcd"},
        {"a table in a style", "{\\rtf1 ab{\\stylesheet{\\s1\\trowd\\cellx100\\intbl x\\cell\\row;}}cd\\par}", "abcd"},
        {"marks in the font table", "{\\rtf1 ab{\\fonttbl{\\f0\\par\\sect\\cell\\row Arial;}\\par\\row}cd\\par}",
         "abcd"},
        {"marks in the colour table", "{\\rtf1 ab{\\colortbl;\\par\\sect\\cell\\row\\red9;}cd\\par}", "abcd"},
        {"marks in the list table",
         "{\\rtf1 ab{\\*\\listtable\\par\\row{\\list{\\listlevel\\par\\sect\\cell\\row}}}cd\\par}", "abcd"},
        {"stories and fields in a list picture",
         "{\\rtf1 ab{\\*\\listtable{\\*\\listpicture{\\*\\fldinst PAGE}\\sect\\row{\\footnote n}{\\header h}"
         "{\\*\\bkmkstart q}x}}cd\\par}",
         "abcd"},
        {"marks in a list override level",
         "{\\rtf1 ab{\\*\\listoverridetable{\\listoverride{\\listlevel\\row\\par\\sect}}}cd\\par}", "abcd"},
        {"marks and text in the information", "{\\rtf1 ab{\\info\\par\\sect\\cell\\row x}cd\\par}", "abcd"},
        {"marks in a title", "{\\rtf1 ab{\\info{\\title t\\par\\row\\cell\\sect}}cd\\par}", "abcd"},
        {"objects in the information",
         "{\\rtf1 ab{\\info{\\*\\bkmkstart q}{\\footnote n}{\\field{\\*\\fldinst PAGE}}}cd\\par}", "abcd"},
        {"header table inside a cell",
         "{\\rtf1 \\trowd\\cellx100\\intbl a{\\stylesheet{\\s1\\cell\\row;}}b\\cell\\row c\\par}", "abc", 3, 1},
};

class RtfHeaderTableTest : public ::testing::TestWithParam<THostileCase> {};

TEST_P(RtfHeaderTableTest, LeavesTheBodyWhole) {
    const THostileCase& c = GetParam();
    TDoc doc(false);
    EXPECT_EQ(OpenAndWalk(doc, c.Rtf), c.Body);
    EXPECT_EQ(doc.StoryParCounts[kStoryMain], c.Pars);
    EXPECT_EQ(doc.TableRows.Count, c.Rows);
    EXPECT_EQ(doc.Sections.Count, 1);
    EXPECT_EQ(doc.Fields.Count, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfHeaderTableTest, ::testing::ValuesIn(kHeaderCases), CaseName);

// ---- binary data in groups the reader passes over ----

// \bin data may hold any byte; braces in it must not end the skipped group.
const THostileCase kSkippedBinaryCases[] = {
        {"closing brace in unknown destination", "{\\rtf1 a{\\*\\vlxunknown \\bin1 }}b\\par}", "ab"},
        {"braces in nested group", "{\\rtf1 a{\\*\\vlxunknown {\\bin3 }}{}}b\\par}", "ab"},
        {"no blank after the count", "{\\rtf1 a{\\*\\vlxunknown \\bin2}}}b\\par}", "ab"},
        {"negative count", "{\\rtf1 a{\\*\\vlxunknown \\bin-5 }b\\par}", "ab"},
        {"count past the end", "{\\rtf1 a{\\*\\vlxunknown \\bin99999999999999999 }}b\\par}", "a"},
        {"binword that is not bin", "{\\rtf1 a{\\*\\vlxunknown \\binx}b\\par}", "ab"},
};

class RtfSkippedBinaryTest : public ::testing::TestWithParam<THostileCase> {};

TEST_P(RtfSkippedBinaryTest, BinaryDataDoesNotEndTheGroup) {
    const THostileCase& c = GetParam();
    TDoc doc(false);
    EXPECT_EQ(OpenAndWalk(doc, c.Rtf), c.Body);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfSkippedBinaryTest, ::testing::ValuesIn(kSkippedBinaryCases), CaseName);

// ---- style sheets ----

// 32,767 styles whose bases are numbered from 222 on (some naming no style,
// some making cycles): every base is a style or none, no chain comes back
// to where it started, and the document saves and reads back.
TEST(RtfHostileStyles, ThirtyTwoThousandStylesWithBasesFrom222) {
    std::string rtf = "{\\rtf1{\\stylesheet{\\f0 Normal;}";
    for (int32_t i = 1; i <= 32767; ++i)
        rtf += "{\\s" + std::to_string(i) + "\\sbasedon" + std::to_string(222 + (i * 7919) % 40000) + " S" +
               std::to_string(i) + ";}";
    rtf += "}\\pard\\s32767 a\\par}";
    TDoc doc(false);
    OpenAndWalk(doc, rtf);
    const int32_t count = doc.Styles.Count;
    EXPECT_EQ(count, 0x7FFF);  // the most a style list takes
    for (int32_t i = 0; i < count; ++i) {
        int32_t steps = 0;
        for (int32_t s = doc.Styles.Style(i)->BaseStyle; s >= 0 && steps <= count; s = doc.Styles.Style(s)->BaseStyle) {
            ASSERT_LT(s, count);
            ++steps;
        }
        ASSERT_LE(steps, count) << "style " << i << " has a base cycle";
    }
    TDoc back(false);
    ASSERT_NE(ReadRtfText(back, SavedRtf(doc)), 0);
    EXPECT_EQ(back.Styles.Count, count);
}

}  // namespace
}  // namespace vlx
