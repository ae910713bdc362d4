// Sorting a table of 10,000 rows of three cells by its second column, whose
// cells hold amounts ("$1,234.50") in shuffled order: the keys read as
// numbers, the rows moved into order as one operation.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/position.h"
#include "editing/table_sort.h"
#include "foundation/unicode.h"

namespace {

using namespace vlx;

constexpr int32_t kRows = 10000;
constexpr int32_t kCells = 3;

void Build(TDoc& doc) {
    BuildTableDoc(doc, kRows, kCells, 2000, [](int32_t r, int32_t c) {
        // A permutation of 0..kRows-1 (7919 and kRows have no common factor).
        const int32_t amount = (r * 7919) % kRows;
        if (c != 1) return std::u16string(u"item");
        std::string amountText = "$";
        amountText += std::to_string(amount / 10);
        amountText += ',';
        amountText += std::to_string(100 + amount % 10);
        amountText += ".50";
        return Utf8ToUtf16(amountText);
    });
    MakeDocPos(0, 0, doc.Caret);
}

void BM_SortTenThousandRowsByNumber(benchmark::State& state) {
    TableSortKeys().Keys = {2, 0, 0};
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<TDoc>();
        Build(*doc);
        state.ResumeTiming();
        doc->BeginOperation(kUndoFormatTable);
        SortTableRows(*doc);
        std::unique_ptr<TOperation> op = doc->PopOperation();
        benchmark::DoNotOptimize(op->Count);
        doc->EndOperation(std::move(op));
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SortTenThousandRowsByNumber)->Unit(benchmark::kMillisecond);

}  // namespace
