// The enciphered-document reader on arbitrary bytes: the signature test, the
// header, the body in the reader's chunks and the check value. Whatever the
// bytes, reading ends with a yes or no and touches nothing outside the input.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "formats/encrypt/encrypt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    if (!vlx::IsCodHeader(input, static_cast<int64_t>(size))) return 0;
    if (size < static_cast<size_t>(vlx::kCodMinFileSize)) std::abort();
    auto& em = vlx::EncryptionManager();
    // The password comes from the input too (0 to 7 of the bytes after the
    // signature), so the fuzzer may also reach the path of a right one.
    const std::string_view password(reinterpret_cast<const char*>(data) + 10, data[10] % 8);
    if (!em.OpenHeader(input.first<vlx::kCodHeaderSize>(), password)) std::abort();
    const size_t bodyEnd = size - vlx::kCodCheckValueSize;
    std::vector<uint8_t> body(data + vlx::kCodHeaderSize, data + bodyEnd);
    for (size_t pos = 0; pos < body.size(); pos += 0x4000)
        em.Decipher(std::span<uint8_t>(body).subspan(pos, std::min<size_t>(0x4000, body.size() - pos)));
    (void)em.VerifyCheckValue(input.subspan(bodyEnd).first<vlx::kCodCheckValueSize>());
    return 0;
}
