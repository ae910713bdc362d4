// The document's sections: the section index, the section of a paragraph or
// page, the sections of a selection and the "apply to" choices of page
// settings.

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "foundation/strings.h"
#include "foundation/ui_texts.h"

namespace vlx {

namespace {

// The section that a paragraph's final break ends, or none: a paragraph
// without a section break, or one whose break names a section that is gone.
TSection* SectionBreakOf(const TPar& par) {
    if (par.LastChar() != kPlainSectionBreak) return nullptr;
    try {
        return par.SectionBreak();
    } catch (const EDamagedParagraph&) {
        return nullptr;
    }
}

}  // namespace

void TDoc::RebuildSectionIndex() {
    if (!State(kStateSectionIndexStale)) return;
    StateFlags[kStateSectionIndexStale] = 0;
    if (Sections.Count == 0) {
        // A document always has a section; one read from a damaged file
        // gets the default one.
        auto section = std::make_unique<TSection>(this);
        section->SetDefaults();
        Sections.Add(std::move(section));
    }
    for (int32_t i = 0; i < Sections.Count; ++i) {
        TSection* s = Sections.Item(i);
        s->Number = -1;
        s->FirstPar = 0;
        s->LastPar = -1;
    }
    SectionLookup.Clear();
    const int32_t mainCount = std::min(StoryParCounts[kStoryMain], Pars.Count);
    int32_t number = 0;
    int32_t first = 0;
    TSection* lastSection = LastSection();
    if (Sections.Count >= 2) {
        std::unordered_set<const TSection*> members;
        for (int32_t i = 0; i < Sections.Count; ++i) members.insert(Sections.Item(i));
        for (int32_t i = 0; i < mainCount; ++i) {
            TSection* s = SectionBreakOf(*Par(i));
            // A break that names a section of another document or one that
            // is not in the list, one that an earlier break already ended,
            // or the last section (which has no break) ends nothing.
            if (!s || !members.contains(s) || s->Number >= 0 || s == lastSection) continue;
            s->FirstPar = first;
            s->LastPar = i;
            s->Number = number++;
            SectionLookup.Add(s);
            first = i + 1;
        }
    }
    lastSection->FirstPar = first;
    lastSection->LastPar = mainCount - 1;
    lastSection->Number = number++;
    SectionLookup.Add(lastSection);
    // Sections that no break ends hold no text; they keep an empty range
    // and come after the others.
    for (int32_t i = 0; i < Sections.Count; ++i) {
        TSection* s = Sections.Item(i);
        if (s->Number < 0) s->Number = number++;
    }
}

int32_t TDoc::LookupIndexOf(const TSection* s) const {
    // Numbers are the sections' places in the lookup list.
    const int32_t n = s->Number;
    return n >= 0 && n < SectionLookup.Count && SectionLookup.Item(n) == s ? n : -1;
}

TSection* TDoc::SectionOfMainPar(int32_t i) {
    int32_t lo = 0;
    int32_t hi = SectionLookup.Count - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        TSection* s = SectionLookup.Item(mid);
        if (i < s->FirstPar)
            hi = mid - 1;
        else if (i > s->LastPar)
            lo = mid + 1;
        else
            return s;
    }
    return LastSection();
}

TSection* TDoc::SectionOfPar(int32_t i) {
    RebuildSectionIndex();
    if (State(kStatePageGeometryStale)) {
        StateFlags[kStatePageGeometryStale] = 0;
        UpdateSectionGeometry();
    }
    const int32_t story = StoryOfPar(i);
    if (story == kStoryFootnotes || story == kStoryEndnotes) {
        const bool atEnd = story == kStoryEndnotes && FirstSection()->EndnoteSettings.Position == 3;
        int32_t markPar = StoryLastPar(kStoryMain);
        if (ViewMode == kViewPrintLayout && !atEnd) {
            TDocPos pos;
            MakeDocPos(i, 0, pos);
            const TField* text = FindFieldOfClassAt(pos, kFieldNoteText);
            if (text && text->Linked) markPar = FieldRange(*text->Linked).Start.Par;
        }
        i = markPar;
    } else if (story == kStoryHeaderFooter && HeaderFooterText && HeaderFooterPage >= 0 &&
               HeaderFooterPage < Pages.Count) {
        TDocPos pos;
        MakeDocPos(i, 0, pos);
        if (PosInRangeInclusive(pos, FieldRange(*HeaderFooterText))) return SectionOfPage(HeaderFooterPage);
    }
    return SectionOfMainPar(i);
}

TSection* TDoc::PageSectionOfPar(int32_t i) {
    TSection* s = SectionOfPar(i);
    // Step back over the sections that continue the page of the section
    // before them.
    for (int32_t guard = 0; guard < SectionLookup.Count; ++guard) {
        const int32_t at = LookupIndexOf(s);
        if (at <= 0 || s->FirstPar <= 0) break;
        TSection* before = SectionLookup.Item(at - 1);
        if (before->Format.StartsPage()) break;
        s = before;
    }
    return s;
}

TSection* TDoc::SectionOfPage(int32_t n) {
    // A laid-out page knows its section; a page not built yet belongs to
    // the first section.
    if (n >= 0 && n < Pages.Count)
        if (TSection* section = PageAt(n)->Section) return section;
    RebuildSectionIndex();
    return FirstSection();
}

TList* TDoc::SectionsInRange(const TDocRange& range) {
    TList* list = NewList();
    TSection* a = SectionOfPar(range.Start.Par);
    TSection* b = SectionOfPar(range.End.Par);
    const int32_t ia = LookupIndexOf(a);
    const int32_t ib = LookupIndexOf(b);
    if (ia >= 0 && ib >= ia) {
        for (int32_t i = ia; i <= ib; ++i) list->Add(SectionLookup.Item(i));
    } else {
        list->Add(a);
        list->AddUnique(b);
    }
    return list;
}

TList* TDoc::SectionsInSelection(const TCompoundFragment& fragment) {
    TList* list = NewList();
    for (const TDocRange& range : fragment.Ranges()) {
        std::unique_ptr<TList> touched(SectionsInRange(range));
        for (const intptr_t s : *touched) list->AddUnique(reinterpret_cast<TSection*>(s));
    }
    return list;
}

void TDoc::CaretPageParams(TPageParams& params) { params = PageSectionOfPar(Caret.Par)->PageParams; }

void TDoc::MergedSectionFormat(TSectionFormat& format) {
    if (!HasSelection()) {
        format = SectionOfPar(Caret.Par)->Format;
        return;
    }
    std::unique_ptr<TList> sections(SectionsInSelection(*Selection));
    format = sections->ItemAs<TSection>(0)->Format;
    for (int32_t i = 1; i < sections->Count; ++i) {
        const TSectionFormat& other = sections->ItemAs<TSection>(i)->Format;
        if (other.ColumnCount != format.ColumnCount || other.EqualColumns != format.EqualColumns)
            format.ColumnCount = kUndefined32;
        if (other.ColumnGap != format.ColumnGap) format.ColumnGap = kUndefined32;
        if (other.ColumnLine != format.ColumnLine) format.ColumnLine = kUndefined32;
    }
}

void TDoc::GetMaxPageSize(TMaxPageSize& size) {
    RebuildSectionIndex();
    size = MaxPageSize;
}

}  // namespace vlx
