// The picture of a shape: its data file, loading and releasing the decoded
// picture within the process's memory budget, bitmaps and colour counts of
// it, and the wrap polygon traced from its outline.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "document/document.h"
#include "document/layout/shape.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/list.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"
#include "foundation/streams.h"
#include "foundation/ui_texts.h"
#include "foundation/value_scope.h"
#include "graphics/back_buffer.h"
#include "graphics/colour_manager.h"
#include "graphics/drawing_helpers.h"
#include "graphics/font_manager.h"
#include "graphics/format_records.h"
#include "graphics/pictures/bitmaps.h"
#include "graphics/pictures/colour_reduction.h"
#include "graphics/pictures/graphics.h"
#include "graphics/pictures/jpeg_image.h"
#include "graphics/pictures/png_image.h"
#include "graphics/pictures/svg_image.h"
#include "platform/gdi/metafile_api.h"
#include "platform/kernel/files.h"

namespace vlx {

int64_t PictureMemoryTotal = 0;
std::function<bool(TShape* shape)> KeepPictureLoaded;

namespace {

// The memory streams the picture codecs read from hold at most this much.
constexpr int64_t kMaxPictureDataBytes = 0x7FFFFFFF;
constexpr size_t kCopyChunk = 65536;

// Data files keep their read handle open up to this many in the process, so
// that a document of very many pictures does not use up the file handles
// the process may have; the data files beyond are opened whenever read.
constexpr int32_t kMaxKeptDataHandles = 512;
int32_t KeptDataHandles = 0;

// The key of the picture data files: random, made on first use, never
// written anywhere. Null when the system gives no random bytes.
const TChaChaKey* PictureFileKey() {
    static TChaChaKey key{};
    static const bool made = FillSystemRandom(key);
    return made ? &key : nullptr;
}

// Every data file gets a nonce of its own: a process-wide counter, so that
// no two files are enciphered with the same keystream.
TChaChaNonce NextNonce() {
    static uint64_t counter = 0;
    ++counter;
    TChaChaNonce nonce{};
    std::memcpy(nonce.data(), &counter, sizeof counter);
    return nonce;
}

bool IsEncipheredDocument(const TShape* shape) { return shape && shape->Doc && shape->Doc->Format == kFormatCod; }

bool WriteAll(HANDLE file, const uint8_t* data, size_t size) {
    while (size > 0) {
        DWORD written = 0;
        const auto chunk = DWORD(std::min(size, kCopyChunk));
        if (!WriteFile(file, data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace

SIZE TShape::PixelSize() const {
    const int32_t dpi = ScreenPixelsPerInch();
    auto pixels = [dpi](int32_t twips) { return std::clamp(MulDiv(std::max(twips, 0), dpi, 1440), 0, 4000); };
    return SIZE{pixels(Props.NaturalWidth), pixels(Props.NaturalHeight)};
}

TDocGraphic::TDocGraphic(TShape* shape) : Shape(shape) {}

TDocGraphic::~TDocGraphic() {
    SetUnloaded(true);
    DropDataFile(true);
}

void TDocGraphic::DropDataFile(bool deleteFile) {
    if (FileHandle.IsOpen()) {
        FileHandle.Close();
        --KeptDataHandles;
    }
    if (deleteFile && !DataFile.empty()) {
        if (IsEncipheredDocument(Shape))
            static_cast<void>(WipeAndDeleteFile(DataFile));
        else
            static_cast<void>(DeleteFileW(DataFile.c_str()));
    }
    DataFile.clear();
    DataSize_ = 0;
    Enciphered_ = false;
}

bool TDocGraphic::AssignData(std::u16string_view fileName, std::span<const uint8_t> data, bool asIs) {
    const bool secret = IsEncipheredDocument(Shape);
    const TChaChaKey* key = PictureFileKey();
    // A document that is enciphered never has its pictures in the clear:
    // without a key nothing is stored, and a file given as it is is copied.
    if (secret && !key) return false;
    std::u16string file;
    TChaChaNonce nonce{};
    uint64_t written = 0;
    const bool own = !(asIs && !fileName.empty() && !secret);
    if (!own) {
        file = fileName;
    } else {
        file = CreateTempFileOfKind(0);
        if (file.empty()) return false;
        platform::TFileHandle out(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        bool ok = out.IsOpen();
        nonce = NextNonce();
        std::vector<uint8_t> buffer;
        // Every piece is enciphered (whenever the process has a key) before
        // it reaches the disk.
        auto put = [&](const uint8_t* bytes, size_t size) {
            buffer.assign(bytes, bytes + size);
            if (key) ok = ChaCha20Xor(*key, nonce, written, buffer);
            ok = ok && WriteAll(out.Get(), buffer.data(), buffer.size());
            written += size;
        };
        if (ok && !fileName.empty()) {
            const std::u16string source(fileName);
            platform::TFileHandle in(
                    CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
            ok = in.IsOpen();
            std::vector<uint8_t> chunk(kCopyChunk);
            while (ok) {
                DWORD read = 0;
                if (!ReadFile(in.Get(), chunk.data(), DWORD(chunk.size()), &read, nullptr)) ok = false;
                if (!ok || read == 0) break;
                put(chunk.data(), read);
                if (written > uint64_t(kMaxPictureDataBytes)) ok = false;
            }
            WipeBytes(chunk.data(), chunk.size());
        } else if (ok) {
            for (size_t at = 0; ok && at < data.size(); at += kCopyChunk)
                put(data.data() + at, std::min(kCopyChunk, data.size() - at));
        }
        WipeBytes(buffer.data(), buffer.size());
        ok = out.Close() && ok;
        if (!ok) {
            static_cast<void>(DeleteFileW(file.c_str()));
            return false;
        }
    }
    platform::TFileHandle read(
            CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size{};
    if (!read.IsOpen() || !GetFileSizeEx(read.Get(), &size) || size.QuadPart > kMaxPictureDataBytes ||
        (own && size.QuadPart != int64_t(written))) {
        // A file given as it is stays where it was; a file made here goes.
        read.Close();
        if (own) static_cast<void>(DeleteFileW(file.c_str()));
        return false;
    }

    // The new data is in place: the old goes (unless it is the same file,
    // given again as it is).
    SetUnloaded(true);
    PngData.clear();
    ColorCountCache = 0;
    DropDataFile(!(!own && file == DataFile));
    DataFile = std::move(file);
    DataSize_ = size.QuadPart;
    Enciphered_ = own && key != nullptr;
    Nonce_ = nonce;
    if (KeptDataHandles < kMaxKeptDataHandles) {
        FileHandle = std::move(read);
        ++KeptDataHandles;
    }
    return true;
}

bool TDocGraphic::ReadData(std::vector<uint8_t>& out) const {
    out.clear();
    if (DataFile.empty()) return false;
    platform::TFileHandle opened;
    if (!FileHandle.IsOpen())
        opened.Reset(CreateFileW(DataFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    const HANDLE file = FileHandle.IsOpen() ? FileHandle.Get() : opened.Get();
    if (!FileHandle.IsOpen() && !opened.IsOpen()) return false;
    LARGE_INTEGER size{};
    // The file must be as it was assigned: one that was cut, grew or was
    // replaced under the handle is not read.
    if (!GetFileSizeEx(file, &size) || size.QuadPart != DataSize_) return false;
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN)) return false;
    try {
        out.resize(size_t(DataSize_));
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t done = 0;
    while (done < out.size()) {
        DWORD read = 0;
        const auto chunk = DWORD(std::min<size_t>(out.size() - done, 1 << 30));
        if (!ReadFile(file, out.data() + done, chunk, &read, nullptr) || read == 0) {
            out.clear();
            return false;
        }
        done += read;
    }
    if (Enciphered_) {
        const TChaChaKey* key = PictureFileKey();
        if (!key || !ChaCha20Xor(*key, Nonce_, 0, out)) {
            out.clear();
            return false;
        }
    }
    return true;
}

// ---- loading and the budget ----

bool TDocGraphic::Load() {
    std::vector<uint8_t> data;
    if (Kind > kPictureSvg || !ReadData(data) || data.empty()) return false;
    TMemoryStream stream;
    stream.Write(data.data(), int32_t(data.size()));
    stream.Position = 0;
    switch (Kind) {
        case kPictureMetafile: {
            // A Windows metafile without a placeable header is shown at the
            // picture's natural size.
            const bool natural = Shape && FromWmf && Shape->Props.NaturalWidth > 0 && Shape->Props.NaturalHeight > 0;
            auto emu = [](int32_t twips) { return int32_t(std::min<int64_t>(int64_t(twips) * 635, INT32_MAX)); };
            const TValueScope width(WMFDefaultWidthEMU, natural ? emu(Shape->Props.NaturalWidth) : WMFDefaultWidthEMU);
            const TValueScope height(WMFDefaultHeightEMU,
                                     natural ? emu(Shape->Props.NaturalHeight) : WMFDefaultHeightEMU);
            TMetafile metafile;
            metafile.LoadFromStream(stream);
            Metafile = metafile.DetachHandle();
            return Metafile != nullptr;
        }
        case kPicturePng: {
            auto png = std::make_unique<TPNGImage>();
            png->LoadFromStream(stream);
            if (png->GetEmpty()) return false;
            Png = std::move(png);
            return true;
        }
        case kPictureJpeg: {
            auto jpeg = std::make_unique<TJPEGImage>();
            jpeg->LoadFromStream(stream);
            if (jpeg->GetEmpty()) return false;
            Jpeg = std::move(jpeg);
            return true;
        }
        default: {
            auto svg = std::make_unique<TSVGImage>();
            svg->LoadFromStream(stream);
            if (svg->GetEmpty()) return false;
            Svg = std::move(svg);
            return true;
        }
    }
}

void TDocGraphic::SetUnloaded(bool state) {
    if (bool(Unloaded) == state) return;
    if (state) {
        if (Metafile) DeleteEnhMetaFile(Metafile);
        Metafile = nullptr;
        PngData.clear();
        PngData.shrink_to_fit();
        Png.reset();
        Jpeg.reset();
        Svg.reset();
        // LoadedSize holds the dimmed cache's bytes as well.
        DimmedCache.reset();
        DimmedBytes_ = 0;
        DimmedFor_ = {};
        Unloaded = 1;
        PictureMemoryTotal -= LoadedSize;
        LoadedSize = 0;
        return;
    }
    bool loaded = false;
    try {
        loaded = Load();
    } catch (...) {
        loaded = false;
    }
    if (!loaded) {
        // Whatever was made before the failure goes again.
        if (Metafile) DeleteEnhMetaFile(Metafile);
        Metafile = nullptr;
        Png.reset();
        Jpeg.reset();
        Svg.reset();
        return;
    }
    Unloaded = 0;
    LoadedSize = ComputeLoadedSize();
    PictureMemoryTotal += LoadedSize;
}

void TDocGraphic::UnloadIfOverBudget() {
    if (PictureMemoryTotal > kPictureMemoryBudget) SetUnloaded(true);
}

void TDocGraphic::NoteDrawn() {
    ++DrawCount;
    const bool keep =
            KeepPictureLoaded ? KeepPictureLoaded(Shape) : Unloaded || PictureMemoryTotal <= kPictureMemoryBudget;
    if (!keep) SetUnloaded(true);
}

int64_t TDocGraphic::ComputeLoadedSize() {
    TGraphic* g = Png    ? static_cast<TGraphic*>(Png.get())
                  : Jpeg ? static_cast<TGraphic*>(Jpeg.get())
                         : static_cast<TGraphic*>(Svg.get());
    if (g) return int64_t(std::max(g->GetWidth(), 0)) * 3 * std::max(g->GetHeight(), 0);
    if (Metafile) return GetEnhMetaFileBits(Metafile, 0, nullptr);
    return 0;
}

// ---- the decoded picture ----

TGraphic* TDocGraphic::GetGraphic() {
    SetUnloaded(false);
    if (Png) return Png.get();
    if (Jpeg) return Jpeg.get();
    return Svg.get();
}

TBitmap* TDocGraphic::RasterImage() {
    SetUnloaded(false);
    try {
        if (Png) return Png.get();
        if (Jpeg) return Jpeg->Bitmap();
        if (Svg) return Svg->PngImage();
    } catch (...) {}
    return nullptr;
}

std::unique_ptr<TBitmap> TDocGraphic::CreateBitmap() {
    SetUnloaded(false);
    if (Unloaded) return nullptr;
    try {
        auto bitmap = std::make_unique<TBitmap>();
        if (Metafile) {
            RenderMetafile(Metafile, bitmap.get(), Shape ? Shape->PixelSize() : SIZE{});
        } else if (TGraphic* g = GetGraphic()) {
            bitmap->Assign(g);
        } else {
            return nullptr;
        }
        bitmap->Set24BitFormat();
        if (bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0) return nullptr;
        return bitmap;
    } catch (...) {
        return nullptr;
    }
}

void TDocGraphic::MetafilePng() {
    if (!PngData.empty()) return;
    SetUnloaded(false);
    if (!Metafile) return;
    try {
        TPNGImage png;
        RenderMetafile(Metafile, &png, Shape ? Shape->PixelSize() : SIZE{});
        TMemoryStream stream;
        png.SaveToStream(stream);
        PngData.assign(stream.Memory, stream.Memory + stream.Size);
    } catch (...) {
        PngData.clear();
    }
}

int32_t TDocGraphic::ColorCount() {
    if (ColorCountCache == 0) {
        if (std::unique_ptr<TBitmap> bitmap = CreateBitmap()) {
            try {
                TList* colours = CountColors(bitmap.get());
                ColorCountCache = colours->Count;
                RecycleList(colours);
            } catch (...) {
                ColorCountCache = 0;
            }
        }
        UnloadIfOverBudget();
    }
    return ColorCountCache;
}

// ---- the wrap polygon ----

namespace {

enum TCellState : uint8_t { kCellUnknown, kCellInk, kCellEmpty, kCellOutside };

struct TGridPoint {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TGridPoint&) const = default;
};

// The picture on a grid of 2 x 2 pixel cells, each tested for ink once.
class TInkGrid {
public:
    TInkGrid(TBitmap& bitmap, int32_t width, int32_t height, int32_t k)
        : Width(width),
          Height(height),
          Columns((width + 1) / 2),
          Rows((height + 1) / 2),
          K(k),
          Cells(size_t(Columns) * size_t(Rows), kCellUnknown) {
        RowsOf.reserve(size_t(height));
        for (int32_t y = 0; y < height; ++y) RowsOf.push_back(bitmap.GetScanLine(y));
    }

    // Ink, empty or outside (beyond the grid, or pushed out of the outline).
    TCellState Test(int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= Columns || y >= Rows) return kCellOutside;
        uint8_t& cell = Cells[size_t(y) * size_t(Columns) + size_t(x)];
        if (cell != kCellUnknown) return TCellState(cell);
        const int32_t x0 = std::max(2 * x - K / 2, 0), x1 = std::min(2 * x + K / 2 + 2, Width);
        const int32_t y0 = std::max(2 * y - K / 2, 0), y1 = std::min(2 * y + K / 2 + 2, Height);
        int64_t sum = 0, count = 0;
        for (int32_t py = y0; py < y1; ++py) {
            const uint8_t* row = RowsOf[size_t(py)];
            for (int32_t px = x0; px < x1; ++px) sum += int32_t(row[3 * px]) + row[3 * px + 1] + row[3 * px + 2];
            count += x1 - x0;
        }
        cell = count > 0 && sum < 744 * count ? kCellInk : kCellEmpty;
        return TCellState(cell);
    }
    void MarkOutside(int32_t x, int32_t y) { Cells[size_t(y) * size_t(Columns) + size_t(x)] = kCellOutside; }

    // The cell lies inside the outline: on the grid and not pushed out.
    bool Inside(int32_t x, int32_t y) const {
        return x >= 0 && y >= 0 && x < Columns && y < Rows &&
               Cells[size_t(y) * size_t(Columns) + size_t(x)] != kCellOutside;
    }
    // Taking the cell out of the inside keeps the inside in one piece (its
    // 4-connectivity number is 1), or the cell is all that is left of it.
    bool MayLeave(int32_t x, int32_t y) const {
        // East, north-east, north, ... south-east, and east again.
        static constexpr int32_t kDx[] = {1, 1, 0, -1, -1, -1, 0, 1, 1};
        static constexpr int32_t kDy[] = {0, -1, -1, -1, 0, 1, 1, 1, 0};
        bool n[9];
        for (int i = 0; i < 9; ++i) n[i] = Inside(x + kDx[i], y + kDy[i]);
        int32_t connectivity = 0;
        bool any = false;
        for (int k = 0; k < 8; k += 2) {
            connectivity += int32_t(n[k]) - int32_t(n[k] && n[k + 1] && n[(k + 2) % 8]);
            any = any || n[k];
        }
        return connectivity == 1 || !any;
    }

    const int32_t Width, Height, Columns, Rows, K;

private:
    std::vector<uint8_t> Cells;
    std::vector<const uint8_t*> RowsOf;
};

// The outline as a closed chain of grid points in a linked list, so that
// notches go in and points go out in constant time.
class TOutlineChain {
public:
    // The grid's border, anticlockwise on the screen (the inside lies to the
    // left of each edge): down the left edge, along the bottom, up the right
    // edge and back along the top.
    TOutlineChain(int32_t columns, int32_t rows) {
        Points.reserve(size_t(2) * size_t(columns + rows) * 2);
        for (int32_t y = 0; y < rows; ++y) Append({0, y});
        for (int32_t x = 0; x < columns; ++x) Append({x, rows});
        for (int32_t y = rows; y > 0; --y) Append({columns, y});
        for (int32_t x = columns; x > 0; --x) Append({x, 0});
        if (Size > 0) {
            Next.back() = 0;
            Prev.front() = int32_t(Points.size()) - 1;
        }
    }

    // Moves edges inward across empty cells until every edge meets ink, a
    // cell already outside, or the grid's edge. An edge is pushed across
    // the cell on its inner side: the chain goes round that cell instead
    // (p, p + n, q + n, q), which marks it outside; points that then
    // coincide with a neighbour, and spikes, are removed. A cell whose
    // going would cut the inside in two stays (for now), so the chain
    // remains the one border of the inside: where pieces of ink stand
    // apart, a corridor one cell wide joins them.
    void Shrink(TInkGrid& grid) {
        int32_t node = Head, quiet = 0;
        while (Size >= 2 && quiet < Size) {
            const int32_t next = Next[size_t(node)];
            const TGridPoint a = Points[size_t(node)], b = Points[size_t(next)];
            const int32_t dx = b.X - a.X, dy = b.Y - a.Y;
            int32_t cellX = -1, cellY = -1;
            if (dx == 0 && (dy == 1 || dy == -1)) {
                cellX = dy > 0 ? a.X : a.X - 1;
                cellY = std::min(a.Y, b.Y);
            } else if (dy == 0 && (dx == 1 || dx == -1)) {
                cellX = std::min(a.X, b.X);
                cellY = dx > 0 ? a.Y - 1 : a.Y;
            }
            if (cellX < 0 || grid.Test(cellX, cellY) != kCellEmpty || !grid.MayLeave(cellX, cellY)) {
                node = next;
                ++quiet;
                continue;
            }
            grid.MarkOutside(cellX, cellY);
            quiet = 0;
            const TGridPoint n{dy, -dx};
            const int32_t p1 = InsertAfter(node, {a.X + n.X, a.Y + n.Y});
            const int32_t q1 = InsertAfter(p1, {b.X + n.X, b.Y + n.Y});
            Tidy({node, p1, q1, next});
            // On to the next edge of the chain as it was: every lap moves the
            // whole border by at most one cell, so the inside shrinks evenly
            // from all sides.
            node = Alive[size_t(next)] ? next : Alive[size_t(q1)] ? q1 : Head;
        }
    }

    std::vector<TGridPoint> Points;

    std::vector<TGridPoint> InOrder() const {
        std::vector<TGridPoint> out;
        out.reserve(size_t(Size));
        for (int32_t i = 0, node = Head; i < Size; ++i, node = Next[size_t(node)]) out.push_back(Points[size_t(node)]);
        return out;
    }

private:
    void Append(TGridPoint p) {
        const auto index = int32_t(Points.size());
        Points.push_back(p);
        Prev.push_back(index - 1);
        Next.push_back(index + 1);
        Alive.push_back(1);
        ++Size;
    }
    int32_t InsertAfter(int32_t node, TGridPoint p) {
        const auto index = int32_t(Points.size());
        const int32_t next = Next[size_t(node)];
        Points.push_back(p);
        Prev.push_back(node);
        Next.push_back(next);
        Alive.push_back(1);
        Next[size_t(node)] = index;
        Prev[size_t(next)] = index;
        ++Size;
        return index;
    }
    void Remove(int32_t node) {
        const int32_t prev = Prev[size_t(node)], next = Next[size_t(node)];
        Next[size_t(prev)] = next;
        Prev[size_t(next)] = prev;
        Alive[size_t(node)] = 0;
        --Size;
        if (Head == node) Head = next;
    }
    // Removes, from the given points outwards, points equal to their
    // predecessor and points whose two neighbours coincide.
    void Tidy(std::vector<int32_t> work) {
        while (!work.empty() && Size > 2) {
            const int32_t node = work.back();
            work.pop_back();
            if (!Alive[size_t(node)]) continue;
            const int32_t prev = Prev[size_t(node)], next = Next[size_t(node)];
            const TGridPoint& p = Points[size_t(node)];
            if (Points[size_t(prev)] == p || Points[size_t(prev)] == Points[size_t(next)]) {
                Remove(node);
                work.push_back(prev);
                work.push_back(next);
            }
        }
    }

    std::vector<int32_t> Prev, Next;
    std::vector<uint8_t> Alive;
    int32_t Head = 0;
    int32_t Size = 0;
};

// Removes points that coincide with their predecessor and points whose two
// neighbours coincide, until none is left; cyclic treats the chain as
// closed.
void RemoveCoincident(std::vector<TGridPoint>& chain, bool cyclic) {
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i < chain.size() && chain.size() > 1;) {
            const size_t n = chain.size();
            const bool hasPrev = cyclic || i > 0, hasNext = cyclic || i + 1 < n;
            const TGridPoint& prev = chain[(i + n - 1) % n];
            const TGridPoint& next = chain[(i + 1) % n];
            if ((hasPrev && prev == chain[i]) || (hasPrev && hasNext && n > 2 && prev == next)) {
                chain.erase(chain.begin() + std::ptrdiff_t(i));
                changed = true;
            } else {
                ++i;
            }
        }
    }
}

// Squared distance from p to the segment a-b (to the nearer end beyond it).
double SegmentDistance2(const TGridPoint& p, const TGridPoint& a, const TGridPoint& b) {
    const double vx = b.X - a.X, vy = b.Y - a.Y, wx = p.X - a.X, wy = p.Y - a.Y;
    const double length2 = vx * vx + vy * vy;
    double t = length2 > 0 ? (wx * vx + wy * vy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = wx - t * vx, dy = wy - t * vy;
    return dx * dx + dy * dy;
}

void DouglasPeucker(const std::vector<TGridPoint>& chain, std::vector<uint8_t>& keep, double tolerance) {
    std::vector<std::pair<size_t, size_t>> spans{{0, chain.size() - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        double farthest = 0;
        size_t at = 0;
        for (size_t i = first + 1; i < last; ++i) {
            const double d = SegmentDistance2(chain[i], chain[first], chain[last]);
            if (d > farthest) {
                farthest = d;
                at = i;
            }
        }
        if (at != 0 && farthest > tolerance) {
            keep[at] = 1;
            spans.emplace_back(first, at);
            spans.emplace_back(at, last);
        }
    }
}

}  // namespace

void TDocGraphic::TraceWrapPolygon(std::vector<TWrapPoint>& out) {
    out = DefaultWrapSquare();
    std::unique_ptr<TBitmap> bitmap = CreateBitmap();
    if (bitmap) {
        try {
            const int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
            TInkGrid grid(*bitmap, w, h, std::clamp((w + h) / 200, 2, 8));
            const int32_t gw = grid.Columns, gh = grid.Rows;
            TOutlineChain outline(gw, gh);
            outline.Shrink(grid);
            std::vector<TGridPoint> chain = outline.InOrder();
            RemoveCoincident(chain, true);
            if (!chain.empty()) {
                chain.push_back(chain.front());
                std::vector<uint8_t> keep(chain.size(), 0);
                keep.front() = keep.back() = 1;
                DouglasPeucker(chain, keep, grid.K);
                std::vector<TGridPoint> kept;
                for (size_t i = 0; i < chain.size(); ++i)
                    if (keep[i]) kept.push_back(chain[i]);
                RemoveCoincident(kept, false);
                chain = std::move(kept);
            }
            if (chain.size() > 2) {
                out.clear();
                for (const TGridPoint& p : chain)
                    out.push_back({std::clamp(MulDiv(p.X, 21600, gw), 0, 21600),
                                   std::clamp(MulDiv(p.Y, 21600, gh), 0, 21600)});
            }
        } catch (...) {
            out = DefaultWrapSquare();
        }
    }
    bitmap.reset();
    UnloadIfOverBudget();
}

// ---- drawing ----

namespace {

// The fill colour of a horizontal rule: fillColor (black when not stored),
// the automatic colour made to stand out against the page, lightened when
// dimmed.
COLORREF RuleColor(const TShape& shape, bool dimmed) {
    int32_t value = shape.Props.Has(kSpFillColor) ? shape.Props.GetValue(kSpFillColor) : 0;
    COLORREF color = COLORREF(value) & 0xFFFFFF;
    if (value == kAutoColor) color = ColorManager().ContrastColor(color);
    if (dimmed) color = LightenColor(color);
    return color;
}

// v + d kept within the 32-bit range.
int32_t Plus(int32_t v, int64_t d) { return int32_t(std::clamp<int64_t>(v + d, INT32_MIN, INT32_MAX)); }

// The rectangle's width and height, never negative and never overflowing.
int32_t Extent(int32_t from, int32_t to) { return int32_t(std::clamp<int64_t>(int64_t(to) - from, 0, INT32_MAX)); }

// width x height scaled down (never up), keeping the proportions, to at most
// maxPixels pixels.
SIZE CappedSize(int32_t width, int32_t height, int64_t maxPixels) {
    const int64_t pixels = int64_t(width) * height;
    if (pixels <= maxPixels) return SIZE{width, height};
    const double scale = std::sqrt(double(maxPixels) / double(pixels));
    return SIZE{std::max(1, int32_t(width * scale)), std::max(1, int32_t(height * scale))};
}

// Fills the frame of rect, width pixels wide, inside rect.
void FillFrame(HDC dc, const TRect& rect, int32_t width, COLORREF color) {
    const int32_t w = std::max(width, 1);
    FillRectColor(dc, TRect{rect.Left, rect.Top, rect.Right, Plus(rect.Top, w)}, color);
    FillRectColor(dc, TRect{rect.Left, Plus(rect.Bottom, -w), rect.Right, rect.Bottom}, color);
    FillRectColor(dc, TRect{rect.Left, rect.Top, Plus(rect.Left, w), rect.Bottom}, color);
    FillRectColor(dc, TRect{Plus(rect.Right, -w), rect.Top, rect.Right, rect.Bottom}, color);
}

// Selects a font of the font manager into a DC for a while and then puts
// back the font the DC had, keeping the manager's record of what is selected
// true.
class TFontSelection {
public:
    TFontSelection(HDC dc, const TCharFormat& format, int32_t height)
        : Dc_(dc),
          OldFont_(GetCurrentObject(dc, OBJ_FONT)),
          Previous_(FontManager().CurrentFont()),
          PreviousDC_(FontManager().CurrentDC()) {
        Font_ = FontManager().SelectFont(format, height, true, dc);
    }
    ~TFontSelection() {
        TFontManager& fonts = FontManager();
        // Without an earlier font of the manager, its font stays selected.
        if (!Previous_ || Previous_ == Font_) return;
        if (PreviousDC_ == Dc_ && Previous_->Handle == OldFont_) {
            fonts.SelectFont(*Previous_, true, Dc_);
        } else {
            SelectObject(Dc_, OldFont_);
            fonts.SelectFont(*Previous_, false);
        }
    }
    TFontSelection(const TFontSelection&) = delete;
    TFontSelection& operator=(const TFontSelection&) = delete;

private:
    HDC Dc_;
    HGDIOBJ OldFont_;
    TSharedFont* Previous_;
    HDC PreviousDC_;
    TSharedFont* Font_ = nullptr;
};

// The width of the selection frame of a picture fitted to the width, in
// pixels at 96 dpi; the sizing handles' size.
constexpr int32_t kFittedFrameWidth = 2;
constexpr int32_t kSizingHandleSize = 8;

}  // namespace

void TDocGraphic::Draw(HDC dc, const TRect& rect, uint32_t flags) {
    TDoc* doc = Shape ? Shape->Doc : nullptr;
    const bool selected = flags & kDrawSelected;
    const bool dimmed = flags & kDrawDimmed;
    const bool direct = doc && doc->PaintsDirectly();
    if (Shape && Shape->IsHorizontalRule()) {
        const int32_t top = Plus(rect.Top, doc ? doc->TwipsToPixelsY(50) : 3);
        const int32_t natural = int32_t(std::clamp<int64_t>(int64_t(Shape->Props.NaturalHeight) - 100, 0, INT32_MAX));
        const int32_t height = std::max(doc ? doc->TwipsToPixelsY(natural) : MulDiv(natural, 96, 1440), 1);
        if (dc && rect.Right > rect.Left)
            FillRectColor(dc, TRect{rect.Left, top, rect.Right, Plus(top, height)}, RuleColor(*Shape, dimmed));
    } else if (!(ViewOptions.Flags & kViewPicturePlaceholders) || direct || (doc && doc->PrintPreview)) {
        SetUnloaded(false);
        if (!Unloaded) {
            if (dc) DrawPicture(dc, rect, dimmed && !direct);
            NoteDrawn();
        }
    } else if (dc) {
        DrawPlaceholder(dc, rect, selected);
    }
    if (selected) AddSelectionMarks(rect);
}

void TDocGraphic::DrawPicture(HDC dc, const TRect& rect, bool dimmed) {
    const int32_t width = Extent(rect.Left, rect.Right), height = Extent(rect.Top, rect.Bottom);
    if (width == 0 || height == 0) return;
    try {
        if (!dimmed) {
            Render(dc, rect.Left, rect.Top, width, height);
        } else if (TBitmap* cache = Dimmed(width, height)) {
            const int32_t w = cache->GetWidth(), h = cache->GetHeight();
            if (w == width && h == height)
                BitBlt(dc, rect.Left, rect.Top, w, h, cache->SourceDC(), 0, 0, SRCCOPY);
            else
                StretchBlt(dc, rect.Left, rect.Top, width, height, cache->SourceDC(), 0, 0, w, h, SRCCOPY);
        }
    } catch (...) {
        // A picture that cannot be drawn shows nothing.
    }
}

void TDocGraphic::Render(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (Metafile) {
        const RECT target{x, y, Plus(x, width), Plus(y, height)};
        PlayEnhMetaFile(dc, Metafile, &target);
        return;
    }
    TBitmap* raster = nullptr;
    if (Svg) {
        // The SVG rendered at the target size, kept by the picture; a
        // target too large for that stretches a capped rendering.
        const SIZE size = CappedSize(width, height, kMaxDimmedPixels);
        try {
            raster = Svg->PngImageSized(size.cx, size.cy);
        } catch (...) {
            raster = nullptr;
        }
    }
    if (!raster) raster = RasterImage();
    if (!raster) return;
    const int32_t w = raster->GetWidth(), h = raster->GetHeight();
    if (w <= 0 || h <= 0) return;
    if (w == width && h == height)
        BitBlt(dc, x, y, w, h, raster->SourceDC(), 0, 0, SRCCOPY);
    else
        StretchBlt(dc, x, y, width, height, raster->SourceDC(), 0, 0, w, h, SRCCOPY);
}

void TDocGraphic::DropDimmedCache() {
    DimmedCache.reset();
    LoadedSize -= DimmedBytes_;
    PictureMemoryTotal -= DimmedBytes_;
    DimmedBytes_ = 0;
    DimmedFor_ = {};
}

TBitmap* TDocGraphic::Dimmed(int32_t width, int32_t height) {
    if (DimmedCache && DimmedFor_ == TPoint{width, height}) return DimmedCache.get();
    DropDimmedCache();
    // Dimmed pictures are shown at most kMaxDimmedPixels large: a larger
    // target stretches the capped rendering, so that the cache never takes
    // more than about 24 MiB of the picture budget.
    const SIZE size = CappedSize(width, height, kMaxDimmedPixels);
    std::unique_ptr<TBitmap> bitmap(NewBitmap24Sized(size.cx, size.cy));
    if (bitmap->GetWidth() != size.cx || bitmap->GetHeight() != size.cy) return nullptr;
    bitmap->GetCanvas()->FillRectWithColor(int32_t(RGB(255, 255, 255)), RECT{0, 0, size.cx, size.cy});
    Render(bitmap->SourceDC(), 0, 0, size.cx, size.cy);
    LightenBitmap(*bitmap, LightenFactor);
    DimmedBytes_ = int64_t(BytesPerScanline(size.cx, 24, 32)) * size.cy;
    LoadedSize += DimmedBytes_;
    PictureMemoryTotal += DimmedBytes_;
    DimmedFor_ = TPoint{width, height};
    DimmedCache = std::move(bitmap);
    return DimmedCache.get();
}

void TDocGraphic::DrawPlaceholder(HDC dc, const TRect& rect, bool selected) {
    if (Extent(rect.Left, rect.Right) == 0 || Extent(rect.Top, rect.Bottom) == 0) return;
    if (!selected) FillFrame(dc, rect, 1, PaletteColor(kPalPageBorder));
    const TDoc* doc = Shape ? Shape->Doc : nullptr;
    std::u16string text = Shape ? Shape->Props.Description : std::u16string();
    if (text.empty()) text = TxtW(TText::PicturePlaceholder);
    TCharFormat format = DefaultCharFormat();
    const int32_t height = doc ? doc->FontHeightPixels(32) : -MulDiv(16, ScreenPixelsPerInch(), 72);
    const TFontSelection font(dc, format, height);
    RECT block{rect.Left, rect.Top, rect.Right, rect.Bottom};
    const auto length = int(std::min<size_t>(text.size(), 0x7FFF));
    const UINT wrap = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
    DrawTextW(dc, text.c_str(), length, &block, wrap | DT_CALCRECT);
    const int32_t blockHeight = Extent(block.top, block.bottom);
    RECT target{rect.Left, rect.Top, rect.Right, rect.Bottom};
    target.top = int32_t(std::clamp<int64_t>(rect.Top + (int64_t(Extent(rect.Top, rect.Bottom)) - blockHeight) / 2,
                                             INT32_MIN, INT32_MAX));
    const COLORREF oldColour = SetTextColor(dc, PaletteColor(kPalAutoText));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), length, &target, wrap);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldColour);
}

void TDocGraphic::AddSelectionMarks(const TRect& rect) {
    TDoc* doc = Shape ? Shape->Doc : nullptr;
    if (!doc) return;
    const int32_t line = std::max(UILineWidth, 1);
    auto frame = [doc, &rect](int32_t w) {
        doc->AddHighlightRect(TRect{rect.Left, rect.Top, rect.Right, Plus(rect.Top, w)});
        doc->AddHighlightRect(TRect{rect.Left, Plus(rect.Bottom, -w), rect.Right, rect.Bottom});
        doc->AddHighlightRect(TRect{rect.Left, rect.Top, Plus(rect.Left, w), rect.Bottom});
        doc->AddHighlightRect(TRect{Plus(rect.Right, -w), rect.Top, rect.Right, rect.Bottom});
    };
    if (Shape->IsHorizontalRule()) {
        frame(line);
        return;
    }
    if (Shape->Props.FitToWidth) {
        frame(std::max(ScaleByDPI(kFittedFrameWidth), 1));
        return;
    }
    // Eight sizing handles at the corners and the edge middles, and the
    // four edges.
    const int32_t s = std::max(ScaleByDPI(kSizingHandleSize), 1);
    const int32_t xs[3] = {rect.Left, int32_t((int64_t(rect.Left) + rect.Right - s) / 2), Plus(rect.Right, -s)};
    const int32_t ys[3] = {rect.Top, int32_t((int64_t(rect.Top) + rect.Bottom - s) / 2), Plus(rect.Bottom, -s)};
    for (int32_t row = 0; row < 3; ++row)
        for (int32_t column = 0; column < 3; ++column)
            if (row != 1 || column != 1) doc->AddHighlightBox(xs[column], ys[row], s, s);
    frame(line);
}

}  // namespace vlx
