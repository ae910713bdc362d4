#pragma once
// The document bar: one button per open document, docked at the top,
// bottom, left or right edge of the main window (or laid out for the
// command bar band). A click activates the document, Shift and Ctrl select
// several documents, dragging a button reorders the documents, dragging it
// far off the bar closes its document, and the bar scrolls by its arrows
// when the buttons do not fit. Top and bottom bars resize by whole rows,
// side bars by their edge.
//
// The geometry is computed by LayoutDocBar, a pure function of the bar's
// size, position and options, which the control applies to its buttons.
//
// Inside the band the bar lives in command bar 31, as many rows as the
// toolbars have; the documents that do not fit go on a second bar, the
// overflow bar, which bar 31's overflow window shows, ending with "More..."
// when even that is full.
//
//   auto* bar = new TDocBar(nullptr);
//   bar->SetParentWindow(mainWindow);
//   bar->Rebuild();               // one button per open document
//   bar->SetActive(ActiveDocument(), true);

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/shell/command_bar.h"
#include "ui/shell/toolbar_images.h"

namespace vlx {

class TDoc;
class TDocBar;
class TDocBarDropTarget;

// Shown at the idle pass after something other than files was dropped on a
// document button.
inline constexpr std::string_view kDocBarDropMessage =
        "You cannot drop an item onto a document button.\r\rBut if you drag the item over a document button without "
        "releasing the mouse button for about a second, the corresponding document window will be activated and you "
        "can then drag the item into the document window.";

// ---- metrics and settings ----

// Pixel metrics of the bar, given at 96 dpi and scaled to the screen with
// MulDiv(value, dpi, 96), the shared toolbar metrics with them.
struct TDocBarMetrics {
    int32_t RowHeight = 26;  // also the width of an upright button
    int32_t ButtonWidth = 80;
    int32_t NarrowButtonWidth = 60;
    int32_t MaxButtonWidth = 160;
    int32_t ArrowLength = 32;
    int32_t CaptionReserve = 35;
    int32_t EmbeddedButtonWidth = 120;
    int32_t MinSideWidth = 60;
    int32_t EdgeGap = 2;
    int32_t MarkWidth = 2;
    int32_t LineWidth = 1;
    int32_t ButtonSize = 32;
    int32_t ButtonGap = 4;
    int32_t IconSize = 24;
    int32_t Scaled12 = 12;
    int32_t Scaled16 = 16;
};
TDocBarMetrics DocBarMetricsFor(int32_t dpi, const TToolbarMetrics& toolbar);
// The metrics in force (set by ScaleDocBarMetrics; 96 dpi before).
const TDocBarMetrics& DocBarMetrics();
void ScaleDocBarMetrics(int32_t dpi);

// Positions.
inline constexpr int32_t kDocBarEmbedded = 0;
inline constexpr int32_t kDocBarTop = 1;
inline constexpr int32_t kDocBarBottom = 2;
inline constexpr int32_t kDocBarLeft = 3;
inline constexpr int32_t kDocBarRight = 4;
inline constexpr int32_t kDocBarMaxRows = 5;

// View "Flags" bits of the bar.
inline constexpr int32_t kViewDocBarExtensions = 0x0080;    // captions show file extensions
inline constexpr int32_t kViewDocBarSorted = 0x0400;        // the documents are kept sorted by name
inline constexpr int32_t kViewDocBarLyingButtons = 0x0800;  // side bars show lying buttons
inline constexpr int32_t kViewDocBarCentred = 0x8000;       // buttons centred when they fit one line

// The position, rows and side width of the settings, each within its range.
int32_t DocBarPosition();
int32_t DocBarRows();
// Side bars show upright buttons with turned captions.
bool DocBarVerticalButtons();
void SetDocBarRows(int32_t rows);

// ---- geometry ----

struct TDocBarLayoutInput {
    int32_t Position = kDocBarBottom;
    bool Upright = false;   // side bar with upright buttons
    bool Centred = false;   // the centring option
    bool Overflow = false;  // the band's overflow bar
    bool BandBar = false;   // the band's (not the overflow) bar
    bool ToolbarsAtSide = false;
    int32_t Rows = 1;
    int32_t Width = 0, Height = 0;
    int32_t Count = 0;       // buttons of this bar
    int32_t Documents = 0;   // open documents (embedded: more button)
    int32_t OtherCount = 0;  // buttons of the other bar (embedded)
    int32_t PerLine = 1;     // embedded: buttons per line, set by the rebuild
    int32_t FirstShown = 0;
    int32_t ActiveIndex = -1;
    bool ShowActive = false;
};

struct TDocBarLayout {
    bool Done = false;  // false: nothing happens at this size
    int32_t PerLine = 1;
    int32_t EmptyLines = 0;
    int32_t FirstShown = 0;
    int32_t Size = 0;       // button size along the line
    int32_t Offset = 0;     // centring offset
    int32_t Thickness = 0;  // the height (top, bottom) or width (upright side) the bar must have; 0 free
    bool Arrows = false;
    RECT Back{}, Forward{};
    bool BackEnabled = false, ForwardEnabled = false;
    std::vector<RECT> Buttons;  // per button; empty when hidden
    bool More = false;
    RECT MoreRect{};
    int32_t OverflowHeight = 0;
};
TDocBarLayout LayoutDocBar(const TDocBarLayoutInput& in, const TDocBarMetrics& m);

// The rows a drag of a top or bottom bar's inner edge to distance d from
// its outer edge gives (1 .. 5).
int32_t DocBarRowsForDrag(int32_t d, const TDocBarMetrics& m);
// A side bar's width while its edge is dragged: snapped to whole rows with
// upright buttons, else unchanged.
int32_t SnapDocBarSideWidth(int32_t width, bool upright, const TDocBarMetrics& m);
// The first shown button after a click on an arrow of direction -1 or +1.
int32_t ScrolledFirstShown(int32_t firstShown, int32_t count, int32_t shown, int32_t step, int32_t direction);

// The insertion position of a dragged button.
struct TDocBarDropPosition {
    int32_t Index = -1;     // among the bar's buttons; -1 none
    int32_t DocIndex = -1;  // in the open-document list
    TDocBar* Bar = nullptr;
    int32_t MarkX = 0, MarkY = 0;
    bool Outside = false;  // far from the bar
};

// ---- the controls ----

class TDocBarButton : public TCommandBarButton {
public:
    explicit TDocBarButton(TDocBar* bar);
    ~TDocBarButton() override;

    void Click() override;
    void DblClick() override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void PaintContent(TServiceBitmap& bb, int32_t width, int32_t height) override;
    void FMMouseLeave(TMessage& m);
    void WMLButtonUp(TMessage& m);
    // Ends a reorder drag without moving anything.
    void CancelDrag();

    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    // The caption shortened with "..." to width less the caption reserve.
    void FitCaption(int32_t width, bool forced);
    void LoadIcon();

    POINT DownPos{};
    bool Dragging = false;
    TDocBar* Owner = nullptr;
    HICON Icon = nullptr;  // owned by the bar's icon cache
    std::u16string Caption, ShownText, Path;
    int32_t FittedWidth = -1;  // the length the shown text was fitted to
    TDoc* Document = nullptr;
};

class TDocBar : public TCustomControl {
public:
    explicit TDocBar(TComponent* owner);
    ~TDocBar() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
    static const TMessageTable& Messages();
    const TMessageTable& MessageTable() const override { return Messages(); }

    void Paint() override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void WMCancelMode(TMessage& m);

    // Removes every button and makes one per open document (sorting the
    // open documents first when the bar is kept sorted).
    void Rebuild();
    // Places the buttons and arrows for the bar's size and position.
    void Layout(bool showActive);
    void AddButton(TDoc* doc);
    void RemoveButton(int32_t index);
    int32_t IndexOfDocument(const TDoc* doc) const;
    TDocBarButton* FindButton(const TDoc* doc) const;
    void SetActive(const TDoc* doc, bool showActive);
    void ScrollByArrow(int32_t direction);
    // deep: on the band's bar, a point outside it is looked up on the
    // overflow bar too.
    TDocBarDropPosition DropPositionAt(int32_t x, int32_t y, bool deep = true) const;
    void CloseButtonClick();
    void HideCloseButton();
    // The idle step: hides the close button when the pointer left its
    // owner.
    void HideStaleCloseButton();
    // Takes the insertion mark off this bar and its other bar.
    void ClearMarks();
    // The thickness the bar needs across its edge (height of a top or
    // bottom bar, width of a side bar).
    int32_t Thickness() const;
    // The desktop's small icon of a file's type, looked up once per
    // extension.
    HICON IconFor(const std::u16string& path);

    // Places the bar inside the band's command bar host, filling it less its
    // border (the overflow bar goes into the host's overflow window), or
    // takes both bars out of the band when host is nullptr.
    void HostInBand(TCommandBar* host);
    // The rows of the band the embedded bar fills.
    static int32_t EmbeddedRows();

    int32_t Position = kDocBarBottom;
    int32_t ActiveIndex = -1;
    int32_t FirstShown = 0;
    int32_t PerLine = 1;
    int32_t EmptyLines = 0;
    bool RowResizing = false;
    std::vector<TDocBarButton*> Buttons;
    TCommandBarButton* BackArrow = nullptr;
    TCommandBarButton* ForwardArrow = nullptr;
    TCommandBarButton* CloseButton = nullptr;
    TDocBarButton* CloseButtonOwner = nullptr;
    // File extension (with its dot) -> icon; icon look-ups so far.
    std::map<std::u16string, HICON> IconCache;
    int32_t IconLookups = 0;
    // The insertion mark of a reorder drag (bar client pixels; the dragged
    // button's size).
    bool MarkShown = false;
    POINT MarkAt{};
    SIZE MarkSize{};
    // A side bar's width while its edge is dragged.
    int32_t PendingSideWidth = 0;
    // The document under the pointer during a drag from elsewhere; drops
    // that asked for the message.
    TDoc* DragHoverDocument = nullptr;
    int32_t DropMessagesDue = 0;
    // The last layout, for the tests.
    TDocBarLayout Placed;
    // For the band's bar its overflow bar, for the overflow bar the band's
    // bar; the overflow bar's "More..." button.
    TDocBar* OtherBar = nullptr;
    bool IsOverflow = false;
    TDocBarButton* MoreButton = nullptr;

private:
    bool Upright() const;
    void RebuildEmbedded();
    void LayOutOverflow(const std::vector<TDoc*>& rest);
    void RemoveAllButtons();
    void RevokeDropTarget();
    TDocBarDropTarget* DropTarget = nullptr;
};

// The document bar of the main window; nullptr when none.
TDocBar*& MainDocBar();
// Whether the document bar is shown for this state of the program.
bool DocBarWanted(int32_t documents, bool fullScreen, bool hasActive);

// Runs when a button is double-clicked after its click activated the
// document: saves it when that option is on.
void DocBarButtonDoubleClick();

}  // namespace vlx
