// Special folders of the shell over the XDG folders.

#include "platform/shell/special_folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/kernel/folders.h"
#include "platform/kernel/native_path.h"

namespace vlx::platform {

namespace {

std::string NativeOf(const std::u16string& path) {
    std::string native;
    ToNativePath(path, native);
    return native;
}

// A user folder named in the config folder's user-dirs.dirs, as lines such
// as XDG_PICTURES_DIR="$HOME/Pictures"; only "$HOME/..." and absolute values
// count. The environment variable of the same name comes first.
std::string UserDirectory(const std::string& key, std::string_view fallbackUnderHome) {
    const std::string home = NativeOf(HomeFolder());
    if (const char* value = getenv(key.c_str()); value && value[0] == '/') return value;
    std::string result;
    const std::string file = NativeOf(ConfigFolder()) + "/user-dirs.dirs";
    if (FILE* f = std::fopen(file.c_str(), "re")) {
        char line[4096];
        // Reading does not stop at a match, so the last valid assignment of the key wins. The
        // count bounds the work on an oversized file.
        for (int count = 0; count < 1000 && std::fgets(line, sizeof line, f); ++count) {
            std::string_view text(line);
            while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
                text.remove_suffix(1);
            // The '=' must follow at once, so a longer name that merely begins with the key does
            // not match. A line that ends right after the key gives an empty substr here, not an
            // exception.
            if (!text.starts_with(key) || text.substr(key.size(), 1) != "=") continue;
            text.remove_prefix(key.size() + 1);
            // The size test keeps a lone quote from counting as both the opening and the closing
            // one.
            if (text.size() < 2 || text.front() != '"' || text.back() != '"') continue;
            text = text.substr(1, text.size() - 2);
            if (text.starts_with("$HOME")) {
                const std::string_view rest = text.substr(5);
                // "$HOME" alone means the home folder itself, but "$HOMEX/a" is refused. With home
                // "/home/u", "$HOME/Pictures" leaves the rest "/Pictures" and gives
                // "/home/u/Pictures".
                if (!rest.empty() && rest.front() != '/') continue;
                result = home + std::string(rest);
            } else if (text.starts_with("/")) {
                result = std::string(text);
            }
        }
        std::fclose(f);
    }
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    // Reached when neither the environment nor the file gave a value. A home of "/" is dropped so
    // that the result does not begin with two slashes.
    if (result.empty()) result = (home == "/" ? "" : home) + "/" + std::string(fallbackUnderHome);
    return result;
}

// Creates a folder with its missing parents; the program's own folders are
// private, the user's visible folders get the usual permissions.
DWORD CreateFolderTree(const std::string& path, mode_t mode) {
    // Starts at 1 to pass over the leading '/'. For "/a/b" the calls are mkdir "/a" and then mkdir
    // "/a/b"; parents that exist answer EEXIST and keep their permissions.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        const std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return ErrorForPath(errno, part);
    }
    // EEXIST is also the answer when a plain file has the name, so the end result is checked to be
    // a folder. stat follows links, so a link to a folder will do.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return ErrorForPath(errno, path);
    return S_ISDIR(st.st_mode) ? ERROR_SUCCESS : ERROR_DIRECTORY;
}

}  // namespace

std::u16string DesktopFolder() { return FromNativePath(UserDirectory("XDG_DESKTOP_DIR", "Desktop")); }
std::u16string PicturesFolder() { return FromNativePath(UserDirectory("XDG_PICTURES_DIR", "Pictures")); }

bool IsInProgramFilesFolder(std::u16string_view path) {
    // The closing '/' keeps "/usrdata/x" from matching "/usr/". The comparison is purely textual:
    // links and ".." are not resolved, and "/usr" itself does not match.
    static constexpr std::u16string_view kPrefixes[] = {u"/usr/", u"/opt/", u"/snap/", u"/nix/store/", u"/app/"};
    for (std::u16string_view prefix : kPrefixes)
        if (path.starts_with(prefix)) return true;
    return false;
}

// Maps the id to a path first and touches the disk afterwards. Errors leave path empty, but
// S_FALSE still hands back the path of the missing folder.
HRESULT SpecialFolderPath(int32_t folder, std::u16string& path) {
    path.clear();
    const bool create = (folder & CSIDL_FLAG_CREATE) != 0;
    bool privateFolder = true;
    // Only the create flag is masked out; any other extra bit makes the id unknown and ends in the
    // default case.
    switch (folder & ~CSIDL_FLAG_CREATE) {
        case CSIDL_PERSONAL: path = DocumentsFolder(), privateFolder = false; break;
        case CSIDL_MYPICTURES: path = PicturesFolder(), privateFolder = false; break;
        case CSIDL_DESKTOP:
        case CSIDL_DESKTOPDIRECTORY: path = DesktopFolder(), privateFolder = false; break;
        case CSIDL_APPDATA: path = ConfigFolder(); break;
        case CSIDL_LOCAL_APPDATA:
        case CSIDL_COMMON_APPDATA: path = DataFolder(); break;
        case CSIDL_INTERNET_CACHE: path = CacheFolder(); break;
        case CSIDL_FONTS: path = DataFolder() + u"/fonts"; break;
        case CSIDL_PROGRAM_FILES: path = u"/usr"; break;
        // Error 87 becomes 0x80070057, which is E_INVALIDARG.
        default: return HResultFromWin32(ERROR_INVALID_PARAMETER);
    }
    std::string native;
    if (!ToNativePath(path, native)) {
        path.clear();
        return HResultFromWin32(GetLastError());
    }
    struct stat st {};
    if (stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return S_OK;
    if (!create) return S_FALSE;
    // The umask still applies, so 0777 commonly ends up as 0755 for the user's visible folders.
    const DWORD error = CreateFolderTree(native, privateFolder ? 0700 : 0777);
    if (error != ERROR_SUCCESS) {
        path.clear();
        SetLastError(error);
        return HResultFromWin32(error);
    }
    return S_OK;
}

}  // namespace vlx::platform

using namespace vlx::platform;

HRESULT SHGetFolderPathW(HWND, int32_t folder, HANDLE token, DWORD, LPWSTR path) {
    if (!path || token) return HResultFromWin32(ERROR_INVALID_PARAMETER);
    // Emptied before the lookup, so a later failure leaves the caller an empty string.
    path[0] = 0;
    std::u16string found;
    const HRESULT result = SpecialFolderPath(folder, found);
    // S_FALSE is positive and passes this test, so the path of a missing folder is copied as well.
    if (result < 0) return result;
    // The terminating zero needs a place too: 259 characters fit, 260 do not.
    if (found.size() >= MAX_PATH) return HResultFromWin32(ERROR_FILENAME_EXCED_RANGE);
    // copy writes no terminating zero, hence the next line.
    found.copy(path, found.size());
    path[found.size()] = 0;
    return result;
}
