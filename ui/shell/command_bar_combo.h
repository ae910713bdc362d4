#pragma once
// The combo boxes of the command bars: Zoom (206100), Style (209050),
// Outline level (209150), Font (212100) and Font size (212200). A bar
// creates them while it is built, each refresh pass shows the active
// document's values in them, and what the user picks or types runs the
// box's parameterised command.

#include <cstdint>

#include "ui/framework/combo_box.h"

namespace vlx {

class TCommandBar;

class TCommandBarComboBox : public TComboBox {
public:
    explicit TCommandBarComboBox(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    void Click() override;
    void KeyPress(char16_t& key) override;

    int32_t ListIndex = 0;
    // Set while the box's command runs (no second apply from inside it).
    bool Applying = false;
};

// The width a combo box takes in a bar: with palette display (flag 2) its
// command's name; otherwise the user's stored width, else the table's.
int32_t ComboWidth(TCommandBar* bar, int32_t barId, int32_t commandId, uint32_t flags);
// Creates and fills the box of commandId at (x, y) of the bar's row.
TCommandBarComboBox* CreateBarComboBox(TCommandBar* bar, int32_t barId, int32_t commandId, int32_t listIndex, int32_t x,
                                       int32_t y, uint32_t flags);
// Shows the active document's value (outside customisation).
void RefreshBarComboBox(TCommandBarComboBox* box);
// Runs the box's command with what was picked or typed (a selection in
// the list, or Enter); a number that cannot be applied gets a warning.
void ApplyComboBox(TCommandBarComboBox* box);
// Gives the keyboard focus back to the active document window.
void ReturnFocusToDocument();

}  // namespace vlx
