// The gallery's pages of the program's open dialog with its preview
// ("preview": the chosen document's text beside the list; prints where the
// preview stands and the chosen path) and of the hand-over between two
// starts ("instance": the first start prints each request it takes; a
// second start with file names hands them over and ends).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/unicode.h"
#include "tools/gallery/gallery.h"
#include "ui/framework/app.h"
#include "ui/framework/ext_dialogs.h"
#include "ui/framework/instance_channel.h"
#include "ui/shell/file_preview.h"

namespace vlx::gallery {

namespace {

// Says where the preview stands on the screen once it shows a document.
class TGalleryOpenDialog final : public TExOpenDialog {
public:
    using TExOpenDialog::TExOpenDialog;
    void DoSelectionChange() override {
        TExOpenDialog::DoSelectionChange();
        TPaintBox* box = PreviewPanel->PaintBox;
        if (!PreviewPanel->HasContent || !box->Parent) return;
        const POINT p = box->Parent->ClientToScreen(POINT{box->Left, box->Top});
        Say("preview %d %d %d %d", int(p.x), int(p.y), int(p.x + box->Width), int(p.y + box->Height));
    }
};

HWND PlainWindow(const char16_t* className, const char16_t* title) {
    WNDCLASSW wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = className;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE + 1));
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60, 400, 300, nullptr, nullptr,
                           nullptr, nullptr);
}

}  // namespace

HWND BuildPreviewPage() { return PlainWindow(u"VlxGalleryPreview", u"vlxgallery preview"); }

int RunPreviewPage(HWND main) {
    TApp* app = new TApp();
    InstallFilePreview();
    FilePreviewMode() = kPreviewReadable;
    bool ok = false;
    std::u16string chosen;
    {
        TGalleryOpenDialog dialog(nullptr);
        dialog.Title = "vlxgallery open";
        dialog.Filter = "Rich Text Format (*.rtf)|*.rtf|All files|*.*";
        std::error_code error;
        dialog.InitialDir = Utf8ToUtf16(std::filesystem::current_path(error).string());
        Say("open shown");
        ok = dialog.Execute();
        chosen = dialog.FileName;
    }
    Say("open %d %s", ok ? 1 : 0, ok ? Utf16ToUtf8(chosen).c_str() : "");
    DestroyWindow(main);
    delete app;
    return 0;
}

// ---- the hand-over

namespace {

// The running instance's main window: each request is printed and taken.
LRESULT InstanceProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kInstanceRequestMessage) {
        std::u16string path;
        if (lParam) {
            const auto* file = reinterpret_cast<const TInstanceFileRequest*>(lParam);
            path.assign(file->Path, file->Length);
        }
        Say("request %d %s", int(wParam), Utf16ToUtf8(path).c_str());
        return 1;
    }
    if (msg == WM_TIMER) return 0;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TInstanceChannel* pageChannel = nullptr;

void PollChannel(HWND, UINT, UINT_PTR, DWORD) {
    if (pageChannel) pageChannel->Poll();
}

}  // namespace

HWND BuildInstancePage() {
    // The gallery's starts meet on a channel of their own.
    const std::string path = InstanceChannelPath("vlxgallery instance page");
    THandOverRequest request;
    request.ChannelPath = path;
    request.OtherInstance = !path.empty();
    request.RequestMode = PageArguments().empty() ? 0 : 1;
    for (const std::string& file : PageArguments()) request.Files.push_back(Utf8ToUtf16(file));
    if (HandOverToRunningInstance(request)) {
        Say("handed over");
        std::exit(0);  // as the program ends after a hand-over
    }
    WNDCLASSW wc;
    wc.lpfnWndProc = InstanceProc;
    wc.lpszClassName = u"VlxGalleryInstance";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(intptr_t(COLOR_BTNFACE + 1));
    RegisterClassW(&wc);
    const HWND main =
            CreateWindowExW(0, u"VlxGalleryInstance", u"vlxgallery instance", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 60, 60,
                            300, 200, nullptr, nullptr, nullptr, nullptr);
    pageChannel = new TInstanceChannel();
    if (!pageChannel->Listen(path)) {
        Say("listening 0");
        return main;
    }
    AttachChannelToWindow(*pageChannel, main);
    SetTimer(nullptr, 0, 50, PollChannel);
    Say("listening 1");
    return main;
}

}  // namespace vlx::gallery
