/*
 * Checks how CreateShapeFromFile turns a picture file into a shape of a document and how it
 * refuses files it cannot use. The picture tests write bytes into a directory of their own, pass
 * the path with a type and a set of flag bits, and read back the shape's size, its graphic and the
 * messages caught through MessageBoxHook. PictureMemoryTotal is global, so some tests compare it
 * with its value at set-up to show that decoded pictures were released or not made. The last test
 * measures CaretTextArea before and after layout.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/layout/shape.h"
#include "document/section.h"
#include "editing/picture_files.h"
#include "foundation/message_boxes.h"
#include "foundation/streams.h"
#include "foundation/unicode.h"
#include "graphics/pictures/bitmaps.h"
#include "graphics/pictures/png_image.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string and no error here; the test using it then
// fails later, on the picture.
std::string Fixture(const char* name) {
    std::ifstream in(std::string(VLX_TEST_DATA) + "/pictures/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A 24-bit BMP of w x h pixels.
std::string BmpBytes(int32_t w, int32_t h) {
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(w, h);
    bitmap.GetCanvas()->FillRectWithColor(int32_t(RGB(255, 0, 0)), RECT{0, 0, w / 2, h});
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory), size_t(stream.Size));
}

// The signature and an IHDR chunk declaring w x h (no pixel data follows).
std::string PngHeader(uint32_t w, uint32_t h) {
    // The length 16 is needed because the text holds zero bytes: 8 of signature, 4 of chunk length
    // (13) and 4 of chunk name. Without it the string would end at the first zero.
    std::string s("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    // Both numbers go out with the high byte first, as PNG wants them: 64 becomes 00 00 00 40.
    for (uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8) s += char((v >> shift) & 0xFF);
    // Five bytes complete the 13 of the chunk (8 bits, colour type 2, three zeros); the last four
    // fill the place of the checksum. The whole header is 16 + 8 + 9 = 33 bytes.
    s += std::string("\x08\x02\0\0\0\0\0\0\0", 9);
    return s;
}

class PictureFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so two tests of one run do not write into the same
        // directory.
        Dir = fs::temp_directory_path() /
              ("vlx-picture-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
        SavedHook = MessageBoxHook;
        // The lambda holds a pointer to this fixture, so the hook must not stay installed after
        // the test. Answering kResultOK lets the caller go on without a dialog.
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t) {
            Messages.emplace_back(text);
            return kResultOK;
        };
        // The counter is not reset between tests; only the difference from this value means
        // anything.
        Total = PictureMemoryTotal;
    }
    void TearDown() override {
        MessageBoxHook = SavedHook;
        // With an error code, a failing removal does not throw out of the tear-down.
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    std::u16string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = Dir / name;
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before its path is returned. An existing file of that name is
        // overwritten.
        std::ofstream(path, std::ios::binary) << bytes;
        return Utf8ToUtf16(path.string());
    }

    TDoc Doc;
    fs::path Dir;
    std::vector<std::string> Messages;
    std::function<int32_t(std::string_view, uint8_t, uint16_t)> SavedHook;
    int64_t Total = 0;
};

TEST_F(PictureFilesTest, PicturesOfEveryTypeBecomeShapesOfTheirPixelSize) {
    const std::string svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"80\"><rect width=\"60\" "
            "height=\"40\" fill=\"red\"/></svg>";
    // GIF and BMP input is expected to be held as PNG, while JPEG, SVG and metafiles keep their
    // kind. The metafile sizes are converted to pixels: for the EMF 59.38 mm x 1024 / 320 = 190,
    // for the WMF 90 / 95 x 96 = 90.9, rounded to 91.
    const struct {
        const char* Name;
        std::string Bytes;
        int32_t Type;
        int32_t Width, Height;  // pixels
        uint8_t Kind;
    } cases[] = {
            {"a.png", Fixture("corpus_pandoc_textbox.png"), 7, 757, 486, kPicturePng},
            {"b.png", Fixture("corpus_poi_various.png"), 5, 130, 92, kPicturePng},
            {"c.jpeg", Fixture("corpus_poi_various.jpeg"), 7, 192, 176, kPictureJpeg},
            {"d.jpeg", Fixture("corpus_pydocx_comments.jpeg"), 3, 204, 204, kPictureJpeg},
            {"e.gif", Fixture("corpus_poi_drawing.gif"), 7, 234, 60, kPicturePng},
            {"f.gif", Fixture("corpus_odfpy_labels.gif"), 4, 32, 32, kPicturePng},
            {"g.bmp", BmpBytes(40, 30), 7, 40, 30, kPicturePng},
            {"h.svg", svg, 7, 120, 80, kPictureSvg},
            // 9375..15313 by -19250..-15656 hundredths of a millimetre on a
            // reference device of 1024 x 768 pixels over 320 x 240 mm.
            {"i.emf", Fixture("corpus_poi_various.emf"), 7, 190, 115, kPictureMetafile},
            // A placeable header: 90 x 50 units at 95 units per inch.
            {"j.wmf", Fixture("corpus_poi_drawing.wmf"), 2, 91, 51, kPictureMetafile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The document is shared by all the cases, so the new shape is expected at the end of the
        // list, at the old count.
        const int32_t before = Doc.Shapes.Count;
        TShape* shape = CreateShapeFromFile(Doc, Write(c.Name, c.Bytes), c.Type, 0);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(Doc.Shapes.Count, before + 1);
        EXPECT_EQ(Doc.Shapes.Item(before), shape);
        // A pixel counts 15 units: 757 x 486 pixels become 11355 x 7290.
        EXPECT_EQ(shape->Props.NaturalWidth, c.Width * 15);
        EXPECT_EQ(shape->Props.NaturalHeight, c.Height * 15);
        EXPECT_EQ(shape->Props.GetValue(kSpLockAspectRatio), 1);
        EXPECT_EQ(shape->Props.WrapType, kWrapInLine);
        EXPECT_EQ(shape->AnchorField, nullptr);
        TDocGraphic& g = *shape->Graphic;
        EXPECT_EQ(g.Kind, c.Kind);
        EXPECT_FALSE(g.Unloaded) << "the decoded picture is kept";
        // The stored data decodes on its own again, at the same size.
        g.SetUnloaded(true);
        if (c.Kind == kPictureMetafile) {
            EXPECT_NE(g.CreateBitmap(), nullptr);
        } else {
            ASSERT_NE(g.GetGraphic(), nullptr);
            EXPECT_EQ(g.GetGraphic()->GetWidth(), c.Width);
            EXPECT_EQ(g.GetGraphic()->GetHeight(), c.Height);
        }
    }
    EXPECT_TRUE(Messages.empty());
    // The shapes hold the decoded pictures, so they have to go before the counter can be back at
    // its starting value.
    Doc.Shapes.Clear();
    EXPECT_EQ(PictureMemoryTotal, Total);
}

TEST_F(PictureFilesTest, TheSignatureWinsOverTheExtensionAndOtherTypesAreTried) {
    const struct {
        const char* Name;
        std::string Bytes;
        uint8_t Kind;
        int32_t Width;
    } cases[] = {
            {"png-named.jpg", Fixture("corpus_poi_various.png"), kPicturePng, 130},
            {"gif-named.dat", Fixture("corpus_odfpy_labels.gif"), kPicturePng, 32},
            {"jpeg-named.gif", Fixture("corpus_poi_various.jpeg"), kPictureJpeg, 192},
            // No signature the detection knows: the extension's type fails,
            // the other types are tried in turn.
            {"bmp-named.png", BmpBytes(12, 7), kPicturePng, 12},
            {"emf-named.png", Fixture("corpus_poi_various.emf"), kPictureMetafile, 190},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The type argument is the same for each case, so only the name and the bytes can make the
        // difference.
        TShape* shape = CreateShapeFromFile(Doc, Write(c.Name, c.Bytes), 8, 0);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->Graphic->Kind, c.Kind);
        EXPECT_EQ(shape->Props.NaturalWidth, c.Width * 15);
    }
    // An attempt with the wrong type that is followed by a successful one must not be reported.
    EXPECT_TRUE(Messages.empty());
}

TEST_F(PictureFilesTest, KeepingOnlyTheDataFileSizesAPngFromItsHeader) {
    const std::u16string file = Write("only.png", Fixture("corpus_poi_drawing.png"));
    // Bit 2 keeps the picture undecoded, yet the size is still known: 248 x 29 pixels give 3720 x
    // 435 units.
    TShape* shape = CreateShapeFromFile(Doc, file, 7, 2 | 4);
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(shape->Graphic->Unloaded) << "not decoded";
    EXPECT_EQ(PictureMemoryTotal, Total);
    EXPECT_EQ(shape->Props.NaturalWidth, 248 * 15);
    EXPECT_EQ(shape->Props.NaturalHeight, 29 * 15);
    EXPECT_FALSE(shape->Props.Has(kSpLockAspectRatio));
    EXPECT_NE(shape->Graphic->DataFile, file) << "a copy unless the file is handed over";

    // Handed over: the file is the data file.
    TShape* own = CreateShapeFromFile(Doc, file, 5, 2 | 8);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Graphic->DataFile, file);
    std::vector<uint8_t> data;
    EXPECT_TRUE(own->Graphic->ReadData(data));
    EXPECT_EQ(data.size(), Fixture("corpus_poi_drawing.png").size());
}

TEST_F(PictureFilesTest, DamagedHugeAndForeignFilesMakeNoShape) {
    const std::string png = Fixture("corpus_poi_various.png");
    // Flag 2 takes the size from the header and 0 decodes, so both ways have to refuse. Cutting
    // the header at 20 bytes leaves the width whole and drops the height. 100000 x 100000 is 10^10
    // pixels, more than 32 bits can count, and 0xFFFFFFFF would be -1 as a signed width.
    const struct {
        const char* Name;
        std::string Bytes;
        int32_t Flags;
    } cases[] = {
            {"cut.png", png.substr(0, 100), 0},
            {"cut-header.png", PngHeader(64, 64).substr(0, 20), 2},
            {"cut-header-decoded.png", PngHeader(64, 64).substr(0, 20), 0},
            {"huge.png", PngHeader(100000, 100000), 2},
            {"huge-decoded.png", PngHeader(100000, 100000), 0},
            {"wide.png", PngHeader(0xFFFFFFFF, 1), 2},
            {"huge-gif.gif", std::string("GIF89a\xA0\x86\xA0\x86\0\0\0", 13), 0},
            {"cut.jpeg", Fixture("corpus_poi_various.jpeg").substr(0, 40), 0},
            {"cut.emf", Fixture("corpus_poi_various.emf").substr(0, 120), 0},
            {"text.png", "This is not a picture at all, only some text.", 0},
            {"empty.bmp", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        EXPECT_EQ(CreateShapeFromFile(Doc, Write(c.Name, c.Bytes), 7, c.Flags), nullptr);
        ASSERT_EQ(Messages.size(), 1u);
        EXPECT_EQ(Messages[0], "Error opening picture \"" + (Dir / c.Name).string() + "\".");
        // Reported by the caller instead.
        Messages.clear();
        // Bit 1 silences the message but not the failure: the result is still null.
        EXPECT_EQ(CreateShapeFromFile(Doc, Write(c.Name, c.Bytes), 5, c.Flags | 1), nullptr);
        EXPECT_TRUE(Messages.empty());
    }
    EXPECT_EQ(CreateShapeFromFile(Doc, Utf8ToUtf16((Dir / "missing.png").string()), 7, 1), nullptr);
    EXPECT_EQ(CreateShapeFromFile(Doc, Utf8ToUtf16(Dir.string()), 7, 1), nullptr);
    // A pipe without a writer is not waited for.
    const fs::path pipe = Dir / "pipe.png";
    // Opening a pipe for reading normally blocks until a writer appears, so a plain open would
    // hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_EQ(CreateShapeFromFile(Doc, Utf8ToUtf16(pipe.string()), 7, 1), nullptr);
    // No refused file may leave a half-made shape in the document or decoded memory behind.
    EXPECT_EQ(Doc.Shapes.Count, 0);
    EXPECT_EQ(PictureMemoryTotal, Total);
}

TEST_F(PictureFilesTest, TheCaretAreaIsTheWidthOfTheBoxHoldingTheCaretParagraph) {
    ASSERT_NE(ReadRtfText(Doc,
                          "{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1000\\margb800"
                          "\\cols2\\colsx720 One\\par Two\\par}"),
              0);
    // Without layout there is no box to measure, so the page less its margins is expected, columns
    // ignored: 12240 - 2880 = 9360 wide and 14040 high.
    const SIZE unlaid = CaretTextArea(Doc);
    EXPECT_EQ(unlaid.cx, 12240 - 2 * 1440);
    EXPECT_EQ(unlaid.cy, 15840 - 1000 - 800);
    TDocFormBase window(Doc);
    Doc.Form = &window;
    Doc.PaginateToEnd();
    // Now the caret paragraph lies in one of two columns: (9360 - 720) / 2 = 4320. The height
    // stays that of the page's text area.
    const SIZE column = CaretTextArea(Doc);
    EXPECT_EQ(column.cx, (12240 - 2 * 1440 - 720) / 2);
    EXPECT_EQ(column.cy, 15840 - 1000 - 800);
    // The window is a local and dies before the fixture's document, which must not keep pointing
    // at it.
    Doc.Form = nullptr;
}

}  // namespace
}  // namespace vlx
