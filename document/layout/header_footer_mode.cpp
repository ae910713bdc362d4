// Header and footer editing as the view shows it: the edited text on its
// page, the caret's place in it, and leaving the mode.

#include <algorithm>
#include <functional>

#include "document/document.h"
#include "document/field.h"
#include "document/insert_delete.h"
#include "document/layout/box.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "document/selection.h"

namespace vlx {

namespace {

// A position kept inside the document and out of the header and footer
// story (where the caret returns to when editing ends).
TDocPos ReturnPosition(const TDoc& doc, TDocPos p) {
    // A paragraph outside the main story gives the default position rather than the nearest
    // paragraph. Story lookup also covers an empty main story, where the last index is negative.
    const int32_t last = doc.StoryLastPar(kStoryMain);
    if (p.Par < 0 || p.Par > last || last < 0) return TDocPos{};
    // The inner max keeps the upper bound from dropping below 0, which std::clamp does not allow:
    // Length 5 admits offsets 0 to 4, Length 0 only 0.
    p.Offset = std::clamp(p.Offset, 0, std::max(doc.Par(p.Par)->Length - 1, 0));
    return TDocPos{p.Par, p.Offset, 0, 0};
}

bool IsValidPos(const TDocPos& p) { return p.Par != kUndefined32; }

}  // namespace

// Does nothing outside the mode. A returnTo with an undefined paragraph keeps the position already
// stored in HeaderFooterReturn; RefreshHeaderFooterMode leaves that way.
void TDoc::LeaveHeaderFooterMode(const TDocPos& returnTo) {
    if (!HeaderFooterText) return;
    // The edited page gives back the text's lines.
    if (HeaderFooterPage >= 0 && HeaderFooterPage < PageCount()) PageAt(HeaderFooterPage)->ClearEditedHeaderFooter();
    HeaderFooterText = nullptr;
    Selection->Clear();
    SelectedShapes.Clear();
    if (IsValidPos(returnTo)) HeaderFooterReturn = returnTo;
    // The stored position is checked when it is used, so one that no longer fits the text is
    // brought back inside it.
    Caret = ReturnPosition(*this, HeaderFooterReturn);
    RestartSpellCheck();
    Repaint();
}

// With a field, edits that text on the given page; without one, picks the text from the caret's
// page. The refusal comes before any state changes.
void TDoc::EnterHeaderFooterMode(TField* field, int32_t pageIndex) {
    if (field && (Fields.IndexOf(field) < 0 || field->Class != kFieldHeaderFooter))
        throw EEditRefused("The text is not a header or footer of the document");
    if (Pars.Count == 0) return;
    TStateFlag noSelectionRepaint(*this, kStateNoSelectionRepaint);
    TStateFlag storeScroll(*this, kStateScrollStoreOnly);
    // Must run before HeaderFooterPage is overwritten below, or the page edited so far would keep
    // its edited lines.
    if (HeaderFooterText && HeaderFooterPage >= 0 && HeaderFooterPage < PageCount())
        PageAt(HeaderFooterPage)->ClearEditedHeaderFooter();
    if (field) {
        pageIndex = std::max(pageIndex, 0);
        // Paginates only as far as the wanted page; if the document turns out shorter, the last
        // page is taken.
        if (PageCount() <= pageIndex && !PaginationComplete) Paginate(PageCount(), pageIndex);
        pageIndex = std::min(pageIndex, std::max(PageCount() - 1, 0));
    } else {
        // The header of the caret's page, else its footer.
        TDocPos at = StoryOfPar(Caret.Par) == kStoryHeaderFooter ? ReturnPosition(*this, HeaderFooterReturn) : Caret;
        // Cleared before the early returns below, so a page without header and footer leaves no
        // text being edited.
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
    // The range is read again after the page fields were updated, so the caret does not rely on
    // the one taken before.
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
        // The field may still exist while its page now shows another header or footer; that ends
        // the mode too.
        shown = page && (page->HeaderField == field || page->FooterField == field);
    }
    if (!shown) {
        LeaveHeaderFooterMode(TDocPos{kUndefined32, 0, 0, 0});
        return;
    }
    // EnterHeaderFooterMode clears the selection and moves the caret to the text's start, so both
    // are saved first and put back only if the caret still lies in the text.
    const TDocPos caret = Caret;
    const TPooledFragment selection(CloneFragment(*Selection));
    EnterHeaderFooterMode(field, HeaderFooterPage);
    if (PosInRangeInclusive(caret, FieldRange(*field))) {
        Caret = TDocPos{caret.Par, caret.Offset, HeaderFooterPage, caret.Line};
        Selection->Assign(*selection);
    }
}

// Gives the zero-based index of the caret's line within the footer, and 0 for a header or when no
// line matches.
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
        // Lines of other paragraphs are skipped but still counted, as the result is an index over
        // the whole footer. A box's own lines come before its children's.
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

void TDoc::ScrollToHeaderFooter() {
    // The document window scrolls the edited text's box into view; without
    // one only the request is counted.
    ++ViewRequests.CaretScrolls;
}

}  // namespace vlx
