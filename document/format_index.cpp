/*
 * Records, for each formatting value found in a set of document ranges, the ranges that hold it,
 * and uses those records to select text formatted like the current selection. Build cuts the
 * fragment into paragraphs and hands each non-empty piece to IndexPar, which feeds runs and single
 * positions to the TRevealedFormatting lists in Kinds. A run is joined only to the last range of
 * its entry, so pieces have to arrive in document order for equal neighbours to become one range.
 * SelectSimilarFormatting then intersects the entries that match the selection's own values.
 */
#include "document/format_index.h"

#include <algorithm>

#include "document/caret.h"
#include "document/document.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "graphics/format_attributes.h"

namespace vlx {

// Attributes 0 and 3 get no entries of their own: IndexPar stores them as the second value of
// attributes 1 and 2.
bool IsIndexedParAttr(int32_t attr) { return attr != 0 && attr != 3 && (attr < 18 || attr > 21); }

const TFormatIndexEntry* TRevealedFormatting::Find(int32_t attr, int32_t key, int32_t second) const {
    for (const TFormatIndexEntry& e : Items)
        if (e.Attr == attr && e.Key == key && e.Second == second) return &e;
    return nullptr;
}

// Extends the last range of the entry for (attr, key, second) when the new run continues it, and
// otherwise appends a range. An entry is created together with its first range, so Count() - 1 is
// a valid index here and in GrowOverRowEnd.
void TRevealedFormatting::AddRun(const TDoc& doc, int32_t attr, int32_t key, int32_t second, int32_t par, int32_t start,
                                 int32_t end) {
    auto it = std::find_if(Items.begin(), Items.end(), [&](const TFormatIndexEntry& e) {
        return e.Attr == attr && e.Key == key && e.Second == second;
    });
    if (it == Items.end()) {
        TFormatIndexEntry e{attr, key, second, std::make_unique<TCompoundFragment>()};
        e.Ranges->SetRange(par, start, par, end);
        Items.push_back(std::move(e));
        return;
    }
    TCompoundFragment& f = *it->Ranges;
    TDocRange& last = *f.GetRange(f.Count() - 1);
    const int32_t lastPar = last.End.Par;
    bool continues = false;
    // Within a paragraph, touching is enough: after a range ending at offset 5, a run from 5
    // extends it and a run from 6 starts a new one. Across paragraphs the old range must reach its
    // paragraph's end and the run must start at 0 in the same story. One row end may lie between,
    // which matters when that row end has length 0, because Build then never passes it on to be
    // grown over.
    if (lastPar == par)
        continues = start <= last.End.Offset;
    else if (start == 0 && last.End.Offset == doc.Par(lastPar)->Length &&
             (par == lastPar + 1 || (par == lastPar + 2 && IsRowEndPar(doc, lastPar + 1))))
        continues = doc.StoryOfPar(lastPar) == doc.StoryOfPar(par);
    if (continues) {
        // A run that lies inside the last range must not pull its end back.
        if (par > last.End.Par || end > last.End.Offset) {
            last.End.Par = par;
            last.End.Offset = end;
        }
        return;
    }
    TDocRange r;
    r.Start.Par = par;
    r.Start.Offset = start;
    r.End.Par = par;
    r.End.Offset = end;
    f.Add(r);
}

// Matches by key alone, since the entries made here have Attr and Second 0. Each occurrence is
// added as its own one-position range, without the joining that AddRun does.
void TRevealedFormatting::AddSingle(int32_t key, int32_t par, int32_t pos) {
    auto it = std::find_if(Items.begin(), Items.end(), [&](const TFormatIndexEntry& e) { return e.Key == key; });
    if (it == Items.end()) {
        TFormatIndexEntry e{0, key, 0, std::make_unique<TCompoundFragment>()};
        e.Ranges->SetRange(par, pos, par, pos + 1);
        Items.push_back(std::move(e));
        return;
    }
    TDocRange r{};
    r.Start.Par = r.End.Par = par;
    r.Start.Offset = pos;
    r.End.Offset = pos + 1;
    it->Ranges->Add(r);
}

namespace {

// The key of a special character of the text, 0 when it is not indexed.
int32_t SpecialTextKey(char16_t c) {
    // En, em and four-per-em spaces, then en and em dashes; the character code itself serves as
    // the key.
    return c == 0x2002 || c == 0x2003 || c == 0x2005 || c == 0x2013 || c == 0x2014 ? c : 0;
}

// The key of a mark or object, 0 when it is not indexed.
int32_t SpecialMarkKey(const TDoc& doc, int32_t par, int32_t pos, uint8_t code, int32_t value) {
    if (code == kEscSectionBreak) return kPlainSectionBreak;
    if (code == kEscObject) {
        TDocPos at{};
        at.Par = par;
        at.Offset = pos;
        const TShape* shape = ShapeAt(doc, at);
        return shape && shape->IsHorizontalRule() ? kIndexHorizontalRule : kPlainObject;
    }
    if (code != kEscSpecialChar) return 0;
    // Only the low byte tells the kind, so a value of 0x0106 gives kind 6.
    const int32_t kind = value & 0xFF;
    return (kind >= 6 && kind <= 12) || kind == 15 ? kind : 0;
}

}  // namespace

// Moves the end of each range that stops exactly at the end of the paragraph before the row end.
// The next cell is then the paragraph right after the range, and AddRun can continue it.
void TRevealedFormatting::GrowOverRowEnd(const TDoc& doc, int32_t rowEnd) {
    if (rowEnd == 0) return;
    const int32_t before = doc.Par(rowEnd - 1)->Length;
    for (TFormatIndexEntry& e : Items) {
        TDocRange& last = *e.Ranges->GetRange(e.Ranges->Count() - 1);
        if (last.End.Par == rowEnd - 1 && last.End.Offset == before) {
            last.End.Par = rowEnd;
            last.End.Offset = doc.Par(rowEnd)->Length;
        }
    }
}

void TFormattingIndex::IndexPar(TDoc& doc, int32_t i, int32_t start, int32_t end) {
    // A row's end indexes nothing; the runs of the cell before it go on
    // over it, so that a value held from row to row stays one range. A
    // cell covered by the one above holds no text of its own.
    if (IsRowEndPar(doc, i)) {
        for (TRevealedFormatting& k : Kinds) k.GrowOverRowEnd(doc, i);
        return;
    }
    if (IsVMergeContinuation(doc, i)) return;
    const TPar& par = *doc.Par(i);
    const TParFormat& pf = par.Format;
    for (int32_t a = 0; a < kParAttrCount; ++a) {
        if (!IsIndexedParAttr(a)) continue;
        // The paired attribute is part of the entry's identity: equal values of attribute 1 with
        // different values of attribute 0 go to separate entries.
        const int32_t second = a == 1 ? GetParAttr(pf, 0) : a == 2 ? GetParAttr(pf, 3) : 0;
        Kinds[kIndexParAttrs].AddRun(doc, a, GetParAttr(pf, a), second, i, start, end);
    }
    // Walk the text from its start so that the format at start is known;
    // a run is flushed at every attribute change and at the end.
    TCharFormat format = DefaultCharFormat();
    int32_t runStart = start;
    // Emits a run for each defined attribute, also for those that are not about to change; AddRun
    // joins these again because the next run starts where this one ended. Several changes at one
    // position flush only once, as the later calls find nothing after runStart.
    auto flush = [&](int32_t to) {
        if (to <= runStart) return;
        for (int32_t a = 0; a < kCharAttrCount; ++a)
            if (a != kCharStyle && format[a] != kUndefined32)
                Kinds[kIndexCharAttrs].AddRun(doc, a, format[a], 0, i, runStart, to);
        runStart = to;
    };
    const TMemory& t = *par.Text;
    int32_t pos = 0;
    for (int32_t at = 0; at < t.Size && pos < end;) {
        const int32_t size = ItemSizeAt(t, at);
        if (size == 2) {
            if (pos >= start) {
                if (const int32_t key = SpecialTextKey(ReadUnit(t.Data + at)))
                    Kinds[kIndexSpecials].AddSingle(key, i, pos);
            }
            ++pos;
        } else {
            const uint8_t code = EscapeCode(t.Data + at);
            if (IsAttributeCode(code)) {
                const int32_t value = EscapeValue(t.Data + at);
                if (format[code] != value) {
                    // The flush must come before the assignment, while format still describes the
                    // text behind pos. With start 4, a change at 2 only updates format, and a
                    // change at 9 emits 4 to 9 with the old values.
                    flush(std::max(pos, start));
                    format[code] = value;
                }
            } else if (IsPositionCode(code)) {
                if (pos >= start) {
                    if (const int32_t key = SpecialMarkKey(doc, i, pos, code, EscapeValue(t.Data + at)))
                        Kinds[kIndexSpecials].AddSingle(key, i, pos);
                }
                ++pos;
            }
        }
        at += size;
    }
    flush(end);
}

void TFormattingIndex::Build(TDoc& doc, const TCompoundFragment& fragment) {
    // Only the ranges are compared, so an edit that leaves them equal is not noticed here.
    if (Indexed && Indexed->SameAs(fragment)) return;
    for (TRevealedFormatting& k : Kinds) k.Clear();
    for (const TDocRange& r : fragment.Ranges()) {
        const int32_t first = std::max(r.Start.Par, 0);
        const int32_t last = std::min(r.End.Par, doc.Pars.Count - 1);
        for (int32_t i = first; i <= last; ++i) {
            const int32_t length = doc.Par(i)->Length;
            const int32_t s = i == r.Start.Par ? std::clamp(r.Start.Offset, 0, length) : 0;
            const int32_t e = i == r.End.Par ? std::clamp(r.End.Offset, 0, length) : length;
            // An empty paragraph or piece adds no entries, not even for its paragraph attributes.
            if (e > s) IndexPar(doc, i, s, e);
        }
    }
    // The values whose ranges are exactly the indexed ranges are common.
    CommonCharFormat = UndefinedCharFormat();
    CommonParFormat = UndefinedParFormat();
    // Both sides are normalized before comparing, so that differently split but equal coverage
    // matches. The entry's ranges are copied first and stay as they were collected. If one value
    // covers half the text and another the rest, neither matches and the attribute stays
    // undefined.
    TPooledFragment whole(CloneFragment(fragment));
    whole->Normalize();
    TPooledFragment ranges(AcquireFragment());
    for (int32_t kind = kIndexCharAttrs; kind <= kIndexParAttrs; ++kind) {
        for (const TFormatIndexEntry& e : Kinds[kind].Entries()) {
            ranges->Assign(*e.Ranges);
            ranges->Normalize();
            if (!ranges->SameAs(*whole)) continue;
            if (kind == kIndexCharAttrs) {
                CommonCharFormat[e.Attr] = e.Key;
            } else {
                SetParAttr(CommonParFormat, e.Attr, e.Key);
                if (e.Attr == 1) SetParAttr(CommonParFormat, 0, e.Second);
                if (e.Attr == 2) SetParAttr(CommonParFormat, 3, e.Second);
            }
        }
    }
    if (!Indexed) Indexed = std::make_unique<TCompoundFragment>();
    Indexed->Assign(fragment);
}

namespace {

// result := result ∩ ranges.
void Intersect(TCompoundFragment& result, const TCompoundFragment& ranges) {
    // Computes A - (A - B): for A = 0 to 10 and B = 4 to 20, outside is 0 to 4 and the result
    // becomes 4 to 10.
    TPooledFragment outside(CloneFragment(result));
    outside->Subtract(ranges);
    if (IsEmptyFragment(outside.get())) return;
    result.Subtract(*outside);
}

// Narrows result (started when still empty) to an attribute's entry; false
// when the search fails.
bool Narrow(const TRevealedFormatting& kind, int32_t attr, int32_t key, int32_t second, TPooledFragment& result,
            bool& empty) {
    const TFormatIndexEntry* e = kind.Find(attr, key, second);
    // A value without an entry fails the search only while there is no result yet; later it is
    // passed over and the result stays as it is.
    if (!e) return result != nullptr;
    if (!result) {
        result.reset(CloneFragment(*e->Ranges));
    } else {
        Intersect(*result, *e->Ranges);
    }
    empty = IsEmptyFragment(result.get());
    return true;
}

}  // namespace

int32_t SelectSimilarFormatting(TDoc& doc, TFormattingIndex& index, bool font, bool paragraph) {
    TPooledFragment searchable(AcquireFragment());
    EditableStoriesFragment(doc, *searchable);
    index.Build(doc, *searchable);
    // The entries in Kinds are still read below, after this call.
    index.Forget();

    TCharFormat cf;
    TParFormat pf;
    doc.MergedCharFormat(*doc.Selection, cf);
    doc.MergedParFormat(*doc.Selection, pf);

    TPooledFragment result;
    bool ok = true, empty = false;
    if (font) {
        for (int32_t a = kCharAttrCount - 2; a >= 0 && ok && !empty; --a) {
            // An undefined value in the selection's merged format sets no condition, so that
            // attribute may differ in the matches.
            if (a == kCharStyle || cf[a] == kUndefined32) continue;
            ok = Narrow(index.Kinds[kIndexCharAttrs], a, cf[a], 0, result, empty);
        }
    }
    // Paragraph attributes narrow the result of the font pass further, so with both flags a match
    // has to satisfy both.
    if (paragraph && ok && !empty) {
        for (int32_t a = kParAttrCount - 1; a >= 0 && ok && !empty; --a) {
            if (!IsIndexedParAttr(a) || a == 15) continue;
            const int32_t value = GetParAttr(pf, a);
            if (value == kUndefined32) continue;
            const int32_t second = a == 1 ? GetParAttr(pf, 0) : a == 2 ? GetParAttr(pf, 3) : 0;
            ok = Narrow(index.Kinds[kIndexParAttrs], a, value, second, result, empty);
        }
    }
    // Without a single usable attribute there is no result, which counts as nothing found.
    if (!ok || !result) empty = true;

    if (!empty) {
        // A range that ends at the start of a paragraph ends at the end of
        // the one before; one that starts at a paragraph's end starts at the
        // next paragraph.
        for (TDocRange& r : result->Ranges()) {
            if (SameDocPos(r.Start, r.End)) continue;
            if (r.End.Offset == 0 && r.End.Par > r.Start.Par) {
                --r.End.Par;
                r.End.Offset = doc.Par(r.End.Par)->Length;
            }
            // Tests the end as already moved above. A range from the end of paragraph 2 to offset
            // 0 of paragraph 3 has by now collapsed at the end of paragraph 2, and the Par check
            // keeps its start from passing its end.
            if (r.Start.Offset == doc.Par(r.Start.Par)->Length && r.Start.Par < r.End.Par) {
                ++r.Start.Par;
                r.Start.Offset = 0;
            }
        }
        result->Normalize();
        empty = IsEmptyFragment(result.get());
    }

    // For a paragraph search from a bare caret, the caret's whole paragraph stands for the
    // selection; otherwise finding just that paragraph would count as a match.
    TPooledFragment current(CloneFragment(*doc.Selection));
    if (!font && paragraph && doc.Selection->Count() == 1 &&
        SameDocPos(doc.Selection->GetRange(0)->Start, doc.Selection->GetRange(0)->End))
        *current->GetRange(0) = ParRange(doc, doc.Caret.Par);

    // Finding only what is already selected is reported as no match, and the selection and caret
    // stay untouched.
    if (empty || result->SameAs(*current)) {
        ShowMsg("The document contains no fragments formatted similarly to the current selection.", kMsgInformation,
                kButtonsOK);
        doc.RequestUiRefresh();
        return 0;
    }
    const int32_t count = result->Count();
    const TDocPos first = result->GetRange(0)->Start;
    doc.Selection->Assign(*result);
    doc.Caret = first;
    doc.SelectionChanged();
    doc.ScrollCaretIntoView(0);
    doc.Repaint();
    ShowMsg(Format("%d similarly formatted fragment(s) found.", {count}), kMsgInformation, kButtonsOK);
    doc.RequestUiRefresh();
    return count;
}

}  // namespace vlx
