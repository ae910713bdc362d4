/*
 * Keeps track of which tool panel belongs to which side board and shows one panel per board. The
 * placement functions work on a TBoardState copied out of the view options: PlaceBoardPanel
 * changes the copy and has NormalizeBoardState repair it, and StoreBoardState writes it back. The
 * board controls read and write ViewOptions directly and share one array of panel hosts.
 * SetControlBoards must register the boards before ShowBoardPanel can reach them.
 */
#include "ui/shell/control_board.h"

#include <algorithm>
#include <array>
#include <string>

#include "foundation/settings.h"
#include "platform/user/user_api.h"
#include "ui/framework/ext_controls.h"
#include "ui/framework/forms.h"

namespace vlx {

namespace {

// The position of a name is the panel number, which is also the panel's bit in the Closed and
// Second sets, so reordering the names would relabel stored states.
constexpr std::array<std::string_view, kBoardPanelCount> kPanelNames = {
        "Headings",          "Bookmarks", "Index",        "Sections",       "Styles",      "Lists",
        "Reveal formatting", "Selection", "Find/Replace", "Format Palette", "Clip Library"};

constexpr int32_t kDefaultBoardWidth = 220;
constexpr int32_t kMinBoardWidth = 100;

// Shared by both boards and filled on demand by PanelHost; an entry stays null until its panel is
// first asked for.
std::array<TPanel*, kBoardPanelCount> hosts{};
TControlBoard* firstBoard = nullptr;
TControlBoard* secondBoard = nullptr;

// An empty set gives 0, the same answer as a set holding only panel 0, so callers that need a real
// member must pass a set that has one.
int32_t Highest(uint32_t set) {
    for (int32_t p = kBoardPanelCount - 1; p >= 0; --p)
        if (set & (1u << p)) return p;
    return 0;
}

bool ValidPanel(int32_t panel) { return panel >= 0 && panel < kBoardPanelCount; }

// Sizes are written for a font height of 13 and scaled with truncation: 220 at height 16 gives 220
// * 16 / 13 = 270. A height of zero or less leaves the size unscaled.
int32_t ScaledUi(int32_t pixels) {
    const int32_t font = UIFontHeight();
    return font > 0 && font != 13 ? pixels * font / 13 : pixels;
}

}  // namespace

std::string_view BoardPanelName(int32_t panel) {
    return ValidPanel(panel) ? kPanelNames[size_t(panel)] : std::string_view();
}

// The values are copied unchecked, so a state taken from loaded settings needs NormalizeBoardState
// before its panel numbers are used as shift counts.
TBoardState BoardStateOf(const TViewOptions& v) {
    TBoardState s;
    s.Closed = v.DisabledPanels;
    s.Second = v.SecondPanePanels;
    s.Mode = v.ControlBoard[1];
    s.FirstCurrent = v.FirstPanel;
    s.SecondCurrent = v.SecondPanel;
    return s;
}

void StoreBoardState(const TBoardState& s, TViewOptions& v) {
    v.DisabledPanels = s.Closed;
    v.SecondPanePanels = s.Second;
    v.ControlBoard[1] = s.Mode;
    v.FirstPanel = s.FirstCurrent;
    v.SecondPanel = s.SecondCurrent;
}

void NormalizeBoardState(TBoardState& s) {
    s.Closed &= kAllBoardPanels;
    s.Second &= kAllBoardPanels;
    if (s.Mode > 2) s.Mode = 0;
    if (!ValidPanel(s.FirstCurrent)) s.FirstCurrent = 0;
    if (!ValidPanel(s.SecondCurrent)) s.SecondCurrent = 0;
    // Reopening panel 0 has to come before the next line, which needs at least one open panel to
    // choose from.
    if (s.Closed == kAllBoardPanels) s.Closed &= ~1u;
    if (s.Closed & (1u << s.FirstCurrent)) s.FirstCurrent = Highest(kAllBoardPanels & ~s.Closed);
    if (s.Mode != 2) {
        s.Second = 0;
        return;
    }
    // The first board's current panel wins over a claim by the second board. With FirstCurrent 4
    // and Second holding 4 and 7, only 7 stays on the second board.
    s.Second &= ~(s.Closed | (1u << s.FirstCurrent));
    if (!s.Second) {
        s.Mode = 0;
        return;
    }
    if (!(s.Second & (1u << s.SecondCurrent))) s.SecondCurrent = Highest(s.Second);
}

bool PlaceBoardPanel(TBoardState& s, int32_t command) {
    const bool first = command >= 6420 && command <= 6449;
    const bool second = command >= 6450 && command <= 6479;
    if (!first && !second) return false;
    const int32_t n = command - (first ? 6420 : 6450);
    // An id inside the command range but past the last panel counts as handled and changes
    // nothing: 6431 gives n = 11.
    if (!ValidPanel(n)) return true;
    const uint32_t bit = 1u << n;
    if (first) {
        if (s.Closed & bit) {
            s.Closed &= ~bit;
            s.FirstCurrent = n;
        } else if (s.Mode == 2 && (s.Second & bit)) {
            s.Second &= ~bit;
            s.FirstCurrent = n;
        } else {
            // Closing the last open panel does not stick, because NormalizeBoardState then opens
            // panel 0 again.
            s.Closed |= bit;
        }
    } else if (s.Closed & bit) {
        s.Closed &= ~bit;
        s.Second |= bit;
        s.Mode = 2;
        s.SecondCurrent = n;
        // The panel cannot stay the first board's current one.
        if (s.FirstCurrent == n) s.FirstCurrent = Highest(kAllBoardPanels & ~(s.Closed | s.Second));
    } else if (s.Mode == 2 && (s.Second & bit)) {
        s.Closed |= bit;
        s.Second &= ~bit;
    } else {
        // Outside mode 2 the old Second set has no meaning, so the new set starts with this panel
        // alone.
        const uint32_t second = (s.Mode == 2 ? s.Second : 0) | bit;
        if ((s.Closed | second) == kAllBoardPanels) {
            // No panel would be left on the first board.
            s.Second = 0;
            // The single board changes to the right side instead of splitting. If only panel 3 is
            // open, 6453 leads here.
            s.Mode = 1;
            s.FirstCurrent = n;
        } else {
            s.Second = second;
            s.Mode = 2;
            // A current panel must be picked from those left on the first board, or
            // NormalizeBoardState would take the moved panel out of Second again.
            s.FirstCurrent = Highest(kAllBoardPanels & ~(s.Closed | s.Second));
            s.SecondCurrent = n;
        }
    }
    NormalizeBoardState(s);
    return true;
}

int32_t BoardWidthOf(int32_t setting, int32_t board, int32_t screenWidth) {
    const uint32_t word = (uint32_t(setting) >> (board ? 16 : 0)) & 0xFFFF;
    // Keeps the upper limit from falling below the minimum, which std::clamp requires; a screen
    // 150 wide gives 100, not 75.
    const int32_t maximum = std::max(kMinBoardWidth, screenWidth / 2);
    if (word == 0) return std::min(ScaledUi(kDefaultBoardWidth), maximum);
    // A width from a damaged or foreign file is held to the screen.
    return std::clamp(int32_t(int16_t(word)), kMinBoardWidth, maximum);
}

// ---- the board ----

TControlBoard::TControlBoard(TComponent* owner, int32_t board) : TCustomControl(owner), Board(board ? 1 : 0) {
    Name = Board ? "SecondControlBoard" : "ControlBoard";
}

TControlBoard::~TControlBoard() {
    for (TPanel* host : hosts)
        if (host && host->GetParent() == this) host->SetParent(nullptr);
    // Clears the registration so that ShowBoardPanel cannot call a destroyed board.
    if (firstBoard == this) firstBoard = nullptr;
    if (secondBoard == this) secondBoard = nullptr;
}

const TClassInfo& TControlBoard::ClassInfo() {
    static const TClassInfo info{"TControlBoard", &TCustomControl::ClassInfo(), {}, {}, {}};
    return info;
}

const TMessageTable& TControlBoard::Messages() {
    static const TMessageTable table(
            &TCustomControl::Messages(),
            {On<&TControlBoard::WMSize>(WM_SIZE), On<&TControlBoard::FNKeyDown>(FN_BASE + WM_KEYDOWN)});
    return table;
}

TPanel* TControlBoard::PanelHost(int32_t panel) {
    if (!ValidPanel(panel)) return nullptr;
    TPanel*& host = hosts[size_t(panel)];
    if (!host) {
        // Created without an owner or parent, so the host outlives the boards until
        // FreeBoardPanelHosts deletes it.
        host = new TPanel(nullptr);
        host->Name = "Host" + std::to_string(panel);
        host->SetBevelOuter(bvNone);
        host->SetCaption(BoardPanelName(panel));
        host->Visible = false;
    }
    return host;
}

void TControlBoard::SelectPanel(int32_t panel) {
    if (!ValidPanel(panel)) return;
    if (Board == 0 && (ViewOptions.DisabledPanels & (1u << panel))) return;
    TPanel* host = PanelHost(panel);
    // Current alone is not enough to skip the work, since the other board may have taken the host
    // in the meantime.
    if (Current == panel && host->GetParent() == this && host->Visible) return;
    Current = panel;
    if (Board == 0)
        ViewOptions.FirstPanel = panel;
    else
        ViewOptions.SecondPanel = panel;
    // The host moves here when the other board showed it.
    if (host->GetParent() != this) host->SetParent(this);
    // Only hosts parented here are switched, which leaves the other board's visible panel alone.
    for (int32_t p = 0; p < kBoardPanelCount; ++p)
        if (hosts[size_t(p)] && hosts[size_t(p)]->GetParent() == this) hosts[size_t(p)]->SetVisible(p == panel);
    Relayout();
}

void TControlBoard::Relayout() {
    if (!LayoutAllowed || Width <= 0 || Height <= 0) return;
    const int32_t title = ScaledUi(24);
    // Current can still name a panel whose host has moved away; the parent test stops this board
    // from resizing it there.
    if (ValidPanel(Current) && hosts[size_t(Current)] && hosts[size_t(Current)]->GetParent() == this)
        hosts[size_t(Current)]->SetBounds(0, title, Width, std::max(0, Height - title));
    Invalidate();
}

void TControlBoard::Paint() {
    const RECT r = GetClientRect();
    Canvas->Brush->SetColor(clBtnFace);
    Canvas->FillRect(r);
    if (ValidPanel(Current)) {
        const std::string name(BoardPanelName(Current));
        Canvas->TextOutA(ScaledUi(6), ScaledUi(4), name);
    }
}

void TControlBoard::WMSize(TMessage& m) {
    TWinControl::WMSize(m);
    if (LayoutAllowed) Relayout();
}

void TControlBoard::FNKeyDown(TMessage& m) {
    // Delete on the board never reaches the document: the focus goes back
    // to the main window.
    if (MessageKey(m) == VK_DELETE && MainWindow) {
        ::SetFocus(MainWindow);
        m.Result = 1;
        return;
    }
    TWinControl::FNKeyDown(m);
}

void ShowBoardPanel(int32_t panel) {
    if (!ValidPanel(panel)) return;
    // Second-board bits count only in mode 2. If no second board is registered, the panel is shown
    // on the first.
    const bool onSecond = ViewOptions.ControlBoard[1] == 2 && (ViewOptions.SecondPanePanels & (1u << panel));
    TControlBoard* board = onSecond && secondBoard ? secondBoard : firstBoard;
    if (board) board->SelectPanel(panel);
}

TControlBoard* ControlBoard() { return firstBoard; }
TControlBoard* SecondControlBoard() { return secondBoard; }

void SetControlBoards(TControlBoard* first, TControlBoard* second) {
    firstBoard = first;
    secondBoard = second;
}

void FreeBoardPanelHosts() {
    for (TPanel*& host : hosts) {
        delete host;
        // With the entry null again, PanelHost makes a new host the next time the panel is needed.
        host = nullptr;
    }
}

}  // namespace vlx
