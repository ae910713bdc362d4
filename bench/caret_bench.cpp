// Words, sentences and statistics at scale: the statistics of a long
// document with long paragraphs, and the background count of one
// paragraph, as the status bar's pass runs it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "document/document.h"
#include "document/paragraph.h"
#include "document/statistics.h"

namespace {

using namespace vlx;

// n paragraphs of about 60 words and 6 sentences each.
void BuildText(TDoc& doc, int32_t n) {
    std::u16string text;
    for (int32_t s = 0; s < 6; ++s) text += u"The quick brown fox jumps over the lazy dog, and then it runs away. ";
    doc.Par(0)->AppendText(text);
    doc.Par(0)->AppendSpecialChar(kCharParEnd);
    for (int32_t i = 1; i < n; ++i) {
        TPar* par = doc.AddPar(kStoryMain);
        par->AppendText(text);
        par->AppendSpecialChar(kCharParEnd);
    }
}

void BM_StatisticsOfTheDocument(benchmark::State& state) {
    TDoc doc;
    BuildText(doc, int32_t(state.range(0)));
    DocStatistics stats;
    for (auto _ : state) {
        doc.Statistics(false, stats);
        benchmark::DoNotOptimize(stats.Words);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StatisticsOfTheDocument)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_BackgroundCountOfOneParagraph(benchmark::State& state) {
    TDoc doc;
    BuildText(doc, 1);
    doc.PushState(kStateStatisticsBackground);
    doc.SelectRange(0, 0, kSelectSilent, kParEndOffset, 0);
    DocStatistics stats;
    for (auto _ : state) {
        doc.Statistics(false, stats);
        benchmark::DoNotOptimize(stats.Words);
    }
    doc.PopState();
}
BENCHMARK(BM_BackgroundCountOfOneParagraph)->Unit(benchmark::kMicrosecond);

}  // namespace
