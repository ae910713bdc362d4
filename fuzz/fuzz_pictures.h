#pragma once
// Shared by the picture reader fuzz targets: the input as a stream, smaller
// picture limits so each run stays quick, and a small surface to draw on.

#include <cstddef>
#include <cstdint>

#include "foundation/exception.h"
#include "foundation/streams.h"
#include "graphics/pictures/bitmaps.h"

namespace vlx::fuzz {

inline void Prepare(TMemoryStream& stream, const uint8_t* data, size_t size) {
    MaxPicturePixels = int64_t(1) << 20;
    if (size) stream.WriteBuffer(data, int32_t(size));
    stream.SetPosition(0);
}

// Draws the graphic stretched into a small bitmap, as a document would.
inline void DrawSmall(TGraphic& graphic) {
    TBitmap target;
    target.SetPixelFormat(pf24bit);
    target.SetSize(24, 16);
    target.GetCanvas()->StretchDraw(RECT{0, 0, 24, 16}, &graphic);
}

}  // namespace vlx::fuzz
