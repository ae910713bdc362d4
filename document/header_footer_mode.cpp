// Section settings applied by apply-to mode, header and footer editing, and
// page numbers put into the headers or footers. Each change runs as one
// operation of its own, recorded when it changed something and the
// document has a window.

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_operations.h"
#include "document/insert_delete.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "foundation/message_boxes.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace vlx {

namespace {

// The command manager's "Hide/Show white space" command.
constexpr int32_t kUiCmdHideWhiteSpace = 8110;
// Built-in style ids of the header and footer styles.
constexpr int32_t kStyleHeader = 31;
constexpr int32_t kStyleFooter = 32;

// An operation of this file: begun by the constructor. Finish ends it:
// recorded (after the post-actions) when it has steps and the document has
// a window, else left out of the history. Left without Finish, as when a
// step fails, whatever it changed is taken back.
class TOwnOperation {
public:
    TOwnOperation(TDoc& doc, uint8_t kind) : Doc(doc) {
        Doc.BeginGuardedEdit();
        Doc.BeginOperation(kind);
    }
    ~TOwnOperation() {
        if (!Done) Abandon();
    }
    TOwnOperation(const TOwnOperation&) = delete;
    TOwnOperation& operator=(const TOwnOperation&) = delete;

    bool Finish() {
        Done = true;
        std::unique_ptr<TOperation> op = Doc.PopOperation();
        Doc.EndGuardedEdit();
        const bool changed = op && op->Count > 0;
        if (changed && Doc.Form) {
            op->SnapshotFieldTextsAfter();
            Doc.ApplyPostActions();
            Doc.EndOperation(std::move(op));
        }
        return changed;
    }

private:
    void Abandon() {
        std::unique_ptr<TOperation> failed = Doc.PopOperation();
        Doc.EndGuardedEdit();
        if (failed && failed->Count > 0) {
            try {
                TStateFlag undoing(Doc, kStateUndoing);
                for (int32_t i = failed->Count - 1; i >= 0; --i) failed->Step(i)->Undo();
                Doc.Caret = failed->CaretBefore;
                if (failed->SelectionBefore)
                    Doc.Selection->Assign(*failed->SelectionBefore);
                else
                    Doc.Selection->Clear();
            } catch (...) {}
        }
        Doc.PostActions->Reset();
    }

    TDoc& Doc;
    bool Done = false;
};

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
    const bool inTable = doc.IsTablePar(par);
    if (inTable) {
        par = doc.RowFirstPar(par);
        doc.Selection->Clear();
        doc.Caret = TDocPos{par, 0, 0, 0};
        doc.SplitTable();
        if (doc.IsTablePar(par)) throw EEditRefused("The table cannot be split for a section break");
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

void CheckSettings(const TDoc::TSectionSettings& s) {
    switch (s.Kind) {
        case TDoc::kSectionColumns: {
            const TSectionFormat& f = s.Columns;
            if (f.ColumnCount != kKeepSectionValue && (f.ColumnCount < 1 || f.ColumnCount > kMaxColumns))
                throw EEditRefused("A section holds 1 to 64 columns");
            break;
        }
        case TDoc::kSectionNotes:
            for (const TNoteSettings* n : {&s.Footnotes, &s.Endnotes})
                if (n->Position < 0 || n->Position > 3 || n->Restart > 2 || n->NumberFormat < 0)
                    throw EEditRefused("The note settings are not known");
            break;
        case TDoc::kSectionPage: break;
        default: throw EEditRefused("The kind of section settings is not known");
    }
}

// ---- header and footer texts ----

// A position kept inside the document and out of the header and footer
// story (where the caret returns to when editing ends).
TDocPos ReturnPosition(const TDoc& doc, TDocPos p) {
    const int32_t last = doc.StoryLastPar(kStoryMain);
    if (p.Par < 0 || p.Par > last || last < 0) return TDocPos{};
    p.Offset = std::clamp(p.Offset, 0, std::max(doc.Par(p.Par)->Length - 1, 0));
    return TDocPos{p.Par, p.Offset, 0, 0};
}

bool IsValidPos(const TDocPos& p) { return p.Par != kUndefined32; }

// The message of page numbers that cannot go into the headers or footers.
constexpr const char* kNonemptyHeadersMessage =
        "This document contains one or more nonempty headers or footers. Page numbers cannot be inserted "
        "automatically in the existing headers/footers because this might affect the current contents of these "
        "headers or footers badly.\r\rTo insert a page number, please\r\r a) activate the \"View | Header and "
        "Footer\" mode,\r b) place the caret within the target header or footer,\r c) use the \"Insert Page "
        "Number\" button from the \"Header/Footer\" toolbar.";

bool IsPageField(const TField* f) { return f && f->Class == kFieldInstruction && f->Type == kFieldTypePage; }

// The header or footer text holds nothing but paragraph marks, formats
// and PAGE fields with their results.
bool EmptyOrPageNumber(const TDoc& doc, const TField& block) {
    int32_t first = 0;
    int32_t last = -1;
    if (!HeaderFooterTextPars(doc, block, first, last)) return true;
    int32_t inPage = 0;
    for (int32_t i = first; i <= last; ++i) {
        const TMemory& t = *doc.Par(i)->Text;
        for (int32_t at = 0; at < t.Size;) {
            const int32_t size = ItemSizeAt(t, at);
            if (size != kEscapeSize) {
                if (inPage == 0) return false;
                at += size;
                continue;
            }
            const uint8_t code = EscapeCode(t.Data + at);
            const int32_t value = EscapeValue(t.Data + at);
            if (IsFieldMarkerCode(code)) {
                const TField* f = HandleTo<TField>(THandle(value));
                if (f != &block) {
                    if (!IsPageField(f)) return false;
                    inPage += code == kEscFieldStart ? 1 : -1;
                }
            } else if (code == kEscSpecialChar) {
                if ((value & 0xFF) != kCharParEnd && inPage == 0) return false;
            } else if (!IsAttributeCode(code)) {
                return false;
            }
            at += size;
        }
    }
    return true;
}

// Alignment of the slots' paragraphs: inside and outside are left and
// right on odd pages (the right-hand ones) and the other way round on even
// pages.
int32_t SlotAlignment(int32_t alignment, int32_t slot) {
    const bool even = slot == kHeaderEven || slot == kFooterEven;
    switch (alignment) {
        case 3: return even ? 2 : 0;
        case 4: return even ? 0 : 2;
        default: return alignment;
    }
}

}  // namespace

// ---- section settings by apply-to mode ----

bool TDoc::FormatSections(int32_t mode, const TDocRange* range, const TSectionSettings& settings) {
    if (mode < kApplyWholeDocument || mode > kApplySelectedSections)
        throw EEditRefused("The apply-to mode is not known");
    CheckSettings(settings);
    if (Pars.Count == 0 || StoryParCounts[kStoryMain] == 0) return false;
    // The ranges to work on, checked before anything changes: in the main
    // text, first end first.
    std::vector<TDocRange> ranges;
    const bool hadSelection = !range && HasSelection();
    if (range)
        ranges.push_back(*range);
    else if (hadSelection)
        for (const TDocRange& r : Selection->Ranges()) ranges.push_back(r);
    else
        ranges.push_back(TDocRange{Caret, Caret});
    for (TDocRange& r : ranges) {
        for (const TDocPos* p : {&r.Start, &r.End})
            if (p->Par < 0 || p->Par >= Pars.Count || p->Offset < 0 || p->Offset > Par(p->Par)->Length)
                throw EEditRefused("A position lies outside the document");
        CheckRange(r, true);
        if (CompareDocPos(r.End, r.Start) < 0) std::swap(r.Start, r.End);
        r.Start = TDocPos{r.Start.Par, r.Start.Offset, 0, 0};
        r.End = TDocPos{r.End.Par, r.End.Offset, 0, 0};
        if (mode != kApplyWholeDocument && StoryOfPar(r.Start.Par) != kStoryMain)
            throw EEditRefused("Section settings apply to the main text");
    }
    // "This point forward" and "This section" start from the caret.
    if (!range && (mode == kApplyThisPointForward || mode == kApplyThisSection)) {
        CheckPos(Caret);
        if (StoryOfPar(Caret.Par) != kStoryMain) throw EEditRefused("Section settings apply to the main text");
    }
    const int32_t mainLast = StoryLastPar(kStoryMain);
    const uint8_t undoKind = settings.Kind == kSectionColumns ? kUndoFormatSections
                             : settings.Kind == kSectionNotes ? kUndoNotes
                                                              : kUndoPageSettings;
    // New breaks start a page for page settings; columns and notes go on
    // on the same page.
    const uint8_t breakKind = settings.Kind == kSectionPage ? kBreakNewPage : kBreakContinuous;

    TOwnOperation op(*this, undoKind);
    const TDocPos caretBefore = Caret;
    std::vector<TDocRange> kept = ranges;  // the selection, moved along with the breaks
    std::vector<TDocRange> targets;
    if (range) {
        targets.push_back(ranges.front());
    } else if (mode == kApplyWholeDocument) {
        targets.push_back(TDocRange{TDocPos{0, 0, 0, 0}, ParEnd(*this, mainLast)});
    } else if (mode == kApplyThisPointForward) {
        int32_t par = Caret.Par;
        if (IsTablePar(par)) par = RowFirstPar(par);
        if (!StartsSection(*this, par)) {
            InsertSectionBreakBefore(*this, par, breakKind);
            ShiftFrom(kept, par);
            ++par;
        }
        targets.push_back(TDocRange{TDocPos{par, 0, 0, 0}, ParEnd(*this, StoryLastPar(kStoryMain))});
    } else if (mode == kApplyThisSection) {
        const TSection* section = SectionOfPar(Caret.Par);
        const TDocPos first{section->FirstPar, 0, 0, 0};
        targets.push_back(TDocRange{first, first});
    } else {
        for (size_t k = ranges.size(); k-- > 0;) {
            TDocRange r = ranges[k];
            if (mode == kApplySelectedText) {
                // A range reaching into a table takes the whole table.
                if (IsTablePar(r.Start.Par)) r.Start = TDocPos{TableFirstPar(r.Start.Par), 0, 0, 0};
                if (r.End.Offset == 0 && r.End.Par > r.Start.Par) r.End = ParEnd(*this, r.End.Par - 1);
                if (IsTablePar(r.End.Par)) r.End = ParEnd(*this, TableLastPar(r.End.Par));
                // Breaks behind the end and before the start, unless a
                // section boundary, a table or the end of the main text is
                // there already.
                const int32_t after = r.End.Par + 1;
                if (!EndsSection(*this, r.End.Par) && after <= StoryLastPar(kStoryMain) && !IsTablePar(after)) {
                    InsertSectionBreakBefore(*this, after, breakKind);
                    ShiftFrom(kept, after);
                    ShiftFrom(targets, after);
                }
                const int32_t before = r.Start.Par;
                if (!StartsSection(*this, before) && !IsTablePar(before)) {
                    InsertSectionBreakBefore(*this, before, breakKind);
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
            case kSectionColumns: ApplySectionFormat(&target, settings.Columns); break;
            case kSectionNotes:
                FormatNotes(target.Start.Par, std::min(target.End.Par, StoryLastPar(kStoryMain)), settings.Footnotes,
                            settings.Endnotes, settings.NoteFormats);
                break;
            default: {
                std::unique_ptr<TList> sections(SectionsInRange(target));
                std::vector<TPageParams> before;
                for (int32_t i = 0; i < sections->Count; ++i)
                    before.push_back(sections->ItemAs<TSection>(i)->PageParams);
                FormatPage(settings.Page, &target);
                bool changed = false;
                for (int32_t i = 0; i < sections->Count; ++i)
                    changed = changed || std::memcmp(&before[size_t(i)], &sections->ItemAs<TSection>(i)->PageParams,
                                                     sizeof(TPageParams)) != 0;
                if (!changed || sections->Count == 0) break;
                // Different pages need their own: the section before the
                // range and the one that ends it break to a new page.
                const int32_t first = Sections.IndexOf(sections->ItemAs<TSection>(0));
                const int32_t last = Sections.IndexOf(sections->ItemAs<TSection>(sections->Count - 1));
                for (const int32_t s : {first - 1, last}) {
                    if (s < 0 || s >= Sections.Count - 1) continue;
                    TSection& section = *Sections.Item(s);
                    RebuildSectionIndex();
                    if (!section.Format.StartsPage()) SetSectionBreakKind(section.LastPar, kBreakNewPage);
                }
                break;
            }
        }
    }

    // The caret and the selection stay where they were in the text.
    if (range) {
        Caret = caretBefore;
    } else if (hadSelection) {
        Selection->Clear();
        *Selection->GetRange(0) = kept.front();
        for (size_t k = 1; k < kept.size(); ++k) Selection->Add(kept[k]);
        Caret = TDocPos{kept.back().End.Par, kept.back().End.Offset, 0, 0};
    } else {
        Selection->Clear();
        Caret = TDocPos{kept.front().Start.Par, kept.front().Start.Offset, 0, 0};
    }
    TPostActions& post = CurrentPostActions();
    if (post.Selection) post.Selection->Assign(*Selection);
    post.Caret = Caret;
    return op.Finish();
}

// ---- header and footer editing ----

bool TDoc::CreateMissingHeaderFooters() {
    TSection* first = FirstSection();
    if (!first) return false;
    TField* refs[kHeaderFooterSlots];
    bool missing = false;
    for (int32_t k = 0; k < kHeaderFooterSlots; ++k) {
        refs[k] = first->HeaderFooter[k];
        if (refs[k] && Fields.IndexOf(refs[k]) < 0) refs[k] = nullptr;
        missing = missing || !refs[k];
    }
    if (!missing) return false;
    ImportHeaderFooterStyles();
    // The last slot first: each text goes to the start of the story, so
    // they stand there in slot order.
    for (int32_t k = kHeaderFooterSlots - 1; k >= 0; --k) {
        if (refs[k]) continue;
        const int32_t style = Styles.IndexOfBuiltIn(IsHeaderSlot(k) ? kStyleHeader : kStyleFooter);
        std::unique_ptr<TField> owner = CreateFieldOfClass(kFieldHeaderFooter);
        TField* block = owner.get();
        AdoptedFields.Add(block->Handle);
        // The text's paragraph: block start, the paragraph end, block end.
        TMemory text;
        AppendCodeEscape(text, kEscFieldStart, int32_t(block->Handle));
        AppendCodeEscape(text, kEscSpecialChar, kCharParEnd);
        AppendCodeEscape(text, kEscFieldEnd, int32_t(block->Handle));
        TParFormat format = DefaultParFormat();
        if (style >= 0) format.Style = int16_t(style);
        AppendParBreakRecord(text, format);
        // A story without paragraphs takes no insertion: the paragraph is
        // made in front of the main text's last one and moved from there.
        TStateFlag blockInsert(*this, kStateStoryBlockInsert);
        const int32_t host = StoryLastPar(kStoryMain);
        InsertContent(text, TDocPos{host, 0, 0, 0}, 0, kStoryMain, 1);
        owner.release();
        auto move = std::make_unique<TMoveParsOperation>(*this);
        move->From = host;
        move->Count = 1;
        move->To = StoryFirstPar(kStoryHeaderFooter);
        move->CrossStory = 1;
        move->FromStory = kStoryMain;
        move->ToStory = kStoryHeaderFooter;
        TSubOperation::Do(std::move(move));
        refs[k] = block;
    }
    RebuildFieldIndex();
    SetSectionHeaderRefs(*first, refs);
    // The first section's page settings once more: undo and redo then lay
    // its pages out anew.
    auto page = std::make_unique<TChangePageParamsOperation>(*this);
    page->Add(*first, first->PageParams);
    TSubOperation::Do(std::move(page));
    return true;
}

void TDoc::ToggleHeaderFooterMode(TField* field, int32_t pageIndex, const TDocPos& returnTo) {
    if (HeaderFooterText) {
        // Leaving: the edited page gives back the text's lines.
        if (HeaderFooterPage >= 0 && HeaderFooterPage < PageCount())
            PageAt(HeaderFooterPage)->ClearEditedHeaderFooter();
        HeaderFooterText = nullptr;
        Selection->Clear();
        SelectedShapes.Clear();
        if (IsValidPos(returnTo)) HeaderFooterReturn = returnTo;
        Caret = ReturnPosition(*this, HeaderFooterReturn);
        RestartSpellCheck();
        Repaint();
        return;
    }
    if (field && (Fields.IndexOf(field) < 0 || field->Class != kFieldHeaderFooter))
        throw EEditRefused("The text is not a header or footer of the document");
    HeaderFooterReturn = Caret;
    if (PrintPreview) TogglePrintPreview(false);
    SetViewMode(kViewPrintLayout);
    if (HidesWhiteSpace()) RunUiCommand(*this, kUiCmdHideWhiteSpace);
    {
        TOwnOperation op(*this, kUndoHeaderFooter);
        const TDocPos caret = Caret;
        TPooledFragment selection(CloneFragment(*Selection));
        CreateMissingHeaderFooters();
        Caret = caret;
        Selection->Assign(*selection);
        TPostActions& post = CurrentPostActions();
        post.Caret = Caret;
        if (post.Selection) post.Selection->Assign(*Selection);
        op.Finish();
    }
    EnterHeaderFooterMode(field, pageIndex);
}

void TDoc::EnterHeaderFooterMode(TField* field, int32_t pageIndex) {
    if (field && (Fields.IndexOf(field) < 0 || field->Class != kFieldHeaderFooter))
        throw EEditRefused("The text is not a header or footer of the document");
    if (Pars.Count == 0) return;
    TStateFlag noSelectionRepaint(*this, kStateNoSelectionRepaint);
    TStateFlag storeScroll(*this, kStateScrollStoreOnly);
    if (HeaderFooterText && HeaderFooterPage >= 0 && HeaderFooterPage < PageCount())
        PageAt(HeaderFooterPage)->ClearEditedHeaderFooter();
    if (field) {
        pageIndex = std::max(pageIndex, 0);
        if (PageCount() <= pageIndex && !PaginationComplete) Paginate(PageCount(), pageIndex);
        pageIndex = std::min(pageIndex, std::max(PageCount() - 1, 0));
    } else {
        // The header of the caret's page, else its footer.
        TDocPos at = StoryOfPar(Caret.Par) == kStoryHeaderFooter ? ReturnPosition(*this, HeaderFooterReturn) : Caret;
        HeaderFooterText = nullptr;
        PaginateToPos(at, at.Line);
        if (PageCount() == 0) return;
        pageIndex = std::clamp(at.Page, 0, PageCount() - 1);
        const TPage& page = *PageAt(pageIndex);
        field = page.HeaderField ? page.HeaderField : page.FooterField;
        if (!field) return;
    }
    HeaderFooterText = field;
    HeaderFooterPage = pageIndex;
    {
        TStateFlag onePage(*this, kStateHeaderFooterPage);
        TDocRange range = FieldRange(*field);
        UpdatePageFields(field, pageIndex, range);
    }
    if (pageIndex < PageCount()) PageAt(pageIndex)->RelayoutHeaderFooter(field);
    InvalidateSpotlight();
    Selection->Clear();
    SelectedShapes.Clear();
    const TDocPos start = FieldRange(*field).Start;
    Caret = TDocPos{start.Par, start.Offset, pageIndex, 0};
    RestartSpellCheck();
    ScrollToHeaderFooter();
    Repaint();
}

void TDoc::RefreshHeaderFooterMode() {
    TField* field = HeaderFooterText;
    if (!field) return;
    bool shown = Fields.IndexOf(field) >= 0;
    if (shown) {
        if (PageCount() <= HeaderFooterPage && !PaginationComplete) Paginate(PageCount(), HeaderFooterPage);
        const TPage* page =
                HeaderFooterPage >= 0 && HeaderFooterPage < PageCount() ? PageAt(HeaderFooterPage) : nullptr;
        shown = page && (page->HeaderField == field || page->FooterField == field);
    }
    if (!shown) {
        ToggleHeaderFooterMode(nullptr, 0, TDocPos{kUndefined32, 0, 0, 0});
        return;
    }
    const TDocPos caret = Caret;
    const TPooledFragment selection(CloneFragment(*Selection));
    EnterHeaderFooterMode(field, HeaderFooterPage);
    if (PosInRangeInclusive(caret, FieldRange(*field))) {
        Caret = TDocPos{caret.Par, caret.Offset, HeaderFooterPage, caret.Line};
        Selection->Assign(*selection);
    }
}

int32_t TDoc::HeaderFooterCaretLine() {
    if (!HeaderFooterText || HeaderFooterPage < 0 || HeaderFooterPage >= PageCount()) return 0;
    const TPage& page = *PageAt(HeaderFooterPage);
    if (page.FooterField != HeaderFooterText || !page.FooterBox) return 0;
    if (Caret.Par < 0 || Caret.Par >= Pars.Count) return 0;
    // The lines of the footer's boxes in order.
    const TPar* par = Par(Caret.Par);
    int32_t counted = 0;
    int32_t found = -1;
    std::function<void(const TBox&)> walk = [&](const TBox& box) {
        for (int32_t i = 0; i < box.Lines.Count && found < 0; ++i, ++counted) {
            const TLine* line = box.LineAt(i);
            if (!line || line->Par != par) continue;
            const bool lastOfPar = line->First + line->Count >= par->Length;
            if (Caret.Offset >= line->First && (Caret.Offset < line->First + line->Count || lastOfPar)) found = counted;
        }
        for (int32_t k = 0; k < box.ChildCount() && found < 0; ++k)
            if (const TBox* child = box.Child(k)) walk(*child);
    };
    walk(*page.FooterBox);
    return std::max(found, 0);
}

TDoc::TPageNumbersDialog& TDoc::PageNumbersDialogHook() {
    static TPageNumbersDialog hook;
    return hook;
}

bool TDoc::InsertPageNumbers() {
    TPageNumbersParams params;
    const TPageNumbersDialog& dialog = PageNumbersDialogHook();
    if (!dialog || !dialog(*this, params)) return false;
    return InsertPageNumbers(params);
}

bool TDoc::InsertPageNumbers(const TPageNumbersParams& params) {
    if (params.Position != 0 && params.Position != 1) throw EEditRefused("Page numbers go at the top or the bottom");
    if (params.Alignment < 0 || params.Alignment > 4) throw EEditRefused("The alignment of page numbers is not known");
    const bool top = params.Position == 0;
    // Every header (or footer) there is must be empty or a page number.
    for (int32_t i = 0; i < Sections.Count; ++i)
        for (int32_t k = 0; k < kHeaderFooterSlots; ++k) {
            const TField* block = Sections.Item(i)->HeaderFooter[k];
            if (block && IsHeaderSlot(k) == top && Fields.IndexOf(block) >= 0 && !EmptyOrPageNumber(*this, *block)) {
                ShowMsg(kNonemptyHeadersMessage, kMsgInformation, kButtonsOK);
                return false;
            }
        }
    if (Pars.Count == 0 || !FirstSection()) return false;

    TOwnOperation op(*this, kUndoPageNumbers);
    const TDocPos caret = Caret;
    TPooledFragment selection(CloneFragment(*Selection));
    // The texts the header and footer mode gives the first section.
    CreateMissingHeaderFooters();
    // The first page differs when it shows no number.
    TSection& first = *FirstSection();
    TPageParams page = first.PageParams;
    page.SetByteAt(kTitlePageByte, params.FirstPage ? 0 : 1);
    auto pageStep = std::make_unique<TChangePageParamsOperation>(*this);
    pageStep->Add(first, page);
    TSubOperation::Do(std::move(pageStep));

    std::vector<int32_t> slots =
            top ? std::vector<int32_t>{kHeaderOdd, kHeaderEven} : std::vector<int32_t>{kFooterOdd, kFooterEven};
    if (params.FirstPage) slots.push_back(top ? kHeaderFirst : kFooterFirst);
    Selection->Clear();
    for (int32_t i = 0; i < Sections.Count; ++i)
        for (const int32_t k : slots) {
            TField* block = Sections.Item(i)->HeaderFooter[k];
            int32_t firstPar = 0;
            int32_t lastPar = -1;
            if (!block || Fields.IndexOf(block) < 0 || !HeaderFooterTextPars(*this, *block, firstPar, lastPar))
                continue;
            // Emptied down to its last paragraph mark, then the number.
            const int32_t end = Par(lastPar)->Length - 1;
            if (lastPar > firstPar || end > 0)
                DeleteRange(TDocPos{firstPar, 0, 0, 0}, kDeleteKeepLastFormat, TDocPos{lastPar, end, 0, 0});
            Caret = TDocPos{firstPar, 0, 0, 0};
            TField* number = InsertFieldOfKind(kFieldTypePage, u"");
            UpdateFields(nullptr, FieldRange(*number), TFieldKindSet{kFieldTypePage});
            TParFormat format = UndefinedParFormat();
            SetParAttr(format, kParAlignment, SlotAlignment(params.Alignment, k));
            FormatParRange(*this, firstPar, firstPar, format);
        }
    Caret = caret;
    Selection->Assign(*selection);
    TPostActions& post = CurrentPostActions();
    post.Caret = Caret;
    if (post.Selection) post.Selection->Assign(*Selection);
    return op.Finish();
}

void TDoc::ScrollToHeaderFooter() {
    // The document window scrolls the edited text's box into view; without
    // one only the request is counted.
    ++ViewRequests.CaretScrolls;
}

}  // namespace vlx
