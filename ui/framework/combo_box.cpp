// Combo boxes: items kept in the window, the subclassed edit and list
// windows, the drop-down's rows and width, and the commit of a keyboard
// selection made in the open list.

#include "ui/framework/combo_box.h"

#include <algorithm>

#include "foundation/numeric.h"
#include "foundation/unicode.h"
#include "graphics/canvas.h"
#include "ui/framework/forms.h"
#include "ui/framework/framework_host.h"

namespace vlx {

namespace {

// Only keeps CBN_SELENDOK out while a CBN_SELENDCANCEL commit runs.
bool Committing = false;

// Scales a length given for 96 dots per inch to the screen: 2 becomes 3 at 144. While the screen's
// value is still 0, the length stays as it is.
int32_t ScaledPixels(int32_t n) { return MulDiv(n, ScreenLogPixels > 0 ? ScreenLogPixels : 96, 96); }

}  // namespace

// ---------------------------------------------------------------- TComboBoxStrings

TComboBoxStrings::TComboBoxStrings(TComboBox* comboBox) : ComboBox(comboBox) { Wide = 1; }

// The items live in the combo box's window while there is one and in SavedItems otherwise, and
// each method here picks the store through ItemsWindow. That call may create the window, so even a
// count can do so. CB_ERR is negative and reads as an empty list.
int32_t TComboBoxStrings::GetCount() const {
    if (HWND window = ComboBox->ItemsWindow()) {
        const LRESULT n = SendMessageW(window, CB_GETCOUNT, 0, 0);
        return n < 0 ? 0 : int32_t(n);
    }
    return ComboBox->SavedItems ? ComboBox->SavedItems->GetCount() : 0;
}

std::u16string TComboBoxStrings::GetW(int32_t index) const {
    HWND window = ComboBox->ItemsWindow();
    if (!window) {
        TStringList* parked = ComboBox->SavedItems;
        return parked && index >= 0 && index < parked->GetCount() ? parked->GetW(index) : std::u16string();
    }
    const LRESULT length = SendMessageW(window, CB_GETLBTEXTLEN, WPARAM(index), 0);
    if (length <= 0) return {};
    // CB_GETLBTEXT also writes a terminating null, which CB_GETLBTEXTLEN doesn't count, hence the
    // extra unit. The resize below cuts it off again, and a failed read leaves an empty string.
    std::u16string text(size_t(length) + 1, u'\0');
    const LRESULT got = SendMessageW(window, CB_GETLBTEXT, WPARAM(index), LPARAM(text.data()));
    text.resize(got < 0 ? 0 : std::min(size_t(got), size_t(length)));
    return text;
}

void* TComboBoxStrings::GetObject(int32_t index) const {
    if (HWND window = ComboBox->ItemsWindow()) {
        const LRESULT data = SendMessageW(window, CB_GETITEMDATA, WPARAM(index), 0);
        return data == CB_ERR ? nullptr : reinterpret_cast<void*>(data);
    }
    TStringList* parked = ComboBox->SavedItems;
    return parked && index >= 0 && index < parked->GetCount() ? parked->GetObject(index) : nullptr;
}

void TComboBoxStrings::PutObject(int32_t index, void* object) {
    if (HWND window = ComboBox->ItemsWindow()) {
        SendMessageW(window, CB_SETITEMDATA, WPARAM(index), reinterpret_cast<LPARAM>(object));
        return;
    }
    TStringList* parked = ComboBox->SavedItems;
    if (parked && index >= 0 && index < parked->GetCount()) parked->PutObject(index, object);
}

void TComboBoxStrings::SetUpdateState(bool updating) {
    // Asks HandleAllocated rather than ItemsWindow, so that starting an update doesn't create a
    // window.
    if (!ComboBox->HandleAllocated()) return;
    SendMessageW(ComboBox->WindowHandle, WM_SETREDRAW, updating ? FALSE : TRUE, 0);
    // Turning WM_SETREDRAW back on paints nothing by itself, so the changes made meanwhile need
    // this repaint.
    if (!updating) ComboBox->Repaint();
}

int32_t TComboBoxStrings::AddW(std::u16string_view w) {
    if (HWND window = ComboBox->ItemsWindow()) {
        // A view need not end in a null, which the message requires, so the text is copied first.
        const std::u16string text(w);
        const LRESULT at = SendMessageW(window, CB_ADDSTRING, 0, LPARAM(text.c_str()));
        // The position returned is where the item landed: in a sorted combo box that may be any
        // row, not the last one. Both error codes are negative and become -1.
        return at < 0 ? -1 : int32_t(at);
    }
    return ComboBox->ParkedItems()->AddW(w);
}

void TComboBoxStrings::Clear() {
    HWND window = ComboBox->ItemsWindow();
    if (!window) {
        if (ComboBox->SavedItems) ComboBox->SavedItems->Clear();
        return;
    }
    // CB_RESETCONTENT empties the edit field along with the list, so the typed text is saved
    // before and put back after.
    const std::u16string text = ComboBox->GetWideText();
    SendMessageW(window, CB_RESETCONTENT, 0, 0);
    ComboBox->SetTextBuf(text);
    ComboBox->Update();
}

void TComboBoxStrings::Delete(int32_t index) {
    if (HWND window = ComboBox->ItemsWindow()) {
        SendMessageW(window, CB_DELETESTRING, WPARAM(index), 0);
        return;
    }
    TStringList* parked = ComboBox->SavedItems;
    if (parked && index >= 0 && index < parked->GetCount()) parked->Delete(index);
}

void TComboBoxStrings::InsertW(int32_t index, std::u16string_view w) {
    if (HWND window = ComboBox->ItemsWindow()) {
        const std::u16string text(w);
        SendMessageW(window, CB_INSERTSTRING, WPARAM(index), LPARAM(text.c_str()));
        return;
    }
    TStringList* parked = ComboBox->ParkedItems();
    // An index equal to the count is allowed and appends.
    if (index >= 0 && index <= parked->GetCount()) parked->InsertW(index, w);
}

// ---------------------------------------------------------------- TComboBox

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner) {
    ControlStyle = csCaptureMouse | csDoubleClicks | csFixedHeight;
    SetBounds(Left, Top, 145, 25);
    TabStop = true;
    ParentColor = false;
    Color = clWindow;
    Items = new TComboBoxStrings(this);
    Canvas = new TControlCanvas();
    Canvas->SetControl(this);
    // The two procedures are bound once and serve each window the control gets in turn; the
    // destructor releases them.
    EditProc = BindWindowProc([this](TMessage& m) { EditWndProc(m); });
    ListProc = BindWindowProc([this](TMessage& m) { ListWndProc(m); });
}

TComboBox::~TComboBox() {
    // The window goes first, while the bound procedures, the canvas and the items that its last
    // messages can reach still exist. SavedItems goes last, because DestroyWnd reads Items to fill
    // it.
    DestroyWindowHandle();
    ReleaseWindowProc(EditProc);
    ReleaseWindowProc(ListProc);
    EditProc = ListProc = nullptr;
    delete Canvas;
    Canvas = nullptr;
    delete Items;
    Items = nullptr;
    delete SavedItems;
    SavedItems = nullptr;
}

// Returns the window, creating it when the control has a parent to put it in. During destruction,
// or without a parent, the answer is nullptr and callers use the Saved fields. CreateWnd can call
// back into this safely once WindowHandle is set, as the first line then answers without creating
// anything.
HWND TComboBox::ItemsWindow() {
    if (WindowHandle) return WindowHandle;
    if (IsDestroying() || (!Parent && !ParentWindow)) return nullptr;
    return GetHandle();
}

// Made on the first write. Readers look at SavedItems directly and take nullptr as an empty list,
// so a query allocates nothing.
TStringList* TComboBox::ParkedItems() {
    if (!SavedItems) {
        SavedItems = new TStringList();
        SavedItems->Wide = 1;
    }
    return SavedItems;
}

// ---- setters

void TComboBox::SetStyle(TComboBoxStyle value) {
    Style = value;
    ControlStyle |= csFixedHeight;
    // CreateParams turns the style into window style bits that count at creation, so a change
    // needs a new window.
    RecreateWnd();
}

void TComboBox::SetSorted(bool value) {
    if (Sorted == value) return;
    Sorted = value;
    // CBS_SORT is also fixed at creation. The new window sorts the parked items as CreateWnd adds
    // them one by one.
    RecreateWnd();
}

void TComboBox::SetItemHeight(int32_t value) {
    if (value > 0) ItemHeight = value;
}

int32_t TComboBox::GetItemHeight() {
    // For the owner-drawn styles the field is what FNMeasureItem reports; for the others the
    // window knows its real row height.
    if (Style == csOwnerDrawFixed || Style == csOwnerDrawVariable || !HandleAllocated()) return ItemHeight;
    const LRESULT height = SendMessageW(WindowHandle, CB_GETITEMHEIGHT, 0, 0);
    return height > 0 ? int32_t(height) : ItemHeight;
}

// ---- index and selection

int32_t TComboBox::GetItemIndex() {
    if (HWND window = ItemsWindow()) {
        const LRESULT at = SendMessageW(window, CB_GETCURSEL, 0, 0);
        return at < 0 ? -1 : int32_t(at);
    }
    return SavedItemIndex;
}

// An index of -1 clears the selection. CB_SETCURSEL sends no CBN_SELCHANGE, so neither Click nor
// Change follows from a selection made in code.
void TComboBox::SetItemIndex(int32_t index) {
    if (HWND window = ItemsWindow())
        SendMessageW(window, CB_SETCURSEL, WPARAM(index), 0);
    else
        SavedItemIndex = index;
}

void TComboBox::SelectIndexOrFirst(int32_t index) { SetItemIndex(index < 0 ? 0 : index); }

std::u16string TComboBox::GetSelectedText() {
    const int32_t i = GetItemIndex();
    return i >= 0 ? Items->GetW(i) : std::u16string();
}

std::string TComboBox::GetSelectedUtf8Text() { return Utf16ToUtf8(GetSelectedText()); }

void* TComboBox::GetSelectedObject() {
    const int32_t i = GetItemIndex();
    return i >= 0 ? Items->GetObject(i) : nullptr;
}

void TComboBox::SelectObject(void* object) { SetItemIndex(Items->IndexOfObject(object)); }

void TComboBox::SelectObjectOrFirst(void* object) { SelectIndexOrFirst(Items->IndexOfObject(object)); }

bool TComboBox::GetDroppedDown() {
    // Asking must not create the window, so this tests HandleAllocated, while SetDroppedDown may
    // create one through ItemsWindow.
    return HandleAllocated() && SendMessageW(WindowHandle, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TComboBox::SetDroppedDown(bool value) {
    if (HWND window = ItemsWindow()) SendMessageW(window, CB_SHOWDROPDOWN, value ? TRUE : FALSE, 0);
}

bool TComboBox::EditFocused() { return EditWindow && GetFocus() == EditWindow; }

void TComboBox::ReplaceSel(std::u16string_view text) {
    if (Style != csDropDown && Style != csSimple) return;
    // EditWindow is found in CreateWnd, so the window has to exist before the test below.
    HandleNeeded();
    if (!EditWindow) return;
    const std::u16string buffer(text);
    SendMessageW(EditWindow, EM_REPLACESEL, TRUE, LPARAM(buffer.c_str()));
}

// ---- dynamic operations

void TComboBox::DrawItem(int32_t index, RECT rect, TOwnerDrawState state) {
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    Canvas->FillRect(rect);
    if (index >= 0 && index < GetCount()) Canvas->TextOut(rect.left + ScaledPixels(2), rect.top, Items->GetW(index));
}

void TComboBox::MeasureItem(int32_t index, int32_t& height) { OnMeasureItem(this, index, height); }

void TComboBox::Change() {
    // Changed may run code that frees this control. The token outlives it and tells whether
    // OnChange can still be touched; the other handlers that call out use it the same way.
    auto alive = AliveToken();
    Changed();
    if (*alive) OnChange(this);
}

// Runs as the list is about to open and makes it wide enough for its longest text, but not
// narrower than the control. With a widest text of 200 at 96 dots per inch, more rows than
// DropDownCount and a scroll bar of 17, the width is 200 + 6 + 17 = 223; a control 300 wide gets
// 300.
void TComboBox::DropDown() {
    const int32_t count = GetCount();
    int32_t widest = 0;
    // TextWidth measures with the canvas font, so the control's font has to be set before the
    // loop.
    Canvas->SetFont(Font);
    for (int32_t i = 0; i < count; ++i) widest = std::max(widest, Canvas->TextWidth(Items->GetW(i)));
    int32_t width = widest + ScaledPixels(6);
    if (count > DropDownCount) width += GetSystemMetrics(SM_CXVSCROLL);
    DropWidth = std::max(width, Width);
    if (HandleAllocated()) SendMessageW(WindowHandle, CB_SETDROPPEDWIDTH, WPARAM(DropWidth), 0);
    OnDropDown(this);
}

void TComboBox::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, u"COMBOBOX");
    // CBS_HASSTRINGS makes the window keep the texts in the owner-drawn styles too; without it
    // CB_GETLBTEXT would return item data there and GetW would fail.
    params.Style |= WS_VSCROLL | CBS_AUTOHSCROLL | CBS_HASSTRINGS;
    if (Sorted) params.Style |= CBS_SORT;
    switch (Style) {
        case csDropDown: params.Style |= CBS_DROPDOWN; break;
        case csSimple: params.Style |= CBS_SIMPLE; break;
        case csDropDownList: params.Style |= CBS_DROPDOWNLIST; break;
        case csOwnerDrawFixed: params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED; break;
        case csOwnerDrawVariable: params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE; break;
    }
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TComboBox::Loaded() {
    TWinControl::Loaded();
    // The height read from the form is in design units and is scaled here, once, after loading.
    ItemHeight = ScaleUI(ItemHeight);
}

void TComboBox::SubclassEdit() {
    // Read before AttachWindowProc replaces it: ComboWndProc hands on to this procedure whatever
    // it doesn't handle itself.
    OldEditProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(EditWindow, GWLP_WNDPROC));
    AttachWindowProc(EditWindow, EditProc);
    // The loop's reflected keys and FindControl reach the combo box from
    // the focused edit window.
    SetPropW(EditWindow, MAKEINTATOM(ControlAtom()), this);
}

void TComboBox::CreateWnd() {
    const std::u16string text = Utf8ToUtf16(Text);
    TWinControl::CreateWnd();
    if (!WindowHandle) return;
    if (!text.empty()) SetWindowTextW(WindowHandle, text.c_str());
    if (SavedItems) {
        TStringList* parked = SavedItems;
        // The list is detached first, so the member is already empty while its items move into the
        // window.
        SavedItems = nullptr;
        Items->BeginUpdate();
        for (int32_t i = 0; i < parked->GetCount(); ++i) {
            const int32_t at = Items->AddW(parked->GetW(i));
            // In a sorted combo box the row returned differs from i: parked "b" then "a" puts "a"
            // at row 0. The object therefore follows the returned row, and an item that could not
            // be added loses its object.
            if (void* object = parked->GetObject(i); object && at >= 0) Items->PutObject(at, object);
        }
        Items->EndUpdate();
        delete parked;
    }
    // Comes after the items, as CB_SETCURSEL fails for a row that doesn't exist yet.
    if (SavedItemIndex >= 0) SetItemIndex(SavedItemIndex);
    EditWindow = ListWindow = nullptr;
    // The edit and list windows are subclassed for csDropDown alone; with the other styles
    // EditWindow and ListWindow stay nullptr.
    if (Style != csDropDown) return;
    COMBOBOXINFO info;
    if (!SendMessageW(WindowHandle, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info))) return;
    if (info.hwndItem && info.hwndItem != WindowHandle) {
        EditWindow = info.hwndItem;
        SubclassEdit();
        SendMessageW(EditWindow, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    }
    if (info.hwndList) {
        ListWindow = info.hwndList;
        OldListProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(ListWindow, GWLP_WNDPROC));
        AttachWindowProc(ListWindow, ListProc);
    }
}

// Saves the items, their objects and the selection before the window goes, so that the next
// CreateWnd can put them back.
void TComboBox::DestroyWnd() {
    if (WindowHandle) {
        const int32_t count = GetCount();
        if (count > 0) {
            // An older parked list is dropped first, since ParkedItems would return it and the
            // items would be appended to it.
            delete SavedItems;
            SavedItems = nullptr;
            TStringList* parked = ParkedItems();
            for (int32_t i = 0; i < count; ++i) parked->AddObjectW(Items->GetW(i), Items->GetObject(i));
        }
        SavedItemIndex = GetItemIndex();
    }
    // The edit and list windows hear their last messages under their own
    // handles while the combo box's window goes.
    TWinControl::DestroyWnd();
    EditWindow = ListWindow = nullptr;
}

// ---- the subclassed windows

void TComboBox::EditWndProc(TMessage& m) {
    if (m.Msg == WM_SYSCOMMAND) {
        WndProc(m);
        return;
    }
    if (m.Msg >= WM_KEYDOWN && m.Msg <= 0x108) {
        if (TWinControl* form = FormOfControl(this); form && FrameworkHost().PreviewKey(form, m)) return;
    }
    // Kept in a local, because a handler may recreate the window and change EditWindow during the
    // call.
    const HWND edit = EditWindow;
    auto alive = AliveToken();
    ComboWndProc(m, edit, OldEditProc);
    if (!*alive || !edit) return;
    switch (m.Msg) {
        // A new font can make the edit recompute its margins, so they are set back to zero.
        case WM_SETFONT: SendMessageW(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0); break;
        case WM_CHAR:
            // Values below 32 are control characters. Backspace must not complete the text, or it
            // would bring back what it just deleted.
            if ((ControlStyle & csAutoCompleteFromList) && m.WParam >= 32) {
                const std::u16string typed = GetWideText();
                const int32_t at = Items->IndexOfPrefixW(typed);
                if (at >= 0) {
                    // Both messages are posted and so run in this order after the current one. For
                    // a typed "ab" and an item "abcd", the first puts "abcd" into the edit and the
                    // second selects from position 2 to the end, so the next character typed
                    // replaces "cd".
                    PostMessageW(WindowHandle, CB_SETCURSEL, WPARAM(at), 0);
                    PostMessageW(edit, EM_SETSEL, WPARAM(typed.size()), LPARAM(-1));
                }
            }
            break;
        case WM_PASTE: OnEditPaste(this); break;
        default: break;
    }
}

// LB_FINDSTRING accepts any item beginning with the text, so "ab" would find "abcd"; it is made
// exact unless a key has just been pressed. The permission lasts for one list message. It is
// cleared before ComboWndProc, which sets it again when this message is itself a key.
void TComboBox::ListWndProc(TMessage& m) {
    if (m.Msg == LB_FINDSTRING && !AllowPrefixFind) m.Msg = LB_FINDSTRINGEXACT;
    AllowPrefixFind = false;
    ComboWndProc(m, ListWindow, OldListProc);
}

// Shared by the edit and list windows. A case that returns keeps the message from the window's old
// procedure; one that breaks lets it through at the end.
void TComboBox::ComboWndProc(TMessage& m, HWND child, WNDPROC oldProc) {
    switch (m.Msg) {
        case WM_SETFOCUS:
            if (TWinControl* form = FormOfControl(this); form && !FrameworkHost().FormFocusChanged(form, this)) return;
            break;
        case WM_KILLFOCUS:
            if (ControlState & cstFocusing) return;
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            AllowPrefixFind = true;
            // Key-down events are raised for keys that reach the edit; those sent to the list
            // window go straight on to its old procedure.
            if (child != ListWindow && DoKeyDown(m)) return;
            break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
            if (DoKeyUp(m)) return;
            break;
        case WM_CHAR:
            if (DoKeyPress(m)) return;
            // Enter and Esc close an open list and stop here, so the edit doesn't see them.
            if ((m.WParam == VK_RETURN || m.WParam == VK_ESCAPE) && GetDroppedDown()) {
                SetDroppedDown(false);
                return;
            }
            break;
        case WM_MOUSEMOVE: FrameworkHost().HintMouseMove(this, m); break;
        case WM_RBUTTONUP:
            if (PopupMenu && WindowHandle) {
                POINT p{MessageX(m), MessageY(m)};
                // The point is relative to the child window, but WndProc expects it relative to
                // the combo box, so it is converted before being passed on.
                MapWindowPoints(child, WindowHandle, &p, 1);
                m.LParam = PointToLParam(p.x, p.y);
                WndProc(m);
                return;
            }
            break;
        case WM_GETDLGCODE:
            m.Result = CallWindowProcW(oldProc, child, m.Msg, m.WParam, m.LParam);
            // While the list is open it needs Enter and Esc itself, so dialog navigation is told
            // to leave the keys alone.
            if (GetDroppedDown()) m.Result |= DLGC_WANTALLKEYS;
            return;
        // Keys reflected by the message loop arrive here through the property set in SubclassEdit
        // and are handled as the combo box's own.
        case FN_BASE + WM_KEYDOWN:
        case FN_BASE + WM_CHAR:
        case FN_BASE + WM_SYSKEYDOWN:
        case FN_BASE + WM_SYSCHAR: WndProc(m); return;
        default: break;
    }
    if (!oldProc) oldProc = &DefWindowProcW;
    m.Result = CallWindowProcW(oldProc, child, m.Msg, m.WParam, m.LParam);
    if (m.Msg == WM_LBUTTONDBLCLK && (ControlStyle & csDoubleClicks)) DblClick();
}

void TComboBox::WndProc(TMessage& m) {
    if (m.Msg >= WM_CTLCOLORMSGBOX && m.Msg <= WM_CTLCOLORSTATIC) {
        HDC dc = reinterpret_cast<HDC>(m.WParam);
        // The child windows ask for their colours here. Text and background colour go into their
        // device context, and the returned brush fills the rest; the brush stays owned by Brush.
        SetTextColor(dc, ColorToRGB(Font->Color));
        SetBkColor(dc, ColorToRGB(Brush->GetColor()));
        m.Result = reinterpret_cast<LRESULT>(Brush->GetHandle());
        return;
    }
    // The same closing keys as in ComboWndProc, for styles where the combo box window itself has
    // the focus and receives the characters.
    if (m.Msg == WM_CHAR) {
        if (DoKeyPress(m)) return;
        if ((m.WParam == VK_RETURN || m.WParam == VK_ESCAPE) && GetDroppedDown()) {
            SetDroppedDown(false);
            return;
        }
    }
    TWinControl::WndProc(m);
}

// Serves WM_DRAWITEM, WM_MEASUREITEM and WM_DELETEITEM alike. Drawing and measuring for this
// control happen in the FN_BASE handlers instead.
void TComboBox::WMDrawItem(TMessage& m) { DefaultHandler(m); }

void TComboBox::WMGetDlgCode(TMessage& m) {
    DefaultHandler(m);
    if (GetDroppedDown()) m.Result |= DLGC_WANTALLKEYS;
}

// Enter and Esc in the open list close it: they are no dialog keys then.
void TComboBox::FNKeyDownCombo(TMessage& m) {
    const uint16_t key = MessageKey(m);
    if ((key == VK_RETURN || key == VK_ESCAPE) && GetDroppedDown()) {
        m.Result = 0;
        return;
    }
    TWinControl::FNKeyDown(m);
}

void TComboBox::FMCancelModeCombo(TMessage& m) {
    // LParam names the control concerned; the list stays open when that is the combo box itself.
    if (reinterpret_cast<TControl*>(m.LParam) != this) SetDroppedDown(false);
}

void TComboBox::WMLButtonDownCombo(TMessage& m) {
    auto alive = AliveToken();
    TWinControl::WMLButtonDown(m);
    if (!*alive) return;
    auto* form = dynamic_cast<TForm*>(FormOfControl(this));
    // The base handler can capture the mouse. If the form's active control is still another one
    // after the click, the capture is given up so the mouse isn't held by a control that did not
    // become active.
    if (WindowHandle && GetCapture() == WindowHandle && form && form->GetActiveControl() != this)
        SetMouseCapture(false);
}

void TComboBox::FNCommand(TMessage& m) {
    // What the edit and list windows tell the combo box window is the
    // window's own business.
    if (const auto from = reinterpret_cast<HWND>(m.LParam); from && from != WindowHandle) {
        // Goes back under its plain number, so the window class can react to its own children, for
        // example turning an edit's change into CBN_EDITCHANGE.
        if (WindowHandle) m.Result = CallWindowProcW(DefWndProc, WindowHandle, WM_COMMAND, m.WParam, m.LParam);
        return;
    }
    auto alive = AliveToken();
    switch (HIWORD(m.WParam)) {
        case CBN_SELCHANGE: {
            if (!GetDroppedDown()) break;
            // Remembers a row reached with the keyboard in the open list. A negative GetKeyState
            // means the key is down; a selection change with none of these keys down is not
            // recorded. The inner break leaves just the key loop.
            for (int key : {VK_NEXT, VK_PRIOR, VK_END, VK_HOME, VK_UP, VK_DOWN}) {
                if (GetKeyState(key) < 0) {
                    PendingSelection = true;
                    PendingIndex = GetItemIndex();
                    break;
                }
            }
            break;
        }
        case CBN_DBLCLK: DblClick(); break;
        case CBN_SETFOCUS:
        case CBN_KILLFOCUS:
            HasFocus = HIWORD(m.WParam) == CBN_SETFOCUS;
            FocusMovedInDrop = true;
            break;
        case CBN_EDITCHANGE: Change(); break;
        case CBN_DROPDOWN: {
            // Cleared before DropDown and tested after it, so it tells whether an OnDropDown
            // handler moved the focus.
            FocusMovedInDrop = false;
            DropDown();
            if (!*alive) return;
            // Between 1 and DropDownCount: with a DropDownCount of 8, an empty list shows 1 row, 3
            // items show 3 and 20 items show 8.
            const int32_t rows = std::max(1, std::min(GetCount(), DropDownCount));
            if (HandleAllocated()) SendMessageW(WindowHandle, CB_SETMINVISIBLE, WPARAM(rows), 0);
            if (FocusMovedInDrop && HandleAllocated()) {
                // Posted, as the list is not open yet while this notification runs. If the focus
                // has left the combo box, the list is closed as well.
                PostMessageW(WindowHandle, WM_CANCELMODE, 0, 0);
                if (!HasFocus) PostMessageW(WindowHandle, CB_SHOWDROPDOWN, FALSE, 0);
            }
            // Each opening starts without a keyboard selection, so one left from an earlier
            // opening can't be committed.
            PendingSelection = false;
            break;
        }
        case CBN_SELENDOK: {
            if (Committing) break;
            const int32_t index = GetItemIndex();
            if (index < 0) break;
            // The text is set before Click and Change, so their handlers already see the chosen
            // item.
            SetTextBuf(Items->GetW(index));
            if (!*alive) return;
            Click();
            if (*alive) Change();
            break;
        }
        case CBN_SELENDCANCEL: {
            // Commits a keyboard selection when the list closes by cancelling: after Down to row 3
            // and a click elsewhere, row 3 is selected and Click and Change run as for a normal
            // choice. Without a recorded selection, cancelling changes nothing.
            if (!PendingSelection || !GetDroppedDown()) break;
            // Cleared before the handlers run, so another cancel notice arriving during them
            // doesn't commit the row twice.
            PendingSelection = false;
            Committing = true;
            SetItemIndex(PendingIndex);
            if (*alive) Click();
            if (*alive) Change();
            // The flag belongs to the file, not to the control, so it can and must be cleared even
            // when a handler has freed the combo box.
            Committing = false;
            break;
        }
        default: break;
    }
}

void TComboBox::FNDrawItem(TMessage& m) {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
    if (!item) return;
    // The canvas gives up any handle of its own and borrows the one from the message. Font and
    // brush are set afterwards, for that handle.
    Canvas->FreeHandle();
    Canvas->SetHandle(item->hDC);
    Canvas->SetFont(Font);
    Canvas->SetBrush(Brush);
    // An empty combo box reports an item of all one bits, which becomes -1 here: the background is
    // filled and no item is drawn.
    const int32_t index = int32_t(item->itemID);
    if (index >= 0 && (item->itemState & ODS_SELECTED)) {
        Canvas->Font->SetColor(int32_t(0x8000000E));   // highlight text
        Canvas->Brush->SetColor(int32_t(0x8000000D));  // highlight
    }
    if (index >= 0)
        DrawItem(index, item->rcItem, item->itemState);
    else
        Canvas->FillRect(item->rcItem);
    if (item->itemState & ODS_FOCUS) DrawFocusRect(item->hDC, &item->rcItem);
    // The device context belongs to the sender of the message, so the canvas must let go of it
    // before returning.
    Canvas->SetHandle(nullptr);
    m.Result = 1;
}

void TComboBox::FNMeasureItem(TMessage& m) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
    if (!item) return;
    // A handler starts from ItemHeight and may leave it as it is; for the styles that aren't
    // owner-drawn it is the answer.
    int32_t height = ItemHeight;
    if (Style == csOwnerDrawFixed || Style == csOwnerDrawVariable) MeasureItem(int32_t(item->itemID), height);
    // A negative height from a handler becomes 0; converted directly, -1 would turn into
    // 4294967295.
    item->itemHeight = UINT(std::max(height, 0));
    m.Result = 1;
}

const TMessageTable& TComboBox::Messages() {
    using C = TComboBox;
    // Entries with FN_BASE are notifications reflected back to the control; the plain numbers are
    // messages sent to its own window. Both exist for WM_DRAWITEM and WM_MEASUREITEM and lead to
    // different handlers.
    static const TMessageTable table(
            &TWinControl::Messages(),
            {On<&C::FNCommand>(FN_BASE + WM_COMMAND), On<&C::FNDrawItem>(FN_BASE + WM_DRAWITEM),
             On<&C::FNMeasureItem>(FN_BASE + WM_MEASUREITEM), On<&C::FNKeyDownCombo>(FN_BASE + WM_KEYDOWN),
             On<&C::WMGetDlgCode>(WM_GETDLGCODE), On<&C::WMDrawItem>(WM_DRAWITEM), On<&C::WMDrawItem>(WM_MEASUREITEM),
             On<&C::WMDrawItem>(WM_DELETEITEM), On<&C::WMLButtonDownCombo>(WM_LBUTTONDOWN),
             On<&C::FMCancelModeCombo>(FM_CANCELMODE)});
    return table;
}

}  // namespace vlx

namespace vlx {

namespace {
// A name's position is the ordinal of its style, so the order must follow the enumeration.
constexpr std::string_view kComboBoxStyleNames[] = {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed",
                                                    "csOwnerDrawVariable"};
const TEnumInfo kComboBoxStyleEnum{kComboBoxStyleNames};

TComponent* MakeComboBox(TComponent* owner) { return new TComboBox(owner); }
}  // namespace

const TClassInfo& TComboBox::ClassInfo() {
    // Ordinal properties go through setter functions, so that setting one has its effect on the
    // control; Items and the events are reached directly as fields.
    static const TPropInfo props[] = {
            OrdinalSetter<&TComboBox::SetDropDownCountProperty>("DropDownCount"),
            OrdinalSetter<&TComboBox::SetItemHeightProperty>("ItemHeight"),
            OrdinalSetter<&TComboBox::SetItemIndexProperty>("ItemIndex"),
            ObjectField<&TComboBox::Items>("Items"),
            OrdinalSetter<&TComboBox::SetSortedProperty>("Sorted", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalSetter<&TComboBox::SetStyleProperty>("Style", TPropKind::Enumeration, &kComboBoxStyleEnum),
            EventField<&TComboBox::OnChange>("OnChange"),
            EventField<&TComboBox::OnDrawItem>("OnDrawItem"),
            EventField<&TComboBox::OnMeasureItem>("OnMeasureItem"),
    };
    static const TClassInfo info{"TComboBox", &TWinControl::ClassInfo(), props, {}, {}, &MakeComboBox};
    return info;
}

}  // namespace vlx
