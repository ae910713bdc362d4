// The markup of link text: codes removed from outside text, links built
// from it, numbers read with bounds.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "ui/framework/hyper_markup.h"

namespace vlx::testing {
namespace {

TEST(HyperMarkup, OutsideTextCannotForgeALink) {
    // A style name that tries to close the link and open one to command 9999.
    const std::u16string hostile =
            u"Heading\x01\x02"
            u"9999\x03"
            u"Run me\x01\x0C\x0E"
            u"255\x0E";
    EXPECT_EQ(MarkupSafeText(hostile), u"Heading9999Run me255");
    // Tabs and line ends are markup codes as well (a check box, a line end).
    EXPECT_EQ(MarkupSafeText(u"tab\there\r\n \u00A0\u2020"), u"tabhere \u00A0\u2020");
    const std::u16string link = FormatHyperLink(42, hostile);
    EXPECT_EQ(link,
              u"\x01\x02"
              u"42\x03"
              u"Heading9999Run me255\x01");
    EXPECT_EQ(std::count(link.begin(), link.end(), kMarkupLink), 2);
    EXPECT_EQ(FormatHyperLinkParam(7, -3, u"Normal\x05"),
              u"\x01\x02"
              u"7:-3\x03"
              u"Normal\x01");
}

TEST(HyperMarkup, NumbersAreReadWithBounds) {
    struct TCase {
        std::u16string Text;
        int64_t Lo, Hi;
        bool Ok;
        int64_t Value;
        size_t End;
    };
    const TCase cases[] = {
            {u"1234\x03", 0, INT32_MAX, true, 1234, 4},
            {u"-5:", INT32_MIN, INT32_MAX, true, -5, 2},
            {u"\x03", 0, 10, false, 0, 0},
            {u"-", -10, 10, false, 0, 0},
            {u"99999999999999999999999999999\x0E", 0, 0xFFFFFF, false, 0, 29},
            {u"16777216\x0E", 0, 0xFFFFFF, false, 0, 8},
            {u"16777215\x0E", 0, 0xFFFFFF, true, 16777215, 8},
    };
    for (const TCase& c : cases) {
        size_t pos = 0;
        int64_t value = 0;
        EXPECT_EQ(ReadMarkupNumber(c.Text, pos, c.Lo, c.Hi, value), c.Ok) << c.End;
        EXPECT_EQ(value, c.Value) << c.End;
        EXPECT_EQ(pos, c.End) << c.End;
    }
    // A megabyte of digits is read once, to its end.
    const std::u16string huge(1 << 20, u'7');
    size_t pos = 0;
    int64_t value = 0;
    EXPECT_FALSE(ReadMarkupNumber(huge, pos, 0, INT32_MAX, value));
    EXPECT_EQ(pos, huge.size());
}

}  // namespace
}  // namespace vlx::testing
