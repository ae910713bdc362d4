#pragma once
// The picture and shape commands of the block 15000-17999 (layout, wrapping,
// position, z-order), the format palette, the Format Brush's apply command
// and the formatting comparisons; and which ids of the block open a dialog
// or panel that the program does not have yet.

#include <cstdint>

#include "document/position.h"

namespace vlx {

class TCommandManager;
class TDoc;

// Runs one of these commands; false for other ids.
bool RunPictureCommand(TCommandManager& manager, TDoc& doc, int32_t id);

// The "Compare formatting" state of the reveal panel for the document it
// shows: 0 none, 1 waiting for a selection, 2 the first fragment chosen, 3
// both chosen; the two fragments. Another document starts at 0.
struct TCompareFormatting {
    uint8_t State = 0;
    TDocRange Fragments[2]{};
};
TCompareFormatting& CompareFormattingOf(const TDoc& doc);

// Whether the id opens a dialog or panel of the block that is not there
// yet (it then says so and changes nothing).
bool IsPictureTableDialogCommand(int32_t id);

}  // namespace vlx
