// The open dialog with its preview on the headless display: from Execute to
// the first readable preview of a 100-page RTF document (aim: under
// 300 ms), and building the interface's language list (aim: under 20 ms).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/strings.h"
#include "foundation/unicode.h"
#include "platform/dialogs/commdlg_defs.h"
#include "platform/display/headless.h"
#include "ui/framework/app.h"
#include "ui/framework/ext_dialogs.h"
#include "ui/framework/languages.h"
#include "ui/shell/file_preview.h"

namespace {

using namespace vlx;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// 100 pages: each a heading and 12 paragraphs of text, then a page break.
std::string HundredPages() {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\fs24\n";
    for (int page = 1; page <= 100; ++page) {
        // The group confines bold and the larger size to the heading; after the closing brace the
        // text is back at \fs24.
        rtf += "\\pard{\\b\\fs32 Page " + std::to_string(page) + "}\\par\n";
        for (int p = 0; p < 12; ++p)
            rtf += "\\pard Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor "
                   "incididunt ut labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud.\\par\n";
        rtf += "\\page\n";
    }
    return rtf + "}";
}

// Execute blocks until the dialog closes, so the steps have to run from inside its message loop,
// in a window procedure. The members are static because that procedure is a plain callback, and
// they carry the dialog in and the results out.
struct TBenchSteps {
    static inline Clock::time_point Previewed;
    static inline TExOpenDialog* Dialog = nullptr;
    static inline int32_t PreviewHeight = 0;
    static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg != WM_APP) return DefWindowProcW(hwnd, msg, wParam, lParam);
        // The helper window is never shown, so the active window at this point is taken to be the
        // dialog.
        const HWND d = GetActiveWindow();
        const HWND list = GetDlgItem(d, lst1);
        // Starting at -1 searches the list from its top, and the exact match avoids picking a
        // longer name that merely begins the same way.
        const LRESULT row = SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(u"pages.rtf"));
        SendMessageW(list, LB_SETCURSEL, WPARAM(row), 0);
        // LB_SETCURSEL does not notify the parent, so the selection change is sent by hand.
        // SendMessageW returns after the dialog has handled it, which puts the clock reading below
        // behind that work.
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(lst1, LBN_SELCHANGE), LPARAM(list));
        Previewed = Clock::now();
        // Read before the cancel below, while the dialog and its panel still exist.
        const auto& document = Dialog->PreviewPanel->Document;
        PreviewHeight = document ? document->Height() : 0;
        // Cancelling lets Execute return, so the benchmark loop can go on to its next iteration.
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
};

void BM_OpenDialogToFirstReadablePreview(benchmark::State& state) {
    TApp* app = new TApp();
    const fs::path folder = fs::temp_directory_path() / ("vlx-bench-preview-" + std::to_string(getpid()));
    fs::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the whole file is on disk
    // before a dialog lists the folder.
    std::ofstream(folder / "pages.rtf") << HundredPages();
    InstallFilePreview();
    FilePreviewMode() = kPreviewReadable;
    WNDCLASSW wc{};
    wc.lpfnWndProc = TBenchSteps::Proc;
    wc.lpszClassName = u"VlxBenchPreviewSteps";
    RegisterClassW(&wc);
    const HWND helper = CreateWindowExW(0, u"VlxBenchPreviewSteps", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        nullptr, nullptr);
    for (auto _ : state) {
        TExOpenDialog dialog(nullptr);
        dialog.Filter = "Rich Text Format|*.rtf";
        dialog.InitialDir = Utf8ToUtf16(folder.string());
        TBenchSteps::Dialog = &dialog;
        // Posted, not sent: the message waits in the queue until the dialog's own loop dispatches
        // it. It has to be queued before Execute, which does not return until the dialog is
        // closed.
        PostMessageW(helper, WM_APP, 0, 0);
        const Clock::time_point start = Clock::now();
        dialog.Execute();
        // The interval ends at the time taken in Proc, so closing the dialog is not counted.
        state.SetIterationTime(std::chrono::duration<double>(TBenchSteps::Previewed - start).count());
    }
    // The preview's height in pixels: 0 would mean no preview was made.
    state.counters["preview_px"] = TBenchSteps::PreviewHeight;
    DestroyWindow(helper);
    OpenPreviewDocument = nullptr;
    fs::remove_all(folder);
    delete app;
    platform::headless::PumpUntilIdle();
}
BENCHMARK(BM_OpenDialogToFirstReadablePreview)->UseManualTime()->Unit(benchmark::kMillisecond);

// Manager and list are new in each iteration, so nothing held in either carries over; creating and
// destroying them is timed too.
void BM_BuildLanguageList(benchmark::State& state) {
    for (auto _ : state) {
        TLangManager manager;
        TStringList list;
        manager.FillLanguageList(list, true, 0x0409);
        benchmark::DoNotOptimize(list.GetCount());
    }
}
BENCHMARK(BM_BuildLanguageList)->Unit(benchmark::kMillisecond);

}  // namespace
