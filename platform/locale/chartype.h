#pragma once
// Classes of characters from the Unicode character database. A letter is
// any alphabetic character or combining mark (so that "é" written as "e" and
// U+0301 stays one word); a digit is a decimal digit of any script.
// GetStringTypeW classifies a surrogate pair as the character it encodes
// (both units get its class).

#include "platform/types.h"

BOOL IsCharAlphaW(WCHAR ch);
BOOL IsCharAlphaNumericW(WCHAR ch);
BOOL IsCharUpperW(WCHAR ch);
BOOL IsCharLowerW(WCHAR ch);

inline constexpr DWORD CT_CTYPE1 = 0x1;
inline constexpr DWORD CT_CTYPE2 = 0x2;
inline constexpr DWORD CT_CTYPE3 = 0x4;

inline constexpr WORD C1_UPPER = 0x0001;
inline constexpr WORD C1_LOWER = 0x0002;
inline constexpr WORD C1_DIGIT = 0x0004;
inline constexpr WORD C1_SPACE = 0x0008;
inline constexpr WORD C1_PUNCT = 0x0010;
inline constexpr WORD C1_CNTRL = 0x0020;
inline constexpr WORD C1_BLANK = 0x0040;
inline constexpr WORD C1_XDIGIT = 0x0080;
inline constexpr WORD C1_ALPHA = 0x0100;
inline constexpr WORD C1_DEFINED = 0x0200;

// Bidirectional classes (CT_CTYPE2).
inline constexpr WORD C2_NOTAPPLICABLE = 0x0000;
inline constexpr WORD C2_LEFTTORIGHT = 0x0001;
inline constexpr WORD C2_RIGHTTOLEFT = 0x0002;
inline constexpr WORD C2_EUROPENUMBER = 0x0003;
inline constexpr WORD C2_EUROPESEPARATOR = 0x0004;
inline constexpr WORD C2_EUROPETERMINATOR = 0x0005;
inline constexpr WORD C2_ARABICNUMBER = 0x0006;
inline constexpr WORD C2_COMMONSEPARATOR = 0x0007;
inline constexpr WORD C2_BLOCKSEPARATOR = 0x0008;
inline constexpr WORD C2_SEGMENTSEPARATOR = 0x0009;
inline constexpr WORD C2_WHITESPACE = 0x000A;
inline constexpr WORD C2_OTHERNEUTRAL = 0x000B;

inline constexpr WORD C3_NOTAPPLICABLE = 0x0000;
inline constexpr WORD C3_NONSPACING = 0x0001;
inline constexpr WORD C3_DIACRITIC = 0x0002;
inline constexpr WORD C3_VOWELMARK = 0x0004;
inline constexpr WORD C3_SYMBOL = 0x0008;
inline constexpr WORD C3_KATAKANA = 0x0010;
inline constexpr WORD C3_HIRAGANA = 0x0020;
inline constexpr WORD C3_HALFWIDTH = 0x0040;
inline constexpr WORD C3_FULLWIDTH = 0x0080;
inline constexpr WORD C3_IDEOGRAPH = 0x0100;
inline constexpr WORD C3_KASHIDA = 0x0200;
inline constexpr WORD C3_LEXICAL = 0x0400;
inline constexpr WORD C3_HIGHSURROGATE = 0x0800;
inline constexpr WORD C3_LOWSURROGATE = 0x1000;
inline constexpr WORD C3_ALPHA = 0x8000;

// One class word per unit of lpSrcStr into lpCharType (cchSrc -1: the
// terminator gets one too). FALSE with ERROR_INVALID_PARAMETER or
// ERROR_INVALID_FLAGS.
BOOL GetStringTypeW(DWORD dwInfoType, LPCWSTR lpSrcStr, int cchSrc, WORD* lpCharType);
BOOL GetStringTypeExW(LCID locale, DWORD dwInfoType, LPCWSTR lpSrcStr, int cchSrc, WORD* lpCharType);
