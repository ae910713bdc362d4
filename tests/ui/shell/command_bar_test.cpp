// Command bars on the headless display: how a list of ids becomes rows of
// buttons, what moves into the overflow window, the states a refresh pass
// brings, the pixels of the checked, mixed and disabled looks, clicks that
// run commands and the extended hint of an unavailable command.

#include "ui/shell/command_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "foundation/message_boxes.h"
#include "foundation/unicode.h"
#include "graphics/format_records.h"
#include "platform/display/headless.h"
#include "tests/formats/rtf/rtf_read_util.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/framework/ext_controls.h"
#include "ui/framework/ext_dialogs.h"
#include "ui/framework/menus.h"
#include "ui/framework/rich_viewer.h"
#include "ui/framework/ui_services.h"
#include "ui/shell/command_bar_combo.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"
#include "ui/shell/toolbar_images.h"
#include "ui/shell/toolbar_settings.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

int64_t HeadlessClock() { return int64_t(hl::Now()); }

class CommandBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Icons of 24 pixels, compact spacing: buttons of 30, gaps of 2,
        // arrow parts of 11, lines of 1.
        ASSERT_TRUE(LoadToolbarImages(true, 1, 96));
        CommandBarClock = &HeadlessClock;
        Host = MakeHostWindow(0, 0, 600, 300);
        Bar = new TCommandBar(nullptr);
        Bar->SetParentWindow(Host);
        Bar->SetBounds(0, 0, 400, 100);
    }
    void TearDown() override {
        delete Bar;
        FreeCommandBarWindows();
        DestroyWindow(Host);
        hl::PumpUntilIdle();
        ActivateDocument(nullptr);
        CommandBarClock = [] { return int64_t(1); };
        CommandManager().ToolbarCustomizing = false;
    }
    // The buttons that are not arrow parts, by command id.
    // In reading order: by row, then from the left.
    static std::vector<int32_t> Ids(const TCommandBar* bar) {
        std::vector<TControl*> items;
        if (!bar) return {};
        for (TControl* c : bar->Items())
            if (auto* b = dynamic_cast<TCommandBarButton*>(c); !b || !b->IsArrowPart) items.push_back(c);
        std::sort(items.begin(), items.end(), [](TControl* a, TControl* b) {
            return a->Top / 20 != b->Top / 20 ? a->Top < b->Top : a->Left < b->Left;
        });
        std::vector<int32_t> ids;
        for (TControl* c : items) ids.push_back(int32_t(c->Tag));
        return ids;
    }
    TCommandBarButton* Button(int32_t id) {
        for (TControl* c : Bar->Items())
            if (auto* b = dynamic_cast<TCommandBarButton*>(c); b && !b->IsArrowPart && b->Tag == id) return b;
        return nullptr;
    }
    HWND Host = nullptr;
    TCommandBar* Bar = nullptr;
};

TEST_F(CommandBarTest, ItemsFillRowsAndTheRestGoesToTheOverflowBar) {
    // Each button takes 34 pixels, neighbours share a gap: three buttons
    // need 100 pixels (the row starts one line in).
    struct TCase {
        const char* Name;
        std::vector<int32_t> Ids;
        bool Overflow;
        int32_t MaxRows, Width;
        std::vector<int32_t> OnBar, InOverflow;
        int32_t RowsUsed;
    } const cases[] = {
            {"empty list", {}, false, 1, 100, {}, {}, 0},
            {"a list starting with 0", {0, 180}, true, 1, 100, {}, {}, 0},
            {"the first item is placed even when too wide", {209050, 180}, false, 2, 50, {209050, 180}, {}, 2},
            {"a one-row bar without overflow clips its tail",
             {180, 240, 260, 290, 280},
             false,
             1,
             100,
             {180, 240, 260, 290, 280},
             {},
             1},
            {"a one-row band bar moves its tail into the overflow",
             {180, 240, 260, 290, 280},
             true,
             1,
             100,
             {180, 240, 260},
             {290, 280},
             1},
            {"a row break in the last row sends the rest over",
             {180, kBarRowBreak, 240, 260},
             true,
             1,
             400,
             {180, kBarRowBreak},
             {240, 260},
             1},
            {"-2 starts a row beyond the limit", {180, -2, 240}, false, 1, 400, {180, 240}, {}, 2},
            {"an empty cell takes room but makes nothing", {180, -1, 240, 260}, true, 1, 100, {180, 240}, {260}, 1},
            {"two rows", {180, 240, 260, 290, 280}, true, 2, 100, {180, 240, 260, 290, 280}, {}, 2},
    };
    for (const TCase& c : cases) {
        Bar->HasOverflow = c.Overflow;
        Bar->Customizable = 1;
        BuildCommandBar(Bar, c.Ids, 0, 0, 0, c.MaxRows, c.Width);
        EXPECT_EQ(Ids(Bar), c.OnBar) << c.Name;
        EXPECT_EQ(Ids(Bar->OverflowBar()), c.InOverflow) << c.Name;
        EXPECT_EQ(Bar->RowsUsed, c.RowsUsed) << c.Name;
        // The height follows the row limit: one row of 30 + 2, the gap
        // above and the line below.
        EXPECT_EQ(Bar->Height, c.MaxRows * 32 + 3) << c.Name;
        EXPECT_EQ(Bar->Width, c.Width) << c.Name;
    }
    // Unlimited rows: an empty bar has no height at all.
    BuildCommandBar(Bar, {}, 0, 0, 0, kUnlimitedRows, 100);
    EXPECT_EQ(Bar->Height, 0);
}

TEST_F(CommandBarTest, PlacesButtonsSideBySideAndRowsBelow) {
    const std::vector<int32_t> ids{180, 240, 260, 290};
    BuildCommandBar(Bar, ids, 0, 0, 0, 2, 100);
    // x0 = 1, each button one gap in; the next starts 32 on.
    EXPECT_EQ(Button(180)->Left, 3);
    EXPECT_EQ(Button(240)->Left, 35);
    EXPECT_EQ(Button(260)->Left, 67);
    EXPECT_EQ(Button(180)->Top, 2);
    EXPECT_EQ(Button(290)->Left, 3);
    EXPECT_EQ(Button(290)->Top, 34);
    EXPECT_EQ(Button(180)->Width, 30);
}

TEST_F(CommandBarTest, SplitButtonsGetArrowPartsExceptInThePalette) {
    const std::vector<int32_t> ids{100, kBarSeparator, 180};
    BuildCommandBar(Bar, ids, 0, 0, 0, 1, 400);
    TCommandBarButton* main = Button(100);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->Partner, nullptr);
    EXPECT_TRUE(main->HasArrowPart);
    EXPECT_TRUE(main->Partner->IsArrowPart);
    EXPECT_EQ(main->Partner->Left, main->Left + 30);
    EXPECT_EQ(main->Partner->Width, 11);
    EXPECT_EQ(Button(kBarSeparator)->Width, 11);
    EXPECT_TRUE(Button(kBarSeparator)->Hint.empty());
    EXPECT_EQ(Bar->GetControlCount(), 4);
    // Customising keeps the arrows; only the palette display drops them.
    CommandManager().ToolbarCustomizing = true;
    BuildCommandBar(Bar, ids, 0, 0, 0, 1, 400);
    EXPECT_EQ(Bar->GetControlCount(), 4);
    BuildCommandBar(Bar, ids, 0, kBuildPalette, 0, 1, 400);
    EXPECT_EQ(Bar->GetControlCount(), 3);
}

TEST_F(CommandBarTest, AnOverflowIsEmptiedWhenEverythingFitsAgain) {
    const std::vector<int32_t> ids{180, 240, 260, 290, 280};
    Bar->HasOverflow = 1;
    BuildCommandBar(Bar, ids, 0, 0, 3, 1, 100);
    ASSERT_EQ(Ids(Bar->OverflowBar()).size(), 2u);
    BuildCommandBar(Bar, ids, 0, 0, 3, 1, 400);
    EXPECT_TRUE(Ids(Bar->OverflowBar()).empty());
    EXPECT_EQ(Ids(Bar).size(), 5u);
}

// A document holding "Hello bold", active for the refresh.
class CommandBarStateTest : public CommandBarTest {
protected:
    void Open() {
        doc = std::make_unique<TDoc>();
        ASSERT_NE(ReadRtfText(*doc, R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\pard Hello {\b bold}\par})"), 0);
        ActivateDocument(doc.get());
    }
    void TearDown() override {
        CommandBarTest::TearDown();
        doc.reset();
    }
    std::unique_ptr<TDoc> doc;
};

TEST_F(CommandBarStateTest, RefreshBringsEnabledCheckedAndMixedStates) {
    const std::vector<int32_t> ids{180, 12120, 12140};
    BuildCommandBar(Bar, ids, 0, 0, 2, 1, 400);
    RefreshCommandBarState(Bar);
    EXPECT_FALSE(Button(180)->Enabled);  // no document
    EXPECT_FALSE(Button(12120)->Enabled);
    Open();
    doc->SelectRange(0, 6, 0, 10, 0);  // "bold"
    RefreshCommandBarState(Bar);
    EXPECT_TRUE(Button(12120)->Enabled);
    EXPECT_EQ(Button(12120)->CheckState, 1);
    EXPECT_EQ(Button(12140)->CheckState, 0);
    doc->SelectRange(0, 0, 0, 10, 0);  // "Hello bold"
    RefreshCommandBarState(Bar);
    EXPECT_EQ(Button(12120)->CheckState, 2);
    // While customising every button shows enabled and unchecked.
    CommandManager().ToolbarCustomizing = true;
    ActivateDocument(nullptr);
    RefreshCommandBarState(Bar);
    EXPECT_TRUE(Button(180)->Enabled);
    EXPECT_EQ(Button(12120)->CheckState, 0);
}

// The look of a button at chosen pixels: the corner inside its frame
// (clear of the icon) shows the tint pass alone.
TEST_F(CommandBarStateTest, CheckedMixedDisabledAndSwatchLooksAtChosenPixels) {
    const std::vector<int32_t> ids{12120, 704};
    BuildCommandBar(Bar, ids, 0, 0, 2, 1, 400);
    TCommandBarButton* bold = Button(12120);
    TCommandBarButton* highlight = Button(704);
    const auto pixel = [&](TCommandBarButton* b, int x, int y) {
        b->Invalidate();
        hl::PumpUntilIdle();
        return hl::ClientPixel(Bar->GetHandle(), b->Left + x, b->Top + y);
    };
    constexpr COLORREF kWhite = RGB(255, 255, 255), kTint = RGB(247, 223, 200);
    EXPECT_EQ(pixel(bold, 2, 2), kWhite);
    bold->SetCheckState(1);
    EXPECT_EQ(pixel(bold, 2, 2), kTint);
    EXPECT_EQ(pixel(bold, 1, 1), kTint);
    // Mixed: a hatch where (x + y) mod 4 < 2.
    bold->SetCheckState(2);
    EXPECT_EQ(pixel(bold, 2, 2), kTint);
    EXPECT_EQ(pixel(bold, 1, 1), kWhite);
    EXPECT_EQ(pixel(bold, 3, 1), kTint);
    // Disabled: greyed by the tint pass, lighter than the enabled icon.
    bold->SetCheckState(0);
    const auto darkest = [&](bool enabled, bool& grey) {
        bold->Enabled = enabled;
        bold->Invalidate();
        hl::PumpUntilIdle();
        int best = 765;
        grey = true;
        for (int y = 3; y < 27; ++y)
            for (int x = 3; x < 27; ++x) {
                const COLORREF c = hl::ClientPixel(Bar->GetHandle(), bold->Left + x, bold->Top + y);
                best = std::min(best, GetRValue(c) + GetGValue(c) + GetBValue(c));
                if (!(GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c))) grey = false;
            }
        return best;
    };
    bool grey = false;
    const int enabledDark = darkest(true, grey);
    const int disabledDark = darkest(false, grey);
    EXPECT_TRUE(grey);
    EXPECT_GT(disabledDark, enabledDark);
    // The Highlight swatch shows the undefined colour as a hatch of the
    // tint and white (x 5..24, y 21..24 in a 30-pixel button).
    highlight->SwatchColor = kSwatchUndefined;
    EXPECT_EQ(pixel(highlight, 7, 21), kTint);
    EXPECT_EQ(pixel(highlight, 5, 21), kWhite);
    EXPECT_EQ(pixel(highlight, 4, 21), RGB(226, 226, 226));  // its frame
    highlight->SwatchColor = int32_t(RGB(0, 128, 0));
    EXPECT_EQ(pixel(highlight, 10, 22), RGB(0, 128, 0));
}

TEST_F(CommandBarTest, AClickRunsTheCommandButNotFromTheArrowPart) {
    int32_t asked = 0;
    AskOpenFileNames = [&](std::vector<std::u16string>&, int32_t&, bool&) {
        ++asked;
        return false;
    };
    const std::vector<int32_t> ids{120};
    BuildCommandBar(Bar, ids, 0, 0, 0, 1, 400);
    RefreshCommandBarState(Bar);
    TCommandBarButton* open = Button(120);
    ASSERT_NE(open, nullptr);
    const POINT centre = open->ClientToScreen(POINT{15, 15});
    hl::Click(centre.x, centre.y);
    hl::PumpUntilIdle();
    EXPECT_EQ(asked, 1);
    // The arrow part opens the button's menu instead.
    int32_t opened = 0;
    PopupMenuIdleHook = [&] {
        ++opened;
        EndMenu();
    };
    const POINT arrow = open->Partner->ClientToScreen(POINT{5, 15});
    hl::Click(arrow.x, arrow.y);
    hl::PumpUntilIdle();
    PopupMenuIdleHook = nullptr;
    EXPECT_EQ(asked, 1);
    EXPECT_GT(opened, 0);
    AskOpenFileNames = nullptr;
}

// The framework's glyph buttons (the file preview's zoom button, the
// full-list preview's button) are the bars' buttons once the bars install
// their maker: the full-preview glyph scaled to the shared glyph height in
// the middle of the button, and a click that runs the click event.
TEST_F(CommandBarTest, AGlyphButtonShowsItsGlyphAtTheSharedGlyphHeightAndRunsItsClick) {
    GlyphButtonMaker = nullptr;
    std::unique_ptr<TControl> standIn(MakeGlyphButton(nullptr, kFullPreviewGlyph));
    EXPECT_NE(dynamic_cast<TSpeedButton*>(standIn.get()), nullptr);
    InstallGlyphButtons();
    {
        TExOpenDialog dialog(nullptr);
        auto* zoom = dynamic_cast<TCommandBarButton*>(dialog.PreviewPanel->ZoomButton);
        ASSERT_NE(zoom, nullptr);
        EXPECT_EQ(zoom->ImageId, kFullPreviewGlyph);
        EXPECT_EQ(zoom->Hint, "Preview");
    }
    ASSERT_GT(IconIndexOf(kFullPreviewGlyph), 0);
    auto* panel = new TPanel(nullptr);
    panel->SetParentWindow(Host);
    panel->SetBounds(0, 120, 100, 100);
    auto* button = dynamic_cast<TCommandBarButton*>(MakeGlyphButton(panel, kFullPreviewGlyph));
    ASSERT_NE(button, nullptr);
    GlyphButtonMaker = nullptr;
    button->Name = "zoom";
    button->SetParent(panel);
    constexpr int32_t kSide = 26;
    button->SetBounds(10, 10, kSide, kSide);
    TEventLog log;
    log.Watch(button);
    hl::PumpUntilIdle();
    // Inside the frame, the button's face is plain but for the glyph.
    const int32_t glyph = GlyphHeight(), inset = (kSide - glyph) / 2;
    const COLORREF face = hl::ClientPixel(panel->GetHandle(), 11, 11);
    int32_t darkInside = 0, markedOutside = 0;
    for (int32_t y = 1; y < kSide - 1; ++y)
        for (int32_t x = 1; x < kSide - 1; ++x) {
            const COLORREF c = hl::ClientPixel(panel->GetHandle(), 10 + x, 10 + y);
            const bool inside = x >= inset && x < inset + glyph && y >= inset && y < inset + glyph;
            if (inside && GetRValue(c) + GetGValue(c) + GetBValue(c) < 384) ++darkInside;
            if (!inside && c != face) ++markedOutside;
        }
    EXPECT_GT(darkInside, glyph);
    EXPECT_EQ(markedOutside, 0);
    const POINT centre = button->ClientToScreen(POINT{kSide / 2, kSide / 2});
    hl::Click(centre.x, centre.y);
    hl::PumpUntilIdle();
    EXPECT_EQ(std::count(log.Events.begin(), log.Events.end(), "click zoom"), 1);
    delete panel;
}

TEST_F(CommandBarTest, TheExtendedHintSaysWhyACommandIsUnavailable) {
    const std::vector<int32_t> ids{180, 120};
    Bar->HintMode = 1;
    BuildCommandBar(Bar, ids, 0, 0, 0, 1, 400);
    RefreshCommandBarState(Bar);
    const POINT save = Button(180)->ClientToScreen(POINT{15, 15});
    hl::MouseMove(save.x, save.y);
    hl::AdvanceTime(300);
    EXPECT_EQ(ShownExtendedHint(), nullptr);  // not before 500 ms
    hl::AdvanceTime(400);
    THintWindow* hint = ShownExtendedHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_NE(hint->Hint.find("This command is currently unavailable because"), std::string::npos) << hint->Hint;
    EXPECT_TRUE(IsWindowVisible(hint->WindowHandle));
    // A rich-text viewer fills the window: the hint's markup shows as
    // styled runs (the command's name in bold), narrowed to its lines, and
    // the window stands below the bar and right of it.
    auto* viewer = dynamic_cast<TRichViewer*>(hint->GetControl(0));
    ASSERT_NE(viewer, nullptr);
    ASSERT_FALSE(viewer->Lines.empty());
    bool bold = false;
    for (size_t i = 0; i < viewer->Lines.size(); ++i)
        for (const TRichViewer::TRun& run : viewer->LineRuns(i)) bold |= run.State.Bold;
    EXPECT_TRUE(bold);
    EXPECT_LE(viewer->Width, 300);
    EXPECT_GE(viewer->Width, ToolbarMetrics().HintTextMargin + 100);
    EXPECT_EQ(viewer->Height, int32_t(viewer->Lines.size()) * viewer->LineHeight + 2 * viewer->Margin);
    RECT placed{};
    GetWindowRect(hint->WindowHandle, &placed);
    const POINT origin = Bar->ClientToScreen(POINT{0, 0});
    EXPECT_EQ(placed.top, origin.y + ToolbarMetrics().HintGap + Bar->Height);
    EXPECT_EQ(placed.left, origin.x + ToolbarMetrics().HintGap + Bar->Width);
    // Leaving the button closes it and starts the quiet time.
    hl::MouseMove(save.x, save.y + 200);
    hl::AdvanceTime(100);
    EXPECT_EQ(ShownExtendedHint(), nullptr);
    EXPECT_GT(ExtendedHintQuietUntil, int64_t(hl::Now()));
    // Hint mode 0: no extended hints; the ordinary hint names the hot key.
    Bar->HintMode = 0;
    hl::MouseMove(save.x, save.y);
    hl::AdvanceTime(4000);
    EXPECT_EQ(ShownExtendedHint(), nullptr);
}

TEST_F(CommandBarTest, TheOverflowOpensAfterARestAndClosesAfterLeavingBoth) {
    const std::vector<int32_t> ids{180, 240, 260, 290, 280};
    Bar->HasOverflow = 1;
    Bar->HintMode = 0;
    Bar->SetBounds(0, 0, 100, 35);
    BuildCommandBar(Bar, ids, 0, 0, 0, 1, 100);
    const POINT inside = Bar->ClientToScreen(POINT{50, 17});
    hl::MouseMove(inside.x, inside.y);
    hl::AdvanceTime(300);
    EXPECT_FALSE(Bar->OverflowShown);
    hl::AdvanceTime(400);
    ASSERT_TRUE(Bar->OverflowShown);
    TCommandBar* inner = Bar->OverflowBar();
    RECT r{};
    GetWindowRect(Bar->Overflow->WindowHandle, &r);
    EXPECT_EQ(r.top, Bar->ClientToScreen(POINT{0, 35}).y);  // right under the bar
    EXPECT_EQ(Ids(inner), (std::vector<int32_t>{290, 280}));
    // Into the overflow window: it stays; away for 150 ms: it stays.
    hl::MouseMove(r.left + 10, r.top + 10);
    hl::AdvanceTime(500);
    EXPECT_TRUE(Bar->OverflowShown);
    hl::MouseMove(500, 250);
    hl::AdvanceTime(150);
    EXPECT_TRUE(Bar->OverflowShown);
    hl::MouseMove(r.left + 10, r.top + 10);
    hl::AdvanceTime(100);
    hl::MouseMove(500, 250);
    hl::AdvanceTime(400);
    EXPECT_FALSE(Bar->OverflowShown);
}

// The category label: under the overflow window after a rest on the bar,
// even when nothing overflows, with the document's counts in the name of
// some bars; the pointer on the label keeps the window open.
TEST_F(CommandBarStateTest, TheCategoryLabelNamesTheBarUnderItsOverflowWindow) {
    const std::vector<int32_t> ids{180};
    Bar->Tag = 11;  // "Hyperlink"
    Bar->HasOverflow = 1;
    Bar->HintMode = 0;
    Bar->SetBounds(0, 0, 100, 35);
    BuildCommandBar(Bar, ids, 0, 0, 11, 1, 100);
    ASSERT_EQ(Bar->OverflowBar()->GetControlCount(), 0);
    const POINT inside = Bar->ClientToScreen(POINT{50, 17});
    hl::MouseMove(inside.x, inside.y);
    hl::AdvanceTime(700);
    ASSERT_TRUE(Bar->OverflowShown);
    TCommandBarCatHintWindow* label = ShownCategoryLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Bar, Bar);
    EXPECT_EQ(label->Text, u"Hyperlink");
    RECT window{}, placed{};
    GetWindowRect(Bar->Overflow->WindowHandle, &window);
    GetWindowRect(label->WindowHandle, &placed);
    EXPECT_EQ(placed.top, window.bottom);
    EXPECT_EQ(placed.left, window.left);
    EXPECT_GE(placed.right, window.right);
    // The label's face and its grey bottom line.
    HDC dc = GetDC(label->WindowHandle);
    label->Perform(WM_PAINT);
    hl::PumpUntilIdle();
    EXPECT_EQ(GetPixel(dc, 3, 3) & 0xFFFFFF, RGB(240, 240, 240));
    ReleaseDC(label->WindowHandle, dc);
    hl::MouseMove((placed.left + placed.right) / 2, placed.bottom - 2);
    hl::AdvanceTime(500);
    EXPECT_TRUE(Bar->OverflowShown);
    hl::MouseMove(500, 250);
    hl::AdvanceTime(400);
    EXPECT_FALSE(Bar->OverflowShown);
    EXPECT_EQ(ShownCategoryLabel(), nullptr);
    // Counts above 1 join the name; a single one leaves the plain name.
    doc = std::make_unique<TDoc>();
    const struct {
        int32_t bar;
        const char* rtf;
        const char16_t* text;
    } cases[] = {
            {11,
             R"({\rtf1 {\field{\*\fldinst HYPERLINK "a"}{\fldrslt a}} {\field{\*\fldinst HYPERLINK "b"}{\fldrslt b}}\par})",
             u"Hyperlinks (2)"},
            {11, R"({\rtf1 {\field{\*\fldinst HYPERLINK "a"}{\fldrslt a}}\par})", u"Hyperlink"},
            {22, R"({\rtf1 A{\chftn{\footnote \chftn x}} B{\chftn{\footnote \chftn y}}\par})", u"Footnotes (2)"},
            {24, R"({\rtf1 A{\chftn{\footnote \chftn x}}\par})", u"Footnotes (1) &\rEndnotes (0)"},
            {3, R"({\rtf1 Plain\par})", u"Paragraph"},
    };
    for (const auto& c : cases) {
        doc = std::make_unique<TDoc>();
        ASSERT_NE(ReadRtfText(*doc, c.rtf), 0) << c.rtf;
        ActivateDocument(doc.get());
        Bar->Tag = c.bar;
        EXPECT_EQ(Utf16ToUtf8(TCommandBarCatHintWindow::GetCategoryText(Bar)), Utf16ToUtf8(c.text)) << c.rtf;
    }
    // Without labels a bar with nothing to overflow opens no window.
    ActiveToolbarSettings().CategoryLabels = 0;
    hl::MouseMove(inside.x, inside.y);
    hl::AdvanceTime(700);
    EXPECT_FALSE(Bar->OverflowShown);
    ActiveToolbarSettings().CategoryLabels = 1;
}

TEST_F(CommandBarStateTest, ComboBoxesShowTheDocumentsValuesAndApplyWhatIsTyped) {
    std::vector<std::string> warnings;
    MessageBoxHook = [&](std::string_view text, uint8_t, uint16_t) {
        warnings.emplace_back(text);
        return kResultOK;
    };
    const std::vector<int32_t> ids{206100, 212100, 212200};
    BuildCommandBar(Bar, ids, 0, 0, 2, 1, 600);
    auto* zoom = dynamic_cast<TCommandBarComboBox*>(Bar->GetControl(0));
    auto* font = dynamic_cast<TCommandBarComboBox*>(Bar->GetControl(1));
    auto* size = dynamic_cast<TCommandBarComboBox*>(Bar->GetControl(2));
    ASSERT_TRUE(zoom && font && size);
    EXPECT_EQ(size->Left, 1 + 2 + 62 + 2 + 93 + 2);  // the table widths, one gap shared
    Open();
    doc->SelectRange(0, 6, 0, 10, 0);
    RefreshCommandBarState(Bar);
    EXPECT_EQ(zoom->GetCaption(), "100%");
    EXPECT_EQ(font->GetCaption(), "Arial");
    EXPECT_EQ(size->GetCaption(), "12");
    EXPECT_EQ(zoom->GetCount(), 13);  // print layout: the four fitted zooms too
    struct TCase {
        TCommandBarComboBox* Box;
        const char16_t* Typed;
        const char* Warning;  // nullptr: applied
    } const cases[] = {
            {size, u"14", nullptr},
            {size, u"10.5", nullptr},
            {size, u"0.5", "The number must be between 1 and 1000."},
            {size, u"big", "The specified number is invalid."},
            {zoom, u"75 %", nullptr},
            {zoom, u"5", "The number must be between 10 and 500."},
            {zoom, u"abc", "The specified number is invalid."},
    };
    for (const TCase& c : cases) {
        warnings.clear();
        c.Box->SetTextBuf(c.Typed);
        ApplyComboBox(c.Box);
        if (c.Warning) {
            ASSERT_EQ(warnings.size(), 1u) << Utf16ToUtf8(c.Typed);
            EXPECT_EQ(warnings[0], c.Warning);
        } else {
            EXPECT_TRUE(warnings.empty()) << Utf16ToUtf8(c.Typed);
        }
    }
    TCharFormat run;
    doc->Par(0)->RawCharFormatAt(8, run);
    EXPECT_EQ(run[kCharSize], 21);
    RefreshCommandBarState(Bar);
    EXPECT_EQ(doc->Zoom, 75);
    EXPECT_EQ(zoom->GetCaption(), "75%");
    // The draft view keeps only "Text Width" of the fitted zooms.
    doc->SetViewMode(kViewDraft);
    RefreshCommandBarState(Bar);
    EXPECT_EQ(zoom->GetCount(), 10);
    MessageBoxHook = nullptr;
}

}  // namespace
}  // namespace vlx::testing
