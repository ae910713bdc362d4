// The check list box.

#include "ui/framework/check_list_box.h"

#include <algorithm>

#include "foundation/numeric.h"
#include "platform/gdi/gdi_api.h"
#include "platform/user/menu_api.h"
#include "platform/user/user_api.h"

namespace vlx {

// Keeps a check state beside each row of an owner-drawn list and turns clicks, Space and "select
// all" into changes of those states. Single changes run through SetChecked, which refuses locked
// items, repaints the check and refreshes the "select all" box; a Shift range in MouseDown writes
// the states itself and repaints once. Drawing is split in two: FNDrawItemCheck moves the item
// rectangle right by the width of the check strip, and DrawItem paints the check to the left of
// it. SyncAllBox keeps the list and the "select all" box from answering each other's changes.
TCheckListBox::TCheckListBox(TComponent* owner) : TListBox(owner) {
    CheckWidth = GetSystemMetrics(SM_CXMENUCHECK);
    CheckHeight = GetSystemMetrics(SM_CYMENUCHECK);
}

const TClassInfo& TCheckListBox::ClassInfo() {
    static const TClassInfo info{"TCheckListBox", &TListBox::ClassInfo()};
    return info;
}

const TMessageTable& TCheckListBox::Messages() {
    static const TMessageTable table(&TListBox::Messages(),
                                     {On<&TCheckListBox::FNDrawItemCheck>(FN_BASE + WM_DRAWITEM)});
    return table;
}

void TCheckListBox::CreateParams(TCreateParams& params) {
    TListBox::CreateParams(params);
    // Windows sends WM_DRAWITEM to owner-drawn lists alone, so without one of these styles no
    // check would appear. A style the base class already chose is kept.
    if (!(params.Style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))) params.Style |= LBS_OWNERDRAWFIXED;
}

int32_t TCheckListBox::GetChecked(int32_t index) const {
    return index >= 0 && size_t(index) < States.size() ? States[size_t(index)] : 0;
}

bool TCheckListBox::IsLocked(int32_t index) const {
    return std::find(Locked.begin(), Locked.end(), index) != Locked.end();
}

void TCheckListBox::SetChecked(int32_t index, int32_t state) {
    // The states grow only up to the items there are: an index far beyond
    // them would otherwise take any amount of memory.
    if (index < 0 || index >= GetCount() || IsLocked(index)) return;
    if (size_t(index) >= States.size()) States.resize(size_t(index) + 1, 0);
    if (States[size_t(index)] != state) {
        States[size_t(index)] = state;
        RepaintCheck(index);
    }
    UpdateAllBox();
}

void TCheckListBox::ToggleChecked(int32_t index) {
    // Tested here as well, since SetChecked returns silently for a locked item and OnClickCheck
    // would still fire.
    if (IsLocked(index)) return;
    SetChecked(index, GetChecked(index) == 0 ? 1 : 0);
    OnClickCheck(this);
}

void TCheckListBox::RepaintCheck(int32_t index) {
    if (!HandleAllocated()) return;
    RECT r;
    ItemRect(index, r);
    // Narrows the repaint to the strip the check is drawn in; the minimum keeps it inside an item
    // narrower than that.
    r.right = std::min<LONG>(r.right, r.left + CheckWidth + 2);
    InvalidateRect(WindowHandle, &r, TRUE);
    UpdateWindow(WindowHandle);
}

void TCheckListBox::UpdateAllBox() {
    if (!AllBox || !SyncAllBox) return;
    int32_t checked = 0;
    for (int32_t i = 0; i < GetCount(); ++i) checked += GetChecked(i) == 1;
    SyncAllBox = false;
    // Locked items count as done, since the box cannot change them: with 5 items, 1 locked and
    // unchecked, 4 checks give 4 + 1 == 5 and the box is checked. The flag is down meanwhile, so a
    // click event raised by SetChecked ends at once in AllBoxClick.
    AllBox->SetChecked(checked + int32_t(Locked.size()) == GetCount());
    SyncAllBox = true;
}

void TCheckListBox::AttachAllBox() {
    if (AllBox || !Parent) return;
    AllBox = CreateChildControl<TCheckBox>(Parent);
    AllBox->Name = Name + "AllBox";
    AllBox->SetCaption("select all");
    const int32_t gap = MulDiv(2, ScreenLogPixels > 0 ? ScreenLogPixels : 96, 96);
    AllBox->SetPosition(Left + 1 + gap, Top + Height + gap);
    AllBox->SetTabOrder(GetTabOrder() + 1);
    AllBox->OnClick = {static_cast<TNotifyMethod::TCode>(&TCheckListBox::AllBoxClick), this};
    SelectAllOnCtrlA = true;
    SyncAllBox = true;
    UpdateAllBox();
}

void TCheckListBox::AllBoxClick(TObject*) {
    if (!SyncAllBox || !AllBox) return;
    SyncAllBox = false;
    const int32_t state = AllBox->GetChecked() ? 1 : 0;
    // With SyncAllBox down, UpdateAllBox returns at once for each item instead of counting the
    // whole list every time; it runs once at the end.
    for (int32_t i = 0; i < GetCount(); ++i) SetChecked(i, state);
    SyncAllBox = true;
    OnClickCheck(this);
    UpdateAllBox();
}

void TCheckListBox::FNDrawItemCheck(TMessage& m) {
    if (auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam)) item->rcItem.left += CheckWidth + 2;
    FNDrawItem(m);
}

void TCheckListBox::DrawItem(int32_t index, RECT rect, TOwnerDrawState state) {
    if (index >= 0 && index < GetCount()) {
        const RECT strip{rect.left - CheckWidth - 2, rect.top, rect.left, rect.bottom};
        const int32_t x = (strip.left + strip.right - CheckWidth) / 2;
        const int32_t sum = rect.top + rect.bottom - CheckHeight;
        // Halves round downwards on the screen on both sides of zero, so the check doesn't jump by
        // a pixel as rows scroll above the top: a sum of 3 gives 2, and -3 gives -1.
        const int32_t y = sum >= 0 ? (sum + 1) / 2 : sum / 2;
        RECT box{x, y, x + CheckWidth, y + CheckHeight};
        const int32_t s = GetChecked(index);
        const HDC dc = Canvas->GetHandle();
        const HBRUSH back = GetSysColorBrush(COLOR_WINDOW);
        FillRect(dc, &strip, back);
        DrawFrameControl(dc, &box, DFC_BUTTON,
                         DFCS_BUTTONCHECK | (s ? DFCS_CHECKED : 0) | (s == 2 ? DFCS_INACTIVE : 0));
    }
    TListBox::DrawItem(index, rect, state);
}

void TCheckListBox::KeyPress(char16_t& key) {
    TListBox::KeyPress(key);
    if (key == u' ') {
        const int32_t index = GetItemIndex();
        if (index >= 0) ToggleChecked(index);
    }
}

void TCheckListBox::SelectAll() {
    // The first item decides for all: unchecked, the whole list is checked; checked or grayed, it
    // is unchecked.
    const int32_t state = GetChecked(0) == 0 ? 1 : 0;
    for (int32_t i = 0; i < GetCount(); ++i) SetChecked(i, state);
    Click();
}

void TCheckListBox::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TListBox::MouseDown(button, shift, x, y);
    const int32_t index = ItemAtPos(POINT{x, y});
    if (index < 0) return;
    RECT item;
    ItemRect(index, item);
    const bool shiftHeld = (shift & ssShift) != 0, ctrlHeld = (shift & ssCtrl) != 0;
    // A plain click beside the check just selects the row. With Shift or Ctrl held, a click
    // anywhere on the row counts.
    if (x - item.left >= CheckWidth + 2 && !shiftHeld && !ctrlHeld) return;
    int32_t first = index, last = index;
    bool invert = false;
    // The range runs from MouseDownIndex to the clicked row in either direction: 5 and then 2
    // gives 2 to 5. Without a valid start it stays one row, which is toggled below.
    if (shiftHeld && MouseDownIndex >= 0 && MouseDownIndex < GetCount()) {
        first = std::min(MouseDownIndex, index);
        last = std::max(MouseDownIndex, index);
        invert = ctrlHeld;
    }
    if (first == last) {
        ToggleChecked(index);
        return;
    }
    if (size_t(last) >= States.size()) States.resize(size_t(last) + 1, 0);
    for (int32_t i = first; i <= last; ++i) {
        if (IsLocked(i)) continue;
        // Shift alone checks the whole range; with Ctrl added, checked items are unchecked and the
        // others checked.
        States[size_t(i)] = invert && States[size_t(i)] == 1 ? 0 : 1;
    }
    if (HandleAllocated()) {
        InvalidateRect(WindowHandle, nullptr, FALSE);
        UpdateWindow(WindowHandle);
    }
    UpdateAllBox();
    OnClickCheck(this);
}

}  // namespace vlx
