// Style sheets whose styles form one long chain of base styles, each style
// based on the next, as a generated or hostile file may bring: opening them
// from RTF, and asking whether the chain's root may be based on its leaf.
// Both should grow linearly with the length of the chain; a sheet holds at
// most 32,767 styles, so the longest chain read is cut there.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench/bench_support.h"
#include "document/document.h"
#include "formats/open.h"
#include "graphics/style_sheets.h"

namespace {

using namespace vlx;

// n styles, style k based on style k + 1; the last sets the font size, every
// hundredth bold, every style its own space after, and a few paragraphs use
// the first styles.
std::string StyleChainRtf(int32_t n) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}{\\stylesheet{\\s0 Normal;}\n";
    for (int32_t k = 1; k <= n; ++k) {
        rtf += "{\\s" + std::to_string(k);
        if (k < n) rtf += "\\sbasedon" + std::to_string(k + 1);
        rtf += "\\snext" + std::to_string(k) + "\\sa" + std::to_string(k % 500);
        if (k == n) rtf += "\\fs28";
        if (k % 100 == 0) rtf += "\\b";
        rtf += " Chain style " + std::to_string(k) + ";}\n";
    }
    rtf += "}\n";
    for (int32_t k = 1; k <= 20; ++k) rtf += "\\pard\\plain\\s" + std::to_string(k) + " Styled text.\\par\n";
    return rtf + "}";
}

void BM_OpenStyleChain(benchmark::State& state) {
    const std::string rtf = StyleChainRtf(int32_t(state.range(0)));
    for (auto _ : state) {
        TDoc doc;
        if (!OpenRtfInMemory(doc, rtf)) {
            state.SkipWithError("the style chain did not open");
            return;
        }
        benchmark::DoNotOptimize(doc.Styles.Count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenStyleChain)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Whether the root of a chain may be based on its last style: every style
// of the chain derives from the root.
void BM_CanBaseChainRootOnItsLeaf(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    TStyleList sheet;
    for (int32_t k = 0; k < n; ++k) sheet.AddNewStyle(nullptr)->BaseStyle = k + 1 < n ? k + 1 : -1;
    for (auto _ : state) benchmark::DoNotOptimize(sheet.CanBaseOn(n - 1, 0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CanBaseChainRootOnItsLeaf)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace
