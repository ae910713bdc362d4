// Inserting a row into a table of 2,000 rows of four cells: the caret in
// the middle row, one row inserted below it as one operation (the table's
// normalisation included), then undone outside the timing.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"

namespace {

using namespace vlx;

constexpr int32_t kRows = 2000;
constexpr int32_t kCells = 4;

void Build(TDoc& doc) {
    doc.Pars.Clear();
    doc.TableRows.Clear();
    for (int32_t& c : doc.StoryParCounts) c = 0;
    for (int32_t r = 0; r < kRows; ++r) {
        TTableRow* row = doc.TableRows.Add(std::make_unique<TTableRow>());
        row->CellCount = kCells;
        for (int32_t c = 0; c < kCells; ++c) row->Cells[c].RightEdge = (c + 1) * 1500;
        for (int32_t c = 0; c < kCells; ++c) {
            TPar* p = doc.AddPar(kStoryMain);
            p->AppendText(u"cell");
            p->AppendCode(kEscCellEnd, 0);
            p->Format.InTable = 1;
        }
        TPar* end = doc.AddPar(kStoryMain);
        end->AppendCode(kEscRowEnd, int32_t(row->Handle));
        end->Format.InTable = 1;
    }
    TPar* after = doc.AddPar(kStoryMain);
    after->AppendSpecialChar(kCharParEnd);
    doc.RenumberParsFrom(0);
    doc.ClearTableCaches();
}

void BM_InsertRowIntoLongTable(benchmark::State& state) {
    TDoc doc;
    Build(doc);
    for (auto _ : state) {
        doc.Selection->Clear();
        doc.Caret = TDocPos{(kRows / 2) * (kCells + 1), 0, 0, 0};
        doc.SelectionChanged();
        doc.BeginOperation(kUndoOperation);
        benchmark::DoNotOptimize(doc.InsertRows(false));
        doc.EndOperation(doc.PopOperation());
        state.PauseTiming();
        doc.Undo(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertRowIntoLongTable)->Unit(benchmark::kMillisecond);

}  // namespace
