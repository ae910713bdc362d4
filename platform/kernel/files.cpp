/*
 * Carries out Windows-style file calls on Linux descriptors. CreateFileW opens the path, refuses
 * unsuitable kinds of file and hands the descriptor to AdoptDescriptor, which enters it in the
 * sharing table and registers it as a handle. Later calls get the open file back through
 * FileOfHandle, and those that read or change it check the access stored in Mode, because the
 * descriptor may allow more than the caller asked for. Deleting and moving work by name and
 * consult the sharing rules first. Results go out through the last error, so cleanup steps save it
 * before they run.
 */
#include "platform/kernel/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/file_object.h"
#include "platform/kernel/native_path.h"
#include "platform/kernel/unique_handle.h"

namespace vlx::platform {

namespace {

// Folds generic and specific rights into three flags: GENERIC_READ | DELETE sets Read and Delete,
// and FILE_APPEND_DATA alone counts as full Write. Access that maps to none of them leaves
// HasDataAccess false, and such an open takes no part in sharing.
TShareMode NormalizeMode(DWORD access, DWORD share) {
    TShareMode m;
    m.Read = (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
    m.Write = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
    m.Delete = (access & (DELETE | GENERIC_ALL)) != 0;
    m.ShareRead = (share & FILE_SHARE_READ) != 0;
    m.ShareWrite = (share & FILE_SHARE_WRITE) != 0;
    m.ShareDelete = (share & FILE_SHARE_DELETE) != 0;
    return m;
}

// True only when owner, group and others all lack the write bit: 0444 gives true, 0644 gives false
// because 0200 remains.
bool HasNoWritePermission(mode_t mode) { return (mode & 0222) == 0; }

// Clears O_NONBLOCK, which opens use so that a FIFO can never block them.
void MakeBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

HANDLE FailHandle(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// Fails with the error of a POSIX error on the path, keeping it as the cause.
HANDLE FailHandleForPath(int errnoValue, const std::string& path) {
    FailForPath(errnoValue, path);
    return INVALID_HANDLE_VALUE;
}

// The new position for a move of the file pointer, or false with the last
// error set.
bool MovePointer(const TOpenFile& file, int64_t distance, DWORD method, int64_t& position) {
    // FILE_BEGIN keeps this base of 0. Nothing is moved here, so a refused move leaves the file
    // pointer where it was.
    int64_t base = 0;
    if (method == FILE_CURRENT) {
        const off_t cur = lseek(file.Fd, 0, SEEK_CUR);
        if (cur < 0) return FailWithErrno();
        base = cur;
    } else if (method == FILE_END) {
        struct stat st {};
        if (fstat(file.Fd, &st) != 0) return FailWithErrno();
        base = st.st_size;
    } else if (method != FILE_BEGIN) {
        return FailWith(ERROR_INVALID_PARAMETER);
    }
    // The sum is checked before use: base 100 with distance -150 gives -50 and
    // ERROR_NEGATIVE_SEEK, while a sum beyond 64 bits is an invalid parameter.
    if (__builtin_add_overflow(base, distance, &position)) return FailWith(ERROR_INVALID_PARAMETER);
    if (position < 0) return FailWith(ERROR_NEGATIVE_SEEK);
    return true;
}

bool SetPointer(const TOpenFile& file, int64_t position) {
    if (lseek(file.Fd, static_cast<off_t>(position), SEEK_SET) < 0) return FailWithErrno();
    return true;
}

// Turns a FILETIME into a futimens entry; null, zero and all-ones mean "leave".
timespec TimeForUpdate(const FILETIME* ft) {
    // With UTIME_OMIT in the nanoseconds futimens keeps the stored time and ignores the seconds.
    timespec ts{0, UTIME_OMIT};
    if (!ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
        (ft->dwLowDateTime == 0xFFFFFFFF && ft->dwHighDateTime == 0xFFFFFFFF))
        return ts;
    int64_t seconds = 0, nanoseconds = 0;
    UnixFromFileTime(*ft, seconds, nanoseconds);
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>(nanoseconds);
    return ts;
}

// A rename changes the folder and not the file, so making it durable takes an fsync on the folder.
bool SyncFolderOf(const std::string& path) {
    const std::string folder = ParentFolderOf(path);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

}  // namespace

// The name is removed only if it still leads to the file behind Fd, so another file that has since
// taken the name survives. This must come before CloseNow: fstat needs the descriptor, and while
// it is open the inode number cannot be reused.
TOpenFile::~TOpenFile() {
    if (!DeleteOnClosePath.empty() && Fd >= 0) {
        struct stat byName {
        }, byFd{};
        if (lstat(DeleteOnClosePath.c_str(), &byName) == 0 && fstat(Fd, &byFd) == 0 && byName.st_dev == byFd.st_dev &&
            byName.st_ino == byFd.st_ino)
            unlink(DeleteOnClosePath.c_str());
    }
    CloseNow();
}

bool TOpenFile::CloseNow() {
    if (Fd < 0) return true;
    const int fd = Fd;
    // Cleared before closing, so a second call, such as the destructor's after an explicit
    // CloseNow, does nothing and cannot close an unrelated descriptor that got the same number.
    Fd = -1;
    // close() must not be retried on EINTR: the descriptor is gone either way.
    return close(fd) == 0 || errno == EINTR;
}

std::shared_ptr<TOpenFile> FileOfHandle(HANDLE handle) {
    auto file = LookupKernelObjectOf<TOpenFile>(handle);
    // A file already closed through CloseNow counts as an invalid handle even while it is still
    // registered. The returned shared pointer keeps the object alive for the caller if another
    // thread closes the handle meanwhile.
    if (!file || file->Fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return file;
}

// Takes over fd whatever the outcome: on failure it is closed here and the caller must not close
// it again.
HANDLE AdoptDescriptor(int fd, TShareMode mode, std::string replacementTemp) {
    TFileDescriptor owned(fd);
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int e = errno;
        owned.Close();
        return FailHandle(ErrorFromErrno(e));
    }
    auto file = std::make_shared<TOpenFile>();
    // Ownership moves to the file object before the share check, so that a conflict closes the
    // descriptor and with it releases the locks taken.
    file->Fd = owned.Release();
    file->Mode = mode;
    file->Key = TFileKey{st.st_dev, st.st_ino};
    file->IsDirectory = S_ISDIR(st.st_mode);
    file->IsRegular = S_ISREG(st.st_mode);
    file->Share = AcquireShare(fd, file->Key, mode);
    if (!file->Share) return INVALID_HANDLE_VALUE;  // file's destructor closes fd
    file->ReplacementTemp = std::move(replacementTemp);
    return RegisterKernelObject(std::move(file));
}

// A regular file ".profile" with mode 0444 gets ARCHIVE, READONLY and HIDDEN. Folders never report
// READONLY, "." and ".." are not hidden, and an empty name, as used for queries by handle, leaves
// HIDDEN out. NORMAL appears only when nothing else applies.
DWORD AttributesOf(uint32_t mode, std::string_view name) {
    DWORD attributes = 0;
    if (S_ISDIR(mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else {
        if (S_ISREG(mode)) attributes |= FILE_ATTRIBUTE_ARCHIVE;
        if (HasNoWritePermission(mode)) attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// Serves both kinds of query: a descriptor with an empty path and AT_EMPTY_PATH, or AT_FDCWD with
// a path. On failure errno is left for the caller to translate.
bool QueryFileInfo(int dirFd, const char* path, int flags, std::string_view name, TFileInfo& info) {
    struct statx sx {};
    if (statx(dirFd, path, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
    info.Mode = sx.stx_mode;
    info.Size = S_ISREG(sx.stx_mode) ? sx.stx_size : 0;
    info.Attributes = AttributesOf(sx.stx_mode, name);
    info.LastWrite = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    info.LastAccess = FileTimeFromUnix(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    // Not every file system records a birth time; without one the last write time takes its place.
    info.Creation =
            (sx.stx_mask & STATX_BTIME) ? FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : info.LastWrite;
    return true;
}

}  // namespace vlx::platform

using namespace vlx::platform;

// The order of steps matters: open without truncating, refuse wrong kinds of file, pass the share
// check, and only then truncate. The security attributes and the template handle are ignored.
HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE) {
    std::string path;
    if (!ToNativePath(fileName, path)) return INVALID_HANDLE_VALUE;
    if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING)
        return FailHandle(ERROR_INVALID_PARAMETER);
    const TShareMode mode = NormalizeMode(desiredAccess, shareMode);
    if (creationDisposition == TRUNCATE_EXISTING && !mode.Write) return FailHandle(ERROR_INVALID_PARAMETER);
    const bool truncates = creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING;
    const bool backup = (flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) != 0;

    int openFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (flagsAndAttributes & FILE_FLAG_WRITE_THROUGH) openFlags |= O_DSYNC;
    // Write access opens O_RDWR, not O_WRONLY, because the shared locks of the sharing check need
    // a readable descriptor; ReadFile still refuses through Mode. CREATE_ALWAYS needs a writable
    // descriptor even without write access, for ftruncate.
    const int accessFlags = (mode.Write || truncates) ? O_RDWR : O_RDONLY;
    // The umask narrows this further. A mode of 0444 binds later opens only: the descriptor that
    // creates the file can still write to it.
    const mode_t createMode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

    // Open an existing file first and create exclusively only when there is
    // none, so that we know whether this call made the file, and so that
    // nothing is truncated before the share check.
    int fd = -1;
    // Decides three things later: a file made here is exempt from the read-only refusal, is not
    // truncated and is not reported as already existing.
    bool created = false;
    for (int attempt = 0; fd < 0; ++attempt) {
        if (attempt == 8) return FailHandle(ERROR_SHARING_VIOLATION);  // created and deleted under us, again and again
        if (creationDisposition != CREATE_NEW) {
            fd = open(path.c_str(), accessFlags | openFlags);
            // Opening a folder for writing fails with EISDIR, so a backup-semantics open falls
            // back to a read-only descriptor.
            if (fd < 0 && errno == EISDIR && backup) fd = open(path.c_str(), O_RDONLY | openFlags);
            if (fd < 0 && errno == EACCES && !mode.HasDataAccess() && !truncates)
                fd = open(path.c_str(), O_PATH | O_CLOEXEC);  // queries need no permission to read
            if (fd >= 0) break;
            // Only ENOENT, and only for a disposition that may create, goes on to the exclusive
            // create. If OPEN_ALWAYS finds nothing but another process then makes the file, the
            // create fails with EEXIST and the next round opens that file.
            const int e = errno;
            if (e != ENOENT || creationDisposition == OPEN_EXISTING || creationDisposition == TRUNCATE_EXISTING)
                return FailHandleForPath(e, path);
        }
        fd = open(path.c_str(), accessFlags | openFlags | O_CREAT | O_EXCL, createMode);
        if (fd >= 0) {
            created = true;
            break;
        }
        const int e = errno;
        if (e != EEXIST) return FailHandleForPath(e, path);
        if (creationDisposition == CREATE_NEW) return FailHandle(ERROR_FILE_EXISTS);
        // O_EXCL reports EEXIST for a symbolic link even when its target is missing, and without
        // this case such a link would use up every attempt.
        struct stat link {};
        if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            // A symbolic link to a missing file: create the file it names.
            fd = open(path.c_str(), accessFlags | openFlags | O_CREAT, createMode);
            if (fd < 0) return FailHandleForPath(errno, path);
            created = true;
        }
    }

    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const int e = errno;
        close(fd);
        return FailHandle(ErrorFromErrno(e));
    }
    const bool wantsWrite = mode.Write || truncates;
    // Every refusal is ERROR_ACCESS_DENIED; the cause says which it was.
    int refusal = 0;
    // Folders need backup semantics and can't be truncated. Beyond regular files only character
    // devices pass, so FIFOs, sockets and block devices are refused.
    if (S_ISDIR(st.st_mode)) {
        if (!backup || truncates) refusal = EISDIR;
    } else if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
        refusal = EACCES;
    } else if (!created && wantsWrite && S_ISREG(st.st_mode) && HasNoWritePermission(st.st_mode)) {
        // The read-only attribute holds even for the superuser.
        refusal = EACCES;
    }
    if (refusal != 0) {
        close(fd);
        SetLastErrorWithCause(ERROR_ACCESS_DENIED, refusal);
        return INVALID_HANDLE_VALUE;
    }
    MakeBlocking(fd);

    // Comes before the truncation so that an open refused for sharing leaves the contents intact.
    // On failure fd is already closed and the last error set.
    const HANDLE handle = AdoptDescriptor(fd, mode);
    if (handle == INVALID_HANDLE_VALUE) return handle;
    auto file = FileOfHandle(handle);
    if (!created && truncates && S_ISREG(st.st_mode)) {
        DWORD error = ERROR_SUCCESS;
        // Cutting a mapped file to zero would make its views fault, so any live mapping blocks the
        // truncation.
        if (LargestMappedSize(file->Key) > 0)
            error = ERROR_USER_MAPPED_FILE;
        else if (ftruncate(file->Fd, 0) != 0)
            error = ErrorFromErrno(errno);
        if (error != ERROR_SUCCESS) {
            // Closed first and the error set afterwards, so that the close cannot replace it.
            CloseHandle(handle);
            return FailHandle(error);
        }
    }
    // Set only once nothing can fail any more, so an open that fails does not delete the file.
    if (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) file->DeleteOnClosePath = path;
    const bool reportsExisting = creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS;
    // A successful open also sets the last error: OPEN_ALWAYS on an existing file returns a valid
    // handle together with ERROR_ALREADY_EXISTS.
    SetLastError(reportsExisting && !created ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
    if (bytesRead) *bytesRead = 0;
    if (overlapped) return FailWith(ERROR_INVALID_PARAMETER);
    const auto file = FileOfHandle(handle);
    if (!file) return FALSE;
    // Needed although read would often work: a handle opened only for writing has a read-write
    // descriptor.
    if (!file->Mode.Read) return FailWith(ERROR_ACCESS_DENIED);
    if (!buffer && bytesToRead) return FailWith(ERROR_INVALID_PARAMETER);
    auto* out = static_cast<uint8_t*>(buffer);
    DWORD total = 0;
    // Short reads from a regular file are continued until the request is met or the file ends.
    // Asking for 100 bytes with 60 left gives 60 and TRUE; at the end of the file the result is 0
    // and TRUE.
    while (total < bytesToRead) {
        const ssize_t n = read(file->Fd, out + total, bytesToRead - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (bytesRead) *bytesRead = total;
            return FailWithErrno();
        }
        if (n == 0) break;
        total += static_cast<DWORD>(n);
        if (!file->IsRegular) break;  // devices return what they have
    }
    if (bytesRead) *bytesRead = total;
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped) {
    if (bytesWritten) *bytesWritten = 0;
    if (overlapped) return FailWith(ERROR_INVALID_PARAMETER);
    const auto file = FileOfHandle(handle);
    if (!file) return FALSE;
    if (!file->Mode.Write) return FailWith(ERROR_ACCESS_DENIED);
    if (!buffer && bytesToWrite) return FailWith(ERROR_INVALID_PARAMETER);
    const auto* in = static_cast<const uint8_t*>(buffer);
    DWORD total = 0;
    while (total < bytesToWrite) {
        const ssize_t n = write(file->Fd, in + total, bytesToWrite - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Reports the bytes already written, so the caller can see how far a failed write got.
            if (bytesWritten) *bytesWritten = total;
            return FailWithErrno();
        }
        // No progress on a non-empty request would repeat for ever, so it ends as a full disk.
        if (n == 0) {
            if (bytesWritten) *bytesWritten = total;
            return FailWith(ERROR_DISK_FULL);
        }
        total += static_cast<DWORD>(n);
    }
    if (bytesWritten) *bytesWritten = total;
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod) {
    const auto file = FileOfHandle(handle);
    if (!file) return INVALID_SET_FILE_POINTER;
    int64_t distance = distanceToMove;
    // With a high part the low part is unsigned, hence the cast through uint32_t: high 0 and low
    // 0x80000000 move forward by 2147483648. Without a high part the same low value is
    // sign-extended and moves back by that much.
    if (distanceToMoveHigh)
        distance = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceToMoveHigh)) << 32) |
                                        static_cast<uint32_t>(distanceToMove));
    int64_t position = 0;
    if (!MovePointer(*file, distance, moveMethod, position)) return INVALID_SET_FILE_POINTER;
    // Checked before the pointer moves: a position beyond 32 bits can't be returned without the
    // high part, and the refusal leaves the pointer unchanged.
    if (!distanceToMoveHigh && position > 0xFFFFFFFFLL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (!SetPointer(*file, position)) return INVALID_SET_FILE_POINTER;
    if (distanceToMoveHigh) *distanceToMoveHigh = static_cast<LONG>(position >> 32);
    // A low half of 0xFFFFFFFF equals INVALID_SET_FILE_POINTER, so callers need NO_ERROR here to
    // tell that position from a failure.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(position);
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distanceToMove, PLARGE_INTEGER newFilePointer, DWORD moveMethod) {
    const auto file = FileOfHandle(handle);
    if (!file) return FALSE;
    int64_t position = 0;
    // SetPointer runs only after MovePointer has accepted the target; on failure newFilePointer is
    // left untouched.
    if (!MovePointer(*file, distanceToMove.QuadPart, moveMethod, position) || !SetPointer(*file, position))
        return FALSE;
    if (newFilePointer) newFilePointer->QuadPart = position;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE handle) {
    const auto file = FileOfHandle(handle);
    if (!file) return FALSE;
    if (!file->Mode.Write) return FailWith(ERROR_ACCESS_DENIED);
    const off_t position = lseek(file->Fd, 0, SEEK_CUR);
    struct stat st {};
    if (position < 0 || fstat(file->Fd, &st) != 0) return FailWithErrno();
    // Only shrinking is limited. With a size of 10000 and a largest mapping of 8192, a cut to 9000
    // passes and one to 4096 is refused; a position past the end extends the file with zeros.
    if (position < st.st_size && static_cast<uint64_t>(position) < LargestMappedSize(file->Key))
        return FailWith(ERROR_USER_MAPPED_FILE);
    if (ftruncate(file->Fd, position) != 0) return FailWithErrno();
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD fileSizeHigh) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle, &size)) return INVALID_FILE_SIZE;
    if (fileSizeHigh) *fileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(size.QuadPart) >> 32);
    // As in SetFilePointer, this tells a low half of 0xFFFFFFFF from INVALID_FILE_SIZE. A size of
    // 0x100000005 returns 5 with a high part of 1.
    SetLastError(NO_ERROR);
    return static_cast<DWORD>(size.QuadPart);
}

BOOL GetFileSizeEx(HANDLE handle, PLARGE_INTEGER fileSize) {
    const auto file = FileOfHandle(handle);
    if (!file) return FALSE;
    if (!fileSize) return FailWith(ERROR_INVALID_PARAMETER);
    struct stat st {};
    if (fstat(file->Fd, &st) != 0) return FailWithErrno();
    fileSize->QuadPart = S_ISREG(st.st_mode) ? st.st_size : 0;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
    const auto file = FileOfHandle(handle);
    if (!file) return FALSE;
    if (!file->Mode.Write) return FailWith(ERROR_ACCESS_DENIED);
    // Some devices do not support fsync and answer EINVAL or EROFS, which is accepted for them; on
    // a regular file any failure counts.
    if (fsync(file->Fd) != 0 && (file->IsRegular || (errno != EINVAL && errno != EROFS))) return FailWithErrno();
    return TRUE;
}

// The handle stops being valid at once, but the object, its descriptor and its share record last
// until running calls drop their references to it.
BOOL CloseHandle(HANDLE handle) {
    // Search handles close only with FindClose, as on Windows.
    const auto object =
            UnregisterKernelObject(handle, [](const TKernelObject& o) { return o.ClosesWithCloseHandle(); });
    if (!object) return FailWith(ERROR_INVALID_HANDLE);
    return TRUE;
}

BOOL GetFileTime(HANDLE handle, LPFILETIME creationTime, LPFILETIME lastAccessTime, LPFILETIME lastWriteTime) {
    const auto file = FileOfHandle(handle);
    if (!file) return FALSE;
    TFileInfo info;
    if (!QueryFileInfo(file->Fd, "", AT_EMPTY_PATH, {}, info)) return FailWithErrno();
    if (creationTime) *creationTime = info.Creation;
    if (lastAccessTime) *lastAccessTime = info.LastAccess;
    if (lastWriteTime) *lastWriteTime = info.LastWrite;
    return TRUE;
}

BOOL GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION information) {
    const auto file = FileOfHandle(handle);
    if (!file) return FALSE;
    if (!information) return FailWith(ERROR_INVALID_PARAMETER);
    TFileInfo info;
    struct stat st {};
    if (!QueryFileInfo(file->Fd, "", AT_EMPTY_PATH, {}, info) || fstat(file->Fd, &st) != 0) return FailWithErrno();
    BY_HANDLE_FILE_INFORMATION& out = *information;
    out.dwFileAttributes = info.Attributes;
    out.ftCreationTime = info.Creation;
    out.ftLastAccessTime = info.LastAccess;
    out.ftLastWriteTime = info.LastWrite;
    const uint64_t device = st.st_dev;
    // Folds the device number into 32 bits, so 0x100000002 becomes 3. Together with the index
    // below, which is the inode number in two halves, it lets callers compare whether two handles
    // mean the same file.
    out.dwVolumeSerialNumber = static_cast<DWORD>(device ^ (device >> 32));
    out.nFileSizeHigh = static_cast<DWORD>(info.Size >> 32);
    out.nFileSizeLow = static_cast<DWORD>(info.Size);
    out.nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    const uint64_t inode = st.st_ino;
    out.nFileIndexHigh = static_cast<DWORD>(inode >> 32);
    out.nFileIndexLow = static_cast<DWORD>(inode);
    return TRUE;
}

// The creation time is accepted but ignored, since futimens sets only access and write time, in
// that order.
BOOL SetFileTime(HANDLE handle, const FILETIME*, const FILETIME* lastAccessTime, const FILETIME* lastWriteTime) {
    const auto file = FileOfHandle(handle);
    if (!file) return FALSE;
    if (!file->Mode.Write) return FailWith(ERROR_ACCESS_DENIED);
    const timespec times[2] = {TimeForUpdate(lastAccessTime), TimeForUpdate(lastWriteTime)};
    if (futimens(file->Fd, times) != 0) return FailWithErrno();
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
    std::string path;
    if (!ToNativePath(fileName, path)) return FALSE;
    struct stat st {};
    // lstat makes this act on a symbolic link itself: the link is removed and its target stays.
    if (lstat(path.c_str(), &st) != 0) return FailForPath(path);
    if (S_ISDIR(st.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
    // unlink asks for rights on the folder and not on the file, so the read-only attribute has to
    // be enforced here.
    if (S_ISREG(st.st_mode) && HasNoWritePermission(st.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
    if (IsActionDenied(path, TNamedAction::Delete)) return FailWith(ERROR_SHARING_VIOLATION);
    if (unlink(path.c_str()) != 0) return FailForPath(path);
    return TRUE;
}

BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags) {
    std::string from, to;
    if (!ToNativePath(existingFileName, from)) return FALSE;
    if (!newFileName) return FailWith(ERROR_INVALID_PARAMETER);
    if (!ToNativePath(newFileName, to)) return FALSE;
    struct stat src {
    }, dst{};
    if (lstat(from.c_str(), &src) != 0) return FailForPath(from);
    if (S_ISREG(src.st_mode) && IsActionDenied(from, TNamedAction::Delete)) return FailWith(ERROR_SHARING_VIOLATION);
    const bool replace = (flags & MOVEFILE_REPLACE_EXISTING) != 0;
    if (lstat(to.c_str(), &dst) == 0) {
        // Both names may already lead to one inode, for example as hard links; the checks on a
        // foreign target don't apply then.
        const bool sameFile = dst.st_dev == src.st_dev && dst.st_ino == src.st_ino;
        if (!sameFile) {
            if (!replace) return FailWith(ERROR_ALREADY_EXISTS);
            if (S_ISDIR(dst.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
            if (S_ISREG(dst.st_mode) && HasNoWritePermission(dst.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
            if (IsActionDenied(to, TNamedAction::Delete)) return FailWith(ERROR_SHARING_VIOLATION);
        }
    } else if (errno != ENOENT) {
        return FailForPath(to);
    }
    // RENAME_NOREPLACE lets the kernel refuse an existing target in the same step, which covers a
    // file that appears after the lstat above.
    int result = replace ? rename(from.c_str(), to.c_str())
                         : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (result != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
        // The file system cannot rename without replacing: the check above
        // has to do.
        result = rename(from.c_str(), to.c_str());
    }
    if (result != 0) {
        const int e = errno;
        if (e == EEXIST) return FailWith(ERROR_ALREADY_EXISTS);
        // The source was present a moment ago, so ENOENT is explained from the target path. Only
        // EXDEV, a move to another file system, goes on to copying.
        if (e != EXDEV) return FailWith(e == ENOENT ? ErrorForMissingPath(to) : ErrorFromErrno(e));
        if (!(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(src.st_mode)) return FailWith(ERROR_NOT_SAME_DEVICE);
        // The move becomes a copy followed by a delete; !replace is passed on so that an existing
        // target is still refused.
        if (!CopyFileW(existingFileName, newFileName, !replace)) return FALSE;
        if (!DeleteFileW(existingFileName)) {
            // Keep one copy only: the move failed, the source stays.
            const DWORD error = GetLastError();
            unlink(to.c_str());
            return FailWith(error);
        }
    }
    // Reached after a rename and after a copy alike.
    if (flags & MOVEFILE_WRITE_THROUGH) SyncFolderOf(to);
    return TRUE;
}

BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName) {
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes the move fail.
    return MoveFileExW(existingFileName, newFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists) {
    std::string target;
    if (!ToNativePath(newFileName, target)) return FALSE;
    // Sharing writes tolerates a program that has the file open for writing, while leaving out
    // delete sharing keeps the source from being deleted or renamed by name during the copy.
    const HANDLE source = CreateFileW(existingFileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (source == INVALID_HANDLE_VALUE) return FALSE;
    const auto sourceFile = FileOfHandle(source);
    struct stat st {};
    if (fstat(sourceFile->Fd, &st) != 0) {
        const int e = errno;
        CloseHandle(source);
        return FailWithErrno(e);
    }
    // Shares nothing, so others can't open the unfinished copy through these calls. Copying a file
    // onto itself also stops here: the source handle already reads it, which is a sharing
    // violation found before CREATE_ALWAYS truncates.
    const HANDLE dest =
            CreateFileW(newFileName, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS, 0, nullptr);
    if (dest == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        CloseHandle(source);
        return FailWith(error);
    }
    const auto destFile = FileOfHandle(dest);
    std::vector<uint8_t> buffer(1 << 16);
    DWORD error = ERROR_SUCCESS;
    // A file of 150000 bytes goes over as 65536, 65536 and 18928 bytes, and a read of 0 ends the
    // loop.
    for (;;) {
        DWORD got = 0, put = 0;
        if (!ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            error = GetLastError();
            break;
        }
        if (got == 0) break;
        if (!WriteFile(dest, buffer.data(), got, &put, nullptr)) {
            error = GetLastError();
            break;
        }
    }
    if (error == ERROR_SUCCESS) {
        // Set after the last write, which would otherwise renew the modification time. The values
        // were taken before the first read, so the copy gets the source's earlier access time too.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        futimens(destFile->Fd, times);
        if (fchmod(destFile->Fd, st.st_mode & 0777) != 0) error = ErrorFromErrno(errno);
    }
    CloseHandle(source);
    // Closed explicitly because close can still report a failed write, which CloseHandle does not
    // pass on. The CloseHandle below then only drops the handle.
    if (error == ERROR_SUCCESS && !destFile->CloseNow()) error = ErrorFromErrno(errno);
    CloseHandle(dest);
    if (error != ERROR_SUCCESS) {
        unlink(target.c_str());
        return FailWith(error);
    }
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
    std::string path;
    if (!ToNativePath(fileName, path)) return INVALID_FILE_ATTRIBUTES;
    TFileInfo info;
    const std::string name(LastComponentOf(path));
    // The first query follows a symbolic link; if that fails, as with a missing target, the second
    // describes the link itself.
    if (!QueryFileInfo(AT_FDCWD, path.c_str(), 0, name, info) &&
        !QueryFileInfo(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, name, info)) {
        FailForPath(path);
        return INVALID_FILE_ATTRIBUTES;
    }
    return info.Attributes;
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes) {
    std::string path;
    if (!ToNativePath(fileName, path)) return FALSE;
    if (fileAttributes == INVALID_FILE_ATTRIBUTES) return FailWith(ERROR_INVALID_PARAMETER);
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return FailForPath(path);
    if (S_ISDIR(st.st_mode)) return TRUE;  // folders have no read-only attribute of their own
    mode_t mode = st.st_mode & 07777;
    // Of the attributes only READONLY has an effect. Clearing it gives the owner write access, and
    // gives it to group and others only where they can read and the umask allows: 0444 becomes
    // 0644 with umask 0022, and 0664 with umask 0002. A file that already has a write bit keeps
    // its mode.
    if (fileAttributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~0222;
    else if (HasNoWritePermission(mode))
        mode |= 0200 | (0222 & ~CurrentUmask() & ((mode & 0044) >> 1));
    // An unchanged mode skips chmod, so a caller who doesn't own the file still succeeds when
    // nothing has to change.
    if (mode != (st.st_mode & 07777) && chmod(path.c_str(), mode) != 0) return FailForPath(path);
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES) {
    std::string path;
    if (!ToNativePath(pathName, path)) return FALSE;
    if (mkdir(path.c_str(), 0777) != 0) {
        const int e = errno;
        if (e == EEXIST) return FailWith(ERROR_ALREADY_EXISTS);
        // For mkdir ENOENT means that a parent folder is missing, not the new name.
        if (e == ENOENT) return FailWith(ERROR_PATH_NOT_FOUND);
        return FailWithErrno(e);
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName) {
    std::string path;
    if (!ToNativePath(pathName, path)) return FALSE;
    if (rmdir(path.c_str()) != 0) {
        const int e = errno;
        // POSIX allows either code for a folder that still has entries.
        if (e == ENOTEMPTY || e == EEXIST) return FailWith(ERROR_DIR_NOT_EMPTY);
        struct stat st {};
        // ENOTDIR may concern the last component or an earlier one. lstat succeeds only if the
        // path itself exists, so then it is the named object that is no folder.
        if (e == ENOTDIR && lstat(path.c_str(), &st) == 0) return FailWith(ERROR_DIRECTORY);
        return FailForPath(e, path);
    }
    return TRUE;
}
