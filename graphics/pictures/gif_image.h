#pragma once
// TGIFImage: GIF pictures, read and written by the program itself. An image
// is a list of frames, each decoded on demand into a palette bitmap; only the
// current frame is drawn and measured (no animation). A frame's transparent
// colour becomes white when the frame is read.

#include <cstdint>
#include <vector>

#include "graphics/pictures/bitmaps.h"

namespace vlx {

class TGIFImage;

struct TGIFColorTable {
    int32_t Count = 0;
    uint8_t Colors[256 * 3]{};  // red, green, blue
};

// The global colour table, shared between copies of an image.
class TGIFData final : public TSharedImage {
public:
    int32_t ColorBits = 0;
    TGIFColorTable Table;
};

// One frame's encoded data, shared between copies of a frame.
class TGIFItem final : public TSharedImage {
public:
    // As in the file: the minimum code size, the sub-blocks with their
    // length bytes and the terminator.
    std::vector<uint8_t> LzwData;
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Packed = 0;
    int32_t ColorBits = 0;
    TGIFColorTable Table;
};

enum TGIFExtensionKind : uint8_t { gxGraphicControl = 0, gxPlainText = 1, gxApplication = 2, gxComment = 3 };

struct TGIFExtension {
    TGIFExtensionKind Kind = gxComment;
    std::vector<uint8_t> Header;  // the raw bytes of its header block
};

class TGIFFrame final : public TPersistent {
public:
    explicit TGIFFrame(TGIFImage* image);
    ~TGIFFrame() override;

    void Assign(TPersistent* source) override;
    void AssignTo(TPersistent* dest) override;
    // The decoded bitmap, made on first use (the silent abort when the
    // frame's colour bits are outside 1..8).
    TBitmap* Bitmap();
    int32_t Width();
    int32_t Height();
    void Encode();
    void EncodeBmp(TStream& bmp);
    // Writes the frame as a BMP file.
    void DecodeToBmp(TStream& out);
    void ReadImage(TStream& stream);

    TGIFImage* Image;
    TBitmap* Bitmap_ = nullptr;
    TGIFItem* Item;
    std::vector<TGIFExtension> Extensions;
    int32_t Left = 0;
    int32_t Top = 0;
    bool Interlaced = false;
    bool HasOwnTable = false;

private:
    void NewItem();
};

class TGIFImage final : public TGraphic {
public:
    TGIFImage();
    ~TGIFImage() override;

    TGraphic* NewInstance() const override { return new TGIFImage; }
    void Assign(TPersistent* source) override;
    void AssignTo(TPersistent* dest) override;
    void Draw(TCanvas* canvas, const RECT& rect) override;
    bool GetEmpty() override;
    int32_t GetHeight() override;
    HPALETTE GetPalette() override;
    int32_t GetWidth() override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;

    void Reset();
    void ReadGif(int32_t size, TStream& stream);
    int32_t AddFrame(TGraphic* graphic);
    TBitmap* CurrentBitmap();
    void UpdateScreenSize();
    int32_t FrameCount() const { return int32_t(Frames.size()); }
    TGIFFrame* Frame(int32_t index) const { return Frames[size_t(index)]; }
    void ClearFrames();
    void EncodeFrames();

    TGIFData* Data = nullptr;
    std::vector<TGIFFrame*> Frames;
    int32_t CurrentFrame = -1;
    uint16_t ScreenWidth = 0;
    uint16_t ScreenHeight = 0;
};

// The smallest b >= 1 with 2^b >= count.
int32_t GifColorBits(int32_t count);
// Decodes LZW data (minimum code size, sub-blocks) into bottom-up rows of
// bpp bits; rows it does not reach keep what they held.
void LzwDecode(const std::vector<uint8_t>& data, int32_t width, int32_t height, int32_t bpp, bool interlaced,
               uint8_t* out, int32_t colorBits);
// Encodes bottom-up rows of 1, 4 or 8 bits per pixel.
void LzwEncode(const uint8_t* bits, int32_t width, int32_t height, int32_t bpp, std::vector<uint8_t>& out);

}  // namespace vlx
