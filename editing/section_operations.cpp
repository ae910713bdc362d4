// Operations on sections as a whole: their format blocks and break kinds,
// one section taking another's formatting, their header and footer
// references and the "Same as Previous" link, the styles that headers and
// footers use, and section settings applied by apply-to mode.

#include "editing/section_operations.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "document/command_entry.h"
#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/shape.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "editing/note_operations.h"
#include "editing/recorded_operation.h"
#include "editing/style_commands.h"
#include "editing/table_cells.h"
#include "foundation/strings.h"
#include "foundation/tab_tables.h"
#include "foundation/ui_texts.h"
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

// ---- section breaks ----

bool EndsSection(const TDoc& doc, int32_t par) { return doc.Par(par)->SectionBreak() != nullptr; }

// A section starts at the paragraph: the first of the main text, or the
// one after a section break.
bool StartsSection(const TDoc& doc, int32_t par) { return par <= 0 || EndsSection(doc, par - 1); }

// Puts a section break of that kind in a paragraph of its own in front of
// paragraph par of the main text; the new section ends there and takes the
// formatting and the headers and footers of the section it is cut from. A
// row of a table is first split off its table, and the ordinary paragraph
// the split leaves in front of it makes way for the break. Afterwards par
// + 1 is the paragraph that was par.
void InsertSectionBreakBefore(TDoc& doc, int32_t par, uint8_t kind) {
    const bool inTable = IsTablePar(doc, par);
    if (inTable) {
        par = RowFirstPar(doc, par);
        doc.Selection->Clear();
        doc.Caret = TDocPos{par, 0, 0, 0};
        SplitTable(doc);
        if (IsTablePar(doc, par)) throw EEditRefused("The table cannot be split for a section break");
    }
    const uint8_t marker[5] = {0x0C, 0, 0, 0, kind};
    InsertText(doc, marker, TDocPos{par, 0, 0, 0}, 0, kTextSectionMarkers);
    if (inTable) DeleteRange(doc, TDocPos{par + 1, 0, 0, 0}, 0, TDocPos{par + 2, 0, 0, 0});
}

// Positions from paragraph par on move one paragraph down.
void ShiftFrom(std::vector<TDocRange>& ranges, int32_t par) {
    for (TDocRange& r : ranges)
        for (TDocPos* p : {&r.Start, &r.End})
            if (p->Par >= par) ++p->Par;
}

TDocPos ParEnd(const TDoc& doc, int32_t par) { return TDocPos{par, doc.Par(par)->Length, 0, 0}; }

void CheckSettings(const TSectionSettings& s) {
    switch (s.Kind) {
        case kSectionColumns: {
            const TSectionFormat& f = s.Columns;
            if (f.ColumnCount != kKeepSectionValue && (f.ColumnCount < 1 || f.ColumnCount > kMaxColumns))
                throw EEditRefused("A section holds 1 to 64 columns");
            break;
        }
        case kSectionNotes:
            for (const TNoteSettings* n : {&s.Footnotes, &s.Endnotes})
                if (n->Position < 0 || n->Position > 3 || n->Restart > 2 || n->NumberFormat < 0)
                    throw EEditRefused("The note settings are not known");
            break;
        case kSectionPage: break;
        default: throw EEditRefused("The kind of section settings is not known");
    }
}

}  // namespace

TIsCommandChecked& IsCommandCheckedHook() {
    static TIsCommandChecked hook;
    return hook;
}

bool IsCommandChecked(TDoc& doc, int32_t command) {
    if (const TIsCommandChecked& hook = IsCommandCheckedHook()) return hook(doc, command);
    return command == kUiCmdSameAsPrevious && HeaderFooterSameAsPrevious(doc);
}

void ApplySectionFormat(TDoc& doc, const TDocRange* range, const TSectionFormat& values) {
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
            if (p->Par < 0 || p->Par >= doc.Pars.Count || p->Offset < 0 || p->Offset > doc.Par(p->Par)->Length)
                throw EEditRefused("A position lies outside the document");
        sections.reset(doc.SectionsInRange(*range));
    } else if (doc.Selection && !IsEmptyFragment(doc.Selection.get())) {
        sections.reset(doc.SectionsInSelection(*doc.Selection));
    } else {
        TDocRange caret{doc.Caret, doc.Caret};
        sections.reset(doc.SectionsInRange(caret));
    }

    auto step = std::make_unique<TFormatSectOperation>(doc);
    bool changed = false;
    for (int32_t i = 0; i < sections->Count; ++i) {
        TSection* section = sections->ItemAs<TSection>(i);
        if (!section) continue;
        const TSection* pageSection = section->FirstPar >= 0 && section->FirstPar < doc.Pars.Count
                                              ? doc.PageSectionOfPar(section->FirstPar)
                                              : section;
        const TSectionFormat block =
                RequestedBlock(*section, (pageSection ? pageSection : section)->PageParams, values);
        changed = changed || std::memcmp(&block, &section->Format, sizeof block) != 0;
        step->Sections.push_back(section->Handle);
        step->Formats.push_back(block);
    }
    if (!changed) return;
    TSubOperation::Do(std::move(step));
    TPostActions& post = doc.CurrentPostActions();
    if (post.Selection) post.Selection->Assign(*doc.Selection);
}

void SetSectionBreakKind(TDoc& doc, int32_t par, int32_t kind) {
    if (par < 0 || par >= doc.Pars.Count) throw EEditRefused("A position lies outside the document");
    const TSection* section = doc.Par(par)->SectionBreak();
    if (!section) throw EEditRefused("No section break ends the paragraph");
    if (kind < 0 || kind > 4) throw EEditRefused("The section break kind is not known");
    if (section->Format.BreakByte() == uint8_t(kind)) return;
    TSubOperation::Do(std::make_unique<TChangeSectBreakOperation>(doc, par, kind));
    TPostActions& post = doc.CurrentPostActions();
    post.Caret = doc.Caret;
    if (post.Selection) post.Selection->Clear();
}

void AssignSectionFormat(TDoc& doc, TSection& target, const TSection& source) {
    if (doc.Sections.IndexOf(&target) < 0 || doc.Sections.IndexOf(&source) < 0)
        throw EEditRefused("The section is not in the document");
    if (&target == &source) return;
    // The step rebuilds the section index and lays the text out again from
    // the first paragraph of either section, so the boundary between them
    // is evaluated anew.
    TSubOperation::Do(std::make_unique<TAssignSectOperation>(doc, target, source));
    const int32_t t = doc.Sections.IndexOf(&target);
    const int32_t s = doc.Sections.IndexOf(&source);
    if (t != s + 1 && s != t + 1) return;
    // Both now have the same formatting, so either may give up its break:
    // the earlier one's goes. A paragraph break in front of the section
    // mark leaves the mark alone in a paragraph of its own, which goes with
    // it; the text keeps its paragraphs.
    doc.RebuildSectionIndex();
    const int32_t par = std::min(target.LastPar, source.LastPar);
    if (par < 0 || par + 1 >= doc.Pars.Count || !doc.Par(par)->SectionBreak()) return;
    const TStateFlag noNormalize(doc, kStateNoTableNormalize);
    static const char16_t kReturn = u'\r';
    doc.InsertText(std::span(reinterpret_cast<const uint8_t*>(&kReturn), sizeof kReturn),
                   TDocPos{par, doc.Par(par)->Length - 1, 0, 0}, 0);
    doc.DeleteRange(TDocPos{par + 1, 0, 0, 0}, kDeleteKeepNotes, TDocPos{par + 2, 0, 0, 0});
}

void SetSectionHeaderRefs(TDoc& doc, TSection& section, TField* const (&refs)[kHeaderFooterSlots]) {
    if (doc.Sections.IndexOf(&section) < 0) throw EEditRefused("The section is not in the document");
    THandle handles[kHeaderFooterSlots];
    bool changed = false;
    for (int32_t k = 0; k < kHeaderFooterSlots; ++k) {
        TField* f = refs[k];
        if (f && (doc.Fields.IndexOf(f) < 0 || f->Class != kFieldHeaderFooter))
            throw EEditRefused("A header or footer reference is not a header or footer of the document");
        handles[k] = f ? f->Handle : kNoHandle;
        changed = changed || f != section.HeaderFooter[k];
    }
    if (!changed) return;
    TSubOperation::Do(std::make_unique<TChangeSectHeadersOperation>(doc, section, handles));
}

bool HeaderFooterSameAsPrevious(TDoc& doc) {
    if (!doc.HeaderFooterText) return false;
    TSection* pageSection = EditedPageSection(doc);
    const TEditedSlot found = FindEditedSlot(doc, pageSection);
    return found.Section && found.Section != pageSection;
}

void ToggleSameAsPrevious(TDoc& doc) {
    TField* edited = doc.HeaderFooterText;
    if (!edited || doc.Fields.IndexOf(edited) < 0) throw EEditRefused("No header or footer is being edited");
    TSection* pageSection = EditedPageSection(doc);
    const TEditedSlot found = FindEditedSlot(doc, pageSection);
    if (!found.Section || !pageSection) throw EEditRefused("No section shows the header or footer being edited");
    const int32_t slot = found.Slot;
    TField* now = nullptr;
    TField* refs[kHeaderFooterSlots];
    for (int32_t k = 0; k < kHeaderFooterSlots; ++k) refs[k] = pageSection->HeaderFooter[k];

    if (IsCommandChecked(doc, kUiCmdSameAsPrevious)) {
        // The section gets its own copy of the block it shows, put at the
        // start of the header and footer story.
        int32_t breaks = 0;
        TMemory stream;
        BlockTextStream(doc, *edited, stream, breaks);
        if (breaks == 0) throw EEditRefused("The header or footer has no text");
        const int32_t first = doc.StoryFirstPar(kStoryHeaderFooter);
        {
            TStateFlag blockInsert(doc, kStateStoryBlockInsert);
            doc.InsertContent(stream, TDocPos{first, 0, 0, 0}, 0, kStoryHeaderFooter, breaks);
        }
        const int32_t last = first + breaks - 1;
        std::unique_ptr<TField> block = CreateFieldOfClass(kFieldHeaderFooter);
        now = doc.AdoptField(std::move(block));
        doc.InsertFieldMarkersAt(*now, first, doc.Par(last)->Length, last, 0);
        refs[slot] = now;
        SetSectionHeaderRefs(doc, *pageSection, refs);
    } else {
        // The section's own block goes; the slot shows the previous one.
        refs[slot] = nullptr;
        SetSectionHeaderRefs(doc, *pageSection, refs);
        int32_t first = 0;
        int32_t last = -1;
        const TDocPos caret = doc.Caret;
        if (HeaderFooterTextPars(doc, *edited, first, last) && last < doc.StoryLastPar(kStoryHeaderFooter))
            doc.DeleteRange(TDocPos{first, 0, 0, 0}, kDeleteKeepLastFormat, TDocPos{last + 1, 0, 0, 0});
        doc.Caret = caret;
        for (TSection* s = PreviousPageSection(doc, *pageSection); s && !now; s = PreviousPageSection(doc, *s))
            now = s->HeaderFooter[slot];
    }

    doc.HeaderFooterText = now;
    TPostActions& post = doc.CurrentPostActions();
    if (post.Selection) post.Selection->Clear();
    if (now) {
        doc.RebuildFieldIndex();
        post.Caret = doc.FieldRange(*now).Start;
        doc.Caret = post.Caret;
    }
}

void ImportHeaderFooterStyles(TDoc& doc) {
    for (const int32_t builtIn : {kStyleHeader, kStyleFooter}) {
        if (doc.Styles.IndexOfBuiltIn(builtIn) >= 0) continue;
        const int32_t at = EnsureBuiltInStyle(doc, builtIn);
        if (at < 0) continue;
        // The program's own definitions carry no tabs: centre and right
        // tabs at the middle and the end of the first section's text.
        const TStyle& style = *doc.Styles.Style(at);
        if (!IsParAttrUndefined(style.ParFormat, kParTabTable) && style.ParFormat.TabTable != 0) continue;
        const TSection* first = doc.FirstSection();
        const int32_t width = first ? first->PageParams[kTextWidth] : 0;
        if (width < 2 * kMinTabPosition) continue;
        TTabTable tabs;
        AddTabStop(tabs, width / 2, kTabCentre, 0);
        AddTabStop(tabs, width, kTabRight, 0);
        SortTabStops(tabs);
        auto info = std::make_unique<TFormatStyleListInfo>(doc.Styles);
        TStyle& changed = *info->Styles->Style(at);
        changed.ParFormat.TabTable = int16_t(TabManager().FindOrAddTable(tabs));
        FormatStyleList(doc, nullptr, nullptr, std::move(info));
    }
}

// ---- section settings by apply-to mode ----

bool FormatSections(TDoc& doc, int32_t mode, const TDocRange* range, const TSectionSettings& settings) {
    if (mode < kApplyWholeDocument || mode > kApplySelectedSections)
        throw EEditRefused("The apply-to mode is not known");
    CheckSettings(settings);
    if (doc.Pars.Count == 0 || doc.StoryParCounts[kStoryMain] == 0) return false;
    // The ranges to work on, checked before anything changes: in the main
    // text, first end first.
    std::vector<TDocRange> ranges;
    const bool hadSelection = !range && doc.HasSelection();
    if (range)
        ranges.push_back(*range);
    else if (hadSelection)
        for (const TDocRange& r : doc.Selection->Ranges()) ranges.push_back(r);
    else
        ranges.push_back(TDocRange{doc.Caret, doc.Caret});
    for (TDocRange& r : ranges) {
        for (const TDocPos* p : {&r.Start, &r.End})
            if (p->Par < 0 || p->Par >= doc.Pars.Count || p->Offset < 0 || p->Offset > doc.Par(p->Par)->Length)
                throw EEditRefused("A position lies outside the document");
        doc.CheckRange(r, true);
        if (CompareDocPos(r.End, r.Start) < 0) std::swap(r.Start, r.End);
        r.Start = TDocPos{r.Start.Par, r.Start.Offset, 0, 0};
        r.End = TDocPos{r.End.Par, r.End.Offset, 0, 0};
        if (mode != kApplyWholeDocument && doc.StoryOfPar(r.Start.Par) != kStoryMain)
            throw EEditRefused("Section settings apply to the main text");
    }
    // "This point forward" and "This section" start from the caret.
    if (!range && (mode == kApplyThisPointForward || mode == kApplyThisSection)) {
        doc.CheckPos(doc.Caret);
        if (doc.StoryOfPar(doc.Caret.Par) != kStoryMain) throw EEditRefused("Section settings apply to the main text");
    }
    const int32_t mainLast = doc.StoryLastPar(kStoryMain);
    const uint8_t undoKind = settings.Kind == kSectionColumns ? kUndoFormatSections
                             : settings.Kind == kSectionNotes ? kUndoNotes
                                                              : kUndoPageSettings;
    // New breaks start a page for page settings; columns and notes go on
    // on the same page.
    const uint8_t breakKind = settings.Kind == kSectionPage ? kBreakNewPage : kBreakContinuous;

    TRecordedOperation op(doc, undoKind);
    const TDocPos caretBefore = doc.Caret;
    std::vector<TDocRange> kept = ranges;  // the selection, moved along with the breaks
    std::vector<TDocRange> targets;
    if (range) {
        targets.push_back(ranges.front());
    } else if (mode == kApplyWholeDocument) {
        targets.push_back(TDocRange{TDocPos{0, 0, 0, 0}, ParEnd(doc, mainLast)});
    } else if (mode == kApplyThisPointForward) {
        int32_t par = doc.Caret.Par;
        if (IsTablePar(doc, par)) par = RowFirstPar(doc, par);
        if (!StartsSection(doc, par)) {
            InsertSectionBreakBefore(doc, par, breakKind);
            ShiftFrom(kept, par);
            ++par;
        }
        targets.push_back(TDocRange{TDocPos{par, 0, 0, 0}, ParEnd(doc, doc.StoryLastPar(kStoryMain))});
    } else if (mode == kApplyThisSection) {
        const TSection* section = doc.SectionOfPar(doc.Caret.Par);
        const TDocPos first{section->FirstPar, 0, 0, 0};
        targets.push_back(TDocRange{first, first});
    } else {
        for (size_t k = ranges.size(); k-- > 0;) {
            TDocRange r = ranges[k];
            if (mode == kApplySelectedText) {
                // A range reaching into a table takes the whole table.
                if (IsTablePar(doc, r.Start.Par)) r.Start = TDocPos{TableFirstPar(doc, r.Start.Par), 0, 0, 0};
                if (r.End.Offset == 0 && r.End.Par > r.Start.Par) r.End = ParEnd(doc, r.End.Par - 1);
                if (IsTablePar(doc, r.End.Par)) r.End = ParEnd(doc, TableLastPar(doc, r.End.Par));
                // Breaks behind the end and before the start, unless a
                // section boundary, a table or the end of the main text is
                // there already.
                const int32_t after = r.End.Par + 1;
                if (!EndsSection(doc, r.End.Par) && after <= doc.StoryLastPar(kStoryMain) && !IsTablePar(doc, after)) {
                    InsertSectionBreakBefore(doc, after, breakKind);
                    ShiftFrom(kept, after);
                    ShiftFrom(targets, after);
                }
                const int32_t before = r.Start.Par;
                if (!StartsSection(doc, before) && !IsTablePar(doc, before)) {
                    InsertSectionBreakBefore(doc, before, breakKind);
                    ShiftFrom(kept, before);
                    ShiftFrom(targets, before);
                    ++r.Start.Par;
                    ++r.End.Par;
                }
            }
            targets.push_back(r);
        }
    }

    for (const TDocRange& target : targets) {
        switch (settings.Kind) {
            case kSectionColumns: ApplySectionFormat(doc, &target, settings.Columns); break;
            case kSectionNotes:
                FormatNotes(doc, target.Start.Par, std::min(target.End.Par, doc.StoryLastPar(kStoryMain)),
                            settings.Footnotes, settings.Endnotes, settings.NoteFormats);
                break;
            default: {
                std::unique_ptr<TList> sections(doc.SectionsInRange(target));
                std::vector<TPageParams> before;
                for (int32_t i = 0; i < sections->Count; ++i)
                    before.push_back(sections->ItemAs<TSection>(i)->PageParams);
                FormatPage(doc, settings.Page, &target);
                bool changed = false;
                for (int32_t i = 0; i < sections->Count; ++i)
                    changed = changed || std::memcmp(&before[size_t(i)], &sections->ItemAs<TSection>(i)->PageParams,
                                                     sizeof(TPageParams)) != 0;
                if (!changed || sections->Count == 0) break;
                // Different pages need their own: the section before the
                // range and the one that ends it break to a new page.
                const int32_t first = doc.Sections.IndexOf(sections->ItemAs<TSection>(0));
                const int32_t last = doc.Sections.IndexOf(sections->ItemAs<TSection>(sections->Count - 1));
                for (const int32_t s : {first - 1, last}) {
                    if (s < 0 || s >= doc.Sections.Count - 1) continue;
                    TSection& section = *doc.Sections.Item(s);
                    doc.RebuildSectionIndex();
                    if (!section.Format.StartsPage()) SetSectionBreakKind(doc, section.LastPar, kBreakNewPage);
                }
                break;
            }
        }
    }

    // The caret and the selection stay where they were in the text.
    if (range) {
        doc.Caret = caretBefore;
    } else if (hadSelection) {
        doc.Selection->Clear();
        *doc.Selection->GetRange(0) = kept.front();
        for (size_t k = 1; k < kept.size(); ++k) doc.Selection->Add(kept[k]);
        doc.Caret = TDocPos{kept.back().End.Par, kept.back().End.Offset, 0, 0};
    } else {
        doc.Selection->Clear();
        doc.Caret = TDocPos{kept.front().Start.Par, kept.front().Start.Offset, 0, 0};
    }
    TPostActions& post = doc.CurrentPostActions();
    if (post.Selection) post.Selection->Assign(*doc.Selection);
    post.Caret = doc.Caret;
    return op.Finish();
}

uint8_t ApplyToChoices(TDoc& doc, TStrings* strings, uint8_t allowed) {
    static constexpr TText kTexts[] = {TText::ApplyWholeDocument, TText::ApplyThisPointForward,
                                       TText::ApplySelectedText, TText::ApplyThisSection, TText::ApplySelectedSections};
    uint8_t result = 0xFF;
    auto consider = [&](uint8_t code) {
        if (strings) strings->AddObject(Txt(kTexts[code]), reinterpret_cast<void*>(intptr_t(code)));
        if (result == 0xFF && (allowed >> code & 1)) result = code;
    };
    if (doc.HasSelection()) {
        std::unique_ptr<TList> sections(doc.SectionsInSelection(*doc.Selection));
        if (sections->Count > 1) allowed &= uint8_t(~(1 << kApplySelectedText));
        const TDocRange& current = *doc.Selection->CurrentRange();
        if (doc.StoryOfPar(current.End.Par) == kStoryMain) {
            // The whole main text: from its start to the end of its last
            // paragraph.
            const int32_t last = doc.StoryLastPar(kStoryMain);
            TDocRange whole;
            MakeDocRange(0, 0, last, last >= 0 ? doc.Par(last)->Length : 0, whole);
            if (doc.Selection->Count() > 1 || !SameRange(current, whole)) consider(kApplySelectedText);
        }
        if (doc.Sections.Count > 1) consider(sections->Count == 1 ? kApplyThisSection : kApplySelectedSections);
    } else {
        if (doc.Sections.Count > 1) consider(kApplyThisSection);
        if ((doc.Caret.Par != 0 || doc.Caret.Offset != 0) && doc.StoryOfPar(doc.Caret.Par) == kStoryMain)
            consider(kApplyThisPointForward);
    }
    consider(kApplyWholeDocument);
    return result;
}

}  // namespace vlx
