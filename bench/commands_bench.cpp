// The command state of the interface: every command of the default command
// bars and of the main menu asked whether it is available and checked, as one refresh pass asks
// them, on a document of 1,000 pages (46,000 paragraphs) with 100 paragraphs
// selected (aim: under 1 ms a pass); and the names and hints of 1,000
// commands (aim: under 0.2 ms for the names).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "document/document.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/framework/menus.h"
#include "ui/shell/command_menus.h"
#include "ui/shell/command_names.h"
#include "ui/shell/commands.h"
#include "ui/shell/toolbar_settings.h"

namespace {

using namespace vlx;

// The commands of the built-in command bars of both layouts and of the main
// menu, each once, in the order a refresh pass meets them.
std::vector<int32_t> RefreshedCommands() {
    std::vector<int32_t> ids;
    std::set<int32_t> seen;
    auto add = [&](int32_t id) {
        if (id > 0 && seen.insert(id).second) ids.push_back(id);
    };
    for (const bool classic : {false, true})
        for (int32_t bar = 0; bar < kCommandBarCount; ++bar)
            for (const int32_t id : DefaultBarList(bar, classic)) add(id);
    TMainMenu menu(nullptr);
    LoadMenuText(&menu, "MAIN", ProgramMenuSources());
    std::function<void(const TMenuItem&)> walk = [&](const TMenuItem& item) {
        add(item.CommandId);
        for (const TMenuItem* child : item.Items) walk(*child);
    };
    walk(*menu.Items);
    return ids;
}

const std::vector<int32_t>& BarAndMenuCommands() {
    static const std::vector<int32_t> ids = RefreshedCommands();
    return ids;
}

struct TBigDoc {
    TDoc Doc;
    TBigDoc() {
        bench::FillWithBoldPhraseParagraphs(Doc, bench::kBoldPhraseParagraphsPerPage * 1000, true);
        Doc.SelectRange(2000, 0, 0, 3, 2099);
        ActivateDocument(&Doc);
    }
    ~TBigDoc() { ActivateDocument(nullptr); }
};

void BM_RefreshPassOfTheBars(benchmark::State& state) {
    TBigDoc big;
    TCommandManager& manager = CommandManager();
    int64_t enabled = 0;
    const std::vector<int32_t>& ids = BarAndMenuCommands();
    for (auto _ : state) {
        const TUiRefreshPass pass;
        for (int32_t id : ids) {
            enabled += manager.IsCommandEnabled(id) ? 1 : 0;
            enabled += manager.IsCommandChecked(id);
        }
    }
    benchmark::DoNotOptimize(enabled);
    state.counters["commands"] = double(ids.size());
}
BENCHMARK(BM_RefreshPassOfTheBars)->Unit(benchmark::kMicrosecond);

std::vector<int32_t> ThousandIds() {
    std::vector<int32_t> ids;
    const std::vector<int32_t>& known = BarAndMenuCommands();
    for (size_t i = 0; ids.size() < 1000; ++i) ids.push_back(known[i % known.size()] + int32_t(i / known.size()));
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
