// Feeds arbitrary bytes to the reader of command-text override files (a
// language pack's "Commands.txt" and "CommandHints.txt") and to the builder
// of the tables' binary layout, then looks texts up.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/shell/command_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vlx;
    if (size > (1u << 20)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TCommandTextTable table = TCommandTextTable::FromText(text);
    for (int32_t id : {0, 1, 100, 3340, 99999, 212200}) (void)table.Find(id);
    TTextOverrides overrides;
    overrides.Assign(text);
    for (int32_t id : {0, 1, 100, 3340, 99999, 212200}) (void)overrides.Find(id);
    // The bytes as a table block, read with every offset checked.
    for (int32_t id : {0, 1, 100, 3340, 99999, 212200}) (void)LocalizedText(text, id, kNoTextOverrides);
    return 0;
}
