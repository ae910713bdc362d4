// Tables of contents: a document of 1,000 (and 10,000) headings, each
// followed by a body paragraph, laid out; a table of contents generated at
// its start through the command entry (entries, bookmarks, hyperlinks,
// page references, the page-reference update), then regenerated. Reports
// the time of each.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "bench/bench_support.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "document/field_instructions.h"

namespace {

using namespace vlx;

// Builds an RTF document in memory, opens and paginates it, then sends the same command twice:
// once to create the table and once, with Regenerate set, to rebuild it. Both runs share one
// document and one options object, so the second starts from what the first left behind. Clock
// readings around each command feed two sums that become the counters, while the time the
// benchmark library itself reports also covers opening and pagination.
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string HeadingsRtf(int32_t headings) {
    std::string rtf =
            "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1\\outlinelevel0\\b heading 1;}"
            "{\\s2\\outlinelevel1 heading 2;}}\\pard\\plain Contents follow.\\par";
    for (int32_t i = 0; i < headings; ++i) {
        // Headings 0, 3, 6 and so on get level 1, the two after each get level 2. Outline levels
        // count from 0, so heading 4 is written as \s2\outlinelevel1.
        const int32_t level = i % 3 == 0 ? 1 : 2;
        rtf += "\\pard\\plain\\s" + std::to_string(level) + "\\outlinelevel" + std::to_string(level - 1) +
               " Heading number " + std::to_string(i) + "\\par\\pard\\plain Body text of the section " +
               std::to_string(i) + ", long enough to take a line or two of the page.\\par";
    }
    return rtf + "}";
}

void BM_GenerateToc(benchmark::State& state) {
    const int32_t headings = int32_t(state.range(0));
    const std::string rtf = HeadingsRtf(headings);
    double generate = 0;
    double regenerate = 0;
    for (auto _ : state) {
        TDoc doc;
        if (!OpenRtfInMemory(doc, rtf)) {
            state.SkipWithError("the document did not open");
            return;
        }
        // Layout runs before the clock is read, so its cost stays out of the generate figure.
        doc.PaginateToEnd();
        doc.Caret = TDocPos{0, 0, 0, 0};
        TTOC_Options options;
        auto start = std::chrono::steady_clock::now();
        doc.PerformCmdData(kCmdGenerateToc, reinterpret_cast<intptr_t>(&options));
        generate += Seconds(start);
        doc.Caret = TDocPos{1, 0, 0, 0};
        options.Regenerate = true;
        start = std::chrono::steady_clock::now();
        doc.PerformCmdData(kCmdGenerateToc, reinterpret_cast<intptr_t>(&options));
        regenerate += Seconds(start);
    }
    state.counters["generate ms"] = generate * 1000 / double(state.iterations());
    state.counters["regenerate ms"] = regenerate * 1000 / double(state.iterations());
}
BENCHMARK(BM_GenerateToc)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
