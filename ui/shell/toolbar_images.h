#pragma once
// The toolbar pictures: one strip of square cells, drawn at build time from
// the icon theme at 20, 24 and 28 pixels (resources "TOOLBARIMAGES20",
// "TOOLBARIMAGES", "TOOLBARIMAGES28"), whose cell order is the table
// "TOOLBARIMAGECOMMANDS" (ascending command ids, cell 0 blank). An alias
// table lets commands share an icon. The size metrics of the command bars
// follow the chosen icon size, spacing and the screen's resolution.

#include <cstdint>
#include <memory>
#include <span>

namespace vlx {

class TBitmap;

// The metrics of the command bars for an icon size index (0, 1, 2: 20, 24
// or 28 pixels at 96 dpi) and spacing.
struct TToolbarMetrics {
    int32_t IconSize = 24;
    int32_t ButtonSize = 32;
    int32_t ButtonGap = 4;
    int32_t ArrowGlyphWidth = 9;
    int32_t ArrowPartWidth = 13;
    int32_t FrameRingWidth = 6;
};
TToolbarMetrics ComputeToolbarMetrics(bool compact, int32_t iconSizeIndex, int32_t dpi);
// The metrics in force (set by LoadToolbarImages).
const TToolbarMetrics& ToolbarMetrics();

// Command id -> the command whose icon it uses (itself when it has no
// alias).
int32_t IconAliasTarget(int32_t commandId);
// The cell of the command's icon in the strip; -1 when it has none.
int32_t IconIndexOf(int32_t commandId);
// The commands of the strip's cells, in cell order.
std::span<const int32_t> ToolbarImageCommands();

// Sets the metrics and loads the strip at their icon size: the strip drawn
// at that size when there is one, else the next larger drawn strip
// resampled. False (and an empty strip) when no strip could be read.
bool LoadToolbarImages(bool compact, int32_t iconSizeIndex);
bool LoadToolbarImages(bool compact, int32_t iconSizeIndex, int32_t dpi);
// The strip in force; nullptr before LoadToolbarImages.
TBitmap* ToolbarStrip();

}  // namespace vlx
