#include "ui/shell/startup.h"

#include "document/operations/clipboard_manager.h"
#include "foundation/colour_manager.h"
#include "ui/docwindow/doc_dispatcher.h"

namespace vlx {

void InstallServices() {
    InstallColorManager();
    InstallDocDispatcher();
    InstallClipboardManager();
}

}  // namespace vlx
