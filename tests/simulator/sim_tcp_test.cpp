// The reboot command on TCP port 50012, driven with a small framed client.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "fleet_fixture.h"

namespace sim_test {
namespace {

using talvo_sim::Fault;
using talvo_sim::FaultType;

// One connection to a receiver's command port.
class CommandClient {
public:
    // A failed connect leaves connected_ false and no exception; tests check Connected where it
    // matters.
    explicit CommandClient(const std::string &address) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(50012);
        inet_pton(AF_INET, address.c_str(), &peer.sin_addr);
        connected_ = connect(fd_, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0;
    }
    // The descriptor is closed even when the connect failed.
    ~CommandClient() { close(fd_); }
    bool Connected() const { return connected_; }

    // ASSERT_EQ needs a void function; a short send fails the test and returns from this helper
    // only.
    void SendRaw(const std::string &bytes) { ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }
    // Frames are a 4-byte big-endian length then the payload, so a 300-byte payload starts with 00
    // 00 01 2C.
    void SendFrame(const std::string &payload) {
        std::uint32_t length = htonl(static_cast<std::uint32_t>(payload.size()));
        SendRaw(std::string(reinterpret_cast<char *>(&length), 4) + payload);
    }

    // Reads until `count` bytes arrived, the peer closed, or the wait ended.
    std::string Receive(std::size_t count, int wait_ms, bool *closed = nullptr) {
        std::string got;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
        while (got.size() < count) {
            // The remaining time is computed again each pass, so all polls together stay within
            // wait_ms.
            int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            end - std::chrono::steady_clock::now())
                                            .count());
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || poll(&p, 1, left) <= 0) break;
            char buffer[8192];
            // The read is capped at the bytes still wanted, so a frame's bytes are not taken past
            // `count`.
            ssize_t n = recv(fd_, buffer, std::min(sizeof buffer, count - got.size()), 0);
            // Zero bytes or an error both count as the peer closing.
            if (n <= 0) {
                if (closed != nullptr) *closed = true;
                break;
            }
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

    // True when the peer closes without sending anything.
    bool ClosesWithoutAnswer() {
        bool closed = false;
        // Closing counts only if no byte came first; ten seconds bounds the wait.
        return Receive(4, 10000, &closed).empty() && closed;
    }
    // True when nothing arrives and the connection stays open for the wait.
    bool StaysSilent(int wait_ms) {
        bool closed = false;
        return Receive(4, wait_ms, &closed).empty() && !closed;
    }

    std::uint32_t ReceiveLength(int wait_ms = 10000) {
        std::string header = Receive(4, wait_ms);
        // The all-ones value marks an incomplete header; ReceiveFrame treats it as too long.
        if (header.size() != 4) return 0xFFFFFFFF;
        std::uint32_t length;
        std::memcpy(&length, header.data(), 4);
        return ntohl(length);
    }
    std::string ReceiveFrame() {
        std::uint32_t length = ReceiveLength();
        // Lengths above 4096, the failure marker among them, give an empty string without reading
        // the payload; length 0 returns empty at once.
        return length > 4096 ? "" : Receive(length, 10000);
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// Credentials default to the ones the fixture receiver accepts, and the password travels only as
// its MD5 hex.
std::string Command(const std::string &mac, const std::string &password = "WQZNE847",
                    const std::string &user = "TALVO") {
    return "{\"MsgName\":\"DeviceReboot\",\"Wired_MacAddr\":\"" + mac +
           "\",\"Device_Type\":\"DeviceManagerSoftware\",\"UserName\":\"" + user + "\",\"PasswordMd5\":\"" +
           talvo_sim::Md5Hex(password) + "\",\"ProductId\":\"KARVEN\",\"Odm_Name\":\"TALVO\"}";
}

class TcpTest : public FleetTest {
protected:
    // Each exchange uses a fresh connection, and an empty or broken answer parses to a false Json.
    Json Exchange(const std::string &payload) {
        CommandClient client(kAddress);
        EXPECT_TRUE(client.Connected());
        client.SendFrame(payload);
        return Parse(client.ReceiveFrame());
    }
};

TEST_F(TcpTest, RightCredentialsRebootTheReceiver) {
    Json answer = Exchange(Command("02:54:56:00:00:01"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(Member(answer.get(), "MsgName"), "DeviceRebootAck");
    EXPECT_EQ(Member(answer.get(), "Result"), "Success");
    EXPECT_EQ(Member(answer.get(), "Wired_MacAddr"), kMac);
    EXPECT_EQ(Member(answer.get(), "ProductId"), "KARVEN");
    // The reboot happens after the answer, so the count is polled; a run time under 100 shows it
    // restarted.
    EXPECT_TRUE(Eventually([&] { return fleet.Snapshot(kMac).reboots == 1; }));
    EXPECT_LT(fleet.Snapshot(kMac).run_time, 100u);

    auto requests = fleet.Requests(kMac);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().protocol, "tcp");
    // The TCP request is recorded with its exact payload.
    EXPECT_EQ(requests.front().payload, Command("02:54:56:00:00:01"));
}

TEST_F(TcpTest, WrongCredentialsOrMacAreRefusedWithoutReboot) {
    EXPECT_EQ(Member(Exchange(Command(kMac, "wrong")).get(), "Result"), "UserNameOrPasswordNotMatch");
    EXPECT_EQ(Member(Exchange(Command(kMac, "WQZNE847", "admin")).get(), "Result"), "UserNameOrPasswordNotMatch");
    EXPECT_EQ(Member(Exchange(Command("02:54:56:00:00:02")).get(), "Result"), "MacNotMatch");
    // None of the refused commands rebooted the receiver.
    EXPECT_EQ(fleet.Snapshot(kMac).reboots, 0);
}

TEST_F(TcpTest, AnswerFaults) {
    // ForeignMsgName answers with the request's name instead of the Ack name.
    fleet.InjectFault(kMac, "DeviceReboot", Fault{FaultType::ForeignMsgName});
    EXPECT_EQ(Member(Exchange(Command(kMac)).get(), "MsgName"), "DeviceReboot");
    fleet.InjectFault(kMac, "DeviceReboot", Fault{FaultType::ResultText, 0, "success"});
    EXPECT_EQ(Member(Exchange(Command(kMac)).get(), "Result"), "success");
    fleet.InjectFault(kMac, "DeviceReboot", Fault{FaultType::BrokenBody});
    EXPECT_FALSE(Exchange(Command(kMac)));
    EXPECT_EQ(fleet.Snapshot(kMac).reboots, 0) << "a spoilt answer does not reboot";

    // FrameLength sets the header's length to any value, including 0 and values above the 4096
    // limit.
    for (std::uint32_t length : {0u, 4097u, 5000u}) {
        fleet.InjectFault(kMac, "DeviceReboot", Fault{FaultType::FrameLength, static_cast<int>(length)});
        CommandClient client(kAddress);
        client.SendFrame(Command(kMac));
        EXPECT_EQ(client.ReceiveLength(), length);
    }

    // The explicit length keeps the embedded NUL bytes.
    const std::string verbatim("\0\0\0\x09{\"a\":\0}x", 13);
    fleet.InjectFault(kMac, "DeviceReboot", Fault{FaultType::Verbatim, 0, verbatim});
    CommandClient client(kAddress);
    client.SendFrame(Command(kMac));
    bool closed = false;
    EXPECT_EQ(client.Receive(100, 2000, &closed), verbatim) << "the bytes as they are";
    // After the verbatim bytes the receiver either closes or sends nothing more.
    EXPECT_TRUE(closed || client.Receive(1, 2000, &closed).empty());
}

TEST_F(TcpTest, SilenceKeepsTheConnectionOpenAndCloseEndsIt) {
    fleet.InjectFault(kMac, "DeviceReboot", Fault{FaultType::Silence});
    CommandClient silent(kAddress);
    silent.SendFrame(Command(kMac));
    EXPECT_TRUE(silent.StaysSilent(1000));

    fleet.InjectFault(kMac, "DeviceReboot", Fault{FaultType::Close});
    CommandClient closing(kAddress);
    closing.SendFrame(Command(kMac));
    EXPECT_TRUE(closing.ClosesWithoutAnswer());
}

TEST_F(TcpTest, FramesOutsideOneTo4096BytesAndUnknownCommandsAreDropped) {
    // Length headers of 0 and 4097 lie outside 1 to 4096, so the receiver closes before any
    // payload is sent.
    for (std::uint32_t length : {0u, 4097u}) {
        CommandClient client(kAddress);
        std::uint32_t header = htonl(length);
        client.SendRaw(std::string(reinterpret_cast<char *>(&header), 4));
        EXPECT_TRUE(client.ClosesWithoutAnswer()) << length;
    }
    CommandClient client(kAddress);
    client.SendFrame("{\"MsgName\":\"DeviceShutdown\"}");
    EXPECT_TRUE(client.ClosesWithoutAnswer());
    // A request arriving in pieces is answered once whole.
    CommandClient pieces(kAddress);
    std::string frame;
    std::string payload = Command(kMac, "wrong");
    std::uint32_t header = htonl(static_cast<std::uint32_t>(payload.size()));
    frame = std::string(reinterpret_cast<char *>(&header), 4) + payload;
    // The frame goes out in three sends, splitting both the header and the payload.
    pieces.SendRaw(frame.substr(0, 2));
    pieces.SendRaw(frame.substr(2, 20));
    pieces.SendRaw(frame.substr(22));
    EXPECT_EQ(Member(Parse(pieces.ReceiveFrame()).get(), "Result"), "UserNameOrPasswordNotMatch");
}

TEST_F(TcpTest, OfflineReceiverRefusesTheCommandPort) {
    // While offline the command port refuses connections; BringBack opens it again.
    fleet.TakeOffline(kMac);
    EXPECT_FALSE(CommandClient(kAddress).Connected());
    fleet.BringBack(kMac);
    EXPECT_TRUE(CommandClient(kAddress).Connected());
}

} // namespace
} // namespace sim_test
