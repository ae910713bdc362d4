// Byte sources under compound files: a file handle, a read-only memory
// block, or a private growing memory block.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ole/storage.h"

// Gives compound-file code one byte-addressed interface over a file handle or a block of memory. A
// shared base keeps the reference count and answers interface queries and Stat, while the derived
// classes read, write and size the data. The memory version works either on a borrowed block that
// refuses writes or on its own block that grows. An object starts with one reference, which passes
// to the caller of the creating function. The handle and the borrowed block stay the caller's and
// have to outlive the object.
const GUID_OLE IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const GUID_OLE IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const GUID_OLE IID_IStorage = {0x0000000B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const GUID_OLE IID_ILockBytes = {0x0000000A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const GUID_OLE IID_IPropertySetStorage = {0x0000013A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// A request for 0 bytes still allocates 1, so a null result means that memory ran out and nothing
// else.
LPVOID CoTaskMemAlloc(size_t cb) { return std::malloc(cb ? cb : 1); }
void CoTaskMemFree(LPVOID pv) { std::free(pv); }

namespace {

bool SameGuid(const GUID_OLE& a, const GUID_OLE& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

class TLockBytesBase : public ILockBytes {
public:
    HRESULT QueryInterface(const GUID_OLE& iid, void** object) override {
        if (!object) return E_POINTER;
        if (SameGuid(iid, IID_IUnknown) || SameGuid(iid, IID_ILockBytes)) {
            *object = static_cast<ILockBytes*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++Refs; }
    ULONG Release() override {
        // The count is taken from the atomic decrement itself; reading Refs again after it could
        // touch an object that another thread has already deleted.
        const ULONG left = --Refs;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Flush() override { return S_OK; }
    HRESULT LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return S_OK; }
    HRESULT UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return S_OK; }
    HRESULT Stat(STATSTG* stat, DWORD) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        stat->type = STGTY_LOCKBYTES;
        stat->cbSize = Size();
        return S_OK;
    }
    virtual ULONGLONG Size() = 0;

private:
    std::atomic<ULONG> Refs{1};
};

// No destructor closes File: the caller keeps the handle and must leave it open until the last
// Release. Transfers share the handle's single file pointer, so calls must not overlap.
class THandleLockBytes final : public TLockBytesBase {
public:
    explicit THandleLockBytes(HANDLE file) : File(file) {}
    // Reads and writes leave the handle's file pointer where its owner had
    // it, so that a file the program reads itself can be looked at as a
    // compound file in between.
    HRESULT ReadAt(ULONGLONG offset, void* pv, ULONG cb, ULONG* read) override {
        if (read) *read = 0;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        LARGE_INTEGER kept{};
        if (!Seek(offset, kept)) return STG_E_SEEKERROR;
        DWORD got = 0;
        const BOOL ok = ReadFile(File, pv, cb, &got, nullptr);
        // Once Seek has succeeded, the pointer has to go back on success and failure alike, so the
        // result of ReadFile waits in ok until that is done.
        Restore(kept);
        if (!ok) return STG_E_READFAULT;
        if (read) *read = got;
        return S_OK;
    }
    HRESULT WriteAt(ULONGLONG offset, const void* pv, ULONG cb, ULONG* written) override {
        if (written) *written = 0;
        LARGE_INTEGER kept{};
        if (!Seek(offset, kept)) return STG_E_SEEKERROR;
        DWORD put = 0;
        const BOOL ok = WriteFile(File, pv, cb, &put, nullptr);
        Restore(kept);
        if (!ok || put != cb) return STG_E_WRITEFAULT;
        if (written) *written = put;
        return S_OK;
    }
    HRESULT Flush() override { return FlushFileBuffers(File) ? S_OK : STG_E_WRITEFAULT; }
    HRESULT SetSize(ULONGLONG cb) override {
        LARGE_INTEGER at{};
        at.QuadPart = LONGLONG(cb);
        if (!SetFilePointerEx(File, at, nullptr, FILE_BEGIN) || !SetEndOfFile(File)) return STG_E_MEDIUMFULL;
        return S_OK;
    }
    ULONGLONG Size() override {
        LARGE_INTEGER size{};
        return GetFileSizeEx(File, &size) ? ULONGLONG(size.QuadPart) : 0;
    }

private:
    bool Seek(ULONGLONG offset, LARGE_INTEGER& kept) {
        LARGE_INTEGER zero{}, at{};
        if (!SetFilePointerEx(File, zero, &kept, FILE_CURRENT)) return false;
        at.QuadPart = LONGLONG(offset);
        return SetFilePointerEx(File, at, nullptr, FILE_BEGIN) != 0;
    }
    void Restore(const LARGE_INTEGER& kept) { (void)SetFilePointerEx(File, kept, nullptr, FILE_BEGIN); }

    HANDLE File;
};

// Owned picks the mode: false reads Data and Bytes, which belong to the caller; true reads and
// writes Block and Used. In the first mode Block stays null, so the destructor's free does
// nothing.
class TMemoryLockBytes final : public TLockBytesBase {
public:
    TMemoryLockBytes(const uint8_t* data, size_t size) : Data(data), Bytes(size) {}
    TMemoryLockBytes() = default;
    ~TMemoryLockBytes() override { std::free(Block); }
    TMemoryLockBytes(const TMemoryLockBytes&) = delete;
    TMemoryLockBytes& operator=(const TMemoryLockBytes&) = delete;
    HRESULT ReadAt(ULONGLONG offset, void* pv, ULONG cb, ULONG* read) override {
        if (read) *read = 0;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        const size_t size = Owned ? Used : Bytes;
        const uint8_t* base = Owned ? Block : Data;
        // Reading at or past the end succeeds with 0 bytes. The test also keeps size - offset from
        // wrapping: with 10 bytes, a read of 4 at offset 8 gives min(4, 2) = 2.
        if (offset >= size) return S_OK;
        const size_t n = size_t(std::min<ULONGLONG>(cb, size - offset));
        std::memcpy(pv, base + offset, n);
        if (read) *read = ULONG(n);
        return S_OK;
    }
    HRESULT WriteAt(ULONGLONG offset, const void* pv, ULONG cb, ULONG* written) override {
        if (written) *written = 0;
        if (!Owned) return STG_E_ACCESSDENIED;
        if (offset + cb > (ULONGLONG(1) << 32)) return STG_E_MEDIUMFULL;
        // Only a write that ends past Used resizes. With 10 bytes used, writing 4 at offset 50
        // makes the size 54 and zeroes bytes 10 to 49, and the copy below fills 50 to 53.
        if (offset + cb > Used && !Resize(size_t(offset + cb), size_t(offset))) return STG_E_MEDIUMFULL;
        if (cb) std::memcpy(Block + offset, pv, cb);
        if (written) *written = cb;
        return S_OK;
    }
    HRESULT SetSize(ULONGLONG cb) override {
        if (!Owned) return STG_E_ACCESSDENIED;
        if (cb > (ULONGLONG(1) << 32)) return STG_E_MEDIUMFULL;
        return Resize(size_t(cb), size_t(cb)) ? S_OK : STG_E_MEDIUMFULL;
    }
    ULONGLONG Size() override { return Owned ? Used : Bytes; }

    const uint8_t* Data = nullptr;
    size_t Bytes = 0;
    bool Owned = false;
    // The private block grows by half again through realloc, which moves a
    // large block by remapping its pages, not by copying them: a file
    // written into memory takes about its own size, not twice it.
    uint8_t* Block = nullptr;
    size_t Used = 0, Capacity = 0;

private:
    // New bytes up to zeroTo read as zeros (the caller fills the rest).
    bool Resize(size_t size, size_t zeroTo) {
        if (size > Capacity) {
            // With a capacity of 100, a size of 101 grows the block to 150, while a size of 400
            // gets exactly 400.
            const size_t grown = std::max(size, Capacity + Capacity / 2);
            auto* block = static_cast<uint8_t*>(std::realloc(Block, grown));
            // A failed realloc leaves the old block valid, so Block is replaced only after this
            // check and the contents survive.
            if (!block) return false;
            Block = block;
            Capacity = grown;
        }
        // Shrinking leaves the old bytes in the block, so growing again has to clear them from
        // Used on.
        if (zeroTo > Used) std::memset(Block + Used, 0, std::min(size, zeroTo) - Used);
        Used = size;
        return true;
    }
};

}  // namespace

HRESULT CreateILockBytesOnHandle(HANDLE file, ILockBytes** pplkbyt) {
    if (!pplkbyt) return E_POINTER;
    *pplkbyt = nullptr;
    if (!file || file == INVALID_HANDLE_VALUE) return STG_E_INVALIDHANDLE;
    *pplkbyt = new THandleLockBytes(file);
    return S_OK;
}

HRESULT CreateILockBytesOnMemory(const void* data, size_t size, ILockBytes** pplkbyt) {
    if (!pplkbyt) return E_POINTER;
    *pplkbyt = nullptr;
    if (!data && size) return STG_E_INVALIDPOINTER;
    *pplkbyt = new TMemoryLockBytes(static_cast<const uint8_t*>(data), size);
    return S_OK;
}

HRESULT CreateILockBytesInMemory(ILockBytes** pplkbyt) {
    if (!pplkbyt) return E_POINTER;
    auto* bytes = new TMemoryLockBytes();
    bytes->Owned = true;
    *pplkbyt = bytes;
    return S_OK;
}

// The pointer is borrowed: a later write or SetSize that grows the block may move it, and the last
// Release frees it. A false result, for other byte sources or null, leaves both outputs untouched.
bool GetLockBytesMemory(ILockBytes* lockBytes, const uint8_t** data, size_t* size) {
    auto* memory = dynamic_cast<TMemoryLockBytes*>(lockBytes);
    if (!memory || !memory->Owned) return false;
    *data = memory->Block;
    *size = memory->Used;
    return true;
}
