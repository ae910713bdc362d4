#include "ui/framework/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "foundation/single_instance.h"
#include "foundation/unicode.h"
#include "platform/user/user_api.h"

namespace vlx {

namespace {

// How long a connection may take to deliver one frame before it is
// dropped (the receiver runs on the interface thread).
constexpr int kFrameTimeoutMs = 1000;
// How long one connection may keep the receiver, whatever it sends.
constexpr int kConnectionTimeoutMs = 3000;

bool FillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

using TClock = std::chrono::steady_clock;

// The milliseconds left until the deadline, 0 when it has passed.
int MsLeft(TClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? int(std::min<long long>(left, 60000)) : 0;
}

// Waits until fd is ready for events or the deadline passes.
bool WaitFor(int fd, short events, TClock::time_point deadline) {
    while (true) {
        pollfd pfd{fd, events, 0};
        const int ready = poll(&pfd, 1, MsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0;
    }
}

// Reads exactly n bytes from a non-blocking socket before the deadline.
bool ReadAll(int fd, void* data, size_t n, TClock::time_point deadline) {
    auto* p = static_cast<uint8_t*>(data);
    while (n > 0) {
        const ssize_t got = recv(fd, p, n, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLIN, deadline)) return false;
            continue;
        }
        if (got <= 0) return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

// Writes all n bytes to a non-blocking socket before the deadline.
bool WriteAll(int fd, const void* data, size_t n, TClock::time_point deadline) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        const ssize_t put = send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLOUT, deadline)) return false;
            continue;
        }
        if (put <= 0) return false;
        p += put;
        n -= size_t(put);
    }
    return true;
}

// The channel's socket file: a socket of this user, never a link.
bool IsOwnSocket(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == getuid();
}

enum class TConnection { Made, Nobody, Busy };

// Connects without waiting: a socket left by an instance that is gone
// refuses at once, and one whose listener takes no more connections (a
// process that is stopped or hangs) is busy rather than waited for.
TConnection ConnectNow(const sockaddr_un& address, int& fd) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return TConnection::Nobody;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) return TConnection::Made;
    const bool busy = errno == EAGAIN || errno == EINPROGRESS;
    ::close(fd);
    fd = -1;
    return busy ? TConnection::Busy : TConnection::Nobody;
}

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A folder of the user's own: made with mode 0700 when missing; refused
// when it is a link, belongs to another user or others may enter it.
bool SafeFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

TInstanceChannel::~TInstanceChannel() { Close(); }

bool TInstanceChannel::Listen(const std::string& path) {
    Close();
    sockaddr_un address{};
    if (!FillAddress(path, address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        if (errno != EADDRINUSE) {
            ::close(fd);
            return false;
        }
        // Someone listens there, or a socket was left behind by an
        // instance that is gone: only the second is replaced, and only
        // when it is a socket of this user's (never what a link points to).
        int probe = -1;
        const bool own = IsOwnSocket(path);
        const TConnection found = own ? ConnectNow(address, probe) : TConnection::Nobody;
        if (probe >= 0) ::close(probe);
        if (!own || found != TConnection::Nobody) {
            ::close(fd);
            return false;
        }
        unlink(path.c_str());
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            ::close(fd);
            return false;
        }
    }
    chmod(path.c_str(), 0600);
    if (listen(fd, 8) != 0) {
        ::close(fd);
        unlink(path.c_str());
        return false;
    }
    Socket_ = fd;
    Path_ = path;
    return true;
}

void TInstanceChannel::Close() {
    if (Socket_ < 0) return;
    ::close(Socket_);
    Socket_ = -1;
    unlink(Path_.c_str());
    Path_.clear();
}

int32_t TInstanceChannel::Poll() {
    int32_t answered = 0;
    if (Socket_ < 0) return 0;
    for (int i = 0; i < 8; ++i) {
        const int connection = accept4(Socket_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) break;
        // Only this user's processes are heard.
        ucred peer{};
        socklen_t size = sizeof(peer);
        if (getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid())
            Serve(connection, answered);
        ::close(connection);
    }
    return answered;
}

void TInstanceChannel::Serve(int connection, int32_t& answered) {
    // However the sender paces its bytes, a connection holds the
    // interface thread for a bounded time.
    const TClock::time_point end = TClock::now() + std::chrono::milliseconds(kConnectionTimeoutMs);
    for (int32_t n = 0; n < kMaxRequestsPerConnection; ++n) {
        const TClock::time_point frameEnd = std::min(end, TClock::now() + std::chrono::milliseconds(kFrameTimeoutMs));
        uint8_t head[5];
        if (!ReadAll(connection, head, sizeof(head), frameEnd)) return;
        const uint32_t length = GetU32(head + 1);
        if (length > kMaxRequestText) return;
        std::string text(length, '\0');
        if (length && !ReadAll(connection, text.data(), length, frameEnd)) return;
        TChannelRequest request;
        request.Code = head[0];
        request.Text = Utf8ToUtf16(text);
        int32_t answer = kRequestRefused;
        try {
            if (Handler) answer = Handler(request);
        } catch (...) {
            answer = kRequestRefused;
        }
        uint8_t reply[4];
        PutU32(reply, uint32_t(answer));
        ++answered;
        if (!WriteAll(connection, reply, sizeof(reply), TClock::now() + std::chrono::milliseconds(kFrameTimeoutMs)))
            return;
    }
}

std::string InstanceChannelPath(const std::string& name) {
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        folder = std::string(runtime) + "/vellumix";
    } else {
        folder = "/tmp/vellumix-" + std::to_string(getuid());
    }
    if (!SafeFolder(folder)) return {};
    // The program file decides which instances meet: copies installed
    // apart stay apart.
    const size_t hash = std::hash<std::string>{}(name);
    char part[32];
    std::snprintf(part, sizeof(part), "/instance-%016zx", hash);
    return folder + part;
}

bool SendInstanceRequests(const std::string& path, const std::vector<TChannelRequest>& requests,
                          std::vector<int32_t>& answers, int32_t timeoutMs) {
    answers.clear();
    sockaddr_un address{};
    if (!FillAddress(path, address) || !IsOwnSocket(path)) return false;
    int fd = -1;
    if (ConnectNow(address, fd) != TConnection::Made) return false;
    struct TClose {
        int Fd;
        ~TClose() { ::close(Fd); }
    } close{fd};
    for (const TChannelRequest& request : requests) {
        const std::string text = Utf16ToUtf8(request.Text);
        if (text.size() > kMaxRequestText) return false;
        std::string frame(5, '\0');
        frame[0] = char(request.Code);
        PutU32(reinterpret_cast<uint8_t*>(frame.data() + 1), uint32_t(text.size()));
        frame += text;
        // The request goes and its answer comes within the time given.
        const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        if (!WriteAll(fd, frame.data(), frame.size(), deadline)) return false;
        uint8_t reply[4];
        if (!ReadAll(fd, reply, sizeof(reply), deadline)) return false;
        const int32_t answer = int32_t(GetU32(reply));
        if (answer == kRequestRefused) return false;
        answers.push_back(answer);
    }
    return true;
}

void AttachChannelToWindow(TInstanceChannel& channel, HWND window) {
    channel.Handler = [window](const TChannelRequest& r) -> int32_t {
        if (!IsWindow(window) || r.Code > kRequestPrint) return kRequestRefused;
        if (r.Code < kRequestOpen) return int32_t(SendMessageW(window, kInstanceRequestMessage, r.Code, 0));
        TInstanceFileRequest file{r.Text.data(), r.Text.size()};
        return int32_t(SendMessageW(window, kInstanceRequestMessage, r.Code, reinterpret_cast<LPARAM>(&file)));
    };
}

bool TInstanceMark::Place(const std::string& channelPath) {
    Remove();
    if (channelPath.empty()) return false;
    const std::string file = channelPath + "." + std::to_string(getpid());
    const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    Fd_ = fd;
    File_ = file;
    return true;
}

void TInstanceMark::Remove() {
    if (Fd_ < 0) return;
    unlink(File_.c_str());
    close(Fd_);  // releases the lock
    Fd_ = -1;
    File_.clear();
}

int32_t CountOtherInstances(const std::string& channelPath) {
    const size_t slash = channelPath.rfind('/');
    if (channelPath.empty() || slash == std::string::npos) return 0;
    const std::string folder = channelPath.substr(0, slash);
    const std::string prefix = channelPath.substr(slash + 1) + ".";
    const std::string own = prefix + std::to_string(getpid());
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    int32_t count = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 || name == own ||
            name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            continue;
        const std::string file = folder + "/" + name;
        const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == getuid()) {
            if (flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
                ++count;  // its instance holds it
            } else {
                unlink(file.c_str());  // left by an instance that is gone
            }
        }
        close(fd);
    }
    closedir(dir);
    return count;
}

void InstallOtherInstanceHook(const std::string& channelPath) {
    OtherInstanceHook = [channelPath] { return CountOtherInstances(channelPath) > 0; };
}

namespace {

// The hand-over lock: an exclusive lock on a file beside the channel,
// held while this start hands over.
class THandOverLock {
public:
    THandOverLock(const std::string& path, const std::function<void(int32_t)>& pause) {
        fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return;
        // Only a file of this user's serialises the starts.
        struct stat st {};
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
            close(fd);
            fd = -1;
            return;
        }
        for (int32_t i = 0; i < kHandOverLockWaits; ++i) {
            if (flock(fd, LOCK_EX | LOCK_NB) == 0) return;
            pause(100);
        }
        // Waited long enough: go on as the holder would have.
    }
    ~THandOverLock() {
        if (fd >= 0) close(fd);  // releases the lock
    }

private:
    int fd = -1;
};

bool AnswersReady(const std::string& path) {
    std::vector<int32_t> answers;
    return SendInstanceRequests(path, {{kRequestReady, u""}}, answers, 1000) && answers.size() == 1 && answers[0] != 0;
}

std::u16string AbsolutePath(const std::u16string& file) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(Utf16ToUtf8(file)), error);
    return error ? file : Utf8ToUtf16(absolute.lexically_normal().string());
}

}  // namespace

bool HandOverToRunningInstance(const THandOverRequest& request) {
    if (!request.OtherInstance || request.OwnSettings) return false;
    if (request.RequestMode == 0 && request.AllowMultiple) return false;
    if (request.RequestMode == 2 && request.PrinterOrNoDialog) return false;
    if (request.ChannelPath.empty()) return false;
    const auto pause = request.Pause ? request.Pause : [](int32_t ms) { usleep(useconds_t(ms) * 1000); };
    THandOverLock lock(request.ChannelPath, pause);
    bool ready = false;
    for (int32_t attempt = 0; attempt < kHandOverAttempts && !ready; ++attempt) {
        if (attempt > 0) pause(100);
        ready = AnswersReady(request.ChannelPath);
    }
    if (!ready) return false;  // this instance becomes the running one
    std::vector<TChannelRequest> requests{{kRequestRestore, u""}};
    for (const std::u16string& file : request.Files)
        requests.push_back({request.RequestMode == 1 ? kRequestOpen : kRequestPrint, AbsolutePath(file)});
    std::vector<int32_t> answers;
    return SendInstanceRequests(request.ChannelPath, requests, answers);
}

}  // namespace vlx
