/*
 * Translates between Windows locale identifiers, locale names and ICU locales, keeps the default
 * locales of the process and of each thread, and gives the 8-bit code pages of a language.
 * Identifiers are checked against ICU by mapping them to a locale and back, and searches by name
 * or by ICU locale try several spellings until one passes that check. The defaults come from
 * environment variables on first use, and SetDefaultLocales can replace them afterwards.
 * ResolveLocale is the usual entry for an identifier from a caller: it turns the placeholders for
 * defaults into stored values and unknown identifiers into 0. Code pages do not come from ICU but
 * from tables here, chosen by script group.
 */
#include "platform/locale/languages.h"

#include <unicode/uloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/errors.h"
#include "platform/locale/locale_internal.h"

namespace vlx::platform {

namespace {

constexpr LCID kEnglishUs = 0x0409;

// ---- ICU's view of identifiers ----

std::string LocaleForLcid(LCID id) {
    char buf[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = uloc_getLocaleForLCID(id, buf, sizeof buf, &status);
    // A name that fills the buffer exactly has no room for its terminator, which ICU reports as a
    // warning and not a failure; the length test rejects it.
    if (U_FAILURE(status) || n <= 0 || n >= int32_t(sizeof buf)) return {};
    return std::string(buf, size_t(n));
}

// True when ICU maps the identifier to a locale that maps back to the same
// identifier; an unknown sublanguage or sort order falls back to another
// locale in ICU and is rejected here.
bool IsKnownLcid(LCID id) {
    if (id == LOCALE_INVARIANT) return true;
    // An identifier has 16 bits of language and 4 bits of sort order above them, so nothing beyond
    // 0xFFFFF can be valid.
    if (id > 0xFFFFF || PRIMARYLANGID(LANGIDFROMLCID(id)) == LANG_NEUTRAL) return false;
    // Most calls ask about the same locale as the one before.
    thread_local LCID lastId = 0;
    // The starting lastId of 0 cannot give a false answer: identifier 0 has a neutral primary
    // language and was turned away above.
    thread_local bool lastKnown = false;
    if (id == lastId) return lastKnown;
    const std::string name = LocaleForLcid(id);
    lastKnown = !name.empty() && name != "root" && uloc_getLCID(name.c_str()) == id;
    lastId = id;
    return lastKnown;
}

// Adds the likely script and region, "en" to "en_Latn_US" and "zh_TW" to "zh_Hant_TW", so that
// different spellings of one locale compare equal. If ICU fails, the input comes back unchanged.
std::string Maximized(const std::string& locale) {
    char buf[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = uloc_addLikelySubtags(locale.c_str(), buf, sizeof buf, &status);
    if (U_FAILURE(status) || n <= 0 || n >= int32_t(sizeof buf)) return locale;
    return std::string(buf, size_t(n));
}

// The ICU getters for language, script, region and base name share one signature, so one wrapper
// serves them. An empty result means either that the locale lacks the part or that the call
// failed.
std::string Part(const std::string& locale, int32_t (*get)(const char*, char*, int32_t, UErrorCode*)) {
    char buf[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = get(locale.c_str(), buf, sizeof buf, &status);
    if (U_FAILURE(status) || n <= 0 || n >= int32_t(sizeof buf)) return {};
    return std::string(buf, size_t(n));
}

std::string BaseName(const std::string& locale) { return Part(locale, uloc_getBaseName); }

// Neutral means that the locale names no region. The invariant locale names none either but stands
// for itself, so it is excluded first.
bool IsNeutral(LCID id) {
    if (id == LOCALE_INVARIANT) return false;
    return Part(LocaleForLcid(id), uloc_getCountry).empty();
}

// The specific locale that stands for a neutral one ("en" -> en-US).
LCID SpecificOf(LCID neutral) {
    if (!IsKnownLcid(neutral) || neutral == LOCALE_INVARIANT) return 0;
    const std::string max = Maximized(BaseName(LocaleForLcid(neutral)));
    const std::string lang = Part(max, uloc_getLanguage);
    const std::string script = Part(max, uloc_getScript);
    const std::string region = Part(max, uloc_getCountry);
    if (region.empty()) return 0;
    // The short form is tried first, then the one with the script. Comparing the maximized names
    // rejects an identifier whose region fits but whose script is another.
    for (const std::string& candidate : {lang + "_" + region, lang + "_" + script + "_" + region}) {
        const LCID id = uloc_getLCID(candidate.c_str());
        if (IsKnownLcid(id) && !IsNeutral(id) && Maximized(BaseName(LocaleForLcid(id))) == max) return id;
    }
    return 0;
}

// The identifier of an ICU locale: the one whose locale means the same
// (equal after adding likely subtags) and is as specific as the input.
LCID LcidOfIcuLocale(const std::string& locale) {
    const std::string base = BaseName(locale);
    if (base.empty()) return 0;
    const std::string max = Maximized(base);
    const std::string lang = Part(max, uloc_getLanguage);
    const std::string script = Part(max, uloc_getScript);
    const std::string region = Part(max, uloc_getCountry);
    const bool wantRegion = !Part(base, uloc_getCountry).empty();
    // The input as given goes first, so that keywords such as a sort order can still match; the
    // later forms are built from the maximized name.
    std::string candidates[] = {
            locale, base, lang + "_" + script + "_" + region, lang + "_" + region, lang + "_" + script, lang};
    for (const std::string& candidate : candidates) {
        const LCID id = uloc_getLCID(candidate.c_str());
        if (!IsKnownLcid(id) || id == LOCALE_INVARIANT) continue;
        const std::string found = LocaleForLcid(id);
        const bool hasKeywords = found.find('@') != std::string::npos;
        // Keywords must be on both sides or on neither. Otherwise a plain locale could receive the
        // identifier of one of its alternative sort orders, or the other way round.
        if (hasKeywords != (locale.find('@') != std::string::npos)) continue;
        // Without this test "de" could come back as the identifier of de_DE, because both maximize
        // to de_Latn_DE.
        if (Part(found, uloc_getCountry).empty() == wantRegion) continue;
        if (Maximized(BaseName(found)) == max) return id;
    }
    return 0;
}

// Windows names of the sort orders that are not part of the tag.
struct TSortName {
    // The sort order sits above the low 16 bits: 0x10407 is language 0x0407 with sort order 1. The
    // traditional Spanish entry has a language identifier of its own and sort order 0.
    LCID Id;
    const char16_t* Name;
};
// clang-format off
constexpr TSortName kSortNames[] = {
    {0x0040A, u"es-ES_tradnl"}, {0x10407, u"de-DE_phoneb"}, {0x1040E, u"hu-HU_technl"},
    {0x10437, u"ka-GE_modern"}, {0x20804, u"zh-CN_stroke"}, {0x21004, u"zh-SG_stroke"},
    {0x21404, u"zh-MO_stroke"}, {0x30404, u"zh-TW_pronun"}, {0x40404, u"zh-TW_radstr"},
    {0x40411, u"ja-JP_radstr"}, {0x40C04, u"zh-HK_radstr"}, {0x41404, u"zh-MO_radstr"},
};
// clang-format on

bool EqualAsciiNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        // Maps A to Z alone, so the result does not depend on the C locale of the process.
        if (x >= 'A' && x <= 'Z') x = char16_t(x + 32);
        if (y >= 'A' && y <= 'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return true;
}

std::u16string NameOfKnownLcid(LCID id) {
    // The invariant locale's name is the empty string, which LocaleNameToLCID turns back into
    // LOCALE_INVARIANT.
    if (id == LOCALE_INVARIANT) return {};
    for (const TSortName& s : kSortNames)
        if (s.Id == id) return s.Name;
    // The base name leaves out keywords, so a sort order that kSortNames lacks does not show up in
    // the name.
    const std::string base = BaseName(LocaleForLcid(id));
    char tag[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = uloc_toLanguageTag(base.c_str(), tag, sizeof tag, true, &status);
    if (U_FAILURE(status) || n <= 0 || n >= int32_t(sizeof tag)) return {};
    std::string text(tag, size_t(n));
    // Chinese names carry no script when a region is given ("zh-TW").
    if (text.rfind("zh-Hans-", 0) == 0 || text.rfind("zh-Hant-", 0) == 0) text.erase(2, 5);
    // A language tag is plain ASCII, so each byte can be widened to one unit.
    return std::u16string(text.begin(), text.end());
}

// ---- Defaults from the environment ----

}  // namespace

// Reads values in the style of LANG: "de_DE.UTF-8@euro" is cut to "de_DE", and C and POSIX stand
// for US English. Returns 0 for a null, empty or unrecognized value, and leaves the choice of a
// substitute to the caller.
LCID LcidOfPosixLocale(const char* value) {
    if (value == nullptr || *value == '\0') return 0;
    std::string text(value);
    text = text.substr(0, text.find_first_of(".@"));
    if (text == "C" || text == "POSIX") return kEnglishUs;
    if (text.empty() || text.size() > 64) return 0;
    char canonical[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = uloc_canonicalize(text.c_str(), canonical, sizeof canonical, &status);
    if (U_FAILURE(status) || n <= 0 || n >= int32_t(sizeof canonical)) return 0;
    LCID id = LcidOfIcuLocale(std::string(canonical, size_t(n)));
    // A default locale should name a region, so a bare language such as "en" becomes its likely
    // specific locale, en-US.
    if (id != 0 && IsNeutral(id)) id = SpecificOf(id);
    if (id == 0) {
        // A language with a region that has no locale of its own: the
        // language's default region.
        const std::string lang = Part(canonical, uloc_getLanguage);
        if (!lang.empty()) id = SpecificOf(uloc_getLCID(lang.c_str()));
    }
    return IsKnownLcid(id) ? id : 0;
}

namespace {

// The first variable that is set and not empty decides. If its value is not recognized the result
// is US English; the later variables are not consulted.
LCID FromEnvironment(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        const LCID id = LcidOfPosixLocale(value);
        return id != 0 ? id : kEnglishUs;
    }
    return kEnglishUs;
}

// Each value is atomic on its own but the three are not changed as a group, so a reader during
// SetDefaultLocales may see a new user locale beside the old system locale.
struct TDefaults {
    std::atomic<LCID> User;
    std::atomic<LCID> System;
    std::atomic<LANGID> Ui;
};

TDefaults& Defaults() {
    // A function-local static is initialized once, and thread-safely, on first use. Changes to the
    // environment after that have no effect on the defaults.
    static TDefaults defaults{FromEnvironment({"LC_ALL", "LANG"}), FromEnvironment({"LC_ALL", "LANG"}),
                              LANGIDFROMLCID(FromEnvironment({"LC_ALL", "LC_MESSAGES", "LANG"}))};
    return defaults;
}

thread_local LCID tThreadLocale = 0;  // 0: follow the user's default

}  // namespace

// Returns 0 for an unknown identifier. An argument of 0 is LOCALE_NEUTRAL and means the user's
// default, so a failed result must not be passed on as a locale, or it would turn into that
// default.
LCID ResolveLocale(LCID locale) {
    switch (locale) {
        case LOCALE_NEUTRAL:
        case LOCALE_USER_DEFAULT:
        case LOCALE_CUSTOM_DEFAULT:
        case LOCALE_CUSTOM_UNSPECIFIED: return Defaults().User.load();
        // The UI default is stored as a language alone, so the default sort order is added to make
        // a full identifier.
        case LOCALE_CUSTOM_UI_DEFAULT: return MAKELCID(Defaults().Ui.load(), SORT_DEFAULT);
        case LOCALE_SYSTEM_DEFAULT: return Defaults().System.load();
        default: return IsKnownLcid(locale) ? locale : 0;
    }
}

// Expects an identifier that ResolveLocale has returned; one that ICU cannot map gives an empty
// string.
std::string IcuLocaleOf(LCID resolved) {
    if (resolved == LOCALE_INVARIANT) return "en_US_POSIX";
    return LocaleForLcid(resolved);
}

LCID ThreadLocale() { return tThreadLocale != 0 ? tThreadLocale : Defaults().User.load(); }

// A 0 leaves that default as it is. The values are stored as given and ResolveLocale returns them
// without a check, so callers should pass known identifiers.
void SetDefaultLocales(LCID userLocale, LCID systemLocale, LANGID uiLanguage) {
    if (userLocale != 0) Defaults().User = userLocale;
    if (systemLocale != 0) Defaults().System = systemLocale;
    if (uiLanguage != 0) Defaults().Ui = uiLanguage;
}

// ---- Code pages of languages ----
//
// Windows assigns each language the 8-bit code pages its text is usually
// kept in; ICU carries no such data, so the groups are listed here.

namespace {

// Each group stands for one set of code pages in CodePagesOfLanguage. UnicodeOnly is for languages
// that have no ANSI code page.
enum class TScriptGroup {
    Western,
    CentralEurope,
    Cyrillic,
    Greek,
    Turkish,
    Hebrew,
    Arabic,
    Baltic,
    Vietnamese,
    Thai,
    Japanese,
    ChineseSimplified,
    Korean,
    ChineseTraditional,
    UnicodeOnly
};

TScriptGroup GroupOf(LANGID language) {
    // The low 10 bits of a language identifier are the primary language and the upper 6 the
    // sublanguage: 0x0C1A splits into primary 0x1A and sub 0x03, which is Cyrillic below, while
    // 0x041A has sub 0x01 and falls to Central Europe.
    const WORD sub = SUBLANGID(language);
    switch (PRIMARYLANGID(language)) {
        case 0x05:
        case 0x0E:
        case 0x15:
        case 0x18:
        case 0x1B:
        case 0x1C:
        case 0x24:
        case 0x42: return TScriptGroup::CentralEurope;
        case 0x02:
        case 0x19:
        case 0x22:
        case 0x23:
        case 0x28:
        case 0x2F:
        case 0x3F:
        case 0x40:
        case 0x44:
        case 0x6D:
        case 0x85: return TScriptGroup::Cyrillic;
        case 0x1A:  // Croatian, Serbian, Bosnian: by script
            switch (sub) {
                case 0x03:
                case 0x07:
                case 0x08:
                case 0x0A:
                case 0x0C:
                case 0x19:
                case 0x1B: return TScriptGroup::Cyrillic;
                default: return TScriptGroup::CentralEurope;
            }
        case 0x2C:  // Azerbaijani: Latin, or Cyrillic (also the neutral 0x742C)
            return sub == 0x02 || sub == 0x1D ? TScriptGroup::Cyrillic : TScriptGroup::Turkish;
        case 0x43:  // Uzbek: Latin, or Cyrillic (also the neutral 0x7843)
            return sub == 0x02 || sub == 0x1E ? TScriptGroup::Cyrillic : TScriptGroup::Turkish;
        case 0x50:  // Mongolian: Cyrillic, or the traditional script
            return sub == 0x02 || sub == 0x03 || sub == 0x1F ? TScriptGroup::UnicodeOnly : TScriptGroup::Cyrillic;
        case 0x08: return TScriptGroup::Greek;
        case 0x1F: return TScriptGroup::Turkish;
        case 0x0D:
        case 0x3D: return TScriptGroup::Hebrew;
        case 0x01:
        case 0x20:
        case 0x29:
        case 0x80:
        case 0x8C:
        case 0x92: return TScriptGroup::Arabic;
        case 0x46:  // Punjabi: Gurmukhi in India, Arabic script in Pakistan
        case 0x59:  // Sindhi likewise
            return sub == 0x02 || sub == 0x1F ? TScriptGroup::Arabic : TScriptGroup::UnicodeOnly;
        case 0x25:
        case 0x26:
        case 0x27: return TScriptGroup::Baltic;
        case 0x2A: return TScriptGroup::Vietnamese;
        case 0x1E: return TScriptGroup::Thai;
        case 0x11: return TScriptGroup::Japanese;
        case 0x12: return TScriptGroup::Korean;
        case 0x04:
            // Taiwan, Hong Kong, Macao and the neutral traditional identifier 0x7C04 (sub 0x1F)
            // are listed; the rest, such as 0x0804 with sub 0x02, count as simplified.
            switch (sub) {
                case 0x01:
                case 0x03:
                case 0x05:
                case 0x1F: return TScriptGroup::ChineseTraditional;
                default: return TScriptGroup::ChineseSimplified;
            }
        case 0x5D:  // Inuktitut: syllabics, or Latin
            return sub == 0x02 ? TScriptGroup::Western : TScriptGroup::UnicodeOnly;
        case 0x5F:  // Tamazight: Latin in Algeria, else Tifinagh
            return sub == 0x02 ? TScriptGroup::Western : TScriptGroup::UnicodeOnly;
        case 0x2B:
        case 0x37:
        case 0x39:
        case 0x3A:
        case 0x45:
        case 0x47:
        case 0x48:
        case 0x49:
        case 0x4A:
        case 0x4B:
        case 0x4C:
        case 0x4D:
        case 0x4E:
        case 0x4F:
        case 0x51:
        case 0x53:
        case 0x54:
        case 0x55:
        case 0x57:
        case 0x58:
        case 0x5A:
        case 0x5B:
        case 0x5C:
        case 0x5E:
        case 0x60:
        case 0x61:
        case 0x63:
        case 0x65:
        case 0x73:
        case 0x78:
        case 0x81: return TScriptGroup::UnicodeOnly;
        // A primary language with no case above gets the Western pages, so a language without an
        // ANSI page has to be listed to avoid 1252.
        default: return TScriptGroup::Western;
    }
}

}  // namespace

TLanguageCodePages CodePagesOfLanguage(LANGID language) {
    TLanguageCodePages pages{};
    switch (GroupOf(language)) {
        // Each triple holds the ANSI, OEM and Macintosh page, in that order.
        case TScriptGroup::Western: pages = {1252, 850, 10000}; break;
        case TScriptGroup::CentralEurope: pages = {1250, 852, 10029}; break;
        case TScriptGroup::Cyrillic: pages = {1251, 866, 10007}; break;
        case TScriptGroup::Greek: pages = {1253, 737, 10006}; break;
        case TScriptGroup::Turkish: pages = {1254, 857, 10081}; break;
        case TScriptGroup::Hebrew: pages = {1255, 862, 10005}; break;
        case TScriptGroup::Arabic: pages = {1256, 720, 10004}; break;
        case TScriptGroup::Baltic: pages = {1257, 775, 10029}; break;
        case TScriptGroup::Vietnamese: pages = {1258, 1258, 10000}; break;
        case TScriptGroup::Thai: pages = {874, 874, 10021}; break;
        case TScriptGroup::Japanese: pages = {932, 932, 10001}; break;
        case TScriptGroup::ChineseSimplified: pages = {936, 936, 10008}; break;
        case TScriptGroup::Korean: pages = {949, 949, 10003}; break;
        case TScriptGroup::ChineseTraditional: pages = {950, 950, 10002}; break;
        // These are the constants CP_ACP, CP_OEMCP and CP_MACCP, which mean the system's own
        // pages. CompareStringA tests the ANSI value for 0.
        case TScriptGroup::UnicodeOnly: pages = {0, 1, 2}; break;
    }
    const WORD primary = PRIMARYLANGID(language);
    // The exceptions come after the switch because it assigns the whole triple and would overwrite
    // them. US English gets OEM page 437, while other English regions keep 850.
    if (language == 0x0409 || primary == LANG_INVARIANT) pages.Oem = 437;
    if (primary == LANG_ICELANDIC) pages.Mac = 10079;
    if (primary == LANG_ROMANIAN) pages.Mac = 10010;
    if (primary == LANG_UKRAINIAN) pages.Mac = 10017;
    if (language == 0x041A || language == 0x101A) pages.Mac = 10082;  // Croatian
    return pages;
}

}  // namespace vlx::platform

using namespace vlx::platform;

int LCIDToLocaleName(LCID locale, LPWSTR name, int nameLength, DWORD flags) {
    if ((flags & ~LOCALE_ALLOW_NEUTRAL_NAMES) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    LCID id = ResolveLocale(locale);
    // Without LOCALE_ALLOW_NEUTRAL_NAMES a bare language gives the name of its specific locale:
    // 0x0009 gives "en-US", and with the flag "en".
    if (id != 0 && (flags & LOCALE_ALLOW_NEUTRAL_NAMES) == 0 && IsNeutral(id)) id = SpecificOf(id);
    if (id == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return ReturnString(NameOfKnownLcid(id), name, nameLength);
}

// The result can stand for a default: a null name gives the user's locale and an empty one the
// invariant locale. 0 is returned for failure, with the error set.
LCID LocaleNameToLCID(LPCWSTR name, DWORD flags) {
    if ((flags & ~LOCALE_ALLOW_NEUTRAL_NAMES) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (name == nullptr) return GetUserDefaultLCID();
    const std::u16string_view text(name);
    if (text.empty()) return LOCALE_INVARIANT;
    if (text == LOCALE_NAME_SYSTEM_DEFAULT) return GetSystemDefaultLCID();
    // Must come before the character check below, which would refuse the underscore in names such
    // as "de-DE_phoneb".
    for (const TSortName& s : kSortNames)
        if (EqualAsciiNoCase(text, s.Name) && IsKnownLcid(s.Id)) return s.Id;
    std::string tag;
    for (char16_t c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok || tag.size() >= size_t(LOCALE_NAME_MAX_LENGTH)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        tag.push_back(char(c));
    }
    char locale[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    int32_t parsed = 0;
    const int32_t n = uloc_forLanguageTag(tag.c_str(), locale, sizeof locale, &parsed, &status);
    LCID id = 0;
    // ICU parses as much of a tag as it understands and ignores the rest, so the parsed length
    // must equal the whole tag to refuse trailing rubbish.
    if (U_SUCCESS(status) && n > 0 && n < int32_t(sizeof locale) && parsed == int32_t(tag.size()))
        id = LcidOfIcuLocale(std::string(locale, size_t(n)));
    if (id != 0 && (flags & LOCALE_ALLOW_NEUTRAL_NAMES) == 0 && IsNeutral(id)) id = SpecificOf(id);
    if (id == 0) SetLastError(ERROR_INVALID_PARAMETER);
    return id;
}

BOOL IsValidLocale(LCID locale, DWORD flags) {
    // The flags must be exactly one of the two values; both together, or 0, give FALSE.
    if (flags != LCID_INSTALLED && flags != LCID_SUPPORTED) return FALSE;
    // Placeholders are not resolved here: LOCALE_USER_DEFAULT has a neutral primary language and
    // so counts as not valid.
    return IsKnownLcid(locale) ? TRUE : FALSE;
}

LCID GetUserDefaultLCID() { return Defaults().User.load(); }

LCID GetSystemDefaultLCID() { return Defaults().System.load(); }

LANGID GetUserDefaultLangID() { return LANGIDFROMLCID(GetUserDefaultLCID()); }

LANGID GetSystemDefaultLangID() { return LANGIDFROMLCID(GetSystemDefaultLCID()); }

LANGID GetUserDefaultUILanguage() { return Defaults().Ui.load(); }

// The user and the system share one stored UI language, so the two functions agree.
LANGID GetSystemDefaultUILanguage() { return Defaults().Ui.load(); }

int GetUserDefaultLocaleName(LPWSTR name, int nameLength) {
    return LCIDToLocaleName(GetUserDefaultLCID(), name, nameLength, 0);
}

LCID GetThreadLocale() { return ThreadLocale(); }

BOOL SetThreadLocale(LCID locale) {
    const LCID id = ResolveLocale(locale);
    if (id == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The resolved identifier is stored, not the placeholder. A thread that sets
    // LOCALE_USER_DEFAULT keeps the default of that moment even if SetDefaultLocales changes it
    // later.
    tThreadLocale = id;
    return TRUE;
}
