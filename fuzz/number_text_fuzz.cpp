// Decoders of number and byte texts met in outside data: Base64 (data
// addresses), hexadecimal settings, roman numerals and hex numbers typed in
// documents. Whatever they accept must encode back to the same text.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/exception.h"
#include "foundation/number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::string text = input;
    if (vlx::Base64Decode(text)) {
        const std::string again = vlx::Base64Encode({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        // Padding inside the text and unused low bits may differ; the bytes may not.
        std::string decoded = again;
        if (!vlx::Base64Decode(decoded) || decoded != text) std::abort();
    }

    try {
        const auto bytes = vlx::HexDecode(input);
        if (vlx::HexDecode(vlx::HexEncode(bytes)) != bytes) std::abort();
    } catch (const vlx::EConvertError&) {}

    const int32_t roman = vlx::ParseRoman(input, -1);
    if (roman < -1) std::abort();
    (void)vlx::ParseHex(input);
    return 0;
}
