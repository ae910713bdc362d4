// The layout driver: builds the document's pages one after another, each
// with its header and footer, its regions of columns filled with the main
// text and the notes, and the columns of a section that ends on the page
// balanced. Pages are kept until an edit drops them from its first changed
// page on; later pages are built on demand. The dropped pages go back to the
// pool bit by bit, one as each new page is built (TDoc::RetirePages).

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "document/collapsed_headings.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/layout/box.h"
#include "document/layout/box_fill.h"
#include "document/layout/line.h"
#include "document/layout/note_numbering.h"
#include "document/layout/page_builder.h"
#include "document/layout/paginator.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/text_support.h"
#include "foundation/settings.h"

namespace vlx {

namespace {

// Draft pages: so tall that a page break is rare, or a page of the largest
// size when floating shapes wrap text (their positions need a page).
constexpr int32_t kDraftPageHeight = 126720;
constexpr int32_t kDraftShapePageHeight = 31680;
constexpr int32_t kDraftSideRoom = 720;

// A page restarts for floating shapes at most this often more than it has
// shapes; after that it is built once more around the shapes it has.
constexpr int32_t kExtraRestarts = 4;
// A page cuts its main text before a shape's anchor at most this often.
constexpr int32_t kMaxShapeCuts = 4;

// Marks the document as being changed for the life of the object.
class TGuardedEdit {
public:
    explicit TGuardedEdit(TDoc& doc) : Doc(doc) { Doc.BeginGuardedEdit(); }
    ~TGuardedEdit() { Doc.EndGuardedEdit(); }
    TGuardedEdit(const TGuardedEdit&) = delete;
    TGuardedEdit& operator=(const TGuardedEdit&) = delete;

private:
    TDoc& Doc;
};

// While a header or footer is edited its paragraphs carry the layout of the
// page being edited. Pages are built as in normal editing: the edited
// text's layout is set aside and comes back afterwards.
class TEditedHeaderFooter {
public:
    explicit TEditedHeaderFooter(TDoc& doc) : Doc(doc), Field(doc.HeaderFooterText) {
        if (!Field) return;
        const TDocRange range = Doc.FieldRange(*Field);
        First = std::max(range.Start.Par, 0);
        const int32_t last = std::min(range.End.Par, Doc.Pars.Count - 1);
        for (int32_t i = First; i <= last; ++i) {
            Saved.push_back(std::make_unique<TSavedParLayout>());
            Doc.Par(i)->SaveLayout(*Saved.back());
        }
        Doc.HeaderFooterText = nullptr;
    }
    ~TEditedHeaderFooter() {
        if (!Field) return;
        for (size_t k = 0; k < Saved.size(); ++k)
            if (First + int32_t(k) < Doc.Pars.Count) Doc.Par(First + int32_t(k))->RestoreLayout(*Saved[k]);
        // The edited text's shapes stand on the page where it is edited.
        if (Doc.HeaderFooterPage >= 0 && Doc.HeaderFooterPage < Doc.Pages.Count) {
            TPage* page = Doc.PageAt(Doc.HeaderFooterPage);
            for (size_t k = 0; k < Saved.size() && First + int32_t(k) < Doc.Pars.Count; ++k) {
                const TList& shapes = Doc.Par(First + int32_t(k))->Extra().AnchoredShapes;
                for (int32_t j = 0; j < shapes.Count; ++j)
                    if (auto* shape = shapes.ItemAs<TShape>(j)) shape->Page = page;
            }
        }
        Doc.HeaderFooterText = Field;
        Doc.StateFlags[kStateFieldIndexStale] = 1;
    }
    TEditedHeaderFooter(const TEditedHeaderFooter&) = delete;
    TEditedHeaderFooter& operator=(const TEditedHeaderFooter&) = delete;

private:
    TDoc& Doc;
    TField* Field;
    int32_t First = 0;
    std::vector<std::unique_ptr<TSavedParLayout>> Saved;
};

// The page has no child but its header and footer boxes.
bool OnlyHeaderFooter(const TPage& page) {
    if (page.ChildCount() == 0) return false;
    for (int32_t i = 0; i < page.ChildCount(); ++i)
        if (page.Child(i) != page.HeaderBox && page.Child(i) != page.FooterBox) return false;
    return true;
}

void DropHeaderFooter(TPage& page) {
    page.WillChange();
    for (int32_t i = page.ChildCount() - 1; i >= 0; --i) page.Child(i)->Release();
    page.SetCount(0);
    // The shapes of the header and footer go with them.
    for (int32_t k = page.Shapes.Count - 1; k >= 0; --k) {
        const auto* shape = page.Shapes.ItemAs<TShape>(k);
        if (shape && shape->Layer == kShapeLayerHeaderFooter) page.Shapes.Delete(k);
    }
    page.HeaderBox = page.FooterBox = nullptr;
    page.HeaderField = page.FooterField = nullptr;
}

bool AnchorPlacedOn(const TShape& shape, const TPage& page) {
    const TLine* line = shape.PlacedAnchorLine();
    return line && PageOfLine(line) == &page;
}

// The anchor lies in the first line of the main text.
bool AnchorInFirstLine(const TDoc& doc, const TShape& shape) {
    const TPar* par = shape.AnchorPar;
    if (!par || par->Index() != doc.StoryFirstPar(kStoryMain)) return false;
    return par->LineCount() == 0 || par->LineOfChar(shape.AnchorOffset, 0x7FFFFFFF, true) <= 0;
}

// The page was laid out past the shape's anchor (up to the latest shape's
// anchor, which lies after it) without placing the anchor's line. Rows of
// tables roll back whole when a shape restarts the page, so an anchor in a
// table tells nothing.
bool PassedWithoutAnchor(TDoc& doc, const TPage& page, const TShape& shape, const TShape* latest) {
    if (!latest || !shape.AnchorPar || !latest->AnchorPar || AnchorPlacedOn(shape, page)) return false;
    const int32_t p = shape.AnchorPar->Index();
    const int32_t q = latest->AnchorPar->Index();
    if (p < 0 || q < 0 || IsTablePar(doc, p) || IsTablePar(doc, q)) return false;
    return p < q || (p == q && shape.AnchorOffset < latest->AnchorOffset);
}

// Where the page's main text starts: after the previous text.
TDocPos PageTextStart(const TDoc& doc, const TPreviousEnd& previous) {
    TDocPos pos;
    if (!previous.Line)
        MakeParStartPos(std::max(doc.StoryFirstPar(kStoryMain), 0), pos);
    else if (previous.EndsPar)
        MakeParStartPos(previous.Par + 1, pos);
    else
        MakeDocPos(previous.Par, previous.Line->First + previous.Line->Count, pos);
    return pos;
}

// The main text stops before the shape's anchor: at its offset inside the
// paragraph, else at the end of the paragraph before.
bool CutBeforeAnchor(TDoc& doc, const TShape& shape, TDocPos& cut) {
    int32_t p = shape.AnchorPar ? shape.AnchorPar->Index() : -1;
    if (p < 0 || p >= doc.Pars.Count) return false;
    if (IsTablePar(doc, p)) {
        // A table row is not cut: the text ends before the anchor's row.
        TDocRange row;
        GetRowRange(doc, p, row);
        p = row.Start.Par;
        if (p <= 0 || p >= doc.Pars.Count) return false;
        MakeDocPos(p - 1, doc.ParLength(p - 1), cut);
        return true;
    }
    if (shape.AnchorOffset > 0) {
        MakeDocPos(p, std::min(shape.AnchorOffset, doc.ParLength(p)), cut);
        return true;
    }
    if (p == 0) return false;
    MakeDocPos(p - 1, doc.ParLength(p - 1), cut);
    return true;
}

void AddOnce(TList& list, TShape* shape) {
    if (shape && list.IndexOf(shape) < 0) list.Add(shape);
}

void BuildRegions(TDoc& doc, TPage& page, const TPreviousEnd& previous) {
    // The regions of the page. A floating shape placed on the page asks
    // for the page again with the shape in place (the page's snapshot
    // keeps the header and footer).
    TPageBuilder builder(doc, page);
    page.PushSnapshot();
    const auto restoreKeepingShapes = [&page] {
        page.Flags |= kBoxKeepShapes;
        page.RestoreSnapshot();
        page.Flags &= ~uint32_t(kBoxKeepShapes);
    };
    const TDocPos textStart = PageTextStart(doc, previous);
    TShape* candidate = nullptr;
    int32_t restarts = 0;
    int32_t cuts = 0;
    std::optional<TShapePlacementHold> hold;
    while (true) {
        const TRegionResult result = builder.BalanceColumns();
        if (result == kRegionSectionEnded) continue;
        if (result == kRegionRestart) {
            // The newest shape is the candidate; the one before it, when
            // its anchor did not make it onto the page, waits for the next.
            TShape* latest = page.Shapes.Count > 0 ? page.Shapes.ItemAs<TShape>(page.Shapes.Count - 1) : nullptr;
            if (candidate && candidate != latest && !AnchorInFirstLine(doc, *candidate) &&
                PassedWithoutAnchor(doc, page, *candidate, latest))
                AddOnce(page.DeferredShapes, candidate);
            candidate = latest;
            // Each restart normally brings one more shape; past the bound
            // the page is built once more around the shapes it has.
            if (++restarts > page.Shapes.Count + kExtraRestarts) hold.emplace();
            restoreKeepingShapes();
            continue;
        }
        // A cut that left the page without main text (or without any that
        // the next page would go on after) is taken back: the page is built
        // once more without it, around the shapes it has.
        if (builder.HasCut && (page.LineCount(StoryBit(kStoryMain)) == 0 ||
                               CompareDocPos(PageTextStart(doc, FindPreviousEnd(doc)), textStart) <= 0)) {
            builder.HasCut = false;
            hold.emplace();
            restoreKeepingShapes();
            continue;
        }
        // The page is done. A candidate whose anchor went on to the next
        // page leaves with it: the text stops before the anchor and the
        // page is built again without the wrapping shapes whose anchors it
        // does not hold.
        TDocPos cut;
        if (candidate && !hold && cuts < kMaxShapeCuts && !AnchorPlacedOn(*candidate, page) &&
            CutBeforeAnchor(doc, *candidate, cut) && CompareDocPos(cut, textStart) > 0 &&
            (!builder.HasCut || CompareDocPos(cut, builder.CutEnd) < 0)) {
            std::vector<TShape*> leaving;
            for (int32_t k = 0; k < page.Shapes.Count; ++k) {
                auto* shape = page.Shapes.ItemAs<TShape>(k);
                if (shape && shape->Layer != kShapeLayerHeaderFooter && shape->WrapType() != kWrapNone &&
                    !AnchorPlacedOn(*shape, page))
                    leaving.push_back(shape);
            }
            AddOnce(page.DeferredShapes, candidate);
            builder.HasCut = true;
            builder.CutEnd = cut;
            restoreKeepingShapes();
            for (TShape* shape : leaving) {
                page.Shapes.Remove(shape);
                shape->Page = nullptr;
                shape->PlacedAgainst = nullptr;
            }
            candidate = nullptr;
            ++cuts;
            // The shapes that left are placed again as the text meets them
            // (the cuts are bounded, so the restarts stay bounded too).
            restarts = 0;
            continue;
        }
        break;
    }
    page.PopSnapshot();
    // A shape the user moved goes where it was asked once.
    if (!DocSettings.KeepShapeRects)
        for (int32_t k = 0; k < page.Shapes.Count; ++k)
            if (auto* shape = page.Shapes.ItemAs<TShape>(k)) shape->RequestedRect = {};
    page.DeferredShapes.SetCount(0);
}

}  // namespace

// ---- the pages ----

void TDoc::ClearPages() {
    ReleaseRetiredPages(-1);
    for (int32_t i = Pages.Count - 1; i >= 0; --i) PageAt(i)->Release();
    Pages.SetCount(0);
    Arrangement.ArrangedPages = 0;
    LinesBefore.clear();
    PaginationComplete = false;
    DraftTextWidthValid = false;
}

void TDoc::RetirePages(int32_t fromPage) {
    fromPage = std::clamp(fromPage, 0, Pages.Count);
    for (int32_t i = fromPage; i < Pages.Count; ++i) {
        TPage& page = *PageAt(i);
        page.Flags |= kBoxRetired;
        page.Index = -1;
        // Its shapes are placed on no page now; they may be placed again
        // before the page is given back.
        for (int32_t k = 0; k < page.Shapes.Count; ++k)
            if (auto* shape = page.Shapes.ItemAs<TShape>(k); shape && shape->Page == &page) {
                shape->Page = nullptr;
                shape->PlacedAgainst = nullptr;
            }
        page.Shapes.SetCount(0);
        RetiredPages.Add(&page);
        ++RetiredPageCount;
    }
    if (HoveredTable && InRetiredPage(HoveredTable)) HoveredTable = nullptr;
    Pages.SetCount(fromPage);
}

void TDoc::ReleaseRetiredPages(int32_t count) {
    if (count < 0) count = RetiredPages.Count;
    for (; count > 0 && RetiredPages.Count > 0; --count) {
        TPage* page = RetiredPages.ItemAs<TPage>(RetiredPages.Count - 1);
        RetiredPages.SetCount(RetiredPages.Count - 1);
        page->Flags &= ~uint32_t(kBoxRetired);
        --RetiredPageCount;
        page->Release();
    }
}

void TDoc::RecalcPageMetrics() {
    UpdateUnits();
    TPageMetrics extents;
    MaxPageExtents(extents);
    ClearPages();
}

void TDoc::DiscardLines() {
    // The boxes lose the lines with them (a recycled line leaves its box).
    for (int32_t i = 0; i < Pars.Count; ++i) Par(i)->Reformat(false, 0);
}

void TDoc::FreeLayout() {
    ClearPages();
    DiscardLines();
}

void TDoc::PageMargins(const TSection& section, int32_t pageIndex, int32_t& left, int32_t& right) const {
    left = section.PageParams[kMarginLeft];
    right = section.PageParams[kMarginRight];
    if (section.PageParams.ByteAt(kMirrorMarginsByte) && (pageIndex & 1)) std::swap(left, right);
}

bool TDoc::PaginationDone() {
    const int32_t last = NearestVisiblePar(std::max(0, StoryLastPar(kStoryMain)));
    if (last < 0 || last >= Pars.Count) return true;
    const TPar& par = *Par(last);
    if (!(par.Flags & kParLaidOut) || par.LineCount() == 0) return false;
    const TLine& line = *par.LineAt(par.LineCount() - 1);
    if (!line.Box || (line.Flags & kLineCut) || line.First + line.Count < par.Length) return false;
    // Text that ends with a table is done when all its cells are: a cell
    // may go on after its row's end is placed.
    if (!TableRowsPlaced(*this, last)) return false;
    if (Pages.Count == 0) return false;
    const TPage& page = *PageAt(Pages.Count - 1);
    return !page.NotesPending();
}

int64_t TDoc::LinesBeforePage(int32_t page) {
    page = std::clamp(page, 0, Pages.Count);
    constexpr TStorySet kBody = StoryBit(kStoryMain) | StoryBit(kStoryFootnotes) | StoryBit(kStoryEndnotes);
    if (LinesBefore.empty()) LinesBefore.push_back(0);
    while (LinesBefore.size() <= size_t(page)) {
        const size_t k = LinesBefore.size() - 1;
        LinesBefore.push_back(LinesBefore.back() + PageAt(int32_t(k))->LineCount(kBody));
    }
    return LinesBefore[size_t(page)];
}

void TDoc::Paginate(int32_t fromPage, int32_t lastPage) {
    // The pages from fromPage on are built again: not as arranged.
    Arrangement.ArrangedPages = std::clamp(fromPage, 0, Arrangement.ArrangedPages);
    const TGuardedEdit guarded(*this);
    const TEditedHeaderFooter edited(*this);
    RebuildSectionIndex();
    THeaderFooterLookup headersFooters(*this);
    TTableRowsCache tableRows(*this);
    TNoteNumbering noteNumbering(*this);
    if (State(kStatePageGeometryStale)) UpdateUnits();
    // List paragraphs are laid out with their labels: a document just read
    // has none yet.
    if (ListLabelsStale) RenumberLists();

    fromPage = std::clamp(fromPage, 0, Pages.Count);
    RetirePages(fromPage);
    // The line counts of the pages kept stay.
    if (LinesBefore.size() > size_t(fromPage) + 1) LinesBefore.resize(size_t(fromPage) + 1);
    PaginationComplete = false;

    const bool print = ViewMode == kViewPrintLayout;
    const int32_t draftHeight = !print && HasFloatingShapes(*this) ? kDraftShapePageHeight : kDraftPageHeight;
    // A page that places nothing (no line, and not a blank page that a
    // section asks for) leaves everything as it was, so the next page would
    // place nothing either: after two such pages pagination ends rather than
    // running on with empty pages.
    int32_t emptyPages = 0;
    while (true) {
        if (PaginationDone()) {
            PaginationComplete = true;
            if (print) NotedPageCount = Pages.Count;
            break;
        }
        if (Pages.Count > lastPage) break;

        ReleaseRetiredPages(1);
        TPage* page = TPage::Acquire(*this);
        page->Index = Pages.Count;
        const TPage* previousPage = Pages.Count > 0 ? PageAt(Pages.Count - 1) : nullptr;
        if (previousPage) {
            page->NextFootnote = previousPage->NextFootnote;
            page->NextEndnote = previousPage->NextEndnote;
            if (HasPendingNotes(previousPage->PendingFootnotes.get())) {
                page->PendingFootnotes = std::make_unique<TCompoundFragment>();
                page->PendingFootnotes->Assign(*previousPage->PendingFootnotes);
            }
            if (HasPendingNotes(previousPage->PendingEndnotes.get())) {
                page->PendingEndnotes = std::make_unique<TCompoundFragment>();
                page->PendingEndnotes->Assign(*previousPage->PendingEndnotes);
            }
        }
        Pages.Add(page);

        const TPreviousEnd previous = FindPreviousEnd(*this);
        const bool notesPending = previousPage && (HasPendingNotes(previousPage->PendingFootnotes.get()) ||
                                                   HasPendingNotes(previousPage->PendingEndnotes.get()));
        TSection* section = NextPageSection(*this, previous, notesPending);
        page->Section = section;
        if (print) {
            TPageParams params = section->PageParams;
            ClampPageParams(params);
            page->Bounds = {0, 0, params[kPageWidth], params[kPageHeight]};
            page->Insets = {0, params[kMarginTop], 0, params[kMarginBottom]};
            if (!DocSettings.NoHeadersFooters) LayOutHeadersFooters(*page);
        } else {
            int32_t width = DraftTextWidth();
            if (width <= 0) {
                TPageParams params = section->PageParams;
                ClampPageParams(params);
                width = params[kPageWidth] - params[kMarginLeft] - params[kMarginRight];
            }
            page->Bounds = {0, 0, std::max(width, 0) + kDraftSideRoom, draftHeight};
            page->Insets = {};
        }

        BuildRegions(*this, *page, previous);
        if (OnlyHeaderFooter(*page)) DropHeaderFooter(*page);
        page->MakeShapeRectsPageRelative();

        const bool placedSomething = page->LineCount() > 0;
        const TPreviousEnd after = FindPreviousEnd(*this);
        const bool blankForSection = page->ChildCount() == 0 && PreviousBreakSection(*this, after) != nullptr;
        emptyPages = placedSomething || blankForSection ? 0 : emptyPages + 1;
        if (emptyPages >= 2) {
            // Nothing fits on a page of this document: stop with what there is.
            PaginationComplete = true;
            if (print) NotedPageCount = Pages.Count;
            break;
        }
    }

    // Complete pages leave nothing to wait for.
    if (PaginationComplete) ReleaseRetiredPages(-1);
    ArrangePages(fromPage);
    if (PaginationComplete && print) NotedPageCount = Pages.Count;
}

void TDoc::PaginateToEnd() {
    if (!PaginationComplete) Paginate(Pages.Count, 0x7FFFFFFF);
}

void TDoc::PaginateToPar(int32_t par) {
    if (par < 0 || par >= Pars.Count) return;
    TDocPos pos;
    PosAtParEnd(*this, pos, par);
    PaginateToPos(pos, 0);
}

void TDoc::PaginateToPos(TDocPos& pos, int32_t lineChoice) {
    if (pos.Par < 0 || pos.Par >= Pars.Count) return;
    const TStateFlag noCaretRefresh(*this, kStateCaretRefresh, false);
    // A position hidden under collapsed headings is shown: they expand, and
    // the text is laid out again from the outermost one's page.
    const int32_t heading = RevealPar(*this, pos.Par);
    if (heading >= 0) {
        int32_t from = Pages.Count;
        const TPar& h = *Par(heading);
        if (h.LineCount() > 0)
            if (const TPage* page = PageOfLine(h.LineAt(0))) from = page->Index;
        while (from > 0 && from <= Pages.Count && PageAt(from - 1)->NotesPending()) --from;
        Paginate(std::clamp(from, 0, Pages.Count), std::clamp(from, 0, Pages.Count));
        ScheduleRepaint(0);
    }
    const auto placed = [&] {
        const TPar& par = *Par(pos.Par);
        return (par.Flags & kParLaidOut) && par.LineCount() > 0 && par.LineAt(0)->Box;
    };
    int32_t step = 2;
    // A header or footer paragraph never gets a box of the pages: the
    // search ends with the document's last page.
    while (!placed() && !PaginationComplete) {
        Paginate(Pages.Count, Pages.Count + step - 1);
        step = std::min(step * 2, 0x10000);
    }

    const TPar& par = *Par(pos.Par);
    // The line choice is a line hint: at a wrap boundary the caret stays on
    // the earlier line when the hint lies before the later one.
    pos.Line = par.LineCount() > 0 ? par.LineOfChar(pos.Offset, lineChoice, lineChoice == kLineEarlier) : 0;
    // The page of the line's box; a header or footer being edited is on
    // the page where it is edited.
    pos.Page = HeaderFooterText && StoryOfPar(pos.Par) == kStoryHeaderFooter ? std::max(HeaderFooterPage, 0) : 0;
    if (pos.Line >= 0 && pos.Line < par.LineCount())
        if (const TPage* page = PageOfLine(par.LineAt(pos.Line))) pos.Page = page->Index;
}

// ---- balancing the columns of a region ----

TRegionResult TPageBuilder::BalanceColumns() {
    Page.PushSnapshot();
    const TDocPos regionStart = PageTextStart(Doc, FindPreviousEnd(Doc));
    TRegionResult result = FillRegion(kUnlimitedHeight);
    TBox* region = nullptr;
    for (int32_t i = Page.ChildCount() - 1; i >= 0 && !region; --i)
        if (Page.Child(i)->Flags & kBoxRegion) region = Page.Child(i);

    if (result == kRegionSectionEnded && Columns > 1 && Print && region) {
        // Bisection of the region's height between 1 and the natural one:
        // the smallest height at which the section still ends here.
        int32_t b = region->Height();
        int32_t lo = 1;
        if (Page.Shapes.Count == 0) {
            Page.RestoreSnapshot();
            Doc.LineLayout.BalancingColumns = 1;
            while (b > lo) {
                const int32_t mid = lo + (b - lo) / 2;
                if (mid <= 0 || mid == b) break;
                const TRegionResult tried = FillRegion(mid);
                Page.RestoreSnapshot();
                if (tried != kRegionSectionEnded)
                    lo = mid + 1;
                else
                    b = mid;
            }
            Doc.LineLayout.BalancingColumns = 0;
            result = FillRegion(b);
        } else {
            result = BalanceWithShapes(b, regionStart);
        }
        region = nullptr;
        for (int32_t i = Page.ChildCount() - 1; i >= 0 && !region; --i)
            if (Page.Child(i)->Flags & kBoxRegion) region = Page.Child(i);
    }

    if (result != kRegionRestart && region) {
        if (region->IsEmpty())
            Page.RestoreSnapshot();
        else
            FinishRegion(*region, result == kRegionPageDone);
    }
    Page.PopSnapshot();
    return result;
}

TRegionResult TPageBuilder::BalanceWithShapes(int32_t b, const TDocPos& regionStart) {
    const auto restoreKeepingShapes = [this] {
        Page.Flags |= kBoxKeepShapes;
        Page.RestoreSnapshot();
        Page.Flags &= ~uint32_t(kBoxKeepShapes);
    };
    // The shapes as placed on the page, with their rectangles.
    TList savedShapes;
    std::vector<TRect> savedRects;
    const auto save = [&] {
        savedShapes.Assign(Page.Shapes);
        savedRects.clear();
        for (int32_t k = 0; k < Page.Shapes.Count; ++k) savedRects.push_back(Page.Shapes.ItemAs<TShape>(k)->Rect);
    };
    restoreKeepingShapes();
    save();
    // Shapes of this region's text that follow its column or paragraph
    // are placed again at each height tried.
    for (int32_t k = Page.Shapes.Count - 1; k >= 0; --k) {
        const auto* shape = Page.Shapes.ItemAs<TShape>(k);
        if (!shape || !shape->AnchorPar || shape->Layer == kShapeLayerHeaderFooter) continue;
        TDocPos anchor;
        MakeDocPos(shape->AnchorPar->Index(), shape->AnchorOffset, anchor);
        if (anchor.Par < 0 || CompareDocPos(anchor, regionStart) < 0 || Doc.SectionOfPar(anchor.Par) != Section)
            continue;
        const int32_t h = shape->Props.GetValue(kSpPosRelH);
        const int32_t v = shape->Props.GetValue(kSpPosRelV);
        if (h == 2 || h == 3 || v == 2 || v == 3) Page.Shapes.Delete(k);
    }
    Page.PushSnapshot();
    Doc.LineLayout.BalancingColumns = 1;
    int32_t lo = 1;
    int32_t retries = 0;
    while (b > lo) {
        const int32_t mid = lo + (b - lo) / 2;
        if (mid <= 0 || mid == b) break;
        const TRegionResult tried = FillRegion(mid);
        // A shape placed at this height asks for it again with the shape.
        if (tried == kRegionRestart && retries++ < Page.Shapes.Count + kExtraRestarts) {
            restoreKeepingShapes();
            continue;
        }
        if (tried == kRegionSectionEnded) save();
        restoreKeepingShapes();
        if (tried != kRegionSectionEnded)
            lo = mid + 1;
        else
            b = mid;
    }
    Doc.LineLayout.BalancingColumns = 0;
    for (int32_t k = 0; k < savedShapes.Count && k < int32_t(savedRects.size()); ++k) {
        auto* shape = savedShapes.ItemAs<TShape>(k);
        if (!shape->PlacedAgainst) shape->Rect = savedRects[size_t(k)];
    }
    Page.Shapes.Assign(savedShapes);
    const TRegionResult result = FillRegion(b);
    Page.PopSnapshot();
    return result;
}

void TPageBuilder::FinishRegion(TBox& region, bool pageDone) {
    // The last region reaches down to the footer, unless the view hides
    // the white space between pages while pages are still being built.
    const bool hideSpace = (ViewOptions.Flags & kViewHideSpaceBetweenPages) && !Doc.PrintPreview;
    if (pageDone && Print && (!hideSpace || Doc.PaginationComplete)) {
        int32_t used = Page.Insets.Top + Page.Insets.Bottom;
        for (int32_t i = 0; i < Page.ChildCount(); ++i) used += Page.Child(i)->Height();
        const int32_t room = Page.Height() - used;
        int32_t granted = 0;
        if (room > 0) Page.GrowChild(region, room, true, granted);
    }
    // Every column is as tall as its region.
    const int32_t height = region.Height();
    const bool notesAtBottom = Section && Section->FootnoteSettings.Position == 1;
    for (int32_t c = 0; c < region.ChildCount(); ++c) {
        TBox& column = *region.Child(c);
        column.MaxHeight = kUnlimitedHeight;
        column.WillChange();
        column.Bounds.Bottom = column.Bounds.Top + std::max(height, column.Height());
        bool bottom = false;
        if (Print) {
            // The notes go below the main text: footnotes at the column's
            // bottom when the section puts them at the page bottom.
            const auto moveToEnd = [&](uint8_t story) {
                for (int32_t k = 0; k < column.ChildCount(); ++k)
                    if (column.Child(k)->Story == story && (column.Child(k)->Flags & kBoxStory)) {
                        TBox* box = column.Child(k);
                        column.WillChange();
                        column.Delete(k);
                        column.AddChild(box);
                        return true;
                    }
                return false;
            };
            if (notesAtBottom) {
                moveToEnd(kStoryEndnotes);
                if (moveToEnd(kStoryFootnotes)) {
                    if (column.ChildCount() == 1) {
                        bottom = true;
                    } else {
                        // The box above the footnotes takes the free room.
                        int32_t used = column.Insets.Top + column.Insets.Bottom;
                        for (int32_t k = 0; k < column.ChildCount(); ++k) used += column.Child(k)->Height();
                        if (used < column.Height()) {
                            TBox& above = *column.Child(column.ChildCount() - 2);
                            above.WillChange();
                            above.Bounds.Bottom += column.Height() - used;
                        }
                    }
                }
            } else {
                moveToEnd(kStoryFootnotes);
                moveToEnd(kStoryEndnotes);
            }
        }
        if (bottom)
            column.StackBottom();
        else
            column.StackTop();
        for (int32_t k = 0; k < column.ChildCount(); ++k) column.Child(k)->StackTop();
    }
    if (region.ChildCount() > 1 && Section && Section->Format.ColumnLine) {
        int32_t rule = 0;
        for (int32_t c = 0; c < region.ChildCount(); ++c) {
            const TBox& column = *region.Child(c);
            if (column.ChildCount() == 0) continue;
            rule = std::max(rule, column.Child(column.ChildCount() - 1)->Bounds.Bottom - column.ColumnAllowance);
        }
        region.RuleHeight = uint16_t(std::clamp(rule, 0, 0xFFFF));
    }
}

}  // namespace vlx
