// Push buttons, check boxes and radio buttons over the window layer's
// "BUTTON" windows.

#include <string>

#include "foundation/unicode.h"
#include "ui/framework/forms.h"
#include "ui/framework/std_controls.h"
#include "ui/framework/themes.h"

namespace vlx {

namespace {

// Null when the control is on no form, or when what it is on is not a TForm; callers test for
// that.
TForm* FormOf(TControl* control) { return dynamic_cast<TForm*>(FormOfControl(control)); }

// The form's focused control records keys as they are.
bool HotKeyFieldFocused(TControl* control) {
    TForm* form = FormOf(control);
    return form && form->ActiveControl && form->ActiveControl->IsHotKeyField();
}

// Without a window this does nothing. The mark is not lost, since the CreateWnd methods send the
// stored state once the window exists.
void SetCheckMark(TWinControl* control, WPARAM check) {
    if (control->HandleAllocated()) SendMessageW(control->WindowHandle, BM_SETCHECK, check, 0);
}

// A check box or radio button drawn as its theme element, then its caption
// in the control's font colour.
void DrawThemedCheck(TWinControl* control, TMessage& m, int32_t element) {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
    if (!item) return;
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    // Uses the background colour already set in the device context, so whoever prepared it decides
    // the colour behind the box.
    HBRUSH background = CreateSolidBrush(GetBkColor(dc));
    FillRect(dc, &r, background);
    DeleteObject(background);
    const int32_t h = r.bottom - r.top;
    // The box is a square as high as the item, and the caption starts a seventh of that height
    // after it. At height 17 the text begins at 17 + 2 = 19.
    RECT box{r.left, r.top, r.left + h, r.top + h};
    ThemeServices().DrawElement(dc, ButtonDetails(element), box);
    SetTextColor(dc, ColorToRGB(control->Font->Color));
    RECT text = r;
    text.left += h + h / 7;
    std::u16string caption = control->GetWideText();
    // DT_NOPREFIX is not given, so an ampersand in the caption underlines the mnemonic letter
    // instead of being drawn.
    DrawTextW(dc, caption.c_str(), int(caption.size()), &text, DT_NOCLIP | DT_SINGLELINE | DT_VCENTER);
    m.Result = 1;
}

}  // namespace

// ---------------------------------------------------------------- TButtonControl

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {}

// Moves the focus here before the window sees the press. A radio button window can report
// BN_CLICKED just for receiving the focus, so commands that arrive while Clicking is set are
// dropped; the real click is reported later, on release.
void TButtonControl::WndProc(TMessage& m) {
    if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && !Focused()) {
        auto alive = AliveToken();
        Clicking = true;
        SetFocus();
        // Focus handlers can destroy this control, so no member, not even Clicking, may be touched
        // before this test.
        if (!*alive) return;
        Clicking = false;
        // The focus was refused (an exit handler kept it): no click.
        if (!Focused()) return;
    } else if (m.Msg == FN_BASE + WM_COMMAND && Clicking) {
        return;
    }
    TWinControl::WndProc(m);
}

// With themes on, reports the background as erased without painting it. FNCtlColorStatic paints
// the parent's background instead, so erasing here would only add flicker.
void TButtonControl::WMEraseBkgnd(TMessage& m) {
    if (ThemesActive) {
        m.Result = 1;
        return;
    }
    TWinControl::WMEraseBkgnd(m);
}

void TButtonControl::FNCtlColorStatic(TMessage& m) {
    if (ThemesActive) {
        ThemeServices().PaintParentBackground(WindowHandle, reinterpret_cast<HDC>(m.WParam), nullptr, false, nullptr);
        // The hollow brush keeps the window from filling over the parent background painted just
        // above. It is a stock object, so nobody has to delete it.
        m.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        return;
    }
    DefaultHandler(m);
}

// Built on the first call and linked to the parent class's table, so a class lists just the
// messages it adds or replaces. The other Messages functions below follow the same pattern.
const TMessageTable& TButtonControl::Messages() {
    using C = TButtonControl;
    static const TMessageTable table(&TWinControl::Messages(), {On<&C::WMEraseBkgnd>(WM_ERASEBKGND),
                                                                On<&C::FNCtlColorStatic>(FN_BASE + WM_CTLCOLORSTATIC)});
    return table;
}

// ---------------------------------------------------------------- TButton

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
    // Assigns the flags instead of adding to them, so any set by the base constructors are
    // dropped.
    ControlStyle = csOpaque | csDoubleClicks;
    SetBounds(Left, Top, 75, 22);
    TabStop = true;
}

// With a window, the form is told of a focus change to the control that already has it. That makes
// the buttons work out Active again in FMFocusChanged. Without a window, CreateParams and
// CreateWnd pick the value up later.
void TButton::SetDefault(bool value) {
    Default = value;
    if (!HandleAllocated()) return;
    if (TForm* form = FormOf(this)) form->Perform(FM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->ActiveControl));
}

void TButton::Click() {
    // Set before the click event, so that a handler can still replace the form's result.
    if (TForm* form = FormOf(this)) form->ModalResult = ModalResult;
    TButtonControl::Click();
}

void TButton::CreateParams(TCreateParams& params) {
    TButtonControl::CreateParams(params);
    CreateSubClass(params, u"BUTTON");
    params.Style |= Default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    // Tested when the window is created: a carriage return in the caption makes the button wrap
    // its text over several lines.
    if (params.Caption.find(u'\r') != std::u16string::npos) params.Style |= BS_MULTILINE;
}

void TButton::CreateWnd() {
    TButtonControl::CreateWnd();
    // Matches the style chosen in CreateParams. A later focus message corrects it if another
    // button has the focus.
    Active = Default;
}

void TButton::WMEraseBkgndButton(TMessage& m) {
    if (ThemesActive) {
        m.Result = 1;
        return;
    }
    DefaultHandler(m);
}

// Push buttons ask for their background through WM_CTLCOLORBTN, not WM_CTLCOLORSTATIC, so the
// handler inherited from TButtonControl does not cover them.
void TButton::FNCtlColorBtn(TMessage& m) {
    if (ThemesActive) {
        ThemeServices().PaintParentBackground(WindowHandle, reinterpret_cast<HDC>(m.WParam), nullptr, false, nullptr);
        m.Result = reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        return;
    }
    DefaultHandler(m);
}

void TButton::FNCommand(TMessage& m) {
    if (HIWORD(m.WParam) == BN_CLICKED) Click();
}

// Decides which button answers Enter. A focused button takes the role itself; when the focus is on
// anything else, or nowhere, the button with Default set has it. Moving from an edit field to a
// plain button therefore shifts the heavy frame there, and moving back returns it.
void TButton::FMFocusChanged(TMessage& m) {
    auto* sender = reinterpret_cast<TWinControl*>(m.LParam);
    Active = dynamic_cast<TButton*>(sender) ? sender == this : Default;
    if (HandleAllocated()) {
        // The low four bits of the style hold the button type. Comparing with the window's real
        // style, not the old Active, avoids a needless repaint and also corrects a frame that is
        // out of step.
        const bool framed = (GetWindowLongPtrW(WindowHandle, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
        if (framed != Active) SendMessageW(WindowHandle, BM_SETSTYLE, Active ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, 1);
    }
    TButtonControl::FMBroadcast(m);
}

// Enter clicks the Active button and Esc the one marked Cancel, wherever the focus is. Shift, Ctrl
// or Alt, a button that cannot take the focus, or a focused hot key field stops this, and the key
// is passed on.
void TButton::FMDialogKey(TMessage& m) {
    const uint16_t key = MessageKey(m);
    const bool mine = (key == VK_RETURN && Active) || (key == VK_ESCAPE && Cancel);
    if (mine && (ShiftStateFromKeyData(m.LParam) & (ssShift | ssCtrl | ssAlt)) == 0 && CanFocus() &&
        !HotKeyFieldFocused(this)) {
        Click();
        m.Result = 1;
        return;
    }
    TButtonControl::FMBroadcast(m);
}

// A mnemonic clicks the button at once, without moving the focus to it.
void TButton::FMDialogChar(TMessage& m) {
    if (IsMnemonicKey(char16_t(m.WParam), GetWideText()) && CanFocus() && !HotKeyFieldFocused(this)) {
        Click();
        m.Result = 1;
        return;
    }
    TButtonControl::FMBroadcast(m);
}

const TMessageTable& TButton::Messages() {
    using C = TButton;
    static const TMessageTable table(
            &TButtonControl::Messages(),
            {On<&C::WMEraseBkgndButton>(WM_ERASEBKGND), On<&C::FNCtlColorBtn>(FN_BASE + WM_CTLCOLORBTN),
             On<&C::FNCommand>(FN_BASE + WM_COMMAND), On<&C::FMFocusChanged>(FM_FOCUSCHANGED),
             On<&C::FMDialogKey>(FM_DIALOGKEY), On<&C::FMDialogChar>(FM_DIALOGCHAR)});
    return table;
}

// ---------------------------------------------------------------- TCheckRadBox

TCheckRadBox::TCheckRadBox(TComponent* owner) : TButtonControl(owner) {}

// Fits the control to its caption in the current font. With 1-pixel borders, ScaleUI(17) equal to
// 17 and text of 60 by 13, the size is 3 + 17 + 60 = 80 by 2 + 13 = 15.
void TCheckRadBox::AdjustSize() {
    // While properties are being read, caption and font may be incomplete; Loaded does the sizing
    // once at the end.
    if (ControlState & cstReading) return;
    InitGraphics();
    std::u16string caption = GetWideText();
    const bool empty = caption.empty();
    // An empty caption would measure no height. A space gives the height of one line, and its
    // width is left out below.
    if (empty) caption = u" ";
    HGDIOBJ old = SelectObject(ScreenDC, Font->GetHandle());
    RECT r{0, 0, 0, 0};
    DrawTextW(ScreenDC, caption.c_str(), int(caption.size()), &r, DT_CALCRECT);
    // ScreenDC outlives this call, so the control's font must not stay selected in it.
    SelectObject(ScreenDC, old);
    const int32_t textWidth = empty ? 0 : r.right - r.left;
    const int32_t width = (empty ? 0 : 3 * GetSystemMetrics(SM_CXBORDER)) + ScaleUI(17) + textWidth;
    const int32_t height = 2 * GetSystemMetrics(SM_CYBORDER) + (r.bottom - r.top);
    SetSize(width, height);
}

void TCheckRadBox::Loaded() {
    TButtonControl::Loaded();
    AdjustSize();
}

// The default handling comes first, so that AdjustSize measures after the change has been
// processed.
void TCheckRadBox::FMTextChanged(TMessage& m) {
    DefaultHandler(m);
    AdjustSize();
}

void TCheckRadBox::FMFontChangedBox(TMessage& m) {
    TButtonControl::FMFontChanged(m);
    AdjustSize();
}

const TMessageTable& TCheckRadBox::Messages() {
    using C = TCheckRadBox;
    static const TMessageTable table(&TButtonControl::Messages(),
                                     {On<&C::FMTextChanged>(FM_TEXTCHANGED), On<&C::FMFontChangedBox>(FM_FONTCHANGED)});
    return table;
}

// ---------------------------------------------------------------- TCheckBox

TCheckBox::TCheckBox(TComponent* owner) : TCheckRadBox(owner) {
    TabStop = true;
    ControlStyle = csDoubleClicks;
    AdjustSize();
}

// All changes of state pass through here, whether from the mouse, a mnemonic or code, so setting
// State in code also raises the click event. Setting the same value again does nothing.
void TCheckBox::SetState(TCheckBoxState value) {
    if (State == value) return;
    State = value;
    // The value goes to BM_SETCHECK as it is, so the TCheckBoxState values must stay equal to
    // BST_UNCHECKED, BST_CHECKED and BST_INDETERMINATE.
    SetCheckMark(this, value);
    Click();
}

int32_t TCheckBox::GetTriState() const {
    switch (State) {
        case cbChecked: return 1;
        case cbGrayed: return kTriStateGrayed;
        default: return 0;
    }
}

void TCheckBox::SetTriState(int32_t value) {
    // Any nonzero value other than kTriStateGrayed means checked, and GetTriState then gives it
    // back as 1.
    SetState(value == kTriStateGrayed ? cbGrayed : value != 0 ? cbChecked : cbUnchecked);
}

// With AllowGrayed the cycle is unchecked, grayed, checked, unchecked; without it the grayed step
// is left out. A box that code has grayed still moves on to checked.
void TCheckBox::Toggle() {
    switch (State) {
        case cbUnchecked: SetState(AllowGrayed ? cbGrayed : cbChecked); break;
        case cbChecked: SetState(cbUnchecked); break;
        case cbGrayed: SetState(cbChecked); break;
    }
}

void TCheckBox::Click() {
    // Changed can run code that destroys the box, so the click event is raised only if it is still
    // there.
    auto alive = AliveToken();
    Changed();
    if (*alive) TCheckRadBox::Click();
}

void TCheckBox::CreateParams(TCreateParams& params) {
    TCheckRadBox::CreateParams(params);
    CreateSubClass(params, u"BUTTON");
    // BS_3STATE is the type that does not change its own mark. A click just sends BN_CLICKED;
    // FNCommand then toggles State, and SetState sends the mark. An automatic type would change it
    // a second time.
    params.Style |= BS_3STATE | BS_TOP | BS_MULTILINE;
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCheckBox::CreateWnd() {
    TCheckRadBox::CreateWnd();
    SetCheckMark(this, State);
}

void TCheckBox::FNCommand(TMessage& m) {
    if (HIWORD(m.WParam) == BN_CLICKED) Toggle();
}

void TCheckBox::FMDialogChar(TMessage& m) {
    if (IsMnemonicKey(char16_t(m.WParam), GetWideText()) && CanFocus() && !HotKeyFieldFocused(this)) {
        SetFocus();
        // If another control refuses to give up the focus, the box keeps its state, but the key
        // still counts as handled.
        if (Focused()) Toggle();
        m.Result = 1;
        return;
    }
    TCheckRadBox::FMBroadcast(m);
}

void TCheckBox::WMSizeBox(TMessage& m) {
    TCheckRadBox::WMSize(m);
    // CreateParams removed the class styles that repaint the whole window on a size change, so the
    // repaint is requested here.
    Invalidate();
}

const TMessageTable& TCheckBox::Messages() {
    using C = TCheckBox;
    static const TMessageTable table(
            &TCheckRadBox::Messages(),
            {On<&C::FNCommand>(FN_BASE + WM_COMMAND), On<&C::FMDialogChar>(FM_DIALOGCHAR), On<&C::WMSizeBox>(WM_SIZE)});
    return table;
}

// ---------------------------------------------------------------- TRadioButton

TRadioButton::TRadioButton(TComponent* owner) : TCheckRadBox(owner) {
    SetBounds(Left, Top, Width, 17);
    ControlStyle = csDoubleClicks;
    AdjustSize();
}

// Checking one button clears the other radio buttons of the same Parent, so a separate group needs
// its own parent. The cleared ones return early, so Changed and Click run just for the newly
// checked button.
void TRadioButton::SetChecked(bool value) {
    if (Checked == value) return;
    Checked = value;
    // The tab stop follows the check mark, so Tab enters a group at its checked button.
    SetTabStop(value);
    SetCheckMark(this, value ? BST_CHECKED : BST_UNCHECKED);
    if (!value) return;
    if (Parent) {
        for (int32_t i = 0; i < Parent->GetControlCount(); ++i) {
            auto* other = dynamic_cast<TRadioButton*>(Parent->GetControl(i));
            if (other && other != this) other->SetChecked(false);
        }
    }
    auto alive = AliveToken();
    Changed();
    if (*alive) Click();
}

void TRadioButton::CreateParams(TCreateParams& params) {
    TCheckRadBox::CreateParams(params);
    CreateSubClass(params, u"BUTTON");
    // BS_RADIOBUTTON leaves the mark to the program: BN_CLICKED leads to SetChecked, which also
    // clears the siblings.
    params.Style |= BS_RADIOBUTTON | BS_TOP | BS_MULTILINE;
}

void TRadioButton::CreateWnd() {
    TCheckRadBox::CreateWnd();
    SetCheckMark(this, Checked ? BST_CHECKED : BST_UNCHECKED);
}

void TRadioButton::FNCommand(TMessage& m) {
    switch (HIWORD(m.WParam)) {
        // Clicking a button that is already checked does nothing, because SetChecked returns on an
        // equal value.
        case BN_CLICKED: SetChecked(true); break;
        case BN_DOUBLECLICKED: DblClick(); break;
        default: break;
    }
}

void TRadioButton::FMDialogChar(TMessage& m) {
    if (IsMnemonicKey(char16_t(m.WParam), GetWideText()) && CanFocus() && !HotKeyFieldFocused(this)) {
        // Just moves the focus. A BS_RADIOBUTTON window sends BN_CLICKED when it receives the
        // focus, and since Clicking is not set here, FNCommand gets it and checks the button.
        SetFocus();
        m.Result = 1;
        return;
    }
    TCheckRadBox::FMBroadcast(m);
}

const TMessageTable& TRadioButton::Messages() {
    using C = TRadioButton;
    static const TMessageTable table(&TCheckRadBox::Messages(),
                                     {On<&C::FNCommand>(FN_BASE + WM_COMMAND), On<&C::FMDialogChar>(FM_DIALOGCHAR)});
    return table;
}

// ---------------------------------------------------------------- themed check boxes and radio buttons

void TColorCheckBox::CreateParams(TCreateParams& params) {
    TCheckBox::CreateParams(params);
    // The type is a number, not separate flags, so the old one must be cleared first: BS_3STATE
    // (5) or-ed with BS_OWNERDRAW (11) would give 15, another type. ThemesActive is read when the
    // window is created, so a later change takes effect when it is created again.
    if (ThemesActive) params.Style = (params.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

// Windows sends WM_DRAWITEM to owner-drawn buttons, so this runs for windows created while themes
// were active; otherwise the system draws the box.
void TColorCheckBox::FNDrawItem(TMessage& m) { DrawThemedCheck(this, m, GetChecked() ? 18 : 14); }

const TMessageTable& TColorCheckBox::Messages() {
    static const TMessageTable table(&TCheckBox::Messages(), {On<&TColorCheckBox::FNDrawItem>(FN_BASE + WM_DRAWITEM)});
    return table;
}

void TColorRadioButton::CreateParams(TCreateParams& params) {
    TRadioButton::CreateParams(params);
    // Replaces the type as in TColorCheckBox. BS_TOP and BS_MULTILINE lie outside the mask and
    // stay set.
    if (ThemesActive) params.Style = (params.Style & ~BS_TYPEMASK) | BS_OWNERDRAW;
}

// Reads Checked, not the window's own mark, so the drawing follows the state kept by SetChecked.
void TColorRadioButton::FNDrawItem(TMessage& m) { DrawThemedCheck(this, m, Checked ? 10 : 6); }

const TMessageTable& TColorRadioButton::Messages() {
    static const TMessageTable table(&TRadioButton::Messages(),
                                     {On<&TColorRadioButton::FNDrawItem>(FN_BASE + WM_DRAWITEM)});
    return table;
}

}  // namespace vlx
