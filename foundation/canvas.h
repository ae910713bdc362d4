#pragma once
// Drawing surfaces and their pen, brush and font, and the graphics globals
// captured at start-up: the screen DC, its resolution and the 16-colour
// system palette.
//
// This is the part the picture classes use: a canvas over a device context
// that selects its objects on demand and frames each drawing operation with
// change events. Pens, brushes and fonts keep their own handles here (one per
// object, made on first use); sharing descriptions through a resource cache
// comes with the full canvas.

#include <cstdint>
#include <functional>

#include "foundation/component.h"
#include "platform/gdi/gdi.h"

namespace vlx {

class TGraphic;
class TBitmap;

using TNotifyEvent = std::function<void(TObject* sender)>;

// ---- graphics globals (made by the graphics start-up, before main runs)
extern HDC ScreenDC;
extern int32_t ScreenLogPixels;
extern int32_t PixelsPerInch;
extern HPALETTE SystemPalette16;

// A colour value with the top bit set names a system colour by its low byte.
COLORREF ColorToRGB(int32_t color);
// Deletes a palette unless it is nil or SystemPalette16.
void DeletePaletteHandle(HPALETTE palette);

// Canvas state flags.
inline constexpr uint8_t csHandleValid = 1;
inline constexpr uint8_t csFontValid = 2;
inline constexpr uint8_t csPenValid = 4;
inline constexpr uint8_t csBrushValid = 8;
inline constexpr uint8_t csAllValid = 15;

// Brush styles.
inline constexpr uint8_t bsSolid = 0;
inline constexpr uint8_t bsClear = 1;

class TGraphicsObject : public TPersistent {
public:
    ~TGraphicsObject() override;
    void Changed();
    // The handle, made on first use.
    HGDIOBJ GetHandleObject();

    TNotifyEvent OnChange;

protected:
    virtual HGDIOBJ MakeHandle() = 0;
    void DropHandle();

    HGDIOBJ Handle_ = nullptr;
};

class TFont final : public TGraphicsObject {
public:
    void Assign(TPersistent* source) override;
    void SetColor(int32_t color);
    HFONT GetHandle() { return static_cast<HFONT>(GetHandleObject()); }

    int32_t Color = int32_t(0x80000008);

protected:
    HGDIOBJ MakeHandle() override;
};

class TPen final : public TGraphicsObject {
public:
    void Assign(TPersistent* source) override;
    void SetColor(int32_t color);
    void SetWidth(int32_t width);
    HPEN GetHandle() { return static_cast<HPEN>(GetHandleObject()); }

    int32_t Color = 0;
    int32_t Width = 1;

protected:
    HGDIOBJ MakeHandle() override;
};

class TBrush final : public TGraphicsObject {
public:
    void Assign(TPersistent* source) override;
    int32_t GetColor() const { return Color; }
    // Setting a colour on a clear brush makes it solid.
    void SetColor(int32_t color);
    uint8_t GetStyle() const { return Style; }
    // Setting clear also makes the colour white.
    void SetStyle(uint8_t style);
    HBRUSH GetHandle() { return static_cast<HBRUSH>(GetHandleObject()); }

    int32_t Color = 0x00FFFFFF;
    uint8_t Style = bsSolid;

protected:
    HGDIOBJ MakeHandle() override;
};

class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;

    // Makes the DC of a canvas that creates it on demand.
    virtual void CreateHandle() {}

    void SetHandle(HDC dc);
    // The DC with every object selected (fires OnChanging, not OnChange).
    HDC GetHandle();
    void RequiredState(uint8_t flags);
    void DeselectHandles();

    void Draw(int32_t x, int32_t y, TGraphic* graphic);
    void StretchDraw(const RECT& rect, TGraphic* graphic);
    void CopyRect(const RECT& dest, TCanvas* source, const RECT& sourceRect);
    // Copies part of a bitmap, painting its pixels of colour with the brush.
    void BrushCopy(const RECT& dest, TBitmap* bitmap, const RECT& sourceRect, int32_t color);
    void FillRect(const RECT& rect);
    void FillRectWithColor(int32_t color, const RECT& rect);
    COLORREF GetPixel(int32_t x, int32_t y);
    void SetPixel(int32_t x, int32_t y, int32_t color);

    void Changing();
    void Changed();

    HDC Handle = nullptr;
    uint8_t State = 0;
    TFont* Font;
    TPen* Pen;
    TBrush* Brush;
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;
};

}  // namespace vlx
