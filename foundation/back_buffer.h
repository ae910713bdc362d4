#pragma once
// The shared back buffer's pixel rule: 4 bytes a pixel, blue, green, red.

#include <cstdint>

#include "platform/types.h"

namespace vlx {

// A COLORREF (red in the low byte) as a pixel value 0x00RRGGBB. The high
// byte (palette flags) is not part of the colour.
constexpr uint32_t ColorToPixel(COLORREF color) {
    return (color & 0xFFu) << 16 | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}

}  // namespace vlx
