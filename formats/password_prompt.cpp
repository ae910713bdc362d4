// While no dialog is installed, the password prompt answers with the
// password a caller set, or cancels, since nobody is there to type one.

#include "formats/password_prompt.h"

namespace vlx {

namespace {
std::optional<std::u16string>& Answer() {
    static std::optional<std::u16string> answer;
    return answer;
}
}  // namespace

std::function<bool(std::u16string& password, bool& tryAll)> PasswordDialogHook;

bool AskDocumentPassword(std::u16string& password, bool& tryAll) {
    if (PasswordDialogHook) return PasswordDialogHook(password, tryAll);
    tryAll = false;
    if (!Answer()) return false;
    password = Answer()->substr(0, 64);
    return true;
}

void SetPasswordDialogAnswer(std::optional<std::u16string> answer) { Answer() = std::move(answer); }

}  // namespace vlx
