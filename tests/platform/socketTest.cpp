/*
 * Runs the socket layer over loopback sockets and checks that its results come back as Winsock
 * error numbers, whatever errno the host reports. The helpers bind to port 0 so that the system
 * picks a free port, and the tests read that port back for the sending or connecting side. Tests
 * of a blocked receive or accept run it on a second thread, raise a WakeSignal and join before
 * they look at the result, which that thread writes without a lock.
 */
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <netdb.h>
#include <string>
#include <thread>
#include <vector>

using namespace platform;
using namespace std::chrono_literals;

namespace {

// EXPECT is used because ASSERT needs a function returning void, so after a failure the caller
// still gets a socket and the test goes on.
Socket boundUdp() {
    Socket s;
    EXPECT_EQ(openUdpSocket(s), 0);
    EXPECT_EQ(bindIpv4(s, g_loopbackAddress, 0), 0);
    return s;
}

struct Listener {
    Socket socket;
    uint16_t port = 0;
    Listener() {
        // Address reuse has to be set before the bind to affect it, and the port is read last
        // because with port 0 it is unknown until the bind.
        EXPECT_EQ(openTcpSocket(socket), 0);
        EXPECT_EQ(setReuseAddress(socket), 0);
        EXPECT_EQ(bindIpv4(socket, g_loopbackAddress, 0), 0);
        EXPECT_EQ(listenMax(socket), 0);
        port = localPort(socket);
    }
};

}  // namespace

TEST(SocketErrors, ErrnoMapsToTheWinsockNumbers) {
    struct Row {
        const char* name;
        int in;
        int32_t out;
    } rows[] = {
        {"address in use", EADDRINUSE, 10048}, {"refused", ECONNREFUSED, 10061},
        {"reset", ECONNRESET, 10054},          {"broken pipe reads as reset", EPIPE, 10054},
        {"aborted", ECONNABORTED, 10053},      {"would block", EAGAIN, 10035},
        {"bad handle", EBADF, 10009},          {"not a socket", ENOTSOCK, 10038},
        {"no buffers", ENOBUFS, 10055},        {"unmapped kept", EDOM, EDOM},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(winsockCodeOf(row.in), row.out);
    }
    // Resolver failures are EAI codes, a separate set of numbers from errno, so they go through
    // their own mapping.
    EXPECT_EQ(winsockCodeOfAddrInfo(EAI_NONAME), 11001);
    EXPECT_TRUE(isTransientSocketError(10055));
    EXPECT_FALSE(isTransientSocketError(10038));
}

TEST(SocketErrors, SecondBindOfAPortIsAddressInUse) {
    // Neither socket asks for address reuse, and a has to stay alive here because it is what holds
    // the port.
    Socket a = boundUdp();
    Socket b;
    ASSERT_EQ(openUdpSocket(b), 0);
    EXPECT_EQ(bindIpv4(b, g_loopbackAddress, localPort(a)), 10048);
}

TEST(SocketErrors, PortTextMustBeANumberInThePortRange) {
    struct Row {
        const char* name;
        const char* text;
        int32_t error;
        uint16_t port;
    } rows[] = {
        {"the default", "10747", 0, 10747},
        {"any free port", "0", 0, 0},
        {"highest", "65535", 0, 65535},
        {"a name", "rt-port", 11001, 0},
        {"just beyond: not port 0", "65536", 10109, 0},
        {"beyond: not its low 16 bits", "70000", 10109, 0},
        {"empty", "", 11001, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starting at 1 makes the "0" row prove that the port was written. For 70000, keeping the
        // low 16 bits would give 4464, which must be refused instead.
        uint16_t port = 1;
        EXPECT_EQ(resolveLoopbackPort(row.text, port), row.error);
        if (row.error == 0) {
            EXPECT_EQ(port, row.port);
        }
    }
}

TEST(SocketUdp, DatagramLengthIsReportedEvenWhenCut) {
    Socket rx = boundUdp();
    Socket tx;
    ASSERT_EQ(openUdpSocket(tx), 0);
    std::string big(100, 'x');
    ASSERT_EQ(sendDatagram(tx, g_loopbackAddress, localPort(rx), big).error, 0);
    std::vector<char> buffer(40);
    IoResult r = receiveDatagram(rx, buffer, nullptr);
    EXPECT_EQ(r.error, 0);
    // The count is the datagram's full length, not what fitted in the 40 byte buffer, so a caller
    // must compare it with the buffer size before using it as a length.
    EXPECT_EQ(r.bytes, 100);
}

TEST(SocketUdp, RaisedSignalWakesABlockedReceive) {
    Socket rx = boundUdp();
    WakeSignal wake;
    IoResult r;
    std::thread t([&] {
        std::vector<char> buffer(64);
        r = receiveDatagram(rx, buffer, &wake);
    });
    // Gives the thread time to block in the receive; nothing confirms that it has.
    std::this_thread::sleep_for(20ms);
    auto start = std::chrono::steady_clock::now();
    wake.raise();
    t.join();
    EXPECT_TRUE(r.woken);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    // The socket stays open and usable for its owner until it closes it.
    EXPECT_TRUE(rx.valid());
    wake.clear();
    EXPECT_FALSE(wake.raised());
}

TEST(SocketTcp, AcceptWakesAndSendAllDeliversEverything) {
    Listener l;
    WakeSignal wake;
    AcceptResult woken;
    std::thread t([&] { woken = acceptClient(l.socket, &wake); });
    std::this_thread::sleep_for(20ms);
    wake.raise();
    t.join();
    EXPECT_TRUE(woken.woken);
    EXPECT_FALSE(woken.client.valid());
    // The next accept gets the same signal and has to wait for a client, not be woken again.
    wake.clear();

    Socket peer;
    // The listen backlog completes the connection before accept is called, so one thread can do
    // both.
    ASSERT_EQ(connectTcp(peer, g_loopbackAddress, l.port), 0);
    AcceptResult accepted = acceptClient(l.socket, &wake);
    ASSERT_TRUE(accepted.client.valid());
    EXPECT_EQ(setNoDelay(accepted.client), 0);

    // Larger than the socket buffers: sendAll must repeat partial sends.
    std::string payload(4 << 20, 'q');
    // Sending needs its own thread: 4194304 bytes do not fit in the socket buffers, so sendAll
    // blocks until this thread reads from the peer.
    std::thread sender([&] { EXPECT_EQ(sendAll(accepted.client, payload).bytes, int64_t(payload.size())); });
    int64_t total = 0;
    std::vector<char> buffer(65536);
    while (total < int64_t(payload.size())) {
        IoResult r = receiveSome(peer, buffer, nullptr, 2000);
        ASSERT_EQ(r.error, 0);
        ASSERT_FALSE(r.timedOut);
        // Zero bytes without an error means the peer closed, and the loop would then never reach
        // the full total.
        ASSERT_GT(r.bytes, 0);
        total += r.bytes;
    }
    sender.join();
    EXPECT_EQ(total, int64_t(payload.size()));
}

TEST(SocketTcp, SendToAClosedPeerFailsWithoutSignal) {
    Listener l;
    Socket peer;
    ASSERT_EQ(connectTcp(peer, g_loopbackAddress, l.port), 0);
    AcceptResult accepted = acceptClient(l.socket, nullptr);
    ASSERT_TRUE(accepted.client.valid());
    peer.close();
    // The first send may still be taken by the kernel; a later one meets the reset.
    int32_t error = 0;
    // Stops at the first error. Up to 50 sends with 2 ms pauses leave about 100 ms for the reset
    // to arrive. EPIPE and ECONNRESET both map to 10054, so either one satisfies the check.
    for (int i = 0; i < 50 && error == 0; ++i) {
        error = sendAll(accepted.client, "Qs121=0;0;0.000000;0;0;0.000000;0.000000\r\n").error;
        if (error == 0) std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(error, 10054);
}

TEST(SocketTcp, ReceiveTimesOutAndSeesTheClose) {
    Listener l;
    Socket peer;
    ASSERT_EQ(connectTcp(peer, g_loopbackAddress, l.port), 0);
    AcceptResult accepted = acceptClient(l.socket, nullptr);
    std::vector<char> buffer(16);
    EXPECT_TRUE(receiveSome(accepted.client, buffer, nullptr, 10).timedOut);
    peer.close();
    // An orderly close is error 0 with 0 bytes, so a caller needs timedOut to tell a quiet peer
    // from one that has gone.
    IoResult r = receiveSome(accepted.client, buffer, nullptr, 1000);
    EXPECT_EQ(r.error, 0);
    EXPECT_EQ(r.bytes, 0);
}
