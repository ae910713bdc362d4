// The look of menus: measuring and placing items of popups and bars, and
// painting them in the classic 3-D look with the system colours. Owner-drawn
// items are measured and drawn by the window that owns the menu.

#include <algorithm>
#include <climits>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/text_api.h"
#include "platform/user/menu_manager.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

namespace vlx::platform::user {

namespace {

// Measures menu items, gives them rectangles and paints them, both for popups and for a window's
// bar. Layout comes first: LayoutPopup and LayoutMenuBar fill in sizes and rectangles, which
// painting and PopupItemAt then read. Two flags cache that work, Measured on an item and
// LayoutValid on a menu, so a changed item keeps its old size until its Measured flag is cleared.
// Popup rectangles are client coordinates before scrolling, while bar rectangles use the
// coordinates of the bar passed in. Owner-drawn items send messages while being measured and
// drawn, so the owner's code can run in the middle of either pass.
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Widths of the popup's columns around the text: the check mark before it,
// the sub-menu arrow after it, the gap before the text after a TAB.
int CheckColumn() { return GetSystemMetrics(SM_CXMENUCHECK) + 4; }
int ArrowColumn() { return GetSystemMetrics(SM_CXMENUCHECK) + 2; }
// Added to the width the owner answers to WM_MEASUREITEM; the height gets nothing extra. With a
// check mark 13 wide, an answer of 100 becomes 112.
int OwnerDrawAddition() { return GetSystemMetrics(SM_CXMENUCHECK) - 1; }
constexpr int kTabGap = 16;
// Put on both sides of a bar item's text, so text 30 wide makes an item 44 wide. A separator in
// the bar gets one pad as its whole width.
constexpr int kBarPad = 7;
// Lies between two popup columns. PaintPopup centres the two-pixel etched line of MFT_MENUBARBREAK
// in it.
constexpr int kColumnGap = 4;

int ItemHeight() { return GetSystemMetrics(SM_CYMENUSIZE); }
// Half a row, but at least 4 so that the etched line keeps some space around it: a row of 19 gives
// 9, a row of 6 gives 4.
int SeparatorHeight() { return std::max(ItemHeight() / 2, 4); }

// A memory DC for measuring text, kept for the thread.
HDC MeasureDC() {
    // Made at the thread's first measurement and shared by later ones. Callers must put the old
    // font back, or a font that MenuFont wants to delete would still be selected here.
    thread_local HDC dc = CreateCompatibleDC(nullptr);
    return dc;
}

// The items an MDI frame's bar holds for its maximised child: the child's
// system menu (its icon) and its minimise, restore and close buttons.
bool IsSystemBitmap(const TMenuItem& item) {
    // The bitmap field can hold a small predefined number instead of a real handle, so it is
    // compared as an integer. Both 0 and HBMMENU_CALLBACK, which is -1, fall outside the range.
    const auto b = reinterpret_cast<intptr_t>(item.Bitmap);
    return (item.Type & MFT_BITMAP) && b >= 1 && b <= 11;
}

// For HBMMENU_SYSTEM the item's Data holds the child window's handle, and its small icon is asked
// for at each paint. Other values become a caption button, and `pushed` affects those buttons
// alone.
void PaintSystemBitmap(HDC hdc, const TMenuItem& item, const RECT& r, bool pushed) {
    RECT box = r;
    InflateRect(&box, -1, -2);
    const auto b = reinterpret_cast<intptr_t>(item.Bitmap);
    if (item.Bitmap == HBMMENU_SYSTEM) {
        const auto hwnd = reinterpret_cast<HWND>(item.Data);
        HICON icon = IsWindow(hwnd) ? reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL2, 0)) : nullptr;
        // The icon is a centred square as large as the shorter side allows: a box 18 by 14 gives a
        // 14 pixel icon moved 2 pixels in from the left.
        const int size = std::min(Width(box), Height(box));
        if (icon) {
            DrawIconEx(hdc, box.left + (Width(box) - size) / 2, box.top + (Height(box) - size) / 2, icon, size, size, 0,
                       nullptr, DI_NORMAL);
        } else {
            // Without an icon a tiny window is drawn from system colours: a framed rectangle with
            // a caption strip on top. The strip is painted last so that it covers the frame's
            // upper edge.
            RECT frame{box.left + (Width(box) - size) / 2, box.top + (Height(box) - size) / 2, 0, 0};
            frame.right = frame.left + size;
            frame.bottom = frame.top + size;
            InflateRect(&frame, -2, -2);
            FillRect(hdc, &frame, GetSysColorBrush(COLOR_WINDOW));
            FrameRect(hdc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
            RECT caption{frame.left, frame.top, frame.right, frame.top + std::max(2, Height(frame) / 4)};
            FillRect(hdc, &caption, GetSysColorBrush(COLOR_ACTIVECAPTION));
        }
        return;
    }
    const UINT kind = b == 2 ? DFCS_CAPTIONRESTORE : b == 3 ? DFCS_CAPTIONMIN : DFCS_CAPTIONCLOSE;
    DrawFrameControl(hdc, &box, DFC_CAPTION, kind | (pushed ? DFCS_PUSHED : 0));
}

// The owner fills unsigned fields, so a negative size arrives as a huge number. 0xFFFFFFFF is read
// back as -1 and becomes 0, while large values stop at kMaxMenuItemSize.
int Clamped(UINT v) {
    const int64_t s = int32_t(v);
    return int(std::clamp<int64_t>(s, 0, kMaxMenuItemSize));
}

// The text before and after the first TAB.
std::pair<std::u16string_view, std::u16string_view> SplitTab(const std::u16string& text) {
    // Both parts are views into `text` and hold only while that string stays unchanged. Later TABs
    // remain in the second part: "A\tB\tC" gives "A" and "B\tC".
    const size_t tab = text.find(u'\t');
    if (tab == std::u16string::npos) return {text, {}};
    return {std::u16string_view(text).substr(0, tab), std::u16string_view(text).substr(tab + 1)};
}

// DT_CALCRECT makes DrawTextW size the rectangle without drawing. The font selected in `hdc`
// decides the result, and a mnemonic's & takes no width because DrawTextW handles it as a prefix.
SIZE TextSize(HDC hdc, std::u16string_view text) {
    if (text.empty()) return SIZE{0, 0};
    RECT r{0, 0, 0, 0};
    DrawTextW(hdc, text.data(), int(text.size()), &r, DT_SINGLELINE | DT_CALCRECT | DT_NOCLIP);
    return SIZE{Width(r), Height(r)};
}

void MeasureOwnerDrawn(TMenuItem& item, HWND owner, bool bar) {
    MEASUREITEMSTRUCT mis;
    mis.CtlType = ODT_MENU;
    mis.itemID = item.Id;
    // The height is filled in before the message goes out, so an owner that leaves this field
    // alone gets a normal row.
    mis.itemHeight = UINT(bar ? GetSystemMetrics(SM_CYMENU) - 1 : ItemHeight());
    mis.itemData = item.Data;
    if (owner && IsWindow(owner)) SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    item.Size = SIZE{Clamped(mis.itemWidth) + OwnerDrawAddition(), Clamped(mis.itemHeight)};
    item.TabWidth = 0;
}

void MeasurePopupItem(TMenuItem& item, HWND owner) {
    if (item.Measured) return;
    // Set before the owner is asked, so a nested layout started from its WM_MEASUREITEM handler
    // does not ask about this item again.
    item.Measured = true;
    if (item.IsOwnerDraw()) return MeasureOwnerDrawn(item, owner, false);
    if (item.IsSeparator()) {
        // Width 0 keeps a separator from widening its column; LayoutPopup later stretches its
        // rectangle to the column's full width.
        item.Size = SIZE{0, SeparatorHeight()};
        return;
    }
    HDC hdc = MeasureDC();
    // The default item is drawn bold, so it must be measured bold too, or its text could run past
    // the width reserved here.
    HGDIOBJ old = SelectObject(hdc, MenuFont((item.State & MFS_DEFAULT) != 0));
    const auto [before, after] = SplitTab(item.Text);
    // A space is measured in place of empty text, so that the item still gets the height of a text
    // line.
    const SIZE main = TextSize(hdc, before.empty() ? std::u16string_view(u" ") : before);
    const SIZE tab = TextSize(hdc, after);
    SelectObject(hdc, old);
    item.TabWidth = tab.cx;
    // With a check mark 13 wide the side columns are 17 and 15. Text of 40 and TAB text of 30 then
    // give 17 + 40 + 16 + 30 + 15 = 118.
    const int width = CheckColumn() + main.cx + (tab.cx ? kTabGap + tab.cx : 0) + ArrowColumn();
    item.Size = SIZE{width, std::max(ItemHeight(), int(main.cy) + 4)};
}

COLORREF Sys(int index) { return GetSysColor(index); }

HBRUSH Background(const TMenu& menu, int fallback) {
    return menu.Background ? menu.Background : GetSysColorBrush(fallback);
}

// Grayed sets both ODS_GRAYED and ODS_DISABLED. A popup reports its selection as ODS_SELECTED,
// while the bar uses ODS_HOTLIGHT for a selected item whose popup is not open.
UINT OwnerDrawState(const TMenuItem& item, bool selected, bool hot, bool noAccel) {
    UINT state = 0;
    if (selected) state |= ODS_SELECTED;
    if (hot) state |= ODS_HOTLIGHT;
    if (item.State & MFS_GRAYED) state |= ODS_GRAYED | ODS_DISABLED;
    if (item.State & MFS_CHECKED) state |= ODS_CHECKED;
    if (item.State & MFS_DEFAULT) state |= ODS_DEFAULT;
    if (noAccel) state |= ODS_NOACCEL;
    return state;
}

// Asks the owner for the whole item each time, with ODA_DRAWENTIRE, and passes the menu handle in
// hwndItem as ODT_MENU requires. The owner may change the DC freely, so callers wrap this in
// SaveDC and RestoreDC.
void SendDrawItem(HWND owner, HMENU menu, const TMenuItem& item, HDC hdc, const RECT& r, UINT state) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_MENU;
    dis.itemID = item.Id;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = reinterpret_cast<HWND>(menu);
    dis.hDC = hdc;
    dis.rcItem = r;
    dis.itemData = item.Data;
    if (owner && IsWindow(owner)) SendMessageW(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
}

// Draws the first part from the left and the TAB text flush right, ending where the arrow column
// begins. Font and background mode must be set by the caller; the text colour is left changed.
void DrawItemText(HDC hdc, const TMenuItem& item, RECT r, COLORREF color, UINT extra) {
    const auto [before, after] = SplitTab(item.Text);
    SetTextColor(hdc, color);
    DrawTextW(hdc, before.data(), int(before.size()), &r, DT_SINGLELINE | DT_VCENTER | extra);
    if (!after.empty()) {
        RECT right = r;
        right.right -= ArrowColumn();
        DrawTextW(hdc, after.data(), int(after.size()), &right, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | extra);
    }
}

// `r` is already shifted for scrolling. Owner-drawn items and separators return early; other items
// are painted from back to front as highlight, check mark, text and arrow.
void PaintPopupItem(TMenu& menu, HWND owner, HDC hdc, const TMenuItem& item, RECT r, bool selected) {
    const bool disabled = item.IsDisabled();
    if (item.IsOwnerDraw()) {
        const int saved = SaveDC(hdc);
        SelectObject(hdc, MenuFont((item.State & MFS_DEFAULT) != 0));
        SetBkColor(hdc, Sys(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
        SetTextColor(hdc, Sys(selected ? COLOR_HIGHLIGHTTEXT : disabled ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        SendDrawItem(owner, menu.Handle, item, hdc, r, OwnerDrawState(item, selected, false, false));
        // The arrow goes on top, through whatever clip region the owner left.
        if (item.SubMenu) {
            const int side = std::min(Height(r), Width(r));
            const RECT box{r.right - side, r.top, r.right, r.bottom};
            DrawMarlettGlyph(hdc, u'8', box, Sys(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        }
        RestoreDC(hdc, saved);
        return;
    }
    if (item.IsSeparator()) {
        // The line sits in the middle of the row: a separator 9 high at top 0 gets the rows from 3
        // up to 5.
        RECT line{r.left + 1, r.top + Height(r) / 2 - 1, r.right - 1, r.top + Height(r) / 2 + 1};
        DrawEdge(hdc, &line, EDGE_ETCHED, BF_TOP);
        return;
    }
    if (selected) FillRect(hdc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    // A disabled item keeps gray text even while selected, which shows that it can be reached with
    // the keys but not chosen.
    const COLORREF text = selected && !disabled ? Sys(COLOR_HIGHLIGHTTEXT)
                          : disabled            ? Sys(COLOR_GRAYTEXT)
                                                : Sys(COLOR_MENUTEXT);
    if (item.State & MFS_CHECKED) {
        // The mark gets a centred square. With a row of 19 and a column of 17 the side is 17, so
        // the box runs from 1 to 18 down the row.
        const int side = std::min(Height(r), CheckColumn());
        const RECT box{r.left + (CheckColumn() - side) / 2, r.top + (Height(r) - side) / 2,
                       r.left + (CheckColumn() + side) / 2, r.top + (Height(r) + side) / 2};
        DrawMarlettGlyph(hdc, (item.Type & MFT_RADIOCHECK) ? u'h' : u'a', box, text);
    }
    RECT t = r;
    t.left += CheckColumn();
    HGDIOBJ oldFont = SelectObject(hdc, MenuFont((item.State & MFS_DEFAULT) != 0));
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    // The engraved look needs the light copy first, one pixel right and down, with the gray text
    // over it. On the selection's highlight the copy is left out.
    if (disabled && !selected) {
        RECT shadow = t;
        OffsetRect(&shadow, 1, 1);
        DrawItemText(hdc, item, shadow, Sys(COLOR_3DHIGHLIGHT), 0);
    }
    DrawItemText(hdc, item, t, text, 0);
    SetBkMode(hdc, oldMode);
    SelectObject(hdc, oldFont);
    if (item.SubMenu) {
        const int side = std::min(Height(r), ArrowColumn());
        const RECT box{r.right - ArrowColumn(), r.top + (Height(r) - side) / 2, r.right - ArrowColumn() + side,
                       r.top + (Height(r) + side) / 2};
        DrawMarlettGlyph(hdc, u'8', box, text);
    }
}

}  // namespace

// Answers a font cached for the thread, which callers must not delete. They should not keep it
// either: when the system's menu font changes, the next call deletes the plain and the bold font
// together.
HFONT MenuFont(bool bold) {
    thread_local HFONT fonts[2] = {nullptr, nullptr};
    thread_local LOGFONTW made{};
    NONCLIENTMETRICSW ncm;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    const LOGFONTW& lf = ncm.lfMenuFont;
    const bool same = lf.lfHeight == made.lfHeight && lf.lfWeight == made.lfWeight &&
                      std::u16string_view(lf.lfFaceName) == std::u16string_view(made.lfFaceName);
    if (!same) {
        for (HFONT& f : fonts)
            if (f) DeleteObject(f), f = nullptr;
        made = lf;
    }
    HFONT& font = fonts[bold ? 1 : 0];
    // Each of the two fonts is made when first asked for, so a thread without default items
    // creates no bold one.
    if (!font) {
        LOGFONTW copy = lf;
        if (bold) copy.lfWeight = FW_BOLD;
        font = CreateFontIndirectW(&copy);
    }
    return font;
}

// The height of the arrow area at the top and bottom of a scrolling popup: a row of 19 gives 9 + 2
// = 11, and small rows still give 8.
int PopupScrollStrip() { return std::max(ItemHeight() / 2 + 2, 8); }

// The first & that is not doubled marks the letter, so "A && &B" answers the folded B. A lone & at
// the end marks nothing, and 0 means no mnemonic. Mnemonic folds the typed character the same way
// before comparing.
char16_t MnemonicOf(const std::u16string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        const std::u16string folded = FoldedName(std::u16string_view(&text[i + 1], 1));
        return folded.size() == 1 ? folded[0] : text[i + 1];
    }
    return 0;
}

void LayoutPopup(TMenu& menu, HWND owner) {
    if (menu.LayoutValid) return;
    for (TMenuItem& item : menu.Items) MeasurePopupItem(item, owner);
    // Columns: an item with a break starts a new one.
    int x = kPopupFrame, columnStart = 0, columnWidth = 0, y = kPopupFrame, height = 0;
    // A column's width is known once its last item has been seen, so left and right are filled in
    // afterwards. Items 118 and 90 wide in one column both get 118.
    auto closeColumn = [&](size_t end) {
        for (size_t i = size_t(columnStart); i < end; ++i) {
            menu.Items[i].Rect.left = x;
            menu.Items[i].Rect.right = x + columnWidth;
        }
        x += columnWidth;
    };
    for (size_t i = 0; i < menu.Items.size(); ++i) {
        TMenuItem& item = menu.Items[i];
        // A break on the very first item is ignored, as it would leave an empty column before it.
        if (i > 0 && (item.Type & (MFT_MENUBREAK | MFT_MENUBARBREAK))) {
            closeColumn(i);
            x += kColumnGap;
            columnStart = int(i);
            columnWidth = 0;
            y = kPopupFrame;
        }
        columnWidth = std::max(columnWidth, int(item.Size.cx));
        item.Rect.top = y;
        item.Rect.bottom = y + item.Size.cy;
        y += item.Size.cy;
        height = std::max(height, y - kPopupFrame);
    }
    closeColumn(menu.Items.size());
    // The extent leaves the frame out on all sides, and PopupSize adds it again. Columns of 118
    // and 80 with the gap of 4 give 202.
    menu.Extent = SIZE{x - kPopupFrame, height};
    menu.LayoutValid = true;
}

// Puts the items in one row that does not wrap. Sizes are kept from earlier calls through
// Measured, but positions are worked out anew, with top and bottom taken from `bar` and not from
// the item's Size.
void LayoutMenuBar(TMenu& menu, TWindow& window, const RECT& bar) {
    HDC hdc = MeasureDC();
    for (TMenuItem& item : menu.Items) {
        if (item.Measured) continue;
        item.Measured = true;
        if (item.IsOwnerDraw()) {
            MeasureOwnerDrawn(item, window.Handle, true);
        } else if (IsSystemBitmap(item)) {
            item.Size = SIZE{GetSystemMetrics(SM_CXMENUSIZE), Height(bar)};
        } else {
            HGDIOBJ old = SelectObject(hdc, MenuFont());
            const SIZE s = TextSize(hdc, SplitTab(item.Text).first);
            SelectObject(hdc, old);
            item.Size = SIZE{item.IsSeparator() ? kBarPad : s.cx + 2 * kBarPad, Height(bar)};
        }
    }
    // Items from the first right-justified one on sit at the bar's right end.
    int64_t rightWidth = 0;
    size_t rightFrom = menu.Items.size();
    for (size_t i = 0; i < menu.Items.size(); ++i)
        if (menu.Items[i].Type & MFT_RIGHTJUSTIFY) {
            rightFrom = i;
            break;
        }
    for (size_t i = rightFrom; i < menu.Items.size(); ++i) rightWidth += menu.Items[i].Size.cx;
    int64_t x = bar.left;
    for (size_t i = 0; i < menu.Items.size(); ++i) {
        TMenuItem& item = menu.Items[i];
        // The right group moves to the bar's end unless it would cover items before it. In a bar
        // from 0 to 300 with items up to 120, a group of 60 starts at 240 and a group of 200 stays
        // at 120.
        if (i == rightFrom) x = std::max<int64_t>(x, bar.right - rightWidth);
        // Sums run in 64 bits and stop at INT_MAX / 2, so many wide items cannot overflow and the
        // rectangles can still be offset to screen positions.
        const int64_t right = std::min<int64_t>(x + item.Size.cx, INT_MAX / 2);
        item.Rect = RECT{int(std::min<int64_t>(x, INT_MAX / 2)), bar.top, int(right), bar.bottom - 1};
        x = right;
    }
    menu.LayoutValid = true;
}

// `p` is in client coordinates, so the layout is shifted just as PaintPopup shifts it: a strip of
// 11 and a scroll of 30 move items by -19. Separators are found too. The caller must sort out
// points on the scroll strips first.
int PopupItemAt(const TMenu& menu, POINT p, int scroll, bool scrolling) {
    const int dy = scrolling ? PopupScrollStrip() - scroll : 0;
    // Items are laid out top to bottom within columns: search by rectangle.
    for (size_t i = 0; i < menu.Items.size(); ++i) {
        const RECT& r = menu.Items[i].Rect;
        if (p.x >= r.left && p.x < r.right && p.y >= r.top + dy && p.y < r.bottom + dy) return int(i);
    }
    return -1;
}

void PaintPopup(TMenu& menu, HWND owner, HDC hdc, const RECT& client, int selected, int scroll, bool scrolling) {
    FillRect(hdc, &client, Background(menu, COLOR_MENU));
    RECT frame = client;
    DrawEdge(hdc, &frame, EDGE_RAISED, BF_RECT);
    const int saved = SaveDC(hdc);
    int dy = 0;
    if (scrolling) {
        const int strip = PopupScrollStrip();
        const RECT up{kPopupFrame, kPopupFrame, client.right - kPopupFrame, kPopupFrame + strip};
        const RECT down{kPopupFrame, client.bottom - kPopupFrame - strip, client.right - kPopupFrame,
                        client.bottom - kPopupFrame};
        DrawMarlettGlyph(hdc, u'5', up, Sys(scroll > 0 ? COLOR_MENUTEXT : COLOR_GRAYTEXT));
        // Content remains below while the part not yet scrolled past exceeds the view. An extent
        // of 500 with a view of 300 keeps the arrow live at scroll 100 and grays it at 200.
        const bool more = menu.Extent.cy - scroll > Height(client) - 2 * kPopupFrame - 2 * strip;
        DrawMarlettGlyph(hdc, u'6', down, Sys(more ? COLOR_MENUTEXT : COLOR_GRAYTEXT));
        // Set after the arrows are drawn, so rows that are half scrolled away cannot paint over
        // the strips.
        IntersectClipRect(hdc, kPopupFrame, up.bottom, client.right - kPopupFrame, down.top);
        dy = strip - scroll;
    } else {
        IntersectClipRect(hdc, kPopupFrame, kPopupFrame, client.right - kPopupFrame, client.bottom - kPopupFrame);
    }
    // The shift turned round: these bounds are in layout coordinates, so rows out of view can be
    // skipped, and their owner is not asked to draw them.
    const int visibleTop = scrolling ? scroll - PopupScrollStrip() : 0;
    const int visibleBottom = visibleTop + Height(client);
    for (size_t i = 0; i < menu.Items.size(); ++i) {
        TMenuItem& item = menu.Items[i];
        if (item.Rect.bottom < visibleTop || item.Rect.top > visibleBottom) continue;
        // Sitting at the frame's top marks the head of a column, so the dividing line is drawn
        // once for the whole column.
        if (i > 0 && (item.Type & MFT_MENUBARBREAK) && item.Rect.top == kPopupFrame) {
            RECT line{item.Rect.left - kColumnGap / 2 - 1, kPopupFrame, item.Rect.left - kColumnGap / 2 + 1,
                      client.bottom - kPopupFrame};
            DrawEdge(hdc, &line, EDGE_ETCHED, BF_LEFT);
        }
        RECT r = item.Rect;
        OffsetRect(&r, 0, dy);
        PaintPopupItem(menu, owner, hdc, item, r, int(i) == selected);
        if (!MenuOf(menu.Handle)) break;  // the owner destroyed the menu while drawing
    }
    RestoreDC(hdc, saved);
}

// The menu handle is read from the window's Id. Without a live menu the bar is just filled, and an
// outdated layout is renewed before painting.
void PaintMenuBar(TWindow& window, HDC hdc, const RECT& bar) {
    TMenu* menu = MenuOf(reinterpret_cast<HMENU>(window.Id));
    FillRect(hdc, &bar, menu ? Background(*menu, COLOR_MENU) : GetSysColorBrush(COLOR_MENU));
    if (!menu) return;
    // Kept by value, because the owner can destroy the menu while drawing and the pointer could
    // then no longer be asked for its handle.
    const HMENU handle = menu->Handle;
    // A first item whose top differs from the bar's shows that the rectangles were made for
    // another position of the bar.
    if (!menu->LayoutValid || menu->Items.empty() || menu->Items.front().Rect.top != bar.top)
        LayoutMenuBar(*menu, window, bar);
    bool open = false;
    const int selected = SelectedBarItem(window.Handle, &open);
    const int saved = SaveDC(hdc);
    IntersectClipRect(hdc, bar.left, bar.top, bar.right, bar.bottom);
    for (size_t i = 0; i < menu->Items.size(); ++i) {
        TMenuItem& item = menu->Items[i];
        RECT r = item.Rect;
        // Items run from left to right, so once one starts beyond the bar the rest do too.
        if (r.left >= bar.right) break;
        const bool isSelected = int(i) == selected || (item.State & MFS_HILITE);
        if (item.IsOwnerDraw()) {
            const int inner = SaveDC(hdc);
            SelectObject(hdc, MenuFont());
            SetBkColor(hdc, Sys(COLOR_MENU));
            SetTextColor(hdc, Sys(item.IsDisabled() ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
            SendDrawItem(window.Handle, handle, item, hdc, r,
                         OwnerDrawState(item, isSelected && open, isSelected && !open, !MenuLoopRunning()));
            RestoreDC(hdc, inner);
            // The owner's drawing code has just run; going on would touch the items of a menu or
            // window that may be gone.
            if (!MenuOf(handle) || window.Destroyed) break;
            continue;
        }
        if (item.IsSeparator()) continue;
        if (IsSystemBitmap(item)) {
            PaintSystemBitmap(hdc, item, r, isSelected && (open || !item.SubMenu));
            continue;
        }
        if (isSelected) {
            RECT edge = r;
            // A selected item is raised while its popup is closed and sunken while it is open. The
            // text then moves one pixel right and down to match the pressed look.
            DrawEdge(hdc, &edge, open ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        }
        RECT t = r;
        if (isSelected && open) OffsetRect(&t, 1, 1);
        HGDIOBJ oldFont = SelectObject(hdc, MenuFont());
        const int oldMode = SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, Sys(item.IsDisabled() ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        const auto before = SplitTab(item.Text).first;
        DrawTextW(hdc, before.data(), int(before.size()), &t, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        SetBkMode(hdc, oldMode);
        SelectObject(hdc, oldFont);
    }
    RestoreDC(hdc, saved);
}

}  // namespace vlx::platform::user
