/*
 * Converts paths between the UTF-16 of the Windows-style interface and the UTF-8 bytes the system
 * takes, splits native paths, and turns errno values into Windows error codes. The way in is
 * strict: ToNativePath fails on text that has no exact UTF-8 form. The way back is lenient:
 * FromNativePath replaces bad bytes, and IsUtf8 tells beforehand whether that would happen. Both
 * of these rest on the same decoder. The umask and random number helpers at the end stand apart
 * from the conversions.
 */
#include "platform/kernel/native_path.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/kernel/errors.h"

namespace vlx::platform {

namespace {

// The size of c picks one to four bytes: U+20AC becomes E2 82 AC. Surrogates are not checked here,
// so callers must pass whole characters.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // U+1F600 leaves 0xF600, whose upper ten bits are 0x3D and lower ten 0x200, giving the
        // pair D83D DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Decodes one UTF-8 character at text[i]; returns its length, or 0 when the
// bytes there are not a well-formed character.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& c) {
    const auto b0 = static_cast<uint8_t>(text[i]);
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    size_t len = 0;
    char32_t min = 0;
    // C0 and C1 are left out because they could only start an overlong form of an ASCII character;
    // lead bytes above F4 would pass U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<uint8_t>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // The minimum rejects overlong forms: E0 80 AF decodes to 0x2F, a '/', which is below 0x800.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

size_t WideLength(LPCWSTR text) {
    size_t n = 0;
    if (text)
        while (text[n] != 0) ++n;
    return n;
}

bool ToNativePath(LPCWSTR path, std::string& out) {
    if (!path) return FailWith(ERROR_INVALID_PARAMETER);
    return ToNativePath(std::u16string_view(path, WideLength(path)), out);
}

// Separators are copied as they are; a backslash does not become '/'. After a failure out may hold
// the part converted so far.
bool ToNativePath(std::u16string_view path, std::string& out) {
    out.clear();
    if (path.empty()) return FailWith(ERROR_PATH_NOT_FOUND);
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        char32_t c = path[i];
        // A zero inside the view would end the path early once it is passed on as a C string.
        if (c == 0) return FailWith(ERROR_INVALID_NAME);
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= path.size() || path[i + 1] < 0xDC00 || path[i + 1] > 0xDFFF)
                return FailWith(ERROR_INVALID_NAME);
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (path[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return FailWith(ERROR_INVALID_NAME);
        }
        AppendUtf8(out, c);
    }
    // PATH_MAX includes the terminating zero, and the limit counts UTF-8 bytes, not UTF-16 units.
    if (out.size() >= PATH_MAX) return FailWith(ERROR_FILENAME_EXCED_RANGE);
    return true;
}

std::u16string FromNativePath(std::string_view path) {
    std::u16string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size();) {
        char32_t c = 0;
        const size_t len = DecodeUtf8(path, i, c);
        if (len == 0) {
            // Skipping a single byte lets decoding pick up at the next good character. The result
            // no longer converts back to the same file name.
            out += u'\uFFFD';
            ++i;
        } else {
            AppendUtf16(out, c);
            i += len;
        }
    }
    return out;
}

bool IsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const size_t len = DecodeUtf8(text, i, c);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// "/a/b/" gives "/a", "/b" gives "/", and "b" gives ".". The root is its own parent, as the loop
// leaves a lone '/' alone.
std::string ParentFolderOf(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

// The result points into the caller's text and must not outlive it. For "/" it is empty.
std::string_view LastComponentOf(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// ENOENT does not say whether the file or its folder is missing, but Windows has a separate code
// for each, so the parent is examined.
DWORD ErrorForMissingPath(const std::string& path) {
    struct stat st {};
    const std::string parent = ParentFolderOf(path);
    if (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_FILE_NOT_FOUND;
    return ERROR_PATH_NOT_FOUND;
}

DWORD ErrorForPath(int errnoValue, const std::string& path) {
    if (errnoValue == ENOENT) return ErrorForMissingPath(path);
    return ErrorFromErrno(errnoValue);
}

// errno is passed by value, before the stat call in ErrorForMissingPath can change it.
BOOL FailForPath(const std::string& path) { return FailForPath(errno, path); }

BOOL FailForPath(int errnoValue, const std::string& path) {
    SetLastErrorWithCause(ErrorForPath(errnoValue, path), errnoValue);
    return FALSE;
}

mode_t CurrentUmask() {
    // The kernel reports the mask in /proc; umask() itself can only be read
    // by setting it, which would race with other threads creating files.
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                found = true;
                break;
            }
        std::fclose(f);
        if (found) return static_cast<mode_t>(mask & 0777);
    }
    // Used when /proc cannot be read or has no Umask line.
    return 022;
}

uint64_t RandomBits() {
    uint64_t value = 0;
    // GRND_NONBLOCK makes the call fail instead of waiting while the system's random source is not
    // ready. The fallback mixes the clock with a counter, so two calls at the same clock reading
    // still differ.
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof value)) return value;
    static std::atomic<uint64_t> counter{0};
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return (static_cast<uint64_t>(ts.tv_nsec) << 20) ^ static_cast<uint64_t>(ts.tv_sec) ^
           (++counter * 0x9E3779B97F4A7C15ull);
}

}  // namespace vlx::platform
