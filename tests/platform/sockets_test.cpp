// The socket layer on this platform's sockets (POSIX, or Winsock under Wine):
// the errors the library tells apart, and the wake of a receive wait.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "platform/socket_library.h"
#include "platform/sockets.h"

namespace {

using namespace korvel::platform;

constexpr uint32_t kLoopback = 0x7F000001; // 127.0.0.1
constexpr int kLongWait = 10000;           // ms; a wait that is not woken runs out and fails the test

class SocketsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(StartSocketLibrary(), 0); }
    void TearDown() override {
        for (SocketHandle socket : sockets_) CloseSocket(socket);
        StopSocketLibrary();
    }
    SocketHandle Open(bool datagram) {
        SocketHandle socket = OpenSocket(datagram);
        EXPECT_NE(socket, kInvalidSocket);
        sockets_.push_back(socket);
        return socket;
    }
    // A port of this machine that nobody listens on.
    static uint16_t FreePort() {
        SocketHandle probe = OpenSocket(false);
        uint16_t port = BindAny(probe, 0) == 0 ? BoundPort(probe) : 0;
        CloseSocket(probe);
        return port;
    }
    // A datagram socket bound to a free port of this machine.
    SocketHandle BoundDatagram() {
        SocketHandle socket = Open(true);
        EXPECT_EQ(BindAny(socket, 0), 0);
        return socket;
    }

private:
    std::vector<SocketHandle> sockets_;
};

TEST_F(SocketsTest, FailuresAreToldApart) {
    // A port nobody listens on: the connection is refused (ECONNREFUSED, 10061).
    SocketHandle refused = Open(false);
    EXPECT_EQ(Connect(refused, kLoopback, FreePort()), -1);
    EXPECT_EQ(LastSocketError(), SocketError::kRefused);

    // A port taken by a socket without address reuse (EADDRINUSE, 10048).
    SocketHandle first = Open(false);
    ASSERT_EQ(BindAny(first, 0), 0);
    ASSERT_EQ(Listen(first, 1), 0);
    SocketHandle second = Open(false);
    EXPECT_EQ(BindAny(second, BoundPort(first)), -1);
    EXPECT_EQ(LastSocketError(), SocketError::kAddressInUse);

    // Nothing to read yet on a non-blocking socket (EAGAIN, 10035).
    SocketHandle idle = BoundDatagram();
    ASSERT_EQ(SetNonBlocking(idle, true), 0);
    char byte = 0;
    EXPECT_EQ(ReceiveFrom(idle, &byte, 1), -1);
    EXPECT_EQ(LastSocketError(), SocketError::kTryAgain);

    // The unspecified address names no receiver.
    EXPECT_EQ(Connect(Open(false), 0, 80), -1);
    EXPECT_EQ(LastSocketError(), SocketError::kOther);
}

TEST_F(SocketsTest, ConnectionUnderWayThenRefusedEndsTheWaitForRoom) {
    SocketHandle socket = Open(false);
    ASSERT_EQ(SetNonBlocking(socket, true), 0);
    if (Connect(socket, kLoopback, FreePort()) == -1) {
        EXPECT_TRUE(LastSocketError() == SocketError::kInProgress || LastSocketError() == SocketError::kRefused);
    }
    // The failed attempt ends the wait (Windows lists it as an exception).
    EXPECT_EQ(WaitWritable(socket, kLongWait), 1);
    char byte = 'x';
    EXPECT_EQ(Send(socket, &byte, 1), -1);
}

TEST_F(SocketsTest, DatagramsArriveAndTheWaitSeesThem) {
    SocketHandle receiver = BoundDatagram();
    SocketHandle sender = Open(true);
    EXPECT_EQ(WaitReadable(receiver, 0), 0);
    ASSERT_EQ(SendTo(sender, "ping", 4, kLoopback, BoundPort(receiver)), 4);
    ASSERT_EQ(WaitReadable(receiver, kLongWait), 1);
    char buffer[8] = {0};
    EXPECT_EQ(ReceiveFrom(receiver, buffer, sizeof buffer), 4);
    EXPECT_STREQ(buffer, "ping");
}

// The multicast receive thread is stopped this way: its wait of a second must
// end at once (not when it runs out), and its receive gets nothing.
TEST_F(SocketsTest, ShutdownReceiveEndsAWaitOnADatagramSocket) {
    for (bool before_the_wait : {false, true}) {
        SocketHandle socket = BoundDatagram();
        ASSERT_EQ(SetNonBlocking(socket, true), 0);
        if (before_the_wait) ShutdownReceive(socket);
        int ready = -2;
        std::thread waiter([&] { ready = WaitReadable(socket, kLongWait); });
        if (!before_the_wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            ShutdownReceive(socket);
        }
        waiter.join();
        EXPECT_EQ(ready, 1) << (before_the_wait ? "shut before the wait" : "shut during the wait");
        char byte = 0;
        EXPECT_LE(ReceiveFrom(socket, &byte, 1), 0) << "nothing to receive";
    }
}

} // namespace
