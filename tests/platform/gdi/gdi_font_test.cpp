/*
 * Checks font selection, text measuring, kerning, glyph data, enumeration and private fonts
 * through the GDI calls, and the two kerning-table readers on tables built here. TFontDC carries a
 * selected font through most of the font tests, and FontconfigFamily and FontconfigFile give an
 * independent answer to compare with. The tests expect the Liberation, Carlito, Caladea and DejaVu
 * fonts to be installed. Private fonts are made by renaming an installed font file in place, and
 * each is registered, used and removed in that order. For the table readers, TBytes writes
 * big-endian bytes and KernTable and GposWith wrap them in the headers.
 */
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/kerning.h"
#include "tests/platform/gdi/gdi_test_util.h"

namespace vlx::platform::test {
namespace {

using vlx::platform::gdi::ReadGposKerning;
using vlx::platform::gdi::ReadKernTable;
using vlx::platform::gdi::TGlyphKern;

// A memory DC with a font selected; the font is deleted with it.
class TFontDC {
public:
    // The default of -40 asks for an em height of 40 units; a positive number would mean the cell
    // height. Font is still null here, so the Select call has nothing to delete.
    explicit TFontDC(const char16_t* face, int height = -40, int weight = FW_NORMAL, bool italic = false) {
        DC = CreateCompatibleDC(nullptr);
        Select(face, height, weight, italic);
    }
    ~TFontDC() {
        // The stock font takes the place of ours first, since a font still selected in a DC should
        // not be deleted; the DC goes last.
        SelectObject(DC, GetStockObject(SYSTEM_FONT));
        if (Font) DeleteObject(Font);
        DeleteDC(DC);
    }
    // Two copies would both delete the same DC and font, so copying is ruled out.
    TFontDC(const TFontDC&) = delete;
    TFontDC& operator=(const TFontDC&) = delete;

    void Select(const char16_t* face, int height, int weight = FW_NORMAL, bool italic = false) {
        HFONT font = CreateFontW(height, 0, 0, 0, weight, italic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
        // The new font goes in before the old one is deleted, so that the old one is no longer
        // selected when it goes. On return Font names what the DC holds.
        SelectObject(DC, font);
        if (Font) DeleteObject(Font);
        Font = font;
    }
    std::u16string Face() const {
        WCHAR name[LF_FACESIZE] = {};
        // GetTextFaceW reports the face that was really chosen, not the name that was asked for;
        // the tests of substitution rest on this.
        GetTextFaceW(DC, LF_FACESIZE, name);
        return name;
    }
    // Returns the width in logical units. A failed measurement is recorded as a test failure but
    // does not stop the test.
    int Extent(std::u16string_view s) const {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32W(DC, s.data(), int(s.size()), &size));
        return size.cx;
    }

    HDC DC = nullptr;
    HFONT Font = nullptr;
};

std::string Utf8(std::u16string_view s) {
    std::string out;
    // Anything outside ASCII becomes a question mark. That is enough for messages, but a
    // comparison through this function is exact only for ASCII names.
    for (char16_t c : s) out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

// What fontconfig itself picks for a family name.
std::string FontconfigFamily(const char* name) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    // The configured rules and then the defaults must be added to the pattern before matching;
    // without them aliases and substitutes would not take part.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string family;
    FcChar8* value = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
        family = reinterpret_cast<char*>(value);
    // The string belongs to the matched pattern, so it is copied into the result before the
    // pattern is destroyed.
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return family;
}

// Runs the same match as FontconfigFamily but returns the path of the font file, or an empty
// string if nothing is found. Both callers check for that, one by the path itself and one by the
// number of bytes read.
std::string FontconfigFile(const char* name) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    FcChar8* value = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) file = reinterpret_cast<char*>(value);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

TEST(GdiFont, WindowsNamesMapToMetricCompatibleFonts) {
    // The last row asks in lower case and expects the family's own spelling back, so names are
    // matched without regard to case.
    const struct {
        const char16_t* Asked;
        const char16_t* Got;
    } cases[] = {
            {u"Times New Roman", u"Liberation Serif"},
            {u"Arial", u"Liberation Sans"},
            {u"Courier New", u"Liberation Mono"},
            {u"Calibri", u"Carlito"},
            {u"Cambria", u"Caladea"},
            {u"liberation sans", u"Liberation Sans"},
    };
    TFontDC dc(u"Arial");
    for (const auto& c : cases) {
        dc.Select(c.Asked, -20);
        EXPECT_EQ(dc.Face(), std::u16string(c.Got)) << Utf8(c.Asked);
    }
}

TEST(GdiFont, UnknownFaceFallsBackAsFontconfigDecides) {
    TFontDC dc(u"No Such Face Anywhere");
    // The expected name is asked from fontconfig at run time, because the fallback depends on the
    // fonts and rules of the machine.
    EXPECT_EQ(Utf8(dc.Face()), FontconfigFamily("No Such Face Anywhere"));
    EXPECT_FALSE(dc.Face().empty());
    // The logical font keeps the name it was asked for.
    LOGFONTW lf{};
    ASSERT_EQ(GetObjectW(dc.Font, sizeof(lf), &lf), int(sizeof(lf)));
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"No Such Face Anywhere");
}

TEST(GdiFont, LogicalFontRoundTripsAndStockFontsDescribeThemselves) {
    LOGFONTW in{};
    in.lfHeight = -33;
    in.lfWidth = 7;
    in.lfEscapement = 450;
    in.lfWeight = FW_BOLD;
    in.lfItalic = 1;
    in.lfUnderline = 1;
    in.lfCharSet = EASTEUROPE_CHARSET;
    in.lfQuality = CLEARTYPE_QUALITY;
    // Seven letters and the terminating zero are 8 units of 2 bytes, 16 bytes in all.
    std::memcpy(in.lfFaceName, u"Cambria", 16);
    HFONT font = CreateFontIndirectW(&in);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(GetObjectType(font), OBJ_FONT);
    // Without a buffer the call returns the size it would need.
    EXPECT_EQ(GetObjectW(font, 0, nullptr), int(sizeof(LOGFONTW)));
    LOGFONTW out{};
    EXPECT_EQ(GetObjectW(font, sizeof(out), &out), int(sizeof(out)));
    // Both records start out zeroed, so the unused end of the face name is equal too and a
    // comparison of raw bytes is valid.
    EXPECT_EQ(std::memcmp(&in, &out, sizeof(in)), 0);
    DeleteObject(font);
    for (int stock : {SYSTEM_FONT, DEFAULT_GUI_FONT, ANSI_FIXED_FONT}) {
        LOGFONTW lf{};
        EXPECT_EQ(GetObjectW(GetStockObject(stock), sizeof(lf), &lf), int(sizeof(lf)));
        EXPECT_NE(lf.lfFaceName[0], 0);
    }
    // A new DC measures with its default font.
    HDC dc = CreateCompatibleDC(nullptr);
    TEXTMETRICW tm{};
    EXPECT_TRUE(GetTextMetricsW(dc, &tm));
    EXPECT_GT(tm.tmHeight, 0);
    DeleteDC(dc);
}

TEST(GdiFont, AdvancesAddUpToTheExtent) {
    TFontDC dc(u"Times New Roman", -37);
    // The text mixes pairs that are often kerned, an accented letter, Cyrillic, an f and j that
    // could form a ligature, and a character outside the 16-bit range. The sums below match only
    // if the extent is made of plain single advances.
    const std::u16string text = u"Quickly, WAVE \u00e9t\u00e9 \u0416 fj \U0001D400!";
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32W(dc.DC, text.data(), int(text.size()), &size));
    // Character by character, three ways.
    int sumWidths = 0, sumAbc = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        UINT c = text[i];
        if (c >= 0xD800 && c < 0xDC00) {
            // A surrogate pair is joined into one code point: 0xD835 and 0xDC00 give 0x10000 +
            // (0x35 << 10) + 0 = 0x1D400. The index then skips the second half, so that it is not
            // measured as a character of its own.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        INT w = 0;
        ABC abc{};
        ASSERT_TRUE(GetCharWidth32W(dc.DC, c, c, &w));
        ASSERT_TRUE(GetCharABCWidthsW(dc.DC, c, c, &abc));
        // The space before, the ink and the space after add up to the advance. The ink width is
        // unsigned, so it is cast to keep the sum signed when A or C is negative.
        EXPECT_EQ(abc.abcA + int(abc.abcB) + abc.abcC, w);
        sumWidths += w;
        sumAbc += abc.abcA + int(abc.abcB) + abc.abcC;
    }
    EXPECT_EQ(sumWidths, size.cx);
    EXPECT_EQ(sumAbc, size.cx);
    std::vector<INT> dx(text.size());
    INT fit = -1;
    SIZE exSize{};
    // The limit of half the width affects the fit count alone: the running widths and the total
    // size still describe the whole string.
    ASSERT_TRUE(GetTextExtentExPointW(dc.DC, text.data(), int(text.size()), size.cx / 2, &fit, dx.data(), &exSize));
    EXPECT_EQ(exSize.cx, size.cx);
    EXPECT_EQ(dx.back(), size.cx);
    EXPECT_TRUE(std::is_sorted(dx.begin(), dx.end()));
    // Stops here if nothing fitted, because the next line reads the entry at fit - 1.
    ASSERT_GT(fit, 0);
    EXPECT_LE(dx[size_t(fit) - 1], size.cx / 2);
    // The first character that did not fit must pass the limit; otherwise the count was too low.
    EXPECT_GT(dx[size_t(fit)], size.cx / 2);
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(dc.DC, &tm));
    EXPECT_EQ(size.cy, tm.tmHeight);
    // Glyph indices measure the same.
    const std::u16string plain = u"Quickly WAVE";
    std::vector<WORD> glyphs(plain.size());
    // With flags 0 the return value is the number of indices written, one for each of these plain
    // characters.
    ASSERT_EQ(GetGlyphIndicesW(dc.DC, plain.data(), int(plain.size()), glyphs.data(), 0), DWORD(plain.size()));
    SIZE byGlyph{};
    ASSERT_TRUE(GetTextExtentPointI(dc.DC, glyphs.data(), int(glyphs.size()), &byGlyph));
    EXPECT_EQ(byGlyph.cx, dc.Extent(plain));
    // Unrounded widths stay within half a unit of the rounded ones.
    ABCFLOAT f{};
    INT w = 0;
    ASSERT_TRUE(GetCharABCWidthsFloatW(dc.DC, 'W', 'W', &f));
    GetCharWidth32W(dc.DC, 'W', 'W', &w);
    EXPECT_NEAR(f.abcfA + f.abcfB + f.abcfC, w, 0.5);
    // Bad arguments fail.
    EXPECT_FALSE(GetTextExtentExPointW(dc.DC, text.data(), -1, 0, nullptr, nullptr, &size));
    // The range runs backwards, from 'b' to 'a'.
    EXPECT_FALSE(GetCharWidth32W(dc.DC, 'b', 'a', &w));
    EXPECT_FALSE(GetTextExtentPoint32W(nullptr, text.data(), 3, &size));
}

TEST(GdiFont, ExtentsScaleLinearlyWithHeight) {
    const std::u16string text = u"The quick brown fox jumps over the lazy dog 0123456789";
    const double n = double(text.size());
    for (const char16_t* face : {u"Arial", u"Times New Roman", u"Calibri"}) {
        TFontDC dc(face, -10);
        const int base = dc.Extent(text);
        TEXTMETRICW tm10{};
        GetTextMetricsW(dc.DC, &tm10);
        for (int k : {2, 3, 8, 16, 100}) {
            dc.Select(face, -10 * k);
            // Every advance is rounded once: at most half a unit each.
            EXPECT_NEAR(dc.Extent(text), double(base) * k, (k + 1) * n / 2) << Utf8(face) << " x" << k;
            TEXTMETRICW tm{};
            GetTextMetricsW(dc.DC, &tm);
            // One unit of rounding at the base size grows with k, and one more is allowed for the
            // size measured here.
            EXPECT_NEAR(tm.tmHeight, tm10.tmHeight * k, k + 1.0);
            EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
            // A negative height fixes the em at 10 * k units, so what the cell has beyond the em
            // is the internal leading.
            EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 10 * k);
        }
        // A positive height is the cell height.
        dc.Select(face, 50);
        TEXTMETRICW cell{};
        GetTextMetricsW(dc.DC, &cell);
        EXPECT_NEAR(cell.tmHeight, 50, 1);
    }
    // Measuring does not depend on the DC's zoom: twips fonts in twips.
    TFontDC px(u"Arial", -16);
    // At 96 dots per inch a pixel is 1440 / 96 = 15 twips, so 240 twips is the same size as 16
    // pixels.
    TFontDC tw(u"Arial", -240);
    SetMapMode(tw.DC, MM_TWIPS);
    // The pixel widths carry up to n / 2 of rounding, multiplied by 15, and the twips widths
    // another n / 2: 16 * n / 2 in total.
    EXPECT_NEAR(tw.Extent(text), px.Extent(text) * 15.0, 16 * n / 2);
}

TEST(GdiFont, WidthScalingAndBoldChangeAdvances) {
    TFontDC dc(u"Arial", -40);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc.DC, &tm);
    const std::u16string text = u"Scaling text";
    const int normal = dc.Extent(text);
    // The second argument is the wanted average character width, so half of the font's own average
    // should narrow the text to about half.
    HFONT half = CreateFontW(-40, tm.tmAveCharWidth / 2, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial");
    HGDIOBJ old = SelectObject(dc.DC, half);
    // Allows one unit of rounding for each character.
    EXPECT_NEAR(dc.Extent(text), normal / 2.0, text.size());
    TEXTMETRICW scaled{};
    GetTextMetricsW(dc.DC, &scaled);
    EXPECT_EQ(scaled.tmHeight, tm.tmHeight);
    // This font was selected without the help of TFontDC, whose Font member still names the old
    // one. The old font has to be back in the DC before the narrow one is deleted.
    SelectObject(dc.DC, old);
    DeleteObject(half);
    dc.Select(u"Arial", -40, FW_BOLD);
    GetTextMetricsW(dc.DC, &tm);
    EXPECT_GE(tm.tmWeight, FW_BOLD);
    EXPECT_GT(dc.Extent(text), normal);
}

TEST(GdiFont, KerningPairsIncludeAV) {
    // At a large size the rounding is small beside the kerning amounts, so even a slight pair
    // keeps its sign.
    TFontDC dc(u"Liberation Sans", -2048);
    // Without a buffer the call returns the number of pairs, which then sizes the array for the
    // second call.
    const DWORD count = GetKerningPairsW(dc.DC, 0, nullptr);
    ASSERT_GT(count, 0u);
    std::vector<KERNINGPAIR> pairs(count);
    ASSERT_EQ(GetKerningPairsW(dc.DC, count, pairs.data()), count);
    EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(), [](const KERNINGPAIR& a, const KERNINGPAIR& b) {
        return a.wFirst != b.wFirst ? a.wFirst < b.wFirst : a.wSecond < b.wSecond;
    }));
    auto av = std::find_if(pairs.begin(), pairs.end(),
                           [](const KERNINGPAIR& p) { return p.wFirst == u'A' && p.wSecond == u'V'; });
    ASSERT_NE(av, pairs.end());
    EXPECT_LT(av->iKernAmount, 0);
    // Amounts scale with the size; fewer slots get the first pairs.
    dc.Select(u"Liberation Sans", -1024);
    std::vector<KERNINGPAIR> half(count);
    ASSERT_EQ(GetKerningPairsW(dc.DC, count, half.data()), count);
    // The pairs come in the same order at both sizes, so the position of A and V found above also
    // holds in the second list.
    const size_t at = size_t(av - pairs.begin());
    EXPECT_NEAR(half[at].iKernAmount, av->iKernAmount / 2.0, 1);
    KERNINGPAIR two[2];
    EXPECT_EQ(GetKerningPairsW(dc.DC, 2, two), 2u);
    // A short buffer receives the start of the same sorted list, so its second entry equals the
    // second of the full one.
    EXPECT_EQ(two[1].wSecond, half[1].wSecond);
}

TEST(GdiFont, OutlineMetricsAndNames) {
    TFontDC dc(u"Arial", -2048);
    // The size needed includes the name strings stored behind the record, so it is larger than the
    // record itself.
    const UINT need = GetOutlineTextMetricsW(dc.DC, 0, nullptr);
    ASSERT_GT(need, sizeof(OUTLINETEXTMETRICW));
    std::vector<uint8_t> buffer(need);
    auto* otm = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
    ASSERT_EQ(GetOutlineTextMetricsW(dc.DC, need, otm), need);
    EXPECT_EQ(otm->otmSize, need);
    EXPECT_GT(otm->otmEMSquare, 0u);
    EXPECT_GT(otm->otmAscent, 0);
    // Descents lie below the baseline and are negative here, unlike tmDescent in the text metrics,
    // which is added to the ascent to give the height.
    EXPECT_LT(otm->otmDescent, 0);
    EXPECT_LT(otm->otmMacDescent, 0);
    EXPECT_GT(otm->otmsCapEmHeight, otm->otmsXHeight);
    EXPECT_LT(otm->otmsUnderscorePosition, 0);
    EXPECT_GT(otm->otmsStrikeoutPosition, 0);
    EXPECT_EQ(otm->otmTextMetrics.tmHeight, otm->otmTextMetrics.tmAscent + otm->otmTextMetrics.tmDescent);
    // The field has a pointer type but holds a byte offset from the start of the record. It must
    // point behind the record and inside the buffer before the string there is read.
    const size_t family = reinterpret_cast<uintptr_t>(otm->otmpFamilyName);
    ASSERT_GE(family, sizeof(OUTLINETEXTMETRICW));
    ASSERT_LT(family, need);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer.data() + family)), u"Liberation Sans");
    // The record alone fits a buffer of its own size.
    OUTLINETEXTMETRICW only{};
    // With room for the record alone, the call fills it and returns that size instead of the full
    // one.
    EXPECT_EQ(GetOutlineTextMetricsW(dc.DC, sizeof(only), &only), sizeof(only));
    EXPECT_EQ(only.otmEMSquare, otm->otmEMSquare);
    // Ten bytes cannot hold the record, so the call returns 0.
    EXPECT_EQ(GetOutlineTextMetricsW(dc.DC, 10, &only), 0u);
}

TEST(GdiFont, FontDataGivesTheFileTables) {
    TFontDC dc(u"Arial");
    const DWORD head = 0x64616568;  // 'head' in memory order
    const DWORD size = GetFontData(dc.DC, head, 0, nullptr, 0);
    ASSERT_EQ(size, 54u);
    uint8_t table[54];
    ASSERT_EQ(GetFontData(dc.DC, head, 0, table, sizeof(table)), 54u);
    // Font files store numbers with the high byte first, so the value is put together by hand.
    EXPECT_EQ(table[12] << 24 | table[13] << 16 | table[14] << 8 | table[15], 0x5F0F3CF5);  // magic
    uint8_t tail[4];
    // The table is 54 bytes long, so from offset 50 there are 4 left, and a request for 100 is cut
    // to those.
    EXPECT_EQ(GetFontData(dc.DC, head, 50, tail, 100), 4u);
    // Offset 55 lies beyond the end, which is an error and not an empty read.
    EXPECT_EQ(GetFontData(dc.DC, head, 55, tail, 4), GDI_ERROR);
    EXPECT_EQ(GetFontData(dc.DC, 0x21212121, 0, tail, 4), GDI_ERROR);
    // A table tag of 0 means the whole font file.
    const DWORD file = GetFontData(dc.DC, 0, 0, nullptr, 0);
    EXPECT_GT(file, 10000u);
    uint8_t start[4];
    ASSERT_EQ(GetFontData(dc.DC, 0, 0, start, 4), 4u);
    // These four bytes open a font file with TrueType outlines.
    EXPECT_EQ(start[0] << 24 | start[1] << 16 | start[2] << 8 | start[3], 0x00010000);
}

TEST(GdiFont, GlyphIndicesOutlinesAndCoverage) {
    TFontDC dc(u"Arial", -100);
    // U+E000 is a private-use character, which the font is expected not to have.
    const std::u16string text = u"A\uE000";
    WORD glyphs[2];
    ASSERT_EQ(GetGlyphIndicesW(dc.DC, text.data(), 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS), 2u);
    EXPECT_NE(glyphs[0], 0);
    // With the flag, a missing character is marked 0xFFFF; without it, as checked next, it gets
    // glyph 0.
    EXPECT_EQ(glyphs[1], 0xFFFF);
    GetGlyphIndicesW(dc.DC, text.data(), 2, glyphs, 0);
    EXPECT_EQ(glyphs[1], 0);

    // Each entry is a fixed-point number with the fraction first and the whole part second, so {0,
    // 1} is 1.0.
    const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    ASSERT_NE(GetGlyphOutlineW(dc.DC, 'H', GGO_METRICS, &gm, 0, nullptr, &identity), GDI_ERROR);
    OUTLINETEXTMETRICW otm{};
    GetOutlineTextMetricsW(dc.DC, sizeof(otm), &otm);
    INT width = 0;
    GetCharWidth32W(dc.DC, 'H', 'H', &width);
    EXPECT_EQ(gm.gmCellIncX, width);
    EXPECT_EQ(gm.gmCellIncY, 0);
    // A capital H stands on the baseline and reaches the cap height, so the top of its box and the
    // height of its box should both be close to that value.
    EXPECT_NEAR(gm.gmptGlyphOrigin.y, int(otm.otmsCapEmHeight), 1);
    EXPECT_NEAR(int(gm.gmBlackBoxY), int(otm.otmsCapEmHeight), 2);
    ABC abc{};
    GetCharABCWidthsW(dc.DC, 'H', 'H', &abc);
    EXPECT_NEAR(gm.gmptGlyphOrigin.x, abc.abcA, 1);
    EXPECT_NEAR(int(gm.gmBlackBoxX), int(abc.abcB), 2);

    // A bitmap: rows of whole 32-bit words, ink in it.
    const DWORD bytes = GetGlyphOutlineW(dc.DC, 'H', GGO_BITMAP, &gm, 0, nullptr, &identity);
    // Rows are padded to 32 bits: a box 70 pixels wide needs (70 + 31) / 32 = 3 words, 12 bytes a
    // row.
    ASSERT_EQ(bytes, (gm.gmBlackBoxX + 31) / 32 * 4 * gm.gmBlackBoxY);
    std::vector<uint8_t> bits(bytes);
    ASSERT_EQ(GetGlyphOutlineW(dc.DC, 'H', GGO_BITMAP, &gm, bytes, bits.data(), &identity), bytes);
    EXPECT_GT(std::count_if(bits.begin(), bits.end(), [](uint8_t b) { return b != 0; }), 0);
    const DWORD gray = GetGlyphOutlineW(dc.DC, 'H', GGO_GRAY8_BITMAP, &gm, 0, nullptr, &identity);
    std::vector<uint8_t> levels(gray);
    ASSERT_EQ(GetGlyphOutlineW(dc.DC, 'H', GGO_GRAY8_BITMAP, &gm, gray, levels.data(), &identity), gray);
    // This format has 65 levels, from 0 to 64, and the stems of the H are wide enough to contain
    // fully covered pixels.
    EXPECT_EQ(*std::max_element(levels.begin(), levels.end()), 64);
    // Four bytes hold a single row, and the call refuses the buffer rather than fill part of it.
    EXPECT_EQ(GetGlyphOutlineW(dc.DC, 'H', GGO_BITMAP, &gm, 4, bits.data(), &identity), GDI_ERROR);

    // Outlines: polygons whose sizes add up to the buffer; 'H' is one
    // contour of lines.
    for (UINT format : {GGO_NATIVE, GGO_BEZIER}) {
        const DWORD need = GetGlyphOutlineW(dc.DC, 'O', format, &gm, 0, nullptr, &identity);
        ASSERT_NE(need, GDI_ERROR);
        ASSERT_GT(need, sizeof(TTPOLYGONHEADER));
        std::vector<uint8_t> data(need);
        ASSERT_EQ(GetGlyphOutlineW(dc.DC, 'O', format, &gm, need, data.data(), &identity), need);
        size_t offset = 0;
        int polygons = 0;
        while (offset < data.size()) {
            TTPOLYGONHEADER h;
            // The header is copied out of the byte buffer, which avoids reading a structure
            // through a pointer of another type.
            std::memcpy(&h, data.data() + offset, sizeof(h));
            EXPECT_EQ(h.dwType, TT_POLYGON_TYPE);
            // Each size counts the header and its curves. A size of 0 would keep the loop in place
            // for ever, so the test stops here if there is nothing behind the header.
            ASSERT_GT(h.cb, sizeof(h));
            offset += h.cb;
            ++polygons;
        }
        EXPECT_EQ(offset, data.size());
        EXPECT_EQ(polygons, 2);  // outer and inner contour
    }
    // A doubling matrix doubles the metrics.
    const MAT2 twice{{0, 2}, {0, 0}, {0, 0}, {0, 2}};
    GLYPHMETRICS big{};
    // The matrix applies to the glyph, not to the font in the DC, so the width measured before
    // still serves as the reference.
    GetGlyphOutlineW(dc.DC, 'H', GGO_METRICS, &big, 0, nullptr, &twice);
    EXPECT_NEAR(big.gmCellIncX, 2 * width, 1);
    EXPECT_NEAR(int(big.gmBlackBoxY), 2 * int(otm.otmsCapEmHeight), 3);
    // The matrix is required, even when just the metrics are wanted.
    EXPECT_EQ(GetGlyphOutlineW(dc.DC, 'H', GGO_METRICS, &gm, 0, nullptr, nullptr), GDI_ERROR);
}

TEST(GdiFont, UnicodeRanges) {
    TFontDC dc(u"Arial");
    // The size depends on how many ranges the font has, so it is asked for first.
    const DWORD size = GetFontUnicodeRanges(dc.DC, nullptr);
    ASSERT_GT(size, sizeof(GLYPHSET));
    std::vector<uint8_t> buffer(size);
    auto* set = reinterpret_cast<GLYPHSET*>(buffer.data());
    ASSERT_EQ(GetFontUnicodeRanges(dc.DC, set), size);
    EXPECT_EQ(set->cbThis, size);
    EXPECT_GT(set->cGlyphsSupported, 500u);
    DWORD total = 0;
    bool hasA = false, hasZhe = false;
    for (DWORD i = 0; i < set->cRanges; ++i) {
        WCRANGE r;
        // The structure declares one range, but the others follow it in the buffer. Their place is
        // computed from the offset of the first, and each is copied out.
        std::memcpy(&r, buffer.data() + offsetof(GLYPHSET, ranges) + i * sizeof(WCRANGE), sizeof(r));
        total += r.cGlyphs;
        // A range holds cGlyphs characters from wcLow on, so its end is not included.
        hasA = hasA || (r.wcLow <= u'A' && u'A' < r.wcLow + r.cGlyphs);
        hasZhe = hasZhe || (r.wcLow <= 0x416 && 0x416 < r.wcLow + r.cGlyphs);
    }
    EXPECT_EQ(total, set->cGlyphsSupported);
    EXPECT_TRUE(hasA);
    EXPECT_TRUE(hasZhe);
}

// Gathers what CollectFaces sees during one enumeration; its address travels as the LPARAM.
// VectorBits turns false at the first face without the flag and stays false. StopAfter ends the
// enumeration after that many faces, and -1 sets no limit.
struct TEnumResult {
    std::vector<std::u16string> Families;
    std::vector<std::u16string> Styles;
    std::set<BYTE> Charsets;
    bool VectorBits = true;
    int StopAfter = -1;
};

int CollectFaces(const LOGFONTW* lf, const TEXTMETRICW* tm, DWORD, LPARAM lParam) {
    auto* r = reinterpret_cast<TEnumResult*>(lParam);
    // The enumeration hands over a longer record that begins with the LOGFONTW, and the style name
    // is found in that longer part.
    const auto* elf = reinterpret_cast<const ENUMLOGFONTEXW*>(lf);
    r->Families.push_back(elf->elfLogFont.lfFaceName);
    r->Styles.push_back(elf->elfStyle);
    r->Charsets.insert(elf->elfLogFont.lfCharSet);
    r->VectorBits = r->VectorBits && (tm->tmPitchAndFamily & TMPF_VECTOR);
    // The face is counted before the test, so a limit of 2 leaves exactly two entries. Returning 0
    // tells the enumeration to stop.
    if (r->StopAfter > 0 && int(r->Families.size()) >= r->StopAfter) return 0;
    return 1;
}

TEST(GdiFont, EnumerationListsTheInstalledFamilies) {
    HDC dc = CreateCompatibleDC(nullptr);
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    TEnumResult all;
    // The result is what the callback returned last: 1 here, and 0 in the stopped run below.
    EXPECT_EQ(EnumFontFamiliesExW(dc, &lf, CollectFaces, reinterpret_cast<LPARAM>(&all), 0), 1);
    for (const char16_t* family :
         {u"Liberation Sans", u"Liberation Serif", u"Liberation Mono", u"Carlito", u"Caladea", u"DejaVu Sans"})
        EXPECT_NE(std::find(all.Families.begin(), all.Families.end(), family), all.Families.end()) << Utf8(family);
    EXPECT_TRUE(all.VectorBits);
    EXPECT_TRUE(all.Charsets.count(ANSI_CHARSET));
    EXPECT_TRUE(all.Charsets.count(RUSSIAN_CHARSET));

    // One family: its four styles, once each in one character set.
    TEnumResult one;
    // Fifteen letters and the terminating zero are 16 units, 32 bytes.
    std::memcpy(lf.lfFaceName, u"Liberation Sans", 32);
    lf.lfCharSet = ANSI_CHARSET;
    EnumFontFamiliesExW(dc, &lf, CollectFaces, reinterpret_cast<LPARAM>(&one), 0);
    std::set<std::u16string> styles(one.Styles.begin(), one.Styles.end());
    // The list is checked as well as the set, because a set would hide a style that was reported
    // twice.
    EXPECT_EQ(one.Styles.size(), 4u);
    EXPECT_EQ(styles, (std::set<std::u16string>{u"Regular", u"Bold", u"Italic", u"Bold Italic"}));
    EXPECT_EQ(one.Charsets, std::set<BYTE>{ANSI_CHARSET});

    // The callback stops the enumeration.
    TEnumResult stopped;
    stopped.StopAfter = 2;
    // Removes the family name left from the previous run, so that the enumeration covers all
    // families again.
    std::memset(&lf, 0, sizeof(lf));
    lf.lfCharSet = DEFAULT_CHARSET;
    EXPECT_EQ(EnumFontFamiliesExW(dc, &lf, CollectFaces, reinterpret_cast<LPARAM>(&stopped), 0), 0);
    EXPECT_EQ(stopped.Families.size(), 2u);
    DeleteDC(dc);
}

// A copy of an installed font under another family name, as a private font.
TEST(GdiFont, PrivateFontsFromFiles) {
    const std::string source = FontconfigFile("Liberation Sans");
    ASSERT_FALSE(source.empty());
    std::ifstream in(source, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1000u);
    // Rename the family in both the UTF-16 and the Macintosh names.
    auto replace = [&](const std::string& from, const std::string& to) {
        // Replaces the bytes in place. Both names have 10 letters, so the file keeps its length
        // and the offsets stored in it still point to the right places.
        for (size_t i = 0; i + from.size() <= bytes.size(); ++i)
            if (std::memcmp(bytes.data() + i, from.data(), from.size()) == 0)
                std::memcpy(bytes.data() + i, to.data(), to.size());
    };
    // Builds big-endian UTF-16, a zero byte before each letter, as the names are stored in the
    // font file.
    auto wide = [](const std::string& s) {
        std::string w;
        for (char c : s) w += std::string{'\0', c};
        return w;
    };
    replace("Liberation", "Vlxprivate");
    replace(wide("Liberation"), wide("Vlxprivate"));
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "private-fonts";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "VlxPrivate.ttf";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is registered.
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    std::u16string path;
    // Widens the path byte by byte, which relies on the temporary directory having an ASCII path.
    for (char c : file.string()) path.push_back(char16_t(c));

    TFontDC dc(u"Vlxprivate Sans");
    // Before the file is registered the name must lead to some other font; otherwise the check
    // after adding it would prove nothing.
    EXPECT_NE(dc.Face(), u"Vlxprivate Sans");
    // The return value is the number of fonts added, one for this file.
    EXPECT_EQ(AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr), 1);
    // Creates and selects a new font, now that the name can be found.
    dc.Select(u"Vlxprivate Sans", -20);
    EXPECT_EQ(dc.Face(), u"Vlxprivate Sans");
    // A second DC that never had the font selected lists it too, so registration is not tied to
    // one DC.
    HDC screen = CreateCompatibleDC(nullptr);
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    std::memcpy(lf.lfFaceName, u"Vlxprivate Sans", 32);
    TEnumResult listed;
    EnumFontFamiliesExW(screen, &lf, CollectFaces, reinterpret_cast<LPARAM>(&listed), 0);
    EXPECT_FALSE(listed.Families.empty());
    EXPECT_TRUE(RemoveFontResourceExW(path.c_str(), FR_PRIVATE, nullptr));
    // The first removal used up the single registration, so a second one finds nothing to remove.
    EXPECT_FALSE(RemoveFontResourceExW(path.c_str(), FR_PRIVATE, nullptr));
    dc.Select(u"Vlxprivate Sans", -20);
    EXPECT_NE(dc.Face(), u"Vlxprivate Sans");
    // Not a font, no file, bad flags.
    std::ofstream(dir / "junk.ttf") << "not a font at all";
    std::u16string junk;
    for (char c : (dir / "junk.ttf").string()) junk.push_back(char16_t(c));
    EXPECT_EQ(AddFontResourceExW(junk.c_str(), FR_PRIVATE, nullptr), 0);
    EXPECT_EQ(AddFontResourceExW(u"/no/such/font.ttf", FR_PRIVATE, nullptr), 0);
    // The path is that of a real font file, so the unknown flag is what makes this call fail.
    EXPECT_EQ(AddFontResourceExW(path.c_str(), 0x4000, nullptr), 0);
    DeleteDC(screen);
}

// A font file replaced under the same name after its font was removed is
// read again, and no glyph kept for the old face is painted for the new one.
TEST(GdiFont, ReplacedFontFilesPaintTheirOwnGlyphs) {
    // Liberation Sans, then Liberation Serif, as "Vlxglyphs Sans" and
    // "Vlxglyphs Serif" in one file.
    auto renamed = [](const char* family) {
        std::ifstream in(FontconfigFile(family), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Both names have 10 letters, so the font's tables keep their offsets. With the second
        // word of the family name left as it is, the results are "Vlxglyphss Sans" and "Vlxglyphss
        // Serif".
        const std::string from = "Liberation", to = "Vlxglyphss";
        std::string wideFrom, wideTo;
        for (size_t i = 0; i < from.size(); ++i) {
            wideFrom += std::string{'\0', from[i]};
            wideTo += std::string{'\0', to[i]};
        }
        // The family name is stored both as single bytes and as 16-bit units, and each form is
        // replaced in its own pass.
        for (const auto& [f, t] : {std::pair{from, to}, std::pair{wideFrom, wideTo}})
            for (size_t i = 0; i + f.size() <= bytes.size(); ++i)
                if (std::memcmp(bytes.data() + i, f.data(), f.size()) == 0)
                    std::memcpy(bytes.data() + i, t.data(), t.size());
        return bytes;
    };
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "private-fonts";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "VlxGlyphs.ttf";
    std::u16string path;
    for (char c : file.string()) path.push_back(char16_t(c));
    auto paint = [](const char16_t* face) {
        TCanvas32 c(120, 60);
        HFONT font = CreateFontW(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
        HGDIOBJ old = SelectObject(c.DC, font);
        SetBkMode(c.DC, TRANSPARENT);
        TextOutW(c.DC, 4, 10, u"Rag", 3);
        // Finishes pending drawing before the pixels are read directly from memory.
        GdiFlush();
        // The pixels are copied because the canvas and its memory go away when the function
        // returns.
        std::vector<uint32_t> out(c.Bits, c.Bits + 120 * 60);
        SelectObject(c.DC, old);
        DeleteObject(font);
        return out;
    };
    // Holds the sans glyphs, the serif glyphs painted without the cache, and the serif glyphs
    // painted with it.
    std::vector<uint32_t> before, fresh, after;
    for (const char* family : {"Liberation Sans", "Liberation Serif"}) {
        const std::vector<char> bytes = renamed(family);
        ASSERT_GT(bytes.size(), 1000u);
        // Writes the second font over the first at the same path, which is what could lead a cache
        // keyed by file name to return old glyphs.
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
        ASSERT_EQ(AddFontResourceExW(path.c_str(), FR_PRIVATE, nullptr), 1);
        // An empty first picture marks the first pass of the loop.
        const char16_t* face = before.empty() ? u"Vlxglyphss Sans" : u"Vlxglyphss Serif";
        TFontDC dc(face, -30);
        ASSERT_EQ(dc.Face(), face);
        if (before.empty()) {
            before = paint(face);
            // Shows that painting does fill the cache; without this, the check for zero entries
            // below would pass even if nothing was ever stored.
            EXPECT_GT(gdi::GlyphCacheEntries(), 0u);
        } else {
            // The cached picture has to come first. With the cache off, the second picture cannot
            // use stored glyphs and so serves as the reference.
            after = paint(face);
            gdi::EnableGlyphCache(false);
            fresh = paint(face);
            // The setting is not tied to a DC or to this test, so it is turned on again for what
            // runs later.
            gdi::EnableGlyphCache(true);
        }
        EXPECT_TRUE(RemoveFontResourceExW(path.c_str(), FR_PRIVATE, nullptr));
        // A change in the fonts empties the cache.
        EXPECT_EQ(gdi::GlyphCacheEntries(), 0u);
    }
    // The two fonts must look different at this size, or the comparison on the next line could not
    // reveal glyphs left from the first one.
    EXPECT_TRUE(before != after);
    EXPECT_TRUE(after == fresh);
    std::filesystem::remove(file);
}

// ---- the kerning-table reader on tables made here

struct TBytes {
    std::vector<uint8_t> B;
    // Appends the low 16 bits with the high byte first, as font tables are stored. Returning the
    // object lets a whole table be written as one chain, and the running size gives the offsets.
    TBytes& U16(uint32_t v) {
        B.push_back(uint8_t(v >> 8));
        B.push_back(uint8_t(v));
        return *this;
    }
    TBytes& U32(uint32_t v) { return U16(v >> 16).U16(v & 0xFFFF); }
    size_t Size() const { return B.size(); }
    // Overwrites two bytes already written, which is how the tests damage one field of a valid
    // table. The position must lie inside the bytes, as it is not checked.
    void Put16(size_t at, uint32_t v) {
        B[at] = uint8_t(v >> 8);
        B[at + 1] = uint8_t(v);
    }
};

// A Windows 'kern' table with one format 0 subtable.
TBytes KernTable(std::vector<TGlyphKern> pairs, uint16_t declaredPairs, uint16_t length) {
    TBytes t;
    t.U16(0).U16(1);
    // The pair count and the length are taken as given, so a caller can make them disagree with
    // the pairs. A correct length is 14 bytes of headers plus 6 for each pair, 26 for two.
    t.U16(0).U16(length).U16(0x0001);  // horizontal, format 0
    // The three search fields after the count stay 0, so the reader has to accept tables without
    // relying on them.
    t.U16(declaredPairs).U16(0).U16(0).U16(0);
    for (const TGlyphKern& p : pairs) t.U16(p.First).U16(p.Second).U16(uint16_t(int16_t(p.Amount)));
    return t;
}

TEST(GdiKerning, KernTableFormat0) {
    const std::vector<TGlyphKern> pairs = {{3, 4, -50}, {3, 9, 20}};
    std::vector<TGlyphKern> out;
    EXPECT_TRUE(ReadKernTable(KernTable(pairs, 2, 14 + 12).B, out));
    EXPECT_EQ(out, pairs);
    // Apple's header.
    TBytes apple;
    // This header has a 32-bit version and count, and its subtables a 32-bit length. The length is
    // 8 bytes of subtable header, 8 of pair header and 6 for the one pair.
    apple.U32(0x00010000).U32(1).U32(8 + 8 + 6).U16(0x0000).U16(0);
    apple.U16(1).U16(0).U16(0).U16(0).U16(5).U16(6).U16(uint16_t(-7));
    out.clear();
    EXPECT_TRUE(ReadKernTable(apple.B, out));
    EXPECT_EQ(out, (std::vector<TGlyphKern>{{5, 6, -7}}));
    // Empty tables are fine; vertical and cross-stream subtables are skipped.
    out.clear();
    EXPECT_TRUE(ReadKernTable({}, out));
    TBytes vertical = KernTable(pairs, 2, 26);
    // Offset 8 is the coverage field, behind the 4-byte table header and the subtable's version
    // and length. Clearing it removes the horizontal bit.
    vertical.Put16(8, 0x0000);
    EXPECT_TRUE(ReadKernTable(vertical.B, out));
    EXPECT_TRUE(out.empty());
}

TEST(GdiKerning, MalformedKernTablesAreRefused) {
    const std::vector<TGlyphKern> pairs = {{3, 4, -50}, {3, 9, 20}};
    // Starts with one pair already in the list, so that pairs added before a fault is noticed
    // would change its size.
    std::vector<TGlyphKern> out = {{1, 1, 1}};
    struct TCase {
        const char* What;
        std::vector<uint8_t> Table;
    } cases[] = {
            {"more pairs than bytes", KernTable(pairs, 60000, 26).B},
            {"cut short",
             [&] {
                 auto t = KernTable(pairs, 2, 26).B;
                 // Cuts into the second pair while the declared count and length still promise
                 // both.
                 t.erase(t.end() - 3, t.end());
                 return t;
             }()},
            {"zero-length subtable",
             [&] {
                 // A reader that moves on by the stated length would stay at the same subtable.
                 TBytes t = KernTable(pairs, 2, 0);
                 t.Put16(2, 2);  // two subtables, the first of length 0
                 return t.B;
             }()},
            {"huge Apple count", TBytes().U32(0x00010000).U32(0xFFFFFFFF).B},
            {"Apple length past the end", TBytes().U32(0x00010000).U32(1).U32(0x7FFFFFFF).U16(0).U16(0).B},
            {"unknown version", TBytes().U16(7).U16(0).B},
            {"one byte", {0}},
    };
    for (const TCase& c : cases) {
        EXPECT_FALSE(ReadKernTable(c.Table, out)) << c.What;
        EXPECT_EQ(out.size(), 1u) << c.What;  // nothing appended
    }
}

// A GPOS table with one 'kern' feature over one pair lookup.
TBytes GposWith(const TBytes& subtable) {
    TBytes features;
    features.U16(1).U32(0x6B65726E).U16(8);  // one feature, 'kern', at +8
    features.U16(0).U16(1).U16(0);           // using lookup 0
    TBytes out;
    // The header is 10 bytes long and gives the places of the script, feature and lookup lists.
    // The empty script list takes bytes 10 and 11, and the 14 bytes of features put the lookups at
    // 26.
    out.U16(1).U16(0).U16(10).U16(12).U16(uint16_t(12 + features.Size()));
    out.U16(0);  // no scripts
    out.B.insert(out.B.end(), features.B.begin(), features.B.end());
    out.U16(1).U16(4);                // lookup list: one lookup at +4
    // The lookup's own header is 8 bytes, so the subtable passed in follows directly, and the
    // offsets inside it count from its own start.
    out.U16(2).U16(0).U16(1).U16(8);  // pair adjustment, one subtable at +8
    out.B.insert(out.B.end(), subtable.B.begin(), subtable.B.end());
    return out;
}

TEST(GdiKerning, GposPairAdjustments) {
    // Format 1: first glyph 5 with second glyphs 6 (-30) and 7 (0).
    TBytes f1;
    // The value format 0x0004 means that each record carries just the horizontal advance of the
    // first glyph.
    f1.U16(1).U16(14).U16(0x0004).U16(0).U16(1).U16(20);  // coverage at 14, one pair set at 20
    f1.U16(0).U16(0);                                     // padding to 14
    // The fields so far take 12 bytes and the padding makes 16, so the buffer is cut to 14 to put
    // the coverage where its offset says. Its 6 bytes then end at 20, where the pair set starts.
    f1.B.resize(14);
    f1.U16(1).U16(1).U16(5);                            // coverage: glyph 5
    f1.U16(2).U16(6).U16(uint16_t(-30)).U16(7).U16(0);  // pair set
    // One entry per glyph index, 0 to 15; a pair is reported if both of its glyphs are marked.
    std::vector<uint8_t> wanted(16, 1);
    std::vector<TGlyphKern> out;
    ASSERT_TRUE(ReadGposKerning(GposWith(f1).B, wanted, out));
    // The pair of 5 and 7 has the amount 0 and is left out.
    EXPECT_EQ(out, (std::vector<TGlyphKern>{{5, 6, -30}}));
    // Unwanted glyphs are left out.
    wanted[6] = 0;
    out.clear();
    ASSERT_TRUE(ReadGposKerning(GposWith(f1).B, wanted, out));
    EXPECT_TRUE(out.empty());
    wanted[6] = 1;

    // Format 2: glyphs 2 and 3 in first class 1, glyphs 8 and 9 in second class 1.
    TBytes f2;
    // These fields take 16 bytes and the 2 x 2 values 8 more, so the coverage starts at 24. It
    // takes 8 bytes, which puts the first class definition at 32, and that one takes 10, which
    // puts the second at 42.
    f2.U16(2).U16(24).U16(0x0004).U16(0).U16(32).U16(42).U16(2).U16(2);
    f2.U16(0).U16(0).U16(0).U16(uint16_t(-11));  // class1 0: (0, 0); class1 1: (0, -11)
    f2.U16(1).U16(2).U16(2).U16(3);              // coverage at 24: glyphs 2, 3
    f2.U16(1).U16(2).U16(2).U16(1).U16(1);       // class def 1 at 32: glyphs 2, 3 -> 1
    f2.U16(2).U16(1).U16(8).U16(9).U16(1);       // class def 2 at 42: glyphs 8..9 -> 1
    out.clear();
    ASSERT_TRUE(ReadGposKerning(GposWith(f2).B, wanted, out));
    // The value for first class 1 and second class 1 is entry 1 * 2 + 1 = 3, which is -11. It is
    // written out for each pairing of glyphs 2 and 3 with 8 and 9; the zero entries give no pairs.
    EXPECT_EQ(out, (std::vector<TGlyphKern>{{2, 8, -11}, {2, 9, -11}, {3, 8, -11}, {3, 9, -11}}));

    // Broken variants are refused.
    struct TCase {
        const char* What;
        TBytes Table;
    } cases[] = {
            {"huge class counts",
             [&] {
                 TBytes t = f2;
                 // Bytes 12 and 14 hold the two class counts. At 65535 each, the values would need
                 // 65535 * 65535 * 2 bytes, more than 32 bits can count.
                 t.Put16(12, 0xFFFF);
                 t.Put16(14, 0xFFFF);
                 return GposWith(t);
             }()},
            {"coverage past the end",
             [&] {
                 TBytes t = f1;
                 t.Put16(2, 0xFFF0);
                 return GposWith(t);
             }()},
            {"pair set count past the end",
             [&] {
                 TBytes t = f1;
                 // Byte 20 is the count that opens the pair set; 0x7FFF records of 4 bytes reach
                 // far beyond the end.
                 t.Put16(20, 0x7FFF);
                 return GposWith(t);
             }()},
            {"backwards range",
             [&] {
                 TBytes t = f2;
                 t.Put16(46, 0x0100);  // start 256 > end 9
                 return GposWith(t);
             }()},
            {"unknown subtable format",
             [&] {
                 TBytes t = f1;
                 t.Put16(0, 3);
                 return GposWith(t);
             }()},
            {"wrong version",
             [&] {
                 // The version stands in the outer header, so this case changes the finished table
                 // and not the subtable.
                 TBytes t = GposWith(f1);
                 t.Put16(0, 2);
                 return t;
             }()},
    };
    for (const TCase& c : cases) {
        // Each case starts again with one known pair, so a refused table that had already added
        // pairs shows up in the size.
        out = {{1, 1, 1}};
        EXPECT_FALSE(ReadGposKerning(c.Table.B, wanted, out)) << c.What;
        EXPECT_EQ(out.size(), 1u) << c.What;
    }
}

}  // namespace
}  // namespace vlx::platform::test
