/*
 * Keeps one shared byte of highlight bits and paints the frame as four filled strips.
 */
#include "ui/preferences/personalization.h"

#include <algorithm>

#include "graphics/canvas.h"
#include "platform/gdi/gdi_api.h"
#include "platform/user/user_api.h"

namespace vlx {

uint8_t& PersonalizationHighlight() {
    static uint8_t bits = 0;
    return bits;
}

void DrawHighlightFrame(HDC dc, int32_t width, int32_t height, int32_t lineWidth) {
    if (!dc || width <= 0 || height <= 0) return;
    // Clamping keeps the strips inside a tiny area: lineWidth 3 gives 6, but a height of 4 cuts it
    // to 4.
    const int32_t t = std::min({2 * std::max(1, lineWidth), width, height});
    const HBRUSH red = GetSolidBrush(0x0000FF);
    const RECT sides[4] = {
            {0, 0, width, t}, {0, height - t, width, height}, {0, 0, t, height}, {width - t, 0, width, height}};
    for (const RECT& r : sides) FillRect(dc, &r, red);
}

}  // namespace vlx
