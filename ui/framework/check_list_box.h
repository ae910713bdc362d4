#pragma once
// A list box with a check box in front of every item: one state per item
// index (0 unchecked, 1 checked, 2 grayed: on and unchangeable), items that
// can be locked, checks toggled by a click on the check, Space, Shift-click
// ranges and Ctrl+A, and an optional "select all" box below the list.

#include <cstdint>
#include <vector>

#include "ui/framework/std_controls.h"

namespace vlx {

class TCheckListBox : public TListBox {
public:
    explicit TCheckListBox(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // The state of an item (0 beyond the states kept).
    int32_t GetChecked(int32_t index) const;
    // Nothing for a locked item or an index outside the list; no event.
    void SetChecked(int32_t index, int32_t state);
    // Unchecks a checked or grayed item, checks an unchecked one; then
    // OnClickCheck. Nothing for a locked item.
    void ToggleChecked(int32_t index);
    // The "select all" box below the list, in the tab order after it.
    void AttachAllBox();
    bool IsLocked(int32_t index) const;

    void DrawItem(int32_t index, RECT rect, TOwnerDrawState state) override;
    void KeyPress(char16_t& key) override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void SelectAll() override;
    void CreateParams(TCreateParams& params) override;
    void FNDrawItemCheck(TMessage& m);
    void AllBoxClick(TObject* sender);

    int32_t CheckWidth = 13, CheckHeight = 13;
    TNotifyMethod OnClickCheck;
    std::vector<int32_t> States;  // by item index
    TCheckBox* AllBox = nullptr;
    bool SyncAllBox = false;
    std::vector<int32_t> Locked;  // item indexes

private:
    void RepaintCheck(int32_t index);
    void UpdateAllBox();
};

}  // namespace vlx
