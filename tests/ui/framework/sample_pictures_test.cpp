// The galleries' sample pictures: seven wrapping styles and nine positions,
// each with the picture "CAT" on a page of text bars.

#include "ui/framework/sample_pictures.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/pictures/bitmaps.h"
#include "ui/framework/ui_services.h"

namespace vlx::testing {
namespace {

// Reads the pixels row by row from the top. The list holds no width or height, so comparing two
// lists compares pictures only when the bitmaps have the same size, which the test checks before
// each call.
std::vector<COLORREF> Pixels(TBitmap* bitmap) {
    std::vector<COLORREF> pixels;
    HDC dc = bitmap->SourceDC();
    for (int32_t y = 0; y < bitmap->GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap->GetWidth(); ++x) pixels.push_back(GetPixel(dc, x, y));
    return pixels;
}

TEST(SamplePictures, EveryStyleAndPositionHasItsOwnPicture) {
    // The samples are shared by the whole program, so this needs them not to be built yet.
    EXPECT_EQ(WrapSample(0), nullptr);
    BuildSamplePictures();
    // A set keeps equal pictures once. A final size equal to the count therefore means that no two
    // samples look the same.
    std::set<std::vector<COLORREF>> wraps, positions;
    for (int32_t style = 0; style < kWrapSampleCount; ++style) {
        TBitmap* sample = WrapSample(style);
        ASSERT_NE(sample, nullptr) << style;
        EXPECT_EQ(sample->GetWidth(), kWrapSampleSize);
        EXPECT_EQ(sample->GetHeight(), kWrapSampleSize);
        wraps.insert(Pixels(sample));
    }
    EXPECT_EQ(wraps.size(), size_t(kWrapSampleCount));
    // Style 4 leaves the middle rows to the picture: its centre is the cat's.
    const COLORREF centre = GetPixel(WrapSample(4)->SourceDC(), kWrapSampleSize / 2, kWrapSampleSize / 2);
    // Differing from both page colours, the centre pixel can be neither bare page nor a text bar.
    EXPECT_NE(centre, UIColours().Background);
    EXPECT_NE(centre, UIColours().Text);
    for (int32_t position = 0; position < kPositionSampleCount; ++position) {
        TBitmap* sample = PositionSample(position);
        ASSERT_NE(sample, nullptr) << position;
        EXPECT_EQ(sample->GetWidth(), kPositionSampleWidth);
        EXPECT_EQ(sample->GetHeight(), kPositionSampleHeight);
        // Framed in the frame colour.
        EXPECT_EQ(GetPixel(sample->SourceDC(), 0, 0), UIColours().Border);
        // The opposite corner shows that the frame reaches the last column and row.
        EXPECT_EQ(GetPixel(sample->SourceDC(), kPositionSampleWidth - 1, kPositionSampleHeight - 1),
                  UIColours().Border);
        positions.insert(Pixels(sample));
    }
    EXPECT_EQ(positions.size(), size_t(kPositionSampleCount));
    // Asked while the samples exist, so null here comes from the index being out of range.
    EXPECT_EQ(WrapSample(7), nullptr);
    EXPECT_EQ(PositionSample(-1), nullptr);
    FreeSamplePictures();
    EXPECT_EQ(WrapSample(0), nullptr);
    // Index 8 was valid until the samples were freed.
    EXPECT_EQ(PositionSample(8), nullptr);
}

}  // namespace
}  // namespace vlx::testing
