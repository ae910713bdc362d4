#pragma once
// Menus: TMenuItem (a tree node that owns the window layer's menu of its
// children), TMenu with its root item, TMainMenu (a form's menu bar) and
// TPopupMenu, and the popup list whose hidden window receives the command,
// owner-draw and menu-loop messages of every popup menu.
//
// Every item is owner-drawn: the item measures and paints itself with a
// picture from the toolbar image strip or the shared glyph strip, a check
// mark, the caption and a right-aligned shortcut text, in the interface's
// menu colours. The window that owns a menu hands the owner-draw and
// accelerator messages to HandleMenuMessage.
//
// Every item has two ids: Command, a 16-bit id from a pool, by which the
// window layer's menu reports WM_COMMAND (each item its own, reused only
// after the item is gone), and CommandId, the program's 32-bit command id
// from the menu data, by which the command manager finds, enables and runs
// items. Neither is ever truncated into the other.
//
// Menus of the program come from menu data: the "_MENU" binary format or a
// language pack's indented text, both read here with every length, id and
// nesting level checked; bad data is refused whole.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/component.h"
#include "foundation/properties.h"
#include "platform/user/menu_api.h"
#include "ui/framework/controls.h"

namespace vlx {

class TBitmap;
class TMenu;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    HMENU GetHandle();
    void AppendTo(HMENU menu);
    void RebuildHandle();
    void Insert(int32_t index, TMenuItem* item);
    void Add(TMenuItem* item) { Insert(GetCount(), item); }
    void Delete(int32_t index);
    void Remove(TMenuItem* item);
    int32_t IndexOf(const TMenuItem* item) const;
    int32_t GetCount() const { return int32_t(Items.size()); }
    TMenuItem* GetItem(int32_t index) const { return Items[size_t(index)]; }
    // A separator of the same kind at index (INT32_MAX: at the end).
    TMenuItem* InsertSeparator(int32_t index);
    void SetEnabled(bool value);
    void SetCaption(std::string_view value) { Caption = std::string(value); }
    void SetCaptionProperty(std::string_view value) { SetCaption(value); }
    void SetWideCaption(std::u16string_view value);
    std::u16string GetWideCaption() const;
    void SetParentComponent(TComponent* parent) override;
    virtual void Click();
    bool IsSeparator() const { return Caption == "-"; }
    // An item of a menu bar (its parent is the root of a bar).
    bool IsTopLevel() const { return Parent && Parent->Kind == 1 && !Parent->Parent; }
    // The item's size with the menu font selected into dc (OnMeasureItem
    // runs after the built-in measuring).
    void MeasureItem(HDC dc, int32_t& width, bool topLevel, int32_t& height);
    // Paints the item into rect of dc; state: the owner-draw state bits
    // (ODS_SELECTED, ODS_HOTLIGHT, ODS_NOACCEL).
    void DrawItem(HDC dc, RECT rect, bool topLevel, UINT state);

    std::string Caption;
    HMENU Handle = nullptr;
    bool Checked = false;
    bool Enabled = true;
    bool Default = false;
    bool Visible = true;
    uint16_t Command = 0;   // from the pool: the window layer's menu id
    int32_t CommandId = 0;  // the program's command, 0 none
    std::vector<TMenuItem*> Items;
    TMenuItem* Parent = nullptr;
    TNotifyMethod OnClick;
    int32_t ImageIndex = -1;
    int32_t GlyphIndex = -1;
    uint8_t Kind = 0;   // 1: an item of a menu bar
    uint8_t Break = 0;  // 1 a new column with a bar, 2 without
    bool PlainWhenDisabled = false;
    // OnMeasureItem adjusts the measured size (pixels); OnDrawItem replaces
    // the whole drawing of the item. The caption still gives the item's
    // accelerator.
    std::function<void(TMenuItem& item, int32_t& width, int32_t& height)> OnMeasureItem;
    std::function<void(TMenuItem& item, HDC dc, const RECT& rect, UINT state)> OnDrawItem;

private:
    void ClearHandles();
};

// An item without owner, of a kind.
TMenuItem* NewMenuItem(uint8_t kind);
// How many pool ids are taken now (for tests).
int32_t CommandPoolInUse();

class TMenu : public TComponent {
public:
    TMenu(TComponent* owner, uint8_t kind);
    ~TMenu() override;

    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    HMENU GetHandle() { return Items->GetHandle(); }
    void Clear();
    TMenuItem* FindItemByPoolId(uint16_t command) const;
    TMenuItem* FindItemByHandle(HMENU handle) const;
    // The item with that pool id clicks; false when none has it.
    bool DispatchCommand(uint16_t command);
    // The item whose sub-menu opens clicks (it may fill it then).
    bool DispatchPopup(HMENU menu);
    // Gives the menu and its sub-menus the interface's menu background.
    void ApplyBackground();

    TMenuItem* Items;  // the root, owned
};

class TMainMenu final : public TMenu {
public:
    explicit TMainMenu(TComponent* owner) : TMenu(owner, 1) {}
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }
};

class TPopupMenu final : public TMenu {
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;
    static const TClassInfo& ClassInfo();
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    void DoPopup(TObject* sender);
    // Shows the menu at a screen point (runs the menu loop).
    void Popup(int32_t x, int32_t y);
    // Where Popup opens the menu: left within the work area, and above the
    // popup component when it would run past the work area's bottom and
    // there is room above.
    POINT PopupPosition(int32_t x, int32_t y);

    TNotifyMethod OnPopup;
    TControl* PopupComponent = nullptr;
};

// Answers WM_MEASUREITEM, WM_DRAWITEM and WM_MENUCHAR about the items of
// menu for the window that owns it; false (m untouched) when the message is
// about no item of the menu.
bool HandleMenuMessage(TMenu& menu, HWND window, TMessage& m);

// The toolbar image strip, whose square cells menu items show by
// ImageIndex; set by whoever loads the toolbar pictures.
struct TToolbarImageStrip {
    TBitmap* Strip = nullptr;
    int32_t CellSize = 0;
};
TToolbarImageStrip& ToolbarImageStrip();

// The hidden window of the popup menus (owner of every popup's menu loop).
HWND PopupListWindow();
// The popup component of the popup menu most recently closed.
TControl* LastPopupComponent();
// Called while a popup menu's loop waits for input (tests end the loop
// from it).
extern std::function<void()> PopupMenuIdleHook;

// ---- shortcuts
// key + 0x2000 Shift + 0x4000 Ctrl + 0x8000 Alt; 0 for keys above 255.
uint16_t ShortCut(uint16_t key, TShiftState shift);
// "Ctrl+Alt+Shift+key".
std::string ShortCutToText(uint16_t shortCut);
std::string KeyName(uint16_t key);

// ---- menu data
// The deepest nesting of menu data.
inline constexpr int32_t kMaxMenuDataDepth = 16;
// The command ids of the shared sub-menus, and the menus they take.
inline constexpr int32_t kPasteOptionsCommand = 3370;
inline constexpr int32_t kCellAlignmentCommand = 16119;

// The named menus of the program: the "_MENU" resource and a language
// pack's "Menus\<name>.txt"; each empty when there is none.
struct TMenuSources {
    std::function<std::span<const uint8_t>(std::string_view name)> Resource;
    std::function<std::optional<std::string>(std::string_view name)> PackText;
};

// Whether binary menu data is sound: every record inside the data, no
// children without an item before them, no level closed that was not
// opened, nesting at most kMaxMenuDataDepth.
bool ValidateMenuData(std::span<const uint8_t> data);
// Reads sound menu data into parent (false, adding nothing, when it is not).
bool ReadMenuData(TMenuItem* parent, std::span<const uint8_t> data, const TMenuSources* sources = nullptr);
// Converts a menu text to binary menu data; nothing when the text is bad
// (an empty caption, an id that is no 32-bit integer, a caption over 253
// bytes, nesting too deep).
std::optional<std::vector<uint8_t>> ConvertMenuText(std::string_view text);
// Fills menu from the pack's text, else (or when that is bad) from the
// resource; false when neither gave a sound menu.
bool LoadMenuText(TMenu* menu, std::string_view name, const TMenuSources& sources);
// Loads the named menu and moves its items to the front of item.
bool LoadMenuInto(TMenuItem* item, std::string_view name, const TMenuSources& sources);
// The item with the program's command id (children last first, each child's
// subtree before the child), nullptr when none.
TMenuItem* FindMenuItemByCommand(TMenu* menu, int32_t commandId);
// Appends to parent a copy of source (its own new pool id, the same command
// id and events) with copies of its children.
TMenuItem* CloneMenuItem(TMenuItem* parent, const TMenuItem* source);
// The combined popup of several popups (nil entries: separators; nil
// entries at the end are ignored), owned by owner.
TPopupMenu* CombineMenus(TComponent* owner, std::span<TPopupMenu* const> menus);

}  // namespace vlx
