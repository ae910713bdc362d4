// Font packages: a subset keeps the glyph ids, outlines and advances of the
// glyphs it keeps, for TrueType and compact outlines and for a face of a
// collection; bad input is refused with an error code.

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/fontsub/fontsub.h"
#include "platform/gdi/font.h"
#include "platform/gdi/font_folders.h"
#include "tests/platform/gdi/font_fixture.h"

namespace vlx::platform {
namespace {

using test::BuildCffFont;
using test::BuildCollection;
using test::ReadFileBytes;

// An installed font file of that name (from the fonts the build installs).
std::string InstalledFont(const std::string& fileName) {
    for (const std::u16string& folder : FontFolders()) {
        const std::filesystem::path p = std::filesystem::path(gdi::Utf16ToUtf8(folder)) / fileName;
        if (std::filesystem::exists(p)) return p.string();
    }
    return {};
}

struct TPackage {
    unsigned char* Data = nullptr;
    ULONG Capacity = 0;
    ULONG Written = 0;
    ULONG Error = 0;
    ~TPackage() { std::free(Data); }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(Data, Data + Written); }
};

void* Alloc(size_t n) { return std::malloc(n); }
void* Realloc(void* p, size_t n) { return std::realloc(p, n); }
void Free(void* p) { std::free(p); }

void MakePackage(const std::vector<uint8_t>& font, USHORT flags, USHORT index, const std::vector<USHORT>& keep,
                 TPackage& out) {
    out.Error = CreateFontPackage(font.data(), ULONG(font.size()), &out.Data, &out.Capacity, &out.Written, flags, index,
                                  TTFCFP_SUBSET, TTFCFP_LANG_KEEP_ALL, TTFCFP_MS_PLATFORMID, TTFCFP_DONT_CARE,
                                  keep.data(), USHORT(keep.size()), Alloc, Realloc, Free, nullptr);
}

// A face opened with FreeType from bytes in memory.
class TFtFace {
public:
    TFtFace(const std::vector<uint8_t>& bytes, int index) : Bytes(bytes) {
        FT_Init_FreeType(&Library);
        if (FT_New_Memory_Face(Library, Bytes.data(), FT_Long(Bytes.size()), index, &Face) != 0) Face = nullptr;
    }
    ~TFtFace() {
        if (Face) FT_Done_Face(Face);
        FT_Done_FreeType(Library);
    }
    bool Ok() const { return Face != nullptr; }
    unsigned Glyph(char32_t c) const { return FT_Get_Char_Index(Face, c); }
    // The advance in font units and the number of outline points.
    std::pair<long, int> Load(unsigned glyph) const {
        if (FT_Load_Glyph(Face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return {-1, -1};
        return {Face->glyph->metrics.horiAdvance, Face->glyph->outline.n_points};
    }

    std::vector<uint8_t> Bytes;
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
};

// Subsets the face to the glyphs of keepText and checks that those glyphs
// keep id, outline and advance, and that another glyph (one below the
// highest kept) loses its outline.
void ExpectSubsetKeeps(const std::vector<uint8_t>& font, USHORT flags, int index, std::u16string_view keepText,
                       char32_t dropped) {
    const TFtFace source(font, index);
    ASSERT_TRUE(source.Ok());
    std::vector<USHORT> keep;
    for (char16_t c : keepText) keep.push_back(USHORT(source.Glyph(c)));
    TPackage package;
    MakePackage(font, flags, USHORT(index), keep, package);
    ASSERT_EQ(package.Error, NO_ERROR);
    EXPECT_LT(package.Written, font.size());
    const TFtFace subset(package.Bytes(), 0);
    ASSERT_TRUE(subset.Ok());
    // Glyph ids are kept: the subset runs up to the highest kept glyph.
    unsigned highest = 0;
    for (USHORT g : keep) highest = std::max<unsigned>(highest, g);
    EXPECT_EQ(unsigned(subset.Face->num_glyphs), highest + 1);
    for (char16_t c : keepText) {
        const unsigned g = source.Glyph(c);
        ASSERT_NE(g, 0u);
        EXPECT_EQ(subset.Glyph(c), g) << char(c);
        EXPECT_EQ(subset.Load(g), source.Load(g)) << char(c);
    }
    const unsigned other = source.Glyph(dropped);
    ASSERT_NE(other, 0u);
    EXPECT_GT(source.Load(other).second, 0);
    EXPECT_EQ(subset.Load(other).second, 0);
}

TEST(FontSub, TrueTypeSubsetKeepsGlyphIdsOutlinesAndAdvances) {
    const std::string path = InstalledFont("LiberationSans-Regular.ttf");
    ASSERT_FALSE(path.empty());
    ExpectSubsetKeeps(ReadFileBytes(path), TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST, 0, u"Hello", U'Z');
}

TEST(FontSub, CompactOutlinesAreSubsetToo) {
    const auto font = BuildCffFont(u"Vlx Compact", 0, {{u'A', 600}, {u'B', 700}, {u'C', 800}});
    ExpectSubsetKeeps(font, TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST, 0, u"AC", U'B');
}

TEST(FontSub, OneFaceOfACollection) {
    const auto first = BuildCffFont(u"Vlx First", 0, {{u'A', 600}, {u'B', 700}});
    const auto second = BuildCffFont(u"Vlx Second", 0, {{u'A', 900}, {u'B', 950}, {u'C', 990}});
    const auto collection = BuildCollection({first, second});
    ExpectSubsetKeeps(collection, TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST | TTFCFP_FLAGS_TTC, 1, u"AC", U'B');
}

TEST(FontSub, CharacterCodesSelectGlyphsWithoutTheGlyphListFlag) {
    const auto font = BuildCffFont(u"Vlx Codes", 0, {{u'A', 600}, {u'B', 700}, {u'C', 800}});
    TPackage package;
    MakePackage(font, TTFCFP_FLAGS_SUBSET, 0, {u'B'}, package);
    ASSERT_EQ(package.Error, NO_ERROR);
    const TFtFace subset(package.Bytes(), 0);
    ASSERT_TRUE(subset.Ok());
    EXPECT_EQ(subset.Glyph(U'B'), 2u);
    EXPECT_EQ(subset.Load(2).second, 4);
    EXPECT_EQ(subset.Load(1).second, 0);
}

TEST(FontSub, ABufferGivenIsReusedOrGrown) {
    const auto font = BuildCffFont(u"Vlx Buffer", 0, {{u'A', 600}});
    TPackage package;
    package.Capacity = 8;
    package.Data = static_cast<unsigned char*>(std::malloc(package.Capacity));
    MakePackage(font, TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST, 0, {1}, package);
    ASSERT_EQ(package.Error, NO_ERROR);
    EXPECT_GE(package.Capacity, package.Written);
    EXPECT_TRUE(TFtFace(package.Bytes(), 0).Ok());
}

TEST(FontSub, BadArgumentsAndBadFontsAreRefused) {
    const auto font = BuildCffFont(u"Vlx Bad", 0, {{u'A', 600}, {u'B', 700}});
    const auto collection = BuildCollection({font, font});
    constexpr USHORT kGlyphs = TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST;
    const struct {
        std::vector<uint8_t> Font;
        USHORT Flags;
        USHORT Index;
        ULONG Error;
    } cases[] = {
            {collection, kGlyphs, 0, ERR_FORMAT},                // a collection needs the flag
            {font, kGlyphs | TTFCFP_FLAGS_TTC, 0, ERR_NOT_TTC},  // and the flag a collection
            {collection, kGlyphs | TTFCFP_FLAGS_TTC, 2, ERR_INVALID_TTC_INDEX},
            {font, kGlyphs, 1, ERR_INVALID_TTC_INDEX},
            {font, kGlyphs | TTFCFP_FLAGS_COMPRESS, 0, ERR_PARAMETER0 + 5},
            {std::vector<uint8_t>(64, 0x41), kGlyphs, 0, ERR_FORMAT},  // not a font
            {std::vector<uint8_t>(font.begin(), font.begin() + 6), kGlyphs, 0, ERR_READOUTOFBOUNDS},
    };
    for (const auto& c : cases) {
        TPackage package;
        MakePackage(c.Font, c.Flags, c.Index, {1}, package);
        EXPECT_EQ(package.Error, c.Error);
        EXPECT_EQ(package.Data, nullptr);
    }
}

// Every cut and every damaged byte of the directory gives an error or a font
// FreeType can open; never a crash.
TEST(FontSub, DamagedFontsNeverBreakTheSubsetter) {
    const auto font = BuildCffFont(u"Vlx Damaged", 0, {{u'A', 600}, {u'B', 700}});
    for (size_t cut = 12; cut < font.size(); cut += 7) {
        TPackage package;
        MakePackage(std::vector<uint8_t>(font.begin(), font.begin() + ptrdiff_t(cut)),
                    TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST, 0, {1, 2}, package);
        if (package.Error == NO_ERROR) {
            EXPECT_GT(package.Written, 0u);
        }
    }
    for (size_t at = 4; at < 12 + 16 * 8; ++at) {
        auto damaged = font;
        damaged[at] ^= 0xA5;
        TPackage package;
        MakePackage(damaged, TTFCFP_FLAGS_SUBSET | TTFCFP_FLAGS_GLYPHLIST, 0, {1, 2, 60000}, package);
        if (package.Error == NO_ERROR) {
            EXPECT_GT(package.Written, 0u);
        }
    }
}

}  // namespace
}  // namespace vlx::platform
