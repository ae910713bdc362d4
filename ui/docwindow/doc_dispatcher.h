#pragma once
// The document dispatcher: the open documents and their windows. Only what
// the lower layers call so far is here.

#include <string_view>
#include <vector>

#include "foundation/handles.h"

namespace vlx {

class TDoc;
class TShape;

class TDocDispatcher {
public:
    // Opens a file in the program.
    void OpenFile(std::u16string_view fileName);

    // The open documents, in the order they were opened. A document made
    // with a window joins, and leaves when it is destroyed (installed by
    // InstallDocDispatcher as the model's TrackOpenDocument).
    void AddDocument(TDoc* doc);
    void RemoveDocument(TDoc* doc);
    const std::vector<TDoc*>& Documents() const { return Documents_; }

    // The active document; nullptr when none is open. ActivateDocument
    // sets it; it leaves with its document.
    TDoc* Active = nullptr;
    // Two documents shown side by side (the flag is cleared while a change
    // is passed on from one to the other).
    bool SideBySide = false;
    TDoc* SideBySidePair[2] = {nullptr, nullptr};

    // After the shape's picture was drawn: true when it may stay loaded.
    // Within the picture memory budget it stays; above it, the loaded
    // picture of the open documents drawn least often (other than this one)
    // is released when it was drawn less often than this one or this one is
    // the last drawn, and the answer is true; otherwise false (the caller
    // releases this picture). The shape becomes the last drawn.
    bool KeepPictureLoaded(TShape* shape);
    THandle LastDrawnShape = kNoHandle;

private:
    std::vector<TDoc*> Documents_;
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
// model's OpenDocumentOfFile the open documents; keeps the list of open
// documents (TrackOpenDocument) and decides which pictures stay loaded
// (KeepPictureLoaded).
void InstallDocDispatcher();

}  // namespace vlx
