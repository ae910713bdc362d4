/*
 * Converts byte strings to UTF-16 and back, and answers questions about code pages and font
 * character sets. A conversion call resolves the page number, checks flags and then arguments, and
 * picks a coder by the page's Kind. The coder builds its whole result in a local string, and only
 * then does ReturnUnits or ReturnBytes deal with the caller's buffer, so a failed conversion
 * leaves that buffer untouched. Coders signal failure by returning false; the public functions
 * turn that into a last error and a result of 0. The page tables are only read here.
 */
#include "platform/locale/codepages.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/kernel/errors.h"
#include "platform/locale/codepage_table.h"
#include "platform/locale/languages.h"
#include "platform/locale/locale_internal.h"

namespace vlx::platform {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Pictures that the OEM pages show for control codes (MB_USEGLYPHCHARS).
constexpr char16_t kControlGlyphs[32] = {0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                         0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                         0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                         0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char16_t kDeleteGlyph = 0x2302;

// ---- Decoding ----

// Each returns false when strict and the input is invalid.

bool DecodeTable(const TCodePage& page, std::string_view in, bool strict, bool glyphs, std::u16string& out) {
    out.reserve(in.size());
    // Glyphs apply to single-byte pages only. On a double-byte page the flag passes the caller's
    // check but changes nothing.
    const bool useGlyphs = glyphs && page.MaxCharSize == 1;
    for (size_t i = 0; i < in.size();) {
        const auto b = uint8_t(in[i]);
        if (page.IsLead(b)) {
            // A lead byte that ends the input has no trail byte to look up, so it skips this block
            // and becomes one U+FFFD, or a failure when strict.
            if (i + 1 < in.size()) {
                const auto t = uint8_t(in[i + 1]);
                // LeadSlot holds the index plus one, because 0 means "not a lead byte". The
                // subtraction is valid only because IsLead was tested first.
                const char16_t u = page.Double[page.LeadSlot[b] - 1][t];
                if (u != TCodePage::kUnmapped) {
                    out.push_back(u);
                    i += 2;
                    continue;
                }
                if (strict) return false;
                out.push_back(kReplacement);
                // A byte that cannot follow a lead byte is a character of
                // its own and is not swallowed.
                i += page.ValidTrail[t] ? 2 : 1;
                continue;
            }
            if (strict) return false;
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        char16_t u = page.Single[b];
        if (u == TCodePage::kUnmapped) {
            if (strict) return false;
            u = kReplacement;
        } else if (useGlyphs && b < 0x20 && b != 0) {
            u = kControlGlyphs[b];
        } else if (useGlyphs && b == 0x7F) {
            u = kDeleteGlyph;
        }
        out.push_back(u);
        ++i;
    }
    return true;
}

// UTF-8 with each maximal invalid part becoming one U+FFFD; decoding goes on
// at the first byte that does not belong to it.
bool DecodeUtf8(std::string_view in, bool strict, std::u16string& out) {
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        // Each round of this loop starts at the first byte of a sequence. Bytes 0x80-0xC1 and
        // 0xF5-0xFF cannot start one: they are continuation bytes, overlong two-byte forms or
        // beyond U+10FFFF. They fall to the last branch and give one U+FFFD apiece.
        const auto b0 = uint8_t(in[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int need = 0;
        char32_t cp = 0;
        // Only the second byte ever needs a narrower range than 0x80-0xBF. After 0xE0 it starts at
        // 0xA0 and after 0xF0 at 0x90, which shuts out overlong forms such as E0 80 80 for U+0000.
        uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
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
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;  // nothing beyond U+10FFFF
        } else {
            if (strict) return false;
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        ++i;
        bool ok = true;
        for (int k = 0; k < need; ++k) {
            const uint8_t low = k == 0 ? lo : 0x80;
            const uint8_t high = k == 0 ? hi : 0xBF;
            // The offending byte is not consumed, so it is decoded afresh in the next round. E2 82
            // 41 gives one U+FFFD for E2 82 and then 'A'; ED A0 80 gives three U+FFFD, since A0 is
            // out of range after ED and neither A0 nor 80 can start a sequence.
            if (i >= in.size() || uint8_t(in[i]) < low || uint8_t(in[i]) > high) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits. E2 82 AC starts as 0x2, becomes 0x82 and ends
            // as 0x20AC, the euro sign.
            cp = (cp << 6) | (uint8_t(in[i]) & 0x3F);
            ++i;
        }
        if (!ok) {
            if (strict) return false;
            out.push_back(kReplacement);
            continue;
        }
        AppendCodePoint(out, cp);
    }
    return true;
}

// Joins byte pairs into code units in the given order. Lone surrogates pass through unchanged
// unless strict, when a separate pass over the finished units rejects them; pairing can only be
// judged once both neighbours are joined.
bool DecodeUtf16(std::string_view in, bool bigEndian, bool strict, std::u16string& out) {
    out.reserve(in.size() / 2 + 1);
    // Clearing the lowest bit rounds an odd size down to whole units, so in[i + 1] stays in range.
    // The bytes 41 00 42 in little-endian order give 'A' here, and the leftover byte becomes
    // U+FFFD at the end.
    const size_t whole = in.size() & ~size_t(1);
    for (size_t i = 0; i < whole; i += 2) {
        const auto a = uint8_t(in[i]), b = uint8_t(in[i + 1]);
        out.push_back(bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a));
    }
    if (strict) {
        for (size_t i = 0; i < out.size(); ++i) {
            if (IsHighSurrogate(out[i]) && i + 1 < out.size() && IsLowSurrogate(out[i + 1])) {
                ++i;
                continue;
            }
            if (IsHighSurrogate(out[i]) || IsLowSurrogate(out[i])) return false;
        }
    }
    if (whole != in.size()) {  // half a code unit at the end
        if (strict) return false;
        out.push_back(kReplacement);
    }
    return true;
}

// Moves bytes from 0x20 up into the private use area at U+F000 and keeps control codes as they
// are: 0x41 becomes U+F041, 0x0A stays U+000A. No byte is invalid, so there is nothing to report.
void DecodeSymbol(std::string_view in, std::u16string& out) {
    out.reserve(in.size());
    for (char c : in) {
        const auto b = uint8_t(c);
        out.push_back(b < 0x20 ? char16_t(b) : char16_t(0xF000 + b));
    }
}

// Lets unique_ptr close the ICU converter on every return path, early failures included.
struct TConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using TConverter = std::unique_ptr<UConverter, TConverterCloser>;

// Opens a fresh converter for each call, because an ICU converter carries shift state and must not
// be shared between threads. ICU's default callbacks substitute bad input; under strict the STOP
// callbacks make the conversion return an error instead. Returns null when ICU cannot supply or
// configure the converter.
TConverter OpenUtf7(bool strict) {
    UErrorCode status = U_ZERO_ERROR;
    TConverter cnv(ucnv_open("UTF-7", &status));
    if (U_FAILURE(status)) return nullptr;
    if (strict) {
        ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setFromUCallBack(cnv.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    }
    return U_SUCCESS(status) ? std::move(cnv) : nullptr;
}

bool DecodeUtf7(std::string_view in, bool strict, std::u16string& out) {
    TConverter cnv = OpenUtf7(strict);
    if (!cnv) return false;
    // UTF-7 spends at least one byte on each UTF-16 unit, so the input size bounds the output. The
    // extra unit leaves room for the terminator that ICU writes, and the later resize drops it.
    out.resize(in.size() + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(cnv.get(), out.data(), int32_t(out.size()), in.data(), int32_t(in.size()), &status);
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return false;
    out.resize(size_t(n));
    return true;
}

// Canonical decomposition (MB_COMPOSITE).
bool Decompose(std::u16string& text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status)) return false;
    // Four units per input unit is the largest growth of canonical decomposition in UTF-16: U+1F82
    // becomes U+03B1 U+0313 U+0300 U+0345. One pass therefore suffices without asking for the size
    // first.
    std::u16string out(text.size() * 4 + 4, u'\0');
    const int32_t n =
            unorm2_normalize(nfd, text.data(), int32_t(text.size()), out.data(), int32_t(out.size()), &status);
    if (U_FAILURE(status)) return false;
    out.resize(size_t(n));
    // The text is replaced only after success, so a failure leaves it as it was.
    text = std::move(out);
    return true;
}

// ---- Encoding ----

void PutCode(std::string& out, int code) {
    // Codes above 0xFF are lead << 8 | trail, so the lead byte goes out first: 0x8140 is written
    // as 81 40. Callers must pass a code that was found, not -1.
    if (code > 0xFF) out.push_back(char(code >> 8));
    out.push_back(char(code & 0xFF));
}

// The bytes written for a character that the page lacks: '?' unless the caller gives its own.
// Length is 2 only for a lead and trail pair on a table page; the bytes are not zero-terminated,
// so Length must be used.
struct TDefaultChar {
    char Bytes[2] = {'?', 0};
    int Length = 1;
};

// Encodes one code point at a time: first it tries to merge following combining marks, then looks
// up the result, then treats the marks left over. It cannot fail; what has no code becomes the
// default character and sets usedDefault.
void EncodeTable(const TCodePage& page, std::u16string_view in, DWORD flags, const TDefaultChar& def, bool& usedDefault,
                 std::string& out) {
    out.reserve(in.size());
    const bool bestFit = (flags & WC_NO_BEST_FIT_CHARS) == 0;
    const bool compositeCheck = (flags & WC_COMPOSITECHECK) != 0;
    UErrorCode status = U_ZERO_ERROR;
    // Without WC_COMPOSITECHECK this stays null, which switches off both loops over combining
    // marks. Marks are then encoded as characters of their own.
    const UNormalizer2* nfc = compositeCheck ? unorm2_getNFCInstance(&status) : nullptr;
    auto putDefault = [&] {
        out.append(def.Bytes, size_t(def.Length));
        usedDefault = true;
    };
    auto codeOf = [&](char32_t cp) {
        // The tables cover single BMP units only. Without this test the cast to char16_t would cut
        // U+10041 down to 0x0041 and encode it as 'A'.
        if (cp >= 0x10000 || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
        int code = page.Encode(char16_t(cp));
        // The exact code has priority; a best fit is tried only after it fails, and does not count
        // as use of the default character.
        if (code < 0 && bestFit) code = page.BestFit(char16_t(cp));
        return code;
    };
    for (size_t i = 0; i < in.size();) {
        char32_t cp = NextCodePoint(in, i);
        if (nfc != nullptr) {
            // A base character followed by combining marks: use the
            // precomposed character where the page has one.
            while (i < in.size() && u_getCombiningClass(in[i]) != 0) {
                const UChar32 composed = unorm2_composePair(nfc, UChar32(cp), in[i]);
                // Merging stops when the pair has no composed form or the page cannot encode it,
                // and cp keeps the last form that worked. 'e' with U+0301 becomes U+00E9 if the
                // page has it; otherwise 'e' is encoded alone and the mark is left for the steps
                // below. A best fit counts as encodable here unless WC_NO_BEST_FIT_CHARS is set.
                if (composed < 0 || codeOf(char32_t(composed)) < 0) break;
                cp = char32_t(composed);
                ++i;
            }
        }
        const int code = codeOf(cp);
        if (code >= 0)
            PutCode(out, code);
        else
            putDefault();
        if (nfc != nullptr && (flags & (WC_DISCARDNS | WC_DEFAULTCHAR)) != 0) {
            // Handles the marks that did not merge. WC_DEFAULTCHAR writes one default character
            // per mark, and WC_DISCARDNS alone drops them silently; if both are set,
            // WC_DEFAULTCHAR wins. With neither, the main loop encodes them next.
            while (i < in.size() && u_getCombiningClass(in[i]) != 0) {
                if (flags & WC_DEFAULTCHAR) putDefault();
                ++i;
            }
        }
    }
}

bool EncodeUtf8(std::u16string_view in, bool strict, std::string& out) {
    out.reserve(in.size() * 3 / 2 + 1);
    for (size_t i = 0; i < in.size();) {
        char32_t cp = NextCodePoint(in, i);
        // A surrogate value at this point had no partner. It must not reach the three-byte branch
        // below, which would write a sequence that is invalid in UTF-8.
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            if (strict) return false;
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Four, six and six bits: U+20AC gives E2 82 AC.
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return true;
}

// Checks the pairing of surrogates before writing anything, and only when strict; otherwise lone
// surrogates are written as they are. No byte order mark is added.
bool EncodeUtf16(std::u16string_view in, bool bigEndian, bool strict, std::string& out) {
    if (strict) {
        for (size_t i = 0; i < in.size(); ++i) {
            if (IsHighSurrogate(in[i]) && i + 1 < in.size() && IsLowSurrogate(in[i + 1]))
                ++i;
            else if (IsHighSurrogate(in[i]) || IsLowSurrogate(in[i]))
                return false;
        }
    }
    out.reserve(in.size() * 2);
    for (const char16_t u : in) {
        const char hi = char(u >> 8), lo = char(u & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return true;
}

// Reverses DecodeSymbol: U+F041 becomes 0x41. Units up to 0xFF are also taken as bytes directly,
// so plain 'A' gives 0x41 too. The work is per unit, so a surrogate pair yields two default
// characters.
void EncodeSymbol(std::u16string_view in, const TDefaultChar& def, bool& usedDefault, std::string& out) {
    out.reserve(in.size());
    for (char16_t u : in) {
        if (u <= 0xFF) {
            out.push_back(char(u));
        } else if (u >= 0xF020 && u <= 0xF0FF) {
            out.push_back(char(u - 0xF000));
        } else {
            out.append(def.Bytes, size_t(def.Length));
            usedDefault = true;
        }
    }
}

bool EncodeUtf7(std::u16string_view in, bool strict, std::string& out) {
    TConverter cnv = OpenUtf7(strict);
    if (!cnv) return false;
    UErrorCode status = U_ZERO_ERROR;
    // The first call only measures: with no buffer ICU reports an overflow along with the length
    // needed, so that status is expected here.
    const int32_t need = ucnv_fromUChars(cnv.get(), nullptr, 0, in.data(), int32_t(in.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return false;
    out.assign(size_t(need) + 1, '\0');
    // ICU functions do nothing when handed a failed status, so the overflow must be cleared before
    // the second call.
    status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(cnv.get());
    const int32_t n =
            ucnv_fromUChars(cnv.get(), out.data(), int32_t(out.size()), in.data(), int32_t(in.size()), &status);
    if (U_FAILURE(status)) return false;
    out.resize(size_t(n));
    return true;
}

// Resolves pseudo pages such as CP_ACP first, then looks the page up. On null the last error is
// already set, so callers just return.
const TCodePage* PageOrFail(UINT codePage) {
    const TCodePage* page = FindCodePage(ActualCodePage(codePage));
    if (page == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
    return page;
}

// Length of a UTF-16 byte stream up to and including its zero unit.
size_t TerminatedUtf16Length(LPCSTR bytes) {
    // Steps by whole units so that a zero half does not end the text: 41 00 00 00 has its first
    // zero unit at offset 2 and gives 4. The stream must contain an aligned zero unit, or the scan
    // runs past its end.
    size_t n = 0;
    while (bytes[n] != 0 || bytes[n + 1] != 0) n += 2;
    return n + 2;
}

}  // namespace

}  // namespace vlx::platform

using namespace vlx::platform;

int MultiByteToWideChar(UINT codePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar) {
    const TCodePage* page = PageOrFail(codePage);
    if (page == nullptr) return 0;
    // MB_COMPOSITE and MB_USEGLYPHCHARS are accepted for table pages only, so the later Decompose
    // step never sees text from another kind. Precomposed and composite together contradict each
    // other and are refused.
    DWORD allowed = MB_PRECOMPOSED | MB_ERR_INVALID_CHARS;
    if (page->Kind == TCodePageKind::Table) allowed |= MB_COMPOSITE | MB_USEGLYPHCHARS;
    if ((dwFlags & ~allowed) != 0 || (dwFlags & (MB_PRECOMPOSED | MB_COMPOSITE)) == (MB_PRECOMPOSED | MB_COMPOSITE)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (lpWideCharStr == nullptr && cchWideChar != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const bool utf16 = page->Kind == TCodePageKind::Utf16LE || page->Kind == TCodePageKind::Utf16BE;
    // For -1 this cast gives a huge value, which the next line replaces. The counted length
    // includes the terminator, so the terminator is converted and is part of the returned count.
    size_t length = size_t(cbMultiByte);
    if (cbMultiByte == -1) length = utf16 ? TerminatedUtf16Length(lpMultiByteStr) : std::strlen(lpMultiByteStr) + 1;
    const std::string_view in(lpMultiByteStr, length);

    const bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
    std::u16string out;
    bool ok = true;
    switch (page->Kind) {
        case TCodePageKind::Table: ok = DecodeTable(*page, in, strict, (dwFlags & MB_USEGLYPHCHARS) != 0, out); break;
        case TCodePageKind::Utf8: ok = DecodeUtf8(in, strict, out); break;
        case TCodePageKind::Utf7: ok = DecodeUtf7(in, strict, out); break;
        case TCodePageKind::Utf16LE: ok = DecodeUtf16(in, false, strict, out); break;
        case TCodePageKind::Utf16BE: ok = DecodeUtf16(in, true, strict, out); break;
        case TCodePageKind::Symbol: DecodeSymbol(in, out); break;
    }
    if (!ok) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // Decomposition must come before the result is measured, because it changes the number of
    // units: U+00E9 becomes two.
    if ((dwFlags & MB_COMPOSITE) != 0 && !Decompose(out)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return ReturnUnits(out, lpWideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT codePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar) {
    const TCodePage* page = PageOrFail(codePage);
    if (page == nullptr) return 0;
    DWORD allowed = 0;
    switch (page->Kind) {
        case TCodePageKind::Table:
        case TCodePageKind::Symbol:
            allowed = WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS;
            break;
        case TCodePageKind::Utf8:
        case TCodePageKind::Utf16LE:
        case TCodePageKind::Utf16BE: allowed = WC_ERR_INVALID_CHARS; break;
        case TCodePageKind::Utf7: allowed = 0; break;
    }
    if ((dwFlags & ~allowed) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // Covers only the two pages that refuse the default-character arguments. The UTF-16 pages
    // accept them, but never use the default character and report FALSE.
    const bool unicodePage = page->Kind == TCodePageKind::Utf8 || page->Kind == TCodePageKind::Utf7;
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (lpMultiByteStr == nullptr && cbMultiByte != 0) ||
        (unicodePage && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string_view in;
    if (cchWideChar == -1)
        in = std::u16string_view(lpWideCharStr, std::char_traits<char16_t>::length(lpWideCharStr) + 1);
    else
        in = std::u16string_view(lpWideCharStr, size_t(cchWideChar));

    TDefaultChar def;
    if (lpDefaultChar != nullptr) {
        def.Bytes[0] = lpDefaultChar[0];
        def.Length = 1;
        // The second byte is read only after a lead byte, so a one-character default need not be
        // followed by anything. A lead byte followed by zero is kept as a single byte.
        if (page->Kind == TCodePageKind::Table && page->IsLead(uint8_t(lpDefaultChar[0])) && lpDefaultChar[1] != 0) {
            def.Bytes[1] = lpDefaultChar[1];
            def.Length = 2;
        }
    }
    const bool strict = (dwFlags & WC_ERR_INVALID_CHARS) != 0;
    bool usedDefault = false;
    bool ok = true;
    std::string out;
    switch (page->Kind) {
        case TCodePageKind::Table: EncodeTable(*page, in, dwFlags, def, usedDefault, out); break;
        case TCodePageKind::Symbol: EncodeSymbol(in, def, usedDefault, out); break;
        case TCodePageKind::Utf8: ok = EncodeUtf8(in, strict, out); break;
        // Strict is fixed at false because no flags are allowed for UTF-7, so ICU substitutes what
        // it cannot encode.
        case TCodePageKind::Utf7: ok = EncodeUtf7(in, false, out); break;
        case TCodePageKind::Utf16LE: ok = EncodeUtf16(in, false, strict, out); break;
        case TCodePageKind::Utf16BE: ok = EncodeUtf16(in, true, strict, out); break;
    }
    if (!ok) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // Written before the output size is dealt with, so the caller learns it from a call that only
    // asks for the size as well.
    if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    return ReturnBytes(out, lpMultiByteStr, cbMultiByte);
}

BOOL IsValidCodePage(UINT codePage) {
    if (codePage <= CP_THREAD_ACP) return FALSE;  // the pseudo pages are not pages of their own
    return FindCodePage(codePage) != nullptr ? TRUE : FALSE;
}

UINT GetACP() { return ActualCodePage(CP_ACP); }

UINT GetOEMCP() { return ActualCodePage(CP_OEMCP); }

BOOL GetCPInfo(UINT codePage, CPINFO* lpCPInfo) {
    if (lpCPInfo == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const TCodePage* page = PageOrFail(codePage);
    if (page == nullptr) return FALSE;
    *lpCPInfo = CPINFO{};
    lpCPInfo->MaxCharSize = page->MaxCharSize;
    lpCPInfo->DefaultChar[0] = '?';
    if (page->Kind == TCodePageKind::Table) {
        int n = 0;
        // The limit keeps the last two bytes zero as the end mark: at most five ranges, 10 of the
        // 12 bytes, are stored. Lead bytes 0x81-0x9F and 0xE0-0xFC give 81 9F E0 FC followed by
        // zeros.
        for (int b = 0; b < 256 && n + 2 < MAX_LEADBYTES;) {
            if (!page->IsLead(uint8_t(b))) {
                ++b;
                continue;
            }
            int last = b;
            while (last + 1 < 256 && page->IsLead(uint8_t(last + 1))) ++last;
            lpCPInfo->LeadByte[n++] = BYTE(b);
            lpCPInfo->LeadByte[n++] = BYTE(last);
            b = last + 1;
        }
    }
    return TRUE;
}

BOOL GetCPInfoExW(UINT codePage, DWORD dwFlags, CPINFOEXW* lpCPInfoEx) {
    if (dwFlags != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return FALSE;
    }
    CPINFO info;
    if (lpCPInfoEx == nullptr || !GetCPInfo(codePage, &info)) {
        if (lpCPInfoEx == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const TCodePage* page = FindCodePage(ActualCodePage(codePage));
    *lpCPInfoEx = CPINFOEXW{};
    lpCPInfoEx->MaxCharSize = info.MaxCharSize;
    std::memcpy(lpCPInfoEx->DefaultChar, info.DefaultChar, sizeof info.DefaultChar);
    std::memcpy(lpCPInfoEx->LeadByte, info.LeadByte, sizeof info.LeadByte);
    lpCPInfoEx->UnicodeDefaultChar = 0xFFFD;
    // Reports the real page, so a query for CP_ACP tells which page it stands for.
    lpCPInfoEx->CodePage = page->Number;
    const std::u16string_view name(page->Name);
    // copy adds no terminator. Stopping one unit short of the 260 in the zeroed array keeps the
    // name terminated.
    name.copy(lpCPInfoEx->CodePageName, std::size(lpCPInfoEx->CodePageName) - 1);
    return TRUE;
}

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar) {
    const TCodePage* page = PageOrFail(codePage);
    if (page == nullptr) return FALSE;
    return page->Kind == TCodePageKind::Table && page->IsLead(testChar) ? TRUE : FALSE;
}

BOOL IsDBCSLeadByte(BYTE testChar) { return IsDBCSLeadByteEx(CP_ACP, testChar); }

namespace {

// Ties a font character set to its code page and to its bit in the first code-page word of a font
// signature.
struct TCharsetEntry {
    UINT Charset;
    UINT CodePage;
    int SignatureBit;
};

// Searches take the first match, so order matters for signatures with several bits. The rows run
// by rising bit: a word of 0x6 has bits 1 and 2 set and yields charset 238 with page 1250.
constexpr TCharsetEntry kCharsets[] = {
        {0, 1252, 0},     // ANSI
        {238, 1250, 1},   // Eastern Europe
        {204, 1251, 2},   // Russian
        {161, 1253, 3},   // Greek
        {162, 1254, 4},   // Turkish
        {177, 1255, 5},   // Hebrew
        {178, 1256, 6},   // Arabic
        {186, 1257, 7},   // Baltic
        {163, 1258, 8},   // Vietnamese
        {222, 874, 16},   // Thai
        {128, 932, 17},   // Shift-JIS
        {134, 936, 18},   // GB 2312
        {129, 949, 19},   // Hangul
        {136, 950, 20},   // Big5
        {130, 1361, 21},  // Johab
        {2, CP_SYMBOL, 31},
};

}  // namespace

// Tests the rows one by one against the kind of source that dwFlags names. Only a match writes to
// *lpCs, and the signature returned holds just the matched row's bit, even if the source had more.
BOOL TranslateCharsetInfo(DWORD* lpSrc, CHARSETINFO* lpCs, DWORD dwFlags) {
    if (lpCs == nullptr) return FALSE;
    // Meaningful only when lpSrc carries a value. For TCI_SRCFONTSIG it is a real address, and
    // that case reads through lpSrc instead.
    const auto value = UINT(reinterpret_cast<uintptr_t>(lpSrc));
    for (const TCharsetEntry& e : kCharsets) {
        bool match = false;
        switch (dwFlags) {
            case TCI_SRCCHARSET: match = e.Charset == value; break;
            case TCI_SRCCODEPAGE: match = e.CodePage == value; break;
            case TCI_SRCLOCALE: {
                const LCID id = ResolveLocale(LCID(value));
                match = id != 0 && CodePagesOfLanguage(LANGIDFROMLCID(id)).Ansi == e.CodePage;
                break;
            }
            case TCI_SRCFONTSIG: match = lpSrc != nullptr && (lpSrc[0] & (DWORD(1) << e.SignatureBit)) != 0; break;
            default: return FALSE;
        }
        if (!match) continue;
        *lpCs = CHARSETINFO{};
        lpCs->ciCharset = e.Charset;
        lpCs->ciACP = e.CodePage;
        lpCs->fs.fsCsb[0] = DWORD(1) << e.SignatureBit;
        return TRUE;
    }
    return FALSE;
}
