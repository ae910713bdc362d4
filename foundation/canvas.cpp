/*
 * Draws through a GDI device context with a font, pen and brush that turn into GDI objects only
 * when needed. The drawing methods call RequiredState, which creates or selects whatever the State
 * bits do not yet mark as valid. A changed font, pen or brush reports through OnChange, which
 * clears its bit, so the next drawing call applies it afresh. Static initialisation also opens the
 * screen context and builds the 16-colour palette from it.
 */
#include "foundation/canvas.h"

#include "foundation/bitmaps.h"
#include "foundation/exception.h"
#include "foundation/graphics.h"
#include "platform/gdi/objects.h"

namespace vlx {

HDC ScreenDC = nullptr;
int32_t ScreenLogPixels = 96;
int32_t PixelsPerInch = 96;
HPALETTE SystemPalette16 = nullptr;

namespace {

// The 16 standard colours: black, maroon, green, olive, navy, purple, teal,
// grey, silver, red, lime, yellow, blue, fuchsia, aqua, white.
constexpr COLORREF kStandard16[16] = {
    RGB(0, 0, 0),       RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0), RGB(0, 0, 128),   RGB(128, 0, 128),
    RGB(0, 128, 128),   RGB(128, 128, 128), RGB(192, 192, 192), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};

HPALETTE MakeSystemPalette16() {
    // LOGPALETTE declares a single entry, so this struct repeats its layout with room for 16 and
    // is cast to it for CreatePalette.
    struct {
        WORD Version;
        WORD Count;
        PALETTEENTRY Entries[16];
    } pal{0x300, 16, {}};
    for (int i = 0; i < 16; ++i)
        pal.Entries[i] = PALETTEENTRY{GetRValue(kStandard16[i]), GetGValue(kStandard16[i]),
                                      GetBValue(kStandard16[i]), 0};
    // A screen with a palette lends its own entries for the first and last
    // eight slots.
    const int size = GetDeviceCaps(ScreenDC, SIZEPALETTE);
    if (size >= 16) {
        PALETTEENTRY sys[256]{};
        const int n = size > 256 ? 256 : size;
        GetSystemPaletteEntries(ScreenDC, 0, UINT(n), sys);
        for (int i = 0; i < 8; ++i) pal.Entries[i] = sys[i];
        // Light grey in system slot 7 has to land in slot 8, where the standard table keeps
        // silver. With n = 256, slot 7 takes entry 248, slot 8 takes entry 7, and slots 9 to 15
        // take 249 to 255. Otherwise slots 8 to 15 are simply 248 to 255.
        if (RGB(sys[7].peRed, sys[7].peGreen, sys[7].peBlue) == RGB(192, 192, 192)) {
            pal.Entries[7] = sys[n - 8];
            pal.Entries[8] = sys[7];
            for (int i = 0; i < 7; ++i) pal.Entries[9 + i] = sys[n - 7 + i];
        } else {
            for (int i = 0; i < 8; ++i) pal.Entries[8 + i] = sys[n - 8 + i];
        }
    }
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&pal));
}

// The graphics start-up runs with the unit's static initialisation.
struct TGraphicsStartup {
    TGraphicsStartup() {
        ScreenDC = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
        ScreenLogPixels = GetDeviceCaps(ScreenDC, LOGPIXELSY);
        if (ScreenLogPixels <= 0) ScreenLogPixels = 96;
        PixelsPerInch = ScreenLogPixels;
        SystemPalette16 = MakeSystemPalette16();
    }
} graphicsStartup;

}  // namespace

// A negative value names a system colour by its low byte: 0x80000005 gives system colour 5. Other
// values pass through as a COLORREF.
COLORREF ColorToRGB(int32_t color) {
    if (color < 0) return platform::gdi::SystemColor(color & 0xFF);
    return COLORREF(color);
}

// Leaves the shared 16-colour palette alive, so callers can pass it like one of their own.
void DeletePaletteHandle(HPALETTE palette) {
    if (palette && palette != SystemPalette16) DeleteObject(palette);
}

// ---- graphics objects

TGraphicsObject::~TGraphicsObject() { DropHandle(); }

void TGraphicsObject::Changed() {
    if (OnChange) OnChange(this);
}

// Builds the GDI object on first use and keeps it until DropHandle. A null result is not
// remembered, so MakeHandle runs again next time.
HGDIOBJ TGraphicsObject::GetHandleObject() {
    if (!Handle_) Handle_ = MakeHandle();
    return Handle_;
}

void TGraphicsObject::DropHandle() {
    if (Handle_) DeleteObject(Handle_);
    Handle_ = nullptr;
}

void TFont::Assign(TPersistent* source) {
    if (auto* f = dynamic_cast<TFont*>(source)) {
        SetColor(f->Color);
        return;
    }
    TPersistent::Assign(source);
}

void TFont::SetColor(int32_t color) {
    if (color == Color) return;
    Color = color;
    Changed();
}

// No GDI font is made, so RequiredState selects none and applies only the text colour.
HGDIOBJ TFont::MakeHandle() { return nullptr; }

void TPen::Assign(TPersistent* source) {
    if (auto* p = dynamic_cast<TPen*>(source)) {
        if (p->Color == Color && p->Width == Width) return;
        Color = p->Color;
        Width = p->Width;
        DropHandle();
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

void TPen::SetColor(int32_t color) {
    if (color == Color) return;
    Color = color;
    DropHandle();
    Changed();
}

void TPen::SetWidth(int32_t width) {
    if (width < 0 || width == Width) return;
    Width = width;
    DropHandle();
    Changed();
}

HGDIOBJ TPen::MakeHandle() { return CreatePen(int(PS_SOLID), Width, ColorToRGB(Color)); }

void TBrush::Assign(TPersistent* source) {
    if (auto* b = dynamic_cast<TBrush*>(source)) {
        if (b->Color == Color && b->Style == Style) return;
        Color = b->Color;
        Style = b->Style;
        DropHandle();
        Changed();
        return;
    }
    TPersistent::Assign(source);
}

// Setting a colour also makes the brush solid, so a clear brush changes even when the colour stays
// the same.
void TBrush::SetColor(int32_t color) {
    if (color == Color && Style == bsSolid) return;
    Color = color;
    Style = bsSolid;
    DropHandle();
    Changed();
}

void TBrush::SetStyle(uint8_t style) {
    if (style == Style) return;
    Style = style;
    if (style == bsClear) Color = 0x00FFFFFF;
    DropHandle();
    Changed();
}

HGDIOBJ TBrush::MakeHandle() {
    LOGBRUSH lb{Style == bsClear ? BS_HOLLOW : BS_SOLID, ColorToRGB(Color), 0};
    return CreateBrushIndirect(&lb);
}

// ---- canvas

TCanvas::TCanvas() : Font(new TFont), Pen(new TPen), Brush(new TBrush) {
    // Clearing the bit makes the next RequiredState apply the new font; until then the device
    // context holds a stock object. Pen and brush work alike.
    Font->OnChange = [this](TObject*) {
        if (State & csFontValid) {
            State &= ~csFontValid;
            if (Handle) SelectObject(Handle, GetStockObject(SYSTEM_FONT));
        }
    };
    Pen->OnChange = [this](TObject*) {
        if (State & csPenValid) {
            State &= ~csPenValid;
            if (Handle) SelectObject(Handle, GetStockObject(BLACK_PEN));
        }
    };
    Brush->OnChange = [this](TObject*) {
        if (State & csBrushValid) {
            State &= ~csBrushValid;
            if (Handle) SelectObject(Handle, GetStockObject(HOLLOW_BRUSH));
        }
    };
}

// The device context gets its stock objects back first, because deleting the pen and brush deletes
// their GDI handles, which must not be selected then.
TCanvas::~TCanvas() {
    SetHandle(nullptr);
    delete Brush;
    delete Pen;
    delete Font;
}

// The old context is handed back with stock objects but not deleted here. Its state bits go with
// it, so the new one starts with nothing marked as selected.
void TCanvas::SetHandle(HDC dc) {
    if (dc == Handle) return;
    if (Handle) {
        DeselectHandles();
        Handle = nullptr;
        State &= ~csHandleValid;
    }
    if (dc) {
        State |= csHandleValid;
        Handle = dc;
    }
}

// The caller may draw on the returned handle unseen, so OnChanging fires beforehand and all the
// objects are selected.
HDC TCanvas::GetHandle() {
    Changing();
    RequiredState(csAllValid);
    return Handle;
}

// Works only on the bits missing from State: asking for handle and brush while the handle is valid
// selects just the brush. The handle comes first because the other steps select into it, and the
// bits are set last, so a throw does not mark them valid.
void TCanvas::RequiredState(uint8_t flags) {
    const uint8_t needed = flags & ~State;
    if (!needed) return;
    if (needed & csHandleValid) {
        CreateHandle();
        if (!Handle) throw Exception("Canvas does not allow drawing");
    }
    if (needed & csFontValid) {
        if (HFONT font = Font->GetHandle()) SelectObject(Handle, font);
        SetTextColor(Handle, ColorToRGB(Font->Color));
    }
    if (needed & csPenValid) {
        SelectObject(Handle, Pen->GetHandle());
        SetROP2(Handle, R2_COPYPEN);
    }
    if (needed & csBrushValid) {
        HBRUSH brush = Brush->GetHandle();
        // Lets GDI reset the brush origin when the brush is next selected, so it has to precede
        // SelectObject.
        UnrealizeObject(brush);
        SelectObject(Handle, brush);
        if (Brush->Style == bsSolid) {
            SetBkColor(Handle, ColorToRGB(Brush->Color));
            SetBkMode(Handle, OPAQUE);
        } else {
            // A clear brush gets the inverse as background colour: white 0xFFFFFF gives 0.
            SetBkColor(Handle, ~ColorToRGB(Brush->Color) & 0xFFFFFF);
            SetBkMode(Handle, TRANSPARENT);
        }
    }
    State |= needed;
}

void TCanvas::DeselectHandles() {
    if (!Handle || !(State & (csFontValid | csPenValid | csBrushValid))) return;
    SelectObject(Handle, GetStockObject(BLACK_PEN));
    SelectObject(Handle, GetStockObject(HOLLOW_BRUSH));
    SelectObject(Handle, GetStockObject(SYSTEM_FONT));
    State &= ~(csFontValid | csPenValid | csBrushValid);
}

void TCanvas::Draw(int32_t x, int32_t y, TGraphic* graphic) {
    if (!graphic || graphic->GetEmpty()) return;
    RequiredState(csHandleValid);
    SetBkColor(Handle, ColorToRGB(Brush->Color));
    SetTextColor(Handle, ColorToRGB(Font->Color));
    const RECT r{x, y, x + graphic->GetWidth(), y + graphic->GetHeight()};
    graphic->Draw(this, r);
}

void TCanvas::StretchDraw(const RECT& rect, TGraphic* graphic) {
    if (!graphic) return;
    RequiredState(csAllValid);
    graphic->Draw(this, rect);
}

void TCanvas::CopyRect(const RECT& dest, TCanvas* source, const RECT& sourceRect) {
    Changing();
    // Font and brush are needed for their text and background colours, which StretchBlt applies
    // when it expands a one-bit source.
    RequiredState(csHandleValid | csFontValid | csBrushValid);
    source->RequiredState(csHandleValid | csBrushValid);
    StretchBlt(Handle, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, source->Handle,
               sourceRect.left, sourceRect.top, sourceRect.right - sourceRect.left,
               sourceRect.bottom - sourceRect.top, SRCCOPY);
    Changed();
}

void TCanvas::BrushCopy(const RECT& dest, TBitmap* bitmap, const RECT& sourceRect, int32_t color) {
    if (!bitmap) return;
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    const int32_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    const int32_t sw = sourceRect.right - sourceRect.left, sh = sourceRect.bottom - sourceRect.top;
    // The mask is white where the bitmap has the colour.
    TBitmap* masked = nullptr;
    HDC maskDC = nullptr;
    HGDIOBJ oldMask = nullptr;
    HBITMAP maskHandle = nullptr;
    // The bitmap's own mask serves when its transparent colour is this one; otherwise a temporary
    // copy gets the colour, leaving the caller's bitmap with its own.
    if ((ColorToRGB(color) | 0x02000000) == bitmap->GetTransparentColor()) {
        maskHandle = bitmap->GetMaskHandle();
    } else {
        masked = new TBitmap;
        masked->Assign(bitmap);
        masked->TransparentColor = color;
        masked->Transparent = 1;
        maskHandle = masked->GetMaskHandle();
    }
    TBitmap* sourceBitmap = masked ? masked : bitmap;
    maskDC = CreateCompatibleDC(nullptr);
    oldMask = SelectObject(maskDC, maskHandle);
    HDC sourceDC = sourceBitmap->GetCanvas()->GetHandle();
    if (Brush->Style == bsClear) {
        TransparentStretchBlt(Handle, dest, sourceDC, sourceRect, maskDC);
    } else {
        StretchBlt(Handle, dest.left, dest.top, dw, dh, sourceDC, sourceRect.left, sourceRect.top, sw, sh, SRCCOPY);
        // Black text and white background keep a one-bit mask's 0 bits black and 1 bits white in
        // the blit. The old colours are put back because State still counts them as valid.
        const COLORREF oldText = SetTextColor(Handle, 0);
        const COLORREF oldBk = SetBkColor(Handle, 0xFFFFFF);
        StretchBlt(Handle, dest.left, dest.top, dw, dh, maskDC, sourceRect.left, sourceRect.top, sw, sh, 0x00E20746);
        SetTextColor(Handle, oldText);
        SetBkColor(Handle, oldBk);
    }
    SelectObject(maskDC, oldMask);
    DeleteDC(maskDC);
    delete masked;
    Changed();
}

void TCanvas::FillRect(const RECT& rect) {
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    ::FillRect(Handle, &rect, Brush->GetHandle());
    Changed();
}

// The brush keeps this colour and the solid style after the call.
void TCanvas::FillRectWithColor(int32_t color, const RECT& rect) {
    Brush->SetColor(color);
    FillRect(rect);
}

COLORREF TCanvas::GetPixel(int32_t x, int32_t y) {
    RequiredState(csHandleValid);
    return ::GetPixel(Handle, x, y);
}

void TCanvas::SetPixel(int32_t x, int32_t y, int32_t color) {
    Changing();
    RequiredState(csHandleValid | csPenValid);
    ::SetPixel(Handle, x, y, ColorToRGB(color));
    Changed();
}

void TCanvas::Changing() {
    if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
    if (OnChange) OnChange(this);
}

}  // namespace vlx
