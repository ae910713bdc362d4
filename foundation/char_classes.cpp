/*
 * Answers character questions for word, sentence and link recognition from two stores: sorted
 * sets, built on first call and kept for the process, and a packed table of two-bit word classes.
 * IsWordDelimiter reads the table, classes a unit it does not know and writes the answer back;
 * while the file-name flag is on it asks a set instead. Resetting the table refills it from
 * SeparatorSet, which in turn needs SpaceSet. The functions at the end are stateless mappings.
 */
#include "foundation/char_classes.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <memory>

#include "foundation/settings.h"
#include "platform/locale/nls.h"

namespace vlx {

// ---------------------------------------------------------- character sets

namespace {

struct TUnitRange {
    char16_t First;
    char16_t Last;
    // The implicit conversions let one list mix bare units and {first, last} pairs, both ends
    // included.
    TUnitRange(char16_t unit) : First(unit), Last(unit) {}
    TUnitRange(char16_t first, char16_t last) : First(first), Last(last) {}
};

// A set of the units of ranges and of the members of other sets.
std::unique_ptr<const TCharSetW> BuildSet(std::initializer_list<TUnitRange> ranges,
                                          std::initializer_list<const TCharSetW*> included = {}) {
    std::u16string units;
    // The counter is wider than a code unit, so a range ending at 0xFFFF would still end; a
    // char16_t would wrap to 0.
    for (const TUnitRange& r : ranges)
        for (char32_t u = r.First; u <= r.Last; ++u) units += char16_t(u);
    for (const TCharSetW* set : included)
        for (const intptr_t u : *set) units += char16_t(u);
    // Sources may overlap: in FileNameSeparatorSet, U+000B comes from both the range 0..31 and the
    // space set. Sorting first brings duplicates together, which unique needs, and gives members a
    // stable index.
    std::sort(units.begin(), units.end());
    units.erase(std::unique(units.begin(), units.end()), units.end());
    // The length is passed because unit 0 can be a member, as in FileNameCharSet, so a terminator
    // could not mark the end.
    return std::make_unique<const TCharSetW>(units.data(), int32_t(units.size()));
}

}  // namespace

const TCharSetW& SpaceSet() {
    static const auto set =
            BuildSet({0x000B, 0x0020, 0x00A0, 0x1680, {0x2000, 0x200B}, 0x202F, 0x205F, 0x3000, 0xFEFF});
    return *set;
}

const TCharSetW& SpaceTabSet() {
    static const auto set = BuildSet({0x0009}, {&SpaceSet()});
    return *set;
}

const TCharSetW& NonBreakingSpaceSet() {
    static const auto set = BuildSet({0x000B, 0x00A0, 0x202F, 0xFEFF});
    return *set;
}

const TCharSetW& HyphenSet() {
    static const auto set = BuildSet({0x000C, 0x000F, 0x002D, {0x2010, 0x2011}, {0x2013, 0x2015}});
    return *set;
}

const TCharSetW& SeparatorSet() {
    // The ampersand and the four units of SetApostropheClass (0x27, 0x60, 0x2018, 0x2019) are
    // absent, so a reset leaves them unknown rather than preset.
    static const auto set = BuildSet(
            {{2, 10}, 12,     16,     {0x21, 0x25}, {0x28, 0x2F}, {0x3A, 0x40}, {0x5B, 0x5F}, {0x7B, 0x7E}, 0xA1,
             0xA3,    0xA9,   0xAB,   0xAE,         0xB0,         0xBB,         0xBF,         0x2011,       0x2013,
             0x2014,  0x201C, 0x201D, 0x201E,       0x2026,       0x20AC,       0x2122},
            {&SpaceSet()});
    return *set;
}

const TCharSetW& WhiteSet() {
    static const auto set = BuildSet({{2, 9}}, {&SpaceSet()});
    return *set;
}

const TCharSetW& BreakSet() {
    static const auto set = BuildSet({{2, 8}});
    return *set;
}

const TCharSetW& QuoteSet() {
    static const auto set = BuildSet({0x22, 0x27, 0x60, 0xAB, 0xBB, 0x2018, 0x2019, 0x201C, 0x201D, 0x201E});
    return *set;
}

const TCharSetW& FileNameCharSet() {
    static const auto set =
            BuildSet({{0, 31}, 0x22, 0x2A, 0x2F, 0x3A, 0x3C, 0x3E, 0x3F, 0x5B, 0x5C, 0x5D, 0x7B, 0x7C, 0x7D});
    return *set;
}

const TCharSetW& FileNameSeparatorSet() {
    static const auto set = BuildSet({}, {&FileNameCharSet(), &SpaceSet()});
    return *set;
}

const TCharSetW& MarkSet() {
    // Keep the glyph table in step with this list: 2 has index 0, 0x20 index 6 and 0xA0 index 7,
    // and a new member shifts those after it.
    static const auto set = BuildSet({2, 4, 5, 11, 12, 15, 0x20, 0xA0});
    return *set;
}

const TCharSetW& LinkSet() {
    static const auto set =
            BuildSet({{'0', '9'}, {'A', 'Z'}, {'a', 'z'}, {0x21, 0x2F}, {0x3A, 0x40}, {0x5B, 0x5D}, 0x5F, 0x7E});
    return *set;
}

const TCharSetW& LinkTrimSet() {
    // The slash (0x2F) and the equals sign (0x3D) are left out, since an address can end in them.
    static const auto set =
            BuildSet({0x21, 0x22, 0x25, 0x26, 0x28, 0x29, {0x2B, 0x2E}, {0x3A, 0x3C}, {0x3E, 0x40}, 0x5D});
    return *set;
}

const TCharSetW& WordEdgeSet() {
    static const auto set = BuildSet({0x21, 0x22, 0x27, 0x28, 0x29, 0x2C, 0x2E, 0x3A, 0x3B, 0x3F, 0x60, 0xAB, 0xBB,
                                      0x2018, 0x2019, 0x201C, 0x201D, 0x201E});
    return *set;
}

// ------------------------------------------------------------ word classes

namespace {

// Both bits set, so one store of 0xFFFFFFFF marks sixteen units unknown.
constexpr uint32_t kUnknownClass = 3;

// Two bits for each of the 65,536 code units (16 KB). Entries are atomic
// because the word-completion thread reads classes while the UI thread may
// class a unit for the first time or change one.
class TWordClassCache {
public:
    TWordClassCache() { Reset(); }

    // The high twelve bits pick the word and the low four the bit pair: 0x0041 is in word 4 at
    // shift 2.
    uint32_t Get(char16_t ch) const { return (Words[ch >> 4].load(std::memory_order_relaxed) >> Shift(ch)) & 3; }
    void Set(char16_t ch, uint32_t wordClass) {
        const uint32_t mask = 3u << Shift(ch);
        const uint32_t bits = (wordClass & 3) << Shift(ch);
        std::atomic<uint32_t>& word = Words[ch >> 4];
        uint32_t old = word.load(std::memory_order_relaxed);
        // Sixteen units share a word, so a plain store could undo another thread's change to a
        // neighbour. A failed exchange reloads old, and the new value is worked out again from it.
        while (!word.compare_exchange_weak(old, (old & ~mask) | bits, std::memory_order_relaxed)) {}
    }
    void Reset() {
        for (auto& w : Words) w.store(0xFFFFFFFF, std::memory_order_relaxed);
        // The presets must follow the fill, which would wipe them.
        for (const intptr_t u : SeparatorSet()) Set(char16_t(u), kSeparatorClass);
        Set(0x000F, kWordCharClass);  // the optional hyphen joins the parts of a word
        // Superscript digits, ordinal indicator and fractions are not letters.
        for (const char16_t u : {0x00B2, 0x00B3, 0x00B9, 0x00BA, 0x00BC, 0x00BD, 0x00BE}) Set(u, kSeparatorClass);
    }

private:
    static uint32_t Shift(char16_t ch) { return uint32_t(ch & 15) * 2; }

    std::atomic<uint32_t> Words[65536 / 16];
};

TWordClassCache& WordClasses() {
    // Made on first use because the constructor calls SeparatorSet; this avoids depending on the
    // order of static initialisation.
    static TWordClassCache cache;
    return cache;
}

std::atomic<bool> gFileNameMode{false};

}  // namespace

int32_t IsWordDelimiter(char16_t ch) {
    // This mode neither reads nor writes the table, so the word classes are unchanged when it is
    // turned off.
    if (gFileNameMode.load(std::memory_order_relaxed)) return FileNameSeparatorSet().Contains(ch) ? 1 : 0;
    TWordClassCache& cache = WordClasses();
    uint32_t wordClass = cache.Get(ch);
    if (wordClass == kUnknownClass) {
        wordClass = IsCharAlphaNumericW(ch) ? kWordCharClass : kSeparatorClass;
        cache.Set(ch, wordClass);
    }
    return int32_t(wordClass);
}

// The tab counts as a non-space here: it is a separator but belongs to SpaceTabSet, not SpaceSet.
bool IsNonSpaceDelimiter(char16_t ch) { return IsWordDelimiter(ch) != 0 && !SpaceSet().Contains(ch); }

void SetWordClass(char16_t ch, int32_t wordClass) { WordClasses().Set(ch, uint32_t(wordClass)); }

void SetApostropheClass(int32_t wordClass) {
    // Any value but 0 and 1 takes the option, so 2 gives class 1 when the bit is set and 0 when it
    // is clear.
    if (wordClass != kWordCharClass && wordClass != kSeparatorClass)
        wordClass = (GeneralOptions.FlagsDOff & 0x1) ? kSeparatorClass : kWordCharClass;
    for (const char16_t u : {0x0027, 0x0060, 0x2018, 0x2019}) SetWordClass(u, wordClass);
}

// This also drops the apostrophe classes, so SetApostropheClass must be called again afterwards.
void ResetWordClasses() { WordClasses().Reset(); }

void SetFileNameMode(bool on) { gFileNameMode.store(on, std::memory_order_relaxed); }

bool FileNameMode() { return gFileNameMode.load(std::memory_order_relaxed); }

// ----------------------------------------------------------- single units

char16_t SpecialCharCode(char16_t ch) {
    // Apply this once only, as inputs and results overlap: U+00A0 gives 11, and 11 passed in again
    // gives 7.
    switch (ch) {
        case 0x0009: return 9;
        case 0x000B: return 7;
        case 0x000C: return 8;
        case 0x000F: return 6;
        case 0x0010:
        case 0x2011: return 12;
        case 0x001F:
        case 0x00AD: return 15;
        case 0x00A0: return 11;
        default: return 0;
    }
}

bool IsCjkChar(char16_t ch) {
    // The second range also takes in kana and CJK punctuation; Hangul syllables, from U+AC00, and
    // surrogates are outside.
    return (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x2FF0 && ch <= 0x9FFF) || (ch >= 0xF900 && ch <= 0xFAFF) ||
           (ch >= 0xFE30 && ch <= 0xFE4F);
}

int32_t LanguageGroup(uint32_t language) {
    constexpr uint32_t kFrench = 12;
    constexpr uint32_t kEnglishUnitedStates = 1033;
    // The low ten bits hold the primary language, so 0x040C and 0x0C0C both give 12. English is
    // compared whole: 2057 (United Kingdom) gives 0.
    if ((language & 0x3FF) == kFrench) return 2;
    return language == kEnglishUnitedStates ? 1 : 0;
}

std::u16string CurrencyWord(int32_t index) {
    static constexpr std::u16string_view kWords[] = {u"dollars", u"dollar", u"euros",  u"euro",   u"usd",
                                                     u"eur",     u"$",      u"\u20AC", u"\u00A3", u"\u00A5"};
    if (index < 0 || index >= int32_t(std::size(kWords))) return {};
    return std::u16string(kWords[index]);
}

}  // namespace vlx
