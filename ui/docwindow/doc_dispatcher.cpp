// Stand-in until document windows exist: the list of open documents and
// the picture memory budget are kept, but no document is found by its file
// name and opening a file in the program does nothing.

#include "ui/docwindow/doc_dispatcher.h"

#include <algorithm>

#include "document/document.h"
#include "document/layout/shape.h"
#include "foundation/shell_helpers.h"

namespace vlx {

void TDocDispatcher::OpenFile(std::u16string_view) {}

void TDocDispatcher::AddDocument(TDoc* doc) {
    if (doc && std::find(Documents_.begin(), Documents_.end(), doc) == Documents_.end()) Documents_.push_back(doc);
}

void TDocDispatcher::RemoveDocument(TDoc* doc) {
    std::erase(Documents_, doc);
    if (Active == doc) Active = nullptr;
}

bool TDocDispatcher::KeepPictureLoaded(TShape* shape) {
    const bool lastDrawn = shape && shape->Handle == LastDrawnShape;
    if (shape) LastDrawnShape = shape->Handle;
    TDocGraphic* drawn = shape ? shape->Graphic.get() : nullptr;
    if (!drawn || drawn->Unloaded || PictureMemoryTotal <= kPictureMemoryBudget) return true;
    TDocGraphic* least = nullptr;
    for (TDoc* doc : Documents_) {
        const TShape* oldest = doc->OldestLoadedShape(shape);
        TDocGraphic* g = oldest ? oldest->Graphic.get() : nullptr;
        if (g && g != drawn && (!least || g->DrawCount < least->DrawCount)) least = g;
    }
    if (!least || (!lastDrawn && least->DrawCount >= drawn->DrawCount)) return false;
    least->SetUnloaded(true);
    return true;
}

TDocDispatcher* DocDispatcher() {
    static TDocDispatcher dispatcher;
    return &dispatcher;
}

TDoc* FindOpenDocument(std::u16string_view, bool) { return nullptr; }

void ActivateDocument(TDoc* doc) { DocDispatcher()->Active = doc; }

void InstallDocDispatcher() {
    TLinkServices& services = LinkServices();
    services.ActivateOpenDocument = [](std::u16string_view fileName) {
        TDoc* doc = FindOpenDocument(fileName, true);
        if (doc) ActivateDocument(doc);
        return doc != nullptr;
    };
    services.OpenInProgram = [](std::u16string_view fileName) { DocDispatcher()->OpenFile(fileName); };
    OpenDocumentOfFile = [](std::u16string_view fileName) { return FindOpenDocument(fileName, true); };
    TrackOpenDocument = [](TDoc& doc, bool opened) {
        if (opened)
            DocDispatcher()->AddDocument(&doc);
        else
            DocDispatcher()->RemoveDocument(&doc);
    };
    KeepPictureLoaded = [](TShape* shape) { return DocDispatcher()->KeepPictureLoaded(shape); };
}

}  // namespace vlx
