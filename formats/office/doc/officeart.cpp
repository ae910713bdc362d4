// OfficeArt records: building, writing and the bounded reading of record
// trees, and BLIP records.

#include "formats/office/doc/officeart.h"

#include <algorithm>

namespace vlx {

namespace {

uint16_t Get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Bytes are joined low byte first whatever the host's order. Each is widened to uint32_t before
// its shift, so a top byte of 0x80 or more is not shifted into the sign of an int.
uint32_t Get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads records from bytes into children made by add; a record that does
// not fit ends the list.
void ParseInto(std::span<const uint8_t> bytes, int32_t depth, TEscherRecord* parent,
               std::vector<std::unique_ptr<TEscherRecord>>* top) {
    size_t at = 0;
    // at never passes the end, because the length test below bounds each step, so this unsigned
    // subtraction cannot wrap. A tail shorter than a header is dropped.
    while (bytes.size() - at >= 8) {
        const uint8_t* h = bytes.data() + at;
        const uint16_t verInstance = Get16(h);
        const uint16_t type = Get16(h + 2);
        const uint32_t len = Get32(h + 4);
        if (len > bytes.size() - at - 8) break;
        TEscherRecord* record;
        if (parent) {
            record = parent->AddChild(verInstance, type);
        } else {
            top->push_back(std::make_unique<TEscherRecord>(verInstance, type));
            record = top->back().get();
        }
        record->RecLen = len;
        const std::span<const uint8_t> body = bytes.subspan(at + 8, len);
        if (record->IsContainer()) {
            // Top-level records have depth 0. A container at depth kMaxEscherDepth is still listed
            // with its RecLen but gets no children, and the walk goes on behind its body.
            if (depth < kMaxEscherDepth) ParseInto(body, depth + 1, record, nullptr);
        } else if (len > 0) {
            record->Data.Append(body.data(), int32_t(len));
        }
        at += 8 + size_t(len);
    }
}

}  // namespace

TEscherRecord::~TEscherRecord() {
    // The record owns its children, so deleting the root frees the whole tree.
    for (int32_t i = 0; i < Count; ++i) delete Child(i);
}

TEscherRecord* TEscherRecord::AddChild(uint16_t verInstance, uint16_t recType) {
    auto* child = new TEscherRecord(verInstance, recType);
    Add(child);
    return child;
}

void TEscherRecord::AddProperty(uint16_t id, uint32_t value) {
    Data.AppendWord(id);
    Data.AppendInt(int32_t(value));
    // The count is kept in the upper 12 bits, so the record has to start with instance 0. The
    // third property turns 0x23 into 0x33.
    VerInstance = uint16_t(((Instance() + 1) << 4) | 3);
}

int64_t TEscherRecord::TotalSize() const {
    int64_t total = 8 + Data.Size;
    for (int32_t i = 0; i < Count; ++i) total += Child(i)->TotalSize();
    return total;
}

void TEscherRecord::WriteTo(TMemory& out) {
    // The length leaves out the record's own header. It is computed anew at each level, so
    // children or properties may be added up to this call.
    RecLen = uint32_t(TotalSize() - 8);
    out.AppendWord(VerInstance);
    out.AppendWord(RecType);
    out.AppendInt(int32_t(RecLen));
    if (Data.Size > 0) out.Append(Data.Data, Data.Size);
    for (int32_t i = 0; i < Count; ++i) Child(i)->WriteTo(out);
}

std::vector<std::unique_ptr<TEscherRecord>> ParseEscherRecords(std::span<const uint8_t> bytes) {
    std::vector<std::unique_ptr<TEscherRecord>> top;
    ParseInto(bytes, 0, nullptr, &top);
    return top;
}

namespace {

// The instance of each BLIP type that carries one identifier.
uint16_t SingleIdInstance(uint8_t type) {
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

void WriteBlip(TMemory& out, uint8_t blipType, std::span<const uint8_t> data) {
    out.AppendWord(uint16_t(SingleIdInstance(blipType) << 4));
    out.AppendWord(uint16_t(kEscherBlipFirst + blipType));
    // The 17 bytes are the identifier and the tag byte, all written as zero: 100 data bytes give a
    // recLen of 117.
    out.AppendInt(int32_t(data.size() + 17));
    for (int i = 0; i < 17; ++i) out.AppendByte(0);
    if (!data.empty()) out.Append(data.data(), int32_t(data.size()));
}

// The result points into blip.Data and is valid only while that record and its bytes stay
// unchanged. compressedMetafile is written for EMF and WMF alone, so the caller sets its starting
// value.
std::span<const uint8_t> BlipData(const TEscherRecord& blip, bool* compressedMetafile) {
    if (blip.RecType < kEscherBlipFirst || blip.RecType > kEscherBlipFirst + 0x17) return {};
    const uint8_t type = uint8_t(blip.RecType - kEscherBlipFirst);
    const std::span<const uint8_t> bytes(blip.Data.Data, size_t(std::max(blip.Data.Size, 0)));
    // A PNG with instance 0x6E0 skips 16 + 1 = 17 bytes, with 0x6E1 it skips 32 + 1 = 33.
    size_t skip = blip.Instance() == SingleIdInstance(type) ? 16 : 32;
    if (type == kBlipEmf || type == kBlipWmf) {
        skip += 34;
        if (bytes.size() < skip) return {};
        // skip is now just past the 34-byte header, so this reads the header's last byte but one,
        // where 0 means compressed.
        if (compressedMetafile) *compressedMetafile = bytes[skip - 2] == 0;
    } else {
        skip += 1;  // the tag byte
    }
    if (bytes.size() < skip) return {};
    return bytes.subspan(skip);
}

}  // namespace vlx
