/*
 * Gathers small helpers that mostly stand alone: they translate language tags and identifiers,
 * class and convert characters through constant tables, and ask the system for names, widths and
 * random bytes. The restart functions are the ones that work together, through RestartRequest.
 * Asking for a restart only stores the program and its arguments there; nothing is started until
 * RunPendingRestart takes the request out and launches it. RelaunchElevated bypasses that request
 * and launches at once.
 */
#include "foundation/system_routines.h"

#include <pwd.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "foundation/command_line.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/single_instance.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/gdi/text_api.h"
#include "platform/kernel/clock.h"
#include "platform/shell/shell_open.h"

namespace vlx {

namespace {

// LanguageIdOfTag searches the table by halves, so a new entry must go at its place in byte order,
// where capitals come before small letters. The identifiers need no order, as TagOfLanguageId
// scans them.
struct TLanguageTag {
    const char* Tag;
    uint16_t Id;
};

// The language tags in ascending order with the Windows language identifier
// of each; a script, where a language is written in two, is the third part.
// clang-format off
constexpr TLanguageTag kLanguageTags[] = {
{"af-ZA", 1078}, {"am-ET", 1118}, {"ar-AE", 14337}, {"ar-BH", 15361}, {"ar-DZ", 5121}, 
{"ar-EG", 3073}, {"ar-IQ", 2049}, {"ar-JO", 11265}, {"ar-KW", 13313}, {"ar-LB", 12289}, 
{"ar-LY", 4097}, {"ar-MA", 6145}, {"ar-OM", 8193}, {"ar-QA", 16385}, {"ar-SA", 1025}, 
{"ar-SY", 10241}, {"ar-TN", 7169}, {"ar-YE", 9217}, {"as-IN", 1101}, {"az-AZ-Cyrl", 2092}, 
{"az-AZ-Latn", 1068}, {"ba-RU", 1133}, {"be-BY", 1059}, {"bg-BG", 1026}, {"bn-IN", 1093}, 
{"br-FR", 1150}, {"bs-BA-Cyrl", 8218}, {"bs-BA-Latn", 5146}, {"ca-ES", 1027}, {"co-FR", 1155}, 
{"cs-CZ", 1029}, {"cy-GB", 1106}, {"da-DK", 1030}, {"de-AT", 3079}, {"de-CH", 2055}, 
{"de-DE", 1031}, {"de-LI", 5127}, {"de-LU", 4103}, {"el-GR", 1032}, {"en-AU", 3081}, 
{"en-BZ", 10249}, {"en-CA", 4105}, {"en-GB", 2057}, {"en-IE", 6153}, {"en-IN", 16393}, 
{"en-JM", 8201}, {"en-MY", 17417}, {"en-NZ", 5129}, {"en-PH", 13321}, {"en-SG", 18441}, 
{"en-TT", 11273}, {"en-US", 1033}, {"en-ZA", 7177}, {"en-ZW", 12297}, {"es-AR", 11274}, 
{"es-BO", 16394}, {"es-CL", 13322}, {"es-CO", 9226}, {"es-CR", 5130}, {"es-DO", 7178}, 
{"es-EC", 12298}, {"es-ES", 3082}, {"es-GT", 4106}, {"es-HN", 18442}, {"es-MX", 2058}, 
{"es-NI", 19466}, {"es-PA", 6154}, {"es-PE", 10250}, {"es-PR", 20490}, {"es-PY", 15370}, 
{"es-SV", 17418}, {"es-US", 21514}, {"es-UY", 14346}, {"es-VE", 8202}, {"et-EE", 1061}, 
{"eu-ES", 1069}, {"fa-IR", 1065}, {"fi-FI", 1035}, {"fo-FO", 1080}, {"fr-BE", 2060}, 
{"fr-CA", 3084}, {"fr-CH", 4108}, {"fr-FR", 1036}, {"fr-LU", 5132}, {"fr-MC", 6156}, 
{"fy-NL", 1122}, {"ga-IE", 2108}, {"gd-GB", 1169}, {"gl-ES", 1110}, {"gu-IN", 1095}, 
{"ha-NG-Latn", 1128}, {"he-IL", 1037}, {"hi-IN", 1081}, {"hr-BA", 4122}, {"hr-HR", 1050}, 
{"hu-HU", 1038}, {"hy-AM", 1067}, {"id-ID", 1057}, {"ig-NG", 1136}, {"is-IS", 1039}, 
{"it-CH", 2064}, {"it-IT", 1040}, {"ja-JP", 1041}, {"ka-GE", 1079}, {"kk-KZ", 1087}, 
{"kl-GL", 1135}, {"km-KH", 1107}, {"kn-IN", 1099}, {"ko-KR", 1042}, {"ky-KG", 1088}, 
{"lb-LU", 1134}, {"lo-LA", 1108}, {"lt-LT", 1063}, {"lv-LV", 1062}, {"mi-NZ", 1153}, 
{"mk-MK", 1071}, {"ml-IN", 1100}, {"mn-MN", 1104}, {"mr-IN", 1102}, {"ms-BN", 2110}, 
{"ms-MY", 1086}, {"mt-MT", 1082}, {"nb-NO", 1044}, {"ne-NP", 1121}, {"nl-BE", 2067}, 
{"nl-NL", 1043}, {"nn-NO", 2068}, {"oc-FR", 1154}, {"or-IN", 1096}, {"pa-IN", 1094}, 
{"pl-PL", 1045}, {"ps-AF", 1123}, {"pt-BR", 1046}, {"pt-PT", 2070}, {"qu-BO", 1131}, 
{"rm-CH", 1047}, {"ro-RO", 1048}, {"ru-RU", 1049}, {"rw-RW", 1159}, {"sa-IN", 1103}, 
{"se-FI", 3131}, {"se-NO", 1083}, {"se-SE", 2107}, {"si-LK", 1115}, {"sk-SK", 1051}, 
{"sl-SI", 1060}, {"sq-AL", 1052}, {"sr-BA-Cyrl", 7194}, {"sr-BA-Latn", 6170}, {"sr-CS-Cyrl", 3098}, 
{"sr-CS-Latn", 2074}, {"sv-FI", 2077}, {"sv-SE", 1053}, {"sw-KE", 1089}, {"ta-IN", 1097}, 
{"te-IN", 1098}, {"tg-TJ-Cyrl", 1064}, {"th-TH", 1054}, {"tk-TM", 1090}, {"tn-ZA", 1074}, 
{"tr-TR", 1055}, {"tt-RU", 1092}, {"uk-UA", 1058}, {"ur-PK", 1056}, {"uz-UZ-Cyrl", 2115}, 
{"uz-UZ-Latn", 1091}, {"vi-VN", 1066}, {"xh-ZA", 1076}, {"yo-NG", 1130}, {"zh-CN", 2052}, 
{"zh-HK", 3076}, {"zh-MO", 5124}, {"zh-SG", 4100}, {"zh-TW", 1028}, {"zu-ZA", 1077}, 
};
// clang-format on
static_assert(std::size(kLanguageTags) == kLanguageTagCount);

// Code holds two letters and the terminating zero; the lookup compares just the letters and scans
// from the front, so it does not depend on the order of entries.
struct TPrimaryLanguage {
    char Code[3];
    uint8_t Primary;
};

// ISO 639-1 codes with the Windows primary language of each.
// clang-format off
constexpr TPrimaryLanguage kPrimaryLanguages[] = {
    {"af", 54}, {"ar", 1}, {"as", 77}, {"az", 44}, {"be", 35}, {"bg", 2}, {"bn", 69}, {"ca", 3}, {"cs", 5},
    {"da", 6}, {"de", 7}, {"el", 8}, {"en", 9}, {"es", 10}, {"et", 37}, {"eu", 45}, {"fa", 41}, {"fi", 11},
    {"fo", 56}, {"fr", 12}, {"gl", 86}, {"gu", 71}, {"he", 13}, {"hi", 57}, {"hr", 26}, {"hu", 14}, {"hy", 43},
    {"id", 33}, {"is", 15}, {"it", 16}, {"ja", 17}, {"ka", 55}, {"kk", 63}, {"kn", 75}, {"ko", 18}, {"ks", 96},
    {"ky", 64}, {"la", 118}, {"lt", 39}, {"lv", 38}, {"mk", 47}, {"ml", 76}, {"mn", 80}, {"mr", 78}, {"ms", 62},
    {"ne", 97}, {"nl", 19}, {"no", 20}, {"or", 72}, {"pl", 21}, {"pt", 22}, {"ro", 24}, {"ru", 25}, {"sa", 79},
    {"sd", 89}, {"sh", 26}, {"sk", 27}, {"sl", 36}, {"sq", 28}, {"sv", 29}, {"sw", 65}, {"ta", 73}, {"te", 74},
    {"th", 30}, {"tr", 31}, {"tt", 68}, {"uk", 34}, {"ur", 32}, {"uz", 67}, {"vi", 42}, {"zh", 4},
};
// clang-format on
static_assert(std::size(kPrimaryLanguages) == 71);

// A Windows language identifier has the primary language in its low 10 bits and the sublanguage
// above them, so 1024 is sublanguage 1. German, primary 7, becomes 7 + 1024 = 1031, the same
// identifier the tag table gives for de-DE.
constexpr uint16_t kDefaultSublanguage = 1024;

// Mac Roman bytes 0x80..0xFF as the Windows-1252 bytes of the same or the
// nearest characters.
// clang-format off
constexpr uint8_t kMacRomanToAnsi[128] = {
    0xc4, 0xc5, 0xc7, 0xc9, 0xd1, 0xd6, 0xdc, 0xe1, 0xe0, 0xe2, 0xe4, 0xe3, 0xe5, 0xe7, 0xe9, 0xe8,
    0xea, 0xeb, 0xed, 0xec, 0xee, 0xef, 0xf1, 0xf3, 0xf2, 0xf4, 0xf6, 0xf5, 0xfa, 0xf9, 0xfb, 0xfc,
    0xa0, 0xb0, 0xa2, 0xa3, 0xa7, 0xa5, 0xb6, 0xdf, 0xae, 0xa9, 0xaa, 0xb4, 0xa8, 0xad, 0xc6, 0xd8,
    0xb0, 0xb1, 0xb2, 0xb3, 0xa5, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xaa, 0xba, 0xbd, 0xe6, 0xf8,
    0xbf, 0xa1, 0xac, 0xc3, 0xc4, 0xc5, 0xc6, 0xab, 0xbb, 0xc9, 0xa0, 0xc0, 0xc3, 0xd5, 0xce, 0xcf,
    0xd0, 0xd1, 0xd2, 0xd3, 0xd4, 0xd5, 0xf7, 0xd7, 0xff, 0xd9, 0xda, 0xa4, 0xdc, 0xdd, 0xde, 0xdf,
    0xe0, 0xb7, 0xe2, 0xe3, 0xe4, 0xc2, 0xca, 0xc1, 0xcb, 0xc8, 0xcd, 0xce, 0xcf, 0xcc, 0xd3, 0xd4,
    0xf0, 0xd2, 0xda, 0xdb, 0xd9, 0xf5, 0xf6, 0xf7, 0xaf, 0xf9, 0xfa, 0xfb, 0xb8, 0xfd, 0xfe, 0xff,
};
// clang-format on

// A run of code units [First, Last] and the code page group that holds it.
struct TCodePageRun {
    // Both ends belong to the run. Runs must not overlap and must ascend by First, because
    // CodePageGroupOf looks at a single candidate run.
    char16_t First;
    char16_t Last;
    // Groups count from 1 for code page 1250 to 8 for 1257; the Cyrillic letters from 0x0410, for
    // example, are in group 2, code page 1251.
    uint8_t Group;
};

// Every character above U+00FF that a Windows code page of 1250..1257
// holds, in ascending order; a character in two pages belongs to the first
// group the table names it with.
// clang-format off
constexpr TCodePageRun kCodePageRuns[] = {
    {0x0100, 0x0101, 8}, {0x0102, 0x0107, 1}, {0x010C, 0x010F, 1}, {0x0110, 0x0110, 3}, {0x0111, 0x0111, 1},
    {0x0112, 0x0113, 8}, {0x0116, 0x0117, 8}, {0x0118, 0x011B, 1}, {0x011E, 0x011F, 5}, {0x0122, 0x0123, 8},
    {0x012A, 0x012B, 8}, {0x012E, 0x012F, 8}, {0x0130, 0x0131, 5}, {0x0136, 0x0137, 8}, {0x0139, 0x013A, 1},
    {0x013B, 0x013C, 8}, {0x013D, 0x013E, 1}, {0x0141, 0x0144, 1}, {0x0145, 0x0146, 8}, {0x0147, 0x0148, 1},
    {0x014C, 0x014D, 8}, {0x0150, 0x0151, 1}, {0x0152, 0x0153, 3}, {0x0154, 0x0155, 1}, {0x0156, 0x0157, 8},
    {0x0158, 0x015B, 1}, {0x015E, 0x015F, 1}, {0x0160, 0x0161, 3}, {0x0162, 0x0165, 1}, {0x016A, 0x016B, 8},
    {0x016E, 0x0171, 1}, {0x0172, 0x0173, 8}, {0x0178, 0x0178, 3}, {0x0179, 0x017C, 1}, {0x017D, 0x017E, 3},
    {0x0189, 0x0189, 3}, {0x0191, 0x0192, 3}, {0x02BB, 0x02BB, 1}, {0x02C6, 0x02C6, 3}, {0x02C7, 0x02C7, 1},
    {0x02C9, 0x02CA, 3}, {0x02D8, 0x02D9, 1}, {0x02DA, 0x02DA, 3}, {0x02DB, 0x02DB, 1}, {0x02DC, 0x02DC, 3},
    {0x02DD, 0x02DD, 1}, {0x0301, 0x0301, 3}, {0x0303, 0x0303, 5}, {0x0304, 0x0305, 3}, {0x0306, 0x0307, 1},
    {0x0308, 0x0308, 3}, {0x030A, 0x030A, 3}, {0x030C, 0x030C, 1}, {0x030D, 0x030D, 4}, {0x030E, 0x030E, 5},
    {0x0327, 0x0327, 3}, {0x0384, 0x0386, 4}, {0x0388, 0x038A, 4}, {0x038C, 0x038C, 4}, {0x038E, 0x03CE, 4},
    {0x0401, 0x040C, 2}, {0x040E, 0x044F, 2}, {0x0451, 0x045C, 2}, {0x045E, 0x045F, 2}, {0x0490, 0x0491, 2},
    {0x05B0, 0x05C3, 6}, {0x05D0, 0x05EA, 6}, {0x05F0, 0x05F4, 6}, {0x060C, 0x060C, 7}, {0x061B, 0x061B, 7},
    {0x061F, 0x061F, 7}, {0x0621, 0x063A, 7}, {0x0640, 0x0652, 7}, {0x0679, 0x0679, 7}, {0x067E, 0x067E, 7},
    {0x0686, 0x0686, 7}, {0x0688, 0x0688, 7}, {0x0691, 0x0691, 7}, {0x0698, 0x0698, 7}, {0x06A9, 0x06A9, 7},
    {0x06AF, 0x06AF, 7}, {0x06BA, 0x06BA, 7}, {0x06BE, 0x06BE, 7}, {0x06C1, 0x06C1, 7}, {0x06CC, 0x06CC, 7},
    {0x06D2, 0x06D2, 7}, {0x2018, 0x2019, 3}, {0x201C, 0x201E, 3}, {0x2026, 0x2026, 3}, {0x20AC, 0x20AC, 3},
};
// clang-format on

// A whole decimal number that fits 32 bits; nullopt-like -1 otherwise.
int64_t DecimalValue(std::string_view text) {
    // Ten digits at most keep the value within 9999999999, far from overflowing 64 bits. Callers
    // narrow it themselves: LanguageIdOfTag refuses values above 0xFFFF and VersionNumber clamps
    // its total.
    if (text.empty() || text.size() > 10) return -1;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The running program's file: the one the start-up recorded, else the
// process's own.
std::u16string RunningProgramFile() {
    if (!ProgramFile.empty()) return ProgramFile;
    std::array<char, 4096> buffer{};
    // readlink writes no terminating zero, so the text is built from the returned length. A
    // failure gives an empty name, which StartProgram refuses and RunPendingRestart takes as no
    // request.
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return n > 0 ? Utf8ToUtf16(std::string_view(buffer.data(), size_t(n))) : std::u16string();
}

// Starts program with the arguments, as an argument vector without a shell,
// and leaves it running.
bool StartProgram(const std::u16string& program, const std::vector<std::u16string>& arguments) {
    if (program.empty()) return false;
    // By convention the first element of an argument vector is the program itself; the real
    // arguments follow it.
    std::vector<std::string> vector{Utf16ToUtf8(program)};
    for (const std::u16string& argument : arguments) vector.push_back(Utf16ToUtf8(argument));
    return platform::LaunchProgram(vector, false) == ERROR_SUCCESS;
}

}  // namespace

// Skips only the first question of RequestRestart; the warning about other running instances still
// appears.
bool RestartWithoutAsking = false;
// An empty ProgramFile means that no restart is pending.
TRestartRequest RestartRequest;

// An index outside the table gives an empty tag here and 0 in LanguageIdAt. The assertion on the
// table size keeps kLanguageTagCount usable as the bound in both.
std::string_view LanguageTagAt(int32_t index) {
    return index >= 0 && index < kLanguageTagCount ? kLanguageTags[index].Tag : std::string_view();
}

uint16_t LanguageIdAt(int32_t index) { return index >= 0 && index < kLanguageTagCount ? kLanguageTags[index].Id : 0; }

// Accepts a decimal identifier, a tag from the table, or a tag whose two-letter language is known,
// tried in that order; 0 means not recognised. Matching is case-sensitive: "en-GB" gives 2057,
// while "en-gb" misses the table and falls back to the language alone, 9 + 1024 = 1033.
uint16_t LanguageIdOfTag(std::string_view tag) {
    if (tag.empty()) return 0;
    if (tag[0] >= '0' && tag[0] <= '9') {
        const int64_t value = DecimalValue(tag);
        return value >= 0 && value <= 0xFFFF ? uint16_t(value) : 0;
    }
    // A bare language such as "de" is refused here, since even the fallback below requires a
    // hyphen after the code. A hyphen further on, as after three letters, passes this test but can
    // then match only a table entry.
    if (tag.find('-', 2) == std::string_view::npos) return 0;
    const auto* end = std::end(kLanguageTags);
    const auto* it = std::lower_bound(std::begin(kLanguageTags), end, tag,
                                      [](const TLanguageTag& e, std::string_view t) { return e.Tag < t; });
    // The search returns the first entry not less than the tag, which may be a different one or
    // the end, so equality has to be checked.
    if (it != end && it->Tag == tag) return it->Id;
    if (tag.size() < 3 || tag[2] != '-') return 0;
    for (const TPrimaryLanguage& p : kPrimaryLanguages)
        if (p.Code[0] == tag[0] && p.Code[1] == tag[1]) return uint16_t(p.Primary + kDefaultSublanguage);
    return 0;
}

// An identifier without an entry comes back as decimal digits, which LanguageIdOfTag reads again
// as the same number, so the result can be stored and converted back.
std::string TagOfLanguageId(uint16_t languageId) {
    for (const TLanguageTag& e : kLanguageTags)
        if (e.Id == languageId) return e.Tag;
    return std::to_string(languageId);
}

int32_t CodePageGroupOf(char16_t c) {
    // The table starts at 0x0100; everything below is answered as group 3 without a search.
    if (c <= 0x00FF) return 3;
    const auto* end = std::end(kCodePageRuns);
    // Finds the first run that begins after c, so the run before it is the only one that can hold
    // c. For 0x0105 that is 0x0102..0x0107, group 1; 0x0108 arrives at the same run but lies past
    // its Last and gives 0.
    const auto* it = std::upper_bound(std::begin(kCodePageRuns), end, c,
                                      [](char16_t v, const TCodePageRun& r) { return v < r.First; });
    if (it == std::begin(kCodePageRuns)) return 0;
    --it;
    return c <= it->Last ? it->Group : 0;
}

// Each byte maps to exactly one byte, read before it is written, so the conversion also works in
// place. It cannot be reversed: 0xA1 and 0xB0 both become 0xB0.
void MacRomanToAnsi(const uint8_t* source, uint8_t* destination, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        destination[i] = source[i] < 0x80 ? source[i] : kMacRomanToAnsi[source[i] - 0x80];
}

int32_t CharAdvanceWidth(HDC dc, char16_t c) {
    ABC abc{};
    if (!GetCharABCWidthsW(dc, c, c, &abc)) return 0;
    // The A and C parts are negative where a glyph overhangs its cell, while B is unsigned; the
    // cast keeps the sum signed. Widths of -1, 8 and 1 add up to 8.
    return abc.abcA + int32_t(abc.abcB) + abc.abcC;
}

std::string NewGuidText() {
    uint8_t bytes[16];
    // With GRND_NONBLOCK the call fails instead of waiting when the system's random source is not
    // ready yet, and the time stamp below is used.
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) == ssize_t(sizeof bytes)) {
        bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);  // version 4: random
        bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
        std::string text;
        static const char kHex[] = "0123456789ABCDEF";
        for (int i = 0; i < 16; ++i) {
            // Hyphens before bytes 4, 6, 8 and 10 give the usual groups of 8, 4, 4, 4 and 12
            // digits, 36 characters in all.
            if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
            text += kHex[bytes[i] >> 4];
            text += kHex[bytes[i] & 15];
        }
        return text;
    }
    // The fallback is the UTC time to the second. It has 20 characters with a four-digit year, not
    // 36, so callers cannot rely on the GUID layout.
    SYSTEMTIME t{};
    GetSystemTime(&t);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%d-%.2d-%.2dT%.2d:%.2d:%.2dZ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    return buffer;
}

std::u16string UserName() {
    // The account of the process's real user, as the system's user database
    // names it.
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 4096> buffer{};
    // getpwuid_r returns 0 even when the user has no entry and reports that through a null found,
    // so both are tested. The name points into buffer and must be converted before the function
    // returns.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name) return {};
    return Utf8ToUtf16(found->pw_name);
}

std::u16string SwitchValue(int32_t switchNumber, std::string_view defaultValue) {
    const TCommandLineSwitches& switches = CommandLineSwitches();
    const std::u16string* value = switches.Value(switchNumber);
    // A switch given without a value counts like an absent one: both yield the default, which is
    // read as UTF-8.
    if (switches.Has(switchNumber) && value) return *value;
    return Utf8ToUtf16(defaultValue);
}

bool IsElevated() { return true; }

// Launches immediately and leaves this process running; the result tells only whether the launch
// succeeded.
bool RelaunchElevated() {
    // One user's processes all run with the same rights: starting the
    // program again with its arguments is all there is to do.
    return StartProgram(RunningProgramFile(), BuildCommandArguments());
}

// False means the user cancelled, and RestartRequest is then unchanged because it is filled last.
// True means the request is stored and still has to be carried out by RunPendingRestart.
bool RequestRestart() {
    if (!RestartWithoutAsking &&
        ShowMsg(Txt(TText::RestartForConfiguration), kMsgConfirmation, kButtonsOKCancel) != kResultOK)
        return false;
    // The check is repeated after every OK, so the loop ends only when no other instance is left
    // or the user cancels.
    while (IsOtherInstanceRunning())
        if (ShowMsg(Txt(TText::CloseOtherInstances), kMsgWarning, kButtonsOKCancel) != kResultOK) return false;
    PrepareRestart();
    return true;
}

void PrepareRestart() { PrepareRestart(BuildCommandArguments()); }

// Records the program file at the time of the call; a second call replaces the earlier request.
void PrepareRestart(std::vector<std::u16string> arguments) {
    RestartRequest.ProgramFile = RunningProgramFile();
    RestartRequest.Arguments = std::move(arguments);
}

bool RunPendingRestart() {
    if (RestartRequest.ProgramFile.empty()) return false;
    // The request is cleared before the launch, so a repeated call starts nothing, even if this
    // launch fails.
    const TRestartRequest request = std::exchange(RestartRequest, {});
    return StartProgram(request.ProgramFile, request.Arguments);
}

int32_t VersionNumber(std::string_view version) {
    static constexpr int64_t kWeights[] = {10000000, 100000, 1000};
    int64_t total = 0;
    size_t part = 0;
    size_t start = 0;
    while (true) {
        const size_t dot = version.find('.', start);
        // An empty or non-numeric part yields -1 and is raised to 0, so "1.x.2" counts as "1.0.2",
        // 10002000. For the last part dot is npos, and the huge length makes substr take the rest.
        const int64_t value = std::max<int64_t>(DecimalValue(version.substr(start, dot - start)), 0);
        total += value * (part < std::size(kWeights) ? kWeights[part] : 1);
        ++part;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // The sum is formed in 64 bits because a first part of 215 already exceeds int32; such
    // versions all end at the maximum.
    return int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

}  // namespace vlx
