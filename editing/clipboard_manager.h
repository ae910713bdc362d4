#pragma once
// The program's access to the clipboard. Only what the lower layers call so
// far is here.

#include <string_view>

namespace vlx {

class TClipboardManager {
public:
    // Empties the clipboard and puts the text on it as Unicode text;
    // an empty text does nothing. close: close the clipboard afterwards.
    void CopyText(std::u16string_view text, bool close);
};

TClipboardManager* ClipboardManager();

// Gives the foundation's link services (foundation/shell_helpers.h) the
// clipboard manager's copying of text.
void InstallClipboardManager();

}  // namespace vlx
