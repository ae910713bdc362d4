/*
 * Pins the tables that turn DOCX element names and attribute values into numeric codes and back,
 * together with the colour, border and highlight conversions. The first test walks both tables
 * from code 1 to the last entry, and the other two check chosen inputs. Names that match nothing
 * must come back as Unknown or as the fallback.
 */
#include "formats/office/docx/docx_vocabulary.h"

#include <gtest/gtest.h>

#include "graphics/format_records.h"

namespace vlx {
namespace {

TEST(DocxVocabulary, NamesAreSortedSoThatLookUpsFindEveryOne) {
    for (int32_t i = 1; i <= kDocxElementCount; ++i) {
        const std::string name = std::string(DocxElementName(TDocxTag(i)));
        // A strict comparison, so a duplicate name fails as well as a misplaced one.
        if (i > 1) {
            EXPECT_LT(DocxElementName(TDocxTag(i - 1)), name);
        }
        EXPECT_EQ(int32_t(DocxElementCode("w:" + name)), i) << name;
    }
    for (int32_t i = 1; i <= kDocxValueCount; ++i) {
        const std::string_view name = DocxValueName(TDocxValue(i));
        if (i > 1) {
            EXPECT_LT(DocxValueName(TDocxValue(i - 1)), name);
        }
        EXPECT_EQ(int32_t(DocxValueCode(name)), i) << name;
    }
}

TEST(DocxVocabulary, ClassifiesNamesAndValues) {
    EXPECT_EQ(int32_t(DocxElementCode("w:tab")), 93);
    EXPECT_EQ(int32_t(DocxElementCode("w:t")), 92);
    EXPECT_EQ(int32_t(DocxElementCode("w:tabs")), 94);
    // Look-up is case-sensitive and needs the w: prefix.
    for (const char* other : {"w:Tab", "tab", "a:blip", "w:", "w:zz", ""})
        EXPECT_EQ(DocxElementCode(other), TDocxTag::Unknown) << other;
    EXPECT_EQ(int32_t(DocxValueCode("both")), 5);
    EXPECT_EQ(int32_t(DocxValueCode(u"nothing")), 33);
    EXPECT_EQ(DocxValueCode("Both"), TDocxValue::Unknown);
}

TEST(DocxVocabulary, ConvertsColoursAndBorders) {
    EXPECT_EQ(DocxTextToColor(u"FF0000"), 0x0000FF);
    EXPECT_EQ(DocxTextToColor(u"auto"), kAutoColor);
    EXPECT_EQ(DocxTextToColor(u""), kAutoColor);
    EXPECT_EQ(DocxTextToColor(u"123456789"), kAutoColor);
    // Here z counts as zero, and blue lands in the high byte, giving 0xFF0000.
    EXPECT_EQ(DocxTextToColor(u"zz00ff"), 0xFF0000);
    EXPECT_EQ(DocxColorToText(0x0000FF), "ff0000");
    EXPECT_EQ(DocxColorToText(kAutoColor), "auto");
    EXPECT_STREQ(DocxNameOf(kDocxBorderStyles, 27, 255), "none");
    EXPECT_EQ(DocxCodeOf(kDocxBorderStyles, u"nil", 0), 255);
    EXPECT_EQ(DocxHighlightColor(u"yellow"), 0x00FFFF);
    // Unlike element names, this look-up accepts a capital letter.
    EXPECT_EQ(VmlNamedColor(u"Navy"), 0x800000);
    EXPECT_EQ(VmlNamedColor(u"nosuch"), kUndefined32);
}

}  // namespace
}  // namespace vlx
