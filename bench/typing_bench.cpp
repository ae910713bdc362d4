// Typing at scale: 10,000 characters typed one by one through the command
// entry into a document of 1,000 paragraphs, each keystroke one undoable
// operation marked for the word grouping of undo, without layout. Reports
// the time per keystroke.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>

#include "bench/bench_support.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "document/layout/doc_form.h"
#include "document/paragraph.h"
#include "document/typing.h"
#include "editing/typing.h"
#include "graphics/format_attributes.h"

namespace {

using namespace vlx;

constexpr int32_t kParagraphs = 1000;
constexpr int32_t kKeystrokes = 10000;

void Build(TDoc& doc) { bench::FillWithBoldPhraseParagraphs(doc, kParagraphs, true); }

void BM_TypeTenThousandCharacters(benchmark::State& state) {
    const std::u16string_view words = u"lorem ipsum dolor sit amet, consectetur adipiscing elit. ";
    double seconds = 0;
    for (auto _ : state) {
        TDoc doc;
        Build(doc);
        TDocFormBase window(doc);
        doc.Form = &window;  // commands leave history entries
        // Typing goes on in a few places, as a writer moves about.
        std::mt19937 rng(7);
        doc.Caret = TDocPos{kParagraphs / 2, 10, 0, 0};
        TMemory key;
        const auto start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < kKeystrokes; ++i) {
            if (i % 500 == 0)
                doc.Caret = TDocPos{std::uniform_int_distribution<int32_t>(0, kParagraphs - 1)(rng), 3, 0, 0};
            const char16_t ch = words[size_t(i) % words.size()];
            key.SetSize(0);
            key.AppendWord(ch);
            const uint32_t before = doc.LastOperationId();
            doc.PerformCmdValue(kCmdTypeText, reinterpret_cast<intptr_t>(&key), 0);
            MarkTypedOperation(doc, before, ch);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(doc.Operations.Count);
        doc.Form = nullptr;
    }
    state.counters["us_per_keystroke"] = seconds / double(state.iterations()) / kKeystrokes * 1e6;
}
BENCHMARK(BM_TypeTenThousandCharacters)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
