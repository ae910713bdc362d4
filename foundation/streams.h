#pragma once
// Streams: sequential byte transfer between the program and files, memory
// blocks and built-in resources. Sizes, positions and counts are signed
// 32-bit values; a file of 2 GiB or more is refused with a clear error.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/object.h"
#include "platform/ole/istream.h"
#include "platform/types.h"

namespace vlx {

class TComponent;

enum TSeekOrigin : int32_t { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

class TStream : public TObject {
public:
    virtual void SetSize(int32_t newSize);
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int32_t Seek(int32_t offset, int32_t origin) = 0;

    int32_t GetPosition() { return Seek(0, soFromCurrent); }
    void SetPosition(int32_t position) { Seek(position, soFromBeginning); }
    int32_t GetSize();

    // Transfers exactly count bytes or raises the silent abort.
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
    // Copies count bytes from source (count 0: the whole source from its
    // start); returns the count.
    int32_t CopyFrom(TStream& source, int32_t count);
    // Reads binary form data from the position into instance (a component of
    // the registered class the data names when instance is nullptr) and
    // returns it; raises EReadError when the data cannot be read.
    TComponent* ReadComponent(TComponent* instance);
};

// File-stream modes: fmCreate, or an access value ORed with a sharing value.
inline constexpr uint16_t fmCreate = 0xFFFF;
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;

// A stream over a file. Open modes never raise: a file that cannot be opened
// reads as empty (Handle is INVALID_HANDLE_VALUE), which readers of optional
// files rely on. fmCreate writes to a fresh file beside the target that
// replaces the target only when the stream is closed without failure, so a
// failed or abandoned write leaves the old file intact; it raises EFileError
// when the file cannot be created.
class TFileStream final : public TStream {
public:
    TFileStream(std::u16string_view fileName, uint16_t mode);
    ~TFileStream() override;

    void SetSize(int32_t newSize) override;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;

    // Finishes a created file: flushes it and puts it in place of the target.
    // Raises EFileError when that fails (the old file stays). Open modes just
    // close the handle.
    void Close();
    // Drops a created file without touching the target.
    void Abandon();

    bool IsOpen() const { return Handle != INVALID_HANDLE_VALUE; }
    const std::u16string& FileName() const { return fileName; }

    HANDLE Handle = INVALID_HANDLE_VALUE;

private:
    // A write to a created file failed: it will not replace the target.
    void Fail();

    std::u16string fileName;
    std::u16string tempName;  // the replacement file while creating
    bool creating = false;
    bool failed = false;
    std::string failureReason;  // the system's reason for the first failed write
    int uncaughtAtStart = 0;
};

// fmCreate, but nullptr instead of an exception when the file cannot be made.
TFileStream* TryCreateFileStream(std::u16string_view fileName);

class TCustomMemoryStream : public TStream {
public:
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Seek(int32_t offset, int32_t origin) override;
    // Points the stream at a block it does not own (position unchanged).
    void SetPointer(void* memory, int32_t size);

    uint8_t* Memory = nullptr;
    int32_t Size = 0;
    int32_t Position = 0;
};

class TMemoryStream : public TCustomMemoryStream {
public:
    ~TMemoryStream() override;

    void SetSize(int32_t newSize) override;
    int32_t Write(const void* buffer, int32_t count) override;
    void Clear();
    void SetCapacity(int32_t newCapacity);

    int32_t Capacity = 0;

protected:
    // Grows or shrinks the block to newCapacity rounded up to 8192 bytes.
    virtual uint8_t* Realloc(int32_t& newCapacity);
};

TMemoryStream* NewMemoryStream();

// A stream over a built-in resource, read in place; writes do nothing. A
// missing resource gives a stream of size 0.
class TResourceStream final : public TCustomMemoryStream {
public:
    TResourceStream(std::u16string_view name, std::u16string_view resType);
    int32_t Write(const void* buffer, int32_t count) override;
};

// Exposes a stream as a COM IStream. The adapter never frees the stream; it
// frees itself when its reference count drops to 0 (it starts at 1).
class TStreamAdapter final : public IStream {
public:
    explicit TStreamAdapter(TStream* stream) : Stream(stream) {}

    HRESULT QueryInterface(const GUID_OLE& iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
    HRESULT Seek(LONGLONG dlibMove, DWORD dwOrigin, ULONGLONG* plibNewPosition) override;
    HRESULT SetSize(ULONGLONG libNewSize) override;
    HRESULT CopyTo(IStream* pstm, ULONGLONG cb, ULONGLONG* pcbRead, ULONGLONG* pcbWritten) override;
    HRESULT Commit(DWORD grfCommitFlags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(ULONGLONG libOffset, ULONGLONG cb, DWORD dwLockType) override;
    HRESULT UnlockRegion(ULONGLONG libOffset, ULONGLONG cb, DWORD dwLockType) override;
    HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
    HRESULT Clone(IStream** ppstm) override;

    TStream* Stream;

private:
    ULONG refCount = 1;
};

}  // namespace vlx
