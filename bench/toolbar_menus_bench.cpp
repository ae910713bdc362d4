// The quick tables gallery on the headless display with 30 table files
// (copies of a real table document): the first opening renders every
// preview; opening it again with the folder unchanged reuses them (aim:
// under 5 ms).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "ui/framework/menus.h"
#include "ui/shell/toolbar_menus.h"

namespace vlx {
namespace {

namespace fs = std::filesystem;

fs::path MakeTablesFolder() {
    const fs::path folder = fs::temp_directory_path() / "vlx-quick-tables-bench";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path source = fs::path(VLX_BENCH_CORPUS) / "rtf" / "pandoc__table_error_codes.rtf";
    for (int i = 0; i < 30; ++i) fs::copy_file(source, folder / ("Table " + std::to_string(i) + ".rtf"));
    return folder;
}

void BM_QuickTablesFirstOpening(benchmark::State& state) {
    const fs::path folder = MakeTablesFolder();
    for (auto _ : state) {
        TToolbarManager& m = ToolbarManager();
        m.TablesFolder = folder.u16string();
        m.WorkArea = RECT{0, 0, 1920, 1080};
        m.FillMenu(m.MenuFor(15900), 15900);
        benchmark::DoNotOptimize(m.QuickTablePreviews.data());
        state.PauseTiming();
        FreeToolbarManager();
        state.ResumeTiming();
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_QuickTablesFirstOpening)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_QuickTablesOpeningAgain(benchmark::State& state) {
    const fs::path folder = MakeTablesFolder();
    TToolbarManager& m = ToolbarManager();
    m.TablesFolder = folder.u16string();
    m.WorkArea = RECT{0, 0, 1920, 1080};
    TPopupMenu* menu = m.MenuFor(15900);
    m.FillMenu(menu, 15900);
    for (auto _ : state) {
        m.FillMenu(menu, 15900);
        benchmark::DoNotOptimize(menu->Items->GetCount());
    }
    FreeToolbarManager();
    fs::remove_all(folder);
}
BENCHMARK(BM_QuickTablesOpeningAgain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vlx
