// The document window's mouse on the headless display: clicks, double and
// triple clicks, modifiers and the left margin against the selection, its
// anchor and unit; drag selection by words; auto-scrolling; the wheel and
// Ctrl+wheel; the Dura Vuza; the cursors; links; cancel mode.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <random>
#include <vector>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/model_dump.h"
#include "document/paragraph.h"
#include "document/selection_formats.h"
#include "foundation/settings.h"
#include "platform/shell/shell_open.h"
#include "tests/support/layout_checks.h"
#include "tests/ui/docwindow/doc_window_test_support.h"
#include "ui/docwindow/doc_form.h"
#include "ui/shell/commands.h"
#include "ui/shell/view_commands.h"

namespace vlx::testing {
namespace {

// Par 0: "Alpha beta gamma. Delta epsilon zeta." (38 with its end mark).
const char* const kTwoSentences =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 "
        "Alpha beta gamma. Delta epsilon zeta.\\par Second paragraph here.\\par Third one.\\par}";

class DocMouseTest : public DocWindowTest {
protected:
    void SetUp() override {
        DocWindowTest::SetUp();
        // No double click carries over from an earlier test.
        hl::AdvanceTime(2000);
        PointerTools.Mode = 0;
        savedEdit = EditOptions.Flags;
        savedView = ViewOptions.Flags;
    }
    void TearDown() override {
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) hl::Key(vk, false);
        PointerTools.Mode = 0;
        EditOptions.Flags = savedEdit;
        ViewOptions.Flags = savedView;
        DocWindowTest::TearDown();
    }

    // The client point of boundary j of line l of paragraph par, at the
    // line's middle.
    static TPoint At(TDoc& doc, int32_t par, int32_t j, int32_t l = 0) {
        TDocForm& form = Form(doc);
        const TLine& line = *doc.Par(par)->LineAt(l);
        const TBox& box = *static_cast<const TBox*>(line.Box);
        const TPoint o = box.DocOrigin();
        const int32_t x = o.X + box.DeviceInsets.Left + line.DeviceX(j - line.First);
        const int32_t y = o.Y + box.DeviceInsets.Top + doc.TwipsToPixelsY(line.Top) + line.DeviceHeight() / 2;
        return form.DocToClient(x, y);
    }
    static TPoint Screen(TDoc& doc, TPoint client) {
        POINT p{client.X, client.Y};
        ::ClientToScreen(Form(doc).WindowHandle, &p);
        return {p.x, p.y};
    }
    static void MoveTo(TDoc& doc, TPoint client) {
        const TPoint s = Screen(doc, client);
        hl::MouseMove(s.X, s.Y);
    }
    // count clicks at a client point, the modifiers held.
    static void Clicks(TDoc& doc, TPoint client, int count, const std::vector<int>& modifiers = {}) {
        for (int vk : modifiers) hl::Key(vk, true);
        MoveTo(doc, client);
        for (int i = 0; i < count; ++i) {
            hl::MouseDown();
            hl::MouseUp();
        }
        for (int vk : modifiers) hl::Key(vk, false);
    }
    static TDocRange Sel(TDoc& doc, int32_t i = 0) { return *doc.Selection->GetRange(i); }

    int32_t savedEdit = 0;
    int32_t savedView = 0;
};

// Where the click lands, how many clicks, which keys: the selection, the
// anchor and the unit the press leaves.
TEST_F(DocMouseTest, ClicksByPlaceCountAndModifierSelectByTheirUnit) {
    struct TCase {
        const char* Name;
        bool Margin;
        int Count;
        std::vector<int> Keys;
        int32_t SelStart, SelEnd;  // -1 -1: no selection
        int32_t Anchor;
        int32_t CaretOffset;
        uint8_t Unit;
    } const cases[] = {
            {"click", false, 1, {}, -1, -1, 8, 8, kUnitChar},
            {"double", false, 2, {}, 6, 10, 6, 10, kUnitWord},
            {"triple", false, 3, {}, 0, 38, 0, 38, kUnitParagraph},
            {"ctrl: the sentence", false, 1, {VK_CONTROL}, 0, 17, 0, -1, kUnitSentence},
            // The release moves the anchor to the nearer end of the range.
            {"shift: from the caret by words", false, 1, {VK_SHIFT}, 0, 10, 0, 10, kUnitChar},
            {"alt: a column", false, 1, {VK_MENU}, -1, -1, 8, 8, kUnitChar},
            {"margin: the line", true, 1, {}, 0, 38, 0, -1, kUnitLine},
            {"margin double: the paragraph", true, 2, {}, 0, 38, 0, -1, kUnitParagraph},
            {"margin ctrl without selection: all", true, 1, {VK_CONTROL}, 0, -2, 0, -1, kUnitChar},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc& doc = Open(kTwoSentences);
        TDocForm& form = Form(doc);
        doc.PlaceCaretAt(0, 2, kCaretCollapse, 0);
        form.Mouse.SelectionUnit = kUnitChar;
        TPoint p = At(doc, 0, 8);
        if (c.Margin) p = {At(doc, 0, 0).X - 20, p.Y};
        Clicks(doc, p, c.Count, c.Keys);
        if (c.SelStart < 0) {
            EXPECT_FALSE(doc.HasSelection());
        } else {
            ASSERT_TRUE(doc.HasSelection());
            EXPECT_EQ(Sel(doc).Start.Par, 0);
            EXPECT_EQ(Sel(doc).Start.Offset, c.SelStart);
            if (c.SelEnd == -2) {
                EXPECT_EQ(Sel(doc).End.Par, MainTextRange(doc).End.Par);  // everything
            } else {
                EXPECT_EQ(Sel(doc).End.Par, 0);
                EXPECT_EQ(Sel(doc).End.Offset, c.SelEnd);
            }
        }
        EXPECT_EQ(doc.Anchor.Par, 0);
        EXPECT_EQ(doc.Anchor.Offset, c.Anchor);
        if (c.CaretOffset >= 0) {
            EXPECT_EQ(doc.Caret.Offset, c.CaretOffset);
        }
        EXPECT_EQ(form.Mouse.SelectionUnit, c.Unit);
        EXPECT_EQ(form.StateBits & kCancelModeBits, 0u) << "the release ends the operation";
        EXPECT_FALSE(form.GetMouseCapture());
        Docs.clear();
        hl::PumpUntilIdle();
        hl::AdvanceTime(2000);
    }
}

// Pars: 0 "Before", 1 A1, 2 B1, 3 the row end, 4 A2, 5 B2, 6 the row end,
// 7 "After".
const char* const kTwoByTwo =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Before\\par"
        "\\trowd\\trgaph108\\trleft360\\cellx2880\\cellx5760\\pard\\intbl A1\\cell B1\\cell\\row"
        "\\trowd\\trgaph108\\trleft360\\cellx2880\\cellx5760\\pard\\intbl A2\\cell B2\\cell\\row"
        "\\pard After\\par}";

// The cell boxes of the first page in layout order.
void CellsOf(TBox& box, std::vector<TBox*>& cells) {
    for (int32_t i = 0; i < box.ChildCount(); ++i) {
        TBox* child = box.Child(i);
        if (child->Kind == kKindCellBox && !(child->Flags & (kBoxRowEnd | kBoxCoveredCell))) cells.push_back(child);
        CellsOf(*child, cells);
    }
}

enum TPlace { kCellBar, kColumnBar, kRowArea };

// A client point of the bar of a cell (cell 0 A1, 1 B1, 2 A2, 3 B2) that the
// hit test tells as that place.
TPoint BarPoint(TDoc& doc, int32_t cell, TPlace place) {
    std::vector<TBox*> cells;
    CellsOf(*doc.PageAt(0), cells);
    EXPECT_EQ(cells.size(), 4u);
    const TBox& box = *cells[size_t(cell)];
    const TPoint o = box.DocOrigin();
    const TRect r{o.X, o.Y, o.X + box.DeviceBounds.Width(), o.Y + box.DeviceBounds.Height()};
    TDocForm& form = *static_cast<TDocForm*>(doc.Form);
    for (int32_t d = 1; d < 60; ++d) {
        const TPoint at = place == kCellBar     ? TPoint{r.Left + d, (r.Top + r.Bottom) / 2}
                          : place == kColumnBar ? TPoint{(r.Left + r.Right) / 2, r.Top + d}
                                                : TPoint{r.Left - d, (r.Top + r.Bottom) / 2};
        const TPoint client = form.DocToClient(at.X, at.Y);
        TDocHit hit;
        form.HitTest(client.X, client.Y, hit);
        // A press on a cell border drags the border.
        if (hit.CellBorder) continue;
        if (place == kCellBar     ? hit.InCellSelectBar && !hit.InColumnSelectBar
            : place == kColumnBar ? hit.InColumnSelectBar
                                  : hit.InRowSelectArea)
            return client;
    }
    ADD_FAILURE() << "no point of that bar";
    return {};
}

// The paragraphs whose start the selection holds.
std::vector<int32_t> SelectedPars(TDoc& doc) {
    std::vector<int32_t> pars;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        TDocPos p;
        MakeDocPos(i, 0, p);
        if (doc.HasSelection() && PosInFragment(p, *doc.Selection) && doc.Par(i)->Length > 0) pars.push_back(i);
    }
    return pars;
}

// Presses in a cell's bar, the first row's column bar and the row area:
// one, two and three clicks, with Ctrl; the selection, the anchor and the
// unit each leaves.
TEST_F(DocMouseTest, TheCellColumnAndRowBarsSelectByTheirUnit) {
    const std::vector<int32_t> table{1, 2, 3, 4, 5, 6};
    struct TCase {
        const char* Name;
        int32_t Cell;
        TPlace Place;
        int Count;
        std::vector<int32_t> Pars;  // paragraphs selected
        int32_t Anchor;             // its paragraph
        uint8_t Unit;
    } const cases[] = {
            {"cell bar: the cell", 0, kCellBar, 1, {1}, 1, kUnitCell},
            {"cell bar double: the row", 0, kCellBar, 2, {1, 2, 3}, 1, kUnitRow},
            {"cell bar triple: the table", 3, kCellBar, 3, table, 1, kUnitRow},
            {"column bar: the column", 1, kColumnBar, 1, {2, 5}, 2, kUnitColumn},
            {"column bar double: the table", 1, kColumnBar, 2, table, 1, kUnitColumn},
            {"column bar triple: everything", 1, kColumnBar, 3, {0, 1, 2, 3, 4, 5, 6, 7}, 0, kUnitColumn},
            {"row area: the row", 2, kRowArea, 1, {4, 5, 6}, 4, kUnitRow},
            {"row area double: the table", 2, kRowArea, 2, table, 1, kUnitRow},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDoc& doc = Open(kTwoByTwo);
        TDocForm& form = Form(doc);
        Clicks(doc, BarPoint(doc, c.Cell, c.Place), c.Count);
        EXPECT_EQ(SelectedPars(doc), c.Pars);
        EXPECT_EQ(doc.Anchor.Par, c.Anchor);
        EXPECT_EQ(form.Mouse.SelectionUnit, c.Unit);
        EXPECT_FALSE(form.GetMouseCapture());
        Docs.clear();
        hl::PumpUntilIdle();
        hl::AdvanceTime(2000);
    }

    // Ctrl adds a cell, and takes a selected one out again.
    TDoc& doc = Open(kTwoByTwo);
    Clicks(doc, BarPoint(doc, 0, kCellBar), 1);
    hl::AdvanceTime(2000);
    Clicks(doc, BarPoint(doc, 3, kCellBar), 1, {VK_CONTROL});
    EXPECT_EQ(SelectedPars(doc), (std::vector<int32_t>{1, 5}));
    hl::AdvanceTime(2000);
    Clicks(doc, BarPoint(doc, 3, kCellBar), 1, {VK_CONTROL});
    EXPECT_EQ(SelectedPars(doc), (std::vector<int32_t>{1}));
}

// A drag from a bar goes on by its unit: the column bar over to the next
// column takes both columns, the row area down a row both rows, and out of
// the table below the row area selects text from the row's start.
TEST_F(DocMouseTest, DraggingFromABarExtendsByCellsColumnsAndRows) {
    TDoc& doc = Open(kTwoByTwo);
    MoveTo(doc, BarPoint(doc, 0, kColumnBar));
    hl::MouseDown();
    MoveTo(doc, At(doc, 5, 1));
    hl::MouseUp();
    EXPECT_EQ(SelectedPars(doc), (std::vector<int32_t>{1, 2, 4, 5}));
    EXPECT_EQ(Form(doc).Mouse.SelectionUnit, kUnitColumn);

    hl::AdvanceTime(2000);
    EditOptions.Flags &= ~kEditWholeWords;
    MoveTo(doc, BarPoint(doc, 0, kRowArea));
    hl::MouseDown();
    MoveTo(doc, BarPoint(doc, 2, kRowArea));
    EXPECT_EQ(SelectedPars(doc), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    MoveTo(doc, At(doc, 7, 3));
    hl::MouseUp();
    EXPECT_EQ(SelectedPars(doc), (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    const TDocRange last = Sel(doc, doc.Selection->Count() - 1);
    EXPECT_EQ(last.End.Par, 7);
    EXPECT_EQ(last.End.Offset, 3);

    // A cell drag stays the whole clicked cell while inside it.
    hl::AdvanceTime(2000);
    MoveTo(doc, BarPoint(doc, 0, kCellBar));
    hl::MouseDown();
    MoveTo(doc, At(doc, 1, 1));
    EXPECT_EQ(SelectedPars(doc), (std::vector<int32_t>{1}));
    hl::MouseUp();
}

// Pars: 0 "Before", 1 "One" (level 1), 2 "One a" (level 2), 3 "Two"
// (level 1), 4 "Plain".
const char* const kListOfTwoLevels =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1"
        "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-720\\li1440}"
        "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'01.;}{\\levelnumbers\\'01;}\\fi-720\\li2160}"
        "\\listid1}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\\f0\\fs24 "
        "Before\\par\\pard\\ls1\\fi-720\\li1440 One\\par\\pard\\ls1\\ilvl1\\fi-720\\li2160 One a\\par"
        "\\pard\\ls1\\fi-720\\li1440 Two\\par\\pard Plain\\par}";

// A click on a list label selects its item, a double click the list's
// items of that level, a triple click the whole list, Ctrl+click adds an
// item to the items selected and takes it out again; with the option off a
// label is margin.
TEST_F(DocMouseTest, ListLabelsSelectItemsTheLevelOrTheWholeList) {
    TDoc& doc = Open(kListOfTwoLevels);
    TDocForm& form = Form(doc);
    const auto label = [&](int32_t par) {
        const TLine& line = *doc.Par(par)->LineAt(0);
        EXPECT_GT(line.ListLabelDeviceWidth(), 8);
        TPoint p = At(doc, par, 0);
        p.X -= line.ListLabelDeviceWidth() / 2;
        return p;
    };
    struct TCase {
        int32_t Par;
        int Count;
        std::vector<int32_t> Pars;
    } const cases[] = {{1, 1, {1}}, {1, 2, {1, 3}}, {2, 2, {2}}, {3, 3, {1, 2, 3}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Par << " x" << c.Count);
        doc.ClearSelection(0);
        Clicks(doc, label(c.Par), c.Count);
        EXPECT_EQ(SelectedPars(doc), c.Pars);
        hl::AdvanceTime(2000);
    }
    doc.ClearSelection(0);
    Clicks(doc, label(1), 1);
    hl::AdvanceTime(2000);
    Clicks(doc, label(3), 1, {VK_CONTROL});
    EXPECT_EQ(SelectedPars(doc), (std::vector<int32_t>{1, 3}));
    hl::AdvanceTime(2000);
    Clicks(doc, label(1), 1, {VK_CONTROL});
    EXPECT_EQ(SelectedPars(doc), (std::vector<int32_t>{3}));
    EXPECT_TRUE(form.IsListItemSelection());

    // Without clickable labels: the margin's line.
    hl::AdvanceTime(2000);
    const int32_t saved = GeneralOptions.FlagsDOn;
    GeneralOptions.FlagsDOn &= ~kFlagsDOnClickableLabels;
    Clicks(doc, label(1), 2);
    GeneralOptions.FlagsDOn = saved;
    EXPECT_EQ(form.Mouse.SelectionUnit, kUnitParagraph);
    EXPECT_FALSE(form.IsListItemSelection());
}

TEST_F(DocMouseTest, APressOnSelectedTextPlacesTheCaretAndCtrlTakesARangeOutOfAMultipleSelection) {
    TDoc& doc = Open(kTwoSentences);
    Clicks(doc, At(doc, 0, 8), 2);  // "beta"
    hl::AdvanceTime(2000);
    Clicks(doc, At(doc, 0, 9), 1);
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_EQ(doc.Caret.Offset, 9);

    // Two ranges by Ctrl+double clicks; Ctrl+click on the first takes it out.
    Clicks(doc, At(doc, 0, 8), 2);
    hl::AdvanceTime(2000);
    Clicks(doc, At(doc, 0, 26), 2, {VK_CONTROL});
    hl::AdvanceTime(2000);
    ASSERT_EQ(doc.Selection->Count(), 2);
    Clicks(doc, At(doc, 0, 8), 1, {VK_CONTROL});
    ASSERT_EQ(doc.Selection->Count(), 1);
    EXPECT_EQ(Sel(doc).Start.Offset, 24);
    EXPECT_EQ(Sel(doc).End.Offset, 31);
}

TEST_F(DocMouseTest, ATripleClickNeedsTheTimeAndThePlaceOfTheDoubleClick) {
    TDoc& doc = Open(kTwoSentences);
    TDocForm& form = Form(doc);
    // In time and in place: the paragraph.
    Clicks(doc, At(doc, 0, 8), 2);
    hl::AdvanceTime(GetDoubleClickTime() - 50);
    Clicks(doc, At(doc, 0, 8), 1);
    EXPECT_EQ(Sel(doc).End.Offset, 38);
    // After the time: a plain click.
    hl::AdvanceTime(2000);
    Clicks(doc, At(doc, 0, 8), 2);
    hl::AdvanceTime(GetDoubleClickTime() + 50);
    Clicks(doc, At(doc, 0, 8), 1);
    EXPECT_FALSE(doc.HasSelection());
    // Elsewhere with no move between: a new click, not a triple click.
    hl::AdvanceTime(2000);
    Clicks(doc, At(doc, 0, 8), 2);
    const TPoint far = At(doc, 1, 3);
    form.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(far.X, far.Y));
    form.Perform(WM_LBUTTONUP, 0, MAKELPARAM(far.X, far.Y));
    EXPECT_FALSE(doc.HasSelection());
    EXPECT_EQ(doc.Caret.Par, 1);
    EXPECT_EQ(doc.Caret.Offset, 3);
}

TEST_F(DocMouseTest, DraggingSelectsWholeWordsAndCharactersInsideTheAnchorsWord) {
    TDoc& doc = Open(kTwoSentences);
    TDocForm& form = Form(doc);
    EditOptions.Flags |= kEditWholeWords;
    MoveTo(doc, At(doc, 0, 8));  // "be|ta"
    hl::MouseDown();
    EXPECT_TRUE(form.GetMouseCapture());
    MoveTo(doc, At(doc, 0, 13));  // "ga|mma"
    ASSERT_TRUE(doc.HasSelection());
    EXPECT_EQ(Sel(doc).Start.Offset, 6);
    EXPECT_EQ(Sel(doc).End.Offset, 16);
    MoveTo(doc, At(doc, 0, 9));  // back into "beta"
    EXPECT_EQ(Sel(doc).Start.Offset, 8);
    EXPECT_EQ(Sel(doc).End.Offset, 9);
    hl::MouseUp();
    EXPECT_FALSE(form.GetMouseCapture());

    // Without the option, characters.
    EditOptions.Flags &= ~kEditWholeWords;
    doc.ClearSelection(0);
    hl::AdvanceTime(2000);
    MoveTo(doc, At(doc, 0, 8));
    hl::MouseDown();
    MoveTo(doc, At(doc, 0, 13));
    hl::MouseUp();
    EXPECT_EQ(Sel(doc).Start.Offset, 8);
    EXPECT_EQ(Sel(doc).End.Offset, 13);
    EXPECT_EQ(doc.Caret.Offset, 13);
}

TEST_F(DocMouseTest, DraggingAfterADoubleClickOrInTheMarginExtendsByItsUnit) {
    TDoc& doc = Open(kTwoSentences);
    // Double click on "beta", the second press held and dragged back into
    // "Alpha": whole words from "beta" back.
    MoveTo(doc, At(doc, 0, 8));
    hl::MouseDown();
    hl::MouseUp();
    hl::MouseDown();
    MoveTo(doc, At(doc, 0, 2));
    hl::MouseUp();
    EXPECT_EQ(Sel(doc).Start.Offset, 0);
    EXPECT_EQ(Sel(doc).End.Offset, 10);
    EXPECT_EQ(doc.Caret.Offset, 0);
    // The margin: lines down to the third paragraph.
    hl::AdvanceTime(2000);
    const int32_t margin = At(doc, 0, 0).X - 20;
    MoveTo(doc, {margin, At(doc, 0, 0).Y});
    hl::MouseDown();
    MoveTo(doc, {margin, At(doc, 2, 0).Y});
    hl::MouseUp();
    EXPECT_EQ(Sel(doc).Start.Par, 0);
    EXPECT_EQ(Sel(doc).Start.Offset, 0);
    EXPECT_EQ(Sel(doc).End.Par, 2);
    EXPECT_EQ(Form(doc).Mouse.SelectionUnit, kUnitLine);
}

TEST_F(DocMouseTest, AnAltDragSelectsAColumnOfEveryLine) {
    TDoc& doc =
            Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}\\f0\\fs24 "
                 "abcdefgh\\par abcdefgh\\par abcdefgh\\par}");
    hl::Key(VK_MENU, true);
    MoveTo(doc, At(doc, 0, 2));
    hl::MouseDown();
    MoveTo(doc, At(doc, 2, 5));
    hl::MouseUp();
    hl::Key(VK_MENU, false);
    ASSERT_EQ(doc.Selection->Count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Sel(doc, i).Start.Par, i);
        EXPECT_EQ(Sel(doc, i).Start.Offset, 2);
        EXPECT_EQ(Sel(doc, i).End.Offset, 5);
    }
    EXPECT_NE(doc.Selection->ColumnBlock, 0);
}

TEST_F(DocMouseTest, CancelModeEndsTheDragAndKeepsTheSelection) {
    TDoc& doc = Open(ParagraphsRtf(80));
    TDocForm& form = Form(doc);
    MoveTo(doc, At(doc, 1, 3));
    hl::MouseDown();
    MoveTo(doc, {At(doc, 1, 3).X, form.ClientRect.Bottom - 4});
    ASSERT_TRUE(form.Mouse.AutoScrollRunning);
    ASSERT_TRUE(doc.HasSelection());
    const TDocRange made = Sel(doc);
    form.Perform(WM_CANCELMODE, 0, 0);
    EXPECT_EQ(form.StateBits & kCancelModeBits, 0u);
    EXPECT_FALSE(form.GetMouseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(form.Mouse.AutoScrollRunning);
    EXPECT_TRUE(SameRange(Sel(doc), made));
    // The timer stopped: time passing scrolls nothing.
    const int32_t scroll = doc.Scroll.Y;
    hl::AdvanceTime(100);
    EXPECT_EQ(doc.Scroll.Y, scroll);
    hl::MouseUp();
}

TEST_F(DocMouseTest, AutoScrollGrowsByHalfAgainEachStepAndATextDragWaitsForARest) {
    TDoc& doc = Open(ParagraphsRtf(120));
    TDocForm& form = Form(doc);
    const int32_t zoneBottom = form.ClientRect.Bottom - kAutoScrollZone;
    MoveTo(doc, At(doc, 1, 3));
    hl::MouseDown();
    MoveTo(doc, {At(doc, 1, 3).X, zoneBottom + 10});
    std::vector<int32_t> steps;
    for (int i = 0; i < 6; ++i) {
        const int32_t before = doc.Scroll.Y;
        hl::AdvanceTime(USER_TIMER_MINIMUM);
        steps.push_back(doc.Scroll.Y - before);
    }
    EXPECT_EQ(steps, (std::vector<int32_t>{6, 9, 14, 21, 33, 51}));
    // A move starts again from the real pointer.
    MoveTo(doc, {At(doc, 1, 3).X + 1, zoneBottom + 10});
    const int32_t before = doc.Scroll.Y;
    hl::AdvanceTime(USER_TIMER_MINIMUM);
    EXPECT_EQ(doc.Scroll.Y - before, 6);
    hl::MouseUp();
    EXPECT_FALSE(form.Mouse.AutoScrollRunning);

    // A text drag (a press on selected text) scrolls after 200 ms of rest.
    doc.ScrollTo({0, 0});
    Clicks(doc, At(doc, 1, 2), 2);
    hl::AdvanceTime(2000);
    MoveTo(doc, At(doc, 1, 2));
    hl::MouseDown();
    ASSERT_TRUE(form.StateBits & dsDragging);
    MoveTo(doc, {At(doc, 1, 2).X, zoneBottom + 10});
    hl::AdvanceTime(150);
    EXPECT_EQ(doc.Scroll.Y, 0);
    hl::AdvanceTime(60);
    EXPECT_GT(doc.Scroll.Y, 0);
    hl::MouseUp();
}

TEST_F(DocMouseTest, AutoScrollStopsAtTheExtentWithoutTheRememberedPointerRunningAway) {
    TDoc& doc = Open(ParagraphsRtf(40));
    TDocForm& form = Form(doc);
    MoveTo(doc, At(doc, 1, 3));
    hl::MouseDown();
    MoveTo(doc, {At(doc, 1, 3).X, form.ClientRect.Bottom - 2});
    for (int i = 0; i < 200; ++i) hl::AdvanceTime(USER_TIMER_MINIMUM);
    const TPoint end = doc.ClampScroll({0, INT32_MAX / 2});
    EXPECT_EQ(doc.Scroll.Y, end.Y);
    EXPECT_GT(form.Mouse.LastMouseMessage.Y, form.ClientRect.Bottom);
    EXPECT_LT(form.Mouse.LastMouseMessage.Y, form.ClientRect.Bottom + 100000);
    hl::MouseUp();
}

TEST_F(DocMouseTest, TheWheelScrollsLinesOrAScreenAndCtrlZoomsAtThePointer) {
    TDoc& doc = Open(ParagraphsRtf(600));
    TDocForm& form = Form(doc);
    MoveTo(doc, At(doc, 2, 3));
    UINT saved = 3;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &saved, 0);
    SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
    hl::Wheel(-240);
    EXPECT_EQ(doc.Scroll.Y, 96);
    SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, UINT(-1), nullptr, 0);
    hl::Wheel(-120);
    EXPECT_EQ(doc.Scroll.Y, 96 + form.VertScrollBar->LargeChange);
    SystemParametersInfoW(SPI_SETWHEELSCROLLLINES, saved, nullptr, 0);

    // Ctrl+wheel: 10 % larger, the point under the pointer stays.
    InstallCommandManager();
    const TPoint pointer = At(doc, 4, 5);
    MoveTo(doc, pointer);
    TDocHit before;
    form.HitTest(pointer.X, pointer.Y, before);
    const int32_t zoom = doc.Zoom;
    hl::Key(VK_CONTROL, true);
    hl::Wheel(120);
    hl::Key(VK_CONTROL, false);
    EXPECT_EQ(doc.Zoom, zoom + 10);
    TDocHit after;
    form.HitTest(pointer.X, pointer.Y, after);
    // The page is centred across the view: only the line stays put.
    EXPECT_EQ(after.Pos.Par, 4);
    EXPECT_EQ(after.Pos.Line, before.Pos.Line);
}

TEST_F(DocMouseTest, TheDuraVuzaMovesTheViewWithTheHandWithinTheExtent) {
    TDoc& doc = Open(ParagraphsRtf(600));
    TDocForm& form = Form(doc);
    doc.PaginateToEnd();
    doc.ScrollTo({0, 400});
    PointerTools.Mode = kToolDuraVuza;
    const TPoint start = At(doc, 30, 3);
    MoveTo(doc, start);
    EXPECT_EQ(form.Mouse.CursorId, kCurDuraVuza);
    hl::MouseDown();
    EXPECT_TRUE(form.StateBits & dsPanning);
    MoveTo(doc, {start.X, start.Y - 10});
    EXPECT_EQ(doc.Scroll.Y, 410);
    EXPECT_EQ(form.Mouse.CursorId, kCurDuraVuzaGrab);
    MoveTo(doc, start);
    EXPECT_EQ(doc.Scroll.Y, 400);
    // The pointer is held where the view can follow: no higher than the
    // scroll that reaches the top.
    RECT clip{};
    GetClipCursor(&clip);
    EXPECT_EQ(clip.bottom - 1, Screen(doc, start).Y + 400);
    hl::MouseUp();
    EXPECT_FALSE(form.StateBits & dsPanning);
    GetClipCursor(&clip);
    EXPECT_GT(clip.right - clip.left, 1000) << "the clip is freed";
}

TEST_F(DocMouseTest, TheCursorShowsWhatAClickWouldDo) {
    TDoc& doc = Open("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Plain {\\i italic words} here.\\par Next.\\par}");
    TDocForm& form = Form(doc);
    const int32_t savedGeneral = GeneralOptions.FlagsDOn;
    struct TCase {
        const char* Name;
        int32_t Tool;
        bool Italics;
        int32_t Offset;  // -1: the margin
        int32_t Cursor;
    } const cases[] = {
            {"text", 0, false, 2, kCurIBeam},
            {"italic text", 0, true, 9, 10},
            {"italic text, option off", 0, false, 9, kCurIBeam},
            {"margin", 0, false, -1, kCurMargin},
            {"brush text", kToolFormatBrush, false, 2, 14},
            {"brush italic", kToolFormatBrush, true, 9, 15},
            {"highlight margin", kToolHighlight, false, -1, 24},
            {"font colour text", kToolFontColor, false, 2, 25},
            {"pick format", kToolPickFormat, false, 2, kCurPickFormat},
            {"magnifier", kToolMagnifier, false, 2, kCurMagnifier},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        PointerTools.Mode = c.Tool;
        GeneralOptions.FlagsDOn =
                c.Italics ? savedGeneral | kFlagsDOnItalicCursors : savedGeneral & ~kFlagsDOnItalicCursors;
        TPoint p = At(doc, 0, std::max(0, c.Offset));
        if (c.Offset < 0) p.X -= 20;
        MoveTo(doc, {p.X + 1, p.Y});
        MoveTo(doc, p);
        EXPECT_EQ(form.Mouse.CursorId, c.Cursor);
        // The window shows the program's own cursor of that number.
        EXPECT_EQ(form.Cursor, c.Cursor);
        EXPECT_EQ(GetCursor(), CursorHandle(c.Cursor));
    }
    GeneralOptions.FlagsDOn = savedGeneral;
    PointerTools.Mode = 0;
    // Selected text shows the arrow; the gap above the page its own.
    Clicks(doc, At(doc, 0, 2), 2);
    MoveTo(doc, At(doc, 0, 3));
    EXPECT_EQ(form.Mouse.CursorId, kCurArrow);
    const TRect page = doc.PageAt(0)->DeviceBounds;
    MoveTo(doc, form.DocToClient(page.Left + 50, page.Top - 2));
    EXPECT_EQ(form.Mouse.CursorId, doc.HidesWhiteSpace() ? kCurPageGapHidden : kCurPageGap);
}

TEST_F(DocMouseTest, ALinkIsFollowedOnlyWithCtrlAtTheReleaseAndWithoutAMove) {
    TDoc& doc = Open(CorpusRtf("pandoc__link.rtf"));
    TDocForm& form = Form(doc);
    std::vector<std::vector<std::string>> started;
    auto previous = platform::SetProgramLauncher([&](const std::vector<std::string>& arguments, bool) {
        started.push_back(arguments);
        return DWORD(0);
    });
    // The first character with a hyperlink field under it.
    TPoint link{};
    bool found = false;
    for (int32_t par = 0; par < doc.Pars.Count && !found; ++par) {
        if (doc.Par(par)->LineCount() == 0) continue;
        for (int32_t j = 1; j < std::min(doc.Par(par)->LineAt(0)->Count, 80) && !found; ++j) {
            const TPoint a = At(doc, par, j - 1);
            const TPoint b = At(doc, par, j);
            TDocHit hit;
            form.HitTest((a.X + b.X) / 2, a.Y, hit);
            if (hit.HyperlinkField) {
                link = {(a.X + b.X) / 2, a.Y};
                found = true;
            }
        }
    }
    ASSERT_TRUE(found);
    EditOptions.Flags |= kEditCtrlClickFollowsLinks;
    MoveTo(doc, link);
    EXPECT_EQ(form.Mouse.CursorId, kCurIBeam) << "without Ctrl: text";
    Clicks(doc, link, 1);
    EXPECT_TRUE(started.empty());
    hl::AdvanceTime(2000);
    hl::Key(VK_CONTROL, true);
    MoveTo(doc, {link.X + 1, link.Y});
    MoveTo(doc, link);
    EXPECT_EQ(form.Mouse.CursorId, kCurHand);
    // Moved between press and release: not followed.
    hl::MouseDown();
    MoveTo(doc, {link.X + 1, link.Y});
    hl::MouseUp();
    EXPECT_TRUE(started.empty());
    hl::AdvanceTime(2000);
    doc.ClearSelection(0);
    MoveTo(doc, link);
    hl::MouseDown();
    hl::MouseUp();
    hl::Key(VK_CONTROL, false);
    EXPECT_EQ(started.size(), 1u);
    platform::SetProgramLauncher(previous);
}

TEST_F(DocMouseTest, ADoubleClickInTheHeaderEditsItAndOneInTheTextLeavesIt) {
    std::string rtf = ParagraphsRtf(20);
    rtf.insert(rtf.find("\\f0\\fs24"), "{\\header \\pard Head text\\par}");
    TDoc& doc = Open(rtf);
    ASSERT_EQ(doc.ViewMode, kViewPrintLayout);
    const TBox* header = doc.PageAt(0)->HeaderBox;
    ASSERT_NE(header, nullptr);
    const TPoint o = header->DocOrigin();
    Clicks(doc, Form(doc).DocToClient(o.X + 20, o.Y + header->DeviceBounds.Height() / 2), 2);
    ASSERT_NE(doc.HeaderFooterText, nullptr);
    EXPECT_EQ(doc.HeaderFooterText, doc.PageAt(0)->HeaderField);
    hl::AdvanceTime(GetDoubleClickTime() + 50);
    Clicks(doc, At(doc, 2, 3), 2);
    EXPECT_EQ(doc.HeaderFooterText, nullptr);
    EXPECT_EQ(doc.Caret.Par, 2);
}

TEST_F(DocMouseTest, ADoubleClickBetweenPagesHidesTheWhiteSpaceAndASecondOneShowsIt) {
    InstallCommandManager();
    InstallViewCommands();
    ViewOptions.Flags &= ~kViewHideSpaceBetweenPages;
    TDoc& doc = Open(ParagraphsRtf(120));
    doc.PaginateToEnd();
    ASSERT_EQ(doc.ViewMode, kViewPrintLayout);
    ASSERT_GE(doc.Pages.Count, 2);
    TDocForm& form = Form(doc);
    for (const bool hidden : {true, false}) {
        // Just above the second page, in view.
        const TRect page = doc.PageAt(1)->DeviceBounds;
        doc.ScrollTo({0, page.Top - 100});
        const int32_t height = page.Height();
        Clicks(doc, form.DocToClient(page.Left + 50, page.Top - 2), 2);
        EXPECT_EQ(doc.HidesWhiteSpace(), hidden);
        // The pages lose or regain their margins' height.
        const int32_t now = doc.PageAt(1)->DeviceBounds.Height();
        EXPECT_TRUE(hidden ? now < height : now > height) << height << " -> " << now;
        EXPECT_FALSE(doc.HasSelection());
        hl::AdvanceTime(GetDoubleClickTime() + 50);
    }
}

TEST_F(DocMouseTest, TheMagnifyingGlassFollowsThePhysicalButtonsWhenTheyAreSwapped) {
    TDoc& doc = Open(ParagraphsRtf(20));
    TDocForm& form = Form(doc);
    InstallCommandManager();
    const TPoint p = At(doc, 2, 3);
    const int32_t zoom = doc.Zoom;
    form.ZoomAtPoint(p.X, p.Y, true, true, 0);
    EXPECT_EQ(doc.Zoom, zoom + 25);
    SwapMouseButton(TRUE);
    form.ZoomAtPoint(p.X, p.Y, true, true, 0);
    form.ZoomAtPoint(p.X, p.Y, false, false, TDocForm::kZoomStep10);
    SwapMouseButton(FALSE);
    EXPECT_EQ(doc.Zoom, zoom - 10) << "an enlarging click with swapped buttons shrinks";
}

// Thousands of presses, moves, wheels and releases with random modifiers
// and tools, some outside the window, some after the focus went elsewhere,
// in every view mode and at several zooms: nothing crashes, the capture is
// released at the end, and whatever the storm changed (a drag may move
// text or shapes) undoes step by step back to the document it began with.
TEST_F(DocMouseTest, ARandomMouseStormReleasesTheCaptureAndUndoesToTheStart) {
    std::mt19937 random(71);
    InstallCommandManager();
    EditOptions.Flags |= kEditDragAndDrop;
    for (const char* name : {"pandoc__link.rtf", "jsword__doc_apachepoi_table-merges.doc.rtf",
                             "rtfpipe__rtf2xml_bullet_list.rtf", "jsword__doc_apachepoi_footnote.doc.rtf"}) {
        SCOPED_TRACE(name);
        TDoc& doc = Open(CorpusRtf(name));
        TDocForm& form = Form(doc);
        const std::string start = DumpDocument(doc, kDumpNoTimes | kDumpNoRemovedShapes);
        // Where a press on the selected text starts dragging it: a
        // character in from the start of the first range.
        const auto onSelection = [&doc, &form](TPoint& at) {
            if (!doc.HasSelection()) return false;
            const TDocPos p = doc.Selection->GetRange(0)->Start;
            if (p.Par < 0 || p.Par >= doc.Pars.Count) return false;
            const TPar& par = *doc.Par(p.Par);
            const int32_t j = std::min(p.Offset + 1, std::max(0, par.Length - 1));
            const int32_t l = par.LineCount() > 0 ? par.LineOfChar(j, 0, false) : -1;
            if (l < 0 || l >= par.LineCount() || !par.LineAt(l)->Box) return false;
            const TLine& line = *par.LineAt(l);
            if (j < line.First || j > line.First + line.Count) return false;
            at = At(doc, p.Par, j, l);
            const TRect client = form.ClientArea();
            return at.X >= client.Left && at.X < client.Right && at.Y >= client.Top && at.Y < client.Bottom;
        };
        bool down = false;
        for (const uint8_t mode : {kViewPrintLayout, kViewDraft, kViewDraftWrapped}) {
            doc.SetViewMode(mode);
            for (const int32_t zoom : {50, 100, 200}) {
                doc.SetZoom(zoom);
                hl::PumpUntilIdle();
                for (int i = 0; i < 250; ++i) {
                    const TRect client = form.ClientArea();
                    const int32_t x = int32_t(random() % uint32_t(client.Width() + 200)) - 100;
                    const int32_t y = int32_t(random() % uint32_t(client.Height() + 200)) - 100;
                    switch (random() % 12) {
                        case 0:
                        case 1:
                            // Presses inside the client area (the frame's
                            // own would start moving the window); moves and
                            // releases anywhere.
                            if (!down) {
                                MoveTo(doc, {client.Left + std::abs(x) % std::max(1, client.Width()),
                                             client.Top + std::abs(y) % std::max(1, client.Height())});
                                hl::MouseDown();
                            }
                            down = true;
                            break;
                        case 2:
                        case 3:
                            if (down) hl::MouseUp();
                            down = false;
                            break;
                        case 4: hl::Wheel(int(random() % 5) * 120 - 240); break;
                        case 5: hl::Key(std::array{VK_SHIFT, VK_CONTROL, VK_MENU}[random() % 3], random() % 2); break;
                        case 6: hl::AdvanceTime(random() % 600); break;
                        case 7:
                            PointerTools.Mode = std::array{0, 0, 0, kToolDuraVuza, kToolMagnifier}[random() % 5];
                            break;
                        case 8:
                            if (random() % 4 == 0) ::SetFocus(Frame->WindowHandle);
                            break;
                        case 9: {
                            // A press on the selection: the moves that follow
                            // drag its text, the release drops it.
                            TPoint at;
                            if (!down && onSelection(at)) {
                                hl::AdvanceTime(1000);  // no double click
                                MoveTo(doc, at);
                                hl::MouseDown();
                                down = true;
                            }
                            break;
                        }
                        default: MoveTo(doc, {x, y}); break;
                    }
                    if (doc.Zoom < 20 || doc.Zoom > 300) doc.SetZoom(100);
                }
            }
        }
        if (down) hl::MouseUp();
        for (int vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) hl::Key(vk, false);
        PointerTools.Mode = 0;
        EXPECT_EQ(GetCapture(), nullptr);
        EXPECT_EQ(form.StateBits & kCancelModeBits, 0u);
        EXPECT_FALSE(form.Mouse.AutoScrollRunning);
        const int32_t steps = doc.UndoIndex + 1;
        doc.UndoAll();
        EXPECT_FALSE(doc.CanUndo());
        const std::string end = DumpDocument(doc, kDumpNoTimes | kDumpNoRemovedShapes);
        EXPECT_TRUE(end == start) << steps << " steps undone:\n" << FirstDifference(start, end);
        Docs.clear();
        hl::PumpUntilIdle();
    }
}

}  // namespace
}  // namespace vlx::testing
