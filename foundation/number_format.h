#pragma once
// Numbers as text and back: thousands groups, letters, roman numerals,
// hexadecimal, ordinal suffixes and numbers spelled out in words, plus the
// small text helpers of stored settings (the "||" line-break escape, Base64
// and hexadecimal text of bytes, the user's decimal point).
//
// Texts are 8-bit and UTF-8 (the word tables hold "fünf", "dreißig", "zéro");
// callers that need UTF-16 decode the result. A language is a Windows primary
// language identifier; only its low 10 bits are looked at, so a full language
// identifier may be passed as well.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

// What ParseHex returns for a text that is no hexadecimal number.
inline constexpr int32_t kInvalidHex = INT32_MIN;

// Numbers whose letters or roman numeral would be longer than this are
// written in decimal digits instead, so a huge list number or field value
// never builds a huge text.
inline constexpr size_t kMaxNumeralLength = 255;

// Decimal digits with the thousands grouped by a space: 1234567 gives
// "1 234 567", -1234 gives "-1 234".
std::string FormatThousands(int64_t n);

// Every "||" becomes CR LF. Matches are taken from the end of the text, so
// "|||" gives "|" CR LF.
std::string BarsToLineBreaks(std::string_view text);
std::u16string BarsToLineBreaksW(std::u16string_view text);
// Every CR LF becomes "||".
std::string LineBreaksToBars(std::string_view text);
std::u16string LineBreaksToBarsW(std::u16string_view text);

// 1 to 8 hexadecimal digits. Read from the right; a character that is no
// digit ends the scan and the digits to its right make the value ("x1F" 31,
// "1G" 0). An empty or longer text, or a value with the top bit set, gives
// kInvalidHex.
int32_t ParseHex(std::string_view text);

// n <= 0 gives an empty text; else one letter repeated: 1 "A", 26 "Z",
// 27 "AA", 28 "BB", 53 "AAA". Beyond kMaxNumeralLength letters: the digits.
std::string FormatLetters(int32_t n, bool lowerCase = false);

// n <= 0 gives an empty text; else the roman numeral with one "M" per full
// thousand (4000 "MMMM"). Beyond kMaxNumeralLength characters: the digits.
std::string FormatRoman(int32_t n, bool lowerCase = false);

// Reads a roman numeral of the upper-case letters C D I L M V X; a pair whose
// second letter is larger adds the difference ("IIX" 10). Any other
// character, or a value beyond the 32-bit range, gives defaultValue; an empty
// text gives 0.
int32_t ParseRoman(std::string_view text, int32_t defaultValue);

// The digits of n and the language's ordinal suffix: "1st", "2.", "3e".
std::string OrdinalNumber(int32_t n, uint32_t language);

// n spelled out, first letter upper case: German, English, Spanish and
// French have their own words, every other language takes English. A
// negative n gives its decimal digits.
std::string NumberToWords(int32_t n, uint32_t language);
// The ordinal of n spelled out, first letter upper case ("Twenty-first",
// "Einundzwanzigste", "Vigésimo primero", "Vingt et unième").
std::string NumberToOrdinalWords(int32_t n, uint32_t language);

// Decodes standard Base64 (RFC 4648 alphabet, "=" padding) in place: the
// bytes are written over the text and the text is cut to their number. A
// length that is no multiple of 4 (the empty text included), a character
// outside the alphabet, a group that starts with "=" or has fewer than two
// characters before it, or a character other than "=" after a "=" in its
// group makes the text empty and returns false.
bool Base64Decode(std::string& text);
// Standard Base64 with "=" padding.
std::string Base64Encode(std::span<const uint8_t> bytes);

// Two lower-case hexadecimal digits per byte, high nibble first.
std::string HexEncode(std::span<const uint8_t> bytes);
// The bytes of pairs of hexadecimal digits (either case). An odd length or a
// character that is no hexadecimal digit raises EConvertError.
std::vector<uint8_t> HexDecode(std::string_view text);

// A copy in which every "," and "." is the user's decimal separator.
std::string LocalizeDecimalPoint(std::string_view text);
// The decimal separator of the user's locale, as UTF-8.
std::string UserDecimalSeparator();

}  // namespace vlx
