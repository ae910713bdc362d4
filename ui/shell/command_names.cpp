/*
 * Turns command ids into the texts the user reads: names, hot key texts, reasons why a command is
 * unavailable, and the full hints. The fixed texts come from three embedded tables that are built
 * together at first use and shared from then on. BuildCommandHint joins them with the present
 * state of the command manager, the target document and the Format Brush, so the same id can give
 * a different hint from one call to the next. Ids that share a name or a hot key are mapped to the
 * owning id before the lookup.
 */
#include "ui/shell/command_names.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "document/document.h"
#include "document/selection_formats.h"
#include "editing/vezare_bank.h"
#include "foundation/folders.h"
#include "foundation/format.h"
#include "foundation/number_format.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "graphics/format_attributes.h"
#include "platform/kernel/resources.h"
#include "ui/shell/commands.h"
#include "ui/shell/hot_key_manager.h"

namespace vlx {

namespace {

// Copies the file by its stored size, so the data needs no terminating NUL. A file that isn't
// embedded gives an empty text rather than an error.
std::string EmbeddedText(const char* path) {
    const platform::TEmbeddedFile* file = platform::FindEmbeddedFile(path);
    return file ? std::string(reinterpret_cast<const char*>(file->Data), file->Size) : std::string();
}

}  // namespace

// ---- the text tables ----

TCommandTextTable TCommandTextTable::FromText(std::string_view text, int32_t kind) {
    // The kind is just stored with the table; the parsing is the same for names, hints and
    // reasons.
    TCommandTextTable table;
    table.layout = BuildTextTable(text);
    table.kind = kind;
    return table;
}

namespace {

// Each embedded text is a temporary that ends with its initializer, so a table has to hold for
// itself whatever it needs later.
struct TTables {
    TCommandTextTable Names = TCommandTextTable::FromText(EmbeddedText("commands/commands.txt"), kCommandTexts);
    TCommandTextTable Hints =
            TCommandTextTable::FromText(EmbeddedText("commands/command_hints.txt"), kCommandHintTexts);
    TCommandTextTable Reasons = TCommandTextTable::FromText(EmbeddedText("commands/reasons.txt"));
};

TTables& Tables() {
    // Built when any of the three tables is first asked for, which avoids depending on the order
    // in which static objects of other source files are set up.
    static TTables tables;
    return tables;
}

}  // namespace

// Hands out the shared table itself and not a copy, so a change made through the reference shows
// in the names and hints built afterwards.
TCommandTextTable& CommandNames() { return Tables().Names; }
TCommandTextTable& CommandHints() { return Tables().Hints; }

// ---- names ----

namespace {

// Indexed by BrowseTarget, so the order is fixed and the number of entries has to match the 0 to
// 11 range that GetCommandName checks.
constexpr const char* kBrowseTargets[] = {"find",     "graphic", "heading",    "section",
                                          "page",     "field",   "hyperlink",  "bookmark",
                                          "footnote", "endnote", "repetition", "overlong sentence"};

// Commands that go by the name of another one. Callers replace the id itself, so the hot key and,
// in a hint, the enabled state are those of the other command too.
int32_t SharedNameId(int32_t id) {
    if (id == 4537) return 4531;
    if (id == 5301) return 5300;
    return id;
}

}  // namespace

// The browse target of "Previous"/"Next" (0..11), a general option.
int32_t BrowseTarget = 0;

// Three ids have names that depend on the program's state; the rest come from the table. With
// BrowseTarget 2, id 4226 gives "Next heading" and 4225 "Previous heading".
std::string GetCommandName(int32_t id, uint32_t flags) {
    id = SharedNameId(id);
    std::string name;
    if (id == 660) {
        name = Portable ? "Install as non-portable" : "Install as portable";
    } else if (id == 4225 || id == 4226) {
        // A stored option outside 0 to 11 falls back to "find" instead of reading past the array.
        const int32_t target = BrowseTarget >= 0 && BrowseTarget <= 11 ? BrowseTarget : 0;
        name = std::string(id == 4225 ? "Previous " : "Next ") + kBrowseTargets[target];
    } else {
        name = std::string(CommandNames().Find(id));
    }
    // Returns before the hot key is added, so neither the empty name nor "Unknown command" is ever
    // followed by a key. Callers that must tell a missing name from a real one pass
    // kNameNoFallback.
    if (name.empty()) return (flags & kNameNoFallback) ? std::string() : std::string("Unknown command");
    if (flags & kNameWithHotKey) {
        // The key follows in parentheses, as in "Name (Ctrl+K)"; a command without a key keeps its
        // plain name.
        const std::string key = GetHotKeyText(id);
        if (!key.empty()) name += " (" + key + ")";
    }
    return name;
}

// ---- hot keys ----

namespace {

// Ids that show the hot key of another command.
int32_t HotKeyOwner(int32_t id) {
    switch (id) {
        case 291: return 290;
        case 7410: return 7200;
        case 206100: return 6160;
        case 209050: return 9060;
        case 212100: return 12060;
        case 212200: return 12080;
        default: return id;
    }
}

}  // namespace

std::string GetHotKeyText(int32_t id) {
    // A command may have several keys; the first one in the manager's list is the one shown. The
    // keys are looked up under the owner's id, so 291 shows the key assigned to 290.
    const std::vector<int32_t> keys = HotKeyManager().GetKeys(HotKeyOwner(id));
    return keys.empty() ? std::string() : HotKeyManager().KeyToText(keys.front());
}

// ---- reasons ----

std::string ReasonText(int32_t reason) {
    // Keeps numbers outside the table's range away from the lookup; they give an empty text, as
    // does a reason without an entry.
    if (reason < 0 || reason >= kReasonCount) return {};
    return std::string(Tables().Reasons.Find(reason));
}

std::string GetDisabledReasonText() {
    // The manager is asked without a command id, so the answer is not tied to a particular
    // command. Callers should read it directly after the IsCommandEnabled call it is meant to
    // explain.
    const uint8_t reason = CommandManager().DisabledReason();
    if (reason == kNoReason) return {};
    std::string text = ReasonText(reason);
    // The headings panel shows all nine levels, no style is selected in the
    // styles panel.
    if (reason == 57 || reason == 59) {
        if (const size_t at = text.find("%d"); at != std::string::npos) text.replace(at, 2, "9");
    } else if (reason == 65 || reason == 66) {
        if (const size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, "Normal");
    }
    return text;
}

// ---- hints ----

namespace {

constexpr const char* kBrushSentence =
        "Since the Format Brush mode is on, this command changes the formatting borne by the Format Brush.";
constexpr const char* kBrushExcluded =
        "This formatting attribute is currently excluded from the Format Brush. The Format Brush will not modify the "
        "corresponding formatting of document text.";

// Chooses the commands whose hint says which paragraphs they would change. An id handled in
// ParagraphMixed has to be accepted here as well, or its sentence is never reached.
bool IsParagraphHintCommand(int32_t id) {
    static constexpr int32_t kIds[] = {9000, 9020, 9040, 9100, 9120, 9170, 9180,  9200,
                                       9220, 9235, 9260, 9285, 9300, 9310, 209050};
    return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds) || (id >= 9080 && id <= 9083) ||
           (id >= 9270 && id <= 9274) || (id >= 9320 && id <= 9322);
}

// The counterpart for character formatting, with the same tie to FontMixed. The last range takes
// every twentieth id: 12320, 12340 and so on up to 12400, but not 12330.
bool IsFontHintCommand(int32_t id) {
    static constexpr int32_t kIds[] = {12000, 12040, 12120, 12140, 12150, 12180,  12200,
                                       12210, 12215, 12220, 12240, 12285, 212100, 212200};
    return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds) || (id >= 12160 && id <= 12171) ||
           (id >= 12320 && id <= 12400 && id % 20 == 0);
}

// The paragraph attribute that a command's mixed-value sentence is about:
// the sentence, and whether the attribute is undefined in the format.
struct TMixed {
    // Stays null for commands that have no such sentence; callers test it before they look at
    // Undefined.
    const char* Sentence = nullptr;
    bool Undefined = false;
};

// An attribute that differs within the selection is stored as undefined. The constant is cast to
// the type of the field, so that both sides are compared with the same width and sign.
TMixed ParagraphMixed(int32_t id, const TParFormat& f) {
    if (id >= 9080 && id <= 9083)
        return {"The selected text contains paragraphs with different align.", f.Alignment == int8_t(kUndefined8)};
    // Line spacing is held in two fields, the value and its rule, and a difference in either one
    // makes it mixed.
    if (id == 9180 || id == 9200 || id == 9220)
        return {"The selected text contains paragraphs with different line spacing.",
                f.LineSpacing == int16_t(kUndefined16) || f.LineRule == int16_t(kUndefined16)};
    switch (id) {
        case 9270:
            return {"The selected text contains both \"keep with next\" and not \"keep with next\" paragraphs.",
                    f.KeepWithNext == int8_t(kUndefined8)};
        case 9271:
            return {"The selected text contains both \"keep lines together\" and not \"keep lines together\" "
                    "paragraphs.",
                    f.KeepTogether == int8_t(kUndefined8)};
        case 9272:
            return {"The selected text contains both \"page break before\" and not \"page break before\" paragraphs.",
                    f.PageBreakBefore == int8_t(kUndefined8)};
        case 9273:
            return {"The selected text contains a mix of paragraphs with and without \"widow/orphan control\".",
                    f.WidowControl == int8_t(kUndefined8)};
        case 9274:
            return {"The selected text contains a mix of paragraphs with and without \"don't add space between "
                    "paragraphs of the same style\".",
                    f.ContextualSpacing == int8_t(kUndefined8)};
        case 9320:
        case 9321:
        case 9322:
            return {"The selected text contains paragraphs with different bullet and/or numbering formatting.",
                    f.List == kUndefined32};
        case 209050:
            return {"The selected text contains paragraphs associated with different styles.",
                    f.Style == int16_t(kUndefined16)};
        default: return {};
    }
}

TMixed FontMixed(int32_t id, const TCharFormat& f) {
    // Character attributes are read by index from the format, so one helper serves all the cases
    // and each names just its attribute and sentence.
    const auto attr = [&](int32_t a, const char* sentence) { return TMixed{sentence, f[a] == kUndefined32}; };
    switch (id) {
        case 212100: return attr(kCharFont, "The selected text contains fragments formatted with different fonts.");
        case 212200:
            return attr(kCharSize, "The selected text contains fragments formatted with different font sizes.");
        case 12120: return attr(kCharBold, "The selected text contains both bold and non-bold fragments.");
        case 12140: return attr(kCharItalic, "The current selection contains both italic and non-italic fragments.");
        case 12160:
            return attr(kCharUnderline, "The selected text contains fragments with different underline formatting.");
        case 12170: return attr(kCharStrike, "The selected text contains both stroke and non-stroke fragments.");
        case 12171:
            return attr(kCharDoubleStrike,
                        "The selected text contains both double-stroke and non-double-stroke fragments.");
        // Both commands work on the one vertical script attribute, so they share a sentence.
        case 12180:
        case 12200:
            return attr(kCharVerticalScript,
                        "The selected text contains both sub-/superscripted and non-sub-/superscripted fragments.");
        case 12210:
            return attr(kCharSmallCaps,
                        "The selected text contains both \"small caps\" and non-\"small caps\" fragments.");
        case 12215:
            return attr(kCharAllCaps, "The selected text contains both \"all caps\" and non-\"all caps\" fragments.");
        case 12285: return attr(kCharShadow, "The selected text contains both shadow and non-shadow fragments.");
        default: return {};
    }
}

}  // namespace

// Builds the hint from front to back: name and hot key, stored text, notes on the present state or
// the reason for being unavailable, and last the help line. helpTopic may be null; otherwise it is
// set to 0 first, so it holds a defined value even when the hint has no topic.
std::string BuildCommandHint(int32_t id, int32_t* helpTopic) {
    id = SharedNameId(id);
    if (helpTopic) *helpTopic = 0;
    TCommandManager& manager = CommandManager();
    // Hints are built for every tooltip and many at a time: the pieces are
    // appended into one buffer.
    std::string_view body = CommandHints().Find(id);
    std::string hint;
    hint.reserve(body.size() + 200);
    hint += "^b";
    hint += GetCommandName(id);
    hint += "^d";
    if (const std::string key = GetHotKeyText(id); !key.empty()) {
        hint += "     ^b^C";
        hint += key;
        hint += "^d";
    }

    int32_t topic = 0;
    // A stored text may end in "#" and a help topic number: "Opens a file. #1200" gives topic 1200
    // and the text "Opens a file." A "#" with nothing or anything but digits behind it stays part
    // of the text. The length limit allows nine digits at most, so std::stoi can't overflow an
    // int32_t.
    if (const size_t hash = body.rfind('#'); hash != std::string_view::npos && hash + 1 < body.size() &&
                                             body.find_first_not_of("0123456789", hash + 1) == std::string_view::npos &&
                                             body.size() - hash <= 10) {
        topic = std::stoi(std::string(body.substr(hash + 1)));
        body = body.substr(0, hash);
        while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
    }
    if (!body.empty()) {
        hint += "^p^p";
        const size_t start = hint.size();
        hint += body;
        // In this command's text "%" stands for the user's decimal separator, so "10%5" reads
        // "10,5" where a comma is used. The search begins at the body, leaving the name and hot
        // key alone, and goes on behind each insertion, so a separator that itself held "%" would
        // not be replaced again.
        if (id == kCmdFontSize) {
            const std::string separator = UserDecimalSeparator();
            for (size_t at = hint.find('%', start); at != std::string::npos; at = hint.find('%', at + separator.size()))
                hint.replace(at, 1, separator);
        }
    }

    TDoc* doc = manager.CommandTargetDocument();
    // Saving the Rodovi Doze: when it is saved by itself.
    if ((id == 180 || id == 220) && doc && VezareBankExists() && doc == &VezareBank().Doc()) {
        const int32_t minutes = LoadSaveOptions.AutoSave;
        hint += "^p^p";
        // An interval of 0 or less means that timed saving is off, and the text then tells how to
        // turn it on.
        hint += minutes > 0
                        ? Format("The Rodovi Doze is automatically saved to file every %d minute(s) and on Vellumix "
                                 "close. To change the Rodovi Doze autosave interval, adjust the \"Safeguard every NN "
                                 "minutes\" option on the \"Load/Save\" tab of the \"Tools | Options...\" dialog.",
                                 {minutes})
                        : std::string(
                                  "The Rodovi Doze is automatically saved to file on Vellumix close. If you enable "
                                  "the \"Safeguard every NN minutes\" option on the \"Load/Save\" tab of the "
                                  "\"Tools | Options...\" dialog, Vellumix would also automatically save the "
                                  "Rodovi Doze to file at specified time interval.");
    }
    if (manager.IsCommandEnabled(id)) {
        const bool brushTool = PointerTools.Mode == kMouseToolFormatBrush;
        // In Format Brush mode a formatting command changes the brush and not the document, but
        // this holds only for the commands that IsBrushFormatCommand accepts. The others keep the
        // usual sentences even while the brush is on.
        const bool brush = brushTool && TCommandManager::IsBrushFormatCommand(id);
        const bool selected = doc && doc->HasSelection();
        // While the brush is already on, 702 gets no extra sentence, as it belongs to neither of
        // the two hint groups below.
        if (id == 702 && !brushTool) {
            hint += selected ? "^p^pPicks up the formatting of the selected text."
                             : "^p^pPicks up the formatting of the text at the caret.";
        } else if (doc && IsParagraphHintCommand(id)) {
            hint += "^p^p";
            hint += brush      ? kBrushSentence
                    : selected ? "Would be applied to the selected paragraphs."
                               : "Would be applied to the current paragraph.";
            // The format examined is the one the command would change: the brush's or that of the
            // current paragraph. An undefined attribute has two meanings, excluded from the brush
            // or differing within the selection, so the sentence is chosen along with the format.
            const TMixed mixed = ParagraphMixed(id, brush ? BrushParRecord().Format : doc->CurParFormat);
            if (mixed.Sentence && mixed.Undefined)
                hint += std::string("^p^p") + (brush ? kBrushExcluded : mixed.Sentence);
        } else if (doc && IsFontHintCommand(id)) {
            hint += "^p^p";
            if (brush)
                hint += kBrushSentence;
            else if (selected)
                hint += "Would be applied to the current selection.";
            else if (manager.Environment.FormatWithoutSelection)
                hint += "Would be applied to the current word because the \"Format without selection\" option is "
                        "checked on the \"Edit\" tab of the \"Tools | Options...\" dialog.";
            else
                hint += "Since there is no selection in the active document, and the \"Format without selection\" "
                        "option is unchecked on the \"Edit\" tab of the \"Tools | Options...\" dialog, this command "
                        "has no immediate effect. New formatting would be automatically applied to any new text you "
                        "type at the current location in the document.";
            // Same choice as for paragraphs: undefined means excluded in the brush's character
            // format and mixed in the document's.
            const TMixed mixed = FontMixed(id, brush ? BrushCharFormat() : doc->CurCharFormat);
            if (mixed.Sentence && mixed.Undefined)
                hint += std::string("^p^p") + (brush ? kBrushExcluded : mixed.Sentence);
        } else if (id == 16190 && manager.IsCommandChecked(id) == 2) {
            hint += "^p^pThe table selection contains a mix of header rows and non-header rows.";
        }
    } else if (!manager.ToolbarCustomizing) {
        // Follows the IsCommandEnabled call above with no other check in between, so the reason
        // read is the one for this command. While toolbars are being customized the reason is left
        // out, and an empty reason adds no sentence.
        if (const std::string reason = GetDisabledReasonText(); !reason.empty())
            hint += "^p^p^DThis command is currently unavailable because " + reason + ".^A";
    }
    // Topic 0 counts as no topic, even when the text ends in "#0": the number is cut off all the
    // same, but no help line is added.
    if (topic > 0) {
        hint += "^p^pPress ^bF1^d for more details.";
        if (helpTopic) *helpTopic = topic;
    }
    return hint;
}

}  // namespace vlx
