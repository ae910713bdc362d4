/*
 * Converts numbers and bytes to text and back, and escapes line breaks and decimal points in text.
 * The functions keep no state between calls; the helpers in the unnamed namespace hold the digit
 * and letter tables that both directions share, so an encoder and its decoder must change
 * together. Each parser reports bad input in its own way: ParseHex returns a sentinel, ParseRoman
 * the caller's default, Base64Decode false with the text emptied, and HexDecode throws.
 * FormatLetters and FormatRoman fall back to decimal digits when the result would grow too long.
 */
#include "foundation/number_format.h"

#include "foundation/unicode.h"
#include "platform/locale/nls.h"

#include <algorithm>
#include <array>

#include "foundation/exception.h"
#include "foundation/format.h"

namespace vlx {

namespace {

// The user's decimal separator. English until the locale layer reports the
// user's own.

// Replaces every `from` by `to`, taking matches from the end of the text
// towards its start; after a match the search goes on just before it.
template <typename Char>
std::basic_string<Char> ReplaceFromEnd(std::basic_string_view<Char> text, std::basic_string_view<Char> from,
                                       std::basic_string_view<Char> to) {
    // Works in two passes: the first collects the match positions from right to left, the second
    // copies the text from left to right. `from` must not be empty, or `end` would never shrink;
    // the callers pass two-character literals.
    std::basic_string<Char> out;
    out.reserve(text.size());
    size_t end = text.size();  // the part still to search is text[0, end)
    std::vector<size_t> hits;
    while (end >= from.size()) {
        // Cutting the text at `end` keeps a match from overlapping the one found before it. In
        // "|||" the first hit is at 1; `end` is then 1, shorter than the pattern, and the search
        // stops.
        const size_t at = text.substr(0, end).rfind(from);
        if (at == std::basic_string_view<Char>::npos) break;
        hits.push_back(at);
        end = at;
    }
    size_t pos = 0;
    // The hits are in descending order, so walking them backwards gives ascending positions, and
    // `pos` marks the first character not yet copied.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        out.append(text.substr(pos, *it - pos));
        out.append(to);
        pos = *it + from.size();
    }
    // The rest after the last hit, or the whole text when there was none.
    out.append(text.substr(pos));
    return out;
}

// One entry for each byte value, so a lookup needs no range check. 255 marks a byte that is no
// digit; real digits stay at 15 or below.
constexpr std::array<uint8_t, 256> MakeHexValues() {
    std::array<uint8_t, 256> t{};
    for (auto& v : t) v = 255;
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        t['a' + i] = static_cast<uint8_t>(10 + i);
        t['A' + i] = static_cast<uint8_t>(10 + i);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kHexValues = MakeHexValues();

// The cast matters where char is signed: a byte from 0x80 up would otherwise become a negative
// index.
uint8_t HexValue(char c) { return kHexValues[static_cast<uint8_t>(c)]; }

void ToLowerAscii(std::string& s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

// Hundreds, tens or units of a roman numeral: `one`, `five` and `ten` are the
// letters of that place.
void AppendRomanDigit(std::string& out, int digit, char one, char five, char ten) {
    // 9 and 4 are written by subtraction, the others by addition: for the tens, 9 gives "XC", 7
    // gives "LXX" and 4 gives "XL". A digit 0 appends nothing.
    if (digit == 9) {
        out += one;
        out += ten;
    } else if (digit >= 5) {
        out += five;
        out.append(static_cast<size_t>(digit - 5), one);
    } else if (digit == 4) {
        out += one;
        out += five;
    } else {
        out.append(static_cast<size_t>(digit), one);
    }
}

// 0 means "no numeral letter", which is unambiguous because no letter is worth 0. Lower-case
// letters also give 0.
int RomanValue(char c) {
    switch (c) {
        case 'C': return 100;
        case 'D': return 500;
        case 'I': return 1;
        case 'L': return 50;
        case 'M': return 1000;
        case 'V': return 5;
        case 'X': return 10;
        default: return 0;
    }
}

// The inverse of kBase64Alphabet. "=" gives -1 like any foreign character, so Base64Decode tests
// for padding before it calls this.
int8_t Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<int8_t>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<int8_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<int8_t>(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kLowerHexDigits[] = "0123456789abcdef";

}  // namespace

std::string FormatThousands(int64_t n) {
    // A negative n is negated in unsigned arithmetic, because the lowest 64-bit value has no
    // positive signed counterpart.
    const std::string digits = n < 0 ? Format("%u", {0ull - static_cast<unsigned long long>(n)}) : IntToStr(n);
    std::string out = n < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A space goes in where the number of digits left is a multiple of 3: 1234567 gets one
        // with 6 and one with 3 left. The test on i keeps "123" from starting with a space.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

std::string BarsToLineBreaks(std::string_view text) { return ReplaceFromEnd<char>(text, "||", "\r\n"); }

std::u16string BarsToLineBreaksW(std::u16string_view text) { return ReplaceFromEnd<char16_t>(text, u"||", u"\r\n"); }

std::string LineBreaksToBars(std::string_view text) { return ReplaceFromEnd<char>(text, "\r\n", "||"); }

std::u16string LineBreaksToBarsW(std::u16string_view text) { return ReplaceFromEnd<char16_t>(text, u"\r\n", u"||"); }

int32_t ParseHex(std::string_view text) {
    // Eight digits fill 32 bits exactly, so the shift below never passes 28.
    if (text.empty() || text.size() > 8) return kInvalidHex;
    uint32_t value = 0;
    int shift = 0;
    // The index is tested before it is decremented, so the unsigned i runs from the last character
    // down to 0 without wrapping.
    for (size_t i = text.size(); i-- > 0; shift += 4) {
        const uint8_t digit = HexValue(text[i]);
        if (digit == 255) break;
        value |= static_cast<uint32_t>(digit) << shift;
    }
    // Refusing the top bit keeps valid results non-negative, so they can't be mistaken for
    // kInvalidHex: "7FFFFFFF" is the largest value accepted.
    if (value & 0x80000000u) return kInvalidHex;
    return static_cast<int32_t>(value);
}

std::string FormatLetters(int32_t n, bool lowerCase) {
    if (n <= 0) return {};
    // Counting from n - 1 makes 26 the last one-letter number: 27 gives 26 / 26 + 1 = 2 letters
    // and 26 % 26 = 0, so "AA". The limit of 255 letters is reached at 6630; 6631 comes out as
    // digits.
    const size_t count = static_cast<size_t>((n - 1) / 26) + 1;
    if (count > kMaxNumeralLength) return IntToStr(n);
    const char letter = static_cast<char>((lowerCase ? 'a' : 'A') + (n - 1) % 26);
    return std::string(count, letter);
}

std::string FormatRoman(int32_t n, bool lowerCase) {
    if (n <= 0) return {};
    std::string below;  // the numeral of n mod 1000
    // 1994 gives "CM", "XC" and "IV" here, and the single "M" is put in front below.
    AppendRomanDigit(below, n / 100 % 10, 'C', 'D', 'M');
    AppendRomanDigit(below, n / 10 % 10, 'X', 'L', 'C');
    AppendRomanDigit(below, n % 10, 'I', 'V', 'X');
    const size_t thousands = static_cast<size_t>(n / 1000);
    // Tested before the "M"s are built, since the largest n would need over two million of them.
    if (thousands + below.size() > kMaxNumeralLength) return IntToStr(n);
    std::string out(thousands, 'M');
    out += below;
    if (lowerCase) ToLowerAscii(out);
    return out;
}

int32_t ParseRoman(std::string_view text, int32_t defaultValue) {
    int64_t sum = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int current = RomanValue(text[i]);
        if (current == 0) return defaultValue;
        // A following character that is no numeral counts as 0 here, so it can't form a pair; the
        // next round then rejects it.
        const int next = i + 1 < text.size() ? RomanValue(text[i + 1]) : 0;
        if (next > current) {
            sum += next - current;
            ++i;
        } else {
            sum += current;
        }
        // Checked after each addition, and the sum is 64-bit, so even a very long text can't
        // overflow it.
        if (sum > INT32_MAX) return defaultValue;
    }
    return static_cast<int32_t>(sum);
}

std::string OrdinalNumber(int32_t n, uint32_t language) {
    // The suffix follows the magnitude, so -1 reads "-1st" like 1 reads "1st".
    const int64_t m = n < 0 ? -static_cast<int64_t>(n) : n;
    const int64_t mod10 = m % 10;
    const int64_t mod100 = m % 100;
    std::string out = IntToStr(n);
    switch (language & 0x3FF) {
        case 3:  // Catalan: primer, segon, tercer, quart, then -è
            // Tests the whole magnitude rather than its last digit, so 21 takes the general
            // ending.
            out += m == 1 || m == 3 ? "r" : m == 2 ? "n" : m == 4 ? "t" : "\xC3\xA8";
            break;
        case 5:   // Czech
        case 7:   // German
        case 11:  // Finnish
        case 20:  // Norwegian
            out += ".";
            break;
        case 6:  // Danish: the ending of the spelled-out ordinal
            // Chosen by the last two digits, so 105 ends like 5.
            switch (mod100) {
                case 0: out += "ende"; break;
                case 1: out += "ste"; break;
                case 2: out += "nden"; break;
                case 3: out += "dje"; break;
                case 4: out += "rde"; break;
                case 5:
                case 6:
                case 11:
                case 12:
                case 30: out += "te"; break;
                default: out += "nde"; break;
            }
            break;
        case 10:                // Spanish
        case 16:                // Italian
        case 22:                // Portuguese
            out += "\xC2\xBA";  // masculine ordinal indicator
            break;
        case 12:  // French
            out += m == 1 ? "er" : "e";
            break;
        case 19:  // Dutch
            out += "e";
            break;
        case 29:  // Swedish
            // 21 gives "21:a", but 11 and 12 are excepted and give ":e".
            out += (mod10 == 1 || mod10 == 2) && mod100 != 11 && mod100 != 12 ? ":a" : ":e";
            break;
        default:
            // 11 to 13 skip the digit tests and fall to "th": 112 gives "112th", 122 gives
            // "122nd".
            if (mod100 < 11 || mod100 > 13) {
                if (mod10 == 1) {
                    out += "st";
                    break;
                }
                if (mod10 == 2) {
                    out += "nd";
                    break;
                }
                if (mod10 == 3) {
                    out += "rd";
                    break;
                }
            }
            out += "th";
            break;
    }
    return out;
}

bool Base64Decode(std::string& text) {
    const size_t size = text.size();
    // The multiple of 4 also guarantees that each group below can read four characters.
    if (size == 0 || size % 4 != 0) {
        text.clear();
        return false;
    }
    size_t out = 0;  // bytes written so far; always behind the group read
    for (size_t group = 0; group < size; group += 4) {
        uint32_t bits = 0;
        size_t chars = 0;  // characters before the first "="
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[group + k];
            if (c == '=') break;
            const int8_t v = Base64Value(c);
            if (v < 0) {
                text.clear();
                return false;
            }
            // The first character lands in bits 23 to 18, the fourth in bits 5 to 0: "TWFu" gives
            // 0x4D616E, the bytes of "Man".
            bits |= static_cast<uint32_t>(v) << (18 - 6 * k);
            ++chars;
        }
        // A group needs two characters for a byte, and padding runs to its end.
        bool valid = chars >= 2;
        for (size_t k = chars; k < 4 && valid; ++k) valid = text[group + k] == '=';
        if (!valid) {
            text.clear();
            return false;
        }
        // Two characters carry one whole byte, three carry two and four carry three; leftover low
        // bits are dropped. A group is read completely before its bytes are written, so decoding
        // in place doesn't overwrite unread text.
        const size_t bytes = chars - 1;
        for (size_t k = 0; k < bytes; ++k) text[out++] = static_cast<char>((bits >> (16 - 8 * k)) & 0xFF);
    }
    text.resize(out);
    return true;
}

std::string Base64Encode(std::span<const uint8_t> bytes) {
    std::string out;
    // Each started group of three bytes takes four characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t bits = static_cast<uint32_t>(bytes[i]) << 16;
        if (n > 1) bits |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) bits |= bytes[i + 2];
        // n bytes need n + 1 characters and padding fills the rest: the single byte 0x4D gives
        // "TQ==".
        for (size_t k = 0; k < 4; ++k) out += k <= n ? kBase64Alphabet[(bits >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

std::string HexEncode(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const uint8_t b : bytes) {
        out += kLowerHexDigits[b >> 4];
        out += kLowerHexDigits[b & 0x0F];
    }
    return out;
}

std::vector<uint8_t> HexDecode(std::string_view text) {
    // With an even length, the second digit of each pair is in range.
    if (text.size() % 2 != 0) throw EConvertError("Hexadecimal text of odd length");
    std::vector<uint8_t> out;
    out.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const uint8_t high = HexValue(text[i]);
        const uint8_t low = HexValue(text[i + 1]);
        if (high == 255 || low == 255) throw EConvertError("Invalid hexadecimal digit");
        out.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return out;
}

std::string LocalizeDecimalPoint(std::string_view text) {
    // Fetched once per call. It is a string because the separator can take several bytes in UTF-8.
    const std::string separator = UserDecimalSeparator();
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == ',' || c == '.')
            out += separator;
        else
            out += c;
    }
    return out;
}

std::string UserDecimalSeparator() {
    char16_t buffer[8] = {};
    // The returned count includes the terminating zero, so 0 is a failure and 1 an empty
    // separator; both fall back to ".".
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) <= 1) return ".";
    return Utf16ToUtf8(buffer);
}

}  // namespace vlx
