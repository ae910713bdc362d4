#pragma once
// Files, folders and handles, with the behaviour of the Windows file
// functions: share modes between opens (also of other processes of ours),
// read-only files as files without write permission, errors through
// GetLastError. Paths are POSIX paths in UTF-16.

#include <string>
#include <string_view>

#include "platform/kernel/errors.h"
#include "platform/types.h"

// Access rights.
inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD GENERIC_EXECUTE = 0x20000000;
inline constexpr DWORD GENERIC_ALL = 0x10000000;
inline constexpr DWORD DELETE = 0x00010000;
inline constexpr DWORD FILE_READ_DATA = 0x0001;
inline constexpr DWORD FILE_WRITE_DATA = 0x0002;
inline constexpr DWORD FILE_APPEND_DATA = 0x0004;
inline constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080;
inline constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100;

// Share modes.
inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;

// Creation dispositions.
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

// Attributes.
inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x0001;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x0002;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x0004;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x0010;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x0020;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x0080;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x0100;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// Flags (combined with the attributes in CreateFileW's flags argument).
inline constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;
inline constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
inline constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
inline constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;

// File pointer origins and results.
inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// One entry of a folder listing.
struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD dwReserved0 = 0;
    DWORD dwReserved1 = 0;
    WCHAR cFileName[MAX_PATH] = {};
    WCHAR cAlternateFileName[14] = {};
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// What GetFileInformationByHandle reports. The volume serial number and the
// file index together name the file: two handles on one file (through any
// name or link) report the same pair.
struct BY_HANDLE_FILE_INFORMATION {
    DWORD dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD dwVolumeSerialNumber = 0;
    DWORD nFileSizeHigh = 0;
    DWORD nFileSizeLow = 0;
    DWORD nNumberOfLinks = 0;
    DWORD nFileIndexHigh = 0;
    DWORD nFileIndexLow = 0;
};
using LPBY_HANDLE_FILE_INFORMATION = BY_HANDLE_FILE_INFORMATION*;

// Opens or creates a file. Access GENERIC_READ / GENERIC_WRITE (or none, for
// queries); share FILE_SHARE_*; security attributes and the template are
// ignored. Errors: ERROR_SHARING_VIOLATION when the share modes of this and
// another open conflict, ERROR_ACCESS_DENIED for writing to a read-only file
// or opening a folder (folders open only with FILE_FLAG_BACKUP_SEMANTICS and
// without write access), ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
// ERROR_FILE_EXISTS (CREATE_NEW). CREATE_ALWAYS and OPEN_ALWAYS set
// ERROR_ALREADY_EXISTS when the file was there. A file is truncated only
// after the share check passed. FIFOs, sockets and block devices are refused
// (ERROR_ACCESS_DENIED) so that a named path never blocks the program.
[[nodiscard]] HANDLE CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                                 DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);

// Synchronous reads and writes at the file pointer; overlapped I/O is not
// supported (a non-null OVERLAPPED gives ERROR_INVALID_PARAMETER). Reading
// at the end of the file succeeds with 0 bytes.
[[nodiscard]] BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
[[nodiscard]] BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                             LPOVERLAPPED overlapped);

// Without a high part the distance is a signed 32-bit value and the new
// position must fit in 32 bits. INVALID_SET_FILE_POINTER on failure
// (ERROR_NEGATIVE_SEEK before the start); on success the last error is 0.
DWORD SetFilePointer(HANDLE file, LONG distanceToMove, PLONG distanceToMoveHigh, DWORD moveMethod);
[[nodiscard]] BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distanceToMove, PLARGE_INTEGER newFilePointer,
                                    DWORD moveMethod);
// Cuts or extends the file at the file pointer (ERROR_USER_MAPPED_FILE when
// that would cut a mapped view).
[[nodiscard]] BOOL SetEndOfFile(HANDLE file);
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
[[nodiscard]] BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER fileSize);
[[nodiscard]] BOOL FlushFileBuffers(HANDLE file);

// Closes a file or mapping handle (search handles close with FindClose).
BOOL CloseHandle(HANDLE object);

// Creation time is the file's birth time where the file system keeps one,
// else its last write time. SetFileTime cannot change the creation time and
// leaves it; a null pointer, a zero time or 0xFFFFFFFF/0xFFFFFFFF leave a
// time unchanged.
[[nodiscard]] BOOL GetFileTime(HANDLE file, LPFILETIME creationTime, LPFILETIME lastAccessTime,
                               LPFILETIME lastWriteTime);
BOOL SetFileTime(HANDLE file, const FILETIME* creationTime, const FILETIME* lastAccessTime,
                 const FILETIME* lastWriteTime);

// Attributes, times, size, link count and the identity of the open file:
// the volume serial number is the file system's device number folded to 32
// bits, the file index its inode number.
[[nodiscard]] BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information);

// Fails with ERROR_ACCESS_DENIED for a read-only file or a folder and with
// ERROR_SHARING_VIOLATION while an open without FILE_SHARE_DELETE holds it.
BOOL DeleteFileW(LPCWSTR fileName);
// Renames files and folders. An existing target is replaced only with
// MOVEFILE_REPLACE_EXISTING (else ERROR_ALREADY_EXISTS), never when it is a
// folder or read-only (ERROR_ACCESS_DENIED). Across file systems files are
// copied and the source deleted with MOVEFILE_COPY_ALLOWED (else
// ERROR_NOT_SAME_DEVICE).
[[nodiscard]] BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags);
[[nodiscard]] BOOL MoveFileW(LPCWSTR existingFileName, LPCWSTR newFileName);
// Copies contents, permissions (so the read-only attribute) and the last
// write time. A failed copy leaves no partial target.
[[nodiscard]] BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists);

// Attributes: FILE_ATTRIBUTE_DIRECTORY for folders, FILE_ATTRIBUTE_ARCHIVE
// for files, FILE_ATTRIBUTE_READONLY for files without any write permission,
// FILE_ATTRIBUTE_HIDDEN for names that begin with a dot. Setting
// FILE_ATTRIBUTE_READONLY removes all write permissions; clearing it gives
// the owner (and, within the umask, group and others) write permission back.
// Other attributes cannot be set and are ignored.
DWORD GetFileAttributesW(LPCWSTR fileName);
BOOL SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes);

[[nodiscard]] BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES security);
BOOL RemoveDirectoryW(LPCWSTR pathName);

// Lists a folder. The last component of the pattern may hold '*' and '?'
// ("*.*" matches every name); letters match without regard to ASCII case.
// "." and ".." are listed when they match, as on Windows. Names that are
// not UTF-8 or longer than MAX_PATH - 1 UTF-16 units cannot be returned and
// are skipped. No match: ERROR_FILE_NOT_FOUND; missing folder:
// ERROR_PATH_NOT_FOUND; end of the listing: ERROR_NO_MORE_FILES.
[[nodiscard]] HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findFileData);
BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findFileData);
BOOL FindClose(HANDLE findFile);

namespace vlx::platform {

// Safe replacement of a file's contents. CreateReplacementFile resolves a
// symbolic link target to the file it finally names and creates an empty
// temporary file beside that file, exclusively, named ".vlx-", 16
// lower-case hexadecimal digits and ".tmp", readable and writable by its
// owner alone; it returns a read-write handle and the temporary file's
// path. It refuses a target that is a folder or read-only
// (ERROR_ACCESS_DENIED), one held open by an open that denies writing
// (ERROR_SHARING_VIOLATION), a missing folder (ERROR_PATH_NOT_FOUND) and a
// folder it cannot write (ERROR_ACCESS_DENIED).
//
// The handle holds an exclusive flock on its temporary file until it is
// closed; a writer that is killed holds it until its end. So each creation
// also removes from the folder the temporary files of writers that are
// gone: files of exactly that name pattern, regular files (not links or
// folders) owned by the effective user, last written at least
// kStaleReplacementSeconds ago, on which it can take the flock itself.
// Nothing else is ever touched; on a file system without flock nothing is
// removed.
[[nodiscard]] HANDLE CreateReplacementFile(std::u16string_view target, std::u16string& tempPath);
// Gives the temporary file the permissions (and, where allowed, the owner
// and group) that the target has now, or 0666 less the umask for a new
// file, flushes it to disk, closes it and renames it over the resolved
// target (so a symbolic link stays and its target gets the new contents).
// Any failure leaves the old file as it was, deletes the temporary file and
// returns FALSE with the last error. The handle is closed in every case. An
// open of the target that denies writing makes the commit fail with
// ERROR_SHARING_VIOLATION: close your own handle on the target first; opens
// that share writing keep reading the old contents.
[[nodiscard]] BOOL CommitReplacementFile(HANDLE file, std::u16string_view tempPath, std::u16string_view target);
// Closes the handle and deletes the temporary file; the target is untouched.
void AbandonReplacementFile(HANDLE file, std::u16string_view tempPath);

// The age from which a temporary file that no writer holds counts as left
// behind. Every live writer holds its lock, so the age only has to cover
// the moment between a writer's creating and locking its file, and the
// clocks of network file systems that run behind ours.
inline constexpr int64_t kStaleReplacementSeconds = 15 * 60;

}  // namespace vlx::platform
