#pragma once
// THotKey: a read-only edit box that records a keyboard shortcut, also a
// two-stroke one (Ctrl+K, then a key). While shift keys are held it shows
// their names; plain typing keys, Caps Lock, Esc, Num Lock and Scroll Lock
// are never recorded. The value is the hot-key manager's shortcut format:
// byte 0 the shift state (1 Shift, 2 Alt, 4 Ctrl), byte 1 the key, byte 2
// the second key of a two-stroke shortcut.

#include <cstdint>
#include <string>

#include "ui/framework/std_controls.h"

namespace vlx {

class THotKey : public TEdit {
public:
    explicit THotKey(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    void SetHotKey(int32_t value);
    bool IsHotKeyField() const override { return true; }
    void WndProc(TMessage& message) override;

    bool ChordPending = false;
    int32_t HotKey = 0;
    bool AllowChord = true;
    std::string EmptyText;

protected:
    void KeyPressed(uint16_t key, LPARAM keyData);
    void KeyReleased(uint16_t key);
    // The names of the shift keys held now ("Ctrl+Shift+"); empty for none.
    std::string HeldShiftNames() const;
    void ShowText(const std::string& text);
};

}  // namespace vlx
