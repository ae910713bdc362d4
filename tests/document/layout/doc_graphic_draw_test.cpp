/*
 * Checks how a document's pictures and horizontal rules are painted, by drawing them into the
 * shared back buffer and reading pixels back. The fixture clears that buffer to white, so whatever
 * is not white counts as ink, and ink totals inside and outside a rectangle show both coverage and
 * spill. Picture bytes go through AddPicture into a shape of the fixture's document, and drawing
 * loads them on demand. The process-wide count of picture memory has to return to its starting
 * value once the pictures are unloaded. Further tests cover selection regions, the choice of
 * DirectWrite and a picture within a line of text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/state_flags.h"
#include "foundation/settings.h"
#include "foundation/streams.h"
#include "graphics/back_buffer.h"
#include "graphics/canvas.h"
#include "graphics/colour_manager.h"
#include "graphics/drawing_helpers.h"
#include "graphics/format_records.h"
#include "graphics/pictures/bitmaps.h"
#include "graphics/pictures/png_image.h"
#include "graphics/pictures/svg_image.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/paint_checks.h"

namespace vlx {
namespace {

// These colours are compared for exact equality after drawing. White is kept for the cleared
// background: a picture pixel in white would not be counted as ink.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A PNG of w x h pixels in four quadrants (red, green / blue, black); with
// checker set, the pixels of the top-left quadrant alternate red and white,
// which any scaling would blur.
std::vector<uint8_t> QuadrantPng(int32_t w, int32_t h, bool checker = false) {
    TPNGImage png;
    png.SetPixelFormat(pf24bit);
    png.SetSize(w, h);
    TCanvas* canvas = png.GetCanvas();
    // Halves are rounded down, so with an odd size the right and bottom quadrants take the extra
    // column or row and no pixel is left unpainted. 24 x 12 gives four quadrants of 12 x 6.
    canvas->FillRectWithColor(int32_t(kRed), RECT{0, 0, w / 2, h / 2});
    canvas->FillRectWithColor(int32_t(kGreen), RECT{w / 2, 0, w, h / 2});
    canvas->FillRectWithColor(int32_t(kBlue), RECT{0, h / 2, w / 2, h});
    canvas->FillRectWithColor(int32_t(kBlack), RECT{w / 2, h / 2, w, h});
    // Row y starts at x = (y + 1) % 2: row 0 turns pixels 1, 3, 5 white and row 1 turns pixels 0,
    // 2, 4 white, so the corner pixel itself stays red.
    if (checker)
        for (int32_t y = 0; y < h / 2; ++y)
            for (int32_t x = (y + 1) % 2; x < w / 2; x += 2)
                canvas->FillRectWithColor(int32_t(kWhite), RECT{x, y, x + 1, y + 1});
    TMemoryStream stream;
    png.SaveToStream(stream);
    // The bytes are copied into the vector here, before the stream that holds them is destroyed on
    // return.
    return {stream.Memory, stream.Memory + stream.Size};
}

std::vector<uint8_t> TestPicture(const char* name) {
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // vector and no error, so a wrong name shows only in the checks of the calling test.
    std::ifstream in(std::string(VLX_TEST_DATA) + "/pictures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A COLORREF keeps red in its low byte, while a buffer pixel keeps it in bits 16 to 23, so colours
// are converted before they are compared: kRed is 0x0000FF as a COLORREF and 0xFF0000 as a pixel.
uint32_t Pixel(COLORREF color) { return ColorToPixel(color); }

// Pictures drawn into the shared back buffer, cleared to white; the
// process-wide picture state and view options are restored afterwards.
class PictureDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedHook = KeepPictureLoaded;
        // With the hook empty, a picture drawn over the memory budget is released itself; the
        // budget test below depends on that.
        KeepPictureLoaded = nullptr;
        SavedFlags = ViewOptions.Flags;
        // With this flag left on, pictures would be framed and labelled instead of loaded, and the
        // pixel checks would fail.
        ViewOptions.Flags &= ~kViewPicturePlaceholders;
        Clear();
        // Taken while the document has no pictures yet, so it is the value that TearDown expects
        // to find again.
        Total = PictureMemoryTotal;
    }
    static void Clear() {
        TServiceBitmap& buffer = ServiceBitmap();
        // The clip goes first: one left behind by an earlier drawing would keep the fill from
        // reaching the whole buffer, and old ink would be counted again.
        buffer.ResetClip();
        buffer.FillBounds(0, 0, buffer.Width, buffer.Height, kWhite);
    }
    void TearDown() override {
        // The document is a member of the fixture and outlives TearDown, so its pictures have to
        // be unloaded by hand before the totals are compared.
        for (int32_t i = 0; i < Doc.Shapes.Count; ++i) Doc.Shapes.Item(i)->Graphic->SetUnloaded(true);
        EXPECT_EQ(PictureMemoryTotal, Total) << "every byte counted comes back when the pictures go";
        KeepPictureLoaded = SavedHook;
        ViewOptions.Flags = SavedFlags;
    }

    // Adds a picture to the fixture's document, which takes ownership; the returned pointer is
    // good only as long as the document holds the shape. The kind is set after the bytes but
    // before anything is drawn, because loading on demand has to know the format by then.
    TShape* AddPicture(const std::vector<uint8_t>& bytes, uint8_t kind = kPicturePng) {
        auto shape = std::make_unique<TShape>(&Doc);
        EXPECT_TRUE(shape->Graphic->AssignData(bytes));
        shape->Graphic->Kind = kind;
        return Doc.AddShape(std::move(shape));
    }
    // The pixels of the buffer in rect that are not white.
    int32_t InkIn(const TRect& r) const {
        // Each comparison adds 0 or 1. Right and bottom are exclusive, so a fully painted
        // rectangle of 24 x 12 gives 288.
        int32_t ink = 0;
        for (int32_t y = r.Top; y < r.Bottom; ++y)
            for (int32_t x = r.Left; x < r.Right; ++x) ink += ServiceBitmap().PixelAt(x, y) != Pixel(kWhite);
        return ink;
    }
    int32_t InkEverywhere() const { return InkIn(TRect{0, 0, ServiceBitmap().Width, ServiceBitmap().Height}); }

    TDoc Doc;
    int64_t Total = 0;
    int32_t SavedFlags = 0;
    std::function<bool(TShape*)> SavedHook;
};

TEST_F(PictureDrawTest, APictureFillsItsRectangleAtAnySize) {
    TShape* shape = AddPicture(QuadrantPng(24, 12));
    // The picture's own size, twice and half of it, and 100 x 13, which changes the proportions
    // and has an odd height.
    const struct { int32_t Width, Height; } sizes[] = {{24, 12}, {48, 24}, {12, 6}, {100, 13}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.Width << " x " << s.Height);
        Clear();
        const TRect r{30, 40, 30 + s.Width, 40 + s.Height};
        shape->Draw(ServiceDC(), r, 0);
        const TServiceBitmap& b = ServiceBitmap();
        // The four corner pixels carry the four quadrant colours, so a picture that is mirrored,
        // shifted or cut off at an edge fails here even if its ink total is right.
        EXPECT_EQ(b.PixelAt(r.Left, r.Top), Pixel(kRed));
        EXPECT_EQ(b.PixelAt(r.Right - 1, r.Top), Pixel(kGreen));
        EXPECT_EQ(b.PixelAt(r.Left, r.Bottom - 1), Pixel(kBlue));
        EXPECT_EQ(b.PixelAt(r.Right - 1, r.Bottom - 1), Pixel(kBlack));
        EXPECT_EQ(InkIn(r), s.Width * s.Height) << "no white pixel left inside";
        EXPECT_EQ(InkEverywhere(), s.Width * s.Height) << "nothing drawn outside";
    }
    // One count for each of the four sizes drawn.
    EXPECT_EQ(shape->Graphic->DrawCount, 4);
}

TEST_F(PictureDrawTest, AtItsOwnSizeThePixelsAreCopiedUnscaled) {
    TShape* shape = AddPicture(QuadrantPng(20, 10, true));
    // The target is 20 x 10, exactly the size of the picture. One pixel more or less would bring
    // in scaling, which mixes the alternating red and white.
    shape->Draw(ServiceDC(), TRect{5, 7, 25, 17}, 0);
    // Read after Draw, which has loaded the picture. The decoded bitmap is the reference, so the
    // comparison covers the copying and not the PNG decoder.
    TBitmap* source = shape->Graphic->RasterImage();
    ASSERT_NE(source, nullptr);
    for (int32_t y = 0; y < 10; ++y) {
        const uint8_t* row = source->GetScanLine(y);
        for (int32_t x = 0; x < 20; ++x) {
            // A 24-bit scan line stores blue, green, red, and a buffer pixel is 0x00RRGGBB. A red
            // pixel with the bytes 0, 0, 255 becomes 255 << 16, which is 0xFF0000.
            const uint32_t expected = uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
            ASSERT_EQ(ServiceBitmap().PixelAt(5 + x, 7 + y), expected) << x << ", " << y;
        }
    }
}

TEST_F(PictureDrawTest, EveryKindOfPictureDrawsInsideItsRectangle) {
    const std::string svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"><rect width=\"40\" "
            "height=\"20\" fill=\"#000000\"/></svg>";
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        uint8_t Kind;
    } cases[] = {
            {"png", TestPicture("corpus_poi_various.png"), kPicturePng},
            {"jpeg", TestPicture("corpus_poi_various.jpeg"), kPictureJpeg},
            {"svg", std::vector<uint8_t>(svg.begin(), svg.end()), kPictureSvg},
            {"emf", TestPicture("corpus_poi_various.emf"), kPictureMetafile},
            {"wmf", TestPicture("corpus_poi_various.wmf"), kPictureMetafile},
    };
    const TRect r{50, 60, 170, 140};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear();
        TShape* shape = AddPicture(c.Bytes, c.Kind);
        // 15 twips make a pixel at 96 dpi, so the natural size is 120 x 80 pixels, the size of
        // both target rectangles.
        shape->Props.NaturalWidth = 120 * 15;
        shape->Props.NaturalHeight = 80 * 15;
        shape->Draw(ServiceDC(), r, 0);
        EXPECT_FALSE(shape->Graphic->Unloaded);
        EXPECT_GT(InkIn(r), 0);
        EXPECT_EQ(InkEverywhere(), InkIn(r));
        // Dimmed, every channel of every pixel is at least LightenChannel(0).
        const TRect dimmed{200, 60, 320, 140};
        // The second target starts at x = 200, right of the first one's edge at 170, so the two
        // ink counts can be added without counting a pixel twice.
        shape->Draw(ServiceDC(), dimmed, kDrawDimmed);
        // Without this check a picture lightened all the way to white would pass the test of the
        // darkest channel below.
        EXPECT_GT(InkIn(dimmed), 0);
        EXPECT_EQ(InkEverywhere(), InkIn(r) + InkIn(dimmed));
        uint32_t darkest = 255;
        for (int32_t y = dimmed.Top; y < dimmed.Bottom; ++y)
            for (int32_t x = dimmed.Left; x < dimmed.Right; ++x) {
                const uint32_t p = ServiceBitmap().PixelAt(x, y);
                // The smallest of red, green and blue over the whole rectangle. Untouched
                // background contributes 255 and cannot lower it, so only dimmed ink decides the
                // result.
                darkest = std::min({darkest, p >> 16, (p >> 8) & 0xFF, p & 0xFF});
            }
        EXPECT_GE(darkest, LightenChannel(0));
        shape->Graphic->SetUnloaded(true);
    }
}

TEST_F(PictureDrawTest, ADimmedPictureIsLightenedThroughACountedCache) {
    TShape* shape = AddPicture(QuadrantPng(24, 12));
    TDocGraphic& g = *shape->Graphic;
    // 48 x 24, twice the picture's size, so the cache's width shows that it is made at the size of
    // the target and not of the source.
    const TRect r{10, 10, 58, 34};
    shape->Draw(ServiceDC(), r, kDrawDimmed);
    EXPECT_EQ(ServiceBitmap().PixelAt(r.Left, r.Top), Pixel(LightenColor(kRed)));
    EXPECT_EQ(ServiceBitmap().PixelAt(r.Right - 1, r.Bottom - 1), Pixel(LightenColor(kBlack)));
    EXPECT_EQ(InkEverywhere(), 48 * 24);
    ASSERT_NE(g.DimmedCache, nullptr);
    EXPECT_EQ(g.DimmedCache->GetWidth(), 48);
    // The cache counts in the picture's size and in the process's total.
    const int64_t cacheBytes = int64_t(BytesPerScanline(48, 24, 32)) * 24;
    // The picture takes 24 * 3 * 12 = 864 bytes, together with the cache 4320. Both are counted in
    // one LoadedSize, so releasing the picture has to give back both parts.
    EXPECT_EQ(g.LoadedSize, 24 * 3 * 12 + cacheBytes);
    EXPECT_EQ(PictureMemoryTotal, Total + g.LoadedSize);

    // Reused at the same size, made anew at another.
    const TBitmap* cache = g.DimmedCache.get();
    // The old address is only compared, never read through, because the cache may be replaced at
    // any later drawing.
    shape->Draw(ServiceDC(), r, kDrawDimmed);
    EXPECT_EQ(g.DimmedCache.get(), cache);
    // At 12 x 6 the new cache takes 36 * 6 = 216 bytes and the sum falls to 1080. The bytes of the
    // replaced cache have to be taken off the totals, or they would grow with each change of size.
    shape->Draw(ServiceDC(), TRect{10, 50, 22, 56}, kDrawDimmed);
    EXPECT_EQ(g.DimmedCache->GetWidth(), 12);
    EXPECT_EQ(g.LoadedSize, 24 * 3 * 12 + int64_t(BytesPerScanline(12, 24, 32)) * 6);
    EXPECT_EQ(PictureMemoryTotal, Total + g.LoadedSize);

    // Released with the picture.
    g.SetUnloaded(true);
    EXPECT_EQ(g.DimmedCache, nullptr);
    EXPECT_EQ(PictureMemoryTotal, Total);
}

TEST_F(PictureDrawTest, OverTheBudgetAPictureAndItsDimmedCacheGoRightAfterDrawing) {
    TShape* shape = AddPicture(QuadrantPng(24, 12));
    // Raises the count by the whole budget, so that even this small picture is over it. No memory
    // is taken, and the same amount has to come off again before the totals are compared.
    PictureMemoryTotal += kPictureMemoryBudget;
    shape->Draw(ServiceDC(), TRect{0, 0, 48, 24}, kDrawDimmed);
    EXPECT_EQ(ServiceBitmap().PixelAt(0, 0), Pixel(LightenColor(kRed))) << "drawn first";
    // These are expectations and not assertions, so a failure still reaches the line that takes
    // the budget off the process-wide total.
    EXPECT_TRUE(shape->Graphic->Unloaded);
    EXPECT_EQ(shape->Graphic->DimmedCache, nullptr);
    EXPECT_EQ(shape->Graphic->DrawCount, 1);
    PictureMemoryTotal -= kPictureMemoryBudget;
    EXPECT_EQ(PictureMemoryTotal, Total);
}

TEST_F(PictureDrawTest, PaintingDirectlyNeverDims) {
    TShape* shape = AddPicture(QuadrantPng(24, 12));
    // With the off-screen state on the document's stack, the request to dim is ignored: the corner
    // stays pure red and no lightened copy is made. The state is popped again before the checks.
    Doc.PushState(kStateOffScreen);
    shape->Draw(ServiceDC(), TRect{0, 0, 24, 12}, kDrawDimmed);
    Doc.PopState();
    EXPECT_EQ(ServiceBitmap().PixelAt(0, 0), Pixel(kRed));
    EXPECT_EQ(shape->Graphic->DimmedCache, nullptr);
}

TEST_F(PictureDrawTest, TheDimmedCacheOfAHugeTargetIsCapped) {
    TShape* shape = AddPicture(QuadrantPng(24, 12));
    TDocGraphic& g = *shape->Graphic;
    // 6000 x 3000 pixels would take 54 MB at 24 bits.
    shape->Draw(ServiceDC(), TRect{-100, -100, 5900, 2900}, kDrawDimmed);
    ASSERT_NE(g.DimmedCache, nullptr);
    EXPECT_LE(int64_t(g.DimmedCache->GetWidth()) * g.DimmedCache->GetHeight(), TDocGraphic::kMaxDimmedPixels);
    // The cap has to shrink both sides alike: the 2 : 1 proportion of the target stays, and the
    // smaller cache is stretched over the target when it is drawn.
    EXPECT_EQ(g.DimmedCache->GetWidth(), 2 * g.DimmedCache->GetHeight());
    EXPECT_EQ(g.LoadedSize,
              24 * 3 * 12 + int64_t(BytesPerScanline(g.DimmedCache->GetWidth(), 24, 32)) * g.DimmedCache->GetHeight());
    EXPECT_EQ(ServiceBitmap().PixelAt(0, 0), Pixel(LightenColor(kRed)));
}

TEST_F(PictureDrawTest, PlaceholderModeFramesAndLabelsInsteadOfLoading) {
    ViewOptions.Flags |= kViewPicturePlaceholders;
    TShape* shape = AddPicture(QuadrantPng(24, 12));
    const TRect r{20, 20, 220, 120};
    const uint32_t frame = Pixel(PaletteColor(kPalPageBorder));
    // An empty description still has to give a label, so both passes go through the same checks.
    for (const char16_t* description : {u"", u"Logo"}) {
        Clear();
        ViewOptions.Flags |= kViewPicturePlaceholders;
        shape->Props.Description = description;
        shape->Draw(ServiceDC(), r, 0);
        EXPECT_TRUE(shape->Graphic->Unloaded) << "the picture is not loaded";
        EXPECT_EQ(ServiceBitmap().PixelAt(r.Left, r.Top), frame);
        EXPECT_EQ(ServiceBitmap().PixelAt(r.Right - 1, r.Bottom - 1), frame);
        // A point halfway along the top edge: the frame is a continuous line and not just marks at
        // the corners.
        EXPECT_EQ(ServiceBitmap().PixelAt(r.Left + 100, r.Top), frame);
        // The label: ink inside the frame, centred both ways.
        TRect ink{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
        for (int32_t y = r.Top + 1; y < r.Bottom - 1; ++y)
            for (int32_t x = r.Left + 1; x < r.Right - 1; ++x)
                if (ServiceBitmap().PixelAt(x, y) != Pixel(kWhite)) {
                    ink = TRect{std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x + 1),
                                std::max(ink.Bottom, y + 1)};
                }
        ASSERT_LT(ink.Left, ink.Right) << "a label is drawn";
        // The centre of the rectangle is 120, 70. The vertical tolerance is wider because the ink
        // of a line of text is not centred in its height: letters differ in how far they rise and
        // descend.
        EXPECT_NEAR((ink.Left + ink.Right) / 2, (r.Left + r.Right) / 2, 3);
        EXPECT_NEAR((ink.Top + ink.Bottom) / 2, (r.Top + r.Bottom) / 2, 6);
        EXPECT_GT(ink.Bottom - ink.Top, 8) << "16 points tall";
        EXPECT_EQ(InkEverywhere(), InkIn(r));
    }
    // Selected: no frame. Printing and previews show the picture itself.
    Clear();
    ViewOptions.Flags |= kViewPicturePlaceholders;
    // A selected placeholder leaves its corner white, the colour the buffer was just cleared to.
    shape->Draw(ServiceDC(), r, kDrawSelected);
    EXPECT_EQ(ServiceBitmap().PixelAt(r.Left, r.Top), Pixel(kWhite));
    // The placeholder flag is still set here; the off-screen state alone makes the picture load
    // and draw.
    Doc.PushState(kStateOffScreen);
    shape->Draw(ServiceDC(), r, 0);
    Doc.PopState();
    EXPECT_EQ(ServiceBitmap().PixelAt(r.Left, r.Top), Pixel(kRed));
}

TEST_F(PictureDrawTest, DamagedDataAndOddRectanglesDrawNothing) {
    std::vector<uint8_t> damaged = QuadrantPng(24, 12);
    // Half the bytes keep a valid PNG start, so the failure comes while the image is being read
    // and not at its signature.
    damaged.resize(damaged.size() / 2);
    const std::vector<uint8_t> noise(300, 0xA5);
    const TRect r{10, 10, 60, 40};
    for (uint8_t kind : {kPicturePng, kPictureJpeg, kPictureMetafile}) {
        SCOPED_TRACE(int(kind));
        TShape* shape = AddPicture(kind == kPicturePng ? damaged : noise, kind);
        // Both ways of drawing are tried, since the dimmed one has a cache that must not be left
        // behind when the load fails.
        shape->Draw(ServiceDC(), r, kDrawDimmed);
        shape->Draw(ServiceDC(), r, 0);
        EXPECT_TRUE(shape->Graphic->Unloaded);
        EXPECT_EQ(shape->Graphic->DimmedCache, nullptr);
        EXPECT_EQ(InkEverywhere(), 0);
    }
    // SVG text the renderer cannot read shows its error message, inside the
    // picture's rectangle.
    TShape* svg = AddPicture(noise, kPictureSvg);
    svg->Draw(ServiceDC(), r, kDrawDimmed);
    svg->Draw(ServiceDC(), r, 0);
    EXPECT_EQ(InkEverywhere(), InkIn(r));
    Clear();

    TShape* good = AddPicture(QuadrantPng(24, 12));
    // An empty rectangle, one with its sides swapped, one of no width but some height, and one of
    // 5 x 5 at the lowest coordinates, where subtracting from an edge would overflow.
    for (const TRect& r : {TRect{40, 40, 40, 40}, TRect{40, 40, 20, 10}, TRect{40, 40, 40, 90},
                           TRect{INT32_MIN, INT32_MIN, INT32_MIN + 5, INT32_MIN + 5}}) {
        good->Draw(ServiceDC(), r, kDrawDimmed);
        good->Draw(ServiceDC(), r, 0);
        // The same rectangles go through the placeholder path as well, which draws a frame and a
        // label of its own.
        ViewOptions.Flags |= kViewPicturePlaceholders;
        good->Draw(ServiceDC(), r, 0);
        ViewOptions.Flags &= ~kViewPicturePlaceholders;
    }
    EXPECT_EQ(InkEverywhere(), 0);
}

TEST_F(PictureDrawTest, AHorizontalRuleIsABarInItsColour) {
    const COLORREF darkPage = RGB(0, 0, 0);
    const struct {
        const char* Name;
        bool Stored;
        int32_t Fill;
        bool Dimmed;
        bool DarkPage;
        COLORREF Expected;
    } cases[] = {
            {"not stored: black", false, 0, false, false, kBlack},
            {"its fill colour", true, int32_t(kBlue), false, false, kBlue},
            {"dimmed", true, int32_t(kBlue), true, false, LightenColor(kBlue)},
            {"automatic on a white page", true, kAutoColor, false, false, ColorManager().ContrastColor(kBlack)},
            {"automatic on a dark page", true, kAutoColor, false, true, 0},
    };
    // The picture has no bytes at all: a rule is painted from the shape's properties, without an
    // image.
    TShape* shape = AddPicture({});
    shape->HorizontalRule = true;
    // 100 twips of room around a bar of 90 twips: 6 pixels from 3 below the top.
    shape->Props.NaturalHeight = 190;
    // The rectangle is 13 pixels high and the bar 6, so (13 - 6) / 2 = 3 pixels stay free above it
    // and the bar covers rows 23 to 28.
    const TRect r{10, 20, 110, 33};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Clear();
        TPaletteColor& page = ActivePalette->Entries[kPalPageBackground];
        const COLORREF savedPage = page.Color;
        if (c.DarkPage) page.Color = darkPage;
        if (c.Stored) {
            shape->Props.SetValue(kSpFillColor, c.Fill);
        } else {
            // The cases share one shape, so a colour stored by one case would otherwise carry over
            // into a case that expects none.
            shape->Props.Remove(kSpFillColor);
        }
        shape->Draw(ServiceDC(), r, c.Dimmed ? uint32_t(kDrawDimmed) : 0u);
        // The automatic colour depends on the page colour, so for the dark page it is worked out
        // here, before the palette entry is put back; the table's 0 is not used.
        const COLORREF expected = c.DarkPage ? ColorManager().ContrastColor(kBlack) : c.Expected;
        page.Color = savedPage;
        if (c.DarkPage) {
            EXPECT_GE(ContrastRatio(expected, darkPage), 350) << "stands out against the page";
        }
        EXPECT_EQ(ServiceBitmap().PixelAt(r.Left, 23), Pixel(expected));
        EXPECT_EQ(ServiceBitmap().PixelAt(r.Right - 1, 28), Pixel(expected));
        // The buffer is cleared to white whatever the page colour is, so a bar that comes out
        // white leaves no ink to count. Otherwise it is 100 x 6 = 600 pixels.
        EXPECT_EQ(InkEverywhere(), expected == kWhite ? 0 : 100 * 6);
    }
    // A rule of no height is still one pixel tall.
    Clear();
    shape->Props.Remove(kSpFillColor);
    shape->Props.NaturalHeight = 0;
    shape->Draw(ServiceDC(), r, 0);
    // 100 pixels of width times a single row.
    EXPECT_EQ(InkEverywhere(), 100);
}

// Whether every pixel of r lies in the region.
bool RegionHolds(HRGN region, const TRect& r) {
    for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x)
            if (!PtInRegion(region, x, y)) return false;
    return true;
}

TEST_F(PictureDrawTest, ASelectedPictureAddsItsHandlesAndEdgesToTheHighlight) {
    TShape* shape = AddPicture(QuadrantPng(24, 12));
    const TRect r{100, 100, 200, 160};
    const int32_t s = ScaleByDPI(8);
    // The edge strips are as wide as a line of the user interface, but at least one pixel, so a
    // width of 0 cannot make the edge checks pass on empty strips.
    const int32_t w = std::max(UILineWidth, 1);
    const struct {
        const char* Name;
        bool Rule, Fitted;
    } cases[] = {{"picture", false, false}, {"rule", true, false}, {"fitted", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Drawing adds to a region that already exists, so each case starts with an empty one of
        // its own.
        Doc.HighlightRegions[0] = CreateRectRgn(0, 0, 0, 0);
        shape->HorizontalRule = c.Rule;
        shape->Props.FitToWidth = c.Fitted;
        shape->Draw(ServiceDC(), r, kDrawSelected);
        HRGN region = Doc.HighlightRegions[0];
        EXPECT_TRUE(RegionHolds(region, TRect{r.Left, r.Top, r.Right, r.Top + w})) << "top edge";
        EXPECT_TRUE(RegionHolds(region, TRect{r.Right - w, r.Top, r.Right, r.Bottom})) << "right edge";
        EXPECT_FALSE(PtInRegion(region, 150, 130)) << "the inside stays clear";
        EXPECT_FALSE(PtInRegion(region, r.Left - 1, r.Top)) << "nothing outside";
        // Only a plain picture gets handles; a rule and a picture fitted to the width show their
        // edges alone.
        const bool handles = !c.Rule && !c.Fitted;
        EXPECT_EQ(
                RegionHolds(region, TRect{r.Left, (r.Top + r.Bottom - s) / 2, r.Left + s, (r.Top + r.Bottom + s) / 2}),
                handles)
                << "left middle handle";
        EXPECT_EQ(PtInRegion(region, r.Right - s, r.Bottom - s) != 0, handles) << "bottom-right handle";
        // The region is a GDI object that the test created. The slot is cleared along with it, so
        // the document keeps no handle to a deleted region.
        DeleteObject(region);
        Doc.HighlightRegions[0] = nullptr;
    }
}

TEST_F(PictureDrawTest, TheDocumentDrawsPicturesIntoTheDeviceContext) {
    TShape* shape = AddPicture(QuadrantPng(24, 12));
    // The lightened red shows that the flags reach the shape's drawing through the document as
    // well.
    Doc.DrawGraphic(*shape->Graphic, ServiceDC(), TRect{0, 0, 24, 12}, kDrawDimmed);
    EXPECT_EQ(ServiceBitmap().PixelAt(0, 0), Pixel(LightenColor(kRed)));
}

// Text goes through DirectWrite only where it exists, the setting asks for
// it and the document paints for the screen.
TEST(DocDraw, DirectWriteNeedsTheSystemTheSettingAndTheScreen) {
    TDoc doc;
    const int32_t savedRender = GeneralOptions.TxtRender;
    ID2D1Factory* const savedD2D = D2DFactory;
    IUnknown* const savedWrite = DWriteFactory;
    // Stand-ins for the system's objects: only their presence is asked.
    alignas(16) static char present[16];
    const struct {
        bool System;
        int32_t Render;
        bool Direct;
        bool Expected;
    } cases[] = {{true, 3, false, true},  {true, 4, false, true}, {true, 1, false, false},
                 {true, 2, false, false}, {true, 4, true, false}, {false, 4, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.System << " " << c.Render << " " << c.Direct);
        // These pointers may be compared with null but not called through, as the bytes behind
        // them are no object.
        D2DFactory = c.System ? reinterpret_cast<ID2D1Factory*>(present) : nullptr;
        DWriteFactory = c.System ? reinterpret_cast<IUnknown*>(present) : nullptr;
        GeneralOptions.TxtRender = c.Render;
        if (c.Direct) doc.PushState(kStateOffScreen);
        EXPECT_EQ(doc.UsesDirectWrite(), c.Expected);
        if (c.Direct) doc.PopState();
    }
    // The globals are put back before the last check, which therefore runs with the system's own
    // objects and setting.
    D2DFactory = savedD2D;
    DWriteFactory = savedWrite;
    GeneralOptions.TxtRender = savedRender;
    EXPECT_FALSE(doc.UsesDirectWrite()) << "no DirectWrite on this system";
}

// The bounds of the back buffer's pixels of exactly one colour in area.
TRect BoundsOf(const TRect& area, COLORREF color) {
    // Starts inside out like an empty box. Without a matching pixel it is returned that way, so
    // comparing it with a real rectangle fails. Only exact matches count, which leaves out the
    // blended edges of text.
    TRect found{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = area.Top; y < area.Bottom; ++y)
        for (int32_t x = area.Left; x < area.Right; ++x)
            if (ServiceBitmap().PixelAt(x, y) == Pixel(color))
                found = TRect{std::min(found.Left, x), std::min(found.Top, y), std::max(found.Right, x + 1),
                              std::max(found.Bottom, y + 1)};
    return found;
}

TEST_F(PictureDrawTest, AnInLinePictureStandsOnTheBaselineOfItsLine) {
    std::string hex;
    for (uint8_t byte : QuadrantPng(24, 12)) {
        static const char kDigits[] = "0123456789abcdef";
        // High half first: the byte 0x89 that starts a PNG becomes "89", the order in which RTF
        // reads picture data.
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    ASSERT_NE(ReadRtfText(
                      Doc,
                      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ab{\\pict\\pngblip\\picwgoal360\\pichgoal180 " +
                              hex + "}cd\\par}"),
              0);
    const std::vector<TPaintedLine> lines = PaintLines(Doc, 0, 20, 30);
    ASSERT_EQ(lines.size(), 1u);
    const TPaintedLine& l = lines[0];
    const TRect area{0, l.Y, 400, l.Y + l.Line->DeviceHeight()};
    const TRect red = BoundsOf(area, kRed), black = BoundsOf(area, kBlack);
    // At its size, right after "ab", the two quadrants where they belong.
    EXPECT_EQ(red, (TRect{20 + l.Line->DeviceX(2), red.Top, 20 + l.Line->DeviceX(2) + 12, red.Top + 6}));
    // Bounds alone would also fit a quadrant with holes; 72 pixels of exact red show that it is
    // solid.
    EXPECT_EQ(CountColour(area, kRed), 12 * 6);
    EXPECT_EQ(BoundsOf(area, kBlue), (TRect{red.Left, red.Bottom, red.Right, red.Bottom + 6}));
    EXPECT_EQ(BoundsOf(area, kGreen), (TRect{red.Right, red.Top, red.Right + 12, red.Bottom}));
    EXPECT_GE(red.Top, l.Y);
    // The bottom on the baseline: the text's ink ends there too (Arial's
    // "a", "b", "c" and "d" have no descenders).
    const TRect text = InkBounds(TRect{20, l.Y, red.Left, area.Bottom});
    EXPECT_NEAR(black.Bottom, text.Bottom, 1);
}

}  // namespace
}  // namespace vlx
