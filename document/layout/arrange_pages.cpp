// Placing the laid-out pages in the document's view: how many pages stand
// side by side, the rows they form, estimates for the pages not built yet
// (so that the scroll range stays stable while pagination runs on demand),
// the view's extent and scroll bars; the visible pages; the zoom modes.

#include <algorithm>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/section.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"

namespace vlx {

namespace {

// Estimates go no further than this many pages past the built ones, however
// large the extent kept from an earlier arrangement is.
constexpr int32_t kMaxEstimatedPages = 1 << 16;
// In print layout with white space hidden: pages are cut this far (twips)
// above and below their content and stand this close (pixels).
constexpr int32_t kHiddenSpaceMargin = 100;
constexpr int32_t kHiddenSpaceGap = 2;
constexpr int32_t kHiddenSpaceFirstGap = 5;
// An empty page with white space hidden: it takes no room at all, the gap
// after it included.
constexpr int32_t kHiddenEmptyPage = -kHiddenSpaceGap;

int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool GeneralOn(int32_t bit) { return (GeneralOptions.FlagsDOn & bit) != 0; }

// The space the caret-placement setting keeps above the first row and
// below the last one, so that the caret can stand at its place at both ends
// of the document.
int32_t SpaceAbove(const TDoc& doc, int32_t clientHeight) {
    if (doc.SpotlightCentring()) return clientHeight / 2;
    switch (EditOptions.PrefCurPos) {
        case 0: return doc.ViewMode == kViewPrintLayout ? 0 : clientHeight / 10;
        case 1: return clientHeight / 2;
        case 2: return Saturate(int64_t(clientHeight) * 9 / 10);
        default: return 0;
    }
}

int32_t SpaceBelow(const TDoc& doc, int32_t clientHeight) {
    if (doc.SpotlightCentring()) return clientHeight / 2;
    switch (EditOptions.PrefCurPos) {
        case 0: return Saturate(int64_t(clientHeight) * 9 / 10);
        case 1: return clientHeight / 2;
        case 2: return doc.ViewMode == kViewPrintLayout ? 0 : clientHeight / 10;
        default: return 0;
    }
}

// Header and footer text is not shown with white space hidden: the page
// gives back its header and footer boxes and the shapes they placed, and
// shows no header or footer field.
void DropHeadersFooters(TPage& page) {
    for (TBox** slot : {&page.HeaderBox, &page.FooterBox}) {
        if (!*slot) continue;
        page.WillChange();
        page.Remove(*slot);
        (*slot)->Release();
        *slot = nullptr;
    }
    page.HeaderField = nullptr;
    page.FooterField = nullptr;
    for (int32_t k = page.Shapes.Count - 1; k >= 0; --k) {
        const TShape* shape = page.Shapes.ItemAs<TShape>(k);
        if (!shape || shape->Layer != kShapeLayerHeaderFooter) continue;
        page.Shapes.Delete(k);
        if (k < int32_t(page.ShapeRects.size())) page.ShapeRects.erase(page.ShapeRects.begin() + k);
    }
}

}  // namespace

bool TDoc::HidesWhiteSpace() const {
    return ViewMode == kViewPrintLayout && !PrintPreview && (ViewOptions.Flags & kViewHideSpaceBetweenPages);
}

// The page's height in the view (device pixels), and its hidden top part
// (twips) in draft views and with white space hidden.
int32_t TDoc::PageViewHeight(TPage& page, bool lastOfDocument) {
    page.HiddenTop = 0;
    const int32_t pageHeight = page.Height();
    int32_t height = pageHeight;
    if (ViewMode != kViewPrintLayout) {
        // A draft page is a strip as tall as its text (and its shapes).
        if (page.ChildCount() > 0) {
            const TBox& first = *page.Child(0);
            const TBox& last = *page.Child(page.ChildCount() - 1);
            page.HiddenTop = std::max(0, first.Bounds.Top + first.Insets.Top);
            height = last.Bounds.Bottom - last.Insets.Bottom - page.HiddenTop;
        } else {
            height = 0;
        }
        for (const TRect& r : page.ShapeRects) height = std::max(height, r.Bottom - page.HiddenTop);
    } else if (HidesWhiteSpace()) {
        DropHeadersFooters(page);
        if (page.ChildCount() == 0 || page.IsEmpty()) return kHiddenEmptyPage;
        const TBox& first = *page.Child(0);
        const TBox& last = *page.Child(page.ChildCount() - 1);
        const int32_t top = first.Bounds.Top + first.Insets.Top - kHiddenSpaceMargin;
        const int32_t bottom = last.Bounds.Bottom - last.Insets.Bottom + kHiddenSpaceMargin;
        page.HiddenTop = std::clamp(top, 0, std::max(0, pageHeight));
        height = lastOfDocument ? pageHeight - page.HiddenTop : std::min(bottom, pageHeight) - page.HiddenTop;
    }
    if (height <= 0) return 0;
    const int32_t pixels = TwipsToPixelsY(height);
    return ViewMode != kViewPrintLayout ? std::max(0, pixels - 1) : pixels;
}

void TDoc::ArrangePages(int32_t fromPage) {
    if (!Form) return;
    TDocFormBase& form = *Form;
    // 1. The view's size with the window's controls in place, and the
    // largest page.
    form.ArrangeControls();
    TPageMetrics largest;
    MaxPageExtents(largest);
    const int32_t pageW = std::max(0, largest.PageWidth);
    const int32_t clientW = std::max(0, form.ClientWidth);
    const int32_t clientH = std::max(0, form.ClientHeight);
    const int32_t gap = std::max(0, form.PageGap());
    const bool draft = ViewMode != kViewPrintLayout;
    const bool hidden = HidesWhiteSpace();
    const int32_t pageCount = Pages.Count;

    // 2. Pages per row.
    int32_t perRow = 1;
    if (!draft) {
        if (ZoomMode == kZoomTwoPages)
            perRow = 2;
        else if (ZoomMode == kZoomPercent && !(GeneralOptions.FlagsDOff & kFlagsDOffOneColumnOfPages))
            perRow = std::max(1, std::min(pageCount, (clientW - gap) / std::max(1, pageW + gap)));
    }
    PagesPerRow = perRow;
    // 3. Book layout: the title page stands alone on the right.
    Arrangement.EmptySlot = !draft && ZoomMode == kZoomTwoPages && GeneralOn(kFlagsDOnTitlePageAlone) ? 1 : 0;
    // 4. The last slot to place; open-ended while pages remain to be built.
    const int64_t lastSlot = PaginationComplete ? int64_t(pageCount) - 1 + Arrangement.EmptySlot : INT64_MAX;

    // 5. The view's width.
    const int32_t draftPageW = draft ? TwipsToPixelsX(Saturate(int64_t(DraftTextWidth()) + 720)) : 0;
    const int32_t sideMargin = draft ? DraftSideMargin() : 0;
    const int32_t rowWidth = draft ? Saturate(int64_t(draftPageW) + 2 * int64_t(sideMargin))
                                   : Saturate(int64_t(gap) + (int64_t(pageW) + gap) * perRow);
    Extent.X = std::max(rowWidth, clientW);

    // Where each row starts across.
    int32_t rowX;
    if (draft) {
        const bool centred = ViewMode == kViewDraftWrapped || (ViewOptions.Flags & kViewCentredDraft);
        rowX = centred ? std::max(sideMargin, (Extent.X - draftPageW) / 2) : sideMargin;
    } else {
        const int32_t pagesSpan = Saturate((int64_t(pageW) + gap) * perRow - gap);
        rowX = GeneralOn(kFlagsDOnCentredPrintLayout) ? std::max(gap, (Extent.X - pagesSpan) / 2) : gap;
    }
    // A page narrower than the largest is centred in the window when pages
    // stand one per row (a landscape page among portrait ones).
    const bool centreNarrow = !draft && perRow == 1;
    const int32_t slotW = draft ? draftPageW : pageW;
    const bool allFit = Saturate(int64_t(pageW) + 2 * int64_t(gap)) <= clientW;

    // 6. Room above the first row.
    int32_t y = SpaceAbove(*this, clientH);
    const int32_t rowGap = draft ? 0 : hidden ? kHiddenSpaceGap : gap;
    int32_t firstGap = hidden ? kHiddenSpaceFirstGap : gap;
    if (draft && Pars.Count > 0 && IsTablePar(*this, 0)) firstGap += gap;  // room for the table's handle

    const int32_t previousExtentY = Extent.Y;
    // The rows before the one holding fromPage keep their places when the
    // geometry is the last arrangement's, their pages were placed by it and
    // none of them was its last page of a complete document (which takes a
    // height of its own). Placing starts at a built page, so that the
    // estimates take their height as a full placing does. With white space
    // hidden every page is measured again (an empty page's height is not
    // kept in its place).
    std::vector<int64_t> with = {perRow,
                                 Arrangement.EmptySlot,
                                 draft,
                                 hidden,
                                 pageW,
                                 clientW,
                                 clientH,
                                 gap,
                                 rowX,
                                 slotW,
                                 y,
                                 rowGap,
                                 firstGap,
                                 form.ScrollBarWidth,
                                 TwipsToPixelsX(1 << 20),
                                 TwipsToPixelsY(1 << 20)};
    int64_t firstSlot = 0;
    int32_t resumedTop = 0;
    const bool sameGeometry = with == Arrangement.ArrangedWith;
    if (fromPage > 0 && !hidden && sameGeometry) {
        const int64_t kept =
                std::min({int64_t(fromPage), int64_t(Arrangement.ArrangedPages), int64_t(pageCount) - 1,
                          Arrangement.ArrangedComplete ? int64_t(Arrangement.ArrangedPageCount) - 1 : INT64_MAX});
        const int64_t resumeRow = (kept + Arrangement.EmptySlot) / perRow;
        const int64_t resumeSlot = resumeRow * perRow;
        if (resumeRow > 0 && resumeRow < int64_t(Arrangement.RowTops.size()) &&
            resumeSlot - Arrangement.EmptySlot >= 1 && resumeSlot - Arrangement.EmptySlot <= kept) {
            firstSlot = resumeSlot;
            resumedTop = Arrangement.RowTops[size_t(resumeRow)];
        }
    }
    Arrangement.ArrangedWith = std::move(with);
    // The last arrangement's estimates: a row of them that this one meets
    // at the same place, with the same height and the same extent to stay
    // above, starts rows that are all as they were, so placing stops there
    // and keeps them. Its rows stay in RowTops past the rows placed so far.
    std::vector<TRect> lastEstimates = std::move(Arrangement.EstimatedPages);
    Arrangement.EstimatedPages.clear();
    const int64_t lastEstimatesFrom = Arrangement.ArrangedPageCount;
    const bool mayKeepEstimates = sameGeometry && !PaginationComplete && Arrangement.EstimatesBounded &&
                                  Arrangement.EstimateBound == previousExtentY && !lastEstimates.empty();
    const int32_t lastEstimateHeight = Arrangement.EstimateHeight;
    size_t rowsPlaced = size_t(firstSlot / perRow);
    int32_t estimatesHeight = 0;
    bool bounded = false;
    // Pages not built yet take the height of the last built page, or of the
    // one before it when the last is empty; with none, the first section's.
    int32_t estimateH = 0;
    int32_t lastH = 0;
    int32_t previousH = 0;
    if (pageCount == 0 && FirstSection()) estimateH = FirstSection()->DeviceMetrics.PageHeight;
    // Only an estimate reads the height of the page before the first placed
    // one, and an estimate of at least one pixel.
    if (firstSlot > 0) lastH = PageAt(int32_t(firstSlot - Arrangement.EmptySlot - 1))->DeviceBounds.Height();

    int32_t row = firstSlot > 0 ? int32_t(firstSlot / perRow) - 1 : -1;
    int32_t rowHeight = 0;
    int32_t x = rowX;
    for (int64_t slot = firstSlot; slot <= lastSlot; ++slot) {
        const int64_t index = slot - Arrangement.EmptySlot;
        const bool built = index >= 0 && index < pageCount;
        const bool estimated = index >= pageCount;
        if (estimated && index - pageCount >= kMaxEstimatedPages) break;
        // 7. The page's height.
        int32_t h = 0;
        TPage* page = built ? PageAt(int32_t(index)) : nullptr;
        if (page) {
            // A page placed for the first time: the device rectangles of its
            // tree (a zoom change updates those of every page).
            if (page->DeviceBounds.Width() <= 0) page->UpdateDeviceRects();
            h = PageViewHeight(*page, PaginationComplete && index == pageCount - 1);
            previousH = lastH;
            lastH = h;
            if (index == pageCount - 1) estimateH = index > 0 && page->IsEmpty() ? previousH : lastH;
        } else if (estimated) {
            h = std::max(1, estimateH);
            estimatesHeight = h;
        }
        // 8. Rows.
        const int32_t slotRow = int32_t(slot / perRow);
        if (slotRow != row) {
            const int32_t top = slot == firstSlot && firstSlot > 0 ? resumedTop
                                : row < 0                          ? Saturate(int64_t(y) + firstGap)
                                                                   : Saturate(int64_t(y) + rowHeight + rowGap);
            // 9. While pages remain to be built, estimates reach no lower
            // than the extent the view had.
            if (estimated && !PaginationComplete && int64_t(top) + h > previousExtentY) {
                bounded = true;
                break;
            }
            if (estimated && mayKeepEstimates && h == lastEstimateHeight) {
                const int64_t k = index - lastEstimatesFrom;
                const int64_t estimatesEnd = lastEstimatesFrom + int64_t(lastEstimates.size());
                if (k >= 0 && k < int64_t(lastEstimates.size()) && lastEstimates[size_t(k)].Top == top &&
                    size_t(slotRow) == rowsPlaced && rowsPlaced < Arrangement.RowTops.size() &&
                    Arrangement.RowTops[rowsPlaced] == top && estimatesEnd - pageCount <= kMaxEstimatedPages) {
                    lastEstimates.erase(lastEstimates.begin(), lastEstimates.begin() + k);
                    lastEstimates.insert(lastEstimates.begin(), Arrangement.EstimatedPages.begin(),
                                         Arrangement.EstimatedPages.end());
                    Arrangement.EstimatedPages = std::move(lastEstimates);
                    rowsPlaced = Arrangement.RowTops.size();
                    y = Arrangement.RowTops.back();
                    rowHeight = h;
                    bounded = true;
                    break;
                }
            }
            row = slotRow;
            y = top;
            rowHeight = index >= 0 ? h : 0;
            x = rowX;
            if (rowsPlaced < Arrangement.RowTops.size())
                Arrangement.RowTops[rowsPlaced] = y;
            else
                Arrangement.RowTops.push_back(y);
            ++rowsPlaced;
        } else {
            if (estimated && !PaginationComplete && int64_t(y) + std::max(rowHeight, h) > previousExtentY) {
                bounded = true;
                break;
            }
            if (index >= 0) rowHeight = std::max(rowHeight, h);
        }
        // 10. The page's place.
        if (page) {
            const int32_t width = std::max(0, TwipsToPixelsX(page->Width()));
            int32_t left = x;
            if (centreNarrow && width < pageW)
                left = allFit ? (clientW - form.ScrollBarWidth - width) / 2 : x + (pageW - width) / 2;
            page->DeviceBounds = {left, y, Saturate(int64_t(left) + width), Saturate(int64_t(y) + std::max(0, h))};
        } else if (estimated) {
            Arrangement.EstimatedPages.push_back({x, y, Saturate(int64_t(x) + slotW), Saturate(int64_t(y) + h)});
        }
        x = Saturate(int64_t(x) + slotW + gap);
    }
    Arrangement.RowTops.resize(rowsPlaced);
    Arrangement.ArrangedPages = pageCount;
    Arrangement.ArrangedPageCount = pageCount;
    Arrangement.ArrangedComplete = PaginationComplete;
    Arrangement.EstimateHeight = estimatesHeight;
    Arrangement.EstimateBound = previousExtentY;
    Arrangement.EstimatesBounded = bounded && !Arrangement.EstimatedPages.empty();
    // 11. The extent's height.
    int64_t extentY = Arrangement.RowTops.empty() ? y : int64_t(Arrangement.RowTops.back()) + rowHeight;
    extentY += hidden ? kHiddenSpaceFirstGap : gap;
    extentY += SpaceBelow(*this, clientH);
    extentY = std::max<int64_t>(extentY, clientH);
    if (!PaginationComplete) extentY = std::max<int64_t>(extentY, previousExtentY);
    Extent.Y = Saturate(extentY);

    // 12. The scroll position within the new extent, and the scroll bars.
    const TPoint clamped = ClampScroll(Scroll);
    if (clamped != Scroll) {
        TStateFlag storeOnly(*this, kStateScrollStoreOnly);
        ScrollTo(clamped);
    }
    form.ScrollNotificationsSuspended = true;
    form.HorzScrollRange.Max = Extent.X;
    form.HorzScrollRange.LargeStep = Saturate(int64_t(clientW) * 9 / 10);
    form.VertScrollRange.Max = Extent.Y;
    form.VertScrollRange.LargeStep = !draft && (ZoomMode == kZoomWholePage || ZoomMode == kZoomTwoPages)
                                             ? Saturate(int64_t(largest.PageHeight) + gap)
                                             : Saturate(int64_t(clientH) * 9 / 10);
    form.ScrollNotificationsSuspended = false;
    form.SyncScrollPages();
}

TRect TDoc::ViewRect() const {
    const int32_t w = Form ? Form->ClientWidth : 0;
    const int32_t h = Form ? Form->ClientHeight : 0;
    return {Scroll.X, Scroll.Y, Saturate(int64_t(Scroll.X) + w), Saturate(int64_t(Scroll.Y) + h)};
}

TRect TDoc::PageViewRect(int32_t i) const {
    if (i >= 0 && i < Pages.Count) return PageAt(i)->DeviceBounds;
    if (Arrangement.EstimatedPages.empty()) return {};
    const int64_t k = std::clamp<int64_t>(int64_t(i) - Pages.Count, 0, int64_t(Arrangement.EstimatedPages.size()) - 1);
    return Arrangement.EstimatedPages[size_t(k)];
}

// The row holding view y: the last row whose top is at or above it (the
// first row when y is above them all).
int32_t TDoc::RowAt(int32_t y) const {
    const auto it = std::upper_bound(Arrangement.RowTops.begin(), Arrangement.RowTops.end(), y);
    return it == Arrangement.RowTops.begin() ? 0 : int32_t(it - Arrangement.RowTops.begin()) - 1;
}

int32_t TDoc::PageAtViewPoint(TPoint p) const {
    if (Arrangement.RowTops.empty()) return 0;
    const int64_t row = RowAt(p.Y);
    const int64_t first = std::max<int64_t>(0, row * PagesPerRow - Arrangement.EmptySlot);
    int64_t page = first;
    for (int64_t i = first; i < (row + 1) * PagesPerRow - Arrangement.EmptySlot; ++i)
        if (PageViewRect(int32_t(i)).Left <= p.X) page = i;
    return Saturate(page);
}

int32_t TDoc::FirstVisiblePage() const {
    if (Arrangement.RowTops.empty()) return 0;
    return std::max(0, RowAt(Scroll.Y) * PagesPerRow - Arrangement.EmptySlot);
}

int32_t TDoc::LastVisiblePage() const {
    if (Arrangement.RowTops.empty()) return 0;
    int32_t row = RowAt(Scroll.Y);
    const int64_t bottom = int64_t(Scroll.Y) + (Form ? Form->ClientHeight : 0);
    while (row + 1 < int32_t(Arrangement.RowTops.size()) && Arrangement.RowTops[size_t(row) + 1] < bottom) ++row;
    int64_t last = (int64_t(row) + 1) * PagesPerRow - 1 - Arrangement.EmptySlot;
    // The last row of a complete document may stand half full.
    if (PaginationComplete) last = std::min<int64_t>(last, Pages.Count - 1);
    return std::max(0, Saturate(last));
}

int32_t TDoc::NearestVisiblePage() const {
    const int32_t first = FirstVisiblePage();
    const int32_t last = LastVisiblePage();
    if (last < first) return first;
    const TRect view = ViewRect();
    int32_t best = first;
    int64_t bestDistance = INT64_MAX;
    for (int32_t i = first; i <= last; ++i) {
        const TRect r = PageViewRect(i);
        if (r.Top >= view.Top && r.Bottom <= view.Bottom) return i;
        const int64_t distance = std::abs(int64_t(r.Top) - view.Top) + std::abs(int64_t(r.Bottom) - view.Bottom);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

void TDoc::SetZoomMode(uint8_t mode) {
    if (mode > kZoomTwoPages) return;
    const bool modeChanged = mode != ZoomMode;
    ZoomMode = mode;
    const int32_t zoom = mode == kZoomPercent ? Zoom : FittedZoom();
    if (modeChanged || zoom != Zoom) SetZoom(zoom);
}

int32_t TDoc::DraftTextWidth() {
    if (DraftTextWidthValid) return DraftTextWidthCache;
    int64_t width = 0;
    if (ViewMode == kViewDraftWrapped && Form) {
        const int32_t view = std::max(0, Form->ClientWidth - 2 * DraftSideMargin());
        width = int64_t(PixelsToTwipsX(view)) - 720;
    } else {
        for (int32_t i = 0; i < Sections.Count; ++i)
            width = std::max<int64_t>(width, Sections.Item(i)->PageParams[kTextWidth]);
        // Tables wider than the text widen it.
        int32_t right = 0;
        int32_t left = 0;
        for (int32_t i = 0; i < TableRows.Count; ++i) {
            const TTableRow& r = *TableRows.Item(i);
            left = std::min(left, r.LeftEdge);
            if (r.CellCount > 0 && r.CellCount <= kMaxRowCells) {
                const int32_t edge = r.Cells[r.CellCount - 1].RightEdge;
                if (edge != kUndefined32) right = std::max(right, edge);
            }
        }
        width = std::max<int64_t>(width, int64_t(right) - left);
        // So do floating shapes, horizontal rules aside (they take the
        // text's width).
        for (int32_t i = 0; i < Shapes.Count; ++i) {
            const TShape& s = *Shapes.Item(i);
            if (!s.AnchorPar || (s.Flags & kShapeRemoved) || s.IsHorizontalRule()) continue;
            int64_t w = s.Props.Bounds.Width();
            if (w <= 0) w = int64_t(s.Props.NaturalWidth) * s.Props.ScaleX / 100;
            width = std::max(width, w);
        }
    }
    DraftTextWidthCache = Saturate(std::max<int64_t>(width, 0));
    DraftTextWidthValid = true;
    return DraftTextWidthCache;
}

int32_t TDoc::DraftSideMargin() const {
    const int32_t area = kViewPageGap / 2 + 24;
    return std::max(0, (Form ? Form->ScaleUI(area) : area) - TwipsToPixelsY(360));
}

void TDoc::MaxPageExtents(TPageMetrics& extents) {
    extents = {};
    // Brings the section index and the sections' device metrics up to date.
    if (Pars.Count > 0) SectionOfPar(0);
    for (int32_t i = 0; i < Sections.Count; ++i) {
        const TPageMetrics& m = Sections.Item(i)->DeviceMetrics;
        extents.PageWidth = std::max(extents.PageWidth, m.PageWidth);
        extents.PageHeight = std::max(extents.PageHeight, m.PageHeight);
        extents.MarginLeft = std::max(extents.MarginLeft, m.MarginLeft);
        extents.MarginRight = std::max(extents.MarginRight, m.MarginRight);
        extents.MarginTop = std::max(extents.MarginTop, m.MarginTop);
        extents.MarginBottom = std::max(extents.MarginBottom, m.MarginBottom);
        extents.HeaderDistance = std::max(extents.HeaderDistance, m.HeaderDistance);
        extents.FooterDistance = std::max(extents.FooterDistance, m.FooterDistance);
        extents.PrintableWidth = std::max(extents.PrintableWidth, m.PrintableWidth);
        extents.PrintableHeight = std::max(extents.PrintableHeight, m.PrintableHeight);
    }
}

}  // namespace vlx
