/*
 * Gives list boxes a separate scroll bar control in place of the window's own, and erases a list's
 * background without touching its rows. After each WM_PAINT, TListBoxEx sets the bar's range,
 * place and visibility from the list; a change of the bar goes back through ScrollBarChanged into
 * the top index. TNonFlickListBox handles only WM_ERASEBKGND itself and passes the rest on.
 */
#include "ui/framework/themed_list_box.h"

#include <algorithm>

#include "platform/gdi/gdi_api.h"
#include "platform/user/user_api.h"
#include "ui/framework/messages.h"
#include "ui/framework/ui_services.h"

namespace vlx {

TListBoxEx::TListBoxEx(TComponent* owner) : TListBox(owner) {
    ScrollBar = new TScrollBarEx(this);
    ScrollBar->Vertical = true;
    ScrollBar->Visible = false;
    ScrollBar->OnChange = {static_cast<TNotifyMethod::TCode>(&TListBoxEx::ScrollBarChanged), this};
    WheelTarget = ScrollBar;
}

const TClassInfo& TListBoxEx::ClassInfo() {
    static const TClassInfo info{"TListBoxEx", &TListBox::ClassInfo(), {}};
    return info;
}

// With a height of 100 and items of 16, six whole rows fit, so seven items need the bar. The lower
// bound of 1 avoids a division by zero.
bool TListBoxEx::NeedsScrollBar() { return Height / std::max(GetItemHeight(), 1) < GetCount(); }

void TListBoxEx::CreateParams(TCreateParams& params) {
    TListBox::CreateParams(params);
    params.Style &= ~DWORD(WS_VSCROLL);
}

void TListBoxEx::ScrollBarChanged(TObject*) { SetTopIndex(ScrollBar->Position); }

void TListBoxEx::WndProc(TMessage& message) {
    TListBox::WndProc(message);
    if (message.Msg == WM_PAINT) {
        PlaceScrollBar();
    } else if (message.Msg == FM_VISIBLECHANGED && !Visible) {
        // The bar is a child of the list's parent, so hiding the list does not hide it.
        ScrollBar->Hide();
    }
}

void TListBoxEx::PlaceScrollBar() {
    const int32_t rows = Height / std::max(GetItemHeight(), 1);
    if (Columns > 1 || GetCount() <= rows || !Parent) {
        if (ScrollBar->Visible) ScrollBar->Hide();
        return;
    }
    const int32_t clientWidth = GetClientWidth(), clientHeight = GetClientHeight();
    ScrollBar->Max = GetCount();
    ScrollBar->LargeChange = rows - 1;
    ScrollBar->PageSize = rows;
    ScrollBar->Position = GetTopIndex();
    ScrollBar->UpdateLayout(clientHeight);
    const int32_t barWidth = GetSystemMetrics(SM_CXVSCROLL);
    if (ScrollBar->Parent != Parent) ScrollBar->SetParent(Parent);
    // Half the difference between outer and client width is one border. Left 10, width 200, client
    // width 196 and a bar of 17 give 10 + 200 - 2 - 17 = 191, so the bar ends at 208, the client's
    // right edge.
    ScrollBar->SetBounds(Left + Width - (Width - clientWidth) / 2 - barWidth, Top + (Height - clientHeight) / 2,
                         barWidth, clientHeight);
    ScrollBar->Show();
    ScrollBar->BringToFront();
    ScrollBar->Invalidate();
}

const TClassInfo& TNonFlickListBox::ClassInfo() {
    static const TClassInfo info{"TNonFlickListBox", &TListBoxEx::ClassInfo(), {}};
    return info;
}

COLORREF TNonFlickListBox::BackgroundColour() const {
    if (BackColor == kListBackWindow) return GetSysColor(COLOR_WINDOW);
    if (BackColor == kListBackScheme) return UIColours().Background;
    return BackColor;
}

void TNonFlickListBox::WndProc(TMessage& message) {
    if (message.Msg != WM_ERASEBKGND) {
        TListBoxEx::WndProc(message);
        return;
    }
    // Only the area below the items: the rows are drawn by their owner.
    const RECT client = GetClientRect();
    // Ten items with top index 7 and height 16 cover 48 pixels.
    const int32_t itemsBottom = std::max(0, (GetCount() - GetTopIndex()) * GetItemHeight());
    HRGN rest = CreateRectRgn(client.left, client.top, client.right, client.bottom);
    HRGN items = CreateRectRgn(0, 0, client.right, itemsBottom);
    CombineRgn(rest, rest, items, RGN_DIFF);
    HBRUSH brush = CreateSolidBrush(BackgroundColour());
    FillRgn(reinterpret_cast<HDC>(message.WParam), rest, brush);
    DeleteObject(brush);
    DeleteObject(items);
    DeleteObject(rest);
    // Tells Windows that the background has been erased.
    message.Result = 1;
}

}  // namespace vlx
