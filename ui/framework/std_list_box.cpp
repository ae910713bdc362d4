// List boxes over the window layer's "LISTBOX" windows: items kept in the
// window (parked while it has none), selection, owner drawing, the no-data
// mode and automatic dragging that keeps a multiple selection.

#include <algorithm>
#include <string>

#include "foundation/numeric.h"
#include "foundation/unicode.h"
#include "ui/framework/app.h"
#include "ui/framework/forms.h"
#include "ui/framework/framework_host.h"
#include "ui/framework/std_controls.h"

namespace vlx {

// ---------------------------------------------------------------- TListBoxStrings

TListBoxStrings::TListBoxStrings(TListBox* listBox) : ListBox(listBox) { Wide = 1; }

// Asking for the count may create the window, because ItemsWindow makes it on demand. With no
// window possible, the parked list answers, and without one the count is 0.
int32_t TListBoxStrings::GetCount() const {
    if (HWND window = ListBox->ItemsWindow()) {
        LRESULT n = SendMessageW(window, LB_GETCOUNT, 0, 0);
        return n < 0 ? 0 : int32_t(n);
    }
    return ListBox->SavedItems ? ListBox->SavedItems->GetCount() : 0;
}

std::u16string TListBoxStrings::GetW(int32_t index) const {
    HWND window = ListBox->ItemsWindow();
    if (!window) {
        TStringList* parked = ListBox->SavedItems;
        return parked && index >= 0 && index < parked->GetCount() ? parked->GetW(index) : std::u16string();
    }
    const LRESULT length = SendMessageW(window, LB_GETTEXTLEN, WPARAM(index), 0);
    // An empty item, a bad index and a list in no-data mode all give an empty string; in no-data
    // mode the window holds no text to fetch.
    if (length <= 0 || ListBox->VirtualData) return {};
    // The extra character takes the terminating zero that LB_GETTEXT writes. The resize below cuts
    // it off again and turns a failed read into an empty string.
    std::u16string text(size_t(length) + 1, u'\0');
    const LRESULT got = SendMessageW(window, LB_GETTEXT, WPARAM(index), LPARAM(text.data()));
    text.resize(got < 0 ? 0 : std::min(size_t(got), size_t(length)));
    return text;
}

void* TListBoxStrings::GetObject(int32_t index) const { return ListBox->GetItemData(index); }

void TListBoxStrings::PutObject(int32_t index, void* object) { ListBox->SetItemData(index, object); }

// Redrawing is switched off for the time of an update, so nothing added meanwhile is painted; the
// closing Repaint shows the result in one go.
void TListBoxStrings::SetUpdateState(bool updating) {
    if (!ListBox->HandleAllocated()) return;
    SendMessageW(ListBox->WindowHandle, WM_SETREDRAW, updating ? FALSE : TRUE, 0);
    if (!updating) ListBox->Repaint();
}

int32_t TListBoxStrings::AddW(std::u16string_view w) {
    if (HWND window = ListBox->ItemsWindow()) {
        std::u16string text(w);
        // In a sorted list the new item may land anywhere, so callers must use the returned
        // position and not the old count. Both error codes of the control are negative and become
        // -1.
        const LRESULT at = SendMessageW(window, LB_ADDSTRING, 0, LPARAM(text.c_str()));
        return at < 0 ? -1 : int32_t(at);
    }
    return ListBox->ParkedItems()->AddW(w);
}

void TListBoxStrings::Clear() {
    if (HWND window = ListBox->ItemsWindow())
        SendMessageW(window, LB_RESETCONTENT, 0, 0);
    else if (ListBox->SavedItems)
        ListBox->SavedItems->Clear();
}

void TListBoxStrings::Delete(int32_t index) { ListBox->DeleteString(index); }

void TListBoxStrings::InsertW(int32_t index, std::u16string_view w) {
    if (HWND window = ListBox->ItemsWindow()) {
        std::u16string text(w);
        // LB_INSERTSTRING puts the item exactly at the index, even in a sorted list, and -1
        // appends. The parked list below accepts 0 up to its count and ignores other indexes.
        SendMessageW(window, LB_INSERTSTRING, WPARAM(index), LPARAM(text.c_str()));
        return;
    }
    TStringList* parked = ListBox->ParkedItems();
    if (index >= 0 && index <= parked->GetCount()) parked->InsertW(index, w);
}

// ---------------------------------------------------------------- TListBox

TListBox::TListBox(TComponent* owner) : TWinControl(owner) {
    ControlStyle = csDoubleClicks;
    SetBounds(Left, Top, 121, 97);
    TabStop = true;
    ParentColor = false;
    Color = clWindow;
    Items = new TListBoxStrings(this);
    Canvas = new TControlCanvas();
    Canvas->SetControl(this);
}

TListBox::~TListBox() {
    delete Canvas;
    Canvas = nullptr;
    delete Items;
    Items = nullptr;
    // Parked items still exist here when the window was destroyed and not made again; CreateWnd
    // would otherwise have taken them over.
    delete SavedItems;
    SavedItems = nullptr;
}

// Decides where the items live. It creates the window on demand, but returns nullptr during
// destruction or without a parent, and the callers then fall back to the parked items and saved
// indexes.
HWND TListBox::ItemsWindow() {
    if (WindowHandle) return WindowHandle;
    if (IsDestroying() || (!Parent && !ParentWindow)) return nullptr;
    return GetHandle();
}

TStringList* TListBox::ParkedItems() {
    if (!SavedItems) {
        SavedItems = new TStringList();
        SavedItems->Wide = 1;
    }
    return SavedItems;
}

// ---- index and selection

int32_t TListBox::GetItemIndex() {
    if (HWND window = ItemsWindow()) {
        // In a multi-select list this is the item with the caret, which need not be selected.
        const LRESULT at = SendMessageW(window, LB_GETCURSEL, 0, 0);
        return at < 0 ? -1 : int32_t(at);
    }
    return SavedItemIndex;
}

void TListBox::SetItemIndex(int32_t index) {
    if (GetItemIndex() == index) {
        // In a multi-select list the caret may already be on the index with nothing selected, so
        // the call is skipped just when some item is selected. For a negative index there is
        // nothing to do.
        if (!MultiSelect || index < 0) return;
        if (GetSelCount() > 0) return;
    }
    HWND window = ItemsWindow();
    if (!window) {
        // Kept until CreateWnd applies it to the new window.
        SavedItemIndex = index;
        return;
    }
    if (!MultiSelect) {
        SendMessageW(window, LB_SETCURSEL, WPARAM(index), 0);
        return;
    }
    // Exactly item index selected, with the caret on it.
    SendMessageW(window, LB_SETSEL, FALSE, LPARAM(-1));
    // A negative index stops after the clearing above and leaves nothing selected.
    if (index >= 0) SendMessageW(window, LB_SETSEL, TRUE, LPARAM(index));
}

int32_t TListBox::GetSelCount() {
    HWND window = ItemsWindow();
    if (!window) return 0;
    const LRESULT n = SendMessageW(window, LB_GETSELCOUNT, 0, 0);
    // A single-select list answers LB_GETSELCOUNT with an error, so its count is derived from the
    // current item: 1 or 0.
    return n < 0 ? (GetItemIndex() >= 0 ? 1 : 0) : int32_t(n);
}

bool TListBox::GetSelected(int32_t index) {
    HWND window = ItemsWindow();
    // LB_GETSEL gives a positive value for a selected item, 0 for an unselected one and a negative
    // one for a bad index, so a bad index reads as not selected.
    return window && SendMessageW(window, LB_GETSEL, WPARAM(index), 0) > 0;
}

void TListBox::SetSelected(int32_t index, bool value) {
    // An index of -1 applies the value to all items. The message works in multi-select lists.
    if (HWND window = ItemsWindow()) SendMessageW(window, LB_SETSEL, value ? TRUE : FALSE, LPARAM(index));
}

int32_t TListBox::GetTopIndex() {
    if (HWND window = ItemsWindow()) return int32_t(SendMessageW(window, LB_GETTOPINDEX, 0, 0));
    return SavedTopIndex;
}

void TListBox::SetTopIndex(int32_t index) {
    if (GetTopIndex() == index) return;
    if (HWND window = ItemsWindow())
        SendMessageW(window, LB_SETTOPINDEX, WPARAM(index), 0);
    else
        SavedTopIndex = index;
}

void TListBox::SetVirtualCount(int32_t count) {
    // The count is remembered because CreateWnd has to send it to each new window of a no-data
    // list.
    virtualCount = std::max(count, 0);
    if (HWND window = ItemsWindow()) SendMessageW(window, LB_SETCOUNT, WPARAM(virtualCount), 0);
}

std::u16string TListBox::GetSelectedText() {
    const int32_t i = GetItemIndex();
    return i >= 0 ? Items->GetW(i) : std::u16string();
}

std::string TListBox::GetSelectedUtf8Text() { return Utf16ToUtf8(GetSelectedText()); }

void* TListBox::GetSelectedObject() {
    const int32_t i = GetItemIndex();
    return i >= 0 ? GetItemData(i) : nullptr;
}

void TListBox::SelectObject(void* object) { SetItemIndex(Items->IndexOfObject(object)); }

void TListBox::SelectObjectOrFirst(void* object) { SelectIndexOrFirst(Items->IndexOfObject(object)); }

// A negative index, as from a failed search, falls back to the first item.
void TListBox::SelectIndexOrFirst(int32_t index) { SetItemIndex(index < 0 ? 0 : index); }

// ---- geometry

int32_t TListBox::ItemAtPos(POINT point) {
    HWND window = ItemsWindow();
    if (!window) return -1;
    RECT client = GetClientRect();
    if (!PtInRect(&client, point)) return -1;
    const int32_t count = GetCount();
    // Starts at the first visible item, since earlier ones cannot be under a point inside the
    // client area.
    for (int32_t i = std::max(GetTopIndex(), 0); i < count; ++i) {
        RECT r{};
        if (SendMessageW(window, LB_GETITEMRECT, WPARAM(i), LPARAM(&r)) == LB_ERR) break;
        if (PtInRect(&r, point)) return i;
        // This item already begins below the client area, so the search ends instead of running
        // through a long list.
        if (r.top > client.bottom) break;
    }
    return -1;
}

void TListBox::ItemRect(int32_t index, RECT& rect) {
    rect = RECT{};
    HWND window = ItemsWindow();
    if (!window) return;
    const int32_t count = GetCount();
    if (index < count || index == 0) {
        SendMessageW(window, LB_GETITEMRECT, WPARAM(index), LPARAM(&rect));
    } else if (index == count) {
        // The index just past the end gets the place where a new item would go: if the last item
        // spans 40 to 60, the result spans 60 to 80. Larger indexes leave the rectangle empty.
        SendMessageW(window, LB_GETITEMRECT, WPARAM(count - 1), LPARAM(&rect));
        OffsetRect(&rect, 0, rect.bottom - rect.top);
    }
}

// The row is not checked against the count, so it can lie past the last item. With top index 5,
// rows of 20 and the cursor at y 45 it is 5 + 2 = 7.
int32_t TListBox::RowAtCursor() { return GetTopIndex() + ClientCursorPos().y / std::max(GetItemHeight(), 1); }

// Finds the top index that brings an item into view with the least scrolling. With top 10 and 5
// rows, item 8 gives 8, item 12 keeps 10, and item 17 gives 13, which makes it the last visible
// row.
int32_t TListBox::TopIndexToShow(int32_t index) {
    const int32_t top = GetTopIndex();
    if (index < top) return index;
    const int32_t rows = std::max(GetClientHeight() / std::max(GetItemHeight(), 1), 1);
    if (index >= top + rows) return index - rows + 1;
    return top;
}

int32_t TListBox::HeightForRows(int32_t rows) {
    const int32_t itemHeight = GetItemHeight();
    // A control without any size has no client area to compare with, so it first gets room for at
    // least one item; the difference below is then the real frame height.
    if (Width == 0 || Height == 0)
        SetClientSize(std::max(GetClientWidth(), itemHeight), std::max(GetClientHeight(), itemHeight));
    // Frame height plus the rows: a height of 97 with a client height of 93 leaves 4, so 5 rows of
    // 16 need 84.
    return Height - GetClientHeight() + rows * itemHeight;
}

int32_t TListBox::GetItemHeight() {
    // A standard list sets its row height from its font, so the window is asked for the first
    // item's rectangle. Owner-drawn lists, and lists that give no usable rectangle, use
    // ItemHeight.
    if (Style == lbStandard && HandleAllocated()) {
        RECT r{};
        if (SendMessageW(WindowHandle, LB_GETITEMRECT, 0, LPARAM(&r)) != LB_ERR && r.bottom > r.top)
            return r.bottom - r.top;
    }
    return ItemHeight;
}

// ---- setters

void TListBox::SetColumns(int32_t value) {
    if (Columns == value) return;
    // Having columns at all is a window style and needs a new window, while going from 2 to 3
    // columns just changes the column width.
    const bool recreate = (Columns == 0) != (value == 0);
    Columns = value;
    if (recreate)
        RecreateWnd();
    else
        ApplyColumnWidth();
}

void TListBox::ApplyColumnWidth() {
    // With a width of 124 and 3 columns each column gets (124 - 4) / 3 = 40 pixels.
    if (Columns > 0 && Width > 0 && HandleAllocated())
        SendMessageW(WindowHandle, LB_SETCOLUMNWIDTH, WPARAM((Width - 4) / Columns), 0);
}

void TListBox::SetItemHeight(int32_t value) {
    if (value <= 0 || value == ItemHeight) return;
    ItemHeight = value;
    // The window asks for its item height through FNMeasureItem as it is created, so a new window
    // picks up the new value.
    RecreateWnd();
}

void TListBox::SetStyle(TListBoxStyle value) {
    if (Style == value) return;
    Style = value;
    // The style is fixed when the window is made. Recreating keeps the items, because DestroyWnd
    // parks them and CreateWnd puts them back.
    RecreateWnd();
}

void TListBox::SetMultiSelect(bool value) {
    if (MultiSelect == value) return;
    MultiSelect = value;
    RecreateWnd();
}

void TListBox::SetExtendedSelect(bool value) {
    if (ExtendedSelect == value) return;
    ExtendedSelect = value;
    RecreateWnd();
}

void TListBox::SetSorted(bool value) {
    if (Sorted == value) return;
    Sorted = value;
    // Items added back to a window with LBS_SORT are sorted on the way in. Switching sorting off
    // keeps the order they had.
    RecreateWnd();
}

// ---- dynamic operations

void* TListBox::GetItemData(int32_t index) {
    if (HWND window = ItemsWindow()) {
        const LRESULT data = SendMessageW(window, LB_GETITEMDATA, WPARAM(index), 0);
        // LB_ERR is -1, so a stored value of -1 cannot be told from a failure and also reads as
        // nullptr.
        return data == LB_ERR ? nullptr : reinterpret_cast<void*>(data);
    }
    TStringList* parked = SavedItems;
    return parked && index >= 0 && index < parked->GetCount() ? parked->GetObject(index) : nullptr;
}

void TListBox::SetItemData(int32_t index, void* data) {
    if (HWND window = ItemsWindow()) {
        SendMessageW(window, LB_SETITEMDATA, WPARAM(index), reinterpret_cast<LPARAM>(data));
        return;
    }
    TStringList* parked = SavedItems;
    if (parked && index >= 0 && index < parked->GetCount()) parked->PutObject(index, data);
}

void TListBox::DeleteString(int32_t index) {
    if (HWND window = ItemsWindow()) {
        SendMessageW(window, LB_DELETESTRING, WPARAM(index), 0);
        return;
    }
    TStringList* parked = SavedItems;
    if (parked && index >= 0 && index < parked->GetCount()) parked->Delete(index);
}

void TListBox::SelectAll() {
    const int32_t count = GetCount();
    // Every item, also beyond the 16-bit range of LB_SELITEMRANGE.
    if (count > 0 && HandleAllocated()) SendMessageW(WindowHandle, LB_SETSEL, TRUE, LPARAM(-1));
}

void TListBox::DrawItem(int32_t index, RECT rect, TOwnerDrawState state) {
    // A handler takes over the whole item, including its background; the default drawing below is
    // skipped.
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    Canvas->FillRect(rect);
    if (index < GetCount()) {
        // Two pixels at 96 dpi, scaled with the screen: at 144 dpi the inset is 3. An unknown
        // resolution counts as 96.
        const int32_t inset = MulDiv(2, ScreenLogPixels > 0 ? ScreenLogPixels : 96, 96);
        Canvas->TextOut(rect.left + inset, rect.top + (GetItemHeight() - Canvas->TextHeight()) / 2, Items->GetW(index));
    }
}

void TListBox::MeasureItem(int32_t index, int32_t& height) { OnMeasureItem(this, index, height); }

void TListBox::Loaded() {
    TWinControl::Loaded();
    // The loaded height is in unscaled units and is converted once here; values given to
    // SetItemHeight are used as they are.
    ItemHeight = ScaleUI(ItemHeight);
}

void TListBox::CreateParams(TCreateParams& params) {
    TWinControl::CreateParams(params);
    CreateSubClass(params, u"LISTBOX");
    params.Style &= ~WS_BORDER;
    // Without LBS_NOTIFY the window would not report selection changes and double clicks, and
    // FNCommand would not get them.
    params.Style |= WS_HSCROLL | WS_VSCROLL | LBS_NOTIFY;
    // A no-data list stores neither texts nor item data, just a count, so its drawing code must
    // supply the content.
    params.Style |= VirtualData ? LBS_NODATA : LBS_HASSTRINGS;
    if (Style == lbOwnerDrawFixed) params.Style |= LBS_OWNERDRAWFIXED;
    if (Style == lbOwnerDrawVariable) params.Style |= LBS_OWNERDRAWVARIABLE;
    if (Sorted) params.Style |= LBS_SORT;
    if (MultiSelect) params.Style |= ExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    if (NoIntegralHeight) params.Style |= LBS_NOINTEGRALHEIGHT;
    if (Columns > 0) params.Style |= LBS_MULTICOLUMN;
    params.ExStyle |= WS_EX_CLIENTEDGE;
    // Without these class styles a change of size does not repaint the whole list, which reduces
    // flicker.
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TListBox::CreateWnd() {
    // Creation can change the size, as a list box without LBS_NOINTEGRALHEIGHT rounds its height
    // to whole rows. The wanted size is therefore noted first and applied again afterwards.
    const int32_t width = Width;
    const int32_t height = Height;
    TWinControl::CreateWnd();
    if (!WindowHandle) return;
    SetWindowPos(WindowHandle, nullptr, Left, Top, width, height, SWP_NOACTIVATE | SWP_NOZORDER);
    ApplyColumnWidth();
    if (VirtualData && virtualCount > 0) SendMessageW(WindowHandle, LB_SETCOUNT, WPARAM(virtualCount), 0);
    if (SavedItems) {
        TStringList* parked = SavedItems;
        // The parked list is detached before the refill, so from here on the window alone holds
        // the items; the local pointer owns the old list and frees it below.
        SavedItems = nullptr;
        Items->BeginUpdate();
        if (!VirtualData) {
            for (int32_t i = 0; i < parked->GetCount(); ++i) {
                // The object goes to the position the window returned, which in a sorted list can
                // differ from i.
                const int32_t at = Items->AddW(parked->GetW(i));
                if (void* object = parked->GetObject(i); object && at >= 0) SetItemData(at, object);
            }
        }
        Items->EndUpdate();
        delete parked;
    }
    // The saved indexes refer to existing items, so they can be applied only after the items or
    // the virtual count are back.
    SetTopIndex(SavedTopIndex);
    SetItemIndex(SavedItemIndex);
}

void TListBox::DestroyWnd() {
    // Copies texts and item data out while the window can still be read. A no-data list has
    // nothing to copy; its count stays in virtualCount.
    if (WindowHandle && !VirtualData) {
        const int32_t count = GetCount();
        if (count > 0) {
            delete SavedItems;
            SavedItems = nullptr;
            TStringList* parked = ParkedItems();
            parked->SetCapacity(count);
            for (int32_t i = 0; i < count; ++i) parked->AddObjectW(Items->GetW(i), GetItemData(i));
        }
    }
    if (WindowHandle) {
        // Both must be read before the base class destroys the window, after which these getters
        // could no longer ask it.
        SavedTopIndex = GetTopIndex();
        SavedItemIndex = GetItemIndex();
    }
    TWinControl::DestroyWnd();
}

void TListBox::WndProc(TMessage& m) {
    // With automatic dragging, a press on the list itself goes straight to its message handler, so
    // that WMLButtonDownList can settle the selection before a drag begins. As the base WndProc is
    // bypassed, the button state is set here. Presses over a child control take the normal way.
    if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && DragMode == 1 && !Dragging() &&
        !ControlAtPos(POINT{MessageX(m), MessageY(m)}, false)) {
        ControlState |= cstLButtonDown;
        Dispatch(m);
        return;
    }
    TWinControl::WndProc(m);
}

void TListBox::WMLButtonDownList(TMessage& m) {
    // Taken before the press is handled, so it holds the item that was current before the click.
    MouseDownIndex = GetItemIndex();
    const TShiftState shift = ShiftStateFromKeys(m.WParam);
    const bool shiftHeld = (shift & ssShift) != 0;
    const bool ctrlHeld = (shift & ssCtrl) != 0;
    // A press on an already selected item starts the drag without reaching the list box, which
    // would reduce a multiple selection to that one item. Shift without Ctrl extends a selection
    // and so takes the normal path.
    if (DragMode == 1 && MultiSelect && (!shiftHeld || ctrlHeld)) {
        const int32_t item = ItemAtPos(POINT{MessageX(m), MessageY(m)});
        if (item >= 0 && GetSelected(item)) {
            BeginDrag(false);
            return;
        }
    }
    auto alive = AliveToken();
    TWinControl::WMLButtonDown(m);
    if (!*alive) return;
    // The item under the cursor is now selected and can be dragged. In a multi-select list, a
    // press with Shift or Ctrl that gets here just changes the selection.
    if (DragMode == 1 && !(MultiSelect && (shiftHeld || ctrlHeld))) BeginDrag(false);
}

void TListBox::WMMouseMoveList(TMessage& m) {
    if (TruncatedHint) {
        const int32_t item = ItemAtPos(POINT{MessageX(m), MessageY(m)});
        bool cut = false;
        std::u16string text;
        if (item >= 0) {
            text = Items->GetW(item);
            Canvas->SetFont(Font);
            int32_t room = GetClientWidth();
            // The product is taken in 64 bits because a no-data list can claim a huge count: 200
            // million items of 16 pixels would overflow 32 bits.
            if (int64_t(GetCount()) * GetItemHeight() > GetClientHeight()) room -= GetSystemMetrics(SM_CXVSCROLL);
            cut = Canvas->TextWidth(text) > room;
        }
        if (cut) {
            Hint = Utf16ToUtf8(text);
        } else {
            // The item fits, or there is none under the cursor, so a hint still showing for
            // another item has to go.
            Hint.clear();
            if (TApp* app = Application()) app->CancelHint();
        }
    }
    TWinControl::WMMouseMove(m);
}

void TListBox::WMSizeList(TMessage& m) {
    TWinControl::WMSize(m);
    // The column width is derived from Width, so it follows each size change.
    ApplyColumnWidth();
}

void TListBox::FNCommand(TMessage& m) {
    switch (HIWORD(m.WParam)) {
        // The window sends this for the user's actions, not for SetItemIndex. Changed may free the
        // list, hence the check before Click.
        case LBN_SELCHANGE: {
            auto alive = AliveToken();
            Changed();
            if (*alive) Click();
            break;
        }
        case LBN_DBLCLK: DblClick(); break;
        default: break;
    }
}

void TListBox::FNDrawItem(TMessage& m) {
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
    if (!item) return;
    // The canvas borrows the DC of the message for this one item; its own handle is released
    // first, and the borrowed one is detached before returning because it belongs to the system.
    Canvas->FreeHandle();
    Canvas->SetHandle(item->hDC);
    Canvas->SetFont(Font);
    Canvas->SetBrush(Brush);
    const int32_t index = int32_t(item->itemID);
    // An item id of -1 comes when an empty list has to show the focus; it is then filled with the
    // plain background.
    if (index >= 0 && (item->itemState & ODS_SELECTED)) {
        Canvas->Font->SetColor(int32_t(0x8000000E));   // highlight text
        Canvas->Brush->SetColor(int32_t(0x8000000D));  // highlight
    }
    if (index >= 0)
        DrawItem(index, item->rcItem, item->itemState);
    else
        Canvas->FillRect(item->rcItem);
    // DrawFocusRect inverts pixels, so it comes last; filling the background afterwards would wipe
    // it out.
    if ((item->itemState & ODS_FOCUS) && !NoFocusRect) DrawFocusRect(item->hDC, &item->rcItem);
    Canvas->SetHandle(nullptr);
    m.Result = 1;
}

void TListBox::FNMeasureItem(TMessage& m) {
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
    if (!item) return;
    int32_t height = ItemHeight;
    // A variable-height list asks for each item, so MeasureItem may change the height per index;
    // other styles use ItemHeight for all.
    if (Style == lbOwnerDrawVariable) MeasureItem(int32_t(item->itemID), height);
    item->itemHeight = UINT(std::max(height, 0));
    m.Result = 1;
}

void TListBox::FNKeyDownList(TMessage& m) {
    const uint16_t key = MessageKey(m);
    const TShiftState shift = ShiftStateFromKeyData(m.LParam) & (ssShift | ssCtrl | ssAlt);
    if (SelectAllOnCtrlA && key == 'A' && shift == ssCtrl) {
        if (GetCount() > 0) {
            auto alive = AliveToken();
            SelectAll();
            // Selecting by message sends no LBN_SELCHANGE, so the handlers are told through Click,
            // unless the list is gone by then.
            if (*alive) Click();
        }
        m.Result = 1;
        return;
    }
    // Enter acts as a double click, so a handler for choosing an item serves both; the key does
    // not go on to the base class.
    if (EnterDblClick && key == VK_RETURN) {
        DblClick();
        m.Result = 1;
        return;
    }
    TWinControl::FNKeyDown(m);
}

const TMessageTable& TListBox::Messages() {
    using C = TListBox;
    // Built once on the first call, with the TWinControl table as the parent that covers messages
    // not listed here.
    static const TMessageTable table(
            &TWinControl::Messages(),
            {On<&C::FNCommand>(FN_BASE + WM_COMMAND), On<&C::FNDrawItem>(FN_BASE + WM_DRAWITEM),
             On<&C::FNMeasureItem>(FN_BASE + WM_MEASUREITEM), On<&C::FNKeyDownList>(FN_BASE + WM_KEYDOWN),
             On<&C::WMLButtonDownList>(WM_LBUTTONDOWN), On<&C::WMMouseMoveList>(WM_MOUSEMOVE),
             On<&C::WMSizeList>(WM_SIZE)});
    return table;
}

}  // namespace vlx
