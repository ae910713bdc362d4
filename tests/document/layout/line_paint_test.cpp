#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/line_paint.h"
#include "document/layout/measuring_font.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/colour_modes.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "graphics/back_buffer.h"
#include "graphics/colour_manager.h"
#include "graphics/drawing_helpers.h"
#include "graphics/font_manager.h"
#include "tests/document/layout/line_test_support.h"
#include "tests/document/paragraph_test_util.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/paint_checks.h"

namespace vlx {
namespace {

class LinePaintTest : public ::testing::Test {
protected:
    void SetUp() override { PaintOptions = 0; }
    void TearDown() override {
        PaintOptions = 0;
        ServiceBitmap().ResetClip();
    }

    // Reads paragraphs of RTF in Arial at 24 points unless they say
    // otherwise; colours are the colour table's entries after the first.
    void Read(const std::string& body, const std::string& colours = "") {
        const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}{\\colortbl;" + colours +
                                "}\\f0\\fs48 " + body + "\\par}";
        ASSERT_NE(ReadRtfText(Doc, rtf), 0);
    }

    std::vector<TPaintedLine> Paint(int32_t par = 0, uint32_t passes = kPassAll, bool clear = true) {
        return PaintLines(Doc, par, kX, kY, passes, 9000, clear);
    }

    // The band of positions [first, end) of a painted line.
    static TRect Span(const TPaintedLine& l, int32_t first, int32_t end, int32_t x = kX) {
        return TRect{x + l.Line->DeviceX(first), l.Y, x + l.Line->DeviceX(end), l.Y + l.Line->DeviceHeight()};
    }

    // The font that paints the character at a position of a paragraph,
    // reduced to percent of its size (as small capitals and scripts are),
    // at zoom 100.
    TSharedFont* FontAt(int32_t position, int32_t percent = 100, int32_t par = 0) {
        TCharFormat f;
        Doc.Par(par)->RawCharFormatAt(position + 1, f);
        const int32_t size = MulDiv(f[kCharSize], percent, 100);
        return FontManager().SelectFont(f, MeasuringFontHeight(size, ScreenPixelsPerInch(), true));
    }

    // The baseline's device y of a painted line.
    int32_t Baseline(const TPaintedLine& l) {
        TLinePaintState state;
        state.Line = l.Line;
        Doc.LoadCharFormat(state.Format, l.Line->StartFormat);
        return l.Y + l.Line->BaselineY(state, false);
    }

    static constexpr int32_t kX = 20;
    static constexpr int32_t kY = 30;
    TDoc Doc;
};

TEST_F(LinePaintTest, ARedWordIsRedAndTheRestBlack) {
    Read("black {\\cf1 red} black", "\\red255\\green0\\blue0;");
    const auto lines = Paint();
    ASSERT_EQ(lines.size(), 1u);
    const TRect red = Span(lines[0], 6, 9);
    EXPECT_GT(CountColour(red, 0x0000FF, 40), 20);
    EXPECT_EQ(CountColour(red, 0x000000, 60), 0);
    const TRect black = Span(lines[0], 0, 5);
    EXPECT_GT(CountColour(black, 0x000000, 40), 20);
    EXPECT_EQ(CountColour(black, 0x0000FF, 60), 0);
}

TEST_F(LinePaintTest, AHighlightFillsTheLinesHeightBehindTheText) {
    Read("plain {\\highlight1 marked} plain", "\\red255\\green255\\blue0;");
    const auto lines = Paint();
    ASSERT_EQ(lines.size(), 1u);
    const TRect band = Span(lines[0], 6, 12);
    const COLORREF yellow = 0x00FFFF;
    // Top and bottom rows of the line, at both ends of the word.
    for (const int32_t y : {band.Top, band.Bottom - 1})
        for (const int32_t x : {band.Left, band.Right - 1}) EXPECT_EQ(PixelColour(x, y), yellow) << x << "," << y;
    // Not beyond it.
    EXPECT_EQ(PixelColour(band.Left - 1, band.Top), 0xFFFFFFu);
    EXPECT_EQ(PixelColour(band.Right, band.Top), 0xFFFFFFu);
    // The text stands on it, drawn after it.
    EXPECT_GT(CountColour(band, 0x000000, 60), 20);
    // The first pass records the highlighted segment for the text colour.
    ASSERT_EQ(lines[0].Line->Marks().size(), 0u) << "the last pass frees the marks";
    Paint(0, kPassBackground);
    ASSERT_EQ(lines[0].Line->Marks().size(), 1u);
    EXPECT_EQ(lines[0].Line->Marks()[0].First, 6);
    EXPECT_EQ(lines[0].Line->Marks()[0].End, 12);
}

TEST_F(LinePaintTest, BoldIsDarkerThanRegular) {
    Read("{\\b Bold words}\\par Bold words");
    const auto bold = Paint(0);
    const int64_t boldInk = InkSum(PaintedArea(bold, kX));
    const auto regular = Paint(1);
    const int64_t regularInk = InkSum(PaintedArea(regular, kX));
    EXPECT_GT(boldInk, regularInk * 5 / 4);
}

TEST_F(LinePaintTest, StrikeThroughIsABandAtSeventyPercentOfTheAscent) {
    struct Case {
        const char* Control;
        int32_t Percent;  // of the ascent below the top of the text
        int32_t Bands;
    } const cases[] = {{"\\strike", 70, 1}, {"\\striked1", 60, 2}};
    // Spaces: only the strike leaves ink (the first space ends the control
    // word).
    Read(std::string("a{") + cases[0].Control + "       }b\\par a{" + cases[1].Control + "       }b");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Control);
        const int32_t par = int32_t(&c - cases);
        const auto lines = Paint(par);
        ASSERT_EQ(lines.size(), 1u);
        const TSharedFont* font = FontAt(2, 100, par);
        ASSERT_NE(font, nullptr);
        const int32_t ascent = font->Ascent();
        const int32_t top = Baseline(lines[0]) - ascent;
        const int32_t thickness = std::max(1, ascent * 7 / 100);
        const TRect span = Span(lines[0], 2, 5);
        std::vector<int32_t> expected;
        const int32_t first = top + ascent * c.Percent / 100;
        for (int32_t i = 0; i < thickness; ++i) expected.push_back(first + i);
        if (c.Bands == 2)
            for (int32_t i = 0; i < thickness; ++i) expected.push_back(first + 2 * thickness + i);
        EXPECT_EQ(RowsWithColour(span, 0x000000, 0, span.Width()), expected);
        // Only the fourth pass draws it.
        Paint(par, kPassBackground | kPassText);
        EXPECT_EQ(InkBounds(span), TRect{});
    }
}

TEST_F(LinePaintTest, SuperscriptAndSubscriptMeetTheTopAndBottomOfFullSizeText) {
    Read("2{\\super 2}{\\sub 2}");
    const auto lines = Paint();
    ASSERT_EQ(lines.size(), 1u);
    const TSharedFont* small = FontAt(1, 65);
    ASSERT_NE(small, nullptr);
    const int32_t a = small->Ascent();
    const int32_t d = small->Descent;
    const TRect full = InkBounds(Span(lines[0], 0, 1));
    const TRect super = InkBounds(Span(lines[0], 1, 2));
    const TRect sub = InkBounds(Span(lines[0], 2, 3));
    ASSERT_NE(full, TRect{});
    ASSERT_NE(super, TRect{});
    ASSERT_NE(sub, TRect{});
    // Digits stand on their baselines: the superscript's is raised by the
    // full ascent less its own, the subscript's lowered by the full descent
    // less its own.
    EXPECT_NEAR(super.Bottom, full.Bottom - (MulDiv(a, 100, 65) - a), 1);
    EXPECT_NEAR(sub.Bottom, full.Bottom + (MulDiv(d, 100, 65) - d), 1);
    EXPECT_LT(super.Height(), full.Height());
}

TEST_F(LinePaintTest, SmallCapitalsDrawLowerCaseLettersUpperCasedAtEightyPercent) {
    Read("{\\scaps Hhhh}\\par HHHH");
    const auto small = Paint(0);
    ASSERT_EQ(small.size(), 1u);
    const TRect first = InkBounds(Span(small[0], 0, 1));
    const TRect rest = InkBounds(Span(small[0], 1, 4));
    const auto capitals = Paint(1);
    const TRect capital = InkBounds(Span(capitals[0], 1, 4));
    // The first letter is a capital at full size; the rest are capitals
    // (no ascenders of h), 80 % as tall, on the same baseline.
    EXPECT_EQ(first.Height(), capital.Height());
    EXPECT_NEAR(rest.Height(), capital.Height() * 80 / 100, 1);
    EXPECT_EQ(rest.Bottom, first.Bottom);
}

TEST_F(LinePaintTest, AtTwoHundredPercentThePictureIsTheHundredPercentOneScaled) {
    Read("\\fs24 Several {\\b words} of {\\i text}, {\\fs32 sizes} and {\\f1 faces} on a line.");
    const std::u16string text = u"Several words of text, sizes and faces on a line.";
    // The words' ink at 100 % (this zoom) or at 200 % with the picture
    // painted at twice the origin, each rectangle halved onto the 100 % grid.
    struct TWordInk {
        double Left, Top, Right, Bottom;
        int64_t Ink;
    };
    auto words = [&](int32_t zoom) {
        Doc.SetZoom(zoom);
        const int32_t k = zoom / 100;
        const auto lines = PaintLines(Doc, 0, k * kX, k * kY, kPassAll, 9000);
        std::vector<TWordInk> out;
        if (lines.size() != 1) return out;
        const TPaintedLine& l = lines[0];
        for (size_t first = 0; first < text.size();) {
            size_t end = text.find(u' ', first);
            if (end == std::u16string::npos) end = text.size();
            // The word's band, two pixels (at 100 %) wider each side for
            // overhangs of italics.
            const TRect band{k * kX + l.Line->DeviceX(int32_t(first)) - 2 * k, l.Y,
                             k * kX + l.Line->DeviceX(int32_t(end)) + 2 * k, l.Y + l.Line->DeviceHeight()};
            const TRect ink = InkBounds(band, 0xFFFFFF, 40);
            out.push_back({ink.Left / double(k), ink.Top / double(k), ink.Right / double(k), ink.Bottom / double(k),
                           InkSum(band) / (k * k)});
            first = end + 1;
        }
        return out;
    };
    const auto at100 = words(100);
    const auto at200 = words(200);
    Doc.SetZoom(100);
    ASSERT_EQ(at100.size(), 10u);
    ASSERT_EQ(at200.size(), at100.size());
    // Antialiased glyphs rasterised at two sizes differ at their edges, so
    // pixels are not compared one by one; what must hold is that nothing
    // drifts or changes size. Each word's ink edges agree within 1.5 pixels
    // at 100 %: up to one pixel from rounding the 100 % positions to whole
    // device pixels (the measured advances stay within a pixel of the
    // layout), half a pixel from halving the 200 % edges; and each word's
    // ink within 20 % (thin strokes cover whole pixels at 100 % that they
    // half cover at 200 %).
    for (size_t i = 0; i < at100.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(at200[i].Left, at100[i].Left, 1.5);
        EXPECT_NEAR(at200[i].Right, at100[i].Right, 1.5);
        EXPECT_NEAR(at200[i].Top, at100[i].Top, 1.5);
        EXPECT_NEAR(at200[i].Bottom, at100[i].Bottom, 1.5);
        EXPECT_NEAR(double(at200[i].Ink) / double(at100[i].Ink), 1.0, 0.2);
    }
}

TEST_F(LinePaintTest, TextColourFollowsTheBackgroundTheHighlightAndTheContrastLevel) {
    TColorPalette& palette = DocumentPalette();
    TColorPalette* savedActive = ActivePalette;
    COLORREF saved[TColorPalette::kCount];
    for (int32_t i = 0; i < TColorPalette::kCount; ++i) saved[i] = palette.Entries[i].Color;
    const int32_t savedOn = GeneralOptions.FlagsDOn;
    const int32_t savedOff = GeneralOptions.FlagsDOff;
    ActivePalette = &palette;
    palette.Entries[kPalAutoText].Color = 0xF0F0F0;        // a dark scheme:
    palette.Entries[kPalPageBackground].Color = 0x202020;  // light text on dark paper
    Read("x");
    Doc.Par(0)->Reformat(true, 9000);
    TLine& line = *Doc.Par(0)->LineAt(0);

    const COLORREF yellow = 0x00FFFF;
    const struct Case {
        int32_t Level;
        bool Greyed;
        COLORREF Background;  // shading behind the text
        int32_t Color;
        int32_t Highlight;  // recorded by the first pass
        COLORREF Expected;
    } cases[] = {
            // Greyed text contrasts with the page.
            {0, true, COLORREF(kAutoColor), 0x0000FF, kAutoColor, ColorManager().ContrastColor(kGreyedColor)},
            // Automatic text on shading is black or white.
            {0, false, 0x101010, kAutoColor, kAutoColor, 0xFFFFFF},
            {1, false, 0xE0E0E0, kAutoColor, kAutoColor, 0x000000},
            // Without contrast: the colour, automatic meaning the palette's.
            {0, false, COLORREF(kAutoColor), kAutoColor, kAutoColor, 0xF0F0F0},
            {0, false, COLORREF(kAutoColor), 0x000000, kAutoColor, 0x000000},
            // With contrast: black on the dark page is lightened ...
            {1, false, COLORREF(kAutoColor), 0x000000, kAutoColor, EnsureContrast(0x000000, 0x202020, 32)},
            {2, false, COLORREF(kAutoColor), 0x000000, kAutoColor, EnsureContrast(0x000000, 0x202020, 255)},
            // ... but black on a yellow highlight stays dark.
            {1, false, COLORREF(kAutoColor), 0x000000, int32_t(yellow), 0x000000},
            // Automatic text without a highlight is the palette's.
            {2, false, COLORREF(kAutoColor), kAutoColor, kAutoColor, 0xF0F0F0},
            // Automatic text on a highlight contrasts with it.
            {1, false, COLORREF(kAutoColor), kAutoColor, int32_t(yellow), EnsureContrast(0xF0F0F0, yellow, 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        GeneralOptions.FlagsDOn = c.Level ? savedOn | kFlagsDOnTextColours : savedOn & ~kFlagsDOnTextColours;
        GeneralOptions.FlagsDOff = c.Level == 2 ? savedOff | kFlagsDOffTextColours : savedOff & ~kFlagsDOffTextColours;
        ASSERT_EQ(TextContrastLevel(), c.Level);
        line.ClearMarks();
        if (c.Highlight != kAutoColor) line.AddMark(TLineMark{0, 1, c.Highlight});
        TLinePaintState s;
        s.Line = &line;
        s.Greyed = c.Greyed;
        s.Background = c.Background;
        s.Format = DefaultCharFormat();
        s.Format[kCharColor] = c.Color;
        EXPECT_EQ(line.TextColour(s) & 0xFFFFFF, c.Expected & 0xFFFFFF);
    }
    line.ClearMarks();
    GeneralOptions.FlagsDOn = savedOn;
    GeneralOptions.FlagsDOff = savedOff;
    for (int32_t i = 0; i < TColorPalette::kCount; ++i) palette.Entries[i].Color = saved[i];
    ActivePalette = savedActive;
}

TEST_F(LinePaintTest, TheSelectionGoesToTheHighlightRegionOverTheLinesHeight) {
    Read("one two three");
    Doc.Selection->SetRange(0, 4, 0, 7);
    Doc.HighlightRegions[0] = ::CreateRectRgn(0, 0, 0, 0);
    const auto lines = Paint(0, kPassBackground);
    RECT box{};
    ASSERT_EQ(::GetRgnBox(Doc.HighlightRegions[0], &box), SIMPLEREGION);
    const TRect span = Span(lines[0], 4, 7);
    EXPECT_EQ((TRect{box.left, box.top, box.right, box.bottom}), span);
    // Nothing is drawn into the buffer itself; printing shows no selection.
    EXPECT_EQ(InkBounds(span), TRect{});
    ::SetRectRgn(Doc.HighlightRegions[0], 0, 0, 0, 0);
    Doc.PushState(kStateOffScreen);
    Paint(0, kPassBackground);
    Doc.PopState();
    EXPECT_EQ(::GetRgnBox(Doc.HighlightRegions[0], &box), NULLREGION);
    ::DeleteObject(Doc.HighlightRegions[0]);
    Doc.HighlightRegions[0] = nullptr;
}

TEST_F(LinePaintTest, HighlightRectanglesAreInflatedWhileFlashingAndClippedToTheBuffer) {
    for (HRGN& r : Doc.HighlightRegions) r = ::CreateRectRgn(0, 0, 0, 0);
    ServiceBitmap().SetClipRect(TRect{0, 0, 100, 100});
    const struct Case {
        uint8_t Flash;
        int32_t Layer;
        TRect Rect, Expected;
    } cases[] = {
            {0, 0, {10, 10, 20, 20}, {10, 10, 20, 20}},     {3, 0, {10, 10, 20, 20}, {8, 8, 22, 22}},
            {5, 0, {10, 10, 20, 20}, {8, 8, 22, 22}},       {4, 0, {10, 10, 20, 20}, {10, 10, 20, 20}},
            {3, 2, {10, 10, 20, 20}, {10, 10, 20, 20}},  // only the main selection flashes
            {0, 1, {90, 95, 150, 150}, {90, 95, 100, 100}}, {0, 0, {150, 10, 160, 20}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        HRGN region = Doc.HighlightRegions[c.Layer];
        ::SetRectRgn(region, 0, 0, 0, 0);
        Doc.FlashStep = c.Flash;
        Doc.CurrentHighlightLayer = c.Layer;
        Doc.AddHighlightRect(c.Rect);
        RECT box{};
        ::GetRgnBox(region, &box);
        EXPECT_EQ((TRect{box.left, box.top, box.right, box.bottom}), c.Expected);
    }
    Doc.FlashStep = 0;
    Doc.CurrentHighlightLayer = 0;
    for (HRGN& r : Doc.HighlightRegions) {
        ::DeleteObject(r);
        r = nullptr;
    }
    // Without a region nothing is collected, and nothing fails.
    Doc.AddHighlightRect(TRect{1, 1, 5, 5});
    Doc.AddChangedRect(TRect{1, 1, 5, 5});
}

TEST_F(LinePaintTest, ParagraphMarksShowOnlyInTheSpecialSymbolsMode) {
    Read("word");
    const auto lines = Paint();
    const TRect mark = Span(lines[0], 4, 5);
    EXPECT_EQ(InkBounds(mark), TRect{});
    PaintOptions = kPaintSpecialSymbols;
    Paint();
    EXPECT_NE(InkBounds(mark), TRect{});
    EXPECT_EQ(PaintOptions, kPaintSpecialSymbols) << "the option word is kept";
}

TEST_F(LinePaintTest, FieldsAreShadedAsTheOptionSays) {
    Read("page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of {\\field{\\*\\fldinst HYPERLINK \"http://a.b\"}{\\fldrslt "
         "link}}");
    const int32_t saved = ViewOptions.FldShading;
    const struct Case {
        int32_t Option;
        uint32_t Marks;
        bool Shaded;
    } cases[] = {{2, 0, true}, {1, 0, false}, {1, kPaintSpecialSymbols, true}, {0, kPaintSpecialSymbols, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        ViewOptions.FldShading = c.Option;
        PaintOptions = c.Marks;
        const auto lines = Paint();
        ASSERT_EQ(lines.size(), 1u);
        // The PAGE field's result "1" at position 5; the grey covers the
        // line's height there; the hyperlink is never shaded.
        const TRect field = Span(lines[0], 5, 6);
        EXPECT_EQ(PixelColour(field.Left, field.Top) == kGreyedColor, c.Shaded);
        EXPECT_EQ(PixelColour(field.Left, field.Bottom - 1) == kGreyedColor, c.Shaded);
        const TRect link = Span(lines[0], 10, 14);
        EXPECT_EQ(CountColour(link, kGreyedColor), 0);
        if (c.Shaded) {
            EXPECT_NE(lines[0].Line->Flags & kLineShadedFields, 0u);
        }
    }
    // A line whose fields are all links loses the flag once shading looked
    // (a document is read into a new document: reading adds to one).
    TDoc links;
    ASSERT_NE(ReadRtfText(links, "{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"http://a.b\"}{\\fldrslt link}}\\par}"),
              0);
    ViewOptions.FldShading = 2;
    const auto lines = PaintLines(links, 0, kX, kY);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Line->Flags & kLineShadedFields, 0u);
    ViewOptions.FldShading = saved;
}

TEST_F(LinePaintTest, LineNumbersStandTheSectionsDistanceLeftOfTheText) {
    Read("numbered");
    TSection* section = Doc.SectionOfPar(0);
    ASSERT_NE(section, nullptr);
    section->PageParams[kLineNumberStep] = 5;
    section->PageParams[kLineNumberDistance] = 720;  // half an inch: 48 pixels
    const int32_t x = 300;
    LineNumberDigitWidth = 0;
    for (const int32_t number : {10, 7}) {
        SCOPED_TRACE(number);
        Doc.Par(0)->Reformat(true, 9000);
        Doc.Par(0)->LineAt(0)->LineNumber = number;
        const auto lines = PaintLines(Doc, 0, x, kY, kPassAll, 0);
        const TRect left{0, lines[0].Y, x, lines[0].Y + lines[0].Line->DeviceHeight()};
        const TRect ink = InkBounds(left);
        if (number % 5 != 0) {
            EXPECT_EQ(ink, TRect{});
            continue;
        }
        ASSERT_NE(ink, TRect{});
        EXPECT_NEAR(ink.Right, x - 48, 3);
        // Two digits.
        EXPECT_GT(ink.Width(), LineNumberDigitWidth);
        EXPECT_LT(ink.Width(), 3 * LineNumberDigitWidth);
        EXPECT_GT(LineNumberDigitWidth, 5);
    }
}

TEST_F(LinePaintTest, AListLabelEndsWhereItsLineStarts) {
    const std::string rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
            "\\levelstartat7{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-720\\li1440}\\listid1}}"
            "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
            "\\pard\\ls1\\fi-720\\li1440\\f0\\fs48 Item\\par}";
    ASSERT_NE(ReadRtfText(Doc, rtf), 0);
    Doc.ListLabelsStale = true;
    Doc.RenumberLists();
    TPar* par = Doc.Par(0);
    ASSERT_TRUE(par->Label());
    const auto lines = Paint();
    ASSERT_EQ(lines.size(), 1u);
    const int32_t start = kX + lines[0].Line->DeviceX(0);
    const TRect left{0, lines[0].Y, start, lines[0].Y + lines[0].Line->DeviceHeight()};
    const TRect ink = InkBounds(left);
    ASSERT_NE(ink, TRect{});
    EXPECT_LT(ink.Right, start);
    EXPECT_GE(ink.Left, kX + Doc.TwipsToPixelsX(720) - 1);
}

TEST_F(LinePaintTest, BadInputPaintsWithoutFailing) {
    test::ClearStories(Doc);
    TPar* par = Doc.AddPar(kStoryMain);
    // Colours of no meaning, a font that is not installed, a size of zero
    // and one far too large, and an undefined highlight.
    const int32_t missing = int32_t(FontManager().FindRegFont(u"No Such Face Anywhere", 0)->Handle);
    test::Fill(*par,
               {test::Esc(kCharColor, int32_t(0x7F123456)), test::Txt(u"colour "), test::Esc(kCharColor, kUndefined32),
                test::Esc(kCharHighlight, int32_t(0x12345678)), test::Txt(u"highlight "), test::Esc(kCharFont, missing),
                test::Txt(u"font "), test::Esc(kCharSize, 0), test::Txt(u"tiny "), test::Esc(kCharSize, 100000),
                test::Txt(u"huge"), test::EndMark()});
    par->ResolveRuns();
    PaintLines(Doc, 0, kX, kY, kPassAll, 9000);
    EXPECT_NE(InkBounds(TRect{0, 0, 2000, 2000}), TRect{});

    // A line wider than the buffer, painted from far left, from far right
    // and below the buffer.
    TPar* wide = Doc.AddPar(kStoryMain);
    test::AppendLineText(*wide, std::u16string(3000, u'w'));
    wide->ResolveRuns();
    for (const int32_t x : {-5000, 0, ServiceBitmap().Width - 10})
        for (const int32_t y : {-30, 100, ServiceBitmap().Height - 5}) PaintLines(Doc, 1, x, y, kPassAll, 1 << 24);

    // An empty paragraph; a line whose positions were never filled; a line
    // whose stream runs past its paragraph's text.
    TPar* empty = Doc.AddPar(kStoryMain);
    empty->AppendSpecialChar(kCharParEnd);
    empty->ResolveRuns();
    PaintLines(Doc, 2, kX, kY, kPassAll, 9000);
    TLine& line = *Doc.Par(0)->LineAt(0);
    line.Flags &= ~kLineMeasured;
    line.Positions.assign(1, 0);
    line.StreamLength = 1 << 20;
    line.Paint(ServiceDC(), kX, kPassAll, kY);
    EXPECT_EQ(line.Flags & kLinePainting, 0u) << "the painting flag is cleared at the end";
}

}  // namespace
}  // namespace vlx
