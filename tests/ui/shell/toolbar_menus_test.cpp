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
        FreeToolbarManager();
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

    // The menu of a drop-down as it opens.
    TPopupMenu* Fill(int32_t id) {
        TPopupMenu* menu = ToolbarManager().MenuFor(id);
        ToolbarManager().FillMenu(menu, id);
        return menu;
    }
    static std::vector<std::string> Captions(TPopupMenu* menu) {
        std::vector<std::string> captions;
        for (TMenuItem* item : menu->Items->Items)
            if (item->Visible) captions.push_back(item->Caption);
        return captions;
    }
    static TMenuItem* ItemWithTag(TPopupMenu* menu, intptr_t tag) {
        for (TMenuItem* item : menu->Items->Items)
            if (item->Tag == tag && item->OnDrawItem) return item;
        return nullptr;
    }
    // Draws an owner-drawn item into a white bitmap of its measured size;
    // the count of pixels that are not the menu's background.
    static int32_t DrawnPixels(TMenuItem& item) {
        int32_t width = 0, height = 0;
        item.OnMeasureItem(item, width, height);
        EXPECT_GT(width, 0);
        EXPECT_GT(height, 0);
        TBitmap bitmap;
        bitmap.SetSize(width, height);
        HDC dc = bitmap.GetCanvas()->GetHandle();
        item.OnDrawItem(item, dc, RECT{0, 0, width, height}, 0);
        const COLORREF background = GetSysColor(COLOR_MENU);
        int32_t count = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) count += GetPixel(dc, x, y) != background;
        return count;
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

// Each named drop-down shows its menu's items bound to their commands; one
// with nothing to show has a single disabled "(Empty)" ("(No history)" for
// the inserted files).
TEST_F(ToolbarMenusTest, NamedDropDownsFillTheirMenusAndEmptyOnesSaySo) {
    ASSERT_NE(Open("note.txt", "Dear reader\n"), nullptr);
    struct TCase {
        int32_t Id;
        const char* Name;
    };
    for (TCase c : {TCase{100, "NEW"},
                    {200, "SAVEDOCAS"},
                    {4040, "CASE"},
                    {9235, "SPACEBA"},
                    {15950, "TABLESELECT"},
                    {16170, "CELLALIGN"},
                    {100000, "HELP"}}) {
        TPopupMenu named(nullptr);
        ASSERT_TRUE(LoadMenuText(&named, c.Name, ProgramMenuSources())) << c.Name;
        TPopupMenu* menu = Fill(c.Id);
        ASSERT_EQ(menu->Items->GetCount(), named.Items->GetCount()) << c.Name;
        for (int32_t i = 0; i < named.Items->GetCount(); ++i) {
            TMenuItem* item = menu->Items->GetItem(i);
            EXPECT_EQ(item->CommandId, named.Items->GetItem(i)->CommandId) << c.Name << " " << i;
            if (item->CommandId > 0 && item->Items.empty() && !item->IsSeparator()) {
                EXPECT_TRUE(item->OnClick) << c.Name << " " << item->Caption;
            }
        }
    }
    // Refilling replaces what the last opening put there.
    EXPECT_EQ(Fill(4040)->Items->GetCount(), Fill(4040)->Items->GetCount());
    for (auto [id, text] : {std::pair{3620, "(No history)"}, {702, "(Empty)"}, {3540, "(Empty)"}, {99999, "(Empty)"}}) {
        TPopupMenu* menu = Fill(id);
        ASSERT_EQ(Captions(menu), std::vector<std::string>{text}) << id;
        EXPECT_FALSE(menu->Items->GetItem(0)->Enabled);
    }
}

// The language history stands above the loaded items; a click gives the
// selection that language and moves it to the front of the history.
TEST_F(ToolbarMenusTest, LanguageMenuListsTheHistoryAboveItsItems) {
    TDoc* doc = Open("note.txt", "Dear reader\n");
    ASSERT_NE(doc, nullptr);
    const std::vector<int32_t> kept = LanguageHistory();
    LanguageHistory() = {0x0407, 0x040C};
    TPopupMenu* menu = Fill(12440);
    TPopupMenu loaded(nullptr);
    ASSERT_TRUE(LoadMenuText(&loaded, "LNGHIST", ProgramMenuSources()));
    ASSERT_GE(menu->Items->GetCount(), 3 + loaded.Items->GetCount());
    EXPECT_EQ(menu->Items->GetItem(0)->GetWideCaption(), LanguageName(0x0407));
    EXPECT_EQ(menu->Items->GetItem(1)->GetWideCaption(), LanguageName(0x040C));
    EXPECT_TRUE(menu->Items->GetItem(2)->IsSeparator());
    EXPECT_EQ(menu->Items->GetItem(3)->CommandId, loaded.Items->GetItem(0)->CommandId);
    doc->SelectRange(0, 0, 0, 4, 0);
    menu->Items->GetItem(1)->Click();
    TCharFormat f;
    doc->CharFormatInPar(0, 1, f);
    EXPECT_EQ(f[kCharLanguage], 0x040C);
    EXPECT_EQ(LanguageHistory().front(), 0x040C);
    LanguageHistory() = kept;
}

// The underline gallery: 18 styles in their order, the current one
// checked, each drawing its sample; a click sets that style.
TEST_F(ToolbarMenusTest, UnderlineGalleryChecksTheCurrentStyleAndSetsTheChosenOne) {
    TDoc* doc = Open("note.rtf", "{\\rtf1 {\\uldb Dear} reader\\par}");
    ASSERT_NE(doc, nullptr);
    doc->SelectRange(0, 1, 0, 1, 0);
    TPopupMenu* menu = Fill(12160);
    ASSERT_EQ(menu->Items->GetCount(), 18);
    for (int32_t i = 0; i < 18; ++i) {
        TMenuItem* item = menu->Items->GetItem(i);
        EXPECT_EQ(item->Tag, kUnderlineGalleryStyles[i]);
        EXPECT_EQ(item->Checked, item->Tag == 3) << item->Tag;
        // Every style but "none" draws a line; the checked one a frame too.
        if (item->Tag != 0) {
            EXPECT_GT(DrawnPixels(*item), 20) << item->Tag;
        }
    }
    doc->SelectRange(0, 0, 0, 4, 0);
    ItemWithTag(menu, 11)->Click();
    TCharFormat f;
    doc->CharFormatInPar(0, 2, f);
    EXPECT_EQ(f[kCharUnderline], 11);
}

// The list gallery: "None" and the gallery's lists of the kind; a click
// applies the entry (no toggling off) and makes it the kind's template,
// "None" removes the list.
TEST_F(ToolbarMenusTest, ListGalleryAppliesTheChosenEntry) {
    TDoc* doc = Open("note.txt", "Dear reader\nSecond\n");
    ASSERT_NE(doc, nullptr);
    LoadListGallery(false);
    for (int32_t id : {9320, 9321, 9322}) {
        TPopupMenu* menu = Fill(id);
        ASSERT_EQ(size_t(menu->Items->GetCount()), ListGallery(id - 9320).size() + 1) << id;
        EXPECT_EQ(menu->Items->GetItem(0)->Tag, -1);
        EXPECT_TRUE(menu->Items->GetItem(1)->Checked);
        EXPECT_GT(DrawnPixels(*menu->Items->GetItem(1)), 20);
    }
    auto listKind = [&] {
        const int32_t handle = doc->Par(0)->Format.List;
        TAutoList* list = handle == 0 ? nullptr : HandleTo<TAutoList>(THandle(handle));
        return list ? list->Kind() : -1;
    };
    doc->SelectRange(0, 0, 0, 0, 0);
    TPopupMenu* menu = Fill(9321);
    menu->Items->GetItem(1)->Click();
    EXPECT_EQ(listKind(), 1);
    // Applying it again keeps it (a gallery click does not toggle).
    Fill(9321)->Items->GetItem(1)->Click();
    EXPECT_EQ(listKind(), 1);
    Fill(9321)->Items->GetItem(0)->Click();
    EXPECT_EQ(listKind(), -1);
    EXPECT_EQ(CurrentGalleryIndex[1], 0);
}

// The columns gallery: eight presets in two columns, each drawn as the
// page with its columns; a click gives the caret's section those columns.
TEST_F(ToolbarMenusTest, ColumnsGalleryAppliesAPresetToTheSection) {
    TDoc* doc = Open("note.txt", "Dear reader\n");
    ASSERT_NE(doc, nullptr);
    TPopupMenu* menu = Fill(15600);
    EXPECT_EQ(Captions(menu), (std::vector<std::string>{"1 column", "3 columns", "5 columns", "Left", "2 columns",
                                                        "4 columns", "6 columns", "Right"}));
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(menu->Items->GetItem(i)->Break, i == 4 ? 1 : 0);
    EXPECT_GT(DrawnPixels(*menu->Items->GetItem(1)), DrawnPixels(*menu->Items->GetItem(0)));
    menu->Items->GetItem(1)->Click();
    EXPECT_EQ(doc->FirstSection()->Format.ColumnCount, 3);
    Fill(15600)->Items->GetItem(3)->Click();
    const TSectionFormat& left = doc->FirstSection()->Format;
    ASSERT_EQ(left.ColumnCount, 2);
    EXPECT_EQ(left.EqualColumns, 0);
    EXPECT_LT(left.Columns[0].Width, left.Columns[1].Width);
}

// The quick tables: one item per table file with its preview, captions
// escaped; damaged and empty files have no preview; unchanged files keep
// their previews, a changed time renders that one again; thousands of
// files leave a bounded menu ending in "More...".
TEST_F(ToolbarMenusTest, QuickTablesPreviewEachFileOnceAndStayBounded) {
    ASSERT_NE(Open("note.txt", "Dear reader\n"), nullptr);
    namespace fs = std::filesystem;
    fs::create_directories(Native("Tables"));
    const fs::path corpus = fs::path(VLX_CORPUS) / "rtf";
    fs::copy_file(corpus / "pandoc__table_error_codes.rtf", Native("Tables/Error codes.rtf"));
    fs::copy_file(fs::path(VLX_CORPUS) / "docx" / "pandoc__tables.docx", Native("Tables/Tom & Jerry.docx"));
    Put("Tables/Broken.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 damaged", 16));
    Put("Tables/Notes.txt", "not a table");
    TToolbarManager& m = ToolbarManager();
    m.TablesFolder = Path("Tables");
    m.WorkArea = RECT{0, 0, 1280, 1000};
    TPopupMenu* menu = Fill(15900);
    EXPECT_EQ(Captions(menu),
              (std::vector<std::string>{"Broken", "Error codes", "Tom && Jerry", "Edit Quick Tables..."}));
    ASSERT_EQ(m.QuickTablePreviews.size(), 3u);
    EXPECT_EQ(m.QuickTablePreviews[0], nullptr);
    ASSERT_NE(m.QuickTablePreviews[1], nullptr);
    ASSERT_NE(m.QuickTablePreviews[2], nullptr);
    EXPECT_EQ(m.QuickTablePreviews[1]->GetWidth(), kQuickTablePreviewWidth);
    EXPECT_EQ(m.QuickTablePreviews[1]->GetHeight(), kQuickTablePreviewHeight);
    EXPECT_GT(DrawnPixels(*menu->Items->GetItem(1)), 200);
    EXPECT_EQ(m.QuickTablePreviewsBuilt, 3);
    Fill(15900);
    EXPECT_EQ(m.QuickTablePreviewsBuilt, 3);
    fs::last_write_time(Native("Tables/Error codes.rtf"),
                        fs::last_write_time(Native("Tables/Error codes.rtf")) + std::chrono::hours(1));
    Fill(15900);
    EXPECT_EQ(m.QuickTablePreviewsBuilt, 4);

    for (int32_t i = 0; i < 3000; ++i) Put("Tables/t" + std::to_string(i) + ".rtf", "");
    menu = Fill(15900);
    // Seven rows of 134 pixels, five columns of 254: 35 places.
    EXPECT_EQ(menu->Items->GetCount(), 35);
    EXPECT_EQ(Captions(menu).back(), "More...");
    EXPECT_EQ(menu->Items->GetItem(menu->Items->GetCount() - 1)->CommandId, 5260);
    int32_t breaks = 0;
    for (TMenuItem* item : menu->Items->Items) breaks += item->Break != 0;
    EXPECT_LE(breaks, 4);
    // Without a folder: nothing is listed and the menu says so.
    m.TablesFolder = Path("Missing");
    EXPECT_EQ(Captions(Fill(15900)), std::vector<std::string>{"(Empty)"});
    EXPECT_TRUE(m.QuickTablePreviews.empty());
}

TEST(ToolbarMenuLayout, ArrangeMenuColumnsNeverExceedsTwelveRows) {
    struct TCase {
        int32_t Count, Room, Height;
        std::vector<int32_t> Starts;
    };
    for (const TCase& c : std::vector<TCase>{{10, 1000, 20, {}},
                                             {13, 1000, 20, {7}},
                                             {25, 1000, 20, {9, 18}},
                                             {10, 100, 50, {2, 4, 6, 8}},
                                             {3, 10, 50, {1, 2}},
                                             {5, 1000, 0, {1, 2, 3, 4}}}) {
        TMenuItem* root = NewMenuItem(0);
        for (int32_t i = 0; i < c.Count; ++i) root->Add(NewMenuItem(0));
        ArrangeMenuColumns(root, c.Room, c.Height);
        std::vector<int32_t> starts;
        for (int32_t i = 0; i < c.Count; ++i)
            if (root->GetItem(i)->Break) starts.push_back(i);
        EXPECT_EQ(starts, c.Starts) << c.Count << " " << c.Room << " " << c.Height;
        delete root;
    }
}

TEST(ToolbarMenuLayout, DropDownWindowsOpenUnderTheButtonOrAboveNearTheBottom) {
    const RECT work{0, 0, 800, 600};
    const SIZE size{180, 220};
    auto at = [&](RECT button) { return DropDownWindowPosition(button, size, work); };
    EXPECT_EQ(at(RECT{100, 50, 124, 74}).y, 74);
    EXPECT_EQ(at(RECT{100, 50, 124, 74}).x, 100);
    EXPECT_EQ(at(RECT{100, 500, 124, 524}).y, 500 - 220);
    EXPECT_EQ(at(RECT{700, 50, 724, 74}).x, 800 - 180);
    EXPECT_EQ(MenuCaptionOf(u"A&B\tC\x01"), u"A&&B C ");
}

// Underline colour at the caret without an underline: the typing format
// gets the colour and a single underline together; on selected text only
// the colour changes.
TEST_F(ToolbarMenusTest, UnderlineColourAddsASingleUnderlineAtTheCaret) {
    TDoc* doc = Open("note.txt", "Dear reader\n");
    ASSERT_NE(doc, nullptr);
    doc->SelectRange(0, 2, 0, 2, 0);
    ToolbarManager().ApplyPaletteColour(12150, 0x0000FF);
    EXPECT_EQ(doc->CurCharFormat[kCharUnderline], 1);
    EXPECT_EQ(doc->CurCharFormat[kCharUnderlineColor], 0x0000FF);
    doc->SelectRange(0, 5, 0, 11, 0);
    ToolbarManager().ApplyPaletteColour(12150, 0x00FF00);
    TCharFormat f;
    doc->CharFormatInPar(0, 7, f);
    EXPECT_EQ(f[kCharUnderlineColor], 0x00FF00);
    EXPECT_EQ(f[kCharUnderline], 0);
}

// A document just opened shows its first character's font and size in the
// band before the caret has moved.
TEST_F(ToolbarMenusTest, TheFontBoxesShowTheOpenedDocumentsFirstFormat) {
    Put("note.rtf", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Dear reader\\par}");
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("note.rtf")));
    RefreshUiNow();
    EXPECT_EQ(Combo(kCmdFont)->GetWideText(), u"Arial");
    EXPECT_EQ(Combo(kCmdFontSize)->GetWideText(), u"10");
}

// The style and font boxes of the band are drawn in black text for a
// writable document and greyed only while the document is read-only (a
// file the user may not write, as a copy of the read-only corpus is).
TEST_F(ToolbarMenusTest, StyleAndFontBoxesAreGreyOnlyForAReadOnlyDocument) {
    Put("note.rtf", "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 Dear reader\\par}");
    namespace fs = std::filesystem;
    fs::copy_file(Native("note.rtf"), Native("locked.rtf"));
    fs::permissions(Native("locked.rtf"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    form->Show(SW_SHOWNORMAL);
    // The darkest pixel of a box's text.
    auto darkest = [&](int32_t id) {
        TCommandBarComboBox* combo = Combo(id);
        EXPECT_NE(combo, nullptr);
        if (!combo) return 0;
        RedrawWindow(combo->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        platform::headless::PumpUntilIdle();
        int32_t dark = 255;
        for (int32_t y = 4; y < combo->Height - 4; ++y)
            for (int32_t x = 4; x < combo->Width / 2; ++x) {
                const COLORREF c = platform::headless::ClientPixel(combo->GetHandle(), x, y);
                dark = std::min<int32_t>(dark, (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3);
            }
        return dark;
    };
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("note.rtf")));
    RefreshUiNow();
    for (int32_t id : {kCmdStyle, kCmdFont}) {
        EXPECT_TRUE(Combo(id)->Enabled) << id;
        EXPECT_LT(darkest(id), 60) << id;
    }
    ASSERT_TRUE(DocDispatcher()->OpenFile(Path("locked.rtf")));
    RefreshUiNow();
    ASSERT_TRUE(ActiveDocument()->IsReadOnly());
    for (int32_t id : {kCmdStyle, kCmdFont}) {
        EXPECT_FALSE(Combo(id)->Enabled) << id;
        EXPECT_GT(darkest(id), 90) << id;
    }
}

}  // namespace
}  // namespace vlx::test
