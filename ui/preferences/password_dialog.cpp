// Stand-in of the password dialog: it answers with the password a caller
// set, or cancels, since nobody is there to type one.

#include "ui/preferences/password_dialog.h"

namespace vlx {

namespace {
std::optional<std::u16string>& Answer() {
    static std::optional<std::u16string> answer;
    return answer;
}
}  // namespace

bool AskDocumentPassword(std::u16string& password, bool& tryAll) {
    tryAll = false;
    if (!Answer()) return false;
    password = Answer()->substr(0, 64);
    return true;
}

void SetPasswordDialogAnswer(std::optional<std::u16string> answer) { Answer() = std::move(answer); }

}  // namespace vlx
