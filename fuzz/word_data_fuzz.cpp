// Feeds arbitrary bytes to the readers of the overused-words data: the
// inflection file reader and the decoder of the stored custom word lists,
// whose records then build their indexes and are encoded again.

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/word_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vlx;
    if (size > (1u << 20)) return 0;
    const std::span<const uint8_t> bytes(data, size);
    TOverusedWords_LangData lang(9);
    ReadInflectionFile(bytes, lang.InflectionGroups, lang.InflectedWords);
    TOwnedList<TOverusedWords_LangData> list;
    for (auto& record : DecodeCustomData(bytes, size % 2 ? kLastAnsiCustomDataVersion : 50000017)) {
        IndexCustomWordLists(*record);
        list.Add(std::move(record));
    }
    const auto again = DecodeCustomData(EncodeCustomData(list), 50000017);
    if (again.size() > size_t(list.Count)) __builtin_trap();
    return 0;
}
