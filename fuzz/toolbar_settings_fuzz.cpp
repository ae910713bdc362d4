// Feeds arbitrary bytes to the reader of the stored toolbar settings (the
// settings values "Toolbars" and "ToolbarsClassic"), writes them back and
// reads the result again: the second reading must give the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ui/shell/toolbar_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vlx;
    if (size > (1u << 20)) return 0;
    for (uint8_t layout : {uint8_t(0), uint8_t(1)}) {
        TToolbarSettings settings(layout);
        settings.LoadFromBytes(std::span<const uint8_t>(data, size));
        for (int32_t bar = 0; bar < kCommandBarCount; ++bar) (void)settings.BarList(bar);
        const std::vector<uint8_t> saved = settings.SaveToBytes();
        TToolbarSettings again(layout);
        again.LoadFromBytes(saved);
        if (again.SaveToBytes() != saved) std::abort();
    }
    return 0;
}
