#pragma once
// Structured storage: compound files read (512- and 4,096-byte sectors) and
// written (version 3), over a file or a memory block.
//
// Reading is strictly bounded: every chain of the FAT, the DIFAT and the
// mini FAT is walked at most once per sector and fails when it loops, meets
// a sector of another chain or leaves the file; the directory tree is walked
// with a visited mark per entry; nothing is allocated beyond what the file
// holds. A storage opened for reading is read-only: its streams are read
// from the file through its byte source when asked.
//
// A storage created with StgCreateDocfile writes each stream of 4,096 bytes
// or more to the medium as it is written; smaller streams are held until
// Commit (or the last Release when it was not committed) writes them into
// the mini stream, with the mini FAT, a directory that is a red-black tree
// in the format's name order, the FAT, the DIFAT once the FAT outgrows the
// header's 109 entries, and the header. Streams may be written, read back,
// resized and destroyed before and between commits.

#include <cstdint>

#include "platform/kernel/files.h"
#include "platform/ole/istream.h"
#include "platform/types.h"

inline constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002);
inline constexpr HRESULT STG_E_PATHNOTFOUND = static_cast<HRESULT>(0x80030003);
inline constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005);
inline constexpr HRESULT STG_E_INVALIDHANDLE = static_cast<HRESULT>(0x80030006);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = static_cast<HRESULT>(0x80030008);
inline constexpr HRESULT STG_E_NOMOREFILES = static_cast<HRESULT>(0x80030012);
inline constexpr HRESULT STG_E_SEEKERROR = static_cast<HRESULT>(0x80030019);
inline constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001D);
inline constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001E);
inline constexpr HRESULT STG_E_SHAREVIOLATION = static_cast<HRESULT>(0x80030020);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = static_cast<HRESULT>(0x80030050);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = static_cast<HRESULT>(0x80030057);
inline constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070);
inline constexpr HRESULT STG_E_INVALIDNAME = static_cast<HRESULT>(0x800300FC);
inline constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FB);
inline constexpr HRESULT STG_E_DOCFILECORRUPT = static_cast<HRESULT>(0x80030109);
inline constexpr HRESULT STG_E_FILEDOESNOTEXIST = STG_E_FILENOTFOUND;

// Access and sharing modes (STGM_*), as the interface defines them.
inline constexpr DWORD STGM_READ = 0x00000000;
inline constexpr DWORD STGM_WRITE = 0x00000001;
inline constexpr DWORD STGM_READWRITE = 0x00000002;
inline constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
inline constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
inline constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
inline constexpr DWORD STGM_DIRECT = 0x00000000;
inline constexpr DWORD STGM_TRANSACTED = 0x00010000;
inline constexpr DWORD STGM_CREATE = 0x00001000;
inline constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
inline constexpr DWORD STGM_DIRECT_SWMR = 0x00400000;

inline constexpr DWORD STGTY_STORAGE = 1;
inline constexpr DWORD STGTY_LOCKBYTES = 3;
inline constexpr DWORD STGTY_PROPERTY = 4;
inline constexpr DWORD STATFLAG_DEFAULT = 0;
inline constexpr DWORD STATFLAG_NONAME = 1;
inline constexpr DWORD STGC_DEFAULT = 0;

using SNB = LPWSTR*;

// A source of bytes at offsets: the file or memory under a compound file.
class ILockBytes : public IUnknown {
public:
    virtual HRESULT ReadAt(ULONGLONG offset, void* pv, ULONG cb, ULONG* pcbRead) = 0;
    virtual HRESULT WriteAt(ULONGLONG offset, const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT SetSize(ULONGLONG cb) = 0;
    virtual HRESULT LockRegion(ULONGLONG libOffset, ULONGLONG cb, DWORD dwLockType) = 0;
    virtual HRESULT UnlockRegion(ULONGLONG libOffset, ULONGLONG cb, DWORD dwLockType) = 0;
    // Only the type and the size are filled in.
    virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
};

class IEnumSTATSTG : public IUnknown {
public:
    // The names it gives are allocated with CoTaskMemAlloc; the caller frees
    // them with CoTaskMemFree.
    virtual HRESULT Next(ULONG celt, STATSTG* rgelt, ULONG* pceltFetched) = 0;
    virtual HRESULT Skip(ULONG celt) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSTATSTG** ppenum) = 0;
};

class IStorage : public IUnknown {
public:
    virtual HRESULT CreateStream(LPCWSTR pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                                 IStream** ppstm) = 0;
    virtual HRESULT OpenStream(LPCWSTR pwcsName, void* reserved1, DWORD grfMode, DWORD reserved2, IStream** ppstm) = 0;
    virtual HRESULT CreateStorage(LPCWSTR pwcsName, DWORD grfMode, DWORD reserved1, DWORD reserved2,
                                  IStorage** ppstg) = 0;
    virtual HRESULT OpenStorage(LPCWSTR pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude, DWORD reserved,
                                IStorage** ppstg) = 0;
    virtual HRESULT Commit(DWORD grfCommitFlags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** ppenum) = 0;
    virtual HRESULT DestroyElement(LPCWSTR pwcsName) = 0;
    virtual HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
};

// Interface identifiers the storage objects answer to in QueryInterface.
extern const GUID_OLE IID_IUnknown;
extern const GUID_OLE IID_IStream;
extern const GUID_OLE IID_IStorage;
extern const GUID_OLE IID_ILockBytes;
extern const GUID_OLE IID_IPropertySetStorage;

// Task memory: what enumerators and property reads hand to their callers.
LPVOID CoTaskMemAlloc(size_t cb);
void CoTaskMemFree(LPVOID pv);

// Byte sources. On a file: reads and writes go through the handle, which
// stays the caller's (it is not closed when the object goes). On memory: a
// read-only view of the caller's block, which must outlive the object.
// CreateILockBytesOnHGlobal-style growing memory: a private block that
// writes grow; GetLockBytesMemory gives its bytes.
HRESULT CreateILockBytesOnHandle(HANDLE file, ILockBytes** pplkbyt);
HRESULT CreateILockBytesOnMemory(const void* data, size_t size, ILockBytes** pplkbyt);
HRESULT CreateILockBytesInMemory(ILockBytes** pplkbyt);
// The bytes of a lock-bytes object made by CreateILockBytesInMemory.
bool GetLockBytesMemory(ILockBytes* lockBytes, const uint8_t** data, size_t* size);

// S_OK when the file starts as a compound file does, S_FALSE when not, an
// error when it cannot be read.
HRESULT StgIsStorageFile(LPCWSTR pwcsName);
HRESULT StgIsStorageILockBytes(ILockBytes* plkbyt);

// Opens a compound file for reading (write access is accepted, but the
// storage refuses to create or change anything). The file is opened with
// the share mode the flags ask (STGM_SHARE_DENY_WRITE lets others read).
HRESULT StgOpenStorage(LPCWSTR pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude, DWORD reserved,
                       IStorage** ppstgOpen);
HRESULT StgOpenStorageOnILockBytes(ILockBytes* plkbyt, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                                   DWORD reserved, IStorage** ppstgOpen);

// Creates a compound file (STGM_CREATE replaces an existing one; without it
// an existing file gives STG_E_FILEALREADYEXISTS). A null name is refused.
HRESULT StgCreateDocfile(LPCWSTR pwcsName, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen);
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* plkbyt, DWORD grfMode, DWORD reserved, IStorage** ppstgOpen);

// A compound file of 4,096-byte sectors (version 4) is read like any other;
// the writer writes version 3 only. These name its limits.
inline constexpr uint32_t kMiniStreamCutoff = 4096;
inline constexpr uint32_t kMaxStreamName = 31;  // characters, without the terminating zero
