#pragma once
// The list tip: the in-place hint that the side panels' lists show over a
// row whose text does not fit, with the row's whole text, lying exactly
// over the row.
//
// A list shows it by ShowListTips: its hint request then answers, for the
// row under the pointer whose text is cut, with that text, the tip's window
// class and a window that places itself, asked again after 100 ms so that
// the tip follows the pointer from row to row.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ui/framework/custom_controls.h"

namespace vlx {

class TListBox;
struct THintInfo;

// The tip's screen rectangle over row `index` of a list whose client area
// starts at listOrigin (screen coordinates): the row's place (index less
// the top index, times the item height), its left edge at the text margin
// less the window border, as wide as the text plus a gap and two borders;
// moved left as far as it would pass screenRight, never left of the screen.
RECT ListTipRect(POINT listOrigin, int32_t index, int32_t topIndex, int32_t itemHeight, int32_t textMargin,
                 int32_t border, int32_t textWidth, int32_t gap, int32_t screenRight);

class TListBoxHintWindow : public THintWindow {
public:
    explicit TListBoxHintWindow(TComponent* owner);
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    // The list and the row the tip is for; when List is not set, the
    // application's hint control and the row under the pointer.
    TListBox* List = nullptr;
    int32_t Item = -1;
    int32_t TextMargin = 2;

    // Over the row (ListTipRect), in screen coordinates; the tip takes the
    // list's font.
    RECT CalcHintRect(int32_t maxWidth, std::string_view text) override;
    // Shown topmost where CalcHintRect placed it, without activation.
    void ActivateHint(RECT rect, std::string_view text) override;
    // The text in the list's font.
    void Paint() override;
};

// The text of a list's row (UTF-8).
using TListRowText = std::function<std::string(int32_t row)>;

// A list's answer to a hint request: for the row under info.CursorPos whose
// text is wider than the list's client area less the gap of the tip, the
// text in a TListBoxHintWindow that places itself; no hint otherwise. In
// both cases the request comes again after 100 ms.
void ListTipHintShow(TListBox& list, THintInfo& info, const TListRowText& rowText);

// Makes the list answer its hint requests with ListTipHintShow (through its
// hint-show event, kept by a component the list owns).
void ShowListTips(TListBox& list, TListRowText rowText);

}  // namespace vlx
