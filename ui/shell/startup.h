#pragma once
// The program's start-up, main loop and shutdown.
//
// ProgramMain is the whole life of the process on its one interface thread:
// the units' start-up bodies in their fixed order, the settings, the
// managers, the main window, the start-up documents, the message loop, and
// everything taken down again in reverse. Each step is recorded by name
// (StartupSteps) so that the order can be checked.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user/user_defs.h"

namespace vlx {

class TSysData;

// Installs the upper layers' answers to the interfaces that the lower layers
// declare for them (the design of the layers is in docs/layers.md): the
// colour manager loads its palette when a colour mode is made current; the
// document dispatcher and the clipboard manager serve opening links, and the
// zip reader opens language packs (before the settings load them); the
// hyphenation module writes its exception words when the settings are saved.
// Tests and tools do without: the lower layers' headless answers stay in
// force.
void InstallServices();

// Runs the program with its arguments (argument 0 is the program); returns
// the process's exit status: 0 after an orderly run, 1 when an error ended
// it.
int ProgramMain(int argc, const char* const* argv);

// Set when another instance of the program was running when this one
// started (its mark was found).
extern bool InstanceFound;

// The start-up message posted to the main window once the start-up
// documents are open.
inline constexpr UINT kStartupDoneMessage = WM_USER + 1020;

// ---- for tests ----
// The steps of the last run, in order ("unit Graphics", "settings", "main
// window", "loop", "save settings", ...).
std::vector<std::string>& StartupSteps();
// Called with each step's name before the step runs; a test throws from it
// to see how the program deals with an exception there.
extern std::function<void(std::string_view step)> StartupStepHook;
// Called once the main window is shown, before the loop runs; a headless
// test closes the window from it.
extern std::function<void(HWND mainWindow)> StartupShownHook;

// The 26 unit start-up bodies, in order; a unit whose work does not exist
// yet has an empty body.
struct TUnitBody {
    const char* Name;
    void (*Init)();
};
const std::vector<TUnitBody>& UnitBodies();
// The 11 finalisation bodies in the order of their units (they run in
// reverse).
const std::vector<TUnitBody>& UnitFinalizers();

// ---- values set by the platform start-up ----
// The system metrics of the interface, scaled by the interface percentage
// (menu font capped at 120 %, menu height at 125 %).
struct TSystemUIMetrics {
    int32_t DragHeight = 0, DragWidth = 0;
    int32_t MenuCheckHeight = 0, MenuCheckWidth = 0;
    int32_t HScrollHeight = 0, VScrollWidth = 0;
    NONCLIENTMETRICSW NonClient{};
    int32_t UnscaledMessageFontHeight = 0;
    int32_t CaretWidth = 2;
};
TSystemUIMetrics& SystemUIMetrics();
// Reads the metrics from the system and scales them.
void ReadSystemUIMetrics();
// The interface percentage from the program data file ("vlx.dat", record
// 8): 100 unless it holds 100..150; then RelocateSystemFolder.
void LoadSysData();
// Moves to the user folder the user asked for (record 7) when it differs
// from the current one (record 6), unless uninstalling or another instance
// runs: the old folder's files are copied or moved as AskChangeSystemFolder
// answers, and record 6 becomes the new folder. Nothing changes on a cancel.
void RelocateSystemFolder(TSysData& data, bool uninstalling);

// There is no elevation on this system: always true, so nothing relaunches.
bool IsProcessElevated();
// At the end of a run, unless another instance of the program runs: the
// program's temporary files and folders are deleted.
void DeleteLeftoverTempFiles();

}  // namespace vlx
