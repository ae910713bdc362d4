// Menus built from commands on the headless display: the built-in
// definitions, accelerator letters, separators, the run-time lists, and the
// main window's menu whose every item runs its command.

#include "ui/shell/command_menus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "document/document.h"
#include "foundation/command_line.h"
#include "foundation/folders.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/settings_storage.h"
#include "foundation/unicode.h"
#include "platform/user/menu_api.h"
#include "platform/user/user_api.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/command_names.h"
#include "ui/shell/commands.h"
#include "ui/shell/main_window.h"

namespace vlx::test {
namespace {

// The names that the first test hands one by one to LoadMenuText. That test also pins the length
// at 66, so adding or dropping a definition here means changing that number too.
constexpr const char* kDefinitions[] = {"AUTOCORRECT",
                                        "AUTOCORRECTRB",
                                        "AUTOCORRECTRW",
                                        "BLIST",
                                        "CASE",
                                        "CBANKCOLLECTS",
                                        "CBOARD",
                                        "CELLALIGN",
                                        "CLIPBRD",
                                        "COLORMODE",
                                        "DBLDWRD",
                                        "DOCBAR",
                                        "DOCMAP",
                                        "DROPCAP",
                                        "EMAIL",
                                        "ENDNOTE",
                                        "FAVORITES",
                                        "FIELD",
                                        "FINDPANEL",
                                        "FMTPALEDIT",
                                        "FOOTENDNOTE",
                                        "FOOTNOTE",
                                        "HEADING",
                                        "HELP",
                                        "HLINK",
                                        "HR",
                                        "HSCRLBAR",
                                        "HYPERBOX",
                                        "INDEX",
                                        "INSFILE",
                                        "INSPIC",
                                        "INSSECTBREAK",
                                        "INSTABLEITEM",
                                        "LNGHIST",
                                        "MAIN",
                                        "MSPLTWRD",
                                        "MSPLTWRD_NOSUGG",
                                        "NEW",
                                        "NLIST",
                                        "NOSPELLCHECKER",
                                        "OPEN",
                                        "PASTEOPTIONS",
                                        "PIC",
                                        "PICLAYOUT",
                                        "PICQUAL",
                                        "RULER",
                                        "SAVEDOCAS",
                                        "SECTBREAK",
                                        "SELECT",
                                        "SELINSTANCES",
                                        "SETTINGS",
                                        "SPACEBA",
                                        "SPLITSETTINGS",
                                        "STATBAR",
                                        "STATBAR_SPLCHCK",
                                        "STATBAR_WRITINGDATA",
                                        "SYMBOL",
                                        "TABLE",
                                        "TABLESELECT",
                                        "TBAR",
                                        "TBAROPT",
                                        "TOC",
                                        "TXTFMT",
                                        "VRULER",
                                        "VSCRLBAR",
                                        "WEB"};

// Depth first, each parent before its children. The item passed in is not visited itself, so a
// call on a menu's root sees only real entries.
void Walk(TMenuItem* item, const std::function<void(TMenuItem*)>& visit) {
    // Loops over a copy of the child list, so a visit that adds or removes entries does not break
    // the iteration. The children themselves must stay alive, because the walk goes down into each
    // one after its visit returns.
    for (TMenuItem* child : std::vector<TMenuItem*>(item->Items)) {
        visit(child);
        Walk(child, visit);
    }
}

// Lists the direct children in order and puts a hidden item's caption in parentheses, so a single
// comparison covers text, order and visibility.
std::vector<std::string> Captions(TMenuItem* menu) {
    std::vector<std::string> out;
    for (TMenuItem* item : menu->Items) out.push_back(item->Visible ? item->Caption : "(" + item->Caption + ")");
    return out;
}

// Every definition is built in, sound and names commands the program knows.
TEST(CommandMenus, EveryDefinitionIsBuiltInAndNamesKnownCommands) {
    EXPECT_EQ(std::size(kDefinitions), 66u);
    for (const char* name : kDefinitions) {
        TPopupMenu menu(nullptr);
        // Stops the test at the first name that fails, since the checks below need a filled menu.
        ASSERT_TRUE(LoadMenuText(&menu, name, ProgramMenuSources())) << name;
        EXPECT_GT(menu.Items->GetCount(), 0) << name;
        Walk(menu.Items, [&](TMenuItem* item) {
            const int32_t id = item->CommandId;
            // Leaves out entries that have no single command to name: plain captions, separators,
            // items that open a sub-menu, and the marks where run-time lists go.
            if (id == 0 || item->IsSeparator() || !item->Items.empty() || IsMenuPlaceholder(id)) return;
            // Items that carry their own text: the new-document formats, the
            // cell alignment grid, the spelling menu's notes.
            if ((id >= 1000 && id <= 1006) || (id >= 16120 && id <= 16128) || id == 810 || id == 819) return;
            // The flag matters: without it an unknown number gets the text "Unknown command", and
            // this check could not fail.
            EXPECT_FALSE(GetCommandName(id, kNameNoFallback).empty()) << name << " " << item->Caption << " " << id;
        });
    }
    // The main menu's menus, under their captions, with the shared Paste
    // Options sub-menu filled in.
    TMainMenu main(nullptr);
    ASSERT_TRUE(LoadMenuText(&main, "MAIN", ProgramMenuSources()));
    // These are the captions as loaded, with letters still repeated: V serves both "&View" and
    // "Fa&vorites", O both "F&ormat" and "T&ools". Making them unique is the separate work of
    // ResolveMenuAccelerators.
    EXPECT_EQ(Captions(main.Items), (std::vector<std::string>{"&File", "&Edit", "&View", "&Insert", "F&ormat", "T&ools",
                                                              "Ta&ble", "Fa&vorites", "&Window", "&Help"}));
    TMenuItem* paste = FindMenuItemByCommand(&main, kPasteOptionsCommand);
    ASSERT_NE(paste, nullptr);
    // 3360 is Paste. Finding it as the first child shows that the shared definition's items were
    // put below this item.
    EXPECT_EQ(paste->GetItem(0)->CommandId, 3360);
    // Both placeholders have to survive loading, because the run-time lists are filled in where
    // they stand.
    EXPECT_NE(FindMenuItemByCommand(&main, kMenuRecentDocsPlaceholder), nullptr);
    EXPECT_NE(FindMenuItemByCommand(&main, kMenuWindowsPlaceholder), nullptr);
    EXPECT_NE(FindMenuItemByCommand(&main, 360), nullptr);
}

// Runs each case on two levels with one call: the same captions stand at the top and inside
// "&Sub", and both must come out alike.
TEST(CommandMenus, AcceleratorLettersAreResolvedPerLevel) {
    struct TCase {
        std::vector<std::string> In, Out;
    };
    // Earlier items keep their letter and a later one moves on to the next free letter of its
    // caption, with case ignored. In the last case "&1 two" finds 1 taken and goes to t; "&Two"
    // then finds T taken and goes to w, giving "T&wo".
    const TCase cases[] = {
            {{"&Paste", "&Print"}, {"&Paste", "P&rint"}},
            // A literal ampersand stays when the letter moves.
            {{"&Copy", "&Cut && Paste"}, {"&Copy", "C&ut && Paste"}},
            // The hot key after the TAB is no part of the search.
            {{"&Tab\tCtrl+T", "&Tool\tF2"}, {"&Tab\tCtrl+T", "T&ool\tF2"}},
            // No free letter: none; no accelerator: none given.
            {{"&A", "&a", "Close"}, {"&A", "a", "Close"}},
            {{"&1 one", "&1 two", "-", "&Two"}, {"&1 one", "1 &two", "-", "T&wo"}},
    };
    for (const TCase& c : cases) {
        TPopupMenu menu(nullptr);
        TMenuItem* sub = NewMenuItem(0);
        sub->Caption = "&Sub";
        for (const std::string& caption : c.In) {
            TMenuItem* item = NewMenuItem(0);
            item->Caption = caption;
            menu.Items->Add(item);
            TMenuItem* child = NewMenuItem(0);
            child->Caption = caption;
            sub->Add(child);
        }
        // Added last, so it comes after the case's own items in the order in which letters are
        // given out, and its caption is easy to drop from the result.
        menu.Items->Add(sub);
        ResolveMenuAccelerators(menu.Items);
        std::vector<std::string> top = Captions(menu.Items);
        // Drops the caption of the sub-menu, which the expected lists do not contain.
        top.pop_back();
        EXPECT_EQ(top, c.Out);
        EXPECT_EQ(Captions(sub), c.Out);  // each level on its own
    }
}

TEST(CommandMenus, RedundantSeparatorsAreRemoved) {
    // "x" an item, "-" a separator, "P" a hidden placeholder.
    const std::pair<std::string, std::string> cases[] = {
            {"- x - - x -", "x - x"}, {"P - x", "P x"}, {"x - P", "x P"}, {"x - P - x", "x - P x"}, {"x - x", "x - x"},
    };
    // A hidden placeholder counts as nothing when separators are judged. In "P - x" the separator
    // is therefore a leading one and goes; in "x - P - x" the two separators count as neighbours,
    // so the second goes. The placeholder itself stays in the menu.
    for (const auto& [in, out] : cases) {
        TPopupMenu menu(nullptr);
        for (char c : in) {
            if (c == ' ') continue;
            TMenuItem* item = NewMenuItem(0);
            item->Caption = c == 'P' ? "P" : c == '-' ? "-" : "x";
            // The state a run-time list has while it is empty: the placeholder is present but not
            // visible.
            if (c == 'P') {
                item->CommandId = kMenuRecentDocsPlaceholder;
                item->Visible = false;
            }
            menu.Items->Add(item);
        }
        RemoveRedundantSeparators(menu.Items);
        std::string got;
        // Writes the result in the notation of the cases, so a failure can be compared by eye.
        for (TMenuItem* item : menu.Items->Items) got += (got.empty() ? "" : " ") + item->Caption;
        EXPECT_EQ(got, out) << in;
    }
}

TEST(CommandMenus, RecentDocumentCaptionsAreShortAndEscaped) {
    // The doubled ampersand makes the menu show an "&"; a single one would mark the D as the
    // accelerator letter.
    EXPECT_EQ(RecentDocumentCaption(u"/home/a/R&D.rtf"), u"/home/a/R&&D.rtf");
    const std::u16string longPath = u"/home/someone/documents/projects/2026/reports/quarterly/final-report.docx";
    // The path has 73 characters and must come out at exactly 40. The file name with its slash
    // takes 18 and the dots 3, which leaves 19 for the rest of the path.
    const std::u16string shown = RecentDocumentCaption(longPath, 40);
    EXPECT_EQ(shown.size(), 40u);
    EXPECT_TRUE(shown.ends_with(u"/final-report.docx"));
    EXPECT_NE(shown.find(u"..."), std::u16string::npos);
}

// Gives each test a main window with its menus, an installed document dispatcher and an empty
// recent list, with the home folder set to the test's own folder. Much of this is program-wide, so
// TearDown has to undo what SetUp sets.
class TMainMenuTest : public TKernelFolderTest {
protected:
    void SetUp() override {
        TKernelFolderTest::SetUp();
        // Set before ResetDataFolders, so that folders looked up afterwards follow the new
        // setting. TearDown repeats the pair with the setting cleared.
        HomeFolderSetting = Path("");
        ResetDataFolders();
        SetCommandLine(std::vector<std::u16string>{u"vellumix"});
        InstallDocDispatcher();
        // Answers message boxes in code by testing the button bits in order: bit 8 gives Cancel,
        // otherwise bit 2 gives No, otherwise OK. With both bits set, as in 10, the answer is
        // Cancel.
        MessageBoxHook = [](std::string_view, uint8_t, uint16_t buttons) {
            return (buttons & 8) ? kResultCancel : (buttons & 2) ? kResultNo : kResultOK;
        };
        RecentDocs().Clear();
        form = std::make_unique<TMainForm2>();
        // The menus are made by this call, after the window object exists; the tests rely on
        // MainMenu and the popups being there.
        form->CreateMenus();
    }
    void TearDown() override {
        // Documents are closed first, while the dispatcher, the window and the message box hook
        // are all still in place. The hook goes only after the window is destroyed, so a question
        // raised on the way is still answered.
        DocDispatcher()->CloseAllDocuments();
        DocDispatcher()->OpenedCount = 0;
        UninstallDocDispatcher();
        form.reset();
        RecentDocs().Clear();
        MessageBoxHook = nullptr;
        HomeFolderSetting.clear();
        ResetDataFolders();
        TKernelFolderTest::TearDown();
    }
    // Writes a small RTF file into the test folder and opens it through the dispatcher. Returns
    // null when opening fails, so callers assert on it. The result is taken from the end of the
    // list, where the newest document stands.
    TDoc* Open(std::string_view name) {
        Put(name, "{\\rtf1 Some text.\\par}");
        if (!DocDispatcher()->OpenFile(Path(name))) return nullptr;
        return DocDispatcher()->Documents().back();
    }
    // Looks only at the top level and compares the whole caption, ampersand included: "&File" is
    // found, "File" gives null.
    TMenuItem* Menu(std::string_view caption) {
        for (TMenuItem* item : form->MainMenu->Items->Items)
            if (item->Caption == caption) return item;
        return nullptr;
    }
    // Sends the message a window gets before its menu is shown. SendMessageW returns only after
    // the window has handled it, so the items can be checked straight away.
    void InitMenu() { SendMessageW(form->Handle(), WM_INITMENU, reinterpret_cast<WPARAM>(GetMenu(form->Handle())), 0); }

    std::unique_ptr<TMainForm2> form;
};

// Every item of the main menu runs its own command through the window's
// WM_COMMAND (the handlers are replaced by a recorder); a disabled one runs
// nothing; nothing crashes.
TEST_F(TMainMenuTest, EveryItemRunsItsCommand) {
    ASSERT_NE(form->MainMenu, nullptr);
    EXPECT_EQ(GetMenu(form->Handle()), form->MainMenu->GetHandle());
    // With no document open, commands such as Save are disabled; one is opened so that more items
    // take the enabled path below.
    ASSERT_NE(Open("one.rtf"), nullptr);
    // The walk reads Enabled, so the states have to be brought up to date for the open document
    // first.
    InitMenu();
    std::vector<int32_t> ran;
    std::map<TBlockHandler*, TBlockHandler> saved;
    // One number from each handler's range. Each must lead to a handler of its own: a second
    // number for the same one would save the recorder over the original, and the original could
    // not be restored. Each must also have a handler, as the pointer is used unchecked.
    const int32_t blocks[] = {100, 3000, 6000, 9000, 12000, 15000, 90000, 100000};
    for (int32_t first : blocks) {
        TBlockHandler* handler = TCommandManager::HandlerOf(first);
        saved[handler] = *handler;
        *handler = [&ran](TCommandManager&, int32_t id) { ran.push_back(id); };
    }
    int32_t items = 0, enabled = 0;
    Walk(form->MainMenu->Items, [&](TMenuItem* item) {
        // The window list's items activate their windows themselves.
        if (item->CommandId <= 0 || item->IsSeparator() || !item->Items.empty() || IsMenuPlaceholder(item->CommandId) ||
            dynamic_cast<TListMenuItem*>(item))
            return;
        ++items;
        // Emptied for each item, so a command recorded for the previous one cannot count for this
        // one.
        ran.clear();
        // The window message carries Command, the item's number in the window layer; the recorder
        // receives CommandId, the program's own number. The test thus covers the translation
        // between them.
        SendMessageW(form->Handle(), WM_COMMAND, item->Command, 0);
        // An enabled item whose command has no handler is still sent, to show that nothing
        // crashes, but what it runs is not checked.
        const bool plain = TCommandManager::HandlerOf(item->CommandId) != nullptr;
        if (item->Enabled && plain) {
            ++enabled;
            // Comparing the whole list demands exactly one run: a command run twice fails as well
            // as a wrong one.
            EXPECT_EQ(ran, std::vector<int32_t>{item->CommandId}) << item->Caption;
        } else if (!item->Enabled) {
            EXPECT_TRUE(ran.empty()) << item->Caption;
        }
    });
    // The recorders hold a reference to the local list, so the originals must be back before this
    // test returns and the window is torn down.
    for (auto& [handler, old] : saved) *handler = old;
    // Lower bounds, so that the test cannot pass because the walk skipped nearly everything.
    EXPECT_GT(items, 200);
    EXPECT_GT(enabled, 20);
}

// WM_INITMENU: states, captions with hot keys, hidden placeholders.
TEST_F(TMainMenuTest, InitMenuSetsStatesCaptionsAndHotKeys) {
    // The first pass runs with no document open and gives the disabled state that the second pass
    // is compared with.
    InitMenu();
    TMenuItem* save = FindMenuItemByCommand(form->MainMenu, 180);
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->Enabled);  // no document
    EXPECT_EQ(save->Caption, "&Save\tCtrl+S");
    EXPECT_FALSE(FindMenuItemByCommand(form->MainMenu, kMenuRecentDocsPlaceholder)->Visible);
    TDoc* doc = Open("one.rtf");
    ASSERT_NE(doc, nullptr);
    InitMenu();
    EXPECT_TRUE(FindMenuItemByCommand(form->MainMenu, 3740)->Enabled);
    // The message has now been handled twice. If the hot key were added to the caption already
    // shown, this would read "&Save\tCtrl+S\tCtrl+S".
    EXPECT_EQ(FindMenuItemByCommand(form->MainMenu, 180)->Caption, "&Save\tCtrl+S");  // not doubled
    // The window-layer menu shows the same.
    EXPECT_EQ(GetMenuState(Menu("&Edit")->GetHandle(), FindMenuItemByCommand(form->MainMenu, 3740)->Command,
                           MF_BYCOMMAND) &
                      MF_GRAYED,
              0u);
}

// The recent documents fill in after their placeholder (and again, without
// doubling), and an item opens its document; with none, nothing is added
// and no stray separator is left.
TEST_F(TMainMenuTest, RecentDocumentsFillInAndOpen) {
    TMenuItem* file = Menu("&File");
    ASSERT_NE(file, nullptr);
    InitMenu();
    // Taken while the recent list is empty, to check the menu's shape without any entries.
    const std::vector<std::string> empty = Captions(file);
    for (size_t i = 1; i < empty.size(); ++i) EXPECT_FALSE(empty[i] == "-" && empty[i - 1] == "-") << i;
    EXPECT_EQ(empty.back(), "E&xit");

    Put("a.rtf", "{\\rtf1 A.\\par}");
    // The ampersand in the name also tests the escaping of captions built from file names.
    Put("b&c.rtf", "{\\rtf1 B.\\par}");
    AddRecentDocument(Path("a.rtf"));
    // The newest entry comes first, so this file is expected at index 0 and "a.rtf" moves to index
    // 1.
    AddRecentDocument(Path("b&c.rtf"));
    InitMenu();
    // The second pass must replace the entries of the first; if it added to them, four would be
    // found below instead of two.
    InitMenu();
    std::vector<TListMenuItem*> docs;
    // Tells run-time entries from ordinary items by their type and an index of zero or more.
    for (TMenuItem* item : file->Items)
        if (auto* entry = dynamic_cast<TListMenuItem*>(item); entry && entry->Index >= 0) docs.push_back(entry);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0]->GetWideCaption(), RecentDocumentCaption(Path("b&c.rtf")));
    // List entries carry negative numbers, which keeps them apart from real commands; the test
    // that runs every item skips them by this.
    EXPECT_LT(docs[0]->CommandId, 0);
    EXPECT_EQ(docs[1]->Index, 1);
    // Chooses the older entry, so that opening the first one regardless of the index would be
    // noticed.
    SendMessageW(form->Handle(), WM_COMMAND, docs[1]->Command, 0);
    ASSERT_EQ(DocDispatcher()->Documents().size(), 1u);
    EXPECT_EQ(DocDispatcher()->Documents()[0]->FileName, Path("a.rtf"));
    const std::vector<std::string> filled = Captions(file);
    for (size_t i = 1; i < filled.size(); ++i) EXPECT_FALSE(filled[i] == "-" && filled[i - 1] == "-") << i;
}

// Ten open documents: nine numbered items, the active one checked, and
// "more windows"; an item activates its document.
TEST_F(TMainMenuTest, WindowListShowsNineWindows) {
    TMenuItem* window = Menu("&Window");
    ASSERT_NE(window, nullptr);
    InitMenu();
    // Counted after an update with no document open, as the size to which the menu must return at
    // the end.
    const int32_t before = window->GetCount();
    for (int32_t i = 0; i < 10; ++i) ASSERT_NE(Open("doc" + std::to_string(i) + ".rtf"), nullptr);
    InitMenu();
    std::vector<TMenuItem*> numbered;
    TMenuItem* more = nullptr;
    for (TMenuItem* item : window->Items) {
        // The nine entries use consecutive numbers from kCmdFirstWindow, so the range ends just
        // before kCmdFirstWindow + 9.
        if (item->CommandId >= kCmdFirstWindow && item->CommandId < kCmdFirstWindow + 9) numbered.push_back(item);
        if (item->CommandId == kCmdMoreWindows) more = item;
    }
    ASSERT_EQ(numbered.size(), 9u);
    ASSERT_NE(more, nullptr);
    // Entries follow the order of opening and are numbered from 1, so "doc0.rtf" gets the letter 1
    // and "doc8.rtf" the letter 9.
    EXPECT_EQ(numbered[0]->Caption, "&1 doc0.rtf");
    EXPECT_EQ(numbered[8]->Caption, "&9 doc8.rtf");
    // The tenth, the last opened, is active: none of the nine is checked.
    EXPECT_TRUE(more->Checked);
    // Index 2 is the third document opened, while the tenth is active, so the command has to
    // change the active document.
    SendMessageW(form->Handle(), WM_COMMAND, numbered[2]->Command, 0);
    EXPECT_EQ(ActiveDocument(), DocDispatcher()->Documents()[2]);
    InitMenu();
    int32_t checked = 0;
    // Counts over the whole menu, so it also fails if "more windows" keeps its check mark after
    // one of the nine becomes active.
    for (TMenuItem* item : window->Items) checked += item->Checked ? 1 : 0;
    EXPECT_EQ(checked, 1);
    DocDispatcher()->CloseAllDocuments();
    InitMenu();
    EXPECT_EQ(window->GetCount(), before);
}

// The bars' popups are made once, and brought up to date as they open.
TEST_F(TMainMenuTest, BarPopupsUpdateAsTheyOpen) {
    ASSERT_NE(form->BandMenu, nullptr);
    ASSERT_NE(form->DocBarMenu, nullptr);
    ASSERT_NE(form->StatusBarMenu, nullptr);
    TPopupMenu* again = form->BandMenu;
    // Given a pointer that already holds a menu, NamedPopupMenu has to return that menu and not
    // build another. A local copy is passed, so the window's own field is not at stake.
    EXPECT_EQ(form->NamedPopupMenu(again, "TBAR"), form->BandMenu);
    TMenuItem* customize = FindMenuItemByCommand(form->BandMenu, 646);
    ASSERT_NE(customize, nullptr);
    EXPECT_TRUE(static_cast<bool>(customize->OnClick));
    // Puts the item into the wrong state on purpose; without this the comparison below could pass
    // even if opening the popup updated nothing.
    customize->Enabled = !customize->Enabled;
    form->BandMenu->DoPopup(form->BandMenu);
    TUiRefreshPass pass;
    EXPECT_EQ(customize->Enabled, CommandManager().IsCommandEnabled(646));
    // The document bar's "Close" and "Close && Delete" share no letter.
    std::vector<char16_t> letters;
    for (TMenuItem* item : form->DocBarMenu->Items->Items)
        if (char16_t c = MenuAcceleratorOf(item->GetWideCaption())) letters.push_back(c);
    form->DocBarMenu->DoPopup(form->DocBarMenu);
    std::vector<char16_t> after;
    for (TMenuItem* item : form->DocBarMenu->Items->Items)
        if (char16_t c = MenuAcceleratorOf(item->GetWideCaption())) after.push_back(c);
    // Sorting brings equal letters together, which is what adjacent_find needs to detect a repeat.
    std::sort(after.begin(), after.end());
    EXPECT_EQ(std::adjacent_find(after.begin(), after.end()), after.end());
    // An equal count shows that a clash was settled by moving a letter and not by dropping it.
    EXPECT_EQ(after.size(), letters.size());
}

}  // namespace
}  // namespace vlx::test
