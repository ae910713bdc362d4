/*
 * Fills and opens the drop-downs of the command bar buttons and applies what is picked in them.
 * OpenToolbarDropDown sends the colour commands to a palette window and the others to a popup menu
 * whose Tag carries the command id; the menu's OnPopup then calls FillMenu, which rebuilds the
 * content each time the menu opens. Gallery items keep their value in Tag and are drawn by
 * lambdas, and their click handlers turn that value into a command or a direct document change.
 * The single TToolbarManager owns the menus, the quick table cache and CurrentCommand, the id that
 * the list gallery's click handler relies on.
 */
#include "ui/shell/toolbar_menus.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "document/command_entry.h"
#include "document/document.h"
#include "document/formatting.h"
#include "document/lists.h"
#include "document/section.h"
#include "document/selection_formats.h"
#include "editing/section_operations.h"
#include "foundation/folders.h"
#include "foundation/handles.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"
#include "graphics/pictures/bitmaps.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/text_api.h"
#include "platform/user/user_api.h"
#include "ui/dialogs/format_dialogs.h"
#include "ui/dialogs/palettes.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_previewer.h"
#include "ui/docwindow/doc_spelling_menu.h"
#include "ui/framework/forms.h"
#include "ui/framework/menus.h"
#include "ui/preferences/sound_manager.h"
#include "ui/shell/band.h"
#include "ui/shell/command_bar.h"
#include "ui/shell/command_menus.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"
#include "ui/shell/paragraph_commands.h"

namespace vlx {

namespace fs = std::filesystem;

namespace {

// The named menus of the drop-downs, by command id.
struct TNamedDropDown {
    int32_t Id;
    const char* Name;
};
// FillMenu scans this table for ids without a filler of their own. An id missing here leaves the
// menu empty, so it shows the "(Empty)" placeholder.
constexpr TNamedDropDown kNamedDropDowns[] = {{100, "NEW"},
                                              {120, "OPEN"},
                                              {200, "SAVEDOCAS"},
                                              {300, "EMAIL"},
                                              {640, "SETTINGS"},
                                              {850, "AUTOCORRECT"},
                                              {1260, "FAVORITES"},
                                              {3360, "PASTEOPTIONS"},
                                              {3485, "CBANKCOLLECTS"},
                                              {3580, "SYMBOL"},
                                              {3600, "INSPIC"},
                                              {3740, "SELECT"},
                                              {4040, "CASE"},
                                              {8127, "SPLITSETTINGS"},
                                              {9235, "SPACEBA"},
                                              {15001, "PICLAYOUT"},
                                              {15049, "PICQUAL"},
                                              {15640, "SECTBREAK"},
                                              {15670, "INSSECTBREAK"},
                                              {15810, "FMTPALEDIT"},
                                              {15940, "INSTABLEITEM"},
                                              {15950, "TABLESELECT"},
                                              {16170, "CELLALIGN"},
                                              {100000, "HELP"},
                                              {101120, "WEB"}};

// Ids of the commands that the click handlers and palette run with a parameter, or that the quick
// table menu items carry.
constexpr int32_t kCmdEditQuickTables = 5260;
constexpr int32_t kCmdInsertClip = 5200;
constexpr int32_t kCmdUnderlineStyle = 212400;
constexpr int32_t kCmdUnderlineColour = 212500;
constexpr int32_t kCmdCellShading = 215100;

// These ids open the palette window instead of a menu. An id added here also needs a case in
// ApplyPaletteColour, which ignores ids it does not know, and a starting colour in
// OpenColourPalette.
bool IsColourCommand(int32_t id) { return id == 704 || id == 705 || id == 12150 || id == 16180; }

// Created on the first ToolbarManager() call and null again after FreeToolbarManager.
TToolbarManager* manager = nullptr;

// The cast turns a TToolbarManager method into the general handler type. Calling it is valid only
// on a TToolbarManager, which is why the method is paired with self here.
TNotifyMethod Handler(void (TToolbarManager::*method)(TObject*), TToolbarManager* self) {
    return {static_cast<TNotifyMethod::TCode>(method), self};
}

// An item of a gallery: its value in Tag, drawn by its painter.
TMenuItem* NewGalleryItem(TPopupMenu* menu, std::u16string_view caption, intptr_t value, TNotifyMethod click) {
    // The item carries no command of its own; a click reaches the manager through OnClick, which
    // reads the value back from Tag.
    TMenuItem* item = NewMenuItem(0);
    item->SetWideCaption(caption);
    item->Tag = value;
    item->OnClick = click;
    menu->Items->Add(item);
    return item;
}

void AddDisabledItem(TPopupMenu* menu, const char* caption) {
    TMenuItem* item = NewMenuItem(0);
    item->SetCaption(caption);
    item->Enabled = false;
    menu->Items->Add(item);
}

// Looks at the top level only: a visible submenu counts as shown even when all its own items are
// hidden.
bool HasShownItem(const TMenuItem* root) {
    for (const TMenuItem* item : root->Items)
        if (item->Visible && !item->IsSeparator()) return true;
    return false;
}

// The item background of an owner-drawn item; the colour text and lines
// take on it.
COLORREF FillItemBackground(HDC dc, const RECT& rect, UINT state) {
    const bool selected = state & ODS_SELECTED;
    FillRect(dc, &rect, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    return GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
}

// Right and bottom are exclusive, as in FillRect. An empty or inverted box draws nothing, so
// callers may pass clipped or rounded extents without checking them.
void FillBox(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF colour) {
    if (right <= left || bottom <= top) return;
    RECT r{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void FrameBox(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
}

// One line of an underline style from x0 to x1 at y: its dash pattern
// (on and off lengths, none: solid), thickness, doubled or waved.
struct TUnderlineLook {
    // The value matched against the Tag of a gallery item.
    int32_t Style;
    // Also multiplies the pattern lengths, so a thick style has longer dashes and gaps.
    int32_t Thickness;
    bool Double;
    bool Wave;
    // Even entries are drawn and odd ones skipped. The list ends at the first zero or after six
    // entries.
    int32_t Pattern[6];
};
// Each pattern has an even number of entries, so drawn and skipped parts still alternate when the
// pattern wraps round. Style 0 has no row and draws nothing.
constexpr TUnderlineLook kUnderlineLooks[] = {{1, 1, false, false, {}},
                                              {2, 1, false, false, {10, 4}},
                                              {3, 1, true, false, {}},
                                              {4, 1, false, false, {1, 2}},
                                              {6, 2, false, false, {}},
                                              {7, 1, false, false, {4, 3}},
                                              {9, 1, false, false, {5, 2, 1, 2}},
                                              {10, 1, false, false, {5, 2, 1, 2, 1, 2}},
                                              {11, 1, false, true, {}},
                                              {20, 2, false, false, {2, 2}},
                                              {23, 2, false, false, {4, 3}},
                                              {25, 2, false, false, {5, 2, 1, 2}},
                                              {26, 2, false, false, {5, 2, 1, 2, 1, 2}},
                                              {27, 2, false, true, {}},
                                              {39, 1, false, false, {8, 4}},
                                              {43, 1, true, true, {}},
                                              {55, 2, false, false, {8, 4}}};

void DrawUnderlineSample(HDC dc, int32_t style, int32_t x0, int32_t x1, int32_t y, COLORREF colour) {
    const TUnderlineLook* look = nullptr;
    // A null look means the style has no row. The lambda below dereferences look, so this test has
    // to come first.
    for (const TUnderlineLook& l : kUnderlineLooks)
        if (l.Style == style) look = &l;
    if (!look) return;  // none
    auto line = [&](int32_t top) {
        if (look->Wave) {
            for (int32_t x = x0; x < x1; ++x) {
                // A triangle wave with a period of 8 pixels: dy runs -2, -1, 0, 1, 0, -1, -2, -3
                // and repeats, so neighbouring columns differ by one pixel and the line stays
                // unbroken.
                const int32_t phase = (x - x0) % 8;
                const int32_t dy = phase < 4 ? phase - 2 : 6 - phase - 2 + 0;
                FillBox(dc, x, top + dy, x + 1, top + dy + look->Thickness, colour);
            }
            return;
        }
        // The bound is tested before the entry is read, because styles 10 and 26 fill all six
        // places and have no closing zero.
        int32_t count = 0;
        while (count < 6 && look->Pattern[count]) ++count;
        if (count == 0) {
            FillBox(dc, x0, top, x1, top + look->Thickness, colour);
            return;
        }
        int32_t x = x0;
        // Style 25 with thickness 2 turns {5, 2, 1, 2} into a dash of 10, a gap of 4, a dot of 2
        // and a gap of 4. The last dash is cut at x1. The loop ends because the counted lengths
        // are above zero.
        for (int32_t n = 0; x < x1; n = (n + 1) % count) {
            const int32_t length = look->Pattern[n] * look->Thickness;
            if (n % 2 == 0) FillBox(dc, x, top, std::min(x1, x + length), top + look->Thickness, colour);
            x += length;
        }
    };
    line(y);
    // A wave of thickness 1 covers the rows from top - 3 to top + 1, so a distance of 5 puts the
    // second wave directly below the first without overlap. Straight lines need just 3, which
    // leaves two clear rows.
    if (look->Double) line(y + (look->Wave ? 5 : 3));
}

}  // namespace

// ---------------------------------------------------------------- helpers

std::u16string MenuCaptionOf(std::u16string_view text) {
    std::u16string caption;
    caption.reserve(text.size());
    // In a menu a single '&' would underline the next letter and a tab would start the shortcut
    // column. "R&D" becomes "R&&D", and control characters become spaces.
    for (char16_t c : text) {
        if (c == u'&')
            caption += u"&&";
        else
            caption += c < u' ' || c == u'\x7F' ? u' ' : c;
    }
    return caption;
}

// Opens below the button, or above it when the bottom would pass the work area. Horizontally the
// left edge wins for a window wider than the work area, since max is applied last. With a button
// at x 900, a width of 200 and a work area from 0 to 1024, x becomes 824.
POINT DropDownWindowPosition(const RECT& button, SIZE size, const RECT& work) {
    POINT p{button.left, button.bottom};
    if (p.y + size.cy > work.bottom) p.y = button.top - size.cy;
    p.x = std::max<int32_t>(work.left, std::min<int32_t>(p.x, work.right - size.cx));
    return p;
}

// Splits the items into columns of nearly equal length instead of filling each to the limit. For
// 30 items of height 90 in a room of 700, rows is 7, columns 5 and perColumn 6, so breaks fall at
// items 6, 12, 18 and 24.
void ArrangeMenuColumns(TMenuItem* root, int32_t room, int32_t itemHeight) {
    if (!root) return;
    const int32_t count = root->GetCount();
    if (count == 0) return;
    // At most 12 rows and at least one, even when the room is smaller than an item or the height
    // is not positive. This also keeps the divisions below away from zero.
    const int32_t rows = std::clamp(itemHeight > 0 ? room / itemHeight : 1, 1, 12);
    const int32_t columns = (count + rows - 1) / rows;
    const int32_t perColumn = (count + columns - 1) / columns;
    // Break is written for each item, so a value left from an earlier arrangement is cleared.
    for (int32_t i = 0; i < count; ++i) root->GetItem(i)->Break = i > 0 && i % perColumn == 0 ? 1 : 0;
}

const char* ColumnPresetCaption(int32_t preset) {
    // The order runs down the two menu columns: presets 0 to 3 stand on the left and 4 to 7 on the
    // right. kCounts in ColumnPreset and the break in FillColumnsGallery depend on the same order.
    static constexpr const char* kCaptions[kColumnPresetCount] = {"1 column",  "3 columns", "5 columns", "Left",
                                                                  "2 columns", "4 columns", "6 columns", "Right"};
    return preset >= 0 && preset < kColumnPresetCount ? kCaptions[preset] : "";
}

// Builds the section format that both the gallery thumbnails and ColumnsClick use, so the picture
// and the applied result come from the same numbers. All lengths are in the unit of the page
// parameters.
TSectionFormat ColumnPreset(int32_t preset, const TPageParams& page) {
    static constexpr int32_t kCounts[kColumnPresetCount] = {1, 3, 5, 2, 2, 4, 6, 2};
    TSectionFormat format;
    format.BreakKind = kKeepBreakKind;
    format.ColumnCount = kCounts[std::clamp(preset, 0, kColumnPresetCount - 1)];
    format.ColumnGap = 720;
    format.EqualColumns = 1;
    if (preset == 3 || preset == 7) {
        // One third and two thirds of the text, the narrow one on its side.
        const int32_t text = std::max(page[kTextWidth], 2 * 720);
        // A text width of 9360 gives narrow 2880 and wide 5760; with the gap of 720 they add up to
        // 9360 again. The wide column takes the rounding remainder. The minimum text width of 1440
        // above keeps both widths positive on a very narrow page.
        const int32_t narrow = std::max(1, (text - 720) / 3), wide = std::max(1, text - 720 - narrow);
        format.EqualColumns = 0;
        // The gap is stored with the first column, and the second column starts after that gap.
        // For "Left" in the example above the second column's position is 2880 + 720 = 3600.
        format.Columns[0] = {0, preset == 3 ? narrow : wide, 720, 0, 0};
        format.Columns[1] = {format.Columns[0].Width + 720, preset == 3 ? wide : narrow, 0, 0, 0};
    }
    return format;
}

// ---------------------------------------------------------------- the manager

TToolbarManager::TToolbarManager() = default;

// A menu that MenuFor was never asked for is still null, and deleting null does nothing.
TToolbarManager::~TToolbarManager() {
    for (TPopupMenu* menu :
         {SharedDropDownMenu, FormatBrushMenu, ColumnsMenu, QuickTablesMenu, UnderlineMenu, LanguageMenu})
        delete menu;
}

TToolbarManager& ToolbarManager() {
    if (!manager) manager = new TToolbarManager;
    return *manager;
}

// The pointer is cleared so that a later ToolbarManager() call builds a new manager instead of
// returning the deleted one.
void FreeToolbarManager() {
    delete manager;
    manager = nullptr;
}

// A WorkArea set on the manager takes precedence over the system's value. The fixed rectangle
// steps in when the system reports nothing usable, so callers get an area with a positive size.
RECT TToolbarManager::Work() const {
    if (WorkArea.right > WorkArea.left && WorkArea.bottom > WorkArea.top) return WorkArea;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    if (work.right <= work.left || work.bottom <= work.top) work = RECT{0, 0, 1024, 768};
    return work;
}

// Five commands have a menu of their own and all other ids share one. The language menu must stay
// separate from the shared one, because FillLanguageMenu uses the shared menu as scratch space
// while it fills its own.
TPopupMenu* TToolbarManager::MenuFor(int32_t id) {
    TPopupMenu** slot = id == 702     ? &FormatBrushMenu
                        : id == 15600 ? &ColumnsMenu
                        : id == 15900 ? &QuickTablesMenu
                        : id == 12160 ? &UnderlineMenu
                        : id == 12440 ? &LanguageMenu
                                      : &SharedDropDownMenu;
    // Menus are created on first use and kept until the manager is destroyed. OnPopup is attached
    // once here, and the content comes later from OnMenuPopup.
    if (!*slot) {
        *slot = new TPopupMenu(nullptr);
        (*slot)->OnPopup = Handler(&TToolbarManager::OnMenuPopup, this);
    }
    return *slot;
}

void TToolbarManager::OnMenuPopup(TObject* sender) {
    auto* menu = dynamic_cast<TPopupMenu*>(sender);
    if (!menu) return;
    // The sound belongs to drop-downs opened from a toolbar button; a menu popped up for another
    // component stays silent.
    if (dynamic_cast<TCommandBarButton*>(menu->PopupComponent)) PlayEventSound(400);
    // The Tag was set by OpenToolbarDropDown just before the popup. A shared menu learns from it
    // which command it stands for this time.
    FillMenu(menu, int32_t(menu->Tag));
}

void TToolbarManager::FillNamed(TPopupMenu* menu, const char* name) {
    // The items must be loaded before they can be bound to commands, and the list placeholders are
    // expanded before the update so that the update sees the final set of items.
    LoadMenuInto(menu->Items, name, ProgramMenuSources());
    BindMenuCommands(menu->Items);
    FillListMenuItems(menu->Items);
    // Lives until the end of the function, so the update below runs inside the refresh pass.
    TUiRefreshPass pass;
    CommandManager().UpdateMenu(menu);
}

void TToolbarManager::FillMenu(TPopupMenu* menu, int32_t id) {
    if (!menu) return;
    // Remembered for ListGalleryClick, whose items carry just their entry number and not which of
    // the three galleries they belong to.
    CurrentCommand = id;
    // The menus are reused, so the items of the last opening, possibly for another command, have
    // to go first. This also drops draw handlers that hold pointers to old quick table previews.
    menu->Clear();
    switch (id) {
        case 702:
            // The format palette's formats after its first.
            break;
        case 3540:
        case 3560:
            // The date and time formats of the document's language come
            // with the languages' formats.
            break;
        case 3620:
            // Only with a history of inserted files, which is not kept yet.
            break;
        case 9320:
        case 9321:
        case 9322: FillListGallery(menu, id); break;
        case 12160: FillUnderlineGallery(menu); break;
        case 12440: FillLanguageMenu(menu); break;
        case 15600: FillColumnsGallery(menu); break;
        case 15900: FillQuickTables(menu); break;
        default:
            for (const TNamedDropDown& named : kNamedDropDowns)
                if (named.Id == id) FillNamed(menu, named.Name);
            break;
    }
    // Covers the cases above that add nothing as well as menus left with just hidden items or
    // separators. Clearing first makes the disabled placeholder the single entry.
    if (!HasShownItem(menu->Items)) {
        menu->Clear();
        AddDisabledItem(menu, id == 3620 ? "(No history)" : "(Empty)");
    }
}

// ---- the language menu

namespace {

// Carries the language in its own field. The distinct type lets LanguageClick tell these items
// from the others by dynamic_cast.
class TLanguageItem final : public TMenuItem {
public:
    TLanguageItem() : TMenuItem(nullptr) {}
    int32_t Language = 0;
};

}  // namespace

void TToolbarManager::FillLanguageMenu(TPopupMenu* menu) {
    // The shared menu serves as a loading place: the named menu is read into it, its items are
    // cloned into the language menu, and it is emptied again.
    TPopupMenu* shared = MenuFor(0);
    shared->Clear();
    FillNamed(shared, "LNGHIST");
    for (const TMenuItem* item : shared->Items->Items) CloneMenuItem(menu->Items, item);
    shared->Clear();
    // The clones are new items, so they are bound and updated once more in the menu that is really
    // shown.
    BindMenuCommands(menu->Items);
    {
        TUiRefreshPass pass;
        CommandManager().UpdateMenu(menu);
    }
    // Counts the inserted languages and is also the insert position, so they stand above the fixed
    // items in the order of the history.
    int32_t at = 0;
    for (int32_t language : LanguageHistory()) {
        auto* item = new TLanguageItem;
        item->Language = language;
        item->SetWideCaption(MenuCaptionOf(LanguageName(language)));
        item->OnClick = Handler(&TToolbarManager::LanguageClick, this);
        menu->Items->Insert(at++, item);
    }
    // The separator is added only when there are languages above it and fixed items below it.
    if (at > 0 && at < menu->Items->GetCount()) menu->Items->InsertSeparator(at);
}

void TToolbarManager::LanguageClick(TObject* sender) {
    auto* item = dynamic_cast<TLanguageItem*>(sender);
    TDoc* doc = ActiveDocument();
    if (!item || !doc) return;
    // Starting from an undefined format leaves the other attributes unspecified, so the command
    // receives just a language to set.
    TCharFormat f = UndefinedCharFormat();
    f[kCharLanguage] = item->Language;
    // The format is passed by address and lives on this stack frame, so it is valid only for the
    // duration of the call.
    doc->PerformCmdFlags(kCmdFormatFont, 0, kFormatFontLanguageMenu, reinterpret_cast<intptr_t>(&f), 0);
    NoteLanguageUsed(item->Language);
    RequestUiRefresh();
}

// ---- the underline gallery

void TToolbarManager::FillUnderlineGallery(TPopupMenu* menu) {
    TDoc* doc = ActiveDocument();
    // While the format brush is active the check mark follows the brush's format, otherwise the
    // format at the caret. Without a document it falls on style 0.
    const bool brush = PointerTools.Mode == kMouseToolFormatBrush;
    const int32_t current = brush ? BrushCharFormat()[kCharUnderline] : doc ? doc->CurCharFormat[kCharUnderline] : 0;
    for (int32_t style : kUnderlineGalleryStyles) {
        TMenuItem* item = NewGalleryItem(menu, u"", style, Handler(&TToolbarManager::UnderlineClick, this));
        item->Checked = style == current;
        item->OnMeasureItem = [](TMenuItem&, int32_t& width, int32_t& height) {
            width = ScaleUI(100);
            height = ScaleUI(20);
        };
        // Captures nothing: the style is read from Tag and the mark from Checked when the item is
        // painted. The width given in the measure handler sets the length of the sample, less a
        // margin on both sides.
        item->OnDrawItem = [](TMenuItem& item, HDC dc, const RECT& rect, UINT state) {
            const COLORREF ink = FillItemBackground(dc, rect, state);
            if (item.Checked) FrameBox(dc, RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, ink);
            const int32_t y = (rect.top + rect.bottom) / 2;
            // Style 0 has no line to show, and its caption is empty like the others', so the word
            // is drawn here.
            if (item.Tag == 0) {
                static const std::u16string kNone = u"None";
                SIZE size{};
                GetTextExtentPoint32W(dc, kNone.c_str(), int(kNone.size()), &size);
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, ink);
                TextOutW(dc, rect.left + ScaleUI(8), y - size.cy / 2, kNone.c_str(), int(kNone.size()));
                return;
            }
            DrawUnderlineSample(dc, int32_t(item.Tag), rect.left + ScaleUI(8), rect.right - ScaleUI(8), y - 1, ink);
        };
    }
}

void TToolbarManager::UnderlineClick(TObject* sender) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item) return;
    // The style goes out as a command parameter, so this handler needs no document and no case for
    // the brush.
    const TValueParam style{int32_t(item->Tag)};
    ExecuteCommandWithParam(kCmdUnderlineStyle, &style);
}

// ---- the list gallery

void TToolbarManager::FillListGallery(TPopupMenu* menu, int32_t id) {
    // The ids 9320 to 9322 give kinds 0 to 2, which index kSizes and CurrentGalleryIndex. Other
    // ids would read outside the arrays; FillMenu calls this for those three alone.
    const int32_t kind = id - 9320;
    static constexpr SIZE kSizes[3] = {{70, 50}, {90, 120}, {120, 200}};
    LoadListGallery(false);
    const auto gallery = ListGallery(kind);
    TDoc* doc = ActiveDocument();
    const TAutoList* caretList = nullptr;
    if (doc) {
        const int32_t handle = doc->CurParFormat.List;
        // Zero means no list, and the undefined value means there is no single list to compare
        // with.
        if (handle != 0 && handle != kUndefined32) {
            const TAutoList* list = HandleTo<TAutoList>(THandle(handle));
            // The resolved list counts only if it is among this document's own lists, so a handle
            // that leads elsewhere marks no entry.
            if (list && doc->AutoLists.Contains(const_cast<TAutoList*>(list))) caretList = list;
        }
    }
    // At most 200 entries are offered, which bounds the menu for a very large gallery.
    const int32_t count = int32_t(std::min<size_t>(gallery.size(), 200));
    // Entry -1 is "None", so Tag is one less than the item's place in the menu and equals the
    // gallery index for real entries.
    for (int32_t n = -1; n < count; ++n) {
        TMenuItem* item =
                NewGalleryItem(menu, n < 0 ? u"None" : u"", n, Handler(&TToolbarManager::ListGalleryClick, this));
        item->Checked = n >= 0 && n == CurrentGalleryIndex[kind];
        const TAutoList* list = n < 0 ? nullptr : gallery[size_t(n)].get();
        // Two separate marks: Checked shows the template in force for this kind, while matches
        // tells the preview painter that the entry equals the list at the caret.
        const bool matches = list && caretList && list->SameAs(*caretList, kCompareIgnoreStart);
        const SIZE size = kSizes[kind];
        item->OnMeasureItem = [size](TMenuItem&, int32_t& width, int32_t& height) {
            // The extra 4 pixels are the margin of 2 on each side that the draw handler takes off
            // again, so the preview gets the full scaled size.
            width = ScaleUI(size.cx) + 4;
            height = ScaleUI(size.cy) + 4;
        };
        // The list is held as a plain pointer into the gallery, so the gallery entries must stay
        // alive as long as the menu can be painted.
        item->OnDrawItem = [list, kind, matches](TMenuItem& item, HDC dc, const RECT& rect, UINT state) {
            const COLORREF ink = FillItemBackground(dc, rect, state);
            const RECT preview{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
            PaintListPreview(dc, preview, list, kind, matches);
            if (item.Checked) FrameBox(dc, rect, ink);
        };
    }
    // The height given here must equal the one from the measure handler, or the columns would be
    // split for the wrong number of rows.
    ArrangeMenuColumns(menu->Items, Work().bottom - Work().top, ScaleUI(kSizes[kind].cy) + 4);
}

void TToolbarManager::ListGalleryClick(TObject* sender) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    const int32_t id = CurrentCommand;
    // CurrentCommand is checked because it becomes an array index below.
    if (!item || id < 9320 || id > 9322) return;
    const int32_t kind = id - 9320;
    const int32_t entry = int32_t(item->Tag);
    // The entry becomes the kind's template and is applied as it is (no
    // toggling off); "None" removes the list and keeps the template.
    const int32_t kept = CurrentGalleryIndex[kind];
    // The index is set before the command runs, since the command takes the entry to apply from
    // it.
    CurrentGalleryIndex[kind] = entry;
    // Saved whole and put back afterwards, so the extra flag affects this one execution and flags
    // that were already set survive.
    const uint32_t flags = CommandProgressFlags;
    CommandProgressFlags |= kProgressApplyListNoToggle;
    ExecuteCommand(id);
    CommandProgressFlags = flags;
    if (entry < 0) CurrentGalleryIndex[kind] = kept;
}

// ---- the columns gallery

void TToolbarManager::FillColumnsGallery(TPopupMenu* menu) {
    TPageParams page{};
    // The defaults come first, so the thumbnails have a page to show even without a document.
    DefaultPageParams(page);
    if (TDoc* doc = ActiveDocument()) doc->CaretPageParams(page);
    // Both sizes are divisors below, and the lower limit of 1 rules out a division by zero.
    const int32_t pageWidth = std::max(page[kPageWidth], 1), pageHeight = std::max(page[kPageHeight], 1);
    const int32_t longer = ScaleUI(72);
    // The longer side of the page takes the full length and the other follows in proportion. With
    // a length of 72, a page of 12240 by 15840 gives a thumbnail of 55 by 72.
    const int32_t thumbWidth = std::max(1, pageWidth >= pageHeight ? longer : longer * pageWidth / pageHeight);
    const int32_t thumbHeight = std::max(1, pageHeight >= pageWidth ? longer : longer * pageHeight / pageWidth);
    for (int32_t preset = 0; preset < kColumnPresetCount; ++preset) {
        const std::u16string caption = Utf8ToUtf16(ColumnPresetCaption(preset));
        TMenuItem* item = NewGalleryItem(menu, caption, preset, Handler(&TToolbarManager::ColumnsClick, this));
        // Starts the second menu column at "2 columns". The break is fixed here, not computed by
        // ArrangeMenuColumns, to keep related presets side by side.
        item->Break = preset == 4 ? 1 : 0;
        const TSectionFormat format = ColumnPreset(preset, page);
        item->OnMeasureItem = [thumbWidth, thumbHeight](TMenuItem&, int32_t& width, int32_t& height) {
            // The lower limit keeps room for the caption when a tall, narrow page gives a slim
            // thumbnail.
            width = std::max(thumbWidth, ScaleUI(64)) + ScaleUI(16);
            height = thumbHeight + ScaleUI(26);
        };
        // Format, page and sizes are captured by value, so painting does not touch the document
        // again.
        item->OnDrawItem = [format, page, thumbWidth, thumbHeight](TMenuItem& item, HDC dc, const RECT& rect,
                                                                   UINT state) {
            const COLORREF ink = FillItemBackground(dc, rect, state);
            const int32_t left = (rect.left + rect.right - thumbWidth) / 2, top = rect.top + ScaleUI(4);
            FillBox(dc, left, top, left + thumbWidth, top + thumbHeight, RGB(255, 255, 255));
            FrameBox(dc, RECT{left, top, left + thumbWidth, top + thumbHeight}, RGB(128, 128, 128));
            // The text area with grey lines in each column.
            const int32_t pw = std::max(page[kPageWidth], 1), ph = std::max(page[kPageHeight], 1);
            // Margins are clamped to the page so that an odd value cannot move the text area off
            // the sheet. The product is formed in 64 bits because a length times a pixel width
            // could exceed 32 bits.
            const int32_t textLeft = left + int32_t(int64_t(std::clamp(page[kMarginLeft], 0, pw)) * thumbWidth / pw);
            const int32_t textTop = top + int32_t(int64_t(std::clamp(page[kMarginTop], 0, ph)) * thumbHeight / ph);
            const int32_t textBottom =
                    top + thumbHeight - int32_t(int64_t(std::clamp(page[kMarginBottom], 0, ph)) * thumbHeight / ph);
            const int32_t text = std::max(page[kTextWidth], 1);
            for (int32_t c = 0; c < format.ColumnCount; ++c) {
                int32_t x = 0, w = 0;
                if (format.EqualColumns) {
                    // Equal columns share what the gaps leave. A text width of 9360 in 3 columns
                    // gives gaps of 1440, a column width of 2640 and positions 0, 3360 and 6720.
                    const int32_t gaps = format.ColumnGap * (format.ColumnCount - 1);
                    w = std::max(1, (text - gaps) / format.ColumnCount);
                    x = c * (w + format.ColumnGap);
                } else {
                    x = format.Columns[c].Position;
                    w = format.Columns[c].Width;
                }
                const int32_t x0 = textLeft + int32_t(int64_t(x) * thumbWidth / pw);
                // The right edge is scaled from x + w as one value, not added up from two rounded
                // parts, so it stays within a pixel of its true place.
                const int32_t x1 = textLeft + int32_t(int64_t(x + w) * thumbWidth / pw);
                // One pixel row in three is drawn, which gives the look of text lines. Each bar is
                // at least one pixel wide even for a very narrow column.
                for (int32_t y = textTop; y + 1 < textBottom; y += 3)
                    FillBox(dc, x0, y, std::max(x0 + 1, x1), y + 1, RGB(160, 160, 160));
            }
            const std::u16string caption = item.GetWideCaption();
            RECT under{rect.left, top + thumbHeight + ScaleUI(2), rect.right, rect.bottom};
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, ink);
            DrawTextW(dc, caption.c_str(), int(caption.size()), &under, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
        };
    }
}

void TToolbarManager::ColumnsClick(TObject* sender) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    TDoc* doc = ActiveDocument();
    if (!item || !doc || doc->IsReadOnly()) return;
    TSectionSettings settings;
    settings.Kind = kSectionColumns;
    TPageParams page{};
    // The page is read again at the click, so unequal columns are computed from the section the
    // caret is in now.
    doc->CaretPageParams(page);
    settings.Columns = ColumnPreset(int32_t(item->Tag), page);
    const uint8_t mode = ApplyToChoices(*doc, nullptr, 0xFF);
    // An answer of 0xFF names no scope, and the change then applies to the current section.
    FormatSections(*doc, mode == 0xFF ? int32_t(kApplyThisSection) : int32_t(mode), nullptr, settings);
    RequestUiRefresh();
}

// ---- the quick tables

namespace {

std::u16string QuickTablesFolder() { return AddBackslash(GetDataFolder(kCommonDataFolder)) + u"Tables"; }

bool IsQuickTableName(const fs::path& path) {
    // Only ASCII capitals are lowered, independent of the locale, so ".DOCX" and ".docx" are both
    // accepted.
    std::u16string ext = path.extension().u16string();
    for (char16_t& c : ext)
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
    return ext == u".rtf" || ext == u".doc" || ext == u".docx";
}

// Returns null for a file that cannot be shown. The null is cached like a picture, so such a file
// is not opened again until its name or time changes, and its item shows just the caption.
std::unique_ptr<TBitmap> RenderQuickTable(const std::u16string& name) {
    std::error_code error;
    // The size is checked before the file is opened, which keeps empty and oversized files away
    // from the document reader.
    const auto size = fs::file_size(fs::path(name), error);
    if (error || size == 0 || size > uint64_t(kQuickTableMaxFileSize)) return nullptr;
    TDocPreviewer previewer;
    if (!previewer.Open(name, 7)) return nullptr;
    // A table file that reads only as plain text is damaged.
    if (previewer.Doc->Format == kFormatTxt) return nullptr;
    const COLORREF background = GetSysColor(COLOR_WINDOW);
    TBitmap page;
    // The page is rendered 6 pixels taller than the preview, and the copy below starts at row 6,
    // which cuts off the top strip.
    page.SetSize(kQuickTablePreviewWidth, kQuickTablePreviewHeight + 6);
    previewer.Render(page, true);
    previewer.Close();
    auto preview = std::make_unique<TBitmap>();
    preview->SetSize(kQuickTablePreviewWidth, kQuickTablePreviewHeight);
    HDC dc = preview->GetCanvas()->GetHandle();
    RECT all{0, 0, kQuickTablePreviewWidth, kQuickTablePreviewHeight};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    BitBlt(dc, 0, 0, kQuickTablePreviewWidth, kQuickTablePreviewHeight, page.GetCanvas()->GetHandle(), 0, 6, SRCCOPY);
    // The lowest third fades into the background.
    const int32_t fadeTop = kQuickTablePreviewHeight - kQuickTablePreviewHeight / 3;
    const int32_t span = kQuickTablePreviewHeight - fadeTop;
    for (int32_t y = fadeTop; y < kQuickTablePreviewHeight; ++y) {
        // With a span of 30 rows the first gets 8 and the last 256, so the bottom row is exactly
        // the background colour.
        const int32_t t = (y - fadeTop + 1) * 256 / span;  // 0 .. 256 toward the background
        for (int32_t x = 0; x < kQuickTablePreviewWidth; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            // The two weights add up to 256, so a mix of two channel values stays between 0 and
            // 255.
            auto mix = [t](int32_t a, int32_t b) { return (a * (256 - t) + b * t) / 256; };
            SetPixelV(dc, x, y,
                      RGB(mix(GetRValue(c), GetRValue(background)), mix(GetGValue(c), GetGValue(background)),
                          mix(GetBValue(c), GetBValue(background))));
        }
    }
    return preview;
}

}  // namespace

void TToolbarManager::RefreshQuickTables() {
    std::vector<TQuickTableFile> files;
    std::error_code error;
    // The error code form does not throw: a missing folder sets the error, the loop does not run
    // and the list of files ends up empty.
    fs::directory_iterator it(fs::path(TablesFolder.empty() ? QuickTablesFolder() : TablesFolder), error);
    int32_t seen = 0;
    // The limit counts all directory entries, not just tables, so a huge folder of other files
    // cannot hold up the menu. An error while advancing ends the listing with what was found so
    // far.
    for (; !error && it != fs::directory_iterator() && seen < kQuickTableMaxFiles; it.increment(error), ++seen) {
        std::error_code e;
        if (!it->is_regular_file(e) || e || !IsQuickTableName(it->path())) continue;
        const auto time = it->last_write_time(e);
        // A file whose time cannot be read, for example because it was just deleted, is left out.
        if (e) continue;
        files.push_back({it->path().u16string(), int64_t(time.time_since_epoch().count())});
    }
    // Directory order is not defined. Sorting gives a stable menu and makes the comparison with
    // the cached list meaningful.
    std::sort(files.begin(), files.end(),
              [](const TQuickTableFile& a, const TQuickTableFile& b) { return a.Name < b.Name; });
    if (files == QuickTableFiles) return;
    // Previews of unchanged files are kept.
    std::vector<std::unique_ptr<TBitmap>> previews(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        // A match needs the same name and the same time, so a table saved again gets a new
        // preview.
        const auto old = std::find(QuickTableFiles.begin(), QuickTableFiles.end(), files[i]);
        if (old != QuickTableFiles.end() && size_t(old - QuickTableFiles.begin()) < QuickTablePreviews.size()) {
            // Moving the pointer leaves null in the old slot. That is harmless because a full path
            // occurs once in the list and the old array is replaced below.
            previews[i] = std::move(QuickTablePreviews[size_t(old - QuickTableFiles.begin())]);
            continue;
        }
        previews[i] = RenderQuickTable(files[i].Name);
        ++QuickTablePreviewsBuilt;
    }
    // The two arrays run in parallel and are replaced together; index i must mean the same file in
    // both, since menu items use it for both.
    QuickTableFiles = std::move(files);
    QuickTablePreviews = std::move(previews);
}

void TToolbarManager::FillQuickTables(TPopupMenu* menu) {
    RefreshQuickTables();
    if (QuickTableFiles.empty()) return;
    const RECT work = Work();
    const int32_t rows = std::clamp((work.bottom - work.top) / kQuickTableItemHeight, 1, 12);
    const int32_t columns = std::max(1, (work.right - work.left) / kQuickTableItemWidth);
    // Room for the files and "Edit Quick Tables..." (and "More..." when
    // some do not fit).
    const int32_t capacity = rows * columns;
    int32_t shown = int32_t(QuickTableFiles.size());
    // One cell is reserved for the edit item. With a capacity of 12, 11 files all fit; 12 files do
    // not, so 10 are shown and the last two cells go to the two commands.
    const bool more = shown + 1 > capacity;
    if (more) shown = std::max(0, capacity - 2);
    for (int32_t i = 0; i < shown; ++i) {
        const fs::path path(QuickTableFiles[size_t(i)].Name);
        // The caption is the file name without folder and extension, with '&' doubled by
        // MenuCaptionOf.
        TMenuItem* item = NewGalleryItem(menu, MenuCaptionOf(path.stem().u16string()), i,
                                         Handler(&TToolbarManager::QuickTableClick, this));
        // Borrowed from QuickTablePreviews and possibly null. The bitmap stays owned by the cache,
        // which is not rebuilt while this menu is being filled.
        const TBitmap* preview = QuickTablePreviews[size_t(i)].get();
        item->OnMeasureItem = [](TMenuItem&, int32_t& width, int32_t& height) {
            width = kQuickTableItemWidth;
            height = kQuickTableItemHeight;
        };
        item->OnDrawItem = [preview](TMenuItem& item, HDC dc, const RECT& rect, UINT state) {
            const COLORREF ink = FillItemBackground(dc, rect, state);
            if (preview)
                BitBlt(dc, rect.left + 2, rect.top + 2, kQuickTablePreviewWidth, kQuickTablePreviewHeight,
                       const_cast<TBitmap*>(preview)->GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
            const std::u16string caption = item.GetWideCaption();
            RECT under{rect.left, rect.top + 2 + kQuickTablePreviewHeight, rect.right, rect.bottom};
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, ink);
            // Prefix handling stays on here, unlike in the columns gallery, because it turns the
            // doubled '&' of the caption back into a single one.
            DrawTextW(dc, caption.c_str(), int(caption.size()), &under, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        };
    }
    // Runs before the command items are added, so these get no break and follow the files in the
    // last column.
    ArrangeMenuColumns(menu->Items, work.bottom - work.top, kQuickTableItemHeight);
    TMenuItem* edit = NewMenuItem(0);
    edit->SetCaption("Edit Quick Tables...");
    edit->CommandId = kCmdEditQuickTables;
    menu->Items->Add(edit);
    if (more) {
        TMenuItem* rest = NewMenuItem(0);
        rest->SetCaption("More...");
        rest->CommandId = kCmdEditQuickTables;
        menu->Items->Add(rest);
    }
    // Binds the items that carry a CommandId, so it has to come after both have been added.
    BindMenuCommands(menu->Items);
}

void TToolbarManager::QuickTableClick(TObject* sender) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    // Tag is an index into QuickTableFiles and is checked against its present size before use.
    if (!item || item->Tag < 0 || size_t(item->Tag) >= QuickTableFiles.size()) return;
    const TTextParam clip{QuickTableFiles[size_t(item->Tag)].Name};
    ExecuteCommandWithParam(kCmdInsertClip, &clip);
}

// ---- the colour palette

void TToolbarManager::OpenColourPalette(TCommandBarButton* button) {
    if (!button) return;
    const int32_t id = int32_t(button->Tag);
    CurrentCommand = id;
    TColourPaletteRequest request;
    // Text and underline colours fall back to the window text colour, while highlighter and cell
    // shading fall back to no fill.
    const bool text = id == 705 || id == 12150;
    request.AutomaticColour = int32_t(GetSysColor(text ? COLOR_WINDOWTEXT : COLOR_WINDOW));
    request.AutomaticText = text ? u"Auto" : u"(None)";
    TDoc* doc = ActiveDocument();
    if (id == 704) request.Current = PointerTools.HighlighterColor;
    if (id == 705) request.Current = PointerTools.FontColor;
    if (id == 12150) {
        // An undefined or negative colour stands for automatic, so the palette marks the automatic
        // colour as the current one.
        const int32_t c = doc ? doc->CurCharFormat[kCharUnderlineColor] : kUndefined32;
        request.Current = c == kUndefined32 || c < 0 ? request.AutomaticColour : c;
    }
    if (id == 16180) request.Current = kSwatchUndefined;
    const POINT topLeft = button->ClientToScreen(POINT{0, 0});
    // The button's rectangle in screen coordinates, which is what DropDownWindowPosition compares
    // with the work area.
    const RECT rect{topLeft.x, topLeft.y, topLeft.x + button->Width, topLeft.y + button->Height};
    request.Position = DropDownWindowPosition(rect, ColourPaletteSize(), Work());
    int32_t chosen = 0;
    // Without a hook nothing counts as picked, and no colour is applied.
    const bool picked = ColourPaletteHook && ColourPaletteHook(request, chosen);
    // Overflow panels are closed and the button repainted whether or not a colour was picked, and
    // before the colour is applied.
    if (TMainForm2* form = MainForm()) HideAllOverflows(form->CommandBand);
    button->Invalidate();
    if (picked) ApplyPaletteColour(id, chosen);
}

void TToolbarManager::ApplyPaletteColour(int32_t id, int32_t colour) {
    TDoc* doc = ActiveDocument();
    const bool brush = PointerTools.Mode == kMouseToolFormatBrush;
    switch (id) {
        case 12150: {
            if (brush) {
                TCharFormat format = BrushCharFormat();
                format[kCharUnderlineColor] = colour;
                const int32_t style = format[kCharUnderline];
                // A real colour needs a line to show on, so a brush without a definite underline
                // gets the single one. A negative, automatic colour adds no line.
                if (colour >= 0 && (style == 0 || style == kUndefined32)) format[kCharUnderline] = 1;
                SetBrushCharFormat(format);
                break;
            }
            if (!doc) return;
            // The colour, with a single underline in the same step when
            // none is set and there is nothing selected to keep as it is.
            TCharFormat format = UndefinedCharFormat();
            // A negative colour means automatic and is passed on as undefined.
            format[kCharUnderlineColor] = colour < 0 ? kUndefined32 : colour;
            const int32_t style = doc->CurCharFormat[kCharUnderline];
            if (!doc->HasSelection() && (style == 0 || style == kUndefined32)) format[kCharUnderline] = 1;
            doc->Perform(kCmdFormatFont, 0, 0, 0, reinterpret_cast<intptr_t>(&format), 0);
            break;
        }
        case 16180: {
            const TValueParam value{colour};
            ExecuteCommandWithParam(kCmdCellShading, &value);
            break;
        }
        case 704:
        case 705: {
            if (brush) {
                TCharFormat format = BrushCharFormat();
                // With the format brush active the colour goes into the brush's format; the
                // remembered tool colours and the button swatches stay as they are.
                format[id == 704 ? kCharHighlight : kCharColor] = colour;
                SetBrushCharFormat(format);
                break;
            }
            (id == 704 ? PointerTools.HighlighterColor : PointerTools.FontColor) = colour;
            // The same command may stand on several bars, so the swatch is updated on each bar
            // that has a button for it.
            if (TMainForm2* form = MainForm(); form && form->CommandBand)
                for (TCommandBar* bar : form->CommandBand->Bars)
                    if (auto* button = dynamic_cast<TCommandBarButton*>(FindCommandControl(bar, id))) {
                        button->SwatchColor = colour;
                        button->Invalidate();
                    }
            // The tool mode of these two commands is the id less 700, so 704 belongs to mode 4 and
            // 705 to mode 5. If the tool is not active its command runs; if it is, the colour goes
            // straight to a selection, and without one just the remembered colour changes.
            if (PointerTools.Mode != id - 700)
                ExecuteCommand(id);
            else if (doc && doc->HasSelection())
                ExecuteCommand(id == 704 ? 12500 : 12520);
            break;
        }
        default: return;
    }
    RequestUiRefresh();
}

// ---------------------------------------------------------------- opening

void OpenToolbarDropDown(TCommandBarButton* button, POINT screen) {
    if (!button) return;
    const int32_t id = int32_t(button->Tag);
    TToolbarManager& m = ToolbarManager();
    if (IsColourCommand(id)) {
        m.OpenColourPalette(button);
        return;
    }
    TPopupMenu* menu = m.MenuFor(id);
    // Tag and PopupComponent must be set before Popup, because OnMenuPopup reads both to choose
    // the content and the sound.
    menu->Tag = id;
    menu->PopupComponent = button;
    // Set just for the duration of the Popup call, so other code can tell that a toolbar menu is
    // open.
    PopupMenuTracking = true;
    menu->Popup(screen.x, screen.y);
    PopupMenuTracking = false;
}

void InstallToolbarMenus() {
    // Lets a drop-down be opened by command id alone. The hook returns false when there is no main
    // form.
    CommandDropDownHook = [](int32_t id) {
        TMainForm2* form = MainForm();
        return form && OpenCommandDropDown(form->CommandBand, id);
    };
}

}  // namespace vlx
