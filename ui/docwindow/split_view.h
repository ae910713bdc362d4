#pragma once
// The split view's operations on a document window: turning the split on
// and off, swapping the panes, making the other pane live and rendering its
// picture, and the view commands of the split (8125-8133).
//
// The document's view state always belongs to the live pane; the other
// pane's selection, caret, scroll point, zoom and view mode wait in the
// document's SplitPane, and switching panes exchanges the two. The window
// keeps whether it is split and which pane is live (TDocForm::Split), the
// document the ratio (SplitPosition).

#include <cstdint>

namespace vlx {

class TDoc;
class TDocForm;

// Bits of the view options' Flags: the other pane's picture is dimmed; a
// jump to a link or bookmark target shows in the other pane.
inline constexpr int32_t kViewDimInactivePane = 0x2000;
inline constexpr int32_t kViewFollowIntoNextPane = 0x4000;

// The split orientation that new splits take, as the configuration keeps
// it: side by side, else one pane above the other.
bool& SplitSideBySide();

// Turns the split on or off; the window arranges and repaints.
void ToggleSplit(TDocForm& form);
// The two panes change places: the live pane goes to the other side with
// its size.
void SwapPanes(TDocForm& form);
// The other pane becomes the live one with its own state; the pane left
// keeps its state in the document's SplitPane. keepSelection: the live
// selection and caret stay (a jump followed into the other pane).
void SwitchPane(TDocForm& form, bool keepSelection);
// Paints the other pane's picture from its own state (a caret whose
// paragraph went away becomes the live caret), in a bitmap as large as the
// pane within bounds, dimmed to five sixths with the dim option; clears the
// document's flag that asked for it.
void RenderInactivePane(TDocForm& form);

// The split view's commands: 8125 "Split" and 8128 "Close split" toggle,
// 8126 "Swap panes", 8129/8130 the orientation (one above the other, side
// by side), 8133 "Switch to inactive pane". True when the id is one of
// them and was run.
bool RunSplitCommand(TDocForm& form, int32_t id);

// Lets jumps follow into the other pane (FollowIntoOtherPaneHook); the
// window maker's installation calls it.
void InstallSplitViewHooks();

}  // namespace vlx
