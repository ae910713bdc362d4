#pragma once
// What the personalisation dialog shows on the main window while it runs:
// the part of the window it talks about blinks with a red frame. Its timer
// toggles the highlight bits; the parts read them when they paint.

#include <cstdint>

#include "platform/types.h"

namespace vlx {

// Highlight bits.
inline constexpr uint8_t kHighlightDocBar = 0x04;
inline constexpr uint8_t kHighlightRulers = 0x08;
uint8_t& PersonalizationHighlight();

// The red frame, 2 x lineWidth wide, along a width x height area of dc.
void DrawHighlightFrame(HDC dc, int32_t width, int32_t height, int32_t lineWidth);

}  // namespace vlx
