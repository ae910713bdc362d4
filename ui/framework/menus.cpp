/*
 * Keeps menus as trees of TMenuItem objects and mirrors them into window-system menus whose items
 * are drawn here. Each item holds a number from a program-wide pool; the system sends it back in
 * command, measure and draw messages, and a depth-first search of the tree turns it into the item
 * again. Popup menus share one utility window, whose procedure offers each message to the
 * registered menus in turn. Trees are filled from a compact byte format, which is also the target
 * when menu text is converted, and system handles are built when first asked for.
 */
#include "ui/framework/menus.h"

#include <algorithm>
#include <charconv>

#include "foundation/exception.h"
#include "foundation/numeric.h"
#include "foundation/unicode.h"
#include "graphics/pictures/bitmaps.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/text_api.h"
#include "platform/user/user_api.h"
#include "ui/framework/app.h"
#include "ui/framework/forms.h"
#include "ui/framework/themes.h"
#include "ui/framework/ui_services.h"

namespace vlx {

namespace {

// ---- the pool of menu ids: entry i is taken while an item holds id i.
// Id 0 is never handed out (it is no command).
std::vector<bool>& CommandPool() {
    // Entry 0 starts as taken, which keeps id 0 from being given out.
    static std::vector<bool> pool{true};
    return pool;
}
int32_t poolInUse = 0;

// Hands out the lowest free id, so the id of a deleted item soon belongs to another one; an id
// must not be kept beyond its item's life. The pool grows to 65536 entries at most, since an id
// has to fit in 16 bits.
uint16_t TakeCommandId() {
    auto& pool = CommandPool();
    auto it = std::find(pool.begin(), pool.end(), false);
    size_t index = size_t(it - pool.begin());
    if (it == pool.end()) {
        if (pool.size() > 0xFFFF) throw Exception("Too many menu items");
        pool.push_back(true);
    } else {
        *it = true;
    }
    ++poolInUse;
    return uint16_t(index);
}

void FreeCommandId(uint16_t id) {
    auto& pool = CommandPool();
    // Id 0, ids past the pool's end and ids already free are ignored, which keeps poolInUse equal
    // to the number of items alive.
    if (id && id < pool.size() && pool[id]) {
        pool[id] = false;
        --poolInUse;
    }
}

// ---- the popup list
std::vector<TPopupMenu*>& PopupMenus() {
    static std::vector<TPopupMenu*> list;
    return list;
}
HWND popupWindow = nullptr;
bool inMenuLoop = false;
TControl* lastPopupComponent = nullptr;

void PopupListProc(TMessage& m);

}  // namespace

int32_t CommandPoolInUse() { return poolInUse; }

std::function<void()> PopupMenuIdleHook;

HWND PopupListWindow() {
    // A window that has been destroyed in the meantime is replaced by a new one at the next call.
    if (!popupWindow || !IsWindow(popupWindow)) popupWindow = CreateUtilityWindow(&PopupListProc);
    return popupWindow;
}

TControl* LastPopupComponent() { return lastPopupComponent; }

// ---------------------------------------------------------------- TMenuItem

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner) { Command = TakeCommandId(); }

TMenuItem::~TMenuItem() {
    MarkDestroying();
    // Leaving the parent first makes it rebuild its system menu, if it has one, without this
    // sub-menu. That must happen before the handle is destroyed below.
    if (Parent) Parent->Remove(this);
    if (Handle) {
        // Sub-menus go with it: forget their handles too.
        DestroyMenu(Handle);
        ClearHandles();
    }
    std::vector<TMenuItem*> children;
    // The children are taken out of Items and lose their Parent before they are deleted; otherwise
    // each child's destructor would call Remove on this half-destroyed item and change the list
    // during the loop.
    children.swap(Items);
    for (TMenuItem* child : children) {
        child->Parent = nullptr;
        delete child;
    }
    FreeCommandId(Command);
}

void TMenuItem::ClearHandles() {
    Handle = nullptr;
    for (TMenuItem* child : Items) child->ClearHandles();
}

// The new item has no owner. Once it is inserted under a parent, the parent's destructor deletes
// it; until then the caller must.
TMenuItem* NewMenuItem(uint8_t kind) {
    auto* item = new TMenuItem(nullptr);
    item->Kind = kind;
    return item;
}

// Creates the system menu on first use. AppendTo asks for the handle of each visible child that
// has children of its own, so one call on the root builds the visible tree.
HMENU TMenuItem::GetHandle() {
    if (!Handle) {
        Handle = Kind == 1 ? CreateMenu() : CreatePopupMenu();
        for (TMenuItem* child : Items) child->AppendTo(Handle);
    }
    return Handle;
}

void TMenuItem::AppendTo(HMENU menu) {
    // Hidden items are left out of the system menu, so positions there count visible items and can
    // differ from indices in Items.
    if (!Visible) return;
    std::u16string caption = Utf8ToUtf16(Caption);
    MENUITEMINFOW info{};
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_TYPE | MIIM_DATA;
    info.fType = MFT_OWNERDRAW | (IsSeparator() ? MFT_SEPARATOR : 0) | (Break == 1 ? MFT_MENUBARBREAK : 0) |
                 (Break == 2 ? MFT_MENUBREAK : 0);
    // The menu carries the pool id and no pointer, so a late message for a deleted item leads to a
    // failed search and not to a dangling pointer.
    info.dwItemData = Command;
    info.fState = (Enabled ? 0 : MFS_DISABLED | MFS_GRAYED) | (Checked ? MFS_CHECKED : 0) | (Default ? MFS_DEFAULT : 0);
    info.wID = Command;
    info.hSubMenu = Items.empty() ? nullptr : GetHandle();
    info.dwTypeData = caption.data();
    info.cch = UINT(caption.size());
    // Inserts by position behind the last entry; a count of -1, which reports failure, is taken as
    // 0.
    InsertMenuItemW(menu, UINT(GetMenuItemCount(menu) < 0 ? 0 : GetMenuItemCount(menu)), TRUE, &info);
}

// Refills the existing system menu and keeps its handle, which a parent menu may refer to.
// RemoveMenu detaches sub-menus without destroying them, whereas DeleteMenu would destroy handles
// that the child items still hold. A menu that was not built yet stays unbuilt.
void TMenuItem::RebuildHandle() {
    if (!Handle) return;
    while (GetMenuItemCount(Handle) > 0) RemoveMenu(Handle, 0, MF_BYPOSITION);
    for (TMenuItem* child : Items) child->AppendTo(Handle);
    for (auto it = Items.rbegin(); it != Items.rend(); ++it) (*it)->RebuildHandle();
}

void TMenuItem::Insert(int32_t index, TMenuItem* item) {
    if (!item || item == this) return;
    // Walks up to the root: inserting an ancestor below its own descendant would close a ring and
    // make the recursive searches endless.
    for (TMenuItem* p = this; p; p = p->Parent)
        if (p == item) throw Exception("A menu item cannot hold its own parent");
    if (item->Parent) item->Parent->Remove(item);
    // Clamped after the item has left its old parent, so the index refers to the shortened list:
    // moving A in A, B, C to index 2 gives B, C, A.
    index = std::clamp(index, 0, GetCount());
    Items.insert(Items.begin() + index, item);
    item->Parent = this;
    // With its first child this item turns from a command into a sub-menu. Its entry in the
    // parent's system menu has no sub-menu handle yet, so the parent is the one to rebuild.
    if (Items.size() == 1 && Parent && Parent->Handle)
        Parent->RebuildHandle();
    else if (Handle)
        RebuildHandle();
}

// Takes the item out of the list without freeing it; the caller owns it afterwards. An index out
// of range does nothing, which also covers the -1 that Remove passes on for an item that is not a
// child.
void TMenuItem::Delete(int32_t index) {
    if (index < 0 || index >= GetCount()) return;
    TMenuItem* item = Items[size_t(index)];
    Items.erase(Items.begin() + index);
    item->Parent = nullptr;
    if (Handle && !IsDestroying()) RebuildHandle();
}

void TMenuItem::Remove(TMenuItem* item) { Delete(IndexOf(item)); }

int32_t TMenuItem::IndexOf(const TMenuItem* item) const {
    auto it = std::find(Items.begin(), Items.end(), item);
    return it == Items.end() ? -1 : int32_t(it - Items.begin());
}

TMenuItem* TMenuItem::InsertSeparator(int32_t index) {
    TMenuItem* item = NewMenuItem(Kind);
    item->Caption = "-";
    // INT32_MAX stands for "at the end".
    Insert(index == INT32_MAX ? GetCount() : index, item);
    return item;
}

void TMenuItem::SetEnabled(bool value) {
    if (Enabled == value) return;
    Enabled = value;
    // Changes the entry in the parent's live menu directly by pool id, without a rebuild. Writing
    // the Enabled field by hand would leave the system menu as it was.
    if (Parent && Parent->Handle)
        EnableMenuItem(Parent->Handle, Command, MF_BYCOMMAND | (value ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
}

void TMenuItem::SetWideCaption(std::u16string_view value) { Caption = Utf16ToUtf8(value); }

std::u16string TMenuItem::GetWideCaption() const { return Utf8ToUtf16(Caption); }

// Attaches the item below a menu's root or below another item, whichever the parent is; a parent
// of any other class leaves it unattached.
void TMenuItem::SetParentComponent(TComponent* parent) {
    if (auto* menu = dynamic_cast<TMenu*>(parent))
        menu->Items->Add(this);
    else if (auto* item = dynamic_cast<TMenuItem*>(parent))
        item->Add(this);
}

void TMenuItem::Click() { OnClick(this); }

// ---------------------------------------------------------------- owner drawing

namespace {

NONCLIENTMETRICSW NonClientMetrics() {
    NONCLIENTMETRICSW ncm;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    return ncm;
}

int32_t MenuItemHeight() { return std::max(NonClientMetrics().iMenuHeight, 1); }

// The menu font of the non-client metrics (bold for default items), made
// once per face and height.
HFONT MenuFontOf(bool bold) {
    static HFONT fonts[2] = {nullptr, nullptr};
    static LOGFONTW made{};
    const LOGFONTW lf = NonClientMetrics().lfMenuFont;
    // A changed face or height drops both cached fonts. Callers therefore select the font for one
    // piece of drawing and must neither keep nor delete it.
    if (lf.lfHeight != made.lfHeight || std::u16string_view(lf.lfFaceName) != std::u16string_view(made.lfFaceName)) {
        for (HFONT& font : fonts)
            if (font) DeleteObject(font), font = nullptr;
        made = lf;
    }
    HFONT& font = fonts[bold ? 1 : 0];
    if (!font) {
        LOGFONTW copy = lf;
        copy.lfWeight = bold ? FW_BOLD : lf.lfWeight;
        font = CreateFontIndirectW(&copy);
    }
    return font;
}

// Measures without drawing. An "&" that marks a mnemonic adds no width, because DrawTextW handles
// prefixes here as it does when DrawItem paints.
SIZE TextExtent(HDC dc, std::u16string_view text) {
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.data(), int(text.size()), &r, DT_CALCRECT | DT_NOCLIP | DT_SINGLELINE);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

COLORREF EightTenths(COLORREF c) { return RGB(GetRValue(c) * 8 / 10, GetGValue(c) * 8 / 10, GetBValue(c) * 8 / 10); }

void FillWith(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Copies a w x h picture from source centred into box.
void BlitCentred(HDC dc, const RECT& box, HDC source, int32_t x, int32_t y, int32_t w, int32_t h) {
    // Odd remainders are cut off: a 16 pixel picture in a 21 pixel box starts 2 pixels in. A
    // picture larger than the box sticks out on both sides.
    BitBlt(dc, box.left + (box.right - box.left - w) / 2, box.top + (box.bottom - box.top - h) / 2, w, h, source, x, y,
           SRCCOPY);
}

// The check mark, two strokes in the text colour in a square of side 12 at
// 96 dpi centred in box.
void DrawCheckMark(HDC dc, const RECT& box, COLORREF colour) {
    // For a side of 12 the strokes run from (2, 6) through (5, 9) to (10, 3) with a pen 2 pixels
    // wide. The side shrinks with the box but not below 4.
    const int32_t side =
            std::max(4, std::min({ScaleByDPI(12), int32_t(box.right - box.left), int32_t(box.bottom - box.top)}));
    const int32_t x = box.left + (box.right - box.left - side) / 2, y = box.top + (box.bottom - box.top - side) / 2;
    HPEN pen = CreatePen(PS_SOLID, std::max(1, side / 6), colour);
    HGDIOBJ old = SelectObject(dc, pen);
    const POINT stroke[3] = {
            {x + side / 6, y + side / 2}, {x + side * 5 / 12, y + side * 3 / 4}, {x + side * 5 / 6, y + side / 4}};
    Polyline(dc, stroke, 3);
    // The pen has to leave the DC before it is deleted; the drawing code below follows the same
    // order with its brushes and bitmaps.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The sub-menu arrow: a triangle pointing right in a square of side h at
// the right end of the item.
void DrawSubMenuArrow(HDC dc, const RECT& item, COLORREF colour) {
    const int32_t side = item.bottom - item.top;
    // In an item 20 pixels high the triangle reaches 4 pixels above and below the middle and lies
    // around a point 10 pixels from the right edge.
    const int32_t half = std::max(2, side / 5);
    const int32_t cx = item.right - side / 2, cy = (item.top + item.bottom) / 2;
    const POINT points[3] = {{cx - half / 2, cy - half}, {cx - half / 2, cy + half}, {cx + half / 2 + 1, cy}};
    HBRUSH brush = CreateSolidBrush(colour);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldBrush = SelectObject(dc, brush), oldPen = SelectObject(dc, pen);
    Polygon(dc, points, 3);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

}  // namespace

TToolbarImageStrip& ToolbarImageStrip() {
    static TToolbarImageStrip strip;
    return strip;
}

// Computes the size that DrawItem later paints into, so a change of spacing in one needs a
// matching change in the other. The caller must have selected the normal menu font; a default item
// switches to bold for its own measuring and puts the old font back.
void TMenuItem::MeasureItem(HDC dc, int32_t& width, bool topLevel, int32_t& height) {
    if (IsSeparator()) {
        height = ScaleUI(8);
        // Negative widths are possible here and are raised to 0 in HandleMenuMessage before they
        // reach the system.
        width = -2;
    } else {
        height = MenuItemHeight();
        HGDIOBJ oldFont = Default ? SelectObject(dc, MenuFontOf(true)) : nullptr;
        // Items below the top level reserve the picture column even without a picture, so that the
        // captions of a menu line up.
        const bool picture = ImageIndex >= 0 || GlyphIndex >= 0 || !topLevel;
        width = picture ? ScaleByDPI(ImageIndex >= 0 ? 24 : 16) + 2 : -7;
        if (picture && !topLevel) width += ScaleUI(15);
        const std::u16string caption = GetWideCaption();
        if (topLevel) {
            width += TextExtent(dc, caption).cx + ScaleUI(7);
        } else {
            height += 1;
            // A tab separates the caption from the shortcut text. Both parts are measured on their
            // own with a gap between them, because DrawItem paints them separately, the second one
            // right-aligned.
            const size_t tab = caption.find(u'\t');
            if (tab == std::u16string::npos)
                width += TextExtent(dc, caption).cx;
            else
                width += TextExtent(dc, std::u16string_view(caption).substr(0, tab)).cx + ScaleUI(15) +
                         TextExtent(dc, std::u16string_view(caption).substr(tab + 1)).cx;
            width += ScaleUI(7);
        }
        if (oldFont) SelectObject(dc, oldFont);
    }
    // The hook runs last, for separators too, and receives the computed size so that it can adjust
    // or replace it.
    if (OnMeasureItem) OnMeasureItem(*this, width, height);
}

// Paints background, picture, caption, shortcut text and sub-menu arrow in that order. It does not
// choose the font: the caller selects normal or bold beforehand.
void TMenuItem::DrawItem(HDC dc, RECT rect, bool topLevel, UINT state) {
    const TUIColours& ui = UIColours();
    const bool selected = (state & ODS_SELECTED) != 0;
    COLORREF text = ui.MenuText, back = ui.MenuBackground;
    // A disabled item is not highlighted when selected; it falls through to the disabled colour
    // unless PlainWhenDisabled keeps the normal one. Checked items with a picture or a drawing
    // hook show a darker highlight as long as they are not selected.
    if ((selected || (state & ODS_HOTLIGHT)) && Enabled) {
        text = ui.SelectionText;
        back = ui.SelectionBackground;
    } else if (Checked && (ImageIndex >= 0 || OnDrawItem) && !selected) {
        text = EightTenths(ui.SelectionText);
        back = EightTenths(ui.SelectionBackground);
    } else if (!Enabled && !PlainWhenDisabled) {
        text = ui.MenuDisabledText;
    }
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    // The hook replaces all the drawing below, background included, but finds the text and
    // background colours already set in the DC.
    if (OnDrawItem) {
        OnDrawItem(*this, dc, rect, state);
        return;
    }
    // Keeps the full item rectangle; rect is shifted and narrowed below, while the shortcut text
    // and the arrow are placed from the item's own edges.
    const RECT item = rect;
    FillWith(dc, rect, back);
    if (IsSeparator()) {
        RECT line{rect.left, rect.top + SharedMetrics().SeparatorOffset, rect.right, rect.bottom};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    // The picture box.
    RECT p{rect.left + SharedMetrics().Edge, rect.top + 1, 0, rect.bottom - 2};
    // Without a caption the box is square: in an item 20 pixels high it runs from 1 to 18, and its
    // width is 20 - 3 = 17 as well.
    p.right = p.left + (Caption.empty() ? rect.bottom - rect.top - 3 : MenuItemHeight() - 2);
    const TToolbarImageStrip& strip = ToolbarImageStrip();
    if (ImageIndex >= 0 || GlyphIndex >= 0 || Checked) {
        // The picture is drawn in box; p goes on to fix where the caption starts.
        RECT box = p;
        if (Checked) {
            OffsetRect(&box, 1, 1);
            p.right -= 1;
            p.bottom -= 1;
        }
        const int32_t s = strip.CellSize;
        // The cell must lie wholly inside the strip: with cells of 16 in a strip 160 wide, index 9
        // is the last one drawn. An index beyond that falls back to the glyph and then to the
        // check mark.
        if (ImageIndex >= 0 && strip.Strip && s > 0 && int64_t(ImageIndex + 1) * s <= strip.Strip->GetWidth()) {
            BlitCentred(dc, box, strip.Strip->SourceDC(), ImageIndex * s, 0, s, s);
        } else if (GlyphIndex >= 0) {
            if (HBITMAP glyph = CreateGlyphBitmap(GlyphIndex, back)) {
                BITMAP info{};
                GetObjectW(glyph, sizeof info, &info);
                HDC source = CreateCompatibleDC(dc);
                HGDIOBJ old = SelectObject(source, glyph);
                BlitCentred(dc, box, source, 0, 0, info.bmWidth, info.bmHeight);
                SelectObject(source, old);
                DeleteDC(source);
                DeleteObject(glyph);
            }
        } else if (Checked) {
            DrawCheckMark(dc, box, text);
        }
    } else if (topLevel) {
        // A top-level item without a picture gives the column no width, so its caption moves to
        // the left edge.
        p.right = p.left;
    }
    p.left -= 1;
    p.top -= 1;
    p.right += 2;
    p.bottom += 2;
    if (!Caption.empty()) {
        // Without themes a selected top-level item gets a sunken edge, and the others are drawn
        // one pixel higher, so the caption appears to move down when pressed.
        if (topLevel && !ThemesActive) {
            if (selected)
                DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_RECT);
            else
                OffsetRect(&rect, 0, -1);
        }
        // With a left edge of 0, an Edge of 2 and a menu height of 20, the box ends at 20, is
        // widened to 22, and the caption of an unchecked sub-menu item begins at 26.
        rect.left = p.right + 2 + (topLevel ? 0 : 2);
        rect.right -= 1;
    }
    UINT format = DT_SINGLELINE;
    // Starts as TRUE, so the mnemonic underlines stay visible if the query leaves the value alone.
    BOOL cues = TRUE;
    SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues, 0);
    if (topLevel && (state & ODS_NOACCEL) && !cues) format |= DT_HIDEPREFIX;
    const std::u16string caption = GetWideCaption();
    const size_t tab = caption.find(u'\t');
    const std::u16string_view before = std::u16string_view(caption).substr(0, tab);
    // An empty caption or a lone "&" has no visible text to give a height, so a space is added for
    // the measuring; the text drawn below stays unchanged.
    const std::u16string measured = before.empty() || before == u"&" ? std::u16string(before) + u" " : std::u16string();
    const SIZE extent = TextExtent(dc, measured.empty() ? before : std::u16string_view(measured));
    RECT t = rect;
    t.top = rect.top + (rect.bottom - rect.top - extent.cy) / 2;
    t.bottom = t.top + extent.cy;
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, before.data(), int(before.size()), &t, format);
    if (tab != std::u16string::npos) {
        const std::u16string_view after = std::u16string_view(caption).substr(tab + 1);
        t.right = item.right - 20;
        DrawTextW(dc, after.data(), int(after.size()), &t, format | DT_RIGHT);
    }
    if (!topLevel && !Items.empty()) DrawSubMenuArrow(dc, item, text);
}

// Answers the owner-draw and mnemonic messages for one menu. False means that the message does not
// concern this menu, so that a caller with several menus, such as PopupListProc, can offer it to
// the next.
bool HandleMenuMessage(TMenu& menu, HWND window, TMessage& m) {
    switch (m.Msg) {
        case WM_MEASUREITEM:
        case WM_DRAWITEM: {
            // Found by its pool id, never by a pointer the menu carried.
            if (!m.LParam) return false;
            const bool measure = m.Msg == WM_MEASUREITEM;
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
            if ((measure ? mis->CtlType : dis->CtlType) != ODT_MENU) return false;
            const UINT id = measure ? mis->itemID : dis->itemID;
            TMenuItem* item = id <= 0xFFFF ? menu.FindItemByPoolId(uint16_t(id)) : nullptr;
            // The root is the menu itself and has no entry to measure or draw.
            if (!item || item == menu.Items) return false;
            const bool topLevel = item->IsTopLevel();
            if (measure) {
                // WM_MEASUREITEM brings no DC, so the window's own is borrowed and given the
                // normal menu font that MeasureItem expects.
                HDC dc = GetDC(window);
                HGDIOBJ old = SelectObject(dc, MenuFontOf(false));
                int32_t width = 0, height = 0;
                item->MeasureItem(dc, width, topLevel, height);
                SelectObject(dc, old);
                ReleaseDC(window, dc);
                mis->itemWidth = UINT(std::max(width, 0));
                mis->itemHeight = UINT(std::max(height, 0));
            } else {
                HGDIOBJ old = SelectObject(dis->hDC, MenuFontOf(item->Default));
                const bool subMenu = !item->Items.empty();
                const RECT r = dis->rcItem;
                item->DrawItem(dis->hDC, r, topLevel, dis->itemState);
                SelectObject(dis->hDC, old);
                // The item drew its own arrow: the window layer draws none.
                if (subMenu && !topLevel)
                    ExcludeClipRect(dis->hDC, r.right - (r.bottom - r.top), r.top, r.right, r.bottom);
            }
            m.Result = TRUE;
            return true;
        }
        case WM_MENUCHAR: {
            HMENU handle = reinterpret_cast<HMENU>(m.LParam);
            TMenuItem* item = menu.Items->Handle == handle ? menu.Items : menu.FindItemByHandle(handle);
            if (!item) return false;
            const char16_t key = char16_t(LOWORD(m.WParam));
            m.Result = 0;
            // Counts visible children only, because the answer is a position in the system menu,
            // where hidden items are missing. With a hidden first child, the second child has
            // position 0.
            int32_t position = 0;
            for (TMenuItem* child : item->Items) {
                if (!child->Visible) continue;
                if (IsMnemonicKey(key, child->Caption)) {
                    // The first visible child with this mnemonic decides. If it is disabled, the
                    // result stays 0 and the key does nothing, even if a later child has the same
                    // mnemonic.
                    if (child->Enabled) m.Result = MAKELRESULT(position, MNC_EXECUTE);
                    break;
                }
                ++position;
            }
            return true;
        }
        default: return false;
    }
}

// ---------------------------------------------------------------- TMenu

TMenu::TMenu(TComponent* owner, uint8_t kind) : TComponent(owner), Items(NewMenuItem(kind)) {}

TMenu::~TMenu() {
    MarkDestroying();
    delete Items;
    Items = nullptr;
}

// Deleting an item takes it out of its parent's list, which is what ends the loop; working from
// the end avoids shifting the others. The root item remains.
void TMenu::Clear() {
    while (Items->GetCount()) delete Items->GetItem(Items->GetCount() - 1);
}

namespace {

template <class Match>
TMenuItem* FindDepthFirst(TMenuItem* item, Match&& match) {
    // The item itself is tested before its children, so a search can return the root. Callers for
    // whom the root is no valid answer compare with Items.
    if (match(item)) return item;
    for (TMenuItem* child : item->Items)
        if (TMenuItem* found = FindDepthFirst(child, match)) return found;
    return nullptr;
}

}  // namespace

TMenuItem* TMenu::FindItemByPoolId(uint16_t command) const {
    return FindDepthFirst(Items, [command](TMenuItem* i) { return i->Command == command; });
}

TMenuItem* TMenu::FindItemByHandle(HMENU handle) const {
    if (!handle) return nullptr;
    return FindDepthFirst(Items, [handle](TMenuItem* i) { return i->Handle == handle; });
}

bool TMenu::DispatchCommand(uint16_t command) {
    TMenuItem* item = FindItemByPoolId(command);
    if (!item || item == Items) return false;
    item->Click();
    return true;
}

// Runs the click handler of the item whose sub-menu is about to open, so that it can update its
// children. The root counts here as well: for a popup menu its handler is DoPopup.
bool TMenu::DispatchPopup(HMENU menu) {
    TMenuItem* item = FindItemByHandle(menu);
    if (!item) return false;
    item->Click();
    return true;
}

void TMenu::ApplyBackground() {
    // One brush per colour the menus were ever given, kept for the run:
    // menus made earlier may still paint with an older one.
    static std::vector<std::pair<COLORREF, HBRUSH>> brushes;
    const COLORREF colour = UIColours().MenuBackground;
    auto it = std::find_if(brushes.begin(), brushes.end(), [colour](const auto& b) { return b.first == colour; });
    if (it == brushes.end()) it = brushes.insert(brushes.end(), {colour, CreateSolidBrush(colour)});
    MENUINFO info;
    info.fMask = MIM_BACKGROUND | MIM_APPLYTOSUBMENUS;
    info.hbrBack = it->second;
    SetMenuInfo(GetHandle(), &info);
}

// ---------------------------------------------------------------- TPopupMenu

TPopupMenu::TPopupMenu(TComponent* owner) : TMenu(owner, 0) {
    // Ties the opening of the root menu to DoPopup, which DispatchPopup reaches through Click.
    Items->OnClick = {static_cast<TNotifyMethod::TCode>(&TPopupMenu::DoPopup), this};
    PopupMenus().push_back(this);
}

TPopupMenu::~TPopupMenu() {
    auto& list = PopupMenus();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (PopupComponent == lastPopupComponent) lastPopupComponent = nullptr;
}

// Lets the handler change the items first and then brings an existing system menu in line with
// them. It runs from Popup and again when the root's WM_INITMENUPOPUP is dispatched, so an OnPopup
// handler must bear repeated calls.
void TPopupMenu::DoPopup(TObject*) {
    OnPopup(this);
    Items->RebuildHandle();
}

// Estimates the size of the menu from its items before it is shown and moves the wanted point so
// that it fits into the work area.
POINT TPopupMenu::PopupPosition(int32_t x, int32_t y) {
    int32_t total = 0, column = 0, height = 0, columnHeight = 0;
    const int32_t margin = SharedMetrics().PopupItemMargin;
    HWND window = PopupListWindow();
    HDC dc = GetDC(window);
    HGDIOBJ oldFont = dc ? SelectObject(dc, MenuFontOf(false)) : nullptr;
    for (TMenuItem* item : Items->Items) {
        if (!item->Visible) continue;
        int32_t w = 0, h = 0;
        if (dc) item->MeasureItem(dc, w, false, h);
        // A break closes the current column: its width goes into total, its height competes for
        // the tallest, and this item starts the next column. With margin 2, items 50 and 80 wide
        // form a column of 84; a break item 60 wide then adds ScaleUI(6) + 84 to total and starts
        // again at 60.
        if (item->Break) {
            total += ScaleUI(6) + column;
            column = w;
            height = std::max(height, ScaleUI(6) + columnHeight);
            columnHeight = h;
        } else {
            column = std::max(column, w + 2 * margin);
            columnHeight += h;
        }
    }
    if (dc) {
        SelectObject(dc, oldFont);
        ReleaseDC(window, dc);
    }
    total += ScaleUI(10) + column;
    height = std::max(height, ScaleUI(6) + columnHeight);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // With a work area ending at 1920 and a total of 200, a wanted x of 1800 becomes 1720.
    x = std::min(x, work.right - total);
    if (PopupComponent) {
        const int32_t clientTop = PopupComponent->ClientToScreen(POINT{0, 0}).y;
        // Flips the menu above the component when it would pass the bottom and there is room
        // above. With a work area from 0 to 1000, a height of 200, y 900 and a client top of 870,
        // the menu starts at 670. Without a PopupComponent y stays as given.
        if (clientTop - work.top > height && y + height > work.bottom) y = clientTop - height;
    }
    return POINT{x, y};
}

void TPopupMenu::Popup(int32_t x, int32_t y) {
    auto alive = std::make_shared<bool>(true);
    // Must come first: the handler may fill an empty menu, and both the test for items and the
    // measuring in PopupPosition need the final list.
    DoPopup(this);
    if (Items->Items.empty()) return;
    POINT at = PopupPosition(x, y);
    ApplyBackground();
    // The shared window is named as the receiver, so the menu's messages arrive in PopupListProc.
    TrackPopupMenu(Items->GetHandle(), TPM_RIGHTBUTTON, at.x, at.y, 0, PopupListWindow(), nullptr);
}

namespace {

void PopupListProc(TMessage& m) {
    auto defaultHandling = [&] { m.Result = DefWindowProcW(popupWindow, m.Msg, m.WParam, m.LParam); };
    // A copy, because a handler may create or destroy popup menus and so change the registered
    // list during a loop.
    std::vector<TPopupMenu*> menus = PopupMenus();
    switch (m.Msg) {
        case WM_COMMAND:
            // The pool gives no two living items the same id, so the first menu that knows the id
            // is the right one. A handled message returns without default handling.
            for (TPopupMenu* menu : menus)
                if (menu->DispatchCommand(LOWORD(m.WParam))) return;
            break;
        case WM_ENTERIDLE:
            if (PopupMenuIdleHook) PopupMenuIdleHook();
            break;
        case WM_MEASUREITEM:
        case WM_DRAWITEM:
        case WM_MENUCHAR:
            for (TPopupMenu* menu : menus)
                if (HandleMenuMessage(*menu, popupWindow, m)) return;
            break;
        case WM_INITMENUPOPUP:
            for (TPopupMenu* menu : menus)
                if (menu->DispatchPopup(reinterpret_cast<HMENU>(m.WParam))) return;
            break;
        case WM_ENTERMENULOOP: inMenuLoop = true; break;
        case WM_EXITMENULOOP:
            for (TPopupMenu* menu : menus) {
                if (!menu->PopupComponent) continue;
                menu->PopupComponent->Invalidate();
                // PopupComponent holds for one showing and must be set again before the next. Its
                // last value moves to lastPopupComponent, where LastPopupComponent still finds it
                // after the menu has closed.
                lastPopupComponent = menu->PopupComponent;
                menu->PopupComponent = nullptr;
            }
            inMenuLoop = false;
            break;
        default: break;
    }
    defaultHandling();
}

}  // namespace

// ---------------------------------------------------------------- shortcuts

uint16_t ShortCut(uint16_t key, TShiftState shift) {
    // A code above 255 would run into the modifier bits, so the answer is 0.
    if (key & 0xFF00) return 0;
    uint16_t value = key;
    if (shift & ssShift) value += 0x2000;
    if (shift & ssCtrl) value += 0x4000;
    if (shift & ssAlt) value += 0x8000;
    return value;
}

// Asks the keyboard layout for the key's name and, when there is none, falls back to the character
// the key produces. The result can be empty.
std::string KeyName(uint16_t key) {
    UINT scan = MapVirtualKeyExW(key, 0, GetKeyboardLayout(0));
    if (scan) {
        char16_t buffer[256] = {};
        // GetKeyNameTextW expects the scan code from bit 16 up, as in the lParam of a key message.
        int length = GetKeyNameTextW(LONG(scan << 16), buffer, 255);
        if (length > 0) return Utf16ToUtf8(std::u16string_view(buffer, size_t(std::min(length, 255))));
    }
    if (!key) return {};
    UINT c = MapVirtualKeyExW(key, 2, GetKeyboardLayout(0));
    return c ? Utf16ToUtf8(std::u16string(1, char16_t(c & 0xFFFF))) : std::string();
}

std::string ShortCutToText(uint16_t shortCut) {
    const uint16_t key = shortCut & 0xFF;
    std::string text;
    switch (key) {
        case 8: text = "BkSp"; break;
        case 9: text = "Tab"; break;
        case 13: text = "Enter"; break;
        case 19: text = "Pause"; break;
        case 27: text = "Esc"; break;
        case 32: text = "Space"; break;
        case 33: text = "PgUp"; break;
        case 34: text = "PgDn"; break;
        case 35: text = "End"; break;
        case 36: text = "Home"; break;
        case 37: text = "Left"; break;
        case 38: text = "Up"; break;
        case 39: text = "Right"; break;
        case 40: text = "Down"; break;
        case 45: text = "Ins"; break;
        case 46: text = "Del"; break;
        case 12: text = "5 (NumPad)"; break;
        case 106: text = "*"; break;
        case 107: text = "+"; break;
        case 109: text = "-"; break;
        case 111: text = "/"; break;
        default:
            if ((key >= 48 && key <= 57) || (key >= 65 && key <= 90))
                text = std::string(1, char(key));
            else if (key >= 96 && key <= 105)
                text = std::string(1, char('0' + key - 96));
            else if (key >= 112 && key <= 135)
                text = "F" + std::to_string(key - 111);
            else
                text = KeyName(key);
    }
    // A key without a name gives no text at all, even if modifiers are set.
    if (text.empty()) return {};
    // Adds the suffix to the keypad's digits and to its four operators named above: code 101
    // becomes "5" and then "5 (NumPad)". Code 12 already has it in its text.
    if (key >= 96 && key <= 111 && key != 108 && key != 110) text += " (NumPad)";
    // Each prefix goes in front of the previous one, so 0xE041 reads "Ctrl+Alt+Shift+A".
    if (shortCut & 0x2000) text = "Shift+" + text;
    if (shortCut & 0x8000) text = "Alt+" + text;
    if (shortCut & 0x4000) text = "Ctrl+" + text;
    return text;
}

// ---------------------------------------------------------------- menu data

bool ValidateMenuData(std::span<const uint8_t> data) {
    std::vector<bool> itemAtLevel{false};
    size_t pos = 0;
    while (pos < data.size()) {
        const uint8_t b = data[pos];
        if (b == 254) {
            // Children need an item on the current level to belong to, and the depth is limited
            // because the trees are walked recursively.
            if (!itemAtLevel.back() || int32_t(itemAtLevel.size()) >= kMaxMenuDataDepth) return false;
            itemAtLevel.push_back(false);
            ++pos;
        } else if (b == 255) {
            if (itemAtLevel.size() == 1) return false;  // closes a level never opened
            itemAtLevel.pop_back();
            ++pos;
        } else {
            // An item takes 1 + b + 4 bytes, so "Open" needs 9. Comparing with the bytes that
            // remain avoids reading past the end.
            if (data.size() - pos < size_t(b) + 5) return false;
            itemAtLevel.back() = true;
            pos += size_t(b) + 5;
        }
    }
    return true;
}

namespace {

int32_t ReadInt32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

int32_t sharedLoadDepth = 0;

}  // namespace

bool ReadMenuData(TMenuItem* parent, std::span<const uint8_t> data, const TMenuSources* sources) {
    // Everything is checked before the first item is added, so bad data leaves the parent
    // unchanged. The loop below relies on the check when it takes the last child and when it pops
    // a level.
    if (!parent || !ValidateMenuData(data)) return false;
    std::vector<TMenuItem*> levels{parent};
    std::vector<std::pair<TMenuItem*, int32_t>> shared;
    size_t pos = 0;
    while (pos < data.size()) {
        const uint8_t b = data[pos];
        if (b == 254) {
            levels.push_back(levels.back()->Items.back());
            ++pos;
        } else if (b == 255) {
            levels.pop_back();
            ++pos;
        } else {
            TMenuItem* owner = levels.back();
            TMenuItem* item = NewMenuItem(parent->Kind);
            item->Caption.assign(reinterpret_cast<const char*>(data.data() + pos + 1), b);
            item->CommandId = ReadInt32(data.data() + pos + 1 + b);
            owner->Add(item);
            // These two commands take their children from a menu shared under a fixed name.
            // Loading it comes back into this function, and the depth limit of 4 ends the
            // recursion if a shared menu contains such a command again.
            if (sources && (item->CommandId == kPasteOptionsCommand || item->CommandId == kCellAlignmentCommand) &&
                sharedLoadDepth < 4) {
                const bool paste = item->CommandId == kPasteOptionsCommand;
                item->Caption = paste ? "Pa&ste Options" : "Cell Alignment";
                ++sharedLoadDepth;
                LoadMenuInto(item, paste ? "PASTEOPTIONS" : "CELLALIGN", *sources);
                --sharedLoadDepth;
                // Remembers how many children the shared menu supplied; those the data lists
                // afterwards come behind them and are removed at the end.
                shared.push_back({item, item->GetCount()});
            }
            pos += size_t(b) + 5;
        }
    }
    // A shared sub-menu wins over children listed in the data.
    for (auto& [item, count] : shared)
        while (item->GetCount() > count) delete item->GetItem(item->GetCount() - 1);
    return true;
}

// Turns indented text into the bytes that ReadMenuData takes. A line is spaces for the level, the
// caption, and optionally "~" with the id. "File" followed by an indented "Open~300" gives 4,
// "File", four zero bytes, 254, 4, "Open", 44, 1, 0, 0. Any malformed line makes the whole text
// fail.
std::optional<std::vector<uint8_t>> ConvertMenuText(std::string_view text) {
    std::vector<uint8_t> out;
    std::vector<size_t> indents;  // the indentation of each open level
    bool any = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // A semicolon starts a remark wherever it stands, so a caption cannot contain one.
        if (size_t semicolon = line.find(';'); semicolon != std::string_view::npos) line = line.substr(0, semicolon);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) {
            if (end == text.size()) break;
            continue;
        }
        size_t indent = 0;
        while (indent < line.size() && line[indent] == ' ') ++indent;
        // The first item fixes the outermost level at indentation 0, and as no indentation is
        // smaller, that level stays open to the end.
        if (!any) {
            if (indent != 0) return std::nullopt;  // children of no item
            indents.push_back(0);
        } else if (indent > indents.back()) {
            if (int32_t(indents.size()) >= kMaxMenuDataDepth) return std::nullopt;
            out.push_back(254);
            indents.push_back(indent);
        } else {
            // One closing byte for each level left: from levels 0, 2 and 4 back to 0 gives two.
            // With levels 0 and 4, an indentation of 2 closes one level and is then refused.
            while (indent < indents.back()) {
                indents.pop_back();
                out.push_back(255);
                if (indents.empty()) return std::nullopt;
            }
            // An indentation between two open levels belongs to neither.
            if (indent != indents.back()) return std::nullopt;
        }
        std::string_view rest = line.substr(indent);
        std::string_view caption = rest;
        int32_t id = 0;
        if (size_t tilde = rest.find('~'); tilde != std::string_view::npos) {
            caption = rest.substr(0, tilde);
            std::string_view number = rest.substr(tilde + 1);
            while (!number.empty() && (number.front() == ' ' || number.front() == '\t')) number.remove_prefix(1);
            while (!number.empty() && (number.back() == ' ' || number.back() == '\t')) number.remove_suffix(1);
            // from_chars accepts a minus but no plus, so the plus is removed first. What remains
            // must be a complete number that fits into 32 bits.
            if (!number.empty() && number.front() == '+') number.remove_prefix(1);
            auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), id);
            if (number.empty() || ec != std::errc() || p != number.data() + number.size()) return std::nullopt;
        }
        // Lengths 254 and 255 would be read as level marks, hence the limit of 253 bytes.
        if (caption.empty() || caption.size() > 253) return std::nullopt;
        out.push_back(uint8_t(caption.size()));
        out.insert(out.end(), caption.begin(), caption.end());
        for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(uint32_t(id) >> shift));
        any = true;
        if (end == text.size()) break;
    }
    return out;
}

bool LoadMenuText(TMenu* menu, std::string_view name, const TMenuSources& sources) {
    if (sources.PackText) {
        if (std::optional<std::string> text = sources.PackText(name)) {
            // Text that does not convert is passed over in favour of the resource. Text without
            // any item counts as loaded and adds nothing, while an empty resource is a failure.
            if (auto data = ConvertMenuText(*text); data && ValidateMenuData(*data))
                return ReadMenuData(menu->Items, *data, &sources);
        }
    }
    if (!sources.Resource) return false;
    std::span<const uint8_t> data = sources.Resource(name);
    return !data.empty() && ReadMenuData(menu->Items, data, &sources);
}

bool LoadMenuInto(TMenuItem* item, std::string_view name, const TMenuSources& sources) {
    TMenu loaded(nullptr, item->Kind);
    if (!LoadMenuText(&loaded, name, sources)) return false;
    // A copy of the list, because Insert removes each item from the temporary menu's root while
    // the loop runs. The items move in front of existing children in their order, and the
    // temporary menu then dies without them.
    std::vector<TMenuItem*> items = loaded.Items->Items;
    for (size_t i = 0; i < items.size(); ++i) item->Insert(int32_t(i), items[i]);
    return true;
}

namespace {

TMenuItem* FindByCommand(TMenuItem* item, int32_t commandId) {
    // Searches backwards and children before their parent, so among items with the same command
    // the last one wins, and a child wins over the item that holds it.
    for (auto it = item->Items.rbegin(); it != item->Items.rend(); ++it)
        if (TMenuItem* found = FindByCommand(*it, commandId)) return found;
    return item->CommandId == commandId ? item : nullptr;
}

}  // namespace

TMenuItem* FindMenuItemByCommand(TMenu* menu, int32_t commandId) {
    // Items converted from text without an id have command 0, so 0 identifies none of them.
    if (!menu || commandId == 0) return nullptr;
    return FindByCommand(menu->Items, commandId);
}

// Copies the item with its whole subtree to the end of parent. The copy has a pool id of its own
// but shares the click handler, which receives the copy as its sender. Fields are copied one by
// one, so a new one has to be added here.
TMenuItem* CloneMenuItem(TMenuItem* parent, const TMenuItem* source) {
    TMenuItem* copy = NewMenuItem(parent->Kind);
    copy->Caption = source->Caption;
    copy->Checked = source->Checked;
    copy->Enabled = source->Enabled;
    copy->Default = source->Default;
    copy->Visible = source->Visible;
    copy->CommandId = source->CommandId;
    copy->OnClick = source->OnClick;
    copy->ImageIndex = source->ImageIndex;
    copy->GlyphIndex = source->GlyphIndex;
    copy->Break = source->Break;
    copy->PlainWhenDisabled = source->PlainWhenDisabled;
    copy->Tag = source->Tag;
    parent->Add(copy);
    for (const TMenuItem* child : source->Items) CloneMenuItem(copy, child);
    return copy;
}

TPopupMenu* CombineMenus(TComponent* owner, std::span<TPopupMenu* const> menus) {
    auto* combined = new TPopupMenu(owner);
    size_t count = menus.size();
    while (count > 0 && !menus[count - 1]) --count;
    for (size_t i = 0; i < count; ++i) {
        TPopupMenu* menu = menus[i];
        if (!menu) {
            combined->Items->InsertSeparator(INT32_MAX);
            continue;
        }
        // Gives each source menu the chance to bring its items up to date before they are cloned.
        // The sources keep their own items.
        menu->OnPopup(menu);
        for (const TMenuItem* item : menu->Items->Items) CloneMenuItem(combined->Items, item);
    }
    return combined;
}

// ---------------------------------------------------------------- classes

namespace {

// The factory that the class tables below hold for creating a component from its class
// information.
template <class T>
TComponent* Make(TComponent* owner) {
    return new T(owner);
}

}  // namespace

const TClassInfo& TMenuItem::ClassInfo() {
    static const TPropInfo props[] = {
            StringSetter<&TMenuItem::SetCaptionProperty>("Caption"),
            OrdinalField<&TMenuItem::Checked>("Checked", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalField<&TMenuItem::Enabled>("Enabled", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalField<&TMenuItem::Default>("Default", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalField<&TMenuItem::Visible>("Visible", TPropKind::Enumeration, &kBooleanEnum),
            OrdinalField<&TMenuItem::CommandId>("CommandId"),
            EventField<&TMenuItem::OnClick>("OnClick"),
    };
    static const TClassInfo info{"TMenuItem", &TComponent::ClassInfo(), props, {}, {}, &Make<TMenuItem>};
    return info;
}

const TClassInfo& TMenu::ClassInfo() {
    // No factory is given here, unlike for the main and popup menus, which choose the kind of
    // their root item.
    static const TClassInfo info{"TMenu", &TComponent::ClassInfo()};
    return info;
}

const TClassInfo& TMainMenu::ClassInfo() {
    static const TClassInfo info{"TMainMenu", &TMenu::ClassInfo(), {}, {}, {}, &Make<TMainMenu>};
    return info;
}

const TClassInfo& TPopupMenu::ClassInfo() {
    static const TPropInfo props[] = {EventField<&TPopupMenu::OnPopup>("OnPopup")};
    static const TClassInfo info{"TPopupMenu", &TMenu::ClassInfo(), props, {}, {}, &Make<TPopupMenu>};
    return info;
}

}  // namespace vlx
