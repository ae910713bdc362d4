// The document window's mouse move: a running selection grows by its unit
// (characters or whole words, sentences, lines, paragraphs, a column), the
// drag distance ends the deferred click decisions, and the cursor shows
// what a click would do.

#include <algorithm>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/selection_formats.h"
#include "editing/caret_moves.h"
#include "editing/editing_state.h"
#include "foundation/settings.h"
#include "graphics/format_records.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_drag.h"
#include "ui/docwindow/doc_form.h"
#include "ui/docwindow/doc_object_drag.h"
#include "ui/framework/app.h"

namespace vlx {

bool MovedPastDragDistance(TPoint from, TPoint to);
TField* LinkFieldOfHit(const TDocHit& hit);
TPoint ScreenPointOf(HWND window, int32_t x, int32_t y);

namespace {

bool CustomizingToolbars() { return Application() && Application()->CustomizingToolbars; }

TDocRange Ordered(const TDocPos& a, const TDocPos& b) {
    return CompareDocPos(a, b) <= 0 ? TDocRange{a, b} : TDocRange{b, a};
}

TDocRange WordRange(const TDoc& doc, const TDocPos& pos) {
    TDocRange r;
    SpanToRange(WordAt(doc, pos), r);
    return r;
}

TDocRange EmptyAt(const TDocPos& pos) { return {pos, pos}; }

// The line of a position: its paragraph's line holding the offset (the hit's
// line when it holds it).
const TLine* LineOf(const TDoc& doc, const TDocPos& pos) {
    // Null comes back for a paragraph out of range or one without lines; callers must test for it.
    if (pos.Par < 0 || pos.Par >= doc.Pars.Count) return nullptr;
    const TPar& par = *doc.Par(pos.Par);
    if (par.LineCount() == 0) return nullptr;
    if (pos.Line >= 0 && pos.Line < par.LineCount()) {
        const TLine* l = par.LineAt(pos.Line);
        if (pos.Offset >= l->First && pos.Offset <= l->First + l->Count) return l;
    }
    return par.LineAt(std::clamp(par.LineOfChar(pos.Offset, 0, false), 0, par.LineCount() - 1));
}

}  // namespace

void TDocForm::ShowMouseCursor(int32_t id) {
    // An id of 0 means leave the cursor as it is. MouseMoveAt relies on this while dragging by
    // lines, paragraphs or table units.
    if (id <= 0) return;
    // While the mouse is captured, only the window holding it sets the
    // cursor.
    const HWND capture = GetCapture();
    if (capture && capture != WindowHandle) return;
    Mouse.CursorId = id;
    ApplyCursor(id);
}

// The cursor over plain text. Format picking and the spotlight come before the other tools, whose
// cursors have an italic twin one number higher: 9 becomes 10, 14 becomes 15. Mixed or unknown
// italics, given as kUndefined32, keep the upright one.
int32_t TDocForm::TextCursor(const TDocHit& hit) {
    TDoc& doc = *Doc;
    const int32_t tool = PointerTools.Mode;
    if (tool == kToolPickFormat) return kCurPickFormat;
    if (hit.OutsideSpotlight) return kCurOutsideSpotlight;
    int32_t base = tool == kToolFormatBrush ? 14 : tool == kToolHighlight ? 21 : tool == kToolFontColor ? 25 : 9;
    if ((GeneralOptions.FlagsDOn & kFlagsDOnItalicCursors) && hit.Pos.Par >= 0 && hit.Pos.Par < doc.Pars.Count) {
        const int32_t italic = doc.CharAttrAt(hit.CharPos, kCharItalic);
        if (italic != 0 && italic != kUndefined32) ++base;
    }
    return base;
}

// The tests run from the most special place to plain text, and the first that fits wins; moving
// one changes which cursor shows where places overlap. No state is changed here.
int32_t TDocForm::HoverCursor(const TDocHit& hit, bool ctrl) {
    TDoc& doc = *Doc;
    const int32_t tool = PointerTools.Mode;
    if (hit.InLeftMargin) {
        switch (tool) {
            case kToolFormatBrush: return 17;
            case kToolHighlight: return 24;
            case kToolFontColor: return 28;
            case kToolPickFormat: return kCurPickFormat;
            default: break;
        }
        if (hit.OnListLabel) return kCurListNumber;
        if (hit.OnCollapseButton) return kCurArrow;
        return kCurMargin;
    }
    const bool ctrlOption = (EditOptions.Flags & kEditCtrlClickFollowsLinks) != 0;
    // The option turns the meaning of Ctrl round: with it set the hand shows only while Ctrl is
    // down, without it only while Ctrl is up.
    if (LinkFieldOfHit(hit) && !doc.HasSelection() && ctrl == ctrlOption) return kCurHand;
    if (hit.NoteRefField || hit.NoteClass4Field) return kCurNoteMark;
    if (hit.OnSelection) {
        if (tool == kToolPickFormat) return kCurPickFormat;
        // Opposite handles share a cursor and their numbers add up to 9. The running resizes in
        // MouseMoveAt use the same table, so the two have to be changed together.
        switch (hit.InlineHandle) {
            case 1:
            case 8: return 4;
            case 2:
            case 7: return 3;
            case 3:
            case 6: return 2;
            case 4:
            case 5: return 5;
            default: return kCurArrow;
        }
    }
    if (hit.OnInlineObject) return kCurObject;
    if (hit.OnLinkText && ctrl && !doc.HasSelection()) return kCurHand;
    return TextCursor(hit);
}

void TDocForm::WMMouseMove(TMessage& m) {
    // The coordinates are unpacked as signed values, since a captured mouse reports negative ones
    // left of or above the window.
    Inherited(m);
    MouseMoveAt(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam), uint32_t(m.WParam));
}

void TDocForm::MouseMoveAt(int32_t x, int32_t y, uint32_t keys) {
    if (!CanUpdate() || CustomizingToolbars() || (StateBits & dsInDoDragDrop)) {
        if (!GetCapture()) ShowMouseCursor(kCurArrow);
        return;
    }
    TDoc& doc = *Doc;
    if (StateBits & dsMiddleScroll) {
        // Scrolling from the origin point: the cursor shows the direction,
        // sideways only when the view can scroll sideways at a percentage
        // zoom (30 to 38: up, still, down by left, still, right).
        const int32_t dead = ScaleUI(16);
        const TPoint o = Mouse.ScrollOriginPoint;
        const int32_t row = y < o.Y - dead ? 0 : y > o.Y + dead ? 2 : 1;
        const bool sideways = doc.Extent.X > ClientWidth && doc.ZoomMode == kZoomPercent;
        const int32_t column = !sideways ? 1 : x < o.X - dead ? 0 : x > o.X + dead ? 2 : 1;
        ShowMouseCursor(30 + 3 * row + column);
        return;
    }
    const bool ctrl = (keys & MK_CONTROL) != 0;
    const int32_t tool = PointerTools.Mode;
    // The Dura Vuza and the magnifier return before the hit test, so they change neither the
    // hovered table nor a selection.
    if (tool == kToolDuraVuza) {
        PanTo(x, y);
        ShowMouseCursor(StateBits & dsPanning ? kCurDuraVuzaGrab : kCurDuraVuza);
        return;
    }
    if (tool == kToolMagnifier) {
        ShowMouseCursor(kCurMagnifier);
        return;
    }
    TDocHit hit;
    HitTest(x, y, hit);
    if (!Doc) return;
    KeptInsertMarker = hit.InsertMarker;
    // The table under the pointer shows its move and size handles: the
    // handles of the table left and of the table entered are painted again.
    if (hit.TableBox != doc.HoveredTable && !(StateBits & kMouseOperationRunning)) {
        // The old table's handles must be invalidated while HoveredTable still names it. Either
        // side may be null, which InvalidateTableHandles ignores.
        InvalidateTableHandles(doc.HoveredTable);
        doc.HoveredTable = hit.TableBox;
        InvalidateTableHandles(doc.HoveredTable);
    }
    const bool hasPos = hit.Pos.Par != kUndefined32 && hit.Pos.Par >= 0 && hit.Pos.Par < doc.Pars.Count;
    // A running operation goes on even where the pointer has no text position, for instance beyond
    // the text.
    const uint32_t running = StateBits & kMouseOperationRunning;
    int32_t cursor = 0;
    if (hasPos || running) {
        const TPoint screen = ScreenPointOf(WindowHandle, x, y);
        // Once the pointer has travelled the drag distance the press is no longer a plain click,
        // so the collapse waiting for the button's release is dropped. The pending triple click
        // below lapses in the same way.
        if ((StateBits & dsCollapseOnUp) && MovedPastDragDistance(Mouse.DragStartPoint, screen))
            StateBits &= ~dsCollapseOnUp;
        if (Mouse.LastDblClickTick != 0 && MovedPastDragDistance(Mouse.LastDblClickPoint, screen))
            Mouse.LastDblClickTick = 0;
        // The state bits are asked in a fixed order and the first one set carries the move on;
        // only with none of them set does the hover cursor apply.
        if (StateBits & dsMouseSelect) {
            if (MovedPastDragDistance(Mouse.MouseDownPoint, screen)) {
                // The mark records that the drag has begun, so coming back close to the press
                // point still extends or shrinks the selection.
                Mouse.MouseDownPoint.X = TDocFormMouse::kMoved;
                CheckAutoScroll(x, y, ctrl);
                // The selection is extended only within the story of its anchor. The test below
                // for table units relies on kUnitCell, kUnitColumn and kUnitRow being the highest
                // values of the enum.
                if (hasPos && doc.StoryOfPar(hit.Pos.Par) == doc.StoryOfPar(doc.Anchor.Par))
                    ExtendByUnit(hit, ctrl);
                else if (hit.Cell && Mouse.SelectionUnit >= kUnitCell)
                    ExtendByCells(hit, ctrl);  // the row area beside a table
                CaretGoalX = kUndefined32;
                EditingState(doc).CaretGoalX = kNoCaretGoal;
            }
            const uint8_t unit = Mouse.SelectionUnit;
            cursor = unit == kUnitChar || unit == kUnitSentence || unit == kUnitWord ? TextCursor(hit) : 0;
        } else if (StateBits & dsBlockSelect) {
            CheckAutoScroll(x, y, ctrl);
            if (hasPos && InBlockStartCell(hit.Pos)) {
                // The step works on a copy: ExtendColumnSelection compares it with the stored
                // block to see whether anything moved and what to repaint, so the stored one must
                // not be changed here.
                TBlockSelection block = Mouse.BlockSelection;
                block.End = hit.Pos;
                block.RightX = hit.LineX;
                ExtendColumnSelection(block);
            }
            cursor = tool == kToolFormatBrush ? 16 : tool == kToolHighlight ? 23 : tool == kToolFontColor ? 27 : 1;
        } else if (StateBits & dsDragging) {
            if (TextDragStep(*this, x, y, keys)) return;  // the window may be gone
            if (!Doc) return;
            cursor = StateBits & dsDragCopy ? 13 : 11;
        } else if (StateBits & dsInlineResize) {
            CheckAutoScroll(x, y, ctrl);
            TrackInlineResize(*this, x, y);
            const uint8_t h = ObjectDragsOf(*this).Inline.Handle;
            cursor = h == 1 || h == 8 ? 4 : h == 3 || h == 6 ? 2 : h == 2 || h == 7 ? 3 : 5;
        } else if (StateBits & dsTableDrag) {
            CheckAutoScroll(x, y, ctrl);
            TrackTableDrag(*this, x, y);
            const TTableDrag& table = ObjectDragsOf(*this).Table;
            cursor = table.Kind == 0 ? kCurHand : table.Kind == 1 ? 4 : table.BorderKind == 7 ? 3 : 5;
        } else if (StateBits & dsShapeMove) {
            ShapeMoveStep(*this, x, y);
            cursor = 59;
        } else if (StateBits & dsShapeResize) {
            ShapeResizeStep(*this, x, y);
            const uint8_t h = ObjectDragsOf(*this).Shape.Handle;
            cursor = h == 1 || h == 8 ? 4 : h == 3 || h == 6 ? 2 : h == 2 || h == 7 ? 3 : 5;
        } else if (StateBits & dsVertexDrag) {
            VertexDragStep(*this, x, y);
            cursor = 1;
        } else if (StateBits & dsAnchorDrag) {
            AnchorDragStep(*this, x, y);
            cursor = 60;
        } else if (running) {
            CheckAutoScroll(x, y, ctrl);
            cursor = 11;
        } else {
            cursor = HoverCursor(hit, ctrl);
        }
    } else if (hit.InPageGap) {
        cursor = doc.HidesWhiteSpace() ? kCurPageGapHidden : kCurPageGap;
    } else {
        cursor = kCurArrow;
    }
    ShowMouseCursor(cursor);
}

// Puts the caret at the moving end of a selection that the caller has already set. PlaceCaret is
// called without kCaretCollapse, unlike the click on a list item.
void TDocForm::MoveSelectionEnd(TDocPos pos) {
    TDoc& doc = *Doc;
    if (pos.Par < 0 || pos.Par >= doc.Pars.Count) return;
    while (pos.Par > 0 && doc.IsParHidden(pos.Par)) PosAtParEnd(doc, pos, pos.Par - 1);
    // Hidden paragraphs have been left backwards by now, to the end of the nearest shown one or to
    // paragraph 0. The offset is then bounded, so a position past the end, such as 50 in a
    // paragraph of 30, becomes 30.
    pos.Offset = std::clamp(pos.Offset, 0, doc.Par(pos.Par)->Length);
    // If no laid-out line holds the offset, the layout is first brought up to the position;
    // otherwise the line number is corrected to the line found.
    if (const TLine* line = LineOf(doc, pos);
        !line || pos.Offset < line->First || pos.Offset > line->First + line->Count)
        doc.PaginateToPos(pos, kLineLater);
    else
        pos.Line = line->Index;
    // The line is compared as well, because the same offset at a line break can show the caret on
    // either of two lines.
    if (SameDocPos(pos, doc.Caret) && pos.Line == doc.Caret.Line) return;
    doc.PlaceCaret(pos, 0);
}

void TDocForm::InvalidateTableHandles(const TBox* table) {
    if (!table || !WindowHandle) return;
    TDoc& doc = *Doc;
    // A table broken over pages has several boxes with one index, so the parts are found by index
    // and not by this pointer.
    const int32_t index = table->Index;
    const int32_t last = std::min(doc.LastVisiblePage(), doc.Pages.Count - 1);
    // Every part of the table on the pages shown.
    auto visit = [&](auto&& self, const TBox& box) -> void {
        // The walk goes down through all boxes but stops at a matching part, as its own children
        // need no search.
        if (box.Kind == kKindTableBox && box.Index == index) {
            const auto& part = static_cast<const TTableBox&>(box);
            const TPoint o = box.DocOrigin();
            for (const TRect& handle : {part.MoveHandle, part.SizeHandle}) {
                if (handle.Width() <= 0 || handle.Height() <= 0) continue;
                // One pixel is added on each side, so the edges of the handle are painted again
                // too.
                const TPoint a = DocToClient(o.X + handle.Left - 1, o.Y + handle.Top - 1);
                const TPoint b = DocToClient(o.X + handle.Right + 1, o.Y + handle.Bottom + 1);
                const RECT r{a.X, a.Y, b.X, b.Y};
                ::InvalidateRect(WindowHandle, &r, FALSE);
            }
            return;
        }
        for (int32_t i = 0; i < box.ChildCount(); ++i) self(self, *box.Child(i));
    };
    for (int32_t i = std::max(0, doc.FirstVisiblePage()); i <= last; ++i)
        if (const TPage* page = doc.PageAt(i)) visit(visit, *page);
}

// Extends the selection from the anchor to p, by characters or, with the whole-words option or
// after a double click, by words. The document's anchor is the raw start of the drag and has to
// survive each step.
void TDocForm::ExtendSelectionTo(TDocPos p, bool ctrl) {
    TDoc& doc = *Doc;
    uint32_t mode = 0;
    if (ctrl) {
        // The ranges are kept only once. Later steps add the growing range to that same set
        // instead of to the result of the step before.
        if (doc.KeptRanges->Count() == 0) doc.KeepSelectionRanges();
        mode = kSelectAddToKept;
    }
    const TDocPos anchor = doc.Anchor;
    const bool wordwise = (EditOptions.Flags & kEditWholeWords) || Mouse.SelectionUnit == kUnitWord;
    if (!wordwise) {
        doc.SelectRange(anchor.Par, anchor.Offset, mode, p.Offset, p.Par);
        MoveSelectionEnd(doc.HasSelection() ? p : anchor);
        return;
    }
    // The edges: the end of a paragraph before the other end is the start
    // of the next one, and a start of a later paragraph the end of the one
    // before.
    TDocPos a = anchor;
    const bool backwards = CompareDocPos(a, p) > 0;
    // x and y are references to the earlier and the later end, so the corrections below change a
    // and p themselves.
    TDocPos& x = backwards ? p : a;
    TDocPos& y = backwards ? a : p;
    // With a length of 30, the end (4, 30) becomes (5, 0), so paragraph 4 adds no word. In the
    // same way a later end at (7, 0) goes back to the end of 6, except in a table or when nothing
    // would be left between the ends.
    if (!doc.IsParHidden(x.Par) && x.Par < y.Par && x.Offset == doc.Par(x.Par)->Length) MakeDocPos(x.Par + 1, 0, x);
    if (y.Offset == 0 && !IsTablePar(doc, y.Par) && CompareDocPos(y, x) > 0) PosAtParEnd(doc, y, y.Par - 1);
    // The direction is worked out again, since the corrections can have brought both ends
    // together.
    const bool forward = CompareDocPos(a, p) < 0;

    TDocRange wa = Mouse.SelectionUnit == kUnitWord ? Mouse.DoubleClickWord : WordRange(doc, a);
    // An anchor on the word's edge that faces the pointer takes no word: with a word from 10 to 15
    // and the anchor at 15, a forward drag starts at 15 and not at 10. After a double click the
    // whole word always stays.
    if (Mouse.SelectionUnit != kUnitWord &&
        ((!forward && CompareDocPos(wa.Start, a) >= 0) || (forward && CompareDocPos(wa.End, a) <= 0)))
        wa = EmptyAt(a);
    TDocRange wp = WordRange(doc, p);
    // The pointer's word counts only once it is entered: going forward, a pointer at 20 before a
    // word from 20 to 25 adds nothing, at 21 the whole word.
    if ((forward && CompareDocPos(wp.Start, p) >= 0) || (!forward && CompareDocPos(wp.End, p) <= 0)) wp = EmptyAt(p);
    // With the anchor at 12 in a word from 10 to 15 and the pointer at 22 in one from 20 to 25,
    // the range is 10 to 25; with the two exchanged, the other branch gives the same.
    TDocRange r = CompareDocPos(wa.Start, wp.Start) < 0 ? TDocRange{wa.Start, wp.End} : TDocRange{wp.Start, wa.End};
    if (Mouse.SelectionUnit != kUnitWord) {
        if (SameRange(wa, wp)) {
            // Still in the anchor's word: characters.
            r = Ordered(a, p);
        } else if (doc.HasSelection() && !IsCollapsedRange(wp) && Mouse.LastDragPos.Par == p.Par &&
                   SameDocPos(WordRange(doc, Mouse.LastDragPos).Start, wp.Start)) {
            // Still in the word of the last step: entering or leaving it
            // goes by characters.
            for (int32_t i = doc.Selection->Count() - 1; i >= 0; --i) {
                const TDocRange s = *doc.Selection->GetRange(i);
                if (!PosInRangeInclusive(Mouse.LastDragPos, s)) continue;
                // Positive means away from the anchor and negative back towards it, whichever way
                // the drag runs.
                const int32_t step = CompareDocPos(p, Mouse.LastDragPos) * (forward ? 1 : -1);
                const TDocPos& edge = forward ? s.End : s.Start;
                const bool edgeInside = CompareDocPos(edge, wp.Start) > 0 && CompareDocPos(edge, wp.End) < 0;
                // Turning back inside a word gives up its rounding. With 10 to 25 selected and the
                // pointer going from 23 to 22 in the word from 20 to 25, the end becomes 22; going
                // out again to 24, the edge at 22 is already inside the word, so the end follows
                // to 24.
                if (step < 0 || (step == 0 && SameDocPos(edge, Mouse.LastDragPos)) || (step > 0 && edgeInside))
                    (forward ? r.End : r.Start) = p;
                break;
            }
        }
        Mouse.LastDragPos = p;
    }
    // An unchanged range is not selected again, which spares the work on moves within a word;
    // several ranges or a Ctrl drag always go through.
    const bool differs = doc.Selection->Count() != 1 || !SameRange(*doc.Selection->GetRange(0), r);
    if (doc.Selection->Count() > 1 || mode == kSelectAddToKept || differs) {
        doc.SelectDocRange(r, mode);
        MoveSelectionEnd(!doc.HasSelection() ? anchor : forward ? r.End : r.Start);
    }
    // The unrounded anchor is restored, so the next step can round in the other direction.
    doc.Anchor = anchor;
}

// One step of a drag, by the unit the click chose. The sentence, line and paragraph cases cover
// the units of both anchor and pointer, put the anchor back and move the caret to the end on the
// pointer's side.
void TDocForm::ExtendByUnit(const TDocHit& hit, bool ctrl) {
    TDoc& doc = *Doc;
    const uint32_t mode = ctrl ? uint32_t(kSelectAddToKept) : 0u;
    const TDocPos p = hit.Pos;
    const TDocPos anchor = doc.Anchor;
    const bool forward = CompareDocPos(anchor, p) <= 0;
    switch (Mouse.SelectionUnit) {
        case kUnitChar:
            if (SameDocPos(p, Mouse.ClickPos) && CompareDocPos(anchor, Mouse.ClickPos) < 0)
                ExtendSelectionTo(anchor, ctrl);
            else
                ExtendSelectionTo(p, ctrl);
            return;
        case kUnitWord: ExtendSelectionTo(p, ctrl); return;
        case kUnitCell:
        case kUnitColumn:
        case kUnitRow: ExtendByCells(hit, ctrl); return;
        case kUnitSentence: {
            const TDocRange a = SentenceAt(doc, anchor);
            const TDocRange b = SentenceAt(doc, p);
            // The earlier start and the later end are taken, so the anchor's sentence stays whole
            // in both directions.
            const TDocRange r{CompareDocPos(a.Start, b.Start) <= 0 ? a.Start : b.Start,
                              CompareDocPos(a.End, b.End) >= 0 ? a.End : b.End};
            if (doc.Selection->Count() == 0 || !SameRange(*doc.Selection->GetRange(0), r) || ctrl)
                doc.SelectDocRange(r, mode);
            doc.Anchor = anchor;
            MoveSelectionEnd(forward ? r.End : r.Start);
            return;
        }
        case kUnitLine: {
            const TLine* anchorLine = LineOf(doc, anchor);
            const TLine* pointerLine = LineOf(doc, p);
            if (!anchorLine || !pointerLine) return;
            TDocPos end = p;
            if (forward) {
                end.Offset = std::min(pointerLine->First + pointerLine->Count, doc.Par(p.Par)->Length);
                // The offset at a line's end is also the start of the next line. Naming the line
                // lets MoveSelectionEnd keep the caret at the end of the pointer's line instead of
                // one line lower.
                end.Line = pointerLine->Index;
                doc.SelectRange(anchor.Par, anchorLine->First, mode, end.Offset, p.Par);
            } else {
                end.Offset = pointerLine->First;
                end.Line = pointerLine->Index;
                // Going backwards the roles change: the range starts with the pointer's line and
                // ends with the whole line of the anchor.
                doc.SelectRange(p.Par, pointerLine->First, mode,
                                std::min(anchorLine->First + anchorLine->Count, doc.Par(anchor.Par)->Length),
                                anchor.Par);
            }
            doc.Anchor = anchor;
            MoveSelectionEnd(end);
            return;
        }
        case kUnitParagraph: {
            const int32_t first = std::min(anchor.Par, p.Par);
            const int32_t last = std::max(anchor.Par, p.Par);
            doc.SelectRange(first, 0, mode, kParEndOffset, last);
            doc.Anchor = anchor;
            TDocPos end;
            MakeDocPos(p.Par, forward ? doc.Par(p.Par)->Length : 0, end);
            // The last line is named for the same reason as above; a paragraph without lines gives
            // 0.
            end.Line = forward ? std::max(0, doc.Par(p.Par)->LineCount() - 1) : 0;
            MoveSelectionEnd(end);
            return;
        }
        default: ExtendSelectionTo(p, ctrl); return;
    }
}

// A column block may run between two paragraphs outside tables or within a single cell, but not
// from one into the other. Positions out of range are refused.
bool TDocForm::InBlockStartCell(const TDocPos& pos) const {
    const TDoc& doc = *Doc;
    const int32_t start = Mouse.BlockSelection.Start.Par;
    if (start < 0 || start >= doc.Pars.Count || pos.Par < 0 || pos.Par >= doc.Pars.Count) return false;
    const bool a = IsTablePar(doc, start);
    const bool b = IsTablePar(doc, pos.Par);
    if (!a && !b) return true;
    return a && b && CellFirstPar(doc, start) == CellFirstPar(doc, pos.Par);
}

void TDocForm::ExtendColumnSelection(const TBlockSelection& block) {
    TDoc& doc = *Doc;
    TBlockSelection& current = Mouse.BlockSelection;
    // A move that changes neither the end position nor the pixel edge leaves the selection alone.
    if (SameDocPos(block.End, current.End) && block.RightX == current.RightX) return;
    // The area to repaint is the old range widened to the new end, so lines that drop out are
    // painted too: an old range over paragraphs 5 to 9 with a new end in 7 still repaints 5 to 9.
    TDocRange repaint = Ordered(current.Start, current.End);
    if (CompareDocPos(block.End, repaint.Start) < 0) repaint.Start = block.End;
    if (CompareDocPos(block.End, repaint.End) > 0) repaint.End = block.End;
    current = block;
    current.Range = Ordered(block.Start, block.End);
    const TLine* startLine = LineOf(doc, current.Range.Start);
    const TLine* endLine = LineOf(doc, current.Range.End);
    if (!startLine || !endLine) return;
    const int32_t left = std::min(block.LeftX, block.RightX);
    const int32_t right = std::max(block.LeftX, block.RightX);
    const int32_t firstPar = current.Range.Start.Par;
    const int32_t lastPar = current.Range.End.Par;
    const bool startInTable = IsTablePar(doc, firstPar);
    const int32_t startCell = startInTable ? CellFirstPar(doc, firstPar) : -1;
    TPooledFragment fragment(AcquireFragment());
    for (int32_t i = firstPar; i <= lastPar; ++i) {
        const bool inTable = IsTablePar(doc, i);
        // A block that starts outside tables skips the tables it runs across, and one that starts
        // in a cell stays in that cell.
        if (inTable != startInTable || (inTable && CellFirstPar(doc, i) != startCell)) continue;
        const TPar& par = *doc.Par(i);
        const int32_t lines = par.LineCount();
        if (lines == 0) continue;
        // Only the first and last paragraphs are cut to the block's lines; those between take part
        // with all of theirs.
        const int32_t from = i == firstPar ? startLine->Index : 0;
        const int32_t to = i == lastPar ? endLine->Index : lines - 1;
        for (int32_t l = std::max(0, from); l <= std::min(to, lines - 1); ++l) {
            const TLine& line = *par.LineAt(l);
            // The characters more than half inside the column; the
            // paragraph's end mark never counts.
            const int32_t count = std::max(0, std::min(line.Count, par.Length - 1 - line.First));
            int32_t first = -1;
            int32_t last = -1;
            for (int32_t k = 0; k < count; ++k) {
                // A character drawn from 40 to 50 has its middle at 45 and is taken when left is
                // at most 45 and right is above it.
                const int32_t middle = (line.DeviceX(k) + line.DeviceX(k + 1)) / 2;
                if (middle >= left && middle < right) {
                    if (first < 0) first = k;
                    last = k;
                }
            }
            // A line too short to reach the column adds no range.
            if (first < 0) continue;
            TDocRange r;
            // The range's end is exclusive: on a line starting at 20, characters 3 to 7 give 23 to
            // 28.
            MakeParRange(i, line.First + first, line.First + last + 1, r);
            fragment->Add(r);
        }
    }
    if (fragment->Count() > 1) {
        // The first range may still be the empty one a fragment starts with. It must not remain as
        // a part of the block.
        if (IsCollapsedRange(*fragment->GetRange(0))) fragment->Delete(0);
        fragment->ColumnBlock = 1;
    }
    doc.Selection->Assign(*fragment);
    if (doc.Selection->Count() == 0) doc.Selection->Clear();
    doc.SelectionChanged();
    doc.RequestUiRefresh();
    doc.RepaintFragment(repaint);
    MoveSelectionEnd(block.End);
}

}  // namespace vlx
