/*
 * Serves the files compiled into the program, both through the Windows resource calls and by plain
 * path. Both ways scan the kEmbeddedFiles table from its start, so the first match wins. A
 * resource handle is the address of a table entry: FindResourceW gives it out, LoadResource passes
 * the same pointer on as the data handle, and LockResource and SizeofResource read the entry's
 * bytes and size through it. Nothing is allocated for a handle, so there is nothing to free.
 */
#include "platform/kernel/resources.h"

namespace vlx::platform {

namespace {

// Folds just A to Z; the bytes of UTF-8 letters beyond ASCII must match exactly.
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

#include <string>

#include "platform/kernel/errors.h"
#include "platform/kernel/folders.h"
#include "platform/kernel/native_path.h"

namespace vlx::platform {

namespace {

std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The folder below resources/ that holds resources of a type.
std::string FolderOfType(const std::string& type) {
    const std::string lower = LowerAscii(type);
    if (lower == "txt") return "texts/";
    if (lower == "rcdata") return "forms/";
    return lower + "/";
}

// Only text is lowered, so prefix must already be in lower case, as FolderOfType returns it.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && LowerAscii(std::string(text.substr(0, prefix.size()))) == prefix;
}

// Compares addresses without reading through the handle, so a null or foreign pointer gives
// nullptr instead of being dereferenced.
const TEmbeddedFile* ResourceOf(HRSRC resource) {
    // Only entries of the table are resource handles.
    for (size_t i = 0; i < kEmbeddedFileCount; ++i)
        if (resource == &kEmbeddedFiles[i]) return &kEmbeddedFiles[i];
    return nullptr;
}

bool IsOurModule(HMODULE module) { return !module || module == GetModuleHandleW(nullptr); }

}  // namespace

}  // namespace vlx::platform

using namespace vlx::platform;

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
    if (!IsOurModule(module)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    std::string nativeName, nativeType;
    if (!name || !type || !ToNativePath(name, nativeName) || !ToNativePath(type, nativeType)) {
        // Replaces the error that ToNativePath set, so the caller sees a resource error and not a
        // path error.
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const std::string folder = FolderOfType(nativeType);
    const std::string wanted = LowerAscii(nativeName);
    bool typeSeen = false;
    for (size_t i = 0; i < kEmbeddedFileCount; ++i) {
        const std::string_view path = kEmbeddedFiles[i].Path;
        if (!StartsWithNoCase(path, folder)) continue;
        // Decides at the end between an unknown name in a known folder and an unknown type.
        typeSeen = true;
        const std::string rest = LowerAscii(std::string(path.substr(folder.size())));
        const size_t dot = rest.rfind('.');
        const size_t slash = rest.rfind('/');
        // A dot starts an extension only in the last component: "a.b/c" has none.
        const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
        // For type "TXT" and name "General", rest is "general.txt" and dot is 7, the length of
        // "general", so the name matches without its extension.
        if (rest == wanted || (hasExtension && rest.compare(0, dot, wanted) == 0 && dot == wanted.size()))
            return const_cast<TEmbeddedFile*>(&kEmbeddedFiles[i]);
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    if (!IsOurModule(module) || !ResourceOf(resource)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return resource;
}

LPVOID LockResource(HGLOBAL resourceData) {
    const TEmbeddedFile* file = ResourceOf(resourceData);
    return file ? const_cast<uint8_t*>(file->Data) : nullptr;
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    const TEmbeddedFile* file = IsOurModule(module) ? ResourceOf(resource) : nullptr;
    if (!file) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    return static_cast<DWORD>(file->Size);
}
