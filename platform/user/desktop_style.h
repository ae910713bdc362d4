#pragma once
// The desktop's light or dark preference for applications, read from what a
// GTK desktop leaves for its programs; no toolkit library is loaded.

namespace vlx::platform {

// True when the desktop asks applications for a dark style: the GTK_THEME
// variable names a dark variant (":dark" or a theme name ending in "-dark"),
// or, without it, the settings.ini of GTK 4 or GTK 3 in the configuration
// folder sets gtk-application-prefer-dark-theme or names a "-dark" theme.
// False when nothing tells.
bool DesktopPrefersDarkStyle();

}  // namespace vlx::platform
