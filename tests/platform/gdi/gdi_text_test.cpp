#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/glyph_cache.h"
#include "tests/platform/gdi/gdi_test_util.h"

namespace vlx::platform::test {
namespace {

// The box of pixels that differ from the background (right and bottom
// exclusive); empty when there are none.
RECT InkBox(const TCanvas32& c, COLORREF background = kWhite) {
    RECT r{c.Width, c.Height, 0, 0};
    for (int y = 0; y < c.Height; ++y)
        for (int x = 0; x < c.Width; ++x)
            if (c.At(x, y) != background) {
                r.left = std::min<LONG>(r.left, x);
                r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1);
                r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    if (r.left >= r.right) r = RECT{};
    return r;
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// A canvas with a font selected, black text, transparent background.
class TTextCanvas : public TCanvas32 {
public:
    TTextCanvas(int width, int height, const char16_t* face, int fontHeight, int escapement = 0, bool underline = false)
        : TCanvas32(width, height) {
        Font = CreateFontW(fontHeight, 0, escapement, escapement, FW_NORMAL, 0, underline, 0, DEFAULT_CHARSET, 0, 0, 0,
                           0, face);
        SelectObject(DC, Font);
        SetBkMode(DC, TRANSPARENT);
        SetTextColor(DC, kBlack);
        GetTextMetricsW(DC, &Tm);
    }
    ~TTextCanvas() {
        SelectObject(DC, GetStockObject(SYSTEM_FONT));
        DeleteObject(Font);
    }
    int Extent(std::u16string_view s) const {
        SIZE size{};
        GetTextExtentPoint32W(DC, s.data(), int(s.size()), &size);
        return size.cx;
    }
    ABC Abc(char16_t c) const {
        ABC abc{};
        GetCharABCWidthsW(DC, c, c, &abc);
        return abc;
    }
    HFONT Font;
    TEXTMETRICW Tm{};
};

TEST(GdiText, InkLiesWhereTheMetricsSay) {
    // Nothing here rises above the capitals; "g" descends.
    const std::u16string text = u"HAMMER gnome SAVE H";
    for (int height : {-12, -24, -48, -96}) {
        TTextCanvas c(1400, 200, u"Arial", height);
        const int x = 20, y = 30;
        ASSERT_TRUE(TextOutW(c.DC, x, y, text.data(), int(text.size())));
        const RECT ink = InkBox(c);
        ASSERT_FALSE(Empty(ink)) << height;
        const int extent = c.Extent(text);
        const ABC first = c.Abc(text.front()), last = c.Abc(text.back());
        // Across: from the first glyph's left bearing to the last one's black box.
        EXPECT_NEAR(ink.left, x + first.abcA, 1) << height;
        EXPECT_NEAR(ink.right, x + extent - last.abcC, 1) << height;
        // Down: the cell from the top; capitals reach the cap height.
        OUTLINETEXTMETRICW otm{};
        GetOutlineTextMetricsW(c.DC, sizeof(otm), &otm);
        EXPECT_GE(ink.top, y);
        EXPECT_LE(ink.bottom, y + c.Tm.tmHeight);
        // Round letters overshoot the cap height a little.
        EXPECT_NEAR(ink.top, y + c.Tm.tmAscent - int(otm.otmsCapEmHeight), 1 - height / 40) << height;
        // "g" descends below the baseline.
        EXPECT_GT(ink.bottom, y + c.Tm.tmAscent) << height;
    }
}

TEST(GdiText, AlignmentAndCurrentPosition) {
    const std::u16string text = u"HHH";
    TTextCanvas c(400, 200, u"Arial", -40);
    const int w = c.Extent(text);
    struct TCase {
        UINT Align;
        int WantLeft, WantRight;  // the text's cell across
        int WantBaseline;         // y of the baseline
    } cases[] = {
            {TA_LEFT | TA_TOP, 200, 200 + w, 100 + c.Tm.tmAscent},
            {TA_RIGHT | TA_TOP, 200 - w, 200, 100 + c.Tm.tmAscent},
            {TA_CENTER | TA_BASELINE, 200 - w / 2, 200 + w - w / 2, 100},
            {TA_LEFT | TA_BOTTOM, 200, 200 + w, 100 - c.Tm.tmDescent},
    };
    const ABC h = c.Abc(u'H');
    for (const TCase& k : cases) {
        c.Fill(kWhite);
        SetTextAlign(c.DC, k.Align);
        TextOutW(c.DC, 200, 100, text.data(), 3);
        const RECT ink = InkBox(c);
        EXPECT_NEAR(ink.left, k.WantLeft + h.abcA, 1) << k.Align;
        EXPECT_NEAR(ink.right, k.WantRight - h.abcC, 1) << k.Align;
        EXPECT_NEAR(ink.bottom, k.WantBaseline, 1) << k.Align;  // "H" sits on the baseline
    }
    // Updating the current position: the text starts there and moves it.
    c.Fill(kWhite);
    SetTextAlign(c.DC, TA_UPDATECP);
    MoveToEx(c.DC, 10, 50, nullptr);
    TextOutW(c.DC, 300, 300, text.data(), 3);
    POINT p{};
    GetCurrentPositionEx(c.DC, &p);
    EXPECT_EQ(p.x, 10 + w);
    EXPECT_EQ(p.y, 50);
    EXPECT_NEAR(InkBox(c).left, 10 + h.abcA, 1);
    TextOutW(c.DC, 0, 0, text.data(), 3);
    GetCurrentPositionEx(c.DC, &p);
    EXPECT_EQ(p.x, 10 + 2 * w);
    EXPECT_EQ(GetTextAlign(c.DC), TA_UPDATECP);
}

TEST(GdiText, AdvanceArraysGlyphIndicesAndBackground) {
    TTextCanvas c(600, 120, u"Liberation Serif", -40);
    const std::u16string text = u"IIII";
    const INT dx[] = {100, 100, 100, 100};
    ExtTextOutW(c.DC, 10, 10, 0, nullptr, text.data(), 4, dx);
    RECT ink = InkBox(c);
    const ABC i = c.Abc(u'I');
    EXPECT_NEAR(ink.left, 10 + i.abcA, 1);
    EXPECT_NEAR(ink.right, 10 + 300 + i.abcA + int(i.abcB), 1);
    // Glyph indices draw what the characters draw.
    std::vector<uint32_t> byText(c.Bits, c.Bits + 600 * 120);
    c.Fill(kWhite);
    WORD glyphs[4];
    GetGlyphIndicesW(c.DC, text.data(), 4, glyphs, 0);
    ExtTextOutW(c.DC, 10, 10, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<LPCWSTR>(glyphs), 4, dx);
    EXPECT_TRUE(std::equal(byText.begin(), byText.end(), c.Bits));
    // An opaque rectangle is filled with the background colour; the text's
    // cell is filled in opaque mode.
    c.Fill(kWhite);
    SetBkColor(c.DC, kBlue);
    const RECT box{5, 5, 50, 40};
    ExtTextOutW(c.DC, 0, 0, ETO_OPAQUE, &box, nullptr, 0, nullptr);
    EXPECT_EQ(c.Count(kBlue), 45 * 35);
    c.Fill(kWhite);
    SetBkMode(c.DC, OPAQUE);
    TextOutW(c.DC, 100, 20, text.data(), 4);
    const int w = c.Extent(text);
    EXPECT_EQ(c.At(100, 20), kBlue);
    EXPECT_EQ(c.At(100 + w - 1, 20 + c.Tm.tmHeight - 1), kBlue);
    EXPECT_EQ(c.At(100 + w, 20), kWhite);
    EXPECT_EQ(c.At(99, 20), kWhite);
    EXPECT_EQ(c.At(100, 20 + c.Tm.tmHeight), kWhite);
}

TEST(GdiText, ClippingKeepsInkInside) {
    TTextCanvas c(400, 100, u"Arial", -60);
    const std::u16string text = u"WWWWWW";
    const RECT box{40, 20, 120, 60};
    ExtTextOutW(c.DC, 10, 10, ETO_CLIPPED, &box, text.data(), UINT(text.size()), nullptr);
    RECT ink = InkBox(c);
    ASSERT_FALSE(Empty(ink));
    EXPECT_GE(ink.left, box.left);
    EXPECT_GE(ink.top, box.top);
    EXPECT_LE(ink.right, box.right);
    EXPECT_LE(ink.bottom, box.bottom);
    // The DC's clip region applies too.
    c.Fill(kWhite);
    IntersectClipRect(c.DC, 0, 0, 50, 100);
    TextOutW(c.DC, 10, 10, text.data(), int(text.size()));
    ink = InkBox(c);
    EXPECT_LE(ink.right, 50);
    EXPECT_GT(ink.right, 40);
}

TEST(GdiText, EscapementRotatesTheBaseline) {
    const std::u16string text = u"HHHHHH";
    TTextCanvas flat(300, 300, u"Arial", -30);
    const int w = flat.Extent(text);
    TTextCanvas c(300, 300, u"Arial", -30, 900);
    SetTextAlign(c.DC, TA_BASELINE);
    TextOutW(c.DC, 150, 250, text.data(), int(text.size()));
    const RECT ink = InkBox(c);
    ASSERT_FALSE(Empty(ink));
    // Rotated a quarter turn: the text runs upwards from the reference point,
    // its glyphs standing left of the baseline.
    EXPECT_GT(ink.bottom - ink.top, 3 * (ink.right - ink.left));
    EXPECT_NEAR(ink.bottom, 250 - flat.Abc(u'H').abcA, 1);
    EXPECT_NEAR(ink.top, 250 - w + flat.Abc(u'H').abcC, 1);
    EXPECT_LE(ink.right, 151);
    // The current position moves along the rotated baseline.
    SetTextAlign(c.DC, TA_UPDATECP | TA_BASELINE);
    MoveToEx(c.DC, 150, 250, nullptr);
    TextOutW(c.DC, 0, 0, text.data(), int(text.size()));
    POINT p{};
    GetCurrentPositionEx(c.DC, &p);
    EXPECT_EQ(p.x, 150);
    EXPECT_EQ(p.y, 250 - w);
}

TEST(GdiText, UnderlineStrikeOutAndQuality) {
    TTextCanvas plain(300, 100, u"Arial", -40);
    TTextCanvas under(300, 100, u"Arial", -40, 0, true);
    const std::u16string text = u"HH";
    TextOutW(plain.DC, 10, 10, text.data(), 2);
    TextOutW(under.DC, 10, 10, text.data(), 2);
    const RECT a = InkBox(plain), b = InkBox(under);
    EXPECT_GT(b.bottom, a.bottom);                // below the baseline
    EXPECT_LE(b.bottom, 10 + plain.Tm.tmHeight);  // within the cell
    EXPECT_EQ(b.left, 10);                        // across the whole advance
    EXPECT_EQ(b.right, 10 + plain.Extent(text));
    // Without antialiasing only the text and background colours appear.
    TCanvas32 c(200, 80);
    HFONT sharp = CreateFontW(-33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0, u"Arial");
    SelectObject(c.DC, sharp);
    SetBkMode(c.DC, TRANSPARENT);
    SetTextColor(c.DC, kRed);
    TextOutW(c.DC, 5, 5, u"Sharp", 5);
    EXPECT_GT(c.Count(kRed), 50);
    EXPECT_EQ(c.Count(kRed) + c.Count(kWhite), 200 * 80);
    SelectObject(c.DC, GetStockObject(SYSTEM_FONT));
    DeleteObject(sharp);
}

TEST(GdiText, TextInOtherMappingModesStaysUpright) {
    TTextCanvas c(400, 200, u"Arial", -240 * 3);  // 36 pt in twips
    SetMapMode(c.DC, MM_TWIPS);
    TextOutW(c.DC, 300, -300, u"Hg", 2);  // y runs upwards in twips
    const RECT ink = InkBox(c);
    ASSERT_FALSE(Empty(ink));
    // The cell starts 20 px right and 20 px down; "H" is about 48 px high.
    EXPECT_NEAR(ink.left, 20, 4);
    EXPECT_GE(ink.top, 20);
    EXPECT_GT(ink.bottom - ink.top, 40);
    EXPECT_LT(ink.bottom - ink.top, 60);
}

TEST(GdiDrawText, MeasuresLikeTheExtent) {
    TTextCanvas c(400, 300, u"Arial", -20);
    RECT r{10, 10, 10, 10};
    const std::u16string text = u"Open the file";
    EXPECT_EQ(DrawTextW(c.DC, text.data(), -1, &r, DT_CALCRECT | DT_SINGLELINE), c.Tm.tmHeight);
    EXPECT_EQ(r.right - r.left, c.Extent(text));
    EXPECT_EQ(r.bottom - r.top, c.Tm.tmHeight);
    EXPECT_EQ(c.Count(kWhite), 400 * 300);  // nothing drawn
    // Prefixes: "&" marks the next character, "&&" is an ampersand.
    r = RECT{0, 0, 0, 0};
    DrawTextW(c.DC, u"&Open && close", -1, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(r.right, c.Extent(u"Open & close"));
    r = RECT{0, 0, 0, 0};
    DrawTextW(c.DC, u"&Open", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(r.right, c.Extent(u"&Open"));
    // Tabs go to stops eight average characters apart.
    r = RECT{0, 0, 0, 0};
    DrawTextW(c.DC, u"a\tb", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
    EXPECT_EQ(r.right, 8 * c.Tm.tmAveCharWidth + c.Extent(u"b"));
    // Lines.
    r = RECT{0, 0, 0, 0};
    EXPECT_EQ(DrawTextW(c.DC, u"one\r\ntwo\nthree", -1, &r, DT_CALCRECT), 3 * c.Tm.tmHeight);
    EXPECT_EQ(r.right, c.Extent(u"three"));
}

TEST(GdiDrawText, WordBreakKeepsLinesInsideTheWidth) {
    TTextCanvas c(300, 600, u"Times New Roman", -18);
    const std::u16string text =
            u"Line breaking and pagination measure text with the same advances that painting uses, so "
            u"every line fits the width it was broken for. Supercalifragilisticexpialidocious words break too.";
    int previous = 0;
    for (int width : {260, 160, 90, 40}) {
        RECT r{0, 0, width, 0};
        const int h = DrawTextW(c.DC, text.data(), -1, &r, DT_CALCRECT | DT_WORDBREAK);
        EXPECT_LE(r.right, width);
        EXPECT_EQ(h % c.Tm.tmHeight, 0);
        EXPECT_GT(h, previous);  // narrower: more lines
        previous = h;
        // Drawn, the ink stays within the rectangle.
        c.Fill(kWhite);
        RECT box{20, 10, 20 + width, 590};
        DrawTextW(c.DC, text.data(), -1, &box, DT_WORDBREAK);
        const RECT ink = InkBox(c);
        EXPECT_GE(ink.left, 20);
        EXPECT_LE(ink.right, 20 + width + 1);  // an italic-free overhang of at most a pixel
        EXPECT_LE(ink.bottom, 10 + h);
    }
}

TEST(GdiDrawText, EllipsesAlignmentAndVerticalCentre) {
    TTextCanvas c(400, 100, u"Arial", -20);
    const std::u16string text = u"A long caption that does not fit";
    const int full = c.Extent(text);
    RECT box{10, 10, 10 + full / 2, 40};
    std::u16string buffer = text + u"    ";
    DrawTextW(c.DC, buffer.data(), int(text.size()), &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING);
    const std::u16string shown(buffer.c_str());
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
    EXPECT_LE(c.Extent(shown), full / 2);
    EXPECT_EQ(text.substr(0, shown.size() - 3), shown.substr(0, shown.size() - 3));
    EXPECT_LE(InkBox(c).right, 10 + full / 2);
    // A path keeps its last part.
    std::u16string path = u"/home/someone/documents/reports/2024/annual-report.txt";
    std::u16string pathBuffer = path + u"    ";
    const int pathWidth = c.Extent(u".../annual-report.txt") + 30;
    RECT pathBox{0, 0, pathWidth, 30};
    DrawTextW(c.DC, pathBuffer.data(), int(path.size()), &pathBox,
              DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_MODIFYSTRING | DT_CALCRECT);
    const std::u16string shortPath(pathBuffer.c_str());
    EXPECT_NE(shortPath.find(u"...", 0), std::u16string::npos);
    EXPECT_EQ(shortPath.substr(shortPath.size() - 18), u"/annual-report.txt");
    EXPECT_LE(c.Extent(shortPath), pathWidth);
    // Centre and right alignment; vertical centring returns the text's bottom.
    const std::u16string word = u"Mid";
    const int w = c.Extent(word);
    for (UINT align : {DT_CENTER, DT_RIGHT}) {
        c.Fill(kWhite);
        RECT r{0, 0, 400, 100};
        const int bottom = DrawTextW(c.DC, word.data(), 3, &r, align | DT_SINGLELINE | DT_VCENTER);
        EXPECT_EQ(bottom, (100 - c.Tm.tmHeight) / 2 + c.Tm.tmHeight);
        const RECT ink = InkBox(c);
        const int left = align == DT_CENTER ? (400 - w) / 2 : 400 - w;
        EXPECT_NEAR(ink.left, left + c.Abc(u'M').abcA, 1) << align;
        EXPECT_GE(ink.top, (100 - c.Tm.tmHeight) / 2);
        EXPECT_LE(ink.bottom, bottom);
    }
    // The prefix underline is drawn unless hidden.
    c.Fill(kWhite);
    RECT r{0, 0, 400, 100};
    DrawTextW(c.DC, u"&Mid", -1, &r, DT_SINGLELINE);
    const RECT marked = InkBox(c);
    c.Fill(kWhite);
    DrawTextW(c.DC, u"&Mid", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX);
    const RECT hidden = InkBox(c);
    EXPECT_GT(marked.bottom, hidden.bottom);
    EXPECT_EQ(DrawTextW(c.DC, nullptr, 5, &r, 0), 0);
    EXPECT_EQ(DrawTextW(c.DC, u"x", 1, nullptr, 0), 0);
}

}  // namespace
}  // namespace vlx::platform::test

namespace vlx::platform::test {
namespace {

// Logical fonts come from documents: nonsense values must not crash, hang
// or overflow.
TEST(GdiText, ExtremeLogicalFontsAreSafe) {
    TCanvas32 c(64, 64);
    const LONG values[] = {INT32_MIN, -1000000, -1, 0, 1, 1000000, INT32_MAX};
    for (LONG height : values)
        for (LONG width : {LONG(0), LONG(INT32_MAX)}) {
            HFONT font = CreateFontW(height, width, height, width, int(width), 1, 1, 1, 255, 0, 0, 255, 255, u"Arial");
            SelectObject(c.DC, font);
            SIZE size{};
            EXPECT_TRUE(GetTextExtentPoint32W(c.DC, u"Wide text", 9, &size));
            EXPECT_GE(size.cx, 0);
            EXPECT_TRUE(TextOutW(c.DC, 3, 3, u"Wide text", 9));
            RECT r{0, 0, 64, 64};
            DrawTextW(c.DC, u"Wide\ttext &here", -1, &r, DT_WORDBREAK | DT_EXPANDTABS | DT_END_ELLIPSIS);
            SelectObject(c.DC, GetStockObject(SYSTEM_FONT));
            DeleteObject(font);
        }
}

}  // namespace
}  // namespace vlx::platform::test

namespace vlx::platform::test {
namespace {

// The number of elements in which two images differ.
template <class T>
ptrdiff_t Differences(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return ptrdiff_t(std::max(a.size(), b.size()));
    ptrdiff_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// Glyphs painted from the glyph cache are the pixels rendering them afresh
// gives: whatever the origin's fraction of a pixel, the rotation, the
// scale, the simulated styles, the clip and the target's format, with the
// cache off, cold and warm.
TEST(GdiText, CachedGlyphsPaintTheSamePixels) {
    enum TClip { kNone, kRect, kRegion, kTextRect };
    const struct {
        const char16_t* Face;
        int Height;
        int Escapement;  // tenths of a degree
        double Scale, Dx, Dy;
        int Weight;
        bool Italic;
        TClip Clip;
        int Bits;
        BYTE Quality;
    } cases[] = {
            {u"Arial", -13, 0, 1.0, 0.0, 0.0, FW_NORMAL, false, kNone, 32, 0},
            {u"Arial", -13, 0, 1.0, 0.3, 0.7, FW_NORMAL, false, kRect, 32, 0},
            {u"Times New Roman", -16, 0, 1.37, 0.51, 0.249, FW_NORMAL, false, kRegion, 32, 0},
            {u"Courier New", -15, 300, 1.0, 0.77, 0.12, FW_NORMAL, false, kTextRect, 32, 0},
            {u"Arial", -20, 900, 0.93, 0.05, 0.95, FW_BOLD, true, kRect, 32, 0},
            {u"DejaVu Math TeX Gyre", -18, 0, 1.11, 0.4, 0.6, FW_BOLD, true, kNone, 32, 0},
            {u"Arial", -14, 1800, 1.0, 0.5, 0.5, FW_NORMAL, false, kRect, 32, NONANTIALIASED_QUALITY},
            {u"Arial", -14, 0, 1.21, 0.33, 0.66, FW_NORMAL, false, kRect, 24, 0},
            {u"Arial", -700, 0, 1.0, 0.25, 0.25, FW_NORMAL, false, kRect, 32, 0},  // too large to keep
    };
    const std::u16string text = u"Waving flags, 0.5% quiz & gly\u00E9phs";
    const int width = 300, height = 200;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& k = cases[i];
        auto paint = [&]() {
            HDC dc = CreateCompatibleDC(nullptr);
            BITMAPINFO info = Info32(width, -height);
            info.bmiHeader.biBitCount = WORD(k.Bits);
            void* bits = nullptr;
            HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            HGDIOBJ old = SelectObject(dc, bitmap);
            const size_t bytes = size_t((width * k.Bits / 8 + 3) / 4 * 4) * height;
            std::memset(bits, 0xE0, bytes);
            HFONT font = CreateFontW(k.Height, 0, k.Escapement, k.Escapement, k.Weight, k.Italic, 0, 0, DEFAULT_CHARSET,
                                     0, 0, k.Quality, 0, k.Face);
            HGDIOBJ oldFont = SelectObject(dc, font);
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(20, 40, 200));
            SetGraphicsMode(dc, GM_ADVANCED);
            const XFORM xf{float(k.Scale), 0, 0, float(k.Scale), float(k.Dx), float(k.Dy)};
            SetWorldTransform(dc, &xf);
            RECT clip{37, 23, 211, 131};
            if (k.Clip == kRect) IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
            if (k.Clip == kRegion) {
                // Two overlapping boxes and a hole: a clip of several bands.
                HRGN a = CreateRectRgn(10, 10, 120, 90), b = CreateRectRgn(60, 40, 260, 150);
                HRGN hole = CreateRectRgn(80, 50, 97, 61);
                CombineRgn(a, a, b, RGN_OR);
                CombineRgn(a, a, hole, RGN_DIFF);
                SelectClipRgn(dc, a);
                for (HRGN r : {a, b, hole}) DeleteObject(r);
            }
            const bool huge = k.Height < -100;
            const int y = k.Escapement == 1800 ? 100 : k.Escapement == 900 ? 190 : huge ? -150 : 40;
            const int x = k.Escapement == 1800 ? 280 : k.Escapement == 900 ? 60 : huge ? -30 : 7;
            for (int line = 0; line < 3; ++line)
                ExtTextOutW(dc, x + line * 3, y + line * 29, k.Clip == kTextRect ? ETO_CLIPPED : 0,
                            k.Clip == kTextRect ? &clip : nullptr, text.data(), UINT(text.size()), nullptr);
            GdiFlush();
            std::vector<uint8_t> out(static_cast<uint8_t*>(bits), static_cast<uint8_t*>(bits) + bytes);
            SelectObject(dc, oldFont);
            DeleteObject(font);
            SelectObject(dc, old);
            DeleteObject(bitmap);
            DeleteDC(dc);
            return out;
        };
        gdi::EnableGlyphCache(false);
        const std::vector<uint8_t> fresh = paint();
        gdi::EnableGlyphCache(true);
        gdi::ClearGlyphCache();
        const std::vector<uint8_t> cold = paint();
        const std::vector<uint8_t> warm = paint();
        EXPECT_NE(std::count(fresh.begin(), fresh.end(), uint8_t(0xE0)), ptrdiff_t(fresh.size())) << i;
        EXPECT_EQ(Differences(cold, fresh), 0) << i;
        EXPECT_EQ(Differences(warm, fresh), 0) << i;
    }
    EXPECT_GT(gdi::GlyphCacheEntries(), 0u);
    EXPECT_LE(gdi::GlyphCacheBytes(), size_t(16) << 20);
}

// Large glyphs in many sizes fill the cache past its budget: it stays
// within it, and what it keeps still paints the right pixels.
TEST(GdiText, GlyphCacheStaysWithinItsBudget) {
    auto paint = [](int height) {
        TCanvas32 c(96, 96);
        HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
        HGDIOBJ old = SelectObject(c.DC, font);
        SetBkMode(c.DC, TRANSPARENT);
        TextOutW(c.DC, -10, -20, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 26);
        GdiFlush();
        std::vector<uint32_t> out(c.Bits, c.Bits + 96 * 96);
        SelectObject(c.DC, old);
        DeleteObject(font);
        return out;
    };
    gdi::EnableGlyphCache(false);
    const std::vector<uint32_t> first = paint(-100), last = paint(-400);
    gdi::EnableGlyphCache(true);
    size_t most = 0;
    for (int height = -100; height >= -400; height -= 10) {
        paint(height);
        most = std::max(most, gdi::GlyphCacheBytes());
        EXPECT_LE(gdi::GlyphCacheBytes(), gdi::kGlyphCacheBudget) << height;
    }
    EXPECT_GT(most, gdi::kGlyphCacheBudget / 2);  // it did fill up
    EXPECT_EQ(Differences(paint(-400), last), 0);
    EXPECT_EQ(Differences(paint(-100), first), 0);
}

// Every placement of a glyph within a pixel and every clip edge through it.
TEST(GdiText, CachedGlyphsClipAndPlaceLikeFreshOnes) {
    auto paint = [](int phase, int edge) {
        TCanvas32 c(64, 64);
        HFONT font = CreateFontW(-40, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
        HGDIOBJ old = SelectObject(c.DC, font);
        SetBkMode(c.DC, TRANSPARENT);
        SetGraphicsMode(c.DC, GM_ADVANCED);
        const XFORM xf{1, 0, 0, 1, float(phase) / 8, float(7 - phase) / 8};
        SetWorldTransform(c.DC, &xf);
        IntersectClipRect(c.DC, 6 + edge, 4 + edge, 30 + edge, 40 - edge);
        TextOutW(c.DC, 8, 6, u"@", 1);
        GdiFlush();
        std::vector<uint32_t> out(c.Bits, c.Bits + 64 * 64);
        SelectObject(c.DC, old);
        DeleteObject(font);
        return out;
    };
    for (int phase = 0; phase < 8; ++phase)
        for (int edge = 0; edge < 12; edge += 3) {
            gdi::EnableGlyphCache(false);
            const std::vector<uint32_t> fresh = paint(phase, edge);
            gdi::EnableGlyphCache(true);
            EXPECT_EQ(Differences(paint(phase, edge), fresh), 0) << phase << " " << edge;
            EXPECT_EQ(Differences(paint(phase, edge), fresh), 0) << phase << " " << edge;
        }
}

// The program's own "Marlett" face draws its marks as text, at any size and
// in any colour, filling the character cell: each glyph inks a point inside
// its shape and leaves one outside it blank (points in cell fractions).
TEST(GdiText, TheMarlettFaceDrawsItsMarksAtAnySizeAndColour) {
    const struct {
        char16_t Glyph;
        double InkX, InkY, BlankX, BlankY;
    } glyphs[] = {
            {u'a', 0.40, 0.78, 0.25, 0.25},  // check mark
            {u'8', 0.45, 0.50, 0.25, 0.50},  // sub-menu arrow
            {u'3', 0.55, 0.50, 0.75, 0.50},  // left
            {u'4', 0.45, 0.50, 0.25, 0.50},  // right
            {u'5', 0.50, 0.56, 0.50, 0.25},  // up
            {u'6', 0.50, 0.44, 0.50, 0.75},  // down
            {u'i', 0.50, 0.50, 0.20, 0.50},  // small round mark
    };
    for (const int size : {12, 40, 200})
        for (const auto& g : glyphs) {
            SCOPED_TRACE(::testing::Message() << char(g.Glyph) << " at " << size);
            TTextCanvas c(size + 20, size + 20, u"Marlett", -size);
            WCHAR face[LF_FACESIZE] = {};
            GetTextFaceW(c.DC, LF_FACESIZE, face);
            EXPECT_EQ(std::u16string(face), u"Marlett");
            EXPECT_EQ(c.Tm.tmHeight, size);
            SetTextColor(c.DC, kRed);
            // Through DrawTextW, centred in a box of the cell's size.
            RECT box{10, 10, 10 + size, 10 + size};
            DrawTextW(c.DC, &g.Glyph, 1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
            GdiFlush();
            auto at = [&](double fx, double fy) { return c.At(10 + int(fx * size), 10 + int(fy * size)); };
            if (size >= 40) {
                EXPECT_EQ(at(g.InkX, g.InkY), kRed);
                EXPECT_EQ(at(g.BlankX, g.BlankY), kWhite);
            } else {
                EXPECT_GT(c.Count(kRed, 10, 10, 10 + size, 10 + size), 0);
            }
            EXPECT_EQ(c.Count(kRed, 0, 0, c.Width, 10) + c.Count(kRed, 0, 10 + size, c.Width, c.Height), 0);
            // Through TextOutW: a cell as wide as it is high, so the same pixels.
            EXPECT_EQ(c.Extent(std::u16string(1, g.Glyph)), size);
            TTextCanvas t(size + 20, size + 20, u"Marlett", -size);
            SetTextColor(t.DC, kRed);
            TextOutW(t.DC, 10, 10, &g.Glyph, 1);
            GdiFlush();
            EXPECT_EQ(std::memcmp(t.Bits, c.Bits, size_t(c.Width) * size_t(c.Height) * 4), 0);
        }
}

}  // namespace
}  // namespace vlx::platform::test
