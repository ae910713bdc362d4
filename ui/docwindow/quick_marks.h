#pragma once
// Quick marks: the document command that marks the selection in a slot, the
// gesture of three lone Ctrl releases and the dialog it opens, where a digit
// or a button marks the current place in that slot or empties it.

#include <cstdint>
#include <functional>

#include "ui/framework/custom_controls.h"
#include "ui/framework/forms.h"

namespace vlx {

class TDoc;
class THotKeyManager;
class TLabel;

// One of the dialog's ten buttons; it paints its slot's digit on the colour
// that tells whether the slot holds a place.
class TFastNavButton final : public TGraphicControl {
public:
    TFastNavButton(TComponent* owner, int32_t slot);
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    void Paint() override;
    int32_t Slot;
};

class TFastNavForm final : public TForm {
public:
    TFastNavForm();
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    void KeyDown(uint16_t& key, TShiftState shift) override;
    void ButtonClick(TObject* sender);
    // Each used slot's button tells the document and its page (or
    // paragraph in the draft views).
    void UpdateHints();
    // Empties a used slot (the dialog stays), or marks the active
    // document's selection in it and closes.
    void ToggleMark(int32_t slot);

    TLabel* Label = nullptr;
    // The row reads 1 2 ... 9 0 like the keyboard.
    TFastNavButton* Buttons[10] = {};
};

// The slot a button of the row stands for.
constexpr int32_t SlotOfFastNavButton(int32_t i) { return i == 9 ? 0 : i + 1; }
// The button colours: a used slot, an empty one.
inline constexpr int32_t kFastNavUsedColour = 0xDEC4B0;   // RGB(176, 196, 222)
inline constexpr int32_t kFastNavEmptyColour = 0xCDFAFF;  // RGB(255, 250, 205)

// Shows the dialog modally; tests may put their own function in its place.
void ShowFastNavDialog();
extern std::function<void()> FastNavDialogHook;

// A Ctrl key-up of the quick-mark gesture: three lone Ctrl releases, each
// within the double-click time of the one before, open the dialog; a
// release with another key held, in header or footer editing, with fast
// navigation off or while a window holds the mouse starts over.
void CountCtrlTap(TDoc& doc, THotKeyManager& hotKeys);

// Installs the document command that sets a quick mark.
void InstallQuickMarkCommand();

}  // namespace vlx
