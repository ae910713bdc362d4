#pragma once
// Menus built from commands: the program's named menus (built-in "_MENU"
// data compiled from resources/menus/, or a language pack's texts), bound
// to the command manager so that a click runs the item's command, brought
// up to date before they show (TCommandManager::UpdateMenu), and the lists
// that change at run time (recent documents, open windows) filled in where
// their placeholder items stand.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/object.h"
#include "ui/framework/menus.h"

namespace vlx {

// Placeholders mark where a run-time list goes and are never shown; the
// marker is the first (hidden) item that a fill inserts after it.
inline constexpr int32_t kMenuFavoritesPlaceholder = 1250;
inline constexpr int32_t kMenuFavoritesMarker = 1251;
inline constexpr int32_t kMenuRecentDocsPlaceholder = 1300;
inline constexpr int32_t kMenuRecentDocsMarker = 1301;
inline constexpr int32_t kMenuRecentEmpty = 1302;
inline constexpr int32_t kMenuRecentProjectsPlaceholder = 1303;
inline constexpr int32_t kMenuRecentProjectsMarker = 1304;
inline constexpr int32_t kMenuWindowsPlaceholder = 90300;
inline constexpr int32_t kMenuWindowsMarker = 90301;
// The window list: "more windows" when over nine are open, then one item
// per window from 90105.
inline constexpr int32_t kCmdMoreWindows = 90100;
inline constexpr int32_t kCmdFirstWindow = 90105;
inline constexpr int32_t kMenuWindowItems = 9;
// The recent-documents list's own commands.
inline constexpr int32_t kCmdRemoveObsoleteRecent = 340;
inline constexpr int32_t kCmdRemoveAllRecent = 343;

bool IsMenuPlaceholder(int32_t id);

// The program's named menus: the built-in "_MENU" resource, and the active
// language pack's "Menus\<name>.txt" when it holds one.
const TMenuSources& ProgramMenuSources();

// What an item of a run-time list stands for: its list, and its index in
// that list (the item's command id says nothing about it).
enum class TMenuList : uint8_t { None, RecentDocuments, RecentProjects, Windows, Favorites };
class TListMenuItem final : public TMenuItem {
public:
    TListMenuItem(TMenuList list, int32_t index, uint8_t kind);
    TMenuList List;
    int32_t Index;
};

// Every item with a command id and no click handler gets the command
// click handler (walks the whole tree).
void BindMenuCommands(TMenuItem* item);

// Gives every item on each level of the tree an accelerator letter of its
// own: an item whose "&" letter an earlier item of its level took gets the
// first letter or digit of its caption that is still free ("&&" stays a
// literal ampersand); an item without any keeps none.
void ResolveMenuAccelerators(TMenuItem* item);
// The upper-case accelerator letter of a caption (after a single "&"), 0
// for none.
char16_t MenuAcceleratorOf(std::u16string_view caption);

// Deletes the separators of one level that separate nothing: with only
// placeholders (or nothing) before or after them, or right after another
// separator (placeholders between them do not count).
void RemoveRedundantSeparators(TMenuItem* menu);

// The run-time lists, inserted into menu at index; each does nothing when
// its list is empty.
void BuildRecentDocumentsMenu(TMenuItem* menu, int32_t index);
void BuildWindowListMenu(TMenuItem* menu, int32_t index);
// Refills every run-time list of a menu tree after its placeholder,
// removing what the last fill put there.
void FillListMenuItems(TMenuItem* root);

// The click handlers the menus bind.
class TMenuCommandHandlers final : public TObject {
public:
    // Runs the item's command (the from-menu flag set meanwhile).
    void CommandClick(TObject* sender);
    // Opens the recent document of the item's index.
    void RecentFileClick(TObject* sender);
    // Activates the open document of the item's index.
    void WindowClick(TObject* sender);
    // Set while a command runs from a plain menu item.
    bool FromMenu = false;
};
TMenuCommandHandlers& MenuCommandHandlers();

// A recent document's path as a menu caption: shortened in the middle to
// at most maxChars characters with an ellipsis, ampersands doubled.
std::u16string RecentDocumentCaption(std::u16string_view path, size_t maxChars = 60);

// The toggle and radio commands whose items show a check.
bool IsMenuCheckCommand(int32_t id);

}  // namespace vlx
