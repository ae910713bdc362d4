// Selections a click makes by table and list units: the cell bar inside a
// cell's left edge, the column bar along the first row's top and the row area
// left of the table select a cell, a column or a row (a drag goes on by that
// unit); a click on a list label selects list items.

#include <algorithm>
#include <vector>

#include "document/collapsed_headings.h"
#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "editing/selection_commands.h"
#include "foundation/handles.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_form.h"

namespace vlx {

namespace {

// The first paragraph of a cell box; -1 when it holds no line.
int32_t CellParOf(const TBox* cell) {
    const TLine* line = cell ? cell->FirstLine() : nullptr;
    return line && line->Par ? line->Par->Index() : -1;
}

// The cells of the table round paragraph par that meet the horizontal span
// of the cells of paragraphs a and b (the caller releases it).
TCompoundFragment* ColumnCells(TDoc& doc, int32_t a, int32_t b) {
    // Both paragraphs must lie in the table of a, as only that table is searched. The span is the
    // union of both cells' edges: with a at 0 to 100 and b at 200 to 300 the cells meeting 0 to
    // 300 are taken, so the columns between come along and the order of a and b does not matter.
    int32_t left1 = 0, right1 = 0, left2 = 0, right2 = 0;
    GetCellEdges(doc, a, left1, right1);
    GetCellEdges(doc, b, left2, right2);
    TDocRange table;
    GetTableRange(doc, a, table);
    TCompoundFragment* cells =
            CellsInColumnSpan(doc, table, kUndefined32, std::min(left1, left2), std::max(right1, right2), kUndefined32);
    // Empty ranges are deleted from the back, so that the indexes still to be visited stay valid.
    // One range is left even when all are empty, because the callers read GetRange(0) without
    // asking for the count.
    for (int32_t k = cells->Count() - 1; k >= 0 && cells->Count() > 1; --k)
        if (IsCollapsedRange(*cells->GetRange(k))) cells->Delete(k);
    return cells;
}

bool BothInOneTable(const TDoc& doc, int32_t a, int32_t b) {
    // The bounds are tested first, so the table lookups never get an undefined or outdated
    // paragraph index.
    return a >= 0 && b >= 0 && a < doc.Pars.Count && b < doc.Pars.Count && IsTablePar(doc, a) && IsTablePar(doc, b) &&
           TableFirstPar(doc, a) == TableFirstPar(doc, b);
}

}  // namespace

// Selects the cell, column or row under the pointer and, unless Ctrl took the unit out or a triple
// click chose more, starts a drag by that unit. False comes back before anything is changed: for a
// hit without a table cell, for a row's end mark and for other keys.
bool TDocForm::ClickOnCellBars(const TDocHit& hit, uint32_t keys, bool triple) {
    TDoc& doc = *Doc;
    const int32_t par = CellParOf(hit.Cell);
    if (par < 0 || !IsTablePar(doc, par) || IsRowEndPar(doc, par)) return false;
    // The key state is compared as a whole, so a further key such as Shift makes the method return
    // false.
    const bool ctrl = keys == (MK_LBUTTON | MK_CONTROL);
    if (keys != MK_LBUTTON && !ctrl) return false;
    TPooledFragment range(AcquireFragment());
    uint8_t unit = kUnitCell;
    if (hit.InColumnSelectBar) {
        // ColumnCells hands over a fragment of its own; the pooled holder takes it in place of the
        // one acquired above and releases it.
        range.reset(ColumnCells(doc, par, par));
        unit = kUnitColumn;
    } else if (hit.InRowSelectArea) {
        GetRowRange(doc, par, *range->GetRange(0));
        unit = kUnitRow;
    } else {
        GetCellRange(doc, par, *range->GetRange(0));
    }
    if (ctrl) {
        // A unit already selected leaves the selection; any other joins it.
        doc.KeepSelectionRanges();
        // The new selection is built in a copy, so the kept ranges stay as they were before this
        // click. ExtendByCells adds them again at each step of a Ctrl drag.
        TPooledFragment result(AcquireFragment());
        result->Assign(*doc.KeptRanges);
        const bool remove = doc.HasSelection() && result->ContainsFragment(*range);
        if (remove) {
            result->Subtract(*range);
        } else {
            if (!doc.HasSelection()) result->Clear();
            result->AddFragment(*range);
            result->Normalize();
        }
        doc.Selection->Assign(*result);
        Mouse.SelectionUnit = unit;
        // Only a unit that was added can be dragged on. After a removal neither the selection bit
        // nor the capture is set, so the next mouse move does not extend anything.
        if (!remove) {
            StateBits |= dsMouseSelect;
            SetMouseCapture(true);
        }
    } else if (triple && (hit.InColumnSelectBar || hit.InRowSelectArea)) {
        // A triple click on the column bar or in the row area takes the whole text, one on the
        // cell bar just the table. Both return early, without a capture or a clicked cell, so no
        // drag follows.
        SelectAll(doc);
        if (doc.HasSelection()) {
            doc.Anchor = doc.Selection->GetRange(0)->Start;
            MoveSelectionEnd(doc.Anchor);
        }
        return true;
    } else if (triple) {
        TDocRange table;
        GetTableRange(doc, par, table);
        doc.SelectDocRange(table, 0);
        doc.Anchor = table.Start;
        MoveSelectionEnd(doc.Anchor);
        return true;
    } else {
        doc.Selection->Assign(*range);
        Mouse.SelectionUnit = unit;
        StateBits |= dsMouseSelect;
        SetMouseCapture(true);
    }
    doc.Anchor = doc.Selection->GetRange(0)->Start;
    doc.AdjustSelectionToTables();
    doc.SelectionChanged();
    doc.Repaint();
    doc.RequestUiRefresh();
    // The cell is remembered by paragraph, not by its box, since layout boxes are remade during
    // the drag. ExtendByCells measures every later step from here.
    Mouse.ClickedCell = par;
    MoveSelectionEnd(doc.Anchor);
    return true;
}

// On the cell bar a double click selects the row and starts a drag by rows. Elsewhere it selects
// the whole table and starts none; a point that counts as both cell bar and column bar falls into
// this second case.
bool TDocForm::DoubleClickOnCellBars(const TDocHit& hit, bool ctrl) {
    TDoc& doc = *Doc;
    const int32_t par = CellParOf(hit.Cell);
    if (par < 0 || !IsTablePar(doc, par) || IsRowEndPar(doc, par)) return false;
    const uint32_t flags = ctrl ? uint32_t(kSelectAddToKept) : 0u;
    TDocRange range;
    if (hit.InCellSelectBar && !hit.InColumnSelectBar) {
        GetRowRange(doc, par, range);
        doc.SelectDocRange(range, flags);
        Mouse.ClickedCell = par;
        Mouse.SelectionUnit = kUnitRow;
        StateBits |= dsMouseSelect;
        SetMouseCapture(true);
    } else {
        GetTableRange(doc, par, range);
        doc.SelectDocRange(range, flags);
    }
    doc.Anchor = range.Start;
    MoveSelectionEnd(doc.Anchor);
    return true;
}

// One step of a drag by cells, columns or rows. The selection is worked out anew from the clicked
// cell and the pointer, so it shrinks again when the pointer comes back.
void TDocForm::ExtendByCells(const TDocHit& hit, bool ctrl) {
    TDoc& doc = *Doc;
    TDocPos p = hit.Pos;
    // Beside the table the pointer's cell stands for its row.
    if (p.Par == kUndefined32 || p.Par < 0 || p.Par >= doc.Pars.Count) {
        const int32_t cell = CellParOf(hit.Cell);
        if (cell < 0) return;
        MakeDocPos(cell, 0, p);
    }
    const int32_t clicked = Mouse.ClickedCell;
    // Without a clicked cell that is still in a table there is no unit to extend by, and the drag
    // goes on as a text selection.
    if (clicked < 0 || clicked >= doc.Pars.Count || !IsTablePar(doc, clicked)) {
        ExtendSelectionTo(p, ctrl);
        return;
    }
    // A row's end mark belongs to the table but to no cell, so it counts as outside.
    const bool inside = BothInOneTable(doc, clicked, p.Par) && !IsRowEndPar(doc, p.Par);
    switch (Mouse.SelectionUnit) {
        case kUnitCell:
            // Inside the clicked cell the whole cell stays selected.
            if (inside && CellFirstPar(doc, p.Par) == CellFirstPar(doc, clicked)) {
                TDocRange cell;
                GetCellRange(doc, clicked, cell);
                // The click left the anchor at the start of the cell, so going to the cell's end
                // covers all of it wherever in the cell the pointer is.
                ExtendSelectionTo(cell.End, ctrl);
            } else {
                ExtendSelectionTo(p, ctrl);
            }
            return;
        case kUnitColumn: {
            if (!inside) {
                // Outside the table the column's far end anchors a text
                // selection.
                TPooledFragment cells(ColumnCells(doc, clicked, clicked));
                const bool before = CompareDocPos(p, cells->GetRange(0)->Start) < 0;
                // The anchor goes to the end of the column away from the pointer: its last cell's
                // end when the pointer is before the table, its first cell's start when it is
                // behind. The column thus stays within the text selection.
                doc.Anchor = before ? cells->GetRange(cells->Count() - 1)->End : cells->GetRange(0)->Start;
                ExtendSelectionTo(p, ctrl);
                return;
            }
            TPooledFragment cells(ColumnCells(doc, clicked, p.Par));
            if (ctrl && doc.KeptRanges->Count() > 0 && !IsEmptyFragment(doc.KeptRanges.get())) {
                cells->AddFragment(*doc.KeptRanges);
                cells->Normalize();
            }
            // Most moves stay within the same column; nothing is assigned, announced or painted
            // unless the cells differ.
            if (!doc.Selection->SameAs(*cells)) {
                doc.Selection->Assign(*cells);
                doc.AdjustSelectionToTables();
                doc.SelectionChanged();
                doc.RequestUiRefresh();
                doc.Repaint();
            }
            return;
        }
        case kUnitRow: {
            TDocRange clickedRow;
            GetRowRange(doc, clicked, clickedRow);
            if (!inside) {
                doc.Anchor = CompareDocPos(p, clickedRow.Start) < 0 ? clickedRow.End : clickedRow.Start;
                ExtendSelectionTo(p, ctrl);
                return;
            }
            TDocRange pointerRow;
            GetRowRange(doc, p.Par, pointerRow);
            // The rows run from the earlier start to the later end. With row 3 clicked and the
            // pointer in row 1, the start comes from row 1 and the end from row 3.
            const TDocRange rows{
                    CompareDocPos(clickedRow.Start, pointerRow.Start) <= 0 ? clickedRow.Start : pointerRow.Start,
                    CompareDocPos(clickedRow.End, pointerRow.End) >= 0 ? clickedRow.End : pointerRow.End};
            // The anchor is put back after the selecting call, so that the next step still starts
            // from the clicked row.
            const TDocPos anchor = doc.Anchor;
            if (doc.Selection->Count() != 1 || !SameRange(*doc.Selection->GetRange(0), rows) || ctrl)
                doc.SelectDocRange(rows, ctrl ? uint32_t(kSelectAddToKept) : 0u);
            doc.Anchor = anchor;
            return;
        }
        default: ExtendSelectionTo(p, ctrl); return;
    }
}

// The flag alone does not decide, as the selection may have changed since it was set: each range
// must also start at the beginning of a list paragraph.
bool TDocForm::IsListItemSelection() const {
    const TDoc& doc = *Doc;
    if (!Mouse.ListItemSelection || !doc.HasSelection()) return false;
    for (const TDocRange& r : doc.Selection->Ranges()) {
        if (r.Start.Par < 0 || r.Start.Par >= doc.Pars.Count || r.Start.Offset != 0) return false;
        if (doc.Par(r.Start.Par)->Format.List == 0) return false;
    }
    return true;
}

// Selects whole list paragraphs. A toggle of 0 or more adds or removes that paragraph; otherwise
// mode 3 takes every item of the clicked list in the current story, mode 2 those on the clicked
// item's level, and other modes the clicked item or the list paragraphs of a selection round it.
void TDocForm::SelectListItems(TDocPos p, int32_t mode, int32_t toggle) {
    TDoc& doc = *Doc;
    if (p.Par < 0 || p.Par >= doc.Pars.Count) return;
    // This and the gathering below must come before PlaceCaret, which collapses the selection they
    // read.
    const bool already = IsListItemSelection();
    std::vector<int32_t> items;
    // The list paragraphs of the selection, when the click lies in it or a
    // paragraph is to be toggled.
    if (doc.HasSelection() && (toggle >= 0 || !already)) {
        const bool take = toggle >= 0 || PosInFragmentInclusive(p, *doc.Selection);
        for (int32_t i = 0; take && i < doc.Selection->Count(); ++i) {
            const TDocRange r = *doc.Selection->GetRange(i);
            // A range that ends at offset 0 of a later paragraph does not include that paragraph:
            // from paragraph 4 to the start of 7 the last one is 6.
            const int32_t last = r.End.Offset == 0 && r.End.Par > r.Start.Par ? r.End.Par - 1 : r.End.Par;
            for (int32_t k = std::max(0, r.Start.Par); k <= std::min(last, doc.Pars.Count - 1); ++k)
                if (doc.Par(k)->Format.List != 0) items.push_back(k);
        }
    }
    doc.PlaceCaret(p, kCaretCollapse);
    if (toggle >= 0) {
        const auto it = std::find(items.begin(), items.end(), toggle);
        if (it != items.end())
            items.erase(it);
        else
            items.push_back(toggle);
    } else if (mode == 2 || mode == 3) {
        const TPar& clicked = *doc.Par(p.Par);
        // A clicked paragraph without a list leaves this null, and the loop below ends before its
        // first step.
        const TAutoList* list = clicked.Format.List != 0 ? HandleTo<TAutoList>(THandle(clicked.Format.List)) : nullptr;
        const TDocRange story = CurrentStoryRange(doc);
        for (int32_t k = std::max(0, story.Start.Par); list && k <= std::min(story.End.Par, doc.Pars.Count - 1); ++k) {
            const TPar& par = *doc.Par(k);
            if (par.Format.List != clicked.Format.List) continue;
            if (list->SingleLevel || mode == 3 ||
                list->EffectiveLevel(par.Format.ListLevel) == list->EffectiveLevel(clicked.Format.ListLevel))
                items.push_back(k);
        }
    } else if (already || items.empty()) {
        items.push_back(p.Par);
    }
    // A toggled paragraph was appended last, and a list walk may repeat items gathered from the
    // selection. Items 5 and 8 with 6 toggled on become 5, 6, 8, so the first range is also the
    // first in the text and can give the anchor.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    // Toggling off the last selected item ends here: with no paragraph left there is no list
    // selection either.
    if (items.empty()) {
        doc.ClearSelection(0);
        Mouse.ListItemSelection = false;
    } else {
        TPooledFragment fragment(AcquireFragment());
        fragment->SetCount(int32_t(items.size()));
        for (size_t k = 0; k < items.size(); ++k) *fragment->GetRange(int32_t(k)) = ParRange(doc, items[k]);
        doc.NormalizeSelection(*fragment);
        if (mode >= 2) ExpandToReveal(doc, *fragment);
        doc.Selection->Assign(*fragment);
        doc.Anchor = fragment->GetRange(0)->Start;
        Mouse.ListItemSelection = true;
    }
    doc.SelectionChanged();
    doc.RequestUiRefresh();
    doc.Repaint();
}

void TDocForm::ClickOnListLabel(const TDocHit& hit, uint32_t keys, bool triple) {
    const bool ctrl = keys == (MK_LBUTTON | MK_CONTROL);
    if (ctrl && !triple && IsListItemSelection()) {
        SelectListItems(hit.Pos, 1, hit.Pos.Par);
        return;
    }
    // An old list selection has to go first. SelectListItems then finds neither the flag nor its
    // ranges, and a plain click inside it leaves just the clicked item.
    if (IsListItemSelection()) Doc->ClearSelection(0);
    Mouse.ListItemSelection = false;
    SelectListItems(hit.Pos, triple ? 3 : 1, -1);
}

}  // namespace vlx
