// Feeds arbitrary bytes to the receiving end of the channel between
// instances, as a second start of the same user would send them: every
// whole frame is answered once, with what the handler answered, and the
// receiver never blocks on a frame that is cut, oversized or garbage.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ui/framework/instance_channel.h"

namespace {

vlx::TInstanceChannel& Channel() {
    static vlx::TInstanceChannel channel;
    return channel;
}
std::string& ChannelPath() {
    static std::string path;
    return path;
}

// The requests the receiver must answer: the whole frames before the first
// cut or oversized one, at most as many as one connection may carry.
size_t WholeFrames(const uint8_t* data, size_t size) {
    size_t frames = 0;
    for (size_t at = 0; at + 5 <= size && frames < size_t(vlx::kMaxRequestsPerConnection);) {
        const uint32_t length = uint32_t(data[at + 1]) | uint32_t(data[at + 2]) << 8 | uint32_t(data[at + 3]) << 16 |
                                uint32_t(data[at + 4]) << 24;
        if (length > vlx::kMaxRequestText || size - at - 5 < length) break;
        at += 5 + length;
        ++frames;
    }
    return frames;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/vlx-channel-fuzz-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    ChannelPath() = std::string(folder) + "/channel";
    if (!Channel().Listen(ChannelPath())) std::abort();
    Channel().Handler = [](const vlx::TChannelRequest& request) {
        if (request.Text.size() > vlx::kMaxRequestText) std::abort();
        return request.Code == 3 ? vlx::kRequestRefused : int32_t(request.Text.size());
    };
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The answers (4 bytes a frame) must fit the socket's buffer while the
    // receiver writes them before this end reads.
    if (size > (1u << 16)) return 0;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) std::abort();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, ChannelPath().data(), ChannelPath().size());
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) std::abort();
    for (size_t put = 0; put < size;) {
        const ssize_t n = send(fd, data + put, size - put, MSG_NOSIGNAL);
        if (n <= 0) std::abort();
        put += size_t(n);
    }
    // The end of the input: a cut frame ends the connection at once.
    shutdown(fd, SHUT_WR);
    const int32_t answered = Channel().Poll();
    std::vector<uint8_t> answers;
    uint8_t buffer[4096];
    for (ssize_t n; (n = recv(fd, buffer, sizeof(buffer), 0)) > 0;) answers.insert(answers.end(), buffer, buffer + n);
    close(fd);
    const size_t expected = WholeFrames(data, size);
    if (size_t(answered) != expected || answers.size() != expected * 4) std::abort();
    return 0;
}
