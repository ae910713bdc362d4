// The hot-key field.

#include "ui/framework/hot_key_edit.h"

#include "foundation/hot_key_text.h"
#include "foundation/ui_texts.h"
#include "ui/framework/framework_host.h"

namespace vlx {

namespace {

constexpr uint16_t kVkNumpad5 = 0x65;

// The range from VK_LSHIFT to VK_LSHIFT + 5 takes in the left and right forms of Shift, Ctrl and
// Alt.
bool IsShiftKey(uint16_t key) {
    return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || (key >= VK_LSHIFT && key <= VK_LSHIFT + 5);
}

// Whether the key types one printable character with the keyboard as it is.
bool TypesCharacter(uint16_t key, LPARAM keyData) {
    BYTE state[256] = {};
    if (!GetKeyboardState(state)) return false;
    char16_t buffer[8] = {};
    const int n = ToUnicode(key, UINT((keyData >> 16) & 0xFF), state, buffer, 8, 0);
    // A dead key yields a negative count and Ctrl with a letter yields a code below 32, so neither
    // counts as typing.
    return n == 1 && buffer[0] >= 32;
}

}  // namespace

THotKey::THotKey(TComponent* owner) : TEdit(owner) {
    AllowChord = true;
    SetReadOnly(true);
    // EmptyText has to be set before SetHotKey(0), which displays it.
    EmptyText = Txt(TText::HotKeyNone);
    SetHotKey(0);
    AutoSelect = false;
}

std::string THotKey::HeldShiftNames() const {
    std::string text;
    if (GetKeyState(VK_CONTROL) < 0) text += Txt(TText::HotKeyCtrlPrefix);
    if (GetKeyState(VK_SHIFT) < 0) text += Txt(TText::HotKeyShiftPrefix);
    if (GetKeyState(VK_MENU) < 0) text += Txt(TText::HotKeyAltPrefix);
    return text;
}

void THotKey::ShowText(const std::string& text) {
    SetCaption(text);
    if (Parent) SetCaretPos(-1);
}

void THotKey::SetHotKey(int32_t value) {
    const int32_t key = (value >> 8) & 0xFF;
    // Tests the first key in byte 1; a match clears the whole value, second stroke included.
    if (key == VK_CAPITAL || key == VK_ESCAPE || key == VK_NUMLOCK || key == VK_SCROLL) value = 0;
    HotKey = value;
    ChordPending = false;
    ShowText(value ? HotKeyToText(value) : EmptyText);
}

void THotKey::KeyPressed(uint16_t key, LPARAM keyData) {
    int32_t shift = 0;
    if (GetKeyState(VK_SHIFT) < 0) shift |= kHotKeyShift;
    // Bit 29 of a key message's LParam is set while Alt is down.
    if ((keyData & (LPARAM(1) << 29)) || GetKeyState(VK_MENU) < 0) shift |= kHotKeyAlt;
    if (GetKeyState(VK_CONTROL) < 0) shift |= kHotKeyCtrl;
    // The numeric pad's 5 arrives as VK_CLEAR when Num Lock is off; it is recorded as the digit
    // key unless Alt alone is held.
    if (key == VK_CLEAR && shift != kHotKeyAlt) key = kVkNumpad5;
    if (ChordPending) {
        if (IsShiftKey(key)) return;
        // The second key goes to byte 2: Ctrl+K is 0x4B04, and a following C (0x43) makes it
        // 0x434B04. Its shift state is not stored.
        SetHotKey(HotKey | (int32_t(key) << 16));
        return;
    }
    if (IsShiftKey(key)) {
        // A shift key pressed alone discards the recorded shortcut, and zero is what later lets
        // KeyReleased update the held names.
        HotKey = 0;
        ShowText(HeldShiftNames());
        return;
    }
    const bool ctrlSpace = key == VK_SPACE && shift == kHotKeyCtrl;
    // Ctrl+Space would translate to a printable space, hence its exception. A typing key returns
    // here with HotKey unchanged.
    if (!(shift & kHotKeyAlt) && !ctrlSpace && TypesCharacter(key, keyData)) return;
    HotKey = shift | (int32_t(key) << 8);
    const THotKeyTarget* manager = FrameworkHotKeys();
    if (manager && manager->IsChordPrefix(HotKey)) {
        if (AllowChord) {
            ShowText(HotKeyToText(HotKey) + ", ");
            ChordPending = true;
        } else {
            HotKey = 0;
            SetHotKey(0);
        }
        return;
    }
    SetHotKey(HotKey);
}

void THotKey::KeyReleased(uint16_t key) {
    if (ChordPending || !IsShiftKey(key) || HotKey != 0) return;
    // Releasing one of several shift keys leaves the names of the others; releasing the last
    // brings back EmptyText.
    const std::string held = HeldShiftNames();
    ShowText(held.empty() ? EmptyText : held);
}

void THotKey::WndProc(TMessage& m) {
    switch (m.Msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (DoKeyDown(m)) return;
            KeyPressed(MessageKey(m), m.LParam);
            return;
        case WM_KEYUP:
        case WM_SYSKEYUP: KeyReleased(MessageKey(m)); return;
        case WM_CHAR: return;  // nothing is typed into the field
        case WM_SYSCHAR: m.Result = 1; return;
        case WM_GETDLGCODE:
            TEdit::WndProc(m);
            // Asks the dialog keyboard handling to leave Tab to this field, so that it can be
            // recorded too.
            m.Result |= DLGC_WANTTAB;
            return;
        case WM_KILLFOCUS:
            // A first stroke still waiting for its second is dropped on leaving. SetHotKey(0) then
            // also replaces leftover shift names with EmptyText.
            if (ChordPending) HotKey = 0;
            if (HotKey == 0) SetHotKey(0);
            break;
        default: break;
    }
    TEdit::WndProc(m);
}

namespace {
TComponent* MakeHotKey(TComponent* owner) { return new THotKey(owner); }
}  // namespace

const TClassInfo& THotKey::ClassInfo() {
    static const TClassInfo info{"THotKey", &TEdit::ClassInfo(), {}, {}, {}, &MakeHotKey};
    return info;
}

}  // namespace vlx
