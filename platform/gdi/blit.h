#pragma once
// Block transfers between surfaces: one engine for every raster operation,
// with or without a source, stretched or not, through an optional mask.

#include "platform/gdi/dib.h"
#include "platform/gdi/paint.h"

namespace vlx::platform::gdi {

struct TBlitRequest {
    // Destination rectangle in DC device coordinates; a negative size mirrors.
    int DestX = 0, DestY = 0, DestW = 0, DestH = 0;
    // Source surface and rectangle (surface coordinates); none for
    // operations without a source.
    const TSurface* Source = nullptr;
    int SrcX = 0, SrcY = 0, SrcW = 0, SrcH = 0;
    TMonoRules Rules;
    uint8_t RopFore = 0xCC;
    uint8_t RopBack = 0xCC;
    // A one-bit mask the size of the destination rectangle: 1 selects
    // RopFore, 0 RopBack; none: RopFore everywhere.
    const TSurface* Mask = nullptr;
    int MaskX = 0, MaskY = 0;
    int StretchMode = BLACKONWHITE;
};

// False when the request is refused (a source is needed and missing).
bool Blit(TDeviceContext& dest, const TBlitRequest& request);

// Averages the source into a 32-bit image of the destination rectangle's
// visible part (Pixman, area-averaging when shrinking, bilinear when
// growing). `part` is within [0, |DestW|) x [0, |DestH|).
bool HalftoneStretch(const TBlitRequest& request, const RECT& part, std::vector<uint32_t>& out);

}  // namespace vlx::platform::gdi
