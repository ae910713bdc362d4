// Sorting a table of 10,000 rows of three cells by its second column, whose
// cells hold amounts ("$1,234.50") in shuffled order: the keys read as
// numbers, the rows moved into order as one operation.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/position.h"
#include "document/table_sort.h"
#include "foundation/unicode.h"

namespace {

using namespace vlx;

constexpr int32_t kRows = 10000;
constexpr int32_t kCells = 3;

void Build(TDoc& doc) {
    doc.Pars.Clear();
    doc.TableRows.Clear();
    for (int32_t& c : doc.StoryParCounts) c = 0;
    for (int32_t r = 0; r < kRows; ++r) {
        TTableRow* row = doc.TableRows.Add(std::make_unique<TTableRow>());
        row->CellCount = kCells;
        for (int32_t c = 0; c < kCells; ++c) row->Cells[c].RightEdge = (c + 1) * 2000;
        // A permutation of 0..kRows-1 (7919 and kRows have no common factor).
        const int32_t amount = (r * 7919) % kRows;
        for (int32_t c = 0; c < kCells; ++c) {
            TPar* p = doc.AddPar(kStoryMain);
            if (c == 1)
                p->AppendText(Utf8ToUtf16("$" + std::to_string(amount / 10) + "," + std::to_string(100 + amount % 10) +
                                          ".50"));
            else
                p->AppendText(u"item");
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
        doc->SortTableRows();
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
