#pragma once
// The hot-key manager: turns key strokes into commands for the whole
// program. It holds the built-in default keys (the HOTKEYTABLE resource),
// the user's changes to them, the user's keys for fonts, sizes, colours and
// symbols, composes one- and two-stroke keys, collects Alt+keypad character
// codes, recognises Alt+X, runs the command through the command manager and
// says why a command cannot run. It also registers the program's hot keys
// (845, and Esc as id 50 while a capture or long operation lasts) and names
// keys for menus, hints and dialogs.
//
// A hot-key value: byte 0 the modifiers (1 Shift, 2 Alt, 4 Ctrl), byte 1
// the first stroke's virtual key, byte 2 a second stroke's virtual key (0
// for one stroke), byte 3 zero. Ctrl+N is 0x4E04, Ctrl+K, Y 0x594B04.
//
// The program's hot keys act only while the program has the focus: they are
// the platform's in-program hot keys, never the desktop's.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/framework/framework_host.h"
#include "ui/framework/messages.h"

namespace vlx {

inline constexpr int32_t kHotKeyModShift = 1;
inline constexpr int32_t kHotKeyModAlt = 2;
inline constexpr int32_t kHotKeyModCtrl = 4;

// A hot-key value from its parts.
constexpr int32_t MakeHotKey(int32_t mods, int32_t vk, int32_t second = 0) {
    return (mods & 0xFF) | (vk & 0xFF) << 8 | (second & 0xFF) << 16;
}

// What the manager asks of the windows above it; the main window and the
// document window fill these at start-up. Unset answers: no active
// document, no full screen, no hint with a help topic, no quick marks.
struct THotKeyEnvironment {
    // An active document whose window may react to keys (the program is
    // not ending, the window is not being destroyed, no recovery runs).
    std::function<bool()> DocumentActive;
    // The active document window's character-code entry ("X", keypad
    // digits, "X" with hexadecimal digits).
    std::function<void(std::string_view code)> EnterCharCode;
    // Goes to the quick mark of a digit; false when it is not set.
    std::function<bool(int32_t digit)> GoToQuickMark;
    // The help topic of the command hint that shows (0: none) and opening one.
    std::function<int32_t()> HintHelpTopic;
    std::function<void(int32_t topic)> OpenHelpTopic;
    // The main window is in full-screen mode.
    std::function<bool()> FullScreen;
    // Font and highlight colours given by hot key (kinds 2 and 3): makes the
    // colour current (and repaints the colour buttons).
    std::function<void(int32_t kind, int32_t colour)> SetCurrentColour;
    // The current mouse tool of the main window.
    std::function<int32_t()> MouseTool;
    // Closes the open overflow window of the command bars.
    std::function<void()> CloseOverflowWindows;
};

// The kinds of parameterised hot keys.
inline constexpr int32_t kParamFont = 0;
inline constexpr int32_t kParamFontSize = 1;
inline constexpr int32_t kParamFontColour = 2;
inline constexpr int32_t kParamHighlight = 3;

class THotKeyManager final : public THotKeyTarget {
public:
    // Reads the default keys of the HOTKEYTABLE resource.
    THotKeyManager();

    // The id of the Esc hot key.
    static constexpr int kEscHotKeyId = 50;
    // The commands registered as program-wide hot keys at start-up.
    static constexpr int32_t kShowNextMisspelling = 845;

    // ---- lookup
    // The command of a key; -1 when none (also when the user took the key
    // away from its default command).
    int32_t FindCommand(int32_t key) const;
    // The effective keys of a command: its user record, else the defaults.
    std::vector<int32_t> GetKeys(int32_t command) const;
    std::vector<int32_t> GetDefaultKeys(int32_t command) const;
    // Ctrl+K, Ctrl+Shift+K and Alt+Shift+K: the first strokes of two-stroke keys.
    bool IsPrefixKey(int32_t key) const;
    bool IsChordPrefix(int32_t key) const override { return IsPrefixKey(key); }

    // ---- the user's keys
    void SetKeys(int32_t command, const std::vector<int32_t>& keys);
    void AddKey(int32_t command, int32_t key);
    void RemoveKey(int32_t command, int32_t key);
    void ResetCommand(int32_t command);
    // The "HotKeyOverridesEx" value: records (id, count n, n keys, each a
    // little-endian int32), the newest first, then an int32 0. A value that
    // is damaged anywhere (a record running past the end, a negative or huge
    // count, a key with a fourth byte, missing terminator) is dropped whole
    // and the defaults apply; false then.
    bool SetOverridesValue(const std::vector<uint8_t>& value);
    std::vector<uint8_t> OverridesValue() const;

    // Parameterised and symbol keys (lines "value TAB key", "font TAB code
    // TAB key").
    int32_t FindParamHotKey(int32_t kind, std::u16string_view value, int32_t& index) const;
    int32_t FindParamCommand(int32_t key, int32_t& kind, std::u16string& value) const;
    void AddParamHotKey(int32_t kind, std::u16string_view value, int32_t key);
    int32_t FindSymbolHotKey(int32_t character, std::u16string_view font, int32_t& index) const;
    int32_t FindSymbolByKey(int32_t key, int32_t& character, std::u16string& font) const;
    // Appends every free candidate key.
    void ListFreeKeys(std::vector<int32_t>& list, bool withTwoStroke) const;

    // Reads and writes the hot-key sections of the settings.
    void LoadSettings();
    void SaveSettings() const;

    // ---- key messages (Result 1 when consumed)
    void CNKeyDown(TMessage& message);
    void WMSysKeyDown(TMessage& message);
    void WMSysKeyUp(TMessage& message);
    void WMSysChar(TMessage& message);
    // One stroke with its modifiers: 1 when consumed.
    int32_t HandleKey(uint8_t shift, uint16_t virtualKey);
    int32_t DispatchKey(int32_t key);
    // Whether a command may run from a hot key; composes the unavailable
    // message (shown at the end of the dispatch) unless the command is one
    // of the silent ones.
    bool CanRunHotKeyCommand(int32_t command);

    // ---- program-wide hot keys
    void RegisterGlobalHotKeys(const std::vector<int32_t>& ids);
    void UnregisterGlobalHotKeys();
    void RegisterEscHotKey() override;
    void UnregisterEscHotKey() override;
    bool EscRegistered() const { return escRegistered; }
    // The main window for RegisterHotKey (nullptr: the thread).
    HWND MainWindow = nullptr;
    // WM_HOTKEY of the main window: a command id runs the command; the Esc
    // hot key stops a long operation, or ends the mouse capture (telling
    // the captured window's owner through EscCancelsCapture first), or else
    // is given back to the focused window as an ordinary Esc press.
    void HotKeyMessage(int32_t id);
    // A long operation runs (it polls LongOperationStopped).
    bool LongOperationRunning = false;
    bool LongOperationStopped = false;
    // Before a capture ends by the Esc hot key; the document window marks
    // that this Esc press was used up.
    std::function<void(HWND capture)> EscCancelsCapture;

    // ---- texts
    std::string KeyToText(int32_t key) const;
    // The caption with a TAB and the text of the command's first key.
    std::string MenuCaption(int32_t command, std::string_view caption) const;

    // The window framework's entries.
    void KeyDown(TMessage& message) override { CNKeyDown(message); }
    void SysKeyDown(TMessage& message) override { WMSysKeyDown(message); }
    void SysChar(TMessage& message) override { WMSysChar(message); }

    // ---- state
    std::vector<int32_t> DefaultKeys;
    std::vector<int32_t> DefaultCommands;
    std::vector<int32_t> RegisteredIds;
    int32_t PendingKey = 0;
    std::array<std::vector<std::u16string>, 4> ComplexCmdHotKeys;
    std::vector<std::u16string> SymbolHotKeys;
    bool LookedUp = false;
    bool Dispatching = false;
    // The last system key-down was an Alt+keypad key: the document window
    // types nothing for the character that follows and clears it.
    bool AltNumpad = false;
    bool CollectingCode = false;
    std::string CodeDigits;
    // The quick-mark gesture's storage (monotonic milliseconds; 0 after the
    // program was deactivated).
    int64_t CtrlTapTime = 0;
    int32_t CtrlTapCount = 0;
    // Monotonic milliseconds of the last key the manager handled for
    // nobody (the main window's idle timers read it).
    int64_t LastUserActionTime = 0;
    // The unavailable message composed during the current dispatch.
    std::string UnavailableMessage;

    THotKeyEnvironment Environment;

private:
    struct TRecord {
        int32_t Command;
        std::vector<int32_t> Keys;
    };
    const TRecord* FindRecord(int32_t command) const;

    std::vector<TRecord> overrides;  // newest first
    bool escRegistered = false;
};

// The one manager, made on first use (the start-up makes it before the
// settings load); it installs itself as the controls' hot-key manager and
// names hot keys for HotKeyToText.
THotKeyManager& HotKeyManager();

// Keys that cannot be assigned: Esc and the navigation keys without Alt,
// and Alt+F4, Alt+Space, Ctrl+F4, Ctrl+F6, Shift+F10 (a two-stroke key by
// its second stroke).
bool IsReservedHotKey(int32_t key);

// A decimal int32 of a hot-key settings line; false when it is not one.
bool ParseHotKeyLineNumber(std::u16string_view text, int64_t& value);

// "caption (key)"; the key text alone for an empty caption; the caption for
// key 0.
std::string CaptionWithHotKey(std::string_view caption, int32_t key);

}  // namespace vlx
