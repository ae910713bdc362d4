#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "tests/platform/gdi/font_fixture.h"
#include "tests/platform/gdi/gdi_test_util.h"

// Text in the Symbol font when the face found for it has no symbol map: the
// codes of the Symbol encoding are measured and drawn as the Unicode
// characters they stand for.

namespace vlx::platform::test {
namespace {

HFONT MakeFont(const char16_t* face, int height = -40) {
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
}

// What a font makes of one character: glyph, widths, outline box, pixels.
struct TCharLook {
    WORD Glyph = 0;
    INT Width = 0;
    ABC Abc{};
    SIZE Extent{};
    GLYPHMETRICS Metrics{};
    std::vector<uint32_t> Pixels;
    int Ink = 0;
};

TCharLook LookOf(HFONT font, char16_t c) {
    TCharLook look;
    TCanvas32 canvas(80, 80);
    HGDIOBJ old = SelectObject(canvas.DC, font);
    GetGlyphIndicesW(canvas.DC, &c, 1, &look.Glyph, 0);
    GetCharWidth32W(canvas.DC, c, c, &look.Width);
    GetCharABCWidthsW(canvas.DC, c, c, &look.Abc);
    GetTextExtentPoint32W(canvas.DC, &c, 1, &look.Extent);
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GetGlyphOutlineW(canvas.DC, c, GGO_METRICS, &look.Metrics, 0, nullptr, &identity);
    SetBkMode(canvas.DC, TRANSPARENT);
    ExtTextOutW(canvas.DC, 10, 10, 0, nullptr, &c, 1, nullptr);
    GdiFlush();
    look.Pixels.assign(canvas.Bits, canvas.Bits + 80 * 80);
    look.Ink = canvas.Width * canvas.Height - canvas.Count(RGB(255, 255, 255), 0, 0, 80, 80);
    SelectObject(canvas.DC, old);
    return look;
}

void ExpectSameLook(const TCharLook& a, const TCharLook& b) {
    EXPECT_EQ(a.Glyph, b.Glyph);
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Abc.abcA, b.Abc.abcA);
    EXPECT_EQ(a.Abc.abcB, b.Abc.abcB);
    EXPECT_EQ(a.Abc.abcC, b.Abc.abcC);
    EXPECT_EQ(a.Extent.cx, b.Extent.cx);
    EXPECT_EQ(a.Metrics.gmBlackBoxX, b.Metrics.gmBlackBoxX);
    EXPECT_EQ(a.Metrics.gmBlackBoxY, b.Metrics.gmBlackBoxY);
    EXPECT_TRUE(a.Pixels == b.Pixels);
}

// The family a symbol font asked for by name is drawn with here; empty
// when the system has a real symbol face for it.
std::u16string SubstituteOf(const char16_t* face) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = MakeFont(face);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    WCHAR name[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, name);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return tm.tmCharSet == SYMBOL_CHARSET ? std::u16string() : std::u16string(name);
}
std::u16string SubstituteOfSymbol() { return SubstituteOf(u"Symbol"); }

TEST(GdiSymbolFont, SymbolCodesLookLikeTheirUnicodeCharacters) {
    const std::u16string substitute = SubstituteOfSymbol();
    if (substitute.empty()) GTEST_SKIP() << "a real symbol face is installed for Symbol";
    HFONT symbol = MakeFont(u"Symbol");
    HFONT plain = MakeFont(substitute.c_str());
    struct TCase {
        char16_t Code;
        char16_t Unicode;
    };
    for (const TCase& t : {TCase{0xF0B7, 0x2022}, TCase{0x00B7, 0x2022}, TCase{0x0061, 0x03B1}, TCase{0xF0AE, 0x2192},
                           TCase{0x00D3, 0x00A9}, TCase{0xF044, 0x0394}}) {
        SCOPED_TRACE(testing::Message() << std::hex << int(t.Code));
        const TCharLook expected = LookOf(plain, t.Unicode);
        ASSERT_NE(expected.Glyph, 0) << "the substitute lacks the character";
        EXPECT_GT(expected.Ink, 0);
        ExpectSameLook(LookOf(symbol, t.Code), expected);
    }
    // The face itself, asked for by its own name, keeps its characters: a
    // middle dot is no bullet.
    EXPECT_NE(LookOf(plain, 0xB7).Glyph, LookOf(plain, 0x2022).Glyph);

    // Codes the encoding leaves undefined, and characters outside it, are
    // the face's own.
    for (char16_t c : {char16_t(0x0080), char16_t(0xF080), char16_t(0x0416), char16_t(0x2022), char16_t(0xF100)}) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c));
        ExpectSameLook(LookOf(symbol, c), LookOf(plain, c));
    }
    // A code whose character the face lacks has no glyph rather than the
    // face's glyph for the code; the face's kerning pairs (if it has any:
    // the substitute may have none), of its own characters, are not offered.
    HDC probe = CreateCompatibleDC(nullptr);
    HGDIOBJ was = SelectObject(probe, plain);
    const char16_t extender = 0x23D0;
    WORD own = 0;
    GetGlyphIndicesW(probe, &extender, 1, &own, 0);
    SelectObject(probe, symbol);
    if (own == 0) {
        EXPECT_EQ(LookOf(symbol, 0xF0BD).Glyph, 0);
    }
    EXPECT_EQ(GetKerningPairsW(probe, 0, nullptr), 0u);
    SelectObject(probe, was);
    DeleteDC(probe);

    // A run measures as its characters do.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, symbol);
    const std::u16string run = u"\uF0B7\uF061\u00B7";
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc, run.data(), int(run.size()), &size));
    EXPECT_EQ(size.cx, 2 * LookOf(plain, 0x2022).Width + LookOf(plain, 0x03B1).Width);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(symbol);
    DeleteObject(plain);
}

TEST(GdiSymbolFont, WingdingsBulletsLookLikeTheirUnicodePictures) {
    // Wingdings is no installed face here either: its bullet codes draw as
    // the Unicode pictures they show, and a code without one has no glyph
    // rather than the letter of its code.
    const std::u16string substitute = SubstituteOf(u"Wingdings");
    if (substitute.empty()) GTEST_SKIP() << "a real symbol face is installed for Wingdings";
    HFONT wingdings = MakeFont(u"Wingdings");
    HFONT plain = MakeFont(substitute.c_str());
    struct TCase {
        char16_t Code;
        char16_t Unicode;
    };
    for (const TCase& t : {TCase{0xF0A7, 0x25AA}, TCase{0x00A7, 0x25AA}, TCase{0xF0FC, 0x2713}, TCase{0x0076, 0x2756},
                           TCase{0xF0D8, 0x27A2}, TCase{0x006E, 0x25A0}}) {
        SCOPED_TRACE(testing::Message() << std::hex << int(t.Code));
        const TCharLook expected = LookOf(plain, t.Unicode);
        if (expected.Glyph == 0) continue;  // the substitute lacks the picture
        EXPECT_GT(expected.Ink, 0);
        ExpectSameLook(LookOf(wingdings, t.Code), expected);
    }
    EXPECT_EQ(LookOf(wingdings, u'a').Glyph, 0);
    EXPECT_EQ(gdi::WingdingsEncodingToUnicode(0xF0FC), char32_t(0x2713));
    EXPECT_EQ(gdi::WingdingsEncodingToUnicode(0x2022), char32_t(0));
    DeleteObject(wingdings);
    DeleteObject(plain);
}

TEST(GdiSymbolFont, ARealSymbolFaceKeepsItsOwnMap) {
    if (SubstituteOfSymbol().empty()) GTEST_SKIP() << "a real symbol face is installed for Symbol";
    // A face named Symbol with a symbol map that also maps 0x2022: the codes
    // of the encoding must reach the face unchanged.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "private-fonts";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "VlxSymbolMap.otf";
    ASSERT_TRUE(vlx::test::WriteFileBytes(
            file.string(), vlx::test::BuildCffFont(u"Symbol", 0, {{0x2022, 900}, {0xF041, 600}, {0xF0B7, 700}}, true)));
    std::u16string path;
    for (char c : file.string()) path.push_back(char16_t(c));
    ASSERT_EQ(AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr), 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = MakeFont(u"Symbol", -1000);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    EXPECT_EQ(tm.tmCharSet, SYMBOL_CHARSET);
    const char16_t codes[] = {0xF0B7, 0xF041, 0x2022};
    WORD glyphs[3] = {};
    ASSERT_EQ(GetGlyphIndicesW(dc, codes, 3, glyphs, 0), 3u);
    EXPECT_EQ(glyphs[0], 3);
    EXPECT_EQ(glyphs[1], 2);
    EXPECT_EQ(glyphs[2], 1);
    INT width = 0;
    GetCharWidth32W(dc, 0xF0B7, 0xF0B7, &width);
    EXPECT_EQ(width, 700);
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    EXPECT_TRUE(RemoveFontResourceExW(path.c_str(), FR_PRIVATE, nullptr));
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace vlx::platform::test
