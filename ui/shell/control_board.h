#pragma once
// The control board: the side board of the main window that hosts the
// eleven tool panels, one at a time; one board on the left or the right,
// or two boards (mode 2), the second holding the panels moved to it. The
// view commands 6420-6479 open, close and move panels between the boards.
//
// The panels themselves come with their own tools: until then each board
// holds an empty host per panel that carries the panel's name.

#include <cstdint>
#include <string_view>

#include "ui/framework/custom_controls.h"

namespace vlx {

class TPanel;
struct TViewOptions;

inline constexpr int32_t kBoardPanelCount = 11;
// Whether the main window shows its boards: not while every panel is an
// empty host.
inline constexpr bool kBoardPanelsShown = false;
inline constexpr uint32_t kAllBoardPanels = (1u << kBoardPanelCount) - 1;
// The tab names of the panels 0 to 10.
std::string_view BoardPanelName(int32_t panel);

// Which panels are where: the panels closed on the first board, the panels
// placed on the second board, the board mode (0 left, 1 right, 2 both
// sides) and each board's current panel.
struct TBoardState {
    uint32_t Closed = 0;
    uint32_t Second = 0;
    uint8_t Mode = 0;
    int32_t FirstCurrent = 0;
    int32_t SecondCurrent = 0;
};
TBoardState BoardStateOf(const TViewOptions& options);
void StoreBoardState(const TBoardState& state, TViewOptions& options);

// Makes a state consistent (after loading settings and after every
// change): never every panel closed, a current panel that is open, no
// second-board panels outside two-board mode, none closed or current on
// the first board among them, an empty second board ends two-board mode.
// Unknown bits and out-of-range panels are dropped.
void NormalizeBoardState(TBoardState& state);

// The panel placement commands: 6420 + n on the first board, 6450 + n on
// the second. False for other ids.
bool PlaceBoardPanel(TBoardState& state, int32_t command);

// The board widths of the setting "CB_cx" (the first board's in the low
// word, the second's in the high word), each held to a sensible range for
// the screen; 0 gives the default width.
int32_t BoardWidthOf(int32_t setting, int32_t board, int32_t screenWidth);

class TControlBoard : public TCustomControl {
public:
    TControlBoard(TComponent* owner, int32_t board);
    // The hosts it shows are left without a parent, not freed.
    ~TControlBoard() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // Makes panel n current here (nothing when it is closed on the first
    // board or already current).
    void SelectPanel(int32_t panel);
    // Shows the host of the current panel and the title; the hosts fill
    // the board below the title.
    void Relayout();
    void Paint() override;
    void WMSize(TMessage& m);
    void FNKeyDown(TMessage& m);

    // The host of a panel: the same object whichever board shows it (a
    // panel moved to the other board takes its host along).
    static TPanel* PanelHost(int32_t panel);
    int32_t Board = 0;
    int32_t Current = -1;
    bool LayoutAllowed = true;
    // Where the focus goes back to when Delete is pressed on the board.
    HWND MainWindow = nullptr;
};

// Shows panel n on the board that holds it.
void ShowBoardPanel(int32_t panel);
// The boards of the main window while they exist.
TControlBoard* ControlBoard();
TControlBoard* SecondControlBoard();
void SetControlBoards(TControlBoard* first, TControlBoard* second);

}  // namespace vlx

namespace vlx {
// Frees the panel hosts (the main window's end; tests).
void FreeBoardPanelHosts();
}  // namespace vlx
