/*
 * Tests the string lists in their UTF-8, ANSI code page and wide forms. Helpers turn a list into
 * its items or its saved bytes and feed raw bytes into one, so that tables can state exact input
 * and output. Loading and saving go through memory streams or files, and the other tests cover
 * sorting, moving, searching, growth, front coding and file name duplicates. A wide view of the
 * items is the common ground on which lists of different encodings are compared.
 */
#include "foundation/strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "foundation/exception.h"
#include "foundation/streams.h"
#include "foundation/unicode.h"

namespace vlx {
namespace {

std::vector<std::u16string> Items(const TStrings& list) {
    std::vector<std::u16string> out;
    for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(list.GetW(i));
    return out;
}

std::string Bytes(const TStrings& list) {
    TMemoryStream stream;
    list.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory), static_cast<size_t>(stream.Size));
}

void LoadBytes(TStrings& list, const std::string& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The write leaves the position at the end, where a load would find nothing.
    stream.SetPosition(0);
    list.LoadFromStream(stream);
}

enum class Kind { Utf8, Ansi1252, Ansi1251, Wide };

std::unique_ptr<TStringList> Make(Kind kind) {
    switch (kind) {
        case Kind::Utf8: return std::unique_ptr<TStringList>(NewStringList());
        // The language chooses the code page: 1033 gives 1252 and 1049 gives 1251.
        case Kind::Ansi1252: return std::unique_ptr<TStringList>(NewAnsiStringListForLanguage(1033));
        case Kind::Ansi1251: return std::unique_ptr<TStringList>(NewAnsiStringListForLanguage(1049));
        case Kind::Wide: return std::unique_ptr<TStringList>(NewWideStringList());
    }
    return nullptr;
}

// Loading: the mark or AssumeUtf8 decide UTF-8, else the list's code page.
TEST(StringLists, LoadTable) {
    struct Case {
        Kind kind;
        std::string bytes;
        bool assumeUtf8;
        std::vector<std::u16string> want;
    };
    // CR LF and LF CR each count as one break, but LF LF as two with an empty item between. A
    // break at the very end adds no item. A NUL ends the text, so "a\0b\r\nc" gives only "a". A
    // mark wins over the list's code page, as the second 1251 case shows.
    const Case cases[] = {
            {Kind::Utf8, "a\r\nb", false, {u"a", u"b"}},
            {Kind::Utf8, "a\r\n", false, {u"a"}},
            {Kind::Utf8, "", false, {}},
            {Kind::Utf8, "x\n\ry", false, {u"x", u"y"}},
            {Kind::Utf8, "a\r\n\r\nb", false, {u"a", u"", u"b"}},
            {Kind::Utf8, "a\rb\nc", false, {u"a", u"b", u"c"}},
            {Kind::Utf8, "a\n\nb", false, {u"a", u"", u"b"}},
            {Kind::Utf8, std::string("a\0b\r\nc", 6), false, {u"a"}},
            {Kind::Utf8, "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", false, {u"\u00e9t\u00e9"}},
            // No mark: a UTF-8 list converts from the system ANSI code page.
            {Kind::Utf8, "caf\xE9", false, {u"caf\u00e9"}},
            {Kind::Utf8, "caf\xC3\xA9", true, {u"caf\u00e9"}},
            {Kind::Wide, "\xEF\xBB\xBF\xE2\x82\xAC", false, {u"\u20ac"}},
            {Kind::Wide, "\x80", false, {u"\u20ac"}},
            {Kind::Ansi1251, "\xC0\xC1", false, {u"\u0410\u0411"}},
            {Kind::Ansi1251, "\xEF\xBB\xBF\xD0\x90", false, {u"\u0410"}},
            {Kind::Ansi1252, "\x80", false, {u"\u20ac"}},
            // Invalid UTF-8 after a mark becomes U+FFFD, the rest survives.
            {Kind::Wide,
             "\xEF\xBB\xBF"
             "a\xFF"
             "b",
             false,
             {u"a\uFFFDb"}},
    };
    for (const auto& c : cases) {
        auto list = Make(c.kind);
        // The flag is a shared counter, so it must be lowered again right after the load;
        // otherwise later cases such as the lone byte 0x80 would be read as UTF-8.
        if (c.assumeUtf8) ++AssumeUtf8;
        LoadBytes(*list, c.bytes);
        if (c.assumeUtf8) --AssumeUtf8;
        EXPECT_EQ(Items(*list), c.want) << c.bytes;
    }
}

// Saving: UTF-8, CR LF between items, none after the last, the mark only
// when a byte is 0x80 or above.
TEST(StringLists, SaveTable) {
    struct Case {
        Kind kind;
        std::vector<std::u16string> items;
        std::string want;
    };
    // An ANSI list also saves as UTF-8: U+0410 becomes D0 90 behind the mark, not the single byte
    // C0 of its code page. The mark is what lets the reload below recognize it.
    const Case cases[] = {
            {Kind::Utf8, {u"abc"}, "abc"},
            {Kind::Utf8, {u"a", u"b"}, "a\r\nb"},
            {Kind::Utf8, {}, ""},
            {Kind::Utf8, {u"\u00e9"}, "\xEF\xBB\xBF\xC3\xA9"},
            {Kind::Wide, {u"x", u"", u"\u4e2d"}, "\xEF\xBB\xBFx\r\n\r\n\xE4\xB8\xAD"},
            {Kind::Ansi1251, {u"\u0410"}, "\xEF\xBB\xBF\xD0\x90"},
            {Kind::Ansi1252, {u"plain"}, "plain"},
    };
    for (const auto& c : cases) {
        auto list = Make(c.kind);
        for (const auto& item : c.items) list->AddW(item);
        EXPECT_EQ(Bytes(*list), c.want);
        // And what was saved loads back to the same items.
        auto again = Make(c.kind);
        LoadBytes(*again, Bytes(*list));
        EXPECT_EQ(Items(*again), c.items);
    }
}

TEST(StringLists, FilesRoundTripAndMissingFileReadsEmpty) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / "strings-test";
    fs::create_directories(dir);
    const std::u16string name = Utf8ToUtf16((dir / "list.txt").string());
    std::unique_ptr<TStringList> list(NewWideStringList());
    list->AddW(u"eins");
    list->AddW(u"zw\u00f6lf");
    list->SaveToFile(name);
    std::unique_ptr<TStringList> back(NewStringList());
    // The file was written by a wide list and is read by a UTF-8 one; the mark, present because of
    // the ö, tells the reader the encoding.
    back->LoadFromFile(name);
    EXPECT_EQ(Items(*back), Items(*list));

    // The list still holds two items here, so a count of 0 shows that loading a missing file
    // empties it.
    back->LoadFromFile(Utf8ToUtf16((dir / "missing.txt").string()));
    EXPECT_EQ(back->GetCount(), 0);
    // A file that cannot be created raises instead of silently doing nothing.
    EXPECT_THROW(list->SaveToFile(Utf8ToUtf16((dir / "no-such-folder" / "x.txt").string())), Exception);
    fs::remove_all(dir);
}

TEST(StringLists, SortedFindAddsBeforeEqualItems) {
    std::unique_ptr<TStringList> list(NewStringList());
    // "B" and "b" count as equal. Find gives the first index of such a run and Add inserts there,
    // so the third item lands at 0 and duplicates are kept.
    list->Sorted = 1;
    list->Add("B");
    list->Add("b");
    int32_t index = -1;
    EXPECT_TRUE(list->Find("b", index));
    EXPECT_EQ(index, 0);
    const int32_t at = list->Add("b");
    EXPECT_EQ(at, 0);
    EXPECT_EQ(list->GetCount(), 3);
}

TEST(StringLists, SortByLanguage) {
    // Swedish puts ö after z; German sorts it with o.
    const std::vector<std::u16string> words = {u"\u00f6l", u"zebra", u"apa", u"ost"};
    struct Case {
        uint32_t language;
        std::vector<std::u16string> want;
    };
    const Case cases[] = {
            {1053, {u"apa", u"ost", u"zebra", u"\u00f6l"}},
            {1031, {u"apa", u"\u00f6l", u"ost", u"zebra"}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TStringList> list(NewWideStringList());
        // The language has to be set before the sort, because it decides the order.
        list->Language = c.language;
        for (const auto& w : words) list->AddW(w);
        list->SetSorted(true);
        EXPECT_EQ(Items(*list), c.want) << c.language;
        int32_t index = -1;
        EXPECT_TRUE(list->FindW(u"ZEBRA", index));  // Find ignores case by default
    }
}

TEST(StringLists, MoveObjectsAndPrefix) {
    std::unique_ptr<TStringList> list(NewStringListFromText("a\nb\nc\nd"));
    // The target index is counted before the item is taken out: moving 0 to 3 puts "a" in front of
    // "d", which leaves it at index 2.
    list->Move(0, 3);
    EXPECT_EQ(list->GetTextStr(), "b\r\nc\r\na\r\nd");
    list.reset(NewStringListFromText("a\nb\nc\nd"));
    list->Move(3, 0);
    EXPECT_EQ(list->GetTextStr(), "d\r\na\r\nb\r\nc");

    // With no object stored yet, nil is found at index 0; after the PutObject below, the same
    // search gives 3.
    EXPECT_EQ(list->IndexOfObject(nullptr), 0);
    int marker = 0;
    list->PutObject(2, &marker);
    EXPECT_EQ(list->IndexOfObject(nullptr), 3);  // the highest index holding nil
    EXPECT_EQ(list->ObjectOf("b"), &marker);
    // Deleting "d" shifts "b" from 2 to 1, and its object must move along with it.
    list->Delete(0);
    EXPECT_EQ(list->GetObject(1), &marker);

    std::unique_ptr<TStringList> words(NewWideStringListFromText(u"a\nabc"));
    EXPECT_EQ(words->IndexOfPrefixW(u"ab"), 1);
    // An empty prefix matches no item, rather than the first one.
    EXPECT_EQ(words->IndexOfPrefixW(u""), -1);
    EXPECT_EQ(words->IndexOfW(u"ABC"), 1);  // linear search ignores case
}

TEST(StringLists, GrowSteps) {
    TStringList list;
    std::vector<int32_t> seen;
    for (int i = 0; i < 9; ++i) {
        list.Grow();
        seen.push_back(list.Capacity);
    }
    // Steps of 8 up to 24, then of 32 up to 152, then a quarter of the capacity rounded down: 152
    // + 38 = 190 and 190 + 47 = 237.
    EXPECT_EQ(seen, (std::vector<int32_t>{8, 16, 24, 56, 88, 120, 152, 190, 237}));
}

TEST(StringLists, AssignAcrossEncodingsAndBarredText) {
    std::unique_ptr<TStringList> ansi(NewAnsiStringListForLanguage(1049));
    ansi->AddW(u"\u0416\u0443\u043a");
    ansi->AddW(u"b");
    std::unique_ptr<TStringList> wide(NewWideStringList());
    wide->Assign(ansi.get());
    EXPECT_EQ(Items(*wide), Items(*ansi));
    EXPECT_TRUE(wide->IsEqual(*ansi));
    // The barred text joins the items with two bars.
    EXPECT_EQ(wide->GetTextBarredW(), u"\u0416\u0443\u043a||b");
}

TEST(StringLists, FrontCoding) {
    std::unique_ptr<TStringList> list(NewStringList());
    list->Add("apple\tfruit");
    // A control character stands for the number of characters kept from the same tab field of the
    // item before, counted from 0x0D: 0x10 keeps 3, so "app" + "ly", and 0x0E keeps 1, so "f" +
    // "lat".
    list->Add(std::string("\x10") +
              "ly\t\x0E"
              "lat");  // 3 chars of "apple", 1 of "fruit"
    // 0x0F keeps 2, so "ap" + "e". The literals are apart because a hex escape would take in the
    // "e" as another digit.
    list->Add(std::string("\x0F") + "e");
    list->ExpandFrontCoding();
    EXPECT_EQ(list->Get(1), "apply\tflat");
    EXPECT_EQ(list->Get(2), "ape");

    std::unique_ptr<TStringList> lists(NewWideStringList());
    // Here the coding runs within one item, between its comma-separated entries: 0x11 keeps 4,
    // "hous" + "ing", and 0x0E keeps the "h" before "x".
    lists->AddW(
            u"house,\x11"
            u"ing,\x0E"
            u"x");
    lists->ExpandFrontCodedLists();
    EXPECT_EQ(lists->GetW(0), u"house,housing,hx");
}

TEST(StringLists, DuplicateFileNames) {
    std::unique_ptr<TStringList> list(NewWideStringListFromText(u"/a/Report.rtf\n/b/notes.txt\n/c/report.RTF\n/d/x"));
    // The caller owns the returned list and hands it back through RecycleList. It holds the
    // indexes of items whose file names match without regard to folder or case, here 0 and 2.
    std::unique_ptr<TList, void (*)(TList*)> dups(list->FindDuplicateFileNames(), RecycleList);
    ASSERT_EQ(dups->Count, 2);
    EXPECT_EQ(dups->Items[0], 0);
    EXPECT_EQ(dups->Items[1], 2);
}

TEST(StringLists, CharSet) {
    const char16_t chars[] = {u' ', u',', u'.', u'?'};
    TCharSetW set(chars, 4);
    EXPECT_TRUE(set.Contains(u','));
    EXPECT_FALSE(set.Contains(u'a'));
    // A null array is accepted when the count is 0.
    TCharSetW empty(nullptr, 0);
    EXPECT_FALSE(empty.Contains(u' '));
}

}  // namespace
}  // namespace vlx
