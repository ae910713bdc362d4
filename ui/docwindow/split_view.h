#pragma once
// The split view's operations on a document window: turning the split on
// and off, swapping the panes, making the other pane live and rendering its
// picture, and the view commands of the split (8125-8133).
//
// These stand for the document model's own split operations until the
// model keeps the split state of its views: the state lives in the window
// (TDocForm::Split, the ratio in the document's SplitPosition), the other
// pane shows the live view as it was when it was last rendered, and
// switching panes moves the caret's pane, not a second scroll position.

#include <cstdint>

namespace vlx {

class TDoc;
class TDocForm;

// The split orientation that new splits take, as the configuration keeps
// it: side by side, else one pane above the other.
bool& SplitSideBySide();

// Turns the split on or off; the window arranges and repaints.
void ToggleSplit(TDocForm& form);
// The two panes change places: the live pane goes to the other side with
// its size.
void SwapPanes(TDocForm& form);
// The other pane becomes the live one. keepSelection: the selection stays
// (else the caret's selection is collapsed).
void SwitchPane(TDocForm& form, bool keepSelection);
// Renders the other pane's picture from the live view and clears the
// document's flag that asked for it.
void RenderInactivePane(TDocForm& form);

// The split view's commands: 8125 "Split" and 8128 "Close split" toggle,
// 8126 "Swap panes", 8129/8130 the orientation (one above the other, side
// by side), 8133 "Switch to inactive pane". True when the id is one of
// them and was run.
bool RunSplitCommand(TDocForm& form, int32_t id);

}  // namespace vlx
