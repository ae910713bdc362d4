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
inline constexpr uint16_t kButtonsYesNoCancel = 11;
inline constexpr uint16_t kButtonsOKCancel = 12;
inline constexpr uint16_t kButtonsRetryCancel = 40;
inline constexpr uint16_t kButtonsNoIgnore = 66;
// Yes, No, Cancel, "N&o to All" and "Yes to &All".
inline constexpr uint16_t kButtonsYesNoAllCancel = 0x30B;

// Modal results.
inline constexpr int32_t kResultOK = 1;
inline constexpr int32_t kResultCancel = 2;
inline constexpr int32_t kResultRetry = 4;
inline constexpr int32_t kResultIgnore = 5;
inline constexpr int32_t kResultYes = 6;
inline constexpr int32_t kResultNo = 7;
inline constexpr int32_t kResultNoToAll = 9;
inline constexpr int32_t kResultYesToAll = 10;

// The modal result of a button bit (0 "&Yes" .. 10 "&Help", which answers 0).
inline constexpr int32_t kMessageButtonCount = 11;
int32_t MessageButtonResult(int32_t bit);

// When set, every message box goes to it (text, kind, buttons) and its
// result is the answer: the window framework sets it to its message-box form,
// tests to see and answer messages. While it is not set, the text goes to the
// standard error stream and the answer is the choice that changes nothing:
// Cancel, else No, else OK.
extern std::function<int32_t(std::string_view text, uint8_t kind, uint16_t buttons)> MessageBoxHook;

// Shows text (UTF-8) with the kind's caption and sound and the buttons;
// returns the pressed button's modal result. While MessageSuppression is
// raised nothing shows and the answer is Cancel (2).
int32_t ShowMsg(std::string_view text, uint8_t kind, uint16_t buttons);

// Raised while messages would disturb (for example while hyphenation data
// loads); TSuppressMessages raises it for its lifetime.
extern int32_t MessageSuppression;
struct TSuppressMessages {
    TSuppressMessages() { ++MessageSuppression; }
    ~TSuppressMessages() { --MessageSuppression; }
    TSuppressMessages(const TSuppressMessages&) = delete;
    TSuppressMessages& operator=(const TSuppressMessages&) = delete;
};

// Optional messages: the user can switch each off with the box's check box;
// its answer is then remembered in GeneralOptions.OptMsg (the button bit
// | 0x80) and returned without showing anything. Ids are 0..48; any other
// id is not optional.
inline constexpr uint8_t kNotOptional = 255;
struct TOptionalMessage {
    uint16_t Buttons;
    std::string_view Description;  // as the options dialog lists it
    bool Asked;                    // false while no part of the program asks it yet
};
// The entry of an id, or nullptr when the id is not optional.
const TOptionalMessage* OptionalMessage(int32_t id);
// False when the user switched the message off (with a remembered answer
// that is one of its buttons); true for ids that are not optional.
bool OptionalMsgEnabled(int32_t id);
// The id of the optional message being shown (kNotOptional while none): the
// message box offers its switch-off check box for it.
extern uint8_t OptionalMessageShown;
// Makes the next ShowOptionalMsg a plain message (cleared by it).
extern bool NextOptionalMsgPlain;

// An optional message with the button set of its id; a message the user
// switched off returns its remembered answer without showing anything. An
// id outside 0..48 shows a plain message (Yes/No for a confirmation, else OK).
int32_t ShowOptionalMsg(std::string_view text, uint8_t kind, uint8_t id);
// The same, built from a UTF-8 format and one UTF-16 argument.
int32_t ShowOptionalMsgFmt(std::string_view format, std::u16string_view text, uint8_t kind, uint8_t id);
// Remembers the answer (a button bit of the id's set) and switches the
// message off, then tells the user how to switch it on again. The message
// box calls it when its check box was ticked.
void SwitchOffOptionalMsg(uint8_t id, int32_t buttonBit);

// The error about a file that cannot be created (kind 0) or written (1),
// with Retry and Cancel, or a folder that cannot be created (2) or a file
// that cannot be moved (3), with OK; the system's reason for the calling
// thread's last error follows the first line.
int32_t FileErrorMsg(std::u16string_view path, int32_t errorKind);

}  // namespace vlx
