#pragma once
// The program's built-in id-to-text tables (command names, command hints,
// event names) and the language pack's overrides of them.
//
// A table is one block, all integers little-endian: N (32-bit), N ids in
// ascending order, N words (byte offset of the text from the table's start
// shifted left by 10, or-ed with its length in bytes, 0..1023), then the
// UTF-8 texts. Every count, offset and length is checked against the
// block's size when read.
//
// An override file ("Commands.txt", "CommandHints.txt", "Events.txt" in the
// active language pack) holds "id~text" lines; one bad line makes the whole
// file invalid, and then the built-in texts are used.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vlx {

class TStrings;

// The kinds of override lists; kNoTextOverrides looks at the table alone.
inline constexpr int32_t kCommandTexts = 0;
inline constexpr int32_t kCommandHintTexts = 1;
inline constexpr int32_t kEventTexts = 2;
inline constexpr int32_t kNoTextOverrides = 255;

// Reads "id~text" lines: a byte-order mark is skipped, CR LF and LF both end
// lines, everything from the first ";" is dropped, a line without "~" is
// skipped; the id is the trimmed text before the first "~", the text the
// trimmed rest. False for the whole text when an id is not a number, a text
// is empty, the text is not UTF-8 or larger than 4 MB.
bool ParseTextTableLines(std::string_view text, std::vector<std::pair<int32_t, std::string>>& lines);

// The table block of "id~text" lines (ids repeated keep their first text,
// texts cut to 1023 bytes at a character's start); an empty table when the
// lines are not valid.
std::string BuildTextTable(std::string_view lines);

// The override list of one kind.
struct TTextOverrides {
    std::vector<int32_t> Ids;
    std::vector<std::string> Texts;
    // Replaces both lists with an override file's entries; an invalid file
    // leaves both empty (false).
    bool Assign(std::string_view fileText);
    // The override of an id; nullptr when there is none.
    const std::string* Find(int32_t id) const;
};

// The override list of a kind, read from the active language pack on first
// use (empty for an unknown kind).
TTextOverrides& LocalizedTextOverrides(int32_t kind);
// Reads the language pack's override files again (after the pack changed).
void ReloadLocalizedTextOverrides();

// The text of an id: the kind's override, else the table's; empty when
// neither has one (or the table is damaged there).
std::string_view LocalizedText(std::string_view table, int32_t id, int32_t kind);
// The number of entries the table holds (bounded by its size).
int32_t TextTableCount(std::string_view table);
// Replaces the list's contents with every entry of the table (the override
// text where the kind has one), each id stored as its item's object.
void FillFromTextTable(std::string_view table, TStrings& strings, int32_t kind);

}  // namespace vlx
