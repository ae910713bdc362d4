/*
 * Keeps the records in one block of bytes that is loaded, edited and written to disk in the same
 * form. A load cuts the block after its last complete record, because a record appended behind a
 * damaged one would not be reached by the walk from the front. The typed readers take the first
 * match and turn a missing or malformed value into a default.
 */
#include "foundation/sys_data.h"

#include <cstring>

#include "foundation/exception.h"

namespace vlx {

namespace {

int32_t ReadInt32(const uint8_t* p) {
    return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
}

}  // namespace

void TSysData::Load(std::u16string_view fileName) {
    FileName = fileName;
    try {
        LoadFromFile(fileName);
    } catch (const Exception&) {
        SetSize(0);  // unreadable: every value takes its default
    }
    Validate();
}

void TSysData::Validate() {
    int64_t pos = 0;
    // The position is 64-bit so that adding a length near the int32 limit cannot overflow before
    // the comparison with Size.
    while (Size - pos >= 8) {
        const int32_t length = ReadInt32(Data + pos + 4);
        if (length < 0 || pos + 8 + length > Size) break;
        pos += 8 + length;
    }
    SetSize(static_cast<int32_t>(pos));
}

int32_t TSysData::FindRecord(uint8_t tag) const {
    int64_t pos = 0;
    while (Size - pos >= 8) {
        const int32_t length = ReadInt32(Data + pos + 4);
        if (length < 0 || pos + 8 + length > Size) return -1;
        if (static_cast<uint8_t>(ReadInt32(Data + pos)) == tag) return static_cast<int32_t>(pos);
        pos += 8 + length;
    }
    return -1;
}

std::string TSysData::GetValue(uint8_t tag) const {
    const int32_t pos = FindRecord(tag);
    if (pos < 0) return {};
    const int32_t length = ReadInt32(Data + pos + 4);
    return std::string(reinterpret_cast<const char*>(Data + pos + 8), static_cast<size_t>(length));
}

void TSysData::SetValue(uint8_t tag, std::string_view bytes) {
    const int32_t pos = FindRecord(tag);
    if (pos >= 0) {
        const int32_t length = ReadInt32(Data + pos + 4);
        // A value of equal length is overwritten in place; any other length removes the record and
        // appends a new one, so records may change order.
        if (static_cast<size_t>(length) == bytes.size()) {
            if (length > 0) std::memcpy(Data + pos + 8, bytes.data(), bytes.size());
            return;
        }
        Delete(pos, 8 + length);
    }
    AppendInt(tag);
    AppendInt(static_cast<int32_t>(bytes.size()));
    Append(bytes.data(), static_cast<int32_t>(bytes.size()));
}

TDateTime TSysData::SaveTime() const {
    const std::string value = GetValue(kSysDataSaveTime);
    if (value.size() != sizeof(double)) return 0;
    double time;
    std::memcpy(&time, value.data(), sizeof time);  // little-endian IEEE double
    return time;
}

int32_t TSysData::UiZoom() const {
    const std::string text = GetValue(kSysDataUiZoom);
    int32_t zoom = 0;
    for (char c : text) {
        // Testing zoom before each step keeps it at most 1000 * 10 + 9 = 10009, however many
        // digits follow. An empty text leaves 0 and so gives 100.
        if (c < '0' || c > '9' || zoom > 1000) return 100;
        zoom = zoom * 10 + (c - '0');
    }
    return (zoom >= 100 && zoom <= 150) ? zoom : 100;
}

void TSysData::Save() {
    const double now = Now();
    char bytes[sizeof now];
    std::memcpy(bytes, &now, sizeof now);
    SetValue(kSysDataSaveTime, std::string_view(bytes, sizeof bytes));
    try {
        SaveToFile(FileName);
    } catch (const Exception&) {
        // The data stay in memory; the next save tries again.
    }
}

}  // namespace vlx
