#pragma once
// TPNGImage: a bitmap that reads and writes PNG files itself. Decoding
// gives an ordinary DIB: palette and grey images become 1-, 4- or 8-bit
// palette bitmaps, colour images 24-bit bitmaps, and transparency is
// resolved by blending onto white, so the rest of the program never sees an
// alpha channel.

#include <cstdint>
#include <memory>
#include <string_view>

#include "graphics/pictures/bitmaps.h"

namespace vlx {

class TPNGImage : public TBitmap {
public:
    TGraphic* NewInstance() const override { return new TPNGImage; }
    // Reads from the stream's position to its end; malformed data raises the
    // silent abort.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) override;
};

TPNGImage* CreatePNGImage();
// The program's PNG resource of that name; none when it is missing, cannot
// be read or holds no pixels.
std::unique_ptr<TPNGImage> LoadPngResource(std::u16string_view name);

// Bytes of one row of a PNG image (without the filter byte); -1 for an
// unknown colour type.
int64_t PngRowBytes(int64_t width, int32_t depth, int32_t colourType);
int32_t PngPixelBytes(int32_t depth, int32_t colourType);
uint8_t PaethPredictor(uint8_t left, uint8_t up, uint8_t upperLeft);
// c' = (a x c + 255 x (255 - a)) div 255.
uint8_t AlphaOntoWhite(uint8_t colour, uint8_t alpha);

}  // namespace vlx
