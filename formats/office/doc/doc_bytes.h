#pragma once
// The bounded reader of the Word binary reader: every structure of a Word
// file is read through a view of a stream's bytes whose reads check their
// range and throw the reader's failure when they leave it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/exception.h"

namespace vlx {

// The reader's failure: a structure that does not fit its stream.
class EWordFormat : public Exception {
public:
    explicit EWordFormat(const std::string& what) : Exception("The Word document is damaged: " + what + ".") {}
};

class TDocBytes {
public:
    TDocBytes() = default;
    TDocBytes(const uint8_t* data, size_t size) : Data(data), Size(size) {}

    bool Has(size_t at, size_t n) const { return at <= Size && n <= Size - at; }
    void Need(size_t at, size_t n, const char* what = "a structure reaches past its stream") const {
        if (!Has(at, n)) throw EWordFormat(what);
    }
    uint8_t U8(size_t at) const {
        Need(at, 1);
        return Data[at];
    }
    uint16_t U16(size_t at) const {
        Need(at, 2);
        return uint16_t(Data[at] | Data[at + 1] << 8);
    }
    uint32_t U32(size_t at) const {
        Need(at, 4);
        return uint32_t(Data[at]) | uint32_t(Data[at + 1]) << 8 | uint32_t(Data[at + 2]) << 16 |
               uint32_t(Data[at + 3]) << 24;
    }
    int16_t S16(size_t at) const { return int16_t(U16(at)); }
    int32_t S32(size_t at) const { return int32_t(U32(at)); }
    TDocBytes Sub(size_t at, size_t n) const {
        Need(at, n);
        return TDocBytes(Data + at, n);
    }

    const uint8_t* Data = nullptr;
    size_t Size = 0;
};

}  // namespace vlx
