// Bookmarks in a long document: 10,000 paragraphs, a bookmark made at the
// start of each through the command entry (each command looks its name up
// first, as replacing a bookmark of the name asks), then every name looked
// up, without regard to case. Reports the time of each half.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "foundation/unicode.h"

namespace {

using namespace vlx;

constexpr int32_t kBookmarks = 10000;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_InsertAndLookUpBookmarks(benchmark::State& state) {
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < kBookmarks; ++i) names.push_back(Utf8ToUtf16("Mark_" + std::to_string(i)));
    double insert = 0;
    double lookUp = 0;
    int64_t found = 0;
    for (auto _ : state) {
        TDoc doc;
        bench::FillWithBoldPhraseParagraphs(doc, kBookmarks, true);
        auto start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < kBookmarks; ++i) {
            doc.Selection->Clear();
            doc.Caret = TDocPos{i, 0, 0, 0};
            doc.PerformCmdData(kCmdInsertBookmark, reinterpret_cast<intptr_t>(&names[size_t(i)]));
        }
        insert += Seconds(start);
        start = std::chrono::steady_clock::now();
        for (const std::u16string& name : names) {
            std::u16string upper = name;
            upper[0] = u'm';
            found += doc.BookmarkExists(upper) ? 1 : 0;
        }
        lookUp += Seconds(start);
    }
    if (found != int64_t(state.iterations()) * kBookmarks) state.SkipWithError("a bookmark was not found");
    state.counters["insert ms"] = insert * 1000 / double(state.iterations());
    state.counters["look-up ms"] = lookUp * 1000 / double(state.iterations());
}
BENCHMARK(BM_InsertAndLookUpBookmarks)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
