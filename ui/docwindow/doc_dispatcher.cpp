// Stand-in until document windows exist: no document is ever open and
// opening a file in the program does nothing.

#include "ui/docwindow/doc_dispatcher.h"

#include "document/document.h"
#include "foundation/shell_helpers.h"

namespace vlx {

void TDocDispatcher::OpenFile(std::u16string_view) {}

TDocDispatcher* DocDispatcher() {
    static TDocDispatcher dispatcher;
    return &dispatcher;
}

TDoc* FindOpenDocument(std::u16string_view, bool) { return nullptr; }

void ActivateDocument(TDoc*) {}

void InstallDocDispatcher() {
    TLinkServices& services = LinkServices();
    services.ActivateOpenDocument = [](std::u16string_view fileName) {
        TDoc* doc = FindOpenDocument(fileName, true);
        if (doc) ActivateDocument(doc);
        return doc != nullptr;
    };
    services.OpenInProgram = [](std::u16string_view fileName) { DocDispatcher()->OpenFile(fileName); };
    OpenDocumentOfFile = [](std::u16string_view fileName) { return FindOpenDocument(fileName, true); };
}

}  // namespace vlx
