#pragma once
// The list tip: the in-place hint that the side panels' lists show over a
// row whose text does not fit, with the row's whole text, lying exactly
// over the row.

#include <cstdint>
#include <string_view>

#include "ui/framework/custom_controls.h"

namespace vlx {

class TListBox;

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

    // The list and the row the tip is for; set before the hint shows.
    TListBox* List = nullptr;
    int32_t Item = -1;
    int32_t TextMargin = 2;

    // Over the row (ListTipRect), in screen coordinates.
    RECT CalcHintRect(int32_t maxWidth, std::string_view text) override;
    // Shown topmost where CalcHintRect placed it, without activation.
    void ActivateHint(RECT rect, std::string_view text) override;
    // The text in the list's font.
    void Paint() override;
};

}  // namespace vlx
