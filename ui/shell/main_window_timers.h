#pragma once
// The main window's clock: its timers, the stamps of the user's input and
// the housekeeping that runs on them (backups, Safe Copies, the settings
// file, background pagination, the font cache, the background spelling
// step), all on the one interface thread.
//
// Every tick is ignored, not queued, while the program starts up or
// terminates, while a damaged document is being closed and while a long
// operation that Escape may cancel runs.

#include <cstdint>
#include <functional>

#include "platform/user/user_defs.h"

namespace vlx {

class TDoc;

// The timers of the main window and their periods (ms).
inline constexpr UINT_PTR kHousekeepingTimer = 1;
inline constexpr UINT kHousekeepingPeriod = 100;
inline constexpr UINT_PTR kFontCacheTimer = 2;
inline constexpr UINT kFontCachePeriod = 10000;
inline constexpr UINT_PTR kSpellingTimer = 9;
inline constexpr UINT kSpellingPeriod = 10;
inline constexpr UINT_PTR kSpellIconTimer = 10;
inline constexpr UINT kSpellIconPeriod = 300;
inline constexpr UINT_PTR kPanningTimer = 11;
inline constexpr UINT kPanningPeriod = 1;
inline constexpr UINT_PTR kFocusTickTimer = 12;
inline constexpr UINT kFocusTickPeriod = 150;
inline constexpr UINT_PTR kDocBarDragTimer = 13;
inline constexpr UINT kDocBarDragPeriod = 1000;

// Housekeeping's idle rule: backups and Safe Copies wait for this much rest
// from input, or for this long a stretch of continuous input.
inline constexpr uint64_t kBackupRestMs = 5000;
inline constexpr uint64_t kBackupBusyMs = 60001;
// Resident memory above which cached data is given back.
inline constexpr uint64_t kMemoryPurgeBytes = uint64_t(1) << 30;

// The milliseconds the timers and the idle work measure with: the
// display's clock (GetMessageTime's), which tests advance.
uint64_t MainWindowNow();

// What the timers keep between ticks.
struct TMainWindowClock {
    // The last key or mouse input (0: none yet).
    uint64_t LastInputTick = 0;
    // The first housekeeping tick of a busy stretch (0: none).
    uint64_t BusySince = 0;
    bool BackupRunning = false;
    // When the last Safe Copy pass ended (0 when none ran); while a pass
    // runs, SafeCopyPassRunning is set.
    uint64_t LastSafeCopyPass = 0;
    bool SafeCopyPassRunning = false;
    bool SettingsSaveDue = false;
    // Set once the settings were saved at the end of the session.
    bool SettingsSaved = false;
    // The spelling icon's animation frame (0..5) and whether it animates.
    uint8_t SpellIconFrame = 0;
    bool SpellIconAnimated = false;
    // The focused control's 150 ms tick (the character map, the string
    // list browser).
    std::function<void()> FocusTick;
    // The document whose document-bar button a drag hovers.
    TDoc* DocToActivate = nullptr;
    // Counts for tests and the status line: passes that ran.
    int32_t BackupPasses = 0, SafeCopyPasses = 0, SettingsSaves = 0, MemoryPurges = 0;
};
TMainWindowClock& MainWindowClock();

// Notes a key or mouse input: the rest counts from now, and the active
// document notes the user's action.
void NoteUserInput();
// Milliseconds since the last key or mouse input.
uint64_t MillisecondsSinceInput();
// A spelling menu that opened with suggestions highlights its first one once
// the user has rested this long (the spelling timer's step sends Down).
inline constexpr uint64_t kMenuFirstItemIdle = 100;
void HighlightFirstMenuItemWhenIdle();

// True when timer and idle work must not run now.
bool MainWindowWorkBlocked();

// The process's resident memory in bytes (0 when it cannot be read).
uint64_t ResidentMemoryBytes();

// The steps of housekeeping's idle block, each callable alone.
// Backups of the open documents (last first) that are due by the backup
// interval; false when a write failed and the pass ended.
bool RunBackupPass();
// The Safe Copy pass when its interval ("AutoSave" minutes) has passed.
void RunSafeCopyPassIfDue(uint64_t now);

// Writes the settings once at the end of the session (a signal, the
// system's end of session); later calls do nothing.
void SaveSettingsAtSessionEnd();

// Starts the main window's timers on its window (1, 2, 9, 10, 11, 12).
void StartMainWindowTimers(HWND window);
void StopMainWindowTimers(HWND window);
// WM_TIMER of the main window.
void MainWindowTimer(HWND window, UINT_PTR id);

// The step of timer 9: BackgroundSpellStep (ui/shell/background_spelling.h);
// a test may put a step of its own in its place.
extern std::function<void()> BackgroundSpellStepHook;

}  // namespace vlx
