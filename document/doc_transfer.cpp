#include "document/doc_transfer.h"

namespace vlx {

// The hooks live with the model that calls them; the formats layer fills
// them in (InstallDocumentTransfer).
TDocTransfer& DocTransfer() {
    static TDocTransfer transfer;
    return transfer;
}

}  // namespace vlx
