/*
 * Maps and folds UTF-16 text with ICU's character data. Each call builds its result apart from the
 * caller's text and writes it out at the end, so source and destination of a case mapping may be
 * one buffer. All case mapping goes through one per-character function that keeps the number of
 * code units, and the in-place calls depend on that when they write back over the caller's text.
 * LCMapStringW takes the language from its locale argument, the in-place calls from the user's
 * default locale; FoldStringW knows no language and works on normalization forms instead.
 */
#include "platform/locale/mapping.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <string>

#include "platform/kernel/errors.h"
#include "platform/locale/languages.h"
#include "platform/locale/locale_internal.h"

namespace vlx::platform {

namespace {

enum class TCase { Upper, Lower };

// One character's case in a language: simple (one-to-one) mappings, with the
// Turkic rules for i.
char32_t MapCase(char32_t c, TCase to, bool turkic) {
    // These pairs are settled before ICU is asked, because its simple mappings know no language:
    // u_toupper turns i into a plain I. Every other character goes on to ICU in Turkic text too.
    if (turkic) {
        if (to == TCase::Upper && c == U'i') return 0x0130;  // İ
        if (to == TCase::Lower && c == U'I') return 0x0131;  // ı
        if (to == TCase::Lower && c == 0x0130) return U'i';
    }
    // ICU returns the character itself where it has no simple mapping, so digits and kana pass
    // through unchanged.
    const UChar32 mapped = to == TCase::Upper ? u_toupper(UChar32(c)) : u_tolower(UChar32(c));
    // Keep the text's length: a mapping that would change the number of
    // code units is not made.
    if ((c < 0x10000) != (mapped < 0x10000)) return c;
    return char32_t(mapped);
}

bool IsTurkicLocale(LCID locale) {
    // Only the primary language is compared, so the region in the locale makes no difference.
    const WORD primary = PRIMARYLANGID(LANGIDFROMLCID(locale));
    return primary == LANG_TURKISH || primary == LANG_AZERI;
}

std::u16string MapCaseOf(std::u16string_view text, TCase to, bool turkic) {
    std::u16string out;
    out.reserve(text.size());
    // NextCodePoint moves i past what it returns, which is why the loop has no step of its own; a
    // surrogate pair is mapped as one character.
    for (size_t i = 0; i < text.size();) AppendCodePoint(out, MapCase(NextCodePoint(text, i), to, turkic));
    return out;
}

// Writes no terminator and touches nothing past length. Zeros inside the range do not end the
// mapping.
void MapCaseInPlace(char16_t* text, size_t length, TCase to) {
    const bool turkic = IsTurkicLocale(ResolveLocale(LOCALE_USER_DEFAULT));
    const std::u16string mapped = MapCaseOf(std::u16string_view(text, length), to, turkic);
    mapped.copy(text, length);
}

// Replaces text with its normalized form, or returns false and leaves text as it was.
bool Normalize(const UNormalizer2* form, std::u16string& text) {
    // Three units get room for 16. A longer result makes ICU report U_BUFFER_OVERFLOW_ERROR, which
    // U_FAILURE counts as a failure.
    std::u16string out(text.size() * 4 + 4, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n =
            unorm2_normalize(form, text.data(), int32_t(text.size()), out.data(), int32_t(out.size()), &status);
    if (U_FAILURE(status)) return false;
    out.resize(size_t(n));
    text = std::move(out);
    return true;
}

// The compatibility zone: CJK compatibility ideographs, presentation forms,
// half-width and full-width forms.
bool IsCompatibilityZone(char32_t c) { return c >= 0xF900 && c <= 0xFFEF; }

// LCMAP_SORTKEY is left out because it is handled before this mask is applied.
// LCMAP_LINGUISTIC_CASING is accepted but changes nothing: the Turkic rules follow from the locale
// alone.
constexpr DWORD kMapFlags =
        LCMAP_LOWERCASE | LCMAP_UPPERCASE | LCMAP_BYTEREV | LCMAP_HIRAGANA | LCMAP_KATAKANA | LCMAP_LINGUISTIC_CASING;

}  // namespace

}  // namespace vlx::platform

using namespace vlx::platform;

int LCMapStringW(LCID locale, DWORD dwMapFlags, LPCWSTR lpSrcStr, int cchSrc, LPWSTR lpDestStr, int cchDest) {
    // This branch stands ahead of the flag test because the flags that remain with it are
    // comparison flags, which kMapFlags would refuse.
    if (dwMapFlags & LCMAP_SORTKEY) {
        std::u16string_view view;
        std::string key;
        if (cchSrc == 0 || lpSrcStr == nullptr || cchDest < 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (!InputText(lpSrcStr, cchSrc, view) || !SortKeyOf(locale, dwMapFlags & ~LCMAP_SORTKEY, view, key)) return 0;
        return ReturnBytes(key, reinterpret_cast<LPSTR>(lpDestStr), cchDest);
    }
    const DWORD caseFlags = dwMapFlags & (LCMAP_LOWERCASE | LCMAP_UPPERCASE);
    const DWORD kanaFlags = dwMapFlags & (LCMAP_HIRAGANA | LCMAP_KATAKANA);
    if ((dwMapFlags & ~kMapFlags) != 0 || dwMapFlags == 0 || caseFlags == (LCMAP_LOWERCASE | LCMAP_UPPERCASE) ||
        kanaFlags == (LCMAP_HIRAGANA | LCMAP_KATAKANA)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const LCID id = ResolveLocale(locale);
    std::u16string_view view;
    bool terminated = false;
    if (id == 0 || cchSrc == 0 || lpSrcStr == nullptr || cchDest < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!InputText(lpSrcStr, cchSrc, view, &terminated)) return 0;

    // view still points into the caller's buffer, so the mapping works on a copy and lpDestStr is
    // written last.
    std::u16string text(view);
    // A terminator that belongs to the input is put back, so it is written and counted: "ab" with
    // cchSrc -1 gives 3.
    if (terminated) text.push_back(u'\0');
    if (caseFlags != 0)
        text = MapCaseOf(text, caseFlags == LCMAP_UPPERCASE ? TCase::Upper : TCase::Lower, IsTurkicLocale(id));
    // The two kana blocks lie 0x60 apart: U+30A2 becomes U+3042. The byte swap must come after the
    // range tests, which would no longer recognise the swapped unit 0x4230.
    for (char16_t& c : text) {
        if (kanaFlags == LCMAP_HIRAGANA && ((c >= 0x30A1 && c <= 0x30F6) || c == 0x30FD || c == 0x30FE))
            c = char16_t(c - 0x60);
        else if (kanaFlags == LCMAP_KATAKANA && ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E))
            c = char16_t(c + 0x60);
        if (dwMapFlags & LCMAP_BYTEREV) c = char16_t((c << 8) | (c >> 8));
    }
    return ReturnUnits(text, lpDestStr, cchDest);
}

namespace {

// Null counts as character 0 here and comes back as null, so it does not reach the length scan.
bool HoldsOneCharacter(LPWSTR p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }

LPWSTR MapCharOrString(LPWSTR lpsz, TCase to) {
    if (HoldsOneCharacter(lpsz)) {
        const auto c = char16_t(reinterpret_cast<uintptr_t>(lpsz));
        const bool turkic = IsTurkicLocale(ResolveLocale(LOCALE_USER_DEFAULT));
        const char32_t mapped = MapCase(c, to, turkic);
        return reinterpret_cast<LPWSTR>(uintptr_t(mapped < 0x10000 ? mapped : c));
    }
    MapCaseInPlace(lpsz, std::char_traits<char16_t>::length(lpsz), to);
    return lpsz;
}

}  // namespace

LPWSTR CharUpperW(LPWSTR lpsz) { return MapCharOrString(lpsz, TCase::Upper); }

LPWSTR CharLowerW(LPWSTR lpsz) { return MapCharOrString(lpsz, TCase::Lower); }

DWORD CharUpperBuffW(LPWSTR lpsz, DWORD cchLength) {
    if (lpsz == nullptr) return 0;
    MapCaseInPlace(lpsz, cchLength, TCase::Upper);
    return cchLength;
}

DWORD CharLowerBuffW(LPWSTR lpsz, DWORD cchLength) {
    if (lpsz == nullptr) return 0;
    MapCaseInPlace(lpsz, cchLength, TCase::Lower);
    return cchLength;
}

int FoldStringW(DWORD dwMapFlags, LPCWSTR lpSrcStr, int cchSrc, LPWSTR lpDestStr, int cchDest) {
    constexpr DWORD kFoldFlags = MAP_FOLDCZONE | MAP_PRECOMPOSED | MAP_COMPOSITE | MAP_FOLDDIGITS;
    if (dwMapFlags == 0 || (dwMapFlags & ~kFoldFlags) != 0 ||
        (dwMapFlags & (MAP_PRECOMPOSED | MAP_COMPOSITE)) == (MAP_PRECOMPOSED | MAP_COMPOSITE)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    std::u16string_view view;
    bool terminated = false;
    if (lpSrcStr == nullptr || cchSrc == 0 || cchDest < 0 || (lpDestStr != nullptr && lpDestStr == lpSrcStr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!InputText(lpSrcStr, cchSrc, view, &terminated)) return 0;

    // One status serves all four calls: an ICU function handed a failed status returns at once, so
    // a single check afterwards is enough.
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    const UNormalizer2* nfkc = unorm2_getNFKCInstance(&status);
    if (U_FAILURE(status)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string text;
    text.reserve(view.size() + 1);
    for (size_t i = 0; i < view.size();) {
        const size_t start = i;
        const char32_t c = NextCodePoint(view, i);
        if ((dwMapFlags & MAP_FOLDDIGITS) != 0) {
            // Takes the digits of every script, such as U+0663 for 3; -1 sends the character on to
            // the next test.
            int32_t digit = u_charType(UChar32(c)) == U_DECIMAL_DIGIT_NUMBER ? u_charDigitValue(UChar32(c)) : -1;
            if (digit < 0) {
                // Superscript and subscript digits fold as well.
                const int type = u_getIntPropertyValue(UChar32(c), UCHAR_DECOMPOSITION_TYPE);
                UChar d[4];
                UErrorCode s = U_ZERO_ERROR;
                // The decomposition must be one unit from 0 to 9: U+00B2 gives 2, while the
                // superscript letter U+207F is not a digit and stays out.
                if ((type == U_DT_SUPER || type == U_DT_SUB) &&
                    unorm2_getDecomposition(nfkd, UChar32(c), d, 4, &s) == 1 && U_SUCCESS(s) && d[0] >= u'0' &&
                    d[0] <= u'9')
                    digit = d[0] - u'0';
            }
            if (digit >= 0 && digit <= 9) {
                text.push_back(char16_t(u'0' + digit));
                continue;
            }
        }
        if ((dwMapFlags & MAP_FOLDCZONE) != 0 && IsCompatibilityZone(c)) {
            // A run of such forms folds as a whole, so that a half-width
            // letter and its voicing mark become one letter.
            size_t end = i;
            while (end < view.size() && IsCompatibilityZone(view[end])) ++end;
            // The run was measured in code units, which is enough: surrogates lie below U+F900, so
            // a pair ends it.
            std::u16string run(view.substr(start, end - start));
            if (Normalize(nfkc, run)) {
                text += run;
                i = end;
                continue;
            }
        }
        // Reached by characters that no fold took and by a run that could not be normalized; one
        // character is copied and the loop goes on behind it.
        text.append(view.substr(start, i - start));
    }
    // Composition follows the folds, so it also sees the letters they have just produced.
    if ((dwMapFlags & MAP_PRECOMPOSED) != 0 && !Normalize(nfc, text)) text.assign(view);
    if ((dwMapFlags & MAP_COMPOSITE) != 0 && !Normalize(nfd, text)) text.assign(view);
    if (terminated) text.push_back(u'\0');
    return ReturnUnits(text, lpDestStr, cchDest);
}
