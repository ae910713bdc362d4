#pragma once
// Command names, rich hints, hot-key texts and the sentences of the reasons
// why a command is unavailable.
//
// Names and hints are two built-in tables (resources/commands/), each kept
// in one block: N (32-bit), N ascending ids, N words (byte offset of the
// text shifted left by 10, or-ed with its length in bytes, 0..1023), then
// the UTF-8 texts; all integers little-endian. A language pack overrides
// them line by line with its "Commands.txt" and "CommandHints.txt".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vlx {

// One table in its binary layout, with the overrides of the active
// language pack.
class TCommandTextTable {
public:
    // The table built from text lines "id~text" (see ParseCommandTextLines);
    // ids repeated keep their first text.
    static TCommandTextTable FromText(std::string_view text);

    // The override's text, else the table's; empty when neither has one.
    std::string_view Find(int32_t id) const;
    int32_t Count() const;
    const std::string& Layout() const { return layout; }

    // Replaces the overrides with those of an override file's text; a file
    // that is not valid leaves none (false).
    bool SetOverrides(std::string_view fileText);
    size_t OverrideCount() const { return overrideIds.size(); }

private:
    std::string layout;
    std::vector<int32_t> overrideIds;
    std::vector<std::string> overrideTexts;
};

// Reads "id~text" lines: a byte-order mark is skipped, CR LF and LF both end
// lines, everything from the first ";" is dropped, a line without "~" is
// skipped; the id is the trimmed text before the first "~", the text the
// trimmed rest. False for the whole text when an id is not a number, a text
// is empty, the text is not UTF-8 or larger than 4 MB.
bool ParseCommandTextLines(std::string_view text, std::vector<std::pair<int32_t, std::string>>& lines);

// The names and hints tables, loaded on first use (with the overrides of
// the active language pack).
TCommandTextTable& CommandNames();
TCommandTextTable& CommandHints();
// Loads the language pack's override files again (after the pack changed).
void ReloadCommandOverrides();

// The target of "Previous"/"Next" browsing (4225, 4226): 0 find, 1 graphic,
// 2 heading, 3 section, 4 page, 5 field, 6 hyperlink, 7 bookmark, 8 footnote,
// 9 endnote, 10 repetition, 11 overlong sentence.
extern int32_t BrowseTarget;

// Flags of GetCommandName.
inline constexpr uint32_t kNameWithHotKey = 1;  // "name (hot key)"
inline constexpr uint32_t kNameNoFallback = 2;  // empty instead of "Unknown command"
std::string GetCommandName(int32_t id, uint32_t flags = 0);

// The display text of the command's first hot key; empty when it has none.
std::string GetHotKeyText(int32_t id);

// The sentence part for the reason that the last availability question
// left ("the active document was opened as read-only"); empty when it left
// none.
std::string GetDisabledReasonText();
// The text of a reason code.
std::string ReasonText(int32_t reason);

// The rich hint of a command in the hint markup ("^b" bold, "^d" normal,
// "^p" paragraph, "^C"/"^D" colour, "^A" colour off). The help topic found
// at the end of the hint text ("#n") is stored in *helpTopic (0 for none).
std::string BuildCommandHint(int32_t id, int32_t* helpTopic = nullptr);

}  // namespace vlx
