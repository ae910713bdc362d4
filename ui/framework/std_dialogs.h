#pragma once
// The program's dialog bases: TFormEx (help context, Cancel on close,
// value checks), TStdDlgForm (a TFormEx with the OK / Apply / Cancel row),
// TShadowedForm, TPopupStayOnTopForm (frees itself when it loses the
// activation) and TFloatingNonModalForm (placed by the main window on first
// use); RunDialog and ChooseFromList.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/framework/forms.h"
#include "ui/framework/std_controls.h"

namespace vlx {

class TDlgButtons;

class TFormEx : public TForm {
public:
    explicit TFormEx(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // A non-zero id adds the help button to the caption.
    void SetHelpContext(int32_t id);
    // False when a value edit of the form holds an invalid value.
    virtual bool ValuesValid();

    void FormCloseQuery(TObject* sender, bool& canClose);
    void WMHelp(TMessage& m);
    void WMSysCommandEx(TMessage& m);
    void FMShowingChangedEx(TMessage& m);

    int32_t HelpContext = 0;
};

// Tells whether a component is a value edit holding an invalid value; the
// value edits set it (nullptr: the form has none).
extern std::function<bool(TComponent*)> InvalidValueEditCheck;

// ---- the button row
inline constexpr uint8_t kDlgOk = 1, kDlgApply = 2, kDlgCancel = 4;  // button-set bits
inline constexpr uint8_t kNoButtonClicked = 255;

class TDlgButton : public TButton {
public:
    explicit TDlgButton(TComponent* owner) : TButton(owner) {}
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    uint8_t Index = 0;
};

using TDlgButtonEvent = TEvent<TObject*, int32_t>;

class TDlgButtons : public TComponent {
public:
    explicit TDlgButtons(TForm* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    // The metrics scaled to the interface font, then the buttons made again.
    void Rescale();
    // Makes the buttons of the set again, right-aligned at the form's
    // bottom; dialogs that change their client size call it afterwards.
    void CreateButtons();
    void ButtonClick(TObject* button);

    int32_t ButtonWidth = 74, ButtonHeight = 22, RightMargin = 8, BottomMargin = 8, Gap = 6;
    uint8_t ButtonSet = kDlgOk | kDlgCancel;
    TDlgButtonEvent OnClick;
    std::array<TDlgButton*, 3> Buttons{};
    uint8_t ClickedIndex = kNoButtonClicked;

private:
    TForm* form;
};

class TStdDlgForm : public TFormEx {
public:
    explicit TStdDlgForm(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    // Every dialog applies its settings here (index 0 OK, 1 Apply, 2
    // Cancel) and may set ModalResult to 0 to stay open. Any other sender
    // (a double click in a list) closes the dialog with OK.
    virtual void ButtonClicked(TObject* sender, int32_t index);
    // For a list's double click: ButtonClicked with the list as sender.
    void ListDblClick(TObject* sender) { ButtonClicked(sender, -1); }

    TDlgButtons* Buttons = nullptr;
};

class TShadowedForm : public TForm {
public:
    explicit TShadowedForm(TComponent* owner) : TForm(owner) {}
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    void CreateParams(TCreateParams& params) override;
};

class TPopupStayOnTopForm : public TShadowedForm {
public:
    explicit TPopupStayOnTopForm(TComponent* owner) : TShadowedForm(owner) {}
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void WMCancelModePopup(TMessage& m);
    void WMActivatePopup(TMessage& m);
};

class TFloatingNonModalForm : public TFormEx {
public:
    explicit TFloatingNonModalForm(TComponent* owner) : TFormEx(owner) {}
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    // The number of status-bar heights the form keeps above the main
    // window's bottom edge when first placed (0 or 1).
    uint8_t BottomOffset = 0;
    bool Placed = false;
};

// Shows `form` (placed by the main window the first time) unless it is
// visible already.
void ShowFloating(TFloatingNonModalForm* form, bool show);
// How the main window places a floating form the first time: centred on
// the main window, its bottom `statusBars` status-bar heights above the
// main window's bottom edge. The main window sets it.
extern std::function<void(TForm* form, int32_t statusBars)> PlaceFormAtBottomHook;

// Runs a dialog made by `make` (no owner) modally and frees it; true when
// it closed with OK.
bool RunDialog(const std::function<TForm*()>& make);
template <class T>
bool RunDialog() {
    return RunDialog([] { return static_cast<TForm*>(new T(nullptr)); });
}

// A list of `items` to choose from; the chosen index, or -1.
int32_t ChooseFromList(std::string_view caption, const std::vector<std::u16string>& items, int32_t initial,
                       int32_t helpContext);

// The help manager: shows a help topic by its id. The help subsystem
// completes it; until then the topic is only remembered.
class THelpManager {
public:
    static void ShowTopic(int32_t id);
    static int32_t LastTopic;
};

}  // namespace vlx
