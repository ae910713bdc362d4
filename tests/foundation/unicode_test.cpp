/*
 * Checks the conversions between UTF-8 and UTF-16 and the rounding of the numeric helpers.
 * Malformed text turns into U+FFFD and conversion goes on, while an odd number of UTF-16 bytes
 * raises EConvertError.
 */
#include "foundation/unicode.h"

#include <gtest/gtest.h>

#include "foundation/exception.h"
#include "foundation/numeric.h"

namespace vlx {
namespace {

TEST(Unicode, RoundTripsEveryPlane) {
    // The characters take 1, 2, 3, 4 and 1 bytes in UTF-8; the fourth is a surrogate pair in
    // UTF-16.
    const std::u16string text = u"A\u00e9\u20ac\U0001F600z";
    EXPECT_EQ(Utf16ToUtf8(text), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
}

TEST(Unicode, InvalidUtf8BecomesReplacementWithoutSwallowing) {
    struct Case {
        std::string in;
        std::u16string want;
    };
    // A truncated but well-begun sequence gives one U+FFFD; bytes that can never form a character
    // give one each. The literals are split because b would extend the hex escape.
    const Case cases[] = {
            {"a\x80"
             "b",
             u"a\uFFFDb"},  // lone continuation byte
            {"\xC3"
             "b",
             u"\uFFFDb"},  // truncated two-byte sequence
            {"\xE2\x82"
             "b",
             u"\uFFFDb"},                                       // truncated three-byte sequence: one U+FFFD
            {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong
            {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
            {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
            {"\xFF", u"\uFFFD"},
            {"\xE2\x82", u"\uFFFD"},  // truncated at the end
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.want) << c.in;
    EXPECT_FALSE(IsValidUtf8("a\x80"));
    // U+FFFD itself is valid input, so finding it in converted text does not prove an error.
    EXPECT_TRUE(IsValidUtf8("\xEF\xBF\xBD ok"));
}

TEST(Unicode, LoneSurrogatesBecomeReplacement) {
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(Unicode, OddLengthUtf16Raises) {
    const uint8_t le[] = {'a', 0, 'b', 0};
    EXPECT_EQ(Utf16FromBytes(le), u"ab");
    const uint8_t be[] = {0, 'a'};
    EXPECT_EQ(Utf16FromBytes(be, true), u"a");
    const uint8_t odd[] = {'a', 0, 'b'};
    EXPECT_THROW(Utf16FromBytes(odd), EConvertError);
}

TEST(Numeric, MulDivAndRounding) {
    EXPECT_EQ(MulDiv(10, 3, 4), 8);  // 7.5 rounds away from zero
    EXPECT_EQ(MulDiv(-10, 3, 4), -8);
    EXPECT_EQ(MulDiv(10, -3, -4), 8);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    EXPECT_EQ(MulDiv(0x7FFFFFFF, 2, 1), -1);  // overflow
    // The product is 2^60, so it needs a 64-bit intermediate.
    EXPECT_EQ(MulDiv(0x40000000, 0x40000000, 0x40000000), 0x40000000);
    // Halves go to the even neighbour.
    EXPECT_EQ(Round(2.5), 2);
    EXPECT_EQ(Round(3.5), 4);
    EXPECT_EQ(Round(-2.5), -2);
    EXPECT_EQ(RoundHalfUp(2.5), 3);
    // Negative halves move away from zero.
    EXPECT_EQ(RoundHalfUp(-2.5), -3);
}

}  // namespace
}  // namespace vlx
