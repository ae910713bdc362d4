// Header and footer editing: the texts the first section gets when the
// mode starts, toggling the mode, and page numbers put into the headers or
// footers. Each change runs as one operation of its own.

#include "editing/header_footer_editing.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "document/command_entry.h"
#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/undo_steps.h"
#include "editing/field_operations.h"
#include "editing/recorded_operation.h"
#include "editing/section_operations.h"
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

// ---- header and footer editing ----

bool CreateMissingHeaderFooters(TDoc& doc) {
    TSection* first = doc.FirstSection();
    if (!first) return false;
    TField* refs[kHeaderFooterSlots];
    bool missing = false;
    for (int32_t k = 0; k < kHeaderFooterSlots; ++k) {
        refs[k] = first->HeaderFooter[k];
        if (refs[k] && doc.Fields.IndexOf(refs[k]) < 0) refs[k] = nullptr;
        missing = missing || !refs[k];
    }
    if (!missing) return false;
    ImportHeaderFooterStyles(doc);
    // The last slot first: each text goes to the start of the story, so
    // they stand there in slot order.
    for (int32_t k = kHeaderFooterSlots - 1; k >= 0; --k) {
        if (refs[k]) continue;
        const int32_t style = doc.Styles.IndexOfBuiltIn(IsHeaderSlot(k) ? kStyleHeader : kStyleFooter);
        std::unique_ptr<TField> owner = CreateFieldOfClass(kFieldHeaderFooter);
        TField* block = owner.get();
        doc.AdoptedFields.Add(block->Handle);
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
        TStateFlag blockInsert(doc, kStateStoryBlockInsert);
        const int32_t host = doc.StoryLastPar(kStoryMain);
        doc.InsertContent(text, TDocPos{host, 0, 0, 0}, 0, kStoryMain, 1);
        owner.release();
        auto move = std::make_unique<TMoveParsOperation>(doc);
        move->From = host;
        move->Count = 1;
        move->To = doc.StoryFirstPar(kStoryHeaderFooter);
        move->CrossStory = 1;
        move->FromStory = kStoryMain;
        move->ToStory = kStoryHeaderFooter;
        TSubOperation::Do(std::move(move));
        refs[k] = block;
    }
    doc.RebuildFieldIndex();
    SetSectionHeaderRefs(doc, *first, refs);
    // The first section's page settings once more: undo and redo then lay
    // its pages out anew.
    auto page = std::make_unique<TChangePageParamsOperation>(doc);
    page->Add(*first, first->PageParams);
    TSubOperation::Do(std::move(page));
    return true;
}

void ToggleHeaderFooterMode(TDoc& doc, TField* field, int32_t pageIndex, const TDocPos& returnTo) {
    if (doc.HeaderFooterText) {
        doc.LeaveHeaderFooterMode(returnTo);
        return;
    }
    if (field && (doc.Fields.IndexOf(field) < 0 || field->Class != kFieldHeaderFooter))
        throw EEditRefused("The text is not a header or footer of the document");
    doc.HeaderFooterReturn = doc.Caret;
    if (doc.PrintPreview) doc.TogglePrintPreview(false);
    doc.SetViewMode(kViewPrintLayout);
    if (doc.HidesWhiteSpace()) RunUiCommand(doc, kUiCmdHideWhiteSpace);
    {
        TRecordedOperation op(doc, kUndoHeaderFooter);
        const TDocPos caret = doc.Caret;
        TPooledFragment selection(CloneFragment(*doc.Selection));
        CreateMissingHeaderFooters(doc);
        doc.Caret = caret;
        doc.Selection->Assign(*selection);
        TPostActions& post = doc.CurrentPostActions();
        post.Caret = doc.Caret;
        if (post.Selection) post.Selection->Assign(*doc.Selection);
        op.Finish();
    }
    doc.EnterHeaderFooterMode(field, pageIndex);
}

TPageNumbersDialog& PageNumbersDialogHook() {
    static TPageNumbersDialog hook;
    return hook;
}

bool InsertPageNumbers(TDoc& doc) {
    TPageNumbersParams params;
    const TPageNumbersDialog& dialog = PageNumbersDialogHook();
    if (!dialog || !dialog(doc, params)) return false;
    return InsertPageNumbers(doc, params);
}

bool InsertPageNumbers(TDoc& doc, const TPageNumbersParams& params) {
    if (params.Position != 0 && params.Position != 1)
        throw EEditRefused("doc.Page numbers go at the top or the bottom");
    if (params.Alignment < 0 || params.Alignment > 4) throw EEditRefused("The alignment of page numbers is not known");
    const bool top = params.Position == 0;
    // Every header (or footer) there is must be empty or a page number.
    for (int32_t i = 0; i < doc.Sections.Count; ++i)
        for (int32_t k = 0; k < kHeaderFooterSlots; ++k) {
            const TField* block = doc.Sections.Item(i)->HeaderFooter[k];
            if (block && IsHeaderSlot(k) == top && doc.Fields.IndexOf(block) >= 0 && !EmptyOrPageNumber(doc, *block)) {
                ShowMsg(kNonemptyHeadersMessage, kMsgInformation, kButtonsOK);
                return false;
            }
        }
    if (doc.Pars.Count == 0 || !doc.FirstSection()) return false;

    TRecordedOperation op(doc, kUndoPageNumbers);
    const TDocPos caret = doc.Caret;
    TPooledFragment selection(CloneFragment(*doc.Selection));
    // The texts the header and footer mode gives the first section.
    CreateMissingHeaderFooters(doc);
    // The first page differs when it shows no number.
    TSection& first = *doc.FirstSection();
    TPageParams page = first.PageParams;
    page.SetByteAt(kTitlePageByte, params.FirstPage ? 0 : 1);
    auto pageStep = std::make_unique<TChangePageParamsOperation>(doc);
    pageStep->Add(first, page);
    TSubOperation::Do(std::move(pageStep));

    std::vector<int32_t> slots =
            top ? std::vector<int32_t>{kHeaderOdd, kHeaderEven} : std::vector<int32_t>{kFooterOdd, kFooterEven};
    if (params.FirstPage) slots.push_back(top ? kHeaderFirst : kFooterFirst);
    doc.Selection->Clear();
    for (int32_t i = 0; i < doc.Sections.Count; ++i)
        for (const int32_t k : slots) {
            TField* block = doc.Sections.Item(i)->HeaderFooter[k];
            int32_t firstPar = 0;
            int32_t lastPar = -1;
            if (!block || doc.Fields.IndexOf(block) < 0 || !HeaderFooterTextPars(doc, *block, firstPar, lastPar))
                continue;
            // Emptied down to its last paragraph mark, then the number.
            const int32_t end = doc.Par(lastPar)->Length - 1;
            if (lastPar > firstPar || end > 0)
                doc.DeleteRange(TDocPos{firstPar, 0, 0, 0}, kDeleteKeepLastFormat, TDocPos{lastPar, end, 0, 0});
            doc.Caret = TDocPos{firstPar, 0, 0, 0};
            TField* number = InsertFieldOfKind(doc, kFieldTypePage, u"");
            doc.UpdateFields(nullptr, doc.FieldRange(*number), TFieldKindSet{kFieldTypePage});
            TParFormat format = UndefinedParFormat();
            SetParAttr(format, kParAlignment, SlotAlignment(params.Alignment, k));
            FormatParRange(doc, firstPar, firstPar, format);
        }
    doc.Caret = caret;
    doc.Selection->Assign(*selection);
    TPostActions& post = doc.CurrentPostActions();
    post.Caret = doc.Caret;
    if (post.Selection) post.Selection->Assign(*doc.Selection);
    return op.Finish();
}

}  // namespace vlx
