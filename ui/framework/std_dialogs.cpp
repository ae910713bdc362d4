// The dialog bases and their small services.

#include "ui/framework/std_dialogs.h"

#include <algorithm>
#include <memory>

#include "platform/user/help.h"
#include "ui/framework/app.h"

namespace vlx {

// Returns true for a component whose value is invalid. Both hooks may stay empty, and the code
// tests them before each call because calling an empty std::function throws.
std::function<bool(TComponent*)> InvalidValueEditCheck;
std::function<void(TForm*, int32_t)> PlaceFormAtBottomHook;
int32_t THelpManager::LastTopic = 0;

void THelpManager::ShowTopic(int32_t id) { LastTopic = id; }

// ---------------------------------------------------------------- TFormEx

TFormEx::TFormEx(TComponent* owner) : TForm(owner) {
    // The event takes a method pointer of its own code type plus an object, hence the cast and
    // this. Assigning another handler to OnCloseQuery replaces this one, and Esc or the close box
    // would then no longer click Cancel.
    OnCloseQuery = {static_cast<TCloseQueryEvent::TCode>(&TFormEx::FormCloseQuery), this};
}

const TClassInfo& TFormEx::ClassInfo() {
    static const TClassInfo info{"TFormEx", &TForm::ClassInfo()};
    return info;
}

const TMessageTable& TFormEx::Messages() {
    using C = TFormEx;
    // The parent's table is passed in first, so messages not listed here still reach TForm's
    // handlers. Being a function-local static, the table is built once, on first use.
    static const TMessageTable table(&TForm::Messages(),
                                     {On<&C::WMHelp>(WM_HELP), On<&C::WMSysCommandEx>(WM_SYSCOMMAND),
                                      On<&C::FMShowingChangedEx>(FM_SHOWINGCHANGED)});
    return table;
}

void TFormEx::SetHelpContext(int32_t id) {
    HelpContext = id;
    // The help button is only ever added: an id of 0 clears the topic but leaves a button that an
    // earlier call put there.
    if (id) SetBorderIcons(BorderIcons | biHelp);
}

// Stops at the first owned component that the check reports as invalid. With no check installed,
// or nothing owned, the values count as valid.
bool TFormEx::ValuesValid() {
    if (!InvalidValueEditCheck) return true;
    for (int32_t i = 0; i < OwnedCount(); ++i)
        if (InvalidValueEditCheck(Owned(i))) return false;
    return true;
}

// A close with Cancel that did not come from the Cancel button (Esc, the
// close box) clicks it, so that the dialog's hook sees Cancel; the hook may
// keep the dialog open by resetting ModalResult.
void TFormEx::FormCloseQuery(TObject*, bool& canClose) {
    if (ModalResult != mrCancel) return;
    // Searches from the newest component back and settles on the first row that has a Cancel
    // button; a row without one is passed over.
    for (int32_t i = OwnedCount() - 1; i >= 0; --i) {
        auto* row = dynamic_cast<TDlgButtons*>(Owned(i));
        if (!row || !row->Buttons[2]) continue;
        // ButtonClick has already stored 2 here when the Cancel button itself started the close,
        // and clicking again would run the hook twice.
        if (row->ClickedIndex != 2) {
            row->Buttons[2]->Click();
            if (ModalResult == mrNone) canClose = false;
        }
        return;
    }
}

void TFormEx::WMHelp(TMessage& m) {
    if (HelpContext) {
        THelpManager::ShowTopic(HelpContext);
        m.Result = 1;
        return;
    }
    DefaultHandler(m);
}

void TFormEx::WMSysCommandEx(TMessage& m) {
    // The caption's help button opens the topic at once.
    if ((m.WParam & 0xFFF0) == SC_CONTEXTHELP) {
        HELPINFO info;
        info.hItemHandle = WindowHandle;
        TMessage help;
        help.Msg = WM_HELP;
        help.LParam = reinterpret_cast<LPARAM>(&info);
        WMHelp(help);
        // Returning here keeps the command from the form's handler, so the system's own
        // question-mark pointer mode does not start.
        m.Result = 0;
        return;
    }
    WMSysCommandForm(m);
}

void TFormEx::FMShowingChangedEx(TMessage& m) {
    // This handler takes the place of the parent's table entry, so the parent's work has to be
    // called by hand, and it comes first so that the window test below sees its outcome.
    FMShowingChangedForm(m);
    // Focus rectangles and underlines stay hidden until the keyboard is used.
    if (HandleAllocated())
        SendMessageW(WindowHandle, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
}

// ---------------------------------------------------------------- the button row

namespace {

struct TButtonDef {
    const char* Caption;
    TModalResult Result;
};
// The position in this table is also the bit in ButtonSet, the slot in Buttons and the button's
// Index, and 0 and 2 are used as literals elsewhere, so the order must not change. OK and Apply
// both end with mrOk; ClickedIndex tells them apart.
constexpr TButtonDef kButtons[3] = {{"OK", mrOk}, {"Apply", mrOk}, {"Cancel", mrCancel}};

}  // namespace

const TClassInfo& TDlgButton::ClassInfo() {
    static const TClassInfo info{"TDlgButton", &TButton::ClassInfo()};
    return info;
}

// The form owns the row, which is how FormCloseQuery finds it among the form's components.
TDlgButtons::TDlgButtons(TForm* owner) : TComponent(owner), form(owner) {}

const TClassInfo& TDlgButtons::ClassInfo() {
    static const TClassInfo info{"TDlgButtons", &TComponent::ClassInfo()};
    return info;
}

// Scales the stored sizes in place, so it should run once per row: at a factor of 1.5, a width of
// 80 becomes 120, and a second call would make it 180.
void TDlgButtons::Rescale() {
    ButtonWidth = ScaleUI(ButtonWidth);
    ButtonHeight = ScaleUI(ButtonHeight);
    RightMargin = ScaleUI(RightMargin);
    BottomMargin = ScaleUI(BottomMargin);
    Gap = ScaleUI(Gap);
    CreateButtons();
}

// Rebuilds the row from ButtonSet and the form's present client size, so call it again after
// either changes. The old buttons are deleted, and pointers to them kept elsewhere become invalid.
void TDlgButtons::CreateButtons() {
    for (auto& b : Buttons) {
        if (!b) continue;
        // The form owns the buttons, so it must forget each one before the delete, or it would
        // keep a dangling pointer.
        if (form) form->RemoveOwned(b);
        delete b;
        b = nullptr;
    }
    if (!form) return;
    int32_t count = 0;
    for (int i = 0; i < 3; ++i) count += (ButtonSet >> i) & 1;
    const RECT client = form->GetClientRect();
    const int32_t width = client.right - client.left, height = client.bottom - client.top;
    int32_t k = 0;
    for (uint8_t i = 0; i < 3; ++i) {
        if (!((ButtonSet >> i) & 1)) continue;
        auto* b = new TDlgButton(form);
        b->Index = i;
        b->Name = std::string("DlgButton") + char('0' + i);
        b->SetParent(form);
        b->SetCaption(kButtons[i].Caption);
        b->ModalResult = kButtons[i].Result;
        if (i == 0) b->SetDefault(true);
        if (i == 2) b->Cancel = true;
        b->OnClick = {static_cast<TNotifyMethod::TCode>(&TDlgButtons::ButtonClick), this};
        // Lays the row out from the right edge. With a width of 400, two buttons of 80, a gap of 8
        // and a margin of 10, the first starts at 400 - 8 - 160 - 10 = 222 and the second at 400 -
        // 80 - 10 = 310, ending at 390. Here k counts the buttons shown, so one left out of the
        // set leaves no hole.
        const int32_t left = width + Gap * (k - count + 1) - ButtonWidth * (count - k) - RightMargin;
        b->SetBounds(left, height - BottomMargin - ButtonHeight, ButtonWidth, ButtonHeight);
        Buttons[i] = b;
        ++k;
    }
}

void TDlgButtons::ButtonClick(TObject* sender) {
    auto* button = dynamic_cast<TDlgButton*>(sender);
    if (!button) return;
    // Stored before the event fires, so the handler can already read which button was clicked.
    ClickedIndex = button->Index;
    OnClick(sender, int32_t(button->Index));
}

// ---------------------------------------------------------------- TStdDlgForm

TStdDlgForm::TStdDlgForm(TComponent* owner) : TFormEx(owner) {
    Buttons = new TDlgButtons(this);
    Buttons->OnClick = {static_cast<TDlgButtonEvent::TCode>(&TStdDlgForm::ButtonClicked), this};
    // This also creates the buttons, placed for the form's size at this moment. Code that resizes
    // the form later has to call CreateButtons again.
    Buttons->Rescale();
}

const TClassInfo& TStdDlgForm::ClassInfo() {
    static const TClassInfo info{"TStdDlgForm", &TFormEx::ClassInfo()};
    return info;
}

void TStdDlgForm::ButtonClicked(TObject* sender, int32_t) {
    // Clicks from the row always carry a TDlgButton, which has its own ModalResult; any other
    // sender counts as OK.
    if (!dynamic_cast<TDlgButton*>(sender)) ModalResult = mrOk;
}

// ---------------------------------------------------------------- shadowed and pop-up forms

const TClassInfo& TShadowedForm::ClassInfo() {
    static const TClassInfo info{"TShadowedForm", &TForm::ClassInfo()};
    return info;
}

void TShadowedForm::CreateParams(TCreateParams& params) {
    TForm::CreateParams(params);
    // The bits are added after the base class has filled in the parameters, so they extend its
    // style.
    params.WindowClass.style |= CS_DROPSHADOW | CS_SAVEBITS;
}

const TClassInfo& TPopupStayOnTopForm::ClassInfo() {
    static const TClassInfo info{"TPopupStayOnTopForm", &TShadowedForm::ClassInfo()};
    return info;
}

const TMessageTable& TPopupStayOnTopForm::Messages() {
    using C = TPopupStayOnTopForm;
    static const TMessageTable table(&TShadowedForm::Messages(),
                                     {On<&C::WMCancelModePopup>(WM_CANCELMODE), On<&C::WMActivatePopup>(WM_ACTIVATE)});
    return table;
}

void TPopupStayOnTopForm::WMCancelModePopup(TMessage& m) {
    DefaultHandler(m);
    Release();
}

void TPopupStayOnTopForm::WMActivatePopup(TMessage& m) {
    // The high word holds the minimized flag, so only the low word is compared. WMActivate still
    // runs on this object afterwards, so Release must not destroy the form on the spot.
    if (LOWORD(m.WParam) == WA_INACTIVE) Release();
    WMActivate(m);
}

// ---------------------------------------------------------------- floating forms

const TClassInfo& TFloatingNonModalForm::ClassInfo() {
    static const TClassInfo info{"TFloatingNonModalForm", &TFormEx::ClassInfo()};
    return info;
}

void ShowFloating(TFloatingNonModalForm* form, bool show) {
    // A form already on screen is left where it is.
    if (!form || form->Visible) return;
    if (!form->Placed) {
        if (PlaceFormAtBottomHook) PlaceFormAtBottomHook(form, form->BottomOffset);
        // Set even when no hook is installed, so placement is tried once per form and a later
        // showing keeps its position. With show false, the form is placed but stays hidden.
        form->Placed = true;
    }
    if (show) form->Show();
}

// ---------------------------------------------------------------- services

bool RunDialog(const std::function<TForm*()>& make) {
    std::unique_ptr<TForm> form(make());
    // A null form from the factory counts as not accepted. The form is destroyed on return, so
    // whatever the caller needs must be stored elsewhere before the dialog closes.
    return form && form->ShowModal() == mrOk;
}

int32_t ChooseFromList(std::string_view caption, const std::vector<std::u16string>& items, int32_t initial,
                       int32_t helpContext) {
    auto form = std::make_unique<TStdDlgForm>(nullptr);
    form->SetCaption(caption);
    form->SetHelpContext(helpContext);
    HWND main = nullptr;
    if (TApp* app = Application(); app && app->MainForm && app->MainForm->HandleAllocated())
        main = app->MainForm->WindowHandle;
    MONITORINFO monitor{};
    // GetMonitorInfoW fails unless the size is filled in first. If there is no main window, the
    // null handle selects the primary monitor.
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(main, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const int32_t monitorW = monitor.rcMonitor.right - monitor.rcMonitor.left;
    const int32_t monitorH = monitor.rcMonitor.bottom - monitor.rcMonitor.top;

    const int32_t margin = ScaleUI(8);
    // Room for the vertical scroll bar, so that it does not cover the end of the widest item.
    const int32_t extra = GetSystemMetrics(SM_CXVSCROLL) + margin;
    auto* list = CreateChildControl<TListBox>(form.get());
    list->Name = "List";
    int32_t widest = 0;
    InitGraphics();
    // Text must be measured in the list's own font. The previous font is put back after the loop
    // because ScreenDC is shared.
    HGDIOBJ old = SelectObject(ScreenDC, list->Font->GetHandle());
    for (const auto& item : items) {
        SIZE size{};
        GetTextExtentPoint32W(ScreenDC, item.c_str(), int(std::min<size_t>(item.size(), 4096)), &size);
        widest = std::max<int32_t>(widest, size.cx);
    }
    SelectObject(ScreenDC, old);
    // The monitor limit is applied last and wins. With a minimum of 300, an extra of 25 and a
    // monitor 1920 wide, a widest item of 500 gives 525, and one of 2000 is cut to 1536.
    const int32_t listWidth = std::min(std::max(ScaleUI(300), widest + extra), monitorW * 4 / 5);
    // Added in the caller's order to an unsorted list, so the list's index is also the index into
    // items.
    for (const auto& item : items) list->Items->AddW(item);
    if (initial >= 0 && initial < int32_t(items.size())) list->SetItemIndex(initial);
    list->OnDblClick = {static_cast<TNotifyMethod::TCode>(&TStdDlgForm::ListDblClick), form.get()};
    const int32_t rows = std::max<int32_t>(15, int32_t(items.size()));
    const int32_t listHeight = std::min(monitorH * 2 / 3, list->HeightForRows(rows));
    list->SetBounds(margin, margin, listWidth, listHeight);
    form->SetClientWidth(2 * margin + listWidth);
    form->SetClientHeight(listHeight + ScaleUI(50));
    // The row made in the constructor was placed for the form's earlier size, so it is rebuilt
    // once the client area is final.
    form->Buttons->CreateButtons();
    form->ActiveControl = list;
    const TModalResult result = form->ShowModal();
    // Read while the form, and with it the list, still exists. Anything but mrOk gives -1.
    return result == mrOk ? list->GetItemIndex() : -1;
}

}  // namespace vlx
