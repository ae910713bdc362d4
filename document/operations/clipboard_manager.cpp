// Stand-in until the clipboard exists: copying does nothing.

#include "document/operations/clipboard_manager.h"

namespace vlx {

void TClipboardManager::CopyText(std::u16string_view, bool) {}

TClipboardManager* ClipboardManager() {
    static TClipboardManager manager;
    return &manager;
}

}  // namespace vlx
