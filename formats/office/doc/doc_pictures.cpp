// Pictures of Word binary files: reading inline picture blocks, the drawing
// group and BLIPs into the model's shapes, and writing them back with
// TEscherRecord.

#include "formats/office/doc/doc_pictures.h"

#include <algorithm>
#include <cstring>

#include "document/layout/shape.h"
#include "formats/office/doc/doc_bytes.h"
#include "formats/picture_pixels.h"
#include "foundation/compression.h"
#include "foundation/exception.h"
#include "foundation/streams.h"
#include "graphics/pictures/bitmaps.h"
#include "graphics/pictures/graphics.h"
#include "graphics/pictures/jpeg_image.h"
#include "graphics/pictures/png_image.h"
#include "graphics/pictures/svg_image.h"

namespace vlx {

namespace {

// The largest goal size WriteInlineShape stores, in twips (22 inches at 1440 to the inch). It fits
// the signed 16-bit fields that ReadInlinePicture reads back.
constexpr int32_t kMaxGoal = 31680;
// A property key holds the id in its low 14 bits. This bit says the value is a BLIP number,
// kPropComplex that it is the byte length of data stored after the property table.
constexpr uint16_t kPropBid = 0x4000;
constexpr uint16_t kPropComplex = 0x8000;

// Get16 and Get32 read little-endian byte by byte, so p needs no alignment. Unlike TDocBytes they
// check no range: the caller must have done so.
uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A negative size counts as empty instead of turning into a huge size_t.
std::span<const uint8_t> Bytes(const TMemory& m) { return {m.Data, size_t(std::max(m.Size, 0))}; }

// The simple properties the model keeps as they are.
bool KeptProperty(int32_t id) {
    // An id that is neither listed here nor handled by ReadOpt itself is dropped on reading, so a
    // property that must survive being opened belongs in this list.
    return id == kSpLockAspectRatio || id == kSpFillColor || id == kSpFilled || id == kSpLine ||
           (id >= kSpWrapDistLeft && id <= kSpWrapDistBottom) || (id >= kSpPosH && id <= kSpWidthHR) ||
           id == kSpLayoutInCell || (id >= kSpStandardHR && id <= kSpHorizRule);
}

// Adds one property table to the shape. A shape may have several tables, and WalkRecord calls this
// for each, so values gather and a later table can replace BlipId, Name or the polygon of an
// earlier one.
void ReadOpt(const TEscherRecord& opt, TOfficeArtShape& shape) {
    const TDocBytes d(opt.Data.Data, size_t(std::max(opt.Data.Size, 0)));
    // The count comes from the record's instance but is cut to the 6-byte entries that fit. With
    // an instance of 3 and 20 bytes of data, 3 entries are read and complex data start at 18.
    const size_t count = std::min<size_t>(opt.Instance(), d.Size / 6);
    size_t complexAt = count * 6;
    for (size_t i = 0; i < count; ++i) {
        const uint16_t key = d.U16(6 * i);
        const uint32_t value = d.U32(6 * i + 2);
        const int32_t id = key & 0x3FFF;
        if (key & kPropComplex) {
            // Complex data follow the property table in property order.
            if (!d.Has(complexAt, value)) {
                // Once one block does not fit, the place of those after it is unknown. Moving to
                // the end makes each later block with a length fail too, while simple properties
                // are still read.
                complexAt = d.Size;
                continue;
            }
            const uint8_t* p = d.Data + complexAt;
            if (id == kSpDescription) {
                shape.Name.clear();
                // UTF-16 text up to its terminating zero; an odd last byte is ignored.
                for (size_t k = 0; k + 1 < value; k += 2) {
                    const char16_t c = char16_t(Get16(p + k));
                    if (c == 0) break;
                    shape.Name.push_back(c);
                }
            } else if (id == kSpWrapPolygon && value >= 6) {
                // The vertices start after three 16-bit words, the array header that
                // AddStoredProperties writes as count, count and element size.
                shape.WrapPolygon.assign(p + 6, p + value);
            }
            complexAt += value;
            continue;
        }
        if (key & kPropBid) {
            // The number counts from 1 in the BLIP store, so 0 or less means no picture.
            shape.BlipId = int32_t(value);
        } else if (id == 127) {
            // The aspect-ratio lock, when its use bit says it is given.
            if (value & 0x800000) shape.LockAspect = (value & 0x80) ? 1 : 0;
        } else if (id == 128) {
            shape.TextId = int32_t(value);
        } else if (KeptProperty(id)) {
            // Pairs are kept in file order and may repeat an id; ApplyOfficeArtShape sets them in
            // this order.
            shape.Props.emplace_back(id, int32_t(value));
        }
    }
}

// The state of one walk over a record tree. With Spid 0 the properties of every shape met are
// merged. Otherwise only the first matching shape is read: Taking is on from its kEscherFsp record
// to the end of its container, and Found stays on afterwards.
struct TShapeWalk {
    uint32_t Spid;
    bool PictureOnly;
    TOfficeArtShape& Shape;
    std::vector<const TEscherRecord*>* Blips;
    bool Taking = false;
    bool Found = false;
};

// Visits records in file order, depth first. A shape's kEscherFsp must come before its property
// tables, since it decides whether those are taken.
void WalkRecord(const TEscherRecord& r, TShapeWalk& w, int32_t depth) {
    switch (r.RecType) {
        case kEscherSpgrContainer:
        case kEscherSpContainer:
            // Bounds the recursion, so a file with endlessly nested containers cannot exhaust the
            // stack.
            if (depth >= kMaxEscherDepth) return;
            for (int32_t i = 0; i < r.Count; ++i) WalkRecord(*r.Child(i), w, depth + 1);
            // Ends the match with its container, so that a sibling's properties cannot leak into
            // the shape.
            if (r.RecType == kEscherSpContainer && w.Spid != 0) w.Taking = false;
            return;
        case kEscherFsp: {
            if (r.Data.Size < 4) return;
            const uint32_t spid = Get32(r.Data.Data);
            const int32_t type = r.Instance();
            if (w.Spid == 0) {
                // In a merged walk a type of 0, such as a group's, does not replace a type already
                // found: types 75 then 0 leave 75, while 0 then 75 gives 75.
                if (type != 0 || w.Shape.ShapeType == 0) {
                    w.Shape.Spid = spid;
                    w.Shape.ShapeType = type;
                }
            } else if (!w.Found && spid == w.Spid && (!w.PictureOnly || type == kShapeTypePictureFrame)) {
                // Found also blocks a second match, so of two shapes with the same id the first
                // one counts.
                w.Taking = w.Found = true;
                w.Shape.Spid = spid;
                w.Shape.ShapeType = type;
            } else {
                w.Taking = false;
            }
            return;
        }
        case kEscherOpt:
        case kEscherSecondaryOpt:
        case kEscherTertiaryOpt:
            if (w.Spid == 0 || w.Taking) ReadOpt(r, w.Shape);
            return;
        case kEscherFbse:
            // The pointers refer into the record tree, which must outlive the list. FindShape
            // passes no list because it needs only properties.
            if (w.Blips) w.Blips->push_back(&r);
            return;
        default: return;
    }
}

// A DIB (header, colours, bits) as a PNG file; false for one that is not
// sound or is too large.
bool DibToPng(std::span<const uint8_t> dib, std::vector<uint8_t>& png) {
    // The fixed fields below lie in the first 40 bytes. Dimensions, depth, palette and data length
    // are all checked before the bitmap decoder sees anything.
    if (dib.size() < 40) return false;
    const TDocBytes d(dib.data(), dib.size());
    const uint32_t headerSize = d.U32(0);
    if (headerSize < 40 || headerSize > dib.size()) return false;
    const int32_t width = d.S32(4), height = d.S32(8);
    const int32_t bits = d.U16(14);
    const uint32_t compression = d.U32(16);
    const uint32_t used = d.U32(32);
    if (width <= 0 || height == 0 || height == INT32_MIN) return false;
    // A negative height marks rows stored top down; its magnitude is the number of rows.
    const int64_t rows = height < 0 ? -int64_t(height) : height;
    // The product is taken in 64 bits, where two 32-bit sizes cannot overflow, and bounds the
    // memory that decoding can ask for.
    if (int64_t(width) * rows > kMaxWordDibPixels) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (compression != 0 && compression != 3) return false;
    if (used > 256) return false;
    // A colour count of 0 means the full palette of the depth: 256 entries at 8 bits, none above 8
    // bits.
    const int64_t colours = used ? used : (bits <= 8 ? int64_t(1) << bits : 0);
    // With compression 3 and a 40-byte header, three 4-byte colour masks stand between header and
    // palette. Longer headers contain the masks themselves.
    const int64_t masks = compression == 3 && headerSize == 40 ? 12 : 0;
    // The offset of the bits counts the 14-byte file header put in front below. A 40-byte header
    // with 256 colours gives 14 + 40 + 1024 = 1078.
    const int64_t offBits = 14 + int64_t(headerSize) + masks + colours * 4;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits take 30 bytes and are stored in 32.
    const int64_t rowBytes = (int64_t(width) * bits + 31) / 32 * 4;
    // The 14 is taken off again because dib itself has no file header.
    if (offBits - 14 + rowBytes * rows > int64_t(dib.size())) return false;
    // TBitmap loads from a bitmap file, so a file header is built before the DIB. A decoder
    // failure or lack of memory costs only this picture, as both are turned into false.
    try {
        TMemoryStream file;
        uint8_t head[14]{};
        head[0] = 'B';
        head[1] = 'M';
        Put32(head + 2, uint32_t(14 + dib.size()));
        Put32(head + 10, uint32_t(offBits));
        file.Write(head, 14);
        file.Write(dib.data(), int32_t(dib.size()));
        // Writing left the position at the end; the loader reads from the current position.
        file.Position = 0;
        TBitmap bitmap;
        bitmap.LoadFromStream(file);
        if (bitmap.GetEmpty()) return false;
        TPNGImage image;
        image.Assign(&bitmap);
        TMemoryStream out;
        image.SaveToStream(out);
        png.assign(out.Memory, out.Memory + out.Size);
        return !png.empty();
    } catch (const Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The instance of each BLIP type that carries one identifier.
uint16_t SingleIdInstance(uint8_t type) {
    // A type not listed gives 0.
    switch (type) {
        case kBlipEmf: return 0x3D4;
        case kBlipWmf: return 0x216;
        case kBlipJpeg: return 0x46A;
        case kBlipPng: return 0x6E0;
        case kBlipDib: return 0x7A8;
        default: return 0;
    }
}

}  // namespace

// With spid 0 this merges all shapes in the records and succeeds even if there are none; otherwise
// the result tells whether the shape was found. Entries added to blips point into records, so the
// caller must keep those alive.
bool ReadShapeProperties(const std::vector<std::unique_ptr<TEscherRecord>>& records, uint32_t spid, bool pictureOnly,
                         TOfficeArtShape& shape, std::vector<const TEscherRecord*>* blips) {
    TShapeWalk walk{spid, pictureOnly, shape, blips};
    for (const auto& r : records) WalkRecord(*r, walk, 0);
    return spid == 0 || walk.Found;
}

// Reads the picture of one BLIP store entry, in the 36-byte layout AppendFbse writes: BLIP size at
// 20, offset at 28, name length at 33. The picture is usable only when the result is true, as a
// late failure can leave it partly filled.
bool ReadBlip(const TEscherRecord& fbse, std::span<const uint8_t> delayed, TBlipPicture& picture) {
    if (fbse.RecType != kEscherFbse || fbse.Data.Size < 36) return false;
    const std::span<const uint8_t> own = Bytes(fbse.Data);
    const uint32_t size = Get32(own.data() + 20);
    const uint32_t foDelay = Get32(own.data() + 28);
    const size_t nameBytes = own[33];
    std::span<const uint8_t> blipBytes;
    // With a delayed stream and a nonzero offset the BLIP lies in that stream; otherwise it
    // follows the entry's name. Inline pictures pass an empty stream and so take the second way.
    if (!delayed.empty() && foDelay > 0) {
        if (foDelay >= delayed.size()) return false;
        // The stated size is cut to what the stream holds; the record length check below then
        // refuses a BLIP that was cut short.
        blipBytes = delayed.subspan(foDelay, std::min<size_t>(size, delayed.size() - foDelay));
    } else {
        if (36 + nameBytes > own.size()) return false;
        blipBytes = own.subspan(36 + nameBytes);
    }
    // Only the header is parsed here: the BLIP's data are taken as a view.
    if (blipBytes.size() < 8) return false;
    const uint16_t verInstance = Get16(blipBytes.data());
    const uint16_t recType = Get16(blipBytes.data() + 2);
    const uint32_t recLen = Get32(blipBytes.data() + 4);
    // The type range makes the narrowing to 8 bits exact, and the subtraction cannot wrap because
    // 8 bytes were checked above.
    if (recType < kEscherBlipFirst || recType > kEscherBlipFirst + 0x17 || recLen > blipBytes.size() - 8) return false;
    const uint8_t type = uint8_t(recType - kEscherBlipFirst);
    const std::span<const uint8_t> body = blipBytes.subspan(8, recLen);
    // One 16-byte identifier precedes the data when the instance is the type's single one,
    // otherwise two. For a PNG, 0x6E00 >> 4 is 0x6E0 and skips 16; 0x6E10 gives 0x6E1 and skips
    // 32.
    size_t skip = (verInstance >> 4) == SingleIdInstance(type) ? 16 : 32;
    picture = TBlipPicture{};
    switch (type) {
        case kBlipEmf:
        case kBlipWmf: {
            // After the identifiers comes a 34-byte metafile header: full size at 0, shown size at
            // 20 and 24, stored size at 28, compression at 32.
            if (body.size() < skip + 34) return false;
            const uint8_t* header = body.data() + skip;
            const uint32_t fullSize = Get32(header);
            const uint32_t saved = Get32(header + 28);
            const std::span<const uint8_t> bits =
                    body.subspan(skip + 34, std::min<size_t>(saved, body.size() - skip - 34));
            // Zero means deflated data. The output is held to the smaller of the stated size and
            // kMaxWordMetafileBytes, so a small block cannot expand without limit.
            if (header[32] == 0) {
                if (!InflateBounded(bits, std::min<size_t>(fullSize, kMaxWordMetafileBytes), picture.Data))
                    return false;
            } else {
                picture.Data.assign(bits.begin(), bits.end());
            }
            picture.Kind = kPictureMetafile;
            picture.FromWmf = type == kBlipWmf;
            // The shown size in EMUs, as hundredths of a millimetre.
            picture.ExtentX = int32_t(std::min<uint32_t>(Get32(header + 20) / 360, INT32_MAX));
            // One hundredth of a millimetre is 360 EMUs, so an inch of 914400 EMUs becomes 2540.
            picture.ExtentY = int32_t(std::min<uint32_t>(Get32(header + 24) / 360, INT32_MAX));
            return !picture.Data.empty();
        }
        case kBlipJpeg:
        case kBlipPng: {
            ++skip;  // the tag byte
            if (body.size() <= skip) return false;
            picture.Data.assign(body.begin() + std::ptrdiff_t(skip), body.end());
            picture.Kind = type == kBlipJpeg ? kPictureJpeg : kPicturePng;
            return true;
        }
        case kBlipDib: {
            // The tag byte is skipped here too. The DIB leaves as a PNG, so callers never meet a
            // DIB kind.
            ++skip;
            if (body.size() <= skip) return false;
            picture.Kind = kPicturePng;
            return DibToPng(body.subspan(skip), picture.Data);
        }
        default: return false;
    }
}

// Measures the picture, hands its bytes to the shape's graphic, then sets the sizes. Width and
// height are in twips and count only when both are positive; otherwise the size follows from the
// pixels. The shape must already have its Graphic.
bool LoadWordPicture(TBlipPicture& picture, TShape& shape, int32_t width, int32_t height, int32_t scaleX,
                     int32_t scaleY) {
    if (picture.Data.empty() || picture.Data.size() > size_t(INT32_MAX)) return false;
    int32_t pixelsX = 0, pixelsY = 0;
    bool ok = false;
    switch (picture.Kind) {
        case kPicturePng: ok = PixelSizeOf<TPNGImage>(picture.Data, pixelsX, pixelsY); break;
        case kPictureJpeg: ok = PixelSizeOf<TJPEGImage>(picture.Data, pixelsX, pixelsY); break;
        case kPictureMetafile: {
            // A Windows metafile has no size of its own: it is shown at the
            // picture's size.
            const int32_t savedWidth = WMFDefaultWidthEMU, savedHeight = WMFDefaultHeightEMU;
            if (width > 0 && height > 0) {
                // A twip is 635 EMUs: 1440 twips give 914400, one inch. The defaults are shared by
                // all metafile loading, so they are set only around the measuring and put back
                // right after it.
                WMFDefaultWidthEMU = int32_t(std::min<int64_t>(int64_t(width) * 635, INT32_MAX));
                WMFDefaultHeightEMU = int32_t(std::min<int64_t>(int64_t(height) * 635, INT32_MAX));
            }
            ok = PixelSizeOf<TMetafile>(picture.Data, pixelsX, pixelsY);
            WMFDefaultWidthEMU = savedWidth;
            WMFDefaultHeightEMU = savedHeight;
            if (ok && width > 0 && height > 0) {
                // At 96 dots per inch a pixel is 15 twips, so 1440 twips give 96 pixels. Tiny
                // pictures keep at least one pixel.
                pixelsX = std::max(width / 15, 1);
                pixelsY = std::max(height / 15, 1);
            }
            break;
        }
        default: return false;
    }
    if (!ok) return false;
    TDocGraphic& graphic = *shape.Graphic;
    // Assigned before any size or property is touched, so a refusal leaves those of the shape as
    // they were.
    if (!graphic.AssignData(picture.Data)) return false;
    graphic.Kind = picture.Kind;
    graphic.FromWmf = picture.FromWmf;
    // A default that ReadInlinePicture replaces afterwards when the picture header names a mapping
    // mode.
    graphic.MapMode = 8;
    graphic.ExtentX = picture.ExtentX;
    graphic.ExtentY = picture.ExtentY;
    shape.PictureWidth = pixelsX;
    shape.PictureHeight = pixelsY;
    TShapeProps& props = shape.Props;
    if (width <= 0 || height <= 0) {
        // The reverse of the step above: 96 pixels become 1440 twips, shown at 100 percent.
        props.NaturalWidth = int32_t(std::min<int64_t>(int64_t(pixelsX) * 15, INT32_MAX));
        props.NaturalHeight = int32_t(std::min<int64_t>(int64_t(pixelsY) * 15, INT32_MAX));
        props.ScaleX = props.ScaleY = 100;
    } else {
        props.NaturalWidth = width;
        props.NaturalHeight = height;
        // Scales are percentages. The lower bound of 1 also catches a stored scale below one
        // percent, which ReadInlinePicture rounds down to 0.
        props.ScaleX = std::clamp(scaleX, 1, 1000);
        props.ScaleY = std::clamp(scaleY, 1, 1000);
    }
    return true;
}

// Moves what ReadOpt gathered into the model. Properties go first, in file order, because the
// horizontal rule test at the end depends on them.
void ApplyOfficeArtShape(const TOfficeArtShape& read, TShape& shape) {
    TShapeProps& props = shape.Props;
    for (const auto& [id, value] : read.Props) props.SetValue(id, value);
    // Resized by a corner, a picture keeps its proportions unless the file
    // says otherwise, as pictures of RTF do.
    props.SetValue(kSpLockAspectRatio, read.LockAspect >= 0 ? read.LockAspect : 1);
    if (!read.Name.empty()) props.Description = read.Name;
    // The wrap polygon: vertices of 8 bytes (two 32-bit values) or, with the
    // element size 0xFFF0, of 4 (two 16-bit values).
    if (read.WrapPolygon.size() >= 8) {
        const size_t n = read.WrapPolygon.size() / 8;
        props.WrapPolygon.clear();
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* p = read.WrapPolygon.data() + 8 * i;
            props.WrapPolygon.push_back(TWrapPoint{int32_t(Get32(p)), int32_t(Get32(p + 4))});
        }
    }
    if (props.GetValue(kSpHorizRule) > 0) shape.InitHorizontalRuleShape();
}

// Reads the block WriteInlineShape writes: a header with the total size, then either a bare
// metafile or drawing records with the BLIP. A block that does not fit its stream, or has no
// usable picture, gives null.
std::unique_ptr<TShape> ReadInlinePicture(TDoc* doc, std::span<const uint8_t> data, uint32_t location) {
    const TDocBytes all(data.data(), data.size());
    if (!all.Has(location, 68)) return nullptr;
    const uint32_t lcb = all.U32(location);
    // The fields read below end at byte 36, so a header of 46 bytes covers them all.
    if (lcb < 46 || !all.Has(location, lcb)) return nullptr;
    const TDocBytes block = all.Sub(location, lcb);
    const uint16_t cbHeader = block.U16(4);
    if (cbHeader < 46 || cbHeader > lcb) return nullptr;
    const int32_t mm = block.U16(6);
    if (mm == 98 || mm == 99) return nullptr;
    // Goals are signed twips; a value of 0 or less makes LoadWordPicture size the picture from its
    // pixels.
    const int32_t goalX = block.S16(28), goalY = block.S16(30);
    const int32_t mx = block.U16(32), my = block.U16(34);
    // Stored scales are tenths of a percent: 1500 gives 150, anything above 10000 is held at 1000,
    // and 0 stands for 100.
    const int32_t scaleX = mx > 0 ? std::min(1000, mx / 10) : 100;
    const int32_t scaleY = my > 0 ? std::min(1000, my / 10) : 100;
    auto shape = std::make_unique<TShape>(doc);
    TBlipPicture picture;
    // Mapping modes 1 to 8 mean that the rest of the block is the metafile itself, without drawing
    // records.
    if (mm >= 1 && mm <= 8) {
        picture.Kind = kPictureMetafile;
        picture.FromWmf = true;
        picture.ExtentX = block.U16(8);
        picture.ExtentY = block.U16(10);
        picture.Data.assign(block.Data + cbHeader, block.Data + lcb);
        if (!LoadWordPicture(picture, *shape, goalX, goalY, scaleX, scaleY)) return nullptr;
        // Must follow LoadWordPicture, which sets the mode to 8.
        shape->Graphic->MapMode = mm;
        shape->Props.SetValue(kSpLockAspectRatio, 1);
        return shape;
    }
    size_t at = cbHeader;
    // A length byte and that many characters precede the records. The header may fill the whole
    // block, hence the test before the byte is read.
    if (mm == 0x66 && block.Has(at, 1)) at += 1 + size_t(block.U8(at));  // the picture's name
    if (at > lcb) return nullptr;
    // The blips list and fbse point into these records, so they must live until ReadBlip is done.
    const auto records = ParseEscherRecords(std::span<const uint8_t>(block.Data + at, lcb - at));
    TOfficeArtShape read;
    std::vector<const TEscherRecord*> blips;
    ReadShapeProperties(records, 0, false, read, &blips);
    ApplyOfficeArtShape(read, *shape);
    // A horizontal rule has no BLIP, so it must return before the search for one; its size comes
    // from the goals alone.
    if (shape->HorizontalRule) {
        shape->Props.NaturalWidth = std::max(goalX, 0);
        shape->Props.NaturalHeight = std::max(goalY, 0);
        return shape;
    }
    const TEscherRecord* fbse = nullptr;
    // BlipId counts from 1. A missing or out-of-range number falls back to the first BLIP in the
    // block.
    if (read.BlipId >= 1 && size_t(read.BlipId) <= blips.size())
        fbse = blips[size_t(read.BlipId) - 1];
    else if (!blips.empty())
        fbse = blips[0];
    if (!fbse || !ReadBlip(*fbse, {}, picture)) return nullptr;
    // For a Windows metafile the extents in the picture header replace those derived from the
    // BLIP.
    if (picture.Kind == kPictureMetafile && picture.FromWmf) {
        picture.ExtentX = block.U16(8);
        picture.ExtentY = block.U16(10);
    }
    if (!LoadWordPicture(picture, *shape, goalX, goalY, scaleX, scaleY)) return nullptr;
    return shape;
}

// Collects the BLIP store and up to two drawings, main text in slot 0 and headers in slot 1.
// FindShape searches what is kept here.
void TWordDrawings::Load(std::span<const uint8_t> dggInfo) {
    size_t at = 0;
    int32_t label = -1;
    int32_t drawings = 0;
    while (dggInfo.size() - at >= 8) {
        const uint8_t* h = dggInfo.data() + at;
        const uint16_t verInstance = Get16(h);
        const uint16_t type = Get16(h + 2);
        const uint32_t len = Get32(h + 4);
        // Bytes that do not start a whole container are stepped over one at a time, and the last
        // of them is remembered as the label. Of the sequence group, 0, drawing, 1, drawing that
        // WriteDrawingGroup writes, this picks up the 0 and the 1.
        if ((verInstance & 0x0F) != 0x0F || (type != kEscherDggContainer && type != kEscherDgContainer) ||
            len > dggInfo.size() - at - 8) {
            label = h[0];
            ++at;
            continue;
        }
        auto parsed = ParseEscherRecords(dggInfo.subspan(at, 8 + size_t(len)));
        at += 8 + size_t(len);
        if (parsed.empty()) continue;
        const TEscherRecord* r = parsed[0].get();
        // Moving the owner does not move the record, so r and the pointers kept below stay valid
        // as long as Records_ holds it.
        Records_.push_back(std::move(parsed[0]));
        if (type == kEscherDggContainer) {
            if (!Blips_.empty()) continue;  // read once
            for (int32_t i = 0; i < r->Count; ++i) {
                const TEscherRecord* store = r->Child(i);
                if (store->RecType != kEscherBStoreContainer) continue;
                // Children are taken whatever their type, so that the BLIP numbers used by shapes
                // keep matching their places.
                for (int32_t k = 0; k < store->Count; ++k) Blips_.push_back(store->Child(k));
                break;
            }
        } else {
            // A label of 0 or 1 names the slot. Without one the first drawing goes to 0 and later
            // ones to 1. A slot already filled is not replaced.
            const int32_t slot = label == 0 || label == 1 ? label : std::min(drawings, 1);
            if (!Drawing_[slot]) Drawing_[slot] = r;
            ++drawings;
        }
        label = -1;
    }
}

// Looks for the id as given, then one cluster lower. A match counts only if the shape has a
// picture or a text; the contents of shape mean nothing when the result is false.
bool TWordDrawings::FindShape(uint32_t spid, bool header, TOfficeArtShape& shape) const {
    const TEscherRecord* drawing = Drawing_[header ? 1 : 0];
    if (!drawing) return false;
    for (int32_t attempt = 0; attempt < 2; ++attempt) {
        const uint32_t id = attempt == 0 ? spid : spid - kShapeIdCluster;
        // Keeps the lowered id at 1 or more: the subtraction cannot wrap, and an id of 0 would
        // make WalkRecord merge every shape.
        if (attempt == 1 && spid < uint32_t(kShapeIdCluster) + 1) break;
        // Clears what a rejected first attempt may have read.
        shape = TOfficeArtShape{};
        TShapeWalk walk{id, false, shape, nullptr};
        for (int32_t i = 0; i < drawing->Count; ++i) WalkRecord(*drawing->Child(i), walk, 0);
        if (walk.Found && (shape.BlipId > 0 || shape.TextId >= 0)) return true;
    }
    return false;
}

// The reverse of WriteFspa. Fewer than 26 bytes give a default anchor.
TFspa ParseFspa(std::span<const uint8_t> bytes) {
    TFspa f;
    if (bytes.size() < 26) return f;
    const uint8_t* p = bytes.data();
    f.Spid = Get32(p);
    f.Left = int32_t(Get32(p + 4));
    f.Top = int32_t(Get32(p + 8));
    f.Right = int32_t(Get32(p + 12));
    f.Bottom = int32_t(Get32(p + 16));
    // The flag word packs Bx in bits 1-2, By in 3-4, Wrap in 5-8, WrapSide in 9-12 and BelowText
    // in 14. For example 0x72 gives Bx 1, By 2, Wrap 3 and WrapSide 0.
    const uint16_t flags = Get16(p + 20);
    f.Bx = (flags >> 1) & 3;
    f.By = (flags >> 3) & 3;
    f.Wrap = (flags >> 5) & 15;
    f.WrapSide = (flags >> 9) & 15;
    f.BelowText = (flags & 0x4000) != 0;
    f.TextBoxes = int32_t(Get32(p + 22));
    return f;
}

// Appends exactly 26 bytes, the size ParseFspa requires. The spid must be the FloatingShapeId of
// the same shape, or the anchor will not find its drawing.
void WriteFspa(const TShape& shape, uint32_t spid, TMemory& out) {
    const TShapeProps& props = shape.Props;
    out.AppendInt(int32_t(spid));
    out.AppendInt(props.Bounds.Left);
    out.AppendInt(props.Bounds.Top);
    out.AppendInt(props.Bounds.Right);
    out.AppendInt(props.Bounds.Bottom);
    // Each value is clamped to the width of its field, so that an odd or negative one cannot spill
    // into its neighbours.
    const int32_t bx = std::clamp(props.GetValue(kSpPosRelH), 0, 3);
    const int32_t by = std::clamp(props.GetValue(kSpPosRelV), 0, 3);
    const int32_t behind = props.GetValue(kSpBehindDocument) > 0 ? 1 : 0;
    out.AppendWord(uint16_t(bx << 1 | by << 3 | (std::clamp(props.WrapType, 0, 15) << 5) |
                            (std::clamp(props.WrapSide, 0, 15) << 9) | behind << 14));
    out.AppendInt(0);
}

// ---- writing

uint8_t PictureBlipData(TShape& shape, std::vector<uint8_t>& data) {
    // Fills data with the bytes to store and returns their BLIP type; all kinds but JPEG are
    // labelled PNG. The data stay empty for an SVG that yields no PNG.
    data.clear();
    TDocGraphic& graphic = *shape.Graphic;
    switch (graphic.Kind) {
        case kPictureJpeg: graphic.ReadData(data); return kBlipJpeg;
        case kPictureSvg:
            if (auto* svg = dynamic_cast<TSVGImage*>(graphic.GetGraphic())) {
                if (TMemoryStream* png = svg->PngStream(); png && png->Size > 0)
                    data.assign(png->Memory, png->Memory + png->Size);
            }
            return kBlipPng;
        case kPictureMetafile:
            // A metafile goes as its PNG rendering, never as bytes that
            // would be taken for a PNG.
            graphic.MetafilePng();
            data = graphic.PngData;
            return kBlipPng;
        default: graphic.ReadData(data); return kBlipPng;
    }
}

namespace {

// Rounds up: one id past a full cluster takes a second cluster.
int32_t Clusters(int32_t ids) { return (ids + kShapeIdCluster - 1) / kShapeIdCluster; }

// The first id of the header drawing: after the main drawing's clusters
// (its group, background and shapes).
uint32_t HeaderBase(int32_t mainCount) { return uint32_t(kShapeIdCluster * (1 + Clusters(mainCount + 2))); }

// Appends the fixed 36 bytes that ReadBlip expects. An foDelay of 0 means that the BLIP follows
// directly in the entry.
void AppendFbse(TEscherRecord& fbse, uint8_t type, uint32_t blipSize, uint32_t refs, uint32_t foDelay) {
    TMemory& d = fbse.Data;
    d.AppendByte(type);
    d.AppendByte(type);
    for (int i = 0; i < 16; ++i) d.AppendByte(0);
    d.AppendWord(0);  // tag
    d.AppendInt(int32_t(blipSize));
    d.AppendInt(int32_t(refs));
    d.AppendInt(int32_t(foDelay));
    d.AppendInt(0);  // unused, cbName 0, unused
}

// The shape's properties past the ones the writer sets itself, with their
// complex data, appended to opt in id order.
void AddStoredProperties(const TShape& shape, TEscherRecord& opt, bool anchored) {
    const TShapeProps& props = shape.Props;
    // Keys are gathered here and complex data in a buffer of their own, because all entries of the
    // table must stand before the first complex block.
    std::vector<std::pair<uint16_t, uint32_t>> list;
    TMemory complex;
    if (!props.Description.empty()) {
        const int32_t at = complex.Size;
        complex.AppendWideString(props.Description);
        complex.AppendWord(0);
        // The length includes the terminating zero, as ReadOpt advances by exactly this value.
        list.emplace_back(uint16_t(kPropComplex | kSpDescription), uint32_t(complex.Size - at));
    }
    if (props.HasWrapPolygon()) {
        const int32_t at = complex.Size;
        // At 8 bytes a vertex, 8191 vertices and the 6-byte array header make 65534 bytes.
        // Vertices beyond that are left out.
        const uint16_t n = uint16_t(std::min<size_t>(props.WrapPolygon.size(), 0x1FFF));
        complex.AppendWord(n);
        complex.AppendWord(n);
        complex.AppendWord(8);
        for (uint16_t i = 0; i < n; ++i) complex.AppendIntPair(props.WrapPolygon[i].X, props.WrapPolygon[i].Y);
        list.emplace_back(uint16_t(kPropComplex | kSpWrapPolygon), uint32_t(complex.Size - at));
    }
    for (const auto& [id, value] : props.Pairs()) {
        // Ids up to 262 are the caller's to write, and 959 is added below from the wrapping. An id
        // above 0x3FFF would run into the flag bits of the key.
        if (id <= 262 || id == kSpLayoutInCell || id == kSpBehindDocument || id == 959 || id > 0x3FFF) continue;
        list.emplace_back(uint16_t(id), uint32_t(value));
    }
    if (anchored) {
        const bool wrapNone = props.WrapType == kWrapNone && props.GetValue(kSpBehindDocument) <= 0;
        // Only a shape without wrapping that is not behind the text gets the first value; one
        // behind the text gets the second like any wrapped shape.
        list.emplace_back(uint16_t(959), wrapNone ? 0x600000u : 0x200020u);
    }
    // Compares ids without the flag bits; otherwise complex properties would sort behind all
    // others. ReadOpt finds complex data by order alone, so the blocks in complex must be built in
    // ascending id order too.
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return (a.first & 0x3FFF) < (b.first & 0x3FFF); });
    for (const auto& [key, value] : list) opt.AddProperty(key, value);
    // Must come last: an entry added to opt after this would land behind the complex data.
    if (complex.Size > 0) opt.Data.AppendMemory(complex);
}

}  // namespace

// n counts from 1. In the main drawing the group takes the first id and the background the second,
// so shape 1 is kShapeIdCluster + 2; in the header drawing shape 1 follows the group directly.
// mainCount must be the final number of main shapes, as it moves the header ids.
uint32_t FloatingShapeId(int32_t n, bool header, int32_t mainCount) {
    if (header) return HeaderBase(mainCount) + uint32_t(n);
    return uint32_t(kShapeIdCluster + 1 + n);
}

// Appends one block for ReadInlinePicture: a 68-byte header, the shape container and, for a
// picture, a BLIP entry holding its data. The total size is filled in at the end.
void WriteInlineShape(TShape& shape, TMemory& data) {
    const int32_t start = data.Size;
    const TShapeProps& props = shape.Props;
    const bool rule = shape.IsHorizontalRule();
    int32_t goalX, goalY, mx, my;
    if (rule) {
        goalX = std::clamp(props.NaturalWidth, 0, kMaxGoal);
        const int32_t h = props.GetValue(kSpHeightHR);
        // A rule height outside 2 to 31680 twips is written as 30.
        goalY = h >= 2 && h <= kMaxGoal ? h : 30;
        mx = props.ScaleX * 10;
        my = props.ScaleY * 10;
    } else {
        const int32_t w = std::max(props.NaturalWidth, 0), h = std::max(props.NaturalHeight, 0);
        const int32_t larger = std::max(w, h);
        if (larger > kMaxGoal) {
            // Shrinks both sides by the same factor and raises the scales to match. A picture of
            // 63360 by 31680 at 100 percent is stored as 31680 by 15840 with a scale of 2000,
            // which is 200 percent.
            goalX = int32_t(int64_t(w) * kMaxGoal / larger);
            goalY = int32_t(int64_t(h) * kMaxGoal / larger);
            mx = int32_t(int64_t(props.ScaleX) * 10 * larger / kMaxGoal);
            my = int32_t(int64_t(props.ScaleY) * 10 * larger / kMaxGoal);
        } else {
            goalX = w;
            goalY = h;
            mx = props.ScaleX * 10;
            my = props.ScaleY * 10;
        }
    }
    uint8_t picf[68]{};
    // The header size, which tells the reader where the records start. The first 4 bytes wait for
    // the total size.
    Put16(picf + 4, 68);
    // This value is neither a mapping mode from 1 to 8 nor 0x66, so the reader expects drawing
    // records with no name before them.
    Put16(picf + 6, 100);
    Put16(picf + 28, uint16_t(goalX));
    Put16(picf + 30, uint16_t(goalY));
    Put16(picf + 32, uint16_t(std::clamp(mx, 0, 0xFFFF)));
    Put16(picf + 34, uint16_t(std::clamp(my, 0, 0xFFFF)));
    data.Append(picf, 68);

    TEscherRecord sp(0x000F, kEscherSpContainer);
    // The shape type is in the upper 12 bits: 0x04B2 gives 75, the picture frame, and 0x0012 gives
    // 1.
    TEscherRecord* fsp = sp.AddChild(rule ? 0x0012 : 0x04B2, kEscherFsp);
    fsp->Data.AppendInt(0);
    fsp->Data.AppendInt(0xA00);
    TEscherRecord* opt = sp.AddChild(0, kEscherOpt);
    if (rule) {
        if (props.Has(kSpFillColor)) opt->AddProperty(kSpFillColor, uint32_t(props.GetValue(kSpFillColor)));
        opt->AddProperty(447, 0x100010);
        opt->AddProperty(511, 0x80000);
    } else {
        // ReadOpt tests 0x800000 for a lock that is given and 0x80 for its value, so these two
        // constants read back as 1 and 0.
        opt->AddProperty(127, props.GetValue(kSpLockAspectRatio) > 0 ? 0xE10080 : 0xE10000);
        // Number 1 is the single BLIP entry written after the shape container.
        opt->AddProperty(kPropBid | kSpPib, 1);
        if (props.Has(kSpFillColor)) opt->AddProperty(kSpFillColor, uint32_t(props.GetValue(kSpFillColor)));
        opt->AddProperty(511, 0x80000);
    }
    if (!props.Description.empty()) {
        TMemory name;
        name.AppendWideString(props.Description);
        name.AppendWord(0);
        opt->AddProperty(kPropComplex | kSpDescription, uint32_t(name.Size));
        // Complex data end the table, so every other property of opt has to be added before this.
        opt->Data.AppendMemory(name);
    }
    TEscherRecord* tertiary = sp.AddChild(0, kEscherTertiaryOpt);
    // These go into a second table, which ReadOpt merges into the same shape on reading.
    for (int32_t id = kSpPctHR; id <= kSpWidthHR; ++id)
        if (props.Has(id)) tertiary->AddProperty(uint16_t(id), uint32_t(props.GetValue(id)));
    for (int32_t id = kSpStandardHR; id <= kSpHorizRule; ++id)
        if (props.Has(id)) tertiary->AddProperty(uint16_t(id), uint32_t(props.GetValue(id)));
    if (rule) tertiary->AddProperty(959, 0x38003800);
    sp.AddChild(0, kEscherClientAnchor)->Data.AppendInt(rule ? int32_t(0x80000000) : 0);
    sp.WriteTo(data);

    if (!rule) {
        std::vector<uint8_t> bytes;
        const uint8_t type = PictureBlipData(shape, bytes);
        TMemory blip;
        WriteBlip(blip, type, bytes);
        TEscherRecord fbse(uint16_t(type << 4 | 2), kEscherFbse);
        // Offset 0, because the BLIP is appended to the entry itself and not to another stream.
        AppendFbse(fbse, type, uint32_t(blip.Size), 0, 0);
        fbse.Data.AppendMemory(blip);
        fbse.WriteTo(data);
    }
    // Patched through the offset and not a saved pointer, since appending may have moved the
    // buffer.
    Put32(data.Data + start, uint32_t(data.Size - start));
}

// Appends each picture's BLIP to wordDocument and the records describing them to dggInfo, for
// TWordDrawings::Load. Without shapes nothing is written.
void WriteDrawingGroup(std::span<TShape* const> mainShapes, std::span<TShape* const> headerShapes,
                       TMemory& wordDocument, TMemory& dggInfo) {
    const int32_t m = int32_t(mainShapes.size()), k = int32_t(headerShapes.size());
    if (m + k == 0) return;
    const int32_t h = k > 0 ? 1 : 0;
    // The main drawing needs ids for its group and background besides its shapes, the header
    // drawing only for its group.
    const int32_t mainIds = m + 2, headerIds = k + 1;
    const int32_t mainClusters = Clusters(mainIds), headerClusters = h ? Clusters(headerIds) : 0;
    const uint32_t headerBase = HeaderBase(m);

    TEscherRecord dgg(0x000F, kEscherDggContainer);
    TEscherRecord* fdgg = dgg.AddChild(0, kEscherFdgg);
    const int32_t clusters = mainClusters + headerClusters;
    fdgg->Data.AppendInt(std::max(4096, kShapeIdCluster * (clusters + 1)));
    fdgg->Data.AppendInt(clusters + 1);
    fdgg->Data.AppendInt(m + h + k + 1);
    fdgg->Data.AppendInt(h + 1);
    // One pair per cluster: the number of the drawing that owns it and the ids used in it. The
    // header drawing is number 1 and the main one 2, or 1 when it is alone. Main clusters come
    // first, as their ids do.
    for (int32_t c = 0; c < mainClusters; ++c)
        fdgg->Data.AppendIntPair(h + 1, std::min(kShapeIdCluster, mainIds - c * kShapeIdCluster));
    for (int32_t c = 0; c < headerClusters; ++c)
        fdgg->Data.AppendIntPair(1, std::min(kShapeIdCluster, headerIds - c * kShapeIdCluster));
    TEscherRecord* store = dgg.AddChild(uint16_t((m + k) << 4 | 0x0F), kEscherBStoreContainer);

    // Builds one drawing and, on the way, adds to the shared store and to wordDocument. It must
    // run for the main shapes first, because header BLIP numbers start after the main ones.
    auto drawing = [&](std::span<TShape* const> shapes, int32_t group) {
        const bool header = group == 1;
        const int32_t count = int32_t(shapes.size());
        const uint32_t base = header ? headerBase : uint32_t(kShapeIdCluster);
        auto dg = std::make_unique<TEscherRecord>(0x000F, kEscherDgContainer);
        TEscherRecord* fdg = dg->AddChild(uint16_t((header ? 1 : h + 1) << 4), kEscherFdg);
        fdg->Data.AppendInt(count + 1);
        // The last id in use: the main drawing has one more than the header drawing because of its
        // background.
        fdg->Data.AppendInt(int32_t(header ? base + uint32_t(count) : base + 1 + uint32_t(count)));
        TEscherRecord* spgr = dg->AddChild(0x000F, kEscherSpgrContainer);
        TEscherRecord* groupSp = spgr->AddChild(0x000F, kEscherSpContainer);
        TEscherRecord* fspgr = groupSp->AddChild(0x0001, kEscherFspgr);
        for (int i = 0; i < 4; ++i) fspgr->Data.AppendInt(0);
        TEscherRecord* groupFsp = groupSp->AddChild(0x0002, kEscherFsp);
        groupFsp->Data.AppendInt(int32_t(base));
        groupFsp->Data.AppendInt(5);
        for (int32_t j = 0; j < count; ++j) {
            TShape& shape = *shapes[size_t(j)];
            std::vector<uint8_t> bytes;
            const uint8_t type = PictureBlipData(shape, bytes);
            TEscherRecord* fbse = store->AddChild(uint16_t(type << 4 | 2), kEscherFbse);
            // The 25 bytes are the record header (8), one identifier (16) and the tag byte. The
            // offset is taken before WriteBlip grows the stream. It must not be 0, which ReadBlip
            // takes as not delayed, so wordDocument must already hold data.
            AppendFbse(*fbse, type, uint32_t(bytes.size() + 25), 1, uint32_t(wordDocument.Size));
            WriteBlip(wordDocument, type, bytes);

            TEscherRecord* sp = spgr->AddChild(0x000F, kEscherSpContainer);
            TEscherRecord* fsp = sp->AddChild(0x04B2, kEscherFsp);
            fsp->Data.AppendInt(int32_t(FloatingShapeId(j + 1, header, m)));
            fsp->Data.AppendInt(0xA00);
            TEscherRecord* opt = sp->AddChild(0, kEscherOpt);
            opt->AddProperty(127, shape.Props.GetValue(kSpLockAspectRatio) > 0 ? 0xE10080 : 0xE10000);
            // The place in the shared store, counted from 1. With 3 main shapes, the second header
            // shape gets 3 + 1 + 1 = 5.
            opt->AddProperty(kPropBid | kSpPib, uint32_t(group * m + j + 1));
            opt->AddProperty(262, 2);
            // Called after the properties up to 262, which it leaves out, and last for this table
            // because it appends complex data.
            AddStoredProperties(shape, *opt, true);
            sp->AddChild(0, kEscherClientAnchor)->Data.AppendInt(0);
            sp->AddChild(0, kEscherClientData)->Data.AppendInt(1);
        }
        if (!header) {
            TEscherRecord* background = dg->AddChild(0x000F, kEscherSpContainer);
            TEscherRecord* fsp = background->AddChild(0x0012, kEscherFsp);
            fsp->Data.AppendInt(int32_t(base + 1));
            fsp->Data.AppendInt(0xE00);
            TEscherRecord* opt = background->AddChild(0, kEscherOpt);
            opt->AddProperty(447, 0x100000);
            opt->AddProperty(459, 0);
            opt->AddProperty(511, 0x80000);
            opt->AddProperty(772, 9);
            opt->AddProperty(831, 0x10001);
            background->AddChild(0, kEscherClientData)->Data.AppendInt(1);
        }
        return dg;
    };
    auto mainDrawing = drawing(mainShapes, 0);
    std::unique_ptr<TEscherRecord> headerDrawing;
    if (h) headerDrawing = drawing(headerShapes, 1);
    // Written only now, since both drawings had to add their entries to the store first.
    dgg.WriteTo(dggInfo);
    // The label bytes 0 and 1 before the drawings tell Load which is the main and which the header
    // drawing.
    dggInfo.AppendByte(0);
    mainDrawing->WriteTo(dggInfo);
    if (headerDrawing) {
        dggInfo.AppendByte(1);
        headerDrawing->WriteTo(dggInfo);
    }
}

}  // namespace vlx
