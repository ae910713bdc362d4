// Document statistics.

#include "document/statistics.h"

#include <algorithm>
#include <set>
#include <utility>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/doc_form.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_support.h"
#include "foundation/char_classes.h"
#include "foundation/date_time.h"
#include "foundation/file_utils.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/number_format.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/locale/chartype.h"
#include "platform/locale/languages.h"
#include "platform/locale/localeinfo.h"

namespace vlx {

namespace {

using TPair = std::pair<int32_t, int32_t>;

// Tests single UTF-16 code units, so the halves of a surrogate pair are looked up one at a time.
// Sentences uses it to leave out sentences made of digits or punctuation only.
bool HasLetter(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c != 0 && IsCharAlphaW(c); });
}

// The counts of one paragraph part: first..end - 1 of paragraph p.
class TCounter {
public:
    TCounter(TDoc& doc, DocStatistics& stats, bool background) : Doc(doc), Stats(stats), Background(background) {}

    // Words, characters, pictures and sentences go straight into Stats and add up over the calls;
    // paragraphs, lines and tables only enter the sets, whose sizes the caller reads after the
    // last part.
    void Part(int32_t p, int32_t from, int32_t to) {
        TPar& par = *Doc.Par(p);
        // Every word and sentence look-up reads this paragraph's plain text:
        // it is made once.
        CacheParText(&par);
        const int32_t length = par.Length;
        // from must be clamped first, because it is the lower bound for to. With length 10, a part
        // 4..50 becomes 4..10 and a part 12..50 becomes the empty 10..10.
        from = std::clamp(from, 0, length);
        to = std::clamp(to, from, length);
        if (!Background) {
            Pars.insert(p);
            // Pagination to the end gave every shown paragraph its lines; one
            // without them (hidden under a heading) counts as one line.
            const bool laidOut = (par.Flags & kParLaidOut) && par.LineCount() > 0;
            const int32_t firstLine = laidOut ? par.LineOfChar(from, 0, false) : 0;
            // The maximum keeps the last line from falling before the first, so the loop below
            // enters at least one line for each visited paragraph.
            const int32_t lastLine = laidOut ? std::max(par.LineOfChar(to, 0, true), firstLine) : 0;
            for (int32_t l = firstLine; l <= lastLine; ++l) Lines.insert({p, l});
            // The table's first paragraph serves as its key, so the cells of one table count as
            // one table.
            if (IsTablePar(Doc, p)) Tables.insert(TableFirstPar(Doc, p));
        }
        Words(p, from, to, length);
        Characters(par, from, to);
        if (!Background) Sentences(p, from, to, length);
    }

    // Sets, because several ranges may touch the same paragraph, line or table, which must still
    // count once.
    std::set<int32_t> Pars;
    std::set<TPair> Lines;
    std::set<int32_t> Tables;

private:
    // A word counts once: the word at a position right after it is the
    // same word again, so the background count skips repeats too.
    void CountWord(const TDocSpan& w, int32_t from, int32_t to) {
        if (w.Length <= 0) return;
        const TPair pair{w.Pos.Par, w.Pos.Offset};
        if (pair == LastWord) return;
        if (Background) {
            LastWord = pair;
            ++Stats.Words;
            return;
        }
        // A word that is only partly in the range counts whole. A word at offset 5 of length 3
        // counts for a range that starts at 7, but not for one that starts at 8, since 5 + 3 is
        // not beyond 8.
        const bool overlaps = w.Pos.Offset < to && w.Pos.Offset + w.Length > from;
        if (!overlaps) return;
        LastWord = pair;
        ++Stats.Words;
    }

    void Words(int32_t p, int32_t from, int32_t to, int32_t length) {
        TDocPos cur = MakePos(p, from);
        TDocSpan w = WordAt(Doc, cur);
        CountWord(w, from, to);
        for (;;) {
            TDocPos next = NextWordStart(Doc, cur);
            // A start inside the word just seen is stepped over once more.
            if (next.Par == p && w.Length > 0 && next.Offset > w.Pos.Offset && next.Offset < w.Pos.Offset + w.Length)
                next = NextWordStart(Doc, next);
            // The walk must move forward each time, or it would not end; it also stops at the
            // paragraph's last position, where no further word is looked up.
            if (next.Par != p || next.Offset >= to || next.Offset >= length - 1 || next.Offset <= cur.Offset) break;
            cur = next;
            w = WordAt(Doc, cur);
            CountWord(w, from, to);
        }
    }

    void Characters(TPar& par, int32_t from, int32_t to) {
        const TPlainText plain(par);
        for (int32_t i = from; i < to; ++i) {
            const char16_t c = plain.Text[i];
            // The object test comes before the control-character test, so a picture is counted
            // even if its placeholder is not a character.
            if (c == kPlainObject) ++Stats.Pictures;
            // Of the codes below 32 only 11 and 12 count as characters.
            if (c != 11 && c != 12 && c < 32) continue;
            ++Stats.CharsWithSpaces;
            if (!SpaceSet().Contains(c)) ++Stats.CharsWithoutSpaces;
        }
    }

    void Sentences(int32_t p, int32_t from, int32_t to, int32_t length) {
        TDocPos cur = MakePos(p, from);
        for (;;) {
            const TDocRange s = SentenceAt(Doc, cur);
            // The range's end is checked here, on the sentence's start: a sentence that begins
            // before to counts whole even when it runs past it.
            if (IsCollapsedRange(s) || CompareDocPos(s.Start, MakePos(p, to)) >= 0 ||
                CompareDocPos(s.End, MakePos(p, from)) <= 0 || (s.Start.Par == p && s.End.Par != p))
                break;
            const TPair pair{s.Start.Par, s.Start.Offset};
            // The cheap comparison comes first, so the text is fetched only for a sentence that
            // was not the last one counted.
            if (pair != LastSentence && HasLetter(TextBetween(Doc, s, 0))) {
                LastSentence = pair;
                ++Stats.Sentences;
            }
            const TDocPos next = NextWordStart(Doc, MakePos(p, std::max(s.End.Offset, cur.Offset)));
            if (next.Par != p || next.Offset <= cur.Offset || next.Offset >= length - 1) break;
            cur = next;
        }
    }

    TDoc& Doc;
    DocStatistics& Stats;
    const bool Background;
    // No real position has paragraph -1, so the first word and sentence never pass for repeats.
    // Both values last across parts: a word cut by two neighbouring ranges counts once.
    TPair LastWord{-1, -1};
    TPair LastSentence{-1, -1};
};

}  // namespace

// Resets stats, then sends each paragraph of the ranges through one TCounter and finally turns the
// collected sets into numbers. A document without paragraphs gets only its file size and format.
void TDoc::Statistics(bool /*progress*/, DocStatistics& stats) {
    stats = DocStatistics{};
    stats.FileSize = StoredFileSize;
    stats.Format = Format;
    if (Pars.Count == 0) return;
    const bool background = State(kStateStatisticsBackground);
    if (!background) PaginateToEnd();

    TPooledFragment ranges(AcquireFragment());
    if (HasSelection()) {
        ranges->Assign(*Selection);
    } else {
        // Ends at the paragraph before the header and footer story. If that story starts at
        // paragraph 12 of 15, last is 11; the outer maximum keeps last from going negative.
        const int32_t last = std::max(std::min(StoryFirstPar(kStoryHeaderFooter), Pars.Count) - 1, 0);
        ranges->SetRange(0, 0, last, Par(last)->Length);
    }

    std::set<int32_t> pages;
    TCounter counter(*this, stats, background);
    // Drops the paragraph text that Part caches on every way out, including the early return of
    // the background count and an exception.
    struct TForgetCache {
        ~TForgetCache() { ClearParTextCache(); }
    } forget;
    for (const TDocRange& r : ranges->Ranges()) {
        CheckRange(r, false);
        if (!background) {
            // Pagination fills in the page of these copies. The start leans to the later line and
            // the end to the earlier one, so that a range ending at a line boundary does not take
            // in the page after it.
            TDocPos a = r.Start;
            TDocPos b = r.End;
            PaginateToPos(a, kLineLater);
            PaginateToPos(b, kLineEarlier);
            // The maximum counts the start's page even if the end resolves to an earlier one.
            for (int32_t page = a.Page; page <= std::max(a.Page, b.Page); ++page) pages.insert(page);
        }
        for (int32_t p = r.Start.Par; p <= r.End.Par; ++p) {
            // Such paragraphs enter no count, not even that of the paragraphs.
            if (IsRowEndPar(*this, p) || IsVMergeContinuation(*this, p)) continue;
            const int32_t from = p == r.Start.Par ? r.Start.Offset : 0;
            const int32_t to = p == r.End.Par && r.End.Offset > 0 ? r.End.Offset : Par(p)->Length;
            counter.Part(p, from, to);
        }
    }
    // The background count has its words, characters and pictures by now; the fields below stay 0.
    if (background) return;

    stats.Pages = int32_t(pages.size());
    stats.Paragraphs = int32_t(counter.Pars.size());
    stats.Lines = int32_t(counter.Lines.size());
    stats.Tables = int32_t(counter.Tables.size());
    TList marks;
    CollectFieldsInRanges(ranges.get(), *ranges->GetRange(0), marks, kAnyFieldKind, kFieldNoteMark);
    for (int32_t i = 0; i < marks.Count; ++i) {
        const TField& mark = *marks.ItemAs<TField>(i);
        // The linked field's note kind takes precedence over the mark's own; 0 means a footnote,
        // any other value an endnote.
        const int32_t kind = mark.Linked ? mark.Linked->NoteKind : mark.NoteKind;
        ++(kind ? stats.Endnotes : stats.Footnotes);
    }
}

// A drag of the document's window runs (the caret is not scrolled into view
// meanwhile: auto-scrolling moves the view).
bool TDoc::IsDragInProgress() const { return Form && ((Form->StateBits & kMouseDragBits) || Form->RulerDragging()); }

}  // namespace vlx
