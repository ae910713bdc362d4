// The document window's left button: a press places the caret or starts a
// selection by its unit (character, word, sentence, line, paragraph, list
// items), a double click selects a word or a paragraph, a third click
// within the double-click time and distance a paragraph or everything; the
// release follows a link, collapses a click on selected text and ends the
// operation. Cancel mode ends every mouse operation.

#include <algorithm>
#include <cstdlib>

#include "document/collapsed_headings.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/layout/shape.h"
#include "document/layout/view_preview.h"
#include "document/paragraph.h"
#include "document/selection_formats.h"
#include "editing/caret_moves.h"
#include "editing/editing_state.h"
#include "editing/header_footer_editing.h"
#include "editing/hyperlinks.h"
#include "editing/selection_commands.h"
#include "foundation/settings.h"
#include "platform/display/display.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_drag.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/doc_object_drag.h"
#include "ui/framework/app.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/commands.h"
#include "ui/shell/hot_key_manager.h"

namespace vlx {

namespace {

// Event sounds.
constexpr int32_t kSoundMouseClick = 13000;
constexpr int32_t kSoundDoubleClick = 13100;
constexpr int32_t kSoundLinkClick = 10140;
constexpr int32_t kSoundDuraVuzaRelease = 10060;
// The commands the colouring tools run on the selection a drag made.
constexpr int32_t kCmdApplyBrush = 15550;
constexpr int32_t kCmdHighlight = 12500;
constexpr int32_t kCmdFontColour = 12520;
// What a double click off the pages runs: in the gap above a page, Hide/Show
// white space; elsewhere, the page settings.
constexpr int32_t kUiCmdHideShowWhiteSpace = 8110;
constexpr int32_t kUiCmdPageSettings = 260;
// Mouse keys of a message: exactly the left button, with Shift, with Ctrl.
constexpr uint32_t kPlainClick = MK_LBUTTON;
constexpr uint32_t kShiftClick = MK_LBUTTON | MK_SHIFT;
constexpr uint32_t kCtrlClick = MK_LBUTTON | MK_CONTROL;

bool CustomizingToolbars() { return Application() && Application()->CustomizingToolbars; }

}  // namespace

int64_t MouseTicks() { return int64_t(platform::display::Display().Now()); }

// A client point of a window on the screen.
TPoint ScreenPointOf(HWND window, int32_t x, int32_t y) {
    POINT p{x, y};
    if (window) ::ClientToScreen(window, &p);
    return {p.x, p.y};
}

namespace {

// The page whose header or footer area holds the box (with header, only its
// header area), or none.
TPage* HeaderFooterAreaOf(TBox* box, bool header = false) {
    for (TBox* b = box; b && b->Parent; b = b->Parent) {
        if (b->Parent->Kind != kKindPage) continue;
        auto* page = static_cast<TPage*>(b->Parent);
        if (b == page->HeaderBox || (!header && b == page->FooterBox)) return page;
        return nullptr;
    }
    return nullptr;
}

bool ColouringTool(int32_t tool) {
    return tool == kToolFormatBrush || tool == kToolHighlight || tool == kToolFontColor;
}

// The layout line of a position; none when its paragraph is not laid out.
TLine* LineOfPos(TDoc& doc, const TDocPos& pos) {
    if (pos.Par < 0 || pos.Par >= doc.Pars.Count) return nullptr;
    TPar* par = doc.Par(pos.Par);
    if (!par || pos.Line < 0 || pos.Line >= par->LineCount()) return nullptr;
    return par->LineAt(pos.Line);
}

}  // namespace

// Whether the pointer travelled the drag distance from a screen point.
bool MovedPastDragDistance(TPoint from, TPoint to) {
    if (from.X == TDocFormMouse::kMoved) return true;
    return std::abs(int64_t(to.X) - from.X) >= GetSystemMetrics(SM_CXDRAG) ||
           std::abs(int64_t(to.Y) - from.Y) >= GetSystemMetrics(SM_CYDRAG);
}

// The hyperlink field at a hit (a HYPERLINK field, or a PAGEREF or NOTEREF
// with its link switch).
TField* LinkFieldOfHit(const TDocHit& hit) {
    if (hit.HyperlinkField) return hit.HyperlinkField;
    return hit.FieldAt && hit.FieldAt->IsHyperlinkRef() ? hit.FieldAt : nullptr;
}

const TMessageTable& DocFormContextMessages();

const TMessageTable& DocFormMouseMessages() {
    static const TMessageTable table(
            &DocFormContextMessages(),
            {On<&TDocForm::WMLButtonDown>(WM_LBUTTONDOWN), On<&TDocForm::WMLButtonDblClk>(WM_LBUTTONDBLCLK),
             On<&TDocForm::WMLButtonUp>(WM_LBUTTONUP), On<&TDocForm::WMMouseMove>(WM_MOUSEMOVE),
             On<&TDocForm::WMCancelMode>(WM_CANCELMODE), On<&TDocForm::WMTimer>(WM_TIMER)});
    return table;
}

void TDocForm::WMLButtonDown(TMessage& m) {
    HotKeyManager().CtrlTapTime = 0;
    Inherited(m);
    if (!CanUpdate() || CustomizingToolbars()) return;
    TDoc& doc = *Doc;
    const int32_t x = GET_X_LPARAM(m.LParam);
    const int32_t y = GET_Y_LPARAM(m.LParam);
    const uint32_t keys = uint32_t(m.WParam) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL);
    if (WindowHandle && GetFocus() != WindowHandle) ::SetFocus(WindowHandle);
    if (!Doc) return;
    const TPoint screen = ScreenPointOf(WindowHandle, x, y);
    const int64_t now = MouseTicks();
    // A triple click: within the double-click time of the last double click
    // and not moved past the drag distance from it, also when no move came
    // between.
    const bool triple = Mouse.LastDblClickTick != 0 && now - Mouse.LastDblClickTick <= int64_t(GetDoubleClickTime()) &&
                        !MovedPastDragDistance(Mouse.LastDblClickPoint, screen);
    Mouse.LastDblClickTick = 0;
    Mouse.MouseDownPoint = screen;
    switch (PointerTools.Mode) {
        case kToolDuraVuza: StartPanning(x, y); return;
        case kToolMagnifier: ZoomAtPoint(x, y, true, true, 0); return;
        case kToolPickFormat: return;  // the format palette takes it
        default: break;
    }
    TDocHit hit;
    HitTest(x, y, hit);
    const bool alt = GetKeyState(VK_MENU) < 0;
    Mouse.LinkClickPoint = {x, y};
    // The edited shape's wrap points: a vertex moves, a segment takes a new
    // point.
    if (hit.VertexIndex >= 0 && !(keys & MK_CONTROL)) {
        ArmVertexDrag(*this, hit.VertexIndex, hit.ShapePoint);
        SetMouseCapture(true);
        return;
    }
    if (hit.VertexIndex >= 0) {
        DeleteWrapVertex(*this, hit.VertexIndex);
        SetMouseCapture(false);
        return;
    }
    if (hit.VertexIndex < 0 && hit.SegmentNumber >= 1) {
        ArmVertexDrag(*this, -hit.SegmentNumber, hit.ShapePoint);
        SetMouseCapture(true);
        return;
    }
    if (hit.OnShapeAnchor && ArmAnchorDrag(*this)) {
        SetMouseCapture(true);
        return;
    }
    // A sizing handle of a floating shape, the shape itself.
    if (hit.FloatingHandleShape && ArmShapeResize(*this, *hit.FloatingHandleShape, hit.FloatingHandle, x, y)) {
        HideCaretIfShown();
        SetMouseCapture(true);
        return;
    }
    if (hit.FloatingShape && !hit.OnSelection) {
        ClickOnShape(*hit.FloatingShape, keys);
        if (Doc && CollectSelectedShapes(doc, nullptr, nullptr, kShapesSelectedToo | kShapesPictures) > 0 &&
            ArmShapeMove(*this, *hit.FloatingShape, x, y)) {
            HideCaretIfShown();
            SetMouseCapture(true);
        }
        return;
    }
    // A table's handle, or a cell border where no insertion marker shows:
    // its drag.
    if ((hit.OnTableMoveHandle || hit.OnTableResizeHandle || (hit.CellBorder && hit.BorderCell)) &&
        hit.InsertMarker.Kind == 0 &&
        ArmTableDrag(*this, hit, x, y, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0)) {
        HideCaretIfShown();
        StateBits |= dsTableDrag;
        SetMouseCapture(true);
        TrackTableDrag(*this, x, y);
        return;
    }
    // The bars of a table's cells, columns and rows.
    if ((hit.InCellSelectBar || hit.InColumnSelectBar || hit.InRowSelectArea) && !alt &&
        ClickOnCellBars(hit, keys, triple)) {
        CaretGoalX = kUndefined32;
        EditingState(doc).CaretGoalX = kNoCaretGoal;
        if (!(StateBits & kCancelModeBits)) SetMouseCapture(false);
        return;
    }
    if (hit.Pos.Par == kUndefined32 || hit.Pos.Par < 0 || hit.Pos.Par >= doc.Pars.Count) {
        // Nothing to select: the press holds nothing.
        SetMouseCapture(false);
        return;
    }
    ClickInText(hit, keys, triple, alt);
    // An operation that did not start holds no capture.
    if (!(StateBits & kCancelModeBits)) SetMouseCapture(false);
}

void TDocForm::ClickOnShape(TShape& shape, uint32_t keys) {
    TDoc& doc = *Doc;
    const bool adding = (keys & (MK_SHIFT | MK_CONTROL)) != 0;
    auto& selected = doc.SelectedShapes;
    const bool isSelected = selected.IndexOf(&shape) >= 0;
    if (selected.Count > 0 && selected.Item(selected.Count - 1) == &shape && !adding) return;
    if (adding && isSelected) {
        selected.Remove(&shape);
        shape.Flags &= uint8_t(~kShapeSelected);
    } else if (adding) {
        selected.Add(&shape);
        shape.Flags |= kShapeSelected;
    } else if (!isSelected) {
        for (int32_t i = 0; i < doc.Shapes.Count; ++i)
            if (TShape* s = doc.Shapes.Item(i)) s->Flags &= uint8_t(~kShapeSelected);
        selected.Clear();
        selected.Add(&shape);
        shape.Flags |= kShapeSelected;
    }
    {
        // The caret goes to the shape's anchor, keeping the shapes selected.
        TStateFlag keep(doc, kStateKeepSelectedShapes), view(doc, kStateKeepView), quiet(doc, kStateNoSelectionRepaint);
        const int32_t par = shape.AnchorPar ? shape.AnchorPar->Index() : -1;
        if (par >= 0 && par < doc.Pars.Count && doc.Caret.Par != par)
            doc.PlaceCaretAt(par, shape.AnchorOffset, 0, kLineEarlier);
        if (!(keys & MK_CONTROL)) doc.ClearSelection(0);
    }
    doc.RequestUiRefresh();
    doc.Repaint();
}

void TDocForm::ClickInText(const TDocHit& hit, uint32_t keys, bool triple, bool alt) {
    TDoc& doc = *Doc;
    const int32_t tool = PointerTools.Mode;
    const TDocPos pos = hit.Pos;
    CaretGoalX = kUndefined32;
    EditingState(doc).CaretGoalX = kNoCaretGoal;
    const bool listItems = IsListItemSelection();
    Mouse.ListItemSelection = false;
    // A heading's collapse box collapses or expands it.
    if (hit.OnCollapseButton) {
        if (keys == kPlainClick) ToggleCollapsedHeading(doc, TDocPos{pos.Par, 0, 0, 0});
        return;
    }
    // Alt with a plain click: a column selection.
    if (alt && keys == kPlainClick && !doc.HeaderFooterText) {
        doc.PlaceCaret(pos, kCaretCollapse);
        doc.Anchor = doc.Caret;
        Mouse.BlockSelection = {};
        Mouse.BlockSelection.Start = Mouse.BlockSelection.End = pos;
        Mouse.BlockSelection.LeftX = Mouse.BlockSelection.RightX = hit.LineX;
        Mouse.BlockSelection.Range = {pos, pos};
        StateBits |= dsBlockSelect;
        SetMouseCapture(true);
        return;
    }
    if (!ColouringTool(tool)) PlayEventSound(kSoundMouseClick);
    TField* link = LinkFieldOfHit(hit);

    // Ctrl+click away from the selection: a range added to the multiple
    // selection, a link address opened, or the sentence.
    if (keys == kCtrlClick && !hit.OnSelection && !hit.OnListLabel && !link) {
        if (hit.InLeftMargin) {
            if (doc.HasSelection()) {
                const TLine* line = LineOfPos(doc, pos);
                const int32_t start = line ? line->First : 0;
                doc.KeepSelectionRanges();
                doc.SelectInPar(pos.Par, start, line ? line->Count : kParEndOffset, kSelectAddToKept);
                MakeDocPos(pos.Par, start, doc.Anchor);
                Mouse.SelectionUnit = kUnitLine;
                StateBits |= dsMouseSelect;
                SetMouseCapture(true);
            } else {
                SelectAll(doc);
                if (doc.HasSelection()) doc.Anchor = doc.Selection->GetRange(0)->Start;
                EndMouseOperations();
            }
        } else if (doc.HasSelection()) {
            // The range is made by the drag (or stays empty).
            doc.KeepSelectionRanges();
            MoveSelectionEnd(pos);
            Mouse.SelectionUnit = kUnitChar;
            doc.Anchor = doc.Caret;
            Mouse.ClickPos = pos;
            StateBits |= dsMouseSelect;
            SetMouseCapture(true);
        } else if (hit.OnLinkText) {
            doc.PlaceCaret(pos, kCaretCollapse);
            TTextParam address;
            address.Text = RangeText(doc, hit.LinkSpan, 0);
            PlayEventSound(kSoundLinkClick);
            ExecuteCommandWithParam(kCmdOpenWebAddress, &address);
        } else {
            const TDocRange sentence = SentenceAt(doc, pos);
            doc.SelectDocRange(sentence, 0);
            doc.Anchor = sentence.Start;
            Mouse.SelectionUnit = kUnitSentence;
            StateBits |= dsMouseSelect;
            SetMouseCapture(true);
        }
        return;
    }
    // Ctrl with a triple click on the selection: the paragraph joins it.
    if (keys == kCtrlClick && triple && hit.OnSelection) {
        doc.KeepSelectionRanges();
        doc.SelectInPar(pos.Par, 0, kParEndOffset, kSelectAddToKept);
        MakeDocPos(pos.Par, 0, doc.Anchor);
        Mouse.SelectionUnit = kUnitParagraph;
        StateBits |= dsMouseSelect;
        SetMouseCapture(true);
        return;
    }
    // Shift+click: the selection grows from the anchor (and a drag goes on
    // growing it).
    if (keys == kShiftClick) {
        if (PosInRangeInclusive(pos, CurrentStoryRange(doc))) {
            if (!doc.HasSelection()) doc.Anchor = doc.Caret;
            ExtendSelectionTo(pos, false);
            Mouse.SelectionUnit = kUnitChar;
            Mouse.ClickPos = doc.Anchor;
            StateBits |= dsMouseSelect;
            SetMouseCapture(true);
        }
        return;
    }
    if (!hit.InLeftMargin) {
        if (!doc.HasSelection() && link) {
            StateBits |= dsLinkClick;
        }
        if (hit.OnSelection) {
            if (triple) {
                doc.SelectInPar(pos.Par, 0, kParEndOffset, 0);
                MakeDocPos(pos.Par, 0, doc.Anchor);
                MoveSelectionEnd(doc.Selection->Count() > 0 ? doc.Selection->GetRange(0)->End : pos);
                Mouse.SelectionUnit = kUnitParagraph;
                StateBits |= dsMouseSelect;
            } else if (hit.InlineHandle &&
                       ArmInlineResize(*this, hit, Mouse.LinkClickPoint.X, Mouse.LinkClickPoint.Y)) {
                // The object's frame follows the pointer from the first move.
            } else if ((EditOptions.Flags & kEditDragAndDrop) || doc.Selection->Count() > 1) {
                // A text drag is armed; the release without a drag collapses
                // the selection at the click.
                StateBits |= dsDragging;
                StateBits &= ~dsDragSoundPlayed;
                StateBits |= keys & MK_CONTROL ? dsDragCopy : dsCollapseOnUp;
                Mouse.DragStartPoint = Mouse.MouseDownPoint;
                doc.PlaceCaret(pos, 0);
            } else {
                doc.PlaceCaret(pos, kCaretCollapse);
            }
            SetMouseCapture(true);
            return;
        }
        if (hit.OnInlineObject) {
            doc.SelectInPar(hit.CharPos.Par, hit.CharPos.Offset, 1, 0);
            MoveSelectionEnd(doc.Anchor);
            return;
        }
        if (triple) {
            // A third click right after a double click that selected less
            // than the paragraph.
            doc.SelectInPar(pos.Par, 0, kParEndOffset, 0);
            MakeDocPos(pos.Par, 0, doc.Anchor);
            MoveSelectionEnd(doc.Selection->Count() > 0 ? doc.Selection->GetRange(0)->End : pos);
            Mouse.SelectionUnit = kUnitParagraph;
            StateBits |= dsMouseSelect;
            SetMouseCapture(true);
            return;
        }
        doc.PlaceCaret(pos, kCaretCollapse);
        Mouse.SelectionUnit = kUnitChar;
        doc.Anchor = doc.Caret;
        Mouse.ClickPos = pos;
        StateBits |= dsMouseSelect;
        SetMouseCapture(true);
        return;
    }
    // The left margin: a list label selects list items.
    if (hit.OnListLabel && tool == 0) {
        Mouse.ListItemSelection = listItems;
        ClickOnListLabel(hit, keys, triple);
        return;
    }
    if (triple) {
        SelectAll(doc);
        if (doc.HasSelection()) {
            doc.Anchor = doc.Selection->GetRange(0)->Start;
            MoveSelectionEnd(doc.Anchor);
        }
        return;
    }
    const TLine* line = LineOfPos(doc, pos);
    const int32_t start = line ? line->First : 0;
    doc.SelectInPar(pos.Par, start, line ? line->Count : kParEndOffset, 0);
    MakeDocPos(pos.Par, start, doc.Anchor);
    doc.Anchor.Line = pos.Line;
    Mouse.SelectionUnit = kUnitLine;
    StateBits |= dsMouseSelect;
    SetMouseCapture(true);
}

void TDocForm::WMLButtonDblClk(TMessage& m) {
    Inherited(m);
    if (!CanUpdate() || CustomizingToolbars()) return;
    TDoc& doc = *Doc;
    const int32_t x = GET_X_LPARAM(m.LParam);
    const int32_t y = GET_Y_LPARAM(m.LParam);
    const uint32_t keys = uint32_t(m.WParam) & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL);
    const int32_t tool = PointerTools.Mode;
    Mouse.MouseDownPoint = ScreenPointOf(WindowHandle, x, y);
    if (tool == kToolDuraVuza || tool == kToolPickFormat) {
        SetMouseCapture(false);
        return;
    }
    if (tool == kToolMagnifier) {
        SetMouseCapture(false);
        ZoomAtPoint(x, y, true, true, 0);
        return;
    }
    TDocHit hit;
    HitTest(x, y, hit);
    if (!ColouringTool(tool)) PlayEventSound(kSoundDoubleClick);
    const bool onCellBars = hit.InCellSelectBar || hit.InColumnSelectBar || hit.InRowSelectArea;
    if (onCellBars && keys != kCtrlClick && !(keys & MK_SHIFT) && DoubleClickOnCellBars(hit, false)) {
        // The row (the cell bar) or the whole table.
        Mouse.ListItemSelection = false;
        CaretGoalX = kUndefined32;
        EditingState(doc).CaretGoalX = kNoCaretGoal;
    } else if (TPage* page = HeaderFooterAreaOf(hit.Box); page && !doc.HeaderFooterText) {
        // The page's header or footer is edited.
        const bool header = HeaderFooterAreaOf(hit.Box, true) != nullptr;
        ToggleHeaderFooterMode(doc, header ? page->HeaderField : page->FooterField, page->Index,
                               TDocPos{kUndefined32, 0, 0, 0});
    } else if (hit.Box && !page && doc.HeaderFooterText) {
        // Out of the header or footer, into the text there.
        TDocHit text;
        HitTest(x, y, text, StoryBit(kStoryMain) | StoryBit(kStoryFootnotes) | StoryBit(kStoryEndnotes));
        if (text.Pos.Par != kUndefined32 && text.Pos.Par >= 0 && text.Pos.Par < doc.Pars.Count)
            ToggleHeaderFooterMode(doc, nullptr, -1, text.Pos);
    } else if (!hit.Box && doc.ViewMode == kViewPrintLayout) {
        // Off the pages, for this window's document: between two of them
        // the white space is hidden or shown again.
        if (hit.InPageGap)
            RunUiCommand(doc, kUiCmdHideShowWhiteSpace);
        else if (!doc.IsReadOnly())
            RunUiCommand(doc, kUiCmdPageSettings);
    } else if (hit.Pos.Par != kUndefined32 && hit.Pos.Par >= 0 && hit.Pos.Par < doc.Pars.Count) {
        const TDocPos pos = hit.Pos;
        const bool ctrl = keys == kCtrlClick;
        const uint32_t flags = ctrl ? uint32_t(kSelectAddToKept) : 0u;
        if (ctrl) doc.KeepSelectionRanges();
        const bool listItems = IsListItemSelection();
        Mouse.ListItemSelection = false;
        if (onCellBars && ctrl && DoubleClickOnCellBars(hit, true)) {
            // The row or the table joins the selection.
        } else if (hit.InLeftMargin && hit.OnListLabel && tool == 0 && !hit.OnCollapseButton) {
            // The list's items of the clicked level.
            if (listItems) doc.ClearSelection(0);
            SelectListItems(pos, 2, -1);
        } else if (hit.InLeftMargin) {
            if (!hit.OnCollapseButton) {
                doc.SelectInPar(pos.Par, 0, kParEndOffset, flags);
                MakeDocPos(pos.Par, 0, doc.Anchor);
                Mouse.SelectionUnit = kUnitParagraph;
                StateBits |= dsMouseSelect;
            }
        } else if (hit.OnInlineObject) {
            doc.PlaceCaret(pos, kCaretCollapse);
            doc.SelectInPar(hit.CharPos.Par, hit.CharPos.Offset, 1, flags);
        } else {
            // The word at the click; beside a separator, the character left
            // of the click.
            const TDocSpan word = WordAt(doc, pos);
            const TDocPos before = hit.CharBeforePos;
            const bool separator = before.Offset == kUndefined32;
            const bool inWord = word.Length > 0 && before.Par == word.Pos.Par && before.Offset >= word.Pos.Offset &&
                                before.Offset < word.Pos.Offset + word.Length;
            TDocRange range;
            if (separator || inWord || pos.Offset == 0) {
                doc.SelectSpan(word, flags);
                SpanToRange(word, range);
                doc.Anchor = range.Start;
            } else {
                MakeCharRange(before.Par, before.Offset, range);
                doc.SelectDocRange(range, flags);
                doc.Anchor = range.Start;
            }
            Mouse.DoubleClickWord = range;
            Mouse.LastDragPos = doc.Anchor;
            Mouse.SelectionUnit = kUnitWord;
            StateBits |= dsMouseSelect;
            if (doc.HasSelection()) MoveSelectionEnd(range.End);
        }
        CaretGoalX = kUndefined32;
        EditingState(doc).CaretGoalX = kNoCaretGoal;
    }
    if (!(StateBits & kCancelModeBits)) SetMouseCapture(false);
    Mouse.LastDblClickTick = std::max<int64_t>(1, MouseTicks());
    Mouse.LastDblClickPoint = ScreenPointOf(WindowHandle, x, y);
}

void TDocForm::WMLButtonUp(TMessage& m) {
    HotKeyManager().CtrlTapTime = 0;
    Inherited(m);
    if (!CanUpdate() || CustomizingToolbars()) {
        if (StateBits & kCancelModeBits) EndMouseOperations();
        return;
    }
    TDoc& doc = *Doc;
    const int32_t x = GET_X_LPARAM(m.LParam);
    const int32_t y = GET_Y_LPARAM(m.LParam);
    const bool ctrl = (m.WParam & MK_CONTROL) != 0;
    TDocHit hit;
    HitTest(x, y, hit);
    const uint32_t state = StateBits;
    // An object drag ends in its change.
    if (state & (dsInlineResize | dsTableDrag | dsShapeMove | dsShapeResize | dsAnchorDrag | dsVertexDrag)) {
        EndMouseOperations();
        if (state & dsInlineResize)
            EndInlineResize(*this);
        else if (state & dsTableDrag)
            EndTableDrag(*this);
        else if (state & dsShapeMove)
            EndShapeMove(*this);
        else if (state & dsShapeResize)
            EndShapeResize(*this);
        else if (state & dsAnchorDrag)
            EndAnchorDrag(*this);
        else
            EndVertexDrag(*this);
        return;
    }
    // A link followed: pressed and released on the same point, with Ctrl
    // when the option asks for it.
    if (TField* link = LinkFieldOfHit(hit); link && (state & dsLinkClick) &&
                                            (!(EditOptions.Flags & kEditCtrlClickFollowsLinks) || ctrl) &&
                                            Mouse.LinkClickPoint.X == x && Mouse.LinkClickPoint.Y == y) {
        EndMouseOperations();
        if (link->Type == kFieldTypeHyperlink) FollowHyperlink(doc, *link);
        if (!Doc) return;
    }
    if (state & dsCollapseOnUp) {
        doc.ClearSelection(0);
        StateBits &= ~dsCollapseOnUp;
    }
    EndMouseOperations();
    if ((state & dsDragging) && doc.HasSelection() && !(state & dsOleDrag) && DropDraggedText(*this, state)) {
        if (!Doc) return;
    } else if ((state & dsDragging) && doc.HasSelection()) {
        // A press on selected text that did not become a drag: Ctrl+click
        // takes the clicked range out of a multiple selection.
        if (hit.OnSelection && !(state & dsDropCaretShown)) {
            for (int32_t i = doc.Selection->Count() - 1; i >= 0; --i) {
                const TDocRange r = *doc.Selection->GetRange(i);
                if (!PosInRange(hit.CharPos, r)) continue;
                TDocRange extent;
                doc.Selection->GetExtent(extent);
                if (doc.Selection->Count() == 1)
                    doc.ClearSelection(0);
                else
                    doc.Selection->Delete(i);
                doc.RepaintFragment(extent);
                doc.SelectionChanged();
                doc.RequestUiRefresh();
                break;
            }
        }
    }
    // The colouring tools apply to the selection the drag made.
    const int32_t tool = PointerTools.Mode;
    if ((state & (dsMouseSelect | dsBlockSelect)) && ColouringTool(tool) && doc.HasSelection() &&
        !doc.RefuseIfReadOnly()) {
        ExecuteCommand(tool == kToolFormatBrush ? kCmdApplyBrush
                       : tool == kToolHighlight ? kCmdHighlight
                                                : kCmdFontColour);
        if (Doc && tool != kToolFormatBrush) Doc->PlaceCaret(Doc->Caret, kCaretCollapse);
    }
    if (!Doc) return;
    Doc->SnapAnchor();
    if (state & dsMouseSelect) StartSelectionInstances(*Doc);
}

void TDocForm::EndMouseOperations() {
    const uint32_t state = StateBits;
    if (Mouse.AutoScrollRunning && WindowHandle) KillTimer(WindowHandle, kAutoScrollTimer);
    Mouse.AutoScrollRunning = false;
    if (state & dsPanning) PlayEventSound(kSoundDuraVuzaRelease);
    if (state & dsMiddleScroll) HideScrollOriginMark();
    if (state & (dsShapeMove | dsAnchorDrag)) ForgetDraggedAnchor(*this);
    if (Doc && (state & dsMouseSelect)) Doc->SnapAnchor();
    // The drop caret goes with the drag.
    if (state & dsDropCaretShown) {
        if (Doc) Doc->InvertCaret();
        StateBits &= ~dsDropCaretShown;
    }
    StateBits &= ~kCancelModeBits;
    if (Doc) Doc->KeptRanges->Clear();
    SetMouseCapture(false);
    if (WindowHandle && GetCapture() == WindowHandle) ReleaseCapture();
    if (Mouse.CursorClipped) {
        ClipCursor(nullptr);
        Mouse.CursorClipped = false;
    }
    if (state & kWindowDragBits) UpdateCaret();
}

void TDocForm::WMCancelMode(TMessage& m) {
    if (!CanUpdate() || (Doc && Doc->State(kStateRenderingInactivePane))) return;
    ClearFeedback();
    EndMouseOperations();
    Inherited(m);
}

}  // namespace vlx
