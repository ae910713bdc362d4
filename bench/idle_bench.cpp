// Background work of the main window: one idle pass with 20 open documents
// when nothing is due (aim: under 0.2 ms, so that the pass never holds up
// typing), copying a 100-page selection to the clipboard as RTF and text
// with the program's flags (aim: under 150 ms), and a clipboard history
// capture of 1 MiB of text (aim: under 20 ms).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "document/document.h"
#include "editing/clipboard_manager.h"
#include "foundation/settings.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/shell/idle.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_timers.h"

namespace {

using namespace vlx;

void BM_IdlePassWith20DocumentsAndNothingDue(benchmark::State& state) {
    InstallDocDispatcher();
    auto form = std::make_unique<TMainForm2>();
    StartupCounter = 0;
    for (int i = 0; i < 20; ++i) DocDispatcher()->NewDocumentWithoutTemplateWindow();
    if (DocDispatcher()->Documents().size() != 20) state.SkipWithError("the documents did not open");
    AppIdle();
    for (auto _ : state) AppIdle();
    DocDispatcher()->CloseAllDocuments();
    form.reset();
    UninstallDocDispatcher();
}
BENCHMARK(BM_IdlePassWith20DocumentsAndNothingDue)->Unit(benchmark::kMicrosecond);

void BM_Copy100PagesWithFlags(benchmark::State& state) {
    TDoc doc;
    bench::FillWithBoldPhraseParagraphs(doc, bench::kBoldPhraseParagraphsPerPage * 200, true);
    // 100 pages of it.
    doc.SelectRange(50 * bench::kBoldPhraseParagraphsPerPage, 0, 0, 0, 150 * bench::kBoldPhraseParagraphsPerPage);
    TClipboardManager& clipboard = *ClipboardManager();
    for (auto _ : state) {
        clipboard.Open(clipboard.CommandTimeout);
        clipboard.CopySelection(doc);
        clipboard.Close();
    }
}
BENCHMARK(BM_Copy100PagesWithFlags)->Unit(benchmark::kMillisecond);

void BM_HistoryCaptureOf1MiBText(benchmark::State& state) {
    std::u16string text;
    while (text.size() < (size_t(1) << 19)) text += u"A line of clipboard text for the history.\r\n";
    TClipboardManager& clipboard = *ClipboardManager();
    clipboard.CopyText(text, true);
    GeneralOptions.Histories = 10;
    for (auto _ : state) {
        clipboard.Open(0);
        clipboard.AddHistoryItem();
        clipboard.Close();
    }
    clipboard.History.clear();
}
BENCHMARK(BM_HistoryCaptureOf1MiBText)->Unit(benchmark::kMillisecond);

}  // namespace
