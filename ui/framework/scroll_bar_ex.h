#pragma once
// TScrollBarEx: a scroll bar the framework paints itself, so that panels,
// lists and the document window match the interface's colours. Up to eight
// parts: the two arrows, the track with its thumb, three browse buttons
// (previous, select, next) and a filler square. Arrows and the track repeat
// while held. The owner sets Min, Max, PageSize, Position and LargeChange,
// then calls UpdateLayout; it hears of a new position through OnChange.
//
//   auto* bar = new TScrollBarEx(form);
//   bar->Vertical = true;
//   bar->SetParent(form);
//   bar->Max = 1000; bar->PageSize = 200; bar->LargeChange = 180;
//   bar->UpdateLayout(0);
//   bar->OnChange = {static_cast<TNotifyMethod::TCode>(&TMyForm::Scrolled), form};

#include <cstdint>

#include "ui/framework/custom_controls.h"

namespace vlx {

// The parts of a bar.
inline constexpr uint8_t sbpBackArrow = 0;     // left or up
inline constexpr uint8_t sbpTrack = 1;         //
inline constexpr uint8_t sbpThumb = 2;         //
inline constexpr uint8_t sbpForwardArrow = 3;  // right or down
inline constexpr uint8_t sbpPrevious = 4;      // browse back (double arrow)
inline constexpr uint8_t sbpSelect = 5;        // browse object
inline constexpr uint8_t sbpNext = 6;          // browse forward (double arrow)
inline constexpr uint8_t sbpFiller = 7;        // the square beside a crossing bar
inline constexpr uint8_t sbpNone = 255;
inline constexpr uint8_t sbpCount = 8;

using TScrollBarPartEvent = TEvent<TObject*, uint8_t>;

class TScrollBarEx : public TCustomControl {
public:
    explicit TScrollBarEx(TComponent* owner);
    ~TScrollBarEx() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // Clamps the range and places the parts along length pixels (0: the
    // control's own length along the bar).
    void UpdateLayout(int32_t length);
    // Clamps p to Min .. Max - PageSize + 1 (the upper bound first); when it
    // changes: stores it, lays out, repaints and calls OnChange.
    void SetPosition(int32_t p);
    // Owners change the range between the two: the bar lays out and
    // repaints only when Min, Max or PageSize differ from what was saved.
    void SaveRange();
    void ApplyRangeIfChanged();
    // The shown part at a client point, sbpNone when none.
    uint8_t PartAt(int32_t x, int32_t y) const;
    // The thickness of a bar of this orientation: the system's scroll bar
    // width (vertical) or height (horizontal).
    int32_t ButtonSize() const;
    bool IsShown(uint8_t part) const { return part < sbpCount && (ShownParts & (1u << part)); }

    void PaintWindow(HDC dc) override;
    void DestroyWindowHandle() override;
    // Paints the bar into dc, its rectangles moved by (dx, dy).
    void PaintBar(HDC dc, int32_t dx, int32_t dy);

    void WMLButtonDown(TMessage& m);
    void WMMouseMove(TMessage& m);
    void WMLButtonUp(TMessage& m);
    void WMCancelMode(TMessage& m);
    void WMCaptureChanged(TMessage& m);
    void WMTimer(TMessage& m);
    void WMEraseBkgnd(TMessage& m);
    void FMMouseLeave(TMessage& m);

    int32_t DragStart = 0;  // along the bar, at the press
    int32_t DragGrip = 0;   // the press's offset inside the pressed part
    int32_t ThumbTravel = 0;
    int32_t RepeatTicks = 0;  // 0: the repeat timer is off
    int32_t SavedMin = 0, SavedMax = 0, SavedPageSize = 0;
    bool Vertical = false;
    uint8_t AllowedParts = 0x0F;  // bit n: part n wanted
    uint8_t ShownParts = 0;
    RECT PartRects[sbpCount]{};
    uint8_t HotPart = sbpNone;
    uint8_t PressedPart = sbpNone;
    int32_t Min = 0;
    int32_t Max = 0;
    int32_t Position = 0;
    int32_t SmallChange = 1;
    int32_t LargeChange = 0;
    int32_t PageSize = 0;
    TNotifyMethod OnChange;
    TNotifyMethod OnTrack;
    TScrollBarPartEvent OnPartClick;
    TNotifyMethod OnEndTrack;

private:
    int32_t Along(int32_t x, int32_t y) const { return Vertical ? y : x; }
    void Step();
    void StopRepeat();
};

}  // namespace vlx
