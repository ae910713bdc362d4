#pragma once
// The document dispatcher: the open documents and their windows. Only what
// the lower layers call so far is here.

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

// Gives the foundation's link services (foundation/shell_helpers.h) the
// dispatcher's answers: an open document of the linked file comes to the
// front, and a document or picture file opens in the program; and tells the
// model's OpenDocumentOfFile the open documents.
void InstallDocDispatcher();

}  // namespace vlx
