// The system's random source, wiping memory and ChaCha20.

#include "foundation/stream_cipher.h"

#include <fcntl.h>
#include <string.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vlx {

// The count in done carries over from getrandom to the device, so bytes already delivered are kept
// and the device is asked just for the rest. False means the buffer may be partly filled.
bool FillSystemRandom(std::span<uint8_t> buffer) {
    size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = getrandom(buffer.data() + done, buffer.size() - done, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // A signal that interrupts the call is no failure; the same request is made again.
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    if (done == buffer.size()) return true;
    // Kernels or sandboxes without the call: the random device.
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    while (done < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fd);
    return done == buffer.size();
}

void WipeBytes(void* data, size_t length) {
    if (data != nullptr && length != 0) explicit_bzero(data, length);
}

namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined; the quarter round uses 16, 12, 8
// and 7.
constexpr uint32_t Rotl(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }

constexpr void QuarterRound(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d) {
    a += b;
    d = Rotl(d ^ a, 16);
    c += d;
    b = Rotl(b ^ c, 12);
    a += b;
    d = Rotl(d ^ a, 8);
    c += d;
    b = Rotl(b ^ c, 7);
}

// Little-endian on every machine: the bytes 01 02 03 04 give 0x04030201.
uint32_t Load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// One 64-byte keystream block.
void ChaChaBlock(const TChaChaKey& key, const TChaChaNonce& nonce, uint32_t counter, uint8_t out[64]) {
    // Word layout: 0 to 3 constants, 4 to 11 key, 12 block counter, 13 to 15 nonce.
    uint32_t input[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    for (int i = 0; i < 8; ++i) input[4 + i] = Load32(key.data() + 4 * i);
    input[12] = counter;
    for (int i = 0; i < 3; ++i) input[13 + i] = Load32(nonce.data() + 4 * i);
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = input[i];
    // Each pass does four columns and then four diagonals, two rounds, so ten passes make the
    // twenty of ChaCha20.
    for (int round = 0; round < 10; ++round) {
        QuarterRound(x[0], x[4], x[8], x[12]);
        QuarterRound(x[1], x[5], x[9], x[13]);
        QuarterRound(x[2], x[6], x[10], x[14]);
        QuarterRound(x[3], x[7], x[11], x[15]);
        QuarterRound(x[0], x[5], x[10], x[15]);
        QuarterRound(x[1], x[6], x[11], x[12]);
        QuarterRound(x[2], x[7], x[8], x[13]);
        QuarterRound(x[3], x[4], x[9], x[14]);
    }
    for (int i = 0; i < 16; ++i) {
        // Adding the input back keeps the rounds from being run backwards from the output to the
        // key.
        const uint32_t v = x[i] + input[i];
        out[4 * i] = uint8_t(v);
        out[4 * i + 1] = uint8_t(v >> 8);
        out[4 * i + 2] = uint8_t(v >> 16);
        out[4 * i + 3] = uint8_t(v >> 24);
    }
    // Both arrays hold key material or values derived from it.
    WipeBytes(x, sizeof x);
    WipeBytes(input, sizeof input);
}

}  // namespace

bool ChaCha20Xor(const TChaChaKey& key, const TChaChaNonce& nonce, uint64_t offset, std::span<uint8_t> data) {
    constexpr uint64_t kStreamLimit = uint64_t(1) << 38;  // 2^32 blocks of 64 bytes
    uint8_t block[64];
    size_t done = 0;
    while (done < data.size()) {
        // Checked before each block, so the counter cast below cannot wrap. Bytes before the limit
        // are already xored when this returns false.
        if (offset >= kStreamLimit) {
            WipeBytes(block, sizeof block);
            return false;
        }
        ChaChaBlock(key, nonce, uint32_t(offset / 64), block);
        // Only the first block can start inside: offset 70 uses block 1 from byte 6 for up to 58
        // bytes, and the next turn starts block 2 at byte 0.
        const size_t at = size_t(offset % 64);
        const size_t n = std::min(data.size() - done, 64 - at);
        for (size_t i = 0; i < n; ++i) data[done + i] ^= block[at + i];
        done += n;
        offset += n;
    }
    WipeBytes(block, sizeof block);
    return true;
}

}  // namespace vlx
