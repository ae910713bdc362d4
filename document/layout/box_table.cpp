// The table path of pagination: one table box per table and column, filled
// row part by row part. A row part is the piece of one table row that lies
// in this table box: one cell box per cell side by side, and a row-end box
// that holds the row's end paragraph. A row that does not fit either moves
// on whole (rows that may not break, draft views) or breaks, its cells
// continuing in the table's next part, where the header rows repeat.
//
// Vertically merged cells are one cell box that grows over the row parts it
// covers; each covered cell gets a hidden box for its own (empty) content.

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "document/document.h"
#include "document/layout/box.h"
#include "document/layout/doc_form.h"
#include "document/layout/doc_units.h"
#include "document/layout/line.h"
#include "document/layout/paginator.h"
#include "document/layout/shape.h"
#include "document/layout/table_row.h"
#include "document/paragraph.h"
#include "document/section.h"
#include "document/state_flags.h"
#include "document/table_geometry.h"

namespace vlx {

namespace {

// Room between the last cell and the row's end mark.
inline constexpr int32_t kRowEndGap = 20;
// Cells of a row whose end carries no record stand this far apart.
inline constexpr int32_t kFallbackCellWidth = 1440;

using TCells = std::vector<TCellBox*>;

bool IsCellProper(const TBox& box) { return box.Kind == kKindCellBox && !(box.Flags & (kBoxRowEnd | kBoxCoveredCell)); }

bool IsDraft(const TDoc& doc) { return doc.ViewMode != kViewPrintLayout; }

// The row records of damaged tables whose row ends carry none: equal cells,
// enough for the paragraphs to be laid out. They are kept for the life of the
// thread, as boxes may point at them.
std::vector<std::unique_ptr<TTableRow>>& FallbackRows() {
    static thread_local std::vector<std::unique_ptr<TTableRow>> rows;
    return rows;
}

// The row is closed by its end-of-row paragraph. The last row of a damaged
// table may lack it: its cells then reach to the table's last paragraph, and
// it has no row-end box.
bool IsClosedRow(const TDoc& doc, const TDocRange& row) { return IsRowEndPar(doc, row.End.Par); }

// The paragraph after the last cell of the row: its end-of-row paragraph, or
// the one after the table when the row is not closed.
int32_t CellsEndOf(const TDoc& doc, const TDocRange& row) {
    return IsClosedRow(doc, row) ? row.End.Par : row.End.Par + 1;
}

// The row range's cells: the runs of paragraphs that end a cell.
int32_t CellsOfRange(const TDoc& doc, const TDocRange& row) {
    int32_t n = 0;
    for (int32_t p = row.Start.Par; p < CellsEndOf(doc, row);) {
        ++n;
        p = std::max(CellLastPar(doc, p), p) + 1;
    }
    return n;
}

// The end of the last line laid into the box tree, as the position the next
// part of its content starts at; false when the tree holds no line.
bool EndOfLastLine(const TDoc& doc, const TBox& box, TDocPos& pos) {
    const TLine* line = box.LastLine();
    if (!line || !line->Par) return false;
    TDocRange r;
    line->Range(r);
    pos = r.End;
    if (pos.Par >= 0 && pos.Par < doc.Pars.Count && pos.Offset >= doc.Par(pos.Par)->Length) {
        pos.Par += 1;
        pos.Offset = 0;
    }
    return true;
}

// The table box holding the line of paragraph i, or none.
TTableBox* TableBoxOfPar(const TDoc& doc, int32_t i, int32_t line) {
    const TPar& par = *doc.Par(i);
    if (line < 0 || line >= par.LineCount()) return nullptr;
    auto* box = static_cast<TBox*>(par.LineAt(line)->Box);
    TBox* table = box ? box->EnclosingTable() : nullptr;
    return table && table->Kind == kKindTableBox ? static_cast<TTableBox*>(table) : nullptr;
}

// The width in twips of a line's text.
int32_t LineWidthTwips(const TDoc& doc, const TLine& line) {
    const int32_t n = line.CheckedCount();
    if (line.Positions.size() <= size_t(n)) return 0;
    return std::max(LogicalWidthToTwips(line.Positions[size_t(n)] - line.Positions[0], &doc), 0);
}

struct TPartOrder;
bool HoldsLastPlacedLine(const TBox& box);

// The layout of one table box: steps 11 to 19 of the table path.
class TTableLayout final {
public:
    explicit TTableLayout(TPaginator& p) : P(p), Box(p.Box), Page(p.Page), Doc(p.Doc), Range(p.Range) {}

    bool Run();

private:
    void CollectRows();
    void PrepareRows(int32_t width);
    TTableBox* FindEarlierTablePart() const;
    void LatestPartOn(TBox& box, TTableBox*& latest, TPartOrder& latestOrder) const;
    void CarryOverCells();
    int32_t AvailableWidth() const;
    int32_t RowOfPar(int32_t par) const;
    bool StartRowPart();
    void CloseRow(const TCells& cells, int32_t rowIndex);
    void MakeCellBoxes();
    TCellBox* NewCellBox(uint32_t flags);
    void MakeCoveredCellBox(int32_t cell, int32_t& par, TCellBox& over);
    void TakeRestOfRow(int32_t c, TDocRange& range) const;
    void MakeRowEndBox();
    void SetCellInsets(TCellBox& cell) const;
    bool LayOutCells();
    bool CutAtDeferredShapes(TDocRange& content) const;
    void LayOutRowEnd();
    bool RowPartComplete(const TCells& cells, bool mergeAware, int32_t row) const;
    void EqualizeRowPart(const TCells& cells, int32_t partCount);
    void FinishTableBox();
    bool RowIsMerged(const TTableRow& row) const;
    bool Close(bool rejected, bool complete);
    bool SkipPlacedTable();
    void RollBackEmptyTable();
    int32_t LastRowOf(const TTableBox& part) const;
    bool RowEndPlaced(int32_t r) const;

    TPaginator& P;
    TBox& Box;
    TPage& Page;
    TDoc& Doc;
    TDocRange& Range;
    TList Rows;  // TTableRow records in row order
    // The paragraphs of each row: those the pagination's cache keeps for the
    // table, or those found here.
    std::span<const TDocRange> RowRanges;
    std::vector<TDocRange> FoundRowRanges;
    TDocRange Table;           // the whole table
    bool StandInRows = false;  // some rows are stand-ins shared by tables
    TTableBox* TableBox = nullptr;
    TTableBox* EarlierPart = nullptr;  // the table's part before this one
    TCells Previous;                   // the cells of the previous row part
    TCells Current;                    // the cells of this row part
    TCellBox* RowEnd = nullptr;        // this row part's row-end box
    std::vector<bool> Reused;          // per current cell: taken over from the previous row part
    bool AtTop = false;
    int32_t Part = 0;  // row parts placed in this table box
    int32_t RowIndex = 0;
};

void TTableLayout::CollectRows() {
    GetTableRows(Doc, Range.Start.Par, &Rows, Table);
    FoundRowRanges.clear();
    // The row ranges found for an earlier part of the table, while its rows
    // are the same.
    TTableRowsCache* cache =
            TTableRowsCache::Active && &TTableRowsCache::Active->Doc == &Doc ? TTableRowsCache::Active : nullptr;
    TTableRowsCache::TEntry* cached = cache ? cache->Find(Table.Start.Par) : nullptr;
    const auto sameRows = [&](const TTableRowsCache::TEntry& entry) {
        if (CompareDocPos(entry.Table.Start, Table.Start) != 0 || CompareDocPos(entry.Table.End, Table.End) != 0)
            return false;
        return std::equal(entry.Rows.begin(), entry.Rows.end(), Rows.Items, Rows.Items + Rows.Count);
    };
    TTableRowsCache::TEntry* entry = nullptr;
    if (cached && sameRows(*cached)) {
        // (The cache's entries keep their ranges while the pages are built.)
        RowRanges = cached->RowRanges;
        entry = cached;
    } else {
        for (int32_t p = Table.Start.Par; p <= Table.End.Par;) {
            TDocRange row;
            GetRowRange(Doc, p, row);
            if (row.End.Par < p) break;
            FoundRowRanges.push_back(row);
            p = row.End.Par + 1;
        }
        RowRanges = FoundRowRanges;
        if (cache) {
            entry = cached ? cached : &cache->Add(Table.Start.Par);
            entry->Table = Table;
            entry->Rows.assign(Rows.Items, Rows.Items + Rows.Count);
            entry->RowRanges = FoundRowRanges;
            entry->RowKeeps.clear();
            entry->PreparedFirst = 0;
            entry->Numbered = false;
        }
    }
    if (size_t(Rows.Count) != RowRanges.size()) {
        // Some row end lacks its record: stand in equal cells for those rows.
        StandInRows = true;
        Rows.SetCount(0);
        size_t fallback = 0;
        auto& spare = FallbackRows();
        for (const TDocRange& r : RowRanges) {
            TTableRow* row = TableRowOf(Doc, r.End.Par);
            if (!row) {
                if (fallback == spare.size()) spare.push_back(std::make_unique<TTableRow>());
                row = spare[fallback++].get();
                const int32_t cells = std::clamp(CellsOfRange(Doc, r), 1, kMaxRowCells);
                if (row->CellCount != cells) {
                    row->CellCount = cells;
                    for (int32_t c = 0; c < cells; ++c) row->Cells[c].RightEdge = (c + 1) * kFallbackCellWidth;
                    row->Changed = 1;
                }
            }
            Rows.Add(row);
        }
    }
    // The records of this table keep their numbers through the pagination;
    // stand-ins serve every table that lacks records.
    if (entry && entry->Numbered && !StandInRows) return;
    for (int32_t r = 0; r < Rows.Count; ++r) {
        TTableRow& row = *Rows.ItemAs<TTableRow>(r);
        row.RowIndex = r;
        row.Range = RowRanges[size_t(r)];
    }
    if (entry && !StandInRows) entry->Numbered = true;
}

// The rows' widths, borders and merges for the width. A table laid out over
// many pages prepares its rows once per pagination, not for every row part:
// the rows do not change while the pages are built.
void TTableLayout::PrepareRows(int32_t width) {
    TTableRowsCache* cache =
            TTableRowsCache::Active && &TTableRowsCache::Active->Doc == &Doc ? TTableRowsCache::Active : nullptr;
    TTableRowsCache::TEntry* entry = cache && !StandInRows && Rows.Count > 0 ? cache->Find(Table.Start.Par) : nullptr;
    if (entry && entry->PreparedFirst == Rows.Items[0] && entry->PreparedCount == Rows.Count &&
        entry->PreparedWidth == width)
        return;
    TBox::PrepareTableRows(Doc, width, Rows);
    if (!entry) return;
    entry->PreparedFirst = Rows.Items[0];
    entry->PreparedCount = Rows.Count;
    entry->PreparedWidth = width;
}

// Where a table part stands in the order of layout: its page, its region
// on the page, its column in the region, its place in its container (a
// damaged table may leave two parts in one column).
struct TPartOrder {
    int32_t Page = -1;
    int32_t Region = -1;
    int32_t Column = -1;
    int32_t Place = -1;
    auto operator<=>(const TPartOrder&) const = default;
};

TPartOrder OrderOf(TBox& part) {
    TPartOrder order;
    order.Page = part.Page ? part.Page->Index : 0;
    if (part.Parent) order.Place = part.Parent->IndexOf(&part);
    for (TBox* b = &part; b && b->Parent; b = b->Parent) {
        if (b->Flags & kBoxColumn) order.Column = b->Bounds.Left;
        if (b->Flags & kBoxRegion) order.Region = b->Parent->IndexOf(b);
    }
    return order;
}

// Of the parts of the table in the box's tree other than this one, the one
// furthest on in the layout that holds the last placed line of one of the
// table's paragraphs.
void TTableLayout::LatestPartOn(TBox& box, TTableBox*& latest, TPartOrder& latestOrder) const {
    for (int32_t i = 0; i < box.ChildCount(); ++i) {
        TBox& child = *box.Child(i);
        if (child.Kind == kKindTableBox && &child != TableBox && child.Index == Table.Start.Par && child.Page &&
            HoldsLastPlacedLine(child)) {
            auto& table = static_cast<TTableBox&>(child);
            const TPartOrder order = OrderOf(table);
            if (!latest || latestOrder < order) {
                latest = &table;
                latestOrder = order;
            }
        }
        LatestPartOn(child, latest, latestOrder);
    }
}

// A line of the box's tree, outside the tables nested in it, is the last
// placed line of its paragraph.
bool HoldsLastPlacedLine(const TBox& box) {
    for (int32_t k = 0; k < box.Lines.Count; ++k) {
        const TLine* line = box.LineAt(k);
        if (!line || line->Box != &box || !line->Par) continue;
        const TPar& par = *line->Par;
        for (int32_t j = par.LineCount() - 1; j >= 0; --j) {
            const TLine* other = par.LineAt(j);
            if (!other->Box) continue;
            if (other == line) return true;
            break;
        }
    }
    for (int32_t i = 0; i < box.ChildCount(); ++i) {
        const TBox& child = *box.Child(i);
        if (!(child.Flags & kBoxTable) && HoldsLastPlacedLine(child)) return true;
    }
    return false;
}

// The part of the table laid out last before this one: of the table boxes
// that hold the last placed line of one of the table's paragraphs, the one
// furthest on in the layout.
TTableBox* TTableLayout::FindEarlierTablePart() const {
    if (Box.Story == 3) return nullptr;
    // The table's parts lie on the pages from the one holding its first
    // line on: those pages are searched from the last back, so that a table
    // running over many pages is not searched through all its paragraphs
    // for each part.
    const TPar& first = *Doc.Par(Table.Start.Par);
    const TBox* firstBox = first.LineCount() > 0 ? static_cast<const TBox*>(first.LineAt(0)->Box) : nullptr;
    const TBox* firstPage = firstBox ? firstBox->Page : nullptr;
    if (firstPage && firstPage->Index >= 0 && firstPage->Index < Doc.PageCount() &&
        Doc.PageAt(firstPage->Index) == firstPage && Page.Index >= 0 && Page.Index < Doc.PageCount() &&
        Doc.PageAt(Page.Index) == &Page) {
        for (int32_t n = Doc.PageCount() - 1; n >= firstPage->Index; --n) {
            TTableBox* latest = nullptr;
            TPartOrder latestOrder;
            LatestPartOn(*Doc.PageAt(n), latest, latestOrder);
            if (latest) return latest;
        }
        return nullptr;
    }
    TTableBox* latest = nullptr;
    TPartOrder latestOrder;
    TTableBox* checked = nullptr;
    for (int32_t i = Table.Start.Par; i <= Table.End.Par; ++i) {
        const TPar& par = *Doc.Par(i);
        for (int32_t k = par.LineCount() - 1; k >= 0; --k) {
            if (!par.LineAt(k)->Box) continue;
            TTableBox* table = TableBoxOfPar(Doc, i, k);
            if (table && table != TableBox && table != checked && table->Index == Table.Start.Par && table->Page) {
                checked = table;
                const TPartOrder order = OrderOf(*table);
                if (!latest || latestOrder < order) {
                    latest = table;
                    latestOrder = order;
                }
            }
            break;
        }
    }
    return latest;
}

// The cells of the earlier part's last row part: the cells proper that end
// where its last one ends, in their order across the row.
void TTableLayout::CarryOverCells() {
    Previous.clear();
    EarlierPart = FindEarlierTablePart();
    if (!EarlierPart) return;
    int32_t bottom = 0;
    bool found = false;
    for (int32_t i = EarlierPart->ChildCount() - 1; i >= 0 && !found; --i) {
        TBox& child = *EarlierPart->Child(i);
        if (!IsCellProper(child)) continue;
        bottom = child.Bounds.Bottom;
        found = true;
    }
    if (!found) return;
    for (int32_t i = 0; i < EarlierPart->ChildCount(); ++i) {
        TBox& child = *EarlierPart->Child(i);
        if (IsCellProper(child) && child.Bounds.Bottom == bottom) Previous.push_back(static_cast<TCellBox*>(&child));
    }
    std::stable_sort(Previous.begin(), Previous.end(),
                     [](const TCellBox* a, const TCellBox* b) { return a->Bounds.Left < b->Bounds.Left; });
}

int32_t TTableLayout::AvailableWidth() const {
    if (!IsDraft(Doc)) return TableBox->Width() - TableBox->Insets.Left - TableBox->Insets.Right;
    const TSection* section = Doc.PageSectionOfPar(Table.Start.Par);
    return section ? section->PageParams[kTextWidth] : TableBox->Width();
}

int32_t TTableLayout::RowOfPar(int32_t par) const {
    // The rows follow one another: the first whose end is not before par.
    const auto row = std::partition_point(RowRanges.begin(), RowRanges.end(),
                                          [par](const TDocRange& r) { return r.End.Par < par; });
    if (row == RowRanges.end()) return int32_t(RowRanges.size()) - 1;
    return int32_t(row - RowRanges.begin());
}

// The row that the part's last row part laid out. Its cells proper may all
// be merged cells taken over from an earlier part, which keep the row their
// merge starts in; its covered-cell and row-end boxes name the row itself.
int32_t TTableLayout::LastRowOf(const TTableBox& part) const {
    int32_t highest = -1;
    for (int32_t i = 0; i < part.ChildCount(); ++i) {
        const TBox& child = *part.Child(i);
        if (child.Kind != kKindCellBox) continue;
        const TTableRow* row = static_cast<const TCellBox&>(child).Row;
        if (row && row->RowIndex >= 0 && row->RowIndex < Rows.Count && Rows.ItemAs<TTableRow>(row->RowIndex) == row)
            highest = std::max(highest, row->RowIndex);
    }
    return highest;
}

// The row was laid out before: its end-of-row paragraph has its box, or,
// for a row that is not closed, the whole of its last paragraph.
bool TTableLayout::RowEndPlaced(int32_t r) const {
    const TDocRange& range = RowRanges[size_t(r)];
    const TPar& end = *Doc.Par(range.End.Par);
    if (IsClosedRow(Doc, range)) return end.IsPlaced();
    return end.IsPlaced() && end.LineAt(end.LineCount() - 1)->Box;
}

// Step 12: which row this part lays out. False when the table has no row
// left for this box.
bool TTableLayout::StartRowPart() {
    if (Part > 0) {
        Previous = Current;
    } else {
        CarryOverCells();
    }
    Current.clear();
    Reused.clear();
    RowEnd = nullptr;

    if (Previous.empty()) {
        RowIndex = RowOfPar(Range.Start.Par);
        if (RowIndex < 0) return false;
        // The table starts here, unless an earlier part of it was lost.
        if (RowIndex == 0) TableBox->Flags |= kBoxTableFirstPart;
        P.StartKeepChain(Table);
        PrepareRows(AvailableWidth());
        if (!IsDraft(Doc) && RowIndex == 0) {
            TableBox->HeaderRows = 0;
            while (TableBox->HeaderRows < Rows.Count && Rows.ItemAs<TTableRow>(TableBox->HeaderRows)->HeaderRow)
                ++TableBox->HeaderRows;
            TableBox->HeaderLastPar = TableBox->HeaderRows > 0 ? RowRanges[size_t(TableBox->HeaderRows - 1)].End.Par
                                                               : Table.Start.Par - 1;
        }
    } else {
        PrepareRows(Rows.ItemAs<TTableRow>(0)->FittedWidth);
        // The row of the previous row part: in this box the one laid out
        // last, else the last one of the earlier part.
        const int32_t last = Part > 0 ? RowIndex : EarlierPart ? LastRowOf(*EarlierPart) : -1;
        if (last < 0 || last >= Rows.Count) return false;
        if (RowPartComplete(Previous, true, last)) {
            CloseRow(Previous, last);
            RowIndex = last + 1;
            while (RowIndex < Rows.Count && RowEndPlaced(RowIndex)) ++RowIndex;
            if (RowIndex >= Rows.Count) return false;
            P.StartKeepChain(RowRanges[size_t(RowIndex)]);
        } else {
            RowIndex = last;
        }
    }
    TTableRow& row = *Rows.ItemAs<TTableRow>(RowIndex);
    row.Range = RowRanges[size_t(RowIndex)];
    P.PushMark(kMarkRowPart);
    return true;
}

// A finished row: the cells that end in it take the row's bottom, at least
// its height rule below the row's top, and align their content.
void TTableLayout::CloseRow(const TCells& cells, int32_t rowIndex) {
    const TTableRow& row = *Rows.ItemAs<TTableRow>(rowIndex);
    std::vector<TCellBox*> ending;
    ending.reserve(cells.size());
    for (TCellBox* cell : cells) {
        if (cell->Parent != TableBox) continue;
        if (cell->Cell && cell->Cell->Merged && cell->MergeLastRow > rowIndex) continue;
        ending.push_back(cell);
    }
    if (ending.empty()) return;
    int32_t top = ending.front()->Bounds.Top;
    for (const TCellBox* cell : ending)
        if (cell->Row == &row) {
            top = cell->Bounds.Top;
            break;
        }
    const int64_t rule = std::abs(int64_t(row.HeightRule));
    int32_t bottom = int32_t(std::min<int64_t>(top + rule, INT32_MAX));
    for (const TCellBox* cell : ending) bottom = std::max(bottom, cell->Bounds.Bottom);
    for (TCellBox* cell : ending) {
        cell->WillChange();
        cell->Bounds.Bottom = bottom;
        cell->ApplyCellAlignment();
    }
    if ((TableBox->Flags & kBoxTableFirstPart) && Part == TableBox->HeaderRows) TableBox->HeaderBottom = bottom;
}

TCellBox* TTableLayout::NewCellBox(uint32_t flags) {
    auto* cell = static_cast<TCellBox*>(TBox::Acquire(*TableBox, kKindCellBox));
    cell->Flags = flags;
    cell->Story = Box.Story;
    cell->Cell = nullptr;
    cell->Row = nullptr;
    cell->MergeLastRow = 0;
    cell->Range = {};
    cell->RowRange = {};
    return cell;
}

// A hidden box for a cell that a vertical merge covers: its content is laid
// out (so that its lines have a box) but takes no room.
void TTableLayout::MakeCoveredCellBox(int32_t c, int32_t& par, TCellBox& over) {
    TTableRow& row = *Rows.ItemAs<TTableRow>(RowIndex);
    TCellBox* cell = NewCellBox(kBoxCell | kBoxStory | kBoxCoveredCell);
    cell->Index = c;
    TDocRange range;
    GetCellRange(Doc, par, range);
    TakeRestOfRow(c, range);
    cell->Range = range;
    cell->Cell = &row.Cells[c];
    cell->Row = &row;
    cell->RowRange = RowRanges[size_t(RowIndex)];
    cell->MaxHeight = 0;
    const int32_t left = c == 0 ? row.LeftEdge : row.Cells[c - 1].RightEdge;
    cell->Bounds = {TableBox->Insets.Left + left, over.Bounds.Top, TableBox->Insets.Left + row.Cells[c].RightEdge,
                    over.Bounds.Top};
    TableBox->AddChild(cell);
    par = std::max(cell->Range.End.Par, par) + 1;
    // A row continued from an earlier part placed this content there.
    if (Doc.Par(cell->Range.Start.Par)->IsPlaced()) return;
    TDocRange content = cell->Range;
    TStateFlag laying(Doc, kStateCellBoxLayout);
    // A shape placed in it asks for the page again.
    if (cell->Paginate(content) & kLayoutShapeRestart) P.ShapeRestart = true;
}

// A damaged row may hold more cells than its record describes: the record's
// last cell takes the paragraphs of the cells beyond it, so that they are
// laid out too. A cell whose last paragraph lacks its end mark runs on to
// the row's end-of-row paragraph: it ends before it, as that paragraph
// belongs to the row-end box.
void TTableLayout::TakeRestOfRow(int32_t c, TDocRange& range) const {
    const TTableRow& row = *Rows.ItemAs<TTableRow>(RowIndex);
    const int32_t last = CellsEndOf(Doc, RowRanges[size_t(RowIndex)]) - 1;
    if (range.End.Par > last || (c + 1 == CellCountOf(row) && range.End.Par < last))
        MakeDocPos(last, Doc.ParLength(last), range.End);
}

// Step 13: a cell box per cell of the row, side by side.
void TTableLayout::MakeCellBoxes() {
    TTableRow& row = *Rows.ItemAs<TTableRow>(RowIndex);
    const TDocRange& rowRange = RowRanges[size_t(RowIndex)];
    const bool continuation = !(TableBox->Flags & kBoxTableFirstPart);
    int32_t par = rowRange.Start.Par;
    const int32_t cellsEnd = CellsEndOf(Doc, rowRange);
    // After the first row part the new cells start at the bottom of the
    // last cell of the previous part that ends there (a merge going on
    // below does not), else of its first cell: one cell for the whole row.
    const TCellBox* above = nullptr;
    if (Part > 0) {
        for (const TCellBox* prev : Previous)
            if (!(prev->Cell && prev->Cell->Merged) || prev->MergeLastRow < RowIndex) above = prev;
        if (!above && !Previous.empty()) above = Previous.front();
    }
    // The cells of the previous row part by their place in the row, each
    // place's cells in order: a row of merged cells looks up the cell above
    // each of its cells.
    std::array<int32_t, kMaxRowCells> firstAt;
    firstAt.fill(-1);
    std::vector<int32_t> nextAt(Previous.size(), -1);
    for (size_t j = Previous.size(); j-- > 0;) {
        const int32_t at = Previous[j]->Index;
        if (at < 0 || at >= kMaxRowCells) continue;
        nextAt[j] = firstAt[size_t(at)];
        firstAt[size_t(at)] = int32_t(j);
    }
    for (int32_t c = 0; c < CellCountOf(row) && par < cellsEnd; ++c) {
        TTableCell& cell = row.Cells[c];
        TCellBox* merged = nullptr;
        if (cell.Merged && !cell.MergeFirst) {
            // Of several merged cells above ending at the same edge (cells
            // squeezed to no width), the first at the same place in its
            // row, else the last.
            const auto continued = [&cell](const TCellBox* prev) {
                return prev->Cell && prev->Cell->Merged && AlmostEqual(prev->Cell->RightEdge, cell.RightEdge);
            };
            for (int32_t j = firstAt[size_t(c)]; j >= 0 && !merged; j = nextAt[size_t(j)])
                if (continued(Previous[size_t(j)])) merged = Previous[size_t(j)];
            for (size_t j = Previous.size(); j-- > 0 && !merged;)
                if (continued(Previous[j])) merged = Previous[j];
        }
        if (merged && merged->Parent == TableBox) {
            MakeCoveredCellBox(c, par, *merged);
            Current.push_back(merged);
            Reused.push_back(true);
            continue;
        }

        TCellBox* box = NewCellBox(kBoxCell | kBoxStory | (Part == 0 ? uint32_t(kBoxFirstRowPart) : 0u));
        if (merged) {
            // A merged cell continuing from the earlier part of the table.
            box->Index = merged->Index;
            box->Range = merged->Range;
            box->Cell = merged->Cell;
            box->Row = merged->Row;
            box->RowRange = merged->RowRange;
            box->MergeLastRow = merged->MergeLastRow;
        } else {
            box->Index = c;
            TDocRange range;
            GetCellRange(Doc, par, range);
            TakeRestOfRow(c, range);
            box->Range = range;
            par = std::max(box->Range.End.Par, par) + 1;
            box->Cell = &cell;
            box->Row = &row;
            box->RowRange = rowRange;
            if (cell.Merged) {
                box->MergeLastRow = RowIndex;
                if (cell.MergeFirst) {
                    for (const TTableRow* next = row.Next; next; next = next->Next) {
                        bool continues = false;
                        bool same = false;
                        // The cell at the same place, when it ends at the
                        // same edge, else the last cell that does.
                        if (c < CellCountOf(*next) && AlmostEqual(next->Cells[c].RightEdge, cell.RightEdge)) {
                            continues = next->Cells[c].Merged && !next->Cells[c].MergeFirst;
                            same = true;
                        }
                        for (int32_t k = 0; k < CellCountOf(*next) && !same; ++k) {
                            const TTableCell& below = next->Cells[k];
                            if (!AlmostEqual(below.RightEdge, cell.RightEdge)) continue;
                            continues = below.Merged && !below.MergeFirst;
                            same = k == c;
                        }
                        if (!continues) break;
                        ++box->MergeLastRow;
                    }
                }
            }
        }

        box->Bounds.Left = Current.empty() ? TableBox->Insets.Left + row.LeftEdge : Current.back()->Bounds.Right;
        box->Bounds.Right = std::max(TableBox->Insets.Left + cell.RightEdge, box->Bounds.Left);
        int32_t top = 0;
        if (Part > 0) {
            top = above ? above->Bounds.Bottom : 0;
        } else if (continuation && EarlierPart) {
            TTableBox* first = TableBoxOfPar(Doc, Table.Start.Par, 0);
            if (first && first->HeaderBottom > 0 && !IsDraft(Doc)) {
                TableBox->HeaderRows = first->HeaderRows;
                TableBox->HeaderBottom = first->HeaderBottom;
                TableBox->HeaderLastPar = first->HeaderLastPar;
                top = first->HeaderBottom;
            } else if (!IsDraft(Doc)) {
                top = cell.GridWidth(kBorderTop) / 2;
            }
        } else {
            top = cell.GridWidth(kBorderTop) / 2;
        }
        box->Bounds.Top = box->Bounds.Bottom = top;
        TableBox->AddChild(box);
        Current.push_back(box);
        Reused.push_back(false);
        if (merged) MakeCoveredCellBox(c, par, *box);
    }
}

// Step 14: the box of the row's end mark, right of the last cell.
void TTableLayout::MakeRowEndBox() {
    TTableRow& row = *Rows.ItemAs<TTableRow>(RowIndex);
    const TDocRange& rowRange = RowRanges[size_t(RowIndex)];
    if (!IsClosedRow(Doc, rowRange) || Doc.Par(rowRange.End.Par)->IsPlaced()) return;
    RowEnd = NewCellBox(kBoxCell | kBoxStory | kBoxRowEnd);
    RowEnd->Index = -1;
    TDocRange mark;
    MakeParRange(rowRange.End.Par, 0, 1, mark);
    RowEnd->Range = mark;
    RowEnd->Row = &row;
    RowEnd->RowRange = rowRange;
    const TCellBox* last = Current.empty() ? nullptr : Current.back();
    int32_t left = last ? last->Bounds.Right : TableBox->Insets.Left + row.LeftEdge;
    RowEnd->Insets.Left = (last && last->Cell ? last->Cell->GridWidth(kBorderRight) / 2 : 0) + kRowEndGap;

    const TCellBox* starter = nullptr;
    for (auto it = Current.rbegin(); it != Current.rend() && !starter; ++it)
        if (!((*it)->Cell && (*it)->Cell->Merged) || (*it)->Row == &row) starter = *it;
    int32_t top = 0;
    if (starter) {
        top = starter->Bounds.Top;
    } else {
        for (const TCellBox* cell : Current) top = std::max(top, cell->Bounds.Top);
    }
    // A row may start where the row before it started: a row whose cells
    // all begin or continue vertical merges has no height of its own. Its
    // mark goes right of the marks of the rows still standing at that top.
    // The marks are in row order, so the search ends at the first one above.
    for (int32_t i = TableBox->ChildCount() - 1; i >= 0; --i) {
        const TBox& child = *TableBox->Child(i);
        if (child.Kind != kKindCellBox || !(child.Flags & kBoxRowEnd) || &child == RowEnd) continue;
        if (child.Bounds.Top < top && child.Bounds.Bottom <= top) break;
        if (child.Bounds.Top <= top) left = std::max(left, child.Bounds.Right);
    }
    RowEnd->Bounds = {left, top, left, top};
    TableBox->AddChild(RowEnd);
}

// Margins of a cell: the row's defaults unless the cell sets its own, with
// room for half of the grid lines around it.
void TTableLayout::SetCellInsets(TCellBox& box) const {
    if (!box.Cell || !box.Row) return;
    const TTableCell& cell = *box.Cell;
    int32_t m[4];
    for (int32_t side = 0; side < 4; ++side)
        m[side] = cell.Margins[side] != kUndefined32 ? cell.Margins[side] : box.Row->DefaultMargins[side];
    for (int32_t& v : m) v = std::clamp(v, 0, 0x100000);
    box.Insets.Left = std::max(m[0], cell.EffectiveWidth(kBorderLeft) / 2);
    box.Insets.Top = m[1] + cell.GridWidth(kBorderTop) / 2;
    box.Insets.Right = std::max(m[2], cell.EffectiveWidth(kBorderRight) / 2);
    box.Insets.Bottom = m[3] + cell.GridWidth(kBorderBottom) / 2;
}

// Step 15: the content of each cell. False when the row must be rejected.
bool TTableLayout::LayOutCells() {
    // A cell that starts after every cell of the previous row part (all of
    // them, when a new row begins) has no part before this one.
    const TCellRange::TPos* latest = nullptr;
    for (const TCellBox* prev : Previous)
        if (!latest || CompareDocPos(prev->Range.Start, *latest) > 0) latest = &prev->Range.Start;
    for (size_t k = 0; k < Current.size(); ++k) {
        TCellBox& box = *Current[k];
        if (!Reused[k]) SetCellInsets(box);
        if (!box.IsEmpty()) continue;
        // The cell's part before this one; a merged cell taken over from the
        // previous row part finds itself, and holding no line it has
        // nothing to continue.
        const TCellBox* earlier = nullptr;
        if (latest && CompareDocPos(box.Range.Start, *latest) <= 0)
            for (const TCellBox* prev : Previous)
                if (SameDocPos(prev->Range.Start, box.Range.Start)) earlier = prev;
        if (!earlier) box.Flags |= kBoxCellStart;
        if (earlier && earlier->IsEmpty()) continue;
        TDocRange content = box.Range;
        if (earlier) EndOfLastLine(Doc, *earlier, content.Start);
        if (CompareDocPos(content.Start, content.End) >= 0) continue;
        if (!CutAtDeferredShapes(content)) return false;
        if (CompareDocPos(content.Start, content.End) >= 0) continue;
        const uint8_t result = box.Paginate(content);
        if (result & kLayoutShapeRestart) P.ShapeRestart = true;
        if (result & kLayoutNothing) return false;
    }
    return true;
}

// A shape whose anchor must start the next page ends the cell's content
// before it; anchored at the content's start (in its paragraph), it leaves
// nothing of the row on this page. False then.
bool TTableLayout::CutAtDeferredShapes(TDocRange& content) const {
    for (int32_t i = 0; i < Page.DeferredShapes.Count; ++i) {
        const auto* shape = Page.DeferredShapes.ItemAs<TShape>(i);
        if (!shape || !shape->AnchorPar) continue;
        TDocPos anchor;
        MakeDocPos(shape->AnchorPar->Index(), shape->AnchorOffset, anchor);
        if (anchor.Par < 0) continue;
        if (anchor.Par == content.Start.Par && anchor.Offset <= content.Start.Offset) return false;
        if (CompareDocPos(anchor, content.Start) <= 0 || CompareDocPos(anchor, content.End) >= 0) continue;
        if (anchor.Offset > 0)
            content.End = anchor;
        else
            MakeDocPos(anchor.Par - 1, Doc.ParLength(anchor.Par - 1), content.End);
    }
    return true;
}

// Step 17: the row's end mark, as tall as the row.
void TTableLayout::LayOutRowEnd() {
    if (!RowEnd) return;
    const TTableRow* row = Rows.ItemAs<TTableRow>(RowIndex);
    const TCellBox* starter = nullptr;
    for (auto it = Current.rbegin(); it != Current.rend() && !starter; ++it)
        if (!((*it)->Cell && (*it)->Cell->Merged) || (*it)->Row == row) starter = *it;
    RowEnd->MaxHeight = starter ? starter->Height() : 0;
    TDocRange content = RowEnd->Range;
    {
        TStateFlag laying(Doc, kStateCellBoxLayout);
        if (RowEnd->Paginate(content) & kLayoutShapeRestart) P.ShapeRestart = true;
    }
    const TLine* mark = RowEnd->FirstLine();
    const int32_t markWidth = mark ? int32_t(int64_t(LineWidthTwips(Doc, *mark)) * 11 / 10) : 0;
    RowEnd->Bounds.Right = RowEnd->Bounds.Left + RowEnd->Insets.Left + RowEnd->Insets.Right + markWidth;
    if (RowEnd->ChildCount() > 0) RowEnd->Child(0)->Bounds.Right = RowEnd->Width();
}

// Every cell of the row part that ends in it placed its content to the end:
// with mergeAware, a merged cell whose merge goes on below the part's row
// is left to the rows below.
bool TTableLayout::RowPartComplete(const TCells& cells, bool mergeAware, int32_t row) const {
    std::vector<TCellBox*> checked;
    checked.reserve(cells.size());
    for (TCellBox* box : cells) {
        const bool merged = box->Cell && box->Cell->Merged;
        if (mergeAware && merged && box->MergeLastRow > row) continue;
        checked.push_back(box);
        const TLine* line = box->LastLine();
        if (!line || !line->Par) continue;
        TDocRange r;
        line->Range(r);
        if (r.End.Par != box->Range.End.Par || r.End.Offset < Doc.Par(r.End.Par)->Length) return false;
    }
    for (TCellBox* box : checked) box->Flags |= kBoxCellEnd;
    return true;
}

void TTableLayout::EqualizeRowPart(const TCells& cells, int32_t partCount) {
    if (cells.empty() || cells.front()->Parent != TableBox) return;
    int32_t bottom = INT32_MIN;
    for (const TCellBox* cell : cells) bottom = std::max(bottom, cell->Bounds.Bottom);
    for (TCellBox* cell : cells) {
        cell->WillChange();
        cell->Bounds.Bottom = bottom;
        cell->ApplyCellAlignment();
    }
    if ((TableBox->Flags & kBoxTableFirstPart) && partCount == TableBox->HeaderRows) TableBox->HeaderBottom = bottom;
}

// Aligns the table box's cells across the available width and notes their
// extent.
void TTableLayout::FinishTableBox() {
    const TTableRow& first = *Rows.ItemAs<TTableRow>(0);
    const bool draft = IsDraft(Doc);
    int64_t shift = 0;
    if (first.Alignment != 0 || draft) {
        int64_t b = INT32_MAX, a = INT32_MIN;
        for (int32_t r = 0; r < Rows.Count; ++r) {
            const TTableRow& row = *Rows.ItemAs<TTableRow>(r);
            b = std::min<int64_t>(b, row.LeftEdge);
            const int32_t n = CellCountOf(row);
            if (n > 0) a = std::max<int64_t>(a, row.Cells[n - 1].RightEdge);
        }
        if (a < b) a = b;
        int64_t w = AvailableWidth();
        if (Doc.ViewMode == kViewDraftWrapped && Doc.Form) w = int64_t(Doc.Form->TextWidth) - 720;
        if (first.Alignment == 1)
            shift = (w + b - a) / 2 - b;
        else if (first.Alignment == 2)
            shift = w - a;
        else if (draft)
            shift = std::max<int64_t>(0, -b);
    }
    shift = std::clamp<int64_t>(shift, -0x10000000, 0x10000000);
    int64_t leftmost = INT64_MAX;
    for (int32_t i = 0; i < TableBox->ChildCount(); ++i) {
        TBox& child = *TableBox->Child(i);
        if (child.Flags & kBoxCoveredCell) continue;
        child.Bounds.Left += int32_t(shift);
        child.Bounds.Right += int32_t(shift);
        leftmost = std::min<int64_t>(leftmost, child.Bounds.Left);
    }
    if (draft && leftmost != INT64_MAX && leftmost < TableBox->Insets.Left) {
        const auto d = int32_t(TableBox->Insets.Left - leftmost);
        for (int32_t i = 0; i < TableBox->ChildCount(); ++i) {
            TBox& child = *TableBox->Child(i);
            if (child.Flags & kBoxCoveredCell) continue;
            child.Bounds.Left += d;
            child.Bounds.Right += d;
        }
    }
    TableBox->CellBounds = {};
    bool any = false;
    for (int32_t i = 0; i < TableBox->ChildCount(); ++i) {
        const TBox& child = *TableBox->Child(i);
        if (!IsCellProper(child)) continue;
        if (!any) {
            TableBox->CellBounds = child.Bounds;
            any = true;
            continue;
        }
        TRect& r = TableBox->CellBounds;
        r.Left = std::min(r.Left, child.Bounds.Left);
        r.Top = std::min(r.Top, child.Bounds.Top);
        r.Right = std::max(r.Right, child.Bounds.Right);
        r.Bottom = std::max(r.Bottom, child.Bounds.Bottom);
    }
    if (!(TableBox->Flags & kBoxTableFirstPart) && TableBox->HeaderRows > 0 && TableBox->HeaderBottom > 0)
        Page.Flags |= kBoxRepeatsHeader;
}

bool TTableLayout::RowIsMerged(const TTableRow& row) const {
    for (int32_t c = 0; c < CellCountOf(row); ++c)
        if (row.Cells[c].Merged) return true;
    return false;
}

// An empty table box leaves: the page goes back to before the table, but
// the result flags stay.
void TTableLayout::RollBackEmptyTable() {
    const uint8_t result = P.Result;
    P.RollBackToMark(kMarkTable);
    P.Result = result;
    if (!(P.Result & kLayoutPart)) P.Result |= kLayoutNothing;
    TableBox = nullptr;
}

bool TTableLayout::Run() {
    P.PushMark(kMarkTable);
    CollectRows();
    if (Rows.Count == 0) {
        P.RollBackToMark(kMarkTable);
        if (!(P.Result & kLayoutPart)) P.Result |= kLayoutNothing;
        return false;
    }
    AtTop = Box.IsAtTopOfPage();
    TableBox = static_cast<TTableBox*>(TBox::Acquire(Box, kKindTableBox));
    TableBox->Flags = kBoxTable;
    TableBox->Index = Table.Start.Par;
    TableBox->Story = Box.Story;
    const int32_t top = Box.ChildCount() > 0 ? Box.Child(Box.ChildCount() - 1)->Bounds.Bottom : Box.Insets.Top;
    TableBox->Bounds = {0, top, Box.Width(), top};
    TableBox->Insets.Left = Box.Insets.Left;
    TableBox->Insets.Right = Box.Insets.Right;
    Box.AddChild(TableBox);

    bool rejected = false;
    bool complete = false;
    int32_t lastRow = -1;
    for (;;) {
        if (!StartRowPart()) {
            if (Part == 0) return SkipPlacedTable();
            break;
        }
        // Each complete row part is followed by a later row; a damaged table
        // whose rows say otherwise ends here instead of looping.
        if (RowIndex <= lastRow) {
            P.RollBackToMark(kMarkRowPart);
            Current.clear();
            P.CommitMark(kMarkRowPart);
            break;
        }
        lastRow = RowIndex;
        MakeCellBoxes();
        MakeRowEndBox();
        bool accepted = LayOutCells();
        complete = RowPartComplete(Current, false, RowIndex);
        const TTableRow& row = *Rows.ItemAs<TTableRow>(RowIndex);
        if (accepted && !complete && (row.NoBreak || IsDraft(Doc)) && !(Part == 0 && AtTop) && !RowIsMerged(row))
            accepted = false;
        if (accepted) {
            LayOutRowEnd();
            ++Part;
        } else if (!P.ShapeRestart) {
            P.RollBackToMark(kMarkRowPart);
            Current.clear();
        }
        P.CommitMark(kMarkRowPart);
        rejected = !accepted;
        if (rejected || !complete) break;
        const int32_t end = RowRanges[size_t(RowIndex)].End.Par;
        if (end >= Table.End.Par || end >= Range.End.Par) break;
        if (P.ChainLast != kUndefined32 && P.ChainLast < RowRanges[size_t(RowIndex)].Start.Par)
            P.CommitMark(kMarkKeepChain);
    }
    return Close(rejected, complete);
}

// The range starts in a table whose rows are all placed already: the table
// box leaves and the range moves past the table.
bool TTableLayout::SkipPlacedTable() {
    P.RollBackToMark(kMarkTable);
    TableBox = nullptr;
    if (Table.End.Par >= Range.End.Par)
        Range.Start = Range.End;
    else
        MakeParStartPos(Table.End.Par + 1, Range.Start);
    if (IsCollapsedRange(Range)) {
        P.Result = uint8_t((P.Result | kLayoutAll) & ~kLayoutPart);
        return false;
    }
    return true;
}

// Step 19.
bool TTableLayout::Close(bool rejected, bool complete) {
    EqualizeRowPart(rejected ? Previous : Current, Part);
    const int32_t down = TableBox->Insets.Top;
    if (down != 0)
        for (int32_t i = 0; i < TableBox->ChildCount(); ++i) {
            TBox& child = *TableBox->Child(i);
            child.WillChange();
            child.Bounds.Top += down;
            child.Bounds.Bottom += down;
        }

    if (TableBox->ChildCount() == 0) {
        RollBackEmptyTable();
        if (P.ChainAtTop)
            P.CommitMark(kMarkKeepChain);
        else
            P.RollBackToMark(kMarkKeepChain);
        if (!(P.Result & kLayoutPart)) P.Result |= kLayoutNothing;
        return false;
    }

    const int32_t lastRow = std::clamp(RowIndex, 0, Rows.Count - 1);
    const TDocRange& rowRange = RowRanges[size_t(lastRow)];
    if (!rejected && complete) {
        if (rowRange.End.Par >= Table.End.Par) TableBox->Flags |= kBoxTableLastPart;
        if (rowRange.End.Par >= Range.End.Par) {
            Range.Start = Range.End;
        } else {
            MakeParStartPos(rowRange.End.Par + 1, Range.Start);
        }
        if (IsCollapsedRange(Range)) {
            P.Result = uint8_t((P.Result | kLayoutAll) & ~kLayoutPart);
        } else {
            P.Result |= kLayoutPart;
        }
        FinishTableBox();
        if (P.ChainLast != kUndefined32 && P.ChainLast + 1 < Range.Start.Par) P.CommitMark(kMarkKeepChain);
        P.CommitMark(kMarkTable);
        return !(P.Result & kLayoutNothing);
    }

    // The table continues in the next part: from the row that did not fit
    // or did not end here.
    P.Result |= kLayoutPart;
    FinishTableBox();
    bool keep = true;
    if (P.HasMark(kMarkKeepChain)) {
        if (rejected) {
            if (P.ChainAtTop || P.ShapeRestart) {
                P.CommitMark(kMarkKeepChain);
            } else {
                P.RollBackToMark(kMarkKeepChain);
                if (P.HasMark(kMarkTable)) {
                    RollBackEmptyTable();
                    keep = false;
                } else {
                    P.Result |= kLayoutPart;
                    keep = false;
                }
            }
        } else if (P.ChainLast != kUndefined32 && P.ChainLast + 1 < rowRange.Start.Par) {
            P.CommitMark(kMarkKeepChain);
        }
    }
    if (keep && CompareDocPos(rowRange.Start, Range.Start) > 0) Range.Start = rowRange.Start;
    P.CommitMark(kMarkTable);
    return false;
}

}  // namespace

// ---- the row ranges of one pagination ----

thread_local TTableRowsCache* TTableRowsCache::Active = nullptr;

TTableRowsCache::TTableRowsCache(const TDoc& doc) : Doc(doc), Outer(Active) { Active = this; }

TTableRowsCache::~TTableRowsCache() { Active = Outer; }

TTableRowsCache::TEntry* TTableRowsCache::Find(int32_t first) {
    // The table laid out last is the one asked for again.
    for (auto it = Entries.rbegin(); it != Entries.rend(); ++it)
        if (it->first == first) return &it->second;
    return nullptr;
}

TTableRowsCache::TEntry& TTableRowsCache::Add(int32_t first) {
    // A few tables at a time are laid out (nested ones, notes beside the
    // main text): the oldest entries go.
    constexpr size_t kEntries = 16;
    if (Entries.size() >= kEntries) Entries.erase(Entries.begin());
    Entries.emplace_back(first, TEntry{});
    return Entries.back().second;
}

bool TPaginator::PaginateTable() {
    TTableLayout table(*this);
    return table.Run();
}

}  // namespace vlx
