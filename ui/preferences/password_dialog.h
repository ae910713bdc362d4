#pragma once
// The password dialog for opening enciphered documents ("Specify Password",
// at most 64 characters, with the option to try all enciphered documents
// with the same password).

#include <optional>
#include <string>

namespace vlx {

// Fills password; false on Cancel. tryAll receives the check box.
bool AskDocumentPassword(std::u16string& password, bool& tryAll);

// Stand-in until the dialog exists: the answer the next calls give (a
// password, or none for Cancel). Tests set it.
void SetPasswordDialogAnswer(std::optional<std::u16string> answer);

}  // namespace vlx
