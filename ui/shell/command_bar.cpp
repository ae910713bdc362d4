/*
 * Builds, paints and runs the toolbar: bars, their buttons, the overflow window for items that do
 * not fit, and two shared popups, the extended hint and the category label. BuildCommandBar turns
 * a list of ids into child controls and passes the rest to the overflow window's inner bar;
 * RefreshCommandBarState then keeps enabled and checked states current. A 50 ms timer on a bar's
 * window drives hovering, the hint delay and the opening and closing of the overflow window. The
 * hint countdown is held by the outer bar, also for items on its inner bar, so the hint functions
 * first map a bar with OwnerOf.
 */
#include "ui/shell/command_bar.h"

#include <algorithm>

#include "document/document.h"
#include "document/field.h"
#include "document/layout/shape.h"
#include "document/paragraph.h"
#include "document/text_support.h"
#include "foundation/config_manager.h"
#include "foundation/format.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "graphics/back_buffer.h"
#include "graphics/pictures/bitmaps.h"
#include "platform/gdi/gdi_api.h"
#include "platform/kernel/clock.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/framework/app.h"
#include "ui/framework/ext_controls.h"
#include "ui/framework/messages.h"
#include "ui/framework/rich_viewer.h"
#include "ui/framework/ui_services.h"
#include "ui/framework/window_procs.h"
#include "ui/shell/command_bar_combo.h"
#include "ui/shell/command_names.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"
#include "ui/shell/toolbar_dragging.h"
#include "ui/shell/toolbar_images.h"
#include "ui/shell/toolbar_menus.h"
#include "ui/shell/toolbar_settings.h"

namespace vlx {

// Set to three seconds past the moment an extended hint is taken down. It is a tick on the
// CommandBarClock scale, not a duration.
int64_t ExtendedHintQuietUntil = 0;
// While true, IsMenuModeActive reports a menu as open, which holds off hover changes, extended
// hints and the opening of overflow windows.
bool PopupMenuTracking = false;
// The hover and hint delays read time through this pointer, so a replacement clock moves them
// without real waiting. It must not be null.
int64_t (*CommandBarClock)() = [] { return int64_t(GetTickCount64()); };

namespace {

constexpr UINT_PTR kBarTimer = 1;
constexpr UINT kBarTimerPeriod = 50;
// Both delays are in milliseconds and must be strictly exceeded: with a hover noted at 1000 and
// ticks every 50, the check at 1500 does nothing and the one at 1550 opens the window.
constexpr int64_t kOverflowOpenDelay = 500;
constexpr int64_t kOverflowCloseDelay = 200;
constexpr COLORREF kTint = RGB(247, 223, 200);
constexpr COLORREF kTintDisabled = RGB(222, 200, 180);
constexpr COLORREF kAccent = RGB(255, 128, 144);

int64_t Ticks() {
    const int64_t t = CommandBarClock();
    return t == 0 ? 1 : t;  // 0 means "not counting"
}

const TToolbarMetrics& M() { return ToolbarMetrics(); }

// The extended hint: a hint window whose client is a rich-text viewer
// showing the command's hint with its markup.
class TCommandBarExtHintWindow final : public THintWindow {
public:
    explicit TCommandBarExtHintWindow(TComponent* owner) : THintWindow(owner) {
        Viewer = CreateChildControl<TRichViewer>(this);
    }
    // The window is sized to its viewer, so it has nothing of its own to draw.
    void Paint() override {}
    // Fills the viewer with the command's rich hint: 300 pixels wide, then
    // as narrow as its lines allow (not below the text margin + 100).
    SIZE Fill(int32_t command) {
        Hint = BuildCommandHint(command);
        Viewer->SetBounds(0, 0, 300, Viewer->Height);
        Viewer->SetText(Utf8ToUtf16(Hint));
        Viewer->FitWidth(M().HintTextMargin + 100);
        // Taken after SetText and FitWidth have settled the lines. Five lines of 16 pixels with a
        // margin of 4 give 5 * 16 + 2 * 4 = 88.
        const int32_t height = int32_t(Viewer->Lines.size()) * Viewer->LineHeight + 2 * Viewer->Margin;
        Viewer->SetBounds(0, 0, Viewer->Width, height);
        return SIZE{Viewer->Width, height};
    }
    // The outer bar the hint is up for; null means no hint is shown. TimerTick sets it and
    // HideExtendedHint clears it, while the window itself is kept for reuse.
    TCommandBar* Bar = nullptr;
    TRichViewer* Viewer = nullptr;
};

// One window of each kind serves all bars. They are created on first use without an owner and live
// until FreeCommandBarWindows.
TCommandBarExtHintWindow* extHint = nullptr;
TCommandBarCatHintWindow* catHint = nullptr;

bool CategoryLabelsOn() { return ActiveToolbarSettings().CategoryLabels != 0; }

// The nearest monitor is used, so a point that lies off every screen still gives a usable
// rectangle. GetMonitorInfoW needs cbSize filled in before the call.
RECT MonitorOf(POINT p) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcMonitor;
}

// Like MonitorOf, but without the taskbar's strip; it gives the bottom limit for the extended
// hint.
RECT WorkAreaOf(POINT p) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

// An overflow window's inner bar maps to the bar it extends; any other bar, or null, comes back
// unchanged.
TCommandBar* OwnerOf(TCommandBar* bar) { return bar && bar->IsOverflowBar && bar->OwnerBar ? bar->OwnerBar : bar; }

// A COLORREF keeps red in its low byte: shift 0 gives red, 8 green and 16 blue, the same order as
// the r, g, b array in the tint pass.
int32_t Channel(COLORREF c, int shift) { return int32_t(c >> shift & 0xFF); }

bool Customizing() { return CommandManager().ToolbarCustomizing; }

// The hint of an item: the command's name, with its hot key when the bar
// shows no extended hints.
std::string ItemHint(const TCommandBar* bar, int32_t id) {
    // A separator can be picked up while customising, so only then does it get a hint.
    if (id == kBarSeparator && !Customizing()) return {};
    return GetCommandName(id, bar && bar->HintMode == 0 ? kNameWithHotKey : 0);
}

}  // namespace

int32_t CommandBarSide() { return ToolbarPosition(); }

// ---------------------------------------------------------------- extended hints

void StartExtendedHintTimer(TCommandBar* bar, TControl* control) {
    // The countdown is stored on the outer bar, whose timer tick shows the hint later. Nothing
    // starts while a window of this thread has the mouse captured, as during a press or a drag.
    bar = OwnerOf(bar);
    if (!bar || !control || bar->HintMode == 0 || GetCapture()) return;
    if (control->Tag == kBarSeparator && !Customizing()) return;
    bar->HintControl = control;
    bar->HintCommand = int32_t(control->Tag);
    bar->HintStartTick = Ticks();
}

void HideExtendedHint(TCommandBar* bar) {
    // Also stops a countdown that has not shown anything yet. The shared window is touched only
    // when it belongs to this bar, so hiding one bar's hint leaves another's alone.
    bar = OwnerOf(bar);
    if (!bar) return;
    bar->HintStartTick = 0;
    if (extHint && extHint->Bar == bar) {
        if (extHint->HandleAllocated()) ShowWindow(extHint->WindowHandle, SW_HIDE);
        extHint->Bar = nullptr;
        ExtendedHintQuietUntil = Ticks() + 3000;
    }
}

bool IsExtendedHintShownFor(TCommandBar* bar) {
    bar = OwnerOf(bar);
    return bar && extHint && extHint->Bar == bar;
}

// The window object outlasts its hint, so it is Bar, not the pointer alone, that tells whether a
// hint is up.
THintWindow* ShownExtendedHint() { return extHint && extHint->Bar ? extHint : nullptr; }

// The pointers are reset so that a later tick or CategoryLabel call creates the windows anew
// instead of using freed ones.
void FreeCommandBarWindows() {
    delete extHint;
    extHint = nullptr;
    delete catHint;
    catHint = nullptr;
}

// A command bar combo box with its list open counts as a menu, just like a tracked popup menu.
bool IsMenuModeActive() {
    if (TWinControl* focused = FindControl(GetFocus()))
        if (auto* combo = dynamic_cast<TCommandBarComboBox*>(focused); combo && combo->GetDroppedDown()) return true;
    return PopupMenuTracking;
}

// ---------------------------------------------------------------- TCommandBarButton

TCommandBarButton::TCommandBarButton(TComponent* owner) : TGraphicControl(owner) {
    ControlStyle = csCaptureMouse | csClickEvents | csOpaque;
    IconWidth = IconHeight = M().IconSize;
    Cursor = crArrow;
}

TCommandBarButton::~TCommandBarButton() {
    // The timer reads HintControl only while a countdown runs or the hint is up. Hiding ends both,
    // so the stored pointer is not followed after the button is gone.
    if (TCommandBar* bar = Bar(); bar && OwnerOf(bar)->HintControl == this) HideExtendedHint(bar);
    // The two halves of a split button point at each other; the survivor must not keep a pointer
    // to the deleted half.
    if (Partner && Partner->Partner == this) Partner->Partner = nullptr;
}

TCommandBar* TCommandBarButton::Bar() const { return dynamic_cast<TCommandBar*>(Parent); }

// 0 is unchecked, 1 checked and 2 mixed, which Paint draws as stripes.
void TCommandBarButton::SetCheckState(uint8_t state) {
    if (state == CheckState) return;
    CheckState = state;
    Invalidate();
}

void TCommandBarButton::Click() {
    // The arrow half opens its menu from MouseUp and must not run the command as well.
    if (IsArrowPart) return;
    const int32_t id = int32_t(Tag);
    const bool customizing = Customizing();
    // The handler called by the base class may delete this button, so the id and the customising
    // state are copied first and the token is tested before anything else.
    auto alive = AliveToken();
    TGraphicControl::Click();
    // While customising, a click goes no further than the handler; separators and row breaks stand
    // for no command.
    if (!*alive || customizing || id <= 0 || id == kBarSeparator || id == kBarRowBreak) return;
    ExecuteCommand(id);
}

void TCommandBarButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TGraphicControl::MouseDown(button, shift, x, y);
    // A press flagged as double does not set Pressed, and without Pressed the release opens no
    // menu.
    if (button == mbLeft && !(shift & ssDouble)) Pressed = 1;
    Invalidate();
    HideExtendedHint(Bar());
}

void TCommandBarButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    // The base call may end in a handler that deletes this button; the token guards everything
    // after it.
    auto alive = AliveToken();
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!*alive) return;
    Invalidate();
    const bool over = x >= 0 && y >= 0 && x < Width && y < Height;
    // A menu button runs its command on the click (above) and opens its
    // menu here, once.
    if (Pressed && (IsArrowPart || DropDownMenu || IsMenuButtonCommand(int32_t(Tag))) && over && !Customizing()) {
        // Cleared before the menu opens, and nothing of the button is touched after the call.
        Pressed = 0;
        POINT screen = ClientToScreen(POINT{0, Height});
        OpenToolbarDropDown(this, screen);
        return;
    }
    // A plain release over the button starts the hint countdown again, which the press had
    // stopped.
    if (TCommandBar* bar = Bar(); bar && over && IsAppWindowActive()) StartExtendedHintTimer(bar, this);
    Pressed = 0;
}

// While a menu is open neither entering nor leaving is recorded, so MouseInside keeps its value
// until the menu has closed.
void TCommandBarButton::FMMouseEnter(TMessage& m) {
    if (IsMenuModeActive()) return;
    MouseInside = 1;
    if (TCommandBar* bar = Bar(); bar && !IsArrowPart) StartExtendedHintTimer(bar, this);
    Invalidate();
    TGraphicControl::FMMouseEnter(m);
}

void TCommandBarButton::FMMouseLeave(TMessage& m) {
    if (IsMenuModeActive()) return;
    MouseInside = 0;
    HideExtendedHint(Bar());
    Invalidate();
    TGraphicControl::FMMouseLeave(m);
}

void TCommandBarButton::FMHintShow(TMessage& m) {
    // The extended hint replaces the ordinary one in hint mode 1.
    if (TCommandBar* bar = Bar(); bar && (IsExtendedHintShownFor(bar) || OwnerOf(bar)->HintMode == 1)) {
        // In mode 2 the ordinary hint may come first; it is held back only once the extended one
        // is up.
        m.Result = 1;
        return;
    }
    TGraphicControl::FMHintShow(m);
}

// Composes the button in the shared service bitmap and copies it to the screen in one step, so no
// half-drawn state shows. The order matters: icon and content first, then the tint pass over the
// raw pixels, then swatch and frame, which so keep their exact colours.
void TCommandBarButton::Paint() {
    const TToolbarMetrics& m = M();
    const TToolbarColours& colours = ToolbarColours();
    const int32_t w = Width, h = Height;
    if (w <= 0 || h <= 0) return;
    TServiceBitmap& bb = ServiceBitmap();
    bb.Grow(w, h);
    // Without pixels, or when the bitmap did not reach the button's size, nothing is painted; the
    // passes below write straight into its memory.
    if (!bb.Bits || w > bb.Width || h > bb.Height) return;
    TSavedClip saved;
    bb.SetClipRect(TRect{0, 0, w, h});
    const int32_t id = int32_t(Tag);
    const bool customizing = Customizing();
    // While customising, all but the band's two scroll buttons look enabled; during startup all
    // buttons do.
    const bool shownEnabled = Enabled || StartupCounter != 0 || (customizing && id != 151120 && id != 151121);
    POINT cursor{};
    GetCursorPos(&cursor);
    const POINT local = ScreenToClient(cursor);
    const bool capture = GetMouseCapture();
    // MouseInside can lag behind the pointer, so the position is checked again. An inactive
    // application shows no hot button.
    const bool hot = MouseInside && local.x >= 0 && local.y >= 0 && local.x < w && local.y < h && IsAppWindowActive();

    bb.FillBounds(0, 0, w, h, RGB(255, 255, 255));
    // A positive ImageId is an id still to be looked up. The first paint replaces it by the
    // negated strip index, so later paints skip the lookup: index 12 is kept as -12. An index of 0
    // or less becomes 0, which draws no icon.
    if (ImageId > 0) ImageId = -std::max(0, IconIndexOf(ImageId));
    int32_t shrink = 0;
    if (id == kBarSeparator) {
        const int32_t x = w / 2 - m.LineWidth / 2;
        bb.FillBounds(x, m.ButtonGap, x + m.LineWidth, h - m.ButtonGap, RGB(176, 176, 176));
    } else if (IsArrowPart) {
        // A small triangle pointing down.
        const int32_t half = std::max(2, m.ArrowGlyphWidth / 3);
        // Each row is two pixels narrower than the one above: half = 4 gives rows of 8, 6, 4 and 2
        // pixels.
        const int32_t cx = w / 2, top = h / 2 - half / 2;
        for (int32_t row = 0; row < half; ++row)
            bb.FillBounds(cx - (half - row), top + row, cx + (half - row) - 1 + 1, top + row + 1, RGB(64, 64, 64));
    } else if (TBitmap* strip = ToolbarStrip(); strip && ImageId < 0 && -ImageId > 0) {
        // The strip holds the icons side by side in cells of IconSize pixels, so cell 12 at size
        // 24 begins at x = 288.
        const int32_t cell = -ImageId;
        const int32_t iw = std::min(IconWidth, m.IconSize), ih = std::min(IconHeight, m.IconSize);
        HDC source = strip->SourceDC();
        // A smaller icon (the glyph buttons) is the whole cell scaled down.
        const bool scaled = iw < m.IconSize || ih < m.IconSize;
        const int32_t cw = scaled ? m.IconSize : iw, ch = scaled ? m.IconSize : ih;
        // HALFTONE averages the source pixels when shrinking. The bitmap's DC is shared, so the
        // old mode is put back afterwards.
        const int32_t oldMode = scaled ? SetStretchBltMode(bb.DC, HALFTONE) : 0;
        if (capture && hot) {
            // A held button under the pointer draws its icon at five sixths: 24 becomes 20, and
            // shrink = 4 makes the colour swatch below follow.
            const int32_t sw = iw * 5 / 6, sh = ih * 5 / 6;
            shrink = iw - sw;
            StretchBlt(bb.DC, (w - sw) / 2, (h - sh) / 2, sw, sh, source, cell * m.IconSize, 0, cw, ch, SRCCOPY);
        } else if (scaled) {
            StretchBlt(bb.DC, (w - iw) / 2, (h - ih) / 2, iw, ih, source, cell * m.IconSize, 0, cw, ch, SRCCOPY);
        } else {
            BitBlt(bb.DC, (w - iw) / 2, (h - ih) / 2, iw, ih, source, cell * m.IconSize, 0, SRCCOPY);
        }
        if (scaled) SetStretchBltMode(bb.DC, oldMode);
        // The tint pass reads the bitmap's memory directly, so the drawing that GDI has batched
        // must land there first.
        GdiFlush();
    }
    // Drawn before the tint pass, so the content is lightened and greyed together with the icon.
    PaintContent(bb, w, h);

    // The tint pass: lightness, the checked and mixed patterns, greying.
    int32_t dim = 4 - int32_t(ActiveToolbarSettings().IconLightness);
    if (!shownEnabled) dim += 3;
    const COLORREF tint = shownEnabled ? kTint : kTintDisabled;
    const int32_t lw = std::max(1, m.LineWidth);
    // Buttons without a hot frame show hover and press by brightness instead.
    const bool hotPlain = !DrawsHotFrame && shownEnabled && hot;
    for (int32_t y = 0; y < h; ++y) {
        // Rows are bb.Width pixels apart, not w, because the shared bitmap may be wider than the
        // button.
        uint32_t* row = bb.Bits + size_t(y) * size_t(bb.Width);
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            int32_t c[3] = {int32_t(p >> 16 & 0xFF), int32_t(p >> 8 & 0xFF), int32_t(p & 0xFF)};  // r, g, b
            // The mixed state becomes diagonal stripes: with lw 1, two pixels tinted and two left
            // plain along each row, moved by one pixel from row to row.
            const bool pattern = CheckState == 1 || (CheckState == 2 && (x + y) % (4 * lw) < 2 * lw);
            int32_t offset = 0;
            if (colours.Dark) {
                // On dark colours the lift is worked out from the untouched pixel, and the darker
                // it was, the larger it gets. A black pixel of an enabled button with dim 4 gives
                // 765 / 4 * 10 / 10 = 191, which turns black strokes light.
                offset = (765 - (c[0] + c[1] + c[2])) / (shownEnabled ? 4 : 12) * 10 / (dim + 6);
                if (pattern) offset += 48;
            }
            for (int i = 0; i < 3; ++i) {
                c[i] = c[i] + dim * (255 - c[i]) / 10;
                // White takes the tint itself, and darker values fall below it by two thirds of
                // their distance from white: 0 against 247 gives 247 - 170 = 77.
                if (pattern) c[i] = std::max(0, Channel(tint, 8 * i) - (510 - 2 * c[i]) / 3);
            }
            const int32_t s = c[0] + c[1] + c[2];
            // The share of the bar colour grows with the pixel's brightness: white gets the full
            // BlendPercent and black none, so the icon's ground melts into the bar while its
            // strokes stay.
            const int32_t blend = s * colours.BlendPercent / 765;
            // Greying replaces the colour by its average, lifted a third of the way to white when
            // blend is 0: s = 300 gives 100 + 155 * 100 / 300 = 151.
            if (!shownEnabled)
                for (int32_t& v : c) v = std::clamp(s / 3 + (255 - s / 3) * 100 / (300 - blend), 0, 255);
            for (int i = 0; i < 3; ++i) {
                // Held, the pixel darkens: 205 becomes 205 - 25 = 180. Hovered, it brightens by a
                // ninth: 180 becomes 200.
                if (hotPlain) c[i] = capture ? std::max(0, c[i] - (255 - c[i]) / 2) : std::min(255, c[i] * 10 / 9);
                if (blend > 0) c[i] = (Channel(colours.Base, 8 * i) * blend + c[i] * (100 - blend)) / 100;
                if (colours.Dark) c[i] = std::min(255, c[i] + offset);
            }
            // Packed with red in the upper colour byte, the layout the pixel was read in and the
            // reverse of a COLORREF.
            row[x] = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | uint32_t(c[2]);
        }
    }

    // The colour swatch of the Highlight and Font color buttons.
    if ((id == 704 || id == 705) && !IsArrowPart && shownEnabled && !customizing) {
        // Laid out in 24ths of the icon size. With n = 24 and w = 28, d is 2, so the swatch covers
        // x from 4 to 24 and y from 20 to 24.
        const int32_t n = m.IconSize - shrink;
        const int32_t d = (w - n) / 2;
        const int32_t left = d + 2 * n / 24, right = d + MulDiv(22, n, 24);
        const int32_t top = d + 18 * n / 24, bottom = right;
        bb.FrameBounds(left - lw, top - lw, right + lw, bottom + lw, RGB(226, 226, 226));
        // An undefined colour gets the same stripes as a mixed check state; an automatic one is
        // yellow for 704 and black for 705.
        if (SwatchColor == kSwatchUndefined) {
            for (int32_t y = top; y < bottom; ++y)
                for (int32_t x = left; x < right; ++x)
                    bb.SetPixel(x, y, (x + y) % (4 * lw) < 2 * lw ? kTint : RGB(255, 255, 255));
        } else {
            bb.FillBounds(left, top, right, bottom,
                          SwatchColor == kSwatchAutomatic ? (id == 704 ? RGB(255, 255, 0) : RGB(0, 0, 0))
                                                          : COLORREF(SwatchColor));
        }
    }

    // Frames.
    if (DrawsHotFrame) {
        // Both halves of a split button take the pressed frame when either holds the mouse. With
        // no state to show, the frame is in the bar's own colour and does not stand out.
        const bool partnerCapture = Partner && Partner->GetMouseCapture();
        COLORREF frame = colours.Base;
        if (capture || partnerCapture)
            frame = RGB(0, 0, 139);
        else if (shownEnabled && hot)
            frame = RGB(128, 128, 255);
        else if (Boxed)
            frame = RGB(176, 176, 176);
        bb.FrameBounds(0, 0, w, h, frame);
        if (capture && hot) bb.FrameBounds(lw, lw, w - lw, h - lw, RGB(128, 128, 128));
    }
    BitBlt(Canvas->GetHandle(), 0, 0, w, h, bb.DC, 0, 0, SRCCOPY);
}

const TClassInfo& TCommandBarButton::ClassInfo() {
    static const TClassInfo info{"TCommandBarButton", &TGraphicControl::ClassInfo(), {}, {}, {}};
    return info;
}

const TMessageTable& TCommandBarButton::Messages() {
    static const TMessageTable table(&TGraphicControl::Messages(), {On<&TCommandBarButton::FMMouseEnter>(FM_MOUSEENTER),
                                                                    On<&TCommandBarButton::FMMouseLeave>(FM_MOUSELEAVE),
                                                                    On<&TCommandBarButton::FMHintShow>(FM_HINTSHOW)});
    return table;
}

TCommandBarButton* MakeGlyphBarButton(TComponent* owner, int32_t imageCommand) {
    auto* button = new TCommandBarButton(owner);
    button->ImageId = imageCommand;
    // An icon size below the strip's IconSize makes Paint scale the whole cell down instead of
    // cutting it.
    button->IconWidth = button->IconHeight = GlyphHeight();
    return button;
}

void InstallGlyphButtons() {
    // Callers of the hook get the button as a plain TControl and need not know its class.
    GlyphButtonMaker = [](TComponent* owner, int32_t imageCommand) -> TControl* {
        return MakeGlyphBarButton(owner, imageCommand);
    };
}

// ---------------------------------------------------------------- TCommandBar

TCommandBar::TCommandBar(TComponent* owner) : TCustomControl(owner) {
    // Double clicks reach the bar only (the row grip); its buttons take them
    // as presses.
    ControlStyle = csCaptureMouse | csClickEvents | csOpaque | csDoubleClicks;
}

TCommandBar::~TCommandBar() {
    // Comes first because the shared hint window may still hold this bar's pointer. For an inner
    // bar the call reaches OwnerBar, which is still there, as the owner deletes its overflow
    // window in this same destructor.
    HideExtendedHint(this);
    delete Overflow;
    Overflow = nullptr;
}

void TCommandBar::CreateWnd() {
    TCustomControl::CreateWnd();
    // The timer belongs to the window handle, so it has to be set again each time the window is
    // created.
    if (WindowHandle) SetTimer(WindowHandle, kBarTimer, kBarTimerPeriod, nullptr);
}

void TCommandBar::DestroyWnd() {
    // The timer has to go while the handle still exists.
    if (WindowHandle) KillTimer(WindowHandle, kBarTimer);
    TCustomControl::DestroyWnd();
}

// Null until BuildCommandBar has created the overflow window.
TCommandBar* TCommandBar::OverflowBar() const { return Overflow ? Overflow->InnerBar : nullptr; }

// Returns a copy, so a caller can add or remove controls while walking it.
std::vector<TControl*> TCommandBar::Items() const {
    std::vector<TControl*> items;
    for (int32_t i = 0; i < GetControlCount(); ++i) items.push_back(GetControl(i));
    return items;
}

bool TCommandBar::UsesCategoryLabel() const { return !(ClassicToolbarsChosen() && Tag == kClassicBar); }

// A positive inset shrinks the tested area on all sides, so the pointer must be that far inside. A
// hidden bar contains nothing.
bool TCommandBar::CursorInside(int32_t inset) const {
    if (!WindowHandle || !IsWindowVisible(WindowHandle)) return false;
    RECT r{};
    GetWindowRect(WindowHandle, &r);
    InflateRect(&r, -inset, -inset);
    POINT p{};
    GetCursorPos(&p);
    return PtInRect(&r, p) != 0;
}

// Paint covers the whole client area, so the background is reported as erased to avoid flicker.
void TCommandBar::WMEraseBkgnd(TMessage& m) { m.Result = 1; }

void TCommandBar::WMMouseMove(TMessage& m) {
    // While rows are dragged the bar keeps its size; only the line moves, and only when the
    // pointer reaches another row count.
    if (RowResizing) {
        const TToolbarMetrics& metrics = M();
        const int32_t rows = RowsForResize(MessageY(m), RowResizeGrab, metrics);
        if (rows != RowResizeRows) {
            RowResizeRows = rows;
            // With a gap of 2, buttons of 28 and Scaled(2) = 2, two rows put the line at 2 + 2 *
            // 30 - 2 = 60.
            MoveRowLine(metrics.ButtonGap + rows * (metrics.ButtonSize + metrics.ButtonGap) - metrics.Scaled(2));
        }
        return;
    }
    UpdateHover();
    DefaultHandler(m);
}

int32_t TCommandBar::CursorAt(int32_t x, int32_t y) {
    if (RowResizing || OnRowGrip(this, x, y)) return crSizeNS;
    return TCustomControl::CursorAt(x, y);
}

void TCommandBar::WMLButtonDownBar(TMessage& m) {
    const int32_t x = MessageX(m), y = MessageY(m);
    if (RowResizing || !OnRowGrip(this, x, y)) {
        TControl::WMLButtonDown(m);
        return;
    }
    const int32_t gap = M().Scaled(2);
    // Keeps the distance between the pointer and the line at the moment of the press, which
    // RowsForResize then allows for: Height 63, gap 2 and y 60 give 1.
    RowResizeGrab = Height - y - gap;
    RowResizeRows = RowsForResize(y, RowResizeGrab, M());
    RowResizing = 1;
    MoveRowLine(Height - gap);
    CaptureMouse();
}

void TCommandBar::WMLButtonDblClkBar(TMessage& m) {
    if (!RowResizing && OnRowGrip(this, MessageX(m), MessageY(m))) {
        FitRowsOnGripDoubleClick(this);
        return;
    }
    TControl::WMLButtonDblClk(m);
}

void TCommandBar::WMLButtonUpBar(TMessage& m) {
    if (!RowResizing) {
        TControl::WMLButtonUp(m);
        return;
    }
    // The drag is ended before FinishRowResize, because the inverted line must be taken off the
    // screen while the pixels under it are still the same.
    const int32_t rows = RowResizeRows;
    EndRowResize();
    FinishRowResize(this, rows);
}

void TCommandBar::WMCancelModeBar(TMessage& m) {
    // A cancelled drag only removes the line; the row count is not applied.
    if (RowResizing) EndRowResize();
    TControl::WMCancelMode(m);
}

void TCommandBar::EndRowResize() {
    // A position of -1 stands for no line, so this only erases.
    MoveRowLine(-1);
    RowResizing = 0;
    ReleaseMouse();
}

void TCommandBar::MoveRowLine(int32_t y) {
    if (y == RowLineY) return;
    // Draws on the screen, not in the bar, because the line lies below the bar's window when rows
    // are being added.
    HDC dc = GetDC(nullptr);
    const POINT origin = ClientToScreen(POINT{0, 0});
    const int32_t lw = std::max(1, M().LineWidth);
    // Inverting twice at one place takes the line away.
    for (const int32_t at : {RowLineY, y}) {
        if (at < 0) continue;
        RECT line{origin.x, origin.y + at, origin.x + Width, origin.y + at + lw};
        InvertRect(dc, &line);
    }
    ReleaseDC(nullptr, dc);
    RowLineY = y;
}

// Mouse enter and leave of the buttons, from the bar itself (window-less
// buttons get no messages of their own when the mouse moves between them).
void TCommandBar::UpdateHover() {
    // Only buttons count; over a combo box or an empty spot nothing is hovered.
    TControl* now = nullptr;
    if (CursorInside(0)) {
        POINT p{};
        GetCursorPos(&p);
        now = ControlAtPos(ScreenToClient(p), true);
        if (!dynamic_cast<TCommandBarButton*>(now)) now = nullptr;
    }
    if (now == hoverItem) return;
    // Leave is sent before enter. Leaving clears the hint countdown, which both buttons keep on
    // the same outer bar, so the other order would stop the new button's countdown.
    if (hoverItem) hoverItem->Perform(FM_MOUSELEAVE);
    hoverItem = now;
    if (hoverItem) hoverItem->Perform(FM_MOUSEENTER);
}

void TCommandBar::WMTimer(TMessage& m) {
    if (m.WParam == kBarTimer) TimerTick();
}

void TCommandBar::TimerTick() {
    // Hover is polled here as well as on mouse moves, since the bar gets no move message once the
    // pointer is over another window.
    UpdateHover();
    TrackHover();
    if (HintStartTick > 0) {
        // Mode 1 waits half a second and mode 2 three seconds; any other mode shows no extended
        // hint.
        const int64_t delay = HintMode == 1 ? 500 : HintMode == 2 ? 3000 : INT64_MAX;
        if (Ticks() - HintStartTick > delay && !IsExtendedHintShownFor(this) && !GetCapture() && HintControl) {
            if (IsMenuModeActive()) {
                // A menu opened during the wait cancels the countdown instead of postponing it.
                HideExtendedHint(this);
                return;
            }
            if (!extHint) extHint = new TCommandBarExtHintWindow(nullptr);
            // The one hint window is taken over from the bar that has it, which also clears that
            // bar's countdown.
            if (extHint->Bar && extHint->Bar != this) HideExtendedHint(extHint->Bar);
            extHint->Bar = this;
            // The size has to be known first, since the placement depends on it.
            const SIZE size = extHint->Fill(HintCommand);
            const POINT at = ExtendedHintPlace(size.cx, size.cy);
            extHint->ActivateHint(RECT{at.x, at.y, at.x + size.cx, at.y + size.cy}, extHint->Hint);
        }
    } else if (IsExtendedHintShownFor(this)) {
        HideExtendedHint(this);
    }
    // The control is tested by position, so the hint also goes when no leave message has come.
    if (IsExtendedHintShownFor(this) && HintControl) {
        POINT p{};
        GetCursorPos(&p);
        const POINT local = HintControl->ScreenToClient(p);
        if (local.x < 0 || local.y < 0 || local.x >= HintControl->Width || local.y >= HintControl->Height)
            HideExtendedHint(this);
    }
}

// Where the extended hint of width w and height h stands: beside the bar's
// open overflow window in the side positions, else right of the bar and
// below it (band bars), moved onto the monitor and above the work area's
// bottom.
POINT TCommandBar::ExtendedHintPlace(int32_t w, int32_t h) const {
    const TToolbarMetrics& m = M();
    const bool labels = CategoryLabelsOn();
    RECT bar{};
    GetWindowRect(WindowHandle, &bar);
    POINT cursor{};
    GetCursorPos(&cursor);
    const RECT monitor = MonitorOf(cursor), work = WorkAreaOf(cursor);
    const TCommandBar* inner = OverflowBar();
    const bool innerItems = inner && inner->GetControlCount() > 0;
    const bool overflowOpen = OverflowShown && Overflow && Overflow->HandleAllocated();
    RECT window{};
    if (overflowOpen) GetWindowRect(Overflow->WindowHandle, &window);
    // The label is shared between the bars, so it counts only while it is up for this one.
    const bool labelShown = labels && catHint && catHint->Bar == this && catHint->HandleAllocated() &&
                            IsWindowVisible(catHint->WindowHandle);
    RECT label{};
    if (labelShown) GetWindowRect(catHint->WindowHandle, &label);
    const int32_t width = Width;
    POINT at{};
    if (!FreeStanding && Overflow && Side != 0) {
        // A left bar has the hint on its right and a right bar on its left, clear of the bar by
        // HintGap.
        at.x = Side == 1 ? bar.left + m.HintGap + width : bar.left - m.HintGap - w;
        if ((labels || innerItems) && overflowOpen) {
            // Goes below the label or the overflow window, or above the window when that would run
            // past the work area.
            at.y = m.HintGap + (labelShown ? label.bottom : window.bottom);
            if (at.y + h > work.bottom) at.y = window.top - m.HintGap - h;
        } else {
            at.y = std::min<int32_t>(cursor.y, work.bottom - h);
        }
        return at;
    }
    const bool classic = ClassicToolbarsChosen() && Tag == kClassicBar;
    if (classic || (Overflow && !labels && !innerItems)) {
        at.x = cursor.x;
    } else {
        int32_t wide = width;
        // A label that reaches further right than the bar pushes the hint on, so that the two do
        // not overlap.
        if (overflowOpen && labelShown) wide = std::max<int32_t>(wide, label.right - bar.left);
        at.x = bar.left + m.HintGap + wide;
    }
    // Flips to the left when the right has no room: bar.left 100, width 300, gap 4 and w 200 give
    // 404, too far for a monitor from 0 to 500. The result, 100 - 4 - 200 = -104, is then raised
    // to 0 by the next line.
    if (at.x + w > monitor.right) at.x = bar.left - m.HintGap - w;
    at.x = std::max<int32_t>(at.x, monitor.left);
    at.y = bar.top;
    if (!FreeStanding) at.y += m.HintGap + Height;
    // The classic bar's hint also keeps below its open overflow window.
    if (classic && overflowOpen) at.y += window.bottom - window.top;
    if (at.y + h > work.bottom) at.y = bar.top - m.HintGap - h;
    return at;
}

// Opens and closes the overflow window by the pointer's position, once per timer tick. HoverTick
// counts toward opening and LeaveTick toward closing; 0 in either means that no count is running.
void TCommandBar::TrackHover() {
    if (!HasOverflow || !Overflow) return;
    HWND main = GetAncestor(WindowHandle, GA_ROOT);
    // A disabled main window, as under a modal dialog, must not keep an overflow window open above
    // it.
    if (!WindowHandle || !IsWindowVisible(WindowHandle) || (main && !IsWindowEnabled(main))) {
        HideOverflow();
        return;
    }
    bool engaged = CursorInside(0);
    // The bar, its overflow window and the label form one area, so the pointer can cross between
    // them without closing the window.
    if (!engaged && OverflowShown && Overflow->HandleAllocated()) {
        RECT r{};
        GetWindowRect(Overflow->WindowHandle, &r);
        POINT p{};
        GetCursorPos(&p);
        engaged = PtInRect(&r, p) != 0;
        if (!engaged && CategoryLabelsOn() && UsesCategoryLabel() && catHint && catHint->Bar == this &&
            catHint->HandleAllocated()) {
            GetWindowRect(catHint->WindowHandle, &r);
            engaged = PtInRect(&r, p) != 0;
        }
    }
    const int64_t now = Ticks();
    if (!engaged) {
        if (OverflowShown) {
            // A press or drag that began inside may lead out of the area; the window stays until
            // the capture is gone.
            if (GetCapture()) return;
            if (IsMenuModeActive()) {
                HideOverflow();
                return;
            }
            if (LeaveTick == 0)
                LeaveTick = now;
            else if (now - LeaveTick > kOverflowCloseDelay)
                HideOverflow();
        } else {
            HoverTick = 0;
        }
        return;
    }
    // Coming back inside cancels the closing, so the full delay starts over at the next leave.
    LeaveTick = 0;
    // The pointer must be ButtonGap inside the edge for a count to start or the window to open, so
    // brushing the border opens nothing.
    if (!OverflowShown && CursorInside(M().ButtonGap)) {
        if (HoverTick == 0)
            HoverTick = now;
        else if (now - HoverTick > kOverflowOpenDelay && !GetCapture() && !IsMenuModeActive())
            ShowOverflow();
    }
}

void TCommandBar::ShowOverflow() {
    if (!HasOverflow || !Overflow || OverflowShown) return;
    TCommandBar* inner = OverflowBar();
    const bool labels = CategoryLabelsOn();
    const bool empty = !inner || inner->GetControlCount() == 0;
    // Without items the window opens only to show the bar's label.
    if (!inner || (empty && !(labels && UsesCategoryLabel()))) return;
    // Siblings are closed first: the label is shared, and the other bar has to give it up before
    // this one takes it.
    if (TWinControl* parent = Parent)
        for (int32_t i = 0; i < parent->GetControlCount(); ++i)
            if (auto* other = dynamic_cast<TCommandBar*>(parent->GetControl(i)); other && other != this)
                other->HideOverflow();
    OverflowShown = 1;
    TCommandBarCatHintWindow* label = labels ? CategoryLabel() : nullptr;
    if (label) label->Text = TCommandBarCatHintWindow::GetCategoryText(this);
    inner->RightSide = RightSide;
    RECT bar{};
    GetWindowRect(WindowHandle, &bar);
    int32_t x = bar.left, y = bar.bottom;
    int32_t width = Side == 0 ? Width : inner->Width;
    if (Side != 0 && empty && label) {
        std::u16string shown = label->Text;
        std::replace(shown.begin(), shown.end(), u'\r', u'\n');
        RECT r{0, 0, 0, 0};
        // An empty side window shows the label alone, so its width comes from the text, with 50
        // pixels added.
        DrawTextW(label->Canvas->GetHandle(), shown.c_str(), int(shown.size()), &r, DT_CALCRECT | DT_NOPREFIX);
        width = r.right - r.left + 50;
    }
    if (Side != 0) {
        // Overlaps the bar by one pixel: on the right side, bar.left 1000 and width 200 give x
        // 801, so the window ends at 1001.
        x = Side == 1 ? bar.right - 1 : bar.left - (width - 1);
        const RECT monitor = MonitorOf(POINT{bar.left, bar.top});
        // Moved up when it would reach too far down: a monitor bottom of 1080, an inner height of
        // 200 and labels on allow a y of at most 1080 - 200 - 30 - 30 = 820.
        y = std::min<int32_t>(bar.top, monitor.bottom - inner->Height - 30 - (labels ? 30 : 0));
    }
    Overflow->SetBounds(x, y, width, inner->Height);
    inner->SetBounds(0, 0, width, inner->Height);
    // Shown without activation, so the keyboard focus stays where it is while the window is open.
    SetWindowPos(Overflow->GetHandle(), HWND_TOP, x, y, width, inner->Height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Overflow->Visible = true;
    inner->SetVisible(true);
    if (inner->HandleAllocated()) ShowWindow(inner->WindowHandle, SW_SHOWNA);
    if (label) {
        // Claims the shared label; HideOverflow releases it only while Bar still names this bar.
        label->Bar = this;
        if (UsesCategoryLabel())
            label->PlaceBelow(RECT{x, y, x + width, y + inner->Height});
        else if (label->HandleAllocated())
            ShowWindow(label->WindowHandle, SW_HIDE);
    }
    // The bottom border depends on OverflowShown, so the bar has to paint again.
    Invalidate();
    HoverTick = LeaveTick = 0;
}

void TCommandBar::HideOverflow() {
    if (OverflowShown) {
        if (catHint && catHint->Bar == this) {
            if (catHint->HandleAllocated()) ShowWindow(catHint->WindowHandle, SW_HIDE);
            catHint->Visible = false;
            catHint->Bar = nullptr;
        }
        if (Overflow && Overflow->HandleAllocated()) ShowWindow(Overflow->WindowHandle, SW_HIDE);
        if (Overflow) Overflow->Visible = false;
        OverflowShown = 0;
        Invalidate();
    }
    // This part runs even when no window was open, so a bar that is being hidden also loses its
    // hint and any running count.
    HideExtendedHint(this);
    HoverTick = LeaveTick = 0;
}

void TCommandBar::Paint() {
    const TToolbarMetrics& m = M();
    const TToolbarColours& colours = ToolbarColours();
    HDC dc = Canvas->GetHandle();
    RECT r = GetClientRect();
    const int32_t lw = std::max(1, m.LineWidth);
    HBRUSH border = CreateSolidBrush(colours.Border);
    const auto strip = [&](RECT s) { FillRect(dc, &s, border); };
    // Each border drawn also takes its strip off r, so the background fill further down does not
    // paint over it.
    if (Borders & kBarBorderLeft) {
        strip(RECT{r.left, r.top, r.left + lw, r.bottom});
        r.left += lw;
    }
    if (Borders & kBarBorderRight) {
        strip(RECT{r.right - lw, r.top, r.right, r.bottom});
        r.right -= lw;
    }
    if (Borders & kBarBorderTop) {
        strip(RECT{r.left, r.top, r.right, r.top + lw});
        r.top += lw;
    }
    const TCommandBar* inner = OverflowBar();
    // At the top the open window or its label continues the bar downward, so the bottom border is
    // left out between them.
    const bool continued = Side == 0 && UsesCategoryLabel() && OverflowShown &&
                           ((inner && inner->GetControlCount() > 0) || ActiveToolbarSettings().CategoryLabels);
    if ((Borders & kBarBorderBottom) && !continued) {
        strip(RECT{r.left, r.bottom - lw, r.right, r.bottom});
        r.bottom -= lw;
    }
    DeleteObject(border);
    if (ContextBar && !Customizing()) {
        HBRUSH accent = CreateSolidBrush(kAccent);
        // A context bar gets an accent strip ButtonGap wide along its outer edge: top, left or
        // right by Side. It comes off r like the borders.
        RECT a = r;
        if (Side == 0)
            a.bottom = a.top + m.ButtonGap;
        else if (Side == 1)
            a.right = a.left + m.ButtonGap;
        else
            a.left = a.right - m.ButtonGap;
        FillRect(dc, &a, accent);
        DeleteObject(accent);
        if (Side == 0)
            r.top = a.bottom;
        else if (Side == 1)
            r.left = a.right;
        else
            r.right = a.left;
    }
    HBRUSH background = CreateSolidBrush(colours.Base);
    FillRect(dc, &r, background);
    DeleteObject(background);
    if (IsEditableBar(this)) PaintSelectionFrame(dc);
    // A negative DropMarkerX means that there is no marker.
    if (DropMarkerX >= 0) {
        RECT marker{DropMarkerX, DropMarkerY, DropMarkerX + 2, DropMarkerY + m.ButtonSize};
        InvertRect(dc, &marker);
    }
}

// The frame that marks the bar edited by dragging while the toolbars are
// customised.
void TCommandBar::PaintSelectionFrame(HDC dc) {
    const TToolbarMetrics& m = M();
    const int32_t lw = std::max(1, m.LineWidth);
    const int32_t width = m.Scaled(2);
    RECT r = GetClientRect();
    // Under a top bar the outermost pixel is set to the bar colour, and the selection frame starts
    // one pixel further in.
    if (IsOverflowBar && Side == 0) {
        HBRUSH edge = CreateSolidBrush(ToolbarColours().Base);
        FrameRect(dc, &r, edge);
        DeleteObject(edge);
        InflateRect(&r, -1, -1);
    }
    // LayoutBars sets IsLast on the outer bars, so an inner bar has to ask its owner.
    const TCommandBar* owner = IsOverflowBar ? OwnerBar : this;
    // Trims r by the border line next to the document and by the one shared with the following
    // bar, so the frame lies inside them.
    if (Side == 0) {
        if (!(owner && owner->IsLast)) r.right -= lw;
    } else if (!IsOverflowBar) {
        if (Side == 1)
            r.right -= lw;
        else
            r.left += lw;
        if (!IsLast) r.bottom -= lw;
    }
    const TSelectionFrame frame = SelectionFrameColours(this);
    const auto edge = [dc](COLORREF colour, RECT e) {
        // Colour 0 means that this edge is not drawn, so a pure black edge cannot be asked for.
        if (colour == 0) return;
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &e, brush);
        DeleteObject(brush);
    };
    edge(frame.Top, RECT{r.left, r.top, r.right, r.top + width});
    edge(frame.Bottom, RECT{r.left, r.bottom - width, r.right, r.bottom});
    edge(frame.Left, RECT{r.left, r.top, r.left + width, r.bottom});
    edge(frame.Right, RECT{r.right - width, r.top, r.right, r.bottom});
}

const TClassInfo& TCommandBar::ClassInfo() {
    static const TClassInfo info{"TCommandBar", &TCustomControl::ClassInfo(), {}, {}, {}};
    return info;
}

const TMessageTable& TCommandBar::Messages() {
    static const TMessageTable table(
            &TCustomControl::Messages(),
            {On<&TCommandBar::WMTimer>(WM_TIMER), On<&TCommandBar::WMEraseBkgnd>(WM_ERASEBKGND),
             On<&TCommandBar::WMMouseMove>(WM_MOUSEMOVE), On<&TCommandBar::WMLButtonDownBar>(WM_LBUTTONDOWN),
             On<&TCommandBar::WMLButtonDblClkBar>(WM_LBUTTONDBLCLK), On<&TCommandBar::WMLButtonUpBar>(WM_LBUTTONUP),
             On<&TCommandBar::WMCancelModeBar>(WM_CANCELMODE)});
    return table;
}

// ---------------------------------------------------------------- the overflow window

TExtCommandBarForm::TExtCommandBarForm(TCommandBar* owner) : TCustomControl(nullptr) {
    Visible = false;
    // Created without an owner, so the destructor below deletes it. Tag and Customizable are
    // copied once here; Side is brought up to date by BuildCommandBar.
    InnerBar = new TCommandBar(nullptr);
    InnerBar->Tag = owner->Tag;
    InnerBar->Customizable = owner->Customizable;
    InnerBar->IsOverflowBar = 1;
    InnerBar->OwnerBar = owner;
    InnerBar->Side = owner->Side;
    InnerBar->SetParent(this);
}

TExtCommandBarForm::~TExtCommandBarForm() {
    delete InnerBar;
    InnerBar = nullptr;
}

void TExtCommandBarForm::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    // A popup without a parent can reach past the main window, and the tool window style keeps it
    // out of the taskbar.
    params.Style = WS_POPUP | WS_CLIPCHILDREN;
    params.ExStyle = WS_EX_TOOLWINDOW;
    params.WndParent = nullptr;
}

// A click reaches the buttons without taking activation from the main window.
void TExtCommandBarForm::WMMouseActivate(TMessage& m) { m.Result = MA_NOACTIVATE; }

const TClassInfo& TExtCommandBarForm::ClassInfo() {
    static const TClassInfo info{"TExtCommandBarForm", &TCustomControl::ClassInfo(), {}, {}, {}};
    return info;
}

const TMessageTable& TExtCommandBarForm::Messages() {
    static const TMessageTable table(&TCustomControl::Messages(),
                                     {On<&TExtCommandBarForm::WMMouseActivate>(WM_MOUSEACTIVATE)});
    return table;
}

// ---------------------------------------------------------------- category label

namespace {

struct TCategoryCounts {
    int32_t Hyperlinks = 0, Pictures = 0, Rules = 0, Footnotes = 0, Endnotes = 0, DropCaps = 0;
};

// Walks all fields, and all paragraphs that may hold objects, on each call, so GetCategoryText
// calls it only for the bars that can show a count.
TCategoryCounts CountCategoryObjects(TDoc& doc) {
    TCategoryCounts counts;
    for (const TField* field : doc.Fields) {
        if (field->Class == kFieldInstruction && field->Type == kFieldTypeHyperlink) ++counts.Hyperlinks;
        // NoteKind 0 is a footnote; any other kind counts as an endnote.
        if (field->Class == kFieldNoteText) ++(field->NoteKind == 0 ? counts.Footnotes : counts.Endnotes);
        if (field->Class == kFieldDropCap) ++counts.DropCaps;
    }
    for (int32_t p = 0; p < doc.Pars.Count; ++p) {
        TPar& par = *doc.Par(p);
        // The object flags count only once kParRunsResolved is set; a paragraph without it is
        // searched character by character.
        if ((par.Flags & kParRunsResolved) && !(par.Flags & (kParHasInlineObject | kParHasHorizontalRule))) continue;
        const TParText text(par);
        for (int32_t k = 0; k < par.Length; ++k) {
            if (text.At(k) != kPlainObject) continue;
            if (const TShape* shape = ShapeAt(doc, MakePos(p, k)))
                ++(shape->IsHorizontalRule() ? counts.Rules : counts.Pictures);
        }
    }
    return counts;
}

}  // namespace

TCommandBarCatHintWindow::TCommandBarCatHintWindow(TComponent* owner) : TCustomControl(owner) { Visible = false; }

void TCommandBarCatHintWindow::CreateParams(TCreateParams& params) {
    TCustomControl::CreateParams(params);
    params.Style = WS_POPUP;
    params.ExStyle = WS_EX_TOOLWINDOW;
    params.WndParent = nullptr;
}

void TCommandBarCatHintWindow::WMMouseActivate(TMessage& m) { m.Result = MA_NOACTIVATE; }

void TCommandBarCatHintWindow::WMLButtonUp(TMessage& m) {
    DefaultHandler(m);
    // A click on the label is passed on as a click on the bar it stands for.
    if (Bar) Bar->Click();
}

std::u16string TCommandBarCatHintWindow::GetCategoryText(const TCommandBar* bar) {
    if (!bar) return {};
    const int32_t id = int32_t(bar->Tag);
    const std::u16string name = Utf8ToUtf16(CommandBarName(id));
    // While customising, no document is consulted and the label is the bare name.
    TDoc* doc = Customizing() ? nullptr : ActiveDocument();
    if (!doc) return name;
    const auto counted = [&](const char16_t* format, int32_t count) {
        // Counts of 0 and 1 show just the name; three pictures give Pictures (3).
        return count > 1 ? FormatW(format, {count}) : name;
    };
    switch (id) {
        case 11:
        case 20:
        case 21:
        case 22:
        case 23:
        case 24:
        case 28: {
            const TCategoryCounts c = CountCategoryObjects(*doc);
            if (id == 11) return counted(u"Hyperlinks (%d)", c.Hyperlinks);
            if (id == 20) return counted(u"Pictures (%d)", c.Pictures);
            if (id == 21) return counted(u"Horizontal\rLines (%d)", c.Rules);
            if (id == 22) return counted(u"Footnotes (%d)", c.Footnotes);
            if (id == 23) return counted(u"Endnotes (%d)", c.Endnotes);
            if (id == 28) return counted(u"Drop Caps (%d)", c.DropCaps);
            // Reached for 24 only, which shows both numbers even when they are 0. The carriage
            // return marks a line break and is turned into a line feed before drawing.
            return FormatW(u"Footnotes (%d) &\rEndnotes (%d)", {c.Footnotes, c.Endnotes});
        }
        default: return name;
    }
}

void TCommandBarCatHintWindow::PlaceBelow(RECT rect) {
    const TToolbarMetrics& m = M();
    const RECT monitor = MonitorOf(POINT{rect.left, rect.bottom});
    std::u16string shown = Text;
    std::replace(shown.begin(), shown.end(), u'\r', u'\n');
    // The text may wrap at the space between rect.left and the monitor's right edge; at least one
    // pixel is kept so that the width stays positive.
    RECT r{0, 0, std::max<int32_t>(1, monitor.right - rect.left), 0};
    HDC dc = Canvas->GetHandle();
    DrawTextW(dc, shown.c_str(), int(shown.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    int32_t width = r.right - r.left + 2 * m.HintTextMargin;
    const int32_t height = r.bottom - r.top + 2 * m.HintTextMargin;
    // Not narrower than the window above it, so that the two line up.
    width = std::max<int32_t>(width, rect.right - rect.left);
    int32_t x = rect.left;
    // Slides left at the monitor's edge: a rect from 900 to 980, a text 90 wide and margins of 8
    // give width 106; with the monitor ending at 1000, x becomes 894.
    if (x + width > monitor.right) x = monitor.right - width;
    x = std::max<int32_t>(x, monitor.left);
    SetBounds(x, rect.bottom, width, height);
    SetWindowPos(GetHandle(), HWND_TOP, x, rect.bottom, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Visible = true;
    Invalidate();
}

void TCommandBarCatHintWindow::Paint() {
    const TToolbarMetrics& m = M();
    HDC dc = Canvas->GetHandle();
    RECT r = GetClientRect();
    HBRUSH face = CreateSolidBrush(RGB(240, 240, 240));
    FillRect(dc, &r, face);
    DeleteObject(face);
    const int32_t lw = std::max(1, m.LineWidth);
    HBRUSH grey = HBRUSH(GetStockObject(GRAY_BRUSH));
    const auto strip = [&](RECT s) { FillRect(dc, &s, grey); };
    strip(RECT{r.left, r.top, r.left + lw, r.bottom});
    strip(RECT{r.right - lw, r.top, r.right, r.bottom});
    strip(RECT{r.left, r.bottom - lw, r.right, r.bottom});
    const TCommandBar* inner = Bar ? Bar->OverflowBar() : nullptr;
    // Below an overflow window the label needs no top edge. On a side bar without overflow items
    // it stands alone and gets one.
    if (Bar && Bar->Side != 0 && (!inner || inner->GetControlCount() == 0))
        strip(RECT{r.left, r.top, r.right, r.top + lw});
    std::u16string shown = Text;
    std::replace(shown.begin(), shown.end(), u'\r', u'\n');
    RECT text{r.left, r.top + m.HintTextMargin, r.right, r.bottom};
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ColorToRGB(clInfoText));
    DrawTextW(dc, shown.c_str(), int(shown.size()), &text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
}

const TClassInfo& TCommandBarCatHintWindow::ClassInfo() {
    static const TClassInfo info{"TCommandBarCatHintWindow", &TCustomControl::ClassInfo(), {}, {}, {}};
    return info;
}

const TMessageTable& TCommandBarCatHintWindow::Messages() {
    static const TMessageTable table(&TCustomControl::Messages(),
                                     {On<&TCommandBarCatHintWindow::WMMouseActivate>(WM_MOUSEACTIVATE),
                                      On<&TCommandBarCatHintWindow::WMLButtonUp>(WM_LBUTTONUP)});
    return table;
}

TCommandBarCatHintWindow* CategoryLabel() {
    if (!catHint) catHint = new TCommandBarCatHintWindow(nullptr);
    return catHint;
}

// Null also when the window exists but is hidden or released, so a caller can use Bar of the
// result without a check.
TCommandBarCatHintWindow* ShownCategoryLabel() {
    return catHint && catHint->Bar && catHint->HandleAllocated() && IsWindowVisible(catHint->WindowHandle) ? catHint
                                                                                                           : nullptr;
}

// ---------------------------------------------------------------- building

void BuildCommandBar(TCommandBar* bar, std::span<const int32_t> ids, int32_t startIndex, uint32_t flags, int32_t barId,
                     int32_t maxRows, int32_t width) {
    if (!bar) return;
    const TToolbarMetrics& m = M();
    // Done before the items go, since the hint refers to one of them.
    HideExtendedHint(bar);
    bar->BarId = barId;
    // Remove the items; a control the bar does not own is only taken out.
    for (int32_t i = bar->GetControlCount() - 1; i >= 0; --i) {
        // Walked backward, because both branches shorten the list of controls.
        TControl* item = bar->GetControl(i);
        if (item->Owner == bar)
            delete item;
        else
            item->SetParent(nullptr);
    }
    const bool customizing = Customizing();
    const bool palette = (flags & kBuildPalette) != 0;
    // Items drag on the palette and on the bar edited by dragging.
    const bool draggable = palette || IsEditableBar(bar);
    WireToolbarDragging(bar, nullptr, false);
    bar->DropMarkerX = -1;
    const int32_t side = bar->Side;
    // Created by the first build that needs it and kept for later ones.
    if (bar->HasOverflow && !bar->Overflow) bar->Overflow = new TExtCommandBarForm(bar);
    TCommandBar* inner = bar->OverflowBar();
    if (inner) {
        // Under a top bar the inner bar joins the bar above and has no top border; its bottom
        // border goes too when the label hangs below it.
        inner->Borders = side == 0 ? (kBarBorderLeft | kBarBorderRight | kBarBorderBottom)
                                   : (kBarBorderLeft | kBarBorderRight | kBarBorderTop | kBarBorderBottom);
        if (ActiveToolbarSettings().CategoryLabels && bar->UsesCategoryLabel()) inner->Borders &= ~kBarBorderBottom;
        inner->HintMode = bar->HintMode;
        inner->Side = side;
    }
    const int32_t x0 = (flags & kBuildCompactFrame) ? 0 : m.LineWidth;
    // An inner bar under a top bar starts without a gap, because the last row above it already
    // ends with one.
    const int32_t top = (flags & kBuildCompactFrame)
                                ? m.ButtonGap
                                : (side != 0 ? m.LineWidth : 0) + ((bar->IsOverflowBar && side == 0) ? 0 : m.ButtonGap);
    if (maxRows < 1) maxRows = 1;
    int32_t x = x0, row = 0;
    int32_t index = std::max(0, startIndex);
    bool consumed = false;
    bool stopped = false;
    const int32_t count = int32_t(ids.size());
    // The list ends at an id of 0 or at the end of the span, whichever comes first.
    while (index < count && ids[size_t(index)] != 0) {
        const int32_t id = ids[size_t(index)];
        if (id == kBarNewRow) {
            x = x0;
            ++row;
            ++index;
            continue;
        }
        const bool split = !palette && IsDropDownCommand(id);
        int32_t w = m.ButtonSize;
        if (id == kBarSeparator)
            w = m.ArrowPartWidth;
        else if (IsBarComboId(id))
            w = ComboWidth(bar, barId, id, flags);
        else if (split)
            w += m.ArrowPartWidth;
        // w holds a gap on both sides, but neighbours share one: with buttons of 28 and a gap of
        // 2, w is 32 and x advances by 30.
        w += 2 * m.ButtonGap;
        // The first item of a row is placed however wide it is; otherwise it would be moved to a
        // new row again and again.
        const bool fits = x == x0 || x + w <= width - x0;
        // A single-row bar without an overflow window places items past its width, where they are
        // cut off.
        const bool clipTail = !bar->HasOverflow && !bar->IsOverflowBar && maxRows == 1;
        if (fits || clipTail || (bar->Customizable && id == kBarRowBreak)) {
            const int32_t y = top + row * (m.ButtonSize + m.ButtonGap);
            // An empty cell creates no control but still takes up a button's width.
            if (id == kBarEmptyCell) {
            } else if (IsBarComboId(id)) {
                WireToolbarDragging(bar, CreateBarComboBox(bar, barId, id, index, x, y, flags), draggable);
            } else {
                auto* button = new TCommandBarButton(bar);
                // The place before any shift; the band moves the Help bar's buttons from here.
                button->HomeLeft = x + m.ButtonGap;
                button->SetBounds(x + m.ButtonGap, y, id == kBarSeparator ? m.ArrowPartWidth : m.ButtonSize,
                                  m.ButtonSize);
                button->Tag = id;
                button->ImageId = id;
                button->ListIndex = index;
                button->HasArrowPart = split;
                if (id == kBarSeparator) button->IconWidth = m.ArrowGlyphWidth;
                button->Hint = ItemHint(bar, id);
                // A row break can be seen only while customising, but it ends its row at all
                // times.
                if (id == kBarRowBreak) button->Visible = customizing;
                button->SetParent(bar);
                WireToolbarDragging(bar, button, draggable);
                if (split) {
                    // The arrow half has the same Tag and list index as the main half. IsArrowPart
                    // tells them apart, and Partner links them both ways.
                    auto* arrow = new TCommandBarButton(bar);
                    arrow->HomeLeft = x + m.ButtonGap + m.ButtonSize;
                    arrow->SetBounds(arrow->HomeLeft, y, m.ArrowPartWidth, m.ButtonSize);
                    arrow->Tag = id;
                    arrow->ListIndex = index;
                    arrow->ImageId = kArrowGlyphImage;
                    arrow->IconWidth = m.ArrowGlyphWidth;
                    arrow->IsArrowPart = 1;
                    arrow->Partner = button;
                    button->Partner = arrow;
                    arrow->Hint = button->Hint;
                    arrow->SetParent(bar);
                    WireToolbarDragging(bar, arrow, draggable);
                }
            }
            consumed = true;
            x += w - m.ButtonGap;
            ++index;
            // A row break is used up and then ends its row. An item that did not fit comes here
            // with index unchanged and is tried again in the next row or on the inner bar.
            if (id != kBarRowBreak) continue;
        }
        // The row ends.
        if (row >= maxRows - 1) {
            // Out of rows: the list from index on goes to the inner bar, which is built without a
            // row limit. With no overflow window these items get no control.
            if (inner) {
                const int32_t innerWidth = side == 0 ? width : ActiveToolbarSettings().SideBarWidth();
                BuildCommandBar(inner, ids, index, 0, barId, kUnlimitedRows, innerWidth);
                if (side != 0) {
                    int32_t right = 0;
                    for (int32_t i = 0; i < inner->GetControlCount(); ++i)
                        right = std::max(right, inner->GetControl(i)->Left + inner->GetControl(i)->Width);
                    // On a side the inner bar is only as wide as its rightmost item needs, but not
                    // less than one button.
                    inner->SetWidth(std::max(right + m.LineWidth + m.ButtonGap, m.ButtonSize));
                }
            }
            stopped = true;
            break;
        }
        x = x0;
        ++row;
    }
    // Everything fitted this time, but the inner bar still has items from an earlier build. index
    // stands at the end of the list, so this call only empties it. The document bar keeps its
    // inner items.
    if (!stopped && inner && inner->GetControlCount() > 0 && barId != kDocumentBarBar)
        BuildCommandBar(inner, ids, index, 0, barId, kUnlimitedRows, inner->Width);
    bar->RowsUsed = row + (consumed ? 1 : 0);
    if (!(flags & kBuildKeepSize)) {
        // A bar with a row limit keeps the height of all its rows even when fewer are used; inner
        // and unlimited bars follow the rows used.
        const int32_t rows = (bar->IsOverflowBar || maxRows == kUnlimitedRows) ? bar->RowsUsed : maxRows;
        // Two rows at the top with buttons of 28, a gap of 2 and a line of 1 under the bar come to
        // 2 * 30 + 2 + 1 = 63.
        int32_t height = rows * (m.ButtonSize + m.ButtonGap);
        if (flags & kBuildCompactFrame) {
            height += m.ButtonGap;
        } else if (rows > 0) {
            if (side != 0)
                height += 2 * m.LineWidth + m.ButtonGap;
            else
                height += (bar->IsOverflowBar ? 0 : m.ButtonGap) +
                          ((bar->IsOverflowBar || bar->LineUnder) ? m.LineWidth : 0);
        }
        bar->SetBounds(bar->Left, bar->Top, width, height);
    }
}

// ---------------------------------------------------------------- refreshing

void RefreshCommandBarState(TCommandBar* bar) {
    if (!bar) return;
    TCommandManager& manager = CommandManager();
    const bool customizing = manager.ToolbarCustomizing;
    const TToolbarMetrics& m = M();
    for (int32_t i = 0; i < bar->GetControlCount(); ++i) {
        TControl* item = bar->GetControl(i);
        const int32_t id = int32_t(item->Tag);
        auto* button = dynamic_cast<TCommandBarButton*>(item);
        if (button) {
            if (id == kBarRowBreak) {
                button->SetVisible(customizing);
                // Kept inside the bar's right edge, and not negative for a break that lies beyond
                // it.
                button->SetWidth(std::max(0, std::min(m.ButtonSize, bar->Width - button->Left - 3)));
                continue;
            }
            if (id == kBarSeparator) continue;
            // While customising, everything is enabled and unchecked, so items can be handled
            // whatever the current document allows.
            bool enabled = customizing || manager.IsCommandEnabled(id);
            uint8_t state = 0;
            if (!customizing) {
                if (button->IsArrowPart) {
                    // The arrow half keeps its check state, and the arrow of 1260 stays usable
                    // even when the command itself is disabled.
                    state = button->CheckState;
                    if (id == 1260) enabled = true;
                } else {
                    const int32_t checked = manager.IsCommandChecked(id);
                    state = checked == 1 ? 1 : checked == 2 ? 2 : 0;
                }
            }
            // Compared first, so an unchanged button is not repainted at each refresh. The fields
            // are set directly, which leaves one repaint for both.
            if (enabled != button->Enabled || state != button->CheckState) {
                button->Enabled = enabled;
                button->CheckState = state;
                button->Invalidate();
            }
            // The hints of these two are fetched at each refresh, so a changed name or hot key
            // shows.
            if (id == 3840 || id == 3860) button->Hint = ItemHint(bar, id);
        } else if (id >= 200000 && id <= 300000) {
            const bool enabled = customizing || manager.IsCommandEnabled(id);
            if (enabled != item->Enabled) item->SetEnabled(enabled);
            if (!customizing)
                if (auto* combo = dynamic_cast<TCommandBarComboBox*>(item)) RefreshBarComboBox(combo);
        }
    }
    // Paints the changes at once; otherwise they would wait until the message queue has nothing
    // else to deliver.
    if (bar->HandleAllocated()) UpdateWindow(bar->WindowHandle);
    if (TCommandBar* inner = bar->OverflowBar()) RefreshCommandBarState(inner);
}

}  // namespace vlx
