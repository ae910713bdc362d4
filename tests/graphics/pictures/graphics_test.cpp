/*
 * Covers TPicture as the holder of one graphic of any kind, and the file and size helpers that
 * graphics share. Loading picks the graphic class from the file extension, and a load that fails
 * must leave the former graphic in place. Fixtures are read directly or copied under another name
 * into a temporary folder, so that extension and content can disagree. Setting a graphic stores a
 * copy, and later changes to that copy must still reach the picture's OnChange.
 */
#include "graphics/pictures/graphics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <typeinfo>

#include "foundation/exception.h"
#include "foundation/unicode.h"
#include "graphics/pictures/gif_image.h"
#include "graphics/pictures/jpeg_image.h"
#include "graphics/pictures/png_image.h"
#include "graphics/pictures/svg_image.h"
#include "tests/graphics/pictures/picture_test_util.h"

namespace vlx {
namespace {

using namespace testing_pictures;
namespace fs = std::filesystem;

std::string DataFile(const char* name) { return std::string(VLX_TEST_DATA) + "/pictures/" + name; }

// A copy of a fixture under another name in the temporary folder.
std::u16string CopyAs(const char* fixture, const std::string& name) {
    const fs::path dir = fs::temp_directory_path() / "graphics-test";
    fs::create_directories(dir);
    const fs::path target = dir / name;
    // Overwriting lets the test run again over copies left by an earlier run.
    fs::copy_file(DataFile(fixture), target, fs::copy_options::overwrite_existing);
    return Utf8ToUtf16(target.string());
}

TEST(Pictures, KindComesFromTheExtension) {
    TPicture picture;
    picture.LoadFromFile(CopyAs("corpus_poi_various.jpeg", "photo.JPEG"));
    ASSERT_NE(picture.Graphic, nullptr);
    EXPECT_EQ(typeid(*picture.Graphic), typeid(TJPEGImage));
    EXPECT_EQ(picture.GetWidth(), 192);
    // Kept for comparing addresses: after a failed load the picture must hold the very same
    // object, not an equal one. The successful GIF load further down replaces it.
    TGraphic* before = picture.Graphic;
    // The content is a valid PNG, so the unknown extension alone makes this fail.
    EXPECT_ANY_THROW(picture.LoadFromFile(CopyAs("corpus_poi_various.png", "picture.bm")));
    EXPECT_EQ(picture.Graphic, before);
    // A file of the wrong kind fails and keeps the former graphic too.
    EXPECT_THROW(picture.LoadFromFile(CopyAs("corpus_poi_various.jpeg", "really-a-jpeg.png")), EAbort);
    EXPECT_EQ(picture.Graphic, before);
    picture.LoadFromFile(CopyAs("corpus_poi_drawing.gif", "anim.gif"));
    EXPECT_EQ(typeid(*picture.Graphic), typeid(TGIFImage));
    EXPECT_EQ(picture.GetHeight(), 60);
}

TEST(Pictures, CorpusPicturesLoadAndDraw) {
    const char* names[] = {"corpus_poi_various.png",  "corpus_poi_drawing.png",      "corpus_pandoc_textbox.png",
                           "corpus_poi_various.jpeg", "corpus_pydocx_comments.jpeg", "corpus_poi_drawing.gif",
                           "corpus_odfpy_labels.gif"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TPicture picture;
        picture.LoadFromFile(Utf8ToUtf16(DataFile(name)));
        ASSERT_GT(picture.GetWidth(), 0);
        TBitmap target;
        target.SetPixelFormat(pf24bit);
        target.SetSize(picture.GetWidth(), picture.GetHeight());
        const RECT all{0, 0, picture.GetWidth(), picture.GetHeight()};
        // An odd, near-black background rather than white, so that white areas of a picture also
        // count as drawn.
        target.GetCanvas()->FillRectWithColor(RGB(1, 2, 3), all);
        target.GetCanvas()->StretchDraw(all, picture.Graphic);
        int changed = 0;
        for (int y = 0; y < target.GetHeight(); y += 3)
            for (int x = 0; x < target.GetWidth(); x += 3) changed += Pixel(&target, x, y) != RGB(1, 2, 3);
        EXPECT_GT(changed, 0);
    }
}

TEST(Pictures, SetGraphicCopiesAndChangeEventsReachThePicture) {
    TPicture picture;
    int changes = 0;
    picture.OnChange = [&](TObject*) { ++changes; };
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(3, 2);
    picture.SetGraphic(&bitmap);
    ASSERT_NE(picture.Graphic, nullptr);
    // The picture owns a copy; the local bitmap stays with the test.
    EXPECT_NE(picture.Graphic, &bitmap);
    EXPECT_EQ(picture.GetWidth(), 3);
    const int after = changes;
    // The change is made on the graphic itself, not through the picture, so the count rises only
    // if the event is passed on.
    static_cast<TBitmap*>(picture.Graphic)->SetSize(5, 5);
    EXPECT_GT(changes, after);
    // GetBitmap keeps a bitmap and replaces any other kind.
    TBitmap* kept = picture.GetBitmap();
    EXPECT_EQ(kept, picture.Graphic);
    TPNGImage png;
    picture.SetGraphic(&png);
    EXPECT_EQ(typeid(*picture.GetBitmap()), typeid(TBitmap));
    picture.Assign(nullptr);
    EXPECT_EQ(picture.Graphic, nullptr);
}

TEST(Pictures, ShrinkFactor) {
    TBitmap small;
    small.SetSize(50, 50);
    // A picture that already fits gives 1, not 0.5: it is never enlarged.
    EXPECT_FLOAT_EQ(small.ShrinkFactor(100, 100), 1.0f);
    TBitmap large;
    large.SetSize(400, 200);
    // The tighter side decides: 400 / 100 = 4 against 200 / 100 = 2, which brings the picture to
    // 100 x 50.
    EXPECT_FLOAT_EQ(large.ShrinkFactor(100, 100), 4.0f);
}

TEST(Pictures, SaveToAFileThatCannotBeMadeDoesNothing) {
    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    // The folder does not exist, and the failure must stay silent. The save and reload below show
    // that a usable path does write the file.
    EXPECT_NO_THROW(bitmap.SaveToFile(u"/nonexistent-folder/x/picture.bmp"));
    const fs::path dir = fs::temp_directory_path() / "graphics-test";
    fs::create_directories(dir);
    const std::u16string path = Utf8ToUtf16((dir / "saved.bmp").string());
    bitmap.SaveToFile(path);
    TBitmap back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.GetWidth(), 2);
    TBitmap missing;
    // Loading a missing file does not throw either; it leaves the bitmap empty.
    missing.LoadFromFile(u"/nonexistent-folder/missing.bmp");
    EXPECT_TRUE(missing.GetEmpty());
}

}  // namespace
}  // namespace vlx
