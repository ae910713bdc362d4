#pragma once
// Character classes and name tables: the sets of UTF-16 code units that word,
// sentence and link recognition use, the word class of every code unit, two
// byte tables, the tables that map field type names, built-in style names,
// number-format switch names and shape property names to their codes, and
// small language and currency helpers.
//
// Document codes are those of paragraph text: U+000B is the non-breaking
// space (11), U+000C the non-breaking hyphen (12), U+000F the optional
// hyphen (15), codes 2..8 are breaks.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/strings.h"

namespace vlx {

// ---------------------------------------------------------- character sets
// Built once, on first use; safe to read from any thread.

// U+000B, U+0020, U+00A0, U+1680, U+2000..U+200B, U+202F, U+205F, U+3000,
// U+FEFF.
const TCharSetW& SpaceSet();
// The space set and the tab.
const TCharSetW& SpaceTabSet();
// Spaces where a line must not break.
const TCharSetW& NonBreakingSpaceSet();
// Characters after which a line may break (except code 12).
const TCharSetW& HyphenSet();
// The separators preset in the word classes: codes 2..10, 12, 16, ASCII and
// Latin-1 punctuation and symbols, dashes, quotes, the ellipsis, euro and
// trade mark signs, and the space set.
const TCharSetW& SeparatorSet();
// Codes 2..9 and the space set: where sentences end.
const TCharSetW& WhiteSet();
// Codes 2..8: breaks inside and at the end of paragraphs.
const TCharSetW& BreakSet();
// Quotes around sentences and file names.
const TCharSetW& QuoteSet();
// The word separators while file names are looked for: codes 0..31, the
// space set and " * / : < > ? [ \ ] { | }.
const TCharSetW& FileNameSeparatorSet();
// Characters not allowed in file names: the same without the space set.
const TCharSetW& FileNameCharSet();
// Characters with a formatting-mark glyph; a member's index in the set
// (IndexOfSorted) indexes the glyph table.
const TCharSetW& MarkSet();
// Characters of addresses and e-mail addresses.
const TCharSetW& LinkSet();
// Characters trimmed from the ends of a link.
const TCharSetW& LinkTrimSet();
// Punctuation stepped over between neighbouring words by the spelling
// checker.
const TCharSetW& WordEdgeSet();

// ------------------------------------------------------------ word classes
// Every UTF-16 code unit has a word class: 0 a word character, 1 a
// separator. The separator set is preset, with the optional hyphen a word
// character and the superscript digits, ordinal indicator and fractions
// separators; any other unit is classed on first use (letters and digits are
// word characters). Classes are process-wide and may be read from any
// thread.

inline constexpr int32_t kWordCharClass = 0;
inline constexpr int32_t kSeparatorClass = 1;

// 0 for a word character, else non-zero. While file-name mode is on, the
// separators are the members of the file-name separator set instead.
int32_t IsWordDelimiter(char16_t ch);
// A separator that is not a space.
bool IsNonSpaceDelimiter(char16_t ch);
// Sets the class (0 or 1) of one code unit.
void SetWordClass(char16_t ch, int32_t wordClass);
// Gives ' ` U+2018 U+2019 class 0 or 1; 2 takes the user's option (general
// option FlagsDOff bit 0x1: apostrophes separate words).
void SetApostropheClass(int32_t wordClass);
// Forgets every change and every class found since start.
void ResetWordClasses();
// File-name mode: a process-wide switch that the file-name search of a
// document turns on around its word lookup.
void SetFileNameMode(bool on);
bool FileNameMode();

// ----------------------------------------------------------- single units

// The document code of a typed or read character: tab 9, U+000B 7 (line
// break), U+000C 8 (page break), U+000F 6 (column break), U+0010 and U+2011
// 12 (non-breaking hyphen), U+001F and U+00AD 15 (optional hyphen), U+00A0
// 11 (non-breaking space); 0 for every other character.
char16_t SpecialCharCode(char16_t ch);
// Chinese, Japanese and Korean ideographs and their radicals, compatibility
// ideographs and vertical forms.
bool IsCjkChar(char16_t ch);
// 2 for French (primary language 12, any region), 1 for English (United
// States), 0 for any other language.
int32_t LanguageGroup(uint32_t language);
// The currency words "dollars", "dollar", "euros", "euro", "usd", "eur", "$",
// "€", "£", "¥" by index 0..9; empty for any other index.
std::u16string CurrencyWord(int32_t index);

// ------------------------------------------------------------- byte tables

namespace detail {
constexpr std::array<uint8_t, 256> MakePlainByteTable() {
    std::array<uint8_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = (b >= 32 && b != '\\' && b != '{' && b != '}' && b != 160) ? 1 : 0;
    return t;
}
constexpr std::array<uint8_t, 256> MakeLowerCaseTable() {
    std::array<uint8_t, 256> t{};
    for (int b = 'a'; b <= 'z'; ++b) t[b] = uint8_t(b);
    for (int b = 'A'; b <= 'Z'; ++b) t[b] = uint8_t(b - 'A' + 'a');
    return t;
}
}  // namespace detail

// 1 for a byte that stands for itself in plain text (not a control code,
// '\', '{', '}' or 160), else 0.
inline constexpr std::array<uint8_t, 256> kPlainByteTable = detail::MakePlainByteTable();
// The lower-case ASCII letter of an ASCII letter, else 0.
inline constexpr std::array<uint8_t, 256> kLowerCaseTable = detail::MakeLowerCaseTable();

// ------------------------------------------------------------- name tables

inline constexpr int32_t kFieldTypeCount = 96;
inline constexpr int32_t kBuiltInStyleCount = 92;
inline constexpr int32_t kNumberSwitchCount = 6;

// The name of a field type ("PAGE" for 33), "?" for an id without one.
std::string_view FieldTypeName(int32_t id);
// The English name of a built-in style by index ("Heading 1" for 1), empty
// outside 0..91.
std::u16string EnglishStyleName(int32_t index);

// Sorted lists, object = code, compared by language without case unless
// said otherwise. Built on first use.
//
// Field type names (UTF-8) with their ids, and "E" and "EX" for index
// entries (4).
const TStringList& FieldTypeList();
// The field type a keyword names in that list (case ignored), -1 for none.
int32_t FieldTypeOfKeyword(std::string_view keyword);
// The built-in style names of the user interface's language, from their
// text cells (UTF-16), object = style index.
const TStringList& StyleNameList();
// The English built-in style names (UTF-16), object = style index.
const TStringList& EnglishStyleNameList();
// The French, German and Spanish names of the number-format switches
// alphabetic, ALPHABETIC, Arabic, Caps, FirstCap and MERGEFORMAT (UTF-16),
// compared with case, object 0..5.
const TStringList& NumberSwitchList();

// The English name of the built-in style whose French name is name; empty
// when none.
std::u16string FrenchStyleToEnglish(std::u16string_view name);

// Shape properties: the id of a name (ASCII letters in any case), -1 when
// unknown; the name of an id, empty when unknown; the default value of an
// id, 0x80000000 when it has none.
int32_t ShapePropIdOfName(std::string_view name);
std::string_view ShapePropNameOfId(int32_t id);
int32_t ShapePropDefault(int32_t id);

}  // namespace vlx
