// Section formats, headers and footers survive an RTF round trip: a small
// document is opened, saved, opened again and saved again; the sections of
// both documents and the texts of their headers and footers are the same,
// and the second save repeats the first byte for byte.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "document/document.h"
#include "document/field.h"
#include "document/model_dump.h"
#include "document/section.h"
#include "formats/save.h"
#include "foundation/unicode.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// The section lines of the model dump and the header and footer paragraphs.
std::string SectionDump(TDoc& doc) {
    std::istringstream in(DumpDocument(doc, kDumpNoTimes));
    std::string line, out;
    bool inSections = false;
    while (std::getline(in, line)) {
        if (line.rfind("sections:", 0) == 0) inSections = true;
        if (line.rfind("paragraphs:", 0) == 0) inSections = false;
        if (inSections || line.find(" headers and footers: ") != std::string::npos) out += line + "\n";
    }
    return out;
}

struct TSectionCase {
    const char* Name;
    const char* Body;  // what follows the font table
};

constexpr TSectionCase kCases[] = {
        {"TitlePage",
         R"(\titlepg{\headerf \pard\plain First page\par}{\header \pard\plain Other pages\par}\pard\plain Text\par)"},
        {"TitlePageWithoutFirstHeader", R"(\titlepg{\header \pard\plain Every page\par}\pard\plain Text\par)"},
        {"OddEvenHeadersLeftFirst",
         R"(\facingp{\headerl \pard\plain Left\par}{\headerr \pard\plain Right\par}{\footerl \pard\plain L foot\par})"
         R"({\footerr \pard\plain R foot\par}{\headerf \pard\plain First\par}{\footerf \pard\plain F foot\par})"
         R"(\pard\plain Text\par)"},
        {"MirrorMarginsFacingPages",
         R"(\margmirror\facingp\pard\plain One\par\sect\sectd\headery500\pard\plain Two\par)"},
        {"EndnotesHere", R"(\sectd\endnhere\pard\plain One\par\sect\sectd\pard\plain Two\par)"},
        {"EndnotesSuppressedThenHere", R"(\sectd\pard\plain One\par\sect\sectd\endnhere\pard\plain Two\par)"},
        {"UnequalColumnsWithGaps",
         R"(\sectd\cols3\colsx400\colno1\colw2000\colsr300\colno2\colw3000\colsr500\colno3\colw2500\linebetcol)"
         R"(\pard\plain Text\par)"},
        {"OneColumnWithGap", R"(\sectd\cols1\colsx708\endnhere\pard\plain Text\par)"},
        {"PageNumberRestart",
         R"(\sectd\pgnlcrm\pgnrestart\pgnstarts5\pard\plain One\par\sect\sectd\pgnucltr\pgncont\pard\plain Two\par)"},
        {"LineNumbering",
         R"(\sectd\linemod5\linex360\linestarts3\linerestart\pard\plain One\par\sect\sectd\linemod2\linecont)"
         R"(\pard\plain Two\par)"},
        {"Landscape", R"(\paperw15840\paperh12240\landscape\pard\plain Text\par)"},
        {"SectionsWithDifferentHeaders",
         R"({\header \pard\plain Head one\par}{\footer \pard\plain Foot one\par}\pard\plain One\par)"
         R"(\sect\sectd\sbkodd\pgwsxn11906\pghsxn16838{\footer \pard\plain Foot two\par})"
         R"({\header \pard\plain Head two\par}\pard\plain Two\par)"
         R"(\sect\sectd\sbknone\titlepg{\headerf \pard\plain First three\par}\pard\plain Three\par)"},
        // An empty header of a later section stops the earlier one from
        // continuing: it is kept. (An empty one of the first section is not
        // written: it stands for no header.)
        {"EmptyHeaderOfALaterSection", R"({\footer \pard\plain Foot\par})"
                                       R"(\pard\plain One\par\sect\sectd{\header \pard\plain\par}\pard\plain Two\par)"},
};

class RtfSectionsRoundTrip : public ::testing::TestWithParam<TSectionCase> {};

TEST_P(RtfSectionsRoundTrip, SectionsAndResaveAreStable) {
    const TFixedSaveClock clock;
    const std::string rtf = std::string(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}})") + GetParam().Body + "}";
    TDoc first(false);
    ASSERT_NE(ReadRtfText(first, rtf), 0);
    const std::string s1 = SavedRtf(first);
    TDoc second(false);
    ASSERT_NE(ReadRtfText(second, s1), 0);
    const std::string s2 = SavedRtf(second);
    EXPECT_EQ(SectionDump(second), SectionDump(first));
    EXPECT_EQ(second.Fields.Count, first.Fields.Count);
    EXPECT_EQ(s2, s1);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfSectionsRoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The words of the fixtures arrive in the model where the round trip can
// be trusted to keep them.
TEST(RtfSectionsRead, LayoutSwitchesAndSlots) {
    TDoc doc(false);
    ASSERT_NE(ReadRtfText(doc, std::string(R"({\rtf1\ansi\deff0{\fonttbl{\f0 Times New Roman;}})") + kCases[2].Body +
                                       R"(\sect\sectd\endnhere\titlepg\pard\plain Two\par})"),
              0);
    ASSERT_EQ(doc.Sections.Count, 2);
    const TSection& one = *doc.Sections.Item(0);
    const TSection& two = *doc.Sections.Item(1);
    // Facing pages hold for every section; the first has no \endnhere.
    EXPECT_EQ(one.PageParams.ByteAt(kOddEvenHeadersByte), 1);
    EXPECT_EQ(two.PageParams.ByteAt(kOddEvenHeadersByte), 1);
    EXPECT_EQ(one.PageParams.ByteAt(kSuppressEndnotesByte), 1);
    EXPECT_EQ(two.PageParams.ByteAt(kSuppressEndnotesByte), 0);
    EXPECT_EQ(one.PageParams.ByteAt(kTitlePageByte), 0);
    EXPECT_EQ(two.PageParams.ByteAt(kTitlePageByte), 1);
    for (int32_t slot = 0; slot < kHeaderFooterSlots; ++slot) EXPECT_NE(one.HeaderFooter[slot], nullptr) << slot;

    // The writer names the left and right texts by their slots.
    const std::string saved = SavedRtf(doc);
    const size_t left = saved.find("{\\headerl");
    const size_t right = saved.find("{\\headerr");
    ASSERT_NE(left, std::string::npos);
    ASSERT_NE(right, std::string::npos);
    EXPECT_NE(saved.find("Left", left), std::string::npos);
    EXPECT_LT(saved.find("Left", left), right);
    EXPECT_NE(saved.find("\\facingp"), std::string::npos);
}

}  // namespace
}  // namespace vlx
