// The post-actions: the deferred work of an edit, an undo or a redo,
// carried out once in a fixed order: list renumbering, repagination from
// the first changed page, caret and selection (header/footer editing,
// tables and collapsed headings considered), scrolling, repainting and
// the final caret placement.
//
// The view painter answers the scrolling and repainting requests once it
// exists; until then they are recorded in TDoc::ViewRequests
// (document/layout/caret_view.cpp).

#include <algorithm>
#include <chrono>
#include <vector>

#include "document/caret.h"
#include "document/document.h"
#include "document/field.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/line.h"
#include "document/layout/view_preview.h"
#include "document/layout/view_times.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "graphics/back_buffer.h"

namespace vlx {

namespace {

// A position kept inside the document: offset 0 .. length - 1 of an
// existing paragraph.
TDocPos InsideDocument(const TDoc& doc, TDocPos pos) {
    if (doc.Pars.Count == 0) return TDocPos{};
    pos.Par = std::clamp(pos.Par, 0, doc.Pars.Count - 1);
    pos.Offset = std::clamp(pos.Offset, 0, std::max(doc.Par(pos.Par)->Length - 1, 0));
    return pos;
}

// The caret goes into the header/footer text of its page: to the start of
// the page's header or footer (the one holding the caret's paragraph, else
// the header). Without such a page it stays in its paragraph, before the
// paragraph's mark.
void PlaceCaretInHeaderFooterBox(TDoc& doc) {
    doc.Caret = InsideDocument(doc, doc.Caret);
    if (doc.StoryOfPar(doc.Caret.Par) != kStoryHeaderFooter || doc.PageCount() == 0) return;
    const TPage& page = *doc.PageAt(std::clamp(doc.Caret.Page, 0, doc.PageCount() - 1));
    const TDocPos start{doc.Caret.Par, 0, 0, 0};
    TField* field = page.HeaderField;
    if (page.FooterField && PosInRangeInclusive(start, doc.FieldRange(*page.FooterField))) field = page.FooterField;
    if (!field) field = page.FooterField;
    if (!field) return;
    const int32_t pageIndex = page.Index;
    doc.Caret = InsideDocument(doc, doc.FieldRange(*field).Start);
    doc.Caret.Page = pageIndex;
}

// A range end kept inside the document: offset 0 .. length.
TDocPos RangeEndInside(const TDoc& doc, TDocPos p) {
    if (doc.Pars.Count == 0) return TDocPos{};
    p.Par = std::clamp(p.Par, 0, doc.Pars.Count - 1);
    p.Offset = std::clamp(p.Offset, 0, doc.Par(p.Par)->Length);
    return p;
}

bool InField(TDoc& doc, TField* field, const TDocPos& pos) {
    return field && PosInRangeInclusive(pos, doc.FieldRange(*field));
}

// Where a main-text paragraph typed into stands in the window, while a
// change of its lines leaves what stands before it alone: out of tables, on
// a page without floating shapes, with no spotlight on. In a region of
// several columns the view knows the region and its columns too. A region
// whose section ends on its page balances its columns, so that a change
// may move the breaks between them: there only a paragraph in the first
// column, above which nothing moves, qualifies.
struct TRelaidPlace {
    TPoint Start;  // the first line's top left, window pixels
    int32_t Page = -1;
    int32_t Column = -1;  // in a region of several columns; -1 in one column
    TRect Region;         // window pixels
    std::vector<TRect> Columns;
    bool Rules = false;  // the region draws rules between its columns
    // Pages one a row on the desk: the window columns of the framed pages
    // in view. Beside them the desk shows and nothing else.
    int32_t PagesLeft = 0;
    int32_t PagesRight = 0;

    bool SamePlace(const TRelaidPlace& o) const {
        return Start == o.Start && Page == o.Page && Column == o.Column &&
               (Column < 0 || (Region.Top == o.Region.Top && Region.Left == o.Region.Left &&
                               Region.Right == o.Region.Right && Columns.size() == o.Columns.size()));
    }
};

// The box's rectangle in window pixels.
TRect BoxInWindow(const TDoc& doc, const TBox& box, const TRect& view) {
    const TPoint o = box.PointToDoc(0, 0);
    const int32_t x = o.X + view.Left - doc.Scroll.X;
    const int32_t y = o.Y + view.Top - doc.Scroll.Y;
    return {x, y, x + box.DeviceBounds.Width(), y + box.DeviceBounds.Height()};
}

// The section of the region's text ends on the page: another region
// follows it there, or the section's last line stands on it.
bool SectionEndsOnPage(TDoc& doc, const TPage& page, const TBox& region, int32_t par) {
    bool after = false;
    for (int32_t k = 0; k < page.ChildCount(); ++k) {
        const TBox* child = page.Child(k);
        if (child == &region)
            after = true;
        else if (after && (child->Flags & kBoxRegion))
            return true;
    }
    const TSection* section = doc.SectionOfPar(par);
    const TLine* last = page.LastLine(StoryBit(kStoryMain));
    if (!section || !last || !last->Par) return true;
    const int32_t lastPar = last->Par->Index();
    return lastPar > section->LastPar || (lastPar == section->LastPar && last->IsLastOfPar());
}

bool RelaidPlaceOf(TDoc& doc, int32_t i, TRelaidPlace& place) {
    if (!doc.Form || i < 0 || i >= doc.Pars.Count || doc.StoryOfPar(i) != kStoryMain || IsTablePar(doc, i) ||
        doc.IsSpotlightOn())
        return false;
    const TPar& par = *doc.Par(i);
    if ((par.Flags & (kParFlowsAround | kParHasDropCap)) || par.LineCount() == 0) return false;
    const TLine& line = *par.LineAt(0);
    const TPage* page = PageOfLine(&line);
    if (!page || page->Shapes.Count > 0) return false;
    const auto* box = static_cast<const TBox*>(line.Box);
    const TRect view = doc.ViewArea();
    place = TRelaidPlace{};
    place.Page = page->Index;
    const TBox* column = nullptr;
    for (const TBox* up = box; up; up = up->Parent) {
        if (up->Flags & kBoxColumn) column = up;
        if (!(up->Flags & kBoxRegion)) continue;
        for (int32_t k = 0; k < up->ChildCount(); ++k) {
            const TBox* child = up->Child(k);
            if (!(child->Flags & kBoxColumn)) continue;
            if (child == column) place.Column = int32_t(place.Columns.size());
            place.Columns.push_back(BoxInWindow(doc, *child, view));
        }
        if (place.Columns.size() > 1) {
            // The handles of a hovered table reach outside its column.
            if (place.Column < 0 || doc.HoveredTable || (place.Column > 0 && SectionEndsOnPage(doc, *page, *up, i)))
                return false;
            place.Region = BoxInWindow(doc, *up, view);
            place.Rules = up->RuleHeight > 0;
        } else {
            place.Column = -1;
            place.Columns.clear();
        }
        break;
    }
    const TPoint o = box->PointToDoc(box->DeviceInsets.Left, box->DeviceInsets.Top + doc.TwipsToPixelsY(line.Top));
    place.Start = {o.X + view.Left - doc.Scroll.X, o.Y + view.Top - doc.Scroll.Y};
    place.PagesLeft = view.Left;
    place.PagesRight = view.Right;
    if (doc.ViewMode == kViewPrintLayout && doc.PagesPerRow <= 1 && !TDoc::RenderingPreview && !doc.PaintsDirectly()) {
        int32_t left = INT32_MAX, right = INT32_MIN;
        const int32_t last = std::min(doc.LastVisiblePage(), doc.PageCount() - 1);
        for (int32_t k = std::max(doc.FirstVisiblePage(), 0); k <= last; ++k) {
            const TRect r = doc.PageViewRect(k);
            left = std::min(left, r.Left + view.Left - doc.Scroll.X - UILineWidth);
            right = std::max(right, r.Right + view.Left - doc.Scroll.X + UILineWidth);
        }
        if (left < right) {
            place.PagesLeft = std::max(left, view.Left);
            place.PagesRight = std::min(right, view.Right);
        }
    }
    return true;
}

// What a paragraph that gained or lost lines where it stood changes in the
// window: in one column, the view from its first line down; in a region of
// several, its column from that line down, the columns after it, the
// rules between the columns before it from there down, and the view below
// the region. When the view shows several pages a row, the pages after its
// own in the row are repainted whole (their frames with them), its own to
// the row's bottom, and the view below the row. With one page
// a row, the desk beside the pages (before the change and after) stays: a
// whole repaint fills it around the framed pages, over anything reaching
// out of them.
std::vector<TRect> RelaidArea(const TDoc& doc, const TRelaidPlace& place, const TRelaidPlace& before) {
    const TRect view = doc.ViewArea();
    const int32_t top = place.Start.Y;
    std::vector<TRect> rects;
    int32_t below = top;
    if (place.Column >= 0) {
        const TRect& column = place.Columns[size_t(place.Column)];
        const int32_t bottom = place.Region.Bottom;
        for (int32_t k = 0; place.Rules && k < place.Column; ++k) {
            const TRect& c = place.Columns[size_t(k)];
            rects.push_back({c.Right - UILineWidth, top, c.Right, bottom});
        }
        rects.push_back({column.Left, top, column.Right, bottom});
        if (size_t(place.Column) + 1 < place.Columns.size()) {
            TRect later = place.Columns[size_t(place.Column) + 1];
            for (size_t k = size_t(place.Column) + 2; k < place.Columns.size(); ++k) {
                const TRect& c = place.Columns[k];
                later = {std::min(later.Left, c.Left), std::min(later.Top, c.Top), std::max(later.Right, c.Right),
                         std::max(later.Bottom, c.Bottom)};
            }
            rects.push_back(later);
        }
        below = bottom;
    }
    if (doc.PagesPerRow > 1) {
        // The pages before its own in the row stay; its own from the
        // paragraph down and those after it change to the row's bottom.
        const TRect page = doc.PageViewRect(place.Page);
        const int32_t dx = view.Left - doc.Scroll.X;
        const int32_t dy = view.Top - doc.Scroll.Y;
        int32_t rowBottom = page.Bottom;
        const int32_t last = std::min(doc.LastVisiblePage(), doc.PageCount() - 1);
        for (int32_t k = std::max(doc.FirstVisiblePage(), 0); k <= last; ++k)
            if (const TRect r = doc.PageViewRect(k); r.Top == page.Top) rowBottom = std::max(rowBottom, r.Bottom);
        rowBottom += dy + UILineWidth;
        // Pages that hide white space change their height, and the row's.
        if (doc.HidesWhiteSpace()) rowBottom = below;
        rects.push_back({page.Right + dx + UILineWidth, page.Top + dy - UILineWidth, view.Right, rowBottom});
        rects.push_back({page.Left + dx - UILineWidth, below, page.Right + dx + UILineWidth, rowBottom});
        below = std::max(below, rowBottom);
        rects.push_back({view.Left, below, view.Right, view.Bottom});
    } else {
        rects.push_back({std::min(place.PagesLeft, before.PagesLeft), below,
                         std::max(place.PagesRight, before.PagesRight), view.Bottom});
    }
    std::vector<TRect> shown;
    for (const TRect& r : rects)
        if (const TRect in = Intersection(r, view); !IsEmpty(in)) shown.push_back(in);
    return shown;
}

// Repaints window rectangles as a whole repaint would paint them: the
// paint area narrowed to each in turn, as when that part of the window is
// exposed. Without a back buffer as large as the view, or while another
// paint area is set, everything is repainted.
void RepaintRects(TDoc& doc, const std::vector<TRect>& rects) {
    TServiceBitmap& buffer = ServiceBitmap();
    const TRect view = doc.ViewArea();
    if (doc.PaintingSuspended || doc.PaintsDirectly() || doc.PaintClipRegion || buffer.Width < view.Right ||
        buffer.Height < view.Bottom) {
        doc.Repaint();
        return;
    }
    // One paint over the rectangles together.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    TRect bounds;
    for (const TRect& clip : rects) {
        if (IsEmpty(clip)) continue;
        HRGN part = CreateRectRgn(clip.Left, clip.Top, clip.Right, clip.Bottom);
        CombineRgn(region, region, part, RGN_OR);
        DeleteObject(part);
        bounds = IsEmpty(bounds) ? clip
                                 : TRect{std::min(bounds.Left, clip.Left), std::min(bounds.Top, clip.Top),
                                         std::max(bounds.Right, clip.Right), std::max(bounds.Bottom, clip.Bottom)};
    }
    if (IsEmpty(bounds)) {
        DeleteObject(region);
    } else {
        doc.PaintClipRegion = region;
        buffer.SetClipRect(bounds);
        doc.Paint(nullptr, nullptr);
        buffer.ResetClip();
        if (doc.PaintClipRegion == region) {
            DeleteObject(region);
            doc.PaintClipRegion = nullptr;
        }
    }
    doc.Form->UpdateRulers();
}

}  // namespace

void TDoc::ApplyPostActions() {
    TStateFlag applying(*this, kStateApplyingPostActions);
    ++ViewRequests.PostActionsApplied;
    vlx::StopSelectionInstances(*this);
    if (ListLabelsStale) RenumberLists();
    TPostActions& post = *PostActions;

    PushStateOff(kStateCaretRefresh);
    PushState(kStateScrollStoreOnly);
    PushState(kStatePostActionsPaging);
    PushState(kStateKeepViewRect);

    // Repaginate from the first changed page to the last visible one (and
    // the page of an edited header or footer): a command waits for nothing
    // but the pages in view. The pages after them are built when the user
    // rests (the background work, which refreshes the status bar's page
    // count as it goes) or scrolls to them; their places are estimated
    // meanwhile.
    // The first paragraph an edit changed (typed into, broken, joined):
    // where it showed. Should it show there still once the pages are built
    // again, nothing above it moved, and only the view from there down is
    // repainted.
    int32_t relaid = -1;
    TRelaidPlace relaidPlace;
    bool typedInto = false;
    const auto relayoutStart = std::chrono::steady_clock::now();
    if (post.FirstPage != TPostActions::kNone) {
        typedInto = InPlacePar >= 0 && InPlaceStamp == InvalidationStamp;
        // A paragraph broken, joined or typed into: the first one changed.
        const int32_t first = typedInto ? InPlacePar : post.FirstChangedPar;
        if (first >= 0 && RelaidPlaceOf(*this, first, relaidPlace)) relaid = first;
        FinishRelayoutInPlace();
    }
    const bool repaginated = post.FirstPage != TPostActions::kNone;
    if (!repaginated) relaid = -1;
    if (repaginated) {
        const TDocPos kept = Caret;
        Caret = InsideDocument(*this, post.Caret);
        int32_t target = std::max(post.FirstPage, LastVisiblePage());
        if (HeaderFooterText) target = std::max(target, HeaderFooterPage);
        // A document without a window only drops the pages that changed;
        // they are built again when asked for.
        Paginate(post.FirstPage, Form ? target : post.FirstPage - 1);
        Caret = kept;
    }
    ViewTimes().RelayoutNanos +=
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - relayoutStart)
                    .count();

    // The caret.
    const TDocPos target = InsideDocument(*this, post.Caret);
    if (HeaderFooterText) {
        if (InField(*this, HeaderFooterText, target)) {
            Caret = target;
        } else {
            // The header/footer editing ends.
            Caret = target;
            if (StoryOfPar(target.Par) == kStoryHeaderFooter) PlaceCaretInHeaderFooterBox(*this);
            post.Selection->Clear();
            SelectedShapes.Clear();
            HeaderFooterText = nullptr;
            RestartSpellCheck();
            ClearRange(post.RepaintRange);
            relaid = -1;
        }
    } else if (StoryOfPar(target.Par) == kStoryHeaderFooter) {
        Caret = target;
        PlaceCaretInHeaderFooterBox(*this);
        post.Selection->Clear();
        SelectedShapes.Clear();
    } else {
        Caret = target;
    }
    // A changed selection repaints everything; a caret that only moved
    // leaves nothing highlighted to repaint.
    if (!SameSelection(*post.Selection, *Selection) &&
        !(IsEmptyFragment(post.Selection.get()) && IsEmptyFragment(Selection.get()))) {
        ClearRange(post.RepaintRange);
        relaid = -1;
    }

    // Scrolling to the caret is on unless the view keeps its place.
    bool scrollToCaret = true;
    if (State(kStateKeepView) && post.ScrollX == TPostActions::kNone) scrollToCaret = false;

    // The header or footer being edited after its pages were built again:
    // the text of its page that holds the caret, laid out with its lines.
    if (HeaderFooterText && repaginated && PageCount() > 0) {
        HeaderFooterPage = std::clamp(HeaderFooterPage, 0, PageCount() - 1);
        TPage& page = *PageAt(HeaderFooterPage);
        const TDocPos start{Caret.Par, 0, 0, 0};
        if (page.HeaderField && PosInRangeInclusive(start, FieldRange(*page.HeaderField)))
            HeaderFooterText = page.HeaderField;
        else if (page.FooterField && PosInRangeInclusive(start, FieldRange(*page.FooterField)))
            HeaderFooterText = page.FooterField;
        if (!InField(*this, HeaderFooterText, Caret))
            Caret = InsideDocument(*this, FieldRange(*HeaderFooterText).Start);
        page.RelayoutHeaderFooter(HeaderFooterText);
        RestartSpellCheck();
    }

    // A caret in a covered cell goes to a shown paragraph.
    while (Caret.Par + 1 < Pars.Count && IsVMergeContinuation(*this, Caret.Par))
        Caret = TDocPos{Caret.Par + 1, 0, 0, 0};

    // The selection, fitted to tables; a caret hidden in a collapsed block
    // goes to a range end that is shown.
    Selection->Assign(*post.Selection);
    for (TDocRange& r : Selection->Ranges()) {
        r.Start = RangeEndInside(*this, r.Start);
        r.End = RangeEndInside(*this, r.End);
    }
    if (HasSelection()) {
        AdjustSelectionToTables();
        Anchor = Selection->GetRange(0)->Start;
        if (IsParHidden(Caret.Par)) {
            const TDocRange& first = *Selection->GetRange(0);
            if (!IsParHidden(first.Start.Par))
                Caret = InsideDocument(*this, first.Start);
            else if (!IsParHidden(first.End.Par))
                Caret = InsideDocument(*this, first.End);
        }
    }
    {
        // The formats at the caret are read as the escapes give them: run
        // resolution drops escapes that change nothing, and the insertion
        // and deletion steps of the history replay by byte offsets that
        // such a rewrite would invalidate (see docs/pending.md).
        TStateFlag raw(*this, kStateRawFormats);
        SelectionChanged();
    }
    // The caret's page is built. A document without a window shows no
    // caret: it is laid out when asked to be, and kept current once it is.
    if (Form || PageCount() > 0) {
        TDocPos placed = Caret;
        PaginateToPos(placed, kLineLater);
    }
    UpdateCaretShape();

    // Scroll.
    if (HasSelection() || SelectedShapes.Count == 0) {
        if (State(kStateRowAddedByTab)) {
            ScrollCaretIntoView(4);
            StateFlags[kStateRowAddedByTab] = 0;
        } else if (scrollToCaret) {
            if (post.ScrollX == TPostActions::kNone) {
                ScrollCaretIntoView(State(kStateSingleChar) ? 3 : 0);
            } else {
                if (Form) PaginateToPar(InsideDocument(*this, post.ScrollPos).Par);
                ++ViewRequests.PointScrolls;
                scrollToCaret = false;
            }
        }
    } else {
        if (Form) PaginateToEnd();
        scrollToCaret = false;
    }

    // Repaint: only the changed range when one is known; below a paragraph
    // that gained or lost lines where it stood, the view from it down.
    if (!State(kStateRepaintHeld)) {
        const TDocRange& r = post.RepaintRange;
        const bool whole = r.Start.Par == 0 && r.Start.Offset == 0 && r.End.Par == 0 && r.End.Offset == 0;
        TRelaidPlace place;
        if (whole && relaid >= 0 && RelaidPlaceOf(*this, relaid, place) && place.SamePlace(relaidPlace)) {
            RepaintRects(*this, RelaidArea(*this, place, relaidPlace));
        } else if (whole) {
            Repaint();
        } else {
            TPooledFragment changed(FragmentFromRange(r));
            Paint(changed.get());
        }
    }

    post.Reset();
    PopStates(4);

    if (!scrollToCaret) {
        PushState(kStateKeepView);
        PushState(kStateCaretScrollOff);
    }
    if (Pars.Count > 0) PlaceCaret(Caret, scrollToCaret ? kCaretOnlyIfChanged : kCaretNoDisplay);
    if (!scrollToCaret) PopStates(2);
    // The edit moved the caret (typing, a new line) or the text around it
    // (a format): the blinking caret goes where the caret now is, even when
    // the caret position itself did not change or the view stays put.
    if (Pars.Count > 0 && Form && Form->HasFocus) {
        ComputeCaretPos();
        SetSystemCaretPos();
        Form->ShowSystemCaret(true);
    }

    StateFlags[kStateFindHighlight] = 0;
    StateFlags[kStateCaretPinned] = 0;
    StateFlags[kStateKeepSelectedShapes] = 0;
    RequestUiRefresh();
}

}  // namespace vlx
