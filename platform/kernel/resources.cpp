#include "platform/kernel/resources.h"

namespace vlx::platform {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

const TEmbeddedFile* FindEmbeddedFile(std::string_view path) {
    for (size_t i = 0; i < kEmbeddedFileCount; ++i)
        if (EqualNoCase(kEmbeddedFiles[i].Path, path)) return &kEmbeddedFiles[i];
    return nullptr;
}

}  // namespace vlx::platform
