#pragma once
// Combo boxes over the window layer's "COMBOBOX" windows. The items live in
// the window (parked in the control while it has none). The combo box's
// own edit and list windows are subclassed, so their keys, mouse messages,
// focus changes and colours pass through the framework. The open list is
// as wide as its longest item and shows up to DropDownCount rows; an item
// chosen with the keyboard in the open list is committed even when the list
// closes by losing the focus.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/strings.h"
#include "platform/user/control_defs.h"
#include "ui/framework/controls.h"
#include "ui/framework/custom_controls.h"
#include "ui/framework/std_controls.h"
#include "ui/framework/window_procs.h"

namespace vlx {

class TComboBox;

// The items of a combo box, kept in its window (parked in the combo box
// while it has none). Clearing keeps the combo box's text.
class TComboBoxStrings final : public TStrings {
public:
    explicit TComboBoxStrings(TComboBox* comboBox);

    int32_t GetCount() const override;
    std::u16string GetW(int32_t index) const override;
    void* GetObject(int32_t index) const override;
    void PutObject(int32_t index, void* object) override;
    void SetUpdateState(bool updating) override;
    int32_t AddW(std::u16string_view w) override;
    void Clear() override;
    void Delete(int32_t index) override;
    void InsertW(int32_t index, std::u16string_view w) override;

    TComboBox* ComboBox;
};

enum TComboBoxStyle : uint8_t {
    csDropDown = 0,
    csSimple = 1,
    csDropDownList = 2,
    csOwnerDrawFixed = 3,
    csOwnerDrawVariable = 4
};

class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent* owner);
    ~TComboBox() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // ---- virtual operations
    // What the subclassed edit and list windows do with a message.
    virtual void ComboWndProc(TMessage& message, HWND child, WNDPROC oldProc);
    virtual void SetStyle(TComboBoxStyle value);

    void SetSorted(bool value);
    void SetItemHeight(int32_t value);
    int32_t GetItemHeight();
    void SetItems(TStrings* items) { Items->Assign(items); }

    // ---- index, selection, the drop-down
    int32_t GetItemIndex();
    void SetItemIndex(int32_t index);
    void SelectIndexOrFirst(int32_t index);
    std::u16string GetSelectedText();
    std::string GetSelectedUtf8Text();
    void* GetSelectedObject();
    // Selects the item holding object; none when no item does.
    void SelectObject(void* object);
    void SelectObjectOrFirst(void* object);
    bool GetDroppedDown();
    void SetDroppedDown(bool value);
    bool EditFocused();
    // Replaces the edit part's selection (editable styles only).
    void ReplaceSel(std::u16string_view text);
    int32_t GetCount() { return Items->GetCount(); }

    // ---- dynamic operations
    virtual void DrawItem(int32_t index, RECT rect, TOwnerDrawState state);
    virtual void MeasureItem(int32_t index, int32_t& height);
    virtual void Change();
    virtual void DropDown();
    bool IsEditTarget() const override { return true; }
    void CreateParams(TCreateParams& params) override;
    void Loaded() override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void WndProc(TMessage& message) override;

    // The window of the items, made on demand; nullptr while the combo box
    // cannot have one (the items are then parked).
    HWND ItemsWindow();
    TStringList* ParkedItems();

    void EditWndProc(TMessage& m);
    void ListWndProc(TMessage& m);
    void FNCommand(TMessage& m);
    void FNDrawItem(TMessage& m);
    void FNMeasureItem(TMessage& m);
    void FNKeyDownCombo(TMessage& m);
    void WMGetDlgCode(TMessage& m);
    void WMDrawItem(TMessage& m);
    void WMLButtonDownCombo(TMessage& m);
    void FMCancelModeCombo(TMessage& m);

    TComboBoxStrings* Items = nullptr;
    TControlCanvas* Canvas = nullptr;
    bool Sorted = false;
    TComboBoxStyle Style = csDropDown;
    int32_t ItemHeight = 16;
    int32_t DropDownCount = 30;
    bool HasFocus = false;
    bool FocusMovedInDrop = false;
    bool PendingSelection = false;
    bool AllowPrefixFind = false;
    TStringList* SavedItems = nullptr;
    int32_t PendingIndex = -1;
    TNotifyMethod OnChange;
    TNotifyMethod OnDropDown;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;
    HWND EditWindow = nullptr;
    HWND ListWindow = nullptr;
    TBoundWindowProc* EditProc = nullptr;
    TBoundWindowProc* ListProc = nullptr;
    WNDPROC OldEditProc = nullptr;
    WNDPROC OldListProc = nullptr;
    int32_t DropWidth = 0;
    TNotifyMethod OnEditPaste;

protected:
    void SetStyleProperty(int32_t v) { SetStyle(TComboBoxStyle(v < 0 || v > 4 ? 0 : v)); }
    void SetSortedProperty(int32_t v) { SetSorted(v != 0); }
    void SetItemHeightProperty(int32_t v) { SetItemHeight(v); }
    void SetItemIndexProperty(int32_t v) { SetItemIndex(v); }
    void SetDropDownCountProperty(int32_t v) { DropDownCount = v; }

private:
    void SubclassEdit();
    int32_t SavedItemIndex = -1;
};

}  // namespace vlx
