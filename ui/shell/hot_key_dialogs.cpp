/*
 * Shows and edits the hot keys of commands, fonts, sizes, colours, symbols and Format Palette
 * styles. The main dialog writes its changes straight into the hot key manager, and
 * ShowHotKeysDialog keeps copies from before it opened to put back on Cancel. A new key passes
 * ConfirmHotKeyFor, which looks up the present owner and, if the user agrees, takes the key away
 * before the caller assigns it. The smaller dialogs edit a single key, choose from the unused ones
 * or list the assignments.
 */
#include "ui/shell/hot_key_dialogs.h"

#include <algorithm>
#include <memory>

#include "editing/clipboard_manager.h"
#include "foundation/format.h"
#include "foundation/message_boxes.h"
#include "foundation/strings.h"
#include "foundation/unicode.h"
#include "graphics/colour_manager.h"
#include "graphics/font_manager.h"
#include "graphics/pictures/bitmaps.h"
#include "platform/gdi/gdi_api.h"
#include "ui/dialogs/palettes.h"
#include "ui/framework/hot_key_edit.h"
#include "ui/framework/std_controls.h"
#include "ui/shell/command_categories.h"
#include "ui/shell/command_names.h"
#include "ui/shell/hot_key_manager.h"
#include "ui/shell/main_window.h"
#include "ui/shell/toolbar_images.h"

namespace vlx {

namespace {

// In half points, the unit SizeText expects: 16 is shown as 8 and 144 as 72.
constexpr int32_t kStandardFontSizes[] = {16, 18, 20, 22, 24, 26, 28, 32, 36, 40, 44, 48, 56, 64, 72, 96, 144};
// The position in this list is the kind number; the form's constructor adds it to
// kParamCategoryBase to get the category.
constexpr const char* kParamKindNames[] = {"Fonts", "Font Sizes", "Font Colors", "Highlight Colors"};
// The category row of a parameterised kind.
constexpr int32_t kParamCategoryBase = 100;
constexpr int32_t kSelectedRowColour = 0xF1CDA8;
constexpr int32_t kRowColour = 0xFFFFFF;

int32_t Scaled(int32_t n) { return ScaleUI(n); }

void Inform(const std::string& text) { ShowMsg(text, kMsgInformation, kButtonsOK); }

bool ParseValue(std::u16string_view value, int64_t& number) { return ParseHotKeyLineNumber(value, number); }

std::string ColourText(int32_t kind, int32_t colour) {
    // The automatic value is tested before ColorName is asked, because it stands for no colour of
    // its own and reads differently for the two kinds.
    if (colour == kAutomaticColourValue) return kind == kParamHighlight ? "(None)" : "Auto";
    return Utf16ToUtf8(ColorManager().ColorName(COLORREF(colour)));
}

// An odd count gives a half: 21 becomes "10.5" and 22 becomes "11".
std::string SizeText(int64_t halfPoints) {
    std::string text = std::to_string(halfPoints / 2);
    if (halfPoints % 2) text += ".5";
    return text;
}

std::string SymbolDescription(std::u16string_view font, int32_t character) {
    return Format("'%s' symbol #%d", {Utf16ToUtf8(font), character});
}

std::string PaletteDescription(std::u16string_view name) {
    return Format("Format Palette item (%s)", {Utf16ToUtf8(name)});
}

// The key of a parameterised or symbol line (its last TAB-separated field).
int32_t LineKey(std::u16string_view line, std::u16string_view& value) {
    // The search runs from the end, so a TAB inside the value stays part of the value. A line with
    // no TAB, or with a key that does not parse or lies outside 1 to 0xFFFFFF, gives 0 and leaves
    // value alone. On success value is a view into line and must not outlive it.
    const size_t tab = line.rfind(u'\t');
    if (tab == std::u16string_view::npos) return 0;
    int64_t key = 0;
    if (!ParseHotKeyLineNumber(line.substr(tab + 1), key) || key <= 0 || key > 0xFFFFFF) return 0;
    value = line.substr(0, tab);
    return int32_t(key);
}

// Takes unscaled design coordinates and scales them here, as MakeButton and MakeLabel do, so
// callers must not scale them first.
TListBox* MakeList(TForm* form, const char* name, int32_t left, int32_t top, int32_t width, int32_t height) {
    auto* list = CreateChildControl<TListBox>(form);
    list->Name = name;
    list->SetBounds(Scaled(left), Scaled(top), Scaled(width), Scaled(height));
    return list;
}

TButton* MakeButton(TForm* form, const char* name, const char* caption, int32_t left, int32_t top, int32_t width) {
    auto* button = CreateChildControl<TButton>(form);
    button->Name = name;
    button->SetCaption(caption);
    button->SetBounds(Scaled(left), Scaled(top), Scaled(width), Scaled(23));
    return button;
}

void MakeLabel(TForm* form, const char* caption, int32_t left, int32_t top) {
    auto* label = CreateChildControl<TLabel>(form);
    label->SetCaption(caption);
    label->SetBounds(Scaled(left), Scaled(top), Scaled(150), Scaled(15));
}

// Casts a form's own method to the method type of the event. The cast holds because the method is
// paired with the same form, which really is a T.
template <class T>
TNotifyMethod Handler(T* form, void (T::*method)(TObject*)) {
    return {static_cast<TNotifyMethod::TCode>(method), form};
}

}  // namespace

// Value is the stored text, not the displayed one: size "21" gives "Font size (10.5 pt)". Text
// that does not parse as a number is shown as it stands, and an unknown kind gives an empty
// description.
std::string ParamHotKeyDescription(int32_t kind, std::u16string_view value) {
    int64_t number = 0;
    switch (kind) {
        case kParamFont: return Format("Font (%s)", {Utf16ToUtf8(value)});
        case kParamFontSize:
            return Format("Font size (%s pt)", {ParseValue(value, number) ? SizeText(number) : Utf16ToUtf8(value)});
        case kParamFontColour:
        case kParamHighlight:
            return Format(kind == kParamFontColour ? "Font color (%s)" : "Highlight color (%s)",
                          {ParseValue(value, number) ? ColourText(kind, int32_t(number)) : Utf16ToUtf8(value)});
        default: return {};
    }
}

// Looks through commands, parameterised lines, Format Palette styles and symbols in that order,
// and the first match wins. Key 0 means no key and has no owner. What Id holds depends on Kind: a
// command, a kind, a style index or a line number.
THotKeyOwner FindHotKeyOwner(int32_t key) {
    THotKeyOwner owner;
    if (key == 0) return owner;
    THotKeyManager& manager = HotKeyManager();
    if (const int32_t command = manager.FindCommand(key); command >= 0) {
        owner.Kind = THotKeyOwner::Command;
        owner.Id = command;
        owner.Description = GetCommandName(command);
        return owner;
    }
    int32_t kind = 0;
    std::u16string value;
    if (manager.FindParamCommand(key, kind, value) >= 0) {
        owner.Kind = THotKeyOwner::Param;
        owner.Id = kind;
        owner.Description = ParamHotKeyDescription(kind, value);
        // Moved only after the description has been built from it.
        owner.Value = std::move(value);
        return owner;
    }
    const std::vector<TFormatPaletteStyle>& styles = FormatPaletteStyles();
    // Starts at 1, as the listing in AssignedHotKeyRows does, so the first style is not
    // considered. The index becomes the owner's Id, which TakeHotKeyFrom uses on the same list.
    for (size_t i = 1; i < styles.size(); ++i)
        if (styles[i].HotKey == key) {
            owner.Kind = THotKeyOwner::PaletteStyle;
            owner.Id = int32_t(i);
            owner.Description = PaletteDescription(styles[i].Name);
            return owner;
        }
    int32_t character = 0;
    std::u16string font;
    if (const int32_t line = manager.FindSymbolByKey(key, character, font); line >= 0) {
        owner.Kind = THotKeyOwner::Symbol;
        owner.Id = line;
        owner.Character = character;
        owner.Description = SymbolDescription(font, character);
        owner.Value = std::move(font);
    }
    return owner;
}

// Expects an owner just found for this key. A style is reached by its index, which a change of the
// style list in between would make wrong.
void TakeHotKeyFrom(const THotKeyOwner& owner, int32_t key) {
    THotKeyManager& manager = HotKeyManager();
    switch (owner.Kind) {
        case THotKeyOwner::Command: manager.RemoveKey(owner.Id, key); break;
        case THotKeyOwner::Param: {
            auto& lines = manager.ComplexCmdHotKeys[size_t(owner.Id)];
            // Compares keys instead of using a line number, so duplicate lines for the key go as
            // well. Malformed lines give 0 and stay, since a key with an owner is not 0.
            std::erase_if(lines, [key](const std::u16string& line) {
                std::u16string_view value;
                return LineKey(line, value) == key;
            });
            break;
        }
        case THotKeyOwner::PaletteStyle: FormatPaletteStyles()[size_t(owner.Id)].HotKey = 0; break;
        case THotKeyOwner::Symbol:
            std::erase_if(manager.SymbolHotKeys, [key](const std::u16string& line) {
                std::u16string_view value;
                return LineKey(line, value) == key;
            });
            break;
        case THotKeyOwner::None: break;
    }
}

// Asks whether a key may go to the target, and on true the key has already been taken from its
// former owner, so the caller should assign it straight away. The tests run from flat refusals to
// the question: strokes, reserved keys, then ownership. Targets that are not commands pass a
// negative targetCommand.
bool ConfirmHotKeyFor(int32_t key, std::string_view target, int32_t targetCommand) {
    THotKeyManager& manager = HotKeyManager();
    // The shift binds tighter than the &, so this tests bits 16 to 23: 0x120041 gives 0x12 and is
    // refused for this command, 0x0041 gives 0 and goes on. This command is also the one
    // ShowHotKeysDialog hands to RegisterGlobalHotKeys.
    if ((key >> 16 & 0xFF) != 0 && targetCommand == THotKeyManager::kShowNextMisspelling) {
        std::string prefixes;
        for (size_t i = 0; i < 3 && i < manager.DefaultKeys.size(); ++i) {
            if (!prefixes.empty()) prefixes += '\r';
            prefixes += manager.KeyToText(manager.DefaultKeys[i]);
        }
        Inform(
                Format("The \"%s\" command cannot be associated with a hot key containing any of the following "
                       "components:\r\r%s",
                       {target, prefixes}));
        return false;
    }
    if (IsReservedHotKey(key)) {
        Inform(Format("The \"%s\" hot key is reserved. Please choose another hot key.", {manager.KeyToText(key)}));
        return false;
    }
    const THotKeyOwner owner = FindHotKeyOwner(key);
    if (owner.Kind == THotKeyOwner::None) return true;
    // The command already has this key, so there is nothing to take away and no question to ask.
    if (owner.Kind == THotKeyOwner::Command && owner.Id == targetCommand) return true;
    const std::string question =
            Format("The \"%s\" hot key is already assigned to the \"%s\" command.\rWould you like to reassign this "
                   "hot key to the \"%s\" command?",
                   {manager.KeyToText(key), owner.Description, target});
    // Any answer but Yes leaves the present assignment untouched.
    if (ShowMsg(question, kMsgConfirmation, kButtonsYesNo) != kResultYes) return false;
    TakeHotKeyFrom(owner, key);
    return true;
}

// Gathers rows from the same four sources as FindHotKeyOwner, then sorts them, so the order of
// gathering does not show to the user.
std::vector<TAssignedHotKeyRow> AssignedHotKeyRows() {
    THotKeyManager& manager = HotKeyManager();
    std::vector<TAssignedHotKeyRow> rows;
    auto add = [&rows](TAssignedHotKeyRow row) {
        // Drops a row equal to an earlier one, so a command that appears in several categories is
        // listed once per key.
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(std::move(row));
    };
    for (int32_t category = 0; category < kCommandCategoryCount; ++category)
        for (int32_t command : CategoryCommands(category)) {
            const std::vector<int32_t> keys = manager.GetKeys(command);
            const std::vector<int32_t> defaults = manager.GetDefaultKeys(command);
            // Counts down with an unsigned index: the test comes before the decrement, so two keys
            // are visited as 1, 0 and an empty list is skipped.
            for (size_t i = keys.size(); i-- > 0;) {
                // A key missing from the command's defaults is marked and later drawn bold. With
                // defaults A and B and keys A and C, only C is marked.
                const bool changed = std::find(defaults.begin(), defaults.end(), keys[i]) == defaults.end();
                add({manager.KeyToText(keys[i]), GetCommandName(command), changed});
            }
        }
    for (int32_t kind = 0; kind < 4; ++kind)
        for (const std::u16string& line : manager.ComplexCmdHotKeys[size_t(kind)]) {
            std::u16string_view value;
            // Lines without a usable key are left out. The rest are marked as changed, since no
            // defaults are looked up for parameterised lines.
            if (const int32_t key = LineKey(line, value))
                add({manager.KeyToText(key), ParamHotKeyDescription(kind, value), true});
        }
    for (const std::u16string& line : manager.SymbolHotKeys) {
        int32_t character = 0;
        std::u16string font;
        std::u16string_view rest;
        const int32_t key = LineKey(line, rest);
        // The character and font come from the manager's lookup by key; LineKey only splits the
        // line and does not interpret the part before the key.
        if (key && manager.FindSymbolByKey(key, character, font) >= 0)
            add({manager.KeyToText(key), SymbolDescription(font, character), true});
    }
    const std::vector<TFormatPaletteStyle>& styles = FormatPaletteStyles();
    for (size_t i = 1; i < styles.size(); ++i)
        if (styles[i].HotKey) add({manager.KeyToText(styles[i].HotKey), PaletteDescription(styles[i].Name), true});
    // Orders by key text, then by name. The TAB sorts below letters and digits, so a key text
    // comes before a longer one that starts with it, as F1 before F10. The comparison is by text,
    // which puts F10 before F2.
    std::stable_sort(rows.begin(), rows.end(), [](const TAssignedHotKeyRow& a, const TAssignedHotKeyRow& b) {
        return a.Key + '\t' + a.Name < b.Key + '\t' + b.Name;
    });
    return rows;
}

std::u16string AssignedHotKeysText(const std::vector<TAssignedHotKeyRow>& rows) {
    std::string text;
    for (const TAssignedHotKeyRow& row : rows) {
        // The separator goes before each row but the first, so the text has no trailing line break
        // and no rows give an empty text.
        if (!text.empty()) text += "\r\n";
        text += row.Key + '\t' + row.Name;
    }
    return Utf8ToUtf16(text);
}

// ---------------------------------------------------------------- Hot Keys

THotKeysForm::THotKeysForm(TComponent* owner) : TStdDlgForm(owner) {
    // Builds the controls first and the category rows after them, because the closing call of
    // CatLstBxClick reaches the lists, the key box and the buttons through CmdLstBxClick.
    SetBorderStyle(bsDialog);
    SetCaption("Hot Keys");
    SetHelpContext(21900);
    SetClientWidth(Scaled(505));
    SetClientHeight(Scaled(395));
    MakeLabel(this, "Categories:", 8, 8);
    CatLstBx = MakeList(this, "CatLstBx", 8, 24, 150, 16 * 16 + 4);
    CatLstBx->SetStyle(lbOwnerDrawVariable);
    CatLstBx->OnClick = Handler(this, &THotKeysForm::CatLstBxClick);
    CatLstBx->OnMeasureItem = {static_cast<TMeasureItemEvent::TCode>(&THotKeysForm::CatLstBxMeasureItem), this};
    CatLstBx->OnDrawItem = {static_cast<TDrawItemEvent::TCode>(&THotKeysForm::CatLstBxDrawItem), this};
    MakeLabel(this, "Commands:", 166, 8);
    // Seven rows of 36 plus 4. The item height below is the integer division 256 / 7, which is
    // also 36, so whole rows fit.
    CmdLstBx = MakeList(this, "CmdLstBx", 166, 24, 331, 7 * 36 + 4);
    CmdLstBx->SetStyle(lbOwnerDrawFixed);
    CmdLstBx->SetItemHeight(Scaled(16 * 16 / 7));
    CmdLstBx->OnClick = Handler(this, &THotKeysForm::CmdLstBxClick);
    CmdLstBx->OnDrawItem = {static_cast<TDrawItemEvent::TCode>(&THotKeysForm::CmdLstBxDrawItem), this};
    MakeLabel(this, "Assigned hot keys:", 166, 290);
    AssignedLstBx = MakeList(this, "AssignedLstBx", 166, 306, 160, 32);
    RmvBtn = MakeButton(this, "RmvBtn", "Remove", 166, 341, 75);
    RmvBtn->OnClick = Handler(this, &THotKeysForm::RmvBtnClick);
    MakeLabel(this, "New hot key:", 336, 290);
    HotKey = CreateChildControl<THotKey>(this);
    HotKey->Name = "HotKey";
    HotKey->SetBounds(Scaled(336), Scaled(306), Scaled(128), Scaled(21));
    HotKey->OnChange = Handler(this, &THotKeysForm::HotKeyChange);
    ChooseBtn = MakeButton(this, "ChooseBtn", "...", 468, 305, 29);
    ChooseBtn->Hint = "Choose from the list of unused hot keys";
    ChooseBtn->OnClick = Handler(this, &THotKeysForm::ChooseBtnClick);
    AssignBtn = MakeButton(this, "AssignBtn", "Assign", 336, 331, 75);
    AssignBtn->OnClick = Handler(this, &THotKeysForm::AssignBtnClick);
    MakeLabel(this, "Original hot keys:", 8, 290);
    OriginalLstBx = MakeList(this, "OriginalLstBx", 8, 306, 150, 32);
    // Just shows the defaults of the selected command; its items are not meant to be picked.
    OriginalLstBx->SetEnabled(false);
    OriginalLstBx->SetColor(clBtnFace);
    RestoreBtn = MakeButton(this, "RestoreBtn", "Restore Original Hot Keys", 8, 341, 150);
    RestoreBtn->OnClick = Handler(this, &THotKeysForm::RestoreBtnClick);
    RestoreAllBtn = MakeButton(this, "RestoreAllBtn", "Restore All...", 8, 366, 100);
    RestoreAllBtn->OnClick = Handler(this, &THotKeysForm::RestoreAllBtnClick);
    HotKeyListBtn = MakeButton(this, "HotKeyListBtn", "Show All Assigned Hot Keys...", 112, 366, 180);
    HotKeyListBtn->OnClick = Handler(this, &THotKeysForm::HotKeyListBtnClick);
    Buttons->CreateButtons();

    for (int32_t category = 0; category < kCommandCategoryCount; ++category) {
        // The skipped categories make list rows and category numbers differ: row 7 stands for
        // category 10. Categories turns a row back into its category, so it must gain an entry
        // with each Items->Add.
        if ((category >= 7 && category <= 9) || category == 31) continue;
        Categories.push_back(category);
        CatLstBx->Items->Add(CategoryName(category));
    }
    // Set before the row itself is added, because Windows asks for an item's height when it joins
    // a list with variable heights, and CatLstBxMeasureItem compares with this index.
    AllCommandsIndex = int32_t(Categories.size());
    Categories.push_back(kAllCommandsCategory);
    CatLstBx->Items->Add(CategoryName(kAllCommandsCategory));
    for (int32_t kind = 0; kind < 4; ++kind) {
        // These numbers must stay above kAllCommandsCategory, since CatLstBxClick takes the range
        // from 0 up to it as categories of commands.
        Categories.push_back(kParamCategoryBase + kind);
        CatLstBx->Items->Add(kParamKindNames[kind]);
    }
    CatLstBx->SetItemIndex(0);
    CatLstBxClick(nullptr);
}

const TClassInfo& THotKeysForm::ClassInfo() {
    static const TClassInfo info{"THotKeysForm", &TStdDlgForm::ClassInfo()};
    return info;
}

// Rebuilds the command list for the selected category. Rows and the list's items are filled in
// step, so an item index is also an index into Rows; SelectedRow and the drawing rely on that.
void THotKeysForm::CatLstBxClick(TObject*) {
    Rows.clear();
    CmdLstBx->Items->Clear();
    const int32_t index = CatLstBx->GetItemIndex();
    // Without a valid selection the category is -1, no branch below matches and the list stays
    // empty.
    const int32_t category = index >= 0 && index < int32_t(Categories.size()) ? Categories[size_t(index)] : -1;
    if (category >= 0 && category <= kAllCommandsCategory) {
        for (int32_t command : AddCategoryCommands(category)) {
            // Command rows have kind -1, and parameterised rows have command -1. Other methods
            // tell them apart by testing Command >= 0 or < 0.
            Rows.push_back({command, -1, {}});
            CmdLstBx->Items->Add(GetCommandName(command));
        }
    } else if (category == kParamCategoryBase + kParamFont) {
        TStringList names;
        FontManager().FillFontNames(names);
        for (int32_t i = 0; i < names.GetCount(); ++i) {
            const std::u16string name = Utf8ToUtf16(names.Get(i));
            Rows.push_back({-1, kParamFont, name});
            CmdLstBx->Items->AddW(name);
        }
    } else if (category == kParamCategoryBase + kParamFontSize) {
        for (int32_t size : kStandardFontSizes) {
            // The row keeps the half points as decimal text, the form ParamHotKeyDescription
            // parses, while the user sees points: "22" is shown as "11 pt".
            Rows.push_back({-1, kParamFontSize, Utf8ToUtf16(std::to_string(size))});
            CmdLstBx->Items->Add(SizeText(size) + " pt");
        }
    } else if (category == kParamCategoryBase + kParamFontColour || category == kParamCategoryBase + kParamHighlight) {
        const int32_t kind = category - kParamCategoryBase;
        const std::vector<COLORREF>& colours = DefaultColourPalette();
        auto add = [&](int32_t colour) {
            Rows.push_back({-1, kind, Utf8ToUtf16(std::to_string(colour))});
            CmdLstBx->Items->Add(ColourText(kind, colour));
        };
        add(kAutomaticColourValue);
        // Starts at 1 because the automatic entry added above takes the first place.
        for (size_t i = 1; i < colours.size(); ++i) add(int32_t(colours[i]));
    }
    CmdLstBx->SetEnabled(!Rows.empty());
    CmdLstBx->SetItemIndex(Rows.empty() ? -1 : 0);
    // Called even for an empty list, so that the key lists and buttons below are cleared and
    // disabled.
    CmdLstBxClick(nullptr);
}

void THotKeysForm::CatLstBxMeasureItem(TWinControl*, int32_t index, int32_t& height) {
    height = Scaled(16);
    // The extra 6 must match the shift in CatLstBxDrawItem; otherwise the text under the separator
    // would not fit its row.
    if (index == AllCommandsIndex) height += Scaled(6);  // room for the separator line
}

void THotKeysForm::CatLstBxDrawItem(TWinControl*, int32_t index, RECT rect, TOwnerDrawState state) {
    TCanvas* canvas = CatLstBx->Canvas;
    if (!canvas || index < 0 || index >= CatLstBx->GetCount()) return;
    canvas->FillRect(rect);
    if (index == AllCommandsIndex) {
        const int32_t y = rect.top + Scaled(2);
        canvas->MoveTo(rect.left, y);
        canvas->LineTo(rect.right, y);
        // Moves the top below the separator, so the text and the focus rectangle leave the line
        // free.
        rect.top += Scaled(6);
    }
    canvas->TextOutA(rect.left + Scaled(2), rect.top + 1, CatLstBx->Items->Get(index));
    if (state & ODS_FOCUS) canvas->DrawFocusRect(rect);
}

void THotKeysForm::CmdLstBxDrawItem(TWinControl*, int32_t index, RECT rect, TOwnerDrawState state) {
    TCanvas* canvas = CmdLstBx->Canvas;
    // Checked against Rows because the drawing reads Rows; the list may ask for a redraw while the
    // two are being refilled.
    if (!canvas || index < 0 || index >= int32_t(Rows.size())) return;
    canvas->FillRectWithColor((state & ODS_SELECTED) ? kSelectedRowColour : kRowColour, rect);
    const TRow& row = Rows[size_t(index)];
    int32_t x = rect.left + Scaled(2);
    if (row.Kind == kParamFontColour || row.Kind == kParamHighlight) {
        int64_t colour = 0;
        ParseValue(row.Value, colour);
        // A square 4 units lower than the row, leaving 2 above and 2 below: in a row of 36 at
        // normal scale it is 32 on a side.
        const int32_t side = rect.bottom - rect.top - Scaled(4);
        const RECT swatch{x, rect.top + Scaled(2), x + side, rect.top + Scaled(2) + side};
        // The automatic value is not a colour to paint with, so its swatch is drawn black.
        canvas->FillRectWithColor(colour == kAutomaticColourValue ? 0 : int32_t(colour), swatch);
        canvas->FrameRect(swatch);
        x += side + Scaled(4);
    } else if (row.Command >= 0) {
        // The command's toolbar picture, centred in a white square cell
        // (made smaller when the cell is smaller than the picture).
        const int32_t side = rect.bottom - rect.top;
        canvas->FillRectWithColor(0xFFFFFF, RECT{x, rect.top, x + side, rect.bottom});
        const int32_t cell = IconIndexOf(row.Command);
        // The pictures lie side by side in one strip, so picture number cell begins at x = cell *
        // icon. A command without a picture keeps the white square, and its name still lines up
        // with the others.
        if (TBitmap* strip = ToolbarStrip(); strip && cell >= 0) {
            const int32_t icon = ToolbarMetrics().IconSize;
            // A 16 pixel picture in a 36 pixel cell stays 16 and starts 10 in from the edge; a 48
            // pixel one is shrunk to 36 and starts at 0.
            const int32_t shown = std::min(icon, side);
            HDC dc = canvas->GetHandle();
            const int32_t left = x + (side - shown) / 2, top = rect.top + (side - shown) / 2;
            if (shown == icon)
                BitBlt(dc, left, top, icon, icon, strip->SourceDC(), cell * icon, 0, SRCCOPY);
            else
                StretchBlt(dc, left, top, shown, shown, strip->SourceDC(), cell * icon, 0, icon, icon, SRCCOPY);
            // GDI may hold drawing calls back in a batch; this carries out the copy before the
            // code goes on.
            GdiFlush();
        }
        x += side;
    }
    std::u16string text;
    // By now x lies past the swatch or picture, so the name is shortened to the width that is
    // left.
    canvas->EllipsisText(Utf8ToUtf16(CmdLstBx->Items->Get(index)), rect.right - x - Scaled(2), text);
    canvas->TextOut(x, rect.top + 1, text);
}

// Gives nullptr when nothing is selected. The pointer leads into Rows and is no longer good once
// CatLstBxClick refills them.
const THotKeysForm::TRow* THotKeysForm::SelectedRow() {
    const int32_t index = CmdLstBx->GetItemIndex();
    return index >= 0 && index < int32_t(Rows.size()) ? &Rows[size_t(index)] : nullptr;
}

// Takes a category number, not a row, and returns false for one that is not in the list, such as 7
// or 31. The command list is reloaded before it returns.
bool THotKeysForm::SelectCategory(int32_t category) {
    const auto at = std::find(Categories.begin(), Categories.end(), category);
    if (at == Categories.end()) return false;
    CatLstBx->SetItemIndex(int32_t(at - Categories.begin()));
    CatLstBxClick(nullptr);
    return true;
}

// Searches just the rows of the category now shown, so SelectCategory has to come first when the
// command may be in another one.
bool THotKeysForm::SelectCommand(int32_t command) {
    for (size_t i = 0; i < Rows.size(); ++i)
        if (Rows[i].Command == command) {
            CmdLstBx->SetItemIndex(int32_t(i));
            CmdLstBxClick(nullptr);
            return true;
        }
    return false;
}

// Refreshes everything below the command list from the manager's present state. The handlers that
// change keys end by calling it, which keeps AssignedKeys in step with the manager. "(None)" is an
// item without an entry in AssignedKeys, so list indexes must be checked against that vector.
void THotKeysForm::CmdLstBxClick(TObject*) {
    THotKeyManager& manager = HotKeyManager();
    AssignedLstBx->Items->Clear();
    OriginalLstBx->Items->Clear();
    AssignedKeys.clear();
    const TRow* row = SelectedRow();
    if (!row) {
        AssignedLstBx->Items->Add("(None)");
        AssignedLstBx->SetEnabled(false);
        AssignedLstBx->SetColor(clBtnFace);
        RmvBtn->SetEnabled(false);
        HotKey->SetEnabled(false);
        HotKey->SetColor(clBtnFace);
        ChooseBtn->SetEnabled(false);
        RestoreBtn->SetEnabled(false);
        OriginalLstBx->Items->Add("(None)");
    } else {
        if (row->Command >= 0) {
            AssignedKeys = manager.GetKeys(row->Command);
            const std::vector<int32_t> defaults = manager.GetDefaultKeys(row->Command);
            for (int32_t key : defaults) OriginalLstBx->Items->Add(manager.KeyToText(key));
            if (defaults.empty()) OriginalLstBx->Items->Add("(None)");
            // Compares the vectors element by element, so the same keys in another order also
            // count as different from the defaults.
            RestoreBtn->SetEnabled(AssignedKeys != defaults);
        } else {
            int32_t line = -1;
            // A parameterised row shows at most one key. It has no original keys to list, and
            // restoring it means removing its key.
            if (const int32_t key = manager.FindParamHotKey(row->Kind, row->Value, line)) AssignedKeys.push_back(key);
            RestoreBtn->SetEnabled(!AssignedKeys.empty());
        }
        for (int32_t key : AssignedKeys) AssignedLstBx->Items->Add(manager.KeyToText(key));
        if (AssignedKeys.empty()) AssignedLstBx->Items->Add("(None)");
        AssignedLstBx->SetEnabled(true);
        AssignedLstBx->SetColor(clWindow);
        AssignedLstBx->SetItemIndex(AssignedKeys.empty() ? -1 : 0);
        RmvBtn->SetEnabled(!AssignedKeys.empty());
        HotKey->SetEnabled(true);
        HotKey->SetColor(clWindow);
        ChooseBtn->SetEnabled(true);
    }
    // Empties the box after each change of row, so a key typed for one command is not assigned to
    // another by accident. The button state is then worked out for the empty box.
    HotKey->SetHotKey(0);
    UpdateAssignButton();
}

void THotKeysForm::HotKeyChange(TObject*) { UpdateAssignButton(); }

void THotKeysForm::UpdateAssignButton() {
    const int32_t key = HotKey->HotKey;
    const TRow* row = SelectedRow();
    bool enabled = key != 0 && row;
    // A key that the command already has cannot be added again. Parameterised rows skip this test
    // and accept a key other than 0.
    if (enabled && row->Command >= 0)
        enabled = std::find(AssignedKeys.begin(), AssignedKeys.end(), key) == AssignedKeys.end();
    AssignBtn->SetEnabled(enabled);
}

void THotKeysForm::ChooseBtnClick(TObject*) {
    int32_t key = 0;
    const TRow* row = SelectedRow();
    // Two-stroke keys are left out for the one command that ConfirmHotKeyFor would refuse them
    // for.
    const bool twoStroke = !row || row->Command != THotKeyManager::kShowNextMisspelling;
    if (ChooseHotKeyDialog(key, twoStroke)) {
        HotKey->SetHotKey(key);
        UpdateAssignButton();
    }
}

void THotKeysForm::AssignBtnClick(TObject*) {
    const TRow* row = SelectedRow();
    const int32_t key = HotKey->HotKey;
    if (!row || key == 0) return;
    // A copy, so that the assignment no longer depends on the pointer into Rows while the
    // questions below are open.
    const TRow target = *row;
    const std::string description =
            target.Command >= 0 ? GetCommandName(target.Command) : ParamHotKeyDescription(target.Kind, target.Value);
    // May remove the key from its owner, so no step that can be cancelled should come between this
    // and the assignment.
    if (!ConfirmHotKeyFor(key, description, target.Command)) return;
    THotKeyManager& manager = HotKeyManager();
    if (target.Command >= 0) {
        // Adds to the command's keys; the ones it already has stay.
        manager.AddKey(target.Command, key);
    } else {
        auto& lines = manager.ComplexCmdHotKeys[size_t(target.Kind)];
        // A parameterised value has one key, so its older lines go before the new one is added.
        // Each call sets line to the match it found, and the loop ends when no key is returned.
        for (int32_t line = 0; manager.FindParamHotKey(target.Kind, target.Value, line) && line >= 0;)
            lines.erase(lines.begin() + line);
        manager.AddParamHotKey(target.Kind, target.Value, key);
    }
    CmdLstBxClick(nullptr);
}

void THotKeysForm::RmvBtnClick(TObject*) {
    const TRow* row = SelectedRow();
    if (!row) return;
    if (row->Command < 0) {
        // For a parameterised row removing and restoring come to the same thing, as its original
        // state is to have no key.
        RestoreBtnClick(nullptr);
        return;
    }
    const int32_t index = AssignedLstBx->GetItemIndex();
    // Stops when nothing is selected, or when the index has no entry in AssignedKeys, as with
    // "(None)".
    if (index < 0 || index >= int32_t(AssignedKeys.size())) return;
    HotKeyManager().RemoveKey(row->Command, AssignedKeys[size_t(index)]);
    CmdLstBxClick(nullptr);
}

void THotKeysForm::RestoreBtnClick(TObject*) {
    const TRow* row = SelectedRow();
    if (!row) return;
    THotKeyManager& manager = HotKeyManager();
    if (row->Command < 0) {
        auto& lines = manager.ComplexCmdHotKeys[size_t(row->Kind)];
        for (int32_t line = 0; manager.FindParamHotKey(row->Kind, row->Value, line) && line >= 0;)
            lines.erase(lines.begin() + line);
    } else {
        const std::vector<int32_t> defaults = manager.GetDefaultKeys(row->Command);
        // Takes the default keys back from other commands that hold them, without asking, before
        // the reset gives them to this one. Otherwise a key could belong to two commands at once.
        for (size_t i = defaults.size(); i-- > 0;) {
            const int32_t holder = manager.FindCommand(defaults[i]);
            if (holder >= 0 && holder != row->Command) manager.RemoveKey(holder, defaults[i]);
        }
        manager.ResetCommand(row->Command);
    }
    CmdLstBxClick(nullptr);
}

// After the question, resets the commands' overrides and empties the parameterised lines. Symbol
// lines and Format Palette keys are not touched here.
void THotKeysForm::RestoreAllBtnClick(TObject*) {
    if (ShowMsg("Do you want to restore the original hot keys of Vellumix?", kMsgConfirmation, kButtonsYesNo) !=
        kResultYes)
        return;
    THotKeyManager& manager = HotKeyManager();
    manager.SetOverridesValue({0, 0, 0, 0});
    for (auto& lines : manager.ComplexCmdHotKeys) lines.clear();
    CmdLstBxClick(nullptr);
}

void THotKeysForm::HotKeyListBtnClick(TObject*) {
    // The rows are gathered from the manager at this moment, so they include changes made in the
    // dialog that is still open.
    auto form = std::make_unique<TAssignedHotKeysForm>(AssignedHotKeyRows());
    form->ShowModal();
}

void THotKeysForm::ButtonClicked(TObject* sender, int32_t index) {
    // The base class goes first because it sets the result of the button; setting mrNone
    // afterwards is what keeps the dialog open.
    TStdDlgForm::ButtonClicked(sender, index);
    // An enabled Assign button means that a new key stands in the box and has not been assigned
    // yet. The question is asked for button 0, the accepting one.
    if (index != 0 || !AssignBtn->Enabled) return;
    const int32_t row = CmdLstBx->GetItemIndex();
    const std::string question =
            Format("Are you sure that you want to close this dialog without assigning the \"%s\" hot key to the \"%s\" "
                   "command?",
                   {HotKeyManager().KeyToText(HotKey->HotKey), row >= 0 ? CmdLstBx->Items->Get(row) : std::string()});
    if (ShowMsg(question, kMsgConfirmation, kButtonsYesNo) != kResultYes) ModalResult = mrNone;
}

// ---------------------------------------------------------------- Assigned Hot Keys

TAssignedHotKeysForm::TAssignedHotKeysForm(std::vector<TAssignedHotKeyRow> rows)
    : TForm(nullptr), Rows(std::move(rows)) {
    // The form works on its own copy of the rows, so the list, the drawing and the copied text
    // agree for as long as it is open.
    SetBorderStyle(bsDialog);
    SetCaption("Assigned Hot Keys");
    SetClientWidth(Scaled(528));
    SetClientHeight(Scaled(362));
    auto* keyLabel = CreateChildControl<TLabel>(this);
    keyLabel->Name = "HotKeyLbl";
    keyLabel->SetCaption("Hot keys:");
    keyLabel->SetBounds(Scaled(8), Scaled(8), Scaled(120), Scaled(15));
    CmdLbl = CreateChildControl<TLabel>(this);
    CmdLbl->Name = "CmdLbl";
    CmdLbl->SetCaption("Commands:");
    CmdLbl->SetBounds(Scaled(170), Scaled(8), Scaled(120), Scaled(15));
    LstBx = MakeList(this, "LstBx", 8, 24, 512, 300);
    LstBx->SetStyle(lbOwnerDrawFixed);
    LstBx->SetItemHeight(Scaled(15));
    LstBx->OnDrawItem = {static_cast<TDrawItemEvent::TCode>(&TAssignedHotKeysForm::LstBxDrawItem), this};
    // One item per row, in the same order, since LstBxDrawItem uses the item index on Rows and
    // does not read this text.
    for (const TAssignedHotKeyRow& row : Rows) LstBx->Items->Add(row.Key + '\t' + row.Name);
    auto* copy = MakeButton(this, "CopyBtn", "&Copy To Clipboard", 8, 332, 130);
    copy->OnClick = Handler(this, &TAssignedHotKeysForm::CopyBtnClick);
    auto* close = MakeButton(this, "CloseBtn", "Close", 445, 332, 75);
    // Close answers both Enter and Esc.
    close->SetDefault(true);
    close->Cancel = true;
    close->ModalResult = mrOk;
}

const TClassInfo& TAssignedHotKeysForm::ClassInfo() {
    static const TClassInfo info{"TAssignedHotKeysForm", &TForm::ClassInfo()};
    return info;
}

void TAssignedHotKeysForm::LstBxDrawItem(TWinControl*, int32_t index, RECT rect, TOwnerDrawState) {
    TCanvas* canvas = LstBx->Canvas;
    if (!canvas || index < 0 || index >= int32_t(Rows.size())) return;
    const TAssignedHotKeyRow& row = Rows[size_t(index)];
    canvas->FillRect(rect);
    // Set for each row, including back to 0, because the canvas keeps its font between rows and
    // bold would otherwise carry over to the next.
    canvas->Font->SetStyle(row.Bold ? fsBold : 0);
    canvas->TextOutA(rect.left + Scaled(2), rect.top, row.Key);
    // Lines the names up with the "Commands:" label. Its left is relative to the form, so the
    // list's own left is taken off: 170 - 8 = 162 before scaling.
    canvas->TextOutA(CmdLbl->Left - LstBx->Left, rect.top, row.Name);
}

void TAssignedHotKeysForm::CopyBtnClick(TObject*) {
    if (TClipboardManager* clipboard = ClipboardManager()) clipboard->CopyText(AssignedHotKeysText(Rows), true);
}

// ---------------------------------------------------------------- Hot Key and Choose Hot Key

namespace {

// Edits a single key for a caller that stores it itself. The form does not assign the key;
// RunHotKeyDialog reads it from the box after OK.
class THotKeyForm final : public TStdDlgForm {
public:
    THotKeyForm(int32_t key, std::string_view description, bool twoStroke)
        : TStdDlgForm(nullptr), Original(key), Description(description), TwoStroke(twoStroke) {
        SetBorderStyle(bsDialog);
        SetCaption("Hot Key");
        SetClientWidth(Scaled(249));
        SetClientHeight(Scaled(160));
        MakeLabel(this, "Hot key:", 8, 8);
        HotKey = CreateChildControl<THotKey>(this);
        HotKey->Name = "HotKey";
        // Applies the two-stroke limit to typed keys; ChooseBtnClick passes the same limit to the
        // list of unused ones.
        HotKey->AllowChord = twoStroke;
        HotKey->SetBounds(Scaled(8), Scaled(24), Scaled(150), Scaled(21));
        HotKey->SetHotKey(key);
        auto* choose = MakeButton(this, "ChooseBtn", "...", 162, 23, 29);
        choose->Hint = "Choose from the list of unused hot keys";
        choose->OnClick = Handler(this, &THotKeyForm::ChooseBtnClick);
        auto* clear = MakeButton(this, "ClearBtn", "Clear", 195, 23, 46);
        clear->OnClick = Handler(this, &THotKeyForm::ClearBtnClick);
        auto* label = CreateChildControl<TLabel>(this);
        label->SetAutoSize(false);
        label->SetBounds(Scaled(8), Scaled(52), Scaled(233), Scaled(64));
        label->SetCaption(
                "Click the \"Hot key\" box above, and press\rthe required hot key on your keyboard.\rOr click the "
                "three dots button in this dialog,\rto choose from the list of unused hot keys.");
        Buttons->CreateButtons();
    }
    static const TClassInfo& ClassInfo() {
        static const TClassInfo info{"THotKeyForm", &TStdDlgForm::ClassInfo()};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    void ChooseBtnClick(TObject*) {
        int32_t key = 0;
        if (ChooseHotKeyDialog(key, TwoStroke)) HotKey->SetHotKey(key);
    }
    void ClearBtnClick(TObject*) { HotKey->SetHotKey(0); }
    // On OK, an empty box or the key the dialog opened with passes without a question. Another key
    // goes through ConfirmHotKeyFor, with -1 because the target is not a command id, and a refusal
    // sets mrNone so the user can choose again.
    void ButtonClicked(TObject* sender, int32_t index) override {
        TStdDlgForm::ButtonClicked(sender, index);
        if (index != 0) return;
        const int32_t key = HotKey->HotKey;
        if (key != 0 && key != Original && !ConfirmHotKeyFor(key, Description, -1)) ModalResult = mrNone;
    }

    THotKey* HotKey = nullptr;
    // The key at opening. Without the comparison, accepting an unchanged key would ask to take it
    // from its own holder.
    int32_t Original;
    std::string Description;
    bool TwoStroke;
};

// Lists the unused keys as text. Keys holds their values in the same order, and ChooseHotKeyDialog
// uses the selected index to get the value back.
class TChooseHotKeyForm final : public TStdDlgForm {
public:
    explicit TChooseHotKeyForm(bool twoStroke) : TStdDlgForm(nullptr) {
        SetBorderStyle(bsDialog);
        SetCaption("Choose Hot Key");
        SetClientWidth(Scaled(195));
        SetClientHeight(Scaled(267));
        LstBx = MakeList(this, "LstBx", 8, 8, 179, 220);
        LstBx->OnDblClick = {static_cast<TNotifyMethod::TCode>(&TStdDlgForm::ListDblClick), this};
        HotKeyManager().ListFreeKeys(Keys, twoStroke);
        for (int32_t key : Keys) LstBx->Items->Add(HotKeyManager().KeyToText(key));
        LstBx->SetItemIndex(Keys.empty() ? -1 : 0);
        Buttons->CreateButtons();
    }
    static const TClassInfo& ClassInfo() {
        static const TClassInfo info{"TChooseHotKeyForm", &TStdDlgForm::ClassInfo()};
        return info;
    }
    const TClassInfo& GetClassInfo() const override { return ClassInfo(); }

    TListBox* LstBx = nullptr;
    std::vector<int32_t> Keys;
};

}  // namespace

bool ShowHotKeysDialog() {
    THotKeyManager& manager = HotKeyManager();
    // While a key is registered with Windows, pressing it goes to the window that registered it,
    // so it could not be typed into the key box. RegisterGlobalHotKeys at the end must run on OK
    // and Cancel alike.
    manager.UnregisterGlobalHotKeys();
    // Copies taken before the form opens, because the form changes the manager at once and Cancel
    // has to bring these values back.
    const std::vector<uint8_t> overrides = manager.OverridesValue();
    const auto params = manager.ComplexCmdHotKeys;
    bool ok = false;
    {
        // The inner block destroys the form before the old values are put back, so no control is
        // left showing the discarded ones.
        auto form = std::make_unique<THotKeysForm>(nullptr);
        ok = form->ShowModal() == mrOk;
    }
    if (ok) {
        RequestUiRefresh();
    } else {
        manager.SetOverridesValue(overrides);
        manager.ComplexCmdHotKeys = params;
    }
    // Comes after the restoring, so the key that gets registered is the one finally in force.
    manager.RegisterGlobalHotKeys({THotKeyManager::kShowNextMisspelling});
    return ok;
}

// The key is both input and result. Cancel leaves it as it was, and OK with an empty box sets it
// to 0.
bool RunHotKeyDialog(int32_t& key, std::string_view description, bool twoStroke) {
    auto form = std::make_unique<THotKeyForm>(key, description, twoStroke);
    if (form->ShowModal() != mrOk) return false;
    key = form->HotKey->HotKey;
    return true;
}

// Returns false and leaves key alone on Cancel, and also on OK with nothing selected, as when
// there are no unused keys.
bool ChooseHotKeyDialog(int32_t& key, bool twoStroke) {
    auto form = std::make_unique<TChooseHotKeyForm>(twoStroke);
    if (form->ShowModal() != mrOk) return false;
    const int32_t index = form->LstBx->GetItemIndex();
    if (index < 0 || index >= int32_t(form->Keys.size())) return false;
    key = form->Keys[size_t(index)];
    return true;
}

}  // namespace vlx
