// Safe replacement writes: a temporary file beside the target, flushed and
// renamed over it, so that a failed or abandoned write leaves the old file
// as it was.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/kernel/file_object.h"
#include "platform/kernel/files.h"
#include "platform/kernel/native_path.h"

namespace vlx::platform {

namespace {

constexpr std::string_view kTempPrefix = ".vlx-";
constexpr std::string_view kTempSuffix = ".tmp";

// Follows symbolic links in the last component until it names something
// that is not a link (or nothing). Relative link targets are taken from
// the link's folder.
bool ResolveFinalPath(const std::string& path, std::string& resolved) {
    resolved = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st{};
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

// Why an existing file may not be replaced, or ERROR_SUCCESS.
DWORD ReplacementRefusal(const std::string& resolved, struct stat& st, bool& exists) {
    exists = false;
    if (lstat(resolved.c_str(), &st) != 0) {
        if (errno != ENOENT) return ErrorForPath(errno, resolved);
        struct stat folder{};
        const std::string parent = ParentFolderOf(resolved);
        if (stat(parent.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return ERROR_PATH_NOT_FOUND;
        return ERROR_SUCCESS;
    }
    exists = true;
    if (!S_ISREG(st.st_mode)) return ERROR_ACCESS_DENIED;
    if ((st.st_mode & 0222) == 0) return ERROR_ACCESS_DENIED;
    if (IsActionDenied(resolved, TNamedAction::Replace)) return ERROR_SHARING_VIOLATION;
    return ERROR_SUCCESS;
}

bool IsOurTempName(std::string_view path) {
    const std::string_view name = LastComponentOf(path);
    return name.size() > kTempPrefix.size() + kTempSuffix.size() && name.starts_with(kTempPrefix) &&
           name.ends_with(kTempSuffix);
}

}  // namespace

HANDLE CreateReplacementFile(std::u16string_view target, std::u16string& tempPath) {
    tempPath.clear();
    std::string path, resolved;
    if (!ToNativePath(target, path) || !ResolveFinalPath(path, resolved)) return INVALID_HANDLE_VALUE;
    struct stat st{};
    bool exists = false;
    if (const DWORD refusal = ReplacementRefusal(resolved, st, exists); refusal != ERROR_SUCCESS) {
        SetLastError(refusal);
        return INVALID_HANDLE_VALUE;
    }
    const std::string folder = ParentFolderOf(resolved);
    const std::string stem = (folder == "/" ? "/" : folder + "/") + std::string(kTempPrefix);
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(RandomBits()));
        temp = stem + hex + std::string(kTempSuffix);
        fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            const int e = errno;
            SetLastError(e == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(e));
            return INVALID_HANDLE_VALUE;
        }
    }
    if (fd < 0) {
        SetLastError(ERROR_FILE_EXISTS);
        return INVALID_HANDLE_VALUE;
    }
    if (exists) {
        // Keep the group and, where we may, the owner; neither is worth
        // failing the write for.
        if (st.st_gid != getegid()) (void)!fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        if (st.st_uid != geteuid()) (void)!fchown(fd, st.st_uid, static_cast<gid_t>(-1));
    }
    const mode_t mode = exists ? (st.st_mode & 0777) : (0666 & ~CurrentUmask());
    if (fchmod(fd, mode) != 0) {
        const int e = errno;
        close(fd);
        unlink(temp.c_str());
        SetLastError(ErrorFromErrno(e));
        return INVALID_HANDLE_VALUE;
    }
    TShareMode share;
    share.Read = share.Write = true;
    const HANDLE handle = AdoptDescriptor(fd, share, temp);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        unlink(temp.c_str());
        SetLastError(error);
        return INVALID_HANDLE_VALUE;
    }
    tempPath = FromNativePath(temp);
    return handle;
}

BOOL CommitReplacementFile(HANDLE handle, std::u16string_view tempPath, std::u16string_view target) {
    const auto file = UnregisterKernelObjectOf<TOpenFile>(handle);
    if (!file) return FailWith(ERROR_INVALID_HANDLE);
    const std::string temp = file->ReplacementTemp;
    const auto fail = [&](DWORD error) {
        file->CloseNow();
        if (!temp.empty()) unlink(temp.c_str());
        return FailWith(error);
    };
    if (temp.empty() || FromNativePath(temp) != tempPath) return fail(ERROR_INVALID_PARAMETER);
    if (fsync(file->Fd) != 0) return fail(ErrorFromErrno(errno));
    std::string path, resolved;
    if (!ToNativePath(target, path) || !ResolveFinalPath(path, resolved)) return fail(GetLastError());
    struct stat st{};
    bool exists = false;
    if (const DWORD refusal = ReplacementRefusal(resolved, st, exists); refusal != ERROR_SUCCESS) return fail(refusal);
    if (ParentFolderOf(resolved) != ParentFolderOf(temp)) return fail(ERROR_NOT_SAME_DEVICE);
    if (!file->CloseNow()) return fail(ErrorFromErrno(errno));
    if (rename(temp.c_str(), resolved.c_str()) != 0) return fail(ErrorForPath(errno, resolved));
    // Make the rename itself durable; the data is already on disk.
    const std::string folder = ParentFolderOf(resolved);
    if (const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir);
        close(dir);
    }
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
