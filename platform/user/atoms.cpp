// The program's atom table: names counted by reference and compared without
// regard to case, as numbers 0xC000..0xFFFF; integer atoms (below 0xC000,
// given as MAKEINTATOM or as "#1234") stand for themselves. Local and global
// atoms are one table; window messages and class names use it too.

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/locale/languages.h"
#include "platform/locale/mapping.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

// Keeps named atoms in a vector where the slot number plus 0xC000 is the atom, with a map from the
// upper-case name to the atom beside it. The exported functions are thin wrappers: Classify first
// sorts a name into integer, string or invalid, and just strings reach the table. AtomAdd,
// AtomFind, AtomDelete and AtomName take the table's lock for their lookups and changes, so slots
// and map change together. A slot is freed when its last reference goes and may then serve another
// name.
constexpr ATOM kFirstStringAtom = 0xC000;
constexpr size_t kMaxAtomName = 255;
constexpr size_t kStringAtomCount = 0x10000 - kFirstStringAtom;

struct TAtomEntry {
    std::u16string Name;  // as first added
    // Zero marks a free slot, which AtomAdd may take and which AtomDelete and AtomName treat as no
    // atom.
    uint32_t References = 0;
    bool Pinned = false;  // registered window messages live as long as the program
};

struct TAtomTable {
    std::mutex Lock;
    std::vector<TAtomEntry> Entries;                  // index = atom - 0xC000
    std::unordered_map<std::u16string, ATOM> ByName;  // upper-case name -> atom
    // No slot below this index is free: AtomAdd moves it past the slot it took, AtomDelete lowers
    // it to the slot it freed.
    size_t FreeHint = 0;
};

TAtomTable& Atoms() {
    static TAtomTable table;
    return table;
}

// What a name stands for: an integer atom, a string, or nothing valid.
enum class TNameKind { Integer, String, Invalid };

// Fills integer for an Integer result and text for a String result; text points into the caller's
// name, so it lives no longer than that does.
TNameKind Classify(LPCWSTR name, ATOM& integer, std::u16string_view& text) {
    if (!name) return TNameKind::Invalid;
    if (IS_INTRESOURCE(name)) {
        integer = ATOM(reinterpret_cast<uintptr_t>(name));
        return integer != 0 && integer < kFirstStringAtom ? TNameKind::Integer : TNameKind::Invalid;
    }
    text = std::u16string_view(name);
    if (text.size() > 1 && text[0] == u'#') {
        // "#1234": a decimal integer atom.
        uint32_t value = 0;
        bool digits = true;
        // Stopping once value reaches 0x10000 keeps the sum far from overflow. A character other
        // than a digit makes the whole name an ordinary string, as "#12a".
        for (size_t i = 1; i < text.size() && digits; ++i) {
            if (text[i] < u'0' || text[i] > u'9' || value >= 0x10000)
                digits = false;
            else
                value = value * 10 + uint32_t(text[i] - u'0');
        }
        if (digits) {
            // "#0" and "#49152" (0xC000) are refused, since the first is no atom and the second
            // would look like a string atom.
            if (value == 0 || value >= kFirstStringAtom) return TNameKind::Invalid;
            integer = ATOM(value);
            return TNameKind::Integer;
        }
    }
    if (text.empty() || text.size() > kMaxAtomName) return TNameKind::Invalid;
    return TNameKind::String;
}

ATOM AtomAdd(LPCWSTR name, bool pin) {
    ATOM integer = 0;
    std::u16string_view text;
    switch (Classify(name, integer, text)) {
        case TNameKind::Integer: return integer;
        case TNameKind::Invalid: SetLastError(ERROR_INVALID_PARAMETER); return 0;
        case TNameKind::String: break;
    }
    auto key = FoldedName(text);
    auto& table = Atoms();
    std::lock_guard lock(table.Lock);
    if (auto it = table.ByName.find(key); it != table.ByName.end()) {
        auto& entry = table.Entries[it->second - kFirstStringAtom];
        // The count stays at its maximum instead of wrapping to 0, which would mark a used slot as
        // free.
        if (entry.References < UINT32_MAX) ++entry.References;
        // Once pinned, an atom stays so, even when the name is added again without pin.
        entry.Pinned = entry.Pinned || pin;
        return it->second;
    }
    // With slots 0 to 4 used and slot 2 freed, the hint is 2 and the next new name gets 0xC002;
    // with no free slot the index ends at the vector's size and a slot is appended.
    size_t index = table.FreeHint;
    while (index < table.Entries.size() && table.Entries[index].References) ++index;
    if (index >= kStringAtomCount) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (index == table.Entries.size()) table.Entries.emplace_back();
    table.FreeHint = index + 1;
    auto& entry = table.Entries[index];
    entry.Name = std::u16string(text);
    entry.References = 1;
    entry.Pinned = pin;
    const ATOM atom = ATOM(kFirstStringAtom + index);
    table.ByName.emplace(std::move(key), atom);
    return atom;
}

ATOM AtomFind(LPCWSTR name) {
    ATOM integer = 0;
    std::u16string_view text;
    switch (Classify(name, integer, text)) {
        case TNameKind::Integer: return integer;
        case TNameKind::Invalid: SetLastError(ERROR_INVALID_PARAMETER); return 0;
        case TNameKind::String: break;
    }
    auto& table = Atoms();
    const auto key = FoldedName(text);
    std::lock_guard lock(table.Lock);
    if (auto it = table.ByName.find(key); it != table.ByName.end()) return it->second;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
}

// 0 when the reference was dropped (or the atom is an integer atom); the
// atom itself when there was no such atom.
ATOM AtomDelete(ATOM atom) {
    if (atom == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return atom;
    }
    if (atom < kFirstStringAtom) return 0;
    auto& table = Atoms();
    std::lock_guard lock(table.Lock);
    const size_t index = atom - kFirstStringAtom;
    if (index >= table.Entries.size() || table.Entries[index].References == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return atom;
    }
    auto& entry = table.Entries[index];
    // A pinned atom reports success but keeps its count, so balanced add and delete calls cannot
    // remove a registered message.
    if (entry.Pinned) return 0;
    if (--entry.References == 0) {
        // The key is folded again from the stored name, so this must come before the name is
        // cleared, or the map would keep an atom whose slot is free.
        table.ByName.erase(FoldedName(entry.Name));
        entry.Name.clear();
        entry.Name.shrink_to_fit();
        table.FreeHint = std::min(table.FreeHint, index);
    }
    return 0;
}

UINT AtomName(ATOM atom, LPWSTR buffer, int size) {
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::u16string name;
    if (atom == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        buffer[0] = 0;
        return 0;
    }
    if (atom < kFirstStringAtom) {
        name = u"#";
        for (char c : std::to_string(atom)) name += char16_t(c);
    } else {
        auto& table = Atoms();
        std::lock_guard lock(table.Lock);
        const size_t index = atom - kFirstStringAtom;
        if (index >= table.Entries.size() || table.Entries[index].References == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            buffer[0] = 0;
            return 0;
        }
        name = table.Entries[index].Name;
    }
    // A long name is cut to leave room for the zero: atom 1234 with size 4 gives "#12" and returns
    // 3.
    const size_t n = std::min(name.size(), size_t(size) - 1);
    std::copy_n(name.data(), n, buffer);
    buffer[n] = 0;
    return UINT(n);
}

}  // namespace

// Upper-cases in place with the invariant locale, so the key does not depend on the user's
// settings. The length stays that of the input.
std::u16string FoldedName(std::u16string_view name) {
    std::u16string out(name);
    if (!out.empty())
        LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, out.data(), int(out.size()), out.data(), int(out.size()));
    return out;
}

}  // namespace vlx::platform::user

using namespace vlx::platform::user;

ATOM GlobalAddAtomW(LPCWSTR name) { return AtomAdd(name, false); }
ATOM GlobalFindAtomW(LPCWSTR name) { return AtomFind(name); }
ATOM GlobalDeleteAtom(ATOM atom) { return AtomDelete(atom); }
UINT GlobalGetAtomNameW(ATOM atom, LPWSTR buffer, int size) { return AtomName(atom, buffer, size); }
ATOM AddAtomW(LPCWSTR name) { return AtomAdd(name, false); }
ATOM FindAtomW(LPCWSTR name) { return AtomFind(name); }
ATOM DeleteAtom(ATOM atom) { return AtomDelete(atom); }
UINT GetAtomNameW(ATOM atom, LPWSTR buffer, int size) { return AtomName(atom, buffer, size); }

UINT RegisterWindowMessageW(LPCWSTR name) {
    if (!name || IS_INTRESOURCE(name) || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const ATOM atom = AtomAdd(name, true);
    // A name like "#1234" passes the check above but comes back as integer atom 1234, outside the
    // range of registered messages, and so gives 0.
    return atom >= 0xC000 ? UINT(atom) : 0;
}
