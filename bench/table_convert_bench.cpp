// Converting between text and tables at scale: 10,000 tab-separated lines
// of four fields become a table of 10,000 rows as one step, that step is
// undone and redone, and the table becomes tab-separated text again.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "document/document.h"
#include "document/layout/table_row.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/table_convert.h"

namespace {

using namespace vlx;

// Each iteration works on its own document, and the framework's timer is paused while that
// document is built, checked and destroyed, so the reported time covers the conversion, or the
// undo and redo, alone. Build leaves the lines selected, and Convert turns that selection into a
// table within one operation. Convert is the measured work in the first benchmark and untimed
// preparation in the other two.
constexpr int32_t kLines = 10000;

// The lines, selected, then an empty paragraph.
std::unique_ptr<TDoc> Build() {
    auto owner = std::make_unique<TDoc>();
    TDoc& doc = *owner;
    // Whatever a new document starts with is removed, and the story counts are zeroed to match the
    // emptied paragraph list before AddPar fills it.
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
    // Paragraphs were appended directly, so their numbers and the table caches are brought up to
    // date before the selection refers to them.
    doc.RenumberParsFrom(0);
    doc.ClearTableCaches();
    // The selection stops before the last line's paragraph end and leaves the empty paragraph out.
    // A line has 23 text characters, three tabs and its end, 27 in all, so it ends at offset 26 of
    // paragraph 9999.
    doc.Selection->SetRange(0, 0, kLines - 1, doc.Par(kLines - 1)->Length - 1);
    return owner;
}

void Convert(TDoc& doc) {
    doc.BeginOperation(kUndoOperation);
    // Four columns, one row per line, split at character 9, the tab.
    TextToTable(doc, 4, kLines, 9);
    doc.EndOperation(doc.PopOperation());
}

void BM_TextToTable(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TDoc> doc = Build();
        state.ResumeTiming();
        Convert(*doc);
        state.PauseTiming();
        // Expects one row record per line; a mismatch marks the run as failed instead of reporting
        // a time.
        if (doc->TableRows.Count != kLines) state.SkipWithError("the table lacks rows");
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TextToTable)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TextToTableUndoRedo(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TDoc> doc = Build();
        // Converted while the timer is paused, so that Undo has a step to take back.
        Convert(*doc);
        state.ResumeTiming();
        doc->Undo(false);
        doc->Redo();
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TextToTableUndoRedo)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TableToText(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TDoc> doc = Build();
        Convert(*doc);
        // TableToText is given no position, so the caret is put at the start of the document,
        // where the table begins.
        doc->Selection->Clear();
        doc->Caret = TDocPos{0, 0, 0, 0};
        state.ResumeTiming();
        doc->BeginOperation(kUndoOperation);
        TableToText(*doc, 9);
        doc->EndOperation(doc->PopOperation());
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TableToText)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
