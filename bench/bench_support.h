#pragma once
// What the benchmarks share: opening an RTF document held in memory.

#include <cstdint>
#include <string_view>

#include "document/document.h"
#include "formats/open.h"

namespace vlx {

// Opens `rtf` into `doc` from memory.
inline bool OpenRtfInMemory(TDoc& doc, std::string_view rtf) {
    TDocOpeningOptions options;
    options.Source = kSourceMemory;
    options.Format = kFormatRtf;
    options.Data = reinterpret_cast<const uint8_t*>(rtf.data());
    options.Size = int32_t(rtf.size());
    return doc.Open(options) != 0;
}

}  // namespace vlx
