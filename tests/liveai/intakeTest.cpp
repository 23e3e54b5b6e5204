/*
 * Drives traffic reports through gf_matchFlightRecord and reads the outcome in g_liveAircraft: a
 * new aircraft, a longer track, a new callsign, or no change. Reports come from gf_testReport, and
 * aircraft already in the simulator from gf_addTestLive. The matcher keeps its results in shared
 * globals, so table tests empty them before a row, or one row's aircraft would meet the next row's
 * report. References to records stay usable because the reset reserves room in the list.
 */
#include <gtest/gtest.h>

#include "airportdata/parkAirport.h"
#include "core/settings.h"
#include "liveai/intake.h"
#include "liveai/liveTestSupport.h"

namespace {
using IntakeTest = LiveTest;

// A waiting live aircraft of hexid 30001 whose track ends in a point of the first report.
LiveAircraft& firstReport(double gs, double altitude = 0.0, double track = 90.0) {
    // An altitude of 0 makes gf_testReport mark the point as on the ground, so the default gives a
    // ground report. The time 1000.0 and the track of 90 are the base values from which a row's
    // second report is offset.
    FlightRecord report = gf_testReport(30001, "KLM1", "B738", 52.0, 4.0, altitude, gs, track, 1000.0, 3000);
    gf_matchFlightRecord(report);
    EXPECT_EQ(g_liveAircraft.size(), 1u);
    return g_liveAircraft.back();
}

struct FilterRow {
    const char* name;
    // Speeds are in knots, dt is seconds after the first report, trackChange is added to the first
    // track, and moveDeg is degrees of latitude (0.01 is about 0.6 nm). The altitude holds for
    // both reports.
    double firstGs, secondGs, dt, altitude, trackChange, moveDeg;
    bool taken;
};

TEST_F(IntakeTest, FiltersOfAFollowingReport) {
    // Pairs of rows sit on either side of a limit: 1.5 s against 2 s in cruise, 79 kt against 80
    // kt after 5 kt. The speed jump is no plain difference, as 6 to 60 kt (54 more) is refused
    // while 5 to 79 kt (74 more) is taken.
    const FilterRow rows[] = {
        {"same timestamp", 100, 100, 0.0, 0, 30, 0.01, false},
        {"one second later", 100, 100, 1.0, 0, 30, 0.01, false},
        {"6 kt then 60 kt is a jump", 6, 60, 5.0, 0, 30, 0.01, false},
        {"5 kt then 79 kt is taken", 5, 79, 5.0, 0, 30, 0.01, true},
        {"5 kt then 80 kt is a jump", 5, 80, 5.0, 0, 30, 0.01, false},
        {"cruise 1.5 s later adds nothing", 450, 450, 1.5, 30000, 0, 0.01, false},
        {"cruise 2 s later is taken", 450, 450, 2.0, 30000, 0, 0.01, true},
        {"slow straight taxi within 15 s adds nothing", 0, 0, 14.0, 0, 0, 0.01, false},
        {"slow taxi turning is taken", 10, 10, 5.0, 0, 5, 0.01, true},
    };
    for (const FilterRow& row : rows) {
        SCOPED_TRACE(row.name);
        gf_resetLiveTestState();
        LiveAircraft& live = firstReport(row.firstGs, row.altitude);
        FlightRecord next = gf_testReport(30001, "KLM1", "B738", 52.0 + row.moveDeg, 4.0, row.altitude, row.secondGs,
                                          90.0 + row.trackChange, 1000.0 + row.dt, 3100);
        gf_matchFlightRecord(next);
        ASSERT_EQ(g_liveAircraft.size(), 1u);
        EXPECT_EQ(live.track.size(), row.taken ? 2u : 1u);
    }
}

// The track ran out after the last report and ended in a synthetic stop (0 kt): the next report is
// measured against what was reported, not against that stop.
TEST_F(IntakeTest, SpeedJumpIsMeasuredAgainstTheLastReportNotASyntheticPoint) {
    const struct {
        const char* name;
        double reportedGs;
        bool taken;
    } rows[] = {
        {"a fast ground report, then airborne at 143 kt", 72, true},
        {"standing still, then 143 kt is still a jump", 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        gf_resetLiveTestState();
        LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simReady);
        live.phase = g_phaseTaxi;
        live.onGround = true;
        live.lastReportTime = 1000.0;
        FlightRecord roll = gf_testReport(30001, "KLM1", "B738", 52.02, 4.0, 0.0, row.reportedGs, 0.0, 1020.0, 3000);
        gf_matchFlightRecord(roll);
        TrackPoint stop = live.track.back();
        stop.gs = 0.0;
        stop.stationary = true;
        live.track.push_back(stop);
        // Tells the intake that the last point was not reported. The speed is then compared with
        // the reported 72 kt, a rise of 71 to 143, which passes; measured from the stop it would
        // be a rise of 143 and be refused, as in the second row.
        live.syntheticPoints = 1;
        const std::size_t before = live.track.size();
        FlightRecord airborne = gf_testReport(30001, "KLM1", "B738", 52.05, 4.0, 500.0, 143.0, 0.0, 1040.0, 5000);
        gf_matchFlightRecord(airborne);
        EXPECT_EQ(live.track.size(), row.taken ? before + 1 : before);
        EXPECT_DOUBLE_EQ(live.lastReportTime, row.taken ? 1040.0 : 1020.0);
    }
}

struct CategoryRow {
    const char* name;
    const char* type;
    BoolParameter* option;
    bool optionOn;
    bool created;
};

TEST_F(IntakeTest, AdmissionByCategory) {
    const CategoryRow rows[] = {
        {"large always", "B738", nullptr, false, true},
        {"buzjet always", "E190", nullptr, false, true},
        {"heavy always", "B77W", nullptr, false, true},
        {"light off", "C172", &LIGHT_AIRCRAFT, false, false},
        {"light on", "C172", &LIGHT_AIRCRAFT, true, true},
        {"rotorcraft off", "EC35", &HELICOPTERS, false, false},
        {"high performance on", "F16", &HIGH_PERF_AIRCRAFT, true, true},
        {"unknown type without registration", "ZZZZ", nullptr, false, false},
    };
    for (const CategoryRow& row : rows) {
        SCOPED_TRACE(row.name);
        gf_resetLiveTestState();
        // Set after the reset, which puts the switches back to their defaults and would undo it.
        if (row.option != nullptr) row.option->current = row.optionOn;
        FlightRecord report = gf_testReport(30001, "ABC1", row.type, 52.0, 4.0, 0.0, 0.0, 0.0, 1000.0, 3000);
        gf_matchFlightRecord(report);
        ASSERT_EQ(g_liveAircraft.size(), row.created ? 1u : 0u);
        if (row.created) {
            const LiveAircraft& live = g_liveAircraft[0];
            EXPECT_EQ(live.coupledCallsign1, "ABC1");
            EXPECT_EQ(live.phase, g_phaseNew);
            EXPECT_EQ(live.simState, g_simWaiting);
            EXPECT_DOUBLE_EQ(live.turnRate, gf_catTurnRate().at(live.category));
        }
    }
}

TEST_F(IntakeTest, AltitudeNearTheParkAirportElevation) {
    // The elevation is 400: a report at 450 is only 50 above it and creates nothing, one at 600 is
    // 200 above and does. A report at 0 is a ground report and is admitted.
    gf_setParkAirport("EHAM", "AMS", 52.3, 4.76, 400.0);
    const struct {
        double altitude;
        bool created;
    } rows[] = {{450.0, false}, {600.0, true}, {0.0, true}, {12000.0, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.altitude);
        // Only the list is cleared: gf_resetLiveTestState would also reset the park airport set
        // above, and the 450 row would lose its reason to be refused.
        g_liveAircraft.clear();
        FlightRecord report = gf_testReport(30001, "KLM1", "B738", 52.0, 4.0, row.altitude, 200.0, 0.0, 1000.0, 3000);
        gf_matchFlightRecord(report);
        EXPECT_EQ(g_liveAircraft.size(), row.created ? 1u : 0u);
    }
}

TEST_F(IntakeTest, NewHexidWithTheCallsignAndTypeOfAnotherIsDropped) {
    firstReport(0.0);
    FlightRecord twin = gf_testReport(30002, "KLM1", "B738", 52.1, 4.0, 0.0, 0.0, 0.0, 1000.0, 3000);
    gf_matchFlightRecord(twin);
    EXPECT_EQ(g_liveAircraft.size(), 1u);
}

TEST_F(IntakeTest, NewCallsignOfAnAircraftInTheSimulator) {
    for (const bool guidChanges : {false, true}) {
        SCOPED_TRACE(guidChanges);
        gf_resetLiveTestState();
        GUID_CHANGES.current = guidChanges;
        LiveAircraft& live = gf_addTestLive(30001, "KLM1", g_simReady);
        live.phase = g_phaseTaxi;
        live.registration = "PHBXA";
        live.lastReportTime = 1000.0;
        live.position.heading = 1.0;
        // The registration as callsign changes nothing.
        FlightRecord same = gf_testReport(30001, "PHBXA", "B738", 52.02, 4.0, 0.0, 10.0, 0.0, 1010.0, 3000);
        gf_matchFlightRecord(same);
        EXPECT_EQ(live.callsign, "KLM1");
        FlightRecord renamed = gf_testReport(30001, "KLM2", "B738", 52.03, 4.0, 0.0, 10.0, 0.0, 1020.0, 3100);
        gf_matchFlightRecord(renamed);
        EXPECT_EQ(live.callsign, "KLM2");
        // With GUID_CHANGES on, the object is removed and created again under the new callsign,
        // hence the one pending removal; with it off, only the record is renamed and the object
        // stays.
        EXPECT_EQ(live.simState, guidChanges ? g_simRecreate : g_simReady);
        EXPECT_EQ(g_pendingRemovals.size(), guidChanges ? 1u : 0u);
        // Either way the report that renamed it is flown: the track (that of the object created
        // again) ends in its point.
        EXPECT_DOUBLE_EQ(live.track.back().lat, 52.03);
        EXPECT_DOUBLE_EQ(live.lastReportTime, 1020.0);
        if (guidChanges) {
            ASSERT_TRUE(live.savedHeading);
            EXPECT_DOUBLE_EQ(*live.savedHeading, 1.0);
        }
    }
}

TEST_F(IntakeTest, GhostGoesWhenTheOriginalTakesItsCallsign) {
    // The ghost carries the callsign that the original will take, plus an underscore. Until the
    // rename the original is ABC12, so the two stand side by side.
    LiveAircraft& ghost = gf_addTestLive(30002, "ABC123_", g_simReady);
    LiveAircraft& original = gf_addTestLive(30001, "ABC12", g_simReady);
    original.phase = g_phaseTaxi;
    original.lastReportTime = 1000.0;
    FlightRecord renamed = gf_testReport(30001, "ABC123", "B738", 52.03, 4.0, 0.0, 10.0, 0.0, 1020.0, 3100);
    gf_matchFlightRecord(renamed);
    EXPECT_EQ(ghost.simState, g_simRemoving);
    ASSERT_EQ(g_removedGhosts.size(), 1u);
    EXPECT_EQ(g_removedGhosts[0], "ABC123_");
    EXPECT_TRUE(gf_hasOriginalOf("ABC123_"));
}
}  // namespace
