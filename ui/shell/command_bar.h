#pragma once
// Command bars: toolbars built from a list of command ids. Each id becomes
// a cell of ButtonSize height: a window-less button (TCommandBarButton)
// painting the command's icon from the toolbar strip, a combo box, a
// separator or a row break. A bar that may not grow puts what does not fit
// into its overflow window (TExtCommandBarForm), a borderless popup holding
// an inner bar, which opens when the mouse rests on the bar and closes
// shortly after it leaves both.
//
// Every refresh pass brings each button's enabled, checked and mixed state
// from the command manager (RefreshCommandBarState); a click runs the
// button's command. A bar's timer shows the extended hint of the button
// under the mouse: the command's name, hot key and, for an unavailable
// command, why it is unavailable.
//
//   auto* bar = new TCommandBar(nullptr);
//   bar->SetParentWindow(host);
//   BuildCommandBar(bar, ids, 0, 0, 0, 1, 400);
//   RefreshCommandBarState(bar);

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ui/framework/custom_controls.h"

namespace vlx {

class TCommandBar;
class TExtCommandBarForm;
class TCommandBarComboBox;
class TServiceBitmap;

// Toolbar-only items of a command list.
inline constexpr int32_t kBarSeparator = 150100;
inline constexpr int32_t kBarRowBreak = 150101;
inline constexpr int32_t kArrowGlyphImage = 151130;
// Flags of BuildCommandBar.
inline constexpr uint32_t kBuildKeepSize = 1;
inline constexpr uint32_t kBuildPalette = 2;
inline constexpr uint32_t kBuildCompactFrame = 4;
// Unlimited rows.
inline constexpr int32_t kUnlimitedRows = INT32_MAX;

// Border sides of a bar.
inline constexpr uint8_t kBarBorderLeft = 1;
inline constexpr uint8_t kBarBorderRight = 2;
inline constexpr uint8_t kBarBorderTop = 4;
inline constexpr uint8_t kBarBorderBottom = 8;

// The toolbar position the band's bars are laid out for (0 top, 1 left,
// 2 right).
int32_t CommandBarSide();

class TCommandBarButton : public TGraphicControl {
public:
    explicit TCommandBarButton(TComponent* owner);
    ~TCommandBarButton() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void Paint() override;
    void Click() override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void FMMouseEnter(TMessage& m);
    void FMMouseLeave(TMessage& m);
    void FMHintShow(TMessage& m);
    // Paints what a button shows besides its icon into the back buffer
    // (the button at its origin), before the tint pass.
    virtual void PaintContent(TServiceBitmap& /*bb*/, int32_t /*width*/, int32_t /*height*/) {}

    void SetCheckState(uint8_t state);
    // The bar the button sits on; nullptr elsewhere.
    TCommandBar* Bar() const;

    int32_t HomeLeft = 0;
    uint8_t MouseInside = 0;
    int32_t ListIndex = 0;
    int32_t ImageId = 0;     // > 0 a command id; after the first paint minus its cell
    uint8_t CheckState = 0;  // 0 normal, 1 checked, 2 mixed
    uint8_t Pressed = 0;
    uint8_t DrawsHotFrame = 1;
    uint8_t Boxed = 0;
    int32_t IconWidth = 0;
    int32_t IconHeight = 0;
    TCommandBarButton* Partner = nullptr;
    uint8_t HasArrowPart = 0;
    uint8_t IsArrowPart = 0;
    TComponent* DropDownMenu = nullptr;
    // The colour of the swatch of the Highlight and Font color buttons:
    // kSwatchAutomatic, kSwatchUndefined or a colour.
    int32_t SwatchColor = 0;
};

// The command bars make the framework's glyph buttons (GlyphButtonMaker):
// a button off any bar that paints the image command's glyph scaled to the
// shared glyph height and runs only its click event.
void InstallGlyphButtons();
TCommandBarButton* MakeGlyphBarButton(TComponent* owner, int32_t imageCommand);

inline constexpr int32_t kSwatchAutomatic = -1;
inline constexpr int32_t kSwatchUndefined = -2;

class TCommandBar : public TCustomControl {
public:
    explicit TCommandBar(TComponent* owner);
    ~TCommandBar() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void CreateWnd() override;
    void DestroyWnd() override;
    void Paint() override;
    void WMTimer(TMessage& m);
    void WMEraseBkgnd(TMessage& m);
    void WMMouseMove(TMessage& m);
    void WMLButtonDownBar(TMessage& m);
    void WMLButtonDblClkBar(TMessage& m);
    void WMLButtonUpBar(TMessage& m);
    void WMCancelModeBar(TMessage& m);
    // The north-south sizing cursor over the row grip and while resizing.
    int32_t CursorAt(int32_t x, int32_t y) override;

    void ShowOverflow();
    void HideOverflow();
    // The hover logic of one timer tick.
    void TrackHover();
    // One tick of the bar's timer: hover, then the extended hint.
    void TimerTick();
    bool UsesCategoryLabel() const;
    // The screen place of an extended hint of this size for this bar.
    POINT ExtendedHintPlace(int32_t width, int32_t height) const;
    bool CursorInside(int32_t inset) const;
    // The inner bar of the overflow window; nullptr without one.
    TCommandBar* OverflowBar() const;
    // Items (buttons and combo boxes) in the order they were built.
    std::vector<TControl*> Items() const;

    TControl* HintControl = nullptr;
    int32_t HintCommand = 0;
    int64_t HintStartTick = 0;
    int32_t RowsUsed = 0;
    uint8_t IsLast = 0;
    int64_t HoverTick = 0;
    int64_t LeaveTick = 0;
    uint8_t HasOverflow = 0;
    uint8_t OverflowShown = 0;
    uint8_t IsOverflowBar = 0;
    uint8_t Borders = 0;
    uint8_t HintMode = 1;
    uint8_t FreeStanding = 0;
    uint8_t ContextBar = 0;
    uint8_t Customizable = 0;
    // The bar's id in the toolbar settings (-1 for a bar outside them).
    int32_t BarId = -1;
    TExtCommandBarForm* Overflow = nullptr;
    TCommandBar* OwnerBar = nullptr;
    uint8_t RightSide = 0;
    // The toolbar position this bar is laid out for (0 top, 1 left, 2 right).
    int32_t Side = 0;
    // The band draws a line under itself (top position).
    uint8_t LineUnder = 1;
    // Where a dragged item would go (bar coordinates); -1 none.
    int32_t DropMarkerX = -1;
    int32_t DropMarkerY = 0;
    // Resizing the rows by the grip (the edited bar in a side position):
    // the grab distance, the row count the sizing line stands for and the
    // line's y (bar coordinates; -1 while it is not drawn).
    uint8_t RowResizing = 0;
    int32_t RowResizeGrab = 0;
    int32_t RowResizeRows = 0;
    int32_t RowLineY = -1;

private:
    // Draws the inverted sizing line at y, or takes it away (y -1).
    void MoveRowLine(int32_t y);
    void EndRowResize();
    void UpdateHover();
    void PaintSelectionFrame(HDC dc);
    TControl* hoverItem = nullptr;
};

// The overflow window: a borderless popup that holds the inner bar.
class TExtCommandBarForm : public TCustomControl {
public:
    explicit TExtCommandBarForm(TCommandBar* owner);
    ~TExtCommandBarForm() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void CreateParams(TCreateParams& params) override;
    void WMMouseActivate(TMessage& m);

    TCommandBar* InnerBar = nullptr;
};

// The category label under an open overflow window: the bar's name, with
// the document's counts for some bars. One label serves every bar; it
// belongs to the bar whose overflow window shows it.
class TCommandBarCatHintWindow : public TCustomControl {
public:
    explicit TCommandBarCatHintWindow(TComponent* owner);

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void CreateParams(TCreateParams& params) override;
    void Paint() override;
    void WMMouseActivate(TMessage& m);
    void WMLButtonUp(TMessage& m);

    // The label's text for a bar (a CR splits it into two lines).
    static std::u16string GetCategoryText(const TCommandBar* bar);
    // Sizes the label to its text and puts it under rect (screen
    // coordinates), at least as wide as rect reaches, on the monitor.
    void PlaceBelow(RECT rect);

    TCommandBar* Bar = nullptr;
    std::u16string Text;
};

// The shared category label (created on first use).
TCommandBarCatHintWindow* CategoryLabel();
// The label while it shows under some bar's overflow window; else nullptr.
TCommandBarCatHintWindow* ShownCategoryLabel();

// (Re)creates the bar's items from ids, starting at startIndex, up to the
// first 0 or the end.
void BuildCommandBar(TCommandBar* bar, std::span<const int32_t> ids, int32_t startIndex, uint32_t flags, int32_t barId,
                     int32_t maxRows, int32_t width);
// Brings every item's enabled, checked and content state up to date, then
// the overflow bar's.
void RefreshCommandBarState(TCommandBar* bar);

// ---- extended hints ----
void StartExtendedHintTimer(TCommandBar* bar, TControl* control);
void HideExtendedHint(TCommandBar* bar);
bool IsExtendedHintShownFor(TCommandBar* bar);
// The shown extended hint's window; nullptr when none is shown.
THintWindow* ShownExtendedHint();
// Tick count 3000 ms after the last extended hint closed.
extern int64_t ExtendedHintQuietUntil;
// Frees the shared hint window (program end, tests).
void FreeCommandBarWindows();

// True while a popup menu of the program tracks (PopupMenuTracking, set by
// whoever tracks one) or a bar's combo box is dropped down.
bool IsMenuModeActive();
extern bool PopupMenuTracking;
// The clock of hover and hint delays (milliseconds; tests replace it).
extern int64_t (*CommandBarClock)();

}  // namespace vlx
