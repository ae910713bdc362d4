/*
 * Checks clip names, renames clip files and holds the hooks that link the clip commands to the
 * library panel. RenameClipFile runs the name through IsValidClipName first, so no separator in it
 * can lead out of the file's folder.
 */
#include "ui/panels/clip_library.h"

#include <sys/stat.h>

#include <cstdio>

#include "foundation/shell_helpers.h"
#include "foundation/unicode.h"

namespace vlx {

std::function<std::u16string()> CurrentClipHook;
std::function<void(std::u16string_view file)> SetCurrentClipHook;
std::function<void()> ClipLibraryChangedHook;

bool IsValidClipName(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxClipNameLength || name == u"." || name == u"..") return false;
    if (name.front() == u' ' || name.back() == u' ') return false;
    for (char16_t c : name)
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\') return false;
    return true;
}

bool IsEditableClipFile(std::u16string_view file) { return IsDocumentFile(file) || IsPictureFile(file); }

std::u16string RenameClipFile(std::u16string_view file, std::u16string_view name,
                              const std::function<bool(std::u16string_view existing)>& replace) {
    if (!IsValidClipName(name)) return {};
    const size_t slash = file.find_last_of(u'/');
    if (slash == std::u16string_view::npos) return {};
    const std::u16string_view base = file.substr(slash + 1);
    // Only the last dot counts: "a.b.txt" keeps ".txt", while ".txt" has no extension.
    const size_t dot = base.rfind(u'.');
    const std::u16string extension(dot == std::u16string_view::npos || dot == 0 ? std::u16string_view()
                                                                                : base.substr(dot));
    const std::u16string target = std::u16string(file.substr(0, slash + 1)) + std::u16string(name) + extension;
    // An unchanged name succeeds without asking replace about the file itself.
    if (target == file) return target;
    const std::string from = Utf16ToUtf8(file), to = Utf16ToUtf8(target);
    struct stat st {};
    // lstat does not follow links, so even a link to nowhere counts as existing. A folder is never
    // replaced, nor is anything when replace is empty.
    if (::lstat(to.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode) || !replace || !replace(target)) return {};
    }
    if (std::rename(from.c_str(), to.c_str()) != 0) return {};
    return target;
}

}  // namespace vlx
