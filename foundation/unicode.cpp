/*
 * Converts between UTF-8 and UTF-16 one code point at a time. Utf8ToUtf16 and IsValidUtf8 share
 * DecodeUtf8At, so both judge a byte sequence by the same rules; Utf16ToUtf8 joins surrogate pairs
 * itself and leaves the rest to AppendUtf8. Broken text turns into U+FFFD and the loops go on,
 * while Utf16FromBytes throws on an odd byte count.
 */
#include "foundation/unicode.h"

#include "foundation/exception.h"

namespace vlx {

namespace {

// Decodes one code point from UTF-8 at text[pos]. Returns the code point or
// U+FFFD, and sets pos to the next byte to look at. A bad sequence consumes
// only its maximal valid prefix, so following characters survive.
char32_t DecodeUtf8At(std::string_view text, size_t& pos) {
    const auto b0 = static_cast<uint8_t>(text[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int need = 0;
    char32_t cp = 0;
    uint8_t lo = 0x80, hi = 0xBF;  // bounds of the second byte
    // C0 and C1 could only start overlong forms, so two-byte leads begin at C2. A stray
    // continuation byte and F5 to FF end in the last branch.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        // A second byte below 90 would encode a value under 0x10000, which has a shorter form;
        // after F4, one above 8F would pass U+10FFFF.
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ++pos;
        return kReplacementChar;
    }
    ++pos;
    for (int i = 0; i < need; ++i) {
        if (pos >= text.size()) return kReplacementChar;
        const auto b = static_cast<uint8_t>(text[pos]);
        const uint8_t low = i == 0 ? lo : 0x80;
        const uint8_t high = i == 0 ? hi : 0xBF;
        // The offending byte is not consumed, since it may start the next character: E2 82 41
        // gives U+FFFD and then "A".
        if (b < low || b > high) return kReplacementChar;
        cp = (cp << 6) | (b & 0x3F);
        ++pos;
    }
    return cp;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementChar;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Unlike AppendUtf8, this lets a surrogate value through as a single unit; DecodeUtf8At never
// returns one.
void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp > 0x10FFFF) cp = kReplacementChar;
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        // The offset leaves 20 bits, split into 10 and 10: U+1F600 becomes 0xF600 and then D83D
        // DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const auto b = static_cast<uint8_t>(text[pos]);
        if (b < 0x80) {
            out.push_back(b);
            ++pos;
            continue;
        }
        AppendUtf16(out, DecodeUtf8At(text, pos));
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            // D83D DE00 goes back as 0x3D << 10 = 0xF400, plus 0x200, plus 0x10000, which is
            // U+1F600.
            AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, c);  // a lone surrogate becomes U+FFFD
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        // A failed sequence that starts with EF stops after at most two bytes, so a length of 3
        // marks the real character.
        if (DecodeUtf8At(text, pos) == kReplacementChar) {
            // A literal U+FFFD (EF BF BD) is valid text.
            if (pos - start != 3 || static_cast<uint8_t>(text[start]) != 0xEF) return false;
        }
    }
    return true;
}

std::u16string Utf16FromBytes(std::span<const uint8_t> bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) throw EConvertError("Truncated UTF-16 text: odd number of bytes");
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t a = bytes[2 * i], b = bytes[2 * i + 1];
        out[i] = bigEndian ? static_cast<char16_t>((a << 8) | b) : static_cast<char16_t>((b << 8) | a);
    }
    return out;
}

}  // namespace vlx
