#pragma once
// Reads RTF from memory into a document through TDoc::Open.

#include <cstdint>
#include <string_view>

#include "document/document.h"
#include "formats/read_state.h"

namespace vlx {

// Nonzero when the document was read.
inline int32_t ReadRtfText(TDoc& doc, std::string_view rtf) {
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = 0;
    options.Data = reinterpret_cast<const uint8_t*>(rtf.data());
    options.Size = int32_t(rtf.size());
    return doc.Open(options);
}

}  // namespace vlx
