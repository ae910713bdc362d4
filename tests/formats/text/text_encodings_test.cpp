/*
 * Pins the numeric codes of text encodings and line-end styles to their code pages, marks and
 * names, and checks the conversions between UTF-16 text and bytes. Two helpers wrap the appending
 * functions so that a call starts with an empty string and returns just what was added. Expected
 * results are literal bytes, so an error made the same way in both directions still shows. The
 * last test feeds malformed UTF-8 to the decoder and fixes how many replacement characters come
 * out.
 */
#include "formats/text/text_encodings.h"

#include <gtest/gtest.h>

namespace vlx {
namespace {

std::string Encoded(std::u16string_view text, int32_t encoding) {
    std::string out;
    AppendEncoded(text, encoding, out);
    return out;
}

std::u16string Decoded(std::string_view bytes, int32_t encoding) {
    std::u16string out;
    AppendDecoded(bytes, encoding, out);
    return out;
}

TEST(TextEncodings, TableOfCodesPagesMarksAndNames) {
    for (int32_t code = 0; code < kTextEncodingCount; ++code) {
        EXPECT_EQ(TextEncodingInfo(code).Code, code);
        // Codes from 4 up map in order to consecutive Windows pages: code 6 gives 1250 + 6 - 4 =
        // 1252, and the reverse lookup must return 6.
        if (code >= 4) {
            EXPECT_EQ(CodePageOfEncoding(code), uint32_t(1250 + code - 4));
            EXPECT_EQ(EncodingOfCodePage(CodePageOfEncoding(code)), code);
        }
    }
    EXPECT_EQ(ByteOrderMark(0), "");
    EXPECT_EQ(ByteOrderMark(1), "\xEF\xBB\xBF");
    EXPECT_EQ(ByteOrderMark(2), "\xFF\xFE");
    EXPECT_EQ(ByteOrderMark(3), "\xFE\xFF");
    EXPECT_EQ(ByteOrderMark(6), "");
    EXPECT_EQ(TextEncodingName(0), "UTF-8 (without BOM)");
    EXPECT_EQ(TextEncodingName(3), "Unicode (Big-Endian)");
    EXPECT_EQ(TextEncodingName(11), "Windows-1257 (Baltic)");
    EXPECT_EQ(LineEndStyleName(0), "CR / LF");
    EXPECT_EQ(LineEndStyleName(3), "LF / CR");
    EXPECT_FALSE(IsValidTextEncoding(12));
    EXPECT_FALSE(IsValidTextEncoding(-1));
    EXPECT_EQ(EncodingOfCodePage(1258), -1);
}

TEST(TextEncodings, Utf8FormsIncludingSupplementaryCharacters) {
    EXPECT_EQ(Encoded(u"A\u00E9\u20AC", 0), "A\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(Encoded(u"\U0001F600", 0), "\xF0\x9F\x98\x80");
    // Code 1 is UTF-8 with a mark, yet the expected bytes hold none: encoding text does not add
    // it.
    EXPECT_EQ(Encoded(u"\U00020000", 1), "\xF0\xA0\x80\x80");
    // A lone surrogate has no UTF-8 form: U+FFFD stands for it.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    // The literal is split because "b" is a hex digit and would otherwise become part of the
    // escape before it.
    EXPECT_EQ(Encoded(lone, 0),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(TextEncodings, LineEndsInEveryByteOrder) {
    struct Case {
        int32_t style, encoding;
        std::string_view bytes;
    };
    // The UTF-16 rows give their length, since a view built from a plain literal would stop at the
    // first zero byte.
    const Case cases[] = {
            {0, 0, "\r\n"},
            {1, 6, "\r"},
            {2, 1, "\n"},
            {3, 4, "\n\r"},
            {0, 2, std::string_view("\r\0\n\0", 4)},
            {3, 3, std::string_view("\0\n\0\r", 4)},
            {1, 3, std::string_view("\0\r", 2)},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendLineEnd(c.style, c.encoding, out);
        EXPECT_EQ(out, c.bytes) << c.style << " " << c.encoding;
    }
}

TEST(TextEncodings, CodePagesRoundTripTheirLetters) {
    struct Case {
        int32_t encoding;
        std::u16string_view text;
        std::string_view bytes;
    };
    const Case cases[] = {
            {4, u"\u0159\u0161", "\xF8\x9A"},   // ř š
            {5, u"\u0416\u044F", "\xC6\xFF"},   // Ж я
            {6, u"\u00E9\u20AC", "\xE9\x80"},   // é €
            {7, u"\u03A9", "\xD9"},             // Ω
            {8, u"\u011F\u0130", "\xF0\xDD"},   // ğ İ
            {9, u"\u05D0", "\xE0"},             // א
            {10, u"\u0627", "\xC7"},            // ا
            {11, u"\u0101\u017E", "\xE2\xFE"},  // ā ž
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Encoded(c.text, c.encoding), c.bytes) << c.encoding;
        EXPECT_EQ(Decoded(c.bytes, c.encoding), c.text) << c.encoding;
    }
    // A character the page lacks becomes one byte: its best fit or "?".
    EXPECT_EQ(Encoded(u"x\u4E2Dy", 6), "x?y");
    // The character is two UTF-16 units and yields two bytes, one per unit. Only the size is
    // checked, so the substitute byte is left open.
    EXPECT_EQ(Encoded(u"\U0001F600", 6).size(), 2u);
}

TEST(TextEncodings, Utf16InBothByteOrders) {
    EXPECT_EQ(Encoded(u"A\u20AC", 2), std::string("A\0\xAC\x20", 4));
    EXPECT_EQ(Encoded(u"A\u20AC", 3), std::string("\0A\x20\xAC", 4));
    EXPECT_EQ(Decoded(std::string("A\0\xAC\x20", 4), 2), u"A\u20AC");
    EXPECT_EQ(Decoded(std::string("\0A\x20\xAC", 4), 3), u"A\u20AC");
    // Three bytes make one unit and a half; the leftover byte decodes to U+FFFD instead of being
    // dropped.
    EXPECT_EQ(Decoded(std::string("A\0B", 3), 2), u"A\uFFFD");
}

TEST(TextEncodings, BadUtf8NeverSwallowsFollowingBytes) {
    struct Case {
        std::string_view bytes;
        std::u16string_view text;
    };
    // A sequence that starts correctly but is cut short gives one U+FFFD for all its bytes, so E2
    // 82 gives one. Bytes that cannot form a sequence give one each: ED may not be followed by A0,
    // so ED A0 80 gives three.
    const Case cases[] = {
            {"a\xE9\r\nb", u"a\uFFFD\r\nb"},          // stray Latin-1 byte before a line end
            {"\xE2\x82", u"\uFFFD"},                  // cut short at the end
            {"\xE2\x82x", u"\uFFFDx"},                // cut short before text
            {"\x80\x80", u"\uFFFD\uFFFD"},            // stray continuation bytes
            {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong
            {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
            {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const Case& c : cases) EXPECT_EQ(Decoded(c.bytes, 0), c.text);
}

}  // namespace
}  // namespace vlx
