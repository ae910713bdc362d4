#pragma once
// Field instructions: the text of a class-0 field, a keyword (HYPERLINK,
// TOC, ...) followed by arguments and switches, as documents carry it. The
// parsers read whatever a document holds and never fail: a missing argument
// reads as empty, an unclosed quote runs to the end of the instruction. The
// builders write what the parsers read back unchanged.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace vlx {

class TStyleList;

// One token after the keyword. A switch is an unquoted token of two
// characters starting with a backslash; a quoted token is always an
// argument, so that a quoted "\l" is a name, not a switch.
struct TInstructionToken {
    std::u16string Text;
    bool Quoted = false;

    bool IsSwitch() const { return !Quoted && Text.size() == 2 && Text[0] == u'\\'; }
    bool IsSwitch(char16_t letter) const { return IsSwitch() && Text[1] == letter; }
};

// Leading spaces and the keyword are skipped; then tokens end at spaces.
// A double quote (U+0022, U+201C or U+201D) at a token's start opens a
// quoted token that the next such quote closes; a quote after text ends
// the token there and opens the next; a backslash before a quote or a
// backslash takes that character literally. Empty tokens are kept only when
// quoted ("" gives an empty argument).
std::vector<TInstructionToken> TokenizeInstruction(std::u16string_view text);
// The same as plain texts.
std::vector<std::u16string> SplitInstruction(std::u16string_view text);

// A backslash before every double quote (U+0022, U+201C, U+201D) and every
// backslash, so that the text reads back as one quoted argument.
void EscapeFieldArgument(std::u16string_view text, std::u16string& result);

// ---- HYPERLINK

// \l and its argument give the bookmark, \o and its argument the screen tip
// (when tip is given); the first other argument is the address. Without a
// bookmark, an address "#name" becomes the bookmark name and no address.
void ParseHyperlinkField(std::u16string_view instr, std::u16string& address, std::u16string& bookmark,
                         std::u16string* tip = nullptr);
// HYPERLINK "address" \l "bookmark" \o "tip"; an address holding "@" but
// neither "//" nor "mailto:" gets "mailto:" in front.
void BuildHyperlinkField(std::u16string_view address, std::u16string_view bookmark, std::u16string_view tip,
                         std::u16string& instr);
// Appends "#" and name when name is not empty.
void AppendUrlAnchor(std::u16string& address, std::u16string_view name);
// The text a hyperlink of the instruction shows when it shows its address:
// the address, and "#" and the bookmark.
std::u16string HyperlinkAddressText(std::u16string_view instr);

// ---- TOC

struct TTOC_Options {
    std::u16string StyleList;      // \t
    int32_t Levels = 3;            // \o "1-n", 1..9
    bool UseOutlineLevels = true;  // \u
    bool PageNumbers = true;       // cleared by \n
    bool RightNumbers = false;     // \r followed by a digit 1..4
    int32_t RightNumberValue = 0;  // that digit - 1, 0..3
    std::u16string Bookmark;       // \b
    bool HasSeparator = false;     // \e: the title
    std::u16string Separator;
    // Not in the instruction: regenerate an existing table with its own
    // instruction; the template file that TOC styles come from.
    bool Regenerate = false;
    std::u16string Template;

    bool operator==(const TTOC_Options&) const = default;
};
void ParseTocField(std::u16string_view instr, TTOC_Options& options);
void BuildTocField(const TTOC_Options& options, std::u16string& instr);

// ---- XE and INDEX

struct TXEOptions {
    std::u16string Text;            // the entry, trimmed
    std::u16string CrossReference;  // \t
    std::u16string Bookmark;        // \r: the page range, trimmed
    std::u16string EntryType;       // \f
    bool Bold = false;              // \b
    bool Italic = false;            // \i

    bool operator==(const TXEOptions&) const = default;
};
void ParseXEField(std::u16string_view instr, TXEOptions& options);

struct TIndexOptions {
    int32_t Columns = 0;       // \c, 0..4
    bool RunIn = false;        // \r
    bool TabLeader = false;    // \e with a tab or an empty argument
    int32_t HeadingValue = 1;  // \y followed by a digit: that digit - 1
    bool Headings = false;     // \h
    int32_t Language = 0;      // \z; 0 becomes the program's default language
    std::u16string EntryType;  // \f
    std::u16string Bookmark;   // \b

    bool operator==(const TIndexOptions&) const = default;
};
void ParseIndexField(std::u16string_view instr, TIndexOptions& options);

// ---- numbers, dates, symbols, references

// The first of "Arabic" (0), "alphabetic" (1), "ALPHABETIC" (2), "roman"
// (3), "ROMAN" (4) found anywhere in the instruction, with case; else
// defaultFormat, 255 meaning 0.
int32_t ParseNumberFormatWord(std::u16string_view instr, int32_t defaultFormat);
// The argument of the last \@ switch; empty when there is none.
void ParseDateFormatSwitch(std::u16string_view instr, std::u16string& picture);
// A date and time in a field's date picture: d dd ddd dddd (day, name),
// ddddd and dddddd (the language's short and long date), M MM MMM MMMM, yy
// yyyy, g (era), h hh H HH m mm s ss, t tt and "AM/PM" or "am/pm" (the
// time mark), text in single quotes ('' is an apostrophe); other characters
// stand for themselves. Only the first kMaxDatePictureLength units of the
// picture count, so the text stays short.
inline constexpr size_t kMaxDatePictureLength = 255;
std::u16string FormatDatePicture(std::u16string_view picture, uint32_t language, const SYSTEMTIME& time);

// The character code of a SYMBOL instruction and its font (after "\f ", in
// double quotes or up to the next space): 63 without any argument, 0 when
// no digits follow the keyword, 63 for a code above 0xFFFF; a code above
// 0xEFFF loses 0xF000 when the font is a registered symbol font.
int32_t ParseSymbolField(std::u16string_view instr, std::u16string& font);
// SYMBOL code \f "font", with " \u" for codes of 128 and above.
void BuildSymbolField(int32_t code, std::u16string_view font, std::u16string& instr);

// What a STYLEREF look-up asks of a style sheet.
class TStyleNameLookup {
public:
    virtual ~TStyleNameLookup() = default;
    // The index of the style with that stored name, case ignored; -1 when
    // none.
    virtual int32_t IndexOfName(std::u16string_view name) const = 0;
    // The stored name of a style.
    virtual std::u16string NameOf(int32_t index) const = 0;
};
// \l (search from the bottom of the page) is the result; \n sets
// numberFlag; the first argument is the style name, cut at its first comma,
// looked up by stored name, else as the translated name of a built-in
// style. style is its index and name its stored name, or -1 and the name
// as written.
bool ParseStyleRefField(const TStyleNameLookup& styles, std::u16string_view instr, int32_t& style, bool& numberFlag,
                        std::u16string& name);
// The same with a document's style sheet.
bool ParseStyleRefField(const TStyleList& styles, std::u16string_view instr, int32_t& style, bool& numberFlag,
                        std::u16string& name);
// \h hyperlink, \p relative position; the first argument is the bookmark.
void ParsePageRefField(std::u16string_view instr, bool& hyperlink, bool& relative, std::u16string& bookmark);
// \h hyperlink, \f the note mark's format; the first argument is the
// bookmark.
void ParseNoteRefField(std::u16string_view instr, bool& hyperlink, bool& markFormat, std::u16string& bookmark);

}  // namespace vlx
