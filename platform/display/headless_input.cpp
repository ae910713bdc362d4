// The headless display's input: tests move the pointer, press buttons and
// keys, and each call delivers what it caused before returning.

#include "platform/display/headless.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::headless {

namespace {

// Every kind of event carries a position, so the button and wheel callers below pass
// user::PointerPosition().
void Mouse(user::TMouseInput::TKind kind, POINT at, int button = 0, int delta = 0) {
    user::TMouseInput input;
    input.Kind = kind;
    input.Screen = at;
    input.Button = button;
    input.WheelDelta = delta;
    user::InjectMouse(input);
    PumpUntilIdle();
}

}  // namespace

void MouseMove(int x, int y) { Mouse(user::TMouseInput::TKind::Move, POINT{x, y}); }

void MouseDown(int button) { Mouse(user::TMouseInput::TKind::ButtonDown, user::PointerPosition(), button); }

void MouseUp(int button) { Mouse(user::TMouseInput::TKind::ButtonUp, user::PointerPosition(), button); }

// Three separate injections, each pumped until idle. The move is fully handled before MouseDown
// reads the pointer position again, and the press before the release.
void Click(int x, int y, int button) {
    MouseMove(x, y);
    MouseDown(button);
    MouseUp(button);
}

// The delta goes through unchanged, sign included; the 0 before it only fills the button argument,
// which wheel events leave at its default.
void Wheel(int delta, bool horizontal) {
    Mouse(horizontal ? user::TMouseInput::TKind::HWheel : user::TMouseInput::TKind::Wheel, user::PointerPosition(), 0,
          delta);
}

void Key(int vk, bool down) {
    user::TKeyInput input;
    input.Vk = vk;
    input.Down = down;
    user::InjectKey(input);
    PumpUntilIdle();
}

}  // namespace vlx::platform::headless
