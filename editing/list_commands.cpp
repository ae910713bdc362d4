// List commands of the document: putting paragraphs into automatic lists
// and taking them out, restarting, continuing and replacing lists, turning
// labels into text and sizing label fonts, with the queries the list
// dialogs and command states ask. The numbers and labels follow when the
// lists are renumbered after each command.

#include "editing/list_commands.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/shape.h"
#include "document/lists.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_support.h"
#include "document/undo_steps.h"
#include "editing/editing_state.h"
#include "editing/style_commands.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace vlx {

// While no function is installed, RunListDialog answers false, and EditStyleListFormat takes that
// like a cancelled dialog and changes nothing.
std::function<bool(TDoc& doc, TListDialogRequest& request)> RunListDialogHook;

bool RunListDialog(TDoc& doc, TListDialogRequest& request) {
    return RunListDialogHook ? RunListDialogHook(doc, request) : false;
}

namespace {

bool IsTypedBullet(char16_t c) { return c == u'*' || c == u'>' || c == 0x2022 || IsDashChar(c); }

bool IsLabelGap(char16_t c) { return c == u'\t' || c == u' '; }

// A run of whole paragraphs, first to last.
struct TParSpan {
    int32_t First = 0;
    // The default pair 0 and -1 is an empty span: a loop from First to Last does not run.
    int32_t Last = -1;
};

// The paragraphs the ranges touch, one span per range in the fragment's
// order; a range that ends at the start of a later paragraph leaves that
// paragraph out.
std::vector<TParSpan> ParSpans(const TDoc& doc, const TCompoundFragment& fragment) {
    std::vector<TParSpan> spans;
    for (const TDocRange& r : fragment.Ranges()) {
        // A range may have been made backwards, with its end before its start, so the two ends are
        // put in document order first.
        const bool forward = CompareDocPos(r.Start, r.End) <= 0;
        const TDocPos& a = forward ? r.Start : r.End;
        const TDocPos& b = forward ? r.End : r.Start;
        TParSpan span{a.Par, b.Par};
        // A range from paragraph 3 to offset 0 of paragraph 6 gives 3 to 5. A bare caret at offset
        // 0 of paragraph 6 starts and ends there, so it keeps paragraph 6.
        if (b.Offset == 0 && b.Par > a.Par) --span.Last;
        // Clamping needs an upper bound of at least 0, so a range may be handed in only while the
        // document has paragraphs.
        span.First = std::clamp(span.First, 0, doc.Pars.Count - 1);
        span.Last = std::clamp(span.Last, span.First, doc.Pars.Count - 1);
        spans.push_back(span);
    }
    return spans;
}

std::vector<TParSpan> SelectedParSpans(const TDoc& doc) {
    // Without paragraphs there is nothing to clamp to in ParSpans, so the empty document is
    // answered here with no spans.
    if (doc.Pars.Count == 0) return {};
    TPooledFragment selection(SelectionOrCaretPar(doc));
    return ParSpans(doc, *selection);
}

// Reverse of ParSpans. The end lies at the length of the last paragraph rather than at the start
// of the following one, so reading the fragment back gives the same span.
TPooledFragment FragmentOfSpans(const TDoc& doc, const std::vector<TParSpan>& spans) {
    TPooledFragment f(AcquireFragment());
    f->SetCount(int32_t(spans.size()));
    for (size_t k = 0; k < spans.size(); ++k)
        MakeDocRange(spans[k].First, 0, spans[k].Last, doc.Par(spans[k].Last)->Length, *f->GetRange(int32_t(k)));
    return f;
}

// Resolves the handle in the paragraph format, where 0 stands for no list. The result is not
// checked against the document here; callers test it with AutoLists.Contains.
TAutoList* ListOf(const TPar& par) {
    return par.Format.List != 0 ? HandleTo<TAutoList>(THandle(par.Format.List)) : nullptr;
}

// The first and last paragraph of a scope of TDoc::ParsOfList.
void ScopePars(const TDoc& doc, int32_t scope, int32_t& first, int32_t& last) {
    // The header and footer story runs to the end of the paragraphs, so the body scope is whatever
    // lies before it. A scope that is neither of the two covers the whole document.
    const int32_t headers = doc.StoryFirstPar(kStoryHeaderFooter);
    first = scope == kListScopeHeaderFooter ? headers : 0;
    last = scope == kListScopeBody ? headers - 1 : doc.Pars.Count - 1;
}

// Keeps the caret and the selection where they were relative to the text
// while units are taken from the start of a paragraph.
void ShiftLeftInPar(TDocPos& pos, int32_t par, int32_t count) {
    // A position inside the removed units lands at the start: with 2 units taken, offset 7 becomes
    // 5 and offset 1 becomes 0.
    if (pos.Par == par) pos.Offset = std::max(0, pos.Offset - count);
}

}  // namespace

// Answers how many units the typed label and the gap after it take, or 0 when the text does not
// begin with one. RemoveTypedLabel deletes that many.
int32_t TypedListLabelLength(std::u16string_view text, bool symbolStart) {
    // A bullet counts only with a gap and then a visible character after it: "* Milk" gives 2. In
    // a symbol font the first character may be anything, since its code says nothing about how it
    // looks.
    if (text.size() >= 3 && (IsTypedBullet(text[0]) || symbolStart) && IsLabelGap(text[1]) && text[2] > 0x20) return 2;
    // The gap has to come within the first 13 units, so a number label has at most 12. In
    // "1.\tText" the gap is at index 2, and 3 is returned if "1." parses as a label.
    const size_t limit = std::min<size_t>(text.size(), 13);
    for (size_t k = 0; k < limit; ++k) {
        if (!IsLabelGap(text[k])) continue;
        std::u16string templ;
        std::vector<int32_t> kinds, values;
        if (ParseManualListLabel(text.substr(0, k), templ, kinds, values)) return int32_t(k + 1);
        // Only the first gap is tried; later ones belong to the text.
        break;
    }
    return 0;
}

// ---- queries ----

TCompoundFragment* ParsOfList(const TDoc& doc, const TAutoList& list, int32_t scope) {
    int32_t first = 0, last = -1;
    ScopePars(doc, scope, first, last);
    std::vector<TParSpan> spans;
    const int32_t handle = int32_t(list.Handle);
    for (int32_t i = first; i <= last; ++i) {
        if (doc.Par(i)->Format.List != handle) continue;
        // Neighbouring members grow one span, so members 2, 3 and 5 give the spans 2 to 3 and 5 to
        // 5.
        if (!spans.empty() && spans.back().Last == i - 1)
            spans.back().Last = i;
        else
            spans.push_back({i, i});
    }
    // Ownership of the pooled fragment passes to the caller, who is expected to wrap it in a
    // TPooledFragment as the callers here do.
    return FragmentOfSpans(doc, spans).release();
}

// Gathers, for each level, the attributes on which its paragraphs agree. The first paragraph of a
// level sets the formats and later ones strike out what differs; a level without paragraphs stays
// undefined. RestartList uses the result to give the copied list the look of the old one.
void ListLevelFormats(TDoc& doc, const TAutoList& list, std::vector<TParFormat>& pars,
                      std::vector<TCharFormat>& chars) {
    pars.assign(kListLevelCount, UndefinedParFormat());
    chars.assign(kListLevelCount, UndefinedCharFormat());
    // Tells a level without paragraphs so far from one whose attributes have already been struck
    // out; the formats alone look the same in both cases.
    std::vector<bool> met(kListLevelCount, false);
    const int32_t handle = int32_t(list.Handle);
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        const TPar& par = *doc.Par(i);
        if (par.Format.List != handle || par.IsLabel()) continue;
        const int32_t level = list.EffectiveLevel(par.Format.ListLevel);
        TParFormat pf = par.Format;
        // Which table and which collapsed block a paragraph lies in is its
        // place, and its outline level its rank among the headings, not a
        // format of its list level.
        for (const int32_t n : {kParStyle, kParList, kParListLevel, kParInTable, kParCollapsed, kParOutlineLevel})
            ClearParAttr(pf, n);
        // The character format common to the whole text, where it differs
        // from the format at the paragraph's end.
        TCharFormat cf;
        // The last unit of a paragraph is its end, so the text stops one unit before the length.
        // The bound of 0 keeps the range valid for a paragraph without units.
        TDocRange text;
        MakeParRange(i, 0, std::max(par.Length - 1, 0), text);
        doc.MergedCharFormat(text, cf);
        TCharFormat end;
        doc.CharFormatInPar(i, std::max(par.Length - 1, 0), end);
        for (int32_t a = 0; a < kCharAttrCount; ++a)
            if (cf[a] == end[a]) cf[a] = kUndefined32;
        const size_t l = size_t(level);
        if (!met[l]) {
            pars[l] = pf;
            chars[l] = cf;
            met[l] = true;
            continue;
        }
        // An attribute struck out once stays out: left indents of 360, 720 and 360 leave it
        // undefined, although the third equals the first.
        for (int32_t n = 0; n < kParAttrCount; ++n)
            if (GetParAttr(pars[l], n) != GetParAttr(pf, n)) ClearParAttr(pars[l], n);
        UndefineDifferingCharAttrs(chars[l], cf);
    }
}

// True when the selection contains each paragraph the list has at the level, not when the selected
// paragraphs are all in the list. With an undefined level, or a single-level list, the level is
// ignored. A list without matching paragraphs gives false.
bool ListCoversSelection(const TDoc& doc, const TAutoList& list, int32_t level) {
    const std::vector<TParSpan> spans = SelectedParSpans(doc);
    const bool anyLevel = level == kUndefined32 || list.SingleLevel;
    const int32_t handle = int32_t(list.Handle);
    bool found = false;
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        const TPar& par = *doc.Par(i);
        if (par.Format.List != handle || (!anyLevel && list.EffectiveLevel(par.Format.ListLevel) != level)) continue;
        found = true;
        const bool selected =
                std::any_of(spans.begin(), spans.end(), [i](const TParSpan& s) { return i >= s.First && i <= s.Last; });
        if (!selected) return false;
    }
    return found;
}

bool ListUsedByStyle(const TDoc& doc, const TAutoList& list) {
    for (int32_t s = 0; s < doc.Styles.Count; ++s)
        if (doc.Styles.Style(s)->ParFormat.List == int32_t(list.Handle)) return true;
    return false;
}

// ---- applying a list ----

namespace {

// Puts paragraphs into one list. Apply first settles the levels and the shared indents from the
// untouched paragraphs and then formats run by run. Levels is keyed by paragraph index, so it
// holds only while no paragraph is added or removed. An object serves one Apply, since Levels and
// Shared are not reset.
class TListApplier {
public:
    TListApplier(TDoc& doc, TAutoList& list) : Doc(doc), List(list) {}

    void Apply(const std::vector<TParSpan>& spans) {
        if (spans.empty()) return;
        Multi = List.SingleLevel == 0;
        // A length of 1 is the paragraph's end alone. If the selection holds some text, empty
        // paragraphs outside lists are passed over; if it holds none, the empty paragraphs
        // themselves join the list.
        AllEmpty = true;
        for (const TParSpan& s : spans)
            for (int32_t i = s.First; i <= s.Last && AllEmpty; ++i)
                if (Usable(i) && Doc.Par(i)->Length > 1) AllEmpty = false;
        AssignLevels(spans);
        // Has to run before the first ApplySpan, or the paragraphs just added would count among
        // the members whose indents are compared.
        SharedIndents(Doc.StoryOfPar(spans.back().First));
        for (auto s = spans.rbegin(); s != spans.rend(); ++s) ApplySpan(*s);
    }

private:
    // Row ends and label paragraphs never join a list.
    bool Usable(int32_t i) const { return !IsRowEndPar(Doc, i) && !Doc.Par(i)->IsLabel(); }
    // A paragraph whose style brings a list is left to that style: it neither starts nor extends a
    // run here.
    bool StyleCarriesList(int32_t i) const {
        const TStyle* style = Doc.StyleAt(Doc.Par(i)->Format.Style);
        return style && StyleHasList(*style);
    }
    bool Plain(int32_t i) const { return Doc.Par(i)->Format.List == 0 && !StyleCarriesList(i); }
    // Decides whether a run may begin at the paragraph. An empty paragraph is admitted if it
    // already is in a list or if nothing selected has text.
    bool Starts(int32_t i) const {
        const TPar& par = *Doc.Par(i);
        return Usable(i) && (par.Length > 1 || AllEmpty || par.Format.List != 0) && !StyleCarriesList(i);
    }
    // The level found from the indents wins; otherwise a paragraph that comes from a list keeps
    // its level as far as the new list has it, and a plain one gets level 0.
    int32_t LevelOf(int32_t i) const {
        if (!Multi) return 0;
        const auto it = Levels.find(i);
        if (it != Levels.end()) return it->second;
        const TPar& par = *Doc.Par(i);
        return par.Format.List != 0 ? List.EffectiveLevel(par.Format.ListLevel) : 0;
    }

    // Plain paragraphs that start further right go one level deeper, when
    // the selection shows 2 to 8 distinct indents.
    void AssignLevels(const std::vector<TParSpan>& spans) {
        if (!Multi) return;
        std::set<int32_t> indents;
        for (const TParSpan& s : spans)
            for (int32_t i = s.First; i <= s.Last; ++i)
                if (Usable(i) && Plain(i)) indents.insert(IndentOf(i));
        // Outside these bounds Levels stays empty, and LevelOf then puts the plain paragraphs at
        // level 0.
        if (indents.size() < 2 || indents.size() > 8) return;
        // The place among the sorted distinct indents is the level: paragraphs starting at 0, 360
        // and 1080 get levels 0, 1 and 2, however far apart the indents are.
        const std::vector<int32_t> sorted(indents.begin(), indents.end());
        for (const TParSpan& s : spans)
            for (int32_t i = s.First; i <= s.Last; ++i)
                if (Usable(i) && Plain(i))
                    Levels[i] = int32_t(std::lower_bound(sorted.begin(), sorted.end(), IndentOf(i)) - sorted.begin());
    }
    // Where the first line starts. With a left indent of 720 and a hanging first indent of -360
    // that is 360.
    int32_t IndentOf(int32_t i) const {
        const TParFormat& f = Doc.Par(i)->Format;
        return int32_t(f.FirstIndent) + f.LeftIndent;
    }

    // Per level, the indents every paragraph of the list in the story
    // shares, when they share one pair.
    void SharedIndents(int32_t story) {
        const int32_t first = Doc.StoryFirstPar(story);
        const int32_t last = Doc.StoryLastPar(story);
        for (int32_t i = first; i <= last; ++i) {
            const TPar& par = *Doc.Par(i);
            if (par.Format.List != int32_t(List.Handle)) continue;
            const size_t level = size_t(List.EffectiveLevel(par.Format.ListLevel));
            // Copied out first: the format is packed, and no reference may bind to
            // its members.
            const int16_t firstIndent = par.Format.FirstIndent;
            const int16_t leftIndent = par.Format.LeftIndent;
            const std::pair<int16_t, int16_t> pair{firstIndent, leftIndent};
            // The first member of a level supplies the pair, and one member with another pair
            // clears Same for good. ApplyRun then falls back to the indents of the list
            // definition.
            if (!Shared[level].Met) {
                Shared[level] = {true, true, pair};
            } else if (Shared[level].Indents != pair) {
                Shared[level].Same = false;
            }
        }
    }

    // Collects neighbouring paragraphs with the same style and level into one run, so that a
    // single format call serves them. Paragraphs 4 to 7 of one style at levels 0, 0, 1, 1 become
    // the runs 4 to 5 and 6 to 7.
    void ApplySpan(const TParSpan& span) {
        for (int32_t p = span.First; p <= span.Last;) {
            if (!Starts(p)) {
                ++p;
                continue;
            }
            const int16_t style = Doc.Par(p)->Format.Style;
            const int32_t level = LevelOf(p);
            int32_t q = p + 1;
            // Repeats the conditions of Starts for the next paragraph and adds equal style and
            // level. A condition changed in one place must be changed in the other too, or runs
            // take in paragraphs that could not start one.
            while (q <= span.Last && Usable(q) && Doc.Par(q)->Format.Style == style &&
                   (Doc.Par(q)->Length > 1 || AllEmpty || Doc.Par(q)->Format.List != 0) && !StyleCarriesList(q) &&
                   (!Multi || LevelOf(q) == level))
                ++q;
            ApplyRun(p, q - 1, level);
            p = q;
        }
    }

    void ApplyRun(int32_t first, int32_t last, int32_t level) {
        // Starting from an undefined format keeps the call to the list, the level and the two
        // indents; the other attributes of the paragraphs are left alone.
        TParFormat format = UndefinedParFormat();
        format.List = int32_t(List.Handle);
        format.ListLevel = int8_t(level);
        const TSharedIndents& shared = Shared[size_t(level)];
        // Indents that the present members of the level share win over those of the definition, so
        // new members line up with paragraphs that were moved by hand.
        if (shared.Met && shared.Same) {
            format.FirstIndent = shared.Indents.first;
            format.LeftIndent = shared.Indents.second;
        } else {
            const TParFormat& own = List.Levels[level].LabelParFormat;
            CopyParAttr(format, kParFirstIndent, own);
            CopyParAttr(format, kParLeftIndent, own);
        }
        // The typed label goes, as the paragraph would otherwise show it next to the automatic
        // one.
        for (int32_t i = first; i <= last; ++i) RemoveTypedLabel(i);
        FormatParRange(Doc, first, last, format);
    }

    // Deletes a label typed at the start of the paragraph together with its gap, and puts caret
    // and selection back on the text they stood at.
    void RemoveTypedLabel(int32_t i) {
        TPar& par = *Doc.Par(i);
        // The shortest case is one label unit, one gap and the paragraph's end, which makes 3.
        if (par.Length < 3) return;
        int32_t count = 0;
        {
            // The block ends the life of the plain text, which is taken from the paragraph, before
            // DeleteRange changes that paragraph.
            const TPlainText plain(par);
            TCharFormat start;
            Doc.CharFormatInPar(i, 0, start);
            const TRegFont* font = HandleTo<TRegFont>(THandle(start[kCharFont]));
            count = TypedListLabelLength(std::u16string_view(plain.Text, size_t(par.Length - 1)), font && font->Symbol);
        }
        if (count <= 0) return;
        // Caret and selection are copied before the deletion, shifted in the copies and written
        // back afterwards, so whatever the deletion does to them has no effect.
        TDocPos caret = Doc.Caret;
        TPooledFragment selection(CloneFragment(*Doc.Selection));
        Doc.DeleteRange(TDocPos{i, 0, 0, 0}, kDeleteKeepLastFormat, TDocPos{i, count, 0, 0});
        ShiftLeftInPar(caret, i, count);
        for (TDocRange& r : selection->Ranges()) {
            ShiftLeftInPar(r.Start, i, count);
            ShiftLeftInPar(r.End, i, count);
        }
        Doc.Caret = caret;
        Doc.Selection->Assign(*selection);
    }

    // Met says that the level has a member, Same that the members seen so far have equal indents.
    // Indents may be used only while both are true.
    struct TSharedIndents {
        bool Met = false;
        bool Same = false;
        std::pair<int16_t, int16_t> Indents{0, 0};
    };

    TDoc& Doc;
    TAutoList& List;
    bool Multi = false;
    bool AllEmpty = false;
    std::map<int32_t, int32_t> Levels;
    TSharedIndents Shared[kListLevelCount];
};

void ApplyListToSpans(TDoc& doc, TAutoList& list, const std::vector<TParSpan>& spans) {
    TListApplier(doc, list).Apply(spans);
    MarkListLabelsStale(doc);
}

// The format a run leaving its list gets: no list, level 0, and the
// indents of a plain paragraph of its style nearby (kept as they are while
// a list becomes text).
TParFormat LeavingFormat(TDoc& doc, int32_t first, int32_t last, int16_t style) {
    TParFormat format = UndefinedParFormat();
    format.List = 0;
    format.ListLevel = 0;
    if (doc.State(kStateListToText)) return format;
    const int32_t story = doc.StoryOfPar(first);
    const int32_t storyFirst = doc.StoryFirstPar(story);
    const int32_t storyLast = doc.StoryLastPar(story);
    // A paragraph can lend its indents if it is in no list, has the style of the run and is not a
    // row end.
    auto plain = [&](int32_t i) {
        const TPar& par = *doc.Par(i);
        return par.Format.List == 0 && par.Format.Style == style && !IsRowEndPar(doc, i);
    };
    // The nearest plain paragraph before the run is taken, unless it is not adjacent and the one
    // right after the run is plain. For a run 5 to 6, plain paragraphs 4 and 7 give 4, 2 and 7
    // give 7, and 2 and 9 give 2.
    int32_t source = -1;
    for (int32_t i = first - 1; i >= storyFirst && source < 0; --i)
        if (plain(i)) source = i;
    if (source >= 0 && source != first - 1 && last + 1 <= storyLast && plain(last + 1)) source = last + 1;
    // Reached without a source only if nothing before the run qualifies; then the nearest one
    // after it is used.
    for (int32_t i = last + 1; i <= storyLast && source < 0; ++i)
        if (plain(i)) source = i;
    if (source >= 0) {
        format.FirstIndent = doc.Par(source)->Format.FirstIndent;
        format.LeftIndent = doc.Par(source)->Format.LeftIndent;
    } else if (const TStyle* s = doc.StyleAt(style)) {
        // Without a neighbour to copy, the indents come from the style, where an undefined one
        // counts as 0.
        const int32_t firstIndent = GetParAttr(s->ParFormat, kParFirstIndent);
        const int32_t leftIndent = GetParAttr(s->ParFormat, kParLeftIndent);
        format.FirstIndent = int16_t(firstIndent == kUndefined32 ? 0 : firstIndent);
        format.LeftIndent = int16_t(leftIndent == kUndefined32 ? 0 : leftIndent);
    } else {
        format.FirstIndent = 0;
        format.LeftIndent = 0;
    }
    return format;
}

void RemoveListFormatOfSpans(TDoc& doc, const std::vector<TParSpan>& spans) {
    // Paragraphs whose style brings the list are not members here, so direct formatting leaves
    // them in it. RemoveList therefore takes the list out of the styles beforehand.
    auto member = [&](int32_t i) {
        const TPar& par = *doc.Par(i);
        if (par.Format.List == 0 || par.IsLabel()) return false;
        const TStyle* style = doc.StyleAt(par.Format.Style);
        return !(style && StyleHasList(*style));
    };
    // Works from the end to the start. A run freed just now is plain by the time LeavingFormat
    // looks at the run before it, and can serve as its neighbour if the styles match.
    for (auto s = spans.rbegin(); s != spans.rend(); ++s) {
        for (int32_t p = s->Last; p >= s->First;) {
            if (!member(p)) {
                --p;
                continue;
            }
            const TParFormat& f = doc.Par(p)->Format;
            int32_t first = p;
            // A run ends where the list or the style changes, since LeavingFormat looks for
            // indents by one style.
            while (first > s->First && member(first - 1) && doc.Par(first - 1)->Format.List == f.List &&
                   doc.Par(first - 1)->Format.Style == f.Style)
                --first;
            FormatParRange(doc, first, p, LeavingFormat(doc, first, p, f.Style));
            p = first - 1;
        }
    }
    MarkListLabelsStale(doc);
}

// Refuses a list that is not in this document before anything is changed, and hands back the same
// object as writable.
TAutoList& CheckedList(const TDoc& doc, const TAutoList& list) {
    if (!doc.AutoLists.Contains(&list)) throw EEditRefused("The list does not belong to the document");
    return const_cast<TAutoList&>(list);
}

}  // namespace

void ApplyList(TDoc& doc, TAutoList& list) {
    CheckedList(doc, list);
    ApplyListToSpans(doc, list, SelectedParSpans(doc));
    doc.StoreSelectionInPostActions();
}

void RemoveListFormat(TDoc& doc) {
    RemoveListFormatOfSpans(doc, SelectedParSpans(doc));
    doc.StoreSelectionInPostActions();
}

// Bounds that are out of range or reversed are ignored without an error. Unlike RemoveListFormat,
// this does not store the selection for after the operation.
void RemoveListFormatOfPars(TDoc& doc, int32_t first, int32_t last) {
    if (first < 0 || last >= doc.Pars.Count || first > last) return;
    RemoveListFormatOfSpans(doc, {TParSpan{first, last}});
}

void RemoveList(TDoc& doc, TAutoList& list) {
    CheckedList(doc, list);
    // The styles come first: as long as a paragraph's style brings a list, RemoveListFormatOfSpans
    // passes the paragraph over. The change is made in the style copies of info and reaches the
    // document through FormatStyleList.
    if (ListUsedByStyle(doc, list)) {
        auto info = std::make_unique<TFormatStyleListInfo>(doc.Styles);
        for (int32_t s = 0; s < info->Styles->Count; ++s) {
            TParFormat& f = info->Styles->Style(s)->ParFormat;
            if (f.List != int32_t(list.Handle)) continue;
            ClearParAttr(f, kParList);
            ClearParAttr(f, kParListLevel);
            info->MarkChanged(s);
        }
        info->Flags = kStyleListKeepFormatting;
        FormatStyleList(doc, nullptr, nullptr, std::move(info));
    }
    int32_t firstAffected = -1;
    // The two scopes are handled one by one, the later part of the document first, and the
    // smallest paragraph index met is kept for the caret.
    for (const int32_t scope : {int32_t(kListScopeHeaderFooter), int32_t(kListScopeBody)}) {
        TPooledFragment pars(ParsOfList(doc, list, scope));
        if (pars->Count() == 0) continue;
        // The spans are settled before the formats change, because ParsOfList goes by the list
        // handle that is about to be cleared.
        const std::vector<TParSpan> spans = ParSpans(doc, *pars);
        if (firstAffected < 0 || spans.front().First < firstAffected) firstAffected = spans.front().First;
        RemoveListFormatOfSpans(doc, spans);
    }
    // A list without paragraphs leaves the planned caret as it is.
    if (firstAffected >= 0) doc.CurrentPostActions().Caret = TDocPos{firstAffected, 0, 0, 0};
}

void RestartList(TDoc& doc, TAutoList& list) {
    CheckedList(doc, list);
    std::vector<TParFormat> parFormats;
    std::vector<TCharFormat> charFormats;
    // Read before the selected paragraphs change over, while they still count as members of the
    // old list.
    ListLevelFormats(doc, list, parFormats, charFormats);
    std::unique_ptr<TAutoList> owned = CloneAutoList(list);
    // The reference is taken before the move, since owned is null afterwards while the list itself
    // lives on in the operation.
    TAutoList& copy = *owned;
    TSubOperation::Do(std::make_unique<TAddAutoListOperation>(doc, std::move(owned)));
    ApplyListToSpans(doc, copy, SelectedParSpans(doc));
    TPooledFragment pars(ParsOfList(doc, copy, kListScopeBody));
    // Joining the copy set the indents afresh, so the formats common to each level of the old list
    // are put back on top. Attributes that differed there are undefined and change nothing.
    for (const TParSpan& s : ParSpans(doc, *pars)) {
        for (int32_t i = s.First; i <= s.Last; ++i) {
            const size_t level = size_t(copy.EffectiveLevel(doc.Par(i)->Format.ListLevel));
            FormatParRange(doc, i, i, parFormats[level]);
            if (IsCharFormatEmpty(charFormats[level])) continue;
            const TDocRange range = ParRange(doc, i);
            doc.FormatFont(nullptr, &range, charFormats[level]);
        }
    }
    doc.StoreSelectionInPostActions();
}

// Writes each label into its paragraph as ordinary content and then removes the list. The labels
// must still exist while they are copied, so the removal comes last.
void ConvertListToText(TDoc& doc, TAutoList& list) {
    CheckedList(doc, list);
    // Stale labels would put outdated numbers into the text for good.
    if (doc.ListLabelsStale) doc.RenumberLists();
    const TDocPos caret = doc.Caret;
    TDocPos newCaret = caret;
    const int32_t handle = int32_t(list.Handle);
    // Goes from the last paragraph to the first, so an insertion cannot shift the indexes of
    // paragraphs still to be handled.
    for (int32_t i = doc.Pars.Count - 1; i >= 0; --i) {
        TPar& par = *doc.Par(i);
        if (par.Format.List != handle || IsVMergeContinuation(doc, i)) continue;
        const TAutoListPar* label = par.Label();
        if (!label || label->Text->Size == 0) continue;
        // The label's escapes are written over the default character
        // format: the text starts from it, in escapes that differ from the
        // format at the paragraph's start.
        TMemory content;
        TCharFormat start;
        doc.CharFormatInPar(i, 0, start);
        AppendCharFormatCodes(content, DefaultCharFormat(), &start);
        const TMemory& t = *label->Text;
        // Moves item by item, as an escape takes several bytes and a byte-wise search could take
        // part of one for the start of another.
        for (int32_t at = 0; at < t.Size;) {
            const int32_t size = ItemSizeAt(t, at);
            if (size == kEscapeSize && EscapeCode(t.Data + at) == kEscObject) {
                // A picture bullet becomes a picture of the text, at the
                // label's scale.
                TShape* source = HandleTo<TShape>(THandle(EscapeValue(t.Data + at)));
                TShape* copy = source ? doc.CopyShape(*source) : nullptr;
                // The scales multiply as percentages: a picture at 50 under a label scale of 80
                // comes out at 40. If there is no shape to copy, the item is left out and the rest
                // of the label still goes in.
                if (copy) {
                    copy->Props.ScaleX = copy->Props.ScaleX * label->PictureScale / 100;
                    copy->Props.ScaleY = copy->Props.ScaleY * label->PictureScale / 100;
                    AppendCodeEscape(content, kEscObject, int32_t(copy->Handle));
                }
            } else {
                uint8_t* p = content.Extend(size);
                std::copy(t.Data + at, t.Data + at + size, p);
            }
            at += size;
        }
        const TDocPos end = doc.InsertContent(content, TDocPos{i, 0, 0, 0}, 0, uint8_t(doc.StoryOfPar(i)), 0);
        // A caret in this paragraph moves along with its text: offset 3 becomes 5 when the
        // inserted label ends at offset 2.
        if (newCaret.Par == i) newCaret.Offset += end.Par == i ? end.Offset : 0;
    }
    {
        // With this state set, LeavingFormat leaves the indents undefined, so the paragraphs stay
        // where they stood in the list.
        TStateFlag toText(doc, kStateListToText);
        RemoveList(doc, list);
    }
    // Has to follow RemoveList, which plans the caret at the start of the first paragraph it
    // changed; the caret worked out above replaces that.
    doc.CurrentPostActions().Selection->Clear();
    doc.Caret = newCaret;
    doc.CurrentPostActions().Caret = newCaret;
}

// Direction 0 makes the labels smaller, any other value larger. With apply false nothing is
// changed and the result tells whether a change is possible, which suits a command state.
bool ChangeListLabelSize(TDoc& doc, int32_t direction, bool apply) {
    // The levels of the selected list paragraphs, each once.
    std::set<std::pair<TAutoList*, int32_t>> marked;
    for (const TParSpan& s : SelectedParSpans(doc))
        for (int32_t i = s.First; i <= s.Last; ++i)
            if (TAutoList* list = ListOf(*doc.Par(i)); list && doc.AutoLists.Contains(list))
                marked.insert({list, list->EffectiveLevel(doc.Par(i)->Format.ListLevel)});
    bool changed = false;
    for (const auto& [list, level] : marked) {
        int32_t size = list->Levels[level].LabelCharFormat[kCharSize];
        if (size == kUndefined32) {
            // The level has no size of its own, so its paragraphs supply one from their ends: the
            // smallest when shrinking, the largest when growing. Sizes 24 and 40 start from 24 or
            // from 40.
            TStateFlag raw(doc, kStateRawFormats);
            for (int32_t i = 0; i < doc.Pars.Count; ++i) {
                const TPar& par = *doc.Par(i);
                if (par.Format.List != int32_t(list->Handle) || list->EffectiveLevel(par.Format.ListLevel) != level)
                    continue;
                const int32_t at = doc.CharAttrAtParPos(i, std::max(par.Length - 1, 0), kCharSize);
                if (at == kUndefined32) continue;
                size = size == kUndefined32 ? at : direction == 0 ? std::min(size, at) : std::max(size, at);
            }
            if (size == kUndefined32) continue;
        }
        // The step is 15 percent but at least 4: size 40 grows by 6 to 46, size 20 by 4 to 24. The
        // result is held at 8 when shrinking and at 144 when growing, and a level already at its
        // limit does not count as changed.
        const int32_t step = std::max(4, size * 15 / 100);
        const int32_t next = direction == 0 ? std::max(8, size - step) : std::min(144, size + step);
        if (next == size) continue;
        changed = true;
        if (!apply) continue;
        // The change is made in a copy of the level, which the operation then applies to the list.
        TListLevel format = list->Levels[level];
        format.LabelCharFormat[kCharSize] = next;
        TSubOperation::Do(std::make_unique<TFormatListLevelOperation>(doc, *list, level, std::move(format)));
    }
    return changed;
}

void FormatAutoList(TDoc& doc, const TAutoList& list, std::unique_ptr<TAutoList> definition) {
    TAutoList& target = CheckedList(doc, list);
    if (!definition) throw EEditRefused("The new list definition is missing");
    // The operation changes the list in place, so the old indents are kept in a clone for the
    // comparison below.
    const std::unique_ptr<TAutoList> before = CloneAutoList(list);
    TSubOperation::Do(std::make_unique<TFormatAutoListOperation>(doc, list, std::move(definition)));
    TPooledFragment pars(ParsOfList(doc, target, kListScopeAll));
    if (pars->Count() == 0) return;
    // Joining again gives members that share their indents the same indents back, even if the
    // definition has new ones. The loop below therefore sets the new indents at the levels where
    // they changed.
    ApplyListToSpans(doc, target, ParSpans(doc, *pars));
    // Switching between single-level and multilevel changes which level a paragraph counts under,
    // so in that case each level is formatted anew.
    const bool allLevels = before->SingleLevel != target.SingleLevel;
    for (int32_t level = 0; level < kListLevelCount; ++level) {
        const TParFormat& was = before->Levels[level].LabelParFormat;
        const TParFormat& now = target.Levels[level].LabelParFormat;
        if (!allLevels && was.FirstIndent == now.FirstIndent && was.LeftIndent == now.LeftIndent) continue;
        TPooledFragment members(ParsOfList(doc, target, kListScopeAll));
        for (const TParSpan& s : ParSpans(doc, *members))
            for (int32_t i = s.First; i <= s.Last; ++i)
                if (target.EffectiveLevel(doc.Par(i)->Format.ListLevel) == level) FormatParRange(doc, i, i, now);
    }
    doc.StoreSelectionInPostActions();
}

// ---- style-controlled lists ----

bool CheckListNotStyleControlled(TDoc& doc) {
    // True means that direct list formatting may go ahead. False comes back whenever the style at
    // the caret brings a list, also after the user has edited that style, so the caller must stop
    // its own command.
    if (doc.Pars.Count == 0) return true;
    const int32_t index = doc.Par(std::clamp(doc.Caret.Par, 0, doc.Pars.Count - 1))->Format.Style;
    const TStyle* style = doc.StyleAt(index);
    if (!style || !StyleHasList(*style)) return true;
    // The style name is passed once and used twice; "%0:s" refers back to the first argument.
    const std::string text = vlx::Format(
            "The list format of the selected paragraphs is style-controlled. Direct formatting cannot be used to "
            "override style-controlled list formatting.\r\rIf you want to change the list formatting characteristics "
            "of the selected paragraphs, please open the \"Format | Style...\" dialog, select the associated \"%s\" "
            "style, click \"Modify > List\", and adjust the list formatting characteristics of this style to your "
            "liking.\r\rWould you like to adjust the list formatting characteristics of the \"%0:s\" style right now?",
            {Utf16ToUtf8(style->Name)});
    if (ShowMsg(text, kMsgConfirmation, kButtonsYesNo) == kResultYes) EditStyleListFormat(doc, index);
    return false;
}

void EditStyleListFormat(TDoc& doc, int32_t styleIndex) {
    const TStyle* style = doc.StyleAt(styleIndex);
    if (!style) throw EEditRefused("The style does not exist");
    const TParFormat& sf = style->ParFormat;
    TListDialogRequest request;
    // The starting level is the style's own list level if defined, else the heading rank counted
    // from 0, else the outline level if it is a valid list level. The clamp afterwards covers odd
    // values.
    if (!IsParAttrUndefined(sf, kParListLevel))
        request.Level = sf.ListLevel;
    else if (IsHeadingStyle(*style))
        request.Level = style->BuiltIn - kStyleHeading1;
    else if (!IsParAttrUndefined(sf, kParOutlineLevel) && sf.OutlineLevel < kListLevelCount)
        request.Level = sf.OutlineLevel;
    request.Level = std::clamp(request.Level, 0, kListLevelCount - 1);
    // The dialog works on clones, so cancelling it leaves the lists of the document as they were.
    // ListIndex is the position of the style's list among them.
    request.Lists = std::make_unique<TOwnedList<TAutoList>>();
    for (int32_t k = 0; k < doc.AutoLists.Count; ++k) {
        request.Lists->Add(CloneAutoList(*doc.AutoLists.Item(k)));
        if (int32_t(doc.AutoLists.Item(k)->Handle) == sf.List) request.ListIndex = k;
    }
    request.Caption = Utf8ToUtf16(vlx::Format(kStyleListCaption, {Utf16ToUtf8(style->Name)}));
    if (!RunListDialog(doc, request)) return;

    auto info = std::make_unique<TFormatStyleListInfo>(doc.Styles);
    TParFormat& f = info->Styles->Style(styleIndex)->ParFormat;
    for (int32_t k = 0; k < request.Lists->Count; ++k) info->Lists.push_back(CloneAutoList(*request.Lists->Item(k)));
    const int32_t level = std::clamp(request.Level, 0, kListLevelCount - 1);
    // The handle goes into the style before the list is moved away. Null entries fill up to the
    // number of document lists, so the new list comes after the places of existing ones: with 5
    // lists and 3 returned clones, two nulls follow and the new list sits at index 5.
    if (request.NewList) {
        f.List = int32_t(request.NewList->Handle);
        f.ListLevel = int8_t(level);
        while (int32_t(info->Lists.size()) < doc.AutoLists.Count) info->Lists.push_back(nullptr);
        info->Lists.push_back(std::move(request.NewList));
    } else if (request.ListIndex >= 0 && request.ListIndex < doc.AutoLists.Count) {
        // The style refers to the document's own list, not to the clone the dialog worked on.
        f.List = int32_t(doc.AutoLists.Item(request.ListIndex)->Handle);
        f.ListLevel = int8_t(level);
    } else {
        // No list chosen: the style states list 0 outright and has no list level.
        f.List = 0;
        ClearParAttr(f, kParListLevel);
    }
    info->MarkChanged(styleIndex);
    // Inside a running operation the change joins it; otherwise it goes out as a command of its
    // own. Releasing info gives up ownership, so whoever handles the command has to take it over.
    if (doc.CurrentOperation)
        FormatStyleList(doc, nullptr, nullptr, std::move(info));
    else
        doc.PerformCmdData(kCmdFormatStyleList, reinterpret_cast<intptr_t>(info.release()));
}

// ---- continuing lists ----

namespace {

// Looks near the selected paragraphs for a list of the same definition that they could carry on.
// It keeps references to the list and the spans, which must outlive it. Find sets HeaderFooter
// before any candidate is judged, because Continuable depends on it.
class TContinuation {
public:
    TContinuation(TDoc& doc, const TAutoList& list, const std::vector<TParSpan>& selected)
        : Doc(doc), List(list), Selected(selected) {}

    // skip: lists that do not count (pending ones).
    TAutoList* Find(const std::set<THandle>& skip) {
        if (Selected.empty()) return nullptr;
        const int32_t story = Doc.StoryOfPar(Selected.back().First);
        HeaderFooter = story == kStoryHeaderFooter;
        int32_t first = Doc.StoryFirstPar(story);
        int32_t last = Doc.StoryLastPar(story);
        // While a header or footer text is open, the search stays within its range, so numbering
        // is not carried over from another header or footer.
        if (HeaderFooter && Doc.HeaderFooterText) {
            const TDocRange r = HeaderFooterRange(Doc);
            first = std::max(first, r.Start.Par);
            last = std::min(last, r.End.Par);
        }
        // The nearest list before the last selected span wins; paragraphs after it are searched
        // only if none before qualifies.
        for (int32_t i = Selected.back().First - 1; i >= first; --i)
            if (TAutoList* found = Candidate(i, skip)) return found;
        for (int32_t i = Selected.back().Last + 1; i <= last; ++i)
            if (TAutoList* found = Candidate(i, skip)) return found;
        return nullptr;
    }

private:
    bool IsSelected(int32_t i) const {
        return std::any_of(Selected.begin(), Selected.end(),
                           [i](const TParSpan& s) { return i >= s.First && i <= s.Last; });
    }

    TAutoList* Candidate(int32_t i, const std::set<THandle>& skip) {
        if (IsSelected(i)) return nullptr;
        TAutoList* list = ListOf(*Doc.Par(i));
        if (!list || list == &List || skip.count(list->Handle) || !Doc.AutoLists.Contains(list)) return nullptr;
        // Judging a list scans the document, so the verdict is kept per list. The verdicts hold as
        // long as no list format changes during the search.
        auto [it, added] = Verdicts.try_emplace(list, false);
        if (added) it->second = Continuable(*list);
        return it->second ? list : nullptr;
    }

    // Measures to the edges of a span: for a span 10 to 12 and a distance of 3, paragraphs 7 to 15
    // are near.
    bool Near(int32_t par, int32_t distance) const {
        for (const TParSpan& s : Selected)
            if (std::abs(par - s.First) <= distance || std::abs(par - s.Last) <= distance) return true;
        return false;
    }

    bool Continuable(const TAutoList& candidate) const {
        if (!candidate.SameAs(List, 0) || ListUsedByStyle(Doc, candidate)) return false;
        // Bullets have no count to carry on, so how far away the list lies does not matter; in
        // headers and footers the distance is not tested either.
        if (candidate.IsAllBullets() || HeaderFooter) return true;
        TPooledFragment body(ParsOfList(Doc, candidate, kListScopeBody));
        if (body->Count() == 0) return true;
        const std::vector<TParSpan> ranges = ParSpans(Doc, *body);
        // A run that ends right before the selection or inside it qualifies: for a selection 10 to
        // 12, ends from 9 to 12 do.
        for (const TParSpan& r : ranges)
            for (const TParSpan& s : Selected)
                if (r.Last >= s.First - 1 && r.Last <= s.Last) return true;
        // A list of one paragraph has no gaps to measure, so a fixed distance of 10 paragraphs
        // applies.
        if (ranges.size() == 1 && ranges[0].First == ranges[0].Last && Near(ranges[0].First, 10)) return true;
        // A list that is already scattered may be carried on within twice its average gap. Runs 1
        // to 3, 6 to 7 and 12 have gaps of 3 and 5, average 4, so one of them must end within 8
        // paragraphs of a span edge.
        if (ranges.size() >= 2) {
            int64_t gaps = 0;
            for (size_t k = 1; k < ranges.size(); ++k) gaps += ranges[k].First - ranges[k - 1].Last;
            const int64_t average = gaps / int64_t(ranges.size() - 1);
            for (const TParSpan& r : ranges)
                if (Near(r.Last, int32_t(std::min<int64_t>(2 * average, INT32_MAX)))) return true;
        }
        return false;
    }

    TDoc& Doc;
    const TAutoList& List;
    const std::vector<TParSpan>& Selected;
    bool HeaderFooter = false;
    std::map<const TAutoList*, bool> Verdicts;
};

}  // namespace

// Without pars the selection is used. No list is skipped except the given one itself.
TAutoList* FindListToContinue(TDoc& doc, const TAutoList& list, const TCompoundFragment* pars) {
    const std::vector<TParSpan> spans = pars ? ParSpans(doc, *pars) : SelectedParSpans(doc);
    return TContinuation(doc, list, spans).Find({});
}

void ContinuePendingLists(TDoc& doc) {
    // The pending handles are taken out at the start, so they are not handled a second time. The
    // explicit clear is needed because a moved-from vector has no guaranteed content.
    const std::vector<THandle> pending = std::move(EditingState(doc).PendingLists);
    EditingState(doc).PendingLists.clear();
    // Pending lists do not count as targets, or two of them could be joined to each other instead
    // of to a settled list.
    const std::set<THandle> skip(pending.begin(), pending.end());
    const int32_t scope = doc.HeaderFooterText ? kListScopeHeaderFooter : kListScopeBody;
    std::vector<std::pair<TAutoList*, std::vector<TParSpan>>> joins;
    for (const THandle h : pending) {
        TAutoList* list = HandleTo<TAutoList>(h);
        // A list may have left the document since it was noted, so handles that no longer lead to
        // one of its lists are dropped.
        if (!list || !doc.AutoLists.Contains(list)) continue;
        TPooledFragment pars(ParsOfList(doc, *list, scope));
        if (pars->Count() == 0) continue;
        std::vector<TParSpan> spans = ParSpans(doc, *pars);
        // Targets are found for all pending lists before the first one is joined: joining changes
        // which paragraphs belong to which list, and with that the outcome of later searches.
        if (TAutoList* target = TContinuation(doc, *list, spans).Find(skip))
            joins.emplace_back(target, std::move(spans));
    }
    for (const auto& [target, spans] : joins) ApplyListToSpans(doc, *target, spans);
    if (!joins.empty()) doc.StoreSelectionInPostActions();
}

}  // namespace vlx
