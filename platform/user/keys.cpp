// The key state and key input: which keys and mouse buttons are down, the
// lock toggles, and a key press turned into a hot key or a key message for
// the focus window.

#include <array>
#include <atomic>

#include "platform/kernel/errors.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

constexpr BYTE kDown = 0x80;
constexpr BYTE kToggled = 0x01;

// One byte per virtual key, as GetKeyboardState gives it. Written by the
// user-interface thread; other threads may read (GetAsyncKeyState).
std::array<std::atomic<BYTE>, 256>& KeyState() {
    static std::array<std::atomic<BYTE>, 256> state{};
    return state;
}

bool IsDown(int vk) { return vk >= 0 && vk < 256 && (KeyState()[size_t(vk)].load() & kDown); }

// The side-neutral key of a left or right modifier, and the sided keys of
// a neutral one.
int NeutralKey(int vk) {
    switch (vk) {
        case VK_LSHIFT:
        case VK_RSHIFT: return VK_SHIFT;
        case VK_LCONTROL:
        case VK_RCONTROL: return VK_CONTROL;
        case VK_LMENU:
        case VK_RMENU: return VK_MENU;
        default: return vk;
    }
}

// Scan codes and the extended flag of the keys a keyboard without a layout
// reports; the keyboard's layouts give the rest.
struct TScan {
    int Scan;
    bool Extended;
};
TScan ScanOf(int vk) {
    if (vk >= 'A' && vk <= 'Z') {
        static constexpr int letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                            0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                            0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        return {letters[vk - 'A'], false};
    }
    if (vk >= '1' && vk <= '9') return {0x02 + (vk - '1'), false};
    if (vk >= VK_F1 && vk <= VK_F10) return {0x3B + (vk - VK_F1), false};
    switch (vk) {
        case '0': return {0x0B, false};
        case VK_F11: return {0x57, false};
        case VK_F12: return {0x58, false};
        case VK_ESCAPE: return {0x01, false};
        case VK_BACK: return {0x0E, false};
        case VK_TAB: return {0x0F, false};
        case VK_RETURN: return {0x1C, false};
        case VK_SPACE: return {0x39, false};
        case VK_CAPITAL: return {0x3A, false};
        case VK_SHIFT:
        case VK_LSHIFT: return {0x2A, false};
        case VK_RSHIFT: return {0x36, false};
        case VK_CONTROL:
        case VK_LCONTROL: return {0x1D, false};
        case VK_RCONTROL: return {0x1D, true};
        case VK_MENU:
        case VK_LMENU: return {0x38, false};
        case VK_RMENU: return {0x38, true};
        case VK_NUMLOCK: return {0x45, true};
        case VK_SCROLL: return {0x46, false};
        case VK_HOME: return {0x47, true};
        case VK_UP: return {0x48, true};
        case VK_PRIOR: return {0x49, true};
        case VK_LEFT: return {0x4B, true};
        case VK_RIGHT: return {0x4D, true};
        case VK_END: return {0x4F, true};
        case VK_DOWN: return {0x50, true};
        case VK_NEXT: return {0x51, true};
        case VK_INSERT: return {0x52, true};
        case VK_DELETE: return {0x53, true};
        case VK_LWIN: return {0x5B, true};
        case VK_RWIN: return {0x5C, true};
        case VK_APPS: return {0x5D, true};
        case VK_DIVIDE: return {0x35, true};
        default: return {0, false};
    }
}

// The sided key that a neutral modifier press stands for.
int SidedKey(int vk, bool extended) {
    switch (vk) {
        case VK_SHIFT: return VK_LSHIFT;
        case VK_CONTROL: return extended ? VK_RCONTROL : VK_LCONTROL;
        case VK_MENU: return extended ? VK_RMENU : VK_LMENU;
        default: return vk;
    }
}

UINT HotKeyModifiers() {
    UINT mods = 0;
    if (IsDown(VK_MENU)) mods |= MOD_ALT;
    if (IsDown(VK_CONTROL)) mods |= MOD_CONTROL;
    if (IsDown(VK_SHIFT)) mods |= MOD_SHIFT;
    if (IsDown(VK_LWIN) || IsDown(VK_RWIN)) mods |= MOD_WIN;
    return mods;
}

}  // namespace

void SetKeyDown(int vk, bool down) {
    if (vk <= 0 || vk >= 256) return;
    auto& state = KeyState();
    auto set = [&](int key) {
        BYTE b = state[size_t(key)].load();
        // The toggle flips with every press, as Caps Lock's light does.
        if (down && !(b & kDown)) b ^= kToggled;
        b = down ? BYTE(b | kDown) : BYTE(b & ~kDown);
        state[size_t(key)].store(b);
    };
    set(vk);
    const int neutral = NeutralKey(vk);
    if (neutral == vk) return;
    // A neutral modifier is down while either of its sides is.
    int left = VK_LSHIFT, right = VK_RSHIFT;
    if (neutral == VK_CONTROL) left = VK_LCONTROL, right = VK_RCONTROL;
    if (neutral == VK_MENU) left = VK_LMENU, right = VK_RMENU;
    const bool any = IsDown(left) || IsDown(right);
    if (any != IsDown(neutral)) {
        const bool wanted = any;
        BYTE b = state[size_t(neutral)].load();
        if (wanted) b ^= kToggled;
        state[size_t(neutral)].store(wanted ? BYTE(b | kDown) : BYTE(b & ~kDown));
    }
}

void InjectKey(const TKeyInput& input) {
    if (input.Vk <= 0 || input.Vk >= 256) return;
    QueueKeyInput(input);
}

void RouteKey(const TKeyInput& input, DWORD time) {
    if (input.Vk <= 0 || input.Vk >= 256) return;
    TScan scan{input.Scan, input.Extended};
    if (!scan.Scan) scan = ScanOf(input.Vk);
    const int vk = NeutralKey(input.Vk);
    const int sided = SidedKey(input.Vk, scan.Extended);
    const bool wasDown = IsDown(sided);
    // Alt counts for the message kind as it is while the key goes down, and
    // as it was before the key went up (releasing Alt is a system key too).
    const bool altBefore = IsDown(VK_MENU);
    SetKeyDown(sided, input.Down);
    const bool alt = input.Down ? IsDown(VK_MENU) : altBefore;
    const bool ctrl = IsDown(VK_CONTROL) || (!input.Down && vk == VK_CONTROL);

    if (input.Down && TakeHotKey(vk, HotKeyModifiers(), wasDown)) return;

    HWND target = FocusWindow();
    bool system = alt && !ctrl;
    if (!target) {
        // Nothing has the focus: the active window hears the keys as system keys.
        target = GetActiveWindow();
        system = true;
    }
    if (vk == VK_F10) system = true;
    TWindow* window = WindowOf(target);
    if (!window || !IsEnabledDeep(*window)) return;
    const UINT msg = input.Down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM data = 1 | (LPARAM(scan.Scan & 0xFF) << 16);
    if (scan.Extended) data |= LPARAM(1) << 24;
    // The context code tells that Alt is held, also with Ctrl, when the key
    // comes as an ordinary key: Ctrl+Alt hot keys are told from Ctrl ones by it.
    if (alt) data |= LPARAM(1) << 29;
    if (wasDown || !input.Down) data |= LPARAM(1) << 30;
    if (!input.Down) data |= LPARAM(1) << 31;
    PostInput(*window, msg, WPARAM(vk), data, PointerPosition(), time);
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

SHORT GetKeyState(int vk) {
    if (vk <= 0 || vk >= 256) return 0;
    const BYTE b = KeyState()[size_t(vk)].load();
    return SHORT(((b & kDown) ? 0x8000 : 0) | (b & kToggled));
}

SHORT GetAsyncKeyState(int vk) {
    if (vk <= 0 || vk >= 256) return 0;
    // The physical buttons, before SwapMouseButton maps them.
    if (MouseButtonsSwapped() && (vk == VK_LBUTTON || vk == VK_RBUTTON)) vk = VK_LBUTTON + VK_RBUTTON - vk;
    return IsDown(vk) ? SHORT(0x8000) : SHORT(0);
}

BOOL GetKeyboardState(BYTE* state) {
    if (!state) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (size_t i = 0; i < 256; ++i) state[i] = KeyState()[i].load();
    return TRUE;
}
