/*
 * Lets the user edit a folder history in a modal dialog that works on a copy. EditFolderHistory
 * fills the form from the history, runs it, and writes the list box and lock box back when the
 * dialog ends with OK. The button handlers touch nothing but the form's own controls, so any other
 * way of closing leaves the caller's history as it was.
 */
#include "ui/framework/folder_history_form.h"

#include <filesystem>

#include "foundation/unicode.h"
#include "platform/dialogs/folder_picker.h"
#include "ui/framework/ext_dialogs.h"

namespace vlx {

TEdtFldrHistoryLstForm::TEdtFldrHistoryLstForm(TComponent* owner) : TStdDlgForm(owner) {
    ReadForm();
    SetHelpContext(37400);
    Buttons->CreateButtons();
    // The error_code overload keeps a failing lookup of the current folder from throwing; the path
    // is then empty and the picker is opened with an empty start folder.
    AskFolder = [](std::u16string& folder) {
        std::error_code error;
        folder = Utf8ToUtf16(std::filesystem::current_path(error).string());
        return platform::PickFolder(nullptr, u"Choose a folder to add to the history list:", folder);
    };
}

const TClassInfo& TEdtFldrHistoryLstForm::ClassInfo() {
    using F = TEdtFldrHistoryLstForm;
    static const TMethodInfo methods[] = {TMethodInfo::Handler<&F::AddBtnClick>("AddBtnClick"),
                                          TMethodInfo::Handler<&F::DelBtnClick>("DelBtnClick")};
    static const TFieldInfo fields[] = {TFieldInfo::Field<&F::LstBx>("LstBx"), TFieldInfo::Field<&F::AddBtn>("AddBtn"),
                                        TFieldInfo::Field<&F::DelBtn>("DelBtn"),
                                        TFieldInfo::Field<&F::LockChkBx>("LockChkBx")};
    static const TClassInfo info{"TEdtFldrHistoryLstForm", &TStdDlgForm::ClassInfo(), {}, methods, fields};
    return info;
}

void TEdtFldrHistoryLstForm::ShowHistory(const TFileList& history) {
    LstBx->Items->BeginUpdate();
    LstBx->Items->Clear();
    for (int32_t i = 0; i < history.GetCount(); ++i) LstBx->Items->AddW(history.GetW(i));
    LstBx->Items->EndUpdate();
    if (LstBx->GetCount() > 0) LstBx->SetItemIndex(0);
    LockChkBx->SetChecked(history.Locked != 0);
    DelBtn->SetEnabled(LstBx->GetCount() > 0);
}

void TEdtFldrHistoryLstForm::ApplyTo(TFileList& history) {
    history.Clear();
    for (int32_t i = 0; i < LstBx->GetCount(); ++i) history.AddW(LstBx->Items->GetW(i));
    history.Locked = LockChkBx->GetChecked() ? 1 : 0;
}

void TEdtFldrHistoryLstForm::AddBtnClick(TObject*) {
    std::u16string folder;
    // A cancelled picker and an empty answer both leave the list alone. The test for empty also
    // has to come before back(), which needs at least one character.
    if (!AskFolder || !AskFolder(folder) || folder.empty()) return;
    // Entries added here end in a slash: "/home/a" becomes "/home/a/", while "/" stays as it is.
    if (folder.back() != u'/') folder += u'/';
    LstBx->Items->InsertW(0, folder);
    LstBx->SetItemIndex(0);
    DelBtn->SetEnabled(true);
}

void TEdtFldrHistoryLstForm::DelBtnClick(TObject*) {
    const int32_t i = LstBx->GetItemIndex();
    if (i < 0) return;
    LstBx->Items->Delete(i);
    const int32_t count = LstBx->GetCount();
    // Keeps the selection at the same place, or on the new last entry. Deleting entry 2 of three
    // leaves two, so min(2, 1) selects entry 1; deleting entry 0 selects the one that moved up.
    if (count > 0) LstBx->SetItemIndex(std::min(i, count - 1));
    DelBtn->SetEnabled(count > 0);
}

bool EditFolderHistory(TFileList& history) {
    TEdtFldrHistoryLstForm form(nullptr);
    form.ShowHistory(history);
    if (form.ShowModal() != mrOk) return false;
    form.ApplyTo(history);
    return true;
}

}  // namespace vlx
