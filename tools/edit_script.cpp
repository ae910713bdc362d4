// Edit scripts: reading the lines, building the parameter records of each
// document command from readable keys, and running them through
// TDoc::Perform.

#include "tools/edit_script.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>

#include "document/command_entry.h"
#include "document/content_stream.h"
#include "document/document.h"
#include "document/field.h"
#include "document/field_index.h"
#include "document/field_instructions.h"
#include "document/layout/doc_form.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/lists.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/table_geometry.h"
#include "document/undo_steps.h"
#include "editing/editing_state.h"
#include "editing/field_operations.h"
#include "editing/insert_commands.h"
#include "editing/paste.h"
#include "editing/selection_commands.h"
#include "editing/table_cells.h"
#include "editing/table_sort.h"
#include "foundation/format.h"
#include "foundation/settings.h"
#include "foundation/tab_tables.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "graphics/format_attributes.h"
#include "graphics/style_sheets.h"

namespace vlx {

// Runs a text script of select, perform, undo and redo lines on a document. The TEditScript
// constructor splits and checks the lines first, so a malformed one is reported before the
// document is touched; Run then executes the stored lines in order. For a perform line, the entry
// in Commands() gives the accepted keys and the function that turns the options into a parameter
// record and hands it to TDoc::Perform through TRun. Helpers report trouble as EBadLine without a
// line number, and the constructor and Run turn that into an EEditScript with one.
EEditScript::EEditScript(int32_t line, const std::string& message)
    : Exception(Format("line %d: %s", {line, message})), Line(line) {}

namespace {

// A wrong value or a line that cannot run; the caller adds the line number.
class EBadLine final : public Exception {
public:
    using Exception::Exception;
};

// Marked noreturn so that functions with a result, such as HalfPoints and InstructionField, can
// end in a call to it without a return statement.
[[noreturn]] void Bad(const std::string& message) { throw EBadLine(message); }

// ---- values ----

enum class TKind : uint8_t {
    Int,     // a signed whole number
    Bool,    // 0 or 1
    Points,  // points with at most one decimal of .5: stored as half points
    Colour,  // #RRGGBB, auto or none
    Text,    // any text
    Choice,  // one of the names of the key
    List,    // whole numbers separated by commas
    Tabs,    // tab stops: positions with an optional alignment letter, or none
    Style,   // a style's name or index
};

// A name as the script writes it, compared exactly and with case, and the number that stands for
// it in the parameters.
struct TChoice {
    const char* Name;
    int32_t Value;
};

// Succeeds only if the whole text is one number that fits 32 bits: "12x" leaves a rest behind, an
// empty text has no digits, and 3000000000 overflows. std::from_chars takes no leading plus, so
// one is removed first and "+5" gives 5.
bool ParseInt(std::string_view text, int32_t& value) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

int32_t IntValue(std::string_view text) {
    int32_t value = 0;
    if (!ParseInt(text, value)) Bad("\"" + std::string(text) + "\" is not a whole number");
    return value;
}

// "10" gives 20 and "10.5" gives 21. The part before the dot must be a number by itself, so ".5"
// is refused, and after the dot only a single 0 or 5 passes.
int32_t HalfPoints(std::string_view text) {
    const size_t dot = text.find('.');
    const int32_t whole = IntValue(text.substr(0, dot));
    // Checked before doubling, so the result is at most 200001 and cannot overflow.
    if (whole < 0 || whole > 100000) Bad("a size of \"" + std::string(text) + "\" points is out of range");
    if (dot == std::string_view::npos) return whole * 2;
    const std::string_view fraction = text.substr(dot + 1);
    if (fraction == "0") return whole * 2;
    if (fraction == "5") return whole * 2 + 1;
    Bad("a size is given in whole or half points, not \"" + std::string(text) + "\"");
}

// COLORREF order: red in the low byte.
int32_t ColourValue(std::string_view text) {
    // The two words map to marker values of their own and skip the hex parsing below.
    if (text == "auto") return kAutoColor;
    if (text == "none") return kNoHighlight;
    if (text.size() != 7 || text[0] != '#') Bad("a colour is #RRGGBB, auto or none, not \"" + std::string(text) + "\"");
    uint32_t rgb = 0;
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + 7, rgb, 16);
    // Parsing stops at the first character that is not a hex digit, so the end has to be compared
    // as well: "#12G456" stops at the G without setting an error.
    if (error != std::errc() || end != text.data() + 7)
        Bad("a colour is #RRGGBB, auto or none, not \"" + std::string(text) + "\"");
    // Red and blue change places while green stays in the middle: #FF8000 is read as 0xFF8000 and
    // returned as 0x0080FF.
    return int32_t((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
}

// The parts are views into the given text and must not outlive it. Empty parts are kept: "1,,2"
// gives three parts and an empty text gives one, so a caller that parses numbers refuses both
// instead of silently skipping a gap.
std::vector<std::string_view> SplitCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    for (size_t from = 0;;) {
        const size_t comma = text.find(',', from);
        parts.push_back(text.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
        if (comma == std::string_view::npos) return parts;
        from = comma + 1;
    }
}

std::vector<int32_t> ListValue(std::string_view text) {
    std::vector<int32_t> values;
    // Since SplitCommas returns at least one part and IntValue refuses an empty one, a list that
    // gets through here has at least one number.
    for (const std::string_view part : SplitCommas(text)) values.push_back(IntValue(part));
    return values;
}

// "1440", "2880r": left, c centre, r right, d decimal, b bar.
std::vector<uint32_t> TabsValue(std::string_view text) {
    std::vector<uint32_t> stops;
    // "none" gives an empty list of stops. RunFormatTabs treats that differently from a missing
    // key: an empty table is set, rather than no table being passed.
    if (text == "none") return stops;
    for (std::string_view part : SplitCommas(text)) {
        int32_t alignment = kTabLeft;
        if (!part.empty() && std::strchr("lcrdb", part.back())) {
            // The place of the letter in "lcrdb" is the alignment number, so the order of the
            // letters matters. "2880r" gives alignment 2 and leaves "2880" as the position; a part
            // without a letter keeps kTabLeft.
            alignment = int32_t(std::strchr("lcrdb", part.back()) - "lcrdb");
            part.remove_suffix(1);
        }
        const int32_t position = IntValue(part);
        // The position is checked before it is packed with the alignment into a single word.
        if (position < kMinTabPosition || position > kMaxPageSize)
            Bad(Format("a tab stop at %d twips lies outside the page", {position}));
        stops.push_back(PackTabStop(position, alignment, 0));
    }
    if (int32_t(stops.size()) > MaxTabStops) Bad(Format("a paragraph takes at most %d tab stops", {MaxTabStops}));
    return stops;
}

// ---- keys ----

struct TKey {
    const char* Name;
    TKind Kind;
    int32_t Target = 0;  // the attribute or record value the key sets
    // Read for the kind Choice, by CheckValue and TArgs::Choice; keys of other kinds leave it
    // empty. It is a view, so it has to refer to a table that lives as long as the key.
    std::span<const TChoice> Choices = {};
};

constexpr TChoice kScripts[] = {{"normal", 0}, {"super", 1}, {"sub", 2}};
constexpr TChoice kAlignments[] = {{"left", 0}, {"centre", 1}, {"right", 2}, {"justify", 3}};
// The 1 of "box" is not a border value by itself: ParFormatOf replaces it with the result of
// BoxBorders.
constexpr TChoice kBorderChoices[] = {{"none", 0}, {"box", 1}};
// The values are character attributes; step-font-size passes the chosen one to its command as the
// attribute to step.
constexpr TChoice kStepAttrs[] = {{"size", kCharSize}, {"spacing", kCharSpacing}, {"offset", kCharVerticalOffset}};
constexpr TChoice kDirections[] = {{"up", -1}, {"down", 1}};
constexpr TChoice kCases[] = {{"layout", 0}, {"upper", 1},    {"lower", 2},
                              {"invert", 3}, {"sentence", 4}, {"heading", 5}};
constexpr TChoice kWraps[] = {{"inline", 0}, {"top-bottom", 1}, {"square", 2},
                              {"none", 3},   {"tight", 4},      {"through", 5}};
constexpr TChoice kWrapSides[] = {{"both", 0}, {"left", 1}, {"right", 2}, {"larger", 3}};
constexpr TChoice kPageNumberStyles[] = {
        {"decimal", 0}, {"lower-letter", 1}, {"upper-letter", 2}, {"lower-roman", 3}, {"upper-roman", 4}};
constexpr TChoice kOrderMoves[] = {
        {"forward", kShapeForward}, {"backward", kShapeBackward}, {"front", kShapeToFront}, {"back", kShapeToBack}};
// The single choice only serves the check of the value; RunLockSelection looks at whether the key
// is present and does not read the number.
constexpr TChoice kUnlock[] = {{"all", 1}};
constexpr TChoice kNoteKinds[] = {{"footnote", 1}, {"endnote", 2}};
constexpr TChoice kRowAlignments[] = {{"left", 0}, {"centre", 1}, {"right", 2}};
constexpr TChoice kCellAlignments[] = {{"top", 0}, {"centre", 1}, {"bottom", 2}};
constexpr TChoice kCellDeletions[] = {{"up", 0}, {"left", 1}, {"rows", 2}, {"table", 3}};

// The character attributes by readable name; the size in points.
constexpr TKey kCharKeys[] = {
        {"font", TKind::Text, kCharFont},
        {"size", TKind::Points, kCharSize},
        {"bold", TKind::Bool, kCharBold},
        {"italic", TKind::Bool, kCharItalic},
        {"strike", TKind::Bool, kCharStrike},
        {"double-strike", TKind::Bool, kCharDoubleStrike},
        {"underline", TKind::Int, kCharUnderline},
        {"underline-colour", TKind::Colour, kCharUnderlineColor},
        {"small-caps", TKind::Bool, kCharSmallCaps},
        {"caps", TKind::Bool, kCharAllCaps},
        {"shadow", TKind::Bool, kCharShadow},
        {"outline", TKind::Bool, kCharOutline},
        {"emboss", TKind::Bool, kCharEmboss},
        {"engrave", TKind::Bool, kCharEngrave},
        {"colour", TKind::Colour, kCharColor},
        {"highlight", TKind::Colour, kCharHighlight},
        {"script", TKind::Choice, kCharVerticalScript, kScripts},
        {"scale", TKind::Int, kCharScale},
        {"spacing", TKind::Int, kCharSpacing},
        {"offset", TKind::Int, kCharVerticalOffset},
        {"kerning", TKind::Points, kCharKerning},
        {"language", TKind::Int, kCharLanguage},
};

// The paragraph attributes by readable name, in twips where they measure.
constexpr TKey kParKeys[] = {
        {"first-indent", TKind::Int, kParFirstIndent},
        {"left-indent", TKind::Int, kParLeftIndent},
        {"right-indent", TKind::Int, kParRightIndent},
        {"line-spacing", TKind::Int, kParLineSpacing},
        {"line-rule", TKind::Int, kParLineRule},
        {"align", TKind::Choice, kParAlignment, kAlignments},
        {"keep-with-next", TKind::Bool, kParKeepWithNext},
        {"keep-together", TKind::Bool, kParKeepTogether},
        {"page-break-before", TKind::Bool, kParPageBreakBefore},
        {"widow-control", TKind::Bool, kParWidowControl},
        {"no-hyphenation", TKind::Bool, kParNoHyphenation},
        {"space-before", TKind::Int, kParSpaceBefore},
        {"space-after", TKind::Int, kParSpaceAfter},
        {"contextual-spacing", TKind::Bool, kParContextualSpacing},
        {"no-line-numbers", TKind::Bool, kParNoLineNumbers},
        {"outline-level", TKind::Int, kParOutlineLevel},
        {"list-level", TKind::Int, kParListLevel},
        {"borders", TKind::Choice, kParBorders, kBorderChoices},
        {"shading", TKind::Colour, kParShading},
};

// The page record: values by index; the byte fields as Target - 1000.
constexpr int32_t kByteField = 1000;
// One table serves two kinds of storage. RunPageSettings takes a Target of kByteField or more as a
// byte field and anything below as a value index, so the value indexes must stay below 1000.
constexpr TKey kPageKeys[] = {
        {"width", TKind::Int, kPageWidth},
        {"height", TKind::Int, kPageHeight},
        {"margin-left", TKind::Int, kMarginLeft},
        {"margin-right", TKind::Int, kMarginRight},
        {"margin-top", TKind::Int, kMarginTop},
        {"margin-bottom", TKind::Int, kMarginBottom},
        {"header", TKind::Int, kHeaderDistance},
        {"footer", TKind::Int, kFooterDistance},
        {"line-number-step", TKind::Int, kLineNumberStep},
        {"line-number-distance", TKind::Int, kLineNumberDistance},
        {"line-number-start", TKind::Int, kLineNumberStart},
        {"line-number-restart", TKind::Int, kLineNumberRestart},
        {"landscape", TKind::Bool, kByteField + kPageOrientationByte},
        {"mirror-margins", TKind::Bool, kByteField + kMirrorMarginsByte},
        {"odd-even-headers", TKind::Bool, kByteField + kOddEvenHeadersByte},
        {"title-page", TKind::Bool, kByteField + kTitlePageByte},
        {"suppress-endnotes", TKind::Bool, kByteField + kSuppressEndnotesByte},
};

// The order must match the fields array in RunDocumentProperties, which pairs the two by position;
// a key added in just one of them would write into the wrong property.
constexpr TKey kPropKeys[] = {
        {"title", TKind::Text},   {"subject", TKind::Text},  {"author", TKind::Text},   {"manager", TKind::Text},
        {"company", TKind::Text}, {"category", TKind::Text}, {"keywords", TKind::Text}, {"comments", TKind::Text},
};

// The keys have no Target because RunFormatShapes reads each by its name. When order= is given it
// takes effect alone, and the scaling, wrapping and description keys on the same line are not
// read.
constexpr TKey kShapeKeys[] = {
        {"shapes", TKind::List},
        {"order", TKind::Choice, 0, kOrderMoves},
        {"scale-x", TKind::Int},
        {"scale-y", TKind::Int},
        {"wrap", TKind::Choice, 0, kWraps},
        {"wrap-side", TKind::Choice, 0, kWrapSides},
        {"description", TKind::Text},
};

// ---- commands ----

class TRun;
class TArgs;

struct TCommand {
    const char* Name;
    uint8_t Code;
    // A command may join several tables, as format-style-list does with its own keys and the
    // character and paragraph ones. KeyOf searches them in this order, so the first table wins if
    // a name occurs twice.
    std::vector<std::span<const TKey>> Keys;
    // Called when the line runs, after CheckPerform has accepted the form of the options. Whatever
    // depends on the document, such as a style name or a shape number, is checked in here.
    void (*Run)(TRun& run, const TArgs& args);
    const char* Needs = nullptr;  // a key the command cannot do without
};

// The options of one perform line, checked against its command's keys.
class TArgs {
public:
    TArgs(const TCommand& command, const TEditScriptLine& line) : Command(command), Line(line) {}

    // Both members are references: the command lives in the static table of Commands() and the
    // line in the script, and each has to outlast this object.
    const TCommand& Command;
    const TEditScriptLine& Line;

    // The first match wins, so size=10 size=12 is read as 10. The pointer leads into the line's
    // own options, and null means that the key was not given.
    const std::string* Find(std::string_view name) const {
        for (const auto& [key, value] : Line.Options)
            if (key == name) return &value;
        return nullptr;
    }
    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    // Also used for Bool keys, whose text CheckValue has limited to 0 and 1.
    int32_t Int(std::string_view name, int32_t otherwise) const {
        const std::string* v = Find(name);
        return v ? IntValue(*v) : otherwise;
    }
    int32_t Choice(std::string_view name, int32_t otherwise) const {
        const std::string* v = Find(name);
        if (!v) return otherwise;
        // An option that is present was matched against this command's keys by CheckPerform, so
        // KeyOf finds the key here and the loop below finds the name.
        const TKey* key = KeyOf(Command, name);
        for (const TChoice& c : key->Choices)
            if (*v == c.Name) return c.Value;
        return otherwise;
    }
    // A missing key and an empty value both give an empty string; callers for which the two differ
    // ask Has as well.
    std::u16string Text(std::string_view name) const {
        const std::string* v = Find(name);
        return v ? Utf8ToUtf16(*v) : std::u16string();
    }

    // Static because CheckPerform needs it while it is still filling the line's options, before
    // any TArgs exists.
    static const TKey* KeyOf(const TCommand& command, std::string_view name) {
        for (const std::span<const TKey> keys : command.Keys)
            for (const TKey& key : keys)
                if (name == key.Name) return &key;
        return nullptr;
    }
};

// Checks the form of a value; names (fonts, styles) are looked up when
// the line runs.
void CheckValue(const TKey& key, const std::string& value) {
    // The parsers are called for their errors alone and their results are dropped; the Run
    // functions parse the same text again. A wrong value is thus reported while the script is
    // read, before any line has run.
    switch (key.Kind) {
        case TKind::Int: IntValue(value); break;
        case TKind::Bool:
            if (value != "0" && value != "1") Bad(std::string(key.Name) + " is 0 or 1, not \"" + value + "\"");
            break;
        case TKind::Points: HalfPoints(value); break;
        case TKind::Colour: ColourValue(value); break;
        case TKind::Text:
        case TKind::Style: break;
        case TKind::Choice: {
            // The names are collected during the search, so that a value matching none of them can
            // be answered with the full list of choices.
            std::string names;
            for (const TChoice& c : key.Choices) {
                if (value == c.Name) return;
                names += (names.empty() ? "" : ", ") + std::string(c.Name);
            }
            Bad(std::string(key.Name) + " is one of " + names + ", not \"" + value + "\"");
        }
        case TKind::List: ListValue(value); break;
        case TKind::Tabs: TabsValue(value); break;
    }
}

// A perform line at work: the document, and the selection it reads.
class TRun {
public:
    explicit TRun(TDoc& doc) : Doc(doc) {}
    TDoc& Doc;

    // What data, flags, arg and value mean depends on the command code, and pointers to records
    // travel through them as plain integers. Most callers pass the address of a local, which lives
    // only until the Run function returns; the few that hand over ownership release a unique_ptr
    // first.
    void Perform(uint8_t code, intptr_t data = 0, int32_t flags = 0, intptr_t arg = 0, intptr_t value = 0) {
        Doc.Perform(code, data, 0, flags, arg, value);
    }

    // The first and last paragraph of all the selected ranges, or the
    // caret's paragraph.
    std::pair<int32_t, int32_t> SelectedPars() const {
        if (!Doc.HasSelection()) return {Doc.Caret.Par, Doc.Caret.Par};
        // The starting values lose against those of the first range. A selection from paragraph 2
        // to offset 0 of paragraph 5 gives 2 and 4, and the result spans any gaps between several
        // ranges.
        int32_t first = INT32_MAX, last = -1;
        for (const TDocRange& r : Doc.Selection->Ranges()) {
            first = std::min(first, r.Start.Par);
            // A range that ends at the start of a paragraph does not take it.
            last = std::max(last, r.End.Offset == 0 && r.End.Par > r.Start.Par ? r.End.Par - 1 : r.End.Par);
        }
        return {first, last};
    }

    // A number is tried before a name, so a style whose name is itself a whole number can be
    // reached only by its index. -1 passes without a lookup; other numbers must be valid indexes
    // in the document's styles.
    int32_t StyleIndex(std::string_view text) const {
        int32_t index = 0;
        if (ParseInt(text, index)) {
            if (index != -1 && !Doc.Styles.ValidIndex(index)) Bad(Format("there is no style %d", {index}));
            return index;
        }
        index = Doc.Styles.IndexOfStyle(Utf8ToUtf16(text));
        if (index < 0) Bad("there is no style \"" + std::string(text) + "\"");
        return index;
    }
};

// The character attributes of the keys given, the others undefined.
TCharFormat CharFormatOf(const TArgs& args) {
    // Starting from undefined values is what lets a command or a merge tell attributes to change
    // from those to leave alone, so an attribute gets a value only when its key is on the line.
    TCharFormat format = UndefinedCharFormat();
    for (const TKey& key : kCharKeys) {
        const std::string* v = args.Find(key.Name);
        if (!v) continue;
        switch (key.Kind) {
            case TKind::Text:
                // The format stores the handle of a registered font, not its name, so the name is
                // looked up when the line runs and not when the script is read.
                format[key.Target] = int32_t(FontManager().FindRegFont(Utf8ToUtf16(*v), 1)->Handle);
                break;
            case TKind::Points: format[key.Target] = HalfPoints(*v); break;
            case TKind::Colour: format[key.Target] = ColourValue(*v); break;
            case TKind::Choice: format[key.Target] = args.Choice(key.Name, 0); break;
            // Covers both Int and Bool keys, as the text of a Bool is already known to be 0 or 1.
            default: format[key.Target] = IntValue(*v); break;
        }
    }
    return format;
}

// A box of single lines, 3/4 point wide.
int32_t BoxBorders() {
    TBorderSet set;
    InitBorderSet(set);
    // Relies on the four sides from kBorderLeft to kBorderBottom having consecutive numbers; what
    // lies outside them keeps the values of InitBorderSet.
    for (int32_t side = kBorderLeft; side <= kBorderBottom; ++side) {
        // The width is in twentieths of a point: 15 / 20 is the 3/4 point.
        set.Sides[side].Width = 15;
        set.Sides[side].Style = 1;
    }
    // A paragraph format holds a single number for its borders, so the whole set is interned and
    // that number returned.
    return InternBorderSet(set);
}

TParFormat ParFormatOf(const TArgs& args) {
    TParFormat format = UndefinedParFormat();
    for (const TKey& key : kParKeys) {
        const std::string* v = args.Find(key.Name);
        if (!v) continue;
        int32_t value = 0;
        switch (key.Kind) {
            // For shading, "none" has to become -1; ColourValue would return kNoHighlight, which
            // is the marker used for character highlighting.
            case TKind::Colour: value = *v == "none" ? -1 : ColourValue(*v); break;
            case TKind::Choice: value = args.Choice(key.Name, 0); break;
            default: value = IntValue(*v); break;
        }
        // The key yields just 0 or 1, which is exchanged here for the interned border set, or for
        // 0 when the borders are to go.
        if (key.Target == kParBorders) value = value ? BoxBorders() : 0;
        SetParAttr(format, key.Target, value);
    }
    return format;
}

void RunPageSettings(TRun& run, const TArgs& args) {
    TPageParams page;
    // Clears the record before the keys are read, so a field without a key reaches the command
    // with the cleared value and not with leftover memory.
    ClearPageParams(page);
    for (const TKey& key : kPageKeys) {
        if (!args.Has(key.Name)) continue;
        const int32_t value = args.Int(key.Name, 0);
        // The byte fields carry an offset in Target that must come off before the write; the rest
        // index the record directly.
        if (key.Target >= kByteField)
            page.SetByteAt(key.Target - kByteField, uint8_t(value));
        else
            page[key.Target] = value;
    }
    run.Perform(kCmdPageSettings, reinterpret_cast<intptr_t>(&page));
}

void RunFormatParagraph(TRun& run, const TArgs& args) {
    const TParFormat format = ParFormatOf(args);
    // The format goes in as arg, whereas page-settings passes its record as data. Each command
    // reads its record from a fixed position, so the zeros in front must stay.
    run.Perform(kCmdFormatParagraph, 0, 0, reinterpret_cast<intptr_t>(&format));
}

void RunFormatFont(TRun& run, const TArgs& args) {
    const TCharFormat format = CharFormatOf(args);
    run.Perform(kCmdFormatFont, 0, 0, reinterpret_cast<intptr_t>(&format));
}

void RunStepFontSize(TRun& run, const TArgs& args) {
    // data names the attribute and value the step; without any keys the line raises the character
    // size by one step.
    run.Perform(kCmdStepFontSize, args.Choice("attr", kCharSize), 0, 0, args.Int("step", 1));
}

void RunFormatTabs(TRun& run, const TArgs& args) {
    // Marks that no table was given, so a line with default= alone leaves this marker in place,
    // while stops=none goes through the branch below and yields an empty table.
    int32_t table = TFormatTabsOperation::kNoTabTable;
    if (const std::string* v = args.Find("stops")) {
        TTabTable stops;
        for (const uint32_t stop : TabsValue(*v)) AddTabStopWord(stops, stop);
        // Sorted before the table is looked up, so 2880,1440 and 1440,2880 lead to the same table.
        SortTabStops(stops);
        table = TabManager().FindOrAddTable(stops);
    }
    run.Perform(kCmdFormatTabs, args.Int("default", run.Doc.DefaultTabStop), 0, 0, table);
}

void RunResetFormat(TRun& run, const TArgs& args) {
    // The sense is turned round: paragraph=1 passes 0, and paragraph=0 or no key passes 1.
    run.Perform(kCmdResetFormat, 0, 0, args.Int("paragraph", 0) ? 0 : 1);
}

void RunStepParagraphAttr(TRun& run, const TArgs& args) {
    const int32_t mode = args.Int("mode", 0);
    // CheckValue knows this key just as a whole number, so the range is tested here, when the line
    // runs.
    if (mode < 0 || mode > 7) Bad("mode is 0 to 7");
    run.Perform(kCmdStepParagraphAttr, args.Int("step", 360), 0, mode);
}

void RunApplyStyle(TRun& run, const TArgs& args) {
    // Find cannot return null here: the command's entry names "style" as the key it needs, and
    // CheckPerform has refused lines without it.
    run.Perform(kCmdApplyStyle, run.StyleIndex(*args.Find("style")), 0, 0, args.Int("with-formats", 0));
}

// The document's style sheet with one style changed or added: the keys
// of the character and paragraph formats give its new attributes.
void RunFormatStyleList(TRun& run, const TArgs& args) {
    // The edits below go to the style list of this record, and the command receives the record as
    // a whole. Until it is released further down, an error such as an unknown base style frees it
    // automatically.
    auto info = std::make_unique<TFormatStyleListInfo>(run.Doc.Styles);
    TStyleList& styles = *info->Styles;
    const std::u16string name = args.Text("style");
    int32_t index = styles.IndexOfStyle(name);
    if (index < 0) {
        TStyle* style = styles.AddNewStyle(nullptr);
        style->Name = name;
        style->DisplayName = name;
        index = style->Index();
        // The new style gets its own entry, with -1 because it has no former index in the
        // document.
        info->OldIndex.push_back(-1);
        // A new style under a built-in style's name is that built-in style.
        StyleManager().IdentifyBuiltInStyles(styles);
    }
    TStyle& style = *styles.Style(index);
    // base= and next= are looked up in the document's own styles, not in the edited list. A style
    // that this very line adds therefore cannot be named there.
    if (args.Has("base")) styles.SetBaseStyle(index, run.StyleIndex(*args.Find("base")));
    if (args.Has("next")) style.NextStyle = run.StyleIndex(*args.Find("next"));
    // CharFormatOf leaves everything without a key undefined, so the merge changes the given
    // attributes and the style keeps its others.
    MergeCharFormat(style.CharFormat, CharFormatOf(args));
    TParFormat par = ParFormatOf(args);
    // The style slot is made undefined before the merge, so that a style's own paragraph format
    // does not take on a style reference from it.
    SetParAttr(par, kParStyle, kUndefined32);
    MergeParFormat(style.ParFormat, par);
    info->MarkChanged(index);
    // Ownership passes to the command. After ECommandNotAvailable the record comes back to this
    // function and is deleted; any other exception leaves it with the command, and deleting it
    // here too would free it twice.
    TFormatStyleListInfo* raw = info.release();
    try {
        run.Perform(kCmdFormatStyleList, reinterpret_cast<intptr_t>(raw));
    } catch (const ECommandNotAvailable&) {
        // Refused before anything ran: the record is still ours.
        delete raw;
        throw;
    }
}

void RunUpdateStyle(TRun& run, const TArgs& args) {
    // Without style= the command gets -1 in place of an index.
    const int32_t style = args.Has("style") ? run.StyleIndex(*args.Find("style")) : -1;
    run.Perform(kCmdUpdateStyle, style, 0, 0, args.Int("apply", 0));
}

// Text with "\n" as paragraph breaks, as a content stream: tabs become tab
// characters, and each paragraph ends in its paragraph mark, then the break.
void RunInsertText(TRun& run, const TArgs& args) {
    const std::u16string text = args.Text("text");
    TMemory stream;
    int32_t breaks = 0;
    size_t from = 0;
    // The loop runs one step past the last character so that the text after the last tab or break
    // is also written. For "a", tab, "b", newline, "c" the stream gets a, a tab character, b, a
    // paragraph mark with a break, then c, and breaks ends as 1.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\n' && text[i] != u'\t') continue;
        stream.AppendWideString(std::u16string_view(text).substr(from, i - from));
        from = i + 1;
        // At the end there is no separator to handle, and text[i] below must not be reached with
        // this index.
        if (i == text.size()) break;
        if (text[i] == u'\t') {
            AppendCodeEscape(stream, kEscSpecialChar, kCharTab);
            continue;
        }
        // The mark closes the paragraph and so has to come before the break that starts the next
        // one.
        AppendCodeEscape(stream, kEscSpecialChar, kCharParEnd);
        AppendStreamBreak(stream, nullptr);
        ++breaks;
    }
    // The command is told the number of paragraph breaks along with the stream, so the count has
    // to agree with the breaks appended above; tabs are not counted.
    run.Perform(kCmdInsertTextAtCaret, reinterpret_cast<intptr_t>(&stream), 0, 0, breaks);
}

void RunTypeText(TRun& run, const TArgs& args) {
    const std::u16string text = args.Text("text");
    // This command gets plain character units without the escapes that RunInsertText writes, so a
    // newline has no form here as a paragraph break.
    if (text.find(u'\n') != std::u16string::npos) Bad("type-text takes no paragraph breaks: use insert-text");
    TMemory units;
    units.AppendWideString(text);
    run.Perform(kCmdTypeText, reinterpret_cast<intptr_t>(&units));
}

void RunDeleteText(TRun& run, const TArgs&) {
    if (!run.Doc.HasSelection()) Bad("delete-text needs a selection");
    // The command gets a copy, so it is not reading the document's own selection while it removes
    // the text. The pooled holder keeps the copy alive until Perform has returned.
    TPooledFragment selection(CloneFragment(*run.Doc.Selection));
    run.Perform(kCmdDeleteText, reinterpret_cast<intptr_t>(selection.get()));
}

void RunReplaceText(TRun& run, const TArgs& args) {
    // Without a selection both ends are the caret, so an empty range is replaced and the text
    // simply goes in. With several ranges only the current one is used.
    TDocRange range{run.Doc.Caret, run.Doc.Caret};
    if (run.Doc.HasSelection()) range = *run.Doc.Selection->CurrentRange();
    TMemory units;
    units.AppendWideString(args.Text("text"));
    // The two ends travel separately, the start as data and the end as value, and both point into
    // the same local range.
    run.Perform(kCmdReplaceText, reinterpret_cast<intptr_t>(&range.Start), 0, reinterpret_cast<intptr_t>(&units),
                reinterpret_cast<intptr_t>(&range.End));
}

void RunParagraphRange(TRun& run, const TArgs& args) {
    const auto [first, last] = run.SelectedPars();
    // Shared by join-paragraphs, split-paragraphs and sort-paragraphs, which is why the code comes
    // from the command. Only the sort has a descending key; for the other two the argument is 0.
    run.Perform(args.Command.Code, first, 0, args.Int("descending", 0), last);
}

void RunMoveParagraphs(TRun& run, const TArgs& args) { run.Perform(kCmdMoveParagraphs, args.Choice("direction", 1)); }

void RunChangeCase(TRun& run, const TArgs& args) {
    // keep-selection is passed as the flag value 2, not as 1, because the parameter is a set of
    // flags.
    run.Perform(kCmdChangeCase, 0, args.Int("keep-selection", 0) ? 2 : 0, args.Choice("kind", 1));
}

void RunDefaultLanguage(TRun& run, const TArgs& args) {
    run.Perform(kCmdChangeDefaultLanguage, args.Int("language", 0));
}

void RunSectionBreak(TRun& run, const TArgs& args) {
    // The break is changed at the last selected paragraph, or at the caret's when nothing is
    // selected.
    run.Perform(kCmdChangeSectionBreak, run.SelectedPars().second, 0, 0, args.Int("kind", 0));
}

// Page numbering of the selected sections (or the caret's): the style and
// the first number (-1, the default, continues from the section before).
void RunPageNumbering(TRun& run, const TArgs& args) {
    TPageNumbering numbering;
    numbering.NumberStyle = uint8_t(args.Choice("style", 0));
    numbering.Start = args.Int("start", -1);
    run.Perform(kCmdSetPageNumbering, reinterpret_cast<intptr_t>(&numbering));
}

// An envelope section at the caret; "\n" in the addresses ends a line.
void RunInsertEnvelope(TRun& run, const TArgs& args) {
    auto lines = [](std::u16string text) {
        std::u16string out;
        // Each newline becomes a carriage return and line feed, so "A\nB" in the script reaches
        // the command as two lines with that ending.
        for (const char16_t c : text) out += c == u'\n' ? std::u16string(u"\r\n") : std::u16string(1, c);
        return out;
    };
    const std::u16string address = lines(args.Text("address"));
    const std::u16string sender = lines(args.Text("sender"));
    // A missing sender= passes 0, while sender="" passes an empty string, so the command can tell
    // the two apart.
    run.Perform(kCmdInsertEnvelope, reinterpret_cast<intptr_t>(&address), 0, args.Int("reuse", 0),
                args.Has("sender") ? reinterpret_cast<intptr_t>(&sender) : 0);
}

void RunHyphenation(TRun& run, const TArgs& args) {
    // Starts from the document's present options, and each key falls back to the value already
    // there; a line that gives just zone= leaves the other three as they were.
    THyphOptions options = run.Doc.HyphOptions;
    options.Auto = uint8_t(args.Int("auto", options.Auto));
    options.Capitals = uint8_t(args.Int("capitals", options.Capitals));
    options.Zone = args.Int("zone", options.Zone);
    options.Limit = args.Int("limit", options.Limit);
    run.Perform(kCmdHyphenationOptions, reinterpret_cast<intptr_t>(&options));
}

void RunFormatPicture(TRun& run, const TArgs& args) { run.Perform(kCmdFormatPicture, args.Int("depth", 0)); }

void RunDocumentProperties(TRun& run, const TArgs& args) {
    // Changes are made to a copy, and the whole record is passed. Properties without a key go back
    // with their old text, while an empty value clears one.
    TDocProps props = run.Doc.Props;
    std::u16string* const fields[] = {&props.Title,   &props.Subject,  &props.Author,   &props.Manager,
                                      &props.Company, &props.Category, &props.Keywords, &props.Comments};
    for (size_t i = 0; i < std::size(kPropKeys); ++i)
        if (args.Has(kPropKeys[i].Name)) *fields[i] = args.Text(kPropKeys[i].Name);
    run.Perform(kCmdDocumentProperties, reinterpret_cast<intptr_t>(&props));
}

// Locks the selection, or with unlock=all removes every locked range.
void RunLockSelection(TRun& run, const TArgs& args) {
    if (!args.Has("unlock")) {
        run.Perform(kCmdLockSelection);
        return;
    }
    // The locked ranges are collected completely before the command runs, so their removal cannot
    // disturb the walk over the document's fields.
    TList locks;
    for (int32_t i = 0; i < run.Doc.Fields.Count; ++i)
        if (run.Doc.Fields.Item(i)->Class == kFieldLocked) locks.Add(run.Doc.Fields.Item(i));
    if (locks.Count == 0) Bad("there is no locked range");
    run.Perform(kCmdLockSelection, reinterpret_cast<intptr_t>(&locks));
}

// Makes drop caps (kind, lines, distance; values left out stay as they
// are on an existing drop cap) at the selection or caret, or with
// remove=1 removes the ones there.
void RunSetDropCaps(TRun& run, const TArgs& args) {
    if (args.Int("remove", 0)) {
        // Performing the command without a request is what removes the drop caps; the other keys
        // on the line are not read then.
        run.Perform(kCmdSetDropCaps);
        return;
    }
    TDropCapRequest request;
    // The kKeep values are markers for "not given". They reach the request for every key left out,
    // which allows a line to change, say, only the number of lines.
    request.Kind = uint8_t(args.Int("kind", TDropCapRequest::kKeep8));
    request.Lines = uint8_t(args.Int("lines", TDropCapRequest::kKeep8));
    request.Distance = int16_t(args.Int("distance", TDropCapRequest::kKeep16));
    const std::u16string font = args.Text("font");
    // An empty font name counts as none: font="" and a missing key both pass 0.
    run.Perform(kCmdSetDropCaps, 0, 0, reinterpret_cast<intptr_t>(&request),
                font.empty() ? 0 : reinterpret_cast<intptr_t>(&font));
}

// ---- hyperlinks ----
// A link to an address, a bookmark or both, with an optional screen tip,
// over the selection or over the shown text.
void RunInsertHyperlink(TRun& run, const TArgs& args) {
    std::u16string instruction;
    // All the pieces are combined into one field instruction first; parts that were not given go
    // in as empty strings.
    BuildHyperlinkField(args.Text("address"), args.Text("bookmark"), args.Text("tip"), instruction);
    const std::u16string shown = args.Text("text");
    // The shown text is passed only if its key is present, because without it the link goes over
    // the selection.
    run.Perform(kCmdInsertHyperlink, reinterpret_cast<intptr_t>(&instruction), 0,
                args.Has("text") ? reinterpret_cast<intptr_t>(&shown) : 0);
}

void RunNoteSeparator(TRun& run, const TArgs& args) { run.Perform(kCmdSetNoteSeparator, args.Int("flags", 0)); }

// ---- footnotes and endnotes ----
void RunInsertNote(TRun& run, const TArgs& args) {
    TInsertNote_Options options;
    options.NoteKind = uint8_t(args.Choice("kind", 1));
    options.CustomMark = args.Text("mark");
    run.Perform(kCmdInsertNote, reinterpret_cast<intptr_t>(&options));
}

// The selection's notes, or with all every note of the document.
void RunConvertNotes(TRun& run, const TArgs& args) {
    if (!args.Int("all", 0)) {
        // No list means the notes of the selection; with all=1 the note fields of the whole
        // document are gathered below and passed explicitly.
        run.Perform(kCmdConvertNotes);
        return;
    }
    TList blocks;
    for (TField* f : run.Doc.Fields)
        if (f->Class == kFieldNoteText) blocks.Add(f);
    if (blocks.Count == 0) Bad("there is no note");
    run.Perform(kCmdConvertNotes, reinterpret_cast<intptr_t>(&blocks));
}

// A table of contents at the caret (or the one there replaced).
void RunGenerateToc(TRun& run, const TArgs& args) {
    TTOC_Options options;
    // Falls back to the default that the options record sets for itself, so the number of levels
    // is defined in one place.
    options.Levels = args.Int("levels", options.Levels);
    options.StyleList = args.Text("styles");
    options.UseOutlineLevels = args.Int("outline", 1) != 0;
    options.PageNumbers = args.Int("page-numbers", 1) != 0;
    // The presence of leader= switches the right-aligned numbers on, whatever its value: leader=0
    // still turns them on, with 0 as the value.
    options.RightNumbers = args.Has("leader");
    options.RightNumberValue = args.Int("leader", 0);
    options.Bookmark = args.Text("bookmark");
    options.Separator = args.Text("title");
    // Derived from the text, so title="" and a missing title both mean that there is none.
    options.HasSeparator = !options.Separator.empty();
    options.Regenerate = args.Int("regenerate", 0) != 0;
    run.Perform(kCmdGenerateToc, reinterpret_cast<intptr_t>(&options));
}

// For commands that work from the document's state alone; it needs nothing but the code, so one
// function serves many entries of the table.
void RunPlain(TRun& run, const TArgs& args) { run.Perform(args.Command.Code); }

// ---- paste, copying fragments, symbols, files ----
// The RTF of a file pasted as a block, in one of the paste variants.
void RunPasteRtf(TRun& run, const TArgs& args) {
    const std::string name = Utf16ToUtf8(args.Text("file"));
    // Opened when the line runs, not when the script is checked, so a missing file is reported
    // after the earlier lines have taken effect. Binary mode keeps the bytes unchanged on
    // platforms that translate line ends.
    std::ifstream in(name, std::ios::binary);
    if (!in) Bad("cannot read \"" + name + "\"");
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    TMemory block;
    block.AssignData(bytes.data(), int32_t(bytes.size()));
    TPasteData data;
    data.Source = kPasteRtfBlock;
    // The paste data only points at the block, so the block has to stay alive until Perform
    // returns.
    data.Data = &block;
    data.Command = args.Choice("mode", kPastePlain);
    data.Options = uint8_t(args.Int("at-caret", 0) ? kPasteAtCaret : 0);
    run.Perform(kCmdPaste, reinterpret_cast<intptr_t>(&data));
}

void RunInsertFile(TRun& run, const TArgs& args) {
    TPasteData data;
    data.Source = kPasteFromFile;
    data.Name = args.Text("file");
    data.FileFormat = args.Int("format", 7);
    run.Perform(kCmdPaste, reinterpret_cast<intptr_t>(&data));
}

void RunInsertSymbol(TRun& run, const TArgs& args) {
    const std::u16string font = args.Text("font");
    // The font name is passed by address only when the key is there; otherwise the command gets 0
    // and no font name.
    run.Perform(kCmdInsertSymbol, args.Int("code", 0), 0, args.Has("font") ? reinterpret_cast<intptr_t>(&font) : 0);
}

// The selection copied (or moved) to a paragraph and offset.
void RunCopyFragment(TRun& run, const TArgs& args) {
    if (!run.Doc.HasSelection()) Bad("copy-fragment needs a selection");
    TPooledFragment selection(CloneFragment(*run.Doc.Selection));
    TFragmentRequest request;
    // The request holds a plain pointer into the pooled copy, so the copy has to outlive the call
    // to Perform.
    request.Selection = selection.get();
    // par= is used as a paragraph index of the whole document, unlike the positions of a select
    // line, which count from the start of their story.
    request.Drop = TDocPos{args.Int("par", 0), args.Int("offset", 0), 0, 0};
    // Two separate flag bits, so move and text-only can be combined; both together give 0x2400.
    request.Flags = (args.Int("move", 0) ? 0x2000 : 0) | (args.Int("text-only", 0) ? 0x400 : 0);
    run.Perform(kCmdCopyOrMoveFragment, reinterpret_cast<intptr_t>(&request));
}

// The shapes by their index in the document (the selected shapes when none
// are named), with new properties or a move in the drawing order.
void RunFormatShapes(TRun& run, const TArgs& args) {
    std::vector<TShape*> shapes;
    if (const std::string* v = args.Find("shapes")) {
        for (const int32_t i : ListValue(*v)) {
            // The number of shapes is known only when the line runs, so the list is checked
            // against the document here; a negative index is refused as well.
            if (i < 0 || i >= run.Doc.Shapes.Count) Bad(Format("there is no shape %d", {i}));
            shapes.push_back(run.Doc.Shapes.Item(i));
        }
    } else {
        for (int32_t i = 0; i < run.Doc.SelectedShapes.Count; ++i) shapes.push_back(run.Doc.SelectedShapes.Item(i));
    }
    if (shapes.empty()) Bad("format-shapes needs shapes= or selected shapes");
    if (args.Has("order")) {
        // The last argument tells the command how to read arg: with kFormatShapesOrder it is the
        // chosen move itself, with kFormatShapesProps a pointer to the property records.
        run.Perform(kCmdFormatShapes, reinterpret_cast<intptr_t>(&shapes), 0, args.Choice("order", 0),
                    kFormatShapesOrder);
        return;
    }
    std::vector<TShapeProps> props;
    // Builds one record per shape in the same order as shapes, so the two lists match by position.
    // Each starts as a copy of the shape's properties, and only the keys given replace values.
    for (TShape* shape : shapes) {
        TShapeProps p = shape->Props;
        p.ScaleX = args.Int("scale-x", p.ScaleX);
        p.ScaleY = args.Int("scale-y", p.ScaleY);
        p.WrapType = args.Choice("wrap", p.WrapType);
        p.WrapSide = args.Choice("wrap-side", p.WrapSide);
        if (args.Has("description")) p.Description = args.Text("description");
        props.push_back(std::move(p));
    }
    run.Perform(kCmdFormatShapes, reinterpret_cast<intptr_t>(&shapes), 0, reinterpret_cast<intptr_t>(&props),
                kFormatShapesProps);
}

// The rows of the selection (the caret's row without one) in the table of
// the first of them; none outside tables.
std::vector<TTableRow*> RowsToFormat(const TDoc& doc, int32_t& tablePar) {
    std::vector<TTableRow*> rows;
    for (TTableRow* row : SelectedRows(doc)) {
        // The first selected row settles which table is meant. Later rows are tested against it,
        // and those of another table are left out. tablePar is written only if there is a row, so
        // callers must check for an empty result first.
        if (rows.empty())
            tablePar = TableFirstPar(doc, row->Range.Start.Par);
        else if (!SameTable(doc, tablePar, row->Range.Start.Par))
            continue;
        rows.push_back(row);
    }
    return rows;
}

void RunFormatRows(TRun& run, const TArgs& args) {
    TFormatRowsParams request;
    // The call also fills request.TablePar through its reference parameter.
    const std::vector<TTableRow*> rows = RowsToFormat(run.Doc, request.TablePar);
    if (rows.empty()) Bad("format-rows needs the caret or the selection in a table");
    // Owns the new row records until the command is done. The request holds plain pointers to
    // them, which stay valid while this vector grows because only the unique_ptrs move, not the
    // records.
    std::vector<std::unique_ptr<TTableRow>> formats;
    for (TTableRow* row : rows) {
        auto format = std::make_unique<TTableRow>();
        // Each format starts as a copy of its row, so keys left out keep the values of that row
        // even where the selected rows differ.
        CopyRowRecord(*format, *row);
        format->Alignment = args.Choice("align", format->Alignment);
        format->LeftEdge = args.Int("left-edge", format->LeftEdge);
        format->HeightRule = args.Int("height", format->HeightRule);
        format->NoBreak = uint8_t(args.Int("no-break", format->NoBreak));
        format->HeaderRow = uint8_t(args.Int("header-row", format->HeaderRow));
        if (args.Has("cell-valign"))
            for (int32_t c = 0; c < CellCountOf(*format); ++c)
                format->Cells[c].VerticalAlignment = uint8_t(args.Choice("cell-valign", 0));
        request.Rows.push_back(row->Handle);
        // The pointer has to be taken before the unique_ptr is moved on the next line. Rows and
        // NewFormats grow together and match by position.
        request.NewFormats.push_back(format.get());
        formats.push_back(std::move(format));
    }
    // -1 marks that cell-align was not given, as 0 already stands for left.
    request.CellAlignment = args.Choice("cell-align", -1);
    request.Pos = run.Doc.Caret;
    run.Perform(kCmdFormatRows, reinterpret_cast<intptr_t>(&request), args.Int("normalize", 0));
}

void RunTableFixUp(TRun& run, const TArgs&) {
    const int32_t par = run.SelectedPars().first;
    if (!IsTablePar(run.Doc, par)) Bad("table-fix-up needs the caret or the selection in a table");
    // The command is given the first paragraph of the row, so the caret may be in any cell of it.
    run.Perform(kCmdTableFixUp, RowFirstPar(run.Doc, par));
}

// Tab in a table: from the cell of the selection's start.
void RunNextCell(TRun& run, const TArgs&) {
    const int32_t par = run.SelectedPars().first;
    if (!IsTablePar(run.Doc, par)) Bad("next-cell needs the caret or the selection in a table");
    run.Perform(kCmdNextCellOrNewRow, par);
}

void RunInsertTable(TRun& run, const TArgs& args) {
    // The row count travels as data and the column count as value, with join between them as the
    // flags.
    run.Perform(kCmdInsertTable, args.Int("rows", 1), args.Int("join", 0), 0, args.Int("columns", 1));
}

void RunInsertCells(TRun& run, const TArgs& args) { run.Perform(kCmdInsertCells, args.Int("down", 0)); }

// A column at a border of the caret's table, as a click on the border's
// handle asks for it.
void RunInsertColumnAt(TRun& run, const TArgs& args) {
    const int32_t par = run.SelectedPars().first;
    if (!IsTablePar(run.Doc, par)) Bad("insert-column-at needs the caret or the selection in a table");
    // The command takes no parameters for the place and reads it from the editing state, so this
    // must be set before Perform. x= is the place of the border, and both handles start as
    // kNoHandle.
    EditingState(run.Doc).TableInsertState = TTableInsertState{0, par, args.Int("x", 0), kNoHandle, kNoHandle};
    run.Perform(kCmdInsertRowOrColumnAt);
}
// ---- merging, splitting and deleting cells ----
void RunSplitCells(TRun& run, const TArgs& args) {
    // Keys left out fall back to the dimensions the program keeps for splitting cells, so the
    // result of a bare split-cells depends on what was kept there.
    const TSplitDimensions kept = SplitDimensions();
    run.Perform(kCmdSplitCells, args.Int("columns", kept.Columns), 0, 0, args.Int("rows", kept.Rows));
}

void RunDeleteCells(TRun& run, const TArgs& args) { run.Perform(kCmdDeleteCells, args.Choice("kind", 0)); }

// The separator of a conversion between text and tables: "paragraphs",
// "tabs", "commas" or one character.
uint16_t SeparatorArg(const TArgs& args, uint16_t otherwise) {
    // Returns the caller's own default when the key is missing: text-to-table passes 9 for tabs
    // and table-to-text passes 0.
    if (!args.Has("separator")) return otherwise;
    const std::u16string v = args.Text("separator");
    // Paragraphs are given as the number 2, while 9 and 44 are the character codes of tab and
    // comma; any other single character is passed by its code as well, so ";" gives 59.
    if (v == u"paragraphs") return 2;
    if (v == u"tabs") return 9;
    if (v == u"commas") return 44;
    // The size counts UTF-16 units, so a character that needs a surrogate pair has size 2 and is
    // refused, which keeps the result within 16 bits.
    if (v.size() != 1) Bad("separator= takes paragraphs, tabs, commas or one character");
    return uint16_t(v[0]);
}

void RunTextToTable(TRun& run, const TArgs& args) {
    run.Perform(kCmdTextToTable, args.Int("columns", 2), 0, SeparatorArg(args, 9), args.Int("rows", 1));
}

void RunTableToText(TRun& run, const TArgs& args) { run.Perform(kCmdTableToText, SeparatorArg(args, 0)); }

// The columns and break kinds of the selected sections; what is not given
// stays as each section has it.
void RunFormatSections(TRun& run, const TArgs& args) {
    TSectionFormat values;
    // Zero can be a real setting, so missing keys are passed as markers for "keep"; the gap
    // instead falls back to the value the record starts with.
    values.ColumnCount = args.Int("columns", kKeepSectionValue);
    values.EqualColumns = args.Int("equal", kKeepSectionValue);
    values.ColumnGap = args.Int("gap", values.ColumnGap);
    values.ColumnLine = args.Int("line", kKeepSectionValue);
    values.BreakKind = args.Int("break", kKeepBreakKind);
    run.Perform(kCmdApplySectionFormat, 0, 0, reinterpret_cast<intptr_t>(&values));
}

void RunAssignSectionFormat(TRun& run, const TArgs& args) {
    run.Perform(kCmdAssignSectionFormat, args.Int("target", 0), 0, 0, args.Int("source", 0));
}

// Sorting table rows: the keys and the case option are kept for later
// sorts, as the Sort Rows dialog keeps them.
void RunSortTableRows(TRun& run, const TArgs& args) {
    if (const std::string* v = args.Find("keys")) {
        const std::vector<int32_t> columns = ListValue(*v);
        if (columns.empty() || columns.size() > size_t(kSortKeyCount)) Bad("keys are one to three column numbers");
        // Slots without a column stay 0, which is why 0 is refused as a column number. keys=2,-1
        // gives {2, -1, 0}: column 2 ascending, then column 1 descending.
        std::array<int8_t, kSortKeyCount> keys = {0, 0, 0};
        for (size_t k = 0; k < columns.size(); ++k) {
            // Tested before the narrowing to int8_t below, which could turn a larger number into a
            // different, valid-looking column.
            if (columns[k] == 0 || columns[k] < -kMaxRowCells || columns[k] > kMaxRowCells)
                Bad("a key is a column number from 1 to 63, negative for descending");
            keys[k] = int8_t(columns[k]);
        }
        // Stored only after each number has passed, so a bad list leaves the kept keys as they
        // were. Without keys= the sort goes by the keys kept from before.
        TableSortKeys().Keys = keys;
    }
    // The option outlives the line, so it is touched only when the key is present;
    // case-sensitive=0 clears the bit explicitly.
    if (args.Has("case-sensitive")) {
        if (args.Int("case-sensitive", 0))
            GeneralOptions.FlagsDOff |= kFlagsDOffSortCaseSensitive;
        else
            GeneralOptions.FlagsDOff &= ~kFlagsDOffSortCaseSensitive;
    }
    run.Perform(kCmdSortTableRows);
}

// ---- fields and bookmarks ----

// The instruction fields of the document in document order: fields=
// and field= count them from 0.
TField* InstructionField(TDoc& doc, int32_t n) {
    // The loop below relies on the first IndexedCount fields being in document order, so the index
    // is brought up to date before counting.
    doc.RebuildFieldIndex();
    for (int32_t i = 0, k = 0; i < doc.FieldIndex().IndexedCount; ++i) {
        TField* f = doc.Fields.Item(i);
        // k rises only for instruction fields, because k++ is not evaluated when the class
        // differs. With a bookmark followed by two instruction fields, number 0 is the second
        // field and number 1 the third.
        if (f->Class == kFieldInstruction && k++ == n) return f;
    }
    // A negative number also ends here, as k never equals it.
    Bad(Format("there is no field %d", {n}));
}

// Keeps the order and any repeats of the written list. Without fields= the result is empty, and
// the commands that use it receive an empty list.
std::vector<TField*> InstructionFields(TDoc& doc, const TArgs& args) {
    std::vector<TField*> fields;
    if (const std::string* v = args.Find("fields"))
        for (const int32_t n : ListValue(*v)) fields.push_back(InstructionField(doc, n));
    return fields;
}

void RunBookmarkByName(TRun& run, const TArgs& args) {
    const std::u16string name = args.Text("name");
    // Serves both insert-bookmark and remove-bookmark; the code of the command decides which.
    run.Perform(args.Command.Code, reinterpret_cast<intptr_t>(&name));
}

// A new instruction (field=) or a bookmark's new name (bookmark=).
void RunEditFieldText(TRun& run, const TArgs& args) {
    TField* field = nullptr;
    // bookmark= takes precedence, and field= is then not read. With neither key the first
    // instruction field, number 0, is edited.
    if (args.Has("bookmark")) {
        field = run.Doc.FieldIndex().FindBookmark(args.Text("bookmark"));
        if (!field) Bad("there is no such bookmark");
    } else {
        field = InstructionField(run.Doc, args.Int("field", 0));
    }
    const std::u16string text = args.Text("text");
    run.Perform(kCmdEditFieldText, reinterpret_cast<intptr_t>(field), 0, reinterpret_cast<intptr_t>(&text));
}

// An empty field of the kind at the caret, its instruction text= or the
// kind's keyword.
void RunInsertFieldAtCaret(TRun& run, const TArgs& args) {
    const int32_t kind = args.Int("kind", 0);
    // The kind is narrowed to eight bits below, so a number outside 0 to 255 would otherwise
    // silently become another kind.
    if (kind < 0 || kind > 255) Bad("the field kind is not known");
    std::unique_ptr<TField> field = CreateFieldOfType(uint8_t(kind));
    field->Text = args.Has("text") ? args.Text("text") : FieldInstruction(uint8_t(kind), u"");
    // The command takes over the field, which is why it is released here, unlike the records that
    // other Run functions keep as locals.
    run.Perform(kCmdInsertFieldAtCaret, reinterpret_cast<intptr_t>(field.release()));
}

void RunInsertFieldOfKind(TRun& run, const TArgs& args) {
    const std::u16string switches = args.Text("switches");
    run.Perform(kCmdInsertFieldOfKind, args.Int("kind", 0), 0,
                args.Has("switches") ? reinterpret_cast<intptr_t>(&switches) : 0);
}

void RunRemoveFields(TRun& run, const TArgs& args) {
    TList list;
    // The numbers are turned into field pointers before anything is removed, so each counts in the
    // document as it stood at the start of the line.
    for (TField* f : InstructionFields(run.Doc, args)) list.Add(f);
    run.Perform(kCmdRemoveFields, reinterpret_cast<intptr_t>(&list));
}

void RunSetFieldProps(TRun& run, const TArgs& args) {
    std::vector<TFieldPropsChange> changes;
    const int32_t kind = args.Int("kind", 0);
    if (kind < 0 || kind > 255) Bad("the field kind is not known");
    // Every field listed gets the same kind and the same switches, each in a change record of its
    // own.
    for (TField* f : InstructionFields(run.Doc, args))
        changes.push_back(TFieldPropsChange{f, uint8_t(kind), args.Text("switches")});
    run.Perform(kCmdSetFieldProps, reinterpret_cast<intptr_t>(&changes));
}

// The fields of the kinds listed (else of every kind the program computes)
// in the selection, or in the body and the notes.
void RunUpdateFields(TRun& run, const TArgs& args) {
    TFieldKindSet kinds;
    const std::string* listed = args.Find("kinds");
    if (listed)
        for (const int32_t k : ListValue(*listed)) kinds.Add(k);
    // 0 stands for "no choice made" and is not the same as an empty set, so the set is passed only
    // when kinds= was given.
    run.Perform(kCmdUpdateFields, listed ? reinterpret_cast<intptr_t>(&kinds) : 0);
}

constexpr TKey kBookmarkKeys[] = {{"name", TKind::Text}};
constexpr TKey kFieldTextKeys[] = {{"field", TKind::Int}, {"bookmark", TKind::Text}, {"text", TKind::Text}};
constexpr TKey kFieldAtCaretKeys[] = {{"kind", TKind::Int}, {"text", TKind::Text}};
constexpr TKey kFieldKindKeys[] = {{"kind", TKind::Int}, {"switches", TKind::Text}};
constexpr TKey kFieldListKeys[] = {{"fields", TKind::List}};
constexpr TKey kFieldPropsKeys[] = {{"fields", TKind::List}, {"kind", TKind::Int}, {"switches", TKind::Text}};
constexpr TKey kUpdateFieldKeys[] = {{"kinds", TKind::List}};

// ---- index entries and index generation ----

// An XE field with the instruction at each selected range.
void RunInsertIndexEntry(TRun& run, const TArgs& args) {
    const std::u16string instruction = args.Text("instruction");
    run.Perform(kCmdInsertIndexEntry, reinterpret_cast<intptr_t>(&instruction));
}

// An XE field with the instruction at the first whole-word occurrence of
// the text in each paragraph.
void RunMarkIndexEntries(TRun& run, const TArgs& args) {
    // The command takes two lists that match by position; a script line fills one entry of each.
    const std::vector<std::u16string> texts = {args.Text("text")};
    const std::vector<std::u16string> instructions = {args.Text("instruction")};
    run.Perform(kCmdMarkAllIndexEntries, reinterpret_cast<intptr_t>(&texts), 0,
                reinterpret_cast<intptr_t>(&instructions));
}

// The index at the caret (over the index standing there), "INDEX" without
// an instruction.
void RunGenerateIndex(TRun& run, const TArgs& args) {
    const std::u16string instruction = args.Has("instruction") ? args.Text("instruction") : u"INDEX";
    run.Perform(kCmdGenerateIndex, reinterpret_cast<intptr_t>(&instruction));
}

constexpr TKey kIndexEntryKeys[] = {{"instruction", TKind::Text}};
constexpr TKey kMarkIndexKeys[] = {{"text", TKind::Text}, {"instruction", TKind::Text}};

// ---- lists ----

constexpr TChoice kListKinds[] = {{"bulleted", 0}, {"numbered", 1}, {"outline", 2}};
constexpr TChoice kLabelSizeSteps[] = {{"smaller", -1}, {"larger", 1}};

// The list a line names: list=N, the document's list N; new=KIND, a copy
// of the gallery's first list of that kind added to the document (as the
// list dialog adds the list it made); else the list of the caret's
// paragraph.
TAutoList& ListArgument(TRun& run, const TArgs& args) {
    // The sources are tried in a fixed order: list= first, then new=, then the caret's paragraph,
    // so new= has no effect next to list=.
    TDoc& doc = run.Doc;
    if (args.Has("list")) {
        const int32_t i = args.Int("list", -1);
        if (i < 0 || i >= doc.AutoLists.Count) Bad(Format("there is no list %d", {i}));
        return *doc.AutoLists.Item(i);
    }
    if (args.Has("new")) {
        const int32_t kind = args.Choice("new", 0);
        // The gallery has to be loaded before it is asked for its lists.
        LoadListGallery(false);
        const auto gallery = ListGallery(kind);
        if (gallery.empty()) Bad("the list gallery has no list of that kind");
        // The copy joins the document's lists here, before the command itself is performed, and
        // the reference returned is to the list the document now holds.
        return *doc.AutoLists.Add(CloneAutoList(*gallery.front()));
    }
    const int32_t par = run.SelectedPars().first;
    // A paragraph stores its list as a handle number, with 0 for none, so it is turned back into a
    // pointer. The paragraph index is tested first, and either case without a list ends in the
    // message below.
    TAutoList* list = par >= 0 && par < doc.Pars.Count && doc.Par(par)->Format.List != 0
                              ? HandleTo<TAutoList>(THandle(doc.Par(par)->Format.List))
                              : nullptr;
    if (!list) Bad("name the list with list= or new=, or put the caret in a list");
    return *list;
}

void RunListCommand(TRun& run, const TArgs& args) {
    run.Perform(args.Command.Code, reinterpret_cast<intptr_t>(&ListArgument(run, args)));
}

void RunLabelSize(TRun& run, const TArgs& args) { run.Perform(kCmdChangeListLabelSize, args.Choice("step", 0)); }

// A new definition for a list: the level's start number, first-line and
// left indents, and the single-level switch.
void RunFormatAutoList(TRun& run, const TArgs& args) {
    TAutoList& list = ListArgument(run, args);
    const int32_t level = args.Int("level", 0);
    // The level indexes the Levels array of the definition below, so it must be in range before
    // that.
    if (level < 0 || level >= kListLevelCount) Bad(Format("level is 0 to 8, not %d", {level}));
    // Changes go to a copy, so the list itself stays untouched until the command receives both,
    // the list to change and its new definition.
    std::unique_ptr<TAutoList> definition = CloneAutoList(list);
    TListLevel& l = definition->Levels[level];
    l.StartAt = args.Int("start", l.StartAt);
    // The indents are written only when given, so a level's present values stay without passing
    // through a default.
    if (args.Has("first-indent")) l.LabelParFormat.FirstIndent = int16_t(args.Int("first-indent", 0));
    if (args.Has("left-indent")) l.LabelParFormat.LeftIndent = int16_t(args.Int("left-indent", 0));
    definition->SingleLevel = uint8_t(args.Int("single-level", definition->SingleLevel));
    // The list still belongs to the document and is passed as a plain pointer; the definition is
    // released to the command, which takes it over.
    run.Perform(kCmdFormatAutoList, reinterpret_cast<intptr_t>(&list), 0,
                reinterpret_cast<intptr_t>(definition.release()));
}

constexpr TKey kStepKeys[] = {{"attr", TKind::Choice, 0, kStepAttrs}, {"step", TKind::Int}};
constexpr TKey kTabKeys[] = {{"default", TKind::Int}, {"stops", TKind::Tabs}};
constexpr TKey kResetKeys[] = {{"paragraph", TKind::Bool}};
constexpr TKey kParStepKeys[] = {{"mode", TKind::Int}, {"step", TKind::Int}};
constexpr TKey kApplyStyleKeys[] = {{"style", TKind::Style}, {"with-formats", TKind::Bool}};
constexpr TKey kStyleListKeys[] = {{"style", TKind::Text}, {"base", TKind::Style}, {"next", TKind::Style}};
constexpr TKey kUpdateStyleKeys[] = {{"style", TKind::Style}, {"apply", TKind::Bool}};
constexpr TKey kTextKeys[] = {{"text", TKind::Text}};
constexpr TKey kSortKeys[] = {{"descending", TKind::Bool}};
constexpr TKey kMoveKeys[] = {{"direction", TKind::Choice, 0, kDirections}};
constexpr TKey kCaseKeys[] = {{"kind", TKind::Choice, 0, kCases}, {"keep-selection", TKind::Bool}};
constexpr TKey kLanguageKeys[] = {{"language", TKind::Int}};
constexpr TKey kBreakKeys[] = {{"kind", TKind::Int}};
constexpr TKey kHyphKeys[] = {
        {"auto", TKind::Bool}, {"capitals", TKind::Bool}, {"zone", TKind::Int}, {"limit", TKind::Int}};
constexpr TKey kPictureKeys[] = {{"depth", TKind::Int}};
constexpr TKey kEnvelopeKeys[] = {{"address", TKind::Text}, {"sender", TKind::Text}, {"reuse", TKind::Bool}};
constexpr TKey kPageNumberingKeys[] = {{"style", TKind::Choice, 0, kPageNumberStyles}, {"start", TKind::Int}};
constexpr TKey kLockKeys[] = {{"unlock", TKind::Choice, 0, kUnlock}};
constexpr TKey kDropCapKeys[] = {{"kind", TKind::Int},
                                 {"lines", TKind::Int},
                                 {"distance", TKind::Int},
                                 {"font", TKind::Text},
                                 {"remove", TKind::Bool}};
constexpr TKey kSeparatorKeys[] = {{"flags", TKind::Int}};
constexpr TKey kInsertNoteKeys[] = {{"kind", TKind::Choice, 0, kNoteKinds}, {"mark", TKind::Text}};
constexpr TKey kTocKeys[] = {{"levels", TKind::Int},        {"styles", TKind::Text},    {"outline", TKind::Bool},
                             {"page-numbers", TKind::Bool}, {"leader", TKind::Int},     {"bookmark", TKind::Text},
                             {"title", TKind::Text},        {"regenerate", TKind::Bool}};
constexpr TKey kConvertNoteKeys[] = {{"all", TKind::Bool}};
constexpr TChoice kPasteModes[] = {{"plain", kPastePlain},  {"environment", kPasteAsEnvironment},
                                   {"rows", kPasteNewRows}, {"columns", kPasteNewColumns},
                                   {"cells", kPasteCells},  {"cell-contents", kPasteCellContents}};
constexpr TKey kPasteRtfKeys[] = {
        {"file", TKind::Text}, {"mode", TKind::Choice, 0, kPasteModes}, {"at-caret", TKind::Bool}};
constexpr TKey kInsertFileKeys[] = {{"file", TKind::Text}, {"format", TKind::Int}};
constexpr TKey kInsertSymbolKeys[] = {{"code", TKind::Int}, {"font", TKind::Text}};
constexpr TKey kCopyFragmentKeys[] = {
        {"par", TKind::Int}, {"offset", TKind::Int}, {"move", TKind::Bool}, {"text-only", TKind::Bool}};
constexpr TKey kInsertTableKeys[] = {{"rows", TKind::Int}, {"columns", TKind::Int}, {"join", TKind::Bool}};
constexpr TKey kInsertCellKeys[] = {{"down", TKind::Bool}};
constexpr TKey kBorderKeys[] = {{"x", TKind::Int}};
constexpr TKey kSplitCellKeys[] = {{"columns", TKind::Int}, {"rows", TKind::Int}};
constexpr TKey kDeleteCellKeys[] = {{"kind", TKind::Choice, 0, kCellDeletions}};
constexpr TKey kTextToTableKeys[] = {{"columns", TKind::Int}, {"rows", TKind::Int}, {"separator", TKind::Text}};
constexpr TKey kTableToTextKeys[] = {{"separator", TKind::Text}};
constexpr TKey kFormatSectionsKeys[] = {{"columns", TKind::Int},
                                        {"equal", TKind::Int},
                                        {"gap", TKind::Int},
                                        {"line", TKind::Int},
                                        {"break", TKind::Int}};
constexpr TKey kAssignSectionKeys[] = {{"target", TKind::Int}, {"source", TKind::Int}};
constexpr TKey kSortRowKeys[] = {{"keys", TKind::List}, {"case-sensitive", TKind::Bool}};
constexpr TKey kHyperlinkKeys[] = {
        {"address", TKind::Text}, {"bookmark", TKind::Text}, {"tip", TKind::Text}, {"text", TKind::Text}};
constexpr TKey kListKeys[] = {{"list", TKind::Int}, {"new", TKind::Choice, 0, kListKinds}};
constexpr TKey kLabelSizeKeys[] = {{"step", TKind::Choice, 0, kLabelSizeSteps}};
constexpr TKey kListFormatKeys[] = {{"level", TKind::Int},
                                    {"start", TKind::Int},
                                    {"first-indent", TKind::Int},
                                    {"left-indent", TKind::Int},
                                    {"single-level", TKind::Bool}};
constexpr TKey kRowKeys[] = {
        {"align", TKind::Choice, 0, kRowAlignments},
        {"left-edge", TKind::Int},
        {"height", TKind::Int},
        {"no-break", TKind::Bool},
        {"header-row", TKind::Bool},
        {"cell-valign", TKind::Choice, 0, kCellAlignments},
        {"cell-align", TKind::Choice, 0, kAlignments},
        {"normalize", TKind::Bool},
};

// Every command a script can perform, in code order: its name, code, keys
// and the function that builds its parameters.
const std::vector<TCommand>& Commands() {
    // Built on the first call and not changed afterwards, so the pointers that CommandNamed
    // returns stay valid. Names identify an entry, not codes: paste-rtf and insert-file both use
    // kCmdPaste. A string at the end of an entry is its required key.
    static const std::vector<TCommand> commands = {
            {"page-settings", kCmdPageSettings, {kPageKeys}, RunPageSettings},
            {"format-paragraph", kCmdFormatParagraph, {kParKeys}, RunFormatParagraph},
            {"format-font", kCmdFormatFont, {kCharKeys}, RunFormatFont},
            {"step-font-size", kCmdStepFontSize, {kStepKeys}, RunStepFontSize},
            {"format-brush", kCmdFormatBrush, {}, RunPlain},
            {"shrink-page-count", kCmdShrinkPageCount, {}, RunPlain},
            {"format-tabs", kCmdFormatTabs, {kTabKeys}, RunFormatTabs},
            {"reset-format", kCmdResetFormat, {kResetKeys}, RunResetFormat},
            {"step-paragraph-attr", kCmdStepParagraphAttr, {kParStepKeys}, RunStepParagraphAttr},
            {"apply-style", kCmdApplyStyle, {kApplyStyleKeys}, RunApplyStyle, "style"},
            {"format-style-list",
             kCmdFormatStyleList,
             {kStyleListKeys, kCharKeys, kParKeys},
             RunFormatStyleList,
             "style"},
            {"update-style", kCmdUpdateStyle, {kUpdateStyleKeys}, RunUpdateStyle},
            {"insert-text", kCmdInsertTextAtCaret, {kTextKeys}, RunInsertText},
            {"type-text", kCmdTypeText, {kTextKeys}, RunTypeText},
            {"delete-text", kCmdDeleteText, {}, RunDeleteText},
            {"replace-text", kCmdReplaceText, {kTextKeys}, RunReplaceText},
            {"join-paragraphs", kCmdJoinParagraphs, {}, RunParagraphRange},
            {"split-paragraphs", kCmdSplitParagraphs, {}, RunParagraphRange},
            {"sort-paragraphs", kCmdSortParagraphs, {kSortKeys}, RunParagraphRange},
            {"move-paragraphs", kCmdMoveParagraphs, {kMoveKeys}, RunMoveParagraphs},
            {"change-case", kCmdChangeCase, {kCaseKeys}, RunChangeCase, "kind"},
            {"change-default-language", kCmdChangeDefaultLanguage, {kLanguageKeys}, RunDefaultLanguage, "language"},
            {"change-section-break", kCmdChangeSectionBreak, {kBreakKeys}, RunSectionBreak, "kind"},
            {"assign-section-format", kCmdAssignSectionFormat, {kAssignSectionKeys}, RunAssignSectionFormat},
            {"format-sections", kCmdApplySectionFormat, {kFormatSectionsKeys}, RunFormatSections},
            {"same-as-previous", kCmdToggleSameAsPrevious, {}, RunPlain},
            {"set-page-numbering", kCmdSetPageNumbering, {kPageNumberingKeys}, RunPageNumbering},
            {"insert-envelope", kCmdInsertEnvelope, {kEnvelopeKeys}, RunInsertEnvelope, "address"},
            {"hyphenation-options", kCmdHyphenationOptions, {kHyphKeys}, RunHyphenation},
            {"format-picture", kCmdFormatPicture, {kPictureKeys}, RunFormatPicture, "depth"},
            {"next-cell", kCmdNextCellOrNewRow, {}, RunNextCell},
            {"insert-table", kCmdInsertTable, {kInsertTableKeys}, RunInsertTable, "columns"},
            // lists
            {"apply-list", kCmdApplyList, {kListKeys}, RunListCommand},
            {"remove-list-format", kCmdRemoveListFormat, {}, RunPlain},
            {"remove-list", kCmdRemoveList, {kListKeys}, RunListCommand},
            {"restart-list", kCmdRestartList, {kListKeys}, RunListCommand},
            {"convert-list-to-text", kCmdConvertListToText, {kListKeys}, RunListCommand},
            {"change-list-label-size", kCmdChangeListLabelSize, {kLabelSizeKeys}, RunLabelSize, "step"},
            {"format-auto-list", kCmdFormatAutoList, {kListKeys, kListFormatKeys}, RunFormatAutoList},
            {"format-rows", kCmdFormatRows, {kRowKeys}, RunFormatRows},
            {"merge-cells", kCmdMergeCells, {}, RunPlain},
            {"split-cells", kCmdSplitCells, {kSplitCellKeys}, RunSplitCells},
            {"split-table", kCmdSplitTable, {}, RunPlain},
            {"delete-cells", kCmdDeleteCells, {kDeleteCellKeys}, RunDeleteCells, "kind"},
            {"distribute-rows", kCmdDistributeRowsEvenly, {}, RunPlain},
            {"distribute-columns", kCmdDistributeColumnsEvenly, {}, RunPlain},
            {"insert-column-at", kCmdInsertRowOrColumnAt, {kBorderKeys}, RunInsertColumnAt, "x"},
            {"insert-rows-above", kCmdInsertRowsAbove, {}, RunPlain},
            {"insert-rows-below", kCmdInsertRowsBelow, {}, RunPlain},
            {"insert-columns-left", kCmdInsertColumnsLeft, {}, RunPlain},
            {"insert-columns-right", kCmdInsertColumnsRight, {}, RunPlain},
            {"insert-cells", kCmdInsertCells, {kInsertCellKeys}, RunInsertCells},
            {"table-fix-up", kCmdTableFixUp, {}, RunTableFixUp},
            {"table-to-text", kCmdTableToText, {kTableToTextKeys}, RunTableToText},
            {"text-to-table", kCmdTextToTable, {kTextToTableKeys}, RunTextToTable},
            {"deactivate-hyperlink", kCmdDeactivateHyperlink, {}, RunPlain},
            {"deactivate-hyperlinks", kCmdDeactivateSelectedHyperlinks, {}, RunPlain},
            {"insert-hyperlink", kCmdInsertHyperlink, {kHyperlinkKeys}, RunInsertHyperlink},
            {"hyperlink-texts-to-addresses", kCmdHyperlinkTextsToAddresses, {}, RunPlain},
            {"document-properties", kCmdDocumentProperties, {kPropKeys}, RunDocumentProperties},
            {"lock-selection", kCmdLockSelection, {kLockKeys}, RunLockSelection},
            {"set-drop-caps", kCmdSetDropCaps, {kDropCapKeys}, RunSetDropCaps},
            {"set-note-separator", kCmdSetNoteSeparator, {kSeparatorKeys}, RunNoteSeparator, "flags"},
            {"insert-note", kCmdInsertNote, {kInsertNoteKeys}, RunInsertNote},
            {"convert-notes", kCmdConvertNotes, {kConvertNoteKeys}, RunConvertNotes},
            {"paste-rtf", kCmdPaste, {kPasteRtfKeys}, RunPasteRtf, "file"},
            {"insert-file", kCmdPaste, {kInsertFileKeys}, RunInsertFile, "file"},
            {"insert-symbol", kCmdInsertSymbol, {kInsertSymbolKeys}, RunInsertSymbol, "code"},
            {"copy-fragment", kCmdCopyOrMoveFragment, {kCopyFragmentKeys}, RunCopyFragment, "par"},
            {"start-overtype-multi-selection", kCmdStartOvertypeMultiSelection, {}, RunPlain},
            {"format-shapes", kCmdFormatShapes, {kShapeKeys}, RunFormatShapes},
            {"sort-table-rows", kCmdSortTableRows, {kSortRowKeys}, RunSortTableRows},
            // fields and bookmarks
            {"insert-bookmark", kCmdInsertBookmark, {kBookmarkKeys}, RunBookmarkByName, "name"},
            {"remove-bookmark", kCmdRemoveBookmark, {kBookmarkKeys}, RunBookmarkByName, "name"},
            {"edit-field-text", kCmdEditFieldText, {kFieldTextKeys}, RunEditFieldText, "text"},
            {"remove-toc-field", kCmdRemoveTocField, {}, RunPlain},
            {"generate-toc", kCmdGenerateToc, {kTocKeys}, RunGenerateToc},
            {"insert-field", kCmdInsertFieldAtCaret, {kFieldAtCaretKeys}, RunInsertFieldAtCaret, "kind"},
            {"insert-field-of-kind", kCmdInsertFieldOfKind, {kFieldKindKeys}, RunInsertFieldOfKind, "kind"},
            {"remove-fields", kCmdRemoveFields, {kFieldListKeys}, RunRemoveFields, "fields"},
            {"set-field-props", kCmdSetFieldProps, {kFieldPropsKeys}, RunSetFieldProps, "kind"},
            // field update
            {"update-fields", kCmdUpdateFields, {kUpdateFieldKeys}, RunUpdateFields},
            // index entries and index generation
            {"insert-index-entry", kCmdInsertIndexEntry, {kIndexEntryKeys}, RunInsertIndexEntry, "instruction"},
            {"mark-index-entries", kCmdMarkAllIndexEntries, {kMarkIndexKeys}, RunMarkIndexEntries, "text"},
            {"generate-index", kCmdGenerateIndex, {kIndexEntryKeys}, RunGenerateIndex},
    };
    return commands;
}

// Returns null for an unknown name; the comparison is exact, including case.
const TCommand* CommandNamed(std::string_view name) {
    for (const TCommand& c : Commands())
        if (name == c.Name) return &c;
    return nullptr;
}

// ---- reading lines ----

// Splits a line into words: blanks separate them; a double-quoted part
// (anywhere in a word) keeps its blanks and takes \" \\ \n as escapes.
std::vector<std::string> Words(std::string_view line) {
    // Quotes may start in the middle of a word and do not end it: text="a b"c is the single word
    // text=a bc. An empty pair of quotes still produces an empty word.
    std::vector<std::string> words;
    size_t i = 0;
    while (true) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) return words;
        std::string word;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
            if (line[i] != '"') {
                word += line[i++];
                continue;
            }
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    word += c;
                    continue;
                }
                // A backslash as the last character leaves the loop with closed still false, so it
                // is reported as an open quote.
                if (i >= line.size()) break;
                const char e = line[i++];
                if (e == 'n')
                    word += '\n';
                else if (e == '"' || e == '\\')
                    word += e;
                else
                    Bad(std::string("unknown escape \\") + e + " in quotes");
            }
            if (!closed) Bad("a quote is not closed");
        }
        words.push_back(std::move(word));
    }
}

void CheckPerform(TEditScriptLine& line) {
    if (line.Words.empty()) Bad("perform needs a command name");
    line.Command = line.Words.front();
    const TCommand* command = CommandNamed(line.Command);
    if (!command) Bad("unknown command \"" + line.Command + "\"");
    for (size_t i = 1; i < line.Words.size(); ++i) {
        const std::string& word = line.Words[i];
        // The first equals sign splits the word, so the value may contain more of them: text=a=b
        // sets text to "a=b". An empty value is allowed here, an empty key is not.
        const size_t eq = word.find('=');
        if (eq == std::string::npos || eq == 0) Bad("\"" + word + "\" is not key=value");
        std::string key = word.substr(0, eq);
        const TKey* spec = TArgs::KeyOf(*command, key);
        if (!spec) Bad(line.Command + " has no key \"" + key + "\"");
        // The value is checked before it is stored, which is why the Run functions can parse
        // options again without handling malformed text.
        CheckValue(*spec, word.substr(eq + 1));
        line.Options.emplace_back(std::move(key), word.substr(eq + 1));
    }
    // The words now live in Command and Options, and RunLine uses only those for a perform line.
    line.Words.clear();
    // Tests that the required key is present, not that its value has content, so text="" satisfies
    // it.
    if (command->Needs && std::none_of(line.Options.begin(), line.Options.end(),
                                       [&](const auto& o) { return o.first == command->Needs; }))
        Bad(line.Command + " needs " + command->Needs + "=");
}

// The position of a word is the story's number: ParsePos derives it from the index and DocPosOf
// uses it to name the story in messages. The order must therefore follow the document's numbering
// of stories.
constexpr const char* kStoryWords[] = {"main", "footnotes", "endnotes", "headers"};

// [STORY:]PARAGRAPH:OFFSET; the story and paragraph are checked against
// the document when the line runs.
struct TScriptPos {
    int32_t Story = kStoryMain;
    int32_t Par = 0;
    int32_t Offset = 0;
};

TScriptPos ParsePos(std::string_view word) {
    // The story starts as main, so "3:12" is paragraph 3, offset 12 of the main text, and
    // "footnotes:0:5" is offset 5 in the first paragraph of the footnotes.
    TScriptPos pos;
    std::vector<std::string_view> fields;
    for (size_t from = 0;;) {
        const size_t colon = word.find(':', from);
        fields.push_back(word.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from));
        if (colon == std::string_view::npos) break;
        from = colon + 1;
    }
    if (fields.size() == 3) {
        const auto* it = std::find(std::begin(kStoryWords), std::end(kStoryWords), fields[0]);
        if (it == std::end(kStoryWords))
            Bad("the story \"" + std::string(fields[0]) + "\" is not main, footnotes, endnotes or headers");
        pos.Story = int32_t(it - std::begin(kStoryWords));
        // With the story word gone, the two forms look the same to the check below. Any other
        // number of fields fails there.
        fields.erase(fields.begin());
    }
    if (fields.size() != 2 || !ParseInt(fields[0], pos.Par) || !ParseInt(fields[1], pos.Offset) || pos.Par < 0 ||
        pos.Offset < 0)
        Bad("\"" + std::string(word) + "\" is not a position [story:]paragraph:offset");
    return pos;
}

void CheckLine(TEditScriptLine& line) {
    if (line.Verb == "perform") return CheckPerform(line);
    if (line.Verb == "select") {
        if (line.Words.empty()) Bad("select needs positions or all");
        if (line.Words.size() == 1 && line.Words[0] == "all") return;
        // One position means a caret; more have to come in pairs, a start and an end for each
        // range, so three are refused. RunSelect relies on this when it steps through them by two.
        if (line.Words.size() > 1 && line.Words.size() % 2) Bad("select takes one position or pairs of positions");
        // Parsed only to find errors early; RunSelect parses the words again once it has the
        // document to check them against.
        for (const std::string& word : line.Words) ParsePos(word);
        return;
    }
    if (line.Verb == "undo" || line.Verb == "redo") {
        int32_t count = 1;
        // The count must be at least 1 and written as a whole number; RunLine can then parse it
        // again without looking at the result.
        if (line.Words.size() > 1 || (line.Words.size() == 1 && (!ParseInt(line.Words[0], count) || count < 1)))
            Bad(line.Verb + " takes at most a count of 1 or more");
        return;
    }
    Bad("unknown command \"" + line.Verb + "\": select, perform, undo or redo");
}

// A range may end after a paragraph mark (it takes the mark); a caret
// cannot stand there.
TDocPos DocPosOf(const TDoc& doc, const TScriptPos& p, bool caret) {
    // Script paragraphs count from the start of their story, document paragraphs from the start of
    // the document, so the story's first paragraph is added below.
    const int32_t first = doc.StoryFirstPar(p.Story);
    const int32_t count = doc.StoryParCounts[p.Story];
    if (p.Par >= count)
        Bad(Format("the %s story has %d paragraphs, not %d", {std::string(kStoryWords[p.Story]), count, p.Par + 1}));
    TDocPos pos{};
    MakeDocPos(first + p.Par, p.Offset, pos);
    // With a ParLength of 5 a range may use the offsets 0 to 5, which are the six positions the
    // message speaks of, while a caret may use only 0 to 4.
    if (p.Offset > doc.ParLength(pos.Par))
        Bad(Format("paragraph %d has %d positions, not %d", {p.Par, doc.ParLength(pos.Par) + 1, p.Offset + 1}));
    if (caret && p.Offset == doc.ParLength(pos.Par))
        Bad(Format("%d:%d lies after the paragraph mark: the caret can stand at most at %d:%d",
                   {p.Par, p.Offset, p.Par, p.Offset - 1}));
    return pos;
}

void RunSelect(TDoc& doc, const TEditScriptLine& line) {
    if (line.Words[0] == "all") {
        SelectAll(doc);
        return;
    }
    // Every position is resolved before the selection changes, so one that does not exist leaves
    // the old selection in place.
    std::vector<TDocPos> positions;
    for (const std::string& word : line.Words)
        positions.push_back(DocPosOf(doc, ParsePos(word), line.Words.size() == 1));
    if (positions.size() == 1) {
        // Both ends are the same position, which makes an empty range; caret and anchor are then
        // placed there too.
        doc.SelectRange(positions[0].Par, positions[0].Offset, 0, positions[0].Offset, positions[0].Par);
        doc.Caret = positions[0];
        doc.Anchor = positions[0];
        return;
    }
    for (size_t i = 0; i < positions.size(); i += 2) {
        const TDocPos& a = positions[i];
        const TDocPos& b = positions[i + 1];
        if (doc.StoryOfPar(a.Par) != doc.StoryOfPar(b.Par)) Bad("a range cannot cross from one story into another");
        // From the second range on, the ranges made so far are kept first, and kSelectAddToKept
        // then adds the new one to them. Without both steps each range would replace the one
        // before.
        if (i > 0) doc.KeepSelectionRanges();
        doc.SelectRange(a.Par, a.Offset, i > 0 ? uint32_t(kSelectAddToKept) : 0u, b.Offset, b.Par);
    }
    // The last range as written: the anchor at its first position, the
    // caret at its second.
    doc.Anchor = positions[positions.size() - 2];
    doc.Caret = positions.back();
}

void RunLine(TDoc& doc, const TEditScriptLine& line) {
    if (line.Verb == "select") return RunSelect(doc, line);
    if (line.Verb == "undo" || line.Verb == "redo") {
        int32_t count = 1;
        if (!line.Words.empty()) ParseInt(line.Words[0], count);
        const bool undo = line.Verb == "undo";
        for (int32_t i = 0; i < count; ++i) {
            // Asked again before every step. With three steps available, undo 5 takes back three
            // of them and then fails, and those three stay undone.
            if (undo ? !doc.CanUndo() : !doc.CanRedo())
                Bad(undo ? "there is nothing to undo" : "there is nothing to redo");
            if (undo)
                doc.Undo();
            else
                doc.Redo();
        }
        return;
    }
    // The name was found by CheckPerform when the script was read, and the table does not change,
    // so the result cannot be null here.
    const TCommand& command = *CommandNamed(line.Command);
    TRun run(doc);
    command.Run(run, TArgs(command, line));
}

}  // namespace

// Reads and checks the whole text; the first faulty line throws, so a constructed script holds
// only lines whose form is correct.
TEditScript::TEditScript(std::string_view text) {
    int32_t number = 0;
    for (size_t from = 0; from < text.size();) {
        size_t end = text.find('\n', from);
        // The last line may lack a newline; from then becomes one more than the size, which ends
        // the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(from, end - from);
        from = end + 1;
        // Counted before blank and comment lines are skipped, so the number in an error is the one
        // an editor shows.
        ++number;
        // Removes the carriage return of a file with Windows line ends, which would otherwise
        // become part of the last word.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        TEditScriptLine line;
        line.Number = number;
        line.Text = std::string(raw);
        try {
            std::vector<std::string> words = Words(raw);
            if (words.empty() || words[0].starts_with('#')) continue;
            line.Verb = words[0];
            line.Words.assign(words.begin() + 1, words.end());
            CheckLine(line);
        } catch (const EBadLine& e) {
            throw EEditScript(number, e.what());
        }
        Lines_.push_back(std::move(line));
    }
}

void TEditScript::Run(TDoc& doc) const {
    // Commands are recorded only in a document with a window: one without
    // gets a stand-in window for the run.
    std::unique_ptr<TDocFormBase> window;
    // A document that already has a form keeps it; window then stays null and the restoring object
    // below does nothing.
    if (!doc.Form) {
        window = std::make_unique<TDocFormBase>(doc);
        doc.Form = window.get();
    }
    // Its destructor also runs when a line throws. It is declared after window and so destroyed
    // before it, which means the document lets go of the form before the form is deleted. If the
    // document has been given another form in the meantime, that one stays.
    struct TRestore {
        TDoc& Doc;
        TDocFormBase* Window;
        ~TRestore() {
            if (Window && Doc.Form == Window) Doc.Form = nullptr;
        }
    } restore{doc, window.get()};
    // Nothing is rolled back on an error: the lines before the failing one keep their effect, and
    // the lines after it do not run.
    for (const TEditScriptLine& line : Lines_) {
        try {
            RunLine(doc, line);
        } catch (const EEditScript&) {
            // Passed on unchanged, since it already carries a line number.
            throw;
        } catch (const EBadLine& e) {
            throw EEditScript(line.Number, e.what());
        } catch (const std::exception& e) {
            // Errors from inside the program do not say what was being attempted, so a perform
            // line puts its command name in front.
            const std::string what = line.Verb == "perform" ? line.Command + ": " + e.what() : e.what();
            throw EEditScript(line.Number, what);
        }
    }
}

// The script is read completely before Run starts, so an error of form anywhere in the text leaves
// the document untouched.
void RunEditScript(TDoc& doc, std::string_view text) { TEditScript(text).Run(doc); }

int32_t EditCommandCode(std::string_view name) {
    const TCommand* command = CommandNamed(name);
    // Codes are unsigned bytes, so -1 cannot be mistaken for one.
    return command ? command->Code : -1;
}

std::vector<std::string> EditCommandNames() {
    std::vector<std::string> names;
    // The names come out in the order of the table, copied into strings that the caller owns.
    for (const TCommand& c : Commands()) names.emplace_back(c.Name);
    return names;
}

}  // namespace vlx
