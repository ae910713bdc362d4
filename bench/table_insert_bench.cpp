// Inserting a row into a table of 2,000 rows of four cells: the caret in
// the middle row, one row inserted below it as one operation (the table's
// normalisation included), then undone outside the timing.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/bench_support.h"
#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/table_insert.h"

namespace {

using namespace vlx;

constexpr int32_t kRows = 2000;
constexpr int32_t kCells = 4;

void Build(TDoc& doc) {
    BuildTableDoc(doc, kRows, kCells, 1500, [](int32_t, int32_t) { return std::u16string(u"cell"); });
}

void BM_InsertRowIntoLongTable(benchmark::State& state) {
    TDoc doc;
    Build(doc);
    for (auto _ : state) {
        doc.Selection->Clear();
        doc.Caret = TDocPos{(kRows / 2) * (kCells + 1), 0, 0, 0};
        doc.SelectionChanged();
        doc.BeginOperation(kUndoOperation);
        benchmark::DoNotOptimize(InsertRows(doc, false));
        doc.EndOperation(doc.PopOperation());
        state.PauseTiming();
        doc.Undo(false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertRowIntoLongTable)->Unit(benchmark::kMillisecond);

}  // namespace
