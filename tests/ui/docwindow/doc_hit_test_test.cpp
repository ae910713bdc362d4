// Hit testing of the document window: the character boundary nearest a
// point and the half-character rule, the selection margin, the page gap,
// the keyboard's form, and random points of every corpus document.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <vector>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_form.h"

namespace vlx::testing {
namespace {

// Opens RTF text in a document window, turns document pixels into client points and compares what
// TDocForm::HitTest fills into a TDocHit with the expected position, flags, boxes and handles.
// Points in text come from Boundary, while points on tables and pictures come from their device
// rectangles through DocToClient. The result also depends on state outside the point, such as the
// hovered table, the active shape, the selection, the Alt key and the form's state bits. Tests
// that set the hovered table, the active shape, a kept insertion marker or a state bit put it back
// afterwards, because later probes would read it.
class DocHitTest : public DocWindowTest {
protected:
    // Client x of boundary j of paragraph par's first line, and the client
    // y of the line's middle.
    static TPoint Boundary(TDoc& doc, int32_t par, int32_t j) {
        TDocForm& form = Form(doc);
        const TLine& line = *doc.Par(par)->LineAt(0);
        const TBox& box = *static_cast<const TBox*>(line.Box);
        const TPoint o = box.DocOrigin();
        const int32_t x = o.X + box.DeviceInsets.Left + line.DeviceX(j);
        // The line's top is in twips and has to be converted, whereas its device height is already
        // in pixels. Both are added below the box's top inset.
        const int32_t y = o.Y + box.DeviceInsets.Top + doc.TwipsToPixelsY(line.Top) + line.DeviceHeight() / 2;
        return form.DocToClient(x, y);
    }
};

TEST_F(DocHitTest, ThePositionIsTheNearerBoundaryAndHalfwayGoesRight) {
    TDoc& doc = Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 Wide MMMM words\\par}");
    TDocForm& form = Form(doc);
    TDocHit hit;
    int32_t tested = 0;
    for (int32_t j = 1; j < 10; ++j) {
        const TPoint a = Boundary(doc, 0, j - 1);
        const TPoint b = Boundary(doc, 0, j);
        // An odd width has no pixel exactly halfway, and a very narrow character leaves no room to
        // probe both sides. With boundaries at 100 and 110 the middle is 105: x = 105 must give j
        // and x = 104 must give j - 1.
        if ((b.X - a.X) % 2 != 0 || b.X - a.X < 4) continue;
        const int32_t middle = (a.X + b.X) / 2;
        form.HitTest(middle, a.Y, hit);
        EXPECT_EQ(hit.Pos.Par, 0);
        EXPECT_EQ(hit.Pos.Offset, j) << "halfway: the boundary on the right";
        // CharPos names the character under the point, which lies between boundaries j - 1 and j,
        // so it does not round up as Pos does.
        EXPECT_EQ(hit.CharPos.Offset, j - 1);
        EXPECT_TRUE(hit.InLineVert);
        EXPECT_TRUE(hit.InLineHorz);
        form.HitTest(middle - 1, a.Y, hit);
        EXPECT_EQ(hit.Pos.Offset, j - 1);
        ++tested;
    }
    // Fails the test if the width condition skipped all nine characters, which would otherwise
    // pass with nothing checked.
    EXPECT_GT(tested, 0);
    // Right of the line's end: its last boundary, not in the line.
    const TPoint end = Boundary(doc, 0, 15);
    // The text has 4 + 1 + 4 + 1 + 5 = 15 characters, so a point 40 pixels past the end is held at
    // boundary 15.
    form.HitTest(end.X + 40, end.Y, hit);
    EXPECT_EQ(hit.Pos.Offset, 15);
    EXPECT_FALSE(hit.InLineHorz);
    EXPECT_FALSE(hit.OutsideSpotlight);
}

TEST_F(DocHitTest, TheSelectionMarginIsEightPixelsAndFourBesideAListLabel) {
    TDoc& doc = Open(
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
            "\\pard\\li1440 Plain text\\par"
            "\\pard{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}\\fi-360\\li1440 Item\\par}");
    // Without a label on this line the second paragraph would follow the eight-pixel rule, and its
    // cases would say nothing about the narrower one.
    ASSERT_TRUE(doc.Par(1)->LineAt(0)->CarriesListLabel());
    TDocForm& form = Form(doc);
    struct TCase {
        int32_t Par;
        int32_t Left;  // pixels left of the first character
        // Six pixels is the deciding distance: it is still short of the eight-pixel margin of the
        // plain line, but already past the four pixels beside a label.
        bool InMargin;
    } const cases[] = {{0, 3, false}, {0, 6, false}, {0, 9, true}, {1, 3, false}, {1, 6, true}, {1, 9, true}};
    for (const TCase& c : cases) {
        const TPoint first = Boundary(doc, c.Par, 0);
        TDocHit hit;
        form.HitTest(first.X - c.Left, first.Y, hit);
        EXPECT_EQ(hit.InLeftMargin, c.InMargin) << c.Par << " " << c.Left;
        // Inside the margin or just short of it, the point still resolves to the start of the
        // paragraph at its height.
        EXPECT_EQ(hit.Pos.Par, c.Par);
        EXPECT_EQ(hit.Pos.Offset, 0);
        EXPECT_FALSE(hit.InLineHorz);
    }
}

TEST_F(DocHitTest, TheGapAboveAPageHasNoPageAndTheKeyboardFormDescribesTheCaret) {
    TDoc& doc = Open(ParagraphsRtf(5));
    TDocForm& form = Form(doc);
    ASSERT_EQ(doc.ViewMode, kViewPrintLayout);
    const TRect page = doc.PageAt(0)->DeviceBounds;
    // Two pixels above the page's top edge but 50 inside its left edge, so the vertical position
    // alone puts the point off the page.
    const TPoint above = form.DocToClient(page.Left + 50, page.Top - 2);
    TDocHit hit;
    form.HitTest(above.X, above.Y, hit);
    EXPECT_TRUE(hit.InPageGap);
    EXPECT_EQ(hit.Pos.Page, -1);
    // An undefined paragraph is how a hit says it has no text position, so code using Pos has to
    // test Par before indexing with it.
    EXPECT_EQ(hit.Pos.Par, kUndefined32);

    doc.PlaceCaretAt(3, 5, 0, 0);
    // While this bit is set HitTest describes the caret and the coordinates passed, here 0, 0, do
    // not matter. The bit is cleared right after the call so that later hits use their point
    // again.
    form.StateBits |= dsKeyboardMenu;
    form.HitTest(0, 0, hit);
    form.StateBits &= ~dsKeyboardMenu;
    EXPECT_EQ(hit.Pos.Par, 3);
    EXPECT_EQ(hit.Pos.Offset, 5);
    EXPECT_TRUE(hit.InLineVert);
    EXPECT_TRUE(hit.InLineHorz);
    // A bare caret has no extent, so it does not count as a selection under the point.
    EXPECT_FALSE(hit.OnSelection);
}

TEST_F(DocHitTest, RandomPointsOfEveryCorpusDocumentGiveValidPositions) {
    // The fixed seed gives the same number sequence on each run, but directory order is
    // unspecified, so which points a given document receives may differ between machines.
    std::mt19937 random(67);
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(VLX_CORPUS) / "rtf")) {
        if (entry.path().extension() != ".rtf") continue;
        TDoc& doc = Open(ReadFileBytes(entry.path().string()));
        TDocForm& form = Form(doc);
        for (const int32_t zoom : {50, 100, 250}) {
            doc.SetZoom(zoom);
            for (int32_t i = 0; i < 60; ++i) {
                // Gives x from -20 to Right + 19, so points just outside the client area are tried
                // too. For a width of 800 the remainder is 0 to 839 and x is -20 to 819. The
                // remainder is made signed before the subtraction, as an unsigned one would wrap
                // instead of going negative.
                const int32_t x = int32_t(random() % uint32_t(form.ClientRect.Right + 40)) - 20;
                const int32_t y = int32_t(random() % uint32_t(form.ClientRect.Bottom + 40)) - 20;
                TDocHit hit;
                form.HitTest(x, y, hit);
                // Having no position is a legitimate answer, for example in the gap between pages;
                // the range checks apply to real positions.
                if (hit.Pos.Par == kUndefined32) continue;
                ASSERT_GE(hit.Pos.Par, 0) << entry.path();
                ASSERT_LT(hit.Pos.Par, doc.Pars.Count) << entry.path();
                ASSERT_GE(hit.Pos.Offset, 0) << entry.path();
                // The bound is strict: a position has to name an existing character, so the
                // largest offset allowed is Length - 1.
                ASSERT_LT(hit.Pos.Offset, doc.Par(hit.Pos.Par)->Length) << entry.path();
            }
        }
        // Closes this file's document before the next is opened, so windows do not pile up over
        // the corpus. The references doc and form must not be used past this point; the pump then
        // handles messages still queued.
        Docs.clear();
        hl::PumpUntilIdle();
    }
}

TEST_F(DocHitTest, AShapeWithoutWidthOrHeightGivesZeroAlongThatAxis) {
    TDoc& doc = Open(ParagraphsRtf(3));
    TDocForm& form = Form(doc);
    TShape shape(&doc);
    // The document now points at a local object, so the pointer has to be cleared before the test
    // returns and the shape is destroyed.
    doc.ActiveShape = &shape;
    struct TCase {
        TRect Rect;  // twips
        // Shape coordinates run to 21600 over the full extent: 720 twips into 1440 is half, hence
        // 10800. An axis without extent has nothing to scale by and must give 0.
        int32_t X, Y;
    } const cases[] = {{{0, 0, 0, 1440}, 0, 10800}, {{0, 0, 1440, 0}, 10800, 0}, {{0, 0, 0, 0}, 0, 0}};
    for (const TCase& c : cases) {
        shape.Rect = c.Rect;
        const TPoint client = form.DocToClient(doc.TwipsToPixelsX(720), doc.TwipsToPixelsY(720));
        const TPoint p = form.ShapePointFromClient(client.X, client.Y);
        // The point was rounded to whole pixels. At 96 dpi a pixel is 15 twips, or 21600 * 15 /
        // 1440 = 225 units, which the tolerance of 300 covers.
        EXPECT_NEAR(p.X, c.X, 300);
        EXPECT_NEAR(p.Y, c.Y, 300);
        // The tolerance above would let a small stray value through, so a zero extent is also
        // checked for exactly 0.
        if (c.X == 0) {
            EXPECT_EQ(p.X, 0);
        }
        if (c.Y == 0) {
            EXPECT_EQ(p.Y, 0);
        }
    }
    doc.ActiveShape = nullptr;
}

TEST_F(DocHitTest, APageWhoseLayoutWasDiscardedGivesNoPosition) {
    TDoc& doc = Open(ParagraphsRtf(10));
    TDocForm& form = Form(doc);
    // Taken while the lines still exist, because Boundary reads the first line, which is gone
    // after DiscardLines.
    const TPoint inside = Boundary(doc, 2, 3);
    TDocHit hit;
    form.HitTest(inside.X, inside.Y, hit);
    ASSERT_EQ(hit.Pos.Par, 2);
    doc.DiscardLines();
    form.HitTest(inside.X, inside.Y, hit);
    EXPECT_EQ(hit.Pos.Par, kUndefined32);
    // The first step removed the lines, this one the pages as well, so the hit must now lack a
    // page in addition to a paragraph.
    doc.ClearPages();
    form.HitTest(inside.X, inside.Y, hit);
    EXPECT_EQ(hit.Pos.Par, kUndefined32);
    EXPECT_EQ(hit.Pos.Page, -1);
}

// ---- cells, tables, shapes and handles ----

// The cell boxes of the tree in layout order.
void CollectCells(TBox& box, std::vector<TBox*>& cells) {
    for (int32_t i = 0; i < box.ChildCount(); ++i) {
        TBox* child = box.Child(i);
        // Row-end boxes and cells covered by a merge are left out, so indexes in the result count
        // real cells. The recursion below still enters the skipped boxes, and a cell comes before
        // any cells nested in it.
        if (child->Kind == kKindCellBox && !(child->Flags & (kBoxRowEnd | kBoxCoveredCell))) cells.push_back(child);
        CollectCells(*child, cells);
    }
}

TRect DocRect(const TBox& box) {
    const TPoint o = box.DocOrigin();
    // Position comes from DocOrigin and just the size from DeviceBounds. Right and Bottom lie one
    // past the box, so its last pixel is Right - 1.
    return {o.X, o.Y, o.X + box.DeviceBounds.Width(), o.Y + box.DeviceBounds.Height()};
}

// The paragraphs are numbered through the table: 0 is the text before it, 1 and 2 are A1 and B1, 3
// is the row end and 4 is A2.
constexpr const char* kTwoByTwo =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Before the table\\par"
        "\\trowd\\trleft0\\cellx2880\\cellx5760\\pard\\intbl A1\\cell B1\\cell\\row"
        "\\trowd\\trleft0\\cellx2880\\cellx5760\\pard\\intbl A2\\cell B2\\cell\\row"
        "\\pard After the table\\par}";

// A table of two rows: the cell under the point, its selection strip, the
// column strip of the first row, the borders (a left border belongs to the
// cell right of it, the last cell has a right border, a row's bottom is a
// bottom border), and a table point left of a row selects the row.
TEST_F(DocHitTest, CellsTheirStripsAndBorders) {
    TDoc& doc = Open(kTwoByTwo);
    TDocForm& form = Form(doc);
    std::vector<TBox*> cells;
    CollectCells(*doc.PageAt(0), cells);
    ASSERT_EQ(cells.size(), 4u);
    const TRect a1 = DocRect(*cells[0]), b1 = DocRect(*cells[1]), a2 = DocRect(*cells[2]), b2 = DocRect(*cells[3]);
    // The neighbours share one x, so a1.Right - 1 is a pixel of A1 that lies on the border
    // belonging to B1.
    ASSERT_EQ(a1.Right, b1.Left);
    struct TCase {
        int32_t X, Y;  // document pixels
        TBox* Cell;
        bool CellBar, ColumnBar;
        // The codes used here are 4 for a left border, 5 for a right one, 7 for a bottom one and 0
        // for none.
        uint8_t Border;
        TBox* BorderCell;
        const char* What;
    } const cases[] = {
            {(a1.Left + a1.Right) / 2, (a1.Top + a1.Bottom) / 2, cells[0], false, false, 0, nullptr, "inside"},
            {a1.Left + 3, (a1.Top + a1.Bottom) / 2, cells[0], true, false, 0, nullptr, "cell strip"},
            {(b1.Left + b1.Right) / 2, b1.Top + 3, cells[1], false, true, 0, nullptr, "column strip"},
            {(b2.Left + b2.Right) / 2, b2.Top + 3, cells[3], false, false, 0, nullptr, "no column strip below"},
            {a1.Right - 1, (a1.Top + a1.Bottom) / 2, cells[0], false, false, 4, cells[1], "left border of B1"},
            {b2.Right - 1, (b2.Top + b2.Bottom) / 2, cells[3], false, false, 5, cells[3], "right border"},
            {(a1.Left + a1.Right) / 2, a1.Bottom - 1, cells[0], false, false, 7, cells[0], "bottom of a row"},
            {(a2.Left + a2.Right) / 2, a2.Bottom - 1, cells[2], false, false, 7, cells[2], "bottom of the table"},
    };
    for (const TCase& c : cases) {
        const TPoint client = form.DocToClient(c.X, c.Y);
        TDocHit hit;
        form.HitTest(client.X, client.Y, hit);
        // Cell contains the point while BorderCell owns the border, and the two differ on the line
        // between A1 and B1.
        EXPECT_EQ(hit.Cell, c.Cell) << c.What;
        EXPECT_EQ(hit.InCellSelectBar, c.CellBar) << c.What;
        EXPECT_EQ(hit.InColumnSelectBar, c.ColumnBar) << c.What;
        EXPECT_EQ(hit.CellBorder, c.Border) << c.What;
        EXPECT_EQ(hit.BorderCell, c.BorderCell) << c.What;
        // GrabOffset leads from the point to the border: the probe is at Right - 1, so the offset
        // is Right - (Right - 1) = 1.
        if (c.Border == 4 || c.Border == 5) {
            EXPECT_EQ(hit.GrabOffset.X, 1) << c.What;
        }
        if (c.Border == 7) {
            EXPECT_EQ(hit.GrabOffset.Y, 1) << c.What;
        }
        EXPECT_NE(hit.Pos.Par, kUndefined32) << c.What;
    }
    // Selected cells: a point in one is on the selection.
    doc.Selection->SetRange(1, 0, 2, 0);
    TDocHit hit;
    const TPoint inA1 = form.DocToClient((a1.Left + a1.Right) / 2, (a1.Top + a1.Bottom) / 2);
    form.HitTest(inA1.X, inA1.Y, hit);
    // The hit has to agree with the cell's own idea of being selected, after a range from the
    // start of A1 to the start of B1.
    EXPECT_EQ(hit.OnSelection, cells[0]->CellSelected());
}

// The table's handles while it shows them, with the offset of the grab, and
// the insertion markers: at a row's left end (kept while the pointer stays
// in its zone), below the last row, and above a column border.
TEST_F(DocHitTest, TableHandlesAndInsertionMarkers) {
    TDoc& doc = Open(kTwoByTwo);
    TDocForm& form = Form(doc);
    std::vector<TBox*> cells;
    CollectCells(*doc.PageAt(0), cells);
    ASSERT_EQ(cells.size(), 4u);
    TBox* table = cells[0]->Parent;
    // Checked before the cast below, which relies on a cell's direct parent being the table box.
    ASSERT_EQ(table->Kind, kKindTableBox);
    const auto& part = static_cast<const TTableBox&>(*table);
    doc.HoveredTable = table;
    const TPoint o = table->DocOrigin();
    const auto hitAt = [&](int32_t x, int32_t y) {
        const TPoint client = form.DocToClient(x, y);
        // A fresh hit for each probe, so no field can carry over from the one before.
        TDocHit hit;
        form.HitTest(client.X, client.Y, hit);
        return hit;
    };
    TDocHit hit = hitAt(o.X + part.MoveHandle.Left + 3, o.Y + part.MoveHandle.Top + 3);
    EXPECT_EQ(hit.TableBox, table);
    EXPECT_TRUE(hit.OnTableMoveHandle);
    // The offset runs from the pointer to the left edge of the cells. With that edge at 20 and the
    // handle at 4, the pointer is at 7 and the offset is 20 - 4 - 3 = 13.
    EXPECT_EQ(hit.GrabOffset.X, part.DeviceCellBounds.Left - part.MoveHandle.Left - 3);
    hit = hitAt(o.X + part.SizeHandle.Left + 2, o.Y + part.SizeHandle.Top + 1);
    EXPECT_TRUE(hit.OnTableResizeHandle);
    // Each handle's offset leads from the point to the corner it grabs.
    EXPECT_EQ(hit.GrabOffset.X, part.DeviceCellBounds.Right - part.SizeHandle.Left - 2);
    EXPECT_EQ(hit.GrabOffset.Y, part.DeviceCellBounds.Bottom - part.SizeHandle.Top - 1);

    const TRect a2 = DocRect(*cells[2]);
    hit = hitAt(a2.Left - 1, a2.Top);
    ASSERT_EQ(hit.InsertMarker.Kind, 1);
    // Row is the row below the marker, the one before which a new row would go; under the last row
    // it is null.
    EXPECT_EQ(hit.InsertMarker.Row, static_cast<TCellBox*>(cells[2])->Row);
    // Farther left the narrow rule does not fire, but the zone keeps it.
    hit = hitAt(a2.Left - 15, a2.Top + 8);
    EXPECT_EQ(hit.InsertMarker.Kind, 0);
    // HitTest reads the kept marker back, so the same far point that gave kind 0 now gives kind 1.
    // It is reset below, or it could influence the following probes.
    form.KeptInsertMarker = hitAt(a2.Left - 1, a2.Top).InsertMarker;
    hit = hitAt(a2.Left - 15, a2.Top + 8);
    EXPECT_EQ(hit.InsertMarker.Kind, 1);
    form.KeptInsertMarker = {};

    hit = hitAt(a2.Left - 1, a2.Bottom);
    ASSERT_EQ(hit.InsertMarker.Kind, 1);
    EXPECT_EQ(hit.InsertMarker.Row, nullptr);
    // The rule spans the row's width plus two pixels: from 100 to 484 it is 386 long.
    EXPECT_EQ(hit.InsertMarker.LineLength, DocRect(*cells[3]).Right - a2.Left + 2);

    const TRect b1 = DocRect(*cells[1]);
    hit = hitAt(b1.Left, o.Y + part.DeviceCellBounds.Top + 1);
    ASSERT_EQ(hit.InsertMarker.Kind, 2);
    // Edge is in twips, matching \cellx2880 in the source text, and not in pixels like the probe.
    EXPECT_EQ(hit.InsertMarker.Edge, 2880);
    doc.HoveredTable = nullptr;
}

// A shape behind the text over a line: the point gives the text and no
// shape; with Alt held, the shape.
TEST_F(DocHitTest, AShapeBehindTheTextYieldsToItUnlessAltIsHeld) {
    TDoc& doc =
            Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
                 "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright4000\\shpbottom1000\\shpbxcolumn\\shpbypara"
                 "\\shpwr3\\shpz0{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn fBehindDocument}{\\sv 1}}"
                 "{\\sp{\\sn pib}{\\sv {\\pict\\pngblip "
                 "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415478da6370683800"
                 "0002840181186a74870000000049454e44ae426082}}}}}"
                 "Text over the shape and more text\\par Second paragraph\\par}");
    TDocForm& form = Form(doc);
    ASSERT_GT(doc.PageAt(0)->Shapes.Count, 0);
    const TPoint p = Boundary(doc, 0, 3);
    TDocHit hit;
    form.HitTest(p.X, p.Y, hit);
    EXPECT_EQ(hit.Pos.Par, 0);
    EXPECT_TRUE(hit.InLineVert);
    EXPECT_EQ(hit.FloatingShape, nullptr);
    // Alt is read from the simulated keyboard at the time of the call, so it is held for this one
    // hit and released at once.
    hl::Key(VK_MENU, true);
    form.HitTest(p.X, p.Y, hit);
    hl::Key(VK_MENU, false);
    EXPECT_NE(hit.FloatingShape, nullptr);
    // Selected, the shape shows its handles.
    TShape* shape = doc.PageAt(0)->Shapes.ItemAs<TShape>(0);
    shape->Flags |= kShapeSelected;
    TRect handles[8];
    // The returned mask has one bit per handle. Handles are numbered from 1 but stored from 0, so
    // handle 8 is handles[7] and bit 0x80.
    ASSERT_TRUE(shape->HandleRects(handles, kShapeHandleSize) & 0x80);
    const TRect& h8 = handles[7];
    const TRect page = doc.PageAt(0)->DeviceBounds;
    // Handle rectangles are relative to the page, so the page's origin is added before converting
    // to client pixels.
    const TPoint onHandle = form.DocToClient(page.Left + h8.Left + 1, page.Top + h8.Top + 1);
    form.HitTest(onHandle.X, onHandle.Y, hit);
    EXPECT_EQ(hit.FloatingHandle, 8);
    EXPECT_EQ(hit.FloatingHandleShape, shape);
    shape->Flags &= ~kShapeSelected;

    // Wrapped tight and edited, its wrap polygon's vertices and segments.
    shape->Props.WrapType = kWrapTight;
    doc.SelectedShapes.Add(shape);
    doc.ActiveShape = shape;
    const std::vector<TPoint> points = shape->WrapPointsToView();
    ASSERT_EQ(points.size(), DefaultWrapSquare().size() + 1);
    // The view points are already client coordinates and go to HitTest unconverted. Two pixels off
    // on both axes still counts as the vertex.
    form.HitTest(points[1].X + 2, points[1].Y - 2, hit);
    EXPECT_EQ(hit.VertexIndex, 1);
    // On a vertex the shape point is the stored vertex itself, not the slightly different place
    // under the pointer.
    EXPECT_EQ(hit.ShapePoint.X, DefaultWrapSquare()[1].X);
    EXPECT_EQ(hit.ShapePoint.Y, DefaultWrapSquare()[1].Y);
    form.HitTest((points[1].X + points[2].X) / 2, (points[1].Y + points[2].Y) / 2, hit);
    EXPECT_EQ(hit.VertexIndex, -1);
    // Segments are numbered from 1, so segment 2 joins vertices 1 and 2.
    EXPECT_EQ(hit.SegmentNumber, 2);
    doc.ActiveShape = nullptr;
    doc.SelectedShapes.Clear();
}

// Link text and an in-line picture: the picture's rectangle, and its
// sizing handles once it alone is selected.
TEST_F(DocHitTest, LinkTextAndTheHandlesOfASelectedInlinePicture) {
    TDoc& doc = Open(
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Go to www.example.com today "
            "{\\pict\\pngblip\\picwgoal960\\pichgoal960 "
            "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415478da63706838000002840181"
            "186a74870000000049454e44ae426082} after\\par}");
    TDocForm& form = Form(doc);
    TDocHit hit;
    // The link follows the six characters of "Go to " and covers offsets 6 to 20, so 9 is well
    // inside it and 1, used below, is outside.
    const TPoint onLink = Boundary(doc, 0, 9);
    form.HitTest(onLink.X + 1, onLink.Y, hit);
    EXPECT_TRUE(hit.OnLinkText);
    EXPECT_GT(hit.LinkSpan.Length, 0);
    const TPoint before = Boundary(doc, 0, 1);
    form.HitTest(before.X, before.Y, hit);
    EXPECT_FALSE(hit.OnLinkText);

    // The text before the picture has 6 + 15 + 7 = 28 characters, and the picture itself takes up
    // one character in the paragraph.
    const int32_t picture = 28;
    ASSERT_EQ(doc.Par(0)->CharAt(picture), u'\x0a');
    const TPoint left = Boundary(doc, 0, picture), right = Boundary(doc, 0, picture + 1);
    form.HitTest((left.X + right.X) / 2, left.Y, hit);
    ASSERT_TRUE(hit.OnInlineObject);
    ASSERT_NE(hit.InlineShape, nullptr);
    EXPECT_EQ(hit.CharPos.Offset, picture);
    EXPECT_NEAR(hit.InlineShapeRect.Width(), right.X - left.X, 1);
    EXPECT_EQ(hit.InlineHandle, 0);
    // Copied because the hits below overwrite the structure it comes from. It is in document
    // pixels.
    const TRect r = hit.InlineShapeRect;

    doc.Selection->SetRange(0, picture, 0, picture + 1);
    struct TCase {
        int32_t X, Y;
        // Handle 1 is the top-left corner, 2 the middle of the top, 8 the bottom-right corner; 0
        // means the picture is hit but no handle.
        uint8_t Handle;
    } const cases[] = {{r.Left + 1, r.Top + 1, 1},
                       {r.Right - 2, r.Bottom - 2, 8},
                       {(r.Left + r.Right) / 2, r.Top + 1, 2},
                       {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2, 0}};
    for (const TCase& c : cases) {
        const TPoint client = form.DocToClient(c.X, c.Y);
        form.HitTest(client.X, client.Y, hit);
        EXPECT_TRUE(hit.OnInlineObject) << int(c.Handle);
        EXPECT_EQ(hit.InlineHandle, c.Handle) << c.X - r.Left << " " << c.Y - r.Top;
    }
    // With more selected, no handles.
    doc.Selection->SetRange(0, picture - 1, 0, picture + 1);
    // The same corner that gave handle 1 now gives 0, since the selection also takes in the
    // character before the picture.
    const TPoint corner = form.DocToClient(r.Left + 1, r.Top + 1);
    form.HitTest(corner.X, corner.Y, hit);
    EXPECT_EQ(hit.InlineHandle, 0);
}

}  // namespace
}  // namespace vlx::testing
