// Playing Windows-format metafiles: 16-bit records whose parameters come in
// reverse order, an object table where each new object takes the lowest
// free slot, and coordinates in the DC's own logical units. Every record's
// size is checked against the data and every parameter against the record.
// SetWinMetaFileBits plays such a metafile into a recording DC.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/metafile.h"
#include "platform/gdi/metafile_api.h"
#include "platform/gdi/metafile_play.h"
#include "platform/gdi/pixels.h"

namespace vlx::platform::gdi {
namespace {

// One play may spend 33,554,432 units of work. Every record costs one, every point one more, and
// curves cost by their size, so a small file cannot keep the player busy without end.
constexpr int64_t kMaxWmfWork = int64_t(1) << 25;
constexpr size_t kWmfHeaderBytes = 18;

// Plays one metafile into one DC. Play walks the records and passes each to Dispatch, whose reads
// throw TBadRecord when a parameter lies outside the record. Created objects belong to the player:
// the table owns them from Add until a delete record or the destructor. An instance serves a
// single play, since the work count, pixel budget and object table are not reset.
class TWmfPlayer final {
public:
    TWmfPlayer(HDC hdc, uint16_t objects)
        : Hdc_(hdc), Target_(DCOf(hdc)), Objects_(objects, nullptr), Used_(objects, 0), CharSets_(objects, 0) {}
    // The order matters: going back to the level saved by Play first takes the metafile's objects
    // out of the DC and drops any saves it left open. Then the objects can be deleted, as GDI does
    // not free a brush or pen that is still selected.
    ~TWmfPlayer() {
        if (SavedLevel_) RestoreDC(Hdc_, SavedLevel_);
        for (HGDIOBJ object : Objects_)
            if (object) DeleteObject(object);
    }
    // A copy would delete the same handles and restore the DC a second time.
    TWmfPlayer(const TWmfPlayer&) = delete;
    TWmfPlayer& operator=(const TWmfPlayer&) = delete;

    bool Play(const std::vector<uint8_t>& data);

private:
    void Dispatch(WORD function, const TLeReader& r);
    // The work is added before the test, so after a throw Work_ stays above the limit. Play uses
    // that to tell an exhausted budget from an ordinary bad record.
    void Spend(int64_t work) {
        Work_ += work;
        if (Work_ > kMaxWmfWork) throw TBadRecord();
    }
    // Curves flatten into segments that grow with the root of their size in
    // device pixels.
    void SpendShape(int left, int top, int right, int bottom) {
        if (!Target_) return;
        const TMatrix& m = Target_->ToDevice();
        const double size = std::max(std::fabs((right - left) * m.ScaleX()), std::fabs((bottom - top) * m.ScaleY()));
        Spend(int64_t(std::min(16384.0, 4 + 4 * std::sqrt(std::isfinite(size) ? size : 1e12))));
    }
    // A new object takes the lowest free slot; one that could not be made
    // takes it too, so that the indexes after it stay right.
    void Add(HGDIOBJ object, BYTE charSet = 0);
    // Gives null for an index beyond the table, for a free slot and for a slot whose object could
    // not be made, so callers need a single test.
    HGDIOBJ At(size_t index) const { return index < Objects_.size() ? Objects_[index] : nullptr; }
    // Parameter i is the 16-bit word at byte 6 + 2 * i, after the record's size and function. As
    // the order is reversed, i = 0 is the last argument of the GDI call: for LineTo, P(r, 1) is x
    // and P(r, 0) is y.
    int16_t P(const TLeReader& r, size_t i) const { return r.I16(6 + 2 * i); }
    // The same word as P, unsigned, for counts, styles and table indexes that must not turn
    // negative above 32767.
    uint16_t U(const TLeReader& r, size_t i) const { return r.U16(6 + 2 * i); }
    std::vector<POINT> ReadPoints(const TLeReader& r, size_t at, size_t count);
    void CreateRegion(const TLeReader& r);
    void SelectClip(HGDIOBJ region);
    void DibBrush(const TLeReader& r);
    void DibBlit(WORD function, const TLeReader& r);
    void Bitmap16Blit(WORD function, const TLeReader& r);
    bool PackedDib(const TLeReader& r, size_t at, UINT usage, TRecordDib& out);

    HDC Hdc_;
    std::shared_ptr<TDeviceContext> Target_;
    std::vector<HGDIOBJ> Objects_;
    // Says whether a slot is taken. A null in Objects_ cannot tell this, since a failed creation
    // holds its slot too. Objects_, Used_ and CharSets_ share one index and one length.
    std::vector<uint8_t> Used_;
    std::vector<BYTE> CharSets_;
    BYTE CharSet_ = 0;  // of the selected font
    // What SaveDC returned at the start of Play. Zero means nothing was saved, and the destructor
    // then leaves the DC's state alone.
    int SavedLevel_ = 0;
    // How many of the metafile's own saves are open. It keeps a restore record from undoing the
    // save made by Play.
    int Saves_ = 0;
    int64_t Work_ = 0;
    // Shared by the bitmaps of one play, so many medium bitmaps are limited as well as one huge
    // one.
    int64_t PixelBudget_ = kMaxPlayPixels;
    bool Failed_ = false;
};

// Returns true if no record failed. A bad record is skipped and playing goes on with the next one,
// but the result is then false; a broken record size, an exhausted work budget or lack of memory
// ends the play at once. Data that runs out without META_EOF is accepted.
bool TWmfPlayer::Play(const std::vector<uint8_t>& data) {
    SavedLevel_ = SaveDC(Hdc_);
    if (SavedLevel_ == 0) return false;
    const TLeReader all(data.data(), data.size());
    // The header gives its size in 16-bit words: 9 means 18 bytes. A smaller claim is raised to
    // 18, so that header fields are not read as records.
    size_t offset = size_t(all.U16(2)) * 2;  // the header's own size
    if (offset < kWmfHeaderBytes) offset = kWmfHeaderBytes;
    while (offset + 6 <= data.size()) {
        const uint32_t words = all.U32(offset);
        const WORD function = all.U16(offset + 4);
        // A record that claims less than its own header or more than the
        // data holds ends playing.
        if (words < 3 || words > (data.size() - offset) / 2) return false;
        if (function == META_EOF) break;
        // The reader covers this record alone, so a parameter read cannot run into the next
        // record.
        const TLeReader r(data.data() + offset, size_t(words) * 2);
        try {
            Spend(1);
            Dispatch(function, r);
        } catch (const TBadRecord&) {
            Failed_ = true;
            // With the budget gone, every later record would fail in Spend as well, so there is no
            // point in going on.
            if (Work_ > kMaxWmfWork) return false;
        } catch (const std::bad_alloc&) {
            return false;
        }
        offset += size_t(words) * 2;
    }
    return !Failed_;
}

void TWmfPlayer::Add(HGDIOBJ object, BYTE charSet) {
    for (size_t i = 0; i < Used_.size(); ++i) {
        if (!Used_[i]) {
            // The slot is taken even when object is null. If the second of three creations fails,
            // the third still gets index 2, which is the index the metafile's later records use
            // for it.
            Used_[i] = 1;
            Objects_[i] = object;
            CharSets_[i] = charSet;
            return;
        }
    }
    if (object) DeleteObject(object);  // no room in the table
}

std::vector<POINT> TWmfPlayer::ReadPoints(const TLeReader& r, size_t at, size_t count) {
    // The record must hold the points before memory is set aside for them, so a false count cannot
    // cause a large allocation.
    r.Need(at, count * 4);
    Spend(int64_t(count));
    std::vector<POINT> points(count);
    // Points are stored with x before y, unlike the reversed parameters.
    for (size_t i = 0; i < count; ++i) points[i] = POINT{r.I16(at + 4 * i), r.I16(at + 4 * i + 2)};
    return points;
}

// A region object: a header and scans, each scan a band of rows with pairs
// of left and right edges.
void TWmfPlayer::CreateRegion(const TLeReader& r) {
    // The region object starts at byte 6. Its scan count is 10 bytes in, and the scans begin 22
    // bytes in.
    const uint16_t scans = r.U16(6 + 10);
    std::vector<RECT> rects;
    size_t at = 6 + 22;
    for (uint16_t s = 0; s < scans; ++s) {
        const uint16_t count = r.U16(at);
        const int top = r.I16(at + 2), bottom = r.I16(at + 4);
        if (count % 2 != 0) throw TBadRecord();
        // A scan is three words (edge count, top, bottom), the edges, and one closing word that is
        // checked for presence but not read. With 4 edges it takes 6 + 8 + 2 = 16 bytes and gives
        // two rectangles.
        r.Need(at + 6, size_t(count) * 2 + 2);
        Spend(count / 2 + 1);
        for (uint16_t k = 0; k < count; k += 2)
            rects.push_back(RECT{r.I16(at + 6 + size_t(k) * 2), top, r.I16(at + 8 + size_t(k) * 2), bottom});
        at += 6 + size_t(count) * 2 + 2;
    }
    // The slot is taken at the very end, so when a scan throws, nothing has been added yet and
    // Dispatch can fill the slot with null without using two.
    Add(NewRegionHandle(RegionFromRectList(rects)));
}

// Clip regions of the metafile are in its logical units.
void TWmfPlayer::SelectClip(HGDIOBJ region) {
    // Anything that is not a region, null included, removes the clip region.
    auto object = Lookup<TRegionObject>(region);
    auto dc = DCOf(Hdc_);
    if (!object || !dc) {
        SelectClipRgn(Hdc_, nullptr);
        return;
    }
    // SelectClipRgn expects device units, so the region goes through the DC's present transform.
    // Later changes of the mapping do not move the clip. GDI copies the region on selection, which
    // is why the temporary handle is deleted here.
    HRGN device = NewRegionHandle(TransformRegion(object->Region, dc->ToDevice()));
    if (!device) return;
    SelectClipRgn(Hdc_, device);
    DeleteObject(device);
}

// Reads a DIB whose header, colour table and bits lie one after the other from byte at to the end
// of the record. False means that no usable bitmap was found; out is then not to be used.
bool TWmfPlayer::PackedDib(const TLeReader& r, size_t at, UINT usage, TRecordDib& out) {
    if (!r.Has(at, 12)) return false;
    const size_t available = r.Size() - at;
    // The header's size and colour table tell where the bits begin.
    std::vector<uint32_t> probe((std::min<size_t>(available, 4096) + 3) / 4, 0);
    // The copy gives the header the alignment of a 32-bit word, which a record inside the file
    // does not promise. The first 4096 bytes are enough for the header and a table of 256 colours;
    // the buffer is rounded up to whole words.
    std::memcpy(probe.data(), r.Data() + at, std::min<size_t>(available, 4096));
    TDibInfo dib;
    auto dc = DCOf(Hdc_);
    // With palette-index colours the table holds indexes into the DC's palette instead of colours,
    // so the parser is given the palette selected now.
    const std::vector<PALETTEENTRY>* palette = dc && dc->State.Palette ? &dc->State.Palette->Entries : nullptr;
    if (!ParseBitmapInfo(probe.data(), std::min<size_t>(available, 4096), usage, palette, dib)) return false;
    // The bits start right behind the header and colour table, InfoBytes after the start, and may
    // use the rest of the record.
    return ReadRecordDib(r, at, dib.InfoBytes, at + dib.InfoBytes, available - dib.InfoBytes, usage, Hdc_, PixelBudget_,
                         out);
}

void TWmfPlayer::DibBrush(const TLeReader& r) {
    const uint16_t style = U(r, 0);
    const UINT usage = U(r, 1);
    HBRUSH brush = nullptr;
    TRecordDib dib;
    // The DIB follows the style and usage words, at 6 + 2 * 2 = 10.
    if (style != BS_PATTERN && PackedDib(r, 10, usage, dib)) {
        const bool rle = dib.Dib.Compression == BI_RLE8 || dib.Dib.Compression == BI_RLE4;
        if (!rle && usage == DIB_RGB_COLORS) {
            // CreateDIBPatternBrushPt wants header and bits in one block, so the two parts are
            // joined here.
            std::vector<uint8_t> packed(dib.Dib.InfoBytes + dib.BitsBytes);
            std::memcpy(packed.data(), dib.Info.data(), dib.Dib.InfoBytes);
            std::memcpy(packed.data() + dib.Dib.InfoBytes, dib.Bits, dib.BitsBytes);
            brush = CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS);
        } else {
            // Compressed bits and palette indexes take another way: the DIB is turned into a
            // bitmap in a source DC, with colours resolved against the target DC, and the brush is
            // made from that bitmap.
            TSourceDC source(Hdc_, dib);
            if (source.Ok())
                brush = CreatePatternBrush(static_cast<HBITMAP>(GetCurrentObject(source.DC(), OBJ_BITMAP)));
        }
    }
    // Reached with a null brush too, when the style is BS_PATTERN or the DIB could not be read;
    // the slot must still be used up.
    Add(brush);
}

// META_DIBBITBLT, META_DIBSTRETCHBLT, META_STRETCHDIB, META_SETDIBTODEV.
void TWmfPlayer::DibBlit(WORD function, const TLeReader& r) {
    // The high byte of the function is its count of parameter words without a bitmap, and the
    // record header adds 3. META_DIBBITBLT is 0x0940, so a record of 9 + 3 = 12 words carries no
    // bitmap.
    const bool withoutBitmap = r.Size() / 2 == size_t(function >> 8) + 3;
    Spend(1);
    if (function == META_DIBBITBLT || function == META_DIBSTRETCHBLT) {
        const DWORD rop = r.U32(6);
        const bool stretch = function == META_DIBSTRETCHBLT;
        const size_t k = stretch ? 2 : 0;  // the source size comes first when stretching
        const int srcH = stretch ? P(r, 2) : 0, srcW = stretch ? P(r, 3) : 0;
        const int ySrc = P(r, 2 + k), xSrc = P(r, 3 + k);
        // For META_DIBBITBLT with a bitmap, words 0-1 are the raster operation, 2-3 the source
        // point and 4-7 the destination; without one, the destination is at 5-8. Stretching moves
        // these two places on.
        const size_t d = withoutBitmap ? 5 + k : 4 + k;  // a reserved word precedes the destination without a bitmap
        const int h = P(r, d), w = P(r, d + 1), y = P(r, d + 2), x = P(r, d + 3);
        if (withoutBitmap || !RopUsesSource(RopIndex(rop))) {
            // An operation that ignores the source can be drawn with the brush alone. One that
            // needs a source but has no bitmap draws nothing.
            if (!RopUsesSource(RopIndex(rop))) PatBlt(Hdc_, x, y, w, h, rop);
            return;
        }
        TRecordDib dib;
        // The DIB starts after the four destination words: byte 22 for META_DIBBITBLT, byte 26 for
        // META_DIBSTRETCHBLT.
        if (!PackedDib(r, 6 + 2 * (d + 4), DIB_RGB_COLORS, dib)) throw TBadRecord();
        TSourceDC source(Hdc_, dib);
        if (!source.Ok()) return;
        if (stretch) {
            StretchBlt(Hdc_, x, y, w, h, source.DC(), xSrc, ySrc, srcW, srcH, rop);
        } else {
            BitBlt(Hdc_, x, y, w, h, source.DC(), xSrc, ySrc, rop);
        }
        return;
    }
    if (function == META_STRETCHDIB) {
        const DWORD rop = r.U32(6);
        const UINT usage = U(r, 2);
        const int srcH = P(r, 3), srcW = P(r, 4), ySrc = P(r, 5), xSrc = P(r, 6);
        const int h = P(r, 7), w = P(r, 8), y = P(r, 9), x = P(r, 10);
        TRecordDib dib;
        // Eleven parameter words put the DIB at 6 + 22 = 28. Here a missing bitmap is no error,
        // because the raster operation may work without a source.
        if (!PackedDib(r, 28, usage, dib)) {
            if (!RopUsesSource(RopIndex(rop))) PatBlt(Hdc_, x, y, w, h, rop);
            return;
        }
        StretchDIBits(Hdc_, x, y, w, h, xSrc, ySrc, srcW, srcH, dib.Bits, dib.Header(), usage, rop);
        return;
    }
    // META_SETDIBTODEV: played as a stretch to the same logical size.
    const UINT usage = U(r, 0);
    const int ySrc = P(r, 3), xSrc = P(r, 4), h = P(r, 5), w = P(r, 6), y = P(r, 7), x = P(r, 8);
    TRecordDib dib;
    // Nine parameter words put the DIB at 6 + 18 = 24. This record has no raster operation to fall
    // back on, so it fails without its bitmap.
    if (!PackedDib(r, 24, usage, dib)) throw TBadRecord();
    StretchDIBits(Hdc_, x, y, w, h, xSrc, ySrc, w, h, dib.Bits, dib.Header(), usage, SRCCOPY);
}

// META_BITBLT and META_STRETCHBLT with a device-dependent bitmap: type,
// width, height, bytes per row (word-aligned), planes, bits per pixel.
void TWmfPlayer::Bitmap16Blit(WORD function, const TLeReader& r) {
    // The same test and parameter layout as in DibBlit; the difference lies in the bitmap that
    // follows.
    const bool withoutBitmap = r.Size() / 2 == size_t(function >> 8) + 3;
    const DWORD rop = r.U32(6);
    const bool stretch = function == META_STRETCHBLT;
    const size_t k = stretch ? 2 : 0;
    const int srcH = stretch ? P(r, 2) : 0, srcW = stretch ? P(r, 3) : 0;
    const int ySrc = P(r, 2 + k), xSrc = P(r, 3 + k);
    const size_t d = withoutBitmap ? 5 + k : 4 + k;
    const int h = P(r, d), w = P(r, d + 1), y = P(r, d + 2), x = P(r, d + 3);
    Spend(1);
    if (withoutBitmap || !RopUsesSource(RopIndex(rop))) {
        if (!RopUsesSource(RopIndex(rop))) PatBlt(Hdc_, x, y, w, h, rop);
        return;
    }
    const size_t at = 6 + 2 * (d + 4);
    const int width = r.I16(at + 2), height = r.I16(at + 4), rowBytes = r.I16(at + 6);
    const int planes = r.U8(at + 8), bpp = r.U8(at + 9);
    if (width <= 0 || height <= 0 || planes != 1 ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
        throw TBadRecord();
    // Rows are padded to 16 bits. At 1 bit per pixel, 17 pixels give (17 + 15) / 16 * 2 = 4 bytes.
    // CreateBitmap assumes this same row length, so a record that states another would have its
    // rows read at the wrong places.
    if (rowBytes != (width * bpp + 15) / 16 * 2) throw TBadRecord();
    const int64_t pixels = int64_t(width) * height;
    if (pixels > PixelBudget_) throw TBadRecord();
    // Charged before the bitmap is made. A bitmap larger than what is left fails its record, while
    // smaller ones after it may still be drawn.
    PixelBudget_ -= pixels;
    // Checks that the record holds all rows; CreateBitmap gets just a pointer and cannot check
    // this itself.
    const uint8_t* bits = r.At(at + 10, size_t(rowBytes) * size_t(height));
    HBITMAP bitmap = CreateBitmap(width, height, 1, UINT(bpp), bits);
    if (!bitmap) return;
    HDC source = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(source, bitmap);
    if (stretch) {
        StretchBlt(Hdc_, x, y, w, h, source, xSrc, ySrc, srcW, srcH, rop);
    } else {
        BitBlt(Hdc_, x, y, w, h, source, xSrc, ySrc, rop);
    }
    // The bitmap must leave the DC before it is deleted, since GDI does not delete a selected
    // bitmap.
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
}

// Carries out one record. Creation records have to use up one table slot even when the object
// fails, while unknown records are ignored without being counted as failures.
void TWmfPlayer::Dispatch(WORD function, const TLeReader& r) {
    const HDC hdc = Hdc_;
    auto p = [&](size_t i) { return int(P(r, i)); };
    auto color = [&](size_t at) { return COLORREF(r.U32(at)); };
    switch (function) {
        case META_SAVEDC:
            if (SaveDC(hdc)) ++Saves_;
            break;
        case META_RESTOREDC: {
            // Negative: counted back from the last save; positive: a level of
            // the metafile's own saves.
            const int n = p(0);
            // Restores that reach past the metafile's own saves are ignored, and so is 0. With
            // three saves open, -2 leaves one.
            if (n < 0 && -n <= Saves_) {
                RestoreDC(hdc, n);
                Saves_ += n;
            } else if (n > 0 && n <= Saves_) {
                // The metafile counts its saves from 1, but the DC had a level already. If
                // SavedLevel_ is 3, the metafile's level 2 is the DC's level 5. Restoring a level
                // also removes it, so n - 1 saves remain.
                RestoreDC(hdc, SavedLevel_ + n);
                Saves_ = n - 1;
            }
            break;
        }
        case META_SETBKMODE: SetBkMode(hdc, p(0)); break;
        case META_SETMAPMODE: SetMapMode(hdc, p(0)); break;
        case META_SETROP2: SetROP2(hdc, p(0)); break;
        case META_SETPOLYFILLMODE: SetPolyFillMode(hdc, p(0)); break;
        case META_SETSTRETCHBLTMODE: SetStretchBltMode(hdc, p(0)); break;
        case META_SETTEXTALIGN: SetTextAlign(hdc, U(r, 0)); break;
        case META_SETBKCOLOR: SetBkColor(hdc, color(6)); break;
        case META_SETTEXTCOLOR: SetTextColor(hdc, color(6)); break;
        case META_SETTEXTJUSTIFICATION: SetJustification(hdc, p(1), p(0)); break;
        case META_SETWINDOWORG: SetWindowOrgEx(hdc, p(1), p(0), nullptr); break;
        case META_SETWINDOWEXT: SetWindowExtEx(hdc, p(1), p(0), nullptr); break;
        case META_SETVIEWPORTORG: SetViewportOrgEx(hdc, p(1), p(0), nullptr); break;
        case META_SETVIEWPORTEXT: SetViewportExtEx(hdc, p(1), p(0), nullptr); break;
        case META_OFFSETWINDOWORG: OffsetWindowOrgEx(hdc, p(1), p(0), nullptr); break;
        case META_OFFSETVIEWPORTORG: OffsetViewportOrgEx(hdc, p(1), p(0), nullptr); break;
        case META_SCALEWINDOWEXT: ScaleWindowExtEx(hdc, p(3), p(2), p(1), p(0), nullptr); break;
        case META_SCALEVIEWPORTEXT: ScaleViewportExtEx(hdc, p(3), p(2), p(1), p(0), nullptr); break;

        case META_LINETO: LineTo(hdc, p(1), p(0)); break;
        case META_MOVETO: MoveToEx(hdc, p(1), p(0), nullptr); break;
        case META_EXCLUDECLIPRECT: ExcludeClipRect(hdc, p(3), p(2), p(1), p(0)); break;
        case META_INTERSECTCLIPRECT: IntersectClipRect(hdc, p(3), p(2), p(1), p(0)); break;
        case META_OFFSETCLIPRGN: OffsetClipRgn(hdc, p(1), p(0)); break;
        case META_ELLIPSE:
            SpendShape(p(3), p(2), p(1), p(0));
            Ellipse(hdc, p(3), p(2), p(1), p(0));
            break;
        case META_RECTANGLE: Rectangle(hdc, p(3), p(2), p(1), p(0)); break;
        case META_ROUNDRECT:
            SpendShape(p(5), p(4), p(3), p(2));
            RoundRect(hdc, p(5), p(4), p(3), p(2), p(1), p(0));
            break;
        case META_ARC:
        case META_PIE:
        case META_CHORD: {
            SpendShape(p(7), p(6), p(5), p(4));
            auto draw = function == META_ARC ? Arc : function == META_PIE ? Pie : Chord;
            draw(hdc, p(7), p(6), p(5), p(4), p(3), p(2), p(1), p(0));
            break;
        }
        case META_SETPIXEL: SetPixelV(hdc, p(3), p(2), color(6)); break;
        case META_FLOODFILL: FloodFill(hdc, p(3), p(2), color(6)); break;
        // The fill type comes first here, which moves the colour to byte 8 and the point to words
        // 3 and 4.
        case META_EXTFLOODFILL: ExtFloodFill(hdc, p(4), p(3), color(8), UINT(U(r, 0))); break;
        case META_POLYGON:
        case META_POLYLINE: {
            const uint16_t count = U(r, 0);
            const std::vector<POINT> points = ReadPoints(r, 8, count);
            if (function == META_POLYGON) {
                Polygon(hdc, points.data(), int(points.size()));
            } else {
                Polyline(hdc, points.data(), int(points.size()));
            }
            break;
        }
        case META_POLYPOLYGON: {
            const uint16_t polygons = U(r, 0);
            // Makes sure the counts are in the record before they are read. Their sum is then
            // checked against the record by ReadPoints, so PolyPolygon never gets counts that go
            // beyond the points.
            r.Need(8, size_t(polygons) * 2);
            std::vector<INT> counts(polygons);
            size_t total = 0;
            for (uint16_t i = 0; i < polygons; ++i) {
                counts[i] = U(r, 1 + i);
                total += size_t(counts[i]);
            }
            const std::vector<POINT> points = ReadPoints(r, 8 + size_t(polygons) * 2, total);
            if (polygons > 0) PolyPolygon(hdc, points.data(), counts.data(), int(polygons));
            break;
        }
        case META_PATBLT: PatBlt(hdc, p(5), p(4), p(3), p(2), r.U32(6)); break;

        // ---- objects
        case META_SELECTOBJECT: {
            const uint16_t index = U(r, 0);
            HGDIOBJ object = At(index);
            if (!object) break;
            // Metafiles select any object through this one record, while GDI has separate calls
            // for regions and palettes, so the object's type decides.
            if (GetObjectType(object) == OBJ_REGION) {
                SelectClip(object);
            } else if (GetObjectType(object) == OBJ_PAL) {
                SelectPalette(hdc, static_cast<HPALETTE>(object), TRUE);
            } else {
                SelectObject(hdc, object);
                // Remembered for the text records, which get it through PlayWmfText.
                if (GetObjectType(object) == OBJ_FONT) CharSet_ = CharSets_[index];
            }
            break;
        }
        case META_SELECTCLIPREGION: SelectClip(At(U(r, 0))); break;
        case META_SELECTPALETTE: {
            HGDIOBJ palette = At(U(r, 0));
            if (palette && GetObjectType(palette) == OBJ_PAL) SelectPalette(hdc, static_cast<HPALETTE>(palette), TRUE);
            break;
        }
        case META_DELETEOBJECT: {
            const uint16_t index = U(r, 0);
            // A slot whose creation failed is freed as well, so that the next Add takes it just as
            // the metafile expects.
            if (index < Objects_.size() && Used_[index]) {
                if (Objects_[index]) DeleteObject(Objects_[index]);
                Objects_[index] = nullptr;
                Used_[index] = 0;
            }
            break;
        }
        case META_CREATEPENINDIRECT: {
            const UINT style = U(r, 0);
            // The width is a point whose x counts; its y in word 2 is not read, and the colour
            // follows at byte 12. A negative width becomes 0, which GDI draws one pixel wide.
            const int width = std::max(0, p(1));
            UINT dash = style & PS_STYLE_MASK;
            if (dash > PS_INSIDEFRAME) dash = PS_SOLID;
            HPEN pen = nullptr;
            // Cap and join styles exist for geometric pens alone. Round is the zero value of both,
            // so a pen with neither bit set needs no more than CreatePen, which also serves when
            // ExtCreatePen fails.
            if ((style & (PS_ENDCAP_MASK | PS_JOIN_MASK)) && width > 1 && dash != PS_INSIDEFRAME) {
                const LOGBRUSH brush{BS_SOLID, color(12), 0};
                pen = ExtCreatePen(PS_GEOMETRIC | dash | (style & (PS_ENDCAP_MASK | PS_JOIN_MASK)), DWORD(width),
                                   &brush, 0, nullptr);
            }
            if (!pen) pen = CreatePen(int(dash), width, color(12));
            Add(pen);
            break;
        }
        case META_CREATEBRUSHINDIRECT: {
            const uint16_t style = U(r, 0);
            const COLORREF c = color(8);
            const uint16_t hatch = r.U16(12);
            HBRUSH brush = nullptr;
            if (style == BS_NULL) {
                brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
            } else if (style == BS_HATCHED && hatch <= HS_DIAGCROSS) {
                brush = CreateHatchBrush(hatch, c);
            } else {
                // Also used for a hatched brush with an unknown hatch and for styles not handled
                // above, so that something is painted in the record's colour.
                brush = CreateSolidBrush(c);
            }
            Add(brush);
            break;
        }
        case META_CREATEFONTINDIRECT: {
            BYTE charSet = 0;
            HFONT font = nullptr;
            try {
                font = CreateFontFromWmf(r, 6, charSet);
            } catch (const TBadRecord&) {
                // The slot is filled before the exception goes on to Play, which marks the play as
                // failed and continues; later indexes stay right.
                Add(nullptr);
                throw;
            }
            Add(font, charSet);
            break;
        }
        case META_DIBCREATEPATTERNBRUSH: DibBrush(r); break;
        case META_CREATEPATTERNBRUSH: Add(nullptr); break;  // a bitmap of the first Windows versions
        case META_CREATEPALETTE: {
            const uint16_t count = r.U16(8);
            if (count == 0 || count > 1024) {
                Add(nullptr);
                break;
            }
            std::vector<uint8_t> logPalette(4 + size_t(count) * 4);
            // Builds a LOGPALETTE byte by byte: version 0x0300 and then the count, low byte first.
            // For 256 entries, bytes 2 and 3 are 0 and 1.
            logPalette[1] = 0x03;
            logPalette[2] = uint8_t(count);
            logPalette[3] = uint8_t(count >> 8);
            std::memcpy(logPalette.data() + 4, r.At(10, size_t(count) * 4), size_t(count) * 4);
            Add(CreatePalette(reinterpret_cast<const LOGPALETTE*>(logPalette.data())));
            break;
        }
        case META_SETPALENTRIES: {
            const uint16_t start = U(r, 0), count = U(r, 1);
            const uint8_t* e = r.At(10, size_t(count) * 4);
            std::vector<PALETTEENTRY> entries(count);
            for (uint16_t i = 0; i < count; ++i)
                entries[i] = PALETTEENTRY{e[4 * i], e[4 * i + 1], e[4 * i + 2], e[4 * i + 3]};
            // Changes the palette selected in the DC, not one named by a table index.
            auto palette = static_cast<HPALETTE>(GetCurrentObject(hdc, OBJ_PAL));
            if (palette && count) SetPaletteEntries(palette, start, count, entries.data());
            break;
        }
        case META_RESIZEPALETTE: {
            auto palette = static_cast<HPALETTE>(GetCurrentObject(hdc, OBJ_PAL));
            if (palette) ResizePalette(palette, U(r, 0));
            break;
        }
        case META_REALIZEPALETTE: RealizePalette(hdc); break;
        case META_CREATEREGION: {
            try {
                CreateRegion(r);
            } catch (const TBadRecord&) {
                // As for fonts, a broken region still takes its slot.
                Add(nullptr);
                throw;
            }
            break;
        }
        case META_FILLREGION: {
            HGDIOBJ region = At(U(r, 0)), brush = At(U(r, 1));
            if (region && brush) FillRgn(hdc, static_cast<HRGN>(region), static_cast<HBRUSH>(brush));
            break;
        }
        case META_FRAMEREGION: {
            HGDIOBJ region = At(U(r, 0)), brush = At(U(r, 1));
            if (region && brush) FrameRgn(hdc, static_cast<HRGN>(region), static_cast<HBRUSH>(brush), p(3), p(2));
            break;
        }
        case META_INVERTREGION:
            if (HGDIOBJ region = At(U(r, 0))) InvertRgn(hdc, static_cast<HRGN>(region));
            break;
        case META_PAINTREGION:
            if (HGDIOBJ region = At(U(r, 0))) PaintRgn(hdc, static_cast<HRGN>(region));
            break;

        // ---- bitmaps and text
        case META_DIBBITBLT:
        case META_DIBSTRETCHBLT:
        case META_STRETCHDIB:
        case META_SETDIBTODEV: DibBlit(function, r); break;
        case META_BITBLT:
        case META_STRETCHBLT: Bitmap16Blit(function, r); break;
        case META_TEXTOUT:
        case META_EXTTEXTOUT: PlayWmfText(hdc, function, r, CharSet_); break;

        // Escapes (comments among them), relative mode, mapper flags,
        // character spacing, layouts and palette animation draw nothing.
        default: break;
    }
}

// ---- the enhanced metafile that GetWinMetaFileBits hides in comments

constexpr uint32_t kEmbeddedEmfIdentifier = 0x43464D57;  // "WMFC"
constexpr size_t kEmbeddedHeaderBytes = 34;

// The enhanced metafile carried in the comment records, or nothing when
// there is none or its pieces do not fit together.
std::optional<std::vector<uint8_t>> EmbeddedEnhMetafile(const std::vector<uint8_t>& data) {
    const TLeReader all(data.data(), data.size());
    std::vector<uint8_t> emf;
    uint32_t total = 0;
    uint16_t checksum = 0;
    // The walk over the records follows the same size rules as Play, but a broken size just ends
    // the search.
    size_t offset = size_t(all.U16(2)) * 2;
    if (offset < kWmfHeaderBytes) offset = kWmfHeaderBytes;
    while (offset + 6 <= data.size()) {
        const uint32_t words = all.U32(offset);
        const WORD function = all.U16(offset + 4);
        if (words < 3 || words > (data.size() - offset) / 2 || function == META_EOF) break;
        const TLeReader r(data.data() + offset, size_t(words) * 2);
        offset += size_t(words) * 2;
        // The escape's function and byte count take 4 bytes, so its data starts at byte 10. Other
        // escapes and ordinary comments are passed over.
        if (function != META_ESCAPE || !r.Has(6, 4 + kEmbeddedHeaderBytes) || r.U16(6) != MFCOMMENT) continue;
        const size_t at = 10;
        if (r.U32(at) != kEmbeddedEmfIdentifier || r.U32(at + 4) != 1) continue;
        const uint32_t piece = r.U32(at + 22), size = r.U32(at + 30);
        // The first piece fixes the total size and the checksum. Later pieces must state the same
        // total and are joined in file order.
        if (emf.empty()) {
            total = size;
            checksum = r.U16(at + 12);
            if (total < 88 || total > kMaxMetafileBytes) return std::nullopt;
            emf.reserve(total);
        } else if (size != total) {
            return std::nullopt;
        }
        // The metafile so far never exceeds total, so the subtraction cannot wrap. The piece must
        // fit both the space left and the byte count stated by the escape.
        if (piece > total - emf.size() || size_t(r.U16(8)) < kEmbeddedHeaderBytes + piece) return std::nullopt;
        const uint8_t* bytes = r.At(at + kEmbeddedHeaderBytes, piece);
        emf.insert(emf.end(), bytes, bytes + piece);
    }
    if (emf.empty() || emf.size() != total) return std::nullopt;
    uint16_t sum = 0;
    // The checksum is the complement of all 16-bit words combined by XOR. The words 1 and 2 give
    // 3, so the stored value would be 0xFFFC.
    for (size_t i = 0; i + 1 < emf.size(); i += 2) sum ^= uint16_t(emf[i] | emf[i + 1] << 8);
    if (uint16_t(~sum) != checksum) return std::nullopt;
    return emf;
}

// The first window origin and extent the records set, if any.
bool FindWindow(const std::vector<uint8_t>& data, POINT& origin, SIZE& extent) {
    const TLeReader all(data.data(), data.size());
    bool found = false;
    size_t offset = std::max<size_t>(size_t(all.U16(2)) * 2, kWmfHeaderBytes);
    bool haveOrigin = false;
    while (offset + 6 <= data.size()) {
        const uint32_t words = all.U32(offset);
        const WORD function = all.U16(offset + 4);
        if (words < 3 || words > (data.size() - offset) / 2 || function == META_EOF) break;
        // Five words are the record header and two parameters, y at byte 6 and x at byte 8.
        if (words >= 5 && function == META_SETWINDOWORG && !haveOrigin) {
            origin = POINT{all.I16(offset + 8), all.I16(offset + 6)};
            haveOrigin = true;
        }
        if (words >= 5 && function == META_SETWINDOWEXT) {
            extent = SIZE{all.I16(offset + 8), all.I16(offset + 6)};
            found = extent.cx != 0 && extent.cy != 0;
            if (found) break;
        }
        offset += size_t(words) * 2;
    }
    return found;
}

}  // namespace

// The nesting guard refuses a play that is nested too deep. The player lives inside the try block,
// so the DC is restored and the objects are deleted before this returns, also when memory runs
// out.
bool PlayWinMetafile(HDC hdc, const TWinMetafile& wmf) {
    TPlayNesting nesting;
    if (!nesting.Allowed()) return false;
    try {
        TWmfPlayer player(hdc, wmf.Objects);
        return player.Play(*wmf.Data);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace vlx::platform::gdi

using namespace vlx::platform::gdi;

// Converts in two ways. An embedded enhanced metafile that is complete and readable is returned as
// it is, and reference and picture are then not used. Otherwise the records are played into a new
// recording DC whose frame and mapping are set up first. The caller owns the returned handle.
HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC reference, const METAFILEPICT* picture) {
    auto wmf = ReadWinMetafile(data, size);
    if (!wmf) return nullptr;
    try {
        if (auto embedded = EmbeddedEnhMetafile(*wmf->Data)) {
            if (auto emf = ReadEnhMetafile(embedded->data(), embedded->size()))
                return RegisterEnhMetafile(std::move(emf));
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    TPlaceableHeader placeable;
    // Read from the caller's bytes, as the record walks above expect the standard header at the
    // start of wmf->Data.
    const bool hasPlaceable = ReadPlaceableHeader(data, size, placeable);
    const int dpiX = reference && DCOf(reference) ? DCOf(reference)->DpiX : ScreenDpi();
    const int dpiY = reference && DCOf(reference) ? DCOf(reference)->DpiY : ScreenDpi();
    const int mode = picture ? int(picture->mm) : MM_ANISOTROPIC;
    const bool scalable = mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC;

    // The picture's size in 0.01 mm: as suggested, else from a placeable
    // header, else the window the records set taken as pixels of 96 per inch.
    POINT windowOrg{};
    SIZE windowExt{};
    const bool hasWindow = FindWindow(*wmf->Data, windowOrg, windowExt);
    LONG cx = 0, cy = 0;
    if (picture && scalable && picture->xExt > 0 && picture->yExt > 0) {
        cx = picture->xExt;
        cy = picture->yExt;
    } else if (hasPlaceable && placeable.Right != placeable.Left && placeable.Bottom != placeable.Top) {
        const int inch = placeable.Inch ? placeable.Inch : 96;
        // 2540 hundredths of a millimetre make an inch: 1440 units at 1440 per inch give 2540.
        // Edges may be swapped, hence the absolute value.
        cx = LONG(std::abs(int64_t(placeable.Right) - placeable.Left) * 2540 / inch);
        cy = LONG(std::abs(int64_t(placeable.Bottom) - placeable.Top) * 2540 / inch);
    } else if (hasWindow) {
        cx = LONG(std::abs(int64_t(windowExt.cx)) * 2540 / 96);
        cy = LONG(std::abs(int64_t(windowExt.cy)) * 2540 / 96);
    } else {
        // With nothing to go by, the picture is 100 pixels of 96 per inch wide and high, which is
        // 2645.
        cx = cy = 2540 * 100 / 96;
    }
    // Integer division can give 0 for a tiny picture, and the frame must not be empty.
    cx = std::max<LONG>(cx, 1);
    cy = std::max<LONG>(cy, 1);

    const RECT frame{0, 0, cx, cy};
    // The other mapping modes have a fixed scale, so no frame is given and GDI takes it from what
    // is drawn.
    HDC hdc = CreateEnhMetaFileW(reference, nullptr, scalable ? &frame : nullptr, nullptr);
    if (!hdc) return nullptr;
    if (scalable) {
        SetMapMode(hdc, mode);
        // The picture in pixels of the reference device.
        auto pixels = [](LONG himetric, int dpi) {
            // 2540 at 96 dpi gives 96 pixels. At least 1 is kept because a zero extent is not
            // valid.
            return int(std::clamp(std::round(double(himetric) * dpi / 2540.0), 1.0, double(kCoordLimit)));
        };
        const int width = pixels(cx, dpiX), height = pixels(cy, dpiY);
        // The window the records set fills the picture; a metafile without
        // one is drawn in the placeable header's units, or in pixels.
        if (hasPlaceable && !hasWindow) {
            SetWindowOrgEx(hdc, placeable.Left, placeable.Top, nullptr);
            SetWindowExtEx(hdc, placeable.Right - placeable.Left, placeable.Bottom - placeable.Top, nullptr);
        } else if (!hasWindow) {
            SetWindowExtEx(hdc, width, height, nullptr);
        }
        // Set after the window extent because MM_ISOTROPIC adjusts the viewport to the window in
        // force at that moment. Window records in the metafile then map onto this viewport during
        // the play.
        SetViewportExtEx(hdc, width, height, nullptr);
    } else if (mode >= MM_TEXT && mode <= MM_TWIPS) {
        SetMapMode(hdc, mode);
    }
    // The result is not used: if some records fail, the picture keeps what the others drew.
    PlayWinMetafile(hdc, *wmf);
    return CloseEnhMetaFile(hdc);
}
