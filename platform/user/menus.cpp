// Menu objects: the handle table, items and their flags, sub-menus, and the
// menu bars of windows. Menus are used by the thread that made them; the
// table is the user-interface thread's.

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/gdi/gdi_api.h"
#include "platform/kernel/errors.h"
#include "platform/user/menu_manager.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

// Owns the menus, keyed by handle value. The unique_ptr keeps a TMenu at one address while the map
// rehashes, so a pointer from MenuOf stays good until that menu is destroyed. Pointers to items
// are weaker, since they point into a vector that inserting and removing change.
struct TMenuTable {
    std::unordered_map<uintptr_t, std::unique_ptr<TMenu>> Menus;
    uintptr_t Next = 0x10010;  // handles are never reused
};

// Built on the first call, so the table exists however early a menu is made.
TMenuTable& Table() {
    static TMenuTable table;
    return table;
}

HMENU NewMenu(bool bar) {
    auto& t = Table();
    auto menu = std::make_unique<TMenu>();
    menu->Handle = reinterpret_cast<HMENU>(t.Next);
    menu->Bar = bar;
    menu->ThreadId = GetCurrentThreadId();
    // Steps by 4, so the first menus get 0x10010, 0x10014 and 0x10018.
    t.Next += 4;
    // Copied out now because the move below leaves `menu` empty.
    const HMENU handle = menu->Handle;
    t.Menus.emplace(reinterpret_cast<uintptr_t>(handle), std::move(menu));
    return handle;
}

// For callers that must report a bad handle through GetLastError; MenuOf itself leaves the error
// alone.
TMenu* CheckedMenu(HMENU menu) {
    TMenu* m = MenuOf(menu);
    if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
    return m;
}

// Whether `target` lies in the tree of sub-menus below `root` (or is it).
bool Contains(HMENU root, HMENU target, int depth = 0) {
    if (root == target) return true;
    // This bound also ends the recursion should the menus form a ring. Answering true makes
    // SubMenuFits refuse the link.
    if (depth > kMaxMenuDepth) return true;  // deeper than allowed counts as a loop
    const TMenu* m = MenuOf(root);
    if (!m) return false;
    for (const TMenuItem& item : m->Items)
        if (item.SubMenu && Contains(item.SubMenu, target, depth + 1)) return true;
    return false;
}

// The number of menu levels from `menu` down to its deepest sub-menu (1 for
// a menu without sub-menus).
int Height(HMENU menu, int depth = 0) {
    // A stale handle counts as one level, like an empty menu. A menu whose popup holds another
    // popup gives 1 + (1 + 1) = 3.
    const TMenu* m = MenuOf(menu);
    if (!m || depth > kMaxMenuDepth) return 1;
    int h = 1;
    for (const TMenuItem& item : m->Items)
        if (item.SubMenu) h = std::max(h, 1 + Height(item.SubMenu, depth + 1));
    return h;
}

// The number of menu levels above `menu` (0 for a menu no menu holds).
int DepthAbove(HMENU menu, std::unordered_map<HMENU, int>& memo, int guard = 0) {
    // Menus keep no link to their holders, so each step scans the whole table for items that show
    // this menu. The memo spares a repeated scan when several paths lead up to the same holder.
    if (auto it = memo.find(menu); it != memo.end()) return it->second;
    // This value is already past the limit, so the sum in SubMenuFits fails whatever the other
    // terms are.
    if (guard > kMaxMenuDepth) return kMaxMenuDepth + 1;
    int best = 0;
    for (const auto& [key, m] : Table().Menus)
        for (const TMenuItem& item : m->Items)
            if (item.SubMenu == menu) {
                // Several menus may hold the same sub-menu; the longest chain above it counts. One
                // matching item per holder is enough, as further ones would give the same depth.
                best = std::max(best, 1 + DepthAbove(m->Handle, memo, guard + 1));
                break;
            }
    memo[menu] = best;
    return best;
}

// Whether `sub` may become a sub-menu of `menu`.
bool SubMenuFits(HMENU menu, HMENU sub) {
    // If `sub` already leads to `menu`, or is `menu`, the link would close a ring and the
    // recursive walks would have no natural end.
    if (!MenuOf(sub) || Contains(sub, menu)) return false;
    std::unordered_map<HMENU, int> memo;
    // Levels above, plus `menu` itself, plus the levels `sub` brings. Hanging a popup with one
    // nested popup on a top-level bar gives 0 + 1 + 2 = 3, which must not exceed kMaxMenuDepth.
    return DepthAbove(menu, memo) + 1 + Height(sub) <= kMaxMenuDepth;
}

// MFT_STRING has the value zero, so text is recognised by the absence of the other kinds.
// Owner-drawn items count as text here.
bool TextType(UINT type) { return !(type & (MFT_BITMAP | MFT_SEPARATOR)); }

std::u16string TextOf(LPCWSTR text) {
    if (!text) return {};
    // Null gives an empty text, and the scan stops after 0x10000 characters even if no terminator
    // has come.
    size_t n = 0;
    while (text[n] && n < 0x10000) ++n;
    return std::u16string(text, n);
}

// Applies the fields of `info` that its mask names; false with the error
// set when a sub-menu cannot go there.
bool Apply(TMenu& menu, TMenuItem& item, const MENUITEMINFOW& info) {
    const UINT mask = info.fMask;
    // Done first because it is the one step that can fail: a refusal leaves the item exactly as it
    // was. Setting the sub-menu the item already has skips the test, and null detaches the old
    // sub-menu without destroying it.
    if (mask & MIIM_SUBMENU) {
        if (info.hSubMenu && info.hSubMenu != item.SubMenu && !SubMenuFits(menu.Handle, info.hSubMenu)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        item.SubMenu = info.hSubMenu;
    }
    // MIIM_TYPE makes dwTypeData mean what fType says: a bitmap handle for MFT_BITMAP, a string
    // for text types, nothing for separators. A bitmap or separator loses its former text.
    if (mask & MIIM_TYPE) {
        item.Type = info.fType;
        if (info.fType & MFT_BITMAP) {
            item.Bitmap = reinterpret_cast<HBITMAP>(info.dwTypeData);
            item.Text.clear();
        } else if (TextType(info.fType)) {
            item.Text = TextOf(info.dwTypeData);
        } else {
            item.Text.clear();
        }
    }
    // MIIM_FTYPE carries no bitmap handle, so the bitmap bit keeps its present value and the
    // caller's is dropped.
    if (mask & MIIM_FTYPE) item.Type = (item.Type & MFT_BITMAP) | (info.fType & ~MFT_BITMAP);
    // Comes after the type step, so with both mask bits set the string given here is the one that
    // stays.
    if (mask & MIIM_STRING) item.Text = TextOf(info.dwTypeData);
    if (mask & MIIM_BITMAP) item.Bitmap = info.hbmpItem;
    // Only these state bits are stored; others the caller passes are dropped.
    if (mask & MIIM_STATE) item.State = info.fState & (MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT);
    if (mask & MIIM_ID) item.Id = info.wID;
    if (mask & MIIM_CHECKMARKS) {
        item.Checked = info.hbmpChecked;
        item.Unchecked = info.hbmpUnchecked;
    }
    if (mask & MIIM_DATA) item.Data = info.dwItemData;
    // Text, bitmap or type may have changed the size, so the item must be measured again at the
    // next layout.
    item.Measured = false;
    return true;
}

// The position of an item in its own menu: by position in `menu`, or by
// command in `menu` or its sub-menus (depth first). -1 when none.
int FindPosition(HMENU menu, UINT item, bool byPosition, HMENU& owner, int depth = 0) {
    TMenu* m = MenuOf(menu);
    if (!m || depth > kMaxMenuDepth) return -1;
    // A position refers to `menu` alone and does not descend. `owner` is written only when an item
    // is found.
    if (byPosition) {
        if (item >= m->Items.size()) return -1;
        owner = menu;
        return int(item);
    }
    for (size_t i = 0; i < m->Items.size(); ++i) {
        const TMenuItem& it = m->Items[i];
        if (it.SubMenu) {
            // The search goes down at the place of the sub-menu item, before the items after it.
            // With a popup holding command 5 followed by a plain item 5, the one inside the popup
            // is found.
            if (const int p = FindPosition(it.SubMenu, item, false, owner, depth + 1); p >= 0) return p;
        } else if (it.Id == item) {
            owner = menu;
            return int(i);
        }
    }
    // A sub-menu item answers to its own id only when no other item does.
    for (size_t i = 0; i < m->Items.size(); ++i)
        if (m->Items[i].SubMenu && m->Items[i].Id == item) {
            owner = menu;
            return int(i);
        }
    return -1;
}

// MF_* flags of AppendMenuW and friends as an item description.
MENUITEMINFOW InfoFromFlags(UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    MENUITEMINFOW info;
    // The mask names the fields these flags can describe. Check-mark bitmaps are outside it, so
    // Apply leaves them as they are.
    info.fMask = MIIM_TYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
    // The MF_ and MFT_/MFS_ constants share one set of bits, so the single flags word is split
    // into type and state by masking.
    info.fType = flags & (MFT_BITMAP | MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_OWNERDRAW | MFT_SEPARATOR |
                          MFT_RIGHTJUSTIFY | MFT_RADIOCHECK);
    info.fState = flags & (MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT);
    // The same argument is a menu handle or a command, depending on MF_POPUP.
    if (flags & MF_POPUP)
        info.hSubMenu = reinterpret_cast<HMENU>(idOrSubMenu);
    else
        info.wID = UINT(idOrSubMenu);
    // For an owner-drawn item `text` is the program's own value, handed on as item data and not
    // read as a string. For a bitmap item it is the handle, which Apply casts back.
    if (flags & MF_OWNERDRAW)
        info.dwItemData = reinterpret_cast<ULONG_PTR>(text);
    else
        info.dwTypeData = const_cast<LPWSTR>(text);
    return info;
}

void DestroyTree(HMENU menu, int depth) {
    auto& t = Table();
    auto it = t.Menus.find(reinterpret_cast<uintptr_t>(menu));
    if (it == t.Menus.end()) return;
    // The menu leaves the table before anything else runs, so its handle is already stale to
    // whatever the steps below call. The local pointer keeps the items alive for the walk at the
    // end.
    std::unique_ptr<TMenu> m = std::move(it->second);
    t.Menus.erase(it);
    MenuGoing(menu);
    if (m->Window) {
        // The window's Id holds its menu handle only for non-child windows; a child's Id is
        // something else. It is cleared only if it still names this menu, so a menu set since then
        // is kept.
        if (TWindow* w = WindowOf(m->Window); w && !w->IsChild() && w->Id == reinterpret_cast<UINT_PTR>(menu)) {
            w->Id = 0;
            // Nothing moves or resizes; SWP_FRAMECHANGED makes the window work out its frame again
            // without the bar.
            SetWindowPos(w->Handle, nullptr, 0, 0, 0, 0,
                         SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    if (depth > kMaxMenuDepth) return;
    for (const TMenuItem& item : m->Items)
        if (item.SubMenu) DestroyTree(item.SubMenu, depth + 1);
}

bool RemoveItem(HMENU menu, UINT position, UINT flags, bool destroy) {
    if (!CheckedMenu(menu)) return false;
    HMENU owner = nullptr;
    // Without MF_BYPOSITION the item may lie in a sub-menu, so the removal below works on `owner`
    // and not on `menu`.
    const int pos = FindPosition(menu, position, (flags & MF_BYPOSITION) != 0, owner);
    if (pos < 0) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return false;
    }
    TMenu* m = MenuOf(owner);
    // Read before the erase, which destroys the item. The sub-menu itself is destroyed last, when
    // this item no longer refers to it.
    const HMENU sub = m->Items[size_t(pos)].SubMenu;
    m->Items.erase(m->Items.begin() + pos);
    MenuChanged(*m);
    if (destroy && sub) DestroyMenu(sub);
    return true;
}

}  // namespace

// Null and stale handles both give nullptr, and the last error is left alone.
TMenu* MenuOf(HMENU menu) {
    if (!menu) return nullptr;
    auto& t = Table();
    auto it = t.Menus.find(reinterpret_cast<uintptr_t>(menu));
    return it == t.Menus.end() ? nullptr : it->second.get();
}

// The result points into the owner's item vector, so use it before items are inserted into or
// removed from that menu.
TMenuItem* FindItem(HMENU menu, UINT item, bool byPosition, HMENU* owner) {
    HMENU found = nullptr;
    const int pos = FindPosition(menu, item, byPosition, found);
    if (pos < 0) return nullptr;
    if (owner) *owner = found;
    return &MenuOf(found)->Items[size_t(pos)];
}

void MenuChanged(TMenu& menu) {
    // A popup on screen is repainted at once. A bar only loses its layout here; DrawMenuBar is
    // what repaints it.
    menu.LayoutValid = false;
    if (menu.Popup) InvalidateRect(menu.Popup, nullptr, TRUE);
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

HMENU CreateMenu() { return NewMenu(true); }
HMENU CreatePopupMenu() { return NewMenu(false); }

// Takes the whole tree of sub-menus along. A sub-menu that should outlive its parent must first be
// detached with RemoveMenu.
BOOL DestroyMenu(HMENU menu) {
    if (!CheckedMenu(menu)) return FALSE;
    DestroyTree(menu, 0);
    return TRUE;
}

BOOL IsMenu(HMENU menu) { return MenuOf(menu) != nullptr; }

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
    TMenu* m = CheckedMenu(menu);
    if (!m) return FALSE;
    // The size need only reach hbmpItem, so the shorter form of the structure that ends before
    // that field is accepted.
    if (!info || info->cbSize < offsetof(MENUITEMINFOW, hbmpItem)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (m->Items.size() >= size_t(kMaxMenuItems)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    HMENU owner = menu;
    size_t pos = m->Items.size();
    if (byPosition) {
        // Positions past the end are clamped, so UINT(-1) appends.
        pos = std::min<size_t>(item, m->Items.size());
    } else {
        // By command, the new item goes before the one found, in whichever sub-menu holds it. When
        // nothing is found, `owner` and `pos` keep their defaults and the item is appended to
        // `menu`.
        const int found = FindPosition(menu, item, false, owner);
        if (found >= 0) pos = size_t(found);
    }
    TMenu* target = MenuOf(owner);
    TMenuItem fresh;
    // The fields go into a separate item first, so a refused sub-menu leaves the menu unchanged.
    if (!Apply(*target, fresh, *info)) return FALSE;
    target->Items.insert(target->Items.begin() + std::ptrdiff_t(pos), std::move(fresh));
    MenuChanged(*target);
    return TRUE;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOW info) {
    if (!CheckedMenu(menu)) return FALSE;
    if (!info || info->cbSize < offsetof(MENUITEMINFOW, hbmpItem)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TMenuItem* it = FindItem(menu, item, byPosition != FALSE);
    if (!it) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    const UINT mask = info->fMask;
    if (mask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it->Type;
    if (mask & MIIM_STATE) info->fState = it->State;
    if (mask & MIIM_ID) info->wID = it->Id;
    if (mask & MIIM_SUBMENU) info->hSubMenu = it->SubMenu;
    if (mask & MIIM_CHECKMARKS) {
        info->hbmpChecked = it->Checked;
        info->hbmpUnchecked = it->Unchecked;
    }
    if (mask & MIIM_DATA) info->dwItemData = it->Data;
    if (mask & MIIM_BITMAP) info->hbmpItem = it->Bitmap;
    if ((mask & MIIM_TYPE) && (it->Type & MFT_BITMAP)) {
        // For a bitmap item dwTypeData returns the handle itself; no text is copied and cch stays
        // as it was.
        info->dwTypeData = reinterpret_cast<LPWSTR>(it->Bitmap);
    } else if (mask & (MIIM_STRING | MIIM_TYPE)) {
        // Without a buffer the caller learns the length, not counting the terminator. The test for
        // zero also keeps cch - 1 below from wrapping round.
        if (!info->dwTypeData || info->cch == 0) {
            info->cch = UINT(it->Text.size());
        } else {
            // Cuts the text to fit with its terminator: "Open" with cch 3 copies "Op", writes the
            // zero and returns cch 2.
            const size_t n = std::min<size_t>(it->Text.size(), info->cch - 1);
            std::copy_n(it->Text.data(), n, info->dwTypeData);
            info->dwTypeData[n] = 0;
            info->cch = UINT(n);
        }
    }
    return TRUE;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOW info) {
    if (!CheckedMenu(menu)) return FALSE;
    if (!info || info->cbSize < offsetof(MENUITEMINFOW, hbmpItem)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    HMENU owner = nullptr;
    TMenuItem* it = FindItem(menu, item, byPosition != FALSE, &owner);
    if (!it) {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    // Apply needs the menu that really holds the item, because the depth test for a new sub-menu
    // counts the levels above that menu.
    TMenu& m = *MenuOf(owner);
    if (!Apply(m, *it, *info)) return FALSE;
    MenuChanged(m);
    return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    const MENUITEMINFOW info = InfoFromFlags(flags, idOrSubMenu, text);
    // The position UINT(-1) is clamped to the item count, which puts the item at the end.
    return InsertMenuItemW(menu, UINT(-1), TRUE, &info);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    const MENUITEMINFOW info = InfoFromFlags(flags, idOrSubMenu, text);
    // InsertMenuItemW would append when the command is not found, so that case is turned into an
    // error here. CheckedMenu comes first so that a bad handle reports its own error.
    if (!(flags & MF_BYPOSITION) && !FindItem(menu, position, false)) {
        if (!CheckedMenu(menu)) return FALSE;
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    return InsertMenuItemW(menu, position, (flags & MF_BYPOSITION) != 0, &info);
}

BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idOrSubMenu, LPCWSTR text) {
    MENUITEMINFOW info = InfoFromFlags(flags, idOrSubMenu, text);
    // Type, state, id, sub-menu and item data are replaced together, so state flags not passed
    // again are lost. A replaced sub-menu is not destroyed.
    return SetMenuItemInfoW(menu, position, (flags & MF_BYPOSITION) != 0, &info);
}

// The two differ only in the item's sub-menu: RemoveMenu leaves it alive for the caller to reuse
// or destroy, DeleteMenu destroys it with its tree.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, false); }
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, true); }

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    HMENU owner = nullptr;
    TMenuItem* it = MenuOf(menu) ? FindItem(menu, item, (flags & MF_BYPOSITION) != 0, &owner) : nullptr;
    // -1 means no such item, as 0 is the valid answer for an item that was enabled.
    if (!it) return -1;
    const UINT previous = it->State & MFS_GRAYED;
    it->State = (it->State & ~MFS_GRAYED) | (flags & MFS_GRAYED);
    // Only a real change drops the layout and repaints, so programs may set the same state
    // repeatedly at little cost.
    if (previous != (it->State & MFS_GRAYED)) MenuChanged(*MenuOf(owner));
    return BOOL(previous);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    HMENU owner = nullptr;
    TMenuItem* it = MenuOf(menu) ? FindItem(menu, item, (flags & MF_BYPOSITION) != 0, &owner) : nullptr;
    if (!it) return DWORD(-1);
    // Works like EnableMenuItem: the old check bit is returned, and an unchanged state causes no
    // repaint.
    const UINT previous = it->State & MF_CHECKED;
    it->State = (it->State & ~MF_CHECKED) | (flags & MF_CHECKED);
    if (previous != (it->State & MF_CHECKED)) MenuChanged(*MenuOf(owner));
    return previous;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    TMenu* m = CheckedMenu(menu);
    if (!m) return FALSE;
    const bool byPosition = (flags & MF_BYPOSITION) != 0;
    bool found = false;
    for (size_t i = 0; i < m->Items.size(); ++i) {
        TMenuItem& it = m->Items[i];
        // Only the menu's own items are looked at, not those in sub-menus. The range includes both
        // ends: with 10, 12 and 11 as `first`, `last` and `check`, items 10 and 12 are unchecked
        // and 11 gets the round mark.
        const UINT key = byPosition ? UINT(i) : it.Id;
        if (key < first || key > last || it.SubMenu) continue;
        if (key == check) {
            it.State |= MFS_CHECKED;
            it.Type |= MFT_RADIOCHECK;
            found = true;
        } else {
            // Only the check goes; MFT_RADIOCHECK stays on items that had it.
            it.State &= ~MFS_CHECKED;
        }
    }
    MenuChanged(*m);
    return found;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    TMenuItem* it = MenuOf(menu) ? FindItem(menu, item, (flags & MF_BYPOSITION) != 0) : nullptr;
    if (!it) return UINT(-1);
    const UINT state = it->State | (it->Type & ~MFT_RIGHTORDER);
    // For a sub-menu the second byte holds its item count, capped at 255 to fit. A popup of 3
    // items with no other flags gives 0x300 | MF_POPUP = 0x310.
    if (const TMenu* sub = MenuOf(it->SubMenu))
        return (UINT(std::min<size_t>(sub->Items.size(), 255)) << 8) | (state & 0xFF) | MF_POPUP;
    return state;
}

int GetMenuItemCount(HMENU menu) {
    const TMenu* m = CheckedMenu(menu);
    return m ? int(m->Items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    const TMenu* m = MenuOf(menu);
    if (!m || position < 0 || size_t(position) >= m->Items.size()) return UINT(-1);
    const TMenuItem& it = m->Items[size_t(position)];
    // A sub-menu item answers -1 even if it has an id, the same answer as for a bad position.
    return it.SubMenu ? UINT(-1) : it.Id;
}

HMENU GetSubMenu(HMENU menu, int position) {
    const TMenu* m = MenuOf(menu);
    if (!m || position < 0 || size_t(position) >= m->Items.size()) return nullptr;
    return m->Items[size_t(position)].SubMenu;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags) {
    const TMenuItem* it = MenuOf(menu) ? FindItem(menu, item, (flags & MF_BYPOSITION) != 0) : nullptr;
    if (!it) return 0;
    // Without a buffer the full length is returned, not counting the terminator.
    if (!buffer || size <= 0) return int(it->Text.size());
    // One place is kept for the zero: "Options" with size 5 gives "Opti" and returns 4.
    const size_t n = std::min<size_t>(it->Text.size(), size_t(size) - 1);
    std::copy_n(it->Text.data(), n, buffer);
    buffer[n] = 0;
    return int(n);
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    TMenu* m = CheckedMenu(menu);
    if (!m) return FALSE;
    // Cleared on all items first, so the menu has at most one default. Passing UINT(-1) as the
    // item stops there and leaves none.
    for (TMenuItem& it : m->Items) it.State &= ~MFS_DEFAULT;
    if (item != UINT(-1)) {
        TMenuItem* it = nullptr;
        for (size_t i = 0; i < m->Items.size(); ++i)
            if (byPosition ? i == item : m->Items[i].Id == item) it = &m->Items[i];
        if (!it) return FALSE;
        it->State |= MFS_DEFAULT;
    }
    MenuChanged(*m);
    return TRUE;
}

BOOL GetMenuInfo(HMENU menu, LPMENUINFO info) {
    const TMenu* m = CheckedMenu(menu);
    if (!m) return FALSE;
    // Unlike the item structures, this one must have exactly the expected size.
    if (!info || info->cbSize != sizeof(MENUINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (info->fMask & MIM_BACKGROUND) info->hbrBack = m->Background;
    if (info->fMask & MIM_HELPID) info->dwContextHelpID = m->HelpId;
    if (info->fMask & MIM_MAXHEIGHT) info->cyMax = m->MaxHeight;
    if (info->fMask & MIM_MENUDATA) info->dwMenuData = m->MenuData;
    if (info->fMask & MIM_STYLE) info->dwStyle = m->Style;
    return TRUE;
}

BOOL SetMenuInfo(HMENU menu, LPCMENUINFO info) {
    if (!CheckedMenu(menu)) return FALSE;
    if (!info || info->cbSize != sizeof(MENUINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Applied to the menu and, when asked, to the whole tree below it.
    std::vector<std::pair<HMENU, int>> todo{{menu, 0}};
    while (!todo.empty()) {
        // A copy, not a reference, because pop_back destroys the element before its values are
        // used.
        const auto [h, depth] = todo.back();
        todo.pop_back();
        TMenu* m = MenuOf(h);
        // An item may still name a sub-menu that has been destroyed; it is skipped.
        if (!m) continue;
        if (info->fMask & MIM_BACKGROUND) m->Background = info->hbrBack;
        if (info->fMask & MIM_HELPID) m->HelpId = info->dwContextHelpID;
        if (info->fMask & MIM_MAXHEIGHT) m->MaxHeight = info->cyMax;
        if (info->fMask & MIM_MENUDATA) m->MenuData = info->dwMenuData;
        if (info->fMask & MIM_STYLE) m->Style = info->dwStyle;
        MenuChanged(*m);
        // The depth limit ends the walk even if the handles were to lead back to a menu above.
        if ((info->fMask & MIM_APPLYTOSUBMENUS) && depth < kMaxMenuDepth)
            for (const TMenuItem& it : m->Items)
                if (it.SubMenu) todo.emplace_back(it.SubMenu, depth + 1);
    }
    return TRUE;
}

BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, RECT* rect) {
    TMenu* m = CheckedMenu(menu);
    if (!m || !rect || position >= m->Items.size()) return FALSE;
    POINT origin{0, 0};
    if (m->Bar) {
        TWindow* w = WindowOf(hwnd ? hwnd : m->Window);
        if (!w) return FALSE;
        // A bar is laid out lazily, so its rectangles may be stale until someone asks for them.
        if (!m->LayoutValid) LayoutMenuBar(*m, *w, MenuBarRect(*w));
        // The menu is looked up and the position tested again, so nothing read before the layout
        // call is relied on after it.
        if (!(m = MenuOf(menu)) || position >= m->Items.size()) return FALSE;
        origin = WindowOriginOnScreen(*w);
    } else if (m->Popup) {
        // Popup items are placed in client coordinates, bar items in window coordinates, so each
        // case needs its own origin on the screen.
        ClientToScreen(m->Popup, &origin);
    } else {
        return FALSE;
    }
    // Worked on as a copy, so the stored rectangle stays relative to its window.
    RECT r = m->Items[position].Rect;
    OffsetRect(&r, origin.x, origin.y);
    *rect = r;
    return TRUE;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags) {
    TMenuItem* it = MenuOf(menu) ? FindItem(menu, item, (flags & MF_BYPOSITION) != 0) : nullptr;
    if (!it) return FALSE;
    it->State = (it->State & ~MFS_HILITE) | (flags & MF_HILITE);
    // With a null window the state changes but no bar is redrawn.
    if (hwnd) DrawMenuBar(hwnd);
    return TRUE;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    TWindow* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    // A child window's Id is not a menu handle, so storing one there would overwrite it.
    if (w->IsChild()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TMenu* m = nullptr;
    if (menu && !(m = CheckedMenu(menu))) return FALSE;
    // The old menu is detached but not destroyed; it is the caller's again. This must come before
    // the new link is set: when the same menu is set twice, the other order would clear the link
    // just made.
    if (TMenu* old = MenuOf(reinterpret_cast<HMENU>(w->Id)); old && old->Window == hwnd) old->Window = nullptr;
    w->Id = reinterpret_cast<UINT_PTR>(menu);
    if (m) {
        m->Window = hwnd;
        m->LayoutValid = false;
    }
    // Also needed when `menu` is null: the frame is worked out again, so the bar's room is taken
    // or given back.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

HMENU GetMenu(HWND hwnd) {
    TWindow* w = WindowOf(hwnd);
    if (!w || w->IsChild()) return nullptr;
    const auto menu = reinterpret_cast<HMENU>(w->Id);
    // The window may still hold the handle of a destroyed menu, so it is tested before it is
    // handed out.
    return MenuOf(menu) ? menu : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) {
    TWindow* w = OwnWindow(hwnd);
    if (!w) return FALSE;
    // Programs call this after changing a bar's items, so the layout is dropped and the frame
    // repainted even if nothing was marked as changed.
    if (TMenu* m = MenuOf(GetMenu(hwnd))) m->LayoutValid = false;
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return TRUE;
}
