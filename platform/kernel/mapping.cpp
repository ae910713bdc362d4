/*
 * Builds file mappings on mmap. CreateFileMappingW checks the request against the file, or makes
 * anonymous memory, and registers a mapping object; MapViewOfFile maps a range of that object's
 * descriptor and records the address in a process-wide table. UnmapViewOfFile and FlushViewOfFile
 * get only an address, so they look up there the length that munmap and msync need. The table has
 * its own mutex, held for the table access and not during the system calls.
 */
#include "platform/kernel/mapping.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <mutex>

#include "platform/kernel/file_object.h"

namespace vlx::platform {

namespace {

class TFileMapping final : public TKernelObject {
public:
    ~TFileMapping() override {
        // Only the anonymous descriptor is closed here; a file's descriptor belongs to the shared
        // TOpenFile.
        if (OwnFd >= 0) close(OwnFd);
    }
    int Fd() const { return File ? File->Fd : OwnFd; }

    std::shared_ptr<TOpenFile> File;  // keeps the file open while mapped
    int OwnFd = -1;                   // anonymous memory
    uint64_t Size = 0;
    bool Writable = false;
    // Lives as long as the mapping, and so as long as any view of it. Declared after File, it is
    // destroyed before the file is released.
    std::unique_ptr<TMappedSizeRecord> SizeRecord;
};

struct TView {
    std::shared_ptr<TFileMapping> Mapping;
    size_t Length = 0;
};

struct TViewTable {
    std::mutex Lock;
    // Keyed by the exact address MapViewOfFile returned; an address inside a view is not found.
    std::map<uintptr_t, TView> Views;
};

TViewTable& Views() {
    static TViewTable* table = new TViewTable;  // outlives static destructors
    return *table;
}

HANDLE FailNull(DWORD error) {
    SetLastError(error);
    return nullptr;
}

}  // namespace

}  // namespace vlx::platform

using namespace vlx::platform;

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name) {
    if (name) return FailNull(ERROR_INVALID_PARAMETER);
    // The low byte holds the page protection; section flags above it are dropped. SEC_COMMIT |
    // PAGE_READWRITE is 0x08000004, which leaves 0x04.
    const DWORD protection = protect & 0xFF;
    if (protection != PAGE_READONLY && protection != PAGE_READWRITE && protection != PAGE_WRITECOPY)
        return FailNull(ERROR_INVALID_PARAMETER);
    const uint64_t requested = (static_cast<uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    auto mapping = std::make_shared<TFileMapping>();
    mapping->Writable = protection == PAGE_READWRITE;

    if (file == INVALID_HANDLE_VALUE) {
        if (requested == 0 || requested > static_cast<uint64_t>(INT64_MAX)) return FailNull(ERROR_INVALID_PARAMETER);
        mapping->OwnFd = memfd_create("vellumix-mapping", MFD_CLOEXEC);
        if (mapping->OwnFd < 0) return FailNull(ErrorFromErrno(errno));
        // On failure the mapping's destructor closes the new descriptor.
        if (ftruncate(mapping->OwnFd, static_cast<off_t>(requested)) != 0) return FailNull(ErrorFromErrno(errno));
        mapping->Size = requested;
        return RegisterKernelObject(std::move(mapping));
    }

    auto openFile = FileOfHandle(file);
    if (!openFile) return nullptr;
    if (!openFile->IsRegular) return FailNull(ERROR_INVALID_PARAMETER);
    // Reading is needed for each protection. PAGE_WRITECOPY does not need write access, because
    // changes in a private view never reach the file.
    if (!openFile->Mode.Read || (protection == PAGE_READWRITE && !openFile->Mode.Write))
        return FailNull(ERROR_ACCESS_DENIED);
    struct stat st {};
    if (fstat(openFile->Fd, &st) != 0) return FailNull(ErrorFromErrno(errno));
    const auto fileSize = static_cast<uint64_t>(st.st_size);
    uint64_t size = requested == 0 ? fileSize : requested;
    if (size == 0) return FailNull(ERROR_FILE_INVALID);
    // Touching a mapped page wholly past the end of the file raises SIGBUS, so the file is grown
    // before anything is mapped. A 10-byte file with a requested size of 100 becomes 100 bytes
    // long under PAGE_READWRITE and is refused under the other protections.
    if (size > fileSize) {
        if (protection != PAGE_READWRITE) return FailNull(ERROR_NOT_ENOUGH_MEMORY);
        if (size > static_cast<uint64_t>(INT64_MAX)) return FailNull(ERROR_INVALID_PARAMETER);
        if (ftruncate(openFile->Fd, static_cast<off_t>(size)) != 0) return FailNull(ErrorFromErrno(errno));
    }
    mapping->Size = size;
    // Must come before the move below, which leaves openFile empty.
    mapping->SizeRecord = std::make_unique<TMappedSizeRecord>(openFile->Key, size);
    mapping->File = std::move(openFile);
    return RegisterKernelObject(std::move(mapping));
}

LPVOID MapViewOfFile(HANDLE fileMappingObject, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     size_t numberOfBytesToMap) {
    const auto mapping = LookupKernelObjectOf<TFileMapping>(fileMappingObject);
    if (!mapping) return FailNull(ERROR_INVALID_HANDLE);
    // FILE_MAP_ALL_ACCESS contains the FILE_MAP_COPY bit (0x0001). Without the exception a
    // full-access view would become private and its writes would not reach the file.
    const bool copy = (desiredAccess & FILE_MAP_COPY) != 0 && desiredAccess != FILE_MAP_ALL_ACCESS;
    const bool write = (desiredAccess & FILE_MAP_WRITE) != 0 && !copy;
    const bool read = (desiredAccess & (FILE_MAP_READ | FILE_MAP_WRITE | FILE_MAP_COPY)) != 0;
    if (!read) return FailNull(ERROR_INVALID_PARAMETER);
    if (write && !mapping->Writable) return FailNull(ERROR_ACCESS_DENIED);
    const uint64_t offset = (static_cast<uint64_t>(fileOffsetHigh) << 32) | fileOffsetLow;
    if (offset % kAllocationGranularity != 0) return FailNull(ERROR_MAPPED_ALIGNMENT);
    // Checked before the subtraction, which would otherwise wrap around. With a size of 100000 and
    // an offset of 65536, 34464 bytes are available: a length of 0 maps all of them and 40000 is
    // refused.
    if (offset >= mapping->Size) return FailNull(ERROR_ACCESS_DENIED);
    const uint64_t available = mapping->Size - offset;
    const uint64_t length = numberOfBytesToMap == 0 ? available : numberOfBytesToMap;
    if (length > available) return FailNull(ERROR_ACCESS_DENIED);
    if (length > SIZE_MAX) return FailNull(ERROR_NOT_ENOUGH_MEMORY);
    // A copy view is writable even on a read-only mapping, since MAP_PRIVATE keeps its changes in
    // this process.
    const int prot = PROT_READ | (write || copy ? PROT_WRITE : 0);
    void* base = mmap(nullptr, static_cast<size_t>(length), prot, copy ? MAP_PRIVATE : MAP_SHARED, mapping->Fd(),
                      static_cast<off_t>(offset));
    if (base == MAP_FAILED) return FailNull(errno == ENOMEM ? ERROR_NOT_ENOUGH_MEMORY : ErrorFromErrno(errno));
    TViewTable& views = Views();
    std::lock_guard guard(views.Lock);
    views.Views[reinterpret_cast<uintptr_t>(base)] = TView{mapping, static_cast<size_t>(length)};
    return base;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
    // Declared outside the locked block, so that what may be the last reference to the mapping is
    // dropped after the table's mutex is released.
    TView view;
    {
        TViewTable& views = Views();
        std::lock_guard guard(views.Lock);
        const auto it = views.Views.find(reinterpret_cast<uintptr_t>(baseAddress));
        if (it == views.Views.end()) return FailWith(ERROR_INVALID_PARAMETER);
        view = std::move(it->second);
        views.Views.erase(it);
    }
    // The entry is erased before the address is given back. In the other order, another thread
    // could map a new view at the same address and lose its entry to this erase.
    munmap(const_cast<void*>(baseAddress), view.Length);
    return TRUE;  // the mapping goes when its last view and handle have
}

BOOL FlushViewOfFile(LPCVOID baseAddress, size_t numberOfBytesToFlush) {
    size_t length = 0;
    {
        TViewTable& views = Views();
        std::lock_guard guard(views.Lock);
        const auto it = views.Views.find(reinterpret_cast<uintptr_t>(baseAddress));
        if (it == views.Views.end()) return FailWith(ERROR_INVALID_PARAMETER);
        length = it->second.Length;
    }
    // 0 means the whole view, and a longer request is cut to the view's length.
    if (numberOfBytesToFlush == 0 || numberOfBytesToFlush > length) numberOfBytesToFlush = length;
    if (msync(const_cast<void*>(baseAddress), numberOfBytesToFlush, MS_SYNC) != 0) return FailWithErrno();
    return TRUE;
}
