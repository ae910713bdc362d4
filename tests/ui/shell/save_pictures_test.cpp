// Saving pictures: every picture file type is written and read back by the
// program's own picture readers, and "Save Picture As" names the pictures
// after the first one by the numbers that follow the name given to it.

#include "ui/shell/save_pictures.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/layout/shape.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "graphics/pictures/graphics.h"
#include "graphics/pictures/picture_files.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// Saves the pictures of a small RTF document to a temporary folder and checks the files that
// result. PngPict embeds one PNG as hex; the fixture puts it three times into one paragraph and
// rebuilds folder and document before each test. One test calls SavePictureAs directly and loads
// the files with TPicture. The other two put a callback in place of the file dialog and run
// SavePictures over a selection, so the names written follow from what the callback answers.
std::string PngPict() {
    std::ifstream in(std::string(VLX_TEST_DATA) + "/pictures/corpus_poi_drawing.png", std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), {});
    return "{\\pict\\pngblip\\picwgoal1440\\pichgoal720 " + Hex(png) + "}";
}

struct SavePicturesTest : ::testing::Test {
    TDoc Doc;
    fs::path Folder = fs::temp_directory_path() / ("vlx-pictures-" + std::to_string(::getpid()));

    void SetUp() override {
        // Files left by an earlier process with the same id would upset the name checks and the
        // test that expects an empty folder.
        fs::remove_all(Folder);
        fs::create_directories(Folder);
        const std::string rtf =
                "{\\rtf1\\ansi One " + PngPict() + " two " + PngPict() + " three " + PngPict() + "\\par}";
        ASSERT_NE(ReadRtfText(Doc, rtf), 0);
        Doc.PaginateToEnd();
        // A fatal failure in SetUp skips the test body, so the tests can dereference the first
        // shape and count on three pictures.
        ASSERT_EQ(Doc.Shapes.Count, 3);
    }
    void TearDown() override { fs::remove_all(Folder); }
    std::u16string Path(const std::string& name) const { return Utf8ToUtf16((Folder / name).string()); }
};

TEST_F(SavePicturesTest, EveryTypeIsWrittenAndReadBack) {
    TDocGraphic& picture = *Doc.Shapes.First()->Graphic;
    // The type constants are consecutive integers, and the number goes into the name so that no
    // type overwrites another's file. The extension brings its own dot: type 5 gives
    // "picture5.png", which is read again below.
    for (int32_t type = kPictureFileBmp; type <= kPictureFilePng; ++type) {
        const std::u16string name = Path("picture" + std::to_string(type)) + std::u16string(PictureTypeExtension(type));
        SCOPED_TRACE(Utf16ToUtf8(name));
        ASSERT_TRUE(SavePictureAs(picture, name, type));
        // A fresh TPicture for every type, so a load that does nothing leaves Graphic null instead
        // of the previous picture.
        TPicture read;
        read.LoadFromFile(name);
        ASSERT_NE(read.Graphic, nullptr);
        EXPECT_GT(read.GetWidth(), 0);
        EXPECT_GT(read.GetHeight(), 0);
    }
    // A PNG picture saved as PNG is its own file, unchanged.
    std::vector<uint8_t> own;
    ASSERT_TRUE(picture.ReadData(own));
    std::ifstream in(Folder / "picture5.png", std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(saved, std::string(own.begin(), own.end()));
    // SVG only from an SVG picture; a type that does not exist writes nothing.
    EXPECT_FALSE(SavePictureAs(picture, Path("no.svg"), kPictureFileSvg));
    EXPECT_FALSE(SavePictureAs(picture, Path("no.xyz"), 9));
    EXPECT_FALSE(fs::exists(Folder / "no.svg"));
    // A folder that does not exist: nothing, no exception.
    EXPECT_FALSE(SavePictureAs(picture, Path("missing/p.png"), kPictureFileBmp));
}

TEST_F(SavePicturesTest, ThePicturesAfterTheFirstTakeTheFollowingNumbers) {
    TPictureSaveRequest asked;
    const TValueScope choose(ChoosePictureFileName,
                             std::function<bool(TPictureSaveRequest&)>([&](TPictureSaveRequest& request) {
                                 // Copied before the fields are overwritten, to check afterwards
                                 // what the dialog would have been offered.
                                 asked = request;
                                 request.FileName = Path("Pic07.png");
                                 request.Type = kPictureFilePng;
                                 return true;
                             }));
    // Starts from default naming, so the suggested "Img1.png" does not depend on names used by
    // earlier tests.
    const TValueScope naming(PictureNaming(), TPictureNaming{});
    Doc.SelectRange(0, 0, 0, Doc.ParLength(0) - 1, 0);
    EXPECT_EQ(SavePictures(Doc), 3);
    EXPECT_FALSE(asked.SvgAllowed);
    EXPECT_EQ(asked.FileName, u"Img1.png");
    // "Pic07" splits into the prefix "Pic" and the number 7 in two digits; the next two pictures
    // get 8 and 9, padded to the same width.
    for (const char* name : {"Pic07.png", "Pic08.png", "Pic09.png"}) EXPECT_TRUE(fs::exists(Folder / name)) << name;
    EXPECT_EQ(PictureNaming().Prefix, u"Pic");
    // The number kept is the next one to use: 7 plus three pictures saved is 10.
    EXPECT_EQ(PictureNaming().Number, 10);
    EXPECT_EQ(PictureNaming().Digits, 2);

    // A name without digits restarts the numbering; names taken are skipped.
    const TValueScope other(ChoosePictureFileName,
                            std::function<bool(TPictureSaveRequest&)>([&](TPictureSaveRequest& request) {
                                request.FileName = Path("Shot.bmp");
                                request.Type = kPictureFileBmp;
                                return true;
                            }));
    // The second picture would take the number 2, so this file must exist before saving. The names
    // then run Shot, Shot3, Shot4.
    std::ofstream(Folder / "Shot2.bmp") << "taken";
    EXPECT_EQ(SavePictures(Doc), 3);
    for (const char* name : {"Shot.bmp", "Shot3.bmp", "Shot4.bmp"}) EXPECT_TRUE(fs::exists(Folder / name)) << name;
    std::ifstream in(Folder / "Shot2.bmp");
    // The old content shows that the taken name was passed over, not overwritten.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "taken");
}

TEST_F(SavePicturesTest, CancellingTheDialogSavesNothing) {
    const TValueScope choose(ChoosePictureFileName,
                             std::function<bool(TPictureSaveRequest&)>([](TPictureSaveRequest&) { return false; }));
    Doc.SelectRange(0, 0, 0, Doc.ParLength(0) - 1, 0);
    EXPECT_EQ(SavePictures(Doc), 0);
    // SetUp left the folder empty, so a single file written despite the cancel would show here.
    EXPECT_TRUE(fs::is_empty(Folder));
}

}  // namespace
}  // namespace vlx
