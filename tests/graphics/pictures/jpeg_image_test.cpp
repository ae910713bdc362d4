/*
 * Checks JPEG loading, saving and drawing with pictures made in memory and with two corpus files.
 * In the round trip, pixels go from a bitmap through Assign and SaveToStream into bytes, then back
 * through Load and Assign into a second bitmap. JPEG is lossy, so decoded colours are compared
 * with a tolerance, while the bytes of a loaded picture must come back exactly. Input that cannot
 * be decoded at all has to raise EAbort, whereas a cut picture must still give a bitmap.
 */
#include "graphics/pictures/jpeg_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "foundation/exception.h"
#include "tests/graphics/pictures/picture_test_util.h"

namespace vlx {
namespace {

using namespace testing_pictures;

// The stream is gone when this returns, so the picture has to keep what it needs for a later draw,
// save or Bitmap() call.
std::unique_ptr<TJPEGImage> Load(const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    Fill(stream, bytes);
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->LoadFromStream(stream);
    return jpeg;
}

// Gives four quadrants of 32 x 24: red at the top left, blue at the bottom right, white in the
// other two. The caller takes ownership of the returned pointer.
TBitmap* Blocks() {
    auto* bitmap = new TBitmap;
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(64, 48);
    TCanvas* c = bitmap->GetCanvas();
    c->FillRectWithColor(RGB(255, 255, 255), RECT{0, 0, 64, 48});
    c->FillRectWithColor(RGB(200, 30, 30), RECT{0, 0, 32, 24});
    c->FillRectWithColor(RGB(30, 60, 200), RECT{32, 24, 64, 48});
    return bitmap;
}

// Sums the differences of the three channels, so a limit of 12 allows for example 4 levels in
// each, or 12 in one alone.
int Distance(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) + std::abs(GetGValue(a) - GetGValue(b)) +
           std::abs(GetBValue(a) - GetBValue(b));
}

TEST(JpegImages, RoundTripWithinTheLossOfTheQuality) {
    std::unique_ptr<TBitmap> source(Blocks());
    TJPEGImage jpeg;
    jpeg.CompressionQuality = 95;
    jpeg.Assign(source.get());
    EXPECT_EQ(jpeg.GetWidth(), 64);
    TMemoryStream stream;
    jpeg.SaveToStream(stream);
    // Takes the whole stream whatever its position, so no rewind is needed after saving.
    const auto bytes = Contents(stream);
    ASSERT_GT(bytes.size(), 100u);
    // 0xFF 0xD8 is the start-of-image marker that opens a JPEG stream.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    auto back = Load(bytes);
    EXPECT_EQ(back->GetWidth(), 64);
    EXPECT_EQ(back->GetHeight(), 48);
    TBitmap decoded;
    decoded.Assign(back.get());
    EXPECT_EQ(decoded.GetPixelFormat(), pf24bit);
    // Block centres survive within a few levels; edges may ring.
    for (auto [x, y] : {std::pair{8, 8}, {48, 36}, {48, 8}, {8, 40}})
        EXPECT_LE(Distance(Pixel(&decoded, x, y), Pixel(source.get(), x, y)), 12) << x << "," << y;
    // A lower quality gives fewer bytes.
    TJPEGImage rough;
    rough.CompressionQuality = 10;
    rough.Assign(source.get());
    TMemoryStream small;
    rough.SaveToStream(small);
    EXPECT_LT(small.Size, stream.Size);
}

TEST(JpegImages, DataThatIsNotJpegRaisesTheSilentAbort) {
    // With no bytes Fill writes nothing, so the picture loads from a stream of size zero.
    EXPECT_THROW(Load({}), EAbort);
    EXPECT_THROW(Load({'G', 'I', 'F', '8', '9', 'a'}), EAbort);
    // The segment length 0x000B is 11: its own two bytes and the nine after them. The frame header
    // is therefore complete, and the case does not depend on a header cut short.
    std::vector<uint8_t> header = {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0x01, 0x01, 0x11, 0x00};
    EXPECT_THROW(Load(header), EAbort);  // 65535 x 65535 and nothing else
}

TEST(JpegImages, CorpusPicturesDecodeAndDraw) {
    for (const char* name : {"corpus_poi_various.jpeg", "corpus_pydocx_comments.jpeg"}) {
        SCOPED_TRACE(name);
        const auto bytes = ReadFile(std::string(VLX_TEST_DATA) + "/pictures/" + name);
        auto jpeg = Load(bytes);
        ASSERT_GT(jpeg->GetWidth(), 0);
        TBitmap target;
        target.SetPixelFormat(pf24bit);
        target.SetSize(jpeg->GetWidth(), jpeg->GetHeight());
        // Marks the corner with a colour the picture is not expected to have there, so a
        // StretchDraw that paints nothing fails the check of pixel (1, 1).
        target.GetCanvas()->FillRectWithColor(RGB(1, 2, 3), RECT{0, 0, 4, 4});
        target.GetCanvas()->StretchDraw(RECT{0, 0, jpeg->GetWidth(), jpeg->GetHeight()}, jpeg.get());
        EXPECT_NE(Pixel(&target, 1, 1), RGB(1, 2, 3));
        // Saving a loaded picture writes its own bytes.
        TMemoryStream out;
        jpeg->SaveToStream(out);
        // Encoding the decoded pixels again would not in general reproduce the file, so equality
        // shows that the loaded bytes were kept.
        EXPECT_EQ(Contents(out), bytes);
        // Truncated data still decodes what is there.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(bytes.size() / 2));
        // Load must accept the first half of the file, and asking for Bitmap() makes sure that
        // decoding has really taken place.
        auto partial = Load(cut);
        EXPECT_NO_THROW(partial->Bitmap());
    }
}

}  // namespace
}  // namespace vlx
