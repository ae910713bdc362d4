/*
 * Edits the selected toolbar by dragging while customisation runs. StartDrag records the item in
 * the one shared drag object, DragOver gets a list position from DropTargetAt and a verdict from
 * DropAccepted and moves the bar's insertion marker, and DragDrop works out the target again and
 * hands it to DropItem, which changes the list. A drag that ends unaccepted passes through
 * Finished to EndDragWithoutTarget, which may take the command off the bar. Changes land in the
 * active toolbar settings and raise the customizer's Modified flag. The last functions serve the
 * row grip of side bars and the selection frame.
 */
#include "ui/shell/toolbar_dragging.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "ui/shell/command_bar.h"
#include "ui/shell/command_bar_combo.h"
#include "ui/shell/commands.h"
#include "ui/shell/toolbar_images.h"
#include "ui/shell/toolbar_settings.h"

namespace vlx {

namespace {

// The bar id that SelectionFrameColours treats apart from the others.
constexpr int32_t kFrameBar = 30;

// The list position of a bar item; -1 for anything else.
int32_t ListIndexOf(const TControl* item) {
    if (auto* button = dynamic_cast<const TCommandBarButton*>(item)) return button->ListIndex;
    if (auto* combo = dynamic_cast<const TCommandBarComboBox*>(item)) return combo->ListIndex;
    return -1;
}

TCommandBar* BarOf(const TControl* item) { return item ? dynamic_cast<TCommandBar*>(item->Parent) : nullptr; }

// The bar itself, its overflow bar and the bar it overflows from.
bool SameBarFamily(const TCommandBar* bar, const TCommandBar* other) {
    if (!bar || !other) return false;
    // OverflowBar() may be null here without harm, because other has already been found non-null.
    return other == bar || other == bar->OverflowBar() || other == bar->OwnerBar;
}

bool OnPalette(const TControl* item) {
    const TCommandBar* palette = ToolbarCustomizer().PaletteBar;
    const TCommandBar* bar = BarOf(item);
    return palette && bar && (bar == palette || bar == palette->OverflowBar());
}

// The list of a bar as its custom list, made from the default list first.
std::vector<int32_t>& EditedList(int32_t barId) {
    // The returned reference points into the settings, so callers change the stored list directly.
    // barId is used as an index unchecked and must be a valid bar id.
    TToolbarSettings& settings = ActiveToolbarSettings();
    auto& custom = settings.CustomLists[size_t(barId)];
    if (!custom) {
        const std::span<const int32_t> list = settings.BarList(barId);
        custom = std::vector<int32_t>(list.begin(), list.end());
    }
    return *custom;
}

// The number of entries before the list's end mark.
size_t ListLength(const std::vector<int32_t>& list) {
    // Without an end mark this is the whole size, so positions up to it are valid for inserting
    // either way.
    return size_t(std::find(list.begin(), list.end(), kBarListEnd) - list.begin());
}

void MarkChanged() {
    ActiveToolbarSettings().Changed = 1;
    ToolbarCustomizer().Modified = true;
}

bool ScreenRectHolds(TControl* control, POINT point) {
    // A missing or hidden control holds no point. The right and bottom edges are exclusive, so
    // touching controls never both claim a point.
    if (!control || !control->Visible) return false;
    const POINT topLeft = control->ClientToScreen(POINT{0, 0});
    return point.x >= topLeft.x && point.x < topLeft.x + control->Width && point.y >= topLeft.y &&
           point.y < topLeft.y + control->Height;
}

// The item highlighted while it is dragged: a button and its partner
// checked, a combo box in the highlight colours (the window colours again
// afterwards).
void Highlight(TControl* item, bool on) {
    if (auto* button = dynamic_cast<TCommandBarButton*>(item)) {
        button->SetCheckState(on ? 1 : 0);
        if (button->Partner) button->Partner->SetCheckState(on ? 1 : 0);
    } else if (auto* combo = dynamic_cast<TCommandBarComboBox*>(item)) {
        combo->SetColor(on ? clHighlight : clWindow);
        combo->Font->SetColor(on ? clHighlightText : clWindowText);
    }
}

void SetMarker(TCommandBar* bar, int32_t x, int32_t y) {
    // Drag-over events repeat while the pointer rests, so an unchanged marker must not repaint the
    // bar. The handlers pass -1, 0 when there is no accepted target.
    if (!bar || (bar->DropMarkerX == x && bar->DropMarkerY == y)) return;
    bar->DropMarkerX = x;
    bar->DropMarkerY = y;
    bar->Invalidate();
}

// The bar a drag event of sender (the bar or one of its items) is for, and
// the event's point in that bar's coordinates.
TCommandBar* EventBar(TObject* sender, int32_t& x, int32_t& y) {
    auto* control = dynamic_cast<TControl*>(sender);
    if (!control) return nullptr;
    auto* bar = dynamic_cast<TCommandBar*>(control);
    if (!bar) bar = BarOf(control);
    if (!bar) return nullptr;
    // Items report points in their own coordinates; going through the screen turns them into bar
    // coordinates, which DropTargetAt expects. x and y are changed in place.
    if (control != bar) {
        const POINT p = bar->ScreenToClient(control->ClientToScreen(POINT{x, y}));
        x = p.x;
        y = p.y;
    }
    return bar;
}

TCommandBarDragControlObject& TheDragObject() {
    static TCommandBarDragControlObject object(nullptr);
    return object;
}

class TToolbarDragEvents final : public TObject {
public:
    void DragOver(TObject* sender, TObject* source, int32_t x, int32_t y, TDragState state, bool& accept) {
        // Set first, so that each early return below refuses the drop.
        accept = false;
        TCommandBar* bar = EventBar(sender, x, y);
        auto* item = dynamic_cast<TControl*>(source);
        if (!bar || !item || !IsEditableBar(bar)) return;
        Highlight(item, true);
        const TDropTarget target = DropTargetAt(bar, x, y);
        accept = DropAccepted(bar, item, target);
        // On leaving, the marker goes even if the last point was acceptable; otherwise it would
        // stay on a bar the pointer has left.
        if (state == dsDragLeave || !accept)
            SetMarker(bar, -1, 0);
        else
            SetMarker(bar, target.MarkerX, target.MarkerY);
    }
    void DragDrop(TObject* sender, TObject* source, int32_t x, int32_t y) {
        TCommandBar* bar = EventBar(sender, x, y);
        auto* item = dynamic_cast<TControl*>(source);
        if (!bar || !item) return;
        SetMarker(bar, -1, 0);
        // The target is worked out afresh from the drop point, and DropItem checks it again, so
        // nothing has to be remembered from the last DragOver.
        DropItem(bar, item, DropTargetAt(bar, x, y));
    }
    void StartDrag(TObject* sender, TDragObject*& object) {
        auto* item = dynamic_cast<TControl*>(sender);
        if (!item) return;
        // GetDragCursor and Finished know the dragged item only through this field; Finished
        // clears it again.
        TheDragObject().Control = item;
        object = &TheDragObject();
        Highlight(item, true);
    }
    void EndDrag(TObject* sender, TControl*, int32_t, int32_t) { Highlight(dynamic_cast<TControl*>(sender), false); }
};

TToolbarDragEvents& DragEvents() {
    static TToolbarDragEvents events;
    return events;
}

}  // namespace

int32_t TCommandBarDragControlObject::GetDragCursor(bool accepted, int32_t x, int32_t y) {
    if (accepted) return crDrag;
    // From here the drop is refused, and the tests tell "nothing happens" from "the item is
    // removed". The areas match those EndDragWithoutTarget spares, so the point must be in screen
    // coordinates.
    if (!Control || OnPalette(Control)) return crNo;
    TCommandBar* bar = BarOf(Control);
    const POINT p{x, y};
    if (ScreenRectHolds(bar, p)) return crNo;
    if (bar && bar->OverflowShown && ScreenRectHolds(bar->OverflowBar(), p)) return crNo;
    if (bar && bar->IsOverflowBar && ScreenRectHolds(bar->OwnerBar, p)) return crNo;
    return crRemoveItem;
}

void TCommandBarDragControlObject::Finished(TControl* target, int32_t x, int32_t y, bool accepted) {
    // Kept in a local because Control is cleared before the removal runs, leaving the shared
    // object empty for the next drag.
    TControl* item = Control;
    TDragControlObject::Finished(target, x, y, accepted);
    Control = nullptr;
    if (accepted || !item) return;
    POINT cursor{};
    // EndDragWithoutTarget compares screen rectangles, so the cursor is read in screen coordinates
    // instead of using x and y.
    GetCursorPos(&cursor);
    EndDragWithoutTarget(item, cursor);
}

void WireToolbarDragging(TCommandBar* bar, TControl* control, bool draggable) {
    // The events hold a plain pointer to this static object, which outlives the drags, so nobody
    // has to free it.
    TToolbarDragEvents* events = &DragEvents();
    TControl* target = control ? control : bar;
    if (!target) return;
    target->OnDragOver = {static_cast<TDragOverEvent::TCode>(&TToolbarDragEvents::DragOver), events};
    target->OnDragDrop = {static_cast<TDragDropEvent::TCode>(&TToolbarDragEvents::DragDrop), events};
    if (!control) return;
    control->OnStartDrag = {static_cast<TStartDragEvent::TCode>(&TToolbarDragEvents::StartDrag), events};
    control->OnEndDrag = {static_cast<TEndDragEvent::TCode>(&TToolbarDragEvents::EndDrag), events};
    control->SetDragMode(draggable ? 1 : 0);
}

TToolbarCustomizer& ToolbarCustomizer() {
    static TToolbarCustomizer customizer;
    return customizer;
}

bool IsEditableBar(const TCommandBar* bar) {
    if (!bar || !CommandManager().ToolbarCustomizing || !bar->Customizable) return false;
    // An overflow bar counts under its owner's id, so the overflow window of the selected bar can
    // be edited too. The range test keeps the id usable as an index into the settings.
    const int32_t id = bar->IsOverflowBar && bar->OwnerBar ? bar->OwnerBar->BarId : bar->BarId;
    return id >= 0 && id < kCommandBarCount && id == ToolbarCustomizer().SelectedBar;
}

TDropTarget DropTargetAt(TCommandBar* bar, int32_t x, int32_t y) {
    TDropTarget target;
    if (!bar || x < 0 || y < 0 || x >= bar->Width || y >= bar->Height) return target;
    const TToolbarMetrics& m = ToolbarMetrics();
    const int32_t pitch = m.ButtonSize + m.ButtonGap;
    // With 32 pixel buttons and a gap of 4 the pitch is 36: y = 50 gives row (50 - 4) / 36 = 1,
    // whose band starts at 40. The clamp sends points below the last used row to that row.
    const int32_t row = std::clamp((y - m.ButtonGap) / pitch, 0, std::max(0, bar->RowsUsed - 1));
    const int32_t bandTop = m.ButtonGap + row * pitch;
    target.Index = kDropAtEnd;
    target.MarkerX = m.ButtonGap;
    target.MarkerY = bandTop;
    const int32_t count = bar->GetControlCount();
    int32_t bestChild = -1;
    int32_t bestDistance = INT32_MAX;
    RECT best{};
    // Finds the item of the row nearest to x. Running backwards with a strict comparison lets the
    // later item win when two are equally far.
    for (int32_t i = count - 1; i >= 0; --i) {
        TControl* item = bar->GetControl(i);
        auto* button = dynamic_cast<TCommandBarButton*>(item);
        if (!(button && !button->IsArrowPart) && !dynamic_cast<TCommandBarComboBox*>(item)) continue;
        if (!item->Visible) continue;
        RECT r{item->Left, item->Top, item->Left + item->Width, item->Top + item->Height};
        // A button and its arrow part count as one item, so the marker cannot fall between them.
        if (button && button->Partner && button->HasArrowPart) r.right = button->Partner->Left + button->Partner->Width;
        const int32_t centre = (r.top + r.bottom) / 2;
        if (centre < bandTop || centre >= bandTop + m.ButtonSize) continue;
        // Zero inside the item, otherwise the pixels to its nearest edge: for an item from 40 to
        // 72, x = 39 and x = 72 both give 1.
        const int32_t distance = x < r.left ? r.left - x : x >= r.right ? x - r.right + 1 : 0;
        if (distance < bestDistance) {
            bestDistance = distance;
            bestChild = i;
            best = r;
        }
    }
    if (bestChild >= 0) {
        TControl* item = bar->GetControl(bestChild);
        // The left half inserts before the item, the right half after it. For an item from 40 to
        // 72, x = 55 compares 15 with 17 and goes before; x = 56 compares 16 with 16 and goes
        // after.
        if (x - best.left < best.right - x) {
            target.MarkerX = best.left - m.ButtonGap / 2;
            target.Index = ListIndexOf(item);
        } else {
            target.MarkerX = best.right + m.ButtonGap / 2;
            int32_t next = bestChild + 1;
            auto* button = dynamic_cast<TCommandBarButton*>(item);
            // The arrow part belongs to the item just passed, so the position is read from the
            // control behind it.
            if (button && button->Partner && next < count && bar->GetControl(next) == button->Partner) ++next;
            target.Index = next < count ? ListIndexOf(bar->GetControl(next)) : kDropAtEnd;
        }
        target.MarkerY = best.top;
    }
    if (target.Index == kDropAtEnd) {
        // The end of the visible bar is not the end of the list while items have overflowed: the
        // drop belongs before the first of them, not after the last.
        if (TCommandBar* inner = bar->OverflowBar(); inner && inner->GetControlCount() > 0)
            target.Index = ListIndexOf(inner->GetControl(0));
    }
    return target;
}

bool DropAccepted(const TCommandBar* bar, const TControl* item, const TDropTarget& target) {
    if (!IsEditableBar(bar) || target.Index < 0) return false;
    if (OnPalette(item)) return true;
    if (!SameBarFamily(bar, BarOf(item))) return false;
    const int32_t barId = bar->IsOverflowBar && bar->OwnerBar ? bar->OwnerBar->BarId : bar->BarId;
    // Reads the list in force without making a custom copy, so merely hovering leaves the settings
    // untouched.
    const std::span<const int32_t> list = ActiveToolbarSettings().BarList(barId);
    const int32_t length = int32_t(std::find(list.begin(), list.end(), kBarListEnd) - list.begin());
    const int32_t to = target.Index == kDropAtEnd ? length : target.Index;
    const int32_t from = ListIndexOf(item);
    // Dropping an item before itself or before its follower changes nothing. For from = 3 the
    // positions 3 and 4 are therefore refused, while 2 and 5 are accepted.
    return to < from || to > from + 1;
}

bool DropItem(TCommandBar* bar, const TControl* item, const TDropTarget& target) {
    if (!DropAccepted(bar, item, target)) return false;
    const int32_t barId = ToolbarCustomizer().SelectedBar;
    std::vector<int32_t>& list = EditedList(barId);
    const int32_t length = int32_t(ListLength(list));
    // Held to the length, so the command goes in before the end mark.
    int32_t to = target.Index == kDropAtEnd ? length : std::min(target.Index, length);
    const int32_t command = int32_t(item->Tag);
    if (OnPalette(item)) {
        list.insert(list.begin() + to, command);
        TToolbarSettings& settings = ActiveToolbarSettings();
        // A longer list may need a wider bar. A stored width of 0 or less means the default
        // applies; the width is only ever raised here, to the new minimum.
        const int32_t stored = settings.BarWidths[size_t(barId)];
        const int32_t width = stored > 0 ? stored : settings.DefaultBarWidth(barId);
        if (width < settings.MinBarWidth(barId)) settings.BarWidths[size_t(barId)] = settings.MinBarWidth(barId);
    } else {
        const int32_t from = ListIndexOf(item);
        if (from < 0 || from >= length) return false;
        list.erase(list.begin() + from);
        // Erasing shifts the later entries down by one. Moving B from 1 to 4 in A B C D E leaves A
        // C D E, and inserting at 3 gives A C D B E, still before E.
        if (from < to) --to;
        list.insert(list.begin() + to, command);
    }
    MarkChanged();
    return true;
}

bool EndDragWithoutTarget(const TControl* item, POINT cursor) {
    TToolbarCustomizer& customizer = ToolbarCustomizer();
    TCommandBar* bar = BarOf(item);
    if (!bar || OnPalette(item) || customizer.RemovalLocked || customizer.SelectedBar < 0) return false;
    if (ScreenRectHolds(bar, cursor)) return false;
    if (TCommandBar* inner = bar->OverflowBar(); inner && bar->OverflowShown && ScreenRectHolds(inner, cursor))
        return false;
    if (bar->IsOverflowBar && ScreenRectHolds(bar->OwnerBar, cursor)) return false;
    std::vector<int32_t>& list = EditedList(customizer.SelectedBar);
    const int32_t length = int32_t(ListLength(list));
    const int32_t at = ListIndexOf(item);
    const int32_t command = int32_t(item->Tag);
    // The item's own position is tried first, so that of two equal commands the dragged one goes.
    // If the list no longer matches that position, the first equal command before the end mark is
    // removed.
    if (at >= 0 && at < length && list[size_t(at)] == command) {
        list.erase(list.begin() + at);
    } else if (const auto found = std::find(list.begin(), list.begin() + length, command);
               found != list.begin() + length) {
        list.erase(found);
    } else {
        return false;
    }
    MarkChanged();
    return true;
}

bool OnRowGrip(const TCommandBar* bar, int32_t x, int32_t y) {
    if (!bar || bar->Side == 0 || bar->IsOverflowBar || !IsEditableBar(bar)) return false;
    // The grip is a strip of height gap along the bottom edge, ending the same distance short of
    // both sides.
    const int32_t gap = ToolbarMetrics().Scaled(2);
    return x >= gap && x < bar->Width - gap && y >= bar->Height - gap && y < bar->Height;
}

int32_t RowsForResize(int32_t y, int32_t grab, const TToolbarMetrics& m) {
    const int32_t pitch = m.ButtonSize + m.ButtonGap;
    // Adding the grab distance turns the pointer back into the bar's edge. Only whole rows count:
    // with pitch 36 and gap 4, an edge at 111 gives 107 / 36 = 2 rows and one at 112 gives 3. The
    // result is at least 1.
    const int32_t span = y + grab - m.ButtonGap;
    return std::max(1, span < 0 ? 0 : span / pitch);
}

void FinishRowResize(const TCommandBar* bar, int32_t rows) {
    if (!bar || bar->BarId < 0 || bar->BarId >= kCommandBarCount) return;
    TToolbarCustomizer& customizer = ToolbarCustomizer();
    rows = std::max(1, rows);
    // Without the callback the rows are written straight into the settings, which must then be
    // marked changed here. Modified is raised either way.
    if (customizer.SetBarRows) {
        customizer.SetBarRows(bar->BarId, rows);
    } else {
        ActiveToolbarSettings().SideRows[size_t(bar->BarId)] = rows;
        ActiveToolbarSettings().Changed = 1;
    }
    customizer.Modified = true;
}

void FitRowsOnGripDoubleClick(const TCommandBar* bar) {
    if (!bar || bar->BarId < 0) return;
    // Neither Changed nor Modified is touched here; that is left to the callback.
    if (ToolbarCustomizer().FitBarRows) ToolbarCustomizer().FitBarRows(bar->BarId);
}

TSelectionFrame SelectionFrameColours(const TCommandBar* bar) {
    TSelectionFrame frame;
    if (!bar) return frame;
    const bool overflow = bar->IsOverflowBar != 0;
    const bool sidePosition = bar->Side != 0;
    const int32_t id = overflow && bar->OwnerBar ? bar->OwnerBar->BarId : bar->BarId;
    // Left and right edges are drawn only if the bar has that border. A bar with RightSide set
    // gets red on the left, another on the right; an overflow bar outside the side positions has
    // both blue, and bar 30 in a side position has a blue right edge.
    if (bar->Borders & kBarBorderLeft)
        frame.Left = bar->RightSide && (!overflow || sidePosition) ? kFrameRed : kFrameBlue;
    if (bar->Borders & kBarBorderRight)
        frame.Right = !bar->RightSide && (id != kFrameBar || !sidePosition) && (!overflow || sidePosition) ? kFrameRed
                                                                                                           : kFrameBlue;
    if (bar->Borders & kBarBorderTop) frame.Top = kFrameBlue;
    // Does not depend on Borders. Red appears just for a side position that is not an overflow
    // bar, the same two conditions OnRowGrip sets for the resize grip.
    if (sidePosition || overflow || id == kFrameBar) frame.Bottom = !sidePosition || overflow ? kFrameBlue : kFrameRed;
    return frame;
}

}  // namespace vlx
