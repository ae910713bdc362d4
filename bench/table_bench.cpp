// Table repair and row formats at scale: a table of 10,000 rows of four
// cells in which every other row has an edge 2 twips off the grid and a
// merge that never ends, normalised as one step, then undone and redone;
// and the queries a long table answers from its caches (the row and the
// table of each paragraph, in order).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"

namespace {

using namespace vlx;

constexpr int32_t kRows = 10000;
constexpr int32_t kCells = 4;

void Build(TDoc& doc) {
    doc.Pars.Clear();
    doc.TableRows.Clear();
    for (int32_t& c : doc.StoryParCounts) c = 0;
    for (int32_t r = 0; r < kRows; ++r) {
        TTableRow* row = doc.TableRows.Add(std::make_unique<TTableRow>());
        row->CellCount = kCells;
        for (int32_t c = 0; c < kCells; ++c) row->Cells[c].RightEdge = (c + 1) * 1500 + (r % 2 == 1 && c == 1 ? 2 : 0);
        if (r % 2 == 1) row->Cells[3].MergeFirst = row->Cells[3].Merged = 1;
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

void BM_NormalizeLongTable(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TDoc doc;
        Build(doc);
        state.ResumeTiming();
        doc.BeginOperation(kUndoOperation);
        benchmark::DoNotOptimize(doc.NormalizeTable(0));
        doc.EndOperation(doc.PopOperation());
        doc.Undo(false);
        doc.Redo();
    }
}
BENCHMARK(BM_NormalizeLongTable)->Unit(benchmark::kMillisecond);

void BM_RowAndTableQueries(benchmark::State& state) {
    TDoc doc;
    Build(doc);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t i = 0; i < doc.Pars.Count - 1; ++i) sum += doc.RowFirstPar(i) + doc.TableLastPar(i);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RowAndTableQueries)->Unit(benchmark::kMillisecond);

}  // namespace
