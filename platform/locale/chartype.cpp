/*
 * Classifies characters by their ICU properties and reports the result as Windows character-type
 * words. Type1, Type2 and Type3 each compute one kind of word for a code point. The IsChar
 * functions test bits of Type1 for a single UTF-16 unit, while GetStringTypeW walks a string by
 * code points and writes one word per unit, so output and input share their indexes.
 */
#include "platform/locale/chartype.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <string_view>

#include "platform/kernel/errors.h"
#include "platform/locale/locale_internal.h"

namespace vlx::platform {

namespace {

// Marks are tested by category because many of them, U+0301 among them, lack the Alphabetic
// property.
bool IsAlpha(UChar32 c) {
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
    const int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// Builds a set of independent bits: 'A' gets defined, upper, hex digit and alpha, which is 0x0200
// + 0x0001 + 0x0080 + 0x0100 = 0x0381. An undefined code point gets 0, without even C1_DEFINED.
WORD Type1(UChar32 c) {
    const int8_t type = u_charType(c);
    if (type == U_UNASSIGNED && !u_isdefined(c)) return 0;
    WORD t = C1_DEFINED;
    if (u_hasBinaryProperty(c, UCHAR_UPPERCASE)) t |= C1_UPPER;
    if (u_hasBinaryProperty(c, UCHAR_LOWERCASE)) t |= C1_LOWER;
    if (type == U_DECIMAL_DIGIT_NUMBER) t |= C1_DIGIT;
    if (u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) t |= C1_SPACE;
    // A tab's category is control character, not space separator, so it needs its own test to
    // count as blank.
    if (c == u'\t' || type == U_SPACE_SEPARATOR) t |= C1_BLANK;
    if (type == U_CONTROL_CHAR) t |= C1_CNTRL;
    if (u_isxdigit(c)) t |= C1_XDIGIT;
    if (IsAlpha(c)) t |= C1_ALPHA;
    switch (type) {
        case U_DASH_PUNCTUATION:
        case U_START_PUNCTUATION:
        case U_END_PUNCTUATION:
        case U_CONNECTOR_PUNCTUATION:
        case U_OTHER_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
        case U_MODIFIER_SYMBOL:
        case U_OTHER_SYMBOL: t |= C1_PUNCT; break;
        default: break;
    }
    return t;
}

// Returns one value out of a list, not a set of bits: 3 is the European number, not 1 and 2
// together. Directions without a case, such as that of non-spacing marks, end as C2_NOTAPPLICABLE.
WORD Type2(UChar32 c) {
    switch (u_charDirection(c)) {
        case U_LEFT_TO_RIGHT: return C2_LEFTTORIGHT;
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC: return C2_RIGHTTOLEFT;
        case U_EUROPEAN_NUMBER: return C2_EUROPENUMBER;
        case U_EUROPEAN_NUMBER_SEPARATOR: return C2_EUROPESEPARATOR;
        case U_EUROPEAN_NUMBER_TERMINATOR: return C2_EUROPETERMINATOR;
        case U_ARABIC_NUMBER: return C2_ARABICNUMBER;
        case U_COMMON_NUMBER_SEPARATOR: return C2_COMMONSEPARATOR;
        case U_BLOCK_SEPARATOR: return C2_BLOCKSEPARATOR;
        case U_SEGMENT_SEPARATOR: return C2_SEGMENTSEPARATOR;
        case U_WHITE_SPACE_NEUTRAL: return C2_WHITESPACE;
        case U_OTHER_NEUTRAL: return C2_OTHERNEUTRAL;
        default: return C2_NOTAPPLICABLE;
    }
}

// The bits combine: U+3042 is hiragana, wide and alphabetic, so it gets 0x0020 + 0x0080 + 0x8000 =
// 0x80A0.
WORD Type3(UChar32 c) {
    WORD t = 0;
    const int8_t type = u_charType(c);
    if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK) t |= C3_NONSPACING;
    if (u_hasBinaryProperty(c, UCHAR_DIACRITIC)) t |= C3_DIACRITIC;
    if (type == U_COMBINING_SPACING_MARK ||
        (type == U_NON_SPACING_MARK &&
         u_getIntPropertyValue(c, UCHAR_INDIC_SYLLABIC_CATEGORY) == U_INSC_VOWEL_DEPENDENT))
        t |= C3_VOWELMARK;
    if (type == U_MATH_SYMBOL || type == U_CURRENCY_SYMBOL || type == U_MODIFIER_SYMBOL || type == U_OTHER_SYMBOL)
        t |= C3_SYMBOL;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    if (script == USCRIPT_KATAKANA) t |= C3_KATAKANA;
    if (script == USCRIPT_HIRAGANA) t |= C3_HIRAGANA;
    const int width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    if (width == U_EA_HALFWIDTH) t |= C3_HALFWIDTH;
    if (width == U_EA_FULLWIDTH || width == U_EA_WIDE) t |= C3_FULLWIDTH;
    if (u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC)) t |= C3_IDEOGRAPH;
    if (c == 0x0640) t |= C3_KASHIDA;
    if (IsAlpha(c)) t |= C3_ALPHA;
    return t;
}

}  // namespace

}  // namespace vlx::platform

using namespace vlx::platform;

// This and the next three functions see one unit, so half of a surrogate pair gives FALSE even
// when the whole pair encodes a letter.
BOOL IsCharAlphaW(WCHAR ch) { return (Type1(ch) & C1_ALPHA) != 0 ? TRUE : FALSE; }

BOOL IsCharAlphaNumericW(WCHAR ch) { return (Type1(ch) & (C1_ALPHA | C1_DIGIT)) != 0 ? TRUE : FALSE; }

BOOL IsCharUpperW(WCHAR ch) { return (Type1(ch) & C1_UPPER) != 0 ? TRUE : FALSE; }

BOOL IsCharLowerW(WCHAR ch) { return (Type1(ch) & C1_LOWER) != 0 ? TRUE : FALSE; }

BOOL GetStringTypeW(DWORD dwInfoType, LPCWSTR lpSrcStr, int cchSrc, WORD* lpCharType) {
    if (dwInfoType != CT_CTYPE1 && dwInfoType != CT_CTYPE2 && dwInfoType != CT_CTYPE3) {
        SetLastError(ERROR_INVALID_FLAGS);
        return FALSE;
    }
    std::u16string_view view;
    bool terminated = false;
    if (lpSrcStr == nullptr || lpCharType == nullptr || cchSrc == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!InputText(lpSrcStr, cchSrc, view, &terminated)) return FALSE;
    // Widens the view by the terminator, so "ab" with cchSrc -1 needs room for three words in
    // lpCharType.
    if (terminated) view = std::u16string_view(lpSrcStr, view.size() + 1);
    for (size_t i = 0; i < view.size();) {
        const size_t start = i;
        const char32_t c = NextCodePoint(view, i);
        WORD t = 0;
        if (dwInfoType == CT_CTYPE1) {
            // NextCodePoint joins proper pairs, so a surrogate value here is an unpaired one and
            // gets no class.
            t = c >= 0xD800 && c <= 0xDFFF ? 0 : Type1(UChar32(c));
        } else if (dwInfoType == CT_CTYPE2) {
            t = Type2(UChar32(c));
        } else {
            t = c >= 0xD800 && c <= 0xDFFF ? 0 : Type3(UChar32(c));
            if (IsHighSurrogate(view[start])) t |= C3_HIGHSURROGATE;
            if (IsLowSurrogate(view[start])) t |= C3_LOWSURROGATE;
        }
        lpCharType[start] = t;
        // Two units were consumed, so the second one gets the class as well. For CT_CTYPE3 the
        // surrogate bit is exchanged: U+20000 gives 0x8980 for its high unit and 0x9180 for its
        // low one.
        if (i - start == 2) {
            if (dwInfoType == CT_CTYPE3) t = WORD((t & ~C3_HIGHSURROGATE) | C3_LOWSURROGATE);
            lpCharType[start + 1] = t;
        }
    }
    return TRUE;
}

BOOL GetStringTypeExW(LCID locale, DWORD dwInfoType, LPCWSTR lpSrcStr, int cchSrc, WORD* lpCharType) {
    (void)locale;  // the classes do not depend on the language
    return GetStringTypeW(dwInfoType, lpSrcStr, cchSrc, lpCharType);
}
