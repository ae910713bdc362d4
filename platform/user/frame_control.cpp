// Frame controls in the classic 3-D look (buttons, check boxes, radio
// buttons, menu glyphs, scroll arrows, caption buttons) and the glyphs of
// the "Marlett" face that menus and controls draw with. Glyphs are drawn
// as text in the program's own "Marlett" face (an outline font), scaled to
// the box they fill, so they stay sharp at any size.

#include <algorithm>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/text_api.h"
#include "platform/user/menu_manager.h"
#include "platform/user/user_api.h"

namespace vlx::platform::user {

namespace {

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

void FillDot(HDC hdc, const RECT& box, double radius, COLORREF color) {
    const int side = std::max(1, std::min(Width(box), Height(box)));
    const int cx = box.left + Width(box) / 2, cy = box.top + Height(box) / 2;
    const int r = std::max(1, int(radius * side + 0.5));
    HBRUSH brush = CreateSolidBrush(color);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    // Ellipse leaves out the right and bottom edge of its bounds, so the + 1 keeps the dot
    // symmetric about (cx, cy).
    Ellipse(hdc, cx - r, cy - r, cx + r + 1, cy + r + 1);
    // The old pen and brush go back first, because a GDI object must not be deleted while it is
    // selected into a device context.
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

// Classic check box and radio faces.
void DrawCheckBox(HDC hdc, const RECT& r, UINT state) {
    // The side is the largest multiple of 13 that fits, so the box grows in whole steps: a shorter
    // side of 30 gives 26, and 20 gives 13. Below 13 the outer min wins, so 10 stays 10.
    const int side = std::min({Width(r), Height(r), 13 * std::max(1, std::min(Width(r), Height(r)) / 13)});
    RECT box{r.left + (Width(r) - side) / 2, r.top + (Height(r) - side) / 2, 0, 0};
    box.right = box.left + side;
    box.bottom = box.top + side;
    const bool grey = (state & (DFCS_INACTIVE | DFCS_PUSHED)) != 0;
    FillRect(hdc, &box, GetSysColorBrush(grey ? COLOR_BTNFACE : COLOR_WINDOW));
    RECT edge = box;
    if (state & DFCS_FLAT) {
        FrameRect(hdc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
        DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT);
    }
    if (!(state & DFCS_CHECKED)) return;
    // Two pixels on each side keep the mark clear of the sunken edge.
    RECT inner = box;
    InflateRect(&inner, -2, -2);
    // Compared as a whole value within the low four bits, which tell the button kinds below the
    // push button apart. A checked third state gets the same grey mark as a disabled box.
    const bool third = (state & 0x000F) == DFCS_BUTTON3STATE;
    const COLORREF mark = GetSysColor((third || (state & DFCS_INACTIVE)) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    DrawMarlettGlyph(hdc, u'a', inner, mark);
}

void DrawRadio(HDC hdc, const RECT& r, UINT state) {
    const int side = std::min(Width(r), Height(r));
    // The largest square that fits, centred in the rectangle.
    const RECT box{r.left + (Width(r) - side) / 2, r.top + (Height(r) - side) / 2,
                   r.left + (Width(r) - side) / 2 + side, r.top + (Height(r) - side) / 2 + side};
    const bool grey = (state & (DFCS_INACTIVE | DFCS_PUSHED)) != 0;
    // The ring is what remains visible of a larger disc under a smaller one, so the order matters.
    // With side 12 the radii are 6 and 5, which leaves one pixel of shadow colour.
    FillDot(hdc, box, 0.5, GetSysColor(COLOR_BTNSHADOW));
    // The max with 2 avoids a division by zero and keeps the radius from going negative for a side
    // of 0 or 1.
    FillDot(hdc, box, 0.5 - 1.0 / std::max(side, 2), GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW));
    if (state & DFCS_CHECKED) DrawMarlettGlyph(hdc, u'i', box, GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
}

// The face of a push button or of the buttons that hold glyphs; shrinks
// `r` to the content area.
void DrawButtonFace(HDC hdc, RECT& r, UINT state) {
    if (!(state & DFCS_TRANSPARENT)) FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // The frame is drawn from a copy at full size, while `r` itself is inset below by the
    // thickness of that frame.
    RECT edge = r;
    if (state & DFCS_FLAT) {
        FrameRect(hdc, &edge, GetSysColorBrush((state & DFCS_PUSHED) ? COLOR_BTNSHADOW : COLOR_BTNTEXT));
        InflateRect(&r, -1, -1);
    } else if (state & (DFCS_PUSHED | DFCS_CHECKED)) {
        // A checked button looks pressed even when it is not being pushed.
        DrawEdge(hdc, &edge, EDGE_SUNKEN, BF_RECT);
        InflateRect(&r, -2, -2);
        // The content moves one pixel right and down with the press. For a 16 x 16 button at the
        // origin the raised content is (2, 2, 14, 14) and the pressed one (3, 3, 15, 15).
        OffsetRect(&r, 1, 1);
    } else {
        DrawEdge(hdc, &edge, EDGE_RAISED, BF_RECT);
        InflateRect(&r, -2, -2);
    }
}

// Takes the rectangle by value, so the shrinking done by DrawButtonFace does not reach the caller.
void DrawGlyphButton(HDC hdc, RECT r, UINT state, char16_t glyph) {
    DrawButtonFace(hdc, r, state);
    RECT g = r;
    // The glyph keeps a margin of a sixth of the content, at least one pixel: content 12 wide
    // gives a margin of 2 and a glyph box of 8.
    InflateRect(&g, -std::max(1, Width(r) / 6), -std::max(1, Height(r) / 6));
    if (state & DFCS_INACTIVE) {
        // The disabled look is embossed: a highlight copy one pixel down and right goes first,
        // then the grey glyph covers most of it.
        RECT shadow = g;
        OffsetRect(&shadow, 1, 1);
        DrawMarlettGlyph(hdc, glyph, shadow, GetSysColor(COLOR_3DHIGHLIGHT));
        DrawMarlettGlyph(hdc, glyph, g, GetSysColor(COLOR_GRAYTEXT));
    } else {
        DrawMarlettGlyph(hdc, glyph, g, GetSysColor(COLOR_BTNTEXT));
    }
}

}  // namespace

void DrawMarlettGlyph(HDC hdc, char16_t ch, const RECT& box, COLORREF color) {
    const int side = std::min(Width(box), Height(box));
    // An empty or inverted box draws nothing. This also keeps a height of 0 from CreateFontW,
    // which would take it as a request for a default size.
    if (side <= 0) return;
    // A negative height asks for the character height rather than the cell height, so the em
    // square matches the shorter side of the box.
    HFONT font = CreateFontW(-side, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_CHARACTER_PRECIS,
                             CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, u"Marlett");
    if (!font) return;
    HGDIOBJ oldFont = SelectObject(hdc, font);
    const COLORREF oldColor = SetTextColor(hdc, color);
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    // DrawTextW positions text correctly only with this alignment, whatever the caller had set.
    // The old value is restored below with the other settings.
    const UINT oldAlign = SetTextAlign(hdc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    RECT r = box;
    // The length is given as 1 because `ch` is a single unit without a terminator. DT_NOCLIP lets
    // a glyph reach past the box instead of being cut.
    DrawTextW(hdc, &ch, 1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX);
    SetTextAlign(hdc, oldAlign);
    SetBkMode(hdc, oldMode);
    SetTextColor(hdc, oldColor);
    SelectObject(hdc, oldFont);
    DeleteObject(font);
}

}  // namespace vlx::platform::user

using namespace vlx::platform;
using namespace vlx::platform::user;

// Answers FALSE for a null argument, an unknown type or an unknown caption button. The caller's
// rectangle changes only for a push button with DFCS_ADJUSTRECT, where it becomes the content
// area.
BOOL DrawFrameControl(HDC hdc, RECT* rect, UINT type, UINT state) {
    if (!hdc || !rect) return FALSE;
    RECT r = *rect;
    // The low byte picks the control within its type; flags such as DFCS_PUSHED and DFCS_INACTIVE
    // lie above it and stay in `state`.
    const UINT kind = state & 0x00FF;
    switch (type) {
        case DFC_BUTTON:
            if (kind & DFCS_BUTTONPUSH) {
                DrawButtonFace(hdc, r, state);
                if (state & DFCS_ADJUSTRECT) *rect = r;
                return TRUE;
            }
            if (kind & DFCS_BUTTONRADIO) {
                DrawRadio(hdc, r, state);
                return TRUE;
            }
            if (kind == DFCS_BUTTONRADIOIMAGE || kind == DFCS_BUTTONRADIOMASK) {
                DrawRadio(hdc, r, state);
                return TRUE;
            }
            // Whatever is neither a push button nor a radio button ends here, the three-state box
            // included.
            DrawCheckBox(hdc, r, state);
            return TRUE;
        case DFC_MENU:
        case DFC_POPUPMENU: {
            // A black glyph on white, as a mask for the caller to blend.
            FillRect(hdc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            // Kinds without a case of their own fall back to u'8'; the right arrow is handled
            // separately just below.
            const char16_t glyph = kind == DFCS_MENUCHECK ? u'a' : kind == DFCS_MENUBULLET ? u'h' : u'8';
            if (kind == DFCS_MENUARROWRIGHT) {
                DrawMarlettGlyph(hdc, u'3', r, RGB(0, 0, 0));
                return TRUE;
            }
            DrawMarlettGlyph(hdc, glyph, r, RGB(0, 0, 0));
            return TRUE;
        }
        case DFC_SCROLL: {
            if (kind == DFCS_SCROLLSIZEGRIP) {
                FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
                HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHIGHLIGHT));
                HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
                HGDIOBJ old = SelectObject(hdc, dark);
                // Diagonal pairs spread from the bottom right corner every four pixels, each light
                // line next to its dark one on the upper left. A 16 x 16 box gets d = 3, 7, 11 and
                // 15. LineTo leaves out its end point, so ending at r.right still stays inside the
                // box.
                for (int d = 3; d < std::min(Width(r), Height(r)); d += 4) {
                    SelectObject(hdc, dark);
                    MoveToEx(hdc, r.right - d, r.bottom - 1, nullptr);
                    LineTo(hdc, r.right, r.bottom - d - 1);
                    SelectObject(hdc, light);
                    MoveToEx(hdc, r.right - d - 1, r.bottom - 1, nullptr);
                    LineTo(hdc, r.right, r.bottom - d - 2);
                }
                // Takes the last used pen out of the device context, so that both can be deleted.
                SelectObject(hdc, old);
                DeleteObject(light);
                DeleteObject(dark);
                return TRUE;
            }
            // Indexed by the DFCS_SCROLL* kind. Kinds past the table get u'6' instead of reading
            // beyond its end.
            static constexpr char16_t kArrows[] = {u'5', u'6', u'3', u'4', u'6', u'6'};
            DrawGlyphButton(hdc, r, state, kind < 6 ? kArrows[kind] : u'6');
            return TRUE;
        }
        case DFC_CAPTION: {
            static constexpr char16_t kGlyphs[] = {u'r', u'0', u'1', u'2', u's'};
            // Bounds the index into the five glyphs before anything is painted.
            if (kind > DFCS_CAPTIONHELP) return FALSE;
            DrawGlyphButton(hdc, r, state, kGlyphs[kind]);
            return TRUE;
        }
        default: return FALSE;
    }
}
