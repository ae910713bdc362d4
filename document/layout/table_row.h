#pragma once
// The record of one table row, carried by the end-of-row escape of the row's
// last paragraph (by handle) and kept in the document's row list.
//
// The readers and the table operations fill the geometry, the height rule,
// the flags and the cells; layout writes the row index, the cached range,
// the links to the neighbouring rows and the derived border widths of the
// cells (TBox::PrepareTableRows), and painting reads them.

#include <bit>
#include <cstdint>
#include <memory>

#include "document/position.h"
#include "foundation/assert.h"
#include "foundation/handles.h"
#include "foundation/object.h"
#include "graphics/format_records.h"

namespace vlx {

// A row holds at most this many cells; operations that add cells check it
// first.
inline constexpr int32_t kMaxRowCells = 63;

// A table's preferred width relative to the width available to it is kept
// within ten times that width (fiftieths of a percent; 5000 is all of it):
// the row formats compute no more, and the readers take no more.
inline constexpr int32_t kMaxRelativeTableWidth = 50000;

// A cell border is the border record followed by three values that layout
// derives from the table's borders; they live in the record's Extra slots.
enum TCellBorderValue : int32_t {
    kBorderGridWidth = 0,       // the widest effective width meeting on the border's grid line
    kBorderEffectiveWidth = 1,  // the border's width, 0 without a border
    kBorderDeviceWidth = 2,     // the effective width in device pixels, at least 1 when positive
};

struct TTableCell {
    int32_t RightEdge = 0;  // twips, same origin as the row's left edge; kUndefined32 not yet placed
    int32_t Margins[4] = {kUndefined32, kUndefined32, kUndefined32, kUndefined32};  // kUndefined32: the row's
    uint8_t VerticalAlignment = 0;                                                  // 0 top, 1 centre, 2 bottom
    uint8_t MergeFirst = 0;                                                         // first cell of a vertical merge
    uint8_t Merged = 0;                                                             // vertically merged
    int32_t Shading = kAutoColor;                                                   // background colour
    TBorder Borders[4];                                                             // left, top, right, bottom
    int32_t PatternColor = kUndefined32;
    int32_t ShadingPercent = kUndefined32;  // hundredths of a percent
    uint8_t RelativeWidth = 0;              // the width is relative
    int32_t Span = 1;
    // The byte offset of the cell's paragraph and character formats in the
    // block that came with the row (the default table's rows); -1 none.
    int32_t FormatPair = -1;

    // The derived border values of one side (TBorderSide order).
    int32_t GridWidth(int32_t side) const { return Borders[side].Extra[kBorderGridWidth]; }
    int32_t EffectiveWidth(int32_t side) const { return Borders[side].Extra[kBorderEffectiveWidth]; }
    int32_t DeviceWidth(int32_t side) const { return Borders[side].Extra[kBorderDeviceWidth]; }
    void SetBorderValue(int32_t side, TCellBorderValue value, int32_t v) { Borders[side].Extra[value] = v; }
};

// The cells of a row, indexed like an array of kMaxRowCells cells. Only the
// cells up to the highest one written are stored; the others read as
// default cells. Most rows have a few cells, and a document holds
// thousands of rows. The cells live in blocks of 4, 4, 8, 16 and 32 that
// are made as the row grows, so growing keeps the cells where they are
// (layout boxes point at them), and a row of n cells takes at most twice
// their room in at most five blocks.
class TRowCells {
public:
    TRowCells() = default;
    TRowCells(const TRowCells& other) { *this = other; }
    TRowCells& operator=(const TRowCells& other) {
        if (this == &other) return *this;
        for (int32_t i = 0; i < other.Count; ++i) (*this)[i] = other[i];
        // Cells beyond the copied ones read as default cells again.
        for (int32_t i = other.Count; i < Count; ++i) CellAt(i) = TTableCell{};
        Count = other.Count;
        return *this;
    }

    TTableCell& operator[](int32_t i) {
        VLX_ASSERT(i >= 0 && i < kMaxRowCells);
        if (i >= Count) {
            for (int32_t b = BlockOf(Count); b <= BlockOf(i); ++b)
                if (!Blocks[b]) Blocks[b] = std::make_unique<TTableCell[]>(size_t(BlockSize(b)));
            Count = i + 1;
        }
        return CellAt(i);
    }
    const TTableCell& operator[](int32_t i) const {
        VLX_ASSERT(i >= 0 && i < kMaxRowCells);
        return i < Count ? CellAt(i) : DefaultCell();
    }

private:
    static constexpr int32_t kBlockCount = 5;
    static int32_t BlockOf(int32_t i) { return i < 4 ? 0 : int32_t(std::bit_width(uint32_t(i))) - 2; }
    static int32_t BlockStart(int32_t b) { return b == 0 ? 0 : 1 << (b + 1); }
    static int32_t BlockSize(int32_t b) { return b == 0 ? 4 : 1 << (b + 1); }
    TTableCell& CellAt(int32_t i) const {
        const int32_t b = BlockOf(i);
        return Blocks[b][size_t(i - BlockStart(b))];
    }
    static const TTableCell& DefaultCell() {
        static const TTableCell cell;
        return cell;
    }
    std::unique_ptr<TTableCell[]> Blocks[kBlockCount];
    int32_t Count = 0;  // cells stored: one more than the highest written
};
static_assert(kMaxRowCells <= 64, "the cell blocks of a row hold 64 cells");

class TTableRow final : public TObject {
public:
    TTableRow() { Handle = RegisterHandleOf(this); }
    ~TTableRow() override { UnregisterHandle(Handle); }

    THandle Handle = kNoHandle;
    int32_t RowIndex = 0;    // within its table, written by layout
    TDocRange Range;         // the row's paragraphs, cached by layout
    int32_t Alignment = 0;   // 0 left, 1 centre, 2 right
    int32_t LeftEdge = 0;    // twips
    int32_t HeightRule = 0;  // positive at least, negative exactly, 0 automatic
    int32_t TableWidth = 0;  // preferred width in 1/50 % of the available width; 0 none
    int32_t DefaultMargins[4] = {0, 0, 0, 0};
    int32_t CellCount = 0;
    int32_t FittedWidth = 0;    // width the row was last fitted to
    int32_t PercentWidth = 0;   // width of the last percentage fitting
    uint8_t RelativeWidth = 0;  // the row's width follows the available width
    // The neighbouring rows of the table, linked by layout; none at the ends.
    TTableRow* Previous = nullptr;
    TTableRow* Next = nullptr;
    uint8_t NoBreak = 0;    // the row may not break across pages
    uint8_t HeaderRow = 0;  // repeated at the top of each part of the table
    uint8_t Changed = 0;    // derived data must be recomputed
    TRowCells Cells;
    // Read from documents and written back: the preferred width as given
    // with its type (0 none, 1 automatic, 2 fiftieths of a percent, 3
    // twips), the row's shading and its six borders (left, top, right,
    // bottom, inside horizontal, inside vertical).
    int32_t WidthType = 0;
    int32_t PreferredWidth = 0;
    int32_t BackgroundColor = kAutoColor;
    int32_t PatternColor = kUndefined32;
    int32_t ShadingPercent = kUndefined32;
    TBorder Borders[6];
};

// The row's cell count, kept within what a row can hold.
inline int32_t CellCountOf(const TTableRow& row) {
    return row.CellCount < 0 ? 0 : row.CellCount < kMaxRowCells ? row.CellCount : kMaxRowCells;
}

// A fresh cell as a reader starts it: borders unset with automatic colours,
// top alignment, no merge, automatic background, a span of 1, its right edge
// not yet placed.
inline void InitCellRecord(TTableCell& cell) {
    cell = TTableCell{};
    cell.RightEdge = kUndefined32;
    cell.Shading = kAutoColor;
    for (TBorder& b : cell.Borders) {
        b = TBorder{};
        b.Color = kAutoColor;
    }
}

// A fresh row as a reader starts it: automatic colours for its six borders
// and its background, undefined pattern colour and shading.
inline void InitTableRow(TTableRow& row) {
    row.BackgroundColor = kAutoColor;
    row.PatternColor = kUndefined32;
    row.ShadingPercent = kUndefined32;
    for (TBorder& b : row.Borders) {
        b = TBorder{};
        b.Color = kAutoColor;
    }
}

}  // namespace vlx
