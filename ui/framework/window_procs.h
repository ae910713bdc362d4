#pragma once
// Window procedures bound to objects, and the small helpers of the message
// path: the shift state of mouse and key messages and the test of a
// caption's accelerator character.
//
// A bound procedure is a record in a handle-to-object map: the windows it
// serves carry one shared window procedure, which finds the record by the
// window handle, builds the message record and calls the bound method.
// Nothing is generated at run time, so no memory is ever writable and
// executable. Released records are kept and handed out again.

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/user/user_api.h"
#include "ui/framework/messages.h"

namespace vlx {

// Shift states: a set of these bits.
using TShiftState = uint8_t;
inline constexpr TShiftState ssShift = 1 << 0;
inline constexpr TShiftState ssAlt = 1 << 1;
inline constexpr TShiftState ssCtrl = 1 << 2;
inline constexpr TShiftState ssLeft = 1 << 3;
inline constexpr TShiftState ssRight = 1 << 4;
inline constexpr TShiftState ssMiddle = 1 << 5;
inline constexpr TShiftState ssDouble = 1 << 6;

using TWindowMethod = std::function<void(TMessage&)>;
struct TBoundWindowProc;

// A procedure that hands every message of the windows attached to it to
// method, as a message record whose Result (0 to start) is the answer.
TBoundWindowProc* BindWindowProc(TWindowMethod method);
// Gives the record back to the pool; windows still attached to it get the
// default window procedure from then on.
void ReleaseWindowProc(TBoundWindowProc* proc);
// Makes proc the window's procedure (nullptr: detaches the window).
void AttachWindowProc(HWND hwnd, TBoundWindowProc* proc);
// The procedure attached to a window, or nullptr.
TBoundWindowProc* AttachedWindowProc(HWND hwnd);
// The one window procedure of every attached window.
LRESULT BoundWindowEntry(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Calls the bound method directly.
LRESULT CallBoundWindowProc(TBoundWindowProc* proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// How many records are bound now (for leak checks in tests).
int32_t BoundWindowProcCount();

// Shift state from mouse key flags (MK_*), with Alt from the keyboard.
TShiftState ShiftStateFromKeys(WPARAM keyFlags);
// Shift state of a key message: Shift and Ctrl from the keyboard, Alt from
// bit 29 of the key data.
TShiftState ShiftStateFromKeyData(LPARAM keyData);

// Whether key is the caption's accelerator character: the character after
// the first single "&" ("&&" is a literal ampersand), compared without case.
bool IsMnemonicKey(char16_t key, std::u16string_view caption);
bool IsMnemonicKey(char16_t key, std::string_view caption);  // UTF-8 caption

}  // namespace vlx
