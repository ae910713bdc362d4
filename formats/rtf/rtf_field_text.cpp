// Field instructions, index entries and shape property values as the RTF
// reader makes them.

#include "formats/rtf/rtf_field_text.h"

#include <cstdint>

#include "document/field_instructions.h"
#include "foundation/char_classes.h"
#include "foundation/strings.h"
#include "foundation/unicode.h"

namespace vlx {

namespace {

// The canonical number-format switch words, in the order of the objects of
// NumberSwitchList.
constexpr std::u16string_view kCanonicalSwitchWords[kNumberSwitchCount] = {
        u"alphabetic", u"ALPHABETIC", u"Arabic", u"Caps", u"FirstCap", u"MERGEFORMAT",
};

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
// Letters of switch words: A to Z and everything from "a" upward.
bool IsSwitchLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || c >= u'a'; }

// The list's object slot holds a small number stored as a pointer, not an address, so it is cast
// back and never dereferenced.
int32_t ObjectCode(const TStringList& list, int32_t index) {
    return int32_t(reinterpret_cast<intptr_t>(list.GetObject(index)));
}

// Replaces each unquoted run of letters that the switch list knows with its canonical spelling.
// The scan runs from the end to the start because a replacement may change the length: only text
// already passed moves, so the indexes still to visit keep matching both instr and quoted.
void TranslateSwitchWords(std::u16string& instr) {
    const TStringList& words = NumberSwitchList();
    // Which characters stand inside double quotes.
    std::vector<bool> quoted(instr.size(), false);
    bool inside = false;
    for (size_t i = 0; i < instr.size(); ++i) {
        if (instr[i] == u'"') inside = !inside;
        // An opening quote counts as quoted and the closing one does not; neither is a switch
        // letter, so both end a word.
        quoted[i] = inside;
    }
    size_t end = instr.size();
    while (end > 0) {
        if (!IsSwitchLetter(instr[end - 1]) || quoted[end - 1]) {
            --end;
            continue;
        }
        size_t start = end;
        while (start > 0 && IsSwitchLetter(instr[start - 1]) && !quoted[start - 1]) --start;
        int32_t index;
        if (words.FindW(std::u16string_view(instr).substr(start, end - start), index)) {
            const int32_t code = ObjectCode(words, index);
            // The code is an index into kCanonicalSwitchWords; a word whose code falls outside the
            // table stays as written.
            if (code >= 0 && code < kNumberSwitchCount) instr.replace(start, end - start, kCanonicalSwitchWords[code]);
        }
        end = start;
    }
}

}  // namespace

int32_t NormaliseFieldInstruction(std::u16string& instr) {
    std::u16string clean;
    clean.reserve(instr.size());
    // Control characters other than tab vanish without leaving a space, so text on both sides of a
    // line break is joined.
    for (char16_t c : instr)
        if (c >= 32 || c == u'\t') clean.push_back(c);
    size_t first = clean.find_first_not_of(u" \t");
    if (first == std::u16string::npos) {
        instr.clear();
        return -1;
    }
    size_t last = clean.find_last_not_of(u" \t");
    instr = clean.substr(first, last - first + 1);

    // The keyword: up to the first space; a formula's "=" stands alone.
    size_t keyEnd = instr[0] == u'=' ? 1 : instr.find(u' ');
    if (keyEnd == std::u16string::npos) keyEnd = instr.size();
    const std::string key = Utf16ToUtf8(std::u16string_view(instr).substr(0, keyEnd));
    const int32_t type = FieldTypeOfKeyword(key);
    // For an unknown keyword the caller still gets the cleaned and trimmed text, with its spelling
    // untouched.
    if (type < 0) return -1;

    size_t letters = 0;
    while (letters < instr.size() && IsAsciiLetter(instr[letters])) ++letters;
    // Only the leading letters are replaced. A formula starts with "=", has none, and so keeps its
    // text.
    if (letters > 0) {
        const std::string_view name = FieldTypeName(type);
        instr.replace(0, letters, std::u16string(name.begin(), name.end()));
    }
    TranslateSwitchWords(instr);
    return type;
}

std::u16string BuildIndexEntryInstruction(const TRtfIndexEntry& entry) {
    std::u16string instr = u"XE \"";
    std::u16string escaped;
    EscapeFieldArgument(entry.Entry, escaped);
    instr += escaped;
    instr += u'"';
    // Appends a switch with its quoted argument, or nothing at all when the argument is empty. The
    // escaped buffer is shared between calls and emptied before each use.
    const auto add = [&](std::u16string_view switchText, const std::u16string& argument) {
        if (argument.empty()) return;
        escaped.clear();
        EscapeFieldArgument(argument, escaped);
        instr += switchText;
        instr += u'"';
        instr += escaped;
        instr += u'"';
    };
    add(u" \\r ", entry.RangeBookmark);
    add(u" \\t ", entry.CrossRef);
    add(u" \\y ", entry.Reading);
    if (entry.Bold) instr += u" \\b";
    if (entry.Italic) instr += u" \\i";
    return instr;
}

// Accepts one decimal number with optional spaces around it and a minus sign directly before the
// digits. On failure value is left unchanged. "4294967295" passes the range check and becomes -1,
// which has the same 32 bits.
bool ParseShapePropNumber(std::string_view text, int32_t& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    const size_t digits = i;
    int64_t v = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i] - '0');
        // Checking after every digit keeps v below 2^32 before the next multiplication, so the
        // 64-bit sum cannot overflow however long the text is.
        if (v > int64_t(UINT32_MAX)) return false;
        ++i;
    }
    if (i == digits) return false;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size()) return false;
    // Colours and flags above 2^31 are written unsigned; keep their bits.
    value = int32_t(uint32_t(negative ? -v : v));
    return true;
}

// Collects the "(x,y)" pairs and ignores whatever stands between them: "8;2;(0,0);(21600,5)" gives
// the points 0,0 and 21600,5. A pair without a comma or with an unreadable number is skipped,
// while a missing closing parenthesis ends the scan and keeps the points found so far.
std::vector<TWrapPoint> ParseWrapPolygon(std::string_view text) {
    std::vector<TWrapPoint> points;
    size_t i = 0;
    while ((i = text.find('(', i)) != std::string_view::npos) {
        const size_t close = text.find(')', i);
        if (close == std::string_view::npos) break;
        const std::string_view pair = text.substr(i + 1, close - i - 1);
        i = close + 1;
        const size_t comma = pair.find(',');
        if (comma == std::string_view::npos) continue;
        int32_t x, y;
        if (ParseShapePropNumber(pair.substr(0, comma), x) && ParseShapePropNumber(pair.substr(comma + 1), y))
            points.push_back({x, y});
    }
    return points;
}

}  // namespace vlx
