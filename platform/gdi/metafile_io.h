#pragma once
// Little-endian fields of metafile records: a writer that appends them and a
// bounded reader over one record whose reads past the record's end throw
// TBadRecord, so that every record handler reads only what it was given.

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vlx::platform::gdi {

// A record (or a metafile) that does not hold what it claims.
class TBadRecord final : public std::runtime_error {
public:
    TBadRecord() : std::runtime_error("malformed metafile record") {}
};

class TLeWriter final {
public:
    explicit TLeWriter(std::vector<uint8_t>& out) : Out_(out) {}

    size_t Size() const { return Out_.size(); }
    void U8(uint8_t v) { Out_.push_back(v); }
    void U16(uint16_t v) {
        Out_.push_back(uint8_t(v));
        Out_.push_back(uint8_t(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) Out_.push_back(uint8_t(v >> (8 * i)));
    }
    void I16(int16_t v) { U16(uint16_t(v)); }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        Out_.insert(Out_.end(), p, p + n);
    }
    void Zeros(size_t n) { Out_.insert(Out_.end(), n, 0); }
    // n more bytes (0) for the caller to fill in place; the address holds
    // until the next write.
    uint8_t* Extend(size_t n) {
        const size_t at = Out_.size();
        Out_.resize(at + n);
        return Out_.data() + at;
    }
    // Room for n more bytes without moving the data while they are written.
    void Reserve(size_t n) { Out_.reserve(Out_.size() + n); }
    void Align(size_t unit) {
        while (Out_.size() % unit) Out_.push_back(0);
    }
    void Patch32(size_t offset, uint32_t v) {
        for (int i = 0; i < 4; ++i) Out_[offset + size_t(i)] = uint8_t(v >> (8 * i));
    }
    void Patch16(size_t offset, uint16_t v) {
        Out_[offset] = uint8_t(v);
        Out_[offset + 1] = uint8_t(v >> 8);
    }

private:
    std::vector<uint8_t>& Out_;
};

class TLeReader final {
public:
    TLeReader(const uint8_t* data, size_t size) : Data_(data), Size_(size) {}

    size_t Size() const { return Size_; }
    const uint8_t* Data() const { return Data_; }
    // Throws unless `n` bytes from `offset` lie inside the data.
    void Need(size_t offset, size_t n) const {
        if (offset > Size_ || n > Size_ - offset) throw TBadRecord();
    }
    bool Has(size_t offset, size_t n) const { return offset <= Size_ && n <= Size_ - offset; }
    const uint8_t* At(size_t offset, size_t n) const {
        Need(offset, n);
        return Data_ + offset;
    }
    uint8_t U8(size_t offset) const { return *At(offset, 1); }
    uint16_t U16(size_t offset) const {
        const uint8_t* p = At(offset, 2);
        return uint16_t(p[0] | p[1] << 8);
    }
    uint32_t U32(size_t offset) const {
        const uint8_t* p = At(offset, 4);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    int16_t I16(size_t offset) const { return int16_t(U16(offset)); }
    int32_t I32(size_t offset) const { return int32_t(U32(offset)); }
    float F32(size_t offset) const {
        const uint32_t bits = U32(offset);
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // The bytes of an (offset, size) pair that a record gives for data it carries.
    const uint8_t* Block(uint64_t offset, uint64_t n) const {
        if (offset > Size_ || n > Size_ - offset) throw TBadRecord();
        return Data_ + offset;
    }

private:
    const uint8_t* Data_;
    size_t Size_;
};

}  // namespace vlx::platform::gdi
