// Opening a document.

#include "formats/open.h"

#include "document/document.h"

namespace vlx {

void DecipherReadChunk(TDocReadState&, uint8_t*, int32_t) {}

void ReadProgress(TDocReadState&) {}

int32_t OpenDocument(TDoc&, TDocOpeningOptions&) { return 0; }

}  // namespace vlx
