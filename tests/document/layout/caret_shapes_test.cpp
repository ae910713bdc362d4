// The caret's shape for widths, colours, overwrite mode, high contrast,
// italic slant, small capitals and markers, and its pixels in the caret
// bitmap; page thumbnails placed and scaled into their rectangle with text
// bands, columns, page-number marks, facing pages and envelopes, and
// nothing but the background for undefined or unusable page sizes; unequal
// columns fitted to the text width.

#include "document/layout/caret_shapes.h"

#include <gtest/gtest.h>

#include "document/document.h"
#include "document/section.h"
#include "foundation/settings.h"
#include "graphics/back_buffer.h"
#include "graphics/canvas.h"
#include "graphics/colour_manager.h"
#include "graphics/font_manager.h"
#include "graphics/pictures/bitmaps.h"
#include "platform/user/user_api.h"

namespace vlx {
namespace {

// ---- the caret

// Sets the system's caret width and contrast, the italic-cursor option and the marker
// request for one test, and puts them back afterwards.
class CaretShapeTest : public testing::Test {
protected:
    void SetUp() override {
        SavedFlags_ = GeneralOptions.FlagsDOn;
        GeneralOptions.FlagsDOn |= kFlagsDOnItalicCursors;
    }
    void TearDown() override {
        GeneralOptions.FlagsDOn = SavedFlags_;
        SetSystemCaret(1, false);
        CaretMarkerRequested = false;
    }
    // What the system says about carets: its caret width and high-contrast mode.
    static void SetSystemCaret(int32_t width, bool highContrast) {
        SystemParametersInfoW(SPI_SETCARETWIDTH, 0, reinterpret_cast<PVOID>(uintptr_t(width)), 0);
        HIGHCONTRASTW contrast;
        contrast.dwFlags = highContrast ? HCF_HIGHCONTRASTON : 0;
        SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof(contrast), &contrast, 0);
    }
    // Makes a Liberation Serif font of that em height current.
    static const TSharedFont& UseFont(int32_t emHeight, bool italic) {
        TCharFormat f = DefaultCharFormat();
        f[kCharFont] = int32_t(FontManager().FindRegFont(u"Liberation Serif", 0)->Handle);
        f[kCharItalic] = italic ? 1 : 0;
        return *FontManager().SelectFont(f, -emHeight);
    }
    static TCaretShape Shape(const TCaretShapeOptions& o, uint32_t flags = 0, const TDoc* doc = nullptr,
                             bool smallCaps = false) {
        TCharFormat f = DefaultCharFormat();
        f[kCharSmallCaps] = smallCaps ? 1 : 0;
        TCaretShape shape;
        DrawTextCursor(doc, o, f, flags, shape);
        return shape;
    }

private:
    int32_t SavedFlags_ = 0;
};

TCaretShapeOptions NoMarker() {
    TCaretShapeOptions o;
    o.Flags = 0;
    return o;
}

TEST_F(CaretShapeTest, WidthsFollowTheModeAndHighContrastKeepsTheSystemWidth) {
    const TSharedFont& font = UseFont(16, false);
    const struct {
        int32_t System, Standard, Overwrite;
        bool HighContrast, OverwriteMode;
        int32_t Width;
    } cases[] = {
            {1, 0, 5, false, false, 1},     // standard 0: the system's width
            {2, 0, 5, false, false, 2},     //
            {1, 3, 5, false, false, 3},     //
            {1, 3, 5, false, true, 5},      // the overwrite width
            {1, 3, 0, false, true, 3},      // overwrite 0: as the standard caret
            {2, 0, 0, false, true, 2},      //
            {2, 3, 5, true, false, 2},      // high contrast: the system's width in every mode
            {2, 3, 5, true, true, 2},       //
            {1, 999, -4, false, true, 20},  // out-of-range options are held to what the options offer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.System << " " << c.Standard << " " << c.Overwrite << " " << c.HighContrast
                                        << " " << c.OverwriteMode);
        SetSystemCaret(c.System, c.HighContrast);
        TCaretShapeOptions o = NoMarker();
        o.Width = c.Standard;
        o.OverwriteWidth = c.Overwrite;
        const TCaretShape s = Shape(o, c.OverwriteMode ? kCursorOverwrite : 0);
        EXPECT_EQ(s.Width, c.Width);
        EXPECT_EQ(s.Height, font.LineHeight);
        EXPECT_EQ(s.OffsetX, 0);
        EXPECT_EQ(s.OffsetY, 0);
    }
}

TEST_F(CaretShapeTest, SmallCapitalsShowTheFullHeightAndTallFontsAreCapped) {
    const TSharedFont& font = UseFont(24, false);
    EXPECT_EQ(Shape(NoMarker(), 0, nullptr, true).Height, font.LineHeight * 100 / 80);
    // A font taller than any screen gets a caret of the largest height.
    UseFont(2 * kMaxCaretHeight, true);
    const TCaretShape tall = Shape(NoMarker(), kCursorDraw);
    EXPECT_EQ(tall.Height, kMaxCaretHeight);
    EXPECT_EQ(tall.Width, kMaxCaretHeight / 4);
    EXPECT_EQ(CaretBitmap().Height, kMaxCaretHeight);
}

TEST_F(CaretShapeTest, ItalicSlantsTheBarInQuarterSteps) {
    // Find an italic font whose line is 20 pixels high: 5 steps, 4 pixels
    // wider than the configured width.
    const TSharedFont* font = nullptr;
    for (int32_t em = 10; em < 30 && !font; ++em) {
        const TSharedFont& f = UseFont(em, true);
        if (f.LineHeight == 20) font = &f;
    }
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->Metrics.tmItalic);
    TCaretShapeOptions o = NoMarker();
    o.Width = 2;
    TCaretShape s = Shape(o);
    EXPECT_EQ(s.Width, 2 + 4);
    EXPECT_EQ(s.Height, 20);
    EXPECT_EQ(s.OffsetX, (font->Descent + 3) / 4 + 1);

    // Drawn: five rectangles 4 pixels high, each one pixel further right
    // going up, in the inverted colour (red shows as cyan in the bitmap).
    o.Color = 0x0000FF;
    s = Shape(o, kCursorDraw);
    const TCaretBitmap& b = CaretBitmap();
    ASSERT_EQ(b.Width, 6);
    ASSERT_EQ(b.Height, 20);
    for (int32_t step = 0; step < 5; ++step) {
        SCOPED_TRACE(step);
        const int32_t y = 19 - 4 * step;
        EXPECT_EQ(b.PixelAt(step - 1, y), 0u);
        EXPECT_EQ(b.PixelAt(step, y), 0x00FFFFu);
        EXPECT_EQ(b.PixelAt(step + 1, y), 0x00FFFFu);
        EXPECT_EQ(b.PixelAt(step + 2, y), 0u);
        EXPECT_EQ(b.PixelAt(step, y - 3), 0x00FFFFu);
    }

    // Without the option the bar stands upright.
    GeneralOptions.FlagsDOn &= ~kFlagsDOnItalicCursors;
    s = Shape(o);
    EXPECT_EQ(s.Width, 2);
    EXPECT_EQ(s.OffsetX, 0);
}

TEST_F(CaretShapeTest, MarkersWidenTheCaretAndCentreTheBar) {
    const TSharedFont& font = UseFont(16, false);
    const int32_t h = font.LineHeight;
    TCaretShapeOptions o;
    o.Flags = kCaretMarkerAlways;
    o.MarkerSize = 3;
    // Width 1, size 3: a side of 11 scaled pixels made odd, the bar centred.
    const int32_t odd = ScaleByDPIToParity(11, true);
    TCaretShape s = Shape(o);
    EXPECT_EQ(s.Width, odd);
    EXPECT_EQ(s.OffsetX, (odd - 1) / 2);
    EXPECT_EQ(s.OffsetY, odd - 1);
    EXPECT_EQ(s.Height, h + 2 * odd - 2);
    // Width 2 makes the side even.
    o.Width = 2;
    const int32_t even = ScaleByDPIToParity(11, false);
    s = Shape(o);
    EXPECT_EQ(s.Width, even);
    EXPECT_EQ(s.OffsetX, (even - 2) / 2);
    // A bar wider than the marker keeps its width.
    o.Width = 20;
    s = Shape(o);
    EXPECT_EQ(s.Width, 20);
    EXPECT_EQ(s.OffsetX, 0);

    // On request: only while the document types into several selections or
    // the request is set, and then of the fixed side 9.
    o = TCaretShapeOptions{};
    ASSERT_EQ(o.Flags, kCaretMarkerOnRequest);
    EXPECT_EQ(Shape(o).Width, 1);
    TDoc doc;
    EXPECT_EQ(Shape(o, 0, &doc).Width, 1);
    doc.StateFlags[kStateOvertypeMultiSelection] = 1;
    const int32_t requested = ScaleByDPIToParity(9, true);
    EXPECT_EQ(Shape(o, 0, &doc).Width, requested);
    CaretMarkerRequested = true;
    EXPECT_EQ(Shape(o).Width, requested);
}

TEST_F(CaretShapeTest, ItalicWithAMarkerMovesTheBarRight) {
    const TSharedFont& font = UseFont(20, true);
    const int32_t h = font.LineHeight, steps = (h + 3) / 4;
    TCaretShapeOptions o;
    o.Flags = kCaretMarkerAlways;
    o.MarkerSize = 3;
    const int32_t a = ScaleByDPIToParity(11, true);
    const TCaretShape s = Shape(o);
    EXPECT_EQ(s.Width, 1 + steps - 1 + a + 2);
    EXPECT_EQ(s.OffsetX, (font.Descent + 3) / 4 + 1 + (a + 1) / 2);
    EXPECT_EQ(s.Height, h + 2 * a - 2);
}

// Counts pixels of one value in a block of the caret bitmap.
int32_t CountPixels(int32_t left, int32_t top, int32_t width, int32_t height, uint32_t pixel) {
    int32_t n = 0;
    for (int32_t y = top; y < top + height; ++y)
        for (int32_t x = left; x < left + width; ++x) n += CaretBitmap().PixelAt(x, y) == pixel;
    return n;
}

TEST_F(CaretShapeTest, RoundMarkersSitAtBothEndsInTheirColour) {
    UseFont(16, false);
    TCaretShapeOptions o;
    o.Flags = kCaretMarkerAlways | kCaretMarkerRound;
    o.MarkerSize = 9;  // a side of 23 at 96 dpi
    o.Color = 0x000000;
    o.MarkerColor = 0x0000FF;
    const TCaretShape s = Shape(o, kCursorDraw);
    const TCaretBitmap& b = CaretBitmap();
    ASSERT_EQ(b.Width, s.Width);
    ASSERT_EQ(b.Height, s.Height);
    const int32_t a = s.Width;
    // Red markers are stored as cyan, at the top and the bottom; corners
    // stay black; the black bar is a plainly inverting white one.
    EXPECT_EQ(b.PixelAt(a / 2, a / 2), 0x00FFFFu);
    EXPECT_EQ(b.PixelAt(a / 2, s.Height - 1 - a / 2), 0x00FFFFu);
    EXPECT_EQ(b.PixelAt(0, 0), 0u);
    EXPECT_EQ(b.PixelAt(a - 1, s.Height - 1), 0u);
    EXPECT_EQ(b.PixelAt(s.OffsetX, s.Height / 2), 0xFFFFFFu);
    EXPECT_EQ(b.PixelAt(s.OffsetX - 1, s.Height / 2), 0u);
    EXPECT_EQ(b.PixelAt(s.OffsetX + 1, s.Height / 2), 0u);
    // The outline is drawn in the caret's colour (white, blended with the
    // black around it where the marker is scaled down).
    const uint32_t rim = b.PixelAt(a / 2, 0);
    EXPECT_GT(rim & 0xFF, 0x40u);
    EXPECT_EQ(rim & 0xFF, (rim >> 16) & 0xFF);

    // Another marker colour builds the marker anew.
    o.MarkerColor = 0xFF0000;
    Shape(o, kCursorDraw);
    EXPECT_EQ(CaretBitmap().PixelAt(a / 2, a / 2), 0xFFFF00u);
    EXPECT_EQ(CaretBitmap().PixelAt(a / 2, s.Height - 1 - a / 2), 0xFFFF00u);
}

TEST_F(CaretShapeTest, DropMarkersPointAtTheBar) {
    UseFont(16, false);
    TCaretShapeOptions o;
    o.Flags = kCaretMarkerAlways;
    o.MarkerSize = 9;
    o.Color = 0xFFFFFF;
    o.MarkerColor = 0x000000;
    const TCaretShape s = Shape(o, kCursorDraw);
    const int32_t a = s.Width;
    ASSERT_GE(a, 20);
    const uint32_t white = 0xFFFFFF;
    // The top drop's flat band spans its top; its lower corners, beside the
    // point, stay black. The bottom drop is its mirror image.
    EXPECT_GT(CountPixels(2, 0, a - 4, 2, white), 0);
    EXPECT_EQ(CountPixels(0, a - 4, 3, 3, 0), 9);
    EXPECT_EQ(CountPixels(a - 3, a - 4, 3, 3, 0), 9);
    EXPECT_GT(CountPixels(2, s.Height - 2, a - 4, 2, white), 0);
    EXPECT_EQ(CountPixels(0, s.Height - a + 1, 3, 3, 0), 9);
    EXPECT_EQ(CountPixels(a - 3, s.Height - a + 1, 3, 3, 0), 9);
    // Filled inside with the (inverted) marker colour: black becomes white.
    EXPECT_EQ(CaretBitmap().PixelAt(a / 2, a / 3), white);
}

TEST_F(CaretShapeTest, OnlyTheDrawFlagTouchesTheBitmap) {
    UseFont(16, false);
    TCaretShapeOptions o = NoMarker();
    o.Width = 3;
    Shape(o, kCursorDraw);
    ASSERT_EQ(CaretBitmap().Width, 3);
    o.Width = 7;
    EXPECT_EQ(Shape(o).Width, 7);
    EXPECT_EQ(CaretBitmap().Width, 3);
}

TEST_F(CaretShapeTest, OptionsComeFromTheEditSettings) {
    const TEditOptions saved = EditOptions;
    EditOptions.CaretFlags = kCaretMarkerAlways | kCaretMarkerRound;
    EditOptions.Carets[0] = {2, 0x112233};
    EditOptions.Carets[1] = {6, 0x445566};
    EditOptions.Carets[2] = {4, 0x778899};
    const TCaretShapeOptions o = CaretShapeOptionsFromSettings();
    EditOptions = saved;
    EXPECT_EQ(o.Flags, kCaretMarkerAlways | kCaretMarkerRound);
    EXPECT_EQ(o.Width, 2);
    EXPECT_EQ(o.Color, 0x112233u);
    EXPECT_EQ(o.OverwriteWidth, 6);
    EXPECT_EQ(o.OverwriteColor, 0x445566u);
    EXPECT_EQ(o.MarkerSize, 4);
    EXPECT_EQ(o.MarkerColor, 0x778899u);
}

// ---- page thumbnails

constexpr COLORREF kBrush = 0x00FF00;
constexpr COLORREF kText = 0x000000;
constexpr COLORREF kPaper = 0xFFFFFF;
constexpr COLORREF kBorder = 0x808080;
constexpr COLORREF kRuler = 0xC0C000;

// Paints thumbnails into the shared back buffer through a canvas on its DC
// with a palette of distinct colours.
class PageThumbnailTest : public testing::Test {
protected:
    void SetUp() override {
        Saved_ = ActivePalette;
        Palette_.Entries[kPalAutoText].Color = kText;
        Palette_.Entries[kPalPageBackground].Color = kPaper;
        Palette_.Entries[kPalPageBorder].Color = kBorder;
        Palette_.Entries[kPalRulerBackground].Color = kRuler;
        ActivePalette = &Palette_;
        Canvas_.SetHandle(ServiceDC());
        Canvas_.Brush->SetColor(int32_t(kBrush));
        Reset();
    }
    void TearDown() override {
        ActivePalette = Saved_;
        Canvas_.SetHandle(nullptr);
    }
    // A red back buffer and a letter page with one-inch margins.
    void Reset() {
        ServiceBitmap().ResetClip();
        ServiceBitmap().FillBounds(0, 0, 400, 400, 0x0000FF);
        DefaultPageParams(Page);
        Page.SetByteAt(kMirrorMarginsByte, 0);
    }
    void Paint(const TRect& rect, const TSectionFormat* columns = nullptr, const TPageNumberPlace* number = nullptr,
               int32_t area = 0, uint32_t flags = kThumbnailFrame) {
        PaintPageLayoutThumbnail(Canvas_, rect, Page, columns, number, area, flags);
    }
    static uint32_t At(int32_t x, int32_t y) { return ServiceBitmap().PixelAt(x, y); }
    static int32_t Count(const TRect& r, COLORREF color) {
        int32_t n = 0;
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x) n += At(x, y) == ColorToPixel(color);
        return n;
    }

    TPageParams Page{};

private:
    TColorPalette Palette_;
    TColorPalette* Saved_ = nullptr;
    TCanvas Canvas_;
};

// A letter page (12240 x 15840 twips, one-inch margins) in 200 x 200 pixels
// at (10, 10): the gap of 10 pixels leaves 180 x 180, so the scale is 88
// (the height decides): the page is 139 x 180 at (40, 20), its text runs
// from x 56 to 162 and from y 36 for 147 lines of pixels.
TEST_F(PageThumbnailTest, APageWithMarginsTextLinesAndFrame) {
    ASSERT_EQ(ScaleByDPI(10), 10);
    Paint({10, 10, 210, 210});
    EXPECT_EQ(At(10, 10), ColorToPixel(kBrush));
    EXPECT_EQ(At(209, 209), ColorToPixel(kBrush));
    EXPECT_EQ(At(210, 210), ColorToPixel(0x0000FF));  // nothing outside the rectangle
    // The page and its frame one pixel outside.
    EXPECT_EQ(At(40, 20), ColorToPixel(kPaper));
    EXPECT_EQ(At(178, 199), ColorToPixel(kPaper));
    EXPECT_EQ(At(39, 19), ColorToPixel(kBorder));
    EXPECT_EQ(At(179, 200), ColorToPixel(kBorder));
    EXPECT_EQ(At(180, 201), ColorToPixel(kBrush));
    // Text lines every second row from the top margin; every third one (4
    // below the top, modulo 6) is a paragraph end 6 pixels shorter.
    EXPECT_EQ(At(55, 36), ColorToPixel(kPaper));
    EXPECT_EQ(At(56, 36), ColorToPixel(kText));
    EXPECT_EQ(At(161, 36), ColorToPixel(kText));
    EXPECT_EQ(At(162, 36), ColorToPixel(kPaper));
    EXPECT_EQ(At(56, 37), ColorToPixel(kPaper));
    EXPECT_EQ(At(155, 40), ColorToPixel(kText));
    EXPECT_EQ(At(156, 40), ColorToPixel(kPaper));
    EXPECT_EQ(At(161, 42), ColorToPixel(kText));
    // The last line lies inside the 147 rows; the bottom margin is empty.
    EXPECT_EQ(At(100, 36 + 146), ColorToPixel(kText));
    EXPECT_EQ(Count({40, 36 + 147, 179, 200}, kText), 0);
    EXPECT_EQ(Count({40, 20, 179, 36}, kText), 0);
}

TEST_F(PageThumbnailTest, UndefinedOrUnusableSizesDrawOnlyTheBackground) {
    const struct {
        const char* What;
        int32_t Value, Index;
        uint8_t Facing;
        TRect Rect;
    } cases[] = {
            {"paper width undefined", kUndefined32, kPageWidth, 0, {0, 0, 200, 200}},
            {"paper height undefined", kUndefined32, kPageHeight, 1, {0, 0, 200, 200}},
            {"top margin undefined", kUndefined32, kMarginTop, 0, {0, 0, 200, 200}},
            {"right margin undefined", kUndefined32, kMarginRight, 0, {0, 0, 200, 200}},
            {"facing undefined", 12240, kPageWidth, kUndefined8, {0, 0, 200, 200}},
            {"negative paper width", -12240, kPageWidth, 0, {0, 0, 200, 200}},
            {"no room across", 12240, kPageWidth, 0, {0, 0, 20, 200}},
            {"no room across two pages", 12240, kPageWidth, 1, {0, 0, 25, 200}},
            {"narrower than the gaps", 12240, kPageWidth, 1, {0, 0, 3, 200}},
            {"no room down", 12240, kPageWidth, 0, {0, 0, 200, 19}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        Reset();
        Page[c.Index] = c.Value;
        Page.SetByteAt(kMirrorMarginsByte, c.Facing);
        Paint(c.Rect, nullptr, nullptr, 2, kThumbnailFrame);
        EXPECT_EQ(Count(c.Rect, kBrush), c.Rect.Width() * c.Rect.Height());
    }
    // Empty rectangles draw nothing at all.
    Reset();
    Paint({50, 50, 50, 90});
    Paint({50, 50, 10, 90});
    EXPECT_EQ(Count({0, 0, 100, 100}, 0x0000FF), 100 * 100);
}

TEST_F(PageThumbnailTest, ExtremePaperSizesNeitherOverflowNorDivideByZero) {
    // The largest size on two facing pages: the scale is computed in 64
    // bits, so both pages fit the rectangle.
    Page[kPageWidth] = INT32_MAX;
    Page[kPageHeight] = INT32_MAX;
    Page.SetByteAt(kMirrorMarginsByte, 1);
    Page[kMarginLeft] = Page[kMarginRight] = Page[kMarginTop] = Page[kMarginBottom] = 0;
    Paint({0, 0, 200, 200});
    EXPECT_GT(Count({0, 0, 200, 200}, kPaper), 0);
    EXPECT_EQ(Count({0, 0, 10, 200}, kPaper), 0);
    EXPECT_EQ(Count({190, 0, 200, 200}, kPaper), 0);
    // A paper far smaller than the rectangle: the scale is held at 1, and
    // the page is drawn pixel for twip, centred.
    Reset();
    Page[kPageWidth] = 40;
    Page[kPageHeight] = 60;
    Page[kMarginLeft] = Page[kMarginRight] = Page[kMarginTop] = Page[kMarginBottom] = 10;
    Paint({0, 0, 200, 200});
    EXPECT_EQ(Count({0, 0, 200, 200}, kPaper) + Count({0, 0, 200, 200}, kText), 40 * 60);
    EXPECT_EQ(At(80, 70), ColorToPixel(kPaper));
    EXPECT_EQ(At(90, 80), ColorToPixel(kText));
    // Margins far beyond the page: the text covers the page and nothing
    // beside it, and only the lines in sight are walked.
    const TPageNumberPlace centre{1, 1};
    for (const int32_t area : {0, 3}) {
        SCOPED_TRACE(area);
        Reset();
        Page[kMarginTop] = INT32_MIN + 1;
        Page[kMarginBottom] = 0;
        Page[kMarginLeft] = INT32_MIN + 1;
        Page[kMarginRight] = -1000000;
        Paint({10, 10, 210, 210}, nullptr, &centre, area);
        EXPECT_EQ(Count({10, 10, 210, 210}, kText), Count({40, 20, 179, 200}, kText));
        EXPECT_EQ(Count({10, 10, 210, 210}, kRuler), Count({40, 20, 179, 200}, kRuler));
        EXPECT_GT(Count({40, 20, 179, 200}, kText) + Count({40, 20, 179, 200}, kRuler), 100 * 80);
        EXPECT_EQ(At(39, 19), ColorToPixel(kBorder));
    }
}

TEST_F(PageThumbnailTest, FacingPagesMirrorMarginsAndPageNumbers) {
    ASSERT_EQ(ScaleByDPI(10), 10);
    // Two letter pages in 320 x 200: scale max(24480 / 295, 15840 / 180) =
    // 88; pages 139 wide at x 18 and 162 (5 apart), y 10.
    Page.SetByteAt(kMirrorMarginsByte, 1);
    Page[kMarginLeft] = 2640;  // 30 pixels
    Page[kMarginRight] = 880;  // 10 pixels
    const TPageNumberPlace inside{0, 3};
    Paint({0, 0, 320, 200}, nullptr, &inside);
    EXPECT_EQ(At(17, 9), ColorToPixel(kBorder));
    EXPECT_EQ(At(18, 10), ColorToPixel(kPaper));
    EXPECT_EQ(At(156, 10), ColorToPixel(kPaper));
    EXPECT_EQ(At(157, 10), ColorToPixel(kBorder));
    EXPECT_EQ(At(162, 10), ColorToPixel(kPaper));
    // The left-hand page has its margins exchanged: text from 18 + 10 to
    // 157 - 30; the right-hand page from 162 + 30 to 301 - 10.
    const int32_t line = 10 + 16;
    EXPECT_EQ(At(27, line), ColorToPixel(kPaper));
    EXPECT_EQ(At(28, line), ColorToPixel(kText));
    EXPECT_EQ(At(126, line), ColorToPixel(kText));
    EXPECT_EQ(At(127, line), ColorToPixel(kPaper));
    EXPECT_EQ(At(191, line), ColorToPixel(kPaper));
    EXPECT_EQ(At(192, line), ColorToPixel(kText));
    EXPECT_EQ(At(290, line), ColorToPixel(kText));
    EXPECT_EQ(At(291, line), ColorToPixel(kPaper));
    // The inside page number: at the right of the left page's text, at the
    // left of the right page's, centred in the top margin (16 pixels).
    const int32_t top = 10 + (16 - 3) / 2;
    EXPECT_EQ(Count({125, top, 127, top + 3}, kText), 6);
    EXPECT_EQ(Count({192, top, 194, top + 3}, kText), 6);
    EXPECT_EQ(Count({18, 10, 301, line}, kText), 12);
}

TEST_F(PageThumbnailTest, PageNumberMarksByPlace) {
    ASSERT_EQ(ScaleByDPI(10), 10);
    // The single page of the first test: page 40..179 x 20..200, margins
    // 16 pixels, text 56..162.
    const struct {
        TPageNumberPlace Place;
        int32_t X, Y;
    } cases[] = {
            {{0, 0}, 56, 20 + 6},
            {{0, 1}, 56 + (139 - 32 - 1) / 2, 20 + 6},
            {{1, 2}, 179 - 16 - 2, 200 - 6 - 3},
            {{1, 3}, 179 - 16 - 2, 200 - 6 - 3},  // inside on a single page: right
            {{0, 4}, 56, 20 + 6},                 // outside: left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Place.Vertical) << " " << int(c.Place.Alignment));
        Reset();
        Paint({10, 10, 210, 210}, nullptr, &c.Place);
        EXPECT_EQ(Count({c.X, c.Y, c.X + 2, c.Y + 3}, kText), 6);
        EXPECT_EQ(Count({40, 20, 179, 36}, kText) + Count({40, 36 + 147, 179, 200}, kText), 6);
    }
}

TEST_F(PageThumbnailTest, AreaLayoutsSplitTheTextIntoBands) {
    ASSERT_EQ(ScaleByDPI(10), 10);
    // Text 147 rows from y 36: header band rows 0..30 (h / 5 + 2 = 31), body
    // from 33 (h / 5 + 4) for 80 rows (3h / 5 - 8), footer from 115 (4h / 5
    // - 2) for 31 rows.
    Paint({10, 10, 210, 210}, nullptr, nullptr, 2);
    EXPECT_EQ(At(56, 36), ColorToPixel(kRuler));
    EXPECT_EQ(At(56, 36 + 30), ColorToPixel(kRuler));
    EXPECT_EQ(At(56, 36 + 32), ColorToPixel(kPaper));
    EXPECT_EQ(At(56, 36 + 33), ColorToPixel(kText));
    EXPECT_EQ(At(56, 36 + 33 + 78), ColorToPixel(kText));
    EXPECT_EQ(At(56, 36 + 115), ColorToPixel(kRuler));
    EXPECT_EQ(At(56, 36 + 115 + 30), ColorToPixel(kRuler));
    EXPECT_EQ(Count({40, 36 + 146, 179, 200}, kRuler) + Count({40, 36 + 146, 179, 200}, kText), 0);
    // Area layout 1: the body runs on to the bottom (4h / 5 - 4 rows).
    Reset();
    Paint({10, 10, 210, 210}, nullptr, nullptr, 1);
    EXPECT_EQ(At(56, 36), ColorToPixel(kRuler));
    EXPECT_EQ(At(56, 36 + 33 + 112), ColorToPixel(kText));
    EXPECT_EQ(Count({40, 36 + 100, 179, 200}, kRuler), 0);
}

TEST_F(PageThumbnailTest, ColumnsSplitTheBodyWithLinesBetween) {
    ASSERT_EQ(ScaleByDPI(10), 10);
    // Two equal columns with 880 twips (10 pixels) between them in a text
    // width of 9360 twips: 4240 twips (48 pixels) each, the second at 5120
    // (58 pixels); the line between at (5120 - 440) / 88 - 0 = 53 from the
    // text's left.
    TSectionFormat columns;
    columns.ColumnCount = 2;
    columns.ColumnGap = 880;
    columns.ColumnLine = 1;
    Page.SetByteAt(kMirrorMarginsByte, kUndefined8);  // ignored with columns
    Paint({10, 10, 210, 210}, &columns);
    const int32_t left = 56, top = 36;
    EXPECT_EQ(At(left + 47, top), ColorToPixel(kText));
    EXPECT_EQ(At(left + 48, top), ColorToPixel(kPaper));
    EXPECT_EQ(At(left + 58, top), ColorToPixel(kText));
    EXPECT_EQ(At(left + 57, top), ColorToPixel(kPaper));
    // Paragraph ends are not drawn in column previews.
    EXPECT_EQ(At(left + 47, top + 4), ColorToPixel(kText));
    // The line between runs down the whole body (147 rows, odd).
    EXPECT_EQ(At(left + 53, top + 1), ColorToPixel(kText));
    EXPECT_EQ(At(left + 53, top + 146), ColorToPixel(kText));
    EXPECT_EQ(At(left + 53, top + 147), ColorToPixel(kPaper));
    EXPECT_EQ(At(left + 52, top + 1), ColorToPixel(kPaper));

    // An undefined column count draws the page without text.
    Reset();
    columns.ColumnCount = kUndefined32;
    Paint({10, 10, 210, 210}, &columns);
    EXPECT_EQ(Count({40, 20, 179, 200}, kText), 0);
    EXPECT_GT(Count({40, 20, 179, 200}, kPaper), 130 * 170);
}

TEST_F(PageThumbnailTest, EnvelopesShowAddressesAndAStamp) {
    ASSERT_EQ(ScaleByDPI(10), 10);
    const TEnvelopeOptions saved = EnvelopeOptions;
    // A 9360 x 5220 envelope in 200 x 120: scale max(9360 / 180, 5220 /
    // 100) = 52; 180 x 100 at (10, 10).
    Page[kPageWidth] = 9360;
    Page[kPageHeight] = 5220;
    EnvelopeOptions.Flags[0] = 0;
    EnvelopeOptions.RA_Left = 1000;
    EnvelopeOptions.RA_Top = 1000;
    EnvelopeOptions.DA_Left = 4000;
    EnvelopeOptions.DA_Top = 5000;
    Paint({0, 0, 200, 120}, nullptr, nullptr, 0, kThumbnailFrame | kThumbnailEnvelope);
    EXPECT_EQ(At(10, 10), ColorToPixel(kPaper));
    EXPECT_EQ(At(9, 9), ColorToPixel(kBorder));
    // Return address from (10 + 18 + 1, 10 + 10 + 1), 45 wide, every second
    // row up to 14 rows down; delivery address from (10 + 72 + 1, 10 + 50 +
    // 1), 90 wide, every third row up to 33.
    EXPECT_EQ(At(29, 21), ColorToPixel(kText));
    EXPECT_EQ(At(29 + 44, 21), ColorToPixel(kText));
    EXPECT_EQ(At(29 + 45, 21), ColorToPixel(kPaper));
    EXPECT_EQ(At(29, 22), ColorToPixel(kPaper));
    EXPECT_EQ(At(29, 21 + 14), ColorToPixel(kText));
    EXPECT_EQ(At(29, 21 + 16), ColorToPixel(kPaper));
    EXPECT_EQ(At(83, 61), ColorToPixel(kText));
    EXPECT_EQ(At(83 + 89, 61), ColorToPixel(kText));
    EXPECT_EQ(At(83 + 90, 61), ColorToPixel(kPaper));
    EXPECT_EQ(At(83, 61 + 33), ColorToPixel(kText));
    EXPECT_EQ(At(83, 61 + 34), ColorToPixel(kPaper));
    // The stamp: 17 pixels square, its right edge 9 in from the right, 5
    // down from the top.
    EXPECT_EQ(Count({190 - 9 - 17, 15, 190 - 9, 15 + 17}, kText), 17 * 17);
    EXPECT_EQ(At(190 - 9, 15), ColorToPixel(kPaper));
    // No page-number mark, no text bands on an envelope.
    const TPageNumberPlace number{0, 0};
    Reset();
    Page[kPageWidth] = 9360;
    Page[kPageHeight] = 5220;
    EnvelopeOptions.Flags[0] = 1;  // return address omitted
    Paint({0, 0, 200, 120}, nullptr, &number, 2, kThumbnailEnvelope);
    EnvelopeOptions = saved;
    EXPECT_EQ(Count({10, 10, 80, 55}, kText), 0);
    EXPECT_EQ(At(9, 9), ColorToPixel(kBrush));
    EXPECT_EQ(At(83, 61), ColorToPixel(kText));
}

// ---- fitting columns

TEST(FitColumnWidthsTest, UnequalColumnsFillTheTextWidth) {
    const struct {
        const char* What;
        int32_t Equal, Count;
        std::vector<TColumnEntry> Columns;
        int32_t TextWidth;
        std::vector<int32_t> Widths;
    } cases[] = {
            {"scaled, halves rounded away from zero", 0, 2, {{0, 3000, 500}, {0, 5000, 0}}, 9000, {3188, 5313}},
            {"the last gap does not count", 0, 2, {{0, 3000, 500}, {0, 5500, 900}}, 9000, {3000, 5500}},
            {"shrunk", 0, 3, {{0, 4000, 0}, {0, 4000, 0}, {0, 4000, 0}}, 6000, {2000, 2000, 2000}},
            {"equal columns", 1, 2, {{0, 3000, 500}, {0, 5000, 0}}, 9000, {3000, 5000}},
            {"one column", 0, 1, {{0, 3000, 0}}, 9000, {3000}},
            {"no width to scale", 0, 2, {{0, 0, 500}, {0, 0, 0}}, 9000, {0, 0}},
            {"gaps fill the text", 0, 2, {{0, 3000, 9000}, {0, 5000, 0}}, 9000, {3000, 5000}},
            {"negative width", 0, 2, {{0, -3000, 500}, {0, 5000, 0}}, 9000, {-3000, 5000}},
            {"undefined text width", 0, 2, {{0, 3000, 500}, {0, 5000, 0}}, kUndefined32, {3000, 5000}},
            {"undefined count", 0, kUndefined32, {{0, 3000, 500}, {0, 5000, 0}}, 9000, {3000, 5000}},
            {"huge widths", 0, 2, {{0, INT32_MAX, 0}, {0, INT32_MAX, 0}}, 9000, {INT32_MAX, INT32_MAX}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TSectionFormat f;
        f.EqualColumns = c.Equal;
        f.ColumnCount = c.Count;
        for (size_t i = 0; i < c.Columns.size(); ++i) f.Columns[i] = c.Columns[i];
        TPageParams p;
        DefaultPageParams(p);
        p[kTextWidth] = c.TextWidth;
        FitColumnWidths(f, p);
        for (size_t i = 0; i < c.Widths.size(); ++i) EXPECT_EQ(f.Columns[i].Width, c.Widths[i]) << i;
    }
}

}  // namespace
}  // namespace vlx
