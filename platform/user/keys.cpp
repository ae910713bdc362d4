// Stand-in: the key state and key messages, the least that keyboard input
// needs until this part is built.

#include <array>

#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace {
// Bit 0x80: down; bit 0x01: toggled (Caps Lock, Num Lock, Scroll Lock).
std::array<BYTE, 256> gKeyState{};
}  // namespace

SHORT GetKeyState(int vk) {
    if (vk < 0 || vk > 0xFF) return 0;
    const BYTE b = gKeyState[size_t(vk)];
    return SHORT(((b & 0x80) ? 0xFF80 : 0) | (b & 1));
}
SHORT GetAsyncKeyState(int vk) { return (GetKeyState(vk) < 0) ? SHORT(0x8000) : SHORT(0); }
BOOL GetKeyboardState(BYTE* state) {
    if (!state) return FALSE;
    std::copy(gKeyState.begin(), gKeyState.end(), state);
    return TRUE;
}
namespace vlx::platform::user {

void InjectKey(const TKeyInput& input) {
    const int vk = input.Vk & 0xFF;
    if (vk == 0) return;
    const bool wasDown = (gKeyState[size_t(vk)] & 0x80) != 0;
    auto set = [&](int key) {
        if (input.Down) {
            if (!(gKeyState[size_t(key)] & 0x80)) gKeyState[size_t(key)] ^= 1;
            gKeyState[size_t(key)] |= 0x80;
        } else {
            gKeyState[size_t(key)] &= 0x7F;
        }
    };
    auto sides = [&](int generic, int left, int right, bool isRight) {
        set(isRight ? right : left);
        const BYTE down = (gKeyState[size_t(left)] | gKeyState[size_t(right)]) & 0x80;
        gKeyState[size_t(generic)] = BYTE((gKeyState[size_t(generic)] & 0x7F) | down);
    };
    if (vk == VK_SHIFT)
        sides(VK_SHIFT, VK_LSHIFT, VK_RSHIFT, input.Scan == 0x36);
    else if (vk == VK_CONTROL)
        sides(VK_CONTROL, VK_LCONTROL, VK_RCONTROL, input.Extended);
    else if (vk == VK_MENU)
        sides(VK_MENU, VK_LMENU, VK_RMENU, input.Extended);
    else
        set(vk);
    HWND target = FocusWindow();
    if (!target) target = GetActiveWindow();
    TWindow* window = WindowOf(target);
    if (!window) return;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0 || (vk == VK_MENU && !input.Down);
    const bool sys = (alt && !ctrl) || vk == VK_F10;
    const UINT msg = input.Down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    const LPARAM data =
            LPARAM(1 | (DWORD(input.Scan & 0xFF) << 16) | (input.Extended ? 1u << 24 : 0) | (alt ? 1u << 29 : 0) |
                   ((wasDown || !input.Down) ? 1u << 30 : 0) | (input.Down ? 0 : 1u << 31));
    PostInput(*window, msg, WPARAM(vk), data, PointerPosition(), DWORD(Now()));
}
}  // namespace vlx::platform::user
