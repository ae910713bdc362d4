#pragma once
// Mapping text: case (with the language's rules: Turkish and Azerbaijani
// dotted and dotless i), kana, byte order, and folding of digits,
// compatibility forms and composition.
//
// Case mapping maps each character to one character, so the text keeps its
// length (German sharp s stays as it is in upper case).

#include "platform/types.h"

inline constexpr DWORD LCMAP_LOWERCASE = 0x00000100;
inline constexpr DWORD LCMAP_UPPERCASE = 0x00000200;
inline constexpr DWORD LCMAP_SORTKEY = 0x00000400;
inline constexpr DWORD LCMAP_BYTEREV = 0x00000800;
inline constexpr DWORD LCMAP_HIRAGANA = 0x00100000;
inline constexpr DWORD LCMAP_KATAKANA = 0x00200000;
inline constexpr DWORD LCMAP_LINGUISTIC_CASING = 0x01000000;

// Maps lpSrcStr (cchSrc -1: up to and including its terminator) into
// lpDestStr, which may be the same buffer. Returns the units written (or
// needed when cchDest is 0); 0 on failure with ERROR_INVALID_PARAMETER,
// ERROR_INVALID_FLAGS or ERROR_INSUFFICIENT_BUFFER. Supported: the flags
// above (one case and one kana mapping at most).
//
// LCMAP_SORTKEY, alone or with the comparison flags of CompareStringW
// (collation.h), writes instead the bytes of the text's sort key, lpDestStr
// taken as a byte buffer of cchDest bytes, and returns the bytes written:
// two texts that CompareStringW finds equal under the same flags have the
// same key, and keys compared bytewise over their length order as the texts.
int LCMapStringW(LCID locale, DWORD dwMapFlags, LPCWSTR lpSrcStr, int cchSrc, LPWSTR lpDestStr, int cchDest);

// Case mapping in the user's locale, in place. Given a pointer whose upper
// bits are zero, CharUpperW/CharLowerW map the one character held in its
// low word and return it the same way.
LPWSTR CharUpperW(LPWSTR lpsz);
LPWSTR CharLowerW(LPWSTR lpsz);
DWORD CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);
DWORD CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);

inline constexpr DWORD MAP_FOLDCZONE = 0x0010;    // compatibility forms (U+F900..U+FFEF) to ordinary ones
inline constexpr DWORD MAP_PRECOMPOSED = 0x0020;  // canonical composition
inline constexpr DWORD MAP_COMPOSITE = 0x0040;    // canonical decomposition ("é" -> "e" + U+0301)
inline constexpr DWORD MAP_FOLDDIGITS = 0x0080;   // every decimal digit to '0'..'9'

// Folds lpSrcStr into lpDestStr (which must be another buffer) with the
// usual length conventions; 0 on failure.
int FoldStringW(DWORD dwMapFlags, LPCWSTR lpSrcStr, int cchSrc, LPWSTR lpDestStr, int cchDest);
