/*
 * Runs the view commands by standing in front of the handler registered for the block of id 6000.
 * InstallViewCommands wraps that handler, so RunViewCommand sees each id first; an id it takes
 * ends in a refresh of the user interface. An id it declines is reported as not available when the
 * table of ranges lists it, or else goes to the earlier handler, as 7200 does after its
 * preparation. Many commands change shared settings and then repaint or lay out the open
 * documents. Full screen keeps what it changed in one static record, filled on entering and
 * emptied on leaving.
 */
#include "ui/shell/view_commands.h"

#include <utility>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/line_paint.h"
#include "document/selection_formats.h"
#include "foundation/colour_modes.h"
#include "foundation/config_manager.h"
#include "foundation/settings.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/split_view.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/band.h"
#include "ui/shell/commands.h"
#include "ui/shell/control_board.h"
#include "ui/shell/edit_commands.h"
#include "ui/shell/main_window.h"

namespace vlx {

namespace {

// View "Flags" bits that these commands flip.
constexpr int32_t kViewMarginBorders = 0x20;
constexpr int32_t kViewSpecialSymbols = 0x40;

// "Show Zoom dialog".
constexpr int32_t kCmdZoomDialog = 6200;

// The commands of the block 6000-8999 (single ids and ranges).
constexpr std::pair<int32_t, int32_t> kViewBlockCommands[] = {
        {6000, 6000}, {6020, 6020}, {6060, 6060}, {6065, 6065}, {6070, 6081}, {6100, 6100}, {6120, 6125}, {6131, 6135},
        {6140, 6141}, {6160, 6160}, {6170, 6174}, {6195, 6196}, {6200, 6200}, {6400, 6400}, {6420, 6479}, {6500, 6502},
        {6505, 6507}, {6510, 6511}, {6520, 6528}, {6550, 6551}, {6570, 6571}, {6575, 6575}, {6580, 6583}, {6585, 6587},
        {6590, 6591}, {7000, 7000}, {7200, 7200}, {7300, 7300}, {7340, 7340}, {7350, 7350}, {7400, 7401}, {7410, 7410},
        {8050, 8050}, {8100, 8102}, {8110, 8110}, {8120, 8122}, {8125, 8133}, {8139, 8143}};

// Both ends of a range belong to it: 6075 is found in 6070-6081, while 6082 lies in no range, so
// the installed handler passes it on instead of reporting it.
bool IsViewBlockCommand(int32_t id) {
    for (const auto& [first, last] : kViewBlockCommands)
        if (id >= first && id <= last) return true;
    return false;
}

// Does nothing while there is no dispatcher, and skips empty entries in its list.
void RepaintAllDocuments() {
    if (!DocDispatcher()) return;
    for (TDoc* doc : DocDispatcher()->Documents())
        if (doc) doc->Repaint();
}

void RelayoutAllDocuments() {
    if (!DocDispatcher()) return;
    for (TDoc* doc : DocDispatcher()->Documents())
        if (doc) doc->Relayout();
}

// Flips a view flag that painting reads from the paint options too.
void FlipPaintFlag(int32_t bit) {
    ViewOptions.Flags ^= bit;
    // The bit is copied from the view flags, not flipped a second time, so the two agree
    // afterwards even if they differed before. With bit 0x40 and view flags 0x20, the view flags
    // become 0x60 and the paint options gain 0x40; their other bits stay.
    PaintOptions = (PaintOptions & ~uint32_t(bit)) | (uint32_t(ViewOptions.Flags) & uint32_t(bit));
}

void Zoom(int32_t id) {
    // The id is the index, so the order must follow 6170-6174: 6172 gives index 2, the whole page.
    // Another id would read outside the array. The 100 goes along with each mode and makes 6174 a
    // zoom of 100 percent.
    static constexpr uint8_t kModes[] = {kZoomPageWidth, kZoomTextWidth, kZoomWholePage, kZoomTwoPages, kZoomPercent};
    const TZoomParam zoom{100, kModes[id - 6170]};
    ExecuteCommandWithParam(kCmdZoom, &zoom);
}

void SetColorMode(int32_t id) {
    TColorModeState& modes = ColorModes();
    // 8139 hands the choice to the system. The other ids end that first and then choose a fixed
    // mode by their distance from 8140, so 8142 sets mode 2.
    if (id == 8139) {
        modes.FollowSystem = 1;
        FollowSystemColorMode();
    } else {
        modes.FollowSystem = 0;
        SetCurrentColorMode(id - 8140);
    }
    ApplyCurrentColorMode();
    RepaintAllDocuments();
}

constexpr int32_t kSoundFullScreen = 3020;
constexpr int32_t kToolPickFormat = 6;
constexpr LONG kFrameStyles = WS_CAPTION | WS_THICKFRAME;

// What full screen changes and gives back when it ends: the main window's
// place and frame, and the place of every document window.
struct TFullScreenMemory {
    // A zero length means that no place was remembered; LeaveFullScreen then leaves the placement
    // alone.
    WINDOWPLACEMENT Main{};
    LONG MainStyle = 0;
    std::vector<std::pair<HWND, WINDOWPLACEMENT>> Windows;
};
TFullScreenMemory& FullScreenMemory() {
    static TFullScreenMemory memory;
    return memory;
}

// Documents without a live window are left out, so the result may be shorter than the document
// list.
std::vector<HWND> DocumentWindows() {
    std::vector<HWND> windows;
    if (!DocDispatcher()) return windows;
    for (TDoc* doc : DocDispatcher()->Documents())
        if (doc)
            if (const HWND window = DocWindowHandle(*doc); window && IsWindow(window)) windows.push_back(window);
    return windows;
}

// The main window covers its monitor (or its work area when the full-screen
// settings keep the taskbar), without caption or sizing border.
void EnterFullScreen(TMainForm2& form) {
    const HWND main = form.Handle();
    TFullScreenMemory& memory = FullScreenMemory();
    // Everything is remembered before the first change. Once the main window is maximised and its
    // frame is gone, the old place and style could no longer be read back.
    memory.Windows.clear();
    for (const HWND window : DocumentWindows()) {
        WINDOWPLACEMENT placement{};
        // Windows requires the structure's length to be filled in before the call.
        placement.length = sizeof(placement);
        if (GetWindowPlacement(window, &placement)) memory.Windows.emplace_back(window, placement);
    }
    memory.Main = WINDOWPLACEMENT{};
    memory.Main.length = sizeof(memory.Main);
    GetWindowPlacement(main, &memory.Main);
    memory.MainStyle = GetWindowLongW(main, GWL_STYLE);
    // Only the caption and sizing bits are cleared. The new style shows in the frame after the
    // SetWindowPos call with SWP_FRAMECHANGED below.
    SetWindowLongW(main, GWL_STYLE, memory.MainStyle & ~kFrameStyles);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT r = (ViewOptions.FS_GUI & kFullScreenKeepsTaskbar) ? monitor.rcWork : monitor.rcMonitor;
        ShowWindow(main, SW_SHOWMAXIMIZED);
        // Maximising comes first, then the exact rectangle is set, since a maximised window would
        // otherwise keep the size Windows gave it. For a monitor from 1920 to 3840 the width
        // passed is 1920.
        SetWindowPos(main, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_FRAMECHANGED);
    } else {
        ShowWindow(main, SW_SHOWMAXIMIZED);
    }
    // The active document window fills the document area.
    if (!DocDispatcher()->SideBySide)
        if (TDoc* active = ActiveDocument())
            if (const HWND window = DocWindowHandle(*active); window && form.ClientWindow())
                SendMessageW(form.ClientWindow(), WM_MDIMAXIMIZE, WPARAM(window), 0);
}

// The frame and every remembered place come back.
void LeaveFullScreen(TMainForm2& form, TDoc* target) {
    const HWND main = form.Handle();
    TFullScreenMemory& memory = FullScreenMemory();
    // Only the frame bits come from the remembered style; all others are taken from the window as
    // it is now, so state that changed during full screen is not undone.
    SetWindowLongW(main, GWL_STYLE,
                   (GetWindowLongW(main, GWL_STYLE) & ~kFrameStyles) | (memory.MainStyle & kFrameStyles));
    if (memory.Main.length) SetWindowPlacement(main, &memory.Main);
    // Neither moves nor resizes the window: the call makes Windows work out the frame again for
    // the restored style.
    SetWindowPos(main, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    for (const auto& [window, placement] : memory.Windows)
        if (IsWindow(window)) SetWindowPlacement(window, &placement);
    // Emptied so that no old window handle or placement survives into the next full screen.
    memory = TFullScreenMemory{};
    // Comes last, because restoring the placements can itself activate other windows.
    if (target) ActivateDocument(target);
}

// 7000: the main window enters or leaves full screen.
void ToggleFullScreen(TDoc* target) {
    TMainForm2* form = MainForm();
    if (!form || !form->Handle()) return;
    PlayEventSound(kSoundFullScreen);
    // The flag and its copy in the command environment change together, before the window does, so
    // code called during the switch already reads the new state.
    form->FullScreen = !form->FullScreen;
    CommandManager().Environment.FullScreen = form->FullScreen;
    if (form->FullScreen)
        EnterFullScreen(*form);
    else
        LeaveFullScreen(*form, target);
    RelayoutAllDocuments();
    // Picking a format ends when full screen takes the control board away; it goes on if the
    // settings keep the board.
    if (form->FullScreen && PointerTools.Mode == kToolPickFormat &&
        !(ViewOptions.FS_GUI & kFullScreenKeepsControlBoard))
        ExecuteCommand(700);
    form->BandRelayoutNeeded = true;
    form->ArrangeChildren();
    InvalidateRect(form->Handle(), nullptr, TRUE);
}

// 6060, 6065, 6080, 6081: the rulers and the scroll bars of the document
// windows, in the view's control bytes (those of print preview for a
// document in it); every window arranges its controls again.
void FlipViewControl(TDoc* doc, int32_t id) {
    TConfigMan& config = ConfigMan();
    // Points into the configuration itself, so the changes below are kept there. Without a
    // document the ordinary view's bytes are used.
    uint8_t* bytes = doc && doc->PrintPreview ? config.PreviewControls : config.ViewControls;
    switch (id) {
        case 6060: bytes[0] = bytes[0] ? 0 : 1; break;
        case 6065: bytes[1] = bytes[1] ? 0 : 1; break;
        // The third byte holds two switches as bits: 6080 flips bit 1 and 6081 flips bit 2, so a
        // value of 3 becomes 2 after 6080 and the other switch is untouched.
        case 6080: bytes[2] ^= 1; break;
        default: bytes[2] ^= 2; break;
    }
    RelayoutAllDocuments();
    if (!DocDispatcher()) return;
    for (TDoc* open : DocDispatcher()->Documents())
        if (auto* form = open ? dynamic_cast<TDocForm*>(open->Form) : nullptr) form->ArrangeControls();
}

// 6160: the zoom box of a shown toolbar drops down; without one, the Zoom
// dialog.
void OpenZoomBox() {
    TMainForm2* form = MainForm();
    if (form && form->CommandBand && OpenCommandDropDown(form->CommandBand, kCmdZoom)) return;
    ExecuteCommand(kCmdZoomDialog);
}

}  // namespace

bool RunViewCommand(TDoc* doc, int32_t id) {
    switch (id) {
        case 6000:
            FlipPaintFlag(kViewSpecialSymbols);
            RepaintAllDocuments();
            return true;
        case 6020:
            FlipPaintFlag(kViewMarginBorders);
            if (doc && doc->ViewMode == 0)
                doc->Repaint();
            else
                RelayoutAllDocuments();
            return true;
        case 6060:
        case 6065:
        case 6080:
        case 6081: FlipViewControl(doc, id); return true;
        case 6160: OpenZoomBox(); return true;
        case 7200:
            // Header and footer editing shows the white space between the
            // pages first; the editing itself has its own handler.
            if (ViewOptions.Flags & kViewHideSpaceBetweenPages) {
                // The bit is known to be set here, so the exclusive or clears it.
                ViewOptions.Flags ^= kViewHideSpaceBetweenPages;
                RelayoutAllDocuments();
            }
            // False although work was done: the installed handler then passes 7200 on to the
            // earlier handler, which starts the editing.
            return false;
        case 7410:
            if (doc && doc->HeaderFooterMode()) ExecuteCommand(kUiCmdLeaveHeaderFooter);
            return true;
        case 6170:
        case 6171:
        case 6172:
        case 6173:
        case 6174: Zoom(id); return true;
        case 6195:
        case 6196: {
            // The first member is 1 for 6196 and 0 for 6195; both use a step of 10.
            const TZoomStepParam step{uint8_t(id == 6196), {}, 10};
            ExecuteCommandWithParam(kCmdZoomStep, &step);
            return true;
        }
        case 8100:
        case 8101:
        case 8102:
            // The ids do not follow the mode numbers: 8100 sets mode 1, 8101 mode 0 and 8102 mode
            // 2.
            if (doc) doc->SetViewMode(id == 8100 ? 1 : id == 8101 ? 0 : 2);
            return true;
        case 8110:
            ViewOptions.Flags ^= kViewHideSpaceBetweenPages;
            RelayoutAllDocuments();
            return true;
        case 7000: ToggleFullScreen(doc); return true;
        case 8139:
        case 8140:
        case 8141:
        case 8142: SetColorMode(id); return true;
        default:
            // The panels of the control boards.
            if (id >= 6420 && id <= 6479) {
                // The board state is read out of the view options, changed as a copy and stored
                // back. It must be stored before the main window arranges its children.
                TBoardState boards = BoardStateOf(ViewOptions);
                PlaceBoardPanel(boards, id);
                StoreBoardState(boards, ViewOptions);
                if (TMainForm2* form = MainForm()) form->ArrangeChildren();
                RequestUiRefresh();
                return true;
            }
            // The split view's commands act on the active document window.
            if (id >= 8125 && id <= 8133) {
                TDocForm* form = ActiveDocForm();
                // The active window must show the very document the command is aimed at. If not,
                // false leads to the message that the command is not available, as these ids are
                // in the table.
                if (!form || !doc || form->Doc != doc) return false;
                return RunSplitCommand(*form, id);
            }
            return false;
    }
}

void InstallViewCommands() {
    static bool installed = false;
    TBlockHandler* view = TCommandManager::HandlerOf(6000);
    // Without a registered handler nothing is marked as installed, so a later call can still
    // succeed. A second installation would wrap this handler in itself and is refused.
    if (!view || installed) return;
    installed = true;
    // Copied before the slot is overwritten; the new handler holds the copy and calls it for ids
    // it does not deal with.
    TBlockHandler previous = *view;
    *view = [previous](TCommandManager& manager, int32_t id) {
        if (RunViewCommand(manager.CommandTargetDocument(), id)) {
            RefreshUiNow();
            return;
        }
        // Header and footer editing keeps its own handler; the others are
        // not there yet.
        const bool handled = id == 7200 || id == 7410;
        if (!handled && IsViewBlockCommand(id)) {
            ShowCommandNotAvailable(id);
            return;
        }
        if (previous) previous(manager, id);
    };
}

}  // namespace vlx
