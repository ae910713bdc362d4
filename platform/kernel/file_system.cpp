// The current directory, canonical paths, symbolic links and private files.

#include "platform/kernel/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/kernel/native_path.h"

namespace vlx::platform {

std::u16string CurrentDirectory() {
    std::string buffer(256, '\0');
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            buffer.resize(std::char_traits<char>::length(buffer.c_str()));
            return FromNativePath(buffer);
        }
        // Only ERANGE is cured by a larger buffer. It doubles from 256 bytes up to 1 MiB, where
        // ERANGE too becomes a failure.
        if (errno != ERANGE || buffer.size() >= (size_t(1) << 20)) {
            FailWithErrno();
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::u16string CanonicalPath(std::u16string_view path) {
    std::string native;
    if (!ToNativePath(path, native)) return {};
    // With a null second argument realpath allocates the result with malloc, so it has to go back
    // through free.
    const std::unique_ptr<char, decltype(&free)> resolved(realpath(native.c_str(), nullptr), &free);
    if (!resolved) {
        FailForPath(native);
        return {};
    }
    return FromNativePath(resolved.get());
}

// Trailing slashes are cut first because lstat on "link/" would follow the link; a lone "/" is
// kept.
bool IsSymbolicLink(std::u16string_view path) {
    std::string native;
    if (!ToNativePath(path, native)) return false;
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    struct stat st {};
    return lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

BOOL CreatePrivateFile(std::u16string_view path) {
    std::string native;
    if (!ToNativePath(path, native)) return FALSE;
    const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) return FailForPath(native);
    // A narrow umask may have taken the owner's rights; give them back.
    fchmod(fd, 0600);
    close(fd);
    return TRUE;
}

BOOL CreatePrivateFolder(std::u16string_view path) {
    std::string native;
    if (!ToNativePath(path, native)) return FALSE;
    if (mkdir(native.c_str(), 0700) != 0) {
        // Saved at once, since later calls may overwrite errno.
        const int e = errno;
        if (e == EEXIST) return FailWith(ERROR_ALREADY_EXISTS);
        return FailForPath(e, native);
    }
    // mkdir applies the umask, which may have removed owner rights; chmod does not.
    chmod(native.c_str(), 0700);
    return TRUE;
}

}  // namespace vlx::platform

using namespace vlx::platform;

DWORD GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer) {
    const std::u16string path = CurrentDirectory();
    if (path.empty()) return 0;
    // For "/tmp" the size is 4: a length of 4 returns 5, the need with the zero, while a length of
    // 5 copies the path and returns 4. So a result below bufferLength means success, unless it is
    // 0.
    if (!buffer || bufferLength <= path.size()) return static_cast<DWORD>(path.size() + 1);
    path.copy(buffer, path.size());
    buffer[path.size()] = 0;
    return static_cast<DWORD>(path.size());
}

BOOL SetCurrentDirectoryW(LPCWSTR pathName) {
    std::string native;
    if (!ToNativePath(pathName, native)) return FALSE;
    if (chdir(native.c_str()) != 0) {
        const int e = errno;
        // A path that exists but is no folder gets its own error here, ahead of the general
        // mapping in FailForPath.
        if (e == ENOTDIR) return FailWith(ERROR_DIRECTORY);
        return FailForPath(e, native);
    }
    return TRUE;
}
