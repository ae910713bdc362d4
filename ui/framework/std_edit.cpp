// Single-line edits and memos over the window layer's "EDIT" windows, and
// the navigation and completion an edit gives its linked list box.

#include <algorithm>
#include <string>

#include "foundation/unicode.h"
#include "ui/framework/forms.h"
#include "ui/framework/std_controls.h"

namespace vlx {

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
    ControlStyle = csClickEvents | csDoubleClicks | csFixedHeight;
    SetBounds(Left, Top, 121, 25);
    // When AutoHeight is on, the 25 set above is just a starting value, which this call replaces
    // with a height measured from the font.
    ApplyAutoHeight();
    TabStop = true;
    ParentColor = false;
    Color = clWindow;
}

// Without AutoHeight this clears csFixedHeight, so FMFontChangedEdit no longer resizes the edit.
// Otherwise the height is the font's line height plus eight border widths: with a 1-pixel border
// and a tmHeight of 13 it becomes 21.
void TEdit::ApplyAutoHeight() {
    if (!AutoHeight) {
        ControlStyle &= ~csFixedHeight;
        return;
    }
    ControlStyle |= csFixedHeight;
    InitGraphics();
    HGDIOBJ old = SelectObject(ScreenDC, Font->GetHandle());
    TEXTMETRICW metrics{};
    GetTextMetricsW(ScreenDC, &metrics);
    // ScreenDC stays in use after this call, so the previous font goes back in before the edit's
    // font can be freed.
    SelectObject(ScreenDC, old);
    SetBounds(Left, Top, Width, 8 * GetSystemMetrics(SM_CYBORDER) + metrics.tmHeight);
}

void TEdit::SetMaxLength(int32_t value) {
    if (MaxLength == value) return;
    MaxLength = value;
    if (HandleAllocated()) ApplyMaxLength(value);
}

// The length is sent but not stored, so a window made later gets MaxLength again from CreateWnd.
// Zero, and any negative value clamped to it, means the control's own maximum.
void TEdit::ApplyMaxLength(int32_t length) {
    if (HandleAllocated()) SendMessageW(WindowHandle, EM_LIMITTEXT, WPARAM(std::max(length, 0)), 0);
}

void TEdit::SetReadOnly(bool value) {
    if (ReadOnly == value) return;
    ReadOnly = value;
    if (HandleAllocated()) SendMessageW(WindowHandle, EM_SETREADONLY, value ? TRUE : FALSE, 0);
}

void TEdit::SelectAll() {
    if (HandleAllocated()) SendMessageW(WindowHandle, EM_SETSEL, 0, LPARAM(-1));
}

void TEdit::ReplaceSel(std::u16string_view text) {
    // A string_view need not end in a zero, which EM_REPLACESEL expects, hence the copy.
    std::u16string buffer(text);
    SendMessageW(GetHandle(), EM_REPLACESEL, TRUE, LPARAM(buffer.c_str()));
}

// A negative position means the end of the text. Equal start and end values leave a caret without
// a selection.
void TEdit::SetCaretPos(int32_t pos) {
    HWND window = GetHandle();
    if (!window) return;
    if (pos < 0) pos = int32_t(GetWindowTextLengthW(window));
    SendMessageW(window, EM_SETSEL, WPARAM(pos), LPARAM(pos));
    SendMessageW(window, EM_SCROLLCARET, 0, 0);
}

void TEdit::GetSel(int32_t& start, int32_t& end) {
    DWORD s = 0, e = 0;
    if (HWND window = GetHandle()) SendMessageW(window, EM_GETSEL, WPARAM(&s), LPARAM(&e));
    start = int32_t(s);
    end = int32_t(e);
}

// Before the window exists just the flag flips; CreateParams and CreateWnd read it when the window
// is made.
void TEdit::TogglePasswordMode() {
    PasswordMode = !PasswordMode;
    if (!HandleAllocated()) return;
    SendMessageW(WindowHandle, EM_SETPASSWORDCHAR, PasswordMode ? u'*' : 0, 0);
    SetTextBuf(GetWideText());
}

void TEdit::Change() {
    // Changed() may run code that frees the edit, so the token is checked before OnChange is
    // touched.
    auto alive = AliveToken();
    Changed();
    if (*alive) OnChange(this);
}

void TEdit::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, u"EDIT");
    // The sunken edge of WS_EX_CLIENTEDGE takes the place of the plain border; keeping both would
    // draw two frames.
    params.Style &= ~WS_BORDER;
    params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
    if (PasswordMode) params.Style |= ES_PASSWORD;
    if (ReadOnly) params.Style |= ES_READONLY;
    params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TEdit::CreateWnd() {
    // While Creating is above zero, FNCommand ignores EN_CHANGE, so text set during creation is
    // not reported as an edit. The count must also drop on an exception, or later changes would
    // stay muted.
    ++Creating;
    try {
        TWinControl::CreateWnd();
    } catch (...) {
        --Creating;
        throw;
    }
    --Creating;
    if (!WindowHandle) return;
    // The limit is not a window style, so each new window has to be told about it again.
    SendMessageW(WindowHandle, EM_LIMITTEXT, WPARAM(std::max(MaxLength, 0)), 0);
    if (PasswordMode) SendMessageW(WindowHandle, EM_SETPASSWORDCHAR, u'*', 0);
    if (AutoHeight) ApplyAutoHeight();
}

void TEdit::DefaultHandler(TMessage& m) {
    // Passing this message on would bring up the EDIT window's built-in context menu besides
    // PopupMenu.
    if (m.Msg == WM_RBUTTONUP && PopupMenu) return;
    TWinControl::DefaultHandler(m);
}

void TEdit::WMSetFont(TMessage& m) {
    // The default handling comes first because the control may choose margins for the new font;
    // the zero margins set below then win. Multi-line edits keep theirs.
    DefaultHandler(m);
    if (HandleAllocated() && !(GetWindowLongPtrW(WindowHandle, GWL_STYLE) & ES_MULTILINE))
        SendMessageW(WindowHandle, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
}

void TEdit::FNCommand(TMessage& m) {
    if (HIWORD(m.WParam) == EN_CHANGE && Creating == 0) Change();
}

// Reports the change, then, with TruncatedHint on, makes the whole text the hint if it is wider
// than the edit. A text of 150 pixels in an edit 121 wide becomes the hint; one of 100 pixels
// clears it.
void TEdit::FMTextChanged(TMessage& m) {
    DefaultHandler(m);
    auto alive = AliveToken();
    Change();
    if (!*alive || !TruncatedHint) return;
    // The edit's own font measures what it shows.
    const std::u16string text = GetWideText();
    InitGraphics();
    HGDIOBJ old = SelectObject(ScreenDC, Font->GetHandle());
    SIZE size{};
    GetTextExtentPoint32W(ScreenDC, text.c_str(), int(std::min<size_t>(text.size(), INT32_MAX)), &size);
    SelectObject(ScreenDC, old);
    Hint = size.cx > Width ? Utf16ToUtf8(text) : std::string();
}

void TEdit::FMFontChangedEdit(TMessage& m) {
    TWinControl::FMFontChanged(m);
    // During loading the height is left alone, so a font read from the form's data does not resize
    // the edit.
    if ((ControlStyle & csFixedHeight) && !(State & csLoading)) ApplyAutoHeight();
}

void TEdit::FMEnterEdit(TMessage& m) {
    // With the left button down the focus comes from a click, which should place the caret and not
    // select everything.
    if (AutoSelect && !(ControlState & cstLButtonDown) && HandleAllocated())
        SendMessageW(WindowHandle, EM_SETSEL, 0, LPARAM(-1));
    TWinControl::FMEnter(m);
}

// The base handler runs first so that the typed character is already in the text when the list is
// searched. Codes below 32, such as Backspace, are not completed; otherwise a deleted ending would
// come straight back.
void TEdit::WMCharEdit(TMessage& m) {
    auto alive = AliveToken();
    TWinControl::WMChar(m);
    if (!*alive || !(ControlStyle & csAutoCompleteFromList) || !LinkedListBox || (m.WParam & 0xFFFF) < 32) return;
    const std::u16string typed = GetWideText();
    const int32_t found = LinkedListBox->Items->IndexOfPrefixW(typed);
    if (found < 0) return;
    LinkedListBox->SetItemIndex(found);
    LinkedListBox->Click();
    // Selects from the end of the typed part to the end of the text. If the click's handlers put
    // "abc" into the edit after "ab" was typed, the "c" is selected and the next key replaces it.
    // Posting lets the current message finish first.
    if (*alive && HandleAllocated()) PostMessageW(WindowHandle, EM_SETSEL, WPARAM(typed.size()), LPARAM(-1));
}

void TEdit::KeyDown(uint16_t& key, TShiftState shift) {
    auto alive = AliveToken();
    TWinControl::KeyDown(key, shift);
    // A zero key means that the base class or a handler has consumed it.
    if (key == 0 || !*alive) return;
    if (NavigateLinkedList(key, shift)) key = 0;
}

// Handles plain Up, Down, Page Up and Page Down, and Home and End with Ctrl; plain Home and End
// still move the caret. For these keys the result is true even when the list cannot move further,
// so the edit does not act on them.
bool TEdit::NavigateLinkedList(uint16_t key, TShiftState shift) {
    TListBox* list = LinkedListBox;
    if (!list) return false;
    const TShiftState keys = shift & (ssShift | ssCtrl | ssAlt);
    const bool homeOrEnd = key == VK_HOME || key == VK_END;
    if (!((keys == 0 && !homeOrEnd) || (keys == ssCtrl && homeOrEnd))) return false;
    if (key != VK_PRIOR && key != VK_NEXT && !homeOrEnd && key != VK_UP && key != VK_DOWN) return false;

    const int32_t itemHeight = std::max(list->GetItemHeight(), 1);
    const int32_t rows = std::max(list->Height / itemHeight, 1);
    const int32_t cur = list->GetItemIndex();
    const int32_t top = list->GetTopIndex();
    const int32_t last = list->GetCount() - 1;
    auto alive = AliveToken();
    // The current item is out of view or there is none, so the first visible row is taken instead
    // of a step. With top 5 and 4 rows, items 5 to 8 count as visible. This branch sets the text
    // itself and does not call Click.
    if (cur < top || cur >= top + rows) {
        list->SetItemIndex(top);
        if (top >= 0 && top <= last) SetWideText(list->Items->GetW(top));
    } else {
        const std::u16string text = GetWideText();
        const int32_t i = list->Items->IndexOfW(text);
        bool same = false;
        if (cur >= 0 && cur <= last) {
            const std::u16string current = list->Items->GetW(cur);
            same = current == text || (!list->Items->CaseSensitive &&
                                       list->Items->CompareW(current, text, TStrings::TCompare::WithoutCase) == 0);
        }
        // The text names an item other than the current one, so the selection first catches up
        // with the text; the next key press steps from there.
        if (i >= 0 && !same) {
            list->SetItemIndex(i);
        } else {
            int32_t next = -1;
            int32_t newTop = -1;
            switch (key) {
                case VK_PRIOR:
                    // A page is one row short of the visible rows, so one row of context remains:
                    // from item 10 with 4 rows, Page Up goes to 7 and Page Down to 13.
                    if (cur > 0) next = newTop = std::max(cur - rows + 1, 0);
                    break;
                case VK_UP:
                    if (cur > 0) next = cur - 1;
                    break;
                case VK_DOWN:
                    if (cur < last) next = cur + 1;
                    break;
                case VK_NEXT:
                    if (cur < last) next = newTop = std::min(last, cur + rows - 1);
                    break;
                case VK_END:
                    if (cur < last) next = newTop = last;
                    break;
                case VK_HOME:
                    if (cur > 0) next = newTop = 0;
                    break;
                default: break;
            }
            if (next >= 0) {
                // Selecting by message raises no LBN_SELCHANGE, so Click is called by hand to tell
                // the list's handlers.
                list->SetItemIndex(next);
                if (newTop >= 0) list->SetTopIndex(newTop);
                list->Click();
            }
        }
    }
    if (*alive && HandleAllocated()) PostMessageW(WindowHandle, EM_SETSEL, 0, LPARAM(-1));
    return true;
}

const TMessageTable& TEdit::Messages() {
    using C = TEdit;
    static const TMessageTable table(&TWinControl::Messages(),
                                     {On<&C::FNCommand>(FN_BASE + WM_COMMAND), On<&C::FMTextChanged>(FM_TEXTCHANGED),
                                      On<&C::FMFontChangedEdit>(FM_FONTCHANGED), On<&C::FMEnterEdit>(FM_ENTER),
                                      On<&C::WMSetFont>(WM_SETFONT), On<&C::WMCharEdit>(WM_CHAR)});
    return table;
}

// ---------------------------------------------------------------- TMemo

TMemo::TMemo(TComponent* owner) : TEdit(owner) {
    // TEdit's constructor has already run with the single-line defaults, so the automatic height
    // is undone here before the memo gets its own size.
    AutoHeight = false;
    ControlStyle &= ~csFixedHeight;
    SetBounds(Left, Top, 185, 89);
}

void TMemo::SetScrollBars(TScrollStyle value) {
    if (ScrollBars == value) return;
    ScrollBars = value;
    // Scroll bars are set through styles in CreateParams, so the window is made again to apply
    // them.
    RecreateWnd();
}

void TMemo::CreateParams(TCreateParams& params) {
    TEdit::CreateParams(params);
    // Without this style, a memo that has no horizontal scroll bar wraps its lines at the window's
    // edge.
    params.Style &= ~ES_AUTOHSCROLL;
    params.Style |= ES_MULTILINE;
    if (ScrollBars == ssHorizontal || ScrollBars == ssBoth) params.Style |= WS_HSCROLL;
    if (ScrollBars == ssVertical || ScrollBars == ssBoth) params.Style |= WS_VSCROLL;
}

void TMemo::KeyPress(char16_t& key) {
    TEdit::KeyPress(key);
    // The base class sees the key first; Enter is then dropped, since a read-only memo cannot take
    // a line break.
    if (ReadOnly && key == u'\r') key = 0;
}

void TMemo::WMGetDlgCode(TMessage& m) {
    DefaultHandler(m);
    // Leaves Tab to the dialog for moving the focus. A read-only memo also gives up its claim to
    // all keys, so Enter and Escape can reach the dialog's buttons.
    m.Result &= ~LRESULT(DLGC_WANTTAB);
    if (ReadOnly) m.Result &= ~LRESULT(DLGC_WANTALLKEYS);
}

const TMessageTable& TMemo::Messages() {
    static const TMessageTable table(&TEdit::Messages(), {On<&TMemo::WMGetDlgCode>(WM_GETDLGCODE)});
    return table;
}

}  // namespace vlx
