// The main window's timers on the headless clock: backups by the idle rule
// and at most once per interval, the Safe Copy pass at its interval, the
// font cache bound, the spelling timer that never piles up, and ticks
// ignored while the program starts up, terminates or runs a cancellable
// long operation.

#include "ui/shell/main_window_timers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/field_update.h"
#include "document/layout/box.h"
#include "document/operations.h"
#include "foundation/command_line.h"
#include "foundation/date_time.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "foundation/value_scope.h"
#include "graphics/font_manager.h"
#include "graphics/format_records.h"
#include "platform/display/headless.h"
#include "platform/user/menu_api.h"
#include "platform/user/user_api.h"
#include "tests/document/undo_test_util.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "tests/support/layout_documents.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/safe_copies.h"
#include "ui/shell/background_spelling.h"
#include "ui/shell/hot_key_manager.h"
#include "ui/shell/idle.h"
#include "ui/shell/main_window.h"
#include "ui/shell/status_bar.h"

namespace vlx::test {
namespace {

namespace fs = std::filesystem;
namespace hl = platform::headless;

class MainWindowTimersTest : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        HomeFolderSetting = Path("");
        ResetDataFolders();
        SetCommandLine(std::vector<std::u16string>{u"vellumix"});
        InstallDocDispatcher();
        MessageBoxHook = [](std::string_view, uint8_t, uint16_t) { return kResultCancel; };
        savedLoadSave = LoadSaveOptions;
        MainWindowClock() = TMainWindowClock{};
        MainWindowClock().LastSafeCopyPass = hl::Now();
        // A quit message another test's main window left is not ours.
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
        form = std::make_unique<TMainForm2>();
        StartupCounter = 0;
        NoteUserInput();
    }
    void TearDown() override {
        for (TDoc* doc : std::vector<TDoc*>(DocDispatcher()->Documents())) DeleteSafeCopy(*doc);
        DocDispatcher()->CloseAllDocuments();
        DocDispatcher()->OpenedCount = 0;
        UninstallDocDispatcher();
        form.reset();
        // The main window's end posted the quit message: it goes, so that
        // the next test's messages are delivered.
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
        LoadSaveOptions = savedLoadSave;
        MessageBoxHook = nullptr;
        BackgroundSpellStepHook = BackgroundSpellStep;
        HomeFolderSetting.clear();
        ResetDataFolders();
        TKernelFolderTest::TearDown();
    }
    // An open document with a change nobody saved, last backed up a day
    // ago.
    TDoc* ChangedDocument(std::string_view name) {
        Put(name, "{\\rtf1 Hello\\par}");
        if (!DocDispatcher()->OpenFile(Path(name))) return nullptr;
        TDoc* doc = DocDispatcher()->Documents().back();
        TStream s;
        s.Text(u"typed ");
        DoInOperation(*doc, MakeInsert(*doc, 0, 0, s));
        doc->LastBackupTime = Now() - 1.0;
        return doc;
    }
    int32_t BackupFiles() {
        int32_t n = 0;
        std::error_code error;
        for (const auto& e : fs::recursive_directory_iterator(Root / "backups", error))
            if (e.is_regular_file()) ++n;
        return n;
    }
    std::string Listing() {
        std::string out;
        std::error_code error;
        for (const auto& e : fs::recursive_directory_iterator(Root, error)) out += e.path().string() + "\n";
        return out;
    }
    void SwitchBackupsOn(int32_t minDiff) {
        LoadSaveOptions.Flags |= kLoadSaveBackups;
        LoadSaveOptions.Backup_MinDiff = minDiff;
        LoadSaveOptions.BackupFolder = Path("backups");
        LoadSaveOptions.AutoSave = 0;
        fs::create_directories(Root / "backups");
    }

    std::unique_ptr<TMainForm2> form;
    TLoadSaveOptions savedLoadSave;
};

TEST_F(MainWindowTimersTest, BackupsWaitForFiveSecondsOfRestOrAMinuteOfTyping) {
    SwitchBackupsOn(0);
    TDoc* doc = ChangedDocument("a.rtf");
    ASSERT_NE(doc, nullptr);
    NoteUserInput();
    const uint64_t t0 = hl::Now();
    hl::AdvanceTime(4800);
    EXPECT_EQ(hl::Now(), t0 + 4800);
    EXPECT_EQ(MainWindowClock().BackupPasses, 0);
    hl::AdvanceTime(400);
    EXPECT_GE(MainWindowClock().BackupPasses, 1);
    EXPECT_GE(BackupFiles(), 1) << Listing();
    EXPECT_TRUE(doc->BackupIsCurrent());

    // Typing without a pause: the pass still comes once the busy stretch
    // is 60,001 ms long.
    const int32_t passes = MainWindowClock().BackupPasses;
    const uint64_t start = hl::Now();
    while (hl::Now() - start < 59000) {
        NoteUserInput();
        hl::AdvanceTime(500);
    }
    EXPECT_EQ(MainWindowClock().BackupPasses, passes);
    while (hl::Now() - start < 61500) {
        NoteUserInput();
        hl::AdvanceTime(500);
    }
    EXPECT_EQ(MainWindowClock().BackupPasses, passes + 1);
}

TEST_F(MainWindowTimersTest, TheLongestBackupIntervalMakesOneBackupADay) {
    SwitchBackupsOn(16);
    TDoc* doc = ChangedDocument("b.rtf");
    ASSERT_NE(doc, nullptr);
    hl::AdvanceTime(5200);
    const int32_t files = BackupFiles();
    EXPECT_GE(files, 1);
    TStream s;
    s.Text(u"more ");
    DoInOperation(*doc, MakeInsert(*doc, 0, 0, s));
    EXPECT_FALSE(doc->BackupIsCurrent());
    // Hours later by the document's stamp, not yet a day.
    doc->LastBackupTime = Now() - 0.9;
    hl::AdvanceTime(6000);
    EXPECT_FALSE(doc->BackupIsCurrent());
    doc->LastBackupTime = Now() - 1.01;
    hl::AdvanceTime(200);
    EXPECT_TRUE(doc->BackupIsCurrent());
}

TEST_F(MainWindowTimersTest, TheSafeCopyPassRunsAtItsIntervalAndTheSettingsFollow) {
    LoadSaveOptions.AutoSave = 1;
    TDoc* doc = ChangedDocument("c.rtf");
    ASSERT_NE(doc, nullptr);
    hl::AdvanceTime(59000);
    EXPECT_EQ(MainWindowClock().SafeCopyPasses, 0);
    EXPECT_TRUE(SafeCopyFileOf(*doc).empty());
    hl::AdvanceTime(1200);
    EXPECT_EQ(MainWindowClock().SafeCopyPasses, 1);
    EXPECT_FALSE(SafeCopyFileOf(*doc).empty());
    EXPECT_EQ(MainWindowClock().SettingsSaves, 1);
    hl::AdvanceTime(30000);
    EXPECT_EQ(MainWindowClock().SafeCopyPasses, 1);
    hl::AdvanceTime(31000);
    EXPECT_EQ(MainWindowClock().SafeCopyPasses, 2);
}

// The footer of page i as the window paints it: laid out for that page.
std::string FooterOfPage(TDoc& doc, int32_t i) {
    TPage& page = *doc.PageAt(i);
    if (!page.FooterField) return {};
    page.RelayoutHeaderFooter(page.FooterField);
    doc.RebuildFieldIndex();
    return Utf16ToUtf8(RangeTextMulti(doc, doc.FieldRange(*page.FooterField), 0));
}

// A footer "Page n of m": the background builds the pages; once the user
// has rested five seconds the page count is taken, the pages are built
// again with it and the window repaints, once for the rest.
TEST_F(MainWindowTimersTest, PageCountsInFootersFollowThePagesAfterFiveSecondsOfRest) {
    std::string body =
            "{\\rtf1\\viewkind1{\\footer \\pard Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 0}} of "
            "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 0}}\\par}";
    for (int32_t i = 0; i < 40; ++i) body += "\\pard\\page\\par ";
    Put("pages.rtf", body + "abc\\par}");
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("pages.rtf")));
    TDoc* doc = DocDispatcher()->Active;
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->ViewMode, kViewPrintLayout);
    NoteUserInput();
    hl::AdvanceTime(1000);
    EXPECT_TRUE(doc->PaginationComplete);
    EXPECT_EQ(doc->PageCount(), 41);
    EXPECT_EQ(doc->FieldUpdate.CachedPageCount, 0);
    const int32_t repaints = doc->ViewRequests.WholeRepaints;
    hl::AdvanceTime(4200);
    EXPECT_EQ(doc->FieldUpdate.CachedPageCount, 41);
    EXPECT_GT(doc->ViewRequests.WholeRepaints, repaints);
    EXPECT_EQ(FooterOfPage(*doc, 0), "Page 1 of 41\r\n");
    // Nothing changed since: no more rebuilds while the rest goes on.
    const int32_t settled = doc->ViewRequests.WholeRepaints;
    hl::AdvanceTime(3000);
    EXPECT_EQ(doc->ViewRequests.WholeRepaints, settled);
}

// A document of 1,000 pages and more lays its pages out again with new
// counts only after the user has rested 30 s, on the timers' clock.
TEST_F(MainWindowTimersTest, PageCountsOfALongDocumentWaitForThirtySecondsOfRest) {
    std::string body = "{\\rtf1\\viewkind1{\\footer \\pard {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 0}}\\par}";
    for (int32_t i = 0; i < 999; ++i) body += "\\pard\\page\\par ";
    Put("long.rtf", body + "abc\\par}");
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("long.rtf")));
    TDoc* doc = DocDispatcher()->Active;
    ASSERT_NE(doc, nullptr);
    NoteUserInput();
    hl::AdvanceTime(20000);
    ASSERT_TRUE(doc->PaginationComplete);
    ASSERT_EQ(doc->PageCount(), 1000);
    EXPECT_EQ(doc->FieldUpdate.CachedPageCount, 0);
    hl::AdvanceTime(10500);
    EXPECT_EQ(doc->FieldUpdate.CachedPageCount, 1000);
    EXPECT_EQ(FooterOfPage(*doc, 0), "1000\r\n");
}

// A break on a full page lays out only the page in view; the page it pushed
// text onto is built once the user rests, and the status bar's page count
// follows without the caret moving.
TEST_F(MainWindowTimersTest, APageThatAnEditAddedBelowTheViewIsBuiltAtRestAndCountedInTheStatusBar) {
    const TValueScope panels(ViewOptions.SBarPanels3, int32_t(1u << kSbPage));
    // Pages of 54 lines, 10 inches high: the window shows the first alone.
    Put("full.rtf", FixedLineRtf(FixedLinePars(54), 12960));
    ShowWindow(form->Handle(), SW_SHOWNORMAL);
    MoveWindow(form->Handle(), 0, 0, 1000, 600, TRUE);
    InstallDocFormMaker();
    struct TNoMaker {
        ~TNoMaker() { MakeDocForm = nullptr; }
    } noMaker;
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("full.rtf")));
    TDoc* doc = DocDispatcher()->Active;
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->ViewMode, kViewPrintLayout);
    hl::PumpUntilIdle();
    ASSERT_NE(doc->Form, nullptr);
    SetFocus(static_cast<TDocForm*>(doc->Form)->WindowHandle);
    hl::PumpUntilIdle();
    ASSERT_EQ(doc->LastVisiblePage(), 0);
    doc->PaginateToEnd();
    ASSERT_EQ(doc->PageCount(), 1);
    doc->PlaceCaretAt(0, 0, 0, kLineEarlier);
    NoteUserInput();
    TStream enter;
    enter.ParEnd().Break();
    doc->PerformCmdArgs(kCmdInsertTextAtCaret, reinterpret_cast<intptr_t>(&enter.Bytes), 0, enter.Breaks);
    ASSERT_EQ(doc->Pars.Count, 55);
    EXPECT_EQ(doc->Caret.Par, 1);
    EXPECT_EQ(doc->PageCount(), 1);
    EXPECT_FALSE(doc->PaginationComplete);
    TStatusBar* bar = form->StatusBarControl;
    ASSERT_NE(bar, nullptr);
    RefreshUiNow();
    EXPECT_EQ(Utf16ToUtf8(bar->Panels[kSbPage].Text), "Page 1/1   Sec 1/1");
    // A second of rest, an idle pass after each tenth: the pass after the
    // page was built shows it.
    for (int32_t tenth = 0; tenth < 10; ++tenth) {
        hl::AdvanceTime(100);
        AppIdle();
    }
    EXPECT_TRUE(doc->PaginationComplete);
    EXPECT_EQ(doc->PageCount(), 2);
    EXPECT_EQ(doc->Caret.Par, 1);
    EXPECT_EQ(Utf16ToUtf8(bar->Panels[kSbPage].Text), "Page 1/2   Sec 1/1");
}

TEST_F(MainWindowTimersTest, TicksDuringStartUpTerminationOrALongOperationAreDropped) {
    SwitchBackupsOn(0);
    ASSERT_NE(ChangedDocument("d.rtf"), nullptr);
    struct TCase {
        const char* Name;
        uint8_t* Byte;
        bool* Flag;
    };
    const TCase cases[] = {
            {"start-up", &StartupCounter, nullptr},
            {"terminating", nullptr, &DocFormEnvironment().Terminating},
            {"fatal close", nullptr, &FatalCloseRunning},
            {"long operation", nullptr, &HotKeyManager().LongOperationRunning},
    };
    for (const TCase& c : cases) {
        if (c.Byte) *c.Byte = 1;
        if (c.Flag) *c.Flag = true;
        hl::AdvanceTime(8000);
        EXPECT_EQ(MainWindowClock().BackupPasses, 0) << c.Name;
        if (c.Byte) *c.Byte = 0;
        if (c.Flag) *c.Flag = false;
    }
    // Nothing was queued: the next tick runs one pass.
    hl::AdvanceTime(100);
    EXPECT_EQ(MainWindowClock().BackupPasses, 1);
}

TEST_F(MainWindowTimersTest, TheFontCacheKeepsAtMost128FontsAndTheCurrentOne) {
    TFontManager& fonts = FontManager();
    TCharFormat format = DefaultCharFormat();
    format[kCharFont] = int32_t(fonts.FindRegFont(u"Liberation Serif", 1)->Handle);
    for (int32_t height = 10; height < 160; ++height) fonts.SelectFont(format, -height);
    TSharedFont* current = fonts.SelectFont(format, -7);
    current->UseCount = 0;  // the least used, yet kept
    ASSERT_GT(fonts.SharedFonts().size(), TFontManager::kKeptSharedFonts + 1);
    hl::AdvanceTime(kFontCachePeriod + 10);
    EXPECT_LE(fonts.SharedFonts().size(), TFontManager::kKeptSharedFonts + 1);
    bool kept = false;
    for (const auto& font : fonts.SharedFonts()) kept = kept || font.get() == current;
    EXPECT_TRUE(kept);
}

TEST_F(MainWindowTimersTest, TheSpellingTimerIsStoppedDuringItsStepSoTicksNeverPileUp) {
    int32_t steps = 0;
    bool stoppedInside = true;
    BackgroundSpellStepHook = [&] {
        ++steps;
        // The timer is not running while the step runs.
        stoppedInside = stoppedInside && !KillTimer(form->Handle(), kSpellingTimer);
        SetTimer(form->Handle(), kSpellingTimer, kSpellingPeriod, nullptr);
        KillTimer(form->Handle(), kSpellingTimer);
    };
    hl::AdvanceTime(100);
    EXPECT_TRUE(stoppedInside);
    EXPECT_GE(steps, 5);
    EXPECT_LE(steps, 10);
    // Running again after each step.
    EXPECT_TRUE(KillTimer(form->Handle(), kSpellingTimer));
}

// What the menu loop showed while a menu was open.
struct TMenuProbe {
    UINT_PTR Timer = 0;
    int32_t Ticks = 0;
    bool DueAtFiftyMs = false;
};
TMenuProbe& MenuProbe() {
    static TMenuProbe probe;
    return probe;
}

TEST_F(MainWindowTimersTest, AMenuWithSuggestionsLightsItsFirstItemAfterATenthOfASecondOfRest) {
    ShowWindow(form->Handle(), SW_SHOWNORMAL);
    SetActiveWindow(form->Handle());
    hl::PumpUntilIdle();
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, u"first");
    AppendMenuW(menu, MF_STRING, 2, u"second");
    MenuProbe() = TMenuProbe{};
    NoteUserInput();
    PendingWork[kMenuFirstItemDue] = 1;
    // At 50 ms the item is still due; at 200 ms Enter chooses what is lit.
    MenuProbe().Timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
        TMenuProbe& probe = MenuProbe();
        if (++probe.Ticks == 1) probe.DueAtFiftyMs = PendingWork[kMenuFirstItemDue] != 0;
        if (probe.Ticks < 4) return;
        KillTimer(nullptr, probe.Timer);
        keybd_event(BYTE(VK_RETURN), 0, 0, 0);
        keybd_event(BYTE(VK_RETURN), 0, KEYEVENTF_KEYUP, 0);
    });
    const BOOL chosen = TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 200, 200, form->Handle(), nullptr);
    DestroyMenu(menu);
    EXPECT_TRUE(MenuProbe().DueAtFiftyMs);
    EXPECT_EQ(chosen, 1) << "the first item was lit when Enter came";
    EXPECT_EQ(PendingWork[kMenuFirstItemDue], 0);
}

}  // namespace
}  // namespace vlx::test
