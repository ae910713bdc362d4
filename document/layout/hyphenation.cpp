/*
 * Finds where a word may be broken, from letter patterns and the user's exception words. Pattern
 * lines are split into keys and digits, sorted and built into a trie; a word is lower-cased,
 * framed by full stops and walked through the trie from each start, every gap keeping its largest
 * digit, and an odd digit allows a break. An exception word replaces the patterns' answer
 * entirely. The manager builds a language's data on first request and keeps it, and saving merges
 * the loaded languages' exceptions into the stored section. Matching works in member buffers, so
 * one data object serves one call at a time.
 */
#include "document/layout/hyphenation.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <string>

#include "foundation/config_manager.h"
#include "foundation/exception.h"
#include "foundation/file_utils.h"
#include "foundation/format.h"
#include "foundation/notifications.h"
#include "foundation/number_format.h"
#include "foundation/strings.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"
#include "platform/locale/localeinfo.h"
#include "proofing/spelling.h"

namespace vlx {

namespace {

// Where a key may match: anywhere from the word's first letter on, only at
// the word's start (a key that starts with "."), only at its end (a key that
// ends with "." and does not start with one).
enum TKeyKind : uint8_t { kKeyNone, kKeyFree, kKeyStart, kKeyEnd };

constexpr std::u16string_view kLeftMinKeyword = u"LEFTHYPHENMIN";
constexpr std::u16string_view kRightMinKeyword = u"RIGHTHYPHENMIN";
constexpr char16_t kWildcard = u'?';
constexpr char16_t kAnchor = u'.';

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Maps one code unit to exactly one, so gap positions in the folded word equal those in the
// original. Surrogates, and letters whose lower case needs more than 16 bits, stay as they are.
char16_t LowerCase(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    const UChar32 lower = u_tolower(UChar32(c));
    return lower <= 0xFFFF ? char16_t(lower) : c;
}

// An optionally signed decimal integer filling the whole text, within 32
// bits.
bool ParseInteger(std::u16string_view text, int32_t& value) {
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    if (!text.empty() && (text[0] == u'-' || text[0] == u'+')) ++i;
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (!IsDigit(text[i])) return false;
        v = v * 10 + (text[i] - u'0');
        // Stops long before 64 bits overflow, yet lets 2147483648 through because it is valid with
        // a minus sign; the test after the sign is applied refuses it without one.
        if (v > int64_t(INT32_MAX) + 1) return false;
    }
    v = negative ? -v : v;
    if (v > INT32_MAX) return false;
    value = int32_t(v);
    return true;
}

// The value after the keyword and one separator; 2 when it does not parse.
// A minimum outside 1..kMaxWordLength would address gaps outside the word,
// so it is brought inside.
int32_t ParseMinimum(std::u16string_view line, size_t keywordLength) {
    // The separator may be any character: "LEFTHYPHENMIN 3" reads from index 14 and gives 3. A
    // value of 0 becomes 1 and 99 becomes 48.
    int32_t value = 2;
    if (line.size() <= keywordLength + 1 || !ParseInteger(line.substr(keywordLength + 1), value)) return 2;
    return std::clamp(value, 1, TLangHyphData::kMaxWordLength);
}

// The start is tested first, so ".ab." counts as a start key; its closing full stop still has to
// match the one that Hyphenate puts after the word.
TKeyKind KindOfKey(std::u16string_view key) {
    if (key.empty()) return kKeyNone;
    if (key.front() == kAnchor) return kKeyStart;
    if (key.back() == kAnchor) return kKeyEnd;
    return kKeyFree;
}

// One parsed pattern while the trie is built: its key in the key pool and
// its digits in the digit pool.
struct TParsedPattern {
    uint32_t KeyStart;
    uint32_t FirstDigit;
    // Eight bits are enough for both: a key has at most 50 characters and so at most 51 gaps, with
    // one digit kept for each.
    uint8_t KeyLength;
    uint8_t DigitCount;
};

std::u16string LanguageName(int32_t language) {
    char16_t buffer[128] = {};
    // The returned length includes the terminating null, so 1 means an empty name and 0 a failure;
    // both fall back to the number.
    const int n = GetLocaleInfoW(LCID(language), LOCALE_SLANGUAGE, buffer, 128);
    if (n <= 1) return IntToStrW(language);
    return std::u16string(buffer, size_t(n - 1));
}

bool IsFile(const std::u16string& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

TLangHyphData::~TLangHyphData() = default;

// ---- Patterns ----

void TLangHyphData::LoadPatterns(const TStrings& lines) {
    LeftMin = RightMin = 2;
    Nodes.clear();
    Edges.clear();
    Digits.clear();

    std::u16string keys;
    std::vector<TParsedPattern> patterns;
    std::vector<TDigit> digits;
    const int32_t count = lines.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const std::u16string line = lines.GetW(i);
        std::u16string_view text = line;
        // Past the first two lines the keywords have no special meaning and such a line is read as
        // a pattern.
        if (i < 2 && text.starts_with(kLeftMinKeyword)) {
            LeftMin = ParseMinimum(text, kLeftMinKeyword.size());
            continue;
        }
        if (i < 2 && text.starts_with(kRightMinKeyword)) {
            RightMin = ParseMinimum(text, kRightMinKeyword.size());
            continue;
        }
        if (text.empty() || text[0] == u'#' || text[0] == u'%') continue;

        // One pass up to the first "/"; a key that grows beyond the longest
        // that can match ends the line's work at once.
        TParsedPattern p{uint32_t(keys.size()), uint32_t(digits.size()), 0, 0};
        bool tooLong = false;
        for (const char16_t c : text) {
            if (c == u'/') break;
            if (IsDigit(c)) {
                // Digits side by side address one gap: the largest counts.
                const uint8_t value = uint8_t(c - u'0');
                // The DigitCount test keeps this from touching the last digit of the previous
                // pattern. For "a12b" the 1 is stored at offset 1 and then raised to 2; a lone 0
                // is dropped because it can raise no gap.
                if (p.DigitCount && digits.back().Offset == p.KeyLength) {
                    digits.back().Value = std::max(digits.back().Value, value);
                } else if (value) {
                    digits.push_back({p.KeyLength, value});
                    ++p.DigitCount;
                }
                continue;
            }
            if (p.KeyLength == kMaxKeyLength) {
                tooLong = true;
                break;
            }
            keys += c;
            ++p.KeyLength;
        }
        if (tooLong || p.KeyLength == 0) {
            keys.resize(p.KeyStart);  // an empty key never matches
            digits.resize(p.FirstDigit);
            continue;
        }
        patterns.push_back(p);
    }
    // Leaves Nodes empty, which HasPatterns and Hyphenate take as having no patterns.
    if (patterns.empty()) return;

    const auto keyOf = [&](const TParsedPattern& p) {
        return std::u16string_view(keys).substr(p.KeyStart, p.KeyLength);
    };
    std::vector<int32_t> order(patterns.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = int32_t(i);
    // Sorting puts keys with a common prefix side by side, a shorter key before its extensions and
    // equal keys next to each other; the build below relies on all three.
    std::stable_sort(order.begin(), order.end(),
                     [&](int32_t a, int32_t b) { return keyOf(patterns[size_t(a)]) < keyOf(patterns[size_t(b)]); });

    // Builds the node of the keys order[lo..hi), which share their first
    // depth characters: the keys of exactly that length end here (they sort
    // first), the others go to one child per next character, whose edges
    // stand together.
    Nodes.emplace_back();
    // Lo to Hi is a half-open range in order and is never empty: the root has at least one
    // pattern, and each child gets at least the key that opened it.
    struct TTask {
        int32_t Node, Lo, Hi, Depth;
    };
    std::vector<TTask> tasks{{0, 0, int32_t(order.size()), 0}};
    std::array<uint8_t, kMaxKeyLength + 1> merged{};
    while (!tasks.empty()) {
        const TTask t = tasks.back();
        tasks.pop_back();
        int32_t lo = t.Lo;
        if (patterns[size_t(order[size_t(lo)])].KeyLength == t.Depth) {
            merged.fill(0);
            const std::u16string_view key = keyOf(patterns[size_t(order[size_t(lo)])]);
            for (; lo < t.Hi && patterns[size_t(order[size_t(lo)])].KeyLength == t.Depth; ++lo) {
                const TParsedPattern& p = patterns[size_t(order[size_t(lo)])];
                // Patterns with the same key are merged by the larger digit: "a1b" and "a2b" share
                // the key "ab" and leave 2 in gap 1.
                for (uint32_t d = p.FirstDigit; d < p.FirstDigit + p.DigitCount; ++d)
                    merged[digits[d].Offset] = std::max(merged[digits[d].Offset], digits[d].Value);
            }
            // This reference must not be used after the emplace_back below, which can move the
            // nodes; the later code therefore indexes Nodes anew.
            TNode& node = Nodes[size_t(t.Node)];
            node.Kind = KindOfKey(key);
            node.FirstDigit = int32_t(Digits.size());
            for (int32_t k = 0; k <= t.Depth; ++k)
                if (merged[size_t(k)]) Digits.push_back({uint8_t(k), merged[size_t(k)]});
            node.DigitCount = uint8_t(int32_t(Digits.size()) - node.FirstDigit);
        }
        if (lo == t.Hi) continue;

        // Keys that end at this depth were consumed above, so each remaining one has a character
        // here.
        const auto charAt = [&](int32_t i) {
            return keys[patterns[size_t(order[size_t(i)])].KeyStart + size_t(t.Depth)];
        };
        // Children only go on the task stack and add their edges later, so this node's edges stay
        // contiguous. They are added in ascending order, which the binary search in Child needs.
        const int32_t firstEdge = int32_t(Edges.size());
        int32_t edgeCount = 0;
        for (int32_t i = lo; i < t.Hi;) {
            const char16_t c = charAt(i);
            int32_t j = i + 1;
            while (j < t.Hi && charAt(j) == c) ++j;
            const int32_t child = int32_t(Nodes.size());
            Nodes.emplace_back();
            // The wildcard gets its own link and no edge, so MatchAt can follow it beside the
            // exact character.
            if (c == kWildcard) {
                Nodes[size_t(t.Node)].Wildcard = child;
            } else {
                Edges.push_back({c, child});
                ++edgeCount;
            }
            tasks.push_back({child, i, j, t.Depth + 1});
            i = j;
        }
        Nodes[size_t(t.Node)].FirstEdge = firstEdge;
        Nodes[size_t(t.Node)].EdgeCount = edgeCount;
    }
    Nodes.shrink_to_fit();
    Edges.shrink_to_fit();
    Digits.shrink_to_fit();
}

bool TLangHyphData::LoadPatternFile(std::u16string_view fileName) {
    // Emptied before the checks, so a failed load does not leave the patterns of an earlier one in
    // place.
    Nodes.clear();
    Edges.clear();
    Digits.clear();
    const std::u16string path(fileName);
    if (!IsFile(path)) return false;
    if (GetFileSizeByName(path) > kMaxPatternFileSize) return false;
    TStringList lines;
    try {
        lines.LoadFromFile(path);
    } catch (const Exception&) {
        return false;
    }
    LoadPatterns(lines);
    return true;
}

// Returns -1 when no edge carries the character; the wildcard is left to the caller. Short edge
// lists are scanned, longer ones searched by halves.
int32_t TLangHyphData::Child(const TNode& node, char16_t c) const {
    const TEdge* first = Edges.data() + node.FirstEdge;
    const TEdge* last = first + node.EdgeCount;
    if (node.EdgeCount <= 8) {
        for (const TEdge* e = first; e != last; ++e)
            if (e->Char == c) return e->Child;
        return -1;
    }
    const TEdge* e = std::lower_bound(first, last, c, [](const TEdge& edge, char16_t ch) { return edge.Char < ch; });
    return e != last && e->Char == c ? e->Child : -1;
}

// Raises the gap values by every key that matches Word from start on.
void TLangHyphData::MatchAt(int32_t start) {
    const int32_t length = int32_t(Word.size());
    // Each entry pairs a node with the position after the characters matched so far. The visiting
    // order does not matter, as gaps only take maximums.
    Walk.clear();
    Walk.emplace_back(0, start);
    while (!Walk.empty()) {
        const auto [index, pos] = Walk.back();
        Walk.pop_back();
        const TNode& node = Nodes[size_t(index)];
        if (node.DigitCount) {
            // A free key may not begin on the opening full stop, which a leading "?" would
            // otherwise match. An end key must finish at the end of Word, so a full stop inside
            // the word does not satisfy it.
            const bool applies = node.Kind == kKeyFree    ? start > 0
                                 : node.Kind == kKeyStart ? start == 0
                                                          : pos == length;
            if (applies) {
                for (int32_t d = node.FirstDigit; d < node.FirstDigit + node.DigitCount; ++d) {
                    uint8_t& value = Values[size_t(start + Digits[size_t(d)].Offset)];
                    value = std::max(value, Digits[size_t(d)].Value);
                }
            }
        }
        if (pos == length) continue;
        const int32_t child = Child(node, Word[size_t(pos)]);
        // Both branches are pursued, since an exact character and a wildcard can each lead to
        // further keys.
        if (child >= 0) Walk.emplace_back(child, pos + 1);
        if (node.Wildcard >= 0) Walk.emplace_back(node.Wildcard, pos + 1);
    }
}

void TLangHyphData::Hyphenate(std::u16string_view word, std::vector<int32_t>& positions) {
    positions.clear();
    // Capped before the conversion to 32 bits; one above the limit is enough for the next line to
    // refuse the word.
    const int32_t length = int32_t(std::min<size_t>(word.size(), size_t(kMaxWordLength) + 1));
    if (length == 0 || length > kMaxWordLength) return;

    Word.assign(1, kAnchor);
    for (const char16_t c : word) Word += LowerCase(c);
    Word += kAnchor;

    if (!ExceptionKeys.empty()) {
        const std::u16string_view key = std::u16string_view(Word).substr(1, size_t(length));
        const auto it = std::lower_bound(ExceptionKeys.begin(), ExceptionKeys.end(), key,
                                         [](const std::u16string& a, std::u16string_view b) { return a < b; });
        // A listed word skips both patterns and minimums. One stored without hyphens therefore
        // gets no break at all.
        if (it != ExceptionKeys.end() && *it == key) {
            ExceptionPositions(Exceptions[size_t(it - ExceptionKeys.begin())], positions);
            return;
        }
    }

    if (Nodes.empty() || length < LeftMin + RightMin) return;
    // One value per gap before each character of Word, and one after its
    // last, which a digit at the end of a key that ends there addresses.
    Values.assign(Word.size() + 1, 0);
    for (int32_t start = 0; start < int32_t(Word.size()); ++start) MatchAt(start);
    // Index m + 1 allows for the opening full stop. For "cabd" the pattern "a1b" matches from
    // index 2 and sets Values[3] to 1, so m = 2 gives "ca-bd"; adding "ca2b" raises that gap to 2,
    // which is even, and the break disappears.
    for (int32_t m = LeftMin; m <= length - RightMin; ++m)
        if (Values[size_t(m + 1)] & 1) positions.push_back(m);
}

// ---- Exceptions ----

void TLangHyphData::ExceptionPositions(std::u16string_view hyphenated, std::vector<int32_t>& positions) const {
    // Expects positions to be empty, as Hyphenate leaves it. "com-bi-na-tion" gives 3, 5 and 7,
    // while "-ab--cd-" gives only 2.
    int32_t letters = 0, letterCount = 0;
    for (const char16_t c : hyphenated)
        if (c != u'-') ++letterCount;
    for (const char16_t c : hyphenated) {
        if (c != u'-') {
            ++letters;
            continue;
        }
        // Hyphens at the ends and doubled hyphens of a damaged list give no
        // point.
        if (letters > 0 && letters < letterCount && (positions.empty() || positions.back() < letters))
            positions.push_back(letters);
    }
}

void TLangHyphData::SetExceptions(const std::vector<std::u16string>& words) {
    // The new list is built from copies before the old one is cleared, so the caller may pass the
    // result of ExceptionWords itself.
    std::vector<std::pair<std::u16string, std::u16string>> items;
    for (const std::u16string& w : words) {
        std::u16string key;
        for (const char16_t c : w)
            if (c != u'-') key += LowerCase(c);
        if (!key.empty()) items.emplace_back(std::move(key), w);
    }
    // Words with equal keys keep their given order, and the search in Hyphenate finds the first of
    // them, so the earliest entry decides.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ExceptionKeys.clear();
    Exceptions.clear();
    // The two vectors run in parallel: Hyphenate uses the index found in ExceptionKeys to read
    // Exceptions.
    for (auto& [key, word] : items) {
        ExceptionKeys.push_back(std::move(key));
        Exceptions.push_back(std::move(word));
    }
}

// ---- Manager ----

namespace {

constexpr std::string_view kSectionName = "Hyphenation";

// The stored exception words of the language from the settings' section.
std::vector<std::u16string> StoredExceptions(int32_t language) {
    std::vector<std::u16string> words;
    const std::string key = std::to_string(language);
    // Only the first line with the language's key is read.
    for (const auto& [name, value] : ConfigMan().Hyphenation.Lines) {
        if (name != key) continue;
        const std::u16string text = Utf8ToUtf16(BarsToLineBreaks(value));
        size_t from = 0;
        while (from <= text.size()) {
            size_t end = text.find(u"\r\n", from);
            if (end == std::u16string::npos) end = text.size();
            if (end > from) words.emplace_back(text.substr(from, end - from));
            // Steps over the two-character line break; after the last piece it lands beyond the
            // text and ends the loop. Empty pieces are skipped.
            from = end + 2;
        }
        break;
    }
    return words;
}

}  // namespace

THyphManager& THyphManager::Instance() {
    static THyphManager manager;
    return manager;
}

// An unsupported language is kept under its raw id, so later requests find the entry and the
// notification is not repeated. The reference stays valid while Items grows, since the data is
// held by pointer, but not after Clear.
TLangHyphData& THyphManager::ForLanguage(int32_t language) {
    const int32_t normalised = TSpellcheckManager::NormalizeLanguage(language);
    const int32_t id = normalised ? normalised : language;
    for (const auto& item : Items)
        if (item->Language == id) return *item;

    auto data = std::make_unique<TLangHyphData>(id);
    if (!normalised) {
        // Text marked as no language (primary language 0) is not
        // hyphenated, and says so to nobody.
        if (language & 0x3FF)
            PostNotification(kNotifyHyphenation,
                             Format(Txt(TText::HyphenationLanguageUnsupported), {Utf16ToUtf8(LanguageName(language))}));
    } else {
        TSpellcheckManager& spelling = SpellcheckManager();
        const std::u16string file = spelling.HyphenationFile(id);
        // An entry is made even when loading fails, so the file is not tried again on each
        // request; the language is noted once in the list of those without hyphenation.
        if (file.empty() || !data->LoadPatternFile(file)) {
            std::vector<int32_t>& without = spelling.LanguagesWithoutHyphenation;
            if (std::find(without.begin(), without.end(), id) == without.end()) without.push_back(id);
        }
    }
    // Done in every case, so the user's words work for a language without patterns too.
    data->SetExceptions(StoredExceptions(id));
    Items.push_back(std::move(data));
    return *Items.back();
}

void THyphManager::SaveExceptions(TKeptSection& section) {
    section.Name = std::string(kSectionName);
    std::vector<std::pair<std::string, std::string>> lines;
    for (auto& line : section.Lines) {
        // Lines of loaded languages are dropped here and written afresh below; the others are
        // carried over unchanged.
        const bool loaded = std::any_of(Items.begin(), Items.end(),
                                        [&](const auto& item) { return line.first == std::to_string(item->Language); });
        if (!loaded) lines.push_back(std::move(line));
    }
    for (const auto& item : Items) {
        const std::vector<std::u16string>& words = item->ExceptionWords();
        // A loaded language whose words were all removed gets no line, so its old list disappears
        // from the settings.
        if (words.empty()) continue;
        std::u16string text;
        // Joined with the same line break that StoredExceptions splits at, so the list can be read
        // back.
        for (size_t i = 0; i < words.size(); ++i) text += (i ? u"\r\n" : u"") + words[i];
        lines.emplace_back(std::to_string(item->Language), LineBreaksToBars(Utf16ToUtf8(text)));
    }
    section.Lines = std::move(lines);
}

void InstallHyphenation() {
    // The lambda asks for the manager only when it runs, so installing the hook does not create
    // it.
    SaveHyphenationExceptions = [](TKeptSection& section) { THyphManager::Instance().SaveExceptions(section); };
}

}  // namespace vlx
