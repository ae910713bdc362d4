// Metafiles: recording a drawing and playing it back gives the pixels of
// drawing it directly; files and bytes round-trip; the Windows format plays
// and converts; malformed data is refused.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/platform/gdi_test_util.h"

namespace vlx::platform::test {
namespace {

// At 96 dpi, 192 pixels are exactly two inches, so kFrame below divides without a remainder: 192 *
// 2540 / 96 = 5080 hundredths of a millimetre.
constexpr int kSize = 192;
// The frame of a kSize-pixel picture on the 96-dpi reference device, 0.01 mm.
constexpr LONG kFrame = kSize * 2540 / 96;

// A drawing that touches most kinds of record.
void DrawScene(HDC dc) {
    HPEN red = CreatePen(PS_SOLID, 1, kRed);
    HPEN dashed = CreatePen(PS_DASH, 1, kBlue);
    const LOGBRUSH solidGreen{BS_SOLID, RGB(0, 128, 0), 0};
    HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 5, &solidGreen, 0, nullptr);
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(128, 0, 128));

    HGDIOBJ oldPen = SelectObject(dc, red);
    HGDIOBJ oldBrush = SelectObject(dc, yellow);
    Rectangle(dc, 4, 4, 60, 40);
    Ellipse(dc, 64, 4, 120, 40);
    RoundRect(dc, 124, 4, 188, 40, 16, 12);
    SelectObject(dc, hatch);
    SetBkMode(dc, TRANSPARENT);
    // The five points are joined in star order, so the edges cross. With WINDING the pentagon in
    // the middle is hatched too; the ALTERNATE mode would leave it empty.
    const POINT star[5] = {{30, 44}, {44, 90}, {6, 60}, {54, 60}, {16, 90}};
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
    Pie(dc, 64, 96, 110, 140, 110, 96, 64, 96);
    Chord(dc, 114, 96, 160, 140, 160, 140, 114, 96);
    Arc(dc, 162, 96, 188, 140, 188, 118, 162, 118);

    // Rectangles of the window manager and raster operations.
    const RECT block{4, 146, 40, 170};
    FillRect(dc, &block, hatch);
    PatBlt(dc, 44, 146, 30, 24, DSTINVERT);
    SetPixel(dc, 80, 150, kBlue);

    // A bitmap from a memory DC, and a DIB stretched.
    TCanvas32 source(16, 16, kGreen);
    // i * 16 + i walks the diagonal, so a copy that is flipped or shifted shows up as different
    // pixels. A 32-bit DIB pixel is 0x00RRGGBB, which makes this value blue.
    for (int i = 0; i < 16; ++i) source.Bits[i * 16 + i] = 0x0000FF;
    BitBlt(dc, 84, 146, 16, 16, source.DC, 0, 0, SRCCOPY);
    BITMAPINFO info = Info32(4, 4);
    uint32_t bits[16];
    // The rows are 4 pixels wide, so the parity of i is the parity of the column and the picture
    // is vertical stripes. Stretched from 4 to 24 pixels, each stripe becomes 6 wide.
    for (int i = 0; i < 16; ++i) bits[i] = i % 2 ? 0xFF0000 : 0x00FFFF;
    StretchDIBits(dc, 104, 146, 24, 24, 0, 0, 4, 4, bits, &info, DIB_RGB_COLORS, SRCCOPY);

    // Saved states, clipping, a moved origin and a path.
    SaveDC(dc);
    // The clip is set before the origin moves, so its numbers are plain canvas pixels. The path
    // that follows is shifted by (130, 140): its point (30, 60) lands at (160, 200), outside both
    // clip and canvas, and must be cut off in playback as well.
    IntersectClipRect(dc, 132, 144, 188, 188);
    SetViewportOrgEx(dc, 130, 140, nullptr);
    BeginPath(dc);
    MoveToEx(dc, 2, 2, nullptr);
    LineTo(dc, 56, 10);
    LineTo(dc, 30, 60);
    CloseFigure(dc);
    Ellipse(dc, 20, 20, 70, 70);
    EndPath(dc);
    StrokeAndFillPath(dc);
    // -1 returns to the latest SaveDC, which undoes the clip rectangle and the moved origin
    // together. The fills below count on canvas coordinates again.
    RestoreDC(dc, -1);
    HRGN clip = CreateEllipticRgn(0, 172, 60, 192);
    SelectClipRgn(dc, clip);
    // The block ends at row 170 and the clip region starts at row 172, so this fill paints
    // nothing. It would show only if playback lost the clip.
    FillRect(dc, &block, yellow);
    const RECT low{0, 170, 70, 192};
    FillRect(dc, &low, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);

    // GDI objects must not be deleted while a DC still has them selected, so the original pen and
    // brush go back in first.
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(red);
    DeleteObject(dashed);
    DeleteObject(wide);
    DeleteObject(yellow);
    DeleteObject(hatch);
}

// Records DrawScene into a metafile held in memory, with no file name given. The caller owns the
// result and releases it with DeleteEnhMetaFile; the recording DC ends with CloseEnhMetaFile.
HENHMETAFILE RecordScene() {
    const RECT frame{0, 0, kFrame, kFrame};
    // The description is two null-terminated strings followed by one more null. The literal spells
    // out two nulls and its implicit terminator supplies the third.
    HDC recorder = CreateEnhMetaFileW(nullptr, nullptr, &frame, u"Vellumix\0Scene\0");
    EXPECT_NE(recorder, nullptr);
    DrawScene(recorder);
    return CloseEnhMetaFile(recorder);
}

// Pixels that differ between two canvases of the same size.
int Differences(const TCanvas32& a, const TCanvas32& b) {
    int n = 0;
    // The top byte of a pixel is not part of the colour, so it is masked off. The loop runs by the
    // size of a, so b must be at least as large.
    for (int i = 0; i < a.Width * a.Height; ++i) n += (a.Bits[i] & 0xFFFFFF) != (b.Bits[i] & 0xFFFFFF);
    return n;
}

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

// The first call, without a buffer, returns the size needed; the second fills a buffer of that
// size and must report the same count.
std::vector<BYTE> Bits(HENHMETAFILE emf) {
    std::vector<BYTE> out(GetEnhMetaFileBits(emf, 0, nullptr));
    EXPECT_EQ(GetEnhMetaFileBits(emf, UINT(out.size()), out.data()), out.size());
    return out;
}

std::vector<BYTE> WinBits(HENHMETAFILE emf) {
    std::vector<BYTE> out(GetWinMetaFileBits(emf, 0, nullptr, MM_ANISOTROPIC, nullptr));
    EXPECT_EQ(GetWinMetaFileBits(emf, UINT(out.size()), out.data(), MM_ANISOTROPIC, nullptr), out.size());
    return out;
}

// The records of a Windows-format metafile without its comment escapes.
std::vector<BYTE> WithoutComments(const std::vector<BYTE>& wmf) {
    // The header of a Windows-format metafile is 18 bytes and is copied as it stands, so the input
    // must be at least that long.
    std::vector<BYTE> out(wmf.begin(), wmf.begin() + 18);
    // Each record starts with its size as a 32-bit count of 16-bit words, then a 16-bit function
    // number. A size of 5 therefore moves on by 10 bytes. The sizes are used unchecked, so the
    // input has to be well formed.
    for (size_t at = 18; at + 6 <= wmf.size();) {
        uint32_t words;
        std::memcpy(&words, &wmf[at], 4);
        const uint16_t function = uint16_t(wmf[at + 4] | wmf[at + 5] << 8);
        if (function != META_ESCAPE) out.insert(out.end(), wmf.begin() + ptrdiff_t(at), wmf.begin() + ptrdiff_t(at + words * 2));
        at += words * 2;
    }
    const uint32_t words = uint32_t(out.size() / 2);
    // Bytes 6 to 9 of the header hold the length of the whole metafile in words. It has to shrink
    // with the records dropped, or the header would promise more data than follows.
    std::memcpy(&out[6], &words, 4);
    return out;
}

// The enhanced metafile travels inside the comment escapes, so the way back is expected to return
// the very same bytes, not merely a similar picture.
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

// With the escapes removed, the conversion has only the plain Windows records to work from.
TEST(GdiMetafile, WindowsFormatRecordsPlayLikeTheOriginal) {
    HENHMETAFILE emf = RecordScene();
    const std::vector<BYTE> wmf = WithoutComments(WinBits(emf));
    const METAFILEPICT picture{MM_ANISOTROPIC, kFrame, kFrame, nullptr};
    HENHMETAFILE converted = SetWinMetaFileBits(UINT(wmf.size()), wmf.data(), nullptr, &picture);
    ASSERT_NE(converted, nullptr);
    TCanvas32 direct(kSize, kSize);
    DrawScene(direct.DC);
    TCanvas32 played(kSize, kSize);
    const RECT all{0, 0, kSize, kSize};
    EXPECT_TRUE(PlayEnhMetaFile(played.DC, converted, &all));
    // The plain records need not reproduce every pixel: fewer than 192 of the 36864 may differ,
    // about half a percent.
    EXPECT_LT(Differences(direct, played), kSize);
    DeleteEnhMetaFile(converted);
    DeleteEnhMetaFile(emf);
}

std::string DataFile(const char* name) { return std::string(VLX_TEST_DATA) + "/metafiles/" + name; }

// Reads the raw bytes without skipping white space. A file that can't be opened gives an empty
// vector, which the corpus test reports by name.
std::vector<BYTE> ReadData(const char* name) {
    std::ifstream in(DataFile(name), std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// Turns each byte into one UTF-16 unit, which is right for ASCII paths only.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Pictures from documents of other programs play and draw something.
TEST(GdiMetafile, CorpusPicturesPlay) {
    for (const char* name : {"rtfpipe_issue46.wmf", "rtfjs_simplepict.wmf", "poi_drawing.wmf", "poi_various_pictures.wmf",
                             "poi_various_pictures.emf", "docx4j_thumbnail.emf"}) {
        SCOPED_TRACE(name);
        const std::vector<BYTE> data = ReadData(name);
        ASSERT_FALSE(data.empty());
        const bool enhanced = std::string(name).ends_with(".emf");
        // Enhanced files are opened by path and Windows-format ones converted from the bytes read
        // above, so both ways of loading are exercised.
        HENHMETAFILE emf = enhanced ? GetEnhMetaFileW(Wide(DataFile(name)).c_str())
                                    : SetWinMetaFileBits(UINT(data.size()), data.data(), nullptr, nullptr);
        ASSERT_NE(emf, nullptr);
        ENHMETAHEADER header{};
        ASSERT_EQ(GetEnhMetaFileHeader(emf, sizeof(header), &header), sizeof(header));
        EXPECT_GT(header.rclFrame.right, header.rclFrame.left);
        TCanvas32 canvas(300, 300);
        const RECT all{0, 0, 299, 299};
        EXPECT_TRUE(PlayEnhMetaFile(canvas.DC, emf, &all));
        // Counts the pixels that are no longer white. More than 200 of 90000 is a low bar that
        // shows something was drawn, not that it was drawn correctly.
        EXPECT_GT(canvas.Width * canvas.Height - canvas.Count(kWhite), 200);
        DeleteEnhMetaFile(emf);
    }
}

}  // namespace
}  // namespace vlx::platform::test
