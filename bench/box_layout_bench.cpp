// Box layout: filling the pages of a generated document of about 1,000
// pages (mixed paragraphs with keep rules and widow control, footnotes,
// tables with header rows, merges and row heights, page, column and section
// breaks) through pagination and text-box filling, reported as pages per
// second: once with the paragraphs already formatted, as a document that
// has been shown is (each run lays every page anew), and once formatting
// every paragraph's lines as well.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "document/document.h"
#include "tests/support/layout_documents.h"
#include "tests/support/page_filler.h"

namespace {

using namespace vlx;

// Blocks of the generated document; about 1,000 pages of Letter size.
constexpr int32_t kBlocks = 2000;

TDoc& Document() {
    static TDoc* doc = [] {
        auto* d = new TDoc;
        std::mt19937 random(25);
        const std::string rtf = MixedDocumentRtf([&random] { return uint32_t(random()); }, kBlocks, false);
        if (!OpenRtfInMemory(*d, rtf)) std::abort();
        return d;
    }();
    return *doc;
}

void BM_FillPages(benchmark::State& state) {
    TDoc& doc = Document();
    TPageFiller filler(doc);
    filler.Fill();  // formats every paragraph once
    int64_t pages = 0;
    for (auto _ : state) {
        pages += filler.Fill();
        benchmark::DoNotOptimize(filler.Pages().data());
    }
    state.counters["pages"] = double(filler.Pages().size());
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillPages)->Unit(benchmark::kMillisecond);

void BM_FormatAndFillPages(benchmark::State& state) {
    TDoc& doc = Document();
    TPageFiller filler(doc);
    int64_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        filler.Clear();
        doc.DiscardLines();
        state.ResumeTiming();
        pages += filler.Fill();
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FormatAndFillPages)->Unit(benchmark::kMillisecond);

}  // namespace
