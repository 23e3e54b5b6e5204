// The generated demo recording: realistic flights, and every datagram taken by the traffic reader.
#include "replayGen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "airportdata/parkAirport.h"
#include "core/settings.h"
#include "realtraffic/reportQueue.h"
#include "realtraffic/trafficReader.h"
#include "replayPeer.h"
#include "rtTestSupport.h"

namespace {

// Flights described in text are turned into timed position reports and datagrams, and these are
// checked at three stages: the motion itself, the acceptance of each datagram by the real traffic
// reader, and the error messages for bad descriptions. The demo description is loaded from the
// source tree and serves the motion and reader tests, while the others parse small inline texts.
// The reader test works through global reader settings and the shared report queue, which have to
// be set up before the reader starts.
replaygen::Description demo() {
    std::ifstream in(sourceDir() / "tools/replay/recordings/demo.flights");
    replaygen::Description d;
    std::string error;
    EXPECT_TRUE(replaygen::parseDescription(in, d, error)) << error;
    return d;
}

}  // namespace

TEST(ReplayGen, FlightsMoveLikeAircraft) {
    replaygen::Description d = demo();
    ASSERT_FALSE(d.flights.empty());
    for (const auto& flight : d.flights) {
        SCOPED_TRACE(flight.callsign);
        auto reports = replaygen::gf_flyFlight(d, flight);
        ASSERT_GT(reports.size(), 10u);
        // Starts at the second report, because each one is judged against its predecessor.
        for (std::size_t i = 1; i < reports.size(); ++i) {
            const auto &a = reports[i - 1], &b = reports[i];
            EXPECT_DOUBLE_EQ(b.t - a.t, 2.0);
            // No jump: the distance flown fits the speeds.
            double nm = gf_distanceNm(a.position, b.position);
            // Reports are 2 s apart, so the faster of the two speeds bounds the leg: at 250 kt
            // that is 250 * 2 / 3600 = 0.139 nm, or 0.146 nm with the 5 % allowance. The tiny
            // constant keeps rounding from failing an aircraft that stands still.
            EXPECT_LE(nm, std::max(a.groundSpeedKt, b.groundSpeedKt) * 2.0 / 3600.0 * 1.05 + 1e-6);
            if (b.altitudeFt < 10000) {
                EXPECT_LE(b.groundSpeedKt, 260.0);
            }
            // On the ground the altitude is exactly 0, not the airport's elevation.
            if (b.onGround) {
                EXPECT_EQ(b.altitudeFt, 0.0);
            }
            if (flight.kind == replaygen::Kind::Arrival) {
                // An arrival may fly level but not climb, and a departure below may not descend;
                // 1e-9 ft absorbs rounding.
                EXPECT_LE(b.altitudeFt, a.altitudeFt + 1e-9);
            }
            if (flight.kind == replaygen::Kind::Departure) {
                EXPECT_GE(b.altitudeFt, a.altitudeFt - 1e-9);
            }
        }
        const auto& last = reports.back();
        if (flight.kind == replaygen::Kind::Arrival) {
            EXPECT_TRUE(last.onGround);
            EXPECT_EQ(last.groundSpeedKt, 0.0);
            for (const auto& s : d.airport.stands)
                if (s.id == flight.stand) {
                    // Nautical miles times 1852 are metres: the aircraft has to stop within 5 m of
                    // its stand.
                    EXPECT_LT(gf_distanceNm(last.position, s.position) * 1852, 5.0);
                }
        }
        if (flight.kind == replaygen::Kind::Departure) {
            EXPECT_TRUE(reports.front().onGround);
            EXPECT_FALSE(last.onGround);
            EXPECT_GT(last.verticalSpeedFpm, 0.0);
        }
    }
}

TEST(ReplayGen, FlightsBegunBeforeTheRecordingAndShortTakeOffRuns) {
    // Three departures share stand and runway: A is the reference, B starts 30 s before the
    // recording, and C has its take-off run set to 900 m.
    std::istringstream in("start 1767225600\nairport EHAM 52.308601 4.76389 -11\n"
                          "runway 09 52.3049 4.7728 90 2000\nstand G3 52.3060 4.7730 120\n"
                          "departure A B738 PH-A 1 at=0 stand=G3 runway=09\n"
                          "departure B B738 PH-B 2 at=-30 stand=G3 runway=09\n"
                          "departure C B738 PH-C 3 at=0 stand=G3 runway=09 roll=900\n");
    replaygen::Description d;
    std::string error;
    ASSERT_TRUE(replaygen::parseDescription(in, d, error)) << error;
    const auto full = replaygen::gf_flyFlight(d, d.flights[0]);
    const auto late = replaygen::gf_flyFlight(d, d.flights[1]);
    const auto shortRun = replaygen::gf_flyFlight(d, d.flights[2]);
    // Seen from second 0, where the full flight is 30 s later.
    ASSERT_FALSE(late.empty());
    EXPECT_DOUBLE_EQ(late.front().t, 0.0);
    // The 30 s before second 0 are cut off, which at one report every 2 s makes 15 fewer. The
    // first one left must therefore lie where report 15 of the full flight does.
    EXPECT_EQ(full.size(), late.size() + 15);
    EXPECT_NEAR(gf_distanceNm(late.front().position, full[15].position), 0.0, 1e-9);
    // Lift-off after 900 m in place of 1800 m: the first airborne report comes sooner, nearer the threshold.
    auto liftOff = [](const std::vector<replaygen::Report>& reports) {
        // If no report is airborne, a default one is returned.
        for (const auto& r : reports)
            if (!r.onGround) return r;
        return replaygen::Report{};
    };
    const LatLon threshold{52.3049, 4.7728};
    EXPECT_LT(liftOff(shortRun).t, liftOff(full).t);
    // (up to one report interval past the lift-off point: 2 s at 150 kt and more are about 160 m)
    EXPECT_NEAR(gf_distanceNm(threshold, liftOff(shortRun).position) * 1852, 900 + 90, 90);
    EXPECT_NEAR(gf_distanceNm(threshold, liftOff(full).position) * 1852, 1800 + 90, 90);
}

TEST(ReplayGen, TheReaderTakesEveryGeneratedDatagram) {
    replaygen::Description d = demo();
    std::vector<replay::RecordedDatagram> recording;
    for (auto& [t, text] : replaygen::gf_generate(d)) recording.push_back({t, text});

    g_rtLocal = true;
    gf_setParkAirport("EHAM", "AMS", d.airport.position.latitude, d.airport.position.longitude, d.airport.elevationFt);
    gf_setParkElevation(d.airport.elevationFt);
    g_trafficReader.setRadiusCentre(d.airport.position.latitude, d.airport.position.longitude);
    g_trafficRadiusNm = 40;
    {
        // The inner scope releases the mutex before the reader starts, since the queue is shared
        // with it.
        std::lock_guard lock(g_reportQueueMutex);
        g_acceptReports = true;
        g_flightReports.clear();
    }
    ASSERT_TRUE(gf_startTrafficReader(0));
    ASSERT_TRUE(rttest::waitFor([] { return g_trafficReader.running.load(); }));
    // One at a time: a burst of thousands would overflow the socket's receive buffer.
    rttest::UdpSender sender;
    int rejected = 0;
    // This d is a datagram and hides the description of the same name.
    for (const auto& d : recording) {
        // Read before sending, so that a datagram processed at once still counts as a change and
        // the wait cannot miss it.
        uint32_t before = g_trafficReader.processedCount;
        sender.send(g_trafficReader.boundPort, d.text);
        ASSERT_TRUE(rttest::waitFor([&] { return g_trafficReader.processedCount != before; }));
        // The counter rises only for rejected datagrams, and just the first five are reported in
        // detail; the size check at the end still catches the rest.
        if (g_trafficReader.lastVerdict != int(TrafficVerdict::Accepted) && rejected++ < 5)
            ADD_FAILURE() << "verdict " << g_trafficReader.lastVerdict << " code " << g_trafficReader.lastCode << ": "
                          << d.text;
    }
    // The reader is stopped before the lock is taken and the queue counted.
    gf_stopReaders();
    std::lock_guard lock(g_reportQueueMutex);
    EXPECT_EQ(g_flightReports.size(), recording.size());
}

TEST(ReplayGen, DescriptionErrorsNameTheirLine) {
    struct Row {
        const char* name;
        std::string text;
        std::string error;  // empty: accepted
    } rows[] = {
        {"overflight", "overflight DLH400 A346 D-AIHA 3950001 at=0 lat=52 lon=4 heading=45", ""},
        {"hexid beyond 32 bits", "overflight DLH400 A346 D-AIHA 99999999999 lat=52",
         "line 1: hexid is no 32-bit decimal: 99999999999"},
        {"negative hexid", "\noverflight DLH400 A346 D-AIHA -5 lat=52", "line 2: hexid is no 32-bit decimal: -5"},
        {"unknown stand", "airport EHAM 52.3 4.76 -11\nrunway 18R 52.36 4.71 183 3800\n"
                          "arrival KLM1 B738 PH-BXA 4840257 runway=18R stand=X9",
         "line 3: unknown stand X9"},
        {"unknown item", "helipad H1", "line 1: unknown item helipad"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::istringstream in(row.text);
        replaygen::Description d;
        std::string error;
        // The result and the message must agree: success leaves the error empty.
        EXPECT_EQ(replaygen::parseDescription(in, d, error), row.error.empty());
        EXPECT_EQ(error, row.error);
    }
}
