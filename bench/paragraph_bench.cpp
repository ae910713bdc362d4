// Paragraph text and the shared format table: building a long paragraph with
// frequent formatting and resolving its runs, and find-or-append look-ups of
// character formats.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/paragraph.h"
#include "graphics/format_records.h"

namespace {

using namespace vlx;

constexpr int32_t kChars = 100000;
constexpr int32_t kEscapeEvery = 10;

// 100,000 characters with an escape every 10 characters. With
// restate set every other escape repeats the value in force, so that run
// resolution removes half of them and compacts the text.
void BuildParagraph(TPar& par, bool restate) {
    const std::u16string chunk = u"abcdefghij";
    for (int32_t i = 0; i < kChars / kEscapeEvery; ++i) {
        par.AppendText(chunk);
        const int32_t value = restate ? (i / 2) % 2 : i % 2 == 0;
        par.AppendCode(i % 3 == 0 ? kCharItalic : kCharBold, value);
    }
    par.AppendSpecialChar(kCharParEnd);
}

void BM_ParagraphBuildAndResolve(benchmark::State& state) {
    TDoc doc;
    const bool restate = state.range(0) != 0;
    for (auto _ : state) {
        TPar par(&doc);
        BuildParagraph(par, restate);
        par.ResolveRuns();
        benchmark::DoNotOptimize(par.Text->Size);
    }
    state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_ParagraphBuildAndResolve)->Arg(0)->Arg(1)->ArgName("restate");

void BM_ParagraphResolveOnly(benchmark::State& state) {
    TDoc doc;
    TPar built(&doc);
    BuildParagraph(built, false);
    for (auto _ : state) {
        state.PauseTiming();
        TPar par(&doc);
        par.Text->Assign(*built.Text);
        par.Length = built.Length;
        state.ResumeTiming();
        par.ResolveRuns();
        benchmark::DoNotOptimize(par.Flags);
    }
    state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_ParagraphResolveOnly);

void BM_ParagraphPlainText(benchmark::State& state) {
    TDoc doc;
    TPar par(&doc);
    BuildParagraph(par, false);
    par.ResolveRuns();
    for (auto _ : state) {
        const TPlainText text(par);
        benchmark::DoNotOptimize(text.Text);
    }
    state.SetItemsProcessed(state.iterations() * kChars);
}
BENCHMARK(BM_ParagraphPlainText);

// A million look-ups spread over 10,000 distinct formats; the first pass
// appends them, the rest find them.
void BM_FindOrAddCharFormat(benchmark::State& state) {
    constexpr int32_t kDistinct = 10000;
    constexpr int32_t kLookups = 1000000;
    std::vector<TCharFormat> formats(kDistinct, DefaultCharFormat());
    for (int32_t i = 0; i < kDistinct; ++i) {
        formats[size_t(i)][kCharSize] = 16 + i % 50;
        formats[size_t(i)][kCharColor] = i / 50;
        formats[size_t(i)][kCharBold] = i % 2;
    }
    std::mt19937 rng(7);
    std::vector<int32_t> order(kLookups);
    for (int32_t& x : order) x = int32_t(rng() % kDistinct);
    for (auto _ : state) {
        int64_t sum = 0;
        for (const int32_t i : order) sum += FindOrAddCharFormat(formats[size_t(i)]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_FindOrAddCharFormat)->Unit(benchmark::kMillisecond);

}  // namespace
