// Stand-in: the smallest hot-key table, enough for key input to turn a
// registered key into WM_HOTKEY; the queue part replaces it.

#include <algorithm>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

struct THotKey {
    HWND Hwnd = nullptr;
    DWORD ThreadId = 0;
    int Id = 0;
    UINT Modifiers = 0;  // MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN
    UINT Vk = 0;
};

std::vector<THotKey>& HotKeys() {
    static std::vector<THotKey> keys;
    return keys;
}

constexpr UINT kModifierMask = MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN;

}  // namespace

bool TakeHotKey(int vk, UINT modifiers) {
    const DWORD thread = GetCurrentThreadId();
    for (const THotKey& key : HotKeys()) {
        if (key.Vk != UINT(vk) || key.Modifiers != (modifiers & kModifierMask) || key.ThreadId != thread) continue;
        PostMessageW(key.Hwnd, WM_HOTKEY, WPARAM(key.Id), MAKELPARAM(int(key.Modifiers), vk));
        return true;
    }
    return false;
}

void ForgetHotKeys(HWND hwnd) {
    auto& keys = HotKeys();
    keys.erase(std::remove_if(keys.begin(), keys.end(), [hwnd](const THotKey& k) { return k.Hwnd == hwnd; }),
               keys.end());
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

BOOL RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
    if (hwnd && !WindowOf(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    modifiers &= kModifierMask;
    auto& keys = HotKeys();
    for (const THotKey& key : keys) {
        if (key.Vk == vk && key.Modifiers == modifiers) {
            SetLastError(ERROR_HOTKEY_ALREADY_REGISTERED);
            return FALSE;
        }
    }
    keys.push_back(THotKey{hwnd, GetCurrentThreadId(), id, modifiers, vk});
    return TRUE;
}

BOOL UnregisterHotKey(HWND hwnd, int id) {
    auto& keys = HotKeys();
    const DWORD thread = GetCurrentThreadId();
    auto it = std::find_if(keys.begin(), keys.end(), [&](const THotKey& k) {
        return k.Hwnd == hwnd && k.Id == id && (hwnd || k.ThreadId == thread);
    });
    if (it == keys.end()) {
        SetLastError(ERROR_HOTKEY_NOT_REGISTERED);
        return FALSE;
    }
    keys.erase(it);
    return TRUE;
}
