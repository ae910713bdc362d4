// Throughput of the document cipher on the output context's 64 KB blocks and
// the reader's 16 KB chunks, the cost of a header (password key derivation),
// and AES-128-CBC as the PDF writer uses it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "formats/encrypt/encrypt.h"

namespace {

// Measures the speed of the document cipher, of deriving a key from a password and of AES-CBC
// encryption. The document cipher benchmarks take a cipher with fixed keys from KeyedCipher and a
// buffer of repeated RTF from Text; both are made before the timed loop, so key setup and filling
// the buffer do not count.
vlx::TPc1Cipher KeyedCipher() {
    vlx::TPc1Cipher cipher;
    vlx::TCodKey a{}, b{};
    for (int i = 0; i < 16; ++i) {
        // The casts keep the low 8 bits: for i = 15 the second key gets 442 - 256 = 186.
        a[i] = static_cast<uint8_t>(i * 11 + 3);
        b[i] = static_cast<uint8_t>(i * 29 + 7);
    }
    cipher.SetFileKeys(a, b);
    return cipher;
}

std::vector<uint8_t> Text(size_t n) {
    std::vector<uint8_t> out(n);
    // 33 is the literal's length without its closing zero, so byte 33 starts again at the opening
    // brace; change the two together.
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>("{\\rtf1 Some text \\b bold\\b0\\par }"[i % 33]);
    return out;
}

void BM_Pc1Encipher(benchmark::State& state) {
    vlx::TPc1Cipher cipher = KeyedCipher();
    std::vector<uint8_t> buffer = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        cipher.Encipher(buffer);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Pc1Encipher)->Arg(65536);

void BM_Pc1Decipher(benchmark::State& state) {
    vlx::TPc1Cipher cipher = KeyedCipher();
    std::vector<uint8_t> buffer = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        cipher.Decipher(buffer);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Pc1Decipher)->Arg(16384);

void BM_CodPasswordKey(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vlx::CodPasswordKey("a typical password"));
}
BENCHMARK(BM_CodPasswordKey)->Unit(benchmark::kMillisecond);

void BM_AesCbcEncrypt(benchmark::State& state) {
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // One 16-byte AES block more than the 65536 bytes (4096 blocks of 16) that the throughput
    // counts.
    std::vector<uint8_t> buffer = Text(16 + 65536);
    for (auto _ : state) {
        vlx::AesCbcEncrypt(buffer.data(), 4096, key);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 65536);
}
BENCHMARK(BM_AesCbcEncrypt);

}  // namespace
