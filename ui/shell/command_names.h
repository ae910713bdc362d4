#pragma once
// Command names, rich hints, hot-key texts and the sentences of the reasons
// why a command is unavailable.
//
// Names and hints are two built-in id-to-text tables (resources/commands/,
// in the layout of ui/framework/text_tables.h), overridden line by line by
// the language pack's "Commands.txt" and "CommandHints.txt".

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/framework/text_tables.h"

namespace vlx {

// One table in its binary layout, with the overrides of a kind.
class TCommandTextTable {
public:
    // The table built from text lines "id~text" (see ParseTextTableLines);
    // ids repeated keep their first text.
    static TCommandTextTable FromText(std::string_view text, int32_t kind = kNoTextOverrides);

    // The override's text, else the table's; empty when neither has one.
    std::string_view Find(int32_t id) const { return LocalizedText(layout, id, kind); }
    int32_t Count() const { return TextTableCount(layout); }
    const std::string& Layout() const { return layout; }

private:
    std::string layout;
    int32_t kind = kNoTextOverrides;
};

// The names and hints tables, loaded on first use (with the overrides of
// the active language pack, LocalizedTextOverrides).
TCommandTextTable& CommandNames();
TCommandTextTable& CommandHints();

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
