/*
 * Reads, writes and deletes registry values and keys through the Windows API. OpenKey and
 * SetRootKey decide where later calls act: CurrentKey is the open handle, CurrentPath its path
 * below RootKey, and CloseKey resets both together. The value methods work on CurrentKey, so a key
 * has to be opened first, while DeleteKey finds its starting point through BaseKey.
 */
#include "foundation/registry.h"

#include <vector>

#include "foundation/unicode.h"

namespace vlx {

namespace {

std::string WithoutLeadingBackslash(std::string_view path) {
    if (!path.empty() && path[0] == '\\') path.remove_prefix(1);
    return std::string(path);
}

}  // namespace

void TRegistry::SetRootKey(HKEY key) {
    // Setting the same root again keeps the open key. A real change closes it, because CurrentPath
    // is counted from the old root.
    if (key == RootKey) return;
    CloseKey();
    RootKey = key;
}

HKEY TRegistry::BaseKey(std::string_view path) const {
    const bool absolute = !path.empty() && path[0] == '\\';
    return (absolute || !CurrentKey) ? RootKey : CurrentKey;
}

void TRegistry::OpenKey(std::string_view path) {
    const bool relative = path.empty() || path[0] != '\\';
    // base may be the handle of the open key, so that key must stay open until RegCreateKeyExA has
    // run. The call opens an existing key or creates a missing one.
    const HKEY base = BaseKey(path);
    const std::string name = WithoutLeadingBackslash(path);
    HKEY key = nullptr;
    DWORD disposition = 0;
    const LSTATUS rc = RegCreateKeyExA(base, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                       &key, &disposition);
    // Built before CloseKey, which clears CurrentPath. With "Software" open, "Demo" gives
    // "Software\Demo" and "\Demo" gives "Demo".
    const std::string newPath = (relative && CurrentKey) ? CurrentPath + "\\" + name : name;
    CloseKey();
    if (rc != ERROR_SUCCESS) return;
    CurrentKey = key;
    CurrentPath = newPath;
}

void TRegistry::CloseKey() {
    if (CurrentKey) RegCloseKey(CurrentKey);
    CurrentKey = nullptr;
    CurrentPath.clear();
}

int32_t TRegistry::GetDataSize(std::string_view name) const {
    // -1 means no open key or no such value, 0 a value that exists without data; ValueExists rests
    // on this difference.
    if (!CurrentKey) return -1;
    DWORD size = 0;
    const std::string n(name);
    if (RegQueryValueExA(CurrentKey, n.c_str(), nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return -1;
    return static_cast<int32_t>(size);
}

int32_t TRegistry::ReadInteger(std::string_view name) const {
    if (!CurrentKey) return 0;
    const std::string n(name);
    uint8_t data[8] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    const LSTATUS rc = RegQueryValueExA(CurrentKey, n.c_str(), nullptr, &type, data, &size);
    // A value longer than 8 bytes is fetched whole by a second call, size now holding the needed
    // length, and its first four bytes are used.
    if (rc == ERROR_MORE_DATA) {
        std::vector<uint8_t> all(size);
        if (RegQueryValueExA(CurrentKey, n.c_str(), nullptr, &type, all.data(), &size) != ERROR_SUCCESS) return 0;
        for (int i = 0; i < 4 && i < static_cast<int>(all.size()); ++i) data[i] = all[static_cast<size_t>(i)];
    } else if (rc != ERROR_SUCCESS) {
        return 0;
    }
    // The lowest byte comes first, and bytes the value lacks count as 0 because data starts
    // zeroed: 10 27 00 00 gives 0x2710, or 10000.
    return static_cast<int32_t>(data[0] | (data[1] << 8) | (data[2] << 16) | (uint32_t(data[3]) << 24));
}

void TRegistry::ReadString(std::string_view name, std::string& text) const {
    text.clear();
    const int32_t size = GetDataSize(name);
    if (size <= 0) return;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    DWORD got = static_cast<DWORD>(size);
    const std::string n(name);
    if (RegQueryValueExA(CurrentKey, n.c_str(), nullptr, nullptr, data.data(), &got) != ERROR_SUCCESS) return;
    // Stored text may lack a closing zero, so the end is the first zero byte or, failing that, the
    // got bytes received.
    size_t length = 0;
    while (length < got && data[length] != 0) ++length;
    text.assign(reinterpret_cast<const char*>(data.data()), length);
}

std::string TRegistry::ReadString(std::string_view name) const {
    std::string text;
    ReadString(name, text);
    return text;
}

void TRegistry::WriteString(std::string_view name, std::string_view value) {
    if (!CurrentKey) return;
    const std::u16string wide = Utf8ToUtf16(value);
    const std::u16string wname = Utf8ToUtf16(name);
    // The size is in bytes and includes the closing zero: "abc" takes 3 * 2 + 2 = 8.
    RegSetValueExW(CurrentKey, wname.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                   static_cast<DWORD>(wide.size() * 2 + 2));
}

LSTATUS TRegistry::DeleteValue(std::string_view name) {
    const std::string n(name);
    return RegDeleteValueA(CurrentKey, n.c_str());
}

// Works depth first, because RegDeleteKeyA refuses a key that still has subkeys.
void TRegistry::DeleteKeyFrom(HKEY base, const std::string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(base, path.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        DWORD count = 0;
        RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr);
        // From the last subkey to the first, so indexes stay valid.
        for (DWORD i = count; i-- > 0;) {
            char name[256];
            DWORD length = sizeof name;
            if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
                DeleteKeyFrom(key, name);
        }
        RegCloseKey(key);
    }
    RegDeleteKeyA(base, path.c_str());
}

void TRegistry::DeleteKey(std::string_view path) { DeleteKeyFrom(BaseKey(path), WithoutLeadingBackslash(path)); }

bool TRegistry::GetKeyInfo(TRegKeyInfo& info) const {
    info = TRegKeyInfo();
    if (!CurrentKey) return false;
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
    if (RegQueryInfoKeyA(CurrentKey, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxName,
                         &maxData, nullptr, &info.FileTime) != ERROR_SUCCESS)
        return false;
    info.NumSubKeys = subKeys;
    info.MaxSubKeyLen = maxSubKey;
    info.NumValues = values;
    // This is the length of the longest value name; the longest data is in MaxDataLen, in bytes.
    info.MaxValueLen = maxName;
    info.MaxDataLen = maxData;
    return true;
}

}  // namespace vlx
