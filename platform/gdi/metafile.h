#pragma once
// Metafiles behind their handles: enhanced metafiles and Windows-format
// metafiles as checked, immutable byte images, and what the recorders and
// players share (packing DIBs and regions into records, the placeable
// header, limits on nesting).

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/metafile_defs.h"
#include "platform/gdi/metafile_io.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/region.h"

namespace vlx::platform::gdi {

// Metafiles larger than this are refused.
inline constexpr size_t kMaxMetafileBytes = size_t(1) << 28;

// ---- enhanced metafiles

class TEnhMetafile final : public TGdiObject {
public:
    static constexpr TObjectKind kKind = TObjectKind::EnhMetafile;
    TEnhMetafile() : TGdiObject(kKind) {}

    // Exactly the header's nBytes; every record inside it was checked: its
    // size at least 8, a multiple of 4 and within the data, up to EMR_EOF.
    std::shared_ptr<const std::vector<uint8_t>> Data;
    ENHMETAHEADER Header{};             // as read; fields an older header lacks are 0
    size_t RecordsEnd = 0;              // end of the EMR_EOF record, or of the data
    std::vector<PALETTEENTRY> Palette;  // of the EMR_EOF record
    std::u16string Description;         // both parts, zero-separated

    const uint8_t* Bytes() const { return Data->data(); }
};

// Checks the bytes of an enhanced metafile; null when they are refused. The
// second form keeps the given block as the metafile's data, without a copy.
std::shared_ptr<TEnhMetafile> ReadEnhMetafile(const uint8_t* data, size_t size);
std::shared_ptr<TEnhMetafile> ReadEnhMetafile(std::vector<uint8_t>&& data);
HENHMETAFILE RegisterEnhMetafile(std::shared_ptr<TEnhMetafile> emf);
std::shared_ptr<TEnhMetafile> EnhMetafileOf(HENHMETAFILE handle);

// The reference device of an enhanced metafile: its pixels per 0.01 mm on
// each axis, from the header's device size in micrometres (or millimetres);
// 96 per inch when the header gives nothing usable.
struct TReferenceScale {
    double PixelsPerHimetricX = 96.0 / 2540;
    double PixelsPerHimetricY = 96.0 / 2540;
};
TReferenceScale ReferenceScaleOf(const ENHMETAHEADER& header);

// ---- Windows-format metafiles

class TWinMetafile final : public TGdiObject {
public:
    static constexpr TObjectKind kKind = TObjectKind::Metafile;
    TWinMetafile() : TGdiObject(kKind) {}

    // The 18-byte header and the records, without a placeable header.
    std::shared_ptr<const std::vector<uint8_t>> Data;
    uint16_t Objects = 0;  // entries of its object table
};

// Checks a Windows-format metafile (a placeable header in front is
// skipped); null when refused. Records are checked as they are played.
std::shared_ptr<TWinMetafile> ReadWinMetafile(const uint8_t* data, size_t size);
HMETAFILE RegisterWinMetafile(std::shared_ptr<TWinMetafile> wmf);
std::shared_ptr<TWinMetafile> WinMetafileOf(HMETAFILE handle);

// The 22-byte header some Windows metafiles carry in front: its key, the
// picture's bounds in its own units and the units per inch.
inline constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
inline constexpr size_t kPlaceableHeaderBytes = 22;
struct TPlaceableHeader {
    int16_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    uint16_t Inch = 0;
};
bool ReadPlaceableHeader(const uint8_t* data, size_t size, TPlaceableHeader& out);

// Plays the records of a Windows-format metafile onto a DC, within a saved
// state of the DC. False when a record was refused (the others still play).
bool PlayWinMetafile(HDC hdc, const TWinMetafile& wmf);

// ---- shared by the recorders

// The rows of a DIB packed from a rectangle of a surface, made on demand so
// that a recorder writes them straight where they go (a large picture is
// then never held a second time as a whole). The surface's bits stay its
// owner's and must outlive the rows' use.
struct TDibRows {
    TSurface Surface;
    RECT Rect{};
    size_t Stride = 0;  // bytes of one packed row
    int Count = 0;      // rows

    size_t Bytes() const { return Stride * size_t(Count); }
    // Packs rows first .. first + count - 1 in their stored (bottom-up)
    // order to out, which holds count * Stride bytes. Pixels of the
    // rectangle outside the surface are 0.
    void Pack(int first, int count, uint8_t* out) const;
};

// The DIB of a rectangle of a surface: header with its colour table (or
// colour masks) in `info`, rows bottom-up in `bits`. Pixels of the rectangle
// outside the surface are 0. A monochrome device bitmap takes `monoColors`
// (its 0 and 1) as colour table. False when the rectangle is too large.
bool PackDib(const TSurface& surface, const RECT& r, const RGBQUAD* monoColors, std::vector<uint8_t>& info,
             std::vector<uint8_t>& bits);
// The same with the rows left to be packed where they go.
bool PackDibInfo(const TSurface& surface, const RECT& r, const RGBQUAD* monoColors, std::vector<uint8_t>& info,
                 TDibRows& rows);

// The pixels a blit takes from its source DC: the rectangle (x, y, w, h) of
// the source's logical units as a DIB, and where the blit's source
// rectangle lies in it (sizes keep their signs). A monochrome source takes
// the destination's text and background colours, as blits map it. False
// when the source has no pixels there. The rows are packed by the caller,
// while the source DC still holds its bitmap.
struct TSourcePixels {
    std::vector<uint8_t> Info;
    TDibRows Rows;
    int X = 0, Y = 0, W = 0, H = 0;
};
bool PackSourceDib(TDeviceContext& dest, TDeviceContext& source, int x, int y, int w, int h, TSourcePixels& out);

// A region as RGNDATA: header and rectangles.
size_t RegionDataBytes(const TRegion& region);
void WriteRegionData(TLeWriter& out, const TRegion& region);

// A region from rectangles in any order (empty ones are left out).
TRegion RegionFromRectList(const std::vector<RECT>& rects);
// A region mapped through a transform: under scaling and offsets its
// rectangles stay rectangles; a turned region is scan-converted.
TRegion TransformRegion(const TRegion& region, const TMatrix& m);

// The stock index of an object, or -1.
int StockIndexOf(const TGdiObject& object);

// Nesting of players (a callback that plays a metafile while one plays):
// beyond a few levels playing is refused.
class TPlayNesting final {
public:
    TPlayNesting();
    ~TPlayNesting();
    TPlayNesting(const TPlayNesting&) = delete;
    TPlayNesting& operator=(const TPlayNesting&) = delete;
    bool Allowed() const { return Allowed_; }

private:
    bool Allowed_;
};

// Reads a whole file (UTF-16 path) of at most `limit` bytes; writes one
// through a temporary file renamed over it. False on any failure.
bool ReadWholeFile(LPCWSTR path, size_t limit, std::vector<uint8_t>& out);
bool WriteWholeFile(std::u16string_view path, std::span<const uint8_t> data);

}  // namespace vlx::platform::gdi
