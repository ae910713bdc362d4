// The per-user channel between instances: requests of any length arrive
// whole and in order, a refusal stops the sender, a live listener is never
// replaced but a socket left behind is, a listener that takes no
// connections is never waited on, and a hostile frame is dropped.

#include "ui/framework/instance_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/single_instance.h"
#include "foundation/unicode.h"
#include "tests/platform/kernel/kernel_test_support.h"
#include "ui/framework/app.h"

namespace vlx::test {
namespace {

class InstanceChannelTest : public TKernelFolderTest {
protected:
    std::string SocketPath() const { return Native("channel"); }
    // Sends from another thread while this one polls the receiver.
    bool Send(TInstanceChannel& channel, const std::vector<TChannelRequest>& requests, std::vector<int32_t>& answers) {
        std::atomic<bool> done{false};
        bool result = false;
        std::thread sender([&] {
            result = SendInstanceRequests(SocketPath(), requests, answers, 5000);
            done = true;
        });
        for (int i = 0; i < 5000 && !done; ++i) {
            channel.Poll();
            usleep(1000);
        }
        sender.join();
        return result;
    }
    // Runs the hand-over on another thread while this one serves the channel.
    bool HandOver(TInstanceChannel& channel, THandOverRequest request) {
        request.ChannelPath = SocketPath();
        std::atomic<bool> done{false};
        bool result = false;
        std::thread sender([&] {
            result = HandOverToRunningInstance(request);
            done = true;
        });
        for (int i = 0; i < 20000 && !done; ++i) {
            channel.Poll();
            usleep(500);
        }
        sender.join();
        return result;
    }
};

// What the running instance's main window heard.
struct TWindowLog {
    std::vector<std::pair<WPARAM, std::u16string>> Requests;
    LRESULT Ready = 1;
};

HWND LoggingWindow(TWindowLog& log) {
    return CreateUtilityWindow([&log](TMessage& m) {
        if (m.Msg != kInstanceRequestMessage) return;
        std::u16string path;
        if (m.LParam) {
            const auto* file = reinterpret_cast<const TInstanceFileRequest*>(m.LParam);
            path.assign(file->Path, file->Length);
        }
        log.Requests.emplace_back(m.WParam, path);
        m.Result = m.WParam == kRequestReady ? log.Ready : 1;
    });
}

TEST_F(InstanceChannelTest, RequestsOfAnyLengthArriveWholeAndInOrder) {
    TInstanceChannel channel;
    ASSERT_TRUE(channel.Listen(SocketPath()));
    struct stat st {};
    ASSERT_EQ(stat(SocketPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    std::vector<TChannelRequest> got;
    channel.Handler = [&](const TChannelRequest& r) {
        got.push_back(r);
        return int32_t(r.Text.size());
    };
    const std::u16string longPath = u"/" + std::u16string(9000, u'x') + u"/b\u00e9.rtf";
    const std::vector<TChannelRequest> requests = {{0, u""}, {2, u"/home/a.rtf"}, {3, longPath}};
    std::vector<int32_t> answers;
    ASSERT_TRUE(Send(channel, requests, answers));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].Code, 2);
    EXPECT_EQ(got[1].Text, u"/home/a.rtf");
    EXPECT_EQ(got[2].Code, 3);
    EXPECT_EQ(got[2].Text, longPath);
    EXPECT_EQ(answers, (std::vector<int32_t>{0, 11, int32_t(longPath.size())}));
}

TEST_F(InstanceChannelTest, ARefusalStopsTheSenderWhoThenStartsOnItsOwn) {
    TInstanceChannel channel;
    ASSERT_TRUE(channel.Listen(SocketPath()));
    int32_t heard = 0;
    channel.Handler = [&](const TChannelRequest&) {
        ++heard;
        return kRequestRefused;
    };
    std::vector<int32_t> answers;
    EXPECT_FALSE(Send(channel, {{0, u""}, {2, u"/a.rtf"}}, answers));
    EXPECT_EQ(heard, 1);
    // Nobody listening: false at once.
    channel.Close();
    EXPECT_FALSE(SendInstanceRequests(SocketPath(), {{0, u""}}, answers, 100));
}

TEST_F(InstanceChannelTest, ALiveListenerIsKeptAndALeftOverSocketReplaced) {
    TInstanceChannel first, second;
    ASSERT_TRUE(first.Listen(SocketPath()));
    EXPECT_FALSE(second.Listen(SocketPath()));
    EXPECT_TRUE(first.Listening());
    // A socket file nobody listens at (an instance that was killed).
    first.Close();
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, SocketPath().c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(fd);
    EXPECT_TRUE(second.Listen(SocketPath()));
    // A plain file of that name is not the channel's to remove.
    second.Close();
    Put("channel", "data");
    EXPECT_FALSE(second.Listen(SocketPath()));
}

TEST_F(InstanceChannelTest, AHostileFrameIsDroppedWithoutAnAnswer) {
    TInstanceChannel channel;
    ASSERT_TRUE(channel.Listen(SocketPath()));
    int32_t heard = 0;
    channel.Handler = [&](const TChannelRequest&) { return ++heard; };
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
            {"a length past the limit", std::string("\x02\xff\xff\xff\x7f", 5) + "abc"},
            {"a text shorter than its length", std::string("\x02\x10\x00\x00\x00", 5) + "abc"},
            {"a head cut short", std::string("\x02\x10", 2)},
    };
    for (const auto& c : cases) {
        std::thread sender([&] {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, SocketPath().c_str());
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
                (void)!write(fd, c.Bytes.data(), c.Bytes.size());
            shutdown(fd, SHUT_WR);
            usleep(50000);
            close(fd);
        });
        usleep(20000);
        channel.Poll();
        sender.join();
        EXPECT_EQ(heard, 0) << c.Name;
    }
}

// An instance killed with SIGKILL leaves its socket, its mark and the
// hand-over lock file behind. The next start counts no other instance,
// waits for no lock, gets no answer without any wait of its own beyond the
// pauses between its attempts, and takes the channel over.
TEST_F(InstanceChannelTest, TheChannelOfAKilledInstanceIsTakenOverAtOnce) {
    const std::string path = SocketPath();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        TInstanceChannel channel;
        TInstanceMark mark;
        const int lock = open((path + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
        const bool held = channel.Listen(path) && mark.Place(path) && lock >= 0 && flock(lock, LOCK_EX) == 0;
        (void)!write(ready[1], held ? "1" : "0", 1);
        while (true) pause();
    }
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, '1');
    EXPECT_EQ(CountOtherInstances(path), 1);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    ASSERT_TRUE(S_ISSOCK(st.st_mode));

    EXPECT_EQ(CountOtherInstances(path), 0);
    // Even a start that believes another instance runs asks only its
    // attempts, each refused at once, and never waits for the lock.
    std::atomic<int32_t> pauses{0};
    THandOverRequest request;
    request.OtherInstance = true;
    request.ChannelPath = path;
    request.Pause = [&pauses](int32_t) { ++pauses; };
    EXPECT_FALSE(HandOverToRunningInstance(request));
    EXPECT_EQ(pauses, kHandOverAttempts - 1);
    std::vector<int32_t> answers;
    EXPECT_FALSE(SendInstanceRequests(path, {{kRequestReady, u""}}, answers, 60000));

    TInstanceChannel channel;
    ASSERT_TRUE(channel.Listen(path));
    channel.Handler = [](const TChannelRequest&) { return 7; };
    ASSERT_TRUE(Send(channel, {{kRequestReady, u""}}, answers));
    EXPECT_EQ(answers, std::vector<int32_t>{7});
}

// A listener that takes no more connections (its process is stopped or
// hangs with its queue full): the sender, a hand-over and a start that
// would listen there all give up at once instead of waiting for it, and the
// listener is kept.
TEST_F(InstanceChannelTest, AListenerThatTakesNoConnectionsIsNeverWaitedOn) {
    const std::string path = SocketPath();
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    std::vector<int> queued;
    for (int i = 0; i < 64; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(fd);
            break;
        }
        queued.push_back(fd);
    }
    ASSERT_LT(queued.size(), 64u) << "the listener's queue never filled";

    std::vector<int32_t> answers;
    EXPECT_FALSE(SendInstanceRequests(path, {{kRequestReady, u""}}, answers, 60000));
    std::atomic<int32_t> pauses{0};
    THandOverRequest request;
    request.OtherInstance = true;
    request.ChannelPath = path;
    request.Pause = [&pauses](int32_t) { ++pauses; };
    EXPECT_FALSE(HandOverToRunningInstance(request));
    EXPECT_EQ(pauses, kHandOverAttempts - 1);
    TInstanceChannel channel;
    EXPECT_FALSE(channel.Listen(path));
    struct stat st {};
    EXPECT_TRUE(lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode));
    for (int fd : queued) close(fd);
    close(listener);
}

// The channel's path is a link to a listening socket elsewhere: it is
// neither asked nor replaced, and the link stays.
TEST_F(InstanceChannelTest, ALinkAtTheChannelsPathIsNeitherAskedNorReplaced) {
    TInstanceChannel elsewhere;
    ASSERT_TRUE(elsewhere.Listen(Native("elsewhere")));
    int32_t heard = 0;
    elsewhere.Handler = [&heard](const TChannelRequest&) { return ++heard; };
    ASSERT_EQ(symlink(Native("elsewhere").c_str(), SocketPath().c_str()), 0);
    std::vector<int32_t> answers;
    EXPECT_FALSE(SendInstanceRequests(SocketPath(), {{kRequestReady, u""}}, answers, 100));
    TInstanceChannel channel;
    EXPECT_FALSE(channel.Listen(SocketPath()));
    elsewhere.Poll();
    EXPECT_EQ(heard, 0);
    struct stat st {};
    EXPECT_TRUE(lstat(SocketPath().c_str(), &st) == 0 && S_ISLNK(st.st_mode));
}

// A second start with two files: the running window is asked whether it is
// ready, restored, then opens both in order, the relative one made absolute.
TEST_F(InstanceChannelTest, ASecondStartHandsItsFilesOverInOrderWithAbsolutePaths) {
    TInstanceChannel channel;
    ASSERT_TRUE(channel.Listen(SocketPath()));
    TWindowLog log;
    HWND window = LoggingWindow(log);
    AttachChannelToWindow(channel, window);
    THandOverRequest request;
    request.OtherInstance = true;
    request.RequestMode = 1;
    request.Files = {u"notes/b.rtf", u"/home/a.rtf"};
    EXPECT_TRUE(HandOver(channel, request));
    const std::u16string cwd = Utf8ToUtf16(std::filesystem::current_path().string());
    const std::vector<std::pair<WPARAM, std::u16string>> expected = {{kRequestReady, u""},
                                                                     {kRequestRestore, u""},
                                                                     {kRequestOpen, cwd + u"/notes/b.rtf"},
                                                                     {kRequestOpen, u"/home/a.rtf"}};
    EXPECT_EQ(log.Requests, expected);
    // Without files: the first instance is only restored.
    log.Requests.clear();
    request.Files.clear();
    request.RequestMode = 0;
    EXPECT_TRUE(HandOver(channel, request));
    EXPECT_EQ(log.Requests,
              (std::vector<std::pair<WPARAM, std::u16string>>{{kRequestReady, u""}, {kRequestRestore, u""}}));
    DestroyUtilityWindow(window);
}

// A window that never says it is ready is asked 31 times, 100 ms apart;
// then the second start runs on its own. The switches and options that keep
// a start to itself ask nothing.
TEST_F(InstanceChannelTest, NoAnswerWithinTheAttemptsOrAKeepingSwitchStartsNormally) {
    TInstanceChannel channel;
    ASSERT_TRUE(channel.Listen(SocketPath()));
    TWindowLog log;
    log.Ready = 0;
    HWND window = LoggingWindow(log);
    AttachChannelToWindow(channel, window);
    std::atomic<int32_t> pauses{0};
    THandOverRequest request;
    request.OtherInstance = true;
    request.Pause = [&pauses](int32_t ms) {
        EXPECT_EQ(ms, 100);
        ++pauses;
    };
    EXPECT_FALSE(HandOver(channel, request));
    EXPECT_EQ(log.Requests.size(), size_t(kHandOverAttempts));
    EXPECT_EQ(pauses, kHandOverAttempts - 1);
    log.Ready = 1;
    struct TCase {
        bool Other, OwnSettings, AllowMultiple, Printer;
        int32_t Mode;
    } cases[] = {{false, false, false, false, 1},
                 {true, true, false, false, 1},
                 {true, false, true, false, 0},
                 {true, false, false, true, 2}};
    for (const TCase& c : cases) {
        log.Requests.clear();
        THandOverRequest kept;
        kept.OtherInstance = c.Other;
        kept.OwnSettings = c.OwnSettings;
        kept.AllowMultiple = c.AllowMultiple;
        kept.PrinterOrNoDialog = c.Printer;
        kept.RequestMode = c.Mode;
        kept.Files = {u"/a.rtf"};
        EXPECT_FALSE(HandOver(channel, kept));
        EXPECT_TRUE(log.Requests.empty());
    }
    // Nobody listening: no instance takes it.
    channel.Close();
    request.Pause = [](int32_t) {};
    EXPECT_FALSE(HandOver(channel, request));
    DestroyUtilityWindow(window);
}

}  // namespace
}  // namespace vlx::test

namespace vlx::test {
namespace {

// Every instance is marked, the one that listens and those beside it; a
// mark whose process is gone no longer counts and is removed.
TEST_F(InstanceChannelTest, MarkedInstancesAreCountedWhileTheirProcessesRun) {
    const std::string path = SocketPath();
    TInstanceMark own;
    ASSERT_TRUE(own.Place(path));
    EXPECT_EQ(CountOtherInstances(path), 0);  // this process is not another
    int ready[2], stop[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(stop), 0);
    const pid_t child = fork();
    if (child == 0) {
        TInstanceMark mark;
        const char ok = mark.Place(path) ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        char c;
        (void)!read(stop[0], &c, 1);
        _exit(0);  // the kernel drops the lock; the file stays behind
    }
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    EXPECT_EQ(ok, '1');
    EXPECT_EQ(CountOtherInstances(path), 1);
    const auto hook = OtherInstanceHook;
    InstallOtherInstanceHook(path);
    EXPECT_TRUE(IsOtherInstanceRunning());
    (void)!write(stop[1], "x", 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(CountOtherInstances(path), 0);
    EXPECT_FALSE(IsOtherInstanceRunning());
    EXPECT_FALSE(std::filesystem::exists(path + "." + std::to_string(child)));
    OtherInstanceHook = hook;
    own.Remove();
    EXPECT_FALSE(std::filesystem::exists(path + "." + std::to_string(getpid())));
    for (int fd : {ready[0], ready[1], stop[0], stop[1]}) close(fd);
}

}  // namespace
}  // namespace vlx::test
