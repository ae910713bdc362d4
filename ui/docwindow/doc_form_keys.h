#pragma once
// The keyboard side of the document window: the per-window key state that
// typing and navigation read, typing one character with everything it sets
// off, and the character-code entry (Alt+keypad digits, Alt+X).
//
// The routines work on the window's document and its key state, so that the
// window's key handlers stay thin and the behaviour is testable on a
// document alone.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace vlx {

class TDoc;

// What the keyboard keeps per document window.
struct TDocFormKeys {
    // The virtual key of the last key-down; typing reads it for the
    // keystroke sound and the undo grouping, and sets it to 0.
    int32_t LastKeyCode = 0;
    // Key-downs other than Shift, Ctrl and Alt since the last key-up: 1 for
    // a fresh press, more while the key repeats.
    int32_t KeyDownCount = 0;
    // Caps Lock or Num Lock was pressed; the next typed character reads them.
    bool CapsLockPressed = false;
    bool NumLockPressed = false;
    // The first half of a surrogate pair that came as its own character
    // message; 0 when none.
    char16_t PendingHighSurrogate = 0;
    // The key-down was the second stroke of a two-stroke hot key: its
    // character is not typed.
    bool SwallowChar = false;
    // A dead key waits for its next key; an Enter pressed meanwhile runs at
    // its key-up.
    int32_t PendingDeadChar = 0;
    bool DeferredEnter = false;
    uint8_t DeferredEnterShift = 0;
    // Monotonic milliseconds of the first arrow key of a run of keyboard
    // moves of selected pictures; 0 when none runs.
    int64_t ShapeKeyMoveStart = 0;
};

// Event sounds of typing.
inline constexpr int32_t kSoundKeystroke = 12000;
inline constexpr int32_t kSoundOvertyping = 12460;
inline constexpr int32_t kSoundLockWarning = 12470;
inline constexpr int32_t kSoundMarginBell = 12500;
inline constexpr int32_t kSoundLineAdvance = 12400;
inline constexpr int32_t kSoundAutoCorrect = 2200;
inline constexpr int32_t kSoundPossibleMisspelling = 2180;

// The program-wide insert mode: true while typed characters replace the
// character after the caret (command 3720 flips it).
bool OverwriteMode();
void SetOverwriteMode(bool on);
// Keystroke sounds of the typewriter scheme are on.
extern bool KeystrokeSoundsOn;

// Types one UTF-16 code unit at the caret of the document (into every range
// of a multiple selection): the lock warning or margin bell, the insertion
// as one undoable step marked for word grouping, and the keystroke sounds.
// The two halves of a surrogate pair, sent one after the other, are typed
// as one character; a lone half is dropped. With a result, writes 1 there
// when the character was taken.
void TypeChar(TDoc& doc, TDocFormKeys& keys, uint32_t character, LRESULT* result);

// The character-code entry: keypad digits ("165", "0128", "0128"), "X" for
// Alt+X (the hexadecimal digits before the caret become their character, or
// the character before the caret becomes its code), or "X" followed by
// hexadecimal digits.
void EnterCharCode(TDoc& doc, TDocFormKeys& keys, std::string_view code);

// The text a keypad or hexadecimal code stands for: one character (two code
// units for a code above U+FFFF), or empty when the code is refused. The
// language chooses the ANSI code page of "0"-prefixed codes.
std::u16string CharCodeText(std::string_view code, int32_t language);

}  // namespace vlx

namespace vlx {

class THotKeyManager;

// Edit option: Tab and Backspace at the start of a list paragraph change
// its level.
inline constexpr int32_t kEditTabChangesListLevel = 0x400;

// The reflected key-down of the document window up to its framework's own
// handling: the preparation every key gets and the keys the window takes
// itself (Enter at a row end, Tab in tables, list levels, Backspace on a
// numbered paragraph's start), then the hot keys (not while a dead key
// waits; an Enter is kept for its key-up then). Returns the message result:
// 1 when the key was consumed.
LRESULT DocKeyDown(TDoc& doc, TDocFormKeys& keys, THotKeyManager& hotKeys, uint16_t key, LPARAM keyData);
// The last stage of the key-down for a key nobody consumed: the caret keys,
// and the Caps Lock and Num Lock marks.
void DocNavigationKey(TDoc& doc, TDocFormKeys& keys, uint16_t key, LPARAM keyData);
// The key-up: ends the key's repeat count and the picture-move run, hands
// a key-up to the Alt+keypad entry, ends the quick-mark gesture for other
// keys than Ctrl, and runs an Enter kept by a dead key.
void DocKeyUp(TDoc& doc, TDocFormKeys& keys, THotKeyManager& hotKeys, uint16_t key, LPARAM keyData);
// A character (after its key-down was not consumed): typed unless it came
// from the Alt+keypad entry; result 1 when it was typed.
void DocChar(TDoc& doc, TDocFormKeys& keys, THotKeyManager& hotKeys, uint16_t character, LRESULT& result);

// WM_IME_COMPOSITION: the composition or result string shows in the
// document; false for messages the default handling takes.
bool DocImeComposition(TDoc& doc, HWND window, LPARAM lParam);
// WM_IME_ENDCOMPOSITION: a composition still shown goes.
void DocImeEndComposition(TDoc& doc);

}  // namespace vlx
