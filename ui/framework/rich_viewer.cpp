// The caret-markup text viewer.

#include "ui/framework/rich_viewer.h"

#include <algorithm>
#include <memory>

#include "foundation/char_classes.h"
#include "foundation/language_packs.h"
#include "foundation/numeric.h"
#include "graphics/canvas.h"
#include "ui/framework/controls.h"

namespace vlx {

namespace {

constexpr char16_t kNoBreakSpace = 0x00A0;

// Characters that may not begin a line.
bool NoLineStart(char16_t c) {
    // The line feed, 0x0A, is left out of these control characters, so a space before it stays a
    // breaking one.
    if ((c >= 0x02 && c <= 0x09) || c == 0x0B || c == 0x0C || c == 0x10) return true;
    if (c >= 0x2000 && c <= 0x200B) return true;
    constexpr std::u16string_view others =
            u" !%)*+,-./:;?@]^_}~|\u00A0\u00B0\u00BB\u1680\u2011\u201D\u202F\u205F\u3000\uFEFF";
    // The caret is in the list, so a space before a tag becomes a no-break space too. A break is
    // still possible there, because a tag ends a piece in LayOutLine.
    return others.find(c) != std::u16string_view::npos;
}

// Folds only A to Z; other letters must match exactly.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// Whether text at pos starts with the word (compared without regard to case).
bool StartsWithNoCase(std::u16string_view text, size_t pos, std::u16string_view word) {
    if (pos + word.size() > text.size()) return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (Lower(text[pos + i]) != Lower(word[i])) return false;
    return true;
}

// The position must lie inside the text; callers test that first.
bool IsTag(std::u16string_view text, size_t pos) { return text[pos] == u'^'; }

// Applies the tag character; an unknown one changes nothing.
void ApplyTag(char16_t tag, TRVState& state) {
    // Tags are case-sensitive: "b" switches bold and "B" chooses blue. The line break "p" also
    // lands in the default, as the callers handle it themselves.
    switch (tag) {
        case u'd': state = TRVState{}; break;
        case u'b': state.Bold = !state.Bold; break;
        case u'i': state.Italic = !state.Italic; break;
        case u'u': state.Underline = !state.Underline; break;
        case u'A': state.Colour = 0; break;
        case u'R': state.Colour = 1; break;
        case u'B': state.Colour = 2; break;
        case u'G': state.Colour = 3; break;
        case u'C': state.Colour = 4; break;
        case u'D': state.Colour = 5; break;
        default: break;
    }
}

// The characters a tag at pos takes: two, or one for a caret ending the text.
size_t TagLength(std::u16string_view text, size_t pos) { return pos + 1 < text.size() ? 2 : 1; }

COLORREF StateColour(uint8_t index) {
    // A COLORREF is 0x00BBGGRR, so 0x0000FF is red and 0xFF0000 blue. Entry 0 only keeps the
    // indexes aligned, since index 0 takes the system's tooltip text colour.
    constexpr COLORREF colours[] = {0, 0x0000FF, 0xFF0000, 0x008000, 0xED9564, 0x3C14DC};
    return index == 0 || index > 5 ? ColorToRGB(clInfoText) : colours[index];
}

}  // namespace

std::u16string RichViewerText(std::u16string_view source, bool builtInLanguage) {
    // Characters are replaced one for one, so the length and every position stay the same.
    std::u16string text(source);
    if (builtInLanguage) {
        for (std::u16string_view article : {u" the ", u" an ", u" a "})
            for (size_t at = text.find(u' '); at != std::u16string::npos; at = text.find(u' ', at + 1))
                if (StartsWithNoCase(text, at, article)) text[at + article.size() - 1] = kNoBreakSpace;
    }
    // Looks at neighbouring pairs, so texts of fewer than two characters skip the loop. In "x  !"
    // both spaces become no-break spaces; in "x  y" only the first does, and the second remains as
    // the place to break.
    for (size_t i = text.size(); i-- > 1;)
        if (text[i - 1] == u' ' && NoLineStart(text[i])) text[i - 1] = kNoBreakSpace;
    return text;
}

TRichViewer::TRichViewer(TComponent* owner) : TCustomControl(owner) {
    Canvas->Brush->SetStyle(bsClear);
    // 4 pixels at 96 DPI, 6 at 144.
    Margin = MulDiv(4, int32_t(GetDpiForSystem()), 96);
    Color = clInfoBk;
}

// Measures a piece in the font that Paint will use for the same state; the two must build the
// style alike, or the lines would not fit as laid out.
SIZE TRichViewer::Measure(std::u16string_view piece, const TRVState& state) {
    TFont font;
    font.Assign(Font);
    font.SetStyle(
            uint8_t((state.Bold ? fsBold : 0) | (state.Italic ? fsItalic : 0) | (state.Underline ? fsUnderline : 0)));
    InitGraphics();
    HGDIOBJ old = SelectObject(ScreenDC, font.GetHandle());
    SIZE size{};
    GetTextExtentPoint32W(ScreenDC, piece.data(), int(piece.size()), &size);
    SelectObject(ScreenDC, old);
    // A side effect the layout needs: all lines share the height of the tallest piece measured.
    LineHeight = std::max<int32_t>(LineHeight, size.cy);
    return size;
}

void TRichViewer::SetText(std::u16string_view text) {
    Text = RichViewerText(text, UiLang.empty());
    // Paint reads Lines, so they must match the new text before the repaint.
    LayOut();
    Invalidate();
}

void TRichViewer::LayOut() {
    Lines.clear();
    // Measure only ever raises the height, so an earlier layout's value has to go first.
    LineHeight = 0;
    TRVState state;
    // The state runs on from line to line, so bold text stays bold across a wrap. Each call takes
    // at least one piece or tag, so the loop ends however narrow the control is.
    for (int32_t at = 0; at < int32_t(Text.size());) at = LayOutLine(at, state);
}

// Collects pieces from start until one no longer fits, adds the line and returns where the next
// one begins. A piece ends after a space or a CJK character, or before a tag. Since wordStart
// moves past every tag, no tag lies inside a pending piece, and at a break state is the markup in
// force at the next line's start.
int32_t TRichViewer::LayOutLine(int32_t start, TRVState& state) {
    const std::u16string_view text = Text;
    const int32_t n = int32_t(text.size());
    const int32_t available = Width - 2 * Margin;
    TRVLine line;
    line.Start = state;
    line.Pos = start;
    int32_t width = 0;
    bool hasWord = false;
    // The next visible character after pos, tags skipped.
    auto nextVisible = [&](int32_t pos) -> int32_t {
        while (pos < n && IsTag(text, size_t(pos))) pos += int32_t(TagLength(text, size_t(pos)));
        return pos;
    };
    auto nextIsBreak = [&](int32_t pos) {
        // A full line is not closed right before "^p"; otherwise the tag would make an empty line
        // of its own.
        return pos + 1 < n && text[size_t(pos)] == u'^' && text[size_t(pos) + 1] == u'p';
    };
    // Measures the pending word [from, to) and takes it when it fits.
    auto take = [&](int32_t from, int32_t to) {
        // The word must not be empty, as its last character is read; each caller makes sure of
        // that.
        const std::u16string_view word = text.substr(size_t(from), size_t(to - from));
        const int32_t wordWidth = Measure(word, state).cx;
        const bool endsWithSpace = word.back() == u' ' || word.back() == kNoBreakSpace;
        // A trailing space may hang over the edge. With 100 available and 80 used, a word of 24
        // including a space of 4 still fits, as 80 + 24 - 4 = 100.
        const int32_t spaceWidth = endsWithSpace ? Measure(word.substr(word.size() - 1), state).cx : 0;
        int32_t nextWidth = 0;
        // A piece that ends without a space also needs room for the next visible character, so
        // that in "word^b," the comma is not readily parted from its word.
        if (!endsWithSpace)
            if (const int32_t next = nextVisible(to); next < n)
                nextWidth = Measure(text.substr(size_t(next), 1), state).cx;
        // The first piece is taken at any width, which guarantees progress when a single word is
        // wider than the control.
        if (hasWord && width + wordWidth - spaceWidth + nextWidth > available) return false;
        hasWord = true;
        width += wordWidth;
        return true;
    };

    int32_t end = n;
    int32_t wordStart = start;
    int32_t i = start;
    while (i < n) {
        const char16_t c = text[size_t(i)];
        if (IsTag(text, size_t(i))) {
            if (wordStart < i && !take(wordStart, i)) {
                end = wordStart;
                break;
            }
            const int32_t length = int32_t(TagLength(text, size_t(i)));
            // A caret that ends the text gives tag 0, which ApplyTag ignores.
            const char16_t tag = length == 2 ? text[size_t(i) + 1] : 0;
            i += length;
            wordStart = i;
            ApplyTag(tag, state);
            // The line ends behind the tag, so the tag counts in its Length and LineRuns meets it
            // there.
            if (tag == u'p' || (width >= available && !nextIsBreak(i))) {
                end = i;
                break;
            }
            continue;
        }
        ++i;
        if (c == u' ' || IsCjkChar(c)) {
            if (!take(wordStart, i)) {
                end = wordStart;
                break;
            }
            wordStart = i;
            if (width >= available && !nextIsBreak(i)) {
                end = i;
                break;
            }
        }
    }
    // The text ran out without a break and a last piece is pending; if it does not fit, it opens
    // the next line.
    if (i >= n && wordStart < n && end == n && !take(wordStart, n)) end = wordStart;

    line.Length = end - start;
    // A trailing space does not count.
    if (line.Length > 0 && text[size_t(end) - 1] == u' ') width -= Measure(u" ", state).cx;
    line.Width = std::max(width, 0);
    Lines.push_back(line);
    return end;
}

std::vector<TRichViewer::TRun> TRichViewer::LineRuns(size_t index) const {
    std::vector<TRun> runs;
    // A line out of range has no runs.
    if (index >= Lines.size()) return runs;
    const TRVLine& line = Lines[index];
    const std::u16string_view text = std::u16string_view(Text).substr(size_t(line.Pos), size_t(line.Length));
    // Replays the tags from the state saved by the layout, so any line can be drawn without the
    // ones before it. "^bHi^b you" gives "Hi" in bold and " you" in plain.
    TRVState state = line.Start;
    size_t from = 0;
    auto flush = [&](size_t to) {
        if (to > from) runs.push_back({std::u16string(text.substr(from, to - from)), state});
    };
    for (size_t i = 0; i < text.size();) {
        if (!IsTag(text, i)) {
            ++i;
            continue;
        }
        // The text before the tag belongs to the old state, so it is stored before the tag is
        // applied.
        flush(i);
        const size_t length = TagLength(text, i);
        const char16_t tag = length == 2 ? text[i + 1] : 0;
        if (tag == u'p') return runs;
        ApplyTag(tag, state);
        i += length;
        from = i;
    }
    flush(text.size());
    return runs;
}

void TRichViewer::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    // Compared before the base call, which takes over the new size.
    const bool resized = width != Width || height != Height;
    TCustomControl::SetBounds(left, top, width, height);
    if (resized && !Text.empty()) LayOut();
}

void TRichViewer::Paint() {
    HDC dc = Canvas->GetHandle();
    const RECT client = GetClientRect();
    HBRUSH back = CreateSolidBrush(ColorToRGB(clInfoBk));
    FillRect(dc, &client, back);
    DeleteObject(back);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < Lines.size(); ++i) {
        int32_t x = Margin;
        // With a margin of 4 and a line height of 15, the third line starts at 34.
        const int32_t y = Margin + int32_t(i) * LineHeight;
        for (const TRun& run : LineRuns(i)) {
            TFont font;
            font.Assign(Font);
            font.SetStyle(uint8_t((run.State.Bold ? fsBold : 0) | (run.State.Italic ? fsItalic : 0) |
                                  (run.State.Underline ? fsUnderline : 0)));
            HGDIOBJ old = SelectObject(dc, font.GetHandle());
            SetTextColor(dc, StateColour(run.State.Colour));
            TextOutW(dc, x, y, run.Text.c_str(), int(run.Text.size()));
            SIZE size{};
            GetTextExtentPoint32W(dc, run.Text.c_str(), int(run.Text.size()), &size);
            // The next run starts where this one ends, measured in this run's own font.
            x += size.cx;
            // The font is local to the loop, so it leaves the DC before it is destroyed.
            SelectObject(dc, old);
        }
    }
}

void TRichViewer::FitWidth(int32_t minimum) {
    const size_t lines = Lines.size();
    int32_t low = std::max<int32_t>(minimum, 1), high = Width;
    // Nothing to narrow without lines, or when the minimum already reaches the current width.
    if (lines == 0 || low >= high) return;
    int32_t best = high;
    // A binary search that lets SetBounds lay out the text at each trial width, on the footing
    // that a narrower control never needs fewer lines. From 100 to 200 it tries 150; if that fits,
    // it tries 124 next, otherwise 175.
    while (low <= high) {
        const int32_t trial = low + (high - low) / 2;
        SetBounds(Left, Top, trial, Height);
        if (Lines.size() <= lines) {
            best = trial;
            high = trial - 1;
        } else {
            low = trial + 1;
        }
    }
    // The last trial may have been too narrow, so the best width is set again.
    SetBounds(Left, Top, best, Height);
}

const TClassInfo& TRichViewer::ClassInfo() {
    static const TClassInfo info{"TRichViewer", &TCustomControl::ClassInfo()};
    return info;
}

}  // namespace vlx
