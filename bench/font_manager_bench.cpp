// Speed of the font manager on the hot path of line measuring: a document of
// 100,000 characters in runs of 50 distinct formats; for each run the shared
// font is selected, then the advance of every character is taken. Measured
// with warm caches (the layout's steady state) and from a fresh manager
// (first layout after start-up or a change of the installed fonts).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/font_manager.h"
#include "graphics/format_records.h"

namespace {

using namespace vlx;

struct TRun {
    int32_t Format;  // index into the formats
    std::u16string Text;
};

struct TDocumentText {
    std::vector<TCharFormat> Formats;
    std::vector<int32_t> Heights;
    std::vector<TRun> Runs;
};

TDocumentText MakeDocument(TFontManager& m) {
    const char16_t* faces[] = {u"Liberation Serif", u"Liberation Sans", u"Carlito", u"DejaVu Sans", u"Caladea"};
    const int32_t sizes[] = {18, 20, 24, 28, 36};  // half points
    TDocumentText d;
    for (int32_t i = 0; i < 50; ++i) {
        TCharFormat f = DefaultCharFormat();
        f[kCharFont] = int32_t(m.FindRegFont(faces[i % 5], 1)->Handle);
        f[kCharSize] = sizes[(i / 5) % 5];
        f[kCharBold] = (i / 25) & 1;
        f[kCharItalic] = (i / 10) & 1;
        d.Formats.push_back(f);
        // Layout measures with fonts sixteen times their screen size.
        d.Heights.push_back(-(f[kCharSize] * 96 * 16 + 72) / 144);
    }
    const std::u16string words[] = {u"the ",    u"layout ",     u"measures ",
                                    u"every ",  u"line ",       u"of ",
                                    u"text, ",  u"caf\u00e9 ",  u"\u0416\u0438\u0437\u043d\u044c ",
                                    u"\u2014 ", u"na\u00efve ", u"quickly. "};
    std::mt19937 rng(2024);
    size_t total = 0;
    while (total < 100000) {
        TRun run{int32_t(rng() % 50), {}};
        const size_t length = 20 + rng() % 180;
        while (run.Text.size() < length) run.Text += words[rng() % std::size(words)];
        run.Text.resize(std::min(length, 100000 - total));
        total += run.Text.size();
        d.Runs.push_back(std::move(run));
    }
    return d;
}

int64_t MeasureDocument(TFontManager& m, const TDocumentText& d) {
    int64_t width = 0;
    for (const TRun& run : d.Runs) {
        TSharedFont* font = m.SelectFont(d.Formats[size_t(run.Format)], d.Heights[size_t(run.Format)]);
        for (char16_t c : run.Text) width += font->CharWidth(c);
    }
    return width;
}

void BM_SharedFontsAndAdvancesWarm(benchmark::State& state) {
    TFontManager& m = FontManager();
    const TDocumentText d = MakeDocument(m);
    MeasureDocument(m, d);
    for (auto _ : state) benchmark::DoNotOptimize(MeasureDocument(m, d));
    state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(BM_SharedFontsAndAdvancesWarm)->Unit(benchmark::kMillisecond);

void BM_SharedFontsAndAdvancesCold(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto m = std::make_unique<TFontManager>();
        const TDocumentText d = MakeDocument(*m);
        state.ResumeTiming();
        benchmark::DoNotOptimize(MeasureDocument(*m, d));
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(BM_SharedFontsAndAdvancesCold)->Unit(benchmark::kMillisecond);

}  // namespace
