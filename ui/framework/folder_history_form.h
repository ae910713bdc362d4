#pragma once
// "Edit Folder History List": a copy of a folder history to add to, remove
// from and lock (resources/forms/TEdtFldrHistoryLstForm.txt).

#include "foundation/settings_storage.h"
#include "ui/framework/std_dialogs.h"

namespace vlx {

class TEdtFldrHistoryLstForm : public TStdDlgForm {
public:
    explicit TEdtFldrHistoryLstForm(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    // Shows a copy of the history, its first entry selected.
    void ShowHistory(const TFileList& history);
    // Copies the list and the locked flag back.
    void ApplyTo(TFileList& history);
    void AddBtnClick(TObject* sender);
    void DelBtnClick(TObject* sender);

    TListBox* LstBx = nullptr;
    TButton* AddBtn = nullptr;
    TButton* DelBtn = nullptr;
    TCheckBox* LockChkBx = nullptr;
    // Asks for a folder to add (tests replace it); starts at the current folder.
    std::function<bool(std::u16string& folder)> AskFolder;
};

}  // namespace vlx
