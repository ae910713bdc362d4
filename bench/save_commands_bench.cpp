// The save commands on a document of 1,000 pages (46,000 paragraphs): saving
// it with "Save document" (aim: under 300 ms), writing its Safe Copy (aim:
// under 200 ms, so that typing pauses no more than that), and copying a
// 100-page selection to the clipboard and pasting it into a document
// (aim: under 300 ms).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "document/command_entry.h"
#include "document/document.h"
#include "document/state_flags.h"
#include "editing/clipboard_manager.h"
#include "editing/paste.h"
#include "formats/transfer.h"
#include "foundation/unicode.h"
#include "ui/docwindow/safe_copies.h"
#include "ui/shell/save_commands.h"

namespace {

using namespace vlx;

// Measures saving, writing a Safe Copy, and copying and pasting on a document filled with enough
// paragraphs for 1,000 pages. The constructor fills and lays out the document, then ties it to a
// small existing file in a temporary folder, so that saving has a file to replace. The destructor
// deletes the Safe Copy while the document is still alive and then removes the folder, ignoring
// errors. The folder is named after the process, so two of these objects must not be alive at
// once: the first to go would remove the other's file.
struct TBigDoc {
    TDoc Doc;
    int32_t Pages = 0;
    std::filesystem::path Folder;
    explicit TBigDoc(const char* name) {
        bench::FillWithBoldPhraseParagraphs(Doc, bench::kBoldPhraseParagraphsPerPage * 1000, true);
        Pages = bench::LaidOutPages(Doc);
        Folder = std::filesystem::temp_directory_path() / ("vlx-save-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Folder);
        const std::filesystem::path file = Folder / name;
        std::ofstream(file) << "{\\rtf1 }";
        Doc.FileName = Utf8ToUtf16(file.string());
        Doc.Format = kFormatRtf;
        Doc.StateFlags[kStateNewWithoutFile] = 0;
    }
    ~TBigDoc() {
        DeleteSafeCopy(Doc);
        std::error_code error;
        std::filesystem::remove_all(Folder, error);
    }
};

void BM_SaveDocumentOf1000Pages(benchmark::State& state) {
    TBigDoc big("big.rtf");
    for (auto _ : state) {
        // Set before every save, so that no iteration starts with a document marked as unmodified.
        big.Doc.Modified = 1;
        if (SaveCommand(big.Doc) != kSaveCommandDone) state.SkipWithError("the save failed");
    }
    // Read after the loop, so it is the size of the file as the last save left it.
    state.counters["bytes"] = double(std::filesystem::file_size(big.Folder / "big.rtf"));
    state.counters["pages"] = double(big.Pages);
}
BENCHMARK(BM_SaveDocumentOf1000Pages)->Unit(benchmark::kMillisecond);

void BM_SafeCopyOf1000Pages(benchmark::State& state) {
    TBigDoc big("safe.rtf");
    big.Doc.Modified = 1;
    for (auto _ : state)
        if (!WriteSafeCopy(big.Doc, true)) state.SkipWithError("no Safe Copy written");
    state.counters["pages"] = double(big.Pages);
}
BENCHMARK(BM_SafeCopyOf1000Pages)->Unit(benchmark::kMillisecond);

void BM_CopyAndPaste100Pages(benchmark::State& state) {
    TBigDoc big("copy.rtf");
    // Selects from the start of paragraph 10 * n to the start of paragraph 110 * n, where n is the
    // paragraphs per page. At 46 per page that is 460 to 5060, or 4600 paragraphs.
    big.Doc.SelectRange(10 * bench::kBoldPhraseParagraphsPerPage, 0, 0, 0, 110 * bench::kBoldPhraseParagraphsPerPage);
    TClipboardManager& clipboard = *ClipboardManager();
    for (auto _ : state) {
        clipboard.Open(clipboard.CommandTimeout);
        clipboard.CopySelection(big.Doc);
        // Closed before the paste, which reads the clipboard through a command of its own.
        clipboard.Close();
        // Only the copy and the paste are timed. Every iteration pastes into a new, nearly empty
        // document, so earlier pastes do not add up, and creating and freeing that document is
        // left out.
        state.PauseTiming();
        auto target = CreateHiddenDoc();
        const std::string empty = "{\\rtf1\\ansi \\par}";
        LoadDocumentData(*target, u"", reinterpret_cast<const uint8_t*>(empty.data()), int32_t(empty.size()), 0);
        state.ResumeTiming();
        TPasteData data;
        data.Source = kPasteFromClipboard;
        // The command receives the address of `data` as an integer, so `data` has to stay alive
        // until the call returns.
        target->PerformCmdData(kCmdPaste, reinterpret_cast<intptr_t>(&data));
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyAndPaste100Pages)->Unit(benchmark::kMillisecond);

}  // namespace
