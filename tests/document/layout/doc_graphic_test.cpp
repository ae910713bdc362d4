/*
 * Checks the life of a document's pictures apart from painting: loading on demand, release under
 * the memory budget, the files that hold their data, and what is worked out from the pixels, such
 * as bitmaps, colour counts and wrap polygons. Loading adds to a process-wide total and unloading
 * takes the same amount off. When that total passes the budget, NoteDrawn asks a hook, which the
 * fixture points at the dispatcher, so the choice of what to release spans the dispatcher's
 * documents. The fixture restores the hook and checks the total against what its own two documents
 * still hold.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "foundation/file_utils.h"
#include "foundation/shell_helpers.h"
#include "foundation/streams.h"
#include "foundation/unicode.h"
#include "graphics/canvas.h"
#include "graphics/format_attributes.h"
#include "graphics/pictures/bitmaps.h"
#include "graphics/pictures/png_image.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "ui/docwindow/doc_dispatcher.h"

namespace vlx {
namespace {

// A PNG of w x h white pixels with the ink rectangles painted black.
std::vector<uint8_t> PngBytes(int32_t w, int32_t h, const std::vector<RECT>& ink = {}) {
    TPNGImage png;
    png.SetPixelFormat(pf24bit);
    png.SetSize(w, h);
    // White goes down first and the ink on top, so overlapping ink rectangles simply merge.
    png.GetCanvas()->FillRectWithColor(RGB(255, 255, 255), RECT{0, 0, w, h});
    for (const RECT& r : ink) png.GetCanvas()->FillRectWithColor(RGB(0, 0, 0), r);
    TMemoryStream stream;
    png.SaveToStream(stream);
    return {stream.Memory, stream.Memory + stream.Size};
}

std::vector<uint8_t> FileBytes(const std::u16string& path) {
    // Reads the file as it lies on disk, not through the picture, so tests can see the stored
    // form. A missing file gives an empty vector.
    std::ifstream in(Utf16ToUtf8(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> TestPicture(const char* name) {
    std::ifstream in(std::string(VLX_TEST_DATA) + "/pictures/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Contains(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle) {
    // Looks at every offset and not only at the one the bytes had originally. The needle must not
    // be empty, as an empty one is found in anything.
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// A shape of the document with a picture of the given bytes.
TShape* AddPicture(TDoc& doc, const std::vector<uint8_t>& bytes, uint8_t kind = kPicturePng) {
    auto shape = std::make_unique<TShape>(&doc);
    EXPECT_TRUE(shape->Graphic->AssignData(bytes));
    // Nothing is loaded yet at this point, so the kind can still be set after the bytes; it has to
    // be in place before the first GetGraphic.
    shape->Graphic->Kind = kind;
    return doc.AddShape(std::move(shape));
}

// Keeps the process-wide picture state of one test to itself.
class DocGraphicTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedTotal = PictureMemoryTotal;
        SavedHook = KeepPictureLoaded;
        KeepPictureLoaded = [](TShape* shape) { return DocDispatcher()->KeepPictureLoaded(shape); };
        // Being the last drawn shape protects a picture from going itself, so one remembered from
        // an earlier test must not count here.
        DocDispatcher()->LastDrawnShape = kNoHandle;
    }
    void TearDown() override {
        // Goes over a copy, because RemoveDocument changes the list. The documents have to leave
        // the dispatcher here: they are members of the fixture and are destroyed soon after, which
        // would leave it with dangling pointers.
        for (TDoc* doc : std::vector<TDoc*>(DocDispatcher()->Documents())) DocDispatcher()->RemoveDocument(doc);
        KeepPictureLoaded = SavedHook;
        PictureMemoryTotal -= Pressure;
        // The documents are still alive here and may hold loaded pictures, so the expected total
        // includes those and not just the saved value.
        EXPECT_EQ(PictureMemoryTotal, SavedTotal + Loaded());
    }
    // Memory that other pictures take: the budget is exceeded by anything.
    void AddPressure() {
        Pressure = kPictureMemoryBudget;
        PictureMemoryTotal += Pressure;
    }
    int64_t Loaded() const {
        int64_t sum = 0;
        // Both documents are counted, since tests put pictures into either.
        for (const TDoc* doc : {&Doc, &Other})
            for (int32_t i = 0; i < doc->Shapes.Count; ++i) sum += doc->Shapes.Item(i)->Graphic->LoadedSize;
        return sum;
    }

    TDoc Doc;
    TDoc Other;
    int64_t SavedTotal = 0;
    int64_t Pressure = 0;
    std::function<bool(TShape*)> SavedHook;
};

TEST_F(DocGraphicTest, LoadsOnDemandAndKeepsTheProcessTotal) {
    TShape* shape = AddPicture(Doc, PngBytes(40, 30));
    TDocGraphic& g = *shape->Graphic;
    EXPECT_TRUE(g.Unloaded);
    // Taken after the picture was added, because adding alone loads nothing and leaves the total
    // as it was.
    const int64_t before = PictureMemoryTotal;
    ASSERT_NE(g.GetGraphic(), nullptr);
    EXPECT_FALSE(g.Unloaded);
    // 24-bit pixels: 40 * 3 = 120 bytes a row, times 30 rows, are 3600 bytes.
    EXPECT_EQ(g.LoadedSize, 40 * 3 * 30);
    EXPECT_EQ(PictureMemoryTotal, before + 40 * 3 * 30);
    ASSERT_NE(g.RasterImage(), nullptr);
    EXPECT_EQ(g.RasterImage()->GetWidth(), 40);
    g.SetUnloaded(true);
    EXPECT_TRUE(g.Unloaded);
    // Unloading drops the decoded image itself as well as its count; the data file stays, which is
    // what the next GetGraphic reads.
    EXPECT_EQ(g.Png, nullptr);
    EXPECT_EQ(PictureMemoryTotal, before);
    // Loaded again from its data file.
    ASSERT_NE(g.GetGraphic(), nullptr);
    EXPECT_EQ(PictureMemoryTotal, before + 40 * 3 * 30);
}

TEST_F(DocGraphicTest, EveryKindLoadsAndGivesABitmap) {
    const std::string svg =
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"><rect width=\"30\" "
            "height=\"10\" fill=\"red\"/></svg>";
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
        uint8_t Kind;
        bool Raster;
    } cases[] = {
            {"png", TestPicture("corpus_poi_various.png"), kPicturePng, true},
            {"jpeg", TestPicture("corpus_poi_various.jpeg"), kPictureJpeg, true},
            {"svg", std::vector<uint8_t>(svg.begin(), svg.end()), kPictureSvg, true},
            {"emf", TestPicture("corpus_poi_various.emf"), kPictureMetafile, false},
            {"wmf", TestPicture("corpus_poi_various.wmf"), kPictureMetafile, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TShape* shape = AddPicture(Doc, c.Bytes, c.Kind);
        // 300 twips are 20 pixels at 15 twips to the pixel. Metafiles need this size, as their
        // bitmap is rendered at the shape's pixel size; the raster kinds ignore it and use their
        // image's own width.
        shape->Props.NaturalWidth = shape->Props.NaturalHeight = 300;
        TDocGraphic& g = *shape->Graphic;
        std::unique_ptr<TBitmap> bitmap = g.CreateBitmap();
        ASSERT_NE(bitmap, nullptr);
        EXPECT_FALSE(g.Unloaded);
        EXPECT_EQ(bitmap->GetPixelFormat(), pf24bit);
        if (c.Raster) {
            ASSERT_NE(g.RasterImage(), nullptr);
            // Three bytes to a pixel with no row padding in the sum. SVG counts in the same way,
            // as it is turned into a raster image when loaded.
            EXPECT_EQ(g.LoadedSize, int64_t(g.GetGraphic()->GetWidth()) * 3 * g.GetGraphic()->GetHeight());
            EXPECT_EQ(bitmap->GetWidth(), g.GetGraphic()->GetWidth());
        } else {
            // A metafile has no graphic object to return: a null here means a different kind of
            // picture and not a failed load, so callers look at Metafile as well.
            EXPECT_EQ(g.GetGraphic(), nullptr);
            EXPECT_EQ(g.RasterImage(), nullptr);
            EXPECT_NE(g.Metafile, nullptr);
            EXPECT_EQ(bitmap->GetWidth(), shape->PixelSize().cx);
        }
    }
}

TEST_F(DocGraphicTest, AnOnlyPictureOverTheBudgetIsReleasedAfterDrawing) {
    TDocGraphic& g = *AddPicture(Doc, PngBytes(8, 8))->Graphic;
    // The dispatcher has to know the document, or its pictures would not be among those it weighs
    // against each other.
    DocDispatcher()->AddDocument(&Doc);
    ASSERT_NE(g.GetGraphic(), nullptr);
    g.NoteDrawn();
    EXPECT_FALSE(g.Unloaded) << "within the budget the picture stays";
    AddPressure();
    // Still loaded from before, so this only makes sure of it; the release comes from NoteDrawn,
    // when the total is over the budget and there is no other picture to give up.
    ASSERT_NE(g.GetGraphic(), nullptr);
    g.NoteDrawn();
    EXPECT_TRUE(g.Unloaded);
    EXPECT_EQ(g.DrawCount, 2);
}

TEST_F(DocGraphicTest, OverTheBudgetTheLeastDrawnPictureOfTheOpenDocumentsGoesFirst) {
    TShape* often = AddPicture(Doc, PngBytes(8, 8));
    TShape* rarely = AddPicture(Other, PngBytes(8, 8));
    // Despite its name this picture lies in Other, which is open like Doc, so it takes part in the
    // choice.
    TShape* closed = AddPicture(Other, PngBytes(8, 8));
    DocDispatcher()->AddDocument(&Doc);
    DocDispatcher()->AddDocument(&Other);
    // The counts are set by hand, far enough apart that the single steps NoteDrawn adds never
    // change the order: 5, 1 and 9.
    often->Graphic->DrawCount = 5;
    rarely->Graphic->DrawCount = 1;
    closed->Graphic->DrawCount = 9;
    // All three have to be loaded, since only a loaded picture can be released to make room. Each
    // takes 8 * 3 * 8 = 192 bytes.
    for (TShape* s : {often, rarely, closed}) ASSERT_NE(s->Graphic->GetGraphic(), nullptr);
    AddPressure();

    // Drawn once more (2), rarely is still drawn less than often (5) and
    // is not the last drawn: it goes itself.
    rarely->Graphic->NoteDrawn();
    EXPECT_TRUE(rarely->Graphic->Unloaded);
    EXPECT_FALSE(often->Graphic->Unloaded);

    // Drawn again, rarely is the last drawn: the least drawn other picture
    // (often, 5) makes room although it was drawn more often.
    ASSERT_NE(rarely->Graphic->GetGraphic(), nullptr);
    rarely->Graphic->NoteDrawn();
    EXPECT_FALSE(rarely->Graphic->Unloaded);
    EXPECT_TRUE(often->Graphic->Unloaded);
    // The total is still over the budget, because the pressure alone equals it, yet this picture
    // stays: one drawing releases one picture and does not go on until the total fits.
    EXPECT_FALSE(closed->Graphic->Unloaded);

    // A picture drawn more often than the least drawn other one stays and
    // releases that one (rarely, 3 < 10).
    closed->Graphic->NoteDrawn();
    EXPECT_FALSE(closed->Graphic->Unloaded);
    EXPECT_TRUE(rarely->Graphic->Unloaded);
}

TEST_F(DocGraphicTest, ADocumentWithAWindowJoinsTheOpenDocumentsAndLeavesWhenDestroyed) {
    // Process-wide hooks, saved before InstallDocDispatcher runs so that the rest of the tests get
    // them back unchanged.
    const auto savedMake = MakeDocForm;
    const auto savedTrack = TrackOpenDocument;
    const auto savedOpen = OpenDocumentOfFile;
    const TLinkServices savedLinks = LinkServices();
    InstallDocDispatcher();
    std::unique_ptr<TDocFormBase> window;
    // The lambda refers to the local window, so the hook must not stay in place after this test
    // has returned.
    MakeDocForm = [&window](TDoc& d) {
        window = std::make_unique<TDocFormBase>(d);
        return window.get();
    };
    {
        auto doc = std::make_unique<TDoc>(true);
        // A reference to the dispatcher's live list, so the later searches see the document leave
        // without asking for the list again.
        const auto& open = DocDispatcher()->Documents();
        EXPECT_NE(std::find(open.begin(), open.end(), doc.get()), open.end());
        EXPECT_EQ(std::find(open.begin(), open.end(), &Doc), open.end()) << "a document without a window is not open";
        // The window belongs to the local pointer and not to the document, so it is detached
        // before the document is destroyed.
        doc->Form = nullptr;
        // Kept only to be compared with the entries of the list; it is not followed once the
        // document is gone.
        TDoc* gone = doc.get();
        doc.reset();
        EXPECT_EQ(std::find(open.begin(), open.end(), gone), open.end());
    }
    LinkServices() = savedLinks;
    OpenDocumentOfFile = savedOpen;
    MakeDocForm = savedMake;
    TrackOpenDocument = savedTrack;
}

TEST_F(DocGraphicTest, AnAddedPictureThatComesLoadedOverTheBudgetIsReleased) {
    auto shape = std::make_unique<TShape>(&Doc);
    ASSERT_TRUE(shape->Graphic->AssignData(PngBytes(4, 4)));
    shape->Graphic->Kind = kPicturePng;
    // Loaded before it is added and before the pressure begins, so the release below can only come
    // from AddShape and not from a drawing.
    ASSERT_NE(shape->Graphic->GetGraphic(), nullptr);
    AddPressure();
    TShape* added = Doc.AddShape(std::move(shape));
    EXPECT_TRUE(added->Graphic->Unloaded);
}

// ---- data files ----

TEST_F(DocGraphicTest, DataFilesAreNewPrivateFilesInTheTemporaryFolder) {
    TShape* a = AddPicture(Doc, PngBytes(4, 4));
    TShape* b = AddPicture(Doc, PngBytes(4, 4));
    // A copy of the name, because the shape and its member are gone after RemoveShape while the
    // name is still needed.
    const std::u16string file = a->Graphic->DataFile;
    EXPECT_NE(file, b->Graphic->DataFile);
    const std::u16string folder = GetTempFolder();
    EXPECT_EQ(file.compare(0, folder.size(), folder), 0);
    struct stat info {};
    // lstat does not follow symbolic links, so a link in the place of the file would fail the
    // check for a regular file.
    ASSERT_EQ(lstat(Utf16ToUtf8(file).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // Read and write for the owner and nothing for anybody else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    Doc.RemoveShape(a);
    EXPECT_NE(lstat(Utf16ToUtf8(file).c_str(), &info), 0) << "the data file goes with the picture";
}

// Picture data never sits on disk in the clear; in an enciphered document
// the file is also overwritten with zeros before it is deleted.
TEST_F(DocGraphicTest, DataFilesHoldNoPlainBytesAndEncipheredDocumentsWipeThem) {
    for (const uint8_t format : {kFormatRtf, kFormatCod}) {
        SCOPED_TRACE(int(format));
        // Set before the picture is added: the data file is written during the assignment, so the
        // format has to be decided by then.
        Doc.Format = format;
        const std::vector<uint8_t> bytes = TestPicture("corpus_poi_various.png");
        // A test file that is missing would come back empty, and the loop below would then check
        // nothing at all.
        ASSERT_GT(bytes.size(), 64u);
        TShape* shape = AddPicture(Doc, bytes);
        const std::u16string file = shape->Graphic->DataFile;
        const std::vector<uint8_t> stored = FileBytes(file);
        EXPECT_EQ(stored.size(), bytes.size());
        // Takes 16 bytes at 0, 61, 122 and so on, and searches for each piece anywhere in the
        // stored file. The first piece holds the fixed start of a PNG, which a plain copy would
        // show at once.
        for (size_t at = 0; at + 16 <= bytes.size(); at += 61)
            ASSERT_FALSE(
                    Contains(stored, {bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + 16)}))
                    << "plain bytes at " << at;
        std::vector<uint8_t> read;
        // ReadData undoes the stored form, so the picture's users get the original bytes back.
        ASSERT_TRUE(shape->Graphic->ReadData(read));
        EXPECT_EQ(read, bytes);
        EXPECT_NE(shape->Graphic->GetGraphic(), nullptr);

        // A second name on the file shows what deleting left in it.
        const std::string link = Utf16ToUtf8(file) + ".link";
        // A hard link shares the file's contents. Removing the shape deletes only the first name,
        // and what was written before the deletion can still be read through the second.
        ASSERT_EQ(::link(Utf16ToUtf8(file).c_str(), link.c_str()), 0);
        Doc.RemoveShape(shape);
        const std::vector<uint8_t> left = FileBytes(Utf8ToUtf16(link));
        ::unlink(link.c_str());
        // The length is checked too: a file cut to nothing would pass as all zeros, because all_of
        // is true for an empty range.
        EXPECT_EQ(left.size(), bytes.size());
        const bool zeros = std::all_of(left.begin(), left.end(), [](uint8_t c) { return c == 0; });
        EXPECT_EQ(zeros, format == kFormatCod);
    }
}

// A named file is copied, or taken as it is; a failed assignment keeps the
// picture's earlier data.
TEST_F(DocGraphicTest, DataComesFromAFileCopiedOrTakenAsItIs) {
    const std::vector<uint8_t> bytes = PngBytes(3, 3);
    auto fileWith = [&bytes]() {
        // The stream is a temporary and is closed at the end of the statement, so the file is
        // complete before its name is returned.
        const std::u16string name = TempFileNameOfKind(3);
        std::ofstream(Utf16ToUtf8(name), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return name;
    };
    struct TCase {
        uint8_t Format;
        bool AsIs;
        bool Taken;  // the file itself became the data file
    };
    // Being taken needs both the request and an unenciphered document. With kFormatCod the file is
    // copied even if it may be taken as it is, since its plain bytes cannot serve as the data
    // file.
    for (const TCase c :
         {TCase{kFormatRtf, false, false}, TCase{kFormatRtf, true, true}, TCase{kFormatCod, true, false}}) {
        SCOPED_TRACE(int(c.Format) * 10 + c.AsIs);
        Doc.Format = c.Format;
        const std::u16string name = fileWith();
        // Starts with a different picture of 5 x 5, so the comparison below shows that the new
        // bytes have replaced the old ones.
        TShape* shape = AddPicture(Doc, PngBytes(5, 5));
        ASSERT_TRUE(shape->Graphic->AssignData(name, {}, c.AsIs));
        EXPECT_EQ(shape->Graphic->DataFile == name, c.Taken);
        std::vector<uint8_t> read;
        EXPECT_TRUE(shape->Graphic->ReadData(read));
        EXPECT_EQ(read, bytes);
        Doc.RemoveShape(shape);
        struct stat info {};
        // The named file is gone exactly when it became the data file. A file that was only copied
        // still belongs to the caller and must remain.
        EXPECT_EQ(stat(Utf16ToUtf8(name).c_str(), &info) == 0, !c.Taken)
                << "a file taken as it is goes with the picture";
        static_cast<void>(::unlink(Utf16ToUtf8(name).c_str()));
    }
    TShape* shape = AddPicture(Doc, bytes);
    const std::u16string before = shape->Graphic->DataFile;
    // Both modes have to fail before the old data file is given up, so afterwards the name and the
    // bytes are the same as before.
    EXPECT_FALSE(shape->Graphic->AssignData(u"/nonexistent/picture.png", {}, false));
    EXPECT_FALSE(shape->Graphic->AssignData(u"/nonexistent/picture.png", {}, true));
    EXPECT_EQ(shape->Graphic->DataFile, before);
    std::vector<uint8_t> read;
    EXPECT_TRUE(shape->Graphic->ReadData(read));
    EXPECT_EQ(read, bytes);
}

// A document of very many pictures keeps a read handle open for the first
// few hundred only; the others open their file when they are read.
TEST_F(DocGraphicTest, VeryManyPicturesStayReadableWithoutAHandleEach) {
    const std::vector<uint8_t> bytes = PngBytes(2, 2);
    std::vector<TShape*> shapes;
    for (int i = 0; i < 600; ++i) shapes.push_back(AddPicture(Doc, bytes));
    const auto without = std::count_if(shapes.begin(), shapes.end(),
                                       [](const TShape* s) { return !s->Graphic->FileHandle.IsOpen(); });
    // 600 pictures with at least 88 lacking a handle means that no more than 512 handles are kept
    // open.
    EXPECT_GE(without, 88);
    // The first and the last picture stand for the two ways of reading: through a kept handle and
    // by opening the file anew.
    for (TShape* s : {shapes.front(), shapes.back()}) {
        std::vector<uint8_t> read;
        EXPECT_TRUE(s->Graphic->ReadData(read));
        EXPECT_EQ(read, bytes);
        EXPECT_NE(s->Graphic->GetGraphic(), nullptr);
    }
    // Handles given back are kept again by the next pictures.
    for (TShape* s : shapes) Doc.RemoveShape(s);
    EXPECT_TRUE(AddPicture(Doc, bytes)->Graphic->FileHandle.IsOpen());
}

TEST_F(DocGraphicTest, ADataFileCutOrGoneLeavesTheDocumentUsable) {
    const std::vector<uint8_t> bytes = PngBytes(20, 10);
    TShape* cut = AddPicture(Doc, bytes);
    TShape* gone = AddPicture(Doc, bytes);
    // Puts the picture's handle into the text, so that saving at the end comes upon the damaged
    // picture.
    Doc.Pars.Item(0)->AppendCode(kEscObject, int32_t(cut->Handle));
    // Truncating changes the file itself, so the open read handle sees only the 10 bytes too.
    // Deleting, in the next step, takes away just the name.
    ASSERT_EQ(::truncate(Utf16ToUtf8(cut->Graphic->DataFile).c_str(), 10), 0);
    ASSERT_EQ(::unlink(Utf16ToUtf8(gone->Graphic->DataFile).c_str()), 0);

    TDocGraphic& g = *cut->Graphic;
    EXPECT_EQ(g.GetGraphic(), nullptr);
    EXPECT_TRUE(g.Unloaded);
    EXPECT_EQ(g.RasterImage(), nullptr);
    EXPECT_EQ(g.CreateBitmap(), nullptr);
    EXPECT_EQ(g.ColorCount(), 0);
    std::vector<TWrapPoint> polygon;
    g.TraceWrapPolygon(polygon);
    // With no pixels to trace, the polygon falls back to four points, so text still has a shape to
    // wrap around.
    EXPECT_EQ(polygon.size(), 4u);
    g.NoteDrawn();
    std::vector<uint8_t> data;
    EXPECT_FALSE(g.ReadData(data));

    // The kept read handle still reaches a file whose name was deleted.
    EXPECT_NE(gone->Graphic->GetGraphic(), nullptr);

    // The document still saves.
    EXPECT_NE(SavedRtf(Doc).find("\\pict"), std::string::npos);
}

TEST_F(DocGraphicTest, AMetafileOfNaturalSizeZeroRendersAtItsOwnSize) {
    TShape* shape = AddPicture(Doc, TestPicture("corpus_poi_various.emf"), kPictureMetafile);
    shape->Props.NaturalWidth = shape->Props.NaturalHeight = 0;
    // The shape's own pixel size is 0, so a bitmap made to it would have no pixels; the size has
    // to come from the metafile instead.
    EXPECT_EQ(shape->PixelSize().cx, 0);
    std::unique_ptr<TBitmap> bitmap = shape->Graphic->CreateBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_GT(bitmap->GetWidth(), 0);
    EXPECT_GT(bitmap->GetHeight(), 0);
    // With no buffer, GetEnhMetaFileBits returns the number of bytes the metafile needs, and that
    // is what counts as its loaded size.
    EXPECT_EQ(shape->Graphic->LoadedSize, int64_t(GetEnhMetaFileBits(shape->Graphic->Metafile, 0, nullptr)));
    shape->Graphic->MetafilePng();
    // The signature of a PNG takes 8 bytes, so anything longer has at least some content after it.
    EXPECT_GT(shape->Graphic->PngData.size(), 8u);
}

TEST_F(DocGraphicTest, ColoursAreCountedOnce) {
    // The left half is black and the right half white, which makes two colours.
    TShape* shape = AddPicture(Doc, PngBytes(10, 10, {RECT{0, 0, 5, 10}}));
    EXPECT_EQ(shape->Graphic->ColorCount(), 2);
    EXPECT_EQ(shape->Graphic->ColorCountCache, 2);
}

// ---- wrap polygons ----

struct TTraceCase {
    // Sizes and ink are in pixels, while the bounding box is in wrap units, where 21600 stands for
    // the full width and also for the full height, whatever the picture's proportions.
    const char* Name;
    int32_t Width, Height;
    std::vector<RECT> Ink;
    // The bounding box of the polygon; all zero: the default square.
    int32_t Left, Top, Right, Bottom;
};

TEST_F(DocGraphicTest, TracesTheOutlineOfTheInk) {
    // In the small picture a cell is 21600 / 20 = 1080 units: cells 4 to 15 run from 4 * 1080 =
    // 4320 to 16 * 1080 = 17280. In the large one a cell is 43.2 units across and 54 down, so 98 *
    // 43.2 = 4233.6 is rounded to 4234 and 302 * 54 gives 16308. Ink that fills the picture stops
    // at 21600, as there is no cell beyond the edge.
    const TTraceCase cases[] = {
            {"all white gives the default square", 40, 40, {}, 0, 0, 0, 0},
            {"all ink gives the full rectangle", 40, 40, {{0, 0, 40, 40}}, 0, 0, 21600, 21600},
            // 40 x 40: a 20 x 20 grid and a window of k = 2, which sees one
            // cell beyond the ink: cells 4..15.
            {"small picture", 40, 40, {{10, 10, 30, 30}}, 4320, 4320, 17280, 17280},
            // 1000 x 800: a 500 x 400 grid and k = 8: cells 98..301 across
            // (k = 2 would give 99..300).
            {"large picture", 1000, 800, {{200, 200, 600, 600}}, 4234, 5292, 13046, 16308},
            // An L and a block apart from it: one outline round both
            // (a 100 x 50 grid, k = 2: cells 9..95 across, 2..45 down).
            {"pieces apart",
             200,
             100,
             {{20, 10, 60, 90}, {20, 70, 180, 90}, {150, 5, 190, 30}},
             1944,
             864,
             20736,
             19872},
    };
    for (const TTraceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TShape* shape = AddPicture(Doc, PngBytes(c.Width, c.Height, c.Ink));
        std::vector<TWrapPoint> polygon;
        shape->Graphic->TraceWrapPolygon(polygon);
        // A right side of 0 cannot come from traced ink, so it marks the case that expects the
        // default square, compared point by point and in order.
        if (c.Right == 0) {
            EXPECT_EQ(polygon, (std::vector<TWrapPoint>{{21600, 0}, {21600, 21600}, {0, 21600}, {0, 0}}));
            continue;
        }
        ASSERT_GT(polygon.size(), 2u);
        // Starts inside out at the ends of the range of units, so the first point sets all four
        // sides.
        int32_t left = 21600, top = 21600, right = 0, bottom = 0;
        for (const TWrapPoint& p : polygon) {
            left = std::min(left, p.X);
            top = std::min(top, p.Y);
            right = std::max(right, p.X);
            bottom = std::max(bottom, p.Y);
        }
        EXPECT_EQ(std::vector<int32_t>({left, top, right, bottom}),
                  std::vector<int32_t>({c.Left, c.Top, c.Right, c.Bottom}));
        // Pieces apart give an outline with slanting or inner parts, so for them only the bounding
        // box is checked.
        if (c.Ink.size() > 1) continue;
        // A rectangle of ink gives a rectangle: every point on its border.
        for (const TWrapPoint& p : polygon)
            EXPECT_TRUE(p.X == left || p.X == right || p.Y == top || p.Y == bottom) << p.X << "," << p.Y;
        // A rectangle needs four points; up to two more may lie along its border.
        EXPECT_LE(polygon.size(), 6u);
    }
}

}  // namespace
}  // namespace vlx
