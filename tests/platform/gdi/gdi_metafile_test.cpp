// Metafiles: recording a drawing and playing it back gives the pixels of
// drawing it directly; files and bytes round-trip; the Windows format plays
// and converts; malformed data is refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/pixels.h"
#include "tests/platform/gdi/gdi_test_util.h"

namespace vlx::platform::test {
namespace {

// At the reference device's 96 dpi, 192 pixels are two inches, so kFrame comes to 192 * 2540 / 96
// = 5080. A picture with that frame played into a kSize rectangle is drawn at scale 1, which is
// what lets tests compare pixels exactly.
constexpr int kSize = 192;
// The frame of a kSize-pixel picture on the 96-dpi reference device, 0.01 mm.
constexpr LONG kFrame = kSize * 2540 / 96;

// A drawing that touches most kinds of record.
void DrawScene(HDC dc) {
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    HPEN dashed = CreatePen(PS_DASH, 1, kBlue);
    // A geometric pen takes its colour from a LOGBRUSH instead of a COLORREF, so the green is
    // given here and not in the pen call.
    const LOGBRUSH solidGreen{BS_SOLID, RGB(0, 128, 0), 0};
    HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 5, &solidGreen, 0, nullptr);
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(128, 0, 128));

    // The DC's own pen and brush are kept so they can be selected again at the end; the objects
    // made here must be out of the DC before they are deleted.
    HGDIOBJ oldPen = SelectObject(dc, red);
    HGDIOBJ oldBrush = SelectObject(dc, yellow);
    Rectangle(dc, 4, 4, 60, 40);
    Ellipse(dc, 64, 4, 120, 40);
    RoundRect(dc, 124, 4, 188, 40, 16, 12);
    SelectObject(dc, hatch);
    SetBkMode(dc, TRANSPARENT);
    const POINT star[5] = {{30, 44}, {44, 90}, {6, 60}, {54, 60}, {16, 90}};
    // The star's edges cross one another, and the winding rule fills the five-sided middle as
    // well. The default alternate rule would leave it empty, so a lost fill mode shows in the
    // pixels.
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, star, 5);
    SelectObject(dc, dashed);
    const POINT zigzag[4] = {{64, 50}, {80, 90}, {96, 50}, {112, 90}};
    Polyline(dc, zigzag, 4);
    SelectObject(dc, wide);
    const POINT curve[4] = {{120, 90}, {140, 40}, {170, 110}, {186, 50}};
    PolyBezier(dc, curve, 4);
    MoveToEx(dc, 4, 100, nullptr);
    LineTo(dc, 60, 120);
    SelectObject(dc, red);
    SelectObject(dc, yellow);
    // The last four numbers are two points that only give directions from the centre, and the arc
    // runs counterclockwise between them by default. Here it goes from the upper right over the
    // top to the upper left; the Arc below likewise draws the upper half of its ellipse.
    Pie(dc, 64, 96, 110, 140, 110, 96, 64, 96);
    Chord(dc, 114, 96, 160, 140, 160, 140, 114, 96);
    Arc(dc, 162, 96, 188, 140, 188, 118, 162, 118);

    // Rectangles of the window manager and raster operations.
    const RECT block{4, 146, 40, 170};
    FillRect(dc, &block, hatch);
    // DSTINVERT uses no brush: the result depends on the pixels already there, so playback must
    // reach this point with the same picture underneath.
    PatBlt(dc, 44, 146, 30, 24, DSTINVERT);
    SetPixel(dc, 80, 150, kBlue);

    // A bitmap from a memory DC, and a DIB stretched.
    TCanvas32 source(16, 16, kGreen);
    // Index i * 16 + i walks the diagonal of the 16-pixel rows, for example 51 for the pixel (3,
    // 3). A diagonal makes a shifted or mirrored copy visible, which a plain fill would not.
    for (int i = 0; i < 16; ++i) source.Bits[i * 16 + i] = 0x0000FF;
    BitBlt(dc, 84, 146, 16, 16, source.DC, 0, 0, SRCCOPY);
    BITMAPINFO info = Info32(4, 4);
    uint32_t bits[16];
    // With four pixels to a row, i % 2 gives vertical stripes, and stretching 4 to 24 makes each
    // stripe 6 pixels wide.
    for (int i = 0; i < 16; ++i) bits[i] = i % 2 ? 0xFF0000 : 0x00FFFF;
    StretchDIBits(dc, 104, 146, 24, 24, 0, 0, 4, 4, bits, &info, DIB_RGB_COLORS, SRCCOPY);

    // Saved states, clipping, a moved origin and a path.
    SaveDC(dc);
    // The clip is set while the origin is still 0, so its numbers are device pixels. After the
    // origin moves to (130, 140) the same call would clip from x = 262 on, outside the 192-pixel
    // picture.
    IntersectClipRect(dc, 132, 144, 188, 188);
    SetViewportOrgEx(dc, 130, 140, nullptr);
    BeginPath(dc);
    MoveToEx(dc, 2, 2, nullptr);
    LineTo(dc, 56, 10);
    LineTo(dc, 30, 60);
    CloseFigure(dc);
    // With the moved origin this ellipse covers x 150 to 200 and y 160 to 210, so it runs past the
    // clip and past the picture. It is a second figure of the same path, next to the closed
    // triangle.
    Ellipse(dc, 20, 20, 70, 70);
    EndPath(dc);
    StrokeAndFillPath(dc);
    // Level -1 takes back the latest SaveDC, dropping both the clip and the moved origin; the
    // region that follows depends on starting from the unshifted state.
    RestoreDC(dc, -1);
    HRGN clip = CreateEllipticRgn(0, 172, 60, 192);
    SelectClipRgn(dc, clip);
    // The block ends at y = 170 and the elliptic clip starts at 172, so this fill must leave no
    // pixel. Yellow over the hatched block would mean that the clip was lost.
    FillRect(dc, &block, yellow);
    const RECT low{0, 170, 70, 192};
    // This rectangle covers the whole elliptic region, so the black shape that appears is the
    // region itself.
    FillRect(dc, &low, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);

    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(red);
    DeleteObject(dashed);
    DeleteObject(wide);
    DeleteObject(yellow);
    DeleteObject(hatch);
}

// Records the scene into a metafile kept in memory and hands the handle to the caller, who must
// delete it. The description literal holds two strings, and its implicit terminator supplies the
// second closing null. The check is EXPECT because gtest's ASSERT macros return without a value
// and cannot be used in a function that returns one.
HENHMETAFILE RecordScene() {
    const RECT frame{0, 0, kFrame, kFrame};
    HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, &frame, u"Vellumix\0Scene\0");
    EXPECT_NE(recorder, nullptr);
    DrawScene(recorder);
    return CloseEnhMetaFile(recorder);
}

// Pixels that differ between two canvases of the same size.
int Differences(const TCanvas32& a, const TCanvas32& b) {
    int n = 0;
    // The top byte of a 32-bit pixel is not part of its colour, so it is masked off and only red,
    // green and blue are compared.
    for (int i = 0; i < a.Width * a.Height; ++i) n += (a.Bits[i] & 0xFFFFFF) != (b.Bits[i] & 0xFFFFFF);
    return n;
}

// The same DrawScene runs once on a canvas and once on a recorder. Since the frame matches the
// canvas at 96 dpi, playback needs no scaling and not a single pixel may differ.
TEST(GdiMetafile, PlayingARecordingGivesTheSamePixels) {
    TCanvas32 direct(kSize, kSize);
    DrawScene(direct.DC);
    HENHMETAFILE emf = RecordScene();
    ASSERT_NE(emf, nullptr);
    TCanvas32 played(kSize, kSize);
    const RECT all{0, 0, kSize, kSize};
    EXPECT_TRUE(PlayEnhMetaFile(played.DC, emf, &all));
    EXPECT_EQ(Differences(direct, played), 0);
    EXPECT_GT(direct.Count(kWhite), 1000);  // the scene did not paint everything
    DeleteEnhMetaFile(emf);
}

// Asks for the size with a null buffer, then fetches the bytes into a vector of that size; the
// second call must report the same count. The handle stays the caller's.
std::vector<BYTE> Bits(HENHMETAFILE emf) {
    std::vector<BYTE> out(GetEnhMetaFileBits(emf, 0, nullptr));
    EXPECT_EQ(GetEnhMetaFileBits(emf, UINT(out.size()), out.data()), out.size());
    return out;
}

// Uses the same two calls as Bits, but converts to the Windows format. The mapping mode passed
// here is the one the tests put in METAFILEPICT when they convert back.
std::vector<BYTE> WinBits(HENHMETAFILE emf) {
    std::vector<BYTE> out(GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, nullptr));
    EXPECT_EQ(GetWinMetaFileBits(emf, UINT(out.size()), out.data(), MM_ANISOTROPIC, nullptr), out.size());
    return out;
}

// The records of a Windows-format metafile without its comment escapes.
std::vector<BYTE> WithoutComments(const std::vector<BYTE>& wmf) {
    // The header is nine 16-bit words, 18 bytes, and is copied unchanged; the records start right
    // after it.
    std::vector<BYTE> out(wmf.begin(), wmf.begin() + 18);
    // A record begins with a 32-bit size and a 16-bit function number, so fewer than 6 remaining
    // bytes cannot hold another one.
    for (size_t at = 18; at + 6 <= wmf.size();) {
        uint32_t words;
        std::memcpy(&words, &wmf[at], 4);
        const uint16_t function = uint16_t(wmf[at + 4] | wmf[at + 5] << 8);
        if (function != META_ESCAPE)
            out.insert(out.end(), wmf.begin() + ptrdiff_t(at), wmf.begin() + ptrdiff_t(at + words * 2));
        // The size counts 16-bit words and includes the record's own header: a record of 5 words
        // moves the position by 10 bytes. The input must come from a well-formed metafile, as the
        // walk relies on these sizes.
        at += words * 2;
    }
    // Byte 6 of the header holds the total size in words. It has to be written again because
    // dropping the escapes made the data shorter; the other header fields keep their values.
    const uint32_t words = uint32_t(out.size() / 2);
    std::memcpy(&out[6], &words, 4);
    return out;
}

// Converting drawing records to the Windows format and back could not give identical bytes, so
// equality here shows that the enhanced metafile travels inside the comment escapes.
// WindowsFormatRecordsPlayLikeTheOriginal strips those escapes to test the ordinary records
// instead.
TEST(GdiMetafile, WindowsFormatCarriesTheEnhancedMetafileBack) {
    HENHMETAFILE emf = RecordScene();
    const std::vector<BYTE> wmf = WinBits(emf);
    ASSERT_GT(wmf.size(), 18u);
    const METAFILEPICT picture{MM_ANISOTROPIC, kFrame, kFrame, nullptr};
    HENHMETAFILE back = SetWinMetaFileBits(UINT(wmf.size()), wmf.data(), nullptr, &picture);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Bits(back), Bits(emf));
    DeleteEnhMetaFile(back);
    DeleteEnhMetaFile(emf);
}

TEST(GdiMetafile, WindowsFormatBytesStreamInPieces) {
    HENHMETAFILE emf = RecordScene();
    const std::vector<BYTE> whole = WinBits(emf);
    ASSERT_GT(whole.size(), 18u);
    std::vector<BYTE> streamed;
    size_t pieces = 0;
    // The callback receives consecutive pieces and appends them, so the joined pieces must equal
    // what the buffer call returned, and the return value must be their total length.
    const UINT written = WriteWinMetaFileBits(emf, MM_ANISOTROPIC, nullptr, [&](const BYTE* data, size_t n) {
        streamed.insert(streamed.end(), data, data + n);
        ++pieces;
    });
    EXPECT_EQ(written, whole.size());
    EXPECT_EQ(streamed, whole);
    EXPECT_GT(pieces, 2u);  // the header, then record by record
    // A buffer one byte too short must make the call return 0, not a shortened count.
    std::vector<BYTE> small(whole.size() - 1);
    EXPECT_EQ(GetWinMetaFileBits(emf, UINT(small.size()), small.data(), MM_ANISOTROPIC, nullptr), 0u);
    DeleteEnhMetaFile(emf);
}

// PackDib converts a rectangle of a surface in one go, while PackDibInfo prepares a TDibRows whose
// Pack converts chosen rows. The test holds the two paths together: same header, same byte count,
// and the same bytes whatever the number of rows per call.
TEST(GdiMetafile, DibRowsPackInPiecesAsAWhole) {
    using namespace vlx::platform::gdi;
    // The rectangles cover the whole surface, a part of it, one sticking out on all sides and one
    // wholly outside. In the 4-bit and 1-bit cases the left edge does not fall on a byte boundary,
    // so pixels have to be shifted into place.
    struct Case {
        int bpp;
        RECT rect;
    } cases[] = {
            {24, {0, 0, 13, 9}}, {24, {3, 2, 10, 7}}, {24, {-4, -3, 8, 12}}, {24, {20, 20, 25, 23}},
            {4, {1, 0, 12, 9}},  {1, {-2, 1, 11, 6}}, {32, {0, 0, 13, 9}},
    };
    for (const Case& c : cases) {
        TSurface surface;
        surface.Format.Bpp = c.bpp;
        if (c.bpp <= 8) surface.Format.Colors = DefaultColorTable(c.bpp);
        surface.Width = 13;
        surface.Height = 9;
        // DIB rows are padded to a multiple of 4 bytes: 13 pixels at 24 bits take 39 bytes and so
        // a stride of 40.
        surface.Stride = int(DibStride(13, c.bpp));
        surface.TopDown = false;
        std::vector<uint8_t> pixels(size_t(surface.Stride) * 9);
        // 37 is odd, so the values run through all 256 bytes before repeating (11, 48, 85 and on),
        // and a row or byte taken from the wrong place is likely to differ.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 37 + 11);
        surface.Bits = pixels.data();
        std::vector<uint8_t> info, whole, rowsInfo;
        ASSERT_TRUE(PackDib(surface, c.rect, nullptr, info, whole)) << c.bpp;
        TDibRows rows;
        ASSERT_TRUE(PackDibInfo(surface, c.rect, nullptr, rowsInfo, rows));
        EXPECT_EQ(rowsInfo, info);
        ASSERT_EQ(rows.Bytes(), whole.size());
        // Two results of nothing but zeros would also be equal, so the packed bytes must hold
        // something. The rectangle to the right of the surface is excused, having no source
        // pixels.
        EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [](uint8_t b) { return b != 0; }) ||
                    c.rect.left >= surface.Width);
        for (int chunk : {1, 2, 4}) {
            // The buffer starts as 0xAA so that a byte Pack fails to write, row padding included,
            // shows up as a difference from the whole result.
            std::vector<uint8_t> pieces(rows.Bytes(), 0xAA);
            // The last piece may be shorter: 9 rows in chunks of 4 are packed as 4, 4 and 1. Each
            // piece goes to the place its first row has in the whole.
            for (int first = 0; first < rows.Count; first += chunk)
                rows.Pack(first, std::min(chunk, rows.Count - first), pieces.data() + size_t(first) * rows.Stride);
            EXPECT_EQ(pieces, whole) << c.bpp << " rows " << chunk;
        }
    }
}

TEST(GdiMetafile, WindowsFormatRecordsPlayLikeTheOriginal) {
    HENHMETAFILE emf = RecordScene();
    // Without the escapes the loader has only the Windows-format drawing records to convert, so
    // this exercises both conversions in earnest.
    const std::vector<BYTE> wmf = WithoutComments(WinBits(emf));
    const METAFILEPICT picture{MM_ANISOTROPIC, kFrame, kFrame, nullptr};
    HENHMETAFILE converted = SetWinMetaFileBits(UINT(wmf.size()), wmf.data(), nullptr, &picture);
    ASSERT_NE(converted, nullptr);
    TCanvas32 direct(kSize, kSize);
    DrawScene(direct.DC);
    TCanvas32 played(kSize, kSize);
    const RECT all{0, 0, kSize, kSize};
    EXPECT_TRUE(PlayEnhMetaFile(played.DC, converted, &all));
    // The round trip through the Windows format may move an edge slightly, so a few pixels are
    // allowed to differ: fewer than 192 of the 36864 in the picture.
    EXPECT_LT(Differences(direct, played), kSize);
    DeleteEnhMetaFile(converted);
    DeleteEnhMetaFile(emf);
}

std::string DataFile(const char* name) { return std::string(VLX_TEST_DATA) + "/metafiles/" + name; }

// A file that cannot be opened gives an empty vector and no error, which is why CorpusPicturesPlay
// asserts that the data is not empty before using it.
std::vector<BYTE> ReadData(const char* name) {
    std::ifstream in(DataFile(name), std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// Widens byte by byte, which is correct for ASCII paths only; a multi-byte character would be
// split into several units.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Pictures from documents of other programs play and show their content:
// drawn pixels where the picture has them, text included.
TEST(GdiMetafile, CorpusPicturesPlay) {
    struct TCase {
        const char* Name;
        RECT Content;  // of the 300 x 300 rendering
        int Drawn;     // pixels at least that are not white there
    };
    // clang-format off
    const TCase cases[] = {
        {"rtfpipe_issue46.wmf", {0, 0, 300, 300}, 40000},           // a rectangle and a circle
        {"rtfjs_simplepict.wmf", {40, 80, 260, 200}, 5000},         // a bitmap of a logo
        {"poi_drawing.wmf", {0, 200, 300, 290}, 1000},              // an icon's caption, as text
        {"poi_various_pictures.wmf", {50, 50, 250, 250}, 20000},    // a drawing of polygons
        {"poi_various_pictures.emf", {50, 50, 250, 250}, 10000},    // a drawing of poly-polygons
        {"docx4j_thumbnail.emf", {30, 5, 200, 35}, 150},            // a page thumbnail with two lines of text
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<BYTE> data = ReadData(c.Name);
        ASSERT_FALSE(data.empty());
        // The extension picks the loader: enhanced files are opened by path, Windows-format ones
        // are converted from the bytes with no picture size given. Both must end up with a frame
        // of positive width.
        const bool enhanced = std::string(c.Name).ends_with(".emf");
        HENHMETAFILE emf = enhanced ? GetEnhMetaFileW(Wide(DataFile(c.Name)).c_str())
                                    : SetWinMetaFileBits(UINT(data.size()), data.data(), nullptr, nullptr);
        ASSERT_NE(emf, nullptr);
        ENHMETAHEADER header{};
        ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof(header), &header), sizeof(header));
        EXPECT_GT(header.rclFrame.right, header.rclFrame.left);
        TCanvas32 canvas(300, 300);
        const RECT all{0, 0, 299, 299};
        EXPECT_TRUE(PlayEnhMetaFile(canvas.DC, emf, &all));
        const RECT& r = c.Content;
        const int area = (r.right - r.left) * (r.bottom - r.top);
        // Counts the pixels in the content box that are not white. In the first case the box has
        // 90000 pixels, so at most 49999 of them may be white.
        EXPECT_GT(area - canvas.Count(kWhite, r.left, r.top, r.right, r.bottom), c.Drawn);
        DeleteEnhMetaFile(emf);
    }
}

// Enhanced-metafile bytes written field by field: a header, the records
// added, an end record.
class TEmfBytes {
public:
    explicit TEmfBytes(RECT frame = RECT{0, 0, kFrame, kFrame}) {
        // These 27 words are the 108-byte header: type, size, bounds, frame, signature, version
        // and so on. Words 12 and 13, the byte and record totals, stay 0 until Bytes fills them
        // in. Word 14 allows 4 handles, slot 0 being the metafile itself. The device of 1920
        // pixels over 508 mm gives 96 dpi.
        const uint32_t header[27] = {EMR_HEADER,
                                     108,
                                     0,
                                     0,
                                     kSize - 1,
                                     kSize - 1,
                                     uint32_t(frame.left),
                                     uint32_t(frame.top),
                                     uint32_t(frame.right),
                                     uint32_t(frame.bottom),
                                     ENHMETA_SIGNATURE,
                                     0x10000,
                                     0,
                                     0,
                                     4,
                                     0,
                                     0,
                                     0,
                                     1920,
                                     1080,
                                     508,
                                     286,
                                     0,
                                     0,
                                     0,
                                     508000,
                                     285750};
        Words_.assign(header, header + 27);
    }
    // The size field counts bytes and includes the type and size words themselves, so a rectangle
    // with four parameters gets 8 + 4 * 4 = 24. Returning the object lets calls be chained.
    TEmfBytes& Add(uint32_t type, std::vector<uint32_t> params) {
        Words_.push_back(type);
        Words_.push_back(uint32_t(8 + params.size() * 4));
        Words_.insert(Words_.end(), params.begin(), params.end());
        ++Records_;
        return *this;
    }
    // A record whose size field says `size` whatever its words.
    TEmfBytes& AddRaw(std::vector<uint32_t> words) {
        Words_.insert(Words_.end(), words.begin(), words.end());
        return *this;
    }
    // Works on a copy, so the builder can go on being used. The totals are set after the end
    // record is in place; the 2 added to the count stands for the header and the end record. One
    // rectangle gives 27 + 6 + 5 = 38 words, so 152 bytes and 3 records.
    std::vector<BYTE> Bytes(bool end = true) const {
        std::vector<uint32_t> w = Words_;
        if (end) w.insert(w.end(), {EMR_EOF, 20, 0, 16, 20});
        w[12] = uint32_t(w.size() * 4);
        w[13] = Records_ + 2;
        std::vector<BYTE> out(w.size() * 4);
        for (size_t i = 0; i < w.size(); ++i)
            for (int k = 0; k < 4; ++k) out[i * 4 + size_t(k)] = BYTE(w[i] >> (8 * k));
        // Each word is written lowest byte first, as the format requires, whatever the byte order
        // of the machine.
        return out;
    }
    // Lets a test change header words directly, such as the handle count in word 14. Changes to
    // words 12 and 13 do not last, because Bytes overwrites them.
    std::vector<uint32_t>& Words() { return Words_; }

private:
    std::vector<uint32_t> Words_;
    uint32_t Records_ = 0;
};

HENHMETAFILE Load(const std::vector<BYTE>& bytes) { return SetEnhMetaFileBits(UINT(bytes.size()), bytes.data()); }

// Packs a point as the 16-bit records store it, x in the low half. Casting through uint16_t keeps
// a negative x out of y's half: Pack16(-1, 2) is 0x0002FFFF.
uint32_t Pack16(int x, int y) { return uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16; }

TEST(GdiMetafile, MalformedEnhancedMetafilesAreRefused) {
    // The unchanged bytes are loaded first. Each case then alters one field of a fresh copy, so a
    // refusal can only come from that field.
    std::vector<BYTE> good = TEmfBytes().Add(EMR_RECTANGLE, {1, 1, 10, 10}).Bytes();
    HENHMETAFILE ok = Load(good);
    ASSERT_NE(ok, nullptr);
    DeleteEnhMetaFile(ok);
    struct TCase {
        const char* Name;
        size_t Offset;  // of a 32-bit field to change
        uint32_t Value;
    };
    // The rectangle follows the 108-byte header directly, so its type is at 108 and its size, 24
    // when correct, at 112.
    const size_t record = 108;  // the rectangle's record
    // clang-format off
    const TCase cases[] = {
        {"not a header", 0, EMR_EOF},          {"no signature", 40, 0x12345678},
        {"header size odd", 4, 110},           {"header past the end", 4, 0x10000},
        {"total past the end", 48, 0x10000},   {"total below the header", 48, 100},
        {"record size zero", record + 4, 0},   {"record size past the end", record + 4, 0x7FFFFFF0},
        {"record size unaligned", record + 4, 26}, {"a second header", record, EMR_HEADER},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<BYTE> bad = good;
        for (int k = 0; k < 4; ++k) bad[c.Offset + size_t(k)] = BYTE(c.Value >> (8 * k));
        EXPECT_EQ(Load(bad), nullptr);
    }
    // Even the shortest enhanced header, which ends after the device's size in millimetres, takes
    // 22 words or 88 bytes, so 87 cannot hold one.
    EXPECT_EQ(SetEnhMetaFileBits(87, good.data()), nullptr);
    EXPECT_EQ(SetEnhMetaFileBits(0, nullptr), nullptr);
}

TEST(GdiMetafile, RecordsThatDoNotHoldWhatTheyClaimAreSkipped) {
    // Counts past the record, a region past the record, a DIB whose bits
    // are missing; the rectangle after them still plays.
    TEmfBytes emf;
    // The record sizes are correct, so the metafile loads; it is the contents that lie. This one
    // claims 0x7FFFFFFF points and holds two.
    emf.Add(EMR_POLYLINE16, {0, 0, 10, 10, 0x7FFFFFFF, Pack16(1, 1), Pack16(5, 5)});
    emf.Add(EMR_POLYPOLYGON16, {0, 0, 10, 10, 2, 3, 1, 2, Pack16(1, 1), Pack16(5, 5), Pack16(1, 5)});
    // Claims 65535 bytes of region data but holds just the 32-byte region header, without the
    // rectangle it announces. Were its 1 x 1 bounds taken as the clip, the red rectangle at the
    // end would vanish.
    emf.Add(EMR_EXTSELECTCLIPRGN, {0xFFFF, RGN_COPY, 32, 1, 1, 16, 0, 0, 1, 1});
    // The bitmap header ends at offset 120, where the pixels should start, but only 4 bytes follow
    // it and not the 0x7FFFFFF0 claimed.
    emf.Add(EMR_STRETCHDIBITS, {0,       0, 10, 10, 0, 0, 0,        0, 4, 4, 80, 40, 120, 0x7FFFFFF0, DIB_RGB_COLORS,
                                SRCCOPY, 4, 4,  40, 4, 4, 0x200001, 0, 0, 0, 0,  0,  0,   0});
    emf.Add(EMR_CREATEBRUSHINDIRECT, {1, BS_SOLID, kRed, 0});
    emf.Add(EMR_SELECTOBJECT, {1});
    emf.Add(EMR_SELECTOBJECT, {0xFFFF});     // no such object
    emf.Add(EMR_DELETEOBJECT, {0x7FFF});     // nor this
    emf.Add(EMR_RESTOREDC, {uint32_t(-5)});  // more than was saved
    emf.Add(EMR_RECTANGLE, {20, 20, 60, 60});
    HENHMETAFILE handle = Load(emf.Bytes());
    ASSERT_NE(handle, nullptr);
    TCanvas32 canvas(kSize, kSize);
    const RECT all{0, 0, kSize, kSize};
    EXPECT_FALSE(PlayEnhMetaFile(canvas.DC, handle, &all));  // some records were refused
    EXPECT_EQ(canvas.At(40, 40), kRed);
    // The point (5, 5) lies in the area the refused records name, so white shows that they painted
    // nothing there.
    EXPECT_EQ(canvas.At(5, 5), kWhite);
    DeleteEnhMetaFile(handle);
}

// The DC a metafile plays on keeps its own state.
TEST(GdiMetafile, PlayingLeavesTheDCAsItWas) {
    TEmfBytes emf;
    emf.Add(EMR_SETMAPMODE, {MM_HIMETRIC});
    emf.Add(EMR_CREATEPEN, {1, PS_SOLID, 3, 0, kBlue});
    emf.Add(EMR_SELECTOBJECT, {1});
    emf.Add(EMR_SETTEXTCOLOR, {kGreen});
    emf.Add(EMR_INTERSECTCLIPRECT, {0, 0, 10, 10});
    // The metafile has saved nothing at this point, so this must not pop a state that belongs to
    // the DC's owner. The SAVEDC after it has no matching restore, and the player has to unwind
    // it.
    emf.Add(EMR_RESTOREDC, {uint32_t(-1)});
    emf.Add(EMR_SAVEDC, {});
    emf.Add(EMR_SETWINDOWORGEX, {5, 5});
    HENHMETAFILE handle = Load(emf.Bytes());
    TCanvas32 canvas(kSize, kSize);
    HPEN pen = CreatePen(PS_DOT, 1, kRed);
    SelectObject(canvas.DC, pen);
    SetTextColor(canvas.DC, kRed);
    IntersectClipRect(canvas.DC, 10, 10, 100, 100);
    const RECT all{0, 0, kSize, kSize};
    PlayEnhMetaFile(canvas.DC, handle, &all);
    EXPECT_EQ(GetCurrentObject(canvas.DC, OBJ_PEN), pen);
    EXPECT_EQ(GetTextColor(canvas.DC), kRed);
    EXPECT_EQ(GetMapMode(canvas.DC), MM_TEXT);
    EXPECT_EQ(GetGraphicsMode(canvas.DC), GM_COMPATIBLE);
    RECT box;
    // The metafile's clip of 0 to 10 does not meet the DC's 10 to 100, so a clip that leaked out
    // would leave the box empty.
    EXPECT_EQ(GetClipBox(canvas.DC, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.right, 100);
    POINT origin;
    GetWindowOrgEx(canvas.DC, &origin);
    EXPECT_EQ(origin.x, 0);
    SelectObject(canvas.DC, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    DeleteEnhMetaFile(handle);
}

// The frame maps onto the play rectangle; the metafile's own mapping mode
// and clip regions (in its device units) scale with it.
TEST(GdiMetafile, PlaysScaledIntoItsRectangle) {
    // One inch is 96 device pixels and is played into 192, so everything is enlarged twice.
    const RECT frame{0, 0, 2540, 2540};  // one inch
    HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    SetMapMode(recorder, MM_HIMETRIC);  // 0.01 mm, y upwards
    HBRUSH blue = CreateSolidBrush(kBlue);
    SelectObject(recorder, blue);
    SelectObject(recorder, GetStockObject(NULL_PEN));
    // A region is in device units even under MM_HIMETRIC, so 48 is half of the 96-pixel picture
    // and must become 96 when played.
    HRGN left = CreateRectRgn(0, 0, 48, 96);  // device units: the left half
    SelectClipRgn(recorder, left);
    // The height is negative because y points upwards in this mode. Played, the square spans 192
    // pixels, the clip keeps 96 columns, and the missing bottom row leaves 96 * 191 = 18336 blue
    // pixels.
    Rectangle(recorder, 0, 0, 2540, -2540);
    SelectObject(recorder, GetStockObject(WHITE_BRUSH));
    DeleteObject(blue);
    DeleteObject(left);
    HENHMETAFILE emf = CloseEnhMetaFile(recorder);
    ASSERT_NE(emf, nullptr);
    TCanvas32 canvas(kSize, kSize);
    const RECT all{0, 0, kSize, kSize};
    EXPECT_TRUE(PlayEnhMetaFile(canvas.DC, emf, &all));
    // The left half of the enlarged square is blue, the right half is not.
    // (Without a pen the square's right and bottom pixels are left out.)
    EXPECT_EQ(canvas.Count(kBlue, 0, 0, kSize / 2, kSize), (kSize / 2) * (kSize - 1));
    EXPECT_EQ(canvas.Count(kBlue, kSize / 2, 0, kSize, kSize), 0);
    DeleteEnhMetaFile(emf);
}

TEST(GdiMetafile, HeaderDescribesTheRecording) {
    const RECT frame{0, 0, kFrame, kFrame};
    HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, &frame, u"Vellumix\0Test\0");
    EXPECT_EQ(GetObjectType(recorder), OBJ_ENHMETADC);
    HPEN pen = CreatePen(PS_SOLID, 1, kRed);
    SelectObject(recorder, pen);
    Rectangle(recorder, 10, 20, 50, 60);
    DeleteObject(pen);  // selected, and recorded as deleted
    HENHMETAFILE emf = CloseEnhMetaFile(recorder);
    ASSERT_NE(emf, nullptr);
    EXPECT_EQ(GetObjectType(recorder), 0u);  // closing deleted the DC
    EXPECT_EQ(GetObjectType(emf), OBJ_ENHMETAFILE);
    ENHMETAHEADER h{};
    EXPECT_EQ(GetEnhMetaFileHeader(emf, 0, nullptr), sizeof(ENHMETAHEADER));
    ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof(h), &h), sizeof(h));
    EXPECT_EQ(h.dSignature, ENHMETA_SIGNATURE);
    EXPECT_EQ(h.rclFrame.right, kFrame);
    EXPECT_LE(h.rclBounds.left, 10);
    // A rectangle from 10 to 50 paints its last column at 49, the right and bottom coordinates
    // being outside the shape.
    EXPECT_GE(h.rclBounds.right, 49);
    EXPECT_EQ(h.nBytes, GetEnhMetaFileBits(emf, 0, nullptr));
    // Slot 0 of the handle table belongs to the metafile and the pen takes slot 1; deleting the
    // pen does not lower the count.
    EXPECT_EQ(h.nHandles, 2);
    EXPECT_EQ(h.szlDevice.cx, 1920);
    EXPECT_EQ(h.szlMillimeters.cx, 508);
    char16_t description[32];
    // The length includes the nulls: 8 + 1 + 4 units and the two that end the list make 15. The
    // comparison below takes the first 13, leaving out the closing nulls.
    EXPECT_EQ(GetEnhMetaFileDescriptionW(emf, 32, description), 15u);
    EXPECT_EQ(std::u16string(description, 13), std::u16string(u"Vellumix\0Test", 13));
    DeleteEnhMetaFile(emf);

    // Without a frame, the bounds of the drawing give it.
    recorder = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    Rectangle(recorder, 0, 0, 96, 48);
    emf = CloseEnhMetaFile(recorder);
    GetEnhMetaFileHeader(emf, sizeof(h), &h);
    // 96 by 48 pixels at 96 dpi are 1 inch by half an inch, 2540 by 1270. A pixel is about 26
    // units, so 60 allows for an edge or two counted differently.
    EXPECT_NEAR(h.rclFrame.right - h.rclFrame.left, 2540, 60);
    EXPECT_NEAR(h.rclFrame.bottom - h.rclFrame.top, 1270, 60);
    DeleteEnhMetaFile(emf);
}

// The vector of record types comes in through the LPARAM. Returning 1 keeps the enumeration going
// to the end.
int CountRecords(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data) {
    auto* types = reinterpret_cast<std::vector<DWORD>*>(data);
    types->push_back(record->iType);
    return 1;
}

// Plays the record before looking at its type, so the end record is played too. The 0 returned for
// it becomes the result of EnumEnhMetaFile.
int PlayEach(HDC hdc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM) {
    PlayEnhMetaFileRecord(hdc, table, record, UINT(handles));
    return record->iType == EMR_EOF ? 0 : 1;
}

TEST(GdiMetafile, EnumerationHandsOverEveryRecord) {
    HENHMETAFILE emf = RecordScene();
    std::vector<DWORD> types;
    // No DC is needed here, since CountRecords only reads the records.
    EXPECT_TRUE(EnumEnhMetaFile(nullptr, emf, CountRecords, &types, nullptr));
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), EMR_HEADER);
    EXPECT_EQ(types.back(), EMR_EOF);
    // The scene's coordinates fit in 16 bits, so its polygon and curves are expected in the
    // compact 16-bit record types.
    for (DWORD type : {EMR_SELECTOBJECT, EMR_DELETEOBJECT, EMR_RECTANGLE, EMR_POLYGON16, EMR_POLYBEZIER16, EMR_BITBLT,
                       EMR_STRETCHDIBITS, EMR_BEGINPATH, EMR_STROKEANDFILLPATH, EMR_EXTSELECTCLIPRGN, EMR_SAVEDC})
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;

    // Playing record by record is playing the metafile.
    TCanvas32 whole(kSize, kSize), each(kSize, kSize);
    const RECT all{0, 0, kSize, kSize};
    PlayEnhMetaFile(whole.DC, emf, &all);
    EXPECT_FALSE(EnumEnhMetaFile(each.DC, emf, PlayEach, nullptr, &all));  // the callback stopped at the end
    EXPECT_EQ(Differences(whole, each), 0);
    // Outside an enumeration a record has no metafile to belong to.
    HANDLETABLE table{};
    // A well-formed 24-byte rectangle, so that the failure comes from the missing enumeration and
    // not from the record.
    const uint32_t rectangle[6] = {EMR_RECTANGLE, 24, 0, 0, 10, 10};
    EXPECT_FALSE(PlayEnhMetaFileRecord(each.DC, &table, reinterpret_cast<const ENHMETARECORD*>(rectangle), 1));
    DeleteEnhMetaFile(emf);
}

TEST(GdiMetafile, BytesAndFilesRoundTrip) {
    HENHMETAFILE emf = RecordScene();
    const std::vector<BYTE> bytes = Bits(emf);
    // A buffer one byte short is refused with 0. The temporary vector lives until the end of the
    // full expression, long enough for the call.
    EXPECT_EQ(GetEnhMetaFileBits(emf, UINT(bytes.size() - 1), std::vector<BYTE>(bytes.size()).data()), 0u);
    HENHMETAFILE copy = Load(bytes);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Bits(copy), bytes);

    const char* tmp = std::getenv("TMPDIR");
    const std::u16string path = Wide(std::string(tmp ? tmp : "/tmp") + "/picture.emf");
    HENHMETAFILE written = CopyEnhMetaFileW(emf, path.c_str());
    ASSERT_NE(written, nullptr);
    HENHMETAFILE read = GetEnhMetaFileW(path.c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Bits(read), bytes);

    // A recording DC with a file name writes the file when it closes.
    const std::u16string direct = Wide(std::string(tmp ? tmp : "/tmp") + "/recorded.emf");
    HDC recorder = CreateEnhMetaFileW(nullptr, direct.c_str(), nullptr, nullptr);
    Ellipse(recorder, 0, 0, 20, 20);
    HENHMETAFILE closed = CloseEnhMetaFile(recorder);
    HENHMETAFILE again = GetEnhMetaFileW(direct.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Bits(again), Bits(closed));
    EXPECT_EQ(GetEnhMetaFileW(u"/nonexistent/picture.emf"), nullptr);
    // Copying, loading and closing each gave a handle of its own, so the six are deleted
    // separately. Deleting the first again must fail, as the handle no longer names a metafile.
    for (HENHMETAFILE h : {emf, copy, written, read, closed, again}) EXPECT_TRUE(DeleteEnhMetaFile(h));
    EXPECT_FALSE(DeleteEnhMetaFile(emf));
}

// A placeable header in front of the same records makes no difference;
// Windows-format bytes come back as they went in.
TEST(GdiMetafile, WindowsFormatMetafilesLoadAndPlay) {
    const std::vector<BYTE> plain = ReadData("rtfpipe_issue46.wmf");
    std::vector<BYTE> placeable = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 0x3E,
                                   0x01, 0x1C, 0,    96,   0, 0, 0, 0, 0, 0, 0};
    // The placeable header is 22 bytes, and its last word is the XOR of the ten words before it,
    // so the sum is taken over bytes 0 to 19 and stored low byte first.
    uint16_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(placeable[i] | placeable[i + 1] << 8);
    placeable[20] = BYTE(sum);
    placeable[21] = BYTE(sum >> 8);
    placeable.insert(placeable.end(), plain.begin(), plain.end());

    HMETAFILE wmf = SetMetaFileBitsEx(UINT(placeable.size()), placeable.data());
    ASSERT_NE(wmf, nullptr);
    std::vector<BYTE> back(GetMetaFileBitsEx(wmf, 0, nullptr));
    // The bytes that come back are 22 fewer than went in: the placeable header is dropped and only
    // the plain metafile is kept.
    EXPECT_EQ(GetMetaFileBitsEx(wmf, UINT(back.size()), back.data()), plain.size());
    EXPECT_EQ(back, plain);

    // Played with the DC's own mapping: the records' window fills the viewport.
    TCanvas32 direct(100, 100);
    // The mode must be anisotropic for the window extent set by the records to scale onto the 100
    // x 100 viewport; in MM_TEXT extents have no effect.
    SetMapMode(direct.DC, MM_ANISOTROPIC);
    SetViewportExtEx(direct.DC, 100, 100, nullptr);
    EXPECT_TRUE(PlayMetaFile(direct.DC, wmf));
    EXPECT_EQ(GetMapMode(direct.DC), MM_ANISOTROPIC);
    EXPECT_GT(100 * 100 - direct.Count(kWhite), 2000);

    const METAFILEPICT picture{MM_ANISOTROPIC, 2540, 2540, nullptr};
    // Both conversions get the same picture size, so the box in the placeable header must not
    // change the outcome: the frame is 2540 wide and the pixels agree.
    HENHMETAFILE a = SetWinMetaFileBits(UINT(plain.size()), plain.data(), nullptr, &picture);
    HENHMETAFILE b = SetWinMetaFileBits(UINT(placeable.size()), placeable.data(), nullptr, &picture);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ENHMETAHEADER h{};
    GetEnhMetaFileHeader(a, sizeof(h), &h);
    EXPECT_EQ(h.rclFrame.right, 2540);
    TCanvas32 ca(100, 100), cb(100, 100);
    const RECT all{0, 0, 99, 99};
    PlayEnhMetaFile(ca.DC, a, &all);
    PlayEnhMetaFile(cb.DC, b, &all);
    EXPECT_EQ(Differences(ca, cb), 0);
    EXPECT_GT(100 * 100 - ca.Count(kWhite), 2000);
    DeleteEnhMetaFile(a);
    DeleteEnhMetaFile(b);
    EXPECT_TRUE(DeleteMetaFile(wmf));
}

// Windows-format bytes written field by field: the header, then records.
std::vector<BYTE> WmfBytes(const std::vector<std::vector<uint16_t>>& records) {
    std::vector<uint16_t> words = {1, 9, 0x300, 0, 0, 4, 0, 0, 0};
    for (const auto& r : records) words.insert(words.end(), r.begin(), r.end());
    // The total size in words includes the header: a lone end record gives 9 + 3 = 12. Only the
    // low half is set, so the data must stay below 65536 words.
    words[3] = uint16_t(words.size());
    std::vector<BYTE> out;
    for (uint16_t w : words) out.insert(out.end(), {BYTE(w), BYTE(w >> 8)});
    return out;
}

TEST(GdiMetafile, MalformedWindowsFormatRecordsEndPlaying) {
    // Each record is its size in words as two halves, its function number, then the parameters in
    // reverse order of the GDI call, so the rectangle below reads bottom, right, top, left.
    const std::vector<uint16_t> window = {5, 0, META_SETWINDOWEXT, 100, 100};
    // The colour is split into low and high words, 0x00FF and 0, which make red.
    const std::vector<uint16_t> brush = {7, 0, META_CREATEBRUSHINDIRECT, BS_SOLID, 0x00FF, 0, 0};
    const std::vector<uint16_t> select = {4, 0, META_SELECTOBJECT, 0};
    const std::vector<uint16_t> rect = {7, 0, META_RECTANGLE, 60, 60, 20, 20};
    const std::vector<uint16_t> eof = {3, 0, 0};
    // A record with bad contents but a true size can be skipped, so the rectangle after it is
    // still drawn. When the size itself is wrong there is no telling where the next record starts,
    // and playing stops.
    struct TCase {
        const char* Name;
        std::vector<uint16_t> Record;
        bool Drawn;  // whether the rectangle after it still plays
    };
    // clang-format off
    const TCase cases[] = {
        {"points past the record", {5, 0, META_POLYGON, 0x7FFF, 1}, true},
        {"polygons past the record", {5, 0, META_POLYPOLYGON, 0xFFFF, 3}, true},
        {"text past the record", {5, 0, META_TEXTOUT, 0x4000, 0}, true},
        {"a region's scans past the record", {17, 0, META_CREATEREGION, 0, 6, 0, 0, 50, 9, 1, 0, 0, 9, 9, 4, 0, 5}, true},
        {"a bitmap past the record", {16, 0, META_DIBSTRETCHBLT, 0x20, 0xCC, 1, 1, 0, 0, 10, 10, 0, 0, 40, 0, 4}, true},
        {"a size below its own header", {2, 0, META_LINETO}, false},
        {"a size of zero", {0, 0, META_LINETO}, false},
        {"a size past the end", {0xFFFF, 0x7FFF, META_LINETO, 1, 1}, false},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::vector<BYTE> bytes = WmfBytes({window, brush, select, c.Record, rect, eof});
        HMETAFILE wmf = SetMetaFileBitsEx(UINT(bytes.size()), bytes.data());
        // Loading succeeds even for the broken records, and the error appears only in the result
        // of PlayMetaFile, which is false for both kinds of case.
        ASSERT_NE(wmf, nullptr);
        TCanvas32 canvas(100, 100);
        EXPECT_FALSE(PlayMetaFile(canvas.DC, wmf));
        EXPECT_EQ(canvas.At(40, 40), c.Drawn ? kRed : kWhite);
        DeleteMetaFile(wmf);
    }
    const std::vector<BYTE> bad = WmfBytes({eof});
    std::vector<BYTE> wrongHeader = bad;
    // Byte 2 is the low byte of the header's own size in words, which must be 9.
    wrongHeader[2] = 7;
    EXPECT_EQ(SetMetaFileBitsEx(UINT(wrongHeader.size()), wrongHeader.data()), nullptr);
    EXPECT_EQ(SetMetaFileBitsEx(10, bad.data()), nullptr);
    EXPECT_EQ(SetWinMetaFileBits(10, bad.data(), nullptr, nullptr), nullptr);
}

// ---- text

const char16_t kWords[] = u"Metafile text";

// A negative height asks for a character height of 30 without the internal leading, where a
// positive one would mean the cell height.
HFONT TestFont() {
    return CreateFontW(-30, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Liberation Sans");
}

void DrawText(HDC dc, HFONT font) {
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, kRed);
    SetBkMode(dc, TRANSPARENT);
    // The count of 13 leaves out the terminating null of kWords.
    ExtTextOutW(dc, 10, 20, 0, nullptr, kWords, 13, nullptr);
    SelectObject(dc, old);
}

// Packs up to two UTF-16 units into a word, the first in the low half, so that little-endian
// output keeps the text in order: 'M' and 'e' give 0x0065004D.
uint32_t Words(std::initializer_list<char16_t> text) {
    uint32_t v = 0;
    int k = 0;
    for (char16_t c : text) v |= uint32_t(c) << (16 * k++);
    return v;
}

// Text records play through the text output: the pixels are those of the
// same call made directly.
TEST(GdiMetafile, TextRecordsDrawTheirText) {
    TCanvas32 direct(kSize, 96);
    HFONT font = TestFont();
    DrawText(direct.DC, font);
    ASSERT_GT(direct.Count(kRed), 100);

    // The font record: a LOGFONTW of five 32-bit fields, eight bytes and a
    // face of 32 UTF-16 units; the text record: bounds, graphics mode,
    // scales, then the reference point, count, string offset, options,
    // rectangle and advances offset, then the string.
    std::vector<uint32_t> logFont = {2, uint32_t(-30), 0, 0, 0, FW_BOLD, uint32_t(DEFAULT_CHARSET) << 24, 0};
    // The font record opens with the handle index 2, which the select record then names. The
    // charset is the fourth of four single-byte fields, hence the shift by 24. The 15-letter face
    // is padded with nulls to 32 units, which fill 16 words.
    const std::u16string face = u"Liberation Sans";
    for (size_t i = 0; i < 32; i += 2)
        logFont.push_back(Words({i < face.size() ? face[i] : u'\0', i + 1 < face.size() ? face[i + 1] : u'\0'}));
    // The string offset counts from the start of the record: 8 bytes of type and size plus 17
    // words of parameters make 76, just where the text is appended.
    std::vector<uint32_t> text = {0, 0, 0, 0, GM_COMPATIBLE, 0, 0, 10, 20, 13, 76, 0, 0, 0, 0, 0, 0};
    // Thirteen units need seven words, so the last one carries a null in its high half.
    for (size_t i = 0; i < 14; i += 2) text.push_back(Words({kWords[i], i + 1 < 13 ? kWords[i + 1] : u'\0'}));
    TEmfBytes emf(RECT{0, 0, kFrame, 2540});
    emf.Add(EMR_EXTCREATEFONTINDIRECTW, logFont)
            .Add(EMR_SELECTOBJECT, {2})
            .Add(EMR_SETTEXTCOLOR, {kRed})
            .Add(EMR_SETBKMODE, {TRANSPARENT})
            .Add(EMR_EXTTEXTOUTW, text);
    emf.Words()[14] = 3;  // handles: the metafile, an unused one, the font
    HENHMETAFILE handle = Load(emf.Bytes());
    ASSERT_NE(handle, nullptr);
    TCanvas32 played(kSize, 96);
    const RECT all{0, 0, kSize, 96};
    EXPECT_TRUE(PlayEnhMetaFile(played.DC, handle, &all));
    EXPECT_EQ(Differences(direct, played), 0);
    DeleteEnhMetaFile(handle);
    DeleteObject(font);
}

// What text output hands the recorder is recorded with the selected font,
// and survives the conversion to the Windows format.
TEST(GdiMetafile, RecordedTextPlaysAndConverts) {
    const RECT frame{0, 0, kFrame, 2540};
    HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, &frame, nullptr);
    HFONT font = TestFont();
    DrawText(recorder, font);  // the program's own ExtTextOutW is recorded
    HENHMETAFILE emf = CloseEnhMetaFile(recorder);
    ASSERT_NE(emf, nullptr);

    TCanvas32 direct(kSize, 96), played(kSize, 96), converted(kSize, 96);
    DrawText(direct.DC, font);
    const RECT all{0, 0, kSize, 96};
    PlayEnhMetaFile(played.DC, emf, &all);
    EXPECT_EQ(Differences(direct, played), 0);

    // Stripping the escapes forces the way back to go through the Windows-format text records
    // instead of the embedded enhanced metafile.
    const std::vector<BYTE> wmf = WithoutComments(WinBits(emf));
    const METAFILEPICT picture{MM_ANISOTROPIC, frame.right, frame.bottom, nullptr};
    HENHMETAFILE back = SetWinMetaFileBits(UINT(wmf.size()), wmf.data(), nullptr, &picture);
    ASSERT_NE(back, nullptr);
    PlayEnhMetaFile(converted.DC, back, &all);
    // The converted text may be placed or scaled a little differently, so it is compared loosely:
    // over half as much pure red as the direct drawing, and differing pixels below a quarter of
    // that count.
    EXPECT_GT(converted.Count(kRed), direct.Count(kRed) / 2);
    EXPECT_LT(Differences(direct, converted), direct.Count(kRed) / 4);
    DeleteEnhMetaFile(back);
    DeleteEnhMetaFile(emf);
    DeleteObject(font);
}

}  // namespace
}  // namespace vlx::platform::test
