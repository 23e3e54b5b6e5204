// The replay peer's traffic player: recording format, send times, weather, looping, time stamps.
#include "replayPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The player's datagrams are caught on real loopback sockets, each bound to a port the system
// picks, and compared in order of arrival. Parsing and restamping are checked on plain text
// without a socket. Reading has a time limit, so a datagram that never comes shows as an empty
// string instead of hanging the test.
struct Receiver {
    platform::Socket socket;
    uint16_t port = 0;
    Receiver() {
        platform::openUdpSocket(socket);
        platform::bindIpv4(socket, platform::g_loopbackAddress, 0);
        port = platform::localPort(socket);
    }
    // The next datagram, or "" after the time limit.
    std::string next(int timeoutMs = 2000) {
        std::vector<char> buffer(2048);
        if (platform::waitReadable(socket, nullptr, timeoutMs).timedOut) return "";
        auto r = platform::receiveDatagram(socket, buffer, nullptr);
        return std::string(buffer.data(), std::size_t(r.bytes));
    }
};

}  // namespace

TEST(ReplayPeer, RecordingLinesNeedASendTime) {
    std::vector<replay::RecordedDatagram> out;
    std::string error;
    // Comments and blank lines are skipped, the carriage return is dropped, and the space inside
    // "C, D" survives because only the first one separates time from text.
    std::istringstream good("# comment\n\n0.5 A,B\r\n2 C, D\n");
    ASSERT_TRUE(replay::parseRecording(good, out, error));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].text, "A,B");
    EXPECT_DOUBLE_EQ(out[1].sendTime, 2.0);
    EXPECT_EQ(out[1].text, "C, D");
    std::istringstream bad("1 A\nRTTFC,1,2\n");
    EXPECT_FALSE(replay::parseRecording(bad, out, error));
    EXPECT_EQ(error, "line 2: no send time before the datagram");
}

TEST(ReplayPeer, PlaysInOrderWithWeatherAndLoops) {
    Receiver traffic, weather;
    std::vector<replay::RecordedDatagram> recording = {{0.0, "first"}, {0.4, "second"}, {0.8, "third"}};
    // At speed 10 the recorded gaps of 0.4 s shrink to 40 ms.
    replay::TrafficPlayer player({.trafficPort = traffic.port, .weatherPort = weather.port, .speed = 10,
                                  .loop = true, .weatherInterval = 0.05, .weatherJson = R"({"QNH":1013})"});
    // A looping run ends only when stopped, so it needs its own thread, and stop has to come
    // before join.
    std::thread run([&] { player.run(recording); });
    // Five datagrams from a recording of three prove that it starts over in the same order.
    for (const char* expected : {"first", "second", "third", "first", "second"}) EXPECT_EQ(traffic.next(), expected);
    player.stop();
    run.join();
    // Weather sent during the run waits in its socket's buffer, so it can be read after the player
    // has stopped.
    EXPECT_EQ(weather.next(), R"({"QNH":1013})");
}

TEST(ReplayPeer, RestampReplacesTheTimestampField) {
    std::string d = "RTTFC,4840257,52.3,4.7,0,0,0,0,0,KLM1,B738,PH-BXA,EGLL,EHAM,1767225600.50,,,adsb_icao";
    EXPECT_EQ(replay::gf_restampDatagram(d, 1800000000.0),
              "RTTFC,4840257,52.3,4.7,0,0,0,0,0,KLM1,B738,PH-BXA,EGLL,EHAM,1800000000.00,,,adsb_icao");
    // Text with too few fields to hold a timestamp comes back unchanged.
    EXPECT_EQ(replay::gf_restampDatagram("too,short", 1.0), "too,short");
}
