/*
 * Byte streams with 32-bit positions over files, growing memory and program resources, an adapter
 * that offers such a stream as a COM IStream, and loading and saving of memory blocks. The base
 * class builds sizes, exact reads and writes and copying on the Read, Write and Seek of the
 * derived streams. A file stream in create mode writes to a temporary file, which replaces the
 * target when Close commits it; a failed write or an unwinding exception abandons it instead.
 * Callers that must know whether a save succeeded therefore call Close themselves, because the
 * destructor swallows its error. The adapter turns exceptions into result codes.
 */
#include "foundation/streams.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>

#include "foundation/component.h"
#include "foundation/exception.h"
#include "foundation/format.h"
#include "foundation/memory.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"
#include "platform/kernel/resources.h"

namespace vlx {

namespace {

// The largest size and position, 2147483647, so that both fit the int32_t of the stream interface.
constexpr int64_t kMaxStreamSize = std::numeric_limits<int32_t>::max();
constexpr int32_t kCopyChunk = 61440;

std::string Quoted(std::u16string_view fileName) { return Utf16ToUtf8(fileName); }

}  // namespace

// ---------------------------------------------------------------- TStream

void TStream::SetSize(int32_t) {}

// Measures by seeking to the end and back, so the position is unchanged afterwards as long as the
// stream can seek.
int32_t TStream::GetSize() {
    const int32_t position = Seek(0, soFromCurrent);
    const int32_t size = Seek(0, soFromEnd);
    Seek(position, soFromBeginning);
    return size;
}

// All or nothing for the caller: a short read ends in Abort, though the bytes that did arrive have
// been consumed. A count of 0 touches neither buffer nor stream.
void TStream::ReadBuffer(void* buffer, int32_t count) {
    if (count == 0) return;
    if (count < 0 || Read(buffer, count) != count) Abort();
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
    if (count == 0) return;
    if (count < 0 || Write(buffer, count) != count) Abort();
}

// A count of 0 means the whole source from its start; a positive count copies from the source's
// current position. Writing starts at this stream's current position in both cases. A negative
// count copies nothing and is returned as it came.
int32_t TStream::CopyFrom(TStream& source, int32_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    const int32_t chunk = count < kCopyChunk ? count : kCopyChunk;
    if (chunk <= 0) return count;
    // One buffer per thread, kept for later copies.
    thread_local std::unique_ptr<uint8_t[]> buffer;
    // Allocated at full chunk size even when the first copy is small, because later copies on this
    // thread reuse it.
    if (!buffer) buffer = std::make_unique<uint8_t[]>(kCopyChunk);
    int32_t remaining = count;
    while (remaining > 0) {
        // A count of 150000 goes in pieces of 61440, 61440 and 27120 bytes.
        const int32_t n = remaining < chunk ? remaining : chunk;
        source.ReadBuffer(buffer.get(), n);
        WriteBuffer(buffer.get(), n);
        remaining -= n;
    }
    return count;
}

// ------------------------------------------------------------ TFileStream

TFileStream::TFileStream(std::u16string_view name, uint16_t mode) : fileName(name) {
    if (mode == fmCreate) {
        creating = true;
        // A count rather than a yes or no: a stream made while another exception is already
        // unwinding can still commit, since only a rise above this number makes the destructor
        // abandon the file.
        uncaughtAtStart = std::uncaught_exceptions();
        // The name of the temporary file comes back in tempName and is needed later to commit or
        // abandon it.
        Handle = platform::CreateReplacementFile(fileName, tempName);
        if (Handle == INVALID_HANDLE_VALUE)
            throw EFileError(
                    WithReason(Format(Txt(TText::CannotCreateFile), {Quoted(fileName)}), platform::LastErrorText()));
        return;
    }
    DWORD access = GENERIC_READ;
    // The low two bits choose the access: 1 writes, 2 reads and writes, the rest read.
    switch (mode & 3) {
        case 1: access = GENERIC_WRITE; break;
        case 2: access = GENERIC_READ | GENERIC_WRITE; break;
        default: break;
    }
    DWORD share = 0;
    // The next four bits say what others may do meanwhile: a mode of 0x42 gives 4 here, so others
    // may read and write. Values without a case share nothing.
    switch ((mode >> 4) & 0xF) {
        case 2: share = FILE_SHARE_READ; break;
        case 3: share = FILE_SHARE_WRITE; break;
        case 4: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
        default: break;
    }
    std::u16string zName(fileName);
    Handle = CreateFileW(zName.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Handle == INVALID_HANDLE_VALUE) return;  // reads as an empty file
    LARGE_INTEGER size{};
    if (GetFileSizeEx(Handle, &size) && size.QuadPart > kMaxStreamSize) {
        // Closed by hand, because the destructor does not run for an object whose constructor
        // throws.
        CloseHandle(Handle);
        Handle = INVALID_HANDLE_VALUE;
        throw EFileError(Format(Txt(TText::FileTooLarge), {Quoted(fileName)}));
    }
}

TFileStream::~TFileStream() {
    if (creating && Handle != INVALID_HANDLE_VALUE) {
        // A stream dropped while an exception unwinds, or after a failed
        // write, must not replace the target with a partial file.
        if (failed || std::uncaught_exceptions() > uncaughtAtStart) {
            Abandon();
        } else {
            // An exception that left a destructor would end the program.
            try {
                Close();
            } catch (...) {
                // The target is intact; the caller that wanted to know
                // would have called Close itself.
            }
        }
        return;
    }
    if (Handle != INVALID_HANDLE_VALUE) CloseHandle(Handle);
}

// Commits a created file or closes an opened one. The handle is cleared before anything can throw,
// so a second call, or the destructor after a failed Close, finds nothing to do.
void TFileStream::Close() {
    if (Handle == INVALID_HANDLE_VALUE) return;
    HANDLE h = Handle;
    Handle = INVALID_HANDLE_VALUE;
    if (!creating) {
        CloseHandle(h);
        return;
    }
    // A write error the caller ignored surfaces here, with the reason kept from the first failure.
    if (failed) {
        platform::AbandonReplacementFile(h, tempName);
        throw EFileError(WithReason(Format(Txt(TText::ErrorWritingFile), {Quoted(fileName)}), failureReason));
    }
    if (!platform::CommitReplacementFile(h, tempName, fileName))
        throw EFileError(
                WithReason(Format(Txt(TText::ErrorWritingFile), {Quoted(fileName)}), platform::LastErrorText()));
}

// Gives up a created file without touching the target; a file opened in another mode is just
// closed. Like Close, it clears the handle first, so a repeated call does nothing.
void TFileStream::Abandon() {
    if (Handle == INVALID_HANDLE_VALUE) return;
    HANDLE h = Handle;
    Handle = INVALID_HANDLE_VALUE;
    if (creating)
        platform::AbandonReplacementFile(h, tempName);
    else
        CloseHandle(h);
}

void TFileStream::SetSize(int32_t newSize) {
    if (Handle == INVALID_HANDLE_VALUE) return;
    // SetEndOfFile cuts or extends the file at its pointer, so the seek has to come first. The
    // position stays at the new end.
    Seek(newSize, soFromBeginning);
    if (!SetEndOfFile(Handle)) Fail();
}

// Must run directly after the failing call, since it reads the system's last error. The first
// failure wins, and it is recorded for created files only, where it stops the commit.
void TFileStream::Fail() {
    if (!creating || failed) return;
    failed = true;
    failureReason = platform::LastErrorText();
}

// End of file, a read error and a closed stream look alike here: 0. Callers that need every byte
// compare the count, as ReadBuffer does.
int32_t TFileStream::Read(void* buffer, int32_t count) {
    if (Handle == INVALID_HANDLE_VALUE || count <= 0) return 0;
    DWORD done = 0;
    if (!ReadFile(Handle, buffer, static_cast<DWORD>(count), &done, nullptr)) return 0;
    return static_cast<int32_t>(done);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    if (Handle == INVALID_HANDLE_VALUE || count <= 0) return 0;
    // Positions are 32-bit: a write that would pass 2 GB stops short.
    const int64_t position = Seek(0, soFromCurrent);
    // At position 2147483000 a write of 1000 bytes is cut to 647. The sum is taken in 64 bits, so
    // it cannot overflow.
    if (position + count > kMaxStreamSize) count = static_cast<int32_t>(kMaxStreamSize - position);
    DWORD done = 0;
    if (count <= 0 || !WriteFile(Handle, buffer, static_cast<DWORD>(count), &done, nullptr)) {
        // No system call failed when the limit is already reached, so an error is set for Fail to
        // pick up.
        if (count <= 0) SetLastError(ERROR_FILE_TOO_LARGE);
        Fail();
        return 0;
    }
    if (static_cast<int32_t>(done) != count) Fail();
    return static_cast<int32_t>(done);
}

// Returns the position after the move. A target below 0 or above the limit is refused and the old
// position returned: in a file of 100 bytes, -20 from the end gives 80, while -120 leaves the
// pointer where it was.
int32_t TFileStream::Seek(int32_t offset, int32_t origin) {
    if (Handle == INVALID_HANDLE_VALUE) return 0;
    LARGE_INTEGER current{};
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(Handle, zero, &current, FILE_CURRENT)) return 0;
    int64_t base = 0;
    if (origin == soFromCurrent) {
        base = current.QuadPart;
    } else if (origin == soFromEnd) {
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(Handle, &size)) return static_cast<int32_t>(current.QuadPart);
        base = size.QuadPart;
    } else if (origin != soFromBeginning) {
        return static_cast<int32_t>(current.QuadPart);
    }
    const int64_t target = base + offset;
    if (target < 0 || target > kMaxStreamSize) return static_cast<int32_t>(current.QuadPart);
    LARGE_INTEGER move{};
    move.QuadPart = target;
    LARGE_INTEGER result{};
    if (!SetFilePointerEx(Handle, move, &result, FILE_BEGIN)) return static_cast<int32_t>(current.QuadPart);
    return static_cast<int32_t>(result.QuadPart);
}

// For callers that prefer nullptr to an exception when the file cannot be created; other
// exceptions pass through. The caller owns the stream.
TFileStream* TryCreateFileStream(std::u16string_view fileName) {
    try {
        return new TFileStream(fileName, fmCreate);
    } catch (const EFileError&) {
        return nullptr;
    }
}

// ---------------------------------------------------- TCustomMemoryStream

int32_t TCustomMemoryStream::Read(void* buffer, int32_t count) {
    if (Position < 0 || count < 0) return 0;
    // Seek may have put the position past the end, which makes this negative and the read empty.
    const int32_t available = Size - Position;
    if (available <= 0) return 0;
    const int32_t n = count < available ? count : available;
    std::memcpy(buffer, Memory + Position, static_cast<size_t>(n));
    Position += n;
    return n;
}

int32_t TCustomMemoryStream::Seek(int32_t offset, int32_t origin) {
    int64_t target = Position;
    switch (origin) {
        case soFromBeginning: target = offset; break;
        case soFromCurrent: target = int64_t(Position) + offset; break;
        case soFromEnd: target = int64_t(Size) + offset; break;
        default: break;
    }
    // Positions are not clamped to the size, only kept inside 32 bits.
    if (target >= std::numeric_limits<int32_t>::min() && target <= kMaxStreamSize)
        Position = static_cast<int32_t>(target);
    return Position;
}

// Takes the address as it is, without copying, and leaves Position alone; the memory must outlive
// its use by the stream.
void TCustomMemoryStream::SetPointer(void* memory, int32_t size) {
    Memory = static_cast<uint8_t*>(memory);
    Size = size;
}

// ---------------------------------------------------------- TMemoryStream

TMemoryStream::~TMemoryStream() { std::free(Memory); }

TMemoryStream* NewMemoryStream() { return new TMemoryStream(); }

// SetCapacity rounds its own copy of the number, so Size gets the exact value: a size of 100 has a
// capacity of 8192. A position past the new end is pulled back to it.
void TMemoryStream::SetSize(int32_t newSize) {
    if (newSize < 0) newSize = 0;
    SetCapacity(newSize);
    Size = newSize;
    if (newSize < Position) Position = newSize;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (Position < 0 || count < 0) return 0;
    const int64_t end = int64_t(Position) + count;
    if (end <= 0 || end > kMaxStreamSize) return 0;
    // Overwriting inside the present data leaves Size alone; only a write that passes the end
    // enlarges it.
    if (end > Size) {
        if (end > Capacity) SetCapacity(static_cast<int32_t>(end));
        Size = static_cast<int32_t>(end);
    }
    std::memcpy(Memory + Position, buffer, static_cast<size_t>(count));
    Position = static_cast<int32_t>(end);
    return count;
}

void TMemoryStream::Clear() {
    SetCapacity(0);
    Size = 0;
    Position = 0;
}

void TMemoryStream::SetCapacity(int32_t newCapacity) {
    // Realloc changes newCapacity to the rounded value, so it must run before Capacity is set. If
    // it throws, both members keep their old values.
    Memory = Realloc(newCapacity);
    Capacity = newCapacity;
}

uint8_t* TMemoryStream::Realloc(int32_t& newCapacity) {
    if (newCapacity > 0) {
        // Rounds up to a multiple of 8192: 1 becomes 8192 and 8193 becomes 16384. Many small
        // writes thus share one reallocation. The 64-bit sum lets a request near the limit be
        // caught instead of overflowing.
        const int64_t rounded = (int64_t(newCapacity) + 8191) & ~int64_t(8191);
        if (rounded > kMaxStreamSize) OutOfMemoryError();
        newCapacity = static_cast<int32_t>(rounded);
    } else {
        newCapacity = 0;
    }
    if (newCapacity == Capacity) return Memory;
    if (newCapacity == 0) {
        std::free(Memory);
        return nullptr;
    }
    void* block = std::realloc(Memory, static_cast<size_t>(newCapacity));
    if (!block) OutOfMemoryError();
    return static_cast<uint8_t*>(block);
}

// -------------------------------------------------------- TResourceStream

TResourceStream::TResourceStream(std::u16string_view name, std::u16string_view resType) {
    // The views need not end in a zero, which the resource calls expect, hence the copies.
    const std::u16string zName(name), zType(resType);
    HRSRC info = FindResourceW(nullptr, zName.c_str(), zType.c_str());
    if (!info) return;
    HGLOBAL data = LoadResource(nullptr, info);
    if (!data) return;
    const DWORD size = SizeofResource(nullptr, info);
    if (size > kMaxStreamSize) return;
    // The stream reads the resource in place; this memory is not the stream's to free.
    SetPointer(LockResource(data), static_cast<int32_t>(size));
}

// Resources are read-only: nothing is taken, so WriteBuffer with a positive count ends in Abort.
int32_t TResourceStream::Write(const void*, int32_t) { return 0; }

// --------------------------------------------------------- TStreamAdapter

HRESULT TStreamAdapter::QueryInterface(const GUID_OLE&, void** object) {
    // Only IUnknown and IStream are offered; callers of this program ask for
    // nothing else, so every request gets the stream itself.
    if (!object) return E_POINTER;
    *object = static_cast<IStream*>(this);
    // By the COM rules the pointer handed out carries a reference of its own, which the caller
    // releases.
    AddRef();
    return S_OK;
}

ULONG TStreamAdapter::AddRef() { return ++refCount; }

ULONG TStreamAdapter::Release() {
    // The count is kept in a local, because the member is gone once the object has deleted itself.
    const ULONG count = --refCount;
    if (count == 0) delete this;
    return count;
}

HRESULT TStreamAdapter::Read(void* pv, ULONG cb, ULONG* pcbRead) {
    if (!pv) return STG_E_INVALIDPOINTER;
    try {
        // Fewer bytes than asked for still count as S_OK; the caller learns the number from
        // pcbRead.
        const int32_t n = Stream->Read(pv, static_cast<int32_t>(cb > kMaxStreamSize ? kMaxStreamSize : cb));
        if (pcbRead) *pcbRead = static_cast<ULONG>(n);
        return S_OK;
    } catch (...) {
        return S_FALSE;
    }
}

HRESULT TStreamAdapter::Write(const void* pv, ULONG cb, ULONG* pcbWritten) {
    if (!pv) return STG_E_INVALIDPOINTER;
    try {
        const int32_t n = Stream->Write(pv, static_cast<int32_t>(cb > kMaxStreamSize ? kMaxStreamSize : cb));
        if (pcbWritten) *pcbWritten = static_cast<ULONG>(n);
        return S_OK;
    } catch (...) {
        return STG_E_CANTSAVE;
    }
}

HRESULT TStreamAdapter::Seek(LONGLONG dlibMove, DWORD dwOrigin, ULONGLONG* plibNewPosition) {
    if (dwOrigin > STREAM_SEEK_END) return STG_E_INVALIDFUNCTION;
    try {
        const int32_t position = Stream->Seek(static_cast<int32_t>(dlibMove), static_cast<int32_t>(dwOrigin));
        // Widened through uint32_t so that the sign bit does not spread into the upper half of the
        // 64-bit result.
        if (plibNewPosition) *plibNewPosition = static_cast<ULONGLONG>(static_cast<uint32_t>(position));
        return S_OK;
    } catch (...) {
        return STG_E_INVALIDPOINTER;
    }
}

HRESULT TStreamAdapter::SetSize(ULONGLONG libNewSize) {
    try {
        if (libNewSize > static_cast<ULONGLONG>(kMaxStreamSize)) return E_FAIL;
        const auto size = static_cast<int32_t>(libNewSize);
        Stream->SetSize(size);
        // SetSize reports nothing, and the base class ignores it altogether, so the size is read
        // back to see whether it took effect.
        return Stream->GetSize() == size ? S_OK : E_FAIL;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT TStreamAdapter::CopyTo(IStream* pstm, ULONGLONG cb, ULONGLONG* pcbRead, ULONGLONG* pcbWritten) {
    try {
        // Copy in bounded chunks rather than one block of cb bytes, so a
        // huge count cannot force a huge allocation.
        constexpr ULONG kChunk = 65536;
        auto buffer = std::make_unique<uint8_t[]>(kChunk);
        ULONGLONG totalRead = 0, totalWritten = 0;
        HRESULT result = S_OK;
        while (totalRead < cb) {
            // A request for 100000 bytes is read as 65536 and then 34464.
            const ULONG want = static_cast<ULONG>(cb - totalRead < kChunk ? cb - totalRead : kChunk);
            const int32_t got = Stream->Read(buffer.get(), static_cast<int32_t>(want));
            if (got <= 0) break;
            totalRead += static_cast<ULONGLONG>(got);
            ULONG written = 0;
            result = pstm->Write(buffer.get(), static_cast<ULONG>(got), &written);
            if (result != S_OK) break;
            totalWritten += written;
            // A short read is taken as the end of the source, which saves another read.
            if (got < static_cast<int32_t>(want)) break;
        }
        if (pcbRead) *pcbRead = totalRead;
        // When the target refuses a write, its count is left unset, while pcbRead still tells how
        // far the source was read.
        if (pcbWritten && result == S_OK) *pcbWritten = totalWritten;
        return result;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Writes go straight to the stream as they come, so there is nothing held back to commit.
HRESULT TStreamAdapter::Commit(DWORD) { return S_OK; }

HRESULT TStreamAdapter::Revert() { return STG_E_REVERTED; }

HRESULT TStreamAdapter::LockRegion(ULONGLONG, ULONGLONG, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT TStreamAdapter::UnlockRegion(ULONGLONG, ULONGLONG, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT TStreamAdapter::Stat(STATSTG* pstatstg, DWORD) {
    if (!pstatstg) return S_OK;
    try {
        // Clearing the structure also leaves the name null, so the caller has no string to free.
        std::memset(static_cast<void*>(pstatstg), 0, sizeof(STATSTG));
        pstatstg->type = STGTY_STREAM;
        pstatstg->cbSize = static_cast<ULONGLONG>(static_cast<uint32_t>(Stream->GetSize()));
        pstatstg->grfLocksSupported = LOCK_WRITE;
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT TStreamAdapter::Clone(IStream** ppstm) {
    // The result is cleared even though the call fails, so the caller is not left with a stray
    // pointer.
    if (ppstm) *ppstm = nullptr;
    return E_NOTIMPL;
}

}  // namespace vlx

// ------------------------------------------- TMemory file load and save

namespace vlx {

// The open mode lets others keep reading and writing the file meanwhile. The block is resized
// before the read, so after an exception its former contents are no longer there.
void TMemory::LoadFromFile(std::u16string_view fileName) {
    TFileStream stream(fileName, fmOpenRead | fmShareDenyNone);
    // A file that cannot be opened reads as empty; one that can must
    // deliver every byte it claims to hold.
    const int32_t size = stream.GetSize();
    SetSize(size);
    if (size > 0 && stream.Read(Data, size) != size)
        throw EFileError(Format(Txt(TText::ErrorReadingFile), {Quoted(fileName)}));
}

void TMemory::SaveToFile(std::u16string_view fileName) const {
    TFileStream stream(fileName, fmCreate);
    stream.WriteBuffer(Data, Size);
    // Called here so that a failed commit throws to the caller; left to the destructor, the error
    // would be lost. An exception from WriteBuffer skips it, and the destructor abandons the file.
    stream.Close();
}

// The caller owns the block. A file that cannot be opened gives an empty block, while one that is
// too large or cannot be read in full throws, after the block is deleted.
TMemory* NewMemoryFromFile(std::u16string_view fileName) {
    auto* memory = NewMemory();
    try {
        memory->LoadFromFile(fileName);
    } catch (...) {
        delete memory;
        throw;
    }
    return memory;
}

}  // namespace vlx
