/*
 * Collects fontconfig's font directories as UTF-16 paths, holding the font lock throughout. When
 * fontconfig cannot start or memory runs out, the list comes back empty, and the directory
 * iterator is closed even after a failed allocation.
 */
#include "platform/gdi/font_folders.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "platform/gdi/font.h"

namespace vlx::platform {

std::vector<std::u16string> FontFolders() {
    std::vector<std::u16string> out;
    std::lock_guard lock(gdi::FontLock());
    if (!FcInit()) return out;
    FcStrList* dirs = FcConfigGetFontDirs(nullptr);
    if (!dirs) return out;
    try {
        while (FcChar8* dir = FcStrListNext(dirs)) {
            std::u16string path = gdi::Utf8ToUtf16(reinterpret_cast<const char*>(dir));
            if (!path.empty() && std::find(out.begin(), out.end(), path) == out.end()) out.push_back(std::move(path));
        }
    } catch (const std::bad_alloc&) {
        out.clear();
    }
    FcStrListDone(dirs);
    return out;
}

}  // namespace vlx::platform
