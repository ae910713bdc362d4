// Floating shapes on laid-out pages: where each positioning reference puts
// a shape, how text wraps around it by each wrap kind and side, shapes that
// follow their anchor to the next page, header shapes, tables below shapes,
// and hostile shapes that layout must survive.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/support/layout_checks.h"
#include "tests/support/layout_documents.h"

namespace vlx {

void PrintTo(const TRect& r, std::ostream* os) {
    *os << "(" << r.Left << ", " << r.Top << ", " << r.Right << ", " << r.Bottom << ")";
}

namespace {

// Page 12240 x 7440 twips: side margins 1440, top and bottom 720, so the
// column's text is 9360 wide and 6000 tall (25 lines of 240).
constexpr int32_t kTextHeight = 6000;
constexpr int32_t kPageWidth = 12240;
constexpr int32_t kPageHeight = kTextHeight + 1440;

const std::string& PngHex() {
    static const std::string hex = Hex(ReadFileBytes(std::string(VLX_TEST_DATA) + "/pictures/corpus_poi_drawing.png"));
    return hex;
}

struct TShapeSpec {
    TRect Bounds{0, 0, 2000, 1000};
    int32_t Wrap = kWrapSquare;
    int32_t Side = 0;
    int32_t PosH = -1;  // -1: not stored
    int32_t PosRelH = -1;
    int32_t PosV = -1;
    int32_t PosRelV = -1;
    std::string Extra{};  // more property groups
    bool Rule = false;    // a horizontal rule (no picture data)
};

std::string Prop(const char* name, int32_t value) {
    return std::string("{\\sp{\\sn ") + name + "}{\\sv " + std::to_string(value) + "}}";
}

std::string ShapeRtf(const TShapeSpec& s) {
    std::string rtf = "{\\shp{\\*\\shpinst\\shpleft" + std::to_string(s.Bounds.Left) + "\\shptop" +
                      std::to_string(s.Bounds.Top) + "\\shpright" + std::to_string(s.Bounds.Right) + "\\shpbottom" +
                      std::to_string(s.Bounds.Bottom) + "\\shpwr" + std::to_string(s.Wrap) + "\\shpwrk" +
                      std::to_string(s.Side) + Prop("shapeType", 75);
    if (s.PosH >= 0) rtf += Prop("posh", s.PosH);
    if (s.PosRelH >= 0) rtf += Prop("posrelh", s.PosRelH);
    if (s.PosV >= 0) rtf += Prop("posv", s.PosV);
    if (s.PosRelV >= 0) rtf += Prop("posrelv", s.PosRelV);
    rtf += s.Extra;
    if (s.Rule)
        rtf += Prop("fHorizRule", 1);
    else
        rtf += "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip " + PngHex() + "}}}";
    return rtf + "}}";
}

// Every page passes the layout relations (lines clear of the shapes among
// them), and every floating shape of a page stands on the page of its
// anchor's line.
void CheckPages(TDoc& doc) {
    for (int32_t i = 0; i < doc.PageCount(); ++i) {
        TPage& page = *doc.PageAt(i);
        EXPECT_EQ(CheckLayoutRelations(page), "") << "page " << i;
        EXPECT_GT(page.LineCount(), 0) << "page " << i;
        for (int32_t k = 0; k < page.Shapes.Count; ++k) {
            const TShape& shape = *page.Shapes.ItemAs<TShape>(k);
            if (shape.Layer == kShapeLayerHeaderFooter || !shape.AnchorPar) continue;
            const TPar& par = *shape.AnchorPar;
            ASSERT_GT(par.LineCount(), 0);
            const TLine* line = par.LineAt(par.LineOfChar(shape.AnchorOffset, 0x7FFFFFFF, true));
            EXPECT_EQ(PageOfLine(line), &page) << "shape " << k << " of page " << i;
            EXPECT_EQ(shape.Page, &page);
        }
    }
    // And every floating shape of the main text whose anchor's line is on
    // a page stands on that page.
    for (int32_t k = 0; k < doc.Shapes.Count; ++k) {
        const TShape& shape = *doc.Shapes.Item(k);
        if (!shape.AnchorField || !shape.AnchorPar || shape.Layer == kShapeLayerHeaderFooter) continue;
        const TPar& par = *shape.AnchorPar;
        if (par.LineCount() == 0) continue;
        const TPage* page = PageOfLine(par.LineAt(par.LineOfChar(shape.AnchorOffset, 0x7FFFFFFF, true)));
        if (page) {
            EXPECT_GE(page->Shapes.IndexOf(const_cast<TShape*>(&shape)), 0) << "shape " << k;
        }
    }
}

struct TLaidOut {
    TDoc Doc;
    explicit TLaidOut(const std::string& body, bool headers = false, const std::string& extra = "") {
        DocSettings.NoHeadersFooters = !headers;
        EXPECT_NE(ReadRtfText(Doc, FixedLineRtf(body, kTextHeight, extra)), 0);
        Doc.PaginateToEnd();
        DocSettings.NoHeadersFooters = false;
        EXPECT_TRUE(Doc.PaginationComplete);
        CheckPages(Doc);
    }
    TShape& Shape(int32_t i) { return *Doc.Shapes.Item(i); }
};

std::string Par(const std::string& content) { return "\\pard\\sl-240\\slmult0 " + content + "\\par "; }

// ---- positioning ----

struct TPlaceCase {
    const char* Name;
    int32_t PosH, PosRelH, PosV, PosRelV;
    TRect Expected;  // on the page, for bounds (100, 200, 2100, 1200)
};

TEST(ShapeWrapTest, EachPositioningReferencePlacesTheShapeWhereItSays) {
    const TPlaceCase cases[] = {
            {"absolute_margin", 0, 0, 0, 1, {1540, 200, 3540, 1200}},
            {"absolute_page", 0, 1, 0, 1, {100, 200, 2100, 1200}},
            {"centred_on_page", 2, 1, 0, 1, {5120, 200, 7120, 1200}},
            {"right_of_margin", 3, 0, 0, 1, {8800, 200, 10800, 1200}},
            {"left_margin_area", 1, 4, 0, 1, {0, 200, 2000, 1200}},
            {"right_margin_area_right", 3, 5, 0, 1, {10240, 200, 12240, 1200}},
            {"centred_in_column", 2, 2, 0, 1, {5120, 200, 7120, 1200}},
            {"left_of_column", 1, 2, 0, 1, {1440, 200, 3440, 1200}},
            {"absolute_below_margin", 0, 1, 0, 0, {100, 920, 2100, 1920}},
            {"page_top", 0, 1, 1, 1, {100, 0, 2100, 1000}},
            {"page_bottom", 0, 1, 3, 1, {100, kPageHeight - 1000, 2100, kPageHeight}},
            {"centred_in_margins", 0, 1, 2, 0, {100, 3220, 2100, 4220}},
            {"bottom_margin_area_bottom", 0, 1, 3, 5, {100, kPageHeight - 1000, 2100, kPageHeight}},
            {"paragraph", 0, 1, 0, 2, {100, 920, 2100, 1920}},
    };
    for (const TPlaceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TShapeSpec spec;
        spec.Bounds = {100, 200, 2100, 1200};
        spec.PosH = c.PosH;
        spec.PosRelH = c.PosRelH;
        spec.PosV = c.PosV;
        spec.PosRelV = c.PosRelV;
        TLaidOut t(Par(ShapeRtf(spec) + RepeatedWords(120)));
        ASSERT_EQ(t.Doc.Shapes.Count, 1);
        ASSERT_GE(t.Doc.PageCount(), 1);
        const TPage& page = *t.Doc.PageAt(0);
        ASSERT_EQ(page.Shapes.Count, 1);
        EXPECT_EQ(t.Shape(0).Rect, c.Expected);
        ASSERT_EQ(page.ShapeRects.size(), 1u);
        EXPECT_EQ(page.ShapeRects[0], c.Expected);
    }
}

// A shape placed against its paragraph stands below the paragraph's first
// line, wherever in the box the paragraph starts and whichever of its lines
// holds the anchor.
TEST(ShapeWrapTest, AParagraphShapeAnchoredInALaterLineStandsAgainstItsParagraphsTop) {
    TShapeSpec spec;
    spec.Bounds = {100, 200, 2100, 1200};
    spec.PosH = 0;
    spec.PosRelH = 1;
    spec.PosV = 0;
    spec.PosRelV = 2;
    TLaidOut t(Par("One") + Par("Two") + Par(RepeatedWords(60) + ShapeRtf(spec) + RepeatedWords(60)));
    ASSERT_EQ(t.Doc.Shapes.Count, 1);
    const TShape& shape = t.Shape(0);
    ASSERT_NE(shape.AnchorPar, nullptr);
    ASSERT_GT(shape.AnchorPar->LineOfChar(shape.AnchorOffset, 0x7FFFFFFF, true), 0);
    // Two 240-twip lines above the paragraph, below the 720-twip margin.
    EXPECT_EQ(shape.Rect, (TRect{100, 720 + 480 + 200, 2100, 720 + 480 + 1200}));
}

// Text flowing on both sides of a shape: the first row's left segment
// carries the paragraph's space before and is taller than its right one;
// the next row starts below the taller.
TEST(ShapeWrapTest, TheRowAfterAWrappedFirstRowStartsBelowItsTallestSegment) {
    TShapeSpec spec;
    spec.Bounds = {4000, 0, 6000, 300};
    spec.PosH = 0;
    spec.PosRelH = 1;
    spec.PosV = 0;
    spec.PosRelV = 2;
    TLaidOut t("\\pard\\sb360\\sl-240\\slmult0 " + ShapeRtf(spec) + RepeatedWords(200) + "\\par ");
    const TPar& par = *t.Doc.Par(0);
    ASSERT_GT(par.LineCount(), 3);
    ASSERT_NE(par.LineAt(0)->Row, par.LineAt(par.LineCount() - 1)->Row);
    int32_t bottom = 0;  // of the rows above
    int32_t rowBottom = 0;
    for (int32_t i = 0; i < par.LineCount(); ++i) {
        const TLine& line = *par.LineAt(i);
        if (i > 0 && line.Row != par.LineAt(i - 1)->Row) bottom = rowBottom;
        EXPECT_GE(line.Top, bottom) << "line " << i;
        rowBottom = std::max(rowBottom, line.Top + line.Height);
    }
}

// ---- wrapping ----

struct TBand {
    int32_t Left = 0;    // lines wholly left of the shape in its band
    int32_t Right = 0;   // wholly right of it
    int32_t Across = 0;  // meeting it
};

TBand LinesBeside(const TPage& page, const TRect& shape) {
    TBand band;
    for (const TRect& ink : MainTextInks(page)) {
        if (ink.Bottom <= shape.Top || ink.Top >= shape.Bottom) continue;
        if (ink.Right <= shape.Left)
            ++band.Left;
        else if (ink.Left >= shape.Right)
            ++band.Right;
        else
            ++band.Across;
    }
    return band;
}

struct TWrapCase {
    const char* Name;
    int32_t Wrap;
    int32_t Side;
    bool Left;    // text stands left of the shape in its band
    bool Right;   // right of it
    bool Across;  // over it
};

TEST(ShapeWrapTest, TextWrapsByEachKindAndSide) {
    // The shape stands 3000 twips into the column, 2000 wide: the room on
    // its right (4360) is the larger.
    const TWrapCase cases[] = {
            {"square_both", kWrapSquare, 0, true, true, false},
            {"square_left_only", kWrapSquare, 1, true, false, false},
            {"square_right_only", kWrapSquare, 2, false, true, false},
            {"square_larger_side", kWrapSquare, 3, false, true, false},
            {"top_and_bottom", kWrapTopBottom, 0, false, false, false},
            {"tight_both", kWrapTight, 0, true, true, false},
            {"through_left_only", kWrapThrough, 1, true, false, false},
            {"no_wrap", kWrapNone, 0, false, false, true},
    };
    for (const TWrapCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TShapeSpec spec;
        spec.Bounds = {3000, 480, 5000, 1920};
        spec.Wrap = c.Wrap;
        spec.Side = c.Side;
        TLaidOut t(Par("Start") + Par(ShapeRtf(spec) + RepeatedWords(200)));
        ASSERT_EQ(t.Doc.PageAt(0)->Shapes.Count, 1);
        const TRect rect = t.Shape(0).Rect;
        EXPECT_EQ(rect, (TRect{4440, 1440, 6440, 2880}));
        const TBand band = LinesBeside(*t.Doc.PageAt(0), rect);
        EXPECT_EQ(band.Left > 0, c.Left) << band.Left;
        EXPECT_EQ(band.Right > 0, c.Right) << band.Right;
        EXPECT_EQ(band.Across > 0, c.Across) << band.Across;
    }
}

TEST(ShapeWrapTest, TightWrapFollowsTheWrapPolygon) {
    // A triangle with its point at the top: tight wrap lets text come
    // closer near the top than square wrap does, and the lines stay clear
    // of the polygon's rectangles.
    TShapeSpec spec;
    spec.Bounds = {3000, 0, 6000, 2400};
    spec.Wrap = kWrapTight;
    spec.Extra = "{\\sp{\\sn pWrapPolygonVertices}{\\sv 8;4;(10800,0);(21600,21600);(0,21600);(10800,0)}}";
    TLaidOut tight(Par(ShapeRtf(spec) + RepeatedWords(200)));
    spec.Wrap = kWrapSquare;
    TLaidOut square(Par(ShapeRtf(spec) + RepeatedWords(200)));
    const TRect rect = tight.Shape(0).Rect;
    const TBand a = LinesBeside(*tight.Doc.PageAt(0), rect);
    const TBand b = LinesBeside(*square.Doc.PageAt(0), rect);
    EXPECT_GT(a.Across, 0);  // into the shape's rectangle, beside the triangle
    EXPECT_EQ(b.Across, 0);
}

TEST(ShapeWrapTest, ShapesBehindAndInFrontOfTextKeepTheirOrderAndLetTheTextRun) {
    TShapeSpec behind;
    behind.Bounds = {0, 0, 3000, 1000};
    behind.Wrap = kWrapNone;
    behind.Extra = Prop("fBehindDocument", 1);
    TShapeSpec front = behind;
    front.Extra.clear();
    TLaidOut t(Par(ShapeRtf(behind) + "word " + ShapeRtf(front) + RepeatedWords(100)));
    const TPage& page = *t.Doc.PageAt(0);
    ASSERT_EQ(page.Shapes.Count, 2);
    EXPECT_EQ(page.Shapes.ItemAs<TShape>(0), &t.Shape(0));
    EXPECT_EQ(page.Shapes.ItemAs<TShape>(1), &t.Shape(1));
    EXPECT_TRUE(t.Shape(0).PaintsBehindText());
    EXPECT_FALSE(t.Shape(1).PaintsBehindText());
    EXPECT_GT(LinesBeside(page, t.Shape(0).Rect).Across, 0);
}

// ---- pages ----

TEST(ShapeWrapTest, AShapeWhoseAnchorGoesOnToTheNextPageGoesWithIt) {
    // 20 lines, then a paragraph whose shape takes 3000 twips above its
    // text: the text does not fit below it, so paragraph and shape start
    // page 1 and page 0 keeps no shape.
    TShapeSpec spec;
    spec.Bounds = {0, 0, 2000, 3000};
    spec.Wrap = kWrapTopBottom;
    TLaidOut t(FixedLinePars(20) + Par(ShapeRtf(spec) + "Anchored"));
    ASSERT_GE(t.Doc.PageCount(), 2);
    EXPECT_EQ(t.Doc.PageAt(0)->Shapes.Count, 0);
    ASSERT_EQ(t.Doc.PageAt(1)->Shapes.Count, 1);
    EXPECT_EQ(FirstPageOf(t.Doc, 19), 0);
    EXPECT_EQ(FirstPageOf(t.Doc, 20), 1);
    // Page 1: the shape at the paragraph's top, the text below it.
    EXPECT_EQ(t.Shape(0).Rect, (TRect{1440, 720, 3440, 3720}));
    for (const TRect& ink : MainTextInks(*t.Doc.PageAt(1))) EXPECT_GE(ink.Top, 3720);
}

TEST(ShapeWrapTest, ATableMovesBelowAShapeOfThePage) {
    TShapeSpec spec;
    spec.Bounds = {0, 0, 9360, 2400};
    spec.Wrap = kWrapSquare;
    const std::string row = "\\trowd\\cellx4000\\cellx8000\\pard\\intbl\\sl-240\\slmult0 A\\cell B\\cell\\row ";
    TLaidOut t(Par(ShapeRtf(spec) + "Above") + row + row + Par("After"));
    const TPage& page = *t.Doc.PageAt(0);
    ASSERT_EQ(page.Shapes.Count, 1);
    const TRect shape = t.Shape(0).Rect;
    // Every line of the table stands below the shape.
    std::vector<const TLine*> lines;
    for (int32_t p = 1; p < t.Doc.Pars.Count; ++p) {
        if (!IsTablePar(t.Doc, p)) continue;
        const TPar& par = *t.Doc.Par(p);
        for (int32_t i = 0; i < par.LineCount(); ++i) {
            const TLine& line = *par.LineAt(i);
            const auto* box = static_cast<const TBox*>(line.Box);
            ASSERT_NE(box, nullptr);
            const TPoint at = box->OffsetToAncestor({box->Insets.Left, box->Insets.Top + line.Top}, &page);
            EXPECT_GE(at.Y, shape.Bottom) << "paragraph " << p;
        }
    }
}

TEST(ShapeWrapTest, ColumnsWithAShapeAreBalancedAndTheNextSectionFollowsBelow) {
    // Twelve one-line paragraphs in two columns, the third anchoring a
    // square-wrapped shape as wide as the column; then one column.
    TShapeSpec spec;
    spec.Bounds = {0, 0, 4320, 480};
    spec.Wrap = kWrapSquare;
    std::string body = FixedLinePars(2) + Par(ShapeRtf(spec) + "Anchor") + FixedLinePars(9);
    body += "\\sect\\sectd\\sbknone\\cols1" + FixedLinePars(3);
    TLaidOut t(body, false, "\\sectd\\cols2\\colsx720");
    ASSERT_EQ(t.Doc.PageCount(), 1);
    const TPage& page = *t.Doc.PageAt(0);
    ASSERT_EQ(page.Shapes.Count, 1);
    // The shape takes two lines' room of the first column: the twelve
    // lines need fewer than ten lines of height, and the last section
    // starts below the balanced columns.
    const TBox* region = nullptr;
    for (int32_t i = 0; i < page.ChildCount() && !region; ++i)
        if (page.Child(i)->Flags & kBoxRegion) region = page.Child(i);
    ASSERT_NE(region, nullptr);
    EXPECT_LT(region->Height(), 10 * 240);
    EXPECT_EQ(FirstPageOf(t.Doc, t.Doc.Pars.Count - 2), 0);
    const TPar& last = *t.Doc.Par(t.Doc.Pars.Count - 2);
    const auto* box = static_cast<const TBox*>(last.LineAt(0)->Box);
    EXPECT_GE(box->OffsetToAncestor({0, 0}, &page).Y, region->Bounds.Bottom);
}

TEST(ShapeWrapTest, AShapeInACellMakesTheCellGrowAndStaysInIt) {
    TShapeSpec spec;
    spec.Bounds = {200, 0, 1700, 1500};
    spec.Wrap = kWrapSquare;
    const std::string row =
            "\\trowd\\cellx4000\\cellx8000\\pard\\intbl\\sl-240\\slmult0 " + ShapeRtf(spec) + "A\\cell B\\cell\\row ";
    TLaidOut t(Par("Before") + row + Par("After"));
    const TPage& page = *t.Doc.PageAt(0);
    ASSERT_EQ(page.Shapes.Count, 1);
    const TRect shape = t.Shape(0).Rect;
    EXPECT_EQ(shape.Height(), 1500);
    // The cell box holding the anchor reaches below the shape.
    const auto* text = static_cast<const TBox*>(t.Doc.Par(1)->LineAt(0)->Box);
    ASSERT_NE(text, nullptr);
    const TBox* cell = text;
    while (cell && !(cell->Flags & kBoxCell)) cell = cell->Parent;
    ASSERT_NE(cell, nullptr);
    const TPoint at = cell->OffsetToAncestor({0, 0}, &page);
    EXPECT_GE(at.Y + cell->Height(), shape.Bottom);
    EXPECT_GE(shape.Left, at.X);
    EXPECT_LE(shape.Right, at.X + cell->Width());
}

TEST(ShapeWrapTest, ShapesOfACellStayWithTheirRowAfterEachRestart) {
    // Two shapes in one cell, the second reaching far below the row: the
    // restarts they cause keep the row, and row and shapes share a page.
    TShapeSpec front;
    front.Bounds = {10829, 3525, 16056, 3903};
    front.Wrap = kWrapNone;
    front.PosH = 4;
    front.PosRelH = 5;
    front.PosV = 1;
    front.PosRelV = 2;
    front.Rule = true;
    TShapeSpec through;
    through.Bounds = {3293, 10158, 3637, 11406};
    through.Wrap = kWrapThrough;
    through.Side = 3;
    through.PosH = 5;
    through.PosRelH = 6;
    through.PosV = 1;
    through.PosRelV = 5;
    through.Rule = true;
    const std::string row = "\\trowd\\cellx3000\\cellx6000\\pard\\intbl " + ShapeRtf(front) + RepeatedWords(23) +
                            ShapeRtf(through) + RepeatedWords(27) + "\\cell x\\cell\\row ";
    TLaidOut t(Par("A") + row + Par("After"));
    const int32_t page = FirstPageOf(t.Doc, 1);
    ASSERT_GE(page, 0);
    EXPECT_EQ(LastPageOf(t.Doc, t.Doc.Pars.Count - 2), t.Doc.PageCount() - 1);
    EXPECT_EQ(t.Doc.PageAt(page)->Shapes.Count, 2);
    EXPECT_EQ(t.Shape(0).Page, t.Doc.PageAt(page));
    EXPECT_EQ(t.Shape(1).Page, t.Doc.PageAt(page));
}

TEST(ShapeWrapTest, AMovedShapeGoesWhereItWasAskedOnce) {
    TShapeSpec spec;
    spec.Bounds = {0, 0, 2000, 1000};
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        TLaidOut t(Par(ShapeRtf(spec) + RepeatedWords(100)));
        TShape& shape = t.Shape(0);
        // Asked for on the horizontal axis only: the vertical place stays
        // the computed one.
        const TRect before = shape.Rect;
        shape.RequestedRect = {6000, 0, 8000, 0};
        DocSettings.KeepShapeRects = keep;
        DocSettings.NoHeadersFooters = true;
        t.Doc.Paginate(0, 0x7FFFFFFF);
        DocSettings.NoHeadersFooters = false;
        DocSettings.KeepShapeRects = false;
        CheckPages(t.Doc);
        EXPECT_EQ(shape.Rect, (TRect{6000, before.Top, 8000, before.Bottom}));
        EXPECT_EQ(shape.RequestedRect, keep ? (TRect{6000, 0, 8000, 0}) : TRect{});
        // The shape's own position now says where it stands.
        TLaidOut again(Par(ShapeRtf(spec) + RepeatedWords(100)));
        again.Shape(0).Props = shape.Props;
        again.Doc.ClearPages();
        DocSettings.NoHeadersFooters = true;
        again.Doc.PaginateToEnd();
        DocSettings.NoHeadersFooters = false;
        EXPECT_EQ(again.Shape(0).Rect, shape.Rect);
    }
}

TEST(ShapeWrapTest, DraftViewsStackShapesThatWouldOverlap) {
    TShapeSpec a;
    a.Bounds = {0, 0, 2000, 1000};
    TShapeSpec b = a;
    b.Wrap = kWrapTopBottom;
    TDoc doc;
    DocSettings.NoHeadersFooters = true;
    ASSERT_NE(ReadRtfText(doc, FixedLineRtf(Par(ShapeRtf(a) + ShapeRtf(b) + RepeatedWords(300)) + FixedLinePars(200),
                                            kTextHeight)),
              0);
    doc.ViewMode = kViewDraft;
    doc.PaginateToEnd();
    DocSettings.NoHeadersFooters = false;
    ASSERT_TRUE(doc.PaginationComplete);
    ASSERT_GE(doc.PageCount(), 1);
    const TPage& page = *doc.PageAt(0);
    ASSERT_EQ(page.Shapes.Count, 2);
    // Stacked: the second goes below the first.
    EXPECT_GE(doc.Shapes.Item(1)->Rect.Top, doc.Shapes.Item(0)->Rect.Bottom);
    for (int32_t i = 0; i < doc.PageCount(); ++i) EXPECT_GT(doc.PageAt(i)->LineCount(), 0);
}

TEST(ShapeWrapTest, HeaderShapesStandOnEveryPage) {
    TShapeSpec spec;
    spec.Bounds = {0, 0, 1000, 300};
    spec.Wrap = kWrapNone;
    spec.PosRelH = 1;
    spec.PosRelV = 1;
    const std::string header = "{\\header \\pard\\sl-240\\slmult0 " + ShapeRtf(spec) + "Head\\par}";
    TLaidOut t(header + FixedLinePars(60), true);
    ASSERT_GE(t.Doc.PageCount(), 3);
    ASSERT_EQ(t.Doc.Shapes.Count, 1);
    EXPECT_EQ(t.Shape(0).Layer, kShapeLayerHeaderFooter);
    for (int32_t i = 0; i < t.Doc.PageCount(); ++i) {
        const TPage& page = *t.Doc.PageAt(i);
        ASSERT_EQ(page.Shapes.Count, 1) << "page " << i;
        ASSERT_EQ(page.ShapeRects.size(), 1u);
        EXPECT_EQ(page.ShapeRects[0], (TRect{0, 0, 1000, 300}));
    }
    // The header laid out again on its page (as while it is edited) keeps
    // its shape once.
    TPage& second = *t.Doc.PageAt(1);
    second.RelayoutHeaderFooter(second.HeaderField);
    ASSERT_EQ(second.Shapes.Count, 1);
    EXPECT_EQ(second.ShapeRects[0], (TRect{0, 0, 1000, 300}));
}

TEST(ShapeWrapTest, FooterShapesMoveWithTheFooterText) {
    TShapeSpec spec;
    spec.Bounds = {0, 0, 1000, 200};
    spec.Wrap = kWrapNone;
    spec.PosRelV = 2;  // with the paragraph
    const std::string footer = "{\\footer \\pard\\sl-240\\slmult0 " + ShapeRtf(spec) + "Foot\\par}";
    TLaidOut t(footer + FixedLinePars(10), true);
    const TPage& page = *t.Doc.PageAt(0);
    ASSERT_NE(page.FooterBox, nullptr);
    ASSERT_EQ(page.ShapeRects.size(), 1u);
    // The footer's text stands at its bottom, one line above the footer
    // distance; the shape stands at that line.
    const TRect r = page.ShapeRects[0];
    EXPECT_EQ(r.Bottom - r.Top, 200);
    EXPECT_GE(r.Top, page.FooterBox->Bounds.Top);
    EXPECT_EQ(r.Top, page.FooterBox->Bounds.Bottom - 240);
}

// ---- hostile shapes ----

TEST(ShapeWrapTest, HostileShapesLeaveEveryPageWithText) {
    const TShapeSpec hostile[] = {
            {{0, 0, 0, 0}, kWrapSquare, 0, -1, -1, -1, -1, "", false},
            {{5000, 5000, -5000, -5000}, kWrapTopBottom, 0, -1, -1, -1, -1, "", false},
            {{-2000000000, -2000000000, 2000000000, 2000000000}, kWrapSquare, 0, -1, -1, -1, -1, "", false},
            {{0, 0, 2000000000, 2000000000}, kWrapTopBottom, 0, 3, 99, 3, 99, "", false},
            {{2000000000, 2000000000, 2000000100, 2000000100},
             kWrapTight,
             0,
             0,
             2,
             0,
             3,
             "{\\sp{\\sn pWrapPolygonVertices}{\\sv 8;2;(0,0);(21600,21600)}}",
             false},
            {{0, 0, 3000, 3000},
             kWrapThrough,
             2,
             -1,
             -1,
             -1,
             -1,
             "{\\sp{\\sn pWrapPolygonVertices}{\\sv 8;3;(-2000000000,0);(2000000000,21600);(0,2000000000)}}",
             false},
            {{0, 0, 12240, 9000}, kWrapTopBottom, 0, 0, 1, 0, 1, "", false},
    };
    std::string body;
    for (const TShapeSpec& s : hostile) body += Par(ShapeRtf(s) + RepeatedWords(40));
    body += FixedLinePars(10);
    TDoc doc;
    DocSettings.NoHeadersFooters = true;
    ASSERT_NE(ReadRtfText(doc, FixedLineRtf(body, kTextHeight)), 0);
    doc.PaginateToEnd();
    DocSettings.NoHeadersFooters = false;
    EXPECT_TRUE(doc.PaginationComplete);
    for (int32_t i = 0; i < doc.PageCount(); ++i) {
        EXPECT_GT(doc.PageAt(i)->LineCount(), 0) << "page " << i;
        EXPECT_EQ(CheckLinesInsideBoxes(*doc.PageAt(i)), "") << "page " << i;
    }
    EXPECT_EQ(LastPageOf(doc, doc.Pars.Count - 2), doc.PageCount() - 1);
}

TEST(ShapeWrapTest, AThousandFloatingShapesOnOnePageEndLayout) {
    std::string content;
    for (int32_t i = 0; i < 1000; ++i) {
        TShapeSpec s;
        const int32_t x = (i * 397) % 9000;
        const int32_t y = (i * 211) % 5000;
        s.Bounds = {x, y, x + 300, y + 200};
        s.Wrap = 1 + i % 5;
        s.Side = i % 4;
        s.Rule = true;
        content += ShapeRtf(s) + (i % 10 == 0 ? "word " : "");
    }
    TDoc doc;
    DocSettings.NoHeadersFooters = true;
    ASSERT_NE(ReadRtfText(doc, FixedLineRtf(Par(content + RepeatedWords(50)) + FixedLinePars(5), kTextHeight)), 0);
    ASSERT_EQ(doc.Shapes.Count, 1000);
    doc.PaginateToEnd();
    DocSettings.NoHeadersFooters = false;
    EXPECT_TRUE(doc.PaginationComplete);
    for (int32_t i = 0; i < doc.PageCount(); ++i) EXPECT_GT(doc.PageAt(i)->LineCount(), 0) << "page " << i;
    EXPECT_EQ(LastPageOf(doc, doc.Pars.Count - 2), doc.PageCount() - 1);
    int32_t placed = 0;
    for (int32_t i = 0; i < doc.PageCount(); ++i) placed += doc.PageAt(i)->Shapes.Count;
    EXPECT_GT(placed, 0);
}

// ---- the corpus ----

TEST(ShapeWrapTest, CorpusRtfFilesWithShapesKeepTheirLinesClearOfShapes) {
    const std::filesystem::path dir = std::filesystem::path(VLX_CORPUS) / "rtf";
    if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no corpus";
    int32_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file()) continue;
        const std::string bytes = ReadFileBytes(entry.path().string());
        if (bytes.find("\\shp") == std::string::npos) continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        TDoc doc;
        ASSERT_NE(ReadRtfText(doc, bytes), 0);
        doc.PaginateToEnd();
        EXPECT_TRUE(doc.PaginationComplete);
        for (int32_t i = 0; i < doc.PageCount(); ++i)
            EXPECT_EQ(CheckLinesClearOfShapes(*doc.PageAt(i)), "") << "page " << i;
        // Every floating shape anchored in the main text found a page.
        for (int32_t k = 0; k < doc.Shapes.Count; ++k) {
            const TShape& shape = *doc.Shapes.Item(k);
            if (!shape.AnchorField || !shape.AnchorPar || shape.Layer == kShapeLayerHeaderFooter) continue;
            if (doc.StoryOfPar(shape.AnchorPar->Index()) != kStoryMain) continue;
            EXPECT_NE(shape.Page, nullptr) << "shape " << k;
        }
    }
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace vlx
