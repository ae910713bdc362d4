#pragma once
// The program's own cursors 10 to 63, composed at build time from the icon
// theme: one strip of 32 x 32 cells in id order ("CURSORS", with its
// opacity in "CURSORSALPHA") and the hot spot of each ("CURSORHOTSPOTS",
// x and y per id as little-endian int32).

#include <cstdint>

#include "platform/user/user_api.h"

namespace vlx {

inline constexpr int32_t kFirstProgramCursor = 10;
inline constexpr int32_t kLastProgramCursor = 63;

// The cursor of that id, made at first use and kept to the end of the
// process; nullptr for ids outside 10..63 and when the pictures cannot be
// read.
HCURSOR ProgramCursor(int32_t id);

}  // namespace vlx
