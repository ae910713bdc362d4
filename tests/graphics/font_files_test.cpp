// Font files: Unicode blocks, character maps (sound and damaged), the font
// files of the installed families with their four styles, and subsets that
// open again with the same glyphs and advances.

#include "graphics/font_files.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/memory.h"
#include "foundation/unicode.h"
#include "platform/gdi/gdi.h"
#include "tests/platform/gdi/font_fixture.h"

namespace vlx {
namespace {

using test::BuildCffFont;
using test::BuildCollection;
using test::ReadFileBytes;
using test::WriteFileBytes;

// ---- building character maps

void Put16(std::vector<uint8_t>& o, uint32_t v) {
    // Font tables are big-endian, so the high byte goes first. Bits above the lower 16 are
    // dropped.
    o.push_back(uint8_t(v >> 8));
    o.push_back(uint8_t(v));
}
void Put32(std::vector<uint8_t>& o, uint32_t v) {
    Put16(o, v >> 16);
    Put16(o, v & 0xFFFF);
}

// One run of character codes, both ends included. Without Glyphs a code's glyph is code + Delta
// modulo 65536. With Glyphs there must be one entry for each code from Start to End, and Delta is
// added to the entries that are not 0.
struct TSeg {
    uint16_t Start, End;
    uint16_t Delta = 0;
    std::vector<uint16_t> Glyphs;  // given: the glyphs come from the glyph array
};

// A format 4 subtable; the closing 0xFFFF segment is added.
std::vector<uint8_t> Format4(std::vector<TSeg> segs) {
    // The format requires a last segment that ends at 0xFFFF. Its delta of 1 makes 0xFFFF + 1 wrap
    // to glyph 0, the missing glyph.
    segs.push_back({0xFFFF, 0xFFFF, 1, {}});
    const size_t n = segs.size();
    std::vector<uint8_t> o;
    Put16(o, 4);
    Put16(o, 0);  // length, set below
    Put16(o, 0);
    // The header holds twice the segment count. The three search hints after it stay 0, so the
    // reader has to accept a table without useful hints.
    Put16(o, uint32_t(n * 2));
    Put16(o, 0);
    Put16(o, 0);
    Put16(o, 0);
    for (const auto& s : segs) Put16(o, s.End);
    // A reserved word separates the end codes from the start codes.
    Put16(o, 0);
    for (const auto& s : segs) Put16(o, s.Start);
    for (const auto& s : segs) Put16(o, s.Delta);
    size_t glyphsBefore = 0;
    for (size_t i = 0; i < n; ++i) {
        // The offset counts bytes from its own place in the array: first over the entries from
        // this one to the end, then over the glyphs of earlier segments. With 4 segments and
        // glyphs only in the third (i = 2), it is (4 - 2) * 2 + 0 = 4, which lands on the first
        // glyph. An offset of 0 means that only the delta applies.
        Put16(o, segs[i].Glyphs.empty() ? 0 : uint32_t((n - i) * 2 + glyphsBefore * 2));
        glyphsBefore += segs[i].Glyphs.size();
    }
    for (const auto& s : segs)
        for (uint16_t g : s.Glyphs) Put16(o, g);
    // The length is known only now. It has 16 bits and the table takes 16 + 8n bytes plus the
    // glyph array, so even the 2001 segments used below fit with 16024 bytes.
    o[2] = uint8_t(o.size() >> 8);
    o[3] = uint8_t(o.size());
    return o;
}

// Each group is first code, last code and first glyph, and the glyph number rises with the code:
// {0x1F600, 0x1F601, 20} gives glyphs 20 and 21. The header takes 16 bytes and each group 12.
std::vector<uint8_t> Format12(const std::vector<std::array<uint32_t, 3>>& groups) {
    std::vector<uint8_t> o;
    Put16(o, 12);
    Put16(o, 0);
    Put32(o, uint32_t(16 + 12 * groups.size()));
    Put32(o, 0);
    Put32(o, uint32_t(groups.size()));
    for (const auto& g : groups)
        for (uint32_t v : g) Put32(o, v);
    return o;
}

// The platform and encoding pair tells the reader what the codes mean: 3,1 is Windows Unicode, 3,0
// a Windows symbol font, 3,10 full Unicode and 1,0 Macintosh Roman.
struct TSub {
    uint16_t Platform, Encoding;
    std::vector<uint8_t> Data;
};

std::vector<uint8_t> Cmap(const std::vector<TSub>& subs) {
    std::vector<uint8_t> o;
    Put16(o, 0);
    Put16(o, uint32_t(subs.size()));
    // Offsets count from the start of the whole table, and the first subtable follows the 4-byte
    // header and the 8-byte records. With three subtables it starts at 4 + 24 = 28.
    uint32_t at = uint32_t(4 + 8 * subs.size());
    for (const auto& s : subs) {
        Put16(o, s.Platform);
        Put16(o, s.Encoding);
        Put32(o, at);
        at += uint32_t(s.Data.size());
    }
    for (const auto& s : subs) o.insert(o.end(), s.Data.begin(), s.Data.end());
    return o;
}

// Both ends are included, so Range(32, 255) has 224 codes.
std::vector<char32_t> Range(char32_t first, char32_t last) {
    std::vector<char32_t> r;
    for (char32_t c = first; c <= last; ++c) r.push_back(c);
    return r;
}

// Clears what an earlier run left behind, so that a scan finds only this run's files. The path is
// fixed by the name, so each test needs a name of its own, or one would delete the files of
// another.
std::string TempFolder(const std::string& name) {
    const auto p = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

// ---- Unicode blocks

TEST(UnicodeBlocks, RowsAscendWithoutOverlapAndHaveNames) {
    for (int32_t i = 0; i < kUnicodeBlockCount; ++i) {
        EXPECT_LE(UnicodeBlocks[i].First, UnicodeBlocks[i].Last);
        if (i > 0) {
            // Strictly less keeps the ranges apart, so a code belongs to one row at most.
            EXPECT_LT(UnicodeBlocks[i - 1].Last, UnicodeBlocks[i].First);
        }
        EXPECT_NE(std::string(Txt(UnicodeBlocks[i].Name)), "");
    }
    EXPECT_STREQ(Txt(UnicodeBlocks[1].Name), "Latin-1");
    EXPECT_STREQ(Txt(UnicodeBlocks[9].Name), "Cyrillic Supplementary");
}

TEST(UnicodeBlocks, BlockOfACodePoint) {
    // The codes sit at the edges: 0x7F and 0x80 on either side of the border between rows 0 and 1,
    // 0x10 before the first row, 0x1A20 in a gap between rows, and 0xFFF0 just after the end of
    // row 119.
    const struct {
        uint32_t Code;
        int32_t Row;
    } cases[] = {{0x10, kNoUnicodeBlock},   {0x20, 0},     {0x41, 0},     {0x7F, 0},     {0x80, 1},
                 {0x1A20, kNoUnicodeBlock}, {0x4E00, 100}, {0x9FFF, 100}, {0xFFEF, 119}, {0xFFF0, kNoUnicodeBlock},
                 {0x10000, kNoUnicodeBlock}};
    for (const auto& c : cases) EXPECT_EQ(UnicodeBlockOf(c.Code), c.Row) << std::hex << c.Code;
    EXPECT_EQ(UnicodeBlocks[100].Name, TText::BlockCjkUnifiedIdeographs);
}

// ---- character maps

TEST(CharacterMap, Format4CodesAndGlyphs) {
    // 1..40 through the delta (codes below 32 are not taken), 120..170
    // without 128..159, and three codes through the glyph array.
    const auto table = Cmap({{3, 1, Format4({{1, 40, 100, {}}, {120, 170, 0, {}}, {0x400, 0x402, 5, {7, 0, 9}}})}});
    std::vector<char32_t> chars;
    std::vector<uint16_t> glyphs;
    bool unicode = false;
    EXPECT_EQ(ParseCharacterMap(table, chars, &glyphs, &unicode, true), TCmapStatus::Read);
    EXPECT_TRUE(unicode);
    // The wanted list leaves out the codes below 32, the control codes 128 to 159 and the 0xFFFF
    // of the closing segment. Code 0x401 stays in although its glyph is 0.
    std::vector<char32_t> want = Range(32, 40);
    for (char32_t c : Range(120, 170))
        if (c < 128 || c > 159) want.push_back(c);
    for (char32_t c : Range(0x400, 0x402)) want.push_back(c);
    EXPECT_EQ(chars, want);
    ASSERT_EQ(glyphs.size(), chars.size());
    EXPECT_EQ(glyphs.front(), 132);            // 32 + 100
    EXPECT_EQ(glyphs[glyphs.size() - 3], 12);  // 7 + 5
    EXPECT_EQ(glyphs[glyphs.size() - 2], 0);   // an empty entry stays 0
    EXPECT_EQ(glyphs.back(), 14);
}

TEST(CharacterMap, SymbolFontsMoveDownFromF000) {
    // The delta wraps on purpose: 3 - 0xF020 becomes 0x0FE3 in 16 bits, and 0xF020 + 0x0FE3 =
    // 0x10003 is cut to glyph 3.
    const auto table = Cmap({{3, 0, Format4({{0xF020, 0xF0FF, uint16_t(3 - 0xF020), {}}})}});
    std::vector<char32_t> chars;
    EXPECT_EQ(ParseCharacterMap(table, chars, nullptr, nullptr, true), TCmapStatus::Read);
    // Here 0x80 to 0x9F are kept, unlike in a Unicode map, because a symbol font's codes there are
    // ordinary characters.
    EXPECT_EQ(chars, Range(0x20, 0xFF));
}

TEST(CharacterMap, Format12ReplacesFormat4OnlyWhenAllowed) {
    const auto table = Cmap({{3, 1, Format4({{0x41, 0x43, uint16_t(1 - 0x41), {}}})},
                             {3, 10, Format12({{0x41, 0x42, 10}, {0x1F600, 0x1F601, 20}})},
                             {3, 1, Format4({{0x61, 0x62, 0, {}}})}});
    std::vector<char32_t> chars;
    std::vector<uint16_t> glyphs;
    EXPECT_EQ(ParseCharacterMap(table, chars, &glyphs, nullptr, true), TCmapStatus::Read);
    // The format 12 map replaces both format 4 maps, also the one listed after it, so 0x43, 0x61
    // and 0x62 are gone.
    EXPECT_EQ(chars, (std::vector<char32_t>{0x41, 0x42, 0x1F600, 0x1F601}));
    EXPECT_EQ(glyphs, (std::vector<uint16_t>{10, 11, 20, 21}));
    // The same vectors are passed again, so the reader must replace their old contents rather than
    // add to them.
    EXPECT_EQ(ParseCharacterMap(table, chars, &glyphs, nullptr, false), TCmapStatus::Read);
    EXPECT_EQ(chars, (std::vector<char32_t>{0x41, 0x42, 0x43, 0x61, 0x62}));
}

TEST(CharacterMap, SeveralMapsGiveEachCodeOnceInOrder) {
    // The second map starts lower than the first, so appending its codes would break the order.
    // Codes 0x50 and 0x51 are in both: for 0x50 the first map gives 0x51 and the second would give
    // 0x52.
    const auto table = Cmap({{3, 1, Format4({{0x50, 0x52, 1, {}}})}, {3, 0, Format4({{0x40, 0x51, 2, {}}})}});
    std::vector<char32_t> chars;
    std::vector<uint16_t> glyphs;
    ParseCharacterMap(table, chars, &glyphs, nullptr, true);
    EXPECT_EQ(chars, Range(0x40, 0x52));
    EXPECT_EQ(glyphs[size_t(0x50 - 0x40)], 0x51);  // the first map keeps its glyph
}

TEST(CharacterMap, TablesWithoutAUsableMapCoverTheEightBitCodes) {
    const struct {
        std::vector<uint8_t> Table;
        TCmapStatus Status;
    } cases[] = {
            {Cmap({{1, 0, Format4({{0x41, 0x5A, 0, {}}})}}), TCmapStatus::NoUnicodeMap},  // Macintosh only
            {Cmap({{3, 10, Format12({{0x41, 0x42, 1}})}}), TCmapStatus::NoUnicodeMap},    // format 12 not allowed
            {{}, TCmapStatus::Damaged},
            {{0, 0, 0, 9}, TCmapStatus::Damaged},            // records past the end
            {Cmap({{3, 1, {0, 4}}}), TCmapStatus::Damaged},  // a cut subtable
    };
    for (const auto& c : cases) {
        std::vector<char32_t> chars;
        std::vector<uint16_t> glyphs;
        // Starts as true, so the check below shows that the reader clears it.
        bool unicode = true;
        EXPECT_EQ(ParseCharacterMap(c.Table, chars, &glyphs, &unicode, false), c.Status);
        EXPECT_FALSE(unicode);
        // The fallback is all of 32 to 255, with 128 to 159 included, and every glyph is 0 because
        // no map supplied one.
        EXPECT_EQ(chars, Range(32, 255));
        EXPECT_EQ(glyphs, std::vector<uint16_t>(224, 0));
    }
}

TEST(CharacterMap, InconsistentMapsAreRefusedQuickly) {
    // Segments that overlap over and over, and groups that claim the whole
    // code space many times: work stays bounded and the map is refused.
    std::vector<TSeg> overlapping(2000, TSeg{32, 0xFFFE, 0, {}});
    // Read in full, the 400 groups would name about 446 million codes, and the 2000 segments
    // above, with 65503 codes each, about 131 million.
    std::vector<std::array<uint32_t, 3>> groups(400, {0, 0x10FFFF, 0});
    const struct {
        std::vector<uint8_t> Table;
    } cases[] = {
            {Cmap({{3, 1, Format4(overlapping)}})},
            {Cmap({{3, 10, Format12(groups)}})},
            {Cmap({{3, 1, Format4({{0x60, 0x40, 0, {}}})}})},    // start after end
            {Cmap({{3, 10, Format12({{0x50, 0x40, 0}})}})},      // the same in a group
            {Cmap({{3, 10, Format12({{0x41, 0x110000, 0}})}})},  // past the last code point
    };
    for (const auto& c : cases) {
        std::vector<char32_t> chars;
        EXPECT_EQ(ParseCharacterMap(c.Table, chars, nullptr, nullptr, true), TCmapStatus::Damaged);
        // A list with each code point at most once cannot be longer than this, however often the
        // table repeats itself.
        EXPECT_LE(chars.size(), 0x110000u);
    }
    // A sound map beside a damaged one is still read.
    std::vector<char32_t> chars;
    // The second subtable ends after three bytes. The status reports the damage, yet the codes of
    // the sound map are kept, so Damaged alone does not mean that the list is the fallback.
    const auto mixed = Cmap({{3, 1, Format4({{0x41, 0x42, 0, {}}})}, {3, 0, {0, 4, 0}}});
    EXPECT_EQ(ParseCharacterMap(mixed, chars, nullptr, nullptr, true), TCmapStatus::Damaged);
    EXPECT_EQ(chars, (std::vector<char32_t>{0x41, 0x42}));
}

TEST(CharacterMap, DamagedBytesNeverBreakTheReader) {
    const auto sound = Cmap(
            {{3, 1,
              Format4({{32, 126, 0, {}}, {0x400, 0x40F, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}})},
             {3, 10, Format12({{0x10000, 0x10010, 5}})}});
    // The fixed seed makes each run damage the same bytes, so a failing round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        auto table = sound;
        for (int k = 0; k < 4; ++k) table[rng() % table.size()] = uint8_t(rng());
        // Every fifth round also cuts the table short, possibly to nothing.
        if (round % 5 == 0) table.resize(rng() % table.size());
        std::vector<char32_t> chars;
        std::vector<uint16_t> glyphs;
        // The status is not checked, because a damaged table may by chance still be a valid one.
        // What must hold in each case is checked below: some codes, one glyph for each code, and
        // strictly rising codes.
        ParseCharacterMap(table, chars, &glyphs, nullptr, round % 2 == 0);
        ASSERT_FALSE(chars.empty());
        ASSERT_EQ(glyphs.size(), chars.size());
        // Looks for a neighbour pair whose left code is not smaller than its right one, so it
        // catches duplicates as well as a wrong order.
        ASSERT_TRUE(std::adjacent_find(chars.begin(), chars.end(), std::greater_equal<char32_t>()) == chars.end());
    }
}

TEST(CharacterMap, ReadFromTheFontOfADC) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Liberation Sans");
    HGDIOBJ old = SelectObject(dc, font);
    std::vector<char32_t> chars;
    std::vector<uint16_t> glyphs;
    bool unicode = false;
    EXPECT_EQ(ReadCharacterMap(dc, chars, &glyphs, &unicode, true), TCmapStatus::Read);
    EXPECT_TRUE(unicode);
    for (char32_t c : {U'A', U'z', U'\u00E9', U'\u20AC'})
        EXPECT_TRUE(std::binary_search(chars.begin(), chars.end(), c)) << uint32_t(c);
    // U+0085 lies in the range 128 to 159 that the reader leaves out of Unicode maps.
    EXPECT_FALSE(std::binary_search(chars.begin(), chars.end(), U'\u0085'));
    // The position of a code in the sorted list is also the position of its glyph.
    const size_t a = size_t(std::lower_bound(chars.begin(), chars.end(), U'A') - chars.begin());
    WORD glyph = 0;
    GetGlyphIndicesW(dc, u"A", 1, &glyph, 0);
    EXPECT_EQ(glyphs[a], glyph);
    // The font has to be out of the DC before it is deleted. This also brings the stock font back
    // for the next check.
    SelectObject(dc, old);
    DeleteObject(font);
    // A DC without a font of its own still answers (the stock font's map).
    EXPECT_NE(ReadCharacterMap(dc, chars, nullptr, nullptr, true), TCmapStatus::Damaged);
    EXPECT_FALSE(chars.empty());
    DeleteDC(dc);
}

// ---- font files

TEST(FontFiles, InstalledFamiliesWithTheirFourStyles) {
    TFontFiles files;
    ScanFontFiles(files);
    for (uint8_t style = 0; style < 4; ++style) {
        // The lower-case name must find the family too, so the lookup ignores case.
        const TFontFileRecord* r = files.Find(u"liberation sans", style);
        ASSERT_NE(r, nullptr) << int(style);
        EXPECT_EQ(r->Style, style);
        // PresentStyle equal to the wanted style shows that the family has a file of its own for
        // it and nothing was borrowed.
        EXPECT_EQ(r->PresentStyle, style);
        EXPECT_EQ(r->FaceIndex, 0);
        EXPECT_TRUE(std::filesystem::exists(Utf16ToUtf8(r->Path)));
    }
    EXPECT_EQ(files.Find(u"Liberation Sans", kStyleBold)->PostScriptName, u"LiberationSans-Bold");
    EXPECT_EQ(files.Find(u"No Such Family", 0), nullptr);
    FreeFontFiles(files);
    EXPECT_TRUE(files.Files.empty());
}

TEST(FontFiles, MissingStylesBorrowFromThePresentOnes) {
    const std::string folder = TempFolder("vlx_font_files_styles");
    ASSERT_TRUE(WriteFileBytes(folder + "/b-bold.otf", BuildCffFont(u"Vlx Pair", 1, {{u'A', 600}})));
    ASSERT_TRUE(WriteFileBytes(folder + "/a-regular.otf", BuildCffFont(u"Vlx Pair", 0, {{u'A', 500}})));
    ASSERT_TRUE(WriteFileBytes(folder + "/c-italic.otf", BuildCffFont(u"Vlx Slant", 2, {{u'A', 500}})));
    TFontFiles files;
    ScanFontFolders({Utf8ToUtf16(folder)}, files);
    // Two families with four styles each give 8 entries, though only three files exist.
    ASSERT_EQ(files.Families.size(), 8u);
    // A missing bold italic takes the bold file before the regular one, and a missing italic takes
    // the regular file, not the bold. A family with only an italic uses it for every style. Style
    // keeps what was asked for, while PresentStyle tells what the file really holds.
    const struct {
        std::u16string_view Family;
        uint8_t Wanted;
        const char* File;
        uint8_t Present;
    } cases[] = {
            {u"Vlx Pair", kStyleRegular, "/a-regular.otf", kStyleRegular},
            {u"Vlx Pair", kStyleBold, "/b-bold.otf", kStyleBold},
            {u"Vlx Pair", kStyleItalic, "/a-regular.otf", kStyleRegular},
            {u"Vlx Pair", kStyleBoldItalic, "/b-bold.otf", kStyleBold},
            {u"Vlx Slant", kStyleRegular, "/c-italic.otf", kStyleItalic},
            {u"Vlx Slant", kStyleBoldItalic, "/c-italic.otf", kStyleItalic},
    };
    for (const auto& c : cases) {
        const TFontFileRecord* r = files.Find(c.Family, c.Wanted);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Style, c.Wanted);
        EXPECT_EQ(r->PresentStyle, c.Present);
        EXPECT_EQ(Utf16ToUtf8(r->Path), folder + c.File);
    }
    EXPECT_EQ(files.Find(u"Vlx Pair", kStyleBold)->PostScriptName, u"VlxPair-Bold");
}

TEST(FontFiles, CollectionsGiveEachFaceItsIndex) {
    const std::string folder = TempFolder("vlx_font_files_collection");
    const auto collection = BuildCollection(
            {BuildCffFont(u"Vlx Coll One", 0, {{u'A', 500}}), BuildCffFont(u"Vlx Coll Two", 1, {{u'A', 500}})});
    ASSERT_TRUE(WriteFileBytes(folder + "/pair.ttc", collection));
    TFontFiles files;
    // The result counts the faces added, not the files.
    EXPECT_EQ(AddFontFile(Utf8ToUtf16(folder + "/pair.ttc"), files), 2);
    // Adding a file by itself only records its faces. The last check below, a regular style
    // borrowed from a bold face, depends on this step.
    CompleteFontFamilies(files);
    EXPECT_EQ(files.Find(u"Vlx Coll One", kStyleRegular)->FaceIndex, 0);
    EXPECT_EQ(files.Find(u"Vlx Coll Two", kStyleBold)->FaceIndex, 1);
    EXPECT_EQ(files.Find(u"Vlx Coll Two", kStyleRegular)->PresentStyle, kStyleBold);
}

TEST(FontFiles, DamagedFilesAreSkipped) {
    const auto font = BuildCffFont(u"Vlx Sound", 0, {{u'A', 500}});
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({});
    bad.push_back(std::vector<uint8_t>(font.begin(), font.begin() + 40));  // cut in the directory
    bad.push_back(std::vector<uint8_t>(font.begin(), font.end() - 60));    // the name table cut
    bad.push_back(std::vector<uint8_t>(100, 0x41));
    {
        auto far = font;  // every table offset outside the file
        // The directory starts after 12 bytes and has 16-byte records with the table offset at
        // byte 8. Setting its top byte to 0x7F moves the offset to 0x7F000000 or beyond.
        for (size_t t = 0; t < 8; ++t) far[12 + 16 * t + 8] = 0x7F;
        bad.push_back(far);
    }
    {
        auto many = font;  // a table count past the end
        // Bytes 4 and 5 hold the table count, so a high byte of 0xFF claims at least 65280 tables.
        many[4] = 0xFF;
        bad.push_back(many);
    }
    {
        std::vector<uint8_t> ttc{'t', 't', 'c', 'f', 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};  // 4 billion faces
        bad.push_back(ttc);
    }
    bad.push_back(BuildCffFont(u"", 0, {{u'A', 500}}));  // no family name
    TFontFiles files;
    for (const auto& data : bad) EXPECT_EQ(AddFontFileData(data, u"/bad", files), 0);
    EXPECT_TRUE(files.Files.empty());
    EXPECT_EQ(AddFontFile(u"/no/such/file.ttf", files), 0);
    // A sound font is still accepted into the same list after all the refused ones.
    EXPECT_EQ(AddFontFileData(font, u"/sound", files), 1);
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        auto data = font;
        // The damage stays in the first 300 bytes, where the table directory lies. The sample font
        // must be at least that long.
        for (int k = 0; k < 6; ++k) data[rng() % 300] = uint8_t(rng());
        AddFontFileData(data, u"/random", files);
    }
    CompleteFontFamilies(files);
    // Damaged copies may be taken or refused, but no family entry may point outside the file list.
    // A negative index fails as well, since the cast turns it into a huge number.
    for (const auto& e : files.Families) ASSERT_LT(size_t(e.File), files.Files.size());
}

// ---- subsets

std::vector<uint32_t> TableTags(const TMemory& font) {
    // Reads the directory without checking the size, so the font must already be known to be
    // complete.
    std::vector<uint32_t> tags;
    const uint8_t* d = font.Data;
    const size_t n = size_t(d[4]) << 8 | d[5];
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* e = d + 12 + 16 * i;
        tags.push_back(uint32_t(e[0]) << 24 | uint32_t(e[1]) << 16 | uint32_t(e[2]) << 8 | e[3]);
    }
    return tags;
}

// The array has room for four characters and the closing zero, so short tags need their trailing
// space, as in "cvt ". The casts keep a negative char from spilling into the higher bytes.
constexpr uint32_t Tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

// The glyph and unscaled advance of every character in a font's bytes.
std::vector<std::pair<unsigned, long>> GlyphsAndAdvances(const uint8_t* data, size_t size, int index,
                                                         std::u16string_view text) {
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    FT_Face face = nullptr;
    std::vector<std::pair<unsigned, long>> out;
    // FreeType does not copy the bytes, so data must stay alive until the face is closed. If the
    // font does not open, the result is empty, which callers notice by its size.
    if (FT_New_Memory_Face(library, data, FT_Long(size), index, &face) == 0) {
        // Each UTF-16 unit is looked up by itself, so the text must not contain surrogate pairs.
        for (char16_t c : text) {
            const unsigned g = FT_Get_Char_Index(face, c);
            long advance = -1;
            // Unscaled loading gives the advance in font units, so no size has to be set first. A
            // glyph that fails to load keeps -1.
            if (FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE) == 0) advance = face->glyph->metrics.horiAdvance;
            out.emplace_back(g, advance);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return out;
}

// Measures the text in the source font, makes a subset from the glyphs found, and measures the
// text again in the subset. Equal results mean that the glyph numbers survive, so text already
// stored as glyph numbers stays valid. A failed ASSERT here leaves only this helper, not the test
// that called it.
void ExpectSubsetOfText(const std::string& path, int index, std::u16string_view text, bool cff) {
    const auto source = ReadFileBytes(path);
    const auto before = GlyphsAndAdvances(source.data(), source.size(), index, text);
    ASSERT_EQ(before.size(), text.size());
    std::vector<uint16_t> glyphs;
    for (const auto& [g, advance] : before) glyphs.push_back(uint16_t(g));
    for (const bool rebuild : {false, true}) {
        TMemory buffer;
        uint32_t cmapOffset = 0;
        ASSERT_EQ(SubsetFontFile(Utf8ToUtf16(path), glyphs, index, cmapOffset, buffer, rebuild), TSubsetResult::Subset);
        EXPECT_LT(size_t(buffer.Size), source.size());
        // The subset is opened as face 0 even if the source was a later face of a collection,
        // because the result is a single font.
        EXPECT_EQ(GlyphsAndAdvances(buffer.Data, size_t(buffer.Size), 0, text), before) << rebuild;
        // The offset found is the subset's character map, which maps the text.
        ASSERT_GT(cmapOffset, 0u);
        ASSERT_LT(cmapOffset, uint32_t(buffer.Size));
        std::vector<char32_t> chars;
        // The span runs to the end of the font rather than the end of the character map, so the
        // reader must find the map's extent from its own fields.
        ParseCharacterMap(std::span<const uint8_t>(buffer.Data + cmapOffset, size_t(buffer.Size) - cmapOffset), chars,
                          nullptr, nullptr, true);
        for (char16_t c : text) EXPECT_TRUE(std::binary_search(chars.begin(), chars.end(), char32_t(c)));
        if (rebuild) {
            const std::vector<uint32_t> tags = TableTags(buffer);
            const std::vector<uint32_t> kept = {Tag("CFF "), Tag("cmap"), Tag("cvt "), Tag("fpgm"),
                                                Tag("glyf"), Tag("head"), Tag("hhea"), Tag("hmtx"),
                                                Tag("loca"), Tag("maxp"), Tag("prep")};
            // A rebuilt subset may hold only tables from this list, so names and other extras must
            // be gone. Not every listed table has to be present.
            for (uint32_t t : tags) EXPECT_NE(std::find(kept.begin(), kept.end(), t), kept.end()) << std::hex << t;
            EXPECT_EQ(std::count(tags.begin(), tags.end(), Tag(cff ? "CFF " : "glyf")), 1);
        }
    }
}

std::string InstalledFontFile(std::u16string_view family) {
    TFontFiles files;
    ScanFontFiles(files);
    const TFontFileRecord* r = files.Find(family, kStyleRegular);
    // The path is returned as a string of its own because the record goes away with files. An
    // empty string means that the family is not installed.
    return r ? Utf16ToUtf8(r->Path) : std::string();
}

TEST(FontSubsets, TrueTypeSubsetOpensWithTheSameGlyphsAndAdvances) {
    const std::string path = InstalledFontFile(u"Liberation Serif");
    ASSERT_FALSE(path.empty());
    ExpectSubsetOfText(path, 0, u"Quick brown fox", false);
}

TEST(FontSubsets, CompactOutlinesKeepTheirTableWhenRebuilt) {
    const std::string folder = TempFolder("vlx_font_subsets_cff");
    const std::string path = folder + "/compact.otf";
    // The letters have different advances, so a mixed-up glyph shows: B must still give 700 and D
    // 900.
    ASSERT_TRUE(
            WriteFileBytes(path, BuildCffFont(u"Vlx Sub", 0, {{u'A', 600}, {u'B', 700}, {u'C', 800}, {u'D', 900}})));
    ExpectSubsetOfText(path, 0, u"BD", true);
}

TEST(FontSubsets, AFaceOfACollection) {
    const std::string folder = TempFolder("vlx_font_subsets_ttc");
    const std::string path = folder + "/pair.ttc";
    ASSERT_TRUE(WriteFileBytes(
            path, BuildCollection({BuildCffFont(u"Vlx One", 0, {{u'A', 500}, {u'B', 510}}),
                                   BuildCffFont(u"Vlx Two", 0, {{u'A', 700}, {u'B', 710}, {u'C', 720}})})));
    // Face 1 is told apart by its advances, 700 for A and 720 for C. The first face has 500 for A
    // and no C at all.
    ExpectSubsetOfText(path, 1, u"AC", true);
}

TEST(FontSubsets, UnreadableAndRefusedFiles) {
    TMemory buffer;
    // Starts at 7, so the check for 0 below shows that a failed call resets it.
    uint32_t cmapOffset = 7;
    const std::vector<uint16_t> glyphs{1};
    EXPECT_EQ(SubsetFontFile(u"/no/such/font.ttf", glyphs, 0, cmapOffset, buffer, true), TSubsetResult::Unreadable);
    EXPECT_EQ(buffer.Size, 0);
    EXPECT_EQ(cmapOffset, 0u);
    const std::string folder = TempFolder("vlx_font_subsets_bad");
    // The file can be read but is no font, so its bytes must come back whole with the result
    // Unchanged, unlike a missing file, which leaves the buffer empty.
    const std::vector<uint8_t> junk(500, 0x33);
    ASSERT_TRUE(WriteFileBytes(folder + "/junk.ttf", junk));
    EXPECT_EQ(SubsetFontFile(Utf8ToUtf16(folder + "/junk.ttf"), glyphs, 0, cmapOffset, buffer, true),
              TSubsetResult::Unchanged);
    EXPECT_EQ(std::vector<uint8_t>(buffer.Data, buffer.Data + buffer.Size), junk);
}

}  // namespace
}  // namespace vlx
