/*
 * Packs language and locale numbers from their parts, takes them apart again, and names the parts.
 * A caller joins a LANG_ and a SUBLANG_ value with MAKELANGID, adds a SORT_ value with MAKELCID,
 * and gets the parts back with the matching extractors. Sublanguage and sort numbers start again
 * for each primary language, so the same number recurs with different meanings and says nothing
 * without its language. The composing functions do not mask their arguments, so each part has to
 * fit its bit field. The functions declared at the end take or return the finished identifiers:
 * they convert names and read or set the defaults.
 */
#pragma once
// Language and locale identifiers: a LANGID holds a primary language in its
// low 10 bits and a sublanguage in the upper 6; an LCID adds a sort order in
// bits 16..19. Names convert to and from BCP-47 tags ("en-US", "sr-Latn-RS").
// The user's, system's and thread's default locales come from the
// environment (LC_ALL, LC_MESSAGES, LANG); without one they are 1033.

#include "platform/types.h"

// ---- Composing and splitting identifiers ----

constexpr LANGID MAKELANGID(WORD primary, WORD sub) { return LANGID((sub << 10) | primary); }
// The mask keeps the low ten bits, so 0x0409 and 0x0809 both give 9, LANG_ENGLISH.
constexpr WORD PRIMARYLANGID(LANGID lgid) { return WORD(lgid & 0x3FF); }
// The shift alone is enough, because a LANGID has nothing above its six sublanguage bits: 0x0809
// gives 2.
constexpr WORD SUBLANGID(LANGID lgid) { return WORD(lgid >> 10); }
// sortId has to stay within 0 to 15, since a larger value would run into the bits that
// MAKESORTLCID uses for the version. MAKELCID(0x0407, 1) gives 0x10407.
constexpr LCID MAKELCID(LANGID lgid, WORD sortId) { return (LCID(sortId) << 16) | LCID(lgid); }
// The version goes into bits 20 to 23, just above the sort order: language 0x0411 with order 1 and
// version 2 gives 0x210411.
constexpr LCID MAKESORTLCID(LANGID lgid, WORD sortId, WORD sortVersion) {
    return MAKELCID(lgid, sortId) | (LCID(sortVersion) << 20);
}
// Sort order and version are cut off, so 0x10407 and 0x0407 give the same LANGID. Compare
// languages through this, because two LCIDs of one language can differ in their sort bits.
constexpr LANGID LANGIDFROMLCID(LCID lcid) { return LANGID(lcid & 0xFFFF); }
// The mask keeps the sort version out of the result: 0x210411 gives 1.
constexpr WORD SORTIDFROMLCID(LCID lcid) { return WORD((lcid >> 16) & 0xF); }
// For 0x210411 this gives 2; bits above 23 are ignored.
constexpr WORD SORTVERSIONFROMLCID(LCID lcid) { return WORD((lcid >> 20) & 0xF); }

// ---- Sublanguages with a general meaning ----

inline constexpr WORD SUBLANG_NEUTRAL = 0x00;
// With LANG_NEUTRAL this makes LANG_USER_DEFAULT (0x0400). With a real language it selects the
// sublanguage numbered 1, so LANG_ENGLISH gives 0x0409, which is 1033 in decimal.
inline constexpr WORD SUBLANG_DEFAULT = 0x01;
// Means the system default when joined with LANG_NEUTRAL; joined with LANG_ENGLISH the same 2 is
// SUBLANG_ENGLISH_UK.
inline constexpr WORD SUBLANG_SYS_DEFAULT = 0x02;
// The values 3 to 5 have their custom meaning beside LANG_NEUTRAL, where they form the
// LOCALE_CUSTOM_ identifiers below. Beside a real language they are ordinary sublanguages, for
// example 3 in SUBLANG_ENGLISH_AUS.
inline constexpr WORD SUBLANG_CUSTOM_DEFAULT = 0x03;
inline constexpr WORD SUBLANG_CUSTOM_UNSPECIFIED = 0x04;
inline constexpr WORD SUBLANG_UI_CUSTOM_DEFAULT = 0x05;

// ---- Sort orders ----

inline constexpr WORD SORT_DEFAULT = 0x0;
// The number 1 is reused by several languages below, so a sort order can be interpreted only after
// the language in the low 16 bits is known.
inline constexpr WORD SORT_INVARIANT_MATH = 0x1;
// Equal to SORT_DEFAULT, so an LCID with this order is the same number as the plain language:
// 0x0411.
inline constexpr WORD SORT_JAPANESE_XJIS = 0x0;
inline constexpr WORD SORT_JAPANESE_UNICODE = 0x1;
inline constexpr WORD SORT_CHINESE_BIG5 = 0x0;
// Shares the value 0 with SORT_CHINESE_BIG5. The sublanguage tells the two apart: 0x0404 for
// traditional and 0x0804 for simplified Chinese.
inline constexpr WORD SORT_CHINESE_PRCP = 0x0;
inline constexpr WORD SORT_CHINESE_UNICODE = 0x1;
inline constexpr WORD SORT_CHINESE_PRC = 0x2;
// Joined with traditional Chinese (0x0404) this gives the LCID 0x30404.
inline constexpr WORD SORT_CHINESE_BOPOMOFO = 0x3;
inline constexpr WORD SORT_KOREAN_KSC = 0x0;
inline constexpr WORD SORT_KOREAN_UNICODE = 0x1;
// German keeps 0 for its default order, so phone book order is a separate LCID, 0x10407, with the
// same LANGID 0x0407.
inline constexpr WORD SORT_GERMAN_PHONE_BOOK = 0x1;
inline constexpr WORD SORT_HUNGARIAN_DEFAULT = 0x0;
inline constexpr WORD SORT_HUNGARIAN_TECHNICAL = 0x1;
inline constexpr WORD SORT_GEORGIAN_TRADITIONAL = 0x0;
// Joined with LANG_GEORGIAN and SUBLANG_DEFAULT (0x0437) this gives the LCID 0x10437.
inline constexpr WORD SORT_GEORGIAN_MODERN = 0x1;

// ---- Primary languages ----

inline constexpr WORD LANG_NEUTRAL = 0x00;
// A language number of its own rather than 0, so that LOCALE_INVARIANT (0x007F) stays distinct
// from LOCALE_NEUTRAL (0), which stands for a default.
inline constexpr WORD LANG_INVARIANT = 0x7F;
inline constexpr WORD LANG_AFRIKAANS = 0x36;
inline constexpr WORD LANG_ALBANIAN = 0x1C;
inline constexpr WORD LANG_ALSATIAN = 0x84;
inline constexpr WORD LANG_AMHARIC = 0x5E;
inline constexpr WORD LANG_ARABIC = 0x01;
inline constexpr WORD LANG_ARMENIAN = 0x2B;
inline constexpr WORD LANG_ASSAMESE = 0x4D;
inline constexpr WORD LANG_AZERI = 0x2C;
// A second name for the value of LANG_AZERI. Names with equal values cannot both be case labels in
// one switch.
inline constexpr WORD LANG_AZERBAIJANI = 0x2C;
inline constexpr WORD LANG_BANGLA = 0x45;
inline constexpr WORD LANG_BASHKIR = 0x6D;
inline constexpr WORD LANG_BASQUE = 0x2D;
inline constexpr WORD LANG_BELARUSIAN = 0x23;
// The same value as LANG_BANGLA.
inline constexpr WORD LANG_BENGALI = 0x45;
// Bosnian, Croatian and Serbian share 0x1A, so PRIMARYLANGID cannot tell them apart; code that
// needs the difference has to look at the sublanguage as well. 0x041A is Croatian, 0x141A Bosnian
// in Latin script and 0x181A Serbian in Latin script.
inline constexpr WORD LANG_BOSNIAN = 0x1A;
inline constexpr WORD LANG_BRETON = 0x7E;
inline constexpr WORD LANG_BULGARIAN = 0x02;
inline constexpr WORD LANG_CATALAN = 0x03;
// The highest primary language number here. It needs eight of the ten bits, so these languages fit
// the mask in PRIMARYLANGID with room to spare.
inline constexpr WORD LANG_CENTRAL_KURDISH = 0x92;
inline constexpr WORD LANG_CHEROKEE = 0x5C;
inline constexpr WORD LANG_CHINESE = 0x04;
inline constexpr WORD LANG_CORSICAN = 0x83;
inline constexpr WORD LANG_CROATIAN = 0x1A;
inline constexpr WORD LANG_CZECH = 0x05;
inline constexpr WORD LANG_DANISH = 0x06;
inline constexpr WORD LANG_DARI = 0x8C;
inline constexpr WORD LANG_DIVEHI = 0x65;
inline constexpr WORD LANG_DUTCH = 0x13;
inline constexpr WORD LANG_ENGLISH = 0x09;
inline constexpr WORD LANG_ESTONIAN = 0x25;
inline constexpr WORD LANG_FAEROESE = 0x38;
inline constexpr WORD LANG_FARSI = 0x29;
inline constexpr WORD LANG_FILIPINO = 0x64;
inline constexpr WORD LANG_FINNISH = 0x0B;
inline constexpr WORD LANG_FRENCH = 0x0C;
inline constexpr WORD LANG_FRISIAN = 0x62;
inline constexpr WORD LANG_FULAH = 0x67;
inline constexpr WORD LANG_GALICIAN = 0x56;
inline constexpr WORD LANG_GEORGIAN = 0x37;
inline constexpr WORD LANG_GERMAN = 0x07;
inline constexpr WORD LANG_GREEK = 0x08;
inline constexpr WORD LANG_GREENLANDIC = 0x6F;
inline constexpr WORD LANG_GUJARATI = 0x47;
inline constexpr WORD LANG_HAUSA = 0x68;
inline constexpr WORD LANG_HAWAIIAN = 0x75;
inline constexpr WORD LANG_HEBREW = 0x0D;
inline constexpr WORD LANG_HINDI = 0x39;
inline constexpr WORD LANG_HUNGARIAN = 0x0E;
inline constexpr WORD LANG_ICELANDIC = 0x0F;
inline constexpr WORD LANG_IGBO = 0x70;
inline constexpr WORD LANG_INDONESIAN = 0x21;
inline constexpr WORD LANG_INUKTITUT = 0x5D;
inline constexpr WORD LANG_IRISH = 0x3C;
inline constexpr WORD LANG_ITALIAN = 0x10;
inline constexpr WORD LANG_JAPANESE = 0x11;
inline constexpr WORD LANG_KANNADA = 0x4B;
inline constexpr WORD LANG_KASHMIRI = 0x60;
inline constexpr WORD LANG_KAZAK = 0x3F;
inline constexpr WORD LANG_KHMER = 0x53;
inline constexpr WORD LANG_KICHE = 0x86;
inline constexpr WORD LANG_KINYARWANDA = 0x87;
inline constexpr WORD LANG_KONKANI = 0x57;
inline constexpr WORD LANG_KOREAN = 0x12;
inline constexpr WORD LANG_KYRGYZ = 0x40;
inline constexpr WORD LANG_LAO = 0x54;
inline constexpr WORD LANG_LATVIAN = 0x26;
inline constexpr WORD LANG_LITHUANIAN = 0x27;
// Shares 0x2E with LANG_UPPER_SORBIAN, so the primary number alone does not say which Sorbian is
// meant.
inline constexpr WORD LANG_LOWER_SORBIAN = 0x2E;
inline constexpr WORD LANG_LUXEMBOURGISH = 0x6E;
inline constexpr WORD LANG_MACEDONIAN = 0x2F;
inline constexpr WORD LANG_MALAY = 0x3E;
inline constexpr WORD LANG_MALAYALAM = 0x4C;
inline constexpr WORD LANG_MALTESE = 0x3A;
inline constexpr WORD LANG_MANIPURI = 0x58;
inline constexpr WORD LANG_MAORI = 0x81;
inline constexpr WORD LANG_MAPUDUNGUN = 0x7A;
inline constexpr WORD LANG_MARATHI = 0x4E;
inline constexpr WORD LANG_MOHAWK = 0x7C;
inline constexpr WORD LANG_MONGOLIAN = 0x50;
inline constexpr WORD LANG_NEPALI = 0x61;
inline constexpr WORD LANG_NORWEGIAN = 0x14;
inline constexpr WORD LANG_OCCITAN = 0x82;
inline constexpr WORD LANG_ODIA = 0x48;
// The same value as LANG_ODIA.
inline constexpr WORD LANG_ORIYA = 0x48;
inline constexpr WORD LANG_PASHTO = 0x63;
// The same value as LANG_FARSI.
inline constexpr WORD LANG_PERSIAN = 0x29;
inline constexpr WORD LANG_POLISH = 0x15;
inline constexpr WORD LANG_PORTUGUESE = 0x16;
inline constexpr WORD LANG_PUNJABI = 0x46;
inline constexpr WORD LANG_QUECHUA = 0x6B;
inline constexpr WORD LANG_ROMANIAN = 0x18;
inline constexpr WORD LANG_ROMANSH = 0x17;
inline constexpr WORD LANG_RUSSIAN = 0x19;
inline constexpr WORD LANG_SAKHA = 0x85;
inline constexpr WORD LANG_SAMI = 0x3B;
inline constexpr WORD LANG_SANSKRIT = 0x4F;
inline constexpr WORD LANG_SCOTTISH_GAELIC = 0x91;
inline constexpr WORD LANG_SERBIAN = 0x1A;
inline constexpr WORD LANG_SINDHI = 0x59;
inline constexpr WORD LANG_SINHALESE = 0x5B;
inline constexpr WORD LANG_SLOVAK = 0x1B;
inline constexpr WORD LANG_SLOVENIAN = 0x24;
inline constexpr WORD LANG_SOTHO = 0x6C;
inline constexpr WORD LANG_SPANISH = 0x0A;
inline constexpr WORD LANG_SWAHILI = 0x41;
inline constexpr WORD LANG_SWEDISH = 0x1D;
inline constexpr WORD LANG_SYRIAC = 0x5A;
inline constexpr WORD LANG_TAJIK = 0x28;
inline constexpr WORD LANG_TAMAZIGHT = 0x5F;
inline constexpr WORD LANG_TAMIL = 0x49;
inline constexpr WORD LANG_TATAR = 0x44;
inline constexpr WORD LANG_TELUGU = 0x4A;
inline constexpr WORD LANG_THAI = 0x1E;
inline constexpr WORD LANG_TIBETAN = 0x51;
inline constexpr WORD LANG_TIGRINYA = 0x73;
inline constexpr WORD LANG_TSWANA = 0x32;
inline constexpr WORD LANG_TURKISH = 0x1F;
inline constexpr WORD LANG_TURKMEN = 0x42;
inline constexpr WORD LANG_UIGHUR = 0x80;
inline constexpr WORD LANG_UKRAINIAN = 0x22;
inline constexpr WORD LANG_UPPER_SORBIAN = 0x2E;
inline constexpr WORD LANG_URDU = 0x20;
inline constexpr WORD LANG_UZBEK = 0x43;
inline constexpr WORD LANG_VIETNAMESE = 0x2A;
inline constexpr WORD LANG_WELSH = 0x52;
inline constexpr WORD LANG_WOLOF = 0x88;
inline constexpr WORD LANG_XHOSA = 0x34;
// The same value as LANG_SAKHA.
inline constexpr WORD LANG_YAKUT = 0x85;
inline constexpr WORD LANG_YI = 0x78;
inline constexpr WORD LANG_YORUBA = 0x6A;
inline constexpr WORD LANG_ZULU = 0x35;

// ---- Common sublanguages ----

inline constexpr WORD SUBLANG_ARABIC_SAUDI_ARABIA = 0x01;
// For Chinese the sublanguage also implies the script: 1 gives 0x0404 and 2 gives 0x0804.
inline constexpr WORD SUBLANG_CHINESE_TRADITIONAL = 0x01;
inline constexpr WORD SUBLANG_CHINESE_SIMPLIFIED = 0x02;
inline constexpr WORD SUBLANG_CHINESE_HONGKONG = 0x03;
inline constexpr WORD SUBLANG_CHINESE_SINGAPORE = 0x04;
inline constexpr WORD SUBLANG_CHINESE_MACAU = 0x05;
inline constexpr WORD SUBLANG_DUTCH = 0x01;
inline constexpr WORD SUBLANG_DUTCH_BELGIAN = 0x02;
inline constexpr WORD SUBLANG_ENGLISH_US = 0x01;
inline constexpr WORD SUBLANG_ENGLISH_UK = 0x02;
inline constexpr WORD SUBLANG_ENGLISH_AUS = 0x03;
inline constexpr WORD SUBLANG_ENGLISH_CAN = 0x04;
inline constexpr WORD SUBLANG_ENGLISH_NZ = 0x05;
inline constexpr WORD SUBLANG_ENGLISH_EIRE = 0x06;
inline constexpr WORD SUBLANG_ENGLISH_SOUTH_AFRICA = 0x07;
inline constexpr WORD SUBLANG_ENGLISH_JAMAICA = 0x08;
inline constexpr WORD SUBLANG_ENGLISH_CARIBBEAN = 0x09;
inline constexpr WORD SUBLANG_ENGLISH_BELIZE = 0x0A;
inline constexpr WORD SUBLANG_ENGLISH_TRINIDAD = 0x0B;
inline constexpr WORD SUBLANG_ENGLISH_ZIMBABWE = 0x0C;
inline constexpr WORD SUBLANG_ENGLISH_PHILIPPINES = 0x0D;
// The numbers jump from 0x0D to 0x10, so the English sublanguages cannot be walked as one unbroken
// range. India becomes 0x4009.
inline constexpr WORD SUBLANG_ENGLISH_INDIA = 0x10;
inline constexpr WORD SUBLANG_ENGLISH_MALAYSIA = 0x11;
inline constexpr WORD SUBLANG_ENGLISH_SINGAPORE = 0x12;
inline constexpr WORD SUBLANG_FRENCH = 0x01;
inline constexpr WORD SUBLANG_FRENCH_BELGIAN = 0x02;
inline constexpr WORD SUBLANG_FRENCH_CANADIAN = 0x03;
inline constexpr WORD SUBLANG_FRENCH_SWISS = 0x04;
inline constexpr WORD SUBLANG_FRENCH_LUXEMBOURG = 0x05;
inline constexpr WORD SUBLANG_FRENCH_MONACO = 0x06;
inline constexpr WORD SUBLANG_GERMAN = 0x01;
inline constexpr WORD SUBLANG_GERMAN_SWISS = 0x02;
inline constexpr WORD SUBLANG_GERMAN_AUSTRIAN = 0x03;
inline constexpr WORD SUBLANG_GERMAN_LUXEMBOURG = 0x04;
inline constexpr WORD SUBLANG_GERMAN_LIECHTENSTEIN = 0x05;
inline constexpr WORD SUBLANG_ITALIAN = 0x01;
inline constexpr WORD SUBLANG_ITALIAN_SWISS = 0x02;
inline constexpr WORD SUBLANG_KOREAN = 0x01;
inline constexpr WORD SUBLANG_NORWEGIAN_BOKMAL = 0x01;
inline constexpr WORD SUBLANG_NORWEGIAN_NYNORSK = 0x02;
// Brazil holds number 1, so LANG_PORTUGUESE with SUBLANG_DEFAULT means Brazilian (0x0416);
// Portugal has to be asked for with 2 (0x0816).
inline constexpr WORD SUBLANG_PORTUGUESE_BRAZILIAN = 0x01;
inline constexpr WORD SUBLANG_PORTUGUESE = 0x02;
// The Serbian, Croatian and Bosnian values share one number space because their primary language
// is the same. A new one must not repeat a number from any of the three groups.
inline constexpr WORD SUBLANG_SERBIAN_LATIN = 0x02;
inline constexpr WORD SUBLANG_SERBIAN_CYRILLIC = 0x03;
inline constexpr WORD SUBLANG_SERBIAN_SERBIA_LATIN = 0x06;
inline constexpr WORD SUBLANG_SERBIAN_SERBIA_CYRILLIC = 0x07;
inline constexpr WORD SUBLANG_SERBIAN_MONTENEGRO_LATIN = 0x0B;
inline constexpr WORD SUBLANG_SERBIAN_MONTENEGRO_CYRILLIC = 0x0C;
// As number 1 of the shared language 0x1A this is also what LANG_SERBIAN with SUBLANG_DEFAULT
// yields: 0x041A, a Croatian identifier.
inline constexpr WORD SUBLANG_CROATIAN_CROATIA = 0x01;
inline constexpr WORD SUBLANG_BOSNIAN_BOSNIA_HERZEGOVINA_LATIN = 0x05;
inline constexpr WORD SUBLANG_BOSNIAN_BOSNIA_HERZEGOVINA_CYRILLIC = 0x08;
inline constexpr WORD SUBLANG_SPANISH = 0x01;
inline constexpr WORD SUBLANG_SPANISH_MEXICAN = 0x02;
// Modern and traditional Spanish for Spain differ in the sublanguage, not in the sort bits: 0x0C0A
// against 0x040A.
inline constexpr WORD SUBLANG_SPANISH_MODERN = 0x03;
inline constexpr WORD SUBLANG_SWEDISH = 0x01;
inline constexpr WORD SUBLANG_SWEDISH_FINLAND = 0x02;
// Here the sublanguage selects the script: 0x0443 is Uzbek in Latin and 0x0843 in Cyrillic
// letters. Azeri below follows the same numbering.
inline constexpr WORD SUBLANG_UZBEK_LATIN = 0x01;
inline constexpr WORD SUBLANG_UZBEK_CYRILLIC = 0x02;
inline constexpr WORD SUBLANG_AZERI_LATIN = 0x01;
inline constexpr WORD SUBLANG_AZERI_CYRILLIC = 0x02;

// ---- Special identifiers ----

inline constexpr LANGID LANG_SYSTEM_DEFAULT = MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT);
// Works out to 0x0400, a marker to be resolved and not a language; its primary part is 0.
inline constexpr LANGID LANG_USER_DEFAULT = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT);
// The value is 0, which LocaleNameToLCID also returns on failure, so a result of 0 from there must
// not be passed on as a locale.
inline constexpr LCID LOCALE_NEUTRAL = MAKELCID(MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), SORT_DEFAULT);
inline constexpr LCID LOCALE_USER_DEFAULT = MAKELCID(LANG_USER_DEFAULT, SORT_DEFAULT);
// Works out to 0x0800, against 0x0400 for the user's default.
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = MAKELCID(LANG_SYSTEM_DEFAULT, SORT_DEFAULT);
inline constexpr LCID LOCALE_CUSTOM_DEFAULT = MAKELCID(MAKELANGID(LANG_NEUTRAL, SUBLANG_CUSTOM_DEFAULT), SORT_DEFAULT);
inline constexpr LCID LOCALE_CUSTOM_UNSPECIFIED =
        MAKELCID(MAKELANGID(LANG_NEUTRAL, SUBLANG_CUSTOM_UNSPECIFIED), SORT_DEFAULT);
inline constexpr LCID LOCALE_CUSTOM_UI_DEFAULT =
        MAKELCID(MAKELANGID(LANG_NEUTRAL, SUBLANG_UI_CUSTOM_DEFAULT), SORT_DEFAULT);
// Works out to 0x007F, with sublanguage and sort order both 0.
inline constexpr LCID LOCALE_INVARIANT = MAKELCID(MAKELANGID(LANG_INVARIANT, SUBLANG_NEUTRAL), SORT_DEFAULT);

// Counted with the terminator, so a buffer of this many units holds names of up to 84.
inline constexpr int LOCALE_NAME_MAX_LENGTH = 85;
// Locale names with a special meaning: nullptr names the user's default.
inline constexpr LPCWSTR LOCALE_NAME_USER_DEFAULT = nullptr;
inline constexpr LPCWSTR LOCALE_NAME_INVARIANT = u"";
// The exclamation mark cannot occur in a BCP-47 tag, so this marker cannot clash with a real
// locale name.
inline constexpr LPCWSTR LOCALE_NAME_SYSTEM_DEFAULT = u"!x-sys-default-locale";

// Flag of LCIDToLocaleName and GetLocaleInfoW: neutral locales ("en") may be
// named or returned as they are instead of as their default specific locale.
inline constexpr DWORD LOCALE_ALLOW_NEUTRAL_NAMES = 0x08000000;

// Flag of the 8-bit functions: their text is in the system's ANSI code page
// rather than the locale's.
inline constexpr DWORD LOCALE_USE_CP_ACP = 0x40000000;

// Flags of IsValidLocale.
inline constexpr DWORD LCID_INSTALLED = 0x1;
// A separate bit from LCID_INSTALLED, so the two can be combined with a bitwise or.
inline constexpr DWORD LCID_SUPPORTED = 0x2;

// ---- Names ----

// The locale's name ("de-DE") into name; returns its length with the
// terminator, or 0 with ERROR_INVALID_PARAMETER for an unknown locale and
// ERROR_INSUFFICIENT_BUFFER when nameLength is too small (0 asks the size).
int LCIDToLocaleName(LCID locale, LPWSTR name, int nameLength, DWORD flags);
// The identifier of a locale name ("en-US", "zh-TW", "es-ES_tradnl"), or 0
// with ERROR_INVALID_PARAMETER.
LCID LocaleNameToLCID(LPCWSTR name, DWORD flags);

// TRUE when the locale is one that the locale services know.
BOOL IsValidLocale(LCID locale, DWORD flags);

// ---- Defaults ----

LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultUILanguage();
LANGID GetSystemDefaultUILanguage();
int GetUserDefaultLocaleName(LPWSTR name, int nameLength);
// The calling thread's locale: the user's default until SetThreadLocale.
LCID GetThreadLocale();
BOOL SetThreadLocale(LCID locale);

namespace vlx::platform {

// Replaces the defaults taken from the environment (0 keeps a value as it
// is); tests use it to run under a known locale. Affects every thread whose
// locale was not set with SetThreadLocale.
void SetDefaultLocales(LCID userLocale, LCID systemLocale, LANGID uiLanguage);

}  // namespace vlx::platform
