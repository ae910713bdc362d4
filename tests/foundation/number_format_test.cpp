/*
 * Pins the exact text the number and byte formatting functions give, and checks the way back where
 * a decoder exists. Most tests walk a table of inputs and expected results in one loop, streaming
 * the input so that a failure names its row. The words tests work in two layers: a table fixes the
 * wording for chosen numbers, then a sweep checks general shape over the int32_t range. Roman
 * numerals, Base64 and hex are also fed back through their own parsers. Expected strings are
 * UTF-8, so accented letters take two bytes.
 */
#include "foundation/number_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/exception.h"
#include "foundation/unicode.h"

namespace vlx {
namespace {

// Windows primary language numbers, the low ten bits of a full language identifier. The ordinal
// table also passes 0x0409 and 0x0407, which must act as English and German: 0x0409 & 0x3FF is 9.
constexpr uint32_t kCatalan = 3, kDanish = 6, kGerman = 7, kEnglish = 9, kSpanish = 10, kFrench = 12, kItalian = 16,
                   kDutch = 19, kSwedish = 29;

// Groups of three are counted from the right and the sign stays outside them, so -1234 gives "-1
// 234". INT32_MIN is listed because its magnitude does not fit an int32_t: code that simply
// negated the number would overflow there.
TEST(NumberFormat, ThousandsAreGroupedBySpaces) {
    // clang-format off
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1 000"}, {1234567, "1 234 567"}, {-1234, "-1 234"},
        {INT32_MAX, "2 147 483 647"}, {INT32_MIN, "-2 147 483 648"}};
    for (const auto& [n, want] : cases) EXPECT_EQ(FormatThousands(n), want) << n;
}

// An odd run of bars shows the direction: in "|||" the last two bars form the pair and the first
// is left, giving "|\r\n". Pairing from the front would give "\r\n|" instead.
TEST(NumberFormat, BarEscapeIsReplacedFromTheEnd) {
    const std::pair<const char*, const char*> bars[] = {
        {"a||b", "a\r\nb"}, {"|||", "|\r\n"}, {"||||", "\r\n\r\n"}, {"|", "|"}, {"", ""}};
    for (const auto& [in, want] : bars) EXPECT_EQ(BarsToLineBreaks(in), want) << in;
    // Just the exact CR LF pair turns into two bars. After the b come CR, CR LF and LF: the middle
    // pair is replaced, and the lone CR and lone LF stay.
    EXPECT_EQ(LineBreaksToBars("a\r\nb\r\r\n\n"), "a||b\r||\n");
    // The wide versions keep the same pairing rule, and a character outside ASCII passes through
    // unchanged.
    EXPECT_EQ(BarsToLineBreaksW(u"x|||y"), u"x|\r\ny");
    EXPECT_EQ(LineBreaksToBarsW(u"\r\n\u00e9\r\n"), u"||\u00e9||");
}

// Digits are gathered from the last character leftwards until one is not hex. "x1F" gives 15 + 16
// = 31 before the x ends it, while "1G" fails at once and gives 0, not kInvalidHex. An empty
// string, or a value above INT32_MAX such as 80000000, gives kInvalidHex.
TEST(NumberFormat, ParseHexReadsFromTheRight) {
    const std::pair<const char*, int32_t> cases[] = {
        {"7FFFFFFF", INT32_MAX}, {"80000000", kInvalidHex}, {"FFFFFFFF", kInvalidHex},
        {"123456789", kInvalidHex}, {"", kInvalidHex}, {"x1F", 31}, {"1G", 0}, {"ff", 255},
        {"x8000000", 0x8000000}, {"0", 0}};
    for (const auto& [in, want] : cases) EXPECT_EQ(ParseHex(in), want) << in;
}

// The letter is (n - 1) % 26 and the repeat count (n - 1) / 26 + 1, so 28 gives "BB", not the "AB"
// of spreadsheet columns. The cap is 255 letters: 6630 is 255 times Z, while 6631 would need 256
// and comes back as digits. Zero and negative numbers give an empty string.
TEST(NumberFormat, LettersRepeatAndAreCapped) {
    const std::pair<int32_t, std::string> cases[] = {
        {0, ""}, {-3, ""}, {1, "A"}, {26, "Z"}, {27, "AA"}, {28, "BB"}, {52, "ZZ"}, {53, "AAA"},
        {26 * 255, std::string(255, 'Z')}, {26 * 255 + 1, "6631"}, {INT32_MAX, "2147483647"}};
    for (const auto& [n, want] : cases) EXPECT_EQ(FormatLetters(n), want) << n;
    EXPECT_EQ(FormatLetters(28, true), "bb");
}

// Thousands are written as repeated M with no upper numeral, so 4000 is "MMMM". The limit is 255
// characters, not a fixed value: 243888 needs 243 + 12 = 255 letters and fits, while the larger
// 244888 needs 256 and falls back to digits, although 255000 fits with 255.
TEST(NumberFormat, RomanNumeralsAndTheirCap) {
    const std::pair<int32_t, std::string> cases[] = {
        {0, ""}, {-1, ""}, {1, "I"}, {4, "IV"}, {9, "IX"}, {14, "XIV"}, {40, "XL"}, {90, "XC"},
        {400, "CD"}, {900, "CM"}, {1994, "MCMXCIV"}, {3999, "MMMCMXCIX"}, {4000, "MMMM"},
        {255000, std::string(255, 'M')}, {243888, std::string(243, 'M') + "DCCCLXXXVIII"},
        {244888, "244888"}, {INT32_MAX, "2147483647"}};
    for (const auto& [n, want] : cases) EXPECT_EQ(FormatRoman(n), want) << n;
    EXPECT_EQ(FormatRoman(1994, true), "mcmxciv");
    // The default of -1 lies outside the loop's range, so a refused numeral cannot pass as a
    // correct one. ASSERT ends the test at the first mismatch instead of printing thousands.
    for (int32_t n = 1; n <= 3999; ++n) ASSERT_EQ(ParseRoman(FormatRoman(n), -1), n);
}

// A letter smaller than its right neighbour is subtracted and others are added, without checking
// that the numeral is well formed: "IIX" is 1 - 1 + 10 = 10. Lower case is refused, so the
// lower-case output of FormatRoman cannot be read back here. An empty string gives 0, not the
// default. 2147483 times M is 2147483000 and fits; one M more passes INT32_MAX and gives the
// default.
TEST(NumberFormat, ParseRomanRejectsOtherCharactersAndOverflow) {
    const std::pair<std::string, int32_t> cases[] = {
        {"", 0}, {"IIX", 10}, {"MCMXCIV", 1994}, {"XLII", 42}, {"iv", -1}, {"X I", -1}, {"IVa", -1},
        {std::string(2147483, 'M'), 2147483000}, {std::string(2147484, 'M'), -1}};
    // The cut keeps a failure message short, as two of the inputs are over two million characters
    // long.
    for (const auto& [in, want] : cases) EXPECT_EQ(ParseRoman(in, -1), want) << in.substr(0, 10);
}

// English goes by the last digit except for 11 to 13, so 21 is "21st" but 112 is "112th", and a
// minus sign does not change the suffix. Swedish 22 and 31 take ":a" while 12 takes ":e". The
// German row that uses 0x0407 as the number as well prints it in decimal, 1031.
TEST(NumberFormat, OrdinalSuffixesByLanguage) {
    struct Case {
        int32_t N;
        uint32_t Language;
        const char* Want;
    };
    // clang-format on
    const Case cases[] = {
            {1, kEnglish, "1st"},      {2, kEnglish, "2nd"},      {3, kEnglish, "3rd"},       {4, kEnglish, "4th"},
            {11, kEnglish, "11th"},    {13, kEnglish, "13th"},    {21, kEnglish, "21st"},     {112, kEnglish, "112th"},
            {-1, kEnglish, "-1st"},    {1, 0x0409, "1st"},        {22, kItalian, "22\u00ba"}, {22, kSwedish, "22:a"},
            {12, kSwedish, "12:e"},    {31, kSwedish, "31:a"},    {101, kDanish, "101ste"},   {2, kDanish, "2nden"},
            {30, kDanish, "30te"},     {100, kDanish, "100ende"}, {7, kDanish, "7nde"},       {5, kGerman, "5."},
            {0x0407, 0x0407, "1031."}, {1, kFrench, "1er"},       {2, kFrench, "2e"},         {3, kDutch, "3e"},
            {1, kSpanish, "1\u00ba"},  {1, kCatalan, "1r"},       {2, kCatalan, "2n"},        {3, kCatalan, "3r"},
            {4, kCatalan, "4t"},       {5, kCatalan, "5\u00e8"},  {14, kCatalan, "14\u00e8"}};
    for (const Case& c : cases) EXPECT_EQ(OrdinalNumber(c.N, c.Language), c.Want) << c.N << "/" << c.Language;
}

// One number in one language with both of its spellings, so that a row tests the two word
// functions together. The Italian row expects English words: a language without words of its own
// falls back to English.
struct TWordsCase {
    int32_t N;
    uint32_t Language;
    // Joining differs by language. French "Quatre-vingts" loses its s before "mille" but "Deux
    // cents" keeps it before "millions"; German writes thousands as one word but sets "Million"
    // apart.
    const char* Cardinal;
    // Not simply the cardinal with an ending. German 1000000 is "Eine Million" but
    // "Einmillionste", and Spanish fuses the thousands, turning "Treinta y un mil" into
    // "Treintaiunmilésimo". Spanish and French zero have the same text in both fields.
    const char* Ordinal;
};

// clang-format off
const TWordsCase kWordsCases[] = {
    {0, kEnglish, "Zero", "Zeroth"},
    {2, kEnglish, "Two", "Second"},
    {12, kEnglish, "Twelve", "Twelfth"},
    {17, kEnglish, "Seventeen", "Seventeenth"},
    {21, kEnglish, "Twenty-one", "Twenty-first"},
    {40, kEnglish, "Forty", "Fortieth"},
    {100, kEnglish, "One hundred", "One hundredth"},
    {101, kEnglish, "One hundred one", "One hundred first"},
    {123, kEnglish, "One hundred twenty-three", "One hundred twenty-third"},
    {500, kEnglish, "Five hundred", "Five hundredth"},
    {1100, kEnglish, "One thousand one hundred", "One thousand one hundredth"},
    {1000000, kEnglish, "One million", "One millionth"},
    {2000014, kEnglish, "Two million fourteen", "Two million fourteenth"},
    {INT32_MAX, kEnglish,
     "Two billion one hundred forty-seven million four hundred eighty-three thousand six hundred forty-seven",
     "Two billion one hundred forty-seven million four hundred eighty-three thousand six hundred forty-seventh"},
    {21, kItalian, "Twenty-one", "Twenty-first"},

    {0, kGerman, "Null", "Nullte"},
    {1, kGerman, "Eins", "Erste"},
    {3, kGerman, "Drei", "Dritte"},
    {7, kGerman, "Sieben", "Siebente"},
    {17, kGerman, "Siebzehn", "Siebzehnte"},
    {20, kGerman, "Zwanzig", "Zwanzigste"},
    {21, kGerman, "Einundzwanzig", "Einundzwanzigste"},
    {30, kGerman, "Drei\u00dfig", "Drei\u00dfigste"},
    {40, kGerman, "Vierzig", "Vierzigste"},
    {100, kGerman, "Hundert", "Hundertste"},
    {101, kGerman, "Hunderteins", "Hunderterste"},
    {200, kGerman, "Zweihundert", "Zweihundertste"},
    {500, kGerman, "F\u00fcnfhundert", "F\u00fcnfhundertste"},
    {700, kGerman, "Siebenhundert", "Siebenhundertste"},
    {900, kGerman, "Neunhundert", "Neunhundertste"},
    {1000, kGerman, "Eintausend", "Eintausendste"},
    {1001, kGerman, "Eintausendeins", "Eintausenderste"},
    {1100, kGerman, "Eintausendeinhundert", "Eintausendeinhundertste"},
    {21000, kGerman, "Einundzwanzigtausend", "Einundzwanzigtausendste"},
    {1000000, kGerman, "Eine Million", "Einmillionste"},
    {2000000, kGerman, "Zwei Millionen", "Zweimillionste"},
    {101000000, kGerman, "Einhunderteine Millionen", "Einhunderteinmillionste"},
    {INT32_MAX, kGerman,
     "Zwei Milliarden einhundertsiebenundvierzig Millionen "
     "vierhundertdreiundachtzigtausendsechshundertsiebenundvierzig",
     "Zwei Milliarden einhundertsiebenundvierzig Millionen "
     "vierhundertdreiundachtzigtausendsechshundertsiebenundvierzigste"},

    {0, kSpanish, "Cero", "Cero"},
    {1, kSpanish, "Uno", "Primero"},
    {17, kSpanish, "Diecisiete", "Decimos\u00e9ptimo"},
    {21, kSpanish, "Veintiuno", "Vig\u00e9simo primero"},
    {35, kSpanish, "Treinta y cinco", "Trig\u00e9simo quinto"},
    {40, kSpanish, "Cuarenta", "Cuadrag\u00e9simo"},
    {100, kSpanish, "Cien", "Cent\u00e9simo"},
    {101, kSpanish, "Ciento uno", "Cent\u00e9simo primero"},
    {500, kSpanish, "Quinientos", "Quingent\u00e9simo"},
    {700, kSpanish, "Setecientos", "Septingent\u00e9simo"},
    {900, kSpanish, "Novecientos", "Noningent\u00e9simo"},
    {1100, kSpanish, "Mil cien", "Mil\u00e9simo cent\u00e9simo"},
    {2500, kSpanish, "Dos mil quinientos", "Dosmil\u00e9simo quingent\u00e9simo"},
    {21000, kSpanish, "Veinti\u00fan mil", "Veintiunmil\u00e9simo"},
    {31000, kSpanish, "Treinta y un mil", "Treintaiunmil\u00e9simo"},
    {100000, kSpanish, "Cien mil", "Cienmil\u00e9simo"},
    {1000000, kSpanish, "Un mill\u00f3n", "Millon\u00e9simo"},
    {2000000, kSpanish, "Dos millones", "Dosmillon\u00e9simo"},
    {1000000000, kSpanish, "Mil millones", "Milmillon\u00e9simo"},
    {INT32_MAX, kSpanish,
     "Dos mil ciento cuarenta y siete millones cuatrocientos ochenta y tres mil seiscientos cuarenta y siete",
     "Dosmilcientocuarentaisietemillon\u00e9simo cuatrocientosochentaitresmil\u00e9simo "
     "sexcent\u00e9simo cuadrag\u00e9simo s\u00e9ptimo"},

    {0, kFrench, "Z\u00e9ro", "Z\u00e9ro"},
    {1, kFrench, "Un", "Premier"},
    {4, kFrench, "Quatre", "Quatri\u00e8me"},
    {5, kFrench, "Cinq", "Cinqui\u00e8me"},
    {9, kFrench, "Neuf", "Neuvi\u00e8me"},
    {17, kFrench, "Dix-sept", "Dix-septi\u00e8me"},
    {21, kFrench, "Vingt et un", "Vingt et uni\u00e8me"},
    {71, kFrench, "Soixante et onze", "Soixante et onzi\u00e8me"},
    {80, kFrench, "Quatre-vingts", "Quatre-vingti\u00e8me"},
    {91, kFrench, "Quatre-vingt-onze", "Quatre-vingt-onzi\u00e8me"},
    {100, kFrench, "Cent", "Centi\u00e8me"},
    {101, kFrench, "Cent un", "Cent uni\u00e8me"},
    {200, kFrench, "Deux cents", "Deux centi\u00e8me"},
    {1100, kFrench, "Mille cent", "Mille centi\u00e8me"},
    {1980, kFrench, "Mille neuf cent quatre-vingts", "Mille neuf cent quatre-vingti\u00e8me"},
    {80000, kFrench, "Quatre-vingt mille", "Quatre-vingt milli\u00e8me"},
    {1000000, kFrench, "Un million", "Millioni\u00e8me"},
    {200000000, kFrench, "Deux cents millions", "Deux cent millioni\u00e8me"},
    {INT32_MAX, kFrench,
     "Deux milliards cent quarante-sept millions quatre cent quatre-vingt-trois mille six cent quarante-sept",
     "Deux milliards cent quarante-sept millions quatre cent quatre-vingt-trois mille six cent "
     "quarante-septi\u00e8me"},
};
// clang-format on

TEST(NumberFormat, NumbersInWords) {
    for (const TWordsCase& c : kWordsCases) {
        EXPECT_EQ(NumberToWords(c.N, c.Language), c.Cardinal) << c.N << "/" << c.Language;
        EXPECT_EQ(NumberToOrdinalWords(c.N, c.Language), c.Ordinal) << c.N << "/" << c.Language;
    }
    // Negative numbers are not spelled out: both functions give plain digits.
    EXPECT_EQ(NumberToWords(-5, kEnglish), "-5");
    EXPECT_EQ(NumberToOrdinalWords(-5, kFrench), "-5");
}

// Every value, small or up to 2^31-1, gives well-formed words in every
// language: one space between words, valid UTF-8, an upper-case start.
TEST(NumberFormat, WordsAreWellFormedOverTheWholeRange) {
    std::vector<int32_t> values;
    for (int32_t n = 0; n < 2000; ++n) values.push_back(n);
    // The step grows by half plus a constant, 2000, 10919, 24297 and so on, so about thirty values
    // cover the rest of the range. The counter is 64-bit because the last step goes past
    // INT32_MAX, which would overflow an int32_t.
    for (int64_t n = 2000; n <= INT32_MAX; n = n * 3 / 2 + 7919) values.push_back(static_cast<int32_t>(n));
    // The steps jump over the upper limit, so it is added by hand.
    values.push_back(INT32_MAX);
    for (const uint32_t language : {kEnglish, kGerman, kSpanish, kFrench}) {
        for (const int32_t n : values) {
            for (const std::string& text : {NumberToWords(n, language), NumberToOrdinalWords(n, language)}) {
                // Must come first: back() on an empty string is undefined.
                ASSERT_FALSE(text.empty()) << n;
                ASSERT_TRUE(text[0] >= 'A' && text[0] <= 'Z') << text;
                // Catches an accented letter cut in half, for instance when an ending replaces
                // part of a word.
                ASSERT_TRUE(IsValidUtf8(text)) << n;
                ASSERT_EQ(text.find("  "), std::string::npos) << text;
                ASSERT_NE(text.back(), ' ') << text;
            }
        }
    }
}

// Lets text stand in for binary data. A literal converted to a string_view ends at its first NUL,
// but a std::string keeps its full length, which the comparison of all 256 byte values needs.
std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Three bytes become four characters, and a short last group is padded with "=". "f" is 01100110:
// the first six bits are 25, Z, and the other two, filled with zeros, are 32, g, which gives
// "Zg==".
TEST(NumberFormat, Base64RoundTrips) {
    const std::pair<const char*, const char*> vectors[] = {{"f", "Zg=="},         {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},       {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(Base64Encode(Bytes(plain)), coded);
        // Decoding replaces the string it is given, so the literal is copied first.
        std::string text = coded;
        EXPECT_TRUE(Base64Decode(text));
        EXPECT_EQ(text, plain);
    }
    EXPECT_EQ(Base64Encode({}), "");
    std::vector<uint8_t> all(256);
    // Counting down from 255 puts the high bytes first, and 256 = 85 * 3 + 1 leaves one byte over,
    // so the text ends in "==".
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(255 - i);
    std::string text = Base64Encode(all);
    ASSERT_TRUE(Base64Decode(text));
    EXPECT_EQ(Bytes(text), all);
    // Groups decode one after another, padding included.
    text = "Zg==Zm8=";
    EXPECT_TRUE(Base64Decode(text));
    EXPECT_EQ(text, "ffo");
}

// A refused text is also emptied, so no partly decoded bytes are left behind. The empty string is
// refused too, although it is what Base64Encode gives for no data: a caller with empty data has to
// handle that case itself.
TEST(NumberFormat, Base64RejectsBadInput) {
    for (const char* bad :
         {"", "Zm9vY", "Zm9", "Zm 9", "Zm9v\r\n", "=m9v", "Z===", "Zg=v", "Zm9v====", "Zm-v", "Zm9v\xC3\xA9="}) {
        std::string text = bad;
        EXPECT_FALSE(Base64Decode(text)) << bad;
        EXPECT_TRUE(text.empty()) << bad;
    }
    // The explicit length of 4 keeps the NUL in the text; built from the literal alone, the string
    // would end after three characters and fail for its length instead.
    std::string nul("Zg=\0", 4);
    EXPECT_FALSE(Base64Decode(nul));
}

// Encoding writes lower case while decoding takes both cases. Bad text raises EConvertError here,
// unlike Base64Decode, which returns false. An odd length, a bad character in either half of a
// pair, a blank and a "0x" prefix are all refused, while an empty string gives no bytes.
TEST(NumberFormat, HexRoundTripsAndRejectsBadInput) {
    EXPECT_EQ(HexEncode(std::vector<uint8_t>{0x00, 0xAB, 0xFF, 0x1C}), "00abff1c");
    EXPECT_EQ(HexDecode("00ABff1c"), (std::vector<uint8_t>{0x00, 0xAB, 0xFF, 0x1C}));
    EXPECT_TRUE(HexDecode("").empty());
    std::vector<uint8_t> all(256);
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(HexDecode(HexEncode(all)), all);
    for (const char* bad : {"0", "abc", "0g", "g0", " 0", "0x12"}) EXPECT_THROW(HexDecode(bad), EConvertError) << bad;
}

// The comma in "1,5" comes back as a point and the point in "2.25" stays, so both numbers end up
// with the same separator.
TEST(NumberFormat, DecimalPointsBecomeTheUsersSeparator) {
    EXPECT_EQ(LocalizeDecimalPoint("1,5 and 2.25"), "1.5 and 2.25");
}

}  // namespace
}  // namespace vlx
