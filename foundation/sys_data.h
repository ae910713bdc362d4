#pragma once
// The program data file ("vlx.dat"): values that must be known before the
// settings file can be found, kept as tag-length-value records (int32 tag,
// int32 length, the bytes), little-endian, no header.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/date_time.h"
#include "foundation/memory.h"

namespace vlx {

// Tags of the records.
inline constexpr uint8_t kSysDataSaveTime = 1;
inline constexpr uint8_t kSysDataHomeFolder = 6;
inline constexpr uint8_t kSysDataRequestedHomeFolder = 7;
inline constexpr uint8_t kSysDataUiZoom = 8;

class TSysData final : public TMemory {
public:
    // Reads the whole file (a missing or unreadable one gives empty data)
    // and drops a damaged tail.
    void Load(std::u16string_view fileName);
    // Cuts the data after the last complete record.
    void Validate();
    // The bytes of the first record whose tag has tag as its low byte.
    std::string GetValue(uint8_t tag) const;
    void SetValue(uint8_t tag, std::string_view bytes);
    TDateTime SaveTime() const;
    // The user-interface zoom in percent: 100 unless the record holds
    // 100..150.
    int32_t UiZoom() const;
    // Stamps the save time and writes the file; a failed write is ignored.
    void Save();

    std::u16string FileName;

private:
    // Offset of the first record of tag, or -1.
    int32_t FindRecord(uint8_t tag) const;
};

}  // namespace vlx
