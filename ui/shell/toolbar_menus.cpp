#include "ui/shell/toolbar_menus.h"

#include "ui/dialogs/format_dialogs.h"
#include "ui/shell/band.h"
#include "ui/shell/main_window.h"

namespace vlx {

void InstallToolbarMenus() {
    CommandDropDownHook = [](int32_t id) {
        TMainForm2* form = MainForm();
        return form && OpenCommandDropDown(form->CommandBand, id);
    };
}

}  // namespace vlx
