#pragma once
// Helpers that the sections of the settings file share: tables of integer
// keys with their ranges, defaults and writing rule, "||"-joined lists and
// sections kept whole for their owners.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/config_manager.h"
#include "foundation/settings_storage.h"

namespace vlx::config_keys {

// When a key is written.
enum class TWritten : uint8_t { Always, Changed, NonZero };

struct TIntKey {
    const char* Name;
    int32_t* Value;
    int32_t Min, Max, Default;
    TWritten Written;
};

void ReadInts(TSettingsStorage& s, std::initializer_list<TIntKey> keys);
void WriteInts(TSettingsStorage& s, std::initializer_list<TIntKey> keys);

// An int32 key of which the record keeps the low byte or the low 16 bits.
template <class T>
T ReadNarrow(TSettingsStorage& s, std::string_view name, T defaultValue) {
    return static_cast<T>(s.ReadIntDef(name, defaultValue));
}

uint8_t ReadByteBool(TSettingsStorage& s, std::string_view name, bool defaultValue);

// Lists are stored on one line with "||" between the lines; empty lines
// are dropped.
std::vector<std::u16string> ReadList(TSettingsStorage& s, std::string_view name, std::u16string_view defaultValue);
std::u16string JoinList(const std::vector<std::u16string>& lines);
// Multi-line text: "||" in the file, CR LF in memory.
std::string ReadLines(TSettingsStorage& s, std::string_view name);
void WriteLinesIfNotEmpty(TSettingsStorage& s, std::string_view name, const std::string& lines);

// The section of that name as read (nothing from a bare store).
void ReadKept(const TIniFile* file, std::string_view name, TKeptSection& section);
// Writes a kept section back; one without keys is left out.
void WriteKept(TSettingsStorage& s, const TKeptSection& section);

}  // namespace vlx::config_keys
