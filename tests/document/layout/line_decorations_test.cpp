#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/layout/line_paint.h"
#include "document/paragraph.h"
#include "foundation/settings.h"
#include "graphics/back_buffer.h"
#include "graphics/drawing_helpers.h"
#include "graphics/format_records.h"
#include "proofing/spelling.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/paint_checks.h"

namespace vlx {
namespace {

constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr COLORREF kGreen = 0x008000;
constexpr COLORREF kMagenta = 0xFF00FF;
constexpr COLORREF kWhite = 0xFFFFFF;
const std::string kColours =
        "\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green128\\blue0;"
        "\\red255\\green0\\blue255;";

class LineDecorationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PaintOptions = 0;
        SavedFlags = GeneralOptions.SCFlags;
        SavedUnderline = GeneralOptions.SCUL;
    }
    void TearDown() override {
        PaintOptions = 0;
        GeneralOptions.SCFlags = SavedFlags;
        GeneralOptions.SCUL = SavedUnderline;
        ServiceBitmap().ResetClip();
    }

    // Paragraphs (RTF, each ended by \par) in Arial at 24 points, with the
    // colours red, blue, green and magenta as 1..4.
    void Read(const std::string& body) {
        const std::string rtf =
                "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;" + kColours + "}\\f0\\fs48 " + body + "}";
        ASSERT_NE(ReadRtfText(Doc, rtf), 0);
    }

    // The first line of paragraph 0, laid out but not painted, and a paint
    // state for drawing decorations of it by hand at (kX, y) with the
    // segments.
    TLine& LaidOutLine() {
        Lines = PaintLines(Doc, 0, kX, kY, 0);
        EXPECT_FALSE(Lines.empty());
        return *Lines[0].Line;
    }
    TLinePaintState HandState(TLine& line, std::vector<TPaintSegment>& segments, int32_t y = kY) {
        TLinePaintState s;
        s.Line = &line;
        s.DC = ServiceDC();
        s.X = kX;
        s.Passes = kPassDecorations;
        s.Y = y;
        s.DeviceHeight = line.DeviceHeight();
        s.Segments = &segments;
        Doc.LoadCharFormat(s.Format, line.StartFormat);
        return s;
    }
    // A drawn run of positions [first, end) with an underline.
    static TPaintSegment Segment(int32_t first, int32_t end, int32_t style, int32_t ascent = 100,
                                 int32_t baseline = kBaseline, int32_t underlineColour = int32_t(kRed),
                                 int32_t fontColour = kAutoColor) {
        TPaintSegment s;
        s.First = first;
        s.End = end;
        s.Baseline = baseline;
        s.Ascent = int16_t(ascent);
        s.Descent = int16_t(ascent / 5);
        s.Format = DefaultCharFormat();
        s.Format[kCharUnderline] = style;
        s.Format[kCharUnderlineColor] = underlineColour;
        s.Format[kCharColor] = fontColour;
        return s;
    }
    // The device x range of positions [first, end) of a painted line.
    static TRect Span(const TLine& line, int32_t first, int32_t end, int32_t top, int32_t bottom) {
        return TRect{kX + line.DeviceX(first), top, kX + line.DeviceX(end), bottom};
    }

    static constexpr int32_t kX = 20;
    static constexpr int32_t kY = 30;
    static constexpr int32_t kBaseline = 200;
    TDoc Doc;
    std::vector<TPaintedLine> Lines;
    int32_t SavedFlags = 0;
    int32_t SavedUnderline = 0;
};

// Rows [a, b) as a list.
std::vector<int32_t> Rows(std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
    std::vector<int32_t> rows;
    for (const auto& [a, b] : ranges)
        for (int32_t y = a; y < b; ++y) rows.push_back(y);
    return rows;
}

TEST_F(LineDecorationsTest, EachUnderlineStyleLiesWhereItsGeometrySaysInTheUnderlineColour) {
    Read("abcdefghijklmnop\\par");
    TLine& line = LaidOutLine();
    // An ascent of 100 pixels turns the percentages into pixels; the
    // baseline is at 200.
    struct Case {
        int32_t Style;
        bool Bold;
        std::vector<int32_t> Rows;
    } const cases[] = {
            {1, false, Rows({{212, 219}})},              // 12 % below, 7 % thick
            {1, true, Rows({{212, 223}})},               // 11 % bold
            {3, false, Rows({{207, 210}, {223, 226}})},  // 6.8 %, 3.3 % thick, the second 15.5 % lower
            {3, true, Rows({{207, 212}, {223, 228}})},   // 5.3 % thick, 16.3 % lower
            {6, false, Rows({{207, 219}})},              // 7 %, 12 % thick
            {4, false, Rows({{212, 219}})},              // dotted
            {4, true, Rows({{212, 221}})},               // 9 % bold
            {7, false, Rows({{212, 219}})},
            {9, false, Rows({{212, 219}})},
            {10, false, Rows({{212, 219}})},
            {39, false, Rows({{212, 219}})},
            {20, false, Rows({{208, 219}})},  // heavy: 8 %, 11 % thick
            {23, true, Rows({{208, 221}})},   // 13 % bold
            {55, false, Rows({{208, 219}})},
            {0, false, {}},
            {5, false, {}},  // not an underline style
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Style * 10 + c.Bold);
        ClearBackBuffer();
        std::vector<TPaintSegment> segments{Segment(0, 12, c.Style)};
        segments[0].Format[kCharBold] = c.Bold;
        TLinePaintState s = HandState(line, segments);
        line.DrawUnderlines(s);
        ::GdiFlush();
        const TRect area = Span(line, 0, 12, 0, 400);
        EXPECT_EQ(RowsWithColour(area, kRed), c.Rows);
        // Nothing but the underline colour was drawn.
        EXPECT_EQ(InkBounds(area).Width() > 0, !c.Rows.empty());
        EXPECT_EQ(CountColour(area, kRed) + CountColour(area, kWhite), area.Width() * area.Height());
    }
}

TEST_F(LineDecorationsTest, WavesStayInTheirBandAndTheDoubleWaveDrawsTwo) {
    Read("abcdefghijklmnop\\par");
    TLine& line = LaidOutLine();
    struct Case {
        int32_t Style;
        int32_t Top, Bottom;  // the band the ink must keep to
    } const cases[] = {
            {11, 212, 226},  // 12 % below, amplitude 6: centre at 218
            {27, 211, 227},  // heavier pen
            {43, 210, 238},  // 10 % below, amplitude 4, the second wave 10 lower
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Style);
        ClearBackBuffer();
        std::vector<TPaintSegment> segments{Segment(0, 12, c.Style)};
        TLinePaintState s = HandState(line, segments);
        line.DrawUnderlines(s);
        ::GdiFlush();
        const TRect area = Span(line, 0, 12, 0, 400);
        const std::vector<int32_t> rows = RowsWithColour(area, kRed, 60);
        ASSERT_FALSE(rows.empty());
        EXPECT_GE(rows.front(), c.Top);
        EXPECT_LE(rows.back(), c.Bottom);
        EXPECT_GT(CountColour(area, kRed, 60), area.Width());
    }
}

TEST_F(LineDecorationsTest, DashPatternsKeepTheirPhaseWhileTheViewScrolls) {
    Read("abcdefghijklmnopqrstuvwxyzabcdefghijklmnop\\par");
    TLine& line = LaidOutLine();
    // Ascent 50: dots of 2, dashes of 30 with gaps of 8, long dashes 65 and
    // 18, dash-dot parts of 6.
    struct Case {
        int32_t Style;
        std::vector<int32_t> Pattern;  // on, off, on, off ...
    } const cases[] = {
            {4, {2, 2}}, {7, {30, 8}}, {39, {65, 18}}, {9, {30, 6, 6, 6}}, {10, {30, 6, 6, 6, 6, 6}},
    };
    for (const Case& c : cases)
        for (const int32_t scroll : {0, 3, 17}) {
            SCOPED_TRACE(c.Style * 100 + scroll);
            ClearBackBuffer();
            Doc.Scroll.X = scroll;
            std::vector<TPaintSegment> segments{Segment(0, 30, c.Style, 50)};
            TLinePaintState s = HandState(line, segments);
            line.DrawUnderlines(s);
            ::GdiFlush();
            int32_t period = 0;
            for (const int32_t e : c.Pattern) period += e;
            const int32_t x1 = kX + line.DeviceX(0);
            const int32_t x2 = kX + line.DeviceX(30);
            ASSERT_GT(x2 - x1, 2 * period);
            int32_t wrong = 0;
            for (int32_t x = x1; x < x2; ++x) {
                // On where the document x (scroll + x) falls on a dash.
                int32_t at = (x + scroll) % period;
                bool on = true;
                for (const int32_t e : c.Pattern) {
                    if (at < e) break;
                    at -= e;
                    on = !on;
                }
                if ((PixelColour(x, kBaseline + 6) == kRed) != on) ++wrong;
            }
            EXPECT_EQ(wrong, 0);
        }
    Doc.Scroll.X = 0;
}

TEST_F(LineDecorationsTest, SegmentsThatLookAlikeShareOneUnderline) {
    Read("abc def\\par");
    TLine& line = LaidOutLine();
    const auto column = [&](int32_t position, int32_t y) {
        const int32_t x = kX + (line.DeviceX(position) + line.DeviceX(position + 1)) / 2;
        return PixelColour(x, y);
    };
    {
        // A word and the space after it: one line, at the baseline of the
        // taller segment, under both.
        std::vector<TPaintSegment> segments{Segment(0, 3, 1, 50, 190), Segment(3, 4, 1, 100, 200)};
        ClearBackBuffer();
        TLinePaintState s = HandState(line, segments);
        line.DrawUnderlines(s);
        ::GdiFlush();
        for (int32_t p = 0; p < 4; ++p) EXPECT_EQ(column(p, 212), kRed) << p;
        EXPECT_EQ(column(0, 196), kWhite);  // not where the shorter segment alone would put it
    }
    {
        // Words only: the space stays clear.
        std::vector<TPaintSegment> segments{Segment(0, 3, 2), Segment(3, 4, 2), Segment(4, 7, 2)};
        ClearBackBuffer();
        TLinePaintState s = HandState(line, segments);
        line.DrawUnderlines(s);
        ::GdiFlush();
        EXPECT_EQ(column(1, 212), kRed);
        EXPECT_EQ(column(3, 212), kWhite);
        EXPECT_EQ(column(5, 212), kRed);
    }
    {
        // Automatic underline colour: each run's font colour, so two lines.
        std::vector<TPaintSegment> segments{Segment(0, 3, 1, 100, kBaseline, kAutoColor, int32_t(kRed)),
                                            Segment(3, 7, 1, 100, kBaseline, kAutoColor, int32_t(kBlue))};
        ClearBackBuffer();
        TLinePaintState s = HandState(line, segments);
        line.DrawUnderlines(s);
        ::GdiFlush();
        EXPECT_EQ(column(1, 212), kRed);
        EXPECT_EQ(column(5, 212), kBlue);
    }
}

TEST_F(LineDecorationsTest, ScriptAndOffsetDecideWhetherSegmentsMerge) {
    Read("abc def\\par");
    TLine& line = LaidOutLine();
    struct Case {
        int32_t ScriptA, OffsetA, ScriptB, OffsetB;
        bool Merged;
    } const cases[] = {
            {0, 0, 0, 0, true},   {1, 0, 0, 0, true},   // superscript and normal text
            {2, 0, 0, 0, false},  {2, 0, 2, 0, true},   // subscript only with subscript
            {0, 3, 0, 3, true},   {0, 3, 0, 4, false},  // raised: equal offsets only
            {0, -3, 0, -5, true}, {0, -3, 0, 0, false}, {0, 3, 0, -3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        // The shorter segment first: merged, its underline hangs from the
        // taller one's baseline.
        std::vector<TPaintSegment> segments{Segment(0, 3, 1, 50, 190), Segment(3, 7, 1, 100, 200)};
        segments[0].Format[kCharVerticalScript] = c.ScriptA;
        segments[0].Format[kCharVerticalOffset] = c.OffsetA;
        segments[1].Format[kCharVerticalScript] = c.ScriptB;
        segments[1].Format[kCharVerticalOffset] = c.OffsetB;
        ClearBackBuffer();
        TLinePaintState s = HandState(line, segments);
        line.DrawUnderlines(s);
        ::GdiFlush();
        const int32_t x = kX + (line.DeviceX(1) + line.DeviceX(2)) / 2;
        EXPECT_EQ(PixelColour(x, 212) == kRed, c.Merged);
        EXPECT_EQ(PixelColour(x, 196) == kRed, !c.Merged);
    }
}

TEST_F(LineDecorationsTest, UnderlinesFollowTheShadowEmbossAndEngraveOfTheirText) {
    Read("abcdefghijklmnop\\par");
    TLine& line = LaidOutLine();
    // Ascent 100 and descent 20: the shadow lies 4 pixels off, emboss and
    // engrave 2.
    struct Case {
        int32_t Effect;
        int32_t Shift;  // of the underline in the underline colour, right and down
        std::vector<int32_t> Red, Grey;
        COLORREF GreyColour;
    } const cases[] = {
            // Hangs 4 lower with the shadowed text; the grey copy 4 further.
            {kCharShadow, 0, Rows({{216, 223}}), Rows({{223, 227}}), kGreyedColor},
            {kCharEmboss, -2, Rows({{212, 219}}), Rows({{219, 221}}), 0x808080},
            {kCharEngrave, 2, Rows({{216, 223}}), Rows({{214, 216}}), 0x808080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Effect);
        std::vector<TPaintSegment> segments{Segment(0, 12, 1)};
        segments[0].Format[c.Effect] = 1;
        ClearBackBuffer();
        TLinePaintState s = HandState(line, segments);
        line.DrawUnderlines(s);
        ::GdiFlush();
        const int32_t x = kX + line.DeviceX(6);
        const TRect column{x, 0, x + 1, 400};
        EXPECT_EQ(RowsWithColour(column, kRed), c.Red);
        EXPECT_EQ(RowsWithColour(column, c.GreyColour), c.Grey);
        // The coloured line is shifted sideways with the text.
        const int32_t x1 = kX + line.DeviceX(0) + c.Shift;
        EXPECT_EQ(PixelColour(x1, c.Red.front()), kRed);
        EXPECT_NE(PixelColour(x1 - 1, c.Red.front()), kRed);
    }
}

TEST_F(LineDecorationsTest, UndefinedAttributesDrawNothingOrTheirDefault) {
    Read("abcdefghijklmnop\\par");
    TLine& line = LaidOutLine();
    const int32_t x = kX + line.DeviceX(6);
    struct Case {
        int32_t Attr, Value;
        COLORREF Expected;  // at the single underline's first row
    } const cases[] = {
            {kCharUnderline, kUndefined32, kWhite},      // no style: no line
            {kCharUnderlineColor, kUndefined32, kBlue},  // the font colour
            {kCharBold, kUndefined32, kRed},             // not bold
            {kCharShadow, kUndefined32, kRed},           // no shadow: not lowered
            {kCharVerticalOffset, kUndefined32, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Attr);
        std::vector<TPaintSegment> segments{Segment(0, 12, 1, 100, kBaseline, int32_t(kRed), int32_t(kBlue))};
        segments[0].Format[c.Attr] = c.Value;
        ClearBackBuffer();
        TLinePaintState s = HandState(line, segments);
        line.DrawUnderlines(s);
        ::GdiFlush();
        EXPECT_EQ(PixelColour(x, 212), c.Expected);
        EXPECT_EQ(PixelColour(x, 219), kWhite);
    }
}

TEST_F(LineDecorationsTest, AnUnderlinedWordIsUnderlinedBelowItsBaselineWhenPainted) {
    Read("{\\ul\\ulc1 Hello}\\par");
    Lines = PaintLines(Doc, 0, kX, kY);
    ASSERT_EQ(Lines.size(), 1u);
    const TLine& line = *Lines[0].Line;
    const TRect area = Span(line, 0, 5, kY, kY + line.DeviceHeight());
    // Rows where most of the word's width is red: the underline.
    const std::vector<int32_t> rows = RowsWithColour(area, kRed, 40, area.Width() * 3 / 4);
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.size(), 3u);  // 7 % of an ascent of about 30 pixels
    EXPECT_EQ(rows.back() - rows.front() + 1, int32_t(rows.size()));
    // Below the letters (no descenders) by about 12 % of the ascent.
    const TRect ink = InkBounds(TRect{area.Left, area.Top, area.Right, rows.front()}, kWhite, 100);
    EXPECT_GE(rows.front() - ink.Bottom, 1);
    EXPECT_LE(rows.front() - ink.Bottom, 6);
}

TEST_F(LineDecorationsTest, ASquiggleLiesUnderTheMisspeltRangeOnly) {
    Read("Hello wrold text\\par");
    TPar& par = *Doc.Par(0);
    par.AddMisspelling(6, 5, false);
    par.EditSpelling().Generation = SpellcheckManager().Generation;
    GeneralOptions.SCFlags = 0x1F0;
    struct Case {
        int32_t Option;
        int32_t RedRows;   // a column
        int32_t EdgeRows;  // blended rows
        COLORREF Edge;
    } const cases[] = {
            {0x000000FF, 1, 0, 0xE0E0FF},  // boldness 0: UILineWidth rows, no blended edges
            {0x020000FF, 1, 2, 0xE0E0FF},  // boldness 2: edges an eighth of the way to red
            {0x040000FF, 1, 2, 0x8080FF},  // boldness 4: halfway
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Option);
        GeneralOptions.SCUL = c.Option;
        Lines = PaintLines(Doc, 0, kX, kY);
        const TLine& line = *Lines[0].Line;
        const int32_t bottom = kY + line.DeviceHeight() + 8;
        // Under the word every column holds the squiggle.
        for (int32_t x = kX + line.DeviceX(6) + 1; x < kX + line.DeviceX(11) - 1; ++x) {
            const TRect column{x, kY, x + 1, bottom};
            EXPECT_EQ(CountColour(column, kRed), c.RedRows) << x;
            EXPECT_EQ(CountColour(column, c.Edge, 8), c.EdgeRows) << x;
        }
        // Under the correct words nothing red.
        EXPECT_EQ(CountColour(Span(line, 0, 5, kY, bottom), kRed, 60), 0);
        EXPECT_EQ(CountColour(Span(line, 12, 16, kY, bottom), kRed, 60), 0);
    }
}

TEST_F(LineDecorationsTest, NoSquiggleWhenSpellingIsOffStaleOrPrinted) {
    Read("Hello wrold text\\par");
    TPar& par = *Doc.Par(0);
    par.AddMisspelling(6, 5, false);
    GeneralOptions.SCUL = 0x000000FF;
    const auto redUnderWord = [&] {
        Lines = PaintLines(Doc, 0, kX, kY);
        const TLine& line = *Lines[0].Line;
        return CountColour(Span(line, 6, 11, kY, kY + line.DeviceHeight() + 8), kRed, 60);
    };
    par.EditSpelling().Generation = SpellcheckManager().Generation;
    GeneralOptions.SCFlags = 0x1F0;
    EXPECT_GT(redUnderWord(), 0);
    GeneralOptions.SCFlags = 0x170;  // not checking as you type
    EXPECT_EQ(redUnderWord(), 0);
    GeneralOptions.SCFlags = 0x0F0;  // misspellings not underlined
    EXPECT_EQ(redUnderWord(), 0);
    GeneralOptions.SCFlags = 0x1F0;
    {
        const TStateFlag printing(Doc, kStateOffScreen);
        EXPECT_EQ(redUnderWord(), 0);
    }
    par.EditSpelling().Generation = SpellcheckManager().Generation - 1;  // checked with other dictionaries
    EXPECT_EQ(redUnderWord(), 0);
}

TEST_F(LineDecorationsTest, ASquiggleWritesNoRowOutsideTheClip) {
    Read("Hello wrold text\\par");
    TPar& par = *Doc.Par(0);
    par.AddMisspelling(0, 16, false);
    par.EditSpelling().Generation = SpellcheckManager().Generation;
    GeneralOptions.SCFlags = 0x1F0;
    GeneralOptions.SCUL = 0x020000FF;
    TLine& line = LaidOutLine();
    std::vector<TPaintSegment> none;
    TServiceBitmap& buffer = ServiceBitmap();
    // Find the squiggle's rows with the whole buffer open.
    TLinePaintState s = HandState(line, none);
    line.PaintSquiggles(s);
    const TRect area = Span(line, 0, 16, 0, 400);
    const TRect ink = InkBounds(area);
    ASSERT_GT(ink.Height(), 1);
    // A clip that cuts through the squiggle keeps everything below it white.
    ClearBackBuffer();
    const int32_t cut = ink.Top + 1;
    buffer.SetClipRect(TRect{0, 0, buffer.Width, cut});
    line.PaintSquiggles(s);
    EXPECT_GT(InkBounds(area).Height(), 0);
    EXPECT_EQ(InkBounds(TRect{area.Left, cut, area.Right, area.Bottom}).Height(), 0);
    // At the very bottom of the buffer, rows that would fall below it are
    // left out (the sanitizer sees any write past the memory).
    buffer.ResetClip();
    ClearBackBuffer();
    TLinePaintState low = HandState(line, none, buffer.Height - (ink.Top - kY) - 1);
    line.PaintSquiggles(low);
    EXPECT_GT(InkBounds(TRect{area.Left, buffer.Height - 2, area.Right, buffer.Height}).Height(), 0);
}

TEST_F(LineDecorationsTest, BordersFrameTheParagraphAndJoinAtTheCorners) {
    // Sides 30 twips (2 pixels) wide, 60 twips (4 pixels) from the text;
    // left indent 600 twips (40 pixels).
    Read("\\li600\\ri600\\brdrt\\brdrs\\brdrw30\\brsp60\\brdrcf1 \\brdrb\\brdrs\\brdrw30\\brsp60\\brdrcf2 "
         "\\brdrl\\brdrs\\brdrw30\\brsp60\\brdrcf3 \\brdrr\\brdrs\\brdrw30\\brsp60\\brdrcf4 "
         "one two three four five six seven eight nine ten\\par");
    ASSERT_NE(Doc.Par(0)->Format.Borders, 0);
    Lines = PaintLines(Doc, 0, kX, kY, kPassAll, 4000);
    ASSERT_GE(Lines.size(), 2u);
    const int32_t left = kX + 40 - 6;  // outside the text by the spacing and the width
    const int32_t top = kY;
    const TPaintedLine& last = Lines.back();
    const int32_t bottom = last.Y + last.Line->DeviceHeight();
    // The top border over the first line's top, corners included.
    EXPECT_EQ(RowsWithColour(TRect{left, kY, left + 1, bottom}, kRed), Rows({{top, top + 2}}));
    EXPECT_EQ(RowsWithColour(TRect{left + 20, kY, left + 21, bottom}, kRed), Rows({{top, top + 2}}));
    // The bottom border at the last line's bottom.
    EXPECT_EQ(RowsWithColour(TRect{left + 20, kY, left + 21, bottom + 4}, kBlue), Rows({{bottom - 2, bottom}}));
    EXPECT_EQ(PixelColour(left, bottom - 1), kBlue);
    // The left border between them on every line, two pixels wide.
    EXPECT_EQ(RowsWithColour(TRect{left, kY, left + 2, bottom}, kGreen, 0, 2), Rows({{top + 2, bottom - 2}}));
    EXPECT_EQ(PixelColour(left - 1, top + 10), kWhite);
    EXPECT_EQ(PixelColour(left + 2, top + 10), kWhite);
    // The right border the same on the right, beyond every line's text.
    const std::vector<int32_t> magenta = RowsWithColour(TRect{0, kY, 2000, bottom}, kMagenta, 0, 2);
    EXPECT_EQ(magenta, Rows({{top + 2, bottom - 2}}));
    const TRect rightBorder = InkBounds(TRect{left + 3, top + 4, 2000, top + 5}, kWhite, 0);
    EXPECT_EQ(rightBorder.Width(), 2);
    for (const TPaintedLine& l : Lines)
        EXPECT_LT(kX + l.Line->DeviceX(l.Line->Count - 1), rightBorder.Left) << l.Line->Index;
}

TEST_F(LineDecorationsTest, EveryParagraphOfABorderGroupGetsTheBordersOfItsPlace) {
    Read("\\brdrt\\brdrs\\brdrw30\\brdrcf1 \\brdrb\\brdrs\\brdrw30\\brdrcf2 \\brdrbtw\\brdrs\\brdrw30\\brdrcf3 "
         "\\brdrl\\brdrs\\brdrw30\\brdrcf4 one\\par two\\par three\\par");
    int32_t y = kY;
    ClearBackBuffer();
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::vector<TPaintedLine> lines = PaintLines(Doc, i, kX, y, kPassAll, 9000, false);
        ASSERT_EQ(lines.size(), 1u);
        const int32_t bottom = y + lines[0].Line->DeviceHeight();
        int32_t first = i;
        int32_t last = i;
        Doc.GetBorderGroup(i, first, last);
        // Above: the top border for the group's first paragraph, else the
        // border between paragraphs, which leaves the left border's column.
        const int32_t x = kX + 20;
        int32_t left = 0;
        while (left < kX && PixelColour(left, y + 5) != kMagenta) ++left;
        ASSERT_LT(left, kX);
        EXPECT_EQ(PixelColour(left + 1, y + 5), kMagenta);
        EXPECT_EQ(PixelColour(left + 2, y + 5), kWhite);
        EXPECT_EQ(PixelColour(x, y), i == first ? kRed : kGreen);
        EXPECT_EQ(PixelColour(left, y), i == first ? kRed : kMagenta);
        EXPECT_EQ(PixelColour(left + 2, y), i == first ? kRed : kGreen);
        EXPECT_EQ(PixelColour(x, bottom - 1), i == last ? kBlue : kWhite);
        EXPECT_EQ(PixelColour(left, bottom - 1), i == last ? kBlue : kMagenta);
        y = bottom;
    }
}

TEST_F(LineDecorationsTest, ShadingFillsTheBand) {
    Read("\\li600\\cbpat3 Shaded text\\par");
    ASSERT_EQ(Doc.Par(0)->Format.Shading, int32_t(kGreen));
    Lines = PaintLines(Doc, 0, kX, kY);
    ASSERT_EQ(Lines.size(), 1u);
    const TLine& line = *Lines[0].Line;
    const int32_t bottom = kY + line.DeviceHeight();
    const int32_t left = kX + 40;
    // The band: from the indent to the right of the text, over the line.
    EXPECT_EQ(PixelColour(left, kY), kGreen);
    EXPECT_EQ(PixelColour(left, bottom - 1), kGreen);
    EXPECT_EQ(PixelColour(left - 1, kY), kWhite);
    EXPECT_EQ(PixelColour(left, bottom), kWhite);
    const int32_t textRight = kX + line.DeviceX(line.Count);
    EXPECT_EQ(PixelColour(textRight + 20, kY + 1), kGreen);
}

TEST_F(LineDecorationsTest, ShadingIsLightenedWhenGreyedAndKeepsToTheClip) {
    Read("\\li600\\cbpat3 Shaded text\\par");
    TLine& line = LaidOutLine();
    std::vector<TPaintSegment> none;
    {
        TLinePaintState s = HandState(line, none);
        s.Greyed = true;
        line.PaintShading(s);
        ::GdiFlush();
        EXPECT_EQ(PixelColour(kX + 40, kY), LightenColor(kGreen));
    }
    {
        // A cell painter's clip: the band stays inside it.
        ClearBackBuffer();
        TServiceBitmap& buffer = ServiceBitmap();
        buffer.SetClipRect(TRect{kX + 50, kY + 5, kX + 80, kY + 10});
        TLinePaintState s = HandState(line, none);
        line.PaintShading(s);
        ::GdiFlush();
        buffer.ResetClip();
        EXPECT_EQ(InkBounds(TRect{0, 0, 1000, 400}), (TRect{kX + 50, kY + 5, kX + 80, kY + 10}));
    }
}

TEST_F(LineDecorationsTest, DraftViewsKeepTheBandInsideTheBox) {
    // A hanging first line reaches 600 twips (40 pixels) left of the box.
    Read("\\fi-600\\li0\\cbpat3 Shaded text\\par");
    for (const uint8_t mode : {kViewPrintLayout, kViewDraft}) {
        SCOPED_TRACE(int(mode));
        Doc.ViewMode = mode;
        TLine& line = LaidOutLine();
        std::vector<TPaintSegment> none;
        TLinePaintState s = HandState(line, none, kY);
        s.X = kX + 100;
        line.PaintShading(s);
        ::GdiFlush();
        EXPECT_EQ(InkBounds(TRect{0, 0, 2000, 400}).Left, mode == kViewDraft ? kX + 100 : kX + 60);
    }
    Doc.ViewMode = kViewPrintLayout;
}

TEST_F(LineDecorationsTest, BordersOfZeroOrHugeWidthStayInTheBand) {
    for (const int32_t width : {0, 1, 100000, 1 << 24, INT32_MAX}) {
        SCOPED_TRACE(width);
        TDoc doc;
        const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;" + kColours +
                                "}\\f0\\fs48\\li600\\brdrt\\brdrs\\brdrcf1 \\brdrl\\brdrs\\brdrcf1 text\\par}";
        ASSERT_NE(ReadRtfText(doc, rtf), 0);
        TBorderSet set = GetBorderSet(doc.Par(0)->Format.Borders);
        set.Sides[kBorderTop].Width = width;
        set.Sides[kBorderLeft].Width = width;
        doc.Par(0)->Format.Borders = int16_t(InternBorderSet(set));
        const std::vector<TPaintedLine> lines = PaintLines(doc, 0, kX, kY);
        ASSERT_EQ(lines.size(), 1u);
        const int32_t bottom = kY + lines[0].Line->DeviceHeight();
        // At least a pixel, and nothing outside the line's band.
        EXPECT_GT(CountColour(TRect{0, kY, 4000, bottom}, kRed), 0);
        EXPECT_EQ(CountColour(TRect{0, bottom, 4000, bottom + 200}, kRed), 0);
        EXPECT_EQ(CountColour(TRect{0, 0, 4000, kY}, kRed), 0);
    }
}

TEST_F(LineDecorationsTest, BarTabsAreInvertedOnTheScreen) {
    // A bar at 1440 twips (96 pixels), 20 twips wide: one or two pixels.
    Read("\\tb1440 text\\par");
    Lines = PaintLines(Doc, 0, kX, kY);
    ASSERT_EQ(Lines.size(), 1u);
    const int32_t bottom = kY + Lines[0].Line->DeviceHeight();
    const TRect bar = InkBounds(TRect{kX + 90, kY, kX + 110, bottom});
    EXPECT_EQ(bar.Top, kY);
    EXPECT_EQ(bar.Bottom, bottom);
    EXPECT_GE(bar.Left, kX + 95);
    EXPECT_LE(bar.Right, kX + 97);
    EXPECT_EQ(PixelColour(bar.Left, kY + 3), 0u);  // white inverted
}

}  // namespace
}  // namespace vlx
