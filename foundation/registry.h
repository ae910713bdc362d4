#pragma once
// A small wrapper over the registry: one open key at a time below a root key
// (the current user's by default). Paths starting with "\" are absolute
// below the root; others are relative to the open key. Failures are not
// reported: a failed open leaves no key open, missing values read as 0 or
// empty, writes without an open key do nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/object.h"
#include "platform/registry/registry.h"

namespace vlx {

struct TRegKeyInfo {
    uint32_t NumSubKeys = 0;
    uint32_t MaxSubKeyLen = 0;
    uint32_t NumValues = 0;
    uint32_t MaxValueLen = 0;
    uint32_t MaxDataLen = 0;
    FILETIME FileTime{};
};

class TRegistry final : public TObject {
public:
    TRegistry() = default;
    ~TRegistry() override { CloseKey(); }

    void SetRootKey(HKEY key);
    void OpenKey(std::string_view path);
    void CloseKey();
    bool ValueExists(std::string_view name) const { return GetDataSize(name) >= 0; }
    int32_t GetDataSize(std::string_view name) const;
    int32_t ReadInteger(std::string_view name) const;
    bool ReadBool(std::string_view name) const { return ReadInteger(name) != 0; }
    void ReadString(std::string_view name, std::string& text) const;
    std::string ReadString(std::string_view name) const;
    void WriteString(std::string_view name, std::string_view value);
    LSTATUS DeleteValue(std::string_view name);
    void DeleteKey(std::string_view path);
    bool GetKeyInfo(TRegKeyInfo& info) const;

    HKEY CurrentKey = nullptr;
    HKEY RootKey = HKEY_CURRENT_USER;
    std::string CurrentPath;

private:
    HKEY BaseKey(std::string_view path) const;
    void DeleteKeyFrom(HKEY base, const std::string& path);
};

}  // namespace vlx
