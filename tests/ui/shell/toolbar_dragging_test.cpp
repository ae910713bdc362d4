// Toolbar editing by dragging while the toolbars are customised: drop
// targets, drops from the palette and from the bar, items dragged off, the
// row grip and the selection frame's colours.

#include "ui/shell/toolbar_dragging.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/display/headless.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/shell/command_bar.h"
#include "ui/shell/command_bar_combo.h"
#include "ui/shell/commands.h"
#include "ui/shell/toolbar_images.h"
#include "ui/shell/toolbar_settings.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Bar 25 (section breaks): 15640, 15641, 15642, 15643.
constexpr int32_t kBar = 25;

// Checks the toolbar customiser's drag editing against two real bars on a headless host window:
// the edited bar 25 and a small palette. A drag resolves to a drop target, which is checked for
// acceptance and then applied to the bar's list in the active settings. A drag that ends without a
// target may remove the item instead. Some tests call these steps directly, others drive them with
// simulated mouse input. The settings, the command manager's flag and the customiser are shared
// global state, so the fixture sets them up before each test and puts them back after it.
class ToolbarDragging : public ::testing::Test {
protected:
    // The images come first because the metrics loaded with them set the button sizes that the
    // bars are laid out with.
    void SetUp() override {
        // Buttons of 30, gaps of 2.
        ASSERT_TRUE(LoadToolbarImages(true, 1, 96));
        // Tests write custom lists, widths and row counts into the global settings; this copy lets
        // TearDown undo all of that.
        Saved = ActiveToolbarSettings();
        Host = MakeHostWindow(0, 0, 600, 300);
        Bar = MakeBar(ActiveToolbarSettings().BarList(kBar), kBar, 0);
        Bar->Customizable = 1;
        const std::vector<int32_t> paletteIds = {12120, 12140};
        Palette = MakeBar(paletteIds, 0, kBuildPalette);
        // Keeps the palette clear of the edited bar, which starts at the host's origin and is 40
        // high, so a point hits at most one of them.
        Palette->SetTop(150);
        // Set only after both bars are built. A test that needs the edited bar's own items to drag
        // by mouse must therefore build that bar again.
        CommandManager().ToolbarCustomizing = true;
        ToolbarCustomizer() = TToolbarCustomizer{};
        ToolbarCustomizer().SelectedBar = kBar;
        ToolbarCustomizer().PaletteBar = Palette;
    }
    // The bars go before their host window, then the queue is drained, and the globals are reset
    // last.
    void TearDown() override {
        delete Bar;
        delete Palette;
        FreeCommandBarWindows();
        DestroyWindow(Host);
        hl::PumpUntilIdle();
        CommandManager().ToolbarCustomizing = false;
        ToolbarCustomizer() = TToolbarCustomizer{};
        ActiveToolbarSettings() = Saved;
    }
    // The bar has no owner, so whoever calls this must delete it. Both the bounds and the build
    // use a width of 400, which the point tables rely on.
    TCommandBar* MakeBar(std::span<const int32_t> ids, int32_t barId, uint32_t flags) {
        auto* bar = new TCommandBar(nullptr);
        bar->SetParentWindow(Host);
        bar->SetBounds(0, 0, 400, 40);
        BuildCommandBar(bar, ids, 0, flags | kBuildKeepSize, barId, 1, 400);
        return bar;
    }
    // Looks a button up by its position in the list the bar was built from. Arrow parts are passed
    // over so that the main button is returned. Drops change the stored list without rebuilding
    // the bar, so after an edit this index can differ from the item's place in the list.
    static TCommandBarButton* Item(TCommandBar* bar, int32_t listIndex) {
        for (TControl* c : bar->Items())
            if (auto* b = dynamic_cast<TCommandBarButton*>(c); b && !b->IsArrowPart && b->ListIndex == listIndex)
                return b;
        return nullptr;
    }
    // Gives an empty vector when the bar has no custom list. Tests that must prove nothing was
    // stored look at CustomLists itself instead.
    static std::vector<int32_t> Custom() {
        const auto& list = ActiveToolbarSettings().CustomLists[kBar];
        return list ? *list : std::vector<int32_t>{};
    }

    TToolbarSettings Saved{0};
    HWND Host = nullptr;
    TCommandBar* Bar = nullptr;
    TCommandBar* Palette = nullptr;
};

// The index is the place to insert before: the left half of item n gives n, the right half n + 1.
// The marker belongs in the middle of the gap, so with gaps of 2 it stands 1 pixel outside the
// button's edge.
TEST_F(ToolbarDragging, DropTargetsOnATableOfPoints) {
    const TToolbarMetrics& m = ToolbarMetrics();
    TCommandBarButton* first = Item(Bar, 0);
    TCommandBarButton* second = Item(Bar, 1);
    TCommandBarButton* last = Item(Bar, 3);
    ASSERT_TRUE(first && second && last);
    const int32_t y = first->Top + 5;
    struct TCase {
        const char* Name;
        int32_t X, Y;
        int32_t Index, MarkerX;
    };
    // X 20 in the second button is past the middle of its 30 pixels, hence index 2. X 390 is still
    // inside the 400 wide bar but beyond its last button.
    const TCase cases[] = {
            {"left of the bar", -1, y, -1, 0},
            {"below the bar", 10, Bar->Height, -1, 0},
            {"left half of the first", first->Left + 2, y, 0, first->Left - m.ButtonGap / 2},
            {"right half of the first", first->Left + first->Width - 2, y, 1,
             first->Left + first->Width + m.ButtonGap / 2},
            {"right half of the second", second->Left + 20, y, 2, second->Left + second->Width + m.ButtonGap / 2},
            {"past the last", 390, y, kDropAtEnd, last->Left + last->Width + m.ButtonGap / 2},
            {"the gap above the row", first->Left + 2, 0, 0, first->Left - m.ButtonGap / 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TDropTarget target = DropTargetAt(Bar, c.X, c.Y);
        EXPECT_EQ(target.Index, c.Index);
        // A miss (-1) has no marker position worth comparing.
        if (c.Index >= 0) {
            EXPECT_EQ(target.MarkerX, c.MarkerX);
        }
    }
}

TEST_F(ToolbarDragging, APaletteCommandIsInsertedAndTheFirstChangeCopiesTheDefaultList) {
    // The expected result is built from the default list, since the first edit has to start from a
    // copy of it.
    const std::span<const int32_t> defaults = DefaultBarList(kBar, false);
    ActiveToolbarSettings().BarWidths[kBar] = 1;  // a stored width below the minimum
    ActiveToolbarSettings().Changed = 0;
    EXPECT_FALSE(ActiveToolbarSettings().CustomLists[kBar]);
    TCommandBarButton* bold = Item(Palette, 0);
    ASSERT_TRUE(bold);
    // The left half of the second button means index 1, so 12120 lands between 15640 and 15641.
    const TDropTarget target = DropTargetAt(Bar, Item(Bar, 1)->Left + 2, Item(Bar, 1)->Top + 5);
    ASSERT_EQ(target.Index, 1);
    EXPECT_TRUE(DropAccepted(Bar, bold, target));
    EXPECT_TRUE(DropItem(Bar, bold, target));
    std::vector<int32_t> expected(defaults.begin(), defaults.end());
    expected.insert(expected.begin() + 1, 12120);
    EXPECT_EQ(Custom(), expected);
    // The edit also raises the stored width of 1 to the bar's minimum.
    EXPECT_EQ(ActiveToolbarSettings().BarWidths[kBar], ActiveToolbarSettings().MinBarWidth(kBar));
    EXPECT_EQ(ActiveToolbarSettings().Changed, 1);
    EXPECT_TRUE(ToolbarCustomizer().Modified);
    // At the end.
    EXPECT_TRUE(DropItem(Bar, Item(Palette, 1), TDropTarget{kDropAtEnd, 0, 0}));
    EXPECT_EQ(Custom().back(), 12140);
    // A bar that is not the selected one takes nothing.
    ToolbarCustomizer().SelectedBar = 3;
    // Item and target are the ones accepted above; only the selected bar differs, so that alone
    // causes the refusal.
    EXPECT_FALSE(DropAccepted(Bar, bold, target));
}

TEST_F(ToolbarDragging, AnItemDroppedRightAfterItselfIsNotAcceptedAndAMoveKeepsTheOthersInOrder) {
    TCommandBarButton* first = Item(Bar, 0);
    // For the item at index 0, targets 0 and 1 both mean its present place: before itself and
    // right after itself.
    EXPECT_FALSE(DropAccepted(Bar, first, TDropTarget{0, 0, 0}));
    EXPECT_FALSE(DropAccepted(Bar, first, TDropTarget{1, 0, 0}));
    EXPECT_FALSE(DropItem(Bar, first, TDropTarget{1, 0, 0}));
    // A refused drop must not leave a copy of the default list behind.
    EXPECT_FALSE(ActiveToolbarSettings().CustomLists[kBar]);
    EXPECT_FALSE(DropAccepted(Bar, Item(Bar, 3), TDropTarget{kDropAtEnd, 0, 0}));
    // The target counts places before the item is taken out. Index 3 is in front of 15643; once
    // 15640 has left index 0, it goes in at 2, giving 15641, 15642, 15640, 15643.
    EXPECT_TRUE(DropItem(Bar, first, TDropTarget{3, 0, 0}));
    EXPECT_EQ(Custom(), (std::vector<int32_t>{15641, 15642, 15640, 15643}));
    // Moving towards the front needs no such shift. 15643 kept its place in the first move, so
    // build index 3 still finds it.
    EXPECT_TRUE(DropItem(Bar, Item(Bar, 3), TDropTarget{0, 0, 0}));
    EXPECT_EQ(Custom(), (std::vector<int32_t>{15643, 15641, 15642, 15640}));
}

TEST_F(ToolbarDragging, AnItemDraggedOutOfTheBandIsRemovedAndOneReleasedInsideItsBarStays) {
    TCommandBarButton* second = Item(Bar, 1);
    // A point within the bar near its right edge: letting go there is no removal.
    const POINT inside = Bar->ClientToScreen(POINT{Bar->Width - 3, 3});
    EXPECT_FALSE(EndDragWithoutTarget(second, inside));
    EXPECT_FALSE(ActiveToolbarSettings().CustomLists[kBar]);
    // Not from the palette, not while removal is locked.
    EXPECT_FALSE(EndDragWithoutTarget(Item(Palette, 0), POINT{5000, 5000}));
    // The same far point is used with the lock on and off, so the lock is the only difference
    // between refusal and removal.
    ToolbarCustomizer().RemovalLocked = true;
    EXPECT_FALSE(EndDragWithoutTarget(second, POINT{5000, 5000}));
    ToolbarCustomizer().RemovalLocked = false;
    EXPECT_TRUE(EndDragWithoutTarget(second, POINT{5000, 5000}));
    EXPECT_EQ(Custom(), (std::vector<int32_t>{15640, 15642, 15643}));
    EXPECT_TRUE(ToolbarCustomizer().Modified);
}

// With a button of 30 and a gap of 2, the row pitch is 32.
TEST_F(ToolbarDragging, TheRowGripNeverGoesBelowOneRowAndADoubleClickFitsTheRows) {
    const TToolbarMetrics& m = ToolbarMetrics();
    const int32_t pitch = m.ButtonSize + m.ButtonGap;
    struct TCase {
        int32_t Y, Grab, Rows;
    };
    // Y 33 is still one row and 98 is three. Grab is the offset between the mouse and the edge: 66
    // with a grab of 32 also reaches 98, so three rows. Negative positions stop at one row.
    const TCase cases[] = {{-200, 0, 1},
                           {0, 0, 1},
                           {m.ButtonGap + pitch - 1, 0, 1},
                           {m.ButtonGap + 3 * pitch, 0, 3},
                           {m.ButtonGap + 2 * pitch, pitch, 3}};
    for (const TCase& c : cases) EXPECT_EQ(RowsForResize(c.Y, c.Grab, m), c.Rows) << c.Y;

    EXPECT_FALSE(OnRowGrip(Bar, 20, Bar->Height - 1));  // the top position has no grip
    Bar->Side = 1;
    // The grip is a strip of this thickness along the bottom edge: the last pixel row hits it, the
    // first one above the strip does not, and neither does the bar's left edge.
    const int32_t gap = m.Scaled(2);
    EXPECT_TRUE(OnRowGrip(Bar, 20, Bar->Height - 1));
    EXPECT_FALSE(OnRowGrip(Bar, 20, Bar->Height - gap - 1));
    EXPECT_FALSE(OnRowGrip(Bar, 0, Bar->Height - 1));
    // Zero rows is stored as one.
    FinishRowResize(Bar, 0);
    EXPECT_EQ(ActiveToolbarSettings().SideRows[kBar], 1);
    int32_t fitted = -1;
    // The callback refers to a local variable, so it is good only while this test runs; TearDown
    // discards it with the customiser.
    ToolbarCustomizer().FitBarRows = [&fitted](int32_t id) { fitted = id; };
    FitRowsOnGripDoubleClick(Bar);
    EXPECT_EQ(fitted, kBar);
}

// In a side position the edited bar's bottom edge is a grip: the sizing
// cursor over it, a captured inverted line that follows the rows while the
// mouse drags it, the rows set on release; cancelling leaves them; a double
// click fits them to the items.
TEST_F(ToolbarDragging, TheMouseSizesTheRowsByTheGrip) {
    const TToolbarMetrics& m = ToolbarMetrics();
    const int32_t pitch = m.ButtonSize + m.ButtonGap;
    std::vector<std::pair<int32_t, int32_t>> rowsSet;
    int32_t fitted = -1;
    // Only records the request, so the bar keeps its height and the grip point computed below
    // stays right for the whole test.
    ToolbarCustomizer().SetBarRows = [&](int32_t id, int32_t rows) { rowsSet.emplace_back(id, rows); };
    ToolbarCustomizer().FitBarRows = [&](int32_t id) { fitted = id; };
    Bar->Side = 1;
    Bar->SetHeight(pitch + 2 * m.LineWidth + m.ButtonGap);  // one row
    Bar->Show();
    hl::PumpUntilIdle();
    const POINT grip = Bar->ClientToScreen(POINT{20, Bar->Height - 1});
    // Starting just above the grip shows that the cursor changes because of the grip and was not
    // already set.
    hl::MouseMove(grip.x, grip.y - 8);
    EXPECT_NE(GetCursor(), CursorHandle(crSizeNS));
    hl::MouseMove(grip.x, grip.y);
    EXPECT_EQ(GetCursor(), CursorHandle(crSizeNS));

    hl::MouseDown();
    EXPECT_EQ(GetCapture(), Bar->GetHandle());
    EXPECT_EQ(Bar->RowResizing, 1);
    EXPECT_EQ(Bar->RowResizeRows, 1);
    // At first the line lies on the top of the grip strip.
    EXPECT_EQ(Bar->RowLineY, Bar->Height - m.Scaled(2));
    // Two pitches down from one row makes three.
    hl::MouseMove(grip.x + 300, grip.y + 2 * pitch);  // outside the bar: the capture holds
    EXPECT_EQ(Bar->RowResizeRows, 3);
    // The line snaps to the row's edge rather than to the mouse: 2 + 3 * 32 = 98, less the grip's
    // thickness.
    EXPECT_EQ(Bar->RowLineY, m.ButtonGap + 3 * pitch - m.Scaled(2));
    hl::MouseUp();
    EXPECT_EQ(rowsSet, (std::vector<std::pair<int32_t, int32_t>>{{kBar, 3}}));
    // -1 stands for no line on screen.
    EXPECT_EQ(Bar->RowLineY, -1);
    EXPECT_EQ(Bar->RowResizing, 0);
    EXPECT_EQ(GetCapture(), nullptr);

    hl::MouseMove(grip.x, grip.y);
    hl::MouseDown();
    hl::MouseMove(grip.x, grip.y + pitch);
    // Cancelling clears the drag state, so the button release that follows must not report rows a
    // second time.
    Bar->Perform(WM_CANCELMODE, 0, 0);
    EXPECT_EQ(Bar->RowResizing, 0);
    EXPECT_EQ(Bar->RowLineY, -1);
    hl::MouseUp();
    EXPECT_EQ(rowsSet.size(), 1u);

    // Two clicks at the same point make the double click.
    hl::Click(grip.x, grip.y);
    hl::Click(grip.x, grip.y);
    EXPECT_EQ(fitted, kBar);
    // No grip in the top position.
    fitted = -1;
    Bar->Side = 0;
    // Moving off and back on makes the bar choose its cursor afresh for the new position.
    hl::MouseMove(grip.x, grip.y - 8);
    hl::MouseMove(grip.x, grip.y);
    EXPECT_NE(GetCursor(), CursorHandle(crSizeNS));
    hl::Click(grip.x, grip.y);
    hl::Click(grip.x, grip.y);
    EXPECT_EQ(fitted, -1);
}

// A combo box dragged from the palette shows the highlight colours until
// the drag ends.
TEST_F(ToolbarDragging, ADraggedComboBoxShowsTheHighlightColours) {
    const std::vector<int32_t> ids = {212200};
    // TearDown frees only the fixture's palette, so the test deletes this one itself.
    TCommandBar* palette = MakeBar(ids, 0, kBuildPalette);
    ToolbarCustomizer().PaletteBar = palette;
    auto* combo = dynamic_cast<TCommandBarComboBox*>(palette->Items().at(0));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->DragMode, 1);
    combo->BeginDrag(true);
    EXPECT_EQ(combo->Color, clHighlight);
    EXPECT_EQ(combo->Font->Color, clHighlightText);
    // Ends the drag without a drop; the normal window colours must come back in that case too.
    combo->EndDrag(false);
    EXPECT_EQ(combo->Color, clWindow);
    EXPECT_EQ(combo->Font->Color, clWindowText);
    delete palette;
}

// The bars here have no window: the colours follow from the fields set on each one.
TEST_F(ToolbarDragging, TheSelectionFrameHasTheColoursOfItsEdges) {
    const uint8_t all = kBarBorderLeft | kBarBorderRight | kBarBorderTop | kBarBorderBottom;
    struct TCase {
        const char* Name;
        int32_t Side;
        uint8_t RightSide, Overflow;
        int32_t BarId;
        TSelectionFrame Frame;
    };
    // In the top position the edge between the two bars of a pair is red and the outer ones blue,
    // with no bottom edge (0) except for bar 30 and the overflow bar. The overflow case has
    // RightSide set and still gets a blue left edge, so the overflow flag outranks it.
    const TCase cases[] = {
            {"top, left of a pair", 0, 0, 0, kBar, {kFrameBlue, kFrameRed, kFrameBlue, 0}},
            {"top, right of a pair", 0, 1, 0, kBar, {kFrameRed, kFrameBlue, kFrameBlue, 0}},
            {"top, bar 30", 0, 0, 0, 30, {kFrameBlue, kFrameRed, kFrameBlue, kFrameBlue}},
            {"top, overflow", 0, 1, 1, kBar, {kFrameBlue, kFrameBlue, kFrameBlue, kFrameBlue}},
            {"left position", 1, 0, 0, kBar, {kFrameBlue, kFrameRed, kFrameBlue, kFrameRed}},
            {"left position, bar 30", 1, 0, 0, 30, {kFrameBlue, kFrameBlue, kFrameBlue, kFrameRed}},
            {"right position, overflow", 2, 1, 1, kBar, {kFrameRed, kFrameBlue, kFrameBlue, kFrameBlue}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCommandBar bar(nullptr);
        bar.Borders = all;
        bar.Side = c.Side;
        bar.RightSide = c.RightSide;
        bar.IsOverflowBar = c.Overflow;
        bar.BarId = c.BarId;
        const TSelectionFrame frame = SelectionFrameColours(&bar);
        EXPECT_EQ(frame.Left, c.Frame.Left);
        EXPECT_EQ(frame.Right, c.Frame.Right);
        EXPECT_EQ(frame.Top, c.Frame.Top);
        EXPECT_EQ(frame.Bottom, c.Frame.Bottom);
    }
}

// The mouse drags items: a palette command onto the bar, a bar item off the
// band, with the cursor telling insert and remove on the way.
TEST_F(ToolbarDragging, TheMouseDragsAPaletteCommandOnAndABarItemOff) {
    // Built again now that customisation runs: the edited bar's items drag.
    BuildCommandBar(Bar, ActiveToolbarSettings().BarList(kBar), 0, kBuildKeepSize, kBar, 1, 400);
    Bar->Show();
    Palette->Show();
    hl::PumpUntilIdle();
    // Moves in two steps so that the drag is under way before the pointer reaches its goal. The
    // queue is drained after the press and before the cursor is read.
    const auto drag = [](POINT from, POINT to, HCURSOR* over) {
        hl::MouseMove(from.x, from.y);
        hl::MouseDown();
        hl::PumpUntilIdle();
        hl::MouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
        hl::MouseMove(to.x, to.y);
        hl::PumpUntilIdle();
        // Read before the release, because that ends the drag and its cursor.
        if (over) *over = GetCursor();
        hl::MouseUp();
        hl::PumpUntilIdle();
    };
    TCommandBarButton* bold = Item(Palette, 0);
    TCommandBarButton* second = Item(Bar, 1);
    ASSERT_TRUE(bold && second);
    // Confirms that the rebuild made the edited bar's items draggable.
    EXPECT_EQ(second->DragMode, 1);
    HCURSOR cursor = nullptr;
    drag(bold->ClientToScreen(POINT{5, 5}), second->ClientToScreen(POINT{2, 5}), &cursor);
    EXPECT_EQ(cursor, CursorHandle(crDrag));
    EXPECT_EQ(Custom(), (std::vector<int32_t>{15640, 12120, 15641, 15642, 15643}));
    // The press that began the drag must not leave the palette button looking pressed.
    EXPECT_EQ(bold->CheckState, 0);
    EXPECT_EQ(DragObject, nullptr);
    // Off the band: the remove cursor, and the item is gone (the bar is not
    // built again here, so its last button still stands for 15643).
    drag(Item(Bar, 3)->ClientToScreen(POINT{5, 5}), Bar->ClientToScreen(POINT{200, 120}), &cursor);
    // The release point, 120 below the bar's top, falls between the edited bar and the palette at
    // 150.
    EXPECT_EQ(cursor, CursorHandle(crRemoveItem));
    // The dragged button has build index 3, but after the insertion that place in the list holds
    // 15642. That 15643 goes instead shows the entry is not picked by the build index alone.
    EXPECT_EQ(Custom(), (std::vector<int32_t>{15640, 12120, 15641, 15642}));
    EXPECT_EQ(Bar->DropMarkerX, -1);
}

}  // namespace
}  // namespace vlx::testing
