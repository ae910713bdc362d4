// Generating an index of 5,000 entries (1,250 texts, two levels, four
// entries each) spread over 250 paragraphs of about 50 pages: laying the
// document out, sorting, grouping and inserting the index, and laying it
// out again until the pages are stable, as one operation.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "document/document.h"
#include "document/operations.h"
#include "editing/index_generation.h"

namespace {

using namespace vlx;

constexpr int32_t kEntries = 5000;
constexpr int32_t kParagraphs = 250;

std::string IndexedRtf() {
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
    for (int32_t p = 0; p < kParagraphs; ++p) {
        rtf += "\\pard\\sa240 ";
        for (int32_t k = 0; k < kEntries / kParagraphs; ++k) {
            const int32_t n = (p * (kEntries / kParagraphs) + k) * 7919 % (kEntries / 4);
            rtf += "word" + std::to_string(k) + " {\\field{\\*\\fldinst XE \"term" + std::to_string(n) + ":sub" +
                   std::to_string(n % 5) + "\"}} ";
        }
        rtf += "\\par\n";
    }
    return rtf + "\\pard\\par}";
}

void BM_GenerateIndexOfFiveThousandEntries(benchmark::State& state) {
    static const std::string rtf = IndexedRtf();
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<TDoc>();
        OpenRtfInMemory(*doc, rtf);
        doc->PaginateToEnd();
        doc->Selection->Clear();
        doc->Caret = TDocPos{doc->StoryLastPar(kStoryMain), 0, 0, 0};
        state.ResumeTiming();
        doc->BeginOperation(kUndoOperation);
        GenerateIndexCommand(*doc, u"INDEX \\h \"A\"");
        doc->EndOperation(doc->PopOperation());
        state.counters["paragraphs"] = doc->Pars.Count;
        state.counters["pages"] = doc->PageCount();
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GenerateIndexOfFiveThousandEntries)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
