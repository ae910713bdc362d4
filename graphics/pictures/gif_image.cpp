/*
 * Reads, decodes, encodes and writes GIF images as a list of frames over a shared global colour
 * table. A frame holds reference-counted compressed data, a bitmap, or both: loading stores only
 * the compressed data, and the bitmap is decoded on demand by building a BMP in memory. Assigning
 * a graphic does the reverse, leaving the compressed data empty until saving encodes it. Saving
 * must encode before it writes the header, because the first encoded frame may supply the global
 * table. The screen size is recomputed from the frames' positions and sizes as they change.
 */
#include "graphics/pictures/gif_image.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/exception.h"
#include "foundation/list.h"
#include "graphics/pictures/colour_reduction.h"

namespace vlx {

namespace {

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void Put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool AtEnd(TStream& stream) { return stream.GetPosition() >= stream.GetSize(); }

uint8_t ReadByte(TStream& stream) {
    uint8_t b;
    stream.ReadBuffer(&b, 1);
    return b;
}

// Skips data sub-blocks up to and including the terminator.
void SkipSubBlocks(TStream& stream) {
    for (;;) {
        // A sub-block is a length byte and that many data bytes; length 0 ends the chain. The
        // remaining size is checked first so that the seek cannot run past the end.
        const uint8_t length = ReadByte(stream);
        if (length == 0) return;
        if (stream.GetSize() - stream.GetPosition() < length) Abort();
        stream.Seek(length, soFromCurrent);
    }
}

// Expects the introducing '!' to be consumed already. Only the fixed header is kept; the data
// sub-blocks that follow are skipped.
TGIFExtension ReadExtension(TStream& stream) {
    TGIFExtension e;
    const uint8_t label = ReadByte(stream);
    switch (label) {
        case 0x01:
            e.Kind = gxPlainText;
            e.Header.resize(13);
            break;
        case 0xF9:
            e.Kind = gxGraphicControl;
            // Sizes include the leading length byte. Here they also cover the closing zero byte,
            // which is why this kind alone does not skip sub-blocks afterwards.
            e.Header.resize(6);
            break;
        case 0xFE: e.Kind = gxComment; break;
        case 0xFF:
            e.Kind = gxApplication;
            e.Header.resize(12);
            break;
        default: Abort();
    }
    if (!e.Header.empty()) stream.ReadBuffer(e.Header.data(), int32_t(e.Header.size()));
    if (e.Kind != gxGraphicControl) SkipSubBlocks(stream);
    return e;
}

void ReadTable(TStream& stream, int32_t bits, TGIFColorTable& table) {
    // bits must be 1 to 8; the colours are stored as red, green, blue triples.
    table.Count = 1 << bits;
    stream.ReadBuffer(table.Colors, table.Count * 3);
}

// Rows of an interlaced frame: every 8th from 0, every 8th from 4, every
// 4th from 2, every 2nd from 1.
struct TRowWalker {
    int32_t Height;
    bool Interlaced;
    int32_t Row = 0;
    int32_t Pass = 0;

    void Next() {
        if (!Interlaced) {
            ++Row;
            return;
        }
        static constexpr int32_t kStep[4] = {8, 8, 4, 2};
        static constexpr int32_t kStart[4] = {0, 4, 2, 1};
        Row += kStep[Pass];
        // Low pictures have passes without rows, so this is a loop. With height 3 the order is 0,
        // then past the starts 8 and 4 to 2, then 1. After the last pass Row stays at or above
        // Height, which tells the caller to stop.
        while (Row >= Height && Pass < 3) {
            ++Pass;
            Row = kStart[Pass];
        }
    }
};

// Reads codes LSB first across the data sub-blocks.
class TCodeReader {
public:
    // Keeps a reference, so the data must outlive the reader.
    explicit TCodeReader(const std::vector<uint8_t>& data) : Data_(data) {}

    // False when the data ends before the code is complete.
    bool Read(int32_t width, int32_t& code) {
        // Gathers bytes until a whole code is present. A code may straddle bytes and sub-blocks,
        // since length bytes are taken out here and never enter the buffer.
        while (Bits_ < width) {
            if (Left_ == 0) {
                if (Pos_ >= Data_.size()) return false;
                Left_ = Data_[Pos_++];
                // A zero length is the terminator and ends reading just like missing data.
                if (Left_ == 0) return false;
            }
            if (Pos_ >= Data_.size()) return false;
            Buffer_ |= uint32_t(Data_[Pos_++]) << Bits_;
            Bits_ += 8;
            --Left_;
        }
        // With width 3 the byte 0x8C yields 4, then 1, and its top two bits wait for the next
        // byte.
        code = int32_t(Buffer_ & ((1u << width) - 1));
        Buffer_ >>= width;
        Bits_ -= width;
        return true;
    }

private:
    const std::vector<uint8_t>& Data_;
    size_t Pos_ = 1;  // after the minimum code size
    uint32_t Left_ = 0;
    uint32_t Buffer_ = 0;
    int32_t Bits_ = 0;
};

// Packs codes LSB first into 255-byte sub-blocks.
class TCodeWriter {
public:
    explicit TCodeWriter(std::vector<uint8_t>& out) : Out_(out) {}

    void Write(int32_t code, int32_t width) {
        Buffer_ |= uint64_t(code) << Bits_;
        Bits_ += width;
        // Whole bytes leave at once, so fewer than 8 bits stay behind between calls. A full block
        // goes out at 255 bytes, the most a length byte can state.
        while (Bits_ >= 8) {
            Block_[Count_++] = uint8_t(Buffer_);
            Buffer_ >>= 8;
            Bits_ -= 8;
            if (Count_ == 255) EmitBlock();
        }
    }
    void Flush() {
        // The last partial byte is filled up with zero bits. Without this call the tail of the
        // data and the terminating zero block would be lost.
        if (Bits_ > 0) Block_[Count_++] = uint8_t(Buffer_);
        Buffer_ = 0;
        Bits_ = 0;
        if (Count_ > 0) EmitBlock();
        Out_.push_back(0);
    }

private:
    void EmitBlock() {
        Out_.push_back(uint8_t(Count_));
        Out_.insert(Out_.end(), Block_, Block_ + Count_);
        Count_ = 0;
    }

    std::vector<uint8_t>& Out_;
    uint64_t Buffer_ = 0;
    int32_t Bits_ = 0;
    uint8_t Block_[255]{};
    int32_t Count_ = 0;
};

}  // namespace

// The smallest number of bits from 1 to 8 whose table holds count colours: 2 gives 1, 5 gives 3,
// 256 gives 8. Larger counts also give 8 and a count of 0 gives 1.
int32_t GifColorBits(int32_t count) {
    int32_t b = 1;
    while (b < 8 && (1 << b) < count) ++b;
    return b;
}

// ---- LZW

void LzwDecode(const std::vector<uint8_t>& data, int32_t width, int32_t height, int32_t bpp, bool interlaced,
               uint8_t* out, int32_t colorBits) {
    // Nothing is drawn for empty input, so the caller's buffer keeps what it held.
    if (data.empty() || width <= 0 || height <= 0) return;
    int32_t m = data[0];
    bool corrupt = false;
    // With a code size out of range, corrupt stays set and decoding stops at the first code that
    // would extend a string.
    if (m < 2 || m > 9) {
        m = std::clamp(m, 2, 9);
        corrupt = true;
    }
    // Codes below clear are pixel values. For m = 8 clear is 256, end is 257, the first string is
    // 258 and codes start 9 bits wide.
    const int32_t clear = 1 << m, end = clear + 1, first = clear + 2;
    int32_t codeWidth = m + 1, next = first;
    bool tableFull = false;
    // Limits pixels to the colour table: with 3 colour bits a pixel value is cut to 0..7 even if
    // the bitmap has 4 bits a pixel.
    const uint32_t mask = (1u << colorBits) - 1;
    const int64_t stride = ((int64_t(width) * bpp + 31) / 32) * 4;
    // Codes have at most 12 bits, hence 4096 entries. A string is its prefix code plus one last
    // pixel.
    std::vector<uint16_t> prefix(4096, 0);
    std::vector<uint8_t> suffix(4096, 0);
    // Room for 4096 chained suffixes, the repeated first pixel and the root.
    std::vector<uint8_t> stack(4098);
    TRowWalker rows{height, interlaced};
    int32_t x = 0;
    bool done = false;
    // Writes one pixel and moves on, following the row walker. The buffer is bottom up, so row 0
    // is the last one. After the final row, surplus pixels of a string are dropped.
    auto put = [&](uint32_t pixel) {
        if (done) return;
        uint8_t* row = out + int64_t(height - 1 - rows.Row) * stride;
        pixel &= mask;
        if (bpp == 1) {
            const uint8_t bit = uint8_t(0x80 >> (x & 7));
            row[x >> 3] = uint8_t(pixel ? row[x >> 3] | bit : row[x >> 3] & ~bit);
        } else if (bpp == 4) {
            uint8_t& b = row[x >> 1];
            b = (x & 1) ? uint8_t((b & 0xF0) | (pixel & 15)) : uint8_t((b & 0x0F) | (pixel & 15) << 4);
        } else {
            row[x] = uint8_t(pixel);
        }
        if (++x == width) {
            x = 0;
            rows.Next();
            if (rows.Row >= height) done = true;
        }
    };
    TCodeReader reader(data);
    int32_t previous = -1;
    uint8_t previousFirst = 0;
    int32_t code = 0;
    while (!done && reader.Read(codeWidth, code)) {
        if (code == end) break;
        // The code after a clear is a plain pixel and adds no string, because there is no earlier
        // string to extend. Code width and the next free entry start over; old entries are left to
        // be overwritten.
        if (code == clear) {
            codeWidth = m + 1;
            next = first;
            if (!reader.Read(codeWidth, code)) break;
            put(uint32_t(code));
            previous = code;
            previousFirst = uint8_t(code & mask);
            tableFull = false;
            continue;
        }
        if (previous < 0) {
            // Data that does not begin with a clear code starts a string here.
            if (code >= clear) break;
            put(uint32_t(code));
            previous = code;
            previousFirst = uint8_t(code & mask);
            continue;
        }
        int32_t sp = 0;
        int32_t walk = code;
        // The encoder may use a string it has only just defined, before this side has stored it.
        // It must be the previous string plus its own first pixel. Pixels 1, 1, 1 with m = 2
        // arrive as 1 and 6, and 6 is still unknown here.
        if (code >= next) {
            stack[size_t(sp++)] = previousFirst;
            walk = previous;
        }
        int32_t length = 0;
        // Follows the prefixes back to a plain pixel, collecting the string from its end; the
        // stack turns it round. Damaged data can link entries in a ring, which the length limit
        // breaks.
        while (walk >= first && walk < 4096) {
            if (++length > 4096) {
                corrupt = true;
                break;
            }
            stack[size_t(sp++)] = suffix[size_t(walk)];
            walk = prefix[size_t(walk)];
        }
        if (corrupt) break;
        const uint8_t root = uint8_t(walk & int32_t(mask));
        stack[size_t(sp++)] = root;
        while (sp > 0) put(stack[size_t(--sp)]);
        // The new string is the previous one plus the first pixel of this one, so it can be stored
        // only after the walk has found root.
        if (!tableFull && next < 4096) {
            prefix[size_t(next)] = uint16_t(previous);
            suffix[size_t(next)] = root;
            ++next;
            // Codes widen as soon as the next entry would not fit: at 512 from 9 to 10 bits. At
            // 4096 the width stays 12 and no entries are added until a clear code.
            if (next == (1 << codeWidth)) {
                if (codeWidth <= 11)
                    ++codeWidth;
                else
                    tableFull = true;
            }
        }
        previous = code;
        previousFirst = root;
    }
}

// Appends the minimum code size and the sub-blocks with their terminator, the same form that
// ReadImage stores. Rows are taken top to bottom from bottom-up pixels, never interlaced.
void LzwEncode(const uint8_t* bits, int32_t width, int32_t height, int32_t bpp, std::vector<uint8_t>& out) {
    // GIF has no code size below 2, so 1-bit pixels are coded as if they had 2 bits: clear is 4
    // and codes start with 3 bits.
    const int32_t initialWidth = bpp == 1 ? 3 : bpp + 1;
    out.push_back(uint8_t(initialWidth - 1));
    const int32_t clear = 1 << (initialWidth - 1), end = clear + 1;
    int32_t codeWidth = initialWidth, next = clear + 2, capacity = 1 << initialWidth;
    TCodeWriter writer(out);
    writer.Write(clear, codeWidth);
    // Strings: (prefix code, pixel) -> code, in an open-addressed table.
    constexpr int32_t kSlots = 17777;
    // A key of -1 marks a free slot. The table has far more slots than the 12-bit codes can fill,
    // so a probe ends at the key or at a free slot.
    std::vector<int32_t> keys(kSlots, -1);
    std::vector<uint16_t> codes(kSlots, 0);
    const int64_t stride = ((int64_t(width) * bpp + 31) / 32) * 4;
    auto pixelAt = [&](int32_t x, int32_t y) -> int32_t {
        const uint8_t* row = bits + int64_t(height - 1 - y) * stride;
        if (bpp == 8) return row[x];
        if (bpp == 4) return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    };
    int32_t current = -1;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t p = pixelAt(x, y);
            if (current < 0) {
                current = p;
                continue;
            }
            // A string is identified by its prefix code and next pixel: code 258 followed by pixel
            // 7 gives 258 * 256 + 7 = 66055.
            const int32_t key = current << 8 | p;
            int32_t slot = int32_t((uint32_t(key) * 2654435761u) % uint32_t(kSlots));
            while (keys[size_t(slot)] >= 0 && keys[size_t(slot)] != key) slot = slot == kSlots - 1 ? 0 : slot + 1;
            if (keys[size_t(slot)] == key) {
                current = codes[size_t(slot)];
                continue;
            }
            // The longest known string is written, the string one pixel longer gets the next code,
            // and matching restarts from the pixel that did not fit.
            writer.Write(current, codeWidth);
            keys[size_t(slot)] = key;
            codes[size_t(slot)] = uint16_t(next);
            const int32_t added = next++;
            current = p;
            // The decoder stores each string one code later than this side, so the width grows
            // when the entry equal to capacity is added, not one earlier. With 8-bit pixels that
            // is entry 512.
            if (added == capacity) {
                capacity *= 2;
                ++codeWidth;
            } else if (added > 4093) {
                // The table is almost full, so it is emptied before codes would need 13 bits. The
                // pending pixel has to be written first or it would be lost, and both codes still
                // use the old width.
                writer.Write(p, codeWidth);
                writer.Write(clear, codeWidth);
                codeWidth = initialWidth;
                next = clear + 2;
                capacity = 1 << initialWidth;
                std::fill(keys.begin(), keys.end(), -1);
                current = -1;
            }
        }
    }
    // The string being matched when the pixels ran out has not been written yet.
    if (current >= 0) writer.Write(current, codeWidth);
    writer.Write(end, codeWidth);
    writer.Flush();
}

// ---- frames

TGIFFrame::TGIFFrame(TGIFImage* image) : Image(image), Item(nullptr) { NewItem(); }

TGIFFrame::~TGIFFrame() {
    delete Bitmap_;
    // Other frames may share the item, so it is released rather than deleted.
    Item->Release();
}

// Gives this frame fresh, empty data. Items can be shared through Assign, so replacing the item
// keeps the other frames' data intact where clearing it would not.
void TGIFFrame::NewItem() {
    auto* item = new TGIFItem;
    item->Reference();
    if (Item) Item->Release();
    Item = item;
}

TBitmap* TGIFFrame::Bitmap() {
    // The decoded bitmap is kept and remains owned by the frame; callers must not delete it. An
    // empty one is rebuilt, in case data has arrived since.
    if (Bitmap_ && !Bitmap_->GetEmpty()) return Bitmap_;
    delete Bitmap_;
    Bitmap_ = new TBitmap;
    if (!Item->LzwData.empty()) {
        TMemoryStream bmp;
        DecodeToBmp(bmp);
        bmp.SetPosition(0);
        Bitmap_->LoadFromStream(bmp);
    }
    return Bitmap_;
}

int32_t TGIFFrame::Width() {
    // Answers without creating a bitmap when there is nothing to decode. Otherwise asking for the
    // width may decode the frame.
    if (!Bitmap_ && Item->LzwData.empty()) return 0;
    return Bitmap()->GetWidth();
}

int32_t TGIFFrame::Height() {
    if (!Bitmap_ && Item->LzwData.empty()) return 0;
    return Bitmap()->GetHeight();
}

void TGIFFrame::Assign(TPersistent* source) {
    if (!source) {
        NewItem();
        delete Bitmap_;
        Bitmap_ = nullptr;
    } else if (auto* f = dynamic_cast<TGIFFrame*>(source)) {
        if (f == this) return;
        // The compressed data is shared, while the decoded bitmap is copied because each frame
        // deletes its own.
        f->Item->Reference();
        Item->Release();
        Item = f->Item;
        Left = f->Left;
        Top = f->Top;
        Interlaced = f->Interlaced;
        delete Bitmap_;
        Bitmap_ = nullptr;
        if (f->Bitmap_) {
            Bitmap_ = new TBitmap;
            Bitmap_->Assign(f->Bitmap_);
        }
        // Within one image both frames can rely on the same global table. In another image that
        // table may differ, so the colours must be saved with the frame.
        HasOwnTable = f->Image == Image ? f->HasOwnTable : true;
    } else if (auto* g = dynamic_cast<TGraphic*>(source)) {
        if (g->GetEmpty()) {
            Assign(nullptr);
        } else {
            // The copy is finished before the old contents go, so a failure here leaves the frame
            // as it was.
            auto bitmap = std::make_unique<TBitmap>();
            bitmap->Assign(g);
            if (auto* b = dynamic_cast<TBitmap*>(g)) {
                bitmap->TransparentMode = b->TransparentMode;
                bitmap->Transparent = b->Transparent;
            }
            // The empty new item marks the frame as not yet encoded; EncodeFrames looks for
            // exactly that.
            NewItem();
            delete Bitmap_;
            Bitmap_ = bitmap.release();
        }
    } else {
        TPersistent::Assign(source);
        return;
    }
    if (Image) Image->UpdateScreenSize();
}

void TGIFFrame::AssignTo(TPersistent* dest) {
    if (dynamic_cast<TGIFFrame*>(dest) || dynamic_cast<TGIFImage*>(dest)) {
        if (auto* f = dynamic_cast<TGIFFrame*>(dest))
            f->Assign(this);
        else
            static_cast<TGIFImage*>(dest)->Assign(Bitmap());
        return;
    }
    dest->Assign(Bitmap());
}

// Starts after the ',' of the image block. ColorBits and Extensions must be set beforehand: a
// frame without its own table keeps the preset bits, and the transparent index comes from the
// extensions.
void TGIFFrame::ReadImage(TStream& stream) {
    uint8_t d[9];
    stream.ReadBuffer(d, 9);
    const uint8_t packed = d[8];
    Interlaced = (packed & 0x40) != 0;
    TGIFItem* item = Item;
    if (packed & 0x80) {
        item->ColorBits = (packed & 7) + 1;
        ReadTable(stream, item->ColorBits, item->Table);
        HasOwnTable = true;
    } else {
        item->Table = TGIFColorTable{};
    }
    // The minimum code size and the sub-blocks as they are. Data that ends
    // early keeps what was copied.
    std::vector<uint8_t>& lzw = item->LzwData;
    lzw.push_back(ReadByte(stream));
    for (;;) {
        if (AtEnd(stream)) break;
        const uint8_t length = ReadByte(stream);
        // The length byte is stored even if the data behind it is cut short; the code reader then
        // stops at the end of the vector.
        lzw.push_back(length);
        if (length == 0) break;
        const int32_t available = stream.GetSize() - stream.GetPosition();
        const int32_t n = std::min<int32_t>(length, available);
        const size_t at = lzw.size();
        lzw.resize(at + size_t(n));
        stream.ReadBuffer(lzw.data() + at, n);
        if (n < length) break;
    }
    uint16_t width = Get16(d + 4), height = Get16(d + 6);
    // A size of 0 is replaced by the screen's.
    if (width == 0) width = Image->ScreenWidth;
    if (height == 0) height = Image->ScreenHeight;
    Left = Get16(d);
    Top = Get16(d + 2);
    item->Width = width;
    item->Height = height;
    item->Packed = packed;
    // The global table is copied into the item, so the change for transparency below touches this
    // frame's colours only.
    if (!HasOwnTable) item->Table = Image->Data->Table;
    for (const TGIFExtension& e : Extensions) {
        // Bit 0 of the flags says that a transparent index is given, and byte 4 holds it. That
        // table entry is turned white; an index beyond the table is ignored.
        if (e.Kind != gxGraphicControl || e.Header.size() < 5 || !(e.Header[1] & 1)) continue;
        const uint8_t transparent = e.Header[4];
        if (transparent < item->Table.Count) std::memset(item->Table.Colors + transparent * 3, 255, 3);
        break;
    }
}

void TGIFFrame::DecodeToBmp(TStream& out) {
    const TGIFItem* item = Item;
    int32_t bpp;
    // BMP knows no 2- or 3-bit pixels, so the depth is rounded up: 3 colour bits give a 4-bit
    // bitmap.
    if (item->ColorBits == 1)
        bpp = 1;
    else if (item->ColorBits >= 2 && item->ColorBits <= 4)
        bpp = 4;
    else if (item->ColorBits >= 5 && item->ColorBits <= 8)
        bpp = 8;
    else
        Abort();
    const int32_t width = item->Width, height = item->Height;
    CheckPictureSize(width, height);
    const int64_t stride = ((int64_t(width) * bpp + 31) / 32) * 4;
    const uint32_t colors = 1u << bpp;
    // The pixels follow the 54 header bytes and the full table: 62, 118 or 1078 for 1, 4 or 8
    // bits.
    const uint32_t offBits = 54 + 4 * colors;
    std::vector<uint8_t> bmp(size_t(offBits + stride * height), 0);
    uint8_t* p = bmp.data();
    Put16(p, 0x4D42);
    Put32(p + 2, uint32_t(bmp.size()));
    Put32(p + 10, offBits);
    Put32(p + 14, 40);
    Put32(p + 18, uint32_t(width));
    Put32(p + 22, uint32_t(height));
    Put16(p + 26, 1);
    Put16(p + 28, uint32_t(bpp));
    for (uint32_t i = 0; i < colors; ++i) {
        uint8_t* q = p + 54 + 4 * i;
        // GIF stores red first and BMP blue first, so the channels are swapped. Entries the GIF
        // table lacks become mid-grey.
        if (int32_t(i) < item->Table.Count) {
            q[0] = item->Table.Colors[i * 3 + 2];
            q[1] = item->Table.Colors[i * 3 + 1];
            q[2] = item->Table.Colors[i * 3];
            q[3] = 0;
        } else {
            std::memset(q, 0x80, 4);
        }
    }
    LzwDecode(item->LzwData, width, height, bpp, Interlaced, p + offBits, item->ColorBits);
    out.WriteBuffer(bmp.data(), int32_t(bmp.size()));
}

void TGIFFrame::Encode() {
    TBitmap* source = Bitmap();
    TMemoryStream bmp;
    const TPixelFormat format = source->GetPixelFormat();
    // Palette formats keep their pixel indices. Others are reduced to 256 colours, on a copy
    // because QuantizeColors converts the bitmap it is given.
    if (format == pf1bit || format == pf4bit || format == pf8bit) {
        source->SaveToStream(bmp);
    } else {
        TBitmap copy;
        copy.Assign(source);
        std::unique_ptr<TBitmap> reduced(QuantizeColors(&copy, 7, false));
        reduced->SaveToStream(bmp);
    }
    bmp.SetPosition(0);
    EncodeBmp(bmp);
}

void TGIFFrame::EncodeBmp(TStream& bmp) {
    const int32_t size = bmp.GetSize() - bmp.GetPosition();
    std::vector<uint8_t> data(size_t(std::max(size, 0)));
    if (size > 0) bmp.ReadBuffer(data.data(), size);
    // The fields read below lie within the first 54 bytes.
    if (data.size() < 54) Abort();
    const uint32_t offBits = Get32(data.data() + 10);
    const int32_t width = int32_t(Get32(data.data() + 18));
    const int32_t height = int32_t(Get32(data.data() + 22));
    const int32_t bpp = Get16(data.data() + 28);
    const uint32_t headerSize = Get32(data.data() + 14);
    if (bpp != 1 && bpp != 4 && bpp != 8) Abort();
    CheckPictureSize(width, height);
    // A negative height would mean rows stored top down, while the code below and LzwEncode count
    // from the bottom.
    if (height < 0) Abort();
    const int64_t stride = ((int64_t(width) * bpp + 31) / 32) * 4;
    // Makes sure that the colour table lies between header and pixels and that the pixel rows are
    // complete, in 64 bits so that the product cannot wrap.
    if (offBits < 14 + headerSize || int64_t(offBits) + stride * height > int64_t(data.size())) Abort();
    const uint8_t* quads = data.data() + 14 + headerSize;
    // The table's size follows from the gap before the pixels: offset 118 with a 40-byte header
    // leaves 64 bytes, so 16 colours.
    const int32_t available = int32_t(std::min<uint32_t>((offBits - 14 - headerSize) / 4, 1u << bpp));
    const uint8_t* pixels = data.data() + offBits;

    // The table holds the colours the pixels use, and at least every index
    // they use.
    TBitmap bitmap;
    TMemoryStream again;
    again.WriteBuffer(data.data(), int32_t(data.size()));
    again.SetPosition(0);
    bitmap.LoadFromStream(again);
    bitmap.SetPixelFormat(pf24bit);
    TList* colors = CountColors(&bitmap);
    const int32_t distinct = colors->Count;
    RecycleList(colors);
    // Picks the smallest power of two that holds the distinct colours; none at all or more than
    // 128 give 256.
    int32_t tableSize = 256;
    for (int32_t s = 2; s <= 128; s *= 2)
        if (distinct >= 1 && distinct <= s) {
            tableSize = s;
            break;
        }
    // Few colours may still use high indices, and the indices are not renumbered. Three colours
    // with highest index 200 start at 4 and are doubled up to 256.
    int32_t highest = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + int64_t(y) * stride;
        for (int32_t x = 0; x < width; ++x) {
            int32_t v;
            if (bpp == 8)
                v = row[x];
            else if (bpp == 4)
                v = (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
            else
                v = (row[x >> 3] >> (7 - (x & 7))) & 1;
            highest = std::max(highest, v);
        }
    }
    while (tableSize < 256 && tableSize <= highest) tableSize *= 2;

    NewItem();
    TGIFItem* item = Item;
    item->Table.Count = tableSize;
    for (int32_t i = 0; i < tableSize; ++i) {
        if (i < available) {
            item->Table.Colors[i * 3] = quads[i * 4 + 2];
            item->Table.Colors[i * 3 + 1] = quads[i * 4 + 1];
            item->Table.Colors[i * 3 + 2] = quads[i * 4];
        }
    }
    // The code size follows the BMP's bit depth, while ColorBits follows the table. Both fit
    // together because no pixel reaches the table size.
    LzwEncode(pixels, width, height, bpp, item->LzwData);
    item->ColorBits = GifColorBits(tableSize);
    HasOwnTable = true;
    // The first frame encoded into an image without a global table donates its own. It is then no
    // longer written with the frame, which would store it twice.
    if (Image->Data->Table.Count == 0) {
        Image->Data->Table = item->Table;
        Image->Data->ColorBits = item->ColorBits;
        HasOwnTable = false;
    }
    item->Width = uint16_t(width);
    item->Height = uint16_t(height);
    Interlaced = false;
    Image->UpdateScreenSize();
}

// ---- image

TGIFImage::TGIFImage() { Reset(); }

TGIFImage::~TGIFImage() {
    ClearFrames();
    if (Data) Data->Release();
}

// Returns to an image without frames and with fresh shared data. The screen size is not touched
// here.
void TGIFImage::Reset() {
    auto* data = new TGIFData;
    data->Reference();
    if (Data) Data->Release();
    Data = data;
    ClearFrames();
    CurrentFrame = -1;
}

void TGIFImage::ClearFrames() {
    for (TGIFFrame* f : Frames) delete f;
    Frames.clear();
}

void TGIFImage::Assign(TPersistent* source) {
    if (source == this) return;
    if (auto* g = dynamic_cast<TGraphic*>(source)) {
        // The source may be a bitmap owned by one of this image's frames, so it is copied before
        // Reset deletes them. The result has a single frame whatever the source.
        std::unique_ptr<TGIFFrame> frame(new TGIFFrame(this));
        frame->Assign(g);
        Reset();
        Frames.push_back(frame.release());
        CurrentFrame = 0;
        UpdateScreenSize();
        Changed(this);
        return;
    }
    if (!source) {
        Reset();
        Changed(this);
        return;
    }
    TGraphic::Assign(source);
}

void TGIFImage::AssignTo(TPersistent* dest) {
    if (auto* gif = dynamic_cast<TGIFImage*>(dest)) {
        gif->Assign(this);
        return;
    }
    if (Frames.empty()) {
        dest->Assign(nullptr);
        return;
    }
    dest->Assign(CurrentBitmap());
}

int32_t TGIFImage::AddFrame(TGraphic* graphic) {
    std::unique_ptr<TGIFFrame> frame(new TGIFFrame(this));
    frame->Assign(graphic);
    Frames.push_back(frame.release());
    CurrentFrame = int32_t(Frames.size()) - 1;
    // The frame's own Assign measured the image before the frame was in the list, so it has to be
    // measured again.
    UpdateScreenSize();
    return CurrentFrame;
}

TBitmap* TGIFImage::CurrentBitmap() {
    // Asking for the bitmap of an empty image adds an empty frame, so callers that must not change
    // the image test Frames first, as GetPalette does.
    if (Frames.empty()) {
        TBitmap empty;
        AddFrame(&empty);
    }
    if (CurrentFrame < 0 || CurrentFrame >= int32_t(Frames.size())) CurrentFrame = 0;
    return Frames[size_t(CurrentFrame)]->Bitmap();
}

void TGIFImage::UpdateScreenSize() {
    int32_t w = 0, h = 0;
    for (TGIFFrame* f : Frames) {
        // A frame not yet decoded is measured by its stored size, which avoids decoding it. A 100
        // x 50 frame at 10, 5 needs a screen of 110 x 55. The result is capped to the 16-bit
        // fields.
        const int32_t fw = f->Bitmap_ ? f->Bitmap_->GetWidth() : f->Item->Width;
        const int32_t fh = f->Bitmap_ ? f->Bitmap_->GetHeight() : f->Item->Height;
        w = std::max(w, fw + f->Left);
        h = std::max(h, fh + f->Top);
    }
    ScreenWidth = uint16_t(std::min(w, 65535));
    ScreenHeight = uint16_t(std::min(h, 65535));
}

void TGIFImage::Draw(TCanvas* canvas, const RECT& rect) {
    if (CurrentFrame < 0 || CurrentFrame >= int32_t(Frames.size())) return;
    canvas->StretchDraw(rect, Frames[size_t(CurrentFrame)]->Bitmap());
}

bool TGIFImage::GetEmpty() {
    if (Frames.empty()) return true;
    const int32_t i = std::clamp(CurrentFrame, 0, int32_t(Frames.size()) - 1);
    TGIFFrame* f = Frames[size_t(i)];
    // Compressed data counts as contents even before it is decoded.
    return (!f->Bitmap_ || f->Bitmap_->GetEmpty()) && f->Item->LzwData.empty();
}

int32_t TGIFImage::GetWidth() {
    if (CurrentFrame < 0 || CurrentFrame >= int32_t(Frames.size())) return 0;
    return Frames[size_t(CurrentFrame)]->Width();
}

int32_t TGIFImage::GetHeight() {
    if (CurrentFrame < 0 || CurrentFrame >= int32_t(Frames.size())) return 0;
    return Frames[size_t(CurrentFrame)]->Height();
}

HPALETTE TGIFImage::GetPalette() { return Frames.empty() ? nullptr : CurrentBitmap()->GetPalette(); }

void TGIFImage::LoadFromStream(TStream& stream) { ReadGif(stream.GetSize() - stream.GetPosition(), stream); }

void TGIFImage::ReadGif(int32_t size, TStream& stream) {
    Reset();
    if (size > 0) {
        try {
            uint8_t signature[6];
            stream.ReadBuffer(signature, 6);
            // Only the three letters are compared, so the version that follows may be anything.
            if (std::memcmp(signature, "GIF", 3) != 0) Abort();
            uint8_t screen[7];
            stream.ReadBuffer(screen, 7);
            ScreenWidth = Get16(screen);
            ScreenHeight = Get16(screen + 2);
            Data->ColorBits = (screen[4] & 7) + 1;
            if (screen[4] & 0x80) ReadTable(stream, Data->ColorBits, Data->Table);
            // At the end of the data a missing trailer is supplied, so the loop ends normally.
            auto next = [&]() -> uint8_t { return AtEnd(stream) ? uint8_t(';') : ReadByte(stream); };
            uint8_t block = next();
            std::vector<TGIFExtension> pending;
            while (block != 0 && block != ';' && !AtEnd(stream)) {
                // Extensions come before the image they apply to, so they are collected and handed
                // to the next frame.
                while (block == '!') {
                    pending.push_back(ReadExtension(stream));
                    block = next();
                }
                if (block != ',') break;
                std::unique_ptr<TGIFFrame> frame(new TGIFFrame(this));
                // A frame without its own table must decode with the global table's depth, and
                // ReadImage overrides this only when it finds a local one.
                if (Data->Table.Count > 0) frame->Item->ColorBits = GifColorBits(Data->Table.Count);
                frame->Extensions = std::move(pending);
                pending.clear();
                frame->ReadImage(stream);
                // The frame joins the list only once it is read; until then the pointer frees it
                // if reading fails.
                Frames.push_back(frame.release());
                block = next();
                while (block == 0 && !AtEnd(stream)) block = ReadByte(stream);
                if (block != '!' && block != ',' && block != ';') break;
            }
        } catch (const Exception&) {
            // Frames completed so far stay.
        }
    }
    if (!Frames.empty()) {
        CurrentFrame = 0;
        try {
            // The first frame is decoded right away, so its errors surface while loading. It is
            // removed before the error goes on; later frames are decoded when first asked for.
            Frames[0]->Bitmap();
        } catch (...) {
            delete Frames[0];
            Frames.erase(Frames.begin());
            CurrentFrame = Frames.empty() ? -1 : 0;
            throw;
        }
    }
    PaletteModified = 1;
    Changed(this);
}

void TGIFImage::EncodeFrames() {
    for (TGIFFrame* f : Frames)
        if (f->Item->LzwData.empty()) f->Encode();
}

void TGIFImage::SaveToStream(TStream& stream) {
    // Comes first because encoding sets the items' sizes and may fill the global table, both
    // needed below.
    EncodeFrames();
    stream.WriteBuffer("GIF87a", 6);
    UpdateScreenSize();
    uint8_t screen[7]{};
    Put16(screen, ScreenWidth);
    Put16(screen + 2, ScreenHeight);
    const int32_t globalCount = Data->Table.Count;
    if (globalCount > 0) {
        const int32_t b = GifColorBits(globalCount);
        // The flag for a table, the colour resolution and the table size, the last two stored less
        // one. 16 colours give b = 4 and 0x80 + 48 + 3 = 0xB3.
        screen[4] = uint8_t(0x80 + 16 * (b - 1) + (b - 1));
    }
    stream.WriteBuffer(screen, 7);
    if (globalCount > 0) {
        const int32_t b = GifColorBits(globalCount);
        // The file must hold exactly 3 * 2^b bytes, so a table with fewer colours is padded with
        // zeros.
        std::vector<uint8_t> table(size_t(3) << b, 0);
        std::memcpy(table.data(), Data->Table.Colors, size_t(std::min(globalCount, 1 << b)) * 3);
        stream.WriteBuffer(table.data(), int32_t(table.size()));
    }
    for (TGIFFrame* f : Frames) {
        const TGIFItem* item = f->Item;
        uint8_t d[10];
        d[0] = ',';
        Put16(d + 1, uint32_t(f->Left));
        Put16(d + 3, uint32_t(f->Top));
        Put16(d + 5, item->Width);
        Put16(d + 7, item->Height);
        uint8_t packed = 0;
        int32_t b = 0;
        // b stays 0 for a frame that relies on the global table, and then no local table is
        // written.
        if (f->HasOwnTable && item->Table.Count > 0) {
            b = GifColorBits(item->Table.Count);
            packed = uint8_t(0x80 + (b - 1));
        }
        // The stored data keeps the row order it was encoded in, so the flag must go with it.
        if (f->Interlaced) packed |= 0x40;
        d[9] = packed;
        stream.WriteBuffer(d, 10);
        if (b > 0) {
            std::vector<uint8_t> table(size_t(3) << b, 0);
            std::memcpy(table.data(), item->Table.Colors, size_t(std::min(item->Table.Count, 1 << b)) * 3);
            stream.WriteBuffer(table.data(), int32_t(table.size()));
        }
        // This already contains the minimum code size, the sub-blocks and their terminator.
        if (!item->LzwData.empty()) stream.WriteBuffer(item->LzwData.data(), int32_t(item->LzwData.size()));
    }
    stream.WriteBuffer(";", 1);
}

}  // namespace vlx
