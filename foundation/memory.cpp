#include "foundation/memory.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "foundation/exception.h"
#include "foundation/list.h"
#include "platform/kernel/global_memory.h"

namespace vlx {

namespace {

// A byte count from a size_t, refused when no buffer could hold it.
int32_t CheckedBytes(size_t n) {
    if (n > size_t(TMemory::kMaxCapacity)) OutOfMemoryError();
    return int32_t(n);
}

// Where p lies inside [data, data + capacity), its offset; else -1. Lets the
// copying operations take a source inside the buffer's own block, which
// growing may move.
int64_t OffsetInside(const void* p, const uint8_t* data, int32_t capacity) {
    if (!p || !data) return -1;
    const auto a = reinterpret_cast<uintptr_t>(p);
    const auto b = reinterpret_cast<uintptr_t>(data);
    return a >= b && a < b + uintptr_t(capacity) ? int64_t(a - b) : -1;
}

}  // namespace

TMemory::~TMemory() {
    if (Capacity > 0) std::free(Data);
}

void TMemory::Assign(const TMemory& source) {
    if (&source == this) return;
    AssignData(source.Data, source.Size);
}

TMemory* TMemory::Clone() const {
    auto* m = new TMemory;
    try {
        m->Assign(*this);
    } catch (...) {
        delete m;
        throw;
    }
    return m;
}

void TMemory::SetSize(int32_t n) {
    if (n == Size) return;
    if (n == 0) {
        // Lent room stays for the next contents.
        if (InLentRoom()) {
            Size = 0;
            return;
        }
        if (Capacity != 0) std::free(Data);
        Data = nullptr;
        Size = 0;
        Capacity = 0;
        return;
    }
    if (n > 0 && n <= Room()) {
        Size = n;
        return;
    }
    // A negative size can only come from an overflowed computation; refuse
    // it like a size beyond the largest buffer, before touching anything.
    if (n < 0 || n > kMaxCapacity) OutOfMemoryError();
    const int32_t newCapacity = int32_t(std::bit_ceil(uint32_t(std::max(n, kMinCapacity))));
    uint8_t* block;
    if (InLentRoom()) {
        // The contents leave the lent room, which stays as it was.
        block = static_cast<uint8_t*>(std::malloc(size_t(newCapacity)));
        if (!block) OutOfMemoryError();
        if (Size > 0) std::memcpy(block, Data, size_t(Size));
    } else {
        // On failure realloc leaves the old block as it was.
        block = static_cast<uint8_t*>(std::realloc(Capacity != 0 ? Data : nullptr, size_t(newCapacity)));
        if (!block) OutOfMemoryError();
    }
    Data = block;
    Capacity = newCapacity;
    Size = n;
}

uint8_t* TMemory::ExtendSlow(int32_t n) {
    VLX_ASSERT(n >= 0);
    const int64_t newSize = int64_t(Size) + n;
    if (n < 0 || newSize > kMaxCapacity) OutOfMemoryError();
    const int32_t old = Size;
    SetSize(int32_t(newSize));
    return Data + old;
}

void TMemory::Compact() {
    if (Capacity == Size || InLentRoom()) return;
    if (Size == 0) {
        std::free(Data);
        Data = nullptr;
        Capacity = 0;
        return;
    }
    // A fresh block rather than a shrinking realloc: the large block goes
    // back whole to the allocator, where the next buffer of its size finds it.
    auto* block = static_cast<uint8_t*>(std::malloc(size_t(Size)));
    if (!block) return;  // the larger block serves as well
    std::memcpy(block, Data, size_t(Size));
    std::free(Data);
    Data = block;
    Capacity = Size;
}

void TMemory::AttachBuffer(void* block, int32_t n) {
    VLX_ASSERT(n >= 0);
    SetSize(0);
    if (n <= 0) {
        // An empty buffer owns no block; do not lose this one.
        std::free(block);
        return;
    }
    Data = static_cast<uint8_t*>(block);
    Size = n;
    Capacity = n;
}

void TMemory::Lend(uint8_t* room, int32_t n) {
    VLX_ASSERT(room && n > 0 && Size <= n);
    if (Data == room) return;
    if (Size > 0) std::memmove(room, Data, size_t(Size));
    if (Capacity > 0) std::free(Data);
    Data = room;
    Capacity = -n;
}

void TMemory::SwapCopying(TMemory& other) {
    if (&other == this) return;
    // Lent room cannot change hands: the contents cross through copies.
    TMemory mine, theirs;
    mine.AssignData(Data, Size);
    theirs.AssignData(other.Data, other.Size);
    AssignData(theirs.Data, theirs.Size);
    other.AssignData(mine.Data, mine.Size);
}

void TMemory::AssignData(const void* p, int32_t n) {
    VLX_ASSERT(n >= 0);
    const int64_t inside = OffsetInside(p, Data, Room());
    SetSize(n);
    if (n <= 0) return;
    const void* src = inside >= 0 ? Data + inside : p;
    std::memmove(Data, src, size_t(n));
}

void TMemory::AssignString(std::string_view s) { AssignData(s.data(), CheckedBytes(s.size())); }

void TMemory::AssignWideString(std::u16string_view w) {
    if (w.size() > size_t(kMaxCapacity) / 2) OutOfMemoryError();
    AssignData(w.data(), int32_t(w.size() * 2));
}

void TMemory::Insert(const void* p, int32_t pos, int32_t n) {
    VLX_ASSERT(pos >= 0 && pos <= Size && n >= 0);
    if (n <= 0) return;
    if (OffsetInside(p, Data, Room()) >= 0) {
        // The source lies in this buffer, which growing and moving would
        // change under it: insert from a copy.
        const std::string copy(static_cast<const char*>(p), size_t(n));
        Insert(copy.data(), pos, n);
        return;
    }
    const int32_t old = Size;
    Extend(n);
    std::memmove(Data + pos + n, Data + pos, size_t(old - pos));
    std::memcpy(Data + pos, p, size_t(n));
}

void TMemory::Delete(int32_t pos, int32_t n) {
    VLX_ASSERT(pos >= 0 && n >= 0 && int64_t(pos) + n <= Size);
    if (n <= 0) return;
    std::memmove(Data + pos, Data + pos + n, size_t(Size - pos - n));
    SetSize(Size - n);
}

void TMemory::Append(const void* p, int32_t n) {
    VLX_ASSERT(n >= 0);
    if (n <= 0) return;
    const int64_t inside = OffsetInside(p, Data, Room());
    uint8_t* dest = Extend(n);
    std::memcpy(dest, inside >= 0 ? Data + inside : p, size_t(n));
}

void TMemory::AppendString(std::string_view s) {
    if (!s.empty()) Append(s.data(), CheckedBytes(s.size()));
}

void TMemory::AppendPChar(const char* p) {
    if (p) AppendString(std::string_view(p));
}

void TMemory::AppendWideString(std::u16string_view w) {
    if (w.empty()) return;
    if (w.size() > size_t(kMaxCapacity) / 2) OutOfMemoryError();
    Append(w.data(), int32_t(w.size() * 2));
}

void TMemory::AppendFormat(std::string_view fmt, std::initializer_list<TFormatArg> args) {
    const std::string text = Format(fmt, args);
    Append(text.data(), int32_t(std::min<size_t>(text.size(), kMaxFormatBytes)));
}

TMemory* NewMemory() { return new TMemory; }

TMemory* NewMemorySized(int32_t n) {
    auto* m = new TMemory;
    try {
        m->SetSize(n);
    } catch (...) {
        delete m;
        throw;
    }
    return m;
}

TMemory* NewMemoryFromWideString(std::u16string_view w) {
    auto* m = new TMemory;
    try {
        m->AssignWideString(w);
    } catch (...) {
        delete m;
        throw;
    }
    return m;
}

// ---------------------------------------------------------------------------
// The buffer pool. Each thread owns one, so the download threads that take
// buffers never share a pool with the UI thread and no lock is needed. The
// pool of a thread frees its buffers when the thread ends.

namespace {

constexpr int32_t kPoolBufferCapacity = 65536;
constexpr int32_t kPoolKeepLimit = 4 * 1024 * 1024;

// Set when this thread's pool has been destroyed (thread or program ending);
// buffers given back after that are simply freed.
thread_local bool tMemoryPoolGone = false;

struct TMemoryPool {
    TList Buffers;

    ~TMemoryPool() {
        for (int32_t i = Buffers.Count - 1; i >= 0; --i) delete Buffers.ItemAs<TMemory>(i);
        Buffers.Clear();
        tMemoryPoolGone = true;
    }
};

TMemoryPool* MemoryPool() {
    if (tMemoryPoolGone) return nullptr;
    thread_local TMemoryPool pool;
    return &pool;
}

}  // namespace

TMemory* AcquireMemory() {
    TMemoryPool* pool = MemoryPool();
    TMemory* m;
    if (!pool || pool->Buffers.Count == 0) {
        m = NewMemorySized(kPoolBufferCapacity);
    } else {
        m = pool->Buffers.ItemAs<TMemory>(pool->Buffers.Count - 1);
        pool->Buffers.DeleteLast();
    }
    // The block and its capacity stay.
    m->Size = 0;
    return m;
}

TMemory* AcquireMemorySized(int32_t n) {
    VLX_ASSERT(n >= 0);
    if (TMemoryPool* pool = MemoryPool()) {
        for (int32_t i = pool->Buffers.Count - 1; i >= 0; --i) {
            auto* m = pool->Buffers.ItemAs<TMemory>(i);
            if (m->Capacity >= n) {
                pool->Buffers.Delete(i);
                m->Size = n;
                return m;
            }
        }
    }
    TMemory* m = AcquireMemory();
    try {
        m->SetSize(n);
    } catch (...) {
        RecycleMemory(m);
        throw;
    }
    return m;
}

void RecycleMemory(TMemory* m) {
    if (!m) return;
    TMemoryPool* pool = MemoryPool();
    if (!pool || m->Capacity > kPoolKeepLimit) {
        delete m;
        return;
    }
    pool->Buffers.Add(m);
}

int32_t PooledMemoryCount() {
    const TMemoryPool* pool = MemoryPool();
    return pool ? pool->Buffers.Count : 0;
}

void FreeGlobalAndNil(HGLOBAL& block) {
    if (!block) return;
    GlobalFree(block);
    block = nullptr;
}

}  // namespace vlx
