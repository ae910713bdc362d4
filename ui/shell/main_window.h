#pragma once
// The main window: a top-level frame window of its own class with an MDI
// client in which every document window lives, run by the system's message
// loop. Closing it (its close box, Alt+F4) ends the loop.
//
// It is where the interface is brought up to date: any code that changed
// something visible calls RequestUiRefresh, and one RefreshUi pass follows
// (from the idle handler, or at once through RefreshUiNow); a pass never
// runs from inside a pass.
//
// The command bar band lines the top (or a side) of the client area, the
// boards stand at the sides, the document bar at the edge its position
// names and the status bar at the bottom; the document area takes the rest.
// TBarStandIn records mirror whether each shows and its size for the
// layout rules.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user/user_defs.h"

namespace vlx {

class TDoc;
class TCommandBarBand;
class TMainMenu;
class TPopupMenu;
class TStatusBar;
class TControlBoard;
class TDocBar;

// ---- deferred work ----

// Flags through which all code asks the main window for deferred work.
inline constexpr int32_t kPendingWorkCount = 36;
enum TPendingWork : int32_t {
    kRefreshRequested = 0,        // RequestUiRefresh; cleared as a pass starts
    kRefreshSuspended = 1,        // long document operations: no pass meanwhile
    kDocBarRebuildDue = 15,       // the document list changed
    kDocBarResizeDue = 16,        //
    kProgressShown = 21,          // BeginProgress .. EndProgress
    kMenuFirstItemDue = 24,       // a spelling menu with suggestions opened
    kDocBarDropMessageDue = 25,   // something was dropped on a document button
    kBandAutoHideSuspended = 28,  // the band is being dragged
    kRefreshRunning = 34,         // a pass runs
};
extern uint8_t PendingWork[kPendingWorkCount];
// Set while the exception handler closes a damaged document: no pass runs.
extern bool FatalCloseRunning;
// Non-zero during the start-up (until the start-up message arrives).
extern uint8_t StartupCounter;

void RequestUiRefresh();
// Runs a pass when one was requested (here or through the command
// manager's request flag).
void RefreshUiIfRequested();
void RefreshUiNow();

// ---- the layout of bars and the document area ----

// Whether a bar or board of the main window shows, and its size.
struct TBarStandIn {
    bool Visible = false;
    int32_t Width = 0;
    int32_t Height = 0;
};

// What the document area's size depends on.
struct TDocumentAreaInput {
    bool Maximized = false;
    bool FullScreen = false;
    bool Starting = false;
    SIZE Client{};         // the main window's client size
    SIZE MaximizedSize{};  // SM_CXMAXIMIZED, SM_CYMAXIMIZED
    int32_t FrameWidth = 0, FrameHeight = 0;
    int32_t CaptionHeight = 0, MenuHeight = 0;
    bool MenuShown = true;
    uint8_t FullScreenKeeps = 0;  // View "FS_GUI"
    SIZE Monitor{}, WorkArea{};
    // The bars: the band on a side (0 top, 1 left, 2 right), shown and not
    // auto-hidden; the document bar (its position 1 top .. 4 right); the
    // status bar; the boards (mode 2: two).
    int32_t BandSide = 0;
    bool BandShown = false;
    int32_t BandHeight = 0, BandWidth = 0;
    bool DocBarShown = false;
    int32_t DocBarPosition = 2;
    int32_t DocBarHeight = 0, DocBarWidth = 0;
    bool StatusBarShown = false;
    int32_t StatusBarHeight = 0;
    bool BoardShown = false;
    int32_t BoardMode = 0;
    int32_t BoardWidths[2] = {0, 0};
};
SIZE DocumentAreaSize(const TDocumentAreaInput& in);

// What decides whether an auto-hiding band hides now.
struct TBandHideInput {
    bool Customizing = false;
    bool AutoHideSuspended = false;
    bool Starting = false;
    bool AppActive = true;
    bool WindowEnabled = true;
    bool DocumentBusy = false;
    int32_t Side = 0;  // 0 top, 1 left, 2 right
    POINT Mouse{};     // in the main window's client coordinates
    SIZE Client{};
    SIZE Monitor{};
    int32_t BorderWidth = 0, FrameWidth = 0, RowHeight = 0;
    bool BandVisible = false;
    RECT BandRect{};
    bool DropDownOpen = false;
};
bool BandHiddenNow(const TBandHideInput& in);

// ---- the main window ----

class TMainForm2 {
public:
    TMainForm2();
    ~TMainForm2();
    TMainForm2(const TMainForm2&) = delete;
    TMainForm2& operator=(const TMainForm2&) = delete;

    HWND Handle() const { return handle; }
    HWND ClientWindow() const { return client; }
    void SetCaption(std::u16string_view caption);
    // The program's name, with the open document project's.
    void UpdateCaption();
    // SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_MINIMIZE ...
    void Show(int command);
    bool Minimized() const;
    // The start-up message has arrived (the start-up is done).
    bool StartupDone = false;
    bool FullScreen = false;

    // The refresh pass; passes run so far.
    void RefreshUi();
    int32_t RefreshPasses = 0;
    // Called inside each pass (tests see and nest calls from there).
    std::function<void()> OnRefresh;

    // Whether the band, the document bar, the status bar and the boards
    // show, and their sizes.
    TBarStandIn Band, DocBar, StatusBar, Boards[2];
    // The document bar; shown, rebuilt and marked for the active document by
    // every pass (LayoutDocumentBar).
    TDocBar* DocBarControl = nullptr;
    void LayoutDocumentBar();

    // ---- the command bar band (main_window_bars.cpp) ----
    // Builds the band's 32 bars the first time, works out which bars show
    // (the visibility mask), places the band and refreshes its bars'
    // states. Part of every refresh pass.
    void LayoutCommandBars();
    // The bars shown now, bit n for bar n.
    uint32_t CommandBarMask() const;
    TCommandBarBand* CommandBand = nullptr;
    bool CommandBarsBuilt = false;
    bool BandRelayoutNeeded = true;
    // An auto-hiding band floats over the document area, taking no room.
    bool BandFloats = false;
    // Whether an auto-hiding band should change between shown and hidden
    // now that the pointer or the window's state moved.
    bool BandAutoHideDue() const;
    bool BarsAutoHide() const;
    bool BarsHiddenNow() const;
    // The client size left for document windows.
    void GetDocumentAreaSize(int32_t& width, int32_t& height) const;
    int32_t SideBarHeight() const;

    // The status bar at the bottom (its stand-in StatusBar mirrors whether
    // it shows and its height for the layout rules); the status-bar option.
    TStatusBar* StatusBarControl = nullptr;
    // The control boards (the second shows in two-board mode); their
    // stand-ins Boards mirror whether they show and their widths.
    TControlBoard* BoardControls[2] = {nullptr, nullptr};
    bool StatusBarOption = true;
    // Whether the main window shows the status bar now.
    bool StatusBarShown() const;
    // The panel texts of the refresh pass.
    void UpdateStatusBarTexts();
    // Places the band, the boards, the status bar and the document area in
    // the client area.
    void ArrangeChildren();

    // Progress on the status bar (the calls are counted).
    void BeginProgress(int32_t maximum, std::u16string_view caption);
    void SetProgress(int32_t position);
    void EndProgress(bool showFull);
    int32_t ProgressCalls = 0;
    int32_t ProgressMaximum = 0, ProgressPosition = 0;
    // Documents made active through the undo services.
    int32_t ActivationCalls = 0;

    // An exception that reached the message loop: shown; when it came out
    // of a guarded edit, the edited document is closed, after an offer to
    // save it under a free name beside its file.
    void AppException(const std::exception& e);
    // The name of the emergency copy of a file: "Emergency saving
    // name.ext" beside it, or with " (2)", " (3)" ... the first name that
    // is free.
    static std::u16string EmergencyCopyName(std::u16string_view fileName);

    // Asks whether the document may close: a changed document asks "Save
    // changes?" (Cancel keeps it, No lets it go, Yes saves it first).
    static bool QueryCloseDocument(TDoc& doc);

    // ---- menus (main_window_menus.cpp) ----
    // Loads the main menu "MAIN" and the popups of the band ("TBAR"), the
    // document bar ("DOCBAR") and the status bar ("STATBAR").
    void CreateMenus();
    // The document window's context-menu groups, by group index.
    TPopupMenu* ContextGroupMenus[16] = {};
    // The popup held in slot; made from the named menu on first use, its
    // items brought up to date each time it opens.
    TPopupMenu* NamedPopupMenu(TPopupMenu*& slot, std::string_view name);
    // WM_INITMENU: the main menu brought up to date, its run-time lists
    // filled in.
    void InitMainMenu();
    // WM_COMMAND of a main-menu item; false for other commands.
    bool MainMenuCommand(uint16_t command);
    // The main menu's owner drawing and accelerators (WM_MEASUREITEM,
    // WM_DRAWITEM, WM_MENUCHAR); false when the message is not about it.
    bool MainMenuMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
    TMainMenu* MainMenu = nullptr;
    TPopupMenu* BandMenu = nullptr;
    TPopupMenu* DocBarMenu = nullptr;
    TPopupMenu* StatusBarMenu = nullptr;
    // The rulers' menus ("RULER", "VRULER").
    TPopupMenu* RulerMenu = nullptr;
    TPopupMenu* VerRulerMenu = nullptr;

private:
    void DestroyMenus();
    void DestroyCommandBars();
    uint8_t lastViewMode = 255;
    int32_t docBarThickness = -1;
    uint8_t savedStatusDisplay = 0;
    std::u16string savedStatusMessage;
    int32_t lastPageTotal = 0;
    std::vector<TPopupMenu*> namedPopups;
    static LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND handle = nullptr;
    HWND client = nullptr;
};

// The main window while it exists; nullptr before it is made and once it is
// freed.
TMainForm2* MainForm();

// The product name shown in the caption.
inline constexpr std::u16string_view kProductName = u"Vellumix";

// Saves a document: in place after the backup copy when it has its own file
// in a savable format, else under a name asked in the save dialog. 0 saved,
// 2 failed or cancelled.
uint8_t SaveDocumentCommand(TDoc& doc);
// The save dialog's answer: a file name and a format; false when cancelled.
// The platform's file dialogs answer it; tests set it.
extern std::function<bool(TDoc& doc, std::u16string& fileName, int32_t& format)> AskSaveFileName;
// The extension of the name shown in the save dialog replaced by that of
// the picked type (1-based; the savable formats).
std::u16string ReplaceExtensionForFilter(std::u16string_view shownName, int32_t filterIndex);

// Called once, when the message loop first finds its queue empty (every
// window of the start-up painted).
extern std::function<void()> FirstIdleHook;
// Called after the band placed a changed set of visible bars.
extern std::function<void()> BandChangedHook;

// Runs the message loop until the quit message; returns its exit code. An
// exception raised while a message is handled is shown and the loop goes on.
int RunMessageLoop();

}  // namespace vlx

namespace vlx {

// ---- the file commands of the main window and its documents ----

// The open dialog's filter: one entry per document format ("DOCX document
// (*.docx)|*.docx|" ...), then "All Document Types" and "All Files"; the
// dialog starts on "All Document Types". The format an entry (1-based)
// opens with: the entry's format, or 7 (detect) for the last two.
std::u16string DocumentOpenFilter();
inline constexpr int32_t kOpenFilterAllDocuments = 8;
int32_t FormatOfOpenFilter(int32_t filterIndex);
// The save dialog's filter: the savable formats.
std::u16string DocumentSaveFilter();

// The open dialog's answer: the chosen files, the filter entry and the
// read-only box; false when cancelled. The platform's file dialogs answer
// it; tests set it.
extern std::function<bool(std::vector<std::u16string>& files, int32_t& filterIndex, bool& readOnly)> AskOpenFileNames;

// The file commands built so far: 100 (new document), 1000-1006 (new
// document of a format), 120 (open), 140 (close the active document), 180
// (save) and 360 (exit). False for another id.
bool ExecuteFileCommand(int32_t id);

}  // namespace vlx
