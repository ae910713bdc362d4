// Pictures and shapes saved as RTF, opened and saved again: they keep their
// shown size, scale, kind and bytes, and the second save gives the same
// bytes as the first (a picture converted once is not converted again).

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/shape.h"
#include "formats/save.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "tests/formats/rtf_read_util.h"

namespace vlx {
namespace {

// Small RTF texts, each with one picture or shape, are read, saved, read, saved and read a third
// time. Cases builds the texts from picture files turned into hex, Saved writes a document to a
// temporary file and returns its bytes, and ExpectSameShape compares two readings in full. The
// parameterised fixture runs the whole chain once with metafile output and once with native
// pictures. It replaces the global save clock and options for the run and puts them back
// afterwards.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The bytes are taken as unsigned: with a signed char, a byte of 0x80 or more would give a
    // negative index. The byte 0xd7 gives digits[13] and digits[7], "d7".
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Picture(const char* name) { return Hex(ReadFile(std::string(VLX_TEST_DATA) + "/pictures/" + name)); }

// The text deflated as \\svgdata holds it.
std::string Deflated(const std::string& text) {
    // compressBound gives the largest size the result can have. compress then overwrites size with
    // the length really used, and the buffer is cut to it below; a failure returns an empty
    // string.
    uLongf size = compressBound(uLong(text.size()));
    std::string packed(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                 uLong(text.size())) != Z_OK)
        return {};
    packed.resize(size);
    return packed;
}

// The process id and the running number keep file names apart between test processes running side
// by side and between saves within one process.
std::string Saved(TDoc& doc) {
    static int32_t serial = 0;
    const std::string path =
        ::testing::TempDir() + "vlx_pictures_" + std::to_string(getpid()) + "_" + std::to_string(++serial) + ".rtf";
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. After a failed save the function still goes on to read and remove the path.
    EXPECT_EQ(SaveUnderName(doc, Utf8ToUtf16(path), kFormatRtf), 0);
    // The handle is closed before the file is read back and deleted.
    doc.CloseFileHandle();
    std::string bytes = ReadFile(path);
    std::remove(path.c_str());
    return bytes;
}

// The body of a save (from its first paragraph on), where pictures and
// shapes stand.
std::string Body(const std::string& rtf) {
    // Whatever precedes the first \\pard is left out of the comparison, so a difference there does
    // not fail it. Text without that word is compared whole.
    const size_t at = rtf.find("\\pard");
    return at == std::string::npos ? rtf : rtf.substr(at);
}

// Where two saves part, with a little of each.
std::string FirstDifference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    // Starts up to 60 characters before the difference: one at 100 shows from 40, one at 20 from
    // the start. The start never lies past the end of either text, so substr cannot throw.
    const size_t from = i > 60 ? i - 60 : 0;
    return "at " + std::to_string(i) + ":\n  " + a.substr(from, 160) + "\n  " + b.substr(from, 160);
}

// The pointers lead to objects in the document's own list, so the document must outlive the
// vector.
std::vector<TShape*> ShapesOf(TDoc& doc) {
    std::vector<TShape*> shapes;
    for (int32_t i = 0; i < doc.Shapes.Count; ++i) shapes.push_back(doc.Shapes.ItemAs<TShape>(i));
    return shapes;
}

// One input text with what the first reopened document should hold. DefaultKind applies when the
// fixture's parameter is false, NativeKind when it is true.
struct TPictureCase {
    const char* Name;
    std::string Rtf;
    int32_t Shapes;          // shapes the document holds
    bool Floating;           // the (first) shape floats
    uint8_t DefaultKind;     // the picture's kind after a save with the default options
    uint8_t NativeKind;      // ... and with native pictures
    bool SameBytesNative;    // native pictures keep the read bytes
};

std::vector<TPictureCase> Cases() {
    const std::string png = Picture("corpus_poi_drawing.png");
    const std::string jpeg = Picture("corpus_pydocx_comments.jpeg");
    const std::string wmf = Hex(ReadFile(std::string(VLX_TEST_DATA) + "/metafiles/rtfjs_simplepict.wmf"));
    const std::string emf = Picture("corpus_poi_various.emf");
    // The drawing is deflated first and then written as hex, the form the svg case puts in its
    // \\svgdata group.
    const std::string svg = Hex(Deflated(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"><rect width=\"30\" height=\"10\" "
        "fill=\"red\"/></svg>"));
    // Head and tail put the picture between the letters "a" and "b" of a single paragraph; the
    // tail also closes the brace opened here.
    const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard a";
    const std::string tail = " b\\par}";
    // Uneven sizes and scales such as 1001 at 37 percent make rounding visible. The WMF and EMF
    // cases expect PNG even with native pictures, so their bytes are not required to survive. The
    // last case has a shape without a picture, and the document is expected to hold no shape at
    // all.
    return {
        {"png_odd_goal_and_scale",
         head + "{\\pict\\pngblip\\picw37\\pich19\\picwgoal1001\\pichgoal517\\picscalex37\\picscaley143 " + png + "}" +
             tail,
         1, false, kPictureMetafile, kPicturePng, true},
        {"png_without_goal", head + "{\\pict\\pngblip\\picscalex50 " + png + "}" + tail, 1, false, kPictureMetafile,
         kPicturePng, true},
        {"jpeg", head + "{\\pict\\jpegblip\\picw80\\pich60\\picwgoal1234\\pichgoal999 " + jpeg + "}" + tail, 1, false,
         kPictureMetafile, kPictureJpeg, true},
        {"wmf_scaled",
         head + "{\\pict\\wmetafile8\\picw1234\\pich567\\picwgoal701\\pichgoal397\\picscalex55\\picscaley56 " + wmf +
             "}" + tail,
         1, false, kPictureMetafile, kPicturePng, false},
        {"emf", head + "{\\pict\\emfblip\\picw2000\\pich1000\\picwgoal1133\\pichgoal567 " + emf + "}" + tail, 1,
         false, kPictureMetafile, kPicturePng, false},
        {"svg", head + "{\\pict\\pngblip\\picwgoal611\\pichgoal299{\\*\\svgdata " + svg + "}}" + tail, 1, false,
         kPictureSvg, kPictureSvg, true},
        {"inline_with_description",
         head + "{\\pict{\\*\\picprop{\\sp{\\sn fLockAspectRatio}{\\sv 1}}{\\sp{\\sn wzDescription}{\\sv A "
                "drawing}}}\\pngblip\\picwgoal903\\pichgoal451 " + png + "}" + tail,
         1, false, kPictureMetafile, kPicturePng, true},
        {"floating_shape_with_picture",
         head + "{\\shp{\\*\\shpinst\\shpleft100\\shptop200\\shpright1117\\shpbottom917\\shpleftpg1900"
                "\\shptoppg2000\\shprightpg2917\\shpbottompg2717\\shpwr2\\shpwrk1\\shpz3"
                "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn posh}{\\sv 2}}"
                "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picwgoal1017\\pichgoal717\\picscalex99 " + png + "}}}"
                "{\\sp{\\sn pWrapPolygonVertices}{\\sv 8;5;(0,0);(0,21600);(21600,21400);(21600,0);(0,0)}}"
                "{\\sp{\\sn wzDescription}{\\sv Floating}}}}" + tail,
         1, true, kPictureMetafile, kPicturePng, true},
        {"shape_without_picture",
         head + "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright500\\shpbottom500{\\sp{\\sn shapeType}{\\sv 1}}}}" +
             tail,
         0, false, kPictureNone, kPictureNone, false},
    };
}

// Compares kind and bytes as well, so it suits two readings taken after the first conversion, not
// the original against its first reopening.
void ExpectSameShape(const TShape& a, const TShape& b, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(a.Graphic->Kind, b.Graphic->Kind);
    EXPECT_EQ(a.Graphic->Data, b.Graphic->Data);
    EXPECT_EQ(a.Props.NaturalWidth, b.Props.NaturalWidth);
    EXPECT_EQ(a.Props.NaturalHeight, b.Props.NaturalHeight);
    EXPECT_EQ(a.Props.ScaleX, b.Props.ScaleX);
    EXPECT_EQ(a.Props.ScaleY, b.Props.ScaleY);
    EXPECT_EQ(a.Props.Description, b.Props.Description);
    EXPECT_EQ(a.Props.Pairs(), b.Props.Pairs());
    EXPECT_EQ(a.Props.Bounds, b.Props.Bounds);
    EXPECT_EQ(a.Props.WrapPolygon, b.Props.WrapPolygon);
    EXPECT_EQ(a.PageRect, b.PageRect);
    EXPECT_EQ(a.WrapKind, b.WrapKind);
    EXPECT_EQ(a.WrapSide, b.WrapSide);
    EXPECT_EQ(a.Props.ZOrder, b.Props.ZOrder);
}

// The parameter is the value for CompactRtf: false for metafiles, true for native pictures.
class RtfPicturesRoundTrip : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The clock and options are globals that outlive the test, so their old values are kept
        // here and restored in TearDown, which also runs after a failed assertion.
        Clock = SaveClock;
        Options = SaveOptions;
        // A fixed time keeps two saves made at different moments from differing by their time
        // stamps.
        SaveClock = [] { return TDateTime(45100.75); };
        SaveOptions.CompactRtf = GetParam();  // compact output writes pictures in their own format
    }
    void TearDown() override {
        SaveClock = Clock;
        SaveOptions = Options;
    }
    decltype(SaveClock) Clock;
    TSaveOptions Options;
};

// Document a is read from the case text, b from the first save and d from the second. A failed
// ASSERT ends the run for the remaining cases too.
TEST_P(RtfPicturesRoundTrip, SizesScaleKindAndBytesSurviveAndTheSecondSaveIsTheSame) {
    const bool native = GetParam();
    for (const TPictureCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        TDoc a(false), b(false), d(false);
        ASSERT_NE(ReadRtfText(a, c.Rtf), 0);
        const std::string s1 = Saved(a);
        ASSERT_NE(ReadRtfText(b, s1), 0);
        const std::string s2 = Saved(b);
        ASSERT_NE(ReadRtfText(d, s2), 0);
        // Comparing inside EXPECT_TRUE prints only the short excerpt on failure, where EXPECT_EQ
        // would print both saves, hex pictures included.
        EXPECT_TRUE(Body(s1) == Body(s2)) << FirstDifference(Body(s1), Body(s2));

        const std::vector<TShape*> first = ShapesOf(a), second = ShapesOf(b), third = ShapesOf(d);
        // The counts are asserted before the first elements are used below; equal sizes make index
        // 0 valid in all three lists once the empty case has been left.
        ASSERT_EQ(int32_t(first.size()), c.Shapes);
        ASSERT_EQ(second.size(), first.size());
        ASSERT_EQ(third.size(), first.size());
        if (first.empty()) {
            // The search also matches longer control words such as \\shpinst, so no trace of the
            // shape group may remain in the save.
            EXPECT_EQ(s1.find("\\shp"), std::string::npos);
            continue;
        }
        const TShape& original = *first[0];
        const TShape& reopened = *second[0];
        // The picture has been converted by the first save, so from here on nothing at all may
        // change, bytes included.
        ExpectSameShape(reopened, *third[0], "second and third reading");
        EXPECT_EQ(reopened.Graphic->Kind, native ? c.NativeKind : c.DefaultKind);
        // Bytes are compared with the original only where no conversion is expected; otherwise the
        // check below merely asks that some data is there.
        if (native && c.SameBytesNative) {
            EXPECT_EQ(reopened.Graphic->Data, original.Graphic->Data);
        }
        EXPECT_FALSE(reopened.Graphic->Data.empty());
        // Size and scale are checked separately, so a save that multiplied the scale into the size
        // would fail even if the picture looked the same.
        EXPECT_EQ(reopened.Props.NaturalWidth, original.Props.NaturalWidth);
        EXPECT_EQ(reopened.Props.NaturalHeight, original.Props.NaturalHeight);
        EXPECT_EQ(reopened.Props.ScaleX, original.Props.ScaleX);
        EXPECT_EQ(reopened.Props.ScaleY, original.Props.ScaleY);
        EXPECT_EQ(reopened.Props.Description, original.Props.Description);
        EXPECT_EQ(reopened.Props.Pairs(), original.Props.Pairs());
        // A shape with an anchor field floats; an inline picture must come back without one.
        EXPECT_EQ(reopened.AnchorField != nullptr, c.Floating);
        if (c.Floating) {
            // Position, wrapping and stacking are held against the original only for a floating
            // shape. Of the page rectangle just the top is compared here, while the second and
            // third readings must agree on all of it.
            EXPECT_EQ(reopened.Props.Bounds, original.Props.Bounds);
            EXPECT_EQ(reopened.Props.WrapPolygon, original.Props.WrapPolygon);
            EXPECT_EQ(reopened.PageRect.Top, original.PageRect.Top);  // posv is not set: the page top stays
            EXPECT_EQ(reopened.WrapKind, original.WrapKind);
            EXPECT_EQ(reopened.WrapSide, original.WrapSide);
            EXPECT_EQ(reopened.Props.ZOrder, original.Props.ZOrder);
        }
    }
}

// Runs the test once for each value; the function supplies the readable suffix that replaces the
// index in the test's name.
INSTANTIATE_TEST_SUITE_P(Options, RtfPicturesRoundTrip, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "NativePictures" : "Metafiles"; });

}  // namespace
}  // namespace vlx
