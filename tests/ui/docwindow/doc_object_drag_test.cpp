// Objects dragged with the mouse on the headless display: an in-line
// picture resized by its handles (aspect, limits, the status text, one
// undo step) and table cell borders (the keys' modes, the 180-twip room,
// row heights), with feedback that never repaints the document and leaves
// the pixels as they were once erased.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/selection_commands.h"
#include "foundation/settings.h"
#include "platform/display/headless.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_drag.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/doc_form_mouse.h"
#include "ui/docwindow/doc_object_drag.h"

namespace vlx::testing {
namespace {

// A picture of 960 x 960 twips (64 pixels at 96 dpi and 100 %).
const std::string kPicture =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Before "
        "{\\pict\\pngblip\\picwgoal960\\pichgoal960 "
        "89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de0000000c4944415478da63706838000002840181"
        "186a74870000000049454e44ae426082} after\\par}";
constexpr int32_t kPictureOffset = 7;

// Two rows of three cells 2000 twips wide on a page 12240 twips wide with
// margins of 1440; the second row's height as given.
std::string TableRtf(const std::string& height = "") {
    std::string row = "\\trowd\\trleft0" + height + "\\cellx2000\\cellx4000\\cellx6000\\pard\\intbl ";
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\margl1440\\margr1440\\f0\\fs24 " + row +
           "a\\cell b\\cell c\\cell\\row " + row + "d\\cell e\\cell f\\cell\\row\\pard Below\\par}";
}

class DocObjectDragTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        hl::AdvanceTime(2000);
        DragStatusHook() = [this](uint8_t mode, std::u16string_view text) {
            if (mode == 2) Status = std::u16string(text);
        };
    }
    void TearDown() override {
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) hl::Key(vk, false);
        if (GetAsyncKeyState(VK_LBUTTON) < 0) hl::MouseUp();
        DragStatusHook() = nullptr;
        DocWindowTest::TearDown();
    }
    static void MoveTo(TDoc& doc, TPoint client) {
        POINT p{client.X, client.Y};
        ::ClientToScreen(Form(doc).WindowHandle, &p);
        hl::MouseMove(p.x, p.y);
    }
    // Presses at a client point, moves by (dx, dy) in steps and releases.
    static void Drag(TDoc& doc, TPoint from, int32_t dx, int32_t dy, bool release = true) {
        MoveTo(doc, from);
        hl::MouseDown();
        for (int i = 1; i <= 4; ++i) MoveTo(doc, {from.X + dx * i / 4, from.Y + dy * i / 4});
        if (release) hl::MouseUp();
        hl::PumpUntilIdle();
    }
    // The picture selected alone; its rectangle (document pixels).
    static TRect SelectPicture(TDoc& doc) {
        doc.SelectRange(0, kPictureOffset, 0, kPictureOffset + 1, 0);
        hl::PumpUntilIdle();
        TShape* shape = ShapeAt(doc, TDocPos{0, kPictureOffset, 0, 0});
        EXPECT_NE(shape, nullptr);
        const TLine& line = *doc.Par(0)->LineAt(0);
        const TBox& box = *static_cast<const TBox*>(line.Box);
        const TPoint o = box.DocOrigin();
        const int32_t x = o.X + box.DeviceInsets.Left + line.DeviceX(kPictureOffset - line.First + 1) - 4;
        const int32_t y = o.Y + box.DeviceInsets.Top + doc.TwipsToPixelsY(line.Top) + line.DeviceHeight() - 10;
        const TPoint client = Form(doc).DocToClient(x, y);
        TDocHit hit;
        Form(doc).HitTest(client.X, client.Y, hit);
        EXPECT_TRUE(hit.OnInlineObject);
        return hit.InlineShapeRect;
    }
    // The client point of a handle of a rectangle in document pixels.
    static TPoint HandlePoint(TDoc& doc, const TRect& r, uint8_t handle) {
        const int32_t x = handle == 1 || handle == 4 || handle == 6   ? r.Left + 1
                          : handle == 3 || handle == 5 || handle == 8 ? r.Right - 2
                                                                      : (r.Left + r.Right) / 2;
        const int32_t y = handle <= 3 ? r.Top + 1 : handle >= 6 ? r.Bottom - 2 : (r.Top + r.Bottom) / 2;
        return Form(doc).DocToClient(x, y);
    }
    static std::u16string UndoName(TDoc& doc) { return doc.OperationAt(doc.UndoIndex)->Name(); }

    std::u16string Status;
};

TEST_F(DocObjectDragTest, AnInlinePictureResizedByItsHandlesStaysWithinItsLimitsInOneStep) {
    struct TCase {
        const char* Name;
        uint8_t Handle;
        int32_t Dx, Dy;
        bool Locked;
        int32_t ScaleX, ScaleY;  // after the drag; 0: equal to each other
    };
    const TCase cases[] = {
            {"right side by half", 5, 32, 40, false, 150, 100},
            {"bottom side", 7, 90, 16, false, 100, 125},
            {"locked corner, far right and a little down", 8, 64, 4, true, 0, 0},
            {"smaller than 5 %", 5, -400, 0, false, 5, 100},
            {"larger than 1000 %", 8, 4000, 4000, false, 1000, 1000},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc& doc = Open(kPicture);
        const TRect r = SelectPicture(doc);
        ASSERT_EQ(r.Width(), 64);
        TShape* shape = ShapeAt(doc, TDocPos{0, kPictureOffset, 0, 0});
        if (c.Locked) shape->Props.SetValue(kSpLockAspectRatio, 1);
        const int32_t undo = doc.UndoIndex;
        Drag(doc, HandlePoint(doc, r, c.Handle), c.Dx, c.Dy, false);
        TDocForm& form = Form(doc);
        ASSERT_TRUE(form.StateBits & dsInlineResize);
        const TRect frame = ObjectDragsOf(form).Inline.New;
        if (c.Handle == 5) {
            EXPECT_EQ(frame.Height(), r.Height());  // a side handle changes one dimension
            EXPECT_EQ(frame.Left, r.Left);
        }
        if (c.Name == cases[0].Name) {
            EXPECT_EQ(Status, u"Picture size: 150% on width, 100% on height");
        }
        hl::MouseUp();
        hl::PumpUntilIdle();
        EXPECT_FALSE(form.StateBits & dsInlineResize);
        shape = ShapeAt(doc, TDocPos{0, kPictureOffset, 0, 0});
        ASSERT_NE(shape, nullptr);
        if (c.ScaleX == 0) {
            EXPECT_GT(shape->Props.ScaleX, 150);
            EXPECT_NEAR(shape->Props.ScaleX, shape->Props.ScaleY, 2);
        } else {
            EXPECT_EQ(shape->Props.ScaleX, c.ScaleX);
            EXPECT_EQ(shape->Props.ScaleY, c.ScaleY);
        }
        EXPECT_EQ(doc.UndoIndex, undo + 1);
        doc.Undo();
        shape = ShapeAt(doc, TDocPos{0, kPictureOffset, 0, 0});
        EXPECT_EQ(shape->Props.ScaleX, 100);
        EXPECT_EQ(shape->Props.ScaleY, 100);
    }
}

TEST_F(DocObjectDragTest, AHandleReleasedWhereItWasChangesNothingAndAZeroSizeKeepsItsScale) {
    TDoc& doc = Open(kPicture);
    const TRect r = SelectPicture(doc);
    const int32_t undo = doc.UndoIndex;
    Drag(doc, HandlePoint(doc, r, 8), 0, 0);
    EXPECT_EQ(doc.UndoIndex, undo);
    // A picture without a natural size keeps 100 %.
    EXPECT_EQ(InlineScalePercent(1500, 0), 100);
    EXPECT_EQ(InlineScalePercent(0, 1500), 5);
    EXPECT_EQ(InlineScalePercent(INT32_MAX, 1), 1000);
}

// The client point on the border between cells `cell` and `cell + 1` of the
// first row (cell -1: the row's left edge), found through the hit test.
TPoint ColumnBorderPoint(TDocForm& form, TDoc& doc, int32_t cell) {
    TDocHit hit;
    const TLine& line = *doc.Par(0)->LineAt(0);
    const TBox& box = *static_cast<const TBox*>(line.Box);
    const int32_t y = box.DocOrigin().Y + box.DeviceBounds.Height() / 2;
    for (int32_t x = 0; x < doc.Extent.X; ++x) {
        const TPoint client = form.DocToClient(x, y);
        form.HitTest(client.X, client.Y, hit);
        if (!hit.BorderCell) continue;
        const int32_t index = static_cast<const TCellBox*>(hit.BorderCell)->Index;
        if ((hit.CellBorder == 4 && index == cell + 1) || (hit.CellBorder == 5 && index == cell)) return client;
    }
    ADD_FAILURE() << "no border";
    return {};
}

std::vector<int32_t> EdgesOfRow(TDoc& doc, int32_t par) {
    const TTableRow* row = TableRowOf(doc, par);
    std::vector<int32_t> edges{row->LeftEdge};
    for (int32_t k = 0; k < CellCountOf(*row); ++k) edges.push_back(row->Cells[k].RightEdge);
    return edges;
}

TEST_F(DocObjectDragTest, AColumnBorderMovesByTheKeysModeAndKeepsEachCellAt180Twips) {
    struct TCase {
        const char* Name;
        int Key;        // held at the press
        int32_t Twips;  // dragged
        // Checks on the first row's edges (left, then each cell's right).
        bool (*Check)(const std::vector<int32_t>& e);
    };
    const TCase cases[] = {
            {"plain, far right: the right neighbour keeps 180", 0, 4000,
             [](const std::vector<int32_t>& e) { return e[2] - e[1] >= 180 && e[2] == 4000 && e[1] > 3500; }},
            {"plain, left", 0, -1000,
             [](const std::vector<int32_t>& e) { return e[1] < 1200 && e[1] > 800 && e[2] == 4000 && e[3] == 6000; }},
            {"Shift: the right side is free", VK_SHIFT, 4000,
             [](const std::vector<int32_t>& e) { return e[1] > 5500 && e[2] - e[1] == 2000 && e[3] - e[2] == 2000; }},
            {"Ctrl: both sides scale, the width stays", VK_CONTROL, 1000,
             [](const std::vector<int32_t>& e) {
                 return e[1] > 2800 && e[3] == 6000 && std::abs((e[2] - e[1]) - (e[3] - e[2])) <= 2;
             }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc& doc = Open(TableRtf());
        TDocForm& form = Form(doc);
        const TPoint at = ColumnBorderPoint(form, doc, 0);
        const int32_t undo = doc.UndoIndex;
        if (c.Key) hl::Key(c.Key, true);
        Drag(doc, at, doc.TwipsToPixelsX(c.Twips), 0);
        if (c.Key) hl::Key(c.Key, false);
        EXPECT_EQ(doc.UndoIndex, undo + 1);
        for (int32_t par : {0, 4}) {
            const std::vector<int32_t> e = EdgesOfRow(doc, par);
            EXPECT_TRUE(c.Check(e)) << e[0] << " " << e[1] << " " << e[2] << " " << e[3];
        }
        const std::string saved = SavedRtf(doc);
        EXPECT_EQ(saved.find("\\cellx2000"), std::string::npos);
        doc.Undo();
        EXPECT_EQ(EdgesOfRow(doc, 0), (std::vector<int32_t>{0, 2000, 4000, 6000}));
    }
}

TEST_F(DocObjectDragTest, TheBorderLineIsDrawnOverTheWindowWithoutARepaintAndErasedByLosingTheFocus) {
    TDoc& doc = Open(TableRtf());
    TDocForm& form = Form(doc);
    const TPoint at = ColumnBorderPoint(form, doc, 1);
    // The pointer over the table first: its handles show.
    MoveTo(doc, at);
    hl::PumpUntilIdle();
    // The view's pixels, every other one each way.
    auto pixels = [&] {
        form.HideCaretIfShown();
        std::vector<COLORREF> all;
        for (int32_t y = form.ClientRect.Top; y < form.ClientRect.Bottom; y += 2)
            for (int32_t x = form.ClientRect.Left; x < form.ClientRect.Right; x += 2)
                all.push_back(hl::ClientPixel(form.WindowHandle, x, y));
        return all;
    };
    const std::vector<COLORREF> before = pixels();
    Drag(doc, at, 30, 0, false);
    ASSERT_TRUE(form.StateBits & dsTableDrag);
    TTableDrag& d = ObjectDragsOf(form).Table;
    EXPECT_TRUE(d.FeedbackShown);
    // The step drew on the window: nothing is left to paint.
    EXPECT_FALSE(GetUpdateRect(form.WindowHandle, nullptr, FALSE));
    // Three dots in every 8 pixels down the whole view; drawn again, the
    // line is gone, and drawn once more it is back.
    const TPoint line = form.DocToClient(d.Current.X, d.Current.Y);
    auto column = [&] {
        std::vector<COLORREF> pixels;
        for (int32_t y = form.ClientRect.Top; y < form.ClientRect.Bottom; ++y)
            pixels.push_back(hl::ClientPixel(form.WindowHandle, line.X, y));
        return pixels;
    };
    const std::vector<COLORREF> shown = column();
    ToggleTableDragFeedback(form);
    const std::vector<COLORREF> erased = column();
    int32_t dots = 0;
    for (size_t k = 0; k < shown.size(); ++k) dots += shown[k] != erased[k];
    EXPECT_NEAR(dots, int32_t(shown.size()) * 3 / 8, 3);
    ToggleTableDragFeedback(form);
    EXPECT_EQ(column(), shown);
    EXPECT_TRUE(d.FeedbackShown);
    SendMessageW(form.WindowHandle, WM_CANCELMODE, 0, 0);
    EXPECT_FALSE(d.FeedbackShown);
    EXPECT_FALSE(form.StateBits & dsTableDrag);
    hl::MouseUp();
    hl::PumpUntilIdle();
    const std::vector<COLORREF> after = pixels();
    ASSERT_EQ(before.size(), after.size());
    int32_t differences = 0;
    for (size_t k = 0; k < before.size(); ++k) differences += before[k] != after[k];
    EXPECT_EQ(differences, 0);
}

// With Ctrl in a cell selection whose column spans agree in every row,
// only the selected cells of a side share the change; spans that differ
// between rows give the Ctrl drag over all the cells.
TEST_F(DocObjectDragTest, ACtrlDragInACellSelectionChangesOnlyTheSelectedCellsOfASide) {
    struct TCase {
        const char* Name;
        int32_t SecondRowCell;  // the paragraph of the second row's selected cell
        bool OnlySelected;
    };
    const TCase cases[] = {{"the same column in both rows", 6, true}, {"different columns", 5, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc& doc = Open(TableRtf());
        TDocForm& form = Form(doc);
        doc.SelectRange(2, 0, 0, doc.Par(2)->Length, 2);
        TDocRange second;
        MakeParRange(c.SecondRowCell, 0, doc.Par(c.SecondRowCell)->Length, second);
        doc.Selection->Add(second);
        ASSERT_TRUE(IsCellSelection(doc));
        const TPoint at = ColumnBorderPoint(form, doc, 0);
        hl::Key(VK_CONTROL, true);
        Drag(doc, at, doc.TwipsToPixelsX(600), 0);
        hl::Key(VK_CONTROL, false);
        for (int32_t par : {0, 4}) {
            const std::vector<int32_t> e = EdgesOfRow(doc, par);
            EXPECT_GT(e[1], 2400);
            EXPECT_EQ(e[3], 6000);
            if (c.OnlySelected)
                EXPECT_EQ(e[2] - e[1], 2000) << "the unselected cell of the side keeps its width";
            else
                EXPECT_NEAR(e[2] - e[1], e[3] - e[2], 2);
        }
    }
}

// The bottom border of a cell merged over two rows drags the height of
// the last row it covers.
TEST_F(DocObjectDragTest, TheBottomBorderOfACellMergedOverRowsChangesItsLastRow) {
    const std::string rtf =
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
            "\\trowd\\trleft0\\clvmgf\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row "
            "\\trowd\\trleft0\\clvmrg\\cellx2000\\cellx4000\\pard\\intbl \\cell d\\cell\\row "
            "\\pard Below\\par}";
    TDoc& doc = Open(rtf);
    TDocForm& form = Form(doc);
    const TBox* box = static_cast<const TBox*>(doc.Par(0)->LineAt(0)->Box);
    while (box && box->Kind != kKindCellBox) box = box->Parent;
    ASSERT_NE(box, nullptr);
    const TPoint o = box->DocOrigin();
    TPoint at{};
    TDocHit hit;
    for (int32_t y = o.Y + 2; y < o.Y + box->DeviceBounds.Height() + 8; ++y) {
        const TPoint client = form.DocToClient(o.X + 20, y);
        form.HitTest(client.X, client.Y, hit);
        if (hit.CellBorder == 7) {
            at = client;
            break;
        }
    }
    ASSERT_EQ(hit.CellBorder, 7);
    ASSERT_EQ(hit.BorderCell, box);
    const int32_t undo = doc.UndoIndex;
    Drag(doc, at, 0, 30);
    EXPECT_EQ(doc.UndoIndex, undo + 1);
    EXPECT_EQ(TableRowOf(doc, 0)->HeightRule, 0);
    EXPECT_GT(TableRowOf(doc, 3)->HeightRule, 300);
}

// The client point of the table's move (0) or resize (1) handle, shown
// once the pointer is over the table.
TPoint TableHandlePoint(TDoc& doc, int kind) {
    TDocForm& form = *static_cast<TDocForm*>(doc.Form);
    const TLine& line = *doc.Par(0)->LineAt(0);
    const TBox& box = *static_cast<const TBox*>(line.Box);
    const TPoint inside = form.DocToClient(box.DocOrigin().X + 4, box.DocOrigin().Y + 4);
    POINT screen{inside.X, inside.Y};
    ::ClientToScreen(form.WindowHandle, &screen);
    hl::MouseMove(screen.x, screen.y);
    hl::PumpUntilIdle();
    for (int32_t y = form.ClientRect.Top; y < form.ClientRect.Bottom; ++y)
        for (int32_t x = form.ClientRect.Left; x < form.ClientRect.Right; ++x) {
            TDocHit hit;
            form.HitTest(x, y, hit);
            if (kind == 0 ? hit.OnTableMoveHandle : hit.OnTableResizeHandle) return {x, y};
        }
    ADD_FAILURE() << "no handle";
    return {};
}

TEST_F(DocObjectDragTest, TheTableHandlesMoveAndResizeItWithinThePage) {
    struct TCase {
        const char* Name;
        int Kind;
        int32_t Dx, Dy;
        int32_t Left, Right;  // of the first row afterwards; kUndefined32: not checked
    };
    // The page is 12240 twips wide with margins of 1440: the table's left
    // edge reaches the page's at -1440, its right edge the page's at 10800.
    const TCase cases[] = {{"moved far right: up to the page's edge", 0, 2000, 0, 10800 - 6000, 10800},
                           {"moved far left: up to the page's edge", 0, -2000, 0, -1440, 6000 - 1440},
                           {"resized by half", 1, 0, 0, 0, 9000}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc& doc = Open(TableRtf());
        TDocForm& form = Form(doc);
        const TPoint at = TableHandlePoint(doc, c.Kind);
        const int32_t dx = c.Kind == 1 ? doc.TwipsToPixelsX(3000) : c.Dx;
        const int32_t undo = doc.UndoIndex;
        Drag(doc, at, dx, c.Dy);
        EXPECT_EQ(doc.UndoIndex, undo + 1);
        const std::vector<int32_t> e = EdgesOfRow(doc, 0);
        EXPECT_NEAR(e[0], c.Left, 100);
        EXPECT_NEAR(e.back(), c.Right, 100);
        EXPECT_LE(e.back(), 10800);
        EXPECT_GE(e[0], -1440);
        EXPECT_FALSE(form.StateBits & dsTableDrag);
        doc.Undo();
        EXPECT_EQ(EdgesOfRow(doc, 0), (std::vector<int32_t>{0, 2000, 4000, 6000}));
    }
    // Each handle grabs its corner of the table: the top-left, the
    // bottom-right.
    for (const int kind : {0, 1}) {
        TDoc& doc = Open(TableRtf());
        TDocForm& form = Form(doc);
        MoveTo(doc, TableHandlePoint(doc, kind));
        hl::MouseDown();
        const TTableDrag& d = ObjectDragsOf(form).Table;
        ASSERT_TRUE(form.StateBits & dsTableDrag);
        EXPECT_EQ(d.Start.X, kind == 0 ? d.TableRect.Left : d.TableRect.Right);
        EXPECT_EQ(d.Start.Y, kind == 0 ? d.TableRect.Top : d.TableRect.Bottom);
        hl::MouseUp();
        hl::PumpUntilIdle();
    }
    // A resize handle dragged down makes the rows higher.
    TDoc& doc = Open(TableRtf());
    Drag(doc, TableHandlePoint(doc, 1), 0, 40);
    EXPECT_GT(TableRowOf(doc, 0)->HeightRule, 0);
    EXPECT_GT(TableRowOf(doc, 4)->HeightRule, 0);
}

TEST_F(DocObjectDragTest, ABottomBorderKeepsTheKindOfTheRowsHeight) {
    struct TCase {
        const char* Name;
        std::string Height;
        int32_t Dy;
        int32_t Sign;  // of the new height: 0 automatic
    };
    const TCase cases[] = {{"automatic, up", "", -6, 0},
                           {"automatic, down", "", 30, 1},
                           {"exact, down", "\\trrh-600", 20, -1},
                           {"at least, down", "\\trrh600", 20, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc& doc = Open(TableRtf(c.Height));
        TDocForm& form = Form(doc);
        // The bottom border of the second row's first cell.
        const TLine& line = *doc.Par(4)->LineAt(0);
        const TBox* box = static_cast<const TBox*>(line.Box);
        while (box && box->Kind != kKindCellBox) box = box->Parent;
        ASSERT_NE(box, nullptr);
        const TBox& cell = *box;
        const TPoint o = cell.DocOrigin();
        TPoint at{};
        TDocHit hit;
        for (int32_t y = o.Y + cell.DeviceBounds.Height() / 2; y < o.Y + cell.DeviceBounds.Height() + 8; ++y) {
            const TPoint client = form.DocToClient(o.X + 20, y);
            form.HitTest(client.X, client.Y, hit);
            if (hit.CellBorder == 7) {
                at = client;
                break;
            }
        }
        ASSERT_EQ(hit.CellBorder, 7);
        Drag(doc, at, 0, c.Dy);
        const int32_t h = TableRowOf(doc, 4)->HeightRule;
        EXPECT_EQ(h > 0 ? 1 : h < 0 ? -1 : 0, c.Sign) << h;
        if (c.Sign != 0 && c.Dy > 0) {
            EXPECT_GT(std::abs(h), 300);
        }
    }
}

// A floating picture of 1440 x 720 twips at the start of a paragraph,
// followed by more paragraphs when asked.
std::string ShapeRtf(int32_t more = 0) {
    std::ifstream in(std::string(VLX_TEST_DATA) + "/pictures/corpus_poi_drawing.png", std::ios::binary);
    std::string hex;
    for (const unsigned char c : std::string(std::istreambuf_iterator<char>(in), {})) {
        hex += "0123456789abcdef"[c >> 4];
        hex += "0123456789abcdef"[c & 15];
    }
    std::string pars;
    for (int32_t k = 0; k < more; ++k) pars += "Paragraph " + std::to_string(k + 2) + "\\par ";
    return R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0\fs24 Anchor{\shp{\*\shpinst\shpleft1440\shptop1440\shpright2880)"
           R"(\shpbottom2160\shpwr3\shpz0{\sp{\sn shapeType}{\sv 75}}{\sp{\sn pib}{\sv {\pict\pngblip )" +
           hex + "}}}}} text\\par Second\\par " + pars + "}";
}

// The client point of the shape's centre, or of one of its handles.
TPoint ShapePoint(TDocForm& form, TShape& shape, uint8_t handle = 0) {
    const TPoint o = shape.Page->DocOrigin();
    const TRect r = shape.DeviceRect();
    const TPoint centre = form.DocToClient(o.X + (r.Left + r.Right) / 2, o.Y + (r.Top + r.Bottom) / 2);
    if (!handle) return centre;
    const TPoint corner = form.DocToClient(o.X + r.Left, o.Y + r.Top);
    for (int32_t dy = -8; dy <= r.Height() + 8; ++dy)
        for (int32_t dx = -8; dx <= r.Width() + 8; ++dx) {
            TDocHit hit;
            form.HitTest(corner.X + dx, corner.Y + dy, hit);
            if (hit.FloatingHandle == handle) return {corner.X + dx, corner.Y + dy};
        }
    ADD_FAILURE() << "no handle " << int(handle);
    return centre;
}

TEST_F(DocObjectDragTest, AShapeMovedSnapsToItsOldPlaceAndBoxEdgesUnlessAltIsHeld) {
    struct TCase {
        const char* Name;
        int32_t Dx;  // pixels
        bool Alt;
        bool Moves;
    };
    const TCase cases[] = {{"within 96 twips of its place: back there, no step", 6, false, false},
                           {"far: a step", 40, false, true},
                           {"with Alt: exactly with the pointer", 6, true, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc& doc = Open(ShapeRtf());
        ASSERT_EQ(doc.Shapes.Count, 1);
        TShape& shape = *doc.Shapes.First();
        TDocForm& form = Form(doc);
        const TRect start = shape.Props.Bounds;
        const TRect startRect = shape.Rect;
        const int32_t undo = doc.UndoIndex;
        const TPoint at = ShapePoint(form, shape);
        MoveTo(doc, at);
        hl::MouseDown();
        EXPECT_TRUE(form.StateBits & dsShapeMove);
        EXPECT_EQ(doc.SelectedShapes.Count, 1);
        if (c.Alt) hl::Key(VK_MENU, true);
        for (int i = 1; i <= 4; ++i) MoveTo(doc, {at.X + c.Dx * i / 4, at.Y + 12 * i / 4 - 12 * (i / 4)});
        EXPECT_TRUE(ObjectDragsOf(form).Shape.FeedbackShown);
        EXPECT_FALSE(GetUpdateRect(form.WindowHandle, nullptr, FALSE));
        hl::MouseUp();
        if (c.Alt) hl::Key(VK_MENU, false);
        hl::PumpUntilIdle();
        EXPECT_FALSE(ObjectDragsOf(form).Shape.FeedbackShown);
        if (!c.Moves) {
            EXPECT_EQ(doc.UndoIndex, undo);
            EXPECT_EQ(shape.Props.Bounds, start);
            continue;
        }
        EXPECT_EQ(doc.UndoIndex, undo + 1);
        // On the page: its properties now place it against the anchor the
        // move found.
        const int32_t moved = shape.Rect.Left - startRect.Left;
        if (c.Alt)
            EXPECT_EQ(moved, doc.PixelsToTwipsX(c.Dx));
        else
            EXPECT_NEAR(moved, doc.PixelsToTwipsX(c.Dx), 96);
        EXPECT_EQ(shape.Rect.Top, startRect.Top);
        doc.Undo();
        EXPECT_EQ(shape.Props.Bounds, start);
    }
    // A document closed in the middle of a move takes its window and the
    // drag with it.
    TDoc& doc = Open(ShapeRtf());
    const TPoint at = ShapePoint(Form(doc), *doc.Shapes.First());
    MoveTo(doc, at);
    hl::MouseDown();
    MoveTo(doc, {at.X + 30, at.Y + 10});
    ASSERT_TRUE(ObjectDragsOf(Form(doc)).Shape.FeedbackShown);
    Docs.pop_back();
    hl::MouseUp();
    hl::PumpUntilIdle();
}

// A shape selected by a click moves when it is pressed and dragged again;
// one anchored in wholly selected text is pressed as part of the selection.
TEST_F(DocObjectDragTest, AShapeSelectedByAClickMovesWhenDraggedAgain) {
    TDoc& doc = Open(ShapeRtf());
    TShape& shape = *doc.Shapes.First();
    TDocForm& form = Form(doc);
    const TPoint at = ShapePoint(form, shape);
    MoveTo(doc, at);
    hl::MouseDown();
    hl::MouseUp();
    hl::PumpUntilIdle();
    ASSERT_EQ(doc.SelectedShapes.Count, 1);
    const TRect startRect = shape.Rect;
    const int32_t undo = doc.UndoIndex;
    // Away from the first press, so that it is no double click.
    const TPoint again{at.X + 10, at.Y + 10};
    TDocHit hit;
    form.HitTest(again.X, again.Y, hit);
    EXPECT_EQ(hit.FloatingShape, &shape);
    EXPECT_FALSE(hit.OnSelection);
    Drag(doc, again, 40, 0);
    EXPECT_EQ(doc.UndoIndex, undo + 1);
    EXPECT_NEAR(shape.Rect.Left - startRect.Left, doc.PixelsToTwipsX(40), 96);
    SelectAll(doc);
    hl::PumpUntilIdle();
    const TPoint moved = ShapePoint(form, shape);
    form.HitTest(moved.X, moved.Y, hit);
    EXPECT_EQ(hit.FloatingShape, &shape);
    EXPECT_TRUE(hit.OnSelection);
}

TEST_F(DocObjectDragTest, AShapeResizedByACornerStopsAt72TwipsAndASideChangesOneDimension) {
    struct TCase {
        const char* Name;
        uint8_t Handle;
        int32_t Dx, Dy;
        int32_t Width, Height;  // twips; 0: grown, -1: unchanged
    };
    const TCase cases[] = {{"corner far up and left", 8, -400, -400, 72, 72}, {"right side out", 5, 60, 30, 0, -1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc& doc = Open(ShapeRtf());
        TShape& shape = *doc.Shapes.First();
        shape.Props.SetValue(kSpLockAspectRatio, 0);  // each side on its own
        TDocForm& form = Form(doc);
        // Selected by a click first: its handles show.
        const TPoint centre = ShapePoint(form, shape);
        MoveTo(doc, centre);
        hl::MouseDown();
        hl::MouseUp();
        hl::AdvanceTime(2000);
        hl::PumpUntilIdle();
        const TRect start = shape.Props.Bounds;
        const int32_t undo = doc.UndoIndex;
        Drag(doc, ShapePoint(form, shape, c.Handle), c.Dx, c.Dy);
        EXPECT_EQ(doc.UndoIndex, undo + 1);
        const TRect b = shape.Props.Bounds;
        if (c.Width > 0) {
            EXPECT_EQ(b.Width(), c.Width);
        }
        if (c.Width == 0) {
            EXPECT_GT(b.Width(), start.Width() + 600);
        }
        if (c.Height > 0) {
            EXPECT_EQ(b.Height(), c.Height);
        }
        if (c.Height < 0) {
            EXPECT_EQ(b.Height(), start.Height());
        }
        EXPECT_EQ(b.Left, start.Left);
        EXPECT_EQ(b.Top, start.Top);
    }
}

// A shape without a polygon of its own: moving a vertex or adding one on a
// segment first gives it the default outline; each is one step.
TEST_F(DocObjectDragTest, AWrapPointMovedOrAddedGivesTheShapeTheDefaultOutlineFirst) {
    struct TCase {
        const char* Name;
        bool Segment;
        size_t Points;
    };
    const TCase cases[] = {{"vertex 1 moved", false, 4}, {"a point added on segment 2", true, 5}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc& doc = Open(ShapeRtf());
        TShape& shape = *doc.Shapes.First();
        shape.Props.WrapType = kWrapTight;
        shape.Flags |= kShapeSelected;
        doc.SelectedShapes.Add(&shape);
        doc.ActiveShape = &shape;
        ASSERT_FALSE(shape.Props.HasWrapPolygon());
        const std::vector<TPoint> points = shape.WrapPointsToView();
        ASSERT_EQ(points.size(), DefaultWrapSquare().size() + 1);
        const TPoint at = c.Segment ? TPoint{(points[1].X + points[2].X) / 2, (points[1].Y + points[2].Y) / 2}
                                    : TPoint{points[1].X + 2, points[1].Y - 2};
        const int32_t undo = doc.UndoIndex;
        Drag(doc, at, -20, -20);
        EXPECT_EQ(doc.UndoIndex, undo + 1);
        ASSERT_EQ(shape.Props.WrapPolygon.size(), c.Points);
        const TWrapPoint moved = shape.Props.WrapPolygon[c.Segment ? 2 : 1];
        EXPECT_LT(moved.X, DefaultWrapSquare()[1].X);
        EXPECT_LT(moved.Y, DefaultWrapSquare()[1].Y);
        doc.Undo();
        EXPECT_FALSE(shape.Props.HasWrapPolygon());
        doc.ActiveShape = nullptr;
        doc.SelectedShapes.Clear();
    }
}

// Losing the focus in the middle of a shape move erases the outlines and
// ends the move; in the middle of a middle-button scroll it takes the
// origin mark away.
TEST_F(DocObjectDragTest, LosingTheFocusMidMoveErasesTheOutlinesAndTheScrollOriginMark) {
    TDoc& doc = Open(ShapeRtf(20));
    TDocForm& form = Form(doc);
    TShape& shape = *doc.Shapes.First();
    const TPoint at = ShapePoint(form, shape);
    auto pixels = [&] {
        form.HideCaretIfShown();
        std::vector<COLORREF> all;
        for (int32_t y = form.ClientRect.Top; y < form.ClientRect.Bottom; y += 2)
            for (int32_t x = form.ClientRect.Left; x < form.ClientRect.Right; x += 2)
                all.push_back(hl::ClientPixel(form.WindowHandle, x, y));
        return all;
    };
    const int32_t undo = doc.UndoIndex;
    MoveTo(doc, at);
    hl::MouseDown();
    hl::PumpUntilIdle();
    const std::vector<COLORREF> before = pixels();
    for (int i = 1; i <= 4; ++i) MoveTo(doc, {at.X + 10 * i, at.Y + 8 * i});
    ASSERT_TRUE(ObjectDragsOf(form).Shape.FeedbackShown);
    SendMessageW(form.WindowHandle, WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(ObjectDragsOf(form).Shape.FeedbackShown);
    EXPECT_FALSE(form.StateBits & dsShapeMove);
    hl::MouseUp();
    hl::PumpUntilIdle();
    EXPECT_EQ(doc.UndoIndex, undo);
    EXPECT_EQ(pixels(), before);

    SendMessageW(form.WindowHandle, WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(120, 90));
    ASSERT_TRUE(form.StateBits & dsScrollOriginShown);
    SendMessageW(form.WindowHandle, WM_KILLFOCUS, 0, 0);
    EXPECT_FALSE(form.StateBits & dsScrollOriginShown);
    EXPECT_FALSE(form.StateBits & dsMiddleScroll);
}

// Ctrl+click on a wrap point takes it out in one step, the default
// outline first when the shape has no polygon; three points always stay.
TEST_F(DocObjectDragTest, ACtrlClickOnAWrapPointDeletesItWhileThreeStay) {
    struct TCase {
        const char* Name;
        std::vector<TWrapPoint> Polygon;  // empty: none of its own
        size_t After;                     // points afterwards
    };
    const TCase cases[] = {{"the default outline", {}, DefaultWrapSquare().size() - 1},
                           {"five points", {{0, 0}, {10800, 0}, {21600, 0}, {21600, 21600}, {0, 21600}}, 4},
                           {"three points stay", {{0, 0}, {21600, 0}, {21600, 21600}}, 3}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc& doc = Open(ShapeRtf());
        TShape& shape = *doc.Shapes.First();
        shape.Props.WrapType = kWrapTight;
        shape.Props.WrapPolygon = c.Polygon;
        shape.Flags |= kShapeSelected;
        doc.SelectedShapes.Add(&shape);
        doc.ActiveShape = &shape;
        const std::vector<TPoint> points = shape.WrapPointsToView();
        ASSERT_GE(points.size(), 4u);
        const std::vector<TWrapPoint> before =
                shape.Props.HasWrapPolygon() ? shape.Props.WrapPolygon : DefaultWrapSquare();
        const int32_t undo = doc.UndoIndex;
        MoveTo(doc, points[1]);
        hl::Key(VK_CONTROL, true);
        hl::MouseDown();
        hl::MouseUp();
        hl::Key(VK_CONTROL, false);
        hl::PumpUntilIdle();
        EXPECT_FALSE(Form(doc).StateBits & dsVertexDrag);
        ASSERT_EQ(shape.Props.HasWrapPolygon() ? shape.Props.WrapPolygon.size() : before.size(), c.After);
        if (c.After == before.size()) {
            EXPECT_EQ(doc.UndoIndex, undo);
        } else {
            EXPECT_EQ(doc.UndoIndex, undo + 1);
            EXPECT_EQ(shape.Props.WrapPolygon[1], before[2]);  // vertex 1 went
        }
        doc.ActiveShape = nullptr;
        doc.SelectedShapes.Clear();
    }
}

// The reference point of a line for the anchor search: its box's right
// text edge at the line's top (page pixels).
TPoint AnchorPointOf(TDoc& doc, const TPage& page, const TLine& line) {
    const auto& box = *static_cast<const TBox*>(line.Box);
    return box.DeviceOffsetToAncestor(
            {box.DeviceBounds.Width() - box.DeviceInsets.Right, doc.TwipsToPixelsY(line.Top) + box.DeviceInsets.Top},
            &page);
}

// The anchor search takes the nearest line whose top is at or above the
// point, else the nearest below; the anchor drag prefers a line above to
// one level with the point.
TEST_F(DocObjectDragTest, TheAnchorSearchTakesTheNearestLineAndTheAnchorDragPrefersLinesAbove) {
    std::string words;
    for (int k = 0; k < 80; ++k) words += "word ";
    TDoc& doc = Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + words + "\\par}");
    TPage& page = *doc.PageAt(0);
    const TPar& par = *doc.Par(0);
    ASSERT_GE(par.LineCount(), 3);
    const TPoint at = AnchorPointOf(doc, page, *par.LineAt(1));
    struct TCase {
        const char* Name;
        int32_t Dy;  // from the second line's reference point
        bool AboveWins;
        int32_t Line;
    };
    const TCase cases[] = {{"level with a line: that line", 0, false, 1},
                           {"level with a line, for an anchor drag: the one above", 0, true, 0},
                           {"just below a line's top: that line", 1, false, 1},
                           {"just above a line's top: the one above", -1, false, 0},
                           {"above the first line: the first", -4000, false, 0},
                           {"below the last line: the last", 4000, false, par.LineCount() - 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FindAnchorLine(doc, page, kStoryMain, {at.X, at.Y + c.Dy}, c.AboveWins), par.LineAt(c.Line));
    }
}

// A shape moved down next to a later paragraph is anchored there and stays
// where it was dropped; the anchor mark dragged to another paragraph
// anchors the shape there and leaves it in its place. One step each.
TEST_F(DocObjectDragTest, AMovedShapeOrADraggedAnchorMarkTakesTheParagraphNearby) {
    for (const bool markDrag : {false, true}) {
        SCOPED_TRACE(markDrag ? "anchor mark" : "shape move");
        TDoc& doc = Open(ShapeRtf(12));
        TDocForm& form = Form(doc);
        TShape& shape = *doc.Shapes.First();
        ASSERT_EQ(shape.AnchorPar->Index(), 0);
        TPage& page = *doc.PageAt(0);
        const TPoint pageOrigin = page.DocOrigin();
        const TPoint centre = ShapePoint(form, shape);
        if (markDrag) {
            // Selected by a click: the anchor mark shows.
            MoveTo(doc, centre);
            hl::MouseDown();
            hl::MouseUp();
            hl::AdvanceTime(2000);
            hl::PumpUntilIdle();
            ASSERT_EQ(doc.AnchorMarkPage, 0);
        }
        const TRect startRect = shape.Rect;
        const int32_t undo = doc.UndoIndex;
        // The target: the line of the eleventh paragraph, well below the shape.
        const TPoint target = AnchorPointOf(doc, page, *doc.Par(10)->LineAt(0));
        if (markDrag) {
            const TRect& mark = doc.AnchorMark;
            const TPoint from = form.DocToClient(pageOrigin.X + (mark.Left + mark.Right) / 2,
                                                 pageOrigin.Y + (mark.Top + mark.Bottom) / 2);
            TDocHit hit;
            form.HitTest(from.X, from.Y, hit);
            ASSERT_TRUE(hit.OnShapeAnchor);
            const TPoint to = form.DocToClient(pageOrigin.X + target.X - 40, pageOrigin.Y + target.Y + 2);
            Drag(doc, from, to.X - from.X, to.Y - from.Y, false);
            EXPECT_TRUE(form.StateBits & dsAnchorDrag);
            EXPECT_EQ(form.DragShapeAnchorPar, 10);
        } else {
            // The shape's top-left just below the target line's top.
            const TRect r = shape.DeviceRect();
            const int32_t dy = target.Y + 1 - r.Top;
            MoveTo(doc, centre);
            hl::MouseDown();
            hl::Key(VK_MENU, true);
            for (int i = 1; i <= 4; ++i) MoveTo(doc, {centre.X, centre.Y + dy * i / 4});
            ASSERT_TRUE(form.StateBits & dsShapeMove);
            EXPECT_EQ(ObjectDragsOf(form).Shape.AnchorPar, 10);
            EXPECT_EQ(form.DragShapeAnchorPar, 10);
        }
        hl::MouseUp();
        hl::Key(VK_MENU, false);
        hl::PumpUntilIdle();
        EXPECT_EQ(form.DragShapeAnchorPar, -1);
        EXPECT_EQ(doc.UndoIndex, undo + 1);
        ASSERT_NE(shape.AnchorPar, nullptr);
        EXPECT_EQ(shape.AnchorPar->Index(), 10);
        EXPECT_EQ(shape.Rect.Left, startRect.Left);
        if (markDrag)
            EXPECT_EQ(shape.Rect, startRect);
        else
            EXPECT_NEAR(shape.Rect.Top, doc.PixelsToTwipsY(target.Y + 1), 20);
        doc.Undo();
        hl::PumpUntilIdle();
        ASSERT_NE(shape.AnchorPar, nullptr);
        EXPECT_EQ(shape.AnchorPar->Index(), 0);
        EXPECT_EQ(shape.Rect, startRect);
    }
}

// In the draft view a moved shape goes to the left, the centre or the
// right of the text column, whichever its place is nearest.
TEST_F(DocObjectDragTest, InTheDraftViewAMovedShapeTakesTheNearestPlaceInTheColumn) {
    struct TCase {
        const char* Name;
        int32_t Where;  // the shape's left (0), centre (1) or right (2) near the column's
        uint8_t Align;
    };
    const TCase cases[] = {{"left", 0, 1}, {"centre", 1, 2}, {"right", 2, 3}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc& doc = Open(ShapeRtf(3));
        doc.SetViewMode(kViewDraft);
        hl::PumpUntilIdle();
        TDocForm& form = Form(doc);
        TShape& shape = *doc.Shapes.First();
        ASSERT_NE(shape.Page, nullptr);
        const TLine& line = *doc.Par(1)->LineAt(0);
        const auto& box = *static_cast<const TBox*>(line.Box);
        const int32_t columnLeft = box.DeviceOffsetToAncestor({box.DeviceInsets.Left, 0}, shape.Page).X;
        const int32_t columnWidth = box.DeviceBounds.Width() - box.DeviceInsets.Left - box.DeviceInsets.Right;
        const TRect r = shape.DeviceRect();
        const int32_t goal = c.Where == 0   ? columnLeft + 6
                             : c.Where == 1 ? columnLeft + (columnWidth - r.Width()) / 2 + 6
                                            : columnLeft + columnWidth - r.Width() - 6;
        const TPoint at = ShapePoint(form, shape);
        hl::Key(VK_MENU, true);
        Drag(doc, at, goal - r.Left, 0, false);
        hl::Key(VK_MENU, false);
        const TShapeDrag& d = ObjectDragsOf(form).Shape;
        ASSERT_TRUE(form.StateBits & dsShapeMove);
        EXPECT_EQ(d.DraftAlign, c.Align);
        const int32_t left = doc.TwipsToPixelsX(d.NewLeft);
        const int32_t expected = c.Where == 0   ? columnLeft
                                 : c.Where == 1 ? columnLeft + (columnWidth - r.Width()) / 2
                                                : columnLeft + columnWidth - r.Width();
        EXPECT_NEAR(left, expected, 1);
        SendMessageW(form.WindowHandle, WM_CANCELMODE, 0, 0);
        hl::MouseUp();
        hl::PumpUntilIdle();
    }
}

}  // namespace
}  // namespace vlx::testing
