// Pictures and shapes saved as RTF, opened and saved again: they keep their
// shown size, scale, kind and bytes, and the second save gives the same
// bytes as the first (a picture converted once is not converted again).

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/shape.h"
#include "formats/save.h"
#include "foundation/settings.h"
#include "foundation/streams.h"
#include "foundation/unicode.h"
#include "graphics/canvas.h"
#include "graphics/pictures/jpeg_image.h"
#include "graphics/pictures/png_image.h"
#include "tests/formats/rtf/rtf_read_util.h"

namespace vlx {
namespace {

// The picture's encoded bytes, read from its data file.
std::vector<uint8_t> DataOf(const TDocGraphic& graphic) {
    std::vector<uint8_t> data;
    EXPECT_TRUE(graphic.ReadData(data));
    return data;
}

// Gives the test file as hex digits, ready to be put inside a \pict group.
std::string Picture(const char* name) { return Hex(ReadFileBytes(std::string(VLX_TEST_DATA) + "/pictures/" + name)); }

// The text deflated as \\svgdata holds it.
std::string Deflated(const std::string& text) {
    uLongf size = compressBound(uLong(text.size()));
    std::string packed(size, '\0');
    if (compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                 uLong(text.size())) != Z_OK)
        return {};
    packed.resize(size);
    return packed;
}

// Where two saves part, with a little of each.
std::string FirstDifference(const std::string& a, const std::string& b) {
    // If one text is the start of the other, i stops at the shorter length. The excerpt starts at
    // most 60 characters before i, so it never begins past the end of either text and substr
    // cannot throw.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const size_t from = i > 60 ? i - 60 : 0;
    return "at " + std::to_string(i) + ":\n  " + a.substr(from, 160) + "\n  " + b.substr(from, 160);
}

// The pointers are the document's own shapes, not copies, so the list may be used only while the
// document lives.
std::vector<TShape*> ShapesOf(TDoc& doc) {
    std::vector<TShape*> shapes;
    for (int32_t i = 0; i < doc.Shapes.Count; ++i) shapes.push_back(doc.Shapes.Item(i));
    return shapes;
}

// One RTF input and what its shape must look like after a save and a reopening. The two kinds
// belong to the two values of the test parameter.
struct TPictureCase {
    const char* Name;
    std::string Rtf;
    int32_t Shapes;        // shapes the document holds
    bool Floating;         // the (first) shape floats
    uint8_t DefaultKind;   // the picture's kind after a save with the default options
    uint8_t NativeKind;    // ... and with native pictures
    bool SameBytesNative;  // native pictures keep the read bytes
};

std::vector<TPictureCase> Cases() {
    const std::string png = Picture("corpus_poi_drawing.png");
    const std::string jpeg = Picture("corpus_pydocx_comments.jpeg");
    const std::string wmf = Hex(ReadFileBytes(std::string(VLX_TEST_DATA) + "/metafiles/rtfjs_simplepict.wmf"));
    const std::string emf = Picture("corpus_poi_various.emf");
    // The drawing is deflated first and then written as hex, since \svgdata carries compressed
    // bytes.
    const std::string svg = Hex(Deflated(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\"><rect width=\"30\" height=\"10\" "
            "fill=\"red\"/></svg>"));
    // Each picture stands between the letters a and b of a single paragraph.
    const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard a";
    const std::string tail = " b\\par}";
    // Sizes and scales are mostly uneven, so a rounding step repeated on each save would show:
    // 1001 at 37 percent is 370.37. Without native pictures the bitmaps come back as metafiles.
    // With them, PNG and JPEG keep their bytes, while WMF and EMF come back as PNG and so cannot.
    // SVG stays SVG either way. The shape without a picture leaves no shape in the document.
    return {
            {"png_odd_goal_and_scale",
             head + "{\\pict\\pngblip\\picw37\\pich19\\picwgoal1001\\pichgoal517\\picscalex37\\picscaley143 " + png +
                     "}" + tail,
             1, false, kPictureMetafile, kPicturePng, true},
            {"png_without_goal", head + "{\\pict\\pngblip\\picscalex50 " + png + "}" + tail, 1, false, kPictureMetafile,
             kPicturePng, true},
            {"jpeg", head + "{\\pict\\jpegblip\\picw80\\pich60\\picwgoal1234\\pichgoal999 " + jpeg + "}" + tail, 1,
             false, kPictureMetafile, kPictureJpeg, true},
            {"wmf_scaled",
             head + "{\\pict\\wmetafile8\\picw1234\\pich567\\picwgoal701\\pichgoal397\\picscalex55\\picscaley56 " +
                     wmf + "}" + tail,
             1, false, kPictureMetafile, kPicturePng, false},
            {"emf", head + "{\\pict\\emfblip\\picw2000\\pich1000\\picwgoal1133\\pichgoal567 " + emf + "}" + tail, 1,
             false, kPictureMetafile, kPicturePng, false},
            {"svg", head + "{\\pict\\pngblip\\picwgoal611\\pichgoal299{\\*\\svgdata " + svg + "}}" + tail, 1, false,
             kPictureSvg, kPictureSvg, true},
            {"inline_with_description",
             head +
                     "{\\pict{\\*\\picprop{\\sp{\\sn fLockAspectRatio}{\\sv 1}}{\\sp{\\sn wzDescription}{\\sv A "
                     "drawing}}}\\pngblip\\picwgoal903\\pichgoal451 " +
                     png + "}" + tail,
             1, false, kPictureMetafile, kPicturePng, true},
            {"floating_shape_with_picture",
             head +
                     "{\\shp{\\*\\shpinst\\shpleft100\\shptop200\\shpright1117\\shpbottom917\\shpleftpg1900"
                     "\\shptoppg2000\\shprightpg2917\\shpbottompg2717\\shpwr2\\shpwrk1\\shpz3"
                     "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn posh}{\\sv 2}}"
                     "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picwgoal1017\\pichgoal717\\picscalex99 " +
                     png +
                     "}}}"
                     "{\\sp{\\sn pWrapPolygonVertices}{\\sv 8;5;(0,0);(0,21600);(21600,21400);(21600,0);(0,0)}}"
                     "{\\sp{\\sn wzDescription}{\\sv Floating}}}}" +
                     tail,
             1, true, kPictureMetafile, kPicturePng, true},
            {"shape_without_picture",
             head +
                     "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright500\\shpbottom500{\\sp{\\sn shapeType}{\\sv "
                     "1}}}}" +
                     tail,
             0, false, kPictureNone, kPictureNone, false},
    };
}

// Compares two documents that were both read from saves, so everything must agree, the encoded
// bytes and the whole page rectangle included. The comparison with the first document in the test
// below is looser, because there the kind may have changed.
void ExpectSameShape(const TShape& a, const TShape& b, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(a.Graphic->Kind, b.Graphic->Kind);
    EXPECT_EQ(DataOf(*a.Graphic), DataOf(*b.Graphic));
    EXPECT_EQ(a.Props.NaturalWidth, b.Props.NaturalWidth);
    EXPECT_EQ(a.Props.NaturalHeight, b.Props.NaturalHeight);
    EXPECT_EQ(a.Props.ScaleX, b.Props.ScaleX);
    EXPECT_EQ(a.Props.ScaleY, b.Props.ScaleY);
    EXPECT_EQ(a.Props.Description, b.Props.Description);
    EXPECT_EQ(a.Props.Pairs(), b.Props.Pairs());
    EXPECT_EQ(a.Props.Bounds, b.Props.Bounds);
    EXPECT_EQ(a.Props.WrapPolygon, b.Props.WrapPolygon);
    EXPECT_EQ(a.PageRect, b.PageRect);
    EXPECT_EQ(a.Props.WrapType, b.Props.WrapType);
    EXPECT_EQ(a.Props.WrapSide, b.Props.WrapSide);
    EXPECT_EQ(a.Props.ZOrder, b.Props.ZOrder);
}

class RtfPicturesRoundTrip : public ::testing::TestWithParam<bool> {
protected:
    // LoadSaveOptions is shared by the whole program. The flags are kept before the parameter
    // changes one of them, and TearDown puts them back for the tests that follow.
    void SetUp() override {
        Options = LoadSaveOptions.Flags;
        SetOptionBit(LoadSaveOptions.Flags, kLoadSaveCompactRtf,
                     GetParam());  // compact output writes pictures in their own format
    }
    void TearDown() override { LoadSaveOptions.Flags = Options; }
    // Lives as long as the fixture, so all saves of a test are made under the same fixed clock and
    // can be compared as bytes.
    const TFixedSaveClock Clock;
    int32_t Options = 0;
};

TEST_P(RtfPicturesRoundTrip, SizesScaleKindAndBytesSurviveAndTheSecondSaveIsTheSame) {
    const bool native = GetParam();
    for (const TPictureCase& c : Cases()) {
        SCOPED_TRACE(c.Name);
        // a holds the input, b the first save and d the second save. Equal bytes in s1 and s2 show
        // that saving has settled; the shapes then show that what it settled on still matches the
        // input.
        TDoc a(false), b(false), d(false);
        ASSERT_NE(ReadRtfText(a, c.Rtf), 0);
        const std::string s1 = SavedRtf(a);
        ASSERT_NE(ReadRtfText(b, s1), 0);
        const std::string s2 = SavedRtf(b);
        ASSERT_NE(ReadRtfText(d, s2), 0);
        // Comparing inside EXPECT_TRUE keeps a failure short: FirstDifference prints 160
        // characters of each save instead of all the picture data.
        EXPECT_TRUE(s1 == s2) << FirstDifference(s1, s2);

        const std::vector<TShape*> first = ShapesOf(a), second = ShapesOf(b), third = ShapesOf(d);
        // The lists are indexed further down, so a wrong count ends the test here, along with the
        // cases still to come.
        ASSERT_EQ(int32_t(first.size()), c.Shapes);
        ASSERT_EQ(second.size(), first.size());
        ASSERT_EQ(third.size(), first.size());
        if (first.empty()) {
            // Nothing of the dropped shape may remain in the save, not even an empty group.
            EXPECT_EQ(s1.find("\\shp"), std::string::npos);
            continue;
        }
        const TShape& original = *first[0];
        const TShape& reopened = *second[0];
        ExpectSameShape(reopened, *third[0], "second and third reading");
        EXPECT_EQ(reopened.Graphic->Kind, native ? c.NativeKind : c.DefaultKind);
        // Only these cases can be held to the bytes that were read; a converted picture has new
        // ones.
        if (native && c.SameBytesNative) {
            EXPECT_EQ(DataOf(*reopened.Graphic), DataOf(*original.Graphic));
        }
        EXPECT_FALSE(DataOf(*reopened.Graphic).empty());
        // The shown size and the scale must survive even where the picture was converted to
        // another kind.
        EXPECT_EQ(reopened.Props.NaturalWidth, original.Props.NaturalWidth);
        EXPECT_EQ(reopened.Props.NaturalHeight, original.Props.NaturalHeight);
        EXPECT_EQ(reopened.Props.ScaleX, original.Props.ScaleX);
        EXPECT_EQ(reopened.Props.ScaleY, original.Props.ScaleY);
        EXPECT_EQ(reopened.Props.Description, original.Props.Description);
        EXPECT_EQ(reopened.Props.Pairs(), original.Props.Pairs());
        // An anchor field marks a floating shape; an inline picture must come back without one.
        EXPECT_EQ(reopened.AnchorField != nullptr, c.Floating);
        if (c.Floating) {
            EXPECT_EQ(reopened.Props.Bounds, original.Props.Bounds);
            EXPECT_EQ(reopened.Props.WrapPolygon, original.Props.WrapPolygon);
            EXPECT_EQ(reopened.PageRect.Top, original.PageRect.Top);  // posv is not set: the page top stays
            EXPECT_EQ(reopened.Props.WrapType, original.Props.WrapType);
            EXPECT_EQ(reopened.Props.WrapSide, original.Props.WrapSide);
            EXPECT_EQ(reopened.Props.ZOrder, original.Props.ZOrder);
        }
    }
}

// A picture of known pixels: every pixel its own colour.
uint32_t KnownPixel(int32_t x, int32_t y) {
    // 7 and 11 are odd, so red differs for every x below 256 and green for every y below 256; no
    // two pixels of the small test pictures share a colour. Pixel (1, 2) has red 7, green 22 and
    // blue 7, which is 0x071607.
    return uint32_t((x * 7) & 255) << 16 | uint32_t((y * 11) & 255) << 8 | uint32_t((x * y + 5) & 255);
}

std::string KnownPng(int32_t width, int32_t height) {
    TPNGImage png;
    png.SetPixelFormat(pf24bit);
    png.SetSize(width, height);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = png.GetScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t rgb = KnownPixel(x, y);
            // A scan line holds blue, green, red, so the lowest byte of 0xRRGGBB goes first.
            row[3 * x] = uint8_t(rgb);
            row[3 * x + 1] = uint8_t(rgb >> 8);
            row[3 * x + 2] = uint8_t(rgb >> 16);
        }
    }
    TMemoryStream stream;
    png.SaveToStream(stream);
    // Copies the bytes out, because the stream is local to this function.
    return std::string(reinterpret_cast<const char*>(stream.Memory), size_t(stream.Size));
}

// Reads up to four bytes with the lowest first, starting from the last one: 34 12 gives 0x1234. It
// checks no bounds, so the caller has to know that the bytes are there. The result is unsigned;
// signed fields are cast by the caller.
uint32_t Le(const std::string& b, size_t at, int32_t bytes) {
    uint32_t v = 0;
    for (int32_t i = bytes - 1; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
}

// The bitmap a Windows metafile draws: its destination and source rectangles
// and its pixels as 0xRRGGBB, top row first.
struct TWmfBitmap {
    // The source origin starts at -1, so a record that was never read cannot pass for one that
    // draws from 0, 0.
    int32_t DestW = 0, DestH = 0, SrcX = -1, SrcY = -1, SrcW = 0, SrcH = 0;
    int32_t Width = 0, Height = 0;
    std::vector<uint32_t> Pixels;
};

// Finds the first bitmap record (StretchDIBits or DIB StretchBlt) of the
// metafile and decodes its uncompressed DIB.
bool FirstBitmap(const std::string& wmf, TWmfBitmap& out) {
    if (wmf.size() < 18) return false;
    // The header gives its own length in 16-bit words, hence the doubling; the records start right
    // behind it.
    size_t at = Le(wmf, 2, 2) * 2;
    while (at + 6 <= wmf.size()) {
        const size_t size = size_t(Le(wmf, at, 4)) * 2;
        const uint32_t function = Le(wmf, at + 4, 2);
        // The size counts the six bytes of the record's own head. A smaller one would let the loop
        // stand still, and a larger one than the file holds would lead the reads past its end.
        // Function 0 is the closing record.
        if (size < 6 || at + size > wmf.size() || function == 0) return false;
        if (function == 0x0F43 || function == 0x0B41) {
            // Only StretchDIBits has a colour usage word, so its rectangles start 12 bytes into
            // the record and those of the other kind 10 bytes in.
            size_t p = at + 6 + 4 + (function == 0x0F43 ? 2 : 0);  // the raster operation, the colour usage
            auto word = [&](size_t i) { return int32_t(int16_t(Le(wmf, p + 2 * i, 2))); };
            // Metafile records store their parameters in reverse, so each height comes before its
            // width and each y before its x.
            out.SrcH = word(0), out.SrcW = word(1), out.SrcY = word(2), out.SrcX = word(3);
            out.DestH = word(4), out.DestW = word(5);
            // The rectangles take eight words; the last two, the destination's y and x, are passed
            // over. The bitmap header follows.
            p += 16;
            const uint32_t header = Le(wmf, p, 4);
            out.Width = int32_t(Le(wmf, p + 4, 4));
            // The sign tells the row order: a positive height means that the bottom row is stored
            // first.
            const int32_t height = int32_t(Le(wmf, p + 8, 4));
            const int32_t depth = int32_t(Le(wmf, p + 14, 2));
            if (Le(wmf, p + 16, 4) != 0 || out.Width <= 0 || height == 0) return false;  // compressed
            out.Height = std::abs(height);
            uint32_t colours = Le(wmf, p + 32, 4);
            // A count of 0 stands for the full palette of the depth, such as 16 entries at 4 bits.
            if (depth <= 8 && colours == 0) colours = 1u << depth;
            const size_t table = p + header;
            const size_t bits = table + (depth <= 8 ? colours * 4 : 0);
            // Rows are padded to four bytes. A width of 37 at 24 bits is 888 bits, or 111 bytes,
            // and the stride becomes 112.
            const size_t stride = (size_t(out.Width) * size_t(depth) + 31) / 32 * 4;
            // Checked before any pixel is read, as Le itself does not look at the end of the data.
            if (bits + stride * size_t(out.Height) > at + size) return false;
            for (int32_t y = 0; y < out.Height; ++y) {
                const size_t row = bits + stride * size_t(height > 0 ? out.Height - 1 - y : y);
                for (int32_t x = 0; x < out.Width; ++x) {
                    uint32_t bgr = 0;
                    if (depth == 24 || depth == 32) {
                        bgr = Le(wmf, row + size_t(x) * size_t(depth / 8), 3);
                    } else if (depth == 8 || depth == 4 || depth == 1) {
                        const size_t bit = size_t(x) * size_t(depth);
                        const uint32_t index =
                                (uint8_t(wmf[row + bit / 8]) >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
                        bgr = Le(wmf, table + 4 * index, 3);
                    } else {
                        // Other depths are not decoded. On false, out may already be partly
                        // filled, so it counts only when the function returns true.
                        return false;
                    }
                    out.Pixels.push_back(bgr);  // little-endian blue, green, red reads as 0xRRGGBB
                }
            }
            return true;
        }
        at += size;
    }
    return false;
}

// The bytes of the first \\wmetafile picture of a save.
std::string FirstWindowsMetafile(const std::string& rtf) {
    size_t at = rtf.find("\\wmetafile8");
    if (at == std::string::npos) return {};
    // The digits begin after the first blank behind the keyword, so the control words in between
    // must follow each other without blanks.
    at = rtf.find(' ', at);
    std::string bytes;
    // Takes hex digits only, which the loop checks first. Setting bit 0x20 makes a letter lower
    // case, so F and f both give 15.
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = at + 1; i < rtf.size() && rtf[i] != '}';) {
        // Skips line breaks and the like between bytes; the two digits of one byte must stand
        // together.
        if (!std::isxdigit(uint8_t(rtf[i]))) {
            ++i;
            continue;
        }
        bytes += char(digit(rtf[i]) << 4 | digit(rtf[i + 1]));
        i += 2;
    }
    return bytes;
}

// A PNG or JPEG written as a Windows metafile keeps every pixel: the
// metafile draws the whole bitmap, and reading it back gives the picture the
// pixel size it had.
TEST(RtfPictures, BitmapConvertedToWindowsMetafileKeepsEveryPixel) {
    const TFixedSaveClock clock;
    const int32_t options = LoadSaveOptions.Flags;
    // Without compact output, PNG and JPEG pictures are saved as Windows metafiles, which is the
    // conversion under test.
    SetOptionBit(LoadSaveOptions.Flags, kLoadSaveCompactRtf, false);
    struct TCase {
        std::string Name, Kind, Bytes;
        int32_t Width, Height;
        std::vector<uint32_t> Pixels;  // 0xRRGGBB, top row first
    };
    std::vector<TCase> cases;
    // Width and height differ, so swapping them would show. At 24 bits the rows take 111 and 57
    // bytes, neither a multiple of four, so the row padding is exercised too.
    for (auto [w, h] : {std::pair{37, 23}, std::pair{19, 41}}) {
        TCase c{"png " + std::to_string(w) + " x " + std::to_string(h), "\\pngblip", KnownPng(w, h), w, h, {}};
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) c.Pixels.push_back(KnownPixel(x, y));
        cases.push_back(std::move(c));
    }
    {
        TCase c{"jpeg",
                "\\jpegblip",
                ReadFileBytes(std::string(VLX_TEST_DATA) + "/pictures/corpus_pydocx_comments.jpeg"),
                0,
                0,
                {}};
        TJPEGImage jpeg;
        TMemoryStream stream;
        stream.Write(c.Bytes.data(), int32_t(c.Bytes.size()));
        // Writing leaves the position at the end; loading has to start from the first byte.
        stream.Position = 0;
        jpeg.LoadFromStream(stream);
        c.Width = jpeg.GetWidth();
        c.Height = jpeg.GetHeight();
        // JPEG is lossy, so the expected colours are those the program's own decoder yields, not
        // those of some source picture.
        TCanvas* canvas = jpeg.Bitmap()->GetCanvas();
        for (int32_t y = 0; y < c.Height; ++y)
            for (int32_t x = 0; x < c.Width; ++x) {
                const COLORREF bgr = canvas->GetPixel(x, y);
                // A COLORREF has red in its lowest byte. Red and blue change places and green
                // stays: 0x0000FF becomes 0xFF0000.
                c.Pixels.push_back((bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF));
            }
        cases.push_back(std::move(c));
    }
    // Shown at its own size, smaller and larger than its pixels.
    for (const TCase& c : cases)
        for (const char* goal : {"", "\\picwgoal300\\pichgoal200", "\\picwgoal2880\\pichgoal4000"}) {
            SCOPED_TRACE(c.Name + goal);
            const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard a{\\pict" + c.Kind +
                                    goal + " " + Hex(c.Bytes) + "} b\\par}";
            TDoc a(false), b(false);
            ASSERT_NE(ReadRtfText(a, rtf), 0);
            ASSERT_EQ(a.Shapes.Count, 1);
            const TShape& original = *a.Shapes.Item(0);
            // PictureWidth counts pixels and does not depend on the goal size, so one expected
            // value serves all three goals.
            ASSERT_EQ(original.PictureWidth, c.Width);
            const std::string saved = SavedRtf(a);
            TWmfBitmap bitmap;
            ASSERT_TRUE(FirstBitmap(FirstWindowsMetafile(saved), bitmap));
            EXPECT_EQ(bitmap.Width, c.Width);
            EXPECT_EQ(bitmap.Height, c.Height);
            EXPECT_EQ(bitmap.SrcX, 0);
            EXPECT_EQ(bitmap.SrcY, 0);
            // The source rectangle has to cover the whole bitmap whatever the goal; a picture cut
            // or reduced to its shown size would fail here.
            EXPECT_EQ(bitmap.SrcW, c.Width);
            EXPECT_EQ(bitmap.SrcH, c.Height);
            // The loop below indexes both lists by the same number, so their lengths must agree
            // first.
            ASSERT_EQ(bitmap.Pixels.size(), c.Pixels.size());
            // Wrong pixels are counted, so that a bad picture gives one failure with a number and
            // not one for each pixel.
            size_t wrong = 0;
            for (size_t i = 0; i < c.Pixels.size(); ++i) wrong += bitmap.Pixels[i] != c.Pixels[i];
            EXPECT_EQ(wrong, 0u);

            ASSERT_NE(ReadRtfText(b, saved), 0);
            ASSERT_EQ(b.Shapes.Count, 1);
            const TShape& reopened = *b.Shapes.Item(0);
            EXPECT_EQ(reopened.Graphic->Kind, kPictureMetafile);
            // The picture is a metafile now, yet it must still report the pixel size of the bitmap
            // inside it.
            EXPECT_EQ(reopened.PictureWidth, c.Width);
            EXPECT_EQ(reopened.PictureHeight, c.Height);
            EXPECT_EQ(reopened.Props.NaturalWidth, original.Props.NaturalWidth);
            EXPECT_EQ(reopened.Props.NaturalHeight, original.Props.NaturalHeight);
        }
    LoadSaveOptions.Flags = options;
}

// Runs the parameterised test twice: false saves pictures as metafiles, true in their own format.
// The names printed for the runs say which.
INSTANTIATE_TEST_SUITE_P(Options, RtfPicturesRoundTrip, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "NativePictures" : "Metafiles"; });

}  // namespace
}  // namespace vlx
