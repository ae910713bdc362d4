// The main window on the headless display: one refresh pass for many
// requests and none from inside a pass, the size left for documents, the
// auto-hiding band, closing a changed document, the save dialog's type
// change, and a damaged document closed after its emergency copy.

#include "ui/shell/main_window.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/view_preview.h"
#include "document/operations.h"
#include "document/state_flags.h"
#include "formats/save.h"
#include "foundation/command_line.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/system_routines.h"
#include "foundation/unicode.h"
#include "foundation/units.h"
#include "foundation/value_scope.h"
#include "platform/display/headless.h"
#include "platform/user/user_api.h"
#include "tests/document/undo_test_util.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "tests/support/layout_documents.h"
#include "ui/dialogs/find_replace.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/framework/hyper_box.h"
#include "ui/framework/languages.h"
#include "ui/preferences/factory_settings.h"
#include "ui/shell/band.h"
#include "ui/shell/commands.h"
#include "ui/shell/idle.h"
#include "ui/shell/project_commands.h"
#include "ui/shell/status_bar.h"
#include "ui/shell/toolbar_images.h"

namespace vlx::test {
namespace {

namespace fs = std::filesystem;

class TMainWindowTest : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        HomeFolderSetting = Path("");
        ResetDataFolders();
        SetCommandLine(std::vector<std::u16string>{u"vellumix"});
        InstallDocDispatcher();
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t buttons) {
            messages.emplace_back(text);
            if (!answers.empty()) {
                const int32_t answer = answers.front();
                answers.pop_front();
                return answer;
            }
            return (buttons & 8) ? kResultCancel : (buttons & 2) ? kResultNo : kResultOK;
        };
        form = std::make_unique<TMainForm2>();
        PendingWork[kRefreshRequested] = 0;
        CommandManager().UiRefreshRequested = false;
    }
    void TearDown() override {
        DocDispatcher()->CloseAllDocuments();
        DocDispatcher()->OpenedCount = 0;
        UninstallDocDispatcher();
        form.reset();
        AskSaveFileName = nullptr;
        MessageBoxHook = nullptr;
        HomeFolderSetting.clear();
        ResetDataFolders();
        TKernelFolderTest::TearDown();
    }
    TDoc* Open(std::string_view name, std::string_view content) {
        Put(name, content);
        if (!DocDispatcher()->OpenFile(Path(name))) return nullptr;
        return DocDispatcher()->Documents().back();
    }
    // Text put at the start of the document as one undoable step.
    void Type(TDoc& doc, std::u16string_view text) {
        TStream s;
        s.Text(std::u16string(text));
        DoInOperation(doc, MakeInsert(doc, 0, 0, s));
    }

    std::unique_ptr<TMainForm2> form;
    std::vector<std::string> messages;
    std::deque<int32_t> answers;
};

// Many requests, one pass; a pass asked for from inside a pass returns at
// once, and a request made during the pass gives one more pass later.
TEST_F(TMainWindowTest, ManyRefreshRequestsGiveOnePass) {
    for (int32_t i = 0; i < 50; ++i) RequestUiRefresh();
    CommandManager().UiRefreshRequested = true;
    RefreshUiIfRequested();
    EXPECT_EQ(form->RefreshPasses, 1);
    RefreshUiIfRequested();
    EXPECT_EQ(form->RefreshPasses, 1);

    int32_t nested = 0;
    form->OnRefresh = [&] {
        ++nested;
        RefreshUiNow();
        RequestUiRefresh();
    };
    RefreshUiNow();
    EXPECT_EQ(form->RefreshPasses, 2);
    EXPECT_EQ(nested, 1);
    form->OnRefresh = nullptr;
    RefreshUiIfRequested();
    EXPECT_EQ(form->RefreshPasses, 3);
    // Suspended or closing a damaged document: no pass.
    PendingWork[kRefreshSuspended] = 1;
    RefreshUiNow();
    PendingWork[kRefreshSuspended] = 0;
    EXPECT_EQ(form->RefreshPasses, 3);
}

TEST(MainWindowLayout, DocumentAreaOfNormalMaximisedAndFullScreenWindows) {
    TDocumentAreaInput base;
    base.Client = {800, 600};
    base.MaximizedSize = {1288, 1000};
    base.FrameWidth = base.FrameHeight = 4;
    base.CaptionHeight = 22;
    base.MenuHeight = 20;
    base.Monitor = {1280, 1024};
    base.WorkArea = {1280, 984};
    base.FullScreenKeeps = 0x80;
    struct TCase {
        const char* Name;
        bool Maximized, FullScreen, MenuShown, Bars;
        uint8_t Keeps;
        SIZE Expected;
    };
    const TCase cases[] = {
            {"normal", false, false, true, false, 0x80, {800, 600}},
            {"normal with bars", false, false, true, true, 0x80, {800 - 150 - 200, 600 - 30 - 24 - 22}},
            {"maximised", true, false, true, false, 0x80, {1280, 1000 - 22 - 20 - 8}},
            {"full screen in the work area", true, true, false, false, 0x80, {1280, 1000 - 8}},
            {"full screen over the taskbar", true, true, false, false, 0, {1280, 1000 - 8 + 40}},
            {"full screen keeping the menu", true, true, true, false, 0x80, {1280, 1000 - 20 - 8}},
    };
    for (const TCase& c : cases) {
        TDocumentAreaInput in = base;
        in.Maximized = c.Maximized;
        in.FullScreen = c.FullScreen;
        in.MenuShown = c.MenuShown;
        in.FullScreenKeeps = c.Keeps;
        if (c.Bars) {
            in.BandShown = true;
            in.BandHeight = 30;
            in.DocBarShown = true;
            in.DocBarHeight = 24;
            in.StatusBarShown = true;
            in.StatusBarHeight = 22;
            in.BoardShown = true;
            in.BoardMode = 2;
            in.BoardWidths[0] = 150;
            in.BoardWidths[1] = 200;
        }
        const SIZE size = DocumentAreaSize(in);
        EXPECT_EQ(size.cx, c.Expected.cx) << c.Name;
        EXPECT_EQ(size.cy, c.Expected.cy) << c.Name;
    }
    // Side bars take width, never height; nothing goes below zero.
    TDocumentAreaInput side = base;
    side.BandShown = true;
    side.BandSide = 1;
    side.BandWidth = 40;
    side.DocBarShown = true;
    side.DocBarPosition = 4;
    side.DocBarWidth = 900;
    const SIZE narrow = DocumentAreaSize(side);
    EXPECT_EQ(narrow.cx, 0);
    EXPECT_EQ(narrow.cy, 600);
}

TEST(MainWindowLayout, AutoHidingBandHidesOutsideItsZone) {
    TBandHideInput base;
    base.Client = {800, 600};
    base.Monitor = {1280, 1024};
    base.BorderWidth = 1;
    base.FrameWidth = 4;
    base.RowHeight = 26;
    base.BandVisible = true;
    base.BandRect = {0, 0, 800, 52};
    struct TCase {
        const char* Name;
        int32_t Side;
        POINT Mouse;
        bool Starting, Active, Customizing, DropDown, Hidden;
    };
    const TCase cases[] = {
            {"top, mouse in the row", 0, {100, 10}, false, true, false, false, false},
            {"top, mouse above the window", 0, {100, -300}, false, true, false, false, false},
            {"top, mouse on the band below the row", 0, {100, 40}, false, true, false, false, false},
            {"top, mouse in the document", 0, {100, 300}, false, true, false, false, true},
            {"top, a drop-down open", 0, {100, 300}, false, true, false, true, false},
            {"starting", 0, {100, 10}, true, true, false, false, true},
            {"inactive", 0, {100, 10}, false, false, false, false, true},
            {"customising", 0, {100, 300}, true, false, true, false, false},
            {"left, mouse at the edge", 1, {2, 300}, false, true, false, false, false},
            {"left, mouse in the document", 1, {500, 300}, false, true, false, false, true},
            {"right, mouse at the edge", 2, {798, 300}, false, true, false, false, false},
    };
    for (const TCase& c : cases) {
        TBandHideInput in = base;
        in.Side = c.Side;
        in.Mouse = c.Mouse;
        in.Starting = c.Starting;
        in.AppActive = c.Active;
        in.Customizing = c.Customizing;
        in.DropDownOpen = c.DropDown;
        if (c.Side != 0) in.BandRect = c.Side == 1 ? RECT{0, 0, 40, 600} : RECT{760, 0, 800, 600};
        EXPECT_EQ(BandHiddenNow(in), c.Hidden) << c.Name;
    }
}

// The band takes the top and the status bar the bottom; the document area
// (the MDI client) has the room between.
// Toolbar mode 2: the band floats over the document area, which keeps its
// room, and shows only while the pointer is at the window's top.
TEST_F(TMainWindowTest, AnAutoHidingBandShowsOverTheDocumentAreaWhileThePointerIsAtTheTop) {
    RefreshUiNow();
    ASSERT_TRUE(form->Band.Visible);
    const int32_t docked = form->Band.Height;
    RECT r{};
    GetClientRect(form->Handle(), &r);
    POINT below{r.right / 2, r.bottom / 2}, top{r.right / 2, 2};
    ClientToScreen(form->Handle(), &below);
    ClientToScreen(form->Handle(), &top);
    ViewOptions.Toolbars[0] = 2;
    SetActiveWindow(form->Handle());  // an inactive program keeps the band hidden
    platform::headless::MouseMove(below.x, below.y);
    RefreshUiNow();
    EXPECT_FALSE(form->Band.Visible);
    int32_t width = 0, height = 0;
    form->GetDocumentAreaSize(width, height);
    EXPECT_EQ(height, r.bottom - form->StatusBar.Height);

    // The pointer at the top: the next idle pass shows it, one border taller,
    // over the document area.
    platform::headless::MouseMove(top.x, top.y);
    platform::headless::PumpUntilIdle();
    AppIdle();
    EXPECT_TRUE(form->Band.Visible);
    EXPECT_TRUE(form->BandFloats);
    EXPECT_EQ(form->Band.Height, docked + GetSystemMetrics(SM_CXBORDER));
    form->GetDocumentAreaSize(width, height);
    EXPECT_EQ(height, r.bottom - form->StatusBar.Height);
    RECT client{};
    GetWindowRect(form->ClientWindow(), &client);
    POINT origin{0, 0};
    ClientToScreen(form->Handle(), &origin);
    EXPECT_EQ(client.top, origin.y);
    // Leaving the band hides it again.
    platform::headless::MouseMove(below.x, below.y);
    platform::headless::PumpUntilIdle();
    AppIdle();
    EXPECT_FALSE(form->Band.Visible);

    ViewOptions.Toolbars[0] = 1;
    RefreshUiNow();
    EXPECT_TRUE(form->Band.Visible);
    EXPECT_FALSE(form->BandFloats);
    EXPECT_EQ(form->Band.Height, docked);
}

TEST_F(TMainWindowTest, TheBandAndTheStatusBarTakeTheirRoomFromTheDocumentArea) {
    RefreshUiNow();
    EXPECT_TRUE(form->Band.Visible);
    ASSERT_TRUE(form->StatusBar.Visible);
    // The document bar (no document is open) and the boards (their panels
    // are empty hosts yet) stay hidden.
    EXPECT_FALSE(form->DocBar.Visible || form->Boards[0].Visible || form->Boards[1].Visible);
    RECT r{};
    GetClientRect(form->Handle(), &r);
    int32_t width = 0, height = 0;
    form->GetDocumentAreaSize(width, height);
    // Three rows of 30-pixel buttons with their gaps.
    EXPECT_EQ(form->Band.Height,
              3 * (ToolbarMetrics().ButtonSize + ToolbarMetrics().ButtonGap) + ToolbarMetrics().ButtonGap);
    EXPECT_GT(form->StatusBar.Height, 0);
    EXPECT_EQ(width, r.right);
    EXPECT_EQ(height, r.bottom - form->Band.Height - form->StatusBar.Height);
    // The MDI client has exactly that room, below the band.
    RECT client{};
    GetWindowRect(form->ClientWindow(), &client);
    EXPECT_EQ(client.right - client.left, width);
    EXPECT_EQ(client.bottom - client.top, height);
    POINT origin{0, 0};
    ClientToScreen(form->Handle(), &origin);
    EXPECT_EQ(client.top - origin.y, form->Band.Height);
    // The default bars show; the custom and context bars do not.
    const uint32_t mask = form->CommandBand->VisibleMask;
    EXPECT_EQ(mask & 0x7Fu, 0x7Fu);
    EXPECT_EQ(mask & (1u << kHelpBar), 1u << kHelpBar);
    EXPECT_EQ(mask & 0x3FFFFF80u, 0u);
    // Hiding the toolbars and the status bar gives the room back.
    ViewOptions.Toolbars[0] = 0;
    form->StatusBarOption = false;
    RefreshUiNow();
    form->GetDocumentAreaSize(width, height);
    EXPECT_EQ(width, r.right);
    EXPECT_EQ(height, r.bottom);
    ViewOptions.Toolbars[0] = 1;
    form->StatusBarOption = true;
}

// The refresh pass fills the count, file-size and language panels: of the
// selection when there is one, else of the document, and summed over the
// documents selected in the document bar.
TEST_F(TMainWindowTest, TheStatusBarCountsTheSelectionTheDocumentOrTheSelectedDocuments) {
    const int32_t configured = ViewOptions.SBarPanels3;
    ViewOptions.SBarPanels3 = int32_t(1u << kSbLanguage) | (1u << kSbCharsNoSpaces) | (1u << kSbChars) |
                              (1u << kSbWords) | (1u << kSbFileSize) | (1u << kSbZoom);
    // Wide enough for every panel.
    MoveWindow(form->Handle(), 0, 0, 1800, 500, TRUE);
    TDoc* first = Open("first.rtf", "{\\rtf1\\ansi\\lang1031 Eins zwei drei vier\\par}");
    TDoc* second = Open("second.rtf", "{\\rtf1\\ansi two words\\par}");
    ASSERT_TRUE(first && second);
    ActivateDocument(first);
    first->SelectRange(0, 2, 0, 2, 0);
    RefreshUiNow();
    TStatusBar* bar = form->StatusBarControl;
    ASSERT_NE(bar, nullptr);
    const auto text = [bar](int32_t panel) { return Utf16ToUtf8(bar->Panels[panel].Text); };
    EXPECT_EQ(text(kSbWords), "Words: 4");
    EXPECT_EQ(text(kSbCharsNoSpaces), "Chars: 16");
    EXPECT_EQ(text(kSbChars), "Chars: 19");
    const int64_t firstSize = int64_t(fs::file_size(fs::path(Utf16ToUtf8(Path("first.rtf")))));
    const int64_t secondSize = int64_t(fs::file_size(fs::path(Utf16ToUtf8(Path("second.rtf")))));
    EXPECT_EQ(text(kSbFileSize), std::to_string(firstSize) + " bytes");
    EXPECT_EQ(text(kSbLanguage), Utf16ToUtf8(LanguageName(1031)));
    // A selection of two words.
    first->SelectRange(0, 0, 0, 9, 0);
    RefreshUiNow();
    EXPECT_EQ(text(kSbWords), "Words: 2");
    EXPECT_EQ(text(kSbChars), "Chars: 9");
    // Two documents selected in the bar, no selection: the sums.
    first->SelectRange(0, 0, 0, 0, 0);
    SelectedDocuments() = {first, second};
    RefreshUiNow();
    EXPECT_EQ(text(kSbWords), "Words: 6");
    EXPECT_EQ(text(kSbFileSize), std::to_string(firstSize + secondSize) + " bytes");
    // Typing changes the count.
    SelectedDocuments().clear();
    Type(*first, u"Null ");
    RefreshUiNow();
    EXPECT_EQ(text(kSbWords), "Words: 5");
    ViewOptions.SBarPanels3 = configured;
}

// Panel 1 from the caret's laid-out line: seven lines of 240 twips a page
// under a top margin of 720 twips.
TEST_F(TMainWindowTest, TheStatusBarShowsTheCaretsLineAndColumn) {
    const TValueScope panels(ViewOptions.SBarPanels3, int32_t(1u << kSbLine));
    const TValueScope unit(GeneralOptions.Measurements, kUnitPoint);
    MoveWindow(form->Handle(), 0, 0, 1200, 500, TRUE);
    TDoc* doc = Open("lines.rtf", FixedLineRtf(FixedLinePars(9)));
    ASSERT_NE(doc, nullptr);
    ActivateDocument(doc);
    doc->SetViewMode(kViewPrintLayout);
    TStatusBar* bar = form->StatusBarControl;
    ASSERT_NE(bar, nullptr);
    struct TCase {
        uint8_t ViewMode;
        int32_t Par, Offset;
        const char* Text;
    } cases[] = {
            {kViewPrintLayout, 0, 0, "At 36 pt  Line 1  Col 1"},
            {kViewPrintLayout, 8, 2, "At 48 pt  Line 2  Col 3"},  // on the second page
            {kViewDraft, 8, 2, "Line 9   Col 3"},
            {kViewDraftWrapped, 0, 4, "Line 1   Col 5"},
    };
    for (const TCase& c : cases) {
        doc->SetViewMode(c.ViewMode);
        doc->PlaceCaretAt(c.Par, c.Offset, 0, kLineEarlier);
        RefreshUiNow();
        EXPECT_EQ(Utf16ToUtf8(bar->Panels[kSbLine].Text), c.Text);
    }
}

TEST_F(TMainWindowTest, TheSaveButtonOfTheBandSavesTheActiveDocument) {
    TDoc* doc = Open("note.txt", "Dear reader\n");
    ASSERT_NE(doc, nullptr);
    form->Show(SW_SHOWNORMAL);
    Type(*doc, u"Hello ");
    RefreshUiNow();
    auto* save = dynamic_cast<TCommandBarButton*>(FindCommandControl(form->CommandBand->Bars[0], 180));
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->Enabled);
    answers = {kResultYes};  // keep the plain-text format
    const POINT p = save->ClientToScreen(POINT{save->Width / 2, save->Height / 2});
    platform::headless::Click(p.x, p.y);
    platform::headless::PumpUntilIdle();
    EXPECT_FALSE(doc->Modified);
    EXPECT_EQ(Get("note.txt").substr(0, 6), "Hello ");
    // Nothing is left to save: the button greys on the next pass.
    RefreshUiNow();
    EXPECT_FALSE(save->Enabled);
}

// Closing a changed document asks; Cancel keeps it, No closes it, Yes
// saves it and closes it.
TEST_F(TMainWindowTest, ClosingAChangedDocumentAsksToSave) {
    TDoc* doc = Open("letter.txt", "Dear reader\n");
    ASSERT_NE(doc, nullptr);
    CommandManager().PushCommandTarget(doc);
    Type(*doc, u"Hello ");
    ASSERT_TRUE(doc->Modified);
    answers = {kResultCancel};
    ExecuteFileCommand(140);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Document \"" + Native("letter.txt") + "\" has been modified. Save changes?");
    EXPECT_EQ(DocDispatcher()->Documents().size(), 1u);

    // Yes saves; the typed text has a format of its own, so the save asks
    // whether plain text may lose it: Yes keeps the text file.
    answers = {kResultYes, kResultYes};
    ExecuteFileCommand(140);
    CommandManager().PopCommandTarget();
    EXPECT_TRUE(DocDispatcher()->Documents().empty());
    EXPECT_EQ(Get("letter.txt").substr(0, 17), "Hello Dear reader");

    TDoc* other = Open("other.txt", "Text\n");
    ASSERT_NE(other, nullptr);
    Type(*other, u"More ");
    answers = {kResultNo};
    CommandManager().PushCommandTarget(other);
    ExecuteFileCommand(140);
    CommandManager().PopCommandTarget();
    EXPECT_TRUE(DocDispatcher()->Documents().empty());
    EXPECT_EQ(Get("other.txt"), "Text\n");
}

// An untitled document is saved under the name the save dialog gives; a
// cancelled dialog keeps it open.
TEST_F(TMainWindowTest, SavingAnUntitledDocumentAsksForAName) {
    ASSERT_TRUE(ExecuteFileCommand(1006));
    TDoc* doc = DocDispatcher()->Documents().back();
    EXPECT_EQ(doc->Format, kFormatTxt);
    Type(*doc, u"Notes");
    CommandManager().PushCommandTarget(doc);
    answers = {kResultYes};
    ExecuteFileCommand(140);
    EXPECT_EQ(DocDispatcher()->Documents().size(), 1u);
    AskSaveFileName = [this](TDoc&, std::u16string& name, int32_t& format) {
        name = Path("notes.txt");
        format = kFormatTxt;
        return true;
    };
    ExecuteFileCommand(180);
    CommandManager().PopCommandTarget();
    EXPECT_NE(Get("notes.txt").find("Notes"), std::string::npos);
    EXPECT_FALSE(doc->Modified);
    EXPECT_EQ(doc->FileName, Path("notes.txt"));
}

TEST(MainWindowFilters, TypeChangeReplacesTheExtension) {
    EXPECT_EQ(ReplaceExtensionForFilter(u"/home/u/Report.rtf", 3), u"Report.docx");
    EXPECT_EQ(ReplaceExtensionForFilter(u"Report", 5), u"Report.txt");
    EXPECT_EQ(ReplaceExtensionForFilter(u"my.notes.doc", 1), u"my.notes.rtf");
    EXPECT_EQ(ReplaceExtensionForFilter(u"Report.rtf", 9), u"Report.rtf");
    // The open filter: every format, then the two that detect; "All Files"
    // never picks a format.
    EXPECT_EQ(FormatOfOpenFilter(3), kFormatDocx);
    EXPECT_EQ(FormatOfOpenFilter(kOpenFilterAllDocuments), 7);
    EXPECT_EQ(FormatOfOpenFilter(9), 7);
    const std::u16string filter = DocumentOpenFilter();
    EXPECT_NE(filter.find(u"DOCX document (*.docx)|*.docx|"), std::u16string::npos);
    EXPECT_TRUE(filter.ends_with(u"All Files (*.*)|*.*"));
    EXPECT_EQ(DocumentSaveFilter().find(u"odt"), std::u16string::npos);
}

// An exception out of a guarded edit closes only that document, after the
// offer of an emergency copy under a free name beside it.
TEST_F(TMainWindowTest, DamagedDocumentIsClosedWithAnEmergencyCopy) {
    TDoc* damaged = Open("draft.txt", "Original\n");
    TDoc* other = Open("other.txt", "Other\n");
    ASSERT_NE(damaged, nullptr);
    ASSERT_NE(other, nullptr);
    Type(*damaged, u"Changed ");
    Put("Emergency saving draft.txt", "older copy");
    answers = {kResultOK, kResultYes};
    try {
        damaged->BeginGuardedEdit();
        struct TEnd {
            TDoc& Doc;
            ~TEnd() { Doc.EndGuardedEdit(); }
        } end{*damaged};
        throw std::runtime_error("Something broke.");
    } catch (const std::exception& e) {
        form->AppException(e);
    }
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Something broke. Document \"" + Native("draft.txt") + "\" will be closed.");
    EXPECT_EQ(DocDispatcher()->Documents(), std::vector<TDoc*>{other});
    EXPECT_EQ(Get("draft.txt"), "Original\n");
    EXPECT_EQ(Get("Emergency saving draft.txt"), "older copy");
    EXPECT_EQ(Get("Emergency saving draft (2).txt").substr(0, 16), "Changed Original");
    EXPECT_FALSE(FatalCloseRunning);

    // Outside a guarded edit the message is only shown.
    messages.clear();
    form->AppException(std::runtime_error("Plain error."));
    EXPECT_EQ(messages, std::vector<std::string>{"Plain error."});
    EXPECT_EQ(DocDispatcher()->Documents().size(), 1u);
}

TEST_F(TMainWindowTest, ProgressAndActivationHooksReachTheWindow) {
    TDoc* doc = Open("big.rtf", "{\\rtf1\\ansi text\\par}");
    ASSERT_NE(doc, nullptr);
    EXPECT_GT(form->ProgressCalls, 0);
    const int32_t before = form->ActivationCalls;
    UndoWindowServices().ActivateDocument(*doc);
    EXPECT_EQ(form->ActivationCalls, before + 1);
    EXPECT_EQ(ActiveDocument(), doc);
}

// Factory settings (647): without its dialog the command says so, as 660
// does; No
// changes nothing; Yes closes the program, which then starts again with
// "-dls -sfn <settings file>" as three arguments; a close cancelled at a
// save question cancels the restart.
TEST_F(TMainWindowTest, FactorySettingsRestartsWithDefaultSettingsOnlyWhenTheProgramCloses) {
    struct TClear {
        ~TClear() {
            FactorySettingsDialogHook = nullptr;
            RestartRequest = {};
        }
    } clear;
    // Neither 647 without its dialog nor 660 (installing, which would ask
    // for more rights elsewhere) restarts anything.
    for (const int32_t id : {647, 660}) {
        messages.clear();
        ASSERT_TRUE(ExecuteFileCommand(id));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("is not available yet."), std::string::npos) << messages[0];
        EXPECT_TRUE(RestartRequest.ProgramFile.empty());
        EXPECT_NE(form->Handle(), nullptr);
    }

    bool yes = false;
    FactorySettingsDialogHook = [&yes] { return yes; };
    messages.clear();
    ExecuteFileCommand(647);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(RestartRequest.ProgramFile.empty());
    EXPECT_NE(form->Handle(), nullptr);

    // A changed document whose save question is cancelled keeps the
    // program running, and nothing restarts later.
    SetCommandLine(std::vector<std::u16string>{u"vellumix", u"-sfn", u"my \"settings\"; rm -rf x.ini"});
    TDoc* doc = Open("draft.txt", "Text\n");
    ASSERT_NE(doc, nullptr);
    Type(*doc, u"More ");
    yes = true;
    answers = {kResultCancel};
    ExecuteFileCommand(647);
    EXPECT_NE(form->Handle(), nullptr);
    EXPECT_TRUE(RestartRequest.ProgramFile.empty());
    EXPECT_EQ(DocDispatcher()->Documents().size(), 1u);

    answers = {kResultNo};
    ExecuteFileCommand(647);
    EXPECT_EQ(form->Handle(), nullptr);
    EXPECT_FALSE(RestartRequest.ProgramFile.empty());
    EXPECT_EQ(RestartRequest.Arguments,
              (std::vector<std::u16string>{u"-dls", u"-sfn", u"my \"settings\"; rm -rf x.ini"}));
    EXPECT_EQ(Get("draft.txt"), "Text\n");
    // The closed window asked the loop to end; nothing else waits.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {}
}

// The context bars show while the selection is in their context: a table,
// a hyperlink, a note, print preview; a plain paragraph shows none (Back
// and Forward wait for a hyperlink history).
TEST_F(TMainWindowTest, TheContextBarsFollowTheSelection) {
    struct TCase {
        const char* Rtf;
        int32_t Par, Start, End;  // the selection (Start == End: the caret)
        bool Preview;
        uint32_t Bars;
    };
    const TCase cases[] = {
            {"{\\rtf1\\ansi one\\par two\\par}", 0, 1, 1, false, 0},
            {"{\\rtf1\\ansi Start\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl one\\cell two\\cell\\row\\pard "
             "End\\par}",
             1, 0, 0, false, 1u << 19},
            {"{\\rtf1\\ansi {\\field{\\*\\fldinst HYPERLINK \"http://example.com/\"}{\\fldrslt link}} text\\par "
             "End\\par}",
             0, 0, 6, false, 1u << 11},
            {"{\\rtf1\\ansi a{\\footnote b}c\\par End\\par}", 0, 0, 3, false, 1u << 22},
            {"{\\rtf1\\ansi one\\par two\\par}", 0, 1, 1, true, 1u << 29},
    };
    int32_t n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Rtf);
        TDoc* doc = Open("case" + std::to_string(n++) + ".rtf", c.Rtf);
        ASSERT_NE(doc, nullptr);
        ActivateDocument(doc);
        if (c.Start == c.End)
            doc->PlaceCaretAtPos(TDocPos{c.Par, c.Start, 0, 0}, kCaretCollapse);
        else
            doc->SelectRange(c.Par, c.Start, 0, c.End, c.Par);
        doc->PrintPreview = c.Preview ? 1 : 0;
        RefreshUiNow();
        EXPECT_EQ(form->CommandBand->VisibleMask & 0x3FFFFC00u, c.Bars);
        doc->PrintPreview = 0;
    }
}

// The status bar reports the other instances of a selected word with its
// links: the first selects them all, the last closes the report.
TEST_F(TMainWindowTest, TheContextPanelReportsTheInstancesAndItsLinksAct) {
    MoveWindow(form->Handle(), 0, 0, 1200, 500, TRUE);
    TDoc* doc = Open("cats.rtf", "{\\rtf1\\ansi cat dog cat\\par bird cat\\par}");
    ASSERT_NE(doc, nullptr);
    ActivateDocument(doc);
    RefreshUiNow();
    TStatusBar* bar = form->StatusBarControl;
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->ContextShown());
    doc->SelectRange(0, 0, 0, 3, 0);
    StartSelectionInstances(*doc);
    while (SearchInstancesStep(*doc, 1)) {}
    RefreshUiNow();
    ASSERT_TRUE(bar->ContextShown());
    const std::u16string& text = bar->Context->Box->HyperText;
    EXPECT_NE(text.find(u" instances of the selected text."), std::u16string::npos);
    // The panel lies at the bar's left, before the view-mode panels.
    EXPECT_EQ(bar->Context->Left, 0);
    EXPECT_LE(bar->Context->Left + bar->Context->Width, bar->PanelRect(kSbDraft).left);
    const auto link = [&](int32_t id) {
        for (const THyperBoxHLink& l : bar->Context->Box->Links)
            if (l.Id == id) return l;
        ADD_FAILURE() << "no link " << id;
        return THyperBoxHLink{};
    };
    ASSERT_EQ(bar->Context->Box->Links.size(), 4u);
    bar->ContextLinkClicked(link(kContextSelectAll), POINT{0, 0}, false);
    EXPECT_EQ(doc->Selection->Count(), 3);
    RefreshUiNow();
    EXPECT_FALSE(bar->ContextShown());
    // Selected again, then closed: the report goes and the selection stays.
    doc->SelectRange(0, 4, 0, 7, 0);
    StartSelectionInstances(*doc);
    while (SearchInstancesStep(*doc, 1)) {}
    RefreshUiNow();
    EXPECT_FALSE(bar->ContextShown());  // "dog" has no other instance
    doc->SelectRange(1, 5, 0, 8, 1);
    StartSelectionInstances(*doc);
    while (SearchInstancesStep(*doc, 1)) {}
    RefreshUiNow();
    ASSERT_TRUE(bar->ContextShown());
    bar->ContextLinkClicked(link(kContextClose), POINT{0, 0}, false);
    RefreshUiNow();
    EXPECT_FALSE(bar->ContextShown());
    EXPECT_EQ(doc->Selection->Count(), 1);
}

}  // namespace
}  // namespace vlx::test
