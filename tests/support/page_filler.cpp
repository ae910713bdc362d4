/*
 * Builds pages from nested boxes: a page holds one region, the region holds columns, and each
 * column holds a story box for main text and, when needed, one for footnotes. Fill passes one
 * range through all the main-text boxes, and Paginate updates it to what is still to be placed.
 * Footnotes left over travel on the pages: NewPage takes them and the note numbers from the page
 * before, and PlacePendingNotes lays them before the column's main text. FinishColumn then puts
 * the boxes in reading order. PageList holds the pages until Clear releases them.
 */
#include "tests/support/page_filler.h"

#include <algorithm>
#include <memory>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/box_fill.h"
#include "document/section.h"
#include "document/selection.h"
#include "tests/support/layout_checks.h"

namespace vlx {

namespace {

// Works on a copy, so the section keeps its stored values. The text width is derived after the
// clamp to agree with the clamped width and margins: 12240 wide with margins of 1800 gives 8640.
TPageParams PageParamsOf(const TSection& section) {
    TPageParams params = section.PageParams;
    ClampPageParams(params);
    params[kTextWidth] = params[kPageWidth] - params[kMarginLeft] - params[kMarginRight];
    return params;
}

// A stored count of zero or less becomes 1, so the column loop in Fill runs at least once per
// page.
int32_t ColumnCountOf(const TSection& section) { return std::clamp(section.Format.ColumnCount, 1, kMaxColumns); }

}  // namespace

TPageFiller::~TPageFiller() { Clear(); }

// Fill starts here too, so page pointers taken from Pages() must not be used after another Fill or
// after the filler is destroyed.
void TPageFiller::Clear() {
    for (TPage* page : PageList) page->Release();
    PageList.clear();
    Done = false;
    Stuck = false;
}

std::string TPageFiller::Dump() const {
    std::string dump;
    for (const TPage* page : PageList) dump += DumpBoxTree(*page);
    return dump;
}

TPage* TPageFiller::NewPage(TSection& section, const TPage* previous) {
    const TPageParams params = PageParamsOf(section);
    TPage* page = TPage::Acquire(Doc);
    page->Index = int32_t(PageList.size());
    page->Section = &section;
    page->Bounds = {0, 0, params[kPageWidth], params[kPageHeight]};
    // Only the vertical margins are set here; the horizontal ones go into the insets of each
    // column.
    page->Insets = {0, params[kMarginTop], 0, params[kMarginBottom]};
    // The section's start number counts for the first page alone; later pages go on from the
    // numbers of the page before.
    const int32_t start = section.FootnoteSettings.Start > 0 ? section.FootnoteSettings.Start : 1;
    page->NextFootnote = previous ? previous->NextFootnote : start;
    page->NextEndnote = previous ? previous->NextEndnote : 1;
    // The page gets a fragment of its own because PlacePendingNotes deletes ranges from it as they
    // are placed.
    if (previous && HasPendingNotes(previous->PendingFootnotes.get())) {
        page->PendingFootnotes = std::make_unique<TCompoundFragment>();
        page->PendingFootnotes->Assign(*previous->PendingFootnotes);
    }
    return page;
}

TBox* TPageFiller::NewColumn(TBox& region, TSection& section, int32_t column) {
    const TPageParams params = PageParamsOf(section);
    const int32_t count = ColumnCountOf(section);
    const int32_t width = params[kPageWidth];
    TBox* box = TBox::Acquire(region, kKindBox);
    box->Flags = kBoxColumn;
    if (count == 1) {
        box->Column = kNoStory;
        box->Bounds = {0, 0, width, 0};
        box->Insets = {params[kMarginLeft], 0, params[kMarginRight], 0};
    } else {
        // Equal columns; each box reaches half way into the gaps beside it
        // (the outer ones to the page edges), its text inside the insets.
        TSectionFormat format = section.Format;
        // The clamped count replaces the stored one in the copy, so the bounds match the number of
        // columns Fill makes.
        format.ColumnCount = count;
        format.EqualColumns = 1;
        TColumnBounds bounds;
        GetColumnBounds(format, params, column, bounds);
        const int32_t textLeft = params[kMarginLeft] + bounds.X;
        const int32_t textRight = textLeft + bounds.Width;
        // For the first column with a left margin of 1800, a text width of 3960 and a gap of 720,
        // the text runs from 1800 to 5760 and the box from 0 to 6120, leaving a right inset of
        // 360.
        const int32_t left = column == 0 ? 0 : textLeft - bounds.GapAfter / 2;
        const int32_t right = column == count - 1 ? width : textRight + bounds.GapAfter / 2;
        box->Column = uint8_t(column);
        // The limits keep the width and the right inset from going negative. Top and bottom are
        // both 0, so the box starts without height.
        box->Bounds = {left, 0, std::max(right, left), 0};
        box->Insets = {textLeft - left, 0, std::max(0, right - textRight), 0};
    }
    region.AddChild(box);
    return box;
}

// The loop ends because each turn either breaks or deletes the first range, and notes are taken
// strictly in order.
bool TPageFiller::PlacePendingNotes(TBox& column) {
    auto& page = static_cast<TPage&>(*column.Page);
    if (!HasPendingNotes(page.PendingFootnotes.get())) return false;
    TBox* notes = column.StoryBox(kStoryFootnotes);
    // An empty box with no top inset has no separator yet; testing both avoids reserving its
    // height twice.
    if (notes->IsEmpty() && notes->Insets.Top == 0) {
        // The separator above the notes; when even that does not fit, the
        // note text goes without it so that every note is placed.
        int32_t granted = 0;
        if (column.GrowChild(*notes, kSeparatorHeight, false, granted)) notes->Insets.Top = kSeparatorHeight;
    }
    bool placed = false;
    while (page.PendingFootnotes && page.PendingFootnotes->Count() > 0) {
        // A copy is paginated, so the stored range changes only when it is written back below.
        TDocRange range = *page.PendingFootnotes->GetRange(0);
        if (!IsCollapsedRange(range)) {
            const TDocPos before = range.Start;
            const uint8_t result = notes->Paginate(range);
            if (CompareDocPos(range.Start, before) > 0) placed = true;
            // Pagination may have put a saved copy of the fragment in place.
            if (!page.PendingFootnotes || page.PendingFootnotes->Count() == 0) break;
            // The rest of a note that did not fit goes back as the first range, and the next
            // column or page resumes there.
            if (!IsCollapsedRange(range)) {
                *page.PendingFootnotes->GetRange(0) = range;
                break;
            }
            if (result & kLayoutNothing) break;
        }
        page.PendingFootnotes->Delete(0);
    }
    if (!HasPendingNotes(page.PendingFootnotes.get())) page.PendingFootnotes.reset();
    return placed;
}

void TPageFiller::FinishColumn(TBox& column) {
    // The notes stand below the main text.
    int32_t main = -1;
    int32_t notes = -1;
    for (int32_t i = 0; i < column.ChildCount(); ++i) {
        if (column.Child(i)->Story == kStoryMain) main = i;
        if (column.Child(i)->Story == kStoryFootnotes) notes = i;
    }
    // PlacePendingNotes asks for the note box before Fill asks for the main one, so the notes can
    // come first among the children.
    if (main >= 0 && notes >= 0 && notes < main) column.Exchange(main, notes);
    column.StackTop();
    for (int32_t i = 0; i < column.ChildCount(); ++i) column.Child(i)->StackTop();
}

int32_t TPageFiller::Fill(int32_t maxPages) {
    Clear();
    TDocRange range = Doc.MainTextRange();
    const int32_t lastMain = std::max(0, Doc.StoryLastPar(kStoryMain));
    const TPage* previous = nullptr;
    while (int32_t(PageList.size()) < maxPages) {
        // Pages go on after the main text has ended while the last page still has pending notes.
        if (IsCollapsedRange(range) && !(previous && HasPendingNotes(previous->PendingFootnotes.get()))) break;
        // The range may then stand past the last main paragraph, so the index is limited and
        // note-only pages take that paragraph's section.
        TSection* section = Doc.PageSectionOfPar(std::min(range.Start.Par, lastMain));
        TPage* page = NewPage(*section, previous);
        PageList.push_back(page);

        TBox* region = TBox::Acquire(*page, kKindBox);
        region->Flags = kBoxRegion;
        region->Bounds = {0, page->Insets.Top, page->Width(), page->Insets.Top};
        page->AddChild(region);

        const TDocPos before = range.Start;
        bool placed = false;
        const int32_t columns = ColumnCountOf(*section);
        for (int32_t c = 0; c < columns; ++c) {
            TBox* column = NewColumn(*region, *section, c);
            if (PlacePendingNotes(*column)) placed = true;
            uint8_t result = 0;
            if (!IsCollapsedRange(range)) result = column->StoryBox(kStoryMain)->Paginate(range);
            FinishColumn(*column);
            // A page or section break leaves the remaining columns unused. Any other result, such
            // as a full box, goes on to the next column unless text and notes are both finished.
            if (result & (kLayoutPageBreak | kLayoutSectionBreak)) break;
            if (IsCollapsedRange(range) && !HasPendingNotes(page->PendingFootnotes.get())) break;
        }
        // A table that goes on keeps the range at its first row still to be
        // placed, so progress is what the page holds.
        if (CompareDocPos(range.Start, before) != 0 || page->LineCount() > 0) placed = true;
        // The page that placed nothing is already in PageList, so it is counted in the result and
        // released by Clear.
        if (!placed) {
            Stuck = true;
            break;
        }
        previous = page;
    }
    // Reaching maxPages still counts as finished if the last allowed page took the rest of the
    // text and notes.
    Done = !Stuck && IsCollapsedRange(range) && !(previous && HasPendingNotes(previous->PendingFootnotes.get()));
    return int32_t(PageList.size());
}

}  // namespace vlx
