#pragma once
// TMemory: a growable byte buffer with typed little-endian appends, and a
// per-thread pool of buffers.
//
// Growth gives power-of-two capacities from 64 bytes up to 2^30 bytes; a
// larger size raises EOutOfMemory, as does a failed allocation, and the
// buffer keeps its old block and size then. Capacity never shrinks except to
// 0 (size 0 frees the block) or through Compact. Offsets are not checked in a release build;
// callers keep them inside 0..Size (VLX_CHECKED builds assert it).
//
// Blocks are std::malloc blocks: a block given to AttachBuffer must come from
// std::malloc, and the buffer frees it with std::free.
//
// An owner that keeps room of its own for short contents lends it with Lend:
// the buffer then holds its contents there, never frees that room, and moves
// them to a block of its own once they outgrow it. Capacity is negative
// while the buffer uses lent room (its size is -Capacity).

#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "foundation/assert.h"
#include "foundation/format.h"
#include "foundation/object.h"
#include "platform/types.h"

namespace vlx {

static_assert(std::endian::native == std::endian::little,
              "buffers store multi-byte values in host order, which must be little-endian");

class TMemory : public TObject {
public:
    static constexpr int32_t kMinCapacity = 64;
    static constexpr int32_t kMaxCapacity = int32_t(1) << 30;
    // The most bytes one formatted append adds.
    static constexpr int32_t kMaxFormatBytes = 4095;

    TMemory() = default;
    ~TMemory() override;

    uint8_t* Data = nullptr;  // valid only while Capacity is not 0
    int32_t Size = 0;
    int32_t Capacity = 0;  // negative: lent room of -Capacity bytes

    // The bytes the buffer can hold without growing.
    int32_t Room() const { return Capacity < 0 ? -Capacity : Capacity; }
    // True while the contents lie in room that the buffer was lent.
    bool InLentRoom() const { return Capacity < 0; }

    // Contents := a copy of source's contents.
    virtual void Assign(const TMemory& source);
    // A new buffer holding a copy; the caller owns it.
    TMemory* Clone() const;

    void SetSize(int32_t n);
    void EnsureSize(int32_t n) {
        if (Size < n) SetSize(n);
    }
    // Adds n bytes at the end and returns the address of the first; their
    // contents are not set.
    uint8_t* Extend(int32_t n) {
        if (n >= 0 && n <= Capacity - Size) {
            uint8_t* p = Data + Size;
            Size += n;
            return p;
        }
        return ExtendSlow(n);
    }
    // Exchanges the contents (block, size and capacity) with other's; where
    // either holds its contents in lent room, the contents are copied.
    void Swap(TMemory& other) {
        if (InLentRoom() || other.InLentRoom()) return SwapCopying(other);
        std::swap(Data, other.Data);
        std::swap(Size, other.Size);
        std::swap(Capacity, other.Capacity);
    }
    // Moves the contents into a block of exactly Size bytes, giving back the
    // room growth left; for buffers that are kept long and seldom grow. The
    // next growth starts from the power-of-two capacities again.
    void Compact();
    // The buffer takes ownership of a std::malloc block of n bytes, which
    // becomes its whole contents (Size = Capacity = n).
    void AttachBuffer(void* block, int32_t n);
    // The buffer holds its contents in the n bytes at room, which its owner
    // keeps for as long as the buffer lives and which the contents must fit
    // (they are copied there); a block of its own is freed.
    void Lend(uint8_t* room, int32_t n);

    void AssignData(const void* p, int32_t n);
    void AssignString(std::string_view s);
    void AssignWideString(std::u16string_view w);
    // Inserts n bytes from p at offset pos; the bytes from pos move up.
    void Insert(const void* p, int32_t pos, int32_t n);
    // Removes n bytes at pos; removing everything frees the block.
    void Delete(int32_t pos, int32_t n);

    // Contents := the whole file (empty when it cannot be opened); writes the
    // contents to a created or truncated file (nothing when it cannot be
    // created). Defined with the file streams.
    void LoadFromFile(std::u16string_view fileName);
    void SaveToFile(std::u16string_view fileName) const;

    // Appends at the end; multi-byte values little-endian. The single-value
    // appends return the address of the appended bytes.
    uint8_t* AppendByte(uint8_t b) {
        uint8_t* p = Extend(1);
        *p = b;
        return p;
    }
    uint8_t* AppendWord(uint16_t w) {
        uint8_t* p = Extend(2);
        std::memcpy(p, &w, 2);
        return p;
    }
    uint8_t* AppendInt(int32_t i) {
        uint8_t* p = Extend(4);
        std::memcpy(p, &i, 4);
        return p;
    }
    void AppendCR() { AppendByte(13); }
    void AppendCRCR() { AppendWord(0x0D0D); }
    void AppendWordByte(uint16_t w, uint8_t b) {
        uint8_t* p = Extend(3);
        std::memcpy(p, &w, 2);
        p[2] = b;
    }
    void AppendWordPair(uint16_t lo, uint16_t hi) {
        uint8_t* p = Extend(4);
        std::memcpy(p, &lo, 2);
        std::memcpy(p + 2, &hi, 2);
    }
    void AppendByteInt(uint8_t b, int32_t i) {
        uint8_t* p = Extend(5);
        p[0] = b;
        std::memcpy(p + 1, &i, 4);
    }
    void AppendIntByte(int32_t i, uint8_t b) {
        uint8_t* p = Extend(5);
        std::memcpy(p, &i, 4);
        p[4] = b;
    }
    void AppendIntPair(int32_t a, int32_t b) {
        uint8_t* p = Extend(8);
        std::memcpy(p, &a, 4);
        std::memcpy(p + 4, &b, 4);
    }
    void Append(const void* p, int32_t n);
    void AppendMemory(const TMemory& m) { Append(m.Data, m.Size); }
    void AppendString(std::string_view s);
    // A NUL-terminated 8-bit string without its NUL; nil appends nothing.
    void AppendPChar(const char* p);
    // UTF-16 units, 2 bytes each, no terminator.
    void AppendWideString(std::u16string_view w);
    // The text of the general formatter, cut to at most 4095 bytes.
    void AppendFormat(std::string_view fmt, std::initializer_list<TFormatArg> args);
    void AppendFormatStr(std::string_view fmt, std::string_view s) { AppendFormat(fmt, {s}); }
    void AppendFormatInt(std::string_view fmt, int32_t n) { AppendFormat(fmt, {n}); }

private:
    uint8_t* ExtendSlow(int32_t n);
    void SwapCopying(TMemory& other);
};

// Creation. The caller owns the result.
TMemory* NewMemory();
// Size n; contents not cleared.
TMemory* NewMemorySized(int32_t n);
TMemory* NewMemoryFromWideString(std::u16string_view w);
// Filled by TMemory::LoadFromFile. Defined with the file streams.
TMemory* NewMemoryFromFile(std::u16string_view fileName);

// The buffer pool. Each thread has its own; a buffer given back on another
// thread than the one that took it joins that thread's pool. A thread's pool
// is freed when the thread ends.
//
// An empty buffer (Size 0); a new one has a 64 KB block.
TMemory* AcquireMemory();
// A buffer of Size n: the most recently pooled one that is large enough, with
// its old contents, else AcquireMemory grown to n.
TMemory* AcquireMemorySized(int32_t n);
// Gives m back (nil is ignored); a buffer of more than 4 MB is freed instead.
// The caller must not touch m afterwards.
void RecycleMemory(TMemory* m);
// Buffers held by this thread's pool (for tests and housekeeping).
int32_t PooledMemoryCount();

// Frees the global memory block the variable holds (nothing for nullptr)
// and leaves the variable nullptr.
void FreeGlobalAndNil(HGLOBAL& block);

}  // namespace vlx
