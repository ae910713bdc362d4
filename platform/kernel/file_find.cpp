// Folder listings: FindFirstFileW, FindNextFileW, FindClose.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <mutex>

#include "platform/kernel/file_object.h"
#include "platform/kernel/files.h"
#include "platform/kernel/native_path.h"

namespace vlx::platform {

namespace {

// Only A to Z are folded; other letters, accented ones included, must match exactly.
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// '*' matches any run of characters, '?' any one character; iterative with
// one backtracking point, so that no pattern takes more than
// pattern × name steps.
bool MatchesMask(std::u16string_view mask, std::u16string_view name) {
    // "*.*" also finds names without a dot, which the general matching would refuse.
    if (mask == u"*.*") mask = u"*";
    size_t m = 0, n = 0, starMask = std::u16string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == u'*') {
            // Let the star match nothing at first, and remember where to return. For "a*b" and
            // "axbb", the star first covers nothing, then "x", then "xb", and the last "b" matches
            // at the end of the name.
            starMask = m++;
            starName = n;
        } else if (m < mask.size() && (mask[m] == u'?' || FoldAscii(mask[m]) == FoldAscii(name[n]))) {
            ++m;
            ++n;
        } else if (starMask != std::u16string_view::npos) {
            // Mismatch: the latest star takes one character more and matching resumes behind it.
            // Earlier stars need no second try, since the latest can absorb whatever they would.
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') ++m;
    return m == mask.size();
}

bool HasWildcards(std::u16string_view mask) { return mask.find_first_of(u"*?") != std::u16string_view::npos; }

// Fills a result from a file's information; false when the name cannot be
// returned.
bool FillFindData(const TFileInfo& info, const std::u16string& name, WIN32_FIND_DATAW& data) {
    // The name and its terminating zero must fit in cFileName; the zero comes from clearing the
    // whole structure below.
    if (name.size() >= MAX_PATH) return false;
    data = WIN32_FIND_DATAW{};
    data.dwFileAttributes = info.Attributes;
    data.ftCreationTime = info.Creation;
    data.ftLastAccessTime = info.LastAccess;
    data.ftLastWriteTime = info.LastWrite;
    // A size of 5 GiB, 0x140000000, becomes high 1 and low 0x40000000.
    data.nFileSizeHigh = static_cast<DWORD>(info.Size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(info.Size);
    name.copy(data.cFileName, name.size());
    return true;
}

class TFileSearch final : public TKernelObject {
public:
    ~TFileSearch() override {
        // Null for a search by plain name, which opens no folder.
        if (Dir) closedir(Dir);
    }
    bool ClosesWithCloseHandle() const override { return false; }

    // The next matching entry; false at the end.
    bool Next(WIN32_FIND_DATAW& data) {
        // Threads sharing a handle also share the position in the stream, so each entry goes to
        // one of them.
        std::lock_guard guard(Lock);
        // A plain name was already returned by FindFirstFileW, so there is nothing more to find.
        if (!Dir) return false;
        while (const dirent* entry = readdir(Dir)) {
            const std::string_view native(entry->d_name);
            if (!IsUtf8(native)) continue;
            const std::u16string name = FromNativePath(native);
            if (!MatchesMask(Mask, name)) continue;
            TFileInfo info;
            // The target of a symbolic link is described first; if that fails, as for a dangling
            // link, the link itself is.
            if (!QueryFileInfo(dirfd(Dir), entry->d_name, 0, native, info) &&
                !QueryFileInfo(dirfd(Dir), entry->d_name, AT_SYMLINK_NOFOLLOW, native, info))
                continue;  // gone since it was listed
            if (FillFindData(info, name, data)) return true;
        }
        return false;
    }

    std::mutex Lock;
    DIR* Dir = nullptr;
    std::u16string Mask;
};

}  // namespace

}  // namespace vlx::platform

using namespace vlx::platform;

HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findFileData) {
    std::string pattern;
    if (!ToNativePath(fileName, pattern)) return INVALID_HANDLE_VALUE;
    if (!findFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const size_t slash = pattern.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : pattern.substr(0, slash);
    const std::string maskNative = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    // A pattern that ends in a slash names no entry.
    if (maskNative.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<TFileSearch>();
    search->Mask = FromNativePath(maskNative);

    if (!HasWildcards(search->Mask)) {
        // A plain name finds that one entry.
        TFileInfo info;
        if (!QueryFileInfo(AT_FDCWD, pattern.c_str(), 0, maskNative, info) &&
            !QueryFileInfo(AT_FDCWD, pattern.c_str(), AT_SYMLINK_NOFOLLOW, maskNative, info)) {
            FailForPath(pattern);
            return INVALID_HANDLE_VALUE;
        }
        if (!FillFindData(info, search->Mask, *findFileData)) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        return RegisterKernelObject(std::move(search));
    }

    search->Dir = opendir(folder.c_str());
    if (!search->Dir) {
        const int e = errno;
        // ErrorFromErrno would give ERROR_FILE_NOT_FOUND for ENOENT, the code used below for a
        // folder that exists but holds no match.
        SetLastError(e == ENOENT || e == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(e));
        return INVALID_HANDLE_VALUE;
    }
    // This consumes the first match, so FindNextFileW goes on with the second. On failure the
    // folder is closed as search goes out of scope.
    if (!search->Next(*findFileData)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return RegisterKernelObject(std::move(search));
}

BOOL FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findFileData) {
    // The reference held here keeps the stream open if another thread calls FindClose meanwhile.
    const auto search = LookupKernelObjectOf<TFileSearch>(findFile);
    if (!search) return FailWith(ERROR_INVALID_HANDLE);
    if (!findFileData) return FailWith(ERROR_INVALID_PARAMETER);
    if (!search->Next(*findFileData)) return FailWith(ERROR_NO_MORE_FILES);
    return TRUE;
}

BOOL FindClose(HANDLE findFile) {
    if (!UnregisterKernelObjectOf<TFileSearch>(findFile)) return FailWith(ERROR_INVALID_HANDLE);
    return TRUE;
}
