/*
 * Finds the folders the program works with (home, XDG, documents, temporary) and the path of its
 * own executable, and offers the Windows calls for module names and temporary files on top of
 * them. Lookups run on native byte strings, and the results turn into UTF-16 only at the outer
 * functions. Each lookup is a chain of fallbacks from the environment to a fixed default.
 * Temporary names from the program's own functions and from GetTempPathW lie in a per-user private
 * folder, which is cached per parent under a lock and checked again on each use. GetTempFileNameW
 * instead works in whatever folder its caller passes.
 */
#include "platform/kernel/folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "platform/kernel/native_path.h"

namespace vlx::platform {

namespace {

// The program's module handle: a fixed, non-null value.
const char kMainModuleTag = 0;
HMODULE MainModule() { return const_cast<char*>(&kMainModuleTag); }

// An environment variable that holds an absolute path, else empty.
std::string AbsoluteEnv(const char* name) {
    const char* value = getenv(name);
    // A relative value counts as unset, because it would name a different folder after each change
    // of the working directory.
    if (!value || value[0] != '/') return {};
    std::string path(value);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Tries HOME, then the account entry of the effective user, then "/", so the result is never empty
// and always absolute.
std::string NativeHome() {
    std::string home = AbsoluteEnv("HOME");
    if (!home.empty()) return home;
    std::vector<char> buffer(16384);
    passwd entry{}, *result = nullptr;
    // The entry's strings point into buffer, so pw_dir has to be copied into the returned string
    // before buffer goes away. A failed lookup, also one whose entry does not fit the buffer,
    // falls through to "/".
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir &&
        result->pw_dir[0] == '/')
        return result->pw_dir;
    return "/";
}

std::string Join(const std::string& folder, std::string_view name) {
    return (folder.empty() || folder.back() == '/' ? folder : folder + "/") + std::string(name);
}

std::string XdgFolder(const char* variable, std::string_view fallbackUnderHome) {
    std::string path = AbsoluteEnv(variable);
    return path.empty() ? Join(NativeHome(), fallbackUnderHome) : path;
}

// Creates a folder and its missing parents with the given mode.
void CreateFolderTree(const std::string& path, mode_t mode) {
    // Makes each prefix in turn, parents first: "/a/b" gives "/a" at i = 2 and "/a/b" at i = 4.
    // Starting at 1 skips the root. Results of mkdir are ignored, since existing folders fail here
    // as a matter of course and keep the mode they have.
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), mode);
}

// The documents folder named in user-dirs.dirs: lines such as
// XDG_DOCUMENTS_DIR="$HOME/Documents". Only "$HOME/..." and absolute values
// count.
std::string DocumentsFromUserDirs() {
    const std::string file = Join(XdgFolder("XDG_CONFIG_HOME", ".config"), "user-dirs.dirs");
    FILE* f = std::fopen(file.c_str(), "re");
    if (!f) return {};
    std::string result;
    char line[4096];
    // There is no break after a match, so the last valid line wins. The count bounds the work on
    // an oversized file; a line longer than the buffer arrives in several pieces, and each piece
    // counts.
    for (int count = 0; count < 1000 && std::fgets(line, sizeof line, f); ++count) {
        std::string_view text(line);
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.remove_suffix(1);
        constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
        if (!text.starts_with(kKey)) continue;
        text.remove_prefix(kKey.size());
        if (text.size() < 2 || text.front() != '"' || text.back() != '"') continue;
        text = text.substr(1, text.size() - 2);
        if (text.starts_with("$HOME")) {
            const std::string_view rest = text.substr(5);
            // "$HOME" must end there or go on with a slash: "$HOME/Documents" passes, while
            // "$HOMEWORK/x" would name another variable and is skipped.
            if (!rest.empty() && rest.front() != '/') continue;
            result = NativeHome() + std::string(rest);
        } else if (text.starts_with("/")) {
            result = std::string(text);
        }
    }
    std::fclose(f);
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    return result;
}

std::string TempParent() {
    std::string parent = AbsoluteEnv("TMPDIR");
    struct stat st {};
    // stat follows links, so TMPDIR may be a link to a folder.
    if (parent.empty() || stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) parent = "/tmp";
    return parent;
}

// Private means a real folder, owned by the effective user, with no permission bits for group or
// others: 0700 passes, 0750 does not. lstat keeps a link from passing for the folder it points to.
bool IsPrivateFolder(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Makes "vellumix-<uid>" in parent ours and private, or a fresh random folder
// when someone else holds that name. Empty with the last error on failure.
std::string EnsurePrivateFolder(const std::string& parent) {
    const std::string path = Join(parent, "vellumix-" + std::to_string(geteuid()));
    // The second pass is for a name that vanished or was unlinked after the first mkdir found it
    // taken. Every break leads to the random name below.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (mkdir(path.c_str(), 0700) == 0) {
            chmod(path.c_str(), 0700);  // the umask may have narrowed it only
            if (IsPrivateFolder(path)) return path;
            break;
        }
        if (errno != EEXIST) {
            FailForPath(path);
            return {};
        }
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;  // gone again: try once more
        if (st.st_uid != geteuid()) break;            // someone else's: never touch it
        if (S_ISDIR(st.st_mode)) {
            if ((st.st_mode & 077) != 0) chmod(path.c_str(), 0700);
            if (IsPrivateFolder(path)) return path;
            break;
        }
        // A link or file of ours in the way: replace it with the folder.
        if (unlink(path.c_str()) != 0) break;
    }
    std::string pattern = path + "-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place and creates the folder with mode 0700,
    // so pattern holds the final path afterwards.
    if (!mkdtemp(pattern.data())) {
        FailForPath(pattern);
        return {};
    }
    return pattern;
}

// Maps a parent folder to the private folder in use there. Lock guards the map.
struct TTempCache {
    std::mutex Lock;
    std::map<std::string, std::string> FolderOfParent;
};

TTempCache& TempCache() {
    static TTempCache* cache = new TTempCache;  // outlives static destructors
    return *cache;
}

std::string NativePrivateTempFolder() {
    const std::string parent = TempParent();
    TTempCache& cache = TempCache();
    // Held while the folder is created too; otherwise two threads that both need the random
    // fallback would end up with different folders.
    std::lock_guard guard(cache.Lock);
    // The cache keeps a randomly named folder in use, which a new call could not find again. The
    // entry is used only while its folder is still private; if it was deleted or opened up, a new
    // one is made and replaces it. Keying by parent lets a change of TMPDIR take effect.
    if (const auto it = cache.FolderOfParent.find(parent);
        it != cache.FolderOfParent.end() && IsPrivateFolder(it->second))
        return it->second;
    std::string folder = EnsurePrivateFolder(parent);
    if (!folder.empty()) cache.FolderOfParent[parent] = folder;
    return folder;
}

// Writes the lowest digits * 4 bits, highest digit first and padded with zeros: 0x1A2 with 4
// digits gives "01A2". Higher bits are dropped.
std::u16string HexName(uint64_t value, int digits) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string text;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 0xF];
    return text;
}

// Copies text with its zero into a buffer of MAX_PATH characters.
bool CopyToPathBuffer(const std::u16string& text, LPWSTR buffer) {
    // MAX_PATH includes the zero, so MAX_PATH - 1 units is the longest text that fits. A longer
    // one leaves the buffer untouched.
    if (text.size() >= MAX_PATH) return FailWith(ERROR_BUFFER_OVERFLOW);
    text.copy(buffer, text.size());
    buffer[text.size()] = 0;
    return true;
}

}  // namespace

std::u16string HomeFolder() { return FromNativePath(NativeHome()); }
std::u16string ConfigFolder() { return FromNativePath(XdgFolder("XDG_CONFIG_HOME", ".config")); }
std::u16string DataFolder() { return FromNativePath(XdgFolder("XDG_DATA_HOME", ".local/share")); }
std::u16string CacheFolder() { return FromNativePath(XdgFolder("XDG_CACHE_HOME", ".cache")); }

// Only works out the path; unlike the program's own folders, this one is not created.
std::u16string DocumentsFolder() {
    std::string path = AbsoluteEnv("XDG_DOCUMENTS_DIR");
    if (path.empty()) path = DocumentsFromUserDirs();
    if (path.empty()) path = Join(NativeHome(), "Documents");
    return FromNativePath(path);
}

std::u16string ProgramConfigFolder() {
    const std::string path = Join(XdgFolder("XDG_CONFIG_HOME", ".config"), "Vellumix");
    CreateFolderTree(path, 0700);
    return FromNativePath(path);
}

std::u16string ProgramDataFolder() {
    const std::string path = Join(XdgFolder("XDG_DATA_HOME", ".local/share"), "Vellumix");
    CreateFolderTree(path, 0700);
    return FromNativePath(path);
}

std::u16string ExecutablePath() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        // readlink adds no zero and cuts a long path silently. A result that fills the buffer may
        // therefore be cut, and the read is repeated with twice the size, up to 65536 bytes.
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            return FromNativePath(buffer);
        }
        if (buffer.size() >= 65536) return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::u16string ExecutableFolder() {
    const std::u16string path = ExecutablePath();
    const size_t slash = path.rfind(u'/');
    if (slash == std::u16string::npos) return {};
    // "/opt/app/prog" gives "/opt/app"; for "/prog" the root itself is kept instead of an empty
    // string.
    return slash == 0 ? u"/" : path.substr(0, slash);
}

std::u16string PrivateTempFolder() { return FromNativePath(NativePrivateTempFolder()); }

std::u16string PrivateTempFolderIn(std::u16string_view parent) {
    std::string native;
    if (!ToNativePath(parent, native)) return {};
    return FromNativePath(EnsurePrivateFolder(native));
}

// Returns the path of a new, empty file that exists already, which reserves the name; the caller
// has to delete it. An empty result means failure.
std::u16string CreatePrivateTempFile(std::u16string_view prefix, std::u16string_view extension) {
    // A slash in either part could lead the name out of the private folder.
    if (prefix.find(u'/') != std::u16string_view::npos || extension.find(u'/') != std::u16string_view::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    const std::u16string folder = PrivateTempFolder();
    if (folder.empty()) return {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::u16string path =
                folder + u"/" + std::u16string(prefix) + HexName(RandomBits(), 12) + std::u16string(extension);
        std::string native;
        if (!ToNativePath(path, native)) return {};
        // O_EXCL makes the check for the name and the creation one step, and it refuses an
        // existing link as well. EEXIST is the one error worth another random name.
        const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST) {
            FailForPath(native);
            return {};
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return {};
}

}  // namespace vlx::platform

using namespace vlx::platform;

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    if (!moduleName) return MainModule();
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    if (module && module != MainModule()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!fileName && size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string path = ExecutablePath();
    if (path.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() < size) {
        path.copy(fileName, path.size());
        fileName[path.size()] = 0;
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(path.size());
    }
    // A short buffer gets a cut path with its zero, and the result equals size: with size 10 and a
    // path of 20 units, 9 units are copied and 10 is returned.
    path.copy(fileName, size - 1);
    fileName[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

DWORD GetTempPathW(DWORD bufferLength, LPWSTR buffer) {
    const std::u16string folder = PrivateTempFolder();
    if (folder.empty()) return 0;
    const std::u16string path = folder + u"/";
    // On success the result leaves out the zero; for a short buffer it is the size needed with it.
    // A path of 20 units fits a buffer of 21 and returns 20, while a buffer of 20 returns 21.
    if (!buffer || bufferLength <= path.size()) return static_cast<DWORD>(path.size() + 1);
    path.copy(buffer, path.size());
    buffer[path.size()] = 0;
    return static_cast<DWORD>(path.size());
}

UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName) {
    if (!pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string base(pathName, WideLength(pathName));
    if (base.empty()) base = u".";
    if (base.back() != u'/') base += u'/';
    std::u16string prefix(prefixString ? prefixString : u"", prefixString ? WideLength(prefixString) : 0);
    if (prefix.size() > 3) prefix.resize(3);
    if (prefix.find(u'/') != std::u16string::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    const auto nameFor = [&](UINT number) {
        std::u16string hex = HexName(number, 4);
        // Strips leading zeros but keeps at least one digit: "002F" becomes "2F" and "0000"
        // becomes "0".
        hex.erase(0, std::min(hex.find_first_not_of(u'0'), hex.size() - 1));
        return base + prefix + hex + u".tmp";
    };
    // A number given by the caller only forms the name; no file is created and none is looked for.
    if (unique != 0) {
        unique &= 0xFFFF;
        if (!CopyToPathBuffer(nameFor(unique), tempFileName)) return 0;
        return unique;
    }
    const UINT start = static_cast<UINT>(RandomBits());
    // Goes through all 16-bit values once from a random start, wrapping at 0xFFFF. Zero is skipped
    // because a return of 0 means failure.
    for (UINT i = 0; i < 0x10000; ++i) {
        const UINT number = (start + i) & 0xFFFF;
        if (number == 0) continue;
        const std::u16string name = nameFor(number);
        // Checked before the file is created, so the copy below cannot fail and leave a file whose
        // name the caller never learns.
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::string native;
        if (!ToNativePath(name, native)) return 0;
        const int fd = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            CopyToPathBuffer(name, tempFileName);
            return number;
        }
        if (errno != EEXIST) {
            // With O_CREAT a missing file is no error, so ENOENT points to the folder.
            SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}
