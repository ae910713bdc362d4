// Paths: figures drawn inside the bracket paint nothing; stroking and
// filling the path paint what the same figures drawn directly paint;
// clipping to a path clips to its interior; a path is used up by its use.

#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "tests/platform/gdi/gdi_test_util.h"

namespace vlx::platform::test {
namespace {

// The two figures must stay apart. The circle of box 40..70 has its centre near (55, 55) and
// radius 15, and the triangle's nearest edge is about 19 pixels from that centre, so some 4 pixels
// remain, enough for a pen 3 wide. One pass over the path and two separate drawings then cannot
// differ through overlap.
const POINT kTriangle[3] = {{10, 10}, {60, 20}, {30, 55}};

void TrianglePath(HDC dc) {
    BeginPath(dc);
    MoveToEx(dc, kTriangle[0].x, kTriangle[0].y, nullptr);
    LineTo(dc, kTriangle[1].x, kTriangle[1].y);
    LineTo(dc, kTriangle[2].x, kTriangle[2].y);
    // Adds the edge from the third corner back to the first. Without it the stroked path would
    // lack a side that Polygon draws.
    CloseFigure(dc);
    Ellipse(dc, 40, 40, 70, 70);
    EndPath(dc);
}

int Differences(const TCanvas32& a, const TCanvas32& b) {
    int n = 0;
    // The mask drops the top byte, so pixels differ only if their colour does.
    for (int i = 0; i < a.Width * a.Height; ++i) n += (a.Bits[i] & 0xFFFFFF) != (b.Bits[i] & 0xFFFFFF);
    return n;
}

TEST(GdiPath, StrokeAndFillPaintWhatTheFiguresPaint) {
    HPEN pen = CreatePen(PS_SOLID, 3, kBlue);
    HBRUSH brush = CreateSolidBrush(kRed);
    for (auto use : {StrokePath, FillPath, StrokeAndFillPath}) {
        TCanvas32 path(80, 80), direct(80, 80);
        for (HDC dc : {path.DC, direct.DC}) {
            SelectObject(dc, pen);
            SelectObject(dc, brush);
        }
        TrianglePath(path.DC);
        EXPECT_EQ(path.Count(kWhite), 80 * 80);  // the bracket painted nothing
        EXPECT_TRUE(use(path.DC));
        // FillPath draws no outline and StrokePath no interior, so the direct drawing loses its
        // pen or brush to match.
        if (use == FillPath) SelectObject(direct.DC, GetStockObject(NULL_PEN));
        if (use == StrokePath) SelectObject(direct.DC, GetStockObject(NULL_BRUSH));
        Polygon(direct.DC, kTriangle, 3);
        Ellipse(direct.DC, 40, 40, 70, 70);
        EXPECT_EQ(Differences(path, direct), 0);
        EXPECT_FALSE(use(path.DC));  // used up
        // Both canvases share one pen and brush. They are swapped for stock objects here because
        // GDI does not delete a pen or brush that is still selected into a DC.
        SelectObject(path.DC, GetStockObject(BLACK_PEN));
        SelectObject(direct.DC, GetStockObject(BLACK_PEN));
        SelectObject(path.DC, GetStockObject(WHITE_BRUSH));
        SelectObject(direct.DC, GetStockObject(WHITE_BRUSH));
    }
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(GdiPath, ClipsToItsInterior) {
    TCanvas32 canvas(80, 80);
    TrianglePath(canvas.DC);
    EXPECT_TRUE(SelectClipPath(canvas.DC, RGN_COPY));
    const RECT all{0, 0, 80, 80};
    FillRect(canvas.DC, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.At(30, 25), kBlack);  // inside the triangle
    EXPECT_EQ(canvas.At(55, 55), kBlack);  // inside the circle
    EXPECT_EQ(canvas.At(5, 70), kWhite);
    EXPECT_EQ(canvas.At(75, 5), kWhite);
    RECT box;
    GetClipBox(canvas.DC, &box);
    // The left bound comes from the triangle's corner at x = 10, the bottom from the circle's box;
    // one pixel of rounding is allowed.
    EXPECT_NEAR(box.left, 10, 1);
    EXPECT_NEAR(box.bottom, 70, 1);

    // Clipping consumed the first path, so it is built again.
    TrianglePath(canvas.DC);
    HRGN region = PathToRegion(canvas.DC);
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(PtInRegion(region, 30, 25));
    EXPECT_FALSE(PtInRegion(region, 75, 5));
    DeleteObject(region);
    EXPECT_EQ(PathToRegion(canvas.DC), nullptr);
}

TEST(GdiPath, TheBracketMustBeInOrder) {
    TCanvas32 canvas(20, 20);
    EXPECT_FALSE(EndPath(canvas.DC));
    EXPECT_FALSE(CloseFigure(canvas.DC));
    EXPECT_FALSE(StrokePath(canvas.DC));
    EXPECT_TRUE(BeginPath(canvas.DC));
    Rectangle(canvas.DC, 2, 2, 18, 18);
    EXPECT_FALSE(FillPath(canvas.DC));  // still open
    EXPECT_FALSE(FlattenPath(canvas.DC));
    EXPECT_TRUE(AbortPath(canvas.DC));
    EXPECT_FALSE(EndPath(canvas.DC));
    // Drawing after an abandoned bracket paints again.
    Rectangle(canvas.DC, 2, 2, 18, 18);
    EXPECT_EQ(canvas.At(2, 2), kBlack);
    EXPECT_FALSE(SelectClipPath(canvas.DC, 99));
}

}  // namespace
}  // namespace vlx::platform::test
