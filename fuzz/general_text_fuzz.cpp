// Feeds arbitrary bytes to the parser of a language pack's "General.txt":
// every text cell must afterwards hold valid UTF-8, and closing the pack
// must bring back the built-in texts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "foundation/language_packs.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vlx;
    if (size > (1u << 20)) return 0;
    const char* first = Txt(static_cast<TText>(0));
    const int32_t replaced = ApplyPackTexts(std::span<const uint8_t>(data, size));
    if (replaced < 0 || replaced > kTextCount) std::abort();
    for (int32_t i = 0; i < kTextCount; ++i)
        if (!IsValidUtf8(Txt(static_cast<TText>(i)))) std::abort();
    CloseLanguagePack();
    if (Txt(static_cast<TText>(0)) != first) std::abort();
    return 0;
}
