// The key messages of the document window: the keys it handles itself, the
// hot keys, the caret keys, key-ups, characters and input-method messages.

#include "ui/docwindow/doc_form_keys.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "document/caret.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/selection_formats.h"
#include "document/text_support.h"
#include "editing/caret_moves.h"
#include "editing/editing_state.h"
#include "editing/table_insert.h"
#include "editing/table_moves.h"
#include "editing/typing.h"
#include "formats/encrypt/encrypt.h"
#include "foundation/list.h"
#include "foundation/settings.h"
#include "platform/kernel/clock.h"
#include "platform/user/ime.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/quick_marks.h"
#include "ui/framework/window_procs.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"
#include "ui/shell/hot_key_manager.h"

namespace vlx {

namespace {

constexpr uint8_t kShiftOnly = kHotKeyModShift;

// The shift state is empty or exactly Shift.
bool ShiftAtMost(uint8_t shift) { return (shift & ~kShiftOnly) == 0; }

bool IsCaretKey(uint16_t key) { return key >= VK_PRIOR && key <= VK_DOWN; }

// A run of PgUp and PgDn presses in one document keeps the caret at one
// rectangle of its window (pixels); any other key ends the run.
struct TPageKeyRun {
    const TDoc* Doc = nullptr;
    TRect CaretRect;
};
TPageKeyRun pageKeyRun;

// The tick fed to the entropy pool last (one value for the program).
int64_t lastEntropyTick = 0;

void FeedEntropy(uint16_t key) {
    EncryptionManager().AddEntropy(uint8_t(key));
    const int64_t now = int64_t(GetTickCount64());
    if (now != lastEntropyTick) {
        EncryptionManager().AddEntropy(uint8_t(now - lastEntropyTick));
        lastEntropyTick = now;
    }
}

// Enter at a table row's end paragraph: a new row after it.
bool EnterAtRowEnd(TDoc& doc) {
    if (doc.HasSelection() || !SelectionInTable(doc) || !IsRowEndPar(doc, doc.Caret.Par)) return false;
    if (doc.RefuseIfReadOnly()) return true;
    const int32_t par = doc.Caret.Par;
    TTableInsertState& request = EditingState(doc).TableInsertState;
    request.Kind = 1;
    request.TablePar = par;
    TTableRow* row = TableRowOf(doc, par);
    request.Source = row ? row->Handle : kNoHandle;
    TTableRow* next = par + 1 < doc.Pars.Count && IsTablePar(doc, par + 1) ? TableRowOf(doc, par + 1) : nullptr;
    request.Before = next ? next->Handle : kNoHandle;
    doc.PendingUndoKind = kUndoFormatTable;
    doc.PerformCmd(kCmdInsertRowOrColumnAt);
    return true;
}

// Tab and Shift+Tab in a table: the next cell (a new row after the last)
// or the previous one.
bool TabInTable(TDoc& doc, uint8_t shift) {
    if (!IsTablePar(doc, doc.Caret.Par)) return false;
    if (doc.RefuseIfReadOnly()) return true;
    if (shift & kHotKeyModShift) {
        SelectPreviousCell(doc, doc.Caret.Par);
    } else {
        doc.PendingUndoKind = kUndoFormatTable;
        doc.PerformCmdData(kCmdNextCellOrNewRow, doc.Caret.Par);
    }
    return true;
}

// Arrow keys on selected pictures and shapes (no text selected): a floating
// one moves by 20 twips, 160 once a run of presses has lasted two seconds;
// with Shift each grows or shrinks on both sides, keeping its proportions,
// while its width and height stay within 360 to 31680 twips. All change in
// one undoable step.
bool ShapeArrowKey(TDoc& doc, TDocFormKeys& keys, uint16_t key, uint8_t shift) {
    if (key < VK_LEFT || key > VK_DOWN || !ShiftAtMost(shift)) return false;
    if (doc.HasSelection() && !SelectionIsObject(doc)) return false;
    TList list;
    CollectSelectedShapes(doc, &list, nullptr, kShapesSelectedToo | kShapesPictures);
    if (list.Count == 0) return false;
    if (doc.RefuseIfReadOnly()) return true;
    const int64_t now = int64_t(GetTickCount64());
    if (keys.ShapeKeyMoveStart == 0) keys.ShapeKeyMoveStart = now;
    const int32_t step = now - keys.ShapeKeyMoveStart > 2000 ? 160 : 20;
    const bool resize = (shift & kHotKeyModShift) != 0;
    std::vector<TShape*> shapes;
    std::vector<TShapeProps> props;
    for (int32_t i = 0; i < list.Count; ++i) {
        TShape* shape = list.ItemAs<TShape>(i);
        if (!shape || shape->Props.WrapType == kWrapInLine) continue;
        TShapeProps copy = shape->Props;
        TRect& b = copy.Bounds;
        if (resize) {
            const int32_t s = key == VK_LEFT || key == VK_DOWN ? -step : step;
            const int64_t w = b.Width();
            const int64_t h = b.Height();
            if (w <= 0 || h <= 0) continue;
            const int64_t dy = s;
            const int64_t dx = (2 * s * w + (s < 0 ? -h : h)) / (2 * h);  // s × w / h, rounded
            const auto fits = [](int64_t v) { return v >= 360 && v <= 31680; };
            if (!fits(w + 2 * dx) || !fits(h + 2 * dy)) continue;
            b = {int32_t(b.Left - dx), int32_t(b.Top - dy), int32_t(b.Right + dx), int32_t(b.Bottom + dy)};
        } else {
            if (doc.ViewMode != kViewPrintLayout) continue;
            const int32_t s = key == VK_LEFT || key == VK_UP ? -step : step;
            if (key == VK_LEFT || key == VK_RIGHT) {
                b = {b.Left + s, b.Top, b.Right + s, b.Bottom};
                copy.SetValue(kSpPosH, 0);
            } else {
                b = {b.Left, b.Top + s, b.Right, b.Bottom + s};
                copy.SetValue(kSpPosV, 0);
            }
        }
        shapes.push_back(shape);
        props.push_back(std::move(copy));
    }
    if (!shapes.empty())
        doc.Perform(kCmdFormatShapes, reinterpret_cast<intptr_t>(&shapes), 0, 0, reinterpret_cast<intptr_t>(&props),
                    kFormatShapesProps);
    return true;
}

// Tab and Backspace at offset 0 of a list paragraph change its level.
bool ListLevelKey(TDoc& doc, uint16_t key) {
    if (!(EditOptions.Flags & kEditTabChangesListLevel) || doc.HasSelection() || doc.Caret.Offset != 0) return false;
    TCommandManager& commands = CommandManager();
    if (key == VK_BACK && commands.IsCommandEnabled(9340)) {
        ExecuteCommand(9340);
        return true;
    }
    if (key == VK_TAB && (commands.IsCommandEnabled(9340) || commands.IsCommandEnabled(9341))) {
        ExecuteCommand(9341);
        return true;
    }
    return false;
}

// Backspace at the start of a numbered paragraph removes the numbering.
bool BackspaceOnNumbering(TDoc& doc) {
    if (doc.HasSelection() || doc.Caret.Offset != 0 || doc.Par(doc.Caret.Par)->Format.List == 0) return false;
    if (!doc.RefuseIfReadOnly()) {
        doc.PendingUndoKind = kUndoLists;
        doc.PerformCmd(kCmdRemoveListFormat);
    }
    return true;
}

// The caret's line reaches the height (view pixels) that a page key aims at.
bool CaretReaches(const TDoc& doc, int32_t y, bool forward) {
    return forward ? doc.CaretPoint.Y + doc.CaretShape.Height > y : doc.CaretPoint.Y <= y;
}

// "Whole Page" and "Two Pages" browse by pages: the caret goes to the start
// of the page before or after (of the spread, at "Two Pages") and the view
// follows it.
void PageBrowse(TDoc& doc, bool forward, bool extend) {
    const int32_t story = CaretStory(doc);
    const TPar& here = *doc.Par(doc.Caret.Par);
    const int32_t line = std::clamp(doc.Caret.Line, 0, std::max(here.LineCount() - 1, 0));
    const TPage* page = here.LineCount() > 0 ? PageOfLine(here.LineAt(line)) : nullptr;
    const int32_t from = page ? doc.Pages.IndexOf(const_cast<TPage*>(page)) : -1;
    if (from < 0) {
        MoveCaret(doc, TCaretUnit::Story, forward, extend);
        return;
    }
    const int32_t step = doc.ZoomMode == kZoomTwoPages ? 2 : 1;
    int32_t to = forward ? from + step : std::max(from - step, 0);
    if (to >= doc.PageCount() && !doc.PaginationComplete) doc.Paginate(doc.PageCount(), to);
    to = std::min(to, doc.PageCount() - 1);
    const TLine* first = to != from ? doc.PageAt(to)->FirstLine(StoryBit(uint8_t(story))) : nullptr;
    const int32_t par = first && first->Par ? first->Par->Index() : -1;
    if (par < 0) {
        MoveCaret(doc, TCaretUnit::Story, forward, extend);
        return;
    }
    TDocPos target = MakePos(par, first->First);
    target.Line = first->Index;
    doc.MoveCaretTo(target, extend ? kMoveExtend : kMoveCollapse, forward ? VK_NEXT : VK_PRIOR);
}

// PgUp and PgDn: the view scrolls by nine tenths of the window and the
// caret goes along, keeping its height in the window through a run of page
// keys; at the top or the bottom of the view, the caret goes to the story's
// start or end.
void PageKey(TDoc& doc, bool forward, bool extend) {
    const int32_t viewHeight = doc.Form ? std::max(doc.Form->ClientHeight, 0) : 0;
    const int32_t maxScroll = std::max(doc.Extent.Y - viewHeight, 0);
    const TStateFlag spotlight(doc, kStateSpotlightHeld);
    if (viewHeight == 0 || (forward ? doc.Scroll.Y >= maxScroll : doc.Scroll.Y <= 0)) {
        MoveCaret(doc, TCaretUnit::Story, forward, extend);
        return;
    }
    if (doc.ViewMode == kViewPrintLayout && (doc.ZoomMode == kZoomWholePage || doc.ZoomMode == kZoomTwoPages)) {
        PageBrowse(doc, forward, extend);
        return;
    }
    doc.ComputeCaretPos();
    if (pageKeyRun.Doc != &doc || IsEmpty(pageKeyRun.CaretRect)) {
        const int32_t height = std::max(doc.CaretShape.Height, 1);
        TRect r{doc.CaretPoint.X - doc.Scroll.X, doc.CaretPoint.Y - doc.Scroll.Y, 0, 0};
        r.Right = r.Left + std::max(doc.CaretShape.Width, 1);
        r.Bottom = r.Top + height;
        if (r.Bottom <= 0 || r.Top >= viewHeight) {
            r.Top = forward ? viewHeight - 10 - height : 10;
            r.Bottom = r.Top + height;
        }
        pageKeyRun = {&doc, r};
    }
    const int32_t page = viewHeight * 9 / 10;
    const int32_t d = forward ? std::min(page, maxScroll - doc.Scroll.Y) : std::min(doc.Scroll.Y, page);
    const TRect& r = pageKeyRun.CaretRect;
    const int32_t scroll = doc.Scroll.Y + (forward ? d : -d);
    const int32_t target = scroll + (r.Top + r.Bottom) / 2;
    {
        // The caret walks the laid-out lines to the height, the view held.
        const TStateFlag noScroll(doc, kStateCaretScrollOff);
        const TStateFlag noRepaint(doc, kStateNoSelectionRepaint);
        const auto distance = [&doc, target] {
            return std::abs(int64_t(doc.CaretPoint.Y) + doc.CaretShape.Height / 2 - target);
        };
        for (int32_t lines = 0; lines < 100000 && !CaretReaches(doc, target, forward); ++lines) {
            const TDocPos before = doc.Caret;
            const int64_t away = distance();
            MoveCaret(doc, TCaretUnit::Line, forward, extend);
            doc.ComputeCaretPos();
            if (SameDocPos(before, doc.Caret)) break;
            // Past a page's foot the line before may lie nearer the height.
            if (CaretReaches(doc, target, forward) && away < distance()) {
                doc.MoveCaretTo(before, extend ? kMoveExtend : kMoveCollapse, forward ? VK_NEXT : VK_PRIOR);
                doc.ComputeCaretPos();
                EditingState(doc).CaretGoalPos = doc.Caret;
                break;
            }
        }
    }
    doc.ScrollToY(scroll);
    doc.Repaint();
}

// ---- Shift+arrows over a block of whole cells

// A whole cell lies inside one of the selection's ranges.
bool CellSelected(const TDoc& doc, const TDocRange& cell) {
    for (const TDocRange& r : doc.Selection->Ranges())
        if (!PosAfter(r.Start, cell.Start) && !PosBefore(r.End, cell.End)) return true;
    return false;
}

// Shift+arrow while whole cells are selected and the anchor lies among
// them: the block grows or shrinks by a column or a row, the anchor's cell
// staying in it; past the table's edge the selection goes on as text.
// False when the selection is no such block.
bool CellBlockStep(TDoc& doc, uint16_t key) {
    if (!doc.HasSelection() || !IsCellSelection(doc)) return false;
    const TDocPos anchor = doc.Anchor;
    if (anchor.Par < 0 || anchor.Par >= doc.Pars.Count || !IsTablePar(doc, anchor.Par) ||
        IsRowEndPar(doc, anchor.Par) || !doc.PosInSelection(anchor))
        return false;
    TDocRange table;
    GetTableRange(doc, anchor.Par, table);
    const std::vector<int32_t> rows = TableRowStarts(doc, anchor.Par);
    if (rows.empty()) return false;
    const auto rowOf = [&rows](int32_t par) {
        return int32_t(std::upper_bound(rows.begin(), rows.end(), par) - rows.begin()) - 1;
    };
    const int32_t lastRow = int32_t(rows.size()) - 1;
    const int32_t anchorRow = std::clamp(rowOf(anchor.Par), 0, lastRow);
    const int32_t rowStart = rows[size_t(anchorRow)];
    const int32_t a = CellIndexOfPar(doc, anchor.Par);
    const int32_t lastCell = CellIndexOfPar(doc, std::max(RowEndPar(doc, rowStart) - 1, rowStart));
    int32_t lo = -1;
    int32_t hi = -1;
    for (int32_t c = 0; c <= lastCell; ++c) {
        TDocRange cell;
        NthCellRange(doc, rowStart, c, cell);
        if (!CellSelected(doc, cell)) continue;
        if (lo < 0) lo = c;
        hi = c;
    }
    if (lo < 0 || a < lo || a > hi) return false;
    int32_t firstSelected = lastRow;
    int32_t lastSelected = 0;
    for (const TDocRange& r : doc.Selection->Ranges()) {
        firstSelected = std::min(firstSelected, rowOf(r.Start.Par));
        lastSelected = std::max(lastSelected, rowOf(r.End.Par));
    }
    int32_t r = firstSelected == anchorRow ? lastSelected : firstSelected;
    // The moving column: the side of the block the caret is on.
    const TDocPos caret = doc.Caret;
    const bool caretInTable = IsTablePar(doc, caret.Par) && !IsRowEndPar(doc, caret.Par);
    const int32_t caretCell = caretInTable ? CellIndexOfPar(doc, caret.Par) : hi;
    int32_t v = caretCell >= hi ? hi : lo;
    const bool caretBefore = PosBefore(caret, anchor);
    const auto extendTo = [&](TDocPos target) {
        target.Line = kLineLater;
        doc.MoveCaretTo(target, kMoveExtend, key);
        return true;
    };
    // A block of one cell: Left and Right step back into the cell as text.
    if (v == a && r == anchorRow && lo == hi) {
        if (key == VK_LEFT && !caretBefore) {
            TDocPos end = doc.Selection->GetRange(doc.Selection->Count() - 1)->End;
            end.Offset = std::max(end.Offset - 1, 0);
            return extendTo(end);
        }
        if (key == VK_RIGHT && caretBefore) {
            TDocPos start = doc.Selection->GetRange(0)->Start;
            start.Offset = std::min(start.Offset + 1, std::max(doc.Par(start.Par)->Length - 1, 0));
            return extendTo(start);
        }
    }
    switch (key) {
        case VK_LEFT:
            if (v > a)
                --hi;
            else if (lo == 0)
                --r;
            else
                --lo;
            v = std::max(0, v - 1);
            break;
        case VK_RIGHT:
            if (v < a)
                ++lo;
            else if (hi < lastCell)
                ++hi;
            else
                ++r;
            v = std::min(lastCell, v + 1);
            break;
        case VK_UP: --r; break;
        default: ++r; break;
    }
    // Out of the table: the selection goes on as text.
    const TDocRange nav = doc.NavigationRange();
    if (r < 0) {
        if (table.Start.Par > nav.Start.Par) {
            TDocPos end;
            PosAtParTextEnd(doc, end, table.Start.Par - 1);
            return extendTo(end);
        }
        return extendTo(table.Start);
    }
    if (r > lastRow) {
        const int32_t after = table.End.Par + (table.End.Offset > 0 ? 1 : 0);
        if (after >= doc.Pars.Count || after > nav.End.Par) return extendTo(nav.End);
        return extendTo(MakePos(after, std::min(1, std::max(doc.Par(after)->Length - 1, 0))));
    }
    int32_t left = 0;
    int32_t right = 0;
    int32_t ignored = 0;
    TDocRange loCell;
    TDocRange hiCell;
    NthCellRange(doc, rowStart, lo, loCell);
    NthCellRange(doc, rowStart, hi, hiCell);
    GetCellEdges(doc, loCell.Start.Par, left, ignored);
    GetCellEdges(doc, hiCell.Start.Par, ignored, right);
    TPooledFragment cells(CellsInColumnSpan(doc, table, std::min(anchorRow, r), left, right, std::max(anchorRow, r)));
    for (int32_t k = cells->Count() - 1; k >= 0; --k)
        if (IsCollapsedRange(*cells->GetRange(k))) cells->Delete(k);
    if (cells->Count() == 0) return true;
    doc.Selection->Assign(*cells);
    doc.SelectionChanged();
    doc.RequestUiRefresh();
    doc.Repaint();
    bool toStart;
    if (key == VK_LEFT || key == VK_RIGHT)
        toStart = cells->Count() == 1 ? caretBefore : v < a;
    else
        toStart = r < anchorRow;
    TDocPos target = toStart ? cells->GetRange(0)->Start : cells->GetRange(cells->Count() - 1)->End;
    target.Line = toStart ? kLineLater : kLineEarlier;
    doc.MoveCaretTo(target, kMoveKeep, key);
    return true;
}

}  // namespace

LRESULT DocKeyDown(TDoc& doc, TDocFormKeys& keys, THotKeyManager& hotKeys, uint16_t key, LPARAM keyData) {
    // Preparation.
    if (IsCaretKey(key)) CancelComposition(doc);
    const bool modifier = key >= VK_SHIFT && key <= VK_MENU;
    if (!modifier) keys.SwallowChar = false;
    if (!modifier) ++keys.KeyDownCount;
    if (!modifier && key != VK_PRIOR && key != VK_NEXT) pageKeyRun = {};
    FeedEntropy(key);
    const uint8_t shift = ShiftStateFromKeyData(keyData);
    keys.LastKeyCode = key;

    // The keys the window takes itself.
    const bool shiftAtMost = ShiftAtMost(shift);
    if (key == VK_RETURN && shift == 0 && EnterAtRowEnd(doc)) return 1;
    if (key == VK_TAB && shiftAtMost && TabInTable(doc, shift)) return 1;
    if (ShapeArrowKey(doc, keys, key, shift)) return 1;
    if ((key == VK_BACK && shift == 0) || key == VK_TAB)
        if (ListLevelKey(doc, key)) return 1;
    if (key == VK_BACK && shift == 0 && BackspaceOnNumbering(doc)) return 1;
    if (modifier) return 0;
    if (keys.PendingDeadChar != 0) {
        // The dead key's character comes first; an Enter runs at its key-up.
        if (key == VK_RETURN) {
            keys.DeferredEnter = true;
            keys.DeferredEnterShift = shift;
            return 1;
        }
        return 0;
    }
    const bool secondStroke = hotKeys.IsPrefixKey(hotKeys.PendingKey);
    const LRESULT taken = hotKeys.HandleKey(shift, key);
    keys.SwallowChar = secondStroke && taken != 0;
    return taken;
}

void DocNavigationKey(TDoc& doc, TDocFormKeys& keys, uint16_t key, LPARAM keyData) {
    const uint8_t shift = ShiftStateFromKeyData(keyData);
    if (key == VK_CAPITAL || key == VK_NUMLOCK) {
        if (keyData & (LPARAM(1) << 30)) return;  // auto-repeat
        if (KeystrokeSoundsOn) PlayEventSound(key == VK_CAPITAL ? 12420 : 12430);
        (key == VK_CAPITAL ? keys.CapsLockPressed : keys.NumLockPressed) = true;
        return;
    }
    if (!IsCaretKey(key) || (shift & kHotKeyModAlt)) return;
    const bool extend = (shift & kHotKeyModShift) != 0;
    const bool ctrl = (shift & kHotKeyModCtrl) != 0;
    TCaretUnit unit = TCaretUnit::Char;
    bool forward = true;
    switch (key) {
        case VK_LEFT:
        case VK_RIGHT:
            unit = ctrl ? TCaretUnit::Word : TCaretUnit::Char;
            forward = key == VK_RIGHT;
            break;
        case VK_UP:
        case VK_DOWN:
            unit = ctrl ? TCaretUnit::Paragraph : TCaretUnit::Line;
            forward = key == VK_DOWN;
            break;
        case VK_HOME:
        case VK_END:
            unit = ctrl ? TCaretUnit::Story : TCaretUnit::LineEdge;
            forward = key == VK_END;
            break;
        default:
            // Ctrl+PgUp and Ctrl+PgDn are hot keys.
            if (!ctrl) PageKey(doc, key == VK_NEXT, extend);
            return;
    }
    if (extend && key != VK_HOME && key != VK_END && CellBlockStep(doc, key)) return;
    TStateFlag singleChar(doc, kStateSingleChar);
    MoveCaret(doc, unit, forward, extend);
}

void DocKeyUp(TDoc& doc, TDocFormKeys& keys, THotKeyManager& hotKeys, uint16_t key, LPARAM keyData) {
    keys.KeyDownCount = 0;
    keys.ShapeKeyMoveStart = 0;
    if (hotKeys.CollectingCode) {
        TMessage m{WM_SYSKEYUP, key, keyData, 0};
        hotKeys.WMSysKeyUp(m);
    }
    if (key != VK_CONTROL) hotKeys.CtrlTapTime = 0;
    if (keys.DeferredEnter) {
        keys.DeferredEnter = false;
        hotKeys.HandleKey(keys.DeferredEnterShift, VK_RETURN);
        return;
    }
    if (key == VK_CONTROL) CountCtrlTap(doc, hotKeys);
}

void DocChar(TDoc& doc, TDocFormKeys& keys, THotKeyManager& hotKeys, uint16_t character, LRESULT& result) {
    keys.PendingDeadChar = 0;
    if (std::exchange(keys.SwallowChar, false)) {
        hotKeys.AltNumpad = false;
        return;
    }
    if (result == 0 && character >= 32 && !hotKeys.AltNumpad && !doc.RefuseIfReadOnly()) {
        TypeChar(doc, keys, character, &result);
        keys.LastKeyCode = 0;
    }
    hotKeys.AltNumpad = false;
}

bool DocImeComposition(TDoc& doc, HWND window, LPARAM lParam) {
    if (lParam == 0) {
        SetCompositionText(doc, nullptr, false);
        return true;
    }
    const DWORD item = (lParam & GCS_RESULTSTR) ? GCS_RESULTSTR : (lParam & GCS_COMPSTR) ? GCS_COMPSTR : 0;
    if (item == 0) return false;
    std::u16string text;
    if (HIMC context = ImmGetContext(window)) {
        const LONG bytes = ImmGetCompositionStringW(context, item, nullptr, 0);
        if (bytes > 0) {
            text.resize(size_t(bytes) / 2);
            const LONG got = ImmGetCompositionStringW(context, item, text.data(), DWORD(text.size() * 2));
            text.resize(got > 0 ? std::min(text.size(), size_t(got) / 2) : 0);
        }
        ImmReleaseContext(window, context);
    }
    SetCompositionText(doc, &text, item == GCS_RESULTSTR);
    return true;
}

void DocImeEndComposition(TDoc& doc) {
    if (Composing(doc)) SetCompositionText(doc, nullptr, false);
}

}  // namespace vlx

namespace vlx {

// ---------------------------------------------------------------- the window's key messages

namespace {

// Esc ends the first of these that runs: a mouse operation of the window or
// its rulers, a mouse tool, full screen, print preview. (An Esc that ended a
// mouse capture as the main window's hot key never comes here.)
void EscChain(TDocForm& form, TDoc& doc) {
    const THotKeyEnvironment& environment = HotKeyManager().Environment;
    if (doc.IsDragInProgress())
        form.SendCancelMode();
    else if (PointerTools.Mode != 0)
        ExecuteCommand(700);
    else if (environment.FullScreen && environment.FullScreen())
        ExecuteCommand(7000);
    else if (doc.PrintPreview)
        ExecuteCommand(290);
    doc.RepaintIfDue();
    form.UpdateCaretWanted();
}

}  // namespace

void TDocForm::WMGetDlgCode(TMessage& m) {
    m.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
}

void TDocForm::WMKeyDown(TMessage& m) {
    const uint16_t key = MessageKey(m);

    auto alive = AliveToken();
    TDoc& doc = *Doc;
    m.Result = 0;
    if (DocKeyDown(doc, Keys, HotKeyManager(), key, m.LParam) != 0 || !*alive) return;
    // The framework's own key-down (the form's key events) comes before the
    // caret keys, so that a handler can still take the key.
    Inherited(m);
    if (!*alive) return;
    if (key == VK_ESCAPE) {
        EscChain(*this, doc);
        return;
    }
    DocNavigationKey(doc, Keys, MessageKey(m), m.LParam);
}

void TDocForm::WMKeyUp(TMessage& m) {
    auto alive = AliveToken();
    DocKeyUp(*Doc, Keys, HotKeyManager(), MessageKey(m), m.LParam);
    if (*alive) Inherited(m);
}

void TDocForm::WMChar(TMessage& m) {
    LRESULT typed = 0;
    DocChar(*Doc, Keys, HotKeyManager(), MessageKey(m), typed);
    m.Result = 0;
}

void TDocForm::WMImeComposition(TMessage& m) {
    if (!DocImeComposition(*Doc, WindowHandle, m.LParam)) Inherited(m);
}

void TDocForm::WMImeEndComposition(TMessage& m) {
    DocImeEndComposition(*Doc);
    Inherited(m);
}

}  // namespace vlx
