// Converting between text and tables at scale: 10,000 tab-separated lines
// of four fields become a table of 10,000 rows as one step (then undone and
// redone), and the table becomes tab-separated text again.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"

namespace {

using namespace vlx;

constexpr int32_t kLines = 10000;

void Build(TDoc& doc) {
    doc.Pars.Clear();
    doc.TableRows.Clear();
    for (int32_t& c : doc.StoryParCounts) c = 0;
    for (int32_t r = 0; r < kLines; ++r) {
        TPar* p = doc.AddPar(kStoryMain);
        p->AppendText(u"north");
        p->AppendSpecialChar(kCharTab);
        p->AppendText(u"12.5");
        p->AppendSpecialChar(kCharTab);
        p->AppendText(u"east");
        p->AppendSpecialChar(kCharTab);
        p->AppendText(u"2026-12-15");
        p->AppendSpecialChar(kCharParEnd);
    }
    TPar* after = doc.AddPar(kStoryMain);
    after->AppendSpecialChar(kCharParEnd);
    doc.RenumberParsFrom(0);
    doc.ClearTableCaches();
    doc.Selection->SetRange(0, 0, kLines - 1, doc.Par(kLines - 1)->Length - 1);
}

void BM_TextToTable(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TDoc doc;
        Build(doc);
        state.ResumeTiming();
        doc.BeginOperation(kUndoOperation);
        doc.TextToTable(4, kLines, 9);
        doc.EndOperation(doc.PopOperation());
        state.PauseTiming();
        if (doc.TableRows.Count != kLines) state.SkipWithError("the table lacks rows");
        state.ResumeTiming();
        doc.Undo(false);
        doc.Redo();
    }
}
BENCHMARK(BM_TextToTable)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TableToText(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TDoc doc;
        Build(doc);
        doc.BeginOperation(kUndoOperation);
        doc.TextToTable(4, kLines, 9);
        doc.EndOperation(doc.PopOperation());
        doc.Selection->Clear();
        doc.Caret = TDocPos{0, 0, 0, 0};
        state.ResumeTiming();
        doc.BeginOperation(kUndoOperation);
        doc.TableToText(9);
        doc.EndOperation(doc.PopOperation());
    }
}
BENCHMARK(BM_TableToText)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
