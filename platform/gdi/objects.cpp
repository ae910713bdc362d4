// Pens, brushes, palettes, bitmaps as objects, stock objects, and the
// functions that select, describe and delete them.

#include "platform/gdi/objects.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/dc.h"
#include "platform/gdi/dib.h"
#include "platform/gdi/font.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/metafile_record.h"
#include "platform/gdi/pixels.h"
#include "platform/gdi/region.h"

namespace vlx::platform::gdi {

// ---- bitmaps

TBitmap::~TBitmap() { std::free(Memory_); }

// Gives the bitmap zeroed pixel memory of its own. On failure it returns false and leaves the
// earlier memory and surface as they were, since nothing is replaced until the new block exists.
bool TBitmap::Allocate(int width, int height, const TPixelFormat& format, bool topDown) {
    if (width <= 0 || height <= 0 || width > kMaxBitmapDimension || height > kMaxBitmapDimension) return false;
    const int64_t stride = DibStride(width, format.Bpp);
    const int64_t bytes = stride * height;
    // The size is worked out in 64 bits and compared with the limit before it is narrowed to
    // size_t, so an oversized bitmap fails instead of wrapping to a small block.
    if (bytes <= 0 || bytes > kMaxBitmapBytes) return false;
    auto* memory = static_cast<uint8_t*>(std::calloc(size_t(bytes), 1));
    if (!memory) return false;
    // Surface.Bits still points at the block freed here until it is set below; pointers to the old
    // bits taken by callers end with this call.
    std::free(Memory_);
    Memory_ = memory;
    Surface.Format = format;
    Surface.Width = width;
    Surface.Height = height;
    Surface.Stride = static_cast<int>(stride);
    Surface.TopDown = topDown;
    Surface.Bits = memory;
    return true;
}

// Grows one bounding rectangle over the changes made since TakeDirty last ran. An empty rectangle
// is ignored and does not count as a change.
void TBitmap::MarkDirty(const RECT& r) {
    if (r.left >= r.right || r.top >= r.bottom) return;
    ++ChangeCount;
    // An empty Dirty_ means nothing is pending, so it is replaced rather than joined; a union with
    // its zeros would stretch the area to the origin.
    if (Dirty_.left >= Dirty_.right || Dirty_.top >= Dirty_.bottom) {
        Dirty_ = r;
        return;
    }
    // The union may cover pixels that did not change: {0,0,10,10} and {20,5,30,8} give
    // {0,0,30,10}.
    Dirty_.left = std::min(Dirty_.left, r.left);
    Dirty_.top = std::min(Dirty_.top, r.top);
    Dirty_.right = std::max(Dirty_.right, r.right);
    Dirty_.bottom = std::max(Dirty_.bottom, r.bottom);
}

// Hands over the pending area and resets it, so the caller must act on the result: the next call
// returns only later changes. ChangeCount is left alone.
RECT TBitmap::TakeDirty() {
    const RECT r = Dirty_;
    Dirty_ = RECT{};
    return r;
}

int TFontObject::Describe(int, void*) const { return 0; }

// ---- system colours

namespace {

// The colours used while no source is installed, indexed by the COLOR_ constants 0 to 30. An index
// outside that range gives 0, black.
COLORREF DefaultSystemColor(int index) {
    static const COLORREF kColors[31] = {RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
                                         RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
                                         RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
                                         RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255), RGB(240, 240, 240),
                                         RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
                                         RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
                                         RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 102, 204),   RGB(185, 209, 234),
                                         RGB(215, 228, 242), RGB(51, 153, 255),  RGB(240, 240, 240)};
    return index >= 0 && index < 31 ? kColors[index] : 0;
}

std::atomic<TSystemColorSource> gSystemColorSource{nullptr};

}  // namespace

COLORREF SystemColor(int index) {
    // The pointer is loaded once, so a source removed by another thread between the test and the
    // call cannot turn it into a call through null.
    const TSystemColorSource source = gSystemColorSource.load();
    return source ? source(index) : DefaultSystemColor(index);
}

void SetSystemColorSource(TSystemColorSource source) { gSystemColorSource = source; }

// ---- stock objects

namespace {

// Objects is indexed by the stock object number, so an unused number stays null. The stock bitmap
// is kept apart because it has no such number.
struct TStock {
    std::shared_ptr<TGdiObject> Objects[20];
    std::shared_ptr<TBitmap> Bitmap;
};

template <class T>
std::shared_ptr<T> MakeStock() {
    auto object = std::make_shared<T>();
    object->Stock = true;
    return object;
}

// Builds the whole set on first use; the static initialiser makes this happen once even with
// several threads. The set is never deleted, so stock objects stay alive during program exit.
const TStock& Stock() {
    static const TStock* stock = [] {
        auto* s = new TStock;
        const COLORREF brushColors[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0x000000};
        // The stock brushes from white to black are numbered 0 to 4, so the number also picks the
        // colour.
        for (int i = WHITE_BRUSH; i <= BLACK_BRUSH; ++i) {
            auto b = MakeStock<TBrush>();
            b->Color = brushColors[i];
            s->Objects[i] = b;
        }
        auto hollow = MakeStock<TBrush>();
        hollow->Style = BS_NULL;
        s->Objects[NULL_BRUSH] = hollow;
        auto white = MakeStock<TPen>();
        white->Color = 0xFFFFFF;
        // Width 0 is GDI's thinnest pen, one device pixel whatever the transform.
        white->Width = 0;
        s->Objects[WHITE_PEN] = white;
        auto black = MakeStock<TPen>();
        black->Width = 0;
        s->Objects[BLACK_PEN] = black;
        auto none = MakeStock<TPen>();
        none->Style = PS_NULL;
        none->Width = 0;
        s->Objects[NULL_PEN] = none;
        for (int i : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                      SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT}) {
            std::shared_ptr<TFontObject> f = MakeStockFont(i);
            // Stock fonts come from MakeStockFont rather than MakeStock, so the flag that keeps
            // DeleteObject from removing them is set here.
            f->Stock = true;
            s->Objects[i] = f;
        }
        auto palette = MakeStock<TPalette>();
        const std::vector<RGBQUAD> table = DefaultColorTable(8);
        // The default palette takes 20 colours from the 8-bit table, its first ten and last ten
        // entries. Entry 10 of the palette is therefore entry 246 of the table.
        for (size_t i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255})
            palette->Entries.push_back(PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0});
        s->Objects[DEFAULT_PALETTE] = palette;
        auto dcBrush = MakeStock<TBrush>();
        // The brush stores no colour of its own choosing: the flag marks it as taking the colour
        // set on the DC, so one shared object serves DCs with different colours.
        dcBrush->FollowsDcColor = true;
        s->Objects[DC_BRUSH] = dcBrush;
        auto dcPen = MakeStock<TPen>();
        dcPen->FollowsDcColor = true;
        dcPen->Width = 0;
        s->Objects[DC_PEN] = dcPen;
        // Number 9 has no object and is skipped. The others need registering because
        // GetStockObject returns the handle of the registered object.
        for (auto& object : s->Objects)
            if (object) RegisterObject(object);
        s->Bitmap = MakeStock<TBitmap>();
        // One monochrome pixel, zeroed. Being stock, this bitmap may be selected into several DCs
        // at once; SelectObject makes that exception.
        s->Bitmap->Allocate(1, 1, FormatMonoDdb(), true);
        RegisterObject(s->Bitmap);
        return s;
    }();
    return *stock;
}

}  // namespace

std::shared_ptr<TGdiObject> StockObject(int index) {
    if (index < 0 || index >= 20) return nullptr;
    return Stock().Objects[index];
}

std::shared_ptr<TBitmap> StockBitmap() { return Stock().Bitmap; }

namespace {

HPEN RegisterPen(std::shared_ptr<TPen> pen) { return RegisterAs<TPen, HPEN>(std::move(pen)); }
HBRUSH RegisterBrush(std::shared_ptr<TBrush> brush) { return RegisterAs<TBrush, HBRUSH>(std::move(brush)); }

// A private copy of a bitmap for a pattern brush, so the brush outlives it.
std::shared_ptr<TBitmap> CopyBitmap(const TBitmap& source) {
    auto copy = std::make_shared<TBitmap>();
    const TSurface& s = source.Surface;
    // The copy is top-down whatever the row order of the source; CopyPixels gets both surfaces and
    // works from their descriptions. Null means the memory could not be had.
    if (!copy->Allocate(s.Width, s.Height, s.Format, true)) return nullptr;
    CopyPixels(s, 0, 0, copy->Surface, 0, 0, s.Width, s.Height);
    return copy;
}

}  // namespace

}  // namespace vlx::platform::gdi

using namespace vlx::platform::gdi;

// ---- pens

HPEN CreatePen(int style, int width, COLORREF color) {
    // Accepts the plain styles from PS_SOLID to PS_INSIDEFRAME. PS_USERSTYLE and PS_ALTERNATE lie
    // above that range and need ExtCreatePen.
    if (style < 0 || UINT(style) > PS_INSIDEFRAME) return nullptr;
    try {
        auto pen = std::make_shared<TPen>();
        pen->Style = UINT(style);
        // A negative width becomes 0, the thinnest pen, and a huge one is cut to kCoordLimit: -3
        // gives 0.
        pen->Width = std::max(0, std::min(width, kCoordLimit));
        pen->Color = color;
        return RegisterPen(std::move(pen));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) return nullptr;
    // Only the x part of the width counts; the y part of the LOGPEN is not used.
    return CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* styles) {
    if (!brush) return nullptr;
    const UINT dash = style & PS_STYLE_MASK;
    const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
    // Bits outside the style, end cap, join and type masks make the call fail, so every bit stored
    // in the pen has a known field.
    if (dash > PS_ALTERNATE || (style & ~(PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK | PS_TYPE_MASK)))
        return nullptr;
    // A cosmetic pen must be one unit wide and solid in colour; a geometric pen may be wider but
    // cannot use PS_ALTERNATE.
    if (!geometric && (width != 1 || brush->lbStyle != BS_SOLID)) return nullptr;
    if (geometric && dash == PS_ALTERNATE) return nullptr;
    if (dash == PS_USERSTYLE) {
        // A user style needs 1 to 16 dash lengths and an array to read them from. For the other
        // styles a count other than 0 is an error.
        if (styleCount == 0 || styleCount > 16 || !styles) return nullptr;
    } else if (styleCount != 0) {
        return nullptr;
    }
    // Checked while still unsigned: a width above INT_MAX would turn negative in the cast to int
    // below.
    if (width > DWORD(kCoordLimit)) return nullptr;
    try {
        auto pen = std::make_shared<TPen>();
        pen->Style = style;
        pen->Width = int(width);
        pen->Color = brush->lbColor;
        pen->BrushStyle = brush->lbStyle;
        // Marks the pen for GetObjectType, which reports OBJ_EXTPEN, and for GetObjectW, which
        // then fills an EXTLOGPEN instead of a LOGPEN.
        pen->Extended = true;
        if (dash == PS_USERSTYLE) pen->UserStyle.assign(styles, styles + styleCount);
        return RegisterPen(std::move(pen));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// ---- brushes

HBRUSH CreateSolidBrush(COLORREF color) {
    try {
        auto brush = std::make_shared<TBrush>();
        brush->Color = color;
        return RegisterBrush(std::move(brush));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    try {
        auto brush = std::make_shared<TBrush>();
        brush->Style = BS_HATCHED;
        brush->Hatch = hatch;
        brush->Color = color;
        return RegisterBrush(std::move(brush));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto source = BitmapOf(bitmap);
    if (!source) return nullptr;
    try {
        auto brush = std::make_shared<TBrush>();
        brush->Style = BS_PATTERN;
        brush->Pattern = CopyBitmap(*source);
        if (!brush->Pattern) return nullptr;
        return RegisterBrush(std::move(brush));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HBRUSH CreateDIBPatternBrushPt(const void* packedDib, UINT usage) {
    TDibInfo dib;
    // The call carries no length, so SIZE_MAX leaves the header unbounded and the caller must pass
    // a complete packed DIB. Palette-index colour tables are refused because there is no DC here
    // to resolve them.
    if (usage != DIB_RGB_COLORS || !ParseBitmapInfo(packedDib, SIZE_MAX, usage, nullptr, dib)) return nullptr;
    // The bits are read in place as plain rows, which run-length or otherwise compressed data does
    // not have.
    if (dib.Compression != BI_RGB && dib.Compression != BI_BITFIELDS) return nullptr;
    try {
        // In a packed DIB the bits follow the header and colour table directly. The surface only
        // points into the caller's memory, so the pixels are copied before returning and the
        // caller may then free it.
        const TSurface src = DibSurface(dib, static_cast<const uint8_t*>(packedDib) + dib.InfoBytes);
        auto pattern = std::make_shared<TBitmap>();
        if (!pattern->Allocate(dib.Width, dib.Height, dib.Format, true)) return nullptr;
        CopyPixels(src, 0, 0, pattern->Surface, 0, 0, dib.Width, dib.Height);
        auto brush = std::make_shared<TBrush>();
        brush->Style = BS_DIBPATTERNPT;
        brush->Pattern = std::move(pattern);
        return RegisterBrush(std::move(brush));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return nullptr;
    switch (brush->lbStyle) {
        case BS_SOLID: return CreateSolidBrush(brush->lbColor);
        // This is the shared stock handle, not a new brush. Deleting it is harmless, as
        // DeleteObject reports success for stock objects and leaves them.
        case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        case BS_HATCHED: return CreateHatchBrush(int(brush->lbHatch), brush->lbColor);
        case BS_PATTERN:
        case BS_PATTERN8X8: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
        case BS_DIBPATTERNPT:
        case BS_DIBPATTERN8X8:
            // For DIB patterns lbHatch holds the pointer to the DIB and the low word of lbColor
            // the colour table usage.
            return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(brush->lbHatch),
                                           UINT(brush->lbColor & 0xFFFF));
        default: return nullptr;
    }
}

// ---- palettes

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette) return nullptr;
    WORD count;
    // A LOGPALETTE is a 16-bit version, a 16-bit count at byte 2 and 4-byte entries from byte 4.
    // Copying by offset avoids its one-element array: 256 entries are 1024 bytes.
    std::memcpy(&count, reinterpret_cast<const uint8_t*>(palette) + 2, 2);
    if (count == 0 || count > 1024) return nullptr;
    try {
        auto p = std::make_shared<TPalette>();
        p->Entries.resize(count);
        std::memcpy(p->Entries.data(), reinterpret_cast<const uint8_t*>(palette) + 4, count * sizeof(PALETTEENTRY));
        return RegisterAs<TPalette, HPALETTE>(std::move(p));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HPALETTE CreateHalftonePalette(HDC) {
    try {
        auto p = std::make_shared<TPalette>();
        // Takes the full default 8-bit table, where the stock palette takes only 20 of its
        // colours. The DC plays no part.
        for (const RGBQUAD& q : DefaultColorTable(8))
            p->Entries.push_back(PALETTEENTRY{q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
        return RegisterAs<TPalette, HPALETTE>(std::move(p));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    auto p = Lookup<TPalette>(palette);
    if (!p) return 0;
    const UINT size = UINT(p->Entries.size());
    // Without a buffer the call asks for the size, and start and count are ignored.
    if (!entries) return size;
    if (start >= size) return 0;
    // The count is cut to what is left: with 20 entries, start 15 and count 10 copy 5. Subtracting
    // from size avoids the overflow that start + count could have.
    const UINT n = std::min(count, size - start);
    std::memcpy(entries, p->Entries.data() + start, n * sizeof(PALETTEENTRY));
    return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
    auto p = Lookup<TPalette>(palette);
    // Stock palettes are shared by the whole process and stay as they are.
    if (!p || p->Stock || !entries) return 0;
    const UINT size = UINT(p->Entries.size());
    if (start >= size) return 0;
    const UINT n = std::min(count, size - start);
    std::memcpy(p->Entries.data() + start, entries, n * sizeof(PALETTEENTRY));
    return n;
}

BOOL ResizePalette(HPALETTE palette, UINT count) {
    auto p = Lookup<TPalette>(palette);
    if (!p || p->Stock || count == 0 || count > 1024) return FALSE;
    // Shrinking drops the last entries; growing adds zeroed ones, which are black. A DC that has
    // this palette selected holds the same object and sees the new size at once.
    p->Entries.resize(count);
    return TRUE;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
    auto p = Lookup<TPalette>(palette);
    if (!p || p->Entries.empty()) return CLR_INVALID;
    std::vector<RGBQUAD> table;
    table.reserve(p->Entries.size());
    // RGBQUAD lists blue first and PALETTEENTRY red first, so the channels are named one by one.
    // Positions are kept, which makes the index found in the table valid for the palette.
    for (const PALETTEENTRY& e : p->Entries) table.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
    // The top byte of a COLORREF can carry palette flags, not colour, and is masked off before
    // comparing.
    return NearestIndex(table, color & 0xFFFFFF);
}

UINT GetSystemPaletteEntries(HDC, UINT, UINT, PALETTEENTRY*) { return 0; }  // a true-colour screen has none

// ---- objects in general

HGDIOBJ GetStockObject(int index) {
    auto object = StockObject(index);
    return object ? object->Handle : nullptr;
}

DWORD GetObjectType(HGDIOBJ object) {
    auto o = LookupObject(object);
    if (!o) return 0;
    switch (o->Kind) {
        case TObjectKind::Pen: return static_cast<TPen&>(*o).Extended ? OBJ_EXTPEN : OBJ_PEN;
        case TObjectKind::Brush: return OBJ_BRUSH;
        case TObjectKind::DC: {
            const auto& dc = static_cast<TDeviceContext&>(*o);
            // The recorder is tested first, so a recording DC is reported as a metafile DC
            // whatever its own type.
            if (dc.Recorder) return OBJ_ENHMETADC;
            return dc.Type == TDeviceContext::TType::Memory ? OBJ_MEMDC : OBJ_DC;
        }
        case TObjectKind::Palette: return OBJ_PAL;
        case TObjectKind::Font: return OBJ_FONT;
        case TObjectKind::Bitmap: return OBJ_BITMAP;
        case TObjectKind::Region: return OBJ_REGION;
        case TObjectKind::EnhMetafile: return OBJ_ENHMETAFILE;
        case TObjectKind::Metafile: return OBJ_METAFILE;
    }
    return 0;
}

BOOL DeleteObject(HGDIOBJ object) {
    auto o = LookupObject(object);
    // DCs and metafiles have deleting functions of their own and are refused here.
    if (!o || o->Kind == TObjectKind::DC || o->Kind == TObjectKind::EnhMetafile || o->Kind == TObjectKind::Metafile)
        return FALSE;
    if (o->Stock) return TRUE;
    // A bitmap selected into a DC stays; pens, brushes and fonts that are
    // selected live on with the DC until it lets them go.
    if (o->Kind == TObjectKind::Bitmap && static_cast<TBitmap&>(*o).SelectedInto) return FALSE;
    // Recorders are told while the handle is still registered. The local reference keeps the
    // object alive until this function returns, even if the table held the last one.
    ForgetRecordedObject(object);
    UnregisterObject(object);
    return TRUE;
}

BOOL UnrealizeObject(HGDIOBJ object) {
    auto o = LookupObject(object);
    // There is nothing to reset; the call only answers whether the object is of a kind it applies
    // to.
    return o && (o->Kind == TObjectKind::Brush || o->Kind == TObjectKind::Palette) ? TRUE : FALSE;
}

namespace {

// Answers GetObjectW for bitmaps. The return value is the number of bytes written, the size needed
// when buffer is null, or 0 when the buffer is too small.
int DescribeBitmap(const TBitmap& b, int size, void* buffer) {
    const TSurface& s = b.Surface;
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = s.Width;
    bm.bmHeight = s.Height;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = WORD(s.Format.Bpp);
    if (b.IsDib) {
        bm.bmWidthBytes = s.Stride;
        bm.bmBits = s.Bits;
    } else {
        // Differs from the DWORD-aligned rows of a DIB: 33 pixels at 1 bit give (33 + 15) / 16 * 2
        // = 6 bytes, where a DIB row takes 8. bmBits stays null, so the bits of such a bitmap are
        // not exposed.
        bm.bmWidthBytes = LONG(((int64_t(s.Width) * s.Format.Bpp + 15) / 16) * 2);  // device rows are word-aligned
    }
    if (!buffer) return b.IsDib ? int(sizeof(DIBSECTION)) : int(sizeof(BITMAP));
    // A DIB section fills the larger structure only if it fits; with a smaller buffer the caller
    // gets just the BITMAP part.
    if (b.IsDib && size >= int(sizeof(DIBSECTION))) {
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih = b.Header;
        if (s.Format.Bpp == 16 || s.Format.Bpp == 32)
            for (int i = 0; i < 3; ++i) ds.dsBitfields[i] = s.Format.Masks[i];
        std::memcpy(buffer, &ds, sizeof(ds));
        return int(sizeof(DIBSECTION));
    }
    if (size < int(sizeof(BITMAP))) return 0;
    std::memcpy(buffer, &bm, sizeof(bm));
    return int(sizeof(BITMAP));
}

int DescribePen(const TPen& p, int size, void* buffer) {
    if (!p.Extended) {
        if (!buffer) return int(sizeof(LOGPEN));
        if (size < int(sizeof(LOGPEN))) return 0;
        LOGPEN lp{};
        lp.lopnStyle = p.Style;
        lp.lopnWidth.x = p.Width;
        lp.lopnColor = p.Color;
        std::memcpy(buffer, &lp, sizeof(lp));
        return int(sizeof(LOGPEN));
    }
    // The structure always has room for one dash entry, even when the pen has none; three dash
    // lengths need 12 bytes after the fixed part.
    const size_t need = offsetof(EXTLOGPEN, elpStyleEntry) + std::max<size_t>(1, p.UserStyle.size()) * sizeof(DWORD);
    if (!buffer) return int(need);
    // The cast relies on GetObjectW having refused negative sizes; -1 would otherwise pass as a
    // huge buffer.
    if (size_t(size) < need) return 0;
    EXTLOGPEN ep{};
    ep.elpPenStyle = p.Style;
    ep.elpWidth = DWORD(p.Width);
    ep.elpBrushStyle = p.BrushStyle;
    ep.elpColor = p.Color;
    ep.elpNumEntries = DWORD(p.UserStyle.size());
    // Only the fixed part is copied from the local structure. The entries are written straight to
    // the buffer, since the structure has space for a single one.
    std::memcpy(buffer, &ep, offsetof(EXTLOGPEN, elpStyleEntry));
    auto* entries = static_cast<uint8_t*>(buffer) + offsetof(EXTLOGPEN, elpStyleEntry);
    // Clears the one entry that a pen without dash lengths still reports, so the caller does not
    // read stale memory.
    std::memset(entries, 0, need - offsetof(EXTLOGPEN, elpStyleEntry));
    if (!p.UserStyle.empty()) std::memcpy(entries, p.UserStyle.data(), p.UserStyle.size() * sizeof(DWORD));
    return int(need);
}

}  // namespace

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
    auto o = LookupObject(object);
    if (!o || size < 0) return 0;
    switch (o->Kind) {
        case TObjectKind::Bitmap: return DescribeBitmap(static_cast<TBitmap&>(*o), size, buffer);
        case TObjectKind::Pen: return DescribePen(static_cast<TPen&>(*o), size, buffer);
        case TObjectKind::Brush: {
            if (!buffer) return int(sizeof(LOGBRUSH));
            if (size < int(sizeof(LOGBRUSH))) return 0;
            const auto& b = static_cast<TBrush&>(*o);
            LOGBRUSH lb{};
            lb.lbStyle = b.Style;
            // A brush tied to a system colour is resolved at the time of the call, so the answer
            // follows the current colour source.
            lb.lbColor = b.SysColorIndex >= 0 ? SystemColor(b.SysColorIndex) : b.Color;
            // Pattern brushes report 0: the brush owns a private copy of its bitmap, which has no
            // handle to give out.
            lb.lbHatch = b.Style == BS_HATCHED ? ULONG_PTR(b.Hatch) : 0;
            std::memcpy(buffer, &lb, sizeof(lb));
            return int(sizeof(LOGBRUSH));
        }
        case TObjectKind::Palette: {
            if (!buffer) return int(sizeof(WORD));
            if (size < int(sizeof(WORD))) return 0;
            // Palettes report only their entry count, which the limit of 1024 keeps within a WORD;
            // the colours come from GetPaletteEntries.
            const WORD count = WORD(static_cast<TPalette&>(*o).Entries.size());
            std::memcpy(buffer, &count, sizeof(count));
            return int(sizeof(WORD));
        }
        case TObjectKind::Font: return static_cast<TFontObject&>(*o).Describe(size, buffer);
        default: return 0;
    }
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    auto dc = DCOf(hdc);
    auto o = LookupObject(object);
    if (!dc || !o) return nullptr;
    TDeviceContext::TState& s = dc->State;
    // Bitmaps and regions are left out here: a bitmap needs a memory DC, and a region goes through
    // SelectClipRgn below.
    if (dc->Recorder && (o->Kind == TObjectKind::Pen || o->Kind == TObjectKind::Brush || o->Kind == TObjectKind::Font))
        dc->Recorder->Select(*dc, o);
    switch (o->Kind) {
        case TObjectKind::Pen: {
            HGDIOBJ old = s.Pen ? s.Pen->Handle : nullptr;
            // The DC shares ownership from here on, so a pen deleted while selected keeps drawing
            // until another replaces it. Brushes and fonts work the same way.
            s.Pen = std::static_pointer_cast<TPen>(o);
            return old;
        }
        case TObjectKind::Brush: {
            HGDIOBJ old = s.Brush ? s.Brush->Handle : nullptr;
            s.Brush = std::static_pointer_cast<TBrush>(o);
            return old;
        }
        case TObjectKind::Font: {
            HGDIOBJ old = s.Font ? s.Font->Handle : nullptr;
            s.Font = o;
            return old;
        }
        case TObjectKind::Bitmap: {
            if (dc->Type != TDeviceContext::TType::Memory) return nullptr;
            auto bitmap = std::static_pointer_cast<TBitmap>(o);
            // A bitmap belongs to one DC at a time. Selecting it again into the same DC is
            // allowed, and the stock bitmap is exempt because DCs share it.
            if (bitmap->SelectedInto && bitmap->SelectedInto != dc.get() && !bitmap->Stock) return nullptr;
            // This reference keeps the previous bitmap alive through ReleaseBitmap, so its handle
            // can still be read for the return value.
            std::shared_ptr<TBitmap> old = s.Bitmap;
            s.Bitmap = bitmap;
            if (!bitmap->Stock) bitmap->SelectedInto = dc.get();
            dc->ReleaseBitmap(old);
            // The new bitmap may have another size than the old one, so clipping worked out for
            // the old one no longer holds.
            dc->ClipChanged();
            return old ? old->Handle : nullptr;
        }
        case TObjectKind::Region:
            // For a region the result is the complexity code, such as SIMPLEREGION (2), cast to a
            // handle. Callers must not select or delete it as a previous object.
            return reinterpret_cast<HGDIOBJ>(intptr_t(SelectClipRgn(hdc, static_cast<HRGN>(object))));
        // Palettes end up here and fail; they are selected with SelectPalette.
        default: return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    auto dc = DCOf(hdc);
    if (!dc) return nullptr;
    const TDeviceContext::TState& s = dc->State;
    switch (type) {
        case OBJ_PEN:
        // Both pen types ask for the same slot, so the pen returned may be of either kind.
        case OBJ_EXTPEN: return s.Pen ? s.Pen->Handle : nullptr;
        case OBJ_BRUSH: return s.Brush ? s.Brush->Handle : nullptr;
        case OBJ_FONT: return s.Font ? s.Font->Handle : nullptr;
        case OBJ_PAL: return s.Palette ? s.Palette->Handle : nullptr;
        case OBJ_BITMAP: return dc->Target() ? dc->Target()->Handle : nullptr;
        default: return nullptr;
    }
}

HPALETTE SelectPalette(HDC hdc, HPALETTE palette, BOOL) {
    auto dc = DCOf(hdc);
    auto p = Lookup<TPalette>(palette);
    if (!dc || !p) return nullptr;
    // The recorder is told before the DC changes, and before p is moved into the state below.
    if (dc->Recorder) dc->Recorder->Select(*dc, p);
    HGDIOBJ old = dc->State.Palette ? dc->State.Palette->Handle : nullptr;
    dc->State.Palette = std::move(p);
    return static_cast<HPALETTE>(old);
}

UINT RealizePalette(HDC hdc) {
    auto dc = DCOf(hdc);
    if (!dc) return GDI_ERROR;
    // Realizing only leaves a record; no palette entries are mapped, hence the 0, while GDI_ERROR
    // marks an invalid DC.
    RecordCall(*dc, EMR_REALIZEPALETTE, {});
    return 0;
}

COLORREF GetNearestColor(HDC hdc, COLORREF color) {
    auto dc = DCOf(hdc);
    if (!dc) return CLR_INVALID;
    const COLORREF rgb = dc->ResolveColor(color);
    TBitmap* target = dc->Target();
    // Below 24 bits a surface cannot hold every colour, so the colour is converted to the pixel
    // format and back to show what would be stored. With more bits, or no target, the resolved
    // colour is returned as it is.
    if (target && target->Surface.Format.Bpp < 24)
        return RawToColor(target->Surface.Format, ColorToRaw(target->Surface.Format, rgb));
    return rgb;
}
