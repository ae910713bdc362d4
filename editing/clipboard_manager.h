#pragma once
// The program's access to the clipboard: opening it with a time-out,
// copying a document's selection in the formats other programs and the
// program itself read back (rich text and Unicode text), and copying plain
// text. Pasting reads the clipboard through the paste operation
// (editing/paste.h).

#include <cstdint>
#include <string>
#include <string_view>

namespace vlx {

class TDoc;

class TClipboardManager {
public:
    // Opens the clipboard, trying again until it is free or `timeout`
    // milliseconds have passed; true when open (also when this manager
    // already holds it open).
    bool Open(uint32_t timeout);
    // Closes the clipboard if this manager opened it.
    void Close();
    bool IsOpen() const { return Open_; }
    // How long the copy and paste commands wait for a clipboard another
    // program holds (milliseconds).
    uint32_t CommandTimeout = 10000;

    // Empties the clipboard and puts the text on it as Unicode text (with
    // its terminating zero); an empty text does nothing. The clipboard is
    // opened without waiting when it is not open. close: close the
    // clipboard afterwards.
    void CopyText(std::u16string_view text, bool close);

    // Empties the open clipboard and puts the source's selection on it as
    // "Rich Text Format" and Unicode text (paragraphs ended by CR LF). The
    // ranges of a multiple selection follow each other as paragraphs. False
    // when nothing is selected or the clipboard is not open; raises when a
    // writer fails, with the clipboard left empty.
    bool CopySelection(TDoc& source);

    // The selection as the clipboard gets it: RTF and text; empty when
    // nothing is selected.
    struct TRendered {
        std::string Rtf;
        std::u16string Text;
    };
    static TRendered RenderSelection(TDoc& source);

private:
    bool Open_ = false;
};

TClipboardManager* ClipboardManager();

// Gives the foundation's link services (foundation/shell_helpers.h) the
// clipboard manager's copying of text.
void InstallClipboardManager();

}  // namespace vlx
