// Operations on sections as a whole: their format blocks and break kinds,
// one section taking another's formatting, their header and footer
// references and the "Same as Previous" link, and the styles that headers
// and footers use.

#include <algorithm>
#include <memory>
#include <vector>

#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_operations.h"
#include "document/insert_delete.h"
#include "document/layout/shape.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "foundation/tab_tables.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace vlx {

namespace {

// Built-in style ids of the header and footer styles.
constexpr int32_t kStyleHeader = 31;
constexpr int32_t kStyleFooter = 32;

bool HasSeveralEqualColumns(const TSectionFormat& f) { return f.ColumnCount > 1 && f.EqualColumns != 0; }

// The block a section gets from a request (see TDoc::ApplySectionFormat).
TSectionFormat RequestedBlock(const TSection& section, const TPageParams& page, const TSectionFormat& values) {
    const bool fromValues = values.ColumnCount != kKeepSectionValue;
    TSectionFormat block = fromValues ? values : section.Format;
    const TSectionFormat& own = section.Format;
    if (values.EqualColumns == kKeepSectionValue) {
        block.EqualColumns = own.EqualColumns;
    } else if (values.EqualColumns == -1) {
        if (HasSeveralEqualColumns(block)) {
            block.EqualColumns = 1;
        } else {
            block.EqualColumns = 0;
            FillEqualColumns(block, page);
        }
    } else {
        block.EqualColumns = values.EqualColumns;
        if (!fromValues && block.EqualColumns == 0 && own.EqualColumns != 0) FillEqualColumns(block, page);
    }
    block.ColumnLine = values.ColumnLine != kKeepSectionValue ? values.ColumnLine : own.ColumnLine;
    // A given break kind is taken also when the columns are kept.
    block.BreakKind = (values.BreakKind & 0xFF) == kKeepBreakKind ? own.BreakKind : values.BreakKind & 0xFF;
    return block;
}

// The page section before the given one (the nearest earlier section that
// starts a page, or the first section); none for the first.
TSection* PreviousPageSection(TDoc& doc, const TSection& section) {
    const int32_t at = doc.Sections.IndexOf(&section);
    if (at <= 0) return nullptr;
    const TSection* before = doc.Sections.Item(at - 1);
    if (before->FirstPar < 0 || before->FirstPar >= doc.Pars.Count) return doc.Sections.Item(at - 1);
    return doc.PageSectionOfPar(before->FirstPar);
}

// The section of the page of the header or footer being edited: the laid-
// out page's, else the last section that refers to the edited block.
TSection* EditedPageSection(TDoc& doc) {
    if (doc.HeaderFooterPage >= 0 && doc.HeaderFooterPage < doc.PageCount())
        return doc.SectionOfPage(doc.HeaderFooterPage);
    for (int32_t i = doc.Sections.Count - 1; i >= 0; --i)
        for (const TField* f : doc.Sections.Item(i)->HeaderFooter)
            if (f == doc.HeaderFooterText) return doc.Sections.Item(i);
    return doc.FirstSection();
}

// Where the edited block is referred to, from the section of its page back:
// the section and the slot; section none when no section refers to it.
struct TEditedSlot {
    TSection* Section = nullptr;
    int32_t Slot = -1;
};

TEditedSlot FindEditedSlot(TDoc& doc, TSection* pageSection) {
    for (TSection* s = pageSection; s; s = PreviousPageSection(doc, *s))
        for (int32_t k = 0; k < kHeaderFooterSlots; ++k)
            if (s->HeaderFooter[k] && s->HeaderFooter[k] == doc.HeaderFooterText) return {s, k};
    return {};
}

// The paragraphs of a header or footer block as a content stream without
// the markers of fields (their shown text stays), with in-line pictures
// copied and table marks left out: paragraph marks and their formats
// otherwise as they are.
void BlockTextStream(TDoc& doc, const TField& block, TMemory& stream, int32_t& parBreaks) {
    parBreaks = 0;
    int32_t first = 0;
    int32_t last = -1;
    if (!HeaderFooterTextPars(doc, block, first, last)) return;
    for (int32_t i = first; i <= last; ++i) {
        TPar& par = *doc.Par(i);
        const TMemory& t = *par.Text;
        for (int32_t at = 0; at < t.Size;) {
            const int32_t size = ItemSizeAt(t, at);
            const uint8_t code = size == kEscapeSize ? EscapeCode(t.Data + at) : 0;
            if (size == kEscapeSize &&
                (IsFieldMarkerCode(code) || code == kEscCellEnd || code == kEscRowEnd || code == kEscSectionBreak)) {
                if (code == kEscCellEnd || code == kEscRowEnd) AppendCodeEscape(stream, kEscSpecialChar, kCharParEnd);
            } else if (size == kEscapeSize && code == kEscObject) {
                TShape* source = HandleTo<TShape>(THandle(EscapeValue(t.Data + at)));
                if (TShape* copy = source ? doc.CopyShape(*source) : nullptr)
                    AppendCodeEscape(stream, kEscObject, int32_t(copy->Handle));
            } else {
                stream.Append(t.Data + at, size);
            }
            at += size;
        }
        TParFormat format = par.Format;
        format.InTable = 0;
        AppendStreamBreak(stream, &format);
        ++parBreaks;
    }
}

}  // namespace

void TDoc::ApplySectionFormat(const TDocRange* range, const TSectionFormat& values) {
    if (values.ColumnCount != kKeepSectionValue && (values.ColumnCount < 1 || values.ColumnCount > kMaxColumns))
        throw EEditRefused("A section holds 1 to 64 columns");
    if (values.EqualColumns != kKeepSectionValue && values.EqualColumns != -1 && values.EqualColumns != 0 &&
        values.EqualColumns != 1)
        throw EEditRefused("The column kind is not known");
    const int32_t kind = values.BreakKind & 0xFF;
    if (kind != kKeepBreakKind && kind > 4) throw EEditRefused("The section break kind is not known");
    if (values.ColumnCount != kKeepSectionValue) {
        if (values.ColumnGap < 0) throw EEditRefused("A column gap cannot be negative");
        if (!values.EqualColumns)
            for (int32_t c = 0; c < values.ColumnCount; ++c)
                if (values.Columns[c].Width < 0 || values.Columns[c].GapAfter < 0)
                    throw EEditRefused("A column width or gap cannot be negative");
    }

    std::unique_ptr<TList> sections;
    if (range) {
        for (const TDocPos* p : {&range->Start, &range->End})
            if (p->Par < 0 || p->Par >= Pars.Count || p->Offset < 0 || p->Offset > Par(p->Par)->Length)
                throw EEditRefused("A position lies outside the document");
        sections.reset(SectionsInRange(*range));
    } else if (Selection && !IsEmptyFragment(Selection.get())) {
        sections.reset(SectionsInSelection(*Selection));
    } else {
        TDocRange caret{Caret, Caret};
        sections.reset(SectionsInRange(caret));
    }

    auto step = std::make_unique<TFormatSectOperation>(*this);
    bool changed = false;
    for (int32_t i = 0; i < sections->Count; ++i) {
        TSection* section = sections->ItemAs<TSection>(i);
        if (!section) continue;
        const TSection* pageSection = section->FirstPar >= 0 && section->FirstPar < Pars.Count
                                              ? PageSectionOfPar(section->FirstPar)
                                              : section;
        const TSectionFormat block =
                RequestedBlock(*section, (pageSection ? pageSection : section)->PageParams, values);
        changed = changed || std::memcmp(&block, &section->Format, sizeof block) != 0;
        step->Sections.push_back(section->Handle);
        step->Formats.push_back(block);
    }
    if (!changed) return;
    TSubOperation::Do(std::move(step));
    TPostActions& post = CurrentPostActions();
    if (post.Selection) post.Selection->Assign(*Selection);
}

void TDoc::SetSectionBreakKind(int32_t par, int32_t kind) {
    if (par < 0 || par >= Pars.Count) throw EEditRefused("A position lies outside the document");
    const TSection* section = Par(par)->SectionBreak();
    if (!section) throw EEditRefused("No section break ends the paragraph");
    if (kind < 0 || kind > 4) throw EEditRefused("The section break kind is not known");
    if (section->Format.BreakByte() == uint8_t(kind)) return;
    TSubOperation::Do(std::make_unique<TChangeSectBreakOperation>(*this, par, kind));
    TPostActions& post = CurrentPostActions();
    post.Caret = Caret;
    if (post.Selection) post.Selection->Clear();
}

void TDoc::AssignSectionFormat(TSection& target, const TSection& source) {
    if (Sections.IndexOf(&target) < 0 || Sections.IndexOf(&source) < 0)
        throw EEditRefused("The section is not in the document");
    if (&target == &source) return;
    // The step rebuilds the section index and lays the text out again from
    // the first paragraph of either section, so the boundary between them
    // is evaluated anew.
    TSubOperation::Do(std::make_unique<TAssignSectOperation>(*this, target, source));
    const int32_t t = Sections.IndexOf(&target);
    const int32_t s = Sections.IndexOf(&source);
    if (t != s + 1 && s != t + 1) return;
    // Both now have the same formatting, so either may give up its break:
    // the earlier one's goes. A paragraph break in front of the section
    // mark leaves the mark alone in a paragraph of its own, which goes with
    // it; the text keeps its paragraphs.
    RebuildSectionIndex();
    const int32_t par = std::min(target.LastPar, source.LastPar);
    if (par < 0 || par + 1 >= Pars.Count || !Par(par)->SectionBreak()) return;
    const TStateFlag noNormalize(*this, kStateNoTableNormalize);
    static const char16_t kReturn = u'\r';
    InsertText(std::span(reinterpret_cast<const uint8_t*>(&kReturn), sizeof kReturn),
               TDocPos{par, Par(par)->Length - 1, 0, 0}, 0);
    DeleteRange(TDocPos{par + 1, 0, 0, 0}, kDeleteKeepNotes, TDocPos{par + 2, 0, 0, 0});
}

void TDoc::SetSectionHeaderRefs(TSection& section, TField* const (&refs)[kHeaderFooterSlots]) {
    if (Sections.IndexOf(&section) < 0) throw EEditRefused("The section is not in the document");
    THandle handles[kHeaderFooterSlots];
    bool changed = false;
    for (int32_t k = 0; k < kHeaderFooterSlots; ++k) {
        TField* f = refs[k];
        if (f && (Fields.IndexOf(f) < 0 || f->Class != kFieldHeaderFooter))
            throw EEditRefused("A header or footer reference is not a header or footer of the document");
        handles[k] = f ? f->Handle : kNoHandle;
        changed = changed || f != section.HeaderFooter[k];
    }
    if (!changed) return;
    TSubOperation::Do(std::make_unique<TChangeSectHeadersOperation>(*this, section, handles));
}

bool TDoc::HeaderFooterSameAsPrevious() {
    if (!HeaderFooterText) return false;
    TSection* pageSection = EditedPageSection(*this);
    const TEditedSlot found = FindEditedSlot(*this, pageSection);
    return found.Section && found.Section != pageSection;
}

void TDoc::ToggleSameAsPrevious() {
    TField* edited = HeaderFooterText;
    if (!edited || Fields.IndexOf(edited) < 0) throw EEditRefused("No header or footer is being edited");
    TSection* pageSection = EditedPageSection(*this);
    const TEditedSlot found = FindEditedSlot(*this, pageSection);
    if (!found.Section || !pageSection) throw EEditRefused("No section shows the header or footer being edited");
    const int32_t slot = found.Slot;
    TField* now = nullptr;
    TField* refs[kHeaderFooterSlots];
    for (int32_t k = 0; k < kHeaderFooterSlots; ++k) refs[k] = pageSection->HeaderFooter[k];

    if (IsCommandChecked(*this, kUiCmdSameAsPrevious)) {
        // The section gets its own copy of the block it shows, put at the
        // start of the header and footer story.
        int32_t breaks = 0;
        TMemory stream;
        BlockTextStream(*this, *edited, stream, breaks);
        if (breaks == 0) throw EEditRefused("The header or footer has no text");
        const int32_t first = StoryFirstPar(kStoryHeaderFooter);
        {
            TStateFlag blockInsert(*this, kStateStoryBlockInsert);
            InsertContent(stream, TDocPos{first, 0, 0, 0}, 0, kStoryHeaderFooter, breaks);
        }
        const int32_t last = first + breaks - 1;
        std::unique_ptr<TField> block = CreateFieldOfClass(kFieldHeaderFooter);
        now = AdoptField(std::move(block));
        InsertFieldMarkersAt(*now, first, Par(last)->Length, last, 0);
        refs[slot] = now;
        SetSectionHeaderRefs(*pageSection, refs);
    } else {
        // The section's own block goes; the slot shows the previous one.
        refs[slot] = nullptr;
        SetSectionHeaderRefs(*pageSection, refs);
        int32_t first = 0;
        int32_t last = -1;
        const TDocPos caret = Caret;
        if (HeaderFooterTextPars(*this, *edited, first, last) && last < StoryLastPar(kStoryHeaderFooter))
            DeleteRange(TDocPos{first, 0, 0, 0}, kDeleteKeepLastFormat, TDocPos{last + 1, 0, 0, 0});
        Caret = caret;
        for (TSection* s = PreviousPageSection(*this, *pageSection); s && !now; s = PreviousPageSection(*this, *s))
            now = s->HeaderFooter[slot];
    }

    HeaderFooterText = now;
    TPostActions& post = CurrentPostActions();
    if (post.Selection) post.Selection->Clear();
    if (now) {
        RebuildFieldIndex();
        post.Caret = FieldRange(*now).Start;
        Caret = post.Caret;
    }
}

void TDoc::ImportHeaderFooterStyles() {
    for (const int32_t builtIn : {kStyleHeader, kStyleFooter}) {
        if (Styles.IndexOfBuiltIn(builtIn) >= 0) continue;
        const int32_t at = EnsureBuiltInStyle(builtIn);
        if (at < 0) continue;
        // The program's own definitions carry no tabs: centre and right
        // tabs at the middle and the end of the first section's text.
        const TStyle& style = *Styles.Style(at);
        if (!IsParAttrUndefined(style.ParFormat, kParTabTable) && style.ParFormat.TabTable != 0) continue;
        const TSection* first = FirstSection();
        const int32_t width = first ? first->PageParams[kTextWidth] : 0;
        if (width < 2 * kMinTabPosition) continue;
        TTabTable tabs;
        AddTabStop(tabs, width / 2, kTabCentre, 0);
        AddTabStop(tabs, width, kTabRight, 0);
        SortTabStops(tabs);
        auto info = std::make_unique<TFormatStyleListInfo>(Styles);
        TStyle& changed = *info->Styles->Style(at);
        changed.ParFormat.TabTable = int16_t(TabManager().FindOrAddTable(tabs));
        FormatStyleList(nullptr, nullptr, std::move(info));
    }
}

}  // namespace vlx
