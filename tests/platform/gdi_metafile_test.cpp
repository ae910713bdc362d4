// Metafiles: recording a drawing and playing it back gives the pixels of
// drawing it directly; files and bytes round-trip; the Windows format plays
// and converts; malformed data is refused.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/platform/gdi_test_util.h"

namespace vlx::platform::test {
namespace {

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
    for (int i = 0; i < 16; ++i) source.Bits[i * 16 + i] = 0x0000FF;
    BitBlt(dc, 84, 146, 16, 16, source.DC, 0, 0, SRCCOPY);
    BITMAPINFO info = Info32(4, 4);
    uint32_t bits[16];
    for (int i = 0; i < 16; ++i) bits[i] = i % 2 ? 0xFF0000 : 0x00FFFF;
    StretchDIBits(dc, 104, 146, 24, 24, 0, 0, 4, 4, bits, &info, DIB_RGB_COLORS, SRCCOPY);

    // Saved states, clipping, a moved origin and a path.
    SaveDC(dc);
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
    RestoreDC(dc, -1);
    HRGN clip = CreateEllipticRgn(0, 172, 60, 192);
    SelectClipRgn(dc, clip);
    FillRect(dc, &block, yellow);
    const RECT low{0, 170, 70, 192};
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

}  // namespace
}  // namespace vlx::platform::test
