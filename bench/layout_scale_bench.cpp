// Layout at scale: documents read from RTF held in memory and laid out to
// the end, each at two sizes, so that the time per item side by side shows
// whether layout grows linearly with the document:
//   BM_TableRows      a table of 63 columns, 1,000 and 10,000 rows;
//   BM_Sections       10,000 and 100,000 sections of one line each;
//   BM_Footnotes      10,000 and 100,000 footnotes in one paragraph;
//   BM_OpenFootnotes  reading 50,000 such footnotes, without layout.
// Each reports the time of reading ("open ms") and of laying out ("layout
// ms"), each also as processor time ("cpu ms"), the page count, the layout
// time per item in microseconds and the memory that laying out adds per item
// ("layout bytes/item": the resident size after layout less that after
// reading, with the free heap given back first). Aims at the large size in a release
// build: each layout under 2 s, reading the footnotes under 1 s.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

#include "bench/bench_support.h"
#include "document/document.h"

namespace {

using namespace vlx;

const char* const kHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}";

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The process's processor time: on a machine shared with other work the
// clock's time also counts the time the process waited.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string TableRtf(int32_t rows) {
    std::string row = "\\trowd";
    for (int32_t c = 0; c < 63; ++c) row += "\\cellx" + std::to_string(150 * (c + 1));
    for (int32_t c = 0; c < 63; ++c) row += "\\intbl c" + std::to_string(c) + "\\cell";
    row += "\\row\n";
    std::string rtf = kHead;
    for (int32_t r = 0; r < rows; ++r) rtf += row;
    return rtf + "\\pard after\\par}";
}

std::string SectionsRtf(int32_t sections) {
    std::string rtf = kHead;
    for (int32_t s = 0; s < sections; ++s) rtf += "x\\sect ";
    return rtf + "end\\par}";
}

std::string FootnotesRtf(int32_t notes) {
    std::string rtf = kHead;
    for (int32_t n = 0; n < notes; ++n) rtf += "{\\fs20 t\\chftn{\\footnote\\pard\\plain\\chftn n}}";
    return rtf + "\\par}";
}

// Reads the document and, unless only reading is measured, lays it out to
// the end; counters per item.
void Measure(benchmark::State& state, const std::string& rtf, int32_t items, bool layOut) {
    double openSeconds = 0, openCpu = 0;
    double layoutSeconds = 0, layoutCpu = 0;
    double layoutBytes = 0;
    int32_t pages = 0;
    for (auto _ : state) {
        TDoc doc;
        auto start = std::chrono::steady_clock::now();
        double cpu = CpuSeconds();
        if (!OpenRtfInMemory(doc, rtf)) {
            state.SkipWithError("the document did not open");
            return;
        }
        openSeconds += Seconds(start);
        openCpu += CpuSeconds() - cpu;
        if (!layOut) continue;
        const size_t opened = bench::ResidentBytes();
        start = std::chrono::steady_clock::now();
        cpu = CpuSeconds();
        doc.PaginateToEnd();
        layoutSeconds += Seconds(start);
        layoutCpu += CpuSeconds() - cpu;
        pages = doc.PageCount();
        const size_t laidOut = bench::ResidentBytes();
        layoutBytes += laidOut > opened ? double(laidOut - opened) : 0;
    }
    const double runs = double(state.iterations());
    state.counters["open ms"] = openSeconds * 1000 / runs;
    state.counters["open cpu ms"] = openCpu * 1000 / runs;
    state.counters["open us/item"] = openSeconds * 1e6 / runs / items;
    if (!layOut) return;
    state.counters["layout ms"] = layoutSeconds * 1000 / runs;
    state.counters["layout cpu ms"] = layoutCpu * 1000 / runs;
    state.counters["layout us/item"] = layoutSeconds * 1e6 / runs / items;
    state.counters["pages"] = pages;
    state.counters["layout bytes/item"] = layoutBytes / runs / items;
}

void BM_TableRows(benchmark::State& state) {
    const int32_t rows = int32_t(state.range(0));
    Measure(state, TableRtf(rows), rows, true);
}
BENCHMARK(BM_TableRows)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Sections(benchmark::State& state) {
    const int32_t sections = int32_t(state.range(0));
    Measure(state, SectionsRtf(sections), sections, true);
}
BENCHMARK(BM_Sections)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Footnotes(benchmark::State& state) {
    const int32_t notes = int32_t(state.range(0));
    Measure(state, FootnotesRtf(notes), notes, true);
}
BENCHMARK(BM_Footnotes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenFootnotes(benchmark::State& state) {
    const int32_t notes = int32_t(state.range(0));
    Measure(state, FootnotesRtf(notes), notes, false);
}
BENCHMARK(BM_OpenFootnotes)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
