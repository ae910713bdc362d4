// The RTF reader's header tables: fonts, colours, the style sheet, the list
// table with its overrides, the older paragraph numbering, and tab stops.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/lists.h"
#include "document/paragraph.h"
#include "formats/charsets.h"
#include "formats/rtf/rtf_reader_state.h"
#include "foundation/strings.h"
#include "graphics/font_manager.h"
#include "platform/locale/codepages.h"

namespace vlx {

// Collects what one \listoverride group says. ReadListOverride keeps it on its stack and points
// r.CurOverride at it, so ReadListLevel and ReadLevelText fill Levels[LevelIndex]. Once the group
// is read, the defined values are laid over a copy of the list, or only Number is recorded.
struct TRtfListOverride {
    int32_t ListId = INT32_MIN;
    // 0 means that no \ls was read; the \ls case stores at least 1, so ReadListOverride can drop
    // an entry that is still at 0.
    int32_t Number = 0;
    int32_t LevelIndex = 0;
    // Set by \listoverridestartat, in the override itself or in one of its level groups. It forces
    // a separate copy of the list even when the document already has one with this id.
    bool StartValues = false;
    TListLevel Levels[kListLevelCount];
    // A level text may be given and yet be empty, which NumberText alone cannot show; this records
    // that the text was read at all.
    bool TextGiven[kListLevelCount] = {};
};

namespace {

// The number \sbasedon gives for "based on nothing". It is compared before any look-up, so it is
// not searched for among the style numbers.
constexpr int32_t kNoBaseStyle = 222;
// Counted in UTF-16 units, like the level text limit below.
constexpr int32_t kMaxStyleName = 255;
constexpr int32_t kMaxLevelText = 255;

// Cuts control characters up to 13, spaces and semicolons from the end, but only spaces from the
// front: "  Arial ;" becomes "Arial". A name made of nothing else ends up empty, and ReadFontTable
// drops such an entry.
void TrimName(std::u16string& name) {
    while (!name.empty() && (name.back() <= 13 || name.back() == u' ' || name.back() == u';')) name.pop_back();
    size_t start = 0;
    while (start < name.size() && name[start] == u' ') ++start;
    name.erase(0, start);
}

// Reads one font entry (inside its group, or up to its ";" without one);
// returns true when the entry's group was closed (or, without a group, the
// table's "}" was reached, which is left in place).
bool ReadFontEntry(TRtfReadState& r, TDocFontInfo& entry, bool inGroup) {
    // Plain groups inside an entry are only counted, not skipped, so text within them still adds
    // to the name. Their closing braces must not be taken for the end of the entry.
    int32_t nested = 0;
    bool nameDone = false;
    for (;;) {
        r.Refill();
        // A reference to the reader's own position: advancing p advances the reader. It is fetched
        // again after each Refill.
        uint8_t*& p = r.P();
        if (p >= r.Read.DataEnd) break;
        const uint8_t c = *p;
        if (c == '}') {
            if (nested > 0) {
                --nested;
                ++p;
                continue;
            }
            // Without a group of its own the entry has met the table's brace. ReadFontTable has to
            // see that brace to end its loop.
            if (inGroup) ++p;
            return true;
        }
        if (c == '{') {
            // A starred group is passed over whole, so its text cannot get into the face name.
            if (IsStarredGroup(p)) {
                SkipRtfGroup(r);
            } else {
                ++nested;
                ++p;
            }
            continue;
        }
        if (c == '\\') {
            const uint8_t n = p[1];
            if (kRtfLetters[n]) {
                const TRtfToken t = ScanControlWord(p + 1);
                const TRtfWord w = LookupControlWord(t);
                p += 1 + t.Length;
                if (w == TRtfWord::F) {
                    entry.Number = ParamValue(t);
                } else if (w == TRtfWord::Fcharset) {
                    const int32_t cs = ParamValue(t);
                    // Stored without a condition, so a \fcharset that comes after \cpg overrides
                    // the set derived from the code page.
                    entry.Charset = cs;
                    // The code page of the entry's character set is used for the name bytes that
                    // follow. Set 2 leaves the current code page in force, as does a set with no
                    // valid code page.
                    if (cs != 2)
                        if (const uint32_t cp = CharsetCodePage(cs); cp && IsValidCodePage(cp))
                            r.AnsiCodePage = int32_t(cp);
                } else if (w == TRtfWord::Cpg) {
                    // The font's code page stands for its character set when
                    // \fcharset names none or only the Western or default set.
                    const int32_t cs = CharsetOfCodePage(ParamValue(t));
                    const bool western = entry.Charset == INT32_MIN || entry.Charset == 0 || entry.Charset == 1;
                    if (cs != INT32_MIN && western) {
                        entry.Charset = cs;
                        const uint32_t cp = CharsetCodePage(cs);
                        if (cp && IsValidCodePage(cp)) r.AnsiCodePage = int32_t(cp);
                    }
                } else if (w == TRtfWord::U && !nameDone) {
                    const int32_t skip = r.UnicodeSkip;
                    entry.Name.push_back(char16_t(uint32_t(ParamValue(t)) & 0xFFFF));
                    // A \'hh escape counts as one fallback character although it takes four bytes.
                    // A brace or another control word ends the skipping early, so structure is not
                    // swallowed.
                    for (int32_t k = 0; k < skip && p < r.Read.DataEnd; ++k) {
                        if (p[0] == '\\' && p[1] == '\'')
                            p += std::min<int64_t>(4, r.Read.DataEnd - p);
                        else if (*p >= 32 && *p != '\\' && *p != '{' && *p != '}')
                            ++p;
                        else
                            break;
                    }
                }
            } else if (n == '\'') {
                uint8_t* at = p;
                // A whole run of \'hh escapes is decoded at once, because in a double-byte code
                // page two neighbouring escapes form one character and could not be converted
                // singly.
                const int32_t count = DecodeHexEscapes(at, r.Read.DataEnd - at);
                if (count == 0) {
                    // Nothing was decoded: stepping over the backslash and the quote keeps the
                    // loop moving.
                    p += 2;
                } else {
                    // Each escape takes four source bytes, so two of them advance the reader by
                    // eight, while only the two decoded bytes at "at" are converted.
                    p = at + 4 * count;
                    if (!nameDone) {
                        std::u16string w;
                        w.resize(size_t(count));
                        const int got =
                                MultiByteToWideChar(RtfDocumentCodePage(r), 0, reinterpret_cast<const char*>(at), count,
                                                    reinterpret_cast<WCHAR*>(w.data()), count);
                        // Multi-byte characters give fewer units than bytes, and a failed
                        // conversion returns 0, which leaves this piece of the name empty.
                        w.resize(size_t(std::max(got, 0)));
                        entry.Name += w;
                    }
                }
            } else {
                // A control symbol has no meaning here. The limit keeps the step within the data
                // when the backslash is the last byte.
                p += std::min<int64_t>(2, r.Read.DataEnd - p);
            }
            continue;
        }
        // Line breaks and other control bytes in the source are not part of the name.
        if (c < 32) {
            ++p;
            continue;
        }
        // Text: the name up to ";".
        const uint8_t* start = p;
        while (*p >= 32 && *p != '\\' && *p != '{' && *p != '}' && *p != ';') ++p;
        // Text after the ";" is still scanned, so that the reader gets past it, but it is no
        // longer added to the name.
        if (!nameDone && p > start) {
            std::u16string w;
            w.resize(size_t(p - start));
            const int got =
                    MultiByteToWideChar(RtfDocumentCodePage(r), 0, reinterpret_cast<const char*>(start),
                                        int32_t(p - start), reinterpret_cast<WCHAR*>(w.data()), int32_t(w.size()));
            w.resize(size_t(std::max(got, 0)));
            entry.Name += w;
        }
        if (*p == ';') {
            ++p;
            nameDone = true;
            // An entry in a group goes on to its closing brace, since more words may follow the
            // name; without a group the ";" is the only end mark.
            if (!inGroup) return false;
        }
    }
    // The data ran out inside the entry; what was collected so far still counts.
    return true;
}

}  // namespace

// Collects the entries in file order, registers each face with the font manager, makes the first
// one the default font and stores the list sorted by number. A table without a single named font
// leaves the earlier fonts and default untouched.
void ReadFontTable(TRtfReadState& r) {
    TRtfNesting nesting(r);
    // ReadFontEntry switches r.AnsiCodePage to suit each font. The value is put back before every
    // entry and after the table, so one font's character set does not affect the next name or the
    // body text.
    const int32_t savedCodePage = r.AnsiCodePage;
    std::vector<TDocFontInfo> entries;
    for (;;) {
        if (!(r.Refill(), r.Read.ReadPtr < r.Read.DataEnd)) break;
        uint8_t*& p = r.P();
        const uint8_t c = *p;
        if (c == '}') {
            ++p;
            break;
        }
        TDocFontInfo entry;
        r.AnsiCodePage = savedCodePage;
        bool closed;
        if (c == '{') {
            if (IsStarredGroup(p)) {
                SkipRtfGroup(r);
                continue;
            }
            ++p;
            TRtfNesting inner(r);
            closed = ReadFontEntry(r, entry, true);
        } else if (c < 32 || c == ' ') {
            // Line breaks and spaces between entries; any other byte begins an entry without a
            // group.
            ++p;
            continue;
        } else {
            closed = ReadFontEntry(r, entry, false);
            (void)closed;
        }
        TrimName(entry.Name);
        // Nameless entries are dropped here, so entries.front() below is the first font that has a
        // name.
        if (!entry.Name.empty()) entries.push_back(std::move(entry));
    }
    r.AnsiCodePage = savedCodePage;
    if (entries.empty()) return;
    for (TDocFontInfo& e : entries) {
        // "@Face" is the face turned for vertical writing: the face itself.
        if (e.Name.size() > 1 && e.Name.front() == u'@') e.Name.erase(0, 1);
        // The Macintosh Roman set registers the face as a Western one.
        const int32_t charset = e.Charset == INT32_MIN ? 1 : e.Charset == kMacRomanCharset ? 0 : e.Charset;
        // Only the look-up uses the substituted character set; e.Charset keeps what the table
        // said, INT32_MIN included.
        e.Font = int32_t(FontManager().FindRegFont(e.Name, charset)->Handle);
    }
    // Has to come before the sort: the default is the first font in the file, not the one with the
    // lowest number. With \f3 listed before \f0 it is \f3.
    r.DefaultFont = entries.front();
    // Stable, so fonts that share a number keep their file order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TDocFontInfo& a, const TDocFontInfo& b) { return a.Number < b.Number; });
    r.Fonts = std::move(entries);
    r.Charset = r.DefaultFont.Charset;
    // The current character format follows the new default font, and is touched only if the font
    // really changes.
    if (r.Chars[kCharFont] != r.DefaultFont.Font) RtfSetCharAttr(r, kCharFont, r.DefaultFont.Font);
}

// Each ";" closes one entry and appends it to r.Colours, so an entry's place in the table is its
// index. ";\red255\green0\blue0;" gives the automatic colour first and then pure red.
void ReadColourTable(TRtfReadState& r) {
    TRtfNesting nesting(r);
    int32_t rgb[3] = {0, 0, 0};
    // Tells an empty entry, which means the automatic colour, from one that spells out black. Any
    // control word sets it, not just the three colour words.
    bool any = false;
    for (;;) {
        if (!(r.Refill(), r.Read.ReadPtr < r.Read.DataEnd)) break;
        uint8_t*& p = r.P();
        const uint8_t c = *p;
        if (c == '}') {
            ++p;
            break;
        }
        if (c == '{') {
            SkipRtfGroup(r);
        } else if (c == ';') {
            ++p;
            // Red goes in the lowest byte and blue in the third: red 16, green 32 and blue 48 give
            // 0x302010.
            r.Colours.push_back(any ? (rgb[0] | rgb[1] << 8 | rgb[2] << 16) : kAutoColor);
            rgb[0] = rgb[1] = rgb[2] = 0;
            any = false;
        } else if (c == '\\' && kRtfLetters[p[1]]) {
            const TRtfToken t = ScanControlWord(p + 1);
            const TRtfWord w = LookupControlWord(t);
            p += 1 + t.Length;
            any = true;
            // Clamped before packing, because a value above 255 would spill into the neighbouring
            // colour's byte.
            const int32_t v = std::clamp(ParamValue(t), 0, 255);
            if (w == TRtfWord::Red) rgb[0] = v;
            if (w == TRtfWord::Green) rgb[1] = v;
            if (w == TRtfWord::Blue) rgb[2] = v;
        } else if (c == '\\') {
            p += std::min<int64_t>(2, r.Read.DataEnd - p);
        } else {
            ++p;
        }
    }
}

// ---------------------------------------------------------------- styles

namespace {

// Folds only A to Z; all other characters have to match exactly. That is enough for the built-in
// English style names it is used with.
bool SameAsciiNoCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        if (x != y) return false;
    }
    return true;
}

// What an entry of the style sheet said about its links.
struct TStyleLinks {
    // Both links hold the numbers written in the file. ReadStyleSheet turns them into indexes once
    // every entry has been read, as a link may name a later entry.
    int32_t BasedOn = kNoBaseStyle;
    // A negative value means that no \snext was given; the style then follows itself.
    int32_t Next = -1;
};

// Reads a \keycode group through its closing brace and packs the result into HotKey. "\shift\ctrl
// n" gives modifiers 1 + 4 = 5 and key 0x6E, so HotKey is 0x6E05. If several keys are given, the
// last one counts.
void ReadStyleShortcut(TRtfReadState& r, TStyle& style) {
    int32_t modifiers = 0;
    int32_t key = 0;
    for (;;) {
        if (!(r.Refill(), r.Read.ReadPtr < r.Read.DataEnd)) break;
        uint8_t*& p = r.P();
        const uint8_t c = *p;
        if (c == '}') {
            ++p;
            break;
        }
        if (c == '{') {
            SkipRtfGroup(r);
        } else if (c == '\\' && kRtfLetters[p[1]]) {
            const TRtfToken t = ScanControlWord(p + 1);
            const TRtfWord w = LookupControlWord(t);
            p += 1 + t.Length;
            if (w == TRtfWord::Shift) modifiers |= 1;
            if (w == TRtfWord::Alt) modifiers |= 2;
            if (w == TRtfWord::Ctrl) modifiers |= 4;
            // Function keys become Windows virtual key codes: \fn1 gives 112 (F1) and \fn12 gives
            // 123 (F12).
            if (w == TRtfWord::Fn) key = ParamValue(t) + 111;
        } else if (c == '\\') {
            const uint8_t n = p[1];
            p += std::min<int64_t>(2, r.Read.DataEnd - p);
            // An escaped backslash or brace is the key itself; other control symbols are passed
            // over.
            if (n == '\\' || n == '{' || n == '}') key = n;
        } else if (c >= 32) {
            key = c;
            ++p;
        } else {
            ++p;
        }
    }
    // Key in the second byte, modifiers in the lowest. A group that names no key leaves the key
    // byte 0.
    style.HotKey = (key & 0xFF) << 8 | (modifiers & 0xFF);
}

// Reads the formatting words of a group into the style's formats.
void ReadStyleFormatting(TRtfReadState& r) {
    // RtfDispatchToHeaderTarget takes no word as an argument, so the token and word have to be
    // stored in r first. r.CurStyle must already point to the style being filled.
    WalkRtfGroup(
            r, [&] { SkipRtfGroup(r); },
            [&](const TRtfToken& t, TRtfWord w) {
                r.Token = t;
                r.Word = w;
                RtfDispatchToHeaderTarget(r);
            });
}

void ReadStyleEntry(TRtfReadState& r, std::vector<TStyleLinks>& links, std::vector<TStyleLinks>& charLinks) {
    TRtfNesting nesting(r);
    TDoc& doc = r.Doc;
    std::unique_ptr<TStyle> style(doc.Styles.NewStyle(nullptr));
    // From here on RtfDispatchToHeaderTarget writes into this style. The pointer is cleared at
    // "done", before the style is handed over or freed.
    r.CurStyle = style.get();
    bool charStyle = false;
    bool sectionStyle = false;
    // Set by \s only. A paragraph style without a number cannot be referred to and is dropped
    // below, unless it is "Normal".
    bool numbered = false;
    int32_t number = 0;
    TStyleLinks entryLinks;
    std::u16string name;
    for (;;) {
        if (!(r.Refill(), r.Read.ReadPtr < r.Read.DataEnd)) break;
        uint8_t*& p = r.P();
        const uint8_t c = *p;
        if (c == '}') {
            ++p;
            break;
        }
        if (c == '{') {
            const TRtfWord w = RtfEnterGroup(r);
            if (w == TRtfWord::Keycode) {
                ReadStyleShortcut(r, *style);
            } else if (w == TRtfWord::Pn) {
                ReadOldNumbering(r, style->ParFormat);
            } else if (w == TRtfWord::Stloverrides) {
                // While the sheet is being read, ParFormat.Style holds the number given by \s, so
                // it must survive the reset of the formats.
                const int16_t position = style->ParFormat.Style;
                style->ParFormat = UndefinedParFormat();
                style->ParFormat.Style = position;
                style->CharFormat = UndefinedCharFormat();
                // The tab stops and borders collected so far belong to the
                // complete formats the group replaces.
                r.Read.PendingTabs.Clear();
                InitBorderSet(r.Read.PendingBorders);
                r.Flags &= ~kRtfBorderPending;
                // ReadStyleSheet clears this at its start, so it is true once at least one entry
                // of the sheet has carried such a group.
                r.Read.StylesOwnValues = true;
                ReadStyleFormatting(r);
            } else {
                SkipRtfGroupRest(r);
            }
            continue;
        }
        if (c == '\\' && kRtfLetters[p[1]]) {
            // Kept in r rather than in locals, because r.Param() and the dispatch in the default
            // case work from the stored word.
            r.Token = ScanControlWord(p + 1);
            r.Word = LookupControlWord(r.Token);
            p += 1 + r.Token.Length;
            switch (r.Word) {
                case TRtfWord::Cs:
                    charStyle = true;
                    number = r.Param();
                    break;
                case TRtfWord::Ds: sectionStyle = true; break;
                case TRtfWord::Sbasedon: entryLinks.BasedOn = r.Param(); break;
                case TRtfWord::Snext: entryLinks.Next = r.Param(); break;
                case TRtfWord::S:
                    numbered = true;
                    number = r.Param();
                    style->ParFormat.Style = int16_t(number);
                    break;
                case TRtfWord::U: {
                    // A \u starts the name: step back so that the name reader sees it.
                    p -= 1 + r.Token.Length;
                    ReadRtfDestinationText(r, name);
                    // A plain break would leave only the switch, and the loop would read on past
                    // the end of the entry.
                    goto done;
                }
                default: RtfDispatchToHeaderTarget(r); break;
            }
            continue;
        }
        // Other control symbols are skipped, but \', \\, \{ and \} stand for characters and
        // therefore begin the name.
        if (c == '\\' && p[1] != '\'' && p[1] != '\\' && p[1] != '{' && p[1] != '}') {
            p += std::min<int64_t>(2, r.Read.DataEnd - p);
            continue;
        }
        if (c < 32) {
            ++p;
            continue;
        }
        // Text (or an escape) begins the name, read to the end of the entry.
        ReadRtfDestinationText(r, name);
        break;
    }
done:
    r.CurStyle = nullptr;
    // The space that separates a group or a control word from the name is
    // not part of it.
    while (!name.empty() && (name.back() == u';' || name.back() < 32)) name.pop_back();
    // For a name of spaces only, find_first_not_of returns npos; the minimum turns that into the
    // full length, and the name becomes empty.
    name.erase(0, std::min(name.find_first_not_of(u' '), name.size()));
    if (name.size() > size_t(kMaxStyleName)) name.resize(size_t(kMaxStyleName));
    style->Name = name;
    style->DisplayName = name;
    // Section styles are read only to get past them; the unique_ptr frees the style.
    if (sectionStyle) return;
    TDocReadState& s = r.Read;
    // "Normal" is copied over the style that ReadStyleSheet put at index 0 instead of being added,
    // so index 0 stays the root whatever number the file gives it.
    if (!charStyle && name == u"Normal") {
        TStyle* first = doc.Styles.Style(0);
        first->CharFormat = style->CharFormat;
        first->ParFormat = style->ParFormat;
        first->ParFormat.Style = 0;
        first->BaseStyle = -1;
        RtfInternPending(r, first->ParFormat);
        r.StyleNumbers.emplace_back(number, 0);
        if (links.empty()) links.resize(1);
        // The entry's own \sbasedon is discarded, as the root has no base; its \snext is kept.
        links[0] = TStyleLinks{kNoBaseStyle, entryLinks.Next};
        return;
    }
    if (charStyle) {
        // A character style has no paragraph to carry tab stops; left pending, they would pass to
        // the next style.
        s.PendingTabs.Clear();
        style->ParFormat.Style = 0;
        // The list takes over the style, so the pointer must not be used after this.
        s.CharStyles.AddStyle(style.release());
        // Numbers, links and the list itself grow together, so one index serves all three in
        // CharStyleBases and ReadStyleSheet.
        r.CharStyleNumbers.push_back(number);
        charLinks.push_back(entryLinks);
        // An index into the character style list, whereas the note reference styles and
        // NoCharStyleNumber below keep the number from the file.
        if (SameAsciiNoCase(name, u"Hyperlink")) r.HyperlinkStyle = s.CharStyles.Count - 1;
        if (SameAsciiNoCase(name, u"Footnote Reference")) r.NoteReferenceStyles[0] = number;
        if (SameAsciiNoCase(name, u"Endnote Reference")) r.NoteReferenceStyles[1] = number;
        // The first entry of this name counts; for the three names above, the last one does.
        if (SameAsciiNoCase(name, u"Default Paragraph Font") && !r.NoCharStyleNumber) r.NoCharStyleNumber = number;
        return;
    }
    if (!numbered) {
        s.PendingTabs.Clear();
        return;
    }
    RtfInternPending(r, style->ParFormat);
    // Style indexes are stored in ParFormat.Style as int16_t, so the list must not outgrow that
    // range. Further styles are dropped.
    if (doc.Styles.Count >= 0x7FFF) return;
    const int32_t index = doc.Styles.AddStyle(style.release());
    r.StyleNumbers.emplace_back(number, index);
    // Grown to fit the index, so links stays parallel to doc.Styles; slot 0 belongs to "Normal".
    if (int32_t(links.size()) <= index) links.resize(size_t(index) + 1);
    links[size_t(index)] = entryLinks;
}

// Orders the numbers of the paragraph styles for look-ups by number; of a
// number that several entries give, the first counts.
void SortStyleNumbers(std::vector<std::pair<int32_t, int32_t>>& numbers) {
    auto byNumber = [](const auto& a, const auto& b) { return a.first < b.first; };
    // The stable sort keeps entries with equal numbers in file order, and unique keeps the first
    // of each run: (3,1), (0,0), (3,2) becomes (0,0), (3,1).
    std::stable_sort(numbers.begin(), numbers.end(), byNumber);
    numbers.erase(std::unique(numbers.begin(), numbers.end(),
                              [](const auto& a, const auto& b) { return a.first == b.first; }),
                  numbers.end());
}

// A binary search, so it is valid only after SortStyleNumbers. The caller chooses through "none"
// what an unknown number yields.
int32_t IndexOfNumber(const TRtfReadState& r, int32_t number, int32_t none) {
    const auto it = std::lower_bound(r.StyleNumbers.begin(), r.StyleNumbers.end(), number,
                                     [](const auto& entry, int32_t n) { return entry.first < n; });
    return it != r.StyleNumbers.end() && it->first == number ? it->second : none;
}

// The base of each character style: the last other style that bears the
// number its \sbasedon names, -1 none. One sorted copy of the numbers
// serves every look-up.
std::vector<int32_t> CharStyleBases(const std::vector<int32_t>& numbers, const std::vector<TStyleLinks>& links) {
    std::vector<std::pair<int32_t, int32_t>> sorted;  // (number, index), by number, then index
    sorted.reserve(numbers.size());
    for (size_t k = 0; k < numbers.size(); ++k) sorted.emplace_back(numbers[k], int32_t(k));
    std::sort(sorted.begin(), sorted.end());
    std::vector<int32_t> bases(links.size(), -1);
    for (size_t i = 0; i < links.size(); ++i) {
        if (links[i].BasedOn == kNoBaseStyle) continue;
        // With the largest possible index as second value, the search lands just behind the last
        // pair that has the wanted number.
        auto last = std::upper_bound(sorted.begin(), sorted.end(), std::pair{links[i].BasedOn, INT32_MAX});
        // Two steps back suffice: only one pair can be the style itself, and the one before it is
        // then another style. With numbers 10, 15, 10 and style 2 based on 10, the first step
        // finds style 2 itself and the second finds style 0.
        for (int tries = 0; tries < 2 && last != sorted.begin(); ++tries) {
            --last;
            if (last->first != links[i].BasedOn) break;
            if (last->second != int32_t(i)) {
                bases[i] = last->second;
                break;
            }
        }
    }
    return bases;
}

}  // namespace

// While the flag is set, the number passes through unchanged, since the sheet is still incomplete
// and unsorted; ReadListLevel sets the flag as well. Afterwards the number becomes an index, and
// an unknown one gives 0, the "Normal" style.
int32_t RtfStyleIndex(const TRtfReadState& r, int32_t number) {
    if (r.Flags & kRtfStyleSheet) return number;
    return IndexOfNumber(r, number, 0);
}

// Works in two passes: all entries are read first, then their numbers are turned into indexes,
// because \sbasedon and \snext may name styles further down. Inheritance is resolved last, as it
// follows the finished base links.
void ReadStyleSheet(TRtfReadState& r) {
    TRtfNesting nesting(r);
    TRtfHeaderScope header(r);
    TDoc& doc = r.Doc;
    TDocReadState& s = r.Read;
    s.StylesOwnValues = false;
    r.Flags |= kRtfStyleSheet;
    doc.Styles.FreeObjects();
    // Guarantees a style at index 0, even in a sheet that never defines "Normal"; ReadStyleEntry
    // relies on it.
    doc.Styles.AddNewStyle(StyleManager().DefaultSheet().Style(kStyleNormal));
    r.StyleNumbers.clear();
    // A second style sheet replaces the first.
    s.CharStyles.FreeObjects();
    r.CharStyleNumbers.clear();
    r.HyperlinkStyle = -1;
    r.NoCharStyleNumber.reset();
    std::vector<TStyleLinks> links(1);
    std::vector<TStyleLinks> charLinks;
    WalkRtfGroup(
            r,
            [&] {
                uint8_t*& p = r.P();
                ++p;
                // Character styles are usually written as starred groups. Stepping over the "\*"
                // lets them be read like the other entries.
                if (p[0] == '\\' && p[1] == '*') p += 2;
                ReadStyleEntry(r, links, charLinks);
            },
            nullptr);
    r.Flags &= ~kRtfStyleSheet;
    // Numbers become indexes.
    SortStyleNumbers(r.StyleNumbers);
    // Gives each style a links entry; one that had none recorded gets the defaults, no base and no
    // next style.
    links.resize(size_t(doc.Styles.Count));
    for (int32_t i = 0; i < doc.Styles.Count; ++i) {
        TStyle* style = doc.Styles.Style(i);
        const TStyleLinks& l = links[size_t(i)];
        // An unknown base number falls back to style 0, while 222 means no base. Style 0 itself
        // never gets one.
        style->BaseStyle = i == 0 || l.BasedOn == kNoBaseStyle ? -1 : IndexOfNumber(r, l.BasedOn, 0);
        // A style that names itself would make a loop in the chain of bases.
        if (style->BaseStyle == i) style->BaseStyle = -1;
        style->NextStyle = l.Next < 0 ? i : IndexOfNumber(r, l.Next, i);
        // Until now this held the number from the file; from here on it is the style's own index.
        style->ParFormat.Style = int16_t(i);
    }
    const std::vector<int32_t> charBases = CharStyleBases(r.CharStyleNumbers, charLinks);
    for (int32_t i = 0; i < s.CharStyles.Count && size_t(i) < charLinks.size(); ++i) {
        TStyle* style = s.CharStyles.Style(i);
        style->BaseStyle = charBases[size_t(i)];
        style->NextStyle = i;
    }
    ResolveStyleInheritance(doc.Styles, s.DefaultCharFormat);
    ResolveStyleInheritance(s.CharStyles, s.DefaultCharFormat);
}

// ---------------------------------------------------------------- inheritance

namespace {

constexpr int32_t kCharToggles[] = {kCharBold,    kCharItalic, kCharStrike,  kCharDoubleStrike, kCharSmallCaps,
                                    kCharAllCaps, kCharShadow, kCharOutline, kCharEmboss,       kCharEngrave};

// Gives the seven on/off values of a paragraph a common index, so that one loop can resolve them.
// SetParToggle has to use the same order.
int8_t ParToggle(const TParFormat& f, int32_t i) {
    switch (i) {
        case 0: return f.KeepWithNext;
        case 1: return f.KeepTogether;
        case 2: return f.PageBreakBefore;
        case 3: return f.WidowControl;
        case 4: return f.NoHyphenation;
        case 5: return f.ContextualSpacing;
        default: return f.NoLineNumbers;
    }
}

void SetParToggle(TParFormat& f, int32_t i, int8_t v) {
    switch (i) {
        case 0: f.KeepWithNext = v; break;
        case 1: f.KeepTogether = v; break;
        case 2: f.PageBreakBefore = v; break;
        case 3: f.WidowControl = v; break;
        case 4: f.NoHyphenation = v; break;
        case 5: f.ContextualSpacing = v; break;
        default: f.NoLineNumbers = v; break;
    }
}
// Must match the cases of both switches; a larger index would fall into their default and hit
// NoLineNumbers again.
constexpr int32_t kParToggleCount = 7;

}  // namespace

// Character toggles mark "the opposite of the base style" with 129, which does not fit in an
// int8_t. Paragraph toggles use 127 for the same meaning.
int8_t ParToggleFromChar(int32_t value) { return value == 129 ? int8_t(127) : int8_t(value); }

// Turns relative toggles into plain 0 or 1. A bold value of 129 on a bold base becomes 0, on a
// base that is not bold it becomes 1. The base links must be final before the call.
void ResolveStyleInheritance(TStyleList& styles, const TCharFormat& defaultChars) {
    styles.FixNames();
    styles.RepairLinks();
    const int32_t n = styles.Count;
    std::vector<uint8_t> done(size_t(n), 0);
    std::vector<int32_t> chain;
    for (int32_t i = 0; i < n; ++i) {
        // The chain of unresolved styles up to a resolved one or the root,
        // resolved from the top down (bounded: links are repaired).
        chain.clear();
        for (int32_t k = i; k >= 0 && k < n && !done[size_t(k)] && int32_t(chain.size()) <= n;
             k = styles.Style(k)->BaseStyle)
            chain.push_back(k);
        // Runs from the topmost base downwards, so a base's toggles are already plain values when
        // a derived style inverts them.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            TStyle* style = styles.Style(*it);
            const TStyle* base =
                    style->BaseStyle >= 0 && style->BaseStyle < n ? styles.Style(style->BaseStyle) : nullptr;
            for (const int32_t a : kCharToggles) {
                int32_t& v = style->CharFormat[a];
                if (v == 129) {
                    int32_t inherited = base ? base->CharFormat[a] : defaultChars[a];
                    // A base that leaves the toggle open counts as having the default character
                    // format's value.
                    if (inherited == kUndefined32) inherited = defaultChars[a];
                    v = inherited ? 0 : 1;
                } else if (v != kUndefined32 && v > 1) {
                    // Any other value above 1 is no valid toggle and is treated as not given.
                    v = kUndefined32;
                }
            }
            for (int32_t t = 0; t < kParToggleCount; ++t) {
                const int8_t v = ParToggle(style->ParFormat, t);
                if (v == 127) {
                    int8_t inherited = base ? ParToggle(base->ParFormat, t) : int8_t(0);
                    // Paragraph toggles have no default format to fall back on here, so an open or
                    // absent base counts as off.
                    if (inherited == int8_t(kUndefined8)) inherited = 0;
                    SetParToggle(style->ParFormat, t, inherited ? 0 : 1);
                }
            }
            // Later chains stop at this style. Without the mark it would be walked again for each
            // style derived from it.
            done[size_t(*it)] = 1;
        }
    }
}

// ---------------------------------------------------------------- lists

namespace {

// The index in r.ReadLists of a list of the list table, -1 when it is none.
// An index, not a pointer: the vector grows as lists are read.
int32_t ReadListIndex(const TRtfReadState& r, const TAutoList* list) {
    for (size_t i = 0; i < r.ReadLists.size(); ++i)
        if (r.ReadLists[i].List == list) return int32_t(i);
    return -1;
}

// An override level: every value undefined.
void UndefineLevel(TListLevel& level) {
    level.StartAt = kUndefined32;
    level.NumberStyle = kUndefined32;
    // The byte-sized fields use 255 for "not given"; ReadListOverride tests for exactly these
    // values when it lays the level over the list.
    level.LabelAlignment = 255;
    level.FollowChar = 255;
    level.NoRestart = 255;
    level.LegalNumbering = 255;
    level.NumberText.clear();
    level.LabelCharFormat = UndefinedCharFormat();
    level.LabelParFormat = UndefinedParFormat();
}

}  // namespace

void ReadLevelText(TRtfReadState& r) {
    std::u16string text;
    ReadRtfDestinationText(r, text);
    // The text is read even when no level wants it, so that the reader still gets past the group.
    if (!r.CurLevel) return;
    if (!text.empty() && text.back() == u';') text.pop_back();
    // The first character is the length count, not text. "\'02\'00.;" is read as U+0002, U+0000,
    // ".", ";" and leaves U+0000 and ".", where U+0000 stands for the number of the first level.
    if (!text.empty()) text.erase(0, 1);
    if (text.size() > size_t(kMaxLevelText)) text.resize(size_t(kMaxLevelText));
    r.CurLevel->NumberText = text;
    if (r.CurOverride) r.CurOverride->TextGiven[r.CurOverride->LevelIndex] = true;
}

// Fills one level from a \listlevel group. The target is the current level of an override, else
// the next unread level of the list being read, else a scratch level. Its words set level fields
// directly, and other formatting goes to the label formats through r.CurLevel.
void ReadListLevel(TRtfReadState& r) {
    TRtfNesting nesting(r);
    TListLevel* level = nullptr;
    const int32_t info = r.CurOverride || !r.CurList ? -1 : ReadListIndex(r, r.CurList);
    if (r.CurOverride)
        level = &r.CurOverride->Levels[r.CurOverride->LevelIndex];
    else if (info >= 0)
        level = &r.CurList->Levels[std::min(r.ReadLists[size_t(info)].LevelsRead, kListLevelCount - 1)];
    // Takes the values of a level that belongs to no known list, so the group is parsed in the
    // usual way and its result discarded.
    TListLevel scratch;
    if (!level) level = &scratch;
    TListLevel* savedLevel = r.CurLevel;
    r.CurLevel = level;
    const uint16_t savedFlags = r.Flags;
    // With this flag RtfStyleIndex returns style numbers as they stand instead of looking them up.
    r.Flags |= kRtfStyleSheet;
    // Stops pending from earlier text must not end up in this level's tab table.
    r.Read.PendingTabs.Clear();
    auto onGroup = [&] {
        if (RtfEnterGroup(r) == TRtfWord::Leveltext)
            ReadLevelText(r);
        else
            SkipRtfGroupRest(r);
    };
    WalkRtfGroup(r, onGroup, [&](const TRtfToken& t, TRtfWord w) {
        r.Token = t;
        r.Word = w;
        switch (r.Word) {
            case TRtfWord::Levelstartat: level->StartAt = r.Param(); break;
            case TRtfWord::Levelnfc: level->NumberStyle = r.Param(); break;
            // Clamped to the three valid values, which also keeps it clear of 255, the mark for
            // "not given".
            case TRtfWord::Leveljc: level->LabelAlignment = uint8_t(std::clamp(r.Param(), 0, 2)); break;
            case TRtfWord::Levelfollow: level->FollowChar = uint8_t(std::clamp(r.Param(), 0, 2)); break;
            case TRtfWord::Levellegal: level->LegalNumbering = r.Toggle() ? 1 : 0; break;
            case TRtfWord::Levelnorestart: level->NoRestart = r.Toggle() ? 1 : 0; break;
            case TRtfWord::Levelpicture: {
                const int32_t n = r.Param();
                // The number is an index into the pictures read so far; one outside that range
                // leaves the level without a picture bullet.
                if (n >= 0 && size_t(n) < r.ListPictures.size()) level->PictureBullet = r.ListPictures[size_t(n)];
                break;
            }
            default:
                // Tab words are tried first so that they collect in PendingTabs, from which the
                // level's tab table is made after the group.
                if (!DispatchRtfTabWord(r, r.Word)) RtfDispatchToHeaderTarget(r);
                break;
        }
    });
    if (r.Read.PendingTabs.Count > 0) {
        SortTabStops(r.Read.PendingTabs);
        level->LabelParFormat.TabTable = int16_t(TabManager().FindOrAddTable(r.Read.PendingTabs));
        r.Read.PendingTabs.Clear();
    }
    r.Flags = savedFlags;
    // The target may be the scratch level or part of an override on the caller's stack, so the
    // pointer must not outlive this call.
    r.CurLevel = savedLevel;
    if (info >= 0) {
        int32_t& read = r.ReadLists[size_t(info)].LevelsRead;
        // Stays at the last level once that is reached, so surplus \listlevel groups overwrite the
        // last level instead of running past the array.
        read = std::min(read + 1, kListLevelCount - 1);
    }
}

void ReadList(TRtfReadState& r) {
    TRtfNesting nesting(r);
    // r.Read.AutoLists owns the list; the pointer is also kept in r.ReadLists, where the overrides
    // find it by id.
    TAutoList* list = r.Read.AutoLists.Add(CreateAutoList());
    const size_t info = r.ReadLists.size();
    // Entered before the levels are read, because ReadListLevel finds its target and its level
    // counter through this entry. The id is filled in when \listid turns up.
    r.ReadLists.push_back(TRtfListInfo{list, INT32_MIN, {}, 0});
    TAutoList* savedList = r.CurList;
    r.CurList = list;
    auto onGroup = [&] {
        if (RtfEnterGroup(r) == TRtfWord::Listlevel)
            ReadListLevel(r);
        else
            SkipRtfGroupRest(r);
    };
    WalkRtfGroup(r, onGroup, [&](const TRtfToken& t, TRtfWord w) {
        r.Token = t;
        r.Word = w;
        if (r.Word == TRtfWord::Listid) r.ReadLists[info].Id = r.Param();
        if (r.Word == TRtfWord::Listsimple) list->SingleLevel = r.Toggle() ? 1 : 0;
        // A hybrid list has several levels, so this undoes an earlier \listsimple.
        if (r.Word == TRtfWord::Listhybrid) list->SingleLevel = 0;
    });
    r.CurList = savedList;
}

void ReadListPicture(TRtfReadState& r) {
    const uint16_t saved = r.Flags & kRtfListPictures;
    r.Flags |= kRtfListPictures;
    ReadRtfGroupContent(r, true);
    // Puts back only this one bit; other flags changed while the content was read keep their new
    // state.
    r.Flags = uint16_t((r.Flags & ~kRtfListPictures) | saved);
}

// Fills r.ReadLists only. A list enters the document when an override refers to it.
void ReadListTable(TRtfReadState& r) {
    TRtfNesting nesting(r);
    TRtfHeaderScope header(r);
    WalkRtfGroup(
            r,
            [&] {
                const TRtfWord w = RtfEnterGroup(r);
                if (w == TRtfWord::List)
                    ReadList(r);
                else if (w == TRtfWord::Listpicture)
                    ReadListPicture(r);
                else
                    SkipRtfGroupRest(r);
            },
            nullptr);
    r.Read.ListTableRead = true;
}

// Reads an override into a local record and then connects its \ls number with a list: either the
// number joins a document list that has the same id, or the list is cloned, changed and added to
// the document.
void ReadListOverride(TRtfReadState& r) {
    TRtfNesting nesting(r);
    TRtfListOverride o;
    // Starts every level as "not given", so that only values the override really states replace
    // those of the list.
    for (TListLevel& level : o.Levels) UndefineLevel(level);
    TRtfListOverride* saved = r.CurOverride;
    r.CurOverride = &o;
    const uint16_t savedFlags = r.Flags;
    r.Flags |= kRtfListOverride;
    auto onLevelGroup = [&] {
        if (RtfEnterGroup(r) == TRtfWord::Listlevel)
            ReadListLevel(r);
        else
            SkipRtfGroupRest(r);
    };
    auto onGroup = [&] {
        const TRtfWord w = RtfEnterGroup(r);
        if (w == TRtfWord::Lfolevel) {
            // The override level's words and its list level.
            TRtfNesting inner(r);
            // Within \lfolevel, a \listlevel group is read by ReadListLevel into
            // o.Levels[o.LevelIndex], since r.CurOverride points at o.
            WalkRtfGroup(r, onLevelGroup, [&](const TRtfToken&, TRtfWord lw) {
                if (lw == TRtfWord::Listoverridestartat) o.StartValues = true;
            });
            // Each \lfolevel group stands for the next level, even one that holds only a start
            // flag: the second group fills Levels[1].
            o.LevelIndex = std::min(o.LevelIndex + 1, kListLevelCount - 1);
        } else if (w == TRtfWord::Listlevel) {
            ReadListLevel(r);
        } else {
            SkipRtfGroupRest(r);
        }
    };
    WalkRtfGroup(r, onGroup, [&](const TRtfToken& t, TRtfWord w) {
        switch (w) {
            case TRtfWord::Listid: o.ListId = ParamValue(t); break;
            case TRtfWord::Ls: o.Number = std::max(ParamValue(t), 1); break;
            case TRtfWord::Listoverridestartat: o.StartValues = true; break;
            default: break;
        }
    });
    r.Flags = savedFlags;
    r.CurOverride = saved;

    // The list read with that id (the placeholder excluded).
    const TRtfListInfo* source = nullptr;
    // Searched from the back, so of several lists with the same id the one read last counts.
    for (auto it = r.ReadLists.rbegin(); it != r.ReadLists.rend(); ++it)
        if (it->Id == o.ListId) {
            source = &*it;
            break;
        }
    // An override without a number or with an unknown list id has nothing to refer to and is
    // dropped.
    if (!source || o.Number <= 0) return;
    if (!o.StartValues)
        for (TRtfListInfo& doc : r.DocLists)
            if (doc.Id == o.ListId) {
                // Without its own start values the override shares the list: \ls1 and \ls2 with
                // the same id both lead to one document list, so their paragraphs belong together.
                doc.Numbers.push_back(o.Number);
                return;
            }
    // A clone, since the list as read must stay unchanged for further overrides of the same id.
    auto copy = CloneAutoList(*source->List);
    // A single-level list uses only level 0, so override values for deeper levels are ignored.
    const int32_t levels = copy->SingleLevel ? 1 : kListLevelCount;
    for (int32_t i = 0; i < levels; ++i) {
        const TListLevel& ov = o.Levels[i];
        TListLevel& level = copy->Levels[i];
        if (ov.StartAt != kUndefined32) level.StartAt = ov.StartAt;
        if (ov.NumberStyle != kUndefined32) level.NumberStyle = ov.NumberStyle;
        if (ov.LabelAlignment != 255) level.LabelAlignment = ov.LabelAlignment;
        if (ov.FollowChar != 255) level.FollowChar = ov.FollowChar;
        if (ov.NoRestart != 255) level.NoRestart = ov.NoRestart;
        if (ov.LegalNumbering != 255) level.LegalNumbering = ov.LegalNumbering;
        if (o.TextGiven[i]) level.NumberText = ov.NumberText;
        MergeCharFormat(level.LabelCharFormat, ov.LabelCharFormat);
        MergeParFormat(level.LabelParFormat, ov.LabelParFormat);
    }
    TAutoList* list = r.Doc.AutoLists.Add(std::move(copy));
    // Recorded with its number, so that RtfApplyListNumber can find it and later overrides of this
    // id can share it.
    r.DocLists.push_back(TRtfListInfo{list, o.ListId, {o.Number}, 0});
}

// Relies on the list table having been read before, because each override looks up its list in
// r.ReadLists.
void ReadListOverrideTable(TRtfReadState& r) {
    TRtfNesting nesting(r);
    TRtfHeaderScope header(r);
    WalkRtfGroup(
            r,
            [&] {
                if (RtfEnterGroup(r) == TRtfWord::Listoverride)
                    ReadListOverride(r);
                else
                    SkipRtfGroupRest(r);
            },
            nullptr);
}

// Points a paragraph format at the list that an \ls number stands for. The newest entry wins when
// a number was given twice, and an unknown number leaves the format as it was.
void RtfApplyListNumber(TRtfReadState& r, TParFormat& par, int32_t number) {
    for (auto it = r.DocLists.rbegin(); it != r.DocLists.rend(); ++it)
        if (std::find(it->Numbers.begin(), it->Numbers.end(), number) != it->Numbers.end()) {
            par.List = int32_t(it->List->Handle);
            return;
        }
}

// Turns a \pn group into a single-level list of its own and assigns it to par, which belongs
// either to a style or to the current paragraph. Words and texts are collected first; the list is
// built only if the group gave both a level and a text.
void ReadOldNumbering(TRtfReadState& r, TParFormat& par) {
    TRtfNesting nesting(r);
    TListLevel level;
    level.LabelCharFormat = UndefinedCharFormat();
    level.LabelParFormat = UndefinedParFormat();
    // Stays -1 unless a level word appears; the group then creates no list.
    int32_t levelIndex = -1;
    std::string before, after;
    bool textGiven = false;
    bool continuation = false;
    auto onGroup = [&] {
        const TRtfWord w = RtfEnterGroup(r);
        if (w == TRtfWord::Pntxtb) {
            ReadRtfDestinationText8(r, before);
            textGiven = true;
        } else if (w == TRtfWord::Pntxta) {
            ReadRtfDestinationText8(r, after);
            textGiven = true;
        } else {
            SkipRtfGroupRest(r);
        }
    };
    WalkRtfGroup(r, onGroup, [&](const TRtfToken& t, TRtfWord w) {
        switch (w) {
            case TRtfWord::Pnf: level.LabelCharFormat[kCharFont] = RtfFontEntry(r, ParamValue(t)).Font; break;
            // The file counts levels from 1, the array from 0: \pnlvl3 gives index 2. Values
            // outside the range go to the nearest level.
            case TRtfWord::Pnlvl: levelIndex = std::clamp(ParamValue(t) - 1, 0, kListLevelCount - 1); break;
            case TRtfWord::Pnlvlblt:
                level.NumberStyle = kNumberBullet;
                levelIndex = 0;
                break;
            // A simple numbered paragraph; a continuation paragraph shows no
            // number.
            case TRtfWord::Pnlvlbody: levelIndex = 0; break;
            case TRtfWord::Pnlvlcont: continuation = true; break;
            case TRtfWord::Pndec: level.NumberStyle = kNumberDecimal; break;
            case TRtfWord::Pnucrm: level.NumberStyle = kNumberUpperRoman; break;
            case TRtfWord::Pnlcrm: level.NumberStyle = kNumberLowerRoman; break;
            case TRtfWord::Pnucltr: level.NumberStyle = kNumberUpperLetter; break;
            case TRtfWord::Pnlcltr: level.NumberStyle = kNumberLowerLetter; break;
            case TRtfWord::Pnprev: level.LegalNumbering = ToggleValue(t) ? 1 : 0; break;
            case TRtfWord::Pnstart: level.StartAt = ParamValue(t); break;
            default: break;
        }
    });
    // Comparing addresses tells whether par is the current paragraph's format. A style's numbering
    // must not change r.ListContinues.
    const bool paragraphs = r.Read.Par && &par == &r.Read.Par->Format;
    if (continuation) {
        // A continuation paragraph belongs to no list, so any collected level and text are
        // ignored.
        par.List = 0;
        if (paragraphs) r.ListContinues = true;
        return;
    }
    if (!textGiven || levelIndex < 0) return;
    if (paragraphs) r.ListContinues = false;
    auto toWide = [&](const std::string& bytes) {
        std::u16string w(bytes.size(), u'\0');
        // MultiByteToWideChar reports an error for a length of 0, so empty text is handled without
        // calling it.
        const int got = bytes.empty() ? 0
                                      : MultiByteToWideChar(RtfDocumentCodePage(r), 0, bytes.data(), int(bytes.size()),
                                                            reinterpret_cast<WCHAR*>(w.data()), int(w.size()));
        w.resize(size_t(std::max(got, 0)));
        return w;
    };
    // A numbered level shows its number between the two texts.
    level.TextBefore = toWide(before);
    level.TextAfter = toWide(after);
    level.NumberText = level.TextBefore;
    // The number's place is marked by a character whose value is the level index, as in the texts
    // of the list table. "(" and ")" at level 2 give "(", U+0002, ")". A bullet gets no mark, only
    // its text.
    if (IsNumberKind(level.NumberStyle)) level.NumberText.push_back(char16_t(levelIndex));
    level.NumberText += level.TextAfter;
    auto list = CreateAutoList();
    list->SingleLevel = 1;
    list->Levels[levelIndex] = level;
    // Level 0 is the one that counts in a single-level list, so it gets the same content as the
    // level the paragraph names.
    if (levelIndex != 0) list->Levels[0] = level;
    // The handle has to be taken before the list is moved into the document below.
    par.List = int32_t(list->Handle);
    par.ListLevel = int8_t(levelIndex);
    r.Doc.AutoLists.Add(std::move(list));
}

// ---------------------------------------------------------------- tab stops and targets

bool DispatchRtfTabWord(TRtfReadState& r, TRtfWord word) {
    switch (word) {
        case TRtfWord::Tqc: r.TabAlignment = kTabCentre; return true;
        case TRtfWord::Tqr: r.TabAlignment = kTabRight; return true;
        case TRtfWord::Tqdec: r.TabAlignment = kTabDecimal; return true;
        // 6 is a mark rather than an alignment to store: the next \tx belongs to the list's own
        // tab and adds no stop.
        case TRtfWord::Jclisttab: r.TabAlignment = 6; return true;
        case TRtfWord::Tldot: r.TabLeader = 1; return true;
        case TRtfWord::Tlhyph: r.TabLeader = 2; return true;
        case TRtfWord::Tlul: r.TabLeader = 3; return true;
        case TRtfWord::Tx:
            if (r.TabAlignment != 6 && r.Param() >= kMinTabPosition && r.Param() <= kMaxTabPosition)
                AddTabStop(r.Read.PendingTabs, r.Param(), r.TabAlignment, r.TabLeader);
            // Reset even when the stop was rejected, otherwise its alignment and leader would
            // apply to the next one.
            r.TabAlignment = 0;
            r.TabLeader = 0;
            return true;
        case TRtfWord::Tb:
            // A bar tab ignores the pending alignment and leader and leaves them for the next \tx.
            if (r.Param() >= kMinTabPosition && r.Param() <= kMaxTabPosition)
                AddTabStop(r.Read.PendingTabs, r.Param(), kTabBar, 0);
            return true;
        default: return false;
    }
}

// Sends the word stored in r.Token and r.Word to whichever header item is open. The list level is
// asked before the style, and false means that neither is open and nothing was done.
bool RtfDispatchToHeaderTarget(TRtfReadState& r) {
    if (r.CurLevel) {
        DispatchRtfControlWord(r, r.CurLevel->LabelCharFormat, r.CurLevel->LabelParFormat);
        return true;
    }
    if (r.CurStyle) {
        DispatchRtfControlWord(r, r.CurStyle->CharFormat, r.CurStyle->ParFormat);
        return true;
    }
    return false;
}

}  // namespace vlx
