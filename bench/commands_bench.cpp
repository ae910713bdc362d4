// The command state of the interface: every command of the default command
// bars asked whether it is available and checked, as one refresh pass asks
// them, on a document of 1,000 pages (5,000 paragraphs) with 100 paragraphs
// selected (aim: under 1 ms a pass); and the names and hints of 1,000
// commands (aim: under 0.2 ms for the names).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "document/document.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/command_names.h"
#include "ui/shell/commands.h"

namespace {

using namespace vlx;

// The default command bars' commands.
const std::vector<int32_t> kBarCommands = {
        100,   120,   180,   1260,  200,    300,    240,   260,   290,   280,   125,   265,   12310, 123,   231,
        232,   230,   202,   220,   1311,   1312,   233,   3840,  3860,  3640,  3420,  3340,  3360,  3200,  3740,
        8050,  3920,  3500,  3680,  3925,   3745,   5250,  4040,  3930,  3931,  3880,  3900,  4500,  6400,  3440,
        3445,  3460,  3480,  3485,  212100, 212200, 12120, 12140, 12160, 12170, 704,   705,   702,   12180, 12200,
        12380, 12400, 12215, 12210, 12150,  12171,  12360, 12340, 12240, 12220, 12020, 12040, 12320, 12000, 209050,
        9080,  9081,  9082,  9083,  9320,   9321,   9322,  9120,  9100,  9170,  9235,  9180,  9200,  9220,  9300,
        9270,  9271,  9272,  9310,  9020,   9040,   9260,  9285,  9000,  3580,  3540,  3560,  3620,  3600,  15600,
        5050,  4540,  4531,  15900, 3520,   4600,   5300,  5295,  5051,  5052,  3630,  5000,  3590,  15750, 5100,
        3595,  6000,  7000,  6500,  7200,   6060,   6065,  6020,  8120,  90400, 90000, 90020, 90040, 8125,  8110,
        800,   12440, 870,   850,   863,    600,    880,   890,   1200,  4120,  4546,  4547,  4548,  4541,  4545,
        4550,  4555,  4560,  4565,  4561,   4601,   4650,  4640,  4645,  4620,  4655,  4630,  16000, 15950, 16100,
        16170, 16110, 15940, 16180, 16111,  16150,  16156, 16155, 16190, 16112, 16160, 16113};

struct TBigDoc {
    TDoc Doc;
    TBigDoc() {
        bench::FillWithBoldPhraseParagraphs(Doc, 5000, true);
        Doc.SelectRange(2000, 0, 0, 3, 2099);
        ActivateDocument(&Doc);
    }
    ~TBigDoc() { ActivateDocument(nullptr); }
};

void BM_RefreshPassOfTheBars(benchmark::State& state) {
    TBigDoc big;
    TCommandManager& manager = CommandManager();
    int64_t enabled = 0;
    for (auto _ : state) {
        const TUiRefreshPass pass;
        for (int32_t id : kBarCommands) {
            enabled += manager.IsCommandEnabled(id) ? 1 : 0;
            enabled += manager.IsCommandChecked(id);
        }
    }
    benchmark::DoNotOptimize(enabled);
    state.counters["commands"] = double(kBarCommands.size());
}
BENCHMARK(BM_RefreshPassOfTheBars)->Unit(benchmark::kMicrosecond);

std::vector<int32_t> ThousandIds() {
    std::vector<int32_t> ids;
    for (size_t i = 0; ids.size() < 1000; ++i)
        ids.push_back(kBarCommands[i % kBarCommands.size()] + int32_t(i / kBarCommands.size()));
    return ids;
}

void BM_NamesOfAThousandCommands(benchmark::State& state) {
    const std::vector<int32_t> ids = ThousandIds();
    (void)CommandNames();
    size_t length = 0;
    for (auto _ : state)
        for (int32_t id : ids) length += CommandNames().Find(id).size();
    benchmark::DoNotOptimize(length);
}
BENCHMARK(BM_NamesOfAThousandCommands)->Unit(benchmark::kMicrosecond);

void BM_HintsOfAThousandCommands(benchmark::State& state) {
    TBigDoc big;
    const std::vector<int32_t> ids = ThousandIds();
    size_t length = 0;
    for (auto _ : state) {
        const TUiRefreshPass pass;
        for (int32_t id : ids) length += BuildCommandHint(id).size();
    }
    benchmark::DoNotOptimize(length);
}
BENCHMARK(BM_HintsOfAThousandCommands)->Unit(benchmark::kMicrosecond);

}  // namespace
