#pragma once
// Drawing surfaces and the pens, brushes and fonts they draw with.
//
// TFont, TPen and TBrush describe their GDI objects by value. Equal
// descriptions share one reference-counted record of a resource cache
// (FontCache, PenCache, BrushCache) and so one GDI handle, made when a canvas
// first needs it and deleted with the record. TCanvas wraps a device context
// with one font, pen and brush, selects them only when a drawing operation
// asks for them, and frames each operation with change events.
//
// The graphics start-up (run once, on first use) captures the screen DC, its
// resolution, the stock objects, the system's message font as the default
// font and the 16-colour system palette. Everything here belongs to the UI
// thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/component.h"
#include "platform/gdi/gdi.h"

namespace vlx {

class TBitmap;
class TGraphic;
class TList;

using TNotifyEvent = std::function<void(TObject* sender)>;

// ---- colours
// A non-negative colour is RGB (red in the low byte); a negative one names a
// system colour by its low byte.
inline constexpr int32_t kDefaultFontColor = int32_t(0x80000008);  // the window-text colour
inline constexpr int32_t kWhite = 0x00FFFFFF;
COLORREF ColorToRGB(int32_t color);

// ---- process-wide graphics state
extern HDC ScreenDC;              // held for the program's lifetime
extern int32_t ScreenLogPixels;   // vertical pixels per inch of the screen
extern int32_t PixelsPerInch;     // the same, scaled by the user-interface percentage
extern HPEN StockPenHandle;       // black pen
extern HBRUSH StockBrushHandle;   // null brush
extern HFONT StockFontHandle;     // system font
extern HPALETTE SystemPalette16;  // the 16 standard colours
extern TList* CanvasList;         // live canvases

// Runs the graphics start-up once; every graphics object calls it.
void InitGraphics();
// Deletes the cached solid brushes and the system palette and releases the
// screen DC (program shutdown).
void ShutdownGraphics();

// Deletes a palette unless it is nil or SystemPalette16.
void DeletePaletteHandle(HPALETTE palette);
// The cached solid brush of exactly that colour value, made on first use
// and kept until the graphics shutdown.
HBRUSH GetSolidBrush(int32_t color);
// After a change of the system colours: every canvas lets its objects go,
// and pens and brushes of system colours get new handles on next use.
void RefreshSystemColors();

// ---- descriptions of graphics objects (the keys of the resource caches)
// Each starts with a handle slot, empty in every key the graphics objects
// make; the rest is compared byte for byte. The slot is pointer-sized.
inline constexpr int32_t kFaceNameLength = 32;  // UTF-16 units, with the terminator

// Font styles.
inline constexpr uint8_t fsBold = 1;
inline constexpr uint8_t fsItalic = 2;
inline constexpr uint8_t fsUnderline = 4;
inline constexpr uint8_t fsStrikeOut = 8;

struct TFontData {
    HGDIOBJ Handle = nullptr;
    int32_t Height = 0;  // pixels; negative: character height
    uint8_t Style = 0;
    uint8_t Reserved = 0;
    char16_t FaceName[kFaceNameLength] = {};  // NUL-padded
    uint16_t Reserved2 = 0;
};

// Brush styles.
inline constexpr uint8_t bsSolid = 0;
inline constexpr uint8_t bsClear = 1;

struct TPenData {
    HGDIOBJ Handle = nullptr;
    int32_t Color = 0;
    int32_t Width = 1;
};

struct TBrushData {
    HGDIOBJ Handle = nullptr;
    int32_t Color = kWhite;
    uint8_t Style = bsSolid;
    uint8_t Reserved[3] = {};
};

// ---- the resource cache
// 16-bit hash: for each byte, rotate left by 5 within 16 bits, then XOR the
// byte into the low byte.
uint16_t ResourceHash(const void* data, int32_t count);

inline constexpr int32_t kMaxResourceData = 80;

struct TResource {
    TResource* Next = nullptr;
    int32_t RefCount = 0;
    HGDIOBJ Handle = nullptr;  // made on first use; deleted with the record
    uint16_t Hash = 0;
    alignas(8) uint8_t Data[kMaxResourceData] = {};
};

class TGraphicsObject;

class TResourceMan final : public TObject {
public:
    // colorOffset: where the 32-bit colour of a description lies, or -1.
    TResourceMan(uint16_t dataSize, int32_t colorOffset);
    ~TResourceMan() override;

    // The record of that description (a new one at the head of the list when
    // there is none), its count raised by one.
    TResource* Acquire(const void* data);
    // Lowers the count; at 0 the record goes and its handle is deleted.
    void Release(TResource* resource);
    // Gives object the record of data; fires its OnChange when that is
    // another record; then releases the old one.
    void Change(TGraphicsObject* object, const void* data);
    // Gives object the record (shared), firing OnChange when it changes.
    void Share(TGraphicsObject* object, TResource* resource);
    // Deletes the handles of records whose colour is a system colour.
    void DropSystemColorHandles();
    int32_t Count() const;

    TResource* ResourceList = nullptr;
    const uint16_t ResourceDataSize;
    const int32_t ColorOffset;
};

extern TResourceMan* FontCache;
extern TResourceMan* PenCache;
extern TResourceMan* BrushCache;

// ---- graphics objects
class TGraphicsObject : public TPersistent {
public:
    ~TGraphicsObject() override;
    // Fires OnChange when assigned.
    void Changed();

    TNotifyEvent OnChange;
    TResource* Resource = nullptr;

protected:
    explicit TGraphicsObject(TResourceMan* cache);
    TResourceMan& Cache() const { return *Cache_; }
    // The description of the record (valid while the object lives).
    const uint8_t* Bytes() const { return Resource->Data; }

private:
    TResourceMan* const Cache_;
};

class TFont final : public TGraphicsObject {
public:
    TFont();

    void Assign(TPersistent* source) override;
    // The description with an empty handle slot, and a change to one.
    void GetData(TFontData& data) const;
    void SetData(const TFontData& data);

    void SetColor(int32_t color);
    HFONT GetHandle();
    // Takes the description from a font handle; the cache adopts the handle
    // and deletes it with the record.
    void SetHandle(HFONT font);
    int32_t GetHeight() const { return Data().Height; }
    void SetHeight(int32_t height);
    int32_t GetSize() const;  // points
    void SetSize(int32_t points);
    uint8_t GetStyle() const { return Data().Style; }
    void SetStyle(uint8_t style);
    void ClearStyle() { SetStyle(0); }
    void SetBold() { SetStyle(fsBold); }
    std::string GetName() const;  // UTF-8
    std::u16string GetNameW() const;
    void SetName(std::string_view name);
    void SetNameW(std::u16string_view name);
    // A nil name changes nothing.
    void SetNameW(const char16_t* name);

    int32_t Color = kDefaultFontColor;

private:
    TFontData Data() const;
};

class TPen final : public TGraphicsObject {
public:
    TPen();

    void Assign(TPersistent* source) override;
    int32_t GetColor() const { return Data().Color; }
    void SetColor(int32_t color);
    int32_t GetWidth() const { return Data().Width; }
    // A negative width is ignored.
    void SetWidth(int32_t width);
    HPEN GetHandle();

private:
    TPenData Data() const;
};

class TBrush final : public TGraphicsObject {
public:
    TBrush();

    void Assign(TPersistent* source) override;
    int32_t GetColor() const { return Data().Color; }
    // A colour makes a clear brush solid.
    void SetColor(int32_t color);
    uint8_t GetStyle() const { return Data().Style; }
    // Clear also makes the colour white.
    void SetStyle(uint8_t style);
    HBRUSH GetHandle();

private:
    TBrushData Data() const;
};

// ---- canvas
// State flags.
inline constexpr uint8_t csHandleValid = 1;
inline constexpr uint8_t csFontValid = 2;
inline constexpr uint8_t csPenValid = 4;
inline constexpr uint8_t csBrushValid = 8;
inline constexpr uint8_t csAllValid = 15;

class TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;

    // Makes the DC of a canvas that creates it on demand.
    virtual void CreateHandle() {}

    // Attaches a DC (nil: none); the old one gets its objects deselected.
    void SetHandle(HDC dc);
    // The DC with everything selected (fires OnChanging, not OnChange).
    HDC GetHandle();
    // Makes sure the DC exists and the flagged objects are selected. Raises
    // an error when the canvas has no DC and cannot make one.
    void RequiredState(uint8_t flags);
    void DeselectHandles();

    // The picture operations (canvas_draw.cpp) come with the picture classes.
    void Draw(int32_t x, int32_t y, TGraphic* graphic);
    void StretchDraw(const RECT& rect, TGraphic* graphic);
    void CopyRect(const RECT& dest, TCanvas* source, const RECT& sourceRect);
    // Copies part of a bitmap, painting its pixels of colour with the brush.
    void BrushCopy(const RECT& dest, TBitmap* bitmap, const RECT& sourceRect, int32_t color);
    void DrawFocusRect(const RECT& rect);
    void FillRect(const RECT& rect);
    void FillRectWithColor(int32_t color, const RECT& rect);
    void FrameRect(const RECT& rect);
    // UILineWidth nested one-pixel frames, the outermost on rect.
    void FrameRectUI(const RECT& rect);
    void MoveTo(int32_t x, int32_t y);
    void LineTo(int32_t x, int32_t y);
    // high + 1 points.
    void Polyline(const POINT* points, int32_t high);
    void TextOutA(int32_t x, int32_t y, std::string_view text);
    void TextOut(int32_t x, int32_t y, std::u16string_view text);
    // Text clipped to rect, on the brush's colour unless the brush is clear.
    void TextRect(const RECT& rect, int32_t x, int32_t y, std::u16string_view text);
    SIZE TextExtentA(std::string_view text);
    int32_t TextWidthA(std::string_view text);
    int32_t TextWidth(std::u16string_view text);
    int32_t TextHeight();
    int32_t CenteredTextTop(const RECT& rect);
    // The text, or as much of its start as fits within maxWidth with "..."
    // after it.
    void EllipsisText(std::u16string_view text, int32_t maxWidth, std::u16string& result);
    void SetFont(TFont* font);
    void SetBrush(TBrush* brush);
    void SetColors(int32_t fontColor, int32_t brushColor);
    COLORREF GetPixel(int32_t x, int32_t y);
    void SetPixel(int32_t x, int32_t y, int32_t color);
    void GetClipRect(RECT& rect);

    void Changing();
    void Changed();

    HDC Handle = nullptr;
    uint8_t State = 0;
    TFont* Font;
    TPen* Pen;
    TBrush* Brush;
    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;

private:
    void ObjectChanged(uint8_t flag, HGDIOBJ stock);
};

}  // namespace vlx
