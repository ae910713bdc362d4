/*
 * Builds inflection files and stored custom data byte by byte, feeds them to the readers and
 * checks what lands in the word lists. InflFile lays out a file, SpellingFile puts one on disk for
 * the loader, and Record with Deflate makes compressed custom data. ObjectOf looks a word up in an
 * index and gives the group number kept with it. An inflection file that fails leaves both lists
 * empty, while custom data that inflates keeps the whole records before the damage. Custom lists
 * need indexing after their text is set and before related words are asked for.
 */
#include "foundation/word_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>

#include "foundation/folders.h"
#include "foundation/shell_helpers.h"
#include "foundation/unicode.h"

namespace vlx::test {
namespace {

// Low byte first, whatever the machine's own byte order: 0x1234 goes out as 34 12.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(v >> s));
}

struct TInflWord {
    std::string Text;  // Windows-1252
    // Index into the groups, counted from 0. It is signed so that a test can write -1, which goes
    // out as FF FF FF FF.
    int32_t Group;
};

// An inflection file: 4 unread bytes, the groups, the words.
std::vector<uint8_t> InflFile(const std::vector<std::string>& groups, const std::vector<TInflWord>& words) {
    std::vector<uint8_t> out{'I', 'N', 'F', 'L'};
    Put32(out, uint32_t(groups.size()));
    for (const std::string& g : groups) {
        Put16(out, uint16_t(g.size()));
        out.insert(out.end(), g.begin(), g.end());
    }
    Put32(out, uint32_t(words.size()));
    for (const TInflWord& w : words) {
        // One length byte here against two for a group: a word of 256 bytes would be written with
        // length 0.
        out.push_back(uint8_t(w.Text.size()));
        out.insert(out.end(), w.Text.begin(), w.Text.end());
        Put32(out, uint32_t(w.Group));
    }
    return out;
}

const std::vector<std::string> kGroups = {"go,goes,went", "run,runs,ran", "caf\xe9,caf\xe9s"};
// Sorted, each with the index of its group above: "went" has 0, the group "go,goes,went".
const std::vector<TInflWord> kWords = {{"caf\xe9", 2}, {"caf\xe9s", 2}, {"go", 0},   {"goes", 0},
                                       {"ran", 1},     {"run", 1},      {"runs", 1}, {"went", 0}};

std::unique_ptr<TOverusedWords_LangData> EnglishWithFile() {
    auto data = std::make_unique<TOverusedWords_LangData>(9);
    EXPECT_TRUE(ReadInflectionFile(InflFile(kGroups, kWords), data->InflectionGroups, data->InflectedWords));
    return data;
}

// The object slot carries a group index cast to pointer size and is not dereferenced here. An
// absent word gives -1, which no valid index can equal.
intptr_t ObjectOf(const TStringList& list, std::u16string_view word) {
    int32_t at = 0;
    return list.FindW(word, at) ? reinterpret_cast<intptr_t>(list.GetObject(at)) : -1;
}

TEST(InflectionFiles, ReadsGroupsAndSortedWords) {
    TOverusedWords_LangData data(9);
    ASSERT_TRUE(ReadInflectionFile(InflFile(kGroups, kWords), data.InflectionGroups, data.InflectedWords));
    EXPECT_EQ(data.InflectionGroups.Count, 3);
    EXPECT_EQ(data.InflectionGroups.GetW(2), u"caf\u00e9,caf\u00e9s");
    EXPECT_EQ(data.InflectedWords.Count, 8);
    // "RAN" finds "ran", so the lookup ignores case; 1 is the group "run,runs,ran".
    EXPECT_EQ(ObjectOf(data.InflectedWords, u"RAN"), 1);
    EXPECT_EQ(ObjectOf(data.InflectedWords, u"caf\u00e9s"), 2);
    // Four bytes or less are no file.
    const std::vector<uint8_t> tiny{1, 2, 3, 4};
    // This counts as success, yet the lists filled above must come out empty: short input also
    // replaces the old contents.
    EXPECT_TRUE(ReadInflectionFile(tiny, data.InflectionGroups, data.InflectedWords));
    EXPECT_EQ(data.InflectedWords.Count + data.InflectionGroups.Count, 0);
}

TEST(InflectionFiles, DamagedFilesEmptyBothLists) {
    const std::vector<uint8_t> good = InflFile(kGroups, kWords);
    // The group count is at bytes 4 to 7, the first group's length at 8 and 9, its text from 10.
    // So cuts at 5 and 7 split the count, 9 splits the length, and 12 leaves only "go" of the
    // first text.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
    // Truncated anywhere after the first 4 bytes.
    for (size_t n : {5ul, 7ul, 9ul, 12ul, good.size() / 2, good.size() - 5, good.size() - 1})
        cases.emplace_back("truncated to " + std::to_string(n), std::vector<uint8_t>(good.begin(), good.begin() + n));
    // Counts larger than the file can hold.
    cases.emplace_back("group count", InflFile(kGroups, kWords));
    // Lowest and highest byte of the group count: 3 becomes 0x7F0000FF, still positive as a signed
    // number, so a test for negative counts alone would let it through.
    cases.back().second[4] = 0xFF, cases.back().second[7] = 0x7F;
    std::vector<uint8_t> manyWords = InflFile(kGroups, {});
    // Drops the zero word count that InflFile wrote, so another can take its place. Read as
    // signed, 0xFFFFFFF0 is -16. The filler makes sure that some data does follow the count.
    manyWords.resize(manyWords.size() - 4);
    Put32(manyWords, 0xFFFFFFF0u);
    manyWords.insert(manyWords.end(), 40, 1);
    cases.emplace_back("word count", manyWords);
    cases.emplace_back("last word cut short", InflFile(kGroups, kWords));
    // Takes away the four index bytes and the "t" of "went".
    cases.back().second.resize(cases.back().second.size() - 5);
    // Group indexes outside the groups.
    cases.emplace_back("group index = count", InflFile(kGroups, {{"go", 3}}));
    cases.emplace_back("negative group index", InflFile(kGroups, {{"go", -1}}));
    // Without groups even index 0 is out of range; with the three groups used above, 0 to 2 are
    // valid.
    cases.emplace_back("index without groups", InflFile({}, {{"go", 0}}));
    // One empty word spoils the whole file, although a sound entry follows it.
    cases.emplace_back("empty word", InflFile(kGroups, {{"", 0}, {"go", 0}}));
    // A group length past the end.
    std::vector<uint8_t> longGroup = InflFile({"abc"}, {});
    // Byte 8 is the low byte of the length: 3 becomes 255, while only 7 bytes follow, "abc" and
    // the word count.
    longGroup[8] = 0xFF;
    cases.emplace_back("group length", longGroup);

    for (const auto& [name, bytes] : cases) {
        // Each case starts with filled lists, so the zero counts below show that a failed read
        // clears them.
        const auto data = EnglishWithFile();
        EXPECT_FALSE(ReadInflectionFile(bytes, data->InflectionGroups, data->InflectedWords)) << name;
        EXPECT_EQ(data->InflectionGroups.Count, 0) << name;
        EXPECT_EQ(data->InflectedWords.Count, 0) << name;
    }
}

// Writes infl<lang>.dat into the spelling data folder for one test.
class SpellingFile {
public:
    // The language goes into the name in decimal and must be the primary one, 7 and not 0x407, for
    // the loader to find the file.
    SpellingFile(int32_t lang, const std::vector<uint8_t>& bytes)
        : path(std::filesystem::path(Utf16ToUtf8(GetDataFolder(kSpellingFolder))) /
               ("infl" + std::to_string(lang) + ".dat")) {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        // Closing flushes the buffered bytes, so the loader sees the complete file while this
        // object is still alive.
        std::fclose(f);
    }
    // The next block may write the same name, and later tests must not find this file.
    ~SpellingFile() { std::filesystem::remove(path); }

private:
    std::filesystem::path path;
};

TEST(WordData, LoadsTheLanguagesFileAndFallsBackToNone) {
    {
        SpellingFile file(7, InflFile(kGroups, kWords));
        // Lang keeps just the primary language of 0x407, so the file for 7 is the one read.
        TOverusedWords_LangData german(0x407);
        EXPECT_EQ(german.Lang, 7);
        LoadOverusedLangData(german);
        EXPECT_EQ(german.InflectedWords.Count, 8);
        EXPECT_EQ(german.InflectionGroups.Count, 3);
    }
    {
        // A damaged file: the built-in resource is asked, which this build
        // does not have.
        std::vector<uint8_t> bad = InflFile(kGroups, kWords);
        // Cuts the last word's group index. Everything before it is sound, yet no partial lists
        // may remain.
        bad.pop_back();
        SpellingFile file(7, bad);
        TOverusedWords_LangData german(7);
        LoadOverusedLangData(german);
        EXPECT_EQ(german.InflectedWords.Count, 0);
        EXPECT_EQ(german.InflectionGroups.Count, 0);
        EXPECT_EQ(german.Homophones.Count, 0);
    }
    // A missing English file is reported once.
    for (int i = 0; i < 2; ++i) {
        // A new object each time round, so what was already reported has to be remembered outside
        // the language data.
        TOverusedWords_LangData english(9);
        LoadOverusedLangData(english);
    }
    // The entry is 0x409 although the objects were made with 9. The two iterators come from
    // separate calls, so both calls must return the same container.
    EXPECT_EQ(std::count(MissingWordDataLanguages().begin(), MissingWordDataLanguages().end(), 0x409), 1);
}

TEST(WordData, CustomGroupsThatShareAWordMerge) {
    TOverusedWords_LangData data(9);
    // The third row shares "large" with the first, and the fourth shares "tiny" with the second
    // once case and the blanks round the comma are ignored, so four rows become two.
    data.CustomInflections.SetTextW(u"big,large\r\nsmall,tiny\r\nlarge,huge\r\nTiny , wee");
    data.CustomHomophones.SetTextW(u"there,their\r\ntheir,they're");
    IndexCustomWordLists(data);
    ASSERT_EQ(data.CustomInflections.Count, 2);
    // Merging joins the row texts unchanged, so "large" stands twice here, but the index holds it
    // once.
    EXPECT_EQ(data.CustomInflections.GetW(0), u"big,large,large,huge");
    EXPECT_EQ(data.CustomInflections.GetW(1), u"small,tiny,Tiny , wee");
    EXPECT_EQ(data.CustomInflectionIndex.Count, 6);
    // The objects are row numbers after merging: "huge" was entered in the third row and now leads
    // to 0.
    for (std::u16string_view w : {u"big", u"large", u"huge"}) EXPECT_EQ(ObjectOf(data.CustomInflectionIndex, w), 0);
    for (std::u16string_view w : {u"small", u"tiny", u"wee"}) EXPECT_EQ(ObjectOf(data.CustomInflectionIndex, w), 1);
    // Homophone groups do not merge.
    EXPECT_EQ(data.CustomHomophones.Count, 2);
    // "their" has an entry for each of its groups: there, their, their and they're make 4.
    EXPECT_EQ(data.CustomHomophoneIndex.Count, 4);
    EXPECT_TRUE(AreRelated(data, u"there", u"THEIR", data.CustomHomophoneIndex));
    EXPECT_TRUE(AreRelated(data, u"their", u"they're", data.CustomHomophoneIndex));
    // Sharing "their" does not relate the two; both words must stand in one group.
    EXPECT_FALSE(AreRelated(data, u"there", u"they're", data.CustomHomophoneIndex));
    EXPECT_FALSE(AreRelated(data, u"nowhere", u"there", data.CustomHomophoneIndex));
}

TEST(WordData, RelatedFormsComeFromBothIndexes) {
    const auto english = EnglishWithFile();
    TOverusedWords_LangData& data = *english;
    data.CustomInflections.SetTextW(u"run,sprint");
    IndexCustomWordLists(data);
    std::unique_ptr<TStringList> forms(NewWideStringList());
    int32_t lastCustom = 0, lastBuiltIn = 0;
    ASSERT_TRUE(GetRelatedForms(data, u"Run", *forms, nullptr, lastCustom, lastBuiltIn));
    // Custom forms come before built-in ones, and the word asked for is left out whatever its
    // case.
    EXPECT_EQ(forms->GetTextW(), u"sprint\r\nruns\r\nran");
    // Positions in forms of the last entry from each source: "sprint" is at 0 and "ran" at 2. With
    // no form from a source the value is -1, as for "walk" below.
    EXPECT_EQ(lastCustom, 0);
    EXPECT_EQ(lastBuiltIn, 2);
    EXPECT_TRUE(AreRelated(data, u"went", u"GOES", data.InflectedWords));
    EXPECT_FALSE(AreRelated(data, u"went", u"ran", data.InflectedWords));
    EXPECT_FALSE(GetRelatedForms(data, u"walk", *forms, nullptr, lastCustom, lastBuiltIn));
    EXPECT_EQ(lastCustom, -1);
    EXPECT_EQ(lastBuiltIn, -1);
}

// compressBound gives the worst case; compress writes the real length back to size, and the rest
// must be cut off or it would be stored too.
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(size);
    compress(out.data(), &size, raw.data(), uLong(raw.size()));
    out.resize(size);
    return out;
}

// There is no text count or end mark, so callers must pass all four texts; with fewer, the next
// record's bytes would be taken for a missing text.
std::vector<uint8_t> Record(uint32_t lang, const std::vector<std::string>& texts) {
    std::vector<uint8_t> out;
    Put32(out, lang);
    for (const std::string& t : texts) {
        Put32(out, uint32_t(t.size()));
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

TEST(CustomData, RoundTrip) {
    TOwnedList<TOverusedWords_LangData> list;
    TOverusedWords_LangData* english = list.Add(std::make_unique<TOverusedWords_LangData>(9));
    english->CustomInflections.SetTextW(u"big,large\r\nsmall,tiny");
    english->IgnoredWords.AddW(u"so,so");
    TOverusedWords_LangData* german = list.Add(std::make_unique<TOverusedWords_LangData>(7));
    german->CustomList4.SetTextW(u"\u00fcber\r\nStra\u00dfe");
    german->CustomHomophones.SetTextW(u"Meer,mehr");
    // Only the default ignored words: nothing of its own, not written.
    list.Add(std::make_unique<TOverusedWords_LangData>(0x409));

    // Starts as true, so the check passes only if the decoder itself clears it.
    bool damaged = true;
    // One past the last version with code page text, so the strings are read as UTF-8.
    const auto records = DecodeCustomData(EncodeCustomData(list), kLastAnsiCustomDataVersion + 1, &damaged);
    EXPECT_FALSE(damaged);
    ASSERT_EQ(records.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const TOverusedWords_LangData& in = *list.Item(int32_t(i));
        const TOverusedWords_LangData& out = *records[i];
        EXPECT_EQ(out.Lang, in.Lang);
        EXPECT_EQ(out.CustomInflections.GetTextW(), in.CustomInflections.GetTextW());
        EXPECT_EQ(out.CustomHomophones.GetTextW(), in.CustomHomophones.GetTextW());
        EXPECT_EQ(out.IgnoredWords.GetTextW(), in.IgnoredWords.GetTextW());
        EXPECT_EQ(out.CustomList4.GetTextW(), in.CustomList4.GetTextW());
    }
    // Nothing of their own: nothing to store.
    TOwnedList<TOverusedWords_LangData> plain;
    plain.Add(std::make_unique<TOverusedWords_LangData>(9));
    plain.Add(std::make_unique<TOverusedWords_LangData>(12));
    EXPECT_TRUE(EncodeCustomData(plain).empty());
}

TEST(CustomData, OldSettingsHoldTheLanguagesCodePage) {
    // The record's language picks the code page: E4 E0 are U+0434 U+0430 in cp1251 but would be
    // two accented Latin letters in Windows-1252.
    const std::vector<uint8_t> stored = Deflate(Record(0x419, {"\xe4\xe0", "", "", ""}));  // Russian, cp1251
    const auto old = DecodeCustomData(stored, kLastAnsiCustomDataVersion);
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0]->CustomInflections.GetW(0), u"\u0434\u0430");
    const auto utf8 = DecodeCustomData(Deflate(Record(0x419, {"\xd0\xb4\xd0\xb0", "", "", ""})), 50000017);
    ASSERT_EQ(utf8.size(), 1u);
    EXPECT_EQ(utf8[0]->CustomInflections.GetW(0), u"\u0434\u0430");
}

TEST(CustomData, DamagedStreams) {
    const std::vector<uint8_t> first = Record(9, {"a,b", "", "", "x"});
    std::vector<uint8_t> overlong = first;
    const std::vector<uint8_t> second = Record(7, {"c,d", "", "", ""});
    overlong.insert(overlong.end(), second.begin(), second.begin() + 4);
    // Claims 4294967295 bytes where 16 follow. Added to a 32-bit position it would wrap, so it has
    // to be compared with what is left.
    Put32(overlong, 0xFFFFFFFFu);  // the second record's first length
    overlong.insert(overlong.end(), 16, 'x');
    std::vector<uint8_t> shortTail = first;
    // Two of the four bytes of a language number.
    shortTail.insert(shortTail.end(), {7, 0});
    // Compresses to very little, but inflates to one byte more than is allowed.
    const std::vector<uint8_t> bomb(kMaxCustomDataSize + 1, 0);
    std::vector<uint8_t> truncatedStream = Deflate(first);
    // A zlib stream ends with a four-byte checksum and only three bytes go, so the text itself is
    // complete; still nothing is kept.
    truncatedStream.resize(truncatedStream.size() - 3);

    const struct {
        const char* Name;
        std::vector<uint8_t> Stored;
        // Whole records in front of the damage, which are still returned. It is 0 when the stream
        // itself fails.
        size_t Kept;
    } cases[] = {
            {"not zlib", {'n', 'o', 't', ' ', 'z', 'l', 'i', 'b'}, 0},
            {"stream cut short", truncatedStream, 0},
            {"inflates beyond the bound", Deflate(bomb), 0},
            {"length beyond the data", Deflate(overlong), 1},
            {"record cut short", Deflate(shortTail), 1},
    };
    for (const auto& c : cases) {
        bool damaged = false;
        const auto records = DecodeCustomData(c.Stored, 50000017, &damaged);
        EXPECT_TRUE(damaged) << c.Name;
        ASSERT_EQ(records.size(), c.Kept) << c.Name;
        if (c.Kept) {
            EXPECT_EQ(records[0]->CustomInflections.GetW(0), u"a,b") << c.Name;
        }
    }
}

TEST(CustomData, StoredBytesStayUntilALanguageIsAskedFor) {
    TOverusedWordsStore store;
    const std::vector<uint8_t> garbage{1, 2, 3, 4, 5};
    store.SetStoredCustomData(garbage, 50000017);
    // Until they are parsed, the bytes are handed back exactly as they came, even when unreadable.
    EXPECT_EQ(store.CustomDataToSave(), garbage);
    // Asking for a language parses the bytes. The garbage yields no records, and a plain English
    // entry has nothing to store.
    store.LangData(9);
    EXPECT_TRUE(store.Parsed());
    EXPECT_TRUE(store.CustomDataToSave().empty());

    store.SetStoredCustomData(Deflate(Record(7, {"klein,kleiner", "", "", ""})), 50000017);
    // Setting new bytes drops the languages made before, and the new ones stay unparsed until the
    // next call.
    EXPECT_EQ(store.Languages().Count, 0);
    TOverusedWords_LangData& german = store.LangData(0x807);
    EXPECT_EQ(&store.LangData(7), &german);
    EXPECT_EQ(ObjectOf(german.CustomInflectionIndex, u"kleiner"), 0);
    german.CustomList4.AddW(u"mehr");
    // Once parsed, saving encodes the live lists, so a word added through the reference is
    // included.
    const auto saved = DecodeCustomData(store.CustomDataToSave(), 50000017);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]->CustomList4.GetTextW(), u"mehr");
}

TEST(TopLevelDomains, SortedListOfTheKnownDomains) {
    const TStringList& domains = TopLevelDomains();
    EXPECT_EQ(domains.GetTextW(), u"au\r\ncom\r\nde\r\nedu\r\nfr\r\ngov\r\nnet\r\nnz\r\norg\r\ntv\r\nuk");
    // The ending is compared without regard to case, and only with the fixed list above, so "io"
    // is unknown.
    EXPECT_TRUE(HasKnownTopLevelDomain(u"example.NZ"));
    EXPECT_FALSE(HasKnownTopLevelDomain(u"example.io"));
}

}  // namespace
}  // namespace vlx::test
