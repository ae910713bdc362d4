// Where the caret keys take the caret: by characters, words, sentences,
// laid-out lines, paragraphs and the current story. Up and Down keep a goal
// column through a run of line moves, so that the caret comes back to its
// column after passing short lines. Plain Up and Down move visually: to the
// line above or below on the laid-out pages, across columns, table cells and
// pages; with Shift they go in text order, from a paragraph's first line to
// the last line of the paragraph before. A paragraph that is not laid out
// yet has a line for each run of text between hard breaks (line, column and
// page breaks).

#include "editing/caret_moves.h"

#include <algorithm>
#include <vector>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_ranges.h"
#include "document/text_support.h"
#include "editing/editing_state.h"
#include "foundation/char_classes.h"

namespace vlx {

namespace {

// The starts of a paragraph's hard lines: 0 and every position after a
// column, line or page break that is not the end mark.
std::vector<int32_t> HardLineStarts(TPar& par) {
    std::vector<int32_t> starts{0};
    const TPlainText plain(par);
    for (int32_t i = 0; i + 1 < par.Length; ++i) {
        const char16_t c = plain.Text[i];
        if (c == 6 || c == 7 || c == 8) starts.push_back(i + 1);
    }
    return starts;
}

// Index of the hard line holding offset.
int32_t HardLineOf(const std::vector<int32_t>& starts, int32_t offset) {
    return int32_t(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
}

// The last offset of hard line n, before its break or the end mark.
int32_t HardLineEnd(const std::vector<int32_t>& starts, int32_t n, int32_t length) {
    return size_t(n + 1) < starts.size() ? starts[size_t(n) + 1] - 1 : std::max(length - 1, 0);
}

bool LaidOut(const TPar& par) { return (par.Flags & kParLaidOut) && par.LineCount() > 0; }

// The laid-out line of the caret.
int32_t CaretLineIndex(const TPar& par, const TDocPos& caret) {
    return std::clamp(par.LineOfChar(caret.Offset, caret.Line, false), 0, par.LineCount() - 1);
}

// The caret's x in its laid-out line.
int32_t LineX(TPar& par, const TDocPos& pos) {
    TLine& line = *par.LineAt(CaretLineIndex(par, pos));
    return line.CharX(pos.Offset - line.First);
}

// The offset of a laid-out line nearest to the goal column: the first
// position at or right of the goal, or the one before it when that is
// nearer (a tie goes to the later one). Without extending, the caret stays
// before a break or the paragraph mark that ends the line.
int32_t NearestOffset(TLine& line, int32_t goal, bool extend, bool lastLine) {
    int32_t end = line.First + line.Count;
    if (!extend && (lastLine || line.EndsWithBreak())) --end;
    end = std::max(end, line.First);
    int32_t o = end;
    for (int32_t k = line.First; k < end; ++k)
        if (line.CharX(k - line.First) >= goal) {
            o = k;
            break;
        }
    if (o > line.First) {
        const int32_t before = line.CharX(o - 1 - line.First);
        const int32_t at = line.CharX(o - line.First);
        if (goal - before < at - goal) return o - 1;
    }
    return o;
}

// ---- the line above or below on the laid-out pages ----

// Vertical places are twips on the page; horizontal ones pixels at 100 %,
// the unit of TLine::CharX.
const TBox& BoxOfLine(const TLine& line) { return *static_cast<const TBox*>(line.Box); }

int32_t BoxTopOnPage(const TBox& box) { return box.OffsetToAncestor({0, 0}, box.Page).Y; }

int32_t TextLeftOnPage(const TDoc& doc, const TBox& box) {
    return doc.ScaledTwipsToPixelsX(box.OffsetToAncestor({box.Insets.Left, 0}, box.Page).X, 100);
}

// Where a line's box starts on its page; 0 for a line on no page.
int32_t LineLeft(const TDoc& doc, const TLine& line) {
    const TBox* box = static_cast<const TBox*>(line.Box);
    return box && box->Page ? TextLeftOnPage(doc, *box) : 0;
}

int32_t LineTopOnPage(const TLine& line) {
    const TBox& box = BoxOfLine(line);
    return BoxTopOnPage(box) + box.Insets.Top + line.Top;
}

// A cell box that can hold the caret: not a row's end box, not covered by a
// vertical merge.
TBox* CaretCell(TBox& box) {
    TBox* cell = box.EnclosingCell();
    return cell && !(cell->Flags & (kBoxRowEnd | kBoxCoveredCell)) ? cell : nullptr;
}

// The table (its first paragraph) whose cell holds the box; -1 none.
int32_t GoalTableOf(TBox& box) {
    TBox* cell = CaretCell(box);
    TBox* table = cell ? cell->EnclosingTable() : nullptr;
    return table ? table->Index : -1;
}

// Of the pieces of a line's visual row (text flowing on both sides of a
// shape), the one whose span holds the goal, else the nearest.
TLine* NearestPieceOfRow(const TDoc& doc, TLine& m, int32_t goal) {
    TLine* first = m.FirstOfRow();
    TLine* last = m.LastOfRow();
    if (first == last || !m.Par) return &m;
    TLine* best = &m;
    int64_t bestDistance = INT64_MAX;
    for (int32_t i = first->Index; i <= last->Index && i < m.Par->LineCount(); ++i) {
        TLine* piece = m.Par->LineAt(i);
        if (!piece || !piece->Box) continue;
        const int32_t left = TextLeftOnPage(doc, BoxOfLine(*piece));
        const int64_t lo = int64_t(piece->CharX(0)) + left;
        const int64_t hi = int64_t(piece->CharX(piece->Count)) + left;
        if (goal >= lo && goal <= hi) return piece;
        const int64_t distance = goal < lo ? lo - goal : goal - hi;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = piece;
        }
    }
    return best;
}

// The search of one page for the line nearest above or below a height.
struct TLineSearch {
    const TDoc& Doc;
    bool Above = false;
    int32_t Y = 0;      // twips on the page
    int32_t GoalX = 0;  // pixels at 100 % on the page
    int32_t GoalTable = -1;
    bool CellFirst = false;
    int32_t Story = 0;
    const TBox* From = nullptr;  // the caret line's box, never a candidate
    TBox* Best = nullptr;
    int64_t BestDv = INT64_MAX;
    int64_t BestDh = INT64_MAX;

    void Consider(TBox& box) {
        if (&box == From || box.Lines.Count == 0) return;
        const TLine* first = box.LineAt(0);
        if (!first || !first->Par || Doc.StoryOfPar(first->Par->Index()) != Story) return;
        TBox* cell = box.EnclosingCell();
        TBox* table = cell ? cell->EnclosingTable() : nullptr;
        const bool inGoalTable = CellFirst && CaretCell(box) && table && table->Index == GoalTable;
        if (!inGoalTable && (CellFirst || (cell && (cell->Flags & (kBoxRowEnd | kBoxCoveredCell))))) return;
        // A cell's first (above) or last (below) text box stands for the
        // whole cell, so that the rows of a table are passed in order.
        const TBox* edgeBox = &box;
        if (cell && cell->ChildCount() > 0 && cell->Child(Above ? 0 : cell->ChildCount() - 1) == &box) edgeBox = cell;
        const int32_t top = BoxTopOnPage(*edgeBox);
        const int32_t edge = Above ? top + edgeBox->Height() : top;
        if (Above ? edge > Y : edge < Y) return;
        const int32_t left = Doc.ScaledTwipsToPixelsX(edgeBox->OffsetToAncestor({0, 0}, edgeBox->Page).X, 100);
        const int32_t right = left + Doc.ScaledTwipsToPixelsX(edgeBox->Width(), 100);
        const int64_t dh = GoalX < left ? int64_t(left) - GoalX : GoalX > right ? int64_t(GoalX) - right : 0;
        const int64_t dv = std::abs(int64_t(Y) - edge);
        if (dv < BestDv || (dv == BestDv && dh < BestDh)) {
            Best = &box;
            BestDv = dv;
            BestDh = dh;
        }
    }
    void Visit(TBox& box) {
        Consider(box);
        for (int32_t i = box.ChildCount() - 1; i >= 0; --i)
            if (TBox* child = box.Child(i)) Visit(*child);
    }
    // The line of the best box whose top is nearest the height.
    TLine* Result() const {
        if (!Best) return nullptr;
        TLine* result = nullptr;
        int64_t nearest = INT64_MAX;
        const int32_t count = Best->Lines.Count;
        for (int32_t k = 0; k < count; ++k) {
            TLine* line = Best->LineAt(Above ? count - 1 - k : k);
            if (!line || !line->Par) continue;
            const int64_t distance = std::abs(int64_t(LineTopOnPage(*line)) - Y);
            if (distance < nearest) {
                nearest = distance;
                result = line;
            }
        }
        return result;
    }
};

// The line above or below the caret's on the laid-out pages, at the offset
// nearest the goal column (pixels on the page); false when the caret's line
// is not on a page, so that the move goes in text order.
bool VisualLineTarget(TDoc& doc, bool forward, int32_t goal, TDocPos& target) {
    const TDocPos caret = doc.Caret;
    if (caret.Par < 0 || caret.Par >= doc.Pars.Count) return false;
    TPar& here = *doc.Par(caret.Par);
    if (!LaidOut(here)) return false;
    TLine* line = here.LineAt(CaretLineIndex(here, caret));
    if (!line || !line->Box || !BoxOfLine(*line).Page) return false;
    TBox& box = *static_cast<TBox*>(line->Box);
    const int32_t story = doc.StoryOfPar(caret.Par);
    // Up or Down from a table cell looks in its own table first.
    const int32_t goalTable = GoalTableOf(box);
    target = caret;

    // Within the box: the line before the row's first piece, or after its
    // last.
    TLine* found = nullptr;
    const TLine* edge = forward ? line->LastOfRow() : line->FirstOfRow();
    const int32_t next = edge->BoxIndex + (forward ? 1 : -1);
    if (edge->Box == line->Box && next >= 0 && next < box.Lines.Count) found = box.LineAt(next);

    // Else on the pages, from the box's edge (a cell's, when the box is the
    // cell's first or last): this page first, then the pages before or
    // after, building pages as the search needs them.
    if (!found) {
        const TBox* edgeBox = &box;
        if (TBox* cell = CaretCell(box))
            if (cell->ChildCount() > 0 && cell->Child(forward ? cell->ChildCount() - 1 : 0) == &box) edgeBox = cell;
        const int32_t top = BoxTopOnPage(*edgeBox);
        const int32_t pageIndex = doc.Pages.IndexOf(box.Page);
        if (pageIndex < 0) return false;
        for (int32_t pass = goalTable != -1 ? 0 : 1; pass < 2 && !found; ++pass) {
            const bool cellFirst = pass == 0;
            for (int32_t p = pageIndex, step = 0; !found; p += forward ? 1 : -1, ++step) {
                if (p < 0) break;
                if (p >= doc.Pages.Count) {
                    if (doc.PaginationComplete) break;
                    const int32_t built = doc.Pages.Count;
                    doc.Paginate(built, built + 3);
                    // Pagination keeps the pages before the ones it builds,
                    // and with them the caret's box.
                    if (doc.Pages.Count <= built) break;
                }
                TLineSearch search{doc};
                search.Above = !forward;
                search.Y = step == 0 ? (forward ? top + edgeBox->Height() : top) : (forward ? -0x3FFFFFFF : 0x3FFFFFFF);
                search.GoalX = goal;
                search.GoalTable = goalTable;
                search.CellFirst = cellFirst;
                search.Story = story;
                search.From = &box;
                search.Visit(*doc.PageAt(p));
                found = search.Result();
            }
        }
    }
    if (!found || !found->Par) return true;  // no line there: the caret stays
    found = NearestPieceOfRow(doc, *found, goal);
    TPar& par = *found->Par;
    const int32_t index = par.Index();
    const TDocRange nav = doc.NavigationRange();
    if (index < nav.Start.Par || index > nav.End.Par || doc.IsParHidden(index)) return true;
    const int32_t left = TextLeftOnPage(doc, BoxOfLine(*found));
    const bool lastLine = found->Index == par.LineCount() - 1;
    target = MakePos(index, NearestOffset(*found, goal - left, false, lastLine));
    target.Line = found->Index;
    return true;
}

}  // namespace

TDocPos CaretMoveTarget(const TDoc& doc, TCaretUnit unit, bool forward, bool extend) {
    doc.CheckPos(doc.Caret);
    const TDocPos caret = MakePos(doc.Caret.Par, doc.Caret.Offset);
    const TDocRange nav = doc.NavigationRange();
    const int32_t length = doc.Par(caret.Par)->Length;
    const bool firstPar = caret.Par <= nav.Start.Par;
    const bool lastPar = caret.Par >= nav.End.Par;

    switch (unit) {
        case TCaretUnit::Char: {
            if (!extend && doc.HasSelection())
                return forward ? doc.Selection->GetRange(doc.Selection->Count() - 1)->End
                               : doc.Selection->GetRange(0)->Start;
            if (!forward) {
                if (caret.Offset > 0) return MakePos(caret.Par, caret.Offset - 1);
                if (firstPar) return caret;
                const int32_t p = PrevVisiblePar(doc, caret.Par, nav.Start.Par);
                return MakePos(p, std::max(doc.Par(p)->Length - 1, 0));
            }
            if (caret.Offset + (extend ? 0 : 1) < length) return MakePos(caret.Par, caret.Offset + 1);
            if (lastPar) return caret;
            return MakePos(NextVisiblePar(doc, caret.Par, nav.End.Par), extend ? 1 : 0);
        }
        case TCaretUnit::Word: {
            if (!forward) return PrevWordStart(doc, caret);
            TDocPos next = NextWordStart(doc, caret);
            if (extend && next.Offset == 0 && next.Par == caret.Par + 1 && caret.Offset >= length) next.Offset = 1;
            return next;
        }
        case TCaretUnit::Sentence: {
            const TDocRange s = SentenceAt(doc, caret);
            if (!forward) {
                if (PosBefore(s.Start, caret)) return s.Start;
                // The sentence before: the one around the nearest word
                // before the caret.
                TDocPos p = caret;
                for (;;) {
                    const TDocPos prev = PrevWordStart(doc, p);
                    if (!PosBefore(prev, p)) break;
                    p = prev;
                    if (WordAt(doc, p).Length > 0) break;
                }
                if (SameDocPos(p, caret)) return caret;
                const TDocRange before = SentenceAt(doc, p);
                return PosBefore(before.Start, caret) ? before.Start : p;
            }
            // The start of the next sentence: after the white space that
            // follows this one, else the next paragraph.
            const TParText t(*doc.Par(caret.Par));
            int32_t i = s.End.Par == caret.Par ? s.End.Offset : length - 1;
            while (i < length - 1 && WhiteSet().Contains(t.At(i))) ++i;
            if (i > caret.Offset && i < length - 1) return MakePos(caret.Par, i);
            if (lastPar) return MakePos(caret.Par, std::max(length - 1, 0));
            return MakePos(NextVisiblePar(doc, caret.Par, nav.End.Par), 0);
        }
        case TCaretUnit::Paragraph: {
            if (!forward) {
                if (firstPar && caret.Offset == 0) return caret;
                TDocPos target = caret.Offset > 0 ? MakePos(caret.Par, 0)
                                                  : MakePos(PrevVisiblePar(doc, caret.Par, nav.Start.Par), 0);
                if (extend && doc.HasSelection() && PosAfter(target, doc.Anchor) && target.Par > nav.Start.Par) {
                    const int32_t p = PrevVisiblePar(doc, target.Par, nav.Start.Par);
                    target = MakePos(p, doc.Par(p)->Length);
                }
                return target;
            }
            if (lastPar) return MakePos(caret.Par, extend ? length : std::max(length - 1, 0));
            return MakePos(NextVisiblePar(doc, caret.Par, nav.End.Par), 0);
        }
        case TCaretUnit::Line: {
            TPar& here = *doc.Par(caret.Par);
            if (LaidOut(here)) {
                const int32_t line = CaretLineIndex(here, doc.Caret);
                TLine& from = *here.LineAt(line);
                const int32_t goal = EditingState(doc).CaretGoalX != kNoCaretGoal &&
                                                     SameDocPos(EditingState(doc).CaretGoalPos, doc.Caret)
                                             ? EditingState(doc).CaretGoalX
                                             : from.CharX(caret.Offset - from.First) + LineLeft(doc, from);
                int32_t par = caret.Par;
                int32_t target = line + (forward ? 1 : -1);
                if (target < 0 || target >= here.LineCount()) {
                    if (forward ? lastPar : firstPar) {
                        if (!extend) return caret;
                        return forward ? MakePos(nav.End.Par, doc.Par(nav.End.Par)->Length) : nav.Start;
                    }
                    par = forward ? NextVisiblePar(doc, caret.Par, nav.End.Par)
                                  : PrevVisiblePar(doc, caret.Par, nav.Start.Par);
                    TPar& next = *doc.Par(par);
                    if (!LaidOut(next)) return MakePos(par, forward ? 0 : std::max(next.Length - 1, 0));
                    target = forward ? 0 : next.LineCount() - 1;
                }
                TPar& p = *doc.Par(par);
                // Extending, the goal keeps its place in the caret's box
                // (text order passes from column to column).
                TLine& to = *p.LineAt(target);
                const int32_t left = LineLeft(doc, extend ? from : to);
                TDocPos pos = MakePos(par, NearestOffset(to, goal - left, extend, target == p.LineCount() - 1));
                pos.Line = target;
                return pos;
            }
            std::vector<int32_t> starts = HardLineStarts(here);
            const int32_t line = HardLineOf(starts, caret.Offset);
            const int32_t column = caret.Offset - starts[size_t(line)];
            int32_t par = caret.Par;
            int32_t target = line + (forward ? 1 : -1);
            if (target < 0 || target >= int32_t(starts.size())) {
                if (forward ? lastPar : firstPar) {
                    if (!extend) return caret;
                    return forward ? nav.End : nav.Start;
                }
                par = forward ? NextVisiblePar(doc, caret.Par, nav.End.Par)
                              : PrevVisiblePar(doc, caret.Par, nav.Start.Par);
                starts = HardLineStarts(*doc.Par(par));
                target = forward ? 0 : int32_t(starts.size()) - 1;
            }
            const int32_t end = HardLineEnd(starts, target, doc.Par(par)->Length);
            return MakePos(par, std::min(starts[size_t(target)] + column, end));
        }
        case TCaretUnit::LineEdge: {
            TPar& here = *doc.Par(caret.Par);
            if (LaidOut(here)) {
                const int32_t index = CaretLineIndex(here, doc.Caret);
                const TLine& line = *here.LineAt(index);
                TDocPos pos = MakePos(caret.Par, line.First);
                if (forward) {
                    const bool last = index == here.LineCount() - 1;
                    pos.Offset = line.First + line.Count - (last || line.EndsWithBreak() ? 1 : 0);
                    pos.Offset = std::clamp(pos.Offset, line.First, std::max(length - 1, 0));
                }
                pos.Line = index;
                return pos;
            }
            const std::vector<int32_t> starts = HardLineStarts(here);
            const int32_t line = HardLineOf(starts, std::min(caret.Offset, std::max(length - 1, 0)));
            return MakePos(caret.Par, forward ? HardLineEnd(starts, line, length) : starts[size_t(line)]);
        }
        case TCaretUnit::Story:
            if (!forward) return nav.Start;
            return extend ? nav.End : MakePos(nav.End.Par, std::max(doc.Par(nav.End.Par)->Length - 1, 0));
    }
    return caret;
}

void MoveCaret(TDoc& doc, TCaretUnit unit, bool forward, bool extend) {
    int32_t key = 0;
    switch (unit) {
        case TCaretUnit::Char:
        case TCaretUnit::Word: key = forward ? kKeyRight : kKeyLeft; break;
        case TCaretUnit::Line:
        case TCaretUnit::Paragraph: key = forward ? kKeyDown : kKeyUp; break;
        case TCaretUnit::LineEdge:
        case TCaretUnit::Story: key = forward ? kKeyEnd : kKeyHome; break;
        case TCaretUnit::Sentence: break;
    }
    // The goal column is taken by the first of a run of line moves.
    if (unit == TCaretUnit::Line) {
        TPar& here = *doc.Par(std::clamp(doc.Caret.Par, 0, doc.Pars.Count - 1));
        if ((EditingState(doc).CaretGoalX == kNoCaretGoal || !SameDocPos(EditingState(doc).CaretGoalPos, doc.Caret)) &&
            LaidOut(here) && here.Length > doc.Caret.Offset) {
            EditingState(doc).CaretGoalX =
                    LineX(here, doc.Caret) + LineLeft(doc, *here.LineAt(CaretLineIndex(here, doc.Caret)));
        }
    } else {
        EditingState(doc).CaretGoalX = kNoCaretGoal;
    }
    // Plain Up and Down move visually, except in headers and footers, whose
    // lines go in text order.
    TDocPos target;
    if (!(unit == TCaretUnit::Line && !extend && CaretStory(doc) != kStoryHeaderFooter &&
          EditingState(doc).CaretGoalX != kNoCaretGoal &&
          VisualLineTarget(doc, forward, EditingState(doc).CaretGoalX, target)))
        target = CaretMoveTarget(doc, unit, forward, extend);
    // The laid-out line moves say on which line the target shows; otherwise
    // at a line wrap the caret shows on the later line, except at the end of
    // a selection that grows forward.
    const bool lineHint = (unit == TCaretUnit::Line || unit == TCaretUnit::LineEdge) && LaidOut(*doc.Par(target.Par)) &&
                          !(target.Par == doc.Caret.Par && target.Offset == doc.Caret.Offset);
    if (!lineHint)
        target.Line = extend && doc.HasSelection() && PosAfter(target, doc.Anchor) ? kLineEarlier : kLineLater;
    doc.MoveCaretTo(target, extend ? kMoveExtend : kMoveCollapse, key);
    if (unit == TCaretUnit::Line) EditingState(doc).CaretGoalPos = doc.Caret;
    // The start of the main text shows the top of its page, not only its
    // first line.
    if (unit == TCaretUnit::Story && !forward && doc.Form && CaretStory(doc) == kStoryMain && doc.Scroll.Y != 0 &&
        !doc.State(kStateCaretScrollOff))
        doc.ScrollTo({doc.Scroll.X, 0});
}

}  // namespace vlx
