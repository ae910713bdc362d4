#pragma once
// TBitmap: the program's raster picture. Its pixels live in a device
// bitmap or a DIB section (or both), converted on demand; copies share one
// image until one of them changes it. It reads and writes BMP files and
// resamples itself with a Mitchell-Netravali filter. The DIB and palette
// routines that the other picture code uses live here too.

#include <cstdint>

#include "graphics/pictures/graphics.h"

namespace vlx {

class TBitmap;
class TList;

class TBitmapImage final : public TSharedImage {
public:
    ~TBitmapImage() override;
    void FreeHandles() override;

    HBITMAP Handle = nullptr;      // device bitmap, or the DIB section itself
    HBITMAP MaskHandle = nullptr;  // white where transparent
    HPALETTE Palette = nullptr;
    HBITMAP DIBHandle = nullptr;  // the DIB section; may equal Handle
    DIBSECTION DIB{};             // a zero header size marks a device-dependent image
    uint8_t Halftone = 0;
};

class TBitmapCanvas final : public TCanvas {
public:
    explicit TBitmapCanvas(TBitmap* bitmap) : Bitmap(bitmap) {}
    ~TBitmapCanvas() override;
    void CreateHandle() override;
    void ReleaseDC();

    TBitmap* Bitmap;
    HGDIOBJ OldBitmap = nullptr;
    HPALETTE OldPalette = nullptr;
};

// Pixel formats.
enum TPixelFormat : uint8_t {
    pfDevice = 0,
    pf1bit = 1,
    pf4bit = 2,
    pf8bit = 3,
    pf15bit = 4,
    pf16bit = 5,
    pf24bit = 6,
    pfCustom = 7,
};

inline constexpr int32_t kAutoTransparentColor = 0x20000000;

class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;

    TGraphic* NewInstance() const override { return new TBitmap; }
    void Assign(TPersistent* source) override;
    void Changed(TObject* sender) override;
    void Draw(TCanvas* canvas, const RECT& rect) override;
    bool GetEmpty() override;
    int32_t GetHeight() override;
    HPALETTE GetPalette() override;
    int32_t GetWidth() override;
    void SetPalette(HPALETTE palette) override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
    virtual HBITMAP GetHandle();
    virtual HBITMAP GetMaskHandle();
    virtual void SetDeviceDependent(bool value);

    // ---- image management
    void ReplaceImage(HBITMAP handle, HPALETTE palette, const DIBSECTION& dib);
    void CopyIntoNewImage(HBITMAP handle, HPALETTE palette, const DIBSECTION& dib);
    void MakeImageUnique();
    // Copies the bitmap (the caller keeps handle and palette).
    void CopyFromHandle(HBITMAP handle, HPALETTE palette);
    // Takes the bitmap; this object owns it from then on.
    void SetHandle(HBITMAP handle);
    void EnsureHandle();
    void EnsureDIB();
    void EnsurePalette();
    bool IsDeviceDependent();
    bool IsMonochrome();
    void SetMonochrome(bool value);
    void SetSize(int32_t width, int32_t height);
    void SetPixelFormat(TPixelFormat format);
    void Set24BitFormat() { SetPixelFormat(pf24bit); }
    TPixelFormat GetPixelFormat();
    TCanvas* GetCanvas();
    void ReleaseCanvasDC();
    // The canvas's DC for reading the pixels (the image stays shared).
    HDC SourceDC();
    // The first byte of a pixel row (row 0 is the top). Pending drawing is
    // flushed first.
    uint8_t* GetScanLine(int32_t row);
    // A pooled list with every row's address; give it back with RecycleList.
    TList* GetScanLines();
    COLORREF GetTransparentColor();
    void EnsureMask();
    void ConvertToMask(int32_t color);
    void StretchTo(TBitmap* dest);
    void ResampleTo(TBitmap* dest, bool sharpen);
    TBitmap* CreateResampled(int32_t width, int32_t height, bool sharpen);

    // ---- BMP files
    void ReadBMP(TStream& stream, int32_t size);
    void WriteBMP(TStream& stream, bool withSize);

    TBitmapImage* Image = nullptr;
    TBitmapCanvas* Canvas = nullptr;
    uint8_t IgnorePalette = 0;
    uint8_t MaskFresh = 0;
    uint8_t MaskOfImage = 0;
    uint8_t TransparentMode = 0;
    int32_t TransparentColor = kAutoTransparentColor;

private:
    void ReadBMPData(TStream& stream, int32_t size, int64_t offBits);
    void NewImage();
};

TBitmap* NewBitmap();
TBitmap* NewBitmapSized(int32_t width, int32_t height);
TBitmap* NewBitmap24();
TBitmap* NewBitmap24Sized(int32_t width, int32_t height);

// ---- DIB, palette and device-context routines
int32_t ColorTableCount(int32_t bits);
int32_t BytesPerScanline(int32_t pixels, int32_t bits, int32_t alignment);
void SwapRedBlue(void* entries, int32_t count);
// A palette from the DIB section's colour table, or from count quads of
// table; nil when there are none.
// The colour table of a DIB section (up to 256 entries); its count. Bitmap
// canvases holding the section give up their DCs first.
int32_t DibColorTable(HBITMAP dib, RGBQUAD* table);
HPALETTE PaletteFromColorTable(HBITMAP dib, const RGBQUAD* table, int32_t count);
int32_t PaletteToColorTable(HPALETTE palette, RGBQUAD* entries, int32_t maxIndex);
void PaletteToDIBSection(HBITMAP dib, HPALETTE palette, const DIBSECTION& record);
void FillDefaultBitMasks(DIBSECTION& record);
// Raises the silent abort when bitmap is not a bitmap.
void InitBitmapInfoHeader(HBITMAP bitmap, BITMAPINFOHEADER& header, int32_t colors);
void GetDIBSizes(HBITMAP bitmap, int32_t& headerSize, int32_t& imageSize);
// info must hold GetDIBSizes' header size, bits its image size.
bool GetDIB(HBITMAP bitmap, HPALETTE palette, void* info, void* bits);
HBITMAP CopyBitmapHandle(HBITMAP source, HPALETTE oldPalette, HPALETTE newPalette, DIBSECTION& dib, TCanvas* canvas);
HPALETTE DuplicatePalette(HPALETTE palette);
// A monochrome bitmap, white where source has color; color 0x1FFFFFFF gives
// an all-black mask.
HBITMAP MakeMonoMask(HBITMAP source, HPALETTE palette, COLORREF color);
// Widens 256 three-byte entries in place to four-byte entries; table must
// hold 1024 bytes.
void ExpandRGBTriples(uint8_t* table);
// Copies source through a mask DC (white = transparent) into rect of dest.
void TransparentStretchBlt(HDC dest, const RECT& rect, HDC source, const RECT& sourceRect, HDC mask);
void ReleaseAllBitmapDCs();
void ReleaseDCsHolding(HBITMAP handle);
void SetHalftoneStretchMode(HDC dc);
int32_t ScaleByDPI(int32_t value);
void ScaleByDPIInPlace(int32_t& value);
int32_t ScaleByDPIToParity(int32_t value, bool odd);

}  // namespace vlx
