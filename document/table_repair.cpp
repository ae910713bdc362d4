// The table's own repairs: new row formats as one step; the repair of a
// table after a structural edit; and stepping off a row's end before typing.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/document.h"
#include "document/insert_delete.h"
#include "document/layout/box.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/selection.h"
#include "document/table_geometry.h"
#include "document/text_support.h"
#include "document/undo_steps.h"
#include "foundation/list.h"
#include "foundation/numeric.h"
#include "graphics/format_records.h"

namespace vlx {

namespace {

// A new row height when every cell of a row continues a vertical merge
// (at least this many twips).
constexpr int32_t kCoveredRowHeight = 360;

bool SameBorder(const TBorder& a, const TBorder& b) {
    return a.Width == b.Width && a.Style == b.Style && a.Color == b.Color && a.Spacing == b.Spacing;
}

bool SameBorders(const TTableCell& a, const TTableCell& b) {
    for (int32_t k = 0; k < 4; ++k)
        if (!SameBorder(a.Borders[k], b.Borders[k])) return false;
    return true;
}

// Whether the two blocks hold the same row properties.
bool SameBlock(const TTableRow& a, const TTableRow& b) {
    for (int32_t i = 0; i < RowFormatValueCount(); ++i)
        if (GetRowFormatValue(a, i) != GetRowFormatValue(b, i)) return false;
    return true;
}

}  // namespace

// ---- row formats ----

void TDoc::FormatRows(const TFormatRowsParams& request) {
    const int32_t tablePar = request.TablePar;
    if (tablePar < 0 || tablePar >= Pars.Count || !IsTablePar(*this, tablePar))
        throw EEditRefused("The row formats name no table");
    const size_t count = std::min(request.Rows.size(), request.NewFormats.size());
    if (request.Rows.size() != request.NewFormats.size()) throw EEditRefused("The row formats do not match the rows");
    // Only rows of the table are changed, with blocks a row can hold.
    const std::vector<TTableRow*> tableRows = RowsOfTable(*this, tablePar);
    const std::unordered_set<const TTableRow*> inTable(tableRows.begin(), tableRows.end());
    for (size_t k = 0; k < count; ++k) {
        const TTableRow* row = HandleTo<TTableRow>(request.Rows[k]);
        const TTableRow* block = request.NewFormats[k];
        if (!row || !inTable.contains(row) || !block) throw EEditRefused("A row to format is not in the table");
        if (block->CellCount < 0 || block->CellCount > kMaxRowCells)
            throw EEditRefused("This operation would exceed the maximum number of columns in a table row.");
        // Edges as far out as a page reaches, which is what a file can hold.
        bool inside = std::abs(block->LeftEdge) <= kMaxPageSize;
        for (int32_t c = 0; c < CellCountOf(*block) && inside; ++c)
            inside = block->Cells[c].RightEdge == kUndefined32 || std::abs(block->Cells[c].RightEdge) <= kMaxPageSize;
        if (!inside) throw EEditRefused("A row edge lies beyond the page");
    }
    if (request.CellAlignment < -1 || request.CellAlignment > 3) throw EEditRefused("The cell alignment is not known");

    if (request.CellAlignment != -1) {
        TParFormat format = UndefinedParFormat();
        format.Alignment = int8_t(request.CellAlignment);
        if (HasSelection()) {
            // The selection within the cells of the table's rows.
            TPooledFragment cells(AcquireFragment());
            cells->SetCount(0);
            for (const int32_t first : TableRowStarts(*this, tablePar)) {
                const int32_t end = RowEndPar(*this, first);
                if (end <= first) continue;
                TDocRange row;
                MakeDocRange(first, 0, end - 1, Par(end - 1)->Length, row);
                for (const TDocRange& r : Selection->Ranges()) {
                    TDocRange both{PosAfter(r.Start, row.Start) ? r.Start : row.Start,
                                   PosBefore(r.End, row.End) ? r.End : row.End};
                    if (!PosAfter(both.Start, both.End)) cells->Add(both);
                }
            }
            if (cells->Count() > 0) {
                cells->Normalize();
                FormatParagraphs(cells.get(), nullptr, format);
            }
        } else if (IsTablePar(*this, Caret.Par) && !IsRowEndPar(*this, Caret.Par)) {
            TDocRange cell;
            GetCellRange(*this, Caret.Par, cell);
            FormatParagraphs(nullptr, &cell, format);
        }
    }

    // The new blocks with their edges on the table's grid.
    const std::vector<int32_t> grid = GetTableGrid(*this, tablePar, nullptr, true);
    std::vector<std::unique_ptr<TTableRow>> blocks;
    TFormatRowsParams snapped = request;
    std::unordered_map<const TTableRow*, TTableRow*> newBlockOf;
    for (size_t k = 0; k < count; ++k) {
        auto block = CopyOfRow(*request.NewFormats[k]);
        block->LeftEdge = SnapToEdges(block->LeftEdge, grid);
        for (int32_t c = 0; c < CellCountOf(*block); ++c)
            if (block->Cells[c].RightEdge != kUndefined32)
                block->Cells[c].RightEdge = SnapToEdges(block->Cells[c].RightEdge, grid);
        snapped.NewFormats[k] = block.get();
        newBlockOf[HandleTo<TTableRow>(request.Rows[k])] = block.get();
        blocks.push_back(std::move(block));
    }
    // A covered cell is part of the merged cell above it and wears its
    // look: alignment, shading, padding and side borders, as a file read
    // back gives it. Rows below a changed merge follow it.
    const TTableRow* above = nullptr;
    for (TTableRow* row : tableRows) {
        auto found = newBlockOf.find(row);
        const TTableRow* current = found != newBlockOf.end() ? found->second : row;
        if (above) {
            for (int32_t c = 0; c < CellCountOf(*current); ++c) {
                if (!IsCovered(current->Cells[c])) continue;
                const int32_t m = CellAtEdge(*above, current->Cells[c].RightEdge);
                if (m < 0 || !above->Cells[m].Merged) continue;
                const TTableCell& head = above->Cells[m];
                const TTableCell& cell = current->Cells[c];
                if (cell.VerticalAlignment == head.VerticalAlignment && cell.Shading == head.Shading &&
                    std::equal(std::begin(cell.Margins), std::end(cell.Margins), std::begin(head.Margins)) &&
                    SameBorder(cell.Borders[kBorderLeft], head.Borders[kBorderLeft]) &&
                    SameBorder(cell.Borders[kBorderRight], head.Borders[kBorderRight]))
                    continue;
                if (found == newBlockOf.end()) {
                    auto block = CopyOfRow(*row);
                    snapped.Rows.push_back(row->Handle);
                    snapped.NewFormats.push_back(block.get());
                    found = newBlockOf.emplace(row, block.get()).first;
                    blocks.push_back(std::move(block));
                    current = found->second;
                }
                TTableCell& target = found->second->Cells[c];
                target.VerticalAlignment = head.VerticalAlignment;
                target.Shading = head.Shading;
                std::copy(std::begin(head.Margins), std::end(head.Margins), std::begin(target.Margins));
                target.Borders[kBorderLeft] = head.Borders[kBorderLeft];
                target.Borders[kBorderRight] = head.Borders[kBorderRight];
            }
        }
        above = current;
    }
    auto step = std::make_unique<TFormatRowsOperation>(*this, snapped);
    if (step->Empty()) return;
    TSubOperation::Do(std::move(step));
    StoreSelectionInPostActions();
    if (State(kStateNormalizeAfterRowFormat)) NormalizeTable(tablePar);
}

void TDoc::FormatRow(TTableRow& row, int32_t tablePar, const TTableRow& block) {
    TFormatRowsParams request;
    request.Rows.push_back(row.Handle);
    request.NewFormats.push_back(&block);
    request.TablePar = tablePar;
    request.Pos = Caret;
    FormatRows(request);
}

// ---- normalisation ----

int32_t TDoc::NormalizeTable(int32_t i) {
    if (State(kStateNoTableNormalize) || i < 0 || i >= Pars.Count || !IsTablePar(*this, i)) return 0;
    TStateFlag noNormalize(*this, kStateNoTableNormalize), tableEdit(*this, kStateTableEditRunning);
    int32_t result = 0;
    const int32_t tableFirst = TableFirstPar(*this, i);
    const std::vector<int32_t> grid = GetTableGrid(*this, i, nullptr, true);

    // Rows whose every cell is covered go, from the last up.
    const std::vector<int32_t> starts = TableRowStarts(*this, tableFirst);
    for (size_t k = starts.size(); k-- > 0;) {
        const TTableRow* row = TableRowOf(*this, starts[k]);
        if (!row || CellCountOf(*row) == 0) continue;
        bool allCovered = true;
        for (int32_t c = 0; c < CellCountOf(*row) && allCovered; ++c) allCovered = IsCovered(row->Cells[c]);
        if (!allCovered) continue;
        const int32_t end = RowEndPar(*this, starts[k]);
        // A row is deleted whole, up to the start of the paragraph after it.
        if (end + 1 >= Pars.Count || StoryOfPar(end + 1) != StoryOfPar(end)) continue;
        vlx::DeleteRange(*this, TDocPos{starts[k], 0}, 0, TDocPos{end + 1, 0});
        result |= 1;
    }
    if (tableFirst >= Pars.Count || !IsTablePar(*this, tableFirst)) return result;

    const std::vector<int32_t> rowStarts = TableRowStarts(*this, tableFirst);
    std::vector<TTableRow*> rows;
    for (const int32_t p : rowStarts) rows.push_back(TableRowOf(*this, p));
    const TTableRow* firstRow = rows.empty() ? nullptr : rows.front();
    // The rows' new blocks, worked out from the first row down (a row reads
    // the new block of the row above) and stored as one step.
    std::vector<std::unique_ptr<TTableRow>> blocks(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) {
        TTableRow* row = rows[r];
        if (!row) continue;
        blocks[r] = CopyOfRow(*row);
        TTableRow* block = blocks[r].get();
        const int32_t n = CellCountOf(*block);
        block->CellCount = n;
        block->LeftEdge = SnapToEdges(block->LeftEdge, grid);
        if (firstRow)
            std::copy(std::begin(firstRow->DefaultMargins), std::end(firstRow->DefaultMargins),
                      std::begin(block->DefaultMargins));
        for (int32_t c = 0; c < n; ++c)
            if (block->Cells[c].RightEdge != kUndefined32)
                block->Cells[c].RightEdge = SnapToEdges(block->Cells[c].RightEdge, grid);
        TTableRow* above = r > 0 ? blocks[r - 1].get() : nullptr;
        const TTableRow* below = r + 1 < rows.size() ? rows[r + 1] : nullptr;
        std::vector<int32_t> newStarts;  // edges of covered cells that start merges now
        for (int32_t c = n - 1; c >= 0; --c) {
            TTableCell& cell = block->Cells[c];
            if (cell.MergeFirst) {
                // The merge's bottom border is that of its last covered cell.
                const TTableCell* last = nullptr;
                for (size_t k = r + 1; k < rows.size() && rows[k]; ++k) {
                    const int32_t m = CellAtEdge(*rows[k], cell.RightEdge);
                    if (m < 0 || !IsCovered(rows[k]->Cells[m])) break;
                    last = &rows[k]->Cells[m];
                }
                if (last) cell.Borders[kBorderBottom] = last->Borders[kBorderBottom];
            } else if (cell.Merged) {
                // A covered cell needs a merged cell above it and no text of
                // its own; otherwise it starts a merge itself.
                bool stays = false;
                if (above) {
                    const int32_t m = CellAtEdge(*above, cell.RightEdge);
                    TDocRange range;
                    NthCellRange(*this, rowStarts[r], c, range);
                    stays = m >= 0 && above->Cells[m].Merged && IsEmptyCell(*this, range) &&
                            !IsRowEndPar(*this, range.Start.Par);
                    if (stays && !SameBorders(cell, above->Cells[m])) CopyCellBorders(above->Cells[m], cell);
                }
                if (!stays) {
                    cell.MergeFirst = 1;
                    newStarts.push_back(cell.RightEdge);
                }
            }
            if (cell.MergeFirst) {
                const int32_t m = below ? CellAtEdge(*below, cell.RightEdge) : -1;
                if (m < 0 || !IsCovered(below->Cells[m])) cell.MergeFirst = cell.Merged = 0;
            }
        }
        bool allMerged = n > 0;
        bool anyCovered = false;
        for (int32_t c = 0; c < n; ++c) {
            allMerged &= block->Cells[c].Merged != 0;
            anyCovered |= IsCovered(block->Cells[c]);
        }
        if (block->HeightRule == 0 && allMerged) block->HeightRule = kCoveredRowHeight;
        // Header rows run from the table's first row down.
        if (above) {
            if (!above->HeaderRow)
                block->HeaderRow = 0;
            else if (anyCovered)
                block->HeaderRow = 1;
        }
        // A merge whose only covered cell now starts a merge of its own is
        // no merge any more.
        if (above)
            for (const int32_t edge : newStarts) {
                const int32_t m = CellAtEdge(*above, edge);
                if (m >= 0 && above->Cells[m].MergeFirst) above->Cells[m].MergeFirst = above->Cells[m].Merged = 0;
            }
    }
    TFormatRowsParams request;
    request.TablePar = tableFirst;
    request.Pos = Caret;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!blocks[r] || SameBlock(*blocks[r], *rows[r])) continue;
        request.Rows.push_back(rows[r]->Handle);
        request.NewFormats.push_back(blocks[r].get());
    }
    if (!request.Rows.empty()) FormatRows(request);
    return result;
}

}  // namespace vlx
