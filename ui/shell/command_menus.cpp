/*
 * Supplies the text and data of the program's menus, ties their items to click handlers, fills in
 * the lists that change at run time, and brings a menu's items in line with the present state of
 * their commands. The bound items share one static handler object and pass themselves as the
 * sender: plain items run by CommandId, while list items are looked up by List and Index in the
 * live list at the time of the click. A refill first removes the items of the last fill, then
 * inserts new ones behind the placeholder and trims separators. UpdateMenu works from the leaves
 * up and rebuilds the handles of parents whose items changed.
 */
#include "ui/shell/command_menus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "document/document.h"
#include "foundation/file_utils.h"
#include "foundation/language_packs.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "platform/kernel/resources.h"
#include "platform/locale/chartype.h"
#include "platform/locale/mapping.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/commands.h"
#include "ui/shell/hot_key_manager.h"
#include "ui/shell/main_window.h"

namespace vlx {

namespace {

// A language pack's menu text larger than this is no menu.
constexpr uintmax_t kMaxMenuText = 1 << 20;

// The span points straight into the loaded resource, so nothing is copied and the caller has
// nothing to free. The null module handle stands for the program's own executable; a name it does
// not hold gives an empty span.
std::span<const uint8_t> MenuResource(std::string_view name) {
    const std::u16string wide = Utf8ToUtf16(name);
    HRSRC resource = FindResourceW(nullptr, wide.c_str(), u"_MENU");
    if (!resource) return {};
    HGLOBAL data = LoadResource(nullptr, resource);
    const auto* bytes = static_cast<const uint8_t*>(LockResource(data));
    if (!bytes) return {};
    return {bytes, size_t(SizeofResource(nullptr, resource))};
}

// Returns nullopt when there is no such pack file, its size can't be read or it is larger than
// kMaxMenuText. The size is tested before the buffer is allocated, so an oversized file is turned
// down without being loaded.
std::optional<std::string> MenuPackText(std::string_view name) {
    std::u16string path;
    if (!GetLangPackFile(u"Menus\\" + Utf8ToUtf16(name) + u".txt", path)) return std::nullopt;
    const std::filesystem::path file(Utf16ToUtf8(path));
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kMaxMenuText) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string text(size_t(size), '\0');
    in.read(text.data(), std::streamsize(size));
    // If the file got shorter after its size was taken, the rest of the buffer would still be
    // NULs; the count of bytes really read cuts them off.
    text.resize(size_t(in.gcount()));
    // A UTF-8 byte order mark would otherwise become part of the first menu line.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    return text;
}

// Accelerator letters are compared after passing through here, so "&s" and "&S" count as the same
// letter.
char16_t Upper(char16_t c) {
    char16_t s[2] = {c, 0};
    CharUpperBuffW(s, 1);
    return s[0];
}

// The caption before its TAB (the hot key's text follows the TAB).
std::u16string_view CaptionPart(std::u16string_view caption) {
    const size_t tab = caption.find(u'\t');
    return tab == std::u16string_view::npos ? caption : caption.substr(0, tab);
}

// The caption without its single "&" marks ("&&" kept).
std::u16string StripAccelerator(std::u16string_view caption) {
    std::u16string out;
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            // A pair is copied whole and stepped over, so its second half is not taken for a mark.
            // A single "&" is dropped even at the very end: "&Save R&&D&" becomes "Save R&&D".
            if (i + 1 < caption.size() && caption[i + 1] == u'&') {
                out += u"&&";
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

// The commands that show a check when IsCommandChecked answers 1.
constexpr std::pair<int32_t, int32_t> kCheckCommands[] = {
        {121, 121},     {290, 291},     {700, 706},   {825, 825},   {828, 828},   {861, 862},   {865, 865},
        {875, 875},     {1430, 1430},   {1500, 1506}, {1601, 1605}, {3485, 3486}, {3670, 3672}, {3675, 3675},
        {4534, 4535},   {5315, 5316},   {5801, 5803}, {6000, 6000}, {6020, 6020}, {6070, 6079}, {6120, 6125},
        {6131, 6132},   {6141, 6141},   {6170, 6190}, {6420, 6479}, {6500, 6500}, {6505, 6507}, {6510, 6510},
        {6520, 6528},   {6586, 6587},   {7000, 7000}, {7200, 7200}, {7300, 7300}, {7340, 7340}, {8100, 8102},
        {8110, 8110},   {8120, 8120},   {8125, 8125}, {8129, 8132}, {8140, 8142}, {9320, 9322}, {15088, 15088},
        {15095, 15096}, {16100, 16100},
};
// Checked only in the main menu (the bars and rulers of the window).
constexpr int32_t kMainMenuCheckCommands[] = {6060, 6065, 6080, 6081, 6100, 6140};
// Its check is inverted in UpdateMenu: the item is checked whenever IsCommandChecked answers
// something other than 1.
constexpr int32_t kCmdInsertOverwrite = 3720;

// Commands whose items disappear from a menu while they are disabled instead of staying there
// greyed. Both ends of each range belong to it.
bool FollowsEnabled(int32_t id) {
    return (id >= 6133 && id <= 6135) || (id >= 15050 && id <= 15057) || id == 15089 || (id >= 3381 && id <= 3384);
}

// Walks from the last item to the first, because deleting an item moves up the ones behind it and
// a forward walk would skip some. Items that are no TListMenuItem, such as the placeholder itself,
// stay.
void DeleteListItems(TMenuItem* menu, TMenuList list) {
    for (int32_t i = menu->GetCount() - 1; i >= 0; --i) {
        auto* item = dynamic_cast<TListMenuItem*>(menu->GetItem(i));
        if (item && item->List == list) delete item;
    }
}

// Takes index by reference and moves it past the new item, so that calls made one after the other
// put their items into the menu in the order of the calls. A listIndex of -1 marks an item that
// stands for no entry of the list.
TListMenuItem* AddListItem(TMenuItem* menu, int32_t& index, TMenuList list, int32_t listIndex,
                           std::u16string_view caption, int32_t commandId) {
    auto* item = new TListMenuItem(list, listIndex, menu->Kind);
    item->SetWideCaption(caption);
    item->CommandId = commandId;
    menu->Insert(index++, item);
    return item;
}

std::u16string FileNamePart(std::u16string_view path) {
    const size_t slash = path.find_last_of(u"/\\");
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// Covers the markers as well as the placeholders, since both stay hidden and neither counts as a
// neighbour of a separator.
bool IsMenuPlaceholder(int32_t id) {
    switch (id) {
        case kMenuFavoritesPlaceholder:
        case kMenuFavoritesMarker:
        case kMenuRecentDocsPlaceholder:
        case kMenuRecentDocsMarker:
        case kMenuRecentProjectsPlaceholder:
        case kMenuRecentProjectsMarker:
        case kMenuWindowsPlaceholder:
        case kMenuWindowsMarker: return true;
        default: return false;
    }
}

// Both ends of a range count: with {1500, 1506}, ids 1500 and 1506 are check commands and 1507 is
// not.
bool IsMenuCheckCommand(int32_t id) {
    return std::any_of(std::begin(kCheckCommands), std::end(kCheckCommands),
                       [id](const auto& r) { return id >= r.first && id <= r.second; });
}

const TMenuSources& ProgramMenuSources() {
    static const TMenuSources sources{MenuResource, MenuPackText};
    return sources;
}

TListMenuItem::TListMenuItem(TMenuList list, int32_t index, uint8_t kind)
    : TMenuItem(nullptr), List(list), Index(index) {
    Kind = kind;
}

TMenuCommandHandlers& MenuCommandHandlers() {
    static TMenuCommandHandlers handlers;
    return handlers;
}

void TMenuCommandHandlers::CommandClick(TObject* sender) {
    auto* item = dynamic_cast<TMenuItem*>(sender);
    if (!item || item->CommandId == 0) return;
    // The old value is kept rather than assumed false because a command can lead to another click
    // before it returns. The inner call then puts back true, and the outer one puts back what it
    // found.
    const bool old = FromMenu;
    FromMenu = true;
    // Restoring in a destructor resets the flag even when the command throws. It refers to the
    // handler object's own member and not to the item, so it does not matter if the command
    // rebuilds the menu.
    struct TRestore {
        bool& Flag;
        bool Old;
        ~TRestore() { Flag = Old; }
    } restore{FromMenu, old};
    ExecuteCommand(item->CommandId);
}

void TMenuCommandHandlers::RecentFileClick(TObject* sender) {
    auto* item = dynamic_cast<TListMenuItem*>(sender);
    if (!item || item->List != TMenuList::RecentDocuments) return;
    // Works on a copy of the list, so the path handed to OpenFile stays valid if opening the file
    // reorders the recent documents.
    const std::vector<std::u16string> recent = RecentDocuments();
    // The list may have shrunk since the menu was filled, and the fixed items of the list carry
    // index -1; both end here.
    if (item->Index < 0 || size_t(item->Index) >= recent.size()) return;
    if (TDocDispatcher* dispatcher = DocDispatcher()) dispatcher->OpenFile(recent[size_t(item->Index)]);
    RequestUiRefresh();
}

void TMenuCommandHandlers::WindowClick(TObject* sender) {
    auto* item = dynamic_cast<TListMenuItem*>(sender);
    if (!item || item->List != TMenuList::Windows) return;
    TDocDispatcher* dispatcher = DocDispatcher();
    if (!dispatcher) return;
    const std::vector<TDoc*>& docs = dispatcher->Documents();
    // A document may have been closed since the menu was filled, so the index is checked against
    // the documents open now.
    if (item->Index < 0 || size_t(item->Index) >= docs.size()) return;
    ActivateDocument(docs[size_t(item->Index)]);
    RequestUiRefresh();
}

void BindMenuCommands(TMenuItem* item) {
    if (!item) return;
    // An OnClick that is already set is kept, so binding a whole menu after its lists were filled
    // leaves RecentFileClick and WindowClick in place, although those items have command ids too.
    if (item->CommandId != 0 && !item->OnClick && !item->IsSeparator()) {
        item->OnClick.Code = static_cast<TNotifyMethod::TCode>(&TMenuCommandHandlers::CommandClick);
        item->OnClick.Data = &MenuCommandHandlers();
    }
    for (TMenuItem* child : item->Items) BindMenuCommands(child);
}

char16_t MenuAcceleratorOf(std::u16string_view caption) {
    caption = CaptionPart(caption);
    // Stops one short of the end, so a lone "&" as last character gives no letter. "Fish &&
    // C&hips" skips the pair and gives "H".
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return Upper(caption[i + 1]);
    }
    return 0;
}

// One pass per level, top to bottom, where the earlier item wins. With "&Save", "&Send" and
// "&Edit", S is taken by the first, so the second becomes "S&end" and takes E, and the third
// becomes "E&dit". Hidden items take letters too; separators do not.
void ResolveMenuAccelerators(TMenuItem* item) {
    if (!item) return;
    std::vector<char16_t> taken;
    for (TMenuItem* child : item->Items) {
        if (child->IsSeparator()) continue;
        std::u16string caption = child->GetWideCaption();
        const char16_t letter = MenuAcceleratorOf(caption);
        if (letter == 0) continue;
        if (std::find(taken.begin(), taken.end(), letter) == taken.end()) {
            taken.push_back(letter);
            continue;
        }
        // The hot key's text is cut off before the search and put back afterwards, so that no
        // letter of "Ctrl+S" is picked as accelerator.
        const size_t tab = caption.find(u'\t');
        const std::u16string tail = tab == std::u16string::npos ? std::u16string() : caption.substr(tab);
        std::u16string plain = StripAccelerator(CaptionPart(caption));
        // If no letter or digit is free, the loop runs out and the caption is stored without a
        // mark, so the item loses the accelerator it shared.
        for (size_t i = 0; i < plain.size(); ++i) {
            if (plain[i] == u'&') {  // a literal "&&"
                ++i;
                continue;
            }
            if (!IsCharAlphaNumericW(plain[i])) continue;
            const char16_t upper = Upper(plain[i]);
            if (std::find(taken.begin(), taken.end(), upper) != taken.end()) continue;
            taken.push_back(upper);
            plain.insert(i, 1, u'&');
            break;
        }
        child->SetWideCaption(plain + tail);
    }
    for (TMenuItem* child : item->Items) ResolveMenuAccelerators(child);
}

void RemoveRedundantSeparators(TMenuItem* menu) {
    if (!menu) return;
    // A placeholder is looked through only while it is hidden; other hidden items still count as
    // neighbours.
    const auto placeholder = [](const TMenuItem* i) { return IsMenuPlaceholder(i->CommandId) && !i->Visible; };
    for (int32_t i = 0; i < menu->GetCount();) {
        TMenuItem* item = menu->GetItem(i);
        if (!item->IsSeparator()) {
            ++i;
            continue;
        }
        // Looks at both sides of the separator past hidden placeholders. In "-, A, -, placeholder,
        // -, B" the first goes because nothing precedes it, the second stays, and the third goes
        // because its nearest real neighbour before it is the second.
        bool onlyBefore = true, onlyAfter = true;
        const TMenuItem* previous = nullptr;
        for (int32_t j = i - 1; j >= 0; --j) {
            const TMenuItem* other = menu->GetItem(j);
            if (placeholder(other)) continue;
            onlyBefore = false;
            if (!previous) previous = other;
        }
        for (int32_t j = i + 1; j < menu->GetCount(); ++j)
            if (!placeholder(menu->GetItem(j))) {
                onlyAfter = false;
                break;
            }
        // After a deletion i stays where it is, since the next item has moved into that position.
        if (onlyBefore || onlyAfter || (previous && previous->IsSeparator()))
            delete item;
        else
            ++i;
    }
}

std::u16string RecentDocumentCaption(std::u16string_view path, size_t maxChars) {
    std::u16string shown(path);
    // With at least 8 characters, the subtractions below can't wrap around: keepEnd is then at
    // most maxChars - 4, which leaves at least one character for the start.
    if (maxChars < 8) maxChars = 8;
    if (shown.size() > maxChars) {
        // Keep the file name whole when it fits, the start of the path
        // before it.
        const std::u16string name = FileNamePart(shown);
        // The extra character is the slash before the name. With a limit of 60 and the name
        // "report.doc", keepEnd is 11 and keepStart 46, and with the three dots that makes 60. A
        // name of 80 characters is cut to its last 56 behind one character of the path.
        const size_t keepEnd = std::min(name.size() + 1, maxChars - 4);
        const size_t keepStart = maxChars - 3 - keepEnd;
        shown = shown.substr(0, keepStart) + u"..." + shown.substr(shown.size() - keepEnd);
    }
    // Ampersands are doubled after the cut, so the shortening can't split a pair. The result may
    // therefore be longer than maxChars.
    return EscapeCaption(shown);
}

void BuildRecentDocumentsMenu(TMenuItem* menu, int32_t index) {
    if (!menu) return;
    const std::vector<std::u16string> recent = RecentDocuments();
    if (recent.empty()) return;
    index = std::clamp(index, 0, menu->GetCount());
    constexpr TMenuList kList = TMenuList::RecentDocuments;
    // The hidden marker belongs to the list like the items after it, so DeleteListItems takes it
    // out again before the next fill.
    AddListItem(menu, index, kList, -1, u"Recent", kMenuRecentDocsMarker)->Visible = false;
    AddListItem(menu, index, kList, -1, u"-", 0);
    TMenuItem* obsolete = AddListItem(menu, index, kList, -1, u"Remove Obsolete", kCmdRemoveObsoleteRecent);
    TMenuItem* all = AddListItem(menu, index, kList, -1, u"Remove All", kCmdRemoveAllRecent);
    BindMenuCommands(obsolete);
    BindMenuCommands(all);
    AddListItem(menu, index, kList, -1, u"-", 0);
    std::vector<std::u16string> open;
    if (TDocDispatcher* dispatcher = DocDispatcher())
        for (TDoc* doc : dispatcher->Documents()) open.push_back(doc->FileName);
    for (size_t i = 0; i < recent.size(); ++i) {
        // The id is only the item's own (negative) number; its index is in
        // the item.
        TListMenuItem* item =
                AddListItem(menu, index, kList, int32_t(i), RecentDocumentCaption(recent[i]), -int32_t(i) - 1);
        // A document counts as open when its FileName equals the stored path exactly, letter case
        // included.
        item->Checked = std::find(open.begin(), open.end(), recent[i]) != open.end();
        item->OnClick.Code = static_cast<TNotifyMethod::TCode>(&TMenuCommandHandlers::RecentFileClick);
        item->OnClick.Data = &MenuCommandHandlers();
    }
    AddListItem(menu, index, kList, -1, u"-", 0);
    // The list brings separators at both ends without looking at what surrounds it; those that end
    // up at the edge of the menu or next to another separator go here.
    RemoveRedundantSeparators(menu);
}

void BuildWindowListMenu(TMenuItem* menu, int32_t index) {
    if (!menu) return;
    TDocDispatcher* dispatcher = DocDispatcher();
    if (!dispatcher || dispatcher->Documents().empty()) return;
    const std::vector<TDoc*> docs = dispatcher->Documents();
    TDoc* active = ActiveDocument();
    index = std::clamp(index, 0, menu->GetCount());
    constexpr TMenuList kList = TMenuList::Windows;
    AddListItem(menu, index, kList, -1, u"Windows", kMenuWindowsMarker)->Visible = false;
    AddListItem(menu, index, kList, -1, u"-", 0);
    const size_t shown = std::min<size_t>(docs.size(), kMenuWindowItems);
    if (docs.size() > kMenuWindowItems) {
        TMenuItem* more = AddListItem(menu, index, kList, -1, u"&More Windows...", kCmdMoreWindows);
        // Checked when the active document is not among those listed below. With 12 documents open
        // and the eleventh active, the search through the first nine fails and this item carries
        // the check instead of a window item.
        more->Checked = active && std::find(docs.begin(), docs.begin() + ptrdiff_t(shown), active) ==
                                          docs.begin() + ptrdiff_t(shown);
        BindMenuCommands(more);
    }
    for (size_t i = 0; i < shown; ++i) {
        // The digit after "&" is the item's accelerator, from 1 to 9. The file name goes through
        // RecentDocumentCaption, so an ampersand in it can't become a second mark.
        const std::u16string caption = u"&" + Utf8ToUtf16(std::to_string(i + 1)) + u" " +
                                       RecentDocumentCaption(FileNamePart(docs[i]->FileName));
        TListMenuItem* item = AddListItem(menu, index, kList, int32_t(i), caption, kCmdFirstWindow + int32_t(i));
        item->Checked = docs[i] == active;
        item->OnClick.Code = static_cast<TNotifyMethod::TCode>(&TMenuCommandHandlers::WindowClick);
        item->OnClick.Data = &MenuCommandHandlers();
    }
    AddListItem(menu, index, kList, -1, u"-", 0);
    RemoveRedundantSeparators(menu);
}

void FillListMenuItems(TMenuItem* root) {
    if (!root) return;
    // Submenus come first because the loop below returns as soon as it has filled a list. Walking
    // a copy of the items keeps the iteration valid if the vector changes.
    for (TMenuItem* child : std::vector<TMenuItem*>(root->Items))
        if (!child->Items.empty()) FillListMenuItems(child);
    for (int32_t i = 0; i < root->GetCount(); ++i) {
        TMenuItem* item = root->GetItem(i);
        switch (item->CommandId) {
            case kMenuRecentDocsPlaceholder:
                DeleteListItems(root, TMenuList::RecentDocuments);
                // The position is asked for again after the deletion, which may have moved the
                // placeholder. The function returns afterwards because the fill has changed the
                // items that the loop counts over.
                BuildRecentDocumentsMenu(root, root->IndexOf(item) + 1);
                return;
            case kMenuWindowsPlaceholder:
                DeleteListItems(root, TMenuList::Windows);
                BuildWindowListMenu(root, root->IndexOf(item) + 1);
                return;
            case kMenuRecentProjectsPlaceholder:
                // No document projects are kept yet: their list stays empty.
                DeleteListItems(root, TMenuList::RecentProjects);
                RemoveRedundantSeparators(root);
                return;
            case kMenuFavoritesPlaceholder:
                DeleteListItems(root, TMenuList::Favorites);
                RemoveRedundantSeparators(root);
                return;
            default: break;
        }
    }
}

// ---- refreshing a menu ----

void TCommandManager::UpdateMenu(TMenu* menu) {
    if (!menu || !menu->Items) return;
    const bool mainMenu = dynamic_cast<TMainMenu*>(menu) != nullptr;
    std::vector<TMenuItem*> changedParents;
    const std::function<void(TMenuItem*)> visit = [&](TMenuItem* item) {
        // Children are updated before their parent, over a copy of the item list.
        for (TMenuItem* child : std::vector<TMenuItem*>(item->Items)) visit(child);
        const int32_t id = item->CommandId;
        if (id == 0 || item == menu->Items || item->IsSeparator()) {
            // A separator that carries a placeholder's id is hidden here, because the early return
            // keeps it from the visibility rules further down.
            if (IsMenuPlaceholder(id) && item->Visible) {
                item->Visible = false;
                if (item->Parent) changedParents.push_back(item->Parent);
            }
            return;
        }
        // Recent documents have negative numbers that name no command, so asking the command
        // manager about them would be meaningless. They keep the state that the fill gave them.
        if (dynamic_cast<TListMenuItem*>(item) && id < 0) return;
        const bool oldVisible = item->Visible, oldChecked = item->Checked, oldEnabled = item->Enabled;
        const std::string oldCaption = item->Caption;
        bool visible = item->Visible, checked = item->Checked;
        const bool enabled = IsCommandEnabled(id);
        item->Enabled = enabled;
        // Drops the hot key text of the last update, so that MenuCaption starts from the bare
        // caption and a changed key replaces the old one.
        std::u16string caption(CaptionPart(item->GetWideCaption()));
        // Only the answer 1 gives a check; a mixed state shows as unchecked. Items that fall under
        // none of these cases keep the check they have.
        if (IsMenuCheckCommand(id))
            checked = IsCommandChecked(id) == 1;
        else if (std::find(std::begin(kMainMenuCheckCommands), std::end(kMainMenuCheckCommands), id) !=
                 std::end(kMainMenuCheckCommands))
            checked = mainMenu && IsCommandChecked(id) == 1;
        else if (id == kCmdInsertOverwrite)
            checked = IsCommandChecked(id) != 1;
        // Some items follow the state of another command: 150205 shows while 15050 is enabled,
        // 150310 and 150311 while 15650 is. Items not named here keep their visibility.
        if (IsMenuPlaceholder(id))
            visible = false;
        else if (FollowsEnabled(id))
            visible = enabled;
        else if (id == 880 || id == 150330)
            visible = IsCommandEnabled(880);
        else if (id == 150205)
            visible = IsCommandEnabled(15050);
        else if (id == 150310 || id == 150311)
            visible = IsCommandEnabled(15650);
        // Window items and other list items show file names or fixed texts, so no hot key text is
        // worked into them.
        if (!(id >= kCmdFirstWindow && id < kCmdFirstWindow + kMenuWindowItems) && !dynamic_cast<TListMenuItem*>(item))
            caption = Utf8ToUtf16(HotKeyManager().MenuCaption(id, Utf16ToUtf8(caption)));
        item->SetWideCaption(caption);
        item->Visible = visible;
        item->Checked = checked;
        if (item->Parent &&
            (oldVisible != visible || oldCaption != item->Caption || oldChecked != checked || oldEnabled != enabled))
            changedParents.push_back(item->Parent);
    };
    visit(menu->Items);
    // The main menu's letters are settled once, and later updates carry them along in the
    // captions. Other menus are resolved at each update, and their root is rebuilt each time.
    if (!mainMenu || !MainMenuAcceleratorsResolved) {
        ResolveMenuAccelerators(menu->Items);
        if (mainMenu) MainMenuAcceleratorsResolved = true;
        changedParents.push_back(menu->Items);
    }
    // Sorting by address brings equal pointers together for unique, so a parent with several
    // changed items is rebuilt once. The order itself means nothing.
    std::sort(changedParents.begin(), changedParents.end());
    changedParents.erase(std::unique(changedParents.begin(), changedParents.end()), changedParents.end());
    for (TMenuItem* parent : changedParents) parent->RebuildHandle();
}

}  // namespace vlx
