// End to end, joined as the traffic run joins them: the simulated simulator flies the user aircraft and
// the simulator link reads its position and time; the RealTraffic link passes both to the replay peer
// playing RealTraffic's TCP client; and a generated recording, played by the replay peer over loopback
// UDP, reaches the intake queue through the real traffic reader, filtered around the user aircraft.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "airportdata/parkAirport.h"
#include "core/format.h"
#include "core/geodesy.h"
#include "core/settings.h"
#include "core/timeText.h"
#include "realtraffic/realTrafficLink.h"
#include "realtraffic/reportQueue.h"
#include "realtraffic/trafficReader.h"
#include "realtraffic/udpReader.h"
#include "replayGen.h"
#include "replayPeer.h"
#include "simlink/simLinkFixture.h"

using namespace std::chrono_literals;

namespace {

// 2026-01-01 00:00 UTC, the simulator's zulu clock at its second 0.
constexpr int64_t g_startUtc = 1767225600;

// One arrival to runway 18R and a stand at Schiphol, and an overflight far outside the radius.
constexpr const char* g_description = R"(start 1767225600
airport EHAM 52.308601 4.76389 -11
runway 18R 52.3628 4.7117 183 3800
stand G3 52.3060 4.7730 120
arrival KLM1234 B738 PH-BXA 4840257 at=0 runway=18R stand=G3 from=EGLL
overflight DLH400 A346 D-AIHA 3950001 at=0 lat=52.05 lon=4.10 heading=225 alt=36000 gs=480 duration=120
)";

// The value a coordinate has after the datagram's five decimals.
double fiveDecimals(double degrees) { return std::stod(qel::format("{:.5f}", degrees)); }

class EndToEndTest : public SimLinkTest {
protected:
    void SetUp() override {
        SimLinkTest::SetUp();
        g_rtLocal = true;
        m_sim->setZuluTime(2026, 1, 0);
        m_radiusNm = g_trafficRadiusNm.load();
    }
    void TearDown() override {
        gf_closeRealTrafficLink();
        gf_stopReaders();
        gf_resetParkAirport();
        {
            std::lock_guard lock(g_reportQueueMutex);
            g_flightReports.clear();
            g_acceptReports = false;
        }
        g_aiTick = 0;
        g_trafficRadiusNm = m_radiusNm;
        SimLinkTest::TearDown();
    }

    // A flight runs; one position record asked for after `framesBefore` frames arrives on the next.
    void positionAfter(int framesBefore) {
        connect();
        m_sim->startFlight();
        ASSERT_TRUE(m_sim->waitIdle());
        frames(framesBefore);
        gf_requestUserPosition();
        frames(1);
        const UserAircraftData user = gf_userAircraft();
        ASSERT_FALSE(gf_inNullBox(user.latitude, user.longitude)) << "no position record";
    }

    double m_radiusNm = 0;
};

}  // namespace

TEST_F(EndToEndTest, SimulatorPositionAndTimeReachTheRealTrafficClient) {
    // Southbound at FL350, 250 kt: after 31 frames (1.03 simulated seconds) 0.0718 nm south of 52.3 N.
    m_sim->flyUserAlong({{52.3, 4.76, 35000}, {51.3, 4.76, 35000}}, 250);
    ASSERT_NO_FATAL_FAILURE(positionAfter(30));

    gf_openRealTrafficServer("0");
    replay::RtClient peer({.port = gf_realTrafficServerPort()});
    peer.start();
    gf_connectRealTraffic();
    ASSERT_TRUE(g_rtConnected);
    ASSERT_TRUE(g_rtProfessional);  // the peer answers level 2: the time line is sent

    // What the run sends every second: the simulator's time, then the user's position.
    gf_sendSimTime(g_simUtcSeconds.load());
    gf_sendUserPosition(gf_userAircraft());
    gf_closeRealTrafficLink();
    ASSERT_TRUE(peer.waitForLines(4, 3s));

    // The zulu clock moved on by the one whole simulated second.
    const std::string timeLine = qel::format("Qs123={}", (g_startUtc + 1) * 1000);
    EXPECT_EQ(peer.lines(), (std::vector<std::string>{"Qs999=version", timeLine,
                                                      "Qs121=0;0;3.141593;35000000;250000;0.912786;0.083078", "exit"}));

    // The same line from the simulator's own view of the user aircraft.
    const simc::SimObject user = m_sim->user();
    constexpr double rad = std::numbers::pi / 180;
    EXPECT_EQ(peer.lines().at(2), qel::format("Qs121=0;0;{:.6f};{};{};{:.6f};{:.6f}", user.heading,
                                              std::llround(user.altitude * 1000), std::llround(user.groundSpeed * 1000),
                                              user.latitude * rad, user.longitude * rad));
}

TEST_F(EndToEndTest, ReplayedArrivalReachesTheIntakeQueueAroundTheUser) {
    replaygen::Description d;
    std::string error;
    std::istringstream in(g_description);
    ASSERT_TRUE(replaygen::parseDescription(in, d, error)) << error;
    const replaygen::Stand& stand = d.airport.stands.at(0);

    // The user waits on the arrival's stand; the run centres the traffic radius on the user aircraft.
    m_sim->placeUserOnStand(stand.position.latitude, stand.position.longitude, 2.0);
    ASSERT_NO_FATAL_FAILURE(positionAfter(0));
    const UserAircraftData user = gf_userAircraft();
    const LatLon centre{user.latitude, user.longitude};
    EXPECT_NEAR(centre.latitude, stand.position.latitude, 1e-9);
    g_trafficReader.setRadiusCentre(centre.latitude, centre.longitude);
    g_trafficRadiusNm = 5.0;  // the approach starts 10 nm beyond the threshold: its first part stays out
    gf_setParkAirport(d.airport.icao, "AMS", d.airport.position.latitude, d.airport.position.longitude,
                      d.airport.elevationFt);
    gf_setParkElevation(d.airport.elevationFt);
    g_aiTick = 4321;  // no AI cycle runs: every report falls due at the same step
    {
        std::lock_guard lock(g_reportQueueMutex);
        g_acceptReports = true;
        g_flightReports.clear();
    }

    // What should arrive, per flight in order: the reports whose datagram position is in the radius.
    std::map<uint32_t, std::vector<std::pair<const replaygen::Flight*, replaygen::Report>>> expected;
    std::size_t expectedCount = 0, outside = 0;
    for (const auto& flight : d.flights)
        for (const auto& r : replaygen::gf_flyFlight(d, flight)) {
            LatLon at{fiveDecimals(r.position.latitude), fiveDecimals(r.position.longitude)};
            if (gf_distanceNm(centre, at) > g_trafficRadiusNm.load()) {
                ++outside;
                continue;
            }
            expected[flight.hexid].push_back({&flight, r});
            ++expectedCount;
        }
    ASSERT_EQ(expected.size(), 1u);  // the overflight stays out whole
    ASSERT_GT(expectedCount, 50u);
    ASSERT_GT(outside, 50u);

    std::vector<replay::RecordedDatagram> recording;
    for (auto& [t, text] : replaygen::gf_generate(d)) recording.push_back({t, text});
    ASSERT_EQ(recording.size(), expectedCount + outside);

    ASSERT_TRUE(gf_startTrafficReader(0));
    ASSERT_TRUE(waitFor([] { return g_trafficReader.running.load() && g_trafficReader.boundPort.load() != 0; }));
    // A recording of many minutes in well under a second (a datagram every 2 ms or so).
    replay::TrafficPlayer player({.trafficPort = g_trafficReader.boundPort.load(), .speed = 1000,
                                  .weatherInterval = 0});
    const uint32_t before = g_trafficReader.processedCount.load();
    EXPECT_EQ(player.run(recording), recording.size());
    ASSERT_TRUE(waitFor([&] { return g_trafficReader.processedCount.load() - before == recording.size(); }, 4000ms))
        << "processed " << g_trafficReader.processedCount.load() - before << " of " << recording.size();
    EXPECT_DOUBLE_EQ(g_lastTrafficTime.load(), d.startEpoch + recording.back().sendTime);

    std::vector<FlightRecord> queued;
    {
        std::lock_guard lock(g_reportQueueMutex);
        queued.assign(g_flightReports.begin(), g_flightReports.end());
    }
    ASSERT_EQ(queued.size(), expectedCount);
    std::map<uint32_t, std::size_t> next;
    for (const FlightRecord& rec : queued) {
        SCOPED_TRACE(qel::format("{} at {:.2f}", rec.hexid, rec.timestamp));
        auto& list = expected[rec.hexid];
        std::size_t& i = next[rec.hexid];
        ASSERT_LT(i, list.size());
        const auto& [flight, r] = list[i++];
        EXPECT_EQ(rec.callsign, flight->callsign);
        EXPECT_EQ(rec.registration, flight->registration);
        EXPECT_EQ(rec.type, flight->type);
        EXPECT_EQ(rec.origin, flight->origin);
        EXPECT_EQ(rec.destination, d.airport.icao);
        EXPECT_EQ(rec.point.lat, fiveDecimals(r.position.latitude));
        EXPECT_EQ(rec.point.lon, fiveDecimals(r.position.longitude));
        EXPECT_NEAR(rec.timestamp, d.startEpoch + r.t, 0.005);
        EXPECT_EQ(rec.point.dueTick, 4321 + g_handOverSteps);
        if (r.onGround) {
            EXPECT_EQ(rec.point.altitude, 0.0);
        }
    }
    // The arrival ends standing on the stand, on the ground.
    ASSERT_FALSE(queued.empty());
    EXPECT_FALSE(queued.back().point.airborne);
    EXPECT_LT(gf_distanceNm({queued.back().point.lat, queued.back().point.lon}, stand.position) * 1852, 5.0);
}
