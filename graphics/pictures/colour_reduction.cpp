/*
 * Reduces bitmaps to palette bitmaps, exactly when few colours occur and by approximation
 * otherwise, and converts pictures between metafiles, bitmaps and resources. The exact way lists
 * the colours, uses list positions as palette indices, writes a BMP image in memory and loads it
 * back. The approximate way averages pixels in an octree, takes its leaves as the palette and maps
 * pixels through a cached nearest-colour lookup, with a ditherer choosing the next column. The
 * lookup points at the caller's palette and the ditherer at the lookup, so both targets must
 * outlive their users. Metafile rendering finishes with the exact reduction.
 */
#include "graphics/pictures/colour_reduction.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "foundation/exception.h"
#include "foundation/list.h"
#include "foundation/numeric.h"
#include "graphics/back_buffer.h"
#include "graphics/colour_manager.h"
#include "graphics/pictures/jpeg_image.h"
#include "graphics/pictures/png_image.h"

namespace vlx {

bool NoFourBitPalette = false;

namespace {

// The top byte stays 0, so a key is never negative as int32_t and -1 can stand for no colour.
// Bytes 10 20 30 (hex) in memory give 0x302010.
uint32_t PixelKey(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16; }

void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A new 8-bit DIB bitmap with a colour table of count entries (the rest
// black) and a palette of them.
TBitmap* NewPaletteBitmap(int32_t width, int32_t height, const PALETTEENTRY* entries, int32_t count) {
    // BITMAPINFO declares room for a single colour, so the header and 256 colours are laid out
    // together and passed by cast. Clearing the struct is what makes entries past count black.
    struct {
        BITMAPINFOHEADER Header;
        RGBQUAD Colors[256];
    } info{};
    info.Header.biSize = sizeof(BITMAPINFOHEADER);
    info.Header.biWidth = width;
    info.Header.biHeight = height;
    info.Header.biPlanes = 1;
    info.Header.biBitCount = 8;
    info.Header.biClrUsed = 256;
    for (int32_t i = 0; i < count; ++i)
        info.Colors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    void* bits = nullptr;
    HBITMAP handle =
            CreateDIBSection(ScreenDC, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!handle) OutOfMemoryError();
    // Laid out like LOGPALETTE with the entry array extended to 256, so count must not exceed 256.
    // Unlike the colour table, the palette holds just count entries.
    struct {
        WORD Version;
        WORD Count;
        PALETTEENTRY Entries[256];
    } pal{0x300, WORD(count), {}};
    std::memcpy(pal.Entries, entries, size_t(count) * sizeof(PALETTEENTRY));
    HPALETTE palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&pal));
    auto* result = new TBitmap;
    DIBSECTION record{};
    GetObjectW(handle, sizeof(record), &record);
    result->ReplaceImage(handle, palette, record);
    return result;
}

}  // namespace

// ---- counting and rebuilding

TList* CountColors(TBitmap* bitmap) {
    // The caller's bitmap itself is converted and stays 24-bit. The walk below steps three bytes a
    // pixel and depends on it.
    if (bitmap->GetPixelFormat() != pf24bit) bitmap->SetPixelFormat(pf24bit);
    TList* list = AcquireList();
    const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
    // The limit is tested between rows, so a result over 256 only means too many and is no exact
    // count. Rows run bottom up, which gives the bottom left pixel's colour index 0.
    for (int32_t y = height - 1; y >= 0 && list->Count <= 256; --y) {
        const uint8_t* row = bitmap->GetScanLine(y);
        for (int32_t x = 0; x < width; ++x) list->AddUnique(int32_t(PixelKey(row + size_t(x) * 3)));
    }
    // Transparent pixels will be painted white, so white needs an entry even if no pixel has it. A
    // transparent bitmap with 256 other colours therefore counts 257 and is not reduced.
    if (bitmap->Transparent) list->AddUnique(int32_t(0xFFFFFF));
    return list;
}

// Writes a whole BMP file into memory and lets the bitmap load it, so handle and palette come from
// the ordinary loader. With more than 256 colours the bitmap just stays 24-bit.
void ReduceToPaletteBitmap(TBitmap* bitmap) {
    bitmap->SetPixelFormat(pf24bit);
    TList* list = CountColors(bitmap);
    const int32_t n = list->Count;
    if (n > 256) {
        RecycleList(list);
        return;
    }
    // Padding to 17 entries pushes the choice below to 8 bits. AddUnique skips values already
    // listed, hence the loop on Count: black, white and red skip 0 and gain 1 to 14, making 17.
    // One or two colours still give a 1-bit bitmap.
    if (NoFourBitPalette && n >= 3 && n <= 16)
        for (int32_t v = 0; list->Count < 17; ++v) list->AddUnique(v);
    const int32_t count = list->Count;
    const int32_t bits = count <= 2 ? 1 : (count <= 16 ? 4 : 8);
    const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
    // BMP rows are padded to a multiple of 4 bytes: 10 pixels at 4 bits take 5 bytes, rounded up
    // to 8.
    const int32_t rowBytes = ((bits == 1 ? (width + 7) / 8 : bits == 4 ? (width + 1) / 2 : width) + 3) & ~3;
    // Four bytes for each of the 2^bits entries: 8, 64 or 1024. The full table is written even
    // when fewer colours are used, and the rest stays black.
    const int32_t tableBytes = 4 << bits;
    const int32_t imageSize = height * rowBytes;
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill matters: header
    // fields not set below must be 0, and pixels are later merged in with OR.
    std::vector<uint8_t> bmp(size_t(54 + tableBytes + imageSize), 0);
    uint8_t* p = bmp.data();
    Put16(p, 0x4D42);
    Put32(p + 2, uint32_t(bmp.size()));
    Put32(p + 10, uint32_t(54 + tableBytes));
    Put32(p + 14, 40);
    Put32(p + 18, uint32_t(width));
    Put32(p + 22, uint32_t(height));
    Put16(p + 26, 1);
    Put16(p + 28, uint32_t(bits));
    Put32(p + 34, uint32_t(imageSize));
    // List order becomes table order, so the index of a key in the list is directly its pixel
    // value.
    for (int32_t i = 0; i < count; ++i) Put32(p + 54 + 4 * i, uint32_t(list->Get<int32_t>(i)));

    // Transparent pixels take white's index.
    const bool transparent = bitmap->Transparent != 0;
    const uint32_t transparentKey = transparent ? ColorToPixel(bitmap->GetTransparentColor()) : 0;
    // CountColors added white for a transparent bitmap, so this lookup finds it.
    const int32_t whiteIndex = transparent ? list->IndexOf(int32_t(0xFFFFFF)) : -1;
    // Remembers the last looked-up colour so that runs of equal pixels avoid a list search. No key
    // equals -1, so the first pixel always misses.
    int32_t lastKey = -1, lastIndex = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = bitmap->GetScanLine(y);
        // A positive height in the header means the bottom row is stored first, so row 0 goes to
        // the end of the pixel data.
        uint8_t* out = p + 54 + tableBytes + size_t(height - 1 - y) * size_t(rowBytes);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t key = PixelKey(row + size_t(x) * 3);
            int32_t index;
            if (transparent && key == transparentKey) {
                index = whiteIndex;
            } else if (int32_t(key) == lastKey) {
                index = lastIndex;
            } else {
                index = list->IndexOf(int32_t(key));
                lastKey = int32_t(key);
                lastIndex = index;
            }
            if (bits == 1) {
                // The leftmost pixel is the highest bit; index 0 needs no write because the buffer
                // starts cleared.
                if (index) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
            } else if (bits == 4) {
                // Even columns take the high half of the byte and odd ones the low half: indices 3
                // and 10 give 0x3A.
                out[x >> 1] |= uint8_t((x & 1) ? index : index << 4);
            } else {
                out[x] = uint8_t(index);
            }
        }
    }
    RecycleList(list);
    TMemoryStream stream;
    stream.WriteBuffer(bmp.data(), int32_t(bmp.size()));
    stream.SetPosition(0);
    // The exact type is compared, not the base class. A derived bitmap may read another format in
    // its own loader, so it gets the result through a plain bitmap and Assign.
    if (typeid(*bitmap) == typeid(TBitmap)) {
        bitmap->LoadFromStream(stream);
    } else {
        TBitmap temp;
        temp.LoadFromStream(stream);
        bitmap->Assign(&temp);
    }
}

// ---- octree quantizer

TOctreeNode::~TOctreeNode() {
    // Frees the whole subtree. Next is only a link within a reducible list and is not owned.
    for (TOctreeNode* c : Children) delete c;
}

TColorQuantizer::~TColorQuantizer() { delete Root; }

void TColorQuantizer::AddBitmap(TBitmap* bitmap) {
    const int32_t width = bitmap->GetWidth();
    // Rows are read as blue, green, red triples, so the bitmap must already be 24-bit.
    for (int32_t y = bitmap->GetHeight() - 1; y >= 0; --y) {
        const uint8_t* row = bitmap->GetScanLine(y);
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* px = row + size_t(x) * 3;
            AddColor(px[2], px[1], px[0]);
            // One reduction may not lower the count, since a node with a single leaf child trades
            // one leaf for another, so it is repeated. The second condition ends the loop once
            // nothing can be merged, where ReduceTree would return without effect.
            while (LeafCount > MaxColors &&
                   std::any_of(std::begin(Reducible), std::end(Reducible), [](TOctreeNode* n) { return n != nullptr; }))
                ReduceTree();
        }
    }
}

void TColorQuantizer::AddColor(uint8_t red, uint8_t green, uint8_t blue) {
    // slot addresses the pointer that leads to the node, so the root and a child are created by
    // the same code.
    TOctreeNode** slot = &Root;
    for (int depth = 0;; ++depth) {
        if (!*slot) {
            auto* node = new TOctreeNode;
            // Depth 8 is reached after all eight bits of the channels are used, so such a leaf
            // holds one exact colour. Shallower nodes join the reducible list of their depth as
            // its head.
            if (depth == 8) {
                node->Leaf = true;
                ++LeafCount;
            } else {
                node->Next = Reducible[depth];
                Reducible[depth] = node;
            }
            *slot = node;
        }
        TOctreeNode* node = *slot;
        // The descent can end early at a node that ReduceTree turned into a leaf; colours below it
        // are then averaged there.
        if (node->Leaf) {
            ++node->PixelCount;
            node->RedSum += red;
            node->GreenSum += green;
            node->BlueSum += blue;
            return;
        }
        // Takes one bit of each channel, highest first, with red as the top bit of the index. For
        // 200, 100, 50 depth 0 gives bits 1, 0, 0 and child 4; depth 1 gives 1, 1, 0 and child 6.
        const int mask = 0x80 >> depth, shift = 7 - depth;
        const int index = ((red & mask) >> shift) << 2 | ((green & mask) >> shift) << 1 | ((blue & mask) >> shift);
        slot = &node->Children[index];
    }
}

void TColorQuantizer::ReduceTree() {
    // The deepest non-empty list goes first, because then the node's children are certain to be
    // leaves and their sums are complete. Within a depth the newest node is taken.
    int depth = 7;
    while (depth > 0 && !Reducible[depth]) --depth;
    TOctreeNode* node = Reducible[depth];
    if (!node) return;
    Reducible[depth] = node->Next;
    node->Next = nullptr;
    int32_t merged = 0;
    for (TOctreeNode*& child : node->Children) {
        if (!child) continue;
        // An inner node gathers nothing itself, so its sums start at 0 and end as the totals of
        // its children.
        node->PixelCount += child->PixelCount;
        node->RedSum += child->RedSum;
        node->GreenSum += child->GreenSum;
        node->BlueSum += child->BlueSum;
        delete child;
        child = nullptr;
        ++merged;
    }
    node->Leaf = true;
    // The merged children disappear and the node becomes one leaf: merging 3 turns 10 leaves into
    // 8.
    LeafCount = LeafCount + 1 - merged;
}

int32_t TColorQuantizer::GetPalette(RGBQUAD* entries) {
    int32_t n = 0;
    // Depth first, children in index order; the tree is at most 9 deep.
    struct TFrame {
        TOctreeNode* Node;
        int Child;
    };
    // An explicit stack replaces recursion. Child in a frame is the next child to visit, so a node
    // is resumed where it was left. Entries must have room for 256 colours.
    TFrame stack[10];
    int top = 0;
    if (Root) stack[top++] = {Root, 0};
    while (top > 0) {
        TFrame& f = stack[top - 1];
        if (f.Node->Leaf) {
            if (n >= 256) break;
            const int32_t c = f.Node->PixelCount;
            // The colour is the average of the leaf's pixels, rounded down: a red sum of 301 over
            // 2 pixels gives 150.
            entries[n].rgbRed = uint8_t(c ? f.Node->RedSum / c : 0);
            entries[n].rgbGreen = uint8_t(c ? f.Node->GreenSum / c : 0);
            entries[n].rgbBlue = uint8_t(c ? f.Node->BlueSum / c : 0);
            ++n;
            --top;
            continue;
        }
        if (f.Child >= 8) {
            --top;
            continue;
        }
        TOctreeNode* child = f.Node->Children[f.Child++];
        if (child && top < 10) stack[top++] = {child, 0};
    }
    return n;
}

// ---- nearest colour and error diffusion

TColorLookup::TColorLookup(const PALETTEENTRY* entries, int32_t count)
    : Entries_(entries), Count_(count), Cache_(32768, int16_t(-1)) {
    // Palette colours claim their own cache cells before any search. If two share a cell, the
    // lower index keeps it, which also settles repeated black filler entries.
    for (int32_t i = 0; i < count; ++i) {
        // Keeps the top five bits of each channel: 200, 100, 50 give 25 + 12 * 32 + 6 * 1024 =
        // 6553.
        const int key = (entries[i].peRed >> 3) | (entries[i].peGreen >> 3) << 5 | (entries[i].peBlue >> 3) << 10;
        if (Cache_[size_t(key)] == -1) Cache_[size_t(key)] = int16_t(i);
    }
}

int32_t TColorLookup::Nearest(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                              uint8_t& outBlue) {
    const size_t key = size_t((red >> 3) | (green >> 3) << 5 | (blue >> 3) << 10);
    int32_t index = Cache_[key];
    // The first colour asked for in a cell decides the answer for its 8 x 8 x 8 neighbours too, so
    // results can depend on the order of calls. Ties go to the lower index.
    if (index < 0) {
        int32_t best = INT32_MAX;
        index = 0;
        for (int32_t i = 0; i < Count_; ++i) {
            const int32_t d = std::abs(int(Entries_[i].peRed) - red) + std::abs(int(Entries_[i].peGreen) - green) +
                              std::abs(int(Entries_[i].peBlue) - blue);
            if (d < best) {
                best = d;
                index = i;
            }
        }
        Cache_[key] = int16_t(index);
    }
    if (Count_ > 0) {
        outRed = Entries_[index].peRed;
        outGreen = Entries_[index].peGreen;
        outBlue = Entries_[index].peBlue;
    } else {
        outRed = outGreen = outBlue = 0;
    }
    return index;
}

// Two spare cells at either end of an error row let the filter reach two columns past the edges
// without tests. The cursor is therefore the column plus 2.
TDitherer::TDitherer(int32_t width, bool noDither, TColorLookup* lookup)
    : Lookup_(lookup), Width_(width), NoDither_(noDither) {
    if (!noDither)
        for (auto& row : Errors_)
            for (auto& channel : row) channel.assign(size_t(width) + 4, 0);
}

int32_t TDitherer::Quantize(uint8_t red, uint8_t green, uint8_t blue, uint8_t& outRed, uint8_t& outGreen,
                            uint8_t& outBlue) {
    if (NoDither_) {
        Column += Direction;
        return Lookup_->Nearest(red, green, blue, outRed, outGreen, outBlue);
    }
    const uint8_t in[3] = {red, green, blue};
    int32_t adjusted[3];
    for (int c = 0; c < 3; ++c) {
        // Errors are stored in 32nds of a level and 16 is added for rounding: a stored 50 becomes
        // (50 + 16) / 32 = 2.
        const int32_t e = Errors_[0][c][size_t(Cursor_)];
        adjusted[c] = std::clamp(int32_t(in[c]) + (e + 16) / 32, 0, 255);
    }
    const int32_t index = Lookup_->Nearest(uint8_t(adjusted[0]), uint8_t(adjusted[1]), uint8_t(adjusted[2]), outRed,
                                           outGreen, outBlue);
    Column += Direction;
    const uint8_t chosen[3] = {outRed, outGreen, outBlue};
    // Offsets are multiplied by the direction, so the filter is mirrored on rows that run right to
    // left. The ten weights add up to 32, matching the division above.
    const int32_t d = Direction;
    for (int c = 0; c < 3; ++c) {
        const int32_t error = adjusted[c] - chosen[c];
        if (error == 0) continue;
        auto add = [&](int row, int32_t offset, int32_t weight) {
            Errors_[row][c][size_t(Cursor_ + offset)] += error * weight;
        };
        add(0, d, 5);
        add(0, 2 * d, 3);
        add(1, -2 * d, 2);
        add(1, -d, 4);
        add(1, 0, 5);
        add(1, d, 4);
        add(1, 2 * d, 2);
        add(2, -d, 2);
        add(2, 0, 3);
        add(2, d, 2);
    }
    // Moves only after the error is spread, since the offsets are relative to the pixel just
    // handled.
    Cursor_ += Direction;
    return index;
}

void TDitherer::NextRow() {
    Direction = -Direction;
    Column = Direction > 0 ? 0 : Width_ - 1;
    if (NoDither_) return;
    // The spent row is cleared and the two swaps rotate the rows: next becomes current, after-next
    // becomes next, and the cleared one comes last.
    for (int c = 0; c < 3; ++c) {
        std::fill(Errors_[0][c].begin(), Errors_[0][c].end(), 0);
        std::swap(Errors_[0][c], Errors_[1][c]);
        std::swap(Errors_[1][c], Errors_[2][c]);
    }
    Cursor_ = Direction > 0 ? 2 : Width_ + 1;
}

TBitmap* QuantizeColors(TBitmap* bitmap, int32_t bits, bool /*showProgress*/) {
    // Converts the caller's bitmap in place; pass a copy if its format must be kept.
    bitmap->SetPixelFormat(pf24bit);
    bits = std::clamp(bits, 0, 7);
    const int32_t n = 1 << (bits + 1);
    PALETTEENTRY entries[256]{};
    // One bit uses fixed black and white instead of colours from the picture.
    if (bits == 0) {
        entries[1] = PALETTEENTRY{255, 255, 255, 0};
    } else {
        TColorQuantizer quantizer(n);
        quantizer.AddBitmap(bitmap);
        RGBQUAD leaves[256];
        const int32_t count = std::min(quantizer.GetPalette(leaves), n);
        for (int32_t i = 0; i < count; ++i)
            entries[i] = PALETTEENTRY{leaves[i].rgbRed, leaves[i].rgbGreen, leaves[i].rgbBlue, 0};
    }
    TColorLookup lookup(entries, n);
    TDitherer ditherer(bitmap->GetWidth(), bits <= 4, &lookup);
    const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
    std::unique_ptr<TBitmap> result(NewPaletteBitmap(width, height, entries, n));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = bitmap->GetScanLine(y);
        uint8_t* dest = result->GetScanLine(y);
        // Quantize moves Column by one in the current direction, so this loop also covers rows
        // that run from right to left. NextRow then sets the start of the following row.
        while (ditherer.Column >= 0 && ditherer.Column < width) {
            const int32_t x = ditherer.Column;
            const uint8_t* px = source + size_t(x) * 3;
            uint8_t r, g, b;
            dest[x] = uint8_t(ditherer.Quantize(px[2], px[1], px[0], r, g, b));
        }
        ditherer.NextRow();
    }
    result->Changed(result.get());
    return result.release();
}

// ---- pictures

void RenderMetafile(HENHMETAFILE metafile, TBitmap* bitmap, SIZE size) {
    if (size.cx != 0) {
        bitmap->SetSize(size.cx, size.cy);
    } else {
        ENHMETAHEADER h{};
        // The fields used below end at byte 88 of the header, so a shorter result cannot supply
        // them.
        if (!metafile || GetEnhMetaFileHeader(metafile, sizeof(h), &h) < 88) Abort();
        // The frame is in hundredths of a millimetre. A frame of 10000 on a device of 1920 pixels
        // and 480 mm gives 10000 * 1920 / 48000 = 400 pixels.
        const int32_t width =
                std::max(1, MulDiv(h.rclFrame.right - h.rclFrame.left, h.szlDevice.cx, h.szlMillimeters.cx * 100));
        const int32_t height =
                std::max(1, MulDiv(h.rclFrame.bottom - h.rclFrame.top, h.szlDevice.cy, h.szlMillimeters.cy * 100));
        CheckPictureSize(width, height);
        bitmap->SetSize(width, height);
    }
    const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
    HDC dc = bitmap->GetCanvas()->GetHandle();
    const RECT all{0, 0, width, height};
    ::FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    PlayEnhMetaFile(dc, metafile, &all);
    bitmap->GetCanvas()->Changed();
    ReduceToPaletteBitmap(bitmap);
}

HBITMAP MetafileToBitmapHandle(HENHMETAFILE metafile, SIZE size) {
    try {
        // The local bitmap is destroyed on return, so the caller must get a copied handle.
        TBitmap bitmap;
        RenderMetafile(metafile, &bitmap, size);
        // A copy of the handle of the same size and kind.
        HBITMAP handle = bitmap.GetHandle();
        DIBSECTION dib{};
        // A bitmap that is no DIB section fills in less than the whole record, so the header part
        // is zeroed before use.
        if (GetObjectW(handle, sizeof(dib), &dib) < int(sizeof(DIBSECTION)))
            std::memset(&dib.dsBmih, 0, sizeof(dib.dsBmih));
        return CopyBitmapHandle(handle, bitmap.Image->Palette, nullptr, dib, nullptr);
    } catch (const Exception&) {
        return nullptr;
    }
}

void MetafileToJpeg(HENHMETAFILE metafile, TJPEGImage* jpeg, SIZE size) {
    TBitmap bitmap;
    RenderMetafile(metafile, &bitmap, size);
    jpeg->Assign(&bitmap);
}

HENHMETAFILE BitmapToMetafile(TBitmap* bitmap) {
    TMetafile metafile;
    metafile.SetPixelSize(bitmap->GetWidth(), bitmap->GetHeight());
    {
        // The inner block destroys the canvas before the handle is detached below.
        TMetafileCanvas canvas(&metafile, nullptr);
        if (bitmap->GetTransparent()) {
            canvas.Brush->SetColor(0xFFFFFF);
            const RECT all{0, 0, bitmap->GetWidth(), bitmap->GetHeight()};
            canvas.BrushCopy(all, bitmap, all, int32_t(bitmap->GetTransparentColor() & 0xFFFFFF));
        } else {
            canvas.Draw(0, 0, bitmap);
        }
    }
    return metafile.DetachHandle();
}

void LoadGraphicResource(std::u16string_view name, std::u16string_view type, TGraphic* graphic) {
    TResourceStream stream(name, type);
    graphic->LoadFromStream(stream);
}

void LoadPngResource(std::u16string_view name, TPNGImage* png) { LoadGraphicResource(name, u"PNG", png); }

void LoadJpegResource(std::u16string_view name, TJPEGImage* jpeg) { LoadGraphicResource(name, u"JPEG", jpeg); }

void RotateBitmap90(TBitmap*& bitmap) {
    auto turned = std::make_unique<TBitmap>();
    // Assign brings over the format and palette; only then is the size swapped.
    turned->Assign(bitmap);
    const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
    turned->SetSize(height, width);
    const TPixelFormat format = bitmap->GetPixelFormat();
    const int bytes = format == pf8bit ? 1 : format == pf24bit ? 3 : 0;
    if (bytes) {
        TList* source = bitmap->GetScanLines();
        TList* dest = turned->GetScanLines();
        for (int32_t y = 0; y < height; ++y) {
            // Pixel (x, y) moves to column y of row width - 1 - x: in a 3 x 2 bitmap the top right
            // pixel (2, 0) lands at (0, 0).
            const uint8_t* row = source->Get<uint8_t*>(y);
            for (int32_t x = 0; x < width; ++x)
                std::memcpy(dest->Get<uint8_t*>(width - 1 - x) + size_t(y) * size_t(bytes),
                            row + size_t(x) * size_t(bytes), size_t(bytes));
        }
        RecycleList(source);
        RecycleList(dest);
    }
    turned->Changed(turned.get());
    // The old bitmap is deleted, so other pointers to it become invalid; only the caller's
    // variable is updated.
    delete bitmap;
    bitmap = turned.release();
}

void TrimBitmapBorder(TBitmap* bitmap, RECT& rect) {
    const COLORREF background = ActivePalette->Entries[3].Color & 0xFFFFFF;
    const int32_t width = bitmap->GetWidth(), height = bitmap->GetHeight();
    rect = RECT{0, 0, width, height};
    if (bitmap->GetPixelFormat() != pf24bit || width <= 0 || height <= 0) return;
    auto pixel = [&](int32_t x, int32_t y) {
        const uint8_t* p = bitmap->GetScanLine(y) + size_t(x) * 3;
        return RGB(p[2], p[1], p[0]);
    };
    // Rows and columns outside the bitmap are never uniform.
    auto rowUniform = [&](int32_t y) {
        if (y < 0 || y >= height) return false;
        for (int32_t x = std::max(5, 0); x <= std::min(rect.right - 5, width - 1); ++x)
            if (pixel(x, y) != background) return false;
        return true;
    };
    auto columnUniform = [&](int32_t x) {
        if (x < 0 || x >= width) return false;
        for (int32_t y = 5; y <= std::min(rect.bottom - 5, height - 1); ++y)
            if (pixel(x, y) != background) return false;
        return true;
    };
    while (rect.top < rect.bottom - 5 && rowUniform(rect.top + 5)) ++rect.top;
    while (rect.top + 10 < rect.bottom && rowUniform(rect.bottom - 5)) --rect.bottom;
    while (rect.left < rect.right - 5 && columnUniform(rect.left + 5)) ++rect.left;
    while (rect.left + 10 < rect.right && columnUniform(rect.right - 5)) --rect.right;
}

}  // namespace vlx
