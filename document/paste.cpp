#include "document/paste.h"

#include <string>

#include "document/command_entry.h"
#include "document/document.h"

namespace vlx {

// Pasting is not built yet: the command is not available.
void TDoc::Paste(const TPasteData& /*data*/) { throw ECommandNotAvailable(kCmdPaste); }

// Until pasting exists a copy carries the fragment's plain text only (no
// formats, fields or objects), and nothing can be moved.
void TDoc::CopyOrMoveFragment(const TCompoundFragment* /*selection*/, const TDocPos& start, const TDocPos& end,
                              const TDocPos& drop, int32_t flags) {
    if (flags & 0x2000) throw ECommandNotAvailable(kCmdCopyOrMoveFragment);
    std::u16string text = TextBetween(TDocRange{start, end}, 0);
    std::erase_if(text, [](char16_t c) { return c < 0x20 && c != u'\t'; });
    if (text.empty()) return;
    InsertText(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size() * 2), drop, 0);
}

}  // namespace vlx
