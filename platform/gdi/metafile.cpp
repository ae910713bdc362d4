// Metafiles behind their handles: checking the bytes of enhanced and
// Windows-format metafiles, their files, copies and header queries, and the
// helpers the recorders share.

#include "platform/gdi/metafile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gdi/dib.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/metafile_api.h"
#include "platform/gdi/pixels.h"
#include "platform/kernel/files.h"

namespace vlx::platform::gdi {

// ---- enhanced metafiles

namespace {

// Checks metafile bytes as they come in and keeps them as shared constant data behind a handle.
// ParseEnhMetafile walks the records of an enhanced metafile and fills in its header, palette and
// description, and a ReadEnhMetafile overload then attaches the bytes; ReadWinMetafile looks at
// the header alone. The API functions at the end go through these readers, register the result,
// and later answer queries from the parsed object. Between them stand helpers that pack surface
// pixels as DIBs, convert and transform regions, limit nested playback per thread, and read or
// write whole files.
RECT ReadRect(const TLeReader& r, size_t offset) {
    return RECT{r.I32(offset), r.I32(offset + 4), r.I32(offset + 8), r.I32(offset + 12)};
}

SIZE ReadSize(const TLeReader& r, size_t offset) { return SIZE{r.I32(offset), r.I32(offset + 4)}; }

}  // namespace

namespace {

// The checked metafile without its data, which the callers attach; its
// RecordsEnd is set and `total` receives the header's size.
std::shared_ptr<TEnhMetafile> ParseEnhMetafile(const uint8_t* data, size_t size, uint32_t& total);

}  // namespace

std::shared_ptr<TEnhMetafile> ReadEnhMetafile(const uint8_t* data, size_t size) {
    uint32_t total = 0;
    auto emf = ParseEnhMetafile(data, size, total);
    if (!emf) return nullptr;
    try {
        // Copies just the length the header states, which the parser has checked against `size`;
        // bytes after the metafile are dropped.
        emf->Data = std::make_shared<const std::vector<uint8_t>>(data, data + total);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return emf;
}

// Takes over the caller's buffer instead of copying it. If parsing fails, the buffer is left as it
// was.
std::shared_ptr<TEnhMetafile> ReadEnhMetafile(std::vector<uint8_t>&& data) {
    uint32_t total = 0;
    auto emf = ParseEnhMetafile(data.data(), data.size(), total);
    if (!emf) return nullptr;
    try {
        // Only ever shrinks, because the parser refuses a total larger than the data. It must come
        // before the move, as the shared vector is constant afterwards.
        data.resize(total);
        emf->Data = std::make_shared<const std::vector<uint8_t>>(std::move(data));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return emf;
}

namespace {

std::shared_ptr<TEnhMetafile> ParseEnhMetafile(const uint8_t* data, size_t size, uint32_t& total) {
    // 88 bytes is the smallest header, ending after szlMillimeters (80 + 8).
    if (!data || size < 88 || size > kMaxMetafileBytes) return nullptr;
    try {
        const TLeReader r(data, size);
        if (r.U32(0) != EMR_HEADER || r.U32(40) != ENHMETA_SIGNATURE) return nullptr;
        const uint32_t headerSize = r.U32(4);
        total = r.U32(48);
        // The data may be longer than the stated total but not shorter. Keeping both sizes
        // multiples of 4 starts the record walk aligned and lets it end exactly on `total`.
        if (headerSize < 88 || headerSize % 4 != 0 || total < headerSize || total > size || total % 4 != 0)
            return nullptr;
        auto emf = std::make_shared<TEnhMetafile>();
        ENHMETAHEADER& h = emf->Header;
        h.iType = EMR_HEADER;
        h.nSize = headerSize;
        h.rclBounds = ReadRect(r, 8);
        h.rclFrame = ReadRect(r, 24);
        h.dSignature = ENHMETA_SIGNATURE;
        h.nVersion = r.U32(44);
        h.nBytes = total;
        h.nRecords = r.U32(52);
        h.nHandles = r.U16(56);
        h.sReserved = r.U16(58);
        h.nDescription = r.U32(60);
        h.offDescription = r.U32(64);
        h.nPalEntries = r.U32(68);
        h.szlDevice = ReadSize(r, 72);
        h.szlMillimeters = ReadSize(r, 80);
        // Newer headers grow after szlMillimeters; an older one has its
        // description there instead.
        auto extended = [&](uint32_t end) {
            // A field ending at `end` exists if the header reaches that far and the description
            // does not start before it. A 120-byte header with its description at 88 has no
            // extended fields; with the description at 108 it has them all.
            return headerSize >= end && (h.nDescription == 0 || h.offDescription >= end);
        };
        if (extended(100)) {
            h.cbPixelFormat = r.U32(88);
            h.offPixelFormat = r.U32(92);
            h.bOpenGL = r.U32(96);
        }
        if (extended(108)) h.szlMicrometers = ReadSize(r, 100);
        // A description that does not fit is ignored, and the metafile is still accepted. The last
        // test is needed besides r.Has because the buffer can be longer than the metafile.
        if (h.nDescription > 0 && h.nDescription <= 0x10000 && h.offDescription >= 88 &&
            r.Has(h.offDescription, size_t(h.nDescription) * 2) &&
            h.offDescription + size_t(h.nDescription) * 2 <= total) {
            // Zeros inside the text stay, as they separate its parts. Trailing ones are removed
            // here, and GetEnhMetaFileDescriptionW puts two back.
            for (uint32_t i = 0; i < h.nDescription; ++i)
                emf->Description.push_back(char16_t(r.U16(h.offDescription + size_t(i) * 2)));
            while (!emf->Description.empty() && emf->Description.back() == 0) emf->Description.pop_back();
        }
        size_t offset = headerSize;
        while (offset < total) {
            // Eight bytes are the type and size that open every record. The subtraction cannot
            // wrap, since offset < total.
            if (total - offset < 8) return nullptr;
            const uint32_t type = r.U32(offset);
            const uint32_t recordSize = r.U32(offset + 4);
            // The minimum of 8 guarantees that the walk moves forward. A second header record is
            // refused.
            if (recordSize < 8 || recordSize % 4 != 0 || recordSize > total - offset || type == EMR_HEADER)
                return nullptr;
            if (type == EMR_EOF) {
                if (recordSize >= 16) {
                    const uint32_t count = r.U32(offset + 8);
                    const uint32_t at = r.U32(offset + 12);
                    // The palette offset counts from the start of the record, whose fixed fields
                    // take 16 bytes. Dividing the room avoids multiplying the untrusted count: a
                    // 28-byte record with entries at 16 has room for (28 - 16) / 4 = 3. A palette
                    // that does not fit is ignored.
                    if (count > 0 && count <= 1024 && at >= 16 && at <= recordSize && (recordSize - at) / 4 >= count) {
                        for (uint32_t i = 0; i < count; ++i) {
                            const uint8_t* e = r.At(offset + at + size_t(i) * 4, 4);
                            emf->Palette.push_back(PALETTEENTRY{e[0], e[1], e[2], e[3]});
                        }
                    }
                }
                // RecordsEnd includes the end record itself. Bytes between it and `total` stay in
                // the data but are not walked.
                offset += recordSize;
                break;
            }
            offset += recordSize;
        }
        // Without an end record the walk stops exactly at `total`, and the metafile is accepted
        // all the same.
        emf->RecordsEnd = offset;
        return emf;
    } catch (const TBadRecord&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

HENHMETAFILE RegisterEnhMetafile(std::shared_ptr<TEnhMetafile> emf) {
    return RegisterAs<TEnhMetafile, HENHMETAFILE>(std::move(emf));
}

std::shared_ptr<TEnhMetafile> EnhMetafileOf(HENHMETAFILE handle) { return Lookup<TEnhMetafile>(handle); }

// Works out device pixels per 0.01 mm for each axis separately, preferring micrometres to the
// coarser millimetres.
TReferenceScale ReferenceScaleOf(const ENHMETAHEADER& h) {
    TReferenceScale s;
    auto pick = [](LONG pixels, LONG micrometres, LONG millimetres, double fallback) {
        double v = 0;
        if (pixels > 0 && micrometres > 0) {
            // 1920 pixels across 508000 micrometres give 1920 * 10 / 508000, about 0.0378; the
            // millimetre branch gets the same from 508.
            v = double(pixels) * 10 / micrometres;
        } else if (pixels > 0 && millimetres > 0) {
            v = double(pixels) / (double(millimetres) * 100);
        }
        // Rejects sizes no device could have, so that a damaged header falls back to the default
        // of TReferenceScale.
        return (std::isfinite(v) && v > 1e-5 && v < 100) ? v : fallback;
    };
    s.PixelsPerHimetricX = pick(h.szlDevice.cx, h.szlMicrometers.cx, h.szlMillimeters.cx, s.PixelsPerHimetricX);
    s.PixelsPerHimetricY = pick(h.szlDevice.cy, h.szlMicrometers.cy, h.szlMillimeters.cy, s.PixelsPerHimetricY);
    return s;
}

// ---- Windows-format metafiles

bool ReadPlaceableHeader(const uint8_t* data, size_t size, TPlaceableHeader& out) {
    if (!data || size < kPlaceableHeaderBytes) return false;
    const TLeReader r(data, size);
    // `out` is written only once the key matches, so a false result leaves it unchanged.
    if (r.U32(0) != kPlaceableKey) return false;
    out.Left = r.I16(6);
    out.Top = r.I16(8);
    out.Right = r.I16(10);
    out.Bottom = r.I16(12);
    out.Inch = r.U16(14);
    return true;
}

// Examines the header but does not walk the records, so holding a TWinMetafile says nothing about
// whether they are well formed.
std::shared_ptr<TWinMetafile> ReadWinMetafile(const uint8_t* data, size_t size) {
    if (!data || size > kMaxMetafileBytes) return nullptr;
    TPlaceableHeader placeable;
    if (ReadPlaceableHeader(data, size, placeable)) {
        // The placeable header is not kept: Data starts at the standard header, and
        // GetMetaFileBitsEx returns the bytes without it.
        data += kPlaceableHeaderBytes;
        size -= kPlaceableHeaderBytes;
    }
    // Tested after the placeable header is taken off, since what remains may be shorter than the
    // 18-byte standard header.
    if (size < 18) return nullptr;
    try {
        const TLeReader r(data, size);
        const uint16_t type = r.U16(0);
        // The header's own size is given in 16-bit words: 9 words are 18 bytes.
        if ((type != 1 && type != 2) || r.U16(2) != 9) return nullptr;
        // The size in the header is often wrong in files from the wild: the
        // data given is what there is, the header can only shorten it.
        const uint64_t claimed = uint64_t(r.U32(6)) * 2;
        // With 300 bytes given, a claim of 100 words keeps 200 bytes, while a claim of 0 or of 200
        // words keeps all 300.
        const size_t length = claimed >= 18 && claimed < size ? size_t(claimed) : size;
        auto wmf = std::make_shared<TWinMetafile>();
        wmf->Objects = r.U16(10);
        wmf->Data = std::make_shared<const std::vector<uint8_t>>(data, data + length);
        return wmf;
    } catch (const TBadRecord&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HMETAFILE RegisterWinMetafile(std::shared_ptr<TWinMetafile> wmf) {
    return RegisterAs<TWinMetafile, HMETAFILE>(std::move(wmf));
}

std::shared_ptr<TWinMetafile> WinMetafileOf(HMETAFILE handle) { return Lookup<TWinMetafile>(handle); }

// ---- shared helpers

void TDibRows::Pack(int first, int count, uint8_t* out) const {
    if (count <= 0) return;
    // Clears the block first, so row padding and pixels of the rectangle that lie outside the
    // surface come out as zero.
    std::memset(out, 0, Stride * size_t(count));
    // Stored row k is row Count - 1 - k of the rectangle, counted from its
    // top; the block holds stored rows first .. first + count - 1, bottom-up.
    const int top = Rect.top + (Count - first - count);
    // A view over `out`, marked bottom-up to match the order of rows in the DIB.
    TSurface dst;
    dst.Format = Surface.Format;
    dst.Width = int(Rect.right - Rect.left);
    dst.Height = count;
    dst.Stride = int(Stride);
    dst.TopDown = false;
    dst.Bits = out;
    // The rectangle may reach beyond the surface, so just the overlap is copied. With Rect.left =
    // -3, copying starts at surface column 0 and block column 3.
    const int x0 = std::max<int>(Rect.left, 0), x1 = std::min<int>(Rect.right, Surface.Width);
    // With Rect.top 5, Count 10, first 0 and count 4, `top` is 5 + 10 - 0 - 4 = 11: the block
    // covers surface rows 11 to 14, the bottom four of the rectangle.
    const int y0 = std::max<int>(top, 0), y1 = std::min<int>(top + count, Surface.Height);
    if (x0 < x1 && y0 < y1) CopyPixels(Surface, x0, y0, dst, x0 - Rect.left, y0 - top, x1 - x0, y1 - y0);
}

// Writes the bitmap header with its colour table or masks, and sets up `rows`. No pixels are
// copied here: the caller fetches them with TDibRows::Pack, in blocks if it likes.
bool PackDibInfo(const TSurface& surface, const RECT& r, const RGBQUAD* monoColors, std::vector<uint8_t>& info,
                 TDibRows& rows) {
    // Widened to 64 bits before subtracting, as the difference of two extreme coordinates does not
    // fit in 32.
    const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    if (w <= 0 || h <= 0 || w > kMaxBitmapDimension || h > kMaxBitmapDimension) return false;
    const TPixelFormat& format = surface.Format;
    const int bpp = format.Bpp;
    const int64_t stride = DibStride(w, bpp);
    if (stride * h > int64_t(kMaxMetafileBytes)) return false;
    const bool indexed = bpp <= 8;
    // Plain BI_RGB implies 5-5-5 at 16 bits and the standard layout at 32. Other layouts, 5-6-5
    // for one, need their masks written out or their colours would be misread.
    const bool masks =
            (bpp == 16 && !(format.Masks[0] == 0x7C00 && format.Masks[1] == 0x03E0 && format.Masks[2] == 0x1F)) ||
            (bpp == 32 && !format.IsStandard32());
    info.clear();
    TLeWriter out(info);
    out.U32(40);
    out.I32(int32_t(w));
    // A positive height declares the rows bottom-up, which is how TDibRows::Pack lays them out.
    out.I32(int32_t(h));
    out.U16(1);
    out.U16(uint16_t(bpp));
    out.U32(masks ? BI_BITFIELDS : BI_RGB);
    out.U32(uint32_t(stride * h));
    out.I32(0);
    out.I32(0);
    out.U32(indexed ? 1u << bpp : 0);
    out.U32(0);
    if (indexed) {
        // Always writes the full table that the header announces, 256 entries at 8 bits. Entries
        // the surface has no colour for become black.
        for (uint32_t i = 0; i < (1u << bpp); ++i) {
            RGBQUAD q{};
            // Such a surface takes its two colours from the caller, or black and white when none
            // are given.
            if (format.MonoDdb) {
                if (i < 2) q = monoColors ? monoColors[i] : (i ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{0, 0, 0, 0});
            } else if (i < format.Colors.size()) {
                q = format.Colors[i];
            }
            out.U8(q.rgbBlue);
            out.U8(q.rgbGreen);
            out.U8(q.rgbRed);
            out.U8(0);
        }
    } else if (masks) {
        for (uint32_t m : format.Masks) out.U32(m);
    }
    rows.Surface = surface;
    rows.Rect = r;
    rows.Stride = size_t(stride);
    rows.Count = int(h);
    return true;
}

bool PackDib(const TSurface& surface, const RECT& r, const RGBQUAD* monoColors, std::vector<uint8_t>& info,
             std::vector<uint8_t>& bits) {
    TDibRows rows;
    if (!PackDibInfo(surface, r, monoColors, info, rows)) return false;
    bits.resize(rows.Bytes());
    rows.Pack(0, rows.Count, bits.data());
    return true;
}

bool PackSourceDib(TDeviceContext& dest, TDeviceContext& source, int x, int y, int w, int h, TSourcePixels& out) {
    TBitmap* target = source.Target();
    if (!target) return false;
    const POINT a = source.DevicePoint(x, y);
    // The far corner is added in 64 bits and then clamped, so x + w cannot overflow.
    const POINT c = source.DevicePoint(int(ClampCoord(int64_t(x) + w)), int(ClampCoord(int64_t(y) + h)));
    const POINT o = source.Origin;
    // A negative size or a mirroring transform can put c left of or above a, hence the minimum and
    // maximum. Adding the origin turns device points into positions on the surface.
    const RECT r{std::min(a.x, c.x) + o.x, std::min(a.y, c.y) + o.y, std::max(a.x, c.x) + o.x,
                 std::max(a.y, c.y) + o.y};
    if (r.right <= r.left || r.bottom <= r.top) return false;
    auto quad = [&](COLORREF color) {
        // Resolved against the destination, because the colours being looked up are the
        // destination's own.
        const COLORREF rgb = dest.ResolveColor(color);
        return RGBQUAD{GetBValue(rgb), GetGValue(rgb), GetRValue(rgb), 0};
    };
    // Monochrome source pixels take on the destination's colours: 0 becomes its text colour, 1 its
    // background colour.
    const RGBQUAD mono[2] = {quad(dest.State.TextColor), quad(dest.State.BkColor)};
    if (!PackDibInfo(target->Surface, r, mono, out.Info, out.Rows)) return false;
    // X and Y locate corner a within the packed rectangle, and W and H keep their sign, so
    // mirroring is not lost. With a.x = 50, c.x = 20 and no origin offset, r.left is 20, X is 30
    // and W is -30.
    out.X = a.x + o.x - r.left;
    out.Y = a.y + o.y - r.top;
    out.W = c.x - a.x;
    out.H = c.y - a.y;
    return true;
}

// Must agree with what WriteRegionData emits: a 32-byte header and 16 bytes a rectangle, so 80
// bytes for three.
size_t RegionDataBytes(const TRegion& region) { return 32 + region.Rects().size() * 16; }

void WriteRegionData(TLeWriter& out, const TRegion& region) {
    const auto rects = region.Rects();
    out.U32(32);
    out.U32(RDH_RECTANGLES);
    out.U32(uint32_t(rects.size()));
    out.U32(uint32_t(rects.size() * 16));
    const RECT b = region.IsEmpty() ? RECT{} : region.Bounds();
    for (LONG v : {b.left, b.top, b.right, b.bottom}) out.I32(v);
    for (const RECT& q : rects)
        for (LONG v : {q.left, q.top, q.right, q.bottom}) out.I32(v);
}

// Builds region data in memory and lets ExtCreateRegion make the region from it. If that fails,
// the result is a default TRegion.
TRegion RegionFromRectList(const std::vector<RECT>& rects) {
    std::vector<uint8_t> data;
    TLeWriter out(data);
    out.U32(32);
    out.U32(RDH_RECTANGLES);
    out.U32(uint32_t(rects.size()));
    out.U32(uint32_t(rects.size() * 16));
    out.Zeros(16);
    for (const RECT& q : rects)
        for (LONG v : {q.left, q.top, q.right, q.bottom}) out.I32(v);
    HRGN handle = ExtCreateRegion(nullptr, DWORD(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
    TRegion region;
    // The region is copied out before the temporary handle is deleted.
    if (auto object = Lookup<TRegionObject>(handle)) region = object->Region;
    if (handle) DeleteObject(handle);
    return region;
}

TRegion TransformRegion(const TRegion& region, const TMatrix& m) {
    auto round = [](double v) {
        // Rounds halves upwards, so 2.5 gives 3 and -2.5 gives -2. The clamp comes before the
        // conversion because converting an out-of-range double to LONG is undefined.
        return LONG(std::clamp(std::floor(v + 0.5), -double(kCoordLimit), double(kCoordLimit)));
    };
    if (m.AxisAligned()) {
        std::vector<RECT> rects;
        rects.reserve(region.Rects().size());
        for (const RECT& q : region.Rects()) {
            // Two opposite corners are enough here, but a negative scale swaps them. Under a scale
            // of -2, the span 10..20 maps to -20 and -40, and the minimum and maximum restore
            // -40..-20.
            const TPointD a = m.Apply(q.left, q.top), b = m.Apply(q.right, q.bottom);
            rects.push_back(RECT{std::min(round(a.X), round(b.X)), std::min(round(a.Y), round(b.Y)),
                                 std::max(round(a.X), round(b.X)), std::max(round(a.Y), round(b.Y))});
        }
        return RegionFromRectList(rects);
    }
    TPolygons polygons;
    // Under rotation or skew a rectangle becomes a parallelogram, so all four corners are mapped.
    for (const RECT& q : region.Rects()) {
        const TPointD corners[4] = {m.Apply(q.left, q.top), m.Apply(q.right, q.top), m.Apply(q.right, q.bottom),
                                    m.Apply(q.left, q.bottom)};
        polygons.Add(corners);
    }
    TRegion out;
    // The quads list their corners in the same order and so wind the same way. With WINDING,
    // overlaps after rounding add up; alternate filling would punch holes there.
    PolygonsToRegion(polygons, WINDING, out);
    return out;
}

int StockIndexOf(const TGdiObject& object) {
    if (!object.Stock) return -1;
    // Identity is by address: an equal object that is not the stock one does not match.
    for (int i = 0; i <= DC_PEN; ++i) {
        auto stock = StockObject(i);
        if (stock.get() == &object) return i;
    }
    return -1;
}

namespace {
// Per thread, so playback on one thread does not use up the depth of another.
thread_local int gPlayDepth = 0;
constexpr int kMaxPlayDepth = 4;
}  // namespace

// Allowed_ is set from the depth before it is raised: depths 0 to 3 are allowed and a fifth nested
// level is refused. The depth rises even on refusal, which is why the destructor can lower it
// unconditionally.
TPlayNesting::TPlayNesting() : Allowed_(gPlayDepth < kMaxPlayDepth) { ++gPlayDepth; }
TPlayNesting::~TPlayNesting() { --gPlayDepth; }

bool ReadWholeFile(LPCWSTR path, size_t limit, std::vector<uint8_t>& out) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = false;
    LARGE_INTEGER size{};
    // The size is held against the limit before any memory is reserved for it.
    if (GetFileSizeEx(file, &size) && size.QuadPart >= 0 && uint64_t(size.QuadPart) <= limit) {
        try {
            out.resize(size_t(size.QuadPart));
            DWORD read = 0;
            // An empty file succeeds without a read; a read that returns fewer bytes than the
            // file's size counts as failure.
            ok = out.empty() || (ReadFile(file, out.data(), DWORD(out.size()), &read, nullptr) && read == out.size());
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    // Reached after a failed allocation too, because the exception is caught inside the block
    // above.
    CloseHandle(file);
    return ok;
}

bool WriteWholeFile(std::u16string_view path, std::span<const uint8_t> data) {
    // WriteFile takes a 32-bit length, so anything longer would be cut by the cast below.
    if (data.size() > 0xFFFFFFFFu) return false;
    std::u16string temp;
    // The data goes into a replacement file first. Only a complete write is committed to `path`; a
    // failed or short one is abandoned.
    HANDLE file = CreateReplacementFile(path, temp);
    if (file == INVALID_HANDLE_VALUE || !file) return false;
    DWORD written = 0;
    if (!WriteFile(file, data.data(), DWORD(data.size()), &written, nullptr) || written != data.size()) {
        AbandonReplacementFile(file, temp);
        return false;
    }
    return CommitReplacementFile(file, temp, path) != FALSE;
}

}  // namespace vlx::platform::gdi

using namespace vlx::platform::gdi;

// ---- enhanced metafiles

BOOL DeleteEnhMetaFile(HENHMETAFILE hemf) {
    // UnregisterObject accepts a live handle of any kind, so the typed lookup has to come first to
    // refuse, say, a bitmap.
    if (!EnhMetafileOf(hemf)) return FALSE;
    UnregisterObject(hemf);
    return TRUE;
}

HENHMETAFILE CopyEnhMetaFileW(HENHMETAFILE hemf, LPCWSTR fileName) {
    auto source = EnhMetafileOf(hemf);
    if (!source) return nullptr;
    try {
        // The file is written before anything is registered, so a failed write leaves no handle
        // behind. Without a file name the copy lives in memory alone.
        if (fileName && !WriteWholeFile(fileName, *source->Data)) return nullptr;
        auto copy = std::make_shared<TEnhMetafile>();
        // The bytes are constant and shared, so a copy costs no second buffer and outlives the
        // deletion of its source.
        copy->Data = source->Data;
        copy->Header = source->Header;
        copy->RecordsEnd = source->RecordsEnd;
        copy->Palette = source->Palette;
        copy->Description = source->Description;
        return RegisterEnhMetafile(std::move(copy));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

HENHMETAFILE GetEnhMetaFileW(LPCWSTR fileName) {
    std::vector<uint8_t> bytes;
    if (!fileName || !ReadWholeFile(fileName, kMaxMetafileBytes, bytes)) return nullptr;
    auto emf = ReadEnhMetafile(bytes.data(), bytes.size());
    return emf ? RegisterEnhMetafile(std::move(emf)) : nullptr;
}

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* data) {
    auto emf = ReadEnhMetafile(data, size);
    return emf ? RegisterEnhMetafile(std::move(emf)) : nullptr;
}

UINT GetEnhMetaFileBits(HENHMETAFILE hemf, UINT size, BYTE* data) {
    auto emf = EnhMetafileOf(hemf);
    if (!emf) return 0;
    const size_t total = emf->Data->size();
    if (!data) return UINT(total);
    // A buffer that is too small gets nothing at all, unlike the header query below, which fills
    // what fits.
    if (size < total) return 0;
    std::memcpy(data, emf->Bytes(), total);
    return UINT(total);
}

UINT GetEnhMetaFileHeader(HENHMETAFILE hemf, UINT size, ENHMETAHEADER* header) {
    auto emf = EnhMetafileOf(hemf);
    if (!emf) return 0;
    // The header record can be longer than the structure, when a description follows it, or
    // shorter, in the old 88-byte form; the smaller size is the one reported.
    const UINT full = UINT(std::min<size_t>(emf->Header.nSize, sizeof(ENHMETAHEADER)));
    if (!header) return full;
    const UINT n = std::min(size, full);
    std::memcpy(header, &emf->Header, n);
    return n;
}

UINT GetEnhMetaFileDescriptionW(HENHMETAFILE hemf, UINT count, LPWSTR description) {
    auto emf = EnhMetafileOf(hemf);
    if (!emf) return GDI_ERROR;
    if (emf->Description.empty()) return 0;
    // A stored "App", zero, "Title" is 9 characters, so 11 are reported.
    const UINT length = UINT(emf->Description.size() + 2);  // both terminating zeros
    if (!description) return length;
    const UINT n = std::min(count, length);
    for (UINT i = 0; i < n; ++i) description[i] = i < emf->Description.size() ? emf->Description[i] : u'\0';
    return n;
}

UINT GetEnhMetaFilePaletteEntries(HENHMETAFILE hemf, UINT count, PALETTEENTRY* entries) {
    auto emf = EnhMetafileOf(hemf);
    if (!emf) return GDI_ERROR;
    const UINT total = UINT(emf->Palette.size());
    if (!entries) return total;
    const UINT n = std::min(count, total);
    std::copy_n(emf->Palette.begin(), n, entries);
    return n;
}

// ---- Windows-format metafiles

HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* data) {
    auto wmf = ReadWinMetafile(data, size);
    return wmf ? RegisterWinMetafile(std::move(wmf)) : nullptr;
}

UINT GetMetaFileBitsEx(HMETAFILE hmf, UINT size, LPVOID data) {
    auto wmf = WinMetafileOf(hmf);
    if (!wmf) return 0;
    const size_t total = wmf->Data->size();
    if (!data) return UINT(total);
    if (size < total) return 0;
    std::memcpy(data, wmf->Data->data(), total);
    return UINT(total);
}

HMETAFILE GetMetaFileW(LPCWSTR fileName) {
    std::vector<uint8_t> bytes;
    if (!fileName || !ReadWholeFile(fileName, kMaxMetafileBytes, bytes)) return nullptr;
    auto wmf = ReadWinMetafile(bytes.data(), bytes.size());
    return wmf ? RegisterWinMetafile(std::move(wmf)) : nullptr;
}

BOOL DeleteMetaFile(HMETAFILE hmf) {
    if (!WinMetafileOf(hmf)) return FALSE;
    UnregisterObject(hmf);
    return TRUE;
}

BOOL PlayMetaFile(HDC hdc, HMETAFILE hmf) {
    // The shared pointer keeps the metafile alive for the whole playback, even if its handle is
    // deleted meanwhile.
    auto wmf = WinMetafileOf(hmf);
    if (!wmf || !DCOf(hdc)) return FALSE;
    return PlayWinMetafile(hdc, *wmf) ? TRUE : FALSE;
}
