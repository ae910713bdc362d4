/*
 * Runs the main window's periodic work from WM_TIMER, with one shared clock object holding the
 * state between ticks. Input stamps the clock, and housekeeping compares that stamp with the
 * current time to decide when backups and Safe Copies may run. A Safe Copy pass in turn marks the
 * settings as due for saving, which a housekeeping tick picks up. The running flags keep a pass
 * from starting inside itself, and small guard objects clear them on every way out.
 * StartMainWindowTimers must come first, as it also points the documents' action clock at the
 * clock used here.
 */
#include "ui/shell/main_window_timers.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "document/backups.h"
#include "document/document.h"
#include "document/field_update.h"
#include "document/layout/doc_form.h"
#include "document/layout/view_preview.h"
#include "document/operations/background_spelling.h"
#include "document/operations/background_work.h"
#include "document/state_flags.h"
#include "formats/office/xml/xml_tree.h"
#include "formats/save.h"
#include "foundation/config_manager.h"
#include "foundation/date_time.h"
#include "foundation/file_utils.h"
#include "foundation/settings.h"
#include "graphics/font_manager.h"
#include "platform/display/display.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/files.h"
#include "platform/kernel/unique_handle.h"
#include "platform/user/user_api.h"
#include "ui/dialogs/find_replace.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/safe_copies.h"
#include "ui/framework/app.h"
#include "ui/framework/languages.h"
#include "ui/shell/background_spelling.h"
#include "ui/shell/hot_key_manager.h"
#include "ui/shell/main_window.h"
#include "ui/shell/toolbar_settings.h"

namespace vlx {

std::function<void()> BackgroundSpellStepHook = BackgroundSpellStep;

uint64_t MainWindowNow() { return platform::display::Display().Now(); }

TMainWindowClock& MainWindowClock() {
    static TMainWindowClock clock;
    return clock;
}

void NoteUserInput() {
    MainWindowClock().LastInputTick = MainWindowNow();
    // The document's stamp is read through UserActionClock, which StartMainWindowTimers sets to
    // MainWindowNow, so both stamps then share one time base.
    if (DocDispatcher())
        if (TDoc* doc = DocDispatcher()->Active) doc->LastUserActionTick = UserActionClock();
}

uint64_t MillisecondsSinceInput() {
    const uint64_t now = MainWindowNow();
    const uint64_t last = MainWindowClock().LastInputTick;
    // The values are unsigned, so a stamp equal to or ahead of the clock must give 0 and not wrap
    // to a huge rest. With no input yet the stamp is 0 and the rest is the whole clock value.
    return now > last ? now - last : 0;
}

void HighlightFirstMenuItemWhenIdle() {
    if (!PendingWork[kMenuFirstItemDue] || MillisecondsSinceInput() < kMenuFirstItemIdle) return;
    // Cleared before the key is sent, so one request produces one Down press.
    PendingWork[kMenuFirstItemDue] = 0;
    // The open menu takes the key as the user's: its first item lights up.
    keybd_event(BYTE(VK_DOWN), 0, 0, 0);
    keybd_event(BYTE(VK_DOWN), 0, KEYEVENTF_KEYUP, 0);
}

bool MainWindowWorkBlocked() {
    return DocFormEnvironment().Terminating || FatalCloseRunning || StartupCounter != 0 ||
           HotKeyManager().LongOperationRunning;
}

uint64_t ResidentMemoryBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long size = 0, resident = 0;
    // The first two fields of statm are the total and the resident size, counted in pages. The
    // result assumes pages of 4096 bytes: 262144 resident pages give exactly kMemoryPurgeBytes,
    // which does not yet trigger a purge.
    const int read = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    if (read != 2) return 0;
    return uint64_t(resident) * 4096u;
}

namespace {

// Writes the document into a new temporary file (".tmp") with the
// backup-writing mark; the file's name, or empty when the write failed (the
// file is gone then).
std::u16string WriteBackupTemp(TDoc& doc) {
    const std::u16string name = CreateTempFileOfKind(0);
    if (name.empty()) return {};
    TDocSavingOptions options;
    options.Range = MainTextRange(doc);
    // A document whose own format cannot be written is backed up as RTF.
    options.Format = IsSavableFormat(doc.Format) ? doc.Format : int32_t(kFormatRtf);
    options.Flags = soCopy;
    // Taken before the swap below, while FileName is still the document's own name.
    options.DisplayName = doc.FileName;
    uint8_t result = kSaveFailed;
    {
        // Holds the document's real name, file handle and marks while Save works on the temporary
        // file. Its destructor puts them back however the block ends; without that, the document
        // would stay bound to the temporary file.
        struct TSwap {
            TDoc& Doc;
            std::u16string Name;
            platform::TFileHandle Handle;
            bool Elsewhere;
            bool Marked;
            ~TSwap() {
                Doc.FileName = std::move(Name);
                Doc.FileHandle = std::move(Handle);
                Doc.WritingElsewhere = Elsewhere;
                SaveMarks.Backup = Marked;
            }
        } swap{doc, doc.FileName, std::move(doc.FileHandle), doc.WritingElsewhere, SaveMarks.Backup};
        doc.FileName = name;
        doc.WritingElsewhere = true;
        SaveMarks.Backup = true;
        try {
            result = Save(doc, options);
        } catch (...) {
            // An exception counts as a failed save, so callers have just one failure to handle:
            // the empty name.
            result = kSaveFailed;
        }
    }
    if (result == kSaveDone) return name;
    DeleteFileW(name.c_str());
    return {};
}

bool BackupDue(const TDoc& doc) {
    // The clamp keeps a stored setting outside 0 to 16 from reading past those entries of the
    // table.
    const int32_t index = std::clamp(LoadSaveOptions.Backup_MinDiff, 0, 16);
    // Now() counts in days, and a day has 1440 minutes: an entry of 30 becomes 30 / 1440, about
    // 0.0208 days.
    const double intervalDays = kBackupMinDiffMinutes[index] / 1440.0;
    return Now() - doc.LastBackupTime > intervalDays && doc.Modified && !doc.BackupIsCurrent();
}

}  // namespace

// True also covers the cases where nothing was tried: backups switched off, a pass already
// running, or no dispatcher.
bool RunBackupPass() {
    TMainWindowClock& clock = MainWindowClock();
    if (!(LoadSaveOptions.Flags & kLoadSaveBackups) || clock.BackupRunning || !DocDispatcher()) return true;
    clock.BackupRunning = true;
    struct TEnd {
        ~TEnd() { MainWindowClock().BackupRunning = false; }
    } end;
    ++clock.BackupPasses;
    // The loop walks its own copy of the list, so a change to the dispatcher's list during a save
    // does not invalidate the iterators.
    const std::vector<TDoc*> docs = DocDispatcher()->Documents();
    for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
        TDoc* doc = *it;
        if (!doc || !BackupDue(*doc)) continue;
        // The file as it stands on disk first (the interval decides), then
        // the document as it is now.
        if (IsSavableFormat(doc->Format) && doc->FileHandle.IsOpen() && !doc->WritingElsewhere)
            (void)MakeBackupCopy(doc, doc->FileName, 0);
        const std::u16string temp = WriteBackupTemp(*doc);
        if (temp.empty()) {
            // The next try waits one interval.
            doc->LastBackupTime = Now();
            // The remaining documents are left for a later pass; the guard still clears
            // BackupRunning.
            return false;
        }
        (void)MakeBackupCopy(doc, temp, kBackupNoInterval | kBackupMove);
        // Removes the temporary file if the call above left it in place; if it was moved away,
        // this fails without effect.
        DeleteFileW(temp.c_str());
    }
    return true;
}

void RunSafeCopyPassIfDue(uint64_t now) {
    TMainWindowClock& clock = MainWindowClock();
    const int32_t minutes = LoadSaveOptions.AutoSave;
    if (minutes < 1 || clock.SafeCopyPassRunning) return;
    // The interval counts from the end of the previous pass, as the guard below stamps it. With
    // AutoSave at 10 the wait is 600000 ms.
    if (now - clock.LastSafeCopyPass < uint64_t(minutes) * 60000u) return;
    // Set before the dispatcher is checked, so the settings are saved at the interval even when
    // there is nothing to copy.
    clock.SettingsSaveDue = true;
    clock.SafeCopyPassRunning = true;
    ++clock.SafeCopyPasses;
    struct TEnd {
        ~TEnd() {
            MainWindowClock().SafeCopyPassRunning = false;
            MainWindowClock().LastSafeCopyPass = MainWindowNow();
        }
    } end;
    if (!DocDispatcher()) return;
    const std::vector<TDoc*> docs = DocDispatcher()->Documents();
    for (auto it = docs.rbegin(); it != docs.rend(); ++it)
        if (*it) WriteSafeCopy(**it, false);
}

void SaveSettingsAtSessionEnd() {
    TMainWindowClock& clock = MainWindowClock();
    if (clock.SettingsSaved) return;
    // Set before the work starts, so a second call arriving during the save returns at once.
    clock.SettingsSaved = true;
    ++clock.SettingsSaves;
    HotKeyManager().SaveSettings();
    // Both toolbar sets are first stored in the configuration, since the SaveSettings call at the
    // end is what saves it.
    ModernToolbarSettings().Save(ConfigMan().Toolbars);
    ClassicToolbarSettings().Save(ConfigMan().ToolbarsClassic);
    ConfigMan().SaveSettings(true);
}

namespace {

void Housekeeping(HWND window) {
    TMainWindowClock& clock = MainWindowClock();
    const uint64_t now = MainWindowNow();
    // 1. Memory: above the limit, cached data that can be rebuilt goes.
    if (ResidentMemoryBytes() > kMemoryPurgeBytes) {
        ++clock.MemoryPurges;
        TrimXmlNodePool();
        FontManager().TrimSharedFonts();
    }
    // 4. The idle rule: after a rest, or once a minute of continuous input.
    const uint64_t rest = MillisecondsSinceInput();
    // While the user rests, this holds on every tick, and the passes themselves decide what is
    // due. During steady typing the first tick at time t sets BusySince, the passes run once t +
    // 60001 is reached, and the reset to 0 lets the next busy tick begin a new stretch.
    if (rest >= kBackupRestMs || (clock.BusySince != 0 && now - clock.BusySince >= kBackupBusyMs)) {
        // 5. and 6.
        RunBackupPass();
        RunSafeCopyPassIfDue(now);
        clock.BusySince = 0;
    } else if (clock.BusySince == 0) {
        clock.BusySince = now;
    }
    // 7. The settings follow a Safe Copy pass.
    if (clock.SettingsSaveDue && window && IsWindowEnabled(window)) {
        // The mark is cleared only when the window is enabled, so a save that falls due while a
        // modal dialog disables it waits for a later tick.
        clock.SettingsSaveDue = false;
        if (LoadSaveOptions.AutoSave >= 1) {
            ++clock.SettingsSaves;
            AutoSaveSettings();
        }
    }
    // 10. The active document's background work.
    TDoc* active = DocDispatcher() ? DocDispatcher()->Active : nullptr;
    if (!active) return;
    // Its location preview steps every 501 ms; the search for the other
    // instances of its selection goes on.
    const TViewPreviewState& view = ViewPreviewState(*active);
    if (view.PreviewState != 0 && GetTickCount() - view.StepTime >= 501) AdvanceLocationPreview(*active);
    // The status bar reports the search's progress and result.
    if (view.InstancesPar >= 0) {
        SearchInstancesStep(*active, 2000);
        RequestUiRefresh();
    }
    // With two documents side by side, both get background work, the active one first and neither
    // twice.
    std::vector<TDoc*> docs{active};
    if (DocDispatcher()->SideBySide)
        for (TDoc* other : DocDispatcher()->SideBySidePair)
            if (other && other != active) docs.push_back(other);
    for (TDoc* doc : docs) {
        // A document being dragged in or selected with the mouse is passed over for this tick.
        if (doc->Form && (doc->Form->StateBits & (dsDragging | dsMouseSelect))) continue;
        // The rest was measured before the backup passes, while the clock is handed over as a
        // function so that the work can read the time as it goes.
        if (BackgroundDocumentWork(*doc, rest, MainWindowNow) == TBackgroundStep::kStopped) RequestUiRefresh();
    }
}

}  // namespace

void StartMainWindowTimers(HWND window) {
    // The document's rest is measured on the clock of the timers.
    UserActionClock = MainWindowNow;
    SetTimer(window, kHousekeepingTimer, kHousekeepingPeriod, nullptr);
    SetTimer(window, kFontCacheTimer, kFontCachePeriod, nullptr);
    SetTimer(window, kSpellingTimer, kSpellingPeriod, nullptr);
    SetTimer(window, kSpellIconTimer, kSpellIconPeriod, nullptr);
    SetTimer(window, kPanningTimer, kPanningPeriod, nullptr);
    SetTimer(window, kFocusTickTimer, kFocusTickPeriod, nullptr);
}

void StopMainWindowTimers(HWND window) {
    // The drag timer is stopped too, although StartMainWindowTimers does not start it.
    for (UINT_PTR id : {kHousekeepingTimer, kFontCacheTimer, kSpellingTimer, kSpellIconTimer, kPanningTimer,
                        kFocusTickTimer, kDocBarDragTimer})
        KillTimer(window, id);
    UserActionClock = SystemTickCount;
}

void MainWindowTimer(HWND window, UINT_PTR id) {
    // Returning here leaves timers running, so a drag timer that fires while work is blocked is
    // dealt with on a later tick.
    if (MainWindowWorkBlocked()) return;
    TMainWindowClock& clock = MainWindowClock();
    switch (id) {
        case kHousekeepingTimer: Housekeeping(window); break;
        case kFontCacheTimer: FontManager().TrimSharedFonts(); break;
        case kSpellingTimer:
            // Stopped for the step and started again after it, so that a
            // slow step never leaves ticks queued behind it.
            KillTimer(window, kSpellingTimer);
            try {
                if (BackgroundSpellStepHook) BackgroundSpellStepHook();
            } catch (...) {
                // The timer is restarted before the exception goes on; otherwise one failing step
                // would end background spelling for the session.
                SetTimer(window, kSpellingTimer, kSpellingPeriod, nullptr);
                throw;
            }
            SetTimer(window, kSpellingTimer, kSpellingPeriod, nullptr);
            HighlightFirstMenuItemWhenIdle();
            break;
        case kSpellIconTimer:
            if (DocDispatcher() && DocDispatcher()->Active && clock.SpellIconAnimated) {
                // The frames run 0 to 5 and wrap: after 5, (5 + 1) % 6 gives 0.
                clock.SpellIconFrame = uint8_t((clock.SpellIconFrame + 1) % 6);
                if (SpellingState(*DocDispatcher()->Active) == kSpellRunning) RequestUiRefresh();
            }
            break;
        case kPanningTimer:
            // The middle-button panning of the active document window.
            if (TDoc* doc = DocDispatcher() ? DocDispatcher()->Active : nullptr)
                if (auto* form = dynamic_cast<TDocForm*>(doc->Form)) form->PanScrollStep();
            break;
        case kFocusTickTimer:
            if (clock.FocusTick) clock.FocusTick();
            break;
        case kDocBarDragTimer:
            // SetTimer repeats, so killing the timer here makes the hover fire once.
            KillTimer(window, kDocBarDragTimer);
            // The pending document is taken out of the clock as it is read, so it cannot be
            // activated again by a later tick.
            if (TDoc* doc = std::exchange(clock.DocToActivate, nullptr)) {
                const auto& open = DocDispatcher()->Documents();
                // The document may have been closed during the hover. Its pointer is only compared
                // with the open ones until a match shows that it still exists.
                if (std::find(open.begin(), open.end(), doc) != open.end()) ActivateDocument(doc);
            }
            RefreshUiNow();
            break;
        default: break;
    }
}

}  // namespace vlx
