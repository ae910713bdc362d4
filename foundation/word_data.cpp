/*
 * Loads, indexes, queries and saves the word lists of a language: inflected forms, homophones and
 * the user's own lists. TOverusedWordsStore::LangData is the way in; its first call decodes the
 * stored custom bytes, and a language without a record is built and loaded on demand. Group lists
 * hold comma-separated lines, and sorted index lists carry a word's line number in the object
 * slot, so a lookup goes from word to number to line. After a change to the custom lists,
 * IndexCustomWordLists must run before the next query.
 */
#include "foundation/word_data.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "foundation/assert.h"
#include "foundation/compression.h"
#include "foundation/encoding.h"
#include "foundation/exception.h"
#include "foundation/folders.h"
#include "foundation/format.h"
#include "foundation/streams.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"

namespace vlx {

namespace {

// An inflection file larger than this is taken as damaged (the largest
// language's groups take a few megabytes).
constexpr int64_t kMaxInflectionFileSize = 16 << 20;
// The code page of the inflection files.
constexpr uint32_t kInflectionCodePage = 1252;
constexpr int32_t kEnglish = 9;

// The number itself sits in the pointer-sized object slot, so nothing may dereference or free it.
// ObjectValue turns it back.
void* AsObject(int32_t value) { return reinterpret_cast<void*>(intptr_t(value)); }
int32_t ObjectValue(const TStringList& list, int32_t i) {
    return int32_t(reinterpret_cast<intptr_t>(list.GetObject(i)));
}

// A wide list; sorted lists compare by the language without case.
void MakeWide(TStringList& list, uint32_t language, bool sorted) {
    list.Wide = 1;
    list.Language = language;
    list.Sorted = sorted ? 1 : 0;
}

// Reads little-endian values from bytes; every read is checked against the
// end.
class TByteReader {
public:
    explicit TByteReader(std::span<const uint8_t> data) : data(data) {}
    size_t Left() const { return data.size() - pos; }
    bool Need(size_t n) const { return n <= Left(); }
    // The read methods move pos without a check of their own, so callers ask Need first.
    uint8_t U8() { return data[pos++]; }
    uint16_t U16() {
        const uint16_t v = uint16_t(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return v;
    }
    uint32_t U32() {
        const uint32_t v = uint32_t(data[pos]) | (uint32_t(data[pos + 1]) << 8) | (uint32_t(data[pos + 2]) << 16) |
                           (uint32_t(data[pos + 3]) << 24);
        pos += 4;
        return v;
    }
    std::string_view Bytes(size_t n) {
        const std::string_view v(reinterpret_cast<const char*>(data.data() + pos), n);
        pos += n;
        return v;
    }
    void Skip(size_t n) { pos += n; }

private:
    std::span<const uint8_t> data;
    size_t pos = 0;
};

// The comma-separated words of a line, without surrounding spaces; empty
// words are left out.
template <class Add>
void ForEachWord(std::u16string_view line, Add&& add) {
    size_t pos = 0;
    // The bound includes line.size() so that the text after a trailing comma is still visited, as
    // an empty word. "go, went,,gone " yields "go", "went" and "gone".
    while (pos <= line.size()) {
        size_t end = line.find(u',', pos);
        if (end == std::u16string_view::npos) end = line.size();
        std::u16string_view word = line.substr(pos, end - pos);
        while (!word.empty() && word.front() == u' ') word.remove_prefix(1);
        while (!word.empty() && word.back() == u' ') word.remove_suffix(1);
        if (!word.empty()) add(word);
        pos = end + 1;
    }
}

// The whole file, or nothing when it is missing, unreadable or too large
// (then damaged is set).
std::vector<uint8_t> ReadWholeFile(const std::u16string& path, bool& exists, bool& damaged) {
    exists = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    damaged = false;
    if (!exists) return {};
    try {
        TFileStream stream(path, fmOpenRead | fmShareDenyWrite);
        const int64_t size = stream.GetSize();
        if (size < 0 || size > kMaxInflectionFileSize) {
            damaged = true;
            return {};
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        if (size > 0 && stream.Read(bytes.data(), int32_t(size)) != int32_t(size)) {
            damaged = true;
            return {};
        }
        return bytes;
    } catch (const Exception&) {
        damaged = true;
        return {};
    }
}

// Groups from a compressed text resource of comma lists: every word of line
// i goes to words with object i; words is sorted afterwards.
void LoadGroupsResource(std::u16string_view name, TStringList& groups, TStringList& words) {
    groups.Clear();
    words.Clear();
    try {
        groups.LoadFromCompressedResource(name);
        groups.ExpandFrontCodedLists();
    } catch (const Exception&) {
        groups.Clear();
        return;
    }
    // With Sorted off the words are appended in line order and sorted once at the end. A word
    // found in several lines gets an entry for each, which GroupsOf collects.
    const uint8_t sorted = words.Sorted;
    words.Sorted = 0;
    for (int32_t i = 0; i < groups.Count; ++i)
        ForEachWord(groups.StringsW[i], [&](std::u16string_view w) { words.AddObjectW(w, AsObject(i)); });
    words.Sorted = sorted;
    words.Sort();
}

std::vector<int32_t>& MissingLanguages() {
    static std::vector<int32_t> languages;
    return languages;
}

// The group objects of every entry of index equal to word.
std::vector<int32_t> GroupsOf(const TOverusedWords_LangData& data, const TStringList& index, std::u16string_view word) {
    std::vector<int32_t> groups;
    int32_t at = 0;
    if (!index.FindW(word, at)) return groups;
    // FindW gives one position, but equal words lie side by side in a sorted index, so the range
    // grows both ways. With "their" at 4, 5 and 6 and a hit on 5, first becomes 4 and last 6.
    int32_t first = at, last = at;
    while (first > 0 && SameWord(data, index.StringsW[first - 1], word)) --first;
    while (last + 1 < index.Count && SameWord(data, index.StringsW[last + 1], word)) ++last;
    for (int32_t i = first; i <= last; ++i)
        if (SameWord(data, index.StringsW[i], word)) groups.push_back(ObjectValue(index, i));
    return groups;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}

// Decides whether EncodeCustomData writes the record. The ignored words count only when their text
// differs from the default, byte for byte, so the default must have the order and line ends that
// GetTextW produces, or an untouched English record would be saved.
bool HoldsOwnLists(const TOverusedWords_LangData& data) {
    return data.CustomInflections.Count > 0 || data.CustomHomophones.Count > 0 || data.CustomList4.Count > 0 ||
           Utf16ToUtf8(data.IgnoredWords.GetTextW()) != data.DefaultIgnored;
}

}  // namespace

// ------------------------------------------------- TOverusedWords_LangData

TOverusedWords_LangData::TOverusedWords_LangData(int32_t lang) : Lang(lang & 0x3FF) {
    const uint32_t language = uint32_t(Lang);
    // These lists stay unsorted because a line's position is the number that the index lists refer
    // to; sorting them would break those references. The lists below are sorted for FindW, and
    // must be so before text goes in.
    for (TStringList* list : {&InflectionGroups, &CustomInflections, &CustomHomophones})
        MakeWide(*list, language, false);
    for (TStringList* list : {&InflectedWords, &Homophones, &CustomInflectionIndex, &CustomHomophoneIndex,
                              &IgnoredWords, &CustomList4, &CaseList})
        MakeWide(*list, language, true);
    CaseList.CaseSensitive = 1;
    if (Lang == kEnglish) {
        DefaultIgnored = kDefaultIgnoredEnglish;
        IgnoredWords.SetTextW(Utf8ToUtf16(DefaultIgnored));
    }
}

// ------------------------------------------------------------ inflections

bool ReadInflectionFile(std::span<const uint8_t> data, TStringList& groups, TStringList& words) {
    groups.Clear();
    words.Clear();
    // Four bytes or fewer count as an empty file, not a damaged one. A missing file also ends
    // here, as its bytes are empty.
    if (data.size() <= 4) return true;
    const auto damaged = [&] {
        groups.Clear();
        words.Clear();
        return false;
    };
    // The layout is 4 skipped bytes, the group count, the groups with a 2-byte length each, the
    // word count, and the words, each as a length byte, text and a 4-byte group index.
    TByteReader r(data);
    if (!r.Need(8)) return damaged();
    r.Skip(4);
    const uint32_t groupCount = r.U32();
    // Every group takes at least its 2-byte length.
    if (groupCount > r.Left() / 2) return damaged();
    groups.SetCapacity(int32_t(groupCount));
    for (uint32_t g = 0; g < groupCount; ++g) {
        if (!r.Need(2)) return damaged();
        const uint16_t length = r.U16();
        if (!r.Need(length)) return damaged();
        groups.AddW(AnsiToWide(r.Bytes(length), kInflectionCodePage));
    }
    if (!r.Need(4)) return damaged();
    const uint32_t wordCount = r.U32();
    // Every word takes at least its length byte, one character and its
    // group index.
    if (wordCount > r.Left() / 6) return damaged();
    // The words are stored sorted and taken as they are.
    const uint8_t sorted = words.Sorted;
    // With Sorted off, AddObjectW appends and the file's order is kept. The loop leaves by break,
    // not return, so that the flag is restored; the count check afterwards reports the damage.
    words.Sorted = 0;
    words.SetCapacity(int32_t(wordCount));
    for (uint32_t w = 0; w < wordCount; ++w) {
        if (!r.Need(1)) break;
        const uint8_t length = r.U8();
        if (length == 0 || !r.Need(size_t(length) + 4)) break;
        const std::string_view text = r.Bytes(length);
        const int32_t group = int32_t(r.U32());
        if (group < 0 || uint32_t(group) >= groupCount) break;
        words.AddObjectW(AnsiToWide(text, kInflectionCodePage), AsObject(group));
    }
    words.Sorted = sorted;
    if (uint32_t(words.Count) != wordCount) return damaged();
    return true;
}

void LoadOverusedLangData(TOverusedWords_LangData& data) {
    const std::u16string name = u"infl" + IntToStrW(data.Lang) + u".dat";
    bool exists = false, damaged = false;
    const std::vector<uint8_t> bytes = ReadWholeFile(GetDataFolder(kSpellingFolder) + name, exists, damaged);
    if (!exists && data.Lang == kEnglish) {
        std::vector<int32_t>& missing = MissingLanguages();
        if (std::find(missing.begin(), missing.end(), 0x409) == missing.end()) missing.push_back(0x409);
    }
    if (damaged) {
        data.InflectionGroups.Clear();
        data.InflectedWords.Clear();
    } else {
        ReadInflectionFile(bytes, data.InflectionGroups, data.InflectedWords);
    }
    // Missing, damaged and empty files all leave no words, so one test sends them to the built-in
    // resource.
    if (data.InflectedWords.Count == 0)
        LoadGroupsResource(u"INFLECTEDFORMS_" + IntToStrW(data.Lang), data.InflectionGroups, data.InflectedWords);
    // The homophone lines are needed only while loading: AreRelated compares line numbers and
    // never reads the texts.
    TStringList homophoneGroups;
    MakeWide(homophoneGroups, uint32_t(data.Lang), false);
    LoadGroupsResource(u"HOMOPHONES_" + IntToStrW(data.Lang), homophoneGroups, data.Homophones);
    // The custom lists must be filled before this point; ParseStored therefore decodes a record
    // first and loads it afterwards.
    IndexCustomWordLists(data);
}

void IndexCustomWordLists(TOverusedWords_LangData& data) {
    TStringList& lines = data.CustomInflections;
    TStringList& index = data.CustomInflectionIndex;
    index.Clear();
    // A line sharing a word with an earlier line joins that line.
    for (int32_t i = 0; i < lines.Count;) {
        // A copy, because PutW and Delete change the list before the words of this line are
        // indexed.
        const std::u16string line = lines.StringsW[i];
        int32_t target = i;
        ForEachWord(line, [&](std::u16string_view w) {
            int32_t at = 0;
            if (target == i && index.FindW(w, at)) target = ObjectValue(index, at);
        });
        if (target != i) {
            lines.PutW(target, lines.StringsW[target] + u"," + line);
            lines.Delete(i);
        }
        ForEachWord(line, [&](std::u16string_view w) {
            int32_t at = 0;
            if (!index.FindW(w, at)) index.AddObjectW(w, AsObject(target));
        });
        // After a deletion the next line has moved to i, so i stays.
        if (target == i) ++i;
    }
    TStringList& homophones = data.CustomHomophones;
    data.CustomHomophoneIndex.Clear();
    for (int32_t i = 0; i < homophones.Count; ++i)
        ForEachWord(homophones.StringsW[i],
                    [&](std::u16string_view w) { data.CustomHomophoneIndex.AddObjectW(w, AsObject(i)); });
}

// InflectedWords serves only as the comparer here; the constructor gives the other lists the same
// language.
bool SameWord(const TOverusedWords_LangData& data, std::u16string_view a, std::u16string_view b) {
    return data.InflectedWords.CompareW(a, b, TStrings::TCompare::WithoutCase) == 0;
}

bool GetRelatedForms(const TOverusedWords_LangData& data, std::u16string_view word, TStrings& forms, void* object,
                     int32_t& lastCustom, int32_t& lastBuiltIn) {
    lastCustom = lastBuiltIn = -1;
    bool known = false;
    // Skips the word itself and forms already present. Custom lines are added first, so a form in
    // both sources counts as custom. The last indexes are those returned at the time of adding, so
    // they hold for a list that appends, not for one that inserts in sorted order.
    const auto addLine = [&](std::u16string_view line, int32_t& last) {
        ForEachWord(line, [&](std::u16string_view w) {
            if (SameWord(data, w, word) || forms.IndexOfW(w) >= 0) return;
            last = forms.AddObjectW(w, object);
        });
    };
    int32_t at = 0;
    if (data.CustomInflectionIndex.FindW(word, at)) {
        known = true;
        const int32_t line = ObjectValue(data.CustomInflectionIndex, at);
        if (line >= 0 && line < data.CustomInflections.Count)
            addLine(data.CustomInflections.StringsW[line], lastCustom);
    }
    if (data.InflectedWords.FindW(word, at)) {
        known = true;
        const int32_t group = ObjectValue(data.InflectedWords, at);
        if (group >= 0 && group < data.InflectionGroups.Count)
            addLine(data.InflectionGroups.StringsW[group], lastBuiltIn);
    }
    return known;
}

bool AreRelated(const TOverusedWords_LangData& data, std::u16string_view word1, std::u16string_view word2,
                const TStringList& index) {
    // Both words are looked up in the same index because line numbers of different lists have
    // nothing in common. A word found there is related to itself.
    const std::vector<int32_t> groups1 = GroupsOf(data, index, word1);
    if (groups1.empty()) return false;
    for (int32_t g : GroupsOf(data, index, word2))
        if (std::find(groups1.begin(), groups1.end(), g) != groups1.end()) return true;
    return false;
}

// ------------------------------------------------------------- CustomData

std::vector<std::unique_ptr<TOverusedWords_LangData>> DecodeCustomData(std::span<const uint8_t> stored,
                                                                       int32_t writtenByVersion, bool* damaged) {
    std::vector<std::unique_ptr<TOverusedWords_LangData>> records;
    if (damaged) *damaged = false;
    if (stored.empty()) return records;
    std::vector<uint8_t> raw;
    if (!InflateBounded(stored, kMaxCustomDataSize, raw)) {
        if (damaged) *damaged = true;
        return records;
    }
    const bool ansi = writtenByVersion <= kLastAnsiCustomDataVersion;
    // Each record is a 4-byte language and four texts with a 4-byte length in bytes, in the order
    // that EncodeCustomData writes.
    TByteReader r(raw);
    while (r.Left() > 0) {
        bool ok = r.Need(4);
        const int32_t lang = ok ? int32_t(r.U32()) : 0;
        std::u16string texts[4];
        for (std::u16string& text : texts) {
            if (!ok || !r.Need(4)) {
                ok = false;
                break;
            }
            const uint32_t length = r.U32();
            if (!r.Need(length)) {
                ok = false;
                break;
            }
            const std::string_view bytes = r.Bytes(length);
            // The code page comes from the low 16 bits of the stored language, while the record
            // keeps only the low 10.
            text = ansi ? AnsiToWide(bytes, AnsiCodePageOfLanguage(uint32_t(lang) & 0xFFFF)) : Utf8ToUtf16(bytes);
        }
        if (!ok) {
            if (damaged) *damaged = true;
            break;
        }
        // The constructor masks the language before it is compared, so 0x409 and 0x809 are both 9
        // and the second is dropped.
        auto data = std::make_unique<TOverusedWords_LangData>(lang);
        // A language stored twice keeps its first record.
        const bool seen = std::any_of(records.begin(), records.end(),
                                      [&](const auto& other) { return other->Lang == data->Lang; });
        if (seen) continue;
        data->CustomInflections.SetTextW(texts[0]);
        data->CustomHomophones.SetTextW(texts[1]);
        data->IgnoredWords.SetTextW(texts[2]);
        data->CustomList4.SetTextW(texts[3]);
        records.push_back(std::move(data));
    }
    return records;
}

std::vector<uint8_t> EncodeCustomData(const TOwnedList<TOverusedWords_LangData>& list) {
    std::vector<uint8_t> raw;
    for (const TOverusedWords_LangData* data : list) {
        if (!HoldsOwnLists(*data)) continue;
        PutU32(raw, uint32_t(data->Lang));
        for (const TStringList* text :
             {&data->CustomInflections, &data->CustomHomophones, &data->IgnoredWords, &data->CustomList4}) {
            const std::string bytes = Utf16ToUtf8(text->GetTextW());
            PutU32(raw, uint32_t(bytes.size()));
            raw.insert(raw.end(), bytes.begin(), bytes.end());
        }
    }
    if (raw.empty()) return {};
    // compressBound gives the largest size the packed data can take. compress2 replaces it with
    // the real length, to which the buffer is then cut.
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK) OutOfMemoryError();
    packed.resize(size);
    return packed;
}

// ------------------------------------------------------- the process's data

void TOverusedWordsStore::SetStoredCustomData(std::vector<uint8_t> bytes, int32_t writtenByVersion) {
    // Nothing is decoded here; the first LangData call does that. References from earlier LangData
    // calls must not be used after this.
    List.Clear();
    stored = std::move(bytes);
    storedVersion = writtenByVersion;
    parsed = false;
}

// Until the data is parsed, the stored bytes go back as they came, without being decoded.
std::vector<uint8_t> TOverusedWordsStore::CustomDataToSave() const { return parsed ? EncodeCustomData(List) : stored; }

void TOverusedWordsStore::ParseStored() {
    parsed = true;
    // Damage is not reported here: the records read before it are kept and the rest is dropped.
    for (auto& record : DecodeCustomData(stored, storedVersion)) {
        LoadOverusedLangData(*record);
        List.Add(std::move(record));
    }
    stored.clear();
}

TOverusedWords_LangData& TOverusedWordsStore::LangData(int32_t lang) {
    if (!parsed) ParseStored();
    const int32_t primary = lang & 0x3FF;
    for (TOverusedWords_LangData* data : List)
        if (data->Lang == primary) return *data;
    auto data = std::make_unique<TOverusedWords_LangData>(primary);
    LoadOverusedLangData(*data);
    // List owns the new record, so later calls for the same primary language return this one with
    // its changes.
    return *List.Add(std::move(data));
}

TOverusedWordsStore& OverusedWords() {
    static TOverusedWordsStore store;
    return store;
}

const std::vector<int32_t>& MissingWordDataLanguages() { return MissingLanguages(); }

const TStringList& TopLevelDomains() {
    static const TStringList& list = []() -> const TStringList& {
        static TStringList domains;
        // Set up before the text goes in, so that the entries are kept in sorted order.
        MakeWide(domains, 0, true);
        domains.SetTextW(u"au\rcom\rde\redu\rfr\rgov\rnet\rnz\rorg\rtv\ruk");
        return domains;
    }();
    return list;
}

}  // namespace vlx
