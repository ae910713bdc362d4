// Table repair and row formats at scale: a table of 10,000 rows of four
// cells in which every other row has an edge 2 twips off the grid and a
// merge that never ends, normalised as one step, then undone and redone;
// and the queries a long table answers from its caches (the row and the
// table of each paragraph, in order).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/bench_support.h"
#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"

namespace {

using namespace vlx;

constexpr int32_t kRows = 10000;
constexpr int32_t kCells = 4;

// Odd rows have their second edge 2 twips off and a merged last cell.
void Build(TDoc& doc) {
    BuildTableDoc(
            doc, kRows, kCells, 1500, [](int32_t, int32_t) { return std::u16string(u"cell"); },
            [](int32_t r, TTableRow& row) {
                if (r % 2 == 0) return;
                row.Cells[1].RightEdge += 2;
                row.Cells[3].MergeFirst = row.Cells[3].Merged = 1;
            });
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
        for (int32_t i = 0; i < doc.Pars.Count - 1; ++i) sum += RowFirstPar(doc, i) + TableLastPar(doc, i);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RowAndTableQueries)->Unit(benchmark::kMillisecond);

}  // namespace
