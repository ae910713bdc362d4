// Measuring a line for the screen and the geometry that follows from it:
// device widths at the zoom, character x, hit testing, column spans and
// the device height.
//
// A line is filled in layout units, which do not depend on the zoom. For
// the screen the same stream is filled a second time with the zoomed fonts
// (zoomed-units mode): the differences of those positions are the device
// widths. Whole-pixel widths drift from the layout positions, so they are
// nudged by one pixel wherever the running sum strays too far; tabs, and
// spaces of justified text, take their layout position directly.

#include <algorithm>
#include <vector>

#include "document/document.h"
#include "document/layout/doc_units.h"
#include "document/layout/line.h"
#include "document/paragraph.h"
#include "foundation/numeric.h"
#include "foundation/settings.h"

namespace vlx {

namespace {

// Blocks every measurement reuses: the positions of the second fill, the
// measured widths and the character boundaries of a column span.
struct TMeasureScratch {
    TLinePositions Positions;
    std::vector<int32_t> Widths;
    std::vector<int32_t> Bounds;
};

TMeasureScratch& Scratch() {
    static thread_local TMeasureScratch scratch;
    return scratch;
}

uint32_t ZoomKey(int32_t zoom, int32_t layoutZoom) {
    return (uint32_t(zoom) & 0xFFFF) | (uint32_t(layoutZoom) & 0xFFFF) << 16;
}

const TDoc* DocOf(const TPar* par) { return par ? par->Doc : nullptr; }

// Everything of the line that the second fill overwrites.
struct TSavedLine {
    explicit TSavedLine(const TLine& l)
        : X(l.X),
          Right(l.Right),
          StartFormat(l.StartFormat),
          Ascent(l.Ascent),
          TextAscent(l.TextAscent),
          Descent(l.Descent),
          StreamOffset(l.StreamOffset),
          StreamLength(l.StreamLength),
          Height(l.Height),
          Top(l.Top),
          First(l.First),
          Count(l.Count),
          Box(l.Box),
          Index(l.Index),
          BoxIndex(l.BoxIndex),
          Flags(l.Flags),
          Row(l.Row),
          LineNumber(l.LineNumber),
          LastFootnoteMark(l.LastFootnoteMark()),
          LastEndnoteMark(l.LastEndnoteMark()) {}

    void RestoreTo(TLine& l) const {
        l.X = X;
        l.Right = Right;
        l.StartFormat = StartFormat;
        l.Ascent = Ascent;
        l.TextAscent = TextAscent;
        l.Descent = Descent;
        l.StreamOffset = StreamOffset;
        l.StreamLength = StreamLength;
        l.Height = Height;
        l.Top = Top;
        l.First = First;
        l.Count = Count;
        l.Box = Box;
        l.Index = Index;
        l.BoxIndex = BoxIndex;
        l.Flags = Flags;
        l.Row = Row;
        l.LineNumber = LineNumber;
        l.SetNoteMarks(LastFootnoteMark, LastEndnoteMark);
    }

    int32_t X, Right, StartFormat, Ascent, TextAscent, Descent, StreamOffset, StreamLength, Height, Top, First, Count;
    TLineBox Box;
    int32_t Index, BoxIndex;
    uint32_t Flags;
    int32_t Row, LineNumber;
    TField* LastFootnoteMark;
    TField* LastEndnoteMark;
};

// While a line is filled for the screen: the document measures without fit
// tests in zoomed units, the line writes into the scratch positions, and
// the character format in effect is the line's own. All of it is put back
// on every path out.
class TScreenFill {
public:
    TScreenFill(TDoc& doc, TLine& line, TLinePositions& scratch)
        : Doc(doc),
          Line(line),
          Scratch(scratch),
          Saved(line),
          SavedFormat(LayoutCharFormat()),
          Measuring(doc.LineLayout.MeasuringLines),
          Zoomed(doc.ZoomedUnits),
          DropCap(doc.LineLayout.FillingDropCap) {
        Doc.LineLayout.MeasuringLines = 1;
        Doc.ZoomedUnits = 1;
        Doc.LineLayout.FillingDropCap = (line.Flags & kLineDropCap) ? 1 : 0;
        Line.Positions.swap(Scratch);
    }
    ~TScreenFill() {
        Line.Positions.swap(Scratch);
        Saved.RestoreTo(Line);
        LayoutCharFormat() = SavedFormat;
        Doc.LineLayout.MeasuringLines = Measuring;
        Doc.ZoomedUnits = Zoomed;
        Doc.LineLayout.FillingDropCap = DropCap;
    }
    TScreenFill(const TScreenFill&) = delete;
    TScreenFill& operator=(const TScreenFill&) = delete;

private:
    TDoc& Doc;
    TLine& Line;
    TLinePositions& Scratch;
    TSavedLine Saved;
    TCharFormat SavedFormat;
    uint8_t Measuring;
    uint8_t Zoomed;
    uint8_t DropCap;
};

// The measured device widths of the first count positions into widths:
// the line's stream filled again with the zoomed fonts. Positions the
// second fill does not reach (or a line without a document to measure
// with) take the width their layout boundaries give at the layout zoom.
void MeasureWidths(TLine& line, int32_t count, std::vector<int32_t>& widths) {
    TMeasureScratch& scratch = Scratch();
    const int32_t zoom = LayoutZoomOf(DocOf(line.Par));
    widths.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        widths[size_t(i)] =
                MulDiv(line.Positions[size_t(i + 1)], zoom, 1600) - MulDiv(line.Positions[size_t(i)], zoom, 1600);
    TDoc* doc = line.Par->Doc;
    const TMemory& text = *line.Par->Text;
    if (!doc || line.StreamOffset < 0 || line.StreamOffset > text.Size) return;
    {
        const TScreenFill fill(*doc, line, scratch.Positions);
        TCharFormat format;
        doc->LoadCharFormat(format, line.StartFormat);
        PrepareLineFormat(*line.Par, format);
        CacheParText(line.Par);
        const TPlainText plain(*line.Par);
        int32_t bytesLeft = std::clamp(line.StreamLength, 0, text.Size - line.StreamOffset);
        const uint8_t* cursor = text.Data + line.StreamOffset;
        line.Fill(bytesLeft, cursor, plain.Text, nullptr);
        line.Align(plain.Text);
        const int32_t measured = std::min(line.CheckedCount(), count);
        for (int32_t i = 0; i < measured; ++i)
            widths[size_t(i)] = line.Positions[size_t(i + 1)] - line.Positions[size_t(i)];
    }
}

// Document x of a sum of device widths from the line's start.
int32_t DocumentX(int32_t x, int64_t sum, int32_t zoom) {
    if (zoom == 100) return int32_t(x + sum);
    // The remainder is compared with 50 at every zoom, as the unit
    // conversions do.
    const int64_t p = sum * 100;
    return int32_t(x + p / zoom + (p % zoom >= 50 ? 1 : 0));
}

}  // namespace

int32_t ViewZoomOf(const TDoc* doc) { return doc && doc->Zoom > 0 ? doc->Zoom : 100; }
int32_t LayoutZoomOf(const TDoc* doc) { return doc && doc->LayoutZoom > 0 ? doc->LayoutZoom : 100; }

void SpreadDeviceWidths(std::span<const int32_t> layout, std::span<int32_t> widths, std::u16string_view chars,
                        const TSpreadRules& rules) {
    const size_t n = std::min({widths.size(), chars.size(), layout.empty() ? 0 : layout.size() - 1});
    if (n == 0) return;
    const int32_t zoom = rules.Zoom > 0 ? rules.Zoom : 100;
    const int64_t strict = int64_t(zoom) * 16;
    const int64_t loose = rules.Loose ? 2 * strict : strict;
    int64_t g = MulDiv(layout[0], zoom, 1600);
    const int64_t startError = g * 1600 - int64_t(layout[0]) * zoom;
    auto isSpace = [](char16_t c) { return c == u' ' || c == kCharNonBreakingSpace; };
    for (size_t i = 1; i <= n; ++i) {
        const char16_t c = chars[i - 1];
        int64_t x;
        if (c == kCharTab ||
            (rules.Justified && (c == u' ' || (c == kCharNonBreakingSpace && rules.JustifyNonbreaking)))) {
            x = std::max<int64_t>(g, MulDiv(layout[i], zoom, 1600));
        } else {
            x = g + widths[i - 1];
            // How far the device boundary strays from the layout boundary,
            // in 1/1600 of a device pixel, less the start's own rounding.
            const int64_t u = x * 1600 - int64_t(layout[i]) * zoom - startError;
            if (i >= 2) {
                const int64_t limit = isSpace(chars[i - 2]) ? strict : loose;
                if (u <= -loose) {
                    ++widths[i - 2];
                    ++x;
                    ++g;
                } else if (u >= limit && widths[i - 2] > 0) {
                    --widths[i - 2];
                    --x;
                    --g;
                }
            }
        }
        widths[i - 1] = int32_t(std::clamp<int64_t>(x - g, 0, 0xFFFF));
        g += widths[i - 1];
    }
}

void TLine::Measure() {
    if (!Par) return;
    const int32_t zoom = ViewZoomOf(DocOf(Par));
    const int32_t layoutZoom = LayoutZoomOf(DocOf(Par));
    TDeviceWidths& device = Par->EditExtras().DeviceWidths;
    const uint32_t key = ZoomKey(zoom, layoutZoom);
    if (device.Key != key || device.Widths.size() != size_t(std::max(Par->Length, 0))) {
        // Another zoom: every line of the paragraph is measured again.
        device.Key = key;
        device.Widths.assign(size_t(std::max(Par->Length, 0)), 0);
        for (int32_t i = 0; i < Par->LineCount(); ++i) Par->LineAt(i)->Flags &= ~kLineMeasured;
        Flags &= ~kLineMeasured;
    }
    if (Flags & kLineMeasured) return;

    const int32_t count = CheckedCount();
    std::vector<int32_t>& widths = Scratch().Widths;
    if (count > 0) MeasureWidths(*this, count, widths);
    X = Positions.empty() ? 0 : MulDiv(Positions[0], layoutZoom, zoom * 16);
    TSpreadRules rules;
    rules.Zoom = layoutZoom;
    const int32_t alignment = Par->Format.Alignment;
    rules.Loose = alignment == 0 || alignment == 1;
    rules.Justified = alignment < 0 || alignment > 2;
    rules.JustifyNonbreaking = (GeneralOptions.FlagsDOn & kFlagsDOnJustifyNonbreakingSpaces) != 0;
    if (count > 0) {
        CacheParText(Par);
        const TPlainText plain(*Par);
        SpreadDeviceWidths(std::span<const int32_t>(Positions.data(), size_t(count) + 1),
                           std::span<int32_t>(widths.data(), size_t(count)),
                           std::u16string_view(plain.Text + First, size_t(count)), rules);
    }
    // Filling again may have given the paragraph a new side record; take
    // the array afresh.
    TDeviceWidths& out = Par->EditExtras().DeviceWidths;
    if (out.Widths.size() != size_t(std::max(Par->Length, 0))) out.Widths.assign(size_t(std::max(Par->Length, 0)), 0);
    out.Key = key;
    for (int32_t i = 0; i < count; ++i) out.Widths[size_t(First + i)] = uint16_t(widths[size_t(i)]);
    Flags |= kLineMeasured;
}

int32_t TLine::CharX(int32_t n) {
    if (!Par) return X;
    Measure();
    n = std::clamp(n, 0, CheckedCount());
    const std::vector<uint16_t>& widths = Par->Extra().DeviceWidths.Widths;
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += widths[size_t(First + i)];
    return DocumentX(X, sum, ViewZoomOf(DocOf(Par)));
}

int32_t TLine::DeviceX(int32_t n) const {
    if (Positions.empty()) return 0;
    n = std::clamp<int32_t>(n, 0, int32_t(Positions.size()) - 1);
    return MulDiv(Positions[size_t(n)], ViewZoomOf(DocOf(Par)), 1600);
}

int32_t TLine::CharAtX(int32_t x) {
    if (!Par) return 0;
    Measure();
    const int32_t count = CheckedCount();
    const int32_t zoom = ViewZoomOf(DocOf(Par));
    const std::vector<uint16_t>& widths = Par->Extra().DeviceWidths.Widths;
    int64_t sum = 0;
    int32_t before = X;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t at = DocumentX(X, sum, zoom);
        if (at >= x) return k == 0 || x - before >= at - x ? k : k - 1;
        before = at;
        sum += widths[size_t(First + k)];
    }
    // The caret stays before the paragraph mark.
    return IsLastOfPar() ? std::max(count - 1, 0) : count;
}

void TLine::ColumnSpan(int32_t a, int32_t b, int32_t& first, int32_t& end) {
    first = 0;
    end = 0;
    // An empty range selects nothing.
    if (!Par || a >= b) return;
    Measure();
    const int32_t count = CheckedCount();
    // The paragraph mark stays out of a column block.
    const int32_t limit = IsLastOfPar() ? std::max(count - 1, 0) : count;
    std::vector<int32_t>& bounds = Scratch().Bounds;
    bounds.resize(size_t(count) + 1);
    const std::vector<uint16_t>& widths = Par->Extra().DeviceWidths.Widths;
    const int32_t zoom = ViewZoomOf(DocOf(Par));
    int64_t sum = 0;
    for (int32_t k = 0; k <= count; ++k) {
        bounds[size_t(k)] = DocumentX(X, sum, zoom);
        if (k < count) sum += widths[size_t(First + k)];
    }
    auto x = [&](int32_t k) { return bounds[size_t(k)]; };
    int32_t i = 0;
    // Characters wholly left of a, or with a in their right half, stay out.
    while (i < limit && (x(i + 1) < a || (x(i) < a && a - x(i) >= x(i + 1) - a))) ++i;
    int32_t j = i;
    // Characters up to b, unless b lies in the left half of the last one.
    while (j < limit && x(j) <= b) {
        if (x(j + 1) > b && x(j + 1) - b >= b - x(j)) break;
        ++j;
    }
    first = i;
    end = j;
}

int32_t TLine::DeviceHeight() const {
    if (!Par) return 1;
    const TDoc* doc = Par->Doc;
    auto toDevice = [doc](int32_t twips) {
        return doc ? doc->TwipsToPixelsY(twips) : MulDiv(twips, ScreenPixelsPerInch(), 1440);
    };
    int32_t height = toDevice(Height);
    if (Box && !(Flags & kLineDropCap)) {
        // Rounding each line on its own may leave a pixel between this line
        // and the next row; the line takes it. Boxes keep no line list yet,
        // so the next row is looked for among the paragraph's lines.
        for (int32_t i = std::max(Index + 1, 0); i < Par->LineCount(); ++i) {
            const TLine& next = *Par->LineAt(i);
            if (next.Box != Box) break;
            if ((next.Flags & kLineWrapSegment) && !(next.Flags & kLineRowStart)) continue;
            if (height < toDevice(next.Top) - toDevice(Top)) ++height;
            break;
        }
    }
    return std::max(height, 1);
}

}  // namespace vlx
