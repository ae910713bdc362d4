// The per-user channel between instances: requests of any length arrive
// whole and in order, a refusal stops the sender, a live listener is never
// replaced but a socket left behind is, and a hostile frame is dropped.

#include "ui/framework/instance_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/kernel/kernel_test_support.h"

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
};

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

}  // namespace
}  // namespace vlx::test
