// Picture data of RTF \pict groups: bounded hex decoding, bounded
// inflation of \svgdata, and loading into a shape's picture.

#include "formats/rtf/rtf_picture_data.h"

#include <algorithm>
#include <memory>

#include "document/layout/shape.h"
#include "formats/picture_pixels.h"
#include "formats/rtf/rtf_words.h"
#include "foundation/compression.h"
#include "foundation/exception.h"
#include "foundation/streams.h"
#include "graphics/pictures/graphics.h"
#include "graphics/pictures/jpeg_image.h"
#include "graphics/pictures/png_image.h"
#include "graphics/pictures/svg_image.h"

namespace vlx {

// Turns the data of a \pict group into a shape's picture. Hex digits are appended in bounded
// steps, \svgdata is inflated under a cap, and LoadRtfPicture then picks the buffer that the kind
// calls for, measures it through PixelSizeOf and fills the shape. Nothing is written to the shape
// before the size is known. For all kinds but SVG the load moves the buffer out of the
// TRtfPicture, even when it then fails, so a picture is meant to be loaded once.
bool AppendPictureHex(std::vector<uint8_t>& out, const uint8_t*& p, const uint8_t* end) {
    // The run of hex digits ahead (pictures are written in lines).
    const uint8_t* q = p;
    while (q < end && kRtfHexDigits[*q] != 255) ++q;
    // Only whole pairs count: seven digits ahead give room for 3 bytes, and a single digit gives
    // 0, which returns with p unmoved.
    const size_t room = size_t(q - p) / 2;
    if (room == 0) return true;
    const size_t had = out.size();
    if (had + room > kMaxRtfPictureBytes) return false;
    // Capacity grows by half up to the cap, so that a picture written in many short lines is not
    // copied for each of them; a capacity of 1000 that must hold 1001 becomes 1500.
    if (had + room > out.capacity())
        out.reserve(std::min(kMaxRtfPictureBytes, std::max(had + room, out.capacity() * 3 / 2)));
    out.resize(had + room);
    const int32_t n = DecodeHexData(p, out.data() + had, int32_t(room));
    // Cuts the vector back to the bytes really decoded.
    out.resize(had + size_t(n));
    return true;
}

bool InflatePictureData(std::span<const uint8_t> in, std::vector<uint8_t>& out, size_t cap) {
    out.clear();
    if (in.size() > kMaxRtfPictureBytes) return false;
    return InflateBounded(in, cap, out);
}

namespace {

// Hundredths of a millimetre as pixels at 96 per inch, rounded; at least 1.
int32_t PixelsOfHimetric(int32_t himetric) {
    // 2540 units are one inch, so 2540 gives 96 pixels; adding 1270 rounds to nearest, and the
    // 64-bit product cannot overflow.
    return int32_t(std::max<int64_t>((int64_t(himetric) * 96 + 1270) / 2540, 1));
}

bool MetafileSize(std::vector<uint8_t>& data, const TRtfPicture& picture, int32_t& width, int32_t& height) {
    const int32_t goalWidth = picture.GoalWidth, goalHeight = picture.GoalHeight;
    // A Windows metafile in RTF has no placeable header: its size is its
    // extent (\picw, \pich, in hundredths of a millimetre) at 96 pixels per
    // inch, as the writer gives a picture's pixels; without an extent, the
    // shown size.
    const bool extent = picture.Kind == kRtfPictWmf && picture.Width > 0 && picture.Height > 0;
    const int32_t savedWidth = WMFDefaultWidthEMU, savedHeight = WMFDefaultHeightEMU;
    if (goalWidth > 0 && goalHeight > 0) {
        // A twip is 635 EMU, so a goal of 1440 twips becomes 914400. These defaults are shared
        // globals, which is why the old values are put back below whether or not the measuring
        // succeeds.
        WMFDefaultWidthEMU = int32_t(std::min<int64_t>(int64_t(goalWidth) * 635, INT32_MAX));
        WMFDefaultHeightEMU = int32_t(std::min<int64_t>(int64_t(goalHeight) * 635, INT32_MAX));
    }
    const bool ok = PixelSizeOf<TMetafile>(data, width, height);
    WMFDefaultWidthEMU = savedWidth;
    WMFDefaultHeightEMU = savedHeight;
    if (ok && extent) {
        width = PixelsOfHimetric(picture.Width);
        height = PixelsOfHimetric(picture.Height);
    }
    return ok;
}

}  // namespace

bool LoadRtfPicture(TRtfPicture& picture, TShape& shape) {
    if (picture.Failed || picture.Kind == kRtfPictNone) return false;
    std::vector<uint8_t> data;
    uint8_t kind = kPictureNone;
    bool fromWmf = false;
    int32_t width = 0, height = 0;
    bool ok = false;
    switch (picture.Kind) {
        case kRtfPictEmf:
        case kRtfPictWmf:
            data = std::move(picture.Data);
            kind = kPictureMetafile;
            fromWmf = picture.Kind == kRtfPictWmf;
            ok = !data.empty() && MetafileSize(data, picture, width, height);
            break;
        case kRtfPictJpeg:
            // \jpegdata takes precedence over the bytes of the group itself.
            data = std::move(picture.HasExtra ? picture.Extra : picture.Data);
            kind = kPictureJpeg;
            ok = !data.empty() && PixelSizeOf<TJPEGImage>(data, width, height);
            break;
        case kRtfPictPng:
            data = std::move(picture.Data);
            kind = kPicturePng;
            ok = !data.empty() && PixelSizeOf<TPNGImage>(data, width, height);
            break;
        case kRtfPictSvg:
            kind = kPictureSvg;
            ok = InflatePictureData(picture.Extra, data, kMaxRtfSvgBytes) &&
                 PixelSizeOf<TSVGImage>(data, width, height);
            break;
        default: return false;
    }
    if (!ok) return false;

    TDocGraphic& graphic = *shape.Graphic;
    if (!graphic.AssignData(data)) return false;
    graphic.Kind = kind;
    graphic.FromWmf = fromWmf;
    graphic.MapMode = fromWmf ? picture.MapMode : 8;
    graphic.ExtentX = picture.Width;
    graphic.ExtentY = picture.Height;
    shape.PictureWidth = width;
    shape.PictureHeight = height;

    TShapeProps& props = shape.Props;
    props.FitToWidth = picture.FitToPage;
    // Without a full shown size the pixels decide it, at 15 twips each (96 per inch): 100 pixels
    // become 1500 twips, and the file's scales are replaced by 100 percent.
    if (picture.GoalWidth <= 0 || picture.GoalHeight <= 0) {
        props.ScaleX = props.ScaleY = 100;
        props.NaturalWidth = int32_t(std::min<int64_t>(int64_t(width) * 15, INT32_MAX));
        props.NaturalHeight = int32_t(std::min<int64_t>(int64_t(height) * 15, INT32_MAX));
    } else {
        props.ScaleX = picture.ScaleX;
        props.ScaleY = picture.ScaleY;
        props.NaturalWidth = picture.GoalWidth;
        props.NaturalHeight = picture.GoalHeight;
    }
    return true;
}

}  // namespace vlx
