// Where the caret keys take the caret: by characters, words, sentences,
// laid-out lines, paragraphs and the current story. Up and Down keep a goal
// column through a run of line moves, so that the caret comes back to its
// column after passing short lines; they go in text order, from a
// paragraph's first line to the last line of the paragraph before. A
// paragraph that is not laid out yet has a line for each run of text
// between hard breaks (line, column and page breaks).

#include <algorithm>
#include <vector>

#include "document/document.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_support.h"
#include "foundation/char_classes.h"

namespace vlx {

namespace {

int32_t PrevShownPar(const TDoc& doc, int32_t par, int32_t first) {
    int32_t p = par - 1;
    while (p > first && doc.IsParHidden(p)) --p;
    return std::max(p, first);
}

int32_t NextShownPar(const TDoc& doc, int32_t par, int32_t last) {
    int32_t p = par + 1;
    while (p < last && doc.IsParHidden(p)) ++p;
    return std::min(p, last);
}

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

}  // namespace

TDocPos TDoc::CaretMoveTarget(TCaretUnit unit, bool forward, bool extend) const {
    CheckPos(Caret);
    const TDocPos caret = MakePos(Caret.Par, Caret.Offset);
    const TDocRange nav = NavigationRange();
    const int32_t length = Par(caret.Par)->Length;
    const bool firstPar = caret.Par <= nav.Start.Par;
    const bool lastPar = caret.Par >= nav.End.Par;

    switch (unit) {
        case TCaretUnit::Char: {
            if (!extend && HasSelection())
                return forward ? Selection->GetRange(Selection->Count() - 1)->End : Selection->GetRange(0)->Start;
            if (!forward) {
                if (caret.Offset > 0) return MakePos(caret.Par, caret.Offset - 1);
                if (firstPar) return caret;
                const int32_t p = PrevShownPar(*this, caret.Par, nav.Start.Par);
                return MakePos(p, std::max(Par(p)->Length - 1, 0));
            }
            if (caret.Offset + (extend ? 0 : 1) < length) return MakePos(caret.Par, caret.Offset + 1);
            if (lastPar) return caret;
            return MakePos(NextShownPar(*this, caret.Par, nav.End.Par), extend ? 1 : 0);
        }
        case TCaretUnit::Word: {
            if (!forward) return PrevWordStart(caret);
            TDocPos next = NextWordStart(caret);
            if (extend && next.Offset == 0 && next.Par == caret.Par + 1 && caret.Offset >= length) next.Offset = 1;
            return next;
        }
        case TCaretUnit::Sentence: {
            const TDocRange s = SentenceAt(caret);
            if (!forward) {
                if (PosBefore(s.Start, caret)) return s.Start;
                // The sentence before: the one around the nearest word
                // before the caret.
                TDocPos p = caret;
                for (;;) {
                    const TDocPos prev = PrevWordStart(p);
                    if (!PosBefore(prev, p)) break;
                    p = prev;
                    if (WordAt(p).Length > 0) break;
                }
                if (SameDocPos(p, caret)) return caret;
                const TDocRange before = SentenceAt(p);
                return PosBefore(before.Start, caret) ? before.Start : p;
            }
            // The start of the next sentence: after the white space that
            // follows this one, else the next paragraph.
            const TParText t(*Par(caret.Par));
            int32_t i = s.End.Par == caret.Par ? s.End.Offset : length - 1;
            while (i < length - 1 && WhiteSet().Contains(t.At(i))) ++i;
            if (i > caret.Offset && i < length - 1) return MakePos(caret.Par, i);
            if (lastPar) return MakePos(caret.Par, std::max(length - 1, 0));
            return MakePos(NextShownPar(*this, caret.Par, nav.End.Par), 0);
        }
        case TCaretUnit::Paragraph: {
            if (!forward) {
                if (firstPar && caret.Offset == 0) return caret;
                TDocPos target = caret.Offset > 0 ? MakePos(caret.Par, 0)
                                                  : MakePos(PrevShownPar(*this, caret.Par, nav.Start.Par), 0);
                if (extend && HasSelection() && PosAfter(target, Anchor) && target.Par > nav.Start.Par) {
                    const int32_t p = PrevShownPar(*this, target.Par, nav.Start.Par);
                    target = MakePos(p, Par(p)->Length);
                }
                return target;
            }
            if (lastPar) return MakePos(caret.Par, extend ? length : std::max(length - 1, 0));
            return MakePos(NextShownPar(*this, caret.Par, nav.End.Par), 0);
        }
        case TCaretUnit::Line: {
            TPar& here = *Par(caret.Par);
            if (LaidOut(here)) {
                const int32_t line = CaretLineIndex(here, Caret);
                const int32_t goal = CaretGoalX != kNoCaretGoal && SameDocPos(CaretGoalPos, Caret)
                                             ? CaretGoalX
                                             : here.LineAt(line)->CharX(caret.Offset - here.LineAt(line)->First);
                int32_t par = caret.Par;
                int32_t target = line + (forward ? 1 : -1);
                if (target < 0 || target >= here.LineCount()) {
                    if (forward ? lastPar : firstPar) {
                        if (!extend) return caret;
                        return forward ? MakePos(nav.End.Par, Par(nav.End.Par)->Length) : nav.Start;
                    }
                    par = forward ? NextShownPar(*this, caret.Par, nav.End.Par)
                                  : PrevShownPar(*this, caret.Par, nav.Start.Par);
                    TPar& next = *Par(par);
                    if (!LaidOut(next)) return MakePos(par, forward ? 0 : std::max(next.Length - 1, 0));
                    target = forward ? 0 : next.LineCount() - 1;
                }
                TPar& p = *Par(par);
                TDocPos pos = MakePos(par, NearestOffset(*p.LineAt(target), goal, extend, target == p.LineCount() - 1));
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
                par = forward ? NextShownPar(*this, caret.Par, nav.End.Par)
                              : PrevShownPar(*this, caret.Par, nav.Start.Par);
                starts = HardLineStarts(*Par(par));
                target = forward ? 0 : int32_t(starts.size()) - 1;
            }
            const int32_t end = HardLineEnd(starts, target, Par(par)->Length);
            return MakePos(par, std::min(starts[size_t(target)] + column, end));
        }
        case TCaretUnit::LineEdge: {
            TPar& here = *Par(caret.Par);
            if (LaidOut(here)) {
                const int32_t index = CaretLineIndex(here, Caret);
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
            return extend ? nav.End : MakePos(nav.End.Par, std::max(Par(nav.End.Par)->Length - 1, 0));
    }
    return caret;
}

void TDoc::MoveCaret(TCaretUnit unit, bool forward, bool extend) {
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
        TPar& here = *Par(std::clamp(Caret.Par, 0, Pars.Count - 1));
        if ((CaretGoalX == kNoCaretGoal || !SameDocPos(CaretGoalPos, Caret)) && LaidOut(here) &&
            here.Length > Caret.Offset)
            CaretGoalX = LineX(here, Caret);
    } else {
        CaretGoalX = kNoCaretGoal;
    }
    TDocPos target = CaretMoveTarget(unit, forward, extend);
    // The laid-out line moves say on which line the target shows; otherwise
    // at a line wrap the caret shows on the later line, except at the end of
    // a selection that grows forward.
    const bool lineHint = (unit == TCaretUnit::Line || unit == TCaretUnit::LineEdge) && LaidOut(*Par(target.Par)) &&
                          !(target.Par == Caret.Par && target.Offset == Caret.Offset);
    if (!lineHint) target.Line = extend && HasSelection() && PosAfter(target, Anchor) ? kLineEarlier : kLineLater;
    MoveCaretTo(target, extend ? kMoveExtend : kMoveCollapse, key);
    if (unit == TCaretUnit::Line) CaretGoalPos = Caret;
}

}  // namespace vlx
