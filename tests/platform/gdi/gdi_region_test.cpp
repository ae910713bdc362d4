/*
 * Checks regions both as rectangle lists and as sets of pixels. A region is read back through
 * GetRegionData, its rectangles are tested for band order, then spread into pixels that can be
 * counted or compared with a separately written point-in-polygon rule and with what Polygon paints
 * on a canvas. Further tests cover building regions from points, boxes and raw data, refusal of
 * bad input, painting through a DC with shifted and scaled units, and the region class beneath the
 * handles. The tests own the handles they create and delete them when done.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/region.h"
#include "tests/platform/gdi/gdi_test_util.h"

namespace vlx::platform::test {
namespace {

// Works in two calls: the one with a null buffer returns the byte count, the second must report
// writing exactly that many.
std::vector<RECT> RectsOf(HRGN region) {
    const DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<uint8_t> buffer(size);
    EXPECT_EQ(GetRegionData(region, size, reinterpret_cast<RGNDATA*>(buffer.data())), size);
    RGNDATAHEADER header{};
    // The header is copied out rather than read in place, since the buffer is a plain byte array.
    std::memcpy(&header, buffer.data(), sizeof(header));
    EXPECT_EQ(header.iType, RDH_RECTANGLES);
    std::vector<RECT> rects(header.nCount);
    // The rectangles start dwSize bytes in. An empty region has none, and the guard keeps a
    // possibly null rects.data() away from memcpy.
    if (header.nCount) std::memcpy(rects.data(), buffer.data() + header.dwSize, header.nCount * sizeof(RECT));
    return rects;
}

// The rectangles form y-x bands: sorted by top then left, rectangles of a
// band share top and bottom and do not touch, bands do not overlap, and a
// band never continues an identical one directly above it.
void ExpectBanded(const std::vector<RECT>& rects) {
    // A failed ASSERT leaves this helper but not the calling test, which goes on with the same
    // rectangles.
    for (size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        ASSERT_LT(r.left, r.right);
        ASSERT_LT(r.top, r.bottom);
        if (i == 0) continue;
        const RECT& p = rects[i - 1];
        if (p.top == r.top) {
            ASSERT_EQ(p.bottom, r.bottom);
            // Strictly less: two rectangles of a band that met at an edge would have to be a
            // single one.
            ASSERT_LT(p.right, r.left);
        } else {
            // Equality is allowed here, because one band may start on the row where the previous
            // one ends.
            ASSERT_LE(p.bottom, r.top);
        }
    }
}

// Right and bottom are exclusive, so {0, 0, 10, 10} gives 100 pixels. The set drops duplicates,
// which makes its size the true area even if rectangles overlapped.
std::set<std::pair<int, int>> PixelsOf(const std::vector<RECT>& rects) {
    std::set<std::pair<int, int>> out;
    for (const RECT& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) out.insert({x, y});
    return out;
}

// Reference fill rule, independent of the scan converter: vertices on pixel
// centres, an edge counts on rows ymin <= y < ymax, and a crossing on or left
// of the pixel's centre adds its direction.
bool InsidePolygon(const std::vector<POINT>& poly, int x, int y, int fillMode) {
    int winding = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        // The modulo joins the last point to the first, closing the polygon.
        POINT a = poly[i], b = poly[(i + 1) % poly.size()];
        int dir = 1;
        // A horizontal edge spans no rows under the half-open rule, so it can never be crossed.
        if (a.y == b.y) continue;
        // Puts the upper end in a, so that b.y - a.y is positive and the inequality below keeps
        // its sense; dir remembers the original direction.
        if (a.y > b.y) {
            std::swap(a, b);
            dir = -1;
        }
        // Leaving out the lower end means a corner where two edges meet on the way down is counted
        // once, not twice.
        if (y < a.y || y >= b.y) continue;
        // crossing x <= x  <=>  a.x*(b.y-a.y) + (y-a.y)*(b.x-a.x) <= x*(b.y-a.y)
        const int64_t lhs = int64_t(a.x) * (b.y - a.y) + int64_t(y - a.y) * (b.x - a.x);
        // Multiplying out avoids division and its rounding, and 64 bits hold the products. For the
        // edge (0, 0) to (40, 30) on row 15, lhs is 600: x = 20 gives 600 and counts, x = 19 gives
        // 570 and does not.
        if (lhs <= int64_t(x) * (b.y - a.y)) winding += dir;
    }
    // The modes part where edges wind twice. At (30, 30) in the star below two upward edges lie to
    // the left, so winding is -2: inside for WINDING, outside for ALTERNATE.
    return fillMode == WINDING ? winding != 0 : (winding & 1) != 0;
}

TEST(GdiRegion, CombineModes) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    // CombineRgn writes into an existing region, so an empty one is made to receive the results.
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    struct TCase {
        int Mode;
        int Type;
        size_t Pixels;
    };
    // The two 10 by 10 squares share 5 by 5 pixels: 25 for AND, 100 + 100 - 25 = 175 for OR, 200 -
    // 50 = 150 for XOR and 100 - 25 = 75 for DIFF. COPY takes the first source and ignores the
    // second.
    const TCase cases[] = {{RGN_AND, SIMPLEREGION, 25},
                           {RGN_OR, COMPLEXREGION, 175},
                           {RGN_XOR, COMPLEXREGION, 150},
                           {RGN_DIFF, COMPLEXREGION, 75},
                           {RGN_COPY, SIMPLEREGION, 100}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Mode);
        EXPECT_EQ(CombineRgn(r, a, b, c.Mode), c.Type);
        const auto rects = RectsOf(r);
        ExpectBanded(rects);
        EXPECT_EQ(PixelsOf(rects).size(), c.Pixels);
    }
    HRGN far = CreateRectRgn(100, 100, 110, 110);
    EXPECT_EQ(CombineRgn(r, a, far, RGN_AND), NULLREGION);
    // Combining into one of the sources.
    EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), COMPLEXREGION);
    RECT box{};
    // The first square now holds the union, so its box reaches from 0 to 15.
    EXPECT_EQ(GetRgnBox(a, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.bottom, 15);
    EXPECT_EQ(CombineRgn(r, a, b, 99), ERROR);
    for (HRGN h : {a, b, r, far}) DeleteObject(h);
}

TEST(GdiRegion, BandsOfAnLShape) {
    HRGN a = CreateRectRgn(0, 0, 4, 6);
    HRGN b = CreateRectRgn(0, 4, 10, 6);
    HRGN l = CreateRectRgn(0, 0, 0, 0);
    // The upright part runs down to row 6, but the union splits at row 4, where the foot begins.
    // Below that the two overlap and become one rectangle from 0 to 10.
    CombineRgn(l, a, b, RGN_OR);
    const auto rects = RectsOf(l);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].left, 0);
    EXPECT_EQ(rects[0].top, 0);
    EXPECT_EQ(rects[0].right, 4);
    EXPECT_EQ(rects[0].bottom, 4);
    EXPECT_EQ(rects[1].left, 0);
    EXPECT_EQ(rects[1].top, 4);
    EXPECT_EQ(rects[1].right, 10);
    EXPECT_EQ(rects[1].bottom, 6);
    // Too small a buffer gives 0; the size alone is the header plus rectangles.
    EXPECT_EQ(GetRegionData(l, 0, nullptr), sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));
    // Room for the header and one of the two rectangles.
    std::vector<uint8_t> small(sizeof(RGNDATAHEADER) + sizeof(RECT));
    EXPECT_EQ(GetRegionData(l, DWORD(small.size()), reinterpret_cast<RGNDATA*>(small.data())), 0u);
    for (HRGN h : {a, b, l}) DeleteObject(h);
}

struct TPolygonCase {
    const char* Name;
    std::vector<POINT> Points;
};

// The shapes include self-crossing outlines, slopes and near-flat edges. "thin" covers a single
// row: on row 0 its two edges both cross at x = 0 and cancel, while on row 1 they cross at 0 and
// 100, leaving pixels 0 to 99.
const TPolygonCase kPolygons[] = {
        {"star", {{30, 0}, {48, 57}, {0, 21}, {60, 21}, {12, 57}}},
        {"slanted", {{3, 1}, {41, 7}, {37, 45}, {11, 39}, {19, 22}}},
        {"bow tie", {{0, 0}, {40, 30}, {40, 0}, {0, 30}}},
        {"spiral",
         {{0, 0},
          {50, 0},
          {50, 50},
          {10, 50},
          {10, 10},
          {40, 10},
          {40, 40},
          {20, 40},
          {20, 20},
          {30, 20},
          {30, 60},
          {0, 60}}},
        {"thin", {{0, 0}, {100, 1}, {0, 2}}},
};

TEST(GdiRegion, PolygonRegionCoversExactlyThePolygonsPixels) {
    for (const TPolygonCase& c : kPolygons) {
        for (int mode : {WINDING, ALTERNATE}) {
            SCOPED_TRACE(std::string(c.Name) + (mode == WINDING ? " winding" : " alternate"));
            HRGN region = CreatePolygonRgn(c.Points.data(), int(c.Points.size()), mode);
            ASSERT_NE(region, nullptr);
            const auto rects = RectsOf(region);
            ExpectBanded(rects);
            const auto pixels = PixelsOf(rects);
            size_t expected = 0;
            // The window reaches past the shapes on all sides, so pixels spilled just outside an
            // outline are caught as well.
            for (int y = -5; y < 110; ++y)
                for (int x = -5; x < 110; ++x) {
                    const bool in = InsidePolygon(c.Points, x, y, mode);
                    expected += in;
                    ASSERT_EQ(pixels.count({x, y}) == 1, in) << x << "," << y;
                }
            // Comparing totals also catches region pixels that lie beyond the scanned window.
            EXPECT_EQ(pixels.size(), expected);
            // Drawing the polygon with a null pen paints the same pixels.
            TCanvas32 canvas(110, 110);
            // A pen would also paint the outline, including right and bottom edges that the region
            // leaves out.
            SelectObject(canvas.DC, GetStockObject(NULL_PEN));
            SelectObject(canvas.DC, GetStockObject(BLACK_BRUSH));
            // The DC has its own fill mode, which must match the one the region was built with.
            SetPolyFillMode(canvas.DC, mode);
            Polygon(canvas.DC, c.Points.data(), int(c.Points.size()));
            for (int y = 0; y < 110; ++y)
                for (int x = 0; x < 110; ++x) ASSERT_EQ(canvas.At(x, y) == kBlack, pixels.count({x, y}) == 1);
            DeleteObject(region);
        }
    }
}

TEST(GdiRegion, RectangularPolygonEqualsRectangle) {
    const POINT square[4] = {{2, 3}, {12, 3}, {12, 9}, {2, 9}};
    HRGN p = CreatePolygonRgn(square, 4, ALTERNATE);
    HRGN r = CreateRectRgn(2, 3, 12, 9);
    // The fill rule leaves out the right and bottom edges, just as a rectangle region does, so the
    // same corner numbers give equal regions.
    EXPECT_TRUE(EqualRgn(p, r));
    EXPECT_TRUE(PtInRegion(r, 2, 3));
    EXPECT_FALSE(PtInRegion(r, 12, 3));
    EXPECT_FALSE(PtInRegion(r, 2, 9));
    // Its left edge is the region's exclusive right edge, 12, so no pixel is shared. The next
    // rectangle shares just the pixel (11, 8).
    const RECT touching{12, 0, 20, 20};
    EXPECT_FALSE(RectInRegion(r, &touching));
    const RECT overlapping{11, 8, 20, 20};
    EXPECT_TRUE(RectInRegion(r, &overlapping));
    DeleteObject(p);
    DeleteObject(r);
}

TEST(GdiRegion, EllipseIsSymmetricAndFillsItsBox) {
    HRGN e = CreateEllipticRgn(0, 0, 20, 10);
    RECT box{};
    GetRgnBox(e, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool in = PtInRegion(e, x, y);
            // The mirror of column x in a box 20 wide is 19 - x, as columns run from 0 to 19; rows
            // mirror at 9 - y.
            EXPECT_EQ(in, bool(PtInRegion(e, 19 - x, y)));
            EXPECT_EQ(in, bool(PtInRegion(e, x, 9 - y)));
        }
    EXPECT_TRUE(PtInRegion(e, 10, 5));
    EXPECT_FALSE(PtInRegion(e, 0, 0));
    // A corner ellipse of 6 by 6 rounds off 3 pixels each way: the corner pixel is cut, while (10,
    // 0) on the straight top and (3, 3) past the curve remain.
    HRGN rr = CreateRoundRectRgn(0, 0, 20, 20, 6, 6);
    EXPECT_FALSE(PtInRegion(rr, 0, 0));
    EXPECT_TRUE(PtInRegion(rr, 10, 0));
    EXPECT_TRUE(PtInRegion(rr, 3, 3));
    DeleteObject(e);
    DeleteObject(rr);
}

TEST(GdiRegion, ExtCreateRegionMergesAndRefusesBadData) {
    // Lays the rectangles directly behind the header, as RGNDATA expects; that type itself
    // declares just a one-byte buffer.
    struct TBlock {
        RGNDATAHEADER Header{};
        RECT Rects[3];
    } block{};
    block.Header.dwSize = sizeof(RGNDATAHEADER);
    block.Header.iType = RDH_RECTANGLES;
    block.Header.nCount = 3;
    block.Rects[0] = RECT{5, 5, 15, 15};  // out of order and overlapping
    block.Rects[1] = RECT{0, 0, 10, 10};
    block.Rects[2] = RECT{20, 0, 20, 10};  // empty
    HRGN made = ExtCreateRegion(nullptr, sizeof(block), reinterpret_cast<const RGNDATA*>(&block));
    ASSERT_NE(made, nullptr);
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), u = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(u, a, b, RGN_OR);
    // Equality with the union shows that order and overlap do not matter and that the empty
    // rectangle adds nothing.
    EXPECT_TRUE(EqualRgn(made, u));
    // Counts beyond the given size, a wrong header size or type: refused.
    block.Header.nCount = 1000;
    EXPECT_EQ(ExtCreateRegion(nullptr, sizeof(block), reinterpret_cast<const RGNDATA*>(&block)), nullptr);
    // Each field is put back before the next is spoiled, so a refusal has a single cause.
    block.Header.nCount = 3;
    block.Header.iType = 2;
    EXPECT_EQ(ExtCreateRegion(nullptr, sizeof(block), reinterpret_cast<const RGNDATA*>(&block)), nullptr);
    block.Header.iType = RDH_RECTANGLES;
    block.Header.dwSize = 1 << 30;
    EXPECT_EQ(ExtCreateRegion(nullptr, sizeof(block), reinterpret_cast<const RGNDATA*>(&block)), nullptr);
    // Eight bytes cannot even hold the header.
    EXPECT_EQ(ExtCreateRegion(nullptr, 8, reinterpret_cast<const RGNDATA*>(&block)), nullptr);
    for (HRGN h : {made, a, b, u}) DeleteObject(h);
}

TEST(GdiRegion, HugeCoordinatesAreClampedOrRefused) {
    // Creation pulls extreme corners into range instead of failing. The checks ask for over a
    // million each way and do not fix the exact limit.
    HRGN r = CreateRectRgn(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    RECT box{};
    EXPECT_EQ(GetRgnBox(r, &box), SIMPLEREGION);
    EXPECT_LT(box.left, -1000000);
    EXPECT_GT(box.right, 1000000);
    // Moving it further would leave the coordinate range: refused, unchanged.
    EXPECT_EQ(OffsetRgn(r, INT_MAX, 0), ERROR);
    RECT after{};
    GetRgnBox(r, &after);
    EXPECT_TRUE(EqualRect(&box, &after));
    // A slanted sliver over a hundred million rows is refused, not ground through.
    const POINT sliver[3] = {{0, -100000000}, {1, 100000000}, {3, 0}};
    EXPECT_EQ(CreatePolygonRgn(sliver, 3, WINDING), nullptr);
    // A rectangle of the same height is cheap: its edges are vertical.
    const POINT tall[4] = {{0, -100000000}, {5, -100000000}, {5, 100000000}, {0, 100000000}};
    HRGN t = CreatePolygonRgn(tall, 4, WINDING);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(RectsOf(t).size(), 1u);
    const POINT degenerate[2] = {{0, 0}, {10, 10}};
    // Two points enclose nothing, yet the call succeeds with an empty region. A negative count or
    // an unknown fill mode gives no handle at all.
    HRGN d = CreatePolygonRgn(degenerate, 2, WINDING);
    EXPECT_EQ(GetRgnBox(d, &box), NULLREGION);
    EXPECT_EQ(CreatePolygonRgn(degenerate, -1, WINDING), nullptr);
    EXPECT_EQ(CreatePolygonRgn(degenerate, 2, 7), nullptr);
    for (HRGN h : {r, t, d}) DeleteObject(h);
}

TEST(GdiRegion, FillFrameAndInvertRegions) {
    TCanvas32 c(20, 20);
    HRGN r = CreateRectRgn(2, 2, 12, 10);
    HBRUSH red = CreateSolidBrush(kRed);
    EXPECT_TRUE(FrameRgn(c.DC, r, red, 2, 1));
    // Two columns wide at the sides, one row high at top and bottom.
    EXPECT_EQ(c.At(2, 5), kRed);
    EXPECT_EQ(c.At(3, 5), kRed);
    EXPECT_EQ(c.At(4, 5), kWhite);
    EXPECT_EQ(c.At(6, 2), kRed);
    EXPECT_EQ(c.At(6, 3), kWhite);
    // The region is 10 by 8. Taking 2 columns off each side and 1 row off top and bottom leaves 6
    // by 6 unpainted, so 80 - 36 = 44 pixels are red.
    EXPECT_EQ(c.Count(kRed), 10 * 8 - 6 * 6);
    c.Fill(kWhite);
    EXPECT_TRUE(FillRgn(c.DC, r, red));
    EXPECT_EQ(c.Count(kRed), 80);
    // Works on the red pixels left by FillRgn, turning them to the complement, cyan.
    EXPECT_TRUE(InvertRgn(c.DC, r));
    EXPECT_EQ(c.Count(RGB(0, 255, 255)), 80);
    // Regions are in logical units.
    c.Fill(kWhite);
    SetViewportOrgEx(c.DC, 5, 5, nullptr);
    FillRgn(c.DC, r, red);
    // The origin shift of 5 moves the region's first pixel from (2, 2) to (7, 7).
    EXPECT_EQ(c.At(7, 7), kRed);
    EXPECT_EQ(c.At(6, 6), kWhite);
    // Scaled units scale the region.
    c.Fill(kWhite);
    // The shift is undone first, or it would add to the scaling. The mapping mode must then
    // precede the extents, since MM_TEXT ignores changes to them.
    SetViewportOrgEx(c.DC, 0, 0, nullptr);
    SetMapMode(c.DC, MM_ANISOTROPIC);
    SetViewportExtEx(c.DC, 2, 2, nullptr);
    HRGN small = CreateRectRgn(1, 1, 3, 3);
    FillRgn(c.DC, small, red);
    // Doubling takes the edges 1 and 3 to 2 and 6, so 4 by 4 pixels are painted, from (2, 2) to
    // (5, 5).
    EXPECT_EQ(c.Count(kRed), 16);
    EXPECT_EQ(c.At(2, 2), kRed);
    EXPECT_EQ(c.At(5, 5), kRed);
    DeleteObject(small);
    DeleteObject(r);
    DeleteObject(red);
}

// A region cut to a rectangle is the region combined with the rectangle,
// whether the region is one rectangle or several and the rectangle lies in
// one of them, across bands, partly outside or nowhere near.
TEST(GdiRegion, IntersectingWithARectangleIsCombiningWithIt) {
    using gdi::TRegion;
    // One plain rectangle, an L of two bands that meet at row 20, and a single band with a hole in
    // columns 20 to 24.
    const TRegion one(RECT{10, 10, 50, 40});
    const TRegion l = TRegion::Combine(TRegion(RECT{0, 0, 40, 20}), TRegion(RECT{0, 20, 10, 60}), RGN_OR);
    const TRegion gaps = TRegion::Combine(TRegion(RECT{0, 0, 20, 30}), TRegion(RECT{25, 0, 60, 30}), RGN_OR);
    // {2, 15, 8, 30} crosses the L's bands at row 20 and cuts both to the same columns, so the
    // pieces form one rectangle. {15, 5, 30, 25} spans the hole, {5, 5, 5, 9} is empty and {0, 0,
    // 40, 20} matches the L's upper band exactly.
    const RECT cuts[] = {{12, 12, 20, 20},   {2, 5, 8, 18},    {2, 15, 8, 30}, {30, 0, 45, 10}, {15, 5, 30, 25},
                         {-5, -5, 100, 100}, {70, 70, 80, 80}, {5, 5, 5, 9},   {0, 0, 40, 20},  {26, 1, 60, 29}};
    for (const TRegion* region : {&one, &l, &gaps})
        for (const RECT& r : cuts) {
            SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "," << r.right << "," << r.bottom);
            // The general Combine serves as the reference for Intersect.
            EXPECT_TRUE(region->Intersect(r) == TRegion::Combine(*region, TRegion(r), RGN_AND));
        }
}

}  // namespace
}  // namespace vlx::platform::test
