#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "foundation/numeric.h"
#include "tests/document/layout/line_test_support.h"
#include "tests/document/paragraph_test_util.h"

namespace vlx {
namespace {

using test::AddHandLine;
using test::AppendLineText;

class LineMeasureTest : public ::testing::Test {
protected:
    // A paragraph of text laid out as one line of positions width apart.
    TLine& Make(std::u16string_view text, int32_t width = 160) {
        Par = std::make_unique<TPar>(&Doc);
        AppendLineText(*Par, text);
        return AddHandLine(*Par, 0, Par->Length, width);
    }

    // Gives the paragraph device widths as if measured at the document's
    // zoom, and marks the line measured.
    void SetDeviceWidths(TLine& line, std::vector<uint16_t> widths) {
        TDeviceWidths& device = Par->EditExtras().DeviceWidths;
        device.Key = uint32_t(Doc.Zoom) | uint32_t(Doc.LayoutZoom) << 16;
        widths.resize(size_t(Par->Length));
        device.Widths = std::move(widths);
        line.Flags |= kLineMeasured;
    }

    void SetZoom(int32_t zoom) { Doc.Zoom = Doc.LayoutZoom = zoom; }

    TDoc Doc;
    std::unique_ptr<TPar> Par;
};

TEST_F(LineMeasureTest, CharXScalesDeviceWidthsComparingTheRemainderWithFifty) {
    struct Case {
        int32_t Zoom, Sum, Offset;
    } const cases[] = {
            {400, 1, 1},                           // quotient 0, remainder 100: at least 50
            {400, 3, 1},                           // remainder 300
            {400, 4, 1}, {50, 1, 2}, {100, 3, 3},  // added unchanged
            {150, 1, 1},                           // remainder 100
            {150, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Zoom * 100 + c.Sum);
        TLine& line = Make(u"abc");
        SetZoom(c.Zoom);
        line.X = 7;
        SetDeviceWidths(line, {uint16_t(c.Sum), 5});
        EXPECT_EQ(line.CharX(0), 7);
        EXPECT_EQ(line.CharX(1), 7 + c.Offset);
    }
}

TEST_F(LineMeasureTest, HitTestingFindsTheNearestBoundary) {
    TLine& line = Make(u"abc");  // "abc" and the mark: this is the last line
    line.X = 10;
    SetDeviceWidths(line, {10, 10, 10, 10});
    struct Case {
        int32_t X, Position;
    } const cases[] = {{0, 0}, {14, 0}, {15, 1}, {16, 1}, {29, 2}, {39, 3}, {500, 3}};
    for (const Case& c : cases) EXPECT_EQ(line.CharAtX(c.X), c.Position) << c.X;
    // On a line that does not end the paragraph the caret may pass the end.
    line.Count = 3;
    EXPECT_EQ(line.CharAtX(500), 3);
}

TEST_F(LineMeasureTest, ColumnSpanTakesCharactersByTheirHalves) {
    TLine& line = Make(u"abcd");  // boundaries 0, 10, 20, 30, 40, 50
    line.X = 0;
    SetDeviceWidths(line, {10, 10, 10, 10, 10});
    struct Case {
        int32_t A, B, First, End;
    } const cases[] = {
            {0, 20, 0, 2},   // two whole characters
            {4, 16, 0, 2},   // a in the left half, b in the right half
            {5, 15, 1, 1},   // both on middles: the first is out, the second not in
            {6, 14, 1, 1},   // a in the right half of "a", b in the left half of "b"
            {12, 38, 1, 4},  //
            {0, 500, 0, 4},  // the paragraph mark stays out
            {20, 20, 0, 0},  // an empty range
            {45, 60, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.A * 1000 + c.B);
        int32_t first = -1;
        int32_t end = -1;
        line.ColumnSpan(c.A, c.B, first, end);
        EXPECT_EQ(first, c.First);
        EXPECT_EQ(end, c.End);
    }
}

TEST_F(LineMeasureTest, AnotherZoomMeasuresEveryLineOfTheParagraphAgain) {
    TLine& first = Make(u"ab cd");
    first.Count = 3;
    TLine& second = AddHandLine(*Par, 3, 3, 160);
    SetZoom(100);
    first.Measure();
    second.Measure();
    ASSERT_TRUE(first.Flags & second.Flags & kLineMeasured);
    SetZoom(150);
    first.Measure();
    EXPECT_TRUE(first.Flags & kLineMeasured);
    EXPECT_FALSE(second.Flags & kLineMeasured);
    EXPECT_EQ(Par->Extra().DeviceWidths.Key, 150u | 150u << 16);
    // Measuring twice at one zoom changes nothing.
    second.Measure();
    const std::vector<uint16_t> widths = Par->Extra().DeviceWidths.Widths;
    second.Flags &= ~kLineMeasured;
    second.Measure();
    EXPECT_EQ(Par->Extra().DeviceWidths.Widths, widths);
}

TEST_F(LineMeasureTest, DeviceXConvertsTheLayoutPositionAtTheViewZoom) {
    TLine& line = Make(u"ab", 139);
    for (const int32_t zoom : {50, 100, 150, 400}) {
        SetZoom(zoom);
        for (int32_t n = 0; n <= line.Count; ++n)
            EXPECT_NEAR(line.DeviceX(n), double(line.Positions[size_t(n)]) * zoom / 1600, 0.5) << zoom;
    }
}

// Boundaries of a line of varied widths, and the device widths that
// measuring whole pixels would give for them with a bias of up to a pixel.
struct TSpreadCase {
    std::vector<int32_t> Layout;
    std::vector<int32_t> Measured;
    std::u16string Chars;
};

enum class TRounding { Down, Up, Nearest };

double RoundWidth(double v, TRounding r) {
    return r == TRounding::Down ? std::floor(v) : r == TRounding::Up ? std::ceil(v) : std::round(v);
}

TSpreadCase MakeSpreadCase(int32_t zoom, int32_t seed, TRounding rounding) {
    TSpreadCase c;
    uint32_t state = uint32_t(seed) * 2654435761u + 1;
    auto next = [&](uint32_t n) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % n;
    };
    c.Layout.push_back(int32_t(next(2000)));
    for (int32_t i = 0; i < 80; ++i) {
        const int32_t width = 60 + int32_t(next(240));
        c.Layout.push_back(c.Layout.back() + width);
        c.Measured.push_back(int32_t(RoundWidth(double(width) * zoom / 1600, rounding)));
        c.Chars.push_back(next(5) == 0 ? u' ' : char16_t(u'a' + next(26)));
    }
    return c;
}

// The largest distance between a device boundary (the start's device x plus
// the widths) and the layout boundary converted at the zoom.
int32_t LargestDrift(const TSpreadCase& c, const std::vector<int32_t>& widths, int32_t zoom) {
    int32_t x = MulDiv(c.Layout[0], zoom, 1600);
    int32_t drift = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        x += widths[i];
        drift = std::max(drift, std::abs(x - MulDiv(c.Layout[i + 1], zoom, 1600)));
    }
    return drift;
}

TEST(SpreadDeviceWidthsTest, DeviceBoundariesStayNearTheLayoutBoundaries) {
    for (const int32_t zoom : {50, 75, 100, 150, 200, 400}) {
        for (const bool loose : {false, true}) {
            // One document pixel of drift (two for left-aligned or centred
            // text), plus the pixel that moving a boundary takes.
            const int32_t allowed = ((loose ? 2 : 1) * zoom + 99) / 100 + 1;
            for (const TRounding rounding : {TRounding::Down, TRounding::Up, TRounding::Nearest}) {
                for (int32_t seed = 0; seed < 20; ++seed) {
                    SCOPED_TRACE(std::to_string(zoom) + (loose ? " loose " : " strict ") + std::to_string(seed));
                    const TSpreadCase c = MakeSpreadCase(zoom, seed, rounding);
                    std::vector<int32_t> widths = c.Measured;
                    TSpreadRules rules;
                    rules.Zoom = zoom;
                    rules.Loose = loose;
                    SpreadDeviceWidths(c.Layout, widths, c.Chars, rules);
                    EXPECT_LE(LargestDrift(c, widths, zoom), allowed);
                    // Rounding every width the same way drifts much further.
                    if (rounding != TRounding::Nearest && zoom <= 100) {
                        EXPECT_GT(LargestDrift(c, c.Measured, zoom), allowed);
                    }
                }
            }
        }
    }
}

TEST(SpreadDeviceWidthsTest, TabsAndJustifiedSpacesLandOnTheirLayoutBoundary) {
    const TSpreadCase c = MakeSpreadCase(150, 7, TRounding::Down);
    std::u16string chars = c.Chars;
    chars[10] = kCharTab;
    for (const bool justified : {false, true}) {
        std::vector<int32_t> widths = c.Measured;
        TSpreadRules rules;
        rules.Zoom = 150;
        rules.Justified = justified;
        SpreadDeviceWidths(c.Layout, widths, chars, rules);
        int32_t x = MulDiv(c.Layout[0], 150, 1600);
        for (size_t i = 0; i < widths.size(); ++i) {
            x += widths[i];
            // The next character may still move the boundary by a pixel.
            const bool exact = chars[i] == kCharTab || (justified && chars[i] == u' ');
            if (exact) {
                EXPECT_LE(std::abs(x - MulDiv(c.Layout[i + 1], 150, 1600)), 1) << i;
            }
        }
    }
}

TEST_F(LineMeasureTest, PredicatesOfBreaksAndRanges) {
    struct Case {
        std::u16string_view Text;  // '\f' a page break, '\v' a column break
        int32_t First, Count;
        bool EndsWithBreak, EndsWithPageBreak, BreakOnly;
    } const cases[] = {
            {u"ab\ncd", 0, 3, true, false, false}, {u"ab\fcd", 0, 3, true, true, false},
            {u"ab\vcd", 0, 3, true, true, false},  {u"\f", 0, 1, true, true, true},
            {u"ab", 0, 2, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.First * 100 + c.Count);
        Par = std::make_unique<TPar>(&Doc);
        for (const char16_t ch : c.Text) {
            if (ch == u'\f')
                Par->AppendSpecialChar(kCharPageBreak);
            else if (ch == u'\v')
                Par->AppendSpecialChar(kCharColumnBreak);
            else
                AppendLineText(*Par, std::u16string_view(&ch, 1), false);
        }
        Par->AppendSpecialChar(kCharParEnd);
        TLine& line = AddHandLine(*Par, c.First, c.Count, 160);
        EXPECT_EQ(line.EndsWithBreak(), c.EndsWithBreak);
        EXPECT_EQ(line.EndsWithPageBreak(), c.EndsWithPageBreak);
        EXPECT_EQ(line.IsBreakOnly(), c.BreakOnly);
        TDocRange range;
        line.Range(range);
        EXPECT_EQ(range.Start.Offset, c.First);
        EXPECT_EQ(range.End.Offset, c.First + c.Count);
    }
}

TEST_F(LineMeasureTest, RowsPlacementAndTextRuns) {
    TLine& a = Make(u"abcdef");
    a.Count = 2;
    TLine& b = AddHandLine(*Par, 2, 2, 160);
    TLine& c = AddHandLine(*Par, 4, 3, 160);
    b.Row = a.Row;
    EXPECT_EQ(b.FirstOfRow(), &a);
    EXPECT_EQ(a.LastOfRow(), &b);
    EXPECT_EQ(c.FirstOfRow(), &c);

    TPage box;
    c.Box = &box;
    c.Top = 300;
    c.BoxIndex = 4;
    c.Flags = kLineWrapSegment | kLineMovedDown | kLineMeasured;
    const TPaginatedLineInfo info(c);
    c.Box = nullptr;
    c.Top = 0;
    c.Flags = kLineShadedFields;
    info.Restore(c);
    EXPECT_EQ(c.Box.Stored(), &box);
    EXPECT_EQ(c.Top, 300);
    EXPECT_EQ(c.BoxIndex, 4);
    // Only the wrap and placement flags come back.
    EXPECT_EQ(c.Flags, kLineShadedFields | kLineWrapSegment | kLineMovedDown);
    c.Box = nullptr;  // the box holds no line: the line must not be taken out of it

    const uint8_t bytes[] = {'a', 0, 'b', 0, 0, 0, 'c', 0};
    EXPECT_EQ(TextRunLength(bytes, 8), 2);
    EXPECT_EQ(TextRunLength(bytes, 3), 1);  // a unit cut in half is not counted
    EXPECT_EQ(TextRunLength(bytes, 0), 0);
}

TEST(LineNoteMarks, MarksWhoseEndLiesInTheLineByKind) {
    TField footnote(kFieldNoteText, 0);
    TField endnote(kFieldNoteText, 0);
    endnote.NoteKind = 1;
    TField mark1(kFieldNoteMark, 0);
    TField mark2(kFieldNoteMark, 0);
    mark1.Linked = &footnote;
    mark2.Linked = &endnote;
    mark1.Range.End.Offset = 2;
    mark2.Range.End.Offset = 4;
    // "a[1]b[2]c" with the marks' texts "1" and "2"; no document.
    TPar par(nullptr);
    auto mark = [&](TField& f, std::u16string_view text) {
        par.AppendCode(kEscFieldStart, int32_t(f.Handle));
        par.AppendText(text);
        par.AppendCode(kEscFieldEnd, int32_t(f.Handle));
    };
    par.AppendText(u"a");
    mark(mark1, u"1");
    par.AppendText(u"b");
    mark(mark2, u"2");
    AppendLineText(par, u"c");
    TLine& first = AddHandLine(par, 0, 3, 160);   // "a1b": the end of mark 1
    TLine& second = AddHandLine(par, 3, 3, 160);  // "2c" and the mark
    auto count = [](TLine& line, bool endnotes) {
        TCompoundFragment fragment;
        fragment.SetCount(0);
        line.NoteMarks(endnotes, fragment);
        return fragment.Count() == 1 ? fragment.GetRange(0)->End.Offset : -fragment.Count();
    };
    EXPECT_EQ(count(first, false), 2);
    EXPECT_EQ(count(first, true), 0);
    EXPECT_EQ(count(second, false), 0);
    EXPECT_EQ(count(second, true), 4);
}

// Paragraphs filled with the real measuring fonts.
class LineZoomTest : public ::testing::Test {
protected:
    LineZoomTest() { test::ClearStories(Doc); }

    TPar& Lay(int8_t alignment, int32_t width) {
        TPar* par = Doc.AddPar(kStoryMain);
        test::Fill(*par, {test::Txt(u"Zooming in on justified and ragged text must not move a single line break, "
                                    u"whatever the fonts measure at the screen size of each zoom; "
                                    u"WWW iii mmm lll 1234567890 ..."),
                          test::EndMark()});
        par->Format.Alignment = alignment;
        par->ResolveRuns();
        par->FormatLines(0, width, nullptr);
        return *par;
    }

    static std::vector<int32_t> Breaks(const TPar& par) {
        std::vector<int32_t> firsts;
        for (int32_t i = 0; i < par.LineCount(); ++i) firsts.push_back(par.LineAt(i)->First);
        return firsts;
    }

    TDoc Doc;
};

TEST_F(LineZoomTest, ZoomingChangesNoLineBreak) {
    for (const int8_t alignment : {0, 3}) {
        Doc.SetZoom(100);
        TPar& par = Lay(alignment, 4000);
        const std::vector<int32_t> breaks = Breaks(par);
        ASSERT_GT(breaks.size(), 2u);
        for (const int32_t zoom : {150, 50, 75, 200, 400}) {
            SCOPED_TRACE(zoom);
            Doc.SetZoom(zoom);
            // Measuring for the screen leaves the layout as it was.
            for (int32_t i = 0; i < par.LineCount(); ++i) {
                TLine& line = *par.LineAt(i);
                const std::vector<int32_t> positions(line.Positions.begin(), line.Positions.end());
                const int32_t count = line.Count;
                line.CharX(line.Count);
                EXPECT_EQ(std::vector<int32_t>(line.Positions.begin(), line.Positions.end()), positions);
                EXPECT_EQ(line.Count, count);
            }
            par.FormatLines(0, 4000, nullptr);
            EXPECT_EQ(Breaks(par), breaks);
        }
    }
}

TEST_F(LineZoomTest, DeviceBoundariesStayNearTheLayoutPositionsAtEveryZoom) {
    for (const int8_t alignment : {0, 2, 3}) {
        TPar& par = Lay(alignment, 4000);
        for (const int32_t zoom : {50, 75, 100, 150, 200, 400}) {
            SCOPED_TRACE(std::to_string(zoom) + " alignment " + std::to_string(alignment));
            Doc.SetZoom(zoom);
            const int32_t allowed = ((alignment == 0 ? 2 : 1) * zoom + 99) / 100 + 1;
            for (int32_t i = 0; i < par.LineCount(); ++i) {
                TLine& line = *par.LineAt(i);
                line.Measure();
                const std::vector<uint16_t>& widths = par.Extra().DeviceWidths.Widths;
                int32_t x = line.DeviceX(0);
                for (int32_t n = 1; n <= line.Count; ++n) {
                    x += widths[size_t(line.First + n - 1)];
                    EXPECT_LE(std::abs(x - line.DeviceX(n)), allowed) << "line " << i << " boundary " << n;
                }
                // Character x follows the device widths in document pixels.
                EXPECT_NEAR(line.CharX(line.Count) * 16, line.Positions[size_t(line.Count)],
                            16 * (allowed * 100 / zoom + 1));
            }
        }
    }
}

}  // namespace
}  // namespace vlx
