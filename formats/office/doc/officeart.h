#pragma once
// OfficeArt records: the record tree that drawing data of Word files are
// built from and read into. A record is an 8-byte header (verInstance,
// recType, recLen), its own bytes, and child records written after them.
//
// Reading is bounded: a container is entered by its recLen, a child that
// reaches past its parent or nesting beyond kMaxEscherDepth ends the walk
// of that container, and nothing is allocated beyond the input.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "foundation/list.h"
#include "foundation/memory.h"

namespace vlx {

// Record types.
inline constexpr uint16_t kEscherDggContainer = 0xF000;
inline constexpr uint16_t kEscherBStoreContainer = 0xF001;
inline constexpr uint16_t kEscherDgContainer = 0xF002;
inline constexpr uint16_t kEscherSpgrContainer = 0xF003;
inline constexpr uint16_t kEscherSpContainer = 0xF004;
inline constexpr uint16_t kEscherFdgg = 0xF006;
inline constexpr uint16_t kEscherFbse = 0xF007;
inline constexpr uint16_t kEscherFdg = 0xF008;
inline constexpr uint16_t kEscherFspgr = 0xF009;
inline constexpr uint16_t kEscherFsp = 0xF00A;
inline constexpr uint16_t kEscherOpt = 0xF00B;
inline constexpr uint16_t kEscherClientAnchor = 0xF010;
inline constexpr uint16_t kEscherClientData = 0xF011;
inline constexpr uint16_t kEscherBlipFirst = 0xF018;
inline constexpr uint16_t kEscherSecondaryOpt = 0xF121;
inline constexpr uint16_t kEscherTertiaryOpt = 0xF122;

// BLIP types (recType - 0xF018).
inline constexpr uint8_t kBlipEmf = 2;
inline constexpr uint8_t kBlipWmf = 3;
inline constexpr uint8_t kBlipJpeg = 5;
inline constexpr uint8_t kBlipPng = 6;
inline constexpr uint8_t kBlipDib = 7;

inline constexpr int32_t kMaxEscherDepth = 16;

class TEscherRecord final : public TList {
public:
    TEscherRecord(uint16_t verInstance, uint16_t recType) : VerInstance(verInstance), RecType(recType) {}
    ~TEscherRecord() override;
    TEscherRecord(const TEscherRecord&) = delete;
    TEscherRecord& operator=(const TEscherRecord&) = delete;

    uint16_t VerInstance;
    uint16_t RecType;
    uint32_t RecLen = 0;  // as read, or as WriteTo last set it
    TMemory Data;         // the record's own bytes

    uint16_t Version() const { return VerInstance & 0x0F; }
    uint16_t Instance() const { return VerInstance >> 4; }
    bool IsContainer() const { return Version() == 0x0F; }
    TEscherRecord* Child(int32_t i) const { return ItemAs<TEscherRecord>(i); }

    // Creates a child, appends it and returns it.
    TEscherRecord* AddChild(uint16_t verInstance, uint16_t recType);
    // Appends a 6-byte property (id, value); the record becomes version 3
    // with its instance counting the properties.
    void AddProperty(uint16_t id, uint32_t value);
    // 8 + own bytes + the children's total sizes.
    int64_t TotalSize() const;
    // Sets recLen and writes the header, the own bytes and the children.
    void WriteTo(TMemory& out);
};

// Parses the records that fill the bytes: containers (version 15) get
// their children, other records their bytes. Parsing stops at the first
// header that does not fit; a child reaching past its container ends that
// container's list.
std::vector<std::unique_ptr<TEscherRecord>> ParseEscherRecords(std::span<const uint8_t> bytes);

// A BLIP record as the published format lays it out: the header (recLen
// counting the identifier, the tag byte and the data), a 16-byte identifier
// and a tag byte, then the data.
void WriteBlip(TMemory& out, uint8_t blipType, std::span<const uint8_t> data);
// The picture data of a BLIP record (JPEG, PNG, DIB, or a metafile's data
// after its 34-byte header); empty when the record is not a BLIP or does not
// fit. Instances with a second identifier skip 16 more bytes.
std::span<const uint8_t> BlipData(const TEscherRecord& blip, bool* compressedMetafile = nullptr);

}  // namespace vlx
