/*
 * Checks the lowest layer of RTF reading: finding control words by their text, scanning them out
 * of raw bytes, recognising destinations, and coding hex. The scanner works on a pointer without a
 * length, so Buffer supplies zero padded bytes as input. ScanControlWord turns such bytes into a
 * token, which LookupControlWord maps to a word and HasParam, ParamValue and ToggleValue read for
 * its number. The hex functions do take a limit, and are tested at its edge.
 */
#include "formats/rtf/rtf_words.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vlx {
namespace {

// A buffer as the reader holds it: the text followed by zero padding.
std::vector<uint8_t> Buffer(std::string_view text) {
    // The four zeros stop a scan that runs to the end of the text. Callers that need the length of
    // the text alone subtract 4 from the size again.
    std::vector<uint8_t> b(text.begin(), text.end());
    b.resize(b.size() + 4, 0);
    return b;
}

TEST(RtfWords, EveryWordIsFoundByItsText) {
    for (int32_t i = 0; i < kRtfWordCount; ++i) {
        const std::string_view text = RtfControlWordTable[size_t(i)];
        if (text == "private1") continue;  // holds a digit: never a whole control word
        // The enumerator's value is the word's index in the table, so the two must keep the same
        // order.
        EXPECT_EQ(LookupControlWord(text), TRtfWord(i)) << text;
        std::string upper(text);
        for (char& c : upper) c = char(c - 'a' + 'A');
        std::vector<uint8_t> b = Buffer(upper);
        EXPECT_EQ(LookupControlWord(ScanControlWord(b.data())), TRtfWord(i)) << upper;
    }
    EXPECT_EQ(LookupControlWord("vezarebank"), TRtfWord::Vezarebank);
    EXPECT_EQ(RtfWordText(TRtfWord::Zoomtofitpage), "zoomtofitpage");
    EXPECT_EQ(LookupControlWord("zzz"), TRtfWord::None);
    // A known word at the start is not enough: "bx" begins with \b and "parx" with \par, yet
    // neither may be found.
    EXPECT_EQ(LookupControlWord("bx"), TRtfWord::None);
    EXPECT_EQ(LookupControlWord("parx"), TRtfWord::None);
    EXPECT_EQ(LookupControlWord("private"), TRtfWord::None);
}

TEST(RtfWords, DestinationSetIsBuiltByName) {
    EXPECT_EQ(RtfDestinationSet().size(), size_t(kRtfDestinationCount));
    EXPECT_TRUE(IsRtfDestinationWord(TRtfWord::Fonttbl));
    EXPECT_TRUE(IsRtfDestinationWord(TRtfWord::Xe));
    EXPECT_TRUE(IsRtfDestinationWord(TRtfWord::Aftncn));
    EXPECT_FALSE(IsRtfDestinationWord(TRtfWord::Par));
    EXPECT_FALSE(IsRtfDestinationWord(TRtfWord::Vezarebank));
    // The lookup starts at the opening brace and passes over \* to reach the word.
    auto b = Buffer("{\\*\\generator x}");
    EXPECT_EQ(LookupRtfDestination(b.data()), TRtfWord::Generator);
    b = Buffer("{\\fonttbl{\\f0 A;}}");
    EXPECT_EQ(LookupRtfDestination(b.data()), TRtfWord::Fonttbl);
    b = Buffer("{\\*\\unknownword x}");
    EXPECT_EQ(LookupRtfDestination(b.data()), TRtfWord::None);
    b = Buffer("{\\b x}");
    EXPECT_EQ(LookupRtfDestination(b.data()), TRtfWord::None);
}

TEST(RtfWords, TokensAndParameters) {
    struct TCase {
        const char* text;
        TRtfWord word;
        int32_t length;
        bool hasParam;
        int32_t param;
        int32_t toggle;
    };
    // The length counts from the first letter, without the backslash, and takes in one delimiting
    // space but no other character: "fs24 x" gives 5, "fs24x" 4. A lone minus counts as a
    // parameter of 0. Too large a number wraps to 32 bits, so 99999999999 becomes 1215752191.
    // Without a parameter the toggle value is 1, otherwise it is the parameter.
    const TCase cases[] = {
            {"b x", TRtfWord::B, 2, false, 0, 1},
            {"b0 x", TRtfWord::B, 3, true, 0, 0},
            {"b-x", TRtfWord::B, 2, true, 0, 0},
            {"fs24 x", TRtfWord::Fs, 5, true, 24, 24},
            {"fs24x", TRtfWord::Fs, 4, true, 24, 24},
            {"u-4064?", TRtfWord::U, 6, true, -4064, -4064},
            {"PAR\r\n", TRtfWord::Par, 3, false, 0, 1},
            {"li99999999999 ", TRtfWord::Li, 14, true, int32_t(uint32_t(99999999999ull)),
             int32_t(uint32_t(99999999999ull))},
    };
    for (const TCase& c : cases) {
        std::vector<uint8_t> b = Buffer(c.text);
        const TRtfToken t = ScanControlWord(b.data());
        EXPECT_EQ(LookupControlWord(t), c.word) << c.text;
        EXPECT_EQ(t.Length, c.length) << c.text;
        EXPECT_EQ(HasParam(t), c.hasParam) << c.text;
        EXPECT_EQ(ParamValue(t), c.param) << c.text;
        EXPECT_EQ(ToggleValue(t), c.toggle) << c.text;
    }
    EXPECT_EQ(LookupControlWord(RtfParToken()), TRtfWord::Par);
    EXPECT_EQ(LookupControlWord(RtfRowToken()), TRtfWord::Row);
    EXPECT_EQ(LookupControlWord(RtfCellToken()), TRtfWord::Cell);
}

TEST(RtfWords, HexCoding) {
    std::vector<uint8_t> b = Buffer("\\'e9\\'E8\\'zz");
    // Decoding happens in place and returns the number of bytes made; it stops at \'zz, which has
    // no hex digits.
    EXPECT_EQ(DecodeHexEscapes(b.data(), int64_t(b.size()) - 4), 2);
    EXPECT_EQ(b[0], 0xe9);
    EXPECT_EQ(b[1], 0xe8);
    b = Buffer("\\'82\\'a0");
    // An escape takes four bytes, so a limit of 7 leaves three after the first one.
    EXPECT_EQ(DecodeHexEscapes(b.data(), 7), 1);  // room for one whole escape only

    const std::vector<uint8_t> bytes = {0x00, 0x7f, 0xab, 0xff};
    EXPECT_EQ(EncodeHex(bytes), "007fabff");
    std::vector<uint8_t> hex = Buffer("007fABff1}");
    const uint8_t* p = hex.data();
    uint8_t out[8] = {};
    // The pointer moves past the digits used. Eight of them give four bytes, and the odd ninth
    // digit is left unread.
    EXPECT_EQ(DecodeHexData(p, out, 8), 4);
    EXPECT_EQ(std::memcmp(out, bytes.data(), 4), 0);
    EXPECT_EQ(*p, '1');
    p = hex.data();
    // Here the room in the output ends the decoding: two bytes use four digits.
    EXPECT_EQ(DecodeHexData(p, out, 2), 2);
    EXPECT_EQ(p - hex.data(), 4);
}

}  // namespace
}  // namespace vlx
