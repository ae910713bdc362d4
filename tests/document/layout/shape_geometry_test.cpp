#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/settings.h"
#include "graphics/canvas.h"
#include "graphics/pictures/bitmaps.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/box_tree.h"

namespace vlx {
namespace {

using test::AddBox;
using test::TPageTree;

// A letter page with margins 1800 left, 1440 right, 1440 top and 1080
// bottom; the story box sits in the column at x 1440 of the region at y
// 1440, with insets 100 left and 50 top; paragraph 0 is indented 360 left
// and 720 right. The shape is 2000 x 1000 twips.
struct TPlacedShape {
    TPageTree T;
    TShape Shape{&T.Doc};

    TPlacedShape() {
        TSection& section = *T.Doc.FirstSection();
        section.PageParams[kMarginLeft] = 1800;
        section.PageParams[kMarginRight] = 1440;
        section.PageParams[kMarginTop] = 1440;
        section.PageParams[kMarginBottom] = 1080;
        T.Page->Section = &section;
        T.Story->Insets = {100, 50, 0, 0};
        TPar& par = *T.Doc.Par(0);
        par.Format.LeftIndent = 360;
        par.Format.RightIndent = 720;
        Shape.AnchorPar = &par;
    }

    TRect Place(int32_t posh, int32_t relh, int32_t posv, int32_t relv, TBox* box = nullptr, int32_t anchorY = 300) {
        TShapeProps props;
        props.SetValue(kSpPosH, posh);
        props.SetValue(kSpPosRelH, relh);
        props.SetValue(kSpPosV, posv);
        props.SetValue(kSpPosRelV, relv);
        TRect p;
        Shape.PlaceInPage({200, 100, 2200, 1100}, box ? *box : *T.Story, p, anchorY, props);
        return p;
    }
};

TEST(ShapeGeometry, PlaceInPageFollowsEachRowAndColumnOfThePositioningTables) {
    TPlacedShape s;
    // posrelh 0 margin, 1 page, 4 left margin area, 5 right margin area,
    // 2 column (the story's offset 1440 and left inset 100 added; its text
    // width 9260).
    const int32_t relations[5] = {0, 1, 4, 5, 2};
    const int32_t lefts[4][5] = {
            {2000, 200, 200, 11000, 1740},     // absolute
            {1800, 0, 0, 10800, 1900},         // left (the column: the left indent)
            {5300, 5120, -100, 10520, 5170},   // centre
            {8800, 10240, -200, 10240, 8080},  // right (the column: less the right indent)
    };
    // posrelv likewise; the paragraph adds the box's offset 1440, the anchor
    // y 300 and the top inset 50.
    const int32_t tops[4][5] = {
            {1540, 100, 100, 14860, 1890},
            {1440, 0, 0, 14760, 1890},
            {7600, 7420, 220, 14800, 1290},
            {13760, 14840, 440, 14840, 790},
    };
    for (int32_t pos = 0; pos < 4; ++pos)
        for (int32_t k = 0; k < 5; ++k) {
            const TRect h = s.Place(pos, relations[k], 0, 1);
            EXPECT_EQ(h.Left, lefts[pos][k]) << "posh " << pos << " posrelh " << relations[k];
            EXPECT_EQ(h.Width(), 2000);
            const TRect v = s.Place(0, 1, pos, relations[k]);
            EXPECT_EQ(v.Top, tops[pos][k]) << "posv " << pos << " posrelv " << relations[k];
            EXPECT_EQ(v.Height(), 1000);
        }
}

TEST(ShapeGeometry, InsideAndOutsideGoByThePageNumber) {
    TPlacedShape s;
    // Index 0 is page 1, a right-hand page: inside is the left margin area.
    struct TCase {
        int32_t index, relh, left;
    };
    for (const TCase& c : {TCase{0, 6, 0}, TCase{0, 7, 10800}, TCase{1, 6, 10800}, TCase{1, 7, 0}}) {
        s.T.Page->Index = c.index;
        EXPECT_EQ(s.Place(1, c.relh, 0, 1).Left, c.left) << "page " << c.index << " relation " << c.relh;
    }
    // Vertically, inside on page 1 is the bottom margin area.
    s.T.Page->Index = 0;
    EXPECT_EQ(s.Place(0, 1, 1, 6).Top, 15840 - 1080);
    EXPECT_EQ(s.Place(0, 1, 1, 7).Top, 0);
}

TEST(ShapeGeometry, CentredOnThePageAndMarginPositionsAgainstAPageBox) {
    TPlacedShape s;
    // posh 2 with posrelh 1 on a 12240-twip page centres 2000 twips at 5120.
    EXPECT_EQ(s.Place(2, 1, 0, 1).Left, 5120);
    // Against the page itself, margin-relative becomes the page for posv 3
    // and the top margin area for posv 1.
    EXPECT_EQ(s.Place(0, 1, 3, 0, s.T.Page).Top, 15840 - 1000);
    EXPECT_EQ(s.Place(0, 1, 1, 0, s.T.Page).Top, 0);
    // Against a story box the margin stays the margin.
    EXPECT_EQ(s.Place(0, 1, 1, 0).Top, 1440);
}

TEST(ShapeGeometry, DraftViewsPlaceInTheTextColumnAndChooseTheNearestAlignment) {
    TPlacedShape s;
    s.T.Doc.ViewMode = kViewDraft;
    TShapeProps props;
    props.SetValue(kSpPosRelH, 1);  // ignored: the column and the paragraph
    props.SetValue(kSpPosRelV, 1);
    struct TCase {
        TRect r;
        int32_t wrap;
        uint8_t align;
    };
    // The story's inner width is 9260.
    const TCase cases[] = {
            {{7000, 100, 9000, 1100}, kWrapSquare, 3},     // nearest the right edge
            {{200, 100, 2200, 1100}, kWrapSquare, 1},      // nearest the left edge
            {{3630, 100, 5630, 1100}, kWrapTopBottom, 2},  // centred, top and bottom wrap
            {{3630, 100, 5630, 1100}, kWrapSquare, 1},     // only top-and-bottom shapes centre
    };
    for (const TCase& c : cases) {
        props.WrapType = c.wrap;
        TRect p;
        s.Shape.PlaceInPage(c.r, *s.T.Story, p, 300, props);
        EXPECT_EQ(s.Shape.DraftAlign, c.align) << c.r.Left;
        EXPECT_EQ(p.Left, c.r.Left + 1540);
        EXPECT_EQ(p.Top, 1440 + 300 + 50);  // its own top goes: it stands at the paragraph
    }
    // Aligned shapes go by the column without the indents' left.
    props.SetValue(kSpPosH, 1);
    TRect p;
    s.Shape.PlaceInPage({200, 100, 2200, 1100}, *s.T.Story, p, 300, props);
    EXPECT_EQ(p.Left, 1540);
    EXPECT_EQ(p.Top, 100 + 1790);
    // Right-aligned: the section's text width less the shape, no indent.
    s.T.Doc.FirstSection()->PageParams[kTextWidth] = 9000;
    props.SetValue(kSpPosH, 3);
    s.Shape.PlaceInPage({200, 100, 2200, 1100}, *s.T.Story, p, 300, props);
    EXPECT_EQ(p.Left, 9000 - 2000 + 1540);
}

TEST(ShapeGeometry, PageRectToAnchorUndoesPlaceInPage) {
    TPlacedShape s;
    const TRect r{200, 100, 2200, 1100};
    for (int32_t relh : {0, 1, 2, 3, 4, 5, 6, 7})
        for (int32_t relv : {0, 1, 2, 3, 4, 5, 6, 7}) {
            TShapeProps props;
            props.SetValue(kSpPosRelH, relh);
            props.SetValue(kSpPosRelV, relv);
            TRect p, back;
            s.Shape.PlaceInPage(r, *s.T.Story, p, 300, props);
            const int32_t result = s.Shape.PageRectToAnchor(p, *s.T.Story, back, 300, props);
            EXPECT_EQ(back, r) << relh << " " << relv;
            // Character and line relations are stored as column and paragraph,
            // inside and outside as the sides of this page.
            const int32_t storedV = props.GetValue(kSpPosRelV);
            EXPECT_EQ(props.GetValue(kSpPosRelH), relh == 3 ? 2 : relh == 6 ? 4 : relh == 7 ? 5 : relh);
            EXPECT_EQ(storedV, relv == 3 ? 2 : relv == 6 ? 5 : relv == 7 ? 4 : relv);
            EXPECT_EQ(result, storedV == 2 ? 300 + 50 : int32_t(uint8_t(storedV - 4)));
        }
}

TEST(ShapeGeometry, ExclusionRectAddsDistancesAndOpensTheWrapSide) {
    TPageTree t;
    TBox* box = AddBox(*t.Story, kBoxText, {0, 0, 9000, 5000});
    TShape shape(&t.Doc);
    shape.Props.SetValue(kSpWrapDistLeft, 635 * 100);
    shape.Props.SetValue(kSpWrapDistRight, 635 * 200 + 634);  // whole twips only
    shape.Props.SetValue(kSpWrapDistTop, 635 * 30);
    shape.Props.SetValue(kSpWrapDistBottom, 635 * 40);
    const TRect left{1000, 1000, 3000, 2000};   // centre left of the box's
    const TRect right{6000, 1000, 8000, 2000};  // centre right of it
    struct TCase {
        int32_t type, side;
        TRect rect, expected;
    };
    const TCase cases[] = {
            {kWrapSquare, 0, left, {900, 970, 3200, 2040}},
            {kWrapTight, 0, left, {900, 1000, 3200, 2000}},  // no top or bottom distance
            {kWrapThrough, 1, left, {900, 1000, 9000, 2000}},
            {kWrapSquare, 2, left, {0, 970, 3200, 2040}},
            {kWrapSquare, 3, left, {0, 970, 3200, 2040}},  // text on the larger, right side
            {kWrapSquare, 3, right, {5900, 970, 9000, 2040}},
            {kWrapSquare, 3, {3500, 1000, 5500, 2000}, {3400, 970, 5700, 2040}},  // centred: both sides
            {kWrapTopBottom, 0, left, {0, 970, 9000, 2040}},
            {kWrapNone, 0, left, left},
    };
    for (const TCase& c : cases) {
        shape.Props.WrapType = c.type;
        shape.Props.WrapSide = c.side;
        EXPECT_EQ(shape.ExclusionRect(c.rect, *box), c.expected) << "type " << c.type << " side " << c.side;
    }
    // A negative distance counts as none.
    shape.Props.WrapType = kWrapSquare;
    shape.Props.SetValue(kSpWrapDistLeft, -635 * 500);
    EXPECT_EQ(shape.ExclusionRect(left, *box).Left, 1000);
    shape.Props.SetValue(kSpWrapDistLeft, 635 * 100);
    // Draft views wrap every floating shape but top-and-bottom square.
    t.Doc.ViewMode = kViewDraft;
    shape.Props.WrapType = kWrapNone;
    shape.Props.WrapSide = 0;
    EXPECT_EQ(shape.WrapType(), kWrapSquare);
    EXPECT_EQ(shape.ExclusionRect(left, *box), (TRect{900, 970, 3200, 2040}));
}

// Whether some wrap rectangle holds the point (units of 8 twips).
bool Covered(std::span<const TRect> rects, int32_t x, int32_t y) {
    for (const TRect& r : rects)
        if (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return true;
    return false;
}

TEST(ShapeGeometry, WrapRectsFollowThePolygonAndTightWrappingFillsItsGaps) {
    TShape shape;
    shape.Rect = {1000, 1000, 2600, 2600};  // 200 x 200 units
    // A U: two prongs from the top bar down, a gap between x 66 and 133.
    shape.Props.WrapPolygon = {{0, 0},        {21600, 0},   {21600, 21600}, {14400, 21600},
                               {14400, 7200}, {7200, 7200}, {7200, 21600},  {0, 21600}};
    shape.Props.WrapType = kWrapThrough;
    std::span<const TRect> rects = shape.WrapRects();
    ASSERT_FALSE(rects.empty());
    EXPECT_TRUE(shape.Flags & kShapeWrapCacheValid);
    EXPECT_TRUE(Covered(rects, 30, 150));    // left prong
    EXPECT_TRUE(Covered(rects, 170, 150));   // right prong
    EXPECT_TRUE(Covered(rects, 100, 30));    // top bar
    EXPECT_FALSE(Covered(rects, 100, 150));  // through: the gap stays open
    EXPECT_LE(rects.size(), 4u);             // the bands are merged

    shape.Props.WrapType = kWrapTight;
    rects = shape.WrapRects();
    EXPECT_TRUE(Covered(rects, 100, 150));  // tight: the gap is filled
    EXPECT_FALSE(Covered(rects, 100, 205));

    // A triangle: the slanted edge in steps of at most 4 units.
    shape.Props.WrapPolygon = {{0, 0}, {21600, 0}, {0, 21600}};
    shape.Flags &= ~kShapeWrapCacheValid;
    rects = shape.WrapRects();
    EXPECT_LT(rects.size(), 80u);
    for (const TRect& r : rects) EXPECT_LE(r.Right + r.Top, 200 + 5) << r.Left << " " << r.Top;
    EXPECT_TRUE(Covered(rects, 10, 10));
    EXPECT_FALSE(Covered(rects, 150, 150));
}

TEST(ShapeGeometry, WrapRectsOfTheDefaultSquareAndTheCache) {
    TShape shape;
    shape.Rect = {0, 0, 800, 1600};
    shape.Props.WrapType = kWrapTight;
    // No polygon, two points, or the default square: the shape's rectangle.
    for (const std::vector<TWrapPoint>& polygon :
         {std::vector<TWrapPoint>{}, std::vector<TWrapPoint>{{0, 0}, {21600, 21600}},
          std::vector<TWrapPoint>{{21600, 0}, {21600, 21600}, {0, 21600}, {0, 0}}}) {
        shape.Props.WrapPolygon = polygon;
        shape.Flags &= ~kShapeWrapCacheValid;
        const std::span<const TRect> rects = shape.WrapRects();
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(rects[0], (TRect{0, 0, 100, 200}));
    }
    // An outline without area wraps like the rectangle.
    shape.Props.WrapPolygon = {{0, 0}, {10800, 10800}, {21600, 21600}};
    shape.Flags &= ~kShapeWrapCacheValid;
    ASSERT_EQ(shape.WrapRects().size(), 1u);
    EXPECT_EQ(shape.WrapRects()[0], (TRect{0, 0, 100, 200}));
    // A shape of another size makes its rectangles again.
    shape.Rect = {0, 0, 1600, 800};
    EXPECT_EQ(shape.WrapRects()[0], (TRect{0, 0, 200, 100}));
}

TEST(ShapeGeometry, HostileShapesGiveBoundedGeometry) {
    TShape shape;
    shape.Props.WrapType = kWrapTight;
    const TRect rects[] = {{0, 0, INT32_MAX, INT32_MAX},
                           {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                           {500, 500, -500, -500},
                           {0, 0, 0, 0}};
    // A self-crossing star of 5000 points.
    std::vector<TWrapPoint> star;
    for (int32_t k = 0; k < 5000; ++k) star.push_back({(k * 7919) % 21600, (k * 104729) % 21600});
    const std::vector<TWrapPoint> polygons[] = {
            {{INT32_MIN, 0}, {INT32_MAX, 0}, {0, INT32_MAX}},
            {{-100000000, -100000000}, {100000000, 0}, {0, 100000000}},
            star,
    };
    for (const TRect& r : rects)
        for (const auto& polygon : polygons) {
            shape.Rect = r;
            shape.Props.WrapPolygon = polygon;
            shape.Flags &= ~kShapeWrapCacheValid;
            const std::span<const TRect> wrap = shape.WrapRects();
            EXPECT_LE(wrap.size(), 1u << 20);
            for (const TRect& w : wrap) {
                EXPECT_LE(w.Left, w.Right);
                EXPECT_LE(w.Top, w.Bottom);
            }
            const TRect b = shape.WrapBounds();
            EXPECT_LE(b.Left, r.Left);
            TRect handles[8];
            static_cast<void>(shape.HandleRects(handles, 8));
            const TRect resized = shape.ResizedRect(8, INT32_MAX, INT32_MAX);
            EXPECT_GE(int64_t(resized.Right) - resized.Left, 72);
        }
}

TEST(ShapeGeometry, WrapBoundsTakeInPolygonPointsOutsideTheShape) {
    TShape shape;
    shape.Rect = {1000, 2000, 3160, 4160};  // 2160 square: 1 twip per 10 units
    shape.Props.WrapPolygon = {{-10800, 0}, {21600, 0}, {21600, 43200}};
    EXPECT_EQ(shape.WrapBounds(), (TRect{-80, 2000, 3160, 6320}));
}

TEST(ShapeGeometry, HandlesAtTheCornersAlwaysAndAtTheEdgesOfLargeShapes) {
    TDoc doc;
    TShape shape(&doc);
    TRect rects[8];
    // 20 pixels wide (300 twips at 96 dpi), 10 high: corners only.
    shape.Rect = {1500, 1500, 1800, 1650};
    EXPECT_EQ(shape.HandleRects(rects, 8), 0x1 | 0x4 | 0x20 | 0x80);
    EXPECT_EQ(rects[1], TRect{});
    // 100 x 50 pixels at (100, 100).
    shape.Rect = {1500, 1500, 3000, 2250};
    EXPECT_EQ(shape.HandleRects(rects, 8), 0xFF);
    EXPECT_EQ(rects[0], (TRect{97, 97, 105, 105}));    // low: min(100 - 4 + 1, 150 - 16)
    EXPECT_EQ(rects[1], (TRect{146, 97, 154, 105}));   // middle x: 150 - 4
    EXPECT_EQ(rects[7], (TRect{195, 145, 203, 153}));  // high: max(200 - 4 - 1, 150 + 8), max(150 - 5, 125 + 8)
    EXPECT_EQ(rects[3], (TRect{97, 121, 105, 129}));   // middle y: 125 - 4
    // While wrap points are edited there are none.
    doc.ActiveShape = &shape;
    EXPECT_EQ(shape.HandleRects(rects, 8), 0);
    doc.ActiveShape = nullptr;
}

TEST(ShapeGeometry, ResizingKeepsTheOppositeEdgesAndTheAspectAtCorners) {
    TShape shape;
    shape.Rect = {1000, 1000, 3000, 2000};  // 2000 x 1000
    struct TCase {
        int32_t handle, width, height;
        bool locked;
        TRect expected;
    };
    const TCase cases[] = {
            {8, 3000, 1200, true, {1000, 1000, 4000, 2500}},  // 150 % both ways
            {8, 3000, 1200, false, {1000, 1000, 4000, 2200}},
            {1, 1000, 2000, true, {-1000, 0, 3000, 2000}},   // 200 % both ways
            {2, 9999, 500, true, {1000, 1500, 3000, 2000}},  // an edge: height only
            {5, 10, 10, false, {1000, 1000, 1072, 2000}},    // never below 72
            {4, 500, 10, false, {2500, 1000, 3000, 2000}},
    };
    for (const TCase& c : cases) {
        shape.Props.SetValue(kSpLockAspectRatio, c.locked ? 1 : 0);
        EXPECT_EQ(shape.ResizedRect(c.handle, c.width, c.height), c.expected) << "handle " << c.handle;
    }
    // An empty shape keeps its scale and gets the smallest size.
    shape.Rect = {1000, 1000, 1000, 1000};
    EXPECT_EQ(shape.ResizedRect(8, 5000, 0), (TRect{1000, 1000, 1072, 1072}));
}

TEST(ShapeGeometry, BehindTextScalesAndShrinking) {
    TShape shape;
    EXPECT_FALSE(shape.PaintsBehindText());
    shape.Props.SetValue(kSpBehindDocument, 1);
    EXPECT_TRUE(shape.PaintsBehindText());
    shape.Props.SetValue(kSpBehindDocument, 0);
    shape.Props.WrapType = kWrapThrough;
    EXPECT_FALSE(shape.PaintsBehindText());  // the default square is no polygon
    shape.Props.WrapPolygon = {{0, 0}, {21600, 0}, {0, 21600}};
    EXPECT_TRUE(shape.PaintsBehindText());

    shape.Props.NaturalWidth = 4000;
    shape.Props.NaturalHeight = 2000;
    const int32_t saved = GeneralOptions.FlagsDOn;
    GeneralOptions.FlagsDOn &= ~kFlagsDOnAdjustInsertedPictures;
    shape.ShrinkToFit(2000, 2000, false);
    EXPECT_EQ(shape.Props.ScaleX, 100);  // the option is off
    shape.ShrinkToFit(2000, 2000, true);
    EXPECT_EQ(shape.GetScale().cx, 50);
    EXPECT_EQ(shape.GetScale().cy, 50);
    shape.ShrinkToFit(9000, 9000, true);
    EXPECT_EQ(shape.Props.ScaleX, 50);  // never enlarged
    GeneralOptions.FlagsDOn |= kFlagsDOnAdjustInsertedPictures;
    shape.ShrinkToFit(400, 9000, false);
    EXPECT_EQ(shape.Props.ScaleY, 10);
    GeneralOptions.FlagsDOn = saved;
    shape.Props.FitToWidth = 1;
    shape.Props.FitScale = 70;
    EXPECT_EQ(shape.GetScale().cx, 70);
}

std::string PictureHex() {
    std::ifstream in(std::string(VLX_TEST_DATA) + "/pictures/corpus_poi_drawing.png", std::ios::binary);
    return Hex(std::string(std::istreambuf_iterator<char>(in), {}));
}

// A paragraph "ab", an in-line picture (248 x 29 pixels) and "cd", centred.
struct TPictureDoc {
    TDoc Doc;
    TShape* Shape = nullptr;
    TPictureDoc() {
        EXPECT_NE(ReadRtfText(Doc,
                              "{\\rtf1\\qc ab{\\pict\\pngblip\\picwgoal3720\\pichgoal435\\picscalex50\\picscaley50 " +
                                      PictureHex() + "}cd\\par}"),
                  0);
        if (Doc.Shapes.Count > 0) Shape = Doc.Shapes.Item(0);
        // Laying the text out finds the picture's place; then the pages go,
        // so that the anchor line has to be looked for.
        Doc.PaginateToEnd();
        Doc.ClearPages();
    }
};

TEST(ShapeGeometry, AnInLinePictureFloatsOnItsBaselineAndComesBackAtItsSize) {
    TPictureDoc d;
    ASSERT_NE(d.Shape, nullptr);
    TShape& shape = *d.Shape;
    ASSERT_NE(shape.AnchorPar, nullptr);
    EXPECT_EQ(shape.Props.WrapType, kWrapInLine);
    EXPECT_EQ(shape.Props.NaturalWidth, 248 * 15);

    EXPECT_FALSE(shape.IsAnchorPlaced());
    TLine* line = shape.AnchorLine();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(shape.IsAnchorPlaced());
    EXPECT_GT(d.Doc.PageCount(), 0);
    shape.Props.SetFloating(shape, true);
    EXPECT_EQ(shape.Props.Bounds.Width(), 248 * 15 / 2);
    EXPECT_EQ(shape.Props.Bounds.Height(), (29 * 15 * 50 + 50) / 100);  // rounded
    EXPECT_GT(shape.Props.Bounds.Left, 0);                              // after "ab"
    EXPECT_EQ(shape.Props.GetValue(kSpPosH), 2);                        // a centred paragraph
    EXPECT_TRUE(shape.Props.Has(kSpLayoutInCell));
    EXPECT_EQ(shape.Props.Pairs().front(), (std::pair<int32_t, int32_t>{kSpShapeType, kShapeTypePictureFrame}));

    // Back in line: the placing properties go, the scale keeps the size.
    shape.Props.WrapType = kWrapSquare;
    shape.Props.SetValue(kSpLockAspectRatio, 1);
    shape.Props.SetValue(4000, 7);  // an id without an RTF name stays
    shape.Props.SetFloating(shape, false);
    EXPECT_EQ(shape.Props.Bounds, TRect{});
    EXPECT_EQ(shape.Props.NaturalWidth, 248 * 15);
    EXPECT_EQ(shape.Props.NaturalHeight, 29 * 15);
    EXPECT_EQ(shape.Props.ScaleX, 50);
    EXPECT_EQ(shape.Props.ScaleY, 50);
    EXPECT_FALSE(shape.Props.Has(kSpPosH));
    EXPECT_FALSE(shape.Props.Has(kSpLayoutInCell));
    EXPECT_TRUE(shape.Props.Has(kSpLockAspectRatio));
    EXPECT_TRUE(shape.Props.Has(4000));

    // Nothing happens unless the kind changes (the caller sets the type).
    shape.Props.WrapType = kWrapInLine;
    const TShapeProps before = shape.Props;
    shape.Props.SetFloating(shape, false);
    EXPECT_TRUE(shape.Props.Equals(before));
}

TEST(ShapeGeometry, APictureWithoutDataComesInLineAtTheFallbackSize) {
    TShape shape;
    shape.Props.WrapType = kWrapSquare;
    shape.Props.Bounds = {0, 0, 10800, 0};  // no height
    shape.Props.SetFloating(shape, false);
    EXPECT_EQ(shape.Props.NaturalWidth, 21600);
    EXPECT_EQ(shape.Props.ScaleX, 50);
    EXPECT_EQ(shape.Props.ScaleY, 1);  // at least 1 %
}

TEST(ShapeGeometry, AnAnchorThatNeverReachesAPageEndsTheSearch) {
    TDoc doc;
    DocSettings.NoHeadersFooters = true;
    ASSERT_NE(ReadRtfText(doc, "{\\rtf1{\\header Head\\par}Body\\par}"), 0);
    int32_t header = -1;
    for (int32_t i = 0; i < doc.Pars.Count && header < 0; ++i)
        if (doc.StoryOfPar(i) == kStoryHeaderFooter) header = i;
    ASSERT_GE(header, 0);
    TShape shape(&doc);
    shape.AnchorPar = doc.Par(header);
    shape.AnchorOffset = 1;
    EXPECT_EQ(shape.AnchorLine(), nullptr);
    EXPECT_TRUE(doc.PaginationComplete);
    // Floating it leaves it as it was.
    const TShapeProps before = shape.Props;
    shape.Props.SetFloating(shape, true);
    EXPECT_TRUE(shape.Props.Equals(before));
    DocSettings.NoHeadersFooters = false;
    // A shape without an anchor has no line either.
    TShape loose(&doc);
    EXPECT_EQ(loose.AnchorLine(), nullptr);
}

TEST(ShapeGeometry, WrapPointsInTheViewFollowTheDraggedPoint) {
    TPictureDoc d;
    ASSERT_NE(d.Shape, nullptr);
    TShape& shape = *d.Shape;
    ASSERT_NE(shape.AnchorLine(), nullptr);
    shape.Rect = {1440, 1440, 2880, 2880};          // 96 .. 192 pixels
    EXPECT_TRUE(shape.WrapPointsToView().empty());  // in line: no wrap points
    shape.Props.WrapType = kWrapTight;
    const std::vector<TPoint> square{{192, 96}, {192, 192}, {96, 192}, {96, 96}, {192, 96}};
    EXPECT_EQ(shape.WrapPointsToView(), square);

    TDocFormBase form(d.Doc);
    form.ClientRect = {5, 7, 500, 500};
    d.Doc.Form = &form;
    d.Doc.ActiveShape = &shape;
    form.StateBits = kDragVertex;
    form.VertexDrag = {-2, {0, 10800}};  // inserted before point 2
    const std::vector<TPoint> inserted{{197, 103}, {197, 199}, {101, 151}, {101, 199}, {101, 103}, {197, 103}};
    EXPECT_EQ(shape.WrapPointsToView(), inserted);
    form.VertexDrag = {0, {10800, 10800}};  // point 0 moved
    EXPECT_EQ(shape.WrapPointsToView().front(), (TPoint{149, 151}));
    form.VertexDrag = {9, {0, 0}};  // no such point
    EXPECT_EQ(shape.WrapPointsToView().size(), 5u);
    d.Doc.ActiveShape = nullptr;
    d.Doc.Form = nullptr;
}

// Every shape of the corpus RTF files: a floating shape finds its anchor
// line and keeps its size wherever it is placed, and text keeps clear of
// it; an in-line picture floated and put back in line keeps its size.
TEST(ShapeGeometry, TheShapesOfTheCorpusPlaceAndSwitchKinds) {
    const std::string folder = std::string(VLX_CORPUS) + "/rtf/";
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".rtf") {
            const std::string bytes = ReadFileBytes(entry.path().string());
            if (bytes.find("{\\pict") != std::string::npos || bytes.find("{\\shp") != std::string::npos)
                files.push_back(entry.path().filename().string());
        }
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 3u);
    int32_t floating = 0, inLine = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        TDoc doc;
        if (ReadRtfText(doc, ReadFileBytes(folder + file)) == 0) continue;
        doc.PaginateToEnd();
        for (int32_t k = 0; k < doc.Shapes.Count; ++k) {
            TShape& shape = *doc.Shapes.Item(k);
            if (!shape.AnchorPar) continue;
            TLine* line = shape.AnchorLine();
            if (doc.StoryOfPar(shape.AnchorPar->Index()) != kStoryMain) continue;
            ASSERT_NE(line, nullptr);
            auto& box = *static_cast<TBox*>(line->Box);
            if (shape.Props.WrapType != kWrapInLine) {
                ++floating;
                const TRect b = shape.Props.Bounds;
                TRect p;
                shape.PlaceInPage(b, box, p, kAnchorYFirstLine, shape.Props);
                EXPECT_EQ(p.Width(), b.Width());
                EXPECT_EQ(p.Height(), b.Height());
                const TRect e = shape.ExclusionRect(p, box);
                EXPECT_TRUE(e.Left <= p.Left && e.Top <= p.Top && e.Right >= p.Right && e.Bottom >= p.Bottom);
                shape.Rect = p;
                for (const TRect& r : shape.WrapRects()) EXPECT_LE(r.Left, r.Right);
                continue;
            }
            ++inLine;
            const SIZE scale = shape.GetScale();
            const int64_t width = int64_t(shape.Props.NaturalWidth) * scale.cx / 100;
            shape.Props.SetFloating(shape, true);
            EXPECT_NEAR(shape.Props.Bounds.Width(), width, 1);
            shape.Props.WrapType = kWrapSquare;
            shape.Props.SetFloating(shape, false);
            shape.Props.WrapType = kWrapInLine;
            // The natural size is now the picture's own; the scale keeps
            // the width within a percent.
            EXPECT_NEAR(double(shape.Props.NaturalWidth) * shape.Props.ScaleX / 100, double(width),
                        double(shape.Props.NaturalWidth) / 100 + 1);
        }
    }
    EXPECT_GT(floating, 0);
    EXPECT_GT(inLine, 0);
}

TEST(ShapeGeometry, ARuleGetsAOnePixelPictureOfItsFillColour) {
    TDoc doc;
    auto owned = std::make_unique<TShape>(&doc);
    TShape* shape = doc.AddShape(std::move(owned));
    shape->Props.SetValue(kSpFillColor, 0x0000FF);  // red
    shape->MakeFillPicture();
    ASSERT_TRUE(shape->Graphic->HasData());
    EXPECT_EQ(shape->Graphic->Kind, kPicturePng);
    TBitmap* bitmap = shape->Graphic->RasterImage();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 1);
    EXPECT_EQ(bitmap->GetHeight(), 1);
    EXPECT_EQ(bitmap->GetCanvas()->GetPixel(0, 0) & 0xFFFFFF, 0x0000FFu);
    shape->Graphic->SetUnloaded(true);
}

}  // namespace
}  // namespace vlx
