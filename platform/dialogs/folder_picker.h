#pragma once
// The folder picker.

#include <string>
#include <string_view>

#include "platform/types.h"

namespace vlx::platform {

// Lets the user choose a file-system folder, starting at folder; true with
// the chosen folder on OK, false when cancelled.
bool PickFolder(HWND owner, std::u16string_view title, std::u16string& folder);

}  // namespace vlx::platform
