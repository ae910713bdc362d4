// Safe replacement writes: a temporary file beside the target, flushed and
// renamed over it, so that a failed or abandoned write leaves the old file
// as it was.
//
// The temporary file is readable by its owner alone until the commit gives
// it the target's permissions. Its writer holds an exclusive flock on it
// from its creation to its commit or abandonment, so that the temporary
// files of a writer that was killed (which nothing else would ever remove)
// can be told from those still being written: each replacement write
// removes, in its folder, the temporary files of ours that no one holds and
// that were last written long ago.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/kernel/file_object.h"
#include "platform/kernel/files.h"
#include "platform/kernel/native_path.h"
#include "platform/kernel/unique_handle.h"

namespace vlx::platform {

namespace {

constexpr std::string_view kTempPrefix = ".vlx-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr size_t kTempDigits = 16;  // lower-case hexadecimal digits between prefix and suffix

// Follows symbolic links in the last component until it names something
// that is not a link (or nothing). Relative link targets are taken from
// the link's folder.
bool ResolveFinalPath(const std::string& path, std::string& resolved) {
    resolved = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = readlink(resolved.c_str(), target.data(), target.size());
        if (n < 0) return FailForPath(resolved);
        if (static_cast<size_t>(n) >= target.size()) return FailWith(ERROR_FILENAME_EXCED_RANGE);
        target.resize(static_cast<size_t>(n));
        if (target.empty()) return FailWith(ERROR_FILE_NOT_FOUND);
        if (target[0] != '/') {
            const std::string folder = ParentFolderOf(resolved);
            target = (folder == "/" ? "/" : folder + "/") + target;
        }
        resolved = std::move(target);
        if (resolved.size() >= PATH_MAX) return FailWith(ERROR_FILENAME_EXCED_RANGE);
    }
    return FailWith(ERROR_CANT_RESOLVE_FILENAME);
}

// Whether an existing file may be replaced; false with the last error set.
// st and exists describe the target.
bool MayReplace(const std::string& resolved, struct stat& st, bool& exists) {
    exists = false;
    if (lstat(resolved.c_str(), &st) != 0) {
        if (errno != ENOENT) return FailForPath(resolved);
        struct stat folder {};
        const std::string parent = ParentFolderOf(resolved);
        if (stat(parent.c_str(), &folder) != 0) {
            SetLastErrorWithCause(ERROR_PATH_NOT_FOUND, errno);
            return false;
        }
        if (!S_ISDIR(folder.st_mode)) {
            SetLastErrorWithCause(ERROR_PATH_NOT_FOUND, ENOTDIR);
            return false;
        }
        return true;
    }
    exists = true;
    if (S_ISDIR(st.st_mode)) {
        SetLastErrorWithCause(ERROR_ACCESS_DENIED, EISDIR);
        return false;
    }
    if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) {
        SetLastErrorWithCause(ERROR_ACCESS_DENIED, EACCES);
        return false;
    }
    if (IsActionDenied(resolved, TNamedAction::Replace)) return FailWith(ERROR_SHARING_VIOLATION);
    return true;
}

// Our temporary names only: the prefix, exactly 16 lower-case hexadecimal
// digits and the suffix.
bool IsOurTempName(std::string_view path) {
    const std::string_view name = LastComponentOf(path);
    if (name.size() != kTempPrefix.size() + kTempDigits + kTempSuffix.size() || !name.starts_with(kTempPrefix) ||
        !name.ends_with(kTempSuffix))
        return false;
    for (const char c : name.substr(kTempPrefix.size(), kTempDigits))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the temporary file of that name in the folder when it was left
// behind: a regular file of ours (name and owner), last written at least
// minAgeSeconds ago, that no one holds. Its writer held an exclusive flock
// until the end, so a lock we can take means its writer is gone; the age
// covers the moment between a writer's open and its lock, and writers on
// file systems without flock, whose files we cannot lock either and so
// never remove.
bool RemoveIfLeftBehind(int folder, const char* name, int64_t minAgeSeconds, time_t now) {
    struct stat st {};
    if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
        return false;
    if (now - st.st_mtime < minAgeSeconds) return false;
    const TFileDescriptor fd(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.IsOpen()) return false;
    bool removed = false;
    struct stat held {};
    if (fstat(fd.Get(), &held) == 0 && SameFile(held, st) && flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
        // Remove the name only while it still names the file we hold.
        struct stat again {};
        if (fstatat(folder, name, &again, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(again, held))
            removed = unlinkat(folder, name, 0) == 0;
    }
    return removed;
}

// Removes the temporary files left behind in the folder (see
// RemoveIfLeftBehind); never touches the last error.
int32_t RemoveLeftBehindFiles(const std::string& folder, int64_t minAgeSeconds) {
    TFileDescriptor folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.IsOpen()) return 0;
    DIR* dir = fdopendir(folderFd.Get());
    if (!dir) return 0;
    const int dirFd = folderFd.Release();  // the stream has it now: closedir closes it
    int32_t removed = 0;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(dir))
        if (IsOurTempName(entry->d_name) && RemoveIfLeftBehind(dirFd, entry->d_name, minAgeSeconds, now)) ++removed;
    closedir(dir);
    return removed;
}

}  // namespace

HANDLE CreateReplacementFile(std::u16string_view target, std::u16string& tempPath) {
    tempPath.clear();
    std::string path, resolved;
    if (!ToNativePath(target, path) || !ResolveFinalPath(path, resolved)) return INVALID_HANDLE_VALUE;
    struct stat st {};
    bool exists = false;
    if (!MayReplace(resolved, st, exists)) return INVALID_HANDLE_VALUE;
    const std::string folder = ParentFolderOf(resolved);
    const std::string stem = (folder == "/" ? "/" : folder + "/") + std::string(kTempPrefix);
    std::string temp;
    TFileDescriptor fd;
    for (int attempt = 0; attempt < 100 && !fd.IsOpen(); ++attempt) {
        char hex[kTempDigits + 1];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(RandomBits()));
        temp = stem + hex + std::string(kTempSuffix);
        // Owner only until the commit: the contents are the document's.
        fd.Reset(open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.IsOpen() && errno != EEXIST) {
            const int e = errno;
            SetLastErrorWithCause(e == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(e), e);
            return INVALID_HANDLE_VALUE;
        }
    }
    if (!fd.IsOpen()) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    // Held until the commit or abandonment closes the descriptor, and by a
    // killed writer until its end; where the file system cannot lock, the
    // file is never taken for one left behind.
    (void)flock(fd.Get(), LOCK_EX | LOCK_NB);
    if (fchmod(fd.Get(), 0600) != 0) {  // the umask may have taken the owner's rights
        const int e = errno;
        fd.Close();
        unlink(temp.c_str());
        SetLastErrorWithCause(ErrorFromErrno(e), e);
        return INVALID_HANDLE_VALUE;
    }
    TShareMode share;
    share.Read = share.Write = true;
    // Copied first, so that nothing can fail between giving the descriptor
    // up and its adoption, which closes it on failure.
    std::string replacementTemp = temp;
    const HANDLE handle = AdoptDescriptor(fd.Release(), share, std::move(replacementTemp));
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        unlink(temp.c_str());
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    RemoveLeftBehindFiles(folder, kStaleReplacementSeconds);
    tempPath = FromNativePath(temp);
    return handle;
}

BOOL CommitReplacementFile(HANDLE handle, std::u16string_view tempPath, std::u16string_view target) {
    const auto file = UnregisterKernelObjectOf<TOpenFile>(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE);
    const std::string temp = file->ReplacementTemp;
    // Closes and deletes the temporary file; the last error stays.
    const auto fail = [&] {
        file->CloseNow();
        if (!temp.empty()) unlink(temp.c_str());
        return FALSE;
    };
    const auto failWith = [&](DWORD error, int cause) {
        SetLastErrorWithCause(error, cause);
        return fail();
    };
    if (temp.empty() || FromNativePath(temp) != tempPath) return failWith(ERROR_INVALID_PARAMETER, 0);
    std::string path, resolved;
    if (!ToNativePath(target, path) || !ResolveFinalPath(path, resolved)) return fail();
    struct stat st {};
    bool exists = false;
    if (!MayReplace(resolved, st, exists)) return fail();
    if (ParentFolderOf(resolved) != ParentFolderOf(temp)) return failWith(ERROR_NOT_SAME_DEVICE, 0);
    if (exists) {
        // Keep the group and, where we may, the owner; neither is worth
        // failing the write for.
        if (st.st_gid != getegid()) (void)!fchown(file->Fd, static_cast<uid_t>(-1), st.st_gid);
        if (st.st_uid != geteuid()) (void)!fchown(file->Fd, st.st_uid, static_cast<gid_t>(-1));
    }
    // The permissions the target has now, or those of a new file.
    const mode_t mode = exists ? (st.st_mode & 0777) : (0666 & ~CurrentUmask());
    if (fchmod(file->Fd, mode) != 0 || fsync(file->Fd) != 0 || !file->CloseNow())
        return failWith(ErrorFromErrno(errno), errno);
    if (rename(temp.c_str(), resolved.c_str()) != 0) {
        FailForPath(errno, resolved);
        return fail();
    }
    // Make the rename itself durable; the data is already on disk.
    const std::string folder = ParentFolderOf(resolved);
    if (const TFileDescriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir.IsOpen())
        fsync(dir.Get());
    SetLastError(NO_ERROR);
    return TRUE;
}

void AbandonReplacementFile(HANDLE handle, std::u16string_view tempPath) {
    std::string temp;
    if (const auto file = UnregisterKernelObjectOf<TOpenFile>(handle)) {
        temp = file->ReplacementTemp;
        file->CloseNow();
    }
    if (temp.empty() && !ToNativePath(tempPath, temp)) return;
    // Only ever delete a temporary file of ours.
    if (IsOurTempName(temp)) unlink(temp.c_str());
}

}  // namespace vlx::platform
