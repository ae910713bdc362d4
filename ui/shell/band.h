#pragma once
// The band: the strip of the main window that holds its 32 command bars,
// one per bar id, lined up along the top edge (or stacked along the left
// or right edge). The main window decides which bars are visible and gives
// the band its size; the band places the visible bars one after another,
// overlapping by one line, and when they do not fit shows two scroll
// buttons to page through them. The Help bar keeps to the right end of a
// top band.

#include <array>
#include <cstdint>

#include "ui/shell/command_bar.h"
#include "ui/shell/toolbar_settings.h"

namespace vlx {

inline constexpr int32_t kBandBackButton = 151120;
inline constexpr int32_t kBandForwardButton = 151121;

class TCommandBarBand : public TCustomControl {
public:
    explicit TCommandBarBand(TComponent* owner);
    ~TCommandBarBand() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void Paint() override;
    void WMEraseBkgnd(TMessage& m);
    void ScrollClick(TObject* sender);

    // Places the visible bars; keepSizes leaves their widths and open
    // overflow windows alone.
    void LayoutBars(bool keepSizes);
    // A bar's length along the band: its width at the top, its height on
    // a side.
    int32_t BarLength(int32_t barId) const;

    std::array<TCommandBar*, kCommandBarCount> Bars{};
    uint32_t VisibleMask = 0;
    int32_t FirstShown = 0;
    int32_t BringIntoView = -1;
    uint8_t Scrolling = 0;
    TCommandBarButton* BackButton = nullptr;
    TCommandBarButton* ForwardButton = nullptr;
    // The toolbar position (0 top, 1 left, 2 right).
    int32_t Side = 0;
    // Draw the line toward the document.
    uint8_t LineUnder = 1;

private:
    bool IsVisibleBar(int32_t id) const {
        return id >= 0 && id < kCommandBarCount && (VisibleMask >> id & 1u) && Bars[size_t(id)];
    }
};

void RefreshBandState(TCommandBarBand* band);
void HideAllOverflows(TCommandBarBand* band);
// Brings the shown category label's text up to date; a changed text
// reopens the open overflow windows, which places the label again.
void UpdateCategoryLabel(TCommandBarBand* band);
void HideAllExtendedHints(TCommandBarBand* band);
// The child control with that command id (searching from the last child).
TControl* FindCommandControl(TWinControl* container, int32_t commandId);
// Finds the command's control on a visible bar or its overflow bar and
// opens or clicks it; false when it is on none.
bool OpenCommandDropDown(TCommandBarBand* band, int32_t commandId);

}  // namespace vlx
