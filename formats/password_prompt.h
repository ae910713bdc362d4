#pragma once
// The password prompt for opening enciphered documents. The user interface
// asks with its dialog ("Specify Password", at most 64 characters, with the
// option to try all enciphered documents with the same password) by setting
// PasswordDialogHook at start-up; until then, and in tests and tools, the
// headless stand-in answers.

#include <functional>
#include <optional>
#include <string>

namespace vlx {

// The user interface's password dialog, set at start-up: fills password,
// false on Cancel; tryAll receives the check box.
extern std::function<bool(std::u16string& password, bool& tryAll)> PasswordDialogHook;

// Fills password; false on Cancel. tryAll receives the check box.
bool AskDocumentPassword(std::u16string& password, bool& tryAll);

// The headless stand-in's answer, given while no hook is set: a password,
// or none for Cancel. Tests set it.
void SetPasswordDialogAnswer(std::optional<std::u16string> answer);

}  // namespace vlx
