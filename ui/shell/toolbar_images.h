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
#include <string_view>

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
    int32_t LineWidth = 1;       // the scaled one-pixel line
    int32_t HintGap = 4;         // twice the scaled 2-pixel gap
    int32_t HintTextMargin = 4;  // the scaled 4-pixel text margin
    int32_t Dpi = 96;
    int32_t IconSizeIndex = 1;
    bool Compact = true;
    // A length given at 96 dpi, scaled to the screen.
    int32_t Scaled(int32_t pixels) const { return (pixels * Dpi + 48) / 96; }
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
// Replaces the cell of a command that owns one in the strip in force by the
// top left 24 x 24 pixels of a picture file (a smaller picture on white),
// resampled to the icon size. False, and the cell unchanged, for an id
// without a cell of its own, a file that is not a picture or cannot be
// read, and a picture of over a million pixels. LoadToolbarImages calls it
// for each button picture of the language pack.
bool ReplaceToolbarCell(int32_t commandId, std::u16string_view pictureFile);
// The strip in force; nullptr before LoadToolbarImages.
TBitmap* ToolbarStrip();

// The toolbar colours of the interface colour mode.
struct TToolbarColours {
    // The mode's interface colour blended toward white by its own
    // lightness; the toolbar background.
    uint32_t Base = 0xFFFFFF;  // COLORREF
    // 100 minus that lightness (0 for white).
    int32_t BlendPercent = 0;
    // All channels of the mode's colour are 80 or less.
    bool Dark = false;
    // The border lines: grey in the light mode, light grey in the dark.
    uint32_t Border = 0x808080;
};
const TToolbarColours& ToolbarColours();
// Recomputes them from the current colour mode.
void UpdateToolbarColours();
// The toolbar colours a colour mode's interface colour gives.
TToolbarColours ToolbarColoursFor(uint32_t uiColor);

}  // namespace vlx
