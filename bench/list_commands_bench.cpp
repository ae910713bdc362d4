// Lists on a long document: 10,000 paragraphs, every tenth starting with a
// number typed by hand. Applying a numbered list to the whole text (which
// takes the typed numbers away), then undoing it. Reports the time of each.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "document/document.h"
#include "document/lists.h"
#include "document/operations.h"
#include "document/paragraph.h"
#include "document/selection.h"
#include "editing/list_commands.h"

namespace {

using namespace vlx;

constexpr int32_t kParagraphs = 10000;

// The paragraphs are removed directly from the array, so the counts per story are set to zero by
// hand to match before AddPar fills the main story again.
void Build(TDoc& doc) {
    doc.InitNewDocument();
    doc.Pars.Clear();
    for (int32_t& c : doc.StoryParCounts) c = 0;
    for (int32_t i = 0; i < kParagraphs; ++i) {
        TPar* par = doc.AddPar(kStoryMain);
        // Paragraphs 0, 10, 20 and so on, 1,000 in all.
        if (i % 10 == 0) par->AppendText(u"12. ");
        par->AppendText(u"An item of the list with a few words");
        par->AppendSpecialChar(kCharParEnd);
    }
    doc.SectionsChanged();
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_ApplyListToWholeDocument(benchmark::State& state) {
    double apply = 0;
    double undo = 0;
    // Each iteration needs a fresh document. Building it falls outside the two clocked spans but
    // inside the benchmark's own time, so the counters are the figures to read.
    for (auto _ : state) {
        TDoc doc;
        Build(doc);
        std::unique_ptr<TAutoList> made = CreateAutoList();
        made->SingleLevel = 1;
        // The length is given because the text starts with a zero unit, which would otherwise end
        // the string; that unit marks where the number of level 0 goes, before the full stop.
        made->Levels[0].NumberText = std::u16string(u"\x0000.", 2);
        TAutoList& list = *doc.AutoLists.Add(std::move(made));
        doc.Selection->Clear();
        MakeDocRange(0, 0, doc.Pars.Count - 1, doc.Par(doc.Pars.Count - 1)->Length, *doc.Selection->GetRange(0));
        auto start = std::chrono::steady_clock::now();
        // The whole change is one operation, which the single Undo below takes back.
        doc.BeginOperation(kUndoLists);
        ApplyList(doc, list);
        doc.EndOperation(doc.PopOperation());
        // Renumbering is counted in both times.
        doc.RenumberLists();
        apply += Seconds(start);
        start = std::chrono::steady_clock::now();
        doc.Undo(false);
        doc.RenumberLists();
        undo += Seconds(start);
    }
    state.counters["apply_ms"] = apply * 1000 / double(state.iterations());
    state.counters["undo_ms"] = undo * 1000 / double(state.iterations());
}
BENCHMARK(BM_ApplyListToWholeDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
