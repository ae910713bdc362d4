// Words, sentences, links and file names at a position, and the plain text
// of ranges.

#include "document/text_ranges.h"

#include <algorithm>

#include "document/caret.h"
#include "document/document.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "document/text_support.h"
#include "foundation/char_classes.h"
#include "foundation/number_format.h"
#include "foundation/settings.h"
#include "foundation/shell_helpers.h"
#include "foundation/ui_texts.h"
#include "foundation/unicode.h"
#include "graphics/font_manager.h"
#include "platform/locale/chartype.h"
#include "platform/locale/mapping.h"

namespace vlx {

namespace {

// Inverted marks open a sentence just as quotes do, so the sentence functions step over both kinds
// when they look for its edge.
constexpr char16_t kInvertedExclamation = 0x00A1;
constexpr char16_t kInvertedQuestion = 0x00BF;
// Document codes, not Unicode values: RangeText writes 12 as a hyphen, while 16 only matters to
// IsSentenceStart, at the very start of a paragraph.
constexpr char16_t kNonBreakingHyphenCode = 12;
constexpr char16_t kNoteNumberCode = 16;

bool IsSpace(char16_t c) { return SpaceSet().Contains(c); }
bool IsWhite(char16_t c) { return WhiteSet().Contains(c); }
bool IsQuote(char16_t c) { return QuoteSet().Contains(c); }
bool IsQuoteOrInverted(char16_t c) { return IsQuote(c) || c == kInvertedExclamation || c == kInvertedQuestion; }
bool IsStop(char16_t c) { return c == u'!' || c == u'.' || c == u'?'; }
bool IsAlnum(char16_t c) { return c != 0 && IsCharAlphaNumericW(c); }
bool IsLetter(char16_t c) { return c != 0 && IsCharAlphaW(c); }
// This reads the current word class table and file-name mode, so the two guard classes below
// change what every word scan in this file accepts while they live.
bool IsWordUnit(char16_t c) { return c != 0 && IsWordDelimiter(c) == 0; }

// A word character that is not drawn in a symbol font.
bool IsPlainWordChar(const TParText& t, int32_t i) { return IsWordUnit(t.At(i)) && !t.IsSymbol(i); }
// A separator that is not a space, or a symbol-font character.
bool IsHardSeparator(const TParText& t, int32_t i) {
    const char16_t c = t.At(i);
    return (c != 0 && IsNonSpaceDelimiter(c)) || t.IsSymbol(i);
}

// Gives a code unit the word class 0 for the life of the object.
class TWordCharFor {
public:
    // The class lives in a shared table, so the old one is saved before the change. Only two
    // outcomes are kept: any nonzero class comes back as kSeparatorClass. Copying is deleted
    // because a second destructor would write the class again.
    explicit TWordCharFor(char16_t c) : Char(c), Old(IsWordDelimiter(c) != 0 ? kSeparatorClass : kWordCharClass) {
        SetWordClass(c, kWordCharClass);
    }
    ~TWordCharFor() { SetWordClass(Char, Old); }
    TWordCharFor(const TWordCharFor&) = delete;
    TWordCharFor& operator=(const TWordCharFor&) = delete;

private:
    char16_t Char;
    int32_t Old;
};

// File-name mode for the life of the object.
class TFileNameModeOn {
public:
    // The mode is global too. Saving the old value instead of simply clearing it lets these
    // objects nest.
    TFileNameModeOn() : Old(FileNameMode()) { SetFileNameMode(true); }
    ~TFileNameModeOn() { SetFileNameMode(Old); }
    TFileNameModeOn(const TFileNameModeOn&) = delete;
    TFileNameModeOn& operator=(const TFileNameModeOn&) = delete;

private:
    bool Old;
};

TDocSpan MakeSpan(int32_t par, int32_t offset, int32_t length) {
    TDocSpan s;
    MakeDocPos(par, offset, s.Pos);
    s.Length = length;
    return s;
}

// Both edges count: a span at 5 with length 3 accepts offsets 5 to 8. An empty span accepts none,
// so failed trims drop out here.
bool InSpanOrAtEdge(const TDocSpan& s, int32_t offset) {
    return s.Length > 0 && offset >= s.Pos.Offset && offset <= s.Pos.Offset + s.Length;
}

// Folds ASCII letters only, which is enough to match the lower-case extension list whatever the
// user's locale.
std::u16string Lower(std::u16string_view s) {
    std::u16string r(s);
    for (char16_t& c : r)
        if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    return r;
}

}  // namespace

// ---- file names and abbreviations ----

std::vector<std::u16string>& RecognizedFileExtensions() { return AutocorrectOptions.FileExts; }

// Tests run from cheapest to dearest. A colon in second place or two leading backslashes settle it
// at once; otherwise the part after the last dot is looked up, so "Report.TXT" is searched as
// "txt". A dot at the very end leaves no extension and fails.
bool LooksLikeFileName(std::u16string_view text) {
    if (text.size() >= 2 && text[1] == u':') return true;
    if (text.size() >= 2 && text[0] == u'\\' && text[1] == u'\\') return true;
    const size_t dot = text.rfind(u'.');
    if (dot == std::u16string_view::npos || dot + 1 >= text.size()) return false;
    const std::u16string extension = Lower(text.substr(dot + 1));
    const auto& known = RecognizedFileExtensions();
    return std::find(known.begin(), known.end(), extension) != known.end();
}

bool IsKnownAbbreviation(std::u16string_view token, int32_t language) {
    // The low ten bits of a Windows language id are the primary language, and 9 is English: 0x0409
    // and 0x0809 both give 9. The list match below is exact, with case and final dot, so "Mr."
    // matches and "mr." does not.
    if ((language & 0x3FF) != 9) return false;
    static const std::u16string_view kEnglish[] = {u"Mr.", u"Mrs.", u"Ms.", u"Dr.", u"Prof.",   u"St.",
                                                   u"Jr.", u"Sr.",  u"vs.", u"cf.", u"approx.", u"Fig."};
    return std::find(std::begin(kEnglish), std::end(kEnglish), token) != std::end(kEnglish);
}

// ---- word starts ----

int32_t PrevVisiblePar(const TDoc& doc, int32_t par, int32_t first) {
    // The loop stops at first without asking whether it is hidden, so first itself may come back
    // even when it is a hidden paragraph. NextVisiblePar does the same with last.
    int32_t p = par - 1;
    while (p > first && doc.IsParHidden(p)) --p;
    return std::max(p, first);
}

int32_t NextVisiblePar(const TDoc& doc, int32_t par, int32_t last) {
    int32_t p = par + 1;
    while (p < last && doc.IsParHidden(p)) ++p;
    return std::min(p, last);
}

// Steps back over spaces, then over either a run of separators or one word, and finally to the
// start of a link if it landed in one. In "one two", offset 4 skips the space and ends at 0.
TDocPos PrevWordStart(const TDoc& doc, const TDocPos& pos) {
    doc.CheckPos(pos);
    if (pos.Offset == 0) {
        const TDocRange nav = doc.NavigationRange();
        // At the start of the navigable range the position comes back unchanged, so a caller that
        // loops must check that it has moved.
        if (pos.Par <= nav.Start.Par) return pos;
        const int32_t p = PrevVisiblePar(doc, pos.Par, nav.Start.Par);
        // Length - 1 is the offset of the end mark, so crossing into the previous paragraph stops
        // after its text, not at its last word.
        return MakePos(p, std::max(doc.Par(p)->Length - 1, 0));
    }
    const TParText t(*doc.Par(pos.Par));
    const int32_t offset = pos.Offset;
    int32_t q = offset - 1;
    while (q > 0 && IsSpace(t.At(q))) --q;
    int32_t moved = 0;
    bool broke = false;
    // A run of separators is one step, but a break unit ends it. The test looks at q + 1, the unit
    // just stepped off, so the scan never runs on over a second line.
    while (q > 0 && IsHardSeparator(t, q) && IsHardSeparator(t, q - 1)) {
        --q;
        ++moved;
        if (IsBreakUnit(t.At(q + 1))) {
            broke = true;
            break;
        }
    }
    if (moved == 0 && !broke)
        while (q > 0 && IsPlainWordChar(t, q) && IsAlnum(t.At(q - 1))) --q;
    // The word loop tests the left neighbour with IsAlnum alone, so it can land on a symbol-font
    // letter, which is a separator. This returns to the word's first unit. The distance test keeps
    // the result before the starting offset.
    if (offset - q > 1 && (!IsWordUnit(t.At(q)) || t.IsSymbol(q)) && IsPlainWordChar(t, q + 1)) ++q;
    // With automatic links on, an address counts as one word, so a stop inside it moves to its
    // first unit.
    if (CaretOptions.AutoHyperlinks) {
        const TDocSpan link = LinkTextAt(doc, MakePos(pos.Par, q));
        if (link.Length > 0 && link.Pos.Offset < q) q = link.Pos.Offset;
    }
    return MakePos(pos.Par, q);
}

namespace {

TDocPos NextWordStartIn(const TDoc& doc, const TDocPos& pos, bool links);

}  // namespace

TDocPos NextWordStart(const TDoc& doc, const TDocPos& pos) {
    doc.CheckPos(pos);
    return NextWordStartIn(doc, pos, CaretOptions.AutoHyperlinks);
}

namespace {

// Moves past the word or separators at start and then past the spaces after them. The links flag
// is false in the recursive call below, which keeps the recursion one level deep.
TDocPos NextWordStartIn(const TDoc& doc, const TDocPos& start, bool links) {
    const TDocRange nav = doc.NavigationRange();
    TDocPos pos = start;
    const int32_t length = doc.Par(pos.Par)->Length;
    const bool lastPar = pos.Par >= nav.End.Par;
    if (pos.Offset >= length && lastPar) return pos;
    // On the end mark the next stop is the start of the next visible paragraph. In the last
    // paragraph it is the offset after the mark, from which the function no longer moves.
    if (pos.Offset == length - 1) {
        if (lastPar) return MakePos(pos.Par, length);
        return MakePos(NextVisiblePar(doc, pos.Par, nav.End.Par), 0);
    }
    if (pos.Offset >= length) pos = MakePos(NextVisiblePar(doc, pos.Par, nav.End.Par), 0);

    const TParText t(*doc.Par(pos.Par));
    const int32_t last = t.Length - 1;  // the end mark: no step passes it
    int32_t i = pos.Offset;
    int32_t moved = 0;
    while (i < last && IsPlainWordChar(t, i)) {
        ++i;
        ++moved;
        // A word unit that is not alphanumeric is passed and then ends the step.
        if (!IsAlnum(t.At(i - 1))) break;
    }
    if (moved == 0) {
        int32_t passed = 0;
        while (i < last && IsHardSeparator(t, i)) {
            if (IsBreakUnit(t.At(i))) {
                // A break unit is passed only when it comes first. After other separators the scan
                // stops in front of it, so the break makes a stop of its own.
                if (passed == 0) ++i;
                break;
            }
            ++i;
            ++passed;
        }
    }
    while (i < last && IsSpace(t.At(i))) ++i;
    TDocPos result = MakePos(pos.Par, i);
    // When the scan stopped inside the link around start, it resumes from the link's last unit.
    // For a link at 0 with length 10 that is offset 9, so the unit and the spaces behind it are
    // passed as usual. The link was looked up at start, so this does not apply once the scan has
    // changed paragraph.
    if (links && start.Par == pos.Par) {
        const TDocSpan link = LinkTextAt(doc, start);
        if (link.Length > 0 && link.Pos.Offset + link.Length > i)
            result = NextWordStartIn(doc, MakePos(pos.Par, link.Pos.Offset + link.Length - 1), false);
    }
    return result;
}

// The word around pos; the scan goes at most limit + 1 units to each side,
// so a longer word comes back cut to a length above limit.
TDocSpan PlainWordAt(const TDoc& doc, const TDocPos& pos, int32_t limit = INT32_MAX) {
    const TParText t(*doc.Par(pos.Par));
    const int32_t last = t.Length - 1;
    // Computed in 64 bits because limit may be INT32_MAX. Scanning one unit beyond limit is what
    // lets the caller tell a cut word from one that just fits: with limit 100 a long run to one
    // side gives at least 101.
    const int64_t reach = int64_t(limit) + 1;
    int32_t end = pos.Offset;
    while (end < last && end - int64_t(pos.Offset) < reach && IsPlainWordChar(t, end)) ++end;
    // The backward scan also finds a word that ends at pos: offset 3 in "one two" gives the span 0
    // to 3. Between two separators the length is 0.
    int32_t start = std::min(pos.Offset, end);
    while (start > 0 && start - 1 < last && int64_t(pos.Offset) - start < reach && IsPlainWordChar(t, start - 1))
        --start;
    return MakeSpan(pos.Par, start, end - start);
}

}  // namespace

// ---- words, links and file names ----

namespace {

// LinkTextAt scanning at most limit + 1 units to each side of pos; a run of
// address characters that reaches further comes back as far as it was
// scanned (a length above limit), unchecked.
TDocSpan LinkTextWithin(const TDoc& doc, const TDocPos& pos, int32_t limit) {
    doc.CheckPos(pos);
    const TParText t(*doc.Par(pos.Par));
    const int32_t last = t.Length - 1;
    // Units at or after the end mark never belong to a link, which also bounds the forward loop.
    auto linkUnit = [&](int32_t i) { return i < last && (LinkSet().Contains(t.At(i)) || IsAlnum(t.At(i))); };
    const int64_t reach = int64_t(limit) + 1;
    int32_t start = std::min(pos.Offset, std::max(last, 0));
    while (start > 0 && int64_t(pos.Offset) - start < reach && linkUnit(start - 1)) --start;
    int32_t end = std::max(pos.Offset, start);
    while (end - int64_t(pos.Offset) < reach && linkUnit(end)) ++end;
    // This must come before trimming and the address check, since both would have to work through
    // the long run that the limit is there to avoid.
    if (end - start > limit) return MakeSpan(pos.Par, start, end - start);
    while (end > start && LinkTrimSet().Contains(t.At(end - 1))) --end;
    while (start < end && LinkTrimSet().Contains(t.At(start)) && t.At(start) != u'+') ++start;
    // Trimming takes punctuation off both ends but leaves a leading '+'. It can cut away the very
    // unit pos points at, so the span is checked against pos again before the text is tested as an
    // address.
    const TDocSpan span = MakeSpan(pos.Par, start, end - start);
    if (InSpanOrAtEdge(span, pos.Offset) && IsInternetAddress(RangeText(doc, span, kTextSpecialsAsSpaces))) return span;
    return MakeSpan(pos.Par, pos.Offset, 0);
}

// FileNameAt with the word scan bounded likewise; a word longer than limit
// is no file name.
TDocSpan FileNameWithin(const TDoc& doc, const TDocPos& pos, int32_t limit) {
    doc.CheckPos(pos);
    TDocSpan word;
    {
        // The inner block confines file-name mode to the scan; the trimming and text checks after
        // it run in the caller's mode.
        const TFileNameModeOn fileNames;
        word = PlainWordAt(doc, pos, limit);
    }
    if (word.Length > limit) return MakeSpan(pos.Par, pos.Offset, 0);
    const TParText t(*doc.Par(pos.Par));
    // Strips ASCII punctuation and quotes from the ends, turning "(report.txt)," into
    // "report.txt". Slash, backslash, underscore and tilde fall between the ranges and stay, so
    // paths keep their leading separators.
    auto trimmed = [&](char16_t c) {
        return IsQuote(c) || (c >= 0x21 && c <= 0x2E) || (c >= 0x3A && c <= 0x40) || c == 0x5B || c == 0x5D ||
               c == 0x5E || c == 0x60 || (c >= 0x7B && c <= 0x7D);
    };
    int32_t start = word.Pos.Offset;
    int32_t end = start + word.Length;
    while (start < end && trimmed(t.At(start))) ++start;
    while (end > start && trimmed(t.At(end - 1))) --end;
    const TDocSpan span = MakeSpan(pos.Par, start, end - start);
    if (InSpanOrAtEdge(span, pos.Offset) && LooksLikeFileName(RangeText(doc, span, 0))) return span;
    return MakeSpan(pos.Par, pos.Offset, 0);
}

}  // namespace

TDocSpan WordAt(const TDoc& doc, const TDocPos& pos) { return WordAtWithin(doc, pos, INT32_MAX); }

TDocSpan WordAtWithin(const TDoc& doc, const TDocPos& pos, int32_t limit) {
    doc.CheckPos(pos);
    // Links are tried first because a plain scan would split an address at its separators.
    if (CaretOptions.AutoHyperlinks) {
        const TDocSpan link = LinkTextWithin(doc, pos, limit);
        if (link.Length > 0) return link;
    }
    return PlainWordAt(doc, pos, limit);
}

TDocSpan LinkTextAt(const TDoc& doc, const TDocPos& pos) { return LinkTextWithin(doc, pos, INT32_MAX); }

TDocSpan FileNameAt(const TDoc& doc, const TDocPos& pos) { return FileNameWithin(doc, pos, INT32_MAX); }

TDocSpan LinkOrFileAt(const TDoc& doc, const TDocPos& pos) { return LinkOrFileAtWithin(doc, pos, INT32_MAX); }

TDocSpan LinkOrFileAtWithin(const TDoc& doc, const TDocPos& pos, int32_t limit) {
    const TDocSpan link = LinkTextWithin(doc, pos, limit);
    return link.Length > 0 ? link : FileNameWithin(doc, pos, limit);
}

// The order decides: address, then file name, then plain word. Unlike WordAt, this looks for
// addresses even when automatic links are off.
TDocSpan WordOrLinkAt(const TDoc& doc, const TDocPos& pos) {
    const TDocSpan link = LinkOrFileAt(doc, pos);
    return link.Length > 0 ? link : WordAt(doc, pos);
}

// ---- sentences ----

bool IsListLabelWord(const TDoc& doc, const TDocSpan& span) {
    if (span.Length <= 0 || span.Pos.Par < 0 || span.Pos.Par >= doc.Pars.Count) return false;
    const TParText t(*doc.Par(span.Pos.Par));
    const int32_t start = span.Pos.Offset;
    const int32_t end = start + span.Length;
    // The unit after the span is read next, so the span must end before the end of the paragraph.
    if (start < 0 || end >= t.Length) return false;
    // A label has to open the paragraph or a line after a break, and must be followed by ')' or
    // '.', which is not part of the span.
    if (start > 0 && !IsBreakUnit(t.At(start - 1))) return false;
    if (t.At(end) != u')' && t.At(end) != u'.') return false;
    const std::u16string_view text(t.Text() + start, size_t(span.Length));
    if (text.size() == 1 && IsLetter(text[0])) return true;
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) return true;
    // What is left may be a Roman numeral in either case: "iv" is parsed as "IV". Units above 0x7F
    // are refused first because they would not survive the cast to char.
    std::string upper;
    for (const char16_t c : text) {
        if (c > 0x7F) return false;
        upper += char(c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c);
    }
    return ParseRoman(upper, -1) > 0;
}

// Decides from the text before pos: it steps back over quotes and white space, takes the token
// found there, and asks whether that token ends a sentence. The early returns are ordered, so an
// exception must stay ahead of the general rule it overrides.
bool IsSentenceStart(const TDoc& doc, const TDocPos& pos) {
    doc.CheckPos(pos);
    TPar& par = *doc.Par(pos.Par);
    const TParText t(par);
    int32_t p = std::min(pos.Offset, t.Length);
    while (p > 0 && IsQuoteOrInverted(t.At(p - 1))) --p;
    if (p == 0) return true;
    // A typed bullet, as in "* Text", makes offset 2 a start although no sentence ended before it.
    // A symbol-font character followed by a space or tab counts likewise.
    if (p == 2 && SpaceTabSet().Contains(t.At(1))) {
        TCharFormat first;
        par.RawCharFormatAt(1, first);
        const TRegFont* font = RegFontOf(THandle(first[kCharFont]));
        if (t.At(0) == u'*' || (font && font->Symbol)) return true;
    }
    if (!IsWhite(t.At(p - 1))) return false;
    while (p > 0 && (IsWhite(t.At(p - 1)) || IsQuote(t.At(p - 1)))) --p;
    if (p == 0) return true;

    const TDocPos before = MakePos(pos.Par, p);
    const TDocPos w = PrevWordStart(doc, before);
    if (SameDocPos(w, before) || w.Par < pos.Par) return true;

    TDocSpan word;
    {
        // With hyphens and dots as word characters, "e.g." comes back as one token instead of
        // pieces. The block restores the classes before any other scan runs.
        const TWordCharFor hyphen(kNonBreakingHyphenCode);
        const TWordCharFor minus(u'-');
        const TWordCharFor dot(u'.');
        word = WordAt(doc, w);
    }
    const int32_t tokenStart = word.Length > 0 ? word.Pos.Offset : w.Offset;
    int32_t tokenEnd = word.Length > 0 ? word.Pos.Offset + word.Length : w.Offset;
    const int32_t last = t.Length - 1;
    while (tokenEnd < last && !IsWhite(t.At(tokenEnd)) && !IsStop(t.At(tokenEnd))) ++tokenEnd;
    while (tokenEnd < last && IsStop(t.At(tokenEnd))) ++tokenEnd;
    if (tokenEnd <= tokenStart) return true;
    // The token now reaches through any closing stops, so "end?!" is taken whole. It is a view
    // into the paragraph's text and must not outlive t.
    const std::u16string_view token(t.Text() + tokenStart, size_t(tokenEnd - tokenStart));

    // Labels such as "2)" and a leading note number end in no stop, yet the text behind them
    // starts a sentence, so both tests precede the stop test.
    if (word.Length > 0 && IsListLabelWord(doc, word)) return true;
    if (tokenStart == 0 && t.At(0) == kNoteNumberCode) return true;
    if (!IsStop(token.back())) return false;
    // A quoted question or exclamation may run on, as in "Really?" followed by "he asked", so it
    // is not taken as an end. A full stop before the quote is not excluded here.
    if (IsQuote(t.At(tokenEnd)) && (token.back() == u'!' || token.back() == u'?')) return false;
    if (token.size() >= 3 && token.substr(token.size() - 3) == u"...") return false;
    TCharFormat atPos;
    par.RawCharFormatAt(p, atPos);
    // In English text a spaced ellipsis ". . ." does not end a sentence either. p >= 5 keeps the
    // five look-backs inside the paragraph.
    if ((atPos[kCharLanguage] & 0x3FF) == 9 && p >= 5 && t.At(p - 1) == u'.' && IsSpace(t.At(p - 2)) &&
        t.At(p - 3) == u'.' && IsSpace(t.At(p - 4)) && t.At(p - 5) == u'.')
        return false;

    // Abbreviations: "e.g.", "p.m.", or a word of the language's list.
    bool dotted = token.size() >= 4 && token.size() % 2 == 0;
    // Even places must hold neither dot nor digit and odd places a dot: "p.m." passes, while
    // "3.4." fails on its digits and may end a sentence.
    for (size_t i = 0; dotted && i < token.size(); ++i)
        dotted = i % 2 == 1 ? token[i] == u'.' : token[i] != u'.' && !(token[i] >= u'0' && token[i] <= u'9');
    if (dotted) return false;
    // The list is asked only for a token that opens the paragraph or follows white space, using
    // the language set at the token's first character.
    if (tokenStart == 0 || IsWhite(t.At(tokenStart - 1))) {
        TCharFormat firstChar;
        par.RawCharFormatAt(tokenStart + 1, firstChar);
        if (IsKnownAbbreviation(token, firstChar[kCharLanguage])) return false;
    }
    return true;
}

// Finds a word at or after the position, then widens it both ways until IsSentenceStart holds at
// each edge. The result stays inside one paragraph and leaves out the end mark.
TDocRange SentenceAt(const TDoc& doc, const TDocPos& at) {
    doc.CheckPos(at);
    TPar& par = *doc.Par(at.Par);
    const int32_t length = par.Length;
    const int32_t last = std::max(length - 1, 0);  // the end mark
    TDocPos pos = MakePos(at.Par, std::min(at.Offset, last));

    TDocSpan w = WordAt(doc, pos);
    if (w.Length > 0 && IsListLabelWord(doc, w) && w.Pos.Offset + w.Length + 1 <= last) {
        // A list label: the sentence is that of the word after it.
        pos = MakePos(at.Par, w.Pos.Offset + w.Length + 1);
        w = WordAt(doc, pos);
    }
    TDocPos start;
    TDocPos end;
    if (w.Length == 0) {
        start = pos.Offset >= last ? pos : NextWordStart(doc, pos);
        // With no further word in this paragraph, the search settles on the end mark instead of
        // leaving the paragraph.
        if (start.Par != at.Par) start = MakePos(at.Par, last);
        end = start;
    } else {
        start = w.Pos;
        end = MakePos(at.Par, w.Pos.Offset + w.Length);
    }
    // One unit beyond the word, so the forward walk starts behind it; the cap keeps it from
    // passing the end mark.
    end.Offset = std::min(end.Offset + 1, last);

    while (start.Offset > 0 && !IsSentenceStart(doc, start)) {
        const TDocPos prev = PrevWordStart(doc, start);
        // PrevWordStart may change paragraph or stand still; either would make this walk leave the
        // paragraph or loop forever.
        if (prev.Par != start.Par || prev.Offset >= start.Offset) break;
        start = prev;
    }
    // The walk stops behind a list label, because the text there counts as a sentence start. This
    // takes the label back in: for "1) Text" the start goes from 3 to 0, as the previous stop
    // touches the end of "1".
    if (start.Offset > 0) {
        const TDocPos prev = PrevWordStart(doc, start);
        if (prev.Par == start.Par && prev.Offset < start.Offset) {
            const TDocSpan label = PlainWordAt(doc, prev);
            if (label.Pos.Offset < start.Offset && IsListLabelWord(doc, label)) start = label.Pos;
        }
    }
    if (end.Offset <= start.Offset) end.Offset = std::min(start.Offset + 1, std::max(last, start.Offset));

    // Opening quotes join the sentence, and quotes right at the end are passed before the walk so
    // that they stay with it.
    const TParText t(par);
    while (start.Offset > 0 && IsQuoteOrInverted(t.At(start.Offset - 1))) --start.Offset;
    while (end.Offset < last && IsQuoteOrInverted(t.At(end.Offset))) ++end.Offset;
    // Runs to the next sentence start or the end mark, so the white space between sentences is
    // included at first and trimmed afterwards.
    while (end.Offset < last && !IsSentenceStart(doc, end)) {
        const TDocPos next = NextWordStart(doc, end);
        if (next.Par != end.Par || next.Offset <= end.Offset) break;
        end = MakePos(end.Par, std::min(next.Offset, last));
    }
    while (end.Offset > start.Offset && IsWhite(t.At(end.Offset - 1))) --end.Offset;
    TDocRange range;
    MakeRangeFromPositions(start, end, range);
    return range;
}

// ---- the text of ranges ----

std::u16string RangeText(const TDoc& doc, const TDocSpan& span, uint32_t flags) {
    TDocPos end = span.Pos;
    // Added in 64 bits and capped, so a huge length cannot wrap to a negative offset and slip past
    // CheckPos. A negative length counts as 0 here and is thrown on below, before reserve would
    // turn it into a huge size.
    end.Offset = int32_t(std::min<int64_t>(int64_t(span.Pos.Offset) + std::max(span.Length, 0), INT32_MAX));
    doc.CheckPos(span.Pos);
    doc.CheckPos(end);
    if (span.Length < 0) throw EDocPosition("A span cannot have a negative length.");
    const TParText t(*doc.Par(span.Pos.Par));
    std::u16string out;
    out.reserve(size_t(span.Length));
    for (int32_t i = span.Pos.Offset; i < end.Offset; ++i) {
        const char16_t c = t.At(i);
        // Remembers where this unit's output begins, since one unit may write several characters
        // or none.
        const size_t before = out.size();
        bool named = false;
        switch (c) {
            case 2:
            case 3:
            case 6:
            case 7:
            case 8:
            case 9: {
                // Both tables are indexed by c - 2. Slots 4 and 5 only keep the spacing, as those
                // codes have their own case. Caret notation wins over names, and names over
                // spaces; with none of these flags the code becomes a form feed, a tab or a line
                // end.
                static constexpr const char16_t* kCaret[] = {u"^p", u"^b", nullptr, nullptr,
                                                             u"^n", u"^l", u"^m",   u"^t"};
                static constexpr TText kNames[] = {TText::NameParagraphEnd, TText::NameSectionBreak,
                                                   TText::NameParagraphEnd, TText::NameParagraphEnd,
                                                   TText::NameColumnBreak,  TText::NameLineBreak,
                                                   TText::NamePageBreak,    TText::NameTab};
                if (flags & kTextCaretNotation) {
                    out += kCaret[c - 2];
                } else if (flags & kTextSpecialNames) {
                    out += TxtW(kNames[c - 2]);
                    named = true;
                } else if (flags & kTextSpecialsAsSpaces) {
                    out += u' ';
                } else if (c == 8) {
                    out += u'\x000C';
                } else if (c == 9) {
                    out += u'\t';
                } else {
                    out += u"\r\n";
                }
                break;
            }
            case 4:
            case 5: out += (flags & kTextSpecialsAsSpaces) ? u" " : u"\r\n"; break;
            case 10:
                if (flags & kTextCaretNotation) {
                    out += u"^g";
                } else if (flags & kTextSpecialNames) {
                    out += TxtW(TText::NamePicture);
                    named = true;
                } else {
                    out += u' ';
                }
                break;
            case 11: out += (flags & (kTextKeepNbsp | kTextCaretNotation)) ? u'\x00A0' : u' '; break;
            case 12: out += (flags & (kTextKeepHyphens | kTextCaretNotation)) ? u'\x2011' : u'-'; break;
            // Without a flag an optional hyphen writes nothing, so offsets in the result need not
            // match offsets in the paragraph.
            case 15:
                if (flags & kTextKeepHyphens)
                    out += u'\x00AD';
                else if (flags & kTextOptHyphenAsSpace)
                    out += u' ';
                break;
            // Doubling keeps a literal caret apart from codes such as "^p".
            case u'^': out += (flags & kTextCaretNotation) ? u"^^" : u"^"; break;
            case 0x2002:
            case 0x2003:
            case 0x2005: out += (flags & kTextSpecialsAsSpaces) ? u' ' : c; break;
            default:
                if (c < 32 && (flags & (kTextSpecialsAsSpaces | kTextCaretNotation | kTextSpecialNames)))
                    out += u' ';
                else
                    out += c;
                break;
        }
        // Stars replace every character this unit wrote, so the output keeps its length.
        // Spelled-out names are spared so that they stay readable.
        if ((flags & kTextSymbolsAsStars) && !named && t.IsSymbol(i))
            std::fill(out.begin() + std::ptrdiff_t(before), out.end(), u'*');
    }
    return out;
}

// A span lies in one paragraph, so a longer range is cut to the rest of its first paragraph,
// without the end mark.
TDocSpan RangeToSpan(const TDoc& doc, const TDocRange& range) {
    doc.CheckRange(range, false);
    TDocSpan span;
    span.Pos = range.Start;
    if (range.Start.Par == range.End.Par)
        span.Length = std::max(range.End.Offset - range.Start.Offset, 0);
    else
        span.Length = std::max(doc.Par(range.Start.Par)->Length - 1 - range.Start.Offset, 0);
    return span;
}

std::u16string TextBetween(const TDoc& doc, const TDocRange& range, uint32_t flags) {
    // Inherits that cut: a range over several paragraphs yields text from the first only, and
    // RangeTextMulti is the one that covers them all.
    return RangeText(doc, RangeToSpan(doc, range), flags);
}

void RangeInPar(const TDoc& doc, const TDocRange& range, int32_t i, int32_t& start, int32_t& end) {
    start = i == range.Start.Par ? range.Start.Offset : 0;
    end = i == range.End.Par ? range.End.Offset : doc.ParLength(i);
}

std::u16string RangeTextMulti(const TDoc& doc, const TDocRange& range, uint32_t flags) {
    doc.CheckRange(range, true);
    std::u16string out;
    for (int32_t p = range.Start.Par; p <= range.End.Par; ++p) {
        int32_t from = 0;
        int32_t to = 0;
        RangeInPar(doc, range, p, from, to);
        // Paragraphs before the last run to their full length, end mark included, so the flags
        // decide how paragraphs are separated in the result.
        if (to > from) out += RangeText(doc, MakeSpan(p, from, to - from), flags);
    }
    return out;
}

std::u16string ParDisplayText(TDoc& doc, int32_t i) {
    const int32_t length = doc.ParLength(i);
    TDocRange range;
    MakeParRange(i, 0, std::max(length - 1, 0), range);
    std::u16string text = TextBetween(doc, range, kTextSpecialsAsSpaces | kTextSymbolsAsStars);
    TCharFormat merged;
    doc.MergedCharFormat(range, merged);
    // Any nonzero merged value puts the whole text in capitals. It happens before the label is
    // added, so the label keeps its own case.
    if ((merged[kCharSmallCaps] != 0 || merged[kCharAllCaps] != 0) && !text.empty())
        CharUpperBuffW(text.data(), DWORD(text.size()));
    std::u16string label;
    doc.Par(i)->ListLabelText(label);
    text = label + text;
    // Special characters are already spaces here, so trimming spaces also removes tabs and breaks
    // at the ends. Text of nothing but spaces gives an empty string.
    const size_t first = text.find_first_not_of(u' ');
    if (first == std::u16string::npos) return {};
    const size_t last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}

bool IsWholeWordRange(const TDoc& doc, const TDocRange& range) {
    doc.CheckRange(range, false);
    if (IsCollapsedRange(range) || IsObjectRange(doc, range)) return false;
    // An edge is inside a word when the units on both sides are word units: "cat" within "concat"
    // fails at its start, between 'n' and 'c'. The first and last offsets of a paragraph never
    // count as inside.
    auto insideWord = [&](const TDocPos& p) {
        const TParText t(*doc.Par(p.Par));
        return p.Offset > 0 && p.Offset < t.Length && IsWordUnit(t.At(p.Offset - 1)) && IsWordUnit(t.At(p.Offset));
    };
    return !insideWord(range.Start) && !insideWord(range.End);
}

// Every range must pass, so one partial word fails the whole fragment, while a fragment without
// ranges passes.
bool IsWholeWordFragment(const TDoc& doc, const TCompoundFragment& fragment) {
    for (const TDocRange& r : fragment.Ranges())
        if (!IsWholeWordRange(doc, r)) return false;
    return true;
}

bool RangeHasControlChar(const TDoc& doc, const TDocRange& range) {
    doc.CheckRange(range, false);
    for (int32_t p = range.Start.Par; p <= range.End.Par; ++p) {
        int32_t from = 0;
        int32_t to = 0;
        RangeInPar(doc, range, p, from, to);
        const TParText t(*doc.Par(p));
        // Codes below 32 include tabs, breaks and pictures. The bound t.Length keeps the reads
        // inside the plain text.
        for (int32_t k = from; k < std::min(to, t.Length); ++k)
            if (t.At(k) < 32) return true;
    }
    return false;
}

}  // namespace vlx
