// Font tables from outside: the same bytes read as a 'kern' table and as a
// GPOS table, with every glyph of the first few hundred wanted, so that
// class pairs expand. Malformed tables must be refused without a crash,
// hang or huge allocation.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gdi/kerning.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vlx::platform::gdi;
    const std::span<const uint8_t> table(data, size);
    std::vector<TGlyphKern> pairs;
    ReadKernTable(table, pairs);
    std::vector<uint8_t> wanted(512, 1);
    ReadGposKerning(table, wanted, pairs);
    NormalizeKerning(pairs);
    return 0;
}
