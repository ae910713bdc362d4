#include "ui/shell/list_tip.h"

#include <algorithm>
#include <string>

#include "foundation/unicode.h"
#include "platform/user/user_api.h"
#include "ui/framework/std_controls.h"

namespace vlx {

RECT ListTipRect(POINT listOrigin, int32_t index, int32_t topIndex, int32_t itemHeight, int32_t textMargin,
                 int32_t border, int32_t textWidth, int32_t gap, int32_t screenRight) {
    const int64_t top = int64_t(listOrigin.y) + int64_t(index - topIndex) * itemHeight - border;
    int64_t left = int64_t(listOrigin.x) + textMargin - border;
    const int64_t width = int64_t(std::max(textWidth, 0)) + gap + 2 * int64_t(border);
    if (left + width > screenRight) left = std::max<int64_t>(0, screenRight - width);
    const auto clamp = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); };
    return RECT{clamp(left), clamp(top), clamp(left + width), clamp(top + itemHeight + 2 * int64_t(border))};
}

TListBoxHintWindow::TListBoxHintWindow(TComponent* owner) : THintWindow(owner) {}

const TClassInfo& TListBoxHintWindow::ClassInfo() {
    static const TClassInfo info{"TListBoxHintWindow", &THintWindow::ClassInfo(), {}, {}, {}};
    return info;
}

RECT TListBoxHintWindow::CalcHintRect(int32_t maxWidth, std::string_view text) {
    if (!List || Item < 0) return THintWindow::CalcHintRect(maxWidth, text);
    HDC dc = Canvas->GetHandle();
    HGDIOBJ old = SelectObject(dc, List->Font->GetHandle());
    const std::u16string wide = Utf8ToUtf16(text);
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
    SelectObject(dc, old);
    const POINT origin = List->ClientToScreen(POINT{0, 0});
    const int32_t border = GetSystemMetrics(SM_CXBORDER);
    return ListTipRect(origin, Item, List->GetTopIndex(), List->ItemHeight, TextMargin, border, int32_t(size.cx),
                       2 * TextMargin, GetSystemMetrics(SM_CXSCREEN));
}

void TListBoxHintWindow::ActivateHint(RECT rect, std::string_view text) {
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
    r.left += border;
    r.top += border;
    HGDIOBJ old = List ? SelectObject(dc, List->Font->GetHandle()) : nullptr;
    SetTextColor(dc, ColorToRGB(clInfoText));
    SetBkMode(dc, TRANSPARENT);
    const std::u16string text = Utf8ToUtf16(Hint);
    DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    if (old) SelectObject(dc, old);
}

}  // namespace vlx
