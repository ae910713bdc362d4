#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/line.h"
#include "document/layout/line_paint.h"
#include "document/paragraph.h"
#include "document/state_flags.h"
#include "foundation/colour_modes.h"
#include "foundation/settings.h"
#include "graphics/back_buffer.h"
#include "graphics/colour_manager.h"
#include "graphics/font_manager.h"
#include "graphics/pictures/bitmaps.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/paint_checks.h"

namespace vlx {
namespace {

// Marks are painted in a green that nothing else on the page uses: the
// colour mode defines the special-symbol colour, so the painter takes it.
constexpr COLORREF kMarks = 0x00A000;

bool Empty(const TRect& r) { return r.Width() <= 0 || r.Height() <= 0; }

// The bounds of the pixels of area within tolerance of colour; empty when
// none.
TRect ColourBounds(const TRect& area, COLORREF colour, int32_t tolerance = 24) {
    TRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = area.Top; y < area.Bottom; ++y)
        for (int32_t x = area.Left; x < area.Right; ++x)
            if (NearColour(PixelColour(x, y), colour, tolerance)) {
                r.Left = std::min(r.Left, x);
                r.Top = std::min(r.Top, y);
                r.Right = std::max(r.Right, x + 1);
                r.Bottom = std::max(r.Bottom, y + 1);
            }
    return r.Left > r.Right ? TRect{} : r;
}

// The columns of area holding ink, as runs [start, end).
std::vector<std::pair<int32_t, int32_t>> InkColumns(const TRect& area) {
    std::vector<std::pair<int32_t, int32_t>> runs;
    for (int32_t x = area.Left; x < area.Right; ++x) {
        const bool ink = !Empty(InkBounds(TRect{x, area.Top, x + 1, area.Bottom}, 0xFFFFFF, 40));
        if (!ink) continue;
        if (!runs.empty() && runs.back().second == x)
            runs.back().second = x + 1;
        else
            runs.push_back({x, x + 1});
    }
    return runs;
}

class LineMarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        PaintOptions = kPaintSpecialSymbols;
        SavedMode = ColorModes().CurrentMode->Scheme.Colors[kPalSpecialSymbol];
        SavedPalette = DocumentPalette().Entries[kPalSpecialSymbol].Color;
        SavedFlags = GeneralOptions.FlagsDOn;
        ColorModes().CurrentMode->Scheme.Colors[kPalSpecialSymbol] = int32_t(kMarks);
        DocumentPalette().Entries[kPalSpecialSymbol].Color = kMarks;
        // Spaces stay blank, out of the way of the marks.
        GeneralOptions.FlagsDOn &= ~kFlagsDOnSpacesAsDots;
    }
    void TearDown() override {
        PaintOptions = 0;
        ColorModes().CurrentMode->Scheme.Colors[kPalSpecialSymbol] = SavedMode;
        DocumentPalette().Entries[kPalSpecialSymbol].Color = SavedPalette;
        GeneralOptions.FlagsDOn = SavedFlags;
    }

    // A body (RTF) in Arial at 24 points.
    void Read(const std::string& body) {
        const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 " + body + "\\par}";
        Doc = std::make_unique<TDoc>();
        ASSERT_NE(ReadRtfText(*Doc, rtf), 0);
    }

    std::vector<TPaintedLine> Paint(uint32_t passes = kPassAll, int32_t width = 9000) {
        return PaintLines(*Doc, 0, kX, kY, passes, width);
    }

    // The device span of positions [first, end) of a painted line, over the
    // line's height.
    static TRect Span(const TPaintedLine& l, int32_t first, int32_t end, int32_t slack = 0) {
        return TRect{kX + l.Line->DeviceX(first) - slack, l.Y, kX + l.Line->DeviceX(end) + slack,
                     l.Y + l.Line->DeviceHeight()};
    }

    static constexpr int32_t kX = 40;
    static constexpr int32_t kY = 30;
    std::unique_ptr<TDoc> Doc;
    int32_t SavedMode = 0;
    COLORREF SavedPalette = 0;
    int32_t SavedFlags = 0;
};

TEST_F(LineMarksTest, MarksShowOnlyInTheSpecialSymbolsModeAndNotWhenPaintingDirectly) {
    // The tab's arrow, the line break's arrow and the page break's label
    // and lines.
    for (const char* body : {"one\\tab two", "one\\line", "one\\page two"}) {
        SCOPED_TRACE(body);
        Read(body);
        struct Mode {
            uint32_t Options;
            bool Direct;
            bool Shown;
        } const modes[] = {{kPaintSpecialSymbols, false, true}, {0, false, false}, {kPaintSpecialSymbols, true, false}};
        for (const Mode& m : modes) {
            PaintOptions = m.Options;
            if (m.Direct) Doc->PushState(kStateOffScreen);
            const auto lines = Paint();
            if (m.Direct) Doc->PopState();
            ASSERT_FALSE(lines.empty());
            const int32_t found = CountColour(Span(lines[0], 3, 4, 1), kMarks, 24);
            EXPECT_EQ(found > 0, m.Shown) << m.Options << " " << m.Direct;
        }
    }
}

TEST_F(LineMarksTest, TheParagraphMarkShowsInTheMarksColour) {
    Read("one");
    auto lines = Paint();
    EXPECT_GT(CountColour(Span(lines[0], 3, 4, 1), kMarks, 24), 10);
    PaintOptions = 0;
    lines = Paint();
    EXPECT_EQ(CountColour(Span(lines[0], 3, 4, 1), kMarks, 24), 0);
}

// The width of a label in Arial 8 pt at the document's zoom.
int32_t LabelWidth(const TDoc& doc, const std::u16string& text) {
    TCharFormat format = DefaultCharFormat();
    format[kCharFont] = int32_t(FontManager().FindRegFont(u"Arial", 0)->Handle);
    format[kCharSize] = 16;
    format[kCharBold] = 0;
    format[kCharItalic] = 0;
    format[kCharScale] = 100;
    FontManager().SelectFont(format, doc.FontHeightPixels(16), true, ServiceDC());
    SIZE size{};
    GetTextExtentPoint32W(ServiceDC(), reinterpret_cast<LPCWSTR>(text.data()), int(text.size()), &size);
    return size.cx;
}

TEST_F(LineMarksTest, ABreakShowsItsLabelCentredBetweenPatternedLines) {
    struct Case {
        const char* Body;
        std::u16string Label;
        int32_t Period;  // of the dotted lines' pattern
        int32_t Rows;    // lines on each side, 2 pixels apart
    } const cases[] = {
            {"one\\page two", u"Page Break", 2, 1},
            {"one\\column two", u"Column Break", 3, 1},
            {"one\\sect two", u"Section Break (Next Page)", 3, 2},
            {"one\\sect\\sbknone two", u"Section Break (Continuous)", 3, 2},
            {"one\\sect\\sbkeven two", u"Section Break (Even Page)", 3, 2},
            {"one\\sect\\sbkodd two", u"Section Break (Odd Page)", 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        Read(c.Body);
        const auto lines = Paint();
        ASSERT_FALSE(lines.empty());
        const TRect span = Span(lines[0], 3, 4);
        ASSERT_GT(span.Width(), 200);
        // The dotted lines: rows with many marks pixels.
        const std::vector<int32_t> rows = RowsWithColour(span, kMarks, 24, span.Width() / 4);
        ASSERT_EQ(int32_t(rows.size()), c.Rows);
        if (c.Rows == 2) {
            EXPECT_EQ(rows[1] - rows[0], 2 * UILineWidth);
        }
        for (const int32_t row : rows) {
            // The left line carries its pattern from the span's start; the
            // right one reaches the span's end.
            for (int32_t k = 0; k < 12; ++k)
                EXPECT_EQ(NearColour(PixelColour(span.Left + k, row), kMarks, 24), k % c.Period == 0) << k;
            EXPECT_GT(CountColour(TRect{span.Right - c.Period, row, span.Right, row + 1}, kMarks, 24), 0);
        }
        // The label: the marks off the lines' rows, centred in the span, as
        // wide as its text, the lines at its middle.
        TRect label{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int32_t y = span.Top; y < span.Bottom; ++y) {
            if (std::find(rows.begin(), rows.end(), y) != rows.end()) continue;
            const TRect row = InkBounds(TRect{span.Left, y, span.Right, y + 1}, 0xFFFFFF, 24);
            if (Empty(row)) continue;
            label = TRect{std::min(label.Left, row.Left), std::min(label.Top, y), std::max(label.Right, row.Right),
                          y + 1};
        }
        EXPECT_NEAR(label.Width(), LabelWidth(*Doc, c.Label), 3);
        EXPECT_NEAR(label.Left + label.Right, span.Left + span.Right, 4);
        // The lines run at the middle of the label's font height, which
        // lies within two pixels of the middle of its ink.
        EXPECT_NEAR(rows.front() + rows.back(), label.Top + label.Bottom, 4);
    }
}

TEST_F(LineMarksTest, TabLeaderGlyphsAreSpacedByTheirWidthAndEndWithTheSpan) {
    PaintOptions = 0;
    struct Case {
        const char* Body;
        char16_t Glyph;
        bool Centre;
    } const cases[] = {
            {"\\tqr\\tldot\\tx6000 a\\tab b", u'.', false},
            {"\\tqr\\tlhyph\\tx6000 a\\tab b", u'-', false},
            {"\\tqc\\tldot\\tx6000 a\\tab b", u'.', true},
    };
    int32_t bearing[2] = {-1, -1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        Read(c.Body);
        const auto lines = Paint();
        ASSERT_EQ(lines.size(), 1u);
        // The last run drawn was in the line's font.
        const int32_t w = FontManager().CurrentFont()->CharWidth(c.Glyph);
        ASSERT_GT(w, 1);
        const TRect span = Span(lines[0], 1, 2);
        ASSERT_GT(span.Width(), 10 * w);
        const auto glyphs = InkColumns(span);
        ASSERT_EQ(int32_t(glyphs.size()), span.Width() / w);
        for (size_t k = 1; k < glyphs.size(); ++k) EXPECT_EQ(glyphs[k].first - glyphs[k - 1].first, w) << k;
        // The glyphs start after the remainder (half of it for a centre
        // tab): the same glyph bearing is left either way.
        const int32_t rest = span.Width() % w;
        const int32_t offset = glyphs.front().first - span.Left - (c.Centre ? rest / 2 : rest);
        int32_t& b = bearing[c.Glyph == u'.' ? 0 : 1];
        if (b < 0) b = offset;
        EXPECT_EQ(offset, b);
        EXPECT_LE(glyphs.back().second, span.Right);
    }
}

TEST_F(LineMarksTest, AnUnderscoreLeaderFillsItsSpanAndStopsAtItsEnd) {
    PaintOptions = 0;
    Read("\\tqr\\tlul\\tx6000 a\\tab b");
    const auto lines = Paint();
    ASSERT_EQ(lines.size(), 1u);
    const TRect span = Span(lines[0], 1, 2);
    const std::vector<int32_t> rows = RowsWithColour(span, 0x000000, 100, span.Width() * 9 / 10);
    ASSERT_FALSE(rows.empty());
    // "b" has no ink at the underscore's rows.
    for (const int32_t row : rows) EXPECT_TRUE(Empty(InkBounds(TRect{span.Right, row, span.Right + 4, row + 1})));
}

TEST_F(LineMarksTest, AnUnderlinedTabGivesTheUnderlinesItsSpan) {
    // The painter's segments are its own; a tab met by hand records into
    // a list of the test's.
    Read("a\\tab b");
    const auto lines = Paint();
    ASSERT_EQ(lines.size(), 1u);
    std::vector<TPaintSegment> segments;
    TLinePaintState state;
    state.Line = lines[0].Line;
    state.DC = ServiceDC();
    state.X = kX;
    state.Y = lines[0].Y;
    state.Passes = kPassDecorations;
    state.Segments = &segments;
    // The format in effect at the tab.
    Doc->LoadCharFormat(state.Format, lines[0].Line->StartFormat);
    state.Format[kCharUnderline] = 1;
    PaintTab(state, 1, kCharTab);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].First, 1);
    EXPECT_EQ(segments[0].End, 2);
    EXPECT_EQ(segments[0].Format[kCharUnderline], state.Format[kCharUnderline]);
    EXPECT_EQ(segments[0].Baseline, state.Y + lines[0].Line->BaselineY(state, true));
}

TEST_F(LineMarksTest, TheTabArrowPointsRightInTheMiddleOfTheSpan) {
    Read("a\\tab b");
    const auto lines = Paint();
    ASSERT_EQ(lines.size(), 1u);
    const TRect span = Span(lines[0], 1, 2);
    const TRect arrow = ColourBounds(span, kMarks);
    int32_t l = ScaleByDPI(6);
    l += l & 1;
    EXPECT_EQ(arrow.Width(), 2 * l);
    EXPECT_EQ(arrow.Left, (span.Left + span.Right) / 2 - l);
    // The head's first column reaches l / 2 - 1 pixels above and below the
    // shaft; the shaft alone ends the arrow.
    EXPECT_EQ(arrow.Height(), UILineWidth + 2 * (l / 2 - 1));
    const int32_t middle = (span.Left + span.Right) / 2;
    EXPECT_TRUE(NearColour(PixelColour(middle, arrow.Top), kMarks, 24));
    EXPECT_FALSE(NearColour(PixelColour(middle - 1, arrow.Top), kMarks, 24));
    EXPECT_FALSE(NearColour(PixelColour(arrow.Right - 1, arrow.Top), kMarks, 24));
}

TEST_F(LineMarksTest, TheLineBreakArrowIsTenByScreenPixelsCentredInItsZoomedWidth) {
    for (const int32_t zoom : {100, 200}) {
        SCOPED_TRACE(zoom);
        Read("one\\line two");
        Doc->Zoom = Doc->LayoutZoom = zoom;
        const auto lines = Paint();
        ASSERT_GE(lines.size(), 2u);
        const TRect span = Span(lines[0], 3, 4, 4);
        const TRect arrow = ColourBounds(span, kMarks);
        const int32_t u = UILineWidth;
        EXPECT_EQ(arrow.Left, kX + lines[0].Line->DeviceX(3) + (11 * zoom / 100 - 11) / 2);
        EXPECT_EQ(arrow.Width(), 10 * u);
        EXPECT_EQ(arrow.Height(), 7 * u);
        // The riser stands at the right, above the shaft.
        EXPECT_TRUE(NearColour(PixelColour(arrow.Right - 1, arrow.Top), kMarks, 24));
        EXPECT_FALSE(NearColour(PixelColour(arrow.Left, arrow.Top), kMarks, 24));
    }
}

TEST_F(LineMarksTest, AnOptionalHyphenWithoutWidthShowsItsMarkInTheDecorationsPass) {
    Read("opti\\-onal");
    const auto lines = Paint(kPassBackground | kPassText);
    ASSERT_EQ(lines.size(), 1u);
    const TRect area = Span(lines[0], 4, 5, 6);
    EXPECT_TRUE(Empty(ColourBounds(area, kMarks)));
    Paint();
    const TRect mark = ColourBounds(area, kMarks);
    EXPECT_EQ(mark.Width(), 7 * UILineWidth);
    EXPECT_GT(mark.Height(), 10);
    EXPECT_LT(mark.Height(), lines[0].Line->DeviceHeight());
    PaintOptions = 0;
    Paint();
    EXPECT_TRUE(Empty(ColourBounds(area, kMarks)));
}

// The first field of the class that starts in paragraph 0.
TField* FirstField(TDoc& doc, uint8_t fieldClass) {
    const TMemory& text = *doc.Par(0)->Text;
    for (int32_t at = 0; at + 2 <= text.Size; at += ItemSizeAt(text, at))
        if (ReadUnit(text.Data + at) == 0 && EscapeCode(text.Data + at) == kEscFieldStart)
            if (TField* f = HandleTo<TField>(THandle(EscapeValue(text.Data + at))); f && f->Class == fieldClass)
                return f;
    return nullptr;
}

TEST_F(LineMarksTest, BookmarksShowBracketsAndIndexEntriesTheirMarker) {
    Read("a {\\*\\bkmkstart bm}marked{\\*\\bkmkend bm} z");
    auto lines = Paint();
    ASSERT_EQ(lines.size(), 1u);
    const int32_t u = UILineWidth;
    const TPaintedLine& l = lines[0];
    const int32_t start = kX + l.Line->DeviceX(2);
    const int32_t end = kX + l.Line->DeviceX(8);
    // The line without its paragraph mark.
    const TRect line{kX, l.Y, kX + l.Line->DeviceX(l.Line->Count - 1), l.Y + l.Line->DeviceHeight()};
    const TRect open = ColourBounds(TRect{start - 8, l.Y, start + 8, l.Y + l.Line->DeviceHeight()}, kMarks);
    const TRect close = ColourBounds(TRect{end - 8, l.Y, end + 8, l.Y + l.Line->DeviceHeight()}, kMarks);
    EXPECT_EQ(open.Left, start + u / 2 - 2 * u);
    EXPECT_EQ(open.Width(), 5 * u);
    EXPECT_EQ(close.Left, end + u / 2 - 5 * u);
    EXPECT_EQ(close.Width(), 5 * u);
    EXPECT_EQ(open.Height(), close.Height());
    EXPECT_GT(open.Height(), 20);
    // "[" stands on its left upright, "]" on its right one.
    const int32_t middle = (open.Top + open.Bottom) / 2;
    EXPECT_TRUE(NearColour(PixelColour(open.Left, middle), kMarks, 24));
    EXPECT_FALSE(NearColour(PixelColour(open.Right - 1, middle), kMarks, 24));
    EXPECT_TRUE(NearColour(PixelColour(close.Right - 1, middle), kMarks, 24));
    EXPECT_FALSE(NearColour(PixelColour(close.Left, middle), kMarks, 24));

    // A hidden bookmark shows nothing; one that marks a place shows a red
    // bar 2 units wide centred on each end.
    TField* bookmark = FirstField(*Doc, kFieldBookmark);
    ASSERT_NE(bookmark, nullptr);
    bookmark->FieldFlags = kFieldHiddenBookmark;
    Paint();
    EXPECT_TRUE(Empty(ColourBounds(line, kMarks)));
    bookmark->FieldFlags = 0x04;
    Paint();
    EXPECT_EQ(ColourBounds(TRect{start - 8, line.Top, start + 8, line.Bottom}, 0x0000FF).Left, start - u);
    EXPECT_EQ(ColourBounds(TRect{start - 8, line.Top, start + 8, line.Bottom}, 0x0000FF).Width(), 2 * u);
    EXPECT_EQ(ColourBounds(TRect{end - 8, line.Top, end + 8, line.Bottom}, 0x0000FF).Left, end - u);
    EXPECT_TRUE(Empty(ColourBounds(line, kMarks)));

    Read("a{\\field{\\*\\fldinst XE \"entry\"}{\\fldrslt }}b");
    lines = Paint();
    ASSERT_EQ(lines.size(), 1u);
    const int32_t at = kX + lines[0].Line->DeviceX(1);
    const TRect marker =
            ColourBounds(TRect{at - 10, lines[0].Y, at + 10, lines[0].Y + lines[0].Line->DeviceHeight()}, kMarks);
    EXPECT_EQ(marker.Left, at - 5 * u);
    EXPECT_EQ(marker.Right, at + 4 * u);
    // Its base runs across the whole width.
    EXPECT_EQ(CountColour(TRect{marker.Left, marker.Bottom - 1, marker.Right, marker.Bottom}, kMarks, 24), 8 * u);
}

TEST_F(LineMarksTest, TheParagraphFormatSquareShowsForKeepRulesWithItsOption) {
    struct Case {
        const char* Body;
        bool Option;
        bool Shown;
    } const cases[] = {
            {"\\keepn\\li1440 one", true, true},   {"\\keep\\li1440 one", true, true},
            {"\\pagebb\\li1440 one", true, true},  {"\\li1440 one", true, false},
            {"\\keepn\\li1440 one", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Body);
        GeneralOptions.FlagsDOn =
                c.Option ? SavedFlags | kFlagsDOnParagraphMarks : SavedFlags & ~kFlagsDOnParagraphMarks;
        Read(c.Body);
        const auto lines = Paint();
        ASSERT_FALSE(lines.empty());
        const TPaintedLine& l = lines[0];
        const TRect square =
                ColourBounds(TRect{kX, l.Y, kX + l.Line->DeviceX(0), l.Y + l.Line->DeviceHeight()}, kMarks);
        EXPECT_EQ(!Empty(square), c.Shown);
        if (!c.Shown) continue;
        const int32_t side = std::max(1, Doc->TwipsToPixelsX(60));
        EXPECT_EQ(square.Left, kX + std::max(2, side / 3));
        EXPECT_EQ(square.Width(), side);
        EXPECT_EQ(square.Height(), side);
    }
}

TEST_F(LineMarksTest, ANoteNumberIsFramedWithMarksAndDrawnAsItsMarkText) {
    Read("text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} note} more");
    TField* mark = FirstField(*Doc, kFieldNoteMark);
    ASSERT_NE(mark, nullptr);
    ASSERT_EQ(Doc->Par(0)->CharAt(4), kCharNoteNumber);
    // Unnumbered: "?"; numbered: the mark text, one character after the
    // other.
    auto lines = Paint(kPassText);
    ASSERT_EQ(lines.size(), 1u);
    const TRect question = InkBounds(Span(lines[0], 4, 5, 2), 0xFFFFFF, 40);
    mark->MarkText = u"11";
    lines = Paint(kPassText);
    const TRect span = Span(lines[0], 4, 5);
    const auto digits = InkColumns(span);
    ASSERT_EQ(digits.size(), 2u);
    // Layout measured the position in the same font (at 16 times the size:
    // the advances round apart by up to a pixel).
    EXPECT_NEAR(digits[1].first - digits[0].first, span.Width() / 2, 1);
    EXPECT_NE(InkBounds(span, 0xFFFFFF, 40), question);
    // The frame of the marks mode, in the backgrounds pass.
    Paint(kPassBackground);
    const TRect frame = InkBounds(span, 0xFFFFFF, 40);
    EXPECT_EQ(frame.Left, span.Left);
    EXPECT_EQ(frame.Right, span.Right);
    PaintOptions = 0;
    Paint(kPassBackground);
    EXPECT_TRUE(Empty(InkBounds(span, 0xFFFFFF, 40)));
}

TEST_F(LineMarksTest, MarksOfALineWiderThanTheBufferStayInside) {
    // A dotted leader, a page break and a line break far right of the
    // buffer, and the same line far left of it. The line is wider than the
    // buffer whatever size earlier painting grew it to (15 twips a pixel).
    const int32_t right = ServiceBitmap().Width;
    const int32_t width = (right + 1000) * 15;
    Read("\\tqr\\tldot\\tx" + std::to_string(width - 1000) + " a\\tab b\\line c\\page");
    for (const int32_t x : {kX, -40000, right - 10}) {
        SCOPED_TRACE(x);
        const auto lines = PaintLines(*Doc, 0, x, kY, kPassAll, width);
        ASSERT_FALSE(lines.empty());
    }
    const auto lines = PaintLines(*Doc, 0, kX, kY, kPassAll, width);
    // The dots reach the buffer's right edge.
    EXPECT_GT(CountColour(TRect{right - 40, lines[0].Y, right, lines[0].Y + lines[0].Line->DeviceHeight()}, 0, 100), 0);
}

}  // namespace
}  // namespace vlx
