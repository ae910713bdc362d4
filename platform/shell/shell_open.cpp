// Opening documents and addresses through xdg-open, started without a shell.

#include "platform/shell/shell_open.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <mutex>
#include <thread>

#include "platform/kernel/file_system.h"
#include "platform/kernel/native_path.h"

extern char** environ;

namespace vlx::platform {

namespace {

// The characters that may stand in an address as they are (RFC 3986
// unreserved and reserved characters, and "%" of existing escapes).
constexpr std::string_view kUrlSafe =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~:/?#[]@!$&'()*+,;=%";
// Leaves out "%", so that a percent sign in a file name becomes %25; kUrlSafe keeps it, so that
// existing escapes are not escaped twice.
constexpr std::string_view kPathSafe = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/";

// Schemes handed to the desktop's handlers.
constexpr std::string_view kOpenSchemes[] = {"http", "https", "ftp", "mailto"};

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The scheme at the start of an address, in lower case, or empty: a letter,
// then letters, digits, "+", "-" or ".", then ":". One letter is no scheme.
std::string SchemeOf(std::string_view text) {
    // The result is exactly as long as the text before the colon, and callers cut the text by that
    // length. "C:/a" has its colon at 1 and gives none.
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon < 2) return {};
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const char c = text[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!letter && !(i > 0 && other)) return {};
        scheme += LowerAscii(c);
    }
    return scheme;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Starts arguments[0], looked up in PATH, and answers a Win32 error code. With wait, success means
// that the program ran and exited with 0; without it, only that the program was started.
DWORD SpawnProgram(const std::vector<std::string>& arguments, bool wait) {
    if (arguments.empty() || arguments[0].empty()) return ERROR_INVALID_PARAMETER;
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& a : arguments) {
        // An argument with a zero inside would reach the program cut short.
        if (a.find('\0') != std::string::npos) return ERROR_INVALID_PARAMETER;
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The program starts with no signal blocked and every signal at its
    // default, in a session of its own when it runs on by itself.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // Without these two settings, blocked and ignored signals would carry over from this process
    // into the program.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (!wait) flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&attributes, flags);

    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns its error number instead of reporting it through errno. A program that
    // is not found must give ERROR_FILE_NOT_FOUND, which ShellExecuteW looks for.
    if (rc != 0) return rc == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(rc);

    const auto reap = [pid]() {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        return status;
    };
    if (!wait) {
        // An exited child stays a zombie until it is waited for, so a thread collects it. The
        // thread can outlive this call, which is why reap holds pid by value.
        std::thread(reap).detach();
        return ERROR_SUCCESS;
    }
    const int status = reap();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}

struct TLauncherSlot {
    std::mutex Lock;
    TProgramLauncher Launcher;
};

TLauncherSlot& LauncherSlot() {
    static TLauncherSlot* slot = new TLauncherSlot;  // outlives static destructors
    return *slot;
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string PercentEncode(std::string_view text, std::string_view safe) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (safe.find(c) != std::string_view::npos && c != '\0') {
            out += c;
        } else {
            // char may be signed: without the cast a byte such as 0xC3 would be negative and b >>
            // 4 no valid index. Encoding goes byte by byte, so the UTF-8 bytes C3 A9 become
            // "%C3%A9".
            const auto b = static_cast<uint8_t>(c);
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

std::string FileUriOfPath(std::string_view nativePath) { return "file://" + PercentEncode(nativePath, kPathSafe); }

bool PathOfFileUri(std::string_view uri, std::string& nativePath) {
    nativePath.clear();
    if (SchemeOf(uri) != "file") return false;
    std::string_view rest = uri.substr(5);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return false;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") return false;
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest.front() != '/') return false;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            nativePath += rest[i];
            continue;
        }
        if (i + 2 >= rest.size()) return false;
        const int hi = HexValue(rest[i + 1]), lo = HexValue(rest[i + 2]);
        // "%00" is refused because C path functions stop at a zero and would use a shorter path
        // than the address names.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
        nativePath += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

DWORD BuildOpenArguments(std::u16string_view target, std::u16string_view folder, std::vector<std::string>& arguments) {
    // Stays empty on every error below and is filled only just before ERROR_SUCCESS. ShellExecuteW
    // relies on this to tell a missing target from a missing program.
    arguments.clear();
    std::string text;
    if (target.empty() || !ToNativePath(target, text)) {
        const DWORD error = GetLastError();
        return error == ERROR_FILENAME_EXCED_RANGE ? error : ERROR_INVALID_NAME;
    }
    const std::string scheme = SchemeOf(text);
    std::string path;
    if (!scheme.empty()) {
        for (std::string_view s : kOpenSchemes) {
            if (scheme != s) continue;
            arguments = {"xdg-open", scheme + PercentEncode(std::string_view(text).substr(scheme.size()), kUrlSafe)};
            return ERROR_SUCCESS;
        }
        if (scheme == "file") {
            if (!PathOfFileUri(text, path)) return ERROR_FILE_NOT_FOUND;
        }
    }
    if (path.empty()) {
        path = text;
        if (path.front() != '/') {
            std::u16string base(folder);
            if (base.empty()) base = CurrentDirectory();
            std::string nativeBase;
            if (base.empty() || !ToNativePath(base, nativeBase)) return ERROR_PATH_NOT_FOUND;
            // The slash is added only where the folder lacks one: "notes.txt" gives
            // "/home/notes.txt" in "/home" and "/notes.txt" in "/".
            path = nativeBase + (nativeBase.back() == '/' ? "" : "/") + path;
        }
        // Another scheme is only opened when it is the name of a local file.
        if (!scheme.empty() && scheme != "file" && !PathExists(path)) return ERROR_NO_ASSOCIATION;
    }
    // PATH_MAX counts the closing zero, so a path of exactly that length is already too long.
    if (path.size() >= PATH_MAX) return ERROR_FILENAME_EXCED_RANGE;
    struct stat st {};
    // Checked before the launch because callers do not wait for xdg-open and so would not hear
    // from it that the file is missing.
    if (stat(path.c_str(), &st) != 0) return ErrorForPath(errno, path);
    arguments = {"xdg-open", path};
    return ERROR_SUCCESS;
}

// With --print-reply dbus-send waits for the answer, here at most 2000 ms, and fails when an error
// or no answer comes. Run with wait, it thus shows whether the request was accepted.
std::vector<std::string> BuildShowItemArguments(std::string_view nativePath) {
    // dbus-send separates array items at commas; the encoded address has none.
    return {"dbus-send",
            "--session",
            "--print-reply",
            "--reply-timeout=2000",
            "--dest=org.freedesktop.FileManager1",
            "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1.ShowItems",
            "array:string:" + FileUriOfPath(nativePath),
            "string:"};
}

DWORD LaunchProgram(const std::vector<std::string>& arguments, bool wait) {
    TProgramLauncher launcher;
    {
        TLauncherSlot& slot = LauncherSlot();
        std::lock_guard guard(slot.Lock);
        // Copied so that the launcher runs without the lock: a slow launch holds up no other
        // thread, and the launcher may itself call SetProgramLauncher.
        launcher = slot.Launcher;
    }
    return launcher ? launcher(arguments, wait) : SpawnProgram(arguments, wait);
}

// Returns the launcher that was in place, so that the caller can put it back; an empty one brings
// back SpawnProgram. A launch that has already copied the old launcher may still run it after this
// returns.
TProgramLauncher SetProgramLauncher(TProgramLauncher launcher) {
    TLauncherSlot& slot = LauncherSlot();
    std::lock_guard guard(slot.Lock);
    std::swap(slot.Launcher, launcher);
    return launcher;
}

DWORD ShowItemInFolder(std::u16string_view path) {
    std::string native;
    if (!ToNativePath(path, native)) return GetLastError();
    std::vector<std::string> arguments;
    // The file manager is asked first and waited for. A missing item or a failed request falls
    // through to opening the parent folder, without the item selected.
    if (PathExists(native)) {
        const std::u16string canonical = CanonicalPath(path);
        std::string resolved;
        if (!canonical.empty() && ToNativePath(canonical, resolved) &&
            LaunchProgram(BuildShowItemArguments(resolved), true) == ERROR_SUCCESS)
            return ERROR_SUCCESS;
    }
    const DWORD error = BuildOpenArguments(FromNativePath(ParentFolderOf(native)), {}, arguments);
    if (error != ERROR_SUCCESS) return error;
    return LaunchProgram(arguments, false);
}

}  // namespace vlx::platform

using namespace vlx::platform;

HINSTANCE ShellExecuteW(HWND, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, int32_t) {
    const auto result = [](intptr_t value) { return reinterpret_cast<HINSTANCE>(value); };
    const std::u16string_view verb = operation ? std::u16string_view(operation, WideLength(operation)) : u"open";
    // The comparison is exact, so only lower-case verbs pass. "explore" is handled just like
    // "open", and no verb means "open".
    if (verb != u"open" && verb != u"explore") return result(SE_ERR_NOASSOC);
    if (parameters && parameters[0] != 0) return result(SE_ERR_NOASSOC);
    if (!file) return result(SE_ERR_FNF);
    std::vector<std::string> arguments;
    const std::u16string_view folder = directory ? std::u16string_view(directory, WideLength(directory)) : u"";
    DWORD error = BuildOpenArguments(std::u16string_view(file, WideLength(file)), folder, arguments);
    if (error == ERROR_SUCCESS) error = LaunchProgram(arguments, false);
    SetLastError(error);
    switch (error) {
        case ERROR_SUCCESS: return result(42);
        // Empty arguments mean that the target was not found. Filled ones mean that the target
        // passed and the launch found no program to run.
        case ERROR_FILE_NOT_FOUND: return result(arguments.empty() ? SE_ERR_FNF : SE_ERR_NOASSOC);
        case ERROR_PATH_NOT_FOUND: return result(SE_ERR_PNF);
        case ERROR_ACCESS_DENIED: return result(SE_ERR_ACCESSDENIED);
        case ERROR_NOT_ENOUGH_MEMORY: return result(SE_ERR_OOM);
        default: return result(SE_ERR_NOASSOC);
    }
}
