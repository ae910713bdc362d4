#pragma once
// The per-user channel between instances of the program: the first
// instance listens on a local socket in a folder of the user's own (the
// runtime folder, else the private temporary folder; mode 0700, owned by
// the user, never a link), and a second start hands its requests to it and
// ends. A request is a code and a text of any length (a path); each gets an
// answer, and kRequestRefused tells the sender to go on as an instance of
// its own.
//
// Frame of a request: code (1 byte), length (4 bytes, little-endian), the
// text in UTF-8. Frame of an answer: 4 bytes, little-endian, signed.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"
#include "platform/user/user_defs.h"

namespace vlx {

// The answer of a receiver that does not take the request.
inline constexpr int32_t kRequestRefused = -1;
// The longest text a request may carry.
inline constexpr uint32_t kMaxRequestText = 1u << 20;
// At most this many requests come over one connection.
inline constexpr int32_t kMaxRequestsPerConnection = 16384;

struct TChannelRequest {
    uint8_t Code = 0;
    std::u16string Text;
};

// The receiving end. Poll accepts waiting connections without blocking and
// answers their requests through the handler; a connection that stalls is
// dropped after a second, and none holds the receiver for more than three.
class TInstanceChannel {
public:
    using THandler = std::function<int32_t(const TChannelRequest&)>;
    TInstanceChannel() = default;
    ~TInstanceChannel();
    TInstanceChannel(const TInstanceChannel&) = delete;
    TInstanceChannel& operator=(const TInstanceChannel&) = delete;

    // Listens at the channel's path (a socket of this user's left by an
    // instance that is gone is replaced at once); false when another
    // instance listens there, even one that takes no connections, or when
    // something else stands at the path.
    bool Listen(const std::string& path);
    void Close();
    bool Listening() const { return Socket_ >= 0; }
    // Answers every waiting connection; the number of requests answered.
    int32_t Poll();
    THandler Handler;

private:
    void Serve(int connection, int32_t& answered);
    int Socket_ = -1;
    std::string Path_;
};

// The channel's path for this user and this program file; empty when no
// safe folder exists. name: a distinguishing part (the program file).
std::string InstanceChannelPath(const std::string& name);

// Sends the requests in order to the instance listening at path and
// collects the answers; false when no instance listens, one refuses a
// request (the requests after it are not sent) or does not take or answer
// a request within timeoutMs. Nothing waits on a listener that takes no
// connections, and only a socket of this user's is asked (never through
// a link).
bool SendInstanceRequests(const std::string& path, const std::vector<TChannelRequest>& requests,
                          std::vector<int32_t>& answers, int32_t timeoutMs = 5000);

// ---- the instances' marks

// The mark of a running instance: a file "<channel path>.<process id>"
// beside the channel, locked while the instance runs, so that every
// instance of the program file is found, the one that listens and those
// that run beside it. A mark whose process is gone is unlocked and is
// removed by the next count.
class TInstanceMark {
public:
    TInstanceMark() = default;
    ~TInstanceMark() { Remove(); }
    TInstanceMark(const TInstanceMark&) = delete;
    TInstanceMark& operator=(const TInstanceMark&) = delete;
    bool Place(const std::string& channelPath);
    void Remove();

private:
    int Fd_ = -1;
    std::string File_;
};

// The marked instances of the channel's program, this process excluded.
int32_t CountOtherInstances(const std::string& channelPath);
// Sets foundation's OtherInstanceHook: another instance is another marked one.
void InstallOtherInstanceHook(const std::string& channelPath);

// ---- the hand-over between a second start and the running instance

// The request a main window answers: the sub-code in wParam (0 restore and
// come to the front, 1 ready query, 2 open a file, 3 print a file); for 2
// and 3 lParam points to a TInstanceFileRequest, valid during the call.
inline constexpr UINT kInstanceRequestMessage = WM_USER + 1000;
inline constexpr uint8_t kRequestRestore = 0;
inline constexpr uint8_t kRequestReady = 1;
inline constexpr uint8_t kRequestOpen = 2;
inline constexpr uint8_t kRequestPrint = 3;
struct TInstanceFileRequest {
    const char16_t* Path = nullptr;  // absolute
    size_t Length = 0;
};

// Hands the channel's requests to the window that carries the program's
// mark as kInstanceRequestMessage, during the send; the window's answer
// goes back to the sender.
void AttachChannelToWindow(TInstanceChannel& channel, HWND window);

// What a second start knows when it looks for the running instance.
struct THandOverRequest {
    bool OtherInstance = false;      // the instance marker existed at start-up
    bool OwnSettings = false;        // the "dls" or "sfn" switch
    int32_t RequestMode = 0;         // 0 no files, 1 open, 2 print
    bool AllowMultiple = false;      // the option that allows several instances
    bool PrinterOrNoDialog = false;  // "pt" named a printer, or "npd"
    std::vector<std::u16string> Files;
    std::string ChannelPath;  // InstanceChannelPath of the program
    // Waits between attempts (tests replace it).
    std::function<void(int32_t ms)> Pause;
};

// The waits of the hand-over: the lock's holder is awaited 51 times 100 ms,
// the running instance asked 31 times 100 ms apart.
inline constexpr int32_t kHandOverLockWaits = 51;
inline constexpr int32_t kHandOverAttempts = 31;

// True when the running instance took the requests (restore, then each
// file, made absolute, in order) and this instance must end; false when
// it starts normally (no other instance, a switch or option that keeps
// it, no answer within the attempts, or a refusal). A lock file beside the
// channel serialises two starts at the same moment.
bool HandOverToRunningInstance(const THandOverRequest& request);

}  // namespace vlx
