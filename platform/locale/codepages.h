#pragma once
// Code pages and conversion between them and UTF-16.
//
// Supported: the ANSI pages 1250-1258 and 874, the double-byte pages 932,
// 936, 949 and 950, the OEM pages 437, 720, 737, 775, 850, 852, 855, 857,
// 858, 860-866 and 869, the Macintosh pages 10000, 10006, 10007, 10010,
// 10017, 10029, 10079 and 10081, ISO 8859 (28591-28599, 28603, 28605),
// KOI8 (20866, 21866), US-ASCII (20127), the symbol page (42), UTF-7
// (65000), UTF-8 (65001) and, for byte streams, UTF-16 (1200 little-endian,
// 1201 big-endian). CP_ACP, CP_OEMCP and CP_MACCP are the pages of the
// system locale (1252, 437 and 10000 for English), CP_THREAD_ACP the ANSI
// page of the thread's locale.
//
// Bytes that a page does not define decode to U+FFFD; so does each maximal
// invalid part of UTF-8. Every function may be called from any thread.

#include "platform/types.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_MACCP = 2;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_SYMBOL = 42;
inline constexpr UINT CP_UTF7 = 65000;
inline constexpr UINT CP_UTF8 = 65001;

// Flags of MultiByteToWideChar.
inline constexpr DWORD MB_PRECOMPOSED = 0x01;
inline constexpr DWORD MB_COMPOSITE = 0x02;
inline constexpr DWORD MB_USEGLYPHCHARS = 0x04;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;

// Flags of WideCharToMultiByte.
inline constexpr DWORD WC_DISCARDNS = 0x010;
inline constexpr DWORD WC_SEPCHARS = 0x020;
inline constexpr DWORD WC_DEFAULTCHAR = 0x040;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x080;
inline constexpr DWORD WC_COMPOSITECHECK = 0x200;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

// Converts bytes in a code page to UTF-16. cbMultiByte -1 converts up to and
// including the terminating zero. cchWideChar 0 returns the units needed.
// Returns the units written; 0 on failure with GetLastError:
// ERROR_INSUFFICIENT_BUFFER (output too small), ERROR_NO_UNICODE_TRANSLATION
// (invalid input under MB_ERR_INVALID_CHARS), ERROR_INVALID_PARAMETER (no
// such page, empty or null input), ERROR_INVALID_FLAGS.
int MultiByteToWideChar(UINT codePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar);

// Converts UTF-16 to a code page. Characters the page lacks become their
// best fit ('A' for U+0100) unless WC_NO_BEST_FIT_CHARS, else the default
// character (lpDefaultChar, or the page's '?'); *lpUsedDefaultChar tells
// whether that happened. For UTF-7 and UTF-8 both must be null. Lone
// surrogates become U+FFFD in UTF-8 (an error under WC_ERR_INVALID_CHARS).
int WideCharToMultiByte(UINT codePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar);

inline constexpr int MAX_DEFAULTCHAR = 2;
inline constexpr int MAX_LEADBYTES = 12;

struct CPINFO {
    UINT MaxCharSize;
    BYTE DefaultChar[MAX_DEFAULTCHAR];
    BYTE LeadByte[MAX_LEADBYTES];  // ranges as pairs of first and last byte, ended by two zeros
};

struct CPINFOEXW {
    UINT MaxCharSize;
    BYTE DefaultChar[MAX_DEFAULTCHAR];
    BYTE LeadByte[MAX_LEADBYTES];
    WCHAR UnicodeDefaultChar;
    UINT CodePage;
    WCHAR CodePageName[260];
};

BOOL IsValidCodePage(UINT codePage);
UINT GetACP();
UINT GetOEMCP();
BOOL GetCPInfo(UINT codePage, CPINFO* lpCPInfo);
BOOL GetCPInfoExW(UINT codePage, DWORD dwFlags, CPINFOEXW* lpCPInfoEx);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE testChar);
BOOL IsDBCSLeadByte(BYTE testChar);

// ---- Character sets of fonts and their code pages ----

struct FONTSIGNATURE {
    DWORD fsUsb[4];
    DWORD fsCsb[2];
};

struct CHARSETINFO {
    UINT ciCharset;
    UINT ciACP;
    FONTSIGNATURE fs;
};

inline constexpr DWORD TCI_SRCCHARSET = 1;
inline constexpr DWORD TCI_SRCCODEPAGE = 2;
inline constexpr DWORD TCI_SRCFONTSIG = 3;
inline constexpr DWORD TCI_SRCLOCALE = 0x1000;

// Finds the character set, code page and font-signature bit that belong
// together. With TCI_SRCCHARSET, TCI_SRCCODEPAGE and TCI_SRCLOCALE, lpSrc is
// the value itself cast to a pointer; with TCI_SRCFONTSIG it points at the
// two code-page bit words. FALSE for a set it does not know (the OEM, Mac and
// default sets among them).
BOOL TranslateCharsetInfo(DWORD* lpSrc, CHARSETINFO* lpCs, DWORD dwFlags);
