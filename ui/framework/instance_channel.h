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
// dropped after a second.
class TInstanceChannel {
public:
    using THandler = std::function<int32_t(const TChannelRequest&)>;
    TInstanceChannel() = default;
    ~TInstanceChannel();
    TInstanceChannel(const TInstanceChannel&) = delete;
    TInstanceChannel& operator=(const TInstanceChannel&) = delete;

    // Listens at the channel's path (a socket left by an instance that is
    // gone is replaced); false when another instance listens there or the
    // folder is not safe.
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
// request (the requests after it are not sent) or does not answer within
// timeoutMs.
bool SendInstanceRequests(const std::string& path, const std::vector<TChannelRequest>& requests,
                          std::vector<int32_t>& answers, int32_t timeoutMs = 5000);

}  // namespace vlx
