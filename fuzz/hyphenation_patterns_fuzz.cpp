// Feeds arbitrary bytes as a hyphenation pattern file (through the string
// lists' text loading, as the program reads one) and hyphenates words with
// the patterns: words of the input's own text and a fixed set with anchors,
// wildcards and every length up to beyond the longest word offered. Every
// point must lie inside its word, in ascending order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/layout/hyphenation.h"
#include "foundation/streams.h"
#include "foundation/strings.h"

namespace {

void Check(vlx::TLangHyphData& data, std::u16string_view word, std::vector<int32_t>& positions) {
    data.Hyphenate(word, positions);
    int32_t last = 0;
    for (const int32_t p : positions) {
        if (p <= last || p >= int32_t(word.size())) __builtin_trap();
        last = p;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vlx;
    if (size > (1u << 20)) return 0;
    TStringList lines;
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<int32_t>(size));
    stream.SetPosition(0);
    lines.LoadFromStream(stream);

    TLangHyphData hyph(0x0409);
    hyph.LoadPatterns(lines);
    if (lines.GetCount() > 0) {
        const std::u16string first = lines.GetW(0);
        hyph.SetExceptions({first});
    }

    std::vector<int32_t> positions;
    std::u16string word;
    for (int32_t length = 0; length <= TLangHyphData::kMaxWordLength + 2; ++length) {
        Check(hyph, word, positions);
        word += u"nation?.-"[length % 9];
    }
    for (int32_t i = 0; i < lines.GetCount() && i < 64; ++i) {
        const std::u16string line = lines.GetW(i);
        Check(hyph, line.substr(0, 60), positions);
    }
    return 0;
}
