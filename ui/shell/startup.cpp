#include "ui/shell/startup.h"

#include "document/backups.h"
#include "document/layout/hyphenation.h"
#include "document/lists.h"
#include "editing/clipboard_manager.h"
#include "editing/commands.h"
#include "formats/default_table.h"
#include "formats/office/lang_pack_archive.h"
#include "formats/transfer.h"
#include "graphics/colour_manager.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/hot_key_manager.h"

namespace vlx {

void InstallServices() {
    InstallColorManager();
    InstallDocDispatcher();
    InstallClipboardManager();
    InstallHyphenation();
    InstallListDescriptions();
    InstallBackups();
    InstallLangPackReader();
    InstallDefaultTable();
    InstallDocumentTransfer();
    InstallDocCommands();
    HotKeyManager();
}

}  // namespace vlx
