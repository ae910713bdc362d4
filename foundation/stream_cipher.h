#pragma once
// Secrets in memory and on disk: the system's random source, wiping memory,
// and the ChaCha20 stream cipher (RFC 8439) that enciphers data the program
// keeps in its own temporary files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vlx {

// Fills the buffer from the system's random source; false when it fails.
bool FillSystemRandom(std::span<uint8_t> buffer);

// Overwrites memory in a way the compiler cannot drop.
void WipeBytes(void* data, size_t length);

using TChaChaKey = std::array<uint8_t, 32>;
using TChaChaNonce = std::array<uint8_t, 12>;

// Xors the data with the ChaCha20 keystream of key and nonce, starting at
// byte offset of the stream (block counter offset / 64), so that a stream
// may be processed in pieces of any size and at any place. The 32-bit block
// counter limits a stream to 256 GiB: bytes beyond are left unchanged and
// the result is false.
bool ChaCha20Xor(const TChaChaKey& key, const TChaChaNonce& nonce, uint64_t offset, std::span<uint8_t> data);

}  // namespace vlx
