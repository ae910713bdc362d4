// Speed of the dialogs on the headless display: a dialog of 60 controls made
// from its template (aim: under 15 ms), and the open dialog shown on a
// folder of 10,000 files and closed (aim: under 150 ms).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dialogs/commdlg_defs.h"
#include "platform/dialogs/template_writer.h"
#include "platform/display/headless.h"
#include "platform/kernel/native_path.h"
#include "platform/user/dialog_api.h"

namespace {

using namespace vlx::platform::dialogs;
namespace fs = std::filesystem;

// Times two dialogs from creation to destruction. The first is built in memory as a template once
// and then created and destroyed in each iteration, with this procedure accepting the default
// focus and leaving all other messages to the dialog manager. The second is modal and would block
// the loop, so a helper window is sent a message beforehand; the dialog's own message loop
// delivers it, and CancelProc then cancels the dialog.
INT_PTR QuietProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

void BM_DialogOf60Controls(benchmark::State& state) {
    vlx::platform::user::TDialogTemplate t;
    t.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.Cx = 400;
    t.Cy = 300;
    t.Title = u"Sixty";
    UseMessageFont(t);
    // Parallel to styles below: both are indexed by i % 5, so an entry added to one needs its
    // partner and a new divisor. Sixty items give twelve of each class.
    const WORD atoms[] = {kButtonAtom, kEditAtom, kStaticAtom, kListBoxAtom, kComboBoxAtom};
    const DWORD styles[] = {BS_PUSHBUTTON | WS_TABSTOP, WS_BORDER | WS_TABSTOP, SS_LEFT, LBS_NOTIFY | WS_VSCROLL,
                            CBS_DROPDOWNLIST | WS_VSCROLL};
    // Six columns 64 units apart and ten rows 28 apart. Item 59 sits in column 5, row 9, at 325,
    // 257, and ends at 385, 271, inside the 400 by 300 dialog.
    for (int i = 0; i < 60; ++i)
        t.Items.push_back(TemplateItem(atoms[i % 5], u"Item " + std::u16string(1, char16_t(u'A' + i % 26)),
                                       styles[i % 5], short(5 + (i % 6) * 64), short(5 + (i / 6) * 28), 60, 14,
                                       100 + i));
    const auto bytes = WriteDialogTemplate(t);
    for (auto _ : state) {
        const HWND dialog = CreateDialogIndirectParamW(nullptr, bytes.Get(), nullptr, QuietProc, 0);
        benchmark::DoNotOptimize(dialog);
        DestroyWindow(dialog);
    }
    vlx::platform::headless::PumpUntilIdle();
}
BENCHMARK(BM_DialogOf60Controls)->Unit(benchmark::kMillisecond);

LRESULT CancelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_APP) {
        // The dialog does not exist yet when the message is posted, so its handle is looked up
        // only now, as the active window. The command is the one a click on Cancel sends.
        SendMessageW(GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void BM_OpenDialogOn10000Files(benchmark::State& state) {
    // The process id keeps benchmarks running at the same time out of each other's folder.
    const fs::path folder = fs::temp_directory_path() / ("vlx-bench-files-" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (int i = 0; i < 10000; ++i) {
        const std::string name = (folder / ("document " + std::to_string(i) + ".rtf")).string();
        const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0600);
        if (fd >= 0) ::close(fd);
    }
    WNDCLASSW wc{};
    wc.lpfnWndProc = CancelProc;
    wc.lpszClassName = u"VlxDialogsBench";
    RegisterClassW(&wc);
    // Created without WS_VISIBLE, so it does not take the place of the dialog as the active
    // window.
    const HWND helper =
            CreateWindowExW(0, u"VlxDialogsBench", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    const std::u16string dir = vlx::platform::FromNativePath(folder.string());
    char16_t file[1024] = {};
    for (auto _ : state) {
        OPENFILENAMEW ofn;
        // The filter list must end with two nulls; the second is the literal's own terminator.
        ofn.lpstrFilter = u"Rich Text Format\0*.rtf\0";
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        ofn.nMaxFile = 1024;
        ofn.lpstrInitialDir = dir.c_str();
        ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
        // Must be posted before the next call, which returns only once the dialog has closed.
        PostMessageW(helper, WM_APP, 0, 0);
        benchmark::DoNotOptimize(GetOpenFileNameW(&ofn));
    }
    DestroyWindow(helper);
    fs::remove_all(folder);
}
BENCHMARK(BM_OpenDialogOn10000Files)->Unit(benchmark::kMillisecond);

}  // namespace
