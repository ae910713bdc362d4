// Paragraph and character formats, the style sheet and the colour table
// survive save -> open -> save: the second save gives the same bytes as the
// first, and the reopened document the same styles and paragraph formats.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "document/document.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "formats/save.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// The style sheet and the paragraph formats of a dump.
std::string FormatLines(TDoc& doc) {
    std::istringstream in(DumpDocument(doc, kDumpNoTimes));
    std::string line, out;
    bool inStyles = false;
    while (std::getline(in, line)) {
        if (line.rfind("styles:", 0) == 0) inStyles = true;
        if (line.rfind("sections:", 0) == 0) inStyles = false;
        if (inStyles || line.rfind("    format:", 0) == 0) out += line + "\n";
    }
    return out;
}

struct TFixture {
    const char* Name;
    const char* Rtf;
};

constexpr const char* kHead = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}";

const TFixture kFixtures[] = {
        // Styles of another program: explicit default values, no own values.
        {"foreign styles",
         "{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\widctlpar\\ql\\li0\\ri0\\f1\\fs20 Normal;}"
         "{\\s1\\nowidctlpar\\sbasedon0\\tx6906\\fs20 Plain Tabs;}"
         "{\\s2\\li0\\fi0\\sbasedon1\\tx2880\\b Bold Tabs;}}"
         "\\pard\\plain\\s1\\tx6906 one\\par\\pard\\s2\\tx2880\\tx6906\\b two\\par}"},
        // Styles with their own values: based styles repeat inherited tabs in
        // their complete formats, the own values hold only what they set.
        {"own values",
         "{\\stylesheet{\\f1\\widctlpar{\\*\\stloverrides\\f1\\widctlpar\\li0} Normal;}"
         "{\\s1\\sbasedon0\\snext1\\fi-2880\\li2880\\tx2880{\\*\\stloverrides\\fi-2880\\li2880\\tx2880} Indent;}"
         "{\\s2\\sbasedon1\\snext2\\fi-288\\li3150\\tx2880\\nowidctlpar"
         "{\\*\\stloverrides\\fi-288\\li3150\\nowidctlpar\\brdrb\\brdrs\\brdrw10} Indent 2;}}"
         "\\pard\\plain\\s1 a\\par\\pard\\s2 b\\par}"},
        // Tab stops and widow control of paragraphs.
        {"tabs and widows",
         "\\pard\\widctlpar\\tqr\\tldot\\tx5000\\tx3000 a\\tab b\\par"
         "\\pard\\nowidctlpar\\tqc\\tx4000 c\\par\\pard\\widctlpar d\\par}"},
        // Runs that revert inside a paragraph, and runs that stay.
        {"runs",
         "\\pard\\plain plain {\\b bold} plain {\\i\\fs28 big} end \\ul rest\\par"
         "\\pard {\\f1\\b x}{\\f1 y}\\par}"},
        // Colours: a restated colour that sets nothing is not a used colour.
        {"colours",
         "{\\colortbl;\\red1\\green2\\blue3;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
         "\\pard\\plain \\cf1\\cf0 a \\cf2 red\\cf0  {\\highlight3 marked} end\\par}"},
        // A field at the paragraph start with its own formats around its start.
        {"leading field",
         "{\\colortbl;\\red0\\green0\\blue0;}\\pard\\plain\\b\\cf1\\fs22 a\\par"
         "\\pard\\qc\\fs24\\b0\\cf0{\\fs20\\b\\cf1{\\field{\\*\\fldinst{\\f1  PAGE }}{\\fldrslt{\\f1 7}}}} x\\par}"},
};

TEST(RtfFormatsRoundTrip, SecondSaveGivesTheFirstSavesBytes) {
    const TFixedSaveClock clock;
    for (const TFixture& fixture : kFixtures) {
        SCOPED_TRACE(fixture.Name);
        TDoc a(false);
        ASSERT_NE(ReadRtfText(a, std::string(kHead) + fixture.Rtf), 0);
        const std::string s1 = SavedRtf(a);
        TDoc b(false);
        ASSERT_NE(ReadRtfText(b, s1), 0);
        const std::string s2 = SavedRtf(b);
        EXPECT_EQ(s1, s2);
        EXPECT_EQ(FormatLines(a), FormatLines(b));
    }
}

// The own values of a style come back with those equal to the defaults,
// without what the complete formats add.
TEST(RtfFormatsRoundTrip, OwnStyleValuesComeBack) {
    const TFixedSaveClock clock;
    TDoc a(false);
    ASSERT_NE(ReadRtfText(a, std::string(kHead) + kFixtures[1].Rtf), 0);
    const std::string s1 = SavedRtf(a);
    // Indent 2 inherits its tab stop: its own values do not repeat it.
    EXPECT_NE(s1.find("{\\*\\stloverrides\\fi-288\\li3150\\nowidctlpar\\brdrb"), std::string::npos) << s1;
    TDoc b(false);
    ASSERT_NE(ReadRtfText(b, s1), 0);
    const TStyle& indent2 = *b.Styles.Style(2);
    EXPECT_TRUE(IsParAttrUndefined(indent2.ParFormat, kParTabTable));
    EXPECT_EQ(indent2.ParFormat.WidowControl, 0);
    EXPECT_GT(indent2.ParFormat.Borders, 0);
    // Normal's explicit left indent of 0 stays its own.
    EXPECT_FALSE(IsParAttrUndefined(b.Styles.Style(0)->ParFormat, kParLeftIndent));
}

TEST(RtfFormatsRoundTrip, ColourOfARestatedEscapeIsNotWritten) {
    const TFixedSaveClock clock;
    TDoc a(false);
    ASSERT_NE(ReadRtfText(a, std::string(kHead) + kFixtures[4].Rtf), 0);
    const std::string s1 = SavedRtf(a);
    EXPECT_EQ(s1.find("\\red1\\green2\\blue3"), std::string::npos) << s1;
    EXPECT_NE(s1.find("\\red255\\green0\\blue0"), std::string::npos) << s1;
}

// "\\sbasedon222" means "no base": past 222 styles no style that another is
// based on is written with that number, and every base comes back; a file
// that uses 222 for "no base" reads as such.
TEST(RtfFormatsRoundTrip, StylesPast222KeepTheirBases) {
    const TFixedSaveClock clock;
    std::string rtf = std::string(kHead) + "{\\stylesheet{\\f0 Normal;}";
    for (int32_t i = 1; i <= 230; ++i)
        rtf += "{\\s" + std::to_string(1000 + i) + "\\sbasedon" + std::to_string(i == 1 ? 0 : 999 + i) + " Style " +
               std::to_string(i) + ";}";
    rtf += "{\\s7\\sbasedon222 Free;}}\\pard\\s1225 a\\par\\pard\\s7 b\\par}";
    TDoc a(false);
    ASSERT_NE(ReadRtfText(a, rtf), 0);
    ASSERT_EQ(a.Styles.Count, 232);
    EXPECT_EQ(a.Styles.Style(231)->BaseStyle, -1);
    const std::string s1 = SavedRtf(a);
    EXPECT_EQ(s1.find("\\sbasedon222"), std::string::npos);
    TDoc b(false);
    ASSERT_NE(ReadRtfText(b, s1), 0);
    ASSERT_EQ(b.Styles.Count, a.Styles.Count);
    for (int32_t i = 1; i < a.Styles.Count; ++i) {
        EXPECT_EQ(b.Styles.Style(i)->BaseStyle, i <= 230 ? i - 1 : -1) << i;
        EXPECT_EQ(b.Styles.Style(i)->Name, a.Styles.Style(i)->Name);
    }
    EXPECT_EQ(b.Par(0)->Format.Style, 225);
    EXPECT_EQ(FormatLines(a), FormatLines(b));
    EXPECT_EQ(SavedRtf(b), s1);
}

}  // namespace
}  // namespace vlx
