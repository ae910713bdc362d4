// Measuring laid-out lines for the screen: every line of a few hundred
// paragraphs measured again at a new zoom (the second fill with the zoomed
// fonts and the rounding spread), and character x and hit tests on measured
// lines. The allocations counter shows that measuring allocates nothing
// once the scratch blocks have grown.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/allocation_counter.h"
#include "document/document.h"
#include "document/layout/line.h"
#include "document/paragraph.h"

namespace {

using namespace vlx;

constexpr int32_t kParagraphs = 300;

// A document of justified and left-aligned paragraphs, laid out.
TDoc& LaidOutDoc() {
    static TDoc* doc = [] {
        auto* d = new TDoc;
        const std::u16string text =
                u"Lines are measured a second time with the zoomed fonts, and the whole-pixel widths are nudged "
                u"so that every character stays near its layout position, whatever the zoom. ";
        for (int32_t i = 0; i < kParagraphs; ++i) {
            TPar* par = i == 0 ? d->Par(0) : d->AddPar(kStoryMain);
            par->AppendText(text.substr(0, text.size() - size_t(i % 40)));
            par->AppendSpecialChar(kCharParEnd);
            par->Format.Alignment = int8_t(i % 2 == 0 ? 3 : 0);
            par->Reformat(true, 6000);
        }
        return d;
    }();
    return *doc;
}

int64_t MeasureAll(TDoc& doc) {
    int64_t lines = 0;
    for (int32_t p = 0; p < doc.Pars.Count; ++p) {
        TPar& par = *doc.Par(p);
        for (int32_t i = 0; i < par.LineCount(); ++i, ++lines) par.LineAt(i)->Measure();
    }
    return lines;
}

void BM_MeasureLinesAtANewZoom(benchmark::State& state) {
    TDoc& doc = LaidOutDoc();
    for (const int32_t zoom : {150, 100}) {  // warm up both zooms
        doc.SetZoom(zoom);
        MeasureAll(doc);
    }
    const int64_t before = vlx::bench::CountedAllocations();
    int64_t lines = 0;
    bool high = false;
    for (auto _ : state) {
        // Another zoom pair re-keys every paragraph's widths.
        high = !high;
        doc.Zoom = doc.LayoutZoom = high ? 150 : 100;
        vlx::bench::SetCountingAllocations(true);
        lines += MeasureAll(doc);
        vlx::bench::SetCountingAllocations(false);
    }
    state.SetItemsProcessed(lines);
    state.counters["lines"] = benchmark::Counter(double(lines), benchmark::Counter::kIsRate);
    state.counters["allocations"] = benchmark::Counter(double(vlx::bench::CountedAllocations() - before));
}
BENCHMARK(BM_MeasureLinesAtANewZoom)->Unit(benchmark::kMillisecond);

void BM_HitTestMeasuredLines(benchmark::State& state) {
    TDoc& doc = LaidOutDoc();
    doc.SetZoom(150);
    MeasureAll(doc);
    int64_t tests = 0;
    int64_t sum = 0;
    for (auto _ : state) {
        for (int32_t p = 0; p < doc.Pars.Count; ++p) {
            TPar& par = *doc.Par(p);
            for (int32_t i = 0; i < par.LineCount(); ++i, ++tests) {
                TLine& line = *par.LineAt(i);
                sum += line.CharAtX(line.CharX(line.Count / 2) + 1);
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(tests);
}
BENCHMARK(BM_HitTestMeasuredLines)->Unit(benchmark::kMillisecond);

}  // namespace
