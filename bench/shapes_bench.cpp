// Floating shapes in layout: building the pages of a 100-page document whose
// every page holds a floating picture that the text wraps around, square
// and tight (by an octagonal wrap polygon), against the same document
// without shapes. Once with the paragraphs formatted before, as in a
// document that has been shown (each run lays every page anew, and the
// lines beside a shape again), and once formatting every paragraph's lines
// as well. Reported as pages per second, with the pages and the shapes that
// found a page.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "bench/bench_support.h"
#include "document/document.h"
#include "document/layout/shape.h"
#include "tests/support/layout_documents.h"

namespace {

using namespace vlx;

constexpr int32_t kPages = 100;

// The document for a wrap type (0: without shapes), opened once and kept
// to the end of the process (freed by no static destructor, which may run
// after the program's own statics are gone).
TDoc& Document(int32_t wrapType) {
    static std::map<int32_t, TDoc*> docs;
    TDoc*& doc = docs[wrapType];
    if (!doc) {
        doc = new TDoc;
        if (!OpenRtfInMemory(*doc, FloatingShapePagesRtf(kPages, wrapType))) std::abort();
    }
    return *doc;
}

void BM_PaginateWithShapes(benchmark::State& state) {
    TDoc& doc = Document(int32_t(state.range(0)));
    doc.Paginate(0, 0x7FFFFFFF);  // formats every paragraph once
    int64_t pages = 0;
    for (auto _ : state) {
        doc.Paginate(0, 0x7FFFFFFF);
        pages += doc.PageCount();
        benchmark::DoNotOptimize(doc.Pages.begin());
    }
    int32_t placed = 0;
    for (const TShape* shape : doc.Shapes) placed += shape->Page != nullptr;
    state.counters["pages"] = double(doc.PageCount());
    state.counters["shapes"] = double(placed);
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
// 0 no shapes, 2 square wrap, 4 tight wrap.
BENCHMARK(BM_PaginateWithShapes)->ArgName("wrap")->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_FormatAndPaginateWithShapes(benchmark::State& state) {
    TDoc& doc = Document(int32_t(state.range(0)));
    int64_t pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc.FreeLayout();
        state.ResumeTiming();
        doc.Paginate(0, 0x7FFFFFFF);
        pages += doc.PageCount();
    }
    state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FormatAndPaginateWithShapes)->ArgName("wrap")->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
