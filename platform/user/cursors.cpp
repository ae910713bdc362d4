// Cursors and icons, one kind of object: a mask and an optional colour
// bitmap with a hot spot. The standard cursors and icons are drawn here at
// first use and shared; they are never destroyed. Drawing combines the mask
// by AND and the image by XOR, or blends the image by its alpha when it has
// one.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/display/display.h"
#include "platform/gdi/gdi_api.h"
#include "platform/kernel/errors.h"
#include "platform/user/beep.h"
#include "platform/user/input.h"
#include "platform/user/user_api.h"
#include "platform/user/window_manager.h"

using namespace vlx::platform;
using namespace vlx::platform::user;

namespace {

// The record behind every handle here, whether cursor or icon. It owns both bitmaps and frees them
// in its destructor, so it is passed around by shared_ptr: a record copied by value would delete
// the same bitmaps twice. Width and Height are those of the visible picture, so a colourless
// cursor of 32 x 32 has a Mask bitmap of 32 x 64. The two layouts are told apart by Color being
// null, which DrawIconEx relies on when it looks for the image.
struct TIcon {
    bool IsIcon = true;
    POINT Hotspot{};
    int Width = 0;
    int Height = 0;
    HBITMAP Mask = nullptr;   // monochrome; twice the height (AND over XOR) when there is no colour
    HBITMAP Color = nullptr;  // 32-bit, or none
    // Set when at least one pixel has a non-zero alpha byte. DrawIconEx then blends the colour
    // bitmap and leaves the mask out of a normal draw.
    bool HasAlpha = false;
    bool Shared = false;  // a standard one: destroying it does nothing

    // Runs when the last holder lets go, which can be later than DestroyIcon: a draw in progress
    // on another thread still holds the record it looked up.
    ~TIcon() {
        if (Mask) DeleteObject(Mask);
        if (Color) DeleteObject(Color);
    }
};

// Maps handle values to records. Lock covers all the fields. It is not recursive, so code holding
// it must not call Register or IconOf.
struct TIconTable {
    std::mutex Lock;
    std::map<uintptr_t, std::shared_ptr<TIcon>> Icons;
    // Grows by 4 per registration and is never wound back, so the handle of a destroyed icon isn't
    // given to a later one. The first handle is 0x30004, above the 16-bit range of resource ids.
    uintptr_t Next = 0x30000;
    // Entries are only added. They can't go stale, because Destroy leaves shared icons in the
    // table.
    std::map<uintptr_t, HICON> Standard;  // by resource id, cursors and icons apart
};

TIconTable& Table() {
    static TIconTable* table = new TIconTable;  // outlives every static that may draw an icon
    return *table;
}

HICON Register(std::shared_ptr<TIcon> icon) {
    auto& t = Table();
    std::lock_guard lock(t.Lock);
    t.Next += 4;
    t.Icons[t.Next] = std::move(icon);
    return reinterpret_cast<HICON>(t.Next);
}

// Returns a counted reference, so the record outlives the lock and a concurrent destroy. An
// unknown or null handle gives nullptr without setting the last error; callers set it themselves.
std::shared_ptr<TIcon> IconOf(HICON handle) {
    auto& t = Table();
    std::lock_guard lock(t.Lock);
    auto it = t.Icons.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.Icons.end() ? nullptr : it->second;
}

// ---- bitmaps

BITMAPINFO Info32(int width, int height) {
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = width;
    // With a negative height, row 0 is the top one, so pixel (x, y) is at bits[y * width + x].
    // DrawStandard depends on this when it builds the mask.
    bmi.bmiHeader.biHeight = -height;  // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    return bmi;
}

// The pixel memory handed out through `bits` belongs to the bitmap and is gone once the bitmap is
// deleted.
HBITMAP MakeDib32(int width, int height, uint32_t** bits) {
    const BITMAPINFO bmi = Info32(width, height);
    void* p = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
    if (bits) *bits = static_cast<uint32_t*>(p);
    return bitmap;
}

// A copy of a bitmap: monochrome stays monochrome, anything else becomes
// 32-bit with its alpha kept.
HBITMAP CopyBitmap(HBITMAP source, bool* hasAlpha = nullptr) {
    BITMAP bm{};
    // A null handle, a handle that isn't a bitmap and an empty bitmap all give nullptr. Callers
    // must therefore tell "there was no colour bitmap" from "the copy failed" by looking at the
    // source.
    if (!source || !GetObjectW(source, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return nullptr;
    HDC screen = CreateCompatibleDC(nullptr);
    HBITMAP copy = nullptr;
    // `hasAlpha` is not written in this branch, so a monochrome image leaves the caller's flag as
    // it was, false in a fresh TIcon.
    if (bm.bmBitsPixel == 1) {
        copy = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
        HDC from = CreateCompatibleDC(nullptr);
        HGDIOBJ oldFrom = SelectObject(from, source);
        HGDIOBJ oldTo = SelectObject(screen, copy);
        BitBlt(screen, 0, 0, bm.bmWidth, bm.bmHeight, from, 0, 0, SRCCOPY);
        SelectObject(screen, oldTo);
        SelectObject(from, oldFrom);
        DeleteDC(from);
    } else {
        uint32_t* bits = nullptr;
        copy = MakeDib32(bm.bmWidth, bm.bmHeight, &bits);
        BITMAPINFO bmi = Info32(bm.bmWidth, bm.bmHeight);
        if (copy && bits) {
            // Converts from whatever depth the source has, so the code after it deals with one
            // pixel layout only.
            GetDIBits(screen, source, 0, UINT(bm.bmHeight), bits, &bmi, DIB_RGB_COLORS);
            // One non-zero alpha byte is enough. An image whose alpha is 0 throughout would blend
            // to nothing, so it is reported as having none and gets drawn through its mask.
            if (hasAlpha) {
                const size_t n = size_t(bm.bmWidth) * size_t(bm.bmHeight);
                *hasAlpha = std::any_of(bits, bits + n, [](uint32_t px) { return (px >> 24) != 0; });
            }
        }
    }
    DeleteDC(screen);
    return copy;
}

// ---- the standard pictures, drawn at first use

constexpr COLORREF kKey = RGB(255, 0, 254);  // the background, made transparent afterwards

// Draws in a design space of 32 x 32 units and scales to the real size, so one set of coordinates
// serves all system metrics. Scaling is integer division: at Size 48 the design point (10, 1)
// lands on (15, 1).
struct TPainter {
    HDC Dc = nullptr;
    int Size = 32;
    POINT P(int x, int y) const { return POINT{x * Size / 32, y * Size / 32}; }
    // Never less than 1, so thin strokes survive small sizes: a width of 1 at Size 16 comes to 0
    // and is raised to 1.
    int S(int v) const { return std::max(1, v * Size / 32); }

    void Polygon(std::initializer_list<POINT> design, COLORREF fill, COLORREF outline) const {
        std::vector<POINT> pts;
        for (const POINT& p : design) pts.push_back(P(p.x, p.y));
        // The :: is needed, since the member of the same name hides the GDI function. The outline
        // stays one pixel wide at every size, unlike the widths in Lines and Ellipse, which are
        // scaled.
        Shape(fill, outline, 1, [&] { ::Polygon(Dc, pts.data(), int(pts.size())); });
    }
    void Lines(std::initializer_list<POINT> design, COLORREF color, int width) const {
        std::vector<POINT> pts;
        for (const POINT& p : design) pts.push_back(P(p.x, p.y));
        // The key colour as fill selects the null brush; a polyline has no interior to paint.
        Shape(kKey, color, S(width), [&] { Polyline(Dc, pts.data(), int(pts.size())); });
    }
    void Ellipse(int l, int t, int r, int b, COLORREF fill, COLORREF outline, int width = 1) const {
        const POINT a = P(l, t), z = P(r, b);
        Shape(fill, outline, S(width), [&] { ::Ellipse(Dc, a.x, a.y, z.x, z.y); });
    }
    void Box(int l, int t, int r, int b, COLORREF fill) const {
        const POINT a = P(l, t), z = P(r, b);
        // FillRect leaves out the right and bottom edges, so a box scaled down to nothing is
        // widened to one pixel. At Size 16, a box from 15 to 18 covers pixels 7 and 8.
        RECT rc{a.x, a.y, std::max(z.x, a.x + 1), std::max(z.y, a.y + 1)};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(Dc, &rc, brush);
        DeleteObject(brush);
    }
    template <class F>
    void Shape(COLORREF fill, COLORREF outline, int width, F draw) const {
        // kKey stands for "no outline" here and "no fill" on the next line. It can't be used as a
        // visible colour anyway, because DrawStandard turns pixels of that colour transparent.
        HPEN pen = outline == kKey ? static_cast<HPEN>(GetStockObject(NULL_PEN)) : CreatePen(PS_SOLID, width, outline);
        HBRUSH brush = fill == kKey ? static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)) : CreateSolidBrush(fill);
        HGDIOBJ oldPen = SelectObject(Dc, pen);
        HGDIOBJ oldBrush = SelectObject(Dc, brush);
        draw();
        // The old objects go back before the new ones are deleted, because GDI objects must not be
        // deleted while selected into a device context.
        SelectObject(Dc, oldPen);
        SelectObject(Dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
};

constexpr COLORREF kBlack = RGB(0, 0, 0), kWhite = RGB(255, 255, 255);

void DrawArrow(const TPainter& p) {
    p.Polygon({{0, 0}, {0, 16}, {4, 12}, {7, 19}, {9, 18}, {6, 11}, {11, 11}}, kWhite, kBlack);
}
void DrawHourglass(const TPainter& p, int l, int t, int r, int b) {
    // The waist is two units wide around the centre. For the box (9, 4)-(23, 28) the centre is
    // (16, 16) and the sides meet at x = 15 and x = 17.
    const int mx = (l + r) / 2, my = (t + b) / 2;
    p.Polygon({{l, t}, {r, t}, {mx + 1, my}, {r, b}, {l, b}, {mx - 1, my}}, kWhite, kBlack);
}
// A double-headed arrow from (x0, y0) to (x1, y1) through the centre.
void DrawDoubleArrow(const TPainter& p, double angle) {
    // The shape lies along the x axis around the origin, is turned by `angle` and moved to the
    // centre (16, 16). As y grows downwards, a positive angle turns clockwise on the screen: with
    // kPi / 4 the tip (12, 0) becomes (24, 24), giving the arrow from top left to bottom right,
    // and -kPi / 4 gives (24, 8), the other diagonal.
    const double c = std::cos(angle), s = std::sin(angle);
    const double shape[10][2] = {{-12, 0}, {-6, -6}, {-6, -2}, {6, -2}, {6, -6},
                                 {12, 0},  {6, 6},   {6, 2},   {-6, 2}, {-6, 6}};
    std::vector<POINT> pts;
    for (const auto& q : shape)
        pts.push_back(p.P(int(std::lround(16 + q[0] * c - q[1] * s)), int(std::lround(16 + q[0] * s + q[1] * c))));
    p.Shape(kWhite, kBlack, 1, [&] { ::Polygon(p.Dc, pts.data(), int(pts.size())); });
}

// One row of the table of standard pictures. Draw is a plain function pointer, so the lambdas in
// the table must not capture anything.
struct TStandardPicture {
    uintptr_t Id;
    bool IsIcon;
    POINT Hotspot;  // design coordinates (32 x 32)
    void (*Draw)(const TPainter&);
};

constexpr double kPi = 3.14159265358979323846;

// Cursors and icons reuse the same numbers (32512 is in both sets), so icons have 0x10000 added.
// Resource ids fit in 16 bits, so the two ranges can't meet. LoadStandard builds its key the same
// way, and an id without a row here fails to load.
const TStandardPicture kPictures[] = {
        {32512, false, {0, 0}, DrawArrow},
        {32513,
         false,
         {16, 16},
         [](const TPainter& p) {
             p.Lines({{12, 7}, {15, 7}, {16, 8}, {17, 7}, {20, 7}}, kBlack, 1);
             p.Lines({{16, 8}, {16, 24}}, kBlack, 1);
             p.Lines({{12, 25}, {15, 25}, {16, 24}, {17, 25}, {20, 25}}, kBlack, 1);
         }},
        {32514, false, {16, 16}, [](const TPainter& p) { DrawHourglass(p, 9, 4, 23, 28); }},
        {32515,
         false,
         {16, 16},
         [](const TPainter& p) {
             p.Lines({{16, 4}, {16, 29}}, kBlack, 1);
             p.Lines({{4, 16}, {29, 16}}, kBlack, 1);
         }},
        {32516,
         false,
         {16, 1},
         [](const TPainter& p) {
             p.Polygon({{16, 1}, {24, 9}, {19, 9}, {19, 28}, {13, 28}, {13, 9}, {8, 9}}, kWhite, kBlack);
         }},
        {32642, false, {16, 16}, [](const TPainter& p) { DrawDoubleArrow(p, kPi / 4); }},
        {32643, false, {16, 16}, [](const TPainter& p) { DrawDoubleArrow(p, -kPi / 4); }},
        {32644, false, {16, 16}, [](const TPainter& p) { DrawDoubleArrow(p, 0); }},
        {32645, false, {16, 16}, [](const TPainter& p) { DrawDoubleArrow(p, kPi / 2); }},
        {32646,
         false,
         {16, 16},
         [](const TPainter& p) {
             DrawDoubleArrow(p, 0);
             DrawDoubleArrow(p, kPi / 2);
         }},
        {32648,
         false,
         {16, 16},
         [](const TPainter& p) {
             p.Ellipse(6, 6, 27, 27, kKey, RGB(200, 0, 0), 3);
             p.Lines({{9, 9}, {23, 23}}, RGB(200, 0, 0), 3);
         }},
        {32649,
         false,
         {10, 1},
         [](const TPainter& p) {
             p.Polygon({{9, 1}, {12, 1}, {12, 10}, {22, 12}, {22, 22}, {18, 28}, {10, 28}, {5, 20}, {5, 15}, {9, 17}},
                       kWhite, kBlack);
         }},
        {32650,
         false,
         {0, 0},
         [](const TPainter& p) {
             DrawArrow(p);
             DrawHourglass(p, 15, 16, 23, 27);
         }},
        {32651,
         false,
         {0, 0},
         [](const TPainter& p) {
             DrawArrow(p);
             p.Lines({{14, 5}, {16, 3}, {20, 3}, {22, 5}, {22, 8}, {18, 11}, {18, 13}}, kBlack, 2);
             p.Box(17, 15, 20, 18, kBlack);
         }},
        // Icons.
        {32512 + 0x10000,
         true,
         {16, 16},
         [](const TPainter& p) {
             p.Box(2, 4, 30, 28, kBlack);
             p.Box(3, 9, 29, 27, kWhite);
             p.Box(3, 5, 29, 9, RGB(0, 120, 215));
         }},
        {32513 + 0x10000,
         true,
         {16, 16},
         [](const TPainter& p) {
             p.Ellipse(1, 1, 31, 31, RGB(232, 17, 35), kKey);
             p.Lines({{10, 10}, {22, 22}}, kWhite, 3);
             p.Lines({{22, 10}, {10, 22}}, kWhite, 3);
         }},
        {32514 + 0x10000,
         true,
         {16, 16},
         [](const TPainter& p) {
             p.Ellipse(1, 1, 31, 31, RGB(0, 99, 177), kKey);
             p.Lines({{11, 11}, {13, 8}, {19, 8}, {21, 11}, {21, 13}, {16, 17}, {16, 20}}, kWhite, 3);
             p.Box(15, 22, 18, 25, kWhite);
         }},
        {32515 + 0x10000,
         true,
         {16, 16},
         [](const TPainter& p) {
             p.Polygon({{16, 2}, {31, 29}, {1, 29}}, RGB(255, 185, 0), RGB(255, 185, 0));
             p.Box(15, 10, 18, 21, kBlack);
             p.Box(15, 23, 18, 26, kBlack);
         }},
        {32516 + 0x10000,
         true,
         {16, 16},
         [](const TPainter& p) {
             p.Ellipse(1, 1, 31, 31, RGB(0, 99, 177), kKey);
             p.Box(15, 13, 18, 25, kWhite);
             p.Box(15, 8, 18, 11, kWhite);
         }},
};

// Paints the picture over a background of the key colour, then derives transparency and mask from
// the pixels that kept that colour. The result is square: the horizontal metric is used for both
// sides.
std::shared_ptr<TIcon> DrawStandard(const TStandardPicture& picture) {
    const int size = GetSystemMetrics(picture.IsIcon ? SM_CXICON : SM_CXCURSOR);
    uint32_t* bits = nullptr;
    HBITMAP color = MakeDib32(size, size, &bits);
    if (!color || !bits) return nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, color);
    RECT all{0, 0, size, size};
    HBRUSH key = CreateSolidBrush(kKey);
    FillRect(dc, &all, key);
    DeleteObject(key);
    picture.Draw(TPainter{dc, size});
    // GDI may batch its drawing, so it has to be flushed before the pixels are read directly
    // through `bits`.
    GdiFlush();
    SelectObject(dc, old);
    DeleteDC(dc);
    // The key colour becomes transparent; the rest opaque. The mask has a
    // set bit where the screen shows through.
    const int stride = ((size + 15) / 16) * 2;
    std::vector<uint8_t> mask(size_t(stride) * size_t(size), 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint32_t& px = bits[size_t(y) * size_t(size) + size_t(x)];
            // A COLORREF holds red in its low byte, while a 32-bit DIB pixel holds blue there. The
            // key is therefore put together anew, as 0xFF00FE, and the alpha byte is left out of
            // the comparison.
            if ((px & 0xFFFFFF) == ((GetRValue(kKey) << 16) | (GetGValue(kKey) << 8) | GetBValue(kKey))) {
                // Black as well as transparent: where the mask keeps the screen, XOR with 0 leaves
                // it unchanged, so drawing by mask gives the same outline as blending.
                px = 0;
                // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1.
                mask[size_t(y) * size_t(stride) + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            } else {
                // Plain GDI drawing does not supply a useful alpha, so drawn pixels are made
                // opaque here; otherwise AlphaBlend would not show them properly.
                px |= 0xFF000000u;
            }
        }
    auto icon = std::make_shared<TIcon>();
    icon->IsIcon = picture.IsIcon;
    icon->Width = icon->Height = size;
    icon->Hotspot = POINT{picture.Hotspot.x * size / 32, picture.Hotspot.y * size / 32};
    icon->Mask = CreateBitmap(size, size, 1, 1, mask.data());
    icon->Color = color;
    icon->HasAlpha = true;
    icon->Shared = true;
    return icon;
}

// Finds the shared handle for a standard id, drawing the picture on the first request. Names given
// as strings, and ids not in the table, yield nullptr; the last error is left to the callers.
HICON LoadStandard(LPCWSTR name, bool icon) {
    if (!IS_INTRESOURCE(name)) return nullptr;
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    if (icon && id == 32517) id = 32512;  // the desktop's logo is the application icon here
    const uintptr_t key = id + (icon ? 0x10000 : 0);
    {
        // The lock is held only for the lookup. Drawing happens without it, and Register takes the
        // same lock, so holding it across that call would deadlock.
        auto& t = Table();
        std::lock_guard lock(t.Lock);
        if (auto it = t.Standard.find(key); it != t.Standard.end()) return it->second;
    }
    for (const TStandardPicture& picture : kPictures) {
        if (picture.Id != key) continue;
        auto drawn = DrawStandard(picture);
        if (!drawn) return nullptr;
        HICON handle = Register(std::move(drawn));
        auto& t = Table();
        std::lock_guard lock(t.Lock);
        // Two threads may both have drawn the picture. emplace keeps the first handle, and the
        // later thread removes its own record and returns the winner's, so each id has one handle
        // for good. The erase is done directly because Destroy would ignore a shared icon.
        auto [it, added] = t.Standard.emplace(key, handle);
        if (!added) {  // another thread drew it first
            t.Icons.erase(reinterpret_cast<uintptr_t>(handle));
            return it->second;
        }
        return handle;
    }
    return nullptr;
}

// ---- the cursor on the screen

struct TCursorState {
    std::mutex Lock;
    HCURSOR Current = nullptr;
    int ShowCount = 0;
};

TCursorState& CursorState() {
    static TCursorState state;
    return state;
}

BOOL Destroy(HICON handle) {
    auto icon = IconOf(handle);
    if (!icon) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    // Reports success though nothing is freed, so a program may destroy what LoadCursorW or
    // LoadIconW gave it, and the cached handle stays valid for the others.
    if (icon->Shared) return TRUE;
    {
        auto& c = CursorState();
        std::lock_guard lock(c.Lock);
        // The current cursor is taken off the display while its handle can still be looked up; the
        // table entry goes afterwards. The cursor lock is released before the table lock is taken,
        // so the two are not nested here.
        if (c.Current == handle) {
            c.Current = nullptr;
            display::Display().SetCursorShape(nullptr);
        }
    }
    auto& t = Table();
    std::lock_guard lock(t.Lock);
    t.Icons.erase(reinterpret_cast<uintptr_t>(handle));
    return TRUE;
}

}  // namespace

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
    HCURSOR cursor = LoadStandard(name, false);
    if (!cursor) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return cursor;
}

HICON LoadIconW(HINSTANCE, LPCWSTR name) {
    HICON icon = LoadStandard(name, true);
    if (!icon) SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return icon;
}

HCURSOR SetCursor(HCURSOR cursor) {
    // Null is allowed and means no cursor. An unknown handle leaves the current cursor alone; as
    // nullptr is also a valid previous cursor, only the last error tells the cases apart.
    if (cursor && !IconOf(cursor)) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return nullptr;
    }
    auto& c = CursorState();
    std::lock_guard lock(c.Lock);
    const HCURSOR previous = c.Current;
    c.Current = cursor;
    // While the cursor is hidden the new shape is only remembered, and ShowCursor hands it to the
    // display later. Setting the same cursor again costs no display call.
    if (cursor != previous && c.ShowCount >= 0) display::Display().SetCursorShape(cursor);
    return previous;
}

HCURSOR GetCursor() {
    auto& c = CursorState();
    std::lock_guard lock(c.Lock);
    return c.Current;
}

// Calls nest: two hides take the count from 0 to -2, and it needs two shows to bring the cursor
// back. The display is called only on the step between 0 and -1, in either direction.
int ShowCursor(BOOL show) {
    auto& c = CursorState();
    std::lock_guard lock(c.Lock);
    const bool wasShown = c.ShowCount >= 0;
    c.ShowCount += show ? 1 : -1;
    const bool shown = c.ShowCount >= 0;
    if (shown != wasShown) display::Display().SetCursorShape(shown ? c.Current : nullptr);
    return c.ShowCount;
}

// Builds an icon or cursor from copies of the caller's bitmaps, which remain the caller's to
// delete. On a failure part way, the record's destructor frees the copies already made.
HICON CreateIconIndirect(ICONINFO* info) {
    BITMAP mask{};
    if (!info || !info->hbmMask || !GetObjectW(info->hbmMask, sizeof(mask), &mask) || mask.bmWidth <= 0 ||
        mask.bmHeight <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto icon = std::make_shared<TIcon>();
    icon->IsIcon = info->fIcon != FALSE;
    icon->Width = mask.bmWidth;
    // Without a colour bitmap the mask holds the AND half above the XOR half, so a mask 64 high
    // gives a picture 32 high. A mask only 1 high halves to 0 and is rejected below.
    icon->Height = info->hbmColor ? mask.bmHeight : mask.bmHeight / 2;
    if (icon->Height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    icon->Mask = CopyBitmap(info->hbmMask);
    if (info->hbmColor) {
        BITMAP color{};
        if (!GetObjectW(info->hbmColor, sizeof(color), &color) || color.bmWidth != mask.bmWidth ||
            color.bmHeight != mask.bmHeight) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        icon->Color = CopyBitmap(info->hbmColor, &icon->HasAlpha);
    }
    if (!icon->Mask || (info->hbmColor && !icon->Color)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // An icon's hot spot is its centre, whatever the caller passed. A cursor's is limited to the
    // picture; the comparison is unsigned, so for a width of 32 an xHotspot of 0xFFFFFFFF becomes
    // 31.
    icon->Hotspot = icon->IsIcon ? POINT{icon->Width / 2, icon->Height / 2}
                                 : POINT{LONG(std::min<DWORD>(info->xHotspot, DWORD(icon->Width - 1))),
                                         LONG(std::min<DWORD>(info->yHotspot, DWORD(icon->Height - 1)))};
    return Register(std::move(icon));
}

HCURSOR CreateCursor(HINSTANCE, int xHotspot, int yHotspot, int width, int height, const void* andPlane,
                     const void* xorPlane) {
    if (!andPlane || !xorPlane || width <= 0 || height <= 0 || width > 256 || height > 256) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Monochrome rows are padded to whole 16-bit words; the AND plane goes
    // above the XOR plane in one bitmap.
    const size_t plane = size_t((width + 15) / 16) * 2 * size_t(height);
    std::vector<uint8_t> bits(2 * plane);
    std::copy_n(static_cast<const uint8_t*>(andPlane), plane, bits.data());
    std::copy_n(static_cast<const uint8_t*>(xorPlane), plane, bits.data() + plane);
    auto icon = std::make_shared<TIcon>();
    icon->IsIcon = false;
    icon->Width = width;
    icon->Height = height;
    icon->Hotspot = POINT{std::clamp(xHotspot, 0, width - 1), std::clamp(yHotspot, 0, height - 1)};
    // Color stays null, which tells DrawIconEx to take the image from the lower half of this
    // bitmap.
    icon->Mask = CreateBitmap(width, 2 * height, 1, 1, bits.data());
    if (!icon->Mask) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return Register(std::move(icon));
}

HICON CopyIcon(HICON handle) {
    auto icon = IconOf(handle);
    if (!icon) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return nullptr;
    }
    // Shared is left false, so the copy of a standard icon is an ordinary one that DestroyIcon
    // really frees.
    auto copy = std::make_shared<TIcon>();
    copy->IsIcon = icon->IsIcon;
    copy->Hotspot = icon->Hotspot;
    copy->Width = icon->Width;
    copy->Height = icon->Height;
    copy->Mask = CopyBitmap(icon->Mask);
    copy->Color = icon->Color ? CopyBitmap(icon->Color) : nullptr;
    copy->HasAlpha = icon->HasAlpha;
    if (!copy->Mask || (icon->Color && !copy->Color)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return Register(std::move(copy));
}

BOOL DestroyIcon(HICON icon) { return Destroy(icon); }
BOOL DestroyCursor(HCURSOR cursor) { return Destroy(cursor); }

BOOL GetIconInfo(HICON handle, ICONINFO* info) {
    auto icon = IconOf(handle);
    if (!icon || !info) {
        SetLastError(icon ? ERROR_INVALID_PARAMETER : ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    info->fIcon = icon->IsIcon ? TRUE : FALSE;
    info->xHotspot = DWORD(icon->Hotspot.x);
    info->yHotspot = DWORD(icon->Hotspot.y);
    // The caller gets bitmaps of its own and has to delete them; the icon's own are not exposed.
    // For a colourless cursor the mask comes back at double height with hbmColor null, the form
    // CreateIconIndirect accepts.
    info->hbmMask = CopyBitmap(icon->Mask);
    info->hbmColor = icon->Color ? CopyBitmap(icon->Color) : nullptr;
    return TRUE;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
    // Zero sizes together with DI_DEFAULTSIZE select the system metrics rather than the icon's own
    // size.
    return DrawIconEx(hdc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
}

BOOL DrawIconEx(HDC hdc, int x, int y, HICON handle, int width, int height, UINT, HBRUSH flickerFreeBrush, UINT flags) {
    auto icon = IconOf(handle);
    if (!icon) {
        SetLastError(ERROR_INVALID_CURSOR_HANDLE);
        return FALSE;
    }
    // DI_NORMAL is DI_MASK and DI_IMAGE together, so this asks for at least one of them.
    if (!hdc || !(flags & DI_NORMAL)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (width == 0)
        width = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(icon->IsIcon ? SM_CXICON : SM_CXCURSOR) : icon->Width;
    if (height == 0)
        height = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(icon->IsIcon ? SM_CYICON : SM_CYCURSOR) : icon->Height;
    if (width <= 0 || height <= 0) return FALSE;
    if (flickerFreeBrush) {
        RECT r{x, y, x + width, y + height};
        FillRect(hdc, &r, flickerFreeBrush);
    }
    // Created before the colours of `hdc` are changed, so the early return leaves nothing to
    // restore.
    HDC src = CreateCompatibleDC(hdc);
    if (!src) return FALSE;
    // A monochrome source is drawn onto a colour target with 0 bits in the text colour and 1 bits
    // in the background colour. Black and white make the mask act as all zeros and all ones in the
    // AND and XOR below; the caller's own colours would tint the picture.
    const COLORREF oldText = SetTextColor(hdc, RGB(0, 0, 0));
    const COLORREF oldBack = SetBkColor(hdc, RGB(255, 255, 255));
    BOOL ok = TRUE;
    const bool both = (flags & DI_NORMAL) == DI_NORMAL;
    // Blending replaces both steps, so it is used only when mask and image are both wanted. A
    // request for one alone gets it copied as it is.
    if (icon->Color && icon->HasAlpha && both) {
        HGDIOBJ old = SelectObject(src, icon->Color);
        ok = AlphaBlend(hdc, x, y, width, height, src, 0, 0, icon->Width, icon->Height,
                        BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
        SelectObject(src, old);
    } else {
        if (flags & DI_MASK) {
            HGDIOBJ old = SelectObject(src, icon->Mask);
            // AND with the mask blackens the pixels the picture covers and keeps the rest. The XOR
            // step then puts the image into the black area; where both the mask and the image are
            // set, it inverts the screen.
            ok = StretchBlt(hdc, x, y, width, height, src, 0, 0, icon->Width, icon->Height, both ? SRCAND : SRCCOPY);
            SelectObject(src, old);
        }
        if (ok && (flags & DI_IMAGE)) {
            const DWORD rop = both ? SRCINVERT : SRCCOPY;
            if (icon->Color) {
                HGDIOBJ old = SelectObject(src, icon->Color);
                ok = StretchBlt(hdc, x, y, width, height, src, 0, 0, icon->Width, icon->Height, rop);
                SelectObject(src, old);
            } else {  // the XOR half of a monochrome cursor
                HGDIOBJ old = SelectObject(src, icon->Mask);
                // Starts at y = icon->Height, past the AND half: rows 32 to 63 for a cursor of 32
                // x 32.
                ok = StretchBlt(hdc, x, y, width, height, src, 0, icon->Height, icon->Width, icon->Height, rop);
                SelectObject(src, old);
            }
        }
    }
    SetTextColor(hdc, oldText);
    SetBkColor(hdc, oldBack);
    DeleteDC(src);
    return ok;
}

namespace vlx::platform::user {

// Picks the cursor for the part of the window under the mouse. The sizing borders get the matching
// double arrow, and other parts outside the client area, such as a caption, get the plain arrow.
void SetCursorForHit(TWindow& window, LRESULT hit, UINT mouseMsg) {
    LPCWSTR shape = IDC_ARROW;
    switch (hit) {
        case HTCLIENT:
            // A class without a cursor leaves the current one as it is, so that a window can set
            // its own.
            if (window.Class && window.Class->Cursor) SetCursor(window.Class->Cursor);
            return;
        case HTERROR:
            // A click where nothing may be clicked (a window disabled by a modal one).
            if (mouseMsg == WM_LBUTTONDOWN || mouseMsg == WM_RBUTTONDOWN || mouseMsg == WM_MBUTTONDOWN) MessageBeep(0);
            return;
        case HTLEFT:
        case HTRIGHT: shape = IDC_SIZEWE; break;
        case HTTOP:
        case HTBOTTOM: shape = IDC_SIZENS; break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
        case HTGROWBOX: shape = IDC_SIZENWSE; break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
        default: break;
    }
    SetCursor(LoadCursorW(nullptr, shape));
}

// Keeps the icons a window was given and answers queries for them. Only the handles are stored, so
// WM_SETICON hands the previous one back to the sender. A kind other than big or small changes
// nothing and returns 0.
LRESULT DefIconMessage(TWindow& window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SETICON) {
        const HICON icon = reinterpret_cast<HICON>(lParam);
        HICON previous = nullptr;
        if (wParam == ICON_BIG) {
            previous = window.IconBig;
            window.IconBig = icon;
        } else if (wParam == ICON_SMALL) {
            previous = window.IconSmall;
            window.IconSmall = icon;
        } else {
            return 0;
        }
        // WS_CAPTION consists of two bits, one of them WS_BORDER, so the comparison keeps a window
        // with a mere border from counting as captioned. Only a visible top-level window with a
        // caption has its frame redrawn.
        if (IsTopLevel(window) && (window.Style & WS_CAPTION) == WS_CAPTION && IsShowing(window))
            RedrawWindow(window.Handle, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
        return reinterpret_cast<LRESULT>(previous);
    }
    if (msg != WM_GETICON) return 0;
    const TWindowClass* cls = window.Class.get();
    HICON icon = nullptr;
    switch (wParam) {
        // ICON_BIG and ICON_SMALL report just what was set on the window, possibly null. Only
        // ICON_SMALL2 falls back to other icons.
        case ICON_BIG: icon = window.IconBig; break;
        case ICON_SMALL: icon = window.IconSmall; break;
        case ICON_SMALL2:
            // The window's own small icon, else its big one, else the class's.
            icon = window.IconSmall     ? window.IconSmall
                   : window.IconBig     ? window.IconBig
                   : cls && cls->IconSm ? cls->IconSm
                   : cls                ? cls->Icon
                                        : nullptr;
            break;
        default: break;
    }
    return reinterpret_cast<LRESULT>(icon);
}

}  // namespace vlx::platform::user
