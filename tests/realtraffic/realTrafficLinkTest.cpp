// The TCP link against the replay peer playing RealTraffic's client, over loopback.
#include "realtraffic/realTrafficLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "core/mainWindow.h"
#include "core/timeText.h"
#include "realtraffic/udpReader.h"
#include "replayPeer.h"
#include "rtTestSupport.h"

using namespace std::chrono_literals;

namespace {

// Most tests here run the link's server on a loopback port picked by the system, let a replay
// client connect, and compare the lines the client collected with the expected text. Connecting
// asks for the version, later calls send time and position, and closing sends the exit line, so
// the collected order mirrors the call order. Connection, edition and lamp are globals shared with
// the link, hence the fixture closes it after each test. The last test feeds reply texts straight
// to the version parser without a socket.
UserAircraftData workedPosition() {
    UserAircraftData u{};
    u.latitude = 52.3;
    u.longitude = 4.76;
    u.pitch = -0.05;
    u.bank = 0.0;
    u.heading = std::numbers::pi;
    u.altitude = 35000;
    u.groundSpeed = 250;
    return u;
}
// Worked from the position above: pitch -0.05 times 100000 gives -5000, altitude and speed are
// times 1000, and heading stays in radians. Latitude and longitude turn from degrees into radians:
// 52.3 * pi / 180 = 0.912807 and 4.76 * pi / 180 = 0.083078.
constexpr const char* g_workedLine = "Qs121=-5000;0;3.141593;35000000;250000;0.912807;0.083078";

class RealTrafficLinkTest : public ::testing::Test {
protected:
    // The server must listen before a test starts its peer, which needs the port number. Asking
    // for port "0" lets the system choose a free one, and the real number is read back afterwards.
    void SetUp() override {
        g_rtLocal = true;
        gf_openRealTrafficServer("0");
        port = gf_realTrafficServerPort();
        ASSERT_NE(port, 0);
    }
    // Empty hooks replace those a test has set: their lambdas capture the test's local variables
    // by reference and must not be called once it has returned.
    void TearDown() override {
        gf_closeRealTrafficLink();
        gf_setRealTrafficHooks({});
    }
    std::string edition() { return gf_displayText(MainWindow::rtEditionText); }

    rttest::LogCapture log;
    uint16_t port = 0;
};

}  // namespace

TEST_F(RealTrafficLinkTest, HandshakeTimeAndPositionLinesThenExit) {
    replay::RtClient peer({.port = port});
    peer.start();
    gf_connectRealTraffic();
    EXPECT_TRUE(g_rtConnected);
    EXPECT_TRUE(g_rtProfessional);
    EXPECT_TRUE(MainWindow::rtLampOn);
    EXPECT_EQ(edition(), "RT prof edition: 9.0.1");
    EXPECT_NE(log.newText().find("RealTraffic connected"), std::string::npos);

    // Zero and negative times produce no line either; only the fourth call below does, as
    // 1767225600 * 1000 milliseconds.
    gf_sendSimTime(0);
    gf_sendSimTime(-5);
    gf_sendSimTime(std::numeric_limits<int64_t>::max());  // its milliseconds do not fit: nothing
    gf_sendSimTime(1767225600);
    gf_sendUserPosition(workedPosition());
    UserAircraftData atNullPosition{};
    atNullPosition.latitude = 0.0005;
    gf_sendUserPosition(atNullPosition);  // nothing: no position yet
    gf_closeRealTrafficLink();
    ASSERT_TRUE(peer.waitForLines(4, 2s));
    // Comparing the whole list also proves the silence of the refused calls: a line from any of
    // the three bad times or from the null position would make it longer.
    EXPECT_EQ(peer.lines(), (std::vector<std::string>{"Qs999=version", "Qs123=1767225600000", g_workedLine, "exit"}));
    EXPECT_FALSE(g_rtConnected);
}

TEST_F(RealTrafficLinkTest, LossRemovesTheTrafficAndWaitsForTheReconnection) {
    std::vector<std::string> calls;
    // Recording both hooks in one list checks their order too: live aircraft are removed first,
    // then the queued removals are sent.
    gf_setRealTrafficHooks({.removeLiveAircraft = [&] { calls.push_back("remove live"); },
                            .sendQueuedRemovals = [&] { calls.push_back("send removals"); }});
    // The short retry interval brings the peer back by itself after the drop, which the blocking
    // accept further down relies on.
    replay::RtClient peer({.port = port, .retryMs = 50});
    peer.start();
    gf_connectRealTraffic();
    ASSERT_TRUE(g_rtConnected);

    peer.dropConnection();
    // The kernel may take one more line after the close; the send after it fails. How soon the peer
    // closes depends on its thread: wait by a generous deadline, not a count of tries.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (g_rtConnected && std::chrono::steady_clock::now() < deadline) {
        gf_sendUserPosition(workedPosition());
        std::this_thread::sleep_for(1ms);
    }
    // The loop also ends at the deadline, so this tells a detected loss from a timeout.
    ASSERT_FALSE(g_rtConnected);
    EXPECT_EQ(calls, (std::vector<std::string>{"remove live", "send removals"}));
    EXPECT_FALSE(MainWindow::rtLampOn);
    EXPECT_NE(log.newText().find("RealTraffic gone? Wait for RealTraffic to re-connect ..."), std::string::npos);

    // The next position call waits in the accept until RealTraffic is back.
    gf_sendUserPosition(workedPosition());
    EXPECT_TRUE(g_rtConnected);
    EXPECT_TRUE(MainWindow::rtLampOn);
    EXPECT_NE(log.newText().find("RealTraffic re-connected"), std::string::npos);
    EXPECT_TRUE(peer.waitForConnections(2, 2s));

    // Counted before the send, so the wait below ends only when a further line has arrived.
    std::size_t before = peer.lines().size();
    gf_sendUserPosition(workedPosition());
    ASSERT_TRUE(peer.waitForLines(before + 1, 2s));
    auto lines = peer.lines();
    EXPECT_EQ(lines.back(), g_workedLine);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Qs999=version"), 1);  // no version query on a re-connection
}

TEST_F(RealTrafficLinkTest, SilentPeerIsTheStandardEditionAfterTheTimeout) {
    replay::RtClient peer({.port = port, .answerVersion = false});
    peer.start();
    ASSERT_TRUE(waitForClient());
    // The handshake is done here step by step, so that the reply wait can be given its own short
    // limit of 100. The peer stays silent, the reply is empty, and an empty reply means standard
    // edition with an unknown version.
    ASSERT_TRUE(sendDataPacket("Qs999=version\r\n"));
    std::string reply = lf_receiveReply(100);
    EXPECT_EQ(reply, "");
    lf_readVersionReply(reply);
    EXPECT_FALSE(g_rtProfessional);
    EXPECT_EQ(edition(), "RT stnd edition: ?");
}

TEST_F(RealTrafficLinkTest, ListensOnTheLoopbackAddressOnly) {
    platform::Socket other;
    // 127.0.0.2 is this machine too, but not the address listened on.
    EXPECT_EQ(platform::connectTcp(other, 0x7F000002, port), platform::g_wsaRefused);
    // The same port accepts a connection on the loopback address, so the refusal above comes from
    // the address and not from a server that is down.
    platform::Socket local;
    EXPECT_EQ(platform::connectTcp(local, platform::g_loopbackAddress, port), 0);
}

TEST_F(RealTrafficLinkTest, OpenFailuresCarryTheirCodes) {
    auto message = [](const char* portText) {
        try {
            gf_openRealTrafficServer(portText);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("opened");
    };
    // The fixture's server still holds this port, so a second bind to it has to fail.
    std::string taken = std::to_string(port);
    EXPECT_EQ(message(taken.c_str()),
              "sys error 5: Bind failed at port " + taken + " with error 10048 Address already in use");
    // A search limited to position 0 tests for a prefix; the error code and text that follow are
    // left open.
    EXPECT_EQ(message("rt").rfind("sys error 1: getaddrinfo failed with error ", 0), 0u);
}

TEST(RealTrafficVersionReply, EditionAndVersion) {
    // A missing or null level counts as professional, otherwise the integer part must be 2. A
    // value of the wrong kind spoils the whole reply, so even a readable version shows as "?"; a
    // number that is merely not 2 keeps the version.
    struct Row {
        const char* name;
        std::string reply;
        bool professional;
        std::string edition;
    } rows[] = {
        {"version only", R"({"version":"9.0.1"})", true, "RT prof edition: 9.0.1"},
        {"level 1", R"({"version":"9.0.1","level":1})", false, "RT stnd edition: 9.0.1"},
        {"level 2", R"({"version":"9.0.1","level":2})", true, "RT prof edition: 9.0.1"},
        {"level null", R"({"version":"9.0.1","level":null})", true, "RT prof edition: 9.0.1"},
        {"version null", R"({"version":null,"level":2})", true, "RT prof edition: ?"},
        {"empty", "", false, "RT stnd edition: ?"},
        {"cut short", R"({"version":"9.0)", false, "RT stnd edition: ?"},
        {"version of the wrong kind", R"({"version":9,"level":2})", false, "RT stnd edition: ?"},
        {"level of the wrong kind", R"({"version":"9.0.1","level":"2"})", false, "RT stnd edition: ?"},
        {"level true is of the wrong kind, not 1", R"({"version":"9.0.1","level":true})", false, "RT stnd edition: ?"},
        {"level 2.5 is 2 as an integer", R"({"version":"9.0.1","level":2.5})", true, "RT prof edition: 9.0.1"},
        {"level beyond the integers", R"({"version":"9.0.1","level":1e300})", false, "RT stnd edition: 9.0.1"},
        {"level -2", R"({"version":"9.0.1","level":-2})", false, "RT stnd edition: 9.0.1"},
        {"not an object", R"(["9.0.1",2])", false, "RT stnd edition: ?"},
    };
    rttest::LogCapture log;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts from the opposite value, so a row passes only if the parser really writes the
        // flag.
        g_rtProfessional = !row.professional;
        lf_readVersionReply(row.reply);
        EXPECT_EQ(g_rtProfessional.load(), row.professional);
        EXPECT_EQ(gf_displayText(MainWindow::rtEditionText), row.edition);
    }
    EXPECT_NE(log.newText().find("No RealTraffic version received?"), std::string::npos);
}
