/*
 * Loads SVG text through memory streams, draws it into bitmaps and checks sizes, pixels and cached
 * renderings. FromText makes the picture and Render stretches it over a black 24-bit bitmap, so
 * white found afterwards was painted by the picture. Unreadable text and a missing Direct2D
 * context both lead to a placeholder of fixed size. One test swaps global drawing state and has to
 * put it back for the tests that follow.
 */
#include "graphics/pictures/svg_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>

#include "graphics/pictures/png_image.h"
#include "tests/graphics/pictures/picture_test_util.h"

namespace vlx {
namespace {

using namespace testing_pictures;

// `before` stands in the stream ahead of the text and is skipped by the position, as when a
// picture is embedded in a larger file.
std::unique_ptr<TSVGImage> FromText(const std::string& text, const std::string& before = "") {
    TMemoryStream stream;
    const std::string all = before + text;
    Fill(stream, std::vector<uint8_t>(all.begin(), all.end()));
    // Has to follow Fill, which sets the position back to 0.
    stream.SetPosition(int32_t(before.size()));
    auto svg = std::make_unique<TSVGImage>();
    svg->LoadFromStream(stream);
    return svg;
}

std::unique_ptr<TBitmap> Render(TSVGImage& svg, int width, int height) {
    auto target = std::make_unique<TBitmap>();
    target->SetPixelFormat(pf24bit);
    target->SetSize(width, height);
    target->GetCanvas()->FillRectWithColor(RGB(0, 0, 0), RECT{0, 0, width, height});
    target->GetCanvas()->StretchDraw(RECT{0, 0, width, height}, &svg);
    return target;
}

// Paints the top left quarter red and leaves the rest without any shape.
const char* const kQuarter = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50">)"
                             R"(<rect x="0" y="0" width="50" height="25" fill="#ff0000"/></svg>)";

TEST(SvgImages, NaturalSize) {
    // Without a width the size falls back to 100.
    EXPECT_EQ(FromText(R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="5" height="5"/></svg>)")->GetWidth(),
              100);
    auto svg = FromText(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10.6" height="2in"/>)");
    // 10.6 is rounded to 11, and two inches at 96 pixels each give 192.
    EXPECT_EQ(svg->GetWidth(), 11);
    EXPECT_EQ(svg->GetHeight(), 192);
    auto odd = FromText(R"(<svg xmlns="http://www.w3.org/2000/svg" width="-4" height="1e30"/>)");
    // A negative width counts as none and gives the default, while a huge height is limited
    // instead of overflowing.
    EXPECT_EQ(odd->GetWidth(), 100);
    EXPECT_LE(odd->GetHeight(), 16384);
}

TEST(SvgImages, DrawingStretchesWithoutKeepingTheAspect) {
    auto svg = FromText(kQuarter);
    ASSERT_EQ(svg->GetWidth(), 100);
    ASSERT_EQ(svg->GetHeight(), 50);
    auto target = Render(*svg, 200, 200);
    // The width grows by 2 and the height by 4, so the red part of 50 x 25 becomes 100 x 100. The
    // points at 90 and 110 lie on either side of its edges.
    EXPECT_EQ(Pixel(target.get(), 90, 90), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(target.get(), 110, 50), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(target.get(), 50, 110), RGB(255, 255, 255));
}

TEST(SvgImages, ReadsFromTheStreamPosition) {
    auto svg = FromText(kQuarter, "header bytes");
    // Only the bytes from the position on are kept; the prefix is not part of SvgData.
    EXPECT_EQ(svg->SvgData.size(), std::string(kQuarter).size());
    EXPECT_EQ(svg->GetWidth(), 100);
}

TEST(SvgImages, UnreadableOrUnsupportedGivesThePlaceholderSize) {
    auto broken = FromText("<svg this is not xml");
    EXPECT_EQ(broken->GetWidth(), ScaleByDPI(200));
    EXPECT_EQ(broken->SvgDocument, nullptr);
    // The message is drawn centred: dark pixels in the middle band only.
    auto target = Render(*broken, 200, 200);
    // `top` counts dark pixels in rows 0 to 39 and `middle` those in all rows below, dark meaning
    // a red value under 128.
    int top = 0, middle = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (GetRValue(Pixel(target.get(), x, y)) < 128) (y < 40 ? top : middle)++;
    EXPECT_EQ(top, 0);
    EXPECT_GT(middle, 20);

    // The context and the resolution are globals, so both are saved here. The checks until they
    // are restored are EXPECT and not ASSERT, as an ASSERT that fails would return before the
    // restore.
    ID2D1DeviceContext5* saved = D2DContext5;
    D2DContext5 = nullptr;
    const int32_t ppi = PixelsPerInch;
    PixelsPerInch = 144;
    auto unsupported = FromText(kQuarter);
    // 200 pixels at 96 per inch become 200 * 144 / 96 = 300.
    EXPECT_EQ(unsupported->GetWidth(), 300);
    EXPECT_EQ(unsupported->GetHeight(), 300);
    PixelsPerInch = ppi;
    D2DContext5 = saved;
}

TEST(SvgImages, OtherFilesAreNeverRead) {
    const std::string png = std::string(VLX_TEST_DATA) + "/pictures/corpus_poi_drawing.png";
    // Names an existing picture twice, once as a file URL and once as a bare path, so both forms
    // of reference are tried.
    const std::string text = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink")"
                             R"( width="40" height="40"><image width="40" height="40" xlink:href="file://)" +
                             png + R"("/><image width="40" height="40" xlink:href=")" + png +
                             R"("/><rect x="35" y="35" width="5" height="5" fill="#0000ff"/></svg>)";
    auto svg = FromText(text);
    ASSERT_EQ(svg->GetWidth(), 40);
    ASSERT_NE(svg->SvgDocument, nullptr);
    auto target = Render(*svg, 40, 40);
    // Samples every fifth pixel outside the blue square; a picture read from the file would show
    // there as something other than white.
    for (int y = 0; y < 35; y += 5)
        for (int x = 0; x < 35; x += 5) EXPECT_EQ(Pixel(target.get(), x, y), RGB(255, 255, 255));
    // The square shows that the document itself was drawn, so the white above does not come from a
    // failed rendering.
    EXPECT_EQ(Pixel(target.get(), 37, 37), RGB(0, 0, 255));
}

TEST(SvgImages, RenderingsAreCached) {
    auto svg = FromText(kQuarter);
    TPNGImage* natural = svg->PngImage();
    EXPECT_EQ(natural->GetWidth(), 100);
    EXPECT_EQ(Pixel(natural, 10, 10), RGB(255, 0, 0));
    // Asking for the natural size returns the same object as PngImage, not a second rendering. The
    // pointer belongs to the svg.
    EXPECT_EQ(svg->PngImageSized(100, 50), natural);
    TPNGImage* sized = svg->PngImageSized(30, 30);
    EXPECT_EQ(sized->GetWidth(), 30);
    EXPECT_EQ(svg->PngImageSized(30, 30), sized);
    EXPECT_EQ(svg->PngStream(), svg->PngStream());
    EXPECT_EQ(svg->PngStream()->Memory[1], 'P');
    TMemoryStream* z = svg->CompressedData();
    // The stream is plain zlib data without a stored length, so the buffer gets its size from the
    // known original.
    std::vector<uint8_t> back(svg->SvgData.size());
    uLongf size = uLongf(back.size());
    ASSERT_EQ(uncompress(back.data(), &size, z->Memory, uLong(z->Size)), Z_OK);
    EXPECT_EQ(back, svg->SvgData);
    TSVGImage copy;
    copy.Assign(svg.get());
    EXPECT_EQ(copy.SvgData, svg->SvgData);
    TMemoryStream none;
    // Saving writes nothing even though the copy holds the full data.
    copy.SaveToStream(none);
    EXPECT_EQ(none.Size, 0);
}

TEST(Direct2D, DirectWriteIsAbsentAndSvgWorks) {
    EXPECT_NE(D2DFactory, nullptr);
    EXPECT_NE(D2DRenderTarget, nullptr);
    EXPECT_NE(D2DContext5, nullptr);
    EXPECT_EQ(DWriteFactory, nullptr);
    EXPECT_EQ(D2DTextEnabled, 0);
    // Each channel is divided by 255, so 51 gives 0.2, and the colour is opaque.
    const D2D1_COLOR_F c = ColorToD2D(RGB(255, 0, 51));
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.b, 0.2f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

}  // namespace
}  // namespace vlx
