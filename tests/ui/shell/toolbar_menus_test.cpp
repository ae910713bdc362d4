// The toolbar manager's drop-downs on the headless display: the commands
// that drop down a toolbar control reach the band of the main window.

#include "ui/shell/toolbar_menus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "foundation/command_line.h"
#include "foundation/folders.h"
#include "foundation/handles.h"
#include "foundation/message_boxes.h"
#include "foundation/unicode.h"
#include "graphics/pictures/bitmaps.h"
#include "platform/display/headless.h"
#include "platform/gdi/gdi_api.h"
#include "platform/user/user_api.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "ui/dialogs/format_dialogs.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_spelling_menu.h"
#include "ui/framework/menus.h"
#include "ui/shell/band.h"
#include "ui/shell/command_bar_combo.h"
#include "ui/shell/command_menus.h"
#include "ui/shell/commands.h"
#include "ui/shell/font_commands.h"
#include "ui/shell/main_window.h"
#include "ui/shell/paragraph_commands.h"

namespace vlx::test {
namespace {

class ToolbarMenusTest : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        HomeFolderSetting = Path("");
        ResetDataFolders();
        SetCommandLine(std::vector<std::u16string>{u"vellumix"});
        InstallDocDispatcher();
        InstallParagraphCommands();
        InstallFontCommands();
        InstallToolbarMenus();
        MessageBoxHook = [this](std::string_view text, uint8_t, uint16_t) {
            messages.emplace_back(text);
            return kResultOK;
        };
        form = std::make_unique<TMainForm2>();
    }
    void TearDown() override {
        DocDispatcher()->CloseAllDocuments();
        DocDispatcher()->OpenedCount = 0;
        UninstallDocDispatcher();
        form.reset();
        CommandDropDownHook = nullptr;
        MessageBoxHook = nullptr;
        HomeFolderSetting.clear();
        ResetDataFolders();
        TKernelFolderTest::TearDown();
    }
    TDoc* Open(std::string_view name, std::string_view content) {
        Put(name, content);
        if (!DocDispatcher()->OpenFile(Path(name))) return nullptr;
        return DocDispatcher()->Documents().back();
    }
    TCommandBarComboBox* Combo(int32_t id) {
        for (TCommandBar* bar : form->CommandBand->Bars)
            if (auto* combo = dynamic_cast<TCommandBarComboBox*>(FindCommandControl(bar, id))) return combo;
        return nullptr;
    }

    std::unique_ptr<TMainForm2> form;
    std::vector<std::string> messages;
};

// Ctrl+Shift+S, Ctrl+Shift+F and Ctrl+Shift+P drop down the style, font
// and size boxes of the band instead of saying they are not there.
TEST_F(ToolbarMenusTest, DropDownCommandsOpenTheBoxesOfTheBand) {
    ASSERT_NE(Open("note.txt", "Dear reader\n"), nullptr);
    form->Show(SW_SHOWNORMAL);
    RefreshUiNow();
    for (auto [command, box] : {std::pair{9060, kCmdStyle}, {12060, kCmdFont}, {12080, kCmdFontSize}}) {
        TCommandBarComboBox* combo = Combo(box);
        ASSERT_NE(combo, nullptr) << box;
        ASSERT_FALSE(combo->GetDroppedDown());
        ExecuteCommand(command);
        EXPECT_TRUE(combo->GetDroppedDown()) << command;
        combo->SetDroppedDown(false);
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace
}  // namespace vlx::test
