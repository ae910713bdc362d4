#pragma once
// Message boxes: every message the program shows to the user, reached from
// every layer. The window framework shows them by setting MessageBoxHook at
// start-up; until then, and in tests and tools, the headless stand-in
// answers. Only the routines called so far are here.

#include <cstdint>
#include <functional>
#include <string_view>

namespace vlx {

// Kinds of messages.
inline constexpr uint8_t kMsgWarning = 0;
inline constexpr uint8_t kMsgError = 1;
inline constexpr uint8_t kMsgInformation = 2;
inline constexpr uint8_t kMsgConfirmation = 3;

// Button sets.
inline constexpr uint16_t kButtonsYesNo = 3;
inline constexpr uint16_t kButtonsOK = 4;
inline constexpr uint16_t kButtonsOKCancel = 12;
inline constexpr uint16_t kButtonsRetryCancel = 40;

// Modal results.
inline constexpr int32_t kResultOK = 1;
inline constexpr int32_t kResultCancel = 2;
inline constexpr int32_t kResultRetry = 4;
inline constexpr int32_t kResultYes = 6;
inline constexpr int32_t kResultNo = 7;

// When set, every message box goes to it (text, kind, buttons) and its
// result is the answer: the window framework sets it to its message-box form,
// tests to see and answer messages. While it is not set, the text goes to the
// standard error stream and the answer is the choice that changes nothing:
// Cancel, else No, else OK.
extern std::function<int32_t(std::string_view text, uint8_t kind, uint16_t buttons)> MessageBoxHook;

// Shows text (UTF-8) with the kind's caption and sound and the buttons;
// returns the pressed button's modal result.
int32_t ShowMsg(std::string_view text, uint8_t kind, uint16_t buttons);

// An optional message (id 0..48) built from a UTF-8 format and one UTF-16
// argument, with the button set of its id; a message the user switched off
// returns its remembered answer without showing anything.
int32_t ShowOptionalMsgFmt(std::string_view format, std::u16string_view text, uint8_t kind, uint8_t id);

// The error about a file that cannot be created (kind 0) or written (1),
// with Retry and Cancel, or a folder that cannot be created (2) or a file
// that cannot be moved (3), with OK; the system's reason for the calling
// thread's last error follows the first line.
int32_t FileErrorMsg(std::u16string_view path, int32_t errorKind);

}  // namespace vlx
