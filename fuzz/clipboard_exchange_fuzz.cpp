// What other programs hand the clipboard and drops: the first byte picks
// the reader (the HTML clipboard header, a uri list, a picture, text, a drop
// handle), the rest is its data. Every reader stays within its input, and
// what comes out keeps its invariants: stripped HTML is part of the input,
// a uri list of the paths found reads back as the same paths.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/kernel/global_memory.h"
#include "platform/shell/drop_files.h"
#include "platform/user/clipboard.h"

using namespace vlx::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 1 << 20) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 5) {
        case 0: {
            const auto html = user::HtmlWithoutHeader(input);
            if (html && input.find(*html) == std::string_view::npos) std::abort();
            const std::string clip = user::HtmlWithHeader(input);
            if (user::HtmlWithoutHeader(clip).value_or("").find(input) == std::string::npos) std::abort();
            break;
        }
        case 1: {
            const auto paths = user::PathsOfUriList(input, kMaxDroppedPaths);
            if (user::PathsOfUriList(user::UriListOfPaths(paths), kMaxDroppedPaths) != paths) std::abort();
            break;
        }
        case 2:
        case 3: {
            const UINT format = data[0] % 5 == 2 ? CF_DIB : CF_UNICODETEXT;
            const char* mime = format == CF_DIB ? "image/png" : "text/plain";
            if (HANDLE block = user::ImportDesktopData(format, mime, input)) GlobalFree(block);
            break;
        }
        default: {
            const HGLOBAL block = GlobalAlloc(GHND, input.size());
            if (!input.empty()) std::memcpy(GlobalLock(block), input.data(), input.size()), GlobalUnlock(block);
            const auto drop = static_cast<HDROP>(block);
            const UINT n = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < n; ++i) {
                const UINT length = DragQueryFileW(drop, i, nullptr, 0);
                std::u16string path(length + 1, u'\0');
                if (DragQueryFileW(drop, i, path.data(), length + 1) != length) std::abort();
            }
            DragFinish(drop);
            break;
        }
    }
    return 0;
}
