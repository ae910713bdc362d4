// The main window's menus: the main menu and the popups of its bars, made
// from the program's named menus and run through the command manager.

#include "platform/user/menu_api.h"
#include "ui/framework/menus.h"
#include "ui/shell/command_menus.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"

namespace vlx {

namespace {

// Brings a popup up to date as it opens.
class TPopupOpening final : public TObject {
public:
    // The refresh pass object lives until the end of the method, so it spans both the command
    // update and the filling of list items. A sender that is not a popup menu is ignored.
    void Opening(TObject* sender) {
        auto* menu = dynamic_cast<TPopupMenu*>(sender);
        if (!menu) return;
        TUiRefreshPass pass;
        CommandManager().UpdateMenu(menu);
        FillListMenuItems(menu->Items);
    }
};

// A single static object serves all named popups, so the Data pointer stored in their OnPopup
// outlives the menus.
TPopupOpening& PopupOpening() {
    static TPopupOpening opening;
    return opening;
}

}  // namespace

// An existing main menu makes the call a no-op. The menu is put on the window only if the handle
// exists by now.
void TMainForm2::CreateMenus() {
    if (MainMenu) return;
    MainMenu = new TMainMenu(nullptr);
    LoadMenuText(MainMenu, "MAIN", ProgramMenuSources());
    BindMenuCommands(MainMenu->Items);
    if (handle) {
        MainMenu->ApplyBackground();
        SetMenu(handle, MainMenu->GetHandle());
        DrawMenuBar(handle);
    }
    NamedPopupMenu(BandMenu, "TBAR");
    NamedPopupMenu(DocBarMenu, "DOCBAR");
    NamedPopupMenu(StatusBarMenu, "STATBAR");
}

// The menu is made on first use and then returned from the slot. namedPopups holds the pointer
// that gets deleted; the slot is just a second reference to it.
TPopupMenu* TMainForm2::NamedPopupMenu(TPopupMenu*& slot, std::string_view name) {
    if (slot) return slot;
    auto* menu = new TPopupMenu(nullptr);
    LoadMenuText(menu, name, ProgramMenuSources());
    BindMenuCommands(menu->Items);
    // The handler is stored as a method pointer cast to the common type, so Data must point to a
    // TPopupOpening for the call to be valid.
    menu->OnPopup.Code = static_cast<TNotifyMethod::TCode>(&TPopupOpening::Opening);
    menu->OnPopup.Data = &PopupOpening();
    namedPopups.push_back(menu);
    slot = menu;
    return menu;
}

void TMainForm2::InitMainMenu() {
    if (!MainMenu) return;
    TUiRefreshPass pass;
    CommandManager().UpdateMenu(MainMenu);
    FillListMenuItems(MainMenu->Items);
    if (handle) DrawMenuBar(handle);
}

bool TMainForm2::MainMenuCommand(uint16_t command) { return MainMenu && MainMenu->DispatchCommand(command); }

bool TMainForm2::MainMenuMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // On both false returns, result is left untouched, so the caller must not read it then.
    if (!MainMenu || !handle) return false;
    TMessage m{msg, wParam, lParam, 0};
    if (!HandleMenuMessage(*MainMenu, handle, m)) return false;
    result = m.Result;
    return true;
}

void TMainForm2::DestroyMenus() {
    // Windows destroys a menu still attached to a window along with that window, so it is detached
    // before being deleted. The comparison leaves a different menu in place.
    if (handle && IsWindow(handle) && MainMenu && GetMenu(handle) == MainMenu->GetHandle()) SetMenu(handle, nullptr);
    for (TPopupMenu* menu : namedPopups) delete menu;
    namedPopups.clear();
    // The slots point at menus just deleted. Left set, they would make NamedPopupMenu return a
    // dead pointer instead of building a new menu.
    BandMenu = DocBarMenu = StatusBarMenu = RulerMenu = VerRulerMenu = nullptr;
    for (TPopupMenu*& menu : ContextGroupMenus) menu = nullptr;
    delete MainMenu;
    MainMenu = nullptr;
}

}  // namespace vlx
