#pragma once
// The colour dialog's colour model: hue, saturation and luminance on the
// 0..240 scale the dialog shows (hue 0..239), and its control ids.

#include "platform/types.h"

namespace vlx::platform::dialogs {

struct THls {
    int Hue = 0;         // 0..239
    int Luminance = 0;   // 0..240
    int Saturation = 0;  // 0..240
};

THls RgbToHls(COLORREF rgb);
COLORREF HlsToRgb(const THls& hls);

// The 48 basic colours.
COLORREF BasicColour(int index);

// The dialog's controls.
inline constexpr int COLOR_HUE = 703;
inline constexpr int COLOR_SAT = 704;
inline constexpr int COLOR_LUM = 705;
inline constexpr int COLOR_RED = 706;
inline constexpr int COLOR_GREEN = 707;
inline constexpr int COLOR_BLUE = 708;
inline constexpr int COLOR_ADD = 712;
inline constexpr int COLOR_MIX = 719;
inline constexpr int kColourField = 710;
inline constexpr int kLuminanceBar = 702;
inline constexpr int kColourSample = 709;
inline constexpr int kBasicSwatch = 800;   // 48 ids from here
inline constexpr int kCustomSwatch = 900;  // 16 ids from here

}  // namespace vlx::platform::dialogs
