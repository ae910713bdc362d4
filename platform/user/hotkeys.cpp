// Hot keys inside the program: a key combination registered for a window
// (or a thread) arrives there as a posted WM_HOTKEY instead of as key
// messages. A combination belongs to one registration at a time.

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

constexpr UINT kModifierKeys = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

struct THotKey {
    HWND Hwnd = nullptr;  // nullptr: WM_HOTKEY goes to the thread
    DWORD ThreadId = 0;
    int Id = 0;
    UINT Modifiers = 0;  // MOD_* keys, without MOD_NOREPEAT
    UINT Vk = 0;
    bool NoRepeat = false;  // MOD_NOREPEAT: a held key's repeats do not fire again
};

// Key input and registrations may come from different threads.
struct THotKeyTable {
    std::mutex Lock;
    std::vector<THotKey> Keys;  // in the order of registration
};

THotKeyTable& HotKeys() {
    static auto* table = new THotKeyTable;  // outlives static destructors
    return *table;
}

}  // namespace

bool TakeHotKey(int vk, UINT modifiers, bool repeat) {
    modifiers &= kModifierKeys;
    THotKey key;
    {
        auto& table = HotKeys();
        std::lock_guard lock(table.Lock);
        const auto it = std::find_if(table.Keys.begin(), table.Keys.end(), [vk, modifiers](const THotKey& k) {
            return k.Vk == UINT(vk) && k.Modifiers == modifiers;
        });
        if (it == table.Keys.end()) return false;
        key = *it;
    }
    if (repeat && key.NoRepeat) return true;  // still the hot key's: no key message either
    const LPARAM lParam = MAKELPARAM(int(modifiers), vk);
    if (key.Hwnd)
        PostMessageW(key.Hwnd, WM_HOTKEY, WPARAM(key.Id), lParam);
    else
        PostThreadMessageW(key.ThreadId, WM_HOTKEY, WPARAM(key.Id), lParam);
    return true;
}

void ForgetHotKeys(HWND hwnd) {
    if (!hwnd) return;
    auto& table = HotKeys();
    std::lock_guard lock(table.Lock);
    std::erase_if(table.Keys, [hwnd](const THotKey& k) { return k.Hwnd == hwnd; });
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
    if (hwnd) {
        TWindow* window = WindowOf(hwnd);
        if (!window || window == &Desktop()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (window->ThreadId != GetCurrentThreadId()) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return FALSE;
        }
    }
    if (modifiers & ~(kModifierKeys | MOD_NOREPEAT)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return FALSE;
    }
    if (vk == 0 || vk > 0xFE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const UINT keys = modifiers & kModifierKeys;
    auto& table = HotKeys();
    std::lock_guard lock(table.Lock);
    for (const THotKey& k : table.Keys) {
        if (k.Vk == vk && k.Modifiers == keys) {
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
    }
    // A second registration of the same window and id keeps the first; each
    // UnregisterHotKey removes one, the oldest first.
    table.Keys.push_back(THotKey{hwnd, GetCurrentThreadId(), id, keys, vk, (modifiers & MOD_NOREPEAT) != 0});
    return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id) {
    if (hwnd && !WindowOf(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    const DWORD thread = GetCurrentThreadId();
    auto& table = HotKeys();
    std::lock_guard lock(table.Lock);
    const auto it = std::find_if(table.Keys.begin(), table.Keys.end(), [hwnd, id, thread](const THotKey& k) {
        return k.Hwnd == hwnd && k.Id == id && (hwnd || k.ThreadId == thread);
    });
    if (it == table.Keys.end()) {
        SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
        return FALSE;
    }
    table.Keys.erase(it);
    return TRUE;
}
