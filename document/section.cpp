// Sections: defaults, page parameter limits and column geometry.

#include "document/section.h"

#include <algorithm>
#include <cstring>

#include "document/document.h"
#include "document/paragraph.h"
#include "document/position.h"
#include "foundation/format.h"
#include "foundation/numeric.h"
#include "graphics/format_records.h"

namespace vlx {

// ---- page parameters ----

uint8_t TPageParams::ByteAt(int32_t offset) const {
    // The offset counts bytes, not values: bytes 4k to 4k + 3 belong to Values[k]. memcpy copies
    // the byte out, in the machine's own byte order.
    VLX_ASSERT(offset >= 0 && offset < int32_t(sizeof(Values)));
    uint8_t b;
    std::memcpy(&b, reinterpret_cast<const uint8_t*>(Values) + offset, 1);
    return b;
}

void TPageParams::SetByteAt(int32_t offset, uint8_t value) {
    VLX_ASSERT(offset >= 0 && offset < int32_t(sizeof(Values)));
    std::memcpy(reinterpret_cast<uint8_t*>(Values) + offset, &value, 1);
}

void DefaultPageParams(TPageParams& params) {
    params = TPageParams{};
    params[kPageWidth] = 12240;
    params[kPageHeight] = 15840;
    params[kMarginLeft] = 1440;
    params[kMarginRight] = 1440;
    params[kMarginTop] = 1440;
    params[kMarginBottom] = 1440;
    params[kHeaderDistance] = 720;
    params[kFooterDistance] = 720;
    // 12240 less the two side margins of 1440. GetColumnBounds reads this stored width, not the
    // margins.
    params[kTextWidth] = 9360;
    params[kPageFlag26] = 1;
}

// The loop has to run first, since it writes whole values and would overwrite the single bytes set
// after it. Of the value holding byte 8, the other three bytes keep their part of kUndefined32.
void ClearPageParams(TPageParams& params) {
    for (int32_t& v : params.Values) v = kUndefined32;
    params.SetByteAt(8, uint8_t(kUndefined8));
    for (int32_t offset = 40; offset <= 43; ++offset) params.SetByteAt(offset, uint8_t(kUndefined8));
}

// The order matters: the page size is limited first because the margins and distances are measured
// against the limited size, and the left and top margins come before the right and bottom ones,
// which get only what is left.
void ClampPageParams(TPageParams& params) {
    // When hi falls below lo, lo wins, so a margin with no room left becomes 0; std::clamp would
    // not allow such bounds.
    auto limit = [](int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(v, hi)); };
    const int32_t width = params[kPageWidth] = limit(params[kPageWidth], kMinPageSize, kMaxPageSize);
    const int32_t height = params[kPageHeight] = limit(params[kPageHeight], kMinPageSize, kMaxPageSize);
    params[kMarginLeft] = limit(params[kMarginLeft], 0, width - kMinTextExtent);
    params[kMarginRight] = limit(params[kMarginRight], 0, width - kMinTextExtent - params[kMarginLeft]);
    params[kMarginTop] = limit(params[kMarginTop], 0, height - kMinTextExtent);
    params[kMarginBottom] = limit(params[kMarginBottom], 0, height - kMinTextExtent - params[kMarginTop]);
    // 40 percent of the page height: 6336 for a height of 15840.
    const int32_t distanceLimit = MulDiv(height, 40, 100);
    params[kHeaderDistance] = limit(params[kHeaderDistance], 0, distanceLimit);
    params[kFooterDistance] = limit(params[kFooterDistance], 0, distanceLimit);
}

// ---- columns ----

void ValidateSectionFormat(const TSectionFormat& format) {
    if (format.ColumnCount < 1 || format.ColumnCount > kMaxColumns)
        throw ESectionError(Format("A section has %d columns; a section holds 1 to %d columns.",
                                   {format.ColumnCount, kMaxColumns}));
    if (format.ColumnGap < 0) throw ESectionError(Format("The column gap %d is negative.", {format.ColumnGap}));
    // With equal columns the widths come from the count and the gap, so the entries are not
    // checked.
    if (format.EqualColumns) return;
    for (int32_t i = 0; i < format.ColumnCount; ++i) {
        const TColumnEntry& c = format.Columns[i];
        if (c.Width < 0 || c.GapAfter < 0)
            throw ESectionError(Format("Column %d has a negative width or gap.", {i + 1}));
    }
}

namespace {

// Brings a 64-bit result back into 32 bits. INT32_MIN itself is left out, so the result can be
// negated without overflow.
int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN + 1, INT32_MAX)); }

}  // namespace

int32_t GetColumnBounds(const TSectionFormat& format, const TPageParams& params, int32_t column,
                        TColumnBounds& bounds) {
    const int32_t n = format.ColumnCount;
    if (n < 1 || n > kMaxColumns)
        throw ESectionError(Format("A section has %d columns; a section holds 1 to %d columns.", {n, kMaxColumns}));
    if (column < 0 || column >= n)
        throw ESectionError(Format("Column %d does not exist in a section of %d columns.", {column + 1, n}));
    const int32_t textWidth = params[kTextWidth];
    if (format.EqualColumns) {
        // One column has no gap: it is the whole text width.
        const int32_t d =
                n == 1 ? 0 : std::max(0, std::min(format.ColumnGap, Saturate(int64_t(textWidth) * 7 / 10 / (n - 1))));
        // The gaps together take at most 70 percent of the text width. With 9360, three columns
        // and a gap of 720, the cap is 3276, the gap stays 720 and each column is (9360 - 1440) /
        // 3 = 2640 wide; column 1 starts at 3360. A remainder of the division stays unused at the
        // right.
        const int32_t w = std::max<int32_t>(0, Saturate((int64_t(textWidth) - int64_t(d) * (n - 1)) / n));
        bounds.X = Saturate(int64_t(column) * (int64_t(d) + w));
        bounds.Width = w;
        bounds.GapAfter = d;
        bounds.RulerLeft = column > 0 ? bounds.X - d / 2 : bounds.X;
        bounds.RulerRight = Saturate(int64_t(bounds.X) + w);
    } else {
        const TColumnEntry& entry = format.Columns[column];
        int64_t x = 0;
        for (int32_t i = 0; i < column; ++i) x += int64_t(format.Columns[i].Width) + format.Columns[i].GapAfter;
        bounds.X = Saturate(x);
        bounds.Width = entry.Width;
        bounds.GapAfter = entry.GapAfter;
        // The ruler area reaches back over half of the previous column's gap, not this column's
        // own.
        bounds.RulerLeft = column > 0 ? Saturate(x - format.Columns[column - 1].GapAfter / 2) : bounds.X;
        bounds.RulerRight = Saturate(x + entry.Width);
    }
    // The last column's ruler area ends at its text, with no half gap added, and the result is the
    // column's index instead of a half gap.
    if (column == n - 1) return n - 1;
    const int32_t halfGap = bounds.GapAfter / 2;
    bounds.RulerRight = Saturate(int64_t(bounds.RulerRight) + halfGap);
    return halfGap;
}

void FillEqualColumns(TSectionFormat& format, const TPageParams& params) {
    const int32_t n = format.ColumnCount;
    if (n < 1 || n > kMaxColumns)
        throw ESectionError(Format("A section has %d columns; a section holds 1 to %d columns.", {n, kMaxColumns}));
    // The copy forces the equal layout while the caller's EqualColumns flag stays as it is. Only
    // the entries below ColumnCount are rewritten.
    TSectionFormat equal = format;
    equal.EqualColumns = 1;
    TColumnBounds bounds;
    for (int32_t c = 0; c < n; ++c) {
        GetColumnBounds(equal, params, c, bounds);
        TColumnEntry& entry = format.Columns[c];
        entry.Position = bounds.X;
        entry.Width = bounds.Width;
        entry.GapAfter = c == n - 1 ? 0 : bounds.GapAfter;
    }
}

// ---- the section ----

TSection::TSection(TDoc* doc) : Doc(doc) { Handle = RegisterHandleOf(this); }

TSection::~TSection() { UnregisterHandle(Handle); }

void TSection::SetDefaults() {
    Format = TSectionFormat{};
    DefaultPageParams(PageParams);
    PageNumberFormat = 0;
    PageNumberStart = -1;
    FootnoteSettings = TNoteSettings{1, 0, 1, 0};
    EndnoteSettings = TNoteSettings{3, 2, 1, 0};
}

// Doc, Handle and the paragraph bounds are not copied, so the section keeps its place in its own
// document.
void TSection::AssignFormat(const TSection& other) {
    Format = other.Format;
    PageParams = other.PageParams;
    PageNumberFormat = other.PageNumberFormat;
    PageNumberStart = other.PageNumberStart;
    FootnoteSettings = other.FootnoteSettings;
    EndnoteSettings = other.EndnoteSettings;
}

void TSection::SetPageParams(const TPageParams& params) {
    PageParams = params;
    ClampPageParams(PageParams);
}

// The width comes from the section that Doc names for the page of FirstPar, while the column
// layout is this section's own. Without a document or such a section, its own page parameters
// serve.
int32_t TSection::ColumnBounds(int32_t column, TColumnBounds& bounds) const {
    const TSection* pageSection = Doc ? Doc->PageSectionOfPar(FirstPar) : nullptr;
    return GetColumnBounds(Format, (pageSection ? pageSection : this)->PageParams, column, bounds);
}

// Also true when the range ends exactly where the section does, after the last paragraph's end
// mark. With LastPar 7 of length 12, an end at (8, 0) or (7, 12) gives true, (7, 11) false.
bool TSection::EndsBefore(const TDocRange& range) const {
    if (LastPar < range.End.Par) return true;
    // While the flag is set, the paragraph before LastPar is the one compared; the bounds check
    // below covers the -1 this can give.
    const int32_t last = Doc && Doc->StateFlags[kStateSectionEndLess1] ? LastPar - 1 : LastPar;
    if (last != range.End.Par || !Doc || last < 0 || last >= Doc->Pars.Count) return false;
    return range.End.Offset == Doc->Pars.Item(last)->Length;
}

}  // namespace vlx
