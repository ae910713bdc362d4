// The freedesktop trash, and deleting folder trees without following links.

#include "platform/shell/trash.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/file_sharing.h"
#include "platform/kernel/file_system.h"
#include "platform/kernel/folders.h"
#include "platform/kernel/native_path.h"
#include "platform/shell/shell_open.h"

namespace vlx::platform {

namespace {

// Each level of RemoveAt keeps a folder descriptor open and a stack frame in use while it works on
// the levels below, so the depth has to be bounded.
constexpr int kMaxTreeDepth = 512;
// Characters left as they are in the Path= line of a trash record. '/' is among them so that the
// path keeps its structure; a space becomes %20 and '%' itself %25.
constexpr std::string_view kPathSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/";

// Deletes name in dirFd and, for a folder, everything below it first.
// Symbolic links are removed as links. Returns the first error.
DWORD RemoveAt(int dirFd, const char* name, int depth) {
    struct stat st {};
    // Without AT_SYMLINK_NOFOLLOW a link to a folder would look like a folder, and the contents of
    // its target would be deleted.
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return ErrorFromErrno(errno);
    if (!S_ISDIR(st.st_mode)) return unlinkat(dirFd, name, 0) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno);
    if (depth >= kMaxTreeDepth) return ERROR_FILENAME_EXCED_RANGE;
    // O_NOFOLLOW makes the open fail if a link has taken the folder's place since fstatat.
    const int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return ErrorFromErrno(errno);
    DIR* dir = fdopendir(fd);
    if (!dir) {
        // On failure fdopendir leaves fd to us, so it is closed by hand, with errno saved because
        // close may change it. On success closedir closes fd.
        const int e = errno;
        close(fd);
        return ErrorFromErrno(e);
    }
    DWORD first = ERROR_SUCCESS;
    // Collect the names first: removing while reading may skip entries.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view n(entry->d_name);
        if (n != "." && n != "..") names.emplace_back(n);
    }
    // A failure does not stop the loop, so as much as possible is removed. The names are resolved
    // against fd, which is why dir is closed only afterwards.
    for (const std::string& n : names) {
        const DWORD error = RemoveAt(fd, n.c_str(), depth + 1);
        if (first == ERROR_SUCCESS) first = error;
    }
    closedir(dir);
    // If an entry could not be removed, this fails as well because the folder is not empty; first
    // keeps the original cause.
    if (unlinkat(dirFd, name, AT_REMOVEDIR) != 0 && first == ERROR_SUCCESS) first = ErrorFromErrno(errno);
    return first;
}

// An absolute form of a path whose folder part is resolved (the last
// component is kept as it is, so that a link is handled as the link).
bool AbsoluteItemPath(std::u16string_view path, std::string& out) {
    std::string native;
    if (!ToNativePath(path, native)) return false;
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    const std::string_view name = LastComponentOf(native);
    if (native == "/" || name == "." || name == "..") return FailWith(ERROR_ACCESS_DENIED);
    const std::string parent = ParentFolderOf(native);
    // realpath allocates the result with malloc, so it is released with free. If "/home/u/l" links
    // to "/data", "/home/u/l/a.txt" becomes "/data/a.txt", even when a.txt is itself a link.
    const std::unique_ptr<char, decltype(&free)> resolved(realpath(parent.c_str(), nullptr), &free);
    if (!resolved) return FailForPath(parent);
    const std::string folder = resolved.get();
    out = (folder == "/" ? "" : folder) + "/" + std::string(name);
    if (out.size() >= PATH_MAX) return FailWith(ERROR_FILENAME_EXCED_RANGE);
    return true;
}

// A folder of ours that we may use: ours, not a link, nobody else may write.
bool IsOwnFolder(const std::string& path, dev_t device) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && st.st_dev == device &&
           (st.st_mode & 022) == 0;
}

bool EnsureOwnFolder(const std::string& path, dev_t device) {
    // A failed mkdir is not an error yet: the folder may exist already, and IsOwnFolder decides.
    // chmod restores owner bits that the umask may have removed from a new folder.
    if (mkdir(path.c_str(), 0700) == 0) chmod(path.c_str(), 0700);
    return IsOwnFolder(path, device);
}

// FindTrash fills this in and ensures only Folder itself; MoveToTrash then ensures the two
// subfolders.
struct TTrashPlace {
    std::string Folder;      // the trash folder, holding "files" and "info"
    std::string InfoPrefix;  // what Path= is relative to ("" for absolute)
};

// The trash that can take an item on device: the user's own when it lies on
// the same file system, else the item's file system's trash.
bool FindTrash(const std::string& item, dev_t device, TTrashPlace& place) {
    std::string dataHome;
    if (!ToNativePath(DataFolder(), dataHome)) return false;
    struct stat st {};
    // Creates the data folder with its parents. Errors are ignored here because the stat below
    // shows whether the folder is there.
    for (size_t i = 1; i <= dataHome.size(); ++i)
        if (i == dataHome.size() || dataHome[i] == '/') mkdir(dataHome.substr(0, i).c_str(), 0700);
    if (stat(dataHome.c_str(), &st) == 0 && st.st_dev == device) {
        place = {dataHome + "/Trash", ""};
        // On the data folder's own file system there is no second choice: if this trash is
        // unusable, the search fails.
        return EnsureOwnFolder(place.Folder, device);
    }
    std::string top;
    if (!ToNativePath(MountPointOf(FromNativePath(item)), top)) return false;
    const std::string uid = std::to_string(geteuid());
    const std::string shared = (top == "/" ? "" : top) + "/.Trash";
    // The shared folder counts only when it is a real folder with the sticky bit, which keeps
    // users from removing each other's entries. If the user's folder in it cannot be used, the
    // private one at the top is tried.
    if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && st.st_dev == device) {
        place = {shared + "/" + uid, top};
        if (EnsureOwnFolder(place.Folder, device)) return true;
    }
    place = {(top == "/" ? "" : top) + "/.Trash-" + uid, top};
    return EnsureOwnFolder(place.Folder, device);
}

std::string DeletionDate() {
    const time_t now = time(nullptr);
    // Local time without a zone, as the trash record format expects.
    tm local{};
    localtime_r(&now, &local);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// name shortened, at a character boundary, so that name + suffix fits in a
// file name.
std::string FitName(const std::string& name, size_t room) {
    if (name.size() <= room) return name;
    size_t cut = room;
    while (cut > 0 && (static_cast<uint8_t>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

}  // namespace

DWORD DeleteTree(std::u16string_view path) {
    std::string native;
    if (!ToNativePath(path, native)) return GetLastError();
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (native == "/") return ERROR_ACCESS_DENIED;
    // A relative path is taken from the current folder. Sharing locks are not looked at here;
    // SHFileOperationW checks them before it calls.
    const DWORD error = RemoveAt(AT_FDCWD, native.c_str(), 0);
    return error == ERROR_FILE_NOT_FOUND ? ErrorForMissingPath(native) : error;
}

// Writes the record before moving the item: creating the record reserves the name, and the record
// is removed again if the move fails, so the item stays in place.
DWORD MoveToTrash(std::u16string_view path) {
    std::string item;
    if (!AbsoluteItemPath(path, item)) return GetLastError();
    struct stat st {};
    if (lstat(item.c_str(), &st) != 0) return ErrorForPath(errno, item);
    if (S_ISREG(st.st_mode) && IsActionDenied(item, TNamedAction::Delete)) return ERROR_SHARING_VIOLATION;
    TTrashPlace place;
    if (!FindTrash(item, st.st_dev, place)) return ERROR_NOT_SUPPORTED;
    const std::string files = place.Folder + "/files", info = place.Folder + "/info";
    if (!EnsureOwnFolder(files, st.st_dev) || !EnsureOwnFolder(info, st.st_dev)) return ERROR_NOT_SUPPORTED;
    // Neither the trash folder nor anything in it can be trashed again. The added '/' keeps a
    // neighbour such as "Trash2" from matching.
    if (item == place.Folder || item.starts_with(place.Folder + "/")) return ERROR_ACCESS_DENIED;

    std::string recorded = item;
    if (!place.InfoPrefix.empty() && place.InfoPrefix != "/")
        recorded = item.substr(place.InfoPrefix.size() + 1);
    else if (place.InfoPrefix == "/")
        recorded = item.substr(1);
    const std::string record =
            "[Trash Info]\nPath=" + PercentEncode(recorded, kPathSafe) + "\nDeletionDate=" + DeletionDate() + "\n";

    // 200 bytes leave room for the longest additions, ".10000" and ".trashinfo" (16 bytes), within
    // the usual limit of 255.
    const std::string base = FitName(std::string(LastComponentOf(item)), 200);
    for (int attempt = 1; attempt <= 10000; ++attempt) {
        // The names tried are "a.txt", "a.txt.2", "a.txt.3" and so on.
        const std::string name = attempt == 1 ? base : base + "." + std::to_string(attempt);
        const std::string infoFile = info + "/" + name + ".trashinfo";
        // O_EXCL makes creation fail if the record exists, so two programs cannot take the same
        // name at once.
        const int fd = open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return ErrorFromErrno(errno);
        }
        const bool written = write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        close(fd);
        struct stat taken {};
        const std::string target = files + "/" + name;
        if (!written) {
            unlink(infoFile.c_str());
            return ERROR_DISK_FULL;
        }
        // rename would silently replace an existing file, so a name already taken in "files" is
        // given up, along with its new record.
        if (lstat(target.c_str(), &taken) == 0) {  // left over without its record
            unlink(infoFile.c_str());
            continue;
        }
        if (rename(item.c_str(), target.c_str()) != 0) {
            // Saved before unlink, which may change errno.
            const int e = errno;
            unlink(infoFile.c_str());
            return ErrorForPath(e, item);
        }
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_EXISTS;
}

}  // namespace vlx::platform

using namespace vlx::platform;

int32_t SHFileOperationW(LPSHFILEOPSTRUCTW operation) {
    if (!operation || !operation->pFrom) return static_cast<int32_t>(ERROR_INVALID_PARAMETER);
    if (operation->wFunc != FO_DELETE) return static_cast<int32_t>(ERROR_NOT_SUPPORTED);
    DWORD first = ERROR_SUCCESS;
    const LPCWSTR list = operation->pFrom;
    // For "a", zero, "b", zero, zero, pos goes 0, 2, 4 and stops at the second zero. An empty list
    // does nothing and returns success.
    for (size_t pos = 0; list[pos] != 0;) {
        const std::u16string_view name(list + pos, WideLength(list + pos));
        pos += name.size() + 1;
        DWORD error = ERROR_SUCCESS;
        if (operation->fFlags & FOF_ALLOWUNDO) {
            error = MoveToTrash(name);
        } else {
            std::string item;
            struct stat st {};
            // Resolving the path first refuses "." and ".." as last components, which DeleteTree
            // does not do itself.
            if (!AbsoluteItemPath(name, item))
                error = GetLastError();
            else if (lstat(item.c_str(), &st) != 0)
                error = ErrorForPath(errno, item);
            else if (S_ISREG(st.st_mode) && IsActionDenied(item, TNamedAction::Delete))
                error = ERROR_SHARING_VIOLATION;
            else
                error = DeleteTree(FromNativePath(item));
        }
        if (first == ERROR_SUCCESS) first = error;
    }
    // Only ever set, never cleared: after a success the field keeps the caller's value.
    if (first != ERROR_SUCCESS) operation->fAnyOperationsAborted = TRUE;
    return static_cast<int32_t>(first);
}
