// Menus: pool ids and program command ids, building and rebuilding the
// window layer's menus, shortcuts, accelerators, the form's menu bar, menu
// data and menu texts (sound and hostile), and combined popups.

#include <gtest/gtest.h>

#include <map>

#include "graphics/pictures/bitmaps.h"
#include "tests/ui/framework/framework_test_support.h"
#include "ui/framework/app.h"
#include "ui/framework/control_classes.h"
#include "ui/framework/forms.h"
#include "ui/framework/menus.h"
#include "ui/framework/ui_services.h"

namespace vlx::testing {
namespace {

namespace hl = platform::headless;

// Builds one item record: a length byte, the caption's bytes, then the id in four bytes, lowest
// first. Item("A", 1) gives 1, 'A', 1, 0, 0, 0. The length is cut to one byte and 254 and 255
// serve as level markers, so a caption has to stay at 253 bytes or less.
std::vector<uint8_t> Item(std::string_view caption, int32_t id) {
    std::vector<uint8_t> out{uint8_t(caption.size())};
    out.insert(out.end(), caption.begin(), caption.end());
    for (int s = 0; s < 32; s += 8) out.push_back(uint8_t(uint32_t(id) >> s));
    return out;
}

// Puts records and markers end to end; a marker is passed as a vector of one byte, such as {254}.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// "Caption~id" of every item, children in brackets.
std::string Shape(const TMenuItem* item) {
    // Calls itself for the children, so a whole tree becomes one string to compare: A with child
    // B, then C, reads "A~1[B~2],C~3". The passed item itself is not printed.
    std::string out;
    for (const TMenuItem* child : item->Items) {
        if (!out.empty()) out += ",";
        out += child->Caption + "~" + std::to_string(child->CommandId);
        if (!child->Items.empty()) out += "[" + Shape(child) + "]";
    }
    return out;
}

// Records the captions of clicked items in order, so a test sees which item ran and how many
// times. It must outlive any click on the items that hold its handler, since the handler keeps a
// plain pointer to it.
struct TClicks : TObject {
    std::vector<std::string> Seen;
    // The cast is unchecked: the handler may be attached to menu items and nothing else.
    void Clicked(TObject* sender) { Seen.push_back(static_cast<TMenuItem*>(sender)->Caption); }
    TNotifyMethod Handler() { return {static_cast<TNotifyMethod::TCode>(&TClicks::Clicked), this}; }
};

TEST(FrameworkMenus, ADestroyedItemsPoolIdGoesToTheNextItem) {
    auto* a = NewMenuItem(0);
    auto* b = NewMenuItem(0);
    // The id is copied before the item is deleted, because it is compared with the id of an item
    // created afterwards.
    const uint16_t id = a->Command;
    EXPECT_NE(a->Command, b->Command);
    delete a;
    auto* c = NewMenuItem(0);
    EXPECT_EQ(c->Command, id);
    // The program's 32-bit command id is kept apart from the pool id.
    c->CommandId = 0x12345;
    EXPECT_EQ(c->Command, id);
    delete b;
    delete c;
}

TEST(FrameworkMenus, TheFirstChildOfAnItemInABuiltMenuMakesItASubMenu) {
    TPopupMenu menu(nullptr);
    auto* file = NewMenuItem(0);
    file->Caption = "&File";
    menu.Items->Add(file);
    // GetHandle builds the window menu. What is added from here on has to change that built menu,
    // and the test keeps reading through this same handle to prove it.
    HMENU handle = menu.GetHandle();
    ASSERT_EQ(GetMenuItemCount(handle), 1);
    EXPECT_EQ(GetSubMenu(handle, 0), nullptr);
    auto* open = NewMenuItem(0);
    open->Caption = "&Open";
    // The parent was built as a plain item without a sub-menu. Its first child must turn it into
    // one in place, with the child's pool id as the id the window layer reports.
    file->Add(open);
    HMENU sub = GetSubMenu(handle, 0);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(GetMenuItemCount(sub), 1);
    EXPECT_EQ(GetMenuItemID(sub, 0), open->Command);
}

TEST(FrameworkMenus, ShortCutsAndTheirTexts) {
    // The key code fills the low byte and the modifiers are bits above it: 0x4000 for Ctrl, 0x2000
    // for Shift and 0x41 for A add up to 0x6041.
    EXPECT_EQ(ShortCut(65, ssCtrl | ssShift), 0x6041);
    // 0x141 does not fit the low byte and would run into the modifier bits, so the result is 0 and
    // not a shortcut for some other key.
    EXPECT_EQ(ShortCut(0x141, ssCtrl), 0);
    // 0x8000 is Alt, so 0xE000 carries all three modifiers, and the text names them in the order
    // Ctrl, Alt, Shift. Keys of the number pad are marked as such, which keeps the pad's 0 (96)
    // apart from the 0 of the main keyboard.
    const std::pair<uint16_t, std::string> cases[] = {
            {0x6041, "Ctrl+Shift+A"},
            {0x4000 | 46, "Ctrl+Del"},
            {0x8000 | 115, "Alt+F4"},
            {0x2000 | 96, "Shift+0 (NumPad)"},
            {0xE000 | 27, "Ctrl+Alt+Shift+Esc"},
            {13, "Enter"},
            {107, "+ (NumPad)"},
    };
    for (auto& [value, text] : cases) EXPECT_EQ(ShortCutToText(value), text) << value;
}

// Every item is owner-drawn through the popup list's window: measured with
// the menu font, painted in the interface's menu colours, the shortcut text
// after a TAB right-aligned 20 pixels from the item's right edge.
TEST(FrameworkMenus, ItemsAreOwnerDrawnWithTheShortcutTwentyPixelsFromTheRightEdge) {
    TApp app;
    TPopupMenu menu(nullptr);
    auto* copy = NewMenuItem(0);
    copy->Caption = "&Copy\tCtrl+C";
    menu.Items->Add(copy);
    auto* line = menu.Items->InsertSeparator(INT32_MAX);
    HMENU handle = menu.GetHandle();
    MENUITEMINFOW info;
    info.fMask = MIIM_TYPE;
    ASSERT_TRUE(GetMenuItemInfoW(handle, 0, TRUE, &info));
    EXPECT_TRUE(info.fType & MFT_OWNERDRAW);
    // Popup menus have no form to answer for them; this window takes their measure, draw,
    // accelerator and command messages, so the tests send those messages to it directly.
    HWND list = PopupListWindow();

    NONCLIENTMETRICSW ncm;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_MENU;
    // The window layer knows an item by its pool id, so Command is passed here and not the
    // program's CommandId.
    measure.itemID = copy->Command;
    ASSERT_TRUE(SendMessageW(list, WM_MEASUREITEM, 0, LPARAM(&measure)));
    EXPECT_EQ(int32_t(measure.itemHeight), ncm.iMenuHeight + 1);
    // The picture column, both texts and the gap between them.
    EXPECT_GT(int32_t(measure.itemWidth), ScaleUI(15) + ScaleUI(15) + ScaleUI(7) + 40);
    MEASUREITEMSTRUCT separator{};
    separator.CtlType = ODT_MENU;
    separator.itemID = line->Command;
    ASSERT_TRUE(SendMessageW(list, WM_MEASUREITEM, 0, LPARAM(&separator)));
    // A separator has a fixed scaled height of its own that does not depend on the menu font.
    EXPECT_EQ(int32_t(separator.itemHeight), ScaleUI(8));
    // An item of another control is not the menus'.
    MEASUREITEMSTRUCT other{};
    other.CtlType = ODT_LISTBOX;
    // The id belongs to a real menu item, so it is the control type alone that must make the
    // window leave the width at 0.
    other.itemID = copy->Command;
    SendMessageW(list, WM_MEASUREITEM, 0, LPARAM(&other));
    EXPECT_EQ(other.itemWidth, 0u);

    const int32_t width = 300, height = int32_t(measure.itemHeight);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // The bitmap is made to match the screen and not the new memory DC, which starts with a
    // monochrome bitmap and would lose the colours compared below.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The inked columns of the drawn item, for a state.
    auto draw = [&](UINT state, COLORREF& back) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_MENU;
        item.itemID = copy->Command;
        item.itemState = state;
        item.hDC = dc;
        item.rcItem = RECT{0, 0, width, height};
        EXPECT_TRUE(SendMessageW(list, WM_DRAWITEM, 0, LPARAM(&item)));
        back = GetPixel(dc, 1, 1);
        std::vector<int32_t> inked;
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = 0; y < height; ++y)
                if (GetPixel(dc, x, y) != back) {
                    inked.push_back(x);
                    break;
                }
        return inked;
    };
    COLORREF back = 0;
    const std::vector<int32_t> plain = draw(0, back);
    EXPECT_EQ(back, UIColours().MenuBackground);
    ASSERT_FALSE(plain.empty());
    // The shortcut ends at most 20 pixels from the right edge, and close to it.
    EXPECT_LT(plain.back(), width - 20);
    // Together with the check above, and a width of 300, the last inked column must lie from 277
    // to 279. The three pixels of play leave room for the blank edge of the last letter.
    EXPECT_GE(plain.back(), width - 20 - 3);
    // The caption starts after the picture column.
    EXPECT_GT(plain.front(), ScaleByDPI(16));
    const std::vector<int32_t> selected = draw(ODS_SELECTED, back);
    EXPECT_EQ(back, UIColours().SelectionBackground);
    // Selecting an item changes its colours but must not shift the text.
    EXPECT_EQ(selected.back(), plain.back());
    // The old bitmap goes back first, because GDI does not delete a bitmap while it is selected
    // into a DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

// A menu bar's owner-drawn items get their accelerators from the form.
TEST(FrameworkMenus, TheFormAnswersItsMenuBarsAccelerators) {
    RegisterFrameworkClasses();
    TApp app;
    auto* form = new TForm(nullptr);
    auto* menu = new TMainMenu(form);
    // The bar's items get the form as their owner, and the test deletes just the form at the end.
    for (const char* caption : {"&File", "&Edit"}) {
        auto* item = new TMenuItem(form);
        item->Caption = caption;
        menu->Items->Add(item);
    }
    form->SetMenu(menu);
    form->Show();
    // The window is shown and its pending messages handled before the bar is tested, so the menu
    // is attached by the time WM_MENUCHAR arrives.
    hl::PumpUntilIdle();
    EXPECT_TRUE(menu->Items->GetItem(0)->IsTopLevel());
    // The low word of the answer is the item's position and the high word the action. The small
    // 'e' finds "&Edit" at position 1, so case does not matter.
    EXPECT_EQ(SendMessageW(form->WindowHandle, WM_MENUCHAR, 'e', LPARAM(menu->GetHandle())),
              MAKELRESULT(1, MNC_EXECUTE));
    delete form;
}

TEST(FrameworkMenus, AnAcceleratorLetterRunsTheEnabledItem) {
    TApp app;
    TPopupMenu menu(nullptr);
    TClicks clicks;
    for (const char* caption : {"&Cut", "C&opy", "&Delete"}) {
        auto* item = NewMenuItem(0);
        item->Caption = caption;
        item->OnClick = clicks.Handler();
        menu.Items->Add(item);
    }
    // Disabled while its letter stays in the caption, so 'd' below does find a match and must
    // still be turned down.
    menu.Items->GetItem(2)->Enabled = false;
    HMENU handle = menu.GetHandle();
    HWND list = PopupListWindow();
    // The letter after the ampersand counts, not the first one: 'o' finds "C&opy" at position 1.
    EXPECT_EQ(SendMessageW(list, WM_MENUCHAR, 'o', LPARAM(handle)), MAKELRESULT(1, MNC_EXECUTE));
    // 0 tells the menu loop to ignore the key. A disabled item and a letter that no item has give
    // the same answer.
    EXPECT_EQ(SendMessageW(list, WM_MENUCHAR, 'd', LPARAM(handle)), 0);
    EXPECT_EQ(SendMessageW(list, WM_MENUCHAR, 'x', LPARAM(handle)), 0);
    // What the menu loop does with the answer.
    SendMessageW(list, WM_COMMAND, menu.Items->GetItem(1)->Command, 0);
    // A single entry shows that answering WM_MENUCHAR ran nothing by itself; the click came from
    // WM_COMMAND.
    EXPECT_EQ(clicks.Seen, (std::vector<std::string>{"C&opy"}));
}

TEST(FrameworkMenus, APopupNearTheBottomOpensAboveItsComponent) {
    TApp app;
    TForm form(nullptr);
    form.BorderStyle = bsNone;
    // The form's top is at 900, which is the line the popup has to clear when it opens upwards.
    form.SetBounds(100, 900, 200, 150);
    TPopupMenu menu(nullptr);
    // Six items make the popup taller than the 20 pixels left below the point tested first.
    for (int i = 0; i < 6; ++i) {
        auto* item = NewMenuItem(0);
        item->Caption = "Item " + std::to_string(i);
        menu.Items->Add(item);
    }
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    menu.PopupComponent = &form;
    // PopupPosition just works out the place and shows no menu, so it can be asked for several
    // points in a row. With no room below, the popup must start above the form's top edge.
    POINT below = menu.PopupPosition(150, work.bottom - 20);
    EXPECT_LT(below.y, 900);
    POINT high = menu.PopupPosition(150, 100);
    // With enough room below, the wanted height is returned unchanged.
    EXPECT_EQ(high.y, 100);
    // Near the right edge it moves left.
    EXPECT_LT(menu.PopupPosition(work.right - 1, 100).x, work.right - 1);
}

TEST(FrameworkMenus, AFormsMenuCommandReachesOnClick) {
    RegisterFrameworkClasses();
    TApp app;
    auto* form = new TForm(nullptr);
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(form);
    file->Caption = "&File";
    menu->Items->Add(file);
    auto* quit = new TMenuItem(form);
    quit->Caption = "E&xit";
    TClicks clicks;
    // The handler is set before the item joins the menu; the click must find it through the form's
    // window, two levels down.
    quit->OnClick = clicks.Handler();
    file->Add(quit);
    form->SetMenu(menu);
    form->Show();
    hl::PumpUntilIdle();
    // The form's window must carry the very menu that the component hands out, otherwise commands
    // and later changes would concern different menus.
    EXPECT_EQ(GetMenu(form->WindowHandle), menu->GetHandle());
    SendMessageW(form->WindowHandle, WM_COMMAND, quit->Command, 0);
    EXPECT_EQ(clicks.Seen, (std::vector<std::string>{"E&xit"}));
    delete form;
}

TEST(FrameworkMenus, AFormFreedByItsMenuClickIsGoneCleanly) {
    RegisterFrameworkClasses();
    TApp app;
    auto* form = new TForm(nullptr);
    auto* menu = new TMainMenu(form);
    auto* file = new TMenuItem(form);
    file->Caption = "&File";
    menu->Items->Add(file);
    auto* close = new TMenuItem(form);
    close->Caption = "&Close";
    // Deletes the form from inside the click of one of its own menu items, while the code that
    // called the handler is still on the stack. That code must not touch the form, the menu or the
    // item after the handler returns.
    struct TFreer : TObject {
        TForm* Form = nullptr;
        void Clicked(TObject*) {
            delete Form;
            // Clearing the pointer prevents a second delete and tells the test that the click
            // arrived.
            Form = nullptr;
        }
    } freer;
    freer.Form = form;
    close->OnClick = {static_cast<TNotifyMethod::TCode>(&TFreer::Clicked), &freer};
    file->Add(close);
    form->SetMenu(menu);
    form->Show();
    hl::PumpUntilIdle();
    // The window handle and the command id are copied now, because the form and the item may be
    // gone once the keys have been handled.
    const HWND window = form->WindowHandle;
    const uint16_t command = close->Command;
    // Alt, F, C as the user types them.
    hl::Press("Alt+F");
    hl::PumpUntilIdle();
    hl::Press("C");
    hl::PumpUntilIdle();
    app.ProcessMessages();
    // If the keys did not reach the item, the same command is sent directly, so the deletion
    // inside a click is tested either way.
    if (freer.Form) SendMessageW(window, WM_COMMAND, command, 0);
    EXPECT_EQ(freer.Form, nullptr);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(app.Forms.empty());
    // One more round of messages after the form is gone: nothing left in the queue may still lead
    // to it.
    app.ProcessMessages();
}

// ---------------------------------------------------------------- menu data

TEST(FrameworkMenus, MenuDataIsReadWithChildren) {
    // 254 makes the records that follow children of the item just read, and 255 goes back up one
    // level. So Open and Save land under File, and Help stands beside it.
    auto data = Join({Item("&File", 0), {254}, Item("&Open", 101), Item("&Save", 102), {255}, Item("&Help", 900)});
    TPopupMenu menu(nullptr);
    ASSERT_TRUE(ReadMenuData(menu.Items, data));
    EXPECT_EQ(Shape(menu.Items), "&File~0[&Open~101,&Save~102],&Help~900");
    // The search goes down into sub-menus, since 102 lies under File, and gives null for an id
    // that no item has.
    EXPECT_EQ(FindMenuItemByCommand(&menu, 102)->Caption, "&Save");
    EXPECT_EQ(FindMenuItemByCommand(&menu, 5), nullptr);
}

TEST(FrameworkMenus, BadMenuDataIsRefusedWhole) {
    // Forty items, each followed by the marker that opens a level below it, with no level closed
    // again.
    std::vector<uint8_t> deep;
    for (int i = 0; i < 40; ++i) {
        auto item = Item("x", i);
        deep.insert(deep.end(), item.begin(), item.end());
        deep.push_back(254);
    }
    // The third case announces five caption bytes and has two. The fourth has a whole caption but
    // two of the four id bytes.
    const std::vector<uint8_t> cases[] = {
            {254},                                           // children of no item
            Join({Item("A", 1), {255}}),                     // closes a level never opened
            {5, 'A', 'B'},                                   // a record past the end
            Join({Item("A", 1), {3, 'B', 'C', 'D', 7, 0}}),  // an id cut short
            deep,                                            // nesting without bound
    };
    for (const auto& data : cases) {
        TPopupMenu menu(nullptr);
        EXPECT_FALSE(ReadMenuData(menu.Items, data));
        // Some cases start with a sound item "A", which must not stay behind once a later byte
        // proves bad.
        EXPECT_EQ(menu.Items->GetCount(), 0);
    }
}

TEST(FrameworkMenus, MenuTextsAreConvertedWithIndentationAndTildes) {
    // Runs a text through both steps, conversion to menu data and then reading that data, so
    // "refused" can come from either one. On success it gives the tree in the form that Shape
    // writes.
    auto read = [](std::string_view text) {
        TPopupMenu menu(nullptr);
        auto data = ConvertMenuText(text);
        if (!data || !ReadMenuData(menu.Items, *data)) return std::string("refused");
        return Shape(menu.Items);
    };
    // Indentation deeper than the line above makes a child, and the number of spaces is free. The
    // tilde separates the id, and the text after the semicolon is dropped.
    EXPECT_EQ(read("Edit~10\n   Paste &Special... ~3400\nView~20 ; a comment\n\n"),
              "Edit~10[Paste &Special... ~3400],View~20");
    // D returns to the first column and so closes two levels at once.
    EXPECT_EQ(read("A~1\n  B~2\n    C~3\nD~4\n"), "A~1[B~2[C~3]],D~4");
    EXPECT_EQ(read("Plain\n"), "Plain~0");
    // Spaces around the number and the carriage return are ignored, and an id may be negative.
    EXPECT_EQ(read("A~ -7 \r\n"), "A~-7");
    // Bad texts.
    EXPECT_EQ(read("~5\n"), "refused");                          // empty caption
    EXPECT_EQ(read("A~x\n"), "refused");                         // no integer
    EXPECT_EQ(read("A~99999999999\n"), "refused");               // past 32 bits
    EXPECT_EQ(read(std::string(254, 'c') + "~1\n"), "refused");  // caption over 253 bytes
    EXPECT_EQ(read("  A~1\n"), "refused");                       // children of nothing
    // C is indented by two spaces, between the open levels at 0 and 4, and matches neither.
    EXPECT_EQ(read("A~1\n    B~2\n  C~3\n"), "refused");         // a level never opened
    std::string deep;
    // Line i is indented by i spaces, so each line is the child of the one before and the nesting
    // is forty deep.
    for (int i = 0; i < 40; ++i) deep += std::string(size_t(i), ' ') + "x~1\n";
    EXPECT_EQ(read(deep), "refused");
}

TEST(FrameworkMenus, SharedSubMenusWinAndBadPackTextsFallBack) {
    // The transparent comparison std::less<> allows a lookup by string_view without building a
    // string first.
    std::map<std::string, std::vector<uint8_t>, std::less<>> resources{
            {"PASTEOPTIONS", Join({Item("Keep Formatting", 3371), Item("Text Only", 3372)})},
            {"EDIT", Join({Item("Undo", 1), Item("Paste Options", 3370), {254}, Item("Stale", 9), {255}})},
    };
    std::map<std::string, std::string, std::less<>> pack;
    TMenuSources sources;
    // The span points into the map's own bytes, so an entry must not be changed while a menu is
    // being loaded from it.
    sources.Resource = [&](std::string_view name) -> std::span<const uint8_t> {
        auto it = resources.find(name);
        return it == resources.end() ? std::span<const uint8_t>() : std::span<const uint8_t>(it->second);
    };
    // nullopt means the language pack has no text for this menu, and the built-in resource is
    // used.
    sources.PackText = [&](std::string_view name) -> std::optional<std::string> {
        auto it = pack.find(name);
        return it == pack.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    {
        TPopupMenu menu(nullptr);
        ASSERT_TRUE(LoadMenuText(&menu, "EDIT", sources));
        // Item 3370 takes its children from PASTEOPTIONS, so its own child "Stale" disappears. Its
        // caption is replaced as well, by "Pa&ste Options".
        EXPECT_EQ(Shape(menu.Items), "Undo~1,Pa&ste Options~3370[Keep Formatting~3371,Text Only~3372]");
    }
    pack["PASTEOPTIONS"] = "Format behalten~3371\n";
    // The pack's EDIT text gives item 3370 its own caption and a child "Alt". Both lose to the
    // shared sub-menu, whose children now come from the pack's PASTEOPTIONS text.
    pack["EDIT"] = "Rückgängig~1\nEinfügeoptionen~3370\n   Alt~8\n";
    {
        TPopupMenu menu(nullptr);
        ASSERT_TRUE(LoadMenuText(&menu, "EDIT", sources));
        EXPECT_EQ(Shape(menu.Items), "Rückgängig~1,Pa&ste Options~3370[Format behalten~3371]");
    }
    // The second line has an empty caption, which spoils the whole text: not even the sound first
    // line is used, so the first item reads "Undo" again.
    pack["EDIT"] = "Rückgängig~1\n~3370\n";  // bad: the built-in menu is used
    {
        TPopupMenu menu(nullptr);
        ASSERT_TRUE(LoadMenuText(&menu, "EDIT", sources));
        EXPECT_EQ(menu.Items->GetItem(0)->Caption, "Undo");
    }
    // A shared sub-menu that names itself does not recurse without end.
    resources["PASTEOPTIONS"] = Join({Item("Again", 3370)});
    // The pack has to be emptied, since its text for PASTEOPTIONS would win over the resource that
    // names itself. The test passes if loading comes to an end and reports success.
    pack.clear();
    TPopupMenu menu(nullptr);
    EXPECT_TRUE(LoadMenuText(&menu, "EDIT", sources));
}

TEST(FrameworkMenus, CombinedMenusSeparateTheirParts) {
    TPopupMenu a(nullptr), b(nullptr);
    TClicks clicks;
    // 70000 does not fit 16 bits, so that item can be told by its CommandId but not by a menu
    // command id, which the window layer passes in 16 bits.
    for (auto [menu, caption, id] :
         {std::tuple{&a, "Cut", 1}, std::tuple{&a, "Copy", 2}, std::tuple{&b, "Spell", 70000}}) {
        auto* item = NewMenuItem(0);
        item->Caption = caption;
        item->CommandId = id;
        item->OnClick = clicks.Handler();
        menu->Items->Add(item);
    }
    // Empty parts are skipped: the one between the two menus does not add a second separator, and
    // the two at the end do not leave one behind.
    TPopupMenu* parts[] = {&a, nullptr, &b, nullptr, nullptr};
    // The combined menu has no owner, so the test deletes it itself.
    TPopupMenu* combined = CombineMenus(nullptr, parts);
    EXPECT_EQ(Shape(combined->Items), "Cut~1,Copy~2,-~0,Spell~70000");
    TMenuItem* spell = FindMenuItemByCommand(combined, 70000);
    ASSERT_NE(spell, nullptr);
    // The combined menu holds items of its own with their own pool ids, while the source menu
    // keeps its item. A command must therefore be sent with the new item's id.
    EXPECT_NE(spell->Command, b.Items->GetItem(0)->Command);
    combined->DispatchCommand(spell->Command);
    // The handler was taken over along with the caption and the id, so a click in the combined
    // menu reaches the same receiver.
    EXPECT_EQ(clicks.Seen, (std::vector<std::string>{"Spell"}));
    delete combined;
}

}  // namespace
}  // namespace vlx::testing
