// The zip reader on arbitrary bytes: list the archive held in memory and
// inflate every listed entry into memory. Whatever it lists must lie inside
// the input, and a successful read must give exactly the declared size of
// the entry the name finds (names may repeat, in any case).

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "formats/office/zip/zip.h"
#include "foundation/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    vlx::TUnpackedZip zip(input, u"/fuzz/");
    vlx::TMemory out;
    for (int32_t i = 0; i < zip.GetCount(); ++i) {
        const vlx::ZipEntryRecord& entry = zip.Entry(i);
        if (entry.Data < data || entry.Data + entry.CompressedSize > data + size) std::abort();
        const std::u16string name = zip.GetW(i);
        const vlx::ZipEntryRecord* found = zip.FindEntry(name);
        if (!found) std::abort();
        if (zip.ReadEntry(name, out) && uint32_t(out.Size) != found->UncompressedSize) std::abort();
    }
    return 0;
}
