#pragma once
// The hot-key dialogs: Hot Keys (command 642) assigns, removes and restores
// the keys of commands and of fonts, font sizes, font colours and highlight
// colours; Assigned Hot Keys lists every key in use; Hot Key gives one
// symbol or palette format a key; Choose Hot Key lists the unused keys.
// Every change goes through the hot-key manager.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/framework/std_dialogs.h"

namespace vlx {

class THotKey;
class TLabel;
class TListBox;

// The colour value of "Auto" and "(None)" in the colour rows.
inline constexpr int32_t kAutomaticColourValue = int32_t(0xFF000000u);

// "Font (%s)", "Font size (%s pt)", "Font color (%s)" or "Highlight color
// (%s)" for a parameterised value (a font name, half points or a colour).
std::string ParamHotKeyDescription(int32_t kind, std::u16string_view value);

// Who holds a key now, looked for in this order: a command, a parameterised
// value, a format-palette style, a symbol.
struct THotKeyOwner {
    enum TKind : uint8_t { None, Command, Param, PaletteStyle, Symbol };
    TKind Kind = None;
    int32_t Id = -1;       // the command, the parameter kind, the style's index, or the line's index
    std::u16string Value;  // the parameter's value or the symbol's font
    int32_t Character = 0;
    std::string Description;
};
THotKeyOwner FindHotKeyOwner(int32_t key);
// Takes the key away from its owner.
void TakeHotKeyFrom(const THotKeyOwner& owner, int32_t key);

// The checks before a key goes to a target: the system-wide command's
// two-stroke refusal (targetCommand 845), the reserved keys, and the
// question when another owner holds the key (Yes takes it away from that
// owner). False when the key must not be given; every refusal is shown.
bool ConfirmHotKeyFor(int32_t key, std::string_view target, int32_t targetCommand);

// One row of the Assigned Hot Keys list.
struct TAssignedHotKeyRow {
    std::string Key;
    std::string Name;
    bool Bold = false;
    bool operator==(const TAssignedHotKeyRow& o) const { return Key == o.Key && Name == o.Name; }
};
// Every key in use, sorted, without duplicates.
std::vector<TAssignedHotKeyRow> AssignedHotKeyRows();
// The rows as text: TAB inside a row, CR LF between rows.
std::u16string AssignedHotKeysText(const std::vector<TAssignedHotKeyRow>& rows);

class THotKeysForm final : public TStdDlgForm {
public:
    explicit THotKeysForm(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    // A command row, or a parameterised one (Kind 0 to 3 with its value).
    struct TRow {
        int32_t Command = -1;
        int32_t Kind = -1;
        std::u16string Value;
    };

    void CatLstBxClick(TObject* sender);
    void CatLstBxMeasureItem(TWinControl* control, int32_t index, int32_t& height);
    void CatLstBxDrawItem(TWinControl* control, int32_t index, RECT rect, TOwnerDrawState state);
    void CmdLstBxDrawItem(TWinControl* control, int32_t index, RECT rect, TOwnerDrawState state);
    void CmdLstBxClick(TObject* sender);
    void ChooseBtnClick(TObject* sender);
    void AssignBtnClick(TObject* sender);
    void RmvBtnClick(TObject* sender);
    void RestoreBtnClick(TObject* sender);
    void RestoreAllBtnClick(TObject* sender);
    void HotKeyListBtnClick(TObject* sender);
    void HotKeyChange(TObject* sender);
    void ButtonClicked(TObject* sender, int32_t index) override;

    // The selected command row's target, or nullptr.
    const TRow* SelectedRow();
    // Selects a category row by its category (32 "All Commands", 100 + kind
    // the parameterised kinds) and a command row by its command.
    bool SelectCategory(int32_t category);
    bool SelectCommand(int32_t command);

    TListBox* CatLstBx = nullptr;
    TListBox* CmdLstBx = nullptr;
    TListBox* AssignedLstBx = nullptr;
    TListBox* OriginalLstBx = nullptr;
    THotKey* HotKey = nullptr;
    TButton* RmvBtn = nullptr;
    TButton* ChooseBtn = nullptr;
    TButton* AssignBtn = nullptr;
    TButton* RestoreBtn = nullptr;
    TButton* RestoreAllBtn = nullptr;
    TButton* HotKeyListBtn = nullptr;
    // The category of each category row and the targets of the command list.
    std::vector<int32_t> Categories;
    std::vector<TRow> Rows;
    // The keys of the assigned rows.
    std::vector<int32_t> AssignedKeys;
    int32_t AllCommandsIndex = -1;

private:
    void UpdateAssignButton();
};

class TAssignedHotKeysForm final : public TForm {
public:
    explicit TAssignedHotKeysForm(std::vector<TAssignedHotKeyRow> rows);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    void LstBxDrawItem(TWinControl* control, int32_t index, RECT rect, TOwnerDrawState state);
    void CopyBtnClick(TObject* sender);

    std::vector<TAssignedHotKeyRow> Rows;
    TListBox* LstBx = nullptr;
    TLabel* CmdLbl = nullptr;
};

// Runs the Hot Keys dialog: the system-wide hot keys are off meanwhile;
// Cancel puts the command and parameterised keys back. True on OK.
bool ShowHotKeysDialog();
// The Hot Key dialog for one symbol or palette format: key in and out
// (0 none); true on OK.
bool RunHotKeyDialog(int32_t& key, std::string_view description, bool twoStroke);
// The Choose Hot Key list of unused keys; true on OK with a row selected.
bool ChooseHotKeyDialog(int32_t& key, bool twoStroke);

}  // namespace vlx
