#pragma once
// What the benchmarks share: opening an RTF document held in memory, and
// the process's resident memory and its peak.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

namespace bench {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when absent.
inline int64_t StatusBytes(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    int64_t kb = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::atoll(line + n + 1);
    std::fclose(f);
    return kb * 1024;
}

// The peak resident size starts again from the present one.
inline bool ResetResidentPeak() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

}  // namespace bench
}  // namespace vlx
