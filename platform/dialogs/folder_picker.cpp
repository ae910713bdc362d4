// Stand-in until the dialogs exist: no folder can be chosen, as if the user
// cancelled.

#include "platform/dialogs/folder_picker.h"

namespace vlx::platform {

bool PickFolder(HWND, std::u16string_view, std::u16string&) { return false; }

}  // namespace vlx::platform
