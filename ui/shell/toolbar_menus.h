#pragma once
// The toolbar manager's drop-down menus: what the arrow part of a split
// button, a menu button or a command that drops down its button's menu
// (Ctrl+Shift+S for the style box, Ctrl+Shift+F and Ctrl+Shift+P for the
// font boxes) open.

#include <cstdint>

namespace vlx {

// Lets the commands that drop down a toolbar control (9060, 9235, 12060,
// 12080) reach the main window's band.
void InstallToolbarMenus();

}  // namespace vlx
