#pragma once
// Toolbar editing by dragging while the toolbars are customised: the bar
// selected in the customisation dialog takes commands dragged from the
// dialog's palette bar, moves its own items, loses items dragged off it,
// and in the side positions changes its number of rows by its bottom edge.
// Every change goes into the active toolbar settings as the bar's custom
// list (a copy of the default list on the first change).

#include <cstdint>
#include <functional>

#include "platform/user/user_defs.h"
#include "ui/framework/control_drag.h"

namespace vlx {

class TCommandBar;
class TControl;
struct TToolbarMetrics;

// What the customisation dialog offers the bars. Until the Customize
// Toolbars dialog exists, tests and the dialog's stand-in fill it.
struct TToolbarCustomizer {
    // The id of the bar selected in the dialog; -1 none.
    int32_t SelectedBar = -1;
    // The dialog's palette bar.
    TCommandBar* PaletteBar = nullptr;
    // The dialog's modified flag.
    bool Modified = false;
    // The main window's lock against removing items by dragging them off.
    bool RemovalLocked = false;
    // Sets the rows of a bar in a side position; fits a bar's rows to its
    // items. Unset: the settings' side rows are set, fitting does nothing.
    std::function<void(int32_t barId, int32_t rows)> SetBarRows;
    std::function<void(int32_t barId)> FitBarRows;
};
TToolbarCustomizer& ToolbarCustomizer();

// Customisation runs, the bar may be customised and is the selected one.
bool IsEditableBar(const TCommandBar* bar);

// A drop target: the list position to insert before (kDropAtEnd at the
// end, -1 not on the bar) and the insertion marker's top left corner.
inline constexpr int32_t kDropAtEnd = INT32_MAX;
struct TDropTarget {
    int32_t Index = -1;
    int32_t MarkerX = 0;
    int32_t MarkerY = 0;
};
TDropTarget DropTargetAt(TCommandBar* bar, int32_t x, int32_t y);

// Whether a dragged item (a button or combo box of a bar) is accepted at
// the target: one from the palette always, one of this bar only when it
// would really move.
bool DropAccepted(const TCommandBar* bar, const TControl* item, const TDropTarget& target);
// The drop: the bar's custom list changes, the settings are marked changed
// and the dialog modified. False when nothing changed.
bool DropItem(TCommandBar* bar, const TControl* item, const TDropTarget& target);
// The end of a drag that found no target: the item's command leaves the
// selected bar unless it came from the palette, removal is locked, or the
// cursor (screen) lies over the item's bar or its open overflow window (or
// the owner bar of an overflow item). True when removed.
bool EndDragWithoutTarget(const TControl* item, POINT cursor);

// The drag object of toolbar editing, one for every drag. Its cursor says
// insert (11) where the drop is accepted, not allowed (7) for a palette
// command or over the item's own bar, and remove (40) elsewhere; a drag
// that ends without a drop takes the item off its bar.
inline constexpr int32_t crRemoveItem = 40;
class TCommandBarDragControlObject final : public TDragControlObject {
public:
    using TDragControlObject::TDragControlObject;
    int32_t GetDragCursor(bool accepted, int32_t x, int32_t y) override;
    void Finished(TControl* target, int32_t x, int32_t y, bool accepted) override;
};

// Wires the four drag events of toolbar editing into an item of a bar (or
// the drag-over and drop events into the bar itself, item nullptr); the
// item drags at the left button's press when draggable.
void WireToolbarDragging(TCommandBar* bar, TControl* item, bool draggable);

// Row resizing in the side positions: whether a bar point lies on the grip
// along the bottom edge, and the row count for a pointer y (bar
// coordinates) with the grab distance.
bool OnRowGrip(const TCommandBar* bar, int32_t x, int32_t y);
int32_t RowsForResize(int32_t y, int32_t grab, const TToolbarMetrics& metrics);
// The release: the dialog sets the bar's side rows; a double click on the
// grip fits them.
void FinishRowResize(const TCommandBar* bar, int32_t rows);
void FitRowsOnGripDoubleClick(const TCommandBar* bar);

// The colours of the editable bar's selection frame, per edge; 0 for an
// edge not drawn.
inline constexpr COLORREF kFrameBlue = 0xFF0000;  // RGB(0, 0, 255)
inline constexpr COLORREF kFrameRed = 0x0000FF;   // RGB(255, 0, 0)
struct TSelectionFrame {
    COLORREF Left = 0, Right = 0, Top = 0, Bottom = 0;
};
TSelectionFrame SelectionFrameColours(const TCommandBar* bar);

}  // namespace vlx
