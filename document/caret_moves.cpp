// Where the caret keys take the caret: by characters, words, sentences,
// paragraphs and the current story. Lines are layout's; until lines are
// laid out a line is the run of a paragraph between hard breaks (line,
// column and page breaks), and the line above the first one of a paragraph
// is the last one of the paragraph before.

#include <algorithm>
#include <vector>

#include "document/document.h"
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
            std::vector<int32_t> starts = HardLineStarts(*Par(caret.Par));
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
            const std::vector<int32_t> starts = HardLineStarts(*Par(caret.Par));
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
    TDocPos target = CaretMoveTarget(unit, forward, extend);
    // At a line wrap the caret shows on the later line, except at the end
    // of a selection that grows forward.
    target.Line = extend && HasSelection() && PosAfter(target, Anchor) ? kLineEarlier : kLineLater;
    MoveCaretTo(target, extend ? kMoveExtend : kMoveCollapse, key);
}

}  // namespace vlx
