// Throughput of the locale services on the paths that run per character or
// per comparison: code-page conversion of text runs and sorting comparisons.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/locale/nls.h"

namespace {

void BM_MultiByteToWideChar1252(benchmark::State& state) {
    std::string text;
    // The literal is split because a hex escape takes in every hex digit that follows, and the 'e'
    // after \xDF would become part of it.
    for (int i = 0; text.size() < 65536; ++i)
        text += "Stra\xDF"
                "e und Caf\xE9 \x80 100, ";
    // Code page 1252 has one byte per character, so one unit per byte is enough room.
    std::u16string out(text.size(), u'\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(
                MultiByteToWideChar(1252, 0, text.data(), int(text.size()), out.data(), int(out.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MultiByteToWideChar1252);

void BM_WideCharToMultiByte932(benchmark::State& state) {
    std::u16string text;
    while (text.size() < 32768) text += u"日本語のテキスト、ABC。";
    // Code page 932 uses at most two bytes for a character.
    std::string out(text.size() * 2, '\0');
    for (auto _ : state)
        benchmark::DoNotOptimize(WideCharToMultiByte(932, 0, text.data(), int(text.size()), out.data(), int(out.size()),
                                                     nullptr, nullptr));
    // Items here are UTF-16 units of the input, not bytes written.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_WideCharToMultiByte932);

// Converting a single unit shows the fixed cost of a call, which the long runs above hide.
void BM_WideCharToMultiByteOneUnit(benchmark::State& state) {
    char out[2];
    for (auto _ : state) benchmark::DoNotOptimize(WideCharToMultiByte(1252, 0, u"\u00e9", 1, out, 2, nullptr, nullptr));
}
BENCHMARK(BM_WideCharToMultiByteOneUnit);

void BM_CompareStringW(benchmark::State& state) {
    // Umlaut and case aside, both strings start with the same five letters, so the base letters
    // first differ at the sixth place, a space against an 's'.
    const std::u16string a = u"\u00c4pfel und Birnen", b = u"Apfelsaft";
    for (auto _ : state)
        benchmark::DoNotOptimize(CompareStringW(0x0407, NORM_IGNORECASE | SORT_STRINGSORT, a.data(), int(a.size()),
                                                b.data(), int(b.size())));
}
BENCHMARK(BM_CompareStringW);

void BM_GetLocaleInfoW(benchmark::State& state) {
    // The separator depends on the user's locale, and so may the time.
    char16_t out[8];
    for (auto _ : state) benchmark::DoNotOptimize(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, out, 8));
}
BENCHMARK(BM_GetLocaleInfoW);

}  // namespace
