/*
 * Loads, saves, records and renders metafiles, both Windows (WMF) and enhanced (EMF). Fixture
 * bytes go through a memory stream into a fresh TMetafile, some of them patched at fixed header
 * offsets first; other tests record their own picture through a metafile canvas. Results are
 * checked as sizes in hundredths of a millimetre, as header bytes after saving, or as pixels after
 * drawing into a bitmap. The default WMF sizes are globals, so the test that sets them clears them
 * again. GDI handles returned by the conversion functions belong to the test, which deletes them.
 */
#include "graphics/pictures/graphics.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/exception.h"
#include "foundation/numeric.h"
#include "foundation/unicode.h"
#include "graphics/pictures/colour_reduction.h"
#include "graphics/pictures/jpeg_image.h"
#include "tests/graphics/pictures/picture_test_util.h"

namespace vlx {
namespace {

using namespace testing_pictures;

std::vector<uint8_t> Fixture(const char* name) { return ReadFile(std::string(VLX_TEST_DATA) + "/pictures/" + name); }

// An exception from LoadFromStream passes straight through and the unfinished metafile is freed on
// the way, which the malformed data test relies on.
std::unique_ptr<TMetafile> Load(const std::vector<uint8_t>& bytes) {
    TMemoryStream stream;
    Fill(stream, bytes);
    auto metafile = std::make_unique<TMetafile>();
    metafile->LoadFromStream(stream);
    return metafile;
}

int NonWhite(TBitmap* bitmap) {
    // Looks at every second row and column only, so the result tells whether something was drawn,
    // not how much.
    int n = 0;
    for (int y = 0; y < bitmap->GetHeight(); y += 2)
        for (int x = 0; x < bitmap->GetWidth(); x += 2) n += Pixel(bitmap, x, y) != RGB(255, 255, 255);
    return n;
}

// A metafile with a red rectangle over its left half, recorded through the
// metafile canvas.
std::unique_ptr<TMetafile> Recorded() {
    auto metafile = std::make_unique<TMetafile>();
    metafile->SetPixelSize(40, 20);
    {
        // The recording is complete only when the canvas is destroyed, so the inner block must end
        // before the metafile is handed out.
        TMetafileCanvas canvas(metafile.get(), nullptr);
        canvas.FillRectWithColor(RGB(255, 255, 255), RECT{0, 0, 40, 20});
        canvas.FillRectWithColor(RGB(255, 0, 0), RECT{0, 0, 20, 20});
    }
    return metafile;
}

TEST(Metafiles, CorpusMetafilesLoadAndDraw) {
    for (const char* name : {"corpus_poi_various.wmf", "corpus_poi_drawing.wmf", "corpus_poi_various.emf"}) {
        SCOPED_TRACE(name);
        TPicture picture;
        picture.LoadFromFile(Utf8ToUtf16(std::string(VLX_TEST_DATA) + "/pictures/" + name));
        ASSERT_NE(dynamic_cast<TMetafile*>(picture.Graphic), nullptr);
        // The cap keeps the target small for large pictures. StretchDraw still fits the whole
        // picture in, though its proportions may change.
        const int w = std::min(picture.GetWidth(), 400), h = std::min(picture.GetHeight(), 400);
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        TBitmap target;
        target.SetPixelFormat(pf24bit);
        target.SetSize(w, h);
        // White underneath makes NonWhite count only what the metafile itself paints.
        target.GetCanvas()->FillRectWithColor(RGB(255, 255, 255), RECT{0, 0, w, h});
        target.GetCanvas()->StretchDraw(RECT{0, 0, w, h}, picture.Graphic);
        EXPECT_GT(NonWhite(&target), 0);
    }
}

TEST(Metafiles, WindowsMetafileSizes) {
    auto bytes = Fixture("corpus_poi_drawing.wmf");
    // Without the placeable header and without a default size: 100 pixels.
    auto bare = Load(std::vector<uint8_t>(bytes.begin() + 22, bytes.end()));
    // 100 pixels at 96 an inch are 100 * 2540 / 96 = 2645.8, rounded to 2646.
    EXPECT_EQ(bare->GetMMWidth(), 2646);
    EXPECT_EQ(bare->GetMMHeight(), 2646);
    EXPECT_EQ(bare->Enhanced, 0);
    WMFDefaultWidthEMU = 914400;  // one inch
    WMFDefaultHeightEMU = 457200;
    auto sized = Load(std::vector<uint8_t>(bytes.begin() + 22, bytes.end()));
    // Cleared before the checks, so that neither the loads below nor later tests pick up these
    // sizes.
    WMFDefaultWidthEMU = WMFDefaultHeightEMU = 0;
    EXPECT_EQ(sized->GetMMWidth(), MulDiv(2540, 100, 96));
    // Units per inch 0 count as 96.
    auto zeroInch = bytes;
    // Bytes 14 and 15 of the placeable header are the units per inch. The checksum at offset 20 is
    // left as it was.
    zeroInch[14] = zeroInch[15] = 0;
    auto placeable = Load(zeroInch);
    // The bounds are signed 16-bit values, left at 6 and right at 10. Without the casts a negative
    // edge would turn into a large positive one.
    const int16_t right = int16_t(Get16(bytes, 10)), left = int16_t(Get16(bytes, 6));
    EXPECT_EQ(placeable->GetMMWidth(), MulDiv(right - left, 2540, 96));
}

TEST(Metafiles, SavingAWindowsMetafileWritesAPlaceableHeader) {
    auto metafile = Load(Fixture("corpus_poi_drawing.wmf"));
    TMemoryStream out;
    metafile->SaveToStream(out);
    const auto bytes = Contents(out);
    // The placeable header takes 22 bytes. More than that shows that a metafile follows it, and
    // keeps the reads below within the data.
    ASSERT_GT(bytes.size(), 22u);
    EXPECT_EQ(Get32(bytes, 0), 0x9AC6CDD7u);
    uint16_t sum = 0;
    // The checksum is the XOR of the ten 16-bit words before it, bytes 0 to 19, and is stored at
    // 20.
    for (int i = 0; i < 10; ++i) sum ^= Get16(bytes, size_t(2 * i));
    EXPECT_EQ(Get16(bytes, 20), sum);
    // The size survives in the header's own units.
    auto back = Load(bytes);
    // Converting to the header's whole units and back rounds, so 0.3 mm of difference is allowed.
    EXPECT_NEAR(back->GetMMWidth(), metafile->GetMMWidth(), 30);
    EXPECT_NEAR(back->GetMMHeight(), metafile->GetMMHeight(), 30);
}

TEST(Metafiles, CopiesShareUntilOneChanges) {
    auto source = Load(Fixture("corpus_poi_various.emf"));
    const int32_t width = source->GetMMWidth();
    TMetafile copy;
    copy.Assign(source.get());
    EXPECT_EQ(copy.Image, source->Image);
    // The copy still shares its image with the source here, so it has to get one of its own before
    // the width changes; otherwise the source would grow too.
    copy.SetMMWidth(width + 1000);
    EXPECT_EQ(source->GetMMWidth(), width);
    EXPECT_EQ(copy.GetMMWidth(), width + 1000);
    // Enhanced metafiles save as themselves.
    TMemoryStream out;
    source->SaveToStream(out);
    auto back = Load(Contents(out));
    EXPECT_EQ(back->GetMMWidth(), width);
    EXPECT_EQ(back->Enhanced, 1);
}

TEST(Metafiles, MalformedDataRaisesTheSilentAbort) {
    auto emf = Fixture("corpus_poi_various.emf");
    std::vector<std::vector<uint8_t>> cases;
    cases.push_back({1, 2, 3});                                             // shorter than a placeable header
    cases.push_back(std::vector<uint8_t>(emf.begin(), emf.begin() + 200));  // total size beyond the data
    auto tiny = emf;
    // Offset 48 of an enhanced metafile header holds the total size in bytes, little-endian: 100,
    // 0, 0, 0 reads as 100.
    tiny[48] = 100;
    tiny[49] = tiny[50] = tiny[51] = 0;
    cases.push_back(tiny);                             // a total of 100 bytes
    cases.push_back(std::vector<uint8_t>(300, 0x5A));  // nothing a metafile reader accepts
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(Load(cases[i]), EAbort);
    }
}

TEST(Metafiles, RecordingAndRendering) {
    auto metafile = Recorded();
    ASSERT_NE(metafile->GetHandle(), nullptr);
    EXPECT_EQ(metafile->GetWidth(), 40);
    EXPECT_EQ(metafile->GetHeight(), 20);
    TBitmap bitmap;
    // A size of 0 x 0 means the metafile's own, here 40 x 20; any other size scales the picture,
    // as 80 x 40 does below.
    RenderMetafile(metafile->GetHandle(), &bitmap, SIZE{0, 0});
    EXPECT_EQ(bitmap.GetWidth(), 40);
    EXPECT_EQ(bitmap.GetPixelFormat(), pf1bit);  // two colours
    EXPECT_EQ(Pixel(&bitmap, 5, 10), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(&bitmap, 35, 10), RGB(255, 255, 255));

    HBITMAP handle = MetafileToBitmapHandle(metafile->GetHandle(), SIZE{80, 40});
    ASSERT_NE(handle, nullptr);
    BITMAP record{};
    GetObjectW(handle, sizeof(record), &record);
    EXPECT_EQ(record.bmWidth, 80);
    // The returned handle is the caller's to delete.
    DeleteObject(handle);
    EXPECT_EQ(MetafileToBitmapHandle(nullptr, SIZE{0, 0}), nullptr);

    TJPEGImage jpeg;
    MetafileToJpeg(metafile->GetHandle(), &jpeg, SIZE{0, 0});
    EXPECT_EQ(jpeg.GetWidth(), 40);
}

TEST(Metafiles, BitmapToMetafilePaintsTheTransparentColourWhite) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(8, 4);
    // Blue covers everything, then green takes columns 4 to 7, so column 1 samples the colour that
    // turns transparent and column 6 one that must stay.
    bitmap.GetCanvas()->FillRectWithColor(RGB(0, 0, 255), RECT{0, 0, 8, 4});
    bitmap.GetCanvas()->FillRectWithColor(RGB(0, 255, 0), RECT{4, 0, 8, 4});
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent);
        bitmap.Transparent = transparent;
        bitmap.TransparentColor = RGB(0, 0, 255);
        HENHMETAFILE metafile = BitmapToMetafile(&bitmap);
        ASSERT_NE(metafile, nullptr);
        TBitmap back;
        RenderMetafile(metafile, &back, SIZE{8, 4});
        EXPECT_EQ(Pixel(&back, 1, 1), transparent ? RGB(255, 255, 255) : RGB(0, 0, 255));
        EXPECT_EQ(Pixel(&back, 6, 1), RGB(0, 255, 0));
        DeleteEnhMetaFile(metafile);
    }
}

}  // namespace
}  // namespace vlx
