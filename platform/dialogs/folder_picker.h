#pragma once
// The folder picker: a dialog of sub-folders, file-system folders only.

#include <string>
#include <string_view>

#include "platform/types.h"

namespace vlx::platform {

// Lets the user choose a folder, starting at `folder` (or its nearest
// existing ancestor); `prompt` is shown above the list. True with the
// chosen folder on OK, false when cancelled. Without an owner the dialog
// belongs to the active window.
bool PickFolder(HWND owner, std::u16string_view prompt, std::u16string& folder);

}  // namespace vlx::platform
