#pragma once
// Colour reduction and picture conversions: counting a bitmap's colours,
// rebuilding a few-colour bitmap as a palette bitmap, an octree quantizer
// with error diffusion, metafiles rendered into bitmaps and JPEG images,
// bitmaps recorded as metafiles, pictures from the program's resources, a
// quarter turn and the trimming of a uniform border.
//
// Colours are keyed as 0x00RRGGBB (blue in the low byte), the layout of a BMP
// colour-table entry.

#include <cstdint>
#include <string_view>
#include <vector>

#include "graphics/pictures/bitmaps.h"

namespace vlx {

class TList;
class TPNGImage;
class TJPEGImage;

// When set, ReduceToPaletteBitmap never makes a 4-bit bitmap.
extern bool NoFourBitPalette;

// The distinct colours of a 24-bit bitmap in the order first met, exact up
// to 256 (beyond, the walk stops after the row that passed 256). A pooled
// list: give it back with RecycleList.
TList* CountColors(TBitmap* bitmap);
// Converts to 24 bits; a bitmap of at most 256 colours becomes a 1-, 4- or
// 8-bit palette bitmap with exactly its colours.
void ReduceToPaletteBitmap(TBitmap* bitmap);
// A new 8-bit bitmap with 2^(bits + 1) palette entries (bits 0..7) that
// approximates the bitmap; error diffusion from 5 bits up. The caller owns it.
TBitmap* QuantizeColors(TBitmap* bitmap, int32_t bits, bool showProgress);

class TOctreeNode final : public TObject {
public:
    ~TOctreeNode() override;

    bool Leaf = false;
    int32_t PixelCount = 0;
    int32_t RedSum = 0;
    int32_t GreenSum = 0;
    int32_t BlueSum = 0;
    TOctreeNode* Next = nullptr;  // in the reducible list of its depth
    TOctreeNode* Children[8]{};
};

class TColorQuantizer final : public TObject {
public:
    explicit TColorQuantizer(int32_t maxColors) : MaxColors(maxColors) {}
    ~TColorQuantizer() override;

    void AddBitmap(TBitmap* bitmap);
    void AddColor(uint8_t red, uint8_t green, uint8_t blue);
    void ReduceTree();
    // The leaves' colours in tree order as blue, green, red quads; their count.
    int32_t GetPalette(RGBQUAD* entries);

    TOctreeNode* Root = nullptr;
    int32_t LeafCount = 0;
    TOctreeNode* Reducible[8]{};
    int32_t MaxColors;
};

// Nearest palette colour by the sum of channel differences, cached by a
// 15-bit colour key.
class TColorLookup final : public TObject {
public:
    TColorLookup(const PALETTEENTRY* entries, int32_t count);
    int32_t Nearest(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen, uint8_t& outBlue);

private:
    const PALETTEENTRY* Entries_;
    int32_t Count_;
    std::vector<int16_t> Cache_;
};

// Serpentine error diffusion with the Sierra filter.
class TDitherer final : public TObject {
public:
    TDitherer(int32_t width, bool noDither, TColorLookup* lookup);
    int32_t Quantize(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen, uint8_t& outBlue);
    void NextRow();

    int32_t Direction = 1;
    int32_t Column = 0;

private:
    TColorLookup* Lookup_;
    int32_t Width_;
    bool NoDither_;
    // Error rows: [row 0 current, 1 next, 2 after][channel red, green, blue].
    std::vector<int32_t> Errors_[3][3];
    int32_t Cursor_ = 2;
};

// ---- pictures

// Plays an enhanced metafile into the bitmap: at size when its width is not
// 0, else at the metafile's natural size (at least 1 x 1); on white, then
// reduced to a palette bitmap when it has few colours.
void RenderMetafile(HENHMETAFILE metafile, TBitmap* bitmap, SIZE size);
// A new bitmap handle of the rendering; nullptr when any step fails. The
// caller owns it.
HBITMAP MetafileToBitmapHandle(HENHMETAFILE metafile, SIZE size);
// The JPEG image takes the rendering.
void MetafileToJpeg(HENHMETAFILE metafile, TJPEGImage* jpeg, SIZE size);
// The bitmap recorded as an enhanced metafile of its pixel size (a
// transparent bitmap with its transparent colour painted white). The caller
// owns the result.
HENHMETAFILE BitmapToMetafile(TBitmap* bitmap);

// The graphic loads from the program's resource of that name and type.
void LoadGraphicResource(std::u16string_view name, std::u16string_view type, TGraphic* graphic);
void LoadPngResource(std::u16string_view name, TPNGImage* png);
void LoadJpegResource(std::u16string_view name, TJPEGImage* jpeg);
// Replaces the bitmap by a copy turned 90 degrees counter-clockwise (8- and
// 24-bit bitmaps).
void RotateBitmap90(TBitmap*& bitmap);
// The rectangle inside the uniform page-coloured border of a 24-bit bitmap.
void TrimBitmapBorder(TBitmap* bitmap, RECT& rect);

}  // namespace vlx
