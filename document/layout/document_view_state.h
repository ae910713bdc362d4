#pragma once
// The state of the document's view: zoom and the resolutions it gives, view
// mode, print preview and the modes it saves, scroll position and extent,
// the spotlight and the split pane. TDoc inherits it (document/document.h),
// so code reads doc.Zoom; code that needs only the view's units can take
// this part alone. Changing the zoom or the view mode lays the document out
// anew and stays with TDoc (document/layout/document_view.cpp).

#include <cstdint>
#include <memory>
#include <vector>

#include "document/position.h"
#include "foundation/geometry.h"

namespace vlx {

class TSplitView_PaneData;

enum TViewMode : uint8_t { kViewPrintLayout = 0, kViewDraft = 1, kViewDraftWrapped = 2 };
enum TZoomMode : uint8_t {
    kZoomPercent = 0,
    kZoomPageWidth = 1,
    kZoomTextWidth = 2,
    kZoomWholePage = 3,
    kZoomTwoPages = 4,
};
inline constexpr int32_t kMinZoom = 10;
inline constexpr int32_t kMaxZoom = 500;

// The largest page of the document in three kinds of units.
struct TMaxPageSize {
    int32_t WidthTwips = 0;
    int32_t HeightTwips = 0;
    int32_t WidthLayout = 0;  // sixteenths of a screen pixel at 100 %
    int32_t HeightLayout = 0;
    int32_t WidthPixels = 0;  // device pixels at the zoom
    int32_t HeightPixels = 0;
};

// Where the pages stand in the view besides the pages per row
// (TDocViewState::Arrangement, TDoc::ArrangePages).
struct TPageArrangement {
    uint8_t EmptySlot = 0;
    std::vector<int32_t> RowTops;
    std::vector<TRect> EstimatedPages;
    // What the last arrangement placed the pages with, and how many leading
    // pages it placed that are still as it left them (pagination lowers
    // this to the first page it builds again): an arrangement from a later
    // page keeps the places of those before it when nothing else changed.
    std::vector<int64_t> ArrangedWith;
    int32_t ArrangedPages = 0;
    int32_t ArrangedPageCount = 0;
    bool ArrangedComplete = false;
    // How the estimates (EstimatedPages, the first standing for page
    // ArrangedPageCount) were made: their height, the extent they stayed
    // above, and whether they ended there. Rows of estimates depend on
    // nothing else, so an arrangement that meets one of them at the same
    // place keeps the rest as they are.
    int32_t EstimateHeight = 0;
    int64_t EstimateBound = 0;
    bool EstimatesBounded = false;
};

// A view that another one replaced for a while (print preview).
struct TSavedView {
    uint8_t ViewMode = 0;
    TPoint Scroll;
    int32_t Zoom = 100;
    uint8_t ZoomMode = 0;
};

struct TDocViewState {
    int32_t Zoom = 100;
    uint8_t ZoomMode = kZoomPercent;
    int32_t LayoutZoom = 100;
    // Set while a line is measured for the screen: the layout-unit
    // conversions scale by the zoom instead of by 16 (document/layout/doc_units.h).
    uint8_t ZoomedUnits = 0;
    int32_t ResY = 96;  // screen pixels per inch at the zoom
    int32_t ResX = 96;
    TMaxPageSize MaxPageSize;
    uint8_t ViewMode = kViewPrintLayout;
    uint8_t TempViewMode = 0;   // a temporary view mode is in force
    uint8_t SavedViewMode = 0;  // view mode before a temporary mode
    TPoint SavedScroll;
    uint8_t PrintPreview = 0;
    // The mouse tool the document was left with (0 none, 1 to 6 the tools
    // of the main window's pointer modes); it comes back when the document
    // is the active one again.
    uint8_t MouseTool = 0;
    // The view print preview replaced, restored when it ends.
    TSavedView PreviewSaved;
    TPoint Extent;  // the whole view in pixels
    TPoint Scroll;  // scroll position in pixels
    // Where the pages stand in the view (TDoc::ArrangePages): pages side by
    // side, an empty slot before page 0 in book layout, the view y of each
    // row of pages, and the view rectangles of pages not yet built.
    int32_t PagesPerRow = 1;
    TPageArrangement Arrangement;
    // The draft views' text width in twips, while valid.
    int32_t DraftTextWidthCache = 0;
    bool DraftTextWidthValid = false;
    uint8_t Spotlight = 0;
    uint32_t SpotlightTime = 0;
    TDocRange SpotlightRange;  // the text the spotlight shows undimmed
    std::unique_ptr<TSplitView_PaneData> SplitPane;
    int32_t SplitPosition = 5000;

    // ---- units at the view's resolution (document_view.cpp) ----
    int32_t TwipsToPixelsX(int32_t twips) const;
    int32_t TwipsToPixelsY(int32_t twips) const;
    TRect TwipsRectToPixels(const TRect& rect) const;
    int32_t ScaledTwipsToPixelsX(int32_t twips, int32_t percent) const;
    int32_t ScaledTwipsToPixelsY(int32_t twips, int32_t percent) const;
    int32_t PixelsToTwipsX(int32_t pixels) const;
    int32_t PixelsToTwipsY(int32_t pixels) const;
    int32_t ApplyZoom(int32_t v) const;
    int32_t ApplyLayoutZoom(int32_t v) const;
    int32_t FontHeightPixels(int32_t halfPoints) const;
};

}  // namespace vlx
