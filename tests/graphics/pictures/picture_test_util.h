/*
 * Builds byte sequences, moves them into and out of memory streams, and reads pixels and
 * little-endian numbers back. TBytes appends to one vector and returns itself, so a file layout
 * can be written as one chain of calls.
 */
#pragma once
// Helpers for picture tests: byte builders, streams over bytes, pixels.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/streams.h"
#include "graphics/pictures/bitmaps.h"

namespace vlx::testing_pictures {

struct TBytes {
    std::vector<uint8_t> Data;

    TBytes& U8(uint32_t v) {
        Data.push_back(uint8_t(v));
        return *this;
    }
    // The low byte goes first, and U8 keeps only the low eight bits, so no masking is needed:
    // 0x1234 is stored as 34 12.
    TBytes& LE16(uint32_t v) { return U8(v).U8(v >> 8); }
    TBytes& LE32(uint32_t v) { return LE16(v).LE16(v >> 16); }
    TBytes& BE32(uint32_t v) { return U8(v >> 24).U8(v >> 16).U8(v >> 8).U8(v); }
    TBytes& Raw(const std::vector<uint8_t>& b) {
        Data.insert(Data.end(), b.begin(), b.end());
        return *this;
    }
    // Stops at the terminating zero and does not store it; zero bytes have to come from U8 or
    // Zeros.
    TBytes& Text(const char* s) {
        while (*s) U8(uint8_t(*s++));
        return *this;
    }
    TBytes& Zeros(size_t n) {
        Data.insert(Data.end(), n, 0);
        return *this;
    }
    size_t Size() const { return Data.size(); }
};

// Replaces the old content and rewinds, since the position stands behind the data after writing
// and loading starts from the position.
inline void Fill(TMemoryStream& stream, const std::vector<uint8_t>& bytes) {
    stream.Clear();
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), int32_t(bytes.size()));
    stream.SetPosition(0);
}

inline std::vector<uint8_t> Contents(TMemoryStream& stream) {
    return std::vector<uint8_t>(stream.Memory, stream.Memory + stream.Size);
}

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The colour a bitmap shows at (x, y).
inline COLORREF Pixel(TBitmap* bitmap, int x, int y) { return bitmap->GetCanvas()->GetPixel(x, y) & 0xFFFFFF; }

// Least significant byte first; all four bytes from `at` on must lie inside the vector.
inline uint32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
inline uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

}  // namespace vlx::testing_pictures
