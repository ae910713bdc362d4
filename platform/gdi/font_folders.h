#pragma once
// Where the installed font files lie: the folders fontconfig takes fonts
// from, in place of the system's fixed fonts folder.

#include <string>
#include <vector>

namespace vlx::platform {

// Every folder of fontconfig's configuration (system, local and the user's
// own) with the folders beneath them, as absolute paths, each once, in
// fontconfig's order. Empty when fontconfig has none.
std::vector<std::u16string> FontFolders();

}  // namespace vlx::platform
