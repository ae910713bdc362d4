/*
 * Keeps a tree of keys and typed values in memory and mirrors it to one text file, behind
 * Win32-style Reg calls. A call that touches the tree takes the store's lock, loads the file on
 * first use, turns a handle plus subkey into a list of names and walks the tree along them.
 * Handles hold names rather than nodes, so they are resolved again at each use. Calls that change
 * keys or values write the whole store back before they return, still under the lock. Strings sit
 * in the tree as UTF-16 bytes, and the 8-bit calls convert them on the way in and out.
 */
#include "platform/registry/registry.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/folders.h"
#include "platform/locale/codepages.h"

// An open handle is a path, not a pointer to a node. It therefore survives a reload of the tree,
// and a value call through it gives ERROR_FILE_NOT_FOUND once its key has been deleted.
struct HKEY__ {
    std::vector<std::string> Path;  // root name first
};

namespace vlx::platform {

namespace {

// The store file is ours, but it is still read as outside data: anything
// beyond this size or malformed is ignored.
constexpr size_t kMaxStoreBytes = 16u << 20;
// Limits the UTF-8 bytes of one part of a key path, not the whole path; value names have their own
// limit in SetValue.
constexpr size_t kMaxNameBytes = 255;

// Folds a to z only. The bytes of multi-byte UTF-8 characters pass unchanged, so names outside
// ASCII must match exactly.
char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Orders both maps of a key, so "Software" and "SOFTWARE" find the same entry. The spelling kept
// is the one that first created the entry; later lookups and assignments do not change it.
struct TCaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return FoldAscii(x) < FoldAscii(y); });
    }
};

// Data holds the bytes as stored: UTF-16 for the string types, whichever call set them.
struct TRegValue {
    DWORD Type = REG_NONE;
    std::vector<uint8_t> Data;
};

// A node owns its subkeys through unique_ptr, so erasing one entry frees that whole branch, while
// adding siblings leaves existing node addresses valid.
struct TRegKey {
    std::map<std::string, std::unique_ptr<TRegKey>, TCaseLess> Subkeys;
    std::map<std::string, TRegValue, TCaseLess> Values;
    FILETIME LastWrite{};
};

// Lock guards all the other members. It is not recursive, so the helpers that take a TStore&
// expect it to be held and do not lock it themselves.
struct TStore {
    std::mutex Lock;
    bool Loaded = false;
    TRegKey Root;  // its subkeys are the predefined roots
    // The handles given out and not yet closed. Membership is what makes a non-root handle valid;
    // RegCloseKey removes and deletes it.
    std::set<HKEY__*> Open;
};

// Built at the first call, which the language makes thread-safe; the file is read separately, by
// Loaded.
TStore& Store() {
    static TStore store;
    return store;
}

std::u16string StorePath() { return ProgramConfigFolder() + u"/registry"; }

// The predefined keys are fixed numbers, not objects, so they are recognised by value and must not
// be dereferenced. A null result means the key has to be looked up among the open handles.
const char* RootName(HKEY key) {
    const auto v = reinterpret_cast<uintptr_t>(key);
    switch (v) {
        case 0x80000000: return "HKEY_CLASSES_ROOT";
        case 0x80000001: return "HKEY_CURRENT_USER";
        case 0x80000002: return "HKEY_LOCAL_MACHINE";
        case 0x80000003: return "HKEY_USERS";
        default: return nullptr;
    }
}

// Splits a key path at "\" (and "/"), dropping empty parts.
bool SplitPath(const char* subKey, std::vector<std::string>& parts) {
    // A null subkey adds nothing, so the path stays that of the handle itself.
    if (!subKey) return true;
    std::string part;
    // The loop also runs for the terminating zero, which closes the last part. "\A\\B/" gives "A"
    // and "B", because empty parts are dropped. Parts are appended after what the caller already
    // put in the list.
    for (const char* p = subKey;; ++p) {
        if (*p == '\\' || *p == '/' || *p == 0) {
            if (!part.empty()) {
                if (part.size() > kMaxNameBytes) return false;
                parts.push_back(part);
                part.clear();
            }
            if (*p == 0) break;
        } else {
            part.push_back(*p);
        }
    }
    return true;
}

// The full path of key + subKey; false for an unknown handle or bad name.
bool ResolvePath(TStore& s, HKEY key, const char* subKey, std::vector<std::string>& path) {
    // Roots are tested first, and the lookup in Open comes before key->Path is read, so an unknown
    // pointer is refused without being dereferenced.
    if (const char* root = RootName(key)) {
        path = {root};
    } else if (s.Open.count(key)) {
        path = key->Path;
    } else {
        return false;
    }
    return SplitPath(subKey, path);
}

// Walks from the store's root, one name per level. With create set, each missing level is added
// and stamped with the current time, and created becomes true if at least one was added; it is not
// reset here, so the caller starts it at false. Without create, the first missing level gives
// null. An empty path would give the root node itself.
TRegKey* FindKey(TStore& s, const std::vector<std::string>& path, bool create, bool* created = nullptr) {
    TRegKey* node = &s.Root;
    for (const std::string& name : path) {
        auto it = node->Subkeys.find(name);
        if (it == node->Subkeys.end()) {
            if (!create) return nullptr;
            it = node->Subkeys.emplace(name, std::make_unique<TRegKey>()).first;
            GetSystemTimeAsFileTime(&it->second->LastWrite);
            if (created) *created = true;
        }
        node = it->second.get();
    }
    return node;
}

// ---- the store file: one line per key ("K path") and per value
// ("V name type hex"), names escaped so that blanks and line ends survive.

std::string Escape(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        // Escaping "%" too keeps the form reversible: "a b%" is written as "a%20b%25". The loop
        // variable is unsigned so that bytes from 0x80 up do not count as negative and fall under
        // the blank test.
        if (c <= ' ' || c == '%' || c == 0x7F) {
            static const char* hex = "0123456789abcdef";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Takes both cases although the writer uses lower case; -1 marks a character that is no hex digit.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes Escape. Returns false when "%" is not followed by two hex digits; out then holds only the
// text before it, so callers must drop it.
bool Unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // An escape needs the characters at i + 1 and i + 2: "%41" with i = 0 passes, as 2 is
        // below its size of 3, while "%4" fails.
        if (i + 2 >= s.size()) return false;
        const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Writes a key, then its values, then its subkeys, depth first. The order matters to Load, which
// gives each "V" line to the last "K" line before it. The nameless top node has an empty path and
// gets no line of its own.
void WriteKey(std::string& out, const TRegKey& key, std::string path) {
    if (!path.empty()) {
        out += "K " + Escape(path) + "\n";
        for (const auto& [name, value] : key.Values) {
            // A default value has an empty name and leaves two blanks in a row: "V  4 01000000" is
            // a four-byte value of type 4. Load splits at single blanks and so reads the empty
            // name back.
            out += "V " + Escape(name) + " " + std::to_string(value.Type) + " ";
            static const char* hex = "0123456789abcdef";
            for (uint8_t b : value.Data) {
                out += hex[b >> 4];
                out += hex[b & 15];
            }
            out += "\n";
        }
    }
    for (const auto& [name, sub] : key.Subkeys) WriteKey(out, *sub, path.empty() ? name : path + "\\" + name);
}

// Rewrites the complete store at each change, through a replacement file. The caller holds the
// lock, so the tree cannot change while it is turned into text.
void Save(TStore& s) {
    std::string text = "VLXREG 1\n";
    WriteKey(text, s.Root, "");
    std::u16string temp;
    HANDLE h = CreateReplacementFile(StorePath(), temp);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    // A short write counts as a failure too, so that a truncated text is not put in place of the
    // old store.
    if (!WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written != text.size()) {
        AbandonReplacementFile(h, temp);
        return;
    }
    // A failed commit leaves the old store as it was; the next change saves again.
    static_cast<void>(CommitReplacementFile(h, temp, StorePath()));
}

void Load(TStore& s) {
    // Set before the file is read, so a missing or unusable file gives an empty store and is not
    // tried again until ReloadRegistry.
    s.Loaded = true;
    s.Root = TRegKey();
    const std::u16string path = StorePath();
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER size{};
    std::string text;
    if (GetFileSizeEx(h, &size) && size.QuadPart > 0 && size.QuadPart <= LONGLONG(kMaxStoreBytes)) {
        text.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        if (!ReadFile(h, text.data(), static_cast<DWORD>(text.size()), &got, nullptr)) got = 0;
        // Cuts the buffer to what was really read; after a failed read it is empty and the header
        // test below ends the load.
        text.resize(got);
    }
    CloseHandle(h);
    // rfind with position 0 matches only at the very start, so this checks for the header line
    // without searching the text.
    if (text.rfind("VLXREG 1\n", 0) != 0) return;
    TRegKey* current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a line end is still read; pos then passes the size and ends the
        // loop.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() > 2 && line[0] == 'K' && line[1] == ' ') {
            std::string keyPath;
            std::vector<std::string> parts;
            // A bad key line clears current, so the values after it are skipped rather than added
            // to the key before. Missing parents are created on the way, and as the file holds no
            // times, the keys get the time of loading.
            current = (Unescape(line.substr(2), keyPath) && SplitPath(keyPath.c_str(), parts) && !parts.empty())
                              ? FindKey(s, parts, true)
                              : nullptr;
        } else if (current && line.size() > 2 && line[0] == 'V' && line[1] == ' ') {
            // The name starts at index 2 and ends at blank a, the type ends at blank b, and the
            // rest is hex. In "V x 4 01", a is 3 and b is 5. Escaped names hold no blanks, which
            // makes this split exact.
            const size_t a = line.find(' ', 2);
            const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
            if (b == std::string::npos) continue;
            std::string name;
            if (!Unescape(line.substr(2, a - 2), name)) continue;
            TRegValue value;
            value.Type = static_cast<DWORD>(std::strtoul(line.substr(a + 1, b - a - 1).c_str(), nullptr, 10));
            const std::string hex = line.substr(b + 1);
            // Each byte takes two digits, so an odd count means a damaged line; only that value is
            // dropped.
            if (hex.size() % 2) continue;
            bool ok = true;
            for (size_t i = 0; i < hex.size(); i += 2) {
                const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
                if (hi < 0 || lo < 0) {
                    ok = false;
                    break;
                }
                value.Data.push_back(static_cast<uint8_t>(hi * 16 + lo));
            }
            // Stored only when all digits were good. A repeated name replaces the earlier value.
            if (ok) current->Values[name] = std::move(value);
        }
    }
}

// Gives the store with its file read in. It tests and sets Loaded without locking, so the caller
// must hold the lock.
TStore& Loaded() {
    TStore& s = Store();
    if (!s.Loaded) Load(s);
    return s;
}

// The node of an open or predefined key; the caller holds the store's lock.
LSTATUS NodeOf(TStore& s, HKEY key, TRegKey*& node) {
    // The node returned belongs to the tree and may be used only while the lock is held; a delete
    // or reload can free it afterwards.
    Loaded();
    std::vector<std::string> path;
    if (!ResolvePath(s, key, nullptr, path)) return ERROR_INVALID_HANDLE;
    node = FindKey(s, path, false);
    return node ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

std::u16string Utf8To16(const char* text) {
    if (!text || !*text) return {};
    // With length -1 the count includes the terminating NUL, so 1 means no text and 0 a failed
    // conversion; both give an empty string.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    if (n <= 1) return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
    out.pop_back();  // the terminating NUL
    return out;
}

std::string Utf16To8(const char16_t* text, size_t length) {
    if (length == 0) return {};
    // With an explicit length no NUL is added, and NULs inside the text are converted like other
    // characters. QueryValue relies on this to see whether a stored string already ends in one.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
    return out;
}

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// Follows the Win32 size rules: with null data only the size is reported, and too small a buffer
// gets ERROR_MORE_DATA, the needed size and no bytes. For 5 stored bytes and *size = 3, *size
// becomes 5. The type is set in each case.
LSTATUS CopyOut(const std::vector<uint8_t>& bytes, DWORD type, LPDWORD typeOut, BYTE* data, LPDWORD size) {
    if (typeOut) *typeOut = type;
    if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const auto needed = static_cast<DWORD>(bytes.size());
    if (data) {
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(data, bytes.data(), bytes.size());
    }
    *size = needed;
    return ERROR_SUCCESS;
}

// Finds the value under the lock and copies it out before releasing it. The wide flag hands out
// stored bytes as they are; otherwise strings become UTF-8, and the size reported is that of the
// converted text.
LSTATUS QueryValue(HKEY key, const std::string& name, bool wide, LPDWORD type, BYTE* data, LPDWORD size) {
    TStore& s = Store();
    std::lock_guard guard(s.Lock);
    TRegKey* node = nullptr;
    if (const LSTATUS rc = NodeOf(s, key, node); rc != LSTATUS(ERROR_SUCCESS)) return rc;
    auto it = node->Values.find(name);
    if (it == node->Values.end()) return ERROR_FILE_NOT_FOUND;
    const TRegValue& v = it->second;
    if (wide || !IsStringType(v.Type)) return CopyOut(v.Data, v.Type, type, data, size);
    // 8-bit callers get string values as UTF-8 with a terminating NUL.
    std::u16string w(v.Data.size() / 2, u'\0');
    std::memcpy(w.data(), v.Data.data(), w.size() * 2);
    std::string a = Utf16To8(w.data(), w.size());
    std::vector<uint8_t> bytes(a.begin(), a.end());
    // "Hi" stored with its terminator is three UTF-16 units and converts to three bytes ending in
    // zero, so nothing is added; stored without it, the zero is appended here.
    if (bytes.empty() || bytes.back() != 0) bytes.push_back(0);
    return CopyOut(bytes, v.Type, type, data, size);
}

// Both set functions end here with the bytes in stored form. The key must already exist, as NodeOf
// does not create it; the value is created or replaced, type included.
LSTATUS SetValue(HKEY key, const std::string& name, DWORD type, std::vector<uint8_t> bytes) {
    if (name.size() > 16383) return ERROR_INVALID_PARAMETER;
    TStore& s = Store();
    std::lock_guard guard(s.Lock);
    TRegKey* node = nullptr;
    if (const LSTATUS rc = NodeOf(s, key, node); rc != LSTATUS(ERROR_SUCCESS)) return rc;
    node->Values[name] = TRegValue{type, std::move(bytes)};
    GetSystemTimeAsFileTime(&node->LastWrite);
    Save(s);
    return ERROR_SUCCESS;
}

}  // namespace

// Only clears the flag; the old tree goes when the next call loads. Open handles stay valid
// because they hold paths.
void ReloadRegistry() {
    TStore& s = Store();
    std::lock_guard guard(s.Lock);
    s.Loaded = false;
}

}  // namespace vlx::platform

using namespace vlx::platform;

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, SECURITY_ATTRIBUTES*, PHKEY result,
                        LPDWORD disposition) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    TStore& s = Store();
    std::lock_guard guard(s.Lock);
    Loaded();
    std::vector<std::string> path;
    if (!ResolvePath(s, key, subKey, path))
        return RootName(key) || s.Open.count(key) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE;
    // Becomes true if any level of the path was missing, and decides both the save and the
    // disposition. Opening an existing key thus writes nothing.
    bool created = false;
    FindKey(s, path, true, &created);
    if (created) Save(s);
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    // The path is moved only after FindKey has used it. The caller owns the handle until
    // RegCloseKey.
    auto* handle = new HKEY__{std::move(path)};
    s.Open.insert(handle);
    *result = handle;
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (!result) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    TStore& s = Store();
    std::lock_guard guard(s.Lock);
    Loaded();
    std::vector<std::string> path;
    if (!ResolvePath(s, key, subKey, path)) return ERROR_INVALID_HANDLE;
    // Checks only that the key exists now; the node is not kept.
    if (!FindKey(s, path, false)) return ERROR_FILE_NOT_FOUND;
    auto* handle = new HKEY__{std::move(path)};
    s.Open.insert(handle);
    *result = handle;
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    // Roots were not allocated and are not in Open, so closing one does nothing and succeeds.
    if (RootName(key)) return ERROR_SUCCESS;
    TStore& s = Store();
    std::lock_guard guard(s.Lock);
    // Erasing before deleting means that a handle not in the set, such as one closed already, is
    // refused rather than freed.
    if (!s.Open.erase(key)) return ERROR_INVALID_HANDLE;
    delete key;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, BYTE* data, LPDWORD size) {
    return QueryValue(key, valueName ? valueName : "", false, type, data, size);
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, BYTE* data, LPDWORD size) {
    const std::u16string name = valueName ? std::u16string(valueName) : std::u16string();
    return QueryValue(key, Utf16To8(name.data(), name.size()), true, type, data, size);
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (!data && size) return ERROR_INVALID_PARAMETER;
    std::vector<uint8_t> bytes;
    if (IsStringType(type)) {
        // 8-bit string values are stored as UTF-16, as the system keeps them.
        std::string a(reinterpret_cast<const char*>(data), size);
        const std::u16string w = Utf8To16(a.c_str());
        // Room for the text and a zero terminator: "Hi" takes (2 + 1) * 2 = 6 bytes, the last two
        // zero.
        bytes.resize((w.size() + 1) * 2, 0);
        std::memcpy(bytes.data(), w.data(), w.size() * 2);
    } else {
        bytes.assign(data, data + size);
    }
    return SetValue(key, valueName ? valueName : "", type, std::move(bytes));
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (!data && size) return ERROR_INVALID_PARAMETER;
    const std::u16string name = valueName ? std::u16string(valueName) : std::u16string();
    // The bytes are stored as given, with no terminator added to strings.
    return SetValue(key, Utf16To8(name.data(), name.size()), type, std::vector<uint8_t>(data, data + size));
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName) {
    TStore& s = Store();
    std::lock_guard guard(s.Lock);
    Loaded();
    std::vector<std::string> path;
    if (!ResolvePath(s, key, nullptr, path)) return ERROR_INVALID_HANDLE;
    TRegKey* node = FindKey(s, path, false);
    // erase returns the number removed, so a value that does not exist is reported and nothing is
    // saved. A null name means the default value.
    if (!node || !node->Values.erase(valueName ? valueName : "")) return ERROR_FILE_NOT_FOUND;
    Save(s);
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    TStore& s = Store();
    std::lock_guard guard(s.Lock);
    Loaded();
    std::vector<std::string> path;
    if (!ResolvePath(s, key, subKey, path)) return ERROR_INVALID_HANDLE;
    if (path.size() < 2) return ERROR_ACCESS_DENIED;  // a root cannot go
    const std::string last = path.back();
    // The last name is cut off to reach the parent, since the parent's map owns the node to be
    // erased.
    path.pop_back();
    TRegKey* parent = FindKey(s, path, false);
    if (!parent) return ERROR_FILE_NOT_FOUND;
    auto it = parent->Subkeys.find(last);
    if (it == parent->Subkeys.end()) return ERROR_FILE_NOT_FOUND;
    // As on Windows, only a key without subkeys can be deleted.
    if (!it->second->Subkeys.empty()) return ERROR_ACCESS_DENIED;
    parent->Subkeys.erase(it);
    Save(s);
    return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD, LPSTR, LPDWORD,
                      FILETIME* lastWriteTime) {
    if (!name || !nameLength) return ERROR_INVALID_PARAMETER;
    TStore& s = Store();
    std::lock_guard guard(s.Lock);
    TRegKey* node = nullptr;
    if (const LSTATUS rc = NodeOf(s, key, node); rc != LSTATUS(ERROR_SUCCESS)) return rc;
    if (index >= node->Subkeys.size()) return ERROR_NO_MORE_ITEMS;
    // Index counts in the map's caseless name order, not in order of creation. Adding or deleting
    // a subkey between calls shifts the later indexes.
    auto it = node->Subkeys.begin();
    std::advance(it, index);
    // The length passed in must leave room for the NUL, but the one given back leaves it out:
    // "abc" needs 4 and returns 3.
    if (it->first.size() + 1 > *nameLength) return ERROR_MORE_DATA;
    std::memcpy(name, it->first.c_str(), it->first.size() + 1);
    *nameLength = static_cast<DWORD>(it->first.size());
    if (lastWriteTime) *lastWriteTime = it->second->LastWrite;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryInfoKeyA(HKEY key, LPSTR, LPDWORD classLength, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyLength,
                         LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                         LPDWORD securityDescriptor, FILETIME* lastWriteTime) {
    TStore& s = Store();
    std::lock_guard guard(s.Lock);
    TRegKey* node = nullptr;
    if (const LSTATUS rc = NodeOf(s, key, node); rc != LSTATUS(ERROR_SUCCESS)) return rc;
    DWORD longestKey = 0, longestName = 0, longestData = 0;
    // Lengths are in UTF-8 bytes without the terminating NUL, so a caller adds one when sizing a
    // name buffer.
    for (const auto& [n, sub] : node->Subkeys) longestKey = std::max<DWORD>(longestKey, static_cast<DWORD>(n.size()));
    for (const auto& [n, v] : node->Values) {
        longestName = std::max<DWORD>(longestName, static_cast<DWORD>(n.size()));
        longestData = std::max<DWORD>(longestData, static_cast<DWORD>(v.Data.size()));
    }
    // Keys here have no class and no security descriptor, so these lengths are reported as zero.
    if (classLength) *classLength = 0;
    if (subKeys) *subKeys = static_cast<DWORD>(node->Subkeys.size());
    if (maxSubKeyLength) *maxSubKeyLength = longestKey;
    if (maxClassLength) *maxClassLength = 0;
    if (values) *values = static_cast<DWORD>(node->Values.size());
    if (maxValueNameLength) *maxValueNameLength = longestName;
    if (maxValueLength) *maxValueLength = longestData;
    if (securityDescriptor) *securityDescriptor = 0;
    if (lastWriteTime) *lastWriteTime = node->LastWrite;
    return ERROR_SUCCESS;
}
