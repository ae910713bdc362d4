// The canvas operations that draw pictures: they call the picture classes.

#include "graphics/canvas.h"

#include "graphics/pictures/bitmaps.h"
#include "graphics/pictures/graphics.h"

namespace vlx {

void TCanvas::Draw(int32_t x, int32_t y, TGraphic* graphic) {
    if (!graphic || graphic->GetEmpty()) return;
    Changing();
    RequiredState(csHandleValid);
    SetBkColor(Handle, ColorToRGB(Brush->GetColor()));
    SetTextColor(Handle, ColorToRGB(Font->Color));
    const RECT r{x, y, x + graphic->GetWidth(), y + graphic->GetHeight()};
    graphic->Draw(this, r);
    Changed();
}

void TCanvas::StretchDraw(const RECT& rect, TGraphic* graphic) {
    if (!graphic) return;
    Changing();
    RequiredState(csAllValid);
    graphic->Draw(this, rect);
    Changed();
}

void TCanvas::BrushCopy(const RECT& dest, TBitmap* bitmap, const RECT& sourceRect, int32_t color) {
    if (!bitmap) return;
    Changing();
    RequiredState(csHandleValid | csBrushValid);
    const int32_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
    const int32_t sw = sourceRect.right - sourceRect.left, sh = sourceRect.bottom - sourceRect.top;
    // The mask is white where the bitmap has the colour: the bitmap's own
    // mask when the colour is its transparent colour, else the mask of a
    // copy made transparent in that colour.
    TBitmap* masked = nullptr;
    HBITMAP maskHandle = nullptr;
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
    HDC maskDC = CreateCompatibleDC(nullptr);
    HGDIOBJ oldMask = SelectObject(maskDC, maskHandle);
    HDC sourceDC = sourceBitmap->GetCanvas()->GetHandle();
    if (Brush->GetStyle() == bsClear) {
        TransparentStretchBlt(Handle, dest, sourceDC, sourceRect, maskDC);
    } else {
        // The bitmap, then the masked colour painted with the canvas brush.
        StretchBlt(Handle, dest.left, dest.top, dw, dh, sourceDC, sourceRect.left, sourceRect.top, sw, sh, SRCCOPY);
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

}  // namespace vlx
