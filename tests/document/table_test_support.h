#pragma once
// Tables for tests: a small table built paragraph by paragraph, and the
// check of what a normalised table guarantees.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/model_dump.h"
#include "document/table_geometry.h"
#include "tests/document/caret_test_support.h"
#include "tests/document/undo_test_util.h"

namespace vlx {

// What is wrong with the tables of the document, one fault per line; empty
// when every table is well formed (every row closed by its row end) and
// normalised: edges on the table's grid, vertical merges whole (a covered
// cell under a merged cell, a merge start over a covered cell), no row
// whose cells are all covered, header rows only at the top.
inline std::string TableFaults(TDoc& doc) {
    std::string faults;
    auto fault = [&](int32_t par, const std::string& what) {
        faults += "table at " + std::to_string(par) + ": " + what + "\n";
    };
    doc.ClearTableCaches();
    for (int32_t i = 0; i < doc.Pars.Count; ++i) {
        if (!IsTablePar(doc, i) || (i > 0 && IsTablePar(doc, i - 1) && SameTable(doc, i - 1, i))) continue;
        const int32_t last = TableLastPar(doc, i);
        if (!IsRowEndPar(doc, last)) {
            fault(i, "its last paragraph is no row end");
            continue;
        }
        const std::vector<int32_t> grid = GetTableGrid(doc, i, nullptr, false);
        TList list;
        TDocRange range;
        GetTableRows(doc, i, &list, range);
        for (int32_t r = 0; r < list.Count; ++r) {
            const TTableRow& row = *list.ItemAs<TTableRow>(r);
            const TTableRow* above = r > 0 ? list.ItemAs<TTableRow>(r - 1) : nullptr;
            const TTableRow* below = r + 1 < list.Count ? list.ItemAs<TTableRow>(r + 1) : nullptr;
            const std::string where = "row " + std::to_string(r);
            bool allCovered = true;
            for (int32_t c = 0; c < row.CellCount; ++c) {
                const TTableCell& cell = row.Cells[c];
                const std::string at = where + " cell " + std::to_string(c);
                for (const int32_t e : grid)
                    if (e != cell.RightEdge && AlmostEqual(e, cell.RightEdge))
                        fault(i, at + ": edge " + std::to_string(cell.RightEdge) + " off the grid");
                const bool covered = cell.Merged && !cell.MergeFirst;
                allCovered &= covered;
                auto same = [&](const TTableRow* other) -> const TTableCell* {
                    if (!other) return nullptr;
                    for (int32_t k = 0; k < other->CellCount; ++k)
                        if (AlmostEqual(other->Cells[k].RightEdge, cell.RightEdge)) return &other->Cells[k];
                    return nullptr;
                };
                if (covered && !(same(above) && same(above)->Merged)) fault(i, at + ": covered under no merge");
                if (cell.MergeFirst) {
                    const TTableCell* next = same(below);
                    if (!next || !next->Merged || next->MergeFirst) fault(i, at + ": merge start over no covered cell");
                }
            }
            if (allCovered && row.CellCount > 0) fault(i, where + ": all cells covered");
            if (row.HeaderRow && above && !above->HeaderRow) fault(i, where + ": header row below a body row");
        }
        i = last;
    }
    return faults;
}

// A table of rows x cells empty cells (one paragraph each, cell c ending at
// (c + 1) * 1000), then a plain paragraph. Row r starts at paragraph
// r * (cells + 1).
class TTableDoc {
public:
    // text: the cell (row * cells + cell) that holds text, -1 none.
    void Build(int32_t rows, int32_t cells, int32_t text = -1) {
        Cells = cells;
        std::vector<int32_t> edges;
        for (int32_t c = 0; c < cells; ++c) edges.push_back((c + 1) * 1000);
        for (int32_t r = 0; r < rows; ++r)
            AddRow(0, edges, text >= r * cells && text < (r + 1) * cells ? text % cells : -1);
        T.Text(u"after");
        D.ClearTableCaches();
    }
    // A row at the end of the main text with these edges.
    void AddRow(int32_t left, const std::vector<int32_t>& edges, int32_t text = -1) {
        TTableRow* row = D.TableRows.Add(std::make_unique<TTableRow>());
        row->CellCount = int32_t(edges.size());
        row->LeftEdge = left;
        for (size_t c = 0; c < edges.size(); ++c) {
            row->Cells[int32_t(c)].RightEdge = edges[c];
            TPar* par = D.AddPar(kStoryMain);
            if (int32_t(c) == text)
                test::Fill(*par, {test::Txt(u"pasted"), test::Esc(kEscCellEnd, 0)});
            else
                test::Fill(*par, {test::Esc(kEscCellEnd, 0)});
            par->Format.InTable = 1;
        }
        TPar* end = D.AddPar(kStoryMain);
        test::Fill(*end, {test::Esc(kEscRowEnd, row->Handle)});
        end->Format.InTable = 1;
    }
    TTableRow& Row(int32_t r) { return *D.TableRows.Item(r); }
    int32_t RowStart(int32_t r) const { return r * (Cells + 1); }
    int32_t CellPar(int32_t r, int32_t c) const { return RowStart(r) + c; }
    std::string Dump() { return DumpDocument(D, kDumpNoTimes); }

    // Runs the edit as one operation and checks that undo gives the dump
    // from before and redo the dump after.
    void EditAndCheckUndo(const std::function<void()>& edit) {
        const std::string before = Dump();
        test::InOperation(D, edit);
        const std::string after = Dump();
        if (!D.CanUndo()) return;
        D.Undo(false);
        EXPECT_EQ(Dump(), before);
        D.Redo();
        EXPECT_EQ(Dump(), after);
    }

    // What a normalised table guarantees, for every table.
    void ExpectNormalized() { EXPECT_EQ(TableFaults(D), ""); }

    test::TCaretDoc T;
    TDoc& D = T.Doc;
    int32_t Cells = 0;
};

}  // namespace vlx
