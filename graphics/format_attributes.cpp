/*
 * Reads and writes paragraph attributes by number, using a table of byte offsets and widths laid
 * over the format record, and builds the 9-byte escapes and paragraph-end records that go into
 * byte buffers. Loading and storing a format copy the raw bytes of each attribute, while get and
 * set translate between the undefined marker of a 1- or 2-byte field and the 32-bit one. The
 * brush's character and paragraph records are process-wide, start out undefined and are
 * overwritten by each store.
 */
#include "graphics/format_attributes.h"

#include "foundation/assert.h"

namespace vlx {

namespace {

// The record is addressed as raw memory, so the offset table has to match the layout of TParFormat
// byte for byte.
const uint8_t* AttrBytes(const TParFormat& f, int32_t n) {
    return reinterpret_cast<const uint8_t*>(&f) + kParAttrOffsets[n];
}
uint8_t* AttrBytes(TParFormat& f, int32_t n) { return reinterpret_cast<uint8_t*>(&f) + kParAttrOffsets[n]; }

}  // namespace

int32_t GetParAttr(const TParFormat& f, int32_t n) {
    VLX_ASSERT(n >= 0 && n < kParAttrCount);
    const uint8_t* p = AttrBytes(f, n);
    switch (kParAttrWidths[n]) {
        case 1: return p[0] == kUndefined8 ? kUndefined32 : int32_t(int8_t(p[0]));
        case 2: {
            const uint16_t v = ReadUnit(p);
            // Narrow values are widened with their sign: a stored 0xFFEC comes back as -20, not as
            // 65516.
            return v == kUndefined16 ? kUndefined32 : int32_t(int16_t(v));
        }
        default: return ReadInt(p);
    }
}

bool IsParAttrUndefined(const TParFormat& f, int32_t n) { return GetParAttr(f, n) == kUndefined32; }

void SetParAttr(TParFormat& f, int32_t n, int32_t value) {
    VLX_ASSERT(n >= 0 && n < kParAttrCount);
    uint8_t* p = AttrBytes(f, n);
    switch (kParAttrWidths[n]) {
        case 1: p[0] = value == kUndefined32 ? uint8_t(kUndefined8) : uint8_t(value); break;
        // Cutting to 16 bits turns 65541 into 5. A value whose low bits equal the marker reads
        // back as undefined.
        case 2: WriteUnit(p, value == kUndefined32 ? uint16_t(kUndefined16) : uint16_t(value)); break;
        default: WriteInt(p, value); break;
    }
}

void CopyParAttr(TParFormat& dest, int32_t n, const TParFormat& source) {
    VLX_ASSERT(n >= 0 && n < kParAttrCount);
    std::memcpy(AttrBytes(dest, n), AttrBytes(source, n), kParAttrWidths[n]);
}

void ClearParAttr(TParFormat& f, int32_t n) { SetParAttr(f, n, kUndefined32); }

void StoreParFormat(uint8_t* dest, const TParFormat& f) {
    for (int32_t n = 0; n < kParAttrCount; ++n)
        std::memcpy(dest + kParAttrOffsets[n], AttrBytes(f, n), kParAttrWidths[n]);
}

TParFormat LoadParFormat(const uint8_t* source) {
    TParFormat f;
    for (int32_t n = 0; n < kParAttrCount; ++n)
        std::memcpy(AttrBytes(f, n), source + kParAttrOffsets[n], kParAttrWidths[n]);
    return f;
}

void WriteEscape(uint8_t* p, uint8_t code, int32_t value) {
    WriteUnit(p, 0);
    p[2] = code;
    WriteInt(p + 3, value);
    WriteUnit(p + 7, 1);
}

void AppendCodeEscape(TMemory& buffer, uint8_t code, int32_t value) {
    WriteEscape(buffer.Extend(kEscapeSize), code, value);
}

void InsertCodeEscape(TMemory& buffer, int32_t offset, uint8_t code, int32_t value) {
    VLX_ASSERT(offset >= 0 && offset <= buffer.Size);
    const int32_t oldSize = buffer.Size;
    buffer.Extend(kEscapeSize);
    // Data is read after Extend, so the addresses hold even if the block moved. Source and target
    // overlap when more than 9 bytes follow the offset, hence memmove; at offset == oldSize
    // nothing moves and the escape is simply appended.
    std::memmove(buffer.Data + offset + kEscapeSize, buffer.Data + offset, size_t(oldSize - offset));
    WriteEscape(buffer.Data + offset, code, value);
}

void AppendCharFormatCodes(TMemory& buffer, const TCharFormat& format, const TCharFormat* base) {
    for (int32_t n = 0; n < kCharAttrCount; ++n) {
        const int32_t v = format[n];
        // An undefined value writes nothing even where the base defines it, so the escapes can't
        // tell a reader to drop an attribute.
        if (v == kUndefined32 || (base && (*base)[n] == v)) continue;
        AppendCodeEscape(buffer, uint8_t(n), v);
    }
}

void AppendParBreakRecord(TMemory& buffer, const TParFormat& format) {
    uint8_t* p = buffer.Extend(4 + kParFormatSize);
    WriteUnit(p, 0x001D);
    WriteUnit(p + 2, 0x001E);
    StoreParFormat(p + 4, format);
}

namespace {

// Made on first use and kept for the life of the program.
TCharFormat& BrushCharFormatRecord() {
    static TCharFormat* brush = new TCharFormat(UndefinedCharFormat());
    return *brush;
}

}  // namespace

const TCharFormat& BrushCharFormat() { return BrushCharFormatRecord(); }

TBrushParRecord& BrushParRecord() {
    static TBrushParRecord* record = [] {
        auto* r = new TBrushParRecord;
        r->Format = UndefinedParFormat();
        return r;
    }();
    return *record;
}

void SetBrushCharFormat(const TCharFormat& format) { BrushCharFormatRecord() = format; }

void SetBrushParFormat(const TParFormat& format, std::u16string_view text) {
    TBrushParRecord& r = BrushParRecord();
    r.Format = format;
    // The brush carries formatting only, never membership of a list, a table
    // or a style.
    for (const int32_t n : {kParStyle, kParOutlineLevel, kParList, kParListLevel, kParInTable, kParCollapsed})
        ClearParAttr(r.Format, n);
    r.Text.assign(text);
    r.Extra.SetSize(0);
}

}  // namespace vlx
