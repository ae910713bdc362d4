#pragma once
// The program's hot-key manager, as the window framework calls it: the Esc
// hot key held while a control has the mouse capture, and the keys that
// controls passing keys through hand on. The manager itself comes with the
// main window; until then these entries record their calls (for tests) and
// consume no key. Made on first use, it installs itself as the controls' hot-key
// manager.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/framework/framework_host.h"
#include "ui/framework/messages.h"

namespace vlx {

class THotKeyManager final : public THotKeyTarget {
public:
    // The id of the Esc hot key.
    static constexpr int kEscHotKeyId = 50;

    // Registers Esc as the program's global hot key 50 (once).
    void RegisterEscHotKey() override;
    // Removes the Esc hot key when it is registered.
    void UnregisterEscHotKey() override;
    bool EscRegistered() const { return escRegistered; }

    // Keys passed through by controls: Result non-zero when consumed.
    void KeyDown(TMessage& message) override;
    void SysKeyDown(TMessage& message) override;
    void SysChar(TMessage& message) override;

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
