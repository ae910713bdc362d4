// What the zip reader and writer share: the process-wide settings, the CRC
// and the one rule for entry paths.

#include "formats/office/zip/zip.h"

#include <zlib.h>

namespace vlx {

// Defines the settings that callers and the zip writer share, and the helpers that continue a CRC,
// bring paths to one form and judge entry names.
std::string ZipMimetypeContent;
TStringList* ZipSubstitutePlaceholders = nullptr;
TStringList* ZipSubstituteSources = nullptr;
uint8_t ZipStoreImages = 0;
uint8_t ZipShowProgress = 1;
std::u16string ZipMemorySourcePath;
TMemory* ZipMemorySource = nullptr;

uint32_t ZipCrc32Update(uint32_t crc, const void* buffer, int32_t count) {
    // Without this check a null buffer would make zlib return its initial value and lose the
    // running CRC.
    if (count <= 0 || !buffer) return crc;
    return static_cast<uint32_t>(crc32(crc, static_cast<const Bytef*>(buffer), static_cast<uInt>(count)));
}

std::u16string ZipEntryPath(std::u16string_view name) {
    std::u16string path(name);
    for (char16_t& c : path)
        if (c == u'\\') c = u'/';
    return path;
}

bool IsSafeZipEntryName(std::u16string_view name) {
    if (name.empty()) return false;
    if (name.find(u'\0') != std::u16string_view::npos) return false;
    const auto isSeparator = [](char16_t c) { return c == u'/' || c == u'\\'; };
    if (isSeparator(name[0])) return false;
    // Refuses "C:x" as well as "C:/x", since both name a drive.
    if (name.size() >= 2 && name[1] == u':' &&
        ((name[0] >= u'A' && name[0] <= u'Z') || (name[0] >= u'a' && name[0] <= u'z')))
        return false;
    size_t start = 0;
    // Checks whole components, so "a/../b" fails at its second one while "a..b" passes. A trailing
    // separator just yields an empty last component.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) ++end;
        if (name.substr(start, end - start) == u"..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace vlx
