#include "ui/shell/idle.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

#include "document/document.h"
#include "editing/clipboard_manager.h"
#include "editing/vezare_bank.h"
#include "foundation/command_line.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "platform/kernel/clock.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_bar.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/docwindow/doc_form.h"
#include "ui/framework/app.h"
#include "ui/framework/instance_channel.h"
#include "ui/shell/commands.h"
#include "ui/shell/floating_toolbar.h"
#include "ui/shell/main_window.h"
#include "ui/shell/main_window_timers.h"

namespace vlx {

std::function<void(TDoc&)> PrintDocumentHook;

TIdleState& IdleState() {
    static TIdleState state;
    return state;
}

void CaptureClipboard() {
    TClipboardManager& clipboard = *ClipboardManager();
    if (!clipboard.Open(0)) return;
    struct TClose {
        ~TClose() { ClipboardManager()->Close(); }
    } close;
    if (!clipboard.CanPaste() || !clipboard.ContentChanged()) return;
    ++IdleState().Captures;
    // The Rodovi Doze collects: new content lands at its end (no history
    // meanwhile).
    TMainForm2* form = MainForm();
    if (clipboard.VezareBankCollects) {
        if (form && form->Handle() && IsWindowEnabled(form->Handle())) VezareBank().AppendClipboard();
        return;
    }
    if (EditOptions.Flags & kEditKeepClipboardHistory) {
        try {
            clipboard.AddHistoryItem();
        } catch (...) {
            // The history swallows its own failures.
        }
    }
}

namespace {

// Step 3: a change that no viewer notification confirmed within five
// seconds means that another program broke the chain: the main window
// joins it again and the change is captured.
void WatchClipboardChain(HWND window) {
    TIdleState& idle = IdleState();
    const uint64_t now = MainWindowNow();
    const uint32_t sequence = GetClipboardSequenceNumber();
    if (sequence != idle.ClipboardSequence) {
        idle.ClipboardSequence = sequence;
        if (idle.ClipboardChangeStamp == 0) idle.ClipboardChangeStamp = now;
    }
    if (idle.ClipboardChangeStamp == 0 || now - idle.ClipboardChangeStamp <= kClipboardWatchdogMs) return;
    idle.ClipboardChangeStamp = 0;
    if (window) {
        idle.ClipboardViewerRegistering = true;
        const HWND next = GetClipboardViewer();
        ChangeClipboardChain(window, next == window ? nullptr : next);
        idle.ViewerNext = SetClipboardViewer(window);
        idle.ClipboardViewerRegistering = false;
    }
    ++idle.ViewerRejoins;
    idle.ClipboardChanged = true;
}

// Step 22: one request a second start handed over.
void WorkOffRequest(HWND window) {
    TIdleState& idle = IdleState();
    if (idle.Requests.empty() || idle.InstanceRequestRunning || !window || !IsWindowEnabled(window)) return;
    idle.InstanceRequestRunning = true;
    struct TEnd {
        ~TEnd() {
            IdleState().Requests.pop_front();
            IdleState().InstanceRequestRunning = false;
        }
    } end;
    const TInstanceRequest request = idle.Requests.front();
    const bool opened = DocDispatcher()->OpenFile(request.FileName);
    // The start-up's trace names what a second start handed over.
    if (std::getenv("VLX_STARTUP_TRACE"))
        std::fprintf(stderr, "vellumix handed over: %s|opened %d\n", Utf16ToUtf8(request.FileName).c_str(),
                     int(opened));
    if (!opened || request.Code != 3) return;
    // A print request: the user is asked first, as the file came from
    // another process.
    TDoc* doc = ActiveDocument();
    if (!doc || !PrintDocumentHook) return;
    if (ShowMsg("Print the document handed over by another start of the program?", kMsgConfirmation, kButtonsYesNo) !=
        kResultYes)
        return;
    PrintDocumentHook(*doc);
    ExecuteFileCommand(140);
}

void Pass() {
    TIdleState& idle = IdleState();
    TMainForm2* form = MainForm();
    const HWND window = form->Handle();
    const uint64_t now = MainWindowNow();
    ++idle.Passes;
    // 1.
    if (idle.FirstPassTick == 0) idle.FirstPassTick = now ? now : 1;
    DocDispatcher()->FreeClosedDocuments();
    // 2. The clipboard, once the keys that changed it have rested.
    if (idle.ClipboardChanged && MillisecondsSinceInput() >= kClipboardCaptureRestMs) {
        idle.ClipboardChanged = false;
        CaptureClipboard();
        RequestUiRefresh();
    }
    // 3.
    WatchClipboardChain(window);
    // 5. The refresh; an auto-hiding band follows the pointer.
    if (form->BandAutoHideDue()) RequestUiRefresh();
    RefreshUiIfRequested();
    // The document bar's close button leaves a button the pointer left;
    // a drop on a document button is answered.
    if (TDocBar* bar = MainDocBar()) bar->HideStaleCloseButton();
    if (PendingWork[kDocBarDropMessageDue]) {
        PendingWork[kDocBarDropMessageDue] = 0;
        ShowMsg(std::string(kDocBarDropMessage), kMsgInformation, kButtonsOK);
    }
    // The full-list preview button over a cut-off list preview.
    POINT mouse{};
    if (GetCursorPos(&mouse)) UpdateHoverPreviews(mouse);
    // 11. One scheduled repaint a pass.
    const std::vector<TDoc*> docs = DocDispatcher()->Documents();
    const uint32_t tick = GetTickCount();
    for (auto it = docs.rbegin(); it != docs.rend(); ++it) {
        TDoc* doc = *it;
        if (doc->RepaintPending && int32_t(tick - doc->RepaintDue) >= 0) {
            doc->RepaintIfDue();
            break;
        }
    }
    // 22.
    WorkOffRequest(window);
}

}  // namespace

void AppIdle() {
    TMainForm2* form = MainForm();
    if (!form || !form->Handle() || MainWindowWorkBlocked()) return;
    try {
        Pass();
    } catch (const std::exception& e) {
        // The guard: later passes go on.
        ShowMsg(e.what(), kMsgError, kButtonsOK);
    }
}

}  // namespace vlx

namespace vlx {

int32_t InstanceRequest(uint8_t code, const std::u16string& text) {
    if (DocFormEnvironment().Terminating || FatalCloseRunning || CommandLineSwitches().StartupMode >= 2)
        return kRequestRefused;
    TMainForm2* form = MainForm();
    const HWND window = form ? form->Handle() : nullptr;
    switch (code) {
        case 0:
            if (window) {
                if (IsIconic(window)) ShowWindow(window, SW_RESTORE);
                SetForegroundWindow(window);
            }
            return 1;
        case 1: return 1;
        case 2:
        case 3:
            if (text.empty()) return 0;
            IdleState().Requests.push_back(TInstanceRequest{code, text});
            return 1;
        case 4: return window && IsIconic(window) ? 1 : 0;
        case 5:
            if (window && !IsIconic(window)) ShowWindow(window, SW_MINIMIZE);
            return 1;
        case 6: return CommandLineSwitches().Has(kSwitchDontLoadSettings) ? 1 : 0;
        default: return 0;
    }
}

namespace {

TInstanceChannel& Channel() {
    static TInstanceChannel channel;
    return channel;
}

// This instance's mark beside the channel, listening or not.
TInstanceMark& Mark() {
    static TInstanceMark mark;
    return mark;
}

UINT_PTR ChannelTimer = 0;
constexpr UINT kChannelPollMs = 100;

void OnChannelTimer(HWND, UINT, UINT_PTR, DWORD) { Channel().Poll(); }

void ChannelStop() {
    if (ChannelTimer) KillTimer(nullptr, ChannelTimer);
    ChannelTimer = 0;
    Channel().Close();
}

}  // namespace

void MarkInstance(const std::string& path) { Mark().Place(path); }

bool StartInstanceChannel(const std::string& path) {
    ChannelStop();
    if (path.empty() || !Channel().Listen(path)) return false;
    Channel().Handler = [](const TChannelRequest& request) { return InstanceRequest(request.Code, request.Text); };
    ChannelTimer = SetTimer(nullptr, 0, kChannelPollMs, OnChannelTimer);
    return true;
}

void StopInstanceChannel() {
    ChannelStop();
    Mark().Remove();
}

}  // namespace vlx
