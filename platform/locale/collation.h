#pragma once
// Comparing strings the way a language sorts them (ICU collation).
//
// Without SORT_STRINGSORT the comparison is a "word sort": hyphens and
// apostrophes are ignored unless the strings differ in nothing else, so that
// "co-op" sorts beside "coop". With it every character counts, punctuation
// before letters. Lengths of -1 mean "up to the terminator".

#include "platform/locale/languages.h"
#include "platform/types.h"

inline constexpr DWORD NORM_IGNORECASE = 0x00000001;
inline constexpr DWORD NORM_IGNORENONSPACE = 0x00000002;
inline constexpr DWORD NORM_IGNORESYMBOLS = 0x00000004;
inline constexpr DWORD SORT_DIGITSASNUMBERS = 0x00000008;
inline constexpr DWORD LINGUISTIC_IGNORECASE = 0x00000010;
inline constexpr DWORD LINGUISTIC_IGNOREDIACRITIC = 0x00000020;
inline constexpr DWORD SORT_STRINGSORT = 0x00001000;
inline constexpr DWORD NORM_IGNOREKANATYPE = 0x00010000;
inline constexpr DWORD NORM_IGNOREWIDTH = 0x00020000;
inline constexpr DWORD NORM_LINGUISTIC_CASING = 0x08000000;

inline constexpr int CSTR_LESS_THAN = 1;
inline constexpr int CSTR_EQUAL = 2;
inline constexpr int CSTR_GREATER_THAN = 3;

// Returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN; 0 on failure with
// ERROR_INVALID_PARAMETER (unknown locale, bad string) or ERROR_INVALID_FLAGS.
int CompareStringW(LCID locale, DWORD dwCmpFlags, LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2);
// The same for text in the locale's ANSI code page.
int CompareStringA(LCID locale, DWORD dwCmpFlags, LPCSTR lpString1, int cchCount1, LPCSTR lpString2, int cchCount2);
// Compares UTF-16 code units; with bIgnoreCase both sides are upper-cased
// unit by unit first (no locale rules).
int CompareStringOrdinal(LPCWSTR lpString1, int cchCount1, LPCWSTR lpString2, int cchCount2, BOOL bIgnoreCase);
