// The regions a view paint collects while lines and boxes paint: the
// rectangles of selected text for each highlight layer and the rectangles a
// partial paint repainted.

#include <algorithm>

#include "document/document.h"
#include "graphics/back_buffer.h"
#include "graphics/drawing_helpers.h"

namespace vlx {

namespace {

// Adds rect to region through one rectangle region kept for the purpose.
void AddToRegion(HRGN region, const TRect& rect) {
    static HRGN scratch = ::CreateRectRgn(0, 0, 0, 0);
    if (!scratch) return;
    ::SetRectRgn(scratch, rect.Left, rect.Top, rect.Right, rect.Bottom);
    ::CombineRgn(region, region, scratch, RGN_OR);
}

}  // namespace

void TDoc::AddHighlightRect(const TRect& rect) {
    const int32_t layer = std::clamp(CurrentHighlightLayer, 0, kInstanceLayer);
    TRect r = rect;
    // The flash frame is drawn round the selection, a little outside it.
    if (layer == 0 && (FlashStep == 3 || FlashStep == 5)) {
        r.Left -= 2;
        r.Top -= 2;
        r.Right += 2;
        r.Bottom += 2;
    }
    if (!ClipRectTo(r, ServiceBitmap().ClipRect())) return;
    if (HRGN region = HighlightRegions[layer]) AddToRegion(region, r);
}

void TDoc::AddChangedRect(const TRect& rect) {
    TRect r = rect;
    if (!ClipRectTo(r, ServiceBitmap().ClipRect())) return;
    if (ChangedRegion) AddToRegion(ChangedRegion, r);
}

}  // namespace vlx
