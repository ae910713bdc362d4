/*
 * Shows the whole text of a list row that is too wide for its list, in a tip laid over that row.
 * ShowListTips hangs a source component on the list's hint event, and each request runs through it
 * to ListTipHintShow, which measures the row and either fills in text and window class or leaves
 * the hint empty. The tip window then finds its own rectangle in CalcHintRect and takes the list's
 * font there, so that call has to come before ActivateHint and Paint.
 */
#include "ui/shell/list_tip.h"

#include <algorithm>
#include <string>
#include <utility>

#include "foundation/unicode.h"
#include "platform/user/user_api.h"
#include "ui/framework/app.h"
#include "ui/framework/std_controls.h"
#include "ui/framework/themed_list_box.h"

namespace vlx {

namespace {

// How soon a list is asked again, so that the tip follows the pointer.
constexpr int32_t kListTipReshow = 100;

// The width of the text in the font, pixels.
int32_t TextWidthIn(HFONT font, std::string_view text) {
    // Measures on a memory DC, so no window has to be painting. The old font goes back in before
    // the DC is deleted. Without a DC the width is 0, which ListTipHintShow takes as text that
    // fits.
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return 0;
    HGDIOBJ old = SelectObject(dc, font);
    const std::u16string wide = Utf8ToUtf16(text);
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return int32_t(size.cx);
}

// The row under a client point of the list, -1 for none.
int32_t RowAt(TListBox& list, POINT client) {
    // Whatever ItemAtPos answers, only 0 to GetCount() - 1 passes as a row, so callers need to
    // test just the sign.
    const int32_t row = list.ItemAtPos(client);
    return row >= 0 && row < list.GetCount() ? row : -1;
}

// Holds a list's row texts for its hint requests; owned by the list.
class TListTipSource final : public TComponent {
public:
    TListTipSource(TListBox& list, TListRowText rowText) : TComponent(&list), List(list), RowText(std::move(rowText)) {}
    void HintShow(TMessage& m) {
        // LParam carries the THintInfo, which is filled in place; without one only the result is
        // set.
        m.Result = 0;
        if (auto* info = reinterpret_cast<THintInfo*>(m.LParam)) ListTipHintShow(List, *info, RowText);
    }
    TListBox& List;
    TListRowText RowText;
};

}  // namespace

// With the list at (100, 200), index 5, top index 2, height 16, margin 2, border 1, text 80 and
// gap 4, the tip starts at (101, 247) and is 86 wide and 18 high. A screenRight of 150 moves its
// left edge to 64.
RECT ListTipRect(POINT listOrigin, int32_t index, int32_t topIndex, int32_t itemHeight, int32_t textMargin,
                 int32_t border, int32_t textWidth, int32_t gap, int32_t screenRight) {
    const int64_t top = int64_t(listOrigin.y) + int64_t(index - topIndex) * itemHeight - border;
    int64_t left = int64_t(listOrigin.x) + textMargin - border;
    const int64_t width = int64_t(std::max(textWidth, 0)) + gap + 2 * int64_t(border);
    if (left + width > screenRight) left = std::max<int64_t>(0, screenRight - width);
    // Half the 32-bit limits on each side keep a later right - left, as in ActivateHint, within 32
    // bits.
    const auto clamp = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    return RECT{clamp(left), clamp(top), clamp(left + width), clamp(top + itemHeight + 2 * int64_t(border))};
}

TListBoxHintWindow::TListBoxHintWindow(TComponent* owner) : THintWindow(owner) {}

const TClassInfo& TListBoxHintWindow::ClassInfo() {
    static const TClassInfo info{
            "TListBoxHintWindow", &THintWindow::ClassInfo(), {}, {}, {}, [](TComponent* owner) -> TComponent* {
                return new TListBoxHintWindow(owner);
            }};
    return info;
}

// A List set by the caller wins; otherwise the hint control and the pointer's present place
// decide. Without a list or a row the base class places the tip, and only then does maxWidth
// count.
RECT TListBoxHintWindow::CalcHintRect(int32_t maxWidth, std::string_view text) {
    TListBox* list = List;
    int32_t item = Item;
    if (!list) {
        TApp* app = Application();
        list = app ? dynamic_cast<TListBox*>(app->HintControl) : nullptr;
        if (list) {
            POINT cursor{};
            GetCursorPos(&cursor);
            item = RowAt(*list, list->ScreenToClient(cursor));
        }
    }
    if (!list || item < 0) return THintWindow::CalcHintRect(maxWidth, text);
    // The tip keeps its own copy of the list's font: it may outlive the list.
    Canvas->Font->Assign(list->Font);
    const int32_t width = TextWidthIn(HFONT(list->Font->GetHandle()), text);
    const POINT origin = list->ClientToScreen(POINT{0, 0});
    const int32_t border = GetSystemMetrics(SM_CXBORDER);
    return ListTipRect(origin, item, list->GetTopIndex(), list->ItemHeight, TextMargin, border, width, 2 * TextMargin,
                       GetSystemMetrics(SM_CXSCREEN));
}

void TListBoxHintWindow::ActivateHint(RECT rect, std::string_view text) {
    // Stored before the window shows, because Paint draws from Hint.
    Hint = text;
    SetWindowPos(GetHandle(), HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    UpdateBounds();
    Repaint();
}

void TListBoxHintWindow::Paint() {
    RECT r = GetClientRect();
    HDC dc = Canvas->GetHandle();
    HBRUSH back = CreateSolidBrush(ColorToRGB(clInfoBk));
    FillRect(dc, &r, back);
    DeleteObject(back);
    const int32_t border = GetSystemMetrics(SM_CXBORDER);
    // The rectangle began one border left of the text margin, so this inset puts the text exactly
    // over the row's own text.
    r.left += border;
    r.top += border;
    HGDIOBJ old = SelectObject(dc, Canvas->Font->GetHandle());
    SetTextColor(dc, ColorToRGB(clInfoText));
    SetBkMode(dc, TRANSPARENT);
    const std::u16string text = Utf8ToUtf16(Hint);
    // DT_NOPREFIX keeps an ampersand in the row's text as a character instead of an underline
    // mark.
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    SelectObject(dc, old);
}

void ListTipHintShow(TListBox& list, THintInfo& info, const TListRowText& rowText) {
    // Set before the first return: an empty string means no hint, while the short reshow time
    // still brings the next request.
    info.HintStr.clear();
    info.ReshowTimeout = kListTipReshow;
    const int32_t row = RowAt(list, info.CursorPos);
    if (row < 0 || !rowText) return;
    std::string text = rowText(row);
    constexpr int32_t kGap = 4;  // the tip's text margin on both sides
    const RECT client = list.GetClientRect();
    int32_t room = client.right - client.left;
    // The themed list's bar stands over the right of its client area.
    if (auto* themed = dynamic_cast<TListBoxEx*>(&list); themed && themed->ScrollBar && themed->ScrollBar->Visible)
        room -= themed->ScrollBar->Width;
    // In a room of 120 pixels a text of 116 fits (116 + 4) and gets no tip; one of 117 does.
    if (text.empty() || TextWidthIn(HFONT(list.Font->GetHandle()), text) + kGap <= room) return;
    info.HintStr = std::move(text);
    info.HintWindowClass = &TListBoxHintWindow::ClassInfo();
    info.KeepPosition = true;
    // The same row keeps its tip as it is.
    info.HintData = row + 1;
}

void ShowListTips(TListBox& list, TListRowText rowText) {
    // The pointer is not kept here, since the list owns the source. Calling again for the same
    // list replaces the handler.
    auto* source = new TListTipSource(list, std::move(rowText));
    list.OnHintShow = {static_cast<THintShowEvent::TCode>(&TListTipSource::HintShow), source};
}

}  // namespace vlx
