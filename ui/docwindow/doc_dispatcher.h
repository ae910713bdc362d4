#pragma once
// The document dispatcher: the open documents and their windows. Only what
// the foundation calls so far is here.

#include <string_view>

namespace vlx {

class TDoc;

class TDocDispatcher {
public:
    // Opens a file in the program.
    void OpenFile(std::u16string_view fileName);
};

TDocDispatcher* DocDispatcher();

// The open document with that file name (compared without case), or
// nullptr; normalise: make the name absolute first.
TDoc* FindOpenDocument(std::u16string_view fileName, bool normalise);
// Brings the document's window to the front and makes it active.
void ActivateDocument(TDoc* doc);

// Extension .rtf, .doc, .docx, .odt, .cod, .wri or .txt (ignoring case).
bool IsDocumentFile(std::u16string_view name);
// A picture extension the program reads.
bool IsPictureFile(std::u16string_view name);
// Extension .htm, .html, .xml, .php, .wav, .wmv, .avi, .mp3, .mpg or .mpeg.
bool IsSafeToOpenFile(std::u16string_view name);

}  // namespace vlx
