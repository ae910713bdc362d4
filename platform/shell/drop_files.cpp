// Drop handles: making them from paths and reading them back, bounded by the
// block's size.

#include "platform/shell/drop_files.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>

#include <sys/stat.h>

#include "platform/kernel/global_memory.h"
#include "platform/kernel/native_path.h"
#include "platform/locale/codepages.h"
#include "platform/user/user_api.h"

namespace vlx::platform {

namespace {

// Longer "paths" are not paths; they are skipped.
inline constexpr size_t kMaxPathUnits = 32767;

// Where each path of a block lies, so that asking for every path of a large
// drop in turn reads the block once, not once per path.
struct TDropIndex {
    HGLOBAL Handle = nullptr;
    size_t Size = 0;
    std::vector<std::u16string> Paths;
};

// Guards the single Index(): WithPaths holds it through the whole callback, and DragFinish while
// it empties the index.
std::mutex& IndexLock() {
    static std::mutex lock;
    return lock;
}
TDropIndex& Index() {
    static TDropIndex index;
    return index;
}

// The caller has made sure that size covers the header. Every further read is bounded by size, and
// the list ends at an empty path, at the block's end or at kMaxDroppedPaths.
std::vector<std::u16string> ReadPaths(const uint8_t* bytes, size_t size) {
    std::vector<std::u16string> paths;
    DROPFILES header;
    std::memcpy(&header, bytes, sizeof header);
    size_t at = header.pFiles;
    // An offset inside the header would read header fields as text, and one at or past the end
    // leaves nothing to read.
    if (at < sizeof(DROPFILES) || at >= size) return paths;
    if (header.fWide) {
        std::u16string path;
        while (at + 1 < size && paths.size() < kMaxDroppedPaths) {
            char16_t unit;
            // Copied rather than read through a char16_t pointer, because pFiles may be odd and
            // the unit then unaligned.
            std::memcpy(&unit, bytes + at, sizeof unit);
            at += 2;
            if (unit != 0) {
                path.push_back(unit);
                continue;
            }
            if (path.empty()) break;  // the list's second zero
            if (path.size() <= kMaxPathUnits) paths.push_back(std::move(path));
            path.clear();
        }
        // A list that runs off the block's end loses its unfinished path.
        return paths;
    }
    const char* text = reinterpret_cast<const char*>(bytes);
    while (at < size && paths.size() < kMaxDroppedPaths) {
        const void* zero = std::memchr(text + at, 0, size - at);
        // Without a closing zero the rest is an unfinished path and is dropped, as in the wide
        // case.
        if (!zero) break;
        const size_t length = size_t(static_cast<const char*>(zero) - (text + at));
        if (length == 0) break;
        if (length <= kMaxPathUnits) {
            // One unit per byte to start with, cut afterwards to what the conversion reports. The
            // limit counts bytes here and keeps length within int. A failed conversion drops only
            // this path.
            std::u16string path(length, u'\0');
            const int n = MultiByteToWideChar(CP_ACP, 0, text + at, int(length), path.data(), int(length));
            if (n > 0) {
                path.resize(size_t(n));
                paths.push_back(std::move(path));
            }
        }
        at += length + 1;
    }
    return paths;
}

}  // namespace

std::vector<std::u16string> PathsOfDropFiles(HGLOBAL drop) {
    const size_t size = GlobalSize(drop);
    if (size < sizeof(DROPFILES)) return {};
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(drop));
    if (!bytes) return {};
    auto paths = ReadPaths(bytes, size);
    GlobalUnlock(drop);
    return paths;
}

HGLOBAL MakeDropFiles(const std::vector<std::u16string>& paths, POINT point, bool nonClient) {
    // Starts at 1 for the list's closing zero. Paths of 3 and 5 units need 1 + 4 + 6 = 11 units,
    // so the block takes 20 + 22 = 42 bytes. An empty path would read back as the end of the list,
    // so none may be passed.
    size_t units = 1;
    for (const auto& p : paths) units += p.size() + 1;
    const HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + units * sizeof(char16_t));
    if (!block) return nullptr;
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    DROPFILES header;
    header.pFiles = sizeof(DROPFILES);
    header.pt = point;
    header.fNC = nonClient ? TRUE : FALSE;
    header.fWide = TRUE;
    std::memcpy(bytes, &header, sizeof header);
    size_t at = sizeof(DROPFILES);
    for (const auto& p : paths) {
        std::memcpy(bytes + at, p.data(), p.size() * sizeof(char16_t));
        at += (p.size() + 1) * sizeof(char16_t);  // the zero is already there
    }
    GlobalUnlock(block);
    return block;
}

namespace {

// Calls `use` with the paths of a block, read once per block.
bool WithPaths(HGLOBAL drop, const std::function<void(const std::vector<std::u16string>&)>& use) {
    const size_t size = GlobalSize(drop);
    if (size < sizeof(DROPFILES)) return false;
    // Held while `use` runs, so `use` must not query a drop itself: the mutex is not recursive.
    // PathsOfDropFiles below does not take it.
    std::lock_guard guard(IndexLock());
    TDropIndex& index = Index();
    // Only the last block read is remembered. An empty result is kept as well, so a malformed
    // block is not parsed again for each query.
    if (index.Handle != drop || index.Size != size) {
        index.Handle = drop;
        index.Size = size;
        index.Paths = PathsOfDropFiles(drop);
    }
    use(index.Paths);
    return true;
}

}  // namespace

bool IsRegularFile(const std::u16string& path) {
    std::string native;
    if (!ToNativePath(path, native)) return false;
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace vlx::platform

using namespace vlx::platform;

void DragAcceptFiles(HWND hwnd, BOOL accept) {
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    const LONG_PTR changed = accept ? (style | LONG_PTR(WS_EX_ACCEPTFILES)) : (style & ~LONG_PTR(WS_EX_ACCEPTFILES));
    if (changed != style) SetWindowLongPtrW(hwnd, GWL_EXSTYLE, changed);
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size) {
    UINT answer = 0;
    WithPaths(reinterpret_cast<HGLOBAL>(drop), [&](const std::vector<std::u16string>& paths) {
        if (index == 0xFFFFFFFF) {
            answer = UINT(paths.size());
            return;
        }
        if (index >= paths.size()) return;
        const std::u16string& path = paths[index];
        if (!buffer) {
            answer = UINT(path.size());
            return;
        }
        if (size == 0) return;
        // For a path of 10 units and a size of 5, n is 4: four units and the zero fill the buffer,
        // and 4 is answered. Size 0 has returned above, so size - 1 cannot wrap.
        const size_t n = std::min(path.size(), size_t(size) - 1);
        std::memcpy(buffer, path.data(), n * sizeof(char16_t));
        buffer[n] = u'\0';
        answer = UINT(n);
    });
    return answer;
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
    const HGLOBAL block = reinterpret_cast<HGLOBAL>(drop);
    if (!point || GlobalSize(block) < sizeof(DROPFILES)) return FALSE;
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
    if (!bytes) return FALSE;
    DROPFILES header;
    std::memcpy(&header, bytes, sizeof header);
    GlobalUnlock(block);
    *point = header.pt;
    // The point is filled in for the non-client area too; only the result differs.
    return header.fNC ? FALSE : TRUE;
}

void DragFinish(HDROP drop) {
    const HGLOBAL block = reinterpret_cast<HGLOBAL>(drop);
    {
        std::lock_guard guard(IndexLock());
        // The entry goes before the block is freed: a later block may get the same handle and
        // size, and would otherwise be answered with these old paths.
        if (Index().Handle == block) Index() = TDropIndex{};
    }
    GlobalFree(block);
}
