// Built-in styles made on demand, heading levels, locked ranges and the
// groups of neighbouring paragraphs that share one border box or shading
// band.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace vlx {

namespace {

// The style sheet of the default template of the document's format, from
// which missing built-in styles are taken before the program's own
// definitions. The program has no templates yet: none.
const TStyleList* DefaultTemplateStyles(const TDoc& /*doc*/) { return nullptr; }

// Imports the style with that built-in id from source into the document as
// one style-list change; a heading keeps no list when dropList is set.
// Returns the style's new index, -1 when the source lacks it.
int32_t ImportBuiltInStyle(TDoc& doc, const TStyleList& source, int32_t builtIn, bool dropList) {
    const int32_t from = source.IndexOfBuiltIn(builtIn);
    if (from < 0) return -1;
    auto info = std::make_unique<TFormatStyleListInfo>(doc.Styles);
    TImportStylesInfo import(&source);
    import.Queue.Add(from);
    info->Styles->ImportStyles(import, nullptr, false);
    const int32_t at = info->Styles->IndexOfBuiltIn(builtIn);
    if (at < 0) return -1;
    if (dropList) SetParAttr(info->Styles->Style(at)->ParFormat, kParList, 0);
    doc.FormatStyleList(nullptr, nullptr, std::move(info));
    return doc.Styles.IndexOfBuiltIn(builtIn);
}

// The style's own outline level; 9 (body text) when it sets none.
int32_t StyleOutlineLevel(const TStyle& style) {
    return IsParAttrUndefined(style.ParFormat, kParOutlineLevel) ? 9 : style.ParFormat.OutlineLevel;
}

void SetOutlineLevel(TDoc& doc, const TDocRange& range, int32_t level) {
    TParFormat format = UndefinedParFormat();
    SetParAttr(format, kParOutlineLevel, level);
    doc.FormatParagraphs(nullptr, &range, format);
}

}  // namespace

// ---- built-in styles ----

int32_t TDoc::EnsureBuiltInStyle(int32_t builtIn) {
    const int32_t at = Styles.IndexOfBuiltIn(builtIn);
    if (at >= 0) return at;
    if (const TStyleList* templateStyles = DefaultTemplateStyles(*this)) {
        const int32_t imported = ImportBuiltInStyle(*this, *templateStyles, builtIn, false);
        if (imported >= 0) return imported;
    }
    return ImportBuiltInStyle(*this, StyleManager().DefaultSheet(), builtIn, false);
}

// ---- heading levels ----

void TDoc::SetHeadingLevel(int32_t first, int32_t last, int32_t level) {
    if (first < 0 || last >= Pars.Count || first > last) throw EEditRefused("A position lies outside the document");
    if (level < 0 || level > 9) throw EEditRefused("The outline level is not known");
    if (StoryOfPar(first) != StoryOfPar(last)) throw EEditRefused("The range crosses from one story into another");
    TDocRange range;
    MakeDocRange(first, 0, last, Par(last)->Length - 1, range);
    const TStyle* style = StyleAt(Par(first)->Format.Style);

    if (level == 9) {
        if (style && StyleOutlineLevel(*style) != 9) {
            const int32_t normal = EnsureBuiltInStyle(kStyleNormal);
            if (normal >= 0) ApplyStyle(nullptr, &range, nullptr, nullptr, true, normal);
        }
        if (Par(first)->Format.OutlineLevel != 9) SetOutlineLevel(*this, range, 9);
        return;
    }

    if (style && IsHeadingStyle(*style)) {
        // The heading of that level, from the template without its list,
        // else from the program's definitions.
        const int32_t builtIn = kStyleHeading1 + level;
        int32_t heading = Styles.IndexOfBuiltIn(builtIn);
        if (heading < 0)
            if (const TStyleList* templateStyles = DefaultTemplateStyles(*this))
                heading = ImportBuiltInStyle(*this, *templateStyles, builtIn, true);
        if (heading < 0) heading = ImportBuiltInStyle(*this, StyleManager().DefaultSheet(), builtIn, false);
        if (heading >= 0) {
            ApplyStyle(nullptr, &range, nullptr, nullptr, true, heading);
            return;
        }
    } else if (style) {
        // A family of user styles numbered by level ("Chapter 1", "Chapter
        // 2" ...): the member for the new level when it has that level.
        const int32_t own = Par(first)->Format.OutlineLevel;
        const std::u16string& name = style->Name;
        if (own >= 0 && own < 9 && !name.empty() && name.back() == char16_t(u'1' + own)) {
            std::u16string sibling = name;
            sibling.back() = char16_t(u'1' + level);
            const int32_t at = Styles.IndexOfName(sibling);
            if (at >= 0 && StyleOutlineLevel(*Styles.Style(at)) == level) {
                ApplyStyle(nullptr, &range, nullptr, nullptr, true, at);
                return;
            }
        }
    }
    SetOutlineLevel(*this, range, level);
}

// ---- locked ranges ----

namespace {

// The range a selected range locks: one story, its end before the
// paragraph mark of its paragraph; false when nothing is left.
bool LockableRange(const TDoc& doc, const TDocRange& selected, TDocRange& range) {
    range = selected;
    if (CompareDocPos(range.End, range.Start) < 0) std::swap(range.Start, range.End);
    for (TDocPos* p : {&range.Start, &range.End})
        if (p->Par < 0 || p->Par >= doc.Pars.Count || p->Offset < 0 || p->Offset > doc.Par(p->Par)->Length)
            throw EEditRefused("A position lies outside the document");
    if (doc.StoryOfPar(range.Start.Par) != doc.StoryOfPar(range.End.Par))
        throw EEditRefused("The range crosses from one story into another");
    for (TDocPos* p : {&range.Start, &range.End}) {
        p->Offset = std::min(p->Offset, doc.Par(p->Par)->Length - 1);
        p->Line = 0;
        p->Page = 0;
    }
    return CompareDocPos(range.Start, range.End) < 0;
}

}  // namespace

void TDoc::LockSelection(const TList* fields) {
    RebuildFieldIndex();
    TPostActions& post = CurrentPostActions();
    if (fields) {
        // Every field is checked before the first one goes.
        for (int32_t k = 0; k < fields->Count; ++k) {
            const TField* f = fields->Get<TField*>(k);
            if (!f || f->Class != kFieldLocked || Fields.IndexOf(const_cast<TField*>(f)) < 0 ||
                Fields.IndexOf(const_cast<TField*>(f)) >= Index.IndexedCount)
                throw EEditRefused("The range to unlock is not a locked range of the document");
        }
        for (int32_t k = fields->Count - 1; k >= 0; --k) {
            TField* f = fields->Get<TField*>(k);
            if (Fields.IndexOf(f) < 0) continue;  // listed twice
            const TDocRange range = FieldRange(*f);
            auto step = std::make_unique<TInsDelFieldOperation>(*this, f->Handle);
            step->State = 1;
            step->StartPos = range.Start;
            step->EndPos = range.End;
            TSubOperation::Do(std::move(step));
        }
        if (post.Selection) post.Selection->Assign(*Selection);
        post.Caret = Caret;
        post.Caret.Line = 0;
        return;
    }

    TPooledFragment selection(CloneFragment(*Selection));
    selection->Normalize();
    std::vector<TDocRange> ranges;
    for (const TDocRange& selected : selection->Ranges()) {
        TDocRange range;
        if (LockableRange(*this, selected, range)) ranges.push_back(range);
    }
    for (size_t k = ranges.size(); k-- > 0;) {
        const TDocRange& range = ranges[k];
        // The markers just inserted made the index stale: it is brought up
        // to date before the walk over its locked fields, not during it.
        RebuildFieldIndex();
        bool locked = false;
        for (int32_t i = 0; i < Index.LockedFields.Count && !locked; ++i)
            locked = SameRange(FieldRange(*Index.LockedFields.Get<TField*>(i)), range);
        if (locked) continue;
        TField* field = AdoptField(CreateFieldOfClass(kFieldLocked));
        auto step = std::make_unique<TInsDelFieldOperation>(*this, field->Handle);
        step->State = 0;
        step->StartPos = range.Start;
        step->StartBefore = 0;
        step->EndPos = range.End;
        step->EndBefore = TInsDelFieldOperation::kBehindAll;
        TSubOperation::Do(std::move(step));
    }
    const TDocPos first = selection->GetRange(0)->Start;
    post.Caret = PosInFragmentInclusive(Caret, *selection) ? Caret : first;
    post.Caret.Line = 0;
    if (post.Selection) post.Selection->Clear();
}

void TDoc::RefuseLockedEdit(const TDocPos& start, const TDocPos& end) const {
    // Documents without locked ranges pay only for a look at the field
    // list, not for bringing the index up to date; those that never had
    // one not even for that.
    if (!MayHaveLockedFields) return;
    bool any = false;
    for (int32_t i = 0; i < Fields.Count && !any; ++i) any = Fields.Item(i)->Class == kFieldLocked;
    if (!any) return;
    RebuildFieldIndex();
    // Inserted text goes behind the markers standing at its position: at a
    // locked range's start it lands inside the range, at its end outside.
    const bool insertion = SameDocPos(start, end);
    for (const TDocRange& r : Index.NormalizedLockedRanges.Ranges()) {
        if (IsCollapsedRange(r)) continue;
        const bool inside = insertion ? CompareDocPos(r.Start, start) <= 0 && CompareDocPos(start, r.End) < 0
                                      : CompareDocPos(start, r.End) < 0 && CompareDocPos(r.Start, end) < 0;
        if (inside) throw EEditRefused("The text is locked against changes");
    }
}

// ---- paragraph groups ----

void TDoc::ParGroup(int32_t i, int32_t kind, int32_t& first, int32_t& last) const {
    first = i;
    last = i;
    if (i < 0 || i >= Pars.Count) return;
    const int32_t story = StoryOfPar(i);
    if (story == kStoryNone) return;

    // The bounds the group stays within; in the main text also the section
    // breaks, checked while it grows.
    const bool inTable = IsTablePar(i);
    int32_t lo = StoryFirstPar(story);
    int32_t hi = StoryLastPar(story);
    if (inTable) {
        if (IsRowEndPar(i)) return;
        lo = CellFirstPar(i);
        hi = CellLastPar(i);
    } else if (story == kStoryHeaderFooter) {
        TDocPos pos;
        MakeDocPos(i, 0, pos);
        if (const TField* block = FindFieldOfClassAt(pos, kFieldHeaderFooter)) {
            const TDocRange& r = FieldRange(*block);
            lo = std::max(lo, r.Start.Par);
            hi = std::min(hi, r.End.Par);
        }
    }

    const TParFormat& f = Par(i)->Format;
    auto near = [](int32_t a, int32_t b) { return std::abs(a - b) <= 3; };
    auto matches = [&](int32_t j) {
        if (!inTable && IsTablePar(j)) return false;
        const TParFormat& g = Par(j)->Format;
        if (g.Borders != f.Borders) return false;
        if (kind == 23 && g.Shading < 0) return false;
        if (!near(g.LeftIndent, f.LeftIndent) || !near(g.RightIndent, f.RightIndent)) return false;
        return (g.FirstIndent >= 0 && f.FirstIndent >= 0) || near(g.FirstIndent, f.FirstIndent);
    };
    const bool sections = story == kStoryMain && !inTable;
    while (first > lo && !(sections && Par(first - 1)->SectionBreak()) && matches(first - 1)) --first;
    while (last < hi && !(sections && Par(last)->SectionBreak()) && matches(last + 1)) ++last;
}

}  // namespace vlx
