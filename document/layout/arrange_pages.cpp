// Placing the laid-out pages in the document's view.

#include "document/document.h"
#include "document/layout/box.h"
#include "document/section.h"

namespace vlx {

void TDoc::ArrangePages() {}

TRect TDoc::ViewRect() const { return {Scroll.X, Scroll.Y, Scroll.X, Scroll.Y}; }

TRect TDoc::PageViewRect(int32_t i) const {
    if (i >= 0 && i < Pages.Count) return PageAt(i)->DeviceBounds;
    return {};
}

int32_t TDoc::FirstVisiblePage() const { return 0; }

int32_t TDoc::LastVisiblePage() const { return 0; }

int32_t TDoc::NearestVisiblePage() const { return 0; }

void TDoc::SetZoomMode(uint8_t mode) { ZoomMode = mode; }

int32_t TDoc::DraftTextWidth() { return DraftTextWidthCache; }

int32_t TDoc::DraftSideMargin() const { return 0; }

void TDoc::MaxPageExtents(TPageMetrics& extents) {
    extents = {};
    extents.PageWidth = MaxPageSize.WidthPixels;
    extents.PageHeight = MaxPageSize.HeightPixels;
}

}  // namespace vlx
