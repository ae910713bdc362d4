/*
 * Lines up the command bars whose VisibleMask bit is set along the top or a side edge, and pages
 * through them when they do not fit. LayoutBars does the placing: it measures the bars, settles
 * FirstShown, sets the bounds and hides what is left over. ScrollClick and OpenCommandDropDown
 * only change FirstShown or BringIntoView and then call it. The free functions that take a band
 * accept null, and any slot of Bars may be empty.
 */
#include "ui/shell/band.h"

#include <algorithm>

#include "platform/gdi/gdi_api.h"
#include "platform/user/user_api.h"
#include "ui/framework/messages.h"
#include "ui/shell/command_bar_combo.h"
#include "ui/shell/commands.h"
#include "ui/shell/toolbar_images.h"
#include "ui/shell/toolbar_menus.h"

namespace vlx {

TCommandBarBand::TCommandBarBand(TComponent* owner) : TCustomControl(owner) {
    ControlStyle = csAcceptsControls | csOpaque;
    const int32_t size = ToolbarMetrics().Scaled(24);
    // Both buttons start hidden; LayoutBars gives them place, image and visibility once the bars
    // do not fit.
    for (TCommandBarButton** slot : {&BackButton, &ForwardButton}) {
        auto* button = new TCommandBarButton(this);
        button->DrawsHotFrame = 0;
        button->Tag = slot == &BackButton ? kBandBackButton : kBandForwardButton;
        button->ImageId = int32_t(button->Tag);
        button->SetBounds(0, 0, size, size);
        button->Visible = false;
        button->OnClick = {static_cast<TNotifyMethod::TCode>(&TCommandBarBand::ScrollClick), this};
        button->SetParent(this);
        *slot = button;
    }
}

// The bars in the slots belong to the band; whoever fills Bars gives up deleting them.
TCommandBarBand::~TCommandBarBand() {
    for (TCommandBar*& bar : Bars) {
        delete bar;
        bar = nullptr;
    }
}

int32_t TCommandBarBand::BarLength(int32_t barId) const {
    const TCommandBar* bar = Bars[size_t(barId)];
    if (!bar) return 0;
    // At the top the length comes from the settings, not from bar->Width, because the Help bar's
    // width also holds the shift that LayoutBars adds.
    return Side != 0 ? bar->Height : ActiveToolbarSettings().BarWidth(barId);
}

void TCommandBarBand::LayoutBars(bool keepSizes) {
    const TToolbarMetrics& m = ToolbarMetrics();
    // The bars are about to move, and a hint would stay behind at the old place.
    HideAllExtendedHints(this);
    const bool side = Side != 0;
    // Neighbours overlap by one line, so the total is the lengths less one line per joint: bars of
    // 100 and 80 with a line of 1 give 1 + 99 + 79 = 179.
    int32_t sum = m.LineWidth;
    int32_t firstVisible = -1, visibleCount = 0;
    for (int32_t id = 0; id < kCommandBarCount; ++id) {
        if (!IsVisibleBar(id)) continue;
        if (firstVisible < 0) firstVisible = id;
        ++visibleCount;
        sum += BarLength(id) - m.LineWidth;
    }
    if (firstVisible >= 0) FirstShown = std::max(FirstShown, firstVisible);
    int32_t available = side ? Height : Width;
    const uint8_t wasScrolling = Scrolling;
    // A single bar is not paged; it is cut at the band's end instead.
    Scrolling = visibleCount > 1 && sum > available;
    int32_t inset = 0;
    // Whether the visible bars from `from` on fit into the length.
    const auto fitsFrom = [&](int32_t from, int32_t upTo) {
        int32_t length = m.LineWidth;
        for (int32_t id = from; id <= upTo; ++id)
            if (IsVisibleBar(id)) length += BarLength(id) - m.LineWidth;
        return length <= available;
    };
    if (Scrolling) {
        inset = BackButton->Width + (side ? m.LineWidth : 0);
        // fitsFrom sees available by reference, so from here on it measures against the room
        // between the two scroll buttons.
        available -= 2 * inset;
        while (FirstShown > firstVisible && !IsVisibleBar(FirstShown)) --FirstShown;
        if (!IsVisibleBar(FirstShown)) FirstShown = firstVisible;
        // Takes the earliest start, from FirstShown on, that still leaves the requested bar in
        // full view. A request before FirstShown, or a bar too long on its own, becomes the start
        // itself.
        if (IsVisibleBar(BringIntoView)) {
            int32_t chosen = -1;
            for (int32_t id = FirstShown; id <= BringIntoView; ++id)
                if (IsVisibleBar(id) && fitsFrom(id, BringIntoView)) {
                    chosen = id;
                    break;
                }
            if (chosen < 0) chosen = BringIntoView;
            FirstShown = chosen;
        }
        // No room may stay empty after the last bar.
        for (;;) {
            // After the band has grown, this moves the start back bar by bar until one more would
            // push the last bar out.
            int32_t previous = FirstShown - 1;
            while (previous >= 0 && !IsVisibleBar(previous)) --previous;
            if (previous < 0 || !fitsFrom(previous, kCommandBarCount - 1)) break;
            FirstShown = previous;
        }
        const int32_t size = BackButton->Width;
        if (side) {
            // Painting turns a positive ImageId into a negated strip index, so the ids are set
            // again here for the position now in use; the top and the sides have different arrows.
            BackButton->ImageId = 151122;
            ForwardButton->ImageId = 151123;
            BackButton->SetBounds((Width - size) / 2, m.LineWidth, size, size);
            ForwardButton->SetBounds((Width - size) / 2, Height - size - m.LineWidth, size, size);
        } else {
            BackButton->ImageId = kBandBackButton;
            ForwardButton->ImageId = kBandForwardButton;
            BackButton->SetBounds(0, (Height - size) / 2, size, size);
            ForwardButton->SetBounds(Width - size, (Height - size) / 2, size, size);
        }
        BackButton->SetEnabled(FirstShown > firstVisible);
        ForwardButton->SetEnabled(!fitsFrom(FirstShown, kCommandBarCount - 1));
        BackButton->SetVisible(true);
        ForwardButton->SetVisible(true);
    } else {
        FirstShown = 0;
        BackButton->SetVisible(false);
        ForwardButton->SetVisible(false);
    }
    (void)wasScrolling;
    int32_t position = inset;
    const int32_t end = inset + available;
    bool full = false;
    TCommandBar* last = nullptr;
    for (int32_t id = 0; id < kCommandBarCount; ++id) {
        TCommandBar* bar = Bars[size_t(id)];
        if (!bar) continue;
        bar->IsLast = 0;
        // Set before the overflow window is reopened below, since ShowOverflow places it by Side.
        bar->Side = Side;
        bar->RightSide = side ? Side == 2 : (id == kDocumentBarBar && !Scrolling && IsVisibleBar(kHelpBar));
        if (!IsVisibleBar(id) || id < FirstShown || full) {
            bar->HideOverflow();
            bar->SetVisible(false);
            continue;
        }
        const int32_t length = BarLength(id);
        // One bar that is too long alone is cut at the band's end.
        if (position + length > end && position != inset) {
            // Once one bar does not fit, the later ones are hidden too, even short ones, so that
            // the row has no holes.
            full = true;
            bar->HideOverflow();
            bar->SetVisible(false);
            continue;
        }
        // Read before the bounds change; an open window is closed and opened again below to follow
        // the bar's new place and width.
        const bool wasOpen = bar->OverflowShown;
        if (side) {
            bar->SetBounds(0, position, Width, bar->Height);
        } else {
            bar->SetBounds(position, 0, keepSizes ? bar->Width : length, bar->Height);
        }
        bar->SetVisible(true);
        if (wasOpen && !keepSizes) {
            bar->HideOverflow();
            bar->ShowOverflow();
        }
        position += length - m.LineWidth;
        if (id == kHelpBar && !side) {
            // The Help bar keeps to the band's right end: it takes the room
            // the later bars leave.
            int32_t after = 0;
            for (int32_t later = id + 1; later < kCommandBarCount; ++later)
                if (IsVisibleBar(later)) after += BarLength(later) - m.LineWidth;
            // With end 1000, a line of 1, a Help bar of 100 placed at 300 and one later bar of 80,
            // position is 399 and after is 79, so the shift is 1000 - 479 = 521. The Help bar then
            // ends at 921 and the later bar covers 920 to 1000.
            const int32_t shift = Scrolling ? 0 : std::max(0, end - (position + after + m.LineWidth));
            bar->SetBounds(bar->Left, 0, length + shift, bar->Height);
            for (int32_t i = 0; i < bar->GetControlCount(); ++i) {
                TControl* item = bar->GetControl(i);
                // HomeLeft is a button's place before any shift, so repeated layouts do not add
                // up.
                const int32_t home = dynamic_cast<TCommandBarButton*>(item)
                                             ? static_cast<TCommandBarButton*>(item)->HomeLeft
                                             : item->Left;
                item->SetLeft(home + shift);
            }
            position += shift;
        }
        last = bar;
    }
    // The selection frame of a bar depends on whether another bar follows it.
    if (last) last->IsLast = 1;
    // A request to bring a bar into view holds for one layout only.
    BringIntoView = -1;
    // Moved and resized bars paint whole again.
    if (HandleAllocated()) RedrawWindow(WindowHandle, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

// Moves the start by one visible bar. LayoutBars may move it back when that would leave room after
// the last bar.
void TCommandBarBand::ScrollClick(TObject* sender) {
    if (sender == BackButton) {
        int32_t id = FirstShown - 1;
        while (id >= 0 && !IsVisibleBar(id)) --id;
        if (id >= 0) FirstShown = id;
    } else {
        int32_t id = FirstShown + 1;
        while (id < kCommandBarCount && !IsVisibleBar(id)) ++id;
        if (id < kCommandBarCount) FirstShown = id;
    }
    LayoutBars(false);
}

// Paint fills the whole client area, so a separate erase would only flicker.
void TCommandBarBand::WMEraseBkgnd(TMessage& m) { m.Result = 1; }

void TCommandBarBand::Paint() {
    const TToolbarMetrics& m = ToolbarMetrics();
    const TToolbarColours& colours = ToolbarColours();
    HDC dc = Canvas->GetHandle();
    RECT r = GetClientRect();
    HBRUSH background = CreateSolidBrush(colours.Base);
    FillRect(dc, &r, background);
    DeleteObject(background);
    if (!LineUnder) return;
    // The line lies on the edge toward the document: bottom, right or left for Side 0, 1 or 2.
    RECT line = r;
    if (Side == 0)
        line.top = line.bottom - m.LineWidth;
    else if (Side == 1)
        line.left = line.right - m.LineWidth;
    else
        line.right = line.left + m.LineWidth;
    HBRUSH border = CreateSolidBrush(colours.Border);
    FillRect(dc, &line, border);
    DeleteObject(border);
}

const TClassInfo& TCommandBarBand::ClassInfo() {
    static const TClassInfo info{"TCommandBarBand", &TCustomControl::ClassInfo(), {}, {}, {}};
    return info;
}

const TMessageTable& TCommandBarBand::Messages() {
    static const TMessageTable table(&TCustomControl::Messages(), {On<&TCommandBarBand::WMEraseBkgnd>(WM_ERASEBKGND)});
    return table;
}

void RefreshBandState(TCommandBarBand* band) {
    if (!band) return;
    // A bar that is only scrolled out of view still has its mask bit and is refreshed with the
    // others.
    for (int32_t id = 0; id < kCommandBarCount; ++id)
        if ((band->VisibleMask >> id & 1u) && band->Bars[size_t(id)]) RefreshCommandBarState(band->Bars[size_t(id)]);
}

void UpdateCategoryLabel(TCommandBarBand* band) {
    TCommandBarCatHintWindow* label = ShownCategoryLabel();
    if (!band || !label || !ActiveToolbarSettings().CategoryLabels) return;
    std::u16string text = TCommandBarCatHintWindow::GetCategoryText(label->Bar);
    // An unchanged text must not close and reopen the windows, which would flicker at each call.
    if (text == label->Text) return;
    label->Text = std::move(text);
    for (TCommandBar* bar : band->Bars)
        if (bar && bar->OverflowShown) {
            // HideOverflow also releases the label; ShowOverflow claims it again and places it for
            // the new text.
            bar->HideOverflow();
            bar->ShowOverflow();
        }
    label->Invalidate();
}

void HideAllOverflows(TCommandBarBand* band) {
    if (!band) return;
    for (TCommandBar* bar : band->Bars)
        if (bar) bar->HideOverflow();
}

void HideAllExtendedHints(TCommandBarBand* band) {
    if (!band) return;
    for (TCommandBar* bar : band->Bars)
        if (bar) HideExtendedHint(bar);
}

TControl* FindCommandControl(TWinControl* container, int32_t commandId) {
    if (!container) return nullptr;
    for (int32_t i = container->GetControlCount() - 1; i >= 0; --i) {
        TControl* c = container->GetControl(i);
        if (c->Tag != commandId) continue;
        // The arrow half of a split button has the same Tag as the main half, and callers want the
        // main half.
        if (auto* button = dynamic_cast<TCommandBarButton*>(c); button && button->IsArrowPart) continue;
        return c;
    }
    return nullptr;
}

bool OpenCommandDropDown(TCommandBarBand* band, int32_t commandId) {
    // A disabled command gives the same answer as one that is on no bar.
    if (!band || !CommandManager().IsCommandEnabled(commandId)) return false;
    for (int32_t id = 0; id < kCommandBarCount; ++id) {
        TCommandBar* bar = band->Bars[size_t(id)];
        if (!bar || !(band->VisibleMask >> id & 1u)) continue;
        TControl* control = FindCommandControl(bar, commandId);
        bool onOverflow = false;
        if (!control && bar->OverflowBar()) {
            control = FindCommandControl(bar->OverflowBar(), commandId);
            onOverflow = control != nullptr;
        }
        if (!control) continue;
        // The mask bit is set but the bar is scrolled out of view, so it is paged in before
        // anything can drop down from it.
        if (!bar->Visible) {
            band->BringIntoView = id;
            band->LayoutBars(true);
        }
        if (onOverflow) bar->ShowOverflow();
        if (auto* combo = dynamic_cast<TCommandBarComboBox*>(control)) {
            combo->Repaint();
            combo->SetFocus();
            combo->SetDroppedDown(true);
        } else if (auto* button = dynamic_cast<TCommandBarButton*>(control)) {
            if (IsMenuButtonCommand(commandId) || button->HasArrowPart) {
                // The menu hangs from the arrow half when there is one, as it does on a mouse
                // click there.
                TCommandBarButton* target = button->HasArrowPart && button->Partner ? button->Partner : button;
                OpenToolbarDropDown(target, target->ClientToScreen(POINT{0, target->Height}));
            } else {
                button->Click();
            }
        }
        return true;
    }
    return false;
}

}  // namespace vlx
