/*
 * Converts text between UTF-16 units and the bytes of UTF-8, UTF-16 in either byte order and the
 * code pages 1250 to 1257, and describes those encodings and four line-end styles. AppendEncoded
 * and AppendDecoded are the bulk entry points: they choose a converter by encoding code and append
 * to the caller's string. Code-page work goes through lookup tables that are built once per page
 * and then shared by bulk and single-character conversion. Text that cannot be converted gives a
 * replacement character instead of an error, and unknown encoding codes are treated as UTF-8 in
 * the bulk calls.
 */
#include "formats/text/text_encodings.h"

#include <array>
#include <memory>
#include <mutex>

#include "platform/locale/codepages.h"

namespace vlx {

namespace {

constexpr std::string_view kBomUtf8 = "\xEF\xBB\xBF";
constexpr std::string_view kBomUtf16LE = "\xFF\xFE";
constexpr std::string_view kBomUtf16BE = "\xFE\xFF";

// TextEncodingInfo indexes this table with the encoding code, so the rows must stay in the order
// of the codes. The code pages come last and in unbroken order, because their numbers are computed
// from the code.
constexpr TTextEncodingInfo kEncodings[kTextEncodingCount] = {
        {kEncodingUtf8, TText::EncodingUtf8, 65001, {}, 1},
        {kEncodingUtf8Bom, TText::EncodingUtf8Bom, 65001, kBomUtf8, 1},
        {kEncodingUtf16LE, TText::EncodingUtf16LE, 1200, kBomUtf16LE, 2},
        {kEncodingUtf16BE, TText::EncodingUtf16BE, 1201, kBomUtf16BE, 2},
        {kEncodingCp1250, TText::EncodingCp1250, 1250, {}, 1},
        {kEncodingCp1251, TText::EncodingCp1251, 1251, {}, 1},
        {kEncodingCp1252, TText::EncodingCp1252, 1252, {}, 1},
        {kEncodingCp1253, TText::EncodingCp1253, 1253, {}, 1},
        {kEncodingCp1254, TText::EncodingCp1254, 1254, {}, 1},
        {kEncodingCp1255, TText::EncodingCp1255, 1255, {}, 1},
        {kEncodingCp1256, TText::EncodingCp1256, 1256, {}, 1},
        {kEncodingCp1257, TText::EncodingCp1257, 1257, {}, 1},
};

// Indexed by line-end style; the names that LineEndStyleName picks out must be in this same order.
constexpr std::u16string_view kLineEnds[kLineEndStyleCount] = {u"\r\n", u"\r", u"\n", u"\n\r"};

constexpr int32_t kCodePageCount = kTextEncodingCount - kFirstCodePageEncoding;

// Both directions of one code page, built once on first use: the byte of
// every UTF-16 unit and the unit of every byte.
struct TCodePageTables {
    std::array<uint8_t, 65536> Encode{};
    std::array<char16_t, 256> Decode{};
};

// The encoding must be a code page: the slot is not checked here, so callers sort out the other
// encodings first. Slot 0 is page 1250, slot 2 is 1252. call_once lets threads ask for the same
// page at once, and a build that throws is tried again by the next caller.
const TCodePageTables& TablesOf(int32_t encoding) {
    static std::once_flag once[kCodePageCount];
    static std::unique_ptr<TCodePageTables> tables[kCodePageCount];
    const int32_t slot = encoding - kFirstCodePageEncoding;
    std::call_once(once[slot], [slot] {
        auto t = std::make_unique<TCodePageTables>();
        const UINT page = UINT(1250 + slot);
        // Units are converted one at a time, so the two halves of a surrogate pair are looked up
        // separately and never as one character.
        for (uint32_t u = 0; u < 65536; ++u) {
            if (u < 128) {
                t->Encode[u] = uint8_t(u);
                continue;
            }
            const char16_t unit = char16_t(u);
            char byte = '?';
            // No flags: a character the page lacks becomes its best fit, else
            // the page's default character.
            if (WideCharToMultiByte(page, 0, reinterpret_cast<LPCWSTR>(&unit), 1, &byte, 1, nullptr, nullptr) != 1)
                byte = '?';
            t->Encode[u] = uint8_t(byte);
        }
        for (int32_t b = 0; b < 256; ++b) {
            const char byte = char(b);
            char16_t unit = 0xFFFD;
            if (b < 128)
                unit = char16_t(b);
            else if (MultiByteToWideChar(page, 0, &byte, 1, reinterpret_cast<LPWSTR>(&unit), 1) != 1)
                unit = 0xFFFD;
            t->Decode[size_t(b)] = unit;
        }
        // Stored only when complete, so a build that throws leaves no half-filled table behind.
        tables[slot] = std::move(t);
    });
    return *tables[slot];
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A surrogate pair must arrive whole in one call: if the text is cut between its halves, each half
// becomes its own U+FFFD.
void AppendUtf8(std::u16string_view text, std::string& out) {
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = text[i];
        if (c < 0x80) {
            out.push_back(char(c));
            continue;
        }
        if (c < 0x800) {
            // Two bytes: U+00E9 gives 0xC3 0xA9.
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
            continue;
        }
        if (IsHighSurrogate(char16_t(c)) && i + 1 < n && IsLowSurrogate(text[i + 1])) {
            // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600,
            // written as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
            ++i;
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
            continue;
        }
        // A surrogate without its partner has no UTF-8 form.
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Surrogates pass through unpaired or not, since units are copied without a look at their meaning.
// U+20AC becomes AC 20 in little-endian order and 20 AC in big-endian order.
void AppendUtf16(std::u16string_view text, bool bigEndian, std::string& out) {
    const size_t start = out.size();
    out.resize(start + text.size() * 2);
    char* p = out.data() + start;
    for (const char16_t u : text) {
        const char lo = char(u & 0xFF), hi = char(u >> 8);
        *p++ = bigEndian ? hi : lo;
        *p++ = bigEndian ? lo : hi;
    }
}

// Writes exactly one byte per unit, which is why the output can be sized beforehand; a surrogate
// pair therefore takes two bytes.
void AppendCodePage(std::u16string_view text, int32_t encoding, std::string& out) {
    const TCodePageTables& t = TablesOf(encoding);
    const size_t start = out.size();
    out.resize(start + text.size());
    char* p = out.data() + start;
    for (const char16_t u : text) *p++ = char(t.Encode[u]);
}

// The length of the well-formed UTF-8 sequence at s[i], or 0 when the bytes
// there are not one; the character goes to c.
size_t Utf8SequenceAt(std::string_view s, size_t i, uint32_t& c) {
    const auto byte = [&](size_t k) { return uint8_t(s[k]); };
    const uint8_t b0 = byte(i);
    const size_t left = s.size() - i;
    // Lead bytes 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (left < 2 || (byte(i + 1) & 0xC0) != 0x80) return 0;
        c = (uint32_t(b0 & 0x1F) << 6) | (byte(i + 1) & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        if (left < 3) return 0;
        const uint8_t b1 = byte(i + 1), b2 = byte(i + 2);
        if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return 0;
        if (b0 == 0xE0 && b1 < 0xA0) return 0;   // overlong
        if (b0 == 0xED && b1 >= 0xA0) return 0;  // surrogate
        c = (uint32_t(b0 & 0x0F) << 12) | (uint32_t(b1 & 0x3F) << 6) | (b2 & 0x3F);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        if (left < 4) return 0;
        const uint8_t b1 = byte(i + 1), b2 = byte(i + 2), b3 = byte(i + 3);
        if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80 || (b3 & 0xC0) != 0x80) return 0;
        if (b0 == 0xF0 && b1 < 0x90) return 0;   // overlong
        if (b0 == 0xF4 && b1 >= 0x90) return 0;  // beyond U+10FFFF
        c = (uint32_t(b0 & 0x07) << 18) | (uint32_t(b1 & 0x3F) << 12) | (uint32_t(b2 & 0x3F) << 6) | (b3 & 0x3F);
        return 4;
    }
    // ASCII bytes end here too, so the caller has to handle them before asking.
    return 0;
}

// The length of the maximal start of a well-formed sequence at s[i] (at
// least 1): what one U+FFFD replaces.
size_t Utf8BadPartAt(std::string_view s, size_t i) {
    // Meant for a place where Utf8SequenceAt returned 0; the narrower second-byte ranges below
    // must match its overlong, surrogate and upper-limit checks. E2 82 41 gives 2, so one U+FFFD
    // replaces E2 82 and the 41 is still read as a letter. E0 80 80 gives 1, as 80 is below A0,
    // and ends up as three U+FFFD.
    const uint8_t b0 = uint8_t(s[i]);
    size_t want = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF)
        want = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF)
        want = 3;
    else if (b0 >= 0xF0 && b0 <= 0xF4)
        want = 4;
    else
        return 1;
    size_t k = 1;
    for (; k < want && i + k < s.size(); ++k) {
        const uint8_t b = uint8_t(s[i + k]);
        uint8_t lo = 0x80, hi = 0xBF;
        if (k == 1) {
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        }
        if (b < lo || b > hi) break;
    }
    return k;
}

void DecodeUtf8(std::string_view s, std::u16string& out) {
    // The byte count is enough room: no sequence yields more units than it has bytes, four bytes
    // giving two.
    out.reserve(out.size() + s.size());
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = uint8_t(s[i]);
        if (b < 0x80) {
            out.push_back(char16_t(b));
            ++i;
            continue;
        }
        uint32_t c = 0;
        if (const size_t n = Utf8SequenceAt(s, i, c)) {
            if (c >= 0x10000) {
                // Splits the character into a pair: U+1F600 leaves 0xF600, whose upper bits 0x3D
                // give 0xD83D and lower bits 0x200 give 0xDE00.
                c -= 0x10000;
                out.push_back(char16_t(0xD800 + (c >> 10)));
                out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
            } else {
                out.push_back(char16_t(c));
            }
            i += n;
            continue;
        }
        out.push_back(u'\xFFFD');
        // At least one byte is skipped, so the loop moves on whatever the input.
        i += Utf8BadPartAt(s, i);
    }
}

}  // namespace

bool IsValidTextEncoding(int32_t code) { return code >= 0 && code < kTextEncodingCount; }

bool IsValidLineEndStyle(int32_t style) { return style >= 0 && style < kLineEndStyleCount; }

// An unknown code yields the UTF-8 row, so callers need no check before using the result.
const TTextEncodingInfo& TextEncodingInfo(int32_t code) {
    return kEncodings[IsValidTextEncoding(code) ? code : kEncodingUtf8];
}

// Code 6 gives 1252; the Unicode encodings give 0, not the number in their table row.
uint32_t CodePageOfEncoding(int32_t code) { return IsCodePageEncoding(code) ? uint32_t(1250 + code - 4) : 0; }

// Page 65001 belongs to two encodings, and the one without a byte order mark is returned. Pages
// without an encoding give -1.
int32_t EncodingOfCodePage(uint32_t codePage) {
    if (codePage >= 1250 && codePage <= 1257) return int32_t(codePage - 1250) + kFirstCodePageEncoding;
    if (codePage == 65001) return kEncodingUtf8;
    if (codePage == 1200) return kEncodingUtf16LE;
    if (codePage == 1201) return kEncodingUtf16BE;
    return -1;
}

std::string_view ByteOrderMark(int32_t code) { return TextEncodingInfo(code).ByteOrder; }

std::string TextEncodingName(int32_t code) { return Txt(TextEncodingInfo(code).Name); }

std::string LineEndStyleName(int32_t style) {
    // The cell lists the four names separated by carriage returns.
    std::string_view names = Txt(TText::LineEndStyles);
    // An unknown style gets the name of style 0, in step with LineEndUnits.
    const int32_t wanted = IsValidLineEndStyle(style) ? style : 0;
    for (int32_t i = 0; i < wanted; ++i) {
        const size_t cr = names.find('\r');
        if (cr == std::string_view::npos) return {};
        names.remove_prefix(cr + 1);
    }
    // The last name has no carriage return after it; the search then finds nothing and substr
    // takes the rest.
    return std::string(names.substr(0, names.find('\r')));
}

std::u16string_view LineEndUnits(int32_t style) { return kLineEnds[IsValidLineEndStyle(style) ? style : 0]; }

// No byte order mark is written, not even for the UTF-8 encoding that has one; it is available
// from ByteOrderMark. Switching on the code of the table row sends unknown codes to UTF-8, so only
// real code pages reach the default case.
void AppendEncoded(std::u16string_view text, int32_t encoding, std::string& out) {
    switch (TextEncodingInfo(encoding).Code) {
        case kEncodingUtf8:
        case kEncodingUtf8Bom: AppendUtf8(text, out); return;
        case kEncodingUtf16LE: AppendUtf16(text, false, out); return;
        case kEncodingUtf16BE: AppendUtf16(text, true, out); return;
        default: AppendCodePage(text, encoding, out);
    }
}

void AppendLineEnd(int32_t style, int32_t encoding, std::string& out) {
    AppendEncoded(LineEndUnits(style), encoding, out);
}

// ASCII is answered without building the tables. Other units give a question mark when the
// encoding is not a code page.
uint8_t EncodeCodePageUnit(int32_t encoding, char16_t unit) {
    if (unit < 128 || !IsCodePageEncoding(encoding)) return unit < 128 ? uint8_t(unit) : uint8_t('?');
    return TablesOf(encoding).Encode[unit];
}

char16_t DecodeCodePageByte(int32_t encoding, uint8_t byte) {
    if (byte < 128) return byte;
    if (!IsCodePageEncoding(encoding)) return 0xFFFD;
    return TablesOf(encoding).Decode[byte];
}

// The bytes should end on a character boundary, since nothing is carried over to the next call: a
// sequence cut at the end becomes U+FFFD. A byte order mark is not removed but decoded as U+FEFF.
void AppendDecoded(std::string_view bytes, int32_t encoding, std::u16string& out) {
    if (IsUtf8Encoding(encoding) || !IsValidTextEncoding(encoding)) {
        DecodeUtf8(bytes, out);
        return;
    }
    if (IsUtf16Encoding(encoding)) {
        const bool big = encoding == kEncodingUtf16BE;
        const size_t pairs = bytes.size() / 2;
        out.reserve(out.size() + pairs + 1);
        for (size_t i = 0; i < pairs; ++i) {
            const uint8_t a = uint8_t(bytes[2 * i]), b = uint8_t(bytes[2 * i + 1]);
            out.push_back(big ? char16_t((a << 8) | b) : char16_t((b << 8) | a));
        }
        // A leftover single byte is half a unit and is marked as damaged instead of being dropped.
        if (bytes.size() % 2) out.push_back(u'\xFFFD');
        return;
    }
    const TCodePageTables& t = TablesOf(encoding);
    const size_t start = out.size();
    out.resize(start + bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) out[start + i] = t.Decode[uint8_t(bytes[i])];
}

}  // namespace vlx
