#pragma once
// The taskbar's place. Linux desktops do not tell programs whether their
// panels hide themselves, so no edge is reported and windows need not leave
// room for one.

#include <cstdint>

namespace vlx::platform {

// The screen edge of a taskbar that hides itself automatically.
enum class TTaskbarEdge : int8_t { None = -1, Left = 0, Top = 1, Right = 2, Bottom = 3 };

inline TTaskbarEdge AutoHideTaskbarEdge() { return TTaskbarEdge::None; }

}  // namespace vlx::platform
