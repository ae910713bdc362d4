#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/line_paint.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/state_flags.h"
#include "graphics/back_buffer.h"
#include "graphics/colour_manager.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/paint_checks.h"

namespace vlx {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGreen = 0x008000;

// Letter pages with one-inch margins; colours 1 red, 2 blue, 3 green.
std::string Rtf(const std::string& body, const std::string& extra = "") {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
           "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green128\\blue0;}"
           "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440" +
           extra + body + "}";
}

// A border of the cell side (l, t, r, b): single, width in twips, colour.
std::string Border(char side, int32_t width, int32_t color) {
    return std::string("\\clbrdr") + side + "\\brdrs\\brdrw" + std::to_string(width) + "\\brdrcf" +
           std::to_string(color);
}

// One table row: each cell's properties and right edge, with its text.
std::string Row(const std::vector<std::string>& cells, const std::string& rowProps = "", int32_t cellWidth = 2880) {
    std::string row = "\\trowd\\trgaph108\\trleft0" + rowProps;
    for (size_t c = 0; c < cells.size(); ++c) row += cells[c] + "\\cellx" + std::to_string(int32_t(c + 1) * cellWidth);
    row += "\\pard\\intbl";
    for (size_t c = 0; c < cells.size(); ++c) row += " x\\cell";
    return row + "\\row ";
}

// Documents are laid out and their pages painted at the top-left corner of
// a white back buffer.
class BoxPaintTest : public testing::Test {
protected:
    ~BoxPaintTest() override {
        PaintOptions = SavedOptions;
        ActivePalette->Entries[kPalPageMargin].Color = SavedMargin;
        ServiceBitmap().ResetClip();
        if (Doc->SelectedShapeRegion) DeleteObject(Doc->SelectedShapeRegion);
        Doc->SelectedShapeRegion = nullptr;
    }

    // A new document read from the RTF and laid out.
    void Load(const std::string& rtf) {
        Doc = std::make_unique<TDoc>();
        ASSERT_NE(ReadRtfText(*Doc, rtf), 0);
        Doc->PaginateToEnd();
        ASSERT_GE(Doc->PageCount(), 1);
    }

    void PaintPage(int32_t n) {
        TServiceBitmap& buffer = ServiceBitmap();
        TPage& page = *Doc->PageAt(n);
        buffer.Grow(page.DeviceBounds.Width() + 1, page.DeviceBounds.Height() + 1);
        buffer.ResetClip();
        buffer.FillBounds(0, 0, buffer.Width, buffer.Height, kWhite);
        page.Paint(buffer.DC, 0, nullptr, 0);
        GdiFlush();
    }

    static uint32_t Px(int32_t x, int32_t y) { return ServiceBitmap().PixelAt(x, y); }

    // The table boxes of page n and their device origins on the page.
    std::vector<TTableBox*> Tables(int32_t n) {
        std::vector<TTableBox*> out;
        auto visit = [&](auto&& self, TBox& box) -> void {
            if (box.Kind == kKindTableBox) out.push_back(static_cast<TTableBox*>(&box));
            for (int32_t i = 0; i < box.ChildCount(); ++i) self(self, *box.Child(i));
        };
        visit(visit, *Doc->PageAt(n));
        return out;
    }
    TPoint Origin(const TBox& box) { return box.DeviceOffsetToAncestor({0, 0}, Doc->PageAt(0)); }
    // The cells proper of a table box, in order.
    static std::vector<TBox*> Cells(TBox& table) {
        std::vector<TBox*> out;
        for (int32_t i = 0; i < table.ChildCount(); ++i) {
            TBox* c = table.Child(i);
            if (c->Kind == kKindCellBox && !(c->Flags & (kBoxRowEnd | kBoxCoveredCell))) out.push_back(c);
        }
        return out;
    }

    // The run of pixels of that colour through (x, y), horizontally or
    // vertically: first and count.
    static std::pair<int32_t, int32_t> Run(int32_t x, int32_t y, bool horizontal, uint32_t color) {
        auto at = [&](int32_t k) { return horizontal ? Px(x + k, y) : Px(x, y + k); };
        int32_t first = 0;
        while (first > -40 && at(first - 1) == color) --first;
        int32_t last = -1;
        while (last < 40 && at(last + 1) == color) ++last;
        return {first, last - first + 1};
    }

    std::unique_ptr<TDoc> Doc = std::make_unique<TDoc>();
    uint32_t SavedOptions = PaintOptions;
    COLORREF SavedMargin = ActivePalette->Entries[kPalPageMargin].Color;
};

TEST_F(BoxPaintTest, ATableBorderIsALineOfItsColourAndWidth) {
    for (const int32_t width : {15, 30, 60, 100}) {
        SCOPED_TRACE(width);
        const std::string cell =
                Border('l', width, 1) + Border('t', width, 1) + Border('r', width, 1) + Border('b', width, 1);
        Load(Rtf(Row({cell, cell}) + "\\pard After\\par"));
        PaintPage(0);
        const auto tables = Tables(0);
        ASSERT_EQ(tables.size(), 1u);
        const auto cells = Cells(*tables[0]);
        ASSERT_EQ(cells.size(), 2u);
        const TPoint o = Origin(*tables[0]);
        const TRect& c = cells[0]->DeviceBounds;
        const int32_t w = std::max(Doc->TwipsToPixelsX(width), 1);
        // The shared vertical edge, halfway down the cell: centred on the
        // grid line, as wide as the border.
        const auto [vFirst, vCount] = Run(o.X + c.Right, o.Y + (c.Top + c.Bottom) / 2, true, kRed);
        EXPECT_EQ(vCount, w);
        EXPECT_EQ(vFirst, -(w / 2));
        // The top edge, in the middle of the first cell.
        const int32_t th = std::max(Doc->TwipsToPixelsY(width), 1);
        const int32_t top = std::max(c.Top - th / 2, 0);
        EXPECT_EQ(Run(o.X + (c.Left + c.Right) / 2, o.Y + top, false, kRed).second, th);
        // The bottom edge of the last row, on the table's outer edge, shows
        // its whole width inside the table.
        const int32_t tableBottom = tables[0]->DeviceBounds.Height();
        const int32_t bottom = std::min(c.Bottom - th / 2, tableBottom - th);
        EXPECT_EQ(Run(o.X + (c.Left + c.Right) / 2, o.Y + bottom, false, kRed).second, th);
        // Nothing red inside the cell.
        EXPECT_EQ(Px(o.X + (c.Left + c.Right) / 2, o.Y + (c.Top + c.Bottom) / 2 + 3), kWhite);
    }
}

TEST_F(BoxPaintTest, OnASharedEdgeTheWiderBorderAloneShows) {
    // Half a point blue on the left cell's right side, three points red on
    // the right cell's left side.
    Load(Rtf(Row({Border('r', 10, 2), Border('l', 60, 1)}) + "\\pard After\\par"));
    PaintPage(0);
    const auto tables = Tables(0);
    ASSERT_EQ(tables.size(), 1u);
    const auto cells = Cells(*tables[0]);
    ASSERT_EQ(cells.size(), 2u);
    const TPoint o = Origin(*tables[0]);
    const TRect& c = cells[0]->DeviceBounds;
    const int32_t y = o.Y + (c.Top + c.Bottom) / 2;
    EXPECT_EQ(Run(o.X + c.Right, y, true, kRed).second, Doc->TwipsToPixelsX(60));
    for (int32_t dx = -6; dx <= 6; ++dx) EXPECT_NE(Px(o.X + c.Right + dx, y), kBlue) << dx;
}

TEST_F(BoxPaintTest, BordersJoinAtCornersAsTheConflictRulesSay) {
    struct TCase {
        int32_t top;
        int32_t left;
        int32_t leftColor;
        // Pixels relative to the corner (the meeting of the grid lines) and
        // what they show.
        std::vector<std::tuple<int32_t, int32_t, uint32_t>> expect;
    };
    const std::vector<TCase> cases = {
            // Two equal thick borders meet in a full square corner.
            {60, 60, 1, {{-2, -2, kRed}, {1, 1, kRed}, {-2, 5, kRed}, {5, -2, kRed}}},
            // A thick top over a thin blue left: the top covers the crossing,
            // the thin side starts below it and nothing sticks out.
            {60, 15, 2, {{0, -2, kRed}, {0, 1, kRed}, {0, 4, kBlue}, {-1, -2, kWhite}, {-1, 4, kWhite}}},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.left);
        Load(Rtf(Row({Border('t', t.top, 1) + Border('l', t.left, t.leftColor)}) + "\\pard After\\par"));
        PaintPage(0);
        const auto tables = Tables(0);
        ASSERT_EQ(tables.size(), 1u);
        const auto cells = Cells(*tables[0]);
        ASSERT_EQ(cells.size(), 1u);
        const TPoint o = Origin(*tables[0]);
        const TRect& c = cells[0]->DeviceBounds;
        // The table box leaves room for the top border above the grid line.
        ASSERT_GE(c.Top, 2);
        for (const auto& [dx, dy, color] : t.expect)
            EXPECT_EQ(Px(o.X + c.Left + dx, o.Y + c.Top + dy), color) << dx << "," << dy;
    }
}

TEST_F(BoxPaintTest, CellShadingFillsTheCell) {
    Load(Rtf(Row({"\\clcbpat3", ""}) + "\\pard After\\par"));
    PaintPage(0);
    const auto tables = Tables(0);
    ASSERT_EQ(tables.size(), 1u);
    const auto cells = Cells(*tables[0]);
    ASSERT_EQ(cells.size(), 2u);
    const TPoint o = Origin(*tables[0]);
    const TRect& a = cells[0]->DeviceBounds;
    const TRect& b = cells[1]->DeviceBounds;
    // Every corner of the shaded cell and its lower right part (away from
    // its text) are green; the next cell stays white.
    for (const TPoint p : {TPoint{a.Left, a.Top}, TPoint{a.Right - 1, a.Top}, TPoint{a.Left, a.Bottom - 1},
                           TPoint{a.Right - 1, a.Bottom - 1}, TPoint{a.Right - 5, (a.Top + a.Bottom) / 2}})
        EXPECT_EQ(Px(o.X + p.X, o.Y + p.Y), kGreen) << p.X << "," << p.Y;
    EXPECT_EQ(Px(o.X + b.Right - 5, o.Y + (b.Top + b.Bottom) / 2), kWhite);
    EXPECT_EQ(Px(o.X + a.Right - 5, o.Y + a.Bottom + 2), kWhite);
}

TEST_F(BoxPaintTest, GridlinesShowWithTheViewOptionOnTheScreenOnly) {
    Load(Rtf(Row({"", ""}) + "\\pard After\\par"));
    const auto greyOnEdge = [&] {
        const auto tables = Tables(0);
        const auto cells = Cells(*tables[0]);
        const TPoint o = Origin(*tables[0]);
        const TRect& c = cells[0]->DeviceBounds;
        int32_t grey = 0;
        for (int32_t y = c.Top; y < c.Bottom; ++y) grey += Px(o.X + c.Right, o.Y + y) == 0x808080;
        return grey;
    };
    PaintOptions &= ~kPaintTableGridlines;
    PaintPage(0);
    EXPECT_EQ(greyOnEdge(), 0);
    PaintOptions |= kPaintTableGridlines;
    PaintPage(0);
    const int32_t height = Cells(*Tables(0)[0])[0]->DeviceBounds.Height();
    // A dot every fifth pixel.
    EXPECT_GE(greyOnEdge(), height / 5 - 1);
    EXPECT_LT(greyOnEdge(), height / 2);
    // Painting straight into a device context (printing) shows none.
    Doc->PushState(kStateOffScreen);
    PaintPage(0);
    Doc->PopState();
    EXPECT_EQ(greyOnEdge(), 0);
}

TEST_F(BoxPaintTest, RepeatedHeaderRowIsPaintedAtTheTopOfTheNextPart) {
    // A shaded header row, then rows enough for two pages.
    std::string body = Row({"\\clcbpat3", "\\clcbpat3"}, "\\trhdr");
    for (int32_t i = 0; i < 80; ++i) body += Row({"", ""});
    Load(Rtf(body + "\\pard After\\par"));
    ASSERT_GE(Doc->PageCount(), 2);
    const auto tables = Tables(1);
    ASSERT_FALSE(tables.empty());
    TTableBox& part = *tables[0];
    ASSERT_FALSE(part.Flags & kBoxTableFirstPart);
    ASSERT_GT(part.HeaderBottom, 0);
    const int32_t childrenBefore = part.ChildCount();
    PaintPage(1);
    // The header cells were borrowed for the paint only.
    EXPECT_EQ(part.ChildCount(), childrenBefore);
    const TPoint o = part.DeviceOffsetToAncestor({0, 0}, Doc->PageAt(1));
    const auto cells = Cells(part);
    ASSERT_FALSE(cells.empty());
    const int32_t headerBottom = Doc->TwipsToPixelsY(part.HeaderBottom);
    const int32_t x = o.X + cells[0]->DeviceBounds.Right - 5;
    EXPECT_EQ(Px(x, o.Y + headerBottom / 2), kGreen);
    // Below it the part's own first row is not shaded.
    EXPECT_EQ(Px(x, o.Y + cells[0]->DeviceBounds.Top + 3), kWhite);
}

TEST_F(BoxPaintTest, MarginsTakeTheSchemeColourWithDarkerCorners) {
    ActivePalette->Entries[kPalPageMargin].Color = 0xE0D0C0;
    Load(Rtf("\\pard Text\\par"));
    PaintPage(0);
    // One inch is 96 pixels: a side band, a top band and a corner.
    EXPECT_EQ(Px(40, 500), 0xC0D0E0u);
    EXPECT_EQ(Px(400, 40), 0xC0D0E0u);
    EXPECT_EQ(Px(40, 40), 0xBCCCDCu);
    EXPECT_EQ(Px(400, 500), kWhite);
    // No margin colour in the scheme: nothing is shaded.
    ActivePalette->Entries[kPalPageMargin].Color = COLORREF(-1);
    PaintPage(0);
    EXPECT_EQ(Px(40, 500), kWhite);
}

TEST_F(BoxPaintTest, TextBoundariesStandJustOutsideTheTextArea) {
    Load(Rtf("\\pard Text\\par"));
    PaintOptions |= kPaintTextBoundaries;
    PaintPage(0);
    const uint32_t guide = ColorToPixel(PaletteColor(kPalPageMarginBorder));
    int32_t left = 0;
    int32_t top = 0;
    for (int32_t y = 200; y < 300; ++y) left += Px(95, y) == guide;
    for (int32_t x = 200; x < 300; ++x) top += Px(x, 95) == guide;
    EXPECT_GE(left, 40);  // dotted: every other pixel
    EXPECT_GE(top, 40);
    PaintOptions &= ~kPaintTextBoundaries;
    PaintPage(0);
    EXPECT_EQ(Px(95, 201) == guide && Px(95, 200) == guide, false);
    for (int32_t y = 200; y < 210; ++y) EXPECT_EQ(Px(95, y), kWhite);
}

TEST_F(BoxPaintTest, NoteSeparatorIsAtMostTwoInchesAndNeverLongerThanTheColumn) {
    for (const int32_t columns : {1, 4}) {
        SCOPED_TRACE(columns);
        std::string body = "\\cols" + std::to_string(columns) +
                           "\\colsx0\\pard Text{\\chftn{\\footnote\\pard\\chftn Note\\par}}\\par";
        Load(Rtf(body));
        TBox* notes = nullptr;
        auto visit = [&](auto&& self, TBox& box) -> void {
            if (box.Story == kStoryFootnotes && box.Parent && (box.Parent->Flags & kBoxColumn) && !notes) notes = &box;
            for (int32_t i = 0; i < box.ChildCount(); ++i) self(self, *box.Child(i));
        };
        visit(visit, *Doc->PageAt(0));
        ASSERT_NE(notes, nullptr);
        PaintPage(0);
        ASSERT_GT(notes->DeviceInsets.Top, 0);
        const TPoint o = notes->DeviceOffsetToAncestor({0, 0}, Doc->PageAt(0));
        const int32_t inner = notes->DeviceBounds.Width() - notes->DeviceInsets.Left - notes->DeviceInsets.Right;
        const int32_t expected = std::min(Doc->TwipsToPixelsX(2880), inner);
        const int32_t x = o.X + notes->DeviceInsets.Left;
        int32_t row = -1;
        for (int32_t y = o.Y; y < o.Y + notes->DeviceInsets.Top && row < 0; ++y)
            if (Px(x, y) != kWhite) row = y;
        ASSERT_GE(row, 0);
        int32_t length = 0;
        while (Px(x + length, row) == Px(x, row)) ++length;
        EXPECT_EQ(length, expected);
        // Switched off for footnotes: no separator.
        Doc->NoteSeparator = 2;
        PaintPage(0);
        EXPECT_EQ(Px(x + 1, row), kWhite);
        Doc->NoteSeparator = 3;
    }
}

TEST_F(BoxPaintTest, EmptyPagesAndDamagedOrEmptyPicturesPaintWithoutError) {
    // Pages holding nothing but breaks, a picture of no size and one whose
    // data is not a picture.
    const std::string pictures =
            "{\\pict\\pngblip\\picw0\\pich0\\picwgoal0\\pichgoal0 }"
            "{\\pict\\pngblip\\picw10\\pich10\\picwgoal150\\pichgoal150 89504e470d0a1a0a0000}";
    const std::string cell = Border('l', 30, 1) + Border('t', 30, 1) + "\\clcbpat3";
    Load(Rtf("\\pard\\page\\page " + pictures + "\\par\\pard\\page\\par" + Row({cell, cell})));
    ASSERT_GE(Doc->PageCount(), 3);
    // At the smallest and the largest zoom too.
    for (const int32_t zoom : {100, kMinZoom, kMaxZoom}) {
        SCOPED_TRACE(zoom);
        Doc->SetZoom(zoom);
        Doc->PaginateToEnd();
        for (int32_t n = 0; n < Doc->PageCount(); ++n) {
            PaintPage(n);
            // Nothing is painted outside the page.
            const TPage& page = *Doc->PageAt(n);
            EXPECT_EQ(Px(page.DeviceBounds.Width() + 1, 10), kWhite);
            EXPECT_EQ(Px(10, page.DeviceBounds.Height() + 1), kWhite);
            EXPECT_EQ(page.DeviceBounds.Width(), Doc->TwipsToPixelsX(12240));
        }
    }
}

TEST_F(BoxPaintTest, OutputPaintsThroughTheDeviceContextOfAnotherBitmap) {
    // A printer or an image: painting goes straight into its device context
    // and leaves the back buffer alone.
    const std::string cell = Border('l', 30, 1) + Border('t', 30, 1) + Border('r', 30, 1) + Border('b', 30, 1);
    Load(Rtf(Row({cell + "\\clcbpat3", cell}) + "\\pard After\\par"));
    TPage& page = *Doc->PageAt(0);
    page.UpdateDeviceRects();
    const int32_t width = page.DeviceBounds.Width();
    const int32_t height = page.DeviceBounds.Height();
    ClearBackBuffer();
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(ServiceDC(), width, height);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    Doc->PushState(kStateOffScreen);
    page.Paint(dc, 0, nullptr, 0);
    Doc->PopState();
    const auto tables = Tables(0);
    const auto cells = Cells(*tables[0]);
    const TPoint o = Origin(*tables[0]);
    const TRect& c = cells[0]->DeviceBounds;
    const int32_t midY = o.Y + (c.Top + c.Bottom) / 2;
    EXPECT_EQ(GetPixel(dc, o.X + c.Right, midY), COLORREF(0x0000FF));      // the red border
    EXPECT_EQ(GetPixel(dc, o.X + c.Right - 5, midY), COLORREF(0x008000));  // the green shading
    EXPECT_EQ(GetPixel(dc, o.X + c.Right + 5, midY), COLORREF(0xFFFFFF));
    EXPECT_EQ(InkBounds({0, 0, width, height}).Width(), 0);  // the back buffer stays white
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// Corpus documents whose lines leave no ink, and why.
constexpr const char* kInklessDocuments[] = {
        "tika__testBinControlWord.rtf",  // its one line holds a picture whose data is not a picture
        "striprtf__unicode.rtf",         // Chinese text, and no installed font has Chinese glyphs
};

TEST_F(BoxPaintTest, EveryCorpusDocumentPaintsItsPagesWithInkInTheirTextAreas) {
    int32_t documents = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(VLX_CORPUS) / "rtf")) {
        if (entry.path().extension() != ".rtf") continue;
        SCOPED_TRACE(entry.path().filename().string());
        Doc = std::make_unique<TDoc>();
        if (ReadRtfText(*Doc, ReadFileBytes(entry.path().string())) == 0) continue;
        Doc->PaginateToEnd();
        ++documents;
        // The first pages of each (long documents take long to paint).
        for (int32_t n = 0; n < std::min(Doc->PageCount(), 3); ++n) {
            SCOPED_TRACE(n);
            PaintPage(n);
            const TPage& page = *Doc->PageAt(n);
            const TRect inside{0, 0, page.DeviceBounds.Width(), page.DeviceBounds.Height()};
            // Nothing lands beyond the page's right and bottom edges.
            EXPECT_EQ(InkBounds({inside.Right, 0, inside.Right + 30, inside.Bottom + 30}).Width(), 0);
            EXPECT_EQ(InkBounds({0, inside.Bottom, inside.Right, inside.Bottom + 30}).Width(), 0);
            const bool inkless = std::find(std::begin(kInklessDocuments), std::end(kInklessDocuments),
                                           entry.path().filename().string()) != std::end(kInklessDocuments);
            if (page.FirstLine(StoryBit(kStoryMain)) && !inkless) {
                EXPECT_GT(InkBounds(Doc->TwipsRectToPixels(page.TextArea()), 0xFFFFFF, 64).Width(), 0);
            }
        }
    }
    EXPECT_GT(documents, 40);
}

// Paragraphs of exactly 240 twips (16 pixels) each.
std::string Lines(int32_t n) {
    std::string body;
    for (int32_t i = 0; i < n; ++i) body += "\\pard\\sl-240\\slmult0 Line\\par ";
    return body;
}

TEST_F(BoxPaintTest, HeadersAreLaidOutForEachPaintAndGiveTheirLinesBack) {
    Load(Rtf("{\\header\\pard\\sl-240\\slmult0 Head\\par}" + Lines(2) + "\\page " + Lines(2), "\\headery720"));
    ASSERT_EQ(Doc->PageCount(), 2);
    for (int32_t n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        TPage& page = *Doc->PageAt(n);
        ASSERT_NE(page.HeaderBox, nullptr);
        EXPECT_EQ(page.HeaderBox->ChildCount(), 0);
        PaintPage(n);
        // The header text stands between the header distance and the top
        // margin (half an inch to an inch: pixels 48 to 96).
        EXPECT_GT(CountColour({96, 44, 700, 96}, 0, 96), 0);
        EXPECT_EQ(page.HeaderBox->ChildCount(), 0);
        const TPar& head = *Doc->Par(Doc->FieldRange(*page.HeaderField).Start.Par);
        for (int32_t i = 0; i < head.LineCount(); ++i) EXPECT_EQ(head.LineAt(i)->Box, nullptr);
    }
}

TEST_F(BoxPaintTest, APartialRepaintPaintsTheLinesAroundTheChangeAndRecordsTheArea) {
    Load(Rtf(Lines(30)));
    TPage& page = *Doc->PageAt(0);
    PaintPage(0);
    ClearBackBuffer();
    Doc->ChangedRegion = CreateRectRgn(0, 0, 0, 0);
    TCompoundFragment changed;
    changed.SetRange(10, 0, 10, 2);
    page.Paint(ServiceDC(), 0, &changed, 0);
    GdiFlush();
    RECT box{};
    GetRgnBox(Doc->ChangedRegion, &box);
    DeleteObject(Doc->ChangedRegion);
    Doc->ChangedRegion = nullptr;
    // Line i stands at 96 + 16 i: the area runs from line 9's top to line
    // 11's bottom across the text box.
    EXPECT_EQ(box.top, 96 + 16 * 9);
    EXPECT_EQ(box.bottom, 96 + 16 * 12);
    EXPECT_LE(box.left, 96);
    EXPECT_GE(box.right, 720);
    // Lines 6 to 14 are painted, the others not.
    const auto ink = [](int32_t line) { return CountColour({96, 96 + 16 * line, 400, 96 + 16 * line + 16}, 0, 96); };
    EXPECT_EQ(ink(0), 0);
    EXPECT_EQ(ink(3), 0);
    EXPECT_GT(ink(10), 0);
    EXPECT_EQ(ink(17), 0);
    EXPECT_EQ(ink(25), 0);
}

TEST_F(BoxPaintTest, HeaderAndFooterLabelsNameTheTextShown) {
    const std::string header = "{\\header\\pard H\\par}{\\footer\\pard F\\par}";
    const std::string first = "\\titlepg{\\headerf\\pard FH\\par}{\\footerf\\pard FF\\par}";
    struct TCase {
        std::string setup;
        std::string body;
        int32_t page;
        const char16_t* header;
        const char16_t* footer;
        bool same;
    };
    const std::vector<TCase> cases = {
            {header, Lines(2), 0, u"Header", u"Footer", false},
            {header + first, Lines(2) + "\\page " + Lines(2), 0, u"First Page Header", u"First Page Footer", false},
            {header + first, Lines(2) + "\\page " + Lines(2), 1, u"Header", u"Footer", false},
            {"\\facingp" + header, Lines(2) + "\\page " + Lines(2), 0, u"Odd Page Header", u"Odd Page Footer", false},
            {"\\facingp" + header, Lines(2) + "\\page " + Lines(2), 1, u"Even Page Header", u"Even Page Footer", false},
            // The second section shows the first one's texts.
            {header, Lines(2) + "\\sect\\sectd " + Lines(2), 1, u"Section 2 Header", u"Section 2 Footer", true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const TCase& c = cases[i];
        Load(Rtf(c.setup + c.body));
        ASSERT_GT(Doc->PageCount(), c.page);
        const TPage& page = *Doc->PageAt(c.page);
        bool same = false;
        EXPECT_EQ(page.HeaderFooterLabel(false, same), c.header);
        EXPECT_EQ(same, c.same);
        EXPECT_EQ(page.HeaderFooterLabel(true, same), c.footer);
        EXPECT_EQ(same, c.same);
    }
    // While headers are edited the labels are drawn above the header area.
    Load(Rtf(header + Lines(2)));
    TPage& page = *Doc->PageAt(0);
    Doc->HeaderFooterText = page.HeaderField;
    Doc->HeaderFooterPage = 0;
    page.RelayoutHeaderFooter(page.HeaderField);
    PaintPage(0);
    Doc->HeaderFooterText = nullptr;
    const int32_t top = page.HeaderBox->DeviceBounds.Top;
    // The label's ink lies above the dotted line along the area's top.
    const TRect label = InkBounds({0, 0, 400, top - 1});
    EXPECT_GT(label.Width(), 20);
    EXPECT_GE(label.Top, top - 20);
    EXPECT_GT(CountColour({0, top - 1, 800, top}, PaletteColor(kPalPageMarginBorder)), 300);
}

// A floating picture of one inch at (1, 1) inch from the page corner over
// the first lines of text, not wrapping them; behind the text or in front.
std::string ShapeOverText(bool behind) {
    const std::string hex =
            "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415478da63706838000002840181"
            "186a74870000000049454e44ae426082";
    std::string shape =
            "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright1440\\shpbottom1440\\shpbxpage\\shpbypage"
            "\\shpwr3\\shpz0{\\sp{\\sn shapeType}{\\sv 75}}";
    if (behind) shape += "{\\sp{\\sn fBehindDocument}{\\sv 1}}";
    shape += "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picwgoal1440\\pichgoal1440 " + hex + "}}}}}";
    std::string body = "\\pard " + shape;
    for (int32_t i = 0; i < 40; ++i) body += "HHHH ";
    return Rtf(body + "\\par" + Lines(5));
}

TEST_F(BoxPaintTest, ShapesPaintBehindOrInFrontOfTheText) {
    for (const bool behind : {false, true}) {
        SCOPED_TRACE(behind);
        Load(ShapeOverText(behind));
        TPage& page = *Doc->PageAt(0);
        ASSERT_EQ(page.Shapes.Count, 1);
        PaintPage(0);
        const TRect r = Doc->TwipsRectToPixels(page.ShapeRects.empty() ? page.Shapes.ItemAs<TShape>(0)->Rect
                                                                       : page.ShapeRects[0]);
        ASSERT_GT(r.Width(), 10);
        // The picture's colour where no text comes: its bottom right corner.
        const COLORREF picture = PixelColour(r.Right - 2, r.Bottom - 2);
        ASSERT_NE(picture, COLORREF(0xFFFFFF));
        const TRect area{r.Left, r.Top, r.Right, r.Bottom};
        const int32_t covered = CountColour(area, picture);
        if (behind)
            EXPECT_LT(covered, area.Width() * area.Height());  // text ink lies on it
        else
            EXPECT_EQ(covered, area.Width() * area.Height());
    }
}

TEST_F(BoxPaintTest, ASelectedShapeShowsItsFrameHandlesAndAnchorMark) {
    Load(ShapeOverText(false));
    TPage& page = *Doc->PageAt(0);
    ASSERT_EQ(page.Shapes.Count, 1);
    auto* shape = page.Shapes.ItemAs<TShape>(0);
    shape->Flags |= kShapeSelected;
    Doc->SelectedShapes.Add(shape);
    PaintPage(0);
    const TRect r = Doc->TwipsRectToPixels(page.ShapeRects[0]);
    const uint32_t selection = ColorToPixel(PaletteColor(kPalSelection));
    // The frame just outside the shape, the handles at its corners.
    EXPECT_EQ(Px(r.Left + r.Width() / 4, r.Top - 1), selection);
    EXPECT_EQ(Px(r.Left - 1, r.Top + r.Height() / 4), selection);
    TRect handles[8];
    const uint16_t mask = shape->HandleRects(handles, kShapeHandleSize);
    EXPECT_EQ(mask, 0xFF);
    const TRect own = shape->DeviceRect();
    const TRect h = Shifted(handles[0], r.Left - own.Left, r.Top - own.Top);
    EXPECT_EQ(Px(h.Left, h.Top), selection);
    EXPECT_EQ(Px(h.Left + 2, h.Top + 2), ColorToPixel(PaletteColor(kPalPageBackground)));
    EXPECT_TRUE(shape->Flags & kShapeFrameAdded);
    EXPECT_NE(Doc->SelectedShapeRegion, nullptr);
    // The anchor mark stands on the page, left of the anchor's line.
    EXPECT_EQ(Doc->AnchorMarkPage, 0);
    EXPECT_GE(Doc->AnchorMark.Left, kAnchorMarkWidth / 3);
    EXPECT_EQ(Doc->AnchorMark.Width(), kAnchorMarkWidth);
    // Unselected, it is drawn plain and the mark goes.
    shape->Flags &= uint8_t(~kShapeSelected);
    Doc->SelectedShapes.SetCount(0);
    PaintPage(0);
    EXPECT_FALSE(shape->Flags & kShapeFrameAdded);
    EXPECT_EQ(Doc->AnchorMarkPage, -1);
    EXPECT_NE(Px(r.Left + r.Width() / 4, r.Top - 1), selection);
}

}  // namespace
}  // namespace vlx
