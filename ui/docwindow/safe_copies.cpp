/*
 * Keeps one backup file for each changed document in a table keyed by the document's address. A
 * write lends the copy's name and handle to the document, runs the ordinary Save and then puts the
 * document's own back, so later writes go to the same file. The signal handler only sets a flag; a
 * polling timer does the real work of ending, writing last copies before the signal is raised
 * again. Copies found later are judged by their first and last bytes. The table holds bare
 * addresses, so DeleteSafeCopy must run before a document is destroyed.
 */
#include "ui/docwindow/safe_copies.h"

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <unordered_map>

#include "document/document.h"
#include "formats/encrypt/encrypt.h"
#include "formats/save.h"
#include "formats/writer_output.h"
#include "foundation/file_utils.h"
#include "foundation/message_boxes.h"
#include "foundation/settings.h"
#include "foundation/unicode.h"
#include "platform/kernel/files.h"
#include "platform/kernel/unique_handle.h"
#include "platform/user/user_api.h"
#include "ui/docwindow/doc_dispatcher.h"
#include "ui/preferences/sound_manager.h"

namespace vlx {

namespace {

struct TSafeCopy {
    std::u16string FileName;
    platform::TFileHandle Handle;
};

// The Safe Copies of the open documents. Only the documents' addresses are
// kept: a document leaves the table when it is saved or closed.
std::unordered_map<const TDoc*, TSafeCopy>& Copies() {
    static std::unordered_map<const TDoc*, TSafeCopy> copies;
    return copies;
}

// True while some document's name and handle are swapped for a copy's; a nested WriteSafeCopy for
// any document then returns at once.
bool Writing = false;

HANDLE OpenKept(const std::u16string& name) {
    return CreateFileW(reinterpret_cast<LPCWSTR>(name.c_str()), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// ---- the timer and the terminate signal ----

constexpr UINT_PTR kSignalTimer = 0x5AFF;
// How often the terminate request is looked for.
constexpr UINT kSignalPollMs = 200;

UINT_PTR SignalTimer = 0;
// Holds the number of the signal received, 0 for none. This is the type a signal handler may
// portably write.
volatile std::sig_atomic_t TerminateRequested = 0;
struct sigaction PreviousTerm {};
struct sigaction PreviousHangUp {};

// Only stores the number, since files, memory and the documents must not be touched inside a
// signal handler.
void OnTerminateSignal(int signal) { TerminateRequested = signal; }

void OnSignalTimer(HWND, UINT, UINT_PTR, DWORD) {
    const int received = TerminateRequested;
    if (!received) return;
    // The settings once, fresh copies of every changed document; the
    // program then ends as the signal asked, leaving the copies for the
    // next start.
    try {
        // An exception here is swallowed so that the copies are still written.
        if (SessionEndingHook) SessionEndingHook();
    } catch (...) {}
    SafeguardOpenDocuments(true);
    for (auto& [doc, copy] : Copies()) copy.Handle.Close();
    // Both earlier actions return first, then the received signal alone gets the default one, so
    // raise ends the process with that signal as the cause.
    sigaction(SIGTERM, &PreviousTerm, nullptr);
    sigaction(SIGHUP, &PreviousHangUp, nullptr);
    signal(received, SIG_DFL);
    raise(received);
}

}  // namespace

std::function<void()> SessionEndingHook;

bool WriteSafeCopy(TDoc& doc, bool force) {
    if (Writing || doc.State(kStateSaving)) return false;
    auto it = Copies().find(&doc);
    const bool has = it != Copies().end();
    // An unmodified document goes on only if it has a copy, which may now hold other text than the
    // document.
    if (!doc.Modified && !has) return false;
    if (!doc.ChangedSinceSafeCopy() && !(force && doc.Modified)) return false;
    std::u16string name = has ? it->second.FileName : std::u16string();
    bool created = false;
    if (name.empty()) {
        // A new file of the program's own kind, made exclusively and
        // readable by the user only, in the private temporary folder.
        for (;;) {
            name = CreateTempFileOfKind(1);
            if (!name.empty()) break;
            // Any answer but Retry gives up, with the document and the table untouched.
            if (FileErrorMsg(TempFileNameOfKind(1), 0) != kResultRetry) return false;
        }
        created = true;
    }
    const bool enciphered = doc.Format == kFormatCod && !doc.Password.empty();
    TDocSavingOptions options;
    options.Range = MainTextRange(doc);
    options.Format = enciphered ? int32_t(kFormatCod) : int32_t(kFormatRtf);
    options.Flags = soCopy;
    options.DisplayName = doc.FileName;

    // The document takes the copy's name and handle for the write.
    uint8_t result = kSaveFailed;
    {
        // The destructor gives the document its own name and handle back however the block is
        // left. The initialiser takes them before the lines below overwrite them.
        struct TSwap {
            TDoc& Doc;
            std::u16string Name;
            platform::TFileHandle Handle;
            bool Elsewhere;
            ~TSwap() {
                Doc.FileName = std::move(Name);
                Doc.FileHandle = std::move(Handle);
                Doc.WritingElsewhere = Elsewhere;
                Writing = false;
            }
        } swap{doc, doc.FileName, std::move(doc.FileHandle), doc.WritingElsewhere};
        Writing = true;
        if (has) doc.FileHandle = std::move(it->second.Handle);
        doc.FileName = name;
        doc.WritingElsewhere = true;
        const bool wasSafeCopy = SaveMarks.SafeCopy;
        SaveMarks.SafeCopy = true;
        try {
            result = Save(doc, options);
        } catch (...) {
            result = kSaveFailed;
        }
        SaveMarks.SafeCopy = wasSafeCopy;
        // The handle must go back to the table before swap is destroyed, because the destructor
        // overwrites doc.FileHandle.
        if (has) it->second.Handle = std::move(doc.FileHandle);
    }
    if (result != kSaveDone) {
        // Only a file made in this call is deleted; an earlier copy keeps its file and its entry.
        if (created) DeleteFileW(reinterpret_cast<LPCWSTR>(name.c_str()));
        return false;
    }
    TSafeCopy& copy = Copies()[&doc];
    copy.FileName = name;
    // Kept open, so that another instance starting meanwhile does not take
    // it for a copy left behind.
    if (!copy.Handle.IsOpen()) copy.Handle.Reset(OpenKept(name));
    // Reached only after a successful write, so a failed one is not recorded as done.
    doc.MarkSafeCopyWritten();
    PlayEventSound(kSoundSafeguard);
    return true;
}

void DeleteSafeCopy(TDoc& doc) {
    auto it = Copies().find(&doc);
    if (it == Copies().end()) return;
    // Closed before deletion, as a handle that does not share deletion makes DeleteFileW fail.
    it->second.Handle.Close();
    DeleteFileW(reinterpret_cast<LPCWSTR>(it->second.FileName.c_str()));
    Copies().erase(it);
}

std::u16string SafeCopyFileOf(const TDoc& doc) {
    auto it = Copies().find(&doc);
    return it == Copies().end() ? std::u16string() : it->second.FileName;
}

void AdoptSafeCopy(TDoc& doc, const std::u16string& fileName) {
    // Deletes the file the document had so far, so fileName must name a different one.
    DeleteSafeCopy(doc);
    TSafeCopy& copy = Copies()[&doc];
    copy.FileName = fileName;
    copy.Handle.Reset(OpenKept(fileName));
}

void SafeguardOpenDocuments(bool force) {
    if (!DocDispatcher()) return;
    for (TDoc* doc : DocDispatcher()->Documents())
        if (doc) WriteSafeCopy(*doc, force);
}

bool IsRestorableSafeCopy(const std::u16string& fileName) {
    // Opened at the end, so that tellg gives the size.
    std::ifstream in(Utf16ToUtf8(fileName), std::ios::binary | std::ios::ate);
    if (!in) return false;
    const int64_t size = int64_t(in.tellg());
    if (size <= 0 || size > kMaxSafeCopyBytes) return false;
    uint8_t head[64]{};
    in.seekg(0);
    // Asking for no more than the size keeps a short file from setting the fail bit, which would
    // make the later seek fail.
    in.read(reinterpret_cast<char*>(head), std::streamsize(std::min<int64_t>(size, sizeof head)));
    const size_t got = size_t(in.gcount());
    if (IsCodHeader({head, got}, size)) return true;
    if (got < 5 || std::memcmp(head, "{\\rtf", 5) != 0) return false;
    // The end of a whole copy: its closing brace, perhaps followed by line
    // ends or padding.
    char tail[256]{};
    const int64_t tailSize = std::min<int64_t>(size, sizeof tail);
    in.seekg(size - tailSize);
    in.read(tail, std::streamsize(tailSize));
    if (in.gcount() != tailSize) return false;
    // Walks back over padding to the last real character: a tail of "}", CR, LF and a zero byte
    // passes. A tail of nothing but padding is refused.
    for (int64_t i = tailSize - 1; i >= 0; --i) {
        const char c = tail[i];
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\0') continue;
        return c == '}';
    }
    return false;
}

void InstallSafeCopies() {
    // Without this, a second call would record OnTerminateSignal itself as the previous action.
    UninstallSafeCopies();
    TerminateRequested = 0;
    struct sigaction action {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, &PreviousTerm);
    sigaction(SIGHUP, &action, &PreviousHangUp);
    // A timer without a window gets an identifier of the system's choosing, so the returned value
    // is the one to kill.
    SignalTimer = SetTimer(nullptr, kSignalTimer, kSignalPollMs, OnSignalTimer);
}

void UninstallSafeCopies() {
    // Zero means nothing is installed; the previous actions are then not valid and must not be put
    // back.
    if (SignalTimer) {
        KillTimer(nullptr, SignalTimer);
        sigaction(SIGTERM, &PreviousTerm, nullptr);
        sigaction(SIGHUP, &PreviousHangUp, nullptr);
    }
    SignalTimer = 0;
}

}  // namespace vlx
