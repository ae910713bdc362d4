// Box layout: building the pages of a generated document of about 500
// pages (mixed paragraphs with keep rules and widow control, footnotes,
// tables with header rows, merges and row heights, page, column and section
// breaks) with the layout driver, reported as pages per
// second: once with the paragraphs already formatted, as a document that
// has been shown is (each run lays every page anew), and once formatting
// every paragraph's lines as well. BM_ShapesInMergedRows lays out rows of
// 63 cells merged down the table, each cell anchoring a floating rule:
// each rule placed lays its page out again, so every cell of the page asks
// for the shapes anchored in it hundreds of times.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "bench/bench_support.h"
#include "document/document.h"
#include "tests/support/layout_documents.h"

namespace {

using namespace vlx;

// Blocks of the generated document; about 500 pages of Letter size.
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

// Every page built again from the first.
int32_t Paginate(TDoc& doc) {
    doc.Paginate(0, 0x7FFFFFFF);
    return doc.PageCount();
}

void BM_FillPages(benchmark::State& state) {
    TDoc& doc = Document();
    Paginate(doc);  // formats every paragraph once
    int64_t pages = 0;
    for (auto _ : state) {
        pages += Paginate(doc);
        benchmark::DoNotOptimize(doc.Pages.begin());
    }
    state.counters["pages"] = double(doc.PageCount());
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillPages)->Unit(benchmark::kMillisecond);

void BM_FormatAndFillPages(benchmark::State& state) {
    TDoc& doc = Document();
    int64_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc.FreeLayout();
        state.ResumeTiming();
        pages += Paginate(doc);
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FormatAndFillPages)->Unit(benchmark::kMillisecond);

std::string ShapesInMergedRowsRtf(int32_t rows) {
    const std::string shape =
            "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright100\\shpbottom100\\shpwr2"
            "{\\sp{\\sn posrelh}{\\sv 8}}{\\sp{\\sn posrelv}{\\sv 8}}{\\sp{\\sn fHorizRule}{\\sv 1}}}}";
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard before\\par ";
    for (int32_t r = 0; r < rows; ++r) {
        rtf += r == 0 ? "\\trowd\\trhdr\\trkeep\\trrh-200" : "\\trowd\\trkeep\\trrh-200";
        for (int32_t c = 0; c < 63; ++c)
            rtf += std::string(r == 0 ? "\\clvmgf" : "\\clvmrg") + "\\cellx" + std::to_string(150 * (c + 1));
        for (int32_t c = 0; c < 63; ++c) rtf += "\\pard\\intbl " + shape + "\\par \\cell ";
        rtf += "\\row\n";
    }
    return rtf + "\\pard after\\par}";
}

void BM_ShapesInMergedRows(benchmark::State& state) {
    TDoc doc;
    if (!OpenRtfInMemory(doc, ShapesInMergedRowsRtf(6))) {
        state.SkipWithError("the document did not open");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        doc.FreeLayout();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Paginate(doc));
    }
    state.counters["pages"] = double(doc.PageCount());
    state.counters["shapes"] = double(doc.Shapes.Count);
}
BENCHMARK(BM_ShapesInMergedRows)->Unit(benchmark::kMillisecond);

}  // namespace
