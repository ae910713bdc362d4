// Field instructions: tokens, the parsers of the instructions the program
// understands and the builders of those it writes.

#include "document/field_instructions.h"

#include <algorithm>

#include "foundation/char_classes.h"
#include "foundation/strings.h"
#include "graphics/font_manager.h"
#include "graphics/format_records.h"
#include "graphics/style_sheets.h"
#include "platform/locale/languages.h"
#include "platform/locale/localeinfo.h"

namespace vlx {

namespace {

// Turns field instruction text into options and options back into text. An instruction is split
// once into tokens, and a small walker hands them to the parsers that use it; these reset their
// outputs, react to the switches they know and pull arguments through the walker, so that an
// argument is not mistaken for a name. The SYMBOL parser and the number format look-up scan the
// raw text instead. Builders escape free text in the way the tokenizer undoes, apart from the
// SYMBOL font. Date pictures are rendered run by run with the system's date and time functions.
bool IsQuote(char16_t c) { return c == u'"' || c == 0x201C || c == 0x201D; }

std::u16string_view TrimSpaces(std::u16string_view s) {
    while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
    return s;
}

std::u16string Trimmed(std::u16string_view s) { return std::u16string(TrimSpaces(s)); }

// The digits are plain ASCII, so widening them one by one to char16_t keeps the value.
std::u16string Decimal(int64_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// A decimal number as StrToIntDef reads it: an optional sign and digits,
// nothing else; def for anything else or a value outside 32 bits.
int32_t ParseInt(std::u16string_view s, int32_t def) {
    s = TrimSpaces(s);
    bool negative = false;
    if (!s.empty() && (s[0] == u'-' || s[0] == u'+')) {
        negative = s[0] == u'-';
        s.remove_prefix(1);
    }
    if (s.empty()) return def;
    int64_t value = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') return def;
        value = value * 10 + (c - u'0');
        // Stops once the value passes 2147483648, long before a long row of digits could overflow
        // int64_t. That one unit above INT32_MAX is let through because a minus sign may still
        // turn it into INT32_MIN.
        if (value > int64_t(INT32_MAX) + 1) return def;
    }
    if (negative) value = -value;
    // Unsigned 2147483648 got past the loop and is refused here, while -2147483648 is accepted.
    if (value < INT32_MIN || value > INT32_MAX) return def;
    return int32_t(value);
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Walks the tokens of an instruction. Switches that take an argument get it
// through Argument(), which takes the next token unless that one is a
// switch (a switch at the end, or followed by another switch, has an empty
// argument). The general format switches \* \# \@ always take theirs, so
// that their words are never read as names.
class TTokenWalker {
public:
    explicit TTokenWalker(std::u16string_view instr) : Tokens(TokenizeInstruction(instr)) {}

    // Must have returned true before Token() or SkipFormatSwitch() is called, since Current is
    // null until then.
    bool Next() {
        if (At >= Tokens.size()) return false;
        Current = &Tokens[At++];
        return true;
    }
    // The reference points into Tokens, which does not change after construction, so it stays
    // valid while Argument() moves on.
    const TInstructionToken& Token() const { return *Current; }
    // Consumes the token it returns, so the caller's loop does not meet it again, but leaves
    // Current on the switch. A quoted token is taken even when its text looks like a switch.
    std::u16string Argument() {
        if (At >= Tokens.size() || Tokens[At].IsSwitch()) return {};
        return Tokens[At++].Text;
    }
    // A general format switch: its argument is consumed; true when the
    // current token was one.
    bool SkipFormatSwitch() {
        if (Current->IsSwitch(u'*') || Current->IsSwitch(u'#') || Current->IsSwitch(u'@')) {
            Argument();
            return true;
        }
        return false;
    }

private:
    // Own copies of the texts, so the walker no longer depends on the instruction once it is
    // built.
    std::vector<TInstructionToken> Tokens;
    size_t At = 0;
    const TInstructionToken* Current = nullptr;
};

// Escapes into a separate string because EscapeFieldArgument clears its result, which would wipe
// what out already holds.
void AppendQuoted(std::u16string& out, std::u16string_view text) {
    std::u16string escaped;
    EscapeFieldArgument(text, escaped);
    out += u'"';
    out += escaped;
    out += u'"';
}

}  // namespace

// ---------------------------------------------------------------- tokens

std::vector<TInstructionToken> TokenizeInstruction(std::u16string_view text) {
    std::vector<TInstructionToken> tokens;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == u' ') ++i;
    while (i < n && text[i] != u' ') ++i;  // the keyword
    for (;;) {
        while (i < n && text[i] == u' ') ++i;
        if (i >= n) break;
        TInstructionToken token;
        // Which quote character opened the token is not remembered, so a curly opening quote may
        // be closed by a straight one.
        if (IsQuote(text[i])) {
            token.Quoted = true;
            ++i;
            while (i < n && !IsQuote(text[i])) {
                // Skipping the backslash lets the next line append the escaped character without
                // testing it as an end. A backslash at the very end has nothing after it and is
                // kept as text.
                if (text[i] == u'\\' && i + 1 < n && (IsQuote(text[i + 1]) || text[i + 1] == u'\\')) ++i;
                token.Text += text[i++];
            }
            if (i < n) ++i;  // the closing quote
        } else {
            // The first character here is neither a space nor a quote, so at least one is taken
            // and the outer loop moves on. Stopping at a quote makes \b"x y" the switch \b and the
            // quoted argument x y.
            while (i < n && text[i] != u' ' && !IsQuote(text[i])) {
                // A backslash before other characters stays in the text, which is what keeps \l
                // recognisable as a switch.
                if (text[i] == u'\\' && i + 1 < n && (IsQuote(text[i + 1]) || text[i + 1] == u'\\')) ++i;
                token.Text += text[i++];
            }
        }
        if (token.Quoted || !token.Text.empty()) tokens.push_back(std::move(token));
    }
    return tokens;
}

// Moves the texts out of the temporary token list. The Quoted mark is lost, so a caller cannot
// tell a quoted "\l" from the switch.
std::vector<std::u16string> SplitInstruction(std::u16string_view text) {
    std::vector<std::u16string> result;
    for (TInstructionToken& t : TokenizeInstruction(text)) result.push_back(std::move(t.Text));
    return result;
}

void EscapeFieldArgument(std::u16string_view text, std::u16string& result) {
    // text must not be a view of result, which is emptied before text is read.
    result.clear();
    // A lower bound: each escaped character adds one unit, as when a"b becomes a\"b.
    result.reserve(text.size());
    for (char16_t c : text) {
        if (c == u'\\' || IsQuote(c)) result += u'\\';
        result += c;
    }
}

// ------------------------------------------------------------- HYPERLINK

void ParseHyperlinkField(std::u16string_view instr, std::u16string& address, std::u16string& bookmark,
                         std::u16string* tip) {
    // The outputs are cleared before the instruction is read, so instr must not be a view of one
    // of them.
    address.clear();
    bookmark.clear();
    if (tip) tip->clear();
    bool haveAddress = false;
    bool haveBookmark = false;
    TTokenWalker w(instr);
    while (w.Next()) {
        const TInstructionToken& t = w.Token();
        if (t.IsSwitch(u'l')) {
            bookmark = w.Argument();
            haveBookmark = true;
        } else if (t.IsSwitch(u'o')) {
            // The argument is consumed even when the caller wants no tip; otherwise its text could
            // be taken for the address.
            std::u16string text = w.Argument();
            if (tip) *tip = std::move(text);
        } else if (t.IsSwitch(u't')) {
            w.Argument();  // the target frame
        } else if (t.IsSwitch()) {
            // Switches other than the format ones are passed over alone, so a plain token after
            // them can still become the address.
            w.SkipFormatSwitch();
        } else if (!haveAddress) {
            address = t.Text;
            haveAddress = true;
        }
    }
    // Applies only without \l, since even an \l with an empty argument sets haveBookmark. "#top"
    // gives the bookmark "top"; an address with text before the "#" stays whole. The copy has to
    // come before the clear.
    if (!haveBookmark && !address.empty() && address[0] == u'#') {
        bookmark = address.substr(1);
        address.clear();
    }
}

void BuildHyperlinkField(std::u16string_view address, std::u16string_view bookmark, std::u16string_view tip,
                         std::u16string& instr) {
    // address is copied before instr is overwritten, but bookmark and tip are read afterwards and
    // so must not be views of instr.
    std::u16string target(address);
    if (target.find(u'@') != std::u16string::npos && target.find(u"//") == std::u16string::npos &&
        target.find(u"mailto:") == std::u16string::npos)
        target.insert(0, u"mailto:");
    instr = u"HYPERLINK ";
    // With a bookmark, an empty address is left out, giving HYPERLINK \l "top". Without one the
    // quoted address is written even when it is empty.
    if (!bookmark.empty()) {
        if (!target.empty()) {
            AppendQuoted(instr, target);
            instr += u' ';
        }
        instr += u"\\l ";
        AppendQuoted(instr, bookmark);
    } else {
        AppendQuoted(instr, target);
    }
    if (!tip.empty()) {
        instr += u" \\o ";
        AppendQuoted(instr, tip);
    }
}

void AppendUrlAnchor(std::u16string& address, std::u16string_view name) {
    if (name.empty()) return;
    address += u'#';
    address += name;
}

// Parsing and joining again brings two spellings to one text: the address "page#top", and the
// address "page" with \l "top", both give page#top.
std::u16string HyperlinkAddressText(std::u16string_view instr) {
    std::u16string address;
    std::u16string bookmark;
    ParseHyperlinkField(instr, address, bookmark);
    AppendUrlAnchor(address, bookmark);
    return address;
}

// ------------------------------------------------------------------- TOC

void ParseTocField(std::u16string_view instr, TTOC_Options& options) {
    // Absent switches leave the defaults, such as three levels. This also resets Regenerate and
    // Template, so a caller that needs them must set them after parsing.
    options = TTOC_Options{};
    TTokenWalker w(instr);
    while (w.Next()) {
        const TInstructionToken& t = w.Token();
        if (t.IsSwitch(u'b')) {
            options.Bookmark = w.Argument();
        } else if (t.IsSwitch(u'e')) {
            options.HasSeparator = true;
            options.Separator = w.Argument();
        } else if (t.IsSwitch(u'n')) {
            options.PageNumbers = false;
        } else if (t.IsSwitch(u'o')) {
            const std::u16string levels = w.Argument();
            // Only a range starting with 1 is taken, and its last character gives the depth: "1-4"
            // sets 4. Otherwise Levels keeps its default or earlier value.
            if (!levels.empty() && levels[0] == u'1' && IsDigit(levels.back()))
                options.Levels = std::clamp(levels.back() - u'0', 1, 9);
        } else if (t.IsSwitch(u'p')) {
            w.Argument();
        } else if (t.IsSwitch(u't')) {
            options.StyleList = w.Argument();
        } else if (t.IsSwitch(u'u')) {
            options.UseOutlineLevels = true;
        } else if (!t.Quoted && t.Text.size() == 3 && t.Text[0] == u'\\' && t.Text[1] == u'r' && IsDigit(t.Text[2])) {
            // \r2 has three characters, so IsSwitch() does not match it and the digit is no
            // separate argument. It gives 2 - 1 = 1; the clamp turns \r0 into 0 and \r9 into 3.
            options.RightNumbers = true;
            options.RightNumberValue = std::clamp(t.Text[2] - u'0' - 1, 0, 3);
        } else if (t.IsSwitch()) {
            w.SkipFormatSwitch();
        }
    }
}

void BuildTocField(const TTOC_Options& options, std::u16string& instr) {
    if (!options.StyleList.empty()) {
        instr = u"TOC \\h \\t ";
        AppendQuoted(instr, options.StyleList);
    } else {
        instr = u"TOC \\h \\o \"1-" + Decimal(std::clamp(options.Levels, 1, 9)) + u"\"";
        if (options.UseOutlineLevels) instr += u" \\u";
    }
    // The three cases exclude each other, and switching page numbers off wins over right numbers.
    // The stored value is one below the written digit, so 1 is written as \r2.
    if (!options.PageNumbers)
        instr += u" \\n";
    else if (options.RightNumbers)
        instr += u" \\r" + Decimal(std::clamp(options.RightNumberValue, 0, 3) + 1);
    else
        instr += u" \\p \" \"";
    if (!options.Bookmark.empty()) {
        instr += u" \\b ";
        AppendQuoted(instr, options.Bookmark);
    }
    if (options.HasSeparator && !options.Separator.empty()) {
        instr += u" \\e ";
        AppendQuoted(instr, options.Separator);
    }
}

// ------------------------------------------------------------ XE, INDEX

void ParseXEField(std::u16string_view instr, TXEOptions& options) {
    options = TXEOptions{};
    TTokenWalker w(instr);
    while (w.Next()) {
        const TInstructionToken& t = w.Token();
        if (!t.IsSwitch()) {
            // Each plain token replaces the one before, so the last of them is the entry text.
            options.Text = t.Text;
        } else if (t.IsSwitch(u'b')) {
            options.Bold = true;
        } else if (t.IsSwitch(u'i')) {
            options.Italic = true;
        } else if (t.IsSwitch(u'f')) {
            options.EntryType = w.Argument();
        } else if (t.IsSwitch(u'r')) {
            options.Bookmark = w.Argument();
        } else if (t.IsSwitch(u't')) {
            options.CrossReference = w.Argument();
        } else if (t.IsSwitch(u'y')) {
            // The argument has to be taken here, or it would replace the entry text.
            w.Argument();
        } else {
            w.SkipFormatSwitch();
        }
    }
    // Trimmed after the walk because Text may be set several times. Spaces are cut, tabs are not.
    options.Text = Trimmed(options.Text);
    options.Bookmark = Trimmed(options.Bookmark);
}

void ParseIndexField(std::u16string_view instr, TIndexOptions& options) {
    options = TIndexOptions{};
    TTokenWalker w(instr);
    while (w.Next()) {
        const TInstructionToken& t = w.Token();
        if (t.IsSwitch(u'b')) {
            options.Bookmark = w.Argument();
        } else if (t.IsSwitch(u'c')) {
            // A missing or unreadable count gives 0, and 7 columns become 4.
            options.Columns = std::clamp(ParseInt(w.Argument(), 0), 0, 4);
        } else if (t.IsSwitch(u'e')) {
            const std::u16string leader = w.Argument();
            // Tabs do not separate tokens, so a tab can arrive here as an argument; a missing
            // argument arrives as an empty string.
            if (leader.empty() || leader == u"\t") options.TabLeader = true;
        } else if (t.IsSwitch(u'f')) {
            options.EntryType = w.Argument();
        } else if (t.IsSwitch(u'h')) {
            options.Headings = true;
        } else if (t.IsSwitch(u'r')) {
            options.RunIn = true;
        } else if (t.IsSwitch(u'z')) {
            options.Language = ParseInt(w.Argument(), 0);
        } else if (!t.Quoted && t.Text.size() == 3 && t.Text[0] == u'\\' && t.Text[1] == u'y' && IsDigit(t.Text[2])) {
            // The digit is part of the token, as in \y2, which gives 2 - 1 = 1.
            options.HeadingValue = t.Text[2] - u'0' - 1;
        } else if (t.IsSwitch()) {
            w.SkipFormatSwitch();
        }
    }
    // Covers a missing \z, an unreadable argument and an explicit 0 alike. It has to follow the
    // loop so that a language given in the instruction wins.
    if (options.Language == 0) options.Language = ProgramDefaultLanguage();
}

// ------------------------------------------------------ numbers, dates

int32_t ParseNumberFormatWord(std::u16string_view instr, int32_t defaultFormat) {
    // A word's position is the value returned, so the order must not change. When several words
    // occur, table order decides, not their place in the instruction. Matching case keeps
    // alphabetic and ALPHABETIC apart.
    static constexpr std::u16string_view kWords[] = {u"Arabic", u"alphabetic", u"ALPHABETIC", u"roman", u"ROMAN"};
    for (int32_t i = 0; i < 5; ++i)
        if (instr.find(kWords[i]) != std::u16string_view::npos) return i;
    return defaultFormat == 255 ? 0 : defaultFormat;
}

void ParseDateFormatSwitch(std::u16string_view instr, std::u16string& picture) {
    picture.clear();
    TTokenWalker w(instr);
    while (w.Next())
        if (w.Token().IsSwitch(u'@')) picture = w.Argument();
}

namespace {

// One field of a date picture written with the system's pictures, which
// know the language's names; empty when the language has none.
std::u16string DatePart(LCID lcid, DWORD flags, const SYSTEMTIME& time, const std::u16string* picture) {
    char16_t buffer[256];
    // A null picture makes the system use its own format, chosen by flags. The callers pass flags
    // of 0 whenever they give a picture.
    const LPCWSTR format = picture ? picture->c_str() : nullptr;
    int n = GetDateFormatW(lcid, flags, &time, format, buffer, 256);
    // A failure of the first call, such as for an unknown language, gets one more try with the
    // user's locale.
    if (n <= 0) n = GetDateFormatW(GetUserDefaultLCID(), flags, &time, format, buffer, 256);
    // The returned count includes the terminating null, hence n - 1. If both calls fail the part
    // is empty.
    return n > 0 ? std::u16string(buffer, size_t(n - 1)) : std::u16string();
}

// Works like DatePart for the clock fields, which GetDateFormatW does not render.
std::u16string TimePart(LCID lcid, const SYSTEMTIME& time, const std::u16string& picture) {
    char16_t buffer[256];
    int n = GetTimeFormatW(lcid, 0, &time, picture.c_str(), buffer, 256);
    if (n <= 0) n = GetTimeFormatW(GetUserDefaultLCID(), 0, &time, picture.c_str(), buffer, 256);
    return n > 0 ? std::u16string(buffer, size_t(n - 1)) : std::u16string();
}

}  // namespace

std::u16string FormatDatePicture(std::u16string_view picture, uint32_t language, const SYSTEMTIME& time) {
    picture = picture.substr(0, std::min(picture.size(), kMaxDatePictureLength));
    const LCID lcid = language;
    // Month names take their genitive form next to a day number, as the
    // system writes them.
    bool withDay = false;
    // Runs over the picture before anything is written, because the day may stand after the month.
    // One or two d's are a day number; longer runs are names or whole dates and do not count.
    for (size_t i = 0; i < picture.size();) {
        size_t count = 0;
        const char16_t c = picture[i];
        while (i < picture.size() && picture[i] == c) ++i, ++count;
        if (c == u'd' && count <= 2) withDay = true;
    }
    std::u16string out;
    for (size_t i = 0; i < picture.size();) {
        const char16_t c = picture[i];
        // Quoted letters are copied, not interpreted: 'o''clock' gives o'clock. The doubled quote
        // is tested before the closing one because both begin with the same character. An unclosed
        // quote copies to the end of the picture.
        if (c == u'\'') {
            ++i;
            while (i < picture.size()) {
                if (picture[i] == u'\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                        out += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += picture[i++];
            }
            continue;
        }
        // The time mark is tested before runs are counted; otherwise the M's of AM/PM would be
        // rendered as month numbers.
        const std::u16string_view rest = picture.substr(i);
        if (rest.starts_with(u"AM/PM") || rest.starts_with(u"am/pm")) {
            const bool lower = c == u'a';
            // Hour 0 is AM and hour 12 is PM. These texts are fixed, while t and tt follow the
            // language.
            out += time.wHour < 12 ? (lower ? u"am" : u"AM") : (lower ? u"pm" : u"PM");
            i += 5;
            continue;
        }
        // Equal neighbours form one field, so yyyy is handled once with a count of 4.
        size_t count = 0;
        while (i < picture.size() && picture[i] == c) ++i, ++count;
        switch (c) {
            case u'd':
                if (count == 5)
                    out += DatePart(lcid, DATE_SHORTDATE, time, nullptr);
                else if (count >= 6)
                    out += DatePart(lcid, DATE_LONGDATE, time, nullptr);
                else {
                    const std::u16string part(count, u'd');
                    out += DatePart(lcid, 0, time, &part);
                }
                break;
            case u'M': {
                count = std::min<size_t>(count, 4);
                if (count >= 3 && withDay) {
                    // Written beside a day so that the genitive is chosen,
                    // then cut from it.
                    const std::u16string part = u"d'\x1'" + std::u16string(count, u'M');
                    const std::u16string both = DatePart(lcid, 0, time, &part);
                    // The mark is quoted in the picture, so the system copies it through: on the
                    // 5th the result is "5", the mark and the month, and what follows the mark is
                    // kept. If formatting failed there is no mark and nothing is added.
                    const size_t mark = both.find(u'\x1');
                    if (mark != std::u16string::npos) out += both.substr(mark + 1);
                } else {
                    const std::u16string part(count, u'M');
                    out += DatePart(lcid, 0, time, &part);
                }
                break;
            }
            case u'y': {
                // A single y is widened to yy because the system would write it without a leading
                // zero: 2007 gives 07, not 7. Three or more give the full year.
                const std::u16string part = count <= 2 ? std::u16string(u"yy") : std::u16string(u"yyyy");
                out += DatePart(lcid, 0, time, &part);
                break;
            }
            case u'g': {
                const std::u16string part = u"gg";
                out += DatePart(lcid, 0, time, &part);
                break;
            }
            case u'h':
            case u'H':
            case u'm':
            case u's':
            // Case matters: m is minutes, M the month. Longer runs shrink to two, so hhh reads as
            // hh.
            case u't': out += TimePart(lcid, time, std::u16string(std::min<size_t>(count, 2), c)); break;
            default: out.append(count, c); break;
        }
    }
    return out;
}

// ------------------------------------------------------------ SYMBOL

int32_t ParseSymbolField(std::u16string_view instr, std::u16string& font) {
    font.clear();
    // The keyword may follow spaces, and more than one space may separate it
    // from the code.
    size_t i = 0;
    while (i < instr.size() && instr[i] == u' ') ++i;
    // Searching from i keeps leading spaces from being taken for the one that ends the keyword.
    const size_t space = instr.find(u' ', i);
    if (space == std::u16string_view::npos) return 63;
    i = space;
    while (i < instr.size() && instr[i] == u' ') ++i;
    int64_t code = 0;
    bool tooLarge = false;
    for (; i < instr.size() && IsDigit(instr[i]); ++i) {
        // Adding digits stops once the code passes 0xFFFF, so a long row of them cannot overflow.
        // 70000 passes it at the fifth digit and ends as 63.
        if (!tooLarge) code = code * 10 + (instr[i] - u'0');
        if (code > 0xFFFF) tooLarge = true;
    }
    if (tooLarge) code = 63;

    // The font follows "\f ": in double quotes up to the closing one (so
    // that an empty name is no name at all), or else up to the next space.
    const size_t f = instr.find(u"\\f ");
    if (f != std::u16string_view::npos) {
        // Skips the three characters of "\f ". This is raw text, not a token, so backslashes in
        // the name stay as they are.
        std::u16string_view rest = instr.substr(f + 3);
        while (!rest.empty() && rest.front() == u' ') rest.remove_prefix(1);
        const bool quoted = !rest.empty() && rest.front() == u'"';
        if (quoted) rest.remove_prefix(1);
        const size_t end = quoted ? rest.find(u'"') : rest.find_first_of(u" \"");
        if (end != std::u16string_view::npos) rest = rest.substr(0, end);
        font = Trimmed(rest);
    }
    if (code > 0xEFFF && !font.empty()) {
        // A symbol font maps its characters from U+F000 up as well.
        for (const TRegFont* reg : FontManager().Fonts()) {
            // The lengths have to match before std::equal, which reads as many characters from
            // reg->Name as font has.
            if (!reg->Symbol || reg->Name.size() != font.size()) continue;
            if (std::equal(font.begin(), font.end(), reg->Name.begin(), [](char16_t a, char16_t b) {
                    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
                    return lower(a) == lower(b);
                })) {
                // 0xF0B7 (61623) becomes 0xB7 (183). Leaving the loop at once matters, as a second
                // font of the same name would subtract again.
                code -= 0xF000;
                break;
            }
        }
    }
    return int32_t(code);
}

void BuildSymbolField(int32_t code, std::u16string_view font, std::u16string& instr) {
    instr = u"SYMBOL " + Decimal(code) + u" \\f \"";
    instr += font;
    instr += u'"';
    if (code >= 128) instr += u" \\u";
}

// -------------------------------------------------------- references

bool ParseStyleRefField(const TStyleNameLookup& styles, std::u16string_view instr, int32_t& style, bool& numberFlag,
                        std::u16string& name) {
    bool fromBottom = false;
    bool haveName = false;
    numberFlag = false;
    name.clear();
    TTokenWalker w(instr);
    while (w.Next()) {
        const TInstructionToken& t = w.Token();
        if (t.IsSwitch(u'l')) {
            fromBottom = true;
        } else if (t.IsSwitch(u'n')) {
            numberFlag = true;
        } else if (t.IsSwitch()) {
            w.SkipFormatSwitch();
        } else if (!haveName && (t.Quoted || t.Text.empty() || t.Text[0] != u'\\')) {
            // Without a comma, find returns npos and substr keeps the whole text. An unquoted
            // token such as \xyz is kept out by the condition above, so it does not become the
            // name.
            name = t.Text.substr(0, t.Text.find(u','));
            haveName = true;
        }
    }
    // The name as written is tried first, so a style stored under it wins over the translation of
    // a built-in name.
    style = styles.IndexOfName(name);
    if (style < 0 && !name.empty()) {
        // A built-in style may be named in the user's language or in French
        // while the sheet stores its English name.
        int32_t at;
        std::u16string english;
        // The object slot of the list holds a number rather than a real pointer, and the cast
        // recovers it. at is read only after FindW has returned true.
        if (StyleNameList().FindW(name, at))
            english = EnglishStyleName(int32_t(reinterpret_cast<intptr_t>(StyleNameList().GetObject(at))));
        else
            english = FrenchStyleToEnglish(name);
        if (!english.empty()) style = styles.IndexOfName(english);
    }
    // On success the caller gets the sheet's own spelling; otherwise name keeps the written text.
    if (style >= 0) name = styles.NameOf(style);
    return fromBottom;
}

namespace {

// A style sheet answering the look-ups of a STYLEREF field.
class TStyleSheetLookup final : public TStyleNameLookup {
public:
    // Keeps a reference, so the style list must outlive the look-up.
    explicit TStyleSheetLookup(const TStyleList& styles) : Styles(styles) {}
    int32_t IndexOfName(std::u16string_view name) const override { return Styles.IndexOfName(name); }
    std::u16string NameOf(int32_t index) const override {
        // An index outside the list gives an empty name and does not reach Style().
        return Styles.ValidIndex(index) ? Styles.Style(index)->Name : std::u16string();
    }

private:
    const TStyleList& Styles;
};

}  // namespace

bool ParseStyleRefField(const TStyleList& styles, std::u16string_view instr, int32_t& style, bool& numberFlag,
                        std::u16string& name) {
    // The temporary look-up lives until the call returns, and the parser keeps no reference to it.
    // Its type selects the TStyleNameLookup overload, so this does not call itself.
    return ParseStyleRefField(TStyleSheetLookup(styles), instr, style, numberFlag, name);
}

namespace {

// PAGEREF and NOTEREF: a bookmark name, \h for a link and one more flag
// switch; formatting switches are skipped.
void ParseBookmarkRef(std::u16string_view instr, char16_t flagSwitch, bool& hyperlink, bool& flag,
                      std::u16string& bookmark) {
    hyperlink = false;
    flag = false;
    bookmark.clear();
    bool haveBookmark = false;
    TTokenWalker w(instr);
    while (w.Next()) {
        const TInstructionToken& t = w.Token();
        // \h is tested before flagSwitch, so flagSwitch has to be another letter to have an
        // effect.
        if (t.IsSwitch(u'h'))
            hyperlink = true;
        else if (t.IsSwitch(flagSwitch))
            flag = true;
        else if (t.IsSwitch())
            w.SkipFormatSwitch();
        else if (!haveBookmark) {
            // Later plain tokens are ignored. PAGEREF Chapter2 \h \p gives the bookmark Chapter2
            // and sets both flags.
            bookmark = t.Text;
            haveBookmark = true;
        }
    }
}

}  // namespace

// Differs from ParseNoteRefField in the flag letter alone: \f is passed over here, as \p is there.
void ParsePageRefField(std::u16string_view instr, bool& hyperlink, bool& relative, std::u16string& bookmark) {
    ParseBookmarkRef(instr, u'p', hyperlink, relative, bookmark);
}

void ParseNoteRefField(std::u16string_view instr, bool& hyperlink, bool& markFormat, std::u16string& bookmark) {
    ParseBookmarkRef(instr, u'f', hyperlink, markFormat, bookmark);
}

}  // namespace vlx
