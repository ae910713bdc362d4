#pragma once
// The toolbar manager's drop-down menus: what the arrow part of a split
// button, a menu button or a command that drops down its button's menu
// (Ctrl+Shift+S for the style box, Ctrl+Shift+F and Ctrl+Shift+P for the
// font boxes) open.
//
// Most are the program's named menus ("NEW", "OPEN", "CASE" ...), loaded
// when they open (a language pack's text when one is active), bound to the
// commands and brought up to date. Others are galleries of owner-drawn
// items: the underline styles, the list gallery's lists, column layouts
// drawn on the current section's page, and the quick tables of the
// "Tables" folder with previews kept until a file changes. The colour
// buttons open the colour palette window instead. A drop-down that ends up
// with nothing shows one disabled "(Empty)" item ("(No history)" for the
// inserted files).
//
//   OpenToolbarDropDown(button, button->ClientToScreen(POINT{0, button->Height}));

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/object.h"
#include "platform/user/user_defs.h"

namespace vlx {

class TBitmap;
class TCommandBarButton;
class TMenuItem;
class TPopupMenu;
struct TSectionFormat;
struct TPageParams;

// The underline styles of the underline gallery, in their order.
inline constexpr int32_t kUnderlineGalleryStyles[18] = {0, 2, 1, 3, 6, 4, 20, 7, 23, 39, 55, 9, 25, 10, 26, 11, 27, 43};
// The quick tables' preview and item sizes (pixels).
inline constexpr int32_t kQuickTablePreviewWidth = 250;
inline constexpr int32_t kQuickTablePreviewHeight = 100;
inline constexpr int32_t kQuickTableItemWidth = 254;
inline constexpr int32_t kQuickTableItemHeight = 134;
// A quick-table file larger than this gets no preview.
inline constexpr int64_t kQuickTableMaxFileSize = 4 << 20;
// The most files of the "Tables" folder looked at.
inline constexpr int32_t kQuickTableMaxFiles = 2000;

// One file of the "Tables" folder as last listed.
struct TQuickTableFile {
    std::u16string Name;  // the full path
    int64_t Time = 0;     // its modification time
    bool operator==(const TQuickTableFile&) const = default;
};

class TToolbarManager final : public TObject {
public:
    TToolbarManager();
    ~TToolbarManager() override;

    // The menu a button of that command drops down: one of the manager's
    // own, else the shared one.
    TPopupMenu* MenuFor(int32_t id);
    // Fills the menu for the command id (what opening it does).
    void FillMenu(TPopupMenu* menu, int32_t id);
    // The popup handler of every drop-down: fills it for its tag.
    void OnMenuPopup(TObject* sender);

    // Click handlers of the galleries' items.
    void LanguageClick(TObject* sender);
    void UnderlineClick(TObject* sender);
    void ListGalleryClick(TObject* sender);
    void ColumnsClick(TObject* sender);
    void QuickTableClick(TObject* sender);

    // The colour buttons (704, 705, 12150, 16180): shows the palette under
    // the button (above it near the work area's bottom) and applies the
    // chosen colour.
    void OpenColourPalette(TCommandBarButton* button);
    // What choosing a colour in the palette opened for the command does.
    void ApplyPaletteColour(int32_t id, int32_t colour);

    // Lists the "Tables" folder and rebuilds the previews of what changed.
    void RefreshQuickTables();

    int32_t CurrentCommand = 0;
    TPopupMenu* SharedDropDownMenu = nullptr;
    TPopupMenu* FormatBrushMenu = nullptr;
    TPopupMenu* ColumnsMenu = nullptr;
    TPopupMenu* QuickTablesMenu = nullptr;
    TPopupMenu* UnderlineMenu = nullptr;
    TPopupMenu* LanguageMenu = nullptr;
    std::vector<TQuickTableFile> QuickTableFiles;
    // One per file; nullptr where the file gave no preview.
    std::vector<std::unique_ptr<TBitmap>> QuickTablePreviews;
    // How many previews were rendered (for tests and benchmarks).
    int32_t QuickTablePreviewsBuilt = 0;
    // The screen's work area the galleries are fitted to (empty: the
    // system's).
    RECT WorkArea{};
    // The quick tables' folder (empty: "Tables" in the program's data
    // folder).
    std::u16string TablesFolder;

private:
    void FillNamed(TPopupMenu* menu, const char* name);
    void FillLanguageMenu(TPopupMenu* menu);
    void FillUnderlineGallery(TPopupMenu* menu);
    void FillListGallery(TPopupMenu* menu, int32_t id);
    void FillColumnsGallery(TPopupMenu* menu);
    void FillQuickTables(TPopupMenu* menu);
    RECT Work() const;
};

TToolbarManager& ToolbarManager();
// Frees the manager's menus and previews (program end, tests).
void FreeToolbarManager();

// Opens the drop-down of a button's command at a screen point.
void OpenToolbarDropDown(TCommandBarButton* button, POINT screen);

// Splits a long gallery into columns: rows per column min(12, room div
// itemHeight), as many columns as that needs, the items spread evenly; each
// item that starts a column gets a column break.
void ArrangeMenuColumns(TMenuItem* root, int32_t room, int32_t itemHeight);

// The columns gallery's presets: "1 column", "3 columns", "5 columns",
// "Left", "2 columns", "4 columns", "6 columns", "Right".
inline constexpr int32_t kColumnPresetCount = 8;
const char* ColumnPresetCaption(int32_t preset);
// The section format block a preset gives on that page (unequal columns
// for "Left" and "Right": one third and two thirds of the text).
TSectionFormat ColumnPreset(int32_t preset, const TPageParams& page);

// A file name as a menu caption: ampersands doubled, control characters
// shown as spaces.
std::u16string MenuCaptionOf(std::u16string_view text);

// Where a window of that size opens under a button (screen rectangle):
// its left edge at the button's, not past the work area's right edge;
// above the button when it would pass the work area's bottom.
POINT DropDownWindowPosition(const RECT& button, SIZE size, const RECT& work);

// Lets the commands that drop down a toolbar control (9060, 9235, 12060,
// 12080) reach the main window's band.
void InstallToolbarMenus();

}  // namespace vlx
