#pragma once
// The program's hot-key manager, as the window framework calls it: the Esc
// hot key held while a control has the mouse capture, and the keys that
// controls passing keys through hand on. The manager itself comes with the
// main window; until then these entries record their calls (for tests) and
// consume no key.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/messages.h"

namespace vlx {

class THotKeyManager final {
public:
    // The id of the Esc hot key.
    static constexpr int kEscHotKeyId = 50;

    // Registers Esc as the program's global hot key 50 (once).
    void RegisterEscHotKey();
    // Removes the Esc hot key when it is registered.
    void UnregisterEscHotKey();
    bool EscRegistered() const { return escRegistered; }

    // Keys passed through by controls: Result non-zero when consumed.
    void KeyDown(TMessage& message);
    void SysKeyDown(TMessage& message);
    void SysChar(TMessage& message);

    // What was called, in order ("KeyDown", "SysKeyDown", "SysChar") with
    // the key; for tests.
    struct TCall {
        std::string Name;
        uint16_t Key;
    };
    std::vector<TCall> Calls;

private:
    bool escRegistered = false;
};

THotKeyManager& HotKeyManager();

}  // namespace vlx
