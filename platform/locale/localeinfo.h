#pragma once
// Information about locales (names, number, currency, date and time
// conventions, code pages) from the CLDR data that ICU carries, and dates
// and times formatted with Windows pictures:
//   d dd ddd dddd   day, two-digit day, abbreviated and full day name
//   M MM MMM MMMM   month, two-digit month, abbreviated and full month name
//   y yy yyyy       year without century, two-digit year, full year
//   gg              era
//   h hh H HH       hour (12-hour, 24-hour), m mm minutes, s ss seconds
//   t tt            first letter of, or the whole, AM/PM designator
//   'text'          literal text ('' is an apostrophe)
// Month names take their genitive form when the picture also shows the day.

#include "platform/locale/languages.h"
#include "platform/types.h"

using LCTYPE = DWORD;

// Flags combined with an LCTYPE.
inline constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;         // accepted; there are no user overrides
inline constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;          // a DWORD instead of text (LOCALE_I* items)
inline constexpr LCTYPE LOCALE_RETURN_GENITIVE_NAMES = 0x10000000;  // month names in the genitive

// Identity and names.
inline constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;  // "0409"
inline constexpr LCTYPE LOCALE_SLANGUAGE = 0x0002;  // "English (United States)", in the UI language
inline constexpr LCTYPE LOCALE_SLOCALIZEDDISPLAYNAME = 0x0002;
inline constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;  // "English"
inline constexpr LCTYPE LOCALE_SENGLISHLANGUAGENAME = 0x1001;
inline constexpr LCTYPE LOCALE_SNATIVELANGNAME = 0x0004;  // "Deutsch"
inline constexpr LCTYPE LOCALE_SNATIVELANGUAGENAME = 0x0004;
inline constexpr LCTYPE LOCALE_SCOUNTRY = 0x0006;  // country name in the UI language
inline constexpr LCTYPE LOCALE_SLOCALIZEDCOUNTRYNAME = 0x0006;
inline constexpr LCTYPE LOCALE_SABBREVCTRYNAME = 0x0007;  // "USA"
inline constexpr LCTYPE LOCALE_SNATIVECTRYNAME = 0x0008;
inline constexpr LCTYPE LOCALE_SNATIVECOUNTRYNAME = 0x0008;
inline constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x1002;
inline constexpr LCTYPE LOCALE_SENGLISHCOUNTRYNAME = 0x1002;
inline constexpr LCTYPE LOCALE_IDEFAULTLANGUAGE = 0x0009;
inline constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x0059;    // "en"
inline constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x005A;   // "US"
inline constexpr LCTYPE LOCALE_SNAME = 0x005C;              // "en-US"
inline constexpr LCTYPE LOCALE_SISO639LANGNAME2 = 0x0067;   // "eng"
inline constexpr LCTYPE LOCALE_SISO3166CTRYNAME2 = 0x0068;  // "USA"
inline constexpr LCTYPE LOCALE_SPARENT = 0x006D;            // "en" for en-US
inline constexpr LCTYPE LOCALE_SLOCALIZEDLANGUAGENAME = 0x006F;
inline constexpr LCTYPE LOCALE_IREADINGLAYOUT = 0x0070;  // 0 left to right, 1 right to left
inline constexpr LCTYPE LOCALE_INEUTRAL = 0x0071;
inline constexpr LCTYPE LOCALE_SENGLISHDISPLAYNAME = 0x0072;
inline constexpr LCTYPE LOCALE_SNATIVEDISPLAYNAME = 0x0073;

// Code pages.
inline constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x000B;  // OEM
inline constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
inline constexpr LCTYPE LOCALE_IDEFAULTMACCODEPAGE = 0x1011;

// Numbers and measures.
inline constexpr LCTYPE LOCALE_SLIST = 0x000C;
inline constexpr LCTYPE LOCALE_IMEASURE = 0x000D;  // 0 metric, 1 U.S.
inline constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
inline constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
inline constexpr LCTYPE LOCALE_SGROUPING = 0x0010;  // "3;0"
inline constexpr LCTYPE LOCALE_IDIGITS = 0x0011;
inline constexpr LCTYPE LOCALE_ILZERO = 0x0012;
inline constexpr LCTYPE LOCALE_SNATIVEDIGITS = 0x0013;
inline constexpr LCTYPE LOCALE_INEGNUMBER = 0x1010;
inline constexpr LCTYPE LOCALE_SPOSITIVESIGN = 0x0050;
inline constexpr LCTYPE LOCALE_SNEGATIVESIGN = 0x0051;
inline constexpr LCTYPE LOCALE_SNAN = 0x0069;
inline constexpr LCTYPE LOCALE_SPOSINFINITY = 0x006A;
inline constexpr LCTYPE LOCALE_SNEGINFINITY = 0x006B;
inline constexpr LCTYPE LOCALE_INEGATIVEPERCENT = 0x0074;
inline constexpr LCTYPE LOCALE_IPOSITIVEPERCENT = 0x0075;
inline constexpr LCTYPE LOCALE_SPERCENT = 0x0076;
inline constexpr LCTYPE LOCALE_SPERMILLE = 0x0077;
inline constexpr LCTYPE LOCALE_IDIGITSUBSTITUTION = 0x1014;
inline constexpr LCTYPE LOCALE_IPAPERSIZE = 0x100A;  // 1 letter, 9 A4

// Currency.
inline constexpr LCTYPE LOCALE_SCURRENCY = 0x0014;
inline constexpr LCTYPE LOCALE_SINTLSYMBOL = 0x0015;
inline constexpr LCTYPE LOCALE_SMONDECIMALSEP = 0x0016;
inline constexpr LCTYPE LOCALE_SMONTHOUSANDSEP = 0x0017;
inline constexpr LCTYPE LOCALE_SMONGROUPING = 0x0018;
inline constexpr LCTYPE LOCALE_ICURRDIGITS = 0x0019;
inline constexpr LCTYPE LOCALE_IINTLCURRDIGITS = 0x001A;
inline constexpr LCTYPE LOCALE_ICURRENCY = 0x001B;  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
inline constexpr LCTYPE LOCALE_INEGCURR = 0x001C;
inline constexpr LCTYPE LOCALE_SENGCURRNAME = 0x1007;
inline constexpr LCTYPE LOCALE_SNATIVECURRNAME = 0x1008;

// Dates and times.
inline constexpr LCTYPE LOCALE_SDATE = 0x001D;
inline constexpr LCTYPE LOCALE_STIME = 0x001E;
inline constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
inline constexpr LCTYPE LOCALE_SLONGDATE = 0x0020;
inline constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
inline constexpr LCTYPE LOCALE_SSHORTTIME = 0x0079;
inline constexpr LCTYPE LOCALE_SYEARMONTH = 0x1006;
inline constexpr LCTYPE LOCALE_SMONTHDAY = 0x0078;
inline constexpr LCTYPE LOCALE_IDATE = 0x0021;  // 0 M-D-Y, 1 D-M-Y, 2 Y-M-D
inline constexpr LCTYPE LOCALE_ILDATE = 0x0022;
inline constexpr LCTYPE LOCALE_ITIME = 0x0023;  // 0 12-hour, 1 24-hour
inline constexpr LCTYPE LOCALE_ITIMEMARKPOSN = 0x1005;
inline constexpr LCTYPE LOCALE_ICENTURY = 0x0024;
inline constexpr LCTYPE LOCALE_ITLZERO = 0x0025;
inline constexpr LCTYPE LOCALE_IDAYLZERO = 0x0026;
inline constexpr LCTYPE LOCALE_IMONLZERO = 0x0027;
inline constexpr LCTYPE LOCALE_S1159 = 0x0028;
inline constexpr LCTYPE LOCALE_SAM = 0x0028;
inline constexpr LCTYPE LOCALE_S2359 = 0x0029;
inline constexpr LCTYPE LOCALE_SPM = 0x0029;
inline constexpr LCTYPE LOCALE_ICALENDARTYPE = 0x1009;
inline constexpr LCTYPE LOCALE_IOPTIONALCALENDAR = 0x100B;
inline constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x100C;  // 0 Monday .. 6 Sunday
inline constexpr LCTYPE LOCALE_IFIRSTWEEKOFYEAR = 0x100D;
// Day names: 1 is Monday, 7 Sunday.
inline constexpr LCTYPE LOCALE_SDAYNAME1 = 0x002A;
inline constexpr LCTYPE LOCALE_SDAYNAME2 = 0x002B;
inline constexpr LCTYPE LOCALE_SDAYNAME3 = 0x002C;
inline constexpr LCTYPE LOCALE_SDAYNAME4 = 0x002D;
inline constexpr LCTYPE LOCALE_SDAYNAME5 = 0x002E;
inline constexpr LCTYPE LOCALE_SDAYNAME6 = 0x002F;
inline constexpr LCTYPE LOCALE_SDAYNAME7 = 0x0030;
inline constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x0031;
inline constexpr LCTYPE LOCALE_SABBREVDAYNAME2 = 0x0032;
inline constexpr LCTYPE LOCALE_SABBREVDAYNAME3 = 0x0033;
inline constexpr LCTYPE LOCALE_SABBREVDAYNAME4 = 0x0034;
inline constexpr LCTYPE LOCALE_SABBREVDAYNAME5 = 0x0035;
inline constexpr LCTYPE LOCALE_SABBREVDAYNAME6 = 0x0036;
inline constexpr LCTYPE LOCALE_SABBREVDAYNAME7 = 0x0037;
inline constexpr LCTYPE LOCALE_SSHORTESTDAYNAME1 = 0x0060;
inline constexpr LCTYPE LOCALE_SSHORTESTDAYNAME2 = 0x0061;
inline constexpr LCTYPE LOCALE_SSHORTESTDAYNAME3 = 0x0062;
inline constexpr LCTYPE LOCALE_SSHORTESTDAYNAME4 = 0x0063;
inline constexpr LCTYPE LOCALE_SSHORTESTDAYNAME5 = 0x0064;
inline constexpr LCTYPE LOCALE_SSHORTESTDAYNAME6 = 0x0065;
inline constexpr LCTYPE LOCALE_SSHORTESTDAYNAME7 = 0x0066;
inline constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x0038;
inline constexpr LCTYPE LOCALE_SMONTHNAME2 = 0x0039;
inline constexpr LCTYPE LOCALE_SMONTHNAME3 = 0x003A;
inline constexpr LCTYPE LOCALE_SMONTHNAME4 = 0x003B;
inline constexpr LCTYPE LOCALE_SMONTHNAME5 = 0x003C;
inline constexpr LCTYPE LOCALE_SMONTHNAME6 = 0x003D;
inline constexpr LCTYPE LOCALE_SMONTHNAME7 = 0x003E;
inline constexpr LCTYPE LOCALE_SMONTHNAME8 = 0x003F;
inline constexpr LCTYPE LOCALE_SMONTHNAME9 = 0x0040;
inline constexpr LCTYPE LOCALE_SMONTHNAME10 = 0x0041;
inline constexpr LCTYPE LOCALE_SMONTHNAME11 = 0x0042;
inline constexpr LCTYPE LOCALE_SMONTHNAME12 = 0x0043;
inline constexpr LCTYPE LOCALE_SMONTHNAME13 = 0x100E;  // empty in the Gregorian calendar
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x0044;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME2 = 0x0045;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME3 = 0x0046;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME4 = 0x0047;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME5 = 0x0048;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME6 = 0x0049;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME7 = 0x004A;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME8 = 0x004B;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME9 = 0x004C;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME10 = 0x004D;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME11 = 0x004E;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME12 = 0x004F;
inline constexpr LCTYPE LOCALE_SABBREVMONTHNAME13 = 0x100F;

// Copies the item into lpLCData and returns its length with the terminator
// (cchData 0 asks for it). With LOCALE_RETURN_NUMBER a numeric item is
// stored as a DWORD and the result is 2. 0 on failure:
// ERROR_INVALID_PARAMETER (unknown locale), ERROR_INVALID_FLAGS (unknown
// item), ERROR_INSUFFICIENT_BUFFER.
int GetLocaleInfoW(LCID Locale, LCTYPE LCType, LPWSTR lpLCData, int cchData);
// The same in the locale's ANSI code page (the system's with
// LOCALE_USE_CP_ACP); cchData counts bytes, a number takes 4 of them.
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);

// Flags of GetDateFormatW.
inline constexpr DWORD DATE_SHORTDATE = 0x01;
inline constexpr DWORD DATE_LONGDATE = 0x02;
inline constexpr DWORD DATE_USE_ALT_CALENDAR = 0x04;
inline constexpr DWORD DATE_YEARMONTH = 0x08;
inline constexpr DWORD DATE_LTRREADING = 0x10;
inline constexpr DWORD DATE_RTLREADING = 0x20;
inline constexpr DWORD DATE_AUTOLAYOUT = 0x40;
inline constexpr DWORD DATE_MONTHDAY = 0x80;

// Flags of GetTimeFormatW.
inline constexpr DWORD TIME_NOMINUTESORSECONDS = 0x1;
inline constexpr DWORD TIME_NOSECONDS = 0x2;
inline constexpr DWORD TIME_NOTIMEMARKER = 0x4;
inline constexpr DWORD TIME_FORCE24HOURFORMAT = 0x8;

// Formats a date (lpDate null: today) with lpFormat, or with the locale's
// picture chosen by the DATE_* flag when lpFormat is null (short date when
// no flag). The day of the week is computed, not read. Returns the length
// with the terminator; 0 on failure (an invalid date gives
// ERROR_INVALID_PARAMETER).
int GetDateFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCWSTR lpFormat, LPWSTR lpDateStr,
                   int cchDate);
// Formats a time (lpTime null: now) with lpFormat or the locale's time
// picture.
int GetTimeFormatW(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCWSTR lpFormat, LPWSTR lpTimeStr,
                   int cchTime);
