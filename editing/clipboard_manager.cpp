// Stand-in until the clipboard exists: copying does nothing.

#include "editing/clipboard_manager.h"

#include "foundation/shell_helpers.h"

namespace vlx {

void TClipboardManager::CopyText(std::u16string_view, bool) {}

TClipboardManager* ClipboardManager() {
    static TClipboardManager manager;
    return &manager;
}

void InstallClipboardManager() {
    LinkServices().CopyText = [](std::u16string_view text) { ClipboardManager()->CopyText(text, true); };
}

}  // namespace vlx
