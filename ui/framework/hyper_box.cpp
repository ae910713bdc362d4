// THyperBox: layout of the markup into lines, the links, painting and the
// mouse.

#include "ui/framework/hyper_box.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/numeric.h"
#include "foundation/unicode.h"
#include "graphics/canvas.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/text_api.h"
#include "ui/framework/app.h"
#include "ui/framework/scroll_bar_ex.h"
#include "ui/framework/ui_services.h"

namespace vlx {

namespace {

// Scales a 96 dpi length to the screen, rounding to nearest: 13 becomes 20 at 144 dpi. The result
// is at least 1, so no metric vanishes, and an unset PixelsPerInch counts as 96.
int32_t Scaled(int32_t px) { return std::max(1, MulDiv(px, PixelsPerInch > 0 ? PixelsPerInch : 96, 96)); }

// Metrics at 96 dpi.
constexpr int32_t kIndent1 = 12;
constexpr int32_t kIndent2 = 24;
constexpr int32_t kCheckSize = 13;
constexpr int32_t kSpacing = 4;
constexpr int32_t kImageCell = 20;
constexpr int32_t kSwatchSize = 12;
// The timer that scrolls while a link is dragged above or below the box.
constexpr UINT_PTR kDragTimer = 1;
constexpr UINT kDragTimerPeriod = 200;
// The widest hint of a link.
constexpr int32_t kLinkHintWidth = 300;
// Image numbers past this are no glyph of the strip.
constexpr int64_t kMaxGlyphIndex = 1023;

// Markup codes, one character each. Those below 32 can be told from text with one comparison;
// kNoBreak is ordinary text that is drawn as a space but gives no place to break a line.
constexpr char16_t kBoxMinus = 6, kBoxPlus = 7, kCheckOff = 8, kCheckOn = 9, kBlankBox = 11, kBold = 12, kLineEnd = 13,
                   kColour = 14, kHighlight = 15, kLineBack = 16, kSeparator = 17, kImage = 18, kSwatch = 19,
                   kIndentOne = 20, kIndentTwo = 21, kCentre = 22, kRightAlign = 23, kNoBreak = 160;

// Characters after which a line may break without a space.
bool IsEastAsian(char16_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF);
}

// The end (index of the closing code) of a group "code n code" starting at
// pos, or text.size() when it is not closed.
size_t GroupEnd(std::u16string_view text, size_t pos) {
    // A group is closed by the same code that opens it, so the search starts one past pos. Since
    // an unclosed group yields text.size(), callers clamp end + 1 before using it as the next
    // position.
    const size_t close = text.find(text[pos], pos + 1);
    return close == std::u16string_view::npos ? text.size() : close;
}

// The colour of a group "code n code"; fallback for an empty or bad one.
COLORREF GroupColour(std::u16string_view text, size_t pos, size_t end, COLORREF fallback) {
    size_t at = pos + 1;
    int64_t value = 0;
    // Cutting the text at end keeps the number reader inside the group. An empty group, two colour
    // codes in a row, therefore returns the fallback, which is how markup goes back to the default
    // colour. The number is a COLORREF with red in the low byte, so 255 is pure red.
    if (at < end && ReadMarkupNumber(text.substr(0, end), at, 0, 0xFFFFFF, value)) return COLORREF(value);
    return fallback;
}

}  // namespace

THyperBox::THyperBox(TComponent* owner) : TCustomControl(owner) {
    // Paint fills the whole client rectangle itself before it draws the lines.
    NoEraseBackground = true;
    TopMargin = Scaled(2);
    ApplyUIColors();
    ScrollBar = new TScrollBarEx(this);
    ScrollBar->Vertical = true;
    ScrollBar->Visible = false;
    ScrollBar->SetParent(this);
    ScrollBar->OnChange = {static_cast<TNotifyMethod::TCode>(&THyperBox::ScrollChanged), this};
    // Moves of the bar come back through ScrollChanged, which copies the position to *FirstLine.
    WheelTarget = ScrollBar;
}

THyperBox::~THyperBox() = default;

const TClassInfo& THyperBox::ClassInfo() {
    static const TClassInfo info{"THyperBox", &TCustomControl::ClassInfo(), {}};
    return info;
}

const TMessageTable& THyperBox::Messages() {
    using H = THyperBox;
    static const TMessageTable table(&TCustomControl::Messages(),
                                     {On<&H::WMMouseMove>(WM_MOUSEMOVE), On<&H::WMLButtonDown>(WM_LBUTTONDOWN),
                                      On<&H::WMLButtonUp>(WM_LBUTTONUP), On<&H::WMLButtonDblClk>(WM_LBUTTONDBLCLK),
                                      On<&H::WMCancelMode>(WM_CANCELMODE), On<&H::WMTimer>(WM_TIMER),
                                      On<&H::FMMouseLeave>(FM_MOUSELEAVE), On<&H::FMHintShow>(FM_HINTSHOW)});
    return table;
}

int32_t THyperBox::MarginMetric() const { return Scaled(4); }
int32_t THyperBox::BoxSize() const { return Scaled(9); }

// Copies the interface colours into the box. Laid-out lines hold their own copies of the text and
// background colours in their saved state, so a change shows completely only after the next
// Reflow.
void THyperBox::ApplyUIColors() {
    const TUIColours& ui = UIColours();
    BackColor = ui.Background;
    TextColor = ui.Text;
    LinkColor = ui.Link;
    HotColor = ui.HotLink;
    HighlightColor = 0xA0A0A0;
}

int32_t THyperBox::GetLineHeight() {
    // A positive LineHeight is taken as already measured. Otherwise the font is measured on a
    // memory device context, which needs no window, and the result is at least 1 because the hit
    // test and the drag timer divide by it.
    if (LineHeight > 0) return LineHeight;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font->GetHandle());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    LineHeight = std::max<int32_t>(1, tm.tmHeight);
    return LineHeight;
}

// Returns the width of one UTF-16 unit from a table per weight, where -1 marks an entry not yet
// measured. A miss measures the 256 characters that share the high byte: asking for 0x0041 fills
// 0x0000 to 0x00FF. Layout, hit test and painting all add up these same widths, which keeps them
// in step.
int32_t THyperBox::CharWidth(char16_t c, bool bold) {
    std::vector<int16_t>& cache = widthCache[bold ? 1 : 0];
    if (cache.empty()) cache.assign(65536, -1);
    if (cache[c] >= 0) return cache[c];
    TFont font;
    TFontData data;
    Font->GetData(data);
    font.SetData(data);
    // The style is set on a private copy, so Font itself stays as it is.
    font.SetStyle(bold ? fsBold : 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font.GetHandle());
    // Measure the whole block of 256 characters at once.
    const char16_t base = char16_t(c & 0xFF00);
    for (int32_t i = 0; i < 256; ++i) {
        const char16_t ch = char16_t(base + i);
        SIZE size{};
        const char16_t shown = ch == kNoBreak ? u' ' : ch;
        GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(&shown), 1, &size);
        // Keeps the width within int16_t and non-negative, so that a measured entry cannot be
        // mistaken for the -1 mark.
        cache[ch] = int16_t(std::clamp<LONG>(size.cx, 0, 4096));
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return cache[c];
}

// ---------------------------------------------------------------- layout

void THyperBox::Reflow(int32_t width, int32_t* firstLineVar) {
    // The link indices are about to lose their meaning, so the hint, the drag, the hot link and
    // the pressed link are all dropped before Links is rebuilt.
    if (HotLink >= 0 || PressedLink >= 0) {
        if (TApp* app = Application(); app && app->HintControl == this) app->CancelHint();
    }
    StopDragging();
    SetHot(-1);
    PressedLink = -1;
    // The box reads and writes the scroll position through this pointer, so a variable passed by
    // the caller must outlive its use here; without one the box keeps its own.
    FirstLine = firstLineVar ? firstLineVar : &OwnFirstLine;
    if (width == 0) width = GetClientWidth();
    const int32_t inner = width - 2 * MarginMetric();
    LayOutLines(inner);
    const int32_t lines = int32_t(Lines.size());
    // The first pass uses the full width. If the lines do not fit, a second pass leaves room for
    // the scroll bar, which may wrap into still more lines. With 10 visible lines, 14 lines may
    // become 16, and the first line is then held to 0..6. INT32_MAX for VisibleLines means no
    // limit and no bar.
    if (VisibleLines != INT32_MAX && lines > VisibleLines) {
        LayOutLines(inner - ScrollBar->ButtonSize());
        const int32_t count = int32_t(Lines.size());
        *FirstLine = std::clamp(*FirstLine, 0, std::max(0, count - VisibleLines));
        if (!Updating) {
            ScrollBar->Min = 0;
            // For 16 lines with 10 visible the bar runs from 0 to 15 with a page of 9, so one line
            // of the old page stays in view after a page step.
            ScrollBar->Max = count - 1;
            ScrollBar->PageSize = std::max(1, VisibleLines - 1);
            ScrollBar->LargeChange = std::max(1, VisibleLines - 1);
            ScrollBar->Position = *FirstLine;
            const int32_t w = ScrollBar->ButtonSize();
            // The bar stands 2 pixels in from the top, right and bottom edges, clear of the
            // border, which is at most 2 pixels thick.
            ScrollBar->SetBounds(Width - 2 - w, 2, w, std::max(0, Height - 4));
            ScrollBar->UpdateLayout(0);
            ScrollBar->Show();
        }
    } else {
        // Everything fits, so a scroll position left from a longer text must not hide the first
        // lines.
        if (VisibleLines != INT32_MAX) *FirstLine = 0;
        ScrollBar->Hide();
    }
    MaxLineWidth = 0;
    for (const THBLine& line : Lines) MaxLineWidth = std::max(MaxLineWidth, line.Width);
    ParseLinks();
    // Paint and IndexAt do nothing until this is set, as Lines and FirstLine are not ready before
    // the first layout.
    laidOut = true;
    if (!Updating) Invalidate();
}

// Cuts the whole text into lines. CharWidths runs parallel to HyperText and starts at zero, so
// codes, link headers and hints that get no width of their own take no space later. One state
// passes through all the lines, so bold or a colour opened in one line goes on in the next.
void THyperBox::LayOutLines(int32_t width) {
    Lines.clear();
    CharWidths.assign(HyperText.size(), 0);
    GetLineHeight();
    THBState state;
    state.TextColor = TextColor;
    state.BackColor = BackColor;
    size_t pos = 0;
    while (pos < HyperText.size()) LayOutLine(pos, width, state);
    // LineLeft centres and right-aligns against this width, and separators are drawn across it.
    LayoutWidth = width;
}

// Lays out one line from pos and moves pos to the start of the next. It walks the text adding
// widths to w and remembers the last place to break together with the width and state there. When
// an item does not fit, it goes back to that place; state is left as the next line must begin.
void THyperBox::LayOutLine(size_t& pos, int32_t width, THBState& state) {
    const std::u16string_view text = HyperText;
    THBLine line;
    line.Start = int32_t(pos);
    // The state at the start of the line is stored so that Paint can begin at any line without
    // replaying the text before it.
    line.State = state;
    line.Back = state.BackColor;
    line.Toggles = state.Toggles;
    // The indent comes from the toggles carried in from earlier lines and is part of the line's
    // width. An indent code inside this line therefore first takes effect on the next one. If both
    // indents are on, the first wins.
    int32_t w = (state.Toggles & kHBIndent1) ? Scaled(kIndent1) : (state.Toggles & kHBIndent2) ? Scaled(kIndent2) : 0;
    bool content = false;
    bool inHeader = false;
    bool inHint = false;
    size_t breakAt = 0;  // 0: no break opportunity yet
    int32_t breakWidth = 0;
    THBState breakState;
    size_t i = pos;
    bool ended = false;
    while (i < text.size() && !ended) {
        const char16_t c = text[i];
        int32_t cw = 0;
        // From the link id code to the link text code nothing is shown, so these characters are
        // passed over and keep width zero.
        if (inHeader) {
            if (c == kMarkupLinkText) inHeader = false;
            ++i;
            continue;
        }
        if (inHint) {
            if (c == kMarkupHint) inHint = false;
            ++i;
            continue;
        }
        switch (c) {
            case kMarkupLink:
            // A link code has no width but counts as content, so an alignment or line background
            // code that follows it no longer changes this line.
            case kMarkupInactiveLink: content = true; break;
            case kMarkupLinkId: inHeader = true; break;
            case kMarkupHint: inHint = true; break;
            case kBoxMinus:
            case kBoxPlus:
            case kBlankBox:
                // Boxes and check marks are added without testing the width, so they never start a
                // new line themselves.
                cw = Scaled(kSpacing) + BoxSize();
                content = true;
                break;
            case kCheckOff:
            case kCheckOn:
                cw = Scaled(kCheckSize) + Scaled(kSpacing);
                content = true;
                break;
            case kBold: state.Bold = !state.Bold; break;
            case kHighlight:
                state.Highlight = !state.Highlight;
                state.TextColor = state.Highlight ? HighlightColor : TextColor;
                break;
            case kColour:
            case kLineBack: {
                const size_t end = GroupEnd(text, i);
                if (c == kColour) {
                    state.TextColor = GroupColour(text, i, end, TextColor);
                } else {
                    state.BackColor = GroupColour(text, i, end, BackColor);
                    // A background code before any content colours this line as well; after
                    // content it waits for the next line.
                    if (!content) line.Back = state.BackColor;
                }
                i = std::min(end + 1, text.size());
                continue;
            }
            case kImage:
            case kSwatch: {
                const size_t end = GroupEnd(text, i);
                cw = c == kImage ? Scaled(kImageCell) : Scaled(kSwatchSize) + Scaled(kSpacing);
                // An image or swatch moves to the next line only when there is an earlier place to
                // break; otherwise it stays and may run past the width.
                if (content && w + cw > width && breakAt > pos) {
                    i = breakAt;
                    w = breakWidth;
                    // The state has to go back along with the position: a bold code in the part
                    // given up will be read again on the next line and would otherwise be toggled
                    // twice.
                    state = breakState;
                    ended = true;
                    continue;
                }
                // The opening code carries the width of the whole group; its digits and closing
                // code stay at zero.
                CharWidths[i] = cw;
                w += cw;
                content = true;
                i = std::min(end + 1, text.size());
                continue;
            }
            case kIndentOne:
            case kIndentTwo:
            case kCentre:
            case kRightAlign: {
                const uint8_t bit = c == kIndentOne   ? kHBIndent1
                                    : c == kIndentTwo ? kHBIndent2
                                    : c == kCentre    ? kHBCentre
                                                      : kHBRight;
                // Each code switches its own bit on and off. Before any content the change also
                // applies to the current line's alignment, afterwards only to the lines that
                // follow.
                state.Toggles ^= bit;
                if (!content) line.Toggles = state.Toggles;
                break;
            }
            case kLineEnd:
                // The line-end code belongs to the line it ends, so two in a row give an empty
                // line.
                ++i;
                ended = true;
                continue;
            case kSeparator:
                if (content) {
                    // The separator is not consumed here: the next line starts on it with no
                    // content and takes the branch below.
                    ended = true;  // the rule goes on a line of its own
                    continue;
                }
                line.Separator = true;
                ++i;
                ended = true;
                continue;
            default:
                if (c < 32 && c != u' ') break;  // other codes have no width
                cw = CharWidth(c, state.Bold);
                if (c == u' ' || c == kNoBreak) {
                    CharWidths[i] = cw;
                    // Spaces are never tested against the width, so they may hang over the right
                    // edge. They do not count as content either, and the place to break lies after
                    // the space, which stays on the old line.
                    w += cw;
                    ++i;
                    if (c == u' ') {
                        breakAt = i;
                        breakWidth = w;
                        breakState = state;
                    }
                    continue;
                }
                // With a width of 100 and characters of 16, "aaa bbb" reaches 96 after the second
                // b. The third would make 112, so the line goes back to index 4 with width 64 and
                // "bbb" opens the next line. With no place to break, the word is cut before this
                // character.
                if (w + cw > width && content) {
                    if (breakAt > pos) {
                        i = breakAt;
                        w = breakWidth;
                        state = breakState;
                    }
                    ended = true;
                    continue;
                }
                // The first item of a line goes on it even when it is wider.
                CharWidths[i] = cw;
                w += cw;
                content = true;
                ++i;
                if (IsEastAsian(c)) {
                    breakAt = i;
                    breakWidth = w;
                    breakState = state;
                }
                continue;
        }
        // Reached by codes without width and by boxes and check marks; the groups, spaces and text
        // above have moved on by themselves.
        CharWidths[i] = cw;
        w += cw;
        ++i;
    }
    if (i == pos) i = pos + 1;  // never stand still
    line.Count = int32_t(i - pos);
    line.Width = w;
    pos = i;
    Lines.push_back(line);
}

// Collects the links in text order, the order LinkAtIndex searches by. The parts of a link are:
// link code, id code, "12:5", text code, an optional hint between two hint codes, the shown text,
// link code. This gives Id 12 and Parameter 5. Either kind of link code closes an open link, and a
// link still open at the end of the text is not stored.
void THyperBox::ParseLinks() {
    Links.clear();
    const std::u16string_view text = HyperText;
    bool open = false;
    THyperBoxHLink link;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c != kMarkupLink && c != kMarkupInactiveLink) continue;
        if (open) {
            link.End = int32_t(i);
            Links.push_back(link);
            open = false;
            continue;
        }
        open = true;
        link = THyperBoxHLink{};
        link.Inactive = c == kMarkupInactiveLink;
        link.Start = int32_t(i);
        // A link without an id code keeps its default id, parameter and hint.
        if (i + 1 >= text.size() || text[i + 1] != kMarkupLinkId) continue;
        size_t at = i + 2;
        int64_t value = 0;
        if (ReadMarkupNumber(text, at, INT32_MIN, INT32_MAX, value)) link.Id = int32_t(value);
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') ++at;
        // The parameter is optional; without a colon it keeps its default.
        if (at < text.size() && text[at] == u':') {
            ++at;
            if (ReadMarkupNumber(text, at, INT32_MIN, INT32_MAX, value)) link.Parameter = int32_t(value);
        }
        const size_t textStart = text.find(kMarkupLinkText, at);
        if (textStart == std::u16string_view::npos) continue;
        // Jumping past the header, and below past the hint, keeps characters in them from being
        // taken for the closing link code.
        i = textStart;
        if (i + 1 < text.size() && text[i + 1] == kMarkupHint) {
            const size_t hintEnd = text.find(kMarkupHint, i + 2);
            // An unclosed hint takes the rest of the text, which leaves the link without its end.
            const size_t end = hintEnd == std::u16string_view::npos ? text.size() : hintEnd;
            link.Hint = Utf16ToUtf8(text.substr(i + 2, end - i - 2));
            i = end;
        }
    }
}

// ---------------------------------------------------------------- hit tests

int32_t THyperBox::LineLeft(const THBLine& line) const {
    // A centred line of width 120 in a layout 200 wide starts 40 right of the margin. Indents are
    // not included; the callers add them for left-aligned lines.
    const int32_t x0 = MarginMetric() + LeftMargin;
    if (line.Toggles & kHBCentre) return x0 + (LayoutWidth - line.Width) / 2;
    if (line.Toggles & kHBRight) return x0 + LayoutWidth - line.Width;
    return x0;
}

int32_t THyperBox::IndexAt(int32_t x, int32_t y) const {
    if (!laidOut || LineHeight <= 0 || y < TopMargin) return -1;
    const int64_t row = int64_t(*FirstLine) + (y - TopMargin) / LineHeight;
    if (row < 0 || row >= int64_t(Lines.size()) || row - *FirstLine >= VisibleLines) return -1;
    const THBLine& line = Lines[size_t(row)];
    int32_t left = LineLeft(line);
    if (!(line.Toggles & (kHBCentre | kHBRight))) {
        // Uses the toggles from the start of the line, the same ones LayOutLine took the indent
        // from, so the hit test agrees with the painted text.
        if (line.State.Toggles & kHBIndent1)
            left += Scaled(kIndent1);
        else if (line.State.Toggles & kHBIndent2)
            left += Scaled(kIndent2);
    }
    if (x < left) return -1;
    for (int32_t i = line.Start; i < line.Start + line.Count; ++i) {
        const int32_t w = CharWidths[size_t(i)];
        // Characters of zero width are stepped over, so a hit on an image or swatch returns the
        // index of its opening code.
        if (w > 0 && x < left + w) return i;
        left += w;
    }
    return -1;
}

const THyperBoxHLink* THyperBox::LinkAtIndex(int32_t index) const {
    // Links follow one another in the text: the last one starting before
    // the index is the only candidate.
    auto after = std::upper_bound(Links.begin(), Links.end(), index,
                                  [](int32_t i, const THyperBoxHLink& link) { return i <= link.Start; });
    if (after == Links.begin()) return nullptr;
    const THyperBoxHLink& link = *(after - 1);
    // Both link codes lie outside the link. The pointer returned refers into Links and is good
    // only until the next ParseLinks.
    return index > link.Start && index < link.End ? &link : nullptr;
}

const THyperBoxHLink* THyperBox::LinkAt(int32_t x, int32_t y) const {
    const int32_t index = IndexAt(x, y);
    return index < 0 ? nullptr : LinkAtIndex(index);
}

// ---------------------------------------------------------------- painting

void THyperBox::Paint() {
    // Painting replays the codes of each visible line from its saved state and moves x by the
    // widths stored in CharWidths, so what is drawn lies where IndexAt looks for it.
    if (Updating || !laidOut) return;
    HDC dc = Canvas->GetHandle();
    RECT client = GetClientRect();
    const auto fill = [dc](const RECT& r, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    };
    fill(client, BackColor);
    TFont fonts[2];
    TFontData data;
    Font->GetData(data);
    fonts[0].SetData(data);
    // The plain font keeps the style Font has; the second copy is set to bold alone.
    fonts[1].SetData(data);
    fonts[1].SetStyle(fsBold);
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, fonts[0].GetHandle());
    const int32_t lh = GetLineHeight();
    const int32_t first = std::max(0, *FirstLine);
    // The sum is made in 64 bits because VisibleLines may be INT32_MAX, which would overflow once
    // first is above zero.
    const int64_t last = std::min<int64_t>(int64_t(Lines.size()), int64_t(first) + VisibleLines);
    const std::u16string_view text = HyperText;
    for (int64_t row = first; row < last; ++row) {
        const THBLine& line = Lines[size_t(row)];
        const int32_t y = TopMargin + int32_t(row - first) * lh;
        if (y > client.bottom) break;
        if (line.Back != BackColor) fill(RECT{client.left, y, client.right, y + lh}, line.Back);
        if (line.Separator) {
            const int32_t x0 = MarginMetric() + LeftMargin;
            const int32_t mid = y + lh / 2;
            // The rule is two rows of one pixel: at a line height of 16 they lie 7 and 8 pixels
            // below the top of the line.
            fill(RECT{x0, mid - 1, x0 + LayoutWidth, mid}, 0xFFC0C0);
            fill(RECT{x0, mid, x0 + LayoutWidth, mid + 1}, 0xE0E0E0);
            continue;
        }
        int32_t x = LineLeft(line);
        if (!(line.Toggles & (kHBCentre | kHBRight))) {
            if (line.State.Toggles & kHBIndent1)
                x += Scaled(kIndent1);
            else if (line.State.Toggles & kHBIndent2)
                x += Scaled(kIndent2);
        }
        // Works on a copy, because the codes met below change it and the stored state must serve
        // the next paint as well.
        THBState state = line.State;
        const int32_t end = line.Start + line.Count;
        int32_t i = line.Start;
        while (i < end) {
            const char16_t c = text[size_t(i)];
            const int32_t cw = CharWidths[size_t(i)];
            const THyperBoxHLink* link = LinkAtIndex(i);
            const int32_t linkIndex = link ? int32_t(link - Links.data()) : -1;
            // While a link is dragged it stays highlighted even when the pointer has left it.
            const bool hot = linkIndex >= 0 && (linkIndex == HotLink || (linkIndex == PressedLink && Dragging));
            if (c == kBold) {
                state.Bold = !state.Bold;
            } else if (c == kHighlight) {
                state.Highlight = !state.Highlight;
                state.TextColor = state.Highlight ? HighlightColor : TextColor;
            } else if (c == kColour || c == kLineBack || c == kImage || c == kSwatch) {
                // A line background code needs no drawing here, as the strip was filled from
                // line.Back; its group is only stepped over.
                const size_t groupEnd = GroupEnd(text, size_t(i));
                if (c == kColour) state.TextColor = GroupColour(text, size_t(i), groupEnd, TextColor);
                if (c == kImage) {
                    size_t at = size_t(i) + 1;
                    int64_t index = -1;
                    if (at < groupEnd && ReadMarkupNumber(text.substr(0, groupEnd), at, 0, kMaxGlyphIndex, index)) {
                        // The glyph is made for this line's background and belongs to this block,
                        // which deletes it after use.
                        if (HBITMAP glyph = CreateGlyphBitmap(int32_t(index), line.Back)) {
                            BITMAP info{};
                            GetObjectW(glyph, sizeof info, &info);
                            HDC source = CreateCompatibleDC(dc);
                            HGDIOBJ kept = SelectObject(source, glyph);
                            const int32_t left = x + (cw - info.bmWidth) / 2;
                            const int32_t top = y + (lh - info.bmHeight) / 2;
                            const DWORD rop = InvertImages && HighContrastActive() ? NOTSRCCOPY : SRCCOPY;
                            BitBlt(dc, left, top, info.bmWidth, info.bmHeight, source, 0, 0, rop);
                            // The bitmap has to be out of the device context before it can be
                            // deleted.
                            SelectObject(source, kept);
                            DeleteDC(source);
                            DeleteObject(glyph);
                        }
                    }
                }
                if (c == kSwatch) {
                    const int32_t s = Scaled(kSwatchSize);
                    const int32_t top = y + (lh - s) / 2;
                    fill(RECT{x, top, x + s, top + s}, GroupColour(text, size_t(i), groupEnd, 0));
                    HBRUSH frame = CreateSolidBrush(0x808080);
                    RECT r{x, top, x + s, top + s};
                    FrameRect(dc, &r, frame);
                    DeleteObject(frame);
                }
                x += cw;
                i = int32_t(std::min(groupEnd + 1, size_t(end)));
                continue;
            } else if (c == kBoxMinus || c == kBoxPlus || c == kCheckOff || c == kCheckOn) {
                const bool check = c == kCheckOff || c == kCheckOn;
                const int32_t s = check ? Scaled(kCheckSize) : BoxSize();
                // The layout reserved the box plus the spacing; half of the spacing goes to its
                // left. At 96 dpi that is a cell of 13 with the box 2 pixels in.
                const int32_t left = x + (check ? 0 : Scaled(kSpacing) / 2);
                const int32_t top = y + (lh - s) / 2;
                RECT r{left, top, left + s, top + s};
                HBRUSH pen = CreateSolidBrush(hot ? HotColor : 0x808080);
                FrameRect(dc, &r, pen);
                if (hot && !check) {
                    RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
                    FrameRect(dc, &inner, pen);
                }
                DeleteObject(pen);
                const COLORREF ink = state.TextColor;
                if (!check) {
                    // The horizontal bar serves both signs; a plus gets the vertical one as well.
                    const int32_t mid = top + s / 2;
                    fill(RECT{left + 2, mid, left + s - 2, mid + 1}, ink);
                    if (c == kBoxPlus) fill(RECT{left + s / 2, top + 2, left + s / 2 + 1, top + s - 2}, ink);
                } else if (c == kCheckOn) {
                    fill(RECT{left + 3, top + 3, left + s - 3, top + s - 3}, ink);
                }
            } else if (cw > 0 && c >= 32) {
                // A run of text of one style and one link.
                std::u16string run;
                int32_t runWidth = 0;
                // Style codes have zero width, so the run ends at each of them and can be drawn
                // with one font and one colour.
                while (i < end && CharWidths[size_t(i)] > 0 && LinkAtIndex(i) == link) {
                    const char16_t ch = text[size_t(i)];
                    if (ch < 32) break;
                    run.push_back(ch == kNoBreak ? u' ' : ch);
                    runWidth += CharWidths[size_t(i)];
                    ++i;
                }
                if (i >= end)
                    while (!run.empty() && run.back() == u' ') run.pop_back();
                COLORREF colour = state.TextColor;
                if (link && !link->Inactive) {
                    if (hot) {
                        // With UnderlineHot any hot link takes HotColor. Without it only text in
                        // LinkColor changes, so a link given its own colour by the markup keeps
                        // it.
                        colour = UnderlineHot ? HotColor : (state.TextColor == LinkColor ? HotColor : state.TextColor);
                    } else {
                        if (UnderlineHot) colour = LinkColor;
                        // Called only for active links that are not hot, with the colour chosen so
                        // far.
                        OnLinkColor(*link, colour);
                    }
                }
                SelectObject(dc, fonts[state.Bold ? 1 : 0].GetHandle());
                SetTextColor(dc, colour);
                const int32_t th = lh;
                TextOutW(dc, x, y + (lh - th) / 2, reinterpret_cast<LPCWSTR>(run.data()), int(run.size()));
                if (hot && UnderlineHot && link && !link->Inactive)
                    fill(RECT{x, y + lh - 1, x + runWidth, y + lh}, HotColor);
                x += runWidth;
                continue;
            }
            x += cw;
            ++i;
        }
    }
    // The old font must be selected again before fonts goes out of scope, since a GDI font should
    // not be destroyed while a device context holds it.
    SelectObject(dc, oldFont);
    if (ShowBorder) {
        RECT r = client;
        const auto frame = [dc](RECT& rect, COLORREF colour) {
            HBRUSH brush = CreateSolidBrush(colour);
            FrameRect(dc, &rect, brush);
            DeleteObject(brush);
            // Shrinks the caller's rectangle, so a second call draws its frame just inside the
            // first.
            InflateRect(&rect, -1, -1);
        };
        if (FlatBorder) {
            frame(r, 0x808080);
        } else {
            frame(r, 0x808080);
            frame(r, 0x404040);
        }
    }
}

// ---------------------------------------------------------------- the mouse

void THyperBox::SetHot(int32_t link) {
    // -1 stands for no link. The early return keeps OnHotChange and the repaint to real changes,
    // though this runs on every mouse move.
    if (link == HotLink) return;
    HotLink = link;
    OnHotChange(this);
    if (laidOut && !Updating) Invalidate();
}

void THyperBox::WMMouseMove(TMessage& m) {
    // The handlers called from here may destroy the box, so the token is tested after each of them
    // before any member is touched again.
    auto alive = AliveToken();
    TCustomControl::WMMouseMove(m);
    if (!*alive) return;
    const POINT p{MessageX(m), MessageY(m)};
    const THyperBoxHLink* link = LinkAt(p.x, p.y);
    // An inactive link never becomes hot, and so it is never pressed or clicked either.
    SetHot(link && !link->Inactive ? int32_t(link - Links.data()) : -1);
    if (!*alive) return;
    if (PressedLink >= 0 && size_t(PressedLink) < Links.size() && DragLinks && OnDrag) {
        if (!Dragging) {
            const TSharedMetrics& metrics = SharedMetrics();
            // The pointer must move further than the shared drag distance in either direction, so
            // a slightly shaky click does not become a drag.
            if (std::abs(p.x - DownPoint.x) > metrics.DragCX || std::abs(p.y - DownPoint.y) > metrics.DragCY) {
                // The drag starts with a click on the link, which selects
                // what it names.
                if (!Links[size_t(PressedLink)].Inactive) {
                    // A copy is passed because the handler may lay the box out again, which
                    // replaces Links.
                    const THyperBoxHLink pressed = Links[size_t(PressedLink)];
                    OnLinkClick(pressed, p, false);
                    if (!*alive) return;
                }
                // After such a new layout PressedLink is -1 or stale, so the link is looked up
                // again at the point where the button went down.
                if (const THyperBoxHLink* down = LinkAt(DownPoint.x, DownPoint.y))
                    PressedLink = int32_t(down - Links.data());
                Dragging = true;
                // The timer keeps the box scrolling while the pointer rests outside it and no
                // mouse messages arrive.
                if (WindowHandle) SetTimer(WindowHandle, kDragTimer, kDragTimerPeriod, nullptr);
                Invalidate();
            }
        }
        if (Dragging) {
            int32_t cursor = crArrow;
            OnDrag(this, cursor);
            if (!*alive) return;
            ::SetCursor(CursorHandle(cursor));
            return;
        }
    }
    if (HotLink >= 0) {
        int32_t cursor = HandCursor ? crHand : crNone;
        OnLinkCursor(Links[size_t(HotLink)].Id, cursor);
        if (!*alive) return;
        // crNone leaves the cursor as it is; OnLinkCursor runs first so that it is asked before
        // the choice is applied.
        if (cursor != crNone) ::SetCursor(CursorHandle(cursor));
    }
}

void THyperBox::WMLButtonDown(TMessage& m) {
    TCustomControl::WMLButtonDown(m);
    // Takes the link found by the last mouse move instead of testing the point again.
    PressedLink = HotLink;
    DownPoint = POINT{MessageX(m), MessageY(m)};
}

void THyperBox::WMLButtonUp(TMessage& m) {
    auto alive = AliveToken();
    TCustomControl::WMLButtonUp(m);
    if (!*alive) return;
    const int32_t pressed = PressedLink;
    // Cleared before any handler runs, so a handler that leads back into the box finds no press in
    // progress.
    PressedLink = -1;
    if (Dragging) {
        StopDragging();
        // Ending a drag replaces the click: OnLinkClick was already raised when the drag began.
        // Without a drag, a click needs the button to be released on the link where it was
        // pressed.
        OnDragEnd(this);
        if (!*alive) return;
    } else if (pressed >= 0 && pressed == HotLink && size_t(pressed) < Links.size() &&
               !Links[size_t(pressed)].Inactive) {
        const THyperBoxHLink link = Links[size_t(pressed)];
        OnLinkClick(link, POINT{MessageX(m), MessageY(m)}, false);
        if (!*alive) return;
    }
    Invalidate();
}

void THyperBox::WMLButtonDblClk(TMessage& m) {
    auto alive = AliveToken();
    TCustomControl::WMLButtonDblClk(m);
    if (!*alive) return;
    if (HotLink >= 0 && size_t(HotLink) < Links.size()) {
        const THyperBoxHLink link = Links[size_t(HotLink)];
        // The last argument is true for a double click and false for the single clicks raised
        // elsewhere.
        OnLinkClick(link, POINT{MessageX(m), MessageY(m)}, true);
    }
}

void THyperBox::WMCancelMode(TMessage& m) {
    TCustomControl::WMCancelMode(m);
    // A cancelled drag ends without OnDragEnd, which is raised only when the button is released.
    StopDragging();
    PressedLink = -1;
    SetHot(-1);
    if (laidOut && !Updating) Invalidate();
}

void THyperBox::StopDragging() {
    // Does nothing without a drag, so layout, cancelling and window destruction can all call it
    // freely.
    if (!Dragging) return;
    Dragging = false;
    if (WindowHandle) KillTimer(WindowHandle, kDragTimer);
}

void THyperBox::DestroyWindowHandle() {
    // Must come before the base call, while there is still a window handle to stop the timer with.
    StopDragging();
    TCustomControl::DestroyWindowHandle();
}

void THyperBox::WMTimer(TMessage& m) {
    if (m.WParam != kDragTimer) {
        DefaultHandler(m);
        return;
    }
    if (!Dragging || LineHeight <= 0) return;
    POINT p{};
    GetCursorPos(&p);
    p = ScreenToClient(p);
    const int32_t lines = int32_t(Lines.size());
    // The highest first line that still fills the box: 14 lines with 10 visible give 4. Without a
    // limit it is 0, so nothing scrolls.
    const int32_t last = std::max(0, lines - (VisibleLines == INT32_MAX ? lines : VisibleLines));
    int32_t first = *FirstLine;
    if (p.y < 0 && first > 0) {
        // The further out the pointer, the faster the scrolling: with a line height of 16, 40
        // pixels above the box moves 2 lines per tick, and 5 pixels moves 1.
        first -= std::max(1, -p.y / LineHeight);
    } else if (p.y >= Height && first < last) {
        first += std::max(1, (p.y - Height) / LineHeight);
    }
    first = std::clamp(first, 0, last);
    if (first == *FirstLine) return;
    *FirstLine = first;
    if (ScrollBar->Visible) {
        ScrollBar->Position = first;
        ScrollBar->UpdateLayout(0);
        ScrollBar->Invalidate();
    }
    Invalidate();
    // A tree view shows its nodes in the box and keeps the same first line.
    if (auto* owner = dynamic_cast<TControl*>(OwnerRef)) owner->Invalidate();
}

void THyperBox::FMHintShow(TMessage& m) {
    auto* info = reinterpret_cast<THintInfo*>(m.LParam);
    // The result stays 1 unless an active link lies under the pointer and OnLinkHint supplies some
    // text; only then does it become 0.
    m.Result = 1;
    if (!info || !OnLinkHint) return;
    const THyperBoxHLink* link = LinkAt(info->CursorPos.x, info->CursorPos.y);
    if (!link || link->Inactive) return;
    info->HintStr.clear();
    info->HintMaxWidth = kLinkHintWidth;
    OnLinkHint(*info, link->Id, link->Parameter);
    m.Result = info->HintStr.empty() ? 1 : 0;
}

void THyperBox::FMMouseLeave(TMessage& m) {
    TCustomControl::FMMouseLeave(m);
    // PressedLink is left alone, so a drag goes on after the pointer leaves the box.
    SetHot(-1);
}

void THyperBox::ScrollChanged(TObject*) {
    const int32_t lines = int32_t(Lines.size());
    // The bar's range ends at the last line, not at the last full page: with 16 lines and 10
    // visible it may report 15, which is brought back to 6.
    const int32_t value = std::clamp(ScrollBar->Position, 0, std::max(0, lines - VisibleLines));
    if (value == *FirstLine) return;
    *FirstLine = value;
    Invalidate();
}

}  // namespace vlx
