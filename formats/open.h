#pragma once
// Opening a document: TDoc::Open reads a file or a memory block into an
// empty document through the reader of its format (formats/read_state.h
// holds the options and the shared read state).

#include <cstdint>
#include <string>

#include "formats/read_state.h"

namespace vlx {

class TDoc;

// Fills an empty document; the reader's result, nonzero on success.
int32_t OpenDocument(TDoc& doc, TDocOpeningOptions& options);

}  // namespace vlx
