// The document bar: its geometry on the worked cases (scrolling, fitting,
// centring, empty rows, resizing by rows, snapping side widths, arrows, the
// band's overflow bar), its metrics at other screen resolutions, hostile
// sizes and settings, and the bar in the main window on the headless
// display: clicks activate, Shift and Ctrl select, a drag reorders or
// closes, captions and marks are painted.

#include "ui/docwindow/doc_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/state_flags.h"
#include "foundation/command_line.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "platform/display/headless.h"
#include "platform/gdi/dc.h"
#include "platform/ole/drag_drop.h"
#include "platform/user/user_api.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/framework/menus.h"
#include "ui/shell/band.h"
#include "ui/shell/commands.h"
#include "ui/shell/idle.h"
#include "ui/shell/main_window.h"
#include "ui/shell/project_commands.h"
#include "ui/shell/toolbar_settings.h"

namespace vlx::test {
namespace {

namespace hl = platform::headless;

const TDocBarMetrics kAt96;

TDocBarLayoutInput TopBar(int32_t count, int32_t width, int32_t rows = 1) {
    TDocBarLayoutInput in;
    in.Position = kDocBarTop;
    in.Rows = rows;
    in.Width = width;
    in.Height = rows * kAt96.RowHeight + 2 * kAt96.EdgeGap + kAt96.LineWidth;
    in.Count = count;
    in.Documents = count;
    return in;
}

int32_t ShownCount(const TDocBarLayout& out) {
    int32_t shown = 0;
    for (const RECT& r : out.Buttons) shown += r.right > r.left;
    return shown;
}

// Twelve documents on a one-row top bar 600 pixels wide scroll with six
// buttons of 88 pixels; the back arrow is disabled at the start.
TEST(DocBarLayout, TwelveDocumentsScrollWithSixButtonsOfEightyEight) {
    const TDocBarLayout out = LayoutDocBar(TopBar(12, 600), kAt96);
    ASSERT_TRUE(out.Done);
    EXPECT_TRUE(out.Arrows);
    EXPECT_EQ(out.PerLine, 6);
    EXPECT_EQ(out.Size, 88);
    EXPECT_FALSE(out.BackEnabled);
    EXPECT_TRUE(out.ForwardEnabled);
    EXPECT_EQ(ShownCount(out), 6);
    EXPECT_EQ(out.Buttons[0].left, 32 + 2);
    EXPECT_EQ(out.Buttons[5].right - out.Buttons[5].left, 88);
    EXPECT_EQ(out.Buttons[6].right, 0);
    EXPECT_EQ(out.Back.left, 2);
    EXPECT_EQ(out.Forward.left, 600 - 2 - 32);
}

// Three fit at 160 pixels; centred, they start 58 pixels further right.
TEST(DocBarLayout, ThreeFitAtTheWidestAndCentre) {
    TDocBarLayoutInput in = TopBar(3, 600);
    TDocBarLayout out = LayoutDocBar(in, kAt96);
    EXPECT_FALSE(out.Arrows);
    EXPECT_EQ(out.Size, 160);
    EXPECT_EQ(out.PerLine, 3);
    EXPECT_EQ(out.Buttons[0].left, 2);
    in.Centred = true;
    out = LayoutDocBar(in, kAt96);
    EXPECT_EQ(out.Buttons[0].left, 2 + 58);
    EXPECT_EQ(out.Buttons[2].left, 2 + 58 + 320);
}

// Two rows configured and two documents: the first row stays empty.
TEST(DocBarLayout, TwoRowsWithTwoDocumentsLeaveTheFirstRowEmpty) {
    const TDocBarLayout out = LayoutDocBar(TopBar(2, 600, 2), kAt96);
    EXPECT_EQ(out.PerLine, 2);
    EXPECT_EQ(out.EmptyLines, 1);
    EXPECT_EQ(out.Buttons[0].top, 2 + 1 + 26);
    EXPECT_EQ(out.Buttons[1].top, 2 + 1 + 26);
    EXPECT_EQ(out.Thickness, 2 * 26 + 4 + 1);
}

// Dragging the inner edge resizes by whole rows, 1 to 5; an upright side
// bar snaps its width to whole rows; a lying one keeps it.
TEST(DocBarLayout, RowsFromDragsAndSnappedSideWidths) {
    EXPECT_EQ(DocBarRowsForDrag(60, kAt96), 2);
    EXPECT_EQ(DocBarRowsForDrag(0, kAt96), 1);
    EXPECT_EQ(DocBarRowsForDrag(-500, kAt96), 1);
    EXPECT_EQ(DocBarRowsForDrag(1000, kAt96), 5);
    EXPECT_EQ(DocBarRowsForDrag(INT32_MAX, kAt96), 5);
    EXPECT_EQ(SnapDocBarSideWidth(70, true, kAt96), 3 * 26 + 1 + 4);
    EXPECT_EQ(SnapDocBarSideWidth(20, true, kAt96), 26 + 1 + 4);
    EXPECT_EQ(SnapDocBarSideWidth(70, false, kAt96), 70);
}

// An arrow moves five of six shown buttons, never past either end.
TEST(DocBarLayout, ArrowsMoveFiveOfSixNeverPastTheEnds) {
    EXPECT_EQ(ScrolledFirstShown(0, 12, 6, 5, +1), 5);
    EXPECT_EQ(ScrolledFirstShown(5, 12, 6, 5, +1), 6);
    EXPECT_EQ(ScrolledFirstShown(6, 12, 6, 5, -1), 1);
    EXPECT_EQ(ScrolledFirstShown(1, 12, 6, 5, -1), 0);
    // Scrolled to the end, the forward arrow is disabled and the back one
    // enabled.
    TDocBarLayoutInput in = TopBar(12, 600);
    in.FirstShown = 6;
    const TDocBarLayout out = LayoutDocBar(in, kAt96);
    EXPECT_TRUE(out.BackEnabled);
    EXPECT_FALSE(out.ForwardEnabled);
    EXPECT_EQ(out.Buttons[6].left, 34);
    // The active button is scrolled into view.
    in.FirstShown = 0;
    in.ActiveIndex = 9;
    in.ShowActive = true;
    EXPECT_EQ(LayoutDocBar(in, kAt96).FirstShown, 4);
}

// Side bars: upright buttons along the height, in columns; lying buttons
// one per row with arrows above and below when they do not fit.
TEST(DocBarLayout, SideBars) {
    TDocBarLayoutInput in;
    in.Position = kDocBarRight;
    in.Upright = true;
    in.Width = 31;
    in.Height = 400;
    in.Count = 2;
    TDocBarLayout out = LayoutDocBar(in, kAt96);
    EXPECT_EQ(out.Buttons[0].left, 1 + 2);
    EXPECT_EQ(out.Buttons[0].right - out.Buttons[0].left, 26);
    EXPECT_EQ(out.Buttons[0].bottom - out.Buttons[0].top, 160);
    EXPECT_EQ(out.Buttons[1].top, out.Buttons[0].bottom);

    in.Position = kDocBarLeft;
    in.Upright = false;
    in.Width = 120;
    in.Height = 200;
    in.Count = 20;
    out = LayoutDocBar(in, kAt96);
    EXPECT_TRUE(out.Arrows);
    const int32_t room = 200 - 3 - 64 - 2;
    EXPECT_EQ(out.PerLine, room / 26);
    EXPECT_EQ(out.Back.bottom - out.Back.top, room % 26 / 2 + 32);
    EXPECT_EQ(out.Forward.top, 3 + out.Back.bottom - out.Back.top + out.PerLine * 26);
    EXPECT_EQ(out.Buttons[0].right - out.Buttons[0].left, 120 - 4 - 1);
}

// The bar inside the band continues on its overflow bar, which ends with
// "More..." while documents are left over.
TEST(DocBarLayout, TheOverflowBarEndsWithMore) {
    TDocBarLayoutInput in;
    in.Position = kDocBarEmbedded;
    in.Overflow = true;
    in.Width = 360;
    in.Height = 0;
    in.PerLine = 3;
    in.Count = 5;
    in.OtherCount = 6;
    in.Documents = 12;
    TDocBarLayout out = LayoutDocBar(in, kAt96);
    ASSERT_TRUE(out.Done);
    EXPECT_TRUE(out.More);
    const int32_t pad = kAt96.ButtonGap - kAt96.LineWidth;
    EXPECT_EQ(out.Size, (360 - 2 * pad) / 3);
    EXPECT_EQ(out.MoreRect.top, 2 * (kAt96.ButtonSize + kAt96.ButtonGap));
    EXPECT_EQ(out.OverflowHeight, 3 * (kAt96.ButtonGap + kAt96.ButtonSize) - 2);
    in.Documents = 11;
    out = LayoutDocBar(in, kAt96);
    EXPECT_FALSE(out.More);
    EXPECT_EQ(out.OverflowHeight, 2 * (kAt96.ButtonGap + kAt96.ButtonSize) - 2);
}

// The metrics scale with the resolution itself, also at 120 and 144 dpi,
// which a whole-number factor of the resolution over 96 would leave at 1.
TEST(DocBarLayout, MetricsScaleWithTheResolution) {
    TToolbarMetrics toolbar;
    EXPECT_EQ(DocBarMetricsFor(96, toolbar).RowHeight, 26);
    EXPECT_EQ(DocBarMetricsFor(120, toolbar).RowHeight, 33);
    EXPECT_EQ(DocBarMetricsFor(120, toolbar).ButtonWidth, 100);
    EXPECT_EQ(DocBarMetricsFor(144, toolbar).RowHeight, 39);
    EXPECT_EQ(DocBarMetricsFor(144, toolbar).MaxButtonWidth, 240);
    EXPECT_EQ(DocBarMetricsFor(192, toolbar).EdgeGap, 4);
}

// Hostile sizes and settings: nothing overflows, divides by zero or goes
// negative; 200 documents lay out.
TEST(DocBarLayout, HostileSizesAndSettings) {
    for (const int32_t position : {0, 1, 2, 3, 4}) {
        for (const bool upright : {false, true}) {
            for (const int32_t rows : {0, 1, 5, 9, -3}) {
                for (const int32_t width : {-5, 0, 1, 7, 100000, INT32_MAX / 4}) {
                    for (const int32_t count : {0, 1, 200}) {
                        TDocBarLayoutInput in;
                        in.Position = position;
                        in.Upright = upright;
                        in.Rows = rows;
                        in.Width = width;
                        in.Height = width / 3 + 1;
                        in.Count = count;
                        in.Documents = count;
                        in.PerLine = width / 120;
                        in.FirstShown = count * 7;
                        const TDocBarLayout out = LayoutDocBar(in, kAt96);
                        if (!out.Done) continue;
                        EXPECT_GE(out.PerLine, 1);
                        EXPECT_GE(out.Size, 0);
                        EXPECT_GE(out.FirstShown, 0);
                        EXPECT_LE(out.FirstShown, std::max(0, count - 1));
                        for (const RECT& r : out.Buttons) EXPECT_GE(r.right, r.left);
                    }
                }
            }
        }
    }
    // Settings out of range read within it.
    const TViewOptions saved = ViewOptions;
    ViewOptions.DocBar[1] = 7;
    ViewOptions.DocBar[2] = 0;
    EXPECT_EQ(DocBarPosition(), kDocBarRight);
    EXPECT_EQ(DocBarRows(), 1);
    ViewOptions.DocBar[2] = 9;
    EXPECT_EQ(DocBarRows(), 5);
    ViewOptions = saved;
}

// ---- the bar in the main window ----

class DocBarWindowTest : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        HomeFolderSetting = Path("");
        ResetDataFolders();
        SetCommandLine(std::vector<std::u16string>{u"vellumix"});
        InstallDocDispatcher();
        savedView = ViewOptions;
        savedGeneral = GeneralOptions;
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t buttons) {
            messages.emplace_back(text);
            return (buttons & 8) ? kResultCancel : (buttons & 2) ? kResultNo : kResultOK;
        };
        form = std::make_unique<TMainForm2>();
        form->Show(SW_SHOWNORMAL);
        hl::PumpUntilIdle();
    }
    void TearDown() override {
        SelectedDocuments().clear();
        DocDispatcher()->CloseAllDocuments();
        DocDispatcher()->OpenedCount = 0;
        UninstallDocDispatcher();
        form.reset();
        hl::PumpUntilIdle();
        // The main window's end posts a quit message; the next test's loop
        // must not see it.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
        MessageBoxHook = nullptr;
        ViewOptions = savedView;
        GeneralOptions = savedGeneral;
        HomeFolderSetting.clear();
        ResetDataFolders();
        TKernelFolderTest::TearDown();
    }
    TDoc* Open(std::string_view name) {
        Put(name, "{\\rtf1\\ansi " + std::string(name) + "\\par}");
        if (!DocDispatcher()->OpenFile(Path(name))) return nullptr;
        return DocDispatcher()->Documents().back();
    }
    void Refresh() {
        form->RefreshUi();
        hl::PumpUntilIdle();
    }
    TDocBar& Bar() { return *form->DocBarControl; }
    POINT Centre(int32_t index) {
        TDocBarButton* b = Bar().Buttons[size_t(index)];
        return b->ClientToScreen(POINT{b->Width / 2, b->Height / 2});
    }
    void ClickButton(int32_t index, int vk = 0) {
        const POINT p = Centre(index);
        if (vk) hl::Key(vk, true);
        hl::Click(p.x, p.y);
        if (vk) hl::Key(vk, false);
        hl::PumpUntilIdle();
    }
    void Drag(POINT from, POINT to) {
        hl::MouseMove(from.x, from.y);
        hl::MouseDown();
        hl::PumpUntilIdle();
        hl::MouseMove((from.x + to.x) / 2, (from.y + to.y) / 2);
        hl::PumpUntilIdle();
        hl::MouseMove(to.x, to.y);
        hl::PumpUntilIdle();
        hl::MouseUp();
        hl::PumpUntilIdle();
    }
    std::vector<TDoc*> Docs() { return DocDispatcher()->Documents(); }
    // The band shows bar 31 alone (the others hidden as a user hides
    // them), so that it is not scrolled out of a narrow window.
    struct TOnlyBarThirtyOne {
        TOnlyBarThirtyOne() : Saved(ActiveToolbarSettings().HiddenBars) {
            std::vector<int32_t>& hidden = ActiveToolbarSettings().HiddenBars;
            hidden.clear();
            for (int32_t id = 0; id < kDocumentBarBar; ++id) hidden.push_back(id);
        }
        ~TOnlyBarThirtyOne() { ActiveToolbarSettings().HiddenBars = Saved; }
        std::vector<int32_t> Saved;
    };

    std::unique_ptr<TMainForm2> form;
    std::vector<std::string> messages;
    TViewOptions savedView;
    TGeneralOptions savedGeneral;
};

// The bar shows from the second document on (the default hides it for one),
// at the bottom, a button per document in the open order, the active one
// checked; a click activates a document.
// Each document window's rulers open the main window's RULER and VRULER
// menus with a right click.
TEST_F(DocBarWindowTest, TheRulersOpenTheMainWindowsRulerMenus) {
    InstallDocFormMaker();
    TDoc* doc = Open("alpha.rtf");
    ASSERT_NE(doc, nullptr);
    auto* docForm = static_cast<TDocForm*>(doc->Form);
    ASSERT_NE(docForm, nullptr);
    TPopupMenu* ruler = form->NamedPopupMenu(form->RulerMenu, "RULER");
    TPopupMenu* vertical = form->NamedPopupMenu(form->VerRulerMenu, "VRULER");
    ASSERT_TRUE(ruler && vertical);
    EXPECT_NE(ruler, vertical);
    EXPECT_FALSE(ruler->Items->Items.empty());
    EXPECT_EQ(docForm->Ruler->GetPopupMenu(), static_cast<TComponent*>(ruler));
    EXPECT_EQ(docForm->VerRuler->GetPopupMenu(), static_cast<TComponent*>(vertical));
}

TEST_F(DocBarWindowTest, ButtonsFollowTheDocumentsAndAClickActivates) {
    TDoc* a = Open("alpha.rtf");
    ASSERT_NE(a, nullptr);
    Refresh();
    EXPECT_FALSE(form->DocBar.Visible);
    TDoc* b = Open("beta.rtf");
    TDoc* c = Open("gamma.txt");
    ASSERT_TRUE(b && c);
    Refresh();
    ASSERT_TRUE(form->DocBar.Visible);
    ASSERT_EQ(Bar().Buttons.size(), 3u);
    EXPECT_EQ(Bar().Buttons[0]->Caption, u"alpha");
    EXPECT_EQ(Bar().Buttons[2]->Caption, u"gamma");
    EXPECT_EQ(form->DocBar.Height, 26 + 4 + 1);
    RECT client{};
    GetClientRect(form->Handle(), &client);
    EXPECT_EQ(Bar().Top + Bar().Height, client.bottom - (form->StatusBar.Visible ? form->StatusBar.Height : 0));
    EXPECT_EQ(ActiveDocument(), c);
    EXPECT_EQ(Bar().Buttons[2]->CheckState, 1);

    ClickButton(0);
    EXPECT_EQ(ActiveDocument(), a);
    Refresh();
    EXPECT_EQ(Bar().Buttons[0]->CheckState, 1);
    EXPECT_EQ(Bar().Buttons[2]->CheckState, 0);

    // Two documents of one type share one icon, looked up once.
    EXPECT_EQ(Bar().Buttons[0]->Icon, Bar().Buttons[1]->Icon);
    EXPECT_NE(Bar().Buttons[0]->Icon, Bar().Buttons[2]->Icon);
    EXPECT_EQ(Bar().IconLookups, 2);

    // A closed document's button goes.
    DocDispatcher()->CloseDocument(b, true);
    Refresh();
    ASSERT_EQ(Bar().Buttons.size(), 2u);
    EXPECT_EQ(Bar().Buttons[1]->Document, c);
}

// Shift on the active document's own button selects one, which clears the
// selection; Ctrl on two others selects three; again on one leaves two.
TEST_F(DocBarWindowTest, ShiftAndCtrlSelectDocuments) {
    TDoc* a = Open("a.rtf");
    TDoc* b = Open("b.rtf");
    TDoc* c = Open("c.rtf");
    ASSERT_TRUE(a && b && c);
    Refresh();
    ASSERT_EQ(Bar().Buttons.size(), 3u);
    ASSERT_EQ(ActiveDocument(), c);
    ClickButton(2, VK_SHIFT);
    EXPECT_TRUE(SelectedDocuments().empty());
    ClickButton(0, VK_CONTROL);
    Refresh();
    ClickButton(1, VK_CONTROL);
    EXPECT_EQ(SelectedDocuments().size(), 3u);
    Refresh();
    ClickButton(0, VK_CONTROL);
    EXPECT_EQ(SelectedDocuments(), (std::vector<TDoc*>{c, b}));
    // Shift from the active document selects the range to the button.
    SelectedDocuments().clear();
    Refresh();
    ActivateDocument(a);
    Refresh();
    ClickButton(2, VK_SHIFT);
    EXPECT_EQ(SelectedDocuments().size(), 3u);
}

// Dragging a button to the first place moves its document there; a drop on
// its own slot or the next moves nothing, nor any drop while the bar is
// kept sorted; a release just outside the bar does nothing, far away closes
// the document.
TEST_F(DocBarWindowTest, DraggingReordersAndFarOffCloses) {
    TDoc* a = Open("a.rtf");
    TDoc* b = Open("b.rtf");
    TDoc* c = Open("c.rtf");
    ASSERT_TRUE(a && b && c);
    Refresh();
    ASSERT_EQ(Bar().Buttons.size(), 3u);
    const auto leftPart = [this](int32_t index) {
        TDocBarButton* button = Bar().Buttons[size_t(index)];
        return button->ClientToScreen(POINT{4, button->Height / 2});
    };
    Drag(Centre(2), leftPart(0));
    EXPECT_EQ(Docs(), (std::vector<TDoc*>{c, a, b}));
    Refresh();
    EXPECT_EQ(Bar().Buttons[0]->Document, c);

    // Onto its own slot, and onto the next one: nothing.
    Drag(Centre(1), leftPart(1));
    Drag(Centre(1), leftPart(2));
    EXPECT_EQ(Docs(), (std::vector<TDoc*>{c, a, b}));
    EXPECT_FALSE(Bar().MarkShown);

    ViewOptions.Flags |= kViewDocBarSorted;
    Drag(Centre(2), leftPart(0));
    EXPECT_EQ(Docs(), (std::vector<TDoc*>{c, a, b}));
    ViewOptions.Flags &= ~kViewDocBarSorted;

    // Just above the bar: nothing; far above it: the document closes.
    const int32_t drag = GetSystemMetrics(SM_CYDRAG);
    const POINT top = Bar().ClientToScreen(POINT{0, 0});
    POINT from = Centre(2);
    Drag(from, POINT{from.x, top.y - drag});
    EXPECT_EQ(Docs().size(), 3u);
    Drag(from, POINT{from.x, top.y - 200});
    EXPECT_EQ(Docs(), (std::vector<TDoc*>{c, a}));
}

// The reorder mark, the caption colour of a modified document, the
// checkerboard of a read-only one.
TEST_F(DocBarWindowTest, MarksAndCaptionsArePainted) {
    TDoc* a = Open("first.rtf");
    TDoc* b = Open("second.rtf");
    ASSERT_TRUE(a && b);
    a->Modified = 1;
    b->StateFlags[kStateReadOnly] = 1;
    Refresh();
    ASSERT_EQ(Bar().Buttons.size(), 2u);
    const auto pixels = [this](int32_t index, auto&& test) {
        TDocBarButton* button = Bar().Buttons[size_t(index)];
        int32_t count = 0;
        for (int32_t y = 0; y < button->Height; ++y)
            for (int32_t x = 0; x < button->Width; ++x)
                count += test(hl::ClientPixel(Bar().WindowHandle, button->Left + x, button->Top + y)) ? 1 : 0;
        return count;
    };
    const auto reddish = [](COLORREF c) {
        return int32_t(GetRValue(c)) > int32_t(GetGValue(c)) + 60 && int32_t(GetRValue(c)) > int32_t(GetBValue(c)) + 60;
    };
    EXPECT_GT(pixels(0, reddish), 5);
    EXPECT_EQ(pixels(1, reddish), 0);
    const auto green = [](COLORREF c) {
        return int32_t(GetGValue(c)) > int32_t(GetRValue(c)) + 20 && int32_t(GetGValue(c)) > int32_t(GetBValue(c)) + 20;
    };
    EXPECT_GT(pixels(1, green), 20);
    EXPECT_EQ(pixels(0, green), 0);
}

// A double click saves the document while that option is on.
TEST_F(DocBarWindowTest, ADoubleClickSavesWhenTheOptionIsOn) {
    TDoc* a = Open("one.rtf");
    TDoc* b = Open("two.rtf");
    ASSERT_TRUE(a && b);
    Refresh();
    a->Modified = 1;
    GeneralOptions.FlagsDOn &= ~kFlagsDOnDocBarDoubleClickSaves;
    POINT p = Centre(0);
    hl::Click(p.x, p.y);
    hl::Click(p.x, p.y);
    hl::PumpUntilIdle();
    EXPECT_EQ(ActiveDocument(), a);
    EXPECT_TRUE(a->Modified);
    GeneralOptions.FlagsDOn |= kFlagsDOnDocBarDoubleClickSaves;
    hl::AdvanceTime(1000);
    hl::Click(p.x, p.y);
    hl::Click(p.x, p.y);
    hl::PumpUntilIdle();
    EXPECT_FALSE(a->Modified);
}

// Rows follow a drag of a top bar's inner edge; the bar lies at the top.
TEST_F(DocBarWindowTest, TheInnerEdgeOfATopBarResizesByRows) {
    ViewOptions.DocBar[1] = kDocBarTop;
    ASSERT_TRUE(Open("a.rtf") && Open("b.rtf"));
    Refresh();
    ASSERT_TRUE(form->DocBar.Visible);
    EXPECT_EQ(Bar().Position, kDocBarTop);
    const POINT edge = Bar().ClientToScreen(POINT{Bar().Width / 2, Bar().Height - 1});
    const POINT top = Bar().ClientToScreen(POINT{0, 0});
    Drag(edge, POINT{edge.x, top.y + 60});
    EXPECT_EQ(DocBarRows(), 2);
    Refresh();
    EXPECT_EQ(form->DocBar.Height, 2 * 26 + 4 + 1);
}

// On an upright side bar the caption reads from top to bottom and the close
// button comes to the bottom right of the hovered button; a click on it
// closes that document.
TEST_F(DocBarWindowTest, UprightButtonsTurnTheirCaptionsAndCarryTheCloseButtonBelow) {
    ViewOptions.DocBar[1] = kDocBarRight;
    ViewOptions.Flags &= ~kViewDocBarLyingButtons;
    TDoc* a = Open("a_long_caption_here.rtf");
    TDoc* b = Open("b.rtf");
    ASSERT_TRUE(a && b);
    Refresh();
    ASSERT_TRUE(form->DocBar.Visible);
    TDocBarButton& button = *Bar().Buttons[0];
    EXPECT_EQ(button.Width, 26);
    EXPECT_GT(button.Height, button.Width);
    // The caption's dark pixels stand in a column taller than wide.
    int32_t top = INT32_MAX, bottom = -1, left = INT32_MAX, right = -1;
    for (int32_t y = 20; y < button.Height; ++y)
        for (int32_t x = 0; x < button.Width; ++x) {
            const COLORREF c = hl::ClientPixel(Bar().WindowHandle, button.Left + x, button.Top + y);
            if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 400) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    ASSERT_GE(bottom, 0);
    EXPECT_GT(bottom - top, 2 * (right - left));
    const POINT middle = Centre(0);
    hl::MouseMove(middle.x, middle.y);
    hl::PumpUntilIdle();
    hl::MouseMove(middle.x, middle.y + 1);
    hl::PumpUntilIdle();
    TCommandBarButton& close = *Bar().CloseButton;
    ASSERT_TRUE(close.Visible);
    EXPECT_EQ(close.Left + close.Width, button.Left + button.Width - 2);
    EXPECT_EQ(close.Top + close.Height, button.Top + button.Height - 2);
    const POINT onClose = Bar().ClientToScreen(POINT{close.Left + close.Width / 2, close.Top + close.Height / 2});
    hl::MouseMove(onClose.x, onClose.y);
    hl::PumpUntilIdle();
    hl::Click(onClose.x, onClose.y);
    hl::PumpUntilIdle();
    EXPECT_EQ(Docs(), (std::vector<TDoc*>{b}));
}

// Dragged text resting over a document button for a second activates its
// document; dropped there it inserts nothing and the next idle pass says
// why. A dropped file says nothing.
TEST_F(DocBarWindowTest, ADragRestingOnAButtonActivatesItsDocumentAndADropOnlyExplains) {
    TDoc* a = Open("a.rtf");
    TDoc* b = Open("b.rtf");
    ASSERT_TRUE(a && b);
    Refresh();
    ASSERT_EQ(ActiveDocument(), b);
    const POINT p = Centre(0);
    // Entering, then moving over the button.
    hl::DragFromOtherProgram(p, {{"text/plain;charset=utf-8", "dropped"}}, DROPEFFECT_COPY);
    EXPECT_NE(hl::DragFromOtherProgram(p, {}, DROPEFFECT_COPY), DWORD(DROPEFFECT_NONE));
    hl::AdvanceTime(500);
    EXPECT_EQ(ActiveDocument(), b);
    hl::AdvanceTime(600);
    EXPECT_EQ(ActiveDocument(), a);
    EXPECT_EQ(hl::DropFromOtherProgram(p), DWORD(DROPEFFECT_NONE));
    EXPECT_EQ(Bar().DropMessagesDue, 1);
    AppIdle();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().starts_with("You cannot drop an item onto a document button."));
    // Files dropped on a button ask nothing.
    messages.clear();
    hl::DragFromOtherProgram(p, {{"text/uri-list", "file:///tmp/x.rtf\r\n"}}, DROPEFFECT_COPY);
    hl::DragFromOtherProgram(p, {}, DROPEFFECT_COPY);
    hl::DropFromOtherProgram(p);
    AppIdle();
    EXPECT_EQ(Bar().DropMessagesDue, 1);
    EXPECT_TRUE(messages.empty());
}

// Inside the band the bar fills command bar 31, as many rows as the
// toolbars have; the other documents go on the overflow bar that bar 31's
// overflow window shows when the pointer rests on it, where a click
// activates too. Back at the bottom the bar leaves the band.
TEST_F(DocBarWindowTest, InsideTheBandTheBarFillsBarThirtyOneAndOverflows) {
    const TOnlyBarThirtyOne only;
    ViewOptions.DocBar[1] = kDocBarEmbedded;
    std::vector<TDoc*> docs;
    for (int32_t i = 0; i < 8; ++i) docs.push_back(Open("doc" + std::to_string(i) + ".rtf"));
    ASSERT_EQ(Docs().size(), 8u);
    Refresh();
    ASSERT_TRUE(form->CommandBand);
    TCommandBar* host = form->CommandBand->Bars[size_t(kDocumentBarBar)];
    ASSERT_TRUE(host && host->Visible);
    ASSERT_TRUE(form->DocBar.Visible);
    EXPECT_EQ(Bar().Parent, host);
    EXPECT_EQ(form->DocBar.Height, 0);
    // 270 pixels of bar 31 hold two buttons of 120 a row.
    EXPECT_EQ(Bar().PerLine, 2);
    const size_t inBand = size_t(TDocBar::EmbeddedRows() * Bar().PerLine);
    ASSERT_LT(inBand, docs.size());
    ASSERT_EQ(Bar().Buttons.size(), inBand);
    TDocBar* other = Bar().OtherBar;
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->Parent, host->OverflowBar());
    ASSERT_EQ(inBand + other->Buttons.size(), docs.size());
    for (size_t i = 0; i < docs.size(); ++i) EXPECT_EQ(Bar().FindButton(docs[i])->Document, docs[i]) << i;
    EXPECT_EQ(Bar().FindButton(docs.back()), other->Buttons.back());
    EXPECT_TRUE(other->MoreButton == nullptr || !other->MoreButton->Visible);
    EXPECT_EQ(Bar().Buttons[0]->Top, DocBarMetrics().ButtonGap - 2 * DocBarMetrics().LineWidth);

    // Resting on bar 31 opens the overflow window; a click there activates.
    const auto clock = CommandBarClock;
    CommandBarClock = [] { return int64_t(hl::Now()); };
    const POINT rest = host->ClientToScreen(POINT{host->Width / 2, host->Height / 2});
    hl::MouseMove(rest.x, rest.y);
    hl::AdvanceTime(300);
    hl::MouseMove(rest.x + 1, rest.y);
    hl::AdvanceTime(700);
    ASSERT_TRUE(host->OverflowShown);
    TDocBarButton* first = other->Buttons[0];
    // A button dragged from the band onto the overflow bar finds its place
    // there; far from both bars it is off them.
    const POINT onFirst = Bar().ScreenToClient(first->ClientToScreen(POINT{first->Width / 4, first->Height / 2}));
    const TDocBarDropPosition drop = Bar().DropPositionAt(onFirst.x, onFirst.y);
    EXPECT_EQ(drop.Bar, other);
    EXPECT_EQ(drop.Index, 0);
    EXPECT_EQ(drop.DocIndex, int32_t(inBand));
    EXPECT_FALSE(drop.Outside);
    EXPECT_TRUE(Bar().DropPositionAt(onFirst.x, onFirst.y + 400).Outside);
    const POINT p = first->ClientToScreen(POINT{first->Width / 2, first->Height / 2});
    hl::Click(p.x, p.y);
    hl::PumpUntilIdle();
    EXPECT_EQ(ActiveDocument(), first->Document);
    CommandBarClock = clock;

    ViewOptions.DocBar[1] = kDocBarBottom;
    Refresh();
    EXPECT_EQ(Bar().Parent, nullptr);
    EXPECT_FALSE(host->Visible);
    EXPECT_EQ(Bar().Buttons.size(), docs.size());
    EXPECT_GT(form->DocBar.Height, 0);
    EXPECT_TRUE(IsWindowVisible(Bar().WindowHandle));
}

// When the overflow bar is full too it ends with "More...", which opens the
// list of documents.
TEST_F(DocBarWindowTest, AFullOverflowBarEndsWithMore) {
    const TOnlyBarThirtyOne only;
    platform::gdi::SetScreenSize(1280, 400);
    TToolbarSettings& settings = ActiveToolbarSettings();
    const uint8_t rows = settings.Rows;
    settings.Rows = 1;
    form->CommandBarsBuilt = false;
    ViewOptions.DocBar[1] = kDocBarEmbedded;
    // One row of two in the band, as many rows of two in the overflow bar
    // as half the screen's height holds, and one document more.
    ASSERT_TRUE(Open("first.rtf") && Open("second.rtf"));
    Refresh();
    const TDocBarMetrics& m = DocBarMetrics();
    const size_t overflowRows = size_t(std::clamp(400 / 2 / (m.ButtonGap + m.ButtonSize), 1, 15));
    for (size_t i = 0; i < 2 * overflowRows + 1; ++i) Open("doc" + std::to_string(i) + ".rtf");
    Refresh();
    TDocBar* other = Bar().OtherBar;
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Bar().Buttons.size(), 2u);
    EXPECT_EQ(other->Buttons.size(), 2 * overflowRows);
    ASSERT_NE(other->MoreButton, nullptr);
    EXPECT_TRUE(other->MoreButton->Visible);
    EXPECT_EQ(other->MoreButton->Caption, u"More...");
    // It lists the documents to activate one.
    TBlockHandler* handler = TCommandManager::HandlerOf(90100);
    ASSERT_NE(handler, nullptr);
    const TBlockHandler kept = *handler;
    std::vector<int32_t> run;
    *handler = [&run](TCommandManager&, int32_t id) { run.push_back(id); };
    other->MoreButton->Click();
    *handler = kept;
    EXPECT_EQ(run, std::vector<int32_t>{90100});
    EXPECT_EQ(other->Height, other->Placed.OverflowHeight);
    EXPECT_EQ(other->MoreButton->Top + other->MoreButton->Height, other->Height + 2 * m.LineWidth - m.ButtonGap);
    // A document closed: everything fits, "More..." goes.
    DocDispatcher()->CloseDocument(Docs().back(), true);
    ActivateDocument(Docs().front());
    Refresh();
    ASSERT_TRUE(form->DocBar.Visible);
    EXPECT_EQ(other->Buttons.size(), 2 * overflowRows);
    EXPECT_FALSE(other->MoreButton->Visible);
    settings.Rows = rows;
    platform::gdi::SetScreenSize(1920, 1080);
}

}  // namespace
}  // namespace vlx::test
