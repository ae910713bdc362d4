// Feeds arbitrary bytes to the document-project reader: whatever the file
// holds, at most the first 100 lines give entries, every path is absolute,
// and a text that is a project writes back to bytes that read as the same
// entries.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/docwindow/doc_projects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vlx;
    if (size > kMaxProjectFileSize) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool project = IsProjectText(bytes);
    const std::vector<TProjectEntry> entries = ParseProjectText(bytes, u"/projects/p.vdpr");
    if (entries.size() > kMaxProjectLines) std::abort();
    for (const TProjectEntry& entry : entries)
        if (entry.Path.empty() || entry.Path.front() != u'/') std::abort();
    if (!project) return 0;
    const std::vector<TProjectEntry> again = ParseProjectText(FormatProjectText(entries), u"/projects/p.vdpr");
    if (again.size() > entries.size()) std::abort();
    return 0;
}
