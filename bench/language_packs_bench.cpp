// Parsing a language pack's "General.txt" at start-up: a full translation
// (2,345 texts, as many as the program has ids for) and a hostile file of the
// largest size read, one short entry repeated.

#include <benchmark/benchmark.h>

#include <span>
#include <string>

#include "foundation/language_packs.h"
#include "foundation/ui_texts.h"

namespace {

std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

void BM_GeneralTextFullTranslation(benchmark::State& state) {
    std::string text = "\xEF\xBB\xBF; a translation\n\n";
    for (int32_t id = 100; id < 100 + 2345; ++id)
        text += std::to_string(id) + "\tDie [b]\xC3\xBC" "bersetzte[b] Meldung Nummer " + std::to_string(id) +
                " mit \"%s\" und[br]einer zweiten Zeile.\n\n";
    int32_t replaced = 0;
    for (auto _ : state) replaced = vlx::ApplyPackTexts(Bytes(text));
    state.counters["cells"] = replaced;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    vlx::CloseLanguagePack();
}
BENCHMARK(BM_GeneralTextFullTranslation);

void BM_GeneralTextRepeatedEntry(benchmark::State& state) {
    std::string text;
    while (text.size() < (16u << 20) - 16) text += "100\tx\n\n";
    for (auto _ : state) benchmark::DoNotOptimize(vlx::ApplyPackTexts(Bytes(text)));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    vlx::CloseLanguagePack();
}
BENCHMARK(BM_GeneralTextRepeatedEntry)->Unit(benchmark::kMillisecond);

}  // namespace
