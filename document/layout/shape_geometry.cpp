// The geometry of shapes: positioning on the page, the areas text keeps
// clear of, sizing handles and resizing, in-line and floating.

#include "document/layout/shape.h"

namespace vlx {

void TShapeProps::SetFloating(TShape& /*shape*/, bool /*floating*/) {}

TLine* TShape::AnchorLine() { return nullptr; }

bool TShape::IsAnchorPlaced() const { return false; }

int32_t TShape::WrapType() const { return Props.WrapType; }

bool TShape::PaintsBehindText() const { return Props.GetValue(kSpBehindDocument) != 0; }

SIZE TShape::GetScale() const {
    return Props.FitToWidth ? SIZE{Props.FitScale, Props.FitScale} : SIZE{Props.ScaleX, Props.ScaleY};
}

void TShape::ShrinkToFit(int32_t /*maxWidth*/, int32_t /*maxHeight*/, bool /*force*/) {}

TRect TShape::DeviceRect() const { return Rect; }

void TShape::MakeFillPicture() {}

void TShape::PlaceInPage(const TRect& r, TBox& /*anchorBox*/, TRect& p, int32_t /*anchorY*/,
                         const TShapeProps& /*props*/) {
    p = r;
}

int32_t TShape::PageRectToAnchor(const TRect& page, TBox& /*anchorBox*/, TRect& r, int32_t /*anchorY*/,
                                 TShapeProps& /*props*/) {
    r = page;
    return 0;
}

void TShape::ShiftWithAnchor(int32_t /*dy*/) {}

TRect TShape::WrapBounds() const { return Rect; }

std::span<const TRect> TShape::WrapRects() { return {}; }

TRect TShape::ExclusionRect(const TRect& rect, const TBox& /*box*/) const { return rect; }

std::vector<TPoint> TShape::WrapPointsToView() const { return {}; }

uint16_t TShape::HandleRects(TRect (&rects)[8], int32_t /*handleSize*/) const {
    for (TRect& r : rects) r = {};
    return 0;
}

TRect TShape::ResizedRect(int32_t /*handle*/, int32_t /*newWidth*/, int32_t /*newHeight*/) const { return Rect; }

}  // namespace vlx
