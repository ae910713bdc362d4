// DrawTextW: text laid out in a rectangle with the text functions of this
// layer (measured with GetTextExtentExPointW, drawn with ExtTextOutW, so a
// metafile records what it draws as text output).

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/gdi_api.h"
#include "platform/gdi/text_api.h"

namespace {

// Lays text out in a rectangle and either draws it or only measures it. DrawTextExW strips the
// prefix marks, splits the text at line ends, and WrapParagraph turns each paragraph into one or
// more TLine entries, which Ellipsize may then shorten. Widths come from one TLayout, so wrapping,
// shortening, measuring and drawing agree on each advance, tabs included. Underline marks travel
// beside the text as character indices and are rebased or dropped whenever the text is cut.
struct TLine {
    std::u16string Text;
    std::vector<size_t> Underlined;  // characters marked by a prefix
};

bool IsSpace(char16_t c) { return c == u' '; }

// Coordinates stay within the drawing layer's range.
constexpr int64_t kCoordLimit = int64_t(1) << 27;
// Sums are made in 64 bits and brought back to int here; the limit of 2^27 leaves room to add
// several such values without overflow.
int Clamp(int64_t v) { return int(std::clamp<int64_t>(v, -kCoordLimit, kCoordLimit)); }

// Prefix marks: "&x" underlines x, "&&" is one "&".
std::u16string StripPrefixes(std::u16string_view text, std::vector<size_t>& underlined) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            // A lone "&" at the very end marks nothing and is dropped.
            if (i + 1 >= text.size()) break;
            ++i;
            // The mark is an index into the stripped text, taken before the character is appended:
            // "a&bc" becomes "abc" with mark 1.
            if (text[i] != u'&') underlined.push_back(out.size());
        }
        out.push_back(text[i]);
    }
    return out;
}

class TLayout {
public:
    // Step divides by the tab width, hence the minimum of 1.
    TLayout(HDC hdc, UINT format, int tabWidth) : Dc_(hdc), Format_(format), TabWidth_(std::max(1, tabWidth)) {}

    // The advance of each character, tabs counted as zero.
    std::vector<int> Advances(std::u16string_view s) const {
        std::vector<int> dx(s.size()), out(s.size());
        if (s.empty()) return out;
        SIZE size{};
        // With a null fit pointer the extent limit of 0 is ignored and dx receives running totals
        // for the whole string. The loop turns them into single advances: 7, 15, 20 becomes 7, 8,
        // 5.
        GetTextExtentExPointW(Dc_, s.data(), int(s.size()), 0, nullptr, dx.data(), &size);
        int previous = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            out[i] = dx[i] - previous;
            previous = dx[i];
            if (s[i] == u'\t' && (Format_ & DT_EXPANDTABS)) out[i] = 0;
        }
        return out;
    }
    // The advance of character i at pen position x.
    int64_t Step(char16_t c, int advance, int64_t x) const {
        // A tab runs to the next multiple of TabWidth_, measured from the start of the line. With
        // a width of 64, x = 70 gives (1 + 1) * 64 - 70 = 58, and a pen already on a stop at 64
        // moves a full 64.
        if (c == u'\t' && (Format_ & DT_EXPANDTABS)) return (x / TabWidth_ + 1) * TabWidth_ - x;
        return advance;
    }
    int64_t Width(std::u16string_view s) const {
        const std::vector<int> a = Advances(s);
        int64_t x = 0;
        for (size_t i = 0; i < s.size(); ++i) x += Step(s[i], a[i], x);
        return x;
    }

private:
    HDC Dc_;
    UINT Format_;
    int TabWidth_;
};

// Lines of one paragraph, broken at spaces and hyphens to fit `width`; a word
// wider than the line is broken between characters.
void WrapParagraph(const TLayout& layout, std::u16string_view p, const std::vector<size_t>& marks, size_t base,
                   int width, bool wrap, std::vector<TLine>& lines) {
    // Measured once for the whole paragraph. Tabs are left to Step, since their width depends on
    // where each wrapped line begins.
    const std::vector<int> advances = layout.Advances(p);
    size_t pos = 0;
    // The body runs at least once, so an empty paragraph still yields an empty line and keeps its
    // height.
    do {
        // The line shows [pos, end) and the following one starts at next; the characters between
        // them are spaces dropped at the break.
        size_t end = p.size(), next = p.size();
        if (wrap) {
            int64_t x = 0;
            size_t lastBreak = 0, lastNext = 0;
            for (size_t i = pos; i < p.size(); ++i) {
                const int64_t w = layout.Step(p[i], advances[i], x);
                // The test i > pos puts at least one character on each line, so the loop advances
                // even when width is zero or negative. Spaces may run past the edge because they
                // are trimmed below. With advances of 10 and a width of 50, "abc defg" overflows
                // at "e" and breaks after "abc", with the next line starting at "d".
                if (x + w > width && i > pos && !IsSpace(p[i])) {
                    // A break at pos itself would give an empty line, so a word with no earlier
                    // break is cut at the character that overflowed.
                    if (lastBreak > pos) {
                        end = lastBreak;
                        next = lastNext;
                    } else {
                        end = next = i;
                    }
                    break;
                }
                x += w;
                if (IsSpace(p[i])) {
                    lastBreak = i;
                    lastNext = i + 1;
                } else if (p[i] == u'-') {
                    // A hyphen stays on its line, so the break falls after it, whereas a space is
                    // left out of both lines.
                    lastBreak = lastNext = i + 1;
                }
            }
            while (end > pos && IsSpace(p[end - 1])) --end;
            while (next < p.size() && IsSpace(p[next])) ++next;
        }
        TLine line;
        line.Text = std::u16string(p.substr(pos, end - pos));
        // Marks count from the start of the full stripped text, and base is where this paragraph
        // starts in it. With base 10 and pos 4, mark 15 becomes index 1 of the line.
        for (size_t m : marks)
            if (m >= base + pos && m < base + end) line.Underlined.push_back(m - base - pos);
        lines.push_back(std::move(line));
        pos = next;
    } while (pos < p.size());
}

// The pen position after each character of a line (tabs expanded).
std::vector<int64_t> Prefixes(const TLayout& layout, std::u16string_view s) {
    const std::vector<int> a = layout.Advances(s);
    // One entry more than there are characters: out[i] is the pen before character i, and the last
    // entry is the full width.
    std::vector<int64_t> out(s.size() + 1, 0);
    for (size_t i = 0; i < s.size(); ++i) out[i + 1] = out[i] + layout.Step(s[i], a[i], out[i]);
    return out;
}

// Shortens a line that is too wide, with "..." where text was left out.
void Ellipsize(const TLayout& layout, TLine& line, int width, UINT format) {
    std::u16string& t = line.Text;
    const std::vector<int64_t> x = Prefixes(layout, t);
    if (x.back() <= width) return;
    const std::u16string dots = u"...";
    if (format & DT_PATH_ELLIPSIS) {
        // The part from the last slash on is kept and the dots replace text before it, as in
        // "C:\d...\file.txt". A slash at index 0 has nothing in front to shorten.
        const size_t slash = t.find_last_of(u"\\/");
        if (slash != std::u16string::npos && slash > 0) {
            const std::u16string tail = dots + t.substr(slash);
            const int64_t tailWidth = layout.Width(tail);
            size_t keep = slash;
            while (keep > 0 && x[keep] + tailWidth > width) --keep;
            line.Underlined.clear();
            if (x[keep] + tailWidth <= width) {
                t = t.substr(0, keep) + tail;
                return;
            }
            // Not even an empty head fits, so only the dots and the last component remain; if that
            // is still too wide, it is cut at its end below.
            t = tail;
            if (layout.Width(t) <= width) return;
        }
    }
    if (!(format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))) return;
    // Measured again because the path step may have replaced the text.
    const std::vector<int64_t> p = Prefixes(layout, t);
    const int64_t dotsWidth = layout.Width(dots);
    size_t keep = t.size();
    while (keep > 0 && p[keep] + dotsWidth > width) --keep;
    // A cut inside a word moves back to the word's start, and the spaces before it go next: "hello
    // world" cut at 8 moves to 6, then 5, giving "hello...". Within the first word the cut stays
    // where it was.
    if (format & DT_WORD_ELLIPSIS) {
        // Back to the end of a word when there is one.
        size_t word = keep;
        while (word > 0 && !(word < t.size() && IsSpace(t[word])) && !IsSpace(t[word - 1])) --word;
        if (word > 0) keep = word;
    }
    while (keep > 0 && IsSpace(t[keep - 1])) --keep;
    std::erase_if(line.Underlined, [&](size_t i) { return i >= keep; });
    t = t.substr(0, keep) + dots;
}

}  // namespace

int DrawTextExW(HDC hdc, LPWSTR text, int count, RECT* rect, UINT format, DRAWTEXTPARAMS* params) {
    if (!rect || (count != 0 && !text) || count < -1) return 0;
    if (params && params->cbSize != sizeof(DRAWTEXTPARAMS)) return 0;
    size_t length = 0;
    if (count == -1) {
        while (text[length]) ++length;
    } else {
        length = size_t(count);
    }
    TEXTMETRICW tm{};
    if (!GetTextMetricsW(hdc, &tm)) return 0;
    int tabChars = 8;
    if (format & DT_TABSTOP) {
        tabChars = int((format >> 8) & 0xFF);
        // With DT_TABSTOP these bits hold the tab size and must not be read as flags later: a size
        // of 4 is 0x400, which is also DT_CALCRECT.
        format &= ~UINT(0xFF00);
        if (tabChars == 0) tabChars = 8;
    }
    // A positive iTabLength overrides the size taken from the format.
    if (params && params->iTabLength > 0) tabChars = params->iTabLength;
    const TLayout layout(hdc, format, Clamp(int64_t(tabChars) * std::max<LONG>(1, tm.tmAveCharWidth)));
    const int left = rect->left + (params ? params->iLeftMargin : 0);
    const int right = rect->right - (params ? params->iRightMargin : 0);
    const int width = right - left;
    const int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);

    std::vector<size_t> marks;
    const std::u16string_view source(text ? text : u"", length);
    const std::u16string shown = (format & DT_NOPREFIX) ? std::u16string(source) : StripPrefixes(source, marks);
    std::vector<TLine> lines;
    try {
        // Line ends are not looked for here and DT_WORDBREAK has no effect.
        if (format & DT_SINGLELINE) {
            WrapParagraph(layout, shown, marks, 0, width, false, lines);
        } else {
            size_t start = 0;
            while (true) {
                size_t end = start;
                while (end < shown.size() && shown[end] != u'\r' && shown[end] != u'\n') ++end;
                WrapParagraph(layout, std::u16string_view(shown).substr(start, end - start), marks, start, width,
                              (format & DT_WORDBREAK) != 0, lines);
                if (end >= shown.size()) break;
                // A "\r\n" pair counts as one line end, a lone "\r" or "\n" as one each.
                start = end + ((shown[end] == u'\r' && end + 1 < shown.size() && shown[end + 1] == u'\n') ? 2 : 1);
                // A line end that closes the text adds no empty line: "a\n" gives one line,
                // "a\n\nb" three.
                if (start >= shown.size()) break;
            }
        }
        if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS))
            for (TLine& line : lines) Ellipsize(layout, line, width, format);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // The comparison is with the stripped text, so removing prefix marks alone does not cause a
    // write.
    if ((format & DT_MODIFYSTRING) && text && lines.size() == 1 && lines[0].Text != shown) {
        // The caller's buffer holds the text and room for four more characters.
        const std::u16string& t = lines[0].Text;
        const size_t n = std::min(t.size(), length + 4);
        std::memcpy(text, t.data(), n * sizeof(WCHAR));
        // The terminator is written only if the copy left room for it: with length 5 the limit is
        // 9 units, and a text of 8 is ended at index 8.
        if (n < length + 4) text[n] = 0;
    }

    const int height = int(std::min<int64_t>(int64_t(lines.size()) * lineHeight, INT_MAX));
    int top = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER) {
            top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        } else if (format & DT_BOTTOM) {
            top = rect->bottom - lineHeight;
        }
    }
    // For centred or bottom text the result is the distance from the rectangle's top to the bottom
    // of the line. With top 10, bottom 50 and line height 16, centring starts at 22 and returns
    // 28.
    const int result =
            (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? top + lineHeight - rect->top : height;
    if (params) params->uiLengthDrawn = UINT(length);

    if (format & DT_CALCRECT) {
        int64_t widest = 0;
        for (const TLine& line : lines) widest = std::max(widest, layout.Width(line.Text));
        // The right margin is added back, so drawing later into this rectangle with the same
        // margins leaves exactly the widest line's width.
        rect->right = Clamp(int64_t(left) + widest + (params ? params->iRightMargin : 0));
        rect->bottom = rect->top + height;
        return result;
    }

    // The positions computed below are top-left corners, so the caller's alignment is set aside
    // and restored at the end.
    const UINT oldAlign = SetTextAlign(hdc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    const bool clip = !(format & DT_NOCLIP);
    const bool drawText = !(format & DT_PREFIXONLY);
    const bool drawMarks = !(format & DT_HIDEPREFIX) && !(format & DT_NOPREFIX);
    int64_t y = top;
    for (const TLine& line : lines) {
        const std::vector<int> advances = layout.Advances(line.Text);
        std::vector<INT> dx(line.Text.size());
        std::u16string drawn = line.Text;
        int64_t x = 0;
        for (size_t i = 0; i < drawn.size(); ++i) {
            dx[i] = Clamp(layout.Step(drawn[i], advances[i], x));
            x += dx[i];
            // The tab is drawn as a space while its dx entry keeps the distance computed for it.
            if (drawn[i] == u'\t') drawn[i] = u' ';
        }
        int lx = left;
        if (format & DT_CENTER) {
            // Text wider than the rectangle gives a negative offset and overhangs both sides
            // equally.
            lx = Clamp(left + (int64_t(width) - x) / 2);
        } else if (format & DT_RIGHT) {
            lx = Clamp(int64_t(right) - x);
        }
        if (drawText && !drawn.empty())
            ExtTextOutW(hdc, lx, Clamp(y), clip ? ETO_CLIPPED : 0, rect, drawn.data(), UINT(drawn.size()), dx.data());
        if (drawMarks && !line.Underlined.empty()) {
            OUTLINETEXTMETRICW otm{};
            int position = tm.tmAscent + 1, thickness = 1;
            if (GetOutlineTextMetricsW(hdc, sizeof(otm), &otm)) {
                // The underscore position is measured upwards from the baseline, so it is
                // subtracted: ascent 12 and position -2 give 14 below the line's top.
                position = tm.tmAscent - otm.otmsUnderscorePosition;
                thickness = std::max(1, otm.otmsUnderscoreSize);
            }
            HBRUSH brush = CreateSolidBrush(GetTextColor(hdc));
            for (size_t i : line.Underlined) {
                if (i >= dx.size()) continue;
                int64_t cx = lx;
                for (size_t k = 0; k < i; ++k) cx += dx[k];
                RECT bar{Clamp(cx), Clamp(y + position), Clamp(cx + dx[i]), Clamp(y + position + thickness)};
                // ETO_CLIPPED applies only to the text call, so the bar is cut to the rectangle
                // separately.
                if (clip) IntersectRect(&bar, &bar, rect);
                FillRect(hdc, &bar, brush);
            }
            DeleteObject(brush);
        }
        y += lineHeight;
    }
    SetTextAlign(hdc, oldAlign);
    return result;
}

// Without params the margins are zero and the tab size comes from the format or the default of 8.
int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format) {
    // Only DT_MODIFYSTRING writes, into a buffer the caller made writable.
    return DrawTextExW(hdc, const_cast<LPWSTR>(text), count, rect, format, nullptr);
}
